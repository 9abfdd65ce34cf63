#pragma once

#include "rvkGeometryBuilder.h"

#include <vector>

namespace rvk {

// Builder that keeps vertices and a flat list of triangle corners; quads arrive as two
// triangles. Indices are stored as given, unchecked against the vertex count.
class GeometryBuilderTriangles : public GeometryBuilder
{
public:
    GeometryBuilderTriangles();
    ~GeometryBuilderTriangles() override;

    uint32_t addVertices(const Array<Vector3<float>>& vertices) override;
    uint32_t vertexCount() const override;
    void transformVertexRange(uint32_t first, uint32_t last, const Matrix4<float>& matrix) override;
    void addTriangle(uint32_t i0, uint32_t i1, uint32_t i2) override;

    // Each call makes a new, independent array.
    ref<Array<Vector3<float>>> vertices() const;
    ref<Array<unsigned int>> triangles() const;
    // Indices narrowed to their low 16 bits: only for geometry of fewer than 65,536 vertices.
    ref<Array<unsigned short>> trianglesUShort() const;

private:
    std::vector<Vector3<float>> m_vertices;
    std::vector<uint32_t> m_triangles;
};

}  // namespace rvk
