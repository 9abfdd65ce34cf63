// *POSITIONRESULTS and *OSTRIXPOSITIONRESULT: written in every form and read back through the
// parser, with the exact ASCII text, on-disk sizes, arrow styles and refused files.
#include "WQFBlockTestSupport.h"
#include "WQOFEMElement.h"
#include "WQOWQFElementBlock.h"
#include "WQOWQFNodeBlock.h"
#include "WQOWQFPositionResultBlock.h"
#include "WQOWQFResultBlock.h"

namespace {

using wqftest::BinaryWriter;
using wqftest::Form;

// Fixture that builds one set of blocks in memory, which the tests write in the form they want.
// Most values follow simple formulas in the loop index, so the expected ones can be worked out
// after reading. ID 2 is the element block and ID 8 the results block that the blocks under test
// refer to; both must be in the same file for verification to pass.
class WQFPositionResultBlockTest : public wqftest::WQFBlockTest
{
protected:
    // Nodes, one element block and one *RESULTS block for the references to land on.
    static void AddTargets(WQFParser* pParser)
    {
        auto* pNodes = new WQFNodeBlock(pParser, 1);
        pNodes->AllocateNodes(2, false);
        pNodes->AddNode(WQVector(0, 0, 0), -1);
        pNodes->AddNode(WQVector(1, 0, 0), -1);
        pParser->AddBlock(pNodes);
        auto* pElements = new WQFElementBlock(pParser, 2);
        pElements->SetNodeBlockID(1);
        const int aiBeam[] = {0, 1};
        pElements->AddElements(WQFEM_BEAMS, aiBeam, 1, nullptr, -1, -1);
        pParser->AddBlock(pElements);
        auto* pResult = new WQFResultBlock(pParser, 8);
        // Maps to node block 1, which has two nodes, so two values are set below.
        pResult->SetMapToBlockID(1);
        const float afValues[] = {1, 2};
        pResult->SetResults(afValues, 2, nullptr);
        pParser->AddBlock(pResult);
    }

    static void AddPositionResults(WQFParser* pParser)
    {
        AddTargets(pParser);
        auto* pScalars = new WQFPositionResultBlock(pParser, 3);
        pScalars->SetMapToBlockID(2);
        pScalars->SetMapToType(1);
        // Mapping by ID goes with the first true passed to AllocateResults below: a block that
        // maps by ID but holds no IDs cannot be written.
        pScalars->SetMappingType(WQF_ITEMREFERENCE_ID);
        // Positions stay at their default, global, while results become local. The second block
        // does the reverse, so mixing up the two flags would show.
        pScalars->SetGlobalResults(false);
        pScalars->AllocateResults(3, true, true);
        for (int i = 0; i < 3; ++i)
        {
            pScalars->SetPosition(i, WQVector(i, 0.5 * i, -1));
            pScalars->SetScalarResult(i, 1.5f * i, 10 + i);
        }
        pParser->AddBlock(pScalars);

        auto* pVectors = new WQFPositionResultBlock(pParser, 4);
        pVectors->SetDimension(3);
        pVectors->SetMapToBlockID(2);
        pVectors->SetMapToType(1);
        pVectors->SetVectorColor(WQByteColor(10, 20, 30));
        pVectors->SetScalingFactor(2.0f);
        pVectors->SetGlobalPositions(false);
        pVectors->AllocateResults(2, false, true);
        // 1 is the default style, which the text form leaves out; 101 is written as a keyword.
        // Together they cover both ways a vector line can end.
        const int aiStyles[] = {1, 101};
        for (int i = 0; i < 2; ++i)
        {
            pVectors->SetPosition(i, WQVector(1, 2, 3 + i));
            pVectors->SetVectorResult(i, WQVector(0, -1, 0.25 * i), -1);
            pVectors->SetVectorType(i, aiStyles[i]);
        }
        pParser->AddBlock(pVectors);

        auto* pSteps = new WQFOstrixPositionResultBlock(pParser, 5);
        pSteps->SetName(W("Probes"));
        pSteps->SetDescriptionText(W("at the gauges"));
        pSteps->SetResultID(12);
        // The steps go in with falling numbers. The block keeps them sorted, so step 1 has to come
        // out first in the file and after reading.
        for (int iNumber : {4, 1})
        {
            auto* pStep = new WQFResultStepInfo;
            pStep->iStepNumber = iNumber;
            pStep->sStepName = iNumber == 1 ? W("start") : W("");
            // An undefined time is left out of the text, so step 4 gets no %STEPTIME line. After
            // reading it must be undefined again and not 0.
            pStep->fStepTime = iNumber == 1 ? 0.5f : WQ_UNDEFINED_FLOAT;
            pStep->aiResultBlockIDs.Append(8);
            // Step 4 refers to block 8 twice. Duplicates are kept, which gives the list "8, 8" and
            // a count that differs from that of step 1.
            if (iNumber == 4) pStep->aiResultBlockIDs.Append(8);
            EXPECT_TRUE(pSteps->AddStep(pStep));
        }
        pParser->AddBlock(pSteps);
    }
};

TEST_F(WQFPositionResultBlockTest, EveryFormReadsBack)
{
    for (Form form : wqftest::kAllForms)
    {
        SCOPED_TRACE(wqftest::FormName(form));
        WQFParser parser(W(WriteFile(form, "positions", AddPositionResults)));
        ASSERT_TRUE(ParseReadVerify(&parser)) << AllMessages();

        auto* pScalars = static_cast<WQFPositionResultBlock*>(parser.GetBlock(WQF_BLOCK_POSITIONRESULTS, 3));
        ASSERT_NE(nullptr, pScalars);
        ASSERT_EQ(3, pScalars->GetNumItems());
        EXPECT_EQ(1, pScalars->GetDimension());
        EXPECT_EQ(WQF_ITEMREFERENCE_ID, pScalars->GetMappingType());
        EXPECT_EQ(2, pScalars->GetMapToBlockID());
        EXPECT_EQ(1, pScalars->GetMapToType());
        EXPECT_TRUE(pScalars->IsGlobalPositions());
        EXPECT_FALSE(pScalars->IsGlobalResults());
        // Index 2 gives the ID 10 + 2, the position (2, 0.5 * 2, -1) and the value 1.5 * 2 = 3.
        EXPECT_EQ(12, pScalars->GetIDs()[2]);
        EXPECT_EQ(WQVector(2, 1, -1), pScalars->GetPositions()[2]);
        EXPECT_EQ(3.0f, pScalars->GetScalarResults()[2]);

        auto* pVectors = static_cast<WQFPositionResultBlock*>(parser.GetBlock(WQF_BLOCK_POSITIONRESULTS, 4));
        ASSERT_NE(nullptr, pVectors);
        ASSERT_EQ(2, pVectors->GetNumItems());
        EXPECT_EQ(0, pVectors->GetIDs().GetNumItems());
        EXPECT_FALSE(pVectors->IsGlobalPositions());
        EXPECT_EQ(20, pVectors->GetVectorColor().g);
        EXPECT_EQ(2.0f, pVectors->GetScalingFactor());
        EXPECT_EQ(WQVector(0, -1, 0.25), pVectors->GetVectorResults()[1]);
        EXPECT_EQ(WQVector(1, 2, 4), pVectors->GetPositions()[1]);
        // A style other than the default survives the ASCII form, written as its keyword.
        EXPECT_EQ(1, pVectors->GetVectorTypes()[0]);
        EXPECT_EQ(101, pVectors->GetVectorTypes()[1]);

        auto* pSteps = static_cast<WQFOstrixPositionResultBlock*>(parser.GetBlock(WQF_BLOCK_OSTRIXPOSITIONRESULT, 5));
        ASSERT_NE(nullptr, pSteps);
        EXPECT_EQ(W("Probes"), pSteps->GetName());
        EXPECT_EQ(12, pSteps->GetResultID());
        ASSERT_EQ(2, pSteps->GetNumItems());
        EXPECT_EQ(0, pSteps->GetNumSteps());  // read steps are not the writable ones
        // GetFileStep takes a place in the sorted list and not a step number: index 0 is step 1
        // and index 1 is step 4.
        const WQFResultStepInfo* pFirst = pSteps->GetFileStep(0);
        ASSERT_NE(nullptr, pFirst);
        EXPECT_EQ(1, pFirst->iStepNumber);
        EXPECT_EQ(W("start"), pFirst->sStepName);
        EXPECT_EQ(0.5f, pFirst->fStepTime);
        EXPECT_TRUE(WQIsUndefined(pSteps->GetFileStep(1)->fStepTime));
        // Pairs of a requested step number and the expected count. The file has step 1 with one
        // result block and step 4 with two, but a request need not name an existing step: 0 and 2
        // give the count of step 1, 3 and 9 that of step 4, and -1 gives -1.
        const int aiCounts[][2] = {{-1, -1}, {0, 1}, {2, 1}, {3, 2}, {9, 2}};
        for (const auto& c : aiCounts) EXPECT_EQ(c[1], pSteps->GetNumResultBlocks(c[0])) << c[0];
        EXPECT_EQ(8, pSteps->GetResultBlockID(3, 1));
        // The list found for step 3 has two entries, at the indexes 0 and 1, so index 2 is past
        // its end and gives -1.
        EXPECT_EQ(-1, pSteps->GetResultBlockID(3, 2));
        // The binary record has no description.
        EXPECT_EQ(form == Form::Ascii ? W("at the gauges") : W(""), pSteps->GetDescriptionText());
        if (form == Form::Binary)
        {
            // Three dimension-1 results with IDs: 3 x 20 bytes.
            EXPECT_EQ(60, pScalars->GetDataSize());
            // These records have no ID: 12 bytes of position, 12 of vector and 4 of style make 28.
            EXPECT_EQ(2 * 28, pVectors->GetDataSize());
            // A step takes 92 bytes, 4 for its number, 80 for its name, 4 for its time and 4 for
            // its count, followed by 4 for each result block ID: one in step 1, two in step 4.
            EXPECT_EQ((92 + 4) + (92 + 8), pSteps->GetDataSize());
        }
    }
}

TEST_F(WQFPositionResultBlockTest, ExactAsciiText)
{
    const std::string sText = ReadText(WriteFile(Form::Ascii, "positions", AddPositionResults));
    // The spelling SYMMERRIC_ARROW belongs to the file format: the keyword lookup returns 101 for
    // it and 999 for SYMMETRIC_ARROW, so a changed spelling here would no longer read back as the
    // same style.
    EXPECT_EQ("*POSITIONRESULTS 3\n%DIMENSION 1\n%MAPTO_ELEMENTS #2\n%MAP_ID\n%GLOBAL_POSITIONS\n%LOCAL_RESULTS\n"
              "10 0 0 -1 0\n11 1 0.5 -1 1.5\n12 2 1 -1 3\n\n"
              "*POSITIONRESULTS 4\n%DIMENSION 3\n%MAPTO_ELEMENTS #2\n%MAP_NONE\n%LOCAL_POSITIONS\n%GLOBAL_RESULTS\n"
              "%VECTORCOLOR 10 20 30\n%SCALINGFACTOR 2\n1 2 3 0 -1 0\n1 2 4 0 -1 0.25 SYMMERRIC_ARROW\n\n"
              "*OSTRIXPOSITIONRESULT 5\n%NAME \"Probes\"\n%DESCRIPTION \"at the gauges\"\n%RESULT_ID #12\n"
              "%STEP 1\n%STEPNAME \"start\"\n%STEPTIME 0.5\n8\n%STEP 4\n8, 8\n\n",
              sText.substr(sText.find("*POSITIONRESULTS 3")));
}

TEST_F(WQFPositionResultBlockTest, AsciiDirectivesStepsAndStyles)
{
    WQFParser parser(W(""));
    parser.SetSkipBlockVerification(false);
    // With %MAP_INDEX a line starts with an ID, followed by three numbers for the position and
    // three for the vector; the line of ID 7 adds the style 3 as its eighth number. Element block
    // 5 and node block 6 come after the blocks that refer to them, so references can be checked
    // only once the later blocks are known.
    ASSERT_TRUE(ParseText(&parser, Path("p.wqf"),
                          "*POSITIONRESULTS 1\n%DIMENSION 3\n%MAPTO_ELEMENTS #5\n%VECTORCOLOR 10 20\n%SCALINGFACTOR 2.5\n"
                          "%MAP_INDEX\n3 0 0 0 1 0 0\n%FANCY\n7 0 0 0 1 0 0 3\n"
                          "*POSITIONRESULTS 2\n%SCALINGFACTOR 2.5 x\n%MAPTO_ELEMENTS #5\n0 0 0 1\n"
                          "*OSTRIXPOSITIONRESULT 3\n%STEP 2\n%STEP 3\n1, 3-5\n%STEP 7\n%STEPTIME 1.25\n9\n"
                          "*ELEMENTS 5\n%NODES #6\n%BEAMS\n1 1\n*NODES 6\n0 0 0\n"))
        << AllMessages();
    // %FANCY is only reported, and the line after it is still read as a result. A
    // *OSTRIXPOSITIONRESULT block is stricter and fails on an unknown directive.
    EXPECT_TRUE(Logged("Unknown identifier found in block.")) << AllMessages();
    auto* pVectors = static_cast<WQFPositionResultBlock*>(parser.GetBlock(WQF_BLOCK_POSITIONRESULTS, 1));
    EXPECT_EQ(5, pVectors->GetMapToBlockID());
    EXPECT_EQ(1, pVectors->GetMapToType());
    EXPECT_EQ(10, pVectors->GetVectorColor().r);
    EXPECT_EQ(20, pVectors->GetVectorColor().g);
    // The colour line gives just 10 and 20; the missing blue becomes 255.
    EXPECT_EQ(255, pVectors->GetVectorColor().b);
    EXPECT_EQ(2.5f, pVectors->GetScalingFactor());
    EXPECT_EQ(2, pVectors->GetNumItems());
    ASSERT_TRUE(pVectors->ReadBlock()) << AllMessages();
    EXPECT_EQ(3, pVectors->GetIDs()[0]);
    EXPECT_EQ(7, pVectors->GetIDs()[1]);
    EXPECT_EQ(1, pVectors->GetVectorTypes()[0]);
    EXPECT_EQ(3, pVectors->GetVectorTypes()[1]);
    EXPECT_TRUE(pVectors->VerifyBlock()) << AllMessages();
    // "2.5 x" is not a number as a whole, so the factor becomes 0 and not 2.5, and the parse still
    // succeeds.
    EXPECT_EQ(0.0f, static_cast<WQFPositionResultBlock*>(parser.GetBlock(WQF_BLOCK_POSITIONRESULTS, 2))->GetScalingFactor());

    auto* pSteps = static_cast<WQFOstrixPositionResultBlock*>(parser.GetBlock(WQF_BLOCK_OSTRIXPOSITIONRESULT, 3));
    ASSERT_TRUE(pSteps->ReadBlock()) << AllMessages();
    ASSERT_EQ(2, pSteps->GetNumItems());
    // Two "%STEP" lines before the first data line describe the first step; the second wins.
    EXPECT_EQ(3, pSteps->GetFileStep(0)->iStepNumber);
    // "1, 3-5" expands to 1, 3, 4 and 5, so the fourth entry is 5.
    ASSERT_EQ(4, pSteps->GetFileStep(0)->aiResultBlockIDs.GetNumItems());
    EXPECT_EQ(5, pSteps->GetFileStep(0)->aiResultBlockIDs[3]);
    EXPECT_EQ(1.25f, pSteps->GetFileStep(1)->fStepTime);
    EXPECT_EQ(-1, pSteps->GetNumResultBlocks(1));
    ClearMessages();
    // The file has no *RESULTS block. Parsing and reading accept the dangling references;
    // verification finds them, and its message names the first missing ID.
    EXPECT_FALSE(pSteps->VerifyBlock());
    EXPECT_TRUE(Logged("Results block (*RESULTS) with ID = 1 not found in file. Referenced in step 3")) << AllMessages();

    // Steps added out of order are kept in order; a number given twice is refused.
    WQFOstrixPositionResultBlock block(nullptr, 1);
    for (int iNumber : {5, 2, 9})
    {
        auto* pStep = new WQFResultStepInfo;
        pStep->iStepNumber = iNumber;
        ASSERT_TRUE(block.AddStep(pStep));
    }
    // A local variable will do because this step is refused and stays with the caller. An accepted
    // step is taken over by the block and has to come from new, as above.
    WQFResultStepInfo twice;
    twice.iStepNumber = 5;
    EXPECT_FALSE(block.AddStep(&twice));
    EXPECT_TRUE(Logged("Step already defined"));
    EXPECT_EQ(2, block.GetResultStep(0)->iStepNumber);
    EXPECT_EQ(9, block.GetResultStep(2)->iStepNumber);

    // The lookup ignores case and answers 999 for an unknown or empty word.
    const std::pair<const char*, int> styles[] = {{"symmetric_line", 104}, {"SYMMETRIC_ARROW", 999}, {"SYMMERRIC_ARROW", 101},
                                                  {"normal_arrow_outline", 4}, {"", 999}};
    for (const auto& s : styles) EXPECT_EQ(s.second, WQFGetArrowStyleFromKeyword(W(s.first))) << s.first;
    EXPECT_EQ(W("SYMMETRIC_BARRED_LINE"), WQFGetKeywordFromArrowStyle(105));
}

TEST_F(WQFPositionResultBlockTest, MalformedAndHostileFiles)
{
    std::string sManySteps;
    // Counting from 0 to 10000 makes 10001 steps. Each needs a data line of its own, because %STEP
    // lines with no data between them describe one and the same step.
    for (int i = 0; i <= 10000; ++i) sManySteps += "%STEP " + std::to_string(i) + "\n1\n";
    const char* szTooSmall = "The data section is smaller than the items its header announces.";
    // Each entry has a name, the text of an ASCII file or a function that builds a binary block,
    // and the message to expect. The text stays empty when there is a function, and a final true
    // asks for a compressed file.
    ExpectFailures({
        {"dimension 2", "*POSITIONRESULTS 1\n%DIMENSION 2\n", nullptr, "Wrong number of dimensions. Only 1 and 3 accepted"},
        {"map without #", "*POSITIONRESULTS 1\n%MAPTO_ELEMENTS 5\n", nullptr,
         "No element block ID specified in %MAPTO_ELEMENTS. Missing #ID."},
        {"seven numbers without IDs", "*POSITIONRESULTS 1\n%DIMENSION 3\n1 2 3 4 5 6 7 8\n", nullptr,
         "Error in results values. \nEach line must contain #dim + 3 values when using %NO_ID (default)"},
        {"six numbers with IDs", "*POSITIONRESULTS 1\n%DIMENSION 3\n%MAP_ID\n1 2 3 4 5 6\n", nullptr,
         "Error in results values. \nEach line must contain #dim + 4 values when using %WITH_ID"},
        {"a line that holds no result", "*POSITIONRESULTS 1\n%MAPTO_ELEMENTS #2\n1 2 3 4\n1 2 x 4\n*ELEMENTS 2\n%NODES #3\n%BEAMS\n1 1\n*NODES 3\n0 0 0\n",
         nullptr, "Only 1 of the 2 result lines could be read."},
        {"missing element block", "*POSITIONRESULTS 1\n%MAPTO_ELEMENTS #2\n1 2 3 4\n", nullptr,
         "Element block (*ELEMENTS) with id = 2 not found in file"},
        {"unknown step directive", "*OSTRIXPOSITIONRESULT 1\n%FOO\n", nullptr, "Illegal directive found.\nBlock Type: *OSTRIXPOSITIONRESULT. ID: 1"},
        {"10001 steps", "*OSTRIXPOSITIONRESULT 1\n" + sManySteps, nullptr, "Too many steps in Geometry block"},
        {"endless range", "*OSTRIXPOSITIONRESULT 1\n1-2000000000\n", nullptr, "Too many values in list (at most 1000000 in a step"},
        {"huge result count", "",
         [](BinaryWriter& w) { w.Int(1023).Int(1).Int(52).Int(16).Int(1).Int(1).Int(2).Int(0).Int(1).Int(1).Int(1000000000);
                               // The 16 data bytes hold one result, a position and a value, while
                               // the header announces 1000000000. The count has to be measured
                               // against the data size, or the file could make the reader ask for
                               // any amount of memory.
                               w.Int(255).Int(255).Int(255).Float(1).Float(0).Float(0).Float(0).Float(1).Int(-999); },
         szTooSmall},
        {"huge result count, compressed", "",
         [](BinaryWriter& w) { w.Int(1023).Int(1).Int(52).Int(20).Int(3).Int(1).Int(-1).Int(1).Int(1).Int(1).Int(100000000);
                               // The same in the compressed layout: the 20 bytes are a size field
                               // of -1, which marks a raw payload, and 16 bytes of data, again
                               // enough for one result.
                               w.Int(255).Int(255).Int(255).Float(1).Int(-1).Float(0).Float(0).Float(0).Float(1).Int(-999); },
         szTooSmall, true},
        {"negative result count", "",
         [](BinaryWriter& w) { w.Int(1023).Int(1).Int(52).Int(0).Int(1).Int(1).Int(2).Int(0).Int(1).Int(1).Int(-4);
                               w.Int(255).Int(255).Int(255).Float(1).Int(-999); },
         "Negative count in header: number of results = -4"},
        {"short record", "", [](BinaryWriter& w) { w.Int(1023).Int(1).Int(48).Int(0).Int(-999); }, "Illegal header size found."},
        {"huge step ID count", "",
         [](BinaryWriter& w) { w.Int(1024).Int(1).Int(96).Int(96).Int(-1).C80("").Int(1);
                               // The step announces 1000000000 result block IDs, but the 96 bytes
                               // of data leave room for one: 92 for the step record and 4 for the
                               // ID 8.
                               w.Int(1).C80("").Float(0).Int(1000000000).Int(8).Int(-999); },
         "Illegal result block count in step 1"},
    });

    // Unverified, a line cut short before its line end is refused when read: the blank word left
    // of "\r\n" is a missing value, not a 0.
    {
        WQFParser parser(W(""));
        // Parsing accepts the file and counts two result lines; the gap in the second shows when
        // ReadBlock converts the numbers.
        ASSERT_TRUE(ParseText(&parser, Path("short.wqf"),
                              "*POSITIONRESULTS 1\n%MAPTO_ELEMENTS #2\n1 2 3 4\r\n1 2 3 \r\n"
                              "*ELEMENTS 2\n%NODES #3\n%BEAMS\n1 1\n*NODES 3\n0 0 0\n"))
            << AllMessages();
        auto* pShort = static_cast<WQFPositionResultBlock*>(parser.GetBlock(WQF_BLOCK_POSITIONRESULTS, 1));
        ASSERT_NE(nullptr, pShort);
        ClearMessages();
        EXPECT_FALSE(pShort->ReadBlock());
        EXPECT_TRUE(Logged("Only 1 of the 2 result lines could be read.")) << AllMessages();
    }

    // A binary record of 60 bytes has its last 8 bytes skipped.
    BinaryWriter w(false);
    w.FileHeader();
    // The usual record has 52 bytes. Here two more ints, the 7s, stand between the scaling factor
    // and the data.
    w.Int(1023).Int(1).Int(60).Int(16).Int(1).Int(1).Int(2).Int(0).Int(1).Int(1).Int(1);
    w.Int(255).Int(255).Int(255).Float(3).Int(7).Int(7).Float(1).Float(2).Float(3).Float(4).Int(-999);
    w.Save(Path("long.wqf"));
    WQFParser parser(W(Path("long.wqf")));
    ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
    auto* pBlock = static_cast<WQFPositionResultBlock*>(parser.GetBlock(WQF_BLOCK_POSITIONRESULTS, 1));
    ASSERT_TRUE(pBlock->ReadBlock()) << AllMessages();
    EXPECT_EQ(3.0f, pBlock->GetScalingFactor());
    // If the data were read from the first 7 on, the fourth number, and with it the value, would
    // be 2 instead of 4.
    EXPECT_EQ(4.0f, pBlock->GetScalarResults()[0]);

    // Blocks built in memory that cannot be written.
    WQFParser out(W(""));
    out.SetOutputFileName(W(Path("out.wqf")));
    ASSERT_TRUE(out.CreateOutputFile(false, false));
    // These four blocks live on the stack and are not added to the parser, which would take them
    // over. Each breaks one condition of writing.
    WQFPositionResultBlock empty(&out, 1);
    WQFPositionResultBlock unmapped(&out, 2);
    unmapped.AllocateResults(1, false, true);
    WQFPositionResultBlock oddMapping(&out, 3);
    oddMapping.SetMapToBlockID(1);
    oddMapping.SetMappingType(7);
    oddMapping.AllocateResults(1, false, true);
    // Maps by ID but is allocated without IDs, so no ID stands against one result.
    WQFPositionResultBlock noIDs(&out, 4);
    noIDs.SetMapToBlockID(1);
    noIDs.SetMappingType(WQF_ITEMREFERENCE_ID);
    noIDs.AllocateResults(1, false, true);
    const std::pair<WQFBlock*, const char*> refused[] = {{&empty, "No results in block"},
                                                         {&unmapped, "No map to block ID (element) specified."},
                                                         {&oddMapping, "Illegal mapping type: 7"},
                                                         {&noIDs, "Num IDs differs from num. results"}};
    for (const auto& r : refused)
    {
        ClearMessages();
        EXPECT_FALSE(r.first->WriteBlock()) << r.second;
        EXPECT_TRUE(Logged(r.second)) << AllMessages();
    }
    ASSERT_TRUE(out.CloseOutputFile());
}

}  // namespace
