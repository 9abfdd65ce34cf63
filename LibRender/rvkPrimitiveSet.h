#pragma once

#include <cstddef>
#include <cstdint>

#include "rvkArray.h"
#include "rvkObject.h"

namespace rvk {

class OpenGLContext;

// The OpenGL drawing mode of each value is the value minus 100.
enum PrimitiveType
{
    PT_POINTS = 100,
    PT_LINES = 101,
    PT_LINE_LOOP = 102,
    PT_LINE_STRIP = 103,
    PT_TRIANGLES = 104,
    PT_TRIANGLE_STRIP = 105,
    PT_TRIANGLE_FAN = 106
};

// Vertex indices with the kind of primitive they form, read back face by face for picking and
// mesh operations. The concrete sets hold the indices and draw them from an element-array
// buffer when one is uploaded, else from client memory.
class PrimitiveSet : public Object
{
public:
    explicit PrimitiveSet(PrimitiveType primitiveType);
    ~PrimitiveSet() override;

    virtual void render(OpenGLContext* oglContext) const = 0;
    virtual void createUploadBufferObjectsGPU(OpenGLContext* oglContext) = 0;
    virtual void releaseBufferObjectsGPU() = 0;
    virtual size_t indexCount() const = 0;
    virtual std::uint32_t index(size_t i) const = 0;

    PrimitiveType primitiveType() const { return m_primitiveType; }
    std::uint32_t openGLPrimitiveMode() const;

    size_t triangleCount() const;
    // Strips, fans and line strips too short for one face have none.
    size_t faceCount() const;
    void getFaceIndices(size_t indexOfFace, Array<unsigned int>* indices) const;

private:
    PrimitiveType m_primitiveType;
};

}  // namespace rvk
