/*
 * Checks how an indexed face set block is built, written to an archive, and read back. Blocks are
 * filled with Allocate and AddPolygon or with whole arrays, written through the fixture's
 * database, and then examined twice: through a second block that reads them, and through the raw
 * entries and the XML descriptor. In memory, references count from zero and a second array holds
 * the polygon starts; in the archive, references count from one and the last one of a polygon is
 * negative. Further tests replace the descriptor by hand to see which inconsistencies are refused,
 * and try the setters without a database.
 */
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOArray.h"
#include "WQOIFSGeometry.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxDatabase.h"
#include "WQOWQFxIFSBlock.h"
#include "rvkArray.h"
#include "rvkXmlDocument.h"
#include "zip/ZipTestSupport.h"
#include "WQFxDatabaseArchiveTest.h"
#include "WQFxHeldBlock.h"

namespace {

// An empty string takes its own branch, because std::string must not be built from a null pointer.
std::string Utf8(const rvk::String& s)
{
    return s.isEmpty() ? std::string() : std::string(s.toUtf8().ptr());
}

// An absent attribute comes back as "<missing>", so a failed comparison shows whether it was
// absent or merely empty.
std::string Attr(const rvk::XmlElement* pElem, const char* szName)
{
    return Utf8(pElem->getAttributeString(szName, rvk::String("<missing>")));
}

// Keeps the order in which getAttributes delivers the names. The tests compare whole vectors, so
// they fix the order as well as the set of attributes.
std::vector<std::string> AttributeNames(const rvk::XmlElement* pElem)
{
    std::vector<rvk::String> names, values;
    pElem->getAttributes(names, values);
    std::vector<std::string> aNames;
    for (const rvk::String& s : names) aNames.push_back(Utf8(s));
    return aNames;
}

// An empty array becomes an empty vector without touching its pointer.
std::vector<int> Ints(const WQIntArray& ai)
{
    return ai.GetNumItems() ? std::vector<int>(ai.GetPtr(), ai.GetPtr() + ai.GetNumItems()) : std::vector<int>();
}

// Puts the values together byte by byte, lowest first, so the result does not depend on the byte
// order of the host. The bytes F9 FF FF FF give -7. A tail of fewer than four bytes is left out.
std::vector<int32_t> LittleEndianInts(const std::string& sBytes)
{
    std::vector<int32_t> ai;
    for (size_t i = 0; i + 4 <= sBytes.size(); i += 4)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(sBytes.data() + i);
        // The top byte is widened to uint32_t before the shift, since a byte of 0x80 or more moved
        // up by 24 bits does not fit a signed int.
        ai.push_back(static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24)));
    }
    return ai;
}

WQIntArray IntArray(const std::vector<int>& ai)
{
    WQIntArray a;
    for (int i : ai) a.Append(i);
    return a;
}

using HeldIFS = Held<WQFxIndexedFaceSetBlock>;

// The two polygons (4, 5, 6) and (6, 7, 8, 9).
void FillTwoPolygons(WQFxIndexedFaceSetBlock* pBlock, bool bWithIDs)
{
    // Node 6 ends the first polygon and begins the second, so the stored data must show it once as
    // -7 and once as 7. Allocate reserves exactly what is added: two polygons and 3 + 4 = 7
    // connects. Without IDs, -1 is passed in place of 11 and 12.
    const int aiFirst[3] = {4, 5, 6};
    const int aiSecond[4] = {6, 7, 8, 9};
    ASSERT_TRUE(pBlock->Allocate(2, 7, bWithIDs));
    ASSERT_TRUE(pBlock->AddPolygon(aiFirst, 3, bWithIDs ? 11 : -1));
    ASSERT_TRUE(pBlock->AddPolygon(aiSecond, 4, bWithIDs ? 12 : -1));
}

// Adds to the archive fixture the means to look behind the block class: raw entry bytes, parsed
// descriptors, and entries replaced by hand. The tests use block ID 1 for the entries they
// inspect, so a later write or Put in the same test replaces what an earlier one stored.
class WQFxIFSBlockTest : public WQFxDatabaseArchiveTest
{
protected:
    WQFxIFSBlockTest() : WQFxDatabaseArchiveTest("ifs.wqfx") {}

    // Closes the archive so that an outside unzip sees the finished file, then opens it again for
    // reading and writing so that the test can go on with the same database. The name uses forward
    // slashes here, as unzip is given it directly.
    std::string Stored(const std::string& sName)
    {
        EXPECT_TRUE(m_access.Close());
        CommandResult r = RunCommand("unzip -p " + Quote(m_sPath) + " " + Quote("Database001/" + sName));
        EXPECT_TRUE(m_access.Open(WQString(m_sPath.c_str()), WQ_ZIP_READ_WRITE));
        return r.sOutput;
    }

    // Takes the name with backslashes, unlike Stored, because it asks the access object and not
    // unzip.
    bool Exists(const std::string& sName) { return m_access.FileExists(WQString(("Database001\\" + sName).c_str())); }

    // Fetches the entry through Stored, and so closes and reopens the archive too. The returned
    // element belongs to the document in m_doc, which the next call replaces; do not use an
    // element from an earlier call after that.
    rvk::XmlElement* Descriptor(const std::string& sName)
    {
        const std::string sText = Stored(sName);
        m_doc = rvk::XmlDocument::create();
        rvk::Array<unsigned char> bytes(reinterpret_cast<const unsigned char*>(sText.data()), sText.size());
        EXPECT_TRUE(m_doc->parseBuffer(bytes)) << sText;
        return m_doc->rootElement(rvk::String());
    }

    // Writes the bytes as they are, without a block to check them, which is how the tests get
    // descriptors that no block would write.
    void Put(const std::string& sName, const std::string& sBytes)
    {
        ASSERT_TRUE(m_access.WriteDataRaw(WQString(("Database001\\" + sName).c_str()), sBytes.data(),
                                          static_cast<unsigned int>(sBytes.size()), true));
    }

    // Sets the file name by hand because these blocks are made directly and not found through a
    // parsed database. Console output is captured during the read and handed out if the caller
    // gives a string; with null it is dropped.
    bool ReadAs(WQFxIndexedFaceSetBlock* pBlock, std::string* psLog)
    {
        ConsoleCapture console;
        pBlock->SetFilename(WQString(u"IndexedFaceSet\\IndexedFaceSet0001.xml"));
        const bool bRead = pBlock->ReadBlock();
        if (psLog) *psLog = console.text();
        return bRead;
    }

    // Keeps the last parsed descriptor alive for as long as a test uses its elements.
    rvk::ref<rvk::XmlDocument> m_doc;
};

}  // namespace

// A stored reference is the node index plus one, negated at the end of a polygon: index 6 at an
// end becomes -(6 + 1) = -7. Counting from one is what makes the sign usable, since zero has no
// negative. The writing block is made without a database and gets it in WriteBlock.
TEST_F(WQFxIFSBlockTest, PolygonsAreStoredOneBasedWithNegativeEndsAndReadBack)
{
    HeldIFS b(new WQFxIndexedFaceSetBlock(nullptr, 1));
    b->SetNodeBlockID(3);
    b->SetMapToNodeIDs(true);
    FillTwoPolygons(b.ptr, true);
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    HeldIFS r(new WQFxIndexedFaceSetBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"IndexedFaceSet\\IndexedFaceSet0001.xml"));
    // Asks for the node block before the block itself has been read, so the answer has to come
    // from the descriptor. The same call is repeated after ReadBlock and must agree.
    EXPECT_EQ(3, r->ReadNodeBlockID());
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(WQFX_BLOCK_INDEXED_FACE_SET, r->GetBlockType());
    EXPECT_EQ(3, r->GetNodeBlockID());
    EXPECT_EQ(3, r->ReadNodeBlockID());
    EXPECT_TRUE(r->GetMapToNodeIDs());
    EXPECT_EQ((std::vector<int>{4, 5, 6, 6, 7, 8, 9}), Ints(r->GetConnects()));
    // A start is an index into the connects: the first polygon fills 0 to 2, so the second begins
    // at 3.
    EXPECT_EQ((std::vector<int>{0, 3}), Ints(r->GetPolygonStarts()));
    ASSERT_NE(nullptr, r->GetIDs());
    EXPECT_EQ((std::vector<int>{11, 12}), Ints(*r->GetIDs()));

    WQIFS* pIFS = r->CreateIFS();
    ASSERT_NE(nullptr, pIFS);
    EXPECT_EQ(2, pIFS->GetNumPolygons());
    EXPECT_EQ((std::vector<int>{4, 5, 6, 6, 7, 8, 9}), Ints(pIFS->GetConnects()));
    EXPECT_EQ((std::vector<int>{0, 3}), Ints(*pIFS->GetPolygonStartArray()));
    // The vertex counts follow from the starts: 3 - 0 = 3 for the first polygon and 7 - 3 = 4 for
    // the second.
    ASSERT_NE(nullptr, pIFS->GetNumVerticesArray());
    EXPECT_EQ(3, (*pIFS->GetNumVerticesArray())[0]);
    EXPECT_EQ(4, (*pIFS->GetNumVerticesArray())[1]);
    // Takes a reference and gives it back, which ends the test's use of the face set; pIFS is not
    // touched after this.
    pIFS->AddRef();
    pIFS->Release();

    // Clear keeps the descriptor's node block and flag; the next read reads again.
    r->Clear();
    EXPECT_EQ(0, r->GetConnects().GetNumItems());
    EXPECT_EQ(nullptr, r->GetIDs());
    EXPECT_EQ(3, r->GetNodeBlockID());
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ((std::vector<int>{0, 3}), Ints(r->GetPolygonStarts()));

    rvk::XmlElement* pRoot = Descriptor("IndexedFaceSet/IndexedFaceSet0001.xml");
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ("IndexedFaceSet", Utf8(pRoot->name()));
    EXPECT_EQ((std::vector<std::string>{"xmlns", "ID", "NodeBlock", "MapToNodeIDs", "WithID", "NumPolygons"}),
              AttributeNames(pRoot));
    EXPECT_EQ("1", Attr(pRoot, "ID"));
    EXPECT_EQ("3", Attr(pRoot, "NodeBlock"));
    EXPECT_EQ("true", Attr(pRoot, "MapToNodeIDs"));
    EXPECT_EQ("true", Attr(pRoot, "WithID"));
    EXPECT_EQ("2", Attr(pRoot, "NumPolygons"));
    rvk::XmlElement* pFile = pRoot->firstChildElement("File");
    ASSERT_NE(nullptr, pFile);
    EXPECT_EQ((std::vector<std::string>{"Filename", "NumItems", "IDs"}), AttributeNames(pFile));
    EXPECT_EQ("IndexedFaceSet\\IndexedFaceSet0001.dat", Attr(pFile, "Filename"));
    EXPECT_EQ("7", Attr(pFile, "NumItems"));
    EXPECT_EQ("IndexedFaceSet\\IndexedFaceSet0001-IDs.dat", Attr(pFile, "IDs"));

    EXPECT_EQ((std::vector<int32_t>{5, 6, -7, 7, 8, 9, -10}),
              LittleEndianInts(Stored("IndexedFaceSet/IndexedFaceSet0001.dat")));
    EXPECT_EQ((std::vector<int32_t>{11, 12}), LittleEndianInts(Stored("IndexedFaceSet/IndexedFaceSet0001-IDs.dat")));
}

TEST_F(WQFxIFSBlockTest, AsciiEntriesHoldOneValuePerLineAndNoIDsMeansNoIDEntry)
{
    // Has to precede WriteBlock. It changes the form of the data entry and also its extension,
    // from .dat to .txt.
    m_pDatabase->SetAsciiData(true);
    HeldIFS b(new WQFxIndexedFaceSetBlock(nullptr, 1));
    FillTwoPolygons(b.ptr, false);
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));
    EXPECT_EQ("5\n6\n-7\n7\n8\n9\n-10\n", Stored("IndexedFaceSet/IndexedFaceSet0001.txt"));
    EXPECT_FALSE(Exists("IndexedFaceSet\\IndexedFaceSet0001-IDs.txt"));

    rvk::XmlElement* pRoot = Descriptor("IndexedFaceSet/IndexedFaceSet0001.xml");
    ASSERT_NE(nullptr, pRoot);
    // A block whose node block was not set writes -1 here.
    EXPECT_EQ("-1", Attr(pRoot, "NodeBlock"));
    EXPECT_EQ("false", Attr(pRoot, "MapToNodeIDs"));
    EXPECT_EQ("false", Attr(pRoot, "WithID"));
    ASSERT_NE(nullptr, pRoot->firstChildElement("File"));
    EXPECT_EQ((std::vector<std::string>{"Filename", "NumItems"}), AttributeNames(pRoot->firstChildElement("File")));

    HeldIFS r(new WQFxIndexedFaceSetBlock(m_pDatabase, 1));
    ASSERT_TRUE(ReadAs(r.ptr, nullptr));
    EXPECT_FALSE(r->GetMapToNodeIDs());
    EXPECT_EQ(nullptr, r->GetIDs());
    EXPECT_EQ((std::vector<int>{4, 5, 6, 6, 7, 8, 9}), Ints(r->GetConnects()));
}

TEST_F(WQFxIFSBlockTest, BlocksWithoutConnectsOrWithAnEmptyPolygon)
{
    // No connects: "NumPolygons" and no "File" element, no data entry.
    HeldIFS b(new WQFxIndexedFaceSetBlock(nullptr, 1));
    // A block that was neither allocated nor filled can still be written; it yields a descriptor
    // and nothing else.
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));
    EXPECT_FALSE(Exists("IndexedFaceSet\\IndexedFaceSet0001.dat"));
    rvk::XmlElement* pRoot = Descriptor("IndexedFaceSet/IndexedFaceSet0001.xml");
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ("0", Attr(pRoot, "NumPolygons"));
    EXPECT_EQ(nullptr, pRoot->firstChildElement("File"));
    {
        HeldIFS r(new WQFxIndexedFaceSetBlock(m_pDatabase, 1));
        ASSERT_TRUE(ReadAs(r.ptr, nullptr));
        EXPECT_EQ(0, r->GetConnects().GetNumItems());
        EXPECT_EQ(0, r->GetPolygonStarts().GetNumItems());
        EXPECT_EQ(nullptr, r->GetIDs());
    }

    // A polygon without nodes leaves no mark: one start fewer than "NumPolygons".
    HeldIFS e(new WQFxIndexedFaceSetBlock(nullptr, 1));
    // The starts 0, 2, 2 cut five connects into (1, 2), an empty polygon and (3, 4, 5). With no
    // last reference to negate, the empty one leaves no trace in 2, -3, 4, 5, -6, so reading finds
    // two ends and returns the starts 0 and 2.
    e->SetConnects(IntArray({1, 2, 3, 4, 5}));
    e->SetPolygonStarts(IntArray({0, 2, 2}));
    ASSERT_TRUE(e->WriteBlock(m_pDatabase));
    EXPECT_EQ((std::vector<int32_t>{2, -3, 4, 5, -6}),
              LittleEndianInts(Stored("IndexedFaceSet/IndexedFaceSet0001.dat")));
    HeldIFS r(new WQFxIndexedFaceSetBlock(m_pDatabase, 1));
    ASSERT_TRUE(ReadAs(r.ptr, nullptr));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), Ints(r->GetConnects()));
    EXPECT_EQ((std::vector<int>{0, 2}), Ints(r->GetPolygonStarts()));
}

// Each polygon is taken from its own start, also when the starts skip connects.
TEST_F(WQFxIFSBlockTest, PolygonsAreWrittenFromTheirStarts)
{
    // The first start is 2, so 90 and 91 belong to no polygon and are not written. The first
    // polygon runs from 2 up to the next start at 5, the last one to the end of the connects.
    // After reading, the starts are counted anew from 0 and become 0 and 3.
    HeldIFS b(new WQFxIndexedFaceSetBlock(nullptr, 1));
    b->SetConnects(IntArray({90, 91, 4, 5, 6, 6, 7, 8}));
    b->SetPolygonStarts(IntArray({2, 5}));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));
    EXPECT_EQ((std::vector<int32_t>{5, 6, -7, 7, 8, -9}), LittleEndianInts(Stored("IndexedFaceSet/IndexedFaceSet0001.dat")));
    HeldIFS r(new WQFxIndexedFaceSetBlock(m_pDatabase, 1));
    ASSERT_TRUE(ReadAs(r.ptr, nullptr));
    EXPECT_EQ((std::vector<int>{4, 5, 6, 6, 7, 8}), Ints(r->GetConnects()));
    EXPECT_EQ((std::vector<int>{0, 3}), Ints(r->GetPolygonStarts()));

    // A reference with no one-based signed form is refused, not wrapped.
    for (int iBad : {-1, std::numeric_limits<int>::max()})
    {
        // Adding one to -1 gives 0, which cannot carry a sign, and adding one to the largest int
        // overflows. The bad value sits in the middle of the polygon, so the check has to cover
        // more than the negated last reference.
        HeldIFS bad(new WQFxIndexedFaceSetBlock(nullptr, 2));
        bad->SetConnects(IntArray({1, iBad, 3}));
        bad->SetPolygonStarts(IntArray({0}));
        ConsoleCapture console;
        EXPECT_FALSE(bad->WriteBlock(m_pDatabase));
        EXPECT_NE(std::string::npos, console.text().find("Invalid node reference " + std::to_string(iBad) +
                                                         " in indexed face set (block ID 2)"))
            << console.text();
    }
}

// Writes one good block and then replaces nothing but its descriptor for each case. The data entry
// keeps its seven values with two polygon ends, and the ID entry its two IDs, so a case fails or
// passes by what the descriptor claims about them.
TEST_F(WQFxIFSBlockTest, DescriptorsFromAFileAreChecked)
{
    HeldIFS b(new WQFxIndexedFaceSetBlock(nullptr, 1));
    FillTwoPolygons(b.ptr, true);
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    struct Case
    {
        const char* szWhat;
        std::string sXml;
        bool bRead;
        std::string sMessage;             // expected in the log; empty: nothing logged
        std::vector<int> aiConnects;      // when read
        std::vector<int> aiStarts;        // when read
        bool bIDs;                        // when read
    };
    const std::string sData = "Filename=\"IndexedFaceSet\\IndexedFaceSet0001.dat\"";
    const std::string sIDs = " IDs=\"IndexedFaceSet\\IndexedFaceSet0001-IDs.dat\"";
    // Supplies an ID that matches the block, so that cases built with it get past the root and ID
    // checks.
    const auto Root = [](const std::string& sAttributes, const std::string& sChildren) {
        return "<IndexedFaceSet ID=\"1\" NodeBlock=\"2\" " + sAttributes + ">" + sChildren + "</IndexedFaceSet>";
    };
    // Without a positive NumPolygons the connects stay in stored form, 5, 6, -7 and so on, with no
    // starts. A NumItems of 8 asks for more than the seven values present. Announcing one polygon
    // fails because two ends are found, while announcing 2147483647 passes, as finding fewer is
    // allowed. IDs need both WithID and the IDs attribute, and their number must equal
    // NumPolygons: two stored against three announced fails.
    const std::vector<Case> aCases = {
        {"root of another type", "<Nodes ID=\"1\"/>", false, "Illegal root element in IndexedFaceSet block Xml", {}, {}, false},
        {"ID mismatch", "<IndexedFaceSet ID=\"2\"/>", false, "does not match ID 1 in Database-TOC", {}, {}, false},
        {"NumPolygons missing keeps the stored form", Root("", "<File " + sData + " NumItems=\"7\"/>"), true, "",
         {5, 6, -7, 7, 8, 9, -10}, {}, false},
        {"NumPolygons 0 keeps the stored form", Root("NumPolygons=\"0\"", "<File " + sData + " NumItems=\"7\"/>"), true,
         "", {5, 6, -7, 7, 8, 9, -10}, {}, false},
        {"WithID without an ID entry", Root("WithID=\"true\" NumPolygons=\"2\"", "<File " + sData + " NumItems=\"7\"/>"),
         true, "", {4, 5, 6, 6, 7, 8, 9}, {0, 3}, false},
        {"IDs named but WithID false", Root("NumPolygons=\"2\"", "<File " + sData + " NumItems=\"7\"" + sIDs + "/>"),
         true, "", {4, 5, 6, 6, 7, 8, 9}, {0, 3}, false},
        {"count above the entry", Root("NumPolygons=\"2\"", "<File " + sData + " NumItems=\"8\"/>"), false,
         "Error reading IFS connects (IFS block ID 1)", {}, {}, false},
        {"count missing", Root("NumPolygons=\"2\"", "<File " + sData + "/>"), false,
         "Error reading IFS connects (IFS block ID 1)", {}, {}, false},
        {"more polygon ends than announced", Root("NumPolygons=\"1\"", "<File " + sData + " NumItems=\"7\"/>"), false,
         "Error reading IFS connects (IFS block ID 1)", {}, {}, false},
        {"a huge polygon count reserves no more than the connects",
         Root("NumPolygons=\"2147483647\"", "<File " + sData + " NumItems=\"7\"/>"), true, "",
         {4, 5, 6, 6, 7, 8, 9}, {0, 3}, false},
        {"ID entry of another size", Root("WithID=\"true\" NumPolygons=\"3\"", "<File " + sData + " NumItems=\"7\"" + sIDs + "/>"),
         false, "Error reading IFS IDs", {}, {}, false},
    };
    for (const Case& c : aCases)
    {
        Put("IndexedFaceSet\\IndexedFaceSet0001.xml", c.sXml);
        // A new block for each case, so nothing read in an earlier one can hide a failure.
        HeldIFS r(new WQFxIndexedFaceSetBlock(m_pDatabase, 1));
        std::string sLog;
        EXPECT_EQ(c.bRead, ReadAs(r.ptr, &sLog)) << c.szWhat << ": " << sLog;
        if (c.sMessage.empty())
            EXPECT_EQ(std::string::npos, sLog.find("ERROR")) << c.szWhat << ": " << sLog;
        else
            EXPECT_NE(std::string::npos, sLog.find(c.sMessage)) << c.szWhat << ": " << sLog;
        if (c.bRead)
        {
            EXPECT_EQ(c.aiConnects, Ints(r->GetConnects())) << c.szWhat;
            EXPECT_EQ(c.aiStarts, Ints(r->GetPolygonStarts())) << c.szWhat;
            EXPECT_EQ(c.bIDs, r->GetIDs() != nullptr) << c.szWhat;
        }
        else
        {
            // CreateIFS is called on a block whose read has failed; whatever it logs is kept out
            // of the test output.
            ConsoleCapture quiet;
            EXPECT_EQ(nullptr, r->CreateIFS()) << c.szWhat;
        }
    }
}

// A polygon is taken whole or not at all. With five connects reserved, three are used and a second
// triangle would need six, so it is refused and a pair still fits. After that both starts are
// taken, and even a polygon without nodes is refused. The arrays checked next show that the
// refused calls left nothing behind.
TEST(WQFxIFSBlockSetters, ReservedRoomAndIDChoiceDecideAddPolygon)
{
    const int aiNodes[4] = {1, 2, 3, 4};
    HeldIFS b(new WQFxIndexedFaceSetBlock(nullptr, 1));
    ASSERT_TRUE(b->Allocate(2, 5, false));
    EXPECT_FALSE(b->AddPolygon(aiNodes, 3, 7));  // an ID on a block without IDs
    EXPECT_TRUE(b->AddPolygon(aiNodes, 3, -1));
    EXPECT_FALSE(b->AddPolygon(aiNodes, 3, -1));  // connects full
    EXPECT_TRUE(b->AddPolygon(aiNodes, 2, -1));
    EXPECT_FALSE(b->AddPolygon(aiNodes, 0, -1));  // polygon starts full
    EXPECT_EQ((std::vector<int>{1, 2, 3, 1, 2}), Ints(b->GetConnects()));
    EXPECT_EQ((std::vector<int>{0, 3}), Ints(b->GetPolygonStarts()));

    HeldIFS w(new WQFxIndexedFaceSetBlock(nullptr, 1));
    ASSERT_TRUE(w->Allocate(1, 4, true));
    // The ID must match the choice made in Allocate: -1 is refused on a block with IDs, just as 7
    // was refused above on a block without them.
    EXPECT_FALSE(w->AddPolygon(aiNodes, 4, -1));  // no ID on a block with IDs
    EXPECT_TRUE(w->AddPolygon(aiNodes, 4, 9));
    EXPECT_EQ((std::vector<int>{9}), Ints(*w->GetIDs()));
    ASSERT_TRUE(w->Allocate(0, 0, true));  // nothing reserved: nothing fits
    EXPECT_FALSE(w->AddPolygon(aiNodes, 0, 9));

    // Whole arrays replace what was there, also a longer earlier array.
    w->SetConnects(aiNodes, 2);
    EXPECT_EQ((std::vector<int>{1, 2}), Ints(w->GetConnects()));
    w->SetPolygonStarts(aiNodes, 1);
    EXPECT_EQ((std::vector<int>{1}), Ints(w->GetPolygonStarts()));
    // The longer array goes in first, so a leftover 5 or 6 would show if the second call just
    // overwrote the beginning.
    EXPECT_TRUE(w->SetIDs(IntArray({4, 5, 6})));
    EXPECT_TRUE(w->SetIDs(IntArray({8})));
    EXPECT_EQ((std::vector<int>{8}), Ints(*w->GetIDs()));

    // An unread block without a database has no descriptor to peek at.
    EXPECT_EQ(-1, w->ReadNodeBlockID());

    // The second argument is text expected in the assertion. These are wrong uses by the caller:
    // getters before a read, null pointers with a positive count, and negative counts.
    EXPECT_RVK_ASSERT(b->GetMapToNodeIDs(), "m_bRead");
    EXPECT_RVK_ASSERT(b->AddPolygon(nullptr, 1, -1), "piNodes");
    EXPECT_RVK_ASSERT(b->SetConnects(nullptr, 1), "paiConnects");
    EXPECT_RVK_ASSERT(b->SetConnects(aiNodes, -1), "iNumConnects >= 0");
    EXPECT_RVK_ASSERT(b->SetPolygonStarts(nullptr, 1), "paiPolygonStart");
    EXPECT_RVK_ASSERT(b->SetPolygonStarts(aiNodes, -1), "iNumPolys >= 0");
    // This block was made with no database, which asserts. A block whose database has ended is a
    // different case: there ReadBlock logs a message and returns false.
    EXPECT_RVK_ASSERT(b->ReadBlock(), "m_pDatabase");
    EXPECT_RVK_ASSERT(b->CreateIFS(), "m_pDatabase");
}
