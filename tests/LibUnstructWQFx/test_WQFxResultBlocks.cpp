/*
 * Exercises the result blocks in two stages: first in memory with a null database, then through a
 * real archive. The in-memory tests pin down item counts, ID lookup, state search and default
 * values. The archive tests share one fixture: a block is filled and written with WriteBlock, a
 * second block with the same ID is given the entry's filename and read back, and the stored XML is
 * then extracted with unzip, checked with xmllint and parsed. Other tests plant hand-written
 * entries to check defaults and failure messages.
 */
#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOArray.h"
#include "WQOBaseTypes.h"
#include "WQOFloatArray.h"
#include "WQOLinAlgebra.h"
#include "WQOVectorArray.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxDatabase.h"
#include "WQOWQFxBlockKeywords.h"
#include "WQOWQFxResultBlock.h"
#include "WQOWQFxResultValuesBlock.h"
#include "WQOWQFxTransformationBlocks.h"
#include "rvkArray.h"
#include "rvkXmlDocument.h"
#include "WQFxDatabaseArchiveTest.h"
#include "zip/ZipTestSupport.h"
#include "WQFxHeldBlock.h"

namespace {

// Converts to std::string so that gtest can compare and print the text. Empty input takes its own
// branch, so no std::string is built from the pointer of an empty conversion.
std::string Utf8(const rvk::String& s)
{
    return s.isEmpty() ? std::string() : std::string(s.toUtf8().ptr());
}

//==================================================================================================
// Blocks on their own
//==================================================================================================

TEST(WQFxResultValuesBlockTest, ItemCountAndStorageFollowTheDimension)
{
    // Thirteen floats at six per tensor give 13 / 6 = 2 whole items, and the leftover float does
    // not count. The dimension is set before the values because it decides how the flat float
    // array is divided.
    Held<WQFxResultValuesBlock> b(new WQFxResultValuesBlock(nullptr, 1));
    std::vector<float> af(13, 1.0f);
    b->SetNumDimensions(6);
    ASSERT_TRUE(b->SetValues(af.data(), 13, nullptr));
    EXPECT_EQ(2, b->GetNumItems());
    EXPECT_NE(nullptr, b->GetFloatValues());
    EXPECT_EQ(nullptr, b->GetVectorValues());
    // A dimension of 2 yields no items at all, even though floats were stored before. With 3,
    // values belong to the vector array, so the float accessor returns null.
    b->SetNumDimensions(2);
    EXPECT_EQ(0, b->GetNumItems());
    b->SetNumDimensions(3);
    EXPECT_EQ(nullptr, b->GetFloatValues());

    // At dimension 3 the same flat input becomes vectors: nine floats make three items, and item 2
    // starts at float index 6, which holds 7. The IDs run parallel to the items, one per vector
    // rather than one per float.
    Held<WQFxResultValuesBlock> v(new WQFxResultValuesBlock(nullptr, 2));
    v->SetNumDimensions(3);
    const float afVec[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const int aiIDs[3] = {30, 10, 20};
    ASSERT_TRUE(v->SetValues(afVec, 9, aiIDs));
    EXPECT_EQ(3, v->GetNumItems());
    ASSERT_TRUE(v->HasIDs());
    EXPECT_EQ(3, v->GetIDs()->GetNumItems());
    EXPECT_EQ(20, (*v->GetIDs())[2]);
    EXPECT_EQ(7.0f, (*v->GetVectorValues())[2].x);
    // The block keeps float vectors, while this copy fills a double array. Small whole numbers
    // convert exactly, so an exact comparison works.
    WQVectorArray avDouble;
    v->CopyVectorValues(&avDouble);
    ASSERT_EQ(3, avDouble.GetNumItems());
    EXPECT_EQ(9.0, avDouble[2].z);
    // A count of zero is refused rather than taken as a request to empty the block.
    EXPECT_FALSE(v->SetValues(afVec, 0, nullptr));
}

TEST(WQFxResultValuesBlockTest, SettingValuesAgainReplacesThem)
{
    // The second, shorter call must shrink both arrays together. If IDs were appended or left at
    // four, they would no longer match the two values.
    Held<WQFxResultValuesBlock> b(new WQFxResultValuesBlock(nullptr, 1));
    const float af[4] = {1, 2, 3, 4};
    const int ai[4] = {5, 6, 7, 8};
    ASSERT_TRUE(b->SetValues(af, 4, ai));
    ASSERT_TRUE(b->SetValues(af, 2, ai));
    EXPECT_EQ(2, b->GetNumItems());
    EXPECT_EQ(2, b->GetIDs()->GetNumItems());
}

TEST(WQFxResultValuesBlockTest, AddAndSetWriteIntoReservedRoom)
{
    // Reserving zero items fails. The second argument of AllocateValues decides whether an ID
    // array exists, and passing -1 as ID means that the value comes without one.
    Held<WQFxResultValuesBlock> b(new WQFxResultValuesBlock(nullptr, 1));
    EXPECT_FALSE(b->AllocateValues(0, false, false));
    ASSERT_TRUE(b->AllocateValues(2, false, false));
    // No ID array: the value stays, the ID is refused.
    EXPECT_FALSE(b->AddValue(1.5f, 7));
    // The refused call above still used up the first slot, so 2.5 takes the second and last one.
    // That is why the next value is rejected and the count stays at 2. A false return from
    // AddValue therefore does not prove that nothing was stored.
    EXPECT_TRUE(b->AddValue(2.5f, -1));
    EXPECT_FALSE(b->AddValue(3.5f, -1));  // full
    EXPECT_EQ(2, b->GetNumItems());
    EXPECT_FALSE(b->AddVector(WQVectorFloat(1, 2, 3), -1));  // wrong dimension

    // SetValue takes an index into the flat floats, not an item index. With six floats per tensor,
    // index 13 belongs to item 13 / 6 = 2, so the ID 99 lands in slot 2. Three tensors cover
    // indices 0 to 17, which makes 18 the first one out of range.
    Held<WQFxResultValuesBlock> t(new WQFxResultValuesBlock(nullptr, 2));
    t->SetNumDimensions(6);
    ASSERT_TRUE(t->AllocateValues(3, true, true));
    EXPECT_TRUE(t->SetValue(13, 4.0f, 99));
    EXPECT_EQ(99, (*t->GetIDs())[2]);
    EXPECT_FALSE(t->SetValue(18, 4.0f, -1));
    EXPECT_FALSE(t->SetValue(-1, 4.0f, -1));

    // SetVector, unlike SetValue, counts whole vectors. Slot 0 can be overwritten after AddVector
    // has filled it, and the ID is replaced along with the vector.
    Held<WQFxResultValuesBlock> v(new WQFxResultValuesBlock(nullptr, 3));
    v->SetNumDimensions(3);
    ASSERT_TRUE(v->AllocateValues(1, true, false));
    EXPECT_TRUE(v->AddVector(WQVectorFloat(1, 2, 3), 42));
    EXPECT_TRUE(v->SetVector(0, WQVectorFloat(4, 5, 6), 43));
    EXPECT_EQ(43, (*v->GetIDs())[0]);
    EXPECT_EQ(4.0f, (*v->GetVectorValues())[0].x);
}

TEST(WQFxResultValuesBlockTest, NormalizeAndLookupWithoutIDs)
{
    // Normalizing maps the range onto 0 to 1 in place, so 5 in the range 0 to 10 becomes 0.5. A
    // range of zero width has no such mapping: the values turn into WQ_UNDEFINED_FLOAT, yet the
    // call still returns 3.
    Held<WQFxResultValuesBlock> b(new WQFxResultValuesBlock(nullptr, 1));
    const float af[3] = {0.0f, 5.0f, 10.0f};
    ASSERT_TRUE(b->SetValues(af, 3, nullptr));
    EXPECT_EQ(3, b->NormalizeValues(WQFloatRange(0.0f, 10.0f)));
    EXPECT_FLOAT_EQ(0.5f, (*b->GetFloatValues())[1]);
    EXPECT_EQ(3, b->NormalizeValues(WQFloatRange(2.0f, 2.0f)));
    EXPECT_EQ(WQ_UNDEFINED_FLOAT, (*b->GetFloatValues())[0]);

    // Without an ID array an ID is taken as the item index itself. With three items, ID 1 gives
    // index 1, while ID 3 lies past the end and gives -1. A negative ID is a caller error and
    // trips an assertion instead of returning -1.
    EXPECT_EQ(-1, b->GetIndexFromID(3));
    EXPECT_EQ(1, b->GetIndexFromID(1));
    EXPECT_RVK_ASSERT(b->GetIndexFromID(-1), "iID >= 0");
    // Reading needs the database passed to the constructor, and this block was created with a null
    // one.
    EXPECT_RVK_ASSERT(b->ReadBlock(), "m_pDatabase");
}

TEST(WQFxResultBlockTest, FindStateRules)
{
    // A state ID of -1 matches every request, but just when it is the block's single state: {-1}
    // asked for 7 gives index 0, whereas {-1, 4} asked for 9 gives null. In the other cases the ID
    // must match exactly, and an empty block finds nothing.
    struct Case
    {
        std::vector<int> aiStateIDs;
        int iAsk;
        int iExpectedIndex;  // -1: null
    };
    const Case aCases[] = {
        {{-1}, 7, 0},     {{-1}, -1, 0}, {{5}, 5, 0},       {{5}, 6, -1},
        {{1, 2}, 3, -1},  {{}, 1, -1},   {{-1, 4}, 9, -1},  {{1, 2}, 2, 1},
    };
    for (const Case& c : aCases)
    {
        Held<WQFxResultBlock> b(new WQFxResultBlock(nullptr, 1));
        for (int iStateID : c.aiStateIDs)
        {
            WQFxResultState* p = new WQFxResultState;
            p->m_iStateID = iStateID;
            ASSERT_TRUE(b->AddState(p));
        }
        const WQFxResultState* pFound = b->FindState(c.iAsk);
        // Comparing pointers rather than IDs proves that the very state at the expected index was
        // found, not another one with equal content.
        const WQFxResultState* pExpected = c.iExpectedIndex >= 0 ? b->GetState(c.iExpectedIndex) : nullptr;
        EXPECT_EQ(pExpected, pFound) << "ask " << c.iAsk;
        EXPECT_EQ(static_cast<int>(c.aiStateIDs.size()), b->GetStateIDs().GetNumItems());
    }

    // The transformation results match exactly.
    Held<WQFxTransformationResultsBlock> t(new WQFxTransformationResultsBlock(nullptr, 1));
    // The state keeps its default ID, which the lookup with -1 then finds. A lone -1 state is no
    // wildcard here, so asking for 3 gives null. The returned pointer equals p, so the block holds
    // the object it was given and not a copy.
    WQFxResultState* p = new WQFxResultState;
    ASSERT_TRUE(t->AddState(p));
    EXPECT_EQ(nullptr, t->FindState(3));
    EXPECT_EQ(p, t->FindState(-1));
}

TEST(WQFxTransformationResultValuesBlockTest, Defaults)
{
    // An untouched block maps to no other block and carries the identity matrix. The pointer form
    // of GetMatrix reports a null argument by returning false, and otherwise points the caller at
    // the matrix.
    Held<WQFxTransformationResultValuesBlock> b(new WQFxTransformationResultValuesBlock(nullptr, 1));
    EXPECT_EQ(WQFX_BLOCK_TRANSFORMATION_RESULT_VALUES, b->GetBlockType());
    EXPECT_EQ(-1, b->GetMapToBlockID());
    EXPECT_EQ(WQFX_BLOCK_NONE, b->GetMapToBlockType());
    const WQMatrix4* pMatrix = nullptr;
    EXPECT_FALSE(b->GetMatrix(nullptr));
    ASSERT_TRUE(b->GetMatrix(&pMatrix));
    EXPECT_EQ(1.0, (*pMatrix)[2][2]);
    EXPECT_EQ(0.0, (*pMatrix)[3][0]);
    b->SetMatrix(b->GetMatrix());  // a copy onto itself is harmless
}

}  // namespace

//==================================================================================================
// Written into and read back from an archive
//==================================================================================================


namespace {

// A new archive holding its main document and database 1.
class WQFxResultArchiveTest : public WQFxDatabaseArchiveTest
{
protected:
    WQFxResultArchiveTest() : WQFxDatabaseArchiveTest("results.wqfx") {}

    // The stored bytes of an entry of the database folder, as an outside tool extracts them.
    std::string Stored(const std::string& sName)
    {
        // The archive is closed before unzip runs so that the tool sees a complete file, then
        // reopened so that the test can go on using it. Names passed in use forward slashes, as
        // unzip expects, while the library calls use backslashes.
        EXPECT_TRUE(m_access.Close());
        CommandResult r = RunCommand("unzip -p " + Quote(m_sPath) + " " + Quote("Database001/" + sName));
        EXPECT_TRUE(m_access.Open(WQString(m_sPath.c_str()), WQ_ZIP_READ_WRITE));
        return r.sOutput;
    }

    // Checks well-formedness and hands back the root.
    rvk::XmlElement* Descriptor(const std::string& sName)
    {
        // The extracted text takes two routes: through a scratch file to xmllint, which checks it
        // independently of the library, and straight from memory into the parser.
        const std::string sText = Stored(sName);
        const std::string sFile = Path("descriptor.xml");
        {
            // The inner scope closes the stream, so the bytes are flushed to disk before xmllint
            // opens the file.
            std::ofstream out(sFile, std::ios::binary);
            out << sText;
        }
        EXPECT_EQ(0, RunCommand("xmllint --noout " + Quote(sFile)).iStatus) << sText;
        // The document is kept in a member because the returned root element belongs to it. The
        // next call replaces the document, so elements from an earlier call must not be used after
        // that.
        m_doc = rvk::XmlDocument::create();
        rvk::Array<unsigned char> bytes(reinterpret_cast<const unsigned char*>(sText.data()), sText.size());
        EXPECT_TRUE(m_doc->parseBuffer(bytes)) << sText;
        return m_doc->rootElement(rvk::String());
    }

    // Returns the names in the order getAttributes delivers them, which lets the tests compare
    // attribute order as well as presence.
    static std::vector<std::string> AttributeNames(const rvk::XmlElement* pElem)
    {
        std::vector<rvk::String> names, values;
        pElem->getAttributes(names, values);
        std::vector<std::string> aNames;
        for (const rvk::String& s : names) aNames.push_back(Utf8(s));
        return aNames;
    }

    // Stores a hand-written entry of the database folder.
    void Put(const std::string& sName, const std::string& sBytes)
    {
        // The database folder is prepended here, so callers pass names relative to it. A failed
        // ASSERT_TRUE leaves just this helper, not the calling test, which carries on with the
        // failure recorded.
        ASSERT_TRUE(m_access.WriteDataRaw(WQString(("Database001\\" + sName).c_str()), sBytes.data(),
                                          static_cast<unsigned int>(sBytes.size()), true));
    }

    // Single quotes stop a POSIX shell from splitting or expanding the text. The text must not
    // contain a single quote itself, since that would end the quoting early.
    static std::string Quote(const std::string& s) { return "'" + s + "'"; }

    rvk::ref<rvk::XmlDocument> m_doc;
};

TEST_F(WQFxResultArchiveTest, TensorValuesWriteTheirEntryAndReadBack)
{
    // The block is built without a database and receives one in WriteBlock. The entry name comes
    // from the block type and the ID, so ID 1 becomes ResultValues0001.
    Held<WQFxResultValuesBlock> b(new WQFxResultValuesBlock(nullptr, 1));
    b->SetNumDimensions(6);
    b->SetMapToBlockID(3);
    std::vector<float> af;
    // Multiples of 0.5 are exact in binary floating point, so the values can be compared with
    // EXPECT_EQ after the round trip.
    for (int i = 0; i < 12; i++) af.push_back(0.5f * i);
    ASSERT_TRUE(b->SetValues(af.data(), 12, nullptr));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    Held<WQFxResultValuesBlock> r(new WQFxResultValuesBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"ResultValues\\ResultValues0001.xml"));
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(6, r->GetNumDimensions());
    EXPECT_EQ(3, r->GetMapToBlockID());
    EXPECT_EQ(2, r->GetNumItems());
    EXPECT_FALSE(r->HasIDs());
    for (int i = 0; i < 12; i++) EXPECT_EQ(af[i], (*r->GetFloatValues())[i]);

    // Twelve floats of four bytes make 48 bytes, so the binary entry holds the raw values without
    // any header.
    EXPECT_EQ(48u, Stored("ResultValues/ResultValues0001.dat").size());
    rvk::XmlElement* pRoot = Descriptor("ResultValues/ResultValues0001.xml");
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ((std::vector<std::string>{"xmlns", "ID", "MapToBlockID", "NumDimensions", "WithID"}),
              AttributeNames(pRoot));
    // The fallback passed here is the opposite of the expected value, so a missing attribute fails
    // the check instead of passing unnoticed.
    EXPECT_FALSE(pRoot->getAttributeBool("WithID", true));
    const rvk::XmlElement* pFile = pRoot->firstChildElement("File");
    ASSERT_NE(nullptr, pFile);
    // NumItems counts tensors, not floats: 12 / 6 = 2. The file element has no IDs attribute
    // because the block was given none.
    EXPECT_EQ(2, pFile->getAttributeInt("NumItems", -1));
    EXPECT_EQ("ResultValues\\ResultValues0001.dat", Utf8(pFile->getAttributeString("Filename", rvk::String())));
    EXPECT_EQ((std::vector<std::string>{"Filename", "NumItems"}), AttributeNames(pFile));
}

TEST_F(WQFxResultArchiveTest, AsciiVectorValuesWithIDsReadBackWithTheirLookup)
{
    // ASCII mode belongs to the database and must be switched on before WriteBlock, which then
    // writes text entries.
    m_pDatabase->SetAsciiData(true);
    Held<WQFxResultValuesBlock> b(new WQFxResultValuesBlock(nullptr, 2));
    b->SetNumDimensions(3);
    // FLT_MAX stands for an undefined component here: the second vector's x has to come back as
    // undefined rather than as a large number.
    const float af[6] = {0.5f, 1, 2, FLT_MAX, 4, 5};
    const int ai[2] = {30, 10};
    ASSERT_TRUE(b->SetValues(af, 6, ai));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    Held<WQFxResultValuesBlock> r(new WQFxResultValuesBlock(m_pDatabase, 2));
    r->SetFilename(WQString(u"ResultValues\\ResultValues0002.xml"));
    ASSERT_TRUE(r->ReadBlock());
    ASSERT_EQ(2, r->GetNumItems());
    EXPECT_EQ(0.5f, (*r->GetVectorValues())[0].x);
    EXPECT_TRUE(WQIsUndefined((*r->GetVectorValues())[1].x));
    // With IDs present the lookup searches them instead of using the ID as an index. The stored
    // order 30, 10 is kept, so 30 is item 0 and 10 is item 1, while 20 is not found.
    EXPECT_EQ(1, r->GetIndexFromID(10));
    EXPECT_EQ(0, r->GetIndexFromID(30));
    EXPECT_EQ(-1, r->GetIndexFromID(20));
    EXPECT_TRUE(r->ReadBlock());  // read once

    EXPECT_EQ("30\n10\n", Stored("ResultValues/ResultValues0002-IDs.txt"));
    const rvk::XmlElement* pFile = Descriptor("ResultValues/ResultValues0002.xml")->firstChildElement("File");
    ASSERT_NE(nullptr, pFile);
    EXPECT_EQ((std::vector<std::string>{"Filename", "NumItems", "IDs"}), AttributeNames(pFile));
    EXPECT_EQ("ResultValues\\ResultValues0002-IDs.txt", Utf8(pFile->getAttributeString("IDs", rvk::String())));
}

TEST_F(WQFxResultArchiveTest, BadResultValuesDescriptorsFailWithTheirMessage)
{
    // The start tag is left open on purpose, so that each case can add its own attributes before
    // closing it.
    const std::string sHead = "<?xml version=\"1.0\"?>\n<ResultValues xmlns=\"x\" ID=\"1\" ";
    std::string sFloats(8, '\0');  // two floats
    struct Case
    {
        const char* szName;
        std::string sXml;
        // Text expected on the console when the read fails; null marks the one case that must
        // succeed.
        const char* szMessage;
    };
    // The two large counts test different limits. 2147483647 tensors of six floats overflow a
    // 32-bit int, whereas 300000000 times 6 is 1800000000 and still fits, so that case must fail
    // because the text entry has just one line. A count of 3 needs 12 bytes, but the binary entry
    // has 8.
    const Case aCases[] = {
        {"wrong root", "<?xml version=\"1.0\"?>\n<Result ID=\"1\"/>", "Illegal root element in ResultValues block Xml"},
        {"no File", sHead + "NumDimensions=\"1\"/>", "Cannot get info from Xml (Result values block ID 1)"},
        {"dimension 2",
         sHead + "NumDimensions=\"2\"><File Filename=\"ResultValues\\v.dat\" NumItems=\"2\"/></ResultValues>",
         "Illegal number of dimensions for result values"},
        {"count disagrees",
         sHead + "NumDimensions=\"1\"><File Filename=\"ResultValues\\v.dat\" NumItems=\"3\"/></ResultValues>",
         "Error reading node data"},
        {"count missing", sHead + "NumDimensions=\"1\"><File Filename=\"ResultValues\\v.dat\"/></ResultValues>",
         "Error reading node data"},
        {"tensor count overflows",
         sHead + "NumDimensions=\"6\"><File Filename=\"ResultValues\\v.dat\" NumItems=\"2147483647\"/></ResultValues>",
         "Error reading node data"},
        {"IDs short",
         sHead + "NumDimensions=\"1\" WithID=\"true\"><File Filename=\"ResultValues\\v.dat\" NumItems=\"2\" "
                 "IDs=\"ResultValues\\v.dat\"/></ResultValues>",
         nullptr},
        {"ASCII count beyond its lines",
         sHead + "NumDimensions=\"6\"><File Filename=\"ResultValues\\v.txt\" NumItems=\"300000000\"/></ResultValues>",
         "Error reading node data"},
        {"values missing",
         sHead + "NumDimensions=\"1\"><File Filename=\"ResultValues\\none.dat\" NumItems=\"2\"/></ResultValues>",
         "Error reading node data"},
    };
    Put("ResultValues\\v.dat", sFloats);
    Put("ResultValues\\v.txt", "1 2 3 4 5 6\n");
    for (const Case& c : aCases)
    {
        // The same entry is overwritten for each case and read by a fresh block, because a block
        // that has read its content does not read it again.
        Put("ResultValues\\bad.xml", c.sXml);
        Held<WQFxResultValuesBlock> r(new WQFxResultValuesBlock(m_pDatabase, 1));
        r->SetFilename(WQString(u"ResultValues\\bad.xml"));
        ConsoleCapture console;
        // Starting with true means that an exception, which leaves the variable unchanged, cannot
        // pass for the expected false result.
        bool bRead = true;
        EXPECT_NO_THROW(bRead = r->ReadBlock()) << c.szName;
        if (c.szMessage)
        {
            EXPECT_FALSE(bRead) << c.szName;
            EXPECT_NE(std::string::npos, console.text().find(c.szMessage)) << c.szName << ": " << console.text();
        }
        else
        {
            // The two floats read as two IDs: a consistent block.
            EXPECT_TRUE(bRead) << c.szName;
        }
    }

    // "WithID" without an ID entry gives a block without IDs.
    Put("ResultValues\\ok.xml",
        sHead + "NumDimensions=\"1\" WithID=\"true\"><File Filename=\"ResultValues\\v.dat\" NumItems=\"2\"/></ResultValues>");
    Held<WQFxResultValuesBlock> r(new WQFxResultValuesBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"ResultValues\\ok.xml"));
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_FALSE(r->HasIDs());
}

TEST_F(WQFxResultArchiveTest, ResultDescriptorKeepsItsAttributeOrderAndReadsBack)
{
    Held<WQFxResultBlock> b(new WQFxResultBlock(nullptr, 1));
    b->SetName(WQString(u"Stress"));
    b->SetResultType(WQFEM_RESULT_SCALAR);
    b->SetResultMapping(WQFEM_RESMAPPING_ELEMENT_NODES);
    b->SetResultID(WQResultID(4, 2));
    b->SetDefaultScaleFactor(2.5f);
    b->SetBaseResultID(3);
    b->SetBaseResultType(WQFEM_RESULT_TENSOR);
    b->SetDeriveOperation(WQFEM_COMP_VON_MISES);
    // The first state refers to two value blocks and the second to none, which covers both the
    // filled and the empty form of a state in the descriptor.
    WQFxResultState* p1 = new WQFxResultState;
    p1->m_iStateID = 1;
    p1->m_aiBlockIDs.Append(7);
    p1->m_aiBlockIDs.Append(8);
    ASSERT_TRUE(b->AddState(p1));
    WQFxResultState* p2 = new WQFxResultState;
    p2->m_iStateID = 2;
    ASSERT_TRUE(b->AddState(p2));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    Held<WQFxResultBlock> r(new WQFxResultBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"Results\\Results0001.xml"));
    // ReadMetaData fills in the attributes but no states; these arrive with ReadBlock. A caller
    // that needs states must therefore not stop after the meta data.
    ASSERT_TRUE(r->ReadMetaData());
    EXPECT_EQ(0, r->GetNumStates());
    EXPECT_EQ(WQFEM_COMP_VON_MISES, r->GetDeriveOperation());
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ("Stress", Utf8(r->GetName().ToRvkString()));
    EXPECT_EQ(WQFEM_RESULT_SCALAR, r->GetResultType());
    EXPECT_EQ(WQFEM_STRAIN_NONE, r->GetStrainType());
    EXPECT_EQ(WQFEM_RESMAPPING_ELEMENT_NODES, r->GetResultMapping());
    EXPECT_TRUE(r->GetResultID() == WQResultID(4, 2));
    EXPECT_EQ(2.5f, r->GetDefaultScaleFactor());
    EXPECT_EQ(3, r->GetBaseResultID());
    EXPECT_EQ(WQFEM_RESULT_TENSOR, r->GetBaseResultType());
    ASSERT_EQ(2, r->GetNumStates());
    EXPECT_EQ(2, r->GetState(0)->m_aiBlockIDs.GetNumItems());
    EXPECT_EQ(8, r->GetState(0)->m_aiBlockIDs[1]);
    EXPECT_EQ(0, r->GetState(1)->m_aiBlockIDs.GetNumItems());
    // Clear also lifts the read-once rule, so the next ReadBlock loads both states from the
    // archive again.
    r->Clear();
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(2, r->GetNumStates());

    rvk::XmlElement* pRoot = Descriptor("Results/Results0001.xml");
    ASSERT_NE(nullptr, pRoot);
    // The WQResultID pair is spread over ResultID and SectionID. RelativeDisplacements is written
    // although the test never sets it, while StrainType is left out for a block that has no strain
    // type.
    EXPECT_EQ((std::vector<std::string>{"xmlns", "ID", "Name", "ResultType", "ResultMapping", "ResultID", "SectionID",
                                        "DefaultScaleFactor", "RelativeDisplacements", "BaseResultID",
                                        "BaseResultType", "DeriveOperation"}),
              AttributeNames(pRoot));
    EXPECT_EQ("Von Mises", Utf8(pRoot->getAttributeString("DeriveOperation", rvk::String())));
    const rvk::XmlElement* pState = pRoot->firstChildElement("State");
    ASSERT_NE(nullptr, pState);
    // The block IDs are stored as numbered children, beginning with Value0. A state without block
    // IDs is written as an empty State element, with no ResultValues child.
    const rvk::XmlElement* pValue0 = pState->firstChildElement("ResultValues")->firstChildElement("Value0");
    ASSERT_NE(nullptr, pValue0);
    EXPECT_EQ("7", Utf8(pValue0->valueText()));
    const rvk::XmlElement* pState2 = pState->nextSiblingElement("State");
    ASSERT_NE(nullptr, pState2);
    EXPECT_EQ(nullptr, pState2->firstChildElement());
}

TEST_F(WQFxResultArchiveTest, ResultDescriptorDefaultsAndMetaDataReadOnce)
{
    // Nearly all attributes are missing, so the getters show the defaults: scale factor 1, result
    // ID (-1, -1) and scalar type. The strain type is read even though no result type is given.
    Put("Results\\Results0001.xml", "<?xml version=\"1.0\"?>\n<Results ID=\"1\" StrainType=\"engineering\"/>");
    Held<WQFxResultBlock> r(new WQFxResultBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"Results\\Results0001.xml"));
    ASSERT_TRUE(r->ReadMetaData());
    EXPECT_EQ(1.0f, r->GetDefaultScaleFactor());
    EXPECT_TRUE(r->GetResultID() == WQResultID(-1, -1));
    EXPECT_EQ(WQFEM_STRAIN_ENGINEERING, r->GetStrainType());
    EXPECT_EQ(WQFEM_RESULT_SCALAR, r->GetResultType());
    EXPECT_EQ(WQFEM_RESMAPPING_UNDEFINED, r->GetResultMapping());
    EXPECT_EQ(WQFEM_COMP_NONE, r->GetDeriveOperation());

    // Meta data is read once, also after a failure.
    Put("Results\\Results0001.xml", "<?xml version=\"1.0\"?>\n<Results ID=\"1\" Name=\"Other\"/>");
    EXPECT_TRUE(r->ReadMetaData());
    EXPECT_TRUE(r->GetName().IsEmpty());
    // The descriptor says ID 1 but the block was created with ID 2. This mismatch makes the first
    // ReadMetaData fail, and ReadBlock fails as well.
    Held<WQFxResultBlock> bad(new WQFxResultBlock(m_pDatabase, 2));
    bad->SetFilename(WQString(u"Results\\Results0001.xml"));
    {
        ConsoleCapture console;
        EXPECT_FALSE(bad->ReadMetaData());
        EXPECT_NE(std::string::npos, console.text().find("does not match ID 2 in Database-TOC"));
        EXPECT_FALSE(bad->ReadBlock());
    }
    // Success here just means that the meta data was already attempted. The result of the first
    // call is the one that tells whether it was valid.
    EXPECT_TRUE(bad->ReadMetaData());
}

TEST_F(WQFxResultArchiveTest, TransformationValuesWriteColumnsAsRows)
{
    Held<WQFxTransformationResultValuesBlock> b(new WQFxTransformationResultValuesBlock(nullptr, 1));
    // The first index of the matrix selects the column, so m[3][0] to m[3][2] form the translation
    // column 1, 2, 3.
    WQMatrix4 m(0.0);
    m.SetIdentity();
    m[3][0] = 1.0;
    m[3][1] = 2.0;
    m[3][2] = 3.0;
    b->SetMatrix(m);
    b->SetMapToBlockID(5);
    b->SetMapToBlockType(WQFX_BLOCK_ELEMENTS);
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));
    // A second block keeps its defaults, to show how a missing target type is stored and read
    // back.
    Held<WQFxTransformationResultValuesBlock> u(new WQFxTransformationResultValuesBlock(nullptr, 2));
    ASSERT_TRUE(u->WriteBlock(m_pDatabase));

    Held<WQFxTransformationResultValuesBlock> r(new WQFxTransformationResultValuesBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"TransformationResultValues\\TransformationResultValues0001.xml"));
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(5, r->GetMapToBlockID());
    EXPECT_EQ(WQFX_BLOCK_ELEMENTS, r->GetMapToBlockType());
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_EQ(m[i][j], r->GetMatrix()[i][j]) << i << "," << j;

    Held<WQFxTransformationResultValuesBlock> ru(new WQFxTransformationResultValuesBlock(m_pDatabase, 2));
    ru->SetFilename(WQString(u"TransformationResultValues\\TransformationResultValues0002.xml"));
    ASSERT_TRUE(ru->ReadBlock());
    EXPECT_EQ(WQFX_BLOCK_NONE, ru->GetMapToBlockType());

    rvk::XmlElement* pRoot = Descriptor("TransformationResultValues/TransformationResultValues0001.xml");
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ((std::vector<std::string>{"xmlns", "ID", "MapToBlockID", "MapToBlockType"}), AttributeNames(pRoot));
    EXPECT_EQ("Elements", Utf8(pRoot->getAttributeString("MapToBlockType", rvk::String())));
    // Row k collects element k - 1 of all four columns. Row1 is m[0][0], m[1][0], m[2][0],
    // m[3][0], that is 1 0 0 1, so the translation ends up as the last number of the first three
    // rows.
    const char* aszRows[4] = {"1.000000 0.000000 0.000000 1.000000", "0.000000 1.000000 0.000000 2.000000",
                              "0.000000 0.000000 1.000000 3.000000", "0.000000 0.000000 0.000000 1.000000"};
    const rvk::XmlElement* pRow = pRoot->firstChildElement();
    for (int k = 0; k < 4; k++)
    {
        ASSERT_NE(nullptr, pRow);
        EXPECT_EQ("Row" + std::to_string(k + 1), Utf8(pRow->name()));
        EXPECT_EQ(aszRows[k], Utf8(pRow->valueText()));
        pRow = pRow->nextSiblingElement();
    }
    // An unset type is stored under the name INVALID_BLOCK, and the read above turned it back into
    // WQFX_BLOCK_NONE. This call replaces the document, so the earlier row pointers are no longer
    // used.
    pRoot = Descriptor("TransformationResultValues/TransformationResultValues0002.xml");
    EXPECT_EQ("INVALID_BLOCK", Utf8(pRoot->getAttributeString("MapToBlockType", rvk::String())));
}

TEST_F(WQFxResultArchiveTest, TransformationValuesFromHandWrittenDescriptors)
{
    // Row1 holds three numbers instead of four. The first sets m[0][0] to 2, and the missing
    // fourth leaves m[3][0] infinite, although the read still succeeds. Omitting a whole row
    // behaves differently and keeps the identity values.
    Put("TransformationResultValues\\t.xml",
        "<?xml version=\"1.0\"?>\n<TransformationResultValues ID=\"1\">"
        "<Row1>2 0 0</Row1></TransformationResultValues>");
    Held<WQFxTransformationResultValuesBlock> r(new WQFxTransformationResultValuesBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"TransformationResultValues\\t.xml"));
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(-1, r->GetMapToBlockID());
    EXPECT_EQ(WQFX_BLOCK_NONE, r->GetMapToBlockType());
    EXPECT_EQ(2.0, r->GetMatrix()[0][0]);
    EXPECT_TRUE(std::isinf(r->GetMatrix()[3][0]));
    EXPECT_EQ(1.0, r->GetMatrix()[1][1]);  // no Row2: identity column kept

    // A root element of another block type must make the read fail with a message, even though the
    // XML is well formed and the ID matches.
    Put("TransformationResultValues\\u.xml", "<?xml version=\"1.0\"?>\n<Nodes ID=\"1\"/>");
    Held<WQFxTransformationResultValuesBlock> bad(new WQFxTransformationResultValuesBlock(m_pDatabase, 1));
    bad->SetFilename(WQString(u"TransformationResultValues\\u.xml"));
    ConsoleCapture console;
    EXPECT_FALSE(bad->ReadBlock());
    EXPECT_NE(std::string::npos, console.text().find("Invalid XML"));
}

TEST_F(WQFxResultArchiveTest, TransformationResultsRoundTripAndReadAgainAfterClear)
{
    Held<WQFxTransformationResultsBlock> b(new WQFxTransformationResultsBlock(nullptr, 1));
    b->SetName(WQString(u"Rigid"));
    // The result ID is a plain integer for this block, so its descriptor has no SectionID
    // attribute.
    b->SetResultID(9);
    WQFxResultState* p1 = new WQFxResultState;
    p1->m_iStateID = 3;
    p1->m_aiBlockIDs.Append(11);
    ASSERT_TRUE(b->AddState(p1));
    WQFxResultState* p2 = new WQFxResultState;
    p2->m_iStateID = 4;
    ASSERT_TRUE(b->AddState(p2));
    ASSERT_TRUE(b->WriteBlock(m_pDatabase));

    Held<WQFxTransformationResultsBlock> r(new WQFxTransformationResultsBlock(m_pDatabase, 1));
    r->SetFilename(WQString(u"TransformationResults\\TransformationResults0001.xml"));
    // As with the result block, the meta data brings the name and result ID but leaves the states
    // to ReadBlock.
    ASSERT_TRUE(r->ReadMetaData());
    EXPECT_EQ(9, r->GetResultID());
    EXPECT_EQ(0, r->GetNumStates());
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ("Rigid", Utf8(r->GetName().ToRvkString()));
    ASSERT_EQ(2, r->GetNumStates());
    EXPECT_EQ(11, r->FindState(3)->m_aiBlockIDs[0]);
    EXPECT_EQ(0, r->FindState(4)->m_aiBlockIDs.GetNumItems());
    // Clear empties the states and allows another read, so the two states must come from the
    // archive and not from memory.
    r->Clear();
    EXPECT_EQ(0, r->GetNumStates());
    ASSERT_TRUE(r->ReadBlock());
    EXPECT_EQ(2, r->GetNumStates());

    rvk::XmlElement* pRoot = Descriptor("TransformationResults/TransformationResults0001.xml");
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ((std::vector<std::string>{"xmlns", "ID", "Name", "ResultID"}), AttributeNames(pRoot));
    const rvk::XmlElement* pState = pRoot->firstChildElement("State");
    ASSERT_NE(nullptr, pState);
    EXPECT_EQ("11", Utf8(pState->firstChildElement("ResultValues")->firstChildElement("Value0")->valueText()));
    // The second state has no block IDs and is again stored as an element without children.
    EXPECT_EQ(nullptr, pState->nextSiblingElement("State")->firstChildElement());
}

}  // namespace
