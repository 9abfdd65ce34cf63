// *TRANSFORMATIONRESULT: written in every form and read back through the parser, with its exact
// texts, its matrix section outside the data-block buffer through both passes, and the files it
// refuses.
#include "WQFBlockTestSupport.h"
#include "WQOWQFTransformationResultBlock.h"

namespace {

using wqftest::BinaryWriter;
using wqftest::Form;

// Matrix() turns the four rows of three values, the layout of the file, into the full matrix that
// GetMatrix() is compared with.
class WQFTransformationResultBlockTest : public wqftest::WQFBlockTest
{
protected:
    static WQMatrix4 Matrix(const double (&adRows)[4][3])
    {
        // Starting from zero matters: the loops leave column 3 alone, and its first three entries
        // must be 0 for the comparisons to hold.
        WQMatrix4 m(0.0);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) m[r][c] = adRows[r][c];
        m[3][3] = 1.0;
        return m;
    }
};

// A quarter turn about z with a translation. Its rotation part is not symmetric, so a transposed
// read or write would fail.
const double kTurn[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {5, 6, 7}};
// 0.5 and -1.25 are exact in float, so the values survive the binary forms' 4-byte floats and can
// be compared with ==.
const double kScale[4][3] = {{2, 0, 0}, {0, 0.5, 0}, {0, 0, 1}, {0, -1.25, 0}};

TEST_F(WQFTransformationResultBlockTest, EveryFormReadsBack)
{
    for (Form form : wqftest::kAllForms)
    {
        SCOPED_TRACE(wqftest::FormName(form));
        const std::string sPath = WriteFile(form, "matrices", [](WQFParser* pParser) {
            // Each block sets just one of the two targets; the other must come back as -1.
            auto* pTurn = new WQFTransformationResultBlock(pParser, 1);
            pTurn->SetIFSBlockID(3);
            pTurn->SetMatrix(Matrix(kTurn));
            pParser->AddBlock(pTurn);
            auto* pScale = new WQFTransformationResultBlock(pParser, 2);
            pScale->SetElementBlockID(4);
            pScale->SetMatrix(Matrix(kScale));
            pParser->AddBlock(pScale);
        });
        WQFParser parser(W(sPath));
        // Verification passes although the file has no blocks 3 and 4, so the target IDs are not
        // looked up here.
        ASSERT_TRUE(ParseReadVerify(&parser)) << AllMessages();
        auto* pTurn = static_cast<WQFTransformationResultBlock*>(parser.GetBlock(WQF_BLOCK_TRANSFORMATIONRESULT, 1));
        auto* pScale = static_cast<WQFTransformationResultBlock*>(parser.GetBlock(WQF_BLOCK_TRANSFORMATIONRESULT, 2));
        ASSERT_TRUE(pTurn && pScale);
        EXPECT_EQ(3, pTurn->GetIFSBlockID());
        EXPECT_EQ(-1, pTurn->GetElementBlockID());
        EXPECT_EQ(4, pScale->GetElementBlockID());
        ASSERT_NE(nullptr, pTurn->GetMatrix());
        EXPECT_EQ(Matrix(kTurn), *pTurn->GetMatrix());
        EXPECT_EQ(Matrix(kScale), *pScale->GetMatrix());
        EXPECT_EQ(1, pTurn->GetNumItems());
        // Never compressed, never preceded by a size field.
        if (form != Form::Ascii) { EXPECT_EQ(48, pTurn->GetDataSize()); }
        // Only the matrix is released; the target ID belongs to the record and stays.
        pTurn->FreeData();
        EXPECT_EQ(nullptr, pTurn->GetMatrix());
        EXPECT_EQ(3, pTurn->GetIFSBlockID());

        // The second pass over the whole file passes over the matrix sections as they are: the
        // first float of one (2.0) is no decompressed size.
        pScale->FreeData();
        // The order matters: ReadBlocks() continues from the current position, so the file is
        // rewound and its header passed first. Both matrices were freed before, so what is
        // compared next must come from this pass.
        ASSERT_EQ(0, parser.SetFilePosition(0));
        ASSERT_TRUE(parser.SkipFileHeader());
        ASSERT_TRUE(parser.ReadBlocks()) << AllMessages();
        ASSERT_TRUE(pTurn->GetMatrix() && pScale->GetMatrix());
        EXPECT_EQ(Matrix(kTurn), *pTurn->GetMatrix());
        EXPECT_EQ(Matrix(kScale), *pScale->GetMatrix());
        EXPECT_TRUE(Messages().empty()) << AllMessages();
    }
    // Code and ID, the 16-byte record, 48 matrix bytes and the end marker, after the file header.
    const std::string sCompressed = ReadText(Path("matrices_compressed.wqf"));
    const std::string sBinary = ReadText(Path("matrices_binary.wqf"));
    // 16 + 2 * 76 = 168 bytes, and 176 for the compressed file. The loop above must have written
    // both files.
    EXPECT_EQ(16u + 2 * (8 + 16 + 48 + 4), sBinary.size());
    EXPECT_EQ(sBinary.size() + 8, sCompressed.size());  // the header's compression extension
}

TEST_F(WQFTransformationResultBlockTest, ExactTexts)
{
    WQFParser out(W(""));
    out.SetOutputFileName(W(Path("t.wqf")));
    ASSERT_TRUE(out.CreateOutputFile(false, false));
    WQFTransformationResultBlock block(&out, 1);
    const double kMove[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 6, 7}};
    block.SetIFSBlockID(3);
    block.SetMatrix(Matrix(kMove));
    // The description prints the matrix transposed: the translation 5, 6, 7 stands in the last
    // column, while the file has it as the fourth row.
    EXPECT_EQ(W("*TRANSFORMATIONRESULT - ID: 1\nIFS block ID: 3\nElement block ID: -1\n"
                " 1.000000  0.000000  0.000000  5.000000\n 0.000000  1.000000  0.000000  6.000000\n"
                " 0.000000  0.000000  1.000000  7.000000\n 0.000000  0.000000  0.000000  1.000000"),
              block.GetDescription());
    ASSERT_TRUE(block.WriteBlock());
    // Both targets are written, as both readers take them.
    WQFTransformationResultBlock both(&out, 2);
    both.SetIFSBlockID(1);
    both.SetElementBlockID(1);
    both.SetMatrix(Matrix(kMove));
    EXPECT_TRUE(both.WriteBlock()) << AllMessages();
    ASSERT_TRUE(out.CloseOutputFile());
    const std::string sText = ReadText(Path("t.wqf"));
    // Searching from position 1 skips a '*' at the very start of the file, so the comparison
    // begins with the first block. Block 1 shows that an unset target gets no line at all.
    EXPECT_EQ("*TRANSFORMATIONRESULT 1\n%IFS_BLOCK_ID #3\n1 0 0\n0 1 0\n0 0 1\n5 6 7\n\n"
              "*TRANSFORMATIONRESULT 2\n%IFS_BLOCK_ID #1\n%ELEMENT_BLOCK_ID #1\n1 0 0\n0 1 0\n0 0 1\n5 6 7\n\n",
              sText.substr(sText.find('*', 1)));

    // A directive may stand among the rows; an ID without '#' reads as 0.
    WQFParser parser(W(""));
    // The unknown %ROTATION is logged but does not stop the block, and commas separate values too.
    // *NODES follows so that reading one row too many or too few would be noticed.
    ASSERT_TRUE(ParseText(&parser, Path("r.wqf"),
                          "*TRANSFORMATIONRESULT 5\n1 0 0\n%ELEMENT_BLOCK_ID 7\n0 1 0\n%ROTATION\n0,0,1\n5 6 7\n*NODES 1\n0 0 0\n"))
        << AllMessages();
    EXPECT_TRUE(Logged("Unknown Identifier found in transformation result block.")) << AllMessages();
    auto* pRead = static_cast<WQFTransformationResultBlock*>(parser.GetBlock(WQF_BLOCK_TRANSFORMATIONRESULT, 5));
    ASSERT_TRUE(pRead->ReadBlock()) << AllMessages();
    EXPECT_EQ(0, pRead->GetElementBlockID());
    EXPECT_EQ(Matrix(kMove), *pRead->GetMatrix());
    EXPECT_TRUE(parser.GetBlock(WQF_BLOCK_NODES, 1)->ReadBlock()) << AllMessages();
}

TEST_F(WQFTransformationResultBlockTest, RefusedFiles)
{
    // In the three-row case the next block's "0 0 0" would make a fitting fourth row, so the
    // reader has to stop at *NODES. In binary, a record needs 16 bytes including its size field,
    // and a section of three floats has 12 of the 48 bytes required.
    ExpectFailures({
        {"two values", "*TRANSFORMATIONRESULT 1\n1 0\n0 1 0\n0 0 1\n0 0 0\n", nullptr,
         "Error in matrix. \nEach line must contain 3 values."},
        {"three rows before the next block", "*TRANSFORMATIONRESULT 1\n1 0 0\n0 1 0\n0 0 1\n*NODES 1\n0 0 0\n", nullptr,
         "Error in matrix. \nThe matrix must be given on 4 lines."},
        {"five rows", "*TRANSFORMATIONRESULT 1\n1 0 0\n0 1 0\n0 0 1\n0 0 0\n1 1 1\n", nullptr,
         "Error in matrix. \nThe matrix must be given on 4 lines."},
        {"short record", "", [](BinaryWriter& w) { w.Int(1026).Int(1).Int(12).Int(48).Int(-999); }, "Illegal header size found."},
        {"section smaller than the matrix", "",
         [](BinaryWriter& w) { w.Int(1026).Int(1).Int(16).Int(12).Int(-1).Int(-1).Float(1).Float(0).Float(0).Int(-999); },
         "The data section is smaller than the matrix."},
    });

    // A record of 20 bytes has its last 4 skipped.
    BinaryWriter w(true);
    w.FileHeader();
    // 4 + 4 + 4 + 4 + 4 = 20: record size, data size, face set ID -1, element ID 9 and the surplus
    // 77. Taking 77 as the first matrix value would shift all twelve.
    w.Int(1026).Int(1).Int(20).Int(48).Int(-1).Int(9).Int(77);
    // Row by row, twelve floats, which makes up the 48 bytes announced in the record.
    for (const auto& row : kScale)
        for (double d : row) w.Float(static_cast<float>(d));
    w.Int(-999);
    w.Save(Path("long.wqf"));
    WQFParser parser(W(Path("long.wqf")));
    ASSERT_TRUE(ParseReadVerify(&parser)) << AllMessages();
    auto* pBlock = static_cast<WQFTransformationResultBlock*>(parser.GetBlock(WQF_BLOCK_TRANSFORMATIONRESULT, 1));
    EXPECT_EQ(9, pBlock->GetElementBlockID());
    EXPECT_EQ(Matrix(kScale), *pBlock->GetMatrix());
}

}  // namespace
