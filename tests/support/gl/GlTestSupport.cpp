/*
 * Gives GL tests a fixture with a current context, a framebuffer to draw into and helpers to read
 * results back. SetUp creates group and context, makes the context current and then initialises
 * the group; TearDown undoes this in reverse. The target and the read helpers act on whichever
 * context is current, so an OffscreenTarget has to be destroyed before TearDown releases it.
 */
#include "GlTestSupport.h"

#include "rvkOpenGLResourceManager.h"

namespace rvktest {

OffscreenTarget::OffscreenTarget(int width, int height) : m_framebuffer(0), m_renderbuffers{0, 0}, m_complete(false)
{
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glGenRenderbuffers(2, m_renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_renderbuffers[1]);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    m_complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The viewport is context state that binding a framebuffer does not change, so it is set to
    // the target's size here.
    glViewport(0, 0, width, height);
}

OffscreenTarget::~OffscreenTarget()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(2, m_renderbuffers);
    glDeleteFramebuffers(1, &m_framebuffer);
}

std::array<unsigned char, 4> readPixel(int x, int y)
{
    std::array<unsigned char, 4> pixel = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

std::vector<float> uniformFloats(GLuint program, const char* name, int count)
{
    // glGetUniformfv takes no buffer size and writes the whole uniform, up to 16 values for a
    // mat4. Asking for 3 therefore reads into 16 and trims afterwards. An unknown name gives
    // location -1, and the zeros stay.
    std::vector<float> values(static_cast<size_t>(count) < 16 ? 16 : static_cast<size_t>(count), 0.0f);
    glGetUniformfv(program, glGetUniformLocation(program, name), values.data());
    values.resize(static_cast<size_t>(count));
    return values;
}

std::vector<int> uniformInts(GLuint program, const char* name, int count)
{
    std::vector<int> values(static_cast<size_t>(count) < 16 ? 16 : static_cast<size_t>(count), 0);
    glGetUniformiv(program, glGetUniformLocation(program, name), values.data());
    values.resize(static_cast<size_t>(count));
    return values;
}

void GlContextTest::SetUp()
{
    m_group = new rvk::OpenGLContextGroup;
    m_context = new EglTestContext(m_group.p());
    ASSERT_TRUE(m_context->isCreated()) << "no EGL context";
    m_context->makeCurrent();
    // A fixture that needs a fake table clears this flag before SetUp, installs the table and
    // calls initializeGroup itself.
    if (m_initializeInSetUp)
    {
        ASSERT_TRUE(initializeGroup());
    }
}

void GlContextTest::TearDown()
{
    // GoogleTest runs TearDown even after a failed assertion in SetUp, so neither pointer is taken
    // for granted.
    if (m_context.notNull() && m_context->group())
    {
        shutdownContext(m_context.p());
    }
    m_context = nullptr;
    m_group = nullptr;
    releaseCurrentContext();
}

FakeOpenGLFunctions* GlContextTest::installFakeFunctions()
{
    m_fake = new FakeOpenGLFunctions;
    m_group->setFunctions(m_fake);
    return m_fake;
}

bool GlContextTest::initializeGroup()
{
    return m_group->initializeContextGroup(m_context.p());
}

void GlContextTest::shutdownContext(EglTestContext* context)
{
    // Releasing GL objects acts on the current context, and a test with several may have left
    // another one current.
    context->makeCurrent();
    context->group()->contextAboutToBeShutdown(context);
}

}  // namespace rvktest
