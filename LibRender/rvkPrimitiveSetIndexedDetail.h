/*
 * Provides the steps of an indexed draw as free functions that keep no state: the caller owns the
 * array, the index range and the buffer reference and passes them in. computeIndexRange supplies
 * the limits that drawRange expects, and uploadIndices fills the buffer reference that both draw
 * functions take. Each draw checks the count, picks buffer or client memory through
 * bindIndexSource and then issues the GL call. A caller that changes its array has to clear its
 * buffer reference and compute the range again.
 */
#pragma once

// What the four indexed primitive sets share: index range, upload and the two draw calls.
// Only their sources include this.

#include <cstdint>
#include <limits>

#include "rvkArray.h"
#include "rvkBufferObjectManaged.h"
#include "rvkOpenGL.h"
#include "rvkOpenGLContext.h"
#include "rvkOpenGLError.h"
#include "rvkOpenGLFunctions.h"
#include "rvkOpenGLResourceManager.h"

namespace rvk {
namespace primitiveset_detail {

// Only the two specializations below exist, so any other index type is rejected at compile time.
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

// For 5, 2, 8 the result is 2 and 8. A null or empty array gives 0 and 0, the same as an array
// holding just zeros, so callers must test for emptiness separately.
template <typename T>
void computeIndexRange(const Array<T>* indices, T* minIndex, T* maxIndex)
{
    *minIndex = 0;
    *maxIndex = 0;
    if (!indices || indices->size() == 0) return;

    const T* data = indices->ptr();
    *minIndex = data[0];
    *maxIndex = data[0];
    // Starts at 1 because element 0 already seeded both limits.
    for (size_t i = 1; i < indices->size(); ++i)
    {
        if (data[i] < *minIndex) *minIndex = data[i];
        if (data[i] > *maxIndex) *maxIndex = data[i];
    }
}

// A count beyond a positive 32-bit value is not drawn: GL takes a signed count.
inline bool drawableCount(size_t count, GLsizei* glCount)
{
    // The comparison is made in size_t, before the cast could turn a large count negative.
    if (count == 0 || count > static_cast<size_t>(std::numeric_limits<GLsizei>::max())) return false;
    *glCount = static_cast<GLsizei>(count);
    return true;
}

// Binds the uploaded index buffer and gives the byte offset, or unbinds and gives the
// client-memory address of the element.
template <typename T>
const void* bindIndexSource(OpenGLContext* oglContext, const BufferObjectManaged* indexBuffer,
                            const Array<T>& indices, size_t firstElement)
{
    if (indexBuffer && indexBuffer->isUploaded())
    {
        indexBuffer->bindBuffer(oglContext);
        // Not an address but an offset into the bound buffer: element 3 of 32-bit indices gives
        // 12.
        return reinterpret_cast<const void*>(firstElement * sizeof(T));
    }
    // GL reads the pointer as a client address only while no element-array buffer is bound.
    oglContext->functions()->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return indices.ptr() + firstElement;
}

// Replaces the caller's reference only when it is null or its buffer is no longer uploaded.
// Otherwise the existing buffer stays, even if a different array is passed.
template <typename T>
void uploadIndices(OpenGLContext* oglContext, const Array<T>* indices, ref<BufferObjectManaged>* indexBuffer)
{
    RVK_ASSERT(oglContext);
    RVK_ASSERT(BufferObjectManaged::supportedOpenGL(oglContext));

    if (indexBuffer->notNull() && (*indexBuffer)->isUploaded()) return;
    // Returns before the resource manager, which asserts non-null data and a size above zero.
    if (!indices || indices->size() == 0) return;

    *indexBuffer = oglContext->resourceManager()->getOrCreateManagedBufferObject(
        oglContext, GL_ELEMENT_ARRAY_BUFFER, indices->size() * sizeof(T), indices->ptr());
    OpenGLError::checkErrors(oglContext, RVK_CODE_LOCATION);
}

// Draws the array from its first element to its last. minIndex and maxIndex must enclose all its
// indices, as GL requires for a ranged draw. No error check follows here, unlike in drawWindow.
template <typename T>
void drawRange(OpenGLContext* oglContext, GLenum mode, const Array<T>* indices, T minIndex, T maxIndex,
               const BufferObjectManaged* indexBuffer)
{
    RVK_ASSERT(oglContext);
    RVK_ASSERT(BufferObjectManaged::supportedOpenGL(oglContext));

    GLsizei count = 0;
    if (!indices || !drawableCount(indices->size(), &count)) return;

    const void* pointer = bindIndexSource(oglContext, indexBuffer, *indices, 0);
    oglContext->functions()->drawRangeElements(mode, minIndex, maxIndex, count, IndexTraits<T>::glType, pointer);
}

// Tests only the count, not whether the window fits the array; callers establish that with
// RVK_CHECK_INDEX_WINDOW.
template <typename T>
void drawWindow(OpenGLContext* oglContext, GLenum mode, const Array<T>* indices, size_t firstElement,
                size_t elementCount, const BufferObjectManaged* indexBuffer)
{
    RVK_ASSERT(oglContext);
    RVK_ASSERT(BufferObjectManaged::supportedOpenGL(oglContext));

    GLsizei count = 0;
    if (!indices || !drawableCount(elementCount, &count)) return;

    // The window start goes into the pointer, so the same uploaded buffer serves every window of
    // the array.
    const void* pointer = bindIndexSource(oglContext, indexBuffer, *indices, firstElement);
    oglContext->functions()->drawElements(mode, count, IndexTraits<T>::glType, pointer);
    OpenGLError::checkErrors(oglContext, RVK_CODE_LOCATION);
}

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

}  // namespace primitiveset_detail
}  // namespace rvk
