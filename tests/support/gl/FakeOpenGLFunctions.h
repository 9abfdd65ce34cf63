#pragma once

#include <deque>

#include "rvkOpenGLFunctions_glew.h"

namespace rvktest {

// A function table for the branches the real driver cannot produce. It forwards to the real
// loader-backed table and changes only what a test asks for: queued error codes ahead of the
// driver's flag, a capability record of its own (an old version, no framebuffer objects,
// ES), no fixed-function table, or GL object names of 0.
class FakeOpenGLFunctions : public rvk::OpenGLFunctions_glew
{
public:
    FakeOpenGLFunctions();

    bool initializeFunctions(rvk::OpenGLContext* currentContext, rvk::OpenGLCapabilities* capabilities,
                             rvk::OpenGLInfo* openGLInfo) override;
    rvk::OpenGLFixedFunctions* fixedFunctions() override;

    GLenum getError() override;
    void genBuffers(GLsizei n, GLuint* buffers) override;
    GLuint createShader(GLenum type) override;
    GLuint createProgram() override;

    // Errors returned by getError before the driver is asked, oldest first.
    void queueErrors(GLenum code, int count);
    size_t queuedErrorCount() const { return m_queuedErrors.size(); }
    int getErrorCalls() const { return m_getErrorCalls; }

    // Replaces what initialisation reports (version, fixed function, ES, removed flags).
    void overrideCapabilities(unsigned int major, unsigned int minor, bool fixedFunction, bool openGLES,
                              unsigned int removedFlags);
    void setNamesFail(bool fail) { m_namesFail = fail; }

private:
    std::deque<GLenum> m_queuedErrors;
    int m_getErrorCalls;
    bool m_overrideCapabilities;
    unsigned int m_major;
    unsigned int m_minor;
    bool m_fixedFunction;
    bool m_openGLES;
    unsigned int m_removedFlags;
    bool m_namesFail;
};

}  // namespace rvktest
