/*
 * Collects the outline edges of a keyed triangle mesh. Each triangle sends its three edges to a
 * shared hash table, where an edge's mark moves from the first triangle's key to UNDEFINED_UINT
 * once a second triangle of that key arrives. The line indices are then requested with that value
 * as the mark of removed edges.
 */
#include "rvkTriangleMeshEdgeExtractor.h"

#include "rvkArray.h"
#include "rvkVector3.h"

namespace rvk {

TriangleMeshEdgeExtractor::TriangleMeshEdgeExtractor()
{
}

void TriangleMeshEdgeExtractor::addTriangles(const Array<unsigned int>& indices, const Array<unsigned int>& triangleKeys)
{
    const size_t numTris = indices.size() / 3;
    RVK_ASSERT(triangleKeys.size() >= numTris);

    m_edges.setBucketCount(static_cast<uint32_t>(numTris));
    m_edges.reserveEdges(3 * numTris);

    const unsigned int* idx = indices.ptr();
    const unsigned int* keys = triangleKeys.ptr();
    for (size_t t = 0; t < numTris; ++t)
    {
        const uint32_t i0 = idx[3 * t];
        const uint32_t i1 = idx[3 * t + 1];
        const uint32_t i2 = idx[3 * t + 2];
        const uint32_t k = keys[t];
        addEdge(i0, i1, k);
        addEdge(i1, i2, k);
        addEdge(i2, i0, k);
    }
}

void TriangleMeshEdgeExtractor::addEdge(uint32_t a, uint32_t b, uint32_t triangleKey)
{
    if (a == b) return;

    const EdgeKey edge(a, b);
    const uint32_t found = m_edges.find(edge);
    if (found == UNDEFINED_UINT)
    {
        // UNDEFINED_UINT is no usable triangle key: an edge first added with it would count as
        // removed.
        m_edges.append(edge, triangleKey);
        return;
    }

    // The first triangle's key decides; another triangle of that key removes the edge for good.
    uint32_t& key = m_edges.mark(found);
    // Keys 5, 7, 5 on one edge: 7 leaves the mark at 5, the second 5 removes the edge.
    if (key == triangleKey) key = UNDEFINED_UINT;
}

ref<Array<unsigned int>> TriangleMeshEdgeExtractor::lineIndices() const
{
    return m_edges.lineIndices(UNDEFINED_UINT);
}

}  // namespace rvk
