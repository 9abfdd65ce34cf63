/*
 * Tests the selection of points, segments, polygons, boxes and elements by sets of planes. Each
 * plane carries a mask of accepted positions, and the set combines the verdicts of its planes
 * through a required count and a per-plane required flag. Items with extent are classified as a
 * whole, so one that touches or straddles a plane is ON and passes only if the mask includes ON.
 * The later tests build such sets from a view frustum, clone them to change the masks, and move
 * them by an offset or a matrix.
 */
#include <gtest/gtest.h>

#include <memory>

#include "AssertCapture.h"
#include "FEMHexBlock.h"
#include "WQOBoundingBox.h"
#include "WQOPartitioner.h"
#include "WQOVectorArray.h"

namespace {

// POSITIVE is the side the normal points to. The flag and the ID default to a plane that is not
// required and has the ID -1.
WQPartitionPlane MakePlane(const WQVector& point, const WQVector& normal, unsigned char ubMask, bool bRequired = false,
                           int iID = -1)
{
    WQPlane plane;
    plane.Set(point, normal);
    WQPartitionPlane p;
    p.SetPlane(plane);
    p.SetPositionMask(ubMask);
    p.SetRequired(bRequired ? 1 : 0);
    p.SetID(iID);
    return p;
}

WQVectorArray Points(std::initializer_list<WQVector> points)
{
    WQVectorArray a;
    for (const WQVector& p : points)
        a.Append(p);
    return a;
}

// With a near distance of 1 this square gives a frustum whose half width equals the depth: at z =
// -5 it spans -5 to 5 in x and y.
const float kRect[4] = {-1.0f, -1.0f, 1.0f, 1.0f};

WQMatrix4 Identity()
{
    WQMatrix4 m;
    m.SetIdentity();
    return m;
}

TEST(WQPartitioner, OnePlane)
{
    const WQPartitionPlane defaults;
    EXPECT_EQ(-1, defaults.GetID());
    EXPECT_EQ(1.0, defaults.GetPlane().c);
    EXPECT_EQ(0, defaults.GetPositionMask());
    EXPECT_FALSE(defaults.IsRequired());
    // A fresh plane accepts no position, so it must be given a mask before it can test anything.
    EXPECT_RVK_ASSERT(defaults.TestPoint(WQVector(0, 0, 1)), "m_ubPositionMask != 0");

    const WQPartitionPlane positive = MakePlane(WQVector(0, 0, 0), WQVector(0, 0, 1), WQPartitionPlane::POSITIVE);
    const WQPartitionPlane on = MakePlane(WQVector(0, 0, 0), WQVector(0, 0, 1), WQPartitionPlane::ON);
    EXPECT_TRUE(positive.TestPoint(WQVector(0, 0, 1)));
    EXPECT_FALSE(positive.TestPoint(WQVector(0, 0, 0)));
    EXPECT_TRUE(on.TestPoint(WQVector(0, 0, 0)));
    EXPECT_FALSE(on.TestPoint(WQVector(0, 0, -1)));

    // One vertex on the plane, two above: the triangle is ON.
    const WQVectorArray triangle = Points({{0, 0, 0}, {1, 0, 1}, {0, 1, 1}});
    EXPECT_TRUE(on.TestCoords(triangle));
    EXPECT_FALSE(positive.TestCoords(triangle));
    // Leaves out vertex 0, the one on the plane, so the remaining two are wholly positive.
    const int aiAbove[2] = {1, 2};
    EXPECT_TRUE(positive.TestIndexedCoords(triangle, aiAbove, 2));
    // An index count of zero is simply not accepted, whereas an empty coordinate array asserts.
    EXPECT_FALSE(positive.TestIndexedCoords(triangle, aiAbove, 0));
    EXPECT_RVK_ASSERT(positive.TestIndexedCoords(triangle, nullptr, 2), "piIndices");
    EXPECT_RVK_ASSERT(positive.TestCoords(WQVectorArray()), "aCoords.GetNumItems() > 0");
    // Points on both sides straddle.
    EXPECT_TRUE(on.TestCoords(Points({{0, 0, 1}, {0, 0, -1}})));
}

TEST(WQPartitioner, CountingRule)
{
    // A set without planes accepts nothing, not even when zero planes are required.
    WQPartitionerPlanes empty;
    EXPECT_FALSE(empty.TestPoint(WQVector(0, 0, 0)));
    empty.SetNumPlanesRequired(0);
    EXPECT_FALSE(empty.TestPoint(WQVector(0, 0, 0)));

    // Point (1, 0, 0): accepted by x > 0, rejected by the required y > 0.
    const WQPartitionPlane xPlane = MakePlane(WQVector(0, 0, 0), WQVector(1, 0, 0), WQPartitionPlane::POSITIVE);
    const WQPartitionPlane yRequired =
        MakePlane(WQVector(0, 0, 0), WQVector(0, 1, 0), WQPartitionPlane::POSITIVE, true);
    WQPartitionerPlanes xFirst;
    xFirst.AddPlane(xPlane);
    xFirst.AddPlane(yRequired);
    // One acceptance is enough here. The x plane comes first and supplies it, so the required y
    // plane, which would reject y = 0, no longer decides.
    xFirst.SetNumPlanesRequired(1);
    EXPECT_TRUE(xFirst.TestPoint(WQVector(1, 0, 0)));
    WQPartitionerPlanes yFirst;
    yFirst.AddPlane(yRequired);
    yFirst.AddPlane(xPlane);
    // Same planes and same count, but now the required plane is met first and its rejection is
    // final. The order of AddPlane is therefore part of the result.
    yFirst.SetNumPlanesRequired(1);
    EXPECT_FALSE(yFirst.TestPoint(WQVector(1, 0, 0)));
    // A count of -1 asks for acceptance by all planes.
    yFirst.SetNumPlanesRequired(-1);
    EXPECT_TRUE(yFirst.TestPoint(WQVector(1, 1, 0)));
    EXPECT_FALSE(yFirst.TestPoint(WQVector(-1, 1, 0)));

    // Lookup, removal and cloning.
    WQPartitionerPlanes planes;
    // AddPlane returns the index of the new plane, which is separate from the ID used for lookup
    // and removal.
    EXPECT_EQ(0, planes.AddPlane(MakePlane(WQVector(0, 0, 0), WQVector(1, 0, 0), WQPartitionPlane::POSITIVE, false, 7)));
    EXPECT_EQ(1, planes.AddPlane(MakePlane(WQVector(0, 0, 0), WQVector(0, 1, 0), WQPartitionPlane::POSITIVE, false, 9)));
    EXPECT_EQ(1, planes.FindPlaneIndex(9));
    EXPECT_EQ(-1, planes.FindPlaneIndex(8));
    EXPECT_EQ(nullptr, planes.GetPlaneByID(8));
    ASSERT_NE(nullptr, planes.GetPlaneByID(7));
    // Clone hands ownership to the caller, and the copy has to be independent of the removals that
    // follow.
    std::unique_ptr<WQPartitioner> pClone(planes.Clone());
    EXPECT_TRUE(planes.RemovePlaneByID(7));
    EXPECT_FALSE(planes.RemovePlaneByID(7));
    EXPECT_EQ(1, planes.GetNumPlanes());
    EXPECT_TRUE(pClone->TestPoint(WQVector(1, 1, 0)));
    EXPECT_FALSE(pClone->TestPoint(WQVector(-1, 1, 0)));  // the clone kept both planes
    EXPECT_TRUE(planes.RemoveAllPlanes());
    EXPECT_EQ(0, planes.GetNumPlanes());
}

TEST(WQPartitioner, SegmentsAndPolygons)
{
    // The wedge x > 0 and y > 0.
    WQPartitionerPlanes wedge;
    wedge.AddPlane(MakePlane(WQVector(0, 0, 0), WQVector(1, 0, 0), WQPartitionPlane::POSITIVE));
    wedge.AddPlane(MakePlane(WQVector(0, 0, 0), WQVector(0, 1, 0), WQPartitionPlane::POSITIVE));
    // The segment follows x + y = 1, so its part with x between 0 and 1 has both coordinates
    // positive.
    EXPECT_TRUE(wedge.TestSegment(WQVector(-1, 2, 0), WQVector(2, -1, 0)));  // crosses, both ends outside
    // Here x + y = -0.5, so the two coordinates are never positive together, although each of them
    // is somewhere along the way.
    EXPECT_FALSE(wedge.TestSegment(WQVector(-1, 0.5, 0), WQVector(0.5, -1, 0)));
    EXPECT_TRUE(wedge.TestSegment(WQVector(1, 1, 0), WQVector(2, 2, 0)));
    // A segment of zero length behaves like a point, here one outside the wedge.
    EXPECT_FALSE(wedge.TestSegment(WQVector(-1, -1, 0), WQVector(-1, -1, 0)));

    // The column |x|, |y| < 1, accepting items that straddle its sides: a small square inside
    // passes, a large square around the column whose edges all miss it does not.
    const unsigned char ubMask = WQPartitionPlane::POSITIVE | WQPartitionPlane::ON;
    WQPartitionerPlanes box;
    // All four normals point into the column, so POSITIVE means inside for each side.
    box.AddPlane(MakePlane(WQVector(-1, 0, 0), WQVector(1, 0, 0), ubMask, true));
    box.AddPlane(MakePlane(WQVector(1, 0, 0), WQVector(-1, 0, 0), ubMask, true));
    box.AddPlane(MakePlane(WQVector(0, -1, 0), WQVector(0, 1, 0), ubMask, true));
    box.AddPlane(MakePlane(WQVector(0, 1, 0), WQVector(0, -1, 0), ubMask, true));
    const WQVectorArray squares = Points({{-0.5, -0.5, 0.5}, {0.5, -0.5, 0.5}, {0.5, 0.5, 0.5}, {-0.5, 0.5, 0.5},
                                          {-5, -5, 0.5}, {5, -5, 0.5}, {5, 5, 0.5}, {-5, 5, 0.5}});
    const int aiSmall[4] = {0, 1, 2, 3};
    const int aiLarge[4] = {4, 5, 6, 7};
    EXPECT_TRUE(box.TestPolygon(squares, aiSmall, 4));
    EXPECT_TRUE(box.TestIndexedCoords(squares, aiLarge, 4));  // the corners straddle every side
    // No edge of the large square reaches the column, but the column runs through it.
    EXPECT_TRUE(box.TestPolygon(squares, aiLarge, 4));
    // The same square moved off to one side: its corners fail the counting rule.
    const WQVectorArray aside = Points({{5, -5, 0.5}, {15, -5, 0.5}, {15, 5, 0.5}, {5, 5, 0.5}});
    // The smallest x is 5, so all corners lie behind the side x = 1, whose normal points along -x.
    EXPECT_FALSE(box.TestPolygon(aside, aiSmall, 4));
}

TEST(WQPartitioner, Frustum)
{
    WQPartitionerPlanes frustum;
    // A near distance of zero is refused, and no plane is left behind by the failed call.
    EXPECT_FALSE(frustum.SetFromFrustum(kRect, 0.0f, 10.0f, Identity()));
    EXPECT_EQ(0, frustum.GetNumPlanes());
    ASSERT_TRUE(frustum.SetFromFrustum(kRect, 1.0f, 10.0f, Identity()));
    EXPECT_EQ(6, frustum.GetNumPlanes());
    EXPECT_EQ(6, frustum.GetNumPlanesRequired());
    for (int i = 0; i < 6; i++)
    {
        EXPECT_TRUE(frustum.GetPlane(i)->IsRequired());
        EXPECT_EQ(WQPartitionPlane::POSITIVE, frustum.GetPlane(i)->GetPositionMask());
    }
    EXPECT_TRUE(frustum.TestPoint(WQVector(0, 0, -5)));
    EXPECT_TRUE(frustum.TestPoint(WQVector(4, -4, -5)));
    EXPECT_FALSE(frustum.TestPoint(WQVector(6, 0, -5)));
    // The near plane lies at z = -1 and the far plane at z = -10, so this point is too close and
    // the next one too far.
    EXPECT_FALSE(frustum.TestPoint(WQVector(0, 0, -0.5)));
    EXPECT_FALSE(frustum.TestPoint(WQVector(0, 0, -11)));
    // Both ends are outside, but the middle of the segment crosses the frustum.
    EXPECT_TRUE(frustum.TestSegment(WQVector(-20, 0, -5), WQVector(20, 0, -5)));
    EXPECT_FALSE(frustum.TestSegment(WQVector(-20, 0, -5), WQVector(-20, 0, -6)));
    EXPECT_TRUE(frustum.IsPointInside(WQVector(0, 0, -5), 0.0f));
    // The last argument is a tolerance: 0.5 beyond the far plane exceeds 0.1, while 0.05 beyond it
    // is still accepted.
    EXPECT_FALSE(frustum.IsPointInside(WQVector(0, 0, -10.5), 0.1f));
    EXPECT_TRUE(frustum.IsPointInside(WQVector(0, 0, -10.05), 0.1f));

    // Boxes: the partitioner must accept ON (as the element partitioning's clone does).
    WQBoundingBox straddling(-0.5, -0.5, -12, 0.5, 0.5, -8);
    EXPECT_RVK_ASSERT(frustum.TestBox(straddling), "GetPlane(i)->GetPositionMask() & WQPartitionPlane::ON");
    // Widening the masks on a clone leaves the planes of frustum at POSITIVE only, which the
    // element tests below still use.
    std::unique_ptr<WQPartitioner> pClone(frustum.Clone());
    WQPartitionerPlanes& withOn = static_cast<WQPartitionerPlanes&>(*pClone);
    for (int i = 0; i < withOn.GetNumPlanes(); i++)
        withOn.GetPlane(i)->SetPositionMask(WQPartitionPlane::POSITIVE | WQPartitionPlane::ON);
    EXPECT_TRUE(withOn.TestBox(straddling));
    EXPECT_TRUE(withOn.TestBox(WQBoundingBox(-0.5, -0.5, -6, 0.5, 0.5, -4)));  // inside
    // No corner of this box is inside, as the frustum is at most 6 wide to each side at these
    // depths.
    EXPECT_TRUE(withOn.TestBox(WQBoundingBox(-50, -50, -6, 50, 50, -4)));       // around the middle
    EXPECT_FALSE(withOn.TestBox(WQBoundingBox(-0.5, -0.5, -20, 0.5, 0.5, -12)));
    EXPECT_FALSE(withOn.TestBox(WQBoundingBox(20, 20, -6, 21, 21, -4)));

    // Elements: a block of unit cubes in front of the camera.
    FEMHexBlock block(3, 1, 1);
    WQNodes& nodes = *block.pNodes;
    // Moves the block to z = -6 to -5, centred on the view axis, so the middle cube lies entirely
    // inside. The next shift puts it at z = 4 to 5, behind the eye.
    nodes.Translate(WQVector(-1.5, -0.5, -6));
    EXPECT_TRUE(frustum.TestElement(&block.elements, 1, *nodes.GetNodeArray()));
    nodes.Translate(WQVector(0, 0, 10));
    EXPECT_FALSE(frustum.TestElement(&block.elements, 1, *nodes.GetNodeArray()));
    EXPECT_RVK_ASSERT(frustum.TestElement(nullptr, 0, *nodes.GetNodeArray()), "pElements");

    // A large element whose top face cuts through the frustum while none of its edges reach it.
    FEMHexBlock large(1, 1, 1, 100.0);
    // The top face ends up at z = -5 and spans -50 to 50, far past the frustum's half width of 5
    // at that depth.
    large.pNodes->Translate(WQVector(-50, -50, -105));
    const WQVectorArray& largeNodes = *large.pNodes->GetNodeArray();
    EXPECT_FALSE(withOn.TestSegment(largeNodes[4], largeNodes[5]));
    EXPECT_TRUE(withOn.TestElement(&large.elements, 0, largeNodes));
    large.pNodes->Translate(WQVector(0, 0, -10));  // the top face now lies beyond the far plane
    // The element now starts at z = -15, while the far plane is at -10.
    EXPECT_FALSE(withOn.TestElement(&large.elements, 0, *large.pNodes->GetNodeArray()));
}

TEST(WQPartitioner, FrustumWithViewAndEarlierPlanes)
{
    // The eye sits at z = 5 looking down -z: world = eye + (0, 0, 5).
    WQMatrix4 view;
    view.SetIdentity();
    // The matrix takes world to eye coordinates, so in world space the near plane is at z = 4 and
    // the far plane at z = -5.
    view.Translate(0, 0, -5);
    WQPartitionerPlanes frustum;
    const WQPartitionPlane earlier = MakePlane(WQVector(0, 0, 0), WQVector(1, 0, 0), WQPartitionPlane::POSITIVE, false, 3);
    frustum.AddPlane(earlier);
    ASSERT_TRUE(frustum.SetFromFrustum(kRect, 1.0f, 10.0f, view));
    EXPECT_EQ(7, frustum.GetNumPlanes());
    // The plane that was there stays where it was.
    const WQPlane& kept = frustum.GetPlaneByID(3)->GetPlane();
    EXPECT_EQ(earlier.GetPlane().a, kept.a);
    EXPECT_EQ(earlier.GetPlane().d, kept.d);
    // Makes the earlier plane count too, although it is not marked as required.
    frustum.SetNumPlanesRequired(-1);
    EXPECT_TRUE(frustum.TestPoint(WQVector(0.5, 0, 0)));
    EXPECT_FALSE(frustum.TestPoint(WQVector(-0.5, 0, 0)));  // the earlier plane rejects
    EXPECT_FALSE(frustum.TestPoint(WQVector(0.5, 0, 4.5)));  // behind the near plane

    // A zero matrix has no inverse. The call fails and leaves the seven planes as they were.
    WQMatrix4 singular;
    singular.SetZero();
    EXPECT_FALSE(frustum.SetFromFrustum(kRect, 1.0f, 10.0f, singular));
    EXPECT_EQ(7, frustum.GetNumPlanes());
}

TEST(WQPartitioner, OffsetAndTransform)
{
    WQPartitionerPlanes planes;
    // The normal has length 2 on purpose of the offset check: moving by 1 must shift the plane a
    // full unit, to z = -1. Counted in unnormalized terms the shift would be half a unit, and z =
    // -0.5 would lie on the plane and be rejected.
    planes.AddPlane(MakePlane(WQVector(0, 0, 0), WQVector(0, 0, 2), WQPartitionPlane::POSITIVE));
    EXPECT_FALSE(planes.TestPoint(WQVector(0, 0, -0.5)));
    planes.OffsetPlanes(1.0f);
    EXPECT_TRUE(planes.TestPoint(WQVector(0, 0, -0.5)));
    EXPECT_FALSE(planes.TestPoint(WQVector(0, 0, -1.5)));
    WQMatrix4 up;
    up.SetIdentity();
    up.Translate(0, 0, 3);
    // Lifts the offset plane from z = -1 to z = 2, between the two points tested next.
    planes.TransformPlanes(up);
    EXPECT_FALSE(planes.TestPoint(WQVector(0, 0, 1.5)));
    EXPECT_TRUE(planes.TestPoint(WQVector(0, 0, 2.5)));
}

}  // namespace
