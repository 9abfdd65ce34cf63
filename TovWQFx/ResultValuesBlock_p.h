#pragma once

#include <vector>

#include "LowerBlockRef_p.h"
#include "ResultValuesBlock.h"

class WQArray;

namespace tov {
namespace wqfx {

class ResultValuesBlockPrivate
{
public:
    ResultValuesBlockPrivate(int blockId, ResultValuesBlock::ResultValueDimension dimension, bool mapToItemIds);
    explicit ResultValuesBlockPrivate(WQFxResultValuesBlock* block);
    virtual ~ResultValuesBlockPrivate();

    WQFxResultValuesBlock* resultValuesBlock() const { return m_resultValuesBlock; }

    int mapToBlockId() const;
    bool setMapToBlockId(int blockId, Block::BlockType blockType);
    std::vector<int> mapToItemIds() const;
    bool hasMapToItemIds() const;
    ResultValuesBlock::ResultValueDimension dimension() const;
    std::vector<float> resultValues() const;
    bool setResultValues(const std::vector<float>& resultValues, const std::vector<int>& mapToItemIds);
    bool allocateResultValues(int numResultValues);
    bool addResultValue1d(float value, int mapToItemId);
    bool addResultValue3d(float x, float y, float z, int mapToItemId);

    // The private part of the write-time check: reports a missing target, never fails.
    bool checkValidity(int blockId) const;

private:
    // Room for one more value (and its id) in what allocateResultValues reserved; otherwise logs
    // why, naming the call.
    bool hasRoomFor(const char* call, const WQArray* values, int mapToItemId) const;

    bool m_mapToItemIds;
    LowerBlockRef<WQFxResultValuesBlock> m_resultValuesBlock;
};

}  // namespace wqfx
}  // namespace tov
