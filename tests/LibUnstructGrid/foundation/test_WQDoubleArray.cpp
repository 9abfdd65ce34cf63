#include <cfloat>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "WQODoubleArray.h"

// The double array's own behaviour; what it shares with the float array is tested there.

namespace {

WQRealArray MakeReal(std::initializer_list<double> values)
{
    WQRealArray a;
    a.Allocate(static_cast<int>(values.size()), -1, false);
    for (double v : values)
        a.Add(v);
    return a;
}

}  // namespace

TEST(WQRealArray, SetDataFromFloatsWidensAndGrowsToExactlyTheEnd)
{
    WQRealArray a;
    const float f = 0.1f;
    a.SetData(&f, 1, 0);
    EXPECT_EQ(1, a.GetNumItems());
    EXPECT_EQ(1, a.GetNumAllocated());
    EXPECT_EQ(0.10000000149011612, a[0]);

    const float af[] = {1.5f, 2.5f, 3.5f};
    a.SetData(af, 3, 5);
    EXPECT_EQ(8, a.GetNumAllocated());
    EXPECT_EQ(8, a.GetNumItems());
    EXPECT_EQ(0.10000000149011612, a[0]);
    EXPECT_EQ(3.5, a[7]);

    // Inside the used items the count stays.
    a.SetData(af, 2, 1);
    EXPECT_EQ(8, a.GetNumItems());
    EXPECT_EQ(2.5, a[2]);

    EXPECT_RVK_ASSERT(a.SetData(static_cast<const float*>(nullptr), 1, 0), "pData");
    EXPECT_RVK_ASSERT(a.SetData(af, -1, 0), "iNumItems >= 0");
    EXPECT_RVK_ASSERT(a.SetData(af, 1, -1), "iStartDstIndex >= 0");

    // A shared buffer is written in place but never regrown.
    double ad[2] = {0, 0};
    WQRealArray shared;
    shared.SetSharedData(ad, 2);
    shared.SetData(af, 2, 0);
    EXPECT_EQ(2.5, ad[1]);
    EXPECT_RVK_ASSERT(shared.SetData(af, 3, 0), "!m_bSharedData");
}

TEST(WQRealArray, DoubleBulkCopiesKeepTheFamilyForm)
{
    WQRealArray a = MakeReal({1, 2, 3});
    const double ad[] = {7, 8, 9};
    a.SetData(ad, 3, 0);  // same count: the block-copy shortcut
    EXPECT_EQ(3, a.GetNumAllocated());
    EXPECT_EQ(9, a[2]);
    WQRealArray b;
    b.CopyData(a, 2, 1, 1);
    EXPECT_EQ(3, b.GetNumItems());
    EXPECT_EQ(9, b[2]);
    EXPECT_RVK_ASSERT(b.CopyData(a, 3, 0, 1), "iNumItemsToCopy <= afValues.GetNumItems() - iStartSrcIndex");
    EXPECT_RVK_ASSERT(a[static_cast<size_t>(3)], "iIndex < static_cast<size_t>(m_iNumItems)");
}

TEST(WQRealArray, UndefinedMeansAboveTheDoubleThreshold)
{
    // 1e300 is defined for doubles although it lies far beyond the float limit.
    WQRealArray a = MakeReal({1e300, 2.0, DBL_MAX});
    double dMin = 0, dMax = 0;
    EXPECT_TRUE(a.GetMinMax(&dMin, &dMax, 0, -1, true));
    EXPECT_EQ(2.0, dMin);
    EXPECT_EQ(1e300, dMax);
    EXPECT_EQ(DBL_MAX, a.GetSum(0, -1, true));
    EXPECT_EQ(1e300 + 2.0, a.GetSum(0, 2, true));

    a.Scale(2.0, true);
    EXPECT_EQ(2e300, a[0]);
    EXPECT_EQ(DBL_MAX, a[2]);

    const auto r = MakeReal({DBL_MAX, 1e301}).GetRange();
    EXPECT_EQ(1e301, r.min);
    EXPECT_EQ(1, r.iMinIndex);
    EXPECT_EQ(DBL_MAX, r.max);
}

TEST(WQRealArray, ComputesInDoublePrecision)
{
    // Weights and means that single precision would round.
    const WQRealArray a = MakeReal({0.0, 3.0});
    int iBefore = 0, iAfter = 0;
    double dT = 0;
    EXPECT_TRUE(a.GetInterpolationIndices(1.0, &iBefore, &iAfter, &dT));
    EXPECT_EQ(1.0 / 3.0, dT);
    EXPECT_EQ(1.0 / 3.0, MakeReal({0.0, 0.0, 1.0}).GetMean(0, -1));

    WQRealArray r;
    r.Interpolate(a, MakeReal({1.0, 4.0}), 1.0 / 3.0, false, true);
    EXPECT_EQ(1.0 / 3.0, r[0]);
}
