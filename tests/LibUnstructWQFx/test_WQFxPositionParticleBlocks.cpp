/*
 * Tests the blocks for result values at free positions and for groups of precomputed particle
 * traces. The first group of tests works on blocks in memory: defaults, array sizes, index checks
 * and keywords. The second writes blocks into an archive, checks the stored descriptor and data
 * with outside tools, and reads them into new blocks. The position block's dimension decides which
 * arrays are allocated, written and demanded by the reader, so tests set it before they allocate.
 * The fixture closes and reopens the shared archive for each look from outside, and it keeps one
 * parsed descriptor at a time.
 */
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOBaseTypes.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxDatabase.h"
#include "WQOWQFxParticleTraceGroupBlock.h"
#include "WQOWQFxPositionResultValuesBlock.h"
#include "rvkArray.h"
#include "rvkXmlDocument.h"
#include "WQFxDatabaseArchiveTest.h"
#include "zip/ZipTestSupport.h"
#include "WQFxHeldBlock.h"

namespace {

// Copies the converted text at once, as the toUtf8() buffer does not outlive the statement. Empty
// strings are answered before any pointer is asked for.
std::string Utf8(const rvk::String& s)
{
    return s.isEmpty() ? std::string() : std::string(s.toUtf8().ptr());
}

// Lets the checks compare WQString values with ordinary literals by way of the overload above.
std::string Utf8(const WQString& s)
{
    return Utf8(s.ToRvkString());
}

// Compares the components exactly and one by one, so a failure shows which of them differs. No
// tolerance is needed, because the values used here come back unchanged from storage.
void ExpectVector(const WQVectorFloat& expected, const WQVectorFloat& actual)
{
    EXPECT_EQ(expected.x, actual.x);
    EXPECT_EQ(expected.y, actual.y);
    EXPECT_EQ(expected.z, actual.z);
}

//==================================================================================================
// Blocks on their own
//==================================================================================================

TEST(WQFxPositionResultValuesBlockTest, NewBlockDefaultsAndDimensionGuard)
{
    // A new block is scalar, dimension 1, and is not yet mapped to any block. The writer refuses a
    // map-to ID of -1, so this default has to be replaced before writing.
    Held<WQFxPositionResultValuesBlock> b(new WQFxPositionResultValuesBlock(nullptr, 1));
    EXPECT_EQ(WQFX_BLOCK_POSITION_RESULT_VALUES, b->GetBlockType());
    EXPECT_EQ(1, b->GetDimension());
    EXPECT_EQ(-1, b->GetMapToBlockID());
    EXPECT_TRUE(b->GetGlobalPositions());
    EXPECT_TRUE(b->GetGlobalResults());
    EXPECT_TRUE(b->GetVectorColor() == WQByteColor(255, 255, 255));
    EXPECT_EQ(1.0f, b->GetScalingFactor());

    b->SetDimension(3);
    EXPECT_EQ(3, b->GetDimension());
    // 1 (scalar) and 3 (vector) are the dimensions that the setter lets through. The values here
    // lie below, between and above them.
    for (int iBad : {0, 2, 6, -1})
    {
        EXPECT_RVK_ASSERT(b->SetDimension(iBad), "iDimension == 1 || iDimension == 3");
        // The check comes before the assignment, so a rejected value leaves the 3 that was set
        // earlier.
        EXPECT_EQ(3, b->GetDimension());
    }
    EXPECT_RVK_ASSERT(b->ReadBlock(), "m_pDatabase");
}

TEST(WQFxPositionResultValuesBlockTest, AllocateSizesTheArraysOfTheDimension)
{
    Held<WQFxPositionResultValuesBlock> b(new WQFxPositionResultValuesBlock(nullptr, 1));
    // In dimension 1 this sizes the positions, the element indices and the scalar results to 2.
    b->AllocateValues(2);
    b->SetDimension(3);
    // A count of 0 changes nothing: the positions keep their 2 entries and the vector results are
    // not created. Clear is the way to empty the arrays.
    b->AllocateValues(0);
    EXPECT_EQ(2, b->GetPositions().GetNumItems());
    EXPECT_EQ(0, b->GetVectorResults().GetNumItems());

    // In dimension 3 the shared arrays grow to 10 and the vector results and types are created
    // with 10 entries each.
    b->AllocateValues(10);
    EXPECT_EQ(10, b->GetPositions().GetNumItems());
    EXPECT_EQ(10, b->GetElementIndices().GetNumItems());
    EXPECT_EQ(10, b->GetVectorResults().GetNumItems());
    EXPECT_EQ(10, b->GetVectorTypes().GetNumItems());
    EXPECT_EQ(2, b->GetScalarResults().GetNumItems());  // left as it was

    // Each setter also stores its last argument in the element index array at the same position.
    // Different positions are used here so that no index overwrites another.
    EXPECT_TRUE(b->SetPosition(9, WQVectorFloat(1, 2, 3), 4));
    EXPECT_TRUE(b->SetVectorResult(8, WQVectorFloat(4, 5, 6), 5));
    EXPECT_TRUE(b->SetVectorType(7, 103, 6));
    // The scalar setter goes by the size of its own array and not by the current dimension. Entry
    // 1 of the 2 old scalars can be set although the block is in vector mode.
    EXPECT_TRUE(b->SetScalarResult(1, 2.5f, 7));
    ExpectVector(WQVectorFloat(1, 2, 3), b->GetPositions()[9]);
    ExpectVector(WQVectorFloat(4, 5, 6), b->GetVectorResults()[8]);
    EXPECT_EQ(103, b->GetVectorTypes()[7]);
    EXPECT_EQ(2.5f, b->GetScalarResults()[1]);
    EXPECT_EQ(4, b->GetElementIndices()[9]);
    EXPECT_EQ(5, b->GetElementIndices()[8]);
    EXPECT_EQ(6, b->GetElementIndices()[7]);
    EXPECT_EQ(7, b->GetElementIndices()[1]);

    // Index 10 is one past the last of 10 entries.
    EXPECT_RVK_ASSERT(b->SetPosition(10, WQVectorFloat(0, 0, 0), 0), "iIndex < m_iNumItems");
    EXPECT_RVK_ASSERT(b->SetVectorType(-1, 1, 0), "iIndex >= 0");
    // The limit is that of the array being set: 2 is out of range for the 2 scalars, though it
    // would be valid for the 10 positions.
    EXPECT_RVK_ASSERT(b->SetScalarResult(2, 1.0f, 0), "iIndex < m_iNumItems");

    b->Clear();
    EXPECT_EQ(0, b->GetPositions().GetNumItems());
    EXPECT_EQ(0, b->GetElementIndices().GetNumItems());
    EXPECT_EQ(0, b->GetScalarResults().GetNumItems());
    EXPECT_EQ(0, b->GetVectorResults().GetNumItems());
    EXPECT_EQ(0, b->GetVectorTypes().GetNumItems());
    // Clear empties the data arrays but keeps the dimension, so the block can be allocated again
    // in the same mode.
    EXPECT_EQ(3, b->GetDimension());
}

TEST(WQFxPositionResultValuesBlockTest, ArrowStyleKeywords)
{
    // The numbers run from 1 to 4 and from 101 to 105. The keywords are matched letter by letter
    // as spelled here, so SYMMERRIC_ARROW is the word for 101, and SYMMETRIC_ARROW is not
    // recognised.
    const struct
    {
        int iStyle;
        const char16_t* szKeyword;
    } aCases[] = {
        {1, u"NORMAL_ARROW"},          {2, u"REVERSE_ARROW"},          {3, u"DOUBLE_ARROW"},
        {4, u"NORMAL_ARROW_OUTLINE"},  {101, u"SYMMERRIC_ARROW"},      {102, u"SYMMETRICREVERSE_ARROW"},
        {103, u"SYMMETRIC_DOUBLE_ARROW"}, {104, u"SYMMETRIC_LINE"},    {105, u"SYMMETRIC_BARRED_LINE"},
    };
    for (const auto& c : aCases)
    {
        EXPECT_EQ(Utf8(WQString(c.szKeyword)), Utf8(WQFxArrowStyleToString(c.iStyle))) << c.iStyle;
        EXPECT_EQ(c.iStyle, WQFxArrowStyleFromString(WQString(c.szKeyword))) << c.iStyle;
    }
    // Case is ignored, but blanks are not trimmed: " NORMAL_ARROW" is not found. The cross section
    // keywords differ in this respect.
    EXPECT_EQ(101, WQFxArrowStyleFromString(WQString(u"symmerric_arrow")));
    EXPECT_EQ(4, WQFxArrowStyleFromString(WQString(u"Normal_Arrow_Outline")));
    // 999 is the answer for a word that is not in the table. It comes back as an ordinary value
    // and without an assertion, so callers have to test for it.
    EXPECT_EQ(999, WQFxArrowStyleFromString(WQString(u" NORMAL_ARROW")));
    EXPECT_EQ(999, WQFxArrowStyleFromString(WQString(u"SYMMETRIC_ARROW")));
    EXPECT_EQ(999, WQFxArrowStyleFromString(WQString(u"")));
    // The other direction is strict. 5 and 100 lie in the gap between the two ranges, and 999
    // cannot be turned back into a word, so a failed lookup must not be passed on to this
    // function.
    for (int iBad : {0, 5, 100, 999})
        EXPECT_NE(std::string::npos, failureText([&] { WQFxArrowStyleToString(iBad); }).find("Unknown arrow style"))
            << iBad;
}

TEST(WQFxParticleTraceGroupBlockTest, DefaultsAndOwnership)
{
    Held<WQFxPrecomputedParticleTraceGroupBlock> b(new WQFxPrecomputedParticleTraceGroupBlock(nullptr, 1));
    EXPECT_EQ(WQFX_BLOCK_PRECOMPUTED_PARTICLE_TRACE_GROUP, b->GetBlockType());
    EXPECT_EQ(-1, b->GetCaseID());
    EXPECT_EQ(-1, b->GetGroupID());
    EXPECT_EQ(-1, b->GetVectorResultId());
    EXPECT_EQ(-1, b->GetMapScalarResultId());
    EXPECT_EQ(0, b->GetNumTraces());

    // A new trace refers to no block at all: its three IDs stay at -1 until they are set.
    WQFxPrecomputedParticleTrace* p = new WQFxPrecomputedParticleTrace;
    EXPECT_EQ(-1, p->m_iPositionsBlockID);
    EXPECT_EQ(-1, p->m_iTimeStampsBlockID);
    EXPECT_EQ(-1, p->m_iMapScalarsBlockID);
    ASSERT_TRUE(b->AddTrace(p));
    ASSERT_TRUE(b->AddTrace(new WQFxPrecomputedParticleTrace));
    EXPECT_EQ(2, b->GetNumTraces());
    // The block stores the pointer it was given and makes no copy, so changes made through p show
    // up in the block.
    EXPECT_EQ(p, b->GetTrace(0));
    const WQFxPrecomputedParticleTraceGroupBlock* pConst = b.ptr;
    EXPECT_EQ(p, pConst->GetTrace(0));
    // Two traces have the indices 0 and 1. Index 2 fails a range check, unlike the plot block's
    // GetVariable, which returns null.
    EXPECT_RVK_ASSERT(b->GetTrace(2), "nIndex >= 0 && nIndex < m_nSize");
    b->Clear();  // deletes the records (the sanitizer reports a leak otherwise)
    // The records are gone at this point, so p must not be used any more.
    EXPECT_EQ(0, b->GetNumTraces());
    EXPECT_RVK_ASSERT(b->ReadBlock(), "m_pDatabase");
}

}  // namespace

//==================================================================================================
// Written into and read back from an archive
//==================================================================================================

namespace {

// A new archive holding its main document and database 1.
class WQFxPositionArchiveTest : public WQFxDatabaseArchiveTest
{
protected:
    // Each fixture names its own archive file, and the base class does the rest of the setup.
    WQFxPositionArchiveTest() : WQFxDatabaseArchiveTest("positions.wqfx") {}

    // The stored bytes of an entry of the database folder, as an outside tool extracts them.
    std::string Stored(const std::string& sName)
    {
        // The archive is released while unzip reads it by path and is then reopened for writing,
        // because the tests store more entries after they have inspected one.
        EXPECT_TRUE(m_access.Close());
        CommandResult r = RunCommand("unzip -p " + Quote(m_sPath) + " " + Quote("Database001/" + sName));
        EXPECT_TRUE(m_access.Open(WQString(m_sPath.c_str()), WQ_ZIP_READ_WRITE));
        return r.sOutput;
    }

    // The entry names of the archive, as an outside tool lists them.
    std::string Listing()
    {
        // The output is returned unsplit, since the callers merely search it for parts of names.
        EXPECT_TRUE(m_access.Close());
        CommandResult r = RunCommand("unzip -Z1 " + Quote(m_sPath));
        EXPECT_TRUE(m_access.Open(WQString(m_sPath.c_str()), WQ_ZIP_READ_WRITE));
        return r.sOutput;
    }

    // Checks well-formedness and hands back the root.
    rvk::XmlElement* Descriptor(const std::string& sName)
    {
        const std::string sText = Stored(sName);
        const std::string sFile = Path("descriptor.xml");
        {
            // Leaving the inner block closes the file, so xmllint finds the whole text in it.
            std::ofstream out(sFile, std::ios::binary);
            out << sText;
        }
        // Run before the library parses the text, to have a judgement that does not depend on the
        // library's own parser.
        EXPECT_EQ(0, RunCommand("xmllint --noout " + Quote(sFile)).iStatus) << sText;
        // The member owns the document to which the returned root belongs. The next call replaces
        // it, so elements of two descriptors cannot be used side by side.
        m_doc = rvk::XmlDocument::create();
        rvk::Array<unsigned char> bytes(reinterpret_cast<const unsigned char*>(sText.data()), sText.size());
        EXPECT_TRUE(m_doc->parseBuffer(bytes)) << sText;
        return m_doc->rootElement(rvk::String());
    }

    // Keeps the order in which the element reports its attributes, so comparing with a full list
    // also checks their order.
    static std::vector<std::string> AttributeNames(const rvk::XmlElement* pElem)
    {
        std::vector<rvk::String> names, values;
        pElem->getAttributes(names, values);
        std::vector<std::string> aNames;
        for (const rvk::String& s : names) aNames.push_back(Utf8(s));
        return aNames;
    }

    // Lists the direct children in document order and keeps repeated names, so two traces give
    // "Trace" twice. Deeper levels are not visited.
    static std::vector<std::string> ChildNames(const rvk::XmlElement* pElem)
    {
        std::vector<std::string> aNames;
        for (const rvk::XmlElement* p = pElem->firstChildElement(); p; p = p->nextSiblingElement())
            aNames.push_back(Utf8(p->name()));
        return aNames;
    }

    // Stores a hand-written entry of the database folder.
    void Put(const std::string& sName, const std::string& sBytes)
    {
        // The name is completed with the database folder and a backslash. Storing under a name
        // already in use is part of how the tests work: the loops below put each bad descriptor
        // under the same name.
        ASSERT_TRUE(m_access.WriteDataRaw(WQString(("Database001\\" + sName).c_str()), sBytes.data(),
                                          static_cast<unsigned int>(sBytes.size()), true));
    }

    // Protects blanks and special characters from the shell. The text must be free of single
    // quotes.
    static std::string Quote(const std::string& s) { return "'" + s + "'"; }

    // Holds the last descriptor for as long as a test uses its elements.
    rvk::ref<rvk::XmlDocument> m_doc;
};

// Three vector results at three positions.
void FillVectors(WQFxPositionResultValuesBlock* b)
{
    // Has to come before AllocateValues, which sizes the arrays for the current dimension. In the
    // default scalar mode there would be no vector entries for the loop to set.
    b->SetDimension(3);
    // Any ID other than -1 lets the block pass the writer's check. One test resets it to -1 later
    // to provoke the refusal.
    b->SetMapToBlockID(5);
    b->AllocateValues(3);
    for (int i = 0; i < 3; i++)
    {
        b->SetPosition(i, WQVectorFloat(i + 0.5f, -1.0f * i, 1e6f), 10 + i);
        b->SetVectorResult(i, WQVectorFloat(1.0f, 2.0f * i, -3.25f), 20 + i);
        // All three setters write the element index of entry i, so the value from this last call
        // remains. For i = 1 the indices 11 and 21 are replaced by 31, and the arrow type is 105.
        b->SetVectorType(i, i == 1 ? 105 : 2, 30 + i);
    }
}

TEST_F(WQFxPositionArchiveTest, VectorValuesWriteTheirChildrenInOrderAndReadBack)
{
    Held<WQFxPositionResultValuesBlock> b(new WQFxPositionResultValuesBlock(nullptr, 1));
    FillVectors(b.ptr);
    // These three settings differ from the defaults, so the reader cannot pass the checks with
    // values it merely left alone. GlobalResults stays at its default of true.
    b->SetGlobalPositions(false);
    b->SetVectorColor(WQByteColor(255, 0, 51));
    b->SetScalingFactor(2.5f);
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    Held<WQFxPositionResultValuesBlock> r(new WQFxPositionResultValuesBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"PositionResultValues\\PositionResultValues0001.xml"));
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(3, r->GetDimension());
    EXPECT_EQ(5, r->GetMapToBlockID());
    EXPECT_FALSE(r->GetGlobalPositions());
    EXPECT_TRUE(r->GetGlobalResults());
    EXPECT_TRUE(r->GetVectorColor() == WQByteColor(255, 0, 51));
    EXPECT_EQ(2.5f, r->GetScalingFactor());
    ASSERT_EQ(3, r->GetPositions().GetNumItems());
    ASSERT_EQ(3, r->GetVectorResults().GetNumItems());
    ASSERT_EQ(3, r->GetVectorTypes().GetNumItems());
    ASSERT_EQ(3, r->GetElementIndices().GetNumItems());
    // A block of dimension 3 has no scalar results, neither in the archive nor after reading.
    EXPECT_EQ(0, r->GetScalarResults().GetNumItems());
    for (int i = 0; i < 3; i++)
    {
        ExpectVector(b->GetPositions()[i], r->GetPositions()[i]);
        ExpectVector(b->GetVectorResults()[i], r->GetVectorResults()[i]);
        EXPECT_EQ(b->GetVectorTypes()[i], r->GetVectorTypes()[i]);
        EXPECT_EQ(30 + i, r->GetElementIndices()[i]);  // the last setter's index wins
    }
    EXPECT_TRUE(r->ReadBlock());  // read once
    EXPECT_EQ(3, r->GetPositions().GetNumItems());
    // The second ReadBlock above left the 3 entries as they were. After Clear the arrays are empty
    // and the same call loads them again from the archive.
    r->Clear();
    EXPECT_EQ(0, r->GetPositions().GetNumItems());
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(3, r->GetPositions().GetNumItems());

    rvk::XmlElement* pRoot = Descriptor("PositionResultValues/PositionResultValues0001.xml");
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ("PositionResultValues", Utf8(pRoot->name()));
    EXPECT_EQ((std::vector<std::string>{"xmlns", "ID", "Dimension", "MapToBlockID", "GlobalPositions",
                                        "GlobalResults", "VectorColor", "ScalingFactor"}),
              AttributeNames(pRoot));
    // Truth values are stored as words and not as 0 or 1.
    EXPECT_EQ("false", Utf8(pRoot->getAttributeString("GlobalPositions", rvk::String())));
    EXPECT_EQ((std::vector<std::string>{"Positions", "ElementIndices", "VectorResult", "VectorTypes"}),
              ChildNames(pRoot));
    // The entry name does not follow from the child's name in each case: ElementIndices is stored
    // in a file ending in -PositionIDs. Readers therefore have to use the Filename attribute.
    const struct
    {
        const char* szChild;
        const char* szFilename;
    } aChildren[] = {
        {"Positions", "PositionResultValues\\PositionResultValues0001-Positions.dat"},
        {"ElementIndices", "PositionResultValues\\PositionResultValues0001-PositionIDs.dat"},
        {"VectorResult", "PositionResultValues\\PositionResultValues0001-VectorResult.dat"},
        {"VectorTypes", "PositionResultValues\\PositionResultValues0001-VectorTypes.dat"},
    };
    for (const auto& c : aChildren)
    {
        const rvk::XmlElement* pChild = pRoot->firstChildElement(c.szChild);
        ASSERT_NE(nullptr, pChild) << c.szChild;
        EXPECT_EQ((std::vector<std::string>{"Filename", "NumItems"}), AttributeNames(pChild)) << c.szChild;
        EXPECT_EQ(c.szFilename, Utf8(pChild->getAttributeString("Filename", rvk::String())));
        EXPECT_EQ(3, pChild->getAttributeInt("NumItems", -1)) << c.szChild;
    }
    // Three positions of three floats with 4 bytes each give 3 * 3 * 4 = 36 bytes.
    EXPECT_EQ(36u, Stored("PositionResultValues/PositionResultValues0001-Positions.dat").size());
}

TEST_F(WQFxPositionArchiveTest, AsciiScalarValuesReadBack)
{
    m_pDatabase->SetAsciiData(true);
    // The ID is padded to four digits in entry names, so 12 becomes 0012.
    Held<WQFxPositionResultValuesBlock> b(new WQFxPositionResultValuesBlock(nullptr, 12));
    // 0 is a valid map-to ID, and the writer accepts it. The value for "not set" is -1.
    b->SetMapToBlockID(0);
    b->SetGlobalResults(false);
    b->AllocateValues(2);
    b->SetPosition(0, WQVectorFloat(1, 2, 3), 7);
    b->SetPosition(1, WQVectorFloat(4, 5, 6), 8);
    b->SetScalarResult(0, 0.5f, 7);
    // Entry 1 got the element index 8 from SetPosition, and this call changes it to 9. The stored
    // list is therefore 7 and 9.
    b->SetScalarResult(1, -2.0f, 9);
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    Held<WQFxPositionResultValuesBlock> r(new WQFxPositionResultValuesBlock(m_pDatabase, 12));
    r->SetFilename(WQString(u"PositionResultValues\\PositionResultValues0012.xml"));
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(1, r->GetDimension());
    EXPECT_EQ(0, r->GetMapToBlockID());
    EXPECT_FALSE(r->GetGlobalResults());
    ASSERT_EQ(2, r->GetScalarResults().GetNumItems());
    EXPECT_EQ(0.5f, r->GetScalarResults()[0]);
    EXPECT_EQ(-2.0f, r->GetScalarResults()[1]);
    ExpectVector(WQVectorFloat(4, 5, 6), r->GetPositions()[1]);
    // In dimension 1 the vector arrays stay empty, and the descriptor has neither of the two
    // vector children.
    EXPECT_EQ(0, r->GetVectorResults().GetNumItems());
    EXPECT_EQ(0, r->GetVectorTypes().GetNumItems());

    EXPECT_EQ("7\n9\n", Stored("PositionResultValues/PositionResultValues0012-PositionIDs.txt"));
    rvk::XmlElement* pRoot = Descriptor("PositionResultValues/PositionResultValues0012.xml");
    ASSERT_NE(nullptr, pRoot);
    // The scalar form has three children and no counterpart to VectorTypes.
    EXPECT_EQ((std::vector<std::string>{"Positions", "ElementIndices", "ScalarResult"}), ChildNames(pRoot));
    EXPECT_EQ("PositionResultValues\\PositionResultValues0012-ScalarResult.txt",
              Utf8(pRoot->firstChildElement("ScalarResult")->getAttributeString("Filename", rvk::String())));
}

TEST_F(WQFxPositionArchiveTest, WithoutElementIndicesWritesButDoesNotReadBack)
{
    // Nothing is allocated, so all arrays are empty. The dimension stays at 1.
    Held<WQFxPositionResultValuesBlock> b(new WQFxPositionResultValuesBlock(nullptr, 1));
    b->SetMapToBlockID(2);
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));
    rvk::XmlElement* pRoot = Descriptor("PositionResultValues/PositionResultValues0001.xml");
    ASSERT_NE(nullptr, pRoot);
    // Positions and scalar results get their child even with no entries, but the element indices
    // are left out when there are none.
    EXPECT_EQ((std::vector<std::string>{"Positions", "ScalarResult"}), ChildNames(pRoot));

    Held<WQFxPositionResultValuesBlock> r(new WQFxPositionResultValuesBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"PositionResultValues\\PositionResultValues0001.xml"));
    ConsoleCapture console;
    // The reader insists on element indices, so a block written without any cannot be loaded
    // again. The write itself gives no hint of this.
    EXPECT_FALSE(r->ReadBlock());
    EXPECT_NE(std::string::npos, console.text().find("No element indices specified for position result values"))
        << console.text();
}

TEST_F(WQFxPositionArchiveTest, WriterRefusesBeforeWritingAnything)
{
    // A dimension other than 1 and 3 only arrives from a read descriptor.
    Put("PositionResultValues\\odd.xml",
        "<?xml version=\"1.0\"?>\n<PositionResultValues xmlns=\"x\" ID=\"2\" Dimension=\"5\" MapToBlockID=\"1\">"
        "<ElementIndices Filename=\"PositionResultValues\\i.dat\" NumItems=\"1\"/>"
        "<Positions Filename=\"PositionResultValues\\v.dat\" NumItems=\"1\"/>"
        "<VectorResult Filename=\"PositionResultValues\\v.dat\" NumItems=\"1\"/>"
        "<VectorTypes Filename=\"PositionResultValues\\i.dat\" NumItems=\"1\"/></PositionResultValues>");
    // 12 bytes are one vector of three floats and 4 bytes are one integer. Each file serves two
    // children of the descriptor, since the reader goes by the size of the data.
    Put("PositionResultValues\\v.dat", std::string(12, '\0'));
    Put("PositionResultValues\\i.dat", std::string(4, '\0'));
    Held<WQFxPositionResultValuesBlock> odd(new WQFxPositionResultValuesBlock(m_pDatabase, 2));
    odd->SetFilename(WQString(u"PositionResultValues\\odd.xml"));
    // The reader treats a dimension other than 1 as vector data and takes 5 over as it stands.
    // SetDimension would have stopped it with an assertion.
    ASSERT_TRUE(odd->ReadBlock());
    EXPECT_EQ(5, odd->GetDimension());

    Held<WQFxPositionResultValuesBlock> noMap(new WQFxPositionResultValuesBlock(nullptr, 3));
    FillVectors(noMap.ptr);
    // The block is complete apart from this ID, so the refusal can have no other cause.
    noMap->SetMapToBlockID(-1);

    // 4 scalar results, 5 element indices: the vector allocation leaves the scalars alone.
    Held<WQFxPositionResultValuesBlock> mismatch(new WQFxPositionResultValuesBlock(nullptr, 4));
    mismatch->SetMapToBlockID(1);
    // In scalar mode this gives 4 positions, 4 element indices and 4 scalar results.
    mismatch->AllocateValues(4);
    mismatch->SetDimension(3);
    // In vector mode the shared arrays grow to 5, while the scalars keep their 4 entries.
    mismatch->AllocateValues(5);
    // Back in scalar mode the writer has to compare 5 element indices with 4 scalar results, which
    // no single AllocateValues call could have produced.
    mismatch->SetDimension(1);
    ASSERT_EQ(4, mismatch->GetScalarResults().GetNumItems());
    ASSERT_EQ(5, mismatch->GetElementIndices().GetNumItems());

    const struct
    {
        const char* szName;
        // A borrowed pointer: the Held objects above own the blocks and outlive this table.
        WQFxPositionResultValuesBlock* pBlock;
        const char* szMessage;
    } aCases[] = {
        {"dimension 5", odd.ptr, "Result has illegal dimension."},
        {"no map-to block", noMap.ptr, "No map to block ID (element) specified."},
        {"indices differ from results", mismatch.ptr, "Num IDs differs from num. results"},
    };
    for (const auto& c : aCases)
    {
        ConsoleCapture console;
        EXPECT_FALSE(c.pBlock->WriteBlock(m_pDatabase)) << c.szName;
        EXPECT_NE(std::string::npos, console.text().find(c.szMessage)) << c.szName << ": " << console.text();
    }
    // Finding odd.xml shows that the listing works and covers this folder. Without that, an empty
    // listing would make the checks below pass as well.
    const std::string sListing = Listing();
    EXPECT_NE(std::string::npos, sListing.find("odd.xml")) << sListing;
    // The three blocks have the IDs 2, 3 and 4. No entry may carry their names, so the checks must
    // run before the first file is stored, and a refusal leaves nothing half-written.
    for (const char* szStem : {"PositionResultValues0002", "PositionResultValues0003", "PositionResultValues0004"})
        EXPECT_EQ(std::string::npos, sListing.find(szStem)) << sListing;
}

TEST_F(WQFxPositionArchiveTest, BadDescriptorsFailWithTheirStepMessage)
{
    // The root tag is left open so that a case can add its Dimension attribute, or close the tag
    // with ">" to leave it out.
    const std::string sHead = "<?xml version=\"1.0\"?>\n<PositionResultValues xmlns=\"x\" ID=\"1\" MapToBlockID=\"1\" ";
    // These pieces are valid on their own. A case joins the ones that come before its fault, so
    // the reader gets exactly as far as the step whose message is expected.
    const std::string sIndices = "<ElementIndices Filename=\"PositionResultValues\\i.dat\" NumItems=\"1\"/>";
    const std::string sPositions = "<Positions Filename=\"PositionResultValues\\v.dat\" NumItems=\"1\"/>";
    const std::string sVectors = "<VectorResult Filename=\"PositionResultValues\\v.dat\" NumItems=\"1\"/>";
    const std::string sEnd = "</PositionResultValues>";
    // The cases follow the order of the reader: the root, the element indices, the positions and
    // then the values. Without a Dimension attribute, vector values are demanded. With dimension 1
    // a VectorResult child does not help, because scalars are required.
    const struct
    {
        const char* szName;
        std::string sXml;
        const char* szMessage;
    } aCases[] = {
        {"wrong root", "<?xml version=\"1.0\"?>\n<Positions ID=\"1\"/>", "Invalid XML"},
        {"ID mismatch", "<?xml version=\"1.0\"?>\n<PositionResultValues ID=\"2\"/>", "Invalid XML"},
        {"no indices", sHead + "Dimension=\"1\">" + sPositions + sEnd,
         "No element indices specified for position result values"},
        {"indices count disagrees",
         sHead + "Dimension=\"1\"><ElementIndices Filename=\"PositionResultValues\\i.dat\" NumItems=\"2\"/>" +
             sPositions + sEnd,
         "Error reading position data"},
        {"indices count missing",
         sHead + "Dimension=\"1\"><ElementIndices Filename=\"PositionResultValues\\i.dat\"/>" + sEnd,
         "Error reading position data"},
        {"indices entry missing",
         sHead + "Dimension=\"1\"><ElementIndices Filename=\"PositionResultValues\\none.dat\" NumItems=\"1\"/>" + sEnd,
         "Error reading position data"},
        {"huge count",
         sHead + "Dimension=\"1\"><ElementIndices Filename=\"PositionResultValues\\i.dat\" NumItems=\"2147483647\"/>" +
             sEnd,
         "Error reading position data"},
        {"no positions", sHead + "Dimension=\"1\">" + sIndices + sEnd,
         "No positions specified for position result values"},
        {"positions count disagrees",
         sHead + "Dimension=\"1\">" + sIndices + "<Positions Filename=\"PositionResultValues\\v.dat\" NumItems=\"5\"/>" +
             sEnd,
         "Error reading position data"},
        {"no dimension needs vectors", sHead + ">" + sIndices + sPositions + sEnd,
         "No vector values specified for position result values"},
        {"no vector types", sHead + "Dimension=\"3\">" + sIndices + sPositions + sVectors + sEnd,
         "No vector types specified for position result values"},
        {"vector types count disagrees",
         sHead + "Dimension=\"3\">" + sIndices + sPositions + sVectors +
             "<VectorTypes Filename=\"PositionResultValues\\i.dat\" NumItems=\"3\"/>" + sEnd,
         "Error reading position data"},
        {"no scalars", sHead + "Dimension=\"1\">" + sIndices + sPositions + sVectors + sEnd,
         "No scalar values specified for position result values"},
        {"scalars count disagrees",
         sHead + "Dimension=\"1\">" + sIndices + sPositions +
             "<ScalarResult Filename=\"PositionResultValues\\v.dat\" NumItems=\"4\"/>" + sEnd,
         "Error reading position data"},
    };
    // One vector and one integer again. The wrong counts ask for more than that: 5 positions need
    // 60 bytes and 4 scalars need 16, where v.dat has 12, and 3 types need 12 where i.dat has 4.
    Put("PositionResultValues\\v.dat", std::string(12, '\0'));
    Put("PositionResultValues\\i.dat", std::string(4, '\0'));
    for (const auto& c : aCases)
    {
        Put("PositionResultValues\\bad.xml", c.sXml);
        // A new block for each case, so nothing read by an earlier case can hide a failure.
        Held<WQFxPositionResultValuesBlock> r(new WQFxPositionResultValuesBlock(m_pDatabase, 1));
        r->SetFilename(WQString(u"PositionResultValues\\bad.xml"));
        ConsoleCapture console;
        // Preset to true, so a read that throws is also counted as not having returned false.
        bool bRead = true;
        // The huge count matters here. 2147483647 entries of 4 bytes would be 8589934588 bytes,
        // more than 32 bits can hold, and the reader has to answer with false instead of an
        // exception.
        EXPECT_NO_THROW(bRead = r->ReadBlock()) << c.szName;
        EXPECT_FALSE(bRead) << c.szName;
        EXPECT_NE(std::string::npos, console.text().find(c.szMessage)) << c.szName << ": " << console.text();
    }

    // Only the dimension, the map-to block and the data: the display settings take their defaults.
    Put("PositionResultValues\\ok.xml",
        sHead + "Dimension=\"1\">" + sIndices + sPositions +
            "<ScalarResult Filename=\"PositionResultValues\\i.dat\" NumItems=\"1\"/>" + sEnd);
    Held<WQFxPositionResultValuesBlock> r(new WQFxPositionResultValuesBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"PositionResultValues\\ok.xml"));
    // The settings are moved away from their defaults before reading. The checks below then show
    // that absent attributes actively reset them and do not leave the old values standing.
    r->SetGlobalPositions(false);
    r->SetGlobalResults(false);
    r->SetVectorColor(WQByteColor(1, 2, 3));
    r->SetScalingFactor(7.0f);
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_TRUE(r->GetGlobalPositions());
    EXPECT_TRUE(r->GetGlobalResults());
    EXPECT_TRUE(r->GetVectorColor() == WQByteColor(255, 255, 255));
    EXPECT_EQ(1.0f, r->GetScalingFactor());
    // The scalar comes from the same 4-byte file as the element index, since a float and an
    // integer have the same size.
    EXPECT_EQ(1, r->GetScalarResults().GetNumItems());
}

TEST_F(WQFxPositionArchiveTest, ParticleTraceGroupWritesItsTracesAndReadsBack)
{
    Held<WQFxPrecomputedParticleTraceGroupBlock> b(new WQFxPrecomputedParticleTraceGroupBlock(nullptr, 3));
    b->SetCaseID(1);
    b->SetGroupID(2);
    b->SetVectorResultId(40);
    // Negative IDs are stored and read like others, and neither this -7 nor the -5 and -1 in the
    // second trace is treated as missing.
    b->SetMapScalarResultId(-7);
    const int aaiTraces[2][3] = {{10, 11, 12}, {-5, -1, 99}};
    for (const auto& aiTrace : aaiTraces)
    {
        WQFxPrecomputedParticleTrace* p = new WQFxPrecomputedParticleTrace;
        // The inner order of the table is positions, time stamps and map scalars. The comparison
        // after reading relies on the same order.
        p->m_iPositionsBlockID = aiTrace[0];
        p->m_iTimeStampsBlockID = aiTrace[1];
        p->m_iMapScalarsBlockID = aiTrace[2];
        // From here on the group owns the trace and deletes it, so the loop needs a new object in
        // each round.
        ASSERT_TRUE(b->AddTrace(p));
    }
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    Held<WQFxPrecomputedParticleTraceGroupBlock> r(new WQFxPrecomputedParticleTraceGroupBlock(m_pDatabase, 3));
    // The file name is built from the block type and the ID padded to four digits, here 3 as 0003.
    r->SetFilename(WQString(u"PrecomputedParticleTraceGroup\\PrecomputedParticleTraceGroup0003.xml"));
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(1, r->GetCaseID());
    EXPECT_EQ(2, r->GetGroupID());
    EXPECT_EQ(40, r->GetVectorResultId());
    EXPECT_EQ(-7, r->GetMapScalarResultId());
    ASSERT_EQ(2, r->GetNumTraces());
    for (int i = 0; i < 2; i++)
    {
        EXPECT_EQ(aaiTraces[i][0], r->GetTrace(i)->m_iPositionsBlockID);
        EXPECT_EQ(aaiTraces[i][1], r->GetTrace(i)->m_iTimeStampsBlockID);
        EXPECT_EQ(aaiTraces[i][2], r->GetTrace(i)->m_iMapScalarsBlockID);
    }
    EXPECT_TRUE(r->ReadBlock());
    EXPECT_EQ(2, r->GetNumTraces());  // not read twice
    // Empties the group so that the next call really reads. Had the traces been kept, reading
    // again would have to give 4 and not 2.
    r->Clear();
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(2, r->GetNumTraces());

    rvk::XmlElement* pRoot = Descriptor("PrecomputedParticleTraceGroup/PrecomputedParticleTraceGroup0003.xml");
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ("PrecomputedParticleTraceGroup", Utf8(pRoot->name()));
    EXPECT_EQ((std::vector<std::string>{"xmlns", "ID", "CaseID", "GroupID", "VectorResultId", "MapScalarResultId"}),
              AttributeNames(pRoot));
    // Each trace is a child of its own with three attributes. The group has no separate data
    // files.
    EXPECT_EQ((std::vector<std::string>{"Trace", "Trace"}), ChildNames(pRoot));
    EXPECT_EQ((std::vector<std::string>{"PositionsBlockID", "TimeStampsBlockID", "MapScalarsBlockID"}),
              AttributeNames(pRoot->firstChildElement("Trace")));
}

TEST_F(WQFxPositionArchiveTest, ParticleTraceGroupReadingDefaultsAndFaults)
{
    // No traces: a root without children.
    Held<WQFxPrecomputedParticleTraceGroupBlock> empty(new WQFxPrecomputedParticleTraceGroupBlock(nullptr, 1));
    // None of the IDs has been set, and the group is written all the same. The writer does not
    // demand a map-to block as the position block does.
    ASSERT_TRUE(empty->WriteBlock(m_pDatabase));
    rvk::XmlElement* pRoot = Descriptor("PrecomputedParticleTraceGroup/PrecomputedParticleTraceGroup0001.xml");
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ(nullptr, pRoot->firstChildElement());

    // Missing attributes: the group ID reads as 0, the rest as -1; other children are skipped.
    Put("PrecomputedParticleTraceGroup\\g.xml",
        "<?xml version=\"1.0\"?>\n<PrecomputedParticleTraceGroup ID=\"1\"><Other/><Trace PositionsBlockID=\"4\"/>"
        "<Trace/></PrecomputedParticleTraceGroup>");
    Held<WQFxPrecomputedParticleTraceGroupBlock> r(new WQFxPrecomputedParticleTraceGroupBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"PrecomputedParticleTraceGroup\\g.xml"));
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(-1, r->GetCaseID());
    // A new block starts with -1 here, so the 0 shows that reading overwrites the group ID even
    // when the attribute is missing.
    EXPECT_EQ(0, r->GetGroupID());
    EXPECT_EQ(-1, r->GetVectorResultId());
    EXPECT_EQ(-1, r->GetMapScalarResultId());
    // The Other element is neither an error nor counted, so index 0 is the first Trace. The second
    // Trace has no attributes and still gives a record, with -1 in each field.
    ASSERT_EQ(2, r->GetNumTraces());
    EXPECT_EQ(4, r->GetTrace(0)->m_iPositionsBlockID);
    EXPECT_EQ(-1, r->GetTrace(0)->m_iTimeStampsBlockID);
    EXPECT_EQ(-1, r->GetTrace(1)->m_iPositionsBlockID);

    const struct
    {
        // szFile holds the descriptor text and not a path. A null szMessage means that the case
        // checks the result but not the wording, as for text that is not XML.
        const char* szName;
        const char* szFile;
        const char* szMessage;
    } aCases[] = {
        {"wrong root", "<?xml version=\"1.0\"?>\n<PrecomputedItem ID=\"1\"/>", "Illegal root element"},
        {"no ID", "<?xml version=\"1.0\"?>\n<PrecomputedParticleTraceGroup CaseID=\"3\"/>", "does not match ID 1"},
        {"not XML", "<PrecomputedParticleTraceGroup", nullptr},
    };
    for (const auto& c : aCases)
    {
        Put("PrecomputedParticleTraceGroup\\bad.xml", c.szFile);
        Held<WQFxPrecomputedParticleTraceGroupBlock> bad(new WQFxPrecomputedParticleTraceGroupBlock(m_pDatabase, 1));
        bad->SetFilename(WQString(u"PrecomputedParticleTraceGroup\\bad.xml"));
        ConsoleCapture console;
        bool bRead = true;
        // Broken XML must end in a false result too, and no exception may come out of the read.
        EXPECT_NO_THROW(bRead = bad->ReadBlock()) << c.szName;
        EXPECT_FALSE(bRead) << c.szName;
        // The descriptor without an ID does carry CaseID 3. The -1 shows that the ID is checked
        // before any attribute is taken over, so a rejected descriptor leaves the block as it was.
        EXPECT_EQ(-1, bad->GetCaseID()) << c.szName;  // unchanged
        if (c.szMessage)
        {
            EXPECT_NE(std::string::npos, console.text().find(c.szMessage)) << c.szName << ": " << console.text();
        }
    }

    // A null record fails its assertion when written.
    Held<WQFxPrecomputedParticleTraceGroupBlock> withNull(new WQFxPrecomputedParticleTraceGroupBlock(nullptr, 2));
    // Adding does not check the pointer, so the mistake surfaces later, when the writer reaches
    // the record. The plot block differs and stops a null variable as it is added.
    ASSERT_TRUE(withNull->AddTrace(nullptr));
    EXPECT_RVK_ASSERT(withNull->WriteBlock(m_pDatabase), "pTrace");
}

}  // namespace
