/*
 * Splits shared mesh vertices wherever the faces around them bend too sharply for one smooth
 * normal. The first request for a result runs the computation, which visits the triangles in order
 * and replaces each corner index by a copy of its source vertex whose summed normal is close
 * enough to the face normal. Copies of one source vertex form a linked chain, searched from the
 * oldest to the newest. The same chains later give the mapping back to the source vertices.
 */
#include "rvkTriangleVertexSplitter.h"

#include <cmath>

namespace rvk {

// The crease angle is in radians, as std::cos expects. The source arrays are not read until the
// first result is requested.
TriangleVertexSplitter::TriangleVertexSplitter(double creaseAngle, const ValueArray<unsigned int>& triangleIndices,
                                               const ValueArray<Vector3<float>>& vertices)
    : m_creaseAngleCos(std::cos(creaseAngle)),
      m_sourceTriangles(triangleIndices),
      m_sourceVertexArray(vertices),
      m_isComputed(false)
{
}

ref<Array<unsigned int>> TriangleVertexSplitter::triangleIndices()
{
    computeIfNeeded();
    return m_triangles;
}

ref<Array<Vector3<float>>> TriangleVertexSplitter::vertexArray()
{
    computeIfNeeded();
    ref<Array<Vector3<float>>> result = new Array<Vector3<float>>;
    result->assign(m_vertices);
    return result;
}

ref<Array<Vector3<float>>> TriangleVertexSplitter::normalArray()
{
    computeIfNeeded();
    ref<Array<Vector3<float>>> result = new Array<Vector3<float>>;
    result->assign(m_normals);
    // Only the returned copy is normalized; m_normals keeps its raw sums.
    for (size_t i = 0; i < result->size(); ++i)
    {
        (*result)[i].normalize();
    }
    return result;
}

ref<Array<unsigned int>> TriangleVertexSplitter::perVertexSourceIndices()
{
    computeIfNeeded();
    ref<Array<unsigned int>> output = new Array<unsigned int>;
    const size_t numNew = m_vertices.size();
    if (numNew == 0) return output;

    output->resize(numNew);
    output->setAll(UNDEFINED_UINT);

    // Walk each source vertex's chain of copies. The chains are left intact, so every request
    // yields the complete mapping.
    const size_t numSource = m_sourceToNew.size();
    for (size_t i = 0; i < numSource; ++i)
    {
        // A source vertex that no triangle uses still holds UNDEFINED_UINT here and adds nothing
        // to the mapping.
        uint32_t copy = m_sourceToNew[i];
        while (copy != UNDEFINED_UINT)
        {
            RVK_ASSERT(output->get(copy) == UNDEFINED_UINT);
            output->set(copy, static_cast<unsigned int>(i));
            copy = m_nextSplit[copy];
        }
    }
    return output;
}

void TriangleVertexSplitter::computeIfNeeded()
{
    if (!m_isComputed) compute();
}

void TriangleVertexSplitter::compute()
{
    RVK_ASSERT(!m_isComputed);
    m_isComputed = true;

    const size_t numIndices = m_sourceTriangles.size();
    m_triangles = new Array<unsigned int>;
    // The array exists before the early return, so an empty mesh yields an empty array and not a
    // null reference.
    if (numIndices == 0) return;

    m_triangles->resize(numIndices);
    for (size_t i = 0; i < numIndices; ++i)
    {
        (*m_triangles)[i] = m_sourceTriangles.val(i);
    }

    const size_t numSourceVertices = m_sourceVertexArray.size();
    m_vertices.reserve(numSourceVertices);
    m_normals.reserve(numSourceVertices);
    m_nextSplit.reserve(numSourceVertices);
    if (numSourceVertices > 0)
    {
        m_sourceToNew.resize(numSourceVertices);
        m_sourceToNew.setAll(UNDEFINED_UINT);
    }

    // The array starts as a copy of the source indices and is rewritten in place. A triangle's
    // three source indices are read before its slots are replaced.
    Array<unsigned int>& triangles = *m_triangles;
    const size_t numTriangles = numIndices / 3;
    for (size_t t = 0; t < numTriangles; ++t)
    {
        const uint32_t i0 = triangles[3 * t];
        const uint32_t i1 = triangles[3 * t + 1];
        const uint32_t i2 = triangles[3 * t + 2];
        const Vector3<float> p0 = m_sourceVertexArray.val(i0);
        const Vector3<float> p1 = m_sourceVertexArray.val(i1);
        const Vector3<float> p2 = m_sourceVertexArray.val(i2);
        const Vector3<float> faceNormal = (p1 - p0).cross(p2 - p0).getNormalized();

        triangles[3 * t] = resolveCorner(i0, faceNormal);
        triangles[3 * t + 1] = resolveCorner(i1, faceNormal);
        triangles[3 * t + 2] = resolveCorner(i2, faceNormal);
    }
}

// Positions, normals and chain links grow together, so one index is valid in all three. The new
// vertex starts as the end of a chain.
uint32_t TriangleVertexSplitter::appendVertex(const Vector3<float>& position, const Vector3<float>& normal)
{
    const uint32_t index = static_cast<uint32_t>(m_vertices.size());
    m_vertices.push_back(position);
    m_normals.push_back(normal);
    m_nextSplit.push_back(UNDEFINED_UINT);
    return index;
}

uint32_t TriangleVertexSplitter::resolveCorner(uint32_t sourceIndex, const Vector3<float>& faceNormal)
{
    const uint32_t first = m_sourceToNew[sourceIndex];
    if (first == UNDEFINED_UINT)
    {
        const uint32_t index = appendVertex(m_sourceVertexArray.val(sourceIndex), faceNormal);
        m_sourceToNew[sourceIndex] = index;
        return index;
    }

    // Compare with the running average of the faces that joined each copy so far.
    uint32_t last = first;
    for (uint32_t copy = first; copy != UNDEFINED_UINT; copy = m_nextSplit[copy])
    {
        const float d = faceNormal.dot(m_normals[copy].getNormalized());
        // Cosines fall as angles grow, so greater means a smaller angle. With a crease of 60
        // degrees the limit is 0.5: a face 45 degrees off (0.707) joins this copy, one 90 degrees
        // off (0) goes on to the next.
        if (static_cast<double>(d) > m_creaseAngleCos)
        {
            m_normals[copy] += faceNormal;
            return copy;
        }
        last = copy;
    }

    const Vector3<float> position = m_vertices[first];
    const uint32_t index = appendVertex(position, faceNormal);
    // No copy matched, so last is the end of the chain. Without this link later triangles could
    // not find the new copy, and its source index would stay undefined.
    m_nextSplit[last] = index;
    return index;
}

}  // namespace rvk
