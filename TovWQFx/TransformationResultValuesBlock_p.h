#pragma once

#include "LowerBlockRef_p.h"
#include "TransformationResultValuesBlock.h"

namespace tov {
namespace wqfx {

class TransformationResultValuesBlockPrivate
{
public:
    explicit TransformationResultValuesBlockPrivate(int blockId);
    explicit TransformationResultValuesBlockPrivate(WQFxTransformationResultValuesBlock* block);
    virtual ~TransformationResultValuesBlockPrivate();

    WQFxTransformationResultValuesBlock* transformationResultValuesBlock() const
    {
        return m_wqfxTransformationResultValuesBlock;
    }

    int mapToBlockId(Block::BlockType* blockType) const;
    bool setMapToBlockId(int blockId, Block::BlockType blockType);
    Mat4d matrix() const;
    void setMatrix(const Mat4d& matrix);

    // The private part of the write-time check: a missing target id is only reported, a target
    // type that cannot be read back fails.
    bool checkValidity(int blockId) const;

private:
    // Keeps the matrix and the target when the last wrapper clears it: they are the whole block.
    LowerBlockRef<WQFxTransformationResultValuesBlock> m_wqfxTransformationResultValuesBlock;
};

}  // namespace wqfx
}  // namespace tov
