/*
 * Fixes the rules of reference counting: a new object has count zero, a holder or addRef() adds
 * one, and the release that reaches zero deletes the object. Deaths are tallied in an int outside
 * the object, so they can be read after it is gone. Broken preconditions are expected as failed
 * asserts with the text of the condition. Further tests use several threads to check the counter,
 * the holders and the mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "rvkMutex.h"
#include "rvkObject.h"

namespace {

// Counts its own destruction so tests can see exactly when an object dies.
class Tracked : public rvk::Object
{
public:
    explicit Tracked(int* deaths) : m_deaths(deaths) {}
    ~Tracked() override { ++*m_deaths; }
    int value = 7;

private:
    // Not owned, and copied along with the object, so an original and its copies add to the same
    // tally; the int must outlive them all.
    int* m_deaths;
};

class Derived : public Tracked
{
public:
    using Tracked::Tracked;
};

TEST(AtomicCounter, PrefixAndPostfixResults)
{
    rvk::AtomicCounter c(5);
    EXPECT_EQ(5, c++);
    EXPECT_EQ(6, int(c));
    EXPECT_EQ(7, ++c);
    EXPECT_EQ(7, c--);
    EXPECT_EQ(6, int(c));
    EXPECT_EQ(5, --c);
    c.add(-10);
    EXPECT_EQ(-5, int(c));
}

TEST(AtomicCounter, ConcurrentIncrementsAreNotLost)
{
    rvk::AtomicCounter c(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&c] { for (int i = 0; i < 20000; ++i) { ++c; c.add(2); c--; } });
    for (auto& th : threads) th.join();
    // One round adds 1 + 2 - 1 = 2, so 4 threads of 20000 rounds end at 160000 unless an update is
    // lost.
    EXPECT_EQ(4 * 20000 * 2, int(c));
}

TEST(Object, LifetimeThroughHolders)
{
    int deaths = 0;
    Tracked* obj = new Tracked(&deaths);
    EXPECT_EQ(0, obj->refCount());
    {
        rvk::ref<Tracked> a(obj);
        EXPECT_EQ(1, obj->refCount());
        {
            rvk::ref<Tracked> b(a);
            rvk::ref<Tracked> c;
            c = a;
            EXPECT_EQ(3, obj->refCount());
        }
        EXPECT_EQ(1, obj->refCount());
        EXPECT_EQ(0, deaths);
    }
    EXPECT_EQ(1, deaths);
}

TEST(Object, ReleaseReturnsRemainingCountAndDeletesAtZero)
{
    int deaths = 0;
    Tracked* obj = new Tracked(&deaths);
    obj->addRef();
    obj->addRef();
    EXPECT_EQ(3, obj->addRef());
    EXPECT_EQ(2, obj->release());
    EXPECT_EQ(1, obj->release());
    EXPECT_EQ(0, deaths);
    // This call deletes obj, so from here on only deaths may be read.
    EXPECT_EQ(0, obj->release());
    EXPECT_EQ(1, deaths);
}

TEST(Object, NullTolerantHelpers)
{
    EXPECT_EQ(0, rvk::Object::release(nullptr));
    EXPECT_RVK_ASSERT(rvk::Object::addRef(nullptr), "this");
    EXPECT_RVK_ASSERT(rvk::Object::refCount(nullptr), "this");

    int deaths = 0;
    Tracked* obj = new Tracked(&deaths);
    EXPECT_EQ(1, rvk::Object::addRef(obj));
    EXPECT_EQ(1, rvk::Object::refCount(obj));
    EXPECT_EQ(0, rvk::Object::release(obj));
    EXPECT_EQ(1, deaths);
}

TEST(Object, ReleaseWithoutReferenceFailsAndKeepsObject)
{
    int deaths = 0;
    Tracked* obj = new Tracked(&deaths);
    // The assert has to fire before the count changes or anything is deleted, so the object
    // survives with count 0 and may still be read.
    EXPECT_RVK_ASSERT(obj->release(), "m_refCount > 0");
    EXPECT_EQ(0, deaths);
    EXPECT_EQ(0, obj->refCount());
    delete obj;  // never referenced, so direct deletion is allowed
    EXPECT_EQ(1, deaths);
}

TEST(Object, DestroyingReferencedObjectReportsWithoutThrowing)
{
    int deaths = 0;
    Tracked* obj = new Tracked(&deaths);
    obj->addRef();
    // A destructor is noexcept by default, so throwing from it would end the program; the failed
    // check has to appear as console text instead.
    ConsoleCapture capture;
    EXPECT_NO_THROW(delete obj);
    EXPECT_EQ(1, deaths);
    EXPECT_NE(capture.text().find("m_refCount == 0"), std::string::npos) << capture.text();
}

TEST(Object, CopyIsANewUnreferencedObject)
{
    int deaths = 0;
    rvk::ref<Tracked> a(new Tracked(&deaths));
    // The count belongs to the object, not to its value: a has one holder, but the copy starts at
    // zero and assignment leaves it there, which is why a plain delete works below.
    Tracked* copy = new Tracked(*a);
    EXPECT_EQ(0, copy->refCount());
    *copy = *a;
    EXPECT_EQ(0, copy->refCount());
    EXPECT_EQ(1, a->refCount());
    delete copy;
    EXPECT_EQ(1, deaths);
}

TEST(Ref, EmptyHolder)
{
    rvk::ref<Tracked> r;
    EXPECT_TRUE(r.isNull());
    EXPECT_FALSE(r.notNull());
    EXPECT_EQ(nullptr, r.p());
    EXPECT_RVK_ASSERT(r->value, "m_object");
    EXPECT_RVK_ASSERT(*r, "m_object");
    const rvk::ref<Tracked>& cr = r;
    EXPECT_RVK_ASSERT(cr->value, "m_object");
    EXPECT_RVK_ASSERT(*cr, "m_object");
}

TEST(Ref, SelfAssignmentKeepsObjectAlive)
{
    int deaths = 0;
    rvk::ref<Tracked> a(new Tracked(&deaths));
    Tracked* raw = a.p();

    // a is the only holder. Releasing the old pointer before adding a reference to the new one
    // would take the count from 1 to 0 and delete the object being assigned.
    a = raw;
    EXPECT_EQ(0, deaths);
    EXPECT_EQ(1, a->refCount());

    rvk::ref<Tracked>& alias = a;
    a = alias;
    EXPECT_EQ(0, deaths);
    EXPECT_EQ(1, a->refCount());

    {
        rvk::ref<Tracked> b(a);
        a = b;
        b = a;
        EXPECT_EQ(2, raw->refCount());
    }
    EXPECT_EQ(1, raw->refCount());
    EXPECT_EQ(0, deaths);
}

TEST(Ref, AssignmentReleasesPreviousObject)
{
    int deaths = 0;
    rvk::ref<Tracked> a(new Tracked(&deaths));
    a = new Tracked(&deaths);
    EXPECT_EQ(1, deaths);
    EXPECT_EQ(1, a->refCount());

    rvk::ref<Tracked> b(new Tracked(&deaths));
    a = b;
    EXPECT_EQ(2, deaths);
    EXPECT_EQ(2, b->refCount());

    a = nullptr;
    b = nullptr;
    EXPECT_EQ(3, deaths);
    EXPECT_TRUE(a.isNull());
}

TEST(Ref, SwapKeepsCounts)
{
    int deaths = 0;
    rvk::ref<Tracked> a(new Tracked(&deaths));
    rvk::ref<Tracked> b(new Tracked(&deaths));
    rvk::ref<Tracked> extra(b);
    Tracked* pa = a.p();
    Tracked* pb = b.p();
    // Only the pointers change places. Each object keeps as many holders as before: b and extra
    // for pb, then a and extra.
    a.swap(b);
    EXPECT_EQ(pb, a.p());
    EXPECT_EQ(pa, b.p());
    EXPECT_EQ(2, pb->refCount());
    EXPECT_EQ(1, pa->refCount());
    EXPECT_EQ(0, deaths);
}

TEST(Ref, DerivedToBaseConversionAndVirtualDeletion)
{
    int deaths = 0;
    rvk::ref<Derived> d(new Derived(&deaths));
    {
        // Holders of base types count on the same object, so d, base and object make three.
        rvk::ref<Tracked> base(d);
        EXPECT_EQ(2, d->refCount());
        rvk::ref<rvk::Object> object;
        object = base.p();
        EXPECT_EQ(3, d->refCount());
    }
    d = nullptr;
    EXPECT_EQ(1, deaths);
}

TEST(Ref, OrderingByAddress)
{
    int deaths = 0;
    rvk::ref<Tracked> a(new Tracked(&deaths));
    rvk::ref<Tracked> b(new Tracked(&deaths));
    // std::less orders pointers from separate allocations too, where the built-in < gives no
    // guaranteed result.
    EXPECT_EQ(std::less<const Tracked*>()(a.p(), b.p()), a < b);
    EXPECT_EQ(std::less<const Tracked*>()(b.p(), a.p()), b < a);
    EXPECT_FALSE(a < a);

    std::set<rvk::ref<Tracked>> set;
    set.insert(a);
    set.insert(b);
    set.insert(a);
    EXPECT_EQ(2u, set.size());

    // An empty holder has no place in this order: it asserts on either side of <, so a set must
    // not have to compare one.
    rvk::ref<Tracked> empty;
    EXPECT_RVK_ASSERT(a < empty, "(m_object != 0) && (rhs.p() != 0)");
    EXPECT_RVK_ASSERT(empty < a, "(m_object != 0) && (rhs.p() != 0)");
}

TEST(ConstRef, CountsLikeRef)
{
    int deaths = 0;
    rvk::ref<Tracked> owner(new Tracked(&deaths));
    const Tracked* raw = owner.p();
    {
        rvk::constref<Tracked> c(raw);
        EXPECT_TRUE(c.notNull());
        EXPECT_EQ(2, raw->refCount());
        EXPECT_EQ(7, c->value);
        EXPECT_EQ(7, (*c).value);
        rvk::constref<Tracked> copy(c);
        EXPECT_EQ(3, raw->refCount());
        c = raw;  // self-assignment keeps the count
        EXPECT_EQ(3, raw->refCount());
        copy = c;
        EXPECT_EQ(3, raw->refCount());
    }
    EXPECT_EQ(1, raw->refCount());

    rvk::constref<Tracked> only(new Tracked(&deaths));
    only = nullptr;
    EXPECT_EQ(1, deaths);
    EXPECT_FALSE(only.notNull());
    EXPECT_RVK_ASSERT(only->value, "m_object");
    EXPECT_RVK_ASSERT(*only, "m_object");
}

TEST(Object, ConcurrentHoldersDeleteExactlyOnce)
{
    int deaths = 0;
    rvk::ref<Tracked> shared(new Tracked(&deaths));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // The raw pointer stays valid because shared outlives the threads. Its reference keeps the
        // count at 1 or more, so no thread deletes the object and the plain int deaths is written
        // only after the join.
        threads.emplace_back([p = shared.p()] {
            for (int i = 0; i < 20000; ++i)
            {
                rvk::ref<Tracked> local(p);
                rvk::ref<Tracked> second(local);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(1, shared->refCount());
    EXPECT_EQ(0, deaths);
    shared = nullptr;
    EXPECT_EQ(1, deaths);
}

TEST(Mutex, RecursiveForOwnerAndExclusiveForOthers)
{
    rvk::Mutex mutex;
    std::atomic<bool> entered(false);
    mutex.lock();
    mutex.lock();
    std::thread other([&] {
        rvk::Mutex::ScopedLock lock(mutex);
        entered = true;
    });
    mutex.unlock();
    // Gives the other thread time to get in if one unlock were enough to free the twice-locked
    // mutex. The mutex is still held here, so a slow machine cannot make the check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load());
    mutex.unlock();
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST(Mutex, ScopedLockUnlocksWhenExceptionLeaves)
{
    rvk::Mutex mutex;
    try
    {
        rvk::Mutex::ScopedLock lock(mutex);
        rvk::Mutex::ScopedLock again(mutex);
        throw std::runtime_error("leave");
    }
    catch (const std::runtime_error&)
    {
    }
    std::atomic<bool> entered(false);
    // The check needs a second thread: the first could lock a recursive mutex again even while
    // holding it. A lock left behind would make join() hang.
    std::thread other([&] {
        mutex.lock();
        entered = true;
        mutex.unlock();
    });
    other.join();
    EXPECT_TRUE(entered.load());
}

}  // namespace
