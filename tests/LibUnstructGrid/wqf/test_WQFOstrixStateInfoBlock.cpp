// *OSTRIXSTATEINFO: the states of a file in every form.
#include "AssertCapture.h"
#include "WQFBlockRoundTrip.h"
#include "WQOWQFOstrixStateInfoBlock.h"

namespace {

using wqftest::BinaryWriter;
using wqftest::Form;

// Checks state info blocks from three sources: blocks written by the library, hand-written text
// and hand-built binary records. Parsing only counts the states; ReadBlock creates the records,
// and the lookups by index, ID and step work on those. State builds the records that go into a
// block through AddStateInfo. The last test needs no file and fills blocks that have no parser.
class WQFOstrixStateInfoTest : public wqftest::WQFBlockTest
{
protected:
    // Returns a heap object that the tests pass straight to AddStateInfo and do not delete
    // themselves.
    static WQFOstrixStateInfo* State(int iID, int iStep, const char* szName, float fValue, int iType, bool bGroup,
                                     int iParent)
    {
        WQFOstrixStateInfo* pInfo = new WQFOstrixStateInfo;
        pInfo->iStateID = iID;
        pInfo->iStep = iStep;
        pInfo->sName = WQString(szName);
        pInfo->fReferenceValue = fValue;
        pInfo->iReferenceType = iType;
        pInfo->bGroup = bGroup;
        pInfo->iParent = iParent;
        return pInfo;
    }
};

TEST_F(WQFOstrixStateInfoTest, StatesRoundTripInEveryForm)
{
    for (Form form : wqftest::kAllForms)
    {
        SCOPED_TRACE(wqftest::FormName(form));
        // As long as a name of the form may be.
        const std::string sLong(form == Form::Ascii ? 85 : 79, 'n');
        const std::string sPath = WriteBlocks(form, [&](WQFParser* pParser) {
            auto* pBlock = new WQFOstrixStateInfoBlock(pParser, 1);
            // A failing ASSERT inside the lambda leaves only the lambda, so the test body goes on
            // and has to check the file by itself.
            ASSERT_TRUE(pBlock->AddStateInfo(State(1, 1, "Load 1", 0.5f, 0, false, -1)));
            // This state leaves out what it can: step 0, no name and an undefined value. It shows
            // which defaults the reader fills in.
            ASSERT_TRUE(pBlock->AddStateInfo(State(2, 0, "", WQ_UNDEFINED_FLOAT, 1, true, 1)));
            ASSERT_TRUE(pBlock->AddStateInfo(State(4, 7, sLong.c_str(), 12.5f, 3, false, 2)));
            ASSERT_TRUE(pParser->AddBlock(pBlock));
        });
        if (form == Form::Ascii)
        {
            // Only set values become text: state 2 gets no step, name or value line, and state 1
            // no parent line because its parent is -1. Reference types 0, 1 and 3 turn into
            // %REF_TIME, %REF_FREQUENCY and %REF_OTHER.
            EXPECT_EQ("*OSTRIXSTATEINFO 1\n%STATE_ID 1\n%STEP 1\n%STATE_NAME \"Load 1\"\n%REF_VALUE 0.5\n%REF_TIME\n"
                      "%STATE_ID 2\n%REF_FREQUENCY\n%GROUP\n%PARENT 1\n"
                      "%STATE_ID 4\n%STEP 7\n%STATE_NAME \"" + sLong + "\"\n%REF_VALUE 12.5\n%REF_OTHER\n%PARENT 2\n\n",
                      BlockText(sPath, "*OSTRIXSTATEINFO 1"));
        }
        std::unique_ptr<WQFParser> pParser = ParsedFile(sPath, true);
        ASSERT_TRUE(pParser) << AllMessages();
        auto* pBlock = static_cast<WQFOstrixStateInfoBlock*>(pParser->GetBlock(WQF_BLOCK_OSTRIXSTATEINFO, 1));
        ASSERT_NE(nullptr, pBlock);
        EXPECT_EQ(3, pBlock->GetNumItems());  // counted by the parse
        // The item count is known from the parse, but no record exists until ReadBlock.
        EXPECT_EQ(0, pBlock->GetNumStateInfos());
        ASSERT_TRUE(pBlock->ReadBlock()) << AllMessages();
        // A full record has 112 bytes: 100 up to and including the reference value, then type,
        // group flag and parent with 4 bytes each.
        if (form == Form::Binary) { EXPECT_EQ(3 * 112, pBlock->GetDataSize()); }
        ASSERT_EQ(3, pBlock->GetNumStateInfos());
        const WQFOstrixStateInfo* pFirst = pBlock->GetStateInfo(0);
        EXPECT_EQ(WQString(u"Load 1"), pFirst->sName);
        EXPECT_FLOAT_EQ(0.5f, pFirst->fReferenceValue);
        EXPECT_EQ(-1, pFirst->iParent);
        const WQFOstrixStateInfo* pSecond = pBlock->GetStateInfoByID(2);
        ASSERT_NE(nullptr, pSecond);
        // An empty name is replaced on reading by one made from the state ID.
        EXPECT_EQ(WQString(u"State 2"), pSecond->sName);
        EXPECT_TRUE(WQIsUndefined(pSecond->fReferenceValue));
        EXPECT_EQ(1, pSecond->iReferenceType);
        EXPECT_TRUE(pSecond->bGroup);
        EXPECT_EQ(1, pSecond->iParent);
        EXPECT_EQ(form == Form::Ascii ? -1 : 0, pSecond->iStep);  // a step of 0 is not written as text
        const WQFOstrixStateInfo* pThird = pBlock->GetStateInfoByStep(7);
        ASSERT_NE(nullptr, pThird);
        EXPECT_EQ(3, pThird->iReferenceType);
        EXPECT_EQ(WQString(sLong.c_str()), pThird->sName);
        EXPECT_EQ(7, pBlock->GetLastStep());
        // The result is a zero-based position, not an ID: state 4 was added third. An ID that is
        // not in the block gives -1.
        EXPECT_EQ(2, pBlock->FindStateInfoIndex(4));
        EXPECT_EQ(-1, pBlock->FindStateInfoIndex(3));
        // IDs 1, 2 and 4 leave 0 free.
        EXPECT_EQ(0, pBlock->GetFreeStateID());

        pBlock->FreeData();
        EXPECT_EQ(0, pBlock->GetNumStateInfos());
        // FreeData drops the records but keeps the count from the parse. The second read must give
        // 3 states again, not 6.
        EXPECT_EQ(3, pBlock->GetNumItems());
        ASSERT_TRUE(pBlock->ReadBlock()) << AllMessages();
        EXPECT_EQ(3, pBlock->GetNumStateInfos());
    }
}

TEST_F(WQFOstrixStateInfoTest, AsciiStatesAndMisplacedDirectives)
{
    // State -1 takes its ID from the %STEP line that follows it, and the unknown directive inside
    // state 5 is passed over without an error.
    WriteText(Path("s.wqf"), "*WQF-1.00\n*OSTRIXSTATEINFO 2\n%STATE_ID -1\n%STEP 3\n%STATE_ID 5\n%REF_LOADCASE\n"
                             "%UNKNOWN 1\n%STATE_ID 6\n%STATE_NAME \"six \"quoted\"\"\n*OSTRIXSTATEINFO 3\n");
    std::unique_ptr<WQFParser> pParser = ParsedFile(Path("s.wqf"));
    ASSERT_TRUE(pParser) << AllMessages();
    auto* pBlock = ReadBack<WQFOstrixStateInfoBlock>(pParser.get(), WQF_BLOCK_OSTRIXSTATEINFO, 2);
    ASSERT_NE(nullptr, pBlock);
    ASSERT_EQ(3, pBlock->GetNumStateInfos());
    EXPECT_EQ(3, pBlock->GetStateInfo(0)->iStateID);  // negative: the step's value
    EXPECT_EQ(WQString(u"State 3"), pBlock->GetStateInfo(0)->sName);
    EXPECT_EQ(2, pBlock->GetStateInfo(1)->iReferenceType);
    // The name ends at the next quote character, so the rest of the line is dropped.
    EXPECT_EQ(WQString(u"six "), pBlock->GetStateInfo(2)->sName);
    EXPECT_RVK_ASSERT(pBlock->GetStateInfo(3), "iIndex >= 0 && iIndex < GetNumStateInfos()");

    // A block of no states reads without records, and is not written.
    auto* pEmpty = static_cast<WQFOstrixStateInfoBlock*>(pParser->GetBlock(WQF_BLOCK_OSTRIXSTATEINFO, 3));
    ASSERT_NE(nullptr, pEmpty);
    EXPECT_TRUE(pEmpty->ReadBlock());
    EXPECT_EQ(0, pEmpty->GetNumStateInfos());
    ClearMessages();
    WriteBlocks(Form::Binary, [](WQFParser* pWriter) { pWriter->AddBlock(new WQFOstrixStateInfoBlock(pWriter, 9)); },
                false);
    EXPECT_TRUE(Logged("No state info in block\nBlock Type: *OSTRIXSTATEINFO. ID: 9")) << AllMessages();

    // Each directive stands before the first %STATE_ID, so there is no state it could belong to.
    // The parse still succeeds; it is ReadBlock that refuses the block.
    for (const char* szDirective : {"%STEP 1", "%STATE_NAME \"a\"", "%REF_VALUE 2", "%REF_TIME", "%REF_FREQUENCY",
                                    "%REF_LOADCASE", "%REF_OTHER", "%GROUP", "%PARENT 1"})
    {
        SCOPED_TRACE(szDirective);
        ClearMessages();
        WriteText(Path("bad.wqf"), std::string("*WQF-1.00\n*OSTRIXSTATEINFO 1\n") + szDirective + "\n%STATE_ID 1\n");
        std::unique_ptr<WQFParser> pBad = ParsedFile(Path("bad.wqf"));
        ASSERT_TRUE(pBad);
        EXPECT_FALSE(pBad->GetBlock(WQF_BLOCK_OSTRIXSTATEINFO, 1)->ReadBlock());
        // Cuts the argument off: "%STEP 1" becomes "%STEP". Without a space, find returns npos and
        // substr keeps the whole directive.
        const std::string sWord = std::string(szDirective).substr(0, std::string(szDirective).find(' '));
        EXPECT_TRUE(Logged("STATE_ID not defined before " + sWord + "\nBlock Type: *OSTRIXSTATEINFO. ID: 1"))
            << AllMessages();
    }
}

TEST_F(WQFOstrixStateInfoTest, BinaryRecordsOfEveryLength)
{
    // Records of 100 to 111 bytes hold only the fields they reach; the next record is not
    // read into them.
    struct Case
    {
        // Size of one record in bytes, its own size field included. The other fields hold what
        // must be read from a record of that size, with type 0, no group and parent -1 where the
        // record ends too early.
        int iRecordSize;
        int iType;
        bool bGroup;
        int iParent;
    } cases[] = {{100, 0, false, -1}, {104, 2, false, -1}, {108, 2, true, -1}, {112, 2, true, 8}, {120, 2, true, 8}};
    for (bool bBigEndian : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.iRecordSize) + (bBigEndian ? " big-endian" : ""));
            const std::string sPath = BinaryFixture("s.wqf", bBigEndian, false, [&](BinaryWriter& w) {
                // The header size of 12 counts itself, the data size and the number of states. The
                // data size covers both records.
                w.Int(1031).Int(1).Int(12).Int(2 * c.iRecordSize).Int(2);
                for (int iState : {-1, 11})
                {
                    // The size, a 0, the state ID, the step, an 80-byte name and the value add up
                    // to 4 * 4 + 80 + 4 = 100 bytes. State -1 is stored with step 19 and no name,
                    // so it must come back as ID 19 and "State 19".
                    w.Int(c.iRecordSize).Int(0).Int(iState).Int(20 + iState).C80(iState < 0 ? "" : "Eleven").Float(2.5f);
                    const int aiRest[] = {2, 1, 8, 99, 99};
                    // Adds 4-byte values until the record is full: 104 bytes take only the type 2,
                    // 112 also the group flag 1 and the parent 8. At 120 bytes two values of 99
                    // follow, which the reader has to skip to find the next record.
                    for (int k = 0, iAt = 100; iAt < c.iRecordSize; ++k, iAt += 4) w.Int(aiRest[k]);
                }
                w.Int(-999);
            });
            std::unique_ptr<WQFParser> pParser = ParsedFile(sPath);
            ASSERT_TRUE(pParser) << AllMessages();
            auto* pBlock = ReadBack<WQFOstrixStateInfoBlock>(pParser.get(), WQF_BLOCK_OSTRIXSTATEINFO, 1);
            ASSERT_NE(nullptr, pBlock);
            ASSERT_EQ(2, pBlock->GetNumStateInfos());
            for (int i = 0; i < 2; ++i)
            {
                const WQFOstrixStateInfo* pInfo = pBlock->GetStateInfo(i);
                EXPECT_FLOAT_EQ(2.5f, pInfo->fReferenceValue);
                EXPECT_EQ(c.iType, pInfo->iReferenceType);
                EXPECT_EQ(c.bGroup, pInfo->bGroup);
                EXPECT_EQ(c.iParent, pInfo->iParent);
            }
            EXPECT_EQ(19, pBlock->GetStateInfo(0)->iStateID);
            EXPECT_EQ(WQString(u"State 19"), pBlock->GetStateInfo(0)->sName);
            EXPECT_EQ(11, pBlock->GetStateInfo(1)->iStateID);
            EXPECT_EQ(31, pBlock->GetStateInfo(1)->iStep);
            EXPECT_EQ(WQString(u"Eleven"), pBlock->GetStateInfo(1)->sName);
        }
    }
}

TEST_F(WQFOstrixStateInfoTest, FreeStateIDs)
{
    // Without a gap the next ID is free, so 1, 2, 3 gives 4 and not 0. With a gap the lowest
    // unused number from 0 on is returned: 0 for 1, 2, 4 and 2 for 0, 1, 4. An empty block starts
    // at 1.
    const std::pair<std::vector<int>, int> cases[] = {{{}, 1}, {{1, 2, 3}, 4}, {{1, 2, 4}, 0}, {{0, 1, 4}, 2}};
    for (const auto& c : cases)
    {
        WQFOstrixStateInfoBlock block(nullptr, 1);
        // The step equals the ID, so the last ID of the list is also the expected last step.
        for (int iID : c.first) ASSERT_TRUE(block.AddStateInfo(State(iID, iID, "", 0.0f, 0, false, -1)));
        EXPECT_EQ(c.second, block.GetFreeStateID());
        EXPECT_EQ(c.first.empty() ? -1 : c.first.back(), block.GetLastStep());
    }
}

}  // namespace
