// Each kind of record a compressed legacy block makes many of counts against the decompression
// bound by the memory it really takes: a bound that holds the block's section and a little less
// than twice what its records take is refused, one with room for them reads.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WQFBlockRoundTrip.h"
#include "WQFRecordKinds.h"

extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

constexpr int kNumRecords = 3000;
// Bytes a read leaves allocated that belong to no record.
constexpr long long kBookkeeping = 1024;

struct Kind
{
    const char* szName;
    WQFBlockType type;
    // Writes a file of one block of kNumRecords records into the path, compressed or not.
    std::function<bool(const std::string&, bool)> write;
};

// Writes the one block make builds, with the legacy writer.
std::function<bool(const std::string&, bool)> Written(std::function<WQFBlock*(WQFParser*)> make)
{
    return [make](const std::string& sPath, bool bCompressed) { return wqfkinds::WriteOneBlock(sPath, bCompressed, make); };
}

std::vector<Kind> Kinds()
{
    using namespace wqfkinds;
    constexpr int n = kNumRecords;
    return {
        {"states", WQF_BLOCK_OSTRIXSTATEINFO,
         Written([](WQFParser* p) { return States(p, n, u"A state with a name of some length"); })},
        {"result steps", WQF_BLOCK_OSTRIXSCALAR, Written([](WQFParser* p) { return ResultSteps(p, n); })},
        {"geometry steps", WQF_BLOCK_OSTRIXGEOMETRY, Written([](WQFParser* p) { return GeometrySteps(p, n, 2); })},
        {"plot series", WQF_BLOCK_2DPLOTSERIES, Written([](WQFParser* p) { return PlotSeries(p, n, PlotFill::Names); })},
        {"plot variables", WQF_BLOCK_2DPLOTDATA,
         Written([](WQFParser* p) { return PlotVariables(p, n, PlotFill::Names); })},
        {"cross sections", WQF_BLOCK_CROSSECTIONS, Written([](WQFParser* p) { return Crossections(p, n, {0.01f}); })},
        {"directions", WQF_BLOCK_DIRECTIONS, Written([](WQFParser* p) { return Directions(p, n); })},
        {"element groups", WQF_BLOCK_ELEMENTS, Written([](WQFParser* p) { return ElementGroups(p, n); })},
        // Empty steps: no writer, by hand.
        {"transformation steps", WQF_BLOCK_TRANSFORMATIONS,
         [](const std::string& sPath, bool bCompressed) { return WriteTransformationSteps(sPath, bCompressed, n, 0); }},
    };
}

class WQFRecordChargesTest : public wqftest::WQFBlockTest
{
protected:
    // Parses the file under the bound and reads its one block; *pllRecords gets the bytes the
    // read left allocated beyond the section's buffer.
    bool ParseAndRead(const std::string& sPath, WQFBlockType type, long long llBound, long long llSection,
                      long long* pllRecords = nullptr)
    {
        auto pParser = std::make_unique<WQFParser>(WQString(sPath.c_str()));
        pParser->SetDecompressionBound(llBound);
        if (!pParser->ParseFile(nullptr)) return false;
        WQFBlock* pBlock = pParser->GetBlock(type, 1);
        if (!pBlock) return false;
        const long long llBefore = static_cast<long long>(__sanitizer_get_current_allocated_bytes());
        const bool bRead = pBlock->ReadBlock();
        if (pllRecords)
            *pllRecords = static_cast<long long>(__sanitizer_get_current_allocated_bytes()) - llBefore - llSection;
        return bRead;
    }
};

TEST_F(WQFRecordChargesTest, EveryKindOfRecordIsChargedByTheMemoryItTakes)
{
    if (!__sanitizer_get_current_allocated_bytes) GTEST_SKIP() << "needs the sanitizer allocator to measure";
    for (const Kind& kind : Kinds())
    {
        SCOPED_TRACE(kind.szName);
        const std::string sPlain = Path(std::string(kind.szName) + "-plain.wqf");
        const std::string sPacked = Path(std::string(kind.szName) + "-packed.wqf");
        ASSERT_TRUE(kind.write(sPlain, false)) << AllMessages();
        ASSERT_TRUE(kind.write(sPacked, true)) << AllMessages();
        // What the section decompresses to: the data section of the plain file.
        long long llSection = 0;
        {
            WQFParser parser(WQString(sPlain.c_str()));
            ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
            ASSERT_NE(nullptr, parser.GetBlock(kind.type, 1));
            llSection = parser.GetBlock(kind.type, 1)->GetDataSize();
        }
        long long llRecords = 0;
        ASSERT_TRUE(ParseAndRead(sPacked, kind.type, 1LL << 40, llSection, &llRecords)) << AllMessages();
        ASSERT_GT(llRecords, llSection / 2);
        ClearMessages();
        // The parser's own note of the charge is no record: a little room for it.
        EXPECT_FALSE(ParseAndRead(sPacked, kind.type, llSection + 2 * (llRecords - kBookkeeping) - 1, llSection));
        EXPECT_TRUE(Logged("take more than")) << AllMessages();
        ClearMessages();
        // Charged at most twice what the records take.
        EXPECT_TRUE(ParseAndRead(sPacked, kind.type, llSection + 4 * llRecords + 4096, llSection)) << AllMessages();
    }
}

}  // namespace
