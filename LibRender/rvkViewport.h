#pragma once

#include "rvkColor.h"
#include "rvkObject.h"
#include "rvkString.h"

namespace rvk {

class OpenGLContext;

// The window rectangle a camera draws into (lower-left corner in GL window coordinates) and
// the values its buffers are cleared to.
class Viewport : public Object
{
public:
    enum ClearMode
    {
        CLEAR_NONE = 0,
        CLEAR_COLOR = 1,
        CLEAR_DEPTH = 2,
        CLEAR_STENCIL = 3,
        CLEAR_COLOR_DEPTH = 4,
        CLEAR_COLOR_STENCIL = 5,
        CLEAR_DEPTH_STENCIL = 6,
        CLEAR_ALL = 7
    };

    Viewport();
    ~Viewport() override;

    void set(int x, int y, unsigned int width, unsigned int height);
    int x() const { return m_x; }
    int y() const { return m_y; }
    unsigned int width() const { return m_width; }
    unsigned int height() const { return m_height; }
    // width / height, 1.0 for an empty height.
    double aspectRatio() const;

    void setClearColor(const Color4f& color) { m_clearColor = color; }
    Color4f clearColor() const { return m_clearColor; }
    void setClearDepth(double depth) { m_clearDepth = depth; }
    double clearDepth() const { return m_clearDepth; }

    // Makes the rectangle the GL viewport and clears the chosen buffers inside it only; the
    // caller's scissor state is restored.
    void applyOpenGL(OpenGLContext* oglContext, ClearMode clearMode);

    String toDebugText() const;

private:
    static unsigned int openGLClearMask(ClearMode clearMode);

    int m_x;
    int m_y;
    unsigned int m_width;
    unsigned int m_height;
    Color4f m_clearColor;
    double m_clearDepth;
    int m_clearStencil;
};

}  // namespace rvk
