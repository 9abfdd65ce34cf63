// Hostile and malformed legacy files: every case ends in false with a logged message, never in
// an exception, a crash or an allocation the file's bytes do not justify.
#include <functional>
#include <string>
#include <utility>

#include "AssertCapture.h"
#include "WQFTestSupport.h"
#include "WQOLinAlgebra.h"
#include "WQOWQFElementBlock.h"
#include "WQOWQFIndexedFaceSetBlock.h"
#include "WQOWQFNodeBlock.h"
#include "WQOWQFOstrixGeometryBlock.h"
#include "WQOWQFResultBlock.h"
#include "WQOWQFResultStepBlock.h"

namespace {

using wqftest::BinaryWriter;

// Each fault case writes a small legacy file, binary through BinaryWriter or ASCII through
// WriteText, then parses it and reads its blocks. The test expects a false result together with a
// particular logged message. The remaining tests use well-formed input to pin down what the fault
// checks must not break: ASCII reading rules, defaults for short binary headers, record sizes on
// disk and the code and keyword maps. Messages collect in the fixture, so a case that inspects
// them clears them before it writes its file. ParseAndRead is the shared path of the fault tests;
// it reads blocks but does not call VerifyBlock.
class WQFBlockFaultTest : public wqftest::WQFTest
{
protected:
    // Parses the file and reads every stored block; the first failure ends it.
    bool ParseAndRead(const std::string& sPath, bool bVerify = false)
    {
        // A fresh parser per call keeps the state of one case out of the next.
        WQFParser parser(W(sPath));
        // The parser's switch has the opposite sense of bVerify: true here turns skipping off.
        parser.SetSkipBlockVerification(!bVerify);
        if (!parser.ParseFile(nullptr)) return false;
        // Sizes and counts may be checked in either phase, so a file that parses must still have
        // its blocks read before it counts as accepted.
        for (int i = 0; i < parser.GetTotalNumBlocks(); ++i)
            if (!parser.GetBlock(i)->ReadBlock()) return false;
        return true;
    }
};

// One hostile binary file: the writer supplies the file header, build appends the blocks, and
// szMessage is text that must turn up in the log.
struct BinaryCase
{
    const char* szName;
    bool bCompressed;
    // Writes complete blocks, including the closing -999, because the test loop adds nothing after
    // it.
    std::function<void(BinaryWriter&)> build;
    const char* szMessage;
};

TEST_F(WQFBlockFaultTest, HostileBinaryCounts)
{
    // Shared by several block types, for both raw and compressed files. Cases caught by a more
    // specific check spell out their own message instead.
    const char* szTooSmall = "The data section is smaller than the items its header announces.";
    // A block is written as code, ID, header record, data section and -999. The header size counts
    // itself and the data size: the node header of 16 bytes is the four ints 16, 12, 0 and the
    // node count. Its 12 data bytes are three floats, one node, against 2000000000 announced.
    // Sizes must stay exact when a case is edited, or the file fails for another reason than the
    // one named.
    const BinaryCase cases[] = {
        {"huge node count", false,
         [](BinaryWriter& w) { w.Int(1001).Int(1).Int(16).Int(12).Int(0).Int(2000000000).Float(1).Float(2).Float(3).Int(-999); },
         szTooSmall},
        {"huge result count", false,
         [](BinaryWriter& w) {
             // The 28 header bytes are the seven ints from 28 to the count 1500000000; the data
             // section holds just one float, 4 bytes.
             w.Int(1009).Int(1).Int(28).Int(4).Int(1).Int(1).Int(0).Int(0).Int(1500000000).Float(1).Int(-999);
         },
         szTooSmall},
        {"huge element group count", false,
         [](BinaryWriter& w) {
             // The 124 header bytes are three ints, an 80-byte text, three floats and five more
             // ints. This line ends with the group count 1000000.
             w.Int(1007).Int(1).Int(124).Int(8).Int(1).C80("").Float(-1).Float(-1).Float(-1).Int(0).Int(1000000);
             // The first three ints finish the header; only 5 and 0, 8 bytes, are data. The
             // leading 0 selects short group records of two ints, while a 1 there selects records
             // of 20 bytes.
             w.Int(0).Int(-1).Int(255).Int(5).Int(0).Int(-999);
         },
         "smaller than the element groups its header announces"},
        {"huge element count in a group (count x nodes overflows)", false,
         [](BinaryWriter& w) {
             w.Int(1007).Int(1).Int(124).Int(28).Int(1).C80("").Float(-1).Float(-1).Float(-1).Int(0).Int(1);
             w.Int(1).Int(-1).Int(255);
             // The group record takes 20 bytes and two node values follow, giving 28. With eight
             // nodes per element, 300000000 elements would need 2400000000 values, beyond a 32-bit
             // int, so the product must not be formed in an int before the check.
             w.Int(20).Int(9).Int(300000000).Int(-1).Int(-1).Int(1).Int(2).Int(-999);
         },
         "Too many element node values in element group"},
        {"negative element count in a group", false,
         [](BinaryWriter& w) {
             w.Int(1007).Int(1).Int(124).Int(20).Int(1).C80("").Float(-1).Float(-1).Float(-1).Int(0).Int(1);
             w.Int(1).Int(-1).Int(255);
             // The section is exactly one 20-byte group record, so its size is plausible and the
             // count of -3 must be caught by itself.
             w.Int(20).Int(5).Int(-3).Int(-1).Int(-1).Int(-999);
         },
         "Negative element count in element group"},
        {"polyhedron group", false,
         [](BinaryWriter& w) {
             w.Int(1007).Int(1).Int(124).Int(24).Int(1).C80("").Float(-1).Float(-1).Float(-1).Int(0).Int(1);
             w.Int(1).Int(-1).Int(255);
             // Code 22 is the polyhedron type. Size and count are consistent here, 20 + 4 = 24
             // bytes, which leaves the type as the reason for rejection.
             w.Int(20).Int(22).Int(1).Int(-1).Int(-1).Int(4).Int(-999);
         },
         "Polyhedron elements cannot be stored in *ELEMENTS"},
        {"huge element group count, compressed", true,
         [](BinaryWriter& w) {
             w.Int(1007).Int(1).Int(124).Int(12).Int(1).C80("").Float(-1).Float(-1).Float(-1).Int(0).Int(1000000);
             // After the three closing header ints, the compressed section has one int ahead of
             // the two group ints, hence 12 bytes instead of the 8 of the raw case.
             w.Int(0).Int(-1).Int(255).Int(-1).Int(5).Int(0).Int(-999);
         },
         szTooSmall},
        {"element groups without a data section, compressed", true,
         [](BinaryWriter& w) {
             // A data size of 0 with one announced group: the end marker follows the header
             // directly, so a reader that went on would take -999 for group data.
             w.Int(1007).Int(1).Int(124).Int(0).Int(1).C80("").Float(-1).Float(-1).Float(-1).Int(0).Int(1);
             w.Int(1).Int(-1).Int(255).Int(-999);
         },
         szTooSmall},
        {"geometry steps without a data section, compressed", true,
         [](BinaryWriter& w) { w.Int(1008).Int(1).Int(100).Int(0).C80("g").Int(3).Int(1).Int(1).Int(-999); },
         szTooSmall},
        {"huge face-set connect count", false,
         [](BinaryWriter& w) {
             w.Int(1006).Int(1).Int(124).Int(8).Int(1).C80("").Float(-1).Float(-1).Float(-1).Int(0).Int(1).Int(2000000000);
             // The -1 and 0 complete the 124-byte header; the data is the two ints 1 and -2,
             // against 2000000000 announced references.
             w.Int(-1).Int(0).Int(1).Int(-2).Int(-999);
         },
         szTooSmall},
        {"more face-set references than announced", false,
         [](BinaryWriter& w) {
             // A valid node block of three nodes, 9 floats or 36 bytes, comes first so that the
             // face set refers to an existing block and its references 1 to 3 are in range.
             w.Int(1001).Int(1).Int(16).Int(36).Int(0).Int(3);
             for (int i = 0; i < 9; ++i) w.Float(0);
             w.Int(-999);
             w.Int(1006).Int(1).Int(124).Int(16).Int(1).C80("").Float(-1).Float(-1).Float(-1).Int(0).Int(1).Int(2);
             // After the two closing header ints come four references, 16 bytes, where the header
             // announced 2. The section is large enough, so the excess shows only while the
             // references are walked.
             w.Int(-1).Int(0).Int(1).Int(2).Int(3).Int(-1).Int(-999);
         },
         "More polygon node references than the header announces."},
        {"huge geometry step count", false,
         [](BinaryWriter& w) { w.Int(1008).Int(1).Int(100).Int(0).C80("g").Int(2000000000).Int(1).Int(1).Int(-999); },
         "smaller than the steps its header announces"},
        {"huge block ID count in a geometry step", false,
         [](BinaryWriter& w) {
             w.Int(1008).Int(1).Int(100).Int(112).C80("g").Int(1).Int(1).Int(1);
             // The step record fills the announced 112 bytes: the step number, an 80-byte text, a
             // float and six ints. The first of those six is the ID count 1000000000, with no room
             // left for even one ID.
             w.Int(1).C80("s").Float(0).Int(1000000000).Int(0).Int(0).Int(-1).Int(1).Int(1).Int(-999);
         },
         "Illegal block ID count in geometry step 1"},
        {"negative result block count in a step", false,
         [](BinaryWriter& w) {
             w.Int(1010).Int(1).Int(104).Int(96).C80("s").Int(1).Int(-1).Int(-1).Int(1);
             // The 96 data bytes are one step record without IDs, so -4 is the sole fault. Added
             // to a size unchecked, a negative count would make the section look large enough.
             w.Int(1).C80("").Float(0).Int(-4).Int(1).Int(-999);
         },
         "Illegal result block count in step 1"},
        {"negative step count", false,
         [](BinaryWriter& w) { w.Int(1010).Int(1).Int(104).Int(0).C80("s").Int(-2).Int(-1).Int(-1).Int(1).Int(-999); },
         "Negative count in header: number of steps = -2"},
    };
    for (const BinaryCase& c : cases)
    {
        SCOPED_TRACE(c.szName);
        // Without this, a message left by an earlier case could satisfy the Logged check below.
        ClearMessages();
        BinaryWriter w(false);
        w.FileHeader(c.bCompressed);
        c.build(w);
        w.Save(Path("h.wqf"));
        // The result does not tell which phase failed; the message check is what ties the failure
        // to the intended cause.
        EXPECT_FALSE(ParseAndRead(Path("h.wqf")));
        EXPECT_TRUE(Logged(c.szMessage)) << AllMessages();
    }
}

// A compressed data section that does not decompress: the block logs once that it could not read
// the start of its data block, naming itself.
TEST_F(WQFBlockFaultTest, AnUnreadableDataSectionIsLoggedOnceNamingTheBlock)
{
    // The section: 256 bytes announced, a bzip2 magic followed by bytes that are no stream.
    auto section = [](BinaryWriter& w) { w.Int(256).Bytes("BZh9 no stream. ", 16).Int(-999); };
    constexpr int kSection = 20;
    // Each entry writes a block only up to the end of its header, because section appends the data
    // and end marker. All use block ID 1, which the check of the message ending relies on.
    const std::pair<const char*, std::function<void(BinaryWriter&)>> headers[] = {
        {"nodes", [](BinaryWriter& w) { w.Int(1001).Int(1).Int(16).Int(kSection).Int(0).Int(1); }},
        {"elements",
         [](BinaryWriter& w) {
             w.Int(1007).Int(1).Int(124).Int(kSection).Int(1).C80("").Float(-1).Float(-1).Float(-1).Int(0).Int(1);
             w.Int(1).Int(-1).Int(255);
         }},
        {"results", [](BinaryWriter& w) { w.Int(1009).Int(1).Int(28).Int(kSection).Int(1).Int(1).Int(0).Int(0).Int(1); }},
        {"scalar steps",
         [](BinaryWriter& w) { w.Int(1010).Int(1).Int(104).Int(kSection).C80("s").Int(1).Int(-1).Int(-1).Int(1); }},
        {"set",
         [](BinaryWriter& w) { w.Int(1033).Int(1).Int(112).Int(kSection).Int(1).C80("").Int(4).Int(0).Int(1).Int(-1).Int(0); }},
        {"texture", [](BinaryWriter& w) { w.Int(1020).Int(1).Int(96).Int(kSection).C80("t").Int(1).Int(1); }},
    };
    for (const auto& header : headers)
    {
        SCOPED_TRACE(header.first);
        ClearMessages();
        BinaryWriter w(false);
        // The file must be marked compressed, or the section would be taken as raw values and no
        // decompression would be tried.
        w.FileHeader(true);
        header.second(w);
        section(w);
        w.Save(Path("h.wqf"));
        // The set block takes its item blocks apart while it is parsed.
        EXPECT_FALSE(ParseAndRead(Path("h.wqf")));
        // Counting matching messages, instead of asking whether one exists, is what catches the
        // same failure being logged at two levels.
        int iLines = 0;
        for (const std::string& sMessage : Messages())
        {
            if (sMessage.find("Error reading start of data block") == std::string::npos) continue;
            EXPECT_EQ(0u, sMessage.find("Error reading start of data block\nBlock Type: *")) << sMessage;
            // The text \". ID: 1\" is 7 characters long, so finding it at size - 7 means that the
            // message ends with it.
            EXPECT_EQ(sMessage.size() - 7, sMessage.rfind(". ID: 1")) << sMessage;
            ++iLines;
        }
        EXPECT_EQ(1, iLines) << AllMessages();
    }
}

// One malformed ASCII file, with the verification setting it needs for its fault to show.
struct AsciiCase
{
    const char* szName;
    const char* szBody;  // after the file header line
    // Goes to ParseAndRead for the first pass only; the second pass in the test leaves the parser
    // at its default setting.
    bool bVerify;
    const char* szMessage;
};

TEST_F(WQFBlockFaultTest, MalformedAsciiBlocks)
{
    // The range cases hit different limits. 1-2000000000 has valid int ends but exceeds the
    // 1000000 values allowed. 9223372036854775807 is the largest signed 64-bit number, so stepping
    // past it would overflow. -2147483649 is one below the smallest 32-bit int, and its leading
    // minus is a sign, not the range separator. Descending and repeated steps are separate cases
    // because they give different messages, in scalar and geometry blocks alike.
    const AsciiCase cases[] = {
        {"endless range", "*OSTRIXSCALAR 1\n1-2000000000\n", false, "Too many values in list (at most 1000000): '1-2000000000'"},
        // Ends beyond an int: the walk of such a range never ended, its length overflowed.
        {"range to the largest 64-bit number", "*OSTRIXSCALAR 1\n9223372036854775807-9223372036854775807\n", false,
         "Illegal range '9223372036854775807-9223372036854775807' in an ID list: its ends must be IDs"},
        {"range beyond 64 bits", "*OSTRIXGEOMETRY 1\n%STEP 1\n%ELEMENTS\n99999999999999999999-99999999999999999999\n", false,
         "Illegal range '99999999999999999999-99999999999999999999' in an ID list"},
        {"range from below an int", "*OSTRIXSCALAR 1\n-2147483649-1\n", false, "Illegal range '-2147483649-1' in an ID list"},
        {"range over every 64-bit number", "*OSTRIXVISIBILITY 1\n%STEP 1\n-9223372036854775808-9223372036854775807\n", false,
         "Illegal range '-9223372036854775808-9223372036854775807' in an ID list"},
        {"step numbers that do not ascend", "*OSTRIXSCALAR 1\n%STEP 2\n1\n%STEP 1\n2\n", false,
         "Step 2 does not match its first reading"},
        {"repeated step", "*OSTRIXSCALAR 1\n%STEP 1\n1\n%STEP 1\n2\n", false, "Step 1 is given twice."},
        {"geometry steps that do not ascend", "*OSTRIXGEOMETRY 1\n%STEP 3\n1\n%STEP 2\n2\n", false,
         "Step 3 of the geometry block does not match its first reading."},
        {"geometry step repeated", "*OSTRIXGEOMETRY 1\n%STEP 1\n1\n%STEP 1\n2\n", false,
         "Step 1 in geometry block (ID 1) already defined"},
        {"unknown step directive", "*OSTRIXSCALAR 1\n%FOO\n", false, "Illegal directive found.\nBlock Type: *OSTRIXSCALAR. ID: 1"},
        {"elements without node block", "*ELEMENTS 2\n%QUADS\n1 2 3 4\n", false,
         "No valid node block is referenced in the header of *ELEMENTS.\nBlock Type: *ELEMENTS. ID: 2"},
        {"unknown element keyword", "*ELEMENTS 2\n%NODES #1\n%CUBES\n1 2 3 4\n", false,
         "Unknown element type identifier found in block: %%CUBES"},
        {"polyhedron keyword", "*ELEMENTS 2\n%NODES #1\n%POLYHEDRONS\n1 2 3 4\n", false,
         "Element type not supported in *ELEMENTS: %%POLYHEDRONS"},
        {"node block without #", "*ELEMENTS 2\n%NODES 4\n1 2 3 4\n", false, "No node block ID specified in %NODES. Missing #"},
        {"wrong node count with verification", "*NODES 1\n1 2 3\n*ELEMENTS 2\n%NODES #1\n1 2 3 4\n", true,
         "Wrong number of nodes for element: 4 found, 8 required"},
        {"zero position", "*NODES 1\n1 2 3\n*ELEMENTS 2\n%NODES #1\n%MAP_NODE_INDICES\n%BEAMS\n0 1\n", false,
         "Inconsistent data. Illegal one based indices"},
        {"result on a missing node block", "*RESULTS 3\n%PER_NODE #5\n1.0\n", true,
         "Node block (*NODES) with id = 5 not found in file\nBlock Type: *RESULTS. ID: 3"},
        {"result dimension", "*RESULTS 3\n%DIMENSION 2\n", false, "Wrong number of dimensions. Only 1 and 3 accepted"},
        {"face results", "*RESULTS 3\n%PER_FACE #1\n", false, "%PER_FACE results not supported."},
        {"face set on a missing node block", "*INDEXEDFACESET 4\n%NODES #9\n1 2 -3\n", false,
         "IFS block #4 refers to node block #9. The node block is not found."},
        {"node directive", "*NODES 1\n%WHAT\n", false, "Unknown Identifier found in block.\nBlock Type: *NODES. ID: 1"},
        {"node values with verification", "*NODES 1\n%WITH_ID\n1 2 3\n", true,
         "Error in node values. \nEach line must contain 4 values when using %WITH_ID"},
        {"geometry references a missing element block", "*OSTRIXGEOMETRY 1\n%ELEMENTS\n9\n", true,
         "Element block (*ELEMENTS) with ID = 9 not found in file. Referenced in step 1"},
    };
    for (const AsciiCase& c : cases)
    {
        SCOPED_TRACE(c.szName);
        ClearMessages();
        WriteText(Path("a.wqf"), std::string("*WQF-1.00\n") + c.szBody);
        // The messages of this pass are kept, so the expected text may come from either pass.
        bool bOK = ParseAndRead(Path("a.wqf"), c.bVerify);
        // Verification of a read block (geometry references) runs after the read.
        if (bOK)
        {
            // ParseAndRead's parser is gone by now, so the file is parsed anew. A block is read
            // before VerifyBlock is called on it, and the first false ends the loop with bOK
            // false.
            WQFParser parser(W(Path("a.wqf")));
            bOK = parser.ParseFile(nullptr);
            for (int i = 0; bOK && i < parser.GetTotalNumBlocks(); ++i)
                bOK = parser.GetBlock(i)->ReadBlock() && parser.GetBlock(i)->VerifyBlock();
        }
        EXPECT_FALSE(bOK);
        EXPECT_TRUE(Logged(c.szMessage)) << AllMessages();
    }
}

TEST_F(WQFBlockFaultTest, AsciiReadingRules)
{
    // Node block and geometry block both have ID 1: lookups take type and ID together, so the same
    // number may serve two types.
    WriteText(Path("a.wqf"),
              "*WQF-1.00\n*NODES 1\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n"
              "*INDEXEDFACESET 2\n%NODES #1\n1 2 -3\n3 4 -1\n"
              "*ELEMENTS 3\n%NODES #1\n%BEAMS\n1 2\n2 3\n%QUADS\n%TRIANGLES\n1 2 3\n"
              "*OSTRIXSCALAR 4\n3, 5-7\n"
              "*OSTRIXGEOMETRY 1\n%STEP 1\n%ELEMENTS\n3-5\n%STEP 4\n%GEOMETRY_ID 7\n6\n");
    WQFParser parser(W(Path("a.wqf")));
    ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();

    WQFIndexedFaceSetBlock* pFaces = static_cast<WQFIndexedFaceSetBlock*>(parser.GetBlock(WQF_BLOCK_INDEXEDFACESET, 2));
    ASSERT_TRUE(pFaces->ReadBlock()) << AllMessages();
    // File references are one-based and stored zero-based. A negative value is the last vertex of
    // its polygon, not a mere terminator: 1 2 -3 becomes 0, 1, 2 and 3 4 -1 becomes 2, 3, 0.
    const int aiExpected[] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(aiExpected[i], pFaces->GetConnects()[i]);
    // The second polygon starts after the three references of the first.
    EXPECT_EQ(3, pFaces->GetPolygonStarts()[1]);

    WQFElementBlock* pElements = static_cast<WQFElementBlock*>(parser.GetBlock(WQF_BLOCK_ELEMENTS, 3));
    // %QUADS has no element lines yet still makes a group, so the triangles are at index 2, not 1.
    ASSERT_EQ(3, pElements->GetNumElementGroups());
    ASSERT_TRUE(pElements->ReadBlock()) << AllMessages();
    EXPECT_EQ(2, pElements->GetNumElementsInGroup(0));
    EXPECT_EQ(0, pElements->GetNumElementsInGroup(1));
    EXPECT_EQ(WQFEM_TRIANGLES, pElements->GetElementGroup(2)->elementType);
    EXPECT_EQ(2, pElements->GetElementGroup(2)->aiNodes[2]);

    WQFOstrixScalarBlock* pScalar = static_cast<WQFOstrixScalarBlock*>(parser.GetBlock(WQF_BLOCK_OSTRIXSCALAR, 4));
    ASSERT_TRUE(pScalar->ReadBlock()) << AllMessages();
    // Without a %STEP line the IDs go into a single step with state ID 1.
    ASSERT_EQ(1, pScalar->GetNumSteps());
    EXPECT_EQ(1, pScalar->GetResultStep(0)->iStateID);
    const WQIntArray& aiIDs = pScalar->GetResultStep(0)->aiResultBlockIDs;
    // The list \"3, 5-7\" mixes a single ID with an inclusive range and expands to 3, 5, 6, 7.
    ASSERT_EQ(4, aiIDs.GetNumItems());
    EXPECT_EQ(3, aiIDs[0]);
    EXPECT_EQ(7, aiIDs[3]);

    WQFOstrixGeometryBlock* pGeometry = static_cast<WQFOstrixGeometryBlock*>(parser.GetBlock(WQF_BLOCK_OSTRIXGEOMETRY, 1));
    ASSERT_TRUE(pGeometry->ReadBlock()) << AllMessages();
    ASSERT_EQ(2, pGeometry->GetNumSteps());
    EXPECT_EQ(3, pGeometry->GetNumElementBlocks(0));
    // Without a list directive the ID lines of the second step still go to the element list.
    EXPECT_EQ(6, pGeometry->GetGeometryStep(1)->aiElementBlockIDs[0]);
    EXPECT_EQ(1, pGeometry->GetGeometryStep(0)->GetGeometryID());
    // The explicit %GEOMETRY_ID 7 wins over the step number 4.
    EXPECT_EQ(7, pGeometry->GetGeometryStep(1)->GetGeometryID());
}

TEST_F(WQFBlockFaultTest, ElementCountsOfAParsedBlockNeedItsElementsRead)
{
    WriteText(Path("e.wqf"), "*WQF-1.00\n*NODES 1\n0 0 0\n1 0 0\n1 1 0\n*ELEMENTS 2\n%NODES #1\n%BEAMS\n1 2\n2 3\n");
    WQFParser parser(W(Path("e.wqf")));
    ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
    WQFElementBlock* pElements = static_cast<WQFElementBlock*>(parser.GetBlock(WQF_BLOCK_ELEMENTS, 2));
    ASSERT_NE(nullptr, pElements);
    // After parsing alone the element count is not available, and asking for it trips the
    // assertion instead of returning a wrong number.
    EXPECT_RVK_ASSERT(pElements->GetNumElements(), "!m_bParsed || m_bRead");
    // The item count has no such precondition.
    EXPECT_EQ(std::string(), failureText([&] { (void)pElements->GetNumItems(); }));
    ASSERT_TRUE(pElements->ReadBlock()) << AllMessages();
    EXPECT_EQ(2, pElements->GetNumElements());
    // Freeing the data puts the block back in the parsed but unread state, so the precondition
    // fails again.
    pElements->FreeData();
    EXPECT_RVK_ASSERT(pElements->GetNumElements(), "!m_bParsed || m_bRead");
    // A block built in memory was never parsed.
    WQFElementBlock built(nullptr, 3);
    // The assertion passes because its first half, not parsed, holds, and an empty block counts 0
    // elements.
    EXPECT_EQ(0, built.GetNumElements());
}

TEST_F(WQFBlockFaultTest, ShortBinaryHeadersReadTheirDefaults)
{
    for (const bool bBigEndian : {false, true})
    {
    SCOPED_TRACE(bBigEndian ? "big-endian" : "little-endian");
    BinaryWriter w(bBigEndian);
    w.FileHeader();
    // This header is longer than usual: 20 bytes, with an extra 99 after the node count. The
    // reader must advance by the announced size, or it would take 99 for the first coordinate.
    w.Int(1001).Int(1).Int(20).Int(12).Int(0).Int(1).Int(99).Float(1).Float(2).Float(3).Int(-999);
    // Element header of 112 bytes: short groups, part -1, mapping 255.
    w.Int(1007).Int(2).Int(112).Int(16).Int(1).C80("legacy").Float(-1).Float(-1).Float(-1).Int(0).Int(1);
    // A short group record is just code and count, here 17 and 1, followed by two node references:
    // 16 bytes in all.
    w.Int(17).Int(1).Int(1).Int(1).Int(-999);
    // Face-set header of 116 bytes.
    w.Int(1006).Int(3).Int(116).Int(12).Int(1).C80("faces").Float(0).Float(0.5f).Float(1).Int(0).Int(1).Int(3);
    w.Int(1).Int(1).Int(-1).Int(-999);
    // Geometry header of 92 bytes: no state or geometry IDs in the step records.
    w.Int(1008).Int(1).Int(92).Int(112).C80(" geo ").Int(1);
    // The step record is 104 bytes here, since the two trailing ID ints are absent. With one
    // element block ID, 2, and one face-set ID, 3, the section comes to 112.
    w.Int(6).C80("six").Float(1.5f).Int(1).Int(1).Int(0).Int(-1).Int(2).Int(3).Int(-999);
    // Scalar header of 92 bytes: no result ID, section ID or state-ID flag.
    w.Int(1010).Int(5).Int(92).Int(96).C80("s").Int(1);
    // State ID 2, an 80-byte text, a float, a count of 1 and the block ID 9 add up to the 96 bytes
    // announced.
    w.Int(2).C80("").Float(0).Int(1).Int(9).Int(-999);
    w.Save(Path("short.wqf"));

    WQFParser parser(W(Path("short.wqf")));
    ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
    for (int i = 0; i < parser.GetTotalNumBlocks(); ++i) ASSERT_TRUE(parser.GetBlock(i)->ReadBlock()) << AllMessages();

    WQFNodeBlock* pNodes = static_cast<WQFNodeBlock*>(parser.GetBlock(WQF_BLOCK_NODES, 1));
    EXPECT_EQ(1, pNodes->GetNumItems());
    WQFElementBlock* pElements = static_cast<WQFElementBlock*>(parser.GetBlock(WQF_BLOCK_ELEMENTS, 2));
    EXPECT_EQ(-1, pElements->GetPartID());
    EXPECT_EQ(255, pElements->GetNodeMapping());
    EXPECT_EQ(W("legacy"), pElements->GetName());
    EXPECT_EQ(WQFEM_BEAMS, pElements->GetElementGroup(0)->elementType);  // code 17
    // The one-based reference 1 in the file is index 0 in memory, as with ASCII input.
    EXPECT_EQ(0, pElements->GetElementGroup(0)->aiNodes[0]);
    WQFIndexedFaceSetBlock* pFaces = static_cast<WQFIndexedFaceSetBlock*>(parser.GetBlock(WQF_BLOCK_INDEXEDFACESET, 3));
    EXPECT_EQ(-1, pFaces->GetPartID());
    EXPECT_EQ(255, pFaces->GetNodeMapping());
    // The colour is reached through a pointer, so this has to stop the test before the next line
    // dereferences it.
    ASSERT_NE(nullptr, pFaces->GetColor());
    EXPECT_EQ(0.5f, pFaces->GetColor()->g);
    WQFOstrixGeometryBlock* pGeometry = static_cast<WQFOstrixGeometryBlock*>(parser.GetBlock(WQF_BLOCK_OSTRIXGEOMETRY, 1));
    // The blanks around the stored name are trimmed on reading.
    EXPECT_EQ(W("geo"), pGeometry->GetName());
    EXPECT_EQ(6, pGeometry->GetGeometryStep(0)->iStateID);
    // With no geometry ID in the record, the step's state ID 6 serves as one.
    EXPECT_EQ(6, pGeometry->GetGeometryStep(0)->GetGeometryID());
    EXPECT_EQ(2, pGeometry->GetGeometryStep(0)->aiElementBlockIDs[0]);
    EXPECT_EQ(3, pGeometry->GetGeometryStep(0)->aiIFSBlockIDs[0]);
    WQFOstrixScalarBlock* pScalar = static_cast<WQFOstrixScalarBlock*>(parser.GetBlock(WQF_BLOCK_OSTRIXSCALAR, 5));
    EXPECT_EQ(-1, pScalar->GetSectionID());
    // The missing result ID falls back to the block's own ID, 5.
    EXPECT_EQ(5, pScalar->GetResultID());
    EXPECT_EQ(2, pScalar->GetResultStep(0)->iStateID);
    EXPECT_EQ(9, pScalar->GetResultStep(0)->aiResultBlockIDs[0]);
    // Swapping is expected just for the big-endian file, which presumes that the test runs on a
    // little-endian host.
    EXPECT_EQ(bBigEndian, parser.IsSwappingBytes());
    }
}

TEST_F(WQFBlockFaultTest, BinaryRecordSizesOnDisk)
{
    const std::string sPath = Path("sizes.wqf");
    {
        // This parser only writes, so it gets no input path. The enclosing scope ends its life
        // before the file is opened again for reading.
        WQFParser parser(W(""));
        parser.SetOutputFileName(W(sPath));
        ASSERT_TRUE(parser.CreateOutputFile(true, false));
        WQFNodeBlock* pNodes = new WQFNodeBlock(&parser, 1);
        pNodes->AllocateNodes(2, false);
        pNodes->AddNode(WQVector(0, 0, 0), -1);
        pNodes->AddNode(WQVector(1, 0, 0), -1);
        parser.AddBlock(pNodes);
        WQFElementBlock* pElements = new WQFElementBlock(&parser, 2);
        pElements->SetNodeBlockID(1);
        // Only two nodes exist, so the quad repeats them. The indices are zero-based, and the
        // shape is irrelevant since only the four stored ints matter.
        const int aiQuad[] = {0, 1, 1, 0};
        pElements->AddElements(WQFEM_QUADS, aiQuad, 1, nullptr, -1, -1);
        parser.AddBlock(pElements);
        WQFOstrixGeometryBlock* pGeometry = new WQFOstrixGeometryBlock(&parser, 1);
        WQFOstrixGeometryStep* pGeoStep = new WQFOstrixGeometryStep;
        pGeoStep->iStepNumber = 1;
        pGeoStep->aiElementBlockIDs.Append(2);
        pGeometry->AddStep(pGeoStep);
        parser.AddBlock(pGeometry);
        WQFResultBlock* pResult = new WQFResultBlock(&parser, 3);
        pResult->SetMapToBlockID(1);
        const float afValues[] = {1, 2};
        pResult->SetResults(afValues, 2, nullptr);
        parser.AddBlock(pResult);
        WQFOstrixScalarBlock* pScalar = new WQFOstrixScalarBlock(&parser, 4);
        WQFOstrixDisplacementBlock* pDisplacement = new WQFOstrixDisplacementBlock(&parser, 5);
        // The casts give both pointers one common type, which a braced list in a range-based for
        // needs. A new step is made for each block, so the two do not share one.
        for (WQFResultStepBlock* pBlock : {static_cast<WQFResultStepBlock*>(pScalar), static_cast<WQFResultStepBlock*>(pDisplacement)})
        {
            WQFResultStepInfo* pStep = new WQFResultStepInfo;
            pStep->iStepNumber = 1;
            pStep->aiResultBlockIDs.Append(3);
            pBlock->AddStep(pStep);
            parser.AddBlock(pBlock);
        }
        for (int i = 0; i < parser.GetTotalNumBlocks(); ++i) ASSERT_TRUE(parser.GetBlock(i)->WriteBlock());
        // The file must be closed before its size is taken, or buffered bytes could be absent from
        // the count.
        ASSERT_TRUE(parser.CloseOutputFile());
    }
    // Code and ID, header record, data section and end marker of each block after the file header.
    const size_t uiNodes = 8 + 16 + 24 + 4;
    // A 20-byte group record plus four 4-byte node references is 36 bytes of data, the value
    // GetDataSize must return below.
    const size_t uiElements = 8 + 124 + (20 + 16) + 4;
    const size_t uiGeometry = 8 + 100 + (112 + 4) + 4;
    const size_t uiResult = 8 + 28 + 8 + 4;
    const size_t uiScalar = 8 + 104 + (96 + 4) + 4;
    // The displacement header is 4 bytes longer than the scalar one; the step data has the same
    // size.
    const size_t uiDisplacement = 8 + 108 + (96 + 4) + 4;
    // With the 16-byte file header the sum is 16 + 52 + 172 + 228 + 48 + 216 + 220 = 952 bytes.
    EXPECT_EQ(16 + uiNodes + uiElements + uiGeometry + uiResult + uiScalar + uiDisplacement, ReadText(sPath).size());

    WQFParser parser(W(sPath));
    ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
    // The data size is known from parsing alone and covers neither the header record nor the end
    // marker.
    EXPECT_EQ(36, parser.GetBlock(WQF_BLOCK_ELEMENTS, 2)->GetDataSize());
    EXPECT_EQ(116, parser.GetBlock(WQF_BLOCK_OSTRIXGEOMETRY, 1)->GetDataSize());
    EXPECT_EQ(100, parser.GetBlock(WQF_BLOCK_OSTRIXDISPLACEMENT, 5)->GetDataSize());
}

TEST_F(WQFBlockFaultTest, CodeMapsAndRanges)
{
    EXPECT_EQ(WQFEM_POLYHEDRONS, WQFElementTypeFromCode(WQFElementTypeToCode(WQFEM_POLYHEDRONS)));
    EXPECT_EQ(22, WQFElementTypeToCode(WQFEM_POLYHEDRONS));
    EXPECT_EQ(WQFEM_BEAMS, WQFElementTypeFromCode(17));
    // Reading codes is many-to-one: 17 is accepted for beams, but writing yields 1, so a file with
    // 17 does not keep that code.
    EXPECT_EQ(1, WQFElementTypeToCode(WQFElementTypeFromCode(17)));
    EXPECT_EQ(WQFEM_QUADS_9, WQFElementTypeFromCode(19));
    EXPECT_EQ(WQFEM_UNKNOWN, WQFElementTypeFromCode(42));
    EXPECT_EQ(999, WQFElementTypeToCode(WQFEM_NULL_ELEMENT));
    // Relies on the enumerators running without gaps from 0 to WQFEM_POLYHEDRONS; a type added in
    // that range needs an entry in both maps.
    for (int t = 0; t <= WQFEM_POLYHEDRONS; ++t)
        EXPECT_EQ(t, WQFElementTypeFromCode(WQFElementTypeToCode(static_cast<WQFEMElementType>(t)))) << t;
    EXPECT_EQ(-999, WQFCrossSectionTypeFromCode(12));
    EXPECT_EQ(8, WQFCrossSectionTypeToCode(8));

    const int aiAscending[] = {1, 5, 9};
    const int aiDescending[] = {9, 5, 1};
    const int aiLate[] = {3, 5};
    // The search is for index + 1, as the starts are one-based. Index 0 looks for 1 and hits the
    // first start, and index 4 looks for 5 and hits the second.
    EXPECT_EQ(0, WQFFindRangeIndex(0, aiAscending, 3));
    EXPECT_EQ(1, WQFFindRangeIndex(4, aiAscending, 3));
    // Index 20 looks for 21, past the last start 9; the last range is open-ended, so it is the
    // answer.
    EXPECT_EQ(2, WQFFindRangeIndex(20, aiAscending, 3));
    // Looking for 1 when the first start is 3 finds no range, hence -1.
    EXPECT_EQ(-1, WQFFindRangeIndex(0, aiLate, 2));
    // Not ascending: only an exact match of index + 1 counts.
    EXPECT_EQ(1, WQFFindRangeIndex(4, aiDescending, 3));
    EXPECT_EQ(2, WQFFindRangeIndex(0, aiDescending, 3));
    // Index 3 looks for 4, which is not in the list. An ascending list would give the range before
    // it, but here there is no exact match.
    EXPECT_EQ(-1, WQFFindRangeIndex(3, aiDescending, 3));
    EXPECT_EQ(-1, WQFFindRangeIndex(-1, aiAscending, 3));

    // Codes 1037 and 1500 give an unknown type, whereas 1501 is illegal, so the boundary lies
    // between 1500 and 1501.
    EXPECT_EQ(WQF_BLOCK_UNKNOWN, WQFBlockTypeFromCode(1037));
    EXPECT_EQ(WQF_BLOCK_UNKNOWN, WQFBlockTypeFromCode(1500));
    EXPECT_EQ(WQF_BLOCK_ILLEGAL, WQFBlockTypeFromCode(1501));
    EXPECT_EQ(WQF_BLOCK_PROPERTIES_NEW, WQFBlockTypeFromCode(1036));
    EXPECT_EQ(WQF_BLOCK_CROSSECTIONS, WQFGetBlockTypeFromKeyword(W("*CROSSECTIONS")));
    // Keywords are matched with case, so the lower-case form is not recognised as a node block.
    EXPECT_EQ(WQF_BLOCK_UNKNOWN, WQFGetBlockTypeFromKeyword(W("*nodes")));
    // A value outside the known types must still yield a printable keyword.
    EXPECT_EQ(W("*UNKNOWN"), WQFGetKeywordFromBlockType(static_cast<WQFBlockType>(77)));
    EXPECT_EQ(1007, WQFBlockTypeToCode(WQF_BLOCK_ELEMENTS));
}

}  // namespace
