/*
 * Forwards the public calls on a block of result values to ResultValuesBlockPrivate, which holds
 * the lower block and does the work. The calls that supply values run inside giveData, which gets
 * the base block's private part, a label for the data and the actual call as a lambda. Reading and
 * setting the target block go straight through. The validity check combines the private part with
 * that of Block.
 */
#include "ResultValuesBlock.h"

#include "Block_p.h"
#include "ResultValuesBlock_p.h"
#include "WQOWQFxResultValuesBlock.h"

namespace tov {
namespace wqfx {

// Block is constructed before m_private, so blockPrivate() can be handed to makeWritablePart
// together with the lambda that creates the private part.
ResultValuesBlock::ResultValuesBlock(int blockId, ResultValueDimension dimension, bool mapToItemIds)
    : Block(blockId),
      m_private(makeWritablePart(blockPrivate(),
                                 [&] { return new ResultValuesBlockPrivate(blockId, dimension, mapToItemIds); }))
{
}

ResultValuesBlock::ResultValuesBlock(WQFxResultValuesBlock* block, int blockId)
    : Block(blockId), m_private(new ResultValuesBlockPrivate(block))
{
}

ResultValuesBlock::~ResultValuesBlock()
{
    // Both constructors fill m_private with a part this object owns, so it is deleted here exactly
    // once.
    delete m_private;
}

int ResultValuesBlock::mapToBlockId() const
{
    return m_private->mapToBlockId();
}

bool ResultValuesBlock::setMapToBlockId(int blockId, BlockType blockType)
{
    return m_private->setMapToBlockId(blockId, blockType);
}

std::vector<int> ResultValuesBlock::mapToItemIds() const
{
    return m_private->mapToItemIds();
}

bool ResultValuesBlock::hasMapToItemIds() const
{
    return m_private->hasMapToItemIds();
}

ResultValuesBlock::ResultValueDimension ResultValuesBlock::dimension() const
{
    return m_private->dimension();
}

std::vector<float> ResultValuesBlock::resultValues() const
{
    return m_private->resultValues();
}

bool ResultValuesBlock::setResultValues(const std::vector<float>& resultValues, const std::vector<int>& mapToItemIds)
{
    // The flag is true for the two calls that drop what the block held, this one and
    // allocateResultValues, and false for the two that append.
    return giveData(blockPrivate(), "result values", true,
                    [&] { return m_private->setResultValues(resultValues, mapToItemIds); });
}

bool ResultValuesBlock::allocateResultValues(int numResultValues)
{
    // Leaves the block without values, ready for as many.
    return giveData(blockPrivate(), "result values", true,
                    [&] { return m_private->allocateResultValues(numResultValues); });
}

bool ResultValuesBlock::addResultValue1d(float value, int mapToItemId)
{
    return giveData(blockPrivate(), "result values", false,
                    [&] { return m_private->addResultValue1d(value, mapToItemId); });
}

bool ResultValuesBlock::addResultValue3d(float x, float y, float z, int mapToItemId)
{
    return giveData(blockPrivate(), "result values", false,
                    [&] { return m_private->addResultValue3d(x, y, z, mapToItemId); });
}

bool ResultValuesBlock::checkValidity() const
{
    // A target id that is still -1 is only logged by the private part, so such a block goes on to
    // the base check and can pass.
    if (!m_private->checkValidity(blockId())) return false;
    return Block::checkValidity();
}

WQFxBlock* ResultValuesBlock::wqfxBlock() const
{
    return m_private->resultValuesBlock();
}

}  // namespace wqfx
}  // namespace tov
