/*
 * Checks the intrusive reference count and the small error-code holder. A counted object starts at
 * 0, each AddRef and Release returns the new count, and the release that reaches 0 deletes the
 * object. Since a deleted object cannot be asked anything, Tracked reports its destruction to a
 * counter that lives in the test. The error tests cover stored codes, the rejected "not set" value
 * and a null target.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOBaseAPI.h"
#include "WQOError.h"

namespace {

// Counts its destructions so a test sees exactly when the last release deletes it.
class Tracked : public WQRefCountClass
{
public:
    explicit Tracked(std::atomic<int>* pDeleted) : m_pDeleted(pDeleted) {}
    ~Tracked() override { ++*m_pDeleted; }

private:
    // Not owned; the counter must outlive every object pointing to it.
    std::atomic<int>* m_pDeleted;
};

TEST(WQRefCountClass, LastReleaseDeletes)
{
    std::atomic<int> deleted(0);
    Tracked* p = new Tracked(&deleted);
    EXPECT_EQ(p->GetRefCount(), 0);
    EXPECT_EQ(p->AddRef(), 1);
    EXPECT_EQ(WQRefCountClass::AddRef(p), 2);
    EXPECT_EQ(WQRefCountClass::GetRefCount(p), 2);

    const Tracked* pConst = p;  // holders of const objects count the same way
    EXPECT_EQ(pConst->AddRef(), 3);
    EXPECT_EQ(pConst->Release(), 2);
    EXPECT_EQ(p->Release(), 1);
    EXPECT_EQ(deleted.load(), 0);
    // Deletes the object through the const pointer. Both p and pConst dangle from here on, so only
    // the outside counter may be read.
    EXPECT_EQ(WQRefCountClass::Release(pConst), 0);
    EXPECT_EQ(deleted.load(), 1);
}

TEST(WQRefCountClass, NullObjectIsAllowed)
{
    const WQRefCountClass* pNull = nullptr;
    EXPECT_EQ(WQRefCountClass::AddRef(pNull), 0);
    EXPECT_EQ(WQRefCountClass::Release(pNull), 0);
    EXPECT_EQ(WQRefCountClass::GetRefCount(pNull), 0);
}

TEST(WQRefCountClass, BrokenCountsFailTheirChecks)
{
    std::atomic<int> deleted(0);
    Tracked* p = new Tracked(&deleted);
    // The check must fail before the count is lowered: the object survives at 0, and the direct
    // delete below is its only deletion.
    EXPECT_RVK_ASSERT_STATEMENT(p->Release(), "m_refCount > 0");
    EXPECT_EQ(p->GetRefCount(), 0);
    EXPECT_EQ(deleted.load(), 0);
    delete p;  // never referenced: direct deletion is allowed, and silent
    EXPECT_EQ(deleted.load(), 1);

    // Deleting a referenced object reports the failed check but never throws from the destructor.
    Tracked* q = new Tracked(&deleted);
    q->AddRef();
    // Has to exist before the delete so that it catches the text printed during destruction.
    ConsoleCapture capture;
    // An exception leaving a destructor would normally end the process, so the failed check can
    // only be printed.
    EXPECT_NO_THROW(delete q);
    EXPECT_EQ(deleted.load(), 2);
    EXPECT_NE(capture.text().find("ASSERT: "), std::string::npos);
    EXPECT_NE(capture.text().find("m_refCount == 0"), std::string::npos);
}

TEST(WQRefCountClass, ConcurrentHoldersDeleteOnce)
{
    std::atomic<int> deleted(0);
    Tracked* p = new Tracked(&deleted);
    p->AddRef();
    const int kThreads = 8;
    // Must stay a compile-time constant, as the lambda reads it without capturing it.
    const int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // Each thread's reference is taken before the thread starts and given back by its last
        // Release. After the joins only the reference taken before the loop remains, so a lost
        // update would leave a count other than 1 or delete early.
        p->AddRef();
        threads.emplace_back([p] {
            for (int i = 0; i < kRounds; ++i)
            {
                p->AddRef();
                p->Release();
            }
            p->Release();
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(p->GetRefCount(), 1);
    EXPECT_EQ(deleted.load(), 0);
    EXPECT_EQ(p->Release(), 0);
    EXPECT_EQ(deleted.load(), 1);
}

TEST(WQError, CodesAndAbsentObject)
{
    WQError error;
    EXPECT_EQ(error.GetErrorCode(), WQ_ERR_NOT_SET);
    error.SetErrorCode(8);
    EXPECT_EQ(error.GetErrorCode(), 8);
    EXPECT_RVK_ASSERT_STATEMENT(error.SetErrorCode(0), "errorCode != WQ_ERR_NOT_SET");
    EXPECT_EQ(error.GetErrorCode(), 8);

    // Negative codes are valid; only the "not set" value is refused.
    WQError::SetErrorCode(&error, -3);
    EXPECT_EQ(error.GetErrorCode(), -3);
    WQError::SetErrorCode(nullptr, 8);  // no object: nothing stored, nothing fails
    // The code is checked even when there is no object to store it in.
    EXPECT_RVK_ASSERT_STATEMENT(WQError::SetErrorCode(nullptr, 0), "errorCode != WQ_ERR_NOT_SET");
}

}  // namespace
