/*
 * Manages an OpenGL texture object together with the CPU-side images or plain size it is built
 * from. The setters need no context: they drop the current GL object and record new state, and
 * setupTexture() later creates the object, uploads or allocates storage and leaves it bound.
 * Sampler parameters are applied after that, while the texture is still bound. m_versionTick rises
 * whenever the GL object or the images are replaced or dropped, so a holder can compare ticks to
 * notice a change. Deletion needs a context, so deleteTexture() belongs before destruction.
 */
#include "rvkTexture.h"

#include "rvkDestructorAssert.h"
#include "rvkOglRc.h"
#include "rvkOpenGL.h"
#include "rvkOpenGLCapabilities.h"
#include "rvkOpenGLContext.h"
#include "rvkOpenGLError.h"
#include "rvkOpenGLFunctions.h"
#include "rvkOpenGLResourceManager.h"
#include "rvkSampler.h"
#include "rvkTextureImage.h"

namespace rvk {

namespace {

const size_t CUBE_FACE_COUNT = 6;

GLenum textureTarget(Texture::TextureType textureType)
{
    switch (textureType)
    {
        case Texture::TEXTURE_2D: return GL_TEXTURE_2D;
        case Texture::TEXTURE_RECTANGLE: return GL_TEXTURE_RECTANGLE;
        case Texture::TEXTURE_2D_MULTISAMPLE: return GL_TEXTURE_2D_MULTISAMPLE;
        case Texture::TEXTURE_CUBE_MAP: return GL_TEXTURE_CUBE_MAP;
    }
    RVK_FAIL_MSG("Illegal texture type");
}

// glGetIntegerv takes a separate enum for the current binding, not the target itself; isBound()
// depends on this matching textureTarget() case by case.
GLenum textureBindingQuery(Texture::TextureType textureType)
{
    switch (textureType)
    {
        case Texture::TEXTURE_2D: return GL_TEXTURE_BINDING_2D;
        case Texture::TEXTURE_RECTANGLE: return GL_TEXTURE_BINDING_RECTANGLE;
        case Texture::TEXTURE_2D_MULTISAMPLE: return GL_TEXTURE_BINDING_2D_MULTISAMPLE;
        case Texture::TEXTURE_CUBE_MAP: return GL_TEXTURE_BINDING_CUBE_MAP;
    }
    RVK_FAIL_MSG("Illegal texture type");
}

GLint internalFormatOpenGL(Texture::InternalFormat internalFormat)
{
    switch (internalFormat)
    {
        case Texture::RGBA: return GL_RGBA;
        case Texture::RGBA32F: return GL_RGBA32F;
        case Texture::R32F: return GL_R32F;
        case Texture::DEPTH_COMPONENT16: return GL_DEPTH_COMPONENT16;
        case Texture::DEPTH_COMPONENT24: return GL_DEPTH_COMPONENT24;
        case Texture::DEPTH_COMPONENT32: return GL_DEPTH_COMPONENT32;
        case Texture::DEPTH_COMPONENT32F: return GL_DEPTH_COMPONENT32F;
        case Texture::DEPTH24_STENCIL8: return GL_DEPTH24_STENCIL8;
    }
    RVK_FAIL_MSG("Illegal texture internal format");
}

// A range test, so it relies on the depth formats being declared next to each other in
// InternalFormat. A new format placed between the two ends would be treated as depth.
bool isDepthFormat(Texture::InternalFormat internalFormat)
{
    return internalFormat >= Texture::DEPTH_COMPONENT16 && internalFormat <= Texture::DEPTH_COMPONENT32F;
}

GLint wrapModeOpenGL(Sampler::WrapMode wrapMode)
{
    switch (wrapMode)
    {
        case Sampler::REPEAT: return GL_REPEAT;
        case Sampler::CLAMP_TO_EDGE: return GL_CLAMP_TO_EDGE;
        case Sampler::CLAMP_TO_BORDER: return GL_CLAMP_TO_BORDER;
        case Sampler::MIRRORED_REPEAT: return GL_MIRRORED_REPEAT;
    }
    // An unlisted value falls back to edge clamping here, whereas the texture type and format
    // conversions fail.
    return GL_CLAMP_TO_EDGE;
}

GLint minFilterOpenGL(Sampler::Filter filter)
{
    switch (filter)
    {
        case Sampler::NEAREST: return GL_NEAREST;
        case Sampler::LINEAR: return GL_LINEAR;
        case Sampler::NEAREST_MIPMAP_NEAREST: return GL_NEAREST_MIPMAP_NEAREST;
        case Sampler::LINEAR_MIPMAP_NEAREST: return GL_LINEAR_MIPMAP_NEAREST;
        case Sampler::NEAREST_MIPMAP_LINEAR: return GL_NEAREST_MIPMAP_LINEAR;
        case Sampler::LINEAR_MIPMAP_LINEAR: return GL_LINEAR_MIPMAP_LINEAR;
    }
    return GL_NEAREST;
}

GLint magFilterOpenGL(Sampler::Filter filter)
{
    switch (filter)
    {
        case Sampler::NEAREST: return GL_NEAREST;
        case Sampler::LINEAR: return GL_LINEAR;
        case Sampler::NEAREST_MIPMAP_NEAREST:
        case Sampler::LINEAR_MIPMAP_NEAREST:
        case Sampler::NEAREST_MIPMAP_LINEAR:
        // Magnification reads the base level only, and OpenGL accepts just nearest and linear for
        // it.
        case Sampler::LINEAR_MIPMAP_LINEAR: RVK_FAIL_MSG("Illegal mag format");
    }
    return GL_NEAREST;
}

}  // namespace

Texture::Texture(TextureType textureType, InternalFormat internalFormat)
    : m_textureType(textureType),
      m_internalFormat(internalFormat),
      m_enableMipmapGeneration(false),
      m_hasMipmaps(false),
      m_width(0),
      m_height(0),
      m_sampleCount(1),
      m_versionTick(1)
{
}

Texture::Texture(TextureImage* image) : Texture(TEXTURE_2D, RGBA)
{
    setFromImage(image);
    // setFromImage() releases the GL object on its way and so raises the tick to 2; this puts it
    // back to the starting value the other constructor uses.
    m_versionTick = 1;
}

Texture::~Texture()
{
    // No context is available here to delete the GL texture with, so the resource must already be
    // in a releasable state.
    RVK_ASSERT_IN_DESTRUCTOR(OglRc::isSafeToRelease(m_oglRcTexture.p()));
}

TextureImage* Texture::image()
{
    return m_image.p();
}

const TextureImage* Texture::image() const
{
    return m_image.p();
}

TextureImage* Texture::cubeMapImage(CubeMapFace face)
{
    // The list is either empty or six long, so this fails until the first setCubeMapImage() call.
    // After that, a face not yet set returns null.
    RVK_ASSERT(m_cubeMapImages.size() == 6);
    RVK_ASSERT(face >= 0 && face < 6);
    return m_cubeMapImages[static_cast<size_t>(face)].p();
}

const TextureImage* Texture::cubeMapImage(CubeMapFace face) const
{
    return const_cast<Texture*>(this)->cubeMapImage(face);
}

// Drops the reference without any GL call. Images and size stay, so the next setupTexture() can
// rebuild from them.
void Texture::releaseTextureObject()
{
    RVK_ASSERT(OglRc::isSafeToRelease(m_oglRcTexture.p()));
    m_oglRcTexture = nullptr;
    m_hasMipmaps = false;
    ++m_versionTick;
}

// The GL object and the recorded size are untouched, so the CPU copies can be dropped after an
// upload while the texture stays usable. A later setupTexture() would then allocate storage
// without pixels.
void Texture::clearImages()
{
    m_image = nullptr;
    m_cubeMapImages.clear();
    ++m_versionTick;
}

void Texture::setFromImage(TextureImage* image)
{
    RVK_ASSERT(textureType() == TEXTURE_2D || textureType() == TEXTURE_RECTANGLE);
    RVK_ASSERT(m_cubeMapImages.size() == 0);
    RVK_ASSERT(image);
    releaseTextureObject();
    m_image = image;
    // The size is copied now, and setupTexture() asserts that the image still has it. An image
    // resized in between must be set again.
    m_width = image->width();
    m_height = image->height();
}

void Texture::setCubeMapImage(CubeMapFace face, TextureImage* cubeMapImage)
{
    RVK_ASSERT(textureType() == TEXTURE_CUBE_MAP);
    RVK_ASSERT(m_image.isNull());
    RVK_ASSERT(cubeMapImage);
    // The face indexes the list: one outside it would write past its end.
    RVK_ASSERT(face >= 0 && face < 6);
    // The first face fixes the size for the rest. If it is 256 x 256, a later face of 128 x 128
    // fails here, before the GL object is released.
    if (!m_cubeMapImages.empty())
    {
        RVK_ASSERT(m_width == cubeMapImage->width() && m_height == cubeMapImage->height());
    }
    releaseTextureObject();
    if (m_cubeMapImages.empty())
    {
        m_cubeMapImages.resize(CUBE_FACE_COUNT);
        m_width = cubeMapImage->width();
        m_height = cubeMapImage->height();
    }
    m_cubeMapImages[static_cast<size_t>(face)] = cubeMapImage;
}

void Texture::setSize(std::uint32_t width, std::uint32_t height)
{
    // A texture that holds images takes its size from them; call clearImages() before giving an
    // explicit one. A successful call raises the tick by two, once in each helper below.
    RVK_ASSERT(m_image.isNull());
    RVK_ASSERT(m_cubeMapImages.size() == 0);
    releaseTextureObject();
    clearImages();
    m_width = width;
    m_height = height;
}

// Only the multisample branch of setupTexture() reads this value. The size set earlier is kept.
void Texture::setSampleCount(std::uint32_t sampleCount)
{
    RVK_ASSERT(m_image.isNull());
    RVK_ASSERT(m_cubeMapImages.size() == 0);
    releaseTextureObject();
    clearImages();
    m_sampleCount = sampleCount;
}

void Texture::enableMipmapGeneration(bool enable)
{
    RVK_ASSERT(m_textureType == TEXTURE_2D || m_textureType == TEXTURE_CUBE_MAP);
    // Repeating the current setting must not cost the GL object. A real change does drop it,
    // because the setting takes effect in setupTexture().
    if (enable == m_enableMipmapGeneration) return;
    m_enableMipmapGeneration = enable;
    releaseTextureObject();
}

void Texture::clearHasMipmapsFlag()
{
    // Only the flag changes; levels already in the GL object stay there. generateMipmap() sets it
    // again.
    m_hasMipmaps = false;
}

// Requires that no GL object exists yet, so release or delete the old one first. Returns false on
// a GL error, with the new object already deleted.
bool Texture::setupTexture(OpenGLContext* oglContext)
{
    RVK_ASSERT(OglRc::safeOglId(m_oglRcTexture.p()) == 0);
    const OpenGLCapabilities* oglCaps = oglContext->capabilities();
    RVK_ASSERT(oglCaps->supportsOpenGL2());

    // Errors left over from earlier GL calls would otherwise be blamed on this setup and make it
    // fail.
    OpenGLError::clearErrors(oglContext);
    const bool framebufferObjects = oglCaps->hasCapability(OpenGLCapabilities::FRAMEBUFFER_OBJECT);
    const bool openGLES = oglCaps->isOpenGLES();
    m_hasMipmaps = false;

    m_oglRcTexture = oglContext->resourceManager()->createOglRcTexture(oglContext);
    bind(oglContext);

    // The upload reads m_width x m_height pixels from the image's memory, so a smaller image would
    // be read past its end.
    RVK_ASSERT(m_image.isNull() || (m_image->width() == m_width && m_image->height() == m_height));

    OpenGLFunctions* gl = oglContext->functions();
    const GLint glInternalFormat = internalFormatOpenGL(m_internalFormat);
    const GLsizei width = static_cast<GLsizei>(m_width);
    const GLsizei height = static_cast<GLsizei>(m_height);
    const unsigned char* pixels = m_image.notNull() ? m_image->ptr() : nullptr;
    auto allocate = [&](GLenum target, GLenum format, GLenum type, const void* data) {
        gl->texImage2D(target, 0, glInternalFormat, width, height, 0, format, type, data);
    };
    // Before the first GL 3 entry points, the driver builds the mipmaps while it uploads.
    auto setDriverMipmapGeneration = [&](GLenum target, bool generate) {
        if (framebufferObjects || openGLES) return;
        // This parameter acts when the base level is specified, so it has to be set before the
        // upload, unlike the explicit generateMipmap() call that follows it.
        gl->texParameteri(target, GL_GENERATE_MIPMAP, generate ? 1 : 0);
        if (generate) m_hasMipmaps = true;
    };

    switch (m_textureType)
    {
        case TEXTURE_2D:
            if (isDepthFormat(m_internalFormat))
            {
                RVK_ASSERT(m_image.isNull());
                RVK_ASSERT(!m_enableMipmapGeneration);
                allocate(GL_TEXTURE_2D, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
            }
            else if (m_internalFormat == DEPTH24_STENCIL8)
            {
                RVK_ASSERT(m_image.isNull());
                RVK_ASSERT(!m_enableMipmapGeneration);
                allocate(GL_TEXTURE_2D, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
            }
            else
            {
                // Without an image the storage has no contents to reduce, so no mipmaps are built
                // even when enabled. The caller can fill the texture and then call
                // generateMipmap().
                const bool buildMipmaps = m_enableMipmapGeneration && m_image.notNull();
                setDriverMipmapGeneration(GL_TEXTURE_2D, buildMipmaps);
                allocate(GL_TEXTURE_2D, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
                if (framebufferObjects && buildMipmaps)
                {
                    gl->generateMipmap(GL_TEXTURE_2D);
                    m_hasMipmaps = true;
                }
            }
            break;

        case TEXTURE_RECTANGLE:
            // Rectangle textures have a single level in OpenGL.
            RVK_ASSERT(!m_enableMipmapGeneration);
            if (isDepthFormat(m_internalFormat))
            {
                RVK_ASSERT(m_image.isNull());
                allocate(GL_TEXTURE_RECTANGLE, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
            }
            else if (m_internalFormat == DEPTH24_STENCIL8)
            {
                RVK_ASSERT(m_image.isNull());
                allocate(GL_TEXTURE_RECTANGLE, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
            }
            else
            {
                allocate(GL_TEXTURE_RECTANGLE, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            }
            break;

        case TEXTURE_2D_MULTISAMPLE:
            // Multisample storage cannot be filled from client memory, so no pixels are passed.
            // GL_TRUE asks for the same sample positions in every texel.
            gl->texImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, static_cast<GLsizei>(m_sampleCount),
                                      static_cast<GLenum>(glInternalFormat), width, height, GL_TRUE);
            break;

        case TEXTURE_CUBE_MAP:
            if (m_cubeMapImages.empty())
            {
                for (GLenum face = 0; face < CUBE_FACE_COUNT; ++face)
                {
                    // The six face targets are consecutive enums: face 2 gives
                    // GL_TEXTURE_CUBE_MAP_POSITIVE_Y.
                    allocate(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
                }
            }
            else
            {
                setDriverMipmapGeneration(GL_TEXTURE_CUBE_MAP, m_enableMipmapGeneration);
                RVK_ASSERT(m_cubeMapImages.size() == 6);
                for (GLenum face = 0; face < CUBE_FACE_COUNT; ++face)
                {
                    const ref<TextureImage>& img = m_cubeMapImages[face];
                    // A partly filled cube map stops here; setCubeMapImage() must have been called
                    // for all six faces.
                    RVK_ASSERT(img.notNull());
                    allocate(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, GL_RGBA, GL_UNSIGNED_BYTE, img->ptr());
                }
                if (framebufferObjects && m_enableMipmapGeneration)
                {
                    // Must follow the loop, since OpenGL requires all six base faces to be defined
                    // and matching before it builds cube mipmaps.
                    gl->generateMipmap(GL_TEXTURE_CUBE_MAP);
                    m_hasMipmaps = true;
                }
            }
            break;
    }

    if (OpenGLError::reportErrors(oglContext, "Setup texture", RVK_CODE_LOCATION))
    {
        // Removes the half-built object, so textureOglId() returns 0 and setupTexture() may be
        // called again.
        deleteTexture(oglContext);
        return false;
    }
    OpenGLError::checkErrors(oglContext, RVK_CODE_LOCATION);
    ++m_versionTick;
    return true;
}

void Texture::setupTextureParamsFromSampler(OpenGLContext* oglContext, const Sampler& sampler)
{
    RVK_ASSERT(oglContext);
    // glTexParameter changes whichever texture is bound to the target, so without this check
    // another texture could be altered.
    RVK_ASSERT(isBound(oglContext));

    const GLint wrapS = wrapModeOpenGL(sampler.wrapModeS());
    const GLint wrapT = wrapModeOpenGL(sampler.wrapModeT());
    const GLint minFilter = minFilterOpenGL(sampler.minFilter());
    const GLint magFilter = magFilterOpenGL(sampler.magFilter());

    // Multisample textures are read by texel fetch and have no sampler state; setting these
    // parameters on them is a GL error.
    if (m_textureType != TEXTURE_2D_MULTISAMPLE)
    {
        OpenGLFunctions* gl = oglContext->functions();
        const bool openGLES = oglContext->capabilities()->isOpenGLES();
        const GLenum target = textureTarget(m_textureType);
        gl->texParameteri(target, GL_TEXTURE_WRAP_S, wrapS);
        gl->texParameteri(target, GL_TEXTURE_WRAP_T, wrapT);
        OpenGLError::checkErrors(oglContext, RVK_CODE_LOCATION);
        gl->texParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
        gl->texParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
        OpenGLError::checkErrors(oglContext, RVK_CODE_LOCATION);
        if (!openGLES && isDepthFormat(m_internalFormat))
        {
            // Depth textures sample as a comparison against the reference value.
            gl->texParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            // The comparison passes when the reference is at or below the stored depth: 0.4
            // against a stored 0.5 yields 1, and 0.6 yields 0.
            gl->texParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        if (!openGLES)
        {
            // The colour shows only where a wrap mode of CLAMP_TO_BORDER samples outside the
            // texture.
            gl->texParameterfv(target, GL_TEXTURE_BORDER_COLOR, sampler.borderColor().ptr());
        }
    }
    OpenGLError::checkErrors(oglContext, RVK_CODE_LOCATION);
}

void Texture::bind(OpenGLContext* oglContext) const
{
    RVK_ASSERT(OglRc::safeOglId(m_oglRcTexture.p()) != 0);
    // Binds to the texture unit that is active at the time; selecting the unit is up to the
    // caller.
    oglContext->functions()->bindTexture(textureTarget(m_textureType), m_oglRcTexture->oglId());
    OpenGLError::checkErrors(oglContext, RVK_CODE_LOCATION);
}

bool Texture::isBound(OpenGLContext* oglContext) const
{
    const GLenum bindingQuery = textureBindingQuery(m_textureType);
    const std::uint32_t oglId = textureOglId();
    // Zero means there is no GL object. Leaving early also avoids matching the zero that GL
    // reports for an empty binding.
    if (oglId == 0) return false;
    GLint boundId = 0;
    oglContext->functions()->getIntegerv(bindingQuery, &boundId);
    return boundId != 0 && static_cast<std::uint32_t>(boundId) == oglId;
}

// Rebuilds the levels from the current base level, whatever m_enableMipmapGeneration says, and
// leaves the texture bound.
void Texture::generateMipmap(OpenGLContext* oglContext)
{
    RVK_ASSERT(oglContext->capabilities()->hasCapability(OpenGLCapabilities::FRAMEBUFFER_OBJECT));
    bind(oglContext);
    OpenGLFunctions* gl = oglContext->functions();
    switch (m_textureType)
    {
        case TEXTURE_2D: gl->generateMipmap(GL_TEXTURE_2D); break;
        case TEXTURE_CUBE_MAP: gl->generateMipmap(GL_TEXTURE_CUBE_MAP); break;
        default: RVK_FAIL_MSG("Mipmap generation not supported for this texture type");
    }
    m_hasMipmaps = true;
    OpenGLError::checkErrors(oglContext, RVK_CODE_LOCATION);
}

void Texture::deleteTexture(OpenGLContext* oglContext)
{
    RVK_ASSERT(oglContext);
    if (m_oglRcTexture.notNull())
    {
        // The GL texture has to go while the context is at hand; dropping the reference first
        // would lose the handle needed to delete it.
        m_oglRcTexture->deleteResource(oglContext);
        RVK_ASSERT(OglRc::isSafeToRelease(m_oglRcTexture.p()));
        m_oglRcTexture = nullptr;
    }
    m_hasMipmaps = false;
    // Rises even when there was no object to delete, so a changed tick does not prove that one
    // existed.
    ++m_versionTick;
}

std::uint32_t Texture::textureOglId() const
{
    return OglRc::safeOglId(m_oglRcTexture.p());
}

// Tests the same capability that setupTexture() asserts, so callers can ask before they create a
// texture.
bool Texture::supportedOpenGL(OpenGLContext* oglContext)
{
    return oglContext->capabilities()->supportsOpenGL2();
}

}  // namespace rvk
