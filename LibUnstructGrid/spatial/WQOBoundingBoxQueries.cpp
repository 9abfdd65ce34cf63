// Geometric queries of WQBoundingBox: corners and faces, point grids, containment, overlap,
// rays, plane sets and distances.

#include <cmath>

#include "WQOBaseTypes.h"
#include "WQOBoundingBox.h"
#include "WQOMath.h"
#include "WQOOrientedBox.h"
#include "WQOPlane.h"
#include "WQOVectorArray.h"
#include "rvkAssert.h"

namespace {

// Corner numbering of GetCornersAndFaces: 0..3 at min.y, 4..7 at max.y; per corner whether
// it takes max on x, y, z.
const bool kFaceCornerAxes[8][3] = {
    {false, false, true}, {true, false, true}, {true, false, false}, {false, false, false},
    {false, true, true},  {true, true, true},  {true, true, false},  {false, true, false},
};

// Four corner indices per face, in the row order of kFaceNormals. Each face is wound so that the
// right-hand rule gives its outward normal: corners 0, 3, 2 of the first row run along -z and then
// +x, whose cross product is -y. The indices fit only the numbering of kFaceCornerAxes, not that
// of GetCorners.
const int kFaceCorners[24] = {
    0, 3, 2, 1,  // -y
    4, 5, 6, 7,  // +y
    0, 1, 5, 4,  // +z
    3, 7, 6, 2,  // -z
    0, 4, 7, 3,  // -x
    1, 2, 6, 5,  // +x
};

const WQVector kFaceNormals[6] = {
    WQVector(0, -1, 0), WQVector(0, 1, 0), WQVector(0, 0, 1),
    WQVector(0, 0, -1), WQVector(-1, 0, 0), WQVector(1, 0, 0),
};

}  // namespace

WQVector WQBoundingBox::GetCentre() const
{
    return m_min + (m_max - m_min) / 2.0;
}

WQVector WQBoundingBox::GetExtent() const
{
    return m_max - m_min;
}

double WQBoundingBox::GetMaxExtent() const
{
    const WQVector e = GetExtent();
    double dMax = e.x;
    if (e.y > dMax)
        dMax = e.y;
    if (e.z > dMax)
        dMax = e.z;
    return dMax;
}

// x and y are returned only when strictly longer than both other extents, so a cube gives 2.
int WQBoundingBox::GetLongestAxis() const
{
    const WQVector e = GetExtent();
    if (e.x > e.y && e.x > e.z)
        return 0;
    if (e.y > e.x && e.y > e.z)
        return 1;
    return 2;
}

// Half the diagonal, which is the radius of the sphere about the centre through the corners:
// extents 2, 3, 6 have a diagonal of 7 and give 3.5.
double WQBoundingBox::GetRadius() const
{
    return GetExtent().L2Norm() / 2.0;
}

// Corners 0..3 go round the min.z face and 4..7 lie above them at max.z. GetCornersAndFaces
// numbers its corners differently, so indices must not be carried from one to the other.
void WQBoundingBox::GetCorners(WQVector* pCornerPoints) const
{
    RVK_ASSERT(pCornerPoints);
    pCornerPoints[0].Set(m_min.x, m_min.y, m_min.z);
    pCornerPoints[1].Set(m_max.x, m_min.y, m_min.z);
    pCornerPoints[2].Set(m_max.x, m_max.y, m_min.z);
    pCornerPoints[3].Set(m_min.x, m_max.y, m_min.z);
    pCornerPoints[4].Set(m_min.x, m_min.y, m_max.z);
    pCornerPoints[5].Set(m_max.x, m_min.y, m_max.z);
    pCornerPoints[6].Set(m_max.x, m_max.y, m_max.z);
    pCornerPoints[7].Set(m_min.x, m_max.y, m_max.z);
}

// pCorners needs room for 8 corners. The other two may be null; otherwise they take 24 indices,
// four per face, and 6 normals.
void WQBoundingBox::GetCornersAndFaces(WQVector* pCorners, int* paiFaceCorners, WQVector* pNormals) const
{
    RVK_ASSERT(pCorners);
    for (int i = 0; i < 8; i++)
    {
        const bool* pbMax = kFaceCornerAxes[i];
        pCorners[i].Set(pbMax[0] ? m_max.x : m_min.x, pbMax[1] ? m_max.y : m_min.y, pbMax[2] ? m_max.z : m_min.z);
    }
    if (paiFaceCorners)
        for (int i = 0; i < 24; i++)
            paiFaceCorners[i] = kFaceCorners[i];
    if (pNormals)
        for (int i = 0; i < 6; i++)
            pNormals[i] = kFaceNormals[i];
}

void WQBoundingBox::GeneratePoints(int nx, int ny, int nz, WQVectorArray* pNodeArray) const
{
    // The grid of the oriented box with this box's centre and half extents.
    WQOrientedBox box;
    const WQVector centre = GetCentre();
    const WQVector halfSizes = (m_max - m_min) / 2.0;
    // Only centre and half sizes are set here; the axes stay as the default constructor leaves
    // them.
    box.SetCentre(centre.x, centre.y, centre.z);
    box.SetHalfSizes(halfSizes.x, halfSizes.y, halfSizes.z);
    box.GeneratePoints(nx, ny, nz, pNodeArray);
}

// Returns the squared distance. The strict comparison keeps the lowest corner index on a tie, so a
// point at the centre gets corner 0, which lies at min x, min y, max z.
double WQBoundingBox::GetNearestCornerDistanceSquared(const WQVector& point, WQVector* pCorner) const
{
    WQVector aCorners[8];
    GetCornersAndFaces(aCorners, nullptr, nullptr);
    int iBest = 0;
    double dBest = point.DistanceSquared(aCorners[0]);
    for (int i = 1; i < 8; i++)
    {
        const double d = point.DistanceSquared(aCorners[i]);
        if (d < dBest)
        {
            dBest = d;
            iBest = i;
        }
    }
    if (pCorner)
        *pCorner = aCorners[iBest];
    return dBest;
}

// The result is the axis-aligned box round the eight moved corners, so a rotation can enlarge it:
// a cube of side 2 turned 45 degrees about z becomes about 2.83 wide in x and y, and turning it
// back does not shrink it. An invalid box is left as it is, since its corners mean nothing.
void WQBoundingBox::Transform(const WQMatrix4& matrix)
{
    if (!IsValid())
        return;
    WQVector aCorners[8];
    GetCorners(aCorners);
    WQBoundingBox box;
    box.Reset();
    for (WQVector& corner : aCorners)
    {
        corner.Transform(matrix);
        box.Add(corner);
    }
    *this = box;
}

// The faces belong to the box. A NaN coordinate fails its comparisons and so counts as outside.
bool WQBoundingBox::PointInBox(const WQVector& point) const
{
    return point.x >= m_min.x && point.x <= m_max.x && point.y >= m_min.y && point.y <= m_max.y &&
           point.z >= m_min.z && point.z <= m_max.z;
}

bool WQBoundingBox::PointOnSurface(const WQVector& point) const
{
    // Exact containment comes first, so a point just outside a face is refused even where WQFeq
    // would accept it.
    if (!PointInBox(point))
        return false;
    return WQFeq(point.x, m_min.x) || WQFeq(point.x, m_max.x) || WQFeq(point.y, m_min.y) ||
           WQFeq(point.y, m_max.y) || WQFeq(point.z, m_min.z) || WQFeq(point.z, m_max.z);
}

bool WQBoundingBox::Intersects(const WQBoundingBox& other) const
{
    for (int a = 0; a < 3; a++)
        if (m_min[a] > other.m_max[a] || other.m_min[a] > m_max[a])
            return false;
    return true;
}

// Finds the entry point by picking one candidate plane per axis on which the origin lies outside.
// T is in multiples of direction, which need not be a unit vector: for the box 0..1, origin (-1,
// 0.5, 0.5) and direction (2, 0, 0) give T = 0.5 and the hit (0, 0.5, 0.5). Both outputs may be
// null and are written only on a hit.
bool WQBoundingBox::IntersectRay(const WQVector& origin, const WQVector& direction, double* pT, WQVector* pHit) const
{
    enum Side { LOW, HIGH, MIDDLE };
    Side aSide[3];
    double adCandidate[3] = {0.0, 0.0, 0.0};
    bool bInside = true;
    for (int i = 0; i < 3; i++)
    {
        if (origin[i] < m_min[i])
        {
            aSide[i] = LOW;
            adCandidate[i] = m_min[i];
            bInside = false;
        }
        else if (origin[i] > m_max[i])
        {
            aSide[i] = HIGH;
            adCandidate[i] = m_max[i];
            bInside = false;
        }
        else
        {
            aSide[i] = MIDDLE;
        }
    }

    if (bInside)
    {
        if (pHit)
            *pHit = origin;
        if (pT)
            *pT = 0.0;
        return true;
    }

    double adMaxT[3];
    // -1 marks an axis without a usable plane. If the origin is outside on an axis along which the
    // ray does not move, the range check on the hit point rejects the ray later.
    for (int i = 0; i < 3; i++)
        adMaxT[i] = (aSide[i] != MIDDLE && direction[i] != 0.0) ? (adCandidate[i] - origin[i]) / direction[i] : -1.0;

    // The ray is inside the box only after passing every plane it starts outside of, so the
    // largest T is the entry.
    int w = 0;
    for (int i = 1; i < 3; i++)
        if (adMaxT[i] > adMaxT[w])
            w = i;
    if (adMaxT[w] < 0.0)
        return false;

    WQVector hit;
    for (int i = 0; i < 3; i++)
    {
        if (i == w)
        {
            // The plane's own coordinate is taken, so rounding cannot push the hit off the face.
            hit[i] = adCandidate[i];
            continue;
        }
        hit[i] = origin[i] + adMaxT[w] * direction[i];
        if (hit[i] < m_min[i] || hit[i] > m_max[i])
            return false;
    }
    if (pHit)
        *pHit = hit;
    if (pT)
        *pT = adMaxT[w];
    return true;
}

// Each plane is four doubles, normal n and offset d, with n * v - d >= 0 on the inner side.
// Returns -1 when the box lies wholly outside some plane, 0 when the full test finds it straddling
// one, otherwise 1. Without the full test, 1 only means that no plane excludes the box: for the
// plane (1, 0, 0, 2) and x from 1 to 3, the full test gives 0 and the short one 1.
int WQBoundingBox::TestPlanes(const double* pPlanes, int iNumPlanes, bool bFullTest) const
{
    bool bStraddled = false;
    for (int p = iNumPlanes - 1; p >= 0; p--)
    {
        const double* pPlane = pPlanes + 4 * p;
        // The p-vertex lies farthest along the normal, the n-vertex opposite it.
        WQVector pVertex;
        WQVector nVertex;
        for (int a = 0; a < 3; a++)
        {
            const bool bPositive = pPlane[a] > 0.0;
            pVertex[a] = bPositive ? m_max[a] : m_min[a];
            nVertex[a] = bPositive ? m_min[a] : m_max[a];
        }
        auto value = [pPlane](const WQVector& v) {
            return pPlane[0] * v.x + pPlane[1] * v.y + pPlane[2] * v.z - pPlane[3];
        };
        if (value(pVertex) < 0.0)
            return -1;
        if (bFullTest && value(nVertex) < 0.0)
            bStraddled = true;
    }
    return bStraddled ? 0 : 1;
}

// Signed distance is linear in position, so its extremes over the box lie at corners. An invalid
// box returns the range as Reset leaves it.
WQRealRange WQBoundingBox::GetPlaneDistanceRange(const WQPlane& plane) const
{
    WQRealRange range;
    range.Reset();
    if (!IsValid())
        return range;
    WQVector aCorners[8];
    GetCorners(aCorners);
    for (const WQVector& corner : aCorners)
        range.Include(plane.SignedDistance(corner), true);
    return range;
}

// Clamps the point to the box axis by axis, relative to the centre. For the box 0..2 and the point
// (5, 1, 1), d is (4, 0, 0) and h is 1, so the excess is 3, the result 9 and the closest point (2,
// 1, 1). A point inside gives 0 and is its own closest point.
double WQBoundingBox::DistanceSquared(const WQVector& point, WQVector* pClosest) const
{
    const WQVector c = GetCentre();
    const WQVector h = (m_max - m_min) / 2.0;
    const WQVector d = point - c;
    double dSum = 0.0;
    WQVector local;
    for (int i = 0; i < 3; i++)
    {
        if (d[i] < -h[i])
        {
            const double e = d[i] + h[i];
            dSum += e * e;
            local[i] = -h[i];
        }
        else if (d[i] > h[i])
        {
            const double e = d[i] - h[i];
            dSum += e * e;
            local[i] = h[i];
        }
        else
        {
            local[i] = d[i];
        }
    }
    if (pClosest)
        *pClosest = c + local;
    return dSum;
}

double WQBoundingBox::Distance(const WQVector& point, WQVector* pClosest) const
{
    return std::sqrt(DistanceSquared(point, pClosest));
}
