/*
 * Welds nearby vertices through a hashed grid whose buckets are linked lists threaded through one
 * node array. A vertex is searched for in the buckets of the cells that its welding distance
 * reaches, and is stored in the bucket of its own cell only when nothing matches. A node's
 * position in the array is the vertex index handed to callers, so nodes are only appended. The
 * batch version runs the same search in the same order and adds prefetching. The grid must be
 * initialized before welding starts.
 */
#include "rvkVertexWelder.h"

#include "rvkSystem.h"

#include <cmath>

namespace rvk {

VertexWelder::VertexWelder() : m_weldingDistance(0.0), m_cellSize(0.0), m_numBuckets(0)
{
}

void VertexWelder::initialize(double weldingDistance, double cellSize, uint32_t numBuckets)
{
    RVK_ASSERT(weldingDistance >= 0);
    RVK_ASSERT(cellSize > 2*weldingDistance);
    RVK_ASSERT(numBuckets > 0);

    m_weldingDistance = weldingDistance;
    m_cellSize = cellSize;
    // Keeps a margin over twice the distance, so that a span of one distance to either side
    // touches at most two cells per axis. Distance 1 with cell size 2.05 passes the assertion and
    // is raised to 2.1.
    if (2.1 * weldingDistance > m_cellSize)
    {
        m_cellSize = 2.1 * weldingDistance;
    }

    m_numBuckets = numBuckets;
    m_first.resize(numBuckets);
    System::adviseHugePages(m_first.ptr(), numBuckets * sizeof(unsigned int));
    m_first.setAll(UNDEFINED_UINT);
}

void VertexWelder::reserveVertices(uint32_t vertexCount)
{
    m_nodes.reserve(vertexCount);
    // Large tables are filled at once: fewer, larger page faults.
    System::adviseHugePages(m_nodes.data(), m_nodes.capacity() * sizeof(Node));
}

int32_t VertexWelder::cellCoordinate(double value) const
{
    // Truncation toward zero. Coordinates beyond the 32-bit cell range (or not numbers) would
    // make the conversion undefined; they share the outermost cells instead.
    const double cell = value / m_cellSize;
    // The negated comparison is also true for NaN, which goes to cell 0; values that are too low
    // go to the lowest cell.
    if (!(cell > -2147483648.0)) return cell != cell ? 0 : INT32_MIN;
    if (!(cell < 2147483647.0)) return INT32_MAX;
    return static_cast<int32_t>(cell);
}

uint32_t VertexWelder::calcGridCellBucket(int32_t x, int32_t y, int32_t z) const
{
    // Unsigned arithmetic lets negative coordinates and overflow wrap in a defined way. Different
    // cells may land in the same bucket; that costs time only, because the search compares real
    // distances.
    const uint32_t hash = static_cast<uint32_t>(x) * 0x8DA6B343u + static_cast<uint32_t>(y) * 0xD8163841u +
                          static_cast<uint32_t>(z) * 0xCB1AB31Fu;
    return hash % m_numBuckets;
}

uint32_t VertexWelder::ownCellBucket(const Vector3<float>& vertex) const
{
    return calcGridCellBucket(cellCoordinate(vertex.x()), cellCoordinate(vertex.y()), cellCoordinate(vertex.z()));
}

uint32_t VertexWelder::locateVertexInBucket(const Vector3<float>& vertex, uint32_t bucket) const
{
    const double limit = m_weldingDistance * m_weldingDistance;
    for (uint32_t index = m_first[bucket]; index != UNDEFINED_UINT; index = m_nodes[index].next)
    {
        const float distanceSquared = (m_nodes[index].vertex - vertex).lengthSquared();
        // The comparison is strict. With a distance of 0.5 the limit is 0.25: a gap of 0.25
        // (squared 0.0625) welds, a gap of exactly 0.5 does not. A distance of 0 welds nothing,
        // not even equal vertices.
        if (limit > static_cast<double>(distanceSquared)) return index;
    }
    return UNDEFINED_UINT;
}

uint32_t VertexWelder::addVertexToBucket(const Vector3<float>& vertex, uint32_t bucket)
{
    RVK_ASSERT(bucket < m_numBuckets);
    RVK_ASSERT(m_numBuckets == m_first.size());

    // The new node points to the former head and then becomes the head itself, so a chain runs
    // from the newest vertex to the oldest.
    m_nodes.push_back(Node{vertex, m_first[bucket]});

    const uint32_t index = static_cast<uint32_t>(m_nodes.size() - 1);
    m_first[bucket] = index;
    return index;
}

uint32_t VertexWelder::weldVertex(const Vector3<float>& vertex, bool* wasWelded)
{
    RVK_ASSERT(m_cellSize > 0 && m_numBuckets > 0);
    return weld(vertex, UNDEFINED_UINT, wasWelded);
}

uint32_t VertexWelder::weld(const Vector3<float>& vertex, uint32_t ownBucket, bool* wasWelded)
{

    const double vx = vertex.x(), vy = vertex.y(), vz = vertex.z();
    const int32_t lowX = cellCoordinate(vx - m_weldingDistance), highX = cellCoordinate(vx + m_weldingDistance);
    const int32_t lowY = cellCoordinate(vy - m_weldingDistance), highY = cellCoordinate(vy + m_weldingDistance);
    const int32_t lowZ = cellCoordinate(vz - m_weldingDistance), highZ = cellCoordinate(vz + m_weldingDistance);

    uint32_t prevBuckets[8];
    uint32_t numPrevBuckets = 0;
    // The counters are 64-bit because the upper cell may be INT32_MAX, where incrementing a 32-bit
    // counter would overflow before the loop could end.
    for (int64_t x = lowX; x <= highX; ++x)
    {
        for (int64_t y = lowY; y <= highY; ++y)
        {
            for (int64_t z = lowZ; z <= highZ; ++z)
            {
                const uint32_t bucket = calcGridCellBucket(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z));

                bool visited = false;
                // Neighbouring cells can hash to the same bucket; its chain is searched once. Two
                // cells on each of three axes give the limit of eight.
                for (uint32_t i = 0; i < numPrevBuckets; ++i)
                {
                    if (prevBuckets[i] == bucket)
                    {
                        visited = true;
                        break;
                    }
                }
                if (visited) continue;

                RVK_ASSERT(numPrevBuckets < 8);
                prevBuckets[numPrevBuckets++] = bucket;

                const uint32_t found = locateVertexInBucket(vertex, bucket);
                if (found != UNDEFINED_UINT)
                {
                    if (wasWelded) *wasWelded = true;
                    // The stored vertex keeps its position, so the result depends on input order.
                    // With distance 1 and x values 0, 0.9 and 1.8, the second welds to the first,
                    // but the third is 1.8 away from it and is stored anew.
                    return found;
                }
            }
        }
    }

    if (ownBucket == UNDEFINED_UINT) ownBucket = ownCellBucket(vertex);
    const uint32_t index = addVertexToBucket(vertex, ownBucket);
    if (wasWelded) *wasWelded = false;
    return index;
}

void VertexWelder::weldVertices(const Vector3<float>* vertices, size_t count, uint32_t* indices)
{
    RVK_ASSERT(m_cellSize > 0 && m_numBuckets > 0);
    RVK_ASSERT(count == 0 || (vertices && indices));

    // Two stages ahead: first the bucket head, then (once the head has arrived) the vertex it
    // names. Most neighbourhoods are the vertex's own cell, whose bucket is computed once and
    // kept in a ring. The fetches are only hints: the welding is the single-vertex one, in order.
    const size_t headDistance = 32;
    const size_t vertexDistance = 16;
    const size_t ringSize = 64;
    // A slot must survive from its computation until its vertex is welded, 32 steps later, so the
    // ring has to hold more than headDistance entries. At i = 40 the bucket of vertex 72 goes to
    // slot 8, whose earlier entry was used at i = 8.
    uint32_t ring[ringSize];

    const uint32_t* first = m_first.ptr();
    for (size_t k = 0; k < headDistance && k < count; ++k)
    {
        ring[k] = ownCellBucket(vertices[k]);
        __builtin_prefetch(first + ring[k]);
    }

    for (size_t i = 0; i < count; ++i)
    {
        if (i + headDistance < count)
        {
            const uint32_t bucket = ownCellBucket(vertices[i + headDistance]);
            ring[(i + headDistance) % ringSize] = bucket;
            __builtin_prefetch(first + bucket);
        }
        if (i + vertexDistance < count)
        {
            // Welding the vertices in between may still change this head. That only wastes a
            // prefetch, since weld reads the chain afresh.
            const uint32_t head = first[ring[(i + vertexDistance) % ringSize]];
            if (head != UNDEFINED_UINT)
            {
                __builtin_prefetch(m_nodes.data() + head);
            }
        }
        indices[i] = weld(vertices[i], ring[i % ringSize], nullptr);
    }
}

uint32_t VertexWelder::vertexCount() const
{
    return static_cast<uint32_t>(m_nodes.size());
}

// The reference points into the node array and can dangle once another vertex is stored.
const Vector3<float>& VertexWelder::vertex(uint32_t index) const
{
    RVK_ASSERT(index < vertexCount());
    return m_nodes[index].vertex;
}

// Element i is the vertex with index i, so the indices returned by welding address this array
// directly.
ref<Array<Vector3<float>>> VertexWelder::createVertexArray() const
{
    ref<Array<Vector3<float>>> result = new Array<Vector3<float>>;
    if (!m_nodes.empty())
    {
        result->resize(m_nodes.size());
        for (size_t i = 0; i < m_nodes.size(); ++i) (*result)[i] = m_nodes[i].vertex;
    }
    return result;
}

}  // namespace rvk
