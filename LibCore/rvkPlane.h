#pragma once

#include "rvkObject.h"
#include "rvkVector3.h"

namespace rvk {

template<typename T> class Array;
template<typename T> class Matrix4;

// The plane A·x + B·y + C·z + D = 0. The coefficients are kept as given or computed, not
// normalized; the normal (A, B, C) points to the front side.
class Plane : public Object
{
public:
    enum Side
    {
        FRONT = 0,
        BACK = 1,
        ON = 2,
        BOTH = 3  // point sets only
    };

public:
    Plane();
    Plane(double A, double B, double C, double D);
    Plane(const Plane& other) = default;
    Plane& operator=(const Plane& other) = default;

    bool operator==(const Plane& other) const;
    bool operator!=(const Plane& other) const;

    double A() const { return m_A; }
    double B() const { return m_B; }
    double C() const { return m_C; }
    double D() const { return m_D; }

    bool isValid() const;

    void set(double A, double B, double C, double D);
    bool setFromPointAndNormal(const Vector3<double>& point, const Vector3<double>& normal);
    bool setFromPoints(const Vector3<double>& p1, const Vector3<double>& p2, const Vector3<double>& p3);

    // The all-zero plane when the points or the normal define none.
    static Plane createFromPointAndNormal(const Vector3<double>& point, const Vector3<double>& normal);
    static Plane createFromPoints(const Vector3<double>& p1, const Vector3<double>& p2, const Vector3<double>& p3);

    Vector3<double> normal() const;

    // A·x + B·y + C·z + D: the distance scaled by the normal's length (not squared).
    double distanceSquared(const Vector3<double>& point) const;
    double distance(const Vector3<double>& point) const;
    double distanceToOrigin() const;
    Vector3<double> pointInPlane() const;

    void flip();
    // The normal is moved as a direction: exact for rotations, translations, uniform scaling.
    void transform(const Matrix4<double>& m);

    bool projectVector(const Vector3<double>& vector, Vector3<double>* projectedVector) const;
    Vector3<double> projectPoint(const Vector3<double>& point) const;

    bool intersect(const Plane& other, Vector3<double>* point, Vector3<double>* direction) const;
    bool rayIntersect(const Vector3<double>& from, const Vector3<double>& to, Vector3<double>* intersectionPoint) const;

    Side side(const Vector3<double>& point) const;
    Side side(const Array<Vector3<double>>& points) const;

private:
    double m_A;
    double m_B;
    double m_C;
    double m_D;
};

}  // namespace rvk
