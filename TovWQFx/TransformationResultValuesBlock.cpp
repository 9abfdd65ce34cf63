/*
 * Public face of one matrix and its target block, forwarding to a private object that does the
 * conversion and holds the lower-level block. The block id is kept by the base class, so the
 * validity check passes it down for use in the log messages.
 */
#include "TransformationResultValuesBlock.h"

#include "TransformationResultValuesBlock_p.h"
#include "WQOWQFxTransformationBlocks.h"

namespace tov {
namespace wqfx {

TransformationResultValuesBlock::TransformationResultValuesBlock(int blockId)
    : Block(blockId), m_private(new TransformationResultValuesBlockPrivate(blockId))
{
}

TransformationResultValuesBlock::TransformationResultValuesBlock(WQFxTransformationResultValuesBlock* block,
                                                                 int blockId)
    : Block(blockId), m_private(new TransformationResultValuesBlockPrivate(block))
{
}

TransformationResultValuesBlock::~TransformationResultValuesBlock()
{
    // Needs the complete private class, which the header only forward declares.
    delete m_private;
}

int TransformationResultValuesBlock::mapToBlockId(BlockType* blockType) const
{
    return m_private->mapToBlockId(blockType);
}

bool TransformationResultValuesBlock::setMapToBlockId(int blockId, BlockType blockType)
{
    return m_private->setMapToBlockId(blockId, blockType);
}

Mat4d TransformationResultValuesBlock::matrix() const
{
    return m_private->matrix();
}

void TransformationResultValuesBlock::setMatrix(const Mat4d& matrix)
{
    m_private->setMatrix(matrix);
}

bool TransformationResultValuesBlock::checkValidity() const
{
    // The private check comes first and reports its own errors; when it fails, the base check is
    // not run.
    if (!m_private->checkValidity(blockId())) return false;
    return Block::checkValidity();
}

WQFxBlock* TransformationResultValuesBlock::wqfxBlock() const
{
    return m_private->transformationResultValuesBlock();
}

}  // namespace wqfx
}  // namespace tov
