#pragma once

#include <cstddef>
#include <vector>

#include "LowerBlockRef_p.h"
#include "NodeBlock.h"

class WQFxNodeBlock;

namespace tov {
namespace wqfx {

class NodeBlockPrivate
{
public:
    NodeBlockPrivate(int blockId, bool withNodeIds);
    // The id flag of a read block is whether the file gave it ids.
    NodeBlockPrivate(WQFxNodeBlock* block, int blockId);
    virtual ~NodeBlockPrivate();

    WQFxNodeBlock* nodeBlock() const { return m_nodeBlock; }

    size_t nodeCount() const;
    std::vector<Vec3f> nodes() const;
    std::vector<int> nodeIds() const;

    bool setNodes(const std::vector<float>& coordinates, const std::vector<int>& nodeIds);
    bool setNodes(const std::vector<Vec3f>& coordinates, const std::vector<int>& nodeIds);
    bool allocateNodes(size_t nodeCount);
    bool addNode(const Vec3f& node, int nodeId);

private:
    // False, with a message, for a count the lower block cannot hold or ids too few for it.
    bool checkCounts(size_t nodeCount, size_t idCount) const;

    LowerBlockRef<WQFxNodeBlock> m_nodeBlock;
    bool m_withNodeIds;
    int m_blockId;
};

}  // namespace wqfx
}  // namespace tov
