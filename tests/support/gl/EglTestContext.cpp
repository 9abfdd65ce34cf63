/*
 * Opens one surfaceless EGL display for the process and builds OpenGL 3.3 compatibility contexts
 * on it. Every path to EGL goes through eglTestDisplay, whose first call also fills s_config, the
 * configuration that context creation depends on. A failure at any stage throws nothing: it leaves
 * m_context at EGL_NO_CONTEXT, which isCreated reports.
 */
#include "EglTestContext.h"

#include <EGL/eglext.h>

#include <cstdlib>

namespace rvktest {

namespace {

EGLConfig s_config = nullptr;

EGLDisplay openDisplay()
{
    // A small machine runs the whole suite in parallel: the rasteriser needs few threads.
    setenv("LP_NUM_THREADS", "2", 0);

    // This is an extension entry point, so it is looked up at run time, and a null result ends in
    // EGL_NO_DISPLAY.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return EGL_NO_DISPLAY;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) return EGL_NO_DISPLAY;
    // EGL starts each thread on OpenGL ES; without this call eglCreateContext would make an ES
    // context.
    eglBindAPI(EGL_OPENGL_API);

    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
    EGLint count = 0;
    eglChooseConfig(display, configAttributes, &s_config, 1, &count);
    // No match still returns a usable display; the null s_config is what stops the constructor.
    if (count < 1) s_config = nullptr;
    return display;
}

}  // namespace

EGLDisplay eglTestDisplay()
{
    // The static runs openDisplay once and keeps a failed result too, so there is no second
    // attempt.
    static EGLDisplay display = openDisplay();
    return display;
}

void releaseCurrentContext()
{
    eglMakeCurrent(eglTestDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

EglTestContext::EglTestContext(rvk::OpenGLContextGroup* group, const EglTestContext* shareWith)
    : rvk::OpenGLContext(group), m_context(EGL_NO_CONTEXT)
{
    EGLDisplay display = eglTestDisplay();
    if (display == EGL_NO_DISPLAY || !s_config) return;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    m_context = eglCreateContext(display, s_config, shareWith ? shareWith->m_context : EGL_NO_CONTEXT,
                                 contextAttributes);
}

EglTestContext::~EglTestContext()
{
    if (m_context != EGL_NO_CONTEXT)
    {
        // EGL defers destroying a context that is still current, so it is released first.
        if (isCurrent()) releaseCurrentContext();
        eglDestroyContext(eglTestDisplay(), m_context);
    }
}

void EglTestContext::makeCurrent()
{
    eglMakeCurrent(eglTestDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
}

bool EglTestContext::isCurrent() const
{
    // Without the first test, an uncreated context would count as current whenever the thread has
    // none.
    return m_context != EGL_NO_CONTEXT && eglGetCurrentContext() == m_context;
}

}  // namespace rvktest
