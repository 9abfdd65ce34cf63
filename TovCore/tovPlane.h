#pragma once

#include "tovVectors.h"

namespace tov {

class Mat4d;
class Ray;
class PlanePrivate;

// The plane A·x + B·y + C·z + D = 0, coefficients not normalized. The all-zero plane is the
// default and is invalid; operations that need the normal refuse it.
class Plane
{
public:
    Plane();
    Plane(double a, double b, double c, double d);  // stored unchanged
    Plane(const Plane& other);
    ~Plane();

    Plane& operator=(const Plane& other);
    bool operator==(const Plane& other) const;
    bool operator!=(const Plane& other) const;

    double A() const;
    double B() const;
    double C() const;
    double D() const;

    bool isValid() const;

    // All of a, b, c zero gives the all-zero plane (d dropped too).
    void set(double a, double b, double c, double d);
    bool setFromPointAndNormal(const Vec3d& point, const Vec3d& normal);
    bool setFromPoints(const Vec3d& p1, const Vec3d& p2, const Vec3d& p3);
    static Plane createFromPointAndNormal(const Vec3d& point, const Vec3d& normal);
    static Plane createFromPoints(const Vec3d& p1, const Vec3d& p2, const Vec3d& p3);

    Vec3d normal() const;  // (A, B, C), not normalized
    Vec3d pointInPlane() const;
    double distance(const Vec3d& point) const;
    // A·x + B·y + C·z + D: neither divided by the normal's length nor squared.
    double distanceSquared(const Vec3d& point) const;

    Vec3d projectPoint(const Vec3d& point) const;
    // False, and projectedVector untouched, when the vector is parallel to the normal.
    bool projectVector(const Vec3d& vector, Vec3d* projectedVector) const;

    void transform(const Mat4d& matrix);

    // The signed distance along the ray's line, ignoring its limits: negative when the plane
    // lies behind the origin. False for a ray parallel to the plane.
    bool rayIntersect(const Ray& ray, double* distance) const;
    bool rayIntersect(const Ray& ray, Vec3d* intersectionPoint) const;

private:
    PlanePrivate* m_private;
};

}  // namespace tov
