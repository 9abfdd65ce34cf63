// Each kind of record a compressed legacy block makes many of counts against the decompression
// bound by the memory it really takes: a bound that holds the block's section and a little less
// than twice what its records take is refused, one with room for them reads.
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WQOWQF2DPlotBlock.h"
#include "WQFBlockRoundTrip.h"
#include "WQOCompress.h"
#include "WQOWQFCrossections.h"
#include "WQOWQFDirections.h"
#include "WQOWQFElementBlock.h"
#include "WQOWQFOstrixGeometryBlock.h"
#include "WQOWQFOstrixStateInfoBlock.h"
#include "WQOWQFResultStepBlock.h"
#include "WQOWQFTransformationBlock.h"

// Measures the memory that the records of a block take when they are read, and checks the charge
// against it. Kinds pairs block types with functions that write a file of many such records, plain
// or compressed. The test takes the section size from the plain file and measures the compressed
// one under a huge bound through ParseAndRead. It then reads that file again under a bound that is
// too small and one that is large enough. The numbers come from the sanitizer's allocator; the
// weak declaration lets the program link without it, and the test is then skipped.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

// Enough records to outweigh the fixed memory of a read, for which 1024 bytes are allowed below.
constexpr int kNumRecords = 3000;
// Bytes a read leaves allocated that belong to no record.
constexpr long long kBookkeeping = 1024;

// One row of the table the test runs through. The type is used to find the block again after
// parsing, so it has to match the block that write puts into the file.
struct Kind
{
    const char* szName;
    WQFBlockType type;
    // Writes a file of one block of kNumRecords records into the path, compressed or not.
    std::function<bool(const std::string&, bool)> write;
};

// Writes a binary file with the one block that make builds for the writer. The output file is
// created first, and the block is added to the writer before it is written. A failure of these
// steps gives false, and after a failed WriteBlock the && skips CloseOutputFile.
bool WriteWithWriter(const std::string& sPath, bool bCompressed, const std::function<WQFBlock*(WQFParser*)>& make)
{
    WQFParser writer(WQString(""));
    writer.SetOutputFileName(WQString(sPath.c_str()));
    if (!writer.CreateOutputFile(true, bCompressed)) return false;
    WQFBlock* pBlock = make(&writer);
    writer.AddBlock(pBlock);
    return pBlock->WriteBlock() && writer.CloseOutputFile();
}

// Transformation steps have no writer: a file of kNumRecords empty steps made by hand.
bool WriteTransformationSteps(const std::string& sPath, bool bCompressed)
{
    // A step is 24 ints, its number, 20 ints of name and 3 zeros, so 96 bytes. The 3000 steps make
    // a section of 288000 bytes.
    std::vector<int> aiSection;
    for (int i = 1; i <= kNumRecords; ++i)
    {
        aiSection.push_back(i);
        aiSection.insert(aiSection.end(), 20, 0);  // the name
        aiSection.insert(aiSection.end(), {0, 0, 0});  // time, no items of either kind
    }
    WQUbyteArray aubSection;
    aubSection.Allocate(static_cast<int>(4 * aiSection.size()), -1, true);
    std::memcpy(aubSection.GetPtr(), aiSection.data(), 4 * aiSection.size());
    WQUbyteArray aubPacked;
    if (bCompressed && !WQCompressArray(aubSection, &aubPacked)) return false;
    // The last int is 1 for compressed data and 0 for plain data.
    std::vector<int> aiFile = {231272, -160871, 251271, 2, 4, bCompressed ? 1 : 0};
    // Compressed data start with an int that holds the unpacked size, and the announced data size
    // includes these 4 bytes.
    const int iDataSize = bCompressed ? 4 + aubPacked.GetNumItems() : aubSection.GetNumItems();
    // Block code, block ID, header size and data size. The 96 bytes of the header are the two
    // sizes, 80 bytes of name, one more int and the number of steps.
    aiFile.insert(aiFile.end(), {1013, 1, 96, iDataSize});
    aiFile.insert(aiFile.end(), 20, 0);
    aiFile.insert(aiFile.end(), {0, kNumRecords});
    if (bCompressed) aiFile.push_back(aubSection.GetNumItems());
    FILE* pFile = std::fopen(sPath.c_str(), "wb");
    if (!pFile) return false;
    // The ints go out as they lie in memory, so the file has the byte order of this machine.
    bool bOK = std::fwrite(aiFile.data(), 4, aiFile.size(), pFile) == aiFile.size();
    const WQUbyteArray& aubData = bCompressed ? aubPacked : aubSection;
    bOK = bOK && std::fwrite(aubData.GetPtr(), 1, static_cast<size_t>(aubData.GetNumItems()), pFile) ==
                     static_cast<size_t>(aubData.GetNumItems());
    const int iEnd = -999;
    bOK = bOK && std::fwrite(&iEnd, 4, 1, pFile) == 1;
    // fclose stands first, so the file is closed even after a failed write. Its result counts as
    // well, because buffered bytes may reach the file only at this point.
    return std::fclose(pFile) == 0 && bOK;
}

std::vector<Kind> Kinds()
{
    // The builders all make kNumRecords records in a block with ID 1, the ID under which the test
    // looks the block up.
    return {
        {"states", WQF_BLOCK_OSTRIXSTATEINFO,
         [](const std::string& s, bool c) {
             return WriteWithWriter(s, c, [](WQFParser* p) {
                 auto* pBlock = new WQFOstrixStateInfoBlock(p, 1);
                 for (int i = 1; i <= kNumRecords; ++i)
                 {
                     auto* pInfo = new WQFOstrixStateInfo;
                     pInfo->iStateID = i;
                     pInfo->iStep = i;
                     // The text adds to what a state takes in memory beyond the struct itself.
                     pInfo->sName = WQString(u"A state with a name of some length");
                     pBlock->AddStateInfo(pInfo);
                 }
                 return pBlock;
             });
         }},
        {"result steps", WQF_BLOCK_OSTRIXSCALAR,
         [](const std::string& s, bool c) {
             return WriteWithWriter(s, c, [](WQFParser* p) {
                 auto* pBlock = new WQFOstrixScalarBlock(p, 1);
                 pBlock->SetName(WQString(u"Pressure"));
                 for (int i = 1; i <= kNumRecords; ++i)
                 {
                     auto* pStep = new WQFResultStepInfo;
                     pStep->iStepNumber = i;
                     pStep->iStateID = i;
                     // One ID in each step, so the array is not empty when the memory of the
                     // records is measured.
                     pStep->aiResultBlockIDs.Append(1);
                     pBlock->AddStep(pStep);
                 }
                 return pBlock;
             });
         }},
        {"geometry steps", WQF_BLOCK_OSTRIXGEOMETRY,
         [](const std::string& s, bool c) {
             return WriteWithWriter(s, c, [](WQFParser* p) {
                 auto* pBlock = new WQFOstrixGeometryBlock(p, 1);
                 for (int i = 1; i <= kNumRecords; ++i)
                 {
                     auto* pStep = new WQFOstrixGeometryStep;
                     pStep->iStepNumber = i;
                     pStep->aiElementBlockIDs.Append(2);
                     pBlock->AddStep(pStep);
                 }
                 return pBlock;
             });
         }},
        {"plot series", WQF_BLOCK_2DPLOTSERIES,
         [](const std::string& s, bool c) {
             return WriteWithWriter(s, c, [](WQFParser* p) {
                 auto* pBlock = new WQF2DPlotSeriesBlock(p, 1);
                 // The count is set first, because the names are then set by index, from 0 to
                 // kNumRecords - 1.
                 pBlock->SetNumSeries(kNumRecords);
                 for (int i = 0; i < kNumRecords; ++i) pBlock->SetSeriesName(i, WQString(u"Series"));
                 return pBlock;
             });
         }},
        {"plot variables", WQF_BLOCK_2DPLOTDATA,
         [](const std::string& s, bool c) {
             return WriteWithWriter(s, c, [](WQFParser* p) {
                 auto* pBlock = new WQF2DPlotDataBlock(p, 1);
                 pBlock->SetNumVariables(kNumRecords);
                 for (int i = 0; i < kNumRecords; ++i) pBlock->SetVariableName(i, WQString(u"Variable"));
                 return pBlock;
             });
         }},
        {"cross sections", WQF_BLOCK_CROSSECTIONS,
         [](const std::string& s, bool c) {
             return WriteWithWriter(s, c, [](WQFParser* p) {
                 auto* pBlock = new WQFCrossections(p, 1);
                 pBlock->SetNumCrossections(kNumRecords);
                 WQFloatArray afRadius;
                 afRadius.Append(0.01f);
                 for (int i = 0; i < kNumRecords; ++i)
                 {
                     // The index is the second argument here and in SetParameters, whereas
                     // SetDirection and SetSeriesName take it first.
                     pBlock->SetType(8, i);
                     pBlock->SetParameters(afRadius, i);
                 }
                 return pBlock;
             });
         }},
        {"directions", WQF_BLOCK_DIRECTIONS,
         [](const std::string& s, bool c) {
             return WriteWithWriter(s, c, [](WQFParser* p) {
                 auto* pBlock = new WQFDirections(p, 1);
                 pBlock->SetNumDirections(kNumRecords);
                 for (int i = 0; i < kNumRecords; ++i) pBlock->SetDirection(i, WQVector(1.0, 0.0, 0.0));
                 return pBlock;
             });
         }},
        {"element groups", WQF_BLOCK_ELEMENTS,
         [](const std::string& s, bool c) {
             return WriteWithWriter(s, c, [](WQFParser* p) {
                 auto* pBlock = new WQFElementBlock(p, 1);
                 pBlock->SetNodeBlockID(1);
                 pBlock->SetNodeMapping(1);
                 for (int i = 0; i < kNumRecords; ++i)
                 {
                     // One element to a group gives 3000 groups. A single group of 3000 elements
                     // would be just one record.
                     auto* pGroup = new WQFElementBlockGroup;
                     pGroup->elementType = WQFEM_HEXAHEDRONS;
                     pGroup->iNumElements = 1;
                     // A hexahedron has eight nodes, so one element needs eight entries. The
                     // groups all use the same indices 0 to 7.
                     for (int k = 0; k < 8; ++k) pGroup->aiNodes.Append(k);
                     pBlock->AddElementGroup(pGroup);
                 }
                 return pBlock;
             });
         }},
        {"transformation steps", WQF_BLOCK_TRANSFORMATIONS, WriteTransformationSteps},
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
        // Set before the parse, so that the bound is in force for both the parse and the read.
        pParser->SetDecompressionBound(llBound);
        // The result is false for a failed parse, a missing block and a failed read alike, so a
        // caller that expects a refusal has to check the log for the reason.
        if (!pParser->ParseFile(nullptr)) return false;
        WQFBlock* pBlock = pParser->GetBlock(type, 1);
        if (!pBlock) return false;
        // Taken after the parse, so the memory of parsing is left out. The second measurement is
        // made while the parser still holds the block, and the difference is what ReadBlock
        // allocated and kept.
        const long long llBefore = static_cast<long long>(__sanitizer_get_current_allocated_bytes());
        const bool bRead = pBlock->ReadBlock();
        if (pllRecords)
            *pllRecords = static_cast<long long>(__sanitizer_get_current_allocated_bytes()) - llBefore - llSection;
        return bRead;
    }
};

// Tests the charge from both sides: the small bound would let the read pass if records were
// charged too little, and the large bound would refuse it if they were charged too much.
TEST_F(WQFRecordChargesTest, EveryKindOfRecordIsChargedByTheMemoryItTakes)
{
    // Without the sanitizer the weak function has a null address, and calling it would crash.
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
        // For example, with a section of 288000 bytes and records measured at 500000, the bound
        // that must refuse is 288000 + 2 * 498976 - 1 = 1285951, and the one that must suffice is
        // 288000 + 2000000 + 4096 = 2292096.
        long long llRecords = 0;
        // A bound of 2^40 bytes is far above what these blocks need, so this read completes and
        // gives the size of the records.
        ASSERT_TRUE(ParseAndRead(sPacked, kind.type, 1LL << 40, llSection, &llRecords)) << AllMessages();
        // Makes sure the records weigh enough against the section for the two bounds below to say
        // something about their charge.
        ASSERT_GT(llRecords, llSection / 2);
        ClearMessages();
        // The parser's own note of the charge is no record: a little room for it.
        EXPECT_FALSE(ParseAndRead(sPacked, kind.type, llSection + 2 * (llRecords - kBookkeeping) - 1, llSection));
        // Shows that the read was refused because of the bound and did not fail for some other
        // reason.
        EXPECT_TRUE(Logged("take more than")) << AllMessages();
        ClearMessages();
        // Charged at most twice what the records take.
        EXPECT_TRUE(ParseAndRead(sPacked, kind.type, llSection + 4 * llRecords + 4096, llSection)) << AllMessages();
    }
}

}  // namespace
