#pragma once

#include <cstddef>
#include <cstdint>

#include "rvkObject.h"

namespace rvk {

class OpenGLContext;

// One GL vertex or index buffer, filled once from client memory. Only the resource manager
// creates and deletes it; drawables share it through references.
class BufferObjectManaged : public Object
{
public:
    ~BufferObjectManaged() override;

    static ref<BufferObjectManaged> create(OpenGLContext* oglContext, std::uint32_t bufferType, size_t sizeInBytes,
                                           const void* data);

    bool isUploaded() const { return m_bufferId != 0; }
    bool bindBuffer(OpenGLContext* oglContext) const;
    void unbindBuffer(OpenGLContext* oglContext) const;
    static void unbindAllBuffers(OpenGLContext* oglContext);

    size_t sizeInBytes() const { return m_sizeInBytes; }
    std::uint32_t bufferType() const { return m_bufferType; }
    void deleteBuffer(OpenGLContext* oglContext);

    static bool supportedOpenGL(OpenGLContext* oglContext);

private:
    BufferObjectManaged();

    std::uint32_t m_bufferType;
    std::uint32_t m_bufferId;
    size_t m_sizeInBytes;
};

}  // namespace rvk
