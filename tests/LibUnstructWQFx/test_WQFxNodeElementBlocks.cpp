/*
 * Round-trip tests for node and element blocks: a block is filled in memory and written to the
 * database in a zip archive, then a second block object reads it back under the descriptor's name.
 * The same entries are also extracted with unzip and compared byte by byte or attribute by
 * attribute, so an error made alike in writing and reading still shows. Malformed descriptors are
 * tested by writing a good block first and then overwriting its XML alone. Tests that need no
 * archive work on blocks without a database and check allocation, index lookup, ID rules and
 * assertions. The fixture shares one archive access and one parsed document among its helpers, so
 * their call order matters.
 */
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOArray.h"
#include "WQOLinAlgebra.h"
#include "WQOVectorArray.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxDatabase.h"
#include "WQOWQFxElementBlock.h"
#include "WQOWQFxNodeBlock.h"
#include "rvkArray.h"
#include "rvkXmlDocument.h"
#include "zip/ZipTestSupport.h"
#include "WQFxDatabaseArchiveTest.h"
#include "WQFxHeldBlock.h"

namespace {

// An empty string returns early, so its buffer pointer is not used. Otherwise the bytes are copied
// into the std::string while the temporary from toUtf8() still exists.
std::string Utf8(const rvk::String& s)
{
    return s.isEmpty() ? std::string() : std::string(s.toUtf8().ptr());
}

// The fallback text makes an absent attribute distinguishable from one that is present but empty.
std::string Attr(const rvk::XmlElement* pElem, const char* szName)
{
    return Utf8(pElem->getAttributeString(szName, rvk::String("<missing>")));
}

// Keeps the order in which getAttributes delivers the names; the tests compare whole vectors, so a
// changed order fails just like a missing or extra name.
std::vector<std::string> AttributeNames(const rvk::XmlElement* pElem)
{
    std::vector<rvk::String> names, values;
    pElem->getAttributes(names, values);
    std::vector<std::string> aNames;
    for (const rvk::String& s : names) aNames.push_back(Utf8(s));
    return aNames;
}

// Copies into a std::vector so that googletest can compare the whole array at once and print both
// sides on failure.
std::vector<int> Ints(const WQIntArray& ai)
{
    return std::vector<int>(ai.GetPtr(), ai.GetPtr() + ai.GetNumItems());
}

// Builds each value from single bytes, so the result does not depend on the byte order of the
// machine running the test: 1E 00 00 00 gives 30. One to three bytes left over at the end are
// ignored, which is why some tests check the size as well.
std::vector<int32_t> LittleEndianInts(const std::string& sBytes)
{
    std::vector<int32_t> ai;
    for (size_t i = 0; i + 4 <= sBytes.size(); i += 4)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(sBytes.data() + i);
        // The top byte is widened to uint32_t before the shift, because shifting a byte of 128 or
        // more by 24 would not fit a signed int.
        ai.push_back(static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24)));
    }
    return ai;
}

// Both ends are included: Range(0, 7) gives the eight corners of one hexahedron. A first value
// above the last gives an empty vector.
std::vector<int> Range(int iFirst, int iLast)
{
    std::vector<int> ai;
    for (int i = iFirst; i <= iLast; i++) ai.push_back(i);
    return ai;
}

// An empty vector gives an empty array, which the group helpers use to say that there are no IDs.
WQIntArray IntArray(const std::vector<int>& ai)
{
    WQIntArray a;
    for (int i : ai) a.Append(i);
    return a;
}

// Database 1 of a newly created archive; blocks are written and read back in the same session.
class WQFxNodeElementTest : public WQFxDatabaseArchiveTest
{
protected:
    WQFxNodeElementTest() : WQFxDatabaseArchiveTest("blocks.wqfx") {}

    // The bytes of an entry of the database folder as unzip extracts them.
    std::string Stored(const std::string& sName)
    {
        // The archive is closed first so that unzip reads a finished file from disk, and is
        // reopened for writing because tests go on using the database afterwards. Entry names take
        // forward slashes here, as they are passed to unzip, while Exists and Put take the
        // backslash form of the archive access.
        EXPECT_TRUE(m_access.Close());
        CommandResult r = RunCommand("unzip -p " + Quote(m_sPath) + " " + Quote("Database001/" + sName));
        EXPECT_TRUE(m_access.Open(WQString(m_sPath.c_str()), WQ_ZIP_READ_WRITE));
        return r.sOutput;
    }

    bool Exists(const std::string& sName) { return m_access.FileExists(WQString(("Database001\\" + sName).c_str())); }

    // A stored descriptor, checked by xmllint; its root.
    rvk::XmlElement* Descriptor(const std::string& sName)
    {
        // Fetched before anything else, since Stored closes and reopens the archive; the rest
        // works on this copy of the text.
        const std::string sText = Stored(sName);
        const std::string sFile = Path("descriptor.xml");
        {
            // The inner scope closes the stream, so the whole text is on disk before xmllint opens
            // the file.
            std::ofstream out(sFile, std::ios::binary);
            out << sText;
        }
        EXPECT_EQ(0, RunCommand("xmllint --noout " + Quote(sFile)).iStatus) << sText;
        // The returned element belongs to this document. The next call replaces m_doc, so finish
        // with the elements of one descriptor before asking for another.
        m_doc = rvk::XmlDocument::create();
        rvk::Array<unsigned char> bytes(reinterpret_cast<const unsigned char*>(sText.data()), sText.size());
        EXPECT_TRUE(m_doc->parseBuffer(bytes)) << sText;
        return m_doc->rootElement(rvk::String());
    }

    // Stores a hand-written entry of the database folder.
    void Put(const std::string& sName, const std::string& sBytes)
    {
        // A failed ASSERT leaves only this helper, not the calling test, which then carries on
        // with the entry as it was.
        ASSERT_TRUE(m_access.WriteDataRaw(WQString(("Database001\\" + sName).c_str()), sBytes.data(),
                                          static_cast<unsigned int>(sBytes.size()), true));
    }

    // Reads a descriptor into a fresh block; the console text of the attempt in *psLog.
    template <class T>
    bool ReadAs(T* pBlock, const char16_t* szDescriptor, std::string* psLog)
    {
        // Capturing starts before the filename is set, so messages from that step would be in the
        // log too. The text has to be copied out before the function ends and the capture with it.
        ConsoleCapture console;
        pBlock->SetFilename(WQString(szDescriptor));
        const bool bRead = pBlock->ReadBlock();
        if (psLog) *psLog = console.text();
        return bRead;
    }

    // Keeps the parsed tree alive for as long as a test uses the pointers Descriptor gave it.
    rvk::ref<rvk::XmlDocument> m_doc;
};

// Three nodes as consecutive x, y, z triples. Each value is exactly representable as a float, so
// the tests can compare for equality instead of within a tolerance, even after a trip through
// text.
const float g_afNodes[9] = {0.0f, 1.0f, 2.0f, 3.5f, 4.0f, 5.0f, -6.0f, 7.0f, 8.25f};
// Deliberately out of ascending order: ID 10 sits at index 1, while in a sorted list it would be
// at 0. A lookup that returned the sorted position would be noticed.
const int g_aiNodeIDs[3] = {30, 10, 20};

//==================================================================================================
// Node block
//==================================================================================================

TEST_F(WQFxNodeElementTest, NodeBlockWritesCoordinatesAndIDsAndReadsThemBack)
{
    // The block is built without a database; WriteBlock receives the target. Only the reading
    // block needs one from the start.
    Held<WQFxNodeBlock> b(new WQFxNodeBlock(nullptr, 1));
    ASSERT_TRUE(b->SetNodes(g_afNodes, 3, g_aiNodeIDs));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    Held<WQFxNodeBlock> r(new WQFxNodeBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"Nodes\\Nodes0001.xml"));
    // Asked before ReadBlock, so the count has to come from what is stored under the filename, not
    // from loaded coordinates.
    EXPECT_EQ(3, r->GetNumNodes());
    ASSERT_TRUE(r->ReadBlock());
    ASSERT_EQ(3, r->GetNumNodes());
    for (int i = 0; i < 3; i++)
    {
        // Node i starts at float 3 * i, so node 2 is made of floats 6 to 8: -6, 7 and 8.25.
        EXPECT_EQ(g_afNodes[3 * i], (*r->GetNodes())[i].x);
        EXPECT_EQ(g_afNodes[3 * i + 1], (*r->GetNodes())[i].y);
        EXPECT_EQ(g_afNodes[3 * i + 2], (*r->GetNodes())[i].z);
    }
    ASSERT_TRUE(r->HasIDs());
    EXPECT_EQ((std::vector<int>{30, 10, 20}), Ints(*r->GetNodeIDs()));
    // The lookup turns an ID into a position in the node array, and an unknown ID into -1.
    EXPECT_EQ(1, r->GetNodeIndex(10));
    EXPECT_EQ(0, r->GetNodeIndex(30));
    EXPECT_EQ(-1, r->GetNodeIndex(40));

    // Read once; after Clear the next read reads again.
    EXPECT_TRUE(r->ReadBlock());
    r->Clear();
    EXPECT_EQ(0, r->GetNodes()->GetNumItems());
    EXPECT_FALSE(r->HasIDs());
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(2, r->GetNodeIndex(20));

    rvk::XmlElement* pRoot = Descriptor("Nodes/Nodes0001.xml");
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ("Nodes", Utf8(pRoot->name()));
    EXPECT_EQ((std::vector<std::string>{"xmlns", "ID", "WithID"}), AttributeNames(pRoot));
    EXPECT_EQ("1", Attr(pRoot, "ID"));
    EXPECT_EQ("true", Attr(pRoot, "WithID"));
    rvk::XmlElement* pFile = pRoot->firstChildElement("File");
    ASSERT_NE(nullptr, pFile);
    EXPECT_EQ((std::vector<std::string>{"Filename", "NumItems", "IDs"}), AttributeNames(pFile));
    EXPECT_EQ("Nodes\\Nodes0001.dat", Attr(pFile, "Filename"));
    EXPECT_EQ("3", Attr(pFile, "NumItems"));
    EXPECT_EQ("Nodes\\Nodes0001-IDs.dat", Attr(pFile, "IDs"));

    const std::string sCoordinates = Stored("Nodes/Nodes0001.dat");
    // Three nodes of three floats with four bytes each, and nothing before or after them.
    ASSERT_EQ(36u, sCoordinates.size());
    float afStored[9];
    // Copied rather than cast, since the string's buffer need not be aligned for float.
    std::memcpy(afStored, sCoordinates.data(), sizeof(afStored));
    for (int i = 0; i < 9; i++) EXPECT_EQ(g_afNodes[i], afStored[i]);
    EXPECT_EQ((std::vector<int32_t>{30, 10, 20}), LittleEndianInts(Stored("Nodes/Nodes0001-IDs.dat")));
}

TEST_F(WQFxNodeElementTest, NodeBlockWithoutNodesWritesOnlyItsDescriptor)
{
    // A block without nodes is valid: writing succeeds, the descriptor has no File child and no
    // data entry appears. Reading it back has to succeed as well and yield zero nodes instead of
    // an error.
    Held<WQFxNodeBlock> b(new WQFxNodeBlock(nullptr, 2));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));
    EXPECT_FALSE(Exists("Nodes\\Nodes0002.dat"));

    Held<WQFxNodeBlock> r(new WQFxNodeBlock(m_pDatabase, 2));
    ASSERT_TRUE(ReadAs(r.ptr, u"Nodes\\Nodes0002.xml", nullptr));
    EXPECT_EQ(0, r->GetNumNodes());
    EXPECT_FALSE(r->HasIDs());

    rvk::XmlElement* pRoot = Descriptor("Nodes/Nodes0002.xml");
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ("false", Attr(pRoot, "WithID"));
    EXPECT_EQ(nullptr, pRoot->firstChildElement("File"));
}

TEST_F(WQFxNodeElementTest, NodeBlockInAsciiModeWritesTextEntries)
{
    // Must be set before WriteBlock, because it decides both the format of the entries and their
    // extension, .txt instead of .dat. The reader is given the same descriptor name in either
    // mode.
    m_pDatabase->SetAsciiData(true);
    Held<WQFxNodeBlock> b(new WQFxNodeBlock(nullptr, 1));
    ASSERT_TRUE(b->SetNodes(g_afNodes, 3, g_aiNodeIDs));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));
    EXPECT_TRUE(Exists("Nodes\\Nodes0001.txt"));
    EXPECT_FALSE(Exists("Nodes\\Nodes0001.dat"));
    EXPECT_EQ("30\n10\n20\n", Stored("Nodes/Nodes0001-IDs.txt"));

    Held<WQFxNodeBlock> r(new WQFxNodeBlock(m_pDatabase, 1));
    ASSERT_TRUE(ReadAs(r.ptr, u"Nodes\\Nodes0001.xml", nullptr));
    ASSERT_EQ(3, r->GetNumNodes());
    EXPECT_EQ(8.25f, (*r->GetNodes())[2].z);
    // 11 lies between the existing IDs 10 and 20, so a search that settled for the nearest
    // neighbour would fail here.
    EXPECT_EQ(-1, r->GetNodeIndex(11));
    EXPECT_EQ(2, r->GetNodeIndex(20));
}

TEST_F(WQFxNodeElementTest, NodeDescriptorsFromAFileAreChecked)
{
    // This write supplies the data entries the cases refer to: 36 bytes of coordinates and 12
    // bytes of IDs. Only the descriptor is replaced later.
    Held<WQFxNodeBlock> b(new WQFxNodeBlock(nullptr, 1));
    ASSERT_TRUE(b->SetNodes(g_afNodes, 3, g_aiNodeIDs));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    struct Case
    {
        const char* szWhat;
        std::string sXml;
        bool bRead;
        std::vector<std::string> asMessages;  // in log order
    };
    // Left open on purpose, so that each case adds its own attributes and closes the element.
    const std::string sFile = "<File Filename=\"Nodes\\Nodes0001.dat\" ";
    // The sizes decide several cases. NumItems 4 would need 48 bytes of coordinates where 36 are
    // stored, and three IDs need 12 bytes, so the 36-byte coordinate entry is refused as an ID
    // entry. The last case is accepted: WithID="true" without an IDs attribute reads as a block
    // that has no IDs.
    const std::vector<Case> aCases = {
        {"root named Node", "<Node ID=\"1\" WithID=\"false\"/>", false,
         {"Illegal root element in Nodes block Xml 'Nodes\\Nodes0001.xml'", "Invalid XML"}},
        {"no ID", "<Nodes WithID=\"false\"/>", false, {"Invalid XML"}},
        {"count above the entry", "<Nodes ID=\"1\" WithID=\"false\">" + sFile + "NumItems=\"4\"/></Nodes>", false,
         {"Error reading node data"}},
        {"count missing", "<Nodes ID=\"1\" WithID=\"false\">" + sFile + "/></Nodes>", false,
         {"Error reading node data"}},
        {"ID entry of another size",
         "<Nodes ID=\"1\" WithID=\"true\">" + sFile + "NumItems=\"3\" IDs=\"Nodes\\Nodes0001.dat\"/></Nodes>", false,
         {"Error reading node IDs"}},
        {"missing data entry", "<Nodes ID=\"1\" WithID=\"false\"><File Filename=\"Nodes\\Gone.dat\" NumItems=\"3\"/></Nodes>",
         false, {"Error reading node data"}},
        {"WithID without an ID entry", "<Nodes ID=\"1\" WithID=\"true\">" + sFile + "NumItems=\"3\"/></Nodes>", true, {}},
    };
    for (const Case& c : aCases)
    {
        Put("Nodes\\Nodes0001.xml", c.sXml);
        // A new block for each case, since a block that has been read answers ReadBlock without
        // reading again.
        Held<WQFxNodeBlock> r(new WQFxNodeBlock(m_pDatabase, 1));
        std::string sLog;
        EXPECT_EQ(c.bRead, ReadAs(r.ptr, u"Nodes\\Nodes0001.xml", &sLog)) << c.szWhat << ": " << sLog;
        size_t iPos = 0;
        for (const std::string& sMessage : c.asMessages)
        {
            // Each search starts where the previous message was found, so the messages must appear
            // in the listed order.
            iPos = sLog.find(sMessage, iPos);
            EXPECT_NE(std::string::npos, iPos) << c.szWhat << ": " << sMessage << " in " << sLog;
            // Once a message is missing there is no position to continue from, and the later ones
            // would only repeat the failure.
            if (iPos == std::string::npos) break;
        }
        if (c.bRead)
        {
            EXPECT_EQ(3, r->GetNumNodes()) << c.szWhat;
            EXPECT_FALSE(r->HasIDs()) << c.szWhat;
        }
    }
}

TEST(WQFxNodeBlockTest, ReservedRoomAndNodeIndicesWithoutIDs)
{
    // Needs no archive, so it runs without the fixture. Room for zero nodes is refused; room for
    // two takes exactly two, and the third AddNode returns false.
    Held<WQFxNodeBlock> b(new WQFxNodeBlock(nullptr, 1));
    EXPECT_FALSE(b->AllocateNodes(0, false));
    ASSERT_TRUE(b->AllocateNodes(2, false));
    EXPECT_TRUE(b->AddNode(WQVectorFloat(1, 2, 3), -1));
    EXPECT_FALSE(b->AddNode(WQVectorFloat(4, 5, 6), 7));  // no ID array: the node stays
    EXPECT_FALSE(b->AddNode(WQVectorFloat(7, 8, 9), -1));
    ASSERT_EQ(2, b->GetNodes()->GetNumItems());
    EXPECT_EQ(4.0f, (*b->GetNodes())[1].x);
    // Without IDs a node's index serves as its ID, provided it is in range: 1 gives 1, while 2
    // gives -1 because only 0 and 1 exist.
    EXPECT_EQ(1, b->GetNodeIndex(1));
    EXPECT_EQ(-1, b->GetNodeIndex(2));

    // Allocating again discards the nodes added so far, and this time makes an ID array, so
    // AddNode can accept IDs 5 and 6.
    ASSERT_TRUE(b->AllocateNodes(2, true));
    EXPECT_EQ(0, b->GetNodes()->GetNumItems());
    EXPECT_TRUE(b->AddNode(WQVectorFloat(1, 2, 3), 5));
    EXPECT_TRUE(b->AddNode(WQVectorFloat(1, 2, 3), 6));
    EXPECT_EQ((std::vector<int>{5, 6}), Ints(*b->GetNodeIDs()));

    WQVectorArray avDouble;
    // Overwrites the nodes already present without changing their number: z of node 1 goes from 3
    // to 2.5, which the copy in the caller's array then shows.
    b->FillNodes(WQVectorFloat(0.5f, 1.5f, 2.5f));
    b->GetNodes(&avDouble);
    ASSERT_EQ(2, avDouble.GetNumItems());
    EXPECT_EQ(2.5, avDouble[1].z);
    // The second argument is the text of the condition expected to fail, so rewording an assertion
    // in the block class means changing it here too.
    EXPECT_RVK_ASSERT(b->GetNodes(nullptr), "pNodeVectorArray");
    EXPECT_RVK_ASSERT(b->SetNodes(nullptr, 1, nullptr), "pfNodes && (iNumNodes >= 0)");
}

TEST_F(WQFxNodeElementTest, ReplacedNodeIDsNeverLeaveAStaleLookup)
{
    // Written and read back first because the reading block then holds a lookup over its IDs, the
    // state in which replacing them could leave old answers behind.
    Held<WQFxNodeBlock> b(new WQFxNodeBlock(nullptr, 1));
    ASSERT_TRUE(b->SetNodes(g_afNodes, 3, g_aiNodeIDs));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));
    Held<WQFxNodeBlock> r(new WQFxNodeBlock(m_pDatabase, 1));
    ASSERT_TRUE(ReadAs(r.ptr, u"Nodes\\Nodes0001.xml", nullptr));

    const int aiOther[3] = {7, 5, 6};
    ASSERT_TRUE(r->SetNodes(g_afNodes, 3, aiOther));
    // ID 6 is at index 2 of the new IDs {7, 5, 6}, and 10, known before the replacement, must be
    // gone.
    EXPECT_EQ(2, r->GetNodeIndex(6));
    EXPECT_EQ(-1, r->GetNodeIndex(10));

    // Dropping the IDs drops the lookup over them; new IDs then have none.
    ASSERT_TRUE(r->SetNodes(g_afNodes, 3, nullptr));
    // With no IDs left the number is taken as an index again, so 2 gives 2.
    EXPECT_EQ(2, r->GetNodeIndex(2));
    ASSERT_TRUE(r->SetNodes(g_afNodes, 3, g_aiNodeIDs));
    // The ID 10 is present at index 1, yet without a lookup the call asserts instead of reporting
    // -1, which would look like an unknown ID.
    EXPECT_RVK_ASSERT(r->GetNodeIndex(10), "m_paiSortedIDs");
}

//==================================================================================================
// Element block
//==================================================================================================

WQFxElementBlockGroup* HexGroup(const std::vector<int>& aiNodes, const std::vector<int>& aiIDs)
{
    // The caller owns the new group until AddElementGroup accepts it. The element count comes from
    // eight nodes per hexahedron, so 16 values make two elements; pass a multiple of eight, as a
    // remainder is not counted. An empty aiIDs means a group without IDs.
    WQFxElementBlockGroup* pGroup = new WQFxElementBlockGroup;
    pGroup->elementType = WQFEM_HEXAHEDRONS;
    pGroup->iNumElements = static_cast<int>(aiNodes.size() / 8);
    pGroup->aiElementNodes = IntArray(aiNodes);
    pGroup->aiElementIDs = IntArray(aiIDs);
    return pGroup;
}

// Two stacked cells sharing the face with nodes 4 to 7: 0 to 7 followed by 4 to 11. That makes 16
// connectivity values over 12 different nodes.
std::vector<int> TwoHexahedrons()
{
    std::vector<int> ai = Range(0, 7);
    for (int i : Range(4, 11)) ai.push_back(i);
    return ai;
}

TEST_F(WQFxNodeElementTest, ElementConnectivityIsOneBasedInTheFileAndZeroBasedInMemory)
{
    Held<WQFxElementBlock> b(new WQFxElementBlock(nullptr, 1));
    b->SetNodeBlockID(1);
    ASSERT_TRUE(b->AddElementGroup(HexGroup(TwoHexahedrons(), {})));
    EXPECT_EQ(2, b->GetNumElements());
    // Counts connectivity entries, so the four shared nodes count twice: 16, not 12.
    EXPECT_EQ(16, b->GetNumConnects());
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    // Block 2 maps to node IDs: the values go to the file unchanged.
    Held<WQFxElementBlock> m(new WQFxElementBlock(nullptr, 2));
    m->SetMapToNodeIDs(true);
    ASSERT_TRUE(m->AddElementGroup(HexGroup(TwoHexahedrons(), {})));
    ASSERT_TRUE(m->WriteBlock(m_pDatabase));

    Held<WQFxElementBlock> r(new WQFxElementBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"Elements\\Elements0001.xml"));
    // The node block ID and the element count are available before ReadBlock; GetNodeBlockID is
    // checked only after it.
    EXPECT_EQ(1, r->PeekNodeBlockID());
    EXPECT_EQ(2, r->GetNumElements());
    ASSERT_TRUE(r->ReadBlock());
    ASSERT_EQ(1, r->GetNumElementGroups());
    const WQFxElementBlockGroup* pGroup = r->GetElementGroup(0);
    EXPECT_EQ(WQFEM_HEXAHEDRONS, pGroup->elementType);
    EXPECT_EQ(2, pGroup->iNumElements);
    // The stored values run from 1 to 12, and the reader has to take the 1 off again to return the
    // original 0 to 11.
    EXPECT_EQ(TwoHexahedrons(), Ints(pGroup->aiElementNodes));
    EXPECT_EQ(1, r->GetNodeBlockID());
    EXPECT_FALSE(r->GetMapToNodeIDs());
    EXPECT_FALSE(r->HasIDs());
    EXPECT_EQ(16, r->GetNumConnects());
    // One group was read, so 0 is the only valid index.
    EXPECT_RVK_ASSERT(r->GetElementGroup(1), "(iEltGroupIdx >= 0) && (iEltGroupIdx < m_apElementGroups.GetSize())");

    Held<WQFxElementBlock> rm(new WQFxElementBlock(m_pDatabase, 2));
    ASSERT_TRUE(ReadAs(rm.ptr, u"Elements\\Elements0002.xml", nullptr));
    EXPECT_EQ(TwoHexahedrons(), Ints(rm->GetElementGroup(0)->aiElementNodes));

    std::vector<int32_t> aiOneBased;
    // The expected file contents for block 1: each node index raised by one, so 0 becomes 1 and 11
    // becomes 12.
    for (int i : TwoHexahedrons()) aiOneBased.push_back(i + 1);
    const std::string sConnectivity = Stored("Elements/Elements0001-0001.dat");
    // Sixteen values of four bytes. Checked separately because LittleEndianInts would drop an
    // incomplete value at the end.
    EXPECT_EQ(64u, sConnectivity.size());
    EXPECT_EQ(aiOneBased, LittleEndianInts(sConnectivity));
    const std::vector<int> aiNodes = TwoHexahedrons();
    const std::vector<int32_t> aiUnchanged(aiNodes.begin(), aiNodes.end());
    EXPECT_EQ(aiUnchanged, LittleEndianInts(Stored("Elements/Elements0002-0001.dat")));

    rvk::XmlElement* pRoot = Descriptor("Elements/Elements0001.xml");
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ("Elements", Utf8(pRoot->name()));
    EXPECT_EQ((std::vector<std::string>{"xmlns", "ID", "NodeBlock", "MapToNodeIDs", "WithID"}), AttributeNames(pRoot));
    EXPECT_EQ("false", Attr(pRoot, "MapToNodeIDs"));
    rvk::XmlElement* pGroupElement = pRoot->firstChildElement("ElementGroup");
    ASSERT_NE(nullptr, pGroupElement);
    EXPECT_EQ("Hexahedron", Attr(pGroupElement, "Type"));
    // This is the total for the group, 2 elements times 8 nodes, not the number per element; the
    // elements are counted by NumItems of the File child.
    EXPECT_EQ("16", Attr(pGroupElement, "NumElementNodes"));
    rvk::XmlElement* pFile = pGroupElement->firstChildElement("File");
    ASSERT_NE(nullptr, pFile);
    EXPECT_EQ((std::vector<std::string>{"Filename", "NumItems"}), AttributeNames(pFile));
    EXPECT_EQ("Elements\\Elements0001-0001.dat", Attr(pFile, "Filename"));
    EXPECT_EQ("2", Attr(pFile, "NumItems"));
}

TEST_F(WQFxNodeElementTest, ElementIDsIndicesPolyhedraAndPropertiesRoundTrip)
{
    Held<WQFxElementBlock> b(new WQFxElementBlock(nullptr, 1));
    // The two groups carry element indices 1 and {0, 2}, so mixing up the groups on reading would
    // be visible. Both also have IDs, as groups of one block must agree on that.
    WQFxElementBlockGroup* pHex = HexGroup(Range(0, 7), {101});
    pHex->aiElementIndices = IntArray({1});
    ASSERT_TRUE(b->AddElementGroup(pHex));
    WQFxElementBlockGroup* pPoly = new WQFxElementBlockGroup;
    pPoly->elementType = WQFEM_POLYHEDRONS;
    pPoly->iNumElements = 2;
    // Polyhedra have no fixed node count, so the nine nodes are divided by the node counts 4 and
    // 5.
    pPoly->aiElementNodes = IntArray(Range(0, 8));
    pPoly->aiElementIDs = IntArray({102, 103});
    pPoly->aiElementIndices = IntArray({0, 2});
    pPoly->aiPolyhedronElementNodeCounts = IntArray({4, 5});
    pPoly->aiPolyhedronFaceCounts = IntArray({4, 5});
    // Six local nodes for two faces of three each. The arrays only have to come back value for
    // value.
    pPoly->aiPolyhedronFaceLocalNodes = IntArray({0, 1, 2, 0, 1, 3});
    pPoly->aiPolyhedronFaceNodeCounts = IntArray({3, 3});
    ASSERT_TRUE(b->AddElementGroup(pPoly));
    // 8 nodes of the hexahedron plus 9 of the polyhedra.
    EXPECT_EQ(17, b->GetNumConnects());
    // An empty property array is accepted but leaves no trace in the file: one set of properties
    // comes back, and {7, 8, 9} is then found at index 0 instead of 1.
    ASSERT_TRUE(b->AddUserProperties(WQIntArray()));
    ASSERT_TRUE(b->AddUserProperties(IntArray({7, 8, 9})));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    Held<WQFxElementBlock> r(new WQFxElementBlock(m_pDatabase, 1));
    ASSERT_TRUE(ReadAs(r.ptr, u"Elements\\Elements0001.xml", nullptr));
    EXPECT_TRUE(r->HasIDs());
    ASSERT_EQ(2, r->GetNumElementGroups());
    EXPECT_EQ((std::vector<int>{101}), Ints(r->GetElementGroup(0)->aiElementIDs));
    EXPECT_EQ((std::vector<int>{1}), Ints(r->GetElementGroup(0)->aiElementIndices));
    const WQFxElementBlockGroup* pRead = r->GetElementGroup(1);
    EXPECT_EQ(WQFEM_POLYHEDRONS, pRead->elementType);
    EXPECT_EQ(Range(0, 8), Ints(pRead->aiElementNodes));
    EXPECT_EQ((std::vector<int>{102, 103}), Ints(pRead->aiElementIDs));
    EXPECT_EQ((std::vector<int>{4, 5}), Ints(pRead->aiPolyhedronElementNodeCounts));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 0, 1, 3}), Ints(pRead->aiPolyhedronFaceLocalNodes));
    EXPECT_EQ((std::vector<int>{3, 3}), Ints(pRead->aiPolyhedronFaceNodeCounts));
    ASSERT_EQ(1, r->GetNumUserProperties());
    EXPECT_EQ((std::vector<int>{7, 8, 9}), Ints(*r->GetUserProperties(0)));
    EXPECT_RVK_ASSERT(r->GetUserProperties(1), "iPropertiesIdx < m_apUserProperties.GetSize()");

    rvk::XmlElement* pRoot = Descriptor("Elements/Elements0001.xml");
    ASSERT_NE(nullptr, pRoot);
    rvk::XmlElement* pPolyElement = pRoot->firstChildElement("ElementGroup")->nextSiblingElement("ElementGroup");
    ASSERT_NE(nullptr, pPolyElement);
    EXPECT_EQ("Polyhedron", Attr(pPolyElement, "Type"));
    EXPECT_EQ("9", Attr(pPolyElement, "NumElementNodes"));
    std::vector<std::string> asChildren;
    for (rvk::XmlElement* p = pPolyElement->firstChildElement(); p; p = p->nextSiblingElement())
        asChildren.push_back(Utf8(p->name()));
    // The order of the children is compared as well, not just their presence.
    EXPECT_EQ((std::vector<std::string>{"ElementIndices", "File", "PolyhedronElementNodeCounts", "PolyhedronFaceCounts",
                                        "PolyhedronFaceLocalNodes", "PolyhedronFaceNodeCounts"}),
              asChildren);
    // The entry name ends in PolyhedronStartNodes although the element is called
    // PolyhedronElementNodeCounts. The two numbers in the name are the block ID and the group's
    // position counted from 1.
    EXPECT_EQ("Elements\\Elements0001-0002-PolyhedronStartNodes.dat",
              Attr(pPolyElement->firstChildElement("PolyhedronElementNodeCounts"), "Filename"));
    EXPECT_EQ("Elements\\Elements0001-0002-IDs.dat", Attr(pPolyElement->firstChildElement("File"), "IDs"));
    EXPECT_EQ("Elements\\Elements0001-0002-ElementIndices.dat",
              Attr(pPolyElement->firstChildElement("ElementIndices"), "Filename"));
    rvk::XmlElement* pProperties = pRoot->firstChildElement("Properties");
    ASSERT_NE(nullptr, pProperties);
    EXPECT_EQ(nullptr, pProperties->nextSiblingElement("Properties"));
    // The number keeps the position at which the properties were added, so the skipped empty array
    // leaves 0002 here and no 0001.
    EXPECT_EQ("Elements\\Elements0001-0002-Properties.dat", Attr(pProperties->firstChildElement("File"), "Filename"));
}

TEST_F(WQFxNodeElementTest, CrossSectionDataTravelsOnlyWithACrossSectionsBlock)
{
    // Both passes write block 1 into the same archive. The pass without cross sections has to come
    // first, because the other one writes the ExpansionMapping entry that must be absent here.
    for (int iCrossSectionsID : {-1, 3})
    {
        Held<WQFxElementBlock> b(new WQFxElementBlock(nullptr, 1));
        b->SetCrossSectionsID(iCrossSectionsID);
        b->SetNumEccPerElement(1);
        WQFxElementBlockGroup* pGroup = new WQFxElementBlockGroup;
        pGroup->elementType = WQFEM_BEAMS;
        pGroup->iNumElements = 1;
        pGroup->aiElementNodes = IntArray({0, 1});
        pGroup->aiCrossSectionMapping = IntArray({4});
        pGroup->avDirections.Append(WQVectorFloat(0, 0, 1));
        pGroup->avEccentricities.Append(WQVectorFloat(0.5f, 0, 0));
        ASSERT_TRUE(b->AddElementGroup(pGroup));
        ASSERT_TRUE(b->WriteBlock(m_pDatabase));

        const bool bWith = iCrossSectionsID >= 0;
        EXPECT_EQ(bWith, Exists("Elements\\Elements0001-0001-ExpansionMapping.dat"));
        Held<WQFxElementBlock> r(new WQFxElementBlock(m_pDatabase, 1));
        ASSERT_TRUE(ReadAs(r.ptr, u"Elements\\Elements0001.xml", nullptr));
        EXPECT_EQ(iCrossSectionsID, r->GetCrossSectionsID());
        // One eccentricity per element was set in both passes, but without a cross sections block
        // it is not stored and reads back as -1.
        EXPECT_EQ(bWith ? 1 : -1, r->GetNumEccPerElement());
        const WQFxElementBlockGroup* pRead = r->GetElementGroup(0);
        EXPECT_EQ(bWith ? 1 : 0, pRead->aiCrossSectionMapping.GetNumItems());
        // Has to stop the test on a mismatch, since the first element is accessed next.
        ASSERT_EQ(bWith ? 1 : 0, pRead->avEccentricities.GetNumItems());
        if (bWith)
        {
            EXPECT_EQ(0.5f, pRead->avEccentricities[0].x);
            EXPECT_EQ(1.0f, pRead->avDirections[0].z);
            rvk::XmlElement* pRoot = Descriptor("Elements/Elements0001.xml");
            ASSERT_NE(nullptr, pRoot);
            EXPECT_EQ((std::vector<std::string>{"xmlns", "ID", "NodeBlock", "MapToNodeIDs", "WithID", "CrossSectionsID",
                                                "NumEccPerElement"}),
                      AttributeNames(pRoot));
        }
    }
}

TEST(WQFxElementBlockTest, AllGroupsCarryIDsOrNone)
{
    Held<WQFxElementBlock> b(new WQFxElementBlock(nullptr, 4));
    // The first group settles the matter for the block: it has no IDs, so later groups may not
    // have them either.
    ASSERT_TRUE(b->AddElementGroup(HexGroup(Range(0, 7), {})));
    EXPECT_FALSE(b->HasIDs());
    ConsoleCapture console;
    WQFxElementBlockGroup* pWithIDs = HexGroup(Range(0, 7), {9});
    EXPECT_FALSE(b->AddElementGroup(pWithIDs));
    // A refused group stays with the caller, who has to delete it. An accepted one must not be
    // deleted here.
    delete pWithIDs;
    EXPECT_NE(std::string::npos,
              console.text().find("Either all element groups must have IDs or none. (Element block ID 4)"));
    EXPECT_EQ(1, b->GetNumElementGroups());
    // The refusal leaves the block usable: a group that fits is still accepted afterwards.
    EXPECT_TRUE(b->AddElementGroup(HexGroup(Range(0, 7), {})));
}

TEST_F(WQFxNodeElementTest, ElementDescriptorsFromAFileAreChecked)
{
    Held<WQFxElementBlock> b(new WQFxElementBlock(nullptr, 1));
    // Mapping to node IDs writes the values 0 to 15 unchanged. The stored 0 is what the case with
    // the 1-based entry relies on.
    b->SetMapToNodeIDs(true);
    ASSERT_TRUE(b->AddElementGroup(HexGroup(Range(0, 15), {})));  // two elements, a 0 among the values
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    struct Case
    {
        const char* szWhat;
        std::string sGroup;
        const char* szMessage;
    };
    const std::string sFile = "<File Filename=\"Elements\\Elements0001-0001.dat\" ";
    // The connectivity entry holds 16 values, enough for two hexahedra. NumItems 3 would need 24,
    // and 2000000000 elements would need 16000000000, more than a 32-bit int can hold. The last
    // two cases have matching connectivity and fail on a further entry that does not exist.
    const std::vector<Case> aCases = {
        {"no File child", "<ElementGroup Type=\"Hexahedron\" NumElementNodes=\"16\"/>",
         "Cannot get element info from Xml (Element block ID 1)"},
        {"count above the entry", "<ElementGroup Type=\"Hexahedron\">" + sFile + "NumItems=\"3\"/></ElementGroup>",
         "Error reading element data"},
        {"count missing", "<ElementGroup Type=\"Hexahedron\">" + sFile + "/></ElementGroup>", "Error reading element data"},
        {"count beyond the int range",
         "<ElementGroup Type=\"Hexahedron\">" + sFile + "NumItems=\"2000000000\"/></ElementGroup>",
         "Error reading element data"},
        {"index 0 in a 1-based entry", "<ElementGroup Type=\"Hexahedron\">" + sFile + "NumItems=\"2\"/></ElementGroup>",
         "Internal WQF Error!"},
        {"missing indices entry",
         "<ElementGroup Type=\"Hexahedron\">" + sFile +
             "NumItems=\"2\"/><ElementIndices Filename=\"Elements\\Gone.dat\" NumItems=\"2\"/></ElementGroup>",
         "Error reading element indices"},
        {"missing polyhedron entry",
         "<ElementGroup Type=\"Hexahedron\">" + sFile +
             "NumItems=\"2\"/><PolyhedronFaceCounts Filename=\"Elements\\Gone.dat\" NumItems=\"2\"/></ElementGroup>",
         "Error reading polyhedrons (PolyhedronFaceCounts)"},
    };
    for (const Case& c : aCases)
    {
        // The case label also steers the test: only a label containing "index 0" gets
        // MapToNodeIDs="false", which makes the reader treat the entry as 1-based. Rewording that
        // label would change what is tested.
        Put("Elements\\Elements0001.xml", "<Elements ID=\"1\" NodeBlock=\"1\" MapToNodeIDs=\"" +
                                              std::string(std::strstr(c.szWhat, "index 0") ? "false" : "true") +
                                              "\" WithID=\"false\">" + c.sGroup + "</Elements>");
        Held<WQFxElementBlock> r(new WQFxElementBlock(m_pDatabase, 1));
        std::string sLog;
        EXPECT_FALSE(ReadAs(r.ptr, u"Elements\\Elements0001.xml", &sLog)) << c.szWhat;
        EXPECT_NE(std::string::npos, sLog.find(c.szMessage)) << c.szWhat << ": " << sLog;
        // A failed read leaves no groups behind, even where the connectivity itself matches its
        // count.
        EXPECT_EQ(0, r->GetNumElementGroups()) << c.szWhat;
    }
}

TEST_F(WQFxNodeElementTest, ElementBlockInAsciiModeWritesOneValuePerLine)
{
    m_pDatabase->SetAsciiData(true);
    Held<WQFxElementBlock> b(new WQFxElementBlock(nullptr, 1));
    // The node mapping is left off, so the text entry is 1-based just like the binary one: nodes 0
    // to 7 appear as 1 to 8. The element ID 55 is written as it is.
    ASSERT_TRUE(b->AddElementGroup(HexGroup(Range(0, 7), {55})));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));
    EXPECT_EQ("1\n2\n3\n4\n5\n6\n7\n8\n", Stored("Elements/Elements0001-0001.txt"));
    EXPECT_EQ("55\n", Stored("Elements/Elements0001-0001-IDs.txt"));

    Held<WQFxElementBlock> r(new WQFxElementBlock(m_pDatabase, 1));
    ASSERT_TRUE(ReadAs(r.ptr, u"Elements\\Elements0001.xml", nullptr));
    // Reading the text form also has to bring the values back to 0 to 7.
    EXPECT_EQ(Range(0, 7), Ints(r->GetElementGroup(0)->aiElementNodes));
    EXPECT_EQ((std::vector<int>{55}), Ints(r->GetElementGroup(0)->aiElementIDs));
}

}  // namespace
