/*
 * Translates between the public result types, strings and id lists and a lower result block. The
 * lower block keeps one record per state, holding a state id and the ids of the value blocks for
 * that state. Writers look a record up by state id, change it in place if it exists, and otherwise
 * fill a new one and hand it over. Readers check a position against stateCount before they fetch
 * the record. Type and mapping are converted in both directions, while names must pass a
 * conversion before they are stored.
 */
#include "ResultBlock_p.h"

#include <algorithm>
#include <limits>

#include "rvkAssert.h"

#include "Block_p.h"
#include "Convert_p.h"
#include "Log_p.h"
#include "WQOWQFxResultBlock.h"

namespace tov {
namespace wqfx {

namespace {

// Takes an int because an enum with int as its underlying type can hold any int, so a cast may
// bring in a value that is none of the enumerators.
bool isValidType(int type)
{
    return type == ResultBlock::SCALAR || type == ResultBlock::VECTOR || type == ResultBlock::DISPLACEMENT ||
           type == ResultBlock::TENSOR;
}

// The values are compared one by one because they have a gap: a range test from 0 to 4 would let 2
// through.
bool isValidMapping(int mapping)
{
    return mapping == ResultBlock::NODE_MAPPING || mapping == ResultBlock::ELEMENT_MAPPING ||
           mapping == ResultBlock::ELEMENT_NODE_MAPPING || mapping == ResultBlock::SURFACE_MAPPING;
}

// Any value outside the enum falls to the default and gives "Scalar", so the result is never null.
const char16_t* typeWord(ResultBlock::ResultType type)
{
    switch (type)
    {
    case ResultBlock::VECTOR: return u"Vector";
    case ResultBlock::DISPLACEMENT: return u"Displacement";
    case ResultBlock::TENSOR: return u"Tensor";
    case ResultBlock::SCALAR:
    default: return u"Scalar";
    }
}

// Copies no more than the vector holds: a count of 5 with 3 ids copies 3. It appends, so the
// target must be empty if the list is to be replaced.
void copyIds(const std::vector<int>& ids, size_t count, WQIntArray* target)
{
    const size_t n = std::min(count, ids.size());
    for (size_t i = 0; i < n; ++i) target->Append(ids[i]);
}

}  // namespace

ResultBlockPrivate::ResultBlockPrivate(int blockId, ResultBlock::ResultType type, ResultBlock::ResultMapping mapping)
    : m_wqfxResultBlock(new WQFxResultBlock(nullptr, blockId))
{
    RVK_ASSERT(m_wqfxResultBlock);

    // Invalid values are reported and the block is built all the same; a database will not
    // write it (makeWritablePart).
    if (!isValidType(type)) TOV_WQFX_LOG_ERROR(rvk::String("Invalid result type %1 supplied.").arg(static_cast<int>(type)));
    if (!isValidMapping(mapping))
        TOV_WQFX_LOG_ERROR(rvk::String("Invalid result mapping type %1 supplied.").arg(static_cast<int>(mapping)));
    // Displacements are kept only per node, so ELEMENT_MAPPING is logged and becomes NODE_MAPPING.
    // A displacement with an invalid mapping such as 2 logs both this message and the one above.
    if (type == ResultBlock::DISPLACEMENT && mapping != ResultBlock::NODE_MAPPING)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Invalid result mapping type for displacements supplied (NODE_MAPPING required)."));
        mapping = ResultBlock::NODE_MAPPING;
    }

    // Must follow the correction above, or the rejected displacement mapping would be stored.
    m_wqfxResultBlock->SetResultMapping(Convert::apiResultMappingTypeFromBinaryId(mapping));
    m_wqfxResultBlock->SetResultType(Convert::apiResultTypeFromBinaryId(type));
}

ResultBlockPrivate::ResultBlockPrivate(WQFxResultBlock* block) : m_wqfxResultBlock(block)
{
    RVK_ASSERT(block);
}

ResultBlockPrivate::~ResultBlockPrivate() = default;

Str ResultBlockPrivate::name() const
{
    return Convert::toStr(m_wqfxResultBlock->GetName());
}

// If the name cannot be converted, the block keeps the one it had.
void ResultBlockPrivate::setName(const Str& name)
{
    WQString storedName;
    if (Convert::toStoredText(name, rvk::String("result block name"), storedName)) m_wqfxResultBlock->SetName(storedName);
}

int ResultBlockPrivate::resultId() const
{
    return m_wqfxResultBlock->GetResultID().iResultID;
}

void ResultBlockPrivate::setResultId(int resultId)
{
    // The whole id is read, changed in one field and written back, so its other fields keep their
    // values.
    WQResultID id = m_wqfxResultBlock->GetResultID();
    id.iResultID = resultId;
    m_wqfxResultBlock->SetResultID(id);

    // Only a blank name is filled in, so a name given earlier stays. On an unnamed vector block
    // setResultId(4) gives "Vector result 4"; a later setResultId(9) changes the id but not that
    // name, which is no longer blank.
    if (m_wqfxResultBlock->GetName().IsBlank())
        m_wqfxResultBlock->SetName(WQString(typeWord(type())) + WQString::Format(" result %d", resultId));
}

bool ResultBlockPrivate::relativeDisplacementResults() const
{
    return m_wqfxResultBlock->GetRelativeDisplacements();
}

void ResultBlockPrivate::setRelativeDisplacementResults(bool relativeDisplacementResults)
{
    m_wqfxResultBlock->SetRelativeDisplacements(relativeDisplacementResults);
}

float ResultBlockPrivate::defaultDisplacementScaleFactor() const
{
    return m_wqfxResultBlock->GetDefaultScaleFactor();
}

void ResultBlockPrivate::setDefaultDisplacementScaleFactor(float scaleFactor)
{
    m_wqfxResultBlock->SetDefaultScaleFactor(scaleFactor);
}

ResultBlock::ResultType ResultBlockPrivate::type() const
{
    return Convert::apiBinaryIdFromResultType(static_cast<WQFEMResultType>(m_wqfxResultBlock->GetResultType()));
}

ResultBlock::ResultMapping ResultBlockPrivate::mapping() const
{
    return Convert::apiBinaryIdFromResultMappingType(
        static_cast<WQFEMResultMappingType>(m_wqfxResultBlock->GetResultMapping()));
}

size_t ResultBlockPrivate::stateCount() const
{
    // A negative count is taken as 0. Cast directly, -1 would become the largest size_t and nearly
    // every index would pass the range checks below.
    return static_cast<size_t>(std::max(0, m_wqfxResultBlock->GetNumStates()));
}

// A negative id is answered without a search, and a negative index from the search becomes the
// same largest size_t.
size_t ResultBlockPrivate::stateIndex(int stateId) const
{
    if (stateId < 0) return std::numeric_limits<size_t>::max();
    const int index = m_wqfxResultBlock->FindStateIndex(stateId);
    return index < 0 ? std::numeric_limits<size_t>::max() : static_cast<size_t>(index);
}

int ResultBlockPrivate::stateId(size_t stateIndex) const
{
    // This also makes the cast to int below safe from overflow, since the count itself came from
    // an int.
    if (stateIndex >= stateCount()) return -1;
    const WQFxResultState* resState = m_wqfxResultBlock->GetState(static_cast<int>(stateIndex));
    RVK_ASSERT(resState);
    return resState->m_iStateID;
}

// Returns a copy of the ids in stored order, so later changes to the block do not reach the
// caller's list.
std::vector<int> ResultBlockPrivate::resultValuesBlocks(size_t stateIndex) const
{
    std::vector<int> ids;
    if (stateIndex >= stateCount()) return ids;
    const WQFxResultState* resState = m_wqfxResultBlock->GetState(static_cast<int>(stateIndex));
    RVK_ASSERT(resState);
    const WQIntArray& blockIds = resState->m_aiBlockIDs;
    ids.reserve(static_cast<size_t>(blockIds.GetNumItems()));
    for (int i = 0; i < blockIds.GetNumItems(); ++i) ids.push_back(blockIds[i]);
    return ids;
}

bool ResultBlockPrivate::addResultValuesBlock(int resultValuesBlockId, int stateId)
{
    RVK_ASSERT(resultValuesBlockId >= 0);
    RVK_ASSERT(stateId >= 0);

    WQFxResultState* found = m_wqfxResultBlock->FindState(stateId);
    if (found)
    {
        // An id the state already lists is not added a second time, and the call still succeeds.
        // The new record below starts with an empty list, so a plain Append is enough there.
        found->m_aiBlockIDs.AppendUnique(resultValuesBlockId);
        return true;
    }

    WQFxResultState* resState = new WQFxResultState;
    RVK_ASSERT(resState);
    resState->m_iStateID = stateId;
    resState->m_aiBlockIDs.Append(resultValuesBlockId);
    // The record belongs to the lower block only once AddState has accepted it. If refused, it is
    // still owned here and must be deleted, or it would leak.
    if (!m_wqfxResultBlock->AddState(resState))
    {
        delete resState;
        return false;
    }
    return true;
}

// Gives a state exactly the first blockCount ids, creating its record if needed. Unlike
// addResultValuesBlock it does not filter duplicates: an id that occurs twice in the vector is
// stored twice.
bool ResultBlockPrivate::setResultValuesBlocks(const std::vector<int>& resultValuesBlockIds, size_t blockCount,
                                               int stateId)
{
    RVK_ASSERT(!resultValuesBlockIds.empty() && blockCount > 0);
    RVK_ASSERT(stateId >= 0);

    WQFxResultState* found = m_wqfxResultBlock->FindState(stateId);
    if (found)
    {
        // copyIds appends, so the old list has to go first: replacing 4, 5 with 7 would otherwise
        // leave 4, 5, 7.
        found->m_aiBlockIDs.Free();
        copyIds(resultValuesBlockIds, blockCount, &found->m_aiBlockIDs);
        return true;
    }

    WQFxResultState* resState = new WQFxResultState;
    RVK_ASSERT(resState);
    resState->m_iStateID = stateId;
    // The record is filled before it is handed over, so the block never holds this state with an
    // unfinished list.
    copyIds(resultValuesBlockIds, blockCount, &resState->m_aiBlockIDs);
    if (!m_wqfxResultBlock->AddState(resState))
    {
        // As in addResultValuesBlock, a refused record was not taken over and is deleted here.
        delete resState;
        return false;
    }
    return true;
}

}  // namespace wqfx
}  // namespace tov
