#pragma once

#include <cstdint>

#include "rvkBufferObjectManaged.h"
#include "rvkPrimitiveSet.h"

namespace rvk {

// The behaviour the 32- and 16-bit indexed sets share; T is the index type. Only the
// concrete sets derive from these.

// A whole array of indices, drawn with its index range. The range is taken when the array
// is set: later edits of the array are not seen.
template <typename T>
class PrimitiveSetIndexedWhole : public PrimitiveSet
{
public:
    ~PrimitiveSetIndexedWhole() override;

    void render(OpenGLContext* oglContext) const override;
    void createUploadBufferObjectsGPU(OpenGLContext* oglContext) override;
    void releaseBufferObjectsGPU() override;
    size_t indexCount() const override;
    std::uint32_t index(size_t i) const override;

    void setIndices(Array<T>* indices);
    const Array<T>* indices() const { return m_indices.p(); }

    // UNDEFINED_UINT while the set has no indices.
    std::uint32_t minIndex() const;
    std::uint32_t maxIndex() const;

protected:
    PrimitiveSetIndexedWhole(PrimitiveType primitiveType, bool checkErrorsAfterDraw);

private:
    ref<Array<T>> m_indices;
    T m_minIndex;
    T m_maxIndex;
    ref<BufferObjectManaged> m_indexBufferObject;
    bool m_checkErrorsAfterDraw;
};

// A window of an array of indices. The whole array is uploaded, so sets sharing the array
// share its buffer and moving the window needs no new upload.
template <typename T>
class PrimitiveSetIndexedWindow : public PrimitiveSet
{
public:
    ~PrimitiveSetIndexedWindow() override;

    void render(OpenGLContext* oglContext) const override;
    void createUploadBufferObjectsGPU(OpenGLContext* oglContext) override;
    void releaseBufferObjectsGPU() override;
    size_t indexCount() const override;
    // Reads element firstElement + i of the array; i is not checked against the window.
    std::uint32_t index(size_t i) const override;

    void setIndices(Array<T>* indices, size_t firstElement, size_t elementCount);
    void setScope(size_t firstElement, size_t elementCount);
    const Array<T>* indices() const { return m_indices.p(); }
    size_t firstElement() const { return m_firstElement; }
    size_t elementCount() const { return m_elementCount; }

protected:
    explicit PrimitiveSetIndexedWindow(PrimitiveType primitiveType);

private:
    ref<Array<T>> m_indices;
    size_t m_firstElement;
    size_t m_elementCount;
    ref<BufferObjectManaged> m_indexBufferObject;
};

extern template class PrimitiveSetIndexedWhole<unsigned int>;
extern template class PrimitiveSetIndexedWhole<unsigned short>;
extern template class PrimitiveSetIndexedWindow<unsigned int>;
extern template class PrimitiveSetIndexedWindow<unsigned short>;

}  // namespace rvk
