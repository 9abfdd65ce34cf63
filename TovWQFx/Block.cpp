#include "Block.h"

#include "rvkAssert.h"

#include "Block_p.h"
#include "Convert_p.h"
#include "Log_p.h"
#include "WQOWQFxBlock.h"

namespace tov {
namespace wqfx {

namespace {
void logNegativeBlockId(int blockId)
{
    TOV_WQFX_LOG_ERROR(rvk::String("Negative block id %1 supplied.").arg(blockId));
}
}  // namespace

void releaseLowerBlock(WQFxBlock* block)
{
    if (!block) return;
    try
    {
        block->Clear();
    }
    catch (...)
    {
    }
    try
    {
        WQRefCountClass::Release(block);
    }
    catch (...)
    {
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

Block::~Block()
{
    delete m_private;
}

int Block::blockId() const
{
    return m_private->blockId();
}

Block::BlockType Block::blockType() const
{
    return BlockPrivate::blockType(wqfxBlock());
}

bool Block::checkValidity() const
{
    if (m_private->blockId() >= 0) return true;
    logNegativeBlockId(m_private->blockId());
    return false;
}

}  // namespace wqfx
}  // namespace tov
