/*
 * Declares the part behind a result block that holds the lower WQFxResultBlock and works on it:
 * naming, display settings, and the result values block ids that belong to each state. It starts
 * either from an id, type and mapping or from an existing lower block. Ids are added under a state
 * id but read back by state index, so callers convert with stateIndex and stateId.
 */
#pragma once

#include <cstddef>
#include <vector>

#include "LowerBlockRef_p.h"
#include "ResultBlock.h"

namespace tov {
namespace wqfx {

class ResultBlockPrivate
{
public:
    ResultBlockPrivate(int blockId, ResultBlock::ResultType type, ResultBlock::ResultMapping mapping);
    explicit ResultBlockPrivate(WQFxResultBlock* block);
    virtual ~ResultBlockPrivate();

    WQFxResultBlock* wqfxResultBlock() const { return m_wqfxResultBlock; }

    Str name() const;
    void setName(const Str& name);
    int resultId() const;
    void setResultId(int resultId);
    bool relativeDisplacementResults() const;
    void setRelativeDisplacementResults(bool relativeDisplacementResults);
    float defaultDisplacementScaleFactor() const;
    void setDefaultDisplacementScaleFactor(float scaleFactor);
    ResultBlock::ResultType type() const;
    ResultBlock::ResultMapping mapping() const;

    size_t stateCount() const;
    size_t stateIndex(int stateId) const;
    int stateId(size_t stateIndex) const;
    std::vector<int> resultValuesBlocks(size_t stateIndex) const;

    bool addResultValuesBlock(int resultValuesBlockId, int stateId);
    // Takes at most blockCount ids from the front of the list.
    bool setResultValuesBlocks(const std::vector<int>& resultValuesBlockIds, size_t blockCount, int stateId);

private:
    // The one data member, so no second copy of the name, type or state lists is kept beside the
    // lower block.
    LowerBlockRef<WQFxResultBlock> m_wqfxResultBlock;
};

}  // namespace wqfx
}  // namespace tov
