/*
 * Tests the life of a context group on a real software-rendered context: initialisation, sharing,
 * shutdown and a fresh start. Contexts join the group when they are constructed, and the group
 * holds the function table, capabilities and resources they share. Initialising needs a member
 * context that is current, and shutting down the last member deletes the resources and resets the
 * capabilities. Log messages are recorded to show when work was done and when a call did nothing.
 * A last test swaps in a fake function table to get capabilities the real driver does not report.
 */
#include <gtest/gtest.h>

#include <memory>

#include "AssertCapture.h"
#include "GlTestSupport.h"
#include "LogRecorder.h"
#include "rvkBufferObjectManaged.h"
#include "rvkOpenGLResourceManager.h"

using rvktest::EglTestContext;

namespace {

std::string utf8(const rvk::String& s)
{
    // The UTF-8 buffer is a temporary that lives until the end of this statement, long enough for
    // its text to be copied into the returned string.
    return s.toUtf8().ptr();
}

}  // namespace

class OpenGLContextGroupTest : public rvktest::GlContextTest
{
protected:
    void SetUp() override
    {
        // Must be set before the base SetUp runs, as that is where it is read. The context then
        // exists while the group is still uninitialised, and each test decides when to call
        // initializeGroup.
        m_initializeInSetUp = false;
        GlContextTest::SetUp();
    }
};

TEST_F(OpenGLContextGroupTest, InitializesAndReportsCapabilitiesOnTheSoftwareRasteriser)
{
    EXPECT_TRUE(m_group->functions(m_context.p()) == nullptr);
    EXPECT_FALSE(m_context->isContextValid());

    // The recorder has to exist before initialisation, or the messages checked below would be
    // missed.
    LogRecorder log("tov.rvk.OpenGL");
    ASSERT_TRUE(initializeGroup());
    EXPECT_TRUE(m_context->isContextValid());

    const rvk::OpenGLCapabilities* caps = m_context->capabilities();
    // The driver reports 4.5, but the probe goes no higher than 4.1, so that is the version the
    // group stores.
    EXPECT_EQ(4u, caps->majorVersion());
    EXPECT_EQ(1u, caps->minorVersion());
    EXPECT_EQ(63u, caps->capabilityFlags());
    EXPECT_TRUE(caps->supportsFixedFunction());
    EXPECT_FALSE(caps->isOpenGLES());

    const rvk::OpenGLInfo* info = m_group->info();
    // A find result of 0 means the string starts with this text; what follows it is left open.
    EXPECT_EQ(0u, utf8(info->version()).find("4.5 (Compatibility Profile) Mesa"));
    EXPECT_EQ("GLEW", utf8(info->backendDetails()));
    EXPECT_FALSE(info->renderer().isEmpty());

    // Stops the test before the indexing below could run past the end of the list.
    ASSERT_GE(log.messages().size(), 5u);
    EXPECT_EQ("OpenGL functions initialized in context group", log.messages()[0]);
    EXPECT_EQ("  version:  " + utf8(info->version()), log.messages()[1]);
    EXPECT_EQ("  vendor:   " + utf8(info->vendor()), log.messages()[2]);
    EXPECT_EQ("  renderer: " + utf8(info->renderer()), log.messages()[3]);
    EXPECT_EQ("  backend:  GLEW", log.messages()[4]);

    rvk::OpenGLFunctions* gl = m_context->functions();
    ASSERT_TRUE(gl != nullptr);
    EXPECT_TRUE(gl->fixedFunctions() != nullptr);
    EXPECT_TRUE(gl->auxFunctions() != nullptr);

    // A second initialisation touches nothing.
    log.clear();
    EXPECT_TRUE(initializeGroup());
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(gl, m_context->functions());
}

TEST_F(OpenGLContextGroupTest, WithoutCurrentContextInitialisationFailsAndCanBeRepeated)
{
    // With no context current, the version probe fails and initialisation returns false instead of
    // asserting.
    rvktest::releaseCurrentContext();
    {
        LogRecorder log("tov.rvk.OpenGL");
        EXPECT_FALSE(initializeGroup());
        ASSERT_EQ(2u, log.messages().size());
        EXPECT_EQ("Error initializing OpenGL functions, probe for OpenGL version failed. No valid OpenGL context is "
                  "current",
                  log.messages()[0]);
        EXPECT_EQ("Failed to intitialize OpenGL functions in context group", log.messages()[1]);
    }
    EXPECT_FALSE(m_group->isContextGroupInitialized());
    // The failed attempt leaves a function table behind, but without its fixed-function and
    // auxiliary parts. Callers must therefore test those pointers and not just the table.
    rvk::OpenGLFunctions* gl = m_group->functions(m_context.p());
    ASSERT_TRUE(gl != nullptr);
    EXPECT_TRUE(gl->fixedFunctions() == nullptr);
    EXPECT_TRUE(gl->auxFunctions() == nullptr);

    // A failed attempt does not block the group: the same call succeeds once the context is
    // current.
    m_context->makeCurrent();
    EXPECT_TRUE(initializeGroup());
    EXPECT_TRUE(m_group->isContextGroupInitialized());
}

TEST_F(OpenGLContextGroupTest, ReinitialisesWithTheRemainingContextAndCleansUpWithTheLast)
{
    ASSERT_TRUE(initializeGroup());
    // Passing the first context makes the second share its GL objects, so a program made in one is
    // visible in the other.
    rvk::ref<EglTestContext> second = new EglTestContext(m_group.p(), m_context.p());
    ASSERT_TRUE(second->isCreated());
    EXPECT_EQ(2u, m_group->contextCount());
    rvk::OpenGLFunctions* table = m_context->functions();

    // Resources made through the first context live on in the shared group.
    rvk::ref<rvk::OglRcProgram> program = m_context->resourceManager()->createOglRcProgram(m_context.p());
    ASSERT_TRUE(program.notNull());
    const GLuint programId = program->oglId();

    // The second context is initialised before the first goes away, so the group keeps a usable
    // member.
    second->makeCurrent();
    EXPECT_TRUE(m_group->initializeContextGroup(second.p()));
    shutdownContext(m_context.p());
    EXPECT_TRUE(m_context->group() == nullptr);
    EXPECT_FALSE(m_context->isContextValid());
    EXPECT_TRUE(m_group->isContextGroupInitialized());

    // GL calls and the coming re-initialisation need a current context, so the survivor is made
    // current again after the shutdown.
    second->makeCurrent();
    {
        LogRecorder log("tov.rvk.OpenGL");
        // Losing a context marks the group for renewal, and the next functions() call carries it
        // out. The table object is kept, so pointers to it stay valid, and the second call below
        // logs nothing.
        EXPECT_EQ(table, second->functions());
        ASSERT_EQ(1u, log.messages().size());
        EXPECT_EQ("Re-initializing OpenGL functions in context group", log.messages()[0]);
        log.clear();
        EXPECT_EQ(table, second->functions());
        EXPECT_TRUE(log.messages().empty());
    }
    EXPECT_EQ(GL_TRUE, glIsProgram(programId));

    // The last context takes the shared resources with it and leaves the group uninitialised.
    program = nullptr;
    shutdownContext(second.p());
    EXPECT_FALSE(m_group->resourceManager()->hasAnyOpenGLResources());
    EXPECT_FALSE(m_group->isContextGroupInitialized());
    EXPECT_EQ(0u, m_group->contextCount());
    EXPECT_EQ(GL_FALSE, glIsProgram(programId));
    // The capabilities are back at the default version 1.0.
    EXPECT_EQ(1u, m_group->capabilities()->majorVersion());

    // A new context initialises the group again.
    rvk::ref<EglTestContext> third = new EglTestContext(m_group.p());
    third->makeCurrent();
    EXPECT_TRUE(m_group->initializeContextGroup(third.p()));
    EXPECT_EQ(4u, third->capabilities()->majorVersion());
    // The table object even survives the time without contexts and is filled again for the new
    // one.
    EXPECT_EQ(table, third->functions());
    shutdownContext(third.p());
}

TEST_F(OpenGLContextGroupTest, MembershipPreconditions)
{
    // The fixture's context joined the group when it was constructed, so adding it again is a
    // duplicate.
    EXPECT_RVK_ASSERT(m_group->addContext(m_context.p()), "!m_contexts.contains(contextToAdd)");
    EXPECT_RVK_ASSERT(m_group->addContext(nullptr), "contextToAdd");
    EXPECT_RVK_ASSERT(rvk::ref<EglTestContext>(new EglTestContext(nullptr)), "m_contextGroup");

    // A context belongs to one group: a second group may neither add it nor initialise itself with
    // it.
    rvk::ref<rvk::OpenGLContextGroup> other = new rvk::OpenGLContextGroup;
    EXPECT_RVK_ASSERT(other->addContext(m_context.p()),
                      "contextToAdd->group() == NULL || contextToAdd->group() == this");
    EXPECT_RVK_ASSERT(other->initializeContextGroup(m_context.p()), "containsContext(currentContext)");
    EXPECT_NE(std::string::npos, failureText([&] { m_context->initializeContext(); }).find("Deprecated, will be removed."));
}

TEST_F(OpenGLContextGroupTest, ShutdownNeedsTheCallersReference)
{
    ASSERT_TRUE(initializeGroup());
    EglTestContext* raw = m_context.p();
    // The extra reference keeps the context counted while m_context lets go. Releasing it
    // afterwards leaves the group's reference as the single one, so the count is 1 and the check
    // for more than 1 fails.
    raw->addRef();
    m_context = nullptr;  // only the group and the extra reference hold it
    raw->release();
    EXPECT_RVK_ASSERT(m_group->contextAboutToBeShutdown(raw), "currentContextToShutdown->refCount() > 1");
    // Takes a reference again, so that the fixture can shut the context down in the normal way.
    m_context = raw;
}

TEST_F(OpenGLContextGroupTest, FixedFunctionAndAuxiliaryTablesReachTheDriver)
{
    ASSERT_TRUE(initializeGroup());
    rvk::OpenGLFunctions* gl = m_context->functions();
    rvk::OpenGLFixedFunctions* glff = gl->fixedFunctions();
    ASSERT_TRUE(glff != nullptr);

    GLuint texture = 0;
    gl->genTextures(1, &texture);
    gl->bindTexture(GL_TEXTURE_2D, texture);
    const unsigned char pixels[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    // The GLU mipmap call returns 0 on success, so this shows that the table entry reached a
    // working function.
    EXPECT_EQ(0, glff->build2DMipmaps(GL_TEXTURE_2D, GL_RGBA, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, pixels));
    glff->matrixMode(GL_MODELVIEW);
    glff->pushMatrix();
    glff->popMatrix();
    gl->deleteTextures(1, &texture);

    const float data[4] = {1, 2, 3, 4};
    GLuint buffer = 0;
    gl->genBuffers(1, &buffer);
    gl->bindBuffer(GL_ARRAY_BUFFER, buffer);
    gl->bufferData(GL_ARRAY_BUFFER, sizeof(data), data, GL_STATIC_DRAW);
    // Maps the four floats for reading; element 2 must be the 3 uploaded above. The pointer is
    // valid until unmapBuffer, so the value is checked before that.
    const float* mapped = static_cast<const float*>(gl->auxFunctions()->mapBufferRange(GL_ARRAY_BUFFER, 0, sizeof(data), GL_MAP_READ_BIT));
    ASSERT_TRUE(mapped != nullptr);
    EXPECT_EQ(3.0f, mapped[2]);
    EXPECT_EQ(GL_TRUE, gl->auxFunctions()->unmapBuffer(GL_ARRAY_BUFFER));
    gl->bindBuffer(GL_ARRAY_BUFFER, 0);
    gl->deleteBuffers(1, &buffer);
    // GL keeps an error until it is read, so this one check covers the calls above.
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), gl->getError());
}

TEST(OpenGLContextGroupFake, CapabilitiesWithoutFixedFunctionOrFramebufferObjects)
{
    rvk::ref<rvk::OpenGLContextGroup> group = new rvk::OpenGLContextGroup;
    rvktest::FakeOpenGLFunctions* fake = new rvktest::FakeOpenGLFunctions;
    // Sets version 2.1 without fixed function and with ES, and takes away the framebuffer object
    // flag, while FRAMEBUFFER_BLIT remains.
    fake->overrideCapabilities(2, 1, false, true, rvk::OpenGLCapabilities::FRAMEBUFFER_OBJECT);
    group->setFunctions(fake);
    // A group accepts a function table once, so the second is refused and the unique_ptr still has
    // to free it.
    std::unique_ptr<rvktest::FakeOpenGLFunctions> second(new rvktest::FakeOpenGLFunctions);
    EXPECT_RVK_ASSERT(group->setFunctions(second.get()), "!m_glFunctions");
    rvk::ref<EglTestContext> context = new EglTestContext(group.p());
    context->makeCurrent();
    ASSERT_TRUE(group->initializeContextGroup(context.p()));
    EXPECT_EQ(fake, context->functions());
    EXPECT_TRUE(context->functions()->fixedFunctions() == nullptr);
    EXPECT_TRUE(context->capabilities()->isOpenGLES());
    EXPECT_TRUE(context->capabilities()->supportsOpenGL2());
    EXPECT_FALSE(context->capabilities()->hasCapability(rvk::OpenGLCapabilities::FRAMEBUFFER_OBJECT));
    EXPECT_TRUE(context->capabilities()->hasCapability(rvk::OpenGLCapabilities::FRAMEBUFFER_BLIT));
    // There is no fixture here to clean up, so the test does it itself. The group is told while
    // the context is still current and held by the local reference, which the shutdown check
    // requires.
    group->contextAboutToBeShutdown(context.p());
    rvktest::releaseCurrentContext();
}
