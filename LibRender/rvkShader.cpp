/*
 * Turns GLSL source into a GL shader object and keeps that object until it is explicitly deleted.
 * Compiling creates the GL object on demand, uploads the source and, on success, advances a
 * version tick. Programs compare that tick with the one they linked against to notice a recompiled
 * shader. Deletion needs a context, so it must happen through deleteShader before the destructor
 * runs.
 */
#include "rvkShader.h"

#include <vector>

#include "rvkDestructorAssert.h"
#include "rvkOpenGLContext.h"
#include "rvkOpenGLContextGroup.h"
#include "rvkOpenGLError.h"
#include "rvkOpenGLFunctions.h"
#include "rvkOpenGLResourceManager.h"
#include "rvkShaderProgram.h"

namespace rvk {

Shader::Shader(ShaderType shaderType, const String& shaderName)
    : m_shaderType(shaderType), m_shaderName(shaderName), m_isCompiled(false), m_versionTick(-1)
{
}

Shader::Shader(ShaderType shaderType, const String& shaderName, const String& source)
    : m_shaderType(shaderType), m_shaderName(shaderName), m_source(source), m_isCompiled(false), m_versionTick(-1)
{
}

Shader::~Shader()
{
    RVK_ASSERT_IN_DESTRUCTOR(OglRc::isSafeToRelease(m_oglRcShader.p()));
}

unsigned int Shader::shaderOglId() const
{
    return OglRc::safeOglId(m_oglRcShader.p());
}

int Shader::versionTick() const
{
    // A stored tick counts only while a compiled GL object exists; otherwise -1 tells a program
    // that this shader can't match what it linked.
    if (!m_isCompiled || shaderOglId() == 0) return -1;
    return m_versionTick;
}

bool Shader::compile(OpenGLContext* oglContext)
{
    RVK_ASSERT(ShaderProgram::supportedOpenGL(oglContext));
    OpenGLFunctions* gl = oglContext->functions();

    // Repeated calls are cheap: a live, compiled object is merely confirmed with GL and keeps its
    // tick, so programs sharing this shader needn't relink.
    if (shaderOglId() != 0 && m_isCompiled)
    {
        GLint status = 0;
        gl->getShaderiv(shaderOglId(), GL_COMPILE_STATUS, &status);
        RVK_ASSERT(status == GL_TRUE);
        return true;
    }

    m_isCompiled = false;

    if (shaderOglId() == 0)
    {
        GLenum glShaderType = 0;
        switch (m_shaderType)
        {
            case VERTEX_SHADER: glShaderType = GL_VERTEX_SHADER; break;
            case FRAGMENT_SHADER: glShaderType = GL_FRAGMENT_SHADER; break;
            case GEOMETRY_SHADER: glShaderType = GL_GEOMETRY_SHADER; break;
            default: RVK_FAIL_MSG("Unhandled shader type");
        }
        // Assigning a new resource drops the old reference, so the old one must no longer own a GL
        // object.
        RVK_ASSERT(OglRc::isSafeToRelease(m_oglRcShader.p()));
        m_oglRcShader = oglContext->resourceManager()->createOglRcShader(oglContext, glShaderType);
        if (m_oglRcShader.isNull()) return false;
    }

    const GLuint myOglId = shaderOglId();
    RVK_ASSERT(myOglId != 0);

    Logger* logger = oglContext->group()->logger();
    if (m_source.isEmpty())
    {
        if (logger && logger->isErrorEnabled())
        {
            logger->error(String("Error compiling shader: '%1'\n").arg(m_shaderName) + "Shader source is empty",
                          RVK_CODE_LOCATION);
        }
        return false;
    }

    const CharArray text = m_source.toAscii();
    const GLchar* sources[1] = {text.ptr()};
    // The null length array makes GL read up to the terminator. GL copies the text during this
    // call, so the local buffer may go away afterwards.
    gl->shaderSource(myOglId, 1, sources, nullptr);
    checkOpenGLErrors(oglContext, RVK_CODE_LOCATION);
    gl->compileShader(myOglId);

    GLint status = 0;
    gl->getShaderiv(myOglId, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
    {
        // The first success moves the tick from -1 to 0, the next to 1. Deletion doesn't reset it,
        // so a shader deleted and compiled again still differs from the tick a program recorded.
        ++m_versionTick;
        m_isCompiled = true;
        return true;
    }

    if (logger && logger->isErrorEnabled())
    {
        logger->error(String("Error compiling shader: '%1'\n").arg(m_shaderName) + "GLSL details:\n" +
                          shaderInfoLog(oglContext),
                      RVK_CODE_LOCATION);
    }
    return false;
}

void Shader::deleteShader(OpenGLContext* oglContext)
{
    RVK_ASSERT(oglContext);
    if (m_oglRcShader.isNull()) return;

    m_oglRcShader->deleteResource(oglContext);
    checkOpenGLErrors(oglContext, RVK_CODE_LOCATION);
    RVK_ASSERT(OglRc::isSafeToRelease(m_oglRcShader.p()));
    m_oglRcShader = nullptr;
    m_isCompiled = false;
}

String Shader::shaderInfoLog(OpenGLContext* oglContext) const
{
    const GLuint id = shaderOglId();
    if (id == 0) return String("Shader object not created.");

    OpenGLFunctions* gl = oglContext->functions();
    if (!gl->isShader(id)) return String("Shader object identifier does not correspond to a shader object.");

    return glslInfoLog(gl, id, false);
}

String glslInfoLog(OpenGLFunctions* gl, unsigned int oglId, bool ofProgram)
{
    GLint length = 0;
    if (ofProgram)
    {
        gl->getProgramiv(oglId, GL_INFO_LOG_LENGTH, &length);
    }
    else
    {
        gl->getShaderiv(oglId, GL_INFO_LOG_LENGTH, &length);
    }
    if (length < 1) return String();

    // GL's reported length already includes the terminator; the extra zeroed element keeps the
    // buffer terminated in any case.
    std::vector<GLchar> buffer(static_cast<size_t>(length) + 1, 0);
    if (ofProgram)
    {
        gl->getProgramInfoLog(oglId, length, nullptr, buffer.data());
    }
    else
    {
        gl->getShaderInfoLog(oglId, length, nullptr, buffer.data());
    }
    return String(buffer.data());
}

}  // namespace rvk
