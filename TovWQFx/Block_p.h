#pragma once

#include "Block.h"

#include <cstddef>

namespace tov {
namespace wqfx {

// Run by the private part of each block kind when it goes: the lower block drops its loaded data
// (other holders see it empty and read it again on demand), then the kind's reference goes.
// Never throws: a failed check below has been logged already.
void releaseLowerBlock(WQFxBlock* block);

template <typename LowerBlock>
void releaseLowerBlock(LowerBlock*& block)
{
    releaseLowerBlock(static_cast<WQFxBlock*>(block));
    block = nullptr;
}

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

private:
    const int m_blockId;
};

}  // namespace wqfx
}  // namespace tov
