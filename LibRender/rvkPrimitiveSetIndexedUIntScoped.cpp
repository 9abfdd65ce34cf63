#include "rvkPrimitiveSetIndexedUIntScoped.h"

#include "rvkPrimitiveSetIndexedDetail.h"

namespace rvk {

using namespace primitiveset_detail;

PrimitiveSetIndexedUIntScoped::PrimitiveSetIndexedUIntScoped(PrimitiveType primitiveType)
    : PrimitiveSet(primitiveType), m_firstElement(0), m_elementCount(0)
{
}

PrimitiveSetIndexedUIntScoped::~PrimitiveSetIndexedUIntScoped()
{
    releaseBufferObjectsGPU();
}

void PrimitiveSetIndexedUIntScoped::setIndices(Array<unsigned int>* indices, size_t firstElement, size_t elementCount)
{
    RVK_CHECK_INDEX_WINDOW(indices, indices, firstElement, elementCount);
    m_indices = indices;
    m_firstElement = firstElement;
    m_elementCount = elementCount;
    m_indexBufferObject = nullptr;
}

void PrimitiveSetIndexedUIntScoped::setScope(size_t firstElement, size_t elementCount)
{
    RVK_CHECK_INDEX_WINDOW(m_indices.p(), m_indices, firstElement, elementCount);
    m_firstElement = firstElement;
    m_elementCount = elementCount;
}

size_t PrimitiveSetIndexedUIntScoped::indexCount() const
{
    return m_elementCount;
}

std::uint32_t PrimitiveSetIndexedUIntScoped::index(size_t i) const
{
    RVK_ASSERT(m_indices.notNull());
    return m_indices->get(m_firstElement + i);
}

void PrimitiveSetIndexedUIntScoped::render(OpenGLContext* oglContext) const
{
    drawWindow<unsigned int>(oglContext, openGLPrimitiveMode(), m_indices.p(), m_firstElement, m_elementCount,
                   m_indexBufferObject.p());
}

void PrimitiveSetIndexedUIntScoped::createUploadBufferObjectsGPU(OpenGLContext* oglContext)
{
    uploadIndices<unsigned int>(oglContext, m_indices.p(), &m_indexBufferObject);
}

void PrimitiveSetIndexedUIntScoped::releaseBufferObjectsGPU()
{
    m_indexBufferObject = nullptr;
}

}  // namespace rvk
