/*
 * Exercises the main document, WQF.xml, through WQFxAccess: creating it, entering databases and
 * cases in it, and reading those entries back. The first test inspects a new document in memory,
 * while the others share a fixture that starts with an archive open for writing and an empty main
 * document inside. They compare three views of the same data: what the access object reports, the
 * raw bytes of the archive entry, and what unzip and xmllint see once the archive is closed.
 * Failure cases check both the return value and the message on the console.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxMainDocument.h"
#include "rvkXmlDocument.h"
#include "zip/ZipTestSupport.h"

namespace {

WQString W(const std::string& s)
{
    return WQString(s.c_str());
}

std::string Utf8(const rvk::String& s)
{
    // The std::string copies the bytes within this expression, while the temporary UTF-8 buffer
    // still exists. An empty string returns early and never asks for that buffer.
    return s.isEmpty() ? std::string() : std::string(s.toUtf8().ptr());
}

std::string S(const WQString& s)
{
    return Utf8(s.ToRvkString());
}

std::vector<std::string> ChildNames(const rvk::XmlElement* pParent)
{
    // Collects direct children only, in document order, so a comparison with the result checks
    // order and completeness together. The parent must not be null.
    std::vector<std::string> v;
    for (const rvk::XmlElement* p = pParent->firstChildElement(); p; p = p->nextSiblingElement())
        v.push_back(Utf8(p->name()));
    return v;
}

// Builds a one-element document for AddDatabase and AddCase. Attributes left out of the list stay
// absent, which lets a test check the defaults. Callers may pass .p() of the returned reference
// straight into a call, because the temporary lives until that call ends.
rvk::ref<rvk::XmlDocument> Document(const char* szRoot, const std::vector<std::pair<const char*, const char*>>& attrs)
{
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = doc->createRootElement(szRoot, -1, rvk::XML_DEFAULT_NAMESPACE);
    for (const auto& a : attrs) pRoot->setAttributeString(a.first, a.second);
    return doc;
}

TEST(WQFxMainDocumentTest, NewDocumentHasTheFixedLayout)
{
    WQFxAccess access;
    // Single-digit fields show the zero padding: month 3 and day 5 become 2024-03-05, and 9, 7, 5
    // become 09:07:05. The seventh value does not appear in either text.
    const int aiTime[7] = {2024, 3, 5, 9, 7, 5, 0};
    rvk::ref<rvk::XmlDocument> doc = access.CreateMainDocument(W("Exporter 2"), W(""), aiTime);
    ASSERT_TRUE(doc.notNull());
    const rvk::XmlElement* pRoot = doc->rootElement("WQF");
    ASSERT_NE(nullptr, pRoot);
    std::vector<rvk::String> names, values;
    pRoot->getAttributes(names, values);
    // The namespace declaration counts as an attribute here, and it must be the only one on the
    // root.
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ("xmlns", Utf8(names[0]));
    EXPECT_EQ((std::vector<std::string>{"FileInfo", "Cases", "Databases"}), ChildNames(pRoot));
    const rvk::XmlElement* pInfo = pRoot->firstChildElement("FileInfo");
    EXPECT_EQ((std::vector<std::string>{"ExportDate", "ExportTime", "ExportApplication", "VendorName", "DigitalSignature"}),
              ChildNames(pInfo));
    EXPECT_EQ("2024-03-05", Utf8(pInfo->firstChildElement("ExportDate")->valueText()));
    EXPECT_EQ("09:07:05", Utf8(pInfo->firstChildElement("ExportTime")->valueText()));
    EXPECT_EQ("Exporter 2", Utf8(pInfo->firstChildElement("ExportApplication")->valueText()));
    // An empty vendor still gets its element; the list of child names above would fail if it were
    // left out.
    EXPECT_EQ("", Utf8(pInfo->firstChildElement("VendorName")->valueText()));
    EXPECT_EQ(nullptr, pRoot->firstChildElement("Cases")->firstChildElement());

    // The year is padded to four digits as well, so 12 gives 0012.
    const int aiYear12[7] = {12, 1, 2, 3, 4, 5, 6};
    doc = access.CreateMainDocument(W("a"), W("v"), aiYear12);
    EXPECT_EQ("0012-01-02",
              Utf8(doc->rootElement("WQF")->firstChildElement("FileInfo")->firstChildElement("ExportDate")->valueText()));
}

// Each test starts with main.wqfx open for creation and a WQF.xml that has no databases or cases.
// A test may close and reopen the archive itself; TearDown closes whatever is open before the base
// class cleans up.
class WQFxRegisterTest : public ZipTest
{
protected:
    void SetUp() override
    {
        ZipTest::SetUp();
        m_sPath = Path("main.wqfx");
        ASSERT_TRUE(m_access.Open(W(m_sPath), WQ_ZIP_CREATE));
        // A null time still produces a usable export date: the registration test reads it back as
        // valid, with a year of at least 2000.
        rvk::ref<rvk::XmlDocument> doc = m_access.CreateMainDocument(W("App"), W("Vendor"), nullptr);
        ASSERT_TRUE(m_access.WriteXmlFile(W("WQF.xml"), *doc, false));
    }

    void TearDown() override
    {
        m_access.Close();
        ZipTest::TearDown();
    }

    std::string m_sPath;
    WQFxAccess m_access;
};

TEST_F(WQFxRegisterTest, DatabasesAndCasesAreRegisteredAndFound)
{
    // The IDs 1 and 7 differ from the positions 0 and 1, so a lookup that confuses index with ID
    // is caught.
    ASSERT_TRUE(m_access.AddDatabase(Document("Database", {{"ID", "1"}, {"Name", "First"}, {"Folder", "Database001"}}).p(), false));
    ASSERT_TRUE(m_access.AddDatabase(Document("Database", {{"ID", "7"}, {"Name", "Second"}, {"Folder", "Database007"}}).p(), false));
    ASSERT_TRUE(m_access.AddCase(Document("Case", {{"ID", "3"}, {"Name", "Load"}, {"DatabaseID", "7"}, {"Folder", "Case003"},
                                                   {"FullDatabase", "TRUE"}}).p(), true));
    // Name, DatabaseID and FullDatabase are missing on purpose; the checks below expect -1 and
    // false for the last two.
    ASSERT_TRUE(m_access.AddCase(Document("Case", {{"ID", "4"}, {"Folder", "Case004"}}).p(), true));
    // unzip locates entries through the directory at the end of a zip file, so the archive has to
    // be closed before the outside tools run.
    ASSERT_TRUE(m_access.Close());

    // The status of a pipe is that of its last command, xmllint. If unzip delivered nothing, the
    // empty input would fail to parse too.
    CommandResult xml = RunCommand("unzip -p " + Quote(m_sPath) + " WQF.xml | xmllint --noout -");
    EXPECT_EQ(0, xml.iStatus) << xml.sOutput;
    CommandResult list = RunCommand("unzip -l " + Quote(m_sPath));
    EXPECT_NE(std::string::npos, list.sOutput.find("Database007/Database.xml")) << list.sOutput;
    EXPECT_NE(std::string::npos, list.sOutput.find("Case004/Case.xml")) << list.sOutput;

    ASSERT_TRUE(m_access.Open(W(m_sPath), WQ_ZIP_READ_ONLY));
    int iNum = 0;
    ASSERT_TRUE(m_access.GetNumDatabases(&iNum));
    EXPECT_EQ(2, iNum);
    WQFxInfoDatabase db;
    ASSERT_TRUE(m_access.GetDatabaseByIndex(1, &db));
    EXPECT_EQ(7, db.iID);
    EXPECT_EQ("Second", S(db.sName));
    // The access object reports paths with backslashes, while the archive listing above shows the
    // same entry with a forward slash.
    EXPECT_EQ("Database007\\Database.xml", S(db.sXmlFile));
    WQFxInfoDatabase byID;
    ASSERT_TRUE(m_access.GetDatabaseByID(1, &byID));
    EXPECT_EQ("Database001", S(byID.sFolder));
    // An unknown ID is not an error: the call succeeds and sets iID to -1, replacing the 1 left by
    // the previous lookup. Callers must test iID as well as the return value.
    ASSERT_TRUE(m_access.GetDatabaseByID(99, &byID));
    EXPECT_EQ(-1, byID.iID);
    // With two databases the valid indexes are 0 and 1. Index 2 runs past the last child and -1 is
    // stopped by the range check, each with its own assertion.
    EXPECT_RVK_ASSERT(m_access.GetDatabaseByIndex(2, &db), "pChild");
    EXPECT_RVK_ASSERT(m_access.GetDatabaseByIndex(-1, &db), "iIdx >= 0");

    ASSERT_TRUE(m_access.GetNumCases(&iNum));
    EXPECT_EQ(2, iNum);
    WQFxInfoCase c;
    ASSERT_TRUE(m_access.GetCaseByIndex(0, &c));
    EXPECT_EQ(3, c.iID);
    EXPECT_EQ(7, c.iDatabaseID);
    EXPECT_TRUE(c.bFullDatabase);
    EXPECT_EQ("Case003\\Case.xml", S(c.sXmlFile));
    ASSERT_TRUE(m_access.GetCaseByIndex(1, &c));
    EXPECT_FALSE(c.bFullDatabase);
    EXPECT_EQ(-1, c.iDatabaseID);

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    ASSERT_TRUE(m_access.ReadAndValidateMainDocumentFile(doc.p()));
    // The second child is case 4, which was added without FullDatabase. The fallback is an empty
    // string, so reading "False" proves that registration wrote the attribute out.
    const rvk::XmlElement* pCase = WQFxAccess::GetCasesRoot(doc.p())->firstChildElement()->nextSiblingElement();
    EXPECT_EQ("False", Utf8(pCase->getAttributeString("FullDatabase", "")));

    int aiTime[7];
    bool bValid = false;
    ASSERT_TRUE(m_access.GetExportDateTime(aiTime, &bValid));
    EXPECT_TRUE(bValid);
    EXPECT_GE(aiTime[0], 2000);
}

TEST_F(WQFxRegisterTest, FailedRegistrationLeavesTheMainDocumentAlone)
{
    auto doc = Document("Database", {{"ID", "1"}, {"Folder", "Database001"}});
    ASSERT_TRUE(m_access.AddDatabase(doc.p(), false));
    ConsoleCapture console;
    // The same document again means the same Database001 folder, whose Database.xml is already in
    // the archive, so the write fails.
    EXPECT_FALSE(m_access.AddDatabase(doc.p(), false));
    EXPECT_NE(std::string::npos, console.text().find("Error writing Xml file."));
    EXPECT_FALSE(m_access.AddDatabase(Document("Other", {}).p(), false));
    EXPECT_NE(std::string::npos, console.text().find("<Database> not found in database Xml document."));
    EXPECT_FALSE(m_access.AddCase(Document("Database", {}).p(), false));
    EXPECT_NE(std::string::npos, console.text().find("<Case> not found in case Xml document."));
    int iNum = 0;
    ASSERT_TRUE(m_access.GetNumDatabases(&iNum));
    // Only the first call counts; none of the three failed ones left an entry behind.
    EXPECT_EQ(1, iNum);
}

// Held entries are in the session's document at once and in the archive only when written:
// by WriteHeldMainDocument, or by Close; dropped before that, they are reported, not lost.
TEST_F(WQFxRegisterTest, HeldEntriesAreWrittenOnceOrReportedLost)
{
    // Reads the bytes stored in the archive, not the session's document, so the two can be
    // compared while entries are held. EXPECT is used because gtest's ASSERT macros cannot return
    // from a function that yields a value.
    auto entryText = [&]() {
        WQFxZipRawData raw;
        EXPECT_TRUE(m_access.ReadDataRaw(W("WQF.xml"), &raw));
        return std::string(static_cast<const char*>(raw.GetData()), raw.GetNumBytes());
    };
    const std::string before = entryText();
    m_access.HoldMainDocument();
    ASSERT_TRUE(m_access.AddCase(Document("Case", {{"ID", "1"}, {"Name", "One"}, {"Folder", "Case1"}}).p(), true));
    ASSERT_TRUE(m_access.AddCase(Document("Case", {{"ID", "2"}, {"Name", "Two"}, {"Folder", "Case2"}}).p(), true));
    ASSERT_TRUE(m_access.SetCaseName(0, W("Renamed")));
    // Two added cases and a rename have not touched the stored entry, yet the count below already
    // sees both cases.
    EXPECT_EQ(before, entryText());
    int iNum = 0;
    ASSERT_TRUE(m_access.GetNumCases(&iNum));
    EXPECT_EQ(2, iNum);
    ASSERT_TRUE(m_access.WriteHeldMainDocument());
    const std::string written = entryText();
    EXPECT_NE(std::string::npos, written.find("Name=\"Renamed\"")) << written;
    EXPECT_NE(std::string::npos, written.find("Name=\"Two\"")) << written;

    // WQF.xml written over while entries are held: they went with the session's document.
    m_access.HoldMainDocument();
    ASSERT_TRUE(m_access.AddCase(Document("Case", {{"ID", "3"}, {"Folder", "Case3"}}).p(), true));
    rvk::ref<rvk::XmlDocument> fresh = m_access.CreateMainDocument(W("App"), W("Vendor"), nullptr);
    ASSERT_TRUE(m_access.WriteXmlFile(W("WQF.xml"), *fresh, true));
    ConsoleCapture console;
    // Case 3 existed only in the document that was replaced, so there is nothing left to write and
    // the loss is reported.
    EXPECT_FALSE(m_access.WriteHeldMainDocument());
    EXPECT_NE(std::string::npos, console.text().find("The main document (WQF.xml) was dropped with databases or cases "
                                                     "entered in it and not yet written."))
        << console.text();

    // Held and never written by the holder: the close writes them.
    m_access.HoldMainDocument();
    ASSERT_TRUE(m_access.AddCase(Document("Case", {{"ID", "4"}, {"Folder", "Case4"}}).p(), true));
    ASSERT_TRUE(m_access.Close());
    ASSERT_TRUE(m_access.Open(W(m_sPath), WQ_ZIP_READ_ONLY));
    ASSERT_TRUE(m_access.GetNumCases(&iNum));
    // Cases 1 and 2 vanished when WQF.xml was replaced by a fresh document and case 3 was dropped
    // with the held one, which leaves case 4.
    EXPECT_EQ(1, iNum);
}

TEST_F(WQFxRegisterTest, ReadsFailOnAForeignMainDocument)
{
    // This document does have a FileInfo with an ExportDate, so the reads must fail on the root
    // name alone.
    rvk::ref<rvk::XmlDocument> other = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = other->createRootElement("NotWQF", -1, "");
    pRoot->addChildElement("FileInfo", "")->addChildElement("ExportDate", "2020-01-01");
    ASSERT_TRUE(m_access.WriteMainDocument(*other));

    ConsoleCapture console;
    // Starts at 5 to show that a failing call still resets the count to 0.
    int iNum = 5;
    EXPECT_FALSE(m_access.GetNumDatabases(&iNum));
    EXPECT_EQ(0, iNum);
    WQFxInfoCase c;
    EXPECT_FALSE(m_access.GetCaseByID(1, &c));
    EXPECT_NE(std::string::npos, console.text().find("Error validating main document file, <WQF> missing"));

    // A WQF root without ExportTime reads, but gives no valid time.
    rvk::ref<rvk::XmlDocument> partial = rvk::XmlDocument::create();
    partial->createRootElement("WQF", -1, "")->addChildElement("FileInfo", "")->addChildElement("ExportDate", "2020-01-01");
    ASSERT_TRUE(m_access.WriteMainDocument(*partial));
    // Both outputs start with the opposite of what is expected. Although ExportDate is readable,
    // the missing time clears all seven fields, including the date.
    int aiTime[7] = {1, 1, 1, 1, 1, 1, 1};
    bool bValid = true;
    EXPECT_TRUE(m_access.GetExportDateTime(aiTime, &bValid));
    EXPECT_FALSE(bValid);
    for (int i : aiTime) EXPECT_EQ(0, i);
    bool bDisplay = true;
    EXPECT_FALSE(m_access.IsDisplayModelOnly(&bDisplay));
    // Unlike the count above, this output is still true after the failed call, so callers must go
    // by the return value.
    EXPECT_TRUE(bDisplay);
}

}  // namespace
