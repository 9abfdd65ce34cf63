/*
 * Tests how a geometry block stores lists of element block ids and part ids by geometry and by
 * state, and how it answers bad input. Calls go in through GeometryBlock, and results are read
 * back through it or from the lower block it wraps, which shows the stored part and state ids.
 * Refusals come in two kinds: assertions for arguments outside their range, and a false return
 * with a log line for bad list contents. Many checks look at the log, so it is cleared between
 * steps whose messages could be confused.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "GeometryBlock.h"
#include "GeometryInfoBlock.h"
#include "LowerArchive.h"
#include "WQOWQFxGeometryBlock.h"
#include "WqfxTestSupport.h"
#include "tovRefCountedObject.h"

using tov::PtrRef;
using tov::wqfx::Block;
using tov::wqfx::GeometryBlock;
using tov::wqfx::GeometryInfoBlock;

namespace {

// Text of the asserted condition as it appears in the failure message, so rewording the condition
// in the block breaks these tests.
const char* const kGeometryIndexAssert = "geometryIndex < geometryCountPerState()";
const char* const kDirectDestruction = "Destructor being invoked directly on reference counted object.";

class GeometryBlockTest : public WqfxTest
{
protected:
    static PtrRef<GeometryBlock> make(size_t geometryCount = 2)
    {
        return PtrRef<GeometryBlock>(new GeometryBlock(geometryCount));
    }

    // The part ids stored for one geometry of one state record.
    static std::vector<int> partIds(const GeometryBlock& block, int stateIndex, int geometryIndex)
    {
        // The tests read part ids from the lower block, and the cast relies on a GeometryBlock
        // wrapping a lower geometry block.
        const WQFxGeometryBlock* lower = static_cast<const WQFxGeometryBlock*>(block.wqfxBlock());
        std::vector<int> ids;
        for (const WQFxGeometryPart& part : lower->GetState(stateIndex)->GetGeometryParts(geometryIndex))
        {
            EXPECT_EQ(WQFX_BLOCK_ELEMENTS, part.blockType);
            ids.push_back(part.iPartID);
        }
        return ids;
    }

    static int stateId(const GeometryBlock& block, int stateIndex)
    {
        return static_cast<const WQFxGeometryBlock*>(block.wqfxBlock())->GetState(stateIndex)->GetStateID();
    }
};

}  // namespace

TEST_F(GeometryBlockTest, NewBlockHasIdOneAndNeedsAState)
{
    // The construction is expected to fail, and the captured text must hold both the condition and
    // the explanation.
    const std::string text = failureText([] { PtrRef<GeometryBlock> never(new GeometryBlock(0)); });
    EXPECT_NE(std::string::npos, text.find("Expression: geometryCountPerState > 0\n")) << text;
    EXPECT_NE(std::string::npos, text.find("geometryCountPerState cannot be 0")) << text;
    // 1 shifted left by 31 is 2147483648, one more than the largest 32-bit signed int, so this is
    // the smallest count that must be refused.
    const std::string wide = failureText([] { PtrRef<GeometryBlock> never(new GeometryBlock(size_t(1) << 31)); });
    EXPECT_NE(std::string::npos, wide.find("geometryCountPerState cannot be above 2147483647")) << wide;

    PtrRef<GeometryBlock> block = make(3);
    EXPECT_EQ(1, block->blockId());
    EXPECT_EQ(Block::GEOMETRY, block->blockType());
    EXPECT_EQ(3u, block->geometryCountPerState());
    EXPECT_EQ(0u, block->stateCount());
    // A block without states can be built but is not valid; at least one state has to be added
    // before it counts as complete.
    EXPECT_FALSE(block->checkValidity());
    EXPECT_TRUE(logged("No states defined in geometry block, at least one state definition is required.")) << log();
}

// A refused construction reports its refusal and nothing else: the half-built object is undone
// by the language, not destroyed directly by a caller.
TEST_F(GeometryBlockTest, RefusedConstructionReportsOnlyTheRefusal)
{
    const struct
    {
        const char* refusal;
        std::function<void()> construct;
    } cases[] = {
        {"geometryCountPerState cannot be 0", [] { PtrRef<GeometryBlock> never(new GeometryBlock(0)); }},
        {"geometryCountPerState cannot be above 2147483647",
         [] { PtrRef<GeometryBlock> never(new GeometryBlock(SIZE_MAX)); }},
        {"geometryCountPerState cannot be above 2147483647",
         [] { PtrRef<GeometryInfoBlock> never(new GeometryInfoBlock(size_t(1) << 31)); }},
    };
    for (const auto& c : cases)
    {
        clearLog();
        // The refusal leaves the constructor as an exception, so its text is checked here, and
        // once more in the log on the next line.
        EXPECT_NE(std::string::npos, thrownText(c.construct).find(c.refusal)) << c.refusal;
        EXPECT_TRUE(logged(c.refusal)) << log();
        // When a constructor throws, the language destroys the parts already built. That must not
        // be mistaken for a caller destroying a counted object.
        EXPECT_FALSE(logged(kDirectDestruction)) << log();
    }

    // Blocks destroyed other than by their last release are still reported.
    clearLog();
    {
        // Leaving the braces runs the destructor with no release involved, which is what the
        // report is for.
        GeometryBlock onStack(1);
    }
    EXPECT_TRUE(logged(kDirectDestruction)) << log();
    clearLog();
    GeometryInfoBlock* held = new GeometryInfoBlock(1);
    // One reference is still held when delete runs, so the object does not go by its last release
    // and the report is due.
    held->addRef();
    delete held;
    EXPECT_TRUE(logged(kDirectDestruction)) << log();
}

TEST_F(GeometryBlockTest, SetReplacesAndAddAppendsInStateOne)
{
    PtrRef<GeometryBlock> block = make();
    ASSERT_TRUE(block->setElementBlocks(0, {5, 6}, {}));
    EXPECT_EQ(1u, block->stateCount());
    // The calls without a state id work on state 1, and the first of them creates its record.
    EXPECT_EQ(1, stateId(*block.get(), 0));
    EXPECT_EQ(2u, block->partCount(0, 0));
    EXPECT_EQ((std::vector<int>{5, 6}), block->elementBlockIds(0, 0));
    // With an empty part id list, a part is stored with -1, meaning it has no part id.
    EXPECT_EQ((std::vector<int>{-1, -1}), partIds(*block.get(), 0, 0));
    // The record covers both geometries from the start; the one not set yet has zero parts and is
    // not an error.
    EXPECT_EQ(0u, block->partCount(1, 0));
    EXPECT_TRUE(block->elementBlockIds(1, 0).empty());

    ASSERT_TRUE(block->setElementBlocks(0, {8}, {4}));
    EXPECT_EQ((std::vector<int>{8}), block->elementBlockIds(0, 0));
    ASSERT_TRUE(block->addElementBlock(0, 9, 7));
    ASSERT_TRUE(block->addElementBlock(1, 9, -5));
    // Block 8 replaced 5 and 6, and 9 was appended after it. The part ids follow the same order, 4
    // then 7.
    EXPECT_EQ((std::vector<int>{8, 9}), block->elementBlockIds(0, 0));
    EXPECT_EQ((std::vector<int>{4, 7}), partIds(*block.get(), 0, 0));
    // A negative part id of a single part means none.
    EXPECT_EQ((std::vector<int>{-1}), partIds(*block.get(), 0, 1));
    EXPECT_EQ(1u, block->stateCount());
    EXPECT_TRUE(block->checkValidity());
}

TEST_F(GeometryBlockTest, EachStateIdGetsItsOwnRecord)
{
    PtrRef<GeometryBlock> block = make(1);
    ASSERT_TRUE(block->setElementBlocks(0, {5}, {}));
    // The only record is not taken for another state id.
    ASSERT_TRUE(block->addElementBlockForState(0, 7, 2, -1));
    // State 2 had no record, so one was added behind the first: index 1 now holds state id 2.
    // Indexes follow the order of creation here and differ from state ids.
    ASSERT_EQ(2u, block->stateCount());
    EXPECT_EQ(2, stateId(*block.get(), 1));
    EXPECT_EQ((std::vector<int>{5}), block->elementBlockIds(0, 0));
    EXPECT_EQ((std::vector<int>{7}), block->elementBlockIds(0, 1));

    ASSERT_TRUE(block->setElementBlocksForState(0, {8, 9}, 2, {}));
    ASSERT_TRUE(block->addElementBlockForState(0, 6, 1, -1));
    // State 2 had its list replaced and state 1 got one more block. Both records were found by
    // their id, so the count stays at 2.
    EXPECT_EQ(2u, block->stateCount());
    EXPECT_EQ((std::vector<int>{5, 6}), block->elementBlockIds(0, 0));
    EXPECT_EQ((std::vector<int>{8, 9}), block->elementBlockIds(0, 1));
}

TEST_F(GeometryBlockTest, ParameterAssertionsFireBeforeAnythingChanges)
{
    // This one block serves the whole table. Nothing is added to it as long as the refusals hold,
    // so the count of 0 is meaningful after every case.
    PtrRef<GeometryBlock> block = make();
    struct Case
    {
        std::function<void()> call;
        const char* condition;
        const char* message;
    };
    const Case cases[] = {
        {[&] { block->setElementBlocks(2, {5}, {}); }, kGeometryIndexAssert,
         "Invalid geometry index: 2. This geometry block has 2 geometry(ies)."},
        {[&] { block->addElementBlock(7, 5, -1); }, kGeometryIndexAssert,
         "Invalid geometry index: 7. This geometry block has 2 geometry(ies)."},
        {[&] { block->partCount(2, 0); }, kGeometryIndexAssert, "Invalid geometry index: 2."},
        {[&] { block->elementBlockIds(3, 0); }, kGeometryIndexAssert, "Invalid geometry index: 3."},
        {[&] { block->setElementBlocksForState(0, {}, 1, {}); }, "!elementBlockIds.empty()",
         "elementBlockIds cannot be empty."},
        {[&] { block->setElementBlocksForState(0, {5}, -1, {}); }, "stateId >= 0", "stateId cannot be negative."},
        {[&] { block->addElementBlockForState(0, -1, 1, -1); }, "elementBlockId >= 0",
         "elementBlockId cannot be negative."},
        {[&] { block->addElementBlockForState(0, 5, -2, -1); }, "stateId >= 0", "stateId cannot be negative."},
    };
    for (const Case& c : cases)
    {
        const std::string text = failureText(c.call);
        EXPECT_NE(std::string::npos, text.find(std::string("Expression: ") + c.condition + "\n")) << text;
        EXPECT_NE(std::string::npos, text.find(c.message)) << text;
        // Had a call made its state record before checking its arguments, this count would be 1.
        EXPECT_EQ(0u, block->stateCount()) << c.message;
    }

    // A state index outside the records is the block layer's assertion.
    ASSERT_TRUE(block->setElementBlocks(0, {5}, {}));
    // There is one record, so index 1 is the first one out of range.
    EXPECT_RVK_ASSERT(block->partCount(0, 1), "nIndex >= 0 && nIndex < m_nSize");
    // 1 shifted left by 32 would become 0, a valid index, if it were cut to 32 bits. The assertion
    // shows that such an index is not taken for record 0.
    EXPECT_RVK_ASSERT(block->elementBlockIds(0, size_t(1) << 32), "nIndex >= 0 && nIndex < m_nSize");
}

TEST_F(GeometryBlockTest, PartIdListIsCheckedAndReported)
{
    PtrRef<GeometryBlock> block = make();
    // Repeated part ids are reported but accepted. Id 3 sits at 0 and 2, and the pair is logged
    // from both ends.
    ASSERT_TRUE(block->setElementBlocks(0, {5, 6, 7}, {3, 4, 3}));
    EXPECT_TRUE(logged("Non unique part id detected (id 3 at idx 0 and idx 2) (state id 1).")) << log();
    EXPECT_TRUE(logged("Non unique part id detected (id 3 at idx 2 and idx 0) (state id 1).")) << log();
    EXPECT_EQ((std::vector<int>{3, 4, 3}), partIds(*block.get(), 0, 0));

    clearLog();
    // Two parts without an id are not duplicates of each other, so -1 twice leaves the log empty.
    ASSERT_TRUE(block->setElementBlocks(0, {5, 6}, {-1, -1}));
    EXPECT_EQ("", log());

    ASSERT_TRUE(block->setElementBlocks(1, {5}, {-5}));
    EXPECT_TRUE(logged("Negative part id supplied for part at index 0. (state id 1).")) << log();
    // A list keeps the negative id as it was given, with a message, while addElementBlock turns -5
    // into -1.
    EXPECT_EQ((std::vector<int>{-5}), partIds(*block.get(), 0, 1));

    // Entries beyond the block ids are ignored; a shorter list is refused before any change.
    ASSERT_TRUE(block->setElementBlocks(1, {8}, {2, 9}));
    // Two part ids came for one block: 2 is stored and 9 is dropped.
    EXPECT_EQ((std::vector<int>{2}), partIds(*block.get(), 0, 1));
    clearLog();
    EXPECT_FALSE(block->setElementBlocksForState(1, {5, 6, 7}, 3, {1}));
    EXPECT_TRUE(logged("Too few part ids supplied: 1 given for 3 parts. (state id 3).")) << log();
    // The refused call named state 3, which has no record yet, and none may be left behind by it.
    EXPECT_EQ(1u, block->stateCount());
    EXPECT_EQ((std::vector<int>{8}), block->elementBlockIds(1, 0));
}

TEST_F(GeometryBlockTest, NegativeBlockIdInTheListFailsAndKeepsTheOldList)
{
    PtrRef<GeometryBlock> block = make();
    ASSERT_TRUE(block->setElementBlocks(0, {5}, {}));
    // Block 6 comes before the bad id and is valid, yet it is not stored either: the list is taken
    // whole or not at all.
    EXPECT_FALSE(block->setElementBlocks(0, {6, -1}, {}));
    EXPECT_TRUE(logged("Invalid block id (-1) specified for part at index 1. (state id 1).")) << log();
    EXPECT_EQ((std::vector<int>{5}), block->elementBlockIds(0, 0));

    // No record is made for a new state id either: the one record stays the geometry of every state.
    clearLog();
    EXPECT_FALSE(block->setElementBlocksForState(0, {5, -2}, 4, {}));
    EXPECT_TRUE(logged("Invalid block id (-2) specified for part at index 1. (state id 4).")) << log();
    ASSERT_EQ(1u, block->stateCount());
    EXPECT_EQ((std::vector<int>{5}), block->elementBlockIds(0, 0));
}

TEST_F(GeometryBlockTest, RepeatedBlockOrPartIdIsReportedAndAppended)
{
    PtrRef<GeometryBlock> block = make();
    ASSERT_TRUE(block->addElementBlock(0, 5, 1));
    // The two adds share block id 5 but have different part ids, so just the block id is reported.
    // The next add tests the opposite case.
    ASSERT_TRUE(block->addElementBlock(0, 5, 2));
    EXPECT_TRUE(logged("Found existing part with same block id (5).")) << log();
    clearLog();
    ASSERT_TRUE(block->addElementBlock(0, 6, 2));
    EXPECT_TRUE(logged("Found existing part with same part id (2).")) << log();
    clearLog();
    ASSERT_TRUE(block->addElementBlock(0, 7, -1));
    ASSERT_TRUE(block->addElementBlock(0, 8, -1));
    EXPECT_EQ("", log());
    // Both repeats were appended in spite of their messages, so callers that need unique ids have
    // to see to that themselves.
    EXPECT_EQ((std::vector<int>{5, 5, 6, 7, 8}), block->elementBlockIds(0, 0));
    EXPECT_EQ((std::vector<int>{1, 2, 2, -1, -1}), partIds(*block.get(), 0, 0));
}

TEST_F(GeometryBlockTest, ValidityNeedsTheSamePartsInEveryState)
{
    {
        PtrRef<GeometryBlock> block = make(1);
        // The element blocks may differ from state to state; what must agree is the part ids, here
        // 1 and 2 in both.
        ASSERT_TRUE(block->setElementBlocksForState(0, {5, 6}, 1, {1, 2}));
        ASSERT_TRUE(block->setElementBlocksForState(0, {7, 8}, 2, {1, 2}));
        EXPECT_TRUE(block->checkValidity()) << log();
    }
    {
        PtrRef<GeometryBlock> block = make(1);
        ASSERT_TRUE(block->setElementBlocksForState(0, {5, 6}, 1, {1, 2}));
        // The same two part ids in reverse order do not pass, because parts are compared by
        // position: index 0 has id 1 in state 1 but id 2 in state 2.
        ASSERT_TRUE(block->setElementBlocksForState(0, {5, 6}, 2, {2, 1}));
        EXPECT_FALSE(block->checkValidity());
        EXPECT_TRUE(logged("Part id error: state id 2 defines part id 2 for part at index 0, whereas previous states "
                           "defined part id 1."))
            << log();
    }
    {
        PtrRef<GeometryBlock> block = make(2);
        // Geometry 0 stays empty in both states, so the difference lies in geometry 1 alone, with
        // two parts against one.
        ASSERT_TRUE(block->setElementBlocksForState(1, {5, 6}, 3, {}));
        ASSERT_TRUE(block->setElementBlocksForState(1, {5}, 4, {}));
        EXPECT_FALSE(block->checkValidity());
        EXPECT_TRUE(logged("Part count error: state id 4 defines 1 parts, whereas previous states defined 2 parts."))
            << log();
    }
}

TEST_F(GeometryBlockTest, ReadConstructorWrapsTheLowerBlockAndClearsItWhenDestroyed)
{
    // The cast gives the null pointer a type, so the constructor that wraps a lower block is the
    // one called.
    EXPECT_RVK_ASSERT(new GeometryBlock(static_cast<WQFxGeometryBlock*>(nullptr), 1), "block");

    WQFxGeometryBlock* lower = new WQFxGeometryBlock(nullptr, 1);
    // The test keeps a reference of its own, so the lower block is still there to be inspected
    // after the wrapper is destroyed.
    WQRefCountClass::AddRef(lower);
    lower->SetGeometryCountPerState(2);
    WQFxGeometryState* state = new WQFxGeometryState(3, 2);
    state->AddGeometryPart(1, WQFxGeometryPart(-1, 4, WQFX_BLOCK_ELEMENTS));
    ASSERT_TRUE(lower->AddState(state));
    {
        PtrRef<GeometryBlock> block(new GeometryBlock(lower, 1));
        // One reference is the test's and the other belongs to the wrapper.
        EXPECT_EQ(2, WQRefCountClass::GetRefCount(lower));
        EXPECT_EQ(2u, block->geometryCountPerState());
        EXPECT_EQ(1u, block->stateCount());
        EXPECT_EQ((std::vector<int>{4}), block->elementBlockIds(1, 0));
    }
    EXPECT_EQ(1, WQRefCountClass::GetRefCount(lower));
    // The wrapper empties the lower block when it goes, even though someone else still holds it.
    // States needed later must be read before that.
    EXPECT_EQ(0, lower->GetNumStates());
    WQRefCountClass::Release(lower);
}

TEST_F(GeometryBlockTest, RoundTripThroughTheLowerLayer)
{
    const std::string file = path("geometry.wqfx");
    {
        PtrRef<GeometryBlock> block = make(2);
        // Part ids 10, 11 and 12 repeat in both states to keep the block valid, while the element
        // block ids differ, so records or geometries swapped on reading would show.
        ASSERT_TRUE(block->setElementBlocksForState(0, {2, 3}, 1, {10, 11}));
        ASSERT_TRUE(block->addElementBlockForState(1, 4, 1, 12));
        ASSERT_TRUE(block->setElementBlocksForState(0, {5, 6}, 2, {10, 11}));
        ASSERT_TRUE(block->addElementBlockForState(1, 7, 2, 12));
        ASSERT_TRUE(block->checkValidity());
        ASSERT_TRUE(LowerArchive::write(file, {block->wqfxBlock()}));
    }

    // Declared before the wrapper made from its block, so it is destroyed after it.
    LowerArchive archive;
    ASSERT_TRUE(archive.open(file));
    WQFxGeometryBlock* lower = archive.read<WQFxGeometryBlock>(WQFX_BLOCK_GEOMETRY, 1);
    ASSERT_NE(nullptr, lower);

    PtrRef<GeometryBlock> block(new GeometryBlock(lower, lower->GetID()));
    EXPECT_EQ(1, block->blockId());
    EXPECT_EQ(2u, block->geometryCountPerState());
    ASSERT_EQ(2u, block->stateCount());
    EXPECT_EQ((std::vector<int>{2, 3}), block->elementBlockIds(0, 0));
    EXPECT_EQ((std::vector<int>{4}), block->elementBlockIds(1, 0));
    EXPECT_EQ((std::vector<int>{5, 6}), block->elementBlockIds(0, 1));
    EXPECT_EQ((std::vector<int>{7}), block->elementBlockIds(1, 1));
    // State index 1 is read here, the second record, to show that part ids came back for more than
    // the first state.
    EXPECT_EQ((std::vector<int>{10, 11}), partIds(*block.get(), 1, 0));
    EXPECT_EQ(2, stateId(*block.get(), 1));
    EXPECT_TRUE(block->checkValidity());
}
