#pragma once

#include "rvkObject.h"
#include "rvkPlane.h"

#include <map>

namespace rvk {

class BoundingBox;
template<typename T> class Matrix4;

// View volume of six planes whose normals point inwards. Planes are in world coordinates and
// not normalized; a point is inside a plane when A·x + B·y + C·z + D >= 0.
class Frustum : public Object
{
public:
    enum Side
    {
        BOTTOM = 0,
        TOP = 1,
        LEFT = 2,
        RIGHT = 3,
        FRONT = 4,
        BACK = 5,
        COUNT = 6
    };

public:
    Frustum();
    Frustum(const Frustum& other);
    ~Frustum() override;

    Frustum& operator=(const Frustum& other);
    bool operator==(const Frustum& other) const;
    bool operator!=(const Frustum& other) const;

    void setPlane(Side side, const Plane& plane);
    // The all-zero (invalid) plane for a side that is not set.
    Plane plane(Side side) const;

    void transform(const Matrix4<double>& matrix);

    // Both tests need all six planes. The box test is conservative: a box is outside only
    // when it lies wholly behind one plane.
    bool isOutside(const Vector3<double>& point) const;
    bool isOutside(const BoundingBox& box) const;

private:
    std::map<int, Plane> m_planes;
};

}  // namespace rvk
