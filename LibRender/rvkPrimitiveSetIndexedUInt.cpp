#include "rvkPrimitiveSetIndexedUInt.h"

#include "rvkPrimitiveSetIndexedDetail.h"
#include "rvkVector3.h"

namespace rvk {

using namespace primitiveset_detail;

PrimitiveSetIndexedUInt::PrimitiveSetIndexedUInt(PrimitiveType primitiveType)
    : PrimitiveSet(primitiveType), m_minIndex(0), m_maxIndex(0)
{
}

PrimitiveSetIndexedUInt::PrimitiveSetIndexedUInt(PrimitiveType primitiveType, Array<unsigned int>* indices)
    : PrimitiveSetIndexedUInt(primitiveType)
{
    setIndices(indices);
}

PrimitiveSetIndexedUInt::~PrimitiveSetIndexedUInt()
{
    releaseBufferObjectsGPU();
}

void PrimitiveSetIndexedUInt::setIndices(Array<unsigned int>* indices)
{
    m_indices = indices;
    computeIndexRange<unsigned int>(indices, &m_minIndex, &m_maxIndex);
    m_indexBufferObject = nullptr;
}

size_t PrimitiveSetIndexedUInt::indexCount() const
{
    return m_indices.notNull() ? m_indices->size() : 0;
}

std::uint32_t PrimitiveSetIndexedUInt::index(size_t i) const
{
    RVK_ASSERT(m_indices.notNull());
    return m_indices->get(i);
}

std::uint32_t PrimitiveSetIndexedUInt::minIndex() const
{
    return indexCount() > 0 ? m_minIndex : UNDEFINED_UINT;
}

std::uint32_t PrimitiveSetIndexedUInt::maxIndex() const
{
    return indexCount() > 0 ? m_maxIndex : UNDEFINED_UINT;
}

void PrimitiveSetIndexedUInt::render(OpenGLContext* oglContext) const
{
    drawRange<unsigned int>(oglContext, openGLPrimitiveMode(), m_indices.p(), m_minIndex, m_maxIndex, m_indexBufferObject.p());
    OpenGLError::checkErrors(oglContext, RVK_CODE_LOCATION);
}

void PrimitiveSetIndexedUInt::createUploadBufferObjectsGPU(OpenGLContext* oglContext)
{
    uploadIndices<unsigned int>(oglContext, m_indices.p(), &m_indexBufferObject);
}

void PrimitiveSetIndexedUInt::releaseBufferObjectsGPU()
{
    m_indexBufferObject = nullptr;
}

}  // namespace rvk
