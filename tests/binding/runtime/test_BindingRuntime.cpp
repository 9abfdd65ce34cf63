// The binding runtime as each library compiles it: callback slots, codes outside the tables,
// missing callbacks, the guard's translation of failures and deferred logging failures.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tovBindingRuntime.h"
#include "tovLogDestination.h"
#include "tovLogDestination_p.h"

TOVB_DEFINE_MODULE(TestRuntime_module)

namespace tovbind {
TOVB_TYPE_NAME(tov::Str, "tov::Str")
}

namespace {

std::vector<std::string> g_calls;

template <int Slot>
void exceptionSlot(const char* message)
{
    g_calls.push_back("exc" + std::to_string(Slot) + ":" + (message ? message : "null"));
}

template <int Slot>
void argumentSlot(const char* message, const char* param)
{
    g_calls.push_back("arg" + std::to_string(Slot) + ":" + (message ? message : "null") + "/" + (param ? param : "null"));
}

void registerAll()
{
    SWIGRegisterExceptionCallbacks_TestRuntime_module(exceptionSlot<0>, exceptionSlot<1>, exceptionSlot<2>,
                                                      exceptionSlot<3>, exceptionSlot<4>, exceptionSlot<5>,
                                                      exceptionSlot<6>, exceptionSlot<7>, exceptionSlot<8>,
                                                      exceptionSlot<9>, exceptionSlot<10>);
    SWIGRegisterExceptionArgumentCallbacks_TestRuntime_module(argumentSlot<0>, argumentSlot<1>, argumentSlot<2>);
}

struct ThrowingDestination : tov::LogDestination
{
    tov::Str targetName() const override { return "throwing"; }
    void log(const tov::LogEvent&) override { throw std::runtime_error("destination failed"); }
};

}  // namespace

TEST(BindingRuntime, MissingCallbacksWriteToStandardErrorInsteadOfCallingNull)
{
    // Registering null slots leaves the module as a client that registered nothing leaves it,
    // whatever the tests before this one registered.
    SWIGRegisterExceptionCallbacks_TestRuntime_module(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr, nullptr, nullptr);
    SWIGRegisterExceptionArgumentCallbacks_TestRuntime_module(nullptr, nullptr, nullptr);
    g_calls.clear();
    ::testing::internal::CaptureStderr();
    tovbind::setPendingException(0, "lost failure");
    tovbind::setPendingExceptionArgument(1, "lost argument", "p");
    const std::string text = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("lost failure"), std::string::npos) << text;
    EXPECT_NE(text.find("lost argument"), std::string::npos) << text;
    EXPECT_TRUE(g_calls.empty());
}

TEST(BindingRuntime, CodesSelectSlotsAndOutsideCodesTakeSlotZero)
{
    registerAll();
    g_calls.clear();
    tovbind::setPendingException(7, "a");
    tovbind::setPendingException(11, "b");
    tovbind::setPendingException(-1, "c");
    tovbind::setPendingExceptionArgument(2, nullptr, "index");
    tovbind::setPendingExceptionArgument(3, "d", "");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"exc7:a", "exc0:b", "exc0:c", "arg2:null/index", "arg0:d/"}));

    // A second registration replaces every slot.
    SWIGRegisterExceptionCallbacks_TestRuntime_module(exceptionSlot<10>, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr, nullptr, nullptr, nullptr);
    g_calls.clear();
    tovbind::setPendingException(0, "e");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"exc10:e"}));
}

TEST(BindingRuntime, GuardTranslatesFailures)
{
    registerAll();
    g_calls.clear();
    using tovbind::GuardKind;
    EXPECT_EQ((tovbind::guarded<GuardKind::Container, int>([]() -> int { throw std::out_of_range("index"); })), 0);
    EXPECT_EQ((tovbind::guarded<GuardKind::Container, bool>([]() -> bool { throw std::invalid_argument("invalid range"); })),
              0u);
    // Outside the containers the same errors are Application failures.
    EXPECT_EQ((tovbind::guarded<GuardKind::Plain, double>([]() -> double { throw std::out_of_range("x"); })), 0.0);
    EXPECT_EQ((tovbind::guarded<GuardKind::Plain, tov::Str>([]() -> tov::Str { throw std::bad_alloc(); })), nullptr);
    tovbind::guarded<GuardKind::Plain, void>([] { throw 42; });
    EXPECT_EQ(g_calls, (std::vector<std::string>{"arg2:null/index", "arg0:invalid range/", "exc0:x",
                                                 "exc0:std::bad_alloc", "exc0:UNKNOWN"}));

    // Results cross in their wire forms.
    EXPECT_EQ((tovbind::guarded<GuardKind::Plain, bool>([] { return true; })), 1u);
    EXPECT_EQ((tovbind::guarded<GuardKind::Plain, size_t>([] { return static_cast<size_t>(-1); })), 4294967295u);
    void* copy = tovbind::guarded<GuardKind::Plain, tov::Str>([] { return tov::Str("v"); });
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(*static_cast<tov::Str*>(copy) == tov::Str("v"));
    delete static_cast<tov::Str*>(copy);
}

TEST(BindingRuntime, ALoggingFailureIsDeferredToTheGuardThatLogged)
{
    registerAll();
    tov::PtrRef<ThrowingDestination> destination(new ThrowingDestination);
    tov::LogDestinationAdapter adapter(destination.get());
    const auto logOnce = [&] { adapter.log(rvk::LogEvent(rvk::String("tov.x"), rvk::String("m"), 1, rvk::CodeLocation())); };
    const struct
    {
        const char* what;
        int logsBefore;  // outside any call
        int logsInside;
        std::vector<std::string> raised;
        int result;
    } cases[] = {
        {"nothing logged", 0, 0, {}, 7},
        {"one failure inside the call", 0, 1, {"exc0:destination failed"}, 0},
        {"the first of several is kept", 0, 3, {"exc0:destination failed"}, 0},
        {"one left from before is not the call's", 2, 0, {}, 7},
        {"one from before, one inside", 1, 1, {"exc0:destination failed"}, 0},
    };
    for (const auto& c : cases)
    {
        g_calls.clear();
        for (int i = 0; i < c.logsBefore; ++i) logOnce();
        EXPECT_EQ(tov::anyDeferredLogFailure(), c.logsBefore > 0) << c.what;
        bool reachedEnd = false;
        // The adapter itself never lets the destination's failure unwind through the logging code.
        const int result = tovbind::guarded<tovbind::GuardKind::Plain, int>([&] {
            for (int i = 0; i < c.logsInside; ++i) logOnce();
            reachedEnd = true;
            return 7;
        });
        EXPECT_TRUE(reachedEnd) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(g_calls, c.raised) << c.what;
        EXPECT_FALSE(tov::anyDeferredLogFailure()) << c.what;
        EXPECT_FALSE(tov::takeDeferredLogFailure()) << c.what;
    }
}

TEST(BindingRuntime, DeferredFailuresStayWithTheirThread)
{
    registerAll();
    g_calls.clear();
    tov::PtrRef<ThrowingDestination> destination(new ThrowingDestination);
    tov::LogDestinationAdapter adapter(destination.get());
    const auto logOnce = [&] { adapter.log(rvk::LogEvent(rvk::String("tov.x"), rvk::String("m"), 1, rvk::CodeLocation())); };
    const auto logInsideACall = [&] { tovbind::guarded<tovbind::GuardKind::Plain, void>(logOnce); };

    // A failure held by another thread is none of this thread's calls.
    std::thread([&] { logOnce(); logInsideACall(); }).join();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"exc0:destination failed"}));

    // A thread that ends holding one gives it up: the other threads' calls see none.
    g_calls.clear();
    std::thread(logOnce).join();
    EXPECT_FALSE(tov::anyDeferredLogFailure());
    tovbind::guarded<tovbind::GuardKind::Plain, void>([] {});
    EXPECT_TRUE(g_calls.empty());

    // While another thread holds one, this thread's failures still reach its own calls.
    std::mutex mutex;
    std::condition_variable changed;
    int stage = 0;
    std::thread holder([&] {
        logOnce();
        std::unique_lock<std::mutex> lock(mutex);
        stage = 1;
        changed.notify_all();
        changed.wait(lock, [&] { return stage == 2; });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stage == 1; });
    }
    EXPECT_TRUE(tov::anyDeferredLogFailure());
    tovbind::guarded<tovbind::GuardKind::Plain, void>([] {});
    EXPECT_TRUE(g_calls.empty());
    logInsideACall();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"exc0:destination failed"}));
    {
        std::lock_guard<std::mutex> lock(mutex);
        stage = 2;
    }
    changed.notify_all();
    holder.join();
    EXPECT_FALSE(tov::anyDeferredLogFailure());
}

namespace {

struct Holder
{
};
struct Piece
{
};

}  // namespace

namespace tovbind {
TOVB_TYPE_NAME(Holder, "test::Holder")
TOVB_TYPE_NAME(Piece, "test::Piece")
TOVB_LENDER(Holder, "its owner went", "its owner")
}  // namespace tovbind

namespace {

// What the registry answers for a handle in each state, through the refusal the entry points use.
TEST(HandleRegistry, EachStateIsToldApart)
{
    using tovbind::g_handles;
    using tovbind::handleType;
    Holder owner;
    Piece lent, other;
    const struct
    {
        const char* what;
        std::function<void()> make;
        const void* handle;
        std::string refusal;
    } cases[] = {
        {"of another class", [&] { g_handles.handOut(&owner, handleType<Holder>()); }, &owner,
         "The handle passed as a Piece is a Holder handle."},
        {"lent", [&] { g_handles.lend(&lent, handleType<Piece>(), &owner, handleType<Holder>()); }, &lent, ""},
        {"gone with its owner", [&] { g_handles.ended(&owner); }, &lent,
         "The Piece handle is no longer valid: its owner went."},
        {"deleted", [&] { g_handles.handOut(&other, handleType<Piece>()); g_handles.ended(&other); },
         &other, "The Piece handle is no longer valid: it was deleted."},
        // The limit of what can be judged: a handle is its object's address, so a stale one whose
        // address a new object of the class got is taken for the new object.
        {"stale, its address handed out again", [&] { g_handles.handOut(&other, handleType<Piece>()); }, &other, ""},
    };
    for (const auto& c : cases)
    {
        c.make();
        EXPECT_EQ(tovbind::handleRefusal<Piece>(c.handle), c.refusal) << c.what;
    }
}

// Readers look up without a lock while another thread hands out enough handles to grow the table
// many times (each growth empties the table given up): every handle handed out before a look-up
// is found live.
TEST(HandleRegistry, ReadersFindEveryHandleWhileTheTableGrows)
{
    using tovbind::g_handles;
    using tovbind::handleType;
    constexpr size_t count = 200000;
    std::vector<std::unique_ptr<Piece>> objects;
    for (size_t i = 0; i < count; ++i) objects.push_back(std::make_unique<Piece>());
    std::atomic<size_t> published{0};
    std::atomic<size_t> misses{0};
    std::thread writer([&] {
        for (size_t i = 0; i < count; ++i)
        {
            g_handles.handOut(objects[i].get(), handleType<Piece>());
            published.store(i + 1, std::memory_order_release);
        }
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
    {
        readers.emplace_back([&, r] {
            size_t seen = 0;
            while (seen < count)
            {
                seen = published.load(std::memory_order_acquire);
                for (size_t i = r; i < seen; i += 997)
                {
                    // The one probe may miss in a table being given up; the look-up that follows does not.
                    if (g_handles.isLive(objects[i].get(), handleType<Piece>())) continue;
                    const std::uint64_t word = g_handles.find(objects[i].get());
                    if (!word || g_handles.typeOf(word) != handleType<Piece>() || tovbind::entryState(word) != tovbind::HandedOut)
                        misses.fetch_add(1);
                }
            }
        });
    }
    writer.join();
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(misses.load(), 0u);
}

}  // namespace
