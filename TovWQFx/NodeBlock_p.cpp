/*
 * Copies node coordinates and ids between vectors and a lower node block. Reads call ensureItems
 * first, then let takeItems try to fill the result, and otherwise append the items that
 * handOutItems passes them. Writes check their counts, then call keepLowerData, and only after
 * that change the lower lists, so a refused count costs no existing node. Adding single nodes
 * needs an earlier allocateNodes, as addNode works only within reserved room. Whether ids are
 * stored along with the nodes depends on m_withNodeIds, which is settled at construction.
 */
#include "NodeBlock_p.h"

#include "Block_p.h"

#include <climits>
#include <cstddef>
#include <iterator>

#include "rvkAssert.h"
#include "rvkSystem.h"

#include "Log_p.h"
#include "WQOArray.h"
#include "WQOLinAlgebra.h"
#include "WQOVectorArray.h"
#include "WQOWQFxNodeBlock.h"

namespace tov {
namespace wqfx {

NodeBlockPrivate::NodeBlockPrivate(int blockId, bool withNodeIds)
    : m_nodeBlock(new WQFxNodeBlock(nullptr, blockId)), m_withNodeIds(withNodeIds), m_blockId(blockId)
{
    RVK_ASSERT(m_nodeBlock);
}

NodeBlockPrivate::NodeBlockPrivate(WQFxNodeBlock* block, int blockId)
    : m_nodeBlock(block), m_withNodeIds(false), m_blockId(blockId)
{
    RVK_ASSERT(block);
    // The flag governs later writes as well: a block read with ids expects ids from every setNodes
    // and addNode that follows.
    m_withNodeIds = m_nodeBlock->HasIDs();
}

NodeBlockPrivate::~NodeBlockPrivate() = default;

size_t NodeBlockPrivate::nodeCount() const
{
    return static_cast<size_t>(itemCount(m_nodeBlock, m_nodeBlock->GetNodes()));
}

namespace {

// Reads lower nodes as Vec3f, so that a vector is filled from them in one pass. It yields values,
// not references to nodes, so it is an input iterator only.
struct AsVec3f
{
    using iterator_category = std::input_iterator_tag;
    using value_type = Vec3f;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Vec3f;

    // Points straight into the lower array, so the iterator is usable only while that array stays
    // in place.
    const WQVectorFloat* node;

    Vec3f operator*() const { return Vec3f(node->x, node->y, node->z); }
    AsVec3f& operator++() { ++node; return *this; }
    AsVec3f operator++(int) { AsVec3f before = *this; ++node; return before; }
    bool operator==(AsVec3f other) const { return node == other.node; }
    bool operator!=(AsVec3f other) const { return node != other.node; }
};

}  // namespace

std::vector<Vec3f> NodeBlockPrivate::nodes() const
{
    std::vector<Vec3f> result;
    // When the items cannot be provided the result is empty, which the caller cannot tell from a
    // block without nodes.
    if (!ensureItems(m_nodeBlock, m_nodeBlock->GetNodes())) return result;
    // Asked for again after ensureItems, so the pointer used below is the one that holds after
    // that call.
    WQVectorFloatArray* coordinates = m_nodeBlock->GetNodes();
    if (takeItems(m_nodeBlock, coordinates, result)) return result;
    result.reserve(static_cast<size_t>(coordinates->GetNumItems()));
    // The vector's size is still 0 at this point, so the byte count comes from its capacity: for
    // 1000 nodes, at least 1000 * sizeof(Vec3f).
    prepareOutput(result.data(), result.capacity() * sizeof(Vec3f));
    // Each node is built once in place: resizing first would clear them all once more.
    handOutItems(m_nodeBlock, coordinates, [&](const WQVectorFloat* nodes, size_t count) {
        // Each call appends at the end, so the list may arrive in one run or in several. The
        // reserve above keeps these inserts from reallocating, which matters because an input
        // iterator does not let insert work out the length beforehand.
        result.insert(result.end(), AsVec3f{nodes}, AsVec3f{nodes + count});
    });
    return result;
}

std::vector<int> NodeBlockPrivate::nodeIds() const
{
    std::vector<int> result;
    // The null test covers a block that has no id list at all; it gives an empty vector, as a
    // failed ensureItems does.
    if (!ensureItems(m_nodeBlock, m_nodeBlock->GetNodeIDs()) || !m_nodeBlock->GetNodeIDs()) return result;
    WQIntArray* ids = m_nodeBlock->GetNodeIDs();
    if (!ids || ids->GetNumItems() < 1 || takeItems(m_nodeBlock, ids, result)) return result;
    result.reserve(static_cast<size_t>(ids->GetNumItems()));
    handOutItems(m_nodeBlock, ids, [&](const int* values, size_t count) { result.insert(result.end(), values, values + count); });
    return result;
}

// Counts are limited to INT_MAX because the callers cast them to int for the lower block. Ids are
// compared only if the block carries them: 8 ids for 10 nodes are refused, 12 ids for 10 nodes
// pass and the callers use the first 10.
bool NodeBlockPrivate::checkCounts(size_t nodeCount, size_t idCount) const
{
    if (nodeCount > static_cast<size_t>(INT_MAX))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Node count %1 is more than a node block can hold. (block id %2)")
                               .arg(static_cast<unsigned long long>(nodeCount))
                               .arg(m_blockId));
        return false;
    }
    if (m_withNodeIds && idCount < nodeCount)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Too few node ids given: %1 ids for %2 nodes. (block id %3)")
                               .arg(static_cast<unsigned long long>(idCount))
                               .arg(static_cast<unsigned long long>(nodeCount))
                               .arg(m_blockId));
        return false;
    }
    return true;
}

bool NodeBlockPrivate::setNodes(const std::vector<float>& coordinates, const std::vector<int>& nodeIds)
{
    // Ids must be given exactly when the block was made to carry them.
    RVK_ASSERT((!nodeIds.empty() && m_withNodeIds) || (nodeIds.empty() && !m_withNodeIds));
    if (coordinates.empty())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given pointer to node coordinates was NULL. (block id %1)").arg(m_blockId));
        RVK_ASSERT(!coordinates.empty());
    }

    // Integer division drops an incomplete triplet: 7 floats make 2 nodes, and the last float is
    // not read.
    const size_t count = coordinates.size() / 3;
    if (!checkCounts(count, nodeIds.size())) return false;
    // This and the count check have to come before Free, since after it the old nodes are gone and
    // a refusal could no longer leave them in place.
    if (!keepLowerData(m_nodeBlock)) return false;

    // A set replaces the whole list: nodes left over from before would no longer match the ids.
    m_nodeBlock->GetNodes()->Free();
    // The count passed is in nodes, not floats. A block without ids passes null, so an id list
    // given to it is not stored.
    return m_nodeBlock->SetNodes(coordinates.data(), static_cast<int>(count), m_withNodeIds ? nodeIds.data() : nullptr);
}

bool NodeBlockPrivate::setNodes(const std::vector<Vec3f>& coordinates, const std::vector<int>& nodeIds)
{
    RVK_ASSERT((!nodeIds.empty() && m_withNodeIds) || (nodeIds.empty() && !m_withNodeIds));
    if (coordinates.empty())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given pointer to node coordinates was NULL. (block id %1)").arg(m_blockId));
        RVK_ASSERT(!coordinates.empty());
    }

    const size_t count = coordinates.size();
    if (!checkCounts(count, nodeIds.size())) return false;
    if (!keepLowerData(m_nodeBlock)) return false;
    const int n = static_cast<int>(count);

    // The new coordinates are gathered in a separate array first, so the old list is freed only
    // when its replacement is complete.
    WQVectorFloatArray nodeArray;
    nodeArray.Allocate(n, -1, true);
    for (int i = 0; i < n; i++)
    {
        const Vec3f& node = coordinates[static_cast<size_t>(i)];
        nodeArray.Set(i, node.x(), node.y(), node.z());
    }

    // One id per node: surplus ids would make the written id list disagree with the nodes.
    WQIntArray idArray;
    // Only the first n ids are taken: with 3 nodes and 5 ids, the last two stay out.
    if (m_withNodeIds) idArray.SetData(nodeIds.data(), n, 0);

    m_nodeBlock->GetNodes()->Free();
    return m_nodeBlock->SetNodes(nodeArray, m_withNodeIds ? &idArray : nullptr);
}

bool NodeBlockPrivate::allocateNodes(size_t nodeCount)
{
    if (nodeCount < 1)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("allocateNodes(0) reserves no room: give the number of nodes to add, 1 or more. "
                                       "(block id %1)")
                               .arg(m_blockId));
        return false;
    }
    // No ids are known yet, as they come one by one with addNode. Passing the node count for both
    // makes the id test pass and leaves only the upper limit to check.
    if (!checkCounts(nodeCount, nodeCount)) return false;
    if (!keepLowerData(m_nodeBlock)) return false;
    // Covers the three coordinates only, 12 bytes with a 4-byte float; ids are not part of this
    // figure.
    const unsigned int bytesPerNode = 3 * sizeof(float);
    return reserveItems(nodeCount, bytesPerNode, "nodes", m_blockId,
                        [&] { return m_nodeBlock->AllocateNodes(static_cast<int>(nodeCount), m_withNodeIds); });
}

bool NodeBlockPrivate::addNode(const Vec3f& node, int nodeId)
{
    // An id of 0 or more goes with a block that carries ids; a negative one, such as the public
    // default -1, goes with a block that does not.
    RVK_ASSERT(((nodeId >= 0) && m_withNodeIds) || ((nodeId < 0) && !m_withNodeIds));
    if (!keepLowerData(m_nodeBlock)) return false;
    const WQVectorFloatArray* nodes = m_nodeBlock->GetNodes();
    const WQIntArray* ids = m_nodeBlock->GetNodeIDs();
    // The lower block adds only into room reserved ahead, and would keep a node without its id.
    if (nodes->GetNumAllocated() < 1 || (nodeId >= 0 && !ids))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("addNode has no room for the node: allocate the nodes first with "
                                       "allocateNodes(count). (block id %1)")
                               .arg(m_blockId));
        return false;
    }
    // Room is used up when the items reach the allocated count: with room for exactly 3 nodes, the
    // calls that find 0, 1 or 2 items go on and the fourth, finding 3, is refused. The id list can
    // be used here without a null test because the check above has already turned away an id
    // without a list.
    if (nodes->GetNumItems() >= nodes->GetNumAllocated() ||
        (nodeId >= 0 && ids->GetNumItems() >= ids->GetNumAllocated()))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("addNode has no room for another node: the block holds the %1 nodes it has room "
                                       "for. Reserve the whole count with allocateNodes(count) before adding (it "
                                       "empties the block), or give every node with setNodes. (block id %2)")
                               .arg(nodes->GetNumItems())
                               .arg(m_blockId));
        return false;
    }
    const WQVectorFloat lowerNode(WQVector(node.x(), node.y(), node.z()));
    return m_nodeBlock->AddNode(lowerNode, nodeId);
}

}  // namespace wqfx
}  // namespace tov
