/*
 * Does the work on the lower geometry block, which holds one record per state, each with a part
 * list per geometry. Writers address a record by state id through stateForId, which appends a
 * missing one; readers address it by position through stateAt, which never creates. Replacing a
 * part list checks its input before touching the block, while appending a part fetches the record
 * first because it compares against the parts already there. checkValidity finally compares the
 * states with each other, so it belongs after the parts of every state have been set.
 */
#include "GeometryBlock_p.h"

#include "Block_p.h"

#include <climits>

#include "rvkAssert.h"

#include "Log_p.h"
#include "WQOWQFxGeometryBlock.h"

namespace tov {
namespace wqfx {

GeometryBlockPrivate::GeometryBlockPrivate(size_t geometryCountPerState)
    : m_geometryBlock(new WQFxGeometryBlock(nullptr, 1))
{
    RVK_ASSERT(m_geometryBlock);
    m_geometryBlock->SetGeometryCountPerState(static_cast<int>(geometryCountPerState));
}

GeometryBlockPrivate::GeometryBlockPrivate(WQFxGeometryBlock* block) : m_geometryBlock(block)
{
    RVK_ASSERT(block);
}

GeometryBlockPrivate::~GeometryBlockPrivate() = default;

// The id comparison keeps states apart: with a single record of id 1, a lookup of state 5 may
// yield that record, and without the test the parts meant for state 5 would land in state 1.
WQFxGeometryState* GeometryBlockPrivate::stateForId(int stateId)
{
    // A block with one record hands it back for any id; only a record of this id counts.
    WQFxGeometryState* state = m_geometryBlock->FindState(stateId);
    if (state && state->GetStateID() == stateId) return state;

    // The record is sized by the block's geometry count, which checkValidity later asserts for
    // every state.
    state = new WQFxGeometryState(stateId, m_geometryBlock->GetGeometryCountPerState());
    if (!m_geometryBlock->AddState(state))
    {
        // A refused record was not taken over by the block, so it is still ours to free.
        delete state;
        return nullptr;
    }
    return state;
}

const WQFxGeometryState* GeometryBlockPrivate::stateAt(size_t stateIndex) const
{
    // An index beyond the int range must not wrap onto a valid one: the block layer asserts.
    const int index = stateIndex > static_cast<size_t>(INT_MAX) ? -1 : static_cast<int>(stateIndex);
    // With a 32-bit int and a 64-bit size_t, index 4294967296 would narrow to 0 and read the first
    // state; it is passed as -1 instead.
    const WQFxGeometryState* state = m_geometryBlock->GetState(index);
    if (!state)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("State index %1 not found in this geometry block")
                               .arg(static_cast<unsigned long long>(stateIndex)));
    }
    return state;
}

size_t GeometryBlockPrivate::partCount(size_t geometryIndex, size_t stateIndex) const
{
    const WQFxGeometryState* state = stateAt(stateIndex);
    // The failure value is the largest size_t, not 0, so a missing state differs from a geometry
    // without parts. Callers must test for it before using the result as a loop bound.
    if (!state) return static_cast<size_t>(-1);
    return static_cast<size_t>(state->GetNumGeometryParts(static_cast<int>(geometryIndex)));
}

std::vector<int> GeometryBlockPrivate::elementBlockIds(size_t geometryIndex, size_t stateIndex) const
{
    const WQFxGeometryState* state = stateAt(stateIndex);
    // Here a missing state and a geometry without parts both give an empty list; partCount tells
    // them apart.
    if (!state) return std::vector<int>();
    return state->GetBlockIDs(static_cast<int>(geometryIndex));
}

bool GeometryBlockPrivate::setElementBlocksForState(size_t geometryIndex, const std::vector<int>& elementBlockIds,
                                                    int stateId, const std::vector<int>& partIds)
{
    const size_t count = elementBlockIds.size();
    // Checked before anything changes: the part id list is never read past its end.
    if (!partIds.empty() && partIds.size() < count)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Too few part ids supplied: %1 given for %2 parts. (state id %3).")
                               .arg(static_cast<unsigned long long>(partIds.size()))
                               .arg(static_cast<unsigned long long>(count))
                               .arg(stateId));
        return false;
    }

    // Only reported: equal ids are reported from each of their positions.
    if (!partIds.empty())
    {
        for (size_t i = 0; i < count; i++)
        {
            // -1 stands for "no part id" and may repeat freely.
            if (partIds[i] == -1) continue;
            // The inner loop covers all positions, not just later ones: ids {7, 7} are reported
            // once from index 0 and once from index 1. The break limits each position to one
            // report.
            for (size_t j = 0; j < count; j++)
            {
                if (j != i && partIds[j] == partIds[i])
                {
                    TOV_WQFX_LOG_ERROR(rvk::String("Non unique part id detected (id %1 at idx %2 and idx %3) (state id %4).")
                                           .arg(partIds[i])
                                           .arg(static_cast<int>(i))
                                           .arg(static_cast<int>(j))
                                           .arg(stateId));
                    break;
                }
            }
        }
    }

    // Parts gather in a local list first, so a bad block id at index 2 also keeps the parts of
    // indices 0 and 1 out of the block.
    WQFxGeometryPartList parts;
    parts.reserve(count);
    for (size_t i = 0; i < count; i++)
    {
        // The part id starts as -1 and stays so when partIds is empty.
        WQFxGeometryPart part(-1, elementBlockIds[i], WQFX_BLOCK_ELEMENTS);
        if (part.iBlockID < 0)
        {
            // Refused before the block changes: no state record is made for it either, which would
            // turn a geometry of every state into one of state 1 alone.
            TOV_WQFX_LOG_ERROR(rvk::String("Invalid block id (%1) specified for part at index %2. (state id %3).")
                                   .arg(part.iBlockID)
                                   .arg(static_cast<int>(i))
                                   .arg(stateId));
            return false;
        }
        if (!partIds.empty())
        {
            if (partIds[i] < -1)
            {
                TOV_WQFX_LOG_ERROR(rvk::String("Negative part id supplied for part at index %1. (state id %2).")
                                       .arg(static_cast<int>(i))
                                       .arg(stateId));
            }
            part.iPartID = partIds[i];
        }
        parts.push_back(part);
    }
    // The record is looked up, or made, after every entry has passed; from here the one remaining
    // failure is the block refusing a new record.
    WQFxGeometryState* state = stateForId(stateId);
    if (!state) return false;
    state->SetGeometryParts(static_cast<int>(geometryIndex), parts);
    return true;
}

bool GeometryBlockPrivate::addElementBlockForState(size_t geometryIndex, int elementBlockId, int stateId, int partId)
{
    WQFxGeometryState* state = stateForId(stateId);
    if (!state) return false;

    const int geometry = static_cast<int>(geometryIndex);
    // Only reported: the part is appended all the same.
    for (const WQFxGeometryPart& part : state->GetGeometryParts(geometry))
    {
        // Parts of another block type are left out of the comparison, so an equal number there is
        // not reported.
        if (part.blockType != WQFX_BLOCK_ELEMENTS) continue;
        if (part.iBlockID == elementBlockId)
            TOV_WQFX_LOG_ERROR(rvk::String("Found existing part with same block id (%1).").arg(elementBlockId));
        else if (part.iPartID == partId && partId != -1)
            TOV_WQFX_LOG_ERROR(rvk::String("Found existing part with same part id (%1).").arg(partId));
    }
    // Any negative part id is stored as -1, so -3 becomes -1, the value the other checks treat as
    // "none".
    state->AddGeometryPart(geometry, WQFxGeometryPart(partId < 0 ? -1 : partId, elementBlockId, WQFX_BLOCK_ELEMENTS));
    return true;
}

bool GeometryBlockPrivate::checkValidity() const
{
    // This test also guards the loop below, which reads state 0 without checking for null.
    const int stateCount = m_geometryBlock->GetNumStates();
    if (stateCount == 0)
    {
        TOV_WQFX_LOG_ERROR(
            rvk::String("No states defined in geometry block, at least one state definition is required."));
        return false;
    }

    // Every state must have the parts of the first, in the same order; block ids may differ.
    const WQFxGeometryBlock* block = m_geometryBlock;
    const int geometryCount = block->GetGeometryCountPerState();
    for (int g = 0; g < geometryCount; g++)
    {
        // State 0 is the reference. With part ids {1, 2} there, a state with {1, 2} passes
        // whatever its block ids, while {2, 1} fails at index 0.
        const WQFxGeometryPartList reference = block->GetState(0)->GetGeometryParts(g);
        for (int s = 0; s < stateCount; s++)
        {
            const WQFxGeometryState* state = block->GetState(s);
            RVK_ASSERT(state->GetGeometryCountPerState() == geometryCount);
            const WQFxGeometryPartList parts = state->GetGeometryParts(g);
            // Sizes are compared first so that the loop below can index both lists with the same
            // p.
            if (parts.size() != reference.size())
            {
                TOV_WQFX_LOG_ERROR(
                    rvk::String("Part count error: state id %1 defines %2 parts, whereas previous states defined %3 parts.")
                        .arg(state->GetStateID())
                        .arg(static_cast<int>(parts.size()))
                        .arg(static_cast<int>(reference.size())));
                return false;
            }
            for (size_t p = 0; p < parts.size(); p++)
            {
                if (parts[p].iPartID != reference[p].iPartID)
                {
                    TOV_WQFX_LOG_ERROR(rvk::String("Part id error: state id %1 defines part id %2 for part at index %3, "
                                                   "whereas previous states defined part id %4.")
                                           .arg(state->GetStateID())
                                           .arg(parts[p].iPartID)
                                           .arg(static_cast<int>(p))
                                           .arg(reference[p].iPartID));
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace wqfx
}  // namespace tov
