#pragma once

#include "rvkObject.h"
#include "rvkVector3.h"

#include <memory>

namespace rvk {

class BoundingBox;
class Plane;
class String;
template<typename T> class Matrix4;

// Nearest and farthest distance along a ray that count as a hit, stored as squares. A limit
// is set when its square is below 1e308; unset limits hold the largest double.
class RayDistanceLimits
{
public:
    RayDistanceLimits();
    RayDistanceLimits(double minDist, double maxDist);

    // d is kept when 0 <= d < 1e308; any other value leaves the limit unset.
    void setMinimumDistance(double d);
    void setMaximumDistance(double d);
    double minimumDistance() const;  // the largest double when unset
    double maximumDistance() const;

    double minimumDistanceSquared() const { return m_minimumDistanceSquared; }
    double maximumDistanceSquared() const { return m_maximumDistanceSquared; }
    void setMinimumDistanceSquared(double d) { m_minimumDistanceSquared = d; }
    void setMaximumDistanceSquared(double d) { m_maximumDistanceSquared = d; }

    bool isActive() const;
    bool isWithinLimits(double distanceSquared) const;

private:
    double m_minimumDistanceSquared;
    double m_maximumDistanceSquared;
};

// Pick tolerance of points and lines, in screen pixels.
struct RayPixelSizeInfo
{
    bool isPerspective = false;
    double unitsPerPixel = 1.0;
    double referenceDistance = 0.0;
    Vector3<double> viewDirection = Vector3<double>(0.0, 0.0, 0.0);
    double pointAndLineSizeInPixels = 1.0;
};

// Pick ray: an origin and a unit direction, with optional distance limits and pick size.
// Intersection outputs may be null and are written only on a hit.
class Ray : public Object
{
public:
    Ray();
    Ray(const Ray& other);
    Ray& operator=(const Ray& other);
    ~Ray() override;

    void setOrigin(const Vector3<double>& origin);
    const Vector3<double>& origin() const { return m_origin; }
    void setDirection(const Vector3<double>& direction);  // stored normalized
    const Vector3<double>& direction() const { return m_direction; }

    void setDistanceLimits(const RayDistanceLimits& limits);
    void removeDistanceLimits();
    const RayDistanceLimits* distanceLimits() const { return m_distanceLimits.get(); }

    void setPixelSizeInfo(const RayPixelSizeInfo& info);
    const RayPixelSizeInfo* pixelSizeInfo() const { return m_pixelSizeInfo.get(); }

    void transform(const Matrix4<double>& m);
    ref<Ray> getTransformed(const Matrix4<double>& m) const;

    bool triangleIntersect(const Vector3<double>& P1, const Vector3<double>& P2, const Vector3<double>& P3,
                           Vector3<double>* intersectionPoint, Vector3<double>* normal) const;
    bool triangleIntersectWithSphereTest(const Vector3<double>& P1, const Vector3<double>& P2, const Vector3<double>& P3,
                                         Vector3<double>* intersectionPoint, Vector3<double>* normal) const;
    bool quadIntersect(const Vector3<double>& P1, const Vector3<double>& P2, const Vector3<double>& P3,
                       const Vector3<double>& P4, Vector3<double>* intersectionPoint) const;
    bool sphereIntersect(const Vector3<double>& center, double radiusSquared) const;
    bool pointIntersect(const Vector3<double>& point, Vector3<double>* intersectionPoint) const;
    bool lineIntersect(const Vector3<double>& start, const Vector3<double>& end, Vector3<double>* intersectionPoint) const;
    bool boxIntersect(const BoundingBox& box, Vector3<double>* intersectionPoint) const;
    bool planeIntersect(const Plane& plane, Vector3<double>* intersectionPoint) const;

    BoundingBox expandedBoundingBox(const BoundingBox& box) const;

    String debugString() const;

private:
    bool polygonIntersect(const Vector3<double>* corners, int count, Vector3<double>* intersectionPoint,
                          Vector3<double>* normal) const;
    bool withinLimits(double distanceSquared) const;

    Vector3<double> m_origin;
    Vector3<double> m_direction;
    std::unique_ptr<RayDistanceLimits> m_distanceLimits;
    std::unique_ptr<RayPixelSizeInfo> m_pixelSizeInfo;
};

}  // namespace rvk
