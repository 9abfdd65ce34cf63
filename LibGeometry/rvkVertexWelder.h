#pragma once

#include "rvkArray.h"
#include "rvkVector3.h"

#include <cstdint>
#include <vector>

namespace rvk {

// Merges vertices closer together than a welding distance, by spatial hashing: a grid of cubic
// cells more than twice the welding distance wide, hashed into a fixed number of buckets, each
// a chain of the vertices stored in it. A lookup searches at most eight buckets and returns the
// first stored vertex within the distance in that order, not necessarily the nearest.
class VertexWelder
{
public:
    VertexWelder();

    // Once, before the first vertex.
    void initialize(double weldingDistance, double cellSize, uint32_t numBuckets);
    void reserveVertices(uint32_t vertexCount);

    // Index of the stored vertex this one is welded to, or of the vertex newly stored.
    uint32_t weldVertex(const Vector3<float>& vertex, bool* wasWelded = nullptr);
    // Welds the vertices in order, with the same results as weldVertex on each, and writes
    // their indices. Looks ahead to fetch the buckets of later vertices while welding: much
    // faster than single calls for large inputs, whose buckets are rarely in the cache.
    void weldVertices(const Vector3<float>* vertices, size_t count, uint32_t* indices);

    uint32_t vertexCount() const;
    const Vector3<float>& vertex(uint32_t index) const;
    ref<Array<Vector3<float>>> createVertexArray() const;

private:
    int32_t cellCoordinate(double value) const;
    uint32_t calcGridCellBucket(int32_t x, int32_t y, int32_t z) const;
    uint32_t ownCellBucket(const Vector3<float>& vertex) const;
    // ownBucket: the bucket of the vertex's own cell, or UNDEFINED_UINT to compute it when needed.
    uint32_t weld(const Vector3<float>& vertex, uint32_t ownBucket, bool* wasWelded);
    uint32_t locateVertexInBucket(const Vector3<float>& vertex, uint32_t bucket) const;
    uint32_t addVertexToBucket(const Vector3<float>& vertex, uint32_t bucket);

    double m_weldingDistance;
    double m_cellSize;
    uint32_t m_numBuckets;
    Array<unsigned int> m_first;
    // A stored vertex and the next (older) vertex of its bucket side by side: a search step
    // touches one cache line.
    struct Node
    {
        Vector3<float> vertex;
        uint32_t next;
    };
    std::vector<Node> m_nodes;
};

}  // namespace rvk
