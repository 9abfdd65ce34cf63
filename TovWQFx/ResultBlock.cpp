/*
 * Forwards the public result block calls to a ResultBlockPrivate and decides whether the block is
 * complete enough to be valid. A block made for writing starts out incomplete: it needs a result
 * id and at least one state, given in either order, before checkValidity can pass. Adding value
 * blocks for a state id is what creates a state.
 */
#include "ResultBlock.h"

#include "Block_p.h"
#include "Log_p.h"
#include "ResultBlock_p.h"
#include "WQOWQFxResultBlock.h"

namespace tov {
namespace wqfx {

// The Block base is constructed before m_private, so blockPrivate() can already be handed to
// makeWritablePart here. The private part is made inside the lambda, which lets makeWritablePart
// run its construction and the error checks in it.
ResultBlock::ResultBlock(int blockId, ResultType type, ResultMapping mapping)
    : Block(blockId),
      m_private(makeWritablePart(blockPrivate(), [&] { return new ResultBlockPrivate(blockId, type, mapping); }))
{
}

// A block that was read is wrapped directly, without makeWritablePart, as its type and mapping are
// not checked here.
ResultBlock::ResultBlock(WQFxResultBlock* block, int blockId)
    : Block(blockId), m_private(new ResultBlockPrivate(block))
{
}

ResultBlock::~ResultBlock()
{
    delete m_private;
}

Str ResultBlock::name() const
{
    return m_private->name();
}

void ResultBlock::setName(const Str& name)
{
    m_private->setName(name);
}

int ResultBlock::resultId() const
{
    return m_private->resultId();
}

void ResultBlock::setResultId(int resultId)
{
    m_private->setResultId(resultId);
}

bool ResultBlock::relativeDisplacementResults() const
{
    return m_private->relativeDisplacementResults();
}

void ResultBlock::setRelativeDisplacementResults(bool relativeDisplacementResults)
{
    m_private->setRelativeDisplacementResults(relativeDisplacementResults);
}

float ResultBlock::defaultDisplacementScaleFactor() const
{
    return m_private->defaultDisplacementScaleFactor();
}

void ResultBlock::setDefaultDisplacementScaleFactor(float scaleFactor)
{
    m_private->setDefaultDisplacementScaleFactor(scaleFactor);
}

ResultBlock::ResultType ResultBlock::type() const
{
    return m_private->type();
}

ResultBlock::ResultMapping ResultBlock::mapping() const
{
    return m_private->mapping();
}

size_t ResultBlock::stateCount() const
{
    return m_private->stateCount();
}

// The result for an unknown state can be passed on without a test: the largest size_t lies beyond
// every position, so resultValuesBlocks(stateIndex(7)) is empty and stateId(stateIndex(7)) is -1
// when no record has state 7.
size_t ResultBlock::stateIndex(int stateId) const
{
    return m_private->stateIndex(stateId);
}

int ResultBlock::stateId(size_t stateIndex) const
{
    return m_private->stateId(stateIndex);
}

std::vector<int> ResultBlock::resultValuesBlocks(size_t stateIndex) const
{
    return m_private->resultValuesBlocks(stateIndex);
}

bool ResultBlock::addResultValuesBlock(int resultValuesBlockId, int stateId)
{
    return m_private->addResultValuesBlock(resultValuesBlockId, stateId);
}

bool ResultBlock::setResultValuesBlocks(const std::vector<int>& resultValuesBlockIds, int stateId)
{
    // The second argument names the state, like addResultValuesBlock's: the whole list is kept.
    return m_private->setResultValuesBlocks(resultValuesBlockIds, resultValuesBlockIds.size(), stateId);
}

// Stops at the first failure, so a block lacking both states and a result id logs only the missing
// states. The checks of the base class run last, once both are present.
bool ResultBlock::checkValidity() const
{
    if (m_private->stateCount() == 0)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("No states defined on result block (block id %1).").arg(blockId()));
        return false;
    }
    // -1 stands for an id not set yet, so passing -1 to setResultId makes the block invalid again.
    if (m_private->resultId() == -1)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("No result id defined for result block (block id %1).").arg(blockId()));
        return false;
    }
    return Block::checkValidity();
}

WQFxBlock* ResultBlock::wqfxBlock() const
{
    return m_private->wqfxResultBlock();
}

}  // namespace wqfx
}  // namespace tov
