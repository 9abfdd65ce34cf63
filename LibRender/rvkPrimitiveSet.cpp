/*
 * Turns a flat run of indices into faces according to the primitive type. The counting and the
 * face lookup use only the virtual indexCount() and index(), so they work for any concrete set.
 * faceCount() sets the valid range for getFaceIndices(), so a change to one type's rule must be
 * made in both.
 */
#include "rvkPrimitiveSet.h"

namespace rvk {

PrimitiveSet::PrimitiveSet(PrimitiveType primitiveType) : m_primitiveType(primitiveType)
{
}

PrimitiveSet::~PrimitiveSet()
{
}

// PT_TRIANGLES, 104, gives 4, the value of GL_TRIANGLES.
std::uint32_t PrimitiveSet::openGLPrimitiveMode() const
{
    if (m_primitiveType < PT_POINTS || m_primitiveType > PT_TRIANGLE_FAN)
    {
        RVK_FAIL_MSG("Unhandled primitive type");
    }
    return static_cast<std::uint32_t>(m_primitiveType) - 100u;
}

size_t PrimitiveSet::triangleCount() const
{
    if (m_primitiveType != PT_TRIANGLES) return 0;
    RVK_ASSERT(indexCount()%3 == 0);
    return indexCount() / 3;
}

// Six indices give 3 separate lines, 6 loop segments, 5 strip segments, 2 separate triangles, or 4
// triangles in a strip or fan.
size_t PrimitiveSet::faceCount() const
{
    const size_t n = indexCount();
    switch (m_primitiveType)
    {
        case PT_POINTS:
        case PT_LINE_LOOP:
            return n;
        case PT_LINES:
            return n / 2;
        case PT_LINE_STRIP:
            // The guard keeps the unsigned subtraction from wrapping around for an empty set.
            return n >= 1 ? n - 1 : 0;
        case PT_TRIANGLES:
            return triangleCount();
        case PT_TRIANGLE_STRIP:
        case PT_TRIANGLE_FAN:
            return n >= 2 ? n - 2 : 0;
    }
    RVK_FAIL_MSG("Unhandled primitive type");
}

void PrimitiveSet::getFaceIndices(size_t indexOfFace, Array<unsigned int>* indices) const
{
    RVK_ASSERT(indexOfFace < faceCount());
    RVK_ASSERT(indices);

    const size_t i = indexOfFace;
    size_t corners[3] = {i, 0, 0};
    size_t cornerCount = 1;
    switch (m_primitiveType)
    {
        case PT_POINTS:
            break;
        case PT_LINES:
            corners[0] = 2 * i;
            corners[1] = 2 * i + 1;
            cornerCount = 2;
            break;
        case PT_LINE_LOOP:
            // The last segment closes the loop: with 4 indices, face 3 joins corners 3 and 0.
            corners[1] = (i + 1 == indexCount()) ? 0 : i + 1;
            cornerCount = 2;
            break;
        case PT_LINE_STRIP:
            corners[1] = i + 1;
            cornerCount = 2;
            break;
        case PT_TRIANGLES:
            corners[0] = 3 * i;
            corners[1] = 3 * i + 1;
            corners[2] = 3 * i + 2;
            cornerCount = 3;
            break;
        case PT_TRIANGLE_STRIP:
            // Odd faces swap their first two corners to keep the strip's winding.
            corners[0] = (i % 2 == 0) ? i : i + 1;
            // Face 0 reads corners 0, 1, 2 and face 1 reads 2, 1, 3.
            corners[1] = (i % 2 == 0) ? i + 1 : i;
            corners[2] = i + 2;
            cornerCount = 3;
            break;
        case PT_TRIANGLE_FAN:
            corners[0] = 0;
            // Corner 0 is shared by the whole fan: face 2 reads 0, 3, 4.
            corners[1] = i + 1;
            corners[2] = i + 2;
            cornerCount = 3;
            break;
    }

    indices->setSizeZero();
    indices->reserve(cornerCount);
    for (size_t c = 0; c < cornerCount; ++c)
    {
        indices->add(index(corners[c]));
    }
}

}  // namespace rvk
