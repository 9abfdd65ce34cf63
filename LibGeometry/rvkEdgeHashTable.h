#pragma once

#include "rvkEdgeKey.h"
#include "rvkObject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rvk {

template<typename T> class Array;

// Room for additional more items; true when the storage was reallocated. Grows at least
// geometrically, so that many small additions (the faces of a face list) stay linear overall.
template<typename T>
bool reserveAdditional(std::vector<T>& v, size_t additional)
{
    const size_t needed = v.size() + additional;
    if (needed <= v.capacity()) return false;
    v.reserve(needed > 2 * v.capacity() ? needed : 2 * v.capacity());
    return true;
}

// The edge table of the edge extractors: chained buckets held in flat sequences (bucket heads,
// chain links, keys and one mark per edge), no allocation per edge. An edge goes into the
// bucket of its smaller index modulo the bucket count, at the head of the chain; removing an
// edge only changes its mark.
class EdgeHashTable
{
public:
    EdgeHashTable();

    // New buckets start empty.
    void setBucketCount(uint32_t numBuckets);
    uint32_t bucketCount() const { return m_numBuckets; }
    void reserveEdges(size_t additionalEdges);

    // Position of the edge in the table, or UNDEFINED_UINT.
    uint32_t find(const EdgeKey& edge) const;
    void append(const EdgeKey& edge, uint32_t mark);
    uint32_t& mark(uint32_t position) { return m_marks[position]; }

    // lo, hi of every edge, in the order the edges were first added, except those marked hidden.
    ref<Array<unsigned int>> lineIndices(uint32_t hiddenMark) const;

private:
    uint32_t bucketOf(const EdgeKey& edge) const { return edge.index1() % m_numBuckets; }

    uint32_t m_numBuckets;
    std::vector<uint32_t> m_first;
    std::vector<uint32_t> m_next;
    std::vector<int64_t> m_edgeKeys;
    std::vector<uint32_t> m_marks;
};

}  // namespace rvk
