#pragma once

#include <cstddef>
#include <vector>

#include "LowerBlockRef_p.h"
#include "GeometryBlock.h"

class WQFxGeometryState;

namespace tov {
namespace wqfx {

class GeometryBlockPrivate
{
public:
    explicit GeometryBlockPrivate(size_t geometryCountPerState);
    // Asserts "block".
    explicit GeometryBlockPrivate(WQFxGeometryBlock* block);
    virtual ~GeometryBlockPrivate();

    WQFxGeometryBlock* geometryBlock() const { return m_geometryBlock; }

    size_t partCount(size_t geometryIndex, size_t stateIndex) const;
    std::vector<int> elementBlockIds(size_t geometryIndex, size_t stateIndex) const;
    bool setElementBlocksForState(size_t geometryIndex, const std::vector<int>& elementBlockIds, int stateId,
                                  const std::vector<int>& partIds);
    bool addElementBlockForState(size_t geometryIndex, int elementBlockId, int stateId, int partId);
    bool checkValidity() const;

private:
    // The record of exactly that state id, appended when missing; null when the block refuses it.
    WQFxGeometryState* stateForId(int stateId);
    // Null, after logging, when the block layer yields no record.
    const WQFxGeometryState* stateAt(size_t stateIndex) const;

    LowerBlockRef<WQFxGeometryBlock> m_geometryBlock;
};

}  // namespace wqfx
}  // namespace tov
