/*
 * Covers a picking ray: intersection with triangles, quads, planes, boxes, points and lines, and
 * the two optional records that change the outcome. Distance limits discard hits that are too near
 * or too far, and pixel size information gives points and lines a thickness so that they can be
 * hit at all. Both records are absent on a new ray, are read through pointers that are then null,
 * and have to follow the ray through copying, assignment and transformation. Expected misses are
 * also checked for leaving the output points alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "rvkBoundingBox.h"
#include "rvkMatrix4.h"
#include "rvkPlane.h"
#include "rvkRay.h"
#include "rvkString.h"

namespace {

using rvk::BoundingBox;
using rvk::Ray;
using rvk::RayDistanceLimits;
using rvk::RayPixelSizeInfo;
using rvk::Vec3d;

// The value that stands for a limit that is not set.
const double DMAX = std::numeric_limits<double>::max();

void expectNear(const Vec3d& expected, const Vec3d& actual, double tol = 1e-12)
{
    EXPECT_NEAR(expected.x(), actual.x(), tol);
    EXPECT_NEAR(expected.y(), actual.y(), tol);
    EXPECT_NEAR(expected.z(), actual.z(), tol);
}

// Looks along -z unless told otherwise. The ray is returned by value, and several tests call an
// intersection method directly on the temporary.
Ray makeRay(const Vec3d& origin, const Vec3d& direction = Vec3d(0, 0, -1))
{
    Ray ray;
    ray.setOrigin(origin);
    ray.setDirection(direction);
    return ray;
}

TEST(RayTest, DefaultsAndDirection)
{
    Ray ray;
    EXPECT_EQ(Vec3d(0, 0, 0), ray.origin());
    EXPECT_EQ(Vec3d(0, 0, -1), ray.direction());
    EXPECT_EQ(nullptr, ray.distanceLimits());
    EXPECT_EQ(nullptr, ray.pixelSizeInfo());

    // Directions are stored with unit length, so 5 becomes 1. A zero vector cannot be scaled to
    // that and is kept as zero; the intersection tests below treat such a ray as one that hits
    // nothing.
    ray.setDirection(Vec3d(0, 0, 5));
    EXPECT_EQ(Vec3d(0, 0, 1), ray.direction());
    ray.setDirection(Vec3d(0, 0, 0));
    EXPECT_EQ(Vec3d(0, 0, 0), ray.direction());
}

TEST(RayTest, DistanceLimitsStoreSquares)
{
    RayDistanceLimits limits;
    EXPECT_FALSE(limits.isActive());
    // An unset limit reads as the largest double in plain and squared form alike; it is not the
    // square root of that value in one of them.
    EXPECT_EQ(DMAX, limits.minimumDistance());
    EXPECT_EQ(DMAX, limits.maximumDistanceSquared());

    limits.setMinimumDistance(2);
    EXPECT_EQ(4.0, limits.minimumDistanceSquared());
    EXPECT_EQ(2.0, limits.minimumDistance());
    EXPECT_TRUE(limits.isActive());

    // A negative number, one whose square overflows (1e308) and a NaN are all stored as unset. The
    // first of them also shows that the valid limit of 2 is cleared and not kept.
    for (double bad : {-1.0, 1e308, std::nan("")})
    {
        limits.setMinimumDistance(bad);
        EXPECT_EQ(DMAX, limits.minimumDistanceSquared()) << bad;
        EXPECT_FALSE(limits.isActive()) << bad;
    }

    // The argument is a squared distance, so limits of 1 and 3 accept 1 to 9 with both ends
    // included: 9 passes and 9.5 does not.
    const RayDistanceLimits both(1, 3);
    EXPECT_FALSE(both.isWithinLimits(0.5));
    EXPECT_TRUE(both.isWithinLimits(1));
    EXPECT_TRUE(both.isWithinLimits(9));
    EXPECT_FALSE(both.isWithinLimits(9.5));
    EXPECT_TRUE(RayDistanceLimits().isWithinLimits(1e300));
}

TEST(RayTest, TriangleIntersection)
{
    const Vec3d a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    // The reversed flag hands over the corners as c, b, a; point is read just for the cases that
    // hit.
    struct Case
    {
        const char* what;
        Vec3d origin;
        Vec3d direction;
        bool reversed;
        bool hit;
        Vec3d point;
    };
    // The outside case has x + y = 1.2, beyond the slanted edge where the sum is 1. A point
    // exactly on an edge still counts as a hit.
    const Case cases[] = {
        {"inside", Vec3d(0.2, 0.2, 1), Vec3d(0, 0, -1), false, true, Vec3d(0.2, 0.2, 0)},
        {"inside, reversed vertices", Vec3d(0.2, 0.2, 1), Vec3d(0, 0, -1), true, true, Vec3d(0.2, 0.2, 0)},
        {"from below", Vec3d(0.2, 0.2, -1), Vec3d(0, 0, 1), false, true, Vec3d(0.2, 0.2, 0)},
        {"outside", Vec3d(0.6, 0.6, 1), Vec3d(0, 0, -1), false, false, Vec3d()},
        {"on an edge", Vec3d(0.5, 0, 1), Vec3d(0, 0, -1), false, true, Vec3d(0.5, 0, 0)},
        {"behind the origin", Vec3d(0.2, 0.2, -1), Vec3d(0, 0, -1), false, false, Vec3d()},
        {"parallel", Vec3d(0.2, 0.2, 1), Vec3d(1, 0, 0), false, false, Vec3d()},
        {"zero direction", Vec3d(0.2, 0.2, 1), Vec3d(0, 0, 0), false, false, Vec3d()},
    };
    for (const Case& k : cases)
    {
        const Ray ray = makeRay(k.origin, k.direction);
        Vec3d point(9, 9, 9), normal(9, 9, 9);
        const bool hit = k.reversed ? ray.triangleIntersect(c, b, a, &point, &normal)
                                    : ray.triangleIntersect(a, b, c, &point, &normal);
        // Stops at a wrong verdict, since the checks below would compare meaningless points.
        ASSERT_EQ(k.hit, hit) << k.what;
        // The variant with a sphere test in front may save work but must reach the same verdict,
        // here with both outputs left out.
        EXPECT_EQ(k.hit, ray.triangleIntersectWithSphereTest(a, b, c, nullptr, nullptr)) << k.what;
        if (k.hit)
        {
            expectNear(k.point, point);
            // The normal faces the origin, whatever the winding.
            EXPECT_EQ(k.direction.z() < 0 ? Vec3d(0, 0, 1) : Vec3d(0, 0, -1), normal) << k.what;
        }
        else
        {
            EXPECT_EQ(Vec3d(9, 9, 9), point) << k.what;
            EXPECT_EQ(Vec3d(9, 9, 9), normal) << k.what;
        }
    }

    // A degenerate triangle is never hit.
    EXPECT_FALSE(makeRay(Vec3d(0.5, 0, 1)).triangleIntersect(a, b, Vec3d(2, 0, 0), nullptr, nullptr));
}

TEST(RayTest, DistanceLimitsFilterHits)
{
    const Vec3d a(-1, -1, 0), b(1, -1, 0), c(0, 1, 0);

    Ray ray = makeRay(Vec3d(0, 0, 4));
    // A negative value leaves that side unset. The triangle is 4 units away and the maximum is 3,
    // so it is dropped; after the origin moves to z = 2 the same limits let it through.
    ray.setDistanceLimits(RayDistanceLimits(-1, 3));  // only a maximum
    EXPECT_FALSE(ray.triangleIntersect(a, b, c, nullptr, nullptr));
    ray.setOrigin(Vec3d(0, 0, 2));
    EXPECT_TRUE(ray.triangleIntersect(a, b, c, nullptr, nullptr));

    // The new record replaces the old one, so the maximum of 3 is gone. At distance 2 the triangle
    // and the plane are both nearer than 2.5.
    ray.setDistanceLimits(RayDistanceLimits(2.5, -1));  // only a minimum
    EXPECT_FALSE(ray.triangleIntersect(a, b, c, nullptr, nullptr));
    EXPECT_FALSE(ray.planeIntersect(rvk::Plane(0, 0, 1, 0), nullptr));

    ray.removeDistanceLimits();
    EXPECT_EQ(nullptr, ray.distanceLimits());
    EXPECT_TRUE(ray.triangleIntersect(a, b, c, nullptr, nullptr));
}

TEST(RayTest, SphereTestRejectsEarly)
{
    // The line passes the triangle's plane far away from its first corner.
    const Ray ray = makeRay(Vec3d(5, 5, 1));
    // The line keeps a distance of sqrt(50), about 7.07, from the centre, far more than the
    // radius.
    EXPECT_FALSE(ray.sphereIntersect(Vec3d(0, 0, 0), 1.0));
    // The check is against the endless line, and a radius of zero is enough when the line goes
    // exactly through the centre.
    EXPECT_TRUE(ray.sphereIntersect(Vec3d(5, 5, 10), 0.0));  // behind the origin counts
    EXPECT_FALSE(ray.triangleIntersectWithSphereTest(Vec3d(0, 0, 0), Vec3d(1, 0, 0), Vec3d(0, 1, 0), nullptr, nullptr));
}

TEST(RayTest, QuadIntersection)
{
    // A rectangle of 2 by 1. Its diagonal from q[0] to q[2] is y = x / 2, so (1.8, 0.9) lies right
    // on it and must not fall through between two halves.
    const Vec3d q[4] = {Vec3d(0, 0, 0), Vec3d(2, 0, 0), Vec3d(2, 1, 0), Vec3d(0, 1, 0)};
    Vec3d point;
    EXPECT_TRUE(makeRay(Vec3d(1.8, 0.9, 3)).quadIntersect(q[0], q[1], q[2], q[3], &point));
    expectNear(Vec3d(1.8, 0.9, 0), point);
    // Inside the quad but outside the triangle of its first three corners.
    EXPECT_TRUE(makeRay(Vec3d(0.2, 0.8, 3)).quadIntersect(q[0], q[1], q[2], q[3], nullptr));
    EXPECT_FALSE(makeRay(Vec3d(0.2, 0.8, 3)).triangleIntersect(q[0], q[1], q[2], nullptr, nullptr));
    EXPECT_FALSE(makeRay(Vec3d(1, 1.2, 3)).quadIntersect(q[0], q[1], q[2], q[3], nullptr));
    EXPECT_FALSE(makeRay(Vec3d(-0.1, 0.5, 3)).quadIntersect(q[0], q[1], q[2], q[3], nullptr));  // past the last edge
}

TEST(RayTest, PointIntersectionUsesPixelTolerance)
{
    Ray ray = makeRay(Vec3d(0, 0, 10));
    // A point has no extent, so without pixel size information even a ray straight through it
    // misses.
    EXPECT_FALSE(ray.pointIntersect(Vec3d(0, 0, 0), nullptr));  // no pick size

    ray.setPixelSizeInfo(RayPixelSizeInfo());  // 1 pixel, 1 unit per pixel
    // One pixel of one unit is the full width of the tolerance. Half of it is the radius, 0.5,
    // which lies between 0.4 and 0.6.
    EXPECT_TRUE(ray.pointIntersect(Vec3d(0.4, 0, 0), nullptr));
    EXPECT_FALSE(ray.pointIntersect(Vec3d(0.6, 0, 0), nullptr));

    Vec3d point;
    ASSERT_TRUE(ray.pointIntersect(Vec3d(0, 0, 0), &point));
    expectNear(Vec3d(0, 0, 0.5), point);  // where the ray enters the pick sphere

    RayPixelSizeInfo persp;
    persp.isPerspective = true;
    // The pixel size holds at this distance and grows in proportion beyond it. The point is 10
    // units past the origin, so the factor is (10 + 10) / 10 = 2 and the radius goes from 0.5 to
    // 1.
    persp.referenceDistance = 10;
    persp.viewDirection = Vec3d(0, 0, -1);
    ray.setPixelSizeInfo(persp);
    // Ten units beyond the origin the tolerance has doubled.
    EXPECT_TRUE(ray.pointIntersect(Vec3d(0.9, 0, 0), nullptr));
    EXPECT_FALSE(ray.pointIntersect(Vec3d(1.1, 0, 0), nullptr));

    ray.setPixelSizeInfo(RayPixelSizeInfo());
    // Back to a constant radius, with a maximum of 5: the point 10 units away is dropped and the
    // one 4 units away stays.
    ray.setDistanceLimits(RayDistanceLimits(-1, 5));
    EXPECT_FALSE(ray.pointIntersect(Vec3d(0, 0, 0), nullptr));
    EXPECT_TRUE(ray.pointIntersect(Vec3d(0, 0, 6), nullptr));
}

TEST(RayTest, LineIntersection)
{
    Ray ray = makeRay(Vec3d(0, 0, 10));
    EXPECT_FALSE(ray.lineIntersect(Vec3d(-1, 0.1, 0), Vec3d(1, 0.1, 0), nullptr));  // no pick size

    ray.setPixelSizeInfo(RayPixelSizeInfo());
    Vec3d point(9, 9, 9);
    // The segment passes 0.4 beside the ray, inside the radius of 0.5. The result has y = 0 and
    // not 0.4 because it is taken on the ray.
    ASSERT_TRUE(ray.lineIntersect(Vec3d(-1, 0.4, 0), Vec3d(1, 0.4, 0), &point));
    expectNear(Vec3d(0, 0, 0), point);  // the point on the ray

    EXPECT_FALSE(ray.lineIntersect(Vec3d(-1, 0.6, 0), Vec3d(1, 0.6, 0), nullptr));   // too far
    // The start is about 0.14 from the ray and so within tolerance, but the nearest point of the
    // extended line is before it. The ends of a segment get no rounding.
    EXPECT_FALSE(ray.lineIntersect(Vec3d(0.1, 0.1, 0), Vec3d(1, 0.1, 0), nullptr));  // closest point past its start
    // At a distance of 0.1 this would be close enough, but parallel lines have no single closest
    // point.
    EXPECT_FALSE(ray.lineIntersect(Vec3d(0.1, 0, 1), Vec3d(0.1, 0, 2), nullptr));    // parallel
    EXPECT_FALSE(ray.lineIntersect(Vec3d(0, 0, 0), Vec3d(0, 0, 0), nullptr));        // zero length
    // Without limits the segment is tested against the whole line of the ray; a maximum distance
    // is set below.
    EXPECT_TRUE(ray.lineIntersect(Vec3d(-1, 0, 20), Vec3d(1, 0, 20), nullptr));      // behind the origin

    ray.setDistanceLimits(RayDistanceLimits(-1, 5));
    EXPECT_FALSE(ray.lineIntersect(Vec3d(-1, 0, 0), Vec3d(1, 0, 0), nullptr));
    EXPECT_TRUE(ray.lineIntersect(Vec3d(-1, 0, 6), Vec3d(1, 0, 6), nullptr));
}

TEST(RayTest, BoxIntersection)
{
    const BoundingBox box(Vec3d(-1, -1, -1), Vec3d(1, 1, 1));
    struct Case
    {
        const char* what;
        Vec3d origin;
        Vec3d direction;
        bool hit;
        Vec3d point;
    };
    // From inside, the hit is the origin itself and not the face where the ray leaves. In the
    // oblique case x goes from -3 to -1 in two steps of the given direction, and z drops by 2 *
    // 0.25 from 1 to 0.5.
    const Case cases[] = {
        {"from above", Vec3d(0, 0, 5), Vec3d(0, 0, -1), true, Vec3d(0, 0, 1)},
        {"from inside", Vec3d(0.5, 0.5, 0.5), Vec3d(1, 0, 0), true, Vec3d(0.5, 0.5, 0.5)},
        {"pointing away", Vec3d(0, 0, 5), Vec3d(0, 0, 1), false, Vec3d()},
        {"passing beside", Vec3d(2, 0, 5), Vec3d(0, 0, -1), false, Vec3d()},
        {"oblique onto the x face", Vec3d(-3, 0, 1), Vec3d(1, 0, -0.25), true, Vec3d(-1, 0, 0.5)},
    };
    for (const Case& k : cases)
    {
        Vec3d point(9, 9, 9);
        ASSERT_EQ(k.hit, makeRay(k.origin, k.direction).boxIntersect(box, &point)) << k.what;
        if (k.hit) expectNear(k.point, point);
        else EXPECT_EQ(Vec3d(9, 9, 9), point) << k.what;
    }
    // A default box is not valid and is reported as a miss, not as an assertion.
    EXPECT_FALSE(makeRay(Vec3d(0, 0, 5)).boxIntersect(BoundingBox(), nullptr));
}

TEST(RayTest, PlaneIntersection)
{
    const rvk::Plane plane(0, 0, 1, 0);
    Vec3d point(9, 9, 9);
    ASSERT_TRUE(makeRay(Vec3d(0, 0, 5)).planeIntersect(plane, &point));
    EXPECT_EQ(Vec3d(0, 0, 0), point);

    // The side the ray comes from does not matter.
    ASSERT_TRUE(makeRay(Vec3d(1, 0, -5), Vec3d(0, 0, 1)).planeIntersect(plane, &point));
    EXPECT_EQ(Vec3d(1, 0, 0), point);

    // The hits above have overwritten the marker, so it is set again before the three misses: away
    // from the plane, along it, and without a direction.
    point = Vec3d(9, 9, 9);
    EXPECT_FALSE(makeRay(Vec3d(0, 0, 5), Vec3d(0, 0, 1)).planeIntersect(plane, &point));
    EXPECT_FALSE(makeRay(Vec3d(0, 0, 5), Vec3d(1, 0, 0)).planeIntersect(plane, &point));
    EXPECT_FALSE(makeRay(Vec3d(0, 0, 5), Vec3d(0, 0, 0)).planeIntersect(plane, &point));
    EXPECT_EQ(Vec3d(9, 9, 9), point);

    const Ray ray;
    // A default plane has a zero normal, which is treated as a wrong call and not as a miss.
    EXPECT_RVK_ASSERT_STATEMENT(ray.planeIntersect(rvk::Plane(), nullptr), "!normal.isZero()");
}

TEST(RayTest, TransformMovesLimitsAndViewDirection)
{
    Ray ray = makeRay(Vec3d(1, 0, 0), Vec3d(0, 0, -1));
    ray.setDistanceLimits(RayDistanceLimits(1, 3));
    RayPixelSizeInfo info;
    info.viewDirection = Vec3d(0, 0, -1);
    info.unitsPerPixel = 0.5;
    ray.setPixelSizeInfo(info);

    // The product scales first and translates second: the origin (1, 0, 0) becomes (2, 0, 0) and
    // then (2, 5, 0). The other order would give y = 10.
    const rvk::Mat4d m = rvk::Mat4d::fromTranslation(Vec3d(0, 5, 0)) * rvk::Mat4d::fromScaling(Vec3d(2, 2, 2));
    const rvk::ref<Ray> moved = ray.getTransformed(m);

    EXPECT_EQ(Vec3d(1, 0, 0), ray.origin());  // the source stays
    EXPECT_EQ(3.0, ray.distanceLimits()->maximumDistance());

    EXPECT_EQ(Vec3d(2, 5, 0), moved->origin());
    EXPECT_EQ(Vec3d(0, 0, -1), moved->direction());
    // Limits are lengths and take the scale factor 2, so 1 and 3 become 2 and 6. The direction
    // keeps unit length, and the units per pixel are carried over unscaled.
    EXPECT_DOUBLE_EQ(2.0, moved->distanceLimits()->minimumDistance());
    EXPECT_DOUBLE_EQ(6.0, moved->distanceLimits()->maximumDistance());
    EXPECT_EQ(Vec3d(0, 0, -1), moved->pixelSizeInfo()->viewDirection);
    EXPECT_EQ(0.5, moved->pixelSizeInfo()->unitsPerPixel);

    // An unset limit stays unset.
    Ray onlyMax;
    onlyMax.setDistanceLimits(RayDistanceLimits(-1, 1));
    onlyMax.transform(m);
    // Scaling the marker would overflow to infinity and turn it into something other than unset.
    EXPECT_EQ(DMAX, onlyMax.distanceLimits()->minimumDistanceSquared());
    EXPECT_DOUBLE_EQ(2.0, onlyMax.distanceLimits()->maximumDistance());
}

TEST(RayTest, CopiesOwnTheirRecords)
{
    Ray ray;
    ray.setDistanceLimits(RayDistanceLimits(1, 2));
    ray.setPixelSizeInfo(RayPixelSizeInfo());

    Ray copy(ray);
    ASSERT_NE(nullptr, copy.distanceLimits());
    // Different addresses show that the copy has records of its own, so neither ray can change or
    // free those of the other.
    EXPECT_NE(ray.distanceLimits(), copy.distanceLimits());
    EXPECT_NE(ray.pixelSizeInfo(), copy.pixelSizeInfo());
    // The count belongs to the object and not to its value, so a copy starts without references.
    EXPECT_EQ(0, copy.refCount());

    Ray assigned;
    assigned = ray;
    // Dropping the source's limits must not reach the ray assigned from it.
    ray.removeDistanceLimits();
    ASSERT_NE(nullptr, assigned.distanceLimits());
    EXPECT_EQ(2.0, assigned.distanceLimits()->maximumDistance());

    // Assigning from a ray without records has to clear the old ones, not just skip them.
    assigned = Ray();
    EXPECT_EQ(nullptr, assigned.distanceLimits());
    EXPECT_EQ(nullptr, assigned.pixelSizeInfo());
}

TEST(RayTest, ExpandedBoundingBox)
{
    const BoundingBox box(Vec3d(0, 0, 0), Vec3d(1, 1, 1));
    Ray ray = makeRay(Vec3d(0.5, 0.5, 10));

    BoundingBox same = ray.expandedBoundingBox(box);
    EXPECT_EQ(Vec3d(0, 0, 0), same.min());
    EXPECT_EQ(Vec3d(1, 1, 1), same.max());

    RayPixelSizeInfo info;
    // Four pixels of half a unit make a width of 2, and half of that, 1, is added on all sides: 0
    // to 1 becomes -1 to 2.
    info.pointAndLineSizeInPixels = 4;
    info.unitsPerPixel = 0.5;
    ray.setPixelSizeInfo(info);
    BoundingBox wider = ray.expandedBoundingBox(box);
    EXPECT_EQ(Vec3d(-1, -1, -1), wider.min());
    EXPECT_EQ(Vec3d(2, 2, 2), wider.max());

    info.isPerspective = true;
    info.referenceDistance = 5;
    info.viewDirection = Vec3d(0, 0, -1);
    ray.setPixelSizeInfo(info);
    // The far point is 10 + radius beyond the origin along the view direction.
    const double d = 10.0 - 0.5 + std::sqrt(3.0) / 2.0;
    // The box centre is 9.5 below the origin and half the diagonal is about 0.866, so d is about
    // 10.366. The width of 2 grows by (5 + 10.366) / 5 to about 6.146, and the box gains about
    // 3.073 on each side.
    const double tol = 2.0 * (5.0 + d) / 5.0;
    BoundingBox persp = ray.expandedBoundingBox(box);
    EXPECT_DOUBLE_EQ(-tol / 2, persp.min().x());
    EXPECT_DOUBLE_EQ(1 + tol / 2, persp.max().z());

    EXPECT_RVK_ASSERT_STATEMENT(ray.expandedBoundingBox(BoundingBox()), "isValid()");
}

TEST(RayTest, DebugString)
{
    Ray ray = makeRay(Vec3d(1, 2.5, 0), Vec3d(0, 0, -1));
    EXPECT_EQ("Ray:  origin: x=1 y=2.5 z=0 direction: x=0 y=0 z=-1", ray.debugString().toStdString());
    ray.setDistanceLimits(RayDistanceLimits(2, -1));
    // The limits are appended when the ray has a record. The unset maximum is printed as the plain
    // number it is stored as.
    EXPECT_EQ("Ray:  origin: x=1 y=2.5 z=0 direction: x=0 y=0 z=-1 minDist: 2 maxDist: 1.79769e+308",
              ray.debugString().toStdString());
}

}  // namespace
