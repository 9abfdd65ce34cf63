/*
 * Breaks primitives into their boundary edges and returns these as one line list. All inputs end
 * in the pointer form of addPrimitives, which stores each edge as a 64-bit key in a set, so
 * repeats drop out on insertion. lineIndices only decodes the set, so it may be called between
 * additions and then covers everything added so far.
 */
#include "rvkMeshEdgeExtractor.h"

#include "rvkArray.h"
#include "rvkEdgeKey.h"
#include "rvkFaceList.h"

namespace rvk {

MeshEdgeExtractor::MeshEdgeExtractor()
{
}

void MeshEdgeExtractor::addPrimitives(uint32_t verticesPerPrimitive, const uint32_t* indices, size_t indexCount)
{
    RVK_ASSERT(verticesPerPrimitive > 0);
    RVK_ASSERT(indices);
    RVK_ASSERT(indexCount > 0);

    if (verticesPerPrimitive < 2) return;

    // The division drops an incomplete primitive at the end: seven indices of triangles give two.
    const size_t numPrimitives = indexCount / verticesPerPrimitive;
    for (size_t p = 0; p < numPrimitives; ++p)
    {
        const uint32_t* corners = indices + p * verticesPerPrimitive;
        for (uint32_t i = 0; i < verticesPerPrimitive; ++i)
        {
            const uint32_t a = corners[i];
            const uint32_t b = corners[i + 1 < verticesPerPrimitive ? i + 1 : 0];
            if (a != b)
            {
                m_edgeSet.insert(EdgeKey(a, b).toKeyVal());
            }
        }
    }
}

void MeshEdgeExtractor::addPrimitives(uint32_t verticesPerPrimitive, const Array<unsigned int>& indices)
{
    RVK_ASSERT(verticesPerPrimitive > 0);
    // Less than one whole primitive ends here, because the pointer form asserts a non-zero index
    // count.
    if (indices.size() / verticesPerPrimitive == 0) return;
    addPrimitives(verticesPerPrimitive, indices.ptr(), indices.size());
}

void MeshEdgeExtractor::addFaceList(const Array<unsigned int>& faceList)
{
    forEachFaceInFaceList(faceList, [this](const unsigned int* face, uint32_t count) { addPrimitives(count, face, count); });
}

ref<Array<unsigned int>> MeshEdgeExtractor::lineIndices() const
{
    ref<Array<unsigned int>> lines = new Array<unsigned int>;
    if (m_edgeSet.empty()) return lines;

    lines->reserve(2 * m_edgeSet.size());
    for (int64_t keyVal : m_edgeSet)
    {
        const EdgeKey key = EdgeKey::fromKeyVal(keyVal);
        lines->add(key.index1());
        lines->add(key.index2());
    }
    return lines;
}

}  // namespace rvk
