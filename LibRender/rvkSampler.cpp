/*
 * Stores texture sampling settings without calling GL; setters overwrite single fields, so their
 * order matters only between the combined and per-axis wrap setters.
 */
#include "rvkSampler.h"

namespace rvk {

Sampler::Sampler()
    : m_wrapModeS(REPEAT),
      m_wrapModeT(REPEAT),
      m_minFilter(NEAREST_MIPMAP_LINEAR),
      m_magFilter(LINEAR),
      m_borderColor(0.0f, 0.0f, 0.0f, 0.0f)
{
}

Sampler::~Sampler()
{
}

void Sampler::setWrapMode(WrapMode wrapMode)
{
    m_wrapModeS = wrapMode;
    m_wrapModeT = wrapMode;
}

void Sampler::setWrapModeS(WrapMode wrapMode)
{
    m_wrapModeS = wrapMode;
}

void Sampler::setWrapModeT(WrapMode wrapMode)
{
    m_wrapModeT = wrapMode;
}

void Sampler::setMinFilter(Filter minFilter)
{
    m_minFilter = minFilter;
}

void Sampler::setMagFilter(Filter magFilter)
{
    // Magnification never reads smaller mipmap levels, so the mipmap filters are rejected here.
    RVK_ASSERT(magFilter == NEAREST || magFilter == LINEAR);
    m_magFilter = magFilter;
}

void Sampler::setBorderColor(const Color4f& borderColor)
{
    m_borderColor = borderColor;
}

}  // namespace rvk
