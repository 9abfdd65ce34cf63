/*
 * Represents a plane by four coefficients and answers distance, side, projection and intersection
 * questions about it. The setters turn points and normals into coefficients, and most queries go
 * back to a normal and a point in the plane. Since the normal keeps its length, results that need
 * true distances divide by that length, while sign tests skip the square root. A
 * default-constructed plane is all zero and must be set before normal() or the distance methods
 * are used, as these assert a non-zero normal.
 */
#include "rvkPlane.h"

#include "rvkArray.h"
#include "rvkAssert.h"
#include "rvkMatrix4.h"

#include <cmath>

namespace rvk {

Plane::Plane() : m_A(0.0), m_B(0.0), m_C(0.0), m_D(0.0)
{
}

Plane::Plane(double A, double B, double C, double D) : m_A(A), m_B(B), m_C(C), m_D(D)
{
}

bool Plane::operator==(const Plane& other) const
{
    // Compares coefficients, not geometry: (0, 0, 1, -3) and (0, 0, 2, -6) both describe z = 3 but
    // are unequal.
    return m_A == other.m_A && m_B == other.m_B && m_C == other.m_C && m_D == other.m_D;
}

bool Plane::operator!=(const Plane& other) const
{
    return !(*this == other);
}

bool Plane::isValid() const
{
    return m_A != 0.0 || m_B != 0.0 || m_C != 0.0;
}

void Plane::set(double A, double B, double C, double D)
{
    RVK_ASSERT(!(A == 0.0 && B == 0.0 && C == 0.0));
    m_A = A;
    m_B = B;
    m_C = C;
    m_D = D;
}

bool Plane::setFromPointAndNormal(const Vector3<double>& point, const Vector3<double>& normal)
{
    // A zero normal leaves the old coefficients untouched; the create functions rely on this to
    // return their all-zero plane.
    if (normal.isZero()) return false;

    m_A = normal.x();
    m_B = normal.y();
    m_C = normal.z();
    // Chosen so that the point satisfies the equation: normal (0, 0, 2) and point (1, 1, 3) give D
    // = -6, and 2·3 - 6 = 0.
    m_D = -normal.dot(point);
    return true;
}

bool Plane::setFromPoints(const Vector3<double>& p1, const Vector3<double>& p2, const Vector3<double>& p3)
{
    // The order of the points sets the front side: (0,0,0), (1,0,0), (0,1,0) give the normal (0,
    // 0, 1). Points on one line, or equal points, give a zero product and are refused.
    const Vector3<double> n = (p2 - p1).cross(p3 - p1);
    if (n.isZero()) return false;

    setFromPointAndNormal(p1, n);
    return true;
}

Plane Plane::createFromPointAndNormal(const Vector3<double>& point, const Vector3<double>& normal)
{
    Plane plane;
    plane.setFromPointAndNormal(point, normal);
    return plane;
}

Plane Plane::createFromPoints(const Vector3<double>& p1, const Vector3<double>& p2, const Vector3<double>& p3)
{
    Plane plane;
    plane.setFromPoints(p1, p2, p3);
    return plane;
}

Vector3<double> Plane::normal() const
{
    const Vector3<double> normal(m_A, m_B, m_C);
    RVK_ASSERT(!normal.isZero());
    return normal;
}

double Plane::distanceSquared(const Vector3<double>& point) const
{
    return m_A * point.x() + m_B * point.y() + m_C * point.z() + m_D;
}

double Plane::distance(const Vector3<double>& point) const
{
    const double factor = std::sqrt(m_A * m_A + m_B * m_B + m_C * m_C);
    RVK_ASSERT(factor > 0.0);
    return (m_A * point.x() + m_B * point.y() + m_C * point.z() + m_D) / factor;
}

double Plane::distanceToOrigin() const
{
    const double factor = std::sqrt(m_A * m_A + m_B * m_B + m_C * m_C);
    RVK_ASSERT(factor > 0.0);
    // Signed along the normal, so positive when the origin lies behind the plane: (0, 0, 2, -6)
    // gives 6 / 2 = 3.
    return -m_D / factor;
}

Vector3<double> Plane::pointInPlane() const
{
    // The foot of the perpendicular from the origin. It needs the unit normal, as the distance is
    // already a true length: (0, 0, 1) times 3 gives (0, 0, 3).
    const Vector3<double> n = Vector3<double>(m_A, m_B, m_C).getNormalized();
    return n * distanceToOrigin();
}

void Plane::flip()
{
    m_A = -m_A;
    m_B = -m_B;
    m_C = -m_C;
    m_D = -m_D;
}

void Plane::transform(const Matrix4<double>& m)
{
    Vector3<double> n = normal();
    Vector3<double> p = pointInPlane();
    n.transformVector(m);
    p.transformPoint(m);
    setFromPointAndNormal(p, n);
}

bool Plane::projectVector(const Vector3<double>& vector, Vector3<double>* projectedVector) const
{
    RVK_ASSERT(projectedVector);

    const Vector3<double> n = normal();
    // The double cross product removes the part along the normal, leaving the in-plane direction.
    // For normal (0, 0, 1) and vector (3, 0, 4) it is (3, 0, 0); scaled to unit length and
    // multiplied by the dot product 3, the result is (3, 0, 0).
    Vector3<double> u = n.cross(vector).cross(n);
    const double len = u.length();
    // The vector is zero or parallel to the normal; the output is not written.
    if (len <= 0.0) return false;

    u *= 1.0 / len;
    const double s = vector.dot(u);
    *projectedVector = u * s;
    return true;
}

Vector3<double> Plane::projectPoint(const Vector3<double>& point) const
{
    const Vector3<double> p0 = pointInPlane();
    Vector3<double> v;
    if (projectVector(point - p0, &v)) return p0 + v;
    // No in-plane offset remains, so the point lies on the normal through p0 and p0 is its
    // projection.
    return p0;
}

bool Plane::intersect(const Plane& other, Vector3<double>* point, Vector3<double>* direction) const
{
    RVK_ASSERT(point);
    const Vector3<double> n1 = normal();
    const Vector3<double> n2 = other.normal();

    const double A1 = m_A, B1 = m_B, C1 = m_C, D1 = m_D;
    const double A2 = other.m_A, B2 = other.m_B, C2 = other.m_C, D2 = other.m_D;

    // Perpendicular to both normals, so it is the direction of the common line; its components are
    // also the determinants dividing the solutions below.
    const Vector3<double> u = n1.cross(n2);
    const double xx = u.x() * u.x();
    const double yy = u.y() * u.y();
    const double zz = u.z() * u.z();

    // Solve in the coordinate plane the line crosses most steeply.
    if (zz > yy && zz > xx && u.z() != 0.0)
    {
        // The planes x = 1 and y = 2 give u = (0, 0, 1) and the point (1, 2, 0).
        point->set((B1 * D2 - B2 * D1) / u.z(), (A2 * D1 - A1 * D2) / u.z(), 0.0);
    }
    else if (yy > xx && u.y() != 0.0)
    {
        point->set((C2 * D1 - C1 * D2) / u.y(), 0.0, (A1 * D2 - A2 * D1) / u.y());
    }
    else if (u.x() == 0.0)
    {
        return false;  // parallel or the same plane
    }
    else
    {
        point->set(0.0, (C1 * D2 - C2 * D1) / u.x(), (B2 * D1 - B1 * D2) / u.x());
    }

    if (direction) *direction = u.getNormalized();
    return true;
}

bool Plane::rayIntersect(const Vector3<double>& from, const Vector3<double>& to, Vector3<double>* intersectionPoint) const
{
    const Vector3<double> n(m_A, m_B, m_C);
    const Vector3<double> d = to - from;
    // Solves for the position along the segment from 'from' to 'to'. With plane (0, 0, 2, -6) and
    // z running from 0 to 4, t = 6 / 8 = 0.75, which is z = 3.
    const double t = (-m_D - n.dot(from)) / d.dot(n);

    // Also rejects NaN (segment in the plane) and infinity (segment parallel to it).
    if (!(t >= 0.0 && t <= 1.0)) return false;

    if (intersectionPoint) *intersectionPoint = from + d * t;
    return true;
}

Plane::Side Plane::side(const Vector3<double>& point) const
{
    // Only the sign matters, so the unscaled value is enough. The comparison is exact: there is no
    // tolerance around the plane.
    const double v = distanceSquared(point);
    if (v > 0.0) return FRONT;
    if (v < 0.0) return BACK;
    return ON;
}

Plane::Side Plane::side(const Array<Vector3<double>>& points) const
{
    size_t front = 0;
    size_t back = 0;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Side s = side(points[i]);
        if (s == FRONT) ++front;
        else if (s == BACK) ++back;
    }

    // Points on the plane do not count against either side, so one in front and one on it give
    // FRONT. An empty array gives ON.
    if (front > 0 && back > 0) return BOTH;
    if (front > 0) return FRONT;
    if (back > 0) return BACK;
    return ON;
}

}  // namespace rvk
