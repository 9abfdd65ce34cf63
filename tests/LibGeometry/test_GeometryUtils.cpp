#include <gtest/gtest.h>

#include "rvkGeometryUtils.h"

namespace {

using rvk::Vec3d;
using rvk::GeometryUtils;

TEST(GeometryUtilsTest, ClosestPointsOfSkewLines)
{
    // The x axis and a vertical line through (0.5, 1, *), with a direction of length 2 so
    // that mub is measured in units of that direction.
    Vec3d pa, pb;
    double mua = 0.0, mub = 0.0;
    ASSERT_TRUE(GeometryUtils::closestPointsOfTwoLines(Vec3d(0, 0, 0), Vec3d(2, 0, 0), Vec3d(0.5, 1, 3), Vec3d(0, 0, 2),
                                                       pa, pb, &mua, &mub));
    EXPECT_DOUBLE_EQ(0.25, mua);
    EXPECT_DOUBLE_EQ(-1.5, mub);
    EXPECT_EQ(Vec3d(0.5, 0, 0), pa);
    EXPECT_EQ(Vec3d(0.5, 1, 0), pb);

    // The parameters are optional.
    Vec3d qa, qb;
    ASSERT_TRUE(GeometryUtils::closestPointsOfTwoLines(Vec3d(0, 0, 0), Vec3d(2, 0, 0), Vec3d(0.5, 1, 3), Vec3d(0, 0, 2),
                                                       qa, qb, nullptr, nullptr));
    EXPECT_EQ(pa, qa);
    EXPECT_EQ(pb, qb);
}

TEST(GeometryUtilsTest, DegenerateInputWritesNothing)
{
    struct Case
    {
        const char* what;
        Vec3d p1, p2, p3, p43;
    };
    const Case cases[] = {
        {"zero direction", Vec3d(0, 0, 0), Vec3d(1, 0, 0), Vec3d(0, 1, 0), Vec3d(0, 0, 0)},
        {"direction below eps", Vec3d(0, 0, 0), Vec3d(1, 0, 0), Vec3d(0, 1, 0), Vec3d(1e-31, -1e-31, 0)},
        {"zero-length segment", Vec3d(1, 1, 1), Vec3d(1, 1, 1), Vec3d(0, 1, 0), Vec3d(0, 0, 1)},
        {"parallel lines", Vec3d(0, 0, 0), Vec3d(1, 0, 0), Vec3d(0, 1, 0), Vec3d(-3, 0, 0)},
    };
    for (const Case& c : cases)
    {
        Vec3d pa(7, 7, 7), pb(8, 8, 8);
        double mua = 9.0, mub = 10.0;
        EXPECT_FALSE(GeometryUtils::closestPointsOfTwoLines(c.p1, c.p2, c.p3, c.p43, pa, pb, &mua, &mub)) << c.what;
        EXPECT_EQ(Vec3d(7, 7, 7), pa) << c.what;
        EXPECT_EQ(Vec3d(8, 8, 8), pb) << c.what;
        EXPECT_EQ(9.0, mua) << c.what;
        EXPECT_EQ(10.0, mub) << c.what;
    }
}

}  // namespace
