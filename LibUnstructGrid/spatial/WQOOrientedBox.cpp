/*
 * Keeps a box of free orientation as a centre, three axes and three half sizes, and answers
 * containment, distance, ray, overlap and sampling queries on it. Changes to these values raise
 * m_bDirty, and a query that reads the derived face planes or enclosing axis-aligned box first has
 * Update rebuild them. Const queries work straight from centre, axes and half sizes, so they need
 * no Update. Corner and face numbers come from the shared tables below. The projections assume
 * perpendicular axes of unit length, so NormalizeAxes belongs after a Transform that changes their
 * lengths.
 */
#include "WQOOrientedBox.h"

#include <cmath>

#include "WQOGeometryMath.h"
#include "WQOLinAlgebraUtils.h"
#include "WQOVectorArray.h"
#include "rvkAssert.h"

namespace {

// Signs of e0, e1, e2 per corner.
const int kCornerSigns[8][3] = {
    {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1},
};
// Four corners per face, in outline order and counter-clockwise seen from outside for right-handed
// axes and positive half sizes. The face order must match kFaceAxis, kFaceSign and kPlaneCorner.
const int kFaceCorners[24] = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 2, 3, 7, 6, 3, 0, 4, 7, 1, 2, 6, 5};
// Per face: the axis of its normal and the normal's sign.
const int kFaceAxis[6] = {1, 1, 2, 2, 0, 0};
const int kFaceSign[6] = {-1, 1, 1, -1, -1, 1};
// The corner each face plane is set through.
const int kPlaneCorner[6] = {0, 4, 0, 2, 3, 1};

// Corner index maps when half size k changes sign.
const int kFlip[3][8] = {
    {1, 0, 3, 2, 5, 4, 7, 6},
    {4, 5, 6, 7, 0, 1, 2, 3},
    {3, 2, 1, 0, 7, 6, 5, 4},
};

// IntersectRay stores this in pT on a miss. It is the float value widened to double, so it is not
// exactly equal to the double literal 1e30.
const double kNoHit = static_cast<double>(1e30f);

}  // namespace

// Starts as a point at the origin. Tracked corners of -1 make GetExtremeCorners fall back to the
// enclosing box.
WQOrientedBox::WQOrientedBox()
    : m_centre(0.0, 0.0, 0.0),
      m_axes{WQ_X_AXIS, WQ_Y_AXIS, WQ_Z_AXIS},
      m_halfSizes(0.0, 0.0, 0.0),
      m_aiTrackedCorners{-1, -1},
      m_bDirty(true)
{
}

// The planes are not copied; the raised dirty flag has them rebuilt on first use.
WQOrientedBox::WQOrientedBox(const WQOrientedBox& other)
    : m_centre(other.m_centre),
      m_axes{other.m_axes[0], other.m_axes[1], other.m_axes[2]},
      m_halfSizes(other.m_halfSizes),
      m_enclosingBox(other.m_enclosingBox),
      m_aiTrackedCorners{other.m_aiTrackedCorners[0], other.m_aiTrackedCorners[1]},
      m_bDirty(true)
{
}

// Unlike the copy constructor, this takes over the planes together with the dirty flag, so an
// up-to-date source gives a copy that needs no Update.
WQOrientedBox& WQOrientedBox::operator=(const WQOrientedBox& other)
{
    if (this == &other)
        return *this;
    m_centre = other.m_centre;
    for (int i = 0; i < 3; i++)
        m_axes[i] = other.m_axes[i];
    m_halfSizes = other.m_halfSizes;
    for (int i = 0; i < 6; i++)
        m_planes[i] = other.m_planes[i];
    m_enclosingBox = other.m_enclosingBox;
    m_aiTrackedCorners[0] = other.m_aiTrackedCorners[0];
    m_aiTrackedCorners[1] = other.m_aiTrackedCorners[1];
    m_bDirty = other.m_bDirty;
    return *this;
}

void WQOrientedBox::SetCentre(double x, double y, double z)
{
    m_centre.Set(x, y, z);
    m_bDirty = true;
}

void WQOrientedBox::SetHalfSizes(double hx, double hy, double hz)
{
    m_halfSizes.Set(hx, hy, hz);
    m_bDirty = true;
}

void WQOrientedBox::SetAxes(const WQVector& axis0, const WQVector& axis1, const WQVector& axis2)
{
    m_axes[0] = axis0;
    m_axes[1] = axis1;
    m_axes[2] = axis2;
    m_bDirty = true;
}

// Accepts points in either order on each axis and remembers which corners they became. With
// lower.x = 5 and upper.x = 1 the centre is 3 and the half size -2, later made 2; the lower point
// gets sign +1 there, and 3 + 2 = 5 finds it again.
void WQOrientedBox::SetFromMinMax(const WQVector& lower, const WQVector& upper)
{
    m_centre = (lower + upper) / 2.0;
    m_axes[0] = WQ_X_AXIS;
    m_axes[1] = WQ_Y_AXIS;
    m_axes[2] = WQ_Z_AXIS;
    m_halfSizes = (upper - lower) * 0.5;

    // The lower point lies on the low (negative) side of an axis when the upper one is beyond
    // it there, else on the high side; the upper point on the other.
    int aiLowerSign[3];
    for (int k = 0; k < 3; k++)
        aiLowerSign[k] = upper[k] > lower[k] ? -1 : 1;
    for (int c = 0; c < 8; c++)
    {
        if (kCornerSigns[c][0] == aiLowerSign[0] && kCornerSigns[c][1] == aiLowerSign[1] &&
            kCornerSigns[c][2] == aiLowerSign[2])
            m_aiTrackedCorners[0] = c;
        if (kCornerSigns[c][0] == -aiLowerSign[0] && kCornerSigns[c][1] == -aiLowerSign[1] &&
            kCornerSigns[c][2] == -aiLowerSign[2])
            m_aiTrackedCorners[1] = c;
    }
    // The signs above already describe the box with positive half sizes, so no corner number has
    // to be carried through the flip.
    NormalizeHalfSizes(-1);
    m_bDirty = true;
}

void WQOrientedBox::SetFromBoundingBox(const WQBoundingBox& box)
{
    SetFromMinMax(box.GetMin(), box.GetMax());
}

// Half sizes stay untouched, so a change of scale shows up in the axis lengths until NormalizeAxes
// moves it over.
void WQOrientedBox::Transform(const WQMatrix4& matrix)
{
    m_centre.Transform(matrix);
    for (WQVector& axis : m_axes)
        axis.TransformVector(matrix);
    m_bDirty = true;
}

void WQOrientedBox::TranslateAlongAxes(double d0, double d1, double d2)
{
    m_centre += m_axes[0] * d0 + m_axes[1] * d1 + m_axes[2] * d2;
    m_bDirty = true;
}

// A negative factor leaves a negative half size, which mirrors the corner numbering until
// NormalizeHalfSizes is called. The same goes for GrowHalfSizes with a large enough negative d.
void WQOrientedBox::ScaleHalfSizes(double f0, double f1, double f2)
{
    SetHalfSizes(m_halfSizes.x * f0, m_halfSizes.y * f1, m_halfSizes.z * f2);
}

void WQOrientedBox::GrowHalfSizes(double d)
{
    SetHalfSizes(m_halfSizes.x + d, m_halfSizes.y + d, m_halfSizes.z + d);
}

void WQOrientedBox::NormalizeAxes()
{
    for (int k = 0; k < 3; k++)
    {
        // The length must be read before the axis is normalized. An axis of length 2 with half
        // size 3 becomes length 1 with half size 6, so the corners stay where they were.
        m_halfSizes[k] *= m_axes[k].L2Norm();
        m_axes[k].Normalize();
    }
    m_bDirty = true;
}

// Makes the half sizes non-negative and returns the number under which the given corner's point is
// now found, or -1 for a number outside 0 to 7. Corner 1 becomes corner 0 when only the first half
// size was negative.
int WQOrientedBox::NormalizeHalfSizes(int iCorner)
{
    int r = (iCorner >= 0 && iCorner < 8) ? iCorner : -1;
    for (int k = 0; k < 3; k++)
    {
        if (m_halfSizes[k] < 0.0)
        {
            m_halfSizes[k] = -m_halfSizes[k];
            if (r >= 0)
                r = kFlip[k][r];
        }
    }
    m_bDirty = true;
    return r;
}

// Drags one corner while the opposite one stays put; an axis with its keep flag set does not
// change. Returns the corner's new number, which differs once it is dragged past the opposite
// side. An invalid number is returned as it came, with the box unchanged.
int WQOrientedBox::MoveCorner(int iCorner, const WQVector& position, bool bKeep0, bool bKeep1, bool bKeep2)
{
    if (iCorner < 0 || iCorner >= 8)
        return iCorner;
    WQVector aCorners[8];
    GetCorners(aCorners, nullptr, nullptr);
    const WQVector& corner = aCorners[iCorner];
    const WQVector d = position - corner;
    const bool abKeep[3] = {bKeep0, bKeep1, bKeep2};
    double s[3];
    // Half of the movement goes to the centre and half to the half size. With centre 0 and half
    // size 1, moving corner 1 from x = 1 to 3 gives 1 for both, so centre 1 and half size 2, and
    // the far side remains at -1.
    for (int k = 0; k < 3; k++)
        s[k] = abKeep[k] ? 0.0 : (m_axes[k] * d) / 2.0;

    // Saved before the translation, because the test below asks on which side of the old centre
    // the corner lay. On the negative side an outward move has a negative projection, so its sign
    // is turned to make the half size grow.
    const WQVector oldCentre = m_centre;
    TranslateAlongAxes(s[0], s[1], s[2]);
    for (int k = 0; k < 3; k++)
        if (m_axes[k] * (corner - oldCentre) < 0.0)
            s[k] = -s[k];
    SetHalfSizes(m_halfSizes.x + s[0], m_halfSizes.y + s[1], m_halfSizes.z + s[2]);
    return NormalizeHalfSizes(iCorner);
}

// pCorners needs room for 8 points, paiFaceCorners for 24 numbers and pNormals for 6 vectors; the
// last two may be null. The normals are as long as the axes.
void WQOrientedBox::GetCorners(WQVector* pCorners, int* paiFaceCorners, WQVector* pNormals) const
{
    RVK_ASSERT(pCorners);
    const WQVector e[3] = {m_axes[0] * m_halfSizes.x, m_axes[1] * m_halfSizes.y, m_axes[2] * m_halfSizes.z};
    for (int c = 0; c < 8; c++)
        pCorners[c] = m_centre + e[0] * kCornerSigns[c][0] + e[1] * kCornerSigns[c][1] + e[2] * kCornerSigns[c][2];
    if (paiFaceCorners)
        for (int i = 0; i < 24; i++)
            paiFaceCorners[i] = kFaceCorners[i];
    if (pNormals)
        for (int f = 0; f < 6; f++)
            pNormals[f] = m_axes[kFaceAxis[f]] * kFaceSign[f];
}

void WQOrientedBox::Update()
{
    WQVector aCorners[8];
    WQVector aNormals[6];
    GetCorners(aCorners, nullptr, aNormals);

    WQVector vMin = aCorners[0];
    WQVector vMax = aCorners[0];
    for (int c = 1; c < 8; c++)
        for (int k = 0; k < 3; k++)
        {
            if (aCorners[c][k] < vMin[k])
                vMin[k] = aCorners[c][k];
            if (aCorners[c][k] > vMax[k])
                vMax[k] = aCorners[c][k];
        }
    // The box's own dirty flag is the owner's business and stays as it is.
    const bool bBoxDirty = m_enclosingBox.IsDirty();
    m_enclosingBox = WQBoundingBox(vMin, vMax);
    m_enclosingBox.SetDirty(bBoxDirty);

    for (int f = 0; f < 6; f++)
    {
        WQVector n = aNormals[f];
        n.Normalize();
        m_planes[f].a = n.x;
        m_planes[f].b = n.y;
        m_planes[f].c = n.z;
        // Puts the plane through a corner of its face, so that with non-negative half sizes Value
        // is positive outside, zero on the face and negative inside.
        m_planes[f].d = -(n * aCorners[kPlaneCorner[f]]);
    }
    m_bDirty = false;
}

// Face -1 selects all six planes, and pPlanes then needs room for six. Another number outside 0 to
// 5 gives null. The returned pointer refers to the box's own storage, whose contents change with a
// later Update.
const WQPlane* WQOrientedBox::GetPlanes(int iFace, WQPlane* pPlanes)
{
    if (m_bDirty)
        Update();
    if (iFace == -1)
    {
        if (pPlanes)
            for (int f = 0; f < 6; f++)
                pPlanes[f] = m_planes[f];
        return &m_planes[0];
    }
    if (iFace < 0 || iFace >= 6)
        return nullptr;
    if (pPlanes)
        *pPlanes = m_planes[iFace];
    return &m_planes[iFace];
}

bool WQOrientedBox::GetFaceCentres(WQVector* pCentres)
{
    if (!pCentres)
        return false;
    if (m_bDirty)
        Update();
    for (int f = 0; f < 6; f++)
    {
        const WQVector n(m_planes[f].a, m_planes[f].b, m_planes[f].c);
        // The plane normal has unit length, so the half size alone must carry the distance from
        // centre to face.
        pCentres[f] = m_centre + n * m_halfSizes[kFaceAxis[f]];
    }
    return true;
}

// Unless the enclosing box is asked for, gives the two points once passed to SetFromMinMax, as
// later changes to the box have moved them. They need not be a minimum and maximum any more: a
// cube turned by 45 degrees about z can have both at the same x.
void WQOrientedBox::GetExtremeCorners(WQVector* pFirst, WQVector* pSecond, bool bEnclosingBox)
{
    RVK_ASSERT(pFirst && pSecond);
    if (!bEnclosingBox && m_aiTrackedCorners[0] >= 0 && m_aiTrackedCorners[1] >= 0)
    {
        WQVector aCorners[8];
        GetCorners(aCorners, nullptr, nullptr);
        *pFirst = aCorners[m_aiTrackedCorners[0]];
        *pSecond = aCorners[m_aiTrackedCorners[1]];
        return;
    }
    if (m_bDirty)
        Update();
    *pFirst = m_enclosingBox.GetMin();
    *pSecond = m_enclosingBox.GetMax();
}

// Built from just the two points of GetExtremeCorners, so with tracked corners the result need not
// contain the whole of a rotated box.
void WQOrientedBox::GetBoundingBox(WQBoundingBox* pBox, bool bEnclosingBox)
{
    RVK_ASSERT(pBox);
    WQVector first, second;
    GetExtremeCorners(&first, &second, bEnclosingBox);
    *pBox = WQBoundingBox(first, second);
}

// Fills the array with a regular grid that includes the box faces, the first axis running fastest:
// point (i, j, k) is at i + nx * (j + ny * k). Counts must be at least 1.
void WQOrientedBox::GeneratePoints(int nx, int ny, int nz, WQVectorArray* pNodeArray) const
{
    RVK_ASSERT(pNodeArray);
    const int iNumPoints = nx * ny * nz;
    RVK_ASSERT(iNumPoints > 0);
    pNodeArray->Allocate(iNumPoints, -1, true);

    const int aiCounts[3] = {nx, ny, nz};
    WQVector edges[3];
    WQVector start = m_centre;
    for (int k = 0; k < 3; k++)
    {
        edges[k] = m_axes[k] * (2.0 * m_halfSizes[k]);
        // Half size 1 and count 3 give start -1 and step 1, hence -1, 0, 1. A count of 1 would
        // divide by zero here; that axis keeps its start at the centre, and its edge is only ever
        // multiplied by 0.
        if (aiCounts[k] > 1)
        {
            start -= edges[k] / 2.0;
            edges[k] /= aiCounts[k] - 1;
        }
    }

    WQVector* pPoints = pNodeArray->GetPtr();
    int iIndex = 0;
    for (int k = 0; k < nz; k++)
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++)
                pPoints[iIndex++] = start + edges[0] * i + edges[1] * j + edges[2] * k;
}

bool WQOrientedBox::ContainsPoint(const WQVector& point)
{
    if (m_bDirty)
        Update();
    // Cheap rejection before the six plane tests. Points exactly on a face count as inside in
    // those tests.
    if (!m_enclosingBox.PointInBox(point))
        return false;
    for (const WQPlane& plane : m_planes)
        if (plane.Value(point) > 0.0)
            return false;
    return true;
}

// Clamps the point's coordinate along each axis to the box; what is cut off is the distance. For
// half sizes 1 and a point at (3, 0, 2) relative to the centre, the closest is (1, 0, 1) and the
// result 4 + 0 + 1 = 5. A point inside gives 0 and itself. Half sizes must not be negative.
double WQOrientedBox::DistanceSquared(const WQVector& point, WQVector* pClosest) const
{
    const WQVector rel = point - m_centre;
    double dSum = 0.0;
    WQVector closest = m_centre;
    for (int k = 0; k < 3; k++)
    {
        const double c = rel * m_axes[k];
        double clamped = c;
        if (c < -m_halfSizes[k])
            clamped = -m_halfSizes[k];
        else if (c > m_halfSizes[k])
            clamped = m_halfSizes[k];
        dSum += (c - clamped) * (c - clamped);
        closest += m_axes[k] * clamped;
    }
    if (pClosest)
        *pClosest = closest;
    return dSum;
}

double WQOrientedBox::Distance(const WQVector& point, WQVector* pClosest) const
{
    return std::sqrt(DistanceSquared(point, pClosest));
}

// Tests the six faces and keeps the nearest hit in front of the origin; from inside the box this
// is the exit point. On a miss pCorner, pFace and pHit are left unwritten. All outputs may be
// null.
bool WQOrientedBox::IntersectRay(const WQVector& origin, const WQVector& direction, double* pT, int* pCorner,
                                 int* pFace, WQVector* pHit) const
{
    WQVector aCorners[8];
    int aiFaces[24];
    WQVector aNormals[6];
    GetCorners(aCorners, aiFaces, aNormals);

    double dBest = kNoHit;
    bool bHit = false;
    for (int f = 0; f < 6; f++)
    {
        const int* piFace = aiFaces + 4 * f;
        WQVector hit;
        double t = 0.0;
        if (!WQIntersectRayPlane(aNormals[f], aCorners[piFace[0]], origin, direction, &hit, &t) || t < 0.0)
            continue;
        const WQVector aQuad[4] = {aCorners[piFace[0]], aCorners[piFace[1]], aCorners[piFace[2]], aCorners[piFace[3]]};
        if (!WQPointInPolygon(aNormals[f], aQuad, 4, hit))
            continue;
        bHit = true;
        // The strict comparison keeps the lower face number when the ray meets two faces at the
        // same t, as on a shared edge.
        if (t < dBest)
        {
            dBest = t;
            // The search returns a position within the quad, which piFace turns into a box corner
            // number.
            if (pCorner)
                *pCorner = piFace[WQFindNearestPoint(aQuad, 4, hit)];
            if (pFace)
                *pFace = f;
            if (pHit)
                *pHit = hit;
        }
    }
    if (pT)
        *pT = dBest;
    return bHit;
}

// Separating axis test: the boxes are apart if, along one of 15 directions, the centre distance
// exceeds the sum of both projected radii. Half sizes 1 and centres 3 apart along a shared axis
// give 3 > 2, so no overlap; at 2 apart they touch, which counts as overlap. The absolute values
// make negative half sizes harmless.
bool WQOrientedBox::Overlaps(const WQOrientedBox& other) const
{
    const WQVector* A = m_axes;
    const WQVector* B = other.m_axes;
    const WQVector& a = m_halfSizes;
    const WQVector& b = other.m_halfSizes;
    const WQVector T = other.m_centre - m_centre;
    double R[3][3];
    double t[3];
    // R holds the other box's axes in this box's frame and t the centre offset, so the tests below
    // need few further dot products.
    for (int i = 0; i < 3; i++)
    {
        for (int j = 0; j < 3; j++)
            R[i][j] = A[i] * B[j];
        t[i] = T * A[i];
    }

    for (int i = 0; i < 3; i++)
    {
        const double ra = std::fabs(a[i]);
        const double rb = std::fabs(b[0] * R[i][0]) + std::fabs(b[1] * R[i][1]) + std::fabs(b[2] * R[i][2]);
        if (std::fabs(t[i]) > ra + rb)
            return false;
    }
    for (int j = 0; j < 3; j++)
    {
        const double ra = std::fabs(a[0] * R[0][j]) + std::fabs(a[1] * R[1][j]) + std::fabs(a[2] * R[2][j]);
        const double rb = std::fabs(b[j]);
        if (std::fabs(T * B[j]) > ra + rb)
            return false;
    }
    // The nine cross products of one axis from each box catch boxes separated only edge against
    // edge. For exactly parallel edges the cross product is zero, both sides become 0 and nothing
    // is rejected.
    for (int i = 0; i < 3; i++)
    {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; j++)
        {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const double ra = std::fabs(a[i1] * R[i2][j]) + std::fabs(a[i2] * R[i1][j]);
            const double rb = std::fabs(b[j1] * R[i][j2]) + std::fabs(b[j2] * R[i][j1]);
            if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb)
                return false;
        }
    }
    return true;
}

// Without pFrom the start is a default box, at the origin with the coordinate axes. Half sizes
// play no part in the matrix.
bool WQOrientedBox::GetTransformation(const WQOrientedBox* pFrom, WQMatrix4* pMatrix) const
{
    RVK_ASSERT(pMatrix);
    const WQOrientedBox unit;
    const WQOrientedBox& from = pFrom ? *pFrom : unit;
    WQComputeChangeOfBasis(from.m_axes, m_axes, nullptr, nullptr, pMatrix);
    const WQVector shift = m_centre - from.m_centre;
    // Added to the entries that WQComputeChangeOfBasis has filled, so it must come after that
    // call.
    pMatrix->v[12] += shift.x;
    pMatrix->v[13] += shift.y;
    pMatrix->v[14] += shift.z;
    return true;
}
