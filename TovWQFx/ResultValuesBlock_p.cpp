/*
 * Keeps result values and optional item ids in a lower WQFxResultValuesBlock and moves them
 * between its arrays and plain vectors. Values come in either whole through setResultValues, or by
 * reserving with allocateResultValues and then appending one item at a time. Each change first
 * asks keepLowerData and gives up if that fails. Reads first call ensureItems, then use takeItems
 * or, if that returns false, copy through handOutItems. Vectors live in an array of their own,
 * while the other dimensions are read from the float array.
 */
#include "ResultValuesBlock_p.h"

#include <climits>
#include <type_traits>

#include "Block_p.h"

#include "rvkAssert.h"
#include "rvkSystem.h"

#include "Log_p.h"
#include "WQOArray.h"
#include "WQOFloatArray.h"
#include "WQOVectorArray.h"
#include "WQOWQFxResultValuesBlock.h"

// resultValues() reads an array of WQVectorFloat through a float pointer, 3 floats per vector.
// Padding or a further member would shift each value after the first vector, so the build stops
// here instead.
static_assert(sizeof(WQVectorFloat) == 3 * sizeof(float) && std::is_standard_layout<WQVectorFloat>::value,
              "vector values are handed out as packed floats");

namespace tov {
namespace wqfx {

// Creates the lower block itself, with no parent passed in. The id choice is only remembered in
// m_mapToItemIds: it takes effect when values are allocated and is asserted when they are
// supplied.
ResultValuesBlockPrivate::ResultValuesBlockPrivate(int blockId, ResultValuesBlock::ResultValueDimension dimension,
                                                   bool mapToItemIds)
    : m_mapToItemIds(mapToItemIds), m_resultValuesBlock(new WQFxResultValuesBlock(nullptr, blockId))
{
    RVK_ASSERT(m_resultValuesBlock);

    // An unknown dimension is replaced, not refused: 2, for example, is logged and stored as 1.
    // This keeps dimension() within the 1, 3 or 6 it asserts.
    if (dimension != ResultValuesBlock::SCALAR1D && dimension != ResultValuesBlock::VECTOR3D &&
        dimension != ResultValuesBlock::TENSOR6D)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Invalid dimension supplied."));
        dimension = ResultValuesBlock::SCALAR1D;
    }
    m_resultValuesBlock->SetNumDimensions(dimension);
}

ResultValuesBlockPrivate::ResultValuesBlockPrivate(WQFxResultValuesBlock* block)
    : m_mapToItemIds(false), m_resultValuesBlock(block)
{
    RVK_ASSERT(block);
    // Set in the body, not in the initializer list, so that the block is asserted before it is
    // used. For an existing block the flag follows from whether it holds ids now.
    m_mapToItemIds = m_resultValuesBlock->HasIDs();
}

ResultValuesBlockPrivate::~ResultValuesBlockPrivate() = default;

int ResultValuesBlockPrivate::mapToBlockId() const
{
    return m_resultValuesBlock->GetMapToBlockID();
}

bool ResultValuesBlockPrivate::setMapToBlockId(int blockId, Block::BlockType blockType)
{
    // The block type serves this check alone and is not stored, so mapToBlockId() cannot tell
    // later whether the target holds nodes or elements.
    RVK_ASSERT((blockType == Block::ELEMENTS) || (blockType == Block::NODES));
    RVK_ASSERT(blockId >= 0);
    if (!keepLowerData(m_resultValuesBlock)) return false;
    m_resultValuesBlock->SetMapToBlockID(blockId);
    return true;
}

// Returns an empty list both when the block was set up without ids and when they cannot be had.
// Only a missing id array after a successful ensureItems is logged here.
std::vector<int> ResultValuesBlockPrivate::mapToItemIds() const
{
    std::vector<int> ids;
    if (!m_mapToItemIds || !ensureItems(m_resultValuesBlock, m_resultValuesBlock->GetIDs())) return ids;
    if (!m_resultValuesBlock->GetIDs())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Requested item ids of a result value block, but no IDs were available."));
        return ids;
    }
    // Fetched anew after ensureItems, so no pointer obtained before that call is relied on.
    WQIntArray* itemIds = m_resultValuesBlock->GetIDs();
    if (!itemIds || takeItems(m_resultValuesBlock, itemIds, ids)) return ids;
    ids.reserve(static_cast<size_t>(itemIds->GetNumItems()));
    // Appending keeps the ids in order whether they are handed over in one run or several: runs of
    // 4 and 2 give 6 ids.
    handOutItems(m_resultValuesBlock, itemIds, [&](const int* values, size_t count) { ids.insert(ids.end(), values, values + count); });
    return ids;
}

bool ResultValuesBlockPrivate::hasMapToItemIds() const
{
    // Asks the lower block and not m_mapToItemIds, which records the intention and can be true
    // while no ids are held.
    return m_resultValuesBlock->HasIDs();
}

ResultValuesBlock::ResultValueDimension ResultValuesBlockPrivate::dimension() const
{
    const int numDimensions = m_resultValuesBlock->GetNumDimensions();
    // The cast below is meaningful only for these three values, as the enumerators are the float
    // counts themselves.
    RVK_ASSERT(numDimensions == 1 || numDimensions == 3 || numDimensions == 6);
    return static_cast<ResultValuesBlock::ResultValueDimension>(numDimensions);
}

// Picks the array by dimension: VECTOR3D reads the vector array, scalars and tensors read the
// float array. The result is flat either way, so 2 items give 2, 6 or 12 floats. It is empty when
// the items cannot be provided.
std::vector<float> ResultValuesBlockPrivate::resultValues() const
{
    std::vector<float> values;
    if (dimension() == ResultValuesBlock::VECTOR3D)
    {
        if (!ensureItems(m_resultValuesBlock, m_resultValuesBlock->GetVectorValues()) ||
            !m_resultValuesBlock->GetVectorValues())
            return values;
        WQVectorFloatArray* vectors = m_resultValuesBlock->GetVectorValues();
        if (!vectors || takeItems(m_resultValuesBlock, vectors, values)) return values;
        // The array counts vectors while the result counts floats: 4 vectors need room for 12.
        values.reserve(3 * static_cast<size_t>(vectors->GetNumItems()));
        // Must follow reserve, since it is given the reserved storage, and precede the inserts
        // that fill it. The size is in bytes, so 12 floats make 48.
        prepareOutput(values.data(), values.capacity() * sizeof(float));
        // Inserted as the packed floats they are: resizing first would clear every value once more.
        handOutItems(m_resultValuesBlock, vectors, [&](const WQVectorFloat* v, size_t count) {
            const float* first = reinterpret_cast<const float*>(v);
            values.insert(values.end(), first, first + 3 * count);
        });
        return values;
    }
    if (!ensureItems(m_resultValuesBlock, m_resultValuesBlock->GetFloatValues()) ||
        !m_resultValuesBlock->GetFloatValues())
        return values;
    WQFloatArray* floats = m_resultValuesBlock->GetFloatValues();
    if (!floats || takeItems(m_resultValuesBlock, floats, values)) return values;
    // Here the array already counts single floats, so no factor is applied, not even for tensors.
    values.reserve(static_cast<size_t>(floats->GetNumItems()));
    prepareOutput(values.data(), values.capacity() * sizeof(float));
    handOutItems(m_resultValuesBlock, floats, [&](const float* f, size_t count) { values.insert(values.end(), f, f + count); });
    return values;
}

bool ResultValuesBlockPrivate::setResultValues(const std::vector<float>& resultValues,
                                               const std::vector<int>& mapToItemIds)
{
    // Ids are all or nothing: the choice made at construction must match what each call supplies.
    if (m_mapToItemIds)
        RVK_ASSERT_MSG(!mapToItemIds.empty(), "ResultValuesBlock configured to use mapToItemIds, but no IDs provided");
    else
        RVK_ASSERT_MSG(mapToItemIds.empty(), "ResultValuesBlock configured to not use mapToItemIds, but IDs are provided");
    RVK_ASSERT(!resultValues.empty());

    // Values are counted in floats and ids in items, so the two sizes differ by the dimension. Two
    // ids go with 2 scalars, 6 vector floats or 12 tensor floats.
    switch (dimension())
    {
    case ResultValuesBlock::SCALAR1D:
        RVK_ASSERT(mapToItemIds.empty() || mapToItemIds.size() == resultValues.size());
        break;
    case ResultValuesBlock::VECTOR3D:
        RVK_ASSERT(resultValues.size() % 3 == 0);
        RVK_ASSERT(mapToItemIds.empty() || mapToItemIds.size() * 3 == resultValues.size());
        break;
    case ResultValuesBlock::TENSOR6D:
        RVK_ASSERT(resultValues.size() % 6 == 0);
        RVK_ASSERT(mapToItemIds.empty() || mapToItemIds.size() * 6 == resultValues.size());
        break;
    }

    // The lower block takes the count as an int, so a larger size would be changed by the cast
    // further down. The limit applies to floats, not items: a vector block reaches it at a third
    // as many items.
    if (resultValues.size() > static_cast<size_t>(INT_MAX))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Too many result values supplied: %1 (at most %2).")
                               .arg(static_cast<unsigned long long>(resultValues.size()))
                               .arg(INT_MAX));
        return false;
    }
    // Comes after the size check, so a list that is too long is turned away before the lower block
    // is involved.
    if (!keepLowerData(m_resultValuesBlock)) return false;
    // The lower block replaces what it held, so a shorter list leaves nothing of a longer one.
    return m_resultValuesBlock->SetValues(resultValues.data(), static_cast<int>(resultValues.size()),
                                          mapToItemIds.empty() ? nullptr : mapToItemIds.data());
}

// numResultValues counts items, not floats: for 100 vectors pass 100, not 300. Room for ids is
// requested along with the values if the block was made with item ids.
bool ResultValuesBlockPrivate::allocateResultValues(int numResultValues)
{
    RVK_ASSERT(numResultValues > 0);
    RVK_ASSERT(dimension() == ResultValuesBlock::SCALAR1D || dimension() == ResultValuesBlock::VECTOR3D || dimension() == ResultValuesBlock::TENSOR6D);
    if (!keepLowerData(m_resultValuesBlock)) return false;
    // Size of one whole item: 4 bytes for a scalar, 12 for a vector, 24 for a tensor. With the
    // item count this gives reserveItems the full demand, such as 1200 bytes for 100 vectors.
    const unsigned int bytesPerValue = static_cast<unsigned int>(m_resultValuesBlock->GetNumDimensions() * sizeof(float));
    return reserveItems(static_cast<unsigned long long>(numResultValues), bytesPerValue, "result values",
                        m_resultValuesBlock->GetID(),
                        [&] { return m_resultValuesBlock->AllocateValues(numResultValues, m_mapToItemIds, false); });
}

// Tells two refusals apart, so that the log names the right remedy: nothing was reserved, or the
// reserved room is used up. A negative mapToItemId means the item has no id, and the id array is
// then ignored.
bool ResultValuesBlockPrivate::hasRoomFor(const char* call, const WQArray* values, int mapToItemId) const
{
    // The lower block adds only into room reserved ahead, and would keep a value without its id.
    const WQIntArray* ids = m_resultValuesBlock->GetIDs();
    if (!values || values->GetNumAllocated() < 1 || (mapToItemId >= 0 && !ids))
    {
        TOV_WQFX_LOG_ERROR(rvk::String::compose("%1 has no room for the value: allocate the values first with "
                                                "allocateResultValues(count). (block id %2)",
                                                {rvk::String(call), rvk::String::number(m_resultValuesBlock->GetID())}));
        return false;
    }
    // With room for 3, an append passes while 2 are held and is refused once 3 are. The id array
    // is held to the same rule, so value and id go in together or not at all.
    if (values->GetNumItems() >= values->GetNumAllocated() ||
        (mapToItemId >= 0 && ids->GetNumItems() >= ids->GetNumAllocated()))
    {
        TOV_WQFX_LOG_ERROR(rvk::String::compose(
            "%1 has no room for another value: the block holds the %2 values it has room for. Reserve the whole count "
            "with allocateResultValues(count) before adding (it empties the block), or give every value with "
            "setResultValues. (block id %3)",
            {rvk::String(call), rvk::String::number(values->GetNumItems()),
             rvk::String::number(m_resultValuesBlock->GetID())}));
        return false;
    }
    return true;
}

bool ResultValuesBlockPrivate::addResultValue1d(float value, int mapToItemId)
{
    // With item ids each append must bring an id of 0 or more, without them it must leave the
    // default -1.
    RVK_ASSERT(m_mapToItemIds ? mapToItemId >= 0 : mapToItemId < 0);
    WQ_ASSERT_TEXT(m_resultValuesBlock->GetNumDimensions() == ResultValuesBlock::SCALAR1D,
                   "m_resultValuesBlock->GetDimension() == ResultValuesBlock::SCALAR1D");
    // Runs before the array is fetched, so hasRoomFor judges the array as it stands after this
    // call.
    if (!keepLowerData(m_resultValuesBlock)) return false;
    if (!hasRoomFor("addResultValue1d", m_resultValuesBlock->GetFloatValues(), mapToItemId)) return false;
    return m_resultValuesBlock->AddValue(value, mapToItemId);
}

// Adds the three components as one item with one id. The vector array counts whole vectors, so one
// free place is enough.
bool ResultValuesBlockPrivate::addResultValue3d(float x, float y, float z, int mapToItemId)
{
    RVK_ASSERT(m_mapToItemIds ? mapToItemId >= 0 : mapToItemId < 0);
    WQ_ASSERT_TEXT(m_resultValuesBlock->GetNumDimensions() == ResultValuesBlock::VECTOR3D,
                   "m_resultValuesBlock->GetDimension() == ResultValuesBlock::VECTOR3D");
    if (!keepLowerData(m_resultValuesBlock)) return false;
    if (!hasRoomFor("addResultValue3d", m_resultValuesBlock->GetVectorValues(), mapToItemId)) return false;
    return m_resultValuesBlock->AddVector(WQVectorFloat(x, y, z), mapToItemId);
}

bool ResultValuesBlockPrivate::checkValidity(int blockId) const
{
    if (m_resultValuesBlock->GetMapToBlockID() < 0)
        TOV_WQFX_LOG_ERROR(
            rvk::String("Target block id for mapping not set on result values block (block id %1)").arg(blockId));
    return true;
}

}  // namespace wqfx
}  // namespace tov
