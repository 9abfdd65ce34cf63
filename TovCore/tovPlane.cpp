/*
 * Implements the public plane as a thin shell over a framework plane that each object owns alone.
 * Vectors are converted on the way in and out, and the coefficients live only in the framework
 * object. Moving the plane and intersecting it with a ray are worked out here instead, from the
 * normal and one point of the plane.
 */
#include "tovPlane.h"

#include "tovConvert.h"
#include "tovMat4d.h"
#include "tovPlane_p.h"
#include "tovRay.h"

#include <cmath>

namespace tov {

Plane::Plane() : m_private(new PlanePrivate)
{
}

Plane::Plane(double a, double b, double c, double d) : m_private(new PlanePrivate(rvk::Plane(a, b, c, d)))
{
}

// Copies the framework plane itself; copying PlanePrivate instead would copy only the ref, leaving
// both objects on one plane.
Plane::Plane(const Plane& other) : m_private(new PlanePrivate(*other.m_private->m_plane))
{
}

Plane::~Plane()
{
    delete m_private;
}

Plane& Plane::operator=(const Plane& other)
{
    *m_private->m_plane = *other.m_private->m_plane;
    return *this;
}

bool Plane::operator==(const Plane& other) const
{
    return *m_private->m_plane == *other.m_private->m_plane;
}

bool Plane::operator!=(const Plane& other) const
{
    return !(*this == other);
}

double Plane::A() const { return m_private->m_plane->A(); }
double Plane::B() const { return m_private->m_plane->B(); }
double Plane::C() const { return m_private->m_plane->C(); }
double Plane::D() const { return m_private->m_plane->D(); }

bool Plane::isValid() const
{
    return m_private->m_plane->isValid();
}

void Plane::set(double a, double b, double c, double d)
{
    // Only a, b and c decide: set(0, 0, 0, 5) stores 0, 0, 0, 0, whereas the four-value
    // constructor keeps the 5.
    if (a != 0.0 || b != 0.0 || c != 0.0) m_private->m_plane->set(a, b, c, d);
    else *m_private->m_plane = rvk::Plane();
}

bool Plane::setFromPointAndNormal(const Vec3d& point, const Vec3d& normal)
{
    return m_private->m_plane->setFromPointAndNormal(Convert::toRvkVec3d(point), Convert::toRvkVec3d(normal));
}

bool Plane::setFromPoints(const Vec3d& p1, const Vec3d& p2, const Vec3d& p3)
{
    return m_private->m_plane->setFromPoints(Convert::toRvkVec3d(p1), Convert::toRvkVec3d(p2), Convert::toRvkVec3d(p3));
}

Plane Plane::createFromPointAndNormal(const Vec3d& point, const Vec3d& normal)
{
    Plane plane;
    plane.setFromPointAndNormal(point, normal);
    return plane;
}

Plane Plane::createFromPoints(const Vec3d& p1, const Vec3d& p2, const Vec3d& p3)
{
    Plane plane;
    plane.setFromPoints(p1, p2, p3);
    return plane;
}

Vec3d Plane::normal() const
{
    return Convert::fromRvkVec3d(m_private->m_plane->normal());
}

Vec3d Plane::pointInPlane() const
{
    return Convert::fromRvkVec3d(m_private->m_plane->pointInPlane());
}

double Plane::distance(const Vec3d& point) const
{
    return m_private->m_plane->distance(Convert::toRvkVec3d(point));
}

double Plane::distanceSquared(const Vec3d& point) const
{
    return m_private->m_plane->distanceSquared(Convert::toRvkVec3d(point));
}

Vec3d Plane::projectPoint(const Vec3d& point) const
{
    // Refuse an invalid plane by its normal, as the other projections do.
    m_private->m_plane->normal();
    return Convert::fromRvkVec3d(m_private->m_plane->projectPoint(Convert::toRvkVec3d(point)));
}

bool Plane::projectVector(const Vec3d& vector, Vec3d* projectedVector) const
{
    rvk::Vec3d projected;
    // A null output reaches the framework's own check.
    if (!m_private->m_plane->projectVector(Convert::toRvkVec3d(vector), projectedVector ? &projected : nullptr)) return false;
    *projectedVector = Convert::fromRvkVec3d(projected);
    return true;
}

void Plane::transform(const Mat4d& matrix)
{
    // Both must be read before setFromPointAndNormal overwrites the plane. With the plane z = 2
    // and a translation by (0, 0, 3), the normal keeps its direction and the point's z goes from 2
    // to 5, giving the plane z = 5.
    Vec3d n = normal();
    Vec3d p = pointInPlane();
    // The normal moves as a plain direction: exact for rotations, translations and uniform scaling.
    n.transformVector(matrix);
    p.transformPoint(matrix);
    setFromPointAndNormal(p, n);
}

bool Plane::rayIntersect(const Ray& ray, double* distance) const
{
    const Vec3d n = normal();
    const Vec3d p = pointInPlane();

    // A point o + t·d of the ray lies in the plane when n·(o + t·d) = n·p, which gives t below.
    // For the plane z = 2 with normal (0, 0, 1) and a ray from (0, 0, 10) along (0, 0, -1), n·d is
    // -1 and t = (2 - 10) / -1 = 8. The normal's length cancels out of the quotient.
    const double denominator = n * ray.direction();
    // Returns before *distance is written; the overload below counts on that to keep its starting
    // value on a miss.
    if (std::fabs(denominator) < 1e-60) return false;

    const double t = (n * p - n * ray.origin()) / denominator;
    if (distance) *distance = t;
    return true;
}

bool Plane::rayIntersect(const Ray& ray, Vec3d* intersectionPoint) const
{
    double t = Globals::UNDEFINED_DOUBLE;
    const bool result = rayIntersect(ray, &t);
    // Written on a miss as well, with t still the largest double: the caller gets a point far
    // along the ray instead of whatever the vector held.
    if (intersectionPoint)
    {
        const Vec3d o = ray.origin();
        const Vec3d d = ray.direction();
        intersectionPoint->set(o.x() + t * d.x(), o.y() + t * d.y(), o.z() + t * d.z());
    }
    return result;
}

}  // namespace tov
