/*
 * Implements the public ray over a framework ray it owns, converting vectors at the boundary.
 * Distance limits and pick size are optional parts of the framework ray that may be null, so their
 * getters supply a substitute value, and their setters copy the part, or start from a default one,
 * change one field and write it back.
 */
#include "tovRay.h"

#include "tovConvert.h"
#include "tovRay_p.h"

namespace tov {

Ray::Ray() : m_private(new RayPrivate)
{
}

Ray::Ray(const Ray& other) : m_private(new RayPrivate(*other.m_private->m_ray))
{
}

Ray::~Ray()
{
    delete m_private;
}

Ray& Ray::operator=(const Ray& other)
{
    *m_private->m_ray = *other.m_private->m_ray;
    return *this;
}

Vec3d Ray::origin() const
{
    return Convert::fromRvkVec3d(m_private->m_ray->origin());
}

void Ray::setOrigin(const Vec3d& origin)
{
    m_private->m_ray->setOrigin(Convert::toRvkVec3d(origin));
}

Vec3d Ray::direction() const
{
    return Convert::fromRvkVec3d(m_private->m_ray->direction());
}

void Ray::setDirection(const Vec3d& direction)
{
    m_private->m_ray->setDirection(Convert::toRvkVec3d(direction));
}

double Ray::minimumDistance() const
{
    const rvk::RayDistanceLimits* limits = m_private->m_ray->distanceLimits();
    return limits ? limits->minimumDistance() : Globals::UNDEFINED_DOUBLE;
}

double Ray::maximumDistance() const
{
    const rvk::RayDistanceLimits* limits = m_private->m_ray->distanceLimits();
    return limits ? limits->maximumDistance() : Globals::UNDEFINED_DOUBLE;
}

namespace {

rvk::RayDistanceLimits limitsOf(const rvk::Ray& ray)
{
    const rvk::RayDistanceLimits* limits = ray.distanceLimits();
    return limits ? *limits : rvk::RayDistanceLimits();
}

// Limits with neither bound set are taken off the ray instead of being stored empty: after
// setMinimumDistance(5) on a new ray, setMinimumDistance(-1) leaves it without limits.
void applyLimits(rvk::Ray& ray, const rvk::RayDistanceLimits& limits)
{
    if (limits.isActive()) ray.setDistanceLimits(limits);
    else ray.removeDistanceLimits();
}

}  // namespace

void Ray::setMinimumDistance(double d)
{
    // Starting from the current limits keeps a maximum set earlier.
    rvk::RayDistanceLimits limits = limitsOf(*m_private->m_ray);
    limits.setMinimumDistance(d);
    applyLimits(*m_private->m_ray, limits);
}

void Ray::setMaximumDistance(double d)
{
    rvk::RayDistanceLimits limits = limitsOf(*m_private->m_ray);
    limits.setMaximumDistance(d);
    applyLimits(*m_private->m_ray, limits);
}

double Ray::pointAndLineSizeInPixels() const
{
    const rvk::RayPixelSizeInfo* info = m_private->m_ray->pixelSizeInfo();
    return info ? info->pointAndLineSizeInPixels : 0.0;
}

void Ray::setPointAndLineSizeInPixels(double size)
{
    const rvk::RayPixelSizeInfo* current = m_private->m_ray->pixelSizeInfo();
    // Copied first so that the other fields of an existing info keep their values.
    rvk::RayPixelSizeInfo info = current ? *current : rvk::RayPixelSizeInfo();
    info.pointAndLineSizeInPixels = size;
    m_private->m_ray->setPixelSizeInfo(info);
}

const RayPrivate& Ray::internal_private() const
{
    return *m_private;
}

}  // namespace tov
