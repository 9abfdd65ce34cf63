// *NODES through the parser: written, parsed in two passes and read back in every form.
#include "WQFTestSupport.h"
#include "WQOLinAlgebra.h"
#include "WQOWQFNodeBlock.h"

namespace {

using wqftest::BinaryWriter;

// Checks node blocks by writing them, parsing the result with a second parser and comparing what
// comes back with the formulas that produced it. ParseFile makes the block and its ID flag known,
// and ReadBlock then loads coordinates and IDs. One test goes through the writer for text, binary
// and compressed files. The other feeds hand-built big-endian bytes to the reader, so a mistake
// shared by writer and reader cannot cancel out there.
class WQFNodeBlockTest : public wqftest::WQFTest
{
protected:
    // Writes one node block (with IDs when asked) in the given form.
    void WriteNodes(const std::string& sPath, bool bBinary, bool bCompress, bool bWithIDs, int iNumNodes)
    {
        WQFParser parser(W(""));
        parser.SetOutputFileName(W(sPath));
        ASSERT_TRUE(parser.CreateOutputFile(bBinary, bCompress));
        WQFNodeBlock* pBlock = new WQFNodeBlock(&parser, 1);
        pBlock->AllocateNodes(iNumNodes, bWithIDs);
        for (int i = 0; i < iNumNodes; ++i)
            ASSERT_TRUE(pBlock->AddNode(WQVector(i * 0.5, -i, 2.25), bWithIDs ? 100 + i : -1));
        // The block is registered before it is written, and the test does not delete it
        // afterwards.
        ASSERT_TRUE(parser.AddBlock(pBlock));
        ASSERT_TRUE(pBlock->WriteBlock());
        ASSERT_TRUE(parser.CloseOutputFile());
    }
};

TEST_F(WQFNodeBlockTest, RoundTripInEveryForm)
{
    struct Case
    {
        bool bBinary, bCompress, bWithIDs;
        int iNumNodes;
    } cases[] = {{false, false, false, 3}, {false, false, true, 3}, {true, false, false, 3},
                 {true, false, true, 3},   {true, true, false, 2000}, {true, true, true, 2000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.bBinary) + std::to_string(c.bCompress) + std::to_string(c.bWithIDs));
        const std::string sPath = Path("nodes.wqf");
        WriteNodes(sPath, c.bBinary, c.bCompress, c.bWithIDs, c.iNumNodes);

        WQFParser parser(W(sPath));
        ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
        EXPECT_EQ(!c.bBinary, parser.IsAsciiFile());
        EXPECT_EQ(c.bCompress, parser.IsCompressed());
        WQFNodeBlock* pBlock = static_cast<WQFNodeBlock*>(parser.GetBlock(WQF_BLOCK_NODES, 1));
        ASSERT_NE(nullptr, pBlock);
        EXPECT_EQ(c.bWithIDs, pBlock->HasIDs());
        ASSERT_TRUE(pBlock->ReadBlock()) << AllMessages();
        ASSERT_EQ(c.iNumNodes, pBlock->GetNumItems());
        for (int i = 0; i < c.iNumNodes; ++i)
        {
            // Exact comparison works because multiples of 0.5 and 2.25 have no rounding error,
            // even in single precision.
            EXPECT_EQ(WQVector(i * 0.5, -i, 2.25), pBlock->GetNodes()[i]);
            if (c.bWithIDs) { EXPECT_EQ(100 + i, pBlock->GetIDs()[i]); }
        }
        if (c.bWithIDs) { EXPECT_EQ(2, pBlock->GetNodeIndex(102)); }
        pBlock->FreeData();
        // Reading again after FreeData needs the parser and its file, so both must outlive the
        // block's use.
        EXPECT_TRUE(pBlock->ReadBlock());
        EXPECT_EQ(c.iNumNodes, pBlock->GetNumItems());
    }
}

TEST_F(WQFNodeBlockTest, BigEndianFixtureReadsTrueValues)
{
    BinaryWriter w(true);
    // The header size of 16 counts itself, the data size and the two numbers after it, but not the
    // leading 1001 and the block ID 7. The data size is 2 nodes * 16 bytes (an ID and three
    // floats) = 32.
    w.FileHeader().Int(1001).Int(7).Int(16).Int(32).Int(1).Int(2);
    w.Int(5).Float(1.5f).Float(-2.0f).Float(3.25f).Int(9).Float(0.0f).Float(1e10f).Float(-0.5f);
    w.Int(-999);
    w.Save(Path("be.wqf"));

    WQFParser parser(W(Path("be.wqf")));
    ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
    EXPECT_TRUE(parser.IsSwappingBytes());
    WQFNodeBlock* pBlock = static_cast<WQFNodeBlock*>(parser.GetBlock(WQF_BLOCK_NODES, 7));
    ASSERT_NE(nullptr, pBlock);
    ASSERT_TRUE(pBlock->ReadBlock());
    ASSERT_EQ(2, pBlock->GetNumItems());
    EXPECT_EQ(WQVector(1.5, -2.0, 3.25), pBlock->GetNodes()[0]);
    EXPECT_EQ(WQVector(0.0, 1e10f, -0.5), pBlock->GetNodes()[1]);
    EXPECT_EQ(9, pBlock->GetIDs()[1]);
    EXPECT_EQ(1, pBlock->GetNodeIndex(9));
}

}  // namespace
