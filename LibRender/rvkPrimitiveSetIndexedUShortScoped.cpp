#include "rvkPrimitiveSetIndexedUShortScoped.h"

#include "rvkPrimitiveSetIndexedDetail.h"

namespace rvk {

using namespace primitiveset_detail;

PrimitiveSetIndexedUShortScoped::PrimitiveSetIndexedUShortScoped(PrimitiveType primitiveType)
    : PrimitiveSet(primitiveType), m_firstElement(0), m_elementCount(0)
{
}

PrimitiveSetIndexedUShortScoped::~PrimitiveSetIndexedUShortScoped()
{
    releaseBufferObjectsGPU();
}

void PrimitiveSetIndexedUShortScoped::setIndices(Array<unsigned short>* indices, size_t firstElement, size_t elementCount)
{
    RVK_CHECK_INDEX_WINDOW(indices, indices, firstElement, elementCount);
    m_indices = indices;
    m_firstElement = firstElement;
    m_elementCount = elementCount;
    m_indexBufferObject = nullptr;
}

void PrimitiveSetIndexedUShortScoped::setScope(size_t firstElement, size_t elementCount)
{
    RVK_CHECK_INDEX_WINDOW(m_indices.p(), m_indices, firstElement, elementCount);
    m_firstElement = firstElement;
    m_elementCount = elementCount;
}

size_t PrimitiveSetIndexedUShortScoped::indexCount() const
{
    return m_elementCount;
}

std::uint32_t PrimitiveSetIndexedUShortScoped::index(size_t i) const
{
    RVK_ASSERT(m_indices.notNull());
    return m_indices->get(m_firstElement + i);
}

void PrimitiveSetIndexedUShortScoped::render(OpenGLContext* oglContext) const
{
    drawWindow<unsigned short>(oglContext, openGLPrimitiveMode(), m_indices.p(), m_firstElement, m_elementCount,
                   m_indexBufferObject.p());
}

void PrimitiveSetIndexedUShortScoped::createUploadBufferObjectsGPU(OpenGLContext* oglContext)
{
    uploadIndices<unsigned short>(oglContext, m_indices.p(), &m_indexBufferObject);
}

void PrimitiveSetIndexedUShortScoped::releaseBufferObjectsGPU()
{
    m_indexBufferObject = nullptr;
}

}  // namespace rvk
