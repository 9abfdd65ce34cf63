#pragma once

#include "rvkObject.h"
#include "rvkPartitionPlane.h"

#include <cstddef>
#include <vector>

namespace rvk {

class BoundingBox;
template<typename T> class Matrix4;

// A region of space bounded by partition planes, tested in insertion order. Something is
// accepted when the minimum accept count of planes (0: all of them) accept it and no required
// plane tested before that point rejects it.
class Partitioner : public Object
{
public:
    Partitioner();
    Partitioner(const Partitioner& other);
    ~Partitioner() override;

    void addPlane(const PartitionPlane& plane);
    void removePlane(size_t index);
    void removeAllPlanes();
    const PartitionPlane& plane(size_t index) const;
    PartitionPlane& plane(size_t index);
    size_t planeCount() const;

    void setMinimumAcceptCount(size_t count);
    size_t minimumAcceptCount() const;

    void transform(const Matrix4<double>& matrix);

    bool isPointAccepted(const Vector3<double>& point) const;
    bool isBoxAccepted(const BoundingBox& box) const;
    bool isTriangleAccepted(const Vector3<double>& a, const Vector3<double>& b, const Vector3<double>& c) const;
    // The part of the segment inside the region goes to the clipped outputs (each may be
    // null); with only one crossing found, the clipped end is the undefined vector.
    bool isLineSegmentAccepted(const Vector3<double>& start, const Vector3<double>& end, Vector3<double>* clippedStart,
                               Vector3<double>* clippedEnd) const;

private:
    size_t neededAcceptCount() const;

    std::vector<PartitionPlane> m_planes;
    size_t m_minimumAcceptCount;
};

}  // namespace rvk
