#pragma once

#include <cstddef>

#include "rvkArray.h"
#include "rvkColor.h"
#include "rvkObject.h"
#include "rvkOpenGL.h"
#include "rvkString.h"
#include "rvkVector2.h"
#include "rvkVector3.h"

namespace rvk {

class OpenGLContext;

// A named per-vertex array that describes itself to GL as a generic vertex attribute array,
// from a bound buffer object or from client memory.
class VertexAttribute : public Object
{
public:
    ~VertexAttribute() override {}

    virtual const char* name() const = 0;
    virtual int numComponents() const = 0;
    virtual GLenum dataType() const = 0;
    virtual size_t byteSizeOfData() const = 0;
    virtual const void* dataPtr() const = 0;
    // The buffer object to read from is bound to GL_ARRAY_BUFFER.
    virtual void setupFromBufferObject(OpenGLContext* oglContext, GLuint attribIndex, size_t stride,
                                       size_t offset) const = 0;
    // Buffer 0 is bound to GL_ARRAY_BUFFER.
    virtual void setupFromClientMemory(OpenGLContext* oglContext, GLuint attribIndex) const = 0;
};

// Components reach the shader as floats; integer types normalized to [0, 1] or [-1, 1].
class AttribSetupStrategyNormFloat
{
public:
    static void setupFromBufferObject(OpenGLContext* oglContext, GLuint index, GLint size, GLenum type, size_t stride,
                                      size_t offset);
    static void setupFromClientMemory(OpenGLContext* oglContext, GLuint index, GLint size, GLenum type, const void* ptr);
};

// Components reach the shader as floats; integer types converted without normalization.
class AttribSetupStrategyFloat
{
public:
    static void setupFromBufferObject(OpenGLContext* oglContext, GLuint index, GLint size, GLenum type, size_t stride,
                                      size_t offset);
    static void setupFromClientMemory(OpenGLContext* oglContext, GLuint index, GLint size, GLenum type, const void* ptr);
};

// Components reach the shader as integers; needs GL 3.0, refused with a logged error below it.
class AttribSetupStrategyInt
{
public:
    static void setupFromBufferObject(OpenGLContext* oglContext, GLuint index, GLint size, GLenum type, size_t stride,
                                      size_t offset);
    static void setupFromClientMemory(OpenGLContext* oglContext, GLuint index, GLint size, GLenum type, const void* ptr);
};

// The attribute over a shared array: later changes to the array's items or size are seen.
template<typename T, GLenum TYPE, int NUM_COMPONENTS, typename Strategy>
class VertexAttributeImpl : public VertexAttribute
{
public:
    VertexAttributeImpl(const char* name, const Array<T>* valueArray) : m_data(valueArray), m_name(name)
    {
        RVK_ASSERT(valueArray);
    }

    const char* name() const override { return m_name.ptr(); }
    int numComponents() const override { return NUM_COMPONENTS; }
    GLenum dataType() const override { return TYPE; }
    size_t byteSizeOfData() const override { return m_data->size() * sizeof(T); }
    const void* dataPtr() const override { return m_data->ptr(); }

    void setupFromBufferObject(OpenGLContext* oglContext, GLuint attribIndex, size_t stride, size_t offset) const override
    {
        Strategy::setupFromBufferObject(oglContext, attribIndex, NUM_COMPONENTS, TYPE, stride, offset);
    }
    void setupFromClientMemory(OpenGLContext* oglContext, GLuint attribIndex) const override
    {
        Strategy::setupFromClientMemory(oglContext, attribIndex, NUM_COMPONENTS, TYPE, dataPtr());
    }

    const Array<T>* array() const { return m_data.p(); }

private:
    ref<const Array<T>> m_data;
    CharArray m_name;
};

using Vec3fVertexAttribute = VertexAttributeImpl<Vector3<float>, GL_FLOAT, 3, AttribSetupStrategyNormFloat>;
using Vec2fVertexAttribute = VertexAttributeImpl<Vector2<float>, GL_FLOAT, 2, AttribSetupStrategyNormFloat>;
using Color3ubVertexAttribute = VertexAttributeImpl<Color3ub, GL_UNSIGNED_BYTE, 3, AttribSetupStrategyNormFloat>;

}  // namespace rvk
