#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "ResultBlock.h"
#include "LowerArchive.h"
#include "WQODataMetaData.h"
#include "WQOWQFxResultBlock.h"
#include "WqfxTestSupport.h"

using tov::PtrRef;
using tov::Str;
using tov::wqfx::Block;
using tov::wqfx::ResultBlock;

namespace {

const size_t kNoIndex = std::numeric_limits<size_t>::max();

WQFxResultBlock* lowerOf(const ResultBlock& block)
{
    return static_cast<WQFxResultBlock*>(block.wqfxBlock());
}

// A lower block as a file would give it: one record for state -1, which answers for every state.
WQFxResultBlock* newLowerWithWildcardState(int blockId)
{
    WQFxResultBlock* lower = new WQFxResultBlock(nullptr, blockId);
    WQFxResultState* state = new WQFxResultState;
    state->m_iStateID = -1;
    state->m_aiBlockIDs.Append(5);
    lower->AddState(state);
    return lower;
}

class ResultBlockTest : public WqfxTest
{
};

struct ConstructionCase
{
    int type;
    int mapping;
    std::vector<std::string> messages;
    ResultBlock::ResultMapping readMapping;
    std::string mappingReadMessage;  // logged by mapping() itself, if anything
};

// The first message of each is what the constructor refused.
const std::vector<ConstructionCase>& constructionCases()
{
    static const std::vector<ConstructionCase> cases = {
        {ResultBlock::TENSOR, ResultBlock::SURFACE_MAPPING, {}, ResultBlock::SURFACE_MAPPING, ""},
        {ResultBlock::DISPLACEMENT,
         ResultBlock::ELEMENT_MAPPING,
         {"Invalid result mapping type for displacements supplied (NODE_MAPPING required)."},
         ResultBlock::NODE_MAPPING,
         ""},
        {ResultBlock::SCALAR,
         2,
         {"Invalid result mapping type 2 supplied.", "Invalid type id 2 given (WQFEMResultMappingType)."},
         ResultBlock::NODE_MAPPING,
         "Invalid type enum 99 given (WQFEMResultMappingType)."},
        {ResultBlock::DISPLACEMENT,
         2,
         {"Invalid result mapping type 2 supplied.",
          "Invalid result mapping type for displacements supplied (NODE_MAPPING required)."},
         ResultBlock::NODE_MAPPING,
         ""},
        {7,
         ResultBlock::NODE_MAPPING,
         {"Invalid result type 7 supplied.", "Invalid type id 7 given (ResultBlock::ResultType)."},
         ResultBlock::NODE_MAPPING,
         ""},
        {-1,
         -1,
         {"Invalid result type -1 supplied.", "Invalid result mapping type -1 supplied."},
         ResultBlock::NODE_MAPPING,
         "Invalid type enum 99 given (WQFEMResultMappingType)."},
    };
    return cases;
}

TEST_F(ResultBlockTest, ConstructionReportsBadArgumentsAndStillBuildsTheBlock)
{
    for (const ConstructionCase& c : constructionCases())
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", mapping " << c.mapping);
        clearLog();
        PtrRef<ResultBlock> block(new ResultBlock(5, static_cast<ResultBlock::ResultType>(c.type),
                                                  static_cast<ResultBlock::ResultMapping>(c.mapping)));
        for (const std::string& message : c.messages)
        {
            EXPECT_TRUE(logged(message)) << log();
        }
        if (c.messages.empty())
        {
            EXPECT_EQ("", log());
        }

        clearLog();
        EXPECT_EQ(c.readMapping, block->mapping());
        if (!c.mappingReadMessage.empty())
        {
            EXPECT_TRUE(logged(c.mappingReadMessage)) << log();
        }
    }

    PtrRef<ResultBlock> tensor(new ResultBlock(5, ResultBlock::TENSOR, ResultBlock::SURFACE_MAPPING));
    EXPECT_EQ(ResultBlock::TENSOR, tensor->type());
    EXPECT_EQ(WQFEM_RESULT_TENSOR, lowerOf(*tensor.get())->GetResultType());
    EXPECT_EQ(WQFEM_RESMAPPING_ELEMENT_FACES, lowerOf(*tensor.get())->GetResultMapping());
    EXPECT_EQ(Block::RESULT, tensor->blockType());
    EXPECT_EQ(5, lowerOf(*tensor.get())->GetID());

    // An invalid type is stored as a scalar.
    clearLog();
    PtrRef<ResultBlock> bad(new ResultBlock(5, static_cast<ResultBlock::ResultType>(7), ResultBlock::NODE_MAPPING));
    EXPECT_EQ(ResultBlock::SCALAR, bad->type());
}

// Built all the same, a block the constructor refused an argument of would be stored with a type
// or mapping its caller never gave: no database writes it, and the caller learns why.
TEST_F(ResultBlockTest, ABlockWhoseArgumentsWereRefusedIsNeverWritten)
{
    int written = 0;
    const size_t stored = blocksStored(path("refused.wqfx"), Block::RESULT, [&](tov::wqfx::Database* database) {
        int blockId = 20;
        for (const ConstructionCase& c : constructionCases())
        {
            SCOPED_TRACE(testing::Message() << "type " << c.type << ", mapping " << c.mapping);
            PtrRef<ResultBlock> block(new ResultBlock(blockId, static_cast<ResultBlock::ResultType>(c.type),
                                                      static_cast<ResultBlock::ResultMapping>(c.mapping)));
            block->setResultId(blockId);
            ASSERT_TRUE(block->addResultValuesBlock(1));
            // Setting everything else anew does not take the refusal back.
            block->setName(Str("Stress"));
            ASSERT_TRUE(block->checkValidity()) << log();
            clearLog();
            if (c.messages.empty())
            {
                EXPECT_TRUE(database->writeBlock(block.get())) << log();
                ++written;
            }
            else
            {
                EXPECT_FALSE(database->writeBlock(block.get()));
                EXPECT_TRUE(logged("Cannot write block " + std::to_string(blockId) +
                                   ": the block was refused when it was made. " + c.messages.front()))
                    << log();
            }
            ++blockId;
        }
    });
    EXPECT_EQ(1, written);
    EXPECT_EQ(static_cast<size_t>(written), stored) << log();
}

TEST_F(ResultBlockTest, NewBlockStartsWithNeutralValues)
{
    PtrRef<ResultBlock> block(new ResultBlock(1, ResultBlock::VECTOR, ResultBlock::ELEMENT_NODE_MAPPING));
    EXPECT_TRUE(block->name().isEmpty());
    EXPECT_EQ(-1, block->resultId());
    EXPECT_FLOAT_EQ(1.0f, block->defaultDisplacementScaleFactor());
    EXPECT_FALSE(block->relativeDisplacementResults());
    EXPECT_EQ(0u, block->stateCount());
    EXPECT_EQ(ResultBlock::ELEMENT_NODE_MAPPING, block->mapping());

    block->setDefaultDisplacementScaleFactor(-3.5f);
    block->setRelativeDisplacementResults(true);
    EXPECT_FLOAT_EQ(-3.5f, block->defaultDisplacementScaleFactor());
    EXPECT_TRUE(block->relativeDisplacementResults());
}

TEST_F(ResultBlockTest, SettingTheResultIdNamesABlankBlockOnly)
{
    PtrRef<ResultBlock> tensor(new ResultBlock(1, ResultBlock::TENSOR, ResultBlock::NODE_MAPPING));
    tensor->setResultId(3);
    EXPECT_EQ("Tensor result 3", tensor->name().toStdString());
    tensor->setResultId(4);
    EXPECT_EQ(4, tensor->resultId());
    EXPECT_EQ("Tensor result 3", tensor->name().toStdString());
    // The section id is never touched.
    EXPECT_EQ(-1, lowerOf(*tensor.get())->GetResultID().iSectionID);

    tensor->setName(Str(" \t\r\n "));
    tensor->setResultId(7);
    EXPECT_EQ("Tensor result 7", tensor->name().toStdString());

    PtrRef<ResultBlock> vector(new ResultBlock(1, ResultBlock::VECTOR, ResultBlock::NODE_MAPPING));
    vector->setResultId(12);
    EXPECT_EQ("Vector result 12", vector->name().toStdString());

    PtrRef<ResultBlock> named(new ResultBlock(1, ResultBlock::DISPLACEMENT, ResultBlock::NODE_MAPPING));
    named->setName(Str(u"Verschiebung \u00e4"));
    named->setResultId(2);
    EXPECT_EQ(std::u16string(u"Verschiebung \u00e4"), named->name().toStdWString());
}

TEST_F(ResultBlockTest, AddingIdsGroupsThemPerStateInCreationOrder)
{
    PtrRef<ResultBlock> block(new ResultBlock(1, ResultBlock::SCALAR, ResultBlock::NODE_MAPPING));
    EXPECT_TRUE(block->addResultValuesBlock(10));
    EXPECT_TRUE(block->addResultValuesBlock(11));
    EXPECT_TRUE(block->addResultValuesBlock(10));  // repeated: ignored
    ASSERT_EQ(1u, block->stateCount());
    EXPECT_EQ(1, block->stateId(0));
    EXPECT_EQ((std::vector<int>{10, 11}), block->resultValuesBlocks(0));

    PtrRef<ResultBlock> two(new ResultBlock(1, ResultBlock::SCALAR, ResultBlock::NODE_MAPPING));
    EXPECT_TRUE(two->addResultValuesBlock(10, 3));
    EXPECT_TRUE(two->addResultValuesBlock(20, 1));
    EXPECT_EQ(2u, two->stateCount());
    EXPECT_EQ(1u, two->stateIndex(1));
    EXPECT_EQ(0u, two->stateIndex(3));
    EXPECT_EQ(3, two->stateId(0));
    EXPECT_EQ((std::vector<int>{10}), two->resultValuesBlocks(0));
    EXPECT_EQ((std::vector<int>{20}), two->resultValuesBlocks(1));

    // Out-of-range reads answer neutrally.
    EXPECT_EQ(kNoIndex, two->stateIndex(99));
    EXPECT_EQ(kNoIndex, two->stateIndex(-1));
    EXPECT_EQ(-1, two->stateId(2));
    EXPECT_TRUE(two->resultValuesBlocks(2).empty());
    EXPECT_TRUE(two->resultValuesBlocks(kNoIndex).empty());
    EXPECT_EQ("", log());
}

TEST_F(ResultBlockTest, SettingIdsReplacesTheWholeListOfTheNamedState)
{
    PtrRef<ResultBlock> block(new ResultBlock(1, ResultBlock::SCALAR, ResultBlock::NODE_MAPPING));
    EXPECT_TRUE(block->addResultValuesBlock(1));
    EXPECT_TRUE(block->setResultValuesBlocks({4, 5, 6}));
    ASSERT_EQ(1u, block->stateCount());
    EXPECT_EQ((std::vector<int>{4, 5, 6}), block->resultValuesBlocks(0));

    // The second argument is the state, not a count.
    EXPECT_TRUE(block->setResultValuesBlocks({7, 8}, 3));
    ASSERT_EQ(2u, block->stateCount());
    EXPECT_EQ(3, block->stateId(1));
    EXPECT_EQ((std::vector<int>{7, 8}), block->resultValuesBlocks(1));

    // Shorter lists replace, repeated ids stay.
    EXPECT_TRUE(block->setResultValuesBlocks({9, 9}, 1));
    EXPECT_EQ((std::vector<int>{9, 9}), block->resultValuesBlocks(0));
    EXPECT_EQ((std::vector<int>{7, 8}), block->resultValuesBlocks(1));
}

TEST_F(ResultBlockTest, LoneWildcardRecordAnswersForEveryStateOnWrite)
{
    WQFxResultBlock* lower = newLowerWithWildcardState(2);
    PtrRef<ResultBlock> block(new ResultBlock(lower, 2));
    EXPECT_EQ(kNoIndex, block->stateIndex(-1));
    EXPECT_EQ(-1, block->stateId(0));

    EXPECT_TRUE(block->addResultValuesBlock(30, 8));
    ASSERT_EQ(1u, block->stateCount());
    EXPECT_EQ((std::vector<int>{5, 30}), block->resultValuesBlocks(0));

    EXPECT_TRUE(block->setResultValuesBlocks({1, 2}, 4));
    ASSERT_EQ(1u, block->stateCount());
    EXPECT_EQ((std::vector<int>{1, 2}), block->resultValuesBlocks(0));
}

TEST_F(ResultBlockTest, BrokenPreconditionsAssertAndLeaveTheBlockUnchanged)
{
    PtrRef<ResultBlock> block(new ResultBlock(1, ResultBlock::SCALAR, ResultBlock::NODE_MAPPING));
    EXPECT_RVK_ASSERT(block->addResultValuesBlock(-1), "resultValuesBlockId >= 0");
    EXPECT_RVK_ASSERT(block->addResultValuesBlock(1, -1), "stateId >= 0");
    EXPECT_RVK_ASSERT(block->setResultValuesBlocks({}), "!resultValuesBlockIds.empty() && blockCount > 0");
    EXPECT_RVK_ASSERT(block->setResultValuesBlocks({1}, -2), "stateId >= 0");
    EXPECT_EQ(0u, block->stateCount());

    EXPECT_RVK_ASSERT_STATEMENT(PtrRef<ResultBlock> wrapped(new ResultBlock(nullptr, 1)), "block");
}

TEST_F(ResultBlockTest, ValidityNeedsStatesThenAResultIdThenAValidBlockId)
{
    PtrRef<ResultBlock> block(new ResultBlock(5, ResultBlock::SCALAR, ResultBlock::NODE_MAPPING));
    block->setResultId(1);
    EXPECT_FALSE(block->checkValidity());
    EXPECT_TRUE(logged("No states defined on result block (block id 5).")) << log();

    PtrRef<ResultBlock> noId(new ResultBlock(5, ResultBlock::SCALAR, ResultBlock::NODE_MAPPING));
    noId->addResultValuesBlock(2);
    clearLog();
    EXPECT_FALSE(noId->checkValidity());
    EXPECT_TRUE(logged("No result id defined for result block (block id 5).")) << log();

    noId->setResultId(0);
    clearLog();
    EXPECT_TRUE(noId->checkValidity());
    EXPECT_EQ("", log());

    PtrRef<ResultBlock> negative(new ResultBlock(-2, ResultBlock::SCALAR, ResultBlock::NODE_MAPPING));
    negative->addResultValuesBlock(2);
    negative->setResultId(1);
    clearLog();
    EXPECT_FALSE(negative->checkValidity());
    EXPECT_TRUE(logged("Negative block id -2 supplied.")) << log();
}

TEST_F(ResultBlockTest, RoundTripThroughTheLowerLayer)
{
    const std::string file = path("result.wqfx");
    {
        PtrRef<ResultBlock> block(new ResultBlock(3, ResultBlock::VECTOR, ResultBlock::ELEMENT_MAPPING));
        block->setResultId(12);
        block->setDefaultDisplacementScaleFactor(2.5f);
        block->setRelativeDisplacementResults(true);
        block->setResultValuesBlocks({4, 5});
        block->addResultValuesBlock(6, 2);
        ASSERT_TRUE(block->checkValidity());
        ASSERT_TRUE(LowerArchive::write(file, {block->wqfxBlock()}));
    }

    LowerArchive archive;
    ASSERT_TRUE(archive.open(file));
    WQFxResultBlock* stored = archive.read<WQFxResultBlock>(WQFX_BLOCK_RESULTS, 3);
    ASSERT_NE(nullptr, stored);
    {
        PtrRef<ResultBlock> read(new ResultBlock(stored, 3));
        EXPECT_EQ(Block::RESULT, read->blockType());
        EXPECT_EQ("Vector result 12", read->name().toStdString());
        EXPECT_EQ(12, read->resultId());
        EXPECT_EQ(ResultBlock::VECTOR, read->type());
        EXPECT_EQ(ResultBlock::ELEMENT_MAPPING, read->mapping());
        EXPECT_FLOAT_EQ(2.5f, read->defaultDisplacementScaleFactor());
        EXPECT_TRUE(read->relativeDisplacementResults());
        ASSERT_EQ(2u, read->stateCount());
        EXPECT_EQ(1, read->stateId(0));
        EXPECT_EQ((std::vector<int>{4, 5}), read->resultValuesBlocks(0));
        EXPECT_EQ(2, read->stateId(1));
        EXPECT_EQ((std::vector<int>{6}), read->resultValuesBlocks(1));
        EXPECT_TRUE(read->checkValidity());
    }
    // The wrapper emptied the shared lower block when it went; the store reads it again.
    EXPECT_EQ(0, stored->GetNumStates());
    ASSERT_TRUE(stored->ReadBlock());
    EXPECT_EQ(2, stored->GetNumStates());
    EXPECT_EQ("", log());
}

// The state index and the record of each state follow the block through every change, as a walk
// of its records finds them: a file's records repeating a state, states added through the API,
// a clear and a read of what was written.
TEST_F(ResultBlockTest, StateLookUpsEqualAWalkOfTheRecordsThroughChanges)
{
    WQFxResultBlock* lower = new WQFxResultBlock(nullptr, 3);
    lower->AddRef();
    for (int id : {7, 3, 7, 9})
    {
        WQFxResultState* state = new WQFxResultState;
        state->m_iStateID = id;
        ASSERT_TRUE(lower->AddState(state));
    }
    PtrRef<ResultBlock> block(new ResultBlock(lower, 3));
    auto expectAsWalked = [&](const WQFxResultBlock& records, const ResultBlock& view, const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(static_cast<size_t>(records.GetNumStates()), view.stateCount());
        for (int id : {-1, 1, 3, 7, 9, 100, 150, 199, 200, 1000})
        {
            int first = -1;
            for (int i = records.GetNumStates() - 1; i >= 0; --i)
                if (records.GetState(i)->m_iStateID == id) first = i;
            EXPECT_EQ(first < 0 ? kNoIndex : static_cast<size_t>(first), view.stateIndex(id)) << id;
            EXPECT_EQ(first < 0 ? nullptr : records.GetState(first), records.FindState(id)) << id;
        }
    };
    expectAsWalked(*lower, *block.get(), "as the file holds them");
    for (int id = 100; id < 200; ++id) ASSERT_TRUE(block->addResultValuesBlock(1000 + id, id));
    ASSERT_TRUE(block->addResultValuesBlock(5, 7));
    EXPECT_EQ((std::vector<int>{5}), block->resultValuesBlocks(0));
    EXPECT_TRUE(block->resultValuesBlocks(2).empty());
    expectAsWalked(*lower, *block.get(), "after states were added");

    const std::string file = path("walked.wqfx");
    block->setResultId(1);
    ASSERT_TRUE(LowerArchive::write(file, {lower}));
    lower->Clear();
    expectAsWalked(*lower, *block.get(), "after a clear");
    ASSERT_TRUE(block->addResultValuesBlock(8, 3));
    expectAsWalked(*lower, *block.get(), "after a state added to a cleared block");

    LowerArchive archive;
    ASSERT_TRUE(archive.open(file));
    WQFxResultBlock* stored = archive.read<WQFxResultBlock>(WQFX_BLOCK_RESULTS, 3);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(104, stored->GetNumStates());
    {
        PtrRef<ResultBlock> read(new ResultBlock(stored, 3));
        expectAsWalked(*stored, *read.get(), "read back");
    }
    block = nullptr;
    lower->Release();
}

}  // namespace
