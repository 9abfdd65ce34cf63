// *SET and *ELEMENTPROPERTIES: element sets and per-element property IDs in every form.
#include "AssertCapture.h"
#include "WQFBlockRoundTrip.h"
#include "WQOWQFElementBlock.h"
#include "WQOWQFElementPropertiesBlock.h"
#include "WQOWQFNodeBlock.h"
#include "WQOLinAlgebra.h"
#include "WQOWQFSetBlock.h"

namespace {

using wqftest::BinaryWriter;
using wqftest::Form;

// Writes blocks in each file form, parses the result and compares it with what went in, while
// exact texts and hand-built fixtures pin the format itself, where a writer and a reader that
// share a mistake would still agree. Parsing is the first pass and gives names, IDs and counts;
// ReadBlock is the second and fetches the members or property IDs, which FreeData drops until the
// next ReadBlock. The tests on element properties build on the same fixture and add element
// blocks, because VerifyBlock compares the number of property IDs with the elements of the block
// they refer to.
class WQFSetBlockTest : public wqftest::WQFBlockTest
{
protected:
    static WQIntArray Ints(std::initializer_list<int> values) { return wqftest::ArrayOf<WQIntArray>(values); }

    // The size is asserted before the loop, so that a short array ends the check instead of being
    // indexed past its end. A failed ASSERT leaves only this helper; the calling test goes on.
    static void ExpectMembers(const WQFSetBlockItem* pItem, int iBlockID, std::initializer_list<int> members)
    {
        ASSERT_NE(nullptr, pItem);
        EXPECT_EQ(iBlockID, pItem->iBlockID);
        ASSERT_EQ(static_cast<int>(members.size()), pItem->aiValues.GetNumItems());
        int i = 0;
        for (int v : members) EXPECT_EQ(v, pItem->aiValues[i++]);
    }
};

// The two sets cover both ways of naming members: zero-based indices, which the file holds
// one-based, and IDs, which it holds unchanged.
TEST_F(WQFSetBlockTest, SetsRoundTripInEveryForm)
{
    for (Form form : wqftest::kAllForms)
    {
        SCOPED_TRACE(wqftest::FormName(form));
        const std::string sPath = WriteBlocks(form, [form](WQFParser* pParser) {
            auto* pIndices = new WQFSetBlock(pParser, 1);
            // A binary name field cannot keep the blanks: its reader trims them.
            pIndices->SetName(WQString(form == Form::Ascii ? u" Skin " : u"Skin"));
            pIndices->SetSetID(3);
            pIndices->SetGeometryID(2);
            const int aiFirst[] = {0, 1, 2};
            // The last argument is the ID of the item block, not a position: IDs 10 and 11 become
            // item blocks 0 and 1.
            ASSERT_TRUE(pIndices->AddItems(aiFirst, 3, 10));
            ASSERT_TRUE(pIndices->AddItem(7, 11));
            ASSERT_TRUE(pIndices->AddItem(5, 10));  // appended to the block it names
            ASSERT_TRUE(pParser->AddBlock(pIndices));
            auto* pIDs = new WQFSetBlock(pParser, 2);
            pIDs->SetItemsSpecifiedAsIDs(true);
            ASSERT_TRUE(pIDs->AddItem(100, 10));
            ASSERT_TRUE(pIDs->AddItems(nullptr, 0, 12));  // an item block without members
            ASSERT_TRUE(pParser->AddBlock(pIDs));
        });
        if (form == Form::Ascii)
        {
            // The total of 5 counts the members of both item blocks, four in #10 and one in #11.
            // Index 7 is written as 8.
            EXPECT_EQ("*SET 1\n%NAME \" Skin \"\n%SET_ID 3\n%GEOMETRY_ID 2\n%TOTAL_NUM_ITEMS 5\n%ELEMENT_SET\n"
                      "%MAP_ITEM_INDICES\n%BLOCK #10\n1\n2\n3\n6\n%BLOCK #11\n8\n\n",
                      BlockText(sPath, "*SET 1"));
            // Name, set ID and geometry ID were not set and get no line; the two IDs then read
            // back as -1. The empty item block keeps its %BLOCK line, or it would be lost on
            // reading.
            EXPECT_EQ("*SET 2\n%TOTAL_NUM_ITEMS 1\n%ELEMENT_SET\n%MAP_ITEM_IDS\n%BLOCK #10\n100\n%BLOCK #12\n\n",
                      BlockText(sPath, "*SET 2"));
        }
        std::unique_ptr<WQFParser> pParser = ParsedFile(sPath, true);
        ASSERT_TRUE(pParser) << AllMessages();
        auto* pIndices = ReadBack<WQFSetBlock>(pParser.get(), WQF_BLOCK_SET, 1);
        auto* pIDs = ReadBack<WQFSetBlock>(pParser.get(), WQF_BLOCK_SET, 2);
        ASSERT_TRUE(pIndices && pIDs);
        if (form == Form::Binary)
        {
            // Each item block takes a 12-byte record of length, ID and member count, then 4 bytes
            // a member: 12 + 16 for block 10 and 12 + 4 for block 11, 44 in all. The end marker is
            // not counted.
            EXPECT_EQ(12 + 16 + 12 + 4, pIndices->GetDataSize());
            // Index members are stored one-based.
            const std::string sBytes = ReadText(sPath);
            // Record length 12, ID 10, four members, then the indices 0, 1, 2 and 5, each plus
            // one.
            const int aiStored[] = {12, 10, 4, 1, 2, 3, 6};
            // The string is built with an explicit length, as the ints contain zero bytes that
            // would end a C string.
            EXPECT_NE(std::string::npos, sBytes.find(std::string(reinterpret_cast<const char*>(aiStored), sizeof(aiStored))));
        }
        EXPECT_EQ(form == Form::Ascii ? WQString(u" Skin ") : WQString(u"Skin"), pIndices->GetName());
        EXPECT_EQ(3, pIndices->GetSetID());
        EXPECT_EQ(2, pIndices->GetGeometryID());
        EXPECT_EQ(WQ_ITEM_ELEMENT, pIndices->GetItemType());
        EXPECT_FALSE(pIndices->IsItemsSpecifiedAsIDs());
        EXPECT_EQ(5, pIndices->GetTotalNumItems());
        ASSERT_EQ(2, pIndices->GetNumItemBlocks());
        ExpectMembers(pIndices->GetItemBlock(0), 10, {0, 1, 2, 5});
        ExpectMembers(pIndices->GetItemBlock(1), 11, {7});
        EXPECT_TRUE(pIDs->IsItemsSpecifiedAsIDs());
        EXPECT_EQ(-1, pIDs->GetGeometryID());
        EXPECT_EQ(-1, pIDs->GetSetID());
        ASSERT_EQ(2, pIDs->GetNumItemBlocks());
        ExpectMembers(pIDs->GetItemBlock(0), 10, {100});
        ExpectMembers(pIDs->GetItemBlock(1), 12, {});

        // Only the members go; the item blocks stay, so GetItemBlock(0) is still valid. The second
        // ReadBlock has to give four members again, neither fewer nor twice as many.
        pIndices->FreeData();
        EXPECT_EQ(0, pIndices->GetItemBlock(0)->aiValues.GetNumItems());
        ASSERT_TRUE(pIndices->ReadBlock()) << AllMessages();
        ExpectMembers(pIndices->GetItemBlock(0), 10, {0, 1, 2, 5});
    }
}

TEST_F(WQFSetBlockTest, AsciiAndBinaryFixtures)
{
    // No total in the file: unknown between the passes, then the members' sum.
    WriteText(Path("s.wqf"), "*WQF-1.00\n*SET 4\n%NAME \"cut \"here\" \"\n%MAP_ITEM_IDS\n%BLOCK #3\n9\n8 7\n%BLOCK #5\n1\n");
    std::unique_ptr<WQFParser> pParser = ParsedFile(Path("s.wqf"));
    ASSERT_TRUE(pParser) << AllMessages();
    auto* pBlock = static_cast<WQFSetBlock*>(pParser->GetBlock(WQF_BLOCK_SET, 4));
    ASSERT_NE(nullptr, pBlock);
    // INT_MAX stands for a total that is not known yet, so a caller must not allocate by it before
    // ReadBlock.
    EXPECT_EQ(2147483647, pBlock->GetTotalNumItems());
    ASSERT_TRUE(pBlock->ReadBlock()) << AllMessages();
    // Only the first number of a line counts: "8 7" adds 8, which makes two members in block 3 and
    // one in block 5.
    EXPECT_EQ(3, pBlock->GetTotalNumItems());
    // The name ends at the second quote of the line. The blank before that quote is kept and the
    // rest is dropped.
    EXPECT_EQ(WQString(u"cut "), pBlock->GetName());
    ExpectMembers(pBlock->GetItemBlock(0), 3, {9, 8});
    ExpectMembers(pBlock->GetItemBlock(1), 5, {1});
    EXPECT_FALSE(pBlock->SetItemType(3));
    EXPECT_TRUE(pBlock->SetItemType(WQ_ITEM_ELEMENT));
    // Index 2 is one past the last of the two item blocks, the first value the upper bound must
    // reject.
    EXPECT_RVK_ASSERT(pBlock->GetItemBlock(2), "iIndex >= 0 && iIndex < GetNumItemBlocks()");

    for (bool bBigEndian : {false, true})
    {
        SCOPED_TRACE(bBigEndian ? "big-endian" : "little-endian");
        // A longer header and a longer item record are skipped in both passes.
        const std::string sPath = BinaryFixture("s.wqf", bBigEndian, false, [](BinaryWriter& w) {
            // A header's length counts its own four bytes: 116 is the usual 112 plus the trailing
            // 5. The data size is 16 + 8 for the first item block and 12 + 4 for the second.
            w.Int(1033).Int(6).Int(116).Int(16 + 8 + 12 + 4).Int(2).C80("  Set  ").Int(4).Int(0).Int(2).Int(-1).Int(0).Int(5);
            // The record length of 16 leaves room for the 99 after ID and count, which must not
            // turn into a member. The members 1 and 3 read as indices 0 and 2.
            w.Int(16).Int(7).Int(2).Int(99).Int(1).Int(3);
            w.Int(12).Int(8).Int(1).Int(2);
            w.Int(-999);
        });
        std::unique_ptr<WQFParser> pBinary = ParsedFile(sPath);
        ASSERT_TRUE(pBinary) << AllMessages();
        auto* pSet = ReadBack<WQFSetBlock>(pBinary.get(), WQF_BLOCK_SET, 6);
        ASSERT_NE(nullptr, pSet);
        EXPECT_EQ(WQString(u"Set"), pSet->GetName());
        EXPECT_EQ(2, pSet->GetSetID());
        ExpectMembers(pSet->GetItemBlock(0), 7, {0, 2});
        ExpectMembers(pSet->GetItemBlock(1), 8, {1});
    }

    // bParses says which pass has to find the error. A data line before any %BLOCK already stops
    // the parse, while the index 0, which would become -1, comes to light only in ReadBlock.
    struct Failure
    {
        const char* szText;
        bool bParses;
        const char* szMessage;
    } failures[] = {
        {"*SET 1\n4\n%BLOCK #1\n", false, "SetBlock has data before the first %BLOCK identifier.\nBlock Type: *SET. ID: 1"},
        {"*SET 1\n%BLOCK #1\n0\n", true, "Inconsistent data. Illegal one based indices"},
    };
    for (const Failure& f : failures)
    {
        SCOPED_TRACE(f.szText);
        ClearMessages();
        WriteText(Path("bad.wqf"), std::string("*WQF-1.00\n") + f.szText);
        std::unique_ptr<WQFParser> pBad = ParsedFile(Path("bad.wqf"));
        ASSERT_EQ(f.bParses, pBad != nullptr) << AllMessages();
        if (pBad) { EXPECT_FALSE(pBad->GetBlock(WQF_BLOCK_SET, 1)->ReadBlock()); }
        EXPECT_TRUE(Logged(f.szMessage)) << AllMessages();
    }
    ClearMessages();
    // An item block without members is valid, as the round trip shows, but a set without any item
    // block is an error.
    WriteBlocks(Form::Ascii, [](WQFParser* pWriter) { pWriter->AddBlock(new WQFSetBlock(pWriter, 9)); }, false);
    EXPECT_TRUE(Logged("No item blocks in block\nBlock Type: *SET. ID: 9")) << AllMessages();
}

// Text written by another program need not be valid: each invalid sequence reads as U+FFFD, with
// one warning naming its place, instead of the whole line or field being lost.
TEST_F(WQFSetBlockTest, TextThatIsNotUtf8ReadsWithReplacementCharacters)
{
    // 0x85 is a UTF-8 continuation byte with no lead byte before it. The escape ends at the h,
    // which is no hex digit; a letter from a to f in its place would become part of the escape.
    WriteText(Path("a.wqf"), "*WQF-1.00\n*SET 4\n%NAME \"cut\x85here\"\n%MAP_ITEM_IDS\n%BLOCK #3\n9\n");
    std::unique_ptr<WQFParser> pParser = ParsedFile(Path("a.wqf"));
    ASSERT_TRUE(pParser) << AllMessages();
    auto* pBlock = ReadBack<WQFSetBlock>(pParser.get(), WQF_BLOCK_SET, 4);
    ASSERT_NE(nullptr, pBlock);
    EXPECT_EQ(WQString(u"cut\uFFFDhere"), pBlock->GetName());
    ExpectMembers(pBlock->GetItemBlock(0), 3, {9});
    EXPECT_TRUE(Logged("text in line 3 is not valid UTF-8, 1 invalid sequence(s) read as U+FFFD.")) << AllMessages();

    ClearMessages();
    const std::string sPath = BinaryFixture("b.wqf", false, false, [](BinaryWriter& w) {
        // E2 82 begins a three-byte character whose last byte is missing. The two bytes together
        // count as one invalid sequence and give a single U+FFFD.
        w.Int(1033).Int(6).Int(112).Int(12 + 4).Int(2).C80("Set\xE2\x82").Int(4).Int(0).Int(1).Int(-1).Int(0);
        w.Int(12).Int(7).Int(1).Int(2);
        w.Int(-999);
    });
    std::unique_ptr<WQFParser> pBinary = ParsedFile(sPath);
    ASSERT_TRUE(pBinary) << AllMessages();
    auto* pSet = ReadBack<WQFSetBlock>(pBinary.get(), WQF_BLOCK_SET, 6);
    ASSERT_NE(nullptr, pSet);
    EXPECT_EQ(WQString(u"Set\uFFFD"), pSet->GetName());
    EXPECT_TRUE(Logged("is not valid UTF-8, 1 invalid sequence(s) read as U+FFFD.")) << AllMessages();
}

//--------------------------------------------------------------------------------------------------
// Element properties

class WQFElementPropertiesTest : public WQFSetBlockTest
{
protected:
    // The first call makes node block 1 and later calls share it, so element blocks can be added
    // in any number.
    static void AddElements(WQFParser* pParser, int iID, int iNumQuads)
    {
        if (!pParser->GetBlock(WQF_BLOCK_NODES, 1))
        {
            auto* pNodes = new WQFNodeBlock(pParser, 1);
            pNodes->AllocateNodes(1, false);
            pNodes->AddNode(WQVector(0, 0, 0), -1);
            ASSERT_TRUE(pParser->AddBlock(pNodes));
        }
        auto* pElements = new WQFElementBlock(pParser, iID);
        pElements->SetNodeBlockID(1);
        // All four corners of each quad refer to node 0, the only node there is; these tests
        // depend on the number of elements, not on their shape.
        std::vector<int> aiNodes(static_cast<size_t>(4 * iNumQuads), 0);
        ASSERT_TRUE(pElements->AddElements(WQFEM_QUADS, aiNodes.data(), iNumQuads, nullptr, -1, -1));
        ASSERT_TRUE(pParser->AddBlock(pElements));
    }
    // The element block is given by ID alone and need not exist: a wrong reference can be written
    // and parsed, and is left for VerifyBlock to find.
    static void AddProperties(WQFParser* pParser, int iID, int iElementBlockID, const WQIntArray& aiIDs)
    {
        auto* pBlock = new WQFElementPropertiesBlock(pParser, iID);
        // A binary name field cannot keep the blanks: its reader trims them.
        pBlock->SetName(WQString(pParser->IsAsciiFile() ? u" Thickness " : u"Thickness"));
        pBlock->SetElementBlockID(iElementBlockID);
        EXPECT_EQ(aiIDs.GetNumItems(), pBlock->SetPropertyIDs(&aiIDs));
        ASSERT_TRUE(pParser->AddBlock(pBlock));
    }
};

// Block 1 matches the three quads of element block 5. Each of the others breaks one rule of
// VerifyBlock: block 2 has 9 IDs for 10 elements, block 3 names no element block and block 4 names
// one that is not in the file.
TEST_F(WQFElementPropertiesTest, RoundTripsAndVerifiesInEveryForm)
{
    for (Form form : wqftest::kAllForms)
    {
        SCOPED_TRACE(wqftest::FormName(form));
        const std::string sPath = WriteBlocks(form, [](WQFParser* pParser) {
            AddElements(pParser, 5, 3);
            AddElements(pParser, 6, 10);
            AddProperties(pParser, 1, 5, Ints({7, -2, 7}));
            AddProperties(pParser, 2, 6, Ints({1, 2, 3, 4, 5, 6, 7, 8, 9}));
            AddProperties(pParser, 3, 0, Ints({1}));
            AddProperties(pParser, 4, 8, Ints({1}));
        });
        if (form == Form::Ascii)
        {
            EXPECT_EQ("*ELEMENTPROPERTIES 1\n%NAME \" Thickness \"\n%ELEMENTS #5\n7\n-2\n7\n\n",
                      BlockText(sPath, "*ELEMENTPROPERTIES 1"));
            // An element block ID of 0 means none, so the %ELEMENTS line is left out.
            EXPECT_EQ("*ELEMENTPROPERTIES 3\n%NAME \" Thickness \"\n1\n\n", BlockText(sPath, "*ELEMENTPROPERTIES 3"));
        }
        std::unique_ptr<WQFParser> pParser = ParsedFile(sPath);
        ASSERT_TRUE(pParser) << AllMessages();
        auto* pBlock = static_cast<WQFElementPropertiesBlock*>(pParser->GetBlock(WQF_BLOCK_ELEMENTPROPERTIES, 1));
        ASSERT_NE(nullptr, pBlock);
        // The count is known from the first pass, before any property ID is read, and it outlasts
        // FreeData below.
        EXPECT_EQ(3, pBlock->GetNumItems());
        EXPECT_EQ(5, pBlock->GetElementBlockID());
        EXPECT_EQ(form == Form::Ascii ? WQString(u" Thickness ") : WQString(u"Thickness"), pBlock->GetName());
        ASSERT_TRUE(pBlock->ReadBlock()) << AllMessages();
        if (form == Form::Binary) { EXPECT_EQ(12, pBlock->GetDataSize()); }
        ASSERT_EQ(3, pBlock->GetPropertyIDs().GetNumItems());
        EXPECT_EQ(-2, pBlock->GetPropertyIDs()[1]);
        EXPECT_TRUE(pBlock->VerifyBlock()) << AllMessages();
        pBlock->FreeData();
        EXPECT_EQ(0, pBlock->GetPropertyIDs().GetNumItems());
        EXPECT_EQ(3, pBlock->GetNumItems());
        ASSERT_TRUE(pBlock->ReadBlock());
        EXPECT_EQ(7, pBlock->GetPropertyIDs()[2]);

        const std::pair<int, const char*> failures[] = {
            {2, "Element block (*ELEMENTS) with ID = 6 has got 10 elements  while element properties block "
                "*ELEMENTPROPERTIES with ID = 2 has got 9 property IDs. These numbers must be equal.\n"
                "Block Type: *ELEMENTPROPERTIES. ID: 2"},
            {3, "No element block is specified in *ELEMENTPROPERTIES block."},
            {4, "Element block (*ELEMENTS) with ID = 8 not found in file"},
        };
        for (const auto& f : failures)
        {
            ClearMessages();
            // These blocks have not been read before, so VerifyBlock must not depend on an earlier
            // ReadBlock by its caller.
            EXPECT_FALSE(pParser->GetBlock(WQF_BLOCK_ELEMENTPROPERTIES, f.first)->VerifyBlock());
            EXPECT_TRUE(Logged(f.second)) << AllMessages();
        }
        ClearMessages();
        // Block 1 passes on its own, yet the file as a whole fails because of the others.
        EXPECT_FALSE(pParser->VerifyBlocks(nullptr));
    }
}

TEST_F(WQFElementPropertiesTest, EmptyBlocksAreNotWrittenAndAsciiLines)
{
    // A block without property IDs would have a data section that cannot be read back.
    for (Form form : wqftest::kAllForms)
    {
        SCOPED_TRACE(wqftest::FormName(form));
        ClearMessages();
        const std::string sPath = WriteBlocks(
            form, [](WQFParser* pWriter) { pWriter->AddBlock(new WQFElementPropertiesBlock(pWriter, 9)); }, false);
        EXPECT_TRUE(Logged("No property IDs in block\nBlock Type: *ELEMENTPROPERTIES. ID: 9")) << AllMessages();
        // Nothing of the block reached the file.
        EXPECT_EQ(form == Form::Ascii ? 11u : (form == Form::Binary ? 16u : 24u), ReadText(sPath).size());
    }
    // One a hand-built file gives reads as empty.
    const std::string sPath = BinaryFixture("e.wqf", true, false, [](BinaryWriter& w) {
        // The header length of 96 is made up of itself, three ints and the 80-byte name. With a
        // data size of 0 the end marker follows the header directly.
        w.Int(1035).Int(2).Int(96).Int(0).Int(0).Int(4).C80("").Int(-999);
    });
    std::unique_ptr<WQFParser> pEmpty = ParsedFile(sPath);
    ASSERT_TRUE(pEmpty) << AllMessages();
    EXPECT_NE(nullptr, ReadBack<WQFElementPropertiesBlock>(pEmpty.get(), WQF_BLOCK_ELEMENTPROPERTIES, 2));

    // Each line tries one tolerance of the reader: an element block ID without its # reads as 0,
    // an unknown identifier is passed over, only the first number of a line counts, and a line
    // without a number adds nothing. That leaves 12 and -3.
    WriteText(Path("a.wqf"), "*WQF-1.00\n*ELEMENTPROPERTIES 1\n%ELEMENTS 5\n%OTHER\n  12 13 14\nabc\n-3\n");
    std::unique_ptr<WQFParser> pParser = ParsedFile(Path("a.wqf"));
    ASSERT_TRUE(pParser) << AllMessages();
    auto* pBlock = ReadBack<WQFElementPropertiesBlock>(pParser.get(), WQF_BLOCK_ELEMENTPROPERTIES, 1);
    ASSERT_NE(nullptr, pBlock);
    EXPECT_EQ(0, pBlock->GetElementBlockID());
    ASSERT_EQ(2, pBlock->GetPropertyIDs().GetNumItems());
    EXPECT_EQ(12, pBlock->GetPropertyIDs()[0]);
    EXPECT_EQ(-3, pBlock->GetPropertyIDs()[1]);
    EXPECT_RVK_ASSERT(pBlock->SetPropertyIDs(nullptr), "paiPropertyIDs");
}

}  // namespace
