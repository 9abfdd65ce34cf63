#pragma once

#include "rvkBufferObjectManaged.h"
#include "rvkPrimitiveSet.h"

namespace rvk {

// A whole array of 16-bit indices, drawn with its index range.
class PrimitiveSetIndexedUShort : public PrimitiveSet
{
public:
    explicit PrimitiveSetIndexedUShort(PrimitiveType primitiveType);
    PrimitiveSetIndexedUShort(PrimitiveType primitiveType, Array<unsigned short>* indices);
    ~PrimitiveSetIndexedUShort() override;

    void render(OpenGLContext* oglContext) const override;
    void createUploadBufferObjectsGPU(OpenGLContext* oglContext) override;
    void releaseBufferObjectsGPU() override;
    size_t indexCount() const override;
    std::uint32_t index(size_t i) const override;

    // Shared with the caller; the index range is taken now, later edits of the array are not seen.
    void setIndices(Array<unsigned short>* indices);
    const Array<unsigned short>* indices() const { return m_indices.p(); }

    // UNDEFINED_UINT while the set has no indices.
    std::uint32_t minIndex() const;
    std::uint32_t maxIndex() const;

private:
    ref<Array<unsigned short>> m_indices;
    unsigned short m_minIndex;
    unsigned short m_maxIndex;
    ref<BufferObjectManaged> m_indexBufferObject;
};

}  // namespace rvk
