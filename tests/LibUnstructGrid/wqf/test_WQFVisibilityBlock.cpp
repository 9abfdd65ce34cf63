// *OSTRIXVISIBILITY: read from hand-built files of both forms, verified against the *RESULTS
// blocks of the file, and refused where a file is malformed or hostile.
#include "WQFBlockTestSupport.h"
#include "WQOWQFOstrixVisibilityBlock.h"

namespace {

using wqftest::BinaryWriter;
using wqftest::FailingFile;

// Feeds *OSTRIXVISIBILITY blocks, given as ASCII text or put together field by field with
// BinaryWriter, to WQFParser and checks what WQFOstrixVisibilityBlock makes of them. Parsing comes
// first and already yields the block and its number of steps; the steps themselves can be had only
// after ReadBlock and are gone again after FreeData. Result block queries take a state index that
// is matched against the step numbers, while GetFileStep takes the position in the file. Files to
// be refused are listed as cases for ExpectFailures, each with the message it has to log.
class WQFVisibilityBlockTest : public wqftest::WQFBlockTest
{
};

TEST_F(WQFVisibilityBlockTest, AsciiStepsNamesAndDefaults)
{
    WQFParser parser(W(""));
    ASSERT_TRUE(ParseText(&parser, Path("v.wqf"),
                          "*RESULTS 1\n1.0\n*RESULTS 4\n1.0\n*RESULTS 5\n1.0\n*RESULTS 6\n1.0\n"
                          "*OSTRIXVISIBILITY 3\n%NAME \"Visible parts\"\n%DEFAULTINVISIBLE\n%DESCRIPTION #5\n"
                          "1, 4-6\n%STEP 3\n%STEPNAME \"third\"\n%STEPTIME 2.5\n7\n"
                          "*OSTRIXVISIBILITY 4\n%DEFAULTINVISIBLE\n%DEFAULTVISIBLE\n%DESCRIPTION \"text\"\n"
                          "%STEP 8\n%STEP 9\n1\n"))
        << AllMessages();
    auto* pBlock = static_cast<WQFOstrixVisibilityBlock*>(parser.GetBlock(WQF_BLOCK_OSTRIXVISIBILITY, 3));
    ASSERT_NE(nullptr, pBlock);
    // The parse has counted the steps, but their contents wait for ReadBlock, so GetFileStep still
    // gives null here.
    EXPECT_EQ(2, pBlock->GetNumItems());
    EXPECT_EQ(nullptr, pBlock->GetFileStep(0));
    ASSERT_TRUE(pBlock->ReadBlock()) << AllMessages();
    EXPECT_EQ(W("Visible parts"), pBlock->GetName());
    EXPECT_FALSE(pBlock->IsDefaultVisible());
    EXPECT_EQ(5, pBlock->GetDescriptionBlockID());
    EXPECT_TRUE(pBlock->GetDescriptionText().IsEmpty());

    const WQFResultStepInfo* pFirst = pBlock->GetFileStep(0);
    const WQFResultStepInfo* pSecond = pBlock->GetFileStep(1);
    ASSERT_TRUE(pFirst && pSecond);
    EXPECT_EQ(1, pFirst->iStepNumber);
    // The first step has no %STEPTIME and reads as 0 because the other step of the block has a
    // time. In block 4 no step has one, and the time stays undefined.
    EXPECT_EQ(0.0f, pFirst->fStepTime);
    ASSERT_EQ(4, pFirst->aiResultBlockIDs.GetNumItems());
    const int aiIDs[] = {1, 4, 5, 6};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(aiIDs[i], pFirst->aiResultBlockIDs[i]);
    EXPECT_EQ(3, pSecond->iStepNumber);
    EXPECT_EQ(W("third"), pSecond->sStepName);
    EXPECT_EQ(2.5f, pSecond->fStepTime);

    // Steps numbered 1 and 3: states 0 and 1 belong to the first, 2 and above to the second.
    const int aiCounts[][2] = {{-1, -1}, {0, 4}, {1, 4}, {2, 1}, {9, 1}};
    // Each pair is a state index and the expected count. State i looks for step number i + 1 and
    // falls back to the nearest lower one: state 1 asks for step 2 and gets step 1 with its 4 IDs.
    // A negative state gives -1.
    for (const auto& c : aiCounts) EXPECT_EQ(c[1], pBlock->GetNumResultBlocks(c[0])) << c[0];
    EXPECT_EQ(7, pBlock->GetResultBlockID(2, 0));
    EXPECT_EQ(-1, pBlock->GetResultBlockID(2, 1));
    EXPECT_EQ(5, pBlock->GetResultBlockID(0, 2));

    ClearMessages();
    // Reading accepts IDs of blocks that are not there; only VerifyBlock looks them up. The file
    // has *RESULTS 1, 4, 5 and 6, so 7 is the one reported.
    EXPECT_FALSE(pBlock->VerifyBlock());
    EXPECT_TRUE(Logged("Results block (*RESULTS) with ID = 7 not found in file. Referenced in step 3\n"
                       "Block Type: *OSTRIXVISIBILITY. ID: 3"))
        << AllMessages();
    EXPECT_FALSE(pBlock->WriteBlock());
    EXPECT_TRUE(Logged("WQFOstrixVisibilityBlock::WriteBlock, not implemented yet")) << AllMessages();
    pBlock->FreeData();
    EXPECT_FALSE(pBlock->IsRead());
    EXPECT_EQ(-1, pBlock->GetNumResultBlocks(0));
    // With the steps freed there is no reference left to check, so the same block now verifies.
    EXPECT_TRUE(pBlock->VerifyBlock());

    // "%STEP" lines before the first data line describe the first step; the last number wins.
    auto* pOther = static_cast<WQFOstrixVisibilityBlock*>(parser.GetBlock(WQF_BLOCK_OSTRIXVISIBILITY, 4));
    ASSERT_TRUE(pOther->ReadBlock()) << AllMessages();
    // Both default directives are given, and the later one decides.
    EXPECT_TRUE(pOther->IsDefaultVisible());
    EXPECT_EQ(W("text"), pOther->GetDescriptionText());
    ASSERT_EQ(1, pOther->GetNumItems());
    EXPECT_EQ(9, pOther->GetFileStep(0)->iStepNumber);
    EXPECT_TRUE(WQIsUndefined(pOther->GetFileStep(0)->fStepTime));
    EXPECT_TRUE(pOther->VerifyBlock()) << AllMessages();
}

TEST_F(WQFVisibilityBlockTest, BinaryFixturesInBothByteOrdersAndCompressed)
{
    for (const bool bBigEndian : {false, true})
    {
        for (const bool bCompressed : {false, true})
        {
            SCOPED_TRACE(std::string(bBigEndian ? "big-endian" : "little-endian") + (bCompressed ? ", compressed" : ""));
            BinaryWriter w(bBigEndian);
            w.FileHeader(bCompressed);
            // Two steps (2 IDs, none), stored as they are; a record of 100 bytes whose last 4 are skipped.
            const int iData = (92 + 8) + 92;
            // A step takes 4 + 80 + 4 + 4 = 92 bytes plus 4 for each ID, so the two steps need 100
            // + 92 = 192 bytes. In a compressed file the leading -1 belongs to the data section as
            // well, and the size given is 196.
            w.Int(1012).Int(2).Int(100).Int(iData + (bCompressed ? 4 : 0)).C80("  lit ").Int(0).Int(2).Int(77);
            if (bCompressed) w.Int(-1);
            w.Int(1).C80("a").Float(0.5f).Int(2).Int(10).Int(11);
            w.Int(4).C80("b").Float(1.5f).Int(0);
            w.Int(-999);
            w.Save(Path("v.wqf"));

            WQFParser parser(W(Path("v.wqf")));
            ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
            auto* pBlock = static_cast<WQFOstrixVisibilityBlock*>(parser.GetBlock(WQF_BLOCK_OSTRIXVISIBILITY, 2));
            ASSERT_NE(nullptr, pBlock);
            // Name and default visibility come from the header, so they are there before
            // ReadBlock. The blanks around the name are dropped.
            EXPECT_EQ(W("lit"), pBlock->GetName());
            EXPECT_FALSE(pBlock->IsDefaultVisible());
            ASSERT_TRUE(pBlock->ReadBlock()) << AllMessages();
            ASSERT_EQ(2, pBlock->GetNumItems());
            EXPECT_EQ(W("a"), pBlock->GetFileStep(0)->sStepName);
            EXPECT_EQ(0.5f, pBlock->GetFileStep(0)->fStepTime);
            EXPECT_EQ(11, pBlock->GetResultBlockID(0, 1));
            EXPECT_EQ(4, pBlock->GetFileStep(1)->iStepNumber);
            // State 3 is step number 4, which exists but lists nothing: 0 here, as against -1
            // where no step applies.
            EXPECT_EQ(0, pBlock->GetNumResultBlocks(3));
        }
    }
}

TEST_F(WQFVisibilityBlockTest, TenThousandStepsAtMost)
{
    std::string sSteps;
    for (int i = 1; i <= 10000; ++i) sSteps += "%STEP " + std::to_string(i) + "\n1\n";
    WQFParser parser(W(""));
    ASSERT_TRUE(ParseText(&parser, Path("many.wqf"), "*OSTRIXVISIBILITY 1\n" + sSteps)) << AllMessages();
    WQFBlock* pBlock = parser.GetBlock(WQF_BLOCK_OSTRIXVISIBILITY, 1);
    ASSERT_TRUE(pBlock->ReadBlock()) << AllMessages();
    EXPECT_EQ(10000, pBlock->GetNumItems());
    // State 9999 is step number 10000, the last one allowed.
    EXPECT_EQ(1, static_cast<WQFOstrixVisibilityBlock*>(pBlock)->GetNumResultBlocks(9999));

    ExpectFailures({{"10001 steps", "*OSTRIXVISIBILITY 1\n" + sSteps + "%STEP 10001\n1\n", nullptr,
                     "Too many steps in Geometry block\nBlock Type: *OSTRIXVISIBILITY. ID: 1"}});
}

TEST_F(WQFVisibilityBlockTest, MalformedAndHostileFiles)
{
    const char* szTooSmall = "The data section is smaller than the items its header announces.";
    std::string sLongSteps;
    // Each step stays just within the limit of 1000000 values per step, so only the sum over the
    // block can fail. Sixteen steps, 16000000 values, still pass; the seventeenth is refused.
    for (int i = 1; i <= 17; ++i) sLongSteps += "%STEP " + std::to_string(i) + "\n1-1000000\n";
    // A case holds its name, the ASCII text or a function writing the binary file, the message
    // and, for a compressed file, true. Of the two ranges 1-900000 each would fit alone, but
    // together they make 1800000 values in one step.
    ExpectFailures({
        {"unknown directive", "*OSTRIXVISIBILITY 1\n%VISIBLE\n1\n", nullptr, "Illegal directive found."},
        {"step lines split by a directive", "*OSTRIXVISIBILITY 1\n1\n%STEPNAME \"x\"\n2\n", nullptr,
         "ReadCommaSeparatedData: Internal error. To many values found."},
        {"endless range", "*OSTRIXVISIBILITY 1\n1-2000000000\n", nullptr, "Too many values in list (at most 1000000 in a step"},
        {"ranges adding up beyond the limit", "*OSTRIXVISIBILITY 1\n1-900000\n1-900000\n", nullptr,
         "Too many values in list (at most 1000000 in a step"},
        {"ranges over many steps adding up beyond the block's limit", "*OSTRIXVISIBILITY 1\n" + sLongSteps, nullptr,
         "in a block) in step 17"},
        {"missing result block", "*OSTRIXVISIBILITY 1\n%STEP 2\n12\n", nullptr,
         "Results block (*RESULTS) with ID = 12 not found in file. Referenced in step 2"},
        {"short header", "", [](BinaryWriter& w) { w.Int(1012).Int(1).Int(95).Int(0).C80("").Int(1).Int(0).Int(-999); },
         "Illegal header size found."},
        {"negative step count", "",
         [](BinaryWriter& w) { w.Int(1012).Int(1).Int(96).Int(0).C80("").Int(1).Int(-1).Int(-999); },
         "Negative count in header: number of steps = -1"},
        {"huge step count", "",
         [](BinaryWriter& w) { w.Int(1012).Int(1).Int(96).Int(92).C80("").Int(1).Int(2000000000); w.Int(1).C80("").Float(0).Int(0).Int(-999); },
         szTooSmall},
        {"huge step count, compressed", "",
         [](BinaryWriter& w) {
             // The data size of 96 is the -1 and one step of 92 bytes, far too little for
             // 2000000000 steps. The count has to be held against the data size before it is used.
             w.Int(1012).Int(1).Int(96).Int(96).C80("").Int(1).Int(2000000000);
             w.Int(-1).Int(1).C80("").Float(0).Int(0).Int(-999);
         },
         szTooSmall, true},
        {"negative ID count", "",
         [](BinaryWriter& w) { w.Int(1012).Int(1).Int(96).Int(92).C80("").Int(1).Int(1); w.Int(1).C80("").Float(0).Int(-5).Int(-999); },
         "Illegal result block count in step 1"},
        {"huge ID count", "",
         [](BinaryWriter& w) {
             // The data has room for one ID (92 + 4 = 96) where the step announces 1000000000. The
             // message names the step by its number, 3, though it is the first in the block.
             w.Int(1012).Int(1).Int(96).Int(96).C80("").Int(1).Int(1);
             w.Int(3).C80("").Float(0).Int(1000000000).Int(7).Int(-999);
         },
         "Illegal result block count in step 3"},
    });
}

}  // namespace
