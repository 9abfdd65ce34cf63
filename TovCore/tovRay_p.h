/*
 * Both constructors allocate a new framework ray, so m_ray starts non-null.
 */
#pragma once

#include "rvkRay.h"

namespace tov {

class RayPrivate
{
public:
    RayPrivate() : m_ray(new rvk::Ray) {}
    explicit RayPrivate(const rvk::Ray& ray) : m_ray(new rvk::Ray(ray)) {}

    rvk::ref<rvk::Ray> m_ray;
};

}  // namespace tov
