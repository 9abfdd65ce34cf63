#pragma once

#include "rvkVector3.h"

namespace rvk {

template<typename T> class Array;
template<typename T> class Matrix4;
class String;

// Axis-aligned box in double precision. The reset box (min +DBL_MAX, max -DBL_MAX) is
// invalid, and adding a point to it makes that point both corners.
class BoundingBox
{
public:
    BoundingBox();
    BoundingBox(const Vector3<double>& min, const Vector3<double>& max);  // unchecked
    BoundingBox(const Vector3<float>& min, const Vector3<float>& max);
    BoundingBox(const BoundingBox& other) = default;
    BoundingBox& operator=(const BoundingBox& other) = default;

    void reset();
    bool isValid() const;

    void add(const Vector3<double>& point);
    void add(const Vector3<float>& point);
    void add(const Array<Vector3<float>>& points);
    void add(const Array<Vector3<double>>& points);
    void add(const BoundingBox& box);  // an invalid box adds nothing

    const Vector3<double>& min() const;
    const Vector3<double>& max() const;
    Vector3<double> center() const;
    Vector3<double> extent() const;
    double radius() const;  // half the diagonal

    bool contains(const Vector3<double>& point) const;  // bounds included
    bool intersects(const BoundingBox& box) const;      // touching boxes intersect

    // Corners 0-3 round the min-z face counter-clockwise seen from +z, starting at min;
    // 4-7 the same above them.
    void cornerVertices(Vector3<double> corners[8]) const;

    void expand(double amount);  // grows by amount along each axis
    void transform(const Matrix4<double>& m);
    BoundingBox getTransformed(const Matrix4<double>& m) const;

    String debugString() const;

private:
    Vector3<double> m_min;
    Vector3<double> m_max;
};

}  // namespace rvk
