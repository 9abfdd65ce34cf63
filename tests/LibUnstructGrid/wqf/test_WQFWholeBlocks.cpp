// A block reaches the file whole or not at all: a refused block leaves the blocks around it as
// they were, and the refusal names the block and why. Lines the reader cannot take are refused
// on both sides.
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WQFBlockTestSupport.h"
#include "WQOWQFElementBlock.h"
#include "WQOWQFIndexedFaceSetBlock.h"
#include "WQOWQFNodeBlock.h"
#include "WQOWQFResultStepBlock.h"
#include "WQOWQFTextureBlock.h"
#include "WQOWQFTransformationResultBlock.h"

namespace {

using wqftest::Form;

// Writes blocks that must be refused, or whose write breaks off, between blocks that must survive,
// then reads the file back to see that only the good ones are in it. The usual path is
// CreateOutputFile, AddBlock, a WriteBlock for each block and CloseOutputFile, followed by a fresh
// parser on the same path. Adding a block writes nothing, so the order of the WriteBlock calls
// alone decides where each block stands in the file. Other tests cover a file opened for
// appending, output that cannot be cut back, state IDs, and the longest line the reader accepts.
class WQFWholeBlockTest : public wqftest::WQFBlockTest
{
protected:
    // The coordinates make every node recognizable: x is its position and y is twice the block ID,
    // so node 3 of block 2 is (3, 4, 0.5). ExpectTheNodesIntact relies on both. Node IDs, where
    // wanted, are 0, 10, 20 and so on; -1 is passed where there are none.
    static WQFNodeBlock* Nodes(WQFParser* pParser, int iID, int iNumNodes, bool bWithIDs)
    {
        auto* pNodes = new WQFNodeBlock(pParser, iID);
        pNodes->AllocateNodes(iNumNodes, bWithIDs);
        for (int i = 0; i < iNumNodes; ++i) pNodes->AddNode(WQVector(i, 2.0 * iID, 0.5), bWithIDs ? 10 * i : -1);
        return pNodes;
    }

    // Every block of the file read, and the node blocks 1 and 2 as written.
    void ExpectTheNodesIntact(const std::string& sPath, int iNumNodes)
    {
        WQFParser parser(W(sPath));
        ASSERT_TRUE(ParseReadVerify(&parser)) << AllMessages();
        // Exactly two blocks: a refused block must not leave even its header behind.
        ASSERT_EQ(2, parser.GetTotalNumBlocks());
        for (int iID : {1, 2})
        {
            auto* pNodes = static_cast<WQFNodeBlock*>(parser.GetBlock(WQF_BLOCK_NODES, iID));
            ASSERT_NE(nullptr, pNodes);
            ASSERT_EQ(iNumNodes, pNodes->GetNodes().GetNumItems());
            for (int i = 0; i < iNumNodes; ++i)
            {
                EXPECT_EQ(static_cast<double>(i), pNodes->GetNodes()[i].x);
                EXPECT_EQ(2.0 * iID, pNodes->GetNodes()[i].y);
            }
        }
    }
};

struct RefusedCase
{
    const char* szName;
    // Which forms refuse the block; the others write it.
    bool bAscii;
    bool bBinary;
    // Makes the block for the given writer but does not add it; the test does that.
    std::function<WQFBlock*(WQFParser*)> make;
    const char* szMessage;
};

// With iMapping 0 the polygons hold zero-based node positions, with 1 they hold node IDs. Polygon
// IDs count up from 100.
WQFIndexedFaceSetBlock* FaceSet(WQFParser* pParser, const std::vector<std::vector<int>>& polygons, int iMapping,
                                bool bWithIDs = false)
{
    auto* pFaces = new WQFIndexedFaceSetBlock(pParser, 7);
    pFaces->SetNodeBlockID(1);
    pFaces->SetNodeMapping(iMapping);
    // AllocatePolygons needs both totals before the first AddPolygon: {{0, 1, 2}, {}} gives 2
    // polygons and 3 references.
    int iNumConnects = 0;
    for (const auto& polygon : polygons) iNumConnects += static_cast<int>(polygon.size());
    pFaces->AllocatePolygons(static_cast<int>(polygons.size()), iNumConnects, bWithIDs);
    int iID = 100;
    // The data pointer of an empty vector may be null. An empty polygon passes this address
    // instead, with a count of 0, so that the missing references are what gets refused.
    static const int s_iNone = 0;
    for (const auto& polygon : polygons)
        pFaces->AddPolygon(polygon.empty() ? &s_iNone : polygon.data(), static_cast<int>(polygon.size()),
                           bWithIDs ? iID++ : -1);
    return pFaces;
}

// One group of elements without nodes.
WQFElementBlock* Elements(WQFParser* pParser, WQFEMElementType type, int iNumElements)
{
    auto* pElements = new WQFElementBlock(pParser, 5);
    pElements->SetNodeBlockID(1);
    auto* pGroup = new WQFElementBlockGroup;
    pGroup->elementType = type;
    pGroup->iNumElements = iNumElements;
    pElements->AddElementGroup(pGroup);
    return pElements;
}

const std::vector<RefusedCase>& RefusedCases()
{
    // A binary polygon ends at its negated last reference. An ID of 0 cannot carry that sign, and
    // a negative ID earlier in the polygon would end it too soon, so these cases fail in binary
    // files only. Positions are written one-based, which is why -2 is reported as -1. The 5000
    // references need at least a digit and a separator each, some 10000 bytes, which only matters
    // where a polygon is a line of text.
    static const std::vector<RefusedCase> s_cases = {
        {"texture without pixels", true, true,
         [](WQFParser* p) {
             auto* pTexture = new WQFTextureBlock(p, 3);
             pTexture->SetSize(2, 2);
             return pTexture;
         },
         "Block Type: *TEXTURES. ID: 3"},
        {"texture of negative size", true, true,
         [](WQFParser* p) {
             auto* pTexture = new WQFTextureBlock(p, 3);
             // Pixels are supplied here so that the negative size is the only reason left to
             // refuse.
             pTexture->SetPixels(new unsigned char[12]());
             pTexture->SetSize(-2, 2);
             return pTexture;
         },
         "Block Type: *TEXTURES. ID: 3"},
        {"transformation result without a matrix", true, true,
         [](WQFParser* p) {
             auto* pResult = new WQFTransformationResultBlock(p, 4);
             pResult->SetIFSBlockID(7);
             return pResult;
         },
         "The block has no matrix to write.\nBlock Type: *TRANSFORMATIONRESULT. ID: 4"},
        {"polygon without references", true, true,
         [](WQFParser* p) { return FaceSet(p, {{0, 1, 2}, {}}, 0, true); },
         "Polygon 1 has no node references.\nBlock Type: *INDEXEDFACESET. ID: 7"},
        {"polygon ending in node ID 0", false, true,
         [](WQFParser* p) { return FaceSet(p, {{10, 20, 0}}, 1); },
         "Polygon 0: node reference 0 is the polygon's last and not positive"},
        {"polygon ending in a negative node ID", false, true,
         [](WQFParser* p) { return FaceSet(p, {{10, -20}}, 1); },
         "Polygon 0: node reference -20 is the polygon's last and not positive"},
        {"negative node ID before the last", false, true,
         [](WQFParser* p) { return FaceSet(p, {{-10, 20}}, 1); },
         "Polygon 0: node reference -10 is negative, which would end the polygon in a binary file."},
        {"negative node position", true, true,
         [](WQFParser* p) { return FaceSet(p, {{0, -2, 1}}, 0); },
         "Polygon 0: node reference -1 is no one-based node position."},
        {"polygon of a line longer than the reader takes", true, false,
         [](WQFParser* p) { return FaceSet(p, {{0, 1, 2}, std::vector<int>(5000, 1)}, 0); },
         "Line 7 of the block would be longer than the 8191 bytes a line of an ASCII file may hold; it is not "
         "written.\nBlock Type: *INDEXEDFACESET. ID: 7"},
        {"element group of an unknown type", true, false,
         [](WQFParser* p) { return Elements(p, WQFEM_UNKNOWN, 2); },
         "Element group 0 (%UNKNOWN) is of a type an ASCII *ELEMENTS block cannot name."},
        {"element group of polyhedrons", true, true,
         [](WQFParser* p) { return Elements(p, WQFEM_POLYHEDRONS, 0); },
         "Element group 0 (%POLYHEDRONS) is of a type"},
    };
    return s_cases;
}

TEST_F(WQFWholeBlockTest, ARefusedBlockLeavesTheBlocksAroundItIntact)
{
    for (const RefusedCase& c : RefusedCases())
    {
        for (Form form : wqftest::kAllForms)
        {
            SCOPED_TRACE(std::string(c.szName) + ", " + FormName(form));
            const bool bRefused = form == Form::Ascii ? c.bAscii : c.bBinary;
            // Several cases expect the same message, and each case runs in three forms; a message
            // left from an earlier round would satisfy Logged below.
            ClearMessages();
            const std::string sPath = Path("refused.wqf");
            WQFParser writer(W(""));
            writer.SetOutputFileName(W(sPath));
            ASSERT_TRUE(writer.CreateOutputFile(form != Form::Ascii, form == Form::Compressed));
            writer.AddBlock(Nodes(&writer, 1, 3000, true));
            writer.AddBlock(Nodes(&writer, 2, 3000, false));
            WQFBlock* pBlock = c.make(&writer);
            ASSERT_TRUE(writer.AddBlock(pBlock));
            ASSERT_TRUE(writer.GetBlock(WQF_BLOCK_NODES, 1)->WriteBlock()) << AllMessages();
            ASSERT_EQ(!bRefused, pBlock->WriteBlock()) << AllMessages();
            // Where the form accepts the block, its successful write is all that is checked; the
            // file is not read back.
            if (!bRefused) continue;
            EXPECT_TRUE(Logged(c.szMessage)) << AllMessages();
            // Written after the refusal, at the place where the refused block began.
            ASSERT_TRUE(writer.GetBlock(WQF_BLOCK_NODES, 2)->WriteBlock()) << AllMessages();
            ASSERT_TRUE(writer.CloseOutputFile()) << AllMessages();
            ExpectTheNodesIntact(sPath, 3000);
        }
    }
}

TEST_F(WQFWholeBlockTest, AppendingAfterARefusalKeepsTheFileWhole)
{
    for (Form form : wqftest::kAllForms)
    {
        SCOPED_TRACE(FormName(form));
        const std::string sPath = Path("append.wqf");
        {
            // The first writer is closed and gone before the file is opened again for appending.
            WQFParser writer(W(""));
            writer.SetOutputFileName(W(sPath));
            ASSERT_TRUE(writer.CreateOutputFile(form != Form::Ascii, form == Form::Compressed));
            writer.AddBlock(Nodes(&writer, 1, 5, false));
            ASSERT_TRUE(writer.GetBlock(0)->WriteBlock());
            ASSERT_TRUE(writer.CloseOutputFile());
        }
        WQFParser appender(W(""));
        // The form is not passed on: AppendFile has to find it out from the file itself.
        ASSERT_TRUE(appender.AppendFile(W(sPath))) << AllMessages();
        auto* pFaces = FaceSet(&appender, {{0, 1, 2}, {}}, 0, true);
        appender.AddBlock(pFaces);
        // This is the first write after opening, so taking it back must cut the file to its old
        // end and leave block 1 alone.
        EXPECT_FALSE(pFaces->WriteBlock());
        appender.AddBlock(Nodes(&appender, 2, 5, false));
        ASSERT_TRUE(appender.GetBlock(WQF_BLOCK_NODES, 2)->WriteBlock()) << AllMessages();
        ASSERT_TRUE(appender.CloseOutputFile());
        ExpectTheNodesIntact(sPath, 5);
    }
}

TEST_F(WQFWholeBlockTest, AWriteThatFailsHalfwayIsTakenBack)
{
    // The file may not grow past a size reached in the middle of the large block: its write
    // fails there, and the block after it takes its place.
    struct rlimit old;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &old));
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write return an error instead.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    for (Form form : {Form::Ascii, Form::Binary})
    {
        SCOPED_TRACE(FormName(form));
        ClearMessages();
        const std::string sPath = Path("full.wqf");
        WQFParser writer(W(""));
        writer.SetOutputFileName(W(sPath));
        ASSERT_TRUE(writer.CreateOutputFile(form != Form::Ascii, false));
        writer.AddBlock(Nodes(&writer, 1, 3000, true));
        writer.AddBlock(Nodes(&writer, 2, 3000, false));
        // Even at six bytes a node, 200000 nodes need 1200000 bytes, so the 300000 bytes allowed
        // below run out inside this block.
        auto* pLarge = Nodes(&writer, 3, 200000, false);
        writer.AddBlock(pLarge);
        ASSERT_TRUE(writer.GetBlock(WQF_BLOCK_NODES, 1)->WriteBlock()) << AllMessages();
        // Only the soft limit is lowered; with the hard limit kept, the process may raise it
        // again.
        struct rlimit limit = old;
        limit.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(sPath) + 300000);
        ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limit));
        // The result is kept and checked later because the limit holds for every file the process
        // writes and has to be lifted first.
        const bool bWritten = pLarge->WriteBlock();
        ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &old));
        EXPECT_FALSE(bWritten);
        EXPECT_TRUE(Logged("Block Type: *NODES. ID: 3")) << AllMessages();
        ASSERT_TRUE(writer.GetBlock(WQF_BLOCK_NODES, 2)->WriteBlock()) << AllMessages();
        ASSERT_TRUE(writer.CloseOutputFile());
        // Three blocks were added but two are expected: nothing of block 3 may remain.
        ExpectTheNodesIntact(sPath, 3000);
    }
    std::signal(SIGXFSZ, oldHandler);
}

TEST_F(WQFWholeBlockTest, ABlockThatCannotBeTakenBackFailsTheClose)
{
    // A pipe cannot be cut back: the refusal says so and the close fails.
    int aiPipe[2];
    // The test keeps the read end open until the writer has closed; without a reader, writing to
    // the pipe would raise SIGPIPE. Nobody empties the pipe, so the output has to fit its buffer.
    ASSERT_EQ(0, ::pipe(aiPipe));
    // On Linux this path opens the pipe by name, so the writer can use it like an output file.
    const std::string sPath = "/proc/self/fd/" + std::to_string(aiPipe[1]);
    WQFParser writer(W(""));
    writer.SetOutputFileName(W(sPath));
    ASSERT_TRUE(writer.CreateOutputFile(false, false));
    // The second polygon is the one refused, after earlier lines of the block have been written.
    // Those are what would have to be taken back.
    auto* pFaces = FaceSet(&writer, {{0, 1, 2}, std::vector<int>(5000, 1)}, 0);
    writer.AddBlock(pFaces);
    EXPECT_FALSE(pFaces->WriteBlock());
    EXPECT_TRUE(Logged("The refused block could not be taken back out of the file\nBlock Type: *INDEXEDFACESET. ID: 7"))
        << AllMessages();
    EXPECT_FALSE(writer.CloseOutputFile());
    ::close(aiPipe[0]);
    ::close(aiPipe[1]);
}

TEST_F(WQFWholeBlockTest, StateIDsReadBackWhereTheFormCarriesThem)
{
    // An ASCII file carries no state IDs: each step reads back with its number. A binary one
    // carries them, a negative one reading back as the step number.
    for (Form form : wqftest::kAllForms)
    {
        SCOPED_TRACE(FormName(form));
        const std::string sPath = WriteFile(form, "states", [](WQFParser* p) {
            auto* pSteps = new WQFOstrixScalarBlock(p, 7);
            for (int iStep : {1, 3})
            {
                auto* pStep = new WQFResultStepInfo;
                pStep->iStepNumber = iStep;
                pStep->iStateID = iStep == 1 ? 9 : -1;
                // The file has no *RESULTS blocks with these IDs, so the test parses and reads it
                // without verifying.
                pStep->aiResultBlockIDs.Append(iStep);
                pSteps->AddStep(pStep);
            }
            p->AddBlock(pSteps);
        });
        WQFParser parser(W(sPath));
        ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
        auto* pRead = static_cast<WQFOstrixScalarBlock*>(parser.GetBlock(WQF_BLOCK_OSTRIXSCALAR, 7));
        ASSERT_TRUE(pRead && pRead->ReadBlock()) << AllMessages();
        ASSERT_EQ(2, pRead->GetNumSteps());
        EXPECT_EQ(form == Form::Ascii ? 1 : 9, pRead->GetResultStep(0)->iStateID);
        // Step 3 was given -1, so its number comes back in every form: ASCII files drop the ID,
        // and binary ones replace the negative value.
        EXPECT_EQ(3, pRead->GetResultStep(1)->iStateID);
    }
}

TEST_F(WQFWholeBlockTest, ALineLongerThanTheReaderTakesIsRefusedNeverSplit)
{
    // The bytes of a node line: the line break (LF or CR LF) is not counted.
    struct LongLine
    {
        size_t uiBytes;
        const char* szBreak;
        bool bLast;
        bool bRead;
    };
    // 8191 bytes is the longest line accepted, with or without a line break. Cut into pieces of
    // 8191, a line of 16383 would leave one byte over, the closing 3, which could pass for a line
    // of its own.
    const LongLine lines[] = {
        {8191, "\n", false, true},    {8191, "\r\n", false, true}, {8191, "", true, true},
        {8192, "\n", false, false},   {8192, "\r\n", false, false}, {8192, "", true, false},
        {20000, "\n", false, false},  {16383, "\n", false, false},
    };
    for (const LongLine& l : lines)
    {
        SCOPED_TRACE(std::to_string(l.uiBytes) + (l.bLast ? " last" : "") + (l.szBreak[0] == '\r' ? " CR LF" : ""));
        ClearMessages();
        // A node line padded with blanks after its values: as one line it is one node.
        std::string sLine = "1 2";
        // Three characters, the blanks and the final 3 add up to uiBytes: 3 + 8187 + 1 = 8191. The
        // last coordinate sits at the very end, so a cut line would lose it.
        sLine += std::string(l.uiBytes - sLine.size() - 1, ' ') + "3";
        std::string sText = "*WQF-1.00\n*NODES 1\n%NO_ID\n" + sLine + l.szBreak;
        if (!l.bLast) sText += "5 6 7\n";
        WriteText(Path("long.wqf"), sText);
        WQFParser parser(W(Path("long.wqf")));
        const bool bRead = ParseReadVerify(&parser);
        EXPECT_EQ(l.bRead, bRead) << AllMessages();
        if (bRead)
        {
            auto* pNodes = static_cast<WQFNodeBlock*>(parser.GetBlock(WQF_BLOCK_NODES, 1));
            EXPECT_EQ(l.bLast ? 1 : 2, pNodes->GetNodes().GetNumItems());
        }
        else
        {
            EXPECT_TRUE(Logged("Line 4 is longer than the 8191 bytes a line of an ASCII file may hold.\nBlock Type: "
                               "*NODES. ID: 1"))
                << AllMessages();
        }
    }
}

}  // namespace
