#pragma once

#include <vector>

#include "rvkObject.h"
#include "rvkPlane.h"

namespace rvk {

// Clip planes handed, read only, through the drawing operations of the drawables.
class ClipPlaneSet : public Object
{
public:
    ClipPlaneSet() {}

    void addPlane(const Plane& plane) { m_planes.push_back(plane); }
    size_t planeCount() const { return m_planes.size(); }
    const Plane& plane(size_t index) const
    {
        RVK_ASSERT(index < m_planes.size());
        return m_planes[index];
    }

private:
    std::vector<Plane> m_planes;
};

}  // namespace rvk
