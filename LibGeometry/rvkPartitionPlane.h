#pragma once

#include "rvkPlane.h"

#include <cstdint>

namespace rvk {

class BoundingBox;
template<typename T> class Matrix4;

// A plane with the positions relative to it that count as accepted, and whether a partitioner
// must have its acceptance. Positions are judged on the plane value with a tolerance of 1e-10,
// not divided by the normal's length.
class PartitionPlane
{
public:
    enum Position
    {
        POSITIVE = 1,  // strictly on the side the normal points to
        ON = 2,        // on the plane; for a box or triangle, touching or straddling it
        NEGATIVE = 4
    };

public:
    PartitionPlane();
    PartitionPlane(const Plane& plane, uint32_t positionMask, bool required);
    PartitionPlane(const PartitionPlane& other);
    PartitionPlane& operator=(const PartitionPlane& other);

    const Plane& plane() const { return m_plane; }
    void setPlane(const Plane& plane);
    uint32_t positionMask() const { return m_positionMask; }
    void setPositionMask(uint32_t positionMask) { m_positionMask = positionMask; }
    bool isRequired() const { return m_required; }
    void setRequired(bool required) { m_required = required; }

    void transform(const Matrix4<double>& matrix);

    bool isPointAccepted(const Vector3<double>& point) const;
    bool isBoxAccepted(const BoundingBox& box) const;
    // With ON in the mask one accepted corner suffices, otherwise all three must be.
    bool isTriangleAccepted(const Vector3<double>& a, const Vector3<double>& b, const Vector3<double>& c) const;

private:
    Plane m_plane;
    uint32_t m_positionMask;
    bool m_required;
};

}  // namespace rvk
