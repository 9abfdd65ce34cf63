#pragma once

#include <cstddef>

#include "rvkHitDetail.h"

namespace rvk {

// The number of the vector whose glyph was hit.
class HitDetailDrawableVectors : public HitDetail
{
public:
    explicit HitDetailDrawableVectors(size_t vectorIndex) : m_vectorIndex(vectorIndex) {}

    size_t vectorIndex() const { return m_vectorIndex; }

private:
    size_t m_vectorIndex;
};

}  // namespace rvk
