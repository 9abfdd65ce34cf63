/*
 * Exercises a growable array of 4x4 matrices, above all the difference between items in use and
 * slots allocated, and who owns the buffer. Each test fills arrays with matrices from Numbered,
 * then checks counts, contents and the condition named by a failed assertion. Copying, filling,
 * overlapping writes, exact search and lent or handed-over buffers are covered. No state is shared
 * between the tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AssertCapture.h"
#include "WQOMatrixArray.h"

namespace {

// Element i is dStart + i, so Numbered(10) holds 10 to 25. Consecutive values can never form an
// identity matrix, which keeps filled and unfilled slots distinguishable.
WQMatrix4 Numbered(double dStart)
{
    WQMatrix4 m;
    for (int i = 0; i < 16; i++)
        m.v[i] = dStart + i;
    return m;
}

}  // namespace

TEST(WQMatrix4Array, CopyKeepsTargetGrowthStep)
{
    WQMatrix4Array a;
    a.Allocate(5, 3, false);
    a.Add(Numbered(0));
    a.Add(Numbered(100));
    const WQMatrix4Array b(a);
    EXPECT_EQ(2, b.GetNumItems());
    EXPECT_EQ(5, b.GetNumAllocated());
    EXPECT_EQ(4, b.GetGrowStep());  // automatic, not the source's 3
    EXPECT_TRUE(b == a);

    WQMatrix4Array c;
    c.Allocate(1, 7, false);
    c = a;
    EXPECT_EQ(7, c.GetGrowStep());

    // Only the used items count.
    WQMatrix4Array d;
    d.Append(Numbered(0));
    d.Append(Numbered(100));
    EXPECT_NE(a.GetNumAllocated(), d.GetNumAllocated());
    EXPECT_TRUE(d == a);
    d.Set(1, Numbered(1));
    EXPECT_TRUE(d != a);
}

TEST(WQMatrix4Array, FillingCoversTheAllocation)
{
    WQMatrix4Array a;
    a.Allocate(4, -1, false);
    a.Add(Numbered(0));
    a.SetAllIdentity();
    EXPECT_EQ(1, a.GetNumItems());
    // Brings slots 1 to 3 into use without writing them, so the identities found there must come
    // from the earlier fill, made when only one item was in use.
    a.SetNumItems(4);
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(a[i].IsIdentity()) << i;

    // One of the array's own items as the value.
    a.Set(0, Numbered(10));
    // The fill also reaches slot 0, where its value comes from; all four slots must still end up
    // as 10 to 25.
    a.SetAll(a[0]);
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(a[i] == Numbered(10)) << i;

    WQMatrix4Array none;
    EXPECT_RVK_ASSERT(none.SetAll(Numbered(0)), "m_pData");
    EXPECT_RVK_ASSERT(none.SetAllIdentity(), "m_pData");
}

TEST(WQMatrix4Array, SetDataGrowsExactly)
{
    const WQMatrix4 am[2] = {Numbered(0), Numbered(50)};
    WQMatrix4Array a;
    // The last argument is the first target index: two items from index 1 end at 3, which becomes
    // both the count and the allocation.
    a.SetData(am, 2, 1);
    EXPECT_EQ(3, a.GetNumAllocated());
    EXPECT_EQ(3, a.GetNumItems());
    EXPECT_TRUE(a[2] == Numbered(50));

    // Onto itself and from its own items.
    a.SetData(a.GetPtr(1), 2, 1);
    EXPECT_TRUE(a[1] == Numbered(0));
    // Source slots 1 and 2 overlap target slots 2 and 3, and the array must grow from 3 to 4 slots
    // as well. A plain forward copy would overwrite slot 2 before reading it, leaving Numbered(0)
    // in slot 3 instead of Numbered(50).
    a.SetData(a.GetPtr(1), 2, 2);
    EXPECT_EQ(4, a.GetNumItems());
    EXPECT_TRUE(a[2] == Numbered(0));
    EXPECT_TRUE(a[3] == Numbered(50));

    WQMatrix4Array b;
    // A null source is accepted as long as the count is 0.
    b.SetData(nullptr, 0, 0);
    EXPECT_EQ(0, b.GetNumAllocated());
    EXPECT_RVK_ASSERT(b.SetData(nullptr, 1, 0), "pData");
    EXPECT_RVK_ASSERT(b.SetData(am, -1, 0), "iNumItems >= 0");
}

TEST(WQMatrix4Array, FindIsExact)
{
    WQMatrix4Array a;
    a.Append(Numbered(0));
    a.Append(Numbered(1));
    EXPECT_EQ(1, a.Find(Numbered(1)));
    WQMatrix4 m = Numbered(1);
    // Moves the last element from 16 to the next larger double, so any tolerance in the search
    // would show up as a match.
    m.v[15] = std::nextafter(m.v[15], 100.0);
    EXPECT_EQ(-1, a.Find(m));
    EXPECT_EQ(-1, WQMatrix4Array().Find(m));

    WQMatrix4 nan = Numbered(0);
    nan.v[3] = std::numeric_limits<double>::quiet_NaN();
    a.Set(0, nan);
    // NaN differs from itself, so a matrix holding one cannot be found, and a copied array does
    // not equal its source.
    EXPECT_EQ(-1, a.Find(nan));
    WQMatrix4Array b(a);
    EXPECT_FALSE(b == a);
}

TEST(WQMatrix4Array, ShiftAndAppendAndSharedBuffers)
{
    WQMatrix4Array a;
    a.Append(Numbered(0));
    // The oldest item drops out as the new one enters, so the count stays at 1; an empty array has
    // nothing to drop and fails the check.
    a.ShiftAndAppend(Numbered(9));
    EXPECT_EQ(1, a.GetNumItems());
    EXPECT_TRUE(a[0] == Numbered(9));
    EXPECT_RVK_ASSERT(WQMatrix4Array().ShiftAndAppend(Numbered(0)), "GetNumItems() > 0");
    EXPECT_RVK_ASSERT(a[1], "iIndex < m_iNumItems");
    EXPECT_RVK_ASSERT(a.GetPtr(-1), "iIndex >= 0");

    WQMatrix4 amLent[2] = {Numbered(0), Numbered(1)};
    {
        // The inner scope ends the borrowing array before the lender is read again. The buffer is
        // on the stack, so the array must not free it, and operations that might need to
        // reallocate are refused.
        WQMatrix4Array shared;
        shared.SetSharedData(amLent, 2);
        shared.SetAllIdentity();
        EXPECT_RVK_ASSERT(shared.Append(Numbered(0)), "!m_bSharedData");
        EXPECT_RVK_ASSERT(shared.Resize(4, -1, false), "!m_bSharedData");
    }
    EXPECT_TRUE(amLent[1].IsIdentity());

    WQMatrix4Array owner;
    owner.AttachData(new WQMatrix4[3], 3);
    EXPECT_EQ(3, owner.GetNumItems());
    // Detaching hands ownership back, so the caller has to free the buffer with delete[], matching
    // the new[] above.
    delete[] owner.DetachData();
    EXPECT_EQ(0, owner.GetNumAllocated());
    EXPECT_RVK_ASSERT(owner.AttachData(nullptr, 1), "pData");
}

// Moving nothing must not assign items onto themselves (a matrix refuses self-assignment).
TEST(WQMatrix4Array, RemovingOrInsertingNothingLeavesItemsAlone)
{
    WQMatrix4Array a;
    a.Append(Numbered(1));
    a.Append(Numbered(2));
    const WQMatrix4Array empty;
    EXPECT_EQ("", failureText([&] { a.Remove(0, 0); }));
    EXPECT_EQ("", failureText([&] { a.Insert(0, empty); }));
    // Stops the test here if items were lost, since a[1] would then fail its own index check.
    ASSERT_EQ(2, a.GetNumItems());
    EXPECT_TRUE(a[1] == Numbered(2));
}
