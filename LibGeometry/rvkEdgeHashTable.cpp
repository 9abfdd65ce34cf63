/*
 * Stores edges at positions shared by the key, mark and chain-link sequences, while the bucket
 * heads point into them. Callers set a bucket count above zero before the first find or append,
 * because choosing a bucket takes a remainder by it. Positions stay fixed, since edges are
 * appended and never erased.
 */
#include "rvkEdgeHashTable.h"

#include "rvkArray.h"
#include "rvkSystem.h"
#include "rvkVector3.h"

namespace rvk {

EdgeHashTable::EdgeHashTable() : m_numBuckets(0)
{
}

void EdgeHashTable::setBucketCount(uint32_t numBuckets)
{
    if (m_first.empty())
    {
        // Memory is reserved and advised before resize writes to the buckets.
        m_first.reserve(numBuckets);
        System::adviseHugePages(m_first.data(), m_first.capacity() * sizeof(uint32_t));
    }
    m_numBuckets = numBuckets;
    m_first.resize(numBuckets, UNDEFINED_UINT);
}

void EdgeHashTable::reserveEdges(size_t additionalEdges)
{
    // New tables are filled right after: fewer, larger page faults.
    if (reserveAdditional(m_next, additionalEdges))
    {
        System::adviseHugePages(m_next.data(), m_next.capacity() * sizeof(uint32_t));
    }
    if (reserveAdditional(m_edgeKeys, additionalEdges))
    {
        System::adviseHugePages(m_edgeKeys.data(), m_edgeKeys.capacity() * sizeof(int64_t));
    }
    if (reserveAdditional(m_marks, additionalEdges))
    {
        System::adviseHugePages(m_marks.data(), m_marks.capacity() * sizeof(uint32_t));
    }
}

uint32_t EdgeHashTable::find(const EdgeKey& edge) const
{
    const int64_t keyVal = edge.toKeyVal();
    for (uint32_t e = m_first[bucketOf(edge)]; e != UNDEFINED_UINT; e = m_next[e])
    {
        if (m_edgeKeys[e] == keyVal) return e;
    }
    return UNDEFINED_UINT;
}

// Duplicates are not looked for here, so call find first. With 5 buckets, edges (2,7) and (7,9)
// both land in bucket 2: if they are the first two edges, the second gets position 1, links to
// position 0 and becomes the head.
void EdgeHashTable::append(const EdgeKey& edge, uint32_t mark)
{
    const uint32_t bucket = bucketOf(edge);
    RVK_ASSERT(bucket < m_numBuckets);
    RVK_ASSERT(m_numBuckets == m_first.size());
    m_edgeKeys.push_back(edge.toKeyVal());
    m_marks.push_back(mark);
    m_next.push_back(m_first[bucket]);
    RVK_ASSERT(m_edgeKeys.size() == m_next.size());
    RVK_ASSERT(m_marks.size() == m_next.size());
    m_first[bucket] = static_cast<uint32_t>(m_edgeKeys.size() - 1);
}

ref<Array<unsigned int>> EdgeHashTable::lineIndices(uint32_t hiddenMark) const
{
    ref<Array<unsigned int>> lines = new Array<unsigned int>;
    const size_t numEdgeKeys = m_edgeKeys.size();
    RVK_ASSERT(numEdgeKeys == m_marks.size());
    if (numEdgeKeys == 0) return lines;

    // Two indices per edge is the most that can be needed; hidden edges make it less.
    lines->reserve(2 * numEdgeKeys);
    for (size_t e = 0; e < numEdgeKeys; ++e)
    {
        if (m_marks[e] == hiddenMark) continue;
        const EdgeKey edge = EdgeKey::fromKeyVal(m_edgeKeys[e]);
        lines->add(edge.index1());
        lines->add(edge.index2());
    }
    lines->squeeze();
    return lines;
}

}  // namespace rvk
