/*
 * Maintains an axis-aligned box as a lower and an upper corner and grows it by points or other
 * boxes. To gather a box, call Reset, then Add or AddPoints; the array forms feed the single-point
 * Add and report whether any point moved a corner. The constructors raise m_bDirty, assignment
 * copies it, and the methods that move corners leave it alone.
 */
#include "WQOBoundingBox.h"

#include "WQOArray.h"
#include "WQOVectorArray.h"
#include "rvkAssert.h"

namespace {

// The single-precision 1e30 widened to double, not the double 1e30.
const double kEmptyCorner = static_cast<double>(1e30f);

}  // namespace

// A valid box at the origin, not an empty one: without Reset, adding (5, 5, 5) gives 0 .. 5 on
// each axis.
WQBoundingBox::WQBoundingBox() : m_bDirty(true), m_min(0.0, 0.0, 0.0), m_max(0.0, 0.0, 0.0) {}

WQBoundingBox::WQBoundingBox(const WQVector& vMin, const WQVector& vMax) : m_bDirty(true), m_min(vMin), m_max(vMax)
{
}

WQBoundingBox::WQBoundingBox(double dMinX, double dMinY, double dMinZ, double dMaxX, double dMaxY, double dMaxZ)
    : m_bDirty(true), m_min(dMinX, dMinY, dMinZ), m_max(dMaxX, dMaxY, dMaxZ)
{
}

WQBoundingBox::WQBoundingBox(const WQBoundingBox& box) : m_bDirty(true), m_min(box.m_min), m_max(box.m_max) {}

WQBoundingBox& WQBoundingBox::operator=(const WQBoundingBox& box)
{
    m_min = box.m_min;
    m_max = box.m_max;
    m_bDirty = box.m_bDirty;
    return *this;
}

bool WQBoundingBox::operator==(const WQBoundingBox& box) const
{
    return m_min == box.m_min && m_max == box.m_max;
}

void WQBoundingBox::Reset()
{
    // Inverted corners let the first point set both, provided its coordinates lie between -1e30
    // and 1e30.
    m_min.Set(kEmptyCorner, kEmptyCorner, kEmptyCorner);
    m_max.Set(-kEmptyCorner, -kEmptyCorner, -kEmptyCorner);
}

void WQBoundingBox::SetZero()
{
    m_min.SetZero();
    m_max.SetZero();
}

bool WQBoundingBox::IsValid() const
{
    // Equal corners are valid, so a flat box or a single point passes; a box fresh from Reset does
    // not.
    return !(m_min.x > m_max.x || m_min.y > m_max.y || m_min.z > m_max.z);
}

void WQBoundingBox::SetFromCenterAndSize(const WQVector& vCenter, const WQVector& vSize)
{
    m_min = vCenter - vSize * 0.5;
    m_max = vCenter + vSize * 0.5;
}

bool WQBoundingBox::Add(const WQVector& point)
{
    bool bChanged = false;
    for (int a = 0; a < 3; ++a)
    {
        if (m_min[a] > point[a])
        {
            m_min[a] = point[a];
            bChanged = true;
        }
        // Not an else branch: the first point after Reset must set both corners.
        if (point[a] > m_max[a])
        {
            m_max[a] = point[a];
            bChanged = true;
        }
    }
    return bChanged;
}

bool WQBoundingBox::Add(const WQBoundingBox& box)
{
    bool bChanged = false;
    for (int a = 0; a < 3; ++a)
    {
        // Adding a box still in its Reset state changes nothing.
        if (m_min[a] > box.m_min[a])
        {
            m_min[a] = box.m_min[a];
            bChanged = true;
        }
        if (box.m_max[a] > m_max[a])
        {
            m_max[a] = box.m_max[a];
            bChanged = true;
        }
    }
    return bChanged;
}

bool WQBoundingBox::Add(const WQVectorArray& aPoints)
{
    bool bChanged = false;
    // Add stands before the || so that it runs for every point; the other way round, the first
    // change would skip the rest.
    for (int i = 0; i < aPoints.GetNumItems(); ++i)
        bChanged = Add(aPoints[i]) || bChanged;
    return bChanged;
}

bool WQBoundingBox::AddPoints(const WQVector* pPoints, int iNumPoints)
{
    RVK_ASSERT(pPoints);
    bool bChanged = false;
    for (int i = 0; i < iNumPoints; ++i)
        bChanged = Add(pPoints[i]) || bChanged;
    return bChanged;
}

bool WQBoundingBox::AddPoints(const WQVectorArray& aPoints, const WQIntArray& aiIndices)
{
    bool bChanged = false;
    for (int i = 0; i < aiIndices.GetNumItems(); ++i)
    {
        RVK_ASSERT((aiIndices[i] >= 0) && (aiIndices[i] < aPoints.GetNumItems()));
        bChanged = Add(aPoints[aiIndices[i]]) || bChanged;
    }
    return bChanged;
}

bool WQBoundingBox::AddPoints(const WQVector* pPoints, const int* piIndices, int iNumIndices)
{
    RVK_ASSERT(pPoints);
    RVK_ASSERT(piIndices);
    bool bChanged = false;
    for (int i = 0; i < iNumIndices; ++i)
    {
        // Only the lower limit can be checked, as the length of pPoints is unknown; the caller
        // must keep indices below it.
        RVK_ASSERT(piIndices[i] >= 0);
        bChanged = Add(pPoints[piIndices[i]]) || bChanged;
    }
    return bChanged;
}

void WQBoundingBox::Expand(double dDistance)
{
    // A negative distance shrinks the box and can invert it: 0 .. 2 with -3 becomes 3 .. -1.
    const WQVector vDistance(dDistance, dDistance, dDistance);
    m_min -= vDistance;
    m_max += vDistance;
}

void WQBoundingBox::ExpandByFraction(double dX, double dY, double dZ)
{
    // Taken before either corner moves, so both sides grow equally: 0 .. 10 with 0.1 becomes -1 ..
    // 11.
    const WQVector e = m_max - m_min;
    m_min.x -= e.x * dX;
    m_min.y -= e.y * dY;
    m_min.z -= e.z * dZ;
    m_max.x += e.x * dX;
    m_max.y += e.y * dY;
    m_max.z += e.z * dZ;
}
