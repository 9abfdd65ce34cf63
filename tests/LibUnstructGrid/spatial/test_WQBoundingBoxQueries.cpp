/*
 * Checks the queries of an axis-aligned box: its measures, corners and faces, sample points,
 * transforms, overlap, rays, planes and distances. The expected numbers are small enough to work
 * out by hand, and vectors are compared within a tolerance. Most outputs are passed as pointers,
 * and the tests pin down which of them may be null. An empty box, made by a reset, is run through
 * several queries, since it must stay empty and contain nothing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AssertCapture.h"
#include "WQOBaseTypes.h"
#include "WQOBoundingBox.h"
#include "WQOPlane.h"
#include "WQOVectorArray.h"

namespace {

// Shared by the tests and const; a test that has to change the box works on a copy.
const WQBoundingBox kUnit(0, 0, 0, 1, 1, 1);

void ExpectVector(const WQVector& expected, const WQVector& v)
{
    EXPECT_NEAR(expected.x, v.x, 1e-12);
    EXPECT_NEAR(expected.y, v.y, 1e-12);
    EXPECT_NEAR(expected.z, v.z, 1e-12);
}

WQBoundingBox EmptyBox()
{
    WQBoundingBox box;
    box.Reset();
    return box;
}

TEST(WQBoundingBoxQueries, Measures)
{
    const WQBoundingBox box(0, 0, 0, 2, 2, 1);
    ExpectVector(WQVector(1, 1, 0.5), box.GetCentre());
    ExpectVector(WQVector(2, 2, 1), box.GetExtent());
    EXPECT_EQ(2, box.GetLongestAxis());  // a tie goes to z
    EXPECT_DOUBLE_EQ(2.0, box.GetMaxExtent());
    // The radius is half the diagonal: sqrt(4 + 4 + 1) / 2 = 1.5.
    EXPECT_DOUBLE_EQ(1.5, box.GetRadius());

    EXPECT_EQ(0, WQBoundingBox(0, 0, 0, 3, 2, 1).GetLongestAxis());
    EXPECT_EQ(1, WQBoundingBox(0, 0, 0, 1, 3, 1).GetLongestAxis());
    EXPECT_EQ(2, WQBoundingBox(0, 0, 0, 3, 3, 3).GetLongestAxis());
    EXPECT_DOUBLE_EQ(5.0, WQBoundingBox(0, 0, 0, 1, 5, 3).GetMaxExtent());
}

TEST(WQBoundingBoxQueries, CornersAndFaces)
{
    // Three different side lengths, so that a mixed-up axis changes the result.
    const WQBoundingBox box(0, 0, 0, 1, 2, 3);
    WQVector a[8];
    box.GetCorners(a);
    ExpectVector(WQVector(0, 0, 0), a[0]);
    ExpectVector(WQVector(1, 2, 0), a[2]);
    ExpectVector(WQVector(0, 0, 3), a[4]);
    ExpectVector(WQVector(0, 2, 3), a[7]);
    EXPECT_RVK_ASSERT(box.GetCorners(nullptr), "pCornerPoints");

    WQVector b[8];
    int aiFaces[24];
    WQVector normals[6];
    box.GetCornersAndFaces(b, aiFaces, normals);
    // The numbering here is not that of GetCorners: corner 0 is (0, 0, 3) here and (0, 0, 0)
    // there. The face table fits this array only.
    ExpectVector(WQVector(0, 0, 3), b[0]);
    ExpectVector(WQVector(1, 0, 0), b[2]);
    ExpectVector(WQVector(1, 2, 3), b[5]);
    ExpectVector(WQVector(0, 2, 0), b[7]);
    // Each face's corners lie on its side of the box, and the normal points outward: the
    // face centre plus the normal is farther from the box centre.
    for (int f = 0; f < 6; f++)
    {
        WQVector centre(0, 0, 0);
        for (int k = 0; k < 4; k++)
            centre += b[aiFaces[4 * f + k]] * 0.25;
        // The product of two vectors is the dot product. Zero means that the corner lies in the
        // plane through the face centre at right angles to the normal.
        for (int k = 0; k < 4; k++)
            EXPECT_DOUBLE_EQ(0.0, normals[f] * (b[aiFaces[4 * f + k]] - centre)) << f;
        // For the top face the centre is (0.5, 1, 3) and the box centre (0.5, 1, 1.5), a squared
        // distance of 2.25. With the normal (0, 0, 1) added it becomes 6.25; an inward normal
        // would make it 0.25.
        EXPECT_GT((centre + normals[f]).DistanceSquared(box.GetCentre()), centre.DistanceSquared(box.GetCentre()));
        // Counter-clockwise seen from outside.
        const WQVector n = WQVector::Cross(b[aiFaces[4 * f + 1]] - b[aiFaces[4 * f]], b[aiFaces[4 * f + 2]] - b[aiFaces[4 * f]]);
        EXPECT_GT(n * normals[f], 0.0) << f;
    }
    box.GetCornersAndFaces(b, nullptr, nullptr);  // the tables are optional
}

TEST(WQBoundingBoxQueries, GeneratePoints)
{
    const WQBoundingBox box(0, 0, 0, 2, 4, 6);
    WQVectorArray points;
    // Four stale points, more than the first call produces, show that the array is replaced and
    // shortened rather than appended to.
    points.Append(WQVector(9, 9, 9));
    points.Append(WQVector(9, 9, 9));
    points.Append(WQVector(9, 9, 9));
    points.Append(WQVector(9, 9, 9));
    box.GeneratePoints(3, 1, 1, &points);
    ASSERT_EQ(3, points.GetNumItems());
    // An axis with one point gets the middle of its range, here y = 2 and z = 3. With more points
    // the range is divided evenly and both ends are included, so x takes 0, 1 and 2.
    ExpectVector(WQVector(0, 2, 3), points[0]);
    ExpectVector(WQVector(1, 2, 3), points[1]);
    ExpectVector(WQVector(2, 2, 3), points[2]);

    box.GeneratePoints(2, 2, 2, &points);
    ASSERT_EQ(8, points.GetNumItems());
    // x runs fastest, then y, then z: index 1 is a step in x, index 2 a step in y and index 4 a
    // step in z.
    ExpectVector(WQVector(0, 0, 0), points[0]);
    ExpectVector(WQVector(2, 0, 0), points[1]);
    ExpectVector(WQVector(0, 4, 0), points[2]);
    ExpectVector(WQVector(0, 0, 6), points[4]);
    ExpectVector(WQVector(2, 4, 6), points[7]);

    box.GeneratePoints(1, 1, 1, &points);
    ASSERT_EQ(1, points.GetNumItems());
    ExpectVector(WQVector(1, 2, 3), points[0]);

    EXPECT_RVK_ASSERT(box.GeneratePoints(1, 1, 1, nullptr), "pNodeArray");
    EXPECT_RVK_ASSERT(box.GeneratePoints(2, 0, 1, &points), "iNumPoints > 0");
}

TEST(WQBoundingBoxQueries, NearestCorner)
{
    WQVector corner;
    EXPECT_DOUBLE_EQ(0.75, kUnit.GetNearestCornerDistanceSquared(WQVector(0.5, 0.5, 0.5), &corner));
    ExpectVector(WQVector(0, 0, 1), corner);  // every corner ties: the first in face order
    // The nearest corner is (1, 1, 0), one unit away on each axis, which gives 1 + 1 + 1 = 3.
    EXPECT_DOUBLE_EQ(3.0, kUnit.GetNearestCornerDistanceSquared(WQVector(2, 2, -1), &corner));
    ExpectVector(WQVector(1, 1, 0), corner);
    EXPECT_DOUBLE_EQ(3.0, kUnit.GetNearestCornerDistanceSquared(WQVector(2, 2, -1), nullptr));
}

TEST(WQBoundingBoxQueries, Transform)
{
    WQMatrix4 m;
    m.SetIdentity();
    m.Translate(1, 2, 3);
    WQBoundingBox box = kUnit;
    // Cleared first, so that the dirty flag found afterwards must have been set by Transform.
    box.SetDirty(false);
    box.Transform(m);
    ExpectVector(WQVector(1, 2, 3), box.GetMin());
    ExpectVector(WQVector(2, 3, 4), box.GetMax());
    EXPECT_TRUE(box.IsDirty());

    // A quarter turn about z: x' = -y, y' = x (row vectors).
    WQMatrix4 r;
    r.SetIdentity();
    r[0][0] = 0;
    r[0][1] = 1;
    r[1][0] = -1;
    r[1][1] = 0;
    box = WQBoundingBox(0, 0, 0, 2, 1, 1);
    box.Transform(r);
    // x' = -y runs from -1 to 0 and y' = x from 0 to 2. Moving just the old minimum and maximum
    // would give (0, 0, 0) and (-1, 2, 1), crossed in x, so the limits have to be sorted out
    // again.
    ExpectVector(WQVector(-1, 0, 0), box.GetMin());
    ExpectVector(WQVector(0, 2, 1), box.GetMax());

    WQBoundingBox empty = EmptyBox();
    empty.Transform(m);
    EXPECT_TRUE(empty == EmptyBox());
}

TEST(WQBoundingBoxQueries, PointsAndOverlap)
{
    EXPECT_TRUE(kUnit.PointInBox(WQVector(1, 1, 1)));
    EXPECT_TRUE(kUnit.PointInBox(WQVector(0.5, 0, 0.5)));
    // Containment includes the faces but has no tolerance: 1e-7 beyond is outside. PointOnSurface,
    // by contrast, accepts a point 1e-13 off the face.
    EXPECT_FALSE(kUnit.PointInBox(WQVector(0.5, 1.0000001, 0.5)));
    EXPECT_FALSE(EmptyBox().PointInBox(WQVector(0, 0, 0)));

    EXPECT_TRUE(kUnit.PointOnSurface(WQVector(0.5, 0.5, 1)));
    EXPECT_TRUE(kUnit.PointOnSurface(WQVector(0, 0.5, 0.5)));
    EXPECT_TRUE(WQBoundingBox(1, 1, 1, 2, 2, 2).PointOnSurface(WQVector(1.5, 2 - 1e-13, 1.5)));
    EXPECT_FALSE(kUnit.PointOnSurface(WQVector(0.5, 0.5, 0.5)));
    EXPECT_FALSE(kUnit.PointOnSurface(WQVector(0.5, 0.5, 2)));

    EXPECT_TRUE(kUnit.Intersects(WQBoundingBox(1, 0, 0, 2, 1, 1)));  // sharing a face
    EXPECT_TRUE(kUnit.Intersects(WQBoundingBox(0.2, 0.2, 0.2, 0.3, 0.3, 0.3)));
    // The containing box is now the argument. None of its corners lies in the small box, so a test
    // of the argument's corners alone would miss this overlap.
    EXPECT_TRUE(WQBoundingBox(0.2, 0.2, 0.2, 0.3, 0.3, 0.3).Intersects(kUnit));
    EXPECT_FALSE(kUnit.Intersects(WQBoundingBox(0, 1.5, 0, 1, 2, 1)));
    EXPECT_FALSE(kUnit.Intersects(WQBoundingBox(0, 0, -2, 1, 1, -0.5)));
}

TEST(WQBoundingBoxQueries, IntersectRay)
{
    double t = -5;
    WQVector hit;
    EXPECT_TRUE(kUnit.IntersectRay(WQVector(-1, 0.5, 0.5), WQVector(1, 0, 0), &t, &hit));
    EXPECT_DOUBLE_EQ(1.0, t);
    ExpectVector(WQVector(0, 0.5, 0.5), hit);
    EXPECT_FALSE(kUnit.IntersectRay(WQVector(-1, 0.5, 0.5), WQVector(-1, 0, 0), &t, &hit));
    // A ray that starts inside reports t = 0 and its own origin, not the point where it leaves.
    EXPECT_TRUE(kUnit.IntersectRay(WQVector(0.5, 0.5, 0.5), WQVector(0, 1, 0), &t, &hit));
    EXPECT_EQ(0.0, t);
    ExpectVector(WQVector(0.5, 0.5, 0.5), hit);

    // t in units of an unnormalised direction, entering through the top.
    EXPECT_TRUE(kUnit.IntersectRay(WQVector(0.25, 0.5, 3), WQVector(0.25, 0, -4), &t, &hit));
    // The top is reached when 3 - 4t = 1, so t = 0.5 and x = 0.25 + 0.25 * 0.5 = 0.375.
    EXPECT_DOUBLE_EQ(0.5, t);
    ExpectVector(WQVector(0.375, 0.5, 1), hit);
    // Diagonal entry picks the plane of the largest parameter.
    EXPECT_TRUE(kUnit.IntersectRay(WQVector(-1, -0.5, 0.5), WQVector(1, 1, 0), &t, nullptr));
    // The ray reaches y = 0 at t = 0.5 and x = 0 at t = 1. It is inside both ranges from the
    // larger value on, so that is the entry.
    EXPECT_DOUBLE_EQ(1.0, t);
    // Here y = 0 is reached at t = 2.5, but x has already left the box at t = 2, so the ray passes
    // by.
    EXPECT_FALSE(kUnit.IntersectRay(WQVector(-1, -2.5, 0.5), WQVector(1, 1, 0), &t, &hit));
    EXPECT_TRUE(kUnit.IntersectRay(WQVector(2, 0.5, 0.5), WQVector(-1, 0, 0), nullptr, nullptr));
}

TEST(WQBoundingBoxQueries, TestPlanes)
{
    // A plane is four numbers, a normal and a limit, and keeps the side where the dot product is
    // at least the limit: here x >= 5, which leaves the unit box outside.
    const double outside[4] = {1, 0, 0, 5};
    EXPECT_EQ(-1, kUnit.TestPlanes(outside, 1, false));
    const double straddle[4] = {1, 0, 0, 0.5};
    // The plane x = 0.5 cuts the box. With the last argument true that gives 0; with false a cut
    // box counts as 1, like one fully inside.
    EXPECT_EQ(0, kUnit.TestPlanes(straddle, 1, true));
    EXPECT_EQ(1, kUnit.TestPlanes(straddle, 1, false));
    const double negative[4] = {-1, 0, 0, -2};  // x <= 2
    EXPECT_EQ(1, kUnit.TestPlanes(negative, 1, true));

    // Two planes, the outside one first in the list: it is still found.
    const double pair[8] = {0, 0, 1, 3, 0, 1, 0, -1};
    EXPECT_EQ(-1, kUnit.TestPlanes(pair, 2, true));
    // Skipping four numbers leaves the second plane alone, y >= -1, which the whole box satisfies.
    EXPECT_EQ(1, kUnit.TestPlanes(pair + 4, 1, true));
    EXPECT_EQ(1, kUnit.TestPlanes(nullptr, 0, true));
}

TEST(WQBoundingBoxQueries, PlaneDistanceRange)
{
    WQPlane plane;
    plane.Set(WQVector(0, 0, 0), WQVector(0, 0, 2), WQVector(0, 3, 0));  // x = 0, normal (-6, 0, 0)
    WQRealRange range = WQBoundingBox(1, 0, 0, 3, 1, 1).GetPlaneDistanceRange(plane);
    // Distances are measured with the normal scaled to length 1, here (-1, 0, 0), so x from 1 to 3
    // gives -3 to -1. The unscaled normal would give -18 to -6.
    EXPECT_DOUBLE_EQ(-3.0, range.min);
    EXPECT_DOUBLE_EQ(-1.0, range.max);

    range = EmptyBox().GetPlaneDistanceRange(plane);
    // A minimum above the maximum stands for no distances at all, so callers must test for it
    // before using the range.
    EXPECT_EQ(1e300, range.min);
    EXPECT_EQ(-1e300, range.max);
    // A plane without normal gives no distances.
    range = kUnit.GetPlaneDistanceRange(WQPlane());
    EXPECT_EQ(1e300, range.min);
    EXPECT_EQ(-1e300, range.max);
}

TEST(WQBoundingBoxQueries, DistanceFromPoint)
{
    WQVector closest;
    EXPECT_DOUBLE_EQ(4.0, kUnit.DistanceSquared(WQVector(3, 0.5, 0.5), &closest));
    ExpectVector(WQVector(1, 0.5, 0.5), closest);
    EXPECT_DOUBLE_EQ(0.0, kUnit.DistanceSquared(WQVector(0.25, 0.5, 0.75), &closest));
    ExpectVector(WQVector(0.25, 0.5, 0.75), closest);
    // The point is 3 beyond the box in y and 4 in z, which gives a distance of 5; x lies within
    // the range and adds nothing.
    EXPECT_DOUBLE_EQ(5.0, kUnit.Distance(WQVector(0.5, 4, -4), &closest));
    ExpectVector(WQVector(0.5, 1, 0), closest);
    EXPECT_DOUBLE_EQ(1.0, kUnit.Distance(WQVector(0.5, -1, 0.5), nullptr));
}

}  // namespace
