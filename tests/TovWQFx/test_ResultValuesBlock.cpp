/*
 * Exercises ResultValuesBlock, the wrapper that puts scalar, vector or tensor result values and
 * optional item ids into a lower WQFx block. Values get in by one of two paths: setResultValues
 * replaces everything in one call, while allocateResultValues reserves room that addResultValue1d
 * and addResultValue3d then fill item by item. A refusal shows itself as a false return, a logged
 * message or a failed assertion, and the tests tell these apart. The log collects messages across
 * steps, so it is cleared before a step whose own message matters. Two tests carry blocks through
 * a file, to check that refused blocks stay out and that accepted ones come back equal.
 */
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "LowerArchive.h"
#include "ResultValuesBlock.h"
#include "WQOWQFxResultValuesBlock.h"
#include "WqfxTestSupport.h"

using tov::PtrRef;
using tov::wqfx::Block;
using tov::wqfx::ResultValuesBlock;

namespace {

using Floats = std::vector<float>;
using Ints = std::vector<int>;

// The block id comes last here, though the constructor takes it first, so that tests which do not
// care about it can leave it at 1. Tests that store several blocks or look for the id in a message
// pass their own.
PtrRef<ResultValuesBlock> makeBlock(ResultValuesBlock::ResultValueDimension dimension, bool withIds, int blockId = 1)
{
    return PtrRef<ResultValuesBlock>(new ResultValuesBlock(blockId, dimension, withIds));
}

class ResultValuesBlockTest : public WqfxTest
{
};

TEST_F(ResultValuesBlockTest, ConstructionFallsBackToScalarsForAnInvalidDimension)
{
    for (ResultValuesBlock::ResultValueDimension dimension :
         {ResultValuesBlock::SCALAR1D, ResultValuesBlock::VECTOR3D, ResultValuesBlock::TENSOR6D})
    {
        EXPECT_EQ(dimension, makeBlock(dimension, false)->dimension());
    }
    // Valid dimensions log nothing, so the message looked for next can only come from the block
    // made with 2.
    EXPECT_EQ("", log());

    // No enumerator has the value 2; the cast is the only way to hand it in. The constructor still
    // yields a usable block, which reports itself as scalar.
    PtrRef<ResultValuesBlock> block = makeBlock(static_cast<ResultValuesBlock::ResultValueDimension>(2), false);
    EXPECT_TRUE(logged("Invalid dimension supplied.")) << log();
    EXPECT_EQ(ResultValuesBlock::SCALAR1D, block->dimension());

    EXPECT_EQ(Block::RESULT_VALUES, block->blockType());
    EXPECT_EQ(WQFX_BLOCK_RESULT_VALUES, block->wqfxBlock()->GetBlockType());
    // -1 stands for no target yet. The setter accepts only ids from 0 up, so it cannot be mistaken
    // for a real one.
    EXPECT_EQ(-1, block->mapToBlockId());
    EXPECT_TRUE(block->resultValues().empty());
}

// Taken as scalars, the values of a block made with an invalid dimension would be stored as
// something their caller never gave: no database writes it, and the caller learns why.
TEST_F(ResultValuesBlockTest, ABlockMadeWithAnInvalidDimensionIsNeverWritten)
{
    struct Made
    {
        // A plain int, so that the table can hold values outside the enumeration.
        int dimension;
        bool written;
    };
    const Made cases[] = {{ResultValuesBlock::SCALAR1D, true}, {ResultValuesBlock::VECTOR3D, true},
                          {ResultValuesBlock::TENSOR6D, true}, {0, false},
                          {2, false},                          {-1, false}};
    size_t written = 0;
    // The lambda fills the database, and the call returns how many result value blocks were
    // stored. The counter is captured by reference and read only after the call.
    const size_t stored = blocksStored(path("refused.wqfx"), Block::RESULT_VALUES, [&](tov::wqfx::Database* database) {
        int blockId = 20;
        for (const Made& c : cases)
        {
            SCOPED_TRACE(c.dimension);
            clearLog();
            PtrRef<ResultValuesBlock> block =
                makeBlock(static_cast<ResultValuesBlock::ResultValueDimension>(c.dimension), false, blockId);
            EXPECT_EQ(!c.written, logged("Invalid dimension supplied.")) << log();
            // With a target and three full items in place, the dimension is all that differs
            // between the cases. A refused block reports dimension 1 and so gets 3 values; a
            // tensor block gets 18.
            ASSERT_TRUE(block->setMapToBlockId(1, Block::NODES));
            // Values set in full do not take the refusal back.
            ASSERT_TRUE(block->setResultValues(Floats(3 * block->dimension(), 1.5f)));
            // Clearing between making and writing shows that the reason quoted below is kept by
            // the block and repeated by writeBlock, not left over from the constructor.
            clearLog();
            EXPECT_EQ(c.written, database->writeBlock(block.get())) << log();
            if (c.written)
                ++written;
            else
                EXPECT_TRUE(logged("Cannot write block " + std::to_string(blockId) +
                                   ": the block was refused when it was made. Invalid dimension supplied."))
                    << log();
            // Refused blocks use up an id too, so each message names its own block: dimension 0 is
            // refused as block 23, 2 as block 24 and -1 as block 25.
            ++blockId;
        }
    });
    // An ASSERT inside the lambda leaves only the lambda. The fixed count catches a loop that
    // ended early, which comparing the two counters alone would let through.
    EXPECT_EQ(3u, written);
    EXPECT_EQ(written, stored) << log();
}

TEST_F(ResultValuesBlockTest, TargetMustBeANodeOrElementBlockWithAnId)
{
    PtrRef<ResultValuesBlock> block = makeBlock(ResultValuesBlock::SCALAR1D, false);
    EXPECT_TRUE(block->setMapToBlockId(7, Block::ELEMENTS));
    EXPECT_EQ(7, block->mapToBlockId());
    // A second target replaces the first, and the kind may change with it.
    EXPECT_TRUE(block->setMapToBlockId(8, Block::NODES));
    EXPECT_EQ(8, block->mapToBlockId());

    EXPECT_RVK_ASSERT(block->setMapToBlockId(9, Block::GEOMETRY),
                      "(blockType == Block::ELEMENTS) || (blockType == Block::NODES)");
    EXPECT_RVK_ASSERT(block->setMapToBlockId(-1, Block::NODES), "blockId >= 0");
    // The refused calls above left the last good target in place.
    EXPECT_EQ(8, block->mapToBlockId());
}

TEST_F(ResultValuesBlockTest, ItemIdsMustMatchHowTheBlockWasMade)
{
    // Whether a block takes ids is settled when it is made; every later set has to agree with that
    // choice.
    PtrRef<ResultValuesBlock> plain = makeBlock(ResultValuesBlock::SCALAR1D, false);
    EXPECT_NE(std::string::npos, failureText([&] { plain->setResultValues({1.0f}, {5}); })
                                     .find("ResultValuesBlock configured to not use mapToItemIds, but IDs are provided"));
    EXPECT_TRUE(plain->mapToItemIds().empty());
    EXPECT_FALSE(plain->hasMapToItemIds());

    PtrRef<ResultValuesBlock> withIds = makeBlock(ResultValuesBlock::SCALAR1D, true);
    // Being made for ids is not enough: this turns true once room for ids exists, after a set or a
    // reservation.
    EXPECT_FALSE(withIds->hasMapToItemIds());
    // Asking for ids too early gives an empty list and a message, not an assertion. The log is
    // cleared first to tie the message to this one call.
    clearLog();
    EXPECT_TRUE(withIds->mapToItemIds().empty());
    EXPECT_TRUE(logged("Requested item ids of a result value block, but no IDs were available.")) << log();
    EXPECT_NE(std::string::npos, failureText([&] { withIds->setResultValues({1.0f, 2.0f}); })
                                     .find("ResultValuesBlock configured to use mapToItemIds, but no IDs provided"));

    EXPECT_TRUE(withIds->setResultValues({1.0f, 2.0f}, {30, 40}));
    EXPECT_TRUE(withIds->hasMapToItemIds());
    EXPECT_EQ((Ints{30, 40}), withIds->mapToItemIds());
}

struct BadValuesCase
{
    ResultValuesBlock::ResultValueDimension dimension;
    bool withIds;
    Floats values;
    Ints ids;
    // The text of the assertion expected to fail, which also names the case in the trace.
    const char* condition;
};

TEST_F(ResultValuesBlockTest, ValueAndIdCountsMustFitTheDimension)
{
    // Each row breaks one count rule. Six vector floats make two items, so three ids (3 * 3 = 9)
    // do not fit; twelve tensor floats also make two, and three ids would need 18. Seven floats
    // leave a remainder of 1 for both 3 and 6.
    const std::vector<BadValuesCase> cases = {
        {ResultValuesBlock::SCALAR1D, false, {}, {}, "!resultValues.empty()"},
        {ResultValuesBlock::SCALAR1D, true, {1, 2, 3}, {1, 2},
         "mapToItemIds.empty() || mapToItemIds.size() == resultValues.size()"},
        {ResultValuesBlock::VECTOR3D, true, {1, 2, 3, 4, 5, 6}, {1, 2, 3},
         "mapToItemIds.empty() || mapToItemIds.size() * 3 == resultValues.size()"},
        {ResultValuesBlock::VECTOR3D, false, {1, 2, 3, 4, 5, 6, 7}, {}, "resultValues.size() % 3 == 0"},
        {ResultValuesBlock::TENSOR6D, false, {1, 2, 3, 4, 5, 6, 7}, {}, "resultValues.size() % 6 == 0"},
        {ResultValuesBlock::TENSOR6D, true, Floats(12, 1.0f), {1, 2, 3},
         "mapToItemIds.empty() || mapToItemIds.size() * 6 == resultValues.size()"},
    };
    for (const BadValuesCase& c : cases)
    {
        SCOPED_TRACE(c.condition);
        PtrRef<ResultValuesBlock> block = makeBlock(c.dimension, c.withIds);
        EXPECT_RVK_ASSERT(block->setResultValues(c.values, c.ids), c.condition);
        // The counts are checked before anything is stored, so a refused set leaves the new block
        // empty.
        EXPECT_TRUE(block->resultValues().empty());
    }

    // The fitting counterpart: two ids times three components give the six floats.
    PtrRef<ResultValuesBlock> vectors = makeBlock(ResultValuesBlock::VECTOR3D, true);
    EXPECT_TRUE(vectors->setResultValues({1, 2, 3, 4, 5, 6}, {8, 9}));
    EXPECT_EQ((Floats{1, 2, 3, 4, 5, 6}), vectors->resultValues());
    EXPECT_EQ((Ints{8, 9}), vectors->mapToItemIds());
}

struct ReplaceCase
{
    ResultValuesBlock::ResultValueDimension dimension;
    bool withIds;
    Floats first;
    Ints firstIds;
    Floats second;
    Ints secondIds;
};

TEST_F(ResultValuesBlockTest, SettingValuesReplacesEverythingHeldBefore)
{
    // The second set is shorter than the first in every row, so values or ids left over from the
    // first would show up as extra elements.
    const std::vector<ReplaceCase> cases = {
        {ResultValuesBlock::SCALAR1D, false, {1, 2, 3, 4}, {}, {7, 8}, {}},
        {ResultValuesBlock::SCALAR1D, true, {1, 2, 3, 4}, {10, 11, 12, 13}, {7, 8}, {20, 21}},
        {ResultValuesBlock::VECTOR3D, true, {1, 2, 3, 4, 5, 6}, {10, 11}, {7, 8, 9}, {20}},
        {ResultValuesBlock::TENSOR6D, false, Floats(12, 1.0f), {}, {1, 2, 3, 4, 5, 6}, {}},
    };
    for (const ReplaceCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "dimension " << c.dimension << ", ids " << c.withIds);
        PtrRef<ResultValuesBlock> block = makeBlock(c.dimension, c.withIds);
        ASSERT_TRUE(block->setResultValues(c.first, c.firstIds));
        ASSERT_TRUE(block->setResultValues(c.second, c.secondIds));
        EXPECT_EQ(c.second, block->resultValues());
        if (c.withIds)
        {
            EXPECT_EQ(c.secondIds, block->mapToItemIds());
        }
        // The lower block counts items, not floats: three floats of a vector block are one item,
        // six of a tensor block also one. A count kept from the first set would differ.
        const auto* lower = static_cast<const WQFxResultValuesBlock*>(block->wqfxBlock());
        EXPECT_EQ(static_cast<int>(c.second.size()) / c.dimension, lower->GetNumItems());
    }
}

TEST_F(ResultValuesBlockTest, AppendsGoOnlyIntoReservedRoom)
{
    PtrRef<ResultValuesBlock> scalars = makeBlock(ResultValuesBlock::SCALAR1D, false);
    // Appending never makes room by itself: without a reservation it returns false.
    EXPECT_FALSE(scalars->addResultValue1d(1.0f));
    EXPECT_TRUE(scalars->allocateResultValues(2));
    EXPECT_TRUE(scalars->addResultValue1d(1.5f));
    EXPECT_TRUE(scalars->addResultValue1d(2.5f));
    // The room for two is used up. The refused value is dropped and the two held before it stay.
    EXPECT_FALSE(scalars->addResultValue1d(3.5f));
    EXPECT_EQ((Floats{1.5f, 2.5f}), scalars->resultValues());

    // Reserving again drops what was held; the target and dimension stay.
    scalars->setMapToBlockId(4, Block::NODES);
    EXPECT_TRUE(scalars->allocateResultValues(3));
    EXPECT_TRUE(scalars->resultValues().empty());
    EXPECT_EQ(4, scalars->mapToBlockId());
    EXPECT_EQ(ResultValuesBlock::SCALAR1D, scalars->dimension());

    PtrRef<ResultValuesBlock> vectors = makeBlock(ResultValuesBlock::VECTOR3D, true);
    // The count is in items, so 1 makes room for three floats and one id.
    EXPECT_TRUE(vectors->allocateResultValues(1));
    // Reserving sets up the id storage already, before any id is appended.
    EXPECT_TRUE(vectors->hasMapToItemIds());
    EXPECT_TRUE(vectors->addResultValue3d(1, 2, 3, 42));
    EXPECT_FALSE(vectors->addResultValue3d(4, 5, 6, 43));
    EXPECT_EQ((Floats{1, 2, 3}), vectors->resultValues());
    EXPECT_EQ((Ints{42}), vectors->mapToItemIds());
}

TEST_F(ResultValuesBlockTest, BrokenAppendPreconditionsAssert)
{
    // A negative id means none was given. The condition therefore demands an id of a block made
    // with ids and forbids one for a plain block.
    const char* idMatch = "m_mapToItemIds ? mapToItemId >= 0 : mapToItemId < 0";
    PtrRef<ResultValuesBlock> plain = makeBlock(ResultValuesBlock::SCALAR1D, false);
    // Room for four is reserved so that none of the failures below can be put down to missing
    // room. Each append breaks just one rule, either the id or the dimension.
    plain->allocateResultValues(4);
    EXPECT_RVK_ASSERT(plain->addResultValue1d(1.0f, 5), idMatch);
    EXPECT_RVK_ASSERT(plain->addResultValue3d(1, 2, 3), "m_resultValuesBlock->GetDimension() == ResultValuesBlock::VECTOR3D");
    EXPECT_RVK_ASSERT(plain->allocateResultValues(0), "numResultValues > 0");

    PtrRef<ResultValuesBlock> withIds = makeBlock(ResultValuesBlock::VECTOR3D, true);
    withIds->allocateResultValues(4);
    EXPECT_RVK_ASSERT(withIds->addResultValue3d(1, 2, 3, -1), idMatch);
    EXPECT_RVK_ASSERT(withIds->addResultValue1d(1.0f, 3), "m_resultValuesBlock->GetDimension() == ResultValuesBlock::SCALAR1D");

    EXPECT_TRUE(plain->resultValues().empty());
    EXPECT_TRUE(withIds->resultValues().empty());
}

TEST_F(ResultValuesBlockTest, ReadBlockWithUnusableDimensionAsserts)
{
    // Built directly on the lower layer, because the constructor used by makeBlock would turn 2
    // into scalar. Wrapping such a block succeeds; the assertion comes when a method needs the
    // dimension.
    WQFxResultValuesBlock* lower = new WQFxResultValuesBlock(nullptr, 2);
    lower->SetNumDimensions(2);
    PtrRef<ResultValuesBlock> block(new ResultValuesBlock(lower, 2));
    const char* condition = "numDimensions == 1 || numDimensions == 3 || numDimensions == 6";
    EXPECT_RVK_ASSERT(block->dimension(), condition);
    EXPECT_RVK_ASSERT(block->resultValues(), condition);
    EXPECT_RVK_ASSERT(block->allocateResultValues(2), condition);

    // The statement form is needed here because the failure happens inside a declaration.
    EXPECT_RVK_ASSERT_STATEMENT(PtrRef<ResultValuesBlock> wrapped(new ResultValuesBlock(nullptr, 1)), "block");
}

TEST_F(ResultValuesBlockTest, MissingTargetIsReportedButDoesNotFailTheCheck)
{
    PtrRef<ResultValuesBlock> block = makeBlock(ResultValuesBlock::SCALAR1D, false, 4);
    // A missing target is only a warning: the check still passes, but the log names the block.
    EXPECT_TRUE(block->checkValidity());
    EXPECT_TRUE(logged("Target block id for mapping not set on result values block (block id 4)")) << log();

    block->setMapToBlockId(1, Block::NODES);
    clearLog();
    EXPECT_TRUE(block->checkValidity());
    EXPECT_EQ("", log());

    // A negative id is accepted by the constructor and caught only here, where it does fail the
    // check. The target is set so that the id is the sole complaint.
    PtrRef<ResultValuesBlock> negative = makeBlock(ResultValuesBlock::SCALAR1D, false, -3);
    negative->setMapToBlockId(1, Block::NODES);
    clearLog();
    EXPECT_FALSE(negative->checkValidity());
    EXPECT_TRUE(logged("Negative block id -3 supplied.")) << log();
}

TEST_F(ResultValuesBlockTest, RoundTripThroughTheLowerLayer)
{
    const std::string file = path("values.wqfx");
    {
        // The wrappers go out of scope before the file is opened again, so what is compared below
        // has come from the archive.
        PtrRef<ResultValuesBlock> vectors = makeBlock(ResultValuesBlock::VECTOR3D, true, 4);
        vectors->setMapToBlockId(1, Block::NODES);
        ASSERT_TRUE(vectors->setResultValues({1, 2, 3, -4, 5.5f, 6}, {10, 20}));
        PtrRef<ResultValuesBlock> tensors = makeBlock(ResultValuesBlock::TENSOR6D, false, 5);
        tensors->setMapToBlockId(2, Block::ELEMENTS);
        ASSERT_TRUE(tensors->setResultValues({1, 2, 3, 4, 5, 6}));
        ASSERT_TRUE(vectors->checkValidity());
        ASSERT_TRUE(tensors->checkValidity());
        ASSERT_TRUE(LowerArchive::write(file, {vectors->wqfxBlock(), tensors->wqfxBlock()}));
    }

    LowerArchive archive;
    ASSERT_TRUE(archive.open(file));

    WQFxResultValuesBlock* storedVectors = archive.read<WQFxResultValuesBlock>(WQFX_BLOCK_RESULT_VALUES, 4);
    ASSERT_NE(nullptr, storedVectors);
    // Only the lower block and its id are passed in; dimension, target and the use of ids are all
    // taken from the stored block.
    PtrRef<ResultValuesBlock> vectors(new ResultValuesBlock(storedVectors, 4));
    EXPECT_EQ(Block::RESULT_VALUES, vectors->blockType());
    EXPECT_EQ(ResultValuesBlock::VECTOR3D, vectors->dimension());
    EXPECT_EQ(1, vectors->mapToBlockId());
    EXPECT_EQ((Floats{1, 2, 3, -4, 5.5f, 6}), vectors->resultValues());
    EXPECT_TRUE(vectors->hasMapToItemIds());
    EXPECT_EQ((Ints{10, 20}), vectors->mapToItemIds());
    // A block read with ids takes them for every later set.
    EXPECT_RVK_ASSERT(vectors->setResultValues({1, 2, 3}), "!mapToItemIds.empty()");

    WQFxResultValuesBlock* storedTensors = archive.read<WQFxResultValuesBlock>(WQFX_BLOCK_RESULT_VALUES, 5);
    ASSERT_NE(nullptr, storedTensors);
    PtrRef<ResultValuesBlock> tensors(new ResultValuesBlock(storedTensors, 5));
    EXPECT_EQ(ResultValuesBlock::TENSOR6D, tensors->dimension());
    EXPECT_EQ(2, tensors->mapToBlockId());
    EXPECT_EQ((Floats{1, 2, 3, 4, 5, 6}), tensors->resultValues());
    EXPECT_FALSE(tensors->hasMapToItemIds());
    EXPECT_TRUE(tensors->mapToItemIds().empty());
    // Also shows that asking a block stored without ids for its ids is silent, unlike asking one
    // that was made for ids and has none yet.
    EXPECT_EQ("", log());
}

}  // namespace

namespace {

// A count the type allows but no data entry can take is refused with a message, not thrown.
TEST_F(ResultValuesBlockTest, ReservingMoreThanOneEntryHoldsIsRefused)
{
    // With 4-byte floats a tensor takes 24 bytes, so 178956971 of them need 4294967304 bytes, 8
    // more than 4 GiB; one fewer would need 4294967280. In 32-bit arithmetic that size would wrap
    // round to 8 and look harmless. The other two rows are far above the limit.
    const struct
    {
        ResultValuesBlock::ResultValueDimension dimension;
        int count;
    } cases[] = {
        {ResultValuesBlock::SCALAR1D, std::numeric_limits<int>::max()},
        {ResultValuesBlock::VECTOR3D, std::numeric_limits<int>::max()},
        {ResultValuesBlock::TENSOR6D, 178956971},
    };
    for (const auto& c : cases)
    {
        clearLog();
        PtrRef<ResultValuesBlock> block = makeBlock(c.dimension, false, 7);
        EXPECT_FALSE(block->allocateResultValues(c.count));
        EXPECT_TRUE(logged(std::string("Cannot reserve ") + std::to_string(c.count) +
                           " result values: they would take more than one data entry holds (4 GiB). (block id 7)"))
            << log();
    }
    PtrRef<ResultValuesBlock> block = makeBlock(ResultValuesBlock::SCALAR1D, false, 7);
    // 1000 scalars need 4000 bytes: the limit does not get in the way of ordinary sizes.
    EXPECT_TRUE(block->allocateResultValues(1000));
}

}  // namespace
