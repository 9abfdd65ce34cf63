#pragma once

#include <vector>

#include "Block.h"

class WQFxResultValuesBlock;

namespace tov {
namespace wqfx {

class ResultValuesBlockPrivate;

// The numbers of one result for one state: one scalar, vector or symmetric tensor per item of
// a node or element block, optionally with the ids of those items.
class ResultValuesBlock : public Block
{
public:
    // The number of floats per item.
    enum ResultValueDimension : int
    {
        SCALAR1D = 1,
        VECTOR3D = 3,
        TENSOR6D = 6
    };

    // For writing. mapToItemIds fixes whether every item carries an item id. An invalid
    // dimension is logged and taken as SCALAR1D, and no database writes the block.
    ResultValuesBlock(int blockId, ResultValueDimension dimension, bool mapToItemIds);
    // Around a block read from a file; takes one reference on it.
    ResultValuesBlock(WQFxResultValuesBlock* block, int blockId);
    ~ResultValuesBlock() override;

    // -1 until set. Only the id is kept: the file records no target type.
    int mapToBlockId() const;
    bool setMapToBlockId(int blockId, BlockType blockType);

    std::vector<int> mapToItemIds() const;
    // Whether ids are held now (a block made with item ids has none until given or reserved).
    bool hasMapToItemIds() const;

    ResultValueDimension dimension() const;

    // All floats, vectors flattened as x, y, z per item.
    std::vector<float> resultValues() const;
    // Replaces the values (and ids) held so far.
    bool setResultValues(const std::vector<float>& resultValues,
                         const std::vector<int>& mapToItemIds = std::vector<int>());

    // Reserves room for the appends below, dropping the values and ids held so far.
    bool allocateResultValues(int numResultValues);
    // Appends into reserved room only: false when it is full.
    bool addResultValue1d(float value, int mapToItemId = -1);
    bool addResultValue3d(float x, float y, float z, int mapToItemId = -1);

    bool checkValidity() const override;
    WQFxBlock* wqfxBlock() const override;

private:
    ResultValuesBlockPrivate* m_private;
};

}  // namespace wqfx
}  // namespace tov
