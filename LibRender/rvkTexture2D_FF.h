#pragma once

#include <cstdint>

#include "rvkObject.h"

namespace rvk {

class OglRcTexture;
class OpenGLContext;
class TextureImage;

// The 2D RGBA texture of the fixed-function pipeline: made from one image with a full mipmap
// chain, one wrap mode for both directions and its own filters. Its GL texture comes from the
// context group's resource manager.
class Texture2D_FF : public Object
{
public:
    enum WrapMode : int
    {
        REPEAT = 0,
        CLAMP = 1
    };

    // The numbering differs from that of the shader pipeline's sampler.
    enum Filter : int
    {
        NEAREST = 0,
        LINEAR = 1,
        NEAREST_MIPMAP_NEAREST = 2,
        NEAREST_MIPMAP_LINEAR = 3,
        LINEAR_MIPMAP_NEAREST = 4,
        LINEAR_MIPMAP_LINEAR = 5
    };

    explicit Texture2D_FF(TextureImage* image);
    ~Texture2D_FF() override;

    // Lets go of the GL texture; the texture must be set up again.
    void setImage(TextureImage* image);
    TextureImage* image();
    const TextureImage* image() const;

    void setWrapMode(WrapMode wrapMode);
    void setMinFilter(Filter minFilter);
    // NEAREST or LINEAR only.
    void setMagFilter(Filter magFilter);
    WrapMode wrapMode() const { return m_wrapMode; }
    Filter minFilter() const { return m_minFilter; }
    Filter magFilter() const { return m_magFilter; }

    // Creates the GL texture with its mipmaps and leaves it bound. False, with the errors
    // logged and no GL texture kept, when GL or the mipmap builder refuses.
    bool setupTexture(OpenGLContext* oglContext);
    // Applies wrap mode and filters to this texture, which must be bound.
    void setupTextureParams(OpenGLContext* oglContext);
    void bind(OpenGLContext* oglContext) const;
    bool isBound(OpenGLContext* oglContext) const;
    void deleteTexture(OpenGLContext* oglContext);

    std::uint32_t textureOglId() const;

private:
    ref<TextureImage> m_image;
    WrapMode m_wrapMode;
    Filter m_minFilter;
    Filter m_magFilter;
    ref<OglRcTexture> m_oglRcTexture;
};

}  // namespace rvk
