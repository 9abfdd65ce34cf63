#pragma once

#include "rvkObject.h"

#include <cstdint>
#include <vector>

namespace rvk {

template<typename T> class Array;

// Outline of triangles that carry a key each: an edge between two triangles of the same key is
// interior and disappears; border edges and edges between different keys remain. The edges
// live in a chained hash table of flat sequences; removing one only marks it.
class TriangleMeshEdgeExtractor
{
public:
    TriangleMeshEdgeExtractor();

    // One call per extractor: the call sizes the table from its own triangle count.
    void addTriangles(const Array<unsigned int>& indices, const Array<unsigned int>& triangleKeys);
    ref<Array<unsigned int>> lineIndices() const;

private:
    void addEdge(uint32_t a, uint32_t b, uint32_t triangleKey);

    uint32_t m_numBuckets;
    std::vector<uint32_t> m_first;
    std::vector<uint32_t> m_next;
    std::vector<int64_t> m_edgeKeys;
    std::vector<uint32_t> m_triKeys;
};

}  // namespace rvk
