/*
 * Collects the outline edges of polygons while primitives are added. addPrimitives stores one
 * normal per primitive and hands each side to addEdge, where an edge's mark first holds the index
 * of the primitive that brought it and turns into a verdict when a second primitive uses it.
 * lineIndices then names SMOOTH to the edge table as the mark to leave out. Calls accumulate, so
 * primitives of separate calls share edges through their vertex indices. Verdicts are reached as
 * primitives arrive, so the maximum crease angle has to be set before them.
 */
#include "rvkOutlineEdgeExtractor.h"

#include "rvkArray.h"
#include "rvkEdgeKey.h"
#include "rvkFaceList.h"
#include "rvkGeometryUtils.h"
#include "rvkSystem.h"

#include <cmath>
#include <stdexcept>

namespace rvk {

namespace {

// Marks in place of a primitive index.
const uint32_t SHARED_BY_MANY = 0xFFFFFFFDu;  // three or more primitives: kept
const uint32_t SMOOTH = 0xFFFFFFFEu;          // dropped
const uint32_t CREASE = 0xFFFFFFFFu;          // kept

}  // namespace

// The -2.0 lies below every cosine, so the folded-back test in addEdge stays off until
// setMaxCreaseAngle is called.
OutlineEdgeExtractor::OutlineEdgeExtractor(double creaseAngle, const ValueArray<Vector3<float>>& vertexArray)
    : m_creaseAngleCos(std::cos(creaseAngle)),
      m_maxCreaseAngleCos(-2.0),
      m_vertexArray(vertexArray)
{
    m_edges.setBucketCount(static_cast<uint32_t>(vertexArray.size()));
}

void OutlineEdgeExtractor::setMaxCreaseAngle(double maxCreaseAngle)
{
    m_maxCreaseAngleCos = std::cos(maxCreaseAngle);
}

// Fewer than three corners span no plane and give the zero vector.
Vector3<float> OutlineEdgeExtractor::computeNormal(const uint32_t* corners, uint32_t numCorners) const
{
    if (numCorners == 3)
    {
        const Vector3<float> a = m_vertexArray.val(corners[0]);
        const Vector3<float> b = m_vertexArray.val(corners[1]);
        const Vector3<float> c = m_vertexArray.val(corners[2]);
        return (b - a).cross(c - a).getNormalized();
    }
    if (numCorners == 4)
    {
        return GeometryUtils::quadNormal(m_vertexArray.val(corners[0]), m_vertexArray.val(corners[1]),
                                         m_vertexArray.val(corners[2]), m_vertexArray.val(corners[3]));
    }
    if (numCorners > 4)
    {
        return GeometryUtils::polygonNormal(m_vertexArray, corners, numCorners);
    }
    return Vector3<float>::ZERO;
}

void OutlineEdgeExtractor::addPrimitives(uint32_t verticesPerPrimitive, const uint32_t* indices, size_t indexCount,
                                         const std::vector<Vector3<float>>* primitiveNormals)
{
    RVK_ASSERT(verticesPerPrimitive > 0);
    RVK_ASSERT(indices);
    RVK_ASSERT(indexCount > 0);

    if (verticesPerPrimitive < 2) return;
    // Buckets are taken modulo the vertex count: without vertices there is nowhere to put an edge.
    RVK_ASSERT(m_edges.bucketCount() > 0);

    // Integer division drops an incomplete last primitive: 7 indices of triangles make 2
    // primitives.
    const size_t numPrim = indexCount / verticesPerPrimitive;
    // A primitive has as many sides as corners, so the index count is an upper bound for new
    // edges.
    m_edges.reserveEdges(indexCount);
    if (reserveAdditional(m_primitiveNormals, numPrim))
    {
        System::adviseHugePages(m_primitiveNormals.data(), m_primitiveNormals.capacity() * sizeof(Vector3<float>));
    }

    for (size_t p = 0; p < numPrim; ++p)
    {
        const uint32_t* corners = indices + p * verticesPerPrimitive;
        // Read before the push below, so it is the position the new normal will get, counted over
        // all calls.
        const uint32_t primIndex = static_cast<uint32_t>(m_primitiveNormals.size());
        if (primitiveNormals)
        {
            // Primitives before p are already stored with their edges when this throws.
            if (p >= primitiveNormals->size()) throw std::out_of_range("invalid vector<T> subscript");
            m_primitiveNormals.push_back((*primitiveNormals)[p]);
        }
        else
        {
            m_primitiveNormals.push_back(computeNormal(corners, verticesPerPrimitive));
        }

        for (uint32_t i = 0; i < verticesPerPrimitive; ++i)
        {
            const uint32_t a = corners[i];
            const uint32_t b = corners[i + 1 < verticesPerPrimitive ? i + 1 : 0];
            // A repeated neighbouring index, such as a polygon closed by its first corner, gives a
            // side without length and is skipped.
            if (a != b) addEdge(a, b, primIndex);
        }
    }
}

void OutlineEdgeExtractor::addEdge(uint32_t a, uint32_t b, uint32_t primIndex)
{
    const EdgeKey edge(a, b);
    const uint32_t found = m_edges.find(edge);
    if (found == UNDEFINED_UINT)
    {
        m_edges.append(edge, primIndex);
        return;
    }

    uint32_t& mark = m_edges.mark(found);
    // A verdict in place means two primitives already met here. The third one brings even a SMOOTH
    // edge back.
    if (mark == SHARED_BY_MANY || mark == SMOOTH || mark == CREASE)
    {
        mark = SHARED_BY_MANY;
        return;
    }
    const float d = m_primitiveNormals[primIndex].dot(m_primitiveNormals[mark]);
    const double dd = d;
    // Cosines fall as angles grow, so the comparisons look reversed. With a crease angle of 30
    // degrees (cosine 0.866), unit normals 20 degrees apart give 0.94 and SMOOTH, and normals 40
    // degrees apart give 0.77 and CREASE.
    mark = (dd >= m_creaseAngleCos || m_maxCreaseAngleCos >= dd) ? SMOOTH : CREASE;
}

void OutlineEdgeExtractor::addPrimitives(uint32_t verticesPerPrimitive, const Array<unsigned int>& indices,
                                         const std::vector<Vector3<float>>* primitiveNormals)
{
    RVK_ASSERT(verticesPerPrimitive > 0);
    // Too few indices are accepted quietly here, while the pointer overload asserts on an empty
    // list.
    if (indices.size() / verticesPerPrimitive == 0) return;
    addPrimitives(verticesPerPrimitive, indices.ptr(), indices.size(), primitiveNormals);
}

void OutlineEdgeExtractor::addFaceList(const Array<unsigned int>& faceList)
{
    forEachFaceInFaceList(faceList,
                          [this](const unsigned int* face, uint32_t count) { addPrimitives(count, face, count, nullptr); });
}

ref<Array<unsigned int>> OutlineEdgeExtractor::lineIndices() const
{
    return m_edges.lineIndices(SMOOTH);
}

const std::vector<Vector3<float>>& OutlineEdgeExtractor::primitiveNormals() const
{
    return m_primitiveNormals;
}

}  // namespace rvk
