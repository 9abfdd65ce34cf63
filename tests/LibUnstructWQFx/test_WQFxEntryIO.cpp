/*
 * Checks how archive entries are written and read by two routes: values read back through the same
 * access object, and the raw bytes that unzip extracts. The fixture opens a new archive before a
 * test and closes it afterwards. Stored() ends that session and starts another, so checks that
 * follow it run on a reopened archive. Failures are judged by the return value together with the
 * captured console text. The XML helper test at the end needs no archive and works on elements in
 * memory.
 */
#include <clocale>
#include <functional>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOArray.h"
#include "WQOByteArray.h"
#include "WQOFloatArray.h"
#include "WQOLinAlgebra.h"
#include "WQOStringArray.h"
#include "WQOVectorArray.h"
#include "WQOWQFxAccess.h"
#include "rvkPropertySet.h"
#include "rvkVariant.h"
#include "rvkXmlDocument.h"
#include "zip/ZipTestSupport.h"

namespace {

WQString W(const std::string& s)
{
    return WQString(s.c_str());
}

std::string Utf8(const rvk::String& s)
{
    // The array from toUtf8() is a temporary, so its text is copied into the std::string before
    // the statement ends. An empty string returns early, without relying on ptr().
    return s.isEmpty() ? std::string() : std::string(s.toUtf8().ptr());
}

std::string S(const WQString& s)
{
    return Utf8(s.ToRvkString());
}

// An open, newly created archive holding only its main document.
class WQFxEntryTest : public ZipTest
{
protected:
    void SetUp() override
    {
        ZipTest::SetUp();
        m_sPath = Path("entries.wqfx");
        // A fatal failure here makes gtest skip the test body, so no test runs on an archive that
        // did not open.
        ASSERT_TRUE(m_access.Open(W(m_sPath), WQ_ZIP_CREATE));
        m_access.SetZipOptions(6, 7, 65536, 65536);
    }

    void TearDown() override
    {
        // The result is not checked because some tests end with the archive already closed.
        m_access.Close();
        ZipTest::TearDown();
    }

    // The stored bytes of an entry, as an outside tool extracts them.
    std::string Stored(const std::string& sName)
    {
        // unzip reads the file on disk, so the session has to end first. The archive is then
        // reopened for reading and writing so that the test can go on. Callers pass the name with
        // forward slashes, as the entry is stored, although the tests write it with backslashes.
        EXPECT_TRUE(m_access.Close());
        CommandResult r = RunCommand("unzip -p " + Quote(m_sPath) + " " + Quote(sName));
        EXPECT_TRUE(m_access.Open(W(m_sPath), WQ_ZIP_READ_WRITE));
        return r.sOutput;
    }

    std::string m_sPath;
    WQFxAccess m_access;
};

TEST_F(WQFxEntryTest, TypedEntriesAreBareLittleEndianArraysAndReadBack)
{
    WQIntArray ai;
    ai.Append(1);
    ai.Append(-2);
    WQFloatArray af;
    af.Append(1.0f);
    WQVectorFloatArray av;
    av.Append(WQVectorFloat(1.0f, 2.0f, 3.0f));
    av.Append(WQVectorFloat(-4.0f, 5.5f, 6.0f));
    WQUbyteArray aub;
    aub.Append(7);
    aub.Append(255);
    ASSERT_TRUE(m_access.WriteDataInt(W("Database001\\i.dat"), ai));
    ASSERT_TRUE(m_access.WriteDataFloat(W("Database001\\f.dat"), af));
    ASSERT_TRUE(m_access.WriteDataVectorAsFloat(W("Database001\\v.dat"), av));
    ASSERT_TRUE(m_access.WriteData(W("Database001\\b.dat"), aub));
    ASSERT_TRUE(m_access.WriteDataInt(W("Database001\\empty.dat"), WQIntArray()));

    // Read back within the session, and by the outside tool after it.
    WQIntArray aiRead;
    // The entry was written with a backslash and is read here with a forward slash: both spellings
    // reach the same entry.
    ASSERT_TRUE(m_access.ReadDataInt(W("Database001/i.dat"), &aiRead));
    ASSERT_EQ(2, aiRead.GetNumItems());
    EXPECT_EQ(-2, aiRead[1]);
    WQVectorFloatArray avRead;
    ASSERT_TRUE(m_access.ReadDataVectorAsFloat(W("Database001\\v.dat"), &avRead));
    ASSERT_EQ(2, avRead.GetNumItems());
    EXPECT_EQ(5.5f, avRead[1].y);
    WQUbyteArray aubRead;
    ASSERT_TRUE(m_access.ReadData(W("Database001\\b.dat"), &aubRead));
    ASSERT_EQ(2, aubRead.GetNumItems());
    EXPECT_EQ(255, aubRead[1]);
    // With the 9 added the array holds three items. Reading the empty entry must succeed and leave
    // none, which shows that a read replaces the target's content instead of appending to it.
    aiRead.Append(9);
    EXPECT_TRUE(m_access.ReadDataInt(W("Database001\\empty.dat"), &aiRead));
    EXPECT_EQ(0, aiRead.GetNumItems());

    // The length is passed explicitly because the bytes contain zeros. 1 is stored as 01 00 00 00
    // and -2 as FE FF FF FF, eight bytes in all, so there is no room for an item count or a
    // header.
    EXPECT_EQ(std::string("\x01\x00\x00\x00\xFE\xFF\xFF\xFF", 8), Stored("Database001/i.dat"));
    // 1.0f has the bit pattern 3F800000, which is 00 00 80 3F with the low byte first.
    EXPECT_EQ(std::string("\x00\x00\x80\x3F", 4), Stored("Database001/f.dat"));
    WQFloatArray afRead;
    ASSERT_TRUE(m_access.ReadDataFloat(W("Database001\\f.dat"), &afRead));
    EXPECT_EQ(1.0f, afRead[0]);
}

TEST_F(WQFxEntryTest, ItemCountsRoundDownToWholeItems)
{
    // Ten bytes hold two 4-byte ints and leave two bytes over, which are dropped without an error.
    // Twenty-four bytes are exactly two vectors of three 4-byte floats.
    const std::string s24(24, '\0');
    ASSERT_TRUE(m_access.WriteDataRaw(W("A\\ten"), s24.data(), 10, false));
    ASSERT_TRUE(m_access.WriteDataRaw(W("A\\twentyfour"), s24.data(), 24, false));
    WQIntArray ai;
    EXPECT_TRUE(m_access.ReadDataInt(W("A\\ten"), &ai));
    EXPECT_EQ(2, ai.GetNumItems());
    WQVectorFloatArray av;
    EXPECT_TRUE(m_access.ReadDataVectorAsFloat(W("A\\twentyfour"), &av));
    EXPECT_EQ(2, av.GetNumItems());
}

TEST_F(WQFxEntryTest, StringEntriesEndWithOneZeroByte)
{
    // Expected bytes are built with an explicit length so that the final zero counts. The empty
    // text still takes one byte, the line feed stays a single byte (4 + 1 + 4 + 1 = 10), and the
    // accented text takes 5 UTF-8 bytes plus the zero.
    struct Case
    {
        std::string sText;
        std::string sBytes;
    } aCases[] = {
        {"abc", std::string("abc\0", 4)},
        {"", std::string("\0", 1)},
        {"line\nfeed", std::string("line\nfeed\0", 10)},
        {"\xC3\xA9t\xC3\xA9", std::string("\xC3\xA9t\xC3\xA9\0", 6)},
    };
    int i = 0;
    for (const Case& c : aCases)
    {
        // The counter moves on here, so the check below uses i - 1 to name the same entry: the
        // first case writes T\s0.txt and extracts T/s0.txt.
        const std::string sName = "T\\s" + std::to_string(i++) + ".txt";
        const WQString sText(rvk::String::fromUtf8(c.sText.c_str()));
        ASSERT_TRUE(m_access.WriteDataString(W(sName), sText));
        EXPECT_EQ(c.sBytes, Stored("T/s" + std::to_string(i - 1) + ".txt")) << c.sText;
        WQString sRead;
        ASSERT_TRUE(m_access.ReadDataString(W(sName), &sRead));
        EXPECT_EQ(c.sText, S(sRead));
    }

    // A text written by another tool without the terminator keeps its last character.
    ASSERT_TRUE(m_access.WriteDataRaw(W("UserData\\plain.txt"), "xyz", 3, false));
    WQString sRead;
    ASSERT_TRUE(m_access.ReadDataString(W("UserData\\plain.txt"), &sRead));
    EXPECT_EQ("xyz", S(sRead));

    // A surrogate without its pair is encoded on its own, as the reader takes it back.
    const char16_t szLone[] = {u'a', 0xD800, 0};
    ASSERT_TRUE(m_access.WriteDataString(W("T\\lone.txt"), WQString(szLone)));
    // 0xD800 becomes the three bytes ED A0 80, so with the letter and the final zero the entry has
    // five bytes.
    EXPECT_EQ(std::string("a\xED\xA0\x80\0", 5), Stored("T/lone.txt"));
    ASSERT_TRUE(m_access.ReadDataString(W("T\\lone.txt"), &sRead));
    EXPECT_TRUE(sRead == WQString(szLone));
}

TEST_F(WQFxEntryTest, XmlEntriesNeedOverwriteAndMoveToTheEnd)
{
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    doc->createRootElement("Root", 3, rvk::XML_DEFAULT_NAMESPACE);
    ASSERT_TRUE(m_access.WriteXmlFile(W("A\\one.xml"), *doc, false));
    ASSERT_TRUE(m_access.WriteDataString(W("A\\two.txt"), W("2")));
    {
        // The capture lives only in this block, around the one write that is expected to fail. The
        // message shows the name with the backslash the caller used.
        ConsoleCapture console;
        EXPECT_FALSE(m_access.WriteXmlFile(W("A\\one.xml"), *doc, false));
        EXPECT_NE(std::string::npos,
                  console.text().find("Xml file 'A\\one.xml' exists in archive, and overwrite flag is not set"));
    }
    // Overwriting removes the old entry and adds the new one behind the others, so the list below
    // has two.txt first although it was written second.
    ASSERT_TRUE(m_access.WriteXmlFile(W("A\\one.xml"), *doc, true));
    WQStringArray as;
    ASSERT_TRUE(m_access.FindFiles(W("A"), false, &as));
    ASSERT_EQ(2, as.GetNumItems());
    EXPECT_EQ("A\\two.txt", S(as[0]));
    EXPECT_EQ("A\\one.xml", S(as[1]));

    rvk::ref<rvk::XmlDocument> read = rvk::XmlDocument::create();
    ASSERT_TRUE(m_access.ReadXmlFile(W("A\\one.xml"), read.p()));
    ASSERT_NE(nullptr, read->rootElement("Root"));
    // The 3 given to createRootElement comes back as the root's ID attribute.
    EXPECT_EQ(3, read->rootElement("Root")->getAttributeInt("ID", -1));

    // A zero-byte entry reads as an empty document; a broken one fails and leaves it empty.
    ASSERT_TRUE(m_access.WriteDataRaw(W("A\\empty.xml"), nullptr, 0, false));
    // The document still holds the root from the previous read, so the missing root shows that
    // reading an empty entry clears it.
    EXPECT_TRUE(m_access.ReadXmlFile(W("A\\empty.xml"), read.p()));
    EXPECT_EQ(nullptr, read->rootElement(""));
    ASSERT_TRUE(m_access.WriteDataRaw(W("A\\broken.xml"), "<a><b></a>", 10, false));
    ConsoleCapture console;
    EXPECT_FALSE(m_access.ReadXmlFile(W("A\\broken.xml"), read.p()));
    EXPECT_NE(std::string::npos, console.text().find("Unable to read 'A\\broken.xml': its XML cannot be parsed: mismatched tag"))
        << console.text();
    EXPECT_EQ(nullptr, read->rootElement(""));
}

TEST_F(WQFxEntryTest, StreamedEntryIsOnePieceAfterAnother)
{
    // A streamed entry is opened once, written in any number of pieces and then closed. The pieces
    // are joined as they are, and no zero byte is added at the end as WriteDataString() does.
    ASSERT_TRUE(m_access.OpenNewFile(W("Database001\\Nodes\\Nodes0001.txt")));
    ASSERT_TRUE(m_access.WriteNewFile(W("1 2 3\n")));
    ASSERT_TRUE(m_access.WriteNewFile(W("4 5 6\n")));
    ASSERT_TRUE(m_access.CloseNewFile());
    EXPECT_EQ("1 2 3\n4 5 6\n", Stored("Database001/Nodes/Nodes0001.txt"));
}

TEST_F(WQFxEntryTest, WritesAndReadsReportTheirFailures)
{
    struct Case
    {
        const char* szWhat;
        std::function<bool()> call;
        std::string sMessage;
    } aCases[] = {
        {"blank name", [this] { return m_access.WriteDataRaw(W(" "), "x", 1, false); }, "No filename specified."},
        {"missing", [this] { WQFxZipRawData r; return m_access.ReadDataRaw(W("A\\none"), &r); },
         "Unable to read raw data from 'A\\none', file not found."},
        {"properties name", [this] { return m_access.WriteProperties(W(""), rvk::PropertySetCollection()); }, "No file name."},
    };
    for (const Case& c : aCases)
    {
        // A capture per case keeps the message of one case from satisfying the check of the next.
        ConsoleCapture console;
        EXPECT_FALSE(c.call()) << c.szWhat;
        EXPECT_NE(std::string::npos, console.text().find(c.sMessage)) << c.szWhat << ": " << console.text();
    }

    // The same writes are tried first on an archive opened read-only and then on a closed one,
    // since each state has its own message.
    ASSERT_TRUE(m_access.WriteDataString(W("A\\a.txt"), W("a")));
    ASSERT_TRUE(m_access.Close());
    ASSERT_TRUE(m_access.Open(W(m_sPath), WQ_ZIP_READ_ONLY));
    {
        ConsoleCapture console;
        EXPECT_FALSE(m_access.WriteDataString(W("A\\b.txt"), W("b")));
        EXPECT_NE(std::string::npos, console.text().find("The file is read only."));
        EXPECT_FALSE(m_access.WriteXmlFile(W("A\\b.xml"), *rvk::XmlDocument::create(), true));
    }
    ASSERT_TRUE(m_access.Close());
    ConsoleCapture console;
    EXPECT_FALSE(m_access.WriteDataString(W("A\\b.txt"), W("b")));
    EXPECT_NE(std::string::npos, console.text().find("Archive is not open."));
    EXPECT_FALSE(m_access.WriteXmlFile(W("A\\b.xml"), *rvk::XmlDocument::create(), true));
    EXPECT_NE(std::string::npos, console.text().find("Cannot write Xml file 'A\\b.xml', archive is not open."));
    // The null target trips the assertion even though the archive is closed at this point.
    EXPECT_RVK_ASSERT(m_access.ReadDataInt(W("A\\a.txt"), nullptr), "paiData");
}

TEST_F(WQFxEntryTest, DamagedEntryFailsAndEndsTheSession)
{
    ASSERT_TRUE(m_access.WriteDataString(W("A\\data.txt"), W(Compressible(4000))));
    ASSERT_TRUE(m_access.Close());
    std::string sBytes = ReadFileBytes(m_sPath);
    // The 10 is the length of the name. find() stops at its first occurrence, in the header in
    // front of the entry's data; the directory at the end of a zip file repeats the name.
    const size_t uiAt = sBytes.find("A/data.txt") + 10 + 60;  // inside the deflated data
    // XOR with a nonzero value is certain to change the byte, whatever the compressor produced.
    sBytes[uiAt] = static_cast<char>(sBytes[uiAt] ^ 0x5A);
    sBytes[uiAt + 1] = static_cast<char>(sBytes[uiAt + 1] ^ 0x5A);
    WriteFileBytes(m_sPath, sBytes);

    // Opening still succeeds because the directory is intact. The damage shows only when the entry
    // is unpacked.
    ASSERT_TRUE(m_access.Open(W(m_sPath), WQ_ZIP_READ_WRITE));
    ConsoleCapture console;
    WQString sText;
    EXPECT_FALSE(m_access.ReadDataString(W("A\\data.txt"), &sText));
    EXPECT_NE(std::string::npos, console.text().find("Error returned from file access library : ")) << console.text();
    // A failed unpacking closes the archive, so a caller has to open it again before further use.
    // The write below is refused for that reason.
    EXPECT_TRUE(m_access.IsClosed());
    console.clear();
    EXPECT_FALSE(m_access.WriteDataString(W("A\\more.txt"), W("x")));
    EXPECT_NE(std::string::npos, console.text().find("Archive is not open."));
}

TEST_F(WQFxEntryTest, PropertiesRoundTripUnderTheirOwnRoot)
{
    rvk::PropertySetCollection collection;
    rvk::ref<rvk::PropertySet> set = new rvk::PropertySet("view");
    set->setValue("zoom", rvk::Variant(2.5));
    collection.addPropertySet(set.p());
    ASSERT_TRUE(m_access.WriteProperties(W("Case1\\WQFxProperties.xml"), collection));
    // The second write to the same name replaces the entry without an overwrite flag, and the
    // count of one below shows that the sets do not add up.
    ASSERT_TRUE(m_access.WriteProperties(W("Case1\\WQFxProperties.xml"), collection));

    rvk::PropertySetCollection read;
    ASSERT_TRUE(m_access.ReadProperties(W("Case1\\WQFxProperties.xml"), &read));
    ASSERT_EQ(1u, read.count());
    EXPECT_EQ("view", Utf8(read.propertySet(0)->classType()));
    EXPECT_EQ(2.5, read.propertySet(0)->value("zoom").getDouble());

    const std::string sXml = Stored("Case1/WQFxProperties.xml");
    EXPECT_NE(std::string::npos, sXml.find("<WQFxProperties xmlns=\"" + std::string(rvk::XML_DEFAULT_NAMESPACE) + "\">"))
        << sXml;

    ASSERT_TRUE(m_access.WriteDataRaw(W("Case1\\Empty.xml"), nullptr, 0, false));
    ConsoleCapture console;
    // ReadXmlFile() accepts an entry of zero bytes as an empty document, but properties need a
    // root element, so the same content fails here.
    EXPECT_FALSE(m_access.ReadProperties(W("Case1\\Empty.xml"), &read));
    EXPECT_NE(std::string::npos, console.text().find("No valid root element found in Xml"));
}

TEST(WQFxXmlHelpersTest, IntListsAndMatricesAsChildElements)
{
    // The matrix text below is expected with a decimal point, which number formatting takes from
    // the locale.
    std::setlocale(LC_NUMERIC, "C");
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = doc->createRootElement("R", -1, "");

    rvk::XmlElement* pList = pRoot->addChildElement("List", "");
    WQIntArray ai;
    ai.Append(5);
    ai.Append(-7);
    ASSERT_TRUE(WQFxXmlWriteIntArray(pList, ai));
    ASSERT_NE(nullptr, pList->firstChildElement("Value1"));
    EXPECT_EQ("-7", Utf8(pList->firstChildElement("Value1")->valueText()));
    // The reader goes by position, not by name, so this child is taken as a value too.
    pList->addChildElement("Other", "12");
    WQIntArray aiRead;
    aiRead.Append(1);
    WQFxXmlReadIntArray(pList, &aiRead);
    // The list is appended to: the 1 already there, then 5, -7 and 12. This differs from
    // ReadDataInt(), which replaces.
    ASSERT_EQ(4, aiRead.GetNumItems());
    EXPECT_EQ(12, aiRead[3]);

    WQMatrix4 m;
    m.SetIdentity();
    // The first index is the column, so these three values form the fourth column and each ends
    // one text row: Row1 holds m[0][0], m[1][0], m[2][0] and m[3][0].
    m[3][0] = 10.0;
    m[3][1] = 20.0;
    m[3][2] = 30.0;
    rvk::XmlElement* pMatrix = pRoot->addChildElement("Matrix", "");
    ASSERT_TRUE(WQFxXmlWriteMatrix(pMatrix, m));
    EXPECT_EQ("1.000000 0.000000 0.000000 10.000000", Utf8(pMatrix->firstChildElement("Row1")->valueText()));
    EXPECT_EQ("0.000000 0.000000 1.000000 30.000000", Utf8(pMatrix->firstChildElement("Row3")->valueText()));
    // Row2 now lacks its fourth number. The read still succeeds and sets m[3][1] to infinity, so a
    // caller has to test the values and not just the result. The matrix starts as zeros, which
    // shows that the gap is filled and not skipped.
    pMatrix->firstChildElement("Row2")->setValueText("0 1 0");
    WQMatrix4 mRead(0.0);
    ASSERT_TRUE(WQFxXmlReadMatrix(pMatrix, &mRead));
    EXPECT_EQ(10.0, mRead[3][0]);
    EXPECT_EQ(1.0, mRead[2][2]);
    EXPECT_TRUE(std::isinf(mRead[3][1]));
}

}  // namespace
