/*
 * Keeps a transformation result in a lower-level block as a list of state records, each pairing a
 * state id with an array of values block ids. The getters take a position in that list and check
 * it against stateCount, while the two writers look the record up by state id and create it when
 * it is missing. A new record belongs to the writer until the lower block accepts it.
 */
#include "TransformationResultBlock_p.h"

#include <algorithm>
#include <limits>

#include "rvkAssert.h"

#include "Block_p.h"
#include "Convert_p.h"
#include "WQOWQFxTransformationBlocks.h"

namespace tov {
namespace wqfx {

namespace {

// Copies the smaller of count and the list's length, so a count that is too large cannot read past
// the end: count 5 with 3 ids copies 3, count 2 copies the first 2. Repeated ids are copied as
// they come.
void copyIds(const std::vector<int>& ids, size_t count, WQIntArray* target)
{
    const size_t n = std::min(count, ids.size());
    for (size_t i = 0; i < n; ++i) target->Append(ids[i]);
}

}  // namespace

TransformationResultBlockPrivate::TransformationResultBlockPrivate(int blockId)
    : m_wqfxTransformationResultBlock(new WQFxTransformationResultsBlock(nullptr, blockId))
{
    RVK_ASSERT(m_wqfxTransformationResultBlock);
    // Set once here; a later result id leaves the name alone.
    m_wqfxTransformationResultBlock->SetName(WQString::Format("Transformation result %d", blockId));
}

TransformationResultBlockPrivate::TransformationResultBlockPrivate(WQFxTransformationResultsBlock* block)
    : m_wqfxTransformationResultBlock(block)
{
    RVK_ASSERT(block);
}

TransformationResultBlockPrivate::~TransformationResultBlockPrivate() = default;

Str TransformationResultBlockPrivate::name() const
{
    return Convert::toStr(m_wqfxTransformationResultBlock->GetName());
}

// The name changes only if the text converts; otherwise the old one stays, and the caller is not
// told through a return value.
void TransformationResultBlockPrivate::setName(const Str& name)
{
    WQString storedName;
    if (Convert::toStoredText(name, rvk::String("transformation result block name"), storedName))
        m_wqfxTransformationResultBlock->SetName(storedName);
}

int TransformationResultBlockPrivate::resultId() const
{
    return m_wqfxTransformationResultBlock->GetResultID();
}

void TransformationResultBlockPrivate::setResultId(int resultId)
{
    m_wqfxTransformationResultBlock->SetResultID(resultId);
}

size_t TransformationResultBlockPrivate::stateCount() const
{
    // The clamp must come before the cast: a count of -1 would turn into the largest size_t, and
    // every range check in the getters would then let bad positions through.
    return static_cast<size_t>(std::max(0, m_wqfxTransformationResultBlock->GetNumStates()));
}

// A linear search in which the first match wins. For records with state ids 4, 7 and 9, asking for
// 7 gives 1. The not-found value is never below stateCount, so handing it on to stateId gives -1
// and to the list getter an empty list.
size_t TransformationResultBlockPrivate::stateIndex(int stateId) const
{
    const int count = m_wqfxTransformationResultBlock->GetNumStates();
    for (int i = 0; i < count; ++i)
    {
        const WQFxResultState* pResState = m_wqfxTransformationResultBlock->GetState(i);
        RVK_ASSERT(pResState);
        if (pResState->m_iStateID == stateId) return static_cast<size_t>(i);
    }
    return std::numeric_limits<size_t>::max();
}

int TransformationResultBlockPrivate::stateId(size_t stateIndex) const
{
    // Compared as size_t before the cast to int below, so a huge position is turned away instead
    // of being narrowed to a small or negative one.
    if (stateIndex >= stateCount()) return -1;
    const WQFxResultState* pResState = m_wqfxTransformationResultBlock->GetState(static_cast<int>(stateIndex));
    RVK_ASSERT(pResState);
    return pResState->m_iStateID;
}

std::vector<int> TransformationResultBlockPrivate::transformationResultValuesBlocks(size_t stateIndex) const
{
    std::vector<int> ids;
    if (stateIndex >= stateCount()) return ids;
    const WQFxResultState* pResState = m_wqfxTransformationResultBlock->GetState(static_cast<int>(stateIndex));
    RVK_ASSERT(pResState);
    const WQIntArray& blockIds = pResState->m_aiBlockIDs;
    ids.reserve(static_cast<size_t>(blockIds.GetNumItems()));
    for (int i = 0; i < blockIds.GetNumItems(); ++i) ids.push_back(blockIds[i]);
    return ids;
}

// Unlike the list getter, this tells a bad position (-1) from a state without ids (0).
int TransformationResultBlockPrivate::transformationResultValuesBlockCount(size_t stateIndex) const
{
    if (stateIndex >= stateCount()) return -1;
    const WQFxResultState* pResState = m_wqfxTransformationResultBlock->GetState(static_cast<int>(stateIndex));
    RVK_ASSERT(pResState);
    return pResState->m_aiBlockIDs.GetNumItems();
}

// Adds one id to the state's record, making the record on first use. Adding 12 and then 15 for
// state 1 gives one record holding both ids.
bool TransformationResultBlockPrivate::addTransformationResultValuesBlock(int transformationResultValuesBlockId,
                                                                          int stateId)
{
    RVK_ASSERT(transformationResultValuesBlockId >= 0);
    RVK_ASSERT(stateId >= 0);

    WQFxResultState* pResState = m_wqfxTransformationResultBlock->FindState(stateId);
    if (!pResState)
    {
        pResState = new WQFxResultState;
        RVK_ASSERT(pResState);
        pResState->m_iStateID = stateId;
        // Once accepted, the record is left to the lower block; a refused one is still ours and
        // has to be deleted here.
        if (!m_wqfxTransformationResultBlock->AddState(pResState))
        {
            delete pResState;
            return false;
        }
    }
    // An id that is already listed still counts as success, so false means only that a new record
    // was refused.
    pResState->m_aiBlockIDs.AppendUnique(transformationResultValuesBlockId);
    return true;
}

bool TransformationResultBlockPrivate::setTransformationResultValuesBlocks(
    const std::vector<int>& transformationResultValuesBlockIds, size_t numBlocks, int stateId)
{
    // An empty list breaks the precondition, so this call is not a way to clear a state.
    RVK_ASSERT(!transformationResultValuesBlockIds.empty() && numBlocks > 0);
    RVK_ASSERT(stateId >= 0);

    WQFxResultState* found = m_wqfxTransformationResultBlock->FindState(stateId);
    if (found)
    {
        // Empties the array first, because copyIds only appends and the old ids would otherwise
        // stay in front of the new ones.
        found->m_aiBlockIDs.Free();
        copyIds(transformationResultValuesBlockIds, numBlocks, &found->m_aiBlockIDs);
        return true;
    }

    WQFxResultState* pResState = new WQFxResultState;
    RVK_ASSERT(pResState);
    pResState->m_iStateID = stateId;
    // Filled before it is handed over, so the lower block receives a complete record and a refusal
    // leaves the block's existing records as they were.
    copyIds(transformationResultValuesBlockIds, numBlocks, &pResState->m_aiBlockIDs);
    if (!m_wqfxTransformationResultBlock->AddState(pResState))
    {
        delete pResState;
        return false;
    }
    return true;
}

}  // namespace wqfx
}  // namespace tov
