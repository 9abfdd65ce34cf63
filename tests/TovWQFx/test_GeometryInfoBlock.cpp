// Geometry info block: part infos per geometry index, their checks, and reading a written block back.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "AssertCapture.h"
#include "GeometryInfoBlock.h"
#include "LowerArchive.h"
#include "WQOWQFxGeometryInfoBlock.h"
#include "WqfxTestSupport.h"

namespace {

using tov::PtrRef;
using tov::Str;
using tov::wqfx::Block;
using tov::wqfx::GeometryInfoBlock;

// The tests search assertion text for these strings, so they must repeat the asserted conditions
// of the block character by character. Rewording a condition there means changing it here.
const char* const kGeometryIndexCondition = "geometryIndex < geometryCountPerState()";
const char* const kPartIndexCondition = "iIndex >= 0 && iIndex < static_cast<WQint>(m_partInfos.size())";

class WqfxGeometryInfoBlock : public WqfxTest
{
};

TEST_F(WqfxGeometryInfoBlock, NewBlockHasEmptyGeometries)
{
    // With a count of 2 the valid geometry indices are 0 and 1, so index 2 below is the first one
    // past the end, for reading and for adding alike.
    PtrRef<GeometryInfoBlock> block(new GeometryInfoBlock(2));
    EXPECT_EQ(1, block->blockId());
    EXPECT_EQ(Block::GEOMETRY_INFO, block->blockType());
    EXPECT_EQ(2u, block->geometryCountPerState());
    EXPECT_EQ(0u, block->partCount(0));
    EXPECT_EQ(0u, block->partCount(1));
    EXPECT_TRUE(block->checkValidity());
    EXPECT_RVK_ASSERT(block->partCount(2), kGeometryIndexCondition);
    EXPECT_RVK_ASSERT_STATEMENT(block->addPartInfo(2, 1, Str("x")), kGeometryIndexCondition);
}

TEST_F(WqfxGeometryInfoBlock, NoGeometryMeansEveryIndexFails)
{
    PtrRef<GeometryInfoBlock> block(new GeometryInfoBlock(0));
    EXPECT_EQ(0u, block->geometryCountPerState());
    // A block without geometries still counts as valid; just the access by index has nothing to
    // reach.
    EXPECT_TRUE(block->checkValidity());
    EXPECT_RVK_ASSERT(block->partCount(0), kGeometryIndexCondition);
    EXPECT_RVK_ASSERT(block->partId(0, 0), kGeometryIndexCondition);
    EXPECT_RVK_ASSERT(block->partName(0, 0), kGeometryIndexCondition);
    EXPECT_RVK_ASSERT_STATEMENT(block->addPartInfo(0, 1, Str("x")), kGeometryIndexCondition);
}

// Part infos keep the order of addition; ids and names are stored as given, repeats included.
TEST_F(WqfxGeometryInfoBlock, PartInfosKeepOrderAndRepeats)
{
    PtrRef<GeometryInfoBlock> block(new GeometryInfoBlock(2));
    block->addPartInfo(1, 7, Str("Hull"));
    block->addPartInfo(1, 7, Str("Hull again"));
    // A negative id and an empty name are accepted too: neither is treated as a missing part.
    block->addPartInfo(1, -3, Str());
    EXPECT_EQ(0u, block->partCount(0));
    ASSERT_EQ(3u, block->partCount(1));
    EXPECT_EQ(7, block->partId(1, 0));
    EXPECT_EQ(Str("Hull"), block->partName(1, 0));
    EXPECT_EQ(7, block->partId(1, 1));
    EXPECT_EQ(Str("Hull again"), block->partName(1, 1));
    EXPECT_EQ(-3, block->partId(1, 2));
    EXPECT_TRUE(block->partName(1, 2).isEmpty());

    // The public class never sets the boundary-condition flag.
    const WQFxGeometryInfoBlock* lower = static_cast<const WQFxGeometryInfoBlock*>(block->wqfxBlock());
    EXPECT_FALSE(lower->GetGeometryInfo(1).GetPartInfo(0).GetBoundaryCondition());
}

// A bad part index shows in two places: the log names the index asked for, and the thrown text
// carries the failed condition. Both are checked, for partId and for partName.
TEST_F(WqfxGeometryInfoBlock, MissingPartIsLoggedThenAsserted)
{
    PtrRef<GeometryInfoBlock> block(new GeometryInfoBlock(2));
    block->addPartInfo(1, 7, Str("Hull"));
    std::string text = thrownText([&] { block->partId(1, 5); });
    EXPECT_NE(std::string::npos, text.find(kPartIndexCondition)) << text;
    EXPECT_TRUE(logged("Geometry with index 5 not found")) << log();
    // Emptied so that the next message is looked for among the output of the second call alone.
    clearLog();
    // Geometry 0 exists but has no parts. The geometry check therefore passes, and it is the part
    // check that fails, already at index 0.
    text = thrownText([&] { block->partName(0, 0); });
    EXPECT_NE(std::string::npos, text.find(kPartIndexCondition)) << text;
    EXPECT_TRUE(logged("Geometry with index 0 not found")) << log();
}

// An index past the int range must not wrap around onto an existing part info.
TEST_F(WqfxGeometryInfoBlock, HugePartIndexDoesNotWrap)
{
    PtrRef<GeometryInfoBlock> block(new GeometryInfoBlock(1));
    block->addPartInfo(0, 7, Str("Hull"));
    // 2^32 has its low 32 bits all zero, so narrowed to a 32-bit int it becomes 0, the index of
    // "Hull". The shift needs a size_t of 64 bits.
    const size_t wrapsToZero = size_t(1) << 32;
    const std::string text = thrownText([&] { block->partId(0, wrapsToZero); });
    EXPECT_NE(std::string::npos, text.find(kPartIndexCondition)) << text;
    // The log must show the index as the caller passed it, not the narrowed 0.
    EXPECT_TRUE(logged("Geometry with index 4294967296 not found")) << log();
}

TEST_F(WqfxGeometryInfoBlock, ReadConstructorNeedsABlock)
{
    EXPECT_RVK_ASSERT(new GeometryInfoBlock(static_cast<WQFxGeometryInfoBlock*>(nullptr), 1), "block");
}

// Destroying one wrapper leaves the shared lower block to the other; the last one empties it.
TEST_F(WqfxGeometryInfoBlock, TheLastWrapperToGoClearsTheSharedLowerBlock)
{
    WQFxGeometryInfoBlock* lower = new WQFxGeometryInfoBlock(nullptr, 1);
    // The test's own reference keeps the lower block alive after both wrappers are gone; without
    // it the checks at the end would read a destroyed object.
    lower->AddRef();
    lower->SetGeometryCountPerState(3);
    {
        PtrRef<GeometryInfoBlock> first(new GeometryInfoBlock(lower, 1));
        {
            PtrRef<GeometryInfoBlock> second(new GeometryInfoBlock(lower, 1));
            // The 3 was set on the lower block, so the wrapper reads the count from there; its own
            // argument 1 is the block id.
            EXPECT_EQ(3u, second->geometryCountPerState());
        }
        EXPECT_EQ(3u, first->geometryCountPerState());
    }
    // Both wrappers have given back their references and the test's is the one left. The count of
    // 0 shows that the last wrapper emptied the block.
    EXPECT_EQ(1, lower->GetRefCount());
    EXPECT_EQ(0, lower->GetGeometryCountPerState());
    lower->Release();
}

TEST_F(WqfxGeometryInfoBlock, RoundTripThroughTheLowerLayer)
{
    const std::string file = path("geometryinfo.wqfx");
    const Str wideName(u"W\u00e4nde \u8f66");
    {
        // Geometry 1 gets no part, so the file must keep an empty geometry between two filled
        // ones. The scope drops the written block before anything is read back.
        PtrRef<GeometryInfoBlock> block(new GeometryInfoBlock(3));
        block->addPartInfo(0, 1, Str("Frame"));
        block->addPartInfo(2, 5, wideName);
        block->addPartInfo(2, 6, Str("Deck"));
        ASSERT_TRUE(LowerArchive::write(file, {block->wqfxBlock()}));
    }

    LowerArchive archive;
    ASSERT_TRUE(archive.open(file));
    WQFxGeometryInfoBlock* lower = archive.read<WQFxGeometryInfoBlock>(WQFX_BLOCK_GEOMETRY_INFO, 1);
    ASSERT_NE(nullptr, lower);
    // The wrapper takes its id from the block that was read, which must again be 1.
    PtrRef<GeometryInfoBlock> read(new GeometryInfoBlock(lower, lower->GetID()));
    EXPECT_EQ(1, read->blockId());
    ASSERT_EQ(3u, read->geometryCountPerState());
    EXPECT_EQ(1u, read->partCount(0));
    EXPECT_EQ(0u, read->partCount(1));
    ASSERT_EQ(2u, read->partCount(2));
    EXPECT_EQ(Str("Frame"), read->partName(0, 0));
    EXPECT_EQ(5, read->partId(2, 0));
    EXPECT_EQ(wideName, read->partName(2, 0));
    EXPECT_EQ(6, read->partId(2, 1));
    EXPECT_EQ(Str("Deck"), read->partName(2, 1));
}

}  // namespace

namespace {

// The lower block counts in int: a larger count would wrap.
TEST_F(WqfxGeometryInfoBlock, CountsBeyondTheIntRangeAreRefused)
{
    // SIZE_MAX is far above the limit of 2147483647, the largest 32-bit int. The expected text
    // names that limit, so a failed allocation would not pass for the refusal.
    const std::string text = failureText([] { PtrRef<GeometryInfoBlock> never(new GeometryInfoBlock(SIZE_MAX)); });
    EXPECT_NE(std::string::npos, text.find("geometryCountPerState cannot be above 2147483647")) << text;
}

}  // namespace
