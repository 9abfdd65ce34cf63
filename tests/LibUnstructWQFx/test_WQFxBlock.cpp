/*
 * Tests what blocks have in common: the table of type names, descriptor names, the two counters,
 * the root element, and the lending of a database for one write. A minimal derived block stands in
 * for the real ones and can be told to fail or throw while writing. The first tests need no real
 * database; those on the fixture create an archive with a main document and a database, then write
 * descriptors and read them back. A descriptor is accepted only if its root name and ID agree with
 * the block that asks for it.
 */
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxBlock.h"
#include "rvkArray.h"
#include "rvkXmlDocument.h"
#include "zip/ZipTestSupport.h"

#include "WQOWQFxDatabase.h"

namespace {

// Tests for an empty string first, so that the pointer of an empty buffer is not turned into a
// std::string.
std::string S(const WQString& s)
{
    const rvk::String r = s.ToRvkString();
    return r.isEmpty() ? std::string() : std::string(r.toUtf8().ptr());
}

// The smallest block: a root with one attribute, read back into m_iValue.
class TestBlock : public WQFxBlock
{
public:
    // The base constructor takes only the database and the ID, so the type is set here. It decides
    // the root element name and the descriptor folder.
    TestBlock(WQFxDatabase* pDatabase, int iID, WQFxBlockType type) : WQFxBlock(pDatabase, iID) { m_blockType = type; }
    using WQFxBlock::WriteBlock;
    // Lets the tests see which database the block holds before and after a loan.
    WQFxDatabase* Database() const { return m_pDatabase; }

    // Returns false and leaves m_iValue as it was when the root element is refused. A root without
    // the attribute yields -1 instead. The element is used only while the local document is alive.
    bool ReadBlock() override
    {
        rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
        rvk::XmlElement* pRoot = GetRootElement(doc.p());
        if (!pRoot) return false;
        m_iValue = pRoot->getAttributeInt("Value", -1);
        m_bRead = true;
        return true;
    }
    // The using declaration in this class keeps the base overload that takes a database callable;
    // this override would otherwise hide it.
    bool WriteBlock() override
    {
        // Recorded before either early exit, so a test can see the lent pointer even when the
        // write fails or throws. The throw is checked first and wins if both flags are set.
        m_pDatabaseSeen = m_pDatabase;
        if (m_bThrow) throw std::logic_error("write");
        if (m_bFail) return false;
        rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
        rvk::XmlElement* pRoot = CreateRootElement(doc.p());
        pRoot->setAttributeInt("Value", m_iValue);
        return WriteDescriptor(*doc);
    }
    void Clear() override { m_bRead = false; }

    WQFxDatabase* m_pDatabaseSeen = nullptr;
    bool m_bFail = false;
    bool m_bThrow = false;
    int m_iValue = 0;
};

// The length is passed along, so the buffer need not end in a zero byte, and an empty buffer is
// never dereferenced.
std::string Printed(const rvk::XmlDocument& doc)
{
    rvk::Array<unsigned char> bytes;
    doc.printToBuffer(bytes);
    return bytes.size() ? std::string(reinterpret_cast<const char*>(bytes.ptr()), bytes.size()) : std::string();
}

TEST(WQFxBlockTypes, TableAndLookups)
{
    // The position of a name in the list below is its enum value, for example Plot2D at 12, so
    // inserting or moving a type fails here.
    ASSERT_EQ(23, WQFX_NUM_BLOCK_TYPES);
    const char* aszNames[] = {"Nodes", "IndexedFaceSet", "Elements", "Geometry", "ResultValues", "Results",
                              "Texture", "User", "CrossSections", "Directions", "StateInfo", "Set", "Plot2D",
                              "PerElementProperties", "TransformationResultValues", "TransformationResults",
                              "PrecomputedItem", "PositionResultValues", "GeometryInfo", "PrecomputedCuttingPlane",
                              "PrecomputedIsosurface", "PrecomputedParticleTraceGroup", "PrecomputedIsovolume"};
    for (int i = 0; i < 23; i++)
    {
        EXPECT_STREQ(aszNames[i], WQFxGetBlockTypeName(static_cast<WQFxBlockType>(i)));
        EXPECT_EQ(i, WQFxGetBlockTypeFromName(WQString(aszNames[i])));
    }
    // 23 is the first value past the table and -1 lies before it; both must give the fallback name
    // instead of reading outside the table.
    EXPECT_STREQ("INVALID_BLOCK", WQFxGetBlockTypeName(static_cast<WQFxBlockType>(23)));
    EXPECT_STREQ("INVALID_BLOCK", WQFxGetBlockTypeName(static_cast<WQFxBlockType>(-1)));
    EXPECT_STREQ("INVALID_BLOCK", WQFxGetBlockTypeName(WQFX_BLOCK_NONE));
    EXPECT_EQ(12, WQFxGetBlockTypeFromName(WQString("Plot2D")));
    // The lookup is exact: other case, a trailing blank and an empty name all give
    // WQFX_BLOCK_NONE.
    EXPECT_EQ(WQFX_BLOCK_NONE, WQFxGetBlockTypeFromName(WQString("plot2d")));
    EXPECT_EQ(WQFX_BLOCK_NONE, WQFxGetBlockTypeFromName(WQString("Plot2D ")));
    EXPECT_EQ(WQFX_BLOCK_NONE, WQFxGetBlockTypeFromName(WQString()));
    EXPECT_EQ(999999, static_cast<int>(WQFX_BLOCK_NONE));
}

TEST(WQFxBlockBase, ConstructionAndDescriptorNames)
{
    // No database is needed for these calls. The name is the type as folder, then type and ID
    // padded to at least four digits: 12 becomes 0012, while 123456 keeps all six. It has no
    // extension, unlike the file name set later.
    TestBlock elements(nullptr, 12, WQFX_BLOCK_ELEMENTS);
    EXPECT_EQ("Elements\\Elements0012", S(elements.GetDescriptorName()));
    EXPECT_EQ(12, elements.GetID());
    EXPECT_EQ(WQFX_BLOCK_ELEMENTS, elements.GetBlockType());
    EXPECT_TRUE(elements.GetFilename().IsEmpty());
    EXPECT_EQ("Nodes\\Nodes0001", S(TestBlock(nullptr, 1, WQFX_BLOCK_NODES).GetDescriptorName()));
    EXPECT_EQ("Set\\Set123456", S(TestBlock(nullptr, 123456, WQFX_BLOCK_SET).GetDescriptorName()));

    elements.SetFilename(WQString("Elements\\Elements0012.xml"));
    EXPECT_EQ("Elements\\Elements0012.xml", S(elements.GetFilename()));
    EXPECT_TRUE(elements.ReadMetaData());

    // Reference counted: the last release deletes the block.
    TestBlock* pBlock = new TestBlock(nullptr, 1, WQFX_BLOCK_NODES);
    // A new block starts with no references: two are added, so the releases return 1 and then 0.
    // The pointer must not be used after the second.
    pBlock->AddRef();
    pBlock->AddRef();
    EXPECT_EQ(1, pBlock->Release());
    EXPECT_EQ(0, pBlock->Release());
}

// Each wrapper that goes releases the one it added: a release beyond them is a fault to report,
// not a count to clamp.
TEST(WQFxBlockBase, AReleaseWithoutItsWrapperFailsTheAssertion)
{
    // The refused release must leave the counter at 0. Had it gone to -1, the two additions would
    // reach only 1 and the next release would return 0 instead of 1. Reaching 0 wrappers does not
    // delete the block, which lives on the stack and is used again.
    TestBlock block(nullptr, 1, WQFX_BLOCK_NODES);
    EXPECT_RVK_ASSERT(block.ReleaseWrapper(), "m_iWrappers > 0");
    block.AddWrapper();
    block.AddWrapper();
    EXPECT_EQ(1, block.ReleaseWrapper());
    EXPECT_EQ(0, block.ReleaseWrapper());
    EXPECT_RVK_ASSERT(block.ReleaseWrapper(), "m_iWrappers > 0");
    block.AddWrapper();
    EXPECT_EQ(0, block.ReleaseWrapper());
}

TEST(WQFxBlockBase, RootElementForWriting)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char szDir[] = "/tmp/wqfxblock-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(szDir));
    // IDs from 0 upwards are written, while -1 leaves the attribute out. In that case Value
    // follows the namespace directly, which is what the third text looks for.
    struct Case { int iID; const char* szExpected; } cases[] = {
        {3, "<Geometry xmlns=\"urn:torvane:wqfx\" ID=\"3\""},
        {0, "<Geometry xmlns=\"urn:torvane:wqfx\" ID=\"0\""},
        {-1, "<Geometry xmlns=\"urn:torvane:wqfx\" Value"},
    };
    for (const Case& c : cases)
    {
        TestBlock block(nullptr, c.iID, WQFX_BLOCK_GEOMETRY);
        rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
        rvk::XmlElement* pRoot = block.CreateRootElement(doc.p());
        ASSERT_NE(nullptr, pRoot);
        pRoot->setAttributeInt("Value", 1);
        const std::string sText = Printed(*doc);
        EXPECT_NE(std::string::npos, sText.find(c.szExpected)) << sText;
        EXPECT_NE(std::string::npos, sText.find(std::string("xmlns=\"") + rvk::XML_DEFAULT_NAMESPACE + "\""));

        const std::string sFile = std::string(szDir) + "/d.xml";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before xmllint opens the file.
        std::ofstream(sFile, std::ios::binary) << sText;
        EXPECT_EQ(0, RunCommand("xmllint --noout " + sFile).iStatus);
    }
    std::filesystem::remove_all(szDir);

    TestBlock block(nullptr, 1, WQFX_BLOCK_NODES);
    EXPECT_RVK_ASSERT(block.CreateRootElement(nullptr), "pDoc");
}

TEST(WQFxBlockBase, LentDatabaseIsRestored)
{
    // The test block only records the pointer; it never reaches a database through it.
    alignas(64) static unsigned char s_lent[64];
    alignas(64) static unsigned char s_own[64];
    WQFxDatabase* pLent = reinterpret_cast<WQFxDatabase*>(s_lent);
    WQFxDatabase* pOwn = reinterpret_cast<WQFxDatabase*>(s_own);

    // Runs once for a block without a database and once for a block with its own; in both cases
    // the earlier pointer must come back.
    for (WQFxDatabase* pBefore : {static_cast<WQFxDatabase*>(nullptr), pOwn})
    {
        TestBlock block(pBefore, 1, WQFX_BLOCK_NODES);
        block.m_bFail = true;
        EXPECT_FALSE(block.WriteBlock(pLent));
        EXPECT_EQ(pLent, block.m_pDatabaseSeen);
        EXPECT_EQ(pBefore, block.Database());
        // Cleared so that the check after the throwing write cannot pass on the pointer left by
        // the first one.
        block.m_pDatabaseSeen = nullptr;
        block.m_bThrow = true;
        // The pointer must be restored while the exception leaves the call as well, not only on a
        // normal return.
        EXPECT_THROW(block.WriteBlock(pLent), std::logic_error);
        EXPECT_EQ(pLent, block.m_pDatabaseSeen);
        EXPECT_EQ(pBefore, block.Database());
    }
    TestBlock block(nullptr, 1, WQFX_BLOCK_NODES);
    EXPECT_RVK_ASSERT(block.WriteBlock(static_cast<WQFxDatabase*>(nullptr)), "pDatabase");
}

// Gives each test a new archive with a main document and one database, ready for blocks.
class WQFxBlockDatabaseTest : public ZipTest
{
protected:
    // The archive is opened first, then the main document is written and the database created in
    // it. If a step fails, GoogleTest skips the test body but still calls TearDown, where a null
    // database is harmless.
    void SetUp() override
    {
        ZipTest::SetUp();
        m_sPath = Path("blocks.wqfx");
        ASSERT_TRUE(m_access.Open(WQString(m_sPath.c_str()), WQ_ZIP_CREATE));
        ASSERT_TRUE(m_access.WriteMainDocument(*m_access.CreateMainDocument(WQString("App"), WQString("Vendor"), nullptr)));
        m_pDatabase = new WQFxDatabase(&m_access);
        ASSERT_TRUE(m_pDatabase->Create(WQString("Model"), 1, WQString("")));
    }
    void TearDown() override
    {
        // Deleted while the access it points to is still open.
        delete m_pDatabase;
        m_access.Close();
        ZipTest::TearDown();
    }

    // Writes a raw descriptor entry into the database folder.
    void PutDescriptor(const std::string& sName, const std::string& sXml)
    {
        // The name is relative to the database folder, in the same form that SetFilename receives
        // in the tests.
        const std::string sEntry = "Database001\\" + sName;
        ASSERT_TRUE(m_access.WriteDataRaw(WQString(sEntry.c_str()), sXml.data(),
                                          static_cast<unsigned int>(sXml.size()), true));
    }

    std::string m_sPath;
    WQFxAccess m_access;
    WQFxDatabase* m_pDatabase = nullptr;
};

TEST_F(WQFxBlockDatabaseTest, DescriptorRoundTrip)
{
    // Has no database of its own and borrows the fixture's for the write. Afterwards its pointer
    // must be null again.
    TestBlock written(nullptr, 1, WQFX_BLOCK_NODES);
    written.m_iValue = 42;
    ASSERT_TRUE(written.WriteBlock(m_pDatabase));
    EXPECT_EQ(nullptr, written.Database());

    TestBlock read(m_pDatabase, 1, WQFX_BLOCK_NODES);
    // This block was not found by a parse, so its file name is set by hand, including the
    // extension.
    read.SetFilename(WQString("Nodes\\Nodes0001.xml"));
    ASSERT_TRUE(read.ReadBlock());
    EXPECT_EQ(42, read.m_iValue);

    // The archive must be complete on disk before unzip reads it. Unpacking with an outside tool
    // also shows that the backslashes of the entry name become folders.
    ASSERT_TRUE(m_access.Close());
    const std::string sDir = m_dir.string();
    ASSERT_EQ(0, RunCommand("cd '" + sDir + "' && unzip -o -q blocks.wqfx && xmllint --noout Database001/Nodes/Nodes0001.xml")
                     .iStatus);
    // Opened again so that TearDown finds the access in the state it has after other tests.
    ASSERT_TRUE(m_access.Open(WQString(m_sPath.c_str()), WQ_ZIP_READ_WRITE));
}

TEST_F(WQFxBlockDatabaseTest, BadDescriptorsAreRefused)
{
    // Each entry breaks one rule: a wrong root name, no ID, and a wrong ID. The third also lacks
    // the namespace, yet the message expected for it is about the ID, so a root without a
    // namespace passes the name check.
    PutDescriptor("Nodes\\Nodes0001.xml", "<?xml version=\"1.0\"?><Node xmlns=\"urn:torvane:wqfx\" ID=\"1\"/>");
    PutDescriptor("Nodes\\Nodes0002.xml", "<?xml version=\"1.0\"?><Nodes xmlns=\"urn:torvane:wqfx\"/>");
    PutDescriptor("Nodes\\Nodes0003.xml", "<?xml version=\"1.0\"?><Nodes ID=\"7\"/>");

    struct Case { int iID; const char* szMessage; } cases[] = {
        {1, "Illegal root element in Nodes block Xml 'Nodes\\Nodes0001.xml'"},
        {2, "Nodes block ID -1 in 'Nodes\\Nodes0002.xml' does not match ID 2 in Database-TOC"},
        {3, "Nodes block ID 7 in 'Nodes\\Nodes0003.xml' does not match ID 3 in Database-TOC"},
    };
    for (const Case& c : cases)
    {
        TestBlock block(m_pDatabase, c.iID, WQFX_BLOCK_NODES);
        block.SetFilename(WQString::Format("Nodes\\Nodes%.4d.xml", c.iID));
        // Created anew for each case, so a message from an earlier one cannot satisfy the search.
        ConsoleCapture console;
        EXPECT_FALSE(block.ReadBlock()) << c.iID;
        EXPECT_NE(std::string::npos, console.text().find(c.szMessage)) << console.text();
    }

    // A missing entry gives null without a message of the block's own.
    TestBlock missing(m_pDatabase, 9, WQFX_BLOCK_NODES);
    missing.SetFilename(WQString("Nodes\\Nodes0009.xml"));
    ConsoleCapture console;
    EXPECT_FALSE(missing.ReadBlock());
    // Only the block's own wording is ruled out; other layers may still report the missing entry.
    EXPECT_EQ(std::string::npos, console.text().find("Nodes block"));
}

}  // namespace
