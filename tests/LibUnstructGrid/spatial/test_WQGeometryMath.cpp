/*
 * Checks free functions for rays, lines, polygons and index lists against figures that can be
 * worked out by hand. The ray tests give a parameter in units of the direction's length, so a
 * direction of length 2 halves it. They differ in whether hits behind the origin count, which
 * outputs may be null and what is written on a miss, and the tests fix these points one by one.
 * The later tests cover normals, nearest elements and the clean-up of polygon connects, where
 * lists are rewritten in place and the returned counts say how much of them is valid.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AssertCapture.h"
#include "WQOGeometryMath.h"
#include "WQOLinAlgebra.h"
#include "WQOVectorArray.h"

namespace {

void ExpectVector(const WQVector& expected, const WQVector& v, double tol = 1e-12)
{
    EXPECT_NEAR(expected.x, v.x, tol);
    EXPECT_NEAR(expected.y, v.y, tol);
    EXPECT_NEAR(expected.z, v.z, tol);
}

// The unit square in z = 0, counter-clockwise seen from +z.
const WQVector kSquare[4] = {WQVector(0, 0, 0), WQVector(1, 0, 0), WQVector(1, 1, 0), WQVector(0, 1, 0)};
const WQVector kUp(0, 0, 1);

TEST(WQGeometryMath, RayPlane)
{
    WQVector hit(9, 9, 9);
    // The nines mark both outputs, so the checks after the miss can tell that neither was written.
    double t = 9;
    EXPECT_FALSE(WQIntersectRayPlane(kUp, WQVector(0, 0, 1), WQVector(0, 0, 0), WQVector(1, 0, 1e-61), &hit, &t));
    EXPECT_TRUE(hit == WQVector(9, 9, 9));
    EXPECT_EQ(9.0, t);

    EXPECT_TRUE(WQIntersectRayPlane(kUp, WQVector(0, 0, 2), WQVector(1, 1, 0), WQVector(0, 0, 0.5), &hit, &t));
    ExpectVector(WQVector(1, 1, 2), hit);
    // The plane is 2 above the origin and the direction climbs 0.5 per unit of t, so t = 2 / 0.5 =
    // 4.
    EXPECT_DOUBLE_EQ(4.0, t);
    // Behind the origin still counts here.
    EXPECT_TRUE(WQIntersectRayPlane(kUp, WQVector(0, 0, -2), WQVector(0, 0, 0), WQVector(0, 0, 1), nullptr, &t));
    EXPECT_DOUBLE_EQ(-2.0, t);
}

TEST(WQGeometryMath, SamePlane)
{
    // The second point is also at z = 1, and its normal is opposite and twice as long. Neither
    // sign nor length matters for being the same plane.
    EXPECT_TRUE(WQIsSamePlane(WQVector(0, 0, 1), kUp, WQVector(5, 3, 1), WQVector(0, 0, -2)));
    EXPECT_FALSE(WQIsSamePlane(WQVector(0, 0, 1), kUp, WQVector(0, 0, 2), kUp));
    // A shared point is not enough: here the second normal is tilted.
    EXPECT_FALSE(WQIsSamePlane(WQVector(0, 0, 0), kUp, WQVector(0, 0, 0), WQVector(0, 1, 1)));
}

TEST(WQGeometryMath, PointInPolygon)
{
    struct Case { WQVector point; bool bInside; };
    const Case cases[] = {
        {WQVector(0.5, 0.5, 7), true},  // the dropped axis is ignored
        {WQVector(1.5, 0.5, 0), false},
        {WQVector(-0.5, 0.5, 0), false},
        {WQVector(0.5, 1.5, 0), false},
        // Boundary points fall by the >= comparisons: the right and upper edges are in.
        {WQVector(0, 0, 0), false},
        {WQVector(0.5, 0, 0), false},
        {WQVector(0, 0.5, 0), false},
        {WQVector(1, 0.5, 0), true},
        {WQVector(0.5, 1, 0), true},
    };
    // The same square walked the other way round, used with a flipped and longer normal. Points on
    // the edges must also give the same answer, so the result does not depend on the winding.
    const int aiIndices[4] = {3, 2, 1, 0};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.bInside, WQPointInPolygon(kUp, kSquare, 4, c.point)) << c.point.x << " " << c.point.y;
        EXPECT_EQ(c.bInside, WQPointInIndexedPolygon(WQVector(0, 0, -3), kSquare, aiIndices, 4, c.point));
    }
    EXPECT_FALSE(WQPointInPolygon(kUp, kSquare, 0, WQVector(0.5, 0.5, 0)));

    // Equal x and y magnitudes drop x: the square in the y-z plane.
    const WQVector yz[4] = {WQVector(0, 0, 0), WQVector(0, 1, 0), WQVector(0, 1, 1), WQVector(0, 0, 1)};
    // All nodes have x = 0, so the square keeps its area only if x is dropped. Then the point is
    // (0.5, 0.5) and lies inside; its x of 5 plays no part.
    EXPECT_TRUE(WQPointInPolygon(WQVector(1, -1, 0), yz, 4, WQVector(5, 0.5, 0.5)));
    EXPECT_FALSE(WQPointInPolygon(WQVector(1, -1, 0), yz, 4, WQVector(0.5, 1.5, 0.5)));
}

TEST(WQGeometryMath, PointOnSegment)
{
    const WQVector p1(1, 1, 1);
    const WQVector p2(3, 5, 1);
    EXPECT_TRUE(WQIsPointOnLineSegment(p1, p2, p1));
    EXPECT_TRUE(WQIsPointOnLineSegment(p1, p2, p2));
    EXPECT_TRUE(WQIsPointOnLineSegment(p1, p2, WQVector(2, 3, 1)));
    // On the line but outside the segment: the parameter is (4 - 1) / 2 = 1.5 here and -0.5 in the
    // next check.
    EXPECT_FALSE(WQIsPointOnLineSegment(p1, p2, WQVector(4, 7, 1)));
    EXPECT_FALSE(WQIsPointOnLineSegment(p1, p2, WQVector(0, -1, 1)));
    // x gives the parameter 0.5 but y gives 2.1 / 4 = 0.525, so the point is off the line.
    EXPECT_FALSE(WQIsPointOnLineSegment(p1, p2, WQVector(2, 3.1, 1)));
    EXPECT_FALSE(WQIsPointOnLineSegment(p1, p1, WQVector(1, 2, 1)));
    // A segment along z uses the z parameter.
    EXPECT_TRUE(WQIsPointOnLineSegment(WQVector(0, 0, 0), WQVector(0, 0, 4), WQVector(0, 0, 1)));
}

TEST(WQGeometryMath, RayTriangleAndPolygon)
{
    // The half of the square below its diagonal, where y <= x. So (0.8, 0.2) is a hit and the
    // mirrored (0.2, 0.8) a miss.
    const WQVector tri[3] = {kSquare[0], kSquare[1], kSquare[2]};
    WQVector hit;
    double t;
    EXPECT_TRUE(WQIntersectRayTriangle(tri, kUp, WQVector(0.8, 0.2, 2), WQVector(0, 0, -2), &hit, &t));
    ExpectVector(WQVector(0.8, 0.2, 0), hit);
    EXPECT_DOUBLE_EQ(1.0, t);
    EXPECT_FALSE(WQIntersectRayTriangle(tri, kUp, WQVector(0.2, 0.8, 2), WQVector(0, 0, -2), &hit, &t));
    // The plane lies behind the origin.
    EXPECT_FALSE(WQIntersectRayTriangle(tri, kUp, WQVector(0.8, 0.2, 2), WQVector(0, 0, 1), &hit, &t));
    // The hit point is required here, whereas WQIntersectRayPlane accepts null for it.
    EXPECT_RVK_ASSERT(WQIntersectRayTriangle(tri, kUp, WQVector(0, 0, 1), WQVector(0, 0, -1), nullptr, &t), "pHit");

    const int aiTri[3] = {2, 1, 0};
    // The indices run backwards while the normal stays the same, and the ray still hits. The unit
    // direction makes t = 2, where the direction of length 2 above gave 1.
    EXPECT_TRUE(WQIntersectRayIndexedTriangle(kSquare, aiTri, kUp, WQVector(0.8, 0.2, 2), WQVector(0, 0, -1), &hit, &t));
    EXPECT_DOUBLE_EQ(2.0, t);

    // A fan whose first triangle is degenerate: the second one is tested.
    const WQVector nodes[5] = {WQVector(0, 0, 0), WQVector(1, 0, 0), WQVector(2, 0, 0), WQVector(2, 2, 0),
                               WQVector(0, 2, 0)};
    // Nodes 0, 1 and 2 lie on one line, so they alone would give no usable normal. The polygon as
    // a whole is still the square from 0 to 2 and contains (0.5, 1.5).
    const int aiPoly[5] = {0, 1, 2, 3, 4};
    EXPECT_TRUE(WQIntersectRayPolygon(nodes, aiPoly, 5, WQVector(0.5, 1.5, 1), WQVector(0, 0, -1), &hit, &t));
    ExpectVector(WQVector(0.5, 1.5, 0), hit);
    EXPECT_FALSE(WQIntersectRayPolygon(nodes, aiPoly, 5, WQVector(3, 1, 1), WQVector(0, 0, -1), &hit, &t));
    // Two connects make no triangle, which is a miss and not an assertion.
    EXPECT_FALSE(WQIntersectRayPolygon(nodes, aiPoly, 2, WQVector(0.5, 0, 1), WQVector(0, 0, -1), &hit, &t));
}

TEST(WQGeometryMath, RayDiscAndSphere)
{
    WQVector hit(9, 9, 9);
    double t = 0;
    // 0.6 and 0.8 give a distance of exactly 1 from the centre, so this also shows that the rim
    // belongs to the disc.
    EXPECT_TRUE(WQIntersectRayDisc(WQVector(0, 0, 0), kUp, 1.0, WQVector(0.6, 0.8, 3), WQVector(0, 0, -1), &hit, &t));
    ExpectVector(WQVector(0.6, 0.8, 0), hit);
    EXPECT_DOUBLE_EQ(3.0, t);
    hit.Set(9, 9, 9);
    EXPECT_FALSE(WQIntersectRayDisc(WQVector(0, 0, 0), kUp, 1.0, WQVector(0.8, 0.8, 3), WQVector(0, 0, -1), &hit, &t));
    EXPECT_TRUE(hit == WQVector(9, 9, 9));
    EXPECT_DOUBLE_EQ(3.0, t);  // t is written once the plane is hit
    // A disc behind the origin counts as hit with a negative t, unlike a triangle. Callers that
    // want hits in front must check the sign.
    EXPECT_TRUE(WQIntersectRayDisc(WQVector(0, 0, 0), kUp, 1.0, WQVector(0, 0, -3), WQVector(0, 0, -1), &hit, &t));
    EXPECT_DOUBLE_EQ(-3.0, t);

    // Sphere of radius 1 at (5, 0, 0); the direction has length 2.
    EXPECT_TRUE(WQIntersectRaySphere(WQVector(5, 0, 0), 1.0, WQVector(0, 0, 0), WQVector(2, 0, 0), 0.0, &hit, &t));
    // The near side is at x = 5 - 1 = 4, reached at t = 2 because the direction has length 2.
    ExpectVector(WQVector(4, 0, 0), hit);
    EXPECT_DOUBLE_EQ(2.0, t);
    EXPECT_TRUE(WQIntersectRaySphere(WQVector(5, 1, 0), 1.0, WQVector(0, 0, 0), WQVector(1, 0, 0), 0.0, nullptr, nullptr));
    // The ray passes 1.5 from the centre, outside the radius of 1. The same ray hits below, where
    // the tolerance widens the radius to about 1.52.
    EXPECT_FALSE(WQIntersectRaySphere(WQVector(5, 1.5, 0), 1.0, WQVector(0, 0, 0), WQVector(1, 0, 0), 0.0, &hit, &t));
    // The pick tolerance grows with the distance: 1 + 0.1 * |(5, 1.5, 0)|.
    EXPECT_TRUE(WQIntersectRaySphere(WQVector(5, 1.5, 0), 1.0, WQVector(0, 0, 0), WQVector(1, 0, 0), 0.1, nullptr, nullptr));
}

TEST(WQGeometryMath, LineSphere)
{
    WQVectorArray hits;
    // A stale entry shows that the list is replaced, not extended; later it must also be emptied
    // when there is no hit.
    hits.Append(WQVector(7, 7, 7));
    // The two points define an endless line, as neither they nor the stretch between them touches
    // the sphere. The hit farther along the line comes first: x = 1 lies at parameter 4 and x = -1
    // at 2.
    EXPECT_EQ(2, WQIntersectLineSphere(WQVector(-3, 0, 0), WQVector(-2, 0, 0), WQVector(0, 0, 0), 1.0, &hits));
    ASSERT_EQ(2, hits.GetNumItems());
    ExpectVector(WQVector(1, 0, 0), hits[0]);
    ExpectVector(WQVector(-1, 0, 0), hits[1]);

    // The line touches the sphere at (0, 1, 0), and the double solution is reported once.
    EXPECT_EQ(1, WQIntersectLineSphere(WQVector(-1, 1, 0), WQVector(1, 1, 0), WQVector(0, 0, 0), 1.0, &hits));
    ASSERT_EQ(1, hits.GetNumItems());
    ExpectVector(WQVector(0, 1, 0), hits[0]);

    EXPECT_EQ(0, WQIntersectLineSphere(WQVector(-1, 2, 0), WQVector(1, 2, 0), WQVector(0, 0, 0), 1.0, &hits));
    EXPECT_EQ(0, hits.GetNumItems());
    EXPECT_EQ(2, WQIntersectLineSphere(WQVector(-1, 0, 0), WQVector(1, 0, 0), WQVector(0, 0, 0), 1.0, nullptr));

    // Coincident points span no line.
    hits.Append(WQVector(7, 7, 7));
    EXPECT_EQ(0, WQIntersectLineSphere(WQVector(0, 0, 0), WQVector(0, 0, 0), WQVector(0, 0, 0), 1.0, &hits));
    EXPECT_EQ(0, hits.GetNumItems());
}

TEST(WQGeometryMath, ClosestPointsAndRaySegment)
{
    WQVector a;
    WQVector b;
    double muA = 0;
    double muB = 0;
    // Line A along x at z = 0, line B along y at (2, *, 1).
    EXPECT_TRUE(WQClosestPointsOfLines(WQVector(0, 0, 0), WQVector(4, 0, 0), WQVector(2, 3, 1), WQVector(0, 2, 0), &a,
                                       &b, &muA, &muB));
    // The parameters count in lengths of the directions given: x = 2 on line A is 2 / 4 = 0.5, and
    // y = 0 on line B is (0 - 3) / 2 = -1.5. Negative values are valid because the lines have no
    // ends.
    ExpectVector(WQVector(2, 0, 0), a);
    ExpectVector(WQVector(2, 0, 1), b);
    EXPECT_DOUBLE_EQ(0.5, muA);
    EXPECT_DOUBLE_EQ(-1.5, muB);
    // This variant takes two points per line. (2, 5, 1) less (2, 3, 1) is the direction (0, 2, 0)
    // used above, so the results must agree.
    EXPECT_TRUE(WQClosestPointsOfLinesByPoints(WQVector(0, 0, 0), WQVector(4, 0, 0), WQVector(2, 3, 1),
                                               WQVector(2, 5, 1), &a, &b, nullptr, &muB));
    EXPECT_DOUBLE_EQ(-1.5, muB);
    // Parallel lines have no single closest pair, and a direction of almost no length, as in the
    // next check, defines no line. Both return false.
    EXPECT_FALSE(WQClosestPointsOfLines(WQVector(0, 0, 0), WQVector(1, 0, 0), WQVector(0, 1, 0), WQVector(3, 0, 0), &a,
                                        &b, nullptr, nullptr));
    EXPECT_FALSE(WQClosestPointsOfLines(WQVector(0, 0, 0), WQVector(1, 0, 0), WQVector(0, 1, 0), WQVector(0, 0, 1e-31),
                                        &a, &b, nullptr, nullptr));

    // Ray straight down onto a segment along x, passing 0.05 beside it.
    WQVector hit;
    double t = 0;
    EXPECT_TRUE(WQIntersectRaySegment(WQVector(0, 0, 0), WQVector(2, 0, 0), 0.1, WQVector(1, 0.05, 5),
                                      WQVector(0, 0, -1), 0.0, &hit, &t));
    // The hit point lies on the segment itself, not on the surface around it. t is the ray's
    // parameter at the closest approach, 5, less the radius 0.1.
    ExpectVector(WQVector(1, 0, 0), hit);
    EXPECT_DOUBLE_EQ(5.0 - 0.1, t);
    EXPECT_FALSE(WQIntersectRaySegment(WQVector(0, 0, 0), WQVector(2, 0, 0), 0.01, WQVector(1, 0.05, 5),
                                       WQVector(0, 0, -1), 0.0, &hit, &t));
    // The ray passes 0.05 from the segment. A fixed margin would allow just 0.01 + 0.01 = 0.02;
    // scaled by the distance of about 5 the tolerance allows about 0.06, which makes this a hit.
    EXPECT_TRUE(WQIntersectRaySegment(WQVector(0, 0, 0), WQVector(2, 0, 0), 0.01, WQVector(1, 0.05, 5),
                                      WQVector(0, 0, -1), 0.01, &hit, &t));
    // The ray meets the line at x = 3, one unit past the end of the segment, so the radius does
    // not reach it.
    EXPECT_FALSE(WQIntersectRaySegment(WQVector(0, 0, 0), WQVector(2, 0, 0), 0.1, WQVector(3, 0, 5),
                                       WQVector(0, 0, -1), 0.0, &hit, &t));
}

TEST(WQGeometryMath, RayCylinder)
{
    // Cylinder of radius 1 along z from z = 0 to z = 2.
    const WQVector p1(0, 0, 0);
    const WQVector p2(0, 0, 2);
    WQVector hit;
    double t = 0;
    EXPECT_TRUE(WQIntersectRayCylinder(p1, p2, 1.0, WQVector(-5, 0, 1), WQVector(1, 0, 0), &hit, &t));
    EXPECT_NEAR(4.0, t, 1e-12);
    ExpectVector(WQVector(-1, 0, 1), hit);
    // At z = 3 the ray would cross the endless cylinder but passes above the top cap. In the next
    // check the height is right, but the ray runs by at y = 2.
    EXPECT_FALSE(WQIntersectRayCylinder(p1, p2, 1.0, WQVector(-5, 0, 3), WQVector(1, 0, 0), &hit, &t));
    EXPECT_FALSE(WQIntersectRayCylinder(p1, p2, 1.0, WQVector(-5, 2, 1), WQVector(1, 0, 0), &hit, &t));
    // Down the axis: entry through the top cap.
    EXPECT_TRUE(WQIntersectRayCylinder(p1, p2, 1.0, WQVector(0.5, 0, 5), WQVector(0, 0, -1), &hit, &t));
    EXPECT_NEAR(3.0, t, 1e-12);
    ExpectVector(WQVector(0.5, 0, 2), hit);
    // Slanted through the top cap.
    EXPECT_TRUE(WQIntersectRayCylinder(p1, p2, 1.0, WQVector(0, 0, 3), WQVector(1, 0, -2), &hit, &t));
    // The ray falls 2 per unit of t from z = 3 and reaches the cap at t = 0.5, where x = 0.5 is
    // still within the radius.
    EXPECT_NEAR(0.5, t, 1e-12);

    double in = 0;
    double out = 0;
    EXPECT_TRUE(WQIntersectRayInfiniteCylinder(WQVector(-5, 0, 1), WQVector(2, 0, 0), p1, kUp, 1.0, &in, &out));
    // x goes from -5 at 2 per unit of t, reaching -1 at t = 2 and 1 at t = 3.
    EXPECT_NEAR(2.0, in, 1e-12);
    EXPECT_NEAR(3.0, out, 1e-12);
    EXPECT_TRUE(WQIntersectRayInfiniteCylinder(WQVector(0.5, 0, 5), kUp, p1, kUp, 1.0, &in, &out));
    // A ray parallel to the axis and within the radius meets no wall, so the range is left open at
    // both ends. The bounds are 1e30 rounded to single precision, which is why the exact
    // comparison needs these digits.
    EXPECT_EQ(-1.0000000150474662e30, in);
    EXPECT_EQ(1.0000000150474662e30, out);
    EXPECT_FALSE(WQIntersectRayInfiniteCylinder(WQVector(1.5, 0, 5), kUp, p1, kUp, 1.0, &in, &out));

    int iSurfIn = -1;
    int iSurfOut = -1;
    // The caps are planes with outward normals: -z = 0 at the bottom and z - 2 = 0 at the top. A
    // point between them gives no positive value for either.
    const WQVector4 bottom(0, 0, -1, 0);
    const WQVector4 top(0, 0, 1, -2);
    EXPECT_TRUE(WQClipRayByCaps(WQVector(0, 0, 5), WQVector(0, 0, -1), bottom, top, -1e30, 1e30, &in, &out, &iSurfIn,
                                &iSurfOut));
    // Going down from z = 5, the ray enters at the top after 3 and leaves at the bottom after 5.
    // The wide range passed in is narrowed to that, and the surface numbers are 2 for the top cap
    // and 1 for the bottom.
    EXPECT_DOUBLE_EQ(3.0, in);
    EXPECT_DOUBLE_EQ(5.0, out);
    EXPECT_EQ(2, iSurfIn);
    EXPECT_EQ(1, iSurfOut);
    // Parallel to the caps above the top: clipped away.
    EXPECT_FALSE(WQClipRayByCaps(WQVector(0, 0, 5), WQVector(1, 0, 0), bottom, top, -1, 1, &in, &out, &iSurfIn,
                                 &iSurfOut));
}

TEST(WQGeometryMath, RayPolygonEdges)
{
    const int aiConnects[4] = {0, 1, 2, 3};
    WQVector point;
    int iPos1 = -1;
    int iPos2 = -1;
    // A ray in the polygon's plane from inside, towards +x: it leaves through edge 1 -> 2.
    EXPECT_TRUE(WQIntersectRayPolygonEdges(WQVector(0.5, 0.25, 0), WQVector(1, 0, 0), kUp, aiConnects, 4, kSquare,
                                           &point, &iPos1, &iPos2));
    ExpectVector(WQVector(1, 0.25, 0), point);
    // The two positions name the start and end of the edge that was hit, in the order of the
    // connects.
    EXPECT_EQ(1, iPos1);
    EXPECT_EQ(2, iPos2);
    // From outside along -y the farther edge wins: the lower edge 0 -> 1, not the upper one.
    EXPECT_TRUE(WQIntersectRayPolygonEdges(WQVector(0.5, 2, 0), WQVector(0, -1, 0), kUp, aiConnects, 4, kSquare,
                                           &point, &iPos1, &iPos2));
    ExpectVector(WQVector(0.5, 0, 0), point);
    EXPECT_EQ(0, iPos1);
    EXPECT_EQ(1, iPos2);
    EXPECT_FALSE(WQIntersectRayPolygonEdges(WQVector(0.5, 2, 0), WQVector(0, 1, 0), kUp, aiConnects, 4, kSquare,
                                            &point, &iPos1, &iPos2));
    // A null point gives false rather than an assertion, although the same ray hits when a point
    // is passed.
    EXPECT_FALSE(WQIntersectRayPolygonEdges(WQVector(0.5, 2, 0), WQVector(0, -1, 0), kUp, aiConnects, 4, kSquare,
                                            nullptr, &iPos1, &iPos2));
    EXPECT_FALSE(WQIntersectRayPolygonEdges(WQVector(0.5, 2, 0), WQVector(0, -1, 0), kUp, aiConnects, 0, kSquare,
                                            &point, &iPos1, &iPos2));
}

TEST(WQGeometryMath, Normals)
{
    WQVector n;
    // Without an index list the nodes are taken in their own order.
    WQComputePolygonNormal(nullptr, 4, kSquare, &n);
    ExpectVector(kUp, n);
    const int aiReversed[4] = {3, 2, 1, 0};
    WQComputePolygonNormal(aiReversed, 4, kSquare, &n);
    ExpectVector(WQVector(0, 0, -1), n);
    // Fewer than three nodes define no plane, and the result falls back to +z.
    WQComputePolygonNormal(nullptr, 2, kSquare, &n);
    ExpectVector(kUp, n);
    const WQVector line[3] = {WQVector(0, 0, 0), WQVector(1, 1, 0), WQVector(2, 2, 0)};
    // Filled with fives so that the fallback to +z for collinear nodes must really have been
    // written.
    n.Set(5, 5, 5);
    WQComputePolygonNormal(nullptr, 3, line, &n);
    ExpectVector(kUp, n);

    // A hexagon uses nodes 0, 2 and 4 only: the odd nodes are lifted out of the plane y = 0.
    const WQVector hexagon[6] = {WQVector(0, 0, 0), WQVector(0.5, 7, 0), WQVector(1, 0, 0),
                                 WQVector(1, 9, 0.5), WQVector(1, 0, 1), WQVector(0.5, -3, 1)};
    // Nodes 0, 2 and 4 are (0, 0, 0), (1, 0, 0) and (1, 0, 1). The cross product of (1, 0, 0) and
    // (1, 0, 1) is (0, -1, 0).
    WQComputePolygonNormal(nullptr, 6, hexagon, &n);
    ExpectVector(WQVector(0, -1, 0), n);

    EXPECT_TRUE(WQComputeTriangleNormal(kSquare[0], kSquare[1], kSquare[3], &n, false));
    ExpectVector(kUp, n);
    EXPECT_TRUE(WQComputeTriangleNormal(WQVector(0, 0, 0), WQVector(2, 0, 0), WQVector(0, 3, 0), &n, false));
    // With the last argument false the normal keeps its length, which is 2 * 3 = 6, twice the area
    // of the triangle.
    ExpectVector(WQVector(0, 0, 6), n);
    const int aiTri[3] = {0, 1, 3};
    EXPECT_TRUE(WQComputeIndexedTriangleNormal(aiTri, kSquare, &n, true));
    ExpectVector(kUp, n);
    // Squared length 1e-26 is below the threshold.
    EXPECT_FALSE(WQComputeTriangleNormal(WQVector(0, 0, 0), WQVector(1e-13, 0, 0), WQVector(0, 1, 0), &n, true));
    ExpectVector(kUp, n);

    WQVector c(9, 9, 9);
    EXPECT_EQ(&c, WQComputePolygonCentroid(aiReversed, 4, kSquare, &c, nullptr));
    ExpectVector(WQVector(0.5, 0.5, 0), c);
    const int aiMap[4] = {1, 1, 2, 2};
    const int aiLocal[2] = {0, 3};
    // The map is applied to the connects first: 0 and 3 become nodes 1 and 2, whose mean is (1,
    // 0.5, 0).
    WQComputePolygonCentroid(aiLocal, 2, kSquare, &c, aiMap);
    ExpectVector(WQVector(1, 0.5, 0), c);
    // An empty polygon gives the origin, so the count is not used as a divisor when it is 0.
    WQComputePolygonCentroid(aiLocal, 0, kSquare, &c, nullptr);
    ExpectVector(WQVector(0, 0, 0), c);
}

TEST(WQGeometryMath, NearestQueries)
{
    const int aiIndices[3] = {3, 1, 2};
    EXPECT_EQ(1, WQFindNearestIndexedNode(aiIndices, 3, kSquare, WQVector(0.9, 0.1, 0)));
    EXPECT_EQ(-1, WQFindNearestIndexedNode(aiIndices, 0, kSquare, WQVector(0, 0, 0)));
    // Ties keep the first candidate.
    EXPECT_EQ(3, WQFindNearestIndexedNode(aiIndices, 3, kSquare, WQVector(0.5, 1, 0)));
    EXPECT_EQ(2, WQFindNearestPoint(kSquare, 4, WQVector(2, 2, 0)));
    EXPECT_EQ(0, WQFindNearestPoint(kSquare, 4, WQVector(0.5, 0.5, 0)));
    // -1 is possible even when there are points, so callers must check the result before using it
    // as an index.
    EXPECT_EQ(-1, WQFindNearestPoint(kSquare, 4, WQVector(2e15, 0, 0)));  // beyond the search start

    const int aiConnects[4] = {0, 1, 2, 3};
    // Edge i runs from connect i to the next one, so edge 3 is the closing edge from node 3 back
    // to node 0.
    EXPECT_EQ(3, WQFindNearestPolygonEdge(aiConnects, 4, kSquare, WQVector(-0.1, 0.5, 0)));
    EXPECT_EQ(1, WQFindNearestPolygonEdge(aiConnects, 4, kSquare, WQVector(1.2, 0.5, 0)));
    EXPECT_EQ(2, WQFindNearestPolygonEdge(aiConnects, 4, kSquare, WQVector(0.5, 1.1, 0)));
    EXPECT_EQ(3, WQFindNearestPolygonEdge(aiConnects, 4, kSquare, WQVector(0, 0, 0)));  // tie: closing edge first
    // Two nodes have a single segment between them, reported as edge 0 whatever the point.
    EXPECT_EQ(0, WQFindNearestPolygonEdge(aiConnects, 2, kSquare, WQVector(5, 5, 5)));
    EXPECT_RVK_ASSERT(WQFindNearestPolygonEdge(aiConnects, 1, kSquare, WQVector(0, 0, 0)), "iNumNodes >= 2");
}

TEST(WQGeometryMath, MergeCoincidentNodes)
{
    // Nodes 1, 3 and 4 coincide and map to one of them; the others stay.
    const WQVector nodes[5] = {WQVector(0, 0, 0), WQVector(1, 1, 1), WQVector(0, 0, 0.5), WQVector(1, 1, 1),
                               WQVector(1, 1, 1)};
    int aiConnects[6] = {0, 1, 2, 3, 4, 3};
    WQMergeCoincidentPolygonNodes(aiConnects, 6, nodes, 5);
    EXPECT_EQ(0, aiConnects[0]);
    EXPECT_EQ(2, aiConnects[2]);
    // Which of the equal nodes stands for the group is left open, so the test accepts any of the
    // three and then requires the others to agree with it.
    EXPECT_TRUE(aiConnects[1] == 1 || aiConnects[1] == 3 || aiConnects[1] == 4);
    for (int i : {3, 4, 5})
        EXPECT_EQ(aiConnects[1], aiConnects[i]);

    // Nodes 0 and 1 compare equal, but node 2 lies between them in the x-y-z order.
    const WQVector split[3] = {WQVector(1, 0, 0), WQVector(1 + 1e-13, 0, 0), WQVector(1 + 5e-14, 0, 5)};
    // Guards the check below: it means something only while these two nodes count as equal.
    ASSERT_TRUE(split[0].Equals(split[1]));
    int aiSplit[3] = {0, 1, 2};
    WQMergeCoincidentPolygonNodes(aiSplit, 3, split, 3);
    // Sorted by x the order is 0, 2, 1. Node 2 differs in z by 5 and separates the two equal
    // nodes, so they are not neighbours and stay apart.
    EXPECT_EQ((std::vector<int>{0, 1, 2}), std::vector<int>(aiSplit, aiSplit + 3));
    int aiPair[3] = {1, 0, 1};
    // With a node count of 2, node 2 takes no part in the sorting. Nodes 0 and 1 become neighbours
    // and are merged.
    WQMergeCoincidentPolygonNodes(aiPair, 3, split, 2);
    EXPECT_EQ(aiPair[0], aiPair[1]);
    EXPECT_EQ(aiPair[0], aiPair[2]);

    int aiNone[1] = {7};
    WQMergeCoincidentPolygonNodes(aiNone, 1, nodes, 0);
    EXPECT_EQ(7, aiNone[0]);
    EXPECT_RVK_ASSERT(WQMergeCoincidentPolygonNodes(nullptr, 1, nodes, 1), "piPolygons && pNodes");
    EXPECT_RVK_ASSERT(WQMergeCoincidentPolygonNodes(aiNone, -1, nodes, 1), "iNumConnects >= 0 && iNumNodes >= 0");

    // Within a tolerance, sorted by z first.
    const WQVector close[3] = {WQVector(0, 0, 0), WQVector(5, 5, 0.001), WQVector(0.0005, 0, 0.0004)};
    int aiClose[3] = {0, 1, 2};
    const int aiOrder[3] = {2, 0, 1};
    // The order 2, 0, 1 sorts by z, then x, then y, which makes nodes 0 and 2 neighbours at z = 0
    // and 0.0004. They are about 0.00064 apart, within 0.001, so connect 2 becomes 0. Node 1 is
    // far away in x and y.
    WQMergePolygonNodesWithinTolerance(aiClose, 3, close, 3, 0.001, aiOrder);
    EXPECT_EQ((std::vector<int>{0, 1, 0}), std::vector<int>(aiClose, aiClose + 3));
    int aiTight[3] = {0, 1, 2};
    // At 0.0005 the same pair is too far apart: the distance of about 0.00064 is larger.
    WQMergePolygonNodesWithinTolerance(aiTight, 3, close, 3, 0.0005, aiOrder);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), std::vector<int>(aiTight, aiTight + 3));
}

TEST(WQGeometryMath, RemoveDuplicateConnects)
{
    struct Case { std::vector<int> in; bool bClosed; std::vector<int> out; };
    // In a closed list, neighbouring repeats go and the last entry is compared with the first, so
    // 4 4 7 9 9 4 shrinks to 4 7 9. The open form of that list comes back unchanged. A list with
    // one distinct number gives nothing in either mode, while two distinct numbers are kept.
    const Case cases[] = {
        {{4, 4, 7, 9, 9, 4}, true, {4, 7, 9}},
        {{4, 4, 7, 9, 9, 4}, false, {4, 4, 7, 9, 9, 4}},
        {{4, 7, 4, 4}, true, {4, 7}},
        {{4, 4, 4}, true, {}},
        {{4, 4, 4}, false, {}},
        {{4}, true, {}},
        {{4}, false, {}},
        {{1, 2, 3}, true, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        std::vector<int> out(c.in.size() + 1, -7);
        const int n = WQRemoveDuplicateConnects(c.in.data(), static_cast<int>(c.in.size()), c.bClosed, out.data());
        // Must stop the test on a mismatch, because the count is used next to build a range from
        // the output.
        ASSERT_EQ(static_cast<int>(c.out.size()), n);
        EXPECT_EQ(c.out, std::vector<int>(out.begin(), out.begin() + n));

        // In place gives the same.
        std::vector<int> inPlace(c.in);
        // Input and output may be the same array, so an entry must be read before its place is
        // written.
        EXPECT_EQ(n, WQRemoveDuplicateConnects(inPlace.data(), static_cast<int>(inPlace.size()), c.bClosed,
                                               inPlace.data()));
        EXPECT_EQ(c.out, std::vector<int>(inPlace.begin(), inPlace.begin() + n));
    }
    int x = 0;
    EXPECT_RVK_ASSERT(WQRemoveDuplicateConnects(nullptr, 2, true, &x), "piConn && piRetConn");
    EXPECT_RVK_ASSERT(WQRemoveDuplicateConnects(&x, -1, true, &x), "iNumConn >= 0");
}

TEST(WQGeometryMath, RemoveDuplicatePolygonConnects)
{
    // Three polygons: a quad with a repeated corner, a degenerate one and a clean triangle.
    int aiConn[] = {1, 1, 2, 3, 5, 5, 5, 6, 7, 8};
    unsigned char aubCounts[] = {4, 3, 3};
    int iNumConnects = -1;
    int iNumPolygons = -1;
    // The quad 1 1 2 3 shrinks to 1 2 3, the polygon 5 5 5 vanishes and 6 7 8 stays, so 10
    // connects become 6 and 3 polygons become 2.
    EXPECT_TRUE(WQRemoveDuplicatePolygonConnects(aiConn, 10, aubCounts, 3, true, &iNumConnects, &iNumPolygons));
    EXPECT_EQ(6, iNumConnects);
    EXPECT_EQ(2, iNumPolygons);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 6, 7, 8}), std::vector<int>(aiConn, aiConn + 6));
    EXPECT_EQ(3, aubCounts[0]);
    // The counts close up together with the connects: this entry now belongs to the triangle that
    // was third.
    EXPECT_EQ(3, aubCounts[1]);

    int aiClean[] = {1, 2, 3};
    unsigned char aubClean[] = {3};
    // False means that nothing was removed. Both totals are still written, so callers can use them
    // in either case.
    EXPECT_FALSE(WQRemoveDuplicatePolygonConnects(aiClean, 3, aubClean, 1, true, &iNumConnects, &iNumPolygons));
    EXPECT_EQ(3, iNumConnects);
    EXPECT_EQ(1, iNumPolygons);

    EXPECT_RVK_ASSERT(WQRemoveDuplicatePolygonConnects(aiClean, 3, nullptr, 1, true, &iNumConnects, &iNumPolygons),
                      "piConn && pubNumPolyVerts");
    EXPECT_RVK_ASSERT(WQRemoveDuplicatePolygonConnects(aiClean, 3, aubClean, 1, true, nullptr, &iNumPolygons),
                      "piNumRetConnects && piNumRetPolygons");
    EXPECT_RVK_ASSERT(WQRemoveDuplicatePolygonConnects(aiClean, 3, aubClean, -1, true, &iNumConnects, &iNumPolygons),
                      "iNumConnects >= 0 && iNumPolygons >= 0");
    // Vertex counts that reach past the connects are refused, not read.
    unsigned char aubTooMany[] = {4};
    // A count of 4 starting at connect 0 would need 0 + 4 <= 3, so the call stops before reading
    // past the array.
    EXPECT_RVK_ASSERT(WQRemoveDuplicatePolygonConnects(aiClean, 3, aubTooMany, 1, true, &iNumConnects, &iNumPolygons),
                      "iRead + iNumVerts <= iNumConnects");
}

}  // namespace
