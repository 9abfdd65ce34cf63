/*
 * Checks the plane a*x + b*y + c*z + d = 0: building, measuring, fitting, comparing, transforming,
 * projecting and intersecting. MakePlane writes the coefficients directly, so tests can use
 * normals that are not unit length, while the Set overloads and SetFromPolygon derive them. A zero
 * normal stands for an invalid plane, and failed constructions end there. Outputs are often preset
 * to odd values such as (9, 9, 9) to show whether a failing call cleared them or left them alone.
 */
#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "WQOLinAlgebra.h"
#include "WQOPlane.h"
#include "WQOVectorArray.h"

namespace {

const double kLargest = 1.7976931348623157e308;

void ExpectPlane(const WQPlane& p, double a, double b, double c, double d)
{
    // EXPECT_DOUBLE_EQ allows a few units in the last place, which is next to nothing around zero;
    // results that round near zero need EXPECT_NEAR.
    EXPECT_DOUBLE_EQ(a, p.a);
    EXPECT_DOUBLE_EQ(b, p.b);
    EXPECT_DOUBLE_EQ(c, p.c);
    EXPECT_DOUBLE_EQ(d, p.d);
}

void ExpectVector(const WQVector& expected, const WQVector& v)
{
    EXPECT_NEAR(expected.x, v.x, 1e-12);
    EXPECT_NEAR(expected.y, v.y, 1e-12);
    EXPECT_NEAR(expected.z, v.z, 1e-12);
}

WQPlane MakePlane(double a, double b, double c, double d)
{
    WQPlane p;
    p.a = a;
    p.b = b;
    p.c = c;
    p.d = d;
    return p;
}

TEST(WQPlane, DefaultIsInvalidWithUndefinedDistances)
{
    WQPlane p;
    ExpectPlane(p, 0, 0, 0, 0);
    EXPECT_FALSE(p.IsValid());
    // Without a normal there is no length to divide by, so the distances return this marker value.
    EXPECT_EQ(kLargest, p.SignedDistance(WQVector(1, 2, 3)));
    EXPECT_EQ(kLargest, p.DistanceFromOrigin());
    WQVector n(5, 5, 5);
    EXPECT_FALSE(p.GetNormal(&n));
    // A failing GetNormal clears its output instead of leaving the old (5, 5, 5).
    EXPECT_TRUE(n == WQVector(0, 0, 0));
    // Validity has no tolerance. A test on the squared length would fail here, since 1e-600
    // underflows to zero.
    EXPECT_TRUE(MakePlane(0, 0, -1e-300, 0).IsValid());
}

TEST(WQPlane, PointAndNormalGiveUnitNormalAndDistances)
{
    WQPlane p;
    p.Set(WQVector(0, 0, 5), WQVector(0, 0, 2));
    // The normal is scaled to unit length first, so d = -(1 * 5) = -5.
    ExpectPlane(p, 0, 0, 1, -5);
    EXPECT_DOUBLE_EQ(2.0, p.SignedDistance(WQVector(1, 1, 7)));
    EXPECT_DOUBLE_EQ(-5.0, p.SignedDistance(WQVector(0, 0, 0)));
    // This distance is positive although the origin lies on the negative side, where
    // SignedDistance gives -5.
    EXPECT_DOUBLE_EQ(5.0, p.DistanceFromOrigin());
    WQVector q;
    p.GetPoint(&q);
    ExpectVector(WQVector(0, 0, 5), q);

    // A vanishing normal gives the invalid zero normal.
    p.Set(WQVector(1, 2, 3), WQVector(0, 0, 1e-31));
    // Set treats a length of 1e-31 as zero, unlike IsValid, which accepts far smaller coefficients
    // that were assigned directly.
    EXPECT_FALSE(p.IsValid());
}

TEST(WQPlane, ThreePointsKeepTheCrossProductLength)
{
    WQPlane p;
    p.Set(WQVector(0, 0, 0), WQVector(1, 0, 0), WQVector(0, 1, 0));
    ExpectPlane(p, 0, 0, 1, 0);

    p.Set(WQVector(0, 0, 0), WQVector(2, 0, 0), WQVector(0, 2, 0));
    // The edges (2, 0, 0) and (0, 2, 0) have the cross product (0, 0, 4). SignedDistance divides
    // by that length, 4 / 4 = 1, while Value returns the raw 4.
    ExpectPlane(p, 0, 0, 4, 0);
    EXPECT_DOUBLE_EQ(1.0, p.SignedDistance(WQVector(0, 0, 1)));
    EXPECT_DOUBLE_EQ(4.0, p.Value(WQVector(0, 0, 1)));

    p.Set(WQVector(1, 1, 1), WQVector(2, 1, 3), WQVector(3, 1, 5));  // collinear
    // The edges (1, 0, 2) and (2, 0, 4) are parallel, so their cross product vanishes and d is
    // zero with it.
    ExpectPlane(p, 0, 0, 0, 0);

    p.Set(WQVector(0, 0, 3), WQVector(2, 0, 3), WQVector(0, 2, 3));
    p.Normalize();
    // Before normalising the plane is (0, 0, 4, -12); d must be divided along with the normal.
    ExpectPlane(p, 0, 0, 1, -3);
    WQPlane zero;
    zero.Normalize();  // no division by zero
    ExpectPlane(zero, 0, 0, 0, 0);
    // Flipping negates d too, so the same points stay on the plane and only its sides swap.
    p.Flip();
    ExpectPlane(p, 0, 0, -1, 3);
}

TEST(WQPlane, PolygonFitFollowsTheWinding)
{
    WQVectorArray square;
    square.Append(WQVector(0, 0, 1));
    square.Append(WQVector(1, 0, 1));
    square.Append(WQVector(1, 1, 1));
    square.Append(WQVector(0, 1, 1));
    WQPlane p;
    EXPECT_TRUE(p.SetFromPolygon(square));
    // Seen from +z the square runs counter-clockwise, which gives the normal +z.
    ExpectPlane(p, 0, 0, 1, -1);

    square.Reverse();
    EXPECT_TRUE(p.SetFromPolygon(square));
    ExpectPlane(p, 0, 0, -1, 1);

    // A tilted triangle passes through its centroid.
    WQVectorArray tri;
    tri.Append(WQVector(3, 0, 0));
    tri.Append(WQVector(0, 3, 0));
    tri.Append(WQVector(0, 0, 3));
    EXPECT_TRUE(p.SetFromPolygon(tri));
    EXPECT_NEAR(0.0, p.Value(WQVector(1, 1, 1)), 1e-12);
    EXPECT_NEAR(1.0, p.a * p.a + p.b * p.b + p.c * p.c, 1e-12);
    EXPECT_GT(p.a, 0.0);

    WQVectorArray empty;
    // Nonzero coefficients beforehand prove that a failed fit resets the plane.
    p = MakePlane(1, 2, 3, 4);
    EXPECT_FALSE(p.SetFromPolygon(empty));
    ExpectPlane(p, 0, 0, 0, 0);

    WQVectorArray line;
    line.Append(WQVector(0, 0, 0));
    line.Append(WQVector(1, 1, 1));
    p = MakePlane(1, 2, 3, 4);
    EXPECT_FALSE(p.SetFromPolygon(line));
    ExpectPlane(p, 0, 0, 0, 0);
}

TEST(WQPlane, EqualityComparesNormalisedPlanes)
{
    EXPECT_TRUE(MakePlane(0, 0, 2, -2) == MakePlane(0, 0, 1, -1));
    EXPECT_FALSE(MakePlane(0, 0, 1, -1) == MakePlane(0, 0, -1, 1));
    EXPECT_FALSE(MakePlane(0, 0, 1, -1) == MakePlane(0, 0, 1, -1.001));
    // The tolerance on d lies between 1e-13, accepted here, and 1e-3, rejected above.
    EXPECT_TRUE(MakePlane(0, 0, 1, -1) == MakePlane(0, 0, 1, -1.0000000000001));
}

TEST(WQPlane, TransformMovesPointAndNormal)
{
    WQPlane p = MakePlane(0, 0, 2, -2);  // z = 1, normal not unit
    WQMatrix4 m;
    m.SetIdentity();
    m.Translate(0, 0, 3);
    p.Transform(m);
    // The plane z = 1 moves to z = 4, and the result comes out with a unit normal.
    ExpectPlane(p, 0, 0, 1, -4);

    // A quarter turn about x takes the normal +z to -y (row vectors, y' = -z).
    WQMatrix4 r;
    r.SetIdentity();
    r[1][1] = 0;
    r[1][2] = 1;
    r[2][1] = -1;
    r[2][2] = 0;
    WQPlane q = MakePlane(0, 0, 1, -1);
    q.Transform(r);
    EXPECT_NEAR(0.0, q.a, 1e-15);
    EXPECT_NEAR(-1.0, q.b, 1e-15);
    EXPECT_NEAR(0.0, q.c, 1e-15);
    // The plane z = 1 becomes y = -1, which is -y - 1 = 0, so d stays -1.
    EXPECT_NEAR(-1.0, q.d, 1e-15);
    EXPECT_NEAR(0.0, q.Value(WQVector(5, -1, 7)), 1e-15);
}

TEST(WQPlane, OrientationAndProjections)
{
    WQVector o;
    MakePlane(1, 0, 0, 0).GetOrientation(&o);
    // The x axis is the normal here and projects to nothing, so y is used instead.
    ExpectVector(WQVector(0, 1, 0), o);
    MakePlane(0, 0, 1, 0).GetOrientation(&o);
    ExpectVector(WQVector(1, 0, 0), o);
    MakePlane(1, 1, 0, 0).GetOrientation(&o);  // projection of x onto the plane, not normalised
    // With n = (1, 1, 0) / sqrt(2), x - (x.n)n = (1, 0, 0) - (0.5, 0.5, 0).
    ExpectVector(WQVector(0.5, -0.5, 0), o);

    const WQPlane p = MakePlane(0, 0, 1, -5);
    WQVector v(7, 7, 7);
    EXPECT_TRUE(p.ProjectVector(WQVector(3, 4, 9), &v));
    // Vectors lose their normal part and ignore d, so z becomes 0; the point below lands on z = 5.
    ExpectVector(WQVector(3, 4, 0), v);
    v.Set(7, 7, 7);
    EXPECT_FALSE(p.ProjectVector(WQVector(0, 0, 2), &v));  // along the normal
    // On failure the output keeps its old value.
    EXPECT_TRUE(v == WQVector(7, 7, 7));

    p.ProjectPoint(WQVector(3, 4, 9), &v);
    ExpectVector(WQVector(3, 4, 5), v);
    p.ProjectPoint(WQVector(0, 0, -2), &v);  // on the normal through the plane's point
    ExpectVector(WQVector(0, 0, 5), v);
}

TEST(WQPlane, IntersectionLine)
{
    const WQPlane z0 = MakePlane(0, 0, 1, 0);
    const WQPlane x1 = MakePlane(1, 0, 0, -1);
    WQVector point;
    WQVector dir;
    EXPECT_TRUE(z0.Intersect(x1, &point, &dir));
    ExpectVector(WQVector(1, 0, 0), point);
    // The direction is the cross product of this normal with the other, (0, 0, 1) x (1, 0, 0), so
    // swapping the planes reverses it.
    ExpectVector(WQVector(0, 1, 0), dir);

    // Each choice of component gives a point on both planes.
    struct Case { WQPlane a, b; };
    const Case cases[] = {
        {MakePlane(1, 0, 0, -2), MakePlane(0, 1, 0, -3)},  // along z
        {MakePlane(1, 0, 0, -2), MakePlane(0, 0, 1, -3)},  // along y
        {MakePlane(0, 1, 0, -2), MakePlane(0, 0, 1, -3)},  // along x
    };
    for (const Case& c : cases)
    {
        // A leftover (9, 9, 9) lies on none of these planes, so a point that was not written fails
        // the checks.
        point.Set(9, 9, 9);
        EXPECT_TRUE(c.a.Intersect(c.b, &point, nullptr));
        EXPECT_NEAR(0.0, c.a.Value(point), 1e-12);
        EXPECT_NEAR(0.0, c.b.Value(point), 1e-12);
    }

    point.Set(9, 9, 9);
    dir.Set(9, 9, 9);
    // Opposite normals are parallel too, so there is no line and both outputs stay untouched.
    EXPECT_FALSE(z0.Intersect(MakePlane(0, 0, -2, 5), &point, &dir));
    EXPECT_TRUE(point == WQVector(9, 9, 9));
    EXPECT_TRUE(dir == WQVector(9, 9, 9));
}

TEST(WQPlane, PointPlaneDistanceAndAssertions)
{
    // The arguments are normal, point on the plane, then the measured point: along y that is 2 - 5
    // = -3, and the offsets of 4 in x and z do not count.
    EXPECT_DOUBLE_EQ(-3.0, WQPointPlaneDistance(WQVector(0, 1, 0), WQVector(0, 5, 0), WQVector(4, 2, 4)));

    const WQPlane p = MakePlane(0, 0, 1, 0);
    // These outputs are required, unlike the direction of Intersect, which may be null.
    EXPECT_RVK_ASSERT(p.GetNormal(nullptr), "pNormal");
    EXPECT_RVK_ASSERT(p.GetPoint(nullptr), "pPoint");
    EXPECT_RVK_ASSERT(p.GetOrientation(nullptr), "pOrientation");
    EXPECT_RVK_ASSERT(p.ProjectVector(WQVector(1, 0, 0), nullptr), "pProjected");
    EXPECT_RVK_ASSERT(p.ProjectPoint(WQVector(1, 0, 0), nullptr), "pProjected");
}

}  // namespace
