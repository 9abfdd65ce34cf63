#pragma once

#include "rvkEdgeHashTable.h"
#include "rvkObject.h"
#include "rvkVector3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rvk {

template<typename T> class Array;
template<typename T> class ValueArray;

// Outline of polygons by geometry: an edge between two primitives whose normals differ by no
// more than the crease angle disappears; border edges, creases and edges of three or more
// primitives remain. One hash bucket per vertex of the vertex array.
class OutlineEdgeExtractor
{
public:
    // The vertex array is kept by reference and must outlive the extractor.
    OutlineEdgeExtractor(double creaseAngle, const ValueArray<Vector3<float>>& vertexArray);

    // Edges whose primitives meet at this angle or more are dropped as well (folded back).
    void setMaxCreaseAngle(double maxCreaseAngle);

    // primitiveNormals, when given, holds one normal per primitive of this call.
    void addPrimitives(uint32_t verticesPerPrimitive, const uint32_t* indices, size_t indexCount,
                       const std::vector<Vector3<float>>* primitiveNormals = nullptr);
    void addPrimitives(uint32_t verticesPerPrimitive, const Array<unsigned int>& indices,
                       const std::vector<Vector3<float>>* primitiveNormals = nullptr);
    void addFaceList(const Array<unsigned int>& faceList);

    ref<Array<unsigned int>> lineIndices() const;
    const std::vector<Vector3<float>>& primitiveNormals() const;

private:
    Vector3<float> computeNormal(const uint32_t* corners, uint32_t numCorners) const;
    void addEdge(uint32_t a, uint32_t b, uint32_t primIndex);

    double m_creaseAngleCos;
    double m_maxCreaseAngleCos;
    const ValueArray<Vector3<float>>& m_vertexArray;
    EdgeHashTable m_edges;  // one bucket per vertex; marks: the primitive index or a mark below
    std::vector<Vector3<float>> m_primitiveNormals;
};

}  // namespace rvk
