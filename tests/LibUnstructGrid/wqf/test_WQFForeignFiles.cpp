// Legacy files written by other programs: ASCII files with CR LF line ends read exactly as the
// same files with LF ends, element blocks with any node mapping keep their connectivity when
// copied into every form, and the scale and offset directives of step blocks keep their text.
#include <cmath>
#include <functional>

#include "WQFBlockRoundTrip.h"
#include "WQFSampleBlocks.h"
#include "WQOWQFColorBlock.h"

namespace {

using wqftest::BinaryWriter;
using wqftest::Form;

using wqfsample::BlockKind;
using wqfsample::kParsedOnlyHeaders;
using wqfsample::kParsedOnlyKinds;
using wqfsample::ToCrLf;

// Adds two helpers: one writes the blocks of a parsed file out again, the other parses a file and
// reads all its blocks.
class WQFForeignFilesTest : public wqftest::WQFBlockTest
{
protected:
    // Writes every block of a parsed file into a new file of the form, through a writer that
    // holds the same blocks (so that they find the blocks they refer to); the text of the file.
    // A step block of position results read from a file keeps its steps apart from those it
    // writes, and is left out.
    std::string Copy(WQFParser* pSource, Form form, const std::string& sName)
    {
        // No block is read here, so callers read the blocks they want copied beforehand. The
        // source's blocks themselves are lent to the writer rather than duplicated.
        const std::string sPath = Path(sName);
        {
            WQFParser writer(W(""));
            writer.SetOutputFileName(W(sPath));
            // The flags are binary and compressed. Compressed sets both, as it is a binary form
            // too.
            EXPECT_TRUE(writer.CreateOutputFile(form != Form::Ascii, form == Form::Compressed));
            for (int i = 0; i < pSource->GetTotalNumBlocks(); ++i)
            {
                if (pSource->GetBlock(i)->GetBlockType() != WQF_BLOCK_OSTRIXPOSITIONRESULT)
                {
                    EXPECT_TRUE(writer.AddBlock(pSource->GetBlock(i)));
                }
            }
            // Writing starts after all blocks have been added, since a block may refer to one that
            // comes later in the list. The loop runs over the writer's own list, where indices
            // shift once a block has been left out.
            for (int i = 0; i < writer.GetTotalNumBlocks(); ++i)
                EXPECT_TRUE(writer.GetBlock(i)->WriteBlock()) << writer.GetBlock(i)->GetDescription().AsMultiByte()
                                                              << AllMessages();
            // The file has to be closed before its text is read back below.
            EXPECT_TRUE(writer.CloseOutputFile());
        }
        // Adding a block to the writer ties it to that writer, which is gone by now. Handing the
        // blocks back to pSource lets the caller go on using them, and lets one source be copied
        // several times in a row.
        for (int i = 0; i < pSource->GetTotalNumBlocks(); ++i) pSource->GetBlock(i)->SetParser(pSource);
        return ReadText(sPath);
    }

    // Parses with verification and reads every block; null (with a failed expectation) otherwise.
    std::unique_ptr<WQFParser> ParseAndReadAll(const std::string& sPath)
    {
        std::unique_ptr<WQFParser> pParser = ParsedFile(sPath, true);
        EXPECT_TRUE(pParser) << AllMessages();
        if (!pParser) return nullptr;
        // A block that fails to read or verify records a failure, but the loop goes on and the
        // parser is still returned; null comes from a failed parse alone.
        for (int i = 0; i < pParser->GetTotalNumBlocks(); ++i)
        {
            WQFBlock* pBlock = pParser->GetBlock(i);
            EXPECT_TRUE(pBlock->ReadBlock() && pBlock->VerifyBlock()) << pBlock->GetDescription().AsMultiByte()
                                                                      << AllMessages();
        }
        return pParser;
    }
};

TEST_F(WQFForeignFilesTest, CrLfFileOfEveryWrittenBlockKindReadsAsTheLfFile)
{
    const std::string sLfPath = WriteBlocks(Form::Ascii, [](WQFParser* pParser) {
        for (const BlockKind& kind : wqfsample::WrittenKinds()) kind.add(pParser);
    });
    // Some kinds have no writer in the samples, so their text is appended by hand to what the
    // writers produced.
    const std::string sLf = ReadText(sLfPath) + kParsedOnlyKinds;
    // Guards the input: a kind that was silently not written would make the comparison below pass
    // without covering it. The line end is part of the search so that a header ending in 1 can't
    // match one ending in 15.
    for (const BlockKind& kind : wqfsample::WrittenKinds())
        ASSERT_NE(std::string::npos, sLf.find(std::string(kind.szHeader) + "\n")) << kind.szHeader;
    // The writers do end lines in a blank and in ", ".
    ASSERT_NE(std::string::npos, sLf.find(" \n"));
    // These endings are the hard ones, because with CR LF they put a lone CR after the last
    // separator, where it could be split off as one more value. Without them in the text, the test
    // would prove little.
    ASSERT_NE(std::string::npos, sLf.find(", \n"));
    WriteText(Path("lf.wqf"), sLf);
    WriteText(Path("crlf.wqf"), ToCrLf(sLf));

    std::unique_ptr<WQFParser> pLf = ParseAndReadAll(Path("lf.wqf"));
    std::unique_ptr<WQFParser> pCrLf = ParseAndReadAll(Path("crlf.wqf"));
    ASSERT_TRUE(pLf && pCrLf);
    // Compares more than values: neither reading may log anything, so a CR that is tolerated with
    // a warning fails here.
    EXPECT_TRUE(Messages().empty()) << AllMessages();
    ASSERT_EQ(pLf->GetTotalNumBlocks(), pCrLf->GetTotalNumBlocks());
    for (int i = 0; i < pLf->GetTotalNumBlocks(); ++i)
    {
        WQFBlock* pExpected = pLf->GetBlock(i);
        WQFBlock* pActual = pCrLf->GetBlock(i);
        SCOPED_TRACE(pExpected->GetDescription().AsMultiByte());
        EXPECT_EQ(pExpected->GetDescription(), pActual->GetDescription());
        EXPECT_EQ(pExpected->GetNumItems(), pActual->GetNumItems());
    }

    // What each reading holds, written out again block by block.
    const std::string sFromLf = Copy(pLf.get(), Form::Ascii, "from_lf.wqf");
    const std::string sFromCrLf = Copy(pCrLf.get(), Form::Ascii, "from_crlf.wqf");
    std::vector<std::string> asHeaders;
    // Copy leaves this block out, so its header can't be looked up in the copies; it is compared
    // separately at the end.
    for (const BlockKind& kind : wqfsample::WrittenKinds())
        if (std::string(kind.szHeader) != "*OSTRIXPOSITIONRESULT 15") asHeaders.push_back(kind.szHeader);
    for (const char* szHeader : kParsedOnlyHeaders) asHeaders.push_back(szHeader);
    for (const std::string& sHeader : asHeaders)
    {
        SCOPED_TRACE(sHeader);
        const std::string sExpected = BlockText(Path("from_lf.wqf"), sHeader);
        // The expected text must begin with its own header. Otherwise a block absent from both
        // copies could compare equal as two empty strings.
        ASSERT_EQ(0u, sExpected.find(sHeader + "\n")) << sExpected;
        EXPECT_EQ(sExpected, BlockText(Path("from_crlf.wqf"), sHeader));
    }
    // The loop above names the block that differs; this covers whatever lies outside the listed
    // blocks.
    EXPECT_EQ(sFromLf, sFromCrLf);
    // A CR kept at the end of a name or other text would be written out again, so none may appear
    // in the copy.
    EXPECT_EQ(std::string::npos, sFromCrLf.find('\r'));

    // The block left out of the copies, compared as read.
    auto* pExpected = static_cast<WQFOstrixPositionResultBlock*>(pLf->GetBlock(WQF_BLOCK_OSTRIXPOSITIONRESULT, 15));
    auto* pActual = static_cast<WQFOstrixPositionResultBlock*>(pCrLf->GetBlock(WQF_BLOCK_OSTRIXPOSITIONRESULT, 15));
    ASSERT_TRUE(pExpected && pActual);
    EXPECT_EQ(W("Probes"), pActual->GetName());
    EXPECT_EQ(W("at the gauges"), pActual->GetDescriptionText());
    EXPECT_EQ(12, pActual->GetResultID());
    // GetFileStep gives the steps as read from the file, which this block keeps apart from the
    // ones it writes. The literal values guard against both readings being wrong in the same way.
    ASSERT_EQ(1, pActual->GetNumFileSteps());
    const WQIntArray& aiIDs = pActual->GetFileStep(0)->aiResultBlockIDs;
    ASSERT_EQ(2, aiIDs.GetNumItems());
    EXPECT_EQ(5, aiIDs[0]);
    EXPECT_EQ(6, aiIDs[1]);
    EXPECT_EQ(pExpected->GetFileStep(0)->iStepNumber, pActual->GetFileStep(0)->iStepNumber);
}

TEST_F(WQFForeignFilesTest, CrLfLinesEndingInABlankOrACommaGainNoValue)
{
    const std::string sNodes = "*WQF-1.00\n*NODES 1\n0 0 0\n1 0 0\n0 1 0\n";
    // The check function holds the expectations for one text. It captures the fixture because
    // ReadBack is called on it.
    struct Case
    {
        const char* szName;
        std::string sText;
        std::function<void(WQFParser*)> check;
    };
    const Case cases[] = {
        {"face set", sNodes + "*INDEXEDFACESET 2\n%NODES #1\n%NAME \"Skin\"\n%NO_ID\n%MAP_NODE_INDICES\n1 2 -3 \n",
         [this](WQFParser* p) {
             auto* pFaces = ReadBack<WQFIndexedFaceSetBlock>(p, WQF_BLOCK_INDEXEDFACESET, 2);
             ASSERT_NE(nullptr, pFaces);
             EXPECT_EQ(W("Skin"), pFaces->GetName());
             // The indices 1 2 -3 are one polygon: the minus sign marks its last corner, and the
             // held indices count from 0, giving 0 1 2. A CR taken as a value after the final
             // blank would change the number of polygons or connects.
             ASSERT_EQ(1, pFaces->GetNumPolygons());
             ASSERT_EQ(3, pFaces->GetNumConnects());
             for (int i = 0; i < 3; ++i) EXPECT_EQ(i, pFaces->GetConnects()[i]);
         }},
        {"comma list", "*WQF-1.00\n*OSTRIXSCALAR 4\n%STEP 1\n11, \n12\n",
         [this](WQFParser* p) {
             auto* pSteps = ReadBack<WQFOstrixScalarBlock>(p, WQF_BLOCK_OSTRIXSCALAR, 4);
             ASSERT_NE(nullptr, pSteps);
             ASSERT_EQ(1, pSteps->GetNumSteps());
             const WQIntArray& aiIDs = pSteps->GetResultStep(0)->aiResultBlockIDs;
             // The comma at the end of "11, " continues the list on the next line, so both IDs
             // belong to one step. A CR read as an entry would make it three, or end the list
             // early.
             ASSERT_EQ(2, aiIDs.GetNumItems());
             EXPECT_EQ(11, aiIDs[0]);
             EXPECT_EQ(12, aiIDs[1]);
         }},
        {"cross-section parameters", "*WQF-1.00\n*CROSSECTIONS 1\n%TYPE PIPE\n0.500000 0.250000 \n",
         [this](WQFParser* p) {
             auto* pSections = ReadBack<WQFCrossections>(p, WQF_BLOCK_CROSSECTIONS, 1);
             ASSERT_NE(nullptr, pSections);
             ASSERT_EQ(1, pSections->GetNumCrossections());
             const WQFloatArray& afParameters = pSections->GetCrossection(0).afParameters;
             ASSERT_EQ(2, afParameters.GetNumItems());
             // Both values are exact in binary, so plain equality is enough here.
             EXPECT_EQ(0.5f, afParameters[0]);
             EXPECT_EQ(0.25f, afParameters[1]);
         }},
    };
    for (const Case& c : cases)
    {
        // Verification looks at the text too and could miscount the same line ends, so each case
        // runs with and without it.
        for (const bool bVerify : {false, true})
        {
            SCOPED_TRACE(std::string(c.szName) + (bVerify ? ", verified" : ""));
            ClearMessages();
            WriteText(Path("crlf.wqf"), ToCrLf(c.sText));
            std::unique_ptr<WQFParser> pParser = ParsedFile(Path("crlf.wqf"), bVerify);
            ASSERT_TRUE(pParser) << AllMessages();
            // A failed ASSERT inside the check leaves the check alone; the message test after it
            // still runs.
            c.check(pParser.get());
            EXPECT_TRUE(Messages().empty()) << AllMessages();
        }
    }
}

TEST_F(WQFForeignFilesTest, ElementNodeMappingsSurviveACopyInEveryForm)
{
    // A binary element block with a full header, as another writer makes it: one beam whose
    // file values are given, over a node block of three nodes, with or without node IDs.
    struct Case
    {
        // The pair aiFile is what stands in the file, and aiHeld is what the block holds after
        // reading.
        int iMapping;
        bool bNodeIDs;
        int aiFile[2];
        int aiHeld[2];
    };
    // Mapping 1 holds the file values as they stand, and so does 255 when the nodes have IDs: 11,
    // 12 stays 11, 12. For 255 without node IDs, and for the other numbers here, values count from
    // 1 and are held less one, so 3, 1 becomes 2, 0. Numbers such as 7, -4 and 1000 must be
    // accepted and treated like 0.
    const Case cases[] = {
        {0, true, {1, 2}, {0, 1}},     {1, false, {11, 12}, {11, 12}}, {255, true, {11, 12}, {11, 12}},
        {255, false, {2, 3}, {1, 2}},  {7, false, {1, 2}, {0, 1}},     {7, true, {2, 3}, {1, 2}},
        {-4, false, {3, 1}, {2, 0}},   {1000, true, {1, 3}, {0, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mapping " + std::to_string(c.iMapping) + (c.bNodeIDs ? ", node IDs" : ""));
        const std::string sPath = BinaryFixture("mapped.wqf", false, false, [&](BinaryWriter& w) {
            // The data size depends on the IDs: three nodes of three floats take 36 bytes, and an
            // ID of 4 bytes for each raises that to 48. The flag after it tells the reader which
            // layout follows.
            w.Int(1001).Int(1).Int(16).Int(c.bNodeIDs ? 48 : 36).Int(c.bNodeIDs ? 1 : 0).Int(3);
            for (int i = 0; i < 3; ++i)
            {
                if (c.bNodeIDs) w.Int(11 + i);
                w.Float(float(i)).Float(0.0f).Float(0.0f);
            }
            w.Int(-999);
            // The 124 header bytes count from the size field through the mapping on the next line:
            // three ints, the 80-byte name, three floats and five more ints, so 12 + 80 + 12 + 20.
            w.Int(1007).Int(2).Int(124).Int(28).Int(1).C80("beam").Float(-1).Float(-1).Float(-1).Int(0).Int(1);
            w.Int(1).Int(-1).Int(c.iMapping);
            // One element group: a 20-byte header of five ints, its own size included, then two
            // node values, which makes the 28 data bytes stated above. The mapping decides how
            // those two values are read.
            w.Int(20).Int(1).Int(1).Int(-1).Int(-1).Int(c.aiFile[0]).Int(c.aiFile[1]).Int(-999);
        });
        std::unique_ptr<WQFParser> pSource = ParsedFile(sPath);
        ASSERT_TRUE(pSource) << AllMessages();
        auto* pElements = ReadBack<WQFElementBlock>(pSource.get(), WQF_BLOCK_ELEMENTS, 2);
        // The node block is read as well, since Copy writes it too and the elements refer to it.
        ASSERT_TRUE(pElements && ReadBack<WQFNodeBlock>(pSource.get(), WQF_BLOCK_NODES, 1));
        // The number is kept exactly as found, even where it is treated like another one.
        EXPECT_EQ(c.iMapping, pElements->GetNodeMapping());
        for (int v = 0; v < 2; ++v) EXPECT_EQ(c.aiHeld[v], pElements->GetElementGroup(0)->aiNodes[v]);

        for (Form form : wqftest::kAllForms)
        {
            SCOPED_TRACE(wqftest::FormName(form));
            ClearMessages();
            const std::string sCopy = Copy(pSource.get(), form, std::string("copy_") + wqftest::FormName(form) + ".wqf");
            std::unique_ptr<WQFParser> pCopy = ParsedFile(Path(std::string("copy_") + wqftest::FormName(form) + ".wqf"));
            ASSERT_TRUE(pCopy) << AllMessages();
            auto* pCopied = ReadBack<WQFElementBlock>(pCopy.get(), WQF_BLOCK_ELEMENTS, 2);
            ASSERT_NE(nullptr, pCopied);
            ASSERT_EQ(2, pCopied->GetNumElementNodes());
            // Compares the held values and not the mapping number, which the copy is free to
            // change. What matters is that the number and the values written with it lead back to
            // the same nodes. The forms share one source, so a copy that altered the held values
            // would show up in the next form.
            for (int v = 0; v < 2; ++v) EXPECT_EQ(c.aiHeld[v], pCopied->GetElementGroup(0)->aiNodes[v]) << sCopy;
            EXPECT_TRUE(Messages().empty()) << AllMessages();
        }
    }
}

// These directives are copied with all nine digits of their float, whatever the text read.
TEST_F(WQFForeignFilesTest, ScaleAndOffsetDirectivesAreCopiedWithNineDigits)
{
    // The inputs cover a value that isn't exact as a float (0.1), exact ones (-2.5 and 3), a very
    // small one and a negative zero.
    WriteText(Path("offsets.wqf"), "*WQF-1.00\n"
                                   "*OSTRIXSCALAR 4\n%SCALE_FACTOR 0.1\n%OFFSET -2.5\n%STEP 1\n11\n"
                                   "*OSTRIXVECTOR 5\n%SCALE_FACTOR 3\n%OFFSET 0.1 1e-7 -0\n%STEP 1\n12\n");
    std::unique_ptr<WQFParser> pSource = ParsedFile(Path("offsets.wqf"));
    ASSERT_TRUE(pSource) << AllMessages();
    // Both blocks are read first, because Copy writes what they hold.
    ASSERT_TRUE(ReadBack<WQFOstrixScalarBlock>(pSource.get(), WQF_BLOCK_OSTRIXSCALAR, 4));
    ASSERT_TRUE(ReadBack<WQFOstrixVectorBlock>(pSource.get(), WQF_BLOCK_OSTRIXVECTOR, 5));
    Copy(pSource.get(), Form::Ascii, "copy.wqf");
    const std::string sScalar = BlockText(Path("copy.wqf"), "*OSTRIXSCALAR 4");
    const std::string sVector = BlockText(Path("copy.wqf"), "*OSTRIXVECTOR 5");
    // Each search text includes the line ends on both sides, so it must match a whole line: a
    // value with further digits wouldn't pass. Nine significant digits show 0.1 as 0.100000001,
    // while -2.5 needs no more than it has.
    for (const char* szLine : {"\n%SCALE_FACTOR 0.100000001\n", "\n%OFFSET -2.5\n"})
        EXPECT_NE(std::string::npos, sScalar.find(szLine)) << szLine << sScalar;
    for (const char* szLine : {"\n%SCALE_FACTOR 3\n", "\n%OFFSET 0.100000001 1.00000001e-07 -0\n"})
        EXPECT_NE(std::string::npos, sVector.find(szLine)) << szLine << sVector;

    std::unique_ptr<WQFParser> pCopy = ParsedFile(Path("copy.wqf"));
    ASSERT_TRUE(pCopy) << AllMessages();
    auto* pScalar = ReadBack<WQFOstrixScalarBlock>(pCopy.get(), WQF_BLOCK_OSTRIXSCALAR, 4);
    auto* pVector = ReadBack<WQFOstrixVectorBlock>(pCopy.get(), WQF_BLOCK_OSTRIXVECTOR, 5);
    ASSERT_TRUE(pScalar && pVector);
    // Nine significant digits are enough to restore any float exactly, so the comparisons after
    // the copy use plain equality.
    EXPECT_EQ(0.1f, pScalar->GetScaleFactor());
    EXPECT_EQ(-2.5f, pScalar->GetOffset());
    EXPECT_EQ(3.0f, pVector->GetScaleFactor());
    // The vector holds doubles filled from floats. The float 0.1f widened to double differs from
    // the double 0.1, so the expected value is widened the same way.
    EXPECT_EQ(static_cast<double>(0.1f), pVector->GetOffset().x);
    EXPECT_EQ(static_cast<double>(1e-7f), pVector->GetOffset().y);
    // Negative zero equals zero in a comparison, so the sign bit is tested to show that "-0"
    // survived.
    EXPECT_TRUE(std::signbit(pVector->GetOffset().z));
}

}  // namespace
