#pragma once

#include "rvkBufferObjectManaged.h"
#include "rvkPrimitiveSet.h"

namespace rvk {

// A whole array of 32-bit indices, drawn with its index range.
class PrimitiveSetIndexedUInt : public PrimitiveSet
{
public:
    explicit PrimitiveSetIndexedUInt(PrimitiveType primitiveType);
    PrimitiveSetIndexedUInt(PrimitiveType primitiveType, Array<unsigned int>* indices);
    ~PrimitiveSetIndexedUInt() override;

    void render(OpenGLContext* oglContext) const override;
    void createUploadBufferObjectsGPU(OpenGLContext* oglContext) override;
    void releaseBufferObjectsGPU() override;
    size_t indexCount() const override;
    std::uint32_t index(size_t i) const override;

    // Shared with the caller; the index range is taken now, later edits of the array are not seen.
    void setIndices(Array<unsigned int>* indices);
    const Array<unsigned int>* indices() const { return m_indices.p(); }

    // UNDEFINED_UINT while the set has no indices.
    std::uint32_t minIndex() const;
    std::uint32_t maxIndex() const;

private:
    ref<Array<unsigned int>> m_indices;
    unsigned int m_minIndex;
    unsigned int m_maxIndex;
    ref<BufferObjectManaged> m_indexBufferObject;
};

}  // namespace rvk
