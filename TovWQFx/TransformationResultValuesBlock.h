#pragma once

#include "Block.h"
#include "tovMat4d.h"

class WQFxTransformationResultValuesBlock;

namespace tov {
namespace wqfx {

class TransformationResultValuesBlockPrivate;

// One 4x4 transformation matrix and the element block it applies to.
class TransformationResultValuesBlock : public Block
{
public:
    // For writing: the identity matrix, no target yet.
    explicit TransformationResultValuesBlock(int blockId);
    // Around a block read from a file; takes one reference on it.
    TransformationResultValuesBlock(WQFxTransformationResultValuesBlock* block, int blockId);
    ~TransformationResultValuesBlock() override;

    // The target block id; its type goes to blockType, which must be given.
    int mapToBlockId(BlockType* blockType) const;
    // The target must be an element block.
    bool setMapToBlockId(int blockId, BlockType blockType);

    Mat4d matrix() const;
    void setMatrix(const Mat4d& matrix);

    bool checkValidity() const override;
    WQFxBlock* wqfxBlock() const override;

private:
    TransformationResultValuesBlockPrivate* m_private;
};

}  // namespace wqfx
}  // namespace tov
