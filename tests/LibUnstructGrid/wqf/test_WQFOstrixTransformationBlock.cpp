// *OSTRIXTRANSFORMATION: steps naming transformation-result blocks, in every form.
#include "AssertCapture.h"
#include "WQFBlockRoundTrip.h"
#include "WQOWQFOstrixTransformationBlock.h"

namespace {

using wqftest::BinaryWriter;
using wqftest::Form;

// Checks blocks whose steps each hold a list of result block IDs. Step builds such steps for the
// writing tests, and ParseOne turns a piece of text into a parsed block for the directive tests;
// binary headers of several lengths are built by hand. ParseFile already refuses wrong directives,
// repeated steps and bad header sizes, while ReadBlock loads the ID lists and refuses steps out of
// order. Lookups take a zero-based state and fall back to the latest step that applies to it.
class WQFOstrixTransformationTest : public wqftest::WQFBlockTest
{
protected:
    static WQFResultStepInfo* Step(int iNumber, std::initializer_list<int> ids, const char* szName = "",
                                   float fTime = WQ_UNDEFINED_FLOAT)
    {
        WQFResultStepInfo* pStep = new WQFResultStepInfo;
        pStep->iStepNumber = iNumber;
        // The state ID follows the step number, which is also what the reader sets when a file
        // stores no state ID.
        pStep->iStateID = iNumber;
        pStep->sStepName = WQString(szName);
        pStep->fStepTime = fTime;
        for (int id : ids) pStep->aiResultBlockIDs.Append(id);
        return pStep;
    }

    // Parses the given lines as the body of block 3 and returns that block, or null when the parse
    // fails. The block is fetched from the parser put into ppParser, so the caller must keep that
    // parser while using the block. The next call with the same pointer replaces it.
    WQFOstrixTransformationBlock* ParseOne(const std::string& sText, std::unique_ptr<WQFParser>* ppParser)
    {
        WriteText(Path("t.wqf"), "*WQF-1.00\n*OSTRIXTRANSFORMATION 3\n" + sText);
        *ppParser = ParsedFile(Path("t.wqf"));
        if (!*ppParser) return nullptr;
        return static_cast<WQFOstrixTransformationBlock*>((*ppParser)->GetBlock(WQF_BLOCK_OSTRIXTRANSFORMATION, 3));
    }
};

TEST_F(WQFOstrixTransformationTest, RoundTripsInEveryForm)
{
    for (Form form : wqftest::kAllForms)
    {
        SCOPED_TRACE(wqftest::FormName(form));
        const std::string sPath = WriteBlocks(form, [](WQFParser* pParser) {
            auto* pBlock = new WQFOstrixTransformationBlock(pParser, 2);
            pBlock->SetName(WQString(u"Moves"));
            pBlock->SetResultID(7);
            // Step 4 is added before step 1 on purpose: the block keeps its steps ordered by
            // number, so step 1 is written first and has index 0 after reading.
            ASSERT_TRUE(pBlock->AddStep(Step(4, {8}, "", WQ_UNDEFINED_FLOAT)));
            ASSERT_TRUE(pBlock->AddStep(Step(1, {3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15}, "first", 0.5f)));
            ASSERT_TRUE(pParser->AddBlock(pBlock));
        });
        if (form == Form::Ascii)
        {
            // IDs are written nine to a line, which splits the eleven of step 1 after 13. Step 4
            // has neither name nor time and gets no lines for them.
            EXPECT_EQ("*OSTRIXTRANSFORMATION 2\n%NAME \"Moves\"\n%RESULT_ID #7\n%STEP 1\n%STEPNAME \"first\"\n"
                      "%STEPTIME 0.5\n3, 4, 5, 6, 9, 10, 11, 12, 13, \n14, 15\n%STEP 4\n8\n\n",
                      BlockText(sPath, "*OSTRIXTRANSFORMATION 2"));
        }
        std::unique_ptr<WQFParser> pParser = ParsedFile(sPath, true);
        ASSERT_TRUE(pParser) << AllMessages();
        auto* pBlock = ReadBack<WQFOstrixTransformationBlock>(pParser.get(), WQF_BLOCK_OSTRIXTRANSFORMATION, 2);
        ASSERT_NE(nullptr, pBlock);
        // Each step takes 96 bytes plus 4 for each ID: 11 IDs make the 44, the single ID of step 4
        // makes the last 4.
        if (form == Form::Binary) { EXPECT_EQ(96 + 44 + 96 + 4, pBlock->GetDataSize()); }
        EXPECT_EQ(WQString(u"Moves"), pBlock->GetName());
        EXPECT_EQ(7, pBlock->GetResultID());
        ASSERT_EQ(2, pBlock->GetNumSteps());
        EXPECT_EQ(WQString(u"first"), pBlock->GetResultStep(0)->sStepName);
        EXPECT_FLOAT_EQ(0.5f, pBlock->GetResultStep(0)->fStepTime);
        EXPECT_TRUE(WQIsUndefined(pBlock->GetResultStep(1)->fStepTime));
        EXPECT_EQ(4, pBlock->GetResultStep(1)->iStateID);
        // The argument is a zero-based state, not a step index. State 2 stands for step number 3,
        // which does not exist, so step 1 with its 11 IDs applies; state 3 below reaches step 4.
        EXPECT_EQ(11, pBlock->GetNumTransformationResults(2));
        EXPECT_EQ(9, pBlock->GetTransformationResultID(0, 4));
        // An index just past the 11 IDs gives -1 instead of asserting.
        EXPECT_EQ(-1, pBlock->GetTransformationResultID(0, 11));
        EXPECT_EQ(8, pBlock->GetTransformationResultID(3, 0));
        EXPECT_EQ(-1, pBlock->GetNumTransformationResults(-1));

        // The steps name blocks this file does not hold.
        ClearMessages();
        EXPECT_FALSE(pBlock->VerifyBlock());
        EXPECT_TRUE(Logged("Transformation results block (*TRANSFORMATIONRESULT) with ID = 3 not found in file. "
                           "Referenced in step 1\nBlock Type: *OSTRIXTRANSFORMATION. ID: 2"))
            << AllMessages();

        // Freed, the ID lists go and come back on the next read.
        pBlock->FreeData();
        EXPECT_EQ(0, pBlock->GetNumTransformationResults(0));
        // The steps themselves stay after FreeData; only their ID lists are emptied.
        EXPECT_EQ(2, pBlock->GetNumItems());
        ASSERT_TRUE(pBlock->ReadBlock()) << AllMessages();
        EXPECT_EQ(11, pBlock->GetNumTransformationResults(0));
    }
}

TEST_F(WQFOstrixTransformationTest, AsciiDirectives)
{
    std::unique_ptr<WQFParser> pParser;
    // Lines before any %STEP belong to step 1, so even an empty block has one step. Without
    // %RESULT_ID the block's own ID 3 is the result ID, and a number without # reads as 0. The
    // range 3-6 expands to 3, 4, 5, 6.
    struct Case
    {
        const char* szText;
        int iNumSteps;
        int iFirstNumber;
        int iResultID;
        std::vector<int> aiIDs;  // of the first step
    } cases[] = {
        {"", 1, 1, 3, {}},
        {"%STEP 5\n1\n", 1, 5, 3, {1}},
        {"%RESULT_ID 7\n", 1, 1, 0, {}},
        {"%RESULT_ID #7\n%DESCRIPTION \"not written\"\n", 1, 1, 7, {}},
        {"%STEPNAME \"a\"\n%STEPTIME 2\n3-6, 9\n%STEP 2\n1\n", 2, 1, 3, {3, 4, 5, 6, 9}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szText);
        WQFOstrixTransformationBlock* pBlock = ParseOne(c.szText, &pParser);
        ASSERT_NE(nullptr, pBlock) << AllMessages();
        ASSERT_TRUE(pBlock->ReadBlock()) << AllMessages();
        ASSERT_EQ(c.iNumSteps, pBlock->GetNumSteps());
        EXPECT_EQ(c.iFirstNumber, pBlock->GetResultStep(0)->iStepNumber);
        EXPECT_EQ(c.iFirstNumber, pBlock->GetResultStep(0)->iStateID);
        EXPECT_EQ(c.iResultID, pBlock->GetResultID());
        const WQIntArray& aiIDs = pBlock->GetResultStep(0)->aiResultBlockIDs;
        ASSERT_EQ(static_cast<int>(c.aiIDs.size()), aiIDs.GetNumItems());
        for (size_t i = 0; i < c.aiIDs.size(); ++i) EXPECT_EQ(c.aiIDs[i], aiIDs[static_cast<int>(i)]);
    }

    // An empty block writes its one step, and no description.
    WQFOstrixTransformationBlock* pEmpty = ParseOne("%DESCRIPTION \"d\"\n", &pParser);
    ASSERT_NE(nullptr, pEmpty);
    ASSERT_TRUE(pEmpty->ReadBlock());
    WQFParser out(W(""));
    out.SetOutputFileName(W(Path("out.wqf")));
    ASSERT_TRUE(out.CreateOutputFile(false, false));
    // WriteBlock writes through the block's current parser, so the block is lent to the output
    // parser and given back before that local object goes away.
    pEmpty->SetParser(&out);
    EXPECT_TRUE(pEmpty->WriteBlock());
    pEmpty->SetParser(pParser.get());
    ASSERT_TRUE(out.CloseOutputFile());
    // The result ID was never set, so falling back to the block ID 3 on reading does not produce a
    // %RESULT_ID line.
    EXPECT_EQ("*OSTRIXTRANSFORMATION 3\n%STEP 1\n\n", BlockText(Path("out.wqf"), "*OSTRIXTRANSFORMATION 3"));

    const std::pair<const char*, const char*> failures[] = {
        {"%SCALE 2\n", "Illegal directive found.\nBlock Type: *OSTRIXTRANSFORMATION. ID: 3"},
        // A repeated step would take the lines that follow it away from the file's steps.
        {"1\n%STEP 1\n2\n", "Step 1 is given twice."},
    };
    for (const auto& f : failures)
    {
        SCOPED_TRACE(f.first);
        ClearMessages();
        // Both texts fail in the parse, so ParseOne returns null. In the second one the leading 1
        // has already opened step 1 when %STEP 1 arrives.
        EXPECT_EQ(nullptr, ParseOne(f.first, &pParser));
        EXPECT_TRUE(Logged(f.second)) << AllMessages();
    }
    // Steps that do not ascend parse, and the read pass refuses them instead of asserting.
    WQFOstrixTransformationBlock* pDescending = ParseOne("1\n%STEP 9\n2\n%STEP 4\n3\n", &pParser);
    ASSERT_NE(nullptr, pDescending);
    ClearMessages();
    EXPECT_FALSE(pDescending->ReadBlock());
    EXPECT_TRUE(Logged("does not match its first reading")) << AllMessages();
}

TEST_F(WQFOstrixTransformationTest, BinaryHeadersOfEveryLength)
{
    // Steps: number, name, time, count, [state ID], IDs.
    struct Case
    {
        const char* szName;
        int iHeaderSize;
        // Tells whether the steps carry a state ID. It is stored in the header only from 100 bytes
        // on; shorter headers mean no state IDs.
        int iWithStateIDs;
        int iStoredStateID;
        int iResultID;  // as read, -1 = none
        // Equals the step number 2 when no state ID is stored or the stored one is negative.
        int iStateID;   // of the step as read
    } cases[] = {
        {"92 bytes", 92, 0, 0, -1, 2},
        {"96 bytes", 96, 0, 0, 12, 2},
        {"100 bytes without state IDs", 100, 0, 0, 12, 2},
        {"100 bytes with state IDs", 100, 1, 5, 12, 5},
        {"negative state ID", 100, 1, -1, 12, 2},
        {"longer header", 108, 1, 6, 12, 6},
    };
    for (bool bBigEndian : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.szName) + (bBigEndian ? " big-endian" : ""));
            const std::string sPath = BinaryFixture("t.wqf", bBigEndian, false, [&](BinaryWriter& w) {
                // Number, name, time and count take 4 + 80 + 4 + 4 = 92 bytes, a state ID 4 more
                // and the two result IDs 8. That makes 104 with a state ID and 100 without.
                const int iStep = 96 - (c.iWithStateIDs ? 0 : 4) + 8;
                w.Int(1027).Int(4).Int(c.iHeaderSize).Int(iStep).C80(" Turn ").Int(1);
                // The shortest header, 92 bytes, is its own size, the data size, the 80-byte name
                // and the step count. The result ID extends it to 96 and the state ID flag to 100.
                if (c.iHeaderSize > 92) w.Int(12);
                if (c.iHeaderSize > 96) w.Int(c.iWithStateIDs);
                // A 108-byte header gets two extra values here, which the reader must skip to find
                // the first step.
                for (int i = 100; i < c.iHeaderSize; i += 4) w.Int(77);
                w.Int(2).C80("s").Float(1.5f).Int(2);
                if (c.iWithStateIDs) w.Int(c.iStoredStateID);
                w.Int(30).Int(31).Int(-999);
            });
            std::unique_ptr<WQFParser> pParser = ParsedFile(sPath);
            ASSERT_TRUE(pParser) << AllMessages();
            auto* pBlock = ReadBack<WQFOstrixTransformationBlock>(pParser.get(), WQF_BLOCK_OSTRIXTRANSFORMATION, 4);
            ASSERT_NE(nullptr, pBlock);
            // The name was stored with a space on either side and comes back trimmed.
            EXPECT_EQ(WQString(u"Turn"), pBlock->GetName());
            // A header too short for a result ID falls back to the block ID 4.
            EXPECT_EQ(c.iResultID < 0 ? 4 : c.iResultID, pBlock->GetResultID());
            ASSERT_EQ(1, pBlock->GetNumSteps());
            EXPECT_EQ(2, pBlock->GetResultStep(0)->iStepNumber);
            EXPECT_EQ(c.iStateID, pBlock->GetResultStep(0)->iStateID);
            EXPECT_FLOAT_EQ(1.5f, pBlock->GetResultStep(0)->fStepTime);
            EXPECT_EQ(31, pBlock->GetTransformationResultID(1, 1));
        }
    }
    // 91 is one byte less than the shortest header read above. Both sizes are refused by the parse
    // itself, before any ReadBlock.
    for (int iSize : {91, 1025})
    {
        SCOPED_TRACE(iSize);
        ClearMessages();
        const std::string sPath = BinaryFixture("bad.wqf", false, false, [&](BinaryWriter& w) {
            w.Int(1027).Int(4).Int(iSize).Int(0).C80("").Int(0).Int(-999);
        });
        EXPECT_FALSE(ParsedFile(sPath));
        EXPECT_TRUE(Logged("Illegal header size found.")) << AllMessages();
    }
}

TEST_F(WQFOstrixTransformationTest, StepLookupsAndDescription)
{
    WQFOstrixTransformationBlock block(nullptr, 6);
    // Added out of order; the block sorts them to 1, 4, 10, and the indices below refer to that
    // order.
    for (int iNumber : {10, 1, 4}) ASSERT_TRUE(block.AddStep(Step(iNumber, {iNumber})));
    WQFResultStepInfo* pTwice = Step(4, {});
    EXPECT_FALSE(block.AddStep(pTwice));
    // A refused step stays with the caller, who has to delete it. The accepted steps above are not
    // deleted here.
    delete pTwice;
    EXPECT_TRUE(Logged("Step already defined"));
    // A state maps to the last step whose number is not above state + 1. State 2 looks for 3 and
    // gets step 1 (index 0), state 3 gets step 4 and state 9 gets step 10. States after the last
    // step keep using it, and a negative state gives -1.
    const std::pair<int, int> stateToStep[] = {{-1, -1}, {0, 0}, {2, 0}, {3, 1}, {8, 1}, {9, 2}, {100, 2}};
    for (const auto& p : stateToStep) EXPECT_EQ(p.second, block.FindStepIndexForState(p.first)) << p.first;
    EXPECT_EQ(6, block.GetResultID());
    // The description shows the stored result ID, -1 for none, whereas GetResultID replaces it
    // with the block ID 6.
    EXPECT_EQ(WQString(u"*OSTRIXTRANSFORMATION - ID: 6\nName: \nNum Steps: 3\nResult ID: -1"), block.GetDescription());
    EXPECT_RVK_ASSERT(block.GetResultStep(3), "(iStepIndex >= 0) && (iStepIndex < GetNumSteps())");
}

}  // namespace
