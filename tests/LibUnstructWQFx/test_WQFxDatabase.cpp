/*
 * Tests how a database in an archive writes its own document, registers itself in the main
 * document, stores block descriptors and lists them in a table of contents. The fixture starts
 * with an archive that holds only WQF.xml. A database normally goes through Create, then
 * WriteBlock for its blocks, then WriteTOC, and the archive is closed before outside tools extract
 * and check the entries. The last test covers the reference counts of the store that holds blocks.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxDatabase.h"
#include "WQOWQFxMainDocument.h"
#include "WQOWQFxStateInfoBlock.h"
#include "rvkArray.h"
#include "rvkXmlDocument.h"
#include "zip/ZipTestSupport.h"

namespace {

WQString W(const std::string& s)
{
    return WQString(s.c_str());
}

std::string Utf8(const rvk::String& s)
{
    return s.isEmpty() ? std::string() : std::string(s.toUtf8().ptr());
}

// A descriptor as a block would write it.
rvk::ref<rvk::XmlDocument> Descriptor(const char* szType, int iID)
{
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    doc->createRootElement(szType, iID, rvk::XML_DEFAULT_NAMESPACE);
    return doc;
}

// Attribute names and values of an element in document order.
std::vector<std::pair<std::string, std::string>> Attributes(const rvk::XmlElement* pElement)
{
    std::vector<rvk::String> asNames, asValues;
    pElement->getAttributes(asNames, asValues);
    std::vector<std::pair<std::string, std::string>> a;
    for (size_t i = 0; i < asNames.size(); ++i) a.emplace_back(Utf8(asNames[i]), Utf8(asValues[i]));
    return a;
}

using Attrs = std::vector<std::pair<std::string, std::string>>;

const std::string NS = rvk::XML_DEFAULT_NAMESPACE;

// A newly created archive holding only its main document.
class WQFxDatabaseTest : public ZipTest
{
protected:
    void SetUp() override
    {
        ZipTest::SetUp();
        m_sPath = Path("model.wqfx");
        ASSERT_TRUE(m_access.Open(W(m_sPath), WQ_ZIP_CREATE));
        rvk::ref<rvk::XmlDocument> doc = m_access.CreateMainDocument(W("App"), W("Vendor"), nullptr);
        ASSERT_TRUE(doc.notNull());
        // Create on a database needs this main document. Without it, it stops with "File structure
        // error.", as the bare archive in a later test shows.
        ASSERT_TRUE(m_access.WriteXmlFile(W("WQF.xml"), *doc, false));
    }

    void TearDown() override
    {
        m_access.Close();
        ZipTest::TearDown();
    }

    // An entry as an outside tool extracts it from the closed file, checked to be well formed.
    std::string Extract(const std::string& sEntry)
    {
        // The caller must have closed the archive. Two runs are needed because a pipe returns the
        // status of its last command: the first shows whether unzip found the entry, the second
        // whether xmllint accepts it.
        CommandResult r = RunCommand("unzip -p " + Quote(m_sPath) + " " + Quote(sEntry));
        EXPECT_EQ(0, r.iStatus) << sEntry;
        CommandResult lint = RunCommand("unzip -p " + Quote(m_sPath) + " " + Quote(sEntry) + " | xmllint --noout -");
        EXPECT_EQ(0, lint.iStatus) << sEntry << ": " << lint.sOutput;
        return r.sOutput;
    }

    rvk::ref<rvk::XmlDocument> Parsed(const std::string& sText)
    {
        rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
        rvk::Array<unsigned char> bytes(reinterpret_cast<const unsigned char*>(sText.data()), sText.size());
        // EXPECT is used because gtest's ASSERT macros return without a value and so do not
        // compile in a function that returns a document.
        EXPECT_TRUE(doc->parseBuffer(bytes));
        return doc;
    }

    std::string m_sPath;
    WQFxAccess m_access;
};

TEST_F(WQFxDatabaseTest, CreateWritesDatabaseDocumentAndRegistersIt)
{
    WQFxDatabase database(&m_access);
    // The ID is -1 until Create has accepted one.
    EXPECT_EQ(-1, database.GetID());
    ConsoleCapture console;
    ASSERT_TRUE(database.Create(W("Model"), 1, W("")));
    EXPECT_EQ(1, database.GetID());
    EXPECT_EQ("Model", Utf8(database.GetName().ToRvkString()));
    EXPECT_TRUE(database.GetSourceName().IsEmpty());

    WQFxInfoDatabase info;
    ASSERT_TRUE(m_access.GetDatabaseByID(1, &info));
    EXPECT_EQ(1, info.iID);
    EXPECT_EQ("Database001", Utf8(info.sFolder.ToRvkString()));

    // A second database in the same session is seen before the file is closed.
    WQFxDatabase second(&m_access);
    ASSERT_TRUE(second.Create(W("Other"), 2, W("")));
    int iNumDatabases = 0;
    ASSERT_TRUE(m_access.GetNumDatabases(&iNumDatabases));
    EXPECT_EQ(2, iNumDatabases);
    // Successful calls print nothing, so the captured text must still be empty after both
    // databases.
    EXPECT_EQ("", console.text());

    ASSERT_TRUE(m_access.Close());
    rvk::ref<rvk::XmlDocument> doc = Parsed(Extract("Database001/Database.xml"));
    const rvk::XmlElement* pRoot = doc->rootElement("Database");
    ASSERT_TRUE(pRoot);
    // The attributes are compared in document order. SourceName is written even when it is empty.
    EXPECT_EQ((Attrs{{"xmlns", NS}, {"ID", "1"}, {"Name", "Model"}, {"Folder", "Database001"}, {"SourceName", ""}}),
              Attributes(pRoot));
    EXPECT_EQ(nullptr, pRoot->firstChildElement());
    EXPECT_EQ("Database002", Utf8(Parsed(Extract("Database002/Database.xml"))
                                      ->rootElement("Database")
                                      ->getAttributeString("Folder", rvk::String())));
}

TEST_F(WQFxDatabaseTest, FolderNameIsZeroPaddedToThreeDigits)
{
    // Three digits are a minimum, not a limit: 7 becomes 007, and 1234 keeps its four digits.
    for (int iID : {7, 1234})
    {
        WQFxDatabase database(&m_access);
        ASSERT_TRUE(database.Create(W("M"), iID, W("src")));
        WQFxInfoDatabase info;
        ASSERT_TRUE(m_access.GetDatabaseByID(iID, &info));
        EXPECT_EQ(iID == 7 ? "Database007" : "Database1234", Utf8(info.sFolder.ToRvkString()));
    }
}

TEST_F(WQFxDatabaseTest, CreateRefusesAnIDAlreadyRegistered)
{
    WQFxDatabase first(&m_access);
    ASSERT_TRUE(first.Create(W("Model"), 1, W("")));

    WQFxDatabase again(&m_access);
    ConsoleCapture console;
    // The ID is checked before anything is stored: the object keeps -1, the number of databases
    // stays 1, and the extracted document still carries the name "Model" instead of "Again".
    EXPECT_FALSE(again.Create(W("Again"), 1, W("")));
    EXPECT_NE(std::string::npos, console.text().find("Database with ID=1 already exists")) << console.text();
    EXPECT_EQ(-1, again.GetID());
    // After a refused Create there is no table of contents to write, so WriteTOC fails.
    EXPECT_FALSE(again.WriteTOC());

    int iNumDatabases = 0;
    ASSERT_TRUE(m_access.GetNumDatabases(&iNumDatabases));
    EXPECT_EQ(1, iNumDatabases);
    ASSERT_TRUE(m_access.Close());
    EXPECT_NE(std::string::npos, Extract("Database001/Database.xml").find("Name=\"Model\""));
}

TEST_F(WQFxDatabaseTest, CreateReportsUnreadableMainDocumentAndFailedRegistration)
{
    {
        // The folder's document exists but the main document does not list it.
        ASSERT_TRUE(m_access.WriteDataString(W("Database003\\Database.xml"), W("stale")));
        WQFxDatabase database(&m_access);
        ConsoleCapture console;
        // ID 3 is not listed, so Create passes the check for a duplicate and fails later, while
        // adding the database.
        EXPECT_FALSE(database.Create(W("Model"), 3, W("")));
        EXPECT_NE(std::string::npos, console.text().find("Error adding database.")) << console.text();
        // Unlike after a duplicate ID, the object has already taken its ID here. A caller must go
        // by the result of Create, not by GetID, and WriteTOC still refuses.
        EXPECT_EQ(3, database.GetID());
        EXPECT_FALSE(database.WriteTOC());
    }
    {
        // A new archive into which no main document was written, so Create fails before it takes
        // the ID.
        WQFxAccess bare;
        ASSERT_TRUE(bare.Open(W(Path("bare.wqfx")), WQ_ZIP_CREATE));
        WQFxDatabase database(&bare);
        ConsoleCapture console;
        EXPECT_FALSE(database.Create(W("Model"), 1, W("")));
        EXPECT_NE(std::string::npos, console.text().find("File structure error.")) << console.text();
        EXPECT_EQ(-1, database.GetID());
        bare.Close();
    }
}

TEST_F(WQFxDatabaseTest, TableOfContentsListsBlocksInWriteOrder)
{
    WQFxDatabase database(&m_access);
    ASSERT_TRUE(database.Create(W("Model"), 1, W("")));
    ConsoleCapture console;
    // The last argument allows an existing entry to be replaced. With false, a second write of the
    // same entry fails, as a later test shows.
    ASSERT_TRUE(database.WriteBlock(W("Nodes"), 1, W("Nodes\\Nodes0001.xml"), *Descriptor("Nodes", 1), true));
    ASSERT_TRUE(
        database.WriteBlock(W("Elements"), 1, W("Elements\\Elements0001.xml"), *Descriptor("Elements", 1), true));

    // A block writes its descriptor through a database lent for the write.
    WQFxStateInfoBlock* pStateInfo = new WQFxStateInfoBlock(nullptr, 1);
    // The test takes its own reference for the time of the write and gives it back with Release,
    // which then frees the block. The block was made with a null database and gets one only
    // through the argument of WriteBlock.
    WQRefCountClass::AddRef(pStateInfo);
    EXPECT_TRUE(pStateInfo->WriteBlock(&database));
    WQRefCountClass::Release(pStateInfo);

    // A block written again keeps its one record, in its first place, naming what was written last.
    ASSERT_TRUE(database.WriteBlock(W("Nodes"), 1, W("Nodes\\Nodes0001.xml"), *Descriptor("Nodes", 1), true));
    // Same type and ID but another file name: the record now names Other.xml. The entry
    // Elements0001.xml stays in the archive and is read back below.
    ASSERT_TRUE(database.WriteBlock(W("Elements"), 1, W("Elements\\Other.xml"), *Descriptor("Elements", 1), true));
    ASSERT_TRUE(database.WriteBlock(W("Nodes"), 1, W("Nodes\\Nodes0001.xml"), *Descriptor("Nodes", 1), true));

    // Descriptors read back from the folder in the same session.
    rvk::ref<rvk::XmlDocument> readBack = rvk::XmlDocument::create();
    ASSERT_TRUE(database.ReadBlockXml(W("Elements\\Elements0001.xml"), readBack.p()));
    ASSERT_TRUE(readBack->rootElement("Elements"));
    EXPECT_EQ(1, readBack->rootElement("Elements")->getAttributeInt("ID", -1));

    ASSERT_TRUE(database.WriteTOC());
    ASSERT_TRUE(database.WriteTOC());  // replaces the entry written before
    EXPECT_EQ("", console.text());
    ASSERT_TRUE(m_access.Close());

    Extract("Database001/Nodes/Nodes0001.xml");
    rvk::ref<rvk::XmlDocument> toc = Parsed(Extract("Database001/Database-TOC.xml"));
    const rvk::XmlElement* pRoot = toc->rootElement("DatabaseTOC");
    ASSERT_TRUE(pRoot);
    EXPECT_EQ((Attrs{{"xmlns", NS}, {"DatabaseID", "1"}}), Attributes(pRoot));

    // The order is that of the first writes, although Nodes was written last. The StateInfo block
    // built its file name itself from its type and its ID, padded to four digits.
    const std::vector<std::pair<std::string, Attrs>> aExpected = {
        {"Nodes", {{"ID", "1"}, {"File", "Nodes\\Nodes0001.xml"}}},
        {"Elements", {{"ID", "1"}, {"File", "Elements\\Other.xml"}}},
        {"StateInfo", {{"ID", "1"}, {"File", "StateInfo\\StateInfo0001.xml"}}},
    };
    size_t i = 0;
    for (const rvk::XmlElement* pChild = pRoot->firstChildElement(); pChild; pChild = pChild->nextSiblingElement(), ++i)
    {
        // This guards the index before aExpected[i] is used, should there be too many records. The
        // comparison after the loop catches too few.
        ASSERT_LT(i, aExpected.size());
        EXPECT_EQ(aExpected[i].first, Utf8(pChild->name()));
        EXPECT_EQ(aExpected[i].second, Attributes(pChild));
    }
    EXPECT_EQ(aExpected.size(), i);
}

// Many blocks, in an order of IDs that is not theirs, each written twice and some under two types:
// one record each, in the order first written.
TEST_F(WQFxDatabaseTest, ManyBlocksWrittenAgainKeepOneRecordEach)
{
    WQFxDatabase database(&m_access);
    ASSERT_TRUE(database.Create(W("Model"), 1, W("")));
    std::vector<std::pair<std::string, int>> aWritten;
    // Every third block is an Elements block, the others are Nodes. 3001 is prime and does not
    // divide 7919, so the 3000 IDs all differ and jump about: 0, 1917, 833 and so on. An order
    // sorted by ID would therefore fail the check below.
    for (int i = 0; i < 3000; ++i) aWritten.push_back({i % 3 ? "Nodes" : "Elements", (i * 7919) % 3001});
    // One descriptor serves for all blocks. Its root says Nodes with ID 1, so the records checked
    // below can only have their type and ID from the arguments of WriteBlock.
    rvk::ref<rvk::XmlDocument> doc = Descriptor("Nodes", 1);
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& block : aWritten)
        {
            const std::string sFile = block.first + "\\" + block.first + std::to_string(block.second) + ".xml";
            ASSERT_TRUE(database.WriteBlock(W(block.first), block.second, W(sFile), *doc, true));
        }
    ASSERT_TRUE(database.WriteTOC());
    ASSERT_TRUE(m_access.Close());

    rvk::ref<rvk::XmlDocument> toc = Parsed(Extract("Database001/Database-TOC.xml"));
    const rvk::XmlElement* pRoot = toc->rootElement("DatabaseTOC");
    ASSERT_TRUE(pRoot);
    size_t i = 0;
    for (const rvk::XmlElement* pChild = pRoot->firstChildElement(); pChild; pChild = pChild->nextSiblingElement(), ++i)
    {
        ASSERT_LT(i, aWritten.size());
        EXPECT_EQ(aWritten[i].first, Utf8(pChild->name()));
        EXPECT_EQ(aWritten[i].second, pChild->getAttributeInt("ID", -1));
    }
    EXPECT_EQ(aWritten.size(), i);
}

TEST_F(WQFxDatabaseTest, WriteFailuresAreReportedAndRecordNothing)
{
    {
        WQFxDatabase database(&m_access);
        // No console is captured here; the call just returns false.
        EXPECT_FALSE(database.WriteTOC());  // nothing created yet, nothing to say
    }
    {
        WQFxDatabase database(&m_access);
        ASSERT_TRUE(database.Create(W("Model"), 1, W("")));
        ASSERT_TRUE(database.WriteBlock(W("Nodes"), 1, W("Nodes\\Nodes0001.xml"), *Descriptor("Nodes", 1), false));
        ConsoleCapture console;
        // Replacing is not allowed in this call and the entry exists from the line before, so the
        // write fails. The table of contents must then hold the one record of the first write,
        // which is checked after closing.
        EXPECT_FALSE(database.WriteBlock(W("Nodes"), 1, W("Nodes\\Nodes0001.xml"), *Descriptor("Nodes", 1), false));
        EXPECT_NE(std::string::npos, console.text().find("Error writing block xml file (type 'Nodes' ID 1)"))
            << console.text();
        ASSERT_TRUE(database.WriteTOC());
    }
    ASSERT_TRUE(m_access.Close());
    rvk::ref<rvk::XmlDocument> toc = Parsed(Extract("Database001/Database-TOC.xml"));
    const rvk::XmlElement* pRoot = toc->rootElement("DatabaseTOC");
    ASSERT_TRUE(pRoot);
    ASSERT_TRUE(pRoot->firstChildElement());
    EXPECT_EQ(nullptr, pRoot->firstChildElement()->nextSiblingElement());

    // A read-only archive refuses the table of contents.
    WQFxAccess reader;
    ASSERT_TRUE(reader.Open(W(m_sPath), WQ_ZIP_READ_ONLY));
    WQFxDatabase database(&reader);
    // This gives the database a table of contents without Create, so WriteTOC gets as far as the
    // archive and reports the refused write. Without it, WriteTOC would fail earlier, as at the
    // start of this test.
    ASSERT_TRUE(database.CreateTOCDocument());
    ConsoleCapture console;
    EXPECT_FALSE(database.WriteTOC());
    EXPECT_NE(std::string::npos, console.text().find("Cannot write Database TOC to archive.")) << console.text();

    // Without a folder, names are taken from the archive root.
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    // This database never went through Create and so has no folder. The path must therefore name
    // Database001 itself, unlike the path given to ReadBlockXml after a Create.
    EXPECT_TRUE(database.ReadBlockXml(W("Database001\\Nodes\\Nodes0001.xml"), doc.p()));
    EXPECT_TRUE(doc->rootElement("Nodes"));
    reader.Close();
}

TEST(WQFxDatabase, ConstructorRequiresAnArchive)
{
    // A null archive is a broken precondition and trips an assertion, unlike the errors of Create,
    // which are returned and printed.
    EXPECT_RVK_ASSERT(new WQFxDatabase(nullptr), "pAccess");
}

TEST(WQFxBlockDB, DeletingTheStoreReleasesItsReferences)
{
    WQFxStateInfoBlock* pKept = new WQFxStateInfoBlock(nullptr, 1);
    WQFxStateInfoBlock* pOwned = new WQFxStateInfoBlock(nullptr, 2);
    // A new block starts without a reference, so this makes 1 for pKept. Adding it to the store
    // makes 2, while pOwned is held by the store alone.
    WQRefCountClass::AddRef(pKept);  // the test's reference

    WQFxBlockDB* pStore = new WQFxBlockDB;
    // The casts give both elements the common base type, which the braced list needs for its type
    // to be deduced.
    for (WQFxBlock* pBlock : {static_cast<WQFxBlock*>(pKept), static_cast<WQFxBlock*>(pOwned)})
    {
        bool bReplaced = false;
        ASSERT_TRUE(pStore->AddBlock(pBlock, &bReplaced));
    }
    // Deleting the store drops one reference on each block: pKept goes from 2 to 1, and pOwned
    // from 1 to 0, which frees it.
    delete pStore;

    // Only the test's reference is left on the kept block; the other one is gone (ASan checks).
    EXPECT_EQ(2, WQRefCountClass::AddRef(pKept));
    WQRefCountClass::Release(pKept);
    // Release returns the references left, so 0 means that the block is gone and pKept must not be
    // used any more.
    EXPECT_EQ(0, WQRefCountClass::Release(pKept));
}

}  // namespace
