#include "rvkTriangleMeshEdgeExtractor.h"

#include "rvkArray.h"
#include "rvkEdgeKey.h"
#include "rvkSystem.h"
#include "rvkVector3.h"

namespace rvk {

TriangleMeshEdgeExtractor::TriangleMeshEdgeExtractor() : m_numBuckets(0)
{
}

void TriangleMeshEdgeExtractor::addTriangles(const Array<unsigned int>& indices, const Array<unsigned int>& triangleKeys)
{
    const size_t numTris = indices.size() / 3;
    RVK_ASSERT(triangleKeys.size() >= numTris);

    m_numBuckets = static_cast<uint32_t>(numTris);
    m_first.resize(m_numBuckets, UNDEFINED_UINT);
    m_next.reserve(m_next.size() + 3 * numTris);
    m_edgeKeys.reserve(m_edgeKeys.size() + 3 * numTris);
    m_triKeys.reserve(m_triKeys.size() + 3 * numTris);
    // The tables are filled right after: fewer, larger page faults.
    System::adviseHugePages(m_next.data(), m_next.capacity() * sizeof(uint32_t));
    System::adviseHugePages(m_edgeKeys.data(), m_edgeKeys.capacity() * sizeof(int64_t));
    System::adviseHugePages(m_triKeys.data(), m_triKeys.capacity() * sizeof(uint32_t));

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
    const int64_t keyVal = edge.toKeyVal();
    const uint32_t bucket = edge.index1() % m_numBuckets;

    for (uint32_t e = m_first[bucket]; e != UNDEFINED_UINT; e = m_next[e])
    {
        if (m_edgeKeys[e] == keyVal)
        {
            // The first triangle's key decides; another triangle of that key removes the edge for good.
            if (m_triKeys[e] == triangleKey) m_triKeys[e] = UNDEFINED_UINT;
            return;
        }
    }

    RVK_ASSERT(bucket < m_numBuckets);
    RVK_ASSERT(m_numBuckets == m_first.size());
    m_edgeKeys.push_back(keyVal);
    m_triKeys.push_back(triangleKey);
    m_next.push_back(m_first[bucket]);
    RVK_ASSERT(m_edgeKeys.size() == m_next.size());
    RVK_ASSERT(m_triKeys.size() == m_next.size());
    m_first[bucket] = static_cast<uint32_t>(m_edgeKeys.size() - 1);
}

ref<Array<unsigned int>> TriangleMeshEdgeExtractor::lineIndices() const
{
    ref<Array<unsigned int>> lines = new Array<unsigned int>;
    const size_t numEdgeKeys = m_edgeKeys.size();
    RVK_ASSERT(numEdgeKeys == m_triKeys.size());
    if (numEdgeKeys == 0) return lines;

    lines->reserve(2 * numEdgeKeys);
    for (size_t e = 0; e < numEdgeKeys; ++e)
    {
        if (m_triKeys[e] == UNDEFINED_UINT) continue;
        const EdgeKey edge = EdgeKey::fromKeyVal(m_edgeKeys[e]);
        lines->add(edge.index1());
        lines->add(edge.index2());
    }
    lines->squeeze();
    return lines;
}

}  // namespace rvk
