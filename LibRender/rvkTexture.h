#pragma once

#include <cstdint>
#include <vector>

#include "rvkObject.h"

namespace rvk {

class OglRcTexture;
class OpenGLContext;
class Sampler;
class TextureImage;

// A texture of the shader pipeline. The description (type, format, size, images, mipmap wish)
// lives on the CPU side; the GL texture is made only by setupTexture, from the context group's
// resource manager, which also deletes it if the texture lets go of it undeleted.
class Texture : public Object
{
public:
    enum TextureType : int
    {
        TEXTURE_2D = 0,
        TEXTURE_RECTANGLE = 1,
        TEXTURE_2D_MULTISAMPLE = 2,
        TEXTURE_CUBE_MAP = 3
    };

    enum InternalFormat : int
    {
        RGBA = 0,
        RGBA32F = 1,
        R32F = 2,
        DEPTH_COMPONENT16 = 3,
        DEPTH_COMPONENT24 = 4,
        DEPTH_COMPONENT32 = 5,
        DEPTH_COMPONENT32F = 6,
        DEPTH24_STENCIL8 = 7
    };

    // Faces in OpenGL's order: +X, -X, +Y, -Y, +Z, -Z.
    enum CubeMapFace : int
    {
        CUBE_MAP_POSITIVE_X = 0,
        CUBE_MAP_NEGATIVE_X = 1,
        CUBE_MAP_POSITIVE_Y = 2,
        CUBE_MAP_NEGATIVE_Y = 3,
        CUBE_MAP_POSITIVE_Z = 4,
        CUBE_MAP_NEGATIVE_Z = 5
    };

    Texture(TextureType textureType, InternalFormat internalFormat);
    // A 2D RGBA texture of the image's size.
    explicit Texture(TextureImage* image);
    ~Texture() override;

    TextureType textureType() const { return m_textureType; }
    InternalFormat internalFormat() const { return m_internalFormat; }
    std::uint32_t width() const { return m_width; }
    std::uint32_t height() const { return m_height; }

    TextureImage* image();
    const TextureImage* image() const;
    TextureImage* cubeMapImage(CubeMapFace face);
    const TextureImage* cubeMapImage(CubeMapFace face) const;

    // Every setter lets go of the GL texture; the texture must be set up again.
    void setFromImage(TextureImage* image);
    void setCubeMapImage(CubeMapFace face, TextureImage* cubeMapImage);
    void setSize(std::uint32_t width, std::uint32_t height);
    void setSampleCount(std::uint32_t sampleCount);
    std::uint32_t sampleCount() const { return m_sampleCount; }

    void enableMipmapGeneration(bool enable);
    bool isMipmapGenerationEnabled() const { return m_enableMipmapGeneration; }
    bool hasMipmaps() const { return m_hasMipmaps; }
    void clearHasMipmapsFlag();

    // Creates, fills and binds the GL texture. False, with the errors logged and no GL
    // texture kept, when GL refuses.
    bool setupTexture(OpenGLContext* oglContext);
    // Applies the sampler to this texture, which must be bound.
    void setupTextureParamsFromSampler(OpenGLContext* oglContext, const Sampler& sampler);
    void bind(OpenGLContext* oglContext) const;
    bool isBound(OpenGLContext* oglContext) const;
    void generateMipmap(OpenGLContext* oglContext);
    void deleteTexture(OpenGLContext* oglContext);

    std::uint32_t textureOglId() const;
    // Advances on every change of the GL side, so a user can tell it must bind or set up again.
    std::uint32_t versionTick() const { return m_versionTick; }

    static bool supportedOpenGL(OpenGLContext* oglContext);

private:
    void releaseTextureObject();
    void clearImages();

    TextureType m_textureType;
    InternalFormat m_internalFormat;
    ref<TextureImage> m_image;
    std::vector<ref<TextureImage>> m_cubeMapImages;
    bool m_enableMipmapGeneration;
    bool m_hasMipmaps;
    std::uint32_t m_width;
    std::uint32_t m_height;
    std::uint32_t m_sampleCount;
    std::uint32_t m_versionTick;
    ref<OglRcTexture> m_oglRcTexture;
};

}  // namespace rvk
