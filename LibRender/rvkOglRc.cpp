#include "rvkOglRc.h"

#include "rvkDestructorAssert.h"
#include "rvkOpenGLContext.h"
#include "rvkOpenGLFunctions.h"

namespace rvk {

OglRc::OglRc() : m_openGLObjId(0)
{
}

OglRc::~OglRc()
{
    RVK_ASSERT_IN_DESTRUCTOR(m_openGLObjId == 0);
}

std::uint32_t OglRc::safeOglId(const OglRc* resource)
{
    return resource ? resource->m_openGLObjId : 0;
}

bool OglRc::isSafeToRelease(const OglRc* resource)
{
    if (!resource) return true;
    return resource->refCount() != 1 || resource->m_openGLObjId == 0;
}

ref<OglRcShader> OglRcShader::create(OpenGLContext* oglContext, std::uint32_t shaderType)
{
    GLuint id = oglContext->functions()->createShader(shaderType);
    if (id == 0) return ref<OglRcShader>();
    ref<OglRcShader> rc = new OglRcShader;
    rc->m_openGLObjId = id;
    return rc;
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
    ref<OglRcProgram> rc = new OglRcProgram;
    rc->m_openGLObjId = id;
    return rc;
}

void OglRcProgram::deleteResource(OpenGLContext* oglContext)
{
    if (m_openGLObjId == 0) return;
    oglContext->functions()->deleteProgram(m_openGLObjId);
    m_openGLObjId = 0;
}

ref<OglRcTexture> OglRcTexture::create(OpenGLContext* oglContext)
{
    GLuint id = 0;
    oglContext->functions()->genTextures(1, &id);
    if (id == 0) return ref<OglRcTexture>();
    ref<OglRcTexture> rc = new OglRcTexture;
    rc->m_openGLObjId = id;
    return rc;
}

void OglRcTexture::deleteResource(OpenGLContext* oglContext)
{
    if (m_openGLObjId == 0) return;
    oglContext->functions()->deleteTextures(1, &m_openGLObjId);
    m_openGLObjId = 0;
}

ref<OglRcRenderbuffer> OglRcRenderbuffer::create(OpenGLContext* oglContext)
{
    GLuint id = 0;
    oglContext->functions()->genRenderbuffers(1, &id);
    if (id == 0) return ref<OglRcRenderbuffer>();
    ref<OglRcRenderbuffer> rc = new OglRcRenderbuffer;
    rc->m_openGLObjId = id;
    return rc;
}

void OglRcRenderbuffer::deleteResource(OpenGLContext* oglContext)
{
    if (m_openGLObjId == 0) return;
    oglContext->functions()->deleteRenderbuffers(1, &m_openGLObjId);
    m_openGLObjId = 0;
}

ref<OglRcFramebuffer> OglRcFramebuffer::create(OpenGLContext* oglContext)
{
    GLuint id = 0;
    oglContext->functions()->genFramebuffers(1, &id);
    if (id == 0) return ref<OglRcFramebuffer>();
    ref<OglRcFramebuffer> rc = new OglRcFramebuffer;
    rc->m_openGLObjId = id;
    return rc;
}

void OglRcFramebuffer::deleteResource(OpenGLContext* oglContext)
{
    if (m_openGLObjId == 0) return;
    oglContext->functions()->deleteFramebuffers(1, &m_openGLObjId);
    m_openGLObjId = 0;
}

}  // namespace rvk
