#pragma once

#include "rvkColor.h"
#include "rvkObject.h"

namespace rvk {

// How a shader-pipeline texture is sampled: wrap modes, filters and a border colour. A plain
// value that any number of textures may be set up from.
class Sampler : public Object
{
public:
    enum WrapMode : int
    {
        REPEAT = 0,
        CLAMP_TO_EDGE = 1,
        CLAMP_TO_BORDER = 2,
        MIRRORED_REPEAT = 3
    };

    // The numbering differs from that of the fixed-function texture.
    enum Filter : int
    {
        NEAREST = 0,
        LINEAR = 1,
        NEAREST_MIPMAP_NEAREST = 2,
        LINEAR_MIPMAP_NEAREST = 3,
        NEAREST_MIPMAP_LINEAR = 4,
        LINEAR_MIPMAP_LINEAR = 5
    };

    Sampler();
    ~Sampler() override;

    void setWrapMode(WrapMode wrapMode);
    void setWrapModeS(WrapMode wrapMode);
    void setWrapModeT(WrapMode wrapMode);
    void setMinFilter(Filter minFilter);
    // NEAREST or LINEAR only.
    void setMagFilter(Filter magFilter);
    void setBorderColor(const Color4f& borderColor);

    WrapMode wrapModeS() const { return m_wrapModeS; }
    WrapMode wrapModeT() const { return m_wrapModeT; }
    Filter minFilter() const { return m_minFilter; }
    Filter magFilter() const { return m_magFilter; }
    Color4f borderColor() const { return m_borderColor; }

private:
    WrapMode m_wrapModeS;
    WrapMode m_wrapModeT;
    Filter m_minFilter;
    Filter m_magFilter;
    Color4f m_borderColor;
};

}  // namespace rvk
