#pragma once

#include "Block.h"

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
