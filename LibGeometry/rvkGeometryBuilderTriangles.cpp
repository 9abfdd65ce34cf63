/*
 * Collects geometry in two growing sequences, one of vertices and one of indices with three
 * entries per triangle. New vertices go at the end, so indices handed out earlier stay valid. The
 * getters leave the collected data in place and fill a new array on each call.
 */
#include "rvkGeometryBuilderTriangles.h"

#include "rvkArray.h"
#include "rvkMatrix4.h"

namespace rvk {

GeometryBuilderTriangles::GeometryBuilderTriangles()
{
}

GeometryBuilderTriangles::~GeometryBuilderTriangles()
{
}

uint32_t GeometryBuilderTriangles::addVertices(const Array<Vector3<float>>& vertices)
{
    // Taken before appending, so it is the index the first new vertex will get; an empty input
    // returns the current count.
    const uint32_t first = static_cast<uint32_t>(m_vertices.size());
    const size_t count = vertices.size();
    m_vertices.reserve(m_vertices.size() + count);
    for (size_t i = 0; i < count; ++i)
    {
        m_vertices.push_back(vertices[i]);
    }
    return first;
}

uint32_t GeometryBuilderTriangles::vertexCount() const
{
    return static_cast<uint32_t>(m_vertices.size());
}

void GeometryBuilderTriangles::transformVertexRange(uint32_t first, uint32_t last, const Matrix4<float>& matrix)
{
    // A reversed range does nothing, even where last would fail the assertion.
    if (first > last) return;
    RVK_ASSERT(last < m_vertices.size());
    for (uint32_t i = first; i <= last; ++i)
    {
        m_vertices[i].transformPoint(matrix);
        if (i == last) break;  // last may be the largest index
    }
}

// Indices are not checked against the vertices, so a triangle may be added before the vertices it
// names.
void GeometryBuilderTriangles::addTriangle(uint32_t i0, uint32_t i1, uint32_t i2)
{
    m_triangles.push_back(i0);
    m_triangles.push_back(i1);
    m_triangles.push_back(i2);
}

ref<Array<Vector3<float>>> GeometryBuilderTriangles::vertices() const
{
    ref<Array<Vector3<float>>> result = new Array<Vector3<float>>;
    result->assign(m_vertices);
    return result;
}

ref<Array<unsigned int>> GeometryBuilderTriangles::triangles() const
{
    ref<Array<unsigned int>> result = new Array<unsigned int>;
    result->assign(m_triangles);
    return result;
}

ref<Array<unsigned short>> GeometryBuilderTriangles::trianglesUShort() const
{
    ref<Array<unsigned short>> result = new Array<unsigned short>;
    // Without triangles the caller gets an empty array, not null.
    if (!m_triangles.empty())
    {
        result->resize(m_triangles.size());
        for (size_t k = 0; k < m_triangles.size(); ++k)
        {
            (*result)[k] = static_cast<unsigned short>(m_triangles[k] & 0xFFFFu);
        }
    }
    return result;
}

}  // namespace rvk
