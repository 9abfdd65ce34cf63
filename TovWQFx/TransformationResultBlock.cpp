/*
 * Public face of a transformation result, which forwards each call to a private object holding the
 * lower-level block. Only the block id lives in the base class, and only the validity check adds
 * logic of its own. A writer adds values block ids under a state id and sets a result id, and the
 * check refuses the block until both are there.
 */
#include "TransformationResultBlock.h"

#include "Log_p.h"
#include "TransformationResultBlock_p.h"
#include "WQOWQFxTransformationBlocks.h"

namespace tov {
namespace wqfx {

TransformationResultBlock::TransformationResultBlock(int blockId)
    : Block(blockId), m_private(new TransformationResultBlockPrivate(blockId))
{
}

// The id goes to the base class alone and the block to the private object alone; nothing here
// compares the two, so the caller must pass a matching pair.
TransformationResultBlock::TransformationResultBlock(WQFxTransformationResultsBlock* block, int blockId)
    : Block(blockId), m_private(new TransformationResultBlockPrivate(block))
{
}

TransformationResultBlock::~TransformationResultBlock()
{
    // The header only forward declares the private class, so the delete has to stand here, where
    // the type is complete.
    delete m_private;
}

Str TransformationResultBlock::name() const
{
    return m_private->name();
}

void TransformationResultBlock::setName(const Str& name)
{
    m_private->setName(name);
}

int TransformationResultBlock::resultId() const
{
    return m_private->resultId();
}

void TransformationResultBlock::setResultId(int resultId)
{
    m_private->setResultId(resultId);
}

size_t TransformationResultBlock::stateCount() const
{
    return m_private->stateCount();
}

size_t TransformationResultBlock::stateIndex(int stateId) const
{
    return m_private->stateIndex(stateId);
}

int TransformationResultBlock::stateId(size_t stateIndex) const
{
    return m_private->stateId(stateIndex);
}

std::vector<int> TransformationResultBlock::transformationResultValuesBlocks(size_t stateIndex) const
{
    return m_private->transformationResultValuesBlocks(stateIndex);
}

int TransformationResultBlock::transformationResultValuesBlockCount(size_t stateIndex) const
{
    return m_private->transformationResultValuesBlockCount(stateIndex);
}

bool TransformationResultBlock::addTransformationResultValuesBlock(int transformationResultValuesBlockId, int stateId)
{
    return m_private->addTransformationResultValuesBlock(transformationResultValuesBlockId, stateId);
}

bool TransformationResultBlock::setTransformationResultValuesBlocks(
    const std::vector<int>& transformationResultValuesBlockIds, int stateId)
{
    // The second argument names the state, as in addTransformationResultValuesBlock: the whole
    // list is kept.
    return m_private->setTransformationResultValuesBlocks(transformationResultValuesBlockIds,
                                                          transformationResultValuesBlockIds.size(), stateId);
}

// Stops at the first failure: with no states and no result id, only the missing states are logged.
// The base check runs once both tests have passed.
bool TransformationResultBlock::checkValidity() const
{
    if (m_private->stateCount() == 0)
    {
        TOV_WQFX_LOG_ERROR(
            rvk::String("No states defined on transformation result block (block id %1).").arg(blockId()));
        return false;
    }
    // Exactly -1 counts as unset; another negative id such as -2 gets past this test.
    if (m_private->resultId() == -1)
    {
        TOV_WQFX_LOG_ERROR(
            rvk::String("No result id defined for transformation result block (block id %1).").arg(blockId()));
        return false;
    }
    return Block::checkValidity();
}

// The conversion to the base pointer needs the complete lower class, hence the include of its
// header above.
WQFxBlock* TransformationResultBlock::wqfxBlock() const
{
    return m_private->transformationResultBlock();
}

}  // namespace wqfx
}  // namespace tov
