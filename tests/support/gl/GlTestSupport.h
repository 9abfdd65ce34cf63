#pragma once

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "EglTestContext.h"
#include "FakeOpenGLFunctions.h"
#include "rvkOpenGL.h"
#include "rvkOpenGLContextGroup.h"

namespace rvktest {

// A framebuffer object with an RGBA8 colour and a depth renderbuffer, bound while it lives,
// so that draws can be read back without any window.
class OffscreenTarget
{
public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();

    bool isComplete() const { return m_complete; }

private:
    GLuint m_framebuffer;
    GLuint m_renderbuffers[2];
    bool m_complete;
};

std::array<unsigned char, 4> readPixel(int x, int y);

// The current values of a uniform of a linked program, read from GL.
std::vector<float> uniformFloats(GLuint program, const char* name, int count);
std::vector<int> uniformInts(GLuint program, const char* name, int count);

// A group with one current EGL context, initialised; torn down as the windowing layer would
// (current context, shut down, released). A test may install a fake table before it calls
// initializeGroup through fakeFunctions().
class GlContextTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Installs a fake table in the group; call before initializeGroup.
    FakeOpenGLFunctions* installFakeFunctions();
    bool initializeGroup();
    void shutdownContext(EglTestContext* context);

    rvk::ref<rvk::OpenGLContextGroup> m_group;
    rvk::ref<EglTestContext> m_context;
    FakeOpenGLFunctions* m_fake = nullptr;
    bool m_initializeInSetUp = true;
};

}  // namespace rvktest
