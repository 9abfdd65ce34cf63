#pragma once

#include "rvkObject.h"

#include <cstddef>
#include <cstdint>
#include <set>

namespace rvk {

template<typename T> class Array;

// Collects the unique edges of primitives given by vertex indices. Every primitive is a closed
// loop of its vertices (no diagonals); an edge shared by several primitives is kept once.
class MeshEdgeExtractor
{
public:
    MeshEdgeExtractor();

    void addPrimitives(uint32_t verticesPerPrimitive, const uint32_t* indices, size_t indexCount);
    void addPrimitives(uint32_t verticesPerPrimitive, const Array<unsigned int>& indices);
    // Records of a vertex count followed by that many indices, to the end of the array.
    void addFaceList(const Array<unsigned int>& faceList);

    // Index pairs ordered by the signed key value (smaller index, then larger).
    ref<Array<unsigned int>> lineIndices() const;

private:
    std::set<int64_t> m_edgeSet;
};

}  // namespace rvk
