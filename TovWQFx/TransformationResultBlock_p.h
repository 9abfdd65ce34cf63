/*
 * Private side of a transformation result: owns the reference to the lower-level block that the
 * public class forwards to. State ids and state positions are both plain integers here, so take
 * care which one a method wants: getters expect a position from stateIndex, the two writers a
 * state id.
 */
#pragma once

#include <cstddef>
#include <vector>

#include "LowerBlockRef_p.h"
#include "TransformationResultBlock.h"

namespace tov {
namespace wqfx {

class TransformationResultBlockPrivate
{
public:
    // Creates a new lower block, whereas the other constructor wraps one that exists already.
    explicit TransformationResultBlockPrivate(int blockId);
    explicit TransformationResultBlockPrivate(WQFxTransformationResultsBlock* block);
    virtual ~TransformationResultBlockPrivate();

    WQFxTransformationResultsBlock* transformationResultBlock() const { return m_wqfxTransformationResultBlock; }

    Str name() const;
    void setName(const Str& name);
    int resultId() const;
    void setResultId(int resultId);

    size_t stateCount() const;
    size_t stateIndex(int stateId) const;
    int stateId(size_t stateIndex) const;
    std::vector<int> transformationResultValuesBlocks(size_t stateIndex) const;
    int transformationResultValuesBlockCount(size_t stateIndex) const;

    // The default state id of 1 exists only in the public class; here it must be given.
    bool addTransformationResultValuesBlock(int transformationResultValuesBlockId, int stateId);
    // Takes at most numBlocks ids from the front of the list.
    bool setTransformationResultValuesBlocks(const std::vector<int>& transformationResultValuesBlockIds,
                                             size_t numBlocks, int stateId);

private:
    LowerBlockRef<WQFxTransformationResultsBlock> m_wqfxTransformationResultBlock;
};

}  // namespace wqfx
}  // namespace tov
