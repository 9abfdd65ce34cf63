/*
 * Manages the lower-layer blocks behind the public block kinds: holding and releasing them,
 * reading them, and bringing back data that getters have moved out. During a read,
 * withGetterStorage puts a GetterStorage in place, so large arrays land directly in vectors that
 * the getters can return. ensureItems and keepLowerData both go through readBackHandedOut, which
 * reads a block again once something has left it. Failed reloads and reservations are logged and
 * reported as false. The Block members at the end keep the block id and check it.
 */
#include "Block.h"

#include <climits>
#include <new>

#include "rvkAssert.h"
#include "tovAssertManager.h"

#include "Block_p.h"
#include "Convert_p.h"
#include "Log_p.h"
#include "WQOLinAlgebra.h"
#include "WQOWQFxBlock.h"
#include "WQOWQFxReadStorage.h"
#include "tovVectors.h"

namespace tov {
namespace wqfx {

namespace {
void logNegativeBlockId(int blockId)
{
    TOV_WQFX_LOG_ERROR(rvk::String("Negative block id %1 supplied.").arg(blockId));
}
}  // namespace

// Takes two counts: the reference keeps the object alive, the wrapper count decides when its
// contents are emptied. Each call needs one matching releaseLowerBlock.
void holdLowerBlock(WQFxBlock* block)
{
    if (!block) return;
    WQRefCountClass::AddRef(block);
    block->AddWrapper();
}

// Gives back the wrapper count before the reference, since the block may no longer exist after
// Release. No exception leaves this function.
void releaseLowerBlock(WQFxBlock* block)
{
    if (!block) return;
    try
    {
        // Emptying it under another wrapper would have that one show, and write, an empty block.
        if (block->ReleaseWrapper() == 0)
        {
            block->Clear();
            block->ForgetHandedOver();
        }
    }
    catch (...)
    {
    }
    // A separate try block, so the reference is given back even when emptying the block threw.
    try
    {
        WQRefCountClass::Release(block);
    }
    catch (...)
    {
    }
}

namespace {

// The vectors the getters of a block's kind return, for the arrays read into it.
class GetterStorage : public WQFxReadStorage
{
public:
    explicit GetterStorage(WQFxBlockType type) : m_type(type) {}

    // Chooses the vector type by item kind and block type; null means that no vector is offered
    // for that combination.
    WQArrayStorage* Provide(ItemKind kind, size_t numItems, void** data) override
    {
        switch (kind)
        {
            // Integer items get a vector of int whatever the block type is.
            case INT_ITEMS:
                return vectorOf<int>(numItems, data);
            case FLOAT_ITEMS:
                return m_type == WQFX_BLOCK_RESULT_VALUES ? vectorOf<float>(numItems, data) : nullptr;
            case VECTOR_ITEMS:
                // Nodes get one Vec3f per item, but result values are a flat list of floats: 10
                // vector items become 30 floats.
                if (m_type == WQFX_BLOCK_NODES) return vectorOf<Vec3f>(numItems, data);
                return m_type == WQFX_BLOCK_RESULT_VALUES ? vectorOf<float>(3 * numItems, data) : nullptr;
        }
        return nullptr;
    }

private:
    template <typename T>
    static WQArrayStorage* vectorOf(size_t size, void** data)
    {
        // takeItems later compares this vector's data pointer with the array's, so the vector must
        // not reallocate while the array uses it.
        auto* storage = new VectorStorage<T>(size);
        *data = storage->items.data();
        return storage;
    }

    WQFxBlockType m_type;
};

// Only the sizes are compared here; the order of the components has to agree as well.
static_assert(sizeof(Vec3f) == sizeof(WQVectorFloat), "node coordinates are read as packed triplets");

bool takesGetterStorage(const WQFxBlock* block)
{
    const WQFxBlockType type = block->GetBlockType();
    return type == WQFX_BLOCK_NODES || type == WQFX_BLOCK_ELEMENTS || type == WQFX_BLOCK_RESULT_VALUES;
}

// Runs read with the getters' storage in place for the kinds of block that take it.
template <typename Read>
bool withGetterStorage(WQFxBlock* block, Read read)
{
    if (!takesGetterStorage(block)) return read();
    // Not named again, but needed: it must stay alive until read() has returned.
    GetterStorage storage(block->GetBlockType());
    return read();
}

// The text in why follows the word "file" directly, so it brings its own punctuation, as in ": out
// of memory", or is empty.
void logNotReadAgain(const WQFxBlock* block, const char* why)
{
    TOV_WQFX_LOG_ERROR(rvk::String("The data of block %1 were handed out before and cannot be read again from the file%2.")
                           .arg(block->GetID())
                           .arg(rvk::String(why)));
}

}  // namespace

// The lost state is noted before the read, which may change it, and the marks of handed-out data
// are dropped only after a read that succeeded.
bool readLowerBlock(WQFxBlock* block)
{
    // A block that could not read back what it handed out is whole again once read afresh.
    const bool lost = block->IsDataLost();
    if (!withGetterStorage(block, [block] { return block->ReadBlock(); })) return false;
    if (lost) block->ForgetHandedOver();
    return true;
}

// Cheap to call every time, as it returns true at once when nothing was handed out. Running out of
// memory becomes a message and false; other exceptions pass through to the caller.
bool readBackHandedOut(WQFxBlock* block, bool forGetters)
{
    if (!block->HasHandedOver()) return true;
    try
    {
        // Only a getter asks for storage it can move out again; for a setter or a write the block
        // reloads without it.
        const bool read = forGetters ? withGetterStorage(block, [block] { return block->ReloadHandedOver(); })
                                     : block->ReloadHandedOver();
        if (read) return true;
        logNotReadAgain(block, "");
    }
    catch (const std::bad_alloc&)
    {
        logNotReadAgain(block, ": out of memory");
    }
    return false;
}

bool ensureItems(WQFxBlock* block, const WQArray* array)
{
    // The lost test comes first, so the array, which may be null in that case, is not looked up. A
    // negative count means its items never left the block.
    if (!block->IsDataLost() && block->GetHandedOverCount(array) < 0) return true;
    return readBackHandedOut(block, true);
}

// The order matters: handed-out data must be back from the file before KeepData runs, and a failed
// reload skips it.
bool keepLowerData(WQFxBlock* block)
{
    if (!readBackHandedOut(block, false)) return false;
    block->KeepData();
    return true;
}

// Compared as size_t, before anything narrows the count to int: 2147483647 passes and 2147483648
// does not.
size_t checkedGeometryCount(size_t geometryCountPerState)
{
    TOV_PARAM_ASSERT(geometryCountPerState <= static_cast<size_t>(INT_MAX),
                     "geometryCountPerState cannot be above 2147483647");
    return geometryCountPerState;
}

bool reserveItems(unsigned long long itemCount, unsigned int bytesPerItem, const char* what, int blockId,
                  bool (*reserve)(void* context), void* context)
{
    const unsigned long long maxEntryBytes = 0xFFFFFFFFull;
    // Dividing the limit avoids an overflow in the product. At 12 bytes per item the limit is
    // 4294967295 / 12 = 357913941 items; one more would need 4294967304 bytes. The first test
    // keeps a size of 0 from being a divisor.
    if (bytesPerItem > 0 && itemCount > maxEntryBytes / bytesPerItem)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Cannot reserve %1 %2: they would take more than one data entry holds "
                                       "(4 GiB). (block id %3)")
                               .arg(itemCount)
                               .arg(rvk::String(what))
                               .arg(blockId));
        return false;
    }
    try
    {
        // The template overload passes the address of its own callable as context, which is enough
        // because reserve runs before this call returns.
        return reserve(context);
    }
    catch (const std::bad_alloc&)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Cannot reserve %1 %2: out of memory. (block id %3)")
                               .arg(itemCount)
                               .arg(rvk::String(what))
                               .arg(blockId));
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// BlockPrivate

BlockPrivate::BlockPrivate(int blockId) : m_blockId(blockId) {}

BlockPrivate::~BlockPrivate() {}

Block::BlockType BlockPrivate::blockType(const WQFxBlock* block)
{
    RVK_ASSERT(block);
    return Convert::apiBinaryIdFromWQFxBlockType(block->GetBlockType());
}

// ---------------------------------------------------------------------------------------------
// Block

Block::Block(int blockId) : m_private(new BlockPrivate(blockId))
{
    // Accepted all the same; checkValidity refuses it before a write.
    if (blockId < 0) logNegativeBlockId(blockId);
}

// Frees only the private part; the lower block belongs to the derived kind, which has already been
// destroyed at this point.
Block::~Block()
{
    delete m_private;
}

int Block::blockId() const
{
    return m_private->blockId();
}

// Calls wqfxBlock(), which is pure virtual here, so this must not run from the base constructor or
// destructor.
Block::BlockType Block::blockType() const
{
    return BlockPrivate::blockType(wqfxBlock());
}

// Logs again on each failing call, so checking the same block twice writes the message twice.
bool Block::checkValidity() const
{
    if (m_private->blockId() >= 0) return true;
    logNegativeBlockId(m_private->blockId());
    return false;
}

}  // namespace wqfx
}  // namespace tov
