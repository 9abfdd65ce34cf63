#pragma once

#include <cstddef>
#include <vector>

#include "Block.h"
#include "tovStr.h"

class WQFxTransformationResultsBlock;

namespace tov {
namespace wqfx {

class TransformationResultBlockPrivate;

// A named transformation result: per state, the ids of the transformation result values
// blocks that hold its matrices.
class TransformationResultBlock : public Block
{
public:
    // For writing: named "Transformation result <blockId>", without states or result id.
    explicit TransformationResultBlock(int blockId);
    // Around a block read from a file; takes one reference on it.
    TransformationResultBlock(WQFxTransformationResultsBlock* block, int blockId);
    ~TransformationResultBlock() override;

    Str name() const;
    void setName(const Str& name);
    int resultId() const;
    void setResultId(int resultId);

    // Reading addresses the per-state records by position, writing by state id.
    size_t stateCount() const;
    // The largest size_t when no record has the state id.
    size_t stateIndex(int stateId) const;
    // -1 when stateIndex is out of range.
    int stateId(size_t stateIndex) const;
    // Empty when stateIndex is out of range.
    std::vector<int> transformationResultValuesBlocks(size_t stateIndex) const;
    // -1 when stateIndex is out of range.
    int transformationResultValuesBlockCount(size_t stateIndex) const;

    bool addTransformationResultValuesBlock(int transformationResultValuesBlockId, int stateId = 1);
    // Replaces the whole list of the given state.
    bool setTransformationResultValuesBlocks(const std::vector<int>& transformationResultValuesBlockIds,
                                             int stateId = 1);

    bool checkValidity() const override;
    WQFxBlock* wqfxBlock() const override;

private:
    TransformationResultBlockPrivate* m_private;
};

}  // namespace wqfx
}  // namespace tov
