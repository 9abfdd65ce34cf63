#pragma once

#include "tovVectors.h"

namespace tov {

class RayPrivate;

// Pick ray: an origin and a unit direction, with optional distance limits and an optional
// point and line size in pixels.
class Ray
{
public:
    Ray();  // from (0, 0, 0) along (0, 0, -1), no limits, no pick size
    Ray(const Ray& other);
    ~Ray();

    Ray& operator=(const Ray& other);

    Vec3d origin() const;
    void setOrigin(const Vec3d& origin);
    Vec3d direction() const;
    void setDirection(const Vec3d& direction);  // stored normalized

    // UNDEFINED_DOUBLE when the limit is unset.
    double minimumDistance() const;
    double maximumDistance() const;
    // Keeps d when 0 <= d < 1e308, otherwise unsets the limit; a ray whose limits are both
    // unset has none.
    void setMinimumDistance(double d);
    void setMaximumDistance(double d);

    double pointAndLineSizeInPixels() const;  // 0 without a pick size
    void setPointAndLineSizeInPixels(double size);

    const RayPrivate& internal_private() const;

private:
    RayPrivate* m_private;
};

}  // namespace tov
