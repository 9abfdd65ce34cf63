/*
 * Sorts points, boxes and triangles into positions relative to one plane and checks the position
 * against a bit mask. Points are sorted by the signed plane value, boxes by the values of two
 * opposite corners, and triangles by combining the point tests of their corners. A
 * default-constructed object has an empty mask, on which the tests for points and boxes assert, so
 * a mask must be set first.
 */
#include "rvkPartitionPlane.h"

#include "rvkBoundingBox.h"
#include "rvkMatrix4.h"

#include <cmath>

namespace rvk {

namespace {

const double TOLERANCE = 1e-10;

// The sign picks the side: 5e-11 is ON, 1e-9 POSITIVE and -1e-9 NEGATIVE. A NaN fails both
// comparisons and ends as NEGATIVE.
uint32_t positionOfValue(double value)
{
    if (std::fabs(value) < TOLERANCE) return PartitionPlane::ON;
    return value > 0 ? PartitionPlane::POSITIVE : PartitionPlane::NEGATIVE;
}

}  // namespace

PartitionPlane::PartitionPlane() : m_plane(0, 0, 1, 0), m_positionMask(0), m_required(false)
{
}

PartitionPlane::PartitionPlane(const Plane& plane, uint32_t positionMask, bool required)
    : m_plane(plane), m_positionMask(positionMask), m_required(required)
{
}

PartitionPlane::PartitionPlane(const PartitionPlane& other)
    : m_plane(other.m_plane), m_positionMask(other.m_positionMask), m_required(other.m_required)
{
}

PartitionPlane& PartitionPlane::operator=(const PartitionPlane& other)
{
    m_plane = other.m_plane;
    m_positionMask = other.m_positionMask;
    m_required = other.m_required;
    return *this;
}

void PartitionPlane::setPlane(const Plane& plane)
{
    m_plane = plane;
}

void PartitionPlane::transform(const Matrix4<double>& matrix)
{
    m_plane.transform(matrix);
}

bool PartitionPlane::isPointAccepted(const Vector3<double>& point) const
{
    RVK_ASSERT(m_positionMask != 0);
    return (m_positionMask & positionOfValue(m_plane.distanceSquared(point))) != 0;
}

bool PartitionPlane::isBoxAccepted(const BoundingBox& box) const
{
    RVK_ASSERT(m_positionMask != 0);
    const Vector3<double>& boxMin = box.min();
    const Vector3<double>& boxMax = box.max();
    const Vector3<double> n = m_plane.normal();

    // Only the corners farthest along (far) and against (near) the normal decide.
    const Vector3<double> far(n.x() > 0 ? boxMax.x() : boxMin.x(), n.y() > 0 ? boxMax.y() : boxMin.y(),
                              n.z() > 0 ? boxMax.z() : boxMin.z());
    // For the normal (0, 0, 1) and a box from z = 2 to z = 5, near has z = 2 and far z = 5. A zero
    // normal component may take either bound, as it adds nothing to the plane value.
    const Vector3<double> near(n.x() > 0 ? boxMin.x() : boxMax.x(), n.y() > 0 ? boxMin.y() : boxMax.y(),
                               n.z() > 0 ? boxMin.z() : boxMax.z());
    const double vP = m_plane.distanceSquared(far);
    const double vQ = m_plane.distanceSquared(near);

    uint32_t position = 0;
    // Touching is tested first, so a box resting on the plane is ON and a mask of POSITIVE alone
    // rejects it. Only a NaN can miss all the cases below.
    if (std::fabs(vQ) < TOLERANCE || std::fabs(vP) < TOLERANCE) position = ON;
    else if (vQ < 0 && vP > 0) position = ON;
    else if (vQ > 0) position = POSITIVE;
    else if (vP < 0) position = NEGATIVE;
    else RVK_FAIL_MSG("Should not get here!");

    return (m_positionMask & position) != 0;
}

bool PartitionPlane::isTriangleAccepted(const Vector3<double>& a, const Vector3<double>& b, const Vector3<double>& c) const
{
    if (m_positionMask & ON)
    {
        return isPointAccepted(a) || isPointAccepted(b) || isPointAccepted(c);
    }
    return isPointAccepted(a) && isPointAccepted(b) && isPointAccepted(c);
}

}  // namespace rvk
