#pragma once

#include <EGL/egl.h>

#include "rvkOpenGLContext.h"

namespace rvktest {

// The process's one EGL display (surfaceless, no window system), opened on first use and
// kept to the end of the process: terminating it unloads the driver, and what the driver
// still holds then shows up as leaks that no symbol explains.
EGLDisplay eglTestDisplay();

// Makes no context current on this thread.
void releaseCurrentContext();

// A rendering context of the windowing layer, backed by an EGL compatibility context without
// any surface. A context made with shareWith shares GL objects with that one.
class EglTestContext : public rvk::OpenGLContext
{
public:
    explicit EglTestContext(rvk::OpenGLContextGroup* group, const EglTestContext* shareWith = nullptr);
    ~EglTestContext() override;

    void makeCurrent() override;
    bool isCurrent() const override;

    bool isCreated() const { return m_context != EGL_NO_CONTEXT; }

private:
    EGLContext m_context;
};

}  // namespace rvktest
