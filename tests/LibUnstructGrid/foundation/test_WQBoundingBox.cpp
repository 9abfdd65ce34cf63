/*
 * Tests how a box grows from points, other boxes and index lists, and how it treats empty,
 * inverted and rejected input. Several cases first call Reset, which leaves the minimum above the
 * maximum so that the first point added becomes both corners. Add and AddPoints return true when a
 * corner moved and false when the input was already covered, so the tests check the return value
 * next to the corners. Corners are compared exactly, not within a tolerance. Bad pointers and
 * indices must trip an assertion whose condition text is matched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AssertCapture.h"
#include "WQOArray.h"
#include "WQOBoundingBox.h"
#include "WQOVectorArray.h"

namespace {

// This is 1e30 rounded to single precision and widened back to double, so it is not equal to the
// double literal 1e30.
const double kEmpty = 1.0000000150474662e30;

void ExpectBox(const WQBoundingBox& box, const WQVector& vMin, const WQVector& vMax)
{
    // Expectations rather than assertions, so a wrong minimum does not hide a wrong maximum. The
    // coordinates are streamed because the comparison itself yields just true or false.
    EXPECT_TRUE(box.GetMin() == vMin) << box.GetMin().x << " " << box.GetMin().y << " " << box.GetMin().z;
    EXPECT_TRUE(box.GetMax() == vMax) << box.GetMax().x << " " << box.GetMax().y << " " << box.GetMax().z;
}

TEST(WQBoundingBox, ConstructionCopyAndDirtyFlag)
{
    WQBoundingBox box;
    EXPECT_TRUE(box.IsDirty());
    EXPECT_TRUE(box.IsValid());
    ExpectBox(box, WQVector(0, 0, 0), WQVector(0, 0, 0));

    // Corners are taken as given, even when inverted.
    WQBoundingBox inverted(WQVector(1, 1, 1), WQVector(0, 2, 2));
    // One inverted axis is enough: x runs from 1 down to 0 while y and z are in order.
    EXPECT_FALSE(inverted.IsValid());
    WQBoundingBox six(1, 2, 3, 4, 5, 6);
    ExpectBox(six, WQVector(1, 2, 3), WQVector(4, 5, 6));

    // The flag must be cleared first, or a dirty copy could not be told from a copied flag.
    six.SetDirty(false);
    WQBoundingBox copy(six);
    EXPECT_TRUE(copy.IsDirty());  // a copy always starts dirty
    // Equality looks at the corners and not at the flag, which differs between the two boxes here.
    EXPECT_TRUE(copy == six);
    copy = six;
    EXPECT_FALSE(copy.IsDirty());  // assignment copies the flag
    EXPECT_FALSE(copy == inverted);

    // Reset and SetZero leave the flag alone.
    copy.Reset();
    EXPECT_FALSE(copy.IsDirty());
    copy.SetZero();
    EXPECT_FALSE(copy.IsDirty());
    EXPECT_TRUE(copy == box);
}

TEST(WQBoundingBox, EmptyBoxTakesTheFirstPoint)
{
    WQBoundingBox box;
    box.Reset();
    EXPECT_FALSE(box.IsValid());
    EXPECT_EQ(box.GetMin().x, kEmpty);
    EXPECT_EQ(box.GetMin().y, kEmpty);
    EXPECT_EQ(box.GetMin().z, kEmpty);
    EXPECT_EQ(box.GetMax().z, -kEmpty);
    EXPECT_NE(box.GetMin().x, 1e30);

    // The minimum of 1e30 and 1 is 1, and the maximum of -1e30 and 1 is 1, so one point sets both
    // corners.
    EXPECT_TRUE(box.Add(WQVector(1, 2, 3)));
    ExpectBox(box, WQVector(1, 2, 3), WQVector(1, 2, 3));
    EXPECT_FALSE(box.Add(WQVector(1, 2, 3)));
    const double dNaN = std::numeric_limits<double>::quiet_NaN();
    // Comparisons with NaN are false, so x moves neither corner, and y and z already lie on the
    // box.
    EXPECT_FALSE(box.Add(WQVector(dNaN, 2, 3)));
    // One point can move both corners: x = 0 lowers the minimum while y = 5 raises the maximum.
    EXPECT_TRUE(box.Add(WQVector(0, 5, 3)));
    ExpectBox(box, WQVector(0, 2, 3), WQVector(1, 5, 3));

    // The default box is the point box at the origin, which stays inside.
    WQBoundingBox origin;
    EXPECT_TRUE(origin.Add(WQVector(5, 5, 5)));
    ExpectBox(origin, WQVector(0, 0, 0), WQVector(5, 5, 5));
}

TEST(WQBoundingBox, AddBox)
{
    WQBoundingBox box(0, 0, 0, 1, 1, 1);
    WQBoundingBox empty;
    empty.Reset();
    // The corners of an empty box are +1e30 and -1e30, which extend nothing, so adding it is a
    // no-op.
    EXPECT_FALSE(box.Add(empty));
    ExpectBox(box, WQVector(0, 0, 0), WQVector(1, 1, 1));
    EXPECT_FALSE(box.Add(WQBoundingBox(0.5, 0, 0, 1, 1, 0.5)));
    // Just x = -1 and y = 2 reach outside; the other coordinates leave the box as it was.
    EXPECT_TRUE(box.Add(WQBoundingBox(-1, 0.5, 0.5, 0.5, 2, 0.5)));
    ExpectBox(box, WQVector(-1, 0, 0), WQVector(1, 2, 1));

    EXPECT_TRUE(empty.Add(box));
    EXPECT_TRUE(empty == box);
}

TEST(WQBoundingBox, AddManyPoints)
{
    const WQVector aPoints[] = {WQVector(1, 1, 1), WQVector(-1, 4, 0), WQVector(2, 0, 9), WQVector(0, 0, 0)};
    WQVectorArray aVectors;
    for (const WQVector& v : aPoints)
        aVectors.Append(v);

    WQBoundingBox fromArray;
    fromArray.Reset();
    EXPECT_TRUE(fromArray.Add(aVectors));
    // Corners are taken per axis, so they need not be input points: x = -1 and y = 4 come from the
    // second point, x = 2 and z = 9 from the third.
    ExpectBox(fromArray, WQVector(-1, 0, 0), WQVector(2, 4, 9));
    EXPECT_FALSE(fromArray.Add(aVectors));

    WQBoundingBox fromPointer;
    fromPointer.Reset();
    EXPECT_TRUE(fromPointer.AddPoints(aPoints, 4));
    EXPECT_TRUE(fromPointer == fromArray);
    EXPECT_FALSE(fromPointer.AddPoints(aPoints, 0));
    EXPECT_RVK_ASSERT(fromPointer.AddPoints(nullptr, 1), "pPoints");

    // Indexed forms add only the listed points, however many.
    WQIntArray aiIndices;
    aiIndices.Append(2);
    aiIndices.Append(3);
    aiIndices.Append(2);
    aiIndices.Append(3);
    aiIndices.Append(3);
    WQBoundingBox indexed;
    indexed.Reset();
    EXPECT_TRUE(indexed.AddPoints(aVectors, aiIndices));
    ExpectBox(indexed, WQVector(0, 0, 0), WQVector(2, 0, 9));

    const int aiRaw[] = {1, 3};
    WQBoundingBox raw;
    raw.Reset();
    EXPECT_TRUE(raw.AddPoints(aPoints, aiRaw, 2));
    ExpectBox(raw, WQVector(-1, 0, 0), WQVector(0, 4, 0));
}

TEST(WQBoundingBox, IndexChecks)
{
    const WQVector aPoints[] = {WQVector(1, 1, 1), WQVector(5, 5, 5), WQVector(2, 2, 2)};
    const int aiIndices[] = {0, -1, 2};
    WQBoundingBox box;
    box.Reset();
    // Index 0 is added before -1 trips the check, and index 2 is not reached, or the maximum would
    // be 2.
    EXPECT_RVK_ASSERT(box.AddPoints(aPoints, aiIndices, 3), "piIndices[i] >= 0");
    ExpectBox(box, WQVector(1, 1, 1), WQVector(1, 1, 1));  // the point before the bad index stays
    EXPECT_RVK_ASSERT(box.AddPoints(nullptr, aiIndices, 1), "pPoints");
    EXPECT_RVK_ASSERT(box.AddPoints(aPoints, nullptr, 1), "piIndices");

    WQVectorArray aVectors;
    aVectors.Append(WQVector(1, 1, 1));
    aVectors.Append(WQVector(3, 3, 3));
    WQIntArray aiOutside;
    aiOutside.Append(1);
    aiOutside.Append(2);
    // Index 1 is valid and adds (3, 3, 3); index 2 equals the item count and fails.
    EXPECT_RVK_ASSERT(box.AddPoints(aVectors, aiOutside),
                      "(aiIndices[i] >= 0) && (aiIndices[i] < aPoints.GetNumItems())");
    ExpectBox(box, WQVector(1, 1, 1), WQVector(3, 3, 3));
    EXPECT_NE(failureText([&] { box.AddPoints(aVectors, aiOutside); }).find("WQOBoundingBox"), std::string::npos);
}

TEST(WQBoundingBox, ExpandAndCentreSize)
{
    WQBoundingBox box(0, 0, 0, 10, 20, 30);
    // The fraction applies to the full extent and is added on both sides: 0.5 of 10 is 5, giving
    // -5 to 15.
    box.ExpandByFraction(0.5, 0.5, 0.5);
    ExpectBox(box, WQVector(-5, -10, -15), WQVector(15, 30, 45));

    WQBoundingBox shrink(0, 0, 0, 10, 20, 30);
    // A negative fraction pulls the sides in: -0.25 of 10 moves each x side by 2.5, giving 2.5 to
    // 7.5.
    shrink.ExpandByFraction(-0.25, 0, 0.5);
    ExpectBox(shrink, WQVector(2.5, 0, -15), WQVector(7.5, 20, 45));

    WQBoundingBox grown(0, 0, 0, 10, 20, 30);
    grown.Expand(1);
    ExpectBox(grown, WQVector(-1, -1, -1), WQVector(11, 21, 31));

    WQBoundingBox centred;
    // Half the size goes to each side of the centre: in y, 1 - 4/2 = -1 and 1 + 4/2 = 3.
    centred.SetFromCenterAndSize(WQVector(1, 1, 1), WQVector(2, 4, 6));
    ExpectBox(centred, WQVector(0, -1, -2), WQVector(2, 3, 4));
}

}  // namespace
