/*
 * Pins down the behaviour of the bounding box, plane and ray value types and their conversion to
 * and from the rvk versions. Expected numbers are small enough to work out by hand, and outputs
 * are often preloaded with 9 or 42 to show whether a failed call wrote to them. Calls on invalid
 * values are expected to raise an assertion naming the violated condition. Copies are changed
 * after being made, to prove that they share no state with their source.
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
#include "rvkRay.h"
#include "rvkString.h"
#include "tovBoundingBox.h"
#include "tovConvert.h"
#include "tovMat4d.h"
#include "tovPlane.h"
#include "tovRay.h"
#include "tovVectors.h"

namespace {

using tov::BoundingBox;
using tov::Plane;
using tov::Ray;
using tov::Vec3d;

// What a ray's limit getters return when that limit is not set.
const double UNDEF = tov::Globals::UNDEFINED_DOUBLE;

// Goes through the setters, so the direction is stored normalized and may differ from the one
// passed in.
Ray makeRay(const Vec3d& origin, const Vec3d& direction)
{
    Ray ray;
    ray.setOrigin(origin);
    ray.setDirection(direction);
    return ray;
}

// ---------------------------------------------------------------------------------------------
// Bounding box

TEST(GeometryValuesTest, BoundingBoxGrowsAndCombines)
{
    BoundingBox box;
    EXPECT_FALSE(box.isValid());
    box.add(Vec3d(1, 2, 3));
    ASSERT_TRUE(box.isValid());
    EXPECT_EQ(Vec3d(1, 2, 3), box.minimum());
    EXPECT_EQ(Vec3d(1, 2, 3), box.maximum());
    // A single point is already a valid box, with zero size.
    EXPECT_EQ(0.0, box.radius());

    box.add(Vec3d(3, 0, 3));
    EXPECT_EQ(Vec3d(1, 0, 3), box.minimum());
    EXPECT_EQ(Vec3d(3, 2, 3), box.maximum());
    EXPECT_EQ(Vec3d(2, 1, 3), box.center());
    EXPECT_EQ(Vec3d(2, 2, 0), box.extent());
    // The radius is half the diagonal: the extent (2, 2, 0) has length sqrt(8), and half of that
    // is sqrt(2).
    EXPECT_DOUBLE_EQ(std::sqrt(2.0), box.radius());

    // A minimum above the maximum makes a box invalid, and adding or joining such a box must leave
    // the other operand's corners as they were.
    const BoundingBox invalid(Vec3d(1, 1, 1), Vec3d(0, 0, 0));
    EXPECT_FALSE(invalid.isValid());
    box.add(invalid);
    EXPECT_EQ(Vec3d(1, 0, 3), box.minimum());
    EXPECT_EQ(Vec3d(3, 2, 3), box.maximum());

    const BoundingBox same = box + invalid;
    EXPECT_EQ(box.minimum(), same.minimum());
    EXPECT_EQ(box.maximum(), same.maximum());

    const BoundingBox joined = box + BoundingBox(Vec3d(-1, 5, 0), Vec3d(0, 6, 1));
    // Each component is taken separately: the minimum is (min(1, -1), min(0, 5), min(3, 0)) = (-1,
    // 0, 0).
    EXPECT_EQ(Vec3d(-1, 0, 0), joined.minimum());
    EXPECT_EQ(Vec3d(3, 6, 3), joined.maximum());
    EXPECT_EQ(Vec3d(1, 0, 3), box.minimum());  // operands unchanged

    // Copies are independent.
    BoundingBox copy(box);
    copy.reset();
    EXPECT_TRUE(box.isValid());
    copy = box;
    box.reset();
    EXPECT_TRUE(copy.isValid());
}

TEST(GeometryValuesTest, BoundingBoxTransformAndValidity)
{
    BoundingBox box(Vec3d(0, 0, 0), Vec3d(1, 2, 3));
    box.transform(tov::Mat4d::fromTranslation(Vec3d(1, 1, 1)));
    EXPECT_EQ(Vec3d(1, 1, 1), box.minimum());
    EXPECT_EQ(Vec3d(2, 3, 4), box.maximum());

    BoundingBox invalid;
    invalid.transform(tov::Mat4d::fromTranslation(Vec3d(1, 1, 1)));
    // Transforming an empty box must not turn its corners into a valid one.
    EXPECT_FALSE(invalid.isValid());

    const BoundingBox backwards(Vec3d(1, 1, 1), Vec3d(0, 0, 0));
    // Every measuring getter refuses an invalid box, so callers have to test isValid() first.
    EXPECT_RVK_ASSERT_STATEMENT(backwards.minimum(), "isValid()");
    EXPECT_RVK_ASSERT_STATEMENT(backwards.maximum(), "isValid()");
    EXPECT_RVK_ASSERT_STATEMENT(backwards.center(), "isValid()");
    EXPECT_RVK_ASSERT_STATEMENT(backwards.extent(), "isValid()");
    EXPECT_RVK_ASSERT_STATEMENT(backwards.radius(), "isValid()");
}

TEST(GeometryValuesTest, BoundingBoxConversionsKeepValidity)
{
    // An empty box stays empty across the conversion instead of becoming a box at the origin.
    EXPECT_FALSE(tov::Convert::fromRvkBoundingBox(rvk::BoundingBox()).isValid());

    const BoundingBox pub = tov::Convert::fromRvkBoundingBox(rvk::BoundingBox(rvk::Vec3d(0, 0, 0), rvk::Vec3d(1, 2, 3)));
    ASSERT_TRUE(pub.isValid());
    EXPECT_EQ(Vec3d(0, 0, 0), pub.minimum());
    EXPECT_EQ(Vec3d(1, 2, 3), pub.maximum());

    const rvk::BoundingBox fw = tov::Convert::toRvkBoundingBox(pub);
    EXPECT_EQ("BoundingBox: min: x=0 y=0 z=0 max: x=1 y=2 z=3", fw.debugString().toStdString());

    // Any invalid public box becomes the reset box, not its raw corners.
    const rvk::BoundingBox reset = tov::Convert::toRvkBoundingBox(BoundingBox(Vec3d(1, 1, 1), Vec3d(0, 0, 0)));
    EXPECT_EQ(rvk::BoundingBox().debugString(), reset.debugString());
}

// ---------------------------------------------------------------------------------------------
// Plane

TEST(GeometryValuesTest, PlaneCoefficientsAndSet)
{
    // The constructor keeps D even with a zero normal, whereas set() below discards it and leaves
    // all four coefficients zero.
    const Plane dOnly(0, 0, 0, 5);
    EXPECT_EQ(5.0, dOnly.D());
    EXPECT_FALSE(dOnly.isValid());

    Plane p(1, 2, 3, 4);
    p.set(0, 0, 0, 5);  // no assertion: becomes the all-zero plane
    EXPECT_TRUE(p == Plane());
    EXPECT_EQ(0.0, p.D());
    EXPECT_FALSE(p.isValid());

    p.set(0, 0, 2, -4);
    EXPECT_TRUE(p.isValid());
    EXPECT_TRUE(p == Plane(0, 0, 2, -4));
    EXPECT_TRUE(p != Plane(0, 0, 2, -4.5));
    EXPECT_EQ(Vec3d(0, 0, 2), p.normal());  // not normalized
    // The plane is 2z - 4 = 0, so it lies at z = 2.
    EXPECT_EQ(Vec3d(0, 0, 2), p.pointInPlane());
    // The plane equation is divided by the length of the normal: (2 * 5 - 4) / 2 = 3.
    EXPECT_EQ(3.0, p.distance(Vec3d(0, 0, 5)));
    // The value 6 is the plane equation 2 * 5 - 4 before any division by the normal's length.
    EXPECT_EQ(6.0, p.distanceSquared(Vec3d(0, 0, 5)));
    // The point lies at signed distance (2 * -7 - 4) / 2 = -9, so it moves 9 units up to z = 2 and
    // keeps x and y.
    const Vec3d projected = p.projectPoint(Vec3d(1, 1, -7));
    EXPECT_NEAR(1.0, projected.x(), 1e-12);
    EXPECT_NEAR(1.0, projected.y(), 1e-12);
    EXPECT_EQ(2.0, projected.z());

    Plane copy(p);
    copy.set(1, 0, 0, 0);
    EXPECT_EQ(2.0, p.C());
    copy = p;
    EXPECT_TRUE(copy == p);
}

TEST(GeometryValuesTest, PlaneFromPointsAndNormal)
{
    // Collinear points span no plane, and the factory reports this by returning the all-zero
    // plane.
    EXPECT_TRUE(Plane::createFromPoints(Vec3d(0, 0, 0), Vec3d(1, 1, 1), Vec3d(2, 2, 2)) == Plane());
    // The normal keeps its length of 5, and D = -(5 * 1) = -5 puts the point on the plane.
    EXPECT_TRUE(Plane::createFromPointAndNormal(Vec3d(0, 0, 1), Vec3d(0, 0, 5)) == Plane(0, 0, 5, -5));

    Plane p(1, 0, 0, 0);
    // A zero normal or collinear points make the setters return false and keep the old
    // coefficients, unlike the factories, which have no old value to keep.
    EXPECT_FALSE(p.setFromPointAndNormal(Vec3d(1, 2, 3), Vec3d(0, 0, 0)));
    EXPECT_FALSE(p.setFromPoints(Vec3d(0, 0, 0), Vec3d(1, 0, 0), Vec3d(3, 0, 0)));
    EXPECT_TRUE(p == Plane(1, 0, 0, 0));
    // The edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1), and z = 2 gives D = -2.
    EXPECT_TRUE(p.setFromPoints(Vec3d(0, 0, 2), Vec3d(1, 0, 2), Vec3d(0, 1, 2)));
    EXPECT_TRUE(p == Plane(0, 0, 1, -2));
}

TEST(GeometryValuesTest, PlaneRayIntersectionAllowsNegativeDistance)
{
    const Plane z0(0, 0, 1, 0);
    struct Case
    {
        Vec3d direction;
        bool hit;
        double distance;
    };
    const double far = std::numeric_limits<double>::max();
    const Case cases[] = {
        {Vec3d(0, 0, -1), true, 5.0},
        {Vec3d(0, 0, 1), true, -5.0},  // the plane lies behind the origin
        {Vec3d(1, 0, 0), false, 0.0},
        {Vec3d(0, -2, 0), false, 0.0},  // stored normalized
    };
    for (const Case& c : cases)
    {
        const Ray ray = makeRay(Vec3d(0, 0, 5), c.direction);
        // A miss must leave the distance at 42, while the point overload is checked separately
        // because it does write on a miss.
        double distance = 42.0;
        Vec3d point(9, 9, 9);
        EXPECT_EQ(c.hit, z0.rayIntersect(ray, &distance));
        EXPECT_EQ(c.hit, z0.rayIntersect(ray, &point));
        EXPECT_EQ(c.hit ? c.distance : 42.0, distance);
        // A miss overwrites the point too: origin + largest double * direction.
        const Vec3d d = ray.direction();
        // The direction is read back from the ray because it must be of unit length: for (0, -2,
        // 0) the stored (0, -1, 0) gives (0, -far, 5), where the raw vector would overflow to
        // infinity.
        EXPECT_EQ(c.hit ? Vec3d(0, 0, 0) : Vec3d(far * d.x(), far * d.y(), 5 + far * d.z()), point);
    }
    // The output is optional in both overloads. The cast is needed because a bare nullptr would
    // fit either pointer type.
    EXPECT_TRUE(z0.rayIntersect(makeRay(Vec3d(0, 0, 5), Vec3d(0, 0, -1)), static_cast<double*>(nullptr)));
    EXPECT_FALSE(z0.rayIntersect(makeRay(Vec3d(0, 0, 5), Vec3d(1, 0, 0)), static_cast<Vec3d*>(nullptr)));

    // The ray's limits are not consulted.
    Ray limited = makeRay(Vec3d(0, 0, 5), Vec3d(0, 0, -1));
    // The hit lies at distance 5, beyond this limit of 1, and is still reported.
    limited.setMaximumDistance(1);
    EXPECT_TRUE(z0.rayIntersect(limited, static_cast<Vec3d*>(nullptr)));
}

TEST(GeometryValuesTest, PlaneTransformAndProjection)
{
    Plane p(0, 0, 1, -1);
    p.transform(tov::Mat4d::fromTranslation(Vec3d(0, 0, 2)));
    // The plane z = 1 moves up by 2 to z = 3, hence D = -3.
    EXPECT_TRUE(p == Plane(0, 0, 1, -3));

    Vec3d out(9, 9, 9);
    // A vector parallel to the normal projects to nothing, so the call returns false and leaves
    // the output alone.
    EXPECT_FALSE(p.projectVector(Vec3d(0, 0, 2), &out));
    EXPECT_EQ(Vec3d(9, 9, 9), out);
    ASSERT_TRUE(p.projectVector(Vec3d(1, 2, 3), &out));
    EXPECT_NEAR(1.0, out.x(), 1e-12);
    EXPECT_NEAR(2.0, out.y(), 1e-12);
    EXPECT_NEAR(0.0, out.z(), 1e-12);
    EXPECT_RVK_ASSERT_STATEMENT(p.projectVector(Vec3d(1, 2, 3), nullptr), "projectedVector");
}

TEST(GeometryValuesTest, InvalidPlaneRefusesNormalOperations)
{
    Plane p;
    Vec3d out;
    double distance = 0.0;
    const Ray ray;
    // The expected texts differ by operation: some check the normal itself, while pointInPlane and
    // distance check a factor that must be positive.
    EXPECT_RVK_ASSERT_STATEMENT(p.normal(), "!normal.isZero()");
    EXPECT_RVK_ASSERT_STATEMENT(p.pointInPlane(), "factor > 0.0");
    EXPECT_RVK_ASSERT_STATEMENT(p.distance(Vec3d(0, 0, 0)), "factor > 0.0");
    EXPECT_RVK_ASSERT_STATEMENT(p.transform(tov::Mat4d()), "!normal.isZero()");
    EXPECT_RVK_ASSERT_STATEMENT(p.rayIntersect(ray, &distance), "!normal.isZero()");
    EXPECT_RVK_ASSERT_STATEMENT(p.rayIntersect(ray, &out), "!normal.isZero()");
    EXPECT_RVK_ASSERT_STATEMENT(p.projectVector(Vec3d(1, 0, 0), &out), "!normal.isZero()");
    EXPECT_RVK_ASSERT_STATEMENT(p.projectPoint(Vec3d(1, 0, 0)), "!normal.isZero()");
    // distanceSquared does not assert on the all-zero plane; it returns 0.
    EXPECT_EQ(0.0, p.distanceSquared(Vec3d(1, 2, 3)));
}

// ---------------------------------------------------------------------------------------------
// Ray

TEST(GeometryValuesTest, RayDefaultsAndDirection)
{
    Ray ray;
    EXPECT_EQ(Vec3d(0, 0, 0), ray.origin());
    EXPECT_EQ(Vec3d(0, 0, -1), ray.direction());
    EXPECT_EQ(UNDEF, ray.minimumDistance());
    EXPECT_EQ(UNDEF, ray.maximumDistance());
    EXPECT_EQ(0.0, ray.pointAndLineSizeInPixels());

    ray.setDirection(Vec3d(0, 3, 0));
    EXPECT_EQ(Vec3d(0, 1, 0), ray.direction());
}

TEST(GeometryValuesTest, RayLimitsAreDroppedWhenBothUnset)
{
    Ray ray;
    ray.setMinimumDistance(2);
    EXPECT_EQ(2.0, ray.minimumDistance());
    EXPECT_EQ(UNDEF, ray.maximumDistance());
    // One set limit is enough for the converted ray to carry a limits object.
    ASSERT_NE(nullptr, tov::Convert::toRvkRay(ray)->distanceLimits());

    ray.setMaximumDistance(7);
    // A negative distance unsets that limit and leaves the other one alone.
    ray.setMinimumDistance(-1);
    EXPECT_EQ(UNDEF, ray.minimumDistance());
    EXPECT_EQ(7.0, ray.maximumDistance());

    ray.setMaximumDistance(UNDEF);
    EXPECT_EQ(UNDEF, ray.maximumDistance());
    // With both limits unset, the converted ray has no limits object at all, so users of the rvk
    // ray must check for null.
    EXPECT_EQ(nullptr, tov::Convert::toRvkRay(ray)->distanceLimits());
}

TEST(GeometryValuesTest, RayPickSizeAndConversion)
{
    Ray ray = makeRay(Vec3d(1, 2, 3), Vec3d(1, 0, 0));
    ray.setPointAndLineSizeInPixels(3);
    EXPECT_EQ(3.0, ray.pointAndLineSizeInPixels());
    ray.setMaximumDistance(4);

    const rvk::ref<rvk::Ray> fw = tov::Convert::toRvkRay(ray);
    // The returned handle is the sole owner of the new ray.
    EXPECT_EQ(1, fw->refCount());
    EXPECT_EQ(rvk::Vec3d(1, 2, 3), fw->origin());
    EXPECT_EQ(rvk::Vec3d(1, 0, 0), fw->direction());
    // A pick size makes the conversion attach pixel size information, filled with a
    // non-perspective scale of one unit per pixel.
    ASSERT_NE(nullptr, fw->pixelSizeInfo());
    const rvk::RayPixelSizeInfo& info = *fw->pixelSizeInfo();
    EXPECT_FALSE(info.isPerspective);
    EXPECT_EQ(1.0, info.unitsPerPixel);
    EXPECT_EQ(0.0, info.referenceDistance);
    EXPECT_EQ(rvk::Vec3d(0, 0, 0), info.viewDirection);
    EXPECT_EQ(3.0, info.pointAndLineSizeInPixels);
    EXPECT_EQ(4.0, fw->distanceLimits()->maximumDistance());

    // The conversion and the copies share nothing.
    Ray copy(ray);
    ray.setPointAndLineSizeInPixels(0.5);
    ray.setMaximumDistance(-1);
    EXPECT_EQ(3.0, copy.pointAndLineSizeInPixels());
    EXPECT_EQ(4.0, copy.maximumDistance());
    EXPECT_EQ(3.0, fw->pixelSizeInfo()->pointAndLineSizeInPixels);
    // Assignment replaces everything, including removing the limit that the copy still had.
    copy = ray;
    EXPECT_EQ(0.5, copy.pointAndLineSizeInPixels());
    EXPECT_EQ(UNDEF, copy.maximumDistance());
}

}  // namespace
