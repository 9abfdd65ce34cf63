/*
 * Exercises an axis-aligned box from its reset state through growth, merging, queries, expansion
 * and transformation. A box becomes valid once a point is added, and the geometric queries assert
 * on an invalid one, so tests check isValid() before or instead of reading bounds. Corner values
 * that doubles represent exactly are compared with EXPECT_EQ, while rotated bounds get a
 * tolerance. The cases depend on no shared state, as each test builds its own boxes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "rvkArray.h"
#include "rvkBoundingBox.h"
#include "rvkMatrix4.h"
#include "rvkString.h"

namespace {

using rvk::BoundingBox;
using rvk::Vec3d;
using rvk::Vec3f;

TEST(BoundingBoxTest, GrowsFromResetBox)
{
    BoundingBox box;
    EXPECT_FALSE(box.isValid());

    box.add(Vec3d(1, 2, 3));
    ASSERT_TRUE(box.isValid());
    EXPECT_EQ(Vec3d(1, 2, 3), box.min());
    EXPECT_EQ(Vec3d(1, 2, 3), box.max());
    EXPECT_EQ(0.0, box.radius());
    EXPECT_EQ(Vec3d(0, 0, 0), box.extent());

    box.add(Vec3f(-1.5f, 4.0f, 3.0f));
    EXPECT_EQ(Vec3d(-1.5, 2, 3), box.min());
    EXPECT_EQ(Vec3d(1, 4, 3), box.max());
    // The center is the midpoint on each axis: x is (-1.5 + 1) / 2 = -0.25 and y is (2 + 4) / 2 =
    // 3.
    EXPECT_EQ(Vec3d(-0.25, 3, 3), box.center());
    // The radius is half the space diagonal. The extent is (2.5, 2, 0), so the flat z axis adds
    // nothing under the root.
    EXPECT_DOUBLE_EQ(std::sqrt(2.5 * 2.5 + 2 * 2) / 2.0, box.radius());

    // A coordinate that is not a number leaves its axis alone.
    box.add(Vec3d(std::nan(""), 10, 0));
    // Only x is skipped: y = 10 still raises the maximum and z = 0 still lowers the minimum.
    EXPECT_EQ(Vec3d(-1.5, 2, 0), box.min());
    EXPECT_EQ(Vec3d(1, 10, 3), box.max());

    box.reset();
    EXPECT_FALSE(box.isValid());
}

TEST(BoundingBoxTest, AddsBoxesAndArrays)
{
    BoundingBox box(Vec3d(0, 0, 0), Vec3d(1, 1, 1));
    // Adding a reset box must change nothing, or its inverted bounds would leak into a valid one.
    box.add(BoundingBox());
    EXPECT_EQ(Vec3d(0, 0, 0), box.min());
    EXPECT_EQ(Vec3d(1, 1, 1), box.max());

    BoundingBox copy;
    copy.add(box);
    EXPECT_EQ(Vec3d(0, 0, 0), copy.min());
    EXPECT_EQ(Vec3d(1, 1, 1), copy.max());

    BoundingBox fromArrays;
    // An empty array adds no point, so the box stays invalid instead of collapsing to the origin.
    fromArrays.add(rvk::Array<Vec3d>());
    EXPECT_FALSE(fromArrays.isValid());

    const Vec3d dpts[] = {Vec3d(1, 0, -1), Vec3d(-2, 5, 0)};
    rvk::ref<rvk::Array<Vec3d>> darr = new rvk::Array<Vec3d>(dpts, 2);
    fromArrays.add(*darr);
    const Vec3f fpts[] = {Vec3f(0.5f, 0.0f, 7.0f)};
    rvk::ref<rvk::Array<Vec3f>> farr = new rvk::Array<Vec3f>(fpts, 1);
    fromArrays.add(*farr);
    // Both arrays and both precisions feed one box: x = -2 and y = 5 come from the double points,
    // z = 7 from the float point.
    EXPECT_EQ(Vec3d(-2, 0, -1), fromArrays.min());
    EXPECT_EQ(Vec3d(1, 5, 7), fromArrays.max());
}

TEST(BoundingBoxTest, InvalidBoxRefusesQueries)
{
    const BoundingBox box(Vec3d(1, 1, 1), Vec3d(0, 0, 0));
    EXPECT_FALSE(box.isValid());
    // One bound that is not a number is enough to make the box invalid, even with the other two
    // axes in order.
    EXPECT_FALSE(BoundingBox(Vec3d(0, 0, 0), Vec3d(1, std::nan(""), 1)).isValid());

    EXPECT_RVK_ASSERT_STATEMENT(box.min(), "isValid()");
    EXPECT_RVK_ASSERT_STATEMENT(box.max(), "isValid()");
    EXPECT_RVK_ASSERT_STATEMENT(box.center(), "isValid()");
    EXPECT_RVK_ASSERT_STATEMENT(box.extent(), "isValid()");
    EXPECT_RVK_ASSERT_STATEMENT(box.radius(), "isValid()");
    EXPECT_RVK_ASSERT_STATEMENT(box.contains(Vec3d(0, 0, 0)), "isValid()");
    EXPECT_RVK_ASSERT_STATEMENT(box.intersects(BoundingBox(Vec3d(0, 0, 0), Vec3d(1, 1, 1))), "isValid()");
    // The receiver is valid here, so the assertion names the argument. The text "box.isValid()"
    // tells this check apart from the one on the receiver above.
    EXPECT_RVK_ASSERT_STATEMENT(BoundingBox(Vec3d(0, 0, 0), Vec3d(1, 1, 1)).intersects(box), "box.isValid()");
}

TEST(BoundingBoxTest, ContainsAndIntersectsIncludeBounds)
{
    const BoundingBox unit(Vec3d(0, 0, 0), Vec3d(1, 1, 1));
    EXPECT_TRUE(unit.contains(Vec3d(1, 0.5, 0.5)));
    EXPECT_TRUE(unit.contains(Vec3d(0, 0, 0)));
    EXPECT_FALSE(unit.contains(Vec3d(0.5, 0.5, 1.0000001)));

    struct Case
    {
        Vec3d min, max;
        bool expected;
    };
    // The gaps of 1e-12 show that intersection is compared exactly, without a tolerance that would
    // join boxes lying close together.
    const Case cases[] = {
        {Vec3d(1, 0, 0), Vec3d(2, 1, 1), true},               // shared face
        {Vec3d(1, 1, 1), Vec3d(2, 2, 2), true},               // shared corner
        {Vec3d(0.2, 0.2, 0.2), Vec3d(0.8, 0.8, 0.8), true},   // inside
        {Vec3d(1 + 1e-12, 0, 0), Vec3d(2, 1, 1), false},      // apart on x
        {Vec3d(0, 0, -2), Vec3d(1, 1, -1e-12), false},        // apart on z
    };
    for (const Case& c : cases)
    {
        const BoundingBox other(c.min, c.max);
        // Both directions are checked because the result must not depend on which box is the
        // receiver.
        EXPECT_EQ(c.expected, unit.intersects(other));
        EXPECT_EQ(c.expected, other.intersects(unit));
    }
}

TEST(BoundingBoxTest, CornerVerticesOrder)
{
    const BoundingBox box(Vec3d(0, 0, 0), Vec3d(1, 2, 3));
    Vec3d c[8];
    // The order is a contract for callers that index corners: around the face at minimum z
    // starting from the minimum corner, then the same circuit at maximum z, so c[i + 4] lies above
    // c[i].
    box.cornerVertices(c);
    EXPECT_EQ(Vec3d(0, 0, 0), c[0]);
    EXPECT_EQ(Vec3d(1, 0, 0), c[1]);
    EXPECT_EQ(Vec3d(1, 2, 0), c[2]);
    EXPECT_EQ(Vec3d(0, 2, 0), c[3]);
    EXPECT_EQ(Vec3d(0, 0, 3), c[4]);
    EXPECT_EQ(Vec3d(1, 0, 3), c[5]);
    EXPECT_EQ(Vec3d(1, 2, 3), c[6]);
    EXPECT_EQ(Vec3d(0, 2, 3), c[7]);
}

TEST(BoundingBoxTest, ExpandAndTransform)
{
    BoundingBox box(Vec3d(0, 0, 0), Vec3d(1, 1, 1));
    // The amount is added to the whole extent, half on each side: 0 - 1 = -1 and 1 + 1 = 2, so
    // each side grows from 1 to 3.
    box.expand(2);
    EXPECT_EQ(Vec3d(-1, -1, -1), box.min());
    EXPECT_EQ(Vec3d(2, 2, 2), box.max());

    const BoundingBox flat(Vec3d(-1, -1, 0), Vec3d(1, 1, 0));
    // acos(-1) / 4 is 45 degrees. The corner (1, 1) then lands on an axis at distance sqrt(2), and
    // the new box has to enclose all the turned corners, so it is larger than the source.
    const rvk::Mat4d rot = rvk::Mat4d::fromRotation(Vec3d(0, 0, 1), std::acos(-1.0) / 4);
    const BoundingBox turned = flat.getTransformed(rot);
    EXPECT_EQ(Vec3d(-1, -1, 0), flat.min());  // the source stays
    EXPECT_NEAR(-std::sqrt(2.0), turned.min().x(), 1e-12);
    EXPECT_NEAR(-std::sqrt(2.0), turned.min().y(), 1e-12);
    EXPECT_NEAR(std::sqrt(2.0), turned.max().x(), 1e-12);
    EXPECT_NEAR(std::sqrt(2.0), turned.max().y(), 1e-12);
    EXPECT_EQ(0.0, turned.min().z());
    EXPECT_EQ(0.0, turned.max().z());

    BoundingBox moved(Vec3d(0, 0, 0), Vec3d(1, 2, 3));
    moved.transform(rvk::Mat4d::fromTranslation(Vec3d(10, 20, 30)));
    EXPECT_EQ(Vec3d(10, 20, 30), moved.min());
    EXPECT_EQ(Vec3d(11, 22, 33), moved.max());

    BoundingBox invalid(Vec3d(1, 1, 1), Vec3d(0, 0, 0));
    // Transforming an invalid box leaves its bounds as they were. They are read through
    // debugString() because min() and max() would assert.
    invalid.transform(rvk::Mat4d::fromTranslation(Vec3d(10, 20, 30)));
    EXPECT_EQ("BoundingBox: min: x=1 y=1 z=1 max: x=0 y=0 z=0", invalid.debugString().toStdString());
}

TEST(BoundingBoxTest, DebugString)
{
    EXPECT_EQ("BoundingBox: min: x=0 y=0 z=0 max: x=1 y=2 z=3",
              BoundingBox(Vec3d(0, 0, 0), Vec3d(1, 2, 3)).debugString().toStdString());
    // A reset box holds the largest finite double as its minimum and the negative of it as its
    // maximum, so the first point added replaces both on every axis.
    EXPECT_EQ("BoundingBox: min: x=1.79769e+308 y=1.79769e+308 z=1.79769e+308 "
              "max: x=-1.79769e+308 y=-1.79769e+308 z=-1.79769e+308",
              BoundingBox().debugString().toStdString());
}

}  // namespace
