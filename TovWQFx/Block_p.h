#pragma once

#include "Block.h"

namespace tov {
namespace wqfx {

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
