// *CROSSECTIONS and *DIRECTIONS: beam sections and direction lists in every form.
#include "AssertCapture.h"
#include "WQFBlockRoundTrip.h"
#include "WQOWQFCrossections.h"
#include "WQOWQFDirections.h"

namespace {

using wqftest::BinaryWriter;
using wqftest::Form;

// Shares one ASCII helper among the tests below; the file paths, the parsing and the captured log
// messages come from the base fixture.
class WQFCrossectionsTest : public wqftest::WQFBlockTest
{
protected:
    // Builds the array type that SetParameters takes from a braced list, so a section's parameters
    // can be written inline.
    static WQFloatArray Floats(std::initializer_list<float> values)
    {
        return wqftest::ArrayOf<WQFloatArray>(values);
    }

    // The sections of an ASCII block text, parsed and read; null when either fails.
    WQFCrossections* ReadAscii(const std::string& sBody, bool bVerify, std::unique_ptr<WQFParser>* ppParser)
    {
        // The body follows the header line directly, so it decides what the block's first line is,
        // and the block always has ID 1. The file is overwritten on each call.
        WriteText(Path("c.wqf"), "*WQF-1.00\n*CROSSECTIONS 1\n" + sBody);
        *ppParser = ParsedFile(Path("c.wqf"), bVerify);
        // With bVerify set, a body can already fail here, before any block is looked up. Callers
        // can't tell this null from a failed read, so they check the logged message as well.
        if (!*ppParser) return nullptr;
        // GetBlock is asked for this block type, which is what makes the downcast valid. The
        // parser is handed out beside the block because callers still use the block after the
        // return; a later call replaces the parser, so don't keep an earlier block pointer across
        // calls.
        auto* pBlock = static_cast<WQFCrossections*>((*ppParser)->GetBlock(WQF_BLOCK_CROSSECTIONS, 1));
        return pBlock && pBlock->ReadBlock() ? pBlock : nullptr;
    }
};

TEST_F(WQFCrossectionsTest, SectionsRoundTripInEveryForm)
{
    // One set of blocks goes through all forms. The text is compared for ASCII and the data size
    // for plain binary, while the values read back must be the same in each.
    for (Form form : wqftest::kAllForms)
    {
        SCOPED_TRACE(wqftest::FormName(form));
        // An ASSERT inside this lambda returns from the lambda alone, not from the test. A failed
        // AddBlock is recorded, and the code below still runs.
        const std::string sPath = WriteBlocks(form, [&](WQFParser* pParser) {
            auto* pBlock = new WQFCrossections(pParser, 5);
            pBlock->SetNumCrossections(4);
            pBlock->SetType(0, 0);
            // IORH needs exactly seven values, since the file is parsed with verification further
            // down and six would be refused there.
            pBlock->SetParameters(Floats({1, 2, 3, 4, 5, 6, 7}), 0);
            // The zero vector in front stays because a non-zero one follows it, and the zero
            // vector behind is dropped. The count is therefore 2 and the text holds "0 0 0 4 5 6".
            pBlock->SetEccentricities(WQVector(0, 0, 0), WQVector(4, 5, 6), WQVector(0, 0, 0), 0);
            pBlock->SetOffsets(0.25f, -1.5f, 0);
            pBlock->SetType(1, 1);
            pBlock->SetParameters(Floats({0.5f, 0.125f}), 1);
            pBlock->SetOffsets(0.0f, 0.0f, 1);  // no offsets: nothing is written for them
            // Section 2 gets no SetType call and still keeps its eccentricity, so a NONE section
            // isn't necessarily an empty one. Its count is 1, as both trailing vectors are zero.
            pBlock->SetEccentricities(WQVector(1, 2, 3), WQVector(0, 0, 0), WQVector(0, 0, 0), 2);  // NONE
            pBlock->SetType(42, 3);  // outside the table: written as NONE
            ASSERT_TRUE(pParser->AddBlock(pBlock));
            auto* pDirections = new WQFDirections(pParser, 6);
            pDirections->SetNumDirections(3);
            pDirections->SetDirection(0, WQVector(1, 0, 0));
            pDirections->SetDirection(1, WQVector(0, 0.5, 0));
            pDirections->SetDirection(2, WQVector(-0.25, 0, 2));
            ASSERT_TRUE(pParser->AddBlock(pDirections));
            ASSERT_TRUE(pParser->AddBlock(new WQFDirections(pParser, 7)));
        });
        if (form == Form::Ascii)
        {
            // Parameters are written with six decimals and a blank after each, the last included,
            // while eccentricities and offsets use the short number form. Offsets appear under
            // %CENTER_YZ, and an empty line ends the block. A change to any of these alters the
            // files written.
            EXPECT_EQ("*CROSSECTIONS 5\n%TYPE IORH\n"
                      "1.000000 2.000000 3.000000 4.000000 5.000000 6.000000 7.000000 \n"
                      "%ECCENTRICITIES\n0 0 0 4 5 6\n%CENTER_YZ\n0.25 -1.5\n"
                      "%TYPE PIPE\n0.500000 0.125000 \n%TYPE NONE\n%ECCENTRICITIES\n1 2 3\n%TYPE NONE\n\n",
                      BlockText(sPath, "*CROSSECTIONS 5"));
            EXPECT_EQ("*DIRECTIONS 6\n1.000000 0.000000 0.000000\n0.000000 0.500000 0.000000\n"
                      "-0.250000 0.000000 2.000000\n\n",
                      BlockText(sPath, "*DIRECTIONS 6"));
            // A block without directions still writes its header and closing empty line, so it can
            // be found again when the file is read.
            EXPECT_EQ("*DIRECTIONS 7\n\n", BlockText(sPath, "*DIRECTIONS 7"));
        }
        std::unique_ptr<WQFParser> pParser = ParsedFile(sPath, true);
        ASSERT_TRUE(pParser) << AllMessages();
        auto* pBlock = ReadBack<WQFCrossections>(pParser.get(), WQF_BLOCK_CROSSECTIONS, 5);
        ASSERT_NE(nullptr, pBlock);
        // Sizes in bytes: a record has a 20-byte header, 4 per parameter, 36 for eccentricities
        // (three vectors, however many are used) and 8 for offsets. Section 0 gives 20 + 28 + 36 +
        // 8 = 92, section 1 gives 20 + 8 = 28, the bare section 3 gives 20 and section 2 gives 20
        // + 36 = 56.
        if (form == Form::Binary) { EXPECT_EQ(92 + 28 + 20 + 56, pBlock->GetDataSize()); }
        ASSERT_EQ(4, pBlock->GetNumCrossections());
        EXPECT_EQ(4, pBlock->GetNumItems());
        const WQFCrossectionData& ioRH = pBlock->GetCrossection(0);
        EXPECT_EQ(0, ioRH.iType);
        ASSERT_EQ(7, ioRH.afParameters.GetNumItems());
        EXPECT_FLOAT_EQ(7.0f, ioRH.afParameters[6]);
        EXPECT_EQ(2, ioRH.GetNumEccentricities());
        // The eccentricity index comes first and the section index second: this is the second
        // vector of section 0.
        EXPECT_EQ(WQVector(4, 5, 6), pBlock->GetEccentricity(1, 0));
        EXPECT_FLOAT_EQ(0.25f, pBlock->GetOffsetY(0));
        EXPECT_FLOAT_EQ(-1.5f, pBlock->GetOffsetZ(0));
        EXPECT_EQ(1, pBlock->GetCrossection(1).iType);
        EXPECT_FALSE(pBlock->GetCrossection(1).HasOffsets());
        EXPECT_FALSE(pBlock->GetCrossection(1).HasEccentricities());
        EXPECT_EQ(WQF_CROSSECTION_NONE, pBlock->GetCrossection(2).iType);
        EXPECT_EQ(1, pBlock->GetCrossection(2).GetNumEccentricities());
        EXPECT_EQ(WQVector(1, 2, 3), pBlock->GetEccentricity(0, 2));
        // Code 42 doesn't survive the round trip; it comes back as NONE in each form.
        EXPECT_EQ(WQF_CROSSECTION_NONE, pBlock->GetCrossection(3).iType);

        auto* pDirections = ReadBack<WQFDirections>(pParser.get(), WQF_BLOCK_DIRECTIONS, 6);
        ASSERT_NE(nullptr, pDirections);
        // Three directions of three 4-byte floats make 36 bytes; the count isn't part of the data
        // size.
        if (form == Form::Binary) { EXPECT_EQ(36, pDirections->GetDataSize()); }
        ASSERT_EQ(3, pDirections->GetNumDirections());
        EXPECT_EQ(WQVector(-0.25, 0, 2), pDirections->GetDirections()[2]);
        auto* pEmpty = ReadBack<WQFDirections>(pParser.get(), WQF_BLOCK_DIRECTIONS, 7);
        ASSERT_NE(nullptr, pEmpty);
        EXPECT_EQ(0, pEmpty->GetNumDirections());

        // Freed blocks read the same values again.
        pBlock->FreeData();
        pDirections->FreeData();
        // Reading again goes back to the file through the parser, so pParser has to outlive the
        // blocks' use.
        ASSERT_TRUE(pBlock->ReadBlock() && pDirections->ReadBlock()) << AllMessages();
        EXPECT_EQ(7, pBlock->GetCrossection(0).afParameters.GetNumItems());
        EXPECT_EQ(3, pDirections->GetNumDirections());
    }
}

TEST_F(WQFCrossectionsTest, AsciiSectionsAndTheirChecks)
{
    std::unique_ptr<WQFParser> pParser;
    // Lower-case keywords, %OFFSETS_YZ, NONE sections keeping their eccentricities.
    WQFCrossections* pBlock = ReadAscii(
        "%TYPE  pipe \n1 2\n%OFFSETS_YZ\n3 4\n%TYPE NONE\n%ECCENTRICITIES\n1 2 3\n%TYPE IORH\n1 2 3 4 5 6\n"
        "%TYPE BAR\n%ECCENTRICITIES\n1 1 1 2 2 2 3 3 3\n%COLOR\n1 2 3 4\n",
        false, &pParser);
    ASSERT_NE(nullptr, pBlock) << AllMessages();
    // An unknown keyword is logged without failing the read. The line after %COLOR is then taken
    // as the parameters of the current section, which is why BAR ends up with four values below.
    EXPECT_TRUE(Logged("Unknown identifier found in cross section result block.")) << AllMessages();
    ASSERT_EQ(4, pBlock->GetNumCrossections());
    EXPECT_EQ(1, pBlock->GetCrossection(0).iType);
    EXPECT_FLOAT_EQ(4.0f, pBlock->GetOffsetZ(0));
    EXPECT_EQ(1, pBlock->GetCrossection(1).GetNumEccentricities());
    EXPECT_EQ(6, pBlock->GetCrossection(2).afParameters.GetNumItems());  // not checked by default
    EXPECT_EQ(3, pBlock->GetCrossection(3).GetNumEccentricities());
    EXPECT_EQ(4, pBlock->GetCrossection(3).afParameters.GetNumItems());
    // Three eccentricities are the most a section holds, so index 3 is the first one out of range.
    // In the next check, 4 is one past the last of the four sections.
    EXPECT_RVK_ASSERT(pBlock->GetEccentricity(3, 0), "iIndex >= 0 && iIndex <= 2");
    EXPECT_RVK_ASSERT(pBlock->GetOffsetY(4), "(iCSIndex >= 0) && (static_cast<size_t>(iCSIndex) < m_aCrossections.size())");

    // Each case is a block body, whether to verify, and text expected in the log. The parameter
    // counts need verification to be refused: the six IORH values read without complaint above.
    // Structural errors, such as values ahead of the first %TYPE or an incomplete %CENTER_YZ line,
    // fail without it. An unknown type name fails too, unlike an unknown binary code.
    struct Failure
    {
        const char* szBody;
        bool bVerify;
        const char* szMessage;
    } failures[] = {
        {"%TYPE IORH\n1 2 3 4 5 6\n", true, "Error in IORH cross section. \n7 values must be provided on the first line."},
        {"%TYPE UNSYMMETRIC_I\n1\n", true, "Error in UNSYMMETRIC_I cross section. \n9 values must be provided"},
        {"1 2\n%TYPE PIPE\n", false, "No %TYPE identifier in block\nBlock Type: *CROSSECTIONS. ID: 1"},
        {"%TYPE TRIANGLE\n1 2\n", false, "Unknown cross section type: 'TRIANGLE'"},
        {"%TYPE PIPE\n1 2\n%ECCENTRICITIES\n1 2 3 4\n", false, "Wrong number of values after %ECCENTRICITIES."},
        {"%TYPE PIPE\n1 2\n%CENTER_YZ\n1\n", false, "Wrong number of values after %CENTER_YZ."},
        {"%TYPE PIPE\n1 2\n%CENTER_YZ\n", false, "Wrong number of values after %CENTER_YZ."},
        {"%ECCENTRICITIES\n1 2 3\n%TYPE PIPE\n", false, "No %TYPE identifier in block"},
    };
    for (const Failure& f : failures)
    {
        SCOPED_TRACE(f.szBody);
        // Messages of the previous case would otherwise satisfy this one, as several cases expect
        // the same text.
        ClearMessages();
        EXPECT_EQ(nullptr, ReadAscii(f.szBody, f.bVerify, &pParser));
        EXPECT_TRUE(Logged(f.szMessage)) << AllMessages();
    }
}

TEST_F(WQFCrossectionsTest, BinaryFixturesOfBothByteOrders)
{
    for (bool bBigEndian : {false, true})
    {
        SCOPED_TRACE(bBigEndian ? "big-endian" : "little-endian");
        const std::string sPath = BinaryFixture("c.wqf", bBigEndian, false, [](BinaryWriter& w) {
            // A longer block header; a short section record; a code outside the table; a
            // longer section record with offsets only.
            w.Int(1028).Int(2).Int(16).Int(20 + 12 + 32).Int(3).Int(99);
            // This 12-byte record header stops after type and parameter count, so it has no
            // eccentricity or offset flags, and both must then count as absent. Two floats follow,
            // giving 20 bytes.
            w.Int(12).Int(3).Int(2).Float(1).Float(2);
            w.Int(12).Int(12).Int(0);
            // The 24-byte header carries no parameters, no eccentricities, an offset flag of 1 and
            // an unknown extra value, 55. Reading has to go on from the stated header size, or 55
            // would be taken for the first offset.
            w.Int(24).Int(8).Int(0).Int(0).Int(1).Int(55).Float(0.5f).Float(-0.5f);
            w.Int(-999);
            w.Int(1029).Int(3).Int(12).Int(24).Int(2).Float(1).Float(2).Float(3).Float(0).Float(0).Float(-1).Int(-999);
        });
        std::unique_ptr<WQFParser> pParser = ParsedFile(sPath);
        ASSERT_TRUE(pParser) << AllMessages();
        auto* pBlock = ReadBack<WQFCrossections>(pParser.get(), WQF_BLOCK_CROSSECTIONS, 2);
        ASSERT_NE(nullptr, pBlock);
        ASSERT_EQ(3, pBlock->GetNumCrossections());
        EXPECT_EQ(3, pBlock->GetCrossection(0).iType);
        EXPECT_FLOAT_EQ(2.0f, pBlock->GetCrossection(0).afParameters[1]);
        EXPECT_FALSE(pBlock->GetCrossection(0).HasOffsets());
        // The code map reads an unknown code as NONE.
        EXPECT_EQ(WQF_CROSSECTION_NONE, pBlock->GetCrossection(1).iType);
        EXPECT_EQ(WQFCrossSectionTypeFromCode(12), pBlock->GetCrossection(1).iType);
        EXPECT_EQ(8, pBlock->GetCrossection(2).iType);
        EXPECT_FLOAT_EQ(-0.5f, pBlock->GetOffsetZ(2));
        auto* pDirections = ReadBack<WQFDirections>(pParser.get(), WQF_BLOCK_DIRECTIONS, 3);
        ASSERT_NE(nullptr, pDirections);
        EXPECT_EQ(WQVector(0, 0, -1), pDirections->GetDirections()[1]);
    }
}

TEST_F(WQFCrossectionsTest, AsciiDirections)
{
    // Lines needn't hold three values when not verified: the 5 in the first is dropped, and the
    // missing z in the second becomes 0. The keyword line between them adds no direction.
    WriteText(Path("d.wqf"), "*WQF-1.00\n*DIRECTIONS 1\n1 0 0 5\n%NORMALIZE\n0.5 0.5\n");
    std::unique_ptr<WQFParser> pParser = ParsedFile(Path("d.wqf"));
    ASSERT_TRUE(pParser) << AllMessages();
    EXPECT_TRUE(Logged("Unknown Identifier found in directions block.")) << AllMessages();
    auto* pBlock = ReadBack<WQFDirections>(pParser.get(), WQF_BLOCK_DIRECTIONS, 1);
    ASSERT_NE(nullptr, pBlock);
    ASSERT_EQ(2, pBlock->GetNumDirections());
    EXPECT_EQ(WQVector(1, 0, 0), pBlock->GetDirections()[0]);
    EXPECT_EQ(WQVector(0.5, 0.5, 0), pBlock->GetDirections()[1]);

    ClearMessages();
    // The same text is refused once verified. This parser is a temporary, so the earlier one and
    // pBlock stay usable for the check below.
    EXPECT_FALSE(ParsedFile(Path("d.wqf"), true));
    EXPECT_TRUE(Logged("Error in Direction. \n3 values (x,y,z) must be provided on the first line.\n"
                       "Block Type: *DIRECTIONS. ID: 1"))
        << AllMessages();
    EXPECT_RVK_ASSERT(pBlock->SetDirection(2, WQVector(0, 0, 0)),
                      "(iDirIndex >= 0) && (iDirIndex < m_aDirections.GetNumItems())");
}

}  // namespace
