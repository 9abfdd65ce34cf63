#pragma once

#include "rvkBufferObjectManaged.h"
#include "rvkPrimitiveSet.h"

namespace rvk {

// A window of an array of 32-bit indices. The whole array is uploaded, so sets sharing the
// array share its buffer and moving the window needs no new upload.
class PrimitiveSetIndexedUIntScoped : public PrimitiveSet
{
public:
    explicit PrimitiveSetIndexedUIntScoped(PrimitiveType primitiveType);
    ~PrimitiveSetIndexedUIntScoped() override;

    void render(OpenGLContext* oglContext) const override;
    void createUploadBufferObjectsGPU(OpenGLContext* oglContext) override;
    void releaseBufferObjectsGPU() override;
    size_t indexCount() const override;
    // Reads element firstElement + i of the array; i is not checked against the window.
    std::uint32_t index(size_t i) const override;

    void setIndices(Array<unsigned int>* indices, size_t firstElement, size_t elementCount);
    void setScope(size_t firstElement, size_t elementCount);
    const Array<unsigned int>* indices() const { return m_indices.p(); }
    size_t firstElement() const { return m_firstElement; }
    size_t elementCount() const { return m_elementCount; }

private:
    ref<Array<unsigned int>> m_indices;
    size_t m_firstElement;
    size_t m_elementCount;
    ref<BufferObjectManaged> m_indexBufferObject;
};

}  // namespace rvk
