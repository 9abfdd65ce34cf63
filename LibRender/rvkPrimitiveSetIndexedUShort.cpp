#include "rvkPrimitiveSetIndexedUShort.h"

#include "rvkPrimitiveSetIndexedDetail.h"
#include "rvkVector3.h"

namespace rvk {

using namespace primitiveset_detail;

PrimitiveSetIndexedUShort::PrimitiveSetIndexedUShort(PrimitiveType primitiveType)
    : PrimitiveSet(primitiveType), m_minIndex(0), m_maxIndex(0)
{
}

PrimitiveSetIndexedUShort::PrimitiveSetIndexedUShort(PrimitiveType primitiveType, Array<unsigned short>* indices)
    : PrimitiveSetIndexedUShort(primitiveType)
{
    setIndices(indices);
}

PrimitiveSetIndexedUShort::~PrimitiveSetIndexedUShort()
{
    releaseBufferObjectsGPU();
}

void PrimitiveSetIndexedUShort::setIndices(Array<unsigned short>* indices)
{
    m_indices = indices;
    computeIndexRange<unsigned short>(indices, &m_minIndex, &m_maxIndex);
    m_indexBufferObject = nullptr;
}

size_t PrimitiveSetIndexedUShort::indexCount() const
{
    return m_indices.notNull() ? m_indices->size() : 0;
}

std::uint32_t PrimitiveSetIndexedUShort::index(size_t i) const
{
    RVK_ASSERT(m_indices.notNull());
    return m_indices->get(i);
}

std::uint32_t PrimitiveSetIndexedUShort::minIndex() const
{
    return indexCount() > 0 ? m_minIndex : UNDEFINED_UINT;
}

std::uint32_t PrimitiveSetIndexedUShort::maxIndex() const
{
    return indexCount() > 0 ? m_maxIndex : UNDEFINED_UINT;
}

void PrimitiveSetIndexedUShort::render(OpenGLContext* oglContext) const
{
    drawRange<unsigned short>(oglContext, openGLPrimitiveMode(), m_indices.p(), m_minIndex, m_maxIndex, m_indexBufferObject.p());
}

void PrimitiveSetIndexedUShort::createUploadBufferObjectsGPU(OpenGLContext* oglContext)
{
    uploadIndices<unsigned short>(oglContext, m_indices.p(), &m_indexBufferObject);
}

void PrimitiveSetIndexedUShort::releaseBufferObjectsGPU()
{
    m_indexBufferObject = nullptr;
}

}  // namespace rvk
