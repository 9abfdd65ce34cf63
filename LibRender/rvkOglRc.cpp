/*
 * Creates and deletes the GL objects behind the holder types. Each create asks the context's
 * function table for a name and wraps it, or gives a null ref when GL returns 0, so callers must
 * test the result. Each deleteResource frees the object and zeroes the name, which makes a second
 * call harmless and satisfies the check in the destructor. Shaders and programs have GL calls of
 * their own shape; the other three kinds share two helpers.
 */
#include "rvkOglRc.h"

#include "rvkDestructorAssert.h"
#include "rvkOpenGLContext.h"
#include "rvkOpenGLFunctions.h"

namespace rvk {

OglRc::OglRc() : m_openGLObjId(0)
{
}

OglRc::OglRc(std::uint32_t openGLObjId) : m_openGLObjId(openGLObjId)
{
}

// No context is at hand here to delete the object with, so deleteResource has to come before the
// last reference goes.
OglRc::~OglRc()
{
    RVK_ASSERT_IN_DESTRUCTOR(m_openGLObjId == 0);
}

std::uint32_t OglRc::safeOglId(const OglRc* resource)
{
    return resource ? resource->m_openGLObjId : 0;
}

// False only for a holder with a live name and a single reference left, where dropping that
// reference would run the destructor with the name still set. With two references it is true, as
// the other one keeps the holder alive.
bool OglRc::isSafeToRelease(const OglRc* resource)
{
    if (!resource) return true;
    return resource->refCount() != 1 || resource->m_openGLObjId == 0;
}

ref<OglRcShader> OglRcShader::create(OpenGLContext* oglContext, std::uint32_t shaderType)
{
    GLuint id = oglContext->functions()->createShader(shaderType);
    if (id == 0) return ref<OglRcShader>();
    return new OglRcShader(id);
}

void OglRcShader::deleteResource(OpenGLContext* oglContext)
{
    if (m_openGLObjId == 0) return;
    oglContext->functions()->deleteShader(m_openGLObjId);
    m_openGLObjId = 0;
}

ref<OglRcProgram> OglRcProgram::create(OpenGLContext* oglContext)
{
    GLuint id = oglContext->functions()->createProgram();
    if (id == 0) return ref<OglRcProgram>();
    return new OglRcProgram(id);
}

void OglRcProgram::deleteResource(OpenGLContext* oglContext)
{
    if (m_openGLObjId == 0) return;
    oglContext->functions()->deleteProgram(m_openGLObjId);
    m_openGLObjId = 0;
}

namespace {

// Pointers to members of the function table, so that one helper serves textures, renderbuffers and
// framebuffers alike.
typedef void (OpenGLFunctions::*GenNames)(GLsizei, GLuint*);
typedef void (OpenGLFunctions::*DeleteNames)(GLsizei, const GLuint*);

// Objects named by a glGen* call: null when GL gives name 0.
template <typename Rc>
ref<Rc> createGenerated(OpenGLContext* oglContext, GenNames gen)
{
    GLuint id = 0;
    (oglContext->functions()->*gen)(1, &id);
    if (id == 0) return ref<Rc>();
    return new Rc(id);
}

// Takes the address of the holder's own name: it serves as the one-element array GL expects and is
// then zeroed in place.
void deleteGenerated(OpenGLContext* oglContext, DeleteNames del, std::uint32_t* id)
{
    if (*id == 0) return;
    (oglContext->functions()->*del)(1, id);
    *id = 0;
}

}  // namespace

ref<OglRcTexture> OglRcTexture::create(OpenGLContext* oglContext)
{
    return createGenerated<OglRcTexture>(oglContext, &OpenGLFunctions::genTextures);
}

void OglRcTexture::deleteResource(OpenGLContext* oglContext)
{
    deleteGenerated(oglContext, &OpenGLFunctions::deleteTextures, &m_openGLObjId);
}

ref<OglRcRenderbuffer> OglRcRenderbuffer::create(OpenGLContext* oglContext)
{
    return createGenerated<OglRcRenderbuffer>(oglContext, &OpenGLFunctions::genRenderbuffers);
}

void OglRcRenderbuffer::deleteResource(OpenGLContext* oglContext)
{
    deleteGenerated(oglContext, &OpenGLFunctions::deleteRenderbuffers, &m_openGLObjId);
}

ref<OglRcFramebuffer> OglRcFramebuffer::create(OpenGLContext* oglContext)
{
    return createGenerated<OglRcFramebuffer>(oglContext, &OpenGLFunctions::genFramebuffers);
}

void OglRcFramebuffer::deleteResource(OpenGLContext* oglContext)
{
    deleteGenerated(oglContext, &OpenGLFunctions::deleteFramebuffers, &m_openGLObjId);
}

}  // namespace rvk
