/*
 * Wraps one OpenGL buffer name: create() generates it, uploads the data and hands back a counted
 * object, binding goes through the stored target, and deleteBuffer() gives the name back. Name 0
 * means no buffer throughout. Each call takes the context, since the object keeps none.
 */
#include "rvkBufferObjectManaged.h"

#include "rvkDestructorAssert.h"
#include "rvkOpenGLCapabilities.h"
#include "rvkOpenGLContext.h"
#include "rvkOpenGLFunctions.h"

namespace rvk {

BufferObjectManaged::BufferObjectManaged() : m_bufferType(0), m_bufferId(0), m_sizeInBytes(0)
{
}

BufferObjectManaged::~BufferObjectManaged()
{
    // The destructor has no context to delete with, so deleteBuffer() must have run before the
    // last reference goes.
    RVK_ASSERT_IN_DESTRUCTOR(m_bufferId == 0);
}

ref<BufferObjectManaged> BufferObjectManaged::create(OpenGLContext* oglContext, std::uint32_t bufferType,
                                                     size_t sizeInBytes, const void* data)
{
    OpenGLFunctions* gl = oglContext->functions();

    GLuint bufferId = 0;
    gl->genBuffers(1, &bufferId);
    if (bufferId == 0) return ref<BufferObjectManaged>();

    gl->bindBuffer(bufferType, bufferId);
    gl->bufferData(bufferType, static_cast<GLsizeiptr>(sizeInBytes), data, GL_STATIC_DRAW);
    // Unbinding keeps later buffer calls on this target from changing the new buffer.
    gl->bindBuffer(bufferType, 0);

    // One read of the flag: an error left pending by earlier calls also fails the creation.
    if (gl->getError() != GL_NO_ERROR)
    {
        gl->deleteBuffers(1, &bufferId);
        return ref<BufferObjectManaged>();
    }

    // The object is made only after the upload succeeded, so a failed creation leaves nothing that
    // the destructor would assert on.
    ref<BufferObjectManaged> buffer = new BufferObjectManaged;
    buffer->m_bufferType = bufferType;
    buffer->m_bufferId = bufferId;
    buffer->m_sizeInBytes = sizeInBytes;
    return buffer;
}

bool BufferObjectManaged::bindBuffer(OpenGLContext* oglContext) const
{
    if (m_bufferId == 0) return false;
    oglContext->functions()->bindBuffer(m_bufferType, m_bufferId);
    return true;
}

void BufferObjectManaged::unbindBuffer(OpenGLContext* oglContext) const
{
    oglContext->functions()->bindBuffer(m_bufferType, 0);
}

void BufferObjectManaged::unbindAllBuffers(OpenGLContext* oglContext)
{
    OpenGLFunctions* gl = oglContext->functions();
    gl->bindBuffer(GL_ARRAY_BUFFER, 0);
    gl->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void BufferObjectManaged::deleteBuffer(OpenGLContext* oglContext)
{
    if (m_bufferId != 0)
    {
        oglContext->functions()->deleteBuffers(1, &m_bufferId);
        // Clearing the name makes a second call harmless and lets bindBuffer() answer false from
        // now on.
        m_bufferId = 0;
    }
    m_sizeInBytes = 0;
}

bool BufferObjectManaged::supportedOpenGL(OpenGLContext* oglContext)
{
    return oglContext->capabilities()->supportsOpenGL2();
}

}  // namespace rvk
