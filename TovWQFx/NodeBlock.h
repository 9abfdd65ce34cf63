#pragma once

#include <cstddef>
#include <vector>

#include "Block.h"
#include "tovVectors.h"

class WQFxNodeBlock;

namespace tov {
namespace wqfx {

class NodeBlockPrivate;

// Node coordinates in single precision, optionally with one node id per node. Filled either at
// once (setNodes) or by reserving room (allocateNodes) and adding node by node (addNode).
class NodeBlock : public Block
{
public:
    // A block for writing; withNodeIds says whether every node the caller gives carries an id.
    NodeBlock(int blockId, bool withNodeIds);
    // Wraps a block read from a file; takes one reference on it.
    NodeBlock(WQFxNodeBlock* block, int blockId);
    ~NodeBlock() override;

    size_t nodeCount() const;
    std::vector<Vec3f> nodes() const;
    std::vector<int> nodeIds() const;

    // Replace every node (and id) of the block. Coordinates come as x, y, z triplets; surplus
    // floats and surplus ids are ignored, too few ids are refused.
    bool setNodes(const std::vector<float>& nodes, const std::vector<int>& nodeIds = std::vector<int>());
    bool setNodes(const std::vector<Vec3f>& nodes, const std::vector<int>& nodeIds = std::vector<int>());

    // Empties the block and reserves room for addNode, which never grows it.
    bool allocateNodes(size_t nodeCount);
    bool addNode(float x, float y, float z, int nodeId = -1);
    bool addNode(const Vec3f& node, int nodeId = -1);

    WQFxBlock* wqfxBlock() const override;

private:
    NodeBlock(const NodeBlock&) = delete;
    NodeBlock& operator=(const NodeBlock&) = delete;

    NodeBlockPrivate* m_private;
};

}  // namespace wqfx
}  // namespace tov
