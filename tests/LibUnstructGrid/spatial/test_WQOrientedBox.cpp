/*
 * Checks an oriented box: building it from two points, dragging corners, face planes, containment,
 * distance, rays, overlap, transforms and point grids. Boxes usually start axis-aligned from Box
 * and are turned by a matrix where orientation matters. The expected values lean on one fixed
 * numbering: corners 0 to 3 are on the low y side and 4 to 7 on the high y side, with 0-6, 1-7,
 * 2-4 and 3-5 opposite each other. Faces 0, 2, 4 and 5 are low y, high z, low x and high x.
 * Renumbering either breaks literals in several tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "AssertCapture.h"
#include "WQOOrientedBox.h"
#include "WQOVectorArray.h"

namespace {

void ExpectVector(const WQVector& expected, const WQVector& v, double dTol = 1e-12)
{
    EXPECT_NEAR(expected.x, v.x, dTol);
    EXPECT_NEAR(expected.y, v.y, dTol);
    EXPECT_NEAR(expected.z, v.z, dTol);
}

WQOrientedBox Box(const WQVector& lower, const WQVector& upper)
{
    WQOrientedBox box;
    box.SetFromMinMax(lower, upper);
    return box;
}

// The angle is in radians. Starting from identity leaves the rotation about z as the matrix's
// whole content.
WQMatrix4 RotationZ(double dAngle)
{
    WQMatrix4 m;
    m.SetIdentity();
    m.Rotate(0, 0, 1, dAngle);
    return m;
}

TEST(WQOrientedBox, FromMinMaxAndCorners)
{
    WQOrientedBox box = Box(WQVector(0, 0, 0), WQVector(2, 4, 6));
    ExpectVector(WQVector(1, 2, 3), box.GetCentre());
    ExpectVector(WQVector(1, 2, 3), box.GetHalfSizes());
    // The box remembers which corners the two given points landed on: (0, 0, 0) is corner 3 and
    // (2, 4, 6) is corner 5.
    EXPECT_EQ(3, box.GetTrackedCorner(0));
    EXPECT_EQ(5, box.GetTrackedCorner(1));
    WQVector first, second;
    box.GetExtremeCorners(&first, &second, false);
    ExpectVector(WQVector(0, 0, 0), first);
    ExpectVector(WQVector(2, 4, 6), second);

    WQVector corners[8];
    int aiFaces[24];
    WQVector normals[6];
    box.GetCorners(corners, aiFaces, normals);
    ExpectVector(WQVector(0, 0, 6), corners[0]);
    ExpectVector(WQVector(2, 0, 0), corners[2]);
    ExpectVector(WQVector(0, 4, 0), corners[7]);
    // aiFaces holds four corner indices per face, so entries 16 to 19 belong to face 16 / 4 = 4,
    // the x = 0 side, where corners 3 (0, 0, 0) and 7 (0, 4, 0) both lie.
    EXPECT_EQ(3, aiFaces[16]);
    EXPECT_EQ(7, aiFaces[19]);
    ExpectVector(WQVector(0, -1, 0), normals[0]);
    ExpectVector(WQVector(1, 0, 0), normals[5]);

    // Reversed on x: the half size turns positive, the lower point sits at corner 2.
    WQOrientedBox reversed = Box(WQVector(2, 0, 0), WQVector(0, 1, 1));
    EXPECT_EQ(1.0, reversed.GetHalfSizes().x);
    EXPECT_EQ(2, reversed.GetTrackedCorner(0));
    // With false the points come back as they were given; with true they are sorted per axis into
    // minimum and maximum.
    reversed.GetExtremeCorners(&first, &second, false);
    ExpectVector(WQVector(2, 0, 0), first);
    ExpectVector(WQVector(0, 1, 1), second);
    reversed.GetExtremeCorners(&first, &second, true);
    ExpectVector(WQVector(0, 0, 0), first);
    ExpectVector(WQVector(2, 1, 1), second);

    const WQOrientedBox fresh;
    // -1 means that no corner is tracked yet.
    EXPECT_EQ(-1, fresh.GetTrackedCorner(0));
}

TEST(WQOrientedBox, MoveCorner)
{
    WQOrientedBox box = Box(WQVector(0, 0, 0), WQVector(2, 4, 6));
    // Corner 3 stays at (0, 0, 0), so x now spans 0 to 4: centre 2, half size 2. No axis turned
    // over, so the index is unchanged.
    EXPECT_EQ(5, box.MoveCorner(5, WQVector(4, 4, 6), false, false, false));
    ExpectVector(WQVector(2, 2, 3), box.GetCentre());
    ExpectVector(WQVector(2, 2, 3), box.GetHalfSizes());

    WQOrientedBox flipped = Box(WQVector(0, 0, 0), WQVector(2, 4, 6));
    // Dragging x from 2 to -2 passes the fixed side at 0. The half size is kept positive, so the
    // dragged point is now on the low x side, which is corner 4. A caller that keeps dragging must
    // go on with the returned index.
    EXPECT_EQ(4, flipped.MoveCorner(5, WQVector(-2, 4, 6), false, false, false));
    ExpectVector(WQVector(-1, 2, 3), flipped.GetCentre());
    EXPECT_EQ(1.0, flipped.GetHalfSizes().x);
    WQBoundingBox bounds;
    flipped.GetBoundingBox(&bounds, true);
    ExpectVector(WQVector(-2, 0, 0), bounds.GetMin());
    ExpectVector(WQVector(0, 4, 6), bounds.GetMax());

    // Kept axes do not move; a bad index changes nothing.
    WQOrientedBox kept = Box(WQVector(0, 0, 0), WQVector(2, 4, 6));
    // The flags hold x, y and z in that order. Only y is free here, so it grows to 0..5 and its
    // centre becomes 2.5.
    EXPECT_EQ(5, kept.MoveCorner(5, WQVector(3, 5, 7), true, false, true));
    ExpectVector(WQVector(1, 2.5, 3), kept.GetCentre());
    EXPECT_EQ(9, kept.MoveCorner(9, WQVector(0, 0, 0), false, false, false));
    ExpectVector(WQVector(1, 2.5, 3), kept.GetCentre());

    // The opposite corner stays while corner 0 is dragged.
    WQOrientedBox drag = Box(WQVector(0, 0, 0), WQVector(2, 4, 6));
    WQVector before[8], after[8];
    // Faces and normals are optional outputs, and null skips them.
    drag.GetCorners(before, nullptr, nullptr);
    drag.MoveCorner(0, WQVector(-1, -1, 8), false, false, false);
    drag.GetCorners(after, nullptr, nullptr);
    ExpectVector(before[6], after[6]);
    ExpectVector(WQVector(-1, -1, 8), after[0]);

    WQOrientedBox negative;
    negative.SetHalfSizes(-1, -1, -1);
    // Each negative half size swaps the corner for its mirror on that axis: x takes 3 to 2, y
    // takes 2 to 6, z takes 6 to 5.
    EXPECT_EQ(5, negative.NormalizeHalfSizes(3));  // 3 -> 2 -> 6 -> 5
    // An index outside 0 to 7 gives -1 here, whereas MoveCorner hands a bad index back as it came.
    EXPECT_EQ(-1, negative.NormalizeHalfSizes(8));
}

TEST(WQOrientedBox, PlanesAndContainment)
{
    WQOrientedBox box = Box(WQVector(0, 0, 0), WQVector(2, 4, 6));
    box.Transform(RotationZ(0.3));
    WQPlane planes[6];
    // Index -1 fills the whole array and returns the same address as asking for face 0; 6 is past
    // the last face and gives null.
    EXPECT_EQ(box.GetPlanes(-1, planes), box.GetPlanes(0, nullptr));
    EXPECT_EQ(nullptr, box.GetPlanes(6, planes));
    WQVector corners[8];
    box.GetCorners(corners, nullptr, nullptr);
    const WQVector centre = box.GetCentre();
    for (int f = 0; f < 6; f++)
    {
        EXPECT_NEAR(1.0, std::sqrt(planes[f].a * planes[f].a + planes[f].b * planes[f].b + planes[f].c * planes[f].c),
                    1e-12);
        // Normals point outwards, so the centre has a negative value on each plane.
        EXPECT_LT(planes[f].Value(centre), 0.0);
    }
    // A corner lies on three of the planes, where rounding can push its value slightly above zero,
    // hence the tolerance.
    for (const WQVector& c : corners)
        for (const WQPlane& p : planes)
            EXPECT_LE(p.Value(c), 1e-12);

    const WQOrientedBox aligned = Box(WQVector(0, 0, 0), WQVector(2, 4, 6));
    WQOrientedBox copy(aligned);
    // Points on the surface count as inside, but an overshoot of 1e-7 does not.
    EXPECT_TRUE(copy.ContainsPoint(WQVector(2, 4, 6)));
    EXPECT_TRUE(copy.ContainsPoint(WQVector(1, 1, 1)));
    EXPECT_FALSE(copy.ContainsPoint(WQVector(2.0000001, 2, 3)));

    WQVector faceCentres[6];
    EXPECT_FALSE(copy.GetFaceCentres(nullptr));
    ASSERT_TRUE(copy.GetFaceCentres(faceCentres));
    ExpectVector(WQVector(1, 0, 3), faceCentres[0]);
    ExpectVector(WQVector(1, 2, 6), faceCentres[2]);
    ExpectVector(WQVector(2, 2, 3), faceCentres[5]);

    WQVector closest;
    // The point is clamped per axis to (2, 4, 3), which leaves 1 + 1 + 0 = 2.
    EXPECT_DOUBLE_EQ(2.0, copy.DistanceSquared(WQVector(3, 5, 3), &closest));
    ExpectVector(WQVector(2, 4, 3), closest);
    EXPECT_DOUBLE_EQ(0.0, copy.Distance(WQVector(1, 1, 1), nullptr));
}

TEST(WQOrientedBox, Rays)
{
    WQOrientedBox box = Box(WQVector(0, 0, 0), WQVector(2, 2, 2));
    double t = 0;
    int iCorner = -1, iFace = -1;
    WQVector hit;
    ASSERT_TRUE(box.IntersectRay(WQVector(-1, 0.4, 0.3), WQVector(1, 0, 0), &t, &iCorner, &iFace, &hit));
    EXPECT_DOUBLE_EQ(1.0, t);
    EXPECT_EQ(4, iFace);
    ExpectVector(WQVector(0, 0.4, 0.3), hit);
    // The corner is the one of the hit face nearest the hit: y = 0.4 and z = 0.3 are both below
    // the middle at 1.
    EXPECT_EQ(3, iCorner);  // (0, 0, 0)

    ASSERT_TRUE(box.IntersectRay(WQVector(1, 1, 1), WQVector(0, 0, 2), &t, nullptr, &iFace, nullptr));
    // t counts direction lengths, not distance: the face is 1 away and the direction is 2 long.
    EXPECT_DOUBLE_EQ(0.5, t);  // from inside, the face ahead
    EXPECT_EQ(2, iFace);

    EXPECT_FALSE(box.IntersectRay(WQVector(-1, 1, 1), WQVector(-1, 0, 0), &t, nullptr, nullptr, nullptr));
    // A miss overwrites the 0.5 of the previous call with a huge value, so t describes a hit only
    // when the call returned true.
    EXPECT_EQ(1.0000000150474662e30, t);
}

TEST(WQOrientedBox, Overlaps)
{
    const WQOrientedBox unit = Box(WQVector(-0.5, -0.5, -0.5), WQVector(0.5, 0.5, 0.5));
    // Touching faces count as overlap, while a gap of 1e-7 separates the boxes.
    EXPECT_TRUE(unit.Overlaps(Box(WQVector(0.5, -0.5, -0.5), WQVector(1.5, 0.5, 0.5))));
    EXPECT_FALSE(unit.Overlaps(Box(WQVector(0.5000001, -0.5, -0.5), WQVector(1.5000001, 0.5, 0.5))));
    WQOrientedBox turned = unit;
    turned.Transform(RotationZ(3.14159265358979 / 4));
    // Turned by 45 degrees, the box reaches 0.5 * sqrt(2) = 0.7071 along x, so at 1.2 its edge
    // sits at 0.4929, just inside the face at 0.5. SetCentre must keep the turned axes for this to
    // hold.
    turned.SetCentre(1.2, 0, 0);
    EXPECT_TRUE(unit.Overlaps(turned));
    EXPECT_TRUE(turned.Overlaps(unit));

    // Random pairs: a point inside both boxes means overlap.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int iOverlaps = 0;
    for (int trial = 0; trial < 200; trial++)
    {
        WQOrientedBox a = unit, b = unit;
        WQMatrix4 ra, rb;
        ra.SetIdentity();
        ra.Rotate(u(rng), u(rng), u(rng) + 0.1, u(rng) * 3);
        rb.SetIdentity();
        rb.Rotate(u(rng) + 0.1, u(rng), u(rng), u(rng) * 3);
        rb.Translate(u(rng) * 1.5, u(rng) * 1.5, u(rng) * 1.5);
        a.Transform(ra);
        b.Transform(rb);
        const bool bOverlap = a.Overlaps(b);
        EXPECT_EQ(bOverlap, b.Overlaps(a));
        iOverlaps += bOverlap;
        // Sampling can disprove a reported gap but cannot prove an overlap, so overlapping pairs
        // are skipped. Box a stays centred on the origin with a half diagonal of 0.866, so the
        // sampled cube from -1 to 1 encloses any point the two could share.
        for (int s = 0; s < 200 && !bOverlap; s++)
        {
            const WQVector p(u(rng), u(rng), u(rng));
            ASSERT_FALSE(a.ContainsPoint(p) && b.ContainsPoint(p)) << trial;
        }
    }
    // Both answers must occur, or an Overlaps with a constant result could pass the symmetry
    // check.
    EXPECT_GT(iOverlaps, 0);
    EXPECT_LT(iOverlaps, 200);
}

TEST(WQOrientedBox, TransformationAndGrid)
{
    WQOrientedBox box = Box(WQVector(0, 0, 0), WQVector(2, 2, 2));
    box.Transform(RotationZ(0.5));
    // The shifts follow the box's own axes, which the rotation has turned away from world x and y.
    box.TranslateAlongAxes(3, 0, 1);
    WQMatrix4 m;
    ASSERT_TRUE(box.GetTransformation(nullptr, &m));
    // The unit axes are carried onto the box's axes, the origin onto its centre.
    WQVector x = WQ_X_AXIS;
    // TransformVector ignores the translation, so it tests the axes; Transform on the origin tests
    // the translation.
    x.TransformVector(m);
    ExpectVector(box.GetAxes()[0], x);
    WQVector origin(0, 0, 0);
    origin.Transform(m);
    ExpectVector(box.GetCentre(), origin);

    WQVectorArray points;
    box.GeneratePoints(2, 2, 3, &points);
    ASSERT_EQ(12, points.GetNumItems());
    WQVector corners[8];
    box.GetCorners(corners, nullptr, nullptr);
    ExpectVector(corners[3], points[0]);  // -e0 -e1 -e2
    ExpectVector(corners[5], points[11]);
    // Indices n and 11 - n mirror each other through the centre, so 4 and 7 average to it.
    ExpectVector(box.GetCentre(), (points[4] + points[7]) / 2.0);
    EXPECT_RVK_ASSERT(box.GeneratePoints(0, 1, 1, &points), "iNumPoints > 0");
    // The counts are valid here, so the null array is what trips the assertion.
    EXPECT_RVK_ASSERT(box.GeneratePoints(1, 1, 1, nullptr), "pNodeArray");

    WQOrientedBox scaled = Box(WQVector(0, 0, 0), WQVector(2, 2, 2));
    scaled.SetAxes(WQVector(2, 0, 0), WQVector(0, 1, 0), WQVector(0, 0, 3));
    // The axis lengths 2, 1 and 3 move into the half sizes of 1, so the box keeps its extent while
    // its axes become unit length.
    scaled.NormalizeAxes();
    ExpectVector(WQVector(2, 1, 3), scaled.GetHalfSizes());
    ExpectVector(WQ_Z_AXIS, scaled.GetAxes()[2]);
    scaled.ScaleHalfSizes(2, 1, 1);
    scaled.GrowHalfSizes(1);
    // Scaling (2, 1, 3) by (2, 1, 1) gives (4, 1, 3), and growing adds 1 to each.
    ExpectVector(WQVector(5, 2, 4), scaled.GetHalfSizes());
}

}  // namespace
