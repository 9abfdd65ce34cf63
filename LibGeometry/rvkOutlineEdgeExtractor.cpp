#include "rvkOutlineEdgeExtractor.h"

#include "rvkArray.h"
#include "rvkEdgeKey.h"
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

OutlineEdgeExtractor::OutlineEdgeExtractor(double creaseAngle, const ValueArray<Vector3<float>>& vertexArray)
    : m_creaseAngleCos(std::cos(creaseAngle)),
      m_maxCreaseAngleCos(-2.0),
      m_vertexArray(vertexArray),
      m_numBuckets(static_cast<uint32_t>(vertexArray.size()))
{
    m_first.reserve(m_numBuckets);
    System::adviseHugePages(m_first.data(), m_first.capacity() * sizeof(uint32_t));
    m_first.assign(m_numBuckets, UNDEFINED_UINT);
}

void OutlineEdgeExtractor::setMaxCreaseAngle(double maxCreaseAngle)
{
    m_maxCreaseAngleCos = std::cos(maxCreaseAngle);
}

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
    RVK_ASSERT(m_numBuckets > 0);

    const size_t numPrim = indexCount / verticesPerPrimitive;
    m_next.reserve(m_next.size() + indexCount);
    m_edgeKeys.reserve(m_edgeKeys.size() + indexCount);
    m_edgePrimIndex.reserve(m_edgePrimIndex.size() + indexCount);
    m_primitiveNormals.reserve(m_primitiveNormals.size() + numPrim);
    // The tables are filled right after: fewer, larger page faults.
    System::adviseHugePages(m_next.data(), m_next.capacity() * sizeof(uint32_t));
    System::adviseHugePages(m_edgeKeys.data(), m_edgeKeys.capacity() * sizeof(int64_t));
    System::adviseHugePages(m_edgePrimIndex.data(), m_edgePrimIndex.capacity() * sizeof(uint32_t));
    System::adviseHugePages(m_primitiveNormals.data(), m_primitiveNormals.capacity() * sizeof(Vector3<float>));

    for (size_t p = 0; p < numPrim; ++p)
    {
        const uint32_t* corners = indices + p * verticesPerPrimitive;
        const uint32_t primIndex = static_cast<uint32_t>(m_primitiveNormals.size());
        if (primitiveNormals)
        {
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
            if (a != b) addEdge(a, b, primIndex);
        }
    }
}

void OutlineEdgeExtractor::addEdge(uint32_t a, uint32_t b, uint32_t primIndex)
{
    const EdgeKey edge(a, b);
    const int64_t keyVal = edge.toKeyVal();
    const uint32_t bucket = edge.index1() % m_numBuckets;

    for (uint32_t e = m_first[bucket]; e != UNDEFINED_UINT; e = m_next[e])
    {
        if (m_edgeKeys[e] != keyVal) continue;

        uint32_t& mark = m_edgePrimIndex[e];
        if (mark == SHARED_BY_MANY || mark == SMOOTH || mark == CREASE)
        {
            mark = SHARED_BY_MANY;
        }
        else
        {
            const float d = m_primitiveNormals[primIndex].dot(m_primitiveNormals[mark]);
            const double dd = d;
            mark = (dd >= m_creaseAngleCos || m_maxCreaseAngleCos >= dd) ? SMOOTH : CREASE;
        }
        return;
    }

    RVK_ASSERT(bucket < m_numBuckets);
    RVK_ASSERT(m_numBuckets == m_first.size());
    m_edgeKeys.push_back(keyVal);
    m_edgePrimIndex.push_back(primIndex);
    m_next.push_back(m_first[bucket]);
    RVK_ASSERT(m_edgeKeys.size() == m_next.size());
    RVK_ASSERT(m_edgePrimIndex.size() == m_next.size());
    m_first[bucket] = static_cast<uint32_t>(m_edgeKeys.size() - 1);
}

void OutlineEdgeExtractor::addPrimitives(uint32_t verticesPerPrimitive, const Array<unsigned int>& indices,
                                         const std::vector<Vector3<float>>* primitiveNormals)
{
    RVK_ASSERT(verticesPerPrimitive > 0);
    if (indices.size() / verticesPerPrimitive == 0) return;
    addPrimitives(verticesPerPrimitive, indices.ptr(), indices.size(), primitiveNormals);
}

void OutlineEdgeExtractor::addFaceList(const Array<unsigned int>& faceList)
{
    const size_t numFaceListEntries = faceList.size();
    size_t i = 0;
    while (i < numFaceListEntries)
    {
        const size_t numVerticesInFace = faceList[i];
        ++i;
        RVK_ASSERT(numVerticesInFace > 0);
        RVK_ASSERT(i + numVerticesInFace <= numFaceListEntries);
        addPrimitives(static_cast<uint32_t>(numVerticesInFace), faceList.ptr() + i, numVerticesInFace, nullptr);
        i += numVerticesInFace;
    }
}

ref<Array<unsigned int>> OutlineEdgeExtractor::lineIndices() const
{
    ref<Array<unsigned int>> lines = new Array<unsigned int>;
    const size_t numEdgeKeys = m_edgeKeys.size();
    RVK_ASSERT(numEdgeKeys == m_edgePrimIndex.size());
    if (numEdgeKeys == 0) return lines;

    lines->reserve(2 * numEdgeKeys);
    for (size_t e = 0; e < numEdgeKeys; ++e)
    {
        if (m_edgePrimIndex[e] == SMOOTH) continue;
        const EdgeKey edge = EdgeKey::fromKeyVal(m_edgeKeys[e]);
        lines->add(edge.index1());
        lines->add(edge.index2());
    }
    lines->squeeze();
    return lines;
}

const std::vector<Vector3<float>>& OutlineEdgeExtractor::primitiveNormals() const
{
    return m_primitiveNormals;
}

}  // namespace rvk
