/*
 * Decides whether geometry belongs to a region bounded by planes. Each plane gives its own verdict
 * on a point or point set, and Count combines the verdicts. Separate verdicts do not prove that a
 * segment, polygon or element meets the region, so those tests go on to look for one shared point:
 * an accepted end pair, a place where an edge cuts a plane, or a corner of the region inside a
 * face. The position masks must be set before any of these tests, since a plane with an empty mask
 * accepts nothing.
 */
#include "WQOPartitioner.h"

#include <cmath>
#include <vector>

#include "WQOBoundingBox.h"
#include "WQOFEMElements.h"
#include "WQOGeometryMath.h"
#include "WQOMath.h"
#include "WQOVectorArray.h"
#include "rvkAssert.h"

//--------------------------------------------------------------------------------------------------
// WQPartitionPlane
//--------------------------------------------------------------------------------------------------

WQPartitionPlane::WQPartitionPlane() : m_iID(-1), m_ubPositionMask(0), m_ubRequired(0)
{
    m_plane.c = 1.0;
}

bool WQPartitionPlane::TestPosition(unsigned char ubPosition) const
{
    // A classified position is one bit, so the mask works as a set: POSITIVE | ON is 3, which
    // accepts 1 and 2 and rejects 4.
    return (ubPosition & m_ubPositionMask) != 0;
}

bool WQPartitionPlane::TestPoint(const WQVector& point) const
{
    RVK_ASSERT(m_ubPositionMask != 0);
    const double v = m_plane.Value(point);
    if (WQIsZero(v))
        return TestPosition(ON);
    return TestPosition(v > 0.0 ? POSITIVE : NEGATIVE);
}

namespace {

// The position of a point set against a plane: ON when a point is on it or points lie on
// both sides.
template <class PointAt>
unsigned char ClassifyPoints(const WQPlane& plane, int iNumPoints, PointAt pointAt)
{
    // Stops as soon as the answer is ON, because later points cannot change it. An empty set would
    // fall through to NEGATIVE, so both callers deal with that case first.
    bool bPositive = false;
    bool bNegative = false;
    for (int i = 0; i < iNumPoints; i++)
    {
        const double v = plane.Value(pointAt(i));
        if (WQIsZero(v))
            return WQPartitionPlane::ON;
        if (v > 0.0)
            bPositive = true;
        else
            bNegative = true;
        if (bPositive && bNegative)
            return WQPartitionPlane::ON;
    }
    return bPositive ? WQPartitionPlane::POSITIVE : WQPartitionPlane::NEGATIVE;
}

}  // namespace

bool WQPartitionPlane::TestCoords(const WQVectorArray& aCoords) const
{
    RVK_ASSERT(aCoords.GetNumItems() > 0);
    RVK_ASSERT(m_ubPositionMask != 0);
    return TestPosition(
        ClassifyPoints(m_plane, aCoords.GetNumItems(), [&](int i) -> const WQVector& { return aCoords[i]; }));
}

bool WQPartitionPlane::TestIndexedCoords(const WQVectorArray& aCoords, const int* piIndices, int iNumIndices) const
{
    if (iNumIndices < 1)
        return false;
    RVK_ASSERT(piIndices);
    RVK_ASSERT(aCoords.GetNumItems() > 0);
    RVK_ASSERT(m_ubPositionMask != 0);
    return TestPosition(
        ClassifyPoints(m_plane, iNumIndices, [&](int i) -> const WQVector& { return aCoords[piIndices[i]]; }));
}

//--------------------------------------------------------------------------------------------------
// WQPartitionerPlanes
//--------------------------------------------------------------------------------------------------

WQPartitionerPlanes::WQPartitionerPlanes() : m_iNumPlanesRequired(-1) {}

WQPartitionerPlanes::~WQPartitionerPlanes() {}

WQPartitioner* WQPartitionerPlanes::Clone() const
{
    // The caller must delete the result. The required count is copied raw: a negative one still
    // means all planes in the clone, including planes added to it later.
    WQPartitionerPlanes* pClone = new WQPartitionerPlanes;
    pClone->m_iNumPlanesRequired = m_iNumPlanesRequired;
    for (int i = 0; i < GetNumPlanes(); i++)
        pClone->AddPlane(*GetPlane(i));
    return pClone;
}

void WQPartitionerPlanes::TransformPlanes(const WQMatrix4& matrix)
{
    for (int i = 0; i < GetNumPlanes(); i++)
        GetPlane(i)->Transform(matrix);
}

int WQPartitionerPlanes::GetNumRequired() const
{
    return m_iNumPlanesRequired >= 0 ? m_iNumPlanesRequired : GetNumPlanes();
}

template <class PlaneTest>
bool WQPartitionerPlanes::Count(PlaneTest test) const
{
    // The order of the planes matters, because the loop stops once enough have accepted. With a
    // count of 2 and three planes, two acceptances at the start give true and the third plane is
    // not asked, even if it is required. Without planes the loop does not run and the answer is
    // false.
    const int iNumRequired = GetNumRequired();
    int iCount = 0;
    for (int i = 0; i < GetNumPlanes(); i++)
    {
        const WQPartitionPlane* pPlane = GetPlane(i);
        RVK_ASSERT(pPlane);
        const bool bAccepted = test(*pPlane);
        if (pPlane->IsRequired() && !bAccepted)
            return false;
        if (bAccepted)
            iCount++;
        if (iCount >= iNumRequired)
            return true;
    }
    return false;
}

bool WQPartitionerPlanes::TestIndexedCoords(const WQVectorArray& aCoords, const int* piIndices,
                                            int iNumIndices) const
{
    return Count([&](const WQPartitionPlane& plane) { return plane.TestIndexedCoords(aCoords, piIndices, iNumIndices); });
}

bool WQPartitionerPlanes::TestCoords(const WQVectorArray& aCoords) const
{
    return Count([&](const WQPartitionPlane& plane) { return plane.TestCoords(aCoords); });
}

bool WQPartitionerPlanes::TestPoint(const WQVector& point) const
{
    return Count([&](const WQPartitionPlane& plane) { return plane.TestPoint(point); });
}

bool WQPartitionerPlanes::TestPolygon(const WQVectorArray& aCoords, const int* piIndices, int iNumIndices) const
{
    if (!TestIndexedCoords(aCoords, piIndices, iNumIndices))
        return false;
    for (int k = 0; k < iNumIndices; k++)
    {
        // The last node joins back to the first: four nodes give the edges 0-1, 1-2, 2-3 and 3-0.
        const int iNext = (k + 1 < iNumIndices) ? k + 1 : 0;
        if (TestSegment(aCoords[piIndices[k]], aCoords[piIndices[iNext]]))
            return true;
    }
    return RegionCrossesPolygon(aCoords, piIndices, iNumIndices);
}

bool WQPartitionerPlanes::AcceptsCrossing(const WQVector& x, int iPlane1, int iPlane2) const
{
    // The planes that produced the point count as accepting whatever their masks say. Testing them
    // would be unreliable, as rounding can leave the computed point slightly off a plane it should
    // lie on. An iPlane2 of -1 matches no index in the loop, so only one plane is skipped then.
    int iCount = iPlane2 >= 0 ? 2 : 1;
    for (int k = 0; k < GetNumPlanes(); k++)
    {
        if (k == iPlane1 || k == iPlane2)
            continue;
        const WQPartitionPlane* pOther = GetPlane(k);
        if (pOther->TestPoint(x))
            iCount++;
        else if (pOther->IsRequired())
            return false;
    }
    return iCount >= GetNumRequired();
}

bool WQPartitionerPlanes::RegionCrossesPolygon(const WQVectorArray& aCoords, const int* piIndices,
                                               int iNumIndices) const
{
    // Fewer than three nodes span no plane. The check also comes before the first read of
    // piIndices, so an empty list is accepted here.
    if (iNumIndices < 3)
        return false;
    const WQVector* pNodes = aCoords.GetPtr();
    WQVector normal;
    WQComputePolygonNormal(piIndices, iNumIndices, pNodes, &normal);
    // The polygon's plane is normal * x = dPolygon. The normal need not have unit length, since
    // both sides scale with it.
    const double dPolygon = normal * pNodes[piIndices[0]];
    const int iNumPlanes = GetNumPlanes();
    for (int i = 0; i < iNumPlanes; i++)
    {
        const WQPlane& pi = GetPlane(i)->GetPlane();
        for (int j = i + 1; j < iNumPlanes; j++)
        {
            const WQPlane& pj = GetPlane(j)->GetPlane();
            // The point on both planes and the polygon's plane.
            const double det = WQDet3x3(pi.a, pj.a, normal.x, pi.b, pj.b, normal.y, pi.c, pj.c, normal.z);
            // Zero when the three normals are linearly dependent, for example with two parallel
            // planes: there is no single common point to test.
            if (WQIsZero(det))
                continue;
            // Cramer's rule, with the right-hand sides replacing one coordinate's coefficients at
            // a time. The planes x = 1 and y = 2 have d = -1 and d = -2; with a polygon in z = 0
            // and normal (0, 0, 1), r is {1, 2, 0}, det is 1 and the point is (1, 2, 0).
            const double r[3] = {-pi.d, -pj.d, dPolygon};
            const WQVector x(WQDet3x3(r[0], r[1], r[2], pi.b, pj.b, normal.y, pi.c, pj.c, normal.z) / det,
                             WQDet3x3(pi.a, pj.a, normal.x, r[0], r[1], r[2], pi.c, pj.c, normal.z) / det,
                             WQDet3x3(pi.a, pj.a, normal.x, pi.b, pj.b, normal.y, r[0], r[1], r[2]) / det);
            if (!WQPointInIndexedPolygon(normal, pNodes, piIndices, iNumIndices, x))
                continue;
            if (AcceptsCrossing(x, i, j))
                return true;
        }
    }
    return false;
}

WQPartitionPlane* WQPartitionerPlanes::GetPlaneByID(int iID)
{
    const int i = FindPlaneIndex(iID);
    return i >= 0 ? GetPlane(i) : nullptr;
}

const WQPartitionPlane* WQPartitionerPlanes::GetPlaneByID(int iID) const
{
    const int i = FindPlaneIndex(iID);
    return i >= 0 ? GetPlane(i) : nullptr;
}

// Ids need not be unique: the first match wins, also for GetPlaneByID and RemovePlaneByID. A plane
// whose id was not set has -1, so searching for -1 can find one.
int WQPartitionerPlanes::FindPlaneIndex(int iID) const
{
    for (int i = 0; i < GetNumPlanes(); i++)
        if (GetPlane(i)->GetID() == iID)
            return i;
    return -1;
}

int WQPartitionerPlanes::AddPlane(const WQPartitionPlane& plane)
{
    return m_aPlanes.Add(plane);
}

bool WQPartitionerPlanes::RemovePlaneByID(int iID)
{
    const int i = FindPlaneIndex(iID);
    if (i < 0)
        return false;
    RemovePlane(i);
    return true;
}

bool WQPartitionerPlanes::SetFromFrustum(const float* pfRect, float fNear, float fFar, const WQMatrix4& viewMatrix)
{
    if (fNear == 0.0f)
        return false;
    RVK_ASSERT(pfRect);
    // Checked first so that a failure leaves the planes as they were.
    WQMatrix4 eyeToWorld;
    if (!viewMatrix.Invert(&eyeToWorld))
        return false;

    const double x[2] = {pfRect[0], pfRect[2]};
    const double y[2] = {pfRect[1], pfRect[3]};
    // The view rays start at the eye, so the far rectangle is the near one scaled by far / near.
    // With near 1 and far 10, a corner at x = 0.5 moves to x = 5.
    const double dScale = static_cast<double>(fFar) / static_cast<double>(fNear);
    WQVector n[2][2];
    WQVector f[2][2];
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
        {
            n[i][j].Set(x[i], y[j], -static_cast<double>(fNear));
            f[i][j].Set(x[i] * dScale, y[j] * dScale, -static_cast<double>(fFar));
        }

    // The sides at x0, x1, y1 and y0, then near and far. For x0 < x1 and y0 < y1 the order of the
    // three points turns each normal inward; swapping two of them would flip that plane and reject
    // the inside.
    const WQVector* const kPlanePoints[6][3] = {
        {&n[0][0], &f[0][0], &f[0][1]}, {&n[1][1], &f[1][1], &f[1][0]}, {&n[1][1], &n[0][1], &f[0][1]},
        {&n[0][0], &n[1][0], &f[1][0]}, {&n[1][0], &n[0][0], &n[0][1]}, {&f[1][1], &f[0][1], &f[0][0]},
    };
    const int iFirst = GetNumPlanes();
    for (const auto& points : kPlanePoints)
    {
        WQPlane plane;
        plane.Set(*points[0], *points[1], *points[2]);
        WQPartitionPlane partitionPlane;
        partitionPlane.SetPlane(plane);
        // ON is left out, so a point set that touches or straddles one of these planes is rejected
        // by it. TestBox asserts that ON is accepted, so these masks must be widened before a box
        // is tested.
        partitionPlane.SetPositionMask(WQPartitionPlane::POSITIVE);
        partitionPlane.SetRequired(1);
        AddPlane(partitionPlane);
    }
    // Only the new planes are in eye coordinates; planes added before keep their place.
    for (int i = iFirst; i < GetNumPlanes(); i++)
        GetPlane(i)->Transform(eyeToWorld);
    m_iNumPlanesRequired = 6;
    return true;
}

void WQPartitionerPlanes::OffsetPlanes(float fDistance)
{
    for (int i = 0; i < GetNumPlanes(); i++)
    {
        WQPartitionPlane* pPlane = GetPlane(i);
        WQVector normal;
        pPlane->GetPlane().GetNormal(&normal);
        WQMatrix4 shift;
        shift.SetIdentity();
        // Each plane needs its own shift because the normals differ. A plane z = 0 with normal (0,
        // 0, 1) and a distance of 2 moves to z = -2, which puts a point at z = -1 on its positive
        // side.
        shift.Translate(normal * -static_cast<double>(fDistance));
        pPlane->Transform(shift);
    }
}

// Straddling each plane is not enough. Take the region x >= 0, y >= 0 and the segment from (-3, 1)
// to (1, -3): it cuts x = 0 at (0, -2) and y = 0 at (-2, 0), and the other plane rejects each
// point, so the result is false.
bool WQPartitionerPlanes::TestSegment(const WQVector& p1, const WQVector& p2) const
{
    if (TestPoint(p1) && TestPoint(p2))
        return true;
    const WQVector dir = p2 - p1;
    for (int i = 0; i < GetNumPlanes(); i++)
    {
        const WQPlane& plane = GetPlane(i)->GetPlane();
        // The plane value changes linearly along the segment: -3 at p1 and a slope of 4 give t =
        // 0.75. A segment parallel to the plane divides by zero, and the infinity or NaN fails the
        // range check. That check is written in negated form because NaN would slip through t < 0
        // || t > 1.
        const double t = -plane.Value(p1) / (WQVector(plane.a, plane.b, plane.c) * dir);
        if (!(t >= 0.0 && t <= 1.0))
            continue;
        if (AcceptsCrossing(p1 + dir * t, i, -1))
            return true;
    }
    return false;
}

bool WQPartitionerPlanes::TestElement(const WQDataFEMElements* pElements, int iElement,
                                      const WQVectorArray& aCoords) const
{
    RVK_ASSERT(pElements);
    const int* piNodes = pElements->GetElementNodes(iElement);
    const int iNumNodes = pElements->GetNumElementNodes(iElement);
    if (!TestIndexedCoords(aCoords, piNodes, iNumNodes))
        return false;
    const int iNumEdges = pElements->GetNumElementEdges(iElement);
    // Edge numbers are bytes, so 256 would wrap round to edge 0; the face loop has the same limit.
    for (int e = 0; e < iNumEdges && e < 256; e++)
    {
        unsigned char ubA = 0;
        unsigned char ubB = 0;
        pElements->GetElementEdge(iElement, static_cast<unsigned char>(e), &ubA, &ubB);
        if (TestSegment(aCoords[piNodes[ubA]], aCoords[piNodes[ubB]]))
            return true;
    }
    // A face larger than the region, around it.
    const WQFEMElementType type = pElements->GetElementType(iElement);
    const int iNumFaces = pElements->GetNumElementSurfaces(iElement);
    for (int f = 0; f < iNumFaces && f < 256; f++)
    {
        const unsigned char ubFace = static_cast<unsigned char>(f);
        int iNumFaceNodes = 0;
        const unsigned char* pubLocal = nullptr;
        // Polyhedra carry their own face lists, while the other types share one list per type.
        // Both give node positions within the element.
        if (type == WQFEM_POLYHEDRONS)
        {
            unsigned char ubNum = 0;
            pubLocal = pElements->GetPolyhedronFaceNodes(iElement, ubFace, &ubNum);
            iNumFaceNodes = ubNum;
        }
        else
        {
            const WQFEMElementSurface* pFace = WQFEMGetElementCornerSurface(type, ubFace);
            pubLocal = pFace->aubNodes;
            iNumFaceNodes = pFace->ubNumNodes;
        }
        std::vector<int> faceNodes(static_cast<size_t>(iNumFaceNodes));
        // RegionCrossesPolygon indexes the coordinate array, so local positions are turned into
        // global node numbers first.
        for (int k = 0; k < iNumFaceNodes; k++)
            faceNodes[static_cast<size_t>(k)] = piNodes[pubLocal[k]];
        if (RegionCrossesPolygon(aCoords, faceNodes.data(), iNumFaceNodes))
            return true;
    }
    return false;
}

bool WQPartitionerPlanes::TestBox(const WQBoundingBox& box) const
{
    for (int i = 0; i < GetNumPlanes(); i++)
        RVK_ASSERT(GetPlane(i)->GetPositionMask() & WQPartitionPlane::ON);
    WQVector aCorners[8];
    int aiFaces[24];
    // Six faces of four corner indices each: face f starts at 4 * f, so face 2 uses entries 8 to
    // 11.
    box.GetCornersAndFaces(aCorners, aiFaces, nullptr);
    WQVectorArray corners;
    corners.SetData(aCorners, 8, 0);
    if (TestCoords(corners))
        return true;
    for (int f = 0; f < 6; f++)
        if (TestPolygon(corners, aiFaces + 4 * f, 4))
            return true;
    return false;
}

// Ignores masks, required flags and the required count, unlike TestPoint, and gives true without
// planes. The plane value is divided by the normal's length to get a distance: -0.5 with a length
// of 10 is 0.05 outside, which a tolerance of 0.1 accepts. A plane with a zero normal rejects
// nothing.
bool WQPartitionerPlanes::IsPointInside(const WQVector& point, float fTolerance) const
{
    for (int i = 0; i < GetNumPlanes(); i++)
    {
        const WQPartitionPlane* pPartPlane = GetPlane(i);
        RVK_ASSERT(pPartPlane);
        const WQPlane& plane = pPartPlane->GetPlane();
        const double v = plane.Value(point);
        const float fLength = std::sqrt(static_cast<float>(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c));
        if (v < 0.0 && fLength > 0.0f && std::fabs(v / fLength) > fTolerance)
            return false;
    }
    return true;
}
