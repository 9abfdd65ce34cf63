/*
 * Forwards the public calls on states and groups to StateInfoBlockPrivate, which holds the lower
 * block and does the checking. Callers reach entries by index, from 0 up to stateCount() or
 * groupCount(), and stateIndex turns a state id into such an index. Adding reports failure through
 * its bool result, while a getter given a bad index returns a fallback value. The validity check
 * is the one call that adds a rule here.
 */
#include "StateInfoBlock.h"

#include "Log_p.h"
#include "StateInfoBlock_p.h"
#include "WQOWQFxStateInfoBlock.h"

namespace tov {
namespace wqfx {

// The id 1 given to Block is the same one the private part gives to the lower block it creates;
// change both together.
StateInfoBlock::StateInfoBlock() : Block(1), m_private(new StateInfoBlockPrivate()) {}

StateInfoBlock::StateInfoBlock(WQFxStateInfoBlock* block, int blockId)
    : Block(blockId), m_private(new StateInfoBlockPrivate(block))
{
}

StateInfoBlock::~StateInfoBlock()
{
    delete m_private;
}

bool StateInfoBlock::addStateInfo(int stateId, const Str& name, float referenceValue,
                                  ReferenceValueType referenceValueType)
{
    return m_private->addStateInfo(stateId, name, referenceValue, referenceValueType);
}

size_t StateInfoBlock::stateCount() const
{
    return m_private->stateCount();
}

size_t StateInfoBlock::stateIndex(int stateId) const
{
    return m_private->stateIndex(stateId);
}

int StateInfoBlock::stateId(size_t stateIndex) const
{
    return m_private->stateId(stateIndex);
}

Str StateInfoBlock::stateName(size_t stateIndex) const
{
    return m_private->stateName(stateIndex);
}

float StateInfoBlock::stateReferenceValue(size_t stateIndex) const
{
    return m_private->stateReferenceValue(stateIndex);
}

StateInfoBlock::ReferenceValueType StateInfoBlock::stateReferenceValueType(size_t stateIndex) const
{
    return m_private->stateReferenceValueType(stateIndex);
}

bool StateInfoBlock::addGroupInfo(int groupId, const Str& name, const std::vector<int>& stateIds)
{
    return m_private->addGroupInfo(groupId, name, stateIds);
}

size_t StateInfoBlock::groupCount() const
{
    return m_private->groupCount();
}

int StateInfoBlock::groupId(size_t groupIndex) const
{
    return m_private->groupId(groupIndex);
}

Str StateInfoBlock::groupName(size_t groupIndex) const
{
    return m_private->groupName(groupIndex);
}

std::vector<int> StateInfoBlock::groupStateIds(size_t groupIndex) const
{
    return m_private->groupStateIds(groupIndex);
}

bool StateInfoBlock::checkValidity() const
{
    // Tested before the base check, so a block without states is reported as such. Groups alone
    // are not enough.
    if (!m_private->hasStates())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("No state information supplied to state info block."));
        return false;
    }
    return Block::checkValidity();
}

WQFxBlock* StateInfoBlock::wqfxBlock() const
{
    return m_private->stateInfoBlock();
}

}  // namespace wqfx
}  // namespace tov
