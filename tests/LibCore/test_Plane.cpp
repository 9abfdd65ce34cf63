/*
 * Checks planes stored as the coefficients of A*x + B*y + C*z + D = 0, with a normal that need not
 * have unit length. The tests build planes from coefficients, points or a normal, then ask for
 * distances, sides, projections and intersections, and finally transform them. A refused operation
 * has to leave the plane and the output arguments alone, so outputs are often preset to (9, 9, 9)
 * and compared afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "rvkArray.h"
#include "rvkMatrix4.h"
#include "rvkPlane.h"

namespace {

using rvk::Plane;
using rvk::Vec3d;

void expectPlane(const Plane& p, double a, double b, double c, double d)
{
    EXPECT_EQ(a, p.A());
    EXPECT_EQ(b, p.B());
    EXPECT_EQ(c, p.C());
    EXPECT_EQ(d, p.D());
}

// For results that may go through a square root or trigonometry, where the exact comparison of
// expectPlane() would be too strict.
void expectNear(const Vec3d& expected, const Vec3d& actual, double tol = 1e-12)
{
    EXPECT_NEAR(expected.x(), actual.x(), tol);
    EXPECT_NEAR(expected.y(), actual.y(), tol);
    EXPECT_NEAR(expected.z(), actual.z(), tol);
}

TEST(PlaneTest, DistancesOfAnUnnormalizedPlane)
{
    const Plane p(0, 0, 2, -4);
    EXPECT_TRUE(p.isValid());
    // The plane equation gives 2*5 - 4 = 6, and dividing by the normal's length 2 gives 3.
    EXPECT_EQ(3.0, p.distance(Vec3d(0, 0, 5)));
    EXPECT_EQ(6.0, p.distanceSquared(Vec3d(0, 0, 5)));  // scaled by |n|, not squared
    EXPECT_EQ(2.0, p.distanceToOrigin());
    EXPECT_EQ(Vec3d(0, 0, 2), p.pointInPlane());
    EXPECT_EQ(Vec3d(0, 0, 2), p.normal());
    EXPECT_EQ(Plane::FRONT, p.side(Vec3d(0, 0, 5)));
    EXPECT_EQ(Plane::ON, p.side(Vec3d(3, -1, 2)));
    EXPECT_EQ(Plane::BACK, p.side(Vec3d(0, 0, 1.9)));
}

TEST(PlaneTest, ConstructionAndComparison)
{
    const Plane zero;
    expectPlane(zero, 0, 0, 0, 0);
    EXPECT_FALSE(zero.isValid());

    const Plane dOnly(0, 0, 0, 5);  // stored unchecked
    expectPlane(dOnly, 0, 0, 0, 5);
    EXPECT_FALSE(dOnly.isValid());

    EXPECT_TRUE(Plane(1, 2, 3, 4) == Plane(1, 2, 3, 4));
    EXPECT_TRUE(Plane(1, 2, 3, 4) != Plane(1, 2, 3, 4.5));
    EXPECT_FALSE(Plane(1, 2, 3, 4) != Plane(1, 2, 3, 4));

    Plane p;
    p.set(0, 1, 0, -2);
    expectPlane(p, 0, 1, 0, -2);
    EXPECT_RVK_ASSERT_STATEMENT(p.set(0, 0, 0, 1), "!(A == 0.0 && B == 0.0 && C == 0.0)");
    expectPlane(p, 0, 1, 0, -2);

    // Negating all four coefficients keeps the same points and swaps front and back.
    p.flip();
    expectPlane(p, 0, -1, 0, 2);

    // A copy is a new object; assignment keeps the target's count.
    rvk::ref<Plane> held = new Plane(1, 0, 0, 0);
    *held = p;
    EXPECT_EQ(1, held->refCount());
    expectPlane(*held, 0, -1, 0, 2);
    const Plane copy(*held);
    EXPECT_EQ(0, copy.refCount());
}

TEST(PlaneTest, SetFromPointsAndNormal)
{
    Plane p(1, 2, 3, 4);
    EXPECT_FALSE(p.setFromPointAndNormal(Vec3d(1, 1, 1), Vec3d(0, 0, 0)));
    expectPlane(p, 1, 2, 3, 4);
    // The points lie on one line, so their edges have a zero cross product and give no normal.
    EXPECT_FALSE(p.setFromPoints(Vec3d(0, 0, 0), Vec3d(1, 0, 0), Vec3d(2, 0, 0)));
    expectPlane(p, 1, 2, 3, 4);

    ASSERT_TRUE(p.setFromPointAndNormal(Vec3d(0, 0, 1), Vec3d(0, 0, 5)));
    expectPlane(p, 0, 0, 5, -5);

    // The edges (2, 0, 0) and (0, 3, 0) have the cross product (0, 0, 6), and D = -(6*1) = -6;
    // nothing is normalized.
    ASSERT_TRUE(p.setFromPoints(Vec3d(0, 0, 1), Vec3d(2, 0, 1), Vec3d(0, 3, 1)));
    expectPlane(p, 0, 0, 6, -6);

    // With no earlier coefficients to keep, a failed factory returns the all-zero plane.
    expectPlane(Plane::createFromPoints(Vec3d(0, 0, 0), Vec3d(1, 0, 0), Vec3d(2, 0, 0)), 0, 0, 0, 0);
    expectPlane(Plane::createFromPointAndNormal(Vec3d(1, 0, 0), Vec3d(0, 0, 0)), 0, 0, 0, 0);
    expectPlane(Plane::createFromPointAndNormal(Vec3d(1, 0, 0), Vec3d(2, 0, 0)), 2, 0, 0, -2);
}

TEST(PlaneTest, InvalidPlaneRefusesNormalOperations)
{
    const Plane p;
    Vec3d out;
    EXPECT_RVK_ASSERT_STATEMENT(p.normal(), "!normal.isZero()");
    EXPECT_RVK_ASSERT_STATEMENT(p.distance(Vec3d(0, 0, 0)), "factor > 0.0");
    EXPECT_RVK_ASSERT_STATEMENT(p.distanceToOrigin(), "factor > 0.0");
    EXPECT_RVK_ASSERT_STATEMENT(p.pointInPlane(), "factor > 0.0");
    EXPECT_RVK_ASSERT_STATEMENT(p.projectVector(Vec3d(1, 0, 0), &out), "!normal.isZero()");
    // Both operands need a normal, so the invalid plane is tried on each side.
    EXPECT_RVK_ASSERT_STATEMENT(p.intersect(Plane(0, 0, 1, 0), &out, nullptr), "!normal.isZero()");
    EXPECT_RVK_ASSERT_STATEMENT(Plane(0, 0, 1, 0).intersect(p, &out, nullptr), "!normal.isZero()");
    Plane q;
    EXPECT_RVK_ASSERT_STATEMENT(q.transform(rvk::Mat4d()), "!normal.isZero()");

    EXPECT_RVK_ASSERT_STATEMENT(Plane(0, 0, 1, 0).projectVector(Vec3d(1, 0, 0), nullptr), "projectedVector");
    EXPECT_RVK_ASSERT_STATEMENT(Plane(0, 0, 1, 0).intersect(Plane(1, 0, 0, 0), nullptr, nullptr), "point");
}

TEST(PlaneTest, Projections)
{
    const Plane z0(0, 0, 1, 0);
    Vec3d out(9, 9, 9);
    // A vector along the normal has no part in the plane, so the call fails and out keeps its
    // preset.
    EXPECT_FALSE(z0.projectVector(Vec3d(0, 0, 3), &out));
    EXPECT_EQ(Vec3d(9, 9, 9), out);
    ASSERT_TRUE(z0.projectVector(Vec3d(1, 2, 3), &out));
    expectNear(Vec3d(1, 2, 0), out);

    const Plane z2(0, 0, 2, -4);
    // The distance is (2*7 - 4) / 2 = 5, and going back 5 along the unit normal takes z from 7 to
    // 2.
    expectNear(Vec3d(1, -2, 2), z2.projectPoint(Vec3d(1, -2, 7)));
    EXPECT_EQ(Vec3d(0, 0, 2), z2.projectPoint(Vec3d(0, 0, -3)));  // on the normal through the plane point
}

TEST(PlaneTest, IntersectionLineOfTwoPlanes)
{
    struct Case
    {
        const char* what;
        Plane a, b;
        Vec3d point, direction;
    };
    // The direction is the unit cross product of the normals, a first: (2, 0, 0) x (0, 0, 4) = (0,
    // -8, 0) becomes (0, -1, 0). The point is the one whose coordinate along the line is 0.
    const Case cases[] = {
        {"z=0 and x=0, solved in y", Plane(0, 0, 1, 0), Plane(1, 0, 0, 0), Vec3d(0, 0, 0), Vec3d(0, 1, 0)},
        {"x=1 and y=2, solved in z", Plane(1, 0, 0, -1), Plane(0, 1, 0, -2), Vec3d(1, 2, 0), Vec3d(0, 0, 1)},
        {"y=1 and z=3, solved in x", Plane(0, 1, 0, -1), Plane(0, 0, 1, -3), Vec3d(0, 1, 3), Vec3d(1, 0, 0)},
        {"unnormalized", Plane(2, 0, 0, -2), Plane(0, 0, 4, -8), Vec3d(1, 0, 2), Vec3d(0, -1, 0)},
    };
    for (const Case& c : cases)
    {
        Vec3d point, direction;
        ASSERT_TRUE(c.a.intersect(c.b, &point, &direction)) << c.what;
        expectNear(c.point, point);
        expectNear(c.direction, direction);
        // The point lies in both planes.
        EXPECT_NEAR(0.0, c.a.distance(point), 1e-12) << c.what;
        EXPECT_NEAR(0.0, c.b.distance(point), 1e-12) << c.what;
    }

    Vec3d point(9, 9, 9), direction(9, 9, 9);
    EXPECT_FALSE(Plane(0, 0, 1, 0).intersect(Plane(0, 0, 2, -4), &point, &direction));
    EXPECT_EQ(Vec3d(9, 9, 9), point);
    EXPECT_EQ(Vec3d(9, 9, 9), direction);
    EXPECT_TRUE(Plane(0, 0, 1, 0).intersect(Plane(1, 0, 0, 0), &point, nullptr));
}

TEST(PlaneTest, SegmentCrossing)
{
    const Plane z0(0, 0, 1, 0);
    struct Case
    {
        Vec3d from, to;
        bool hit;
        Vec3d point;
    };
    // With from and to at signed distances d1 and d2, the crossing is at t = d1 / (d1 - d2) and
    // counts only within the segment: 1 and -1 give 0.5, 1 and 0.5 give 2. t = 1 is still a hit.
    // Segments in the plane or parallel to it divide by zero and must be refused.
    const Case cases[] = {
        {Vec3d(0, 0, 1), Vec3d(0, 0, -1), true, Vec3d(0, 0, 0)},
        {Vec3d(0, 0, 1), Vec3d(0, 0, 0.5), false, Vec3d()},  // t = 2
        {Vec3d(1, 1, 1), Vec3d(1, 1, 0), true, Vec3d(1, 1, 0)},  // end on the plane
        {Vec3d(0, 0, 0), Vec3d(1, 0, 0), false, Vec3d()},     // in the plane: 0 / 0
        {Vec3d(0, 0, 1), Vec3d(1, 0, 1), false, Vec3d()},     // parallel: infinite t
    };
    for (const Case& c : cases)
    {
        Vec3d point(9, 9, 9);
        EXPECT_EQ(c.hit, z0.rayIntersect(c.from, c.to, &point));
        EXPECT_EQ(c.hit ? c.point : Vec3d(9, 9, 9), point);
    }
    EXPECT_TRUE(z0.rayIntersect(Vec3d(0, 0, 1), Vec3d(0, 0, -1), nullptr));
}

TEST(PlaneTest, SideOfPointSets)
{
    const Plane z0(0, 0, 1, 0);
    rvk::Array<Vec3d> none;
    EXPECT_EQ(Plane::ON, z0.side(none));

    auto sideOf = [&z0](std::initializer_list<Vec3d> pts) {
        rvk::ref<rvk::Array<Vec3d>> a = new rvk::Array<Vec3d>(pts.begin(), pts.size());
        return z0.side(*a);
    };
    // Points on the plane do not count against a side; BOTH needs one point in front and one
    // behind.
    EXPECT_EQ(Plane::FRONT, sideOf({Vec3d(0, 0, 1), Vec3d(0, 0, 0), Vec3d(0, 0, 2)}));
    EXPECT_EQ(Plane::BACK, sideOf({Vec3d(0, 0, -1), Vec3d(5, 5, 0)}));
    EXPECT_EQ(Plane::BOTH, sideOf({Vec3d(0, 0, -1), Vec3d(0, 0, 1)}));
    EXPECT_EQ(Plane::ON, sideOf({Vec3d(0, 0, 0), Vec3d(7, 8, 0)}));
    // NaN is neither above nor below zero, so the point counts as ON.
    EXPECT_EQ(Plane::ON, z0.side(Vec3d(0, 0, std::nan(""))));
}

TEST(PlaneTest, Transform)
{
    Plane p(0, 0, 1, -1);  // z = 1
    p.transform(rvk::Mat4d::fromTranslation(Vec3d(0, 0, 2)));
    EXPECT_EQ(3.0, p.distanceToOrigin());
    EXPECT_EQ(Vec3d(0, 0, 1), p.normal());

    // A quarter turn about x takes +z to -y, so the plane z = 3 becomes y = -3, which holds the
    // point (5, -3, 0).
    p.transform(rvk::Mat4d::fromRotation(Vec3d(1, 0, 0), std::acos(-1.0) / 2));  // z -> y
    EXPECT_NEAR(0.0, p.distance(Vec3d(5, -3, 0)), 1e-12);
    expectNear(Vec3d(0, -1, 0), p.normal());

    // A normal that collapses leaves the plane as it was.
    Plane q(0, 0, 1, -1);
    // Scaling z by 0 turns the normal (0, 0, 1) into a zero vector.
    q.transform(rvk::Mat4d::fromScaling(Vec3d(1, 1, 0)));
    expectPlane(q, 0, 0, 1, -1);
}

}  // namespace
