#pragma once

#include "rvkEdgeHashTable.h"
#include "rvkObject.h"

#include <cstdint>

namespace rvk {

template<typename T> class Array;

// Outline of triangles that carry a key each: an edge between two triangles of the same key is
// interior and disappears; border edges and edges between different keys remain. Each edge's
// mark is the key of the triangle that first added it, UNDEFINED_UINT once it is removed.
class TriangleMeshEdgeExtractor
{
public:
    TriangleMeshEdgeExtractor();

    // One call per extractor: the call sizes the table from its own triangle count.
    void addTriangles(const Array<unsigned int>& indices, const Array<unsigned int>& triangleKeys);
    ref<Array<unsigned int>> lineIndices() const;

private:
    void addEdge(uint32_t a, uint32_t b, uint32_t triangleKey);

    EdgeHashTable m_edges;
};

}  // namespace rvk
