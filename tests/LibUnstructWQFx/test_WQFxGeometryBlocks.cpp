/*
 * Checks the geometry block and the geometry info block by writing them to a new archive, reading
 * them back into fresh objects and inspecting the stored XML with outside tools. Hand-written
 * descriptors go in through Put() and ReadText() to cover older, incomplete and invalid input that
 * the writer would not produce. A block needs its count per state before it is filled, and its
 * file name and database before it is read. Tests that need no file use blocks without a database.
 */
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQODataMetaData.h"
#include "WQOError.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxDatabase.h"
#include "WQOWQFxGeometryBlock.h"
#include "WQOWQFxGeometryInfoBlock.h"
#include "rvkArray.h"
#include "rvkXmlDocument.h"
#include "zip/ZipTestSupport.h"
#include "WQFxDatabaseArchiveTest.h"
#include "WQFxHeldBlock.h"

namespace {

std::string Utf8(const rvk::String& s)
{
    return s.isEmpty() ? std::string() : std::string(s.toUtf8().ptr());
}

std::string Attr(const rvk::XmlElement* pElem, const char* szName)
{
    // The default text tells an attribute that is absent from one that is present but empty.
    return Utf8(pElem->getAttributeString(szName, rvk::String("<missing>")));
}

std::vector<std::string> AttributeNames(const rvk::XmlElement* pElem)
{
    // getAttributes() fills both lists, but only the names are kept. They stay in the order
    // delivered, so the tests also pin the order in which attributes are written.
    std::vector<rvk::String> names, values;
    pElem->getAttributes(names, values);
    std::vector<std::string> aNames;
    for (const rvk::String& s : names) aNames.push_back(Utf8(s));
    return aNames;
}

std::vector<int> Ints(const WQIntArray& ai)
{
    // An empty array gives an empty range and therefore an empty vector.
    return std::vector<int>(ai.GetPtr(), ai.GetPtr() + ai.GetNumItems());
}

std::string S(const WQString& s)
{
    return Utf8(s.ToRvkString());
}

// Database 1 of a newly created archive; blocks are written and read back in the same session.
class WQFxGeometryArchiveTest : public WQFxDatabaseArchiveTest
{
protected:
    WQFxGeometryArchiveTest() : WQFxDatabaseArchiveTest("geometry.wqfx") {}

    // A stored descriptor, checked by xmllint; its root.
    rvk::XmlElement* Descriptor(const std::string& sName)
    {
        // The session is closed so that unzip sees a finished file, then opened again so that the
        // test can continue with its blocks.
        EXPECT_TRUE(m_access.Close());
        const std::string sText =
            RunCommand("unzip -p " + Quote(m_sPath) + " " + Quote("Database001/" + sName)).sOutput;
        EXPECT_TRUE(m_access.Open(WQString(m_sPath.c_str()), WQ_ZIP_READ_WRITE));
        const std::string sFile = Path("descriptor.xml");
        {
            // The inner scope closes the stream, so the whole text is on disk before xmllint opens
            // the file. Binary mode keeps the bytes as they were extracted.
            std::ofstream out(sFile, std::ios::binary);
            out << sText;
        }
        EXPECT_EQ(0, RunCommand("xmllint --noout " + Quote(sFile)).iStatus) << sText;
        // The member keeps the document alive after the return, because the returned root belongs
        // to it. Another call replaces the document, so an earlier root must not be used after
        // that.
        m_doc = rvk::XmlDocument::create();
        rvk::Array<unsigned char> bytes(reinterpret_cast<const unsigned char*>(sText.data()), sText.size());
        EXPECT_TRUE(m_doc->parseBuffer(bytes)) << sText;
        return m_doc->rootElement(rvk::String());
    }

    void Put(const std::string& sName, const std::string& sBytes)
    {
        // Names are relative to the folder of database 1. The last argument is true so that one
        // name can be stored again and again, as the tables of bad descriptors do.
        ASSERT_TRUE(m_access.WriteDataRaw(WQString(("Database001\\" + sName).c_str()), sBytes.data(),
                                          static_cast<unsigned int>(sBytes.size()), true));
    }

    // Stores the descriptor text and reads it into a fresh block; the console text in *psLog.
    template <class T>
    bool ReadText(T* pBlock, const std::string& sXml, std::string* psLog)
    {
        // The name follows from the block's own type, for example Geometry\Geometry0001.xml, so
        // one helper serves both kinds of block.
        const std::string sName = std::string(WQFxGetBlockTypeName(pBlock->GetBlockType())) + "\\" +
                                  WQFxGetBlockTypeName(pBlock->GetBlockType()) + "0001.xml";
        Put(sName, sXml);
        ConsoleCapture console;
        // The block finds its descriptor by this name, so it is set before ReadBlock(). The
        // capture begins after the entry is stored, which keeps the log to what the read prints.
        pBlock->SetFilename(WQString(sName.c_str()));
        const bool bRead = pBlock->ReadBlock();
        if (psLog) *psLog = console.text();
        return bRead;
    }

    // Owns the elements that Descriptor() hands out.
    rvk::ref<rvk::XmlDocument> m_doc;
};

std::vector<std::string> ChildNames(const rvk::XmlElement* pElem)
{
    std::vector<std::string> as;
    for (const rvk::XmlElement* p = pElem->firstChildElement(); p; p = p->nextSiblingElement())
        as.push_back(Utf8(p->name()));
    return as;
}

//==================================================================================================
// Geometry block
//==================================================================================================

TEST_F(WQFxGeometryArchiveTest, GeometryStatesWriteAndReadBack)
{
    // The block is built without a database and receives one only in WriteBlock(). Reading is
    // different: it uses the database given to the constructor.
    Held<WQFxGeometryBlock> b(new WQFxGeometryBlock(nullptr, 1));
    b->SetGeometryCountPerState(2);
    // State 4 has two geometries, the same number as the block's count. Only geometry 0 receives
    // parts and an API ID; geometry 1 stays empty to show how that is stored.
    WQFxGeometryState* pState = new WQFxGeometryState(4, 2);
    // The part takes its part ID first and its block ID second, while the stored element lists
    // BlockID before PartID.
    pState->AddGeometryPart(0, WQFxGeometryPart(7, 1, WQFX_BLOCK_ELEMENTS));
    pState->AddGeometryPart(0, WQFxGeometryPart(8, 2, WQFX_BLOCK_INDEXED_FACE_SET));
    pState->SetAPIGeometryID(0, 5);
    ASSERT_TRUE(b->AddState(pState));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    Held<WQFxGeometryBlock> r(new WQFxGeometryBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"Geometry\\Geometry0001.xml"));
    // This is answered before ReadBlock(): the file name and the database are enough to tell which
    // form the descriptor has.
    EXPECT_TRUE(r->HasGeometryCountPerState());
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(2, r->GetGeometryCountPerState());
    ASSERT_EQ(1, r->GetNumStates());
    const WQFxGeometryState* pRead = r->GetState(0);
    EXPECT_EQ(4, pRead->GetStateID());
    EXPECT_EQ(5, pRead->GetAPIGeometryID(0));
    // An API ID that was never set reads as -1, and the writer leaves its attribute out, as the
    // attribute check further down shows.
    EXPECT_EQ(-1, pRead->GetAPIGeometryID(1));
    ASSERT_EQ(2, pRead->GetNumGeometryParts(0));
    EXPECT_EQ(0, pRead->GetNumGeometryParts(1));
    const WQFxGeometryPart ifs = pRead->GetGeometryPart(0, 1);
    EXPECT_EQ(8, ifs.iPartID);
    EXPECT_EQ(2, ifs.iBlockID);
    EXPECT_EQ(WQFX_BLOCK_INDEXED_FACE_SET, ifs.blockType);
    EXPECT_EQ((std::vector<int>{1, 2}), pRead->GetBlockIDs(0));

    // The first argument is the API geometry ID set above, not the state ID, which is 4. The -5 is
    // a marker: a failed lookup returns -1 and leaves the type variable untouched, so callers must
    // test the result before they use the type.
    int iBlockType = -5;
    EXPECT_EQ(2, r->GetPartBlockID(5, 8, &iBlockType));
    EXPECT_EQ(WQFX_BLOCK_INDEXED_FACE_SET, iBlockType);
    iBlockType = -5;
    EXPECT_EQ(-1, r->GetPartBlockID(5, 99, &iBlockType));
    EXPECT_EQ(-1, r->GetPartBlockID(6, 8, &iBlockType));
    EXPECT_EQ(-5, iBlockType);

    // A search without a hit returns a default part. Its type is the ordinary elements type, so
    // only the IDs of -1 show that nothing was found.
    const WQFxGeometryPart none = pRead->FindGeometryPart(0, 99);
    EXPECT_EQ(-1, none.iPartID);
    EXPECT_EQ(-1, none.iBlockID);
    EXPECT_EQ(WQFX_BLOCK_ELEMENTS, none.blockType);
    // Access by index is stricter than the search: two parts allow the indices 0 and 1, and 2
    // trips an assertion.
    EXPECT_RVK_ASSERT(pRead->GetGeometryPart(0, 2),
                      "iPartIndex >= 0 && iPartIndex < static_cast<WQint>(m_geometryParts[iGlobalGeometryIndex].size())");
    EXPECT_RVK_ASSERT(pRead->GetNumGeometryParts(2),
                      "iGlobalGeometryIndex >= 0 && iGlobalGeometryIndex < GetGeometryCountPerState()");

    // A second read starts over, so the state is not added twice.
    EXPECT_TRUE(r->ReadBlock());
    EXPECT_EQ(1, r->GetNumStates());
    r->Clear();
    EXPECT_EQ(0, r->GetNumStates());

    rvk::XmlElement* pRoot = Descriptor("Geometry/Geometry0001.xml");
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ("Geometry", Utf8(pRoot->name()));
    EXPECT_EQ((std::vector<std::string>{"xmlns", "ID", "GeometryCountPerState"}), AttributeNames(pRoot));
    rvk::XmlElement* pStateElement = pRoot->firstChildElement("State");
    ASSERT_NE(nullptr, pStateElement);
    EXPECT_EQ("4", Attr(pStateElement, "ID"));
    // The empty geometry is written as well, so the descriptor has one element per index.
    EXPECT_EQ((std::vector<std::string>{"Geometry", "Geometry"}), ChildNames(pStateElement));
    rvk::XmlElement* pGeometry = pStateElement->firstChildElement("Geometry");
    EXPECT_EQ((std::vector<std::string>{"Index", "APIGeometryID"}), AttributeNames(pGeometry));
    EXPECT_EQ((std::vector<std::string>{"Elements", "IndexedFaceSet"}), ChildNames(pGeometry));
    EXPECT_EQ((std::vector<std::string>{"BlockID", "PartID"}), AttributeNames(pGeometry->firstChildElement()));
    rvk::XmlElement* pSecond = pGeometry->nextSiblingElement("Geometry");
    // Without an API ID the index is the only attribute left.
    EXPECT_EQ((std::vector<std::string>{"Index"}), AttributeNames(pSecond));
    EXPECT_EQ("1", Attr(pSecond, "Index"));
    EXPECT_EQ(nullptr, pSecond->firstChildElement());
}

TEST(WQFxGeometryBlockTest, ALoneRecordAnswersEveryState)
{
    Held<WQFxGeometryBlock> b(new WQFxGeometryBlock(nullptr, 1));
    b->SetGeometryCountPerState(1);
    // With no states there is nothing to fall back on, so the search returns null.
    EXPECT_EQ(nullptr, b->FindState(0));
    ASSERT_TRUE(b->AddState(new WQFxGeometryState(3, 1)));
    EXPECT_EQ(b->GetState(0), b->FindState(3));
    // A single state stands for any state ID in FindState(), while HasState() compares the ID
    // exactly. Use HasState() to learn whether a state was really given.
    EXPECT_EQ(b->GetState(0), b->FindState(77));
    EXPECT_FALSE(b->HasState(77));
    EXPECT_TRUE(b->HasState(3));
    // The second state ends the fallback: from here on an unknown ID finds nothing.
    ASSERT_TRUE(b->AddState(new WQFxGeometryState(5, 1)));
    EXPECT_EQ(b->GetState(1), b->FindState(5));
    EXPECT_EQ(nullptr, b->FindState(77));
}

TEST_F(WQFxGeometryArchiveTest, OlderGeometryFormReadsIntoIndexZero)
{
    // In this form the parts sit directly below the state and the root has no count. The parts
    // vary on purpose: one with all its attributes, one without a PartID and one with a negative
    // PartID.
    const std::string sXml =
        "<Geometry ID=\"1\"><State ID=\"0\">"
        "<Elements BlockID=\"1\" PartID=\"3\" PartName=\"Hull\"/>"
        "<OstrixAPIGeometryIDs Value0=\"4\"/>"
        "<IndexedFaceSet BlockID=\"2\" PartName=\"Deck\"/>"
        "<Elements BlockID=\"3\" PartID=\"-4\"/>"
        "</State></Geometry>";
    Held<WQFxGeometryBlock> r(new WQFxGeometryBlock(m_pDatabase, 1));
    ASSERT_TRUE(ReadText(r.ptr, sXml, nullptr));
    EXPECT_FALSE(r->HasGeometryCountPerState());
    // A missing count is read as one geometry per state, and the parts of both types go to index 0
    // in file order.
    EXPECT_EQ(1, r->GetGeometryCountPerState());
    ASSERT_EQ(1, r->GetNumStates());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), r->GetState(0)->GetBlockIDs(0));
    // The separate element with API IDs is passed over, so its 4 does not arrive here.
    EXPECT_EQ(-1, r->GetState(0)->GetAPIGeometryID(0));

    // The list already holds an entry with ID 0. The legacy data is added behind it and receives
    // ID 1, so earlier entries survive.
    WQDataFEMGeometryInfoINPArray infos;
    WQDataFEMGeometryInfo* pEarlier = new WQDataFEMGeometryInfo;
    pEarlier->SetID(0);
    infos.Add(pEarlier);
    ASSERT_TRUE(r->GetLegacyGeometryInfo(&infos, nullptr));
    ASSERT_EQ(2, infos.GetSize());
    const WQDataFEMGeometryInfo* pInfo = infos.GetAt(1);
    EXPECT_EQ((std::vector<int>{1}), Ints(pInfo->GetIDs()));
    ASSERT_EQ(3, pInfo->GetPartInfos()->GetSize());
    // The three parts get the IDs 3, 1 and 3. A derived ID is not compared with those in use, so
    // IDs can repeat within one geometry.
    EXPECT_EQ(3, pInfo->GetPartInfos()->GetAt(0)->GetID());
    EXPECT_EQ("Hull", S(pInfo->GetPartInfos()->GetAt(0)->GetName()));
    EXPECT_EQ(1, pInfo->GetPartInfos()->GetAt(1)->GetID());  // default: the parts before it
    EXPECT_EQ("Deck", S(pInfo->GetPartInfos()->GetAt(1)->GetName()));
    EXPECT_EQ(3, pInfo->GetPartInfos()->GetAt(2)->GetID());  // negative: the parts before it plus one
    EXPECT_FALSE(pInfo->GetPartInfos()->GetAt(2)->GetFlag());
}

TEST_F(WQFxGeometryArchiveTest, GeometryDescriptorsFromAFileAreChecked)
{
    struct Case
    {
        const char* szWhat;
        std::string sXml;
        const char* szMessage;
    };
    // A valid index runs from 0 to the count minus one, and a missing index is an error, not a 0.
    // Element names are case-sensitive, so "elements" is refused. Counts that are negative or far
    // too large are refused as invalid XML.
    const std::vector<Case> aCases = {
        {"wrong root", "<Geometrie ID=\"1\"/>", "Invalid XML"},
        {"index at the count",
         "<Geometry ID=\"1\" GeometryCountPerState=\"1\"><State ID=\"0\"><Geometry Index=\"1\"/></State></Geometry>",
         "Illegal Geometry Index specified in Geometry::State::Geometry block"},
        {"index missing",
         "<Geometry ID=\"1\" GeometryCountPerState=\"1\"><State ID=\"0\"><Geometry/></State></Geometry>",
         "Illegal Geometry Index specified in Geometry::State::Geometry block"},
        {"part of another block type",
         "<Geometry ID=\"1\" GeometryCountPerState=\"1\"><State ID=\"0\"><Geometry Index=\"0\">"
         "<Nodes BlockID=\"1\"/></Geometry></State></Geometry>",
         "Only Elements and Indexed face sets are allowed in geometry spec"},
        {"older-form part of another block type", "<Geometry ID=\"1\"><State ID=\"0\"><elements/></State></Geometry>",
         "Only Elements and Indexed face sets are allowed in geometry spec"},
        {"negative count", "<Geometry ID=\"1\" GeometryCountPerState=\"-1\"><State ID=\"0\"/></Geometry>",
         "Invalid XML"},
        {"count no state could hold", "<Geometry ID=\"1\" GeometryCountPerState=\"2000000000\"><State ID=\"0\"/></Geometry>",
         "Invalid XML"},
    };
    for (const Case& c : aCases)
    {
        // Each case gets a fresh block, so the zero states checked at the end show that a failed
        // read keeps nothing, not even a state it had begun.
        Held<WQFxGeometryBlock> r(new WQFxGeometryBlock(m_pDatabase, 1));
        std::string sLog;
        EXPECT_FALSE(ReadText(r.ptr, c.sXml, &sLog)) << c.szWhat;
        EXPECT_NE(std::string::npos, sLog.find(c.szMessage)) << c.szWhat << ": " << sLog;
        EXPECT_EQ(0, r->GetNumStates()) << c.szWhat;
    }

    // The current form is no legacy geometry info.
    Put("Geometry\\Geometry0001.xml",
        "<Geometry ID=\"1\" GeometryCountPerState=\"1\"><State ID=\"0\"><Geometry Index=\"0\"/></State></Geometry>");
    // The block is not read here: GetLegacyGeometryInfo() is called with only the file name set.
    Held<WQFxGeometryBlock> r(new WQFxGeometryBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"Geometry\\Geometry0001.xml"));
    WQDataFEMGeometryInfoINPArray infos;
    WQError error;
    ConsoleCapture console;
    // The legacy query refuses a descriptor that carries a count. It reports this through the
    // error object and leaves the list empty.
    EXPECT_FALSE(r->GetLegacyGeometryInfo(&infos, &error));
    EXPECT_EQ(8, error.GetErrorCode());
    EXPECT_EQ(0, infos.GetSize());
}

TEST_F(WQFxGeometryArchiveTest, GeometryIndicesMayRepeatOrBeLeftOut)
{
    // The count allows the indices 0 to 2, but only index 1 is present, and it appears twice.
    const std::string sXml =
        "<Geometry ID=\"1\" GeometryCountPerState=\"3\"><State ID=\"2\">"
        "<Geometry Index=\"1\" APIGeometryID=\"6\"><Elements BlockID=\"1\" PartID=\"1\"/></Geometry>"
        "<Geometry Index=\"1\" APIGeometryID=\"-3\"><Elements BlockID=\"9\" PartID=\"2\"/></Geometry>"
        "</State></Geometry>";
    Held<WQFxGeometryBlock> r(new WQFxGeometryBlock(m_pDatabase, 1));
    ASSERT_TRUE(ReadText(r.ptr, sXml, nullptr));
    const WQFxGeometryState* pState = r->GetState(0);
    // An index that is left out exists all the same, with no parts and no API ID.
    EXPECT_EQ(0, pState->GetNumGeometryParts(0));
    EXPECT_EQ(-1, pState->GetAPIGeometryID(0));
    // The parts of the later element replace those of the earlier one, so only block 9 remains.
    // The API ID behaves differently: the later -3 does not displace the 6.
    EXPECT_EQ((std::vector<int>{9}), pState->GetBlockIDs(1));
    EXPECT_EQ(6, pState->GetAPIGeometryID(1));
}

TEST(WQFxGeometryBlockTest, LegacyGeometryIDsComeFromAPIIDsOrDistinctBlockLists)
{
    // The two geometries cover the two sources of legacy IDs: index 0 has parts but no API IDs,
    // index 1 has API IDs but no parts.
    Held<WQFxGeometryBlock> b(new WQFxGeometryBlock(nullptr, 1));
    b->SetGeometryCountPerState(2);
    // Three states: the first and third show the same blocks at index 0.
    const std::vector<std::vector<int>> aaiBlocks = {{1, 2}, {3}, {1, 2}};
    for (int s = 0; s < 3; s++)
    {
        WQFxGeometryState* pState = new WQFxGeometryState(s, 2);
        for (int iBlockID : aaiBlocks[s]) pState->AddGeometryPart(0, WQFxGeometryPart(iBlockID, iBlockID, WQFX_BLOCK_ELEMENTS));
        pState->SetAPIGeometryID(1, 40 + s);
        ASSERT_TRUE(b->AddState(pState));
    }
    WQDataFEMGeometryInfoINPArray geoInfos;
    for (int g = 0; g < 2; g++)
    {
        WQDataFEMGeometryInfo* pGeoInfo = new WQDataFEMGeometryInfo;
        // The 99 must not survive the update, which shows that existing IDs are replaced and not
        // extended.
        pGeoInfo->SetID(99);  // replaced
        geoInfos.Add(pGeoInfo);
    }
    WQDataStateInfoINPArray stateInfos;
    // The list is captured by reference, so the call near the end of the test extends the same
    // list.
    auto AddStateInfo = [&stateInfos](int iID) {
        WQDataStateInfo* pStateInfo = new WQDataStateInfo;
        pStateInfo->SetID(iID);
        stateInfos.Add(pStateInfo);
    };
    for (int s = 0; s < 3; s++) AddStateInfo(s);

    b->UpdateLegacyGeometryInfo(&geoInfos, &stateInfos);
    // Without API IDs, distinct block lists are numbered in order of appearance: {1, 2} becomes 0,
    // {3} becomes 1, and the third state finds {1, 2} again and reuses 0.
    EXPECT_EQ((std::vector<int>{0, 1}), Ints(geoInfos.GetAt(0)->GetIDs()));
    EXPECT_EQ((std::vector<int>{40, 41, 42}), Ints(geoInfos.GetAt(1)->GetIDs()));
    // Each state receives one ID per geometry index, in index order. State 0 has 0 from the block
    // lists and 40 from the API IDs.
    EXPECT_EQ((std::vector<int>{0, 40}), Ints(*stateInfos.GetAt(0)->GetGeometryIDs()));
    EXPECT_EQ((std::vector<int>{1, 41}), Ints(*stateInfos.GetAt(1)->GetGeometryIDs()));
    EXPECT_EQ((std::vector<int>{0, 42}), Ints(*stateInfos.GetAt(2)->GetGeometryIDs()));
    // These are the positions of the two geometry infos in their list.
    EXPECT_EQ((std::vector<int>{0, 1}), Ints(*stateInfos.GetAt(2)->GetFEMModelIDs()));

    // Four state infos now face three geometry states. The update accepts equal numbers or a
    // single geometry state for all; anything else trips the assertion.
    AddStateInfo(3);
    EXPECT_RVK_ASSERT(b->UpdateLegacyGeometryInfo(&geoInfos, &stateInfos),
                      "iNumGeometryStates == iNumStates || iNumGeometryStates == 1");
}

//==================================================================================================
// Geometry info block
//==================================================================================================

TEST_F(WQFxGeometryArchiveTest, GeometryInfosWriteAndReadBack)
{
    Held<WQFxGeometryInfoBlock> b(new WQFxGeometryInfoBlock(nullptr, 1));
    // The count creates the entries 0 and 1. Only entry 0 is filled, so entry 1 shows how an empty
    // one is stored and read.
    b->SetGeometryCountPerState(2);
    WQFxGeometryInfo info;
    info.AddPartInfo(3, WQString(u"Hull"), true);
    // The accented letter checks that names outside ASCII survive the way through the XML; it is
    // compared below as the UTF-8 bytes C3 A9.
    info.AddPartInfo(WQFxPartInfo(4, WQString(u"Deck \u00e9"), false));
    b->SetGeometryInfo(0, info);
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    Held<WQFxGeometryInfoBlock> r(new WQFxGeometryInfoBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"GeometryInfo\\GeometryInfo0001.xml"));
    ASSERT_TRUE(r->ReadBlock());
    ASSERT_EQ(2, r->GetGeometryCountPerState());
    const WQFxGeometryInfo read = r->GetGeometryInfo(0);
    ASSERT_EQ(2, read.GetNumParts());
    EXPECT_EQ(3, read.GetPartInfo(0).GetPartID());
    EXPECT_EQ("Hull", S(read.GetPartInfo(0).GetPartName()));
    EXPECT_TRUE(read.GetPartInfo(0).GetBoundaryCondition());
    EXPECT_EQ("Deck \xC3\xA9", S(read.GetPartInfo(1).GetPartName()));
    EXPECT_FALSE(read.GetPartInfo(1).GetBoundaryCondition());
    EXPECT_EQ(0, r->GetGeometryInfo(1).GetNumParts());
    EXPECT_RVK_ASSERT(r->GetGeometryInfo(2), "iGeometryIndex >= 0 && iGeometryIndex < GetGeometryCountPerState()");
    r->Clear();
    // Clearing also resets the count, so no index is valid until the count is set or read again.
    EXPECT_EQ(0, r->GetGeometryCountPerState());

    rvk::XmlElement* pRoot = Descriptor("GeometryInfo/GeometryInfo0001.xml");
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ("GeometryInfo", Utf8(pRoot->name()));
    EXPECT_EQ((std::vector<std::string>{"xmlns", "ID", "GeometryCountPerState"}), AttributeNames(pRoot));
    EXPECT_EQ((std::vector<std::string>{"Geometry", "Geometry"}), ChildNames(pRoot));
    rvk::XmlElement* pGeometry = pRoot->firstChildElement("Geometry");
    EXPECT_EQ("0", Attr(pGeometry, "Index"));
    // The writer stores the three attributes in this order, and the flag as the word "true".
    EXPECT_EQ((std::vector<std::string>{"PartID", "PartName", "BoundaryCondition"}),
              AttributeNames(pGeometry->firstChildElement("Part")));
    EXPECT_EQ("true", Attr(pGeometry->firstChildElement("Part"), "BoundaryCondition"));
    EXPECT_EQ(nullptr, pGeometry->nextSiblingElement("Geometry")->firstChildElement());
}

TEST_F(WQFxGeometryArchiveTest, GeometryInfoDescriptorsFromAFile)
{
    // Index 2 appears twice, and two elements with other names are mixed in. The Note has an index
    // beyond the count, which does no harm because only Geometry elements are checked.
    const std::string sXml =
        "<GeometryInfo ID=\"1\" GeometryCountPerState=\"3\">"
        "<Geometry Index=\"2\"><Part PartID=\"5\"/><Other PartID=\"6\"/></Geometry>"
        "<Note Index=\"9\"/>"
        "<Geometry Index=\"2\"><Part PartName=\"Fin\" BoundaryCondition=\"true\"/></Geometry>"
        "</GeometryInfo>";
    Held<WQFxGeometryInfoBlock> r(new WQFxGeometryInfoBlock(m_pDatabase, 1));
    ASSERT_TRUE(ReadText(r.ptr, sXml, nullptr));
    ASSERT_EQ(3, r->GetGeometryCountPerState());
    EXPECT_EQ(0, r->GetGeometryInfo(0).GetNumParts());
    const WQFxGeometryInfo info = r->GetGeometryInfo(2);
    // Here a repeated index adds its parts to the earlier ones, whereas in the geometry block the
    // later element replaces them.
    ASSERT_EQ(2, info.GetNumParts());
    EXPECT_EQ(5, info.GetPartInfo(0).GetPartID());
    // Attributes that are left out become an empty name, a false flag and, for the second part, an
    // ID of -1.
    EXPECT_EQ("", S(info.GetPartInfo(0).GetPartName()));
    EXPECT_FALSE(info.GetPartInfo(0).GetBoundaryCondition());
    EXPECT_EQ(-1, info.GetPartInfo(1).GetPartID());
    EXPECT_EQ("Fin", S(info.GetPartInfo(1).GetPartName()));
    EXPECT_TRUE(info.GetPartInfo(1).GetBoundaryCondition());

    struct Case
    {
        const char* szWhat;
        std::string sXml;
        const char* szMessage;
    };
    // The count is required here, while the geometry block takes a missing one as the older form.
    // A count of 0 passes that check itself, but then no index is valid, so the last case fails on
    // its index.
    const std::vector<Case> aCases = {
        {"wrong root", "<Geometry ID=\"1\" GeometryCountPerState=\"1\"/>", "Invalid XML"},
        {"count missing", "<GeometryInfo ID=\"1\"/>", "GeometryInfo::GeometryCountPerState invalid"},
        {"negative count", "<GeometryInfo ID=\"1\" GeometryCountPerState=\"-2\"/>",
         "GeometryInfo::GeometryCountPerState invalid"},
        {"count no list could hold", "<GeometryInfo ID=\"1\" GeometryCountPerState=\"2000000000\"/>",
         "GeometryInfo::GeometryCountPerState invalid"},
        {"index at the count", "<GeometryInfo ID=\"1\" GeometryCountPerState=\"1\"><Geometry Index=\"1\"/></GeometryInfo>",
         "GeometryInfo::Geometry::Index invalid"},
        {"any geometry with count 0",
         "<GeometryInfo ID=\"1\" GeometryCountPerState=\"0\"><Geometry Index=\"0\"/></GeometryInfo>",
         "GeometryInfo::Geometry::Index invalid"},
    };
    for (const Case& c : aCases)
    {
        Held<WQFxGeometryInfoBlock> b(new WQFxGeometryInfoBlock(m_pDatabase, 1));
        std::string sLog;
        EXPECT_FALSE(ReadText(b.ptr, c.sXml, &sLog)) << c.szWhat;
        EXPECT_NE(std::string::npos, sLog.find(c.szMessage)) << c.szWhat << ": " << sLog;
    }
}

TEST(WQFxGeometryInfoTest, PartInfosAndTheGeometryCount)
{
    // The number creates that many default parts, each with ID -1, an empty name and a false flag.
    const WQFxGeometryInfo info(3);
    ASSERT_EQ(3, info.GetNumParts());
    EXPECT_EQ(-1, info.GetPartInfo(2).GetPartID());
    EXPECT_TRUE(info.GetPartInfo(2).GetPartName().IsEmpty());
    EXPECT_FALSE(info.GetPartInfo(2).GetBoundaryCondition());
    EXPECT_RVK_ASSERT(info.GetPartInfo(3), "iIndex >= 0 && iIndex < static_cast<WQint>(m_partInfos.size())");

    Held<WQFxGeometryInfoBlock> b(new WQFxGeometryInfoBlock(nullptr, 1));
    b->SetGeometryCountPerState(2);
    b->SetGeometryInfo(1, info);
    // Raising the count keeps the entries already set, so the three parts at index 1 are still
    // there. Lowering it to 1 cuts the list to index 0.
    b->SetGeometryCountPerState(3);
    EXPECT_EQ(3, b->GetGeometryInfo(1).GetNumParts());
    b->SetGeometryCountPerState(1);
    EXPECT_EQ(1, b->GetGeometryCountPerState());
    // Without a database there is nothing to read from, and this is treated as a programming
    // error, not as a failed read.
    EXPECT_RVK_ASSERT(b->ReadBlock(), "m_pDatabase");
}

}  // namespace
