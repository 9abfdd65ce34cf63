#pragma once

#include "Block.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include "Log_p.h"
#include "LowerBlockRef_p.h"
#include "WQOArray.h"
#include "rvkSystem.h"
#include "WQOWQFxBlock.h"

namespace tov {
namespace wqfx {

// Large arrays of a block read from its file are handed to the caller rather than copied beside
// the block's own (see WQFxBlock::MarkHandedOver): the block's storage goes once the copy is
// made. Only the largest give their pages back while they are copied: those are mapped on their
// own and would go back to the system when freed anyway, while the heap reuses the memory of
// smaller ones for the next block at once, which it could not do without faulting it in again.
const size_t kHandOverBytes = 8u << 20;
const size_t kReleaseWhileCopyingBytes = 32u << 20;

// Readies the storage a getter is about to fill in full from a lower array. Below the size whose
// pieces are released while copied, its pages are mapped in at once: the lower array is whole
// beside it then anyway, and faulting them one by one costs more than the copy.
inline void prepareOutput(void* data, size_t bytes)
{
    rvk::System::adviseHugePages(data, bytes);
    if (bytes < kReleaseWhileCopyingBytes) rvk::System::populatePages(data, bytes);
}

// What the getters of a block read from its file handed out comes back into the lower block:
// the block is read again from the file, into the getters' storage when asked. Whatever writes
// or changes a read block runs it first. False, after a message, when it could not be read
// (its archive closed, an entry damaged, no memory): the block then holds nothing and must be
// neither written nor changed. Arrays and groups of the lower block must be looked up afresh
// afterwards.
bool readBackHandedOut(WQFxBlock* block, bool forGetters);

// The items of the array are in the lower block: read again when they were handed out before
// (or the block could not read back what it handed out; the array may be null then). False,
// after a message, when they could not be read again.
bool ensureItems(WQFxBlock* block, const WQArray* array);

// The item count of an array, also once it was handed out.
template <typename Array>
int itemCount(const WQFxBlock* block, const Array* array)
{
    const int handedOver = block->GetHandedOverCount(array);
    return handedOver >= 0 ? handedOver : array->GetNumItems();
}

// Gives the array's items to emit(const Item*, size_t) piece by piece. When the array is large
// and its block may hand it over, the array is left empty afterwards, and the largest give each
// piece's storage back once it is emitted: the caller's copy never sits beside a whole second one.
template <typename Array, typename Emit>
void handOutItems(WQFxBlock* block, Array* array, Emit emit)
{
    using Item = typename std::remove_reference<decltype(*array->GetPtr())>::type;
    const int count = array->GetNumItems();
    if (count < 1) return;
    const size_t items = static_cast<size_t>(count);
    const bool handOver = block->CanHandOver() && items * sizeof(Item) >= kHandOverBytes;
    const bool release = handOver && items * sizeof(Item) >= kReleaseWhileCopyingBytes;
    const size_t piece = std::max<size_t>(1, (2u << 20) / sizeof(Item));
    Item* data = array->GetPtr();
    auto handedOver = [&] {
        array->Free();
        block->MarkHandedOver(array, count);
    };
    try
    {
        for (size_t i = 0; i < items; i += piece)
        {
            const size_t n = std::min(piece, items - i);
            emit(static_cast<const Item*>(data + i), n);
            if (release) rvk::System::releasePages(data + i, n * sizeof(Item));
        }
    }
    catch (...)
    {
        // Pieces already given back read as zeros: the block reads the array again when asked.
        if (handOver) handedOver();
        throw;
    }
    if (handOver) handedOver();
}

// The arrays of a node, element or result values block read from its file are read into the
// vectors their getters return, and a getter moves its vector out instead of copying it
// (takeItems).
template <typename T>
struct VectorStorage : WQArrayStorage
{
    explicit VectorStorage(size_t size)
    {
        // Filled whole right after: fewer, larger page faults.
        items.reserve(size);
        rvk::System::adviseHugePages(items.data(), size * sizeof(T));
        items.resize(size);
    }
    std::vector<T> items;
};

// WQFxBlock::ReadBlock, with the large arrays of a node, element or result values block read
// into storage that their getters can hand out whole.
bool readLowerBlock(WQFxBlock* block);

// When the array's items sit in a vector of T and may leave the block, moves them into out,
// leaves the array handed over and returns true; false, with nothing changed, when they are to
// be copied. Large arrays leave whenever they may (see handOutItems); smaller ones only until
// the block has been read again for an array asked for once more: from then on they stay.
template <typename T, typename Array>
bool takeItems(WQFxBlock* block, Array* array, std::vector<T>& out)
{
    using Item = typename Array::Item;
    static_assert(sizeof(Item) % sizeof(T) == 0, "an item is a whole number of the vector's");
    const int count = array->GetNumItems();
    if (count < 1 || !block->CanHandOver()) return false;
    if (block->WasReadAgain() && static_cast<size_t>(count) * sizeof(Item) < kHandOverBytes) return false;
    auto* storage = dynamic_cast<VectorStorage<T>*>(array->GetStorage());
    const size_t size = static_cast<size_t>(count) * (sizeof(Item) / sizeof(T));
    if (!storage || static_cast<const void*>(storage->items.data()) != static_cast<const void*>(array->GetPtr()) ||
        storage->items.size() < size)
        return false;
    block->MarkHandedOver(array, count);
    std::unique_ptr<WQArrayStorage> taken(array->TakeStorage());
    out = std::move(storage->items);
    out.resize(size);
    return true;
}

// Run by every setter before it changes a lower block: what was handed out comes back, and the
// block's data, no longer only its file's, are copied from then on. False, after a message,
// when what was handed out could not come back: the setter then changes nothing.
bool keepLowerData(WQFxBlock* block);

// Room reserved ahead for itemCount items of bytesPerItem bytes, through reserve() -> bool. Refused
// with a message when they could not be written as one data entry (4 GiB at most) or the memory
// is not there; what the block held before may be gone.
bool reserveItems(unsigned long long itemCount, unsigned int bytesPerItem, const char* what, int blockId,
                  bool (*reserve)(void* context), void* context);

template <typename Reserve>
bool reserveItems(unsigned long long itemCount, unsigned int bytesPerItem, const char* what, int blockId, Reserve reserve)
{
    return reserveItems(itemCount, bytesPerItem, what, blockId,
                        [](void* context) { return (*static_cast<Reserve*>(context))(); }, &reserve);
}

// A geometry count per state from the caller; the lower blocks count in int, so a larger one
// fails the parameter assertion rather than wrap.
size_t checkedGeometryCount(size_t geometryCountPerState);

class BlockPrivate
{
public:
    explicit BlockPrivate(int blockId);
    virtual ~BlockPrivate();

    int blockId() const { return m_blockId; }
    // The public kind of a lower block; asserts "block".
    static Block::BlockType blockType(const WQFxBlock* block);

    // What a setter refused of the block's data ("elements", "nodes", "result values"); null
    // while the block holds what its caller gave it.
    const char* refusedData() const { return m_refusedData; }
    void setRefusedData(const char* what) { m_refusedData = what; }
    // The first message of what the constructor refused (a value it replaced to build the block
    // all the same); empty for a block built as asked. No later call takes it back.
    const rvk::String& constructionRefusal() const { return m_constructionRefusal; }
    void refuseConstruction(const rvk::String& reason) { m_constructionRefusal = reason; }

private:
    const int m_blockId;
    const char* m_refusedData = nullptr;
    rvk::String m_constructionRefusal;
};

// Makes a kind's private part for writing with make() -> pointer. Whatever its constructor
// logs is a value it refused: the block is built all the same, as the kinds promise, but a
// database refuses to write it, naming the first message, rather than store a value the caller
// never gave.
template <typename Make>
auto makeWritablePart(BlockPrivate* block, Make make) -> decltype(make())
{
    ErrorCapture capture;
    auto made = make();
    if (capture.any()) block->refuseConstruction(capture.first());
    return made;
}

// Runs a setter of a block's elements, nodes or values. One that refuses (answers false or
// throws) leaves the block without what its caller gave it, and a database refuses to write it
// then, until a setter that replaces all of them (replacesAll) succeeds: a caller that skipped
// the answer must not find the block written as if complete.
template <typename Set>
bool giveData(BlockPrivate* block, const char* what, bool replacesAll, Set set)
{
    bool given = false;
    try
    {
        given = set();
    }
    catch (...)
    {
        block->setRefusedData(what);
        throw;
    }
    if (!given)
        block->setRefusedData(what);
    else if (replacesAll)
        block->setRefusedData(nullptr);
    return given;
}

}  // namespace wqfx
}  // namespace tov
