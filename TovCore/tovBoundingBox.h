#pragma once

#include "tovVectors.h"

namespace tov {

class Mat4d;
class BoundingBoxPrivate;

// Axis-aligned box. A new or reset box is invalid; adding a point to it makes that point
// both corners.
class BoundingBox
{
public:
    BoundingBox();
    BoundingBox(const Vec3d& min, const Vec3d& max);  // unchecked
    BoundingBox(const BoundingBox& other);
    ~BoundingBox();

    BoundingBox& operator=(const BoundingBox& other);
    BoundingBox operator+(const BoundingBox& other) const;

    void reset();
    bool isValid() const;

    void add(const Vec3d& point);
    void add(const BoundingBox& other);  // an invalid box adds nothing

    // These need a valid box.
    Vec3d minimum() const;
    Vec3d maximum() const;
    Vec3d center() const;
    Vec3d extent() const;
    double radius() const;

    // The box around the eight transformed corners; an invalid box stays as it is.
    void transform(const Mat4d& matrix);

private:
    BoundingBoxPrivate* m_private;
};

}  // namespace tov
