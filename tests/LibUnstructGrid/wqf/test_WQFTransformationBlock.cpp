// *TRANSFORMATIONS, *VIEWPOINTS and *OSTRIXCOMMANDS: read from hand-built files of both forms,
// verified, never written, and refused where a file is malformed or hostile.
#include "WQFBlockTestSupport.h"
#include "WQOWQFTransformationBlock.h"

namespace {

using wqftest::BinaryWriter;

// The expected matrices are given as twelve floats in file order, and the same arrays serve both
// as binary input through AddMatrix() and as the expected result in ExpectMatrix().
class WQFTransformationBlockTest : public wqftest::WQFBlockTest
{
protected:
    // Rows 0 to 2 of the rotation part, row 3 the translation; column 3 is (0, 0, 0, 1).
    static void ExpectMatrix(const WQMatrix4& m, const float* pfRows)
    {
        for (int r = 0; r < 4; ++r)
        {
            // Entry (r, c) stands at 3 * r + c, so the translation's x is pfRows[9]. The values
            // used are exact in float, which makes a plain equality test valid.
            for (int c = 0; c < 3; ++c) EXPECT_EQ(pfRows[3 * r + c], m[r][c]) << r << "," << c;
            // The files hold no fourth column, so these values must be filled in by the reader.
            EXPECT_EQ(r == 3 ? 1.0 : 0.0, m[r][3]) << r;
        }
    }
    // Writes 48 bytes. With the block ID in front, a matrix takes 52, the figure used for the data
    // section size in the binary test.
    static void AddMatrix(BinaryWriter& w, const float* pfRows)
    {
        for (int i = 0; i < 12; ++i) w.Float(pfRows[i]);
    }
};

// A pure translation by (5, 6, 7). It differs from kScale in both parts, so a matrix that lands in
// the wrong list or in the wrong order is noticed.
const float kMove[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7};
const float kScale[12] = {2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, -1.5f};

TEST_F(WQFTransformationBlockTest, AsciiMatricesGoToTheirListsPerStep)
{
    WQFParser parser(W(""));
    // Step 2 puts one matrix in the element list, the default, then two in the face set list. Step
    // 5 begins without a list directive and so still fills the face set list until %ELEMENTS.
    // Commas separate values as blanks do. Step 6 stays empty. In block 6, %WITH_ID makes a line
    // with the block ID precede each matrix.
    ASSERT_TRUE(ParseText(&parser, Path("t.wqf"),
                          "*TRANSFORMATIONS 4\n%NAME \"moves\"\n%STEP 2\n1 0 0\n0 1 0\n0 0 1\n5 6 7\n"
                          "%INDEXEDFACESET\n2 0 0\n0 2 0\n0 0 2\n0 0 -1.5\n1 0 0\n0 1 0\n0 0 1\n5 6 7\n"
                          "%STEP 5\n%STEPTIME 1.5\n2 0 0\n0 2 0\n0 0 2\n0 0 -1.5\n%ELEMENTS\n1,0,0\n0 1 0\n0 0 1\n5 6 7\n"
                          "%STEP 6\n"
                          "*TRANSFORMATIONS 6\n%WITH_ID\n%STEP 1\n12\n1 0 0\n0 1 0\n0 0 1\n5 6 7\n%INDEXEDFACESET\n3\n"
                          "2 0 0\n0 2 0\n0 0 2\n0 0 -1.5\n"))
        << AllMessages();
    auto* pBlock = static_cast<WQFTransformationBlock*>(parser.GetBlock(WQF_BLOCK_TRANSFORMATIONS, 4));
    ASSERT_NE(nullptr, pBlock);
    // Counted during parsing: ReadBlock() has not run yet.
    EXPECT_EQ(3, pBlock->GetNumItems());
    ASSERT_TRUE(pBlock->ReadBlock()) << AllMessages();
    EXPECT_EQ(W("moves"), pBlock->GetName());
    // GetStep() takes an index from 0, not the number in the file: index 0 is step 2, index 1 is
    // step 5 and index 2 is step 6.
    const WQFTransformationStep* pFirst = pBlock->GetStep(0);
    const WQFTransformationStep* pSecond = pBlock->GetStep(1);
    const WQFTransformationStep* pEmpty = pBlock->GetStep(2);
    ASSERT_TRUE(pFirst && pSecond && pEmpty);
    EXPECT_EQ(2, pFirst->iStepNumber);
    // No %STEPTIME was given, and that must stay distinguishable from a time of 0.
    EXPECT_TRUE(WQIsUndefined(pFirst->fStepTime));
    ASSERT_EQ(1u, pFirst->aElementItems.size());
    ExpectMatrix(pFirst->aElementItems[0].matrix, kMove);
    ASSERT_EQ(2u, pFirst->aIFSItems.size());
    ExpectMatrix(pFirst->aIFSItems[0].matrix, kScale);
    ExpectMatrix(pFirst->aIFSItems[1].matrix, kMove);
    // The list choice carries over into the next step.
    EXPECT_EQ(5, pSecond->iStepNumber);
    EXPECT_EQ(1.5f, pSecond->fStepTime);
    ASSERT_EQ(1u, pSecond->aIFSItems.size());
    ASSERT_EQ(1u, pSecond->aElementItems.size());
    ExpectMatrix(pSecond->aElementItems[0].matrix, kMove);
    EXPECT_EQ(6, pEmpty->iStepNumber);
    EXPECT_TRUE(pEmpty->aElementItems.empty() && pEmpty->aIFSItems.empty());
    EXPECT_TRUE(pBlock->VerifyBlock()) << AllMessages();  // no IDs to check

    auto* pWithIDs = static_cast<WQFTransformationBlock*>(parser.GetBlock(WQF_BLOCK_TRANSFORMATIONS, 6));
    ASSERT_TRUE(pWithIDs->ReadBlock()) << AllMessages();
    ASSERT_TRUE(pWithIDs->HasIDs());
    EXPECT_EQ(12, pWithIDs->GetStep(0)->aElementItems[0].iBlockID);
    EXPECT_EQ(3, pWithIDs->GetStep(0)->aIFSItems[0].iBlockID);
    ExpectMatrix(pWithIDs->GetStep(0)->aIFSItems[0].matrix, kScale);
    // Earlier messages are dropped so that the one looked for can only come from VerifyBlock().
    ClearMessages();
    // Reading succeeds although neither block 12 nor block 3 exists in the file; the references
    // are checked only here.
    EXPECT_FALSE(pWithIDs->VerifyBlock());
    EXPECT_TRUE(Logged("Indexed face set block (*INDEXEDFACESET) with ID = 3 not found in file.")) << AllMessages();

    pBlock->FreeData();
    EXPECT_EQ(nullptr, pBlock->GetStep(0));
    // The count comes from parsing and outlives the data, so callers must still test GetStep() for
    // null after FreeData().
    EXPECT_EQ(3, pBlock->GetNumItems());
}

TEST_F(WQFTransformationBlockTest, BinaryFixturesReadThroughTheDataBlock)
{
    for (const bool bBigEndian : {false, true})
    {
        for (const bool bCompressed : {false, true})
        {
            SCOPED_TRACE(std::string(bBigEndian ? "big-endian" : "little-endian") + (bCompressed ? ", compressed" : ""));
            BinaryWriter w(bBigEndian);
            w.FileHeader(bCompressed);
            // In a compressed file the data section starts with a 4-byte integer, and this has to
            // be included in the section size.
            const int iExtra = bCompressed ? 4 : 0;
            // The record is 4 + 4 + 80 + 4 + 4 = 96 bytes. The section holds one step header,
            // again 96 bytes (number, name, time and two counts), and two matrices of 52 bytes,
            // 200 in all or 204 with the extra integer.
            w.Int(1013).Int(1).Int(96).Int(96 + 2 * 52 + iExtra).C80("t").Int(1).Int(1);
            // The -1 stands where a decompressed size would be and means that the data follows as
            // it is, so the fixture needs no compressor.
            if (bCompressed) w.Int(-1);
            w.Int(3).C80("s").Float(0.25f).Int(1).Int(1);
            w.Int(7);
            AddMatrix(w, kMove);
            w.Int(8);
            AddMatrix(w, kScale);
            w.Int(-999);
            // The record has one integer after the name, the step count, hence 92 bytes. A step
            // takes 4 + 80 + 4 + 9 * 4 = 124. The blanks around the name are there to be trimmed.
            w.Int(1014).Int(2).Int(92).Int(2 * 124 + iExtra).C80(" view ").Int(2);
            if (bCompressed) w.Int(-1);
            // After the name come the time and then three vectors: eye (0, 0, 10), vrp (0, 0, 0)
            // and vup (0, 1, 0).
            w.Int(1).C80("front").Float(0).Float(0).Float(0).Float(10).Float(0).Float(0).Float(0).Float(0).Float(1).Float(0);
            w.Int(4).C80("side").Float(2).Float(10).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0).Float(1);
            w.Int(-999);
            w.Save(Path("t.wqf"));

            WQFParser parser(W(Path("t.wqf")));
            ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
            auto* pBlock = static_cast<WQFTransformationBlock*>(parser.GetBlock(WQF_BLOCK_TRANSFORMATIONS, 1));
            // Only ReadBlock() is called, without verification, because the file holds no blocks 7
            // and 8 for the matrices to refer to.
            ASSERT_TRUE(pBlock->ReadBlock()) << AllMessages();
            const WQFTransformationStep* pStep = pBlock->GetStep(0);
            ASSERT_NE(nullptr, pStep);
            EXPECT_EQ(3, pStep->iStepNumber);
            EXPECT_EQ(W("s"), pStep->sStepName);
            EXPECT_EQ(0.25f, pStep->fStepTime);
            ASSERT_EQ(1u, pStep->aElementItems.size());
            ASSERT_EQ(1u, pStep->aIFSItems.size());
            EXPECT_EQ(7, pStep->aElementItems[0].iBlockID);
            EXPECT_EQ(8, pStep->aIFSItems[0].iBlockID);
            ExpectMatrix(pStep->aElementItems[0].matrix, kMove);
            ExpectMatrix(pStep->aIFSItems[0].matrix, kScale);

            auto* pView = static_cast<WQFViewpointBlock*>(parser.GetBlock(WQF_BLOCK_VIEWPOINTS, 2));
            EXPECT_EQ(W("view"), pView->GetName());
            WQVector eye, vrp, vup;
            // No ReadBlock() comes before this call: GetViewpoint() has to deliver after parsing
            // alone, and the GetStep() calls below follow it.
            ASSERT_TRUE(pView->GetViewpoint(1, &eye, &vrp, &vup)) << AllMessages();
            EXPECT_EQ(WQVector(10, 0, 0), eye);
            EXPECT_EQ(WQVector(0, 0, 1), vup);
            EXPECT_EQ(4, pView->GetStep(1)->iStepNumber);
            EXPECT_EQ(2.0f, pView->GetStep(1)->fStepTime);
            // Two steps have the indexes 0 and 1, so 2 is just past the end and must give false.
            EXPECT_FALSE(pView->GetViewpoint(2, &eye, &vrp, &vup));
        }
    }
}

TEST_F(WQFTransformationBlockTest, AsciiViewpointsAndCommands)
{
    WQFParser parser(W(""));
    // The first two commands stand before any %STEP, which this block accepts as a step of its
    // own, while transformations and viewpoints refuse such lines. "50%s" would be damaged if a
    // command were ever used as a format string.
    ASSERT_TRUE(ParseText(&parser, Path("vc.wqf"),
                          "*VIEWPOINTS 1\n%STEP 1\n%STEPNAME \"top\"\n0 0 10\n0 0 0\n0 1 0\n%STEP 3\n1 2 3\n4 5 6\n7 8 9\n"
                          "*OSTRIXCOMMANDS 2\n%NAME \"run\"\nzoom 50%s\nrotate 90\n%STEP 2\n%STARTUP\nfit\n"))
        << AllMessages();
    auto* pView = static_cast<WQFViewpointBlock*>(parser.GetBlock(WQF_BLOCK_VIEWPOINTS, 1));
    ASSERT_NE(nullptr, pView);
    WQVector eye, vrp, vup;
    ASSERT_TRUE(pView->GetViewpoint(0, &eye, &vrp, &vup)) << AllMessages();
    EXPECT_EQ(WQVector(0, 0, 10), eye);
    EXPECT_EQ(WQVector(0, 0, 0), vrp);
    EXPECT_EQ(WQVector(0, 1, 0), vup);
    EXPECT_EQ(W("top"), pView->GetStep(0)->sStepName);
    ASSERT_TRUE(pView->GetViewpoint(1, &eye, &vrp, &vup));
    EXPECT_EQ(WQVector(4, 5, 6), vrp);
    EXPECT_EQ(3, pView->GetStep(1)->iStepNumber);
    EXPECT_FALSE(pView->GetViewpoint(2, &eye, &vrp, &vup));

    auto* pCommands = static_cast<WQFOstrixCommandBlock*>(parser.GetBlock(WQF_BLOCK_OSTRIXCOMMANDS, 2));
    ASSERT_NE(nullptr, pCommands);
    // %STARTUP appears inside the second step but applies to the whole block. This and the counts
    // below are known before ReadBlock().
    EXPECT_TRUE(pCommands->IsStartup());
    EXPECT_EQ(W("run"), pCommands->GetName());
    ASSERT_EQ(2, pCommands->GetNumItems());
    EXPECT_EQ(2, pCommands->GetNumCommands(0));
    EXPECT_EQ(1, pCommands->GetNumCommands(1));
    ASSERT_TRUE(pCommands->ReadBlock()) << AllMessages();
    // Kept as the text it is, line break included.
    EXPECT_EQ(W("zoom 50%s\n"), pCommands->GetStep(0)->asCommands[0]);
    EXPECT_EQ(W("fit\n"), pCommands->GetStep(1)->asCommands[0]);
    EXPECT_EQ(2, pCommands->GetStep(1)->iStepNumber);

    ClearMessages();
    // Both writes run before the messages are checked, so each block has to log its own refusal.
    for (WQFBlock* pBlock : {static_cast<WQFBlock*>(pView), static_cast<WQFBlock*>(pCommands)}) EXPECT_FALSE(pBlock->WriteBlock());
    EXPECT_TRUE(Logged("WQFViewpointBlock::WriteBlock, not implemented yet")) << AllMessages();
    EXPECT_TRUE(Logged("WQFOstrixCommandBlock::WriteBlock, not implemented yet")) << AllMessages();
    // The parser has no transformation block to try, so one is made just for the call.
    WQFTransformationBlock transformations(&parser, 1);
    EXPECT_FALSE(transformations.WriteBlock());
    EXPECT_TRUE(Logged("WQFTransformationBlock::WriteBlock, not implemented yet")) << AllMessages();
}

TEST_F(WQFTransformationBlockTest, MalformedAndHostileFiles)
{
    // Four lines of three values, exactly one complete matrix; adding "1 2 3" to it gives the
    // fifteen values of the cases below.
    const std::string sMatrix = "1 0 0\n0 1 0\n0 0 1\n0 0 0\n";
    // Expected from both transformations and viewpoints when the announced step count cannot fit
    // in the section.
    const char* szTooSmall = "The data section is smaller than the items its header announces.";
    std::string sManyCommandSteps;
    // The loop includes 10000, so 10001 steps are written, each with one command so that none is
    // empty.
    for (int i = 0; i <= 10000; ++i) sManyCommandSteps += "%STEP " + std::to_string(i) + "\nc\n";
    // An incomplete matrix has two messages, one when the next %STEP closes the step and one at
    // the end of the block. The cut matrix has all twelve values, yet a directive between its rows
    // is refused. The counts are chosen to overflow: 100000000 steps of 96 bytes, 50000000 of 124,
    // and 2000000000 + 2000000000, which wraps to -294967296 in 32 bits. The step in "Illegal
    // transformation count" is the number stored in the file, so the first step can be reported as
    // 2.
    ExpectFailures({
        {"matrix before the first step", "*TRANSFORMATIONS 1\n" + sMatrix + "%STEP 1\n" + sMatrix, nullptr,
         "Data lines found before the first %STEP."},
        {"fifteen values, then a step", "*TRANSFORMATIONS 1\n%STEP 1\n" + sMatrix + "1 2 3\n%STEP 2\n", nullptr,
         "12 or 13 values must be specified for matrix in each step."},
        {"fifteen values in the last step", "*TRANSFORMATIONS 1\n%STEP 1\n" + sMatrix + "1 2 3\n", nullptr,
         "12 or 13 values must be specified for each step."},
        {"two values on a line", "*TRANSFORMATIONS 1\n%STEP 1\n1 0\n", nullptr, "3 values must be specified on each line."},
        {"ID line of two words", "*TRANSFORMATIONS 1\n%WITH_ID\n%STEP 1\n12 13\n", nullptr,
         "The block ID must be specifed on a separate line."},
        {"matrix cut by a directive", "*TRANSFORMATIONS 1\n%STEP 1\n1 0 0\n%STEPNAME \"x\"\n0 1 0\n0 0 1\n0 0 0\n", nullptr,
         "A matrix needs four lines of three values."},
        {"unknown transformation directive", "*TRANSFORMATIONS 1\n%MATRIX\n", nullptr, "Illegal directive found."},
        {"missing element block", "*TRANSFORMATIONS 1\n%WITH_ID\n%STEP 1\n12\n" + sMatrix, nullptr,
         "Element block (*ELEMENTS) with ID = 12 not found in file."},
        {"viewpoint of six values", "*VIEWPOINTS 1\n%STEP 1\n0 0 1\n0 0 0\n%STEP 2\n", nullptr,
         "9 values (3 vectors) must be specified for each step."},
        {"viewpoint without data", "*VIEWPOINTS 1\n", nullptr, "9 values (3 vectors) must be specified for each step."},
        {"viewpoint line of two values", "*VIEWPOINTS 1\n%STEP 1\n0 0\n", nullptr, "3 values must be specified on each line."},
        {"viewpoint before the first step", "*VIEWPOINTS 1\n0 0 1\n0 0 0\n0 1 0\n", nullptr,
         "Data lines found before the first %STEP."},
        {"viewpoint name", "*VIEWPOINTS 1\n%NAME \"v\"\n", nullptr, "Illegal directive found."},
        {"viewpoint cut by a directive", "*VIEWPOINTS 1\n%STEP 1\n0 0 1\n%STEPTIME 2\n0 0 0\n0 1 0\n", nullptr,
         "A viewpoint needs three lines of three values."},
        {"unknown command directive", "*OSTRIXCOMMANDS 1\n%RUN\n", nullptr, "Illegal directive found."},
        {"10001 command steps", "*OSTRIXCOMMANDS 1\n" + sManyCommandSteps, nullptr, "Too many steps in Geometry block"},
        {"binary command block", "", [](BinaryWriter& w) { w.Int(1015).Int(1).Int(8).Int(0).Int(-999); },
         "This block exists only in ASCII files."},
        {"negative transformation steps", "",
         [](BinaryWriter& w) { w.Int(1013).Int(1).Int(96).Int(0).C80("").Int(0).Int(-1).Int(-999); },
         "Negative count in header: number of steps = -1"},
        {"huge transformation step count", "",
         [](BinaryWriter& w) { w.Int(1013).Int(1).Int(96).Int(96).C80("").Int(0).Int(100000000); w.Int(1).C80("").Float(0).Int(0).Int(0).Int(-999); },
         szTooSmall},
        {"huge matrix count in a step", "",
         [](BinaryWriter& w) { w.Int(1013).Int(1).Int(96).Int(96).C80("").Int(0).Int(1); w.Int(1).C80("").Float(0).Int(2000000000).Int(2000000000).Int(-999); },
         "Illegal transformation count in step 1"},
        {"negative matrix count in a step", "",
         [](BinaryWriter& w) { w.Int(1013).Int(1).Int(96).Int(96).C80("").Int(0).Int(1); w.Int(2).C80("").Float(0).Int(0).Int(-1).Int(-999); },
         "Illegal transformation count in step 2"},
        {"short viewpoint header", "", [](BinaryWriter& w) { w.Int(1014).Int(1).Int(88).Int(0).C80("").Int(-999); },
         "Illegal header size found."},
        {"huge viewpoint step count, compressed", "",
         [](BinaryWriter& w) { w.Int(1014).Int(1).Int(92).Int(8).C80("").Int(50000000).Int(-1).Int(0).Int(-999); }, szTooSmall,
         true},
    });
}

}  // namespace
