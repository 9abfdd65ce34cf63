// What the legacy writers write, the reader reads: every block kind, empty and not, first, in the
// middle and last in its file, in every form; and files of the writers with one field changed are
// refused with a message naming the block, never with an exception.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "WQFBlockRoundTrip.h"
#include "WQFSampleBlocks.h"
#include "WQOLegacyAPIProperties.h"
#include "WQOWQFPropertiesBlock.h"

namespace {

using wqfsample::BlockKind;
using wqftest::Form;

// An empty block of each kind, with an ID no other block of the sample model has.
constexpr int kEmptyID = 40;

const std::vector<BlockKind>& EmptyKinds()
{
    static const std::vector<BlockKind> s_kinds = {
        {"*NODES", [](WQFParser* p) { p->AddBlock(new WQFNodeBlock(p, kEmptyID)); }},
        {"*INDEXEDFACESET",
         [](WQFParser* p) {
             auto* pFaces = new WQFIndexedFaceSetBlock(p, kEmptyID);
             pFaces->SetNodeBlockID(1);
             p->AddBlock(pFaces);
         }},
        {"*ELEMENTS",
         [](WQFParser* p) {
             auto* pElements = new WQFElementBlock(p, kEmptyID);
             pElements->SetNodeBlockID(1);
             p->AddBlock(pElements);
         }},
        {"*OSTRIXGEOMETRY", [](WQFParser* p) { p->AddBlock(new WQFOstrixGeometryBlock(p, kEmptyID)); }},
        {"*RESULTS",
         [](WQFParser* p) {
             auto* pResults = new WQFResultBlock(p, kEmptyID);
             pResults->SetMapping(WQF_RESULTS_PER_NODE);
             pResults->SetMapToBlockID(1);
             p->AddBlock(pResults);
         }},
        {"*OSTRIXSCALAR", [](WQFParser* p) { p->AddBlock(new WQFOstrixScalarBlock(p, kEmptyID)); }},
        {"*OSTRIXVECTOR", [](WQFParser* p) { p->AddBlock(new WQFOstrixVectorBlock(p, kEmptyID)); }},
        {"*OSTRIXDISPLACEMENT", [](WQFParser* p) { p->AddBlock(new WQFOstrixDisplacementBlock(p, kEmptyID)); }},
        {"*2DPLOTSERIES", [](WQFParser* p) { p->AddBlock(new WQF2DPlotSeriesBlock(p, kEmptyID)); }},
        {"*2DPLOTDATA", [](WQFParser* p) { p->AddBlock(new WQF2DPlotDataBlock(p, kEmptyID)); }},
        {"*INTERNALSTRING", [](WQFParser* p) { p->AddBlock(new WQFInternalStringBlock(p, kEmptyID)); }},
        {"*POSITIONRESULTS",
         [](WQFParser* p) {
             auto* pResults = new WQFPositionResultBlock(p, kEmptyID);
             pResults->SetMapToBlockID(4);
             pResults->SetMapToType(1);
             p->AddBlock(pResults);
         }},
        {"*OSTRIXPOSITIONRESULT", [](WQFParser* p) { p->AddBlock(new WQFOstrixPositionResultBlock(p, kEmptyID)); }},
        {"*CROSSECTIONS", [](WQFParser* p) { p->AddBlock(new WQFCrossections(p, kEmptyID)); }},
        {"*DIRECTIONS", [](WQFParser* p) { p->AddBlock(new WQFDirections(p, kEmptyID)); }},
        {"*OSTRIXTRANSFORMATION", [](WQFParser* p) { p->AddBlock(new WQFOstrixTransformationBlock(p, kEmptyID)); }},
        {"*OSTRIXSTATEINFO", [](WQFParser* p) { p->AddBlock(new WQFOstrixStateInfoBlock(p, kEmptyID)); }},
        {"*SET", [](WQFParser* p) { p->AddBlock(new WQFSetBlock(p, kEmptyID)); }},
        {"*ELEMENTPROPERTIES",
         [](WQFParser* p) {
             auto* pProperties = new WQFElementPropertiesBlock(p, kEmptyID);
             pProperties->SetElementBlockID(4);
             p->AddBlock(pProperties);
         }},
    };
    return s_kinds;
}

// The empty kinds their writers refuse, with the refusal: nothing is written that cannot be read.
const char* WriteRefusal(const std::string& sKeyword, Form form)
{
    // Only a binary file holds a position result without steps.
    if (sKeyword == "*OSTRIXPOSITIONRESULT")
        return form == Form::Ascii ? "A block without steps reads back as one step from an ASCII file." : nullptr;
    static const std::vector<std::pair<std::string, const char*>> s_refusals = {
        {"*OSTRIXGEOMETRY", "No steps in block"},
        {"*OSTRIXSCALAR", "No steps in block"},
        {"*OSTRIXVECTOR", "No steps in block"},
        {"*OSTRIXDISPLACEMENT", "No steps in block"},
        {"*OSTRIXTRANSFORMATION", "No steps in block"},
        {"*2DPLOTSERIES", "No series in block"},
        {"*2DPLOTDATA", "No series in block"},
        {"*POSITIONRESULTS", "No results in block"},
        {"*OSTRIXSTATEINFO", "No state info in block"},
        {"*SET", "No item blocks in block"},
        {"*ELEMENTPROPERTIES", "No property IDs in block"},
        {"*TEXTURES", "No texture data available"},
    };
    for (const auto& r : s_refusals)
        if (r.first == sKeyword) return r.second;
    return nullptr;
}

const std::vector<BlockKind>& EmptyBinaryOnlyKinds()
{
    static const std::vector<BlockKind> s_kinds = {
        {"*TEXTURES", [](WQFParser* p) { p->AddBlock(new WQFTextureBlock(p, kEmptyID)); }},
        {"*PROPERTIES",
         [](WQFParser* p) {
             auto* pBlock = new WQFPropertiesBlock(p, kEmptyID);
             pBlock->GetPropertyGroup()->SetClassType(WQ_CT_VIEW_SETTINGS);
             pBlock->GetPropertyGroup()->SetContext(0, 1);
             p->AddBlock(pBlock);
         }},
    };
    return s_kinds;
}

// Where the block under test stands among the others.
enum class Place
{
    First,
    Middle,
    Last
};

const char* PlaceName(Place place)
{
    return place == Place::First ? "first" : (place == Place::Middle ? "in the middle" : "last");
}

using BlockKey = std::pair<WQFBlockType, int>;

class WQFWrittenFilesTest : public wqftest::WQFBlockTest
{
protected:
    // The sample model in a form's file. A step block of position results read from a file
    // writes other steps than it read: it is there only as the block under test (sTested). The
    // name field of a binary file keeps no blank around a name.
    static void AddModel(WQFParser* p, Form form, const std::string& sTested, bool bWithGeometry = true)
    {
        for (const BlockKind& kind : wqfsample::WrittenKinds())
        {
            const std::string sHeader = kind.szHeader;
            if (sHeader == "*OSTRIXPOSITIONRESULT 15" && sHeader != sTested) continue;
            if (sHeader == "*OSTRIXGEOMETRY 1" && !bWithGeometry) continue;
            kind.add(p);
        }
        if (form == Form::Ascii) return;
        static_cast<WQFSetBlock*>(p->GetBlock(WQF_BLOCK_SET, 21))->SetName(WQString(u"Skin"));
        for (const BlockKind& kind : wqfsample::BinaryOnlyKinds()) kind.add(p);
    }

    // The blocks of the parser in the order to write them: the one given at its place among
    // the others, which keep their store order.
    static std::vector<BlockKey> Order(WQFParser* pParser, const BlockKey& tested, Place place)
    {
        std::vector<BlockKey> keys;
        for (int i = 0; i < pParser->GetTotalNumBlocks(); ++i)
        {
            const BlockKey key(pParser->GetBlock(i)->GetBlockType(), pParser->GetBlock(i)->GetID());
            if (key != tested) keys.push_back(key);
        }
        const size_t iAt = place == Place::First ? 0 : (place == Place::Middle ? keys.size() / 2 : keys.size());
        keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(iAt), tested);
        return keys;
    }

    // Writes the parser's blocks in the order into a new file of the form; its bytes.
    std::string WriteInOrder(WQFParser* pSource, const std::vector<BlockKey>& order, Form form,
                             const std::string& sPath)
    {
        {
            WQFParser writer(W(""));
            writer.SetOutputFileName(W(sPath));
            EXPECT_TRUE(writer.CreateOutputFile(form != Form::Ascii, form == Form::Compressed));
            for (const BlockKey& key : order) EXPECT_TRUE(writer.AddBlock(pSource->GetBlock(key.first, key.second)));
            for (const BlockKey& key : order)
                EXPECT_TRUE(writer.GetBlock(key.first, key.second)->WriteBlock())
                    << WQFGetKeywordFromBlockType(key.first).AsMultiByte() << " " << key.second << "\n"
                    << AllMessages();
            EXPECT_TRUE(writer.CloseOutputFile());
        }
        for (int i = 0; i < pSource->GetTotalNumBlocks(); ++i) pSource->GetBlock(i)->SetParser(pSource);
        return ReadText(sPath);
    }
};

TEST_F(WQFWrittenFilesTest, EveryBlockKindEmptyOrNotReadsBackFirstInTheMiddleAndLast)
{
    struct Variant
    {
        BlockKind kind;
        bool bEmpty;
        bool bBinaryOnly;
    };
    std::vector<Variant> variants;
    for (const BlockKind& kind : wqfsample::WrittenKinds()) variants.push_back({kind, false, false});
    for (const BlockKind& kind : wqfsample::BinaryOnlyKinds()) variants.push_back({kind, false, true});
    for (const BlockKind& kind : EmptyKinds()) variants.push_back({kind, true, false});
    for (const BlockKind& kind : EmptyBinaryOnlyKinds()) variants.push_back({kind, true, true});

    for (const Variant& v : variants)
    {
        for (Form form : wqftest::kAllForms)
        {
            if (v.bBinaryOnly && form == Form::Ascii) continue;
            // One file per case: a failed assertion ends that case only.
            const auto check = [&](Place place) {
                SCOPED_TRACE(std::string(v.bEmpty ? "empty " : "") + v.kind.szHeader + ", " + PlaceName(place) + ", " +
                             FormName(form));
                ClearMessages();
                const std::string sHeader = v.kind.szHeader;
                const std::string sKeyword = sHeader.substr(0, sHeader.find(' '));
                const WQFBlockType type = WQFGetBlockTypeFromKeyword(W(sKeyword));
                WQFParser model(W(""));
                // A file holds one geometry.
                AddModel(&model, form, v.bEmpty ? std::string() : sHeader,
                         !(v.bEmpty && type == WQF_BLOCK_OSTRIXGEOMETRY));
                if (v.bEmpty) v.kind.add(&model);
                const BlockKey tested(type, v.bEmpty ? kEmptyID : std::stoi(sHeader.substr(sKeyword.size())));
                ASSERT_NE(nullptr, model.GetBlock(tested.first, tested.second));
                const std::vector<BlockKey> order = Order(&model, tested, place);
                if (const char* szRefusal = v.bEmpty ? WriteRefusal(sKeyword, form) : nullptr)
                {
                    WQFParser writer(W(""));
                    writer.SetOutputFileName(W(Path("refused.wqf")));
                    ASSERT_TRUE(writer.CreateOutputFile(form != Form::Ascii, form == Form::Compressed));
                    WQFBlock* pBlock = model.GetBlock(tested.first, tested.second);
                    writer.AddBlock(pBlock);
                    EXPECT_FALSE(pBlock->WriteBlock());
                    EXPECT_TRUE(Logged(szRefusal)) << AllMessages();
                    pBlock->SetParser(&model);
                    return;
                }
                const std::string sWritten = WriteInOrder(&model, order, form, Path("written.wqf"));

                // Read block by block, then the whole file in one pass.
                std::unique_ptr<WQFParser> pRead = ParsedFile(Path("written.wqf"));
                ASSERT_TRUE(pRead) << AllMessages();
                ASSERT_EQ(static_cast<int>(order.size()), pRead->GetTotalNumBlocks());
                for (const BlockKey& key : order)
                {
                    WQFBlock* pBlock = pRead->GetBlock(key.first, key.second);
                    ASSERT_NE(nullptr, pBlock)
                        << WQFGetKeywordFromBlockType(key.first).AsMultiByte() << " " << key.second;
                    EXPECT_TRUE(pBlock->ReadBlock()) << pBlock->GetDescription().AsMultiByte() << "\n" << AllMessages();
                }
                WQFBlock* pTested = pRead->GetBlock(tested.first, tested.second);
                if (v.bEmpty && pTested->IsRead()) { EXPECT_EQ(0, pTested->GetNumItems()); }
                {
                    WQFParser whole(W(Path("written.wqf")));
                    ASSERT_TRUE(whole.ParseFile(nullptr)) << AllMessages();
                    ASSERT_EQ(0, whole.SetFilePosition(0));
                    ASSERT_TRUE(whole.SkipFileHeader());
                    EXPECT_TRUE(whole.ReadBlocks()) << AllMessages();
                }
                EXPECT_TRUE(Messages().empty()) << AllMessages();

                // What was read writes the same file again. A step block of position results
                // keeps the steps it read apart from those it writes: it is compared as read.
                if (type == WQF_BLOCK_OSTRIXPOSITIONRESULT) return;
                const std::string sAgain = WriteInOrder(pRead.get(), order, form, Path("again.wqf"));
                const auto difference = std::mismatch(sWritten.begin(), sWritten.end(), sAgain.begin(), sAgain.end());
                EXPECT_TRUE(sWritten == sAgain) << "sizes " << sWritten.size() << " and " << sAgain.size()
                                                << ", first difference at byte " << difference.first - sWritten.begin();
            };
            for (Place place : {Place::First, Place::Middle, Place::Last}) check(place);
        }
    }
}

// A file of the writers (the sample model, binary without compression, or ASCII) with one field
// changed, and the message its read must log, naming the block; a block ID of -1 stands for the
// file, whose parse then refuses it. The change finds its field by the values around it.
struct Corruption
{
    const char* szName;
    Form form;
    std::vector<int> aiFind;  // binary: the ints to find, and which of them becomes iNewValue
    size_t iChangeAt;
    int iNewValue;
    std::string sFindText;  // ASCII: the text to find, replaced by sNewText
    std::string sNewText;
    WQFBlockType type;
    int iID;
    const char* szMessage;
};

TEST_F(WQFWrittenFilesTest, OneFieldChangedInAWrittenFileIsRefusedWithItsMessage)
{
    const std::vector<Corruption> corruptions = {
        // The raw value of the property group (record size, payload size, ID 11, file type 9):
        // a payload of no bytes.
        {"raw value of 0 bytes", Form::Binary, {16, 3, 11, 9}, 1, 0, "", "", WQF_BLOCK_PROPERTIES, 27,
         "Illegal payload size of property 11: 0 bytes for a raw value, which holds at least one byte"},
        // The quadrilateral of the face set (ID 71, references 1 2 3 -4): its end marker made
        // a reference.
        {"polygon without its end marker", Form::Binary, {71, 1, 2, 3, -4}, 4, 4, "", "", WQF_BLOCK_INDEXEDFACESET, 3,
         "Polygon 1 has no end marker (a negative node reference) in the data section."},
        // The code of the first block (the nodes: code, ID 1, record size 16).
        {"block code 0", Form::Binary, {1001, 1, 16}, 0, 0, "", "", WQF_BLOCK_NODES, -1,
         "Illegal block type found: 0. Legal range: 1001 - 1500"},
        {"face set node position 0", Form::Ascii, {}, 0, 0, "70 1 2 -3 \n", "70 0 2 -3 \n", WQF_BLOCK_INDEXEDFACESET, 3,
         "Inconsistent data. Illegal one based indices"},
        {"element node position 0", Form::Ascii, {}, 0, 0, "21 1 2 3 4 \n", "21 0 2 3 4 \n", WQF_BLOCK_ELEMENTS, 4,
         "Inconsistent data. Illegal one based indices"},
        {"set item position 0", Form::Ascii, {}, 0, 0, "%BLOCK #4\n1\n", "%BLOCK #4\n0\n", WQF_BLOCK_SET, 21,
         "Inconsistent data. Illegal one based indices"},
        {"plot row one value short", Form::Ascii, {}, 0, 0, "0.250000;1.250000;2.250000\n", "0.250000;1.250000\n",
         WQF_BLOCK_2DPLOTDATA, 11, "Illegal 2D plot line:\n'0.250000;1.250000'%"},
    };
    for (const Corruption& c : corruptions)
    {
        SCOPED_TRACE(c.szName);
        ClearMessages();
        const std::string sPath = WriteBlocks(c.form, [&](WQFParser* p) { AddModel(p, c.form, std::string()); });
        std::string sFile = ReadText(sPath);
        if (c.form == Form::Ascii)
        {
            const size_t iAt = sFile.find(c.sFindText);
            ASSERT_NE(std::string::npos, iAt);
            sFile.replace(iAt, c.sFindText.size(), c.sNewText);
        }
        else
        {
            std::string sFind(4 * c.aiFind.size(), '\0');
            std::memcpy(&sFind[0], c.aiFind.data(), sFind.size());
            const size_t iAt = sFile.find(sFind);
            ASSERT_NE(std::string::npos, iAt);
            ASSERT_EQ(std::string::npos, sFile.find(sFind, iAt + 1)) << "the field is not found in one place";
            std::memcpy(&sFile[iAt + 4 * c.iChangeAt], &c.iNewValue, 4);
        }
        WriteText(sPath, sFile);

        std::unique_ptr<WQFParser> pParser;
        EXPECT_NO_THROW(pParser = ParsedFile(sPath));
        if (c.iID < 0)
        {
            EXPECT_FALSE(pParser);
            EXPECT_TRUE(Logged(c.szMessage)) << AllMessages();
            continue;
        }
        ASSERT_TRUE(pParser) << AllMessages();
        WQFBlock* pBlock = pParser->GetBlock(c.type, c.iID);
        ASSERT_NE(nullptr, pBlock);
        bool bRead = true;
        EXPECT_NO_THROW(bRead = pBlock->ReadBlock());
        EXPECT_FALSE(bRead);
        const std::string sBlockLine = std::string("\nBlock Type: ") + WQFGetKeywordFromBlockType(c.type).AsMultiByte() +
                                       ". ID: " + std::to_string(c.iID);
        EXPECT_TRUE(Logged(std::string(c.szMessage) + sBlockLine)) << AllMessages();
    }
}

// An ASCII file is told from a binary one by a control character in its first kilobyte: a
// description read from further into a file must not carry one there in a copy.
TEST_F(WQFWrittenFilesTest, ADescriptionHoldingAControlCharacterIsNotCopiedIntoAnAsciiFile)
{
    std::string sPadding;
    while (sPadding.size() < 1100) sPadding += "# a comment line that holds text only\n";
    const std::string sPath = Path("description.wqf");
    WriteText(sPath, "*WQF-1.00\n" + sPadding + "*DESCRIPTION 1\n%BEGIN\nfirst\n\x03 second\n%END\n");
    std::unique_ptr<WQFParser> pParser = ParsedFile(sPath);
    ASSERT_TRUE(pParser) << AllMessages();
    WQFBlock* pDescription = pParser->GetBlock(WQF_BLOCK_DESCRIPTION, 1);
    ASSERT_NE(nullptr, pDescription);
    ASSERT_TRUE(pDescription->ReadBlock()) << AllMessages();
    {
        WQFParser writer(W(""));
        writer.SetOutputFileName(W(Path("copy.wqf")));
        ASSERT_TRUE(writer.CreateOutputFile(false, false));
        ASSERT_TRUE(writer.AddBlock(pDescription));
        bool bWritten = true;
        EXPECT_NO_THROW(bWritten = pDescription->WriteBlock());
        EXPECT_FALSE(bWritten);
        EXPECT_TRUE(Logged("Line 2 of the description holds the control character U+0003, which an ASCII file "
                           "cannot hold.\nBlock Type: *DESCRIPTION. ID: 1"))
            << AllMessages();
        writer.CloseOutputFile();
    }
    pDescription->SetParser(pParser.get());
}

}  // namespace
