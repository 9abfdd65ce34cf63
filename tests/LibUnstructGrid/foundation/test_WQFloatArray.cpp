/*
 * Runs one typed suite over the float and the double array, so each test body is compiled and
 * executed for WQFloatArray and WQRealArray. RealArrayData supplies what differs by precision,
 * Make builds the arrays under test with a known capacity, and Items turns an array's content into
 * a vector that can be compared whole. Misuse is tested with EXPECT_RVK_ASSERT and the text of the
 * expected condition, so changing a member name or the wording of an asserted condition in the
 * array classes means changing the strings here too.
 */
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "WQODoubleArray.h"
#include "WQOFloatArray.h"

// What the float and the double array share runs as one typed suite over both; values that
// differ by precision come from the per-type fixture data below.

namespace {

// Declared without a body on purpose of the lookup: a type added to RealArrayTypes without its own
// specialization fails to compile instead of running with wrong limits.
template <class A>
struct RealArrayData;

template <>
struct RealArrayData<WQFloatArray>
{
    // The largest finite float. Being finite it equals itself, so EXPECT_EQ can compare it
    // directly, which would fail with a NaN marker.
    static constexpr float kUndefined = 3.4028235e38f;
    static constexpr bool bTolerantMatchesFiveDigits = true;  // 2.00001 equals 2
};

template <>
struct RealArrayData<WQRealArray>
{
    static constexpr double kUndefined = 1.7976931348623157e308;
    // The relative distance of 2.00001 from 2 is 5e-6, which the double array must still tell
    // apart.
    static constexpr bool bTolerantMatchesFiveDigits = false;
};

// Builds an array through Allocate and Add. Without iCapacity the buffer is exactly full, which
// the test of the failing self-append relies on; Make({3, 1, 2}, 8) gives 3 items in 8 slots. An
// empty list still asks for one slot.
template <class A>
A Make(std::initializer_list<typename A::Item> values, int iCapacity = 0)
{
    A a;
    a.Allocate(std::max<int>(iCapacity, std::max<int>(1, static_cast<int>(values.size()))), -1, false);
    for (auto v : values)
        a.Add(v);
    return a;
}

// Copies the counted items only, not the spare slots, so the result stays valid when the array
// changes afterwards.
template <class A>
std::vector<typename A::Item> Items(const A& a)
{
    return std::vector<typename A::Item>(a.GetPtr(), a.GetPtr() + a.GetNumItems());
}

template <class A>
class RealArrayTest : public ::testing::Test
{
protected:
    using Item = typename A::Item;
    // The fixture is a dependent base class in a typed test, so the bodies must write
    // TestFixture::U to reach this.
    static constexpr Item U = RealArrayData<A>::kUndefined;
};

using RealArrayTypes = ::testing::Types<WQFloatArray, WQRealArray>;
TYPED_TEST_SUITE(RealArrayTest, RealArrayTypes);

}  // namespace

TYPED_TEST(RealArrayTest, FamilyOperationsCarryTheFloatArrayTexts)
{
    // A default-constructed array has no buffer. SetAll and CreateSortedIndices insist on one,
    // while SetZero accepts its absence.
    TypeParam empty;
    EXPECT_RVK_ASSERT(empty.SetAll(1), "m_pfData");
    empty.SetZero();  // no buffer: nothing to do
    EXPECT_EQ(nullptr, empty.GetPtr());
    EXPECT_RVK_ASSERT(empty.CreateSortedIndices(false), "m_pfData");
    EXPECT_RVK_ASSERT(empty.AttachData(nullptr, 1), "pData");

    // Two items in two slots: index 2 is the first one outside, and adding the array to itself
    // would need 4 slots.
    TypeParam a = Make<TypeParam>({1, 2});
    EXPECT_RVK_ASSERT(a.GetPtr(2), "iIndex >= 0 && iIndex < m_iNumItems");
    EXPECT_RVK_ASSERT(a.Add(a), "(m_iNumItems + afValues.GetNumItems()) <= m_iNumAllocated");
    EXPECT_RVK_ASSERT(a.CopyData(empty), "iStartSrcIndex < afValues.GetNumItems()");

    // Assignment takes the source's growth step.
    TypeParam b;
    b.Allocate(8, 3, false);
    b.Add(5);
    a = b;
    // The capacity comes along as well: a had 2 slots and now has 8, although only one item was
    // copied.
    EXPECT_EQ(8, a.GetNumAllocated());
    EXPECT_EQ(1, a.GetNumItems());
    EXPECT_EQ(3, a.GetGrowStep());

    // SetAll runs while one item is counted. Raising the count to 8 afterwards exposes slot 7,
    // which shows that the fill covers the allocated slots and not just the items.
    a.SetAll(7);
    a.SetNumItems(8);
    EXPECT_EQ(7, a[7]);
    a.SetZero();
    EXPECT_EQ(0, a[7]);
}

TYPED_TEST(RealArrayTest, EqualityAndFindAreTolerant)
{
    const TypeParam a = Make<TypeParam>({1, 2, 3});
    // In float the factor rounds away and the value is exactly 3; only the double run really needs
    // the tolerance here.
    const TypeParam close = Make<TypeParam>({1, 2, static_cast<typename TypeParam::Item>(3 * (1 + 1e-13))});
    // Relatively 3.3e-4 off, too far for the tolerance of either precision.
    const TypeParam far = Make<TypeParam>({1, 2, static_cast<typename TypeParam::Item>(3.001)});
    EXPECT_TRUE(a == close);
    EXPECT_FALSE(a != close);
    EXPECT_TRUE(a != far);
    EXPECT_TRUE(a != Make<TypeParam>({1, 2}));

    EXPECT_EQ(1, a.Find(2));
    EXPECT_EQ(-1, a.Find(-2));
    EXPECT_EQ(-1, TypeParam().Find(0));
    // NaN equals nothing, and the tolerant comparison must not change that.
    const TypeParam withNaN = Make<TypeParam>({std::numeric_limits<typename TypeParam::Item>::quiet_NaN()});
    EXPECT_EQ(-1, withNaN.Find(std::numeric_limits<typename TypeParam::Item>::quiet_NaN()));
}

TYPED_TEST(RealArrayTest, FindSorted)
{
    using Item = typename TypeParam::Item;
    const TypeParam a = Make<TypeParam>({1, 2, 3});
    // Starts at a value no search returns, so a call that fails to write the position shows up.
    int iIns = -7;
    // The second argument asks for exact comparison, the next two are the first and last index of
    // the searched run, where -1 stands for the end. On a hit the insertion position is the index
    // found.
    EXPECT_EQ(1, a.FindSorted(2, true, 0, -1, &iIns));
    EXPECT_EQ(1, iIns);
    EXPECT_EQ(-1, a.FindSorted(2.5, true, 0, -1, &iIns));
    EXPECT_EQ(2, iIns);
    EXPECT_EQ(-1, a.FindSorted(2.5, false, 0, -1, &iIns));
    EXPECT_EQ(2, iIns);

    // Relatively 1e-13 off: equal only when tolerant, in both precisions.
    const Item fNear = static_cast<Item>(2.0000000000002);
    // Floats near 2 are about 2.4e-7 apart, so in float fNear is 2 itself and an exact search
    // would find it. The check makes sense only where the value stays distinct.
    if (fNear != Item(2))
    {
        EXPECT_EQ(-1, a.FindSorted(fNear, true, 0, -1, &iIns));
    }
    // An exact search would insert fNear behind the 2, at position 2. The tolerant hit reports the
    // matching item's index instead.
    EXPECT_EQ(1, a.FindSorted(fNear, false, 0, -1, &iIns));
    EXPECT_EQ(1, iIns);

    const Item f5 = static_cast<Item>(2.00001);
    EXPECT_EQ(-1, a.FindSorted(f5, true, 0, -1, nullptr));
    EXPECT_EQ(RealArrayData<TypeParam>::bTolerantMatchesFiveDigits ? 1 : -1, a.FindSorted(f5, false, 0, -1, &iIns));

    // The tolerant retry looks next to the insertion position, also outside the searched run.
    EXPECT_EQ(2, a.FindSorted(static_cast<Item>(3 * (1 + 1e-13)), false, 0, 1, &iIns));
    // The run 0..1 holds 1 and 2, so the search ends at position 2, one past the run, where the
    // item 3 matches.
    EXPECT_EQ(2, iIns);

    // An empty array answers before the index checks; otherwise start index 0 would already
    // violate them.
    EXPECT_EQ(-1, TypeParam().FindSorted(1, false, 0, -1, &iIns));
    EXPECT_EQ(0, iIns);
    EXPECT_RVK_ASSERT(a.FindSorted(1, true, 2, 1, nullptr), "iStopIndex >= iStartIndex");
    EXPECT_RVK_ASSERT(a.FindSorted(1, true, 3, -1, nullptr), "iStartIndex >= 0 && iStartIndex < m_iNumItems");
}

TYPED_TEST(RealArrayTest, GetInterpolationIndices)
{
    using Item = typename TypeParam::Item;
    // The weight is the share of the way from the lower to the upper neighbour: 15 lies between
    // items 1 and 2, giving (15 - 10) / (20 - 10) = 0.5. An exact hit returns the same index twice
    // with weight 0, and values outside 0..20 fail without extrapolation.
    const TypeParam a = Make<TypeParam>({0, 10, 20});
    struct Case
    {
        Item fValue;
        bool bResult;
        int iBefore, iAfter;
        Item fT;
    };
    const Case cases[] = {
        {5, true, 0, 1, Item(0.5)}, {15, true, 1, 2, Item(0.5)}, {10, true, 1, 1, 0}, {0, true, 0, 0, 0},
        {20, true, 2, 2, 0},        {-1, false, -1, -1, 0},      {21, false, -1, -1, 0},
        {std::numeric_limits<Item>::quiet_NaN(), false, -1, -1, 0},
    };
    for (const Case& c : cases)
    {
        // The seeds prove that a failing call also writes its outputs, as -1, -1 and 0.
        int iBefore = 99, iAfter = 99;
        Item fT = 99;
        EXPECT_EQ(c.bResult, a.GetInterpolationIndices(c.fValue, &iBefore, &iAfter, &fT)) << c.fValue;
        EXPECT_EQ(c.iBefore, iBefore) << c.fValue;
        EXPECT_EQ(c.iAfter, iAfter) << c.fValue;
        EXPECT_EQ(c.fT, fT) << c.fValue;
    }

    int iBefore = 99;
    // Outputs the caller does not want may be null.
    EXPECT_FALSE(TypeParam().GetInterpolationIndices(1, &iBefore, nullptr, nullptr));
    EXPECT_EQ(-1, iBefore);
    // Repeated values: the weight stays 0 between equal neighbours.
    const TypeParam flat = Make<TypeParam>({0, 5, 5, 10});
    Item fT = 99;
    EXPECT_TRUE(flat.GetInterpolationIndices(5, &iBefore, nullptr, &fT));
    EXPECT_EQ(0, fT);
}

TYPED_TEST(RealArrayTest, GetMinMax)
{
    using Item = typename TypeParam::Item;
    const Item U = TestFixture::U;
    Item fMin = 0, fMax = 0;

    // The undefined item comes first, so a search that starts from the first item without testing
    // it would return it as a bound.
    const TypeParam a = Make<TypeParam>({U, 3, -2});
    // Here the second number is a count, with -1 for all the rest, and the last argument leaves
    // undefined items out. With false, U takes part and becomes the maximum.
    EXPECT_TRUE(a.GetMinMax(&fMin, &fMax, 0, -1, true));
    EXPECT_EQ(-2, fMin);
    EXPECT_EQ(3, fMax);
    EXPECT_TRUE(a.GetMinMax(&fMin, &fMax, 0, -1, false));
    EXPECT_EQ(-2, fMin);
    EXPECT_EQ(U, fMax);
    // A count reaching past the items is cut to them.
    EXPECT_TRUE(a.GetMinMax(&fMin, &fMax, 1, 10, false));
    EXPECT_EQ(-2, fMin);
    EXPECT_EQ(3, fMax);

    // Unlike GetInterpolationIndices, a call that finds nothing leaves the outputs alone, so both
    // must still hold 42.
    fMin = fMax = 42;
    EXPECT_FALSE(Make<TypeParam>({U}).GetMinMax(&fMin, &fMax, 0, -1, true));
    EXPECT_FALSE(Make<TypeParam>({1}).GetMinMax(&fMin, &fMax, 0, 0, false));
    EXPECT_FALSE(TypeParam().GetMinMax(&fMin, &fMax, 0, -1, false));
    EXPECT_EQ(42, fMin);
    EXPECT_EQ(42, fMax);
    EXPECT_RVK_ASSERT(a.GetMinMax(&fMin, &fMax, 3, -1, false), "iStartIndex >= 0 && iStartIndex < m_iNumItems");

    // Skipping undefined items still reports values of the run, also beyond +-1e30.
    const TypeParam huge = Make<TypeParam>({Item(2e30), Item(3e30)});
    EXPECT_TRUE(huge.GetMinMax(&fMin, &fMax, 0, -1, true));
    EXPECT_EQ(Item(2e30), fMin);
    EXPECT_EQ(Item(3e30), fMax);
    const TypeParam tiny = Make<TypeParam>({Item(-3e30), -std::numeric_limits<Item>::infinity()});
    EXPECT_TRUE(tiny.GetMinMax(&fMin, &fMax, 0, -1, true));
    EXPECT_EQ(-std::numeric_limits<Item>::infinity(), fMin);
    EXPECT_EQ(Item(-3e30), fMax);
}

TYPED_TEST(RealArrayTest, GetRange)
{
    using Item = typename TypeParam::Item;
    // For repeated values the first index is reported: 1 stands at indices 1 and 4, and the
    // minimum names 1.
    const auto r = Make<TypeParam>({5, 1, 5, 9, 1}).GetRange();
    EXPECT_EQ(1, r.min);
    EXPECT_EQ(1, r.iMinIndex);
    EXPECT_EQ(9, r.max);
    EXPECT_EQ(3, r.iMaxIndex);

    const typename TypeParam::Range empty;
    // Without items the bounds are those of a default-constructed Range, and the indices of -1 are
    // what marks it as empty.
    const auto e = TypeParam().GetRange();
    EXPECT_EQ(empty.min, e.min);
    EXPECT_EQ(empty.max, e.max);
    EXPECT_EQ(-1, e.iMinIndex);
    EXPECT_EQ(-1, e.iMaxIndex);

    // Undefined items take part; every bound names an item.
    const Item U = TestFixture::U;
    const auto u = Make<TypeParam>({U, U}).GetRange();
    EXPECT_EQ(U, u.min);
    EXPECT_EQ(0, u.iMinIndex);
    EXPECT_EQ(U, u.max);
    EXPECT_EQ(0, u.iMaxIndex);
}

TYPED_TEST(RealArrayTest, SumAndMean)
{
    const auto U = TestFixture::U;
    const TypeParam a = Make<TypeParam>({1, U});
    // An undefined item in the run makes the sum undefined; a run of only the first item gives 1.
    EXPECT_EQ(U, a.GetSum(0, -1, true));
    EXPECT_EQ(1, a.GetSum(0, 1, true));
    EXPECT_EQ(1.5, Make<TypeParam>({1, 2}).GetMean(0, -1));
    EXPECT_EQ(2, Make<TypeParam>({1, 2, 3}).GetMean(1, 1));
    // A count of 0 gives 0 rather than a division by zero.
    EXPECT_EQ(0, Make<TypeParam>({1, 2}).GetMean(0, 0));
    EXPECT_EQ(0, TypeParam().GetSum(0, -1, false));
    EXPECT_EQ(0, TypeParam().GetMean(0, -1));
    // 1 + 2 passes the 2 items. GetSum asserts here, whereas GetMinMax cuts such a count.
    EXPECT_RVK_ASSERT(a.GetSum(1, 2, false), "iStartIndex + iNumItems <= m_iNumItems");
    EXPECT_RVK_ASSERT(a.GetMean(2, -1), "iStartIndex >= 0 && iStartIndex < m_iNumItems");
}

TYPED_TEST(RealArrayTest, ArithmeticSkipsUndefinedAndNeutralPasses)
{
    using Item = typename TypeParam::Item;
    const Item U = TestFixture::U;
    TypeParam a = Make<TypeParam>({1, U});
    // 1 * 2 + 1 = 3, then (3 + 1) * 2 = 8 below, while U stays untouched because the last argument
    // is true.
    a.ScaleAndOffset(2, 1, true);
    EXPECT_EQ((std::vector<Item>{3, U}), Items(a));
    a.Offset(1, true);
    a.Scale(2, true);
    EXPECT_EQ((std::vector<Item>{8, U}), Items(a));
    // With false the undefined item is calculated like any other, so U - U becomes 0.
    a.Offset(-U, false);
    EXPECT_EQ(0, a[1]);

    // A neutral call leaves every bit as it is: -0 + 0 would give +0.
    TypeParam z = Make<TypeParam>({Item(-0.0)});
    z.Offset(0, false);
    z.Scale(1, false);
    z.ScaleAndOffset(1, 0, false);
    // -0 and +0 compare equal, so only the sign bit can show a change.
    EXPECT_TRUE(std::signbit(z[0]));
}

TYPED_TEST(RealArrayTest, Interpolate)
{
    using Item = typename TypeParam::Item;
    const Item U = TestFixture::U;
    const TypeParam a0 = Make<TypeParam>({0, 10, U});
    const TypeParam a1 = Make<TypeParam>({10, 20, 5});

    TypeParam r;
    // The last argument lets the result take the size of the sources, the one before it keeps
    // undefined items undefined: item 2 is U in a0 and stays U instead of being mixed with 5.
    r.Interpolate(a0, a1, Item(0.5), true, true);
    EXPECT_EQ((std::vector<Item>{5, 15, U}), Items(r));
    EXPECT_EQ(3, r.GetNumAllocated());
    EXPECT_EQ(4, r.GetGrowStep());

    // In place, without resizing.
    TypeParam s = Make<TypeParam>({0, 10, 1});
    // The result may also be a source. Item 2 is 1 + 0.5 * (5 - 1) = 3, and the count must match
    // already because nothing is resized.
    s.Interpolate(s, a1, Item(0.5), false, false);
    EXPECT_EQ((std::vector<Item>{5, 15, 3}), Items(s));

    const TypeParam inf = Make<TypeParam>({std::numeric_limits<Item>::infinity()});
    // An infinite result is stored as undefined.
    r.Interpolate(inf, Make<TypeParam>({1}), Item(0.5), true, true);
    EXPECT_EQ(U, r[0]);

    // Resizing to empty sources also gives up the buffer that r held before.
    r.Interpolate(TypeParam(), TypeParam(), Item(0.5), false, true);
    EXPECT_EQ(0, r.GetNumItems());
    EXPECT_EQ(nullptr, r.GetPtr());

    TypeParam two = Make<TypeParam>({1, 2});
    EXPECT_RVK_ASSERT(two.Interpolate(a0, a1, 0, false, false), "iNumItems == GetNumItems()");
    EXPECT_RVK_ASSERT(two.Interpolate(a0, two, 0, false, true), "afValues0.GetNumItems() == afValues1.GetNumItems()");
}

TYPED_TEST(RealArrayTest, SortingAndSortedIndices)
{
    using Item = typename TypeParam::Item;
    const TypeParam a = Make<TypeParam>({3, 1, 2}, 8);

    // One entry per allocated item; all of them may be written by the caller.
    int* piIndices = a.CreateSortedIndices(false);
    // The entries list item positions in ascending order of value: 1 at index 1, 2 at index 2, 3
    // at index 0. The caller owns the array and must free it with delete[].
    ASSERT_NE(nullptr, piIndices);
    EXPECT_EQ(1, piIndices[0]);
    EXPECT_EQ(2, piIndices[1]);
    EXPECT_EQ(0, piIndices[2]);
    piIndices[7] = 0;
    delete[] piIndices;

    const TypeParam sorted = Make<TypeParam>({1, 1, 4});
    // With true an array that is already sorted yields 0, 1, 2, so the equal items keep their
    // order.
    piIndices = sorted.CreateSortedIndices(true);
    EXPECT_EQ(0, piIndices[0]);
    EXPECT_EQ(1, piIndices[1]);
    EXPECT_EQ(2, piIndices[2]);
    delete[] piIndices;

    WQIntArray ai;
    // This form reports the item count of 3, not the 8 allocated slots.
    a.GetSortedIndices(&ai, false);
    ASSERT_EQ(3, ai.GetNumItems());
    EXPECT_EQ(1, ai[0]);
    EXPECT_EQ(2, ai[1]);
    EXPECT_EQ(0, ai[2]);
    sorted.GetSortedIndices(&ai, true);
    EXPECT_EQ(2, ai[2]);

    // No items but a buffer gives an empty result, while a missing buffer is an assertion.
    TypeParam emptyWithBuffer;
    emptyWithBuffer.Allocate(4, -1, false);
    emptyWithBuffer.GetSortedIndices(&ai, false);
    EXPECT_EQ(0, ai.GetNumAllocated());
    EXPECT_RVK_ASSERT(TypeParam().GetSortedIndices(&ai, false), "m_pfData");
    EXPECT_RVK_ASSERT(a.GetSortedIndices(nullptr, false), "paiSortedIndices");

    TypeParam b = a;
    EXPECT_FALSE(b.IsSorted());
    b.Sort(true);
    EXPECT_TRUE(b.IsSorted());
    EXPECT_EQ((std::vector<Item>{1, 2, 3}), Items(b));
    b.Reverse();
    EXPECT_EQ((std::vector<Item>{3, 2, 1}), Items(b));
    TypeParam().Reverse();  // nothing to reverse, no buffer needed
}
