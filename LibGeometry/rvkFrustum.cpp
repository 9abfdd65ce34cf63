/*
 * Keeps planes in a map ordered by side and classifies points and boxes by the sign of each
 * plane's result. Planes need not be normalized, so the size of that result is not used. All six
 * sides must be set with setPlane before isOutside is called, whereas transform changes just the
 * sides that are present.
 */
#include "rvkFrustum.h"

#include "rvkBoundingBox.h"
#include "rvkMatrix4.h"

namespace rvk {

Frustum::Frustum()
{
}

// The Object base starts afresh; only the planes are copied.
Frustum::Frustum(const Frustum& other) : Object(), m_planes(other.m_planes)
{
}

Frustum::~Frustum()
{
}

Frustum& Frustum::operator=(const Frustum& other)
{
    m_planes = other.m_planes;
    return *this;
}

bool Frustum::operator==(const Frustum& other) const
{
    // Equal sizes let the loop below test one iterator for the end and still dereference both.
    if (m_planes.size() != other.m_planes.size()) return false;

    // Side by side in ascending order; a frustum with gaps compares its sides as they are.
    auto it = m_planes.begin();
    auto otherIt = other.m_planes.begin();
    for (; it != m_planes.end(); ++it, ++otherIt)
    {
        if (it->first != otherIt->first) return false;
        if (it->second != otherIt->second) return false;
    }
    return true;
}

bool Frustum::operator!=(const Frustum& other) const
{
    return !(*this == other);
}

void Frustum::setPlane(Side side, const Plane& plane)
{
    RVK_ASSERT(side < COUNT);
    RVK_ASSERT(plane.isValid());
    m_planes[side].set(plane.A(), plane.B(), plane.C(), plane.D());
}

Plane Frustum::plane(Side side) const
{
    auto it = m_planes.find(side);
    if (it == m_planes.end()) return Plane();
    return it->second;
}

void Frustum::transform(const Matrix4<double>& matrix)
{
    for (auto& entry : m_planes)
    {
        entry.second.transform(matrix);
    }
}

bool Frustum::isOutside(const Vector3<double>& point) const
{
    RVK_ASSERT(m_planes.size() == 6);
    for (const auto& entry : m_planes)
    {
        if (entry.second.distanceSquared(point) < 0) return true;
    }
    return false;
}

bool Frustum::isOutside(const BoundingBox& box) const
{
    RVK_ASSERT(m_planes.size() == 6);
    const Vector3<double>& boxMin = box.min();
    const Vector3<double>& boxMax = box.max();

    for (const auto& entry : m_planes)
    {
        const Plane& p = entry.second;
        // The corner farthest along the inward normal.
        const Vector3<double> corner(p.A() > 0 ? boxMax.x() : boxMin.x(), p.B() > 0 ? boxMax.y() : boxMin.y(),
                                     p.C() > 0 ? boxMax.z() : boxMin.z());
        // If even this corner is behind the plane, the whole box is. For the plane x - 5 >= 0 and
        // a box with x from 0 to 4, the corner takes x = 4 and gives a negative result.
        if (p.distanceSquared(corner) < 0) return true;
    }
    return false;
}

}  // namespace rvk
