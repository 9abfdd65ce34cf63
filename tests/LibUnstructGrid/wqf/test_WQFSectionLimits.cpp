// The limits on the data sections of legacy files: what a header may say of its section, what
// one section and all of them may decompress to against the caller's bound, together with the
// records the blocks make, and the byte counter that runs across sections.
#include <bzlib.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "WQFBlockRoundTrip.h"
#include "WQOWQFSetBlock.h"

namespace {

using wqftest::BinaryWriter;
using WQFSectionLimitsTest = wqftest::WQFBlockTest;

// A bzip2 stream of the prefix followed by llZeros zero bytes, fed in pieces so that the
// zeros never exist whole.
std::vector<unsigned char> CompressedZeros(const std::vector<unsigned char>& aubPrefix, long long llZeros)
{
    bz_stream stream{};
    EXPECT_EQ(BZ_OK, BZ2_bzCompressInit(&stream, 9, 0, 30));
    static const std::vector<char> acZeros(1 << 20, 0);
    std::vector<unsigned char> aubOut;
    char acBuffer[1 << 16];
    auto pump = [&](const char* pData, unsigned uiLen, int iAction) {
        stream.next_in = const_cast<char*>(pData);
        stream.avail_in = uiLen;
        int iResult = BZ_RUN_OK;
        do
        {
            stream.next_out = acBuffer;
            stream.avail_out = sizeof(acBuffer);
            iResult = BZ2_bzCompress(&stream, iAction);
            aubOut.insert(aubOut.end(), acBuffer, acBuffer + (sizeof(acBuffer) - stream.avail_out));
        } while (iAction == BZ_FINISH ? iResult != BZ_STREAM_END : stream.avail_in > 0);
    };
    pump(reinterpret_cast<const char*>(aubPrefix.data()), static_cast<unsigned>(aubPrefix.size()), BZ_RUN);
    for (long long llLeft = llZeros; llLeft > 0;)
    {
        const unsigned uiPiece = static_cast<unsigned>(std::min<long long>(llLeft, static_cast<long long>(acZeros.size())));
        pump(acZeros.data(), uiPiece, BZ_RUN);
        llLeft -= uiPiece;
    }
    pump(nullptr, 0, BZ_FINISH);
    BZ2_bzCompressEnd(&stream);
    return aubOut;
}

// A bzip2 stream of the item record {12, 5, 0} followed by zeros, 1 GiB and 16 bytes in all;
// made once, as compressing the zeros takes longer than the test.
const char kGibSetSection[] =
    "425a683931415926535923b8f7a3057e3a4000c2040008200050669a09aa4f53b115012d84920aabdd42a025f3141592"
    "653590e09e2df015f8e4000c0000008200030804d4642a025a90a80973141592653590e09e2df015f8e4000c00000082"
    "00030804d4642a025a90a80973141592653590e09e2df015f8e4000c0000008200030804d4642a025a90a80973141592"
    "653590e09e2df015f8e4000c0000008200030804d4642a025a90a80973141592653590e09e2df015f8e4000c00000082"
    "00030804d4642a025a90a80973141592653590e09e2df015f8e4000c0000008200030804d4642a025a90a80973141592"
    "653590e09e2df015f8e4000c0000008200030804d4642a025a90a80973141592653590e09e2df015f8e4000c00000082"
    "00030804d4642a025a90a80973141592653590e09e2df015f8e4000c0000008200030804d4642a025a90a80973141592"
    "653590e09e2df015f8e4000c0000008200030804d4642a025a90a80973141592653590e09e2df015f8e4000c00000082"
    "00030804d4642a025a90a80973141592653590e09e2df015f8e4000c0000008200030804d4642a025a90a80973141592"
    "653590e09e2df015f8e4000c0000008200030804d4642a025a90a80973141592653590e09e2df015f8e4000c00000082"
    "00030804d4642a025a90a80973141592653590e09e2df015f8e4000c0000008200030804d4642a025a90a80973141592"
    "653590e09e2df015f8e4000c0000008200030804d4642a025a90a80973141592653590e09e2df015f8e4000c00000082"
    "00030804d4642a025a90a80973141592653590e09e2df015f8e4000c0000008200030804d4642a025a90a80973141592"
    "653590e09e2df015f8e4000c0000008200030804d4642a025a90a80973141592653590e09e2df015f8e4000c00000082"
    "00030804d4642a025a90a80973141592653590e09e2df015f8e4000c0000008200030804d4642a025a90a80973141592"
    "653590e09e2df015f8e4000c0000008200030804d4642a025a90a80973141592653592fc96b8f008a534400c00000800"
    "008200030cc0529a651224362a244878bb9229c2848179584670";

std::vector<unsigned char> FromHex(const char* szHex)
{
    std::vector<unsigned char> aub;
    for (const char* p = szHex; p[0] && p[1]; p += 2)
        aub.push_back(static_cast<unsigned char>(std::stoi(std::string(p, 2), nullptr, 16)));
    return aub;
}

// A *SET block's code, ID and 112-byte header record.
void SetHeader(BinaryWriter& w, int iDataSize, int iNumItemBlocks)
{
    w.Int(1033).Int(1).Int(112).Int(iDataSize).Int(1).C80("s").Int(4).Int(1).Int(iNumItemBlocks).Int(-1).Int(0);
}

// A compressed data section: what it decompresses to, the stream, the end marker.
void CompressedSection(BinaryWriter& w, long long llInflated, const std::vector<unsigned char>& aubStream)
{
    w.Int(static_cast<int>(llInflated)).Bytes(aubStream.data(), aubStream.size()).Int(-999);
}

TEST_F(WQFSectionLimitsTest, ADataSectionSizeTheFileCannotHoldIsRefusedInEveryForm)
{
    struct Form
    {
        const char* szName;
        bool bBigEndian;
        bool bCompressed;
    };
    const Form forms[] = {{"little-endian", false, false}, {"big-endian", true, false}, {"compressed", false, true}};
    for (const Form& form : forms)
    {
        for (const int iDataSize : {-1, -2, INT_MIN, 1000})
        {
            SCOPED_TRACE(std::string(form.szName) + ", data size " + std::to_string(iDataSize));
            ClearMessages();
            const std::string sPath = BinaryFixture("size.wqf", form.bBigEndian, form.bCompressed, [&](BinaryWriter& w) {
                SetHeader(w, iDataSize, 1);
                w.Int(12).Int(5).Int(0).Int(-999);
            });
            WQFParser parser(W(sPath));
            bool bParsed = true;
            EXPECT_NO_THROW(bParsed = parser.ParseFile(nullptr));
            EXPECT_FALSE(bParsed);
            EXPECT_TRUE(Logged("Illegal data section size found.\nBlock Type: *SET. ID: 1")) << AllMessages();
        }
    }
}

// One section may decompress to half the caller's bound, up to what the format's int size field
// holds: a section of more than 1 GiB is read under a bound of LLONG_MAX and refused, naming its
// block and the limit, under 2 GiB. The set block reads its section in the first pass.
// Decompressing the 1 GiB takes 25 s on an idle core, hence its longer limit.
TEST_F(WQFSectionLimitsTest, TheCapOnOneSectionFollowsTheBoundUpToTheFormatsLimit)
{
    constexpr long long kInflated = (1LL << 30) + 16;
    const std::vector<unsigned char> aubStream = FromHex(kGibSetSection);
    const std::string sPath = BinaryFixture("gib.wqf", false, true, [&](BinaryWriter& w) {
        SetHeader(w, 4 + static_cast<int>(aubStream.size()), 1);
        CompressedSection(w, kInflated, aubStream);
    });

    WQFParser parser(W(sPath));
    parser.SetDecompressionBound(LLONG_MAX);
    ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
    auto* pSet = static_cast<WQFSetBlock*>(parser.GetBlock(WQF_BLOCK_SET, 1));
    ASSERT_TRUE(pSet);
    ASSERT_EQ(1, pSet->GetNumItemBlocks());
    EXPECT_EQ(5, pSet->GetItemBlock(0)->iBlockID);

    ClearMessages();
    WQFParser bounded(W(sPath));
    bounded.SetDecompressionBound(2LL << 30);
    EXPECT_FALSE(bounded.ParseFile(nullptr));
    EXPECT_TRUE(Logged("The compressed data section decompresses to 1073741840 bytes, more than the 1073741824 bytes one "
                       "section of the file may decompress to, 1/2 of the decompression bound of 2147483648 bytes, as "
                       "set. For a trusted file the bound can be raised with WQFParser::SetDecompressionBound.\nBlock "
                       "Type: *SET. ID: 1"))
        << AllMessages();
}

// The records a block makes and the sections read count against one bound: a node block's
// section and a cross-section block's records each read alone under a bound that does not hold
// both, in either order of reading.
TEST_F(WQFSectionLimitsTest, RecordsAndSectionsCountTogetherAgainstTheBound)
{
    constexpr int kCrossections = 20000;
    std::vector<unsigned char> aubRecords(static_cast<size_t>(kCrossections) * 12, 0);
    for (int i = 0; i < kCrossections; ++i) aubRecords[static_cast<size_t>(i) * 12] = 12;
    const std::vector<unsigned char> aubCrossStream = CompressedZeros(aubRecords, 0);
    auto crossections = [&](BinaryWriter& w) {
        w.Int(1028).Int(1).Int(12).Int(4 + static_cast<int>(aubCrossStream.size())).Int(kCrossections);
        CompressedSection(w, static_cast<long long>(aubRecords.size()), aubCrossStream);
    };
    // The least bound under which the file reads whole.
    auto leastBound = [&](const std::string& sPath) {
        long long llLow = 0, llHigh = 1LL << 30;
        while (llHigh - llLow > 1)
        {
            const long long llMid = (llLow + llHigh) / 2;
            WQFParser parser(W(sPath));
            parser.SetDecompressionBound(llMid);
            bool bRead = parser.ParseFile(nullptr);
            for (int i = 0; bRead && i < parser.GetTotalNumBlocks(); ++i) bRead = parser.GetBlock(i)->ReadBlock();
            (bRead ? llHigh : llLow) = llMid;
        }
        return llHigh;
    };
    const long long llCrossBound = leastBound(BinaryFixture("cross.wqf", false, true, crossections));
    // Nodes of zeros whose section is half of that.
    const int iNodes = static_cast<int>(llCrossBound / 24);
    const std::vector<unsigned char> aubNodeStream = CompressedZeros({}, 12LL * iNodes);
    auto nodes = [&](BinaryWriter& w) {
        w.Int(1001).Int(1).Int(16).Int(4 + static_cast<int>(aubNodeStream.size())).Int(0).Int(iNodes);
        CompressedSection(w, 12LL * iNodes, aubNodeStream);
    };
    const long long llBound = std::max(llCrossBound, leastBound(BinaryFixture("nodes.wqf", false, true, nodes)));
    ClearMessages();

    const std::string sBoth = BinaryFixture("both.wqf", false, true, [&](BinaryWriter& w) {
        nodes(w);
        crossections(w);
    });
    for (const bool bNodesFirst : {true, false})
    {
        SCOPED_TRACE(bNodesFirst ? "nodes first" : "cross sections first");
        WQFParser parser(W(sBoth));
        parser.SetDecompressionBound(llBound);
        ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
        WQFBlock* pNodes = parser.GetBlock(WQF_BLOCK_NODES, 1);
        WQFBlock* pCross = parser.GetBlock(WQF_BLOCK_CROSSECTIONS, 1);
        ASSERT_TRUE(pNodes && pCross);
        EXPECT_TRUE((bNodesFirst ? pNodes : pCross)->ReadBlock()) << AllMessages();
        ClearMessages();
        EXPECT_FALSE((bNodesFirst ? pCross : pNodes)->ReadBlock());
        EXPECT_TRUE(Logged(" take more than the decompression bound of " + std::to_string(llBound) + " bytes, as set."))
            << AllMessages();
    }
}

// The bound in force when a block is read decides for it: what the first pass counted under a
// higher bound refuses nothing, and a section beyond the lowered bound is refused in one message
// naming its block.
TEST_F(WQFSectionLimitsTest, ABoundLoweredAfterParsingDecidesForEachBlockRead)
{
    constexpr int kNodes = 1000;
    const std::vector<unsigned char> aubStream = CompressedZeros({}, 12LL * kNodes);
    const std::string sPath = BinaryFixture("lowered.wqf", false, true, [&](BinaryWriter& w) {
        w.Int(1001).Int(1).Int(16).Int(4 + static_cast<int>(aubStream.size())).Int(0).Int(kNodes);
        CompressedSection(w, 12LL * kNodes, aubStream);
        // Two sections of 200 MiB that are never decompressed.
        for (int iID : {2, 3})
        {
            w.Int(1001).Int(iID).Int(16).Int(8).Int(0).Int((200 << 20) / 12);
            w.Int(200 << 20).Bytes("BZh9", 4).Int(-999);
        }
    });
    WQFParser parser(W(sPath));
    parser.SetDecompressionBound(1LL << 30);
    ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
    parser.SetDecompressionBound(0);
    ClearMessages();
    EXPECT_TRUE(parser.GetBlock(WQF_BLOCK_NODES, 1)->ReadBlock()) << AllMessages();
    EXPECT_TRUE(Messages().empty()) << AllMessages();
    EXPECT_FALSE(parser.GetBlock(WQF_BLOCK_NODES, 2)->ReadBlock());
    ASSERT_EQ(1u, Messages().size()) << AllMessages();
    EXPECT_TRUE(Logged("The compressed data section decompresses to 209715200 bytes, more than the 134217728 bytes"))
        << AllMessages();
    EXPECT_TRUE(Logged("SetDecompressionBound.\nBlock Type: *NODES. ID: 2")) << AllMessages();
}

// Nothing resets the byte counter between the values of data sections: it passes 2 GiB.
TEST_F(WQFSectionLimitsTest, TheByteCounterRunsPastTwoGibibytes)
{
    const std::string sPath = BinaryFixture("counter.wqf", false, false, [](BinaryWriter& w) {
        SetHeader(w, 24, 1);
        w.Int(12).Int(5).Int(3).Int(1).Int(2).Int(3).Int(-999);
    });
    WQFParser parser(W(sPath));
    parser.StartByteCounterAt(INT_MAX - 8);
    ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
    auto* pSet = static_cast<WQFSetBlock*>(parser.GetBlock(WQF_BLOCK_SET, 1));
    ASSERT_TRUE(pSet && pSet->ReadBlock()) << AllMessages();
    EXPECT_EQ(3, pSet->GetItemBlock(0)->aiValues.GetNumItems());
    EXPECT_EQ(INT_MAX, parser.GetByteCounter());
}

}  // namespace
