#pragma once

#include <cstdint>

#include "rvkHitDetail.h"

namespace rvk {

// The face of a drawable geometry that was hit, numbered over all its primitive sets in order.
class HitDetailDrawableGeo : public HitDetail
{
public:
    explicit HitDetailDrawableGeo(std::uint32_t faceIndex) : m_faceIndex(faceIndex) {}

    std::uint32_t faceIndex() const { return m_faceIndex; }

private:
    std::uint32_t m_faceIndex;
};

}  // namespace rvk
