/*
 * Both constructors allocate a new framework plane, so m_plane starts out non-null.
 */
#pragma once

#include "rvkPlane.h"

namespace tov {

class PlanePrivate
{
public:
    PlanePrivate() : m_plane(new rvk::Plane) {}
    explicit PlanePrivate(const rvk::Plane& plane) : m_plane(new rvk::Plane(plane)) {}

    rvk::ref<rvk::Plane> m_plane;
};

}  // namespace tov
