// The block store's ordering and lookups, and the bzip2 buffer and array helpers.
#include <vector>

#include "WQFTestSupport.h"
#include "WQOCompress.h"
#include "WQOWQFBlockDB.h"
#include "WQOWQFIndexedFaceSetBlock.h"
#include "WQOWQFNodeBlock.h"
#include "WQOWQFResultBlock.h"

namespace {

// Exercises the block store, the compression helpers and the line readers of the block base class,
// each without going through a whole file round trip. In the store tests the parser has an empty
// path and only serves the block constructors; nothing is read through it. The reader test does
// parse a small file, then sets a probe block at its data lines, and every read starts again from
// the position the probe stored.
class WQFStoreTest : public wqftest::WQFTest
{
};

TEST_F(WQFStoreTest, ListsStaySortedAndReplacementReleases)
{
    WQFParser parser(W(""));
    WQFBlockDB db;
    // Added as 5, 1, 3 and kept as 1, 3, 5, so position and ID differ: ID 3 is found at index 1.
    for (int iID : {5, 1, 3}) ASSERT_TRUE(db.AddBlock(new WQFNodeBlock(&parser, iID), nullptr));
    EXPECT_EQ(1, db.GetBlockAt(WQF_BLOCK_NODES, 0)->GetID());
    EXPECT_EQ(5, db.GetBlockAt(WQF_BLOCK_NODES, 2)->GetID());
    EXPECT_EQ(1, db.FindBlockIndex(WQF_BLOCK_NODES, 3));
    EXPECT_EQ(-1, db.FindBlockIndex(WQF_BLOCK_NODES, 4));
    // The next free ID is one above the highest in use, not the first gap, which would be 2. A
    // type without blocks starts at 0.
    EXPECT_EQ(6, db.GetNextFreeID(WQF_BLOCK_NODES));
    EXPECT_EQ(0, db.GetNextFreeID(WQF_BLOCK_RESULTS));
    // An ID already present has no insert position and gives -1. ID 4 belongs between 3 and 5, at
    // index 2.
    EXPECT_EQ(-1, db.FindInsertIndex(WQF_BLOCK_NODES, 3));
    EXPECT_EQ(2, db.FindInsertIndex(WQF_BLOCK_NODES, 4));

    // Types in order: nodes (3), then results (2).
    for (int iID : {0, 1}) ASSERT_TRUE(db.AddBlock(new WQFResultBlock(&parser, iID), nullptr));
    EXPECT_EQ(5, db.GetTotalNumBlocks());
    EXPECT_EQ(WQF_BLOCK_RESULTS, db.GetBlockByIndex(3)->GetBlockType());
    EXPECT_EQ(nullptr, db.GetBlockByIndex(5));
    EXPECT_EQ(nullptr, db.GetBlockAt(WQF_BLOCK_NODES, 3));

    WQFNodeBlock* pKept = new WQFNodeBlock(&parser, 3);
    // The test's own reference keeps the block alive when the store is cleared, so that its count
    // can still be looked at. With the store's reference it makes two.
    pKept->AddRef();
    bool bReplaced = false;
    ASSERT_TRUE(db.AddBlock(pKept, &bReplaced));
    EXPECT_TRUE(bReplaced);
    EXPECT_EQ(3, db.GetNumBlocks(WQF_BLOCK_NODES));
    EXPECT_EQ(pKept, db.GetBlock(WQF_BLOCK_NODES, 3));
    EXPECT_EQ(2, pKept->GetRefCount());
    // What is derived from the store is kept by its revision, which its count cannot stand for:
    // a store that lost a block and gained another holds as many as before.
    const long long llRevision = db.GetRevision();
    const int iNumBlocks = db.GetTotalNumBlocks();
    db.Clear();
    // Five blocks again, with IDs 10 to 14, so that only the revision can tell the two states
    // apart.
    for (int iID = 0; iID < iNumBlocks; ++iID) ASSERT_TRUE(db.AddBlock(new WQFResultBlock(&parser, 10 + iID), nullptr));
    EXPECT_NE(llRevision, db.GetRevision());
    db.Clear();
    EXPECT_EQ(1, pKept->GetRefCount());
    // This gives up the last reference; pKept must not be used after it.
    EXPECT_EQ(0, WQFBlock::ReleaseBlock(pKept));
    EXPECT_EQ(0, WQFBlock::ReleaseBlock(nullptr));
    EXPECT_EQ(0, db.GetTotalNumBlocks());
}

TEST_F(WQFStoreTest, Descriptions)
{
    WQFParser parser(W(""));
    WQFIndexedFaceSetBlock faces(&parser, 12);
    faces.SetName(W("Skin"));
    EXPECT_EQ(W("*INDEXEDFACESET - ID: 12\nName: Skin\nPart ID: -1"), faces.GetDescription());
    WQFNodeBlock nodes(&parser, 1);
    EXPECT_EQ(W("*NODES - ID: 1\nNum nodes: 0\nWith ID: 0"), nodes.GetDescription());
    // A new block starts with no references, so the first AddRef returns 1.
    EXPECT_EQ(1, nodes.AddRef());
    EXPECT_EQ(2, nodes.AddRef());
}

TEST(WQCompress, BuffersAndArrays)
{
    std::vector<unsigned char> same(10000, 42);
    std::vector<unsigned char> packed(11000);
    // The length goes in as the room in the buffer and comes back as the size of the stream, so it
    // has to be set anew before each call.
    unsigned uiLen = static_cast<unsigned>(packed.size());
    ASSERT_TRUE(WQCompressBuffer(packed.data(), &uiLen, same.data(), 10000));
    EXPECT_LT(uiLen, 200u);

    // Bytes after the stream do not matter.
    std::vector<unsigned char> padded(packed.begin(), packed.begin() + uiLen);
    padded.insert(padded.end(), {1, 2, 3, 4});
    std::vector<unsigned char> out(10000);
    unsigned uiOut = 10000;
    ASSERT_TRUE(WQDecompressBuffer(out.data(), &uiOut, padded.data(), static_cast<unsigned>(padded.size())));
    EXPECT_EQ(10000u, uiOut);
    EXPECT_EQ(same, out);
    // One byte too little room must fail rather than give a shortened result.
    uiOut = 9999;
    EXPECT_FALSE(WQDecompressBuffer(out.data(), &uiOut, padded.data(), static_cast<unsigned>(padded.size())));
    uiOut = 10000;
    EXPECT_FALSE(WQDecompressBuffer(out.data(), &uiOut, padded.data(), uiLen / 2));

    // Incompressible data outgrows 1.1 times its size; four times is enough.
    std::vector<unsigned char> noise(3000);
    unsigned int uiSeed = 12345;
    // A fixed seed gives the same bytes on each run. The top byte is taken because the low bits of
    // such a generator repeat after short periods.
    for (unsigned char& c : noise) c = static_cast<unsigned char>((uiSeed = uiSeed * 1103515245u + 12345u) >> 24);
    std::vector<unsigned char> small(3300);
    unsigned uiSmall = 3300;
    // The flag tells a buffer that was too small, where a retry with more room makes sense, from
    // other failures.
    bool bFull = false;
    EXPECT_FALSE(WQCompressBuffer(small.data(), &uiSmall, noise.data(), 3000, &bFull));
    EXPECT_TRUE(bFull);

    WQUbyteArray aubIn;
    aubIn.SetData(noise.data(), 3000, 0);
    WQUbyteArray aubPacked;
    ASSERT_TRUE(WQCompressArray(aubIn, &aubPacked));
    WQUbyteArray aubBack;
    ASSERT_TRUE(WQDecompressArray(aubPacked, &aubBack, 3000));
    EXPECT_TRUE(aubBack == aubIn);
    // A stream that yields more or fewer bytes than announced fails cleanly.
    EXPECT_FALSE(WQDecompressArray(aubPacked, &aubBack, 2999));
    EXPECT_FALSE(WQDecompressArray(aubPacked, &aubBack, 3001));
    // A failed call leaves the output empty instead of keeping the 3000 bytes of the earlier
    // success.
    EXPECT_EQ(0, aubBack.GetNumItems());
    // The largest size the format holds, announced for a short stream: nothing beyond what it yields.
    EXPECT_FALSE(WQDecompressArray(aubPacked, &aubBack, 0x7FFFFFFF));
    WQUbyteArray aubEmpty;
    EXPECT_TRUE(WQDecompressArray(aubEmpty, &aubBack, 0));
    // This comes last, as it overwrites the stream the calls above still need.
    ASSERT_TRUE(WQDecompressArrayInPlace(&aubPacked, 3000));
    EXPECT_TRUE(aubPacked == aubIn);
}

}  // namespace

namespace {

// A block whose data lines are read by one of the base's readers, chosen by the test.
class ReaderProbeBlock : public WQFBlock
{
public:
    ReaderProbeBlock(WQFParser* pParser, int iID) : WQFBlock(pParser, iID) {}
    // Keeps the current file position as the start of the data. The three readers below seek back
    // to it first, so they can run in any order and more than once.
    bool ParseBlock() override
    {
        m_bParsed = StoreDataPosition();
        return m_bParsed;
    }
    bool ReadBlock() override { return true; }
    bool WriteBlockContent() override { return false; }
    int GetNumItems() override { return 0; }
    void FreeData() override {}

    bool Read1D(int* piMap, WQVector* pVec, float* pf, int n) { return SeekToDataPosition() && Read1DData(piMap, pVec, pf, n); }
    bool Read3D(int* piMap, WQVector* p1, WQVector* p2, int n) { return SeekToDataPosition() && Read3DData(piMap, p1, p2, n); }
    bool ReadFloats(float* pf, int nPer, int n, int* piIDs) { return SeekToDataPosition() && ReadData(pf, nPer, n, piIDs); }
};

TEST_F(WQFStoreTest, LineReadersOfTheBlockBase)
{
    WriteText(Path("r.wqf"), "*WQF-1.00\n*NODES 1\n7 1 2 3 4.5\n8 -1 -2 -3 x\n");
    WQFParser parser(W(Path("r.wqf")));
    ASSERT_TRUE(parser.ParseFile(nullptr));
    ReaderProbeBlock probe(&parser, 1);
    // Parsing has moved the file position, so go back to the start and pass the file header and
    // the *NODES line; ParseBlock then stores the position of the first data line.
    ASSERT_TRUE(parser.SetFilePosition(0) == 0 && parser.SkipFileHeader());
    WQString sLine;
    ASSERT_TRUE(parser.ReadLine(&sLine));
    ASSERT_TRUE(probe.ParseBlock());

    int aiMap[2];
    WQVector aVec[2];
    WQVector aSecond[2];
    float af[8];
    ASSERT_TRUE(probe.Read1D(aiMap, aVec, af, 2));
    EXPECT_EQ(8, aiMap[1]);
    EXPECT_EQ(WQVector(-1, -2, -3), aVec[1]);
    EXPECT_EQ(4.5f, af[0]);
    // The x in the second line is no number and reads as 0 without failing the call.
    EXPECT_EQ(0.0f, af[1]);
    ASSERT_TRUE(probe.Read3D(nullptr, aVec, aSecond, 1));
    // Without a map there is no ID column, so the 7 is the first coordinate. The line has five
    // numbers for six coordinates, and the missing one reads as 0.
    EXPECT_EQ(WQVector(7, 1, 2), aVec[0]);
    EXPECT_EQ(WQVector(3, 4.5, 0), aSecond[0]);
    ASSERT_TRUE(probe.ReadFloats(af, 4, 2, aiMap));
    EXPECT_EQ(7, aiMap[0]);
    // With four floats an item, af[6] is the third value of the second line after its ID.
    EXPECT_EQ(-3.0f, af[6]);
    EXPECT_FALSE(probe.Read3D(nullptr, aVec, nullptr, 0));
    EXPECT_TRUE(Logged("No nodes in block. Cannot read block\nBlock Type: *UNKNOWN. ID: 1"));
}

}  // namespace
