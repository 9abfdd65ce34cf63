/*
 * Checks static geometry helpers against results small enough to work out by hand: closest points
 * of two lines, patch indices, vertex compaction, normals and window projection. The helpers keep
 * no state here and write through pointer arguments. Many tests therefore fill the outputs with
 * marker values first, or reuse earlier results, to show that a refused or empty request leaves
 * them as they were.
 */
#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "GeometryTestSupport.h"
#include "rvkArray.h"
#include "rvkGeometryUtils.h"
#include "rvkMatrix4.h"

namespace {

using rvk::Vec3d;
using rvk::GeometryUtils;

TEST(GeometryUtilsTest, ClosestPointsOfSkewLines)
{
    // The x axis and a vertical line through (0.5, 1, *), with a direction of length 2 so
    // that mub is measured in units of that direction.
    Vec3d pa, pb;
    double mua = 0.0, mub = 0.0;
    ASSERT_TRUE(GeometryUtils::closestPointsOfSegmentAndLine(Vec3d(0, 0, 0), Vec3d(2, 0, 0), Vec3d(0.5, 1, 3), Vec3d(0, 0, 2),
                                                       &pa, &pb, &mua, &mub));
    // The closest point has x = 0.5, a quarter of the way from 0 to 2. On the other line z must go
    // from 3 to 0 in steps of 2, which gives -1.5; a negative value is fine because that line has
    // no ends.
    EXPECT_DOUBLE_EQ(0.25, mua);
    EXPECT_DOUBLE_EQ(-1.5, mub);
    EXPECT_EQ(Vec3d(0.5, 0, 0), pa);
    EXPECT_EQ(Vec3d(0.5, 1, 0), pb);

    // The parameters are optional.
    Vec3d qa, qb;
    ASSERT_TRUE(GeometryUtils::closestPointsOfSegmentAndLine(Vec3d(0, 0, 0), Vec3d(2, 0, 0), Vec3d(0.5, 1, 3), Vec3d(0, 0, 2),
                                                       &qa, &qb, nullptr, nullptr));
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
    // The parallel case points backwards with length 3, so the test for parallel lines may depend
    // neither on the sign nor on the length of the direction.
    const Case cases[] = {
        {"zero direction", Vec3d(0, 0, 0), Vec3d(1, 0, 0), Vec3d(0, 1, 0), Vec3d(0, 0, 0)},
        {"direction below eps", Vec3d(0, 0, 0), Vec3d(1, 0, 0), Vec3d(0, 1, 0), Vec3d(1e-31, -1e-31, 0)},
        {"zero-length segment", Vec3d(1, 1, 1), Vec3d(1, 1, 1), Vec3d(0, 1, 0), Vec3d(0, 0, 1)},
        {"parallel lines", Vec3d(0, 0, 0), Vec3d(1, 0, 0), Vec3d(0, 1, 0), Vec3d(-3, 0, 0)},
    };
    for (const Case& c : cases)
    {
        // Four different markers, so that a write to any output, or a mix-up between two of them,
        // is noticed.
        Vec3d pa(7, 7, 7), pb(8, 8, 8);
        double mua = 9.0, mub = 10.0;
        EXPECT_FALSE(GeometryUtils::closestPointsOfSegmentAndLine(c.p1, c.p2, c.p3, c.p43, &pa, &pb, &mua, &mub)) << c.what;
        EXPECT_EQ(Vec3d(7, 7, 7), pa) << c.what;
        EXPECT_EQ(Vec3d(8, 8, 8), pb) << c.what;
        EXPECT_EQ(9.0, mua) << c.what;
        EXPECT_EQ(10.0, mub) << c.what;
    }
}

TEST(GeometryUtilsTest, SegmentAndVerticalLine)
{
    Vec3d pa, pb;
    double mua = 0.0, mub = 0.0;
    ASSERT_TRUE(GeometryUtils::closestPointsOfSegmentAndLine(Vec3d(0, 0, 0), Vec3d(2, 0, 0), Vec3d(1, 1, 1), Vec3d(0, 0, 1),
                                                             &pa, &pb, &mua, &mub));
    EXPECT_EQ(Vec3d(1, 0, 0), pa);
    EXPECT_EQ(Vec3d(1, 1, 0), pb);
    EXPECT_DOUBLE_EQ(0.5, mua);
    EXPECT_DOUBLE_EQ(-1.0, mub);
    EXPECT_FALSE(GeometryUtils::closestPointsOfSegmentAndLine(Vec3d(0, 0, 0), Vec3d(2, 0, 0), Vec3d(1, 1, 1),
                                                              Vec3d(1, 0, 0), &pa, &pb, &mua, &mub));
}

TEST(GeometryUtilsTest, PatchTessellationAppendsExactIndices)
{
    struct Case
    {
        bool triangles;
        uint32_t u, v, offset;
        bool ccw;
        UIntList expected;
    };
    // With 3 by 2 points and offset 10 the rows are 10, 11, 12 and 13, 14, 15, and the first quad
    // is 13, 10, 11, 14. Clockwise order starts at the other row: 10, 13, 14, 11. For triangles
    // the flag also changes the diagonal: 2, 0, 1 and 2, 1, 3 share the edge 1-2, while 0, 2, 3
    // and 0, 3, 1 share 0-3.
    const Case cases[] = {
        {false, 3, 2, 10, true, {13, 10, 11, 14, 14, 11, 12, 15}},
        {false, 3, 2, 10, false, {10, 13, 14, 11, 11, 14, 15, 12}},
        {true, 2, 2, 0, true, {2, 0, 1, 2, 1, 3}},
        {true, 2, 2, 0, false, {0, 2, 3, 0, 3, 1}},
    };
    for (const Case& c : cases)
    {
        rvk::Array<unsigned int> indices;
        if (c.triangles) GeometryUtils::tessellatePatchAsTriangles(c.u, c.v, c.offset, c.ccw, &indices);
        else GeometryUtils::tessellatePatchAsQuads(c.u, c.v, c.offset, c.ccw, &indices);
        EXPECT_EQ(c.expected, toVector(indices)) << c.triangles << c.ccw;
    }

    rvk::ref<rvk::Array<unsigned int>> held = toArray(UIntList{9, 9, 9, 9, 9});
    // The indices go behind the five already there and are not shifted by them; the base comes
    // from the offset argument alone.
    GeometryUtils::tessellatePatchAsTriangles(2, 2, 0, true, held.p());
    EXPECT_EQ((UIntList{9, 9, 9, 9, 9, 2, 0, 1, 2, 1, 3}), toVector(*held));

    EXPECT_RVK_ASSERT(GeometryUtils::tessellatePatchAsQuads(1, 2, 0, true, held.p()), "pointCountU >= 2");
    EXPECT_RVK_ASSERT(GeometryUtils::tessellatePatchAsTriangles(2, 1, 0, true, held.p()), "pointCountV >= 2");
    // 5 old plus 6 new indices; the two refused calls added none.
    EXPECT_EQ(11u, held->size());
}

TEST(GeometryUtilsTest, RemoveUnusedVerticesKeepsOrder)
{
    rvk::Array<unsigned int> newIndices;
    rvk::Array<unsigned int> newToOld;
    // The used vertices 3, 5 and 7 are numbered 0, 1 and 2 in ascending order, not in order of
    // first use, so 7, 3, 7, 5 becomes 2, 0, 2, 1. The repeated 7 gets one entry. The second
    // output maps a new index back to the old one.
    GeometryUtils::removeUnusedVertices(*toArray(UIntList{7, 3, 7, 5}), &newIndices, &newToOld, 8);
    EXPECT_EQ((UIntList{2, 0, 2, 1}), toVector(newIndices));
    EXPECT_EQ((UIntList{3, 5, 7}), toVector(newToOld));

    // Nothing to do leaves the outputs alone.
    GeometryUtils::removeUnusedVertices(rvk::Array<unsigned int>(), &newIndices, &newToOld, 8);
    // Here the list has an index but the vertex count is zero, which also counts as nothing to do.
    GeometryUtils::removeUnusedVertices(*toArray(UIntList{0}), &newIndices, &newToOld, 0);
    EXPECT_EQ((UIntList{2, 0, 2, 1}), toVector(newIndices));
    EXPECT_EQ((UIntList{3, 5, 7}), toVector(newToOld));
}

TEST(GeometryUtilsTest, QuadAndPolygonNormals)
{
    using rvk::Vec3f;
    const Vec3f a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), d(0, 1, 0);
    EXPECT_TRUE(GeometryUtils::isConvexQuad(a, b, c, d));
    // (0.25, 0.25) lies inside the triangle a, b, d, so the quad has an inward corner.
    EXPECT_FALSE(GeometryUtils::isConvexQuad(a, b, Vec3f(0.25f, 0.25f, 0), d));
    // All four points are on one line.
    EXPECT_FALSE(GeometryUtils::isConvexQuad(a, b, Vec3f(2, 0, 0), Vec3f(3, 0, 0)));
    EXPECT_EQ(Vec3f(0, 0, 1), GeometryUtils::quadNormal(a, b, c, d));
    // With no area there is no direction to normalize, and the result is the zero vector.
    EXPECT_EQ(Vec3f(0, 0, 0), GeometryUtils::quadNormal(a, a, a, a));

    rvk::ref<rvk::Array<Vec3f>> square = toArray(std::vector<Vec3f>{a, b, c, d});
    const uint32_t forward[] = {0, 1, 2, 3};
    const uint32_t backward[] = {3, 2, 1, 0};
    EXPECT_EQ(Vec3f(0, 0, 1), GeometryUtils::polygonNormal(*square, forward, 4));
    EXPECT_EQ(Vec3f(0, 0, -1), GeometryUtils::polygonNormal(*square, backward, 4));
}

TEST(GeometryUtilsTest, ProjectToWindowCoordinates)
{
    const rvk::Vector2<int> position(10, 20);
    const rvk::Vector2<unsigned int> size(100, 50);
    Vec3d out(7, 7, 7);
    ASSERT_TRUE(GeometryUtils::project(rvk::Mat4d(), position, size, Vec3d(0, 0, 0), &out));
    // The range -1 to 1 is mapped onto the window: x = 10 + 100 / 2 = 60, y = 20 + 50 / 2 = 45,
    // and depth 0 becomes 0.5.
    EXPECT_EQ(Vec3d(60, 45, 0.5), out);
    ASSERT_TRUE(GeometryUtils::project(rvk::Mat4d(), position, size, Vec3d(-1, -1, -1), &out));
    EXPECT_EQ(Vec3d(10, 20, 0), out);

    // w = 0 writes nothing.
    rvk::Mat4d flat;
    // The last row of the identity is now all zero, so w is 0 for whatever point is passed.
    flat.setRowCol(3, 3, 0.0);
    out = Vec3d(7, 7, 7);
    EXPECT_FALSE(GeometryUtils::project(flat, position, size, Vec3d(0, 0, 0), &out));
    EXPECT_EQ(Vec3d(7, 7, 7), out);
    EXPECT_RVK_ASSERT(GeometryUtils::project(flat, position, size, Vec3d(0, 0, 0), nullptr), "out");
}

}  // namespace
