// Log destinations (the managed director included), log events, the log manager and the
// assertion manager through the exported entry points.

#include "BindingClient.h"

#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace tovtest;

namespace {

Library& lib()
{
    return coreLibrary();
}

// Holds the text, level and thread of one event as plain values, so that a test can check them
// after the callback has returned and the event handle is no longer in use.
struct Received
{
    std::u16string source;
    int level = 0;
    std::u16string message;
    std::thread::id thread;
};

// The callbacks are plain function pointers without a context argument, so they report through
// globals. SetUp empties this list before each test.
std::vector<Received> g_received;
// SetUp does not reset this one: the test that sets it must leave it null, or a later callback
// would return a freed string.
void* g_targetName = nullptr;

// Runs as the director's log callback. It reads everything it needs from the event at once and
// keeps no handle to it.
void onLog(void* event)
{
    Received r;
    r.source = takeStr(lib().fn<void*(void*)>("LogEvent_Source_get___")(event));
    r.level = lib().fn<int(void*)>("LogEvent_Level_get___")(event);
    r.message = takeStr(lib().fn<void*(void*)>("LogEvent_Message_get___")(event));
    r.thread = std::this_thread::get_id();
    g_received.push_back(r);
}

// Returns the test's own handle without giving it up; the test still deletes the string
// afterwards.
void* onTargetName()
{
    return g_targetName;
}

typedef void* (*TargetNameCb)();
typedef void (*LogCb)(void*);

// The tests work on one log manager obtained from the library and not on a new one, so its
// settings carry over from test to test. TearDown detaches the destination, but a test that
// changes the default level must put it back to 2 itself.
struct BindingLogging : ::testing::Test
{
    void* manager = nullptr;

    void SetUp() override
    {
        // Exceptions left over from earlier calls would otherwise be counted by the
        // EXPECT_ONE_RAISED checks.
        raised().clear();
        g_received.clear();
        manager = lib().fn<void*()>("CoreComponent_logManager___")();
        ASSERT_NE(manager, nullptr);
    }

    void TearDown() override
    {
        // Detaching makes the manager drop its reference to the test's destination, so a director
        // cannot receive messages from later tests.
        lib().fn<void(void*, void*)>("LogManager_setDestination___")(manager, nullptr);
        EXPECT_NONE_RAISED();
    }

    // Either callback may be null; the matching method then raises an exception when it is called.
    // The caller owns one reference to the result.
    void* newDirector(TargetNameCb targetName, LogCb log)
    {
        void* d = lib().fn<void*()>("new_LogDestination___")();
        lib().fn<void(void*, TargetNameCb, LogCb)>("LogDestination_director_connect___")(d, targetName, log);
        return d;
    }

    // The empty source sets the default level; another source also covers the names below it, as
    // "tov.dbg" does for "tov.dbg.more".
    void setLevel(const std::u16string& source, int level)
    {
        void* s = newStr(source);
        lib().fn<void(void*, void*, int)>("LogManager_setLevel___")(manager, s, level);
        deleteStr(s);
    }

    // The entry name decides the level: error is 1, warning 2, info 3 and debug 4. A message
    // passes when its level is not above the one set for its source.
    void log(const char* entry, const std::u16string& source, const std::u16string& message)
    {
        void* s = newStr(source);
        void* m = newStr(message);
        lib().fn<void(void*, void*, void*)>(entry)(manager, s, m);
        deleteStr(s);
        deleteStr(m);
    }
};

}  // namespace

TEST_F(BindingLogging, ManagedDestinationReceivesEventsOnTheLoggingThread)
{
    void* director = newDirector(nullptr, onLog);
    lib().fn<void(void*, void*)>("LogManager_setDestination___")(manager, director);
    // The manager holds its own reference: the client may let go of its handle.
    lib().fn<void(void*)>("delete_LogDestination___")(director);
    // Info is level 3, so the default of 2 would drop the message before it reached the director.
    setLevel(u"", 3);
    log("LogManager_logInfo___", u"tov.x", u"hi");
    EXPECT_NONE_RAISED();
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].source, u"tov.x");
    EXPECT_EQ(g_received[0].level, 3);
    EXPECT_EQ(g_received[0].message, u"hi");
    // The callback runs inside the logging call on the caller's thread. That is why g_received
    // needs no lock and is complete as soon as log returns.
    EXPECT_EQ(g_received[0].thread, std::this_thread::get_id());

    // Levels: a debug message below a source set to 4 passes; a warning from a source set to 1 does not.
    setLevel(u"tov.dbg", 4);
    log("LogManager_logDebug___", u"tov.dbg.more", u"deep");
    setLevel(u"tov.quiet", 1);
    log("LogManager_logWarning___", u"tov.quiet", u"dropped");
    log("LogManager_logError___", u"tov.quiet", u"kept");
    // "hi", "deep" and "kept" arrived. "deep" has level 4 and passes through the setting of its
    // parent source, although the default is 3; "dropped" has level 2 against a limit of 1.
    ASSERT_EQ(g_received.size(), 3u);
    EXPECT_EQ(g_received[1].message, u"deep");
    EXPECT_EQ(g_received[1].level, 4);
    EXPECT_EQ(g_received[2].message, u"kept");
    EXPECT_EQ(g_received[2].level, 1);

    // No destination: nothing is received and nothing is raised.
    lib().fn<void(void*, void*)>("LogManager_setDestination___")(manager, nullptr);
    log("LogManager_logError___", u"tov.x", u"nowhere");
    EXPECT_EQ(g_received.size(), 3u);
    // Other tests count on the default of 2, for instance to have an info message filtered out.
    // The levels set for tov.dbg and tov.quiet stay, so other tests use tov.x.
    setLevel(u"", 2);
}

TEST_F(BindingLogging, NullArgumentsLogNothing)
{
    void* director = newDirector(nullptr, onLog);
    lib().fn<void(void*, void*)>("LogManager_setDestination___")(manager, director);
    void* source = newStr(u"tov.x");
    lib().fn<void(void*, void*, void*)>("LogManager_logError___")(manager, source, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Str const & type is null"));
    // The source string doubles as the message, so that just one argument is null in each call.
    lib().fn<void(void*, void*, void*)>("LogManager_logError___")(manager, nullptr, source);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Str const & type is null"));
    lib().fn<void(void*, void*, int)>("LogManager_setLevel___")(manager, nullptr, 4);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Str const & type is null"));
    lib().fn<void(void*, void*)>("LogDestination_log___")(director, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::LogEvent const & type is null"));
    // Errors pass the default level, so an empty list means that the calls were refused and not
    // merely filtered.
    EXPECT_TRUE(g_received.empty());
    deleteStr(source);
    lib().fn<void(void*)>("delete_LogDestination___")(director);
}

TEST_F(BindingLogging, UnconnectedDirectorMethodsRaiseApplicationExceptions)
{
    void* director = newDirector(nullptr, nullptr);
    // No target name callback is connected, so the call falls through to the pure virtual method:
    // null comes back along with the exception.
    EXPECT_EQ(lib().fn<void*(void*)>("LogDestination_targetName___")(director), nullptr);
    EXPECT_ONE_RAISED(Kind::Application,
                      std::string("Attempt to invoke pure virtual method tov::LogDestination::targetName"));

    // Reached from the library's own logging, the failure comes back from the entry point that logged.
    lib().fn<void(void*, void*)>("LogManager_setDestination___")(manager, director);
    log("LogManager_logError___", u"tov.x", u"lost");
    EXPECT_ONE_RAISED(Kind::Application, std::string("Attempt to invoke pure virtual method tov::LogDestination::log"));
    // ... and the next call starts clean.
    log("LogManager_logInfo___", u"tov.x", u"filtered out at level 2");
    EXPECT_NONE_RAISED();

    // Connecting again replaces both callbacks, nulls included.
    lib().fn<void(void*, TargetNameCb, LogCb)>("LogDestination_director_connect___")(director, onTargetName, onLog);
    log("LogManager_logError___", u"tov.x", u"now");
    ASSERT_EQ(g_received.size(), 1u);
    // A null log callback disconnects the one set just before: the message raises again and the
    // received count stays at 1.
    lib().fn<void(void*, TargetNameCb, LogCb)>("LogDestination_director_connect___")(director, onTargetName, nullptr);
    log("LogManager_logError___", u"tov.x", u"again lost");
    EXPECT_ONE_RAISED(Kind::Application, std::string("Attempt to invoke pure virtual method tov::LogDestination::log"));
    EXPECT_EQ(g_received.size(), 1u);
    // The manager still refers to the director here; its reference goes when TearDown clears the
    // destination.
    lib().fn<void(void*)>("delete_LogDestination___")(director);
}

TEST_F(BindingLogging, DirectorTargetName)
{
    void* director = newDirector(onTargetName, nullptr);
    g_targetName = newStr(u"managed");
    EXPECT_EQ(takeStr(lib().fn<void*(void*)>("LogDestination_targetName___")(director)), u"managed");
    EXPECT_EQ(strText(g_targetName), u"managed");  // the client keeps its string
    deleteStr(g_targetName);

    // A null return: an empty name, and one ArgumentNull for the client.
    g_targetName = nullptr;
    // g_targetName is null now, so the callback returns null. The caller still gets a usable empty
    // string, and the problem is reported separately.
    EXPECT_EQ(takeStr(lib().fn<void*(void*)>("LogDestination_targetName___")(director)), u"");
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("Unexpected null return for type tov::Str"));
    lib().fn<void(void*)>("delete_LogDestination___")(director);
}

TEST_F(BindingLogging, FileAndConsoleDestinations)
{
    // The process id keeps test runs that share a temporary directory from writing to the same
    // file.
    const std::string path = ::testing::TempDir() + "binding_log_" + std::to_string(getpid()) + ".txt";
    // Turns each byte of the path into one UTF-16 unit, which is right for ASCII paths.
    void* name = newStr(std::u16string(path.begin(), path.end()));
    void* file = lib().fn<void*(void*)>("new_LogDestinationFile___")(name);
    deleteStr(name);
    void* console = lib().fn<void*()>("new_LogDestinationConsole___")();
    ASSERT_NE(file, nullptr);

    EXPECT_EQ(takeStr(lib().fn<void*(void*)>("LogDestinationConsole_targetName___")(console)), u"Console");
    EXPECT_EQ(takeStr(lib().fn<void*(void*)>("LogDestinationFile_targetName___")(file)),
              std::u16string(path.begin(), path.end()));

    // The manager and the cast functions take the base class handle, so both destinations are
    // upcast first.
    void* fileBase = lib().fn<void*(void*)>("LogDestinationFile_SWIGUpcast___")(file);
    void* consoleBase = lib().fn<void*(void*)>("LogDestinationConsole_SWIGUpcast___")(console);
    // The cast back checks the real type: a file gives its own handle, a console asked for as a
    // file gives null, and null stays null.
    EXPECT_EQ(lib().fn<void*(void*)>("LogDestinationFile_castFromBaseClass___")(fileBase), file);
    EXPECT_EQ(lib().fn<void*(void*)>("LogDestinationFile_castFromBaseClass___")(consoleBase), nullptr);
    EXPECT_EQ(lib().fn<void*(void*)>("LogDestinationConsole_castFromBaseClass___")(consoleBase), console);
    EXPECT_EQ(lib().fn<void*(void*)>("LogDestinationConsole_castFromBaseClass___")(nullptr), nullptr);

    // Connecting a director's callbacks to a file destination changes nothing.
    lib().fn<void(void*, TargetNameCb, LogCb)>("LogDestination_director_connect___")(fileBase, onTargetName, onLog);
    lib().fn<void(void*, void*)>("LogManager_setDestination___")(manager, fileBase);
    setLevel(u"", 3);
    log("LogManager_logInfo___", u"tov.x", u"hi");
    setLevel(u"", 2);
    EXPECT_TRUE(g_received.empty());
    // The file is read while the destination is still attached, so the message has to be written
    // out by the time log returns.
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_NE(content.str().find("(i): "), std::string::npos) << content.str();
    EXPECT_NE(content.str().find("hi"), std::string::npos) << content.str();

    // The manager must let go first, so that its reference no longer keeps the file destination
    // alive when the client deletes its handle and removes the file.
    lib().fn<void(void*, void*)>("LogManager_setDestination___")(manager, nullptr);
    lib().fn<void(void*)>("delete_LogDestinationFile___")(file);
    lib().fn<void(void*)>("delete_LogDestinationConsole___")(console);
    std::remove(path.c_str());

    for (const char* upcast : {"LogDestination_SWIGUpcast___", "LogDestinationFile_SWIGUpcast___",
                               "LogDestinationConsole_SWIGUpcast___", "LogManager_SWIGUpcast___",
                               "AssertManager_SWIGUpcast___", "Instance_SWIGUpcast___"})
        EXPECT_EQ(lib().fn<void*(void*)>(upcast)(nullptr), nullptr) << upcast;
}

TEST_F(BindingLogging, ParameterAssertions)
{
    auto setFlag = lib().fn<void(unsigned)>("AssertManager_setParamAssertThrowsException___");
    auto flag = lib().fn<unsigned()>("AssertManager_paramAssertThrowsException___");
    EXPECT_EQ(flag(), 0u);
    // The flag is stored as true or false, so 2 reads back as 1.
    setFlag(2);
    EXPECT_EQ(flag(), 1u);
    // The setting belongs to no object and would last beyond this test. The checks below therefore
    // also show that exceptions are raised with the flag at 0.
    setFlag(0);

    // This overload takes the condition as a number: nonzero passes silently and 0 raises.
    auto check = lib().fn<void(unsigned, const char*, int, const char*, const char*)>(
        "AssertManager_throwParamAssertException__SWIG_1___");
    check(1, "f.cpp", 7, "x > 0", "bad x");
    EXPECT_NONE_RAISED();
    check(0, "f.cpp", 7, "x > 0", "bad x");
    EXPECT_ONE_RAISED(Kind::Application, std::string("Assertion failed: (x > 0), file f.cpp, line 7\nbad x\n"));
    // With a null expression the "(...), " part disappears from the text, and with a null message
    // so does the last line.
    check(0, "f.cpp", 7, nullptr, nullptr);
    EXPECT_ONE_RAISED(Kind::Application, std::string("Assertion failed: file f.cpp, line 7\n"));

    int something = 0;
    // This overload takes a pointer as the condition: a valid address passes and null raises.
    auto pointerCheck = lib().fn<void(void*, const char*, int, const char*, const char*)>(
        "AssertManager_throwParamAssertException__SWIG_0___");
    pointerCheck(&something, "g.cpp", 1, "p", "null p");
    EXPECT_NONE_RAISED();
    pointerCheck(nullptr, "g.cpp", 1, "p", "null p");
    EXPECT_ONE_RAISED(Kind::Application, std::string("Assertion failed: (p), file g.cpp, line 1\nnull p\n"));
    lib().fn<void(void*, const char*, int, const char*, const char*)>("AssertManager_handleParamAssert___")(
        nullptr, "h.cpp", 2, nullptr, "m");
    // Expression and message are left out independently: here the message line stays although the
    // expression is null.
    EXPECT_ONE_RAISED(Kind::Application, std::string("Assertion failed: file h.cpp, line 2\nm\n"));
}
