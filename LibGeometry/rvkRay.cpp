/*
 * Intersects a ray with polygons, spheres, points, lines, boxes and planes, and moves it by a
 * matrix. The direction is kept normalized by setDirection and transform, so a ray parameter is
 * also a distance. Distance limits and pixel size information are optional objects owned by the
 * ray. Polygon, plane, point and line hits respect the limits, whereas the sphere and box tests
 * ignore them. Points and lines have no extent of their own, so they are hit only through a
 * tolerance derived from the pixel size information.
 */
#include "rvkRay.h"

#include "rvkAssert.h"
#include "rvkBoundingBox.h"
#include "rvkGeometryUtils.h"
#include "rvkMatrix4.h"
#include "rvkPlane.h"
#include "rvkString.h"

#include <cmath>
#include <limits>

namespace rvk {

namespace {

// Marks a limit that is not set. UNSET_BOUND lies below it, so an unset limit is recognised by a
// comparison instead of by equality.
const double M = std::numeric_limits<double>::max();
const double UNSET_BOUND = 1e308;

}  // namespace

// ---------------------------------------------------------------------------------------------
// RayDistanceLimits

RayDistanceLimits::RayDistanceLimits() : m_minimumDistanceSquared(M), m_maximumDistanceSquared(M)
{
}

RayDistanceLimits::RayDistanceLimits(double minDist, double maxDist) : RayDistanceLimits()
{
    setMinimumDistance(minDist);
    setMaximumDistance(maxDist);
}

// Negative, NaN and huge values clear the limit. Distances above about 1e154 have squares beyond
// UNSET_BOUND and so count as unset too.
void RayDistanceLimits::setMinimumDistance(double d)
{
    m_minimumDistanceSquared = (d >= 0.0 && d < UNSET_BOUND) ? d * d : M;
}

void RayDistanceLimits::setMaximumDistance(double d)
{
    m_maximumDistanceSquared = (d >= 0.0 && d < UNSET_BOUND) ? d * d : M;
}

double RayDistanceLimits::minimumDistance() const
{
    return m_minimumDistanceSquared < UNSET_BOUND ? std::sqrt(m_minimumDistanceSquared) : M;
}

double RayDistanceLimits::maximumDistance() const
{
    return m_maximumDistanceSquared < UNSET_BOUND ? std::sqrt(m_maximumDistanceSquared) : M;
}

bool RayDistanceLimits::isActive() const
{
    return m_minimumDistanceSquared < UNSET_BOUND || m_maximumDistanceSquared < UNSET_BOUND;
}

// Limits of 2 and 5 are held as 4 and 25, so a squared distance of 9 passes and 30 fails. An unset
// maximum needs no case of its own, since finite values don't exceed M. A NaN distance is refused
// either way.
bool RayDistanceLimits::isWithinLimits(double distanceSquared) const
{
    if (!(m_minimumDistanceSquared > UNSET_BOUND))
    {
        if (!(distanceSquared >= m_minimumDistanceSquared)) return false;
    }
    return distanceSquared <= m_maximumDistanceSquared;
}

// ---------------------------------------------------------------------------------------------
// Ray

Ray::Ray() : m_origin(Vector3<double>::ZERO), m_direction(-Vector3<double>::Z_AXIS)
{
}

// Limits and pixel size information are cloned, so changing them on one ray leaves the other as it
// was.
Ray::Ray(const Ray& other)
    : Object(other),
      m_origin(other.m_origin),
      m_direction(other.m_direction),
      m_distanceLimits(other.m_distanceLimits ? new RayDistanceLimits(*other.m_distanceLimits) : nullptr),
      m_pixelSizeInfo(other.m_pixelSizeInfo ? new RayPixelSizeInfo(*other.m_pixelSizeInfo) : nullptr)
{
}

Ray& Ray::operator=(const Ray& other)
{
    m_origin = other.m_origin;
    m_direction = other.m_direction;
    // Copy before freeing our own: other may be this ray.
    std::unique_ptr<RayDistanceLimits> limits(other.m_distanceLimits ? new RayDistanceLimits(*other.m_distanceLimits) : nullptr);
    std::unique_ptr<RayPixelSizeInfo> info(other.m_pixelSizeInfo ? new RayPixelSizeInfo(*other.m_pixelSizeInfo) : nullptr);
    m_distanceLimits = std::move(limits);
    m_pixelSizeInfo = std::move(info);
    return *this;
}

Ray::~Ray() = default;

void Ray::setOrigin(const Vector3<double>& origin)
{
    m_origin = origin;
}

// The intersection methods read their parameters as distances, which holds only for a unit
// direction.
void Ray::setDirection(const Vector3<double>& direction)
{
    m_direction = direction.getNormalized();
}

// The limits are copied in, and an object already held is reused instead of being allocated again.
void Ray::setDistanceLimits(const RayDistanceLimits& limits)
{
    if (m_distanceLimits) *m_distanceLimits = limits;
    else m_distanceLimits.reset(new RayDistanceLimits(limits));
}

void Ray::removeDistanceLimits()
{
    m_distanceLimits.reset();
}

void Ray::setPixelSizeInfo(const RayPixelSizeInfo& info)
{
    if (m_pixelSizeInfo) *m_pixelSizeInfo = info;
    else m_pixelSizeInfo.reset(new RayPixelSizeInfo(info));
}

// A ray without limits accepts every distance.
bool Ray::withinLimits(double distanceSquared) const
{
    return !m_distanceLimits || m_distanceLimits->isWithinLimits(distanceSquared);
}

// Origin, direction and set limits move together. With limits at 2 and 5 and a uniform scale of 3,
// the carried points end up 6 and 15 from the new origin, so 36 and 225 are stored.
void Ray::transform(const Matrix4<double>& m)
{
    bool hasMin = false;
    bool hasMax = false;
    Vector3<double> minPoint(0.0, 0.0, 0.0);
    Vector3<double> maxPoint(0.0, 0.0, 0.0);
    if (m_distanceLimits)
    {
        // The limits are carried as points so that they follow any scaling.
        hasMin = m_distanceLimits->minimumDistanceSquared() < UNSET_BOUND;
        hasMax = m_distanceLimits->maximumDistanceSquared() < UNSET_BOUND;
        // The points must be taken before the origin and direction change below. An unset limit
        // gets no point, as M would put it out of numeric range.
        if (hasMin) minPoint = m_origin + m_direction * m_distanceLimits->minimumDistance();
        if (hasMax) maxPoint = m_origin + m_direction * m_distanceLimits->maximumDistance();
    }

    m_origin.transformPoint(m);
    m_direction.transformVector(m);
    m_direction.normalize();

    if (m_distanceLimits)
    {
        if (hasMin)
        {
            minPoint.transformPoint(m);
            m_distanceLimits->setMinimumDistanceSquared(m_origin.pointDistanceSquared(minPoint));
        }
        if (hasMax)
        {
            maxPoint.transformPoint(m);
            m_distanceLimits->setMaximumDistanceSquared(m_origin.pointDistanceSquared(maxPoint));
        }
    }

    if (m_pixelSizeInfo)
    {
        m_pixelSizeInfo->viewDirection.transformVector(m);
        m_pixelSizeInfo->viewDirection.normalize();
    }
}

// Works on a copy, so this ray keeps its values.
ref<Ray> Ray::getTransformed(const Matrix4<double>& m) const
{
    ref<Ray> ray = new Ray(*this);
    ray->transform(m);
    return ray;
}

// Needs at least three corners of a flat, convex polygon in either winding. The plane comes from
// the first three corners alone, so these must not lie on one line.
bool Ray::polygonIntersect(const Vector3<double>* corners, int count, Vector3<double>* intersectionPoint,
                           Vector3<double>* normal) const
{
    const Vector3<double> n = (corners[1] - corners[0]).cross(corners[2] - corners[0]).getNormalized();

    const double det = n.dot(m_direction);
    if (det == 0.0) return false;  // parallel, or a degenerate polygon

    // For a ray from z = 5 along -z and a polygon in z = 0 with n = (0, 0, 1), det is -1 and t =
    // -5 / -1 = 5.
    const double t = n.dot((corners[0] - m_origin) / det);
    if (t < 0.0) return false;  // behind the origin

    const Vector3<double> p = m_origin + m_direction * t;

    for (int i = 0; i < count; ++i)
    {
        const Vector3<double>& a = corners[i];
        const Vector3<double> e = corners[(i + 1) % count] - a;
        // n stems from the same corner order, so this points inwards for both windings: the side
        // (1, 0, 0) with n = (0, 0, 1) gives (0, 1, 0). A hit exactly on a side has a dot product
        // of zero and counts.
        const Vector3<double> inward = -(e.cross(n).getNormalized());
        if ((p - a).dot(inward) < 0.0) return false;
    }

    if (!withinLimits(p.pointDistanceSquared(m_origin))) return false;

    if (intersectionPoint) *intersectionPoint = p;
    if (normal) *normal = (det < 0.0) ? n : -n;  // facing the origin
    return true;
}

bool Ray::triangleIntersect(const Vector3<double>& P1, const Vector3<double>& P2, const Vector3<double>& P3,
                            Vector3<double>* intersectionPoint, Vector3<double>* normal) const
{
    const Vector3<double> corners[3] = {P1, P2, P3};
    return polygonIntersect(corners, 3, intersectionPoint, normal);
}

// The sphere around P1 reaches to the farther of the other two corners and so encloses the
// triangle. Missing it rules out a hit without the costlier polygon test.
bool Ray::triangleIntersectWithSphereTest(const Vector3<double>& P1, const Vector3<double>& P2, const Vector3<double>& P3,
                                          Vector3<double>* intersectionPoint, Vector3<double>* normal) const
{
    const double r2a = (P2 - P1).lengthSquared();
    const double r2b = (P3 - P1).lengthSquared();
    if (!sphereIntersect(P1, r2a > r2b ? r2a : r2b)) return false;
    return triangleIntersect(P1, P2, P3, intersectionPoint, normal);
}

bool Ray::quadIntersect(const Vector3<double>& P1, const Vector3<double>& P2, const Vector3<double>& P3,
                        const Vector3<double>& P4, Vector3<double>* intersectionPoint) const
{
    const Vector3<double> corners[4] = {P1, P2, P3, P4};
    return polygonIntersect(corners, 4, intersectionPoint, nullptr);
}

// Compares the squared distance between the centre and the ray's line with the squared radius. For
// oc = (1, 0, -5) and direction -z that is 26 - 25 = 1. The whole line counts, so a sphere behind
// the origin passes too.
bool Ray::sphereIntersect(const Vector3<double>& center, double radiusSquared) const
{
    const Vector3<double> oc = center - m_origin;
    const double b = oc.dot(m_direction);
    return radiusSquared - (oc.dot(oc) - b * b) >= 0.0;
}

// Treats the point as a small sphere whose radius is half the point size in world units.
bool Ray::pointIntersect(const Vector3<double>& point, Vector3<double>* intersectionPoint) const
{
    if (!m_pixelSizeInfo) return false;
    const RayPixelSizeInfo& info = *m_pixelSizeInfo;

    const Vector3<double> eo = point - m_origin;
    const double b = eo.dot(m_direction);
    double r = 0.5 * info.pointAndLineSizeInPixels * info.unitsPerPixel;
    if (info.isPerspective)
    {
        // The radius grows with depth along the view direction. With a reference distance of 10, a
        // point at depth 20 gets a factor of (10 + 20) / 10 = 3.
        r *= (info.referenceDistance + eo.dot(info.viewDirection)) / info.referenceDistance;
    }

    const double disc = r * r - (eo.dot(eo) - b * b);
    if (disc < 0.0) return false;

    // Without limits to check or a point to report, the square root can be spared.
    if (!m_distanceLimits && !intersectionPoint) return true;

    const double s = std::sqrt(disc);
    // The limits are applied to where the ray enters the sphere, at b - s, not to the point
    // itself. The same place is reported as the hit.
    if (m_distanceLimits && !m_distanceLimits->isWithinLimits((b - s) * (b - s))) return false;

    if (intersectionPoint) *intersectionPoint = m_origin + m_direction * (b - s);
    return true;
}

// Finds where the segment and the ray come closest and accepts if the gap is smaller than half the
// line width in world units. The reported point lies on the ray, not on the segment.
bool Ray::lineIntersect(const Vector3<double>& start, const Vector3<double>& end, Vector3<double>* intersectionPoint) const
{
    if (!m_pixelSizeInfo) return false;
    const RayPixelSizeInfo& info = *m_pixelSizeInfo;

    Vector3<double> ptA;
    Vector3<double> ptB;
    double mua = 0.0;
    double ft = 0.0;
    if (!GeometryUtils::closestPointsOfSegmentAndLine(start, end, m_origin, m_direction, &ptA, &ptB, &mua, &ft)) return false;

    if (mua < 0.0 || mua > 1.0) return false;  // beyond the segment's ends

    double tol = 0.5 * info.pointAndLineSizeInPixels * info.unitsPerPixel;
    if (info.isPerspective)
    {
        // The tolerance is scaled for the depth of ptB, the closest point on the ray.
        tol *= (info.referenceDistance + (ptB - m_origin).dot(info.viewDirection)) / info.referenceDistance;
    }

    // The comparison is strict, so a line size of zero never hits, and a NaN misses as well.
    if (!(tol > (ptB - ptA).length())) return false;

    // ft is measured along the unit direction, so its square is the squared distance from the
    // origin.
    if (!withinLimits(ft * ft)) return false;

    if (intersectionPoint) *intersectionPoint = ptB;
    return true;
}

// For each axis on which the origin lies outside the box, the nearer face is the only one through
// which the ray can enter. The ray is in the box only after passing all of these, so the farthest
// one decides.
bool Ray::boxIntersect(const BoundingBox& box, Vector3<double>* intersectionPoint) const
{
    if (!box.isValid()) return false;

    enum Quadrant { LEFT, RIGHT, MIDDLE };

    const Vector3<double>& mn = box.min();
    const Vector3<double>& mx = box.max();

    Quadrant quadrant[3];
    double candidate[3] = {0.0, 0.0, 0.0};
    bool inside = true;
    for (int i = 0; i < 3; ++i)
    {
        if (m_origin[i] < mn[i])
        {
            quadrant[i] = LEFT;
            candidate[i] = mn[i];
            inside = false;
        }
        else if (m_origin[i] > mx[i])
        {
            quadrant[i] = RIGHT;
            candidate[i] = mx[i];
            inside = false;
        }
        else
        {
            quadrant[i] = MIDDLE;
        }
    }

    // An origin on a face counts as inside too, and the hit is then the origin itself.
    if (inside)
    {
        if (intersectionPoint) *intersectionPoint = m_origin;
        return true;
    }

    double maxT[3];
    for (int i = 0; i < 3; ++i)
    {
        // -1 marks an axis without an entry face. If the origin is outside on an axis along which
        // the ray doesn't move, the range check below rejects the hit, or no face is left at all.
        maxT[i] = (quadrant[i] != MIDDLE && m_direction[i] != 0.0) ? (candidate[i] - m_origin[i]) / m_direction[i] : -1.0;
    }

    int whichPlane = 0;
    for (int i = 1; i < 3; ++i)
    {
        if (maxT[whichPlane] < maxT[i]) whichPlane = i;
    }
    // All entry faces lie behind the origin or can't be reached.
    if (maxT[whichPlane] < 0.0) return false;

    Vector3<double> hit;
    for (int i = 0; i < 3; ++i)
    {
        if (i == whichPlane)
        {
            // Taken from the face directly, so rounding can't move the hit off it. For the box
            // from 0 to 1, origin (-2, 0.5, 0.5) and direction +x, t is 2 and the hit (0, 0.5,
            // 0.5).
            hit[i] = candidate[i];
        }
        else
        {
            hit[i] = m_origin[i] + maxT[whichPlane] * m_direction[i];
            if (hit[i] < mn[i] || hit[i] > mx[i]) return false;
        }
    }

    if (intersectionPoint) *intersectionPoint = hit;
    return true;
}

// Hits the plane from either side. Its normal need not have unit length, because the length
// cancels in the division for t.
bool Ray::planeIntersect(const Plane& plane, Vector3<double>* intersectionPoint) const
{
    Vector3<double> pn = plane.normal();
    double D = plane.D();
    double vd = pn.dot(m_direction);

    if (vd > 0.0)
    {
        // The same plane, seen from the side the ray comes from.
        pn = -pn;
        D = -D;
        vd = -vd;
    }

    if (!(std::fabs(vd) > 0.0)) return false;  // parallel

    // For the plane z = 3 (normal +z, D = -3) and a ray from zero along +z, the flip gives D = 3
    // and vd = -1, so t = -3 / -1 = 3.
    const double t = -(pn.dot(m_origin) + D) / vd;
    if (!(t >= 0.0)) return false;

    const Vector3<double> p = m_origin + m_direction * t;
    if (!withinLimits(p.pointDistanceSquared(m_origin))) return false;

    if (intersectionPoint) *intersectionPoint = p;
    return true;
}

// Grows a box by a margin for the pixel tolerance of points and lines. The margin uses the full
// size where those tests use half of it. Without pixel size information the box comes back
// unchanged.
BoundingBox Ray::expandedBoundingBox(const BoundingBox& box) const
{
    BoundingBox result(box);
    if (!m_pixelSizeInfo) return result;
    const RayPixelSizeInfo& info = *m_pixelSizeInfo;

    double tol = info.pointAndLineSizeInPixels * info.unitsPerPixel;
    if (info.isPerspective)
    {
        // Perspective tolerance grows with depth, so it is taken at the far side of the box's
        // surrounding sphere.
        const Vector3<double> farPoint = box.center() + info.viewDirection * box.radius();
        double d = (farPoint - m_origin).dot(info.viewDirection);
        // A box wholly behind the origin is treated as being at depth zero, which keeps the factor
        // at 1.
        if (d < 0.0) d = 0.0;
        tol *= (info.referenceDistance + d) / info.referenceDistance;
    }

    result.expand(tol);
    return result;
}

// Limits are printed only if the ray has them, and one that is unset shows as the largest double.
String Ray::debugString() const
{
    String s("Ray: ");
    s += String(" origin: x=") + String::number(m_origin.x(), 'g', -1);
    s += String(" y=") + String::number(m_origin.y(), 'g', -1);
    s += String(" z=") + String::number(m_origin.z(), 'g', -1);
    s += String(" direction: x=") + String::number(m_direction.x(), 'g', -1);
    s += String(" y=") + String::number(m_direction.y(), 'g', -1);
    s += String(" z=") + String::number(m_direction.z(), 'g', -1);
    if (m_distanceLimits)
    {
        s += String(" minDist: ") + String::number(m_distanceLimits->minimumDistance(), 'g', -1);
        s += String(" maxDist: ") + String::number(m_distanceLimits->maximumDistance(), 'g', -1);
    }
    return s;
}

}  // namespace rvk
