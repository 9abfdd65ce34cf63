/*
 * Issues the GL calls that describe one generic vertex attribute array, in three variants that
 * differ in how the shader receives the components: normalized floats, plain floats or integers.
 * Each variant has a path for a buffer object, which passes a byte offset, and one for client
 * memory, which passes an address. GL tells the two apart by the buffer bound to GL_ARRAY_BUFFER
 * at the time of the call, so the caller must bind first. Enabling the array is also left to the
 * caller.
 */
#include "rvkVertexAttribute.h"

#include <cstdint>

#include "rvkOpenGLCapabilities.h"
#include "rvkOpenGLContext.h"
#include "rvkOpenGLContextGroup.h"
#include "rvkOpenGLError.h"
#include "rvkOpenGLFunctions.h"

namespace rvk {

namespace {

// A buffer offset travels in the pointer argument of the GL call.
const void* offsetPointer(size_t offset)
{
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset));
}

// Both integer paths ask this before calling GL. The context may have no group, and then the
// refusal is silent.
bool integerAttributesSupported(OpenGLContext* oglContext)
{
    if (oglContext->capabilities()->supportsOpenGLVer(3, 0)) return true;
    Logger* logger = oglContext->group() ? oglContext->group()->logger() : nullptr;
    if (logger && logger->isErrorEnabled()) logger->error(String("glVertexAttribIPointer not supported"), RVK_CODE_LOCATION);
    return false;
}

}  // namespace

void AttribSetupStrategyNormFloat::setupFromBufferObject(OpenGLContext* oglContext, GLuint index, GLint size,
                                                         GLenum type, size_t stride, size_t offset)
{
    // GL_TRUE maps an unsigned byte of 255 to 1.0; GL_FLOAT data is unaffected by the flag.
    oglContext->functions()->vertexAttribPointer(index, size, type, GL_TRUE, static_cast<GLsizei>(stride),
                                                 offsetPointer(offset));
}

void AttribSetupStrategyNormFloat::setupFromClientMemory(OpenGLContext* oglContext, GLuint index, GLint size,
                                                         GLenum type, const void* ptr)
{
    // Stride 0 declares the items tightly packed.
    oglContext->functions()->vertexAttribPointer(index, size, type, GL_TRUE, 0, ptr);
}

void AttribSetupStrategyFloat::setupFromBufferObject(OpenGLContext* oglContext, GLuint index, GLint size, GLenum type,
                                                     size_t stride, size_t offset)
{
    // With GL_FALSE an unsigned byte of 255 arrives as 255.0.
    oglContext->functions()->vertexAttribPointer(index, size, type, GL_FALSE, static_cast<GLsizei>(stride),
                                                 offsetPointer(offset));
}

void AttribSetupStrategyFloat::setupFromClientMemory(OpenGLContext* oglContext, GLuint index, GLint size, GLenum type,
                                                     const void* ptr)
{
    oglContext->functions()->vertexAttribPointer(index, size, type, GL_FALSE, 0, ptr);
}

void AttribSetupStrategyInt::setupFromBufferObject(OpenGLContext* oglContext, GLuint index, GLint size, GLenum type,
                                                   size_t stride, size_t offset)
{
    // On refusal the array's earlier pointer state stays as it was.
    if (!integerAttributesSupported(oglContext)) return;
    oglContext->functions()->vertexAttribIPointer(index, size, type, static_cast<GLsizei>(stride), offsetPointer(offset));
}

void AttribSetupStrategyInt::setupFromClientMemory(OpenGLContext* oglContext, GLuint index, GLint size, GLenum type,
                                                   const void* ptr)
{
    if (!integerAttributesSupported(oglContext)) return;
    oglContext->functions()->vertexAttribIPointer(index, size, type, 0, ptr);
}

}  // namespace rvk
