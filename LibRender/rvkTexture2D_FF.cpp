/*
 * Wraps one image as a mipmapped GL texture for the fixed-function pipeline. setupTexture obtains
 * a texture object from the context's resource manager, binds it and lets the mipmap builder fill
 * it from the image; setupTextureParams then writes the stored wrap mode and filters to GL while
 * the texture is still bound. The setters for those modes touch no GL state, so a change takes
 * effect only at the next setupTextureParams. A texture that has been set up goes through
 * deleteTexture before it is set up again.
 */
#include "rvkTexture2D_FF.h"

#include "rvkDestructorAssert.h"
#include "rvkOglRc.h"
#include "rvkOpenGL.h"
#include "rvkOpenGLContext.h"
#include "rvkOpenGLContextGroup.h"
#include "rvkOpenGLError.h"
#include "rvkOpenGLFunctions.h"
#include "rvkOpenGLResourceManager.h"
#include "rvkTextureImage.h"

namespace rvk {

namespace {

GLint wrapModeOpenGL(Texture2D_FF::WrapMode wrapMode)
{
    return wrapMode == Texture2D_FF::CLAMP ? GL_CLAMP : GL_REPEAT;
}

// There is no default case: a value outside the enum falls past the switch to the failure below.
GLint filterOpenGL(Texture2D_FF::Filter filter)
{
    switch (filter)
    {
        case Texture2D_FF::NEAREST: return GL_NEAREST;
        case Texture2D_FF::LINEAR: return GL_LINEAR;
        case Texture2D_FF::NEAREST_MIPMAP_NEAREST: return GL_NEAREST_MIPMAP_NEAREST;
        case Texture2D_FF::NEAREST_MIPMAP_LINEAR: return GL_NEAREST_MIPMAP_LINEAR;
        case Texture2D_FF::LINEAR_MIPMAP_NEAREST: return GL_LINEAR_MIPMAP_NEAREST;
        case Texture2D_FF::LINEAR_MIPMAP_LINEAR: return GL_LINEAR_MIPMAP_LINEAR;
    }
    RVK_FAIL_MSG("Unhandled filter enum");
}

}  // namespace

Texture2D_FF::Texture2D_FF(TextureImage* image)
    : m_image(image), m_wrapMode(REPEAT), m_minFilter(NEAREST_MIPMAP_LINEAR), m_magFilter(LINEAR)
{
}

// No context is at hand here, so the destructor makes no GL call itself; it only checks that the
// reference may be dropped.
Texture2D_FF::~Texture2D_FF()
{
    RVK_ASSERT_IN_DESTRUCTOR(OglRc::isSafeToRelease(m_oglRcTexture.p()));
}

void Texture2D_FF::setImage(TextureImage* image)
{
    RVK_ASSERT(image);
    // Checked before the reference is cleared, since the old GL texture shows the old image and
    // cannot be kept.
    RVK_ASSERT(OglRc::isSafeToRelease(m_oglRcTexture.p()));
    m_oglRcTexture = nullptr;
    m_image = image;
}

TextureImage* Texture2D_FF::image()
{
    return m_image.p();
}

const TextureImage* Texture2D_FF::image() const
{
    return m_image.p();
}

void Texture2D_FF::setWrapMode(WrapMode wrapMode)
{
    m_wrapMode = wrapMode;
}

void Texture2D_FF::setMinFilter(Filter minFilter)
{
    m_minFilter = minFilter;
}

void Texture2D_FF::setMagFilter(Filter magFilter)
{
    // Magnification has no smaller level to choose from, so GL accepts no mipmap filter here.
    RVK_ASSERT(magFilter == NEAREST || magFilter == LINEAR);
    m_magFilter = magFilter;
}

bool Texture2D_FF::setupTexture(OpenGLContext* oglContext)
{
    RVK_ASSERT(oglContext);
    // A live GL texture must go through deleteTexture first; otherwise the assignment below would
    // drop it.
    RVK_ASSERT(OglRc::safeOglId(m_oglRcTexture.p()) == 0);
    OpenGLFixedFunctions* glff = oglContext->functions()->fixedFunctions();
    RVK_ASSERT(glff);

    // Errors left by earlier calls are cleared so that the checks below see only those of this
    // setup.
    OpenGLError::clearErrors(oglContext);
    m_oglRcTexture = oglContext->resourceManager()->createOglRcTexture(oglContext);
    // The mipmap builder writes to whatever texture is bound, so binding must come first.
    bind(oglContext);
    OpenGLError::checkErrors(oglContext, RVK_CODE_LOCATION);

    RVK_ASSERT(m_image.notNull());
    const std::uint32_t width = m_image->width();
    const std::uint32_t height = m_image->height();
    RVK_ASSERT(height > 0 && width > 0);

    // Four components are stored per texel. GLU rescales sizes that are not powers of two itself,
    // so the image needs no padding.
    const GLint builderResult = glff->build2DMipmaps(GL_TEXTURE_2D, 4, static_cast<GLsizei>(width),
                                                     static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                                                     m_image->ptr());
    const bool glFailed = OpenGLError::reportErrors(oglContext, "Setup texture", RVK_CODE_LOCATION);
    // The mipmap builder reports its own failures (out of memory, say) only in its result, with
    // no GL error: without this test an empty texture would count as set up.
    if (builderResult != 0)
    {
        Logger* logger = oglContext->group() ? oglContext->group()->logger() : nullptr;
        if (logger && logger->isErrorEnabled())
        {
            logger->error(String("Operation: Setup texture\nMipmap building failed, GLU error %1").arg(builderResult),
                          RVK_CODE_LOCATION);
        }
    }
    if (glFailed || builderResult != 0)
    {
        // Deleting here leaves textureOglId at 0, so a later setupTexture passes its first
        // assertion.
        deleteTexture(oglContext);
        return false;
    }
    return true;
}

void Texture2D_FF::setupTextureParams(OpenGLContext* oglContext)
{
    RVK_ASSERT(oglContext);
    // texParameteri acts on the bound texture, so without this check another texture's settings
    // could be overwritten.
    RVK_ASSERT(isBound(oglContext));
    const GLint wrapMode = wrapModeOpenGL(m_wrapMode);
    const GLint minFilter = filterOpenGL(m_minFilter);
    const GLint magFilter = filterOpenGL(m_magFilter);

    OpenGLFunctions* gl = oglContext->functions();
    gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode);
    gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode);
    gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    OpenGLError::checkErrors(oglContext, RVK_CODE_LOCATION);
}

void Texture2D_FF::bind(OpenGLContext* oglContext) const
{
    RVK_ASSERT(OglRc::safeOglId(m_oglRcTexture.p()) != 0);
    oglContext->functions()->bindTexture(GL_TEXTURE_2D, m_oglRcTexture->oglId());
}

bool Texture2D_FF::isBound(OpenGLContext* oglContext) const
{
    GLint boundId = 0;
    oglContext->functions()->getIntegerv(GL_TEXTURE_BINDING_2D, &boundId);
    // A texture that was never set up has id 0, the same as GL's answer when nothing is bound; the
    // first test keeps that from counting as a match.
    return boundId != 0 && static_cast<std::uint32_t>(boundId) == textureOglId();
}

void Texture2D_FF::deleteTexture(OpenGLContext* oglContext)
{
    RVK_ASSERT(oglContext);
    // Nothing to delete is no error, so repeated calls do no harm.
    if (m_oglRcTexture.isNull()) return;
    m_oglRcTexture->deleteResource(oglContext);
    OpenGLError::checkErrors(oglContext, RVK_CODE_LOCATION);
    RVK_ASSERT(OglRc::isSafeToRelease(m_oglRcTexture.p()));
    m_oglRcTexture = nullptr;
}

std::uint32_t Texture2D_FF::textureOglId() const
{
    return OglRc::safeOglId(m_oglRcTexture.p());
}

}  // namespace rvk
