/*
 * Implements indexed drawing for 32- and 16-bit indices, either of a whole array or of a window in
 * it. The path is the same for both: setIndices stores the array and drops the old buffer,
 * createUploadBufferObjectsGPU fetches a shared buffer from the context's resource manager, and
 * render draws from that buffer or, without one, from client memory. Uploading is thus optional,
 * but it has to be repeated after each setIndices. Releasing only drops this set's reference; the
 * GL buffer itself is deleted by the resource manager.
 */
#include "rvkPrimitiveSetIndexedBase.h"

#include <limits>

#include "rvkOpenGL.h"
#include "rvkOpenGLContext.h"
#include "rvkOpenGLError.h"
#include "rvkOpenGLFunctions.h"
#include "rvkOpenGLResourceManager.h"
#include "rvkVector3.h"

namespace rvk {

namespace {

// Left undefined for other types, so an index type without a GL enum fails to compile.
template <typename T>
struct IndexTraits;
template <>
struct IndexTraits<unsigned int>
{
    static constexpr GLenum glType = GL_UNSIGNED_INT;
};
template <>
struct IndexTraits<unsigned short>
{
    static constexpr GLenum glType = GL_UNSIGNED_SHORT;
};

// A count beyond a positive 32-bit value is not drawn: GL takes a signed count.
bool drawableCount(size_t count, GLsizei* glCount)
{
    // The largest count drawn is 2147483647. Zero is refused too, so render returns before it
    // binds anything.
    if (count == 0 || count > static_cast<size_t>(std::numeric_limits<GLsizei>::max())) return false;
    *glCount = static_cast<GLsizei>(count);
    return true;
}

// Binds the uploaded index buffer and gives the byte offset of the element, or unbinds and
// gives its client-memory address.
template <typename T>
const void* bindIndexSource(OpenGLContext* oglContext, const BufferObjectManaged* indexBuffer, const Array<T>& indices,
                            size_t firstElement)
{
    if (indexBuffer && indexBuffer->isUploaded())
    {
        indexBuffer->bindBuffer(oglContext);
        // With an element-array buffer bound, GL takes the pointer argument as a byte offset:
        // element 6 of 16-bit indices is at offset 12.
        return reinterpret_cast<const void*>(firstElement * sizeof(T));
    }
    // Without this, a buffer left bound by an earlier draw would make GL read the client address
    // as an offset into it.
    oglContext->functions()->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return indices.ptr() + firstElement;
}

// Applies to drawing from client memory as well, since both render methods call this first.
void requireBufferObjectSupport(OpenGLContext* oglContext)
{
    RVK_ASSERT(oglContext);
    RVK_ASSERT(BufferObjectManaged::supportedOpenGL(oglContext));
}

// The whole array goes up, once while the buffer stays uploaded.
template <typename T>
void uploadIndices(OpenGLContext* oglContext, const Array<T>* indices, ref<BufferObjectManaged>* indexBuffer)
{
    requireBufferObjectSupport(oglContext);
    // A changed array is not noticed here. Setting the indices again clears the reference and so
    // lets the next call upload.
    if (indexBuffer->notNull() && (*indexBuffer)->isUploaded()) return;
    // The resource manager asserts a non-null address and a size above zero, so an empty array
    // must not get that far.
    if (!indices || indices->size() == 0) return;

    *indexBuffer = oglContext->resourceManager()->getOrCreateManagedBufferObject(
        oglContext, GL_ELEMENT_ARRAY_BUFFER, indices->size() * sizeof(T), indices->ptr());
    OpenGLError::checkErrors(oglContext, RVK_CODE_LOCATION);
}

}  // namespace

// The window checks of the scoped sets; the texts name the caller's array.
#define RVK_CHECK_INDEX_WINDOW(arrayPtr, arrayName, firstElement, elementCount) \
    do                                                                      \
    {                                                                       \
        if (arrayPtr)                                                       \
        {                                                                   \
            RVK_ASSERT(firstElement < arrayName->size());                   \
            RVK_ASSERT(firstElement + elementCount <= arrayName->size());   \
            /* Only reached when the sum above wrapped around. */           \
            RVK_ASSERT(elementCount <= arrayName->size() - firstElement);   \
        }                                                                   \
        else                                                                \
        {                                                                   \
            RVK_ASSERT(firstElement == 0);                                  \
            RVK_ASSERT(elementCount == 0);                                  \
        }                                                                   \
    } while (false)

// ---------------------------------------------------------------------------------------------
// Whole arrays

template <typename T>
PrimitiveSetIndexedWhole<T>::PrimitiveSetIndexedWhole(PrimitiveType primitiveType, bool checkErrorsAfterDraw)
    : PrimitiveSet(primitiveType), m_minIndex(0), m_maxIndex(0), m_checkErrorsAfterDraw(checkErrorsAfterDraw)
{
}

// A virtual call in a destructor runs this class's own version, as the derived part is already
// gone.
template <typename T>
PrimitiveSetIndexedWhole<T>::~PrimitiveSetIndexedWhole()
{
    releaseBufferObjectsGPU();
}

// Finds the smallest and largest index for render(): 7, 3, 9 gives 3 and 9. A null or empty array
// is accepted and leaves both at 0, which minIndex() and maxIndex() report as UNDEFINED_UINT.
template <typename T>
void PrimitiveSetIndexedWhole<T>::setIndices(Array<T>* indices)
{
    m_indices = indices;
    m_minIndex = 0;
    m_maxIndex = 0;
    if (indices && indices->size() > 0)
    {
        const T* data = indices->ptr();
        m_minIndex = data[0];
        m_maxIndex = data[0];
        for (size_t i = 1; i < indices->size(); ++i)
        {
            if (data[i] < m_minIndex) m_minIndex = data[i];
            if (data[i] > m_maxIndex) m_maxIndex = data[i];
        }
    }
    // The old buffer holds the previous indices; keeping it would make uploadIndices return early
    // and render() draw them.
    m_indexBufferObject = nullptr;
}

template <typename T>
size_t PrimitiveSetIndexedWhole<T>::indexCount() const
{
    return m_indices.notNull() ? m_indices->size() : 0;
}

template <typename T>
std::uint32_t PrimitiveSetIndexedWhole<T>::index(size_t i) const
{
    RVK_ASSERT(m_indices.notNull());
    return m_indices->get(i);
}

template <typename T>
std::uint32_t PrimitiveSetIndexedWhole<T>::minIndex() const
{
    return indexCount() > 0 ? m_minIndex : UNDEFINED_UINT;
}

template <typename T>
std::uint32_t PrimitiveSetIndexedWhole<T>::maxIndex() const
{
    return indexCount() > 0 ? m_maxIndex : UNDEFINED_UINT;
}

template <typename T>
void PrimitiveSetIndexedWhole<T>::render(OpenGLContext* oglContext) const
{
    requireBufferObjectSupport(oglContext);
    GLsizei count = 0;
    if (m_indices.isNull() || !drawableCount(m_indices->size(), &count)) return;

    const void* pointer = bindIndexSource(oglContext, m_indexBufferObject.p(), *m_indices, 0);
    // GL requires every index drawn to lie within the given range, so the minimum and maximum must
    // belong to the current contents of the array.
    oglContext->functions()->drawRangeElements(openGLPrimitiveMode(), m_minIndex, m_maxIndex, count,
                                               IndexTraits<T>::glType, pointer);
    if (m_checkErrorsAfterDraw) OpenGLError::checkErrors(oglContext, RVK_CODE_LOCATION);
}

template <typename T>
void PrimitiveSetIndexedWhole<T>::createUploadBufferObjectsGPU(OpenGLContext* oglContext)
{
    uploadIndices(oglContext, m_indices.p(), &m_indexBufferObject);
}

template <typename T>
void PrimitiveSetIndexedWhole<T>::releaseBufferObjectsGPU()
{
    m_indexBufferObject = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Windows

template <typename T>
PrimitiveSetIndexedWindow<T>::PrimitiveSetIndexedWindow(PrimitiveType primitiveType)
    : PrimitiveSet(primitiveType), m_firstElement(0), m_elementCount(0)
{
}

template <typename T>
PrimitiveSetIndexedWindow<T>::~PrimitiveSetIndexedWindow()
{
    releaseBufferObjectsGPU();
}

// In an array of 10, first element 6 allows at most 4 elements. The first element must lie inside
// the array even for a count of 0, so an empty array cannot be set, while a null one needs 0 and
// 0.
template <typename T>
void PrimitiveSetIndexedWindow<T>::setIndices(Array<T>* indices, size_t firstElement, size_t elementCount)
{
    // Checked before any member changes, so a window that fails is not stored.
    RVK_CHECK_INDEX_WINDOW(indices, indices, firstElement, elementCount);
    m_indices = indices;
    m_firstElement = firstElement;
    m_elementCount = elementCount;
    m_indexBufferObject = nullptr;
}

template <typename T>
void PrimitiveSetIndexedWindow<T>::setScope(size_t firstElement, size_t elementCount)
{
    // Tests against the array's present size, which may differ from its size when it was set.
    RVK_CHECK_INDEX_WINDOW(m_indices.p(), m_indices, firstElement, elementCount);
    m_firstElement = firstElement;
    // The buffer reference stays: it covers the whole array, and render() turns the new first
    // element into an offset.
    m_elementCount = elementCount;
}

template <typename T>
size_t PrimitiveSetIndexedWindow<T>::indexCount() const
{
    return m_elementCount;
}

template <typename T>
std::uint32_t PrimitiveSetIndexedWindow<T>::index(size_t i) const
{
    RVK_ASSERT(m_indices.notNull());
    // Face code counts from 0 within the window: with first element 6, i = 2 reads element 8.
    return m_indices->get(m_firstElement + i);
}

template <typename T>
void PrimitiveSetIndexedWindow<T>::render(OpenGLContext* oglContext) const
{
    requireBufferObjectSupport(oglContext);
    GLsizei count = 0;
    if (m_indices.isNull() || !drawableCount(m_elementCount, &count)) return;

    const void* pointer = bindIndexSource(oglContext, m_indexBufferObject.p(), *m_indices, m_firstElement);
    // Plain drawElements, because no index range is kept for a window.
    oglContext->functions()->drawElements(openGLPrimitiveMode(), count, IndexTraits<T>::glType, pointer);
    OpenGLError::checkErrors(oglContext, RVK_CODE_LOCATION);
}

template <typename T>
void PrimitiveSetIndexedWindow<T>::createUploadBufferObjectsGPU(OpenGLContext* oglContext)
{
    // Passes the whole array and not the window. Sets on the same array thus ask for the same
    // address and size and get the same buffer.
    uploadIndices(oglContext, m_indices.p(), &m_indexBufferObject);
}

template <typename T>
void PrimitiveSetIndexedWindow<T>::releaseBufferObjectsGPU()
{
    m_indexBufferObject = nullptr;
}

// The member definitions are visible only in this source, so these instantiations supply the code
// for the header's extern templates. A further index type needs a line here and one there.
template class PrimitiveSetIndexedWhole<unsigned int>;
template class PrimitiveSetIndexedWhole<unsigned short>;
template class PrimitiveSetIndexedWindow<unsigned int>;
template class PrimitiveSetIndexedWindow<unsigned short>;

}  // namespace rvk
