/*
 * Keeps a window rectangle with its clear values and passes them to OpenGL on request. The setters
 * only store state; GL sees it when applyOpenGL() runs, which sets the viewport, turns the clear
 * mode into a GL mask through openGLClearMask() and clears inside the rectangle.
 */
#include "rvkViewport.h"

#include "rvkOpenGLContext.h"
#include "rvkOpenGLError.h"
#include "rvkOpenGLFunctions.h"

namespace rvk {

Viewport::Viewport()
    : m_x(0), m_y(0), m_width(0), m_height(0), m_clearColor(0.69f, 0.77f, 0.87f, 1.0f), m_clearDepth(1.0), m_clearStencil(0)
{
}

Viewport::~Viewport()
{
}

void Viewport::set(int x, int y, unsigned int width, unsigned int height)
{
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
}

double Viewport::aspectRatio() const
{
    // The floating point division keeps the fraction: 800 by 600 gives 1.333, where integers would
    // give 1. The test keeps a zero height out of the divisor.
    if (m_height > 0) return static_cast<double>(m_width) / static_cast<double>(m_height);
    return 1.0;
}

// The ClearMode values are plain numbers, not bits to combine: CLEAR_STENCIL is 3, yet it is not
// color (1) plus depth (2). Hence the explicit mapping; a new mode needs its own case here.
unsigned int Viewport::openGLClearMask(ClearMode clearMode)
{
    switch (clearMode)
    {
        case CLEAR_NONE: return 0;
        case CLEAR_COLOR: return GL_COLOR_BUFFER_BIT;
        case CLEAR_DEPTH: return GL_DEPTH_BUFFER_BIT;
        case CLEAR_STENCIL: return GL_STENCIL_BUFFER_BIT;
        case CLEAR_COLOR_DEPTH: return GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
        case CLEAR_COLOR_STENCIL: return GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        case CLEAR_DEPTH_STENCIL: return GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        case CLEAR_ALL: return GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    RVK_FAIL_MSG("Unhandled clear mode");
}

void Viewport::applyOpenGL(OpenGLContext* oglContext, ClearMode clearMode)
{
    checkOpenGLErrors(oglContext, RVK_CODE_LOCATION);
    OpenGLFunctions* f = oglContext->functions();
    f->viewport(m_x, m_y, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height));
    checkOpenGLErrors(oglContext, RVK_CODE_LOCATION);

    const unsigned int flags = openGLClearMask(clearMode);
    // CLEAR_NONE ends here with the viewport set and the masks, clear values and scissor state
    // untouched.
    if (flags == 0) return;

    if (flags & GL_COLOR_BUFFER_BIT)
    {
        // glClear obeys the write masks, so a channel masked off by earlier drawing would keep its
        // old content. The masks stay enabled afterwards.
        f->colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        f->clearColor(m_clearColor.r(), m_clearColor.g(), m_clearColor.b(), m_clearColor.a());
    }
    if (flags & GL_DEPTH_BUFFER_BIT)
    {
        f->depthMask(GL_TRUE);
        f->clearDepth(m_clearDepth);
    }
    if (flags & GL_STENCIL_BUFFER_BIT)
    {
        f->stencilMask(0xFFFFFFFFu);
        f->clearStencil(m_clearStencil);
    }

    // glClear ignores the viewport: the scissor box confines it to the rectangle.
    const GLboolean wasEnabled = f->isEnabled(GL_SCISSOR_TEST);
    GLint box[4] = {0, 0, -1, -1};
    // Must be read before the scissor call below overwrites it, since the box is put back after
    // the clear.
    f->getIntegerv(GL_SCISSOR_BOX, box);
    f->scissor(m_x, m_y, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height));
    f->enable(GL_SCISSOR_TEST);
    f->clear(flags);
    if (!wasEnabled) f->disable(GL_SCISSOR_TEST);
    f->scissor(box[0], box[1], box[2], box[3]);
    checkOpenGLErrors(oglContext, RVK_CODE_LOCATION);
}

String Viewport::toDebugText() const
{
    String text("Viewport: ");
    text += String("\n Pos:            x=") + String(m_x) + ", y=" + String(m_y);
    text += String("\n Size:           x=") + String(m_width) + ", y=" + String(m_height);
    text += String("\n ClearColor:     ") + String(m_clearColor.r()) + ", " + String(m_clearColor.g()) + ", " +
            String(m_clearColor.b()) + ", " + String(m_clearColor.a());
    text += String("\n m_clearDepth:   ") + String(m_clearDepth);
    text += String("\n m_clearStencil: ") + String(m_clearStencil);
    return text;
}

}  // namespace rvk
