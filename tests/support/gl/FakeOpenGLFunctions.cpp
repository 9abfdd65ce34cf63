/*
 * Sits between the code under test and the GLEW-backed table, passing calls to the base class
 * unless a test has asked for something else. Three independent switches decide this: the error
 * queue, the capability override and m_namesFail. Each is off at construction, so an untouched
 * object differs from its base only in counting getError calls.
 */
#include "FakeOpenGLFunctions.h"

#include "rvkOpenGLCapabilities.h"

namespace rvktest {

FakeOpenGLFunctions::FakeOpenGLFunctions()
    : m_getErrorCalls(0),
      m_overrideCapabilities(false),
      m_major(0),
      m_minor(0),
      m_fixedFunction(true),
      m_openGLES(false),
      m_removedFlags(0),
      m_namesFail(false)
{
}

bool FakeOpenGLFunctions::initializeFunctions(rvk::OpenGLContext* currentContext,
                                              rvk::OpenGLCapabilities* capabilities, rvk::OpenGLInfo* openGLInfo)
{
    // The base must run first: it loads the real functions and fills the record that the override
    // then rewrites. Its failure is passed on before any override applies.
    if (!rvk::OpenGLFunctions_glew::initializeFunctions(currentContext, capabilities, openGLInfo)) return false;
    if (m_overrideCapabilities)
    {
        capabilities->configureOpenGLSupport(m_major, m_minor, m_fixedFunction, m_openGLES);
        capabilities->removeCapability(m_removedFlags);
    }
    return true;
}

rvk::OpenGLFixedFunctions* FakeOpenGLFunctions::fixedFunctions()
{
    // Keeps the table in step with the overridden record, which may report no fixed function.
    if (m_overrideCapabilities && !m_fixedFunction) return nullptr;
    return rvk::OpenGLFunctions_glew::fixedFunctions();
}

GLenum FakeOpenGLFunctions::getError()
{
    // Queued and driver errors both count. After queueErrors(code, 2), three calls return code,
    // code and the driver's own answer, and the counter has risen by 3.
    ++m_getErrorCalls;
    if (!m_queuedErrors.empty())
    {
        const GLenum code = m_queuedErrors.front();
        m_queuedErrors.pop_front();
        return code;
    }
    return rvk::OpenGLFunctions_glew::getError();
}

void FakeOpenGLFunctions::genBuffers(GLsizei n, GLuint* buffers)
{
    if (m_namesFail)
    {
        // GL never hands out 0 as a buffer name, so zeros stand for failure; the driver is not
        // called.
        for (GLsizei i = 0; i < n; ++i) buffers[i] = 0;
        return;
    }
    rvk::OpenGLFunctions_glew::genBuffers(n, buffers);
}

GLuint FakeOpenGLFunctions::createShader(GLenum type)
{
    return m_namesFail ? 0 : rvk::OpenGLFunctions_glew::createShader(type);
}

GLuint FakeOpenGLFunctions::createProgram()
{
    return m_namesFail ? 0 : rvk::OpenGLFunctions_glew::createProgram();
}

void FakeOpenGLFunctions::queueErrors(GLenum code, int count)
{
    for (int i = 0; i < count; ++i) m_queuedErrors.push_back(code);
}

void FakeOpenGLFunctions::overrideCapabilities(unsigned int major, unsigned int minor, bool fixedFunction,
                                               bool openGLES, unsigned int removedFlags)
{
    m_overrideCapabilities = true;
    m_major = major;
    m_minor = minor;
    m_fixedFunction = fixedFunction;
    m_openGLES = openGLES;
    m_removedFlags = removedFlags;
}

}  // namespace rvktest
