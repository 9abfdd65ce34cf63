/*
 * Tests three kinds of database block (sets, 2D plot data and cross sections), first in memory and
 * then stored in a zip archive. A typical archive test fills a block, writes it through
 * m_pDatabase, inspects the stored entries with unzip and xmllint, and then reads them into a
 * second block for comparison. Hand-written descriptors go the other way: they are put straight
 * into the archive to exercise the reader's defaults and failure messages. The tests share the
 * open archive m_access, which is closed and reopened around each outside listing or extraction,
 * and the document m_doc, which holds the descriptor parsed last.
 */
#include <algorithm>
#include <cfloat>
#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxCrossSectionsBlock.h"
#include "WQOWQFxDatabase.h"
#include "WQOWQFxPlotDataBlock.h"
#include "WQOWQFxSetBlock.h"
#include "rvkArray.h"
#include "rvkXmlDocument.h"
#include "WQFxDatabaseArchiveTest.h"
#include "zip/ZipTestSupport.h"
#include "WQFxHeldBlock.h"

namespace {

// An empty string is answered without asking for its character pointer. In the other case the
// bytes are copied into the std::string at once, because the buffer from toUtf8() is a temporary
// that is gone after the return statement.
std::string Utf8(const rvk::String& s)
{
    return s.isEmpty() ? std::string() : std::string(s.toUtf8().ptr());
}

// Goes through the overload above, so both string classes treat an empty text alike and can be
// compared with plain literals.
std::string Utf8(const WQString& s)
{
    return Utf8(s.ToRvkString());
}

// Adds to the archive fixture what the tests need to look at stored entries from outside and to
// plant entries by hand. Its helpers expect m_access to be open when called and leave it open
// again.
class WQFxPeripheryArchiveTest : public WQFxDatabaseArchiveTest
{
protected:
    WQFxPeripheryArchiveTest() : WQFxDatabaseArchiveTest("periphery.wqfx") {}

    // The entries of the database folder, as an outside tool lists them.
    std::vector<std::string> Listed()
    {
        // The tool opens the file by its path, so the access object lets go of it first. It is
        // reopened for reading and writing right after, since tests go on storing entries after a
        // listing.
        EXPECT_TRUE(m_access.Close());
        CommandResult r = RunCommand("unzip -Z1 " + Quote(m_sPath));
        EXPECT_TRUE(m_access.Open(WQString(m_sPath.c_str()), WQ_ZIP_READ_WRITE));
        std::vector<std::string> aNames;
        size_t iStart = 0;
        // Splits the output at line feeds. A last line without one ends at the end of the text,
        // and iStart then steps past the size and ends the loop: for "a\nb" it goes 0, 2, 4.
        while (iStart < r.sOutput.size())
        {
            size_t iEnd = r.sOutput.find('\n', iStart);
            if (iEnd == std::string::npos) iEnd = r.sOutput.size();
            const std::string sLine = r.sOutput.substr(iStart, iEnd - iStart);
            // Searching backwards from position 0 can match just at the start, so this is a prefix
            // test. The prefix has 12 characters, so "Database001/Set/Set0001.xml" is kept as
            // "Set/Set0001.xml"; entries outside the folder are dropped.
            if (sLine.rfind("Database001/", 0) == 0) aNames.push_back(sLine.substr(12));
            iStart = iEnd + 1;
        }
        return aNames;
    }

    // Returns the raw bytes of one entry. With -p, unzip sends the content alone to its output, so
    // the size of the result can be compared with the expected size of the data. Names take
    // forward slashes here, while Put and SetFilename take backslashes.
    std::string Stored(const std::string& sName)
    {
        EXPECT_TRUE(m_access.Close());
        CommandResult r = RunCommand("unzip -p " + Quote(m_sPath) + " " + Quote("Database001/" + sName));
        EXPECT_TRUE(m_access.Open(WQString(m_sPath.c_str()), WQ_ZIP_READ_WRITE));
        return r.sOutput;
    }

    // Checks well-formedness and hands back the root.
    rvk::XmlElement* Descriptor(const std::string& sName)
    {
        const std::string sText = Stored(sName);
        const std::string sFile = Path("descriptor.xml");
        {
            // The inner block ends the life of the stream, which flushes and closes the file
            // before xmllint opens it. Binary mode keeps the line ends as they were stored.
            std::ofstream out(sFile, std::ios::binary);
            out << sText;
        }
        // An independent tool judges the text before the library's own parser does, so an error
        // shared by the library's writer and parser can still show up. The text itself is added to
        // the failure output.
        EXPECT_EQ(0, RunCommand("xmllint --noout " + Quote(sFile)).iStatus) << sText;
        // A new document replaces the one from the previous call. Elements handed out earlier
        // belong to that old document, so a test has to finish with one descriptor before it asks
        // for the next.
        m_doc = rvk::XmlDocument::create();
        rvk::Array<unsigned char> bytes(reinterpret_cast<const unsigned char*>(sText.data()), sText.size());
        EXPECT_TRUE(m_doc->parseBuffer(bytes)) << sText;
        return m_doc->rootElement(rvk::String());
    }

    // Gives the names in the order in which the element reports them. The tests compare the whole
    // list, so an attribute that is missing, added or moved makes them fail.
    static std::vector<std::string> AttributeNames(const rvk::XmlElement* pElem)
    {
        std::vector<rvk::String> names, values;
        pElem->getAttributes(names, values);
        std::vector<std::string> aNames;
        for (const rvk::String& s : names) aNames.push_back(Utf8(s));
        return aNames;
    }

    // Stores bytes under the database folder without going through any block class. The same name
    // may be stored repeatedly, and a later read then gets the latest content. A failed
    // ASSERT_TRUE leaves this helper but not the calling test.
    void Put(const std::string& sName, const std::string& sBytes)
    {
        ASSERT_TRUE(m_access.WriteDataRaw(WQString(("Database001\\" + sName).c_str()), sBytes.data(),
                                          static_cast<unsigned int>(sBytes.size()), true));
    }

    // Reads a hand-written descriptor into a new block of type T and expects the failure message.
    template <class T>
    void ExpectReadFails(const std::string& sXml, const char* szMessage, const char* szCase)
    {
        // The text goes to one fixed name, and the block below has ID 1, so a descriptor needs
        // ID="1" to get past the ID check and reach the fault that its case is about.
        Put("bad.xml", sXml);
        Held<T> r(new T(m_pDatabase, 1));
        r->SetFilename(WQString(u"bad.xml"));
        // Capturing starts just before the read, so the message searched for below comes from this
        // read and not from the storing or an earlier case.
        ConsoleCapture console;
        // Starts as true so that a read that throws, and so assigns nothing, also fails the
        // EXPECT_FALSE below.
        bool bRead = true;
        EXPECT_NO_THROW(bRead = r->ReadBlock()) << szCase;
        EXPECT_FALSE(bRead) << szCase;
        EXPECT_NE(std::string::npos, console.text().find(szMessage)) << szCase << ": " << console.text();
    }

    // Wraps a path or entry name so that the shell takes blanks and other special characters
    // literally. The text must not hold a single quote itself.
    static std::string Quote(const std::string& s) { return "'" + s + "'"; }

    // Keeps the parsed document alive while a test walks through the elements that Descriptor
    // returned.
    rvk::ref<rvk::XmlDocument> m_doc;
};

//==================================================================================================
// Set block
//==================================================================================================

TEST(WQFxSetBlockTest, GroupsTotalsAndItemType)
{
    // A block can be built and filled without a database. It needs one for reading, which the
    // assertion at the end of this test shows.
    Held<WQFxSetBlock> b(new WQFxSetBlock(nullptr, 1));
    EXPECT_EQ(WQFX_BLOCK_SET, b->GetBlockType());
    EXPECT_EQ(-1, b->GetSetID());
    // Type 4 is the element set, which the descriptor spells as "Element".
    EXPECT_EQ(4, b->GetItemType());
    EXPECT_FALSE(b->GetItemsSpecifiedAsIDs());
    // With no groups and no explicit total, the set reports INT_MAX rather than 0. As soon as
    // items are added, the total is the sum over the groups.
    EXPECT_EQ(INT_MAX, b->GetTotalNumItems());

    const int ai[3] = {5, 6, 7};
    EXPECT_TRUE(b->AddItems(ai, 3, 7));
    EXPECT_EQ(3, b->GetTotalNumItems());
    // The last argument is the block ID that selects the group. ID 7 already has one, so the item
    // joins it: 3 + 1 = 4 items, with the new one at index 3.
    EXPECT_TRUE(b->AddItem(8, 7));
    ASSERT_EQ(1, b->GetNumItemBlocks());
    EXPECT_EQ(4, b->GetItemBlock(0)->m_aiItems.GetNumItems());
    EXPECT_EQ(8, b->GetItemBlock(0)->m_aiItems[3]);
    // ID 9 has no group yet, so a second one is opened, and the total becomes 4 + 1 = 5. Groups
    // made this way get the element block type without being told.
    EXPECT_TRUE(b->AddItem(1, 9));
    ASSERT_EQ(2, b->GetNumItemBlocks());
    EXPECT_EQ(WQFX_BLOCK_ELEMENTS, b->GetItemBlock(0)->m_blockType);
    EXPECT_EQ(WQFX_BLOCK_ELEMENTS, b->GetItemBlock(1)->m_blockType);
    EXPECT_EQ(9, b->GetItemBlock(1)->m_iBlockID);
    EXPECT_EQ(5, b->GetTotalNumItems());
    // An explicit total takes precedence over the sum: the groups still hold 5 items, but the set
    // now reports 2.
    b->SetTotalNumItems(2);
    EXPECT_EQ(2, b->GetTotalNumItems());

    // A refused type is reported by the return value and leaves the current type in place.
    EXPECT_FALSE(b->SetItemType(3));
    EXPECT_EQ(4, b->GetItemType());
    EXPECT_TRUE(b->SetItemType(4));

    // A group made by hand has neither a block ID nor a type until someone sets them, unlike the
    // groups that AddItem creates. The test does not delete it after AddItemBlock, because the set
    // takes it over.
    WQFxSetBlockItem* pGroup = new WQFxSetBlockItem;
    EXPECT_EQ(-1, pGroup->m_iBlockID);
    EXPECT_EQ(WQFX_BLOCK_NONE, pGroup->m_blockType);
    EXPECT_TRUE(b->AddItemBlock(pGroup));
    EXPECT_RVK_ASSERT(b->ReadBlock(), "m_pDatabase");
}

TEST_F(WQFxPeripheryArchiveTest, SetWithAnEmptyFirstGroupRoundTrips)
{
    // The block is made without a database because WriteBlock is given the target. A reader, in
    // contrast, needs the database in its constructor.
    Held<WQFxSetBlock> b(new WQFxSetBlock(nullptr, 1));
    b->SetSetID(12);
    b->SetName(WQString(u"Welds"));
    b->SetItemsSpecifiedAsIDs(true);
    EXPECT_FALSE(b->SetItemType(3));  // still an element set
    // Zero items still create a group for block ID 4, so a null pointer is acceptable together
    // with a count of 0. This group comes first and therefore takes number 1 in the numbering of
    // the data files.
    b->AddItems(nullptr, 0, 4);
    const int ai[3] = {10, -2, 30};
    b->AddItems(ai, 3, 5);
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    std::vector<std::string> aNames = Listed();
    // The number in a data file name counts groups and not files. Group 1 is empty and gets no
    // file, and group 2 is stored as 0002, which leaves a gap that readers must accept.
    EXPECT_EQ(0, std::count(aNames.begin(), aNames.end(), "Set/Set0001-0001.dat"));
    EXPECT_EQ(1, std::count(aNames.begin(), aNames.end(), "Set/Set0001-0002.dat"));
    // Three items of 4 bytes each, with no header or separator.
    EXPECT_EQ(12u, Stored("Set/Set0001-0002.dat").size());

    rvk::XmlElement* pRoot = Descriptor("Set/Set0001.xml");
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ((std::vector<std::string>{"xmlns", "ID", "SetID", "Name", "ItemsSpecifiedAsIDs", "TotalNumItems",
                                        "ItemType"}),
              AttributeNames(pRoot));
    EXPECT_EQ("Element", Utf8(pRoot->getAttributeString("ItemType", rvk::String())));
    // The total is worked out from the groups when none was set: 0 + 3 = 3.
    EXPECT_EQ(3, pRoot->getAttributeInt("TotalNumItems", -1));
    const rvk::XmlElement* pItems = pRoot->firstChildElement("Items");
    ASSERT_NE(nullptr, pItems);
    EXPECT_EQ((std::vector<std::string>{"BlockID", "BlockType"}), AttributeNames(pItems));
    EXPECT_EQ("Elements", Utf8(pItems->getAttributeString("BlockType", rvk::String())));
    // An empty group keeps its Items element with the block ID but has no File child, and that is
    // how a reader can tell it from a group with data.
    EXPECT_EQ(nullptr, pItems->firstChildElement());
    pItems = pItems->nextSiblingElement("Items");
    ASSERT_NE(nullptr, pItems);
    const rvk::XmlElement* pFile = pItems->firstChildElement("File");
    ASSERT_NE(nullptr, pFile);
    EXPECT_EQ((std::vector<std::string>{"Filename", "NumItems"}), AttributeNames(pFile));
    // Descriptors spell the entry path with a backslash, although the archive lists the same entry
    // with a forward slash. Code that compares the two has to convert one of them.
    EXPECT_EQ("Set\\Set0001-0002.dat", Utf8(pFile->getAttributeString("Filename", rvk::String())));

    Held<WQFxSetBlock> r(new WQFxSetBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"Set\\Set0001.xml"));
    // Reading the meta data takes over the root's attributes and leaves the groups alone: the set
    // ID is 12 already, while the number of groups stays 0 until ReadBlock.
    ASSERT_TRUE(r->ReadMetaData());
    EXPECT_EQ(12, r->GetSetID());
    EXPECT_EQ(0, r->GetNumItemBlocks());
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ("Welds", Utf8(r->GetName()));
    EXPECT_TRUE(r->GetItemsSpecifiedAsIDs());
    EXPECT_EQ(3, r->GetTotalNumItems());
    ASSERT_EQ(2, r->GetNumItemBlocks());
    // The empty group survives the round trip in its old place, so group indices are the same
    // before and after.
    EXPECT_EQ(4, r->GetItemBlock(0)->m_iBlockID);
    EXPECT_EQ(0, r->GetItemBlock(0)->m_aiItems.GetNumItems());
    EXPECT_EQ(5, r->GetItemBlock(1)->m_iBlockID);
    EXPECT_EQ(WQFX_BLOCK_ELEMENTS, r->GetItemBlock(1)->m_blockType);
    ASSERT_EQ(3, r->GetItemBlock(1)->m_aiItems.GetNumItems());
    // The negative item shows that the sign is kept in the stored data.
    EXPECT_EQ(-2, r->GetItemBlock(1)->m_aiItems[1]);
    // A block that has been read answers true again. Clear, used below, is what makes it read its
    // entries anew.
    EXPECT_TRUE(r->ReadBlock());

    // Reading again after Clear gives the groups once, not twice.
    r->Clear();
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(2, r->GetNumItemBlocks());
}

TEST_F(WQFxPeripheryArchiveTest, SetAsciiEntryAndUnboundedTotal)
{
    // The format is a setting of the database and not of the block. It changes the extension from
    // .dat to .txt and the content to one number on each line.
    m_pDatabase->SetAsciiData(true);
    Held<WQFxSetBlock> b(new WQFxSetBlock(nullptr, 2));
    const int ai[2] = {3, 4};
    b->AddItems(ai, 2, 7);
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));
    EXPECT_EQ("3\n4\n", Stored("Set/Set0002-0001.txt"));

    // A set without groups can be written too, and its INT_MAX total goes into the descriptor as a
    // plain number.
    Held<WQFxSetBlock> e(new WQFxSetBlock(nullptr, 3));
    ASSERT_TRUE(e->WriteBlock(m_pDatabase));
    EXPECT_EQ(INT_MAX, Descriptor("Set/Set0003.xml")->getAttributeInt("TotalNumItems", -1));
}

TEST_F(WQFxPeripheryArchiveTest, SetDescriptorDefaultsAndItemTypeWords)
{
    struct Case
    {
        const char* szItemType;  // null: attribute absent
        bool bAccepted;
    };
    // The word is compared without regard to case or surrounding blanks, and an absent attribute
    // counts as an element set. An attribute that is present has to match, so "Node" is refused.
    const Case aCases[] = {{nullptr, true}, {" ELEMENT ", true}, {"eLeMent", true}, {"Node", false}, {"", false}};
    for (const Case& c : aCases)
    {
        std::string sXml = "<?xml version=\"1.0\"?>\n<Set xmlns=\"x\" ID=\"1\"";
        // A null pointer leaves the attribute out altogether, which is a different case from an
        // attribute with an unsuitable value.
        if (c.szItemType) sXml += std::string(" ItemType=\"") + c.szItemType + "\"";
        sXml += "><Items BlockID=\"2\" BlockType=\"Elements\"/></Set>";
        Put("Set\\Set0001.xml", sXml);
        Held<WQFxSetBlock> r(new WQFxSetBlock(m_pDatabase, 1));
        r->SetFilename(WQString(u"Set\\Set0001.xml"));
        ConsoleCapture console;
        EXPECT_EQ(c.bAccepted, r->ReadMetaData()) << sXml;
        EXPECT_TRUE(r->ReadMetaData()) << sXml;  // not retried
        // After a refused type the second ReadMetaData call has returned true, but ReadBlock still
        // fails. A caller can therefore not take a repeated true as a sign that the set is usable.
        EXPECT_EQ(c.bAccepted, r->ReadBlock()) << sXml;
        // Both sides are truth values, so the message has to appear for the refused words and must
        // stay away for the accepted ones. The capture covers all three reads above.
        EXPECT_EQ(!c.bAccepted, console.text().find("Only element sets are supported") != std::string::npos)
            << sXml << console.text();
        if (c.bAccepted)
        {
            EXPECT_EQ(0, r->GetTotalNumItems());  // absent total reads as 0
            EXPECT_EQ(-1, r->GetSetID());
            EXPECT_TRUE(r->GetName().IsEmpty());
            // An Items element without a File child is valid and gives a group with no items.
            ASSERT_EQ(1, r->GetNumItemBlocks());
            EXPECT_EQ(0, r->GetItemBlock(0)->m_aiItems.GetNumItems());
        }
    }
}

TEST_F(WQFxPeripheryArchiveTest, BadSetDescriptorsFailWithTheirMessage)
{
    const std::string sHead = "<?xml version=\"1.0\"?>\n<Set xmlns=\"x\" ID=\"1\">";
    // Eight bytes hold two items of 4 bytes. The case that claims 3 items would need 12, so count
    // and data disagree.
    Put("Set\\ints.dat", std::string(8, '\0'));
    struct Case
    {
        const char* szName;
        std::string sXml;
        const char* szMessage;
    };
    // BlockType is compared exactly, so "elements" in small letters fails, although ItemType
    // accepts any mix of case. The last three cases have a valid group whose data cannot be read,
    // and they share one message.
    const Case aCases[] = {
        {"wrong root", "<?xml version=\"1.0\"?>\n<Sets ID=\"1\"/>", "Invalid XML"},
        {"node group", sHead + "<Items BlockID=\"1\" BlockType=\"Nodes\"/></Set>", "Only element sets are supported"},
        {"no block type", sHead + "<Items BlockID=\"1\"/></Set>", "Only element sets are supported"},
        {"type case", sHead + "<Items BlockID=\"1\" BlockType=\"elements\"/></Set>", "Only element sets are supported"},
        {"count disagrees",
         sHead + "<Items BlockID=\"1\" BlockType=\"Elements\"><File Filename=\"Set\\ints.dat\" NumItems=\"3\"/></Items></Set>",
         "Error reading set data"},
        {"count missing",
         sHead + "<Items BlockID=\"1\" BlockType=\"Elements\"><File Filename=\"Set\\ints.dat\"/></Items></Set>",
         "Error reading set data"},
        {"entry missing",
         sHead + "<Items BlockID=\"1\" BlockType=\"Elements\"><File Filename=\"Set\\no.dat\" NumItems=\"2\"/></Items></Set>",
         "Error reading set data"},
    };
    for (const Case& c : aCases) ExpectReadFails<WQFxSetBlock>(c.sXml, c.szMessage, c.szName);

    // Groups read before the failing one stay; the block is not read.
    Put("bad.xml", sHead + "<Items BlockID=\"1\" BlockType=\"Elements\"/><Items BlockID=\"2\" BlockType=\"Nodes\"/></Set>");
    Held<WQFxSetBlock> r(new WQFxSetBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"bad.xml"));
    ConsoleCapture console;
    EXPECT_FALSE(r->ReadBlock());
    // The first group has no File child and was complete before the second was refused. A failed
    // read can thus leave a partly filled block, so the return value has to be checked before the
    // groups are used.
    EXPECT_EQ(1, r->GetNumItemBlocks());
}

//==================================================================================================
// 2D plot data block
//==================================================================================================

TEST(WQFx2DPlotDataBlockTest, VariableListAccess)
{
    Held<WQFx2DPlotDataBlock> b(new WQFx2DPlotDataBlock(nullptr, 1));
    EXPECT_EQ(WQFX_BLOCK_PLOT2D, b->GetBlockType());
    EXPECT_EQ(0, b->GetNumVariables());
    EXPECT_TRUE(b->SetNumVariables(5));
    EXPECT_EQ(5, b->GetNumVariables());
    // Marks variable 0, so that the checks below can tell whether it outlives the change of the
    // count.
    b->GetVariable(0)->m_iID = 3;
    // Setting the count gives fresh variables even when the list shrinks from 5 to 3: variable 0
    // has lost its ID 3 and is back at -1. The count must therefore be set before the variables
    // are filled.
    EXPECT_TRUE(b->SetNumVariables(3));
    ASSERT_EQ(3, b->GetNumVariables());
    for (int i = 0; i < 3; i++)
    {
        ASSERT_NE(nullptr, b->GetVariable(i));
        EXPECT_EQ(-1, b->GetVariable(i)->m_iID);
        EXPECT_TRUE(b->GetVariable(i)->m_sName.IsEmpty());
        EXPECT_EQ(0, b->GetVariable(i)->m_afValues.GetNumItems());
    }
    // An index outside the list gives a null pointer and no assertion, both below the range and at
    // the count itself. Callers can use this to probe, but have to check the result.
    EXPECT_EQ(nullptr, b->GetVariable(-1));
    EXPECT_EQ(nullptr, b->GetVariable(b->GetNumVariables()));
    const WQFx2DPlotDataBlock* pConst = b.ptr;
    EXPECT_EQ(nullptr, pConst->GetVariable(3));
    EXPECT_TRUE(b->SetNumVariables(0));
    EXPECT_EQ(0, b->GetNumVariables());
    // A null variable is stopped when it is added, so the list holds real objects only.
    EXPECT_RVK_ASSERT(b->AddVariable(nullptr), "pVariable");
    EXPECT_RVK_ASSERT(b->ReadBlock(), "m_pDatabase");
}

TEST_F(WQFxPeripheryArchiveTest, PlotRoundTripsAndNumbersEveryVariable)
{
    Held<WQFx2DPlotDataBlock> b(new WQFx2DPlotDataBlock(nullptr, 1));
    b->SetName(WQString(u"Force over time"));
    // This variable gets a name and an ID but no values, to see how a gap in the data files is
    // written and read.
    WQFx2DPlotVariable* pEmpty = new WQFx2DPlotVariable;
    pEmpty->m_sName = WQString(u"Empty");
    pEmpty->m_iID = 1;
    ASSERT_TRUE(b->AddVariable(pEmpty));
    WQFx2DPlotVariable* pTime = new WQFx2DPlotVariable;
    pTime->m_sName = WQString(u"Time");
    pTime->m_iID = 2;
    pTime->m_afValues.Append(0.5f);
    // The largest float is included because it has to come back bit for bit from the binary data.
    pTime->m_afValues.Append(FLT_MAX);
    ASSERT_TRUE(b->AddVariable(pTime));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    std::vector<std::string> aNames = Listed();
    // As with sets, the number in the name is the position of the variable. The empty one takes
    // number 1 without a file, and the second has 2 values of 4 bytes, which makes 8 bytes under
    // 0002.
    EXPECT_EQ(0, std::count(aNames.begin(), aNames.end(), "Plot2D/Plot2D0001-0001.dat"));
    EXPECT_EQ(8u, Stored("Plot2D/Plot2D0001-0002.dat").size());

    rvk::XmlElement* pRoot = Descriptor("Plot2D/Plot2D0001.xml");
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ((std::vector<std::string>{"xmlns", "ID", "Name"}), AttributeNames(pRoot));
    const rvk::XmlElement* pVar = pRoot->firstChildElement("Variable");
    ASSERT_NE(nullptr, pVar);
    EXPECT_EQ((std::vector<std::string>{"Name", "ID"}), AttributeNames(pVar));
    // The missing File child is what marks a variable without values.
    EXPECT_EQ(nullptr, pVar->firstChildElement());
    pVar = pVar->nextSiblingElement("Variable");
    ASSERT_NE(nullptr, pVar);
    const rvk::XmlElement* pFile = pVar->firstChildElement("File");
    ASSERT_NE(nullptr, pFile);
    EXPECT_EQ((std::vector<std::string>{"Filename", "NumItems"}), AttributeNames(pFile));
    EXPECT_EQ("Plot2D\\Plot2D0001-0002.dat", Utf8(pFile->getAttributeString("Filename", rvk::String())));

    // A variable without values has no data file: it reads back as an empty variable.
    Held<WQFx2DPlotDataBlock> r(new WQFx2DPlotDataBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"Plot2D\\Plot2D0001.xml"));
    ASSERT_TRUE(r->ReadBlock());
    ASSERT_EQ(2, r->GetNumVariables());
    EXPECT_EQ(1, r->GetVariable(0)->m_iID);
    EXPECT_EQ(0, r->GetVariable(0)->m_afValues.GetNumItems());
    ASSERT_EQ(2, r->GetVariable(1)->m_afValues.GetNumItems());
    EXPECT_EQ(0.5f, r->GetVariable(1)->m_afValues[0]);

    Held<WQFx2DPlotDataBlock> full(new WQFx2DPlotDataBlock(nullptr, 2));
    full->SetName(WQString(u"P"));
    WQFx2DPlotVariable* pCopy = new WQFx2DPlotVariable;
    // pTime now belongs to block b. Reading from it is still possible because b lives until the
    // end of the test.
    pCopy->m_sName = pTime->m_sName;
    pCopy->m_iID = 7;
    pCopy->m_afValues.CopyData(pTime->m_afValues);
    pCopy->m_afValues.SetNumItems(2);
    ASSERT_TRUE(full->AddVariable(pCopy));
    ASSERT_TRUE(full->WriteBlock(m_pDatabase));
    Held<WQFx2DPlotDataBlock> r2(new WQFx2DPlotDataBlock(m_pDatabase, 2));
    r2->SetFilename(WQString(u"Plot2D\\Plot2D0002.xml"));
    ASSERT_TRUE(r2->ReadBlock());
    EXPECT_EQ("P", Utf8(r2->GetName()));
    ASSERT_EQ(1, r2->GetNumVariables());
    EXPECT_EQ("Time", Utf8(r2->GetVariable(0)->m_sName));
    EXPECT_EQ(7, r2->GetVariable(0)->m_iID);
    ASSERT_EQ(2, r2->GetVariable(0)->m_afValues.GetNumItems());
    EXPECT_EQ(0.5f, r2->GetVariable(0)->m_afValues[0]);
    EXPECT_EQ(FLT_MAX, r2->GetVariable(0)->m_afValues[1]);
    EXPECT_TRUE(r2->ReadBlock());
    // Clear drops the variables and also the note that the block has been read. Without it the
    // next ReadBlock would return true and load nothing.
    r2->Clear();
    EXPECT_EQ(0, r2->GetNumVariables());
    ASSERT_TRUE(r2->ReadBlock());  // emptied data is read again
    EXPECT_EQ(1, r2->GetNumVariables());
}

TEST_F(WQFxPeripheryArchiveTest, PlotDescriptorsFromHandAndTheirFailures)
{
    // Two floats of 4 bytes, matching the NumItems="2" below.
    Put("Plot2D\\f.dat", std::string(8, '\0'));
    Put("Plot2D\\ok.xml", "<?xml version=\"1.0\"?>\n<Plot2D ID=\"1\"><Variable>"
                          "<File Filename=\"Plot2D\\f.dat\" NumItems=\"2\"/></Variable></Plot2D>");
    Held<WQFx2DPlotDataBlock> r(new WQFx2DPlotDataBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"Plot2D\\ok.xml"));
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_TRUE(r->GetName().IsEmpty());
    ASSERT_EQ(1, r->GetNumVariables());
    // A name or ID missing from the descriptor leaves the variable's defaults, an empty name and
    // -1, and is no reason to fail.
    EXPECT_TRUE(r->GetVariable(0)->m_sName.IsEmpty());
    EXPECT_EQ(-1, r->GetVariable(0)->m_iID);

    const std::string sHead = "<?xml version=\"1.0\"?>\n<Plot2D ID=\"1\">";
    struct Case
    {
        const char* szName;
        std::string sXml;
        const char* szMessage;
    };
    // A root with the wrong ID is rejected with the same message as a root of the wrong name; here
    // ID 2 meets a block that was created as 1. A count of 3 needs 12 bytes while f.dat has 8, and
    // a missing count fails as well.
    const Case aCases[] = {
        {"wrong root", "<?xml version=\"1.0\"?>\n<Plot ID=\"1\"/>", "Invalid XML"},
        {"wrong ID", "<?xml version=\"1.0\"?>\n<Plot2D ID=\"2\"/>", "Invalid XML"},
        {"blank file name", sHead + "<Variable><File Filename=\"\" NumItems=\"2\"/></Variable></Plot2D>",
         "No data file specified for plot"},
        {"count disagrees", sHead + "<Variable><File Filename=\"Plot2D\\f.dat\" NumItems=\"3\"/></Variable></Plot2D>",
         "Error reading plot data"},
        {"count missing", sHead + "<Variable><File Filename=\"Plot2D\\f.dat\"/></Variable></Plot2D>",
         "Error reading plot data"},
        {"entry missing", sHead + "<Variable><File Filename=\"Plot2D\\no.dat\" NumItems=\"2\"/></Variable></Plot2D>",
         "Error reading plot data"},
    };
    for (const Case& c : aCases) ExpectReadFails<WQFx2DPlotDataBlock>(c.sXml, c.szMessage, c.szName);
}

//==================================================================================================
// Cross sections block
//==================================================================================================

TEST(WQFxCrossSectionsBlockTest, TypeKeywords)
{
    // The position in this array is the type number, so "BOX" stands for 2 and "CONE" for 8. The
    // order must follow the numbering used by the conversions.
    const char* aszKeywords[] = {"IORH", "PIPE", "BOX", "CYLINDER", "L", "CHANNEL", "BAR", "UNSYMMETRIC_I", "CONE"};
    for (int i = 0; i < 9; i++)
    {
        EXPECT_EQ(aszKeywords[i], Utf8(WQFxCrossSectionTypeToString(i)));
        EXPECT_EQ(i, WQFxCrossSectionTypeFromString(WQString(aszKeywords[i])));
    }
    // The unknown type has a keyword of its own and converts both ways, so it can be stored and
    // read back.
    EXPECT_EQ("UNKNOWN", Utf8(WQFxCrossSectionTypeToString(-999)));
    EXPECT_EQ(-999, WQFxCrossSectionTypeFromString(WQString(u"UNKNOWN")));
    // Blanks and tabs around the keyword are ignored, as is case: "  pIpE\t" becomes PIPE and
    // gives 1.
    EXPECT_EQ(1, WQFxCrossSectionTypeFromString(WQString(u"  pIpE\t")));
    EXPECT_EQ(4, WQFxCrossSectionTypeFromString(WQString(u"l")));
    // 9 is one past the last type. Numbers and words outside the table fail an assertion and are
    // not mapped to the unknown type.
    EXPECT_RVK_ASSERT(WQFxCrossSectionTypeToString(9), "szKeyword");
    EXPECT_RVK_ASSERT(WQFxCrossSectionTypeFromString(WQString(u"TUBE")), "bKeyword");

    Held<WQFxCrossSectionsBlock> b(new WQFxCrossSectionsBlock(nullptr, 1));
    EXPECT_EQ(WQFX_BLOCK_CROSS_SECTIONS, b->GetBlockType());
    EXPECT_EQ(0, b->GetNumCrossSections());
    EXPECT_RVK_ASSERT(b->ReadBlock(), "m_pDatabase");
}

TEST_F(WQFxPeripheryArchiveTest, CrossSectionsWriteTypeFirstAndReadBack)
{
    Held<WQFxCrossSectionsBlock> b(new WQFxCrossSectionsBlock(nullptr, 1));
    WQFxCrossSectionData* pBox = new WQFxCrossSectionData;
    pBox->m_iType = 2;
    // Names and values are two parallel arrays in which entry i of one belongs to entry i of the
    // other, so each name is appended together with its value.
    pBox->m_asParameterNames.Append(WQString(u"height"));
    pBox->m_afParameters.Append(0.5f);
    pBox->m_asParameterNames.Append(WQString(u"width"));
    pBox->m_afParameters.Append(0.25f);
    ASSERT_TRUE(b->AddCrossSection(pBox));
    WQFxCrossSectionData* pUnknown = new WQFxCrossSectionData;
    pUnknown->m_iType = -999;
    pUnknown->m_asParameterNames.Append(WQString(u"r"));
    // FLT_MAX marks a parameter without a value. It is stored as the word "Undefined" and turns
    // back into FLT_MAX when read.
    pUnknown->m_afParameters.Append(FLT_MAX);
    ASSERT_TRUE(b->AddCrossSection(pUnknown));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    rvk::XmlElement* pRoot = Descriptor("CrossSections/CrossSections0001.xml");
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ((std::vector<std::string>{"xmlns", "ID"}), AttributeNames(pRoot));
    const rvk::XmlElement* pElem = pRoot->firstChildElement("CrossSection");
    ASSERT_NE(nullptr, pElem);
    // "Type" has to come first because the reader treats the first attribute as the type and takes
    // the ones after it as parameters, in this order.
    EXPECT_EQ((std::vector<std::string>{"Type", "height", "width"}), AttributeNames(pElem));
    EXPECT_EQ("BOX", Utf8(pElem->getAttributeString("Type", rvk::String())));
    pElem = pElem->nextSiblingElement("CrossSection");
    ASSERT_NE(nullptr, pElem);
    EXPECT_EQ("UNKNOWN", Utf8(pElem->getAttributeString("Type", rvk::String())));
    EXPECT_EQ("Undefined", Utf8(pElem->getAttributeString("r", rvk::String())));

    Held<WQFxCrossSectionsBlock> r(new WQFxCrossSectionsBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"CrossSections\\CrossSections0001.xml"));
    ASSERT_TRUE(r->ReadBlock());
    ASSERT_EQ(2, r->GetNumCrossSections());
    const WQFxCrossSectionData* p = r->GetCrossSection(0);
    EXPECT_EQ(2, p->m_iType);
    ASSERT_EQ(2, p->m_afParameters.GetNumItems());
    ASSERT_EQ(2, p->m_asParameterNames.GetNumItems());
    EXPECT_EQ("height", Utf8(p->m_asParameterNames[0]));
    EXPECT_EQ("width", Utf8(p->m_asParameterNames[1]));
    EXPECT_EQ(0.5f, p->m_afParameters[0]);
    EXPECT_EQ(0.25f, p->m_afParameters[1]);
    EXPECT_EQ(-999, r->GetCrossSection(1)->m_iType);
    EXPECT_EQ(FLT_MAX, r->GetCrossSection(1)->m_afParameters[0]);
    r->Clear();
    EXPECT_EQ(0, r->GetNumCrossSections());
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(2, r->GetNumCrossSections());

    // One name and no value: adding the section is accepted, and the unequal lengths, 0 and 1, are
    // caught by the assertion when the block is written.
    WQFxCrossSectionData* pBad = new WQFxCrossSectionData;
    pBad->m_asParameterNames.Append(WQString(u"a"));
    ASSERT_TRUE(b->AddCrossSection(pBad));
    EXPECT_RVK_ASSERT(b->WriteBlock(m_pDatabase),
                      "pCrossSection->m_afParameters.GetNumItems() == pCrossSection->m_asParameterNames.GetNumItems()");
}

TEST_F(WQFxPeripheryArchiveTest, CrossSectionDescriptorsFromHand)
{
    // "Type" not first: the first attribute is dropped and "Type" becomes a parameter.
    Put("CrossSections\\c.xml", "<?xml version=\"1.0\"?>\n<CrossSections ID=\"1\">"
                                "<CrossSection a=\"1\" Type=\" pipe \" b=\"2\"/>"
                                "<CrossSection Type=\"l\"/></CrossSections>");
    Held<WQFxCrossSectionsBlock> r(new WQFxCrossSectionsBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"CrossSections\\c.xml"));
    ASSERT_TRUE(r->ReadBlock());
    ASSERT_EQ(2, r->GetNumCrossSections());
    const WQFxCrossSectionData* p = r->GetCrossSection(0);
    // The type is looked up by name and trimmed, so " pipe " gives 1 wherever the attribute
    // stands. The parameters go by position instead, which is why a is lost while Type and b
    // remain.
    EXPECT_EQ(1, p->m_iType);
    ASSERT_EQ(2, p->m_asParameterNames.GetNumItems());
    EXPECT_EQ("Type", Utf8(p->m_asParameterNames[0]));
    // The text " pipe " is not a number, so as a parameter value it becomes FLT_MAX, the mark for
    // undefined.
    EXPECT_EQ(FLT_MAX, p->m_afParameters[0]);
    EXPECT_EQ("b", Utf8(p->m_asParameterNames[1]));
    EXPECT_EQ(2.0f, p->m_afParameters[1]);
    EXPECT_EQ(4, r->GetCrossSection(1)->m_iType);
    // With Type as the sole attribute there is nothing after the first, which gives a valid
    // section without parameters.
    EXPECT_EQ(0, r->GetCrossSection(1)->m_afParameters.GetNumItems());

    const std::string sHead = "<?xml version=\"1.0\"?>\n<CrossSections ID=\"1\">";
    struct Case
    {
        const char* szName;
        std::string sXml;
        const char* szMessage;
    };
    // TUBE fails an assertion when it is converted directly, but the reader has to turn the same
    // word into a message and a false result, since ExpectReadFails also demands that nothing is
    // thrown.
    const Case aCases[] = {
        {"wrong root", "<?xml version=\"1.0\"?>\n<CrossSection ID=\"1\"/>", "Invalid XML"},
        {"unknown type", sHead + "<CrossSection Type=\"TUBE\" r=\"1\"/></CrossSections>",
         "Error reading cross section parameters"},
        {"no type", sHead + "<CrossSection r=\"1\"/></CrossSections>", "Error reading cross section parameters"},
    };
    for (const Case& c : aCases) ExpectReadFails<WQFxCrossSectionsBlock>(c.sXml, c.szMessage, c.szName);
}

}  // namespace
