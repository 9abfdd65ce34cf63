/*
 * Checks colour components on construction and on request. The constructors assert each component
 * before storing any, so a value out of range ends in an exception and no object; isValid serves
 * colours changed later through the writable accessors.
 */
#include "tovColors.h"

#include "tovAssertManager.h"

namespace tov {

Color3f::Color3f(float r, float g, float b)
{
    // Checked in order, so (1.5, -1, 0) reports only red. The limits themselves are allowed, and a
    // NaN fails here because its comparisons are false.
    TOV_PARAM_ASSERT(r >= 0.0f && r <= 1.0f, "Red component must be in the 0.0 -> 1.0 range");
    TOV_PARAM_ASSERT(g >= 0.0f && g <= 1.0f, "Green component must be in the 0.0 -> 1.0 range");
    TOV_PARAM_ASSERT(b >= 0.0f && b <= 1.0f, "Blue component must be in the 0.0 -> 1.0 range");
    m_r = r;
    m_g = g;
    m_b = b;
}

bool Color3f::isValid() const
{
    // A NaN component is neither below nor above the range, so it passes here.
    return !(m_r < 0.0f || m_r > 1.0f || m_g < 0.0f || m_g > 1.0f || m_b < 0.0f || m_b > 1.0f);
}

Color4f::Color4f(float r, float g, float b, float a)
{
    TOV_PARAM_ASSERT(r >= 0.0f && r <= 1.0f, "Red component must be in the 0.0 -> 1.0 range");
    TOV_PARAM_ASSERT(g >= 0.0f && g <= 1.0f, "Green component must be in the 0.0 -> 1.0 range");
    TOV_PARAM_ASSERT(b >= 0.0f && b <= 1.0f, "Blue component must be in the 0.0 -> 1.0 range");
    TOV_PARAM_ASSERT(a >= 0.0f && a <= 1.0f, "Alpha component must be in the 0.0 -> 1.0 range");
    m_r = r;
    m_g = g;
    m_b = b;
    m_a = a;
}

bool Color4f::isValid() const
{
    // Alpha has the same limits as the colour components, and a NaN passes here as in Color3f.
    return !(m_r < 0.0f || m_r > 1.0f || m_g < 0.0f || m_g > 1.0f || m_b < 0.0f || m_b > 1.0f ||
             m_a < 0.0f || m_a > 1.0f);
}

}  // namespace tov
