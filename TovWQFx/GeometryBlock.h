#pragma once

#include <cstddef>
#include <vector>

#include "Block.h"

class WQFxGeometryBlock;

namespace tov {
namespace wqfx {

class GeometryBlockPrivate;

// Which element blocks make up each geometry, per state. Getters take state indices (positions
// in creation order), setters take state ids. Built for writing, the block always has id 1.
class GeometryBlock : public Block
{
public:
    explicit GeometryBlock(size_t geometryCountPerState);
    // Around a lower block the database has read; takes one reference on it.
    GeometryBlock(WQFxGeometryBlock* block, int blockId);
    ~GeometryBlock() override;

    size_t geometryCountPerState() const;
    size_t stateCount() const;
    size_t partCount(size_t geometryIndex, size_t stateIndex) const;
    std::vector<int> elementBlockIds(size_t geometryIndex, size_t stateIndex) const;

    // The forms without a state id write state 1, which the file format applies to every
    // state while it is the only one. An empty partIds gives every part no part id.
    bool setElementBlocks(size_t geometryIndex, const std::vector<int>& elementBlockIds, const std::vector<int>& partIds);
    bool addElementBlock(size_t geometryIndex, int elementBlockId, int partId);
    // Replaces the part list of one geometry in one state.
    bool setElementBlocksForState(size_t geometryIndex, const std::vector<int>& elementBlockIds, int stateId,
                                  const std::vector<int>& partIds);
    // Appends one part; a negative part id means none.
    bool addElementBlockForState(size_t geometryIndex, int elementBlockId, int stateId, int partId);

    // Requires a state, and the same part counts and part ids in every state.
    bool checkValidity() const override;
    WQFxBlock* wqfxBlock() const override;

private:
    GeometryBlock(const GeometryBlock&) = delete;
    GeometryBlock& operator=(const GeometryBlock&) = delete;

    GeometryBlockPrivate* m_private;
};

}  // namespace wqfx
}  // namespace tov
