/*
 * Forwards the public node block calls to a NodeBlockPrivate, which does the work on the lower
 * block. Calls that change the nodes do not go there directly: they pass their work as a lambda to
 * giveData, together with the block's private part and a flag. That flag is true for the calls
 * that replace or empty the whole content and false for addNode, which extends it. Reads go
 * straight through.
 */
#include "NodeBlock.h"

#include "Block_p.h"
#include "NodeBlock_p.h"
#include "WQOWQFxNodeBlock.h"

namespace tov {
namespace wqfx {

NodeBlock::NodeBlock(int blockId, bool withNodeIds)
    : Block(blockId), m_private(new NodeBlockPrivate(blockId, withNodeIds))
{
}

NodeBlock::NodeBlock(WQFxNodeBlock* block, int blockId) : Block(blockId), m_private(new NodeBlockPrivate(block, blockId))
{
}

// Deleting the private part gives back its reference on the lower block, so a pointer obtained
// from wqfxBlock() must not be relied on afterwards without a reference of its own.
NodeBlock::~NodeBlock()
{
    delete m_private;
}

size_t NodeBlock::nodeCount() const
{
    return m_private->nodeCount();
}

std::vector<Vec3f> NodeBlock::nodes() const
{
    return m_private->nodes();
}

std::vector<int> NodeBlock::nodeIds() const
{
    return m_private->nodeIds();
}

bool NodeBlock::setNodes(const std::vector<float>& nodes, const std::vector<int>& nodeIds)
{
    return giveData(blockPrivate(), "nodes", true, [&] { return m_private->setNodes(nodes, nodeIds); });
}

bool NodeBlock::setNodes(const std::vector<Vec3f>& nodes, const std::vector<int>& nodeIds)
{
    return giveData(blockPrivate(), "nodes", true, [&] { return m_private->setNodes(nodes, nodeIds); });
}

bool NodeBlock::allocateNodes(size_t nodeCount)
{
    // Leaves the block without nodes, ready for as many.
    return giveData(blockPrivate(), "nodes", true, [&] { return m_private->allocateNodes(nodeCount); });
}

bool NodeBlock::addNode(float x, float y, float z, int nodeId)
{
    return addNode(Vec3f(x, y, z), nodeId);
}

bool NodeBlock::addNode(const Vec3f& node, int nodeId)
{
    return giveData(blockPrivate(), "nodes", false, [&] { return m_private->addNode(node, nodeId); });
}

WQFxBlock* NodeBlock::wqfxBlock() const
{
    return m_private->nodeBlock();
}

}  // namespace wqfx
}  // namespace tov
