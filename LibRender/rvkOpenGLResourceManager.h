#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "rvkObject.h"
#include "rvkOglRc.h"

namespace rvk {

class BufferObjectManaged;
class OpenGLContext;
class ShaderProgram;

// Creates the GL resources of one context group, keeps a reference to each, shares managed
// buffers between users of the same data and deletes orphans or everything on request.
class OpenGLResourceManager : public Object
{
public:
    OpenGLResourceManager();
    ~OpenGLResourceManager() override;

    // Shared between users of the same data: the same address, size and target give the
    // same buffer while somebody else still holds it.
    ref<BufferObjectManaged> getOrCreateManagedBufferObject(OpenGLContext* oglContext, std::uint32_t bufferType,
                                                            std::uint64_t sizeInBytes, const void* data);
    size_t bufferObjectCount() const { return m_bufferObjects.size(); }
    std::uint64_t bufferObjectMemoryUsage() const { return m_bufferObjectMemoryUsage; }

    ref<OglRcShader> createOglRcShader(OpenGLContext* oglContext, std::uint32_t shaderType);
    ref<OglRcProgram> createOglRcProgram(OpenGLContext* oglContext);
    ref<OglRcTexture> createOglRcTexture(OpenGLContext* oglContext);
    ref<OglRcRenderbuffer> createOglRcRenderbuffer(OpenGLContext* oglContext);
    ref<OglRcFramebuffer> createOglRcFramebuffer(OpenGLContext* oglContext);

    ShaderProgram* textShaderProgram(OpenGLContext* oglContext);
    ShaderProgram* nudgeShaderProgram(OpenGLContext* oglContext);
    ShaderProgram* unlitColorShaderProgram(OpenGLContext* oglContext);
    ShaderProgram* unlitTextureShaderProgram(OpenGLContext* oglContext);
    ShaderProgram* vectorDrawerShaderProgram(OpenGLContext* oglContext);

    bool hasAnyOpenGLResources() const;
    void deleteOrphanedOpenGLResources(OpenGLContext* oglContext);
    void deleteAllOpenGLResources(OpenGLContext* oglContext);

    void dumpStatistics();

private:
    struct BufferKey
    {
        const void* data;
        std::uint32_t bufferType;
        std::uint64_t sizeInBytes;
        bool operator<(const BufferKey& rhs) const;
    };

    template <typename Rc>
    ref<Rc> track(ref<Rc> resource);

    std::map<BufferKey, ref<BufferObjectManaged>> m_bufferObjects;
    std::uint64_t m_bufferObjectMemoryUsage;
    std::vector<ref<OglRc>> m_oglResources;
    ref<ShaderProgram> m_textShaderProgram;
    ref<ShaderProgram> m_nudgeShaderProgram;
    ref<ShaderProgram> m_unlitColorShaderProgram;
    ref<ShaderProgram> m_unlitTextureShaderProgram;
    ref<ShaderProgram> m_vectorDrawerShaderProgram;
};

}  // namespace rvk
