/*
 * Wraps one lower-level block and presents its records as two separate lists, states and groups,
 * each with its own positions. A caller turns a state id into a position with stateIndex and reads
 * the other values by that position; a group position means nothing to the state getters.
 */
#pragma once

#include <cstddef>
#include <vector>

#include "LowerBlockRef_p.h"
#include "StateInfoBlock.h"

class WQFxStateInfo;
class WQFxStateInfoBlock;

namespace tov {
namespace wqfx {

class StateInfoBlockPrivate
{
public:
    StateInfoBlockPrivate();
    explicit StateInfoBlockPrivate(WQFxStateInfoBlock* block);
    virtual ~StateInfoBlockPrivate();

    // A plain pointer taken from the held reference; returning it does not prolong the block's
    // life.
    WQFxStateInfoBlock* stateInfoBlock() const { return m_wqfxStateInfoBlock; }

    bool addStateInfo(int stateId, const Str& name, float referenceValue,
                      StateInfoBlock::ReferenceValueType referenceValueType);
    size_t stateCount() const;
    size_t stateIndex(int stateId) const;
    int stateId(size_t stateIndex) const;
    Str stateName(size_t stateIndex) const;
    float stateReferenceValue(size_t stateIndex) const;
    StateInfoBlock::ReferenceValueType stateReferenceValueType(size_t stateIndex) const;

    bool addGroupInfo(int groupId, const Str& name, const std::vector<int>& stateIds);
    size_t groupCount() const;
    int groupId(size_t groupIndex) const;
    Str groupName(size_t groupIndex) const;
    std::vector<int> groupStateIds(size_t groupIndex) const;

    // Looks at states alone, so groups do not count here.
    bool hasStates() const { return stateCount() > 0; }

private:
    // The index-th record of the kind (states or groups), or null.
    const WQFxStateInfo* record(size_t index, bool group) const;
    // Logs the missing index; null when there is no such state.
    const WQFxStateInfo* stateRecord(size_t stateIndex) const;

    LowerBlockRef<WQFxStateInfoBlock> m_wqfxStateInfoBlock;
};

}  // namespace wqfx
}  // namespace tov
