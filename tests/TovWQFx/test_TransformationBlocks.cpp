/*
 * Checks two wrappers around blocks of the WQFx lower layer: one lists the ids of value blocks per
 * state, the other holds a 4x4 matrix and the id of its target block. A wrapper is built either
 * from a block id alone or around a lower block that already exists, and several tests look at the
 * lower block to see what was really stored. Broken preconditions are expected as captured
 * asserts, failed validity checks as log messages. The last test writes both kinds to an archive,
 * opens it again and wraps the blocks it reads.
 */
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "LowerArchive.h"
#include "TransformationResultBlock.h"
#include "TransformationResultValuesBlock.h"
#include "WQOLinAlgebra.h"
#include "WQOWQFxTransformationBlocks.h"
#include "WqfxTestSupport.h"
#include "tovMat4d.h"

using tov::Mat4d;
using tov::PtrRef;
using tov::Str;
using tov::wqfx::Block;
using tov::wqfx::TransformationResultBlock;
using tov::wqfx::TransformationResultValuesBlock;

namespace {

// The largest size_t is what stateIndex answers for a state the block does not hold.
const size_t kNoIndex = std::numeric_limits<size_t>::max();

// A rotation about z by 90 degrees followed by a translation (tx, ty, tz) in column 3.
Mat4d sampleTransform()
{
    // The point (1, 0, 0) goes to (1.5, -1, 0.25). The matrix is not symmetric, so a forgotten
    // transposition shows, and its values are exact in binary, so the tests can compare with
    // equality.
    return Mat4d(0, -1, 0, 1.5,  //
                 1, 0, 0, -2,    //
                 0, 0, 1, 0.25,  //
                 0, 0, 0, 1);
}

// The cast is unchecked. It relies on the wrapper holding a lower block of this type, which the
// block type test below confirms for a new block.
const WQFxTransformationResultValuesBlock* lowerOf(const TransformationResultValuesBlock& block)
{
    return static_cast<const WQFxTransformationResultValuesBlock*>(block.wqfxBlock());
}

class TransformationBlocksTest : public WqfxTest
{
};

TEST_F(TransformationBlocksTest, NewResultIsNamedAfterItsBlockIdOnce)
{
    PtrRef<TransformationResultBlock> block(new TransformationResultBlock(4));
    EXPECT_EQ("Transformation result 4", block->name().toStdString());
    // -1 stands for a result id that has not been set.
    EXPECT_EQ(-1, block->resultId());
    block->setResultId(9);
    EXPECT_EQ(9, block->resultId());
    // The name comes from the block id 4, so setting result id 9 leaves it alone.
    EXPECT_EQ("Transformation result 4", block->name().toStdString());
    block->setName(Str("Rigid body"));
    EXPECT_EQ("Rigid body", block->name().toStdString());
    EXPECT_EQ(Block::TRANSFORMATION_RESULT, block->blockType());
    EXPECT_EQ(WQFX_BLOCK_TRANSFORMATION_RESULTS, block->wqfxBlock()->GetBlockType());
}

TEST_F(TransformationBlocksTest, AddingIdsGroupsThemPerState)
{
    PtrRef<TransformationResultBlock> block(new TransformationResultBlock(1));
    EXPECT_TRUE(block->addTransformationResultValuesBlock(3, 2));
    EXPECT_TRUE(block->addTransformationResultValuesBlock(5, 2));
    // Adding id 3 to state 2 again succeeds but changes nothing: the list stays 3, 5 and the count
    // 2.
    EXPECT_TRUE(block->addTransformationResultValuesBlock(3, 2));
    ASSERT_EQ(1u, block->stateCount());
    EXPECT_EQ(2, block->stateId(0));
    EXPECT_EQ((std::vector<int>{3, 5}), block->transformationResultValuesBlocks(0));
    EXPECT_EQ(2, block->transformationResultValuesBlockCount(0));

    // Without a state argument the id goes to state 1. States keep the order in which they were
    // added, not the order of their ids, so state 2 stays at index 0 and state 1 gets index 1.
    EXPECT_TRUE(block->addTransformationResultValuesBlock(6));
    EXPECT_EQ(1u, block->stateIndex(1));
    EXPECT_EQ(0u, block->stateIndex(2));

    // With two states, index 2 is one past the end. The getters answer -1 or an empty list there,
    // without an assert and, as the last line checks, without a log message.
    EXPECT_EQ(-1, block->transformationResultValuesBlockCount(2));
    EXPECT_EQ(-1, block->stateId(2));
    EXPECT_TRUE(block->transformationResultValuesBlocks(2).empty());
    EXPECT_EQ(kNoIndex, block->stateIndex(7));
    EXPECT_EQ("", log());
}

TEST_F(TransformationBlocksTest, SettingIdsReplacesTheWholeListOfTheNamedState)
{
    PtrRef<TransformationResultBlock> block(new TransformationResultBlock(1));
    EXPECT_TRUE(block->setTransformationResultValuesBlocks({4, 5, 6}));
    ASSERT_EQ(1u, block->stateCount());
    EXPECT_EQ(1, block->stateId(0));
    EXPECT_EQ((std::vector<int>{4, 5, 6}), block->transformationResultValuesBlocks(0));

    // Setting keeps repeated ids as given, unlike adding, which drops them.
    EXPECT_TRUE(block->setTransformationResultValuesBlocks({7, 7}, 3));
    ASSERT_EQ(2u, block->stateCount());
    EXPECT_EQ(3, block->stateId(1));
    EXPECT_EQ((std::vector<int>{7, 7}), block->transformationResultValuesBlocks(1));

    // State 1 exists already, so its list 4, 5, 6 gives way to the single 8 at the same index 0.
    EXPECT_TRUE(block->setTransformationResultValuesBlocks({8}, 1));
    EXPECT_EQ((std::vector<int>{8}), block->transformationResultValuesBlocks(0));
}

TEST_F(TransformationBlocksTest, RecordForStateMinusOneAnswersOnlyForItself)
{
    // The record is built in the lower layer because the wrapper's own methods assert on a
    // negative state id.
    WQFxTransformationResultsBlock* lower = new WQFxTransformationResultsBlock(nullptr, 2);
    WQFxResultState* state = new WQFxResultState;
    state->m_iStateID = -1;
    state->m_aiBlockIDs.Append(1);
    lower->AddState(state);

    PtrRef<TransformationResultBlock> block(new TransformationResultBlock(lower, 2));
    EXPECT_EQ(0u, block->stateIndex(-1));
    // State 8 is unknown, so it must get a record of its own. Were the record with id -1 taken as
    // a match for any state, the 7 would land beside the 1 at index 0.
    EXPECT_TRUE(block->addTransformationResultValuesBlock(7, 8));
    ASSERT_EQ(2u, block->stateCount());
    EXPECT_EQ(8, block->stateId(1));
    EXPECT_EQ((std::vector<int>{1}), block->transformationResultValuesBlocks(0));
    EXPECT_EQ((std::vector<int>{7}), block->transformationResultValuesBlocks(1));
}

TEST_F(TransformationBlocksTest, BrokenResultPreconditionsAssert)
{
    PtrRef<TransformationResultBlock> block(new TransformationResultBlock(1));
    // The second argument is the text of the failed condition, so rewording an assert in the
    // implementation also means changing it here.
    EXPECT_RVK_ASSERT(block->addTransformationResultValuesBlock(-1), "transformationResultValuesBlockId >= 0");
    EXPECT_RVK_ASSERT(block->addTransformationResultValuesBlock(1, -1), "stateId >= 0");
    EXPECT_RVK_ASSERT(block->setTransformationResultValuesBlocks({}),
                      "!transformationResultValuesBlockIds.empty() && numBlocks > 0");
    EXPECT_RVK_ASSERT(block->setTransformationResultValuesBlocks({1}, -1), "stateId >= 0");
    // None of the refused calls may leave a state behind, not even an empty one.
    EXPECT_EQ(0u, block->stateCount());

    // Both wrappers refuse a null lower block. Each check declares a variable, which is a
    // statement and not an expression, so it uses the statement form of the macro.
    EXPECT_RVK_ASSERT_STATEMENT(PtrRef<TransformationResultBlock> wrapped(new TransformationResultBlock(nullptr, 1)),
                                "block");
    EXPECT_RVK_ASSERT_STATEMENT(
        PtrRef<TransformationResultValuesBlock> wrapped(new TransformationResultValuesBlock(nullptr, 1)), "block");
}

TEST_F(TransformationBlocksTest, ResultValidityNeedsStatesThenAResultId)
{
    PtrRef<TransformationResultBlock> block(new TransformationResultBlock(6));
    // With the result id in place, the missing states are the only reason left for the check to
    // fail.
    block->setResultId(2);
    EXPECT_FALSE(block->checkValidity());
    EXPECT_TRUE(logged("No states defined on transformation result block (block id 6).")) << log();

    PtrRef<TransformationResultBlock> noId(new TransformationResultBlock(6));
    noId->addTransformationResultValuesBlock(1);
    // Only messages from the next check should count, so those of the first block are dropped.
    clearLog();
    EXPECT_FALSE(noId->checkValidity());
    EXPECT_TRUE(logged("No result id defined for transformation result block (block id 6).")) << log();

    noId->setResultId(2);
    clearLog();
    EXPECT_TRUE(noId->checkValidity());
    EXPECT_EQ("", log());
}

TEST_F(TransformationBlocksTest, TargetIsAnElementBlockInSetterCheckAndGetter)
{
    PtrRef<TransformationResultValuesBlock> block(new TransformationResultValuesBlock(5));
    EXPECT_EQ(Block::TRANSFORMATION_RESULT_VALUES, block->blockType());
    EXPECT_EQ(WQFX_BLOCK_TRANSFORMATION_RESULT_VALUES, block->wqfxBlock()->GetBlockType());

    // Never set: both messages, and the target cannot be read.
    EXPECT_FALSE(block->checkValidity());
    EXPECT_TRUE(logged("Target block id for mapping not set on transformation result values block (block id 5).")) << log();
    EXPECT_TRUE(logged("Invalid target block type set on transformation result values block (block id 5), must be "
                       "_ELEMENTS or NODES."))
        << log();
    // STATE_INFO is a marker that the getter is not expected to deliver. Finding it unchanged
    // afterwards shows that a failed call does not write to the caller's variable.
    Block::BlockType type = Block::STATE_INFO;
    EXPECT_NE(std::string::npos, failureText([&] { block->mapToBlockId(&type); })
                                     .find("Invalid enum value given(WQFxBlockType). Check log for more info."));
    EXPECT_EQ(Block::STATE_INFO, type);
    EXPECT_RVK_ASSERT(block->mapToBlockId(nullptr), "blockType");

    EXPECT_RVK_ASSERT(block->setMapToBlockId(3, Block::NODES), "(blockType == Block::ELEMENTS)");
    EXPECT_RVK_ASSERT(block->setMapToBlockId(-1, Block::ELEMENTS), "blockId >= 0");
    // Both refused calls, one for the type and one for the id, leave the lower block's target id
    // at its unset value -1.
    EXPECT_EQ(-1, lowerOf(*block.get())->GetMapToBlockID());

    EXPECT_TRUE(block->setMapToBlockId(3, Block::ELEMENTS));
    EXPECT_EQ(WQFX_BLOCK_ELEMENTS, lowerOf(*block.get())->GetMapToBlockType());
    EXPECT_EQ(3, block->mapToBlockId(&type));
    EXPECT_EQ(Block::ELEMENTS, type);
    clearLog();
    EXPECT_TRUE(block->checkValidity());
    EXPECT_EQ("", log());
}

TEST_F(TransformationBlocksTest, NodeTargetFromAFileFailsTheCheckAsItCannotBeReadBack)
{
    // The target is set on the lower block directly, since the wrapper's setter refuses NODES.
    WQFxTransformationResultValuesBlock* lower = new WQFxTransformationResultValuesBlock(nullptr, 2);
    lower->SetMapToBlockID(1);
    lower->SetMapToBlockType(WQFX_BLOCK_NODES);
    PtrRef<TransformationResultValuesBlock> block(new TransformationResultValuesBlock(lower, 2));

    Block::BlockType type = Block::STATE_INFO;
    EXPECT_RVK_ASSERT(block->mapToBlockId(&type), "(Block::ELEMENTS == iBlockType)");
    EXPECT_EQ(Block::STATE_INFO, type);
    EXPECT_FALSE(block->checkValidity());
    EXPECT_TRUE(logged("Invalid target block type set on transformation result values block (block id 2), must be "
                       "_ELEMENTS or NODES."))
        << log();
    // Target id 1 counts as set, so the check may complain about the type only.
    EXPECT_FALSE(logged("Target block id for mapping not set")) << log();
}

TEST_F(TransformationBlocksTest, MatrixIsStoredTransposed)
{
    PtrRef<TransformationResultValuesBlock> block(new TransformationResultValuesBlock(1));
    // A block whose matrix was never set answers the identity.
    EXPECT_TRUE(block->matrix().isIdentity());

    const Mat4d transform = sampleTransform();
    block->setMatrix(transform);
    EXPECT_EQ(transform, block->matrix());

    // The translation sits in column 3 of the caller's matrix and in row 3 of the stored one:
    // transform(0, 3) is 1.5 and so is stored[3][0]. The wrapper's getter turns it back, so only
    // the lower block reveals the layout.
    const WQMatrix4& stored = lowerOf(*block.get())->GetMatrix();
    EXPECT_EQ(1.5, stored[3][0]);
    EXPECT_EQ(-2.0, stored[3][1]);
    EXPECT_EQ(0.25, stored[3][2]);
    EXPECT_EQ(0.0, stored[0][3]);
    // Compares all 16 elements, which also catches a swapped sign in the rotation: transform(0, 1)
    // is -1 and must appear at stored[1][0].
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(transform(i, j), stored[j][i]) << i << "," << j;
}

TEST_F(TransformationBlocksTest, RoundTripThroughTheLowerLayer)
{
    const std::string file = path("transformation.wqfx");
    {
        // The inner scope releases these wrappers before the archive is opened, so the values
        // checked later come from the file.
        PtrRef<TransformationResultValuesBlock> values(new TransformationResultValuesBlock(2));
        values->setMapToBlockId(7, Block::ELEMENTS);
        values->setMatrix(sampleTransform());
        PtrRef<TransformationResultBlock> result(new TransformationResultBlock(3));
        result->setResultId(11);
        // Block 4 is never written, yet the check below passes: a result block's validity does not
        // depend on the listed blocks being there.
        result->setTransformationResultValuesBlocks({2, 4}, 5);
        ASSERT_TRUE(values->checkValidity());
        ASSERT_TRUE(result->checkValidity());
        ASSERT_TRUE(LowerArchive::write(file, {values->wqfxBlock(), result->wqfxBlock()}));
    }

    LowerArchive archive;
    ASSERT_TRUE(archive.open(file));

    WQFxTransformationResultValuesBlock* storedValues =
        archive.read<WQFxTransformationResultValuesBlock>(WQFX_BLOCK_TRANSFORMATION_RESULT_VALUES, 2);
    ASSERT_NE(nullptr, storedValues);
    {
        PtrRef<TransformationResultValuesBlock> values(new TransformationResultValuesBlock(storedValues, 2));
        // Starting from NODES makes sure that the ELEMENTS found below was written by the getter.
        Block::BlockType type = Block::NODES;
        EXPECT_EQ(7, values->mapToBlockId(&type));
        EXPECT_EQ(Block::ELEMENTS, type);
        EXPECT_EQ(sampleTransform(), values->matrix());
        EXPECT_TRUE(values->checkValidity());
    }
    // Clearing keeps a transformation's values: the store's block still holds its matrix.
    EXPECT_EQ(1.5, storedValues->GetMatrix()[3][0]);

    WQFxTransformationResultsBlock* storedResult =
        archive.read<WQFxTransformationResultsBlock>(WQFX_BLOCK_TRANSFORMATION_RESULTS, 3);
    ASSERT_NE(nullptr, storedResult);
    PtrRef<TransformationResultBlock> result(new TransformationResultBlock(storedResult, 3));
    EXPECT_EQ("Transformation result 3", result->name().toStdString());
    EXPECT_EQ(11, result->resultId());
    ASSERT_EQ(1u, result->stateCount());
    EXPECT_EQ(5, result->stateId(0));
    EXPECT_EQ((std::vector<int>{2, 4}), result->transformationResultValuesBlocks(0));
    EXPECT_TRUE(result->checkValidity());
    // The log was not cleared on the way, so writing, reading and all validity checks together
    // must have stayed silent.
    EXPECT_EQ("", log());
}

}  // namespace
