// Small legacy files whose counts promise far more than they hold: each is refused with its
// block's message before anything is made for the counts, and the texts and lists they make
// cost memory in proportion to what they hold, not to its square.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "WQFBlockRoundTrip.h"
#include "WQOCompress.h"
#include "WQOWQFCrossections.h"
#include "WQOLegacyAPIProperties.h"
#include "WQOWQFNodeBlock.h"
#include "WQOWQFOstrixGeometryBlock.h"
#include "WQOWQFOstrixStateInfoBlock.h"
#include "WQOWQFPropertiesBlock.h"
#include "WQOWQFResultBlock.h"
#include "WQOWQFResultStepBlock.h"
#include "WQOWQFTextureBlock.h"

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                          void (*)(const volatile void*)) __attribute__((weak));

namespace {

using wqftest::BinaryWriter;

// The largest single allocation and the bytes allocated in all while a meter lives, seen
// through the sanitizer allocator's hooks; without a sanitizer nothing is measured.
class AllocationMeter
{
public:
    AllocationMeter()
    {
        s_largest = 0;
        s_total = 0;
        s_bOn = Installed();
    }
    ~AllocationMeter() { s_bOn = false; }

    static bool Installed()
    {
        static const bool bInstalled = __sanitizer_install_malloc_and_free_hooks &&
                                       __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
        return bInstalled;
    }
    size_t Largest() const { return s_largest; }
    size_t Total() const { return s_total; }

private:
    static void OnMalloc(const volatile void*, size_t iSize)
    {
        if (!s_bOn.load(std::memory_order_relaxed)) return;
        s_total += iSize;
        size_t iLargest = s_largest.load(std::memory_order_relaxed);
        while (iSize > iLargest && !s_largest.compare_exchange_weak(iLargest, iSize)) {}
    }
    static void OnFree(const volatile void*) {}

    static inline std::atomic<bool> s_bOn{false};
    static inline std::atomic<size_t> s_largest{0};
    static inline std::atomic<size_t> s_total{0};
};

constexpr size_t kMiB = 1024 * 1024;

// A bzip2 stream of the bytes, which repeat a short pattern.
std::vector<unsigned char> Compressed(const std::vector<unsigned char>& aubBytes)
{
    std::vector<unsigned char> aubPacked(aubBytes.size() / 10 + 1024);
    unsigned uiLen = static_cast<unsigned>(aubPacked.size());
    EXPECT_TRUE(WQCompressBuffer(aubPacked.data(), &uiLen, aubBytes.data(), static_cast<unsigned>(aubBytes.size())));
    aubPacked.resize(uiLen);
    return aubPacked;
}

using WQFBoundedCostTest = wqftest::WQFBlockTest;
using wqftest::HostileBinaryCase;

TEST_F(WQFBoundedCostTest, BinaryCountsTheFileDoesNotHoldAreRefusedBeforeAnythingIsMade)
{
    const char* szBeyondFile = "Illegal data section size found.";
    const char* szPolygons = "More polygons than polygon node references in the header.";
    // *INDEXEDFACESET: sizes, node block, description, colour, with IDs, polygons, references,
    // part ID, mapping; then the data section and the end marker.
    auto faceSet = [](int iDataSize, int iNumPolygons, int iNumConnects, std::function<void(BinaryWriter&)> data) {
        return [=](BinaryWriter& w) {
            w.Int(1006).Int(1).Int(124).Int(iDataSize).Int(1).C80("").Float(-1).Float(0).Float(0).Int(0);
            w.Int(iNumPolygons).Int(iNumConnects).Int(-1).Int(0);
            data(w);
            w.Int(-999);
        };
    };
    const HostileBinaryCase cases[] = {
        {"face set: 50 million polygons over one reference", false,
         faceSet(4, 50000000, 1, [](BinaryWriter& w) { w.Int(-1); }), szPolygons},
        {"face set: the same, compressed (stored raw)", true,
         faceSet(8, 50000000, 1, [](BinaryWriter& w) { w.Int(-1).Int(-1); }), szPolygons},
        {"face set: more references than a block may hold", true,
         faceSet(8, 1, 20000000, [](BinaryWriter& w) { w.Int(-1).Int(-1); }), "Too many values in block"},
        {"face set: references beyond the data section", false,
         faceSet(4, 1, 1000, [](BinaryWriter& w) { w.Int(-1); }), "smaller than the items its header announces"},
        // *OSTRIXSCALAR: 92-byte header (sizes, name, step count) announcing 200,000 steps in a data
        // section of 18.4 MB that the file does not have.
        {"scalar steps: data section beyond the file", false,
         [](BinaryWriter& w) { w.Int(1010).Int(1).Int(92).Int(18400000).C80("s").Int(200000).Int(1).Int(-999); },
         szBeyondFile},
        // *ELEMENTS: 112-byte header (sizes, node block, description, colour, with IDs, group count)
        // announcing 200,000 groups in 1.6 MB the file does not have.
        {"elements: data section beyond the file", false,
         [](BinaryWriter& w) {
             w.Int(1007).Int(1).Int(112).Int(1600000).Int(1).C80("").Float(-1).Float(0).Float(0).Int(0).Int(200000);
             w.Int(1).Int(-999);
         },
         szBeyondFile},
        // *TEXTURES: 96-byte header (sizes, name, width, height) of a size whose bytes overflow.
        {"texture: 2147483647 x 2147483647 pixels", false,
         [](BinaryWriter& w) { w.Int(1020).Int(1).Int(96).Int(12).C80("t").Int(0x7FFFFFFF).Int(0x7FFFFFFF).Int(0).Int(0).Int(0).Int(-999); },
         "Illegal texture size: 2147483647 x 2147483647"},
        // *2DPLOTDATA, compressed (its data stored raw): 96-byte header whose name, variable and
        // row counts all read 2^26.
        {"plot data: 2^26 variables of 2^26 rows", true,
         [](BinaryWriter& w) {
             w.Int(1034).Int(1).Int(96).Int(64);
             for (int i = 0; i < 22; ++i) w.Int(1 << 26);
             w.Int(-1);
             for (int i = 0; i < 15; ++i) w.Int(1 << 26);
             w.Int(-999);
         },
         "The data section is smaller than the items its header announces."},
        // *OSTRIXGEOMETRY: 92-byte header announcing 200,000 steps.
        {"geometry steps: data section beyond the file", false,
         [](BinaryWriter& w) { w.Int(1008).Int(1).Int(92).Int(40000000).C80("g").Int(200000).Int(1).Int(-999); },
         szBeyondFile},
    };
    for (const HostileBinaryCase& c : cases)
    {
        SCOPED_TRACE(c.szName);
        ClearMessages();
        const std::string sPath = BinaryFixture("counts.wqf", false, c.bCompressed, c.build);
        AllocationMeter meter;
        EXPECT_FALSE(ParseAndRead(sPath));
        EXPECT_LT(meter.Largest(), kMiB);
        EXPECT_LT(meter.Total(), 4 * kMiB);
        EXPECT_TRUE(Logged(c.szMessage)) << AllMessages();
    }
}

// A compressed section holds as many records as its decompressed bytes do, whatever the size of
// the file: for each kind, records of zeros that fill their section whole are read, and one byte
// less is refused before anything is made for the count.
TEST_F(WQFBoundedCostTest, CompressedRecordsAreBoundedByTheirDecompressedBytes)
{
    struct Kind
    {
        const char* szName;
        int iRecordBytes;
        // The block's code, ID and header record, for a data section of that size.
        std::function<void(BinaryWriter&, int iDataSize)> header;
        // The records of zeros but for what a record must hold to be read.
        std::function<std::vector<unsigned char>(int iNumRecords)> records;
    };
    auto zeros = [](int iRecordBytes) {
        return [=](int n) { return std::vector<unsigned char>(static_cast<size_t>(n) * iRecordBytes, 0); };
    };
    // Records that start with their own size.
    auto sized = [](int iRecordBytes) {
        return [=](int n) {
            std::vector<unsigned char> aub(static_cast<size_t>(n) * iRecordBytes, 0);
            for (int i = 0; i < n; ++i) std::memcpy(&aub[static_cast<size_t>(i) * iRecordBytes], &iRecordBytes, 4);
            return aub;
        };
    };
    constexpr int kCount = 120000;
    const Kind kinds[] = {
        {"cross sections", 12, [](BinaryWriter& w, int d) { w.Int(1028).Int(1).Int(12).Int(d).Int(kCount); }, sized(12)},
        {"states", 100, [](BinaryWriter& w, int d) { w.Int(1031).Int(1).Int(12).Int(d).Int(kCount); }, sized(100)},
        {"steps", 104, [](BinaryWriter& w, int d) { w.Int(1008).Int(1).Int(92).Int(d).C80("g").Int(kCount); }, zeros(104)},
        {"set item blocks", 12,
         [](BinaryWriter& w, int d) { w.Int(1033).Int(1).Int(112).Int(d).Int(1).C80("").Int(4).Int(1).Int(kCount).Int(-1).Int(0); },
         sized(12)},
    };
    for (const Kind& kind : kinds)
    {
        for (const int iShort : {0, 1})
        {
            SCOPED_TRACE(std::string(kind.szName) + (iShort ? ", one byte short" : ", whole"));
            ClearMessages();
            std::vector<unsigned char> aubSection = kind.records(kCount);
            aubSection.resize(aubSection.size() - iShort);
            const int iSectionSize = static_cast<int>(aubSection.size());
            const std::vector<unsigned char> aubPacked = Compressed(aubSection);
            const std::string sPath = BinaryFixture("records.wqf", false, true, [&](BinaryWriter& w) {
                kind.header(w, 4 + static_cast<int>(aubPacked.size()));
                w.Int(iSectionSize).Bytes(aubPacked.data(), aubPacked.size()).Int(-999);
            });
            ASSERT_LT(ReadText(sPath).size(), static_cast<size_t>(kCount));
            AllocationMeter meter;
            const bool bRead = ParseAndRead(sPath);
            EXPECT_EQ(iShort == 0, bRead) << AllMessages();
            if (iShort)
            {
                EXPECT_TRUE(Logged("The data section is smaller than the items its header announces.")) << AllMessages();
                // The section and bzip2's own 3.6 MB; nothing for the records.
                EXPECT_LT(meter.Total(), static_cast<size_t>(iSectionSize) + 5 * kMiB);
            }
        }
    }
}

// A record of a compressed section may stand for many times its bytes in memory: a file whose
// cross sections would take more than the decompression bound (256 MiB for a small file) leaves
// beside its sections is refused before they are made, though its section of 12-byte records
// decompresses to far less.
TEST_F(WQFBoundedCostTest, RecordsOfCompressedSectionsCountTheirMemoryAgainstTheBound)
{
    // Counted at twice their size, for what the allocator adds.
    const int iCount = static_cast<int>((128LL << 20) / static_cast<long long>(sizeof(WQFCrossectionData))) + 1;
    std::vector<unsigned char> aubSection(static_cast<size_t>(iCount) * 12, 0);
    for (int i = 0; i < iCount; ++i) aubSection[static_cast<size_t>(i) * 12] = 12;
    const std::vector<unsigned char> aubPacked = Compressed(aubSection);
    const std::string sPath = BinaryFixture("sections.wqf", false, true, [&](BinaryWriter& w) {
        w.Int(1028).Int(1).Int(12).Int(4 + static_cast<int>(aubPacked.size())).Int(iCount);
        w.Int(static_cast<int>(aubSection.size())).Bytes(aubPacked.data(), aubPacked.size()).Int(-999);
    });
    AllocationMeter meter;
    EXPECT_FALSE(ParseAndRead(sPath));
    EXPECT_LT(meter.Total(), aubSection.size() + 5 * kMiB);
    EXPECT_TRUE(Logged("The records of the compressed data sections of the file, at twice their memory together with what "
                       "the sections decompress to, take more than the decompression bound of 268435456 bytes (4096 times "
                       "the size of the file, at least 256 MiB). For a trusted file the bound can be raised with "
                       "WQFParser::SetDecompressionBound.\nBlock Type: *CROSSECTIONS. ID: 1"))
        << AllMessages();
}

// The reader's case: 150,000 property values of one constant, compressed into a file of far fewer
// bytes than values, read whole with every value as written.
TEST_F(WQFBoundedCostTest, AWellCompressedPropertyBlockReadsWhole)
{
    constexpr int kValues = 150000;
    const std::string sPath = WriteBlocks(wqftest::Form::Compressed, [&](WQFParser* p) {
        auto* pBlock = new WQFPropertiesBlock(p, 1);
        WQLegacyPropertyGroupAPI* pGroup = pBlock->GetPropertyGroup();
        pGroup->SetClassType(WQ_CT_VIEW_SETTINGS);
        pGroup->SetContext(0, 7);
        for (int i = 0; i < kValues; ++i) pGroup->SetFloat(1 + i % 1000, 0.25f, false);
        p->AddBlock(pBlock);
    });
    ASSERT_LT(ReadText(sPath).size(), static_cast<size_t>(kValues));
    std::unique_ptr<WQFParser> pParser = ParsedFile(sPath);
    ASSERT_TRUE(pParser) << AllMessages();
    auto* pBlock = dynamic_cast<WQFPropertiesBlock*>(pParser->GetBlock(0));
    ASSERT_NE(nullptr, pBlock);
    ASSERT_TRUE(pBlock->ReadBlock()) << AllMessages();
    const WQLegacyPropertyGroupAPI* pGroup = pBlock->GetPropertyGroup();
    ASSERT_EQ(kValues, pGroup->GetNumValues());
    int iUnequal = 0;
    for (int i = 0; i < kValues; ++i)
    {
        const WQPropertyValue* pValue = pGroup->GetValueByIndex(i);
        if (pValue->GetID() != 1 + i % 1000 || pValue->GetFloat() != 0.25f) ++iUnequal;
    }
    EXPECT_EQ(0, iUnequal);
}

// Twelve steps list ID 11 and the range 1-1500 twelve times: the lists are read, and the
// description of the block lists every ID of its first steps, built in memory proportional to
// its length.
TEST_F(WQFBoundedCostTest, LongIdListsAreReadAndDescribedInLinearMemory)
{
    std::string sSteps;
    for (int i = 1; i <= 12; ++i)
    {
        sSteps += "%STEP " + std::to_string(i) + "\n11";
        for (int k = 0; k < 12; ++k) sSteps += ", 1-1500";
        sSteps += "\n";
    }
    const std::string asBlocks[] = {
        "*OSTRIXSCALAR 7\n%NAME \"s\"\n" + sSteps,
        "*OSTRIXTRANSFORMATION 7\n" + sSteps,
        "*OSTRIXGEOMETRY 7\n%ELEMENTS\n" + sSteps,
    };
    for (const std::string& sBlock : asBlocks)
    {
        SCOPED_TRACE(sBlock.substr(0, 30));
        ClearMessages();
        WriteText(Path("list.wqf"), "*WQF-1.00\n" + sBlock);
        std::unique_ptr<WQFParser> pParser = ParsedFile(Path("list.wqf"));
        ASSERT_TRUE(pParser) << AllMessages();
        WQFBlock* pBlock = pParser->GetBlock(0);
        ASSERT_TRUE(pBlock->ReadBlock()) << AllMessages();
        WQString sDescription;
        {
            AllocationMeter meter;
            sDescription = pBlock->GetDescription();
            // A text copied whole for each ID would take 5 GB.
            EXPECT_LT(meter.Total(), 16 * kMiB);
        }
        const std::string s = sDescription.AsMultiByte();
        EXPECT_NE(std::string::npos, s.find("\n11, 1, 2, 3, ")) << s.substr(0, 400);
        EXPECT_NE(std::string::npos, s.find(", 1499, 1500, 1, 2, ")) << s.substr(0, 400);
        EXPECT_NE(std::string::npos, s.find(", 1499, 1500, ", s.size() - 20)) << s.substr(s.size() - 200);
    }
}

// The IDs ranges stand for are counted over every list of the file, and a block read again
// gives back the IDs of its last reading. The lists grow geometrically as ranges fill them.
TEST_F(WQFBoundedCostTest, RangesOfAllListsOfASmallFileNameAtMost250000IDs)
{
    WriteText(Path("ranges.wqf"), "*WQF-1.00\n*OSTRIXSCALAR 7\n%STEP 1\n1-60000\n%STEP 2\n1-60000\n"
                                  "*OSTRIXVECTOR 8\n%STEP 1\n5, 1-80000\n"
                                  "*OSTRIXDISPLACEMENT 9\n%STEP 1\n1-60000\n");
    std::unique_ptr<WQFParser> pParser = ParsedFile(Path("ranges.wqf"));
    ASSERT_TRUE(pParser) << AllMessages();
    WQFBlock* pScalar = pParser->GetBlock(WQF_BLOCK_OSTRIXSCALAR, 7);
    WQFBlock* pVector = pParser->GetBlock(WQF_BLOCK_OSTRIXVECTOR, 8);
    WQFBlock* pDisplacement = pParser->GetBlock(WQF_BLOCK_OSTRIXDISPLACEMENT, 9);
    ASSERT_TRUE(pScalar && pVector && pDisplacement);
    for (int i = 0; i < 3; ++i)
    {
        AllocationMeter meter;
        ASSERT_TRUE(pScalar->ReadBlock()) << AllMessages();
        // Two lists of 60,000 IDs that double; grown 1024 IDs at a time they would take 14 MB.
        EXPECT_LT(meter.Total(), 4 * kMiB);
        pScalar->FreeData();
    }
    ASSERT_TRUE(pScalar->ReadBlock()) << AllMessages();
    ASSERT_TRUE(pVector->ReadBlock()) << AllMessages();
    EXPECT_FALSE(pDisplacement->ReadBlock());
    EXPECT_TRUE(Logged("The ranges of the ID lists in the file name more than 250000 IDs, at '1-60000'.")) << AllMessages();
    // Reading a block again takes no more than its first reading.
    pVector->FreeData();
    EXPECT_TRUE(pVector->ReadBlock()) << AllMessages();
}

// A description block of many short lines keeps every line, put together in linear memory.
TEST_F(WQFBoundedCostTest, ManyLineTextsAreJoinedInLinearMemory)
{
    std::string sLines;
    for (int i = 0; i < 20000; ++i) sLines += "x\n";
    WriteText(Path("text.wqf"), "*WQF-1.00\n*DESCRIPTION 1\n%BEGIN\n" + sLines + "%END\n*INTERNALSTRING 2\n" + sLines);
    AllocationMeter meter;
    std::unique_ptr<WQFParser> pParser = ParsedFile(Path("text.wqf"));
    ASSERT_TRUE(pParser) << AllMessages();
    WQFBlock* pText = pParser->GetBlock(WQF_BLOCK_INTERNALSTRING, 2);
    ASSERT_TRUE(pText && pText->ReadBlock()) << AllMessages();
    EXPECT_LT(meter.Total(), 32 * kMiB);
    EXPECT_EQ(sLines.size(), static_cast<size_t>(static_cast<WQFInternalStringBlock*>(pText)->GetText().Length()));
}

// All-zero steps are ordinary in real results and bzip2 shrinks them by far more than 256
// times: a lattice of 8,000 nodes with 200 zero vector steps decompresses to more than 16 MiB,
// over 900 times the size of its file, and every block of it reads.
TEST_F(WQFBoundedCostTest, ZeroStepsOfALatticeReadWhole)
{
    constexpr int kSide = 20;
    constexpr int kNodes = kSide * kSide * kSide;
    constexpr int kSteps = 200;
    std::vector<float> afNodes;
    for (int i = 0; i < kNodes; ++i)
        for (int v : {i % kSide, (i / kSide) % kSide, i / (kSide * kSide)}) afNodes.push_back(0.5f * v);
    WQVectorArray aZeros;
    for (int i = 0; i < kNodes; ++i) aZeros.Append(WQVector(0, 0, 0));
    const std::string sPath = WriteBlocks(wqftest::Form::Compressed, [&](WQFParser* p) {
        auto* pNodes = new WQFNodeBlock(p, 1);
        pNodes->SetNodes(afNodes.data(), kNodes, nullptr);
        p->AddBlock(pNodes);
        auto* pSteps = new WQFOstrixVectorBlock(p, 1);
        for (int s = 1; s <= kSteps; ++s)
        {
            auto* pResult = new WQFResultBlock(p, s);
            pResult->SetDimension(3);
            pResult->SetMapping(WQF_RESULTS_PER_NODE);
            pResult->SetMapToBlockID(1);
            pResult->SetResults(aZeros, nullptr);
            p->AddBlock(pResult);
            pSteps->AddStep(wqfsample::Step(s, {s}));
        }
        p->AddBlock(pSteps);
    });
    const size_t iFileSize = ReadText(sPath).size();
    const size_t iInflated = static_cast<size_t>(kSteps + 1) * 12 * kNodes;
    ASSERT_GT(iInflated, 16 * kMiB);
    ASSERT_GT(iInflated, 256 * iFileSize);
    std::unique_ptr<WQFParser> pParser = ParsedFile(sPath);
    ASSERT_TRUE(pParser) << AllMessages();
    ASSERT_EQ(kSteps + 2, pParser->GetTotalNumBlocks());
    for (int i = 0; i < pParser->GetTotalNumBlocks(); ++i)
    {
        WQFBlock* pBlock = pParser->GetBlock(i);
        ASSERT_TRUE(pBlock->ReadBlock()) << i << "\n" << AllMessages();
        pBlock->FreeData();
    }
}

// A file whose compressed sections announce more than the bound is refused as a whole by the
// first pass, before anything is decompressed, with the block, the bound and how to raise it
// named; one just at the bound parses. A bound the caller sets takes the place of the one that
// follows the file's size.
TEST_F(WQFBoundedCostTest, CompressedSectionsBeyondTheBoundAreRefusedBeforeAnyBlockIsRead)
{
    // *NODES blocks whose data sections announce these decompressed sizes, each with a payload
    // of four bytes that is never decompressed.
    auto nodes = [](std::vector<int> aiSizes) {
        return [=](BinaryWriter& w) {
            for (size_t i = 0; i < aiSizes.size(); ++i)
            {
                w.Int(1001).Int(static_cast<int>(i) + 1).Int(16).Int(8).Int(0).Int(aiSizes[i] / 12);
                w.Int(aiSizes[i]).Bytes("BZh9", 4).Int(-999);
            }
        };
    };
    constexpr int kMiB100 = 100 << 20;
    constexpr int kMiB128 = 128 << 20;
    constexpr int kMiB56 = 56 << 20;
    constexpr int kMiB512 = 512 << 20;
    constexpr long long kGiB = 1LL << 30;
    const std::string sDefault = "the decompression bound of 268435456 bytes (4096 times the size of the file, at least 256 MiB)";
    const std::string sSet = "the decompression bound of 1073741824 bytes, as set";
    const std::string sRaise = ". For a trusted file the bound can be raised with WQFParser::SetDecompressionBound.\nBlock Type: *NODES.";
    struct Case
    {
        const char* szName;
        long long llBound;
        std::function<void(BinaryWriter&)> build;
        std::string sMessage;  // empty: the file parses
    };
    const Case cases[] = {
        {"sections of 256 MiB in all", 0, nodes({kMiB100, kMiB100, kMiB56}), ""},
        {"sections of 256 MiB and one byte in all", 0, nodes({kMiB100, kMiB100, kMiB56 + 1}),
         "The compressed data sections of the file decompress to more than " + sDefault + sRaise + " ID: 3"},
        {"one section of half the bound", 0, nodes({kMiB128}), ""},
        {"one section of half the bound and one byte", 0, nodes({kMiB128 + 1}),
         "The compressed data section decompresses to 134217729 bytes, more than the 134217728 bytes one section of "
         "the file may decompress to, 1/2 of " + sDefault + sRaise + " ID: 1"},
        {"a negative bound is the default", -1, nodes({kMiB128 + 1}), "1/2 of " + sDefault},
        {"bound of 1 GiB: sections of 1 GiB in all", kGiB, nodes({kMiB512, kMiB128 * 2, kMiB128, kMiB128}), ""},
        {"bound of 1 GiB: sections of 1 GiB and one byte in all", kGiB, nodes({kMiB512, kMiB512, 1}),
         "The compressed data sections of the file decompress to more than " + sSet + sRaise + " ID: 3"},
        {"bound of 1 GiB: one section of 512 MiB and one byte", kGiB, nodes({kMiB512 + 1}),
         "more than the 536870912 bytes one section of the file may decompress to, 1/2 of " + sSet + sRaise},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        ClearMessages();
        const std::string sPath = BinaryFixture("bound.wqf", false, true, c.build);
        AllocationMeter meter;
        WQFParser parser(W(sPath));
        parser.SetDecompressionBound(c.llBound);
        const bool bParsed = parser.ParseFile(nullptr);
        EXPECT_LT(meter.Largest(), kMiB);
        EXPECT_EQ(c.sMessage.empty(), bParsed) << AllMessages();
        if (!c.sMessage.empty()) { EXPECT_TRUE(Logged(c.sMessage)) << AllMessages(); }
    }

    // A bound lowered after the first pass refuses the section when it is read, in one message
    // naming the block.
    ClearMessages();
    WQFParser parser(W(BinaryFixture("bound.wqf", false, true, nodes({kMiB128 + 1}))));
    parser.SetDecompressionBound(kGiB);
    ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
    parser.SetDecompressionBound(0);
    ClearMessages();
    EXPECT_FALSE(parser.GetBlock(WQF_BLOCK_NODES, 1)->ReadBlock());
    EXPECT_EQ(1u, Messages().size()) << AllMessages();
    EXPECT_TRUE(Logged("The compressed data section decompresses to 134217729 bytes")) << AllMessages();
    EXPECT_TRUE(Logged(sRaise + " ID: 1")) << AllMessages();
    // Reset gives the default bound back.
    parser.SetDecompressionBound(kGiB);
    parser.Reset();
    EXPECT_EQ(0, parser.GetDecompressionBound());
}

// A lattice of 64,000 nodes with 3,000 all-zero vector steps, as a real analysis writes it:
// about 400 kB that decompress to 2.3 GB, more than 4,096 times its size. It is refused whole
// by default; a caller that trusts it with 4 GiB parses it whole and reads its blocks as they
// were written. The writer compresses every zero step to the same bytes, so the steps are
// compressed once and repeated; bench_wqf_legacy_limits reads the writer's own file whole.
TEST_F(WQFBoundedCostTest, AVeryCompressibleLatticeIsReadUnderARaisedBound)
{
    constexpr int kSide = 40;
    constexpr int kNodes = kSide * kSide * kSide;
    constexpr int kSteps = 3000;
    constexpr int kSection = 12 * kNodes;
    std::vector<float> afNodes;
    for (int i = 0; i < kNodes; ++i)
        for (int v : {i % kSide, (i / kSide) % kSide, i / (kSide * kSide)}) afNodes.push_back(0.25f * v);
    const std::string sPath = WriteBlocks(wqftest::Form::Compressed, [&](WQFParser* p) {
        auto* pNodes = new WQFNodeBlock(p, 1);
        pNodes->SetNodes(afNodes.data(), kNodes, nullptr);
        p->AddBlock(pNodes);
        auto* pSteps = new WQFOstrixVectorBlock(p, 1);
        for (int s = 1; s <= kSteps; ++s) pSteps->AddStep(wqfsample::Step(s, {s}));
        p->AddBlock(pSteps);
    });
    // *RESULTS of 64,000 vectors per node, as the writer writes them.
    const std::vector<unsigned char> aubZeros = Compressed(std::vector<unsigned char>(static_cast<size_t>(kSection)));
    BinaryWriter w(false);
    for (int s = 1; s <= kSteps; ++s)
    {
        w.Int(1009).Int(s).Int(28).Int(4 + static_cast<int>(aubZeros.size())).Int(3).Int(1).Int(0).Int(0).Int(kNodes);
        w.Int(kSection).Bytes(aubZeros.data(), aubZeros.size()).Int(-999);
    }
    WriteText(sPath, ReadText(sPath) + std::string(w.m_bytes.begin(), w.m_bytes.end()));
    const long long llFileSize = static_cast<long long>(ReadText(sPath).size());
    ASSERT_GT(static_cast<long long>(kSection) * (kSteps + 1), 4096 * llFileSize);

    EXPECT_FALSE(ParsedFile(sPath));
    EXPECT_TRUE(Logged("The compressed data sections of the file decompress to more than the decompression bound of " +
                       std::to_string(4096 * llFileSize) + " bytes (4096 times the size of the file"))
        << AllMessages();

    ClearMessages();
    WQFParser parser(W(sPath));
    parser.SetDecompressionBound(4LL << 30);
    ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
    ASSERT_EQ(kSteps + 2, parser.GetTotalNumBlocks());
    auto* pNodes = static_cast<WQFNodeBlock*>(parser.GetBlock(WQF_BLOCK_NODES, 1));
    ASSERT_TRUE(pNodes && pNodes->ReadBlock()) << AllMessages();
    ASSERT_EQ(kNodes, pNodes->GetNumItems());
    int iUnequal = 0;
    for (int i = 0; i < kNodes; ++i)
        iUnequal += pNodes->GetNodes()[i] != WQVector(afNodes[3 * i], afNodes[3 * i + 1], afNodes[3 * i + 2]);
    EXPECT_EQ(0, iUnequal);
    auto* pSteps = static_cast<WQFOstrixVectorBlock*>(parser.GetBlock(WQF_BLOCK_OSTRIXVECTOR, 1));
    ASSERT_TRUE(pSteps && pSteps->ReadBlock()) << AllMessages();
    EXPECT_EQ(kSteps, pSteps->GetNumSteps());
    for (int s : {1, kSteps / 2, kSteps})
    {
        auto* pResult = static_cast<WQFResultBlock*>(parser.GetBlock(WQF_BLOCK_RESULTS, s));
        ASSERT_TRUE(pResult && pResult->ReadBlock()) << s << "\n" << AllMessages();
        const WQVectorArray& aValues = pResult->GetVectorResults();
        ASSERT_EQ(kNodes, aValues.GetNumItems());
        for (int i = 0; i < kNodes; ++i) iUnequal += aValues[i] != WQVector(0, 0, 0);
        EXPECT_EQ(0, iUnequal) << s;
    }
}

// Every geometry step of 600 one-element parts lists them all as "1-600": 360,000 IDs, more
// than the file's range budget, read because each ID is a block of the file. The same ranges
// shifted to name one ID without a block stay bounded by the budget.
TEST_F(WQFBoundedCostTest, RangesOfBlocksOfTheFileReadWhateverTheirNumber)
{
    constexpr int kParts = 600;
    const std::string sPath = WriteBlocks(wqftest::Form::Ascii, [&](WQFParser* p) {
        auto* pNodes = new WQFNodeBlock(p, 1);
        pNodes->AllocateNodes(4, false);
        for (int i = 0; i < 4; ++i) pNodes->AddNode(WQVector(i % 2, i / 2, 0), -1);
        p->AddBlock(pNodes);
        const int aiQuad[] = {0, 1, 3, 2};
        for (int iPart = 1; iPart <= kParts; ++iPart)
        {
            auto* pElements = new WQFElementBlock(p, iPart);
            pElements->SetNodeBlockID(1);
            pElements->SetPartID(iPart);
            pElements->AddElements(WQFEM_QUADS, aiQuad, 1, nullptr, -1, -1);
            p->AddBlock(pElements);
        }
    });
    const std::string sParts = ReadText(sPath);
    for (const char* szRange : {"1-600", "0-599"})
    {
        SCOPED_TRACE(szRange);
        ClearMessages();
        std::string sGeometry = "*OSTRIXGEOMETRY 1\n%ELEMENTS\n";
        for (int s = 1; s <= kParts; ++s) sGeometry += "%STEP " + std::to_string(s) + "\n" + szRange + "\n";
        WriteText(Path("parts.wqf"), sParts + sGeometry);
        std::unique_ptr<WQFParser> pParser = ParsedFile(Path("parts.wqf"));
        ASSERT_TRUE(pParser) << AllMessages();
        ASSERT_LT(4 * ReadText(Path("parts.wqf")).size(), 250000u);
        auto* pGeometry = static_cast<WQFOstrixGeometryBlock*>(pParser->GetBlock(WQF_BLOCK_OSTRIXGEOMETRY, 1));
        ASSERT_TRUE(pGeometry);
        if (szRange[0] == '0')
        {
            EXPECT_FALSE(pGeometry->ReadBlock());
            EXPECT_TRUE(Logged("The ranges of the ID lists in the file name more than 250000 IDs, at '0-599'."))
                << AllMessages();
            continue;
        }
        ASSERT_TRUE(pGeometry->ReadBlock()) << AllMessages();
        ASSERT_EQ(kParts, pGeometry->GetNumSteps());
        for (int s : {0, kParts - 1})
        {
            const WQIntArray& aiIDs = pGeometry->GetGeometryStep(s)->aiElementBlockIDs;
            ASSERT_EQ(kParts, aiIDs.GetNumItems());
            EXPECT_EQ(1, aiIDs[0]);
            EXPECT_EQ(kParts, aiIDs[kParts - 1]);
        }
    }
}

}  // namespace
