/*
 * Translates between the public matrix and block types and the forms the lower-level block stores.
 * The target is a pair of id and type, written together by one setter and read together by one
 * getter. The matrix is transposed on the way in and again on the way out, so both conversions
 * must change together.
 */
#include "TransformationResultValuesBlock_p.h"

#include "rvkAssert.h"

#include "Block_p.h"
#include "Convert_p.h"
#include "Log_p.h"
#include "WQOLinAlgebra.h"
#include "WQOWQFxTransformationBlocks.h"

namespace tov {
namespace wqfx {

TransformationResultValuesBlockPrivate::TransformationResultValuesBlockPrivate(int blockId)
    : m_wqfxTransformationResultValuesBlock(new WQFxTransformationResultValuesBlock(nullptr, blockId))
{
    RVK_ASSERT(m_wqfxTransformationResultValuesBlock);
}

TransformationResultValuesBlockPrivate::TransformationResultValuesBlockPrivate(
    WQFxTransformationResultValuesBlock* block)
    : m_wqfxTransformationResultValuesBlock(block)
{
    RVK_ASSERT(block);
}

TransformationResultValuesBlockPrivate::~TransformationResultValuesBlockPrivate() = default;

int TransformationResultValuesBlockPrivate::mapToBlockId(Block::BlockType* blockType) const
{
    // The type is written through this pointer without a further test, so a caller who wants only
    // the id must still pass one.
    RVK_ASSERT(blockType);
    const Block::BlockType iBlockType =
        Convert::apiBinaryIdFromWQFxBlockType(m_wqfxTransformationResultValuesBlock->GetMapToBlockType());
    RVK_ASSERT((Block::ELEMENTS == iBlockType));
    *blockType = iBlockType;
    return m_wqfxTransformationResultValuesBlock->GetMapToBlockID();
}

bool TransformationResultValuesBlockPrivate::setMapToBlockId(int blockId, Block::BlockType blockType)
{
    RVK_ASSERT((blockType == Block::ELEMENTS));
    RVK_ASSERT(blockId >= 0);
    // Both halves of the target are set here because mapToBlockId expects an element type whenever
    // it reads the id.
    m_wqfxTransformationResultValuesBlock->SetMapToBlockID(blockId);
    m_wqfxTransformationResultValuesBlock->SetMapToBlockType(Convert::apiWQFxBlockTypeFromBinaryId(blockType));
    return true;
}

Mat4d TransformationResultValuesBlockPrivate::matrix() const
{
    // The lower block keeps the transpose: its row k is column k of the public matrix.
    const WQMatrix4 stored = m_wqfxTransformationResultValuesBlock->GetMatrix();
    Mat4d result;
    // The public element (0, 3) comes from stored[3][0], so a translation in the last public
    // column lies in the last stored row.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) result(i, j) = stored[j][i];
    return result;
}

void TransformationResultValuesBlockPrivate::setMatrix(const Mat4d& matrix)
{
    WQMatrix4 stored;
    // The same index swap as in matrix(), which is what brings each element back to its place when
    // read.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) stored[j][i] = matrix(i, j);
    // The lower block gets the matrix in one call, after all 16 elements have been filled in.
    m_wqfxTransformationResultValuesBlock->SetMatrix(stored);
}

bool TransformationResultValuesBlockPrivate::checkValidity(int blockId) const
{
    if (m_wqfxTransformationResultValuesBlock->GetMapToBlockID() < 0)
        TOV_WQFX_LOG_ERROR(rvk::String(
                               "Target block id for mapping not set on transformation result values block (block id %1).")
                               .arg(blockId));

    // Only the target that the setter accepts and mapToBlockId reads back passes: a block that
    // passes can always be read through the API.
    if (m_wqfxTransformationResultValuesBlock->GetMapToBlockType() == WQFX_BLOCK_ELEMENTS) return true;
    TOV_WQFX_LOG_ERROR(rvk::String("Invalid target block type set on transformation result values block (block id "
                                   "%1), must be _ELEMENTS or NODES.")
                           .arg(blockId));
    return false;
}

}  // namespace wqfx
}  // namespace tov
