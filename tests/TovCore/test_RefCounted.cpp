/*
 * Pins down the life cycle of reference-counted objects: a new object has count 0, a holder takes
 * the first reference, and releasing the last one deletes it. Destruction by another route is
 * reported on the console without throwing, unless a constructor first announced that it gives up.
 * Most tests create a Tracked object and read its counter, which lives outside the object and so
 * remains readable after deletion. The later tests cover handing objects over, assignment,
 * copying, and holders on several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleCapture.h"
#include "rvkObject.h"
#include "tovRefCountedObject.h"

namespace {

// Counts its destructions so a test sees exactly when (and how often) it is deleted.
class Tracked : public tov::RefCountedObject
{
public:
    explicit Tracked(int* destroyed) : m_destroyed(destroyed) {}
    ~Tracked() override { ++*m_destroyed; }

private:
    // Belongs to the test and must outlive the object. A copied Tracked shares the same counter.
    int* m_destroyed;
};

// Throws from its constructor once the base is built, as a constructor that refuses its
// arguments does; `abandon` says whether it tells the base first.
class Refusing : public tov::RefCountedObject
{
public:
    explicit Refusing(bool abandon)
    {
        // Must come before the throw: once the constructor throws, the language runs the base
        // destructor, and that is where the check is made.
        if (abandon) abandonConstruction();
        throw std::invalid_argument("refused");
    }
};

const char* const kDirectDestruction = "Destructor being invoked directly on reference counted object.";

// Does not capture the console, so a test that expects a failure sets up its own capture first.
std::string failureText(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const std::logic_error& e)
    {
        return e.what();
    }
    return "<no exception>";
}

}  // namespace

TEST(RefCountedObject, HolderOwnsOneReferenceAndLastReleaseDeletesCleanly)
{
    ConsoleCapture console;
    int destroyed = 0;
    Tracked* object = new Tracked(&destroyed);
    EXPECT_EQ(object->refCount(), 0);
    {
        tov::PtrRef<Tracked> holder(object);
        EXPECT_EQ(object->refCount(), 1);
        tov::PtrRef<Tracked> copy(holder);
        EXPECT_EQ(object->refCount(), 2);
        EXPECT_EQ(copy.get(), object);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(console.text(), "");  // the deletion mark satisfied the destructor's check
}

TEST(RefCountedObject, EmptyHolder)
{
    tov::PtrRef<Tracked> holder;
    EXPECT_EQ(holder.get(), nullptr);
    EXPECT_EQ(holder.operator->(), nullptr);
    // Detaching from an empty holder gives null and touches no count.
    EXPECT_EQ(holder.detach(), nullptr);
}

TEST(RefCountedObject, AddRefAndReleaseCount)
{
    int destroyed = 0;
    Tracked* object = new Tracked(&destroyed);
    object->addRef();
    object->addRef();
    EXPECT_EQ(object->refCount(), 2);
    object->release();
    EXPECT_EQ(object->refCount(), 1);
    EXPECT_EQ(destroyed, 0);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCountedObject, ReleaseWithoutReferenceFailsAndKeepsObject)
{
    ConsoleCapture console;
    int destroyed = 0;
    Tracked* object = new Tracked(&destroyed);

    // The check fails before the count is lowered, so the object stays at 0 and remains usable.
    EXPECT_NE(failureText([&] { object->release(); }).find("Expression: m_refCount > 0"), std::string::npos);
    EXPECT_EQ(object->refCount(), 0);
    EXPECT_EQ(destroyed, 0);

    // Taking and releasing one reference is the regular way to delete the object, which would
    // otherwise leak.
    object->addRef();
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCountedObject, NullObjectForms)
{
    ConsoleCapture console;
    tov::RefCountedObject::release(nullptr);  // harmless, as for a null client handle
    // Only release tolerates null; addRef and refCount fail an assertion.
    EXPECT_NE(failureText([] { tov::RefCountedObject::addRef(nullptr); }).find("Expression: this"), std::string::npos);
    EXPECT_NE(failureText([] { tov::RefCountedObject::refCount(nullptr); }).find("Expression: this"), std::string::npos);

    int destroyed = 0;
    Tracked* object = new Tracked(&destroyed);
    tov::RefCountedObject::addRef(object);
    EXPECT_EQ(tov::RefCountedObject::refCount(object), 1);
    tov::RefCountedObject::release(object);
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCountedObject, DirectDestructionIsReportedWithoutThrowing)
{
    ConsoleCapture console;
    int destroyed = 0;
    {
        // Leaving the scope runs the destructor without a last release, so the count lacks the
        // deletion mark that the destructor expects.
        Tracked onStack(&destroyed);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_NE(console.text().find("Destructor being invoked directly on reference counted object."), std::string::npos);
    EXPECT_NE(console.text().find("m_refCount == -9999"), std::string::npos);
}

TEST(RefCountedObject, AbandonedConstructionIsNoDirectDestruction)
{
    ConsoleCapture console;
    EXPECT_THROW(new Refusing(true), std::invalid_argument);
    EXPECT_EQ(console.text(), "");

    // Every other destruction outside the last release is reported, unwinding or not.
    int destroyed = 0;
    // Each case reaches the destructor by a route other than the last release, and each must
    // produce the report.
    const struct
    {
        const char* what;
        std::function<void()> misuse;
    } cases[] = {
        {"constructor throws without abandoning", [] { EXPECT_THROW(new Refusing(false), std::invalid_argument); }},
        {"unreferenced object on an unwound stack",
         [&] {
             try
             {
                 Tracked onStack(&destroyed);
                 throw std::runtime_error("unwind");
             }
             catch (const std::runtime_error&)
             {
             }
         }},
        {"delete of a referenced object",
         [&] {
             // The count is 1 when delete is called, so the object goes while a reference is still
             // outstanding.
             Tracked* object = new Tracked(&destroyed);
             object->addRef();
             delete object;
         }},
    };
    for (const auto& c : cases)
    {
        // Without this, a report from the previous case would satisfy the check.
        console.clear();
        c.misuse();
        EXPECT_NE(console.text().find(kDirectDestruction), std::string::npos) << c.what;
    }
    // Only the second and third cases use Tracked; Refusing does not touch the counter.
    EXPECT_EQ(destroyed, 2);
}

TEST(RefCountedObject, DetachAndHandOverWithCountZero)
{
    int destroyed = 0;
    Tracked* object = nullptr;
    {
        tov::PtrRef<Tracked> holder(new Tracked(&destroyed));
        // Detaching empties the holder without releasing, so the end of the scope deletes nothing.
        object = holder.detach();
        EXPECT_EQ(holder.get(), nullptr);
    }
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->refCount(), 1);  // the detached reference is the caller's now

    // Unlike release, this brings the count to 0 without deleting, so the object can be passed on
    // as if newly created.
    object->setRefCountZero();
    EXPECT_EQ(object->refCount(), 0);
    EXPECT_EQ(destroyed, 0);

    object->addRef();  // the new owner's first reference
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCountedObject, Assignment)
{
    int destroyedA = 0;
    int destroyedB = 0;
    Tracked* a = new Tracked(&destroyedA);
    Tracked* b = new Tracked(&destroyedB);

    tov::PtrRef<Tracked> holder(a);
    holder = a;  // the object it already holds: never reaches 0 on the way
    EXPECT_EQ(destroyedA, 0);
    EXPECT_EQ(a->refCount(), 1);

    // The holder had the only reference to a, so replacing it deletes a at once.
    holder = b;
    EXPECT_EQ(destroyedA, 1);
    EXPECT_EQ(b->refCount(), 1);

    {
        tov::PtrRef<Tracked> other;
        other = holder;  // holder-to-holder assignment takes its own reference
        EXPECT_EQ(b->refCount(), 2);
        // Assigning a holder to itself must leave the count at 2 and not lose or gain a reference.
        holder = holder;
        EXPECT_EQ(b->refCount(), 2);
    }
    EXPECT_EQ(b->refCount(), 1);

    holder = nullptr;
    EXPECT_EQ(destroyedB, 1);
    EXPECT_EQ(holder.get(), nullptr);
}

TEST(RefCountedObject, CopyOfObjectStartsWithoutReferences)
{
    int destroyed = 0;
    tov::PtrRef<Tracked> holder(new Tracked(&destroyed));
    // If the count were copied too, it would start at 1, rise to 2 with this holder, and the copy
    // would never be deleted.
    tov::PtrRef<Tracked> copy(new Tracked(*holder.get()));
    EXPECT_EQ(holder->refCount(), 1);
    EXPECT_EQ(copy->refCount(), 1);
    *copy.get() = *holder.get();
    // Assigning the contents must leave the target's own count alone.
    EXPECT_EQ(copy->refCount(), 1);
}

TEST(RefCountedObject, FrameworkHolderMayHoldIt)
{
    int destroyed = 0;
    {
        rvk::ref<Tracked> frameworkHolder(new Tracked(&destroyed));
        // Both kinds of holder work on the count inside the object, so together they make 2 and
        // delete it once.
        tov::PtrRef<Tracked> holder(frameworkHolder.p());
        EXPECT_EQ(holder->refCount(), 2);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCountedObject, ConcurrentHoldersDeleteExactlyOnce)
{
    int destroyed = 0;
    Tracked* object = new Tracked(&destroyed);
    // This reference keeps the count at 1 or more. Without it, a worker could release the last
    // reference while others still use the plain pointer.
    tov::PtrRef<Tracked> keeper(object);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([object] {
            // Each pass adds and drops one reference, 80000 pairs in all. A lost update would
            // leave a count other than 1 or delete the object early.
            for (int i = 0; i < 20000; ++i)
            {
                tov::PtrRef<Tracked> local(object);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(object->refCount(), 1);
    EXPECT_EQ(destroyed, 0);
    // The workers have been joined, so this release is the last and the plain int counter is
    // changed by this thread alone.
    keeper = nullptr;
    EXPECT_EQ(destroyed, 1);
}
