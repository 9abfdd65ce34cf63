/*
 * Exercises the double and float vector arrays, WQVectorArray and WQVectorFloatArray, through
 * copying, bulk loading, searching, arithmetic, transforming and reordering. A typical case builds
 * a small array with MakeVectors, calls an operation and compares the items exactly with
 * ExpectVector, so the inputs are picked to give results without rounding error. Count and
 * capacity are checked separately, because some methods work on the whole allocated buffer and
 * others on the items in use. Calls that break a precondition go through EXPECT_RVK_ASSERT
 * together with the text of the violated condition.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "AssertCapture.h"
#include "WQOFloatArray.h"
#include "WQOVectorArray.h"

namespace {

// Appends one by one, so the capacity comes from the array's own growth and a test should not
// assume that it equals the count.
WQVectorArray MakeVectors(std::initializer_list<WQVector> items)
{
    WQVectorArray a;
    for (const WQVector& v : items)
        a.Append(v);
    return a;
}

void ExpectVector(const WQVector& expected, const WQVector& actual)
{
    EXPECT_EQ(expected.x, actual.x);
    EXPECT_EQ(expected.y, actual.y);
    EXPECT_EQ(expected.z, actual.z);
}

// The offset sits in row 3, so points are treated as row vectors: x = 1 becomes 1 + m[3][0].
WQMatrix4 Translation(double dX)
{
    WQMatrix4 m;
    m.SetIdentity();
    m[3][0] = dX;
    return m;
}

}  // namespace

TEST(WQVectorArray, AssignmentKeepsTargetGrowthStep)
{
    WQVectorFloatArray aSource;
    // Capacity 8 and step 10 both differ from what three plain additions would need, so the checks
    // can tell which of the two the assignment takes over.
    aSource.Allocate(8, 10, false);
    for (int i = 0; i < 3; i++)
        aSource.Add(WQVectorFloat(1.0f * i, 0.0f, 0.0f));
    WQVectorFloatArray a;
    a = aSource;
    EXPECT_EQ(3, a.GetNumItems());
    EXPECT_EQ(8, a.GetNumAllocated());
    EXPECT_EQ(4, a.GetGrowStep());  // automatic, not the source's 10

    WQVectorArray aCopy(MakeVectors({{1, 2, 3}}));
    EXPECT_TRUE(aCopy == MakeVectors({{1, 2, 3}}));
    const WQVectorArray aOne = WQMakeVectorArray(WQVector(4, 5, 6));
    EXPECT_EQ(1, aOne.GetNumItems());
    EXPECT_EQ(4, aOne.GetNumAllocated());
}

TEST(WQVectorArray, SetTripletsGrowsExactly)
{
    const float afData[] = {1, 2, 3, 4, 5, 6};
    WQVectorArray a;
    // Two triplets starting at index 3 need 3 + 2 = 5 items. Count and capacity both become
    // exactly 5, without the usual reserve. Items 0 to 2 are not written by this call, so the test
    // does not read them.
    a.SetFloatData(afData, 2, 3);
    EXPECT_EQ(5, a.GetNumAllocated());
    EXPECT_EQ(5, a.GetNumItems());
    ExpectVector(WQVector(1, 2, 3), a[3]);
    ExpectVector(WQVector(4, 5, 6), a[4]);

    const double adData[] = {0.1, 0.2, 0.3};
    WQVectorFloatArray af;
    af.SetDoubleData(adData, 1, 0);
    // The double 0.1 itself is about 1.5e-9 away from this value, far outside the tolerance, so
    // the check fails if the item kept double precision.
    EXPECT_NEAR(0.100000001490116, static_cast<double>(af[0].x), 1e-15);  // rounded to float
    EXPECT_EQ(0.1f, af[0].x);

    EXPECT_RVK_ASSERT(a.SetFloatData(nullptr, 1, 0), "pfData");
    EXPECT_RVK_ASSERT(a.SetDoubleData(nullptr, 1, 0), "pfData");
    EXPECT_RVK_ASSERT(a.SetDoubleData(adData, -1, 0), "iNumItems >= 0");
    EXPECT_RVK_ASSERT(a.SetDoubleData(adData, 1, -1), "iStartDstIndex >= 0");
}

TEST(WQVectorArray, SetTripletsFromOwnItems)
{
    // The source lies in the buffer that the growth replaces.
    WQVectorFloatArray af;
    af.Allocate(2, -1, false);
    af.Add(WQVectorFloat(1, 2, 3));
    af.Add(WQVectorFloat(4, 5, 6));
    // The two items fill the buffer, and writing two more at index 2 needs room for four. The old
    // buffer must therefore stay readable until its six floats have been copied.
    af.SetFloatData(&af[0].x, 2, 2);
    ASSERT_EQ(4, af.GetNumItems());
    EXPECT_EQ(1.0f, af[2].x);
    EXPECT_EQ(6.0f, af[3].z);

    // Overlapping copy one item up, without growth.
    WQVectorArray a = MakeVectors({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    // Items 0 and 1 go to 1 and 2. A plain forward copy would overwrite item 1 before reading it
    // and leave (1, 1, 1) in a[2] instead of (2, 2, 2).
    a.SetDoubleData(&a[0].x, 2, 1);
    ExpectVector(WQVector(1, 1, 1), a[1]);
    ExpectVector(WQVector(2, 2, 2), a[2]);

    // Appending the array's own items when it must grow.
    WQVectorArray b;
    b.Allocate(2, -1, false);
    b.Add(WQVector(7, 7, 7));
    b.Add(WQVector(8, 8, 8));
    b.Append(b.GetPtr(), 2);
    ASSERT_EQ(4, b.GetNumItems());
    ExpectVector(WQVector(7, 7, 7), b[2]);
    ExpectVector(WQVector(8, 8, 8), b[3]);
    // Add works within the existing capacity and asserts when the items do not fit, here 4 + 5 =
    // 9, whereas Append enlarges the buffer first.
    EXPECT_RVK_ASSERT(b.Add(b.GetPtr(), 5), "(m_iNumItems + iNumItems) <= m_iNumAllocated");
}

TEST(WQVectorArray, ConversionFromDoubleArray)
{
    const WQVectorArray a = MakeVectors({{0.1, 1, 2}, {3, 4, 5}});
    const WQVectorFloatArray af(a);
    ASSERT_EQ(2, af.GetNumItems());
    EXPECT_EQ(0.1f, af[0].x);
    EXPECT_EQ(5.0f, af[1].z);

    WQVectorFloatArray aPart;
    // Copies one item from source index 1 to target index 2, which raises the count of the empty
    // target to 2 + 1 = 3.
    aPart.CopyData(a, 1, 2, 1);
    EXPECT_EQ(3, aPart.GetNumItems());
    EXPECT_EQ(3.0f, aPart[2].x);

    // An empty source is refused even for a full conversion, because start index 0 is not below a
    // count of 0.
    EXPECT_RVK_ASSERT(WQVectorFloatArray(WQVectorArray()), "iStartSrcIndex < aValues.GetNumItems()");
    EXPECT_RVK_ASSERT(aPart.CopyData(a, 2, 0, 1), "iNumItemsToCopy <= aValues.GetNumItems() - iStartSrcIndex");
}

TEST(WQVectorArray, SetComponentNeverGrows)
{
    WQVectorArray a = MakeVectors({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    WQFloatArray af;
    for (int i = 1; i <= 5; i++)
        af.Append(static_cast<float>(i));
    // A count of -1 asks for all five values, but from item 2 on there is room for two. Values 1
    // and 2 go into y of items 2 and 3, and the rest are dropped.
    a.SetComponent(1, af, -1, 2, 0);
    EXPECT_EQ(4, a.GetNumItems());
    ExpectVector(WQVector(0, 0, 0), a[1]);
    ExpectVector(WQVector(0, 1, 0), a[2]);
    ExpectVector(WQVector(0, 2, 0), a[3]);
    // Takes a single value from source index 4, the 5, into z of item 0; x and y stay as they
    // were.
    a.SetComponent(2, af, 1, 0, 4);
    ExpectVector(WQVector(0, 0, 5), a[0]);

    EXPECT_RVK_ASSERT(a.SetComponent(3, af, -1, 0, 0), "iComponent == 0 || iComponent == 1 || iComponent == 2");
    EXPECT_RVK_ASSERT(a.SetComponent(0, af, -1, 4, 0), "iStartDstIndex < m_iNumItems");
    EXPECT_RVK_ASSERT(a.SetComponent(0, af, -1, 0, 5), "iStartSrcIndex < afValues.GetNumItems()");
}

TEST(WQVectorArray, Searches)
{
    // Item 0 differs from (1, 2, 3) by 1e-12 in z. The exact search passes over it and finds item
    // 1, while the search with tolerance stops at item 0.
    const WQVectorArray a = MakeVectors({{1, 2, 3.000000000001}, {1, 2, 3}, WQ_UNDEFINED_VECTOR});
    EXPECT_EQ(1, a.Find(WQVector(1, 2, 3), true, 0));
    EXPECT_EQ(0, a.Find(WQVector(1, 2, 3), false, 0));
    EXPECT_EQ(-1, a.Find(WQVector(1, 2, 3), true, 2));
    EXPECT_EQ(2, a.FindUndefined(0));
    EXPECT_EQ(-1, MakeVectors({{0, 0, 0}}).FindUndefined(0));
    EXPECT_EQ(-1, WQVectorArray().Find(WQVector(1, 2, 3), true, 0));
    EXPECT_EQ(-1, WQVectorArray().FindUndefined(0));
    EXPECT_RVK_ASSERT(a.Find(WQVector(1, 2, 3), true, -1), "iStartIndex >= 0");
}

TEST(WQVectorArray, SumAndMean)
{
    const WQVectorArray a = MakeVectors({{0, 0, 0}, {2, 4, 6}});
    ExpectVector(WQVector(1, 2, 3), a.GetMean(0, -1));
    ExpectVector(WQVector(2, 4, 6), a.GetMean(1, 1));
    ExpectVector(WQVector(2, 4, 6), a.GetSum(0, -1, true));
    ExpectVector(WQ_ZERO_VECTOR, WQVectorArray().GetMean(0, -1));
    // An empty array yields zero before the range is checked, so start 3 passes here although
    // start 2 asserts below on an array with two items.
    ExpectVector(WQ_ZERO_VECTOR, WQVectorArray().GetSum(3, 2, true));

    const WQVectorArray aUndef = MakeVectors({{1, 1, 1}, WQ_UNDEFINED_VECTOR});
    // With the flag set, one undefined item makes the whole sum undefined. Without it the marker's
    // huge components are added like ordinary numbers, hence the value above 1e308.
    ExpectVector(WQ_UNDEFINED_VECTOR, aUndef.GetSum(0, -1, true));
    EXPECT_GT(aUndef.GetSum(0, -1, false).x, 1e308);

    EXPECT_RVK_ASSERT(a.GetSum(2, 1, false), "iStartIndex >= 0 && iStartIndex < m_iNumItems");
    EXPECT_RVK_ASSERT(a.GetSum(1, 2, false), "iStartIndex + iNumItems <= m_iNumItems");
    EXPECT_RVK_ASSERT(a.GetMean(1, 5), "iStartIndex + iNumItems <= m_iNumItems");
}

TEST(WQVectorArray, ArithmeticSkipsUndefined)
{
    WQVectorArray a = MakeVectors({{1, 2, 3}, WQ_UNDEFINED_VECTOR});
    a.Offset(1, 1, 1, true);
    ExpectVector(WQVector(2, 3, 4), a[0]);
    ExpectVector(WQ_UNDEFINED_VECTOR, a[1]);
    a.ScaleComponents(2, 3, 4, true);
    ExpectVector(WQVector(4, 9, 16), a[0]);
    a.Scale(0.5, true);
    ExpectVector(WQVector(2, 4.5, 8), a[0]);
    ExpectVector(WQ_UNDEFINED_VECTOR, a[1]);
    // Without the check the marker is halved like any number and no longer equals the undefined
    // vector, so later checks would not recognise it.
    a.Scale(0.5, false);
    EXPECT_LT(a[1].x, 1e308);
}

TEST(WQVectorArray, TransformRuns)
{
    const WQMatrix4 m = Translation(5);
    WQVectorArray a = MakeVectors({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    // The pair 0, 0 stands for the whole array, not for item 0 alone: 1 + 5 = 6 and 4 + 5 = 9.
    a.Transform(m, 0, 0);
    EXPECT_EQ(6.0, a[0].x);
    EXPECT_EQ(9.0, a[3].x);
    // Other ranges include their end index, so items 1 and 2 move again, 7 + 5 = 12 and 8 + 5 =
    // 13, while items 0 and 3 stay.
    a.Transform(m, 1, 2);
    EXPECT_EQ(6.0, a[0].x);
    EXPECT_EQ(12.0, a[1].x);
    EXPECT_EQ(13.0, a[2].x);
    EXPECT_EQ(9.0, a[3].x);
    // Directions ignore the translation part, so this matrix leaves them unchanged.
    a.TransformDirections(m, 0, -1);
    EXPECT_EQ(6.0, a[0].x);

    EXPECT_RVK_ASSERT(a.Transform(m, 2, 5), "iEndIdx < m_iNumItems");
    EXPECT_RVK_ASSERT(a.TransformDirections(m, -1, 2), "iStartIdx >= 0");

    WQVectorFloatArray af;
    af.Append(WQVectorFloat(1, 2, 3));
    WQMatrix4 mScale;
    mScale.SetIdentity();
    mScale[0][0] = 0.1;
    af.Transform(mScale, 0, 0);
    EXPECT_EQ(0.1f, af[0].x);  // evaluated with the matrix entry rounded to float
    EXPECT_EQ(2.0f, af[0].y);
}

TEST(WQVectorArray, Interpolate)
{
    const WQVectorArray a0 = MakeVectors({{0, 0, 0}, {1, 1, 1}});
    const WQVectorArray a1 = MakeVectors({{2, 2, 2}, WQ_UNDEFINED_VECTOR});
    WQVectorArray a;
    a.Interpolate(a0, a1, 0.5, true, true);
    ASSERT_EQ(2, a.GetNumItems());
    EXPECT_EQ(2, a.GetNumAllocated());
    ExpectVector(WQVector(1, 1, 1), a[0]);
    ExpectVector(WQ_UNDEFINED_VECTOR, a[1]);

    // The factor is not clamped to 1, so 1.5 extrapolates: 0 + 1.5 * 2 = 3.
    a.Interpolate(MakeVectors({{0, 0, 0}}), MakeVectors({{2, 4, 6}}), 1.5, false, true);
    ExpectVector(WQVector(3, 6, 9), a[0]);

    // Empty inputs also release the buffer that the target held from the calls before.
    a.Interpolate(WQVectorArray(), WQVectorArray(), 0.5, false, true);
    EXPECT_EQ(0, a.GetNumAllocated());
    EXPECT_EQ(nullptr, a.GetPtr());

    EXPECT_RVK_ASSERT(a.Interpolate(a0, MakeVectors({{0, 0, 0}}), 0.5, false, true),
                      "aValues0.GetNumItems() == aValues1.GetNumItems()");
    // The last argument forbids resizing, and the target is empty at this point while the inputs
    // have two items.
    EXPECT_RVK_ASSERT(a.Interpolate(a0, a1, 0.5, false, false), "iNumItems == GetNumItems()");
}

TEST(WQVectorArray, CreateSortedIndicesByComponentOrder)
{
    WQVectorArray a = MakeVectors({{1, 0, 0}, {0, 5, 0}, {0, 1, 0}});
    // The result is an index array that the caller owns and frees with delete[]. By x, then y,
    // then z, items 2 and 1 tie at x = 0 and are ordered by y, 1 before 5; item 0 comes last with
    // x = 1.
    std::unique_ptr<int[]> piDefault(a.CreateSortedIndices(nullptr));
    ASSERT_TRUE(piDefault);
    EXPECT_EQ((std::vector<int>{2, 1, 0}), std::vector<int>(piDefault.get(), piDefault.get() + 3));
    const int aiOrder[3] = {1, 0, 2};
    std::unique_ptr<int[]> piByY(a.CreateSortedIndices(aiOrder));
    EXPECT_EQ((std::vector<int>{0, 2, 1}), std::vector<int>(piByY.get(), piByY.get() + 3));

    EXPECT_RVK_ASSERT(WQVectorArray().CreateSortedIndices(nullptr), "m_pData");
}

TEST(WQVectorArray, ReorderingAndFilling)
{
    WQVectorArray a = MakeVectors({{1, 1, 1}, {2, 2, 2}});
    a.ShiftAndAppend(WQVector(9, 9, 9));
    EXPECT_TRUE(a == MakeVectors({{2, 2, 2}, {9, 9, 9}}));

    WQVectorArray b = MakeVectors({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    b.Reverse();
    EXPECT_TRUE(b == MakeVectors({{3, 3, 3}, {2, 2, 2}, {1, 1, 1}}));
    WQVectorArray none;
    none.Reverse();
    EXPECT_EQ(nullptr, none.GetPtr());

    b.Insert(1, WQVector(7, 7, 7));
    EXPECT_TRUE(b == MakeVectors({{3, 3, 3}, {7, 7, 7}, {2, 2, 2}, {1, 1, 1}}));
    // The argument refers to slot 3, which holds (2, 2, 2) once the items have moved up. The value
    // must be saved before the move for (1, 1, 1) to arrive at the front.
    b.Insert(0, b[3]);  // an item of the array itself, into a full buffer
    EXPECT_TRUE(b == MakeVectors({{1, 1, 1}, {3, 3, 3}, {7, 7, 7}, {2, 2, 2}, {1, 1, 1}}));
    b.Set(0, 4.0, 5.0, 6.0);
    ExpectVector(WQVector(4, 5, 6), b[0]);
    EXPECT_RVK_ASSERT(b.Set(5, 0.0, 0.0, 0.0), "iIndex < m_iNumItems");
    EXPECT_RVK_ASSERT(b.GetPtr(-1), "iIndex >= 0");

    b.SetAll(WQVector(0, 0, 1));
    // Raising the count to the capacity exposes the spare slots, which shows that SetAll fills the
    // entire buffer and not just the items in use.
    b.SetNumItems(b.GetNumAllocated());
    for (int i = 0; i < b.GetNumItems(); i++)
        ExpectVector(WQVector(0, 0, 1), b[i]);
    EXPECT_RVK_ASSERT(WQVectorArray().SetAll(WQ_ZERO_VECTOR), "m_pData");
    EXPECT_RVK_ASSERT(WQVectorFloatArray().SetAll(WQVectorFloat(0, 0, 0)), "m_pData");

    WQVectorFloatArray af;
    af.Allocate(3, -1, false);
    // The count is still 0 here, so SetZero has to clear by capacity for the items enabled on the
    // next line to read as zero.
    af.SetZero();
    af.SetNumItems(3);
    af.Set(1, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(0.0f, af[static_cast<size_t>(2)].z);
    EXPECT_EQ(2.0f, af[1].y);
    EXPECT_RVK_ASSERT(af[static_cast<size_t>(3)], "iIndex < static_cast<size_t>(m_iNumItems)");

    af.SetRange(1, 0, WQVectorFloat(7, 7, 7));  // to the end
    EXPECT_EQ(0.0f, af[0].x);
    EXPECT_EQ(7.0f, af[1].x);
    EXPECT_EQ(7.0f, af[2].z);
    af.SetRange(0, 1, af[2]);
    EXPECT_EQ(7.0f, af[0].y);
    EXPECT_RVK_ASSERT(af.SetRange(3, 1, WQVectorFloat(0, 0, 0)), "iStartIndex >= 0 && iStartIndex < m_iNumItems");
    EXPECT_RVK_ASSERT(af.SetRange(1, 3, WQVectorFloat(0, 0, 0)), "iStartIndex + iNumItems <= m_iNumItems");
}
