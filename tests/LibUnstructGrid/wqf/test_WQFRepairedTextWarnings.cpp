// Texts that are not valid UTF-8 are repaired with one warning per block, however many the block
// holds, naming how many there were and where the first lay.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "WQFBlockRoundTrip.h"
#include "WQOCompress.h"
#include "WQOWQFTransformationBlock.h"

namespace {

using wqftest::BinaryWriter;

// Builds *TRANSFORMATIONS blocks whose step names hold broken UTF-8 and checks the wording and the
// number of the warnings. TransformationFile writes a binary block by hand, plain or compressed,
// and Warnings counts the matching messages in the captured log. Messages pile up until
// ClearMessages, so the test clears them before each part it counts.
class WQFRepairedTextWarningsTest : public wqftest::WQFBlockTest
{
protected:
    size_t Warnings() const
    {
        const std::string sAll = AllMessages();
        size_t n = 0;
        // The expected messages hold this phrase once, so the number of hits is the number of
        // warnings. The search resumes one character after the last hit, or it would find the same
        // one forever.
        for (size_t at = sAll.find("not valid UTF-8"); at != std::string::npos; at = sAll.find("not valid UTF-8", at + 1)) ++n;
        return n;
    }

    // A binary *TRANSFORMATIONS block of steps without items, named as given.
    std::string TransformationFile(const std::string& sName, bool bCompressed, const std::vector<std::string>& asNames)
    {
        BinaryWriter section(false);
        int iStep = 0;
        // A step takes 96 bytes: 4 for its number, 80 for the name and 4 each for the float and
        // the two zero counts.
        for (const std::string& s : asNames) section.Int(++iStep).C80(s).Float(0.0f).Int(0).Int(0);
        return BinaryFixture(sName, false, bCompressed, [&](BinaryWriter& w) {
            WQUbyteArray aubSection;
            aubSection.Allocate(static_cast<int>(section.Size()), -1, true);
            std::memcpy(aubSection.GetPtr(), section.m_bytes.data(), section.Size());
            WQUbyteArray aubPacked;
            if (bCompressed) { ASSERT_TRUE(WQCompressArray(aubSection, &aubPacked)); }
            const WQUbyteArray& aubData = bCompressed ? aubPacked : aubSection;
            // The int with the unpacked size, written before compressed data, belongs to the data
            // size.
            const int iDataSize = aubData.GetNumItems() + (bCompressed ? 4 : 0);
            w.Int(1013).Int(1).Int(96).Int(iDataSize).C80("moves").Int(0).Int(static_cast<int>(asNames.size()));
            if (bCompressed) w.Int(aubSection.GetNumItems());
            w.Bytes(aubData.GetPtr(), static_cast<size_t>(aubData.GetNumItems())).Int(-999);
        });
    }
};

TEST_F(WQFRepairedTextWarningsTest, OneWarningPerBlockNamesTheCountAndTheFirstPlace)
{
    // The names lie at offset 4 of each 96-byte step; the section follows the file's header
    // (16 bytes, 24 compressed) and the block's 104.
    for (bool bCompressed : {false, true})
    {
        SCOPED_TRACE(bCompressed ? "compressed" : "plain");
        ClearMessages();
        // The second step starts at byte 96, so its name lies at offset 100. The sequences add up
        // to 4: one stray byte, one three-byte sequence cut off after two bytes, which counts
        // once, and two stray bytes.
        const std::string sPath = TransformationFile("names.wqf", bCompressed, {"fine", "bad\x85", "also\xE2\x82", "bad\x85\x85"});
        std::unique_ptr<WQFParser> pParser = ParsedFile(sPath);
        ASSERT_TRUE(pParser) << AllMessages();
        auto* pBlock = ReadBack<WQFTransformationBlock>(pParser.get(), WQF_BLOCK_TRANSFORMATIONS, 1);
        ASSERT_NE(nullptr, pBlock);
        // 24 + 104 = 128 for the compressed file and 16 + 104 = 120 for the plain one.
        const std::string sSection = bCompressed ? "128" : "120";
        EXPECT_TRUE(Logged("3 texts of a block are not valid UTF-8, the first at offset 100 of the data section at byte " + sSection +
                           ", 4 invalid sequence(s) read as U+FFFD."))
            << AllMessages();
        EXPECT_EQ(1u, Warnings()) << AllMessages();
    }

    // Text files name the line; each block warns for its own texts.
    ClearMessages();
    WriteText(Path("a.wqf"), "*WQF-1.00\n*TRANSFORMATIONS 4\n%STEP 1\n%STEPNAME \"a\x85\"\n1 0 0\n0 1 0\n0 0 1\n5 6 7\n"
                             "%STEP 2\n%STEPNAME \"b\x85\"\n1 0 0\n0 1 0\n0 0 1\n5 6 7\n"
                             "*TRANSFORMATIONS 5\n%STEP 1\n%STEPNAME \"c\x85\"\n1 0 0\n0 1 0\n0 0 1\n5 6 7\n");
    std::unique_ptr<WQFParser> pAscii = ParsedFile(Path("a.wqf"));
    ASSERT_TRUE(pAscii) << AllMessages();
    const size_t nParse = Warnings();
    // Parsing may already warn, but no more than once for each of the two blocks.
    EXPECT_LE(nParse, 2u) << AllMessages();
    ClearMessages();
    ASSERT_NE(nullptr, ReadBack<WQFTransformationBlock>(pAscii.get(), WQF_BLOCK_TRANSFORMATIONS, 4));
    ASSERT_NE(nullptr, ReadBack<WQFTransformationBlock>(pAscii.get(), WQF_BLOCK_TRANSFORMATIONS, 5));
    EXPECT_TRUE(Logged("2 texts of a block are not valid UTF-8, the first in line 4, 2 invalid sequence(s) read as U+FFFD."))
        << AllMessages();
    // A block with a single broken text names its line without a count of texts.
    EXPECT_TRUE(Logged("text in line 17 is not valid UTF-8, 1 invalid sequence(s) read as U+FFFD.")) << AllMessages();
    EXPECT_EQ(2u, Warnings()) << AllMessages();
}

}  // namespace
