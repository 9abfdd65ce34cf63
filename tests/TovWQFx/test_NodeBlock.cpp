// Node block: filling at once or node by node, replacing lists, and reading a written block back.

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "AssertCapture.h"
#include "LowerArchive.h"
#include "NodeBlock.h"
#include "WQOWQFxNodeBlock.h"
#include "WqfxTestSupport.h"

namespace {

using tov::PtrRef;
using tov::Vec3f;
using tov::wqfx::Block;
using tov::wqfx::NodeBlock;

// The fixture supplies blocks with or without ids and a known starting content of five nodes, so
// that tests of replacing and refusing can tell old nodes from new ones.
class WqfxNodeBlock : public WqfxTest
{
protected:
    // Whether a block takes ids is fixed when it is made; the calls that fill it must then agree
    // with that choice.
    static PtrRef<NodeBlock> make(bool withIds, int blockId = 1) { return PtrRef<NodeBlock>(new NodeBlock(blockId, withIds)); }

    // Five nodes (i, 10 i, 100 i) with ids 100 + i where the block takes ids.
    static void fillFive(NodeBlock& block, bool withIds)
    {
        std::vector<float> coordinates;
        // Node 2, for example, becomes (2, 20, 200), so a mix-up of nodes or of axes shows in the
        // values, except at node 0.
        for (int i = 0; i < 5; i++) coordinates.insert(coordinates.end(), {float(i), 10.0f * i, 100.0f * i});
        // An ASSERT in a helper returns only from the helper, not from the test that called it, so
        // the test goes on after a failure here.
        ASSERT_TRUE(block.setNodes(coordinates, withIds ? std::vector<int>{100, 101, 102, 103, 104} : std::vector<int>()));
        ASSERT_EQ(5u, block.nodeCount());
    }
};

// The sizes are compared first and end the helper if they differ, which keeps the index within
// both lists. Coordinates are compared exactly, without a tolerance, because the block is expected
// to keep the floats as given.
void expectNodes(const std::vector<Vec3f>& expected, const NodeBlock& block)
{
    const std::vector<Vec3f> nodes = block.nodes();
    ASSERT_EQ(expected.size(), nodes.size());
    EXPECT_EQ(expected.size(), block.nodeCount());
    for (size_t i = 0; i < expected.size(); i++)
    {
        EXPECT_EQ(expected[i].x(), nodes[i].x()) << i;
        EXPECT_EQ(expected[i].y(), nodes[i].y()) << i;
        EXPECT_EQ(expected[i].z(), nodes[i].z()) << i;
    }
}

TEST_F(WqfxNodeBlock, NewBlockIsEmptyAndValid)
{
    // An id of 0 is accepted as it stands and is passed on to the lower block, which exists from
    // the start even while there are no nodes.
    PtrRef<NodeBlock> block = make(true, 0);
    EXPECT_EQ(0, block->blockId());
    EXPECT_EQ(Block::NODES, block->blockType());
    EXPECT_EQ(0u, block->nodeCount());
    EXPECT_TRUE(block->nodes().empty());
    EXPECT_TRUE(block->nodeIds().empty());
    EXPECT_TRUE(block->checkValidity());
    ASSERT_NE(nullptr, block->wqfxBlock());
    EXPECT_EQ(WQFX_BLOCK_NODES, block->wqfxBlock()->GetBlockType());
    EXPECT_EQ(0, block->wqfxBlock()->GetID());
}

TEST_F(WqfxNodeBlock, FloatTripletsIgnoreSurplusFloats)
{
    PtrRef<NodeBlock> block = make(false);
    // Seven floats make two nodes, and the seventh, 9, is left over because it does not fill a
    // triplet.
    ASSERT_TRUE(block->setNodes(std::vector<float>{0, 0, 0, 1, 0, 0, 9}));
    expectNodes({Vec3f(0, 0, 0), Vec3f(1, 0, 0)}, *block.get());
    EXPECT_TRUE(block->nodeIds().empty());
}

// A set replaces the whole list, in both forms, with and without ids: no node of the earlier
// list stays behind the new ones, and ids always match the nodes one to one.
TEST_F(WqfxNodeBlock, SetNodesReplacesTheWholeList)
{
    for (bool withIds : {false, true})
    {
        for (bool vectorForm : {false, true})
        {
            SCOPED_TRACE(std::string(withIds ? "ids" : "no ids") + (vectorForm ? ", Vec3f" : ", floats"));
            PtrRef<NodeBlock> block = make(withIds);
            // Starting from five nodes and setting two makes the list shrink; any of the old nodes
            // 2 to 4 left behind would show in the count.
            fillFive(*block.get(), withIds);
            const std::vector<int> ids = withIds ? std::vector<int>{7, 8} : std::vector<int>();
            if (vectorForm)
                ASSERT_TRUE(block->setNodes(std::vector<Vec3f>{Vec3f(-1, -2, -3), Vec3f(4, 5, 6)}, ids));
            else
                ASSERT_TRUE(block->setNodes(std::vector<float>{-1, -2, -3, 4, 5, 6}, ids));
            expectNodes({Vec3f(-1, -2, -3), Vec3f(4, 5, 6)}, *block.get());
            EXPECT_EQ(ids, block->nodeIds());
        }
    }
}

// Surplus ids are dropped in both forms, so the id list never outgrows the node list.
TEST_F(WqfxNodeBlock, SurplusIdsAreDropped)
{
    const std::vector<int> fiveIds{11, 12, 13, 14, 15};
    PtrRef<NodeBlock> floats = make(true);
    // Nine floats make three nodes, so of the five ids only the first three are kept, and 14 and
    // 15 are dropped.
    ASSERT_TRUE(floats->setNodes(std::vector<float>{0, 0, 0, 1, 0, 0, 2, 0, 0}, fiveIds));
    EXPECT_EQ((std::vector<int>{11, 12, 13}), floats->nodeIds());

    PtrRef<NodeBlock> vectors = make(true);
    ASSERT_TRUE(vectors->setNodes(std::vector<Vec3f>{Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(2, 0, 0)}, fiveIds));
    EXPECT_EQ(3u, vectors->nodeCount());
    EXPECT_EQ((std::vector<int>{11, 12, 13}), vectors->nodeIds());
}

// Too few ids are refused before anything changes: no id is read beyond the given list.
TEST_F(WqfxNodeBlock, TooFewIdsAreRefusedAndChangeNothing)
{
    for (bool vectorForm : {false, true})
    {
        SCOPED_TRACE(vectorForm ? "Vec3f" : "floats");
        clearLog();
        // The id 6 is there to be found in the message, which shows that the log names the block
        // concerned.
        PtrRef<NodeBlock> block = make(true, 6);
        fillFive(*block.get(), true);
        const std::vector<int> twoIds{1, 2};
        if (vectorForm)
            EXPECT_FALSE(block->setNodes(std::vector<Vec3f>{Vec3f(), Vec3f(), Vec3f()}, twoIds));
        else
            EXPECT_FALSE(block->setNodes(std::vector<float>(9, 0.0f), twoIds));
        EXPECT_TRUE(logged("Too few node ids given: 2 ids for 3 nodes. (block id 6)")) << log();
        // The block still holds its five nodes and their ids, so the count check has to come
        // before any clearing or copying in the setter.
        EXPECT_EQ(5u, block->nodeCount());
        EXPECT_EQ((std::vector<int>{100, 101, 102, 103, 104}), block->nodeIds());
    }
}

TEST_F(WqfxNodeBlock, EmptyCoordinatesAreLoggedAndAsserted)
{
    PtrRef<NodeBlock> block = make(false, 4);
    // A failed assertion arrives here as an exception whose text is caught. The message is logged
    // as well, so both are checked, for floats and for Vec3f.
    std::string text = thrownText([&] { block->setNodes(std::vector<float>()); });
    EXPECT_NE(std::string::npos, text.find("Expression: !coordinates.empty()\n")) << text;
    EXPECT_TRUE(logged("Given pointer to node coordinates was NULL. (block id 4)")) << log();
    // Without this the message from the float form would also satisfy the check for the Vec3f
    // form.
    clearLog();
    text = thrownText([&] { block->setNodes(std::vector<Vec3f>()); });
    EXPECT_NE(std::string::npos, text.find("Expression: !coordinates.empty()\n")) << text;
    EXPECT_TRUE(logged("Given pointer to node coordinates was NULL. (block id 4)")) << log();
}

TEST_F(WqfxNodeBlock, IdPresenceMustMatchTheBlock)
{
    // These strings are compared with the text of the asserted expressions, so rewording a
    // condition in the node block means changing it here too, even if its meaning stays the same.
    const char* setCondition = "(!nodeIds.empty() && m_withNodeIds) || (nodeIds.empty() && !m_withNodeIds)";
    const char* addCondition = "((nodeId >= 0) && m_withNodeIds) || ((nodeId < 0) && !m_withNodeIds)";
    PtrRef<NodeBlock> withoutIds = make(false);
    PtrRef<NodeBlock> withIds = make(true);
    EXPECT_RVK_ASSERT(withoutIds->setNodes(std::vector<float>{0, 0, 0}, {1}), setCondition);
    EXPECT_RVK_ASSERT(withoutIds->setNodes(std::vector<Vec3f>{Vec3f()}, {1}), setCondition);
    EXPECT_RVK_ASSERT(withIds->setNodes(std::vector<float>{0, 0, 0}), setCondition);
    EXPECT_RVK_ASSERT(withoutIds->addNode(0, 0, 0, 7), addCondition);
    // A negative id means that no id is given, which is why -1 is refused by a block that takes
    // ids.
    EXPECT_RVK_ASSERT(withIds->addNode(Vec3f(), -1), addCondition);
}

TEST_F(WqfxNodeBlock, AllocateThenAddFillsTheReservedRoomOnly)
{
    PtrRef<NodeBlock> block = make(false);
    // Adding never makes room by itself: without a call to allocateNodes it returns false, and
    // this is an ordinary result, not an assertion.
    EXPECT_FALSE(block->addNode(1, 2, 3));  // no room yet
    EXPECT_FALSE(block->allocateNodes(0));
    ASSERT_TRUE(block->allocateNodes(2));
    EXPECT_TRUE(block->addNode(1, 2, 3));
    EXPECT_TRUE(block->addNode(Vec3f(4, 5, 6)));
    // Room was reserved for two nodes, so the third is turned away and the first two stay as they
    // are.
    EXPECT_FALSE(block->addNode(7, 8, 9));
    expectNodes({Vec3f(1, 2, 3), Vec3f(4, 5, 6)}, *block.get());
}

TEST_F(WqfxNodeBlock, AllocateEmptiesTheBlock)
{
    PtrRef<NodeBlock> block = make(true);
    fillFive(*block.get(), true);
    ASSERT_TRUE(block->allocateNodes(3));
    // The count is that of the nodes added, not of the room reserved, so it is 0 although three
    // nodes would now fit.
    EXPECT_EQ(0u, block->nodeCount());
    EXPECT_TRUE(block->nodeIds().empty());
}

TEST_F(WqfxNodeBlock, AddNodeWithIds)
{
    PtrRef<NodeBlock> block = make(true);
    // The id 4 meets the condition for a block with ids, so the call gets past the assertion and
    // fails for want of room.
    EXPECT_FALSE(block->addNode(0, 0, 0, 4));  // no id array yet
    EXPECT_EQ(0u, block->nodeCount());
    ASSERT_TRUE(block->allocateNodes(1));
    EXPECT_TRUE(block->addNode(1, 1, 1, 4));
    EXPECT_FALSE(block->addNode(2, 2, 2, 5));
    EXPECT_EQ((std::vector<int>{4}), block->nodeIds());
    EXPECT_EQ(1u, block->nodeCount());
}

// A node is never kept without its id: with the ids full, the node is not added either.
TEST_F(WqfxNodeBlock, NoNodeIsAddedWhenItsIdHasNoRoom)
{
    WQFxNodeBlock* lower = new WQFxNodeBlock(nullptr, 2);
    // The test holds its own reference, which keeps the lower block alive after the wrapper is
    // gone; the Release at the end gives it back.
    lower->AddRef();
    ASSERT_TRUE(lower->AllocateNodes(2, true));
    // Room for nodes stays at two while room for ids drops to one, so the second addNode finds a
    // place for the node but none for its id.
    lower->GetNodeIDs()->Allocate(1, -1, false);  // a file may give fewer ids than nodes
    {
        PtrRef<NodeBlock> block(new NodeBlock(lower, 2));
        EXPECT_TRUE(block->addNode(0, 0, 0, 1));
        EXPECT_FALSE(block->addNode(1, 1, 1, 2));
        // The count stays at 1, so the nodes and ids still match one to one after the refused
        // call.
        EXPECT_EQ(1u, block->nodeCount());
        EXPECT_EQ((std::vector<int>{1}), block->nodeIds());
    }
    lower->Release();
}

TEST_F(WqfxNodeBlock, CountBeyondTheBlockRangeIsRefused)
{
    PtrRef<NodeBlock> block = make(false, 3);
    fillFive(*block.get(), false);
    // The cast comes before the addition because adding 1 to the largest int would overflow; as
    // size_t the sum is 2147483648.
    const size_t tooMany = static_cast<size_t>(std::numeric_limits<int>::max()) + 1;
    EXPECT_FALSE(block->allocateNodes(tooMany));
    EXPECT_TRUE(logged("Node count 2147483648 is more than a node block can hold. (block id 3)")) << log();
    EXPECT_EQ(5u, block->nodeCount());

    // Within the int range, but more than one data entry can take: refused before any allocation.
    clearLog();
    // At three floats of four bytes for each node, this count would need about 24 GiB, far above
    // the 4 GiB limit named in the message.
    EXPECT_FALSE(block->allocateNodes(static_cast<size_t>(std::numeric_limits<int>::max())));
    EXPECT_TRUE(logged("Cannot reserve 2147483647 nodes: they would take more than one data entry holds (4 GiB). "
                       "(block id 3)"))
        << log();
}

TEST_F(WqfxNodeBlock, ReadConstructorNeedsABlock)
{
    // The cast selects the constructor that wraps an existing lower block, which asserts on null
    // instead of making a block of its own.
    EXPECT_RVK_ASSERT(new NodeBlock(static_cast<WQFxNodeBlock*>(nullptr), 1), "block");
}

// Destroying one wrapper leaves the shared lower block to the other; the last one empties it.
TEST_F(WqfxNodeBlock, TheLastWrapperToGoClearsTheSharedLowerBlock)
{
    WQFxNodeBlock* lower = new WQFxNodeBlock(nullptr, 9);
    lower->AddRef();
    const float coordinates[] = {1, 2, 3};
    const int ids[] = {42};
    ASSERT_TRUE(lower->SetNodes(coordinates, 1, ids));
    {
        PtrRef<NodeBlock> first(new NodeBlock(lower, 9));
        {
            PtrRef<NodeBlock> second(new NodeBlock(lower, 9));
            EXPECT_EQ(9, second->blockId());
            EXPECT_EQ((std::vector<int>{42}), second->nodeIds());
            // The count of 3 is the test's own reference plus one for each wrapper; it falls by
            // one as each of them goes.
            EXPECT_EQ(3, lower->GetRefCount());
        }
        EXPECT_EQ(1u, first->nodeCount());
        EXPECT_EQ((std::vector<int>{42}), first->nodeIds());
        EXPECT_EQ(2, lower->GetRefCount());
    }
    EXPECT_EQ(1, lower->GetRefCount());
    // The lower block itself survives through the test's reference, but its nodes and ids are
    // gone. Code that holds a lower block directly must therefore read what it needs before the
    // last wrapper is destroyed.
    EXPECT_EQ(0, lower->GetNodes()->GetNumItems());
    EXPECT_EQ(nullptr, lower->GetNodeIDs());
    lower->Release();
}

// Written through the lower layer after a shrinking set, read back with the read constructor:
// the file holds as many ids as nodes.
TEST_F(WqfxNodeBlock, RoundTripAfterShrinkingSet)
{
    const std::string file = path("nodes.wqfx");
    {
        PtrRef<NodeBlock> block = make(true, 5);
        fillFive(*block.get(), true);
        // The list goes from five nodes to two with three ids given, so 23 is dropped before
        // writing. The file must then hold neither that id nor any of the ids 100 to 104.
        ASSERT_TRUE(block->setNodes(std::vector<Vec3f>{Vec3f(0.5f, -1, 2), Vec3f(3, 4, 1e-7f)}, {21, 22, 23}));
        ASSERT_TRUE(LowerArchive::write(file, {block->wqfxBlock()}));
    }

    // Declared before the wrapper that reads from it, the archive is destroyed after that wrapper.
    LowerArchive archive;
    ASSERT_TRUE(archive.open(file));
    ASSERT_EQ(1, archive.database().GetNumBlocks(WQFX_BLOCK_NODES));
    WQFxNodeBlock* lower = archive.read<WQFxNodeBlock>(WQFX_BLOCK_NODES, 5);
    ASSERT_NE(nullptr, lower);
    PtrRef<NodeBlock> read(new NodeBlock(lower, lower->GetID()));
    EXPECT_EQ(5, read->blockId());
    // The value 1e-7f is compared exactly, so a loss of precision on the way through the file
    // would be noticed.
    expectNodes({Vec3f(0.5f, -1, 2), Vec3f(3, 4, 1e-7f)}, *read.get());
    EXPECT_EQ((std::vector<int>{21, 22}), read->nodeIds());
    // The block came with ids, so the setters expect them.
    EXPECT_TRUE(read->setNodes(std::vector<float>{0, 0, 0}, {1}));
    EXPECT_EQ((std::vector<int>{1}), read->nodeIds());
}

}  // namespace
