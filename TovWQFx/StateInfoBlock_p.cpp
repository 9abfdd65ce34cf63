/*
 * Keeps states and groups as WQFxStateInfo records in one lower WQFxStateInfoBlock, told apart by
 * m_bGroup. Membership is stored on the state, as the id of its parent group, and a group has no
 * list of its own. Because a group may name states that do not exist yet, the lower block also
 * carries a map of pending groups from state id to group id. addGroupInfo fills it, addStateInfo
 * looks up the parent there, and groupStateIds merges both sources.
 */
#include "StateInfoBlock_p.h"

#include <algorithm>
#include <cfloat>
#include <map>
#include <memory>
#include <unordered_set>

#include "rvkAssert.h"
#include "tovAssertManager.h"

#include "Block_p.h"
#include "Convert_p.h"
#include "Log_p.h"
#include "WQOString.h"
#include "WQOWQFxStateInfoBlock.h"

namespace tov {
namespace wqfx {

StateInfoBlockPrivate::StateInfoBlockPrivate() : m_wqfxStateInfoBlock(new WQFxStateInfoBlock(nullptr, 1))
{
    RVK_ASSERT(m_wqfxStateInfoBlock);
}

StateInfoBlockPrivate::StateInfoBlockPrivate(WQFxStateInfoBlock* block) : m_wqfxStateInfoBlock(block)
{
    RVK_ASSERT(block);
}

StateInfoBlockPrivate::~StateInfoBlockPrivate() = default;

// Looks up a state or a group, each with its own count, and returns null past the end without
// logging. State getters go through stateRecord, which adds the log entry; group getters call this
// directly and so stay silent.
const WQFxStateInfo* StateInfoBlockPrivate::record(size_t index, bool group) const
{
    const WQFxStateInfoBlock* block = m_wqfxStateInfoBlock;
    const size_t count = static_cast<size_t>(group ? block->GetNumGroups() : block->GetNumStates());
    // Compared as size_t before the narrowing to int, so the all-bits-set result of stateIndex()
    // for an unknown id also ends up as null.
    if (index >= count) return nullptr;
    const int at = static_cast<int>(index);
    return group ? block->GetGroup(at) : block->GetState(at);
}

const WQFxStateInfo* StateInfoBlockPrivate::stateRecord(size_t stateIndex) const
{
    const WQFxStateInfo* info = record(stateIndex, false);
    if (!info)
    {
        TOV_WQFX_LOG_ERROR(
            rvk::String("State info index %1 does not exist.").arg(static_cast<unsigned long long>(stateIndex)));
    }
    return info;
}

// All checks come before the record is created, so a refused state leaves the lower block
// unchanged.
bool StateInfoBlockPrivate::addStateInfo(int stateId, const Str& name, float referenceValue,
                                         StateInfoBlock::ReferenceValueType referenceValueType)
{
    const int type = static_cast<int>(referenceValueType);
    // The enum can carry any int through a cast; only 0 (TIME) to 3 (OTHER) are accepted.
    if (type < 0 || type > 3)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Invalid reference value type %1 supplied.").arg(type));
        return false;
    }
    RVK_ASSERT(stateId >= 0);
    WQString storedName = WQString::Format("State %d", stateId);
    // The default name survives only if no name was given. A given name that cannot be converted
    // fails the call and does not fall back to the default.
    if (!name.isEmpty() && !Convert::toStoredText(name, rvk::String("name of state %1").arg(stateId), storedName))
        return false;
    // The lookup covers groups as well: once group 5 exists, state 5 is refused.
    if (m_wqfxStateInfoBlock->FindStateInfo(stateId))
    {
        TOV_WQFX_LOG_ERROR(
            rvk::String("State/group %1 already exist. Note that state and group ids cannot overlap.").arg(stateId));
        return false;
    }

    std::unique_ptr<WQFxStateInfo> info(new WQFxStateInfo);
    info->m_iID = stateId;
    info->m_sName = storedName;
    info->m_fRefValue = referenceValue;
    info->m_refType = Convert::referenceValueTypeFromBinaryId(referenceValueType);
    // Kept in the lower block, so that a group set up through any lookup of it counts here.
    const std::map<int, int>& pendingGroups = m_wqfxStateInfoBlock->GetPendingGroups();
    // If group 10 listed state 3 before it was added, the map holds 3 -> 10 and the new state
    // starts with parent 10. Without an entry the parent is -1, meaning no group.
    const std::map<int, int>::const_iterator group = pendingGroups.find(stateId);
    info->m_iParentID = group != pendingGroups.end() ? group->second : -1;
    info->m_bGroup = false;
    info->m_bPolygonModel = false;
    info->m_bVisiblePartsOnly = false;
    info->m_bFirstOrderNodesOnly = false;

    // The lower block takes over the record only on success. Until then the unique_ptr owns it and
    // frees it on failure; release() afterwards prevents a second delete.
    if (!m_wqfxStateInfoBlock->AddStateInfo(info.get())) return false;
    info.release();
    return true;
}

size_t StateInfoBlockPrivate::stateCount() const
{
    return static_cast<size_t>(m_wqfxStateInfoBlock->GetNumStates());
}

size_t StateInfoBlockPrivate::stateIndex(int stateId) const
{
    const int index = m_wqfxStateInfoBlock->FindStateIndex(stateId);
    return index < 0 ? static_cast<size_t>(-1) : static_cast<size_t>(index);
}

// A bad index gives -1 here, an empty name, -1.0f or OTHER in the getters below. A reference value
// of -1 can also be genuine, so compare the index with stateCount() where that matters.
int StateInfoBlockPrivate::stateId(size_t stateIndex) const
{
    const WQFxStateInfo* info = stateRecord(stateIndex);
    return info ? info->m_iID : -1;
}

Str StateInfoBlockPrivate::stateName(size_t stateIndex) const
{
    const WQFxStateInfo* info = stateRecord(stateIndex);
    return info ? Convert::toStr(info->m_sName) : Str();
}

float StateInfoBlockPrivate::stateReferenceValue(size_t stateIndex) const
{
    const WQFxStateInfo* info = stateRecord(stateIndex);
    return info ? info->m_fRefValue : -1.0f;
}

StateInfoBlock::ReferenceValueType StateInfoBlockPrivate::stateReferenceValueType(size_t stateIndex) const
{
    const WQFxStateInfo* info = stateRecord(stateIndex);
    return info ? Convert::binaryIdFromReferenceValueType(info->m_refType) : StateInfoBlock::OTHER;
}

// Adds the group record first and links the states afterwards. Ids of states that do not exist are
// accepted and wait in the pending map.
bool StateInfoBlockPrivate::addGroupInfo(int groupId, const Str& name, const std::vector<int>& stateIds)
{
    TOV_PARAM_ASSERT(groupId >= 0, "groupId must be >= 0");
    WQString storedName = WQString::Format("Group %d", groupId);
    if (!name.isEmpty() && !Convert::toStoredText(name, rvk::String("name of group %1").arg(groupId), storedName))
        return false;
    if (m_wqfxStateInfoBlock->FindStateInfo(groupId))
    {
        TOV_WQFX_LOG_ERROR(
            rvk::String("Group/state id %1 already exist. Note that state and group ids cannot overlap.").arg(groupId));
        return false;
    }

    std::unique_ptr<WQFxStateInfo> info(new WQFxStateInfo);
    info->m_iID = groupId;
    info->m_sName = storedName;
    // The caller supplies no reference value for a group, so it gets this fixed one together with
    // the type OTHER.
    info->m_fRefValue = FLT_MAX;
    info->m_refType = WQFEM_REFERENCE_OTHER;
    info->m_iParentID = -1;
    info->m_bGroup = true;
    info->m_bPolygonModel = false;
    info->m_bVisiblePartsOnly = false;
    info->m_bFirstOrderNodesOnly = false;
    // Must succeed before any parent id is changed, otherwise states would point to a group that
    // is not there.
    if (!m_wqfxStateInfoBlock->AddStateInfo(info.get())) return false;
    info.release();

    // A state belongs to the group that listed it last.
    for (int stateId : stateIds)
        for (WQFxStateInfo* state : m_wqfxStateInfoBlock->FindStates(stateId)) state->m_iParentID = groupId;
    // Each listed id is entered, including those of states just linked. Assignment overwrites, so
    // if group 10 and later group 20 list state 3, the entry becomes 3 -> 20, in line with the
    // parent id.
    std::map<int, int>& pendingGroups = m_wqfxStateInfoBlock->GetPendingGroups();
    for (int stateId : stateIds) pendingGroups[stateId] = groupId;
    return true;
}

size_t StateInfoBlockPrivate::groupCount() const
{
    return static_cast<size_t>(m_wqfxStateInfoBlock->GetNumGroups());
}

int StateInfoBlockPrivate::groupId(size_t groupIndex) const
{
    const WQFxStateInfo* info = record(groupIndex, true);
    return info ? info->m_iID : -1;
}

Str StateInfoBlockPrivate::groupName(size_t groupIndex) const
{
    const WQFxStateInfo* info = record(groupIndex, true);
    return info ? Convert::toStr(info->m_sName) : Str();
}

// Gathers the members by searching, first the states whose parent is this group, then the pending
// entries. An unknown index gives an empty list.
std::vector<int> StateInfoBlockPrivate::groupStateIds(size_t groupIndex) const
{
    std::vector<int> ids;
    const WQFxStateInfo* group = record(groupIndex, true);
    if (!group) return ids;
    const int groupId = group->m_iID;

    const WQFxStateInfoBlock* block = m_wqfxStateInfoBlock;
    const int count = block->GetNumStates();
    for (int i = 0; i < count; i++)
    {
        const WQFxStateInfo* state = block->GetState(i);
        if (state->m_iParentID == groupId) ids.push_back(state->m_iID);
    }
    // States named by the group that are not added yet.
    const std::unordered_set<int> listed(ids.begin(), ids.end());
    for (const std::pair<const int, int>& entry : block->GetPendingGroups())
    {
        // The map also holds states that were found above, so those are skipped to avoid listing
        // them twice. Pending ids follow in ascending order: if group 10 lists 3, 8 and 5 and only
        // 8 has been added, the result is 8, 3, 5.
        if (entry.second == groupId && listed.count(entry.first) == 0) ids.push_back(entry.first);
    }
    return ids;
}

}  // namespace wqfx
}  // namespace tov
