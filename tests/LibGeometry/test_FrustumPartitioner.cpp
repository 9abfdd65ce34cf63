/*
 * Covers view-volume tests, position masks on planes, combinations of such planes, and polygon
 * triangulation. Frustum and PartitionPlane both evaluate a signed plane distance, the first to
 * find what lies outside, the second to sort geometry into POSITIVE, ON and NEGATIVE. Partitioner
 * asks its planes in the order they were added and accepts once enough agree, so that order
 * affects results. The triangulator is independent of the rest and appends triangles, three points
 * each, to a caller's vector.
 */
#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "GeometryTestSupport.h"
#include "rvkArray.h"
#include "rvkBoundingBox.h"
#include "rvkFrustum.h"
#include "rvkMatrix4.h"
#include "rvkPartitionPlane.h"
#include "rvkPartitioner.h"
#include "rvkPolygonTriangulator.h"

namespace {

using rvk::BoundingBox;
using rvk::Frustum;
using rvk::PartitionPlane;
using rvk::Partitioner;
using rvk::Plane;
using rvk::Vec2d;
using rvk::Vec3d;

// The cube reaches from -1 to 1 on each axis. Every plane normal points inward, so a negative
// distance means outside: for RIGHT, x = 2 gives -2 + 1 = -1.
Frustum unitCube()
{
    Frustum f;
    f.setPlane(Frustum::BOTTOM, Plane(0, 1, 0, 1));
    f.setPlane(Frustum::TOP, Plane(0, -1, 0, 1));
    f.setPlane(Frustum::LEFT, Plane(1, 0, 0, 1));
    f.setPlane(Frustum::RIGHT, Plane(-1, 0, 0, 1));
    f.setPlane(Frustum::FRONT, Plane(0, 0, 1, 1));
    f.setPlane(Frustum::BACK, Plane(0, 0, -1, 1));
    return f;
}

TEST(FrustumTest, PointAndBoxOutsideTests)
{
    const Frustum f = unitCube();
    EXPECT_FALSE(f.isOutside(Vec3d(0, 0, 0)));
    EXPECT_TRUE(f.isOutside(Vec3d(2, 0, 0)));
    EXPECT_FALSE(f.isOutside(Vec3d(1, 0, 0)));  // on the plane counts as inside
    EXPECT_TRUE(f.isOutside(Vec3d(0, 0, -1.5)));
    // A box is outside when it lies wholly behind one plane. Here even the smallest x gives -1.5 +
    // 1 = -0.5 for RIGHT, while a box starting at 0.5 still reaches in.
    EXPECT_TRUE(f.isOutside(BoundingBox(Vec3d(1.5, -0.1, -0.1), Vec3d(2, 0.1, 0.1))));
    EXPECT_FALSE(f.isOutside(BoundingBox(Vec3d(0.5, -0.1, -0.1), Vec3d(2, 0.1, 0.1))));
    EXPECT_FALSE(f.isOutside(BoundingBox(Vec3d(1, -0.1, -0.1), Vec3d(2, 0.1, 0.1))));  // touching
    EXPECT_RVK_ASSERT(f.isOutside(BoundingBox()), "isValid()");

    // Reading a side that was never set returns an invalid plane, whereas the outside tests demand
    // that all six sides are present.
    Frustum empty;
    EXPECT_FALSE(empty.plane(Frustum::LEFT).isValid());
    EXPECT_RVK_ASSERT(empty.isOutside(Vec3d(0, 0, 0)), "m_planes.size() == 6");
    EXPECT_RVK_ASSERT(empty.isOutside(BoundingBox(Vec3d(0, 0, 0), Vec3d(1, 1, 1))), "m_planes.size() == 6");

    Frustum five = unitCube();
    // Assigning an empty frustum discards the six planes, so the loop below leaves exactly five.
    five = Frustum();
    for (int s = 0; s < 5; ++s) five.setPlane(Frustum::Side(s), Plane(0, 0, 1, s));
    EXPECT_RVK_ASSERT(five.isOutside(Vec3d(0, 0, 0)), "m_planes.size() == 6");

    EXPECT_RVK_ASSERT(empty.setPlane(Frustum::COUNT, Plane(0, 0, 1, 0)), "side < COUNT");
    EXPECT_RVK_ASSERT(empty.setPlane(Frustum::LEFT, Plane()), "plane.isValid()");
    // The refused calls must leave the frustum unchanged, so LEFT is still unset.
    EXPECT_FALSE(empty.plane(Frustum::LEFT).isValid());
}

TEST(FrustumTest, CompareCopyAssignAndTransform)
{
    Frustum a = unitCube();
    Frustum b = unitCube();
    EXPECT_TRUE(a == b);
    b.setPlane(Frustum::TOP, Plane(0, -1, 0, 1.5));
    EXPECT_TRUE(a != b);
    EXPECT_EQ(Plane(0, -1, 0, 1.5), b.plane(Frustum::TOP));  // the second plane replaced the first

    Frustum five;
    for (int s = 0; s < 5; ++s) five.setPlane(Frustum::Side(s), a.plane(Frustum::Side(s)));
    // The five planes present are equal, so the missing sixth alone makes the two differ.
    EXPECT_TRUE(a != five);

    Frustum copy(a);
    // The reference count belongs to the object and not to its value, so a copy starts again at
    // zero.
    EXPECT_EQ(0, copy.refCount());
    EXPECT_TRUE(copy == a);
    Frustum assigned;
    // The target starts with a plane of its own so that assignment has to replace old contents and
    // not merely add to them.
    assigned.setPlane(Frustum::LEFT, Plane(1, 0, 0, 7));
    assigned = five;
    EXPECT_TRUE(assigned == five);
    copy.setPlane(Frustum::LEFT, Plane(1, 0, 0, 3));
    EXPECT_TRUE(a == unitCube());
    EXPECT_TRUE(assigned == five);

    // Gaps compare side by side: LEFT+BACK differs from LEFT+FRONT.
    Frustum gapA, gapB;
    gapA.setPlane(Frustum::LEFT, Plane(1, 0, 0, 1));
    gapA.setPlane(Frustum::BACK, Plane(0, 0, -1, 1));
    gapB.setPlane(Frustum::LEFT, Plane(1, 0, 0, 1));
    // Both frustums hold the same two plane values. Only the side of the second differs, so
    // comparing the stored planes without their sides would wrongly call them equal.
    gapB.setPlane(Frustum::FRONT, Plane(0, 0, -1, 1));
    EXPECT_TRUE(gapA != gapB);
    EXPECT_TRUE(gapA == Frustum(gapA));

    Frustum moved = unitCube();
    // The cube now covers x from 9 to 11, so 10.5 is inside and the old center is outside.
    moved.transform(rvk::Mat4d::fromTranslation(Vec3d(10, 0, 0)));
    EXPECT_FALSE(moved.isOutside(Vec3d(10.5, 0, 0)));
    EXPECT_TRUE(moved.isOutside(Vec3d(0, 0, 0)));
}

// On the plane z = 0 with a unit normal the signed distance is simply the z coordinate, which
// makes the expected positions easy to read.
PartitionPlane zPlane(uint32_t mask, bool required = false)
{
    return PartitionPlane(Plane(0, 0, 1, 0), mask, required);
}

TEST(PartitionPlaneTest, PositionsWithTolerance)
{
    const PartitionPlane positive = zPlane(PartitionPlane::POSITIVE);
    EXPECT_TRUE(positive.isPointAccepted(Vec3d(0, 0, 1)));
    EXPECT_FALSE(positive.isPointAccepted(Vec3d(0, 0, 0)));
    // A distance of 5e-11 is within the tolerance and counts as ON, on either side of the plane. A
    // mask of POSITIVE alone therefore refuses it.
    EXPECT_FALSE(positive.isPointAccepted(Vec3d(0, 0, 5e-11)));
    EXPECT_FALSE(positive.isPointAccepted(Vec3d(0, 0, -1)));
    EXPECT_TRUE(zPlane(PartitionPlane::ON).isPointAccepted(Vec3d(0, 0, -5e-11)));
    EXPECT_TRUE(zPlane(PartitionPlane::NEGATIVE).isPointAccepted(Vec3d(0, 0, -1)));

    const PartitionPlane positiveOn = zPlane(PartitionPlane::POSITIVE | PartitionPlane::ON);
    const BoundingBox straddling(Vec3d(0, 0, -1), Vec3d(1, 1, 1));
    const BoundingBox above(Vec3d(0, 0, 1), Vec3d(1, 1, 2));
    const BoundingBox touching(Vec3d(0, 0, 0), Vec3d(1, 1, 1));
    const BoundingBox below(Vec3d(0, 0, -2), Vec3d(1, 1, -1));
    EXPECT_TRUE(positiveOn.isBoxAccepted(straddling));
    // A box that crosses the plane is classed as ON, as is one that merely touches it. POSITIVE
    // alone accepts a box only if all of it lies clear of the plane.
    EXPECT_FALSE(positive.isBoxAccepted(straddling));
    EXPECT_TRUE(positiveOn.isBoxAccepted(above));
    EXPECT_TRUE(positive.isBoxAccepted(above));
    EXPECT_FALSE(positive.isBoxAccepted(touching));
    EXPECT_TRUE(zPlane(PartitionPlane::ON).isBoxAccepted(touching));
    EXPECT_TRUE(zPlane(PartitionPlane::NEGATIVE).isBoxAccepted(below));
    // A tilted normal picks the near and far corners per axis.
    const PartitionPlane tilted(Plane(-1, 1, 0, 0), PartitionPlane::POSITIVE, false);
    // The distance is y - x. Its lowest value on this box is 0.5 + 2 = 2.5, so the box is wholly
    // positive. Widening x to 1 lowers that to -0.5 while the highest stays 4, so the box crosses
    // the plane.
    EXPECT_TRUE(tilted.isBoxAccepted(BoundingBox(Vec3d(-3, 0.5, 0), Vec3d(-2, 1, 1))));
    EXPECT_FALSE(tilted.isBoxAccepted(BoundingBox(Vec3d(-3, 0.5, 0), Vec3d(1, 1, 1))));

    const Vec3d onPlane(0, 0, 0), up1(1, 0, 1), up2(0, 1, 1);
    EXPECT_TRUE(zPlane(PartitionPlane::ON).isTriangleAccepted(onPlane, up1, up2));
    // One corner on the plane is enough to make the triangle ON, even though the other two are
    // above it.
    EXPECT_FALSE(positive.isTriangleAccepted(onPlane, up1, up2));
    EXPECT_TRUE(positive.isTriangleAccepted(Vec3d(0, 0, 2), up1, up2));

    // An empty mask could accept nothing, so it is treated as a caller error and asserts.
    const PartitionPlane noMask = zPlane(0);
    EXPECT_RVK_ASSERT(noMask.isPointAccepted(onPlane), "m_positionMask != 0");
    EXPECT_RVK_ASSERT(noMask.isBoxAccepted(above), "m_positionMask != 0");

    PartitionPlane d;
    EXPECT_EQ(Plane(0, 0, 1, 0), d.plane());
    EXPECT_EQ(0u, d.positionMask());
    EXPECT_FALSE(d.isRequired());
    // The default plane z = 0 moves to z = 2, so 1.5 is now below it and 2.5 above.
    d.transform(rvk::Mat4d::fromTranslation(Vec3d(0, 0, 2)));
    d.setPositionMask(PartitionPlane::POSITIVE);
    EXPECT_FALSE(d.isPointAccepted(Vec3d(0, 0, 1.5)));
    EXPECT_TRUE(d.isPointAccepted(Vec3d(0, 0, 2.5)));
}

TEST(PartitionerTest, AcceptCountsAndRequiredPlanes)
{
    const PartitionPlane xPositive(Plane(1, 0, 0, 0), PartitionPlane::POSITIVE, false);
    const PartitionPlane yPositive(Plane(0, 1, 0, 0), PartitionPlane::POSITIVE, false);
    // This point satisfies x > 0 and fails y > 0, so results depend on the count, the order and
    // the required flags.
    const Vec3d p(1, -1, 0);

    Partitioner any;
    any.addPlane(xPositive);
    any.addPlane(yPositive);
    any.setMinimumAcceptCount(1);
    EXPECT_TRUE(any.isPointAccepted(p));
    // A minimum of 0 does not mean that everything passes: p is refused although the x plane
    // accepts it. A minimum of 3 cannot be reached with two planes.
    any.setMinimumAcceptCount(0);
    EXPECT_FALSE(any.isPointAccepted(p));
    any.setMinimumAcceptCount(3);
    EXPECT_FALSE(any.isPointAccepted(Vec3d(1, 1, 0)));

    // A required plane after the count is reached is not consulted.
    any.setMinimumAcceptCount(1);
    any.plane(1).setRequired(true);
    EXPECT_TRUE(any.isPointAccepted(p));
    Partitioner requiredFirst;
    requiredFirst.addPlane(yPositive);
    requiredFirst.plane(0).setRequired(true);
    requiredFirst.addPlane(xPositive);
    requiredFirst.setMinimumAcceptCount(1);
    // With the required y plane first, its refusal decides before the x plane could satisfy the
    // count. The same two planes in the other order accepted p above.
    EXPECT_FALSE(requiredFirst.isPointAccepted(p));
    EXPECT_FALSE(requiredFirst.isBoxAccepted(BoundingBox(Vec3d(1, -2, 0), Vec3d(2, -1, 1))));
    EXPECT_TRUE(requiredFirst.isBoxAccepted(BoundingBox(Vec3d(1, 1, 0), Vec3d(2, 2, 1))));

    Partitioner empty;
    EXPECT_FALSE(empty.isPointAccepted(p));
    EXPECT_FALSE(empty.isBoxAccepted(BoundingBox(Vec3d(0, 0, 0), Vec3d(1, 1, 1))));
    EXPECT_FALSE(empty.isTriangleAccepted(Vec3d(0, 0, 0), Vec3d(1, 0, 0), Vec3d(0, 1, 0)));
    EXPECT_FALSE(empty.isLineSegmentAccepted(Vec3d(0, 0, 0), Vec3d(1, 0, 0), nullptr, nullptr));

    // Copies are independent and keep the order.
    Partitioner copy(any);
    EXPECT_EQ(2u, copy.planeCount());
    EXPECT_EQ(1u, copy.minimumAcceptCount());
    EXPECT_EQ(Plane(0, 1, 0, 0), copy.plane(1).plane());
    // Removing a plane moves the later ones down by one index, so the y plane is now at 0. Code
    // that removes planes in a loop has to allow for this.
    copy.removePlane(0);
    EXPECT_EQ(1u, copy.planeCount());
    EXPECT_EQ(Plane(0, 1, 0, 0), copy.plane(0).plane());
    EXPECT_EQ(2u, any.planeCount());
    copy.removeAllPlanes();
    EXPECT_EQ(0u, copy.planeCount());
    EXPECT_RVK_ASSERT(copy.plane(0), "index < m_planes.size()");
    EXPECT_RVK_ASSERT(copy.removePlane(0), "index < m_planes.size()");

    Partitioner moved(any);
    moved.transform(rvk::Mat4d::fromTranslation(Vec3d(5, 5, 0)));
    EXPECT_FALSE(moved.isPointAccepted(Vec3d(1, 1, 0)));
    // The planes now stand at x = 5 and y = 5. The point passes the first and reaches the count of
    // 1, so the required y plane, which would refuse y = 4, is not asked.
    EXPECT_TRUE(moved.isPointAccepted(Vec3d(6, 4, 0)));
}

TEST(PartitionerTest, SegmentClippingAndTriangles)
{
    const uint32_t positiveOn = PartitionPlane::POSITIVE | PartitionPlane::ON;
    Partitioner slab;  // 0 <= x <= 1
    slab.addPlane(PartitionPlane(Plane(1, 0, 0, 0), positiveOn, true));
    slab.addPlane(PartitionPlane(Plane(-1, 0, 0, 1), positiveOn, true));

    // The odd starting values make it visible whether the outputs were written.
    Vec3d s(7, 7, 7), e(8, 8, 8);
    EXPECT_TRUE(slab.isLineSegmentAccepted(Vec3d(-1, 0.5, 0), Vec3d(2, 0.5, 0), &s, &e));
    // The segment enters at x = 0 and leaves at x = 1. Both ends lie outside, so both results are
    // crossings, given in the direction from start to end.
    EXPECT_EQ(Vec3d(0, 0.5, 0), s);
    EXPECT_EQ(Vec3d(1, 0.5, 0), e);

    // With both ends inside, the outputs are the segment's own ends, unclipped.
    EXPECT_TRUE(slab.isLineSegmentAccepted(Vec3d(0.2, 0, 0), Vec3d(0.8, 1, 0), &s, &e));
    EXPECT_EQ(Vec3d(0.2, 0, 0), s);
    EXPECT_EQ(Vec3d(0.8, 1, 0), e);
    EXPECT_TRUE(slab.isLineSegmentAccepted(Vec3d(0.2, 0, 0), Vec3d(1, 1, 0), &s, &e));  // ends on a plane
    EXPECT_EQ(Vec3d(1, 1, 0), e);

    // One end inside: the one crossing follows it.
    EXPECT_TRUE(slab.isLineSegmentAccepted(Vec3d(0.5, 0, 0), Vec3d(3, 0, 0), &s, &e));
    EXPECT_EQ(Vec3d(0.5, 0, 0), s);
    EXPECT_EQ(Vec3d(1, 0, 0), e);

    // Outside and parallel: nothing written.
    s = Vec3d(7, 7, 7);
    // This segment is parallel to both planes and has no crossing. The next one runs along x but
    // only away from the slab.
    EXPECT_FALSE(slab.isLineSegmentAccepted(Vec3d(2, 0, 0), Vec3d(2, 1, 0), &s, &e));
    EXPECT_FALSE(slab.isLineSegmentAccepted(Vec3d(2, 0, 0), Vec3d(5, 0, 0), &s, &e));
    EXPECT_EQ(Vec3d(7, 7, 7), s);

    // A half-space crossed once, with no end inside: the end is undefined.
    Partitioner half;
    // The mask is ON alone, so the ends at x = -1 and x = 1 are both refused and the crossing at x
    // = 0 is the only accepted point.
    half.addPlane(PartitionPlane(Plane(1, 0, 0, 0), PartitionPlane::ON, true));
    EXPECT_TRUE(half.isLineSegmentAccepted(Vec3d(-1, 0, 0), Vec3d(1, 0, 0), &s, &e));
    EXPECT_EQ(Vec3d(0, 0, 0), s);
    EXPECT_EQ(Vec3d::UNDEFINED, e);

    // Triangles: accepted through ON only when an edge reaches the region.
    EXPECT_TRUE(slab.isTriangleAccepted(Vec3d(0.5, 0, 0), Vec3d(0.6, 1, 0), Vec3d(3, 0, 0)));
    // No corner is inside the slab, since x is -1, 2 and 2. The triangle is accepted because its
    // edges cross the region between.
    EXPECT_TRUE(slab.isTriangleAccepted(Vec3d(-1, 0, 0), Vec3d(2, 0, 0), Vec3d(2, 1, 0)));
    Partitioner positiveOnly;
    positiveOnly.addPlane(PartitionPlane(Plane(0, 0, 1, 0), PartitionPlane::POSITIVE, false));
    EXPECT_TRUE(positiveOnly.isTriangleAccepted(Vec3d(0, 0, 1), Vec3d(1, 0, 1), Vec3d(0, 1, 1)));
    EXPECT_FALSE(positiveOnly.isTriangleAccepted(Vec3d(0, 0, 0), Vec3d(1, 0, 1), Vec3d(0, 1, 1)));

    // x >= 0 and x <= -1 bound no region: each plane accepts the triangle through one corner,
    // but no edge reaches a point both accept.
    Partitioner disjoint;
    disjoint.addPlane(PartitionPlane(Plane(1, 0, 0, 0), positiveOn, true));
    disjoint.addPlane(PartitionPlane(Plane(-1, 0, 0, -1), positiveOn, true));
    // The edges cross the first plane at x = 0, where the second gives -1, and the second at x =
    // -1, where the first gives -1. Each crossing is refused by the other plane.
    EXPECT_FALSE(disjoint.isTriangleAccepted(Vec3d(0.5, 0, 0), Vec3d(-2, 0, 0), Vec3d(-2, 1, 0)));
    EXPECT_TRUE(disjoint.plane(0).isTriangleAccepted(Vec3d(0.5, 0, 0), Vec3d(-2, 0, 0), Vec3d(-2, 1, 0)));
    EXPECT_TRUE(disjoint.plane(1).isTriangleAccepted(Vec3d(0.5, 0, 0), Vec3d(-2, 0, 0), Vec3d(-2, 1, 0)));
}

// Turns points into x, y pairs so that expected triangles can be written as plain number lists.
// Six numbers make one triangle.
std::vector<double> flatten(const std::vector<Vec2d>& points)
{
    std::vector<double> r;
    for (const Vec2d& p : points)
    {
        r.push_back(p.x());
        r.push_back(p.y());
    }
    return r;
}

TEST(PolygonTriangulatorTest, EarClippingOrder)
{
    struct Case
    {
        const char* what;
        std::vector<Vec2d> polygon;
        bool ok;
        std::vector<double> expected;  // x, y of each output point
    };
    // The clockwise square is the first one reversed and must give the same triangles, so the
    // output does not depend on the input's winding. The hexagon has six corners and gives 6 - 2 =
    // 4 triangles with areas 1, 0.5, 0.5 and 1, together the 3 units of the L shape. Collinear
    // points, too few points and crossing sides report failure.
    const Case cases[] = {
        {"square", {Vec2d(0, 0), Vec2d(1, 0), Vec2d(1, 1), Vec2d(0, 1)}, true, {0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1}},
        {"square clockwise", {Vec2d(0, 1), Vec2d(1, 1), Vec2d(1, 0), Vec2d(0, 0)}, true, {0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1}},
        {"L-shaped hexagon", {Vec2d(0, 0), Vec2d(2, 0), Vec2d(2, 1), Vec2d(1, 1), Vec2d(1, 2), Vec2d(0, 2)}, true,
         {0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2, 0, 0, 2, 1, 1, 1, 1, 1, 0, 2, 0, 0}},
        {"collinear", {Vec2d(0, 0), Vec2d(1, 0), Vec2d(2, 0)}, false, {}},
        {"two points", {Vec2d(0, 0), Vec2d(1, 0)}, false, {}},
        {"self-intersecting bow tie", {Vec2d(0, 0), Vec2d(1, 1), Vec2d(1, 0), Vec2d(0, 1)}, false, {}},
    };
    for (const Case& c : cases)
    {
        rvk::ref<rvk::Array<Vec2d>> polygon = toArray(c.polygon);
        std::vector<Vec2d> out;
        EXPECT_EQ(c.ok, rvk::PolygonTriangulator(*polygon).triangulate(&out)) << c.what;
        // After a failure the exact output is left open, but its size must still be a multiple of
        // three, so that no partial triangle is left behind.
        if (c.ok) EXPECT_EQ(c.expected, flatten(out)) << c.what;
        else EXPECT_EQ(0u, out.size() % 3) << c.what;
    }

    rvk::ref<rvk::Array<Vec2d>> square = toArray(std::vector<Vec2d>{Vec2d(0, 0), Vec2d(1, 0), Vec2d(1, 1), Vec2d(0, 1)});
    // The output vector is appended to, not cleared: one point already present plus two triangles
    // makes 1 + 6 = 7. Callers that reuse a vector must empty it themselves.
    std::vector<Vec2d> out = {Vec2d(9, 9)};
    EXPECT_TRUE(rvk::PolygonTriangulator(*square).triangulate(&out));
    ASSERT_EQ(7u, out.size());
    EXPECT_EQ(9.0, out[0].x());
    EXPECT_EQ(0.0, out[1].x());
    EXPECT_EQ(1.0, out[1].y());
}

}  // namespace
