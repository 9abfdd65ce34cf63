/*
 * Checks how the resource manager creates, shares, counts and frees OpenGL objects. Managed
 * buffers are shared by data address, size and target, and the manager keeps its own reference
 * until a cleanup or a newer request for the same address finds no other holder. Tests steer this
 * by setting their ref handles to null, then compare the manager's counters with what OpenGL
 * itself reports. Cleanup needs a current context, so tests that switch or release the context
 * make the fixture's one current again before they end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AssertCapture.h"
#include "GlTestSupport.h"
#include "LogRecorder.h"
#include "rvkBufferObjectManaged.h"
#include "rvkOpenGLResourceManager.h"
#include "rvkShaderProgram.h"

using rvk::BufferObjectManaged;
using rvk::ref;

class ResourceManagerTest : public rvktest::GlContextTest
{
protected:
    rvk::OpenGLResourceManager* manager() { return m_context->resourceManager(); }
};

TEST_F(ResourceManagerTest, BufferIsUploadedAndLeftUnbound)
{
    const float data[6] = {1, 2, 3, 4, 5, 6};
    ref<BufferObjectManaged> buffer = BufferObjectManaged::create(m_context.p(), GL_ARRAY_BUFFER, sizeof(data), data);
    ASSERT_TRUE(buffer.notNull());
    EXPECT_TRUE(buffer->isUploaded());
    EXPECT_EQ(sizeof(data), buffer->sizeInBytes());
    // Starting at -1 makes a query that writes nothing fail the comparison with 0.
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(0, bound);

    // The read-back below works on the bound buffer, and creation left none bound. Element 4 is
    // the fifth value uploaded, 5.
    EXPECT_TRUE(buffer->bindBuffer(m_context.p()));
    float readBack[6] = {};
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(readBack), readBack);
    EXPECT_EQ(5.0f, readBack[4]);
    BufferObjectManaged::unbindAllBuffers(m_context.p());

    // Deletion resets the size and makes later binds return false instead of asserting. The second
    // deletion at the end has nothing left to free and must be harmless.
    buffer->deleteBuffer(m_context.p());
    EXPECT_FALSE(buffer->isUploaded());
    EXPECT_EQ(0u, buffer->sizeInBytes());
    EXPECT_FALSE(buffer->bindBuffer(m_context.p()));
    buffer->deleteBuffer(m_context.p());
}

TEST_F(ResourceManagerTest, SharedBufferIsUploadedOnceWhileHeld)
{
    std::vector<float> data(12, 1.0f);
    // 12 floats of 4 bytes make 48 bytes. Two requests for the same address, size and target must
    // count those 48 bytes once.
    const size_t bytes = data.size() * sizeof(float);
    ref<BufferObjectManaged> first = manager()->getOrCreateManagedBufferObject(m_context.p(), GL_ARRAY_BUFFER, bytes, data.data());
    ref<BufferObjectManaged> second = manager()->getOrCreateManagedBufferObject(m_context.p(), GL_ARRAY_BUFFER, bytes, data.data());
    EXPECT_EQ(first.p(), second.p());
    EXPECT_EQ(1u, manager()->bufferObjectCount());
    EXPECT_EQ(bytes, manager()->bufferObjectMemoryUsage());
    EXPECT_TRUE(manager()->hasAnyOpenGLResources());

    // Nobody else holds it: a new request uploads again and replaces the orphan.
    first = nullptr;
    second = nullptr;
    // The manager's own reference does not count as a holder, so the old buffer is not handed out
    // again. It is replaced rather than joined: the count stays 1 and the usage 48 bytes, not 96.
    ref<BufferObjectManaged> third = manager()->getOrCreateManagedBufferObject(m_context.p(), GL_ARRAY_BUFFER, bytes, data.data());
    EXPECT_EQ(1u, manager()->bufferObjectCount());
    EXPECT_EQ(bytes, manager()->bufferObjectMemoryUsage());
    EXPECT_TRUE(third->isUploaded());
}

// The same address with another size (an array resized in place, or freed memory reused) or
// another target never gets the buffer uploaded from the old contents.
TEST_F(ResourceManagerTest, BufferKeyIncludesSizeAndTarget)
{
    // 64 unsigned ints take 256 bytes, so the 256-byte requests cover the whole array and the
    // smaller ones its beginning.
    std::vector<unsigned int> data(64, 7u);
    ref<BufferObjectManaged> small =
        manager()->getOrCreateManagedBufferObject(m_context.p(), GL_ARRAY_BUFFER, 16, data.data());
    ref<BufferObjectManaged> large =
        manager()->getOrCreateManagedBufferObject(m_context.p(), GL_ARRAY_BUFFER, 256, data.data());
    ref<BufferObjectManaged> indices =
        manager()->getOrCreateManagedBufferObject(m_context.p(), GL_ELEMENT_ARRAY_BUFFER, 256, data.data());
    EXPECT_NE(small.p(), large.p());
    EXPECT_NE(large.p(), indices.p());
    EXPECT_EQ(256u, large->sizeInBytes());
    EXPECT_EQ(static_cast<unsigned>(GL_ELEMENT_ARRAY_BUFFER), indices->bufferType());
    EXPECT_EQ(3u, manager()->bufferObjectCount());
    // Three separate entries for one address: 16 + 256 + 256 = 528 bytes.
    EXPECT_EQ(16u + 256u + 256u, manager()->bufferObjectMemoryUsage());

    // A new size at that address supersedes the buffers only the manager still held.
    small = nullptr;
    indices = nullptr;
    // The request drops the orphans at this address even though their size or target differs: 528
    // - 16 - 256 + 64 = 320 bytes. The large buffer survives because the test still holds it.
    ref<BufferObjectManaged> medium =
        manager()->getOrCreateManagedBufferObject(m_context.p(), GL_ARRAY_BUFFER, 64, data.data());
    EXPECT_EQ(2u, manager()->bufferObjectCount());
    EXPECT_EQ(256u + 64u, manager()->bufferObjectMemoryUsage());
    EXPECT_TRUE(large->isUploaded());
}

TEST_F(ResourceManagerTest, OrphanCleanupKeepsHeldBuffersAndResources)
{
    int a[4] = {1, 2, 3, 4};
    int b[8] = {};
    ref<BufferObjectManaged> held = manager()->getOrCreateManagedBufferObject(m_context.p(), GL_ARRAY_BUFFER, sizeof(a), a);
    // The returned reference is discarded, so this buffer is an orphan from the start.
    manager()->getOrCreateManagedBufferObject(m_context.p(), GL_ARRAY_BUFFER, sizeof(b), b);
    ref<rvk::OglRcTexture> texture = manager()->createOglRcTexture(m_context.p());
    ref<rvk::OglRcFramebuffer> framebuffer = manager()->createOglRcFramebuffer(m_context.p());
    ref<rvk::OglRcRenderbuffer> renderbuffer = manager()->createOglRcRenderbuffer(m_context.p());
    ASSERT_TRUE(texture.notNull() && framebuffer.notNull() && renderbuffer.notNull());
    const GLuint textureId = texture->oglId();
    // Generating a name only reserves it; glIsTexture reports a texture once the name has been
    // bound. Without this bind the check after the first cleanup would fail.
    glBindTexture(GL_TEXTURE_2D, textureId);
    glBindTexture(GL_TEXTURE_2D, 0);
    framebuffer = nullptr;
    renderbuffer = nullptr;

    // The first cleanup runs with one buffer and the texture still held. Only the 16 bytes of the
    // first array may remain counted.
    manager()->deleteOrphanedOpenGLResources(m_context.p());
    EXPECT_EQ(1u, manager()->bufferObjectCount());
    EXPECT_EQ(sizeof(a), manager()->bufferObjectMemoryUsage());
    EXPECT_EQ(GL_TRUE, glIsTexture(textureId));

    // With the last outside references gone, a second cleanup must empty the manager and delete
    // the texture name in OpenGL too.
    held = nullptr;
    texture = nullptr;
    manager()->deleteOrphanedOpenGLResources(m_context.p());
    EXPECT_EQ(0u, manager()->bufferObjectCount());
    EXPECT_EQ(0u, manager()->bufferObjectMemoryUsage());
    EXPECT_FALSE(manager()->hasAnyOpenGLResources());
    EXPECT_EQ(GL_FALSE, glIsTexture(textureId));
}

TEST_F(ResourceManagerTest, ResourceObjectsDeleteOnceAndReleaseSafely)
{
    EXPECT_FALSE(manager()->hasAnyOpenGLResources());
    // Releasing is unsafe when the last reference would go while the OpenGL name is still live,
    // since the name would then leak. Null, a second reference or an already deleted name make it
    // safe; the cases below go through these in turn.
    EXPECT_TRUE(rvk::OglRc::isSafeToRelease(nullptr));
    EXPECT_EQ(0u, rvk::OglRc::safeOglId(nullptr));

    ref<rvk::OglRcShader> shader = rvk::OglRcShader::create(m_context.p(), GL_VERTEX_SHADER);
    ASSERT_TRUE(shader.notNull());
    EXPECT_FALSE(rvk::OglRc::isSafeToRelease(shader.p()));  // one reference, live name
    {
        ref<rvk::OglRcShader> second = shader;
        EXPECT_TRUE(rvk::OglRc::isSafeToRelease(shader.p()));
    }
    // Keep the name now: deleteResource resets the stored one to 0, which is also why calling it
    // twice is harmless.
    const GLuint id = shader->oglId();
    shader->deleteResource(m_context.p());
    EXPECT_EQ(0u, shader->oglId());
    EXPECT_EQ(GL_FALSE, glIsShader(id));
    EXPECT_TRUE(rvk::OglRc::isSafeToRelease(shader.p()));
    shader->deleteResource(m_context.p());

    ref<rvk::OglRcProgram> program = manager()->createOglRcProgram(m_context.p());
    EXPECT_TRUE(manager()->hasAnyOpenGLResources());
}

TEST_F(ResourceManagerTest, FailedCreationsReturnNullAndTrackNothing)
{
    // A table whose driver hands out no names.
    rvk::ref<rvk::OpenGLContextGroup> group = new rvk::OpenGLContextGroup;
    // The raw pointer is kept so that the test can change the fake's behaviour after the group has
    // been given the table.
    rvktest::FakeOpenGLFunctions* fake = new rvktest::FakeOpenGLFunctions;
    group->setFunctions(fake);
    rvk::ref<rvktest::EglTestContext> context = new rvktest::EglTestContext(group.p());
    // This takes the place of the fixture's context until the end of the test.
    context->makeCurrent();
    ASSERT_TRUE(group->initializeContextGroup(context.p()));
    // Set after initialisation, so that only the creations below see the failure.
    fake->setNamesFail(true);

    // An unchanged call count shows that creation gives up as soon as it gets no name, before it
    // reaches the error check of the upload.
    const int callsBefore = fake->getErrorCalls();
    const char data[4] = {1, 2, 3, 4};
    EXPECT_TRUE(BufferObjectManaged::create(context.p(), GL_ARRAY_BUFFER, 4, data).isNull());
    EXPECT_EQ(callsBefore, fake->getErrorCalls());
    EXPECT_TRUE(group->resourceManager()->getOrCreateManagedBufferObject(context.p(), GL_ARRAY_BUFFER, 4, data).isNull());
    EXPECT_TRUE(group->resourceManager()->createOglRcShader(context.p(), GL_VERTEX_SHADER).isNull());
    EXPECT_TRUE(group->resourceManager()->createOglRcProgram(context.p()).isNull());
    EXPECT_FALSE(group->resourceManager()->hasAnyOpenGLResources());

    // An error left pending fails the upload, which then frees its buffer.
    fake->setNamesFail(false);
    fake->queueErrors(GL_OUT_OF_MEMORY, 1);
    EXPECT_TRUE(BufferObjectManaged::create(context.p(), GL_ARRAY_BUFFER, 4, data).isNull());

    // Shut the group down while its own context is still current, then hand over to the fixture's
    // context for its teardown.
    group->contextAboutToBeShutdown(context.p());
    m_context->makeCurrent();
}

TEST_F(ResourceManagerTest, BuffersNeedOpenGL2)
{
    EXPECT_TRUE(BufferObjectManaged::supportedOpenGL(m_context.p()));
    rvk::ref<rvk::OpenGLContextGroup> group = new rvk::OpenGLContextGroup;
    rvktest::FakeOpenGLFunctions* fake = new rvktest::FakeOpenGLFunctions;
    // The override must be in place before the group is initialised. A reported version of 1.5 is
    // below the 2.0 that buffers and shader programs need.
    fake->overrideCapabilities(1, 5, true, false, 0xFFFFFFFFu);
    group->setFunctions(fake);
    rvk::ref<rvktest::EglTestContext> context = new rvktest::EglTestContext(group.p());
    context->makeCurrent();
    ASSERT_TRUE(group->initializeContextGroup(context.p()));
    EXPECT_FALSE(BufferObjectManaged::supportedOpenGL(context.p()));
    EXPECT_FALSE(rvk::ShaderProgram::supportedOpenGL(context.p()));
    EXPECT_EQ(0u, context->capabilities()->capabilityFlags());
    group->contextAboutToBeShutdown(context.p());
    m_context->makeCurrent();
}

TEST_F(ResourceManagerTest, BuiltInProgramsLinkOnceAndGoWithEverything)
{
    rvk::ShaderProgram* unlit = manager()->unlitColorShaderProgram(m_context.p());
    ASSERT_TRUE(unlit != nullptr);
    EXPECT_NE(0u, unlit->programOglId());
    // The same pointer comes back, so a built-in program is built on first request and shared
    // afterwards.
    EXPECT_EQ(unlit, manager()->unlitColorShaderProgram(m_context.p()));

    rvk::ShaderProgram* programs[] = {manager()->textShaderProgram(m_context.p()),
                                      manager()->nudgeShaderProgram(m_context.p()),
                                      manager()->unlitTextureShaderProgram(m_context.p()),
                                      manager()->vectorDrawerShaderProgram(m_context.p())};
    for (rvk::ShaderProgram* program : programs)
    {
        EXPECT_NE(0u, program->programOglId()) << program->programName().toUtf8().ptr();
    }
    EXPECT_EQ(rvk::String("Nudge Shader"), programs[1]->programName());

    // The program is made current on purpose. OpenGL postpones deleting a program in use, so
    // glIsProgram would still find it below unless the cleanup first stops using it.
    ASSERT_TRUE(unlit->useProgram(m_context.p()));
    const GLuint unlitId = unlit->programOglId();
    const int bufferData[3] = {1, 2, 3};
    ref<BufferObjectManaged> buffer =
        manager()->getOrCreateManagedBufferObject(m_context.p(), GL_ARRAY_BUFFER, sizeof(bufferData), bufferData);

    manager()->deleteAllOpenGLResources(m_context.p());
    EXPECT_FALSE(manager()->hasAnyOpenGLResources());
    EXPECT_EQ(0u, manager()->bufferObjectMemoryUsage());
    // Full cleanup also frees resources that are still referenced. The test's handle stays a valid
    // object, but has no OpenGL buffer behind it.
    EXPECT_FALSE(buffer->isUploaded());
    EXPECT_EQ(GL_FALSE, glIsProgram(unlitId));
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(0, current);
}

TEST_F(ResourceManagerTest, CleanupWithoutCurrentContextIsRefused)
{
    ref<rvk::OglRcProgram> program = manager()->createOglRcProgram(m_context.p());
    rvktest::releaseCurrentContext();
    const char* text =
        "Cleanup of OpenGL resources failed: Context is not current. This is probably due to an invalid timing of "
        "the cleanup (e.g. after the physical OpenGL window has been destroyed).";
    {
        LogRecorder log("tov.rvk", rvk::Logger::LEVEL_ERROR);
        // The same text must start the assertion failure and be logged as an error.
        const std::string failure = failureText([&] { manager()->deleteAllOpenGLResources(m_context.p()); });
        EXPECT_EQ(0u, failure.find(text));
        ASSERT_FALSE(log.messages().empty());
        EXPECT_EQ(text, log.messages()[0]);
    }
    // A refused cleanup forgets nothing, so the resources can still be freed by a later call with
    // a current context.
    EXPECT_TRUE(manager()->hasAnyOpenGLResources());
    EXPECT_RVK_ASSERT(manager()->deleteAllOpenGLResources(nullptr), "oglContext");
    EXPECT_RVK_ASSERT(manager()->deleteOrphanedOpenGLResources(m_context.p()), "oglContext->isCurrent()");
    m_context->makeCurrent();
}

TEST_F(ResourceManagerTest, ManagedBufferPreconditions)
{
    int value = 1;
    EXPECT_RVK_ASSERT(manager()->getOrCreateManagedBufferObject(m_context.p(), GL_ARRAY_BUFFER, 4, nullptr), "data");
    // The data pointer is valid here, so it is the zero size that trips the assertion.
    EXPECT_RVK_ASSERT(manager()->getOrCreateManagedBufferObject(m_context.p(), GL_ARRAY_BUFFER, 0, &value),
                      "sizeInBytes > 0");
}
