#pragma once

#include "rvkArray.h"
#include "rvkVector3.h"

#include <cstdint>
#include <vector>

namespace rvk {

// Prepares an indexed triangle mesh for smooth shading with sharp creases: a shared vertex
// keeps one normal while the triangles around it stay within the crease angle, and is split
// into copies at the same position where they do not. Triangles are processed in index order,
// which decides where a vertex splits.
class TriangleVertexSplitter
{
public:
    // Both inputs are kept by reference and must outlive the computation.
    TriangleVertexSplitter(double creaseAngle, const ValueArray<unsigned int>& triangleIndices,
                           const ValueArray<Vector3<float>>& vertices);

    // Each result computes the split on first use.
    ref<Array<unsigned int>> triangleIndices();  // the splitter's own array, the same on every call
    ref<Array<Vector3<float>>> vertexArray();
    ref<Array<Vector3<float>>> normalArray();
    // For each new vertex, the source vertex it copies.
    ref<Array<unsigned int>> perVertexSourceIndices();

private:
    void computeIfNeeded();
    void compute();
    uint32_t resolveCorner(uint32_t sourceIndex, const Vector3<float>& faceNormal);
    uint32_t appendVertex(const Vector3<float>& position, const Vector3<float>& normal);

    double m_creaseAngleCos;
    const ValueArray<unsigned int>& m_sourceTriangles;
    const ValueArray<Vector3<float>>& m_sourceVertexArray;
    bool m_isComputed;
    ref<Array<unsigned int>> m_triangles;
    Array<unsigned int> m_sourceToNew;      // first copy of each source vertex
    std::vector<uint32_t> m_nextSplit;      // next copy of the same source vertex
    std::vector<Vector3<float>> m_vertices;
    std::vector<Vector3<float>> m_normals;  // sums of unit face normals
};

}  // namespace rvk
