// A host application in a decimal-comma locale writes and reads the same files as one in "C".

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "ConsoleCapture.h"
#include "DecimalCommaLocale.h"
#include "WQOArray.h"
#include "WQOLinAlgebra.h"
#include "WQOVectorArray.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxDatabase.h"
#include "WQOWQFxNodeBlock.h"
#include "WQOWQFxResultValuesBlock.h"
#include "WQOWQFxStateInfoBlock.h"
#include "WQOWQFxTransformationBlocks.h"
#include "rvkXmlDocument.h"
#include "zip/ZipTestSupport.h"

namespace {

// Both archives get this one fixed time, so the byte comparison of their entries does not depend
// on the clock.
const int kTime[7] = {2024, 5, 6, 7, 8, 9, 0};

// Starts from the identity and sets four elements to fractions, so that their text form needs a
// decimal separator. The fractions are sums of powers of two, which float and double hold exactly.
WQMatrix4 SampleMatrix()
{
    WQMatrix4 m(0.0);
    m.SetIdentity();
    m[3][0] = 1.5;
    m[3][1] = -2.25;
    m[3][2] = 0.125;
    m[0][1] = 0.5;
    return m;
}

// Writes nodes, a state with a reference value, result values and a transformation, in ASCII
// or binary data entries.
void WriteSample(const std::string& path, bool bAscii)
{
    WQFxAccess access;
    ASSERT_TRUE(access.Open(WQString(path.c_str()), WQ_ZIP_CREATE));
    ASSERT_TRUE(access.WriteMainDocument(*access.CreateMainDocument(WQString(u"App"), WQString(u"Vendor"), kTime)));
    {
        // The inner block ends the database, which was given a pointer to access, before the
        // archive is closed.
        WQFxDatabase database(&access);
        database.SetAsciiData(bAscii);
        ASSERT_TRUE(database.Create(WQString(u"Model"), 1, WQString(u"")));

        WQFxNodeBlock nodes(&database, 1);
        // Two nodes of three coordinates. The value 1e-7 would turn into zero if the text had just
        // the six decimals of a plain %f.
        const float afNodes[6] = {0.5f, 1.5f, 2.5f, -0.25f, 1e-7f, 3.0e5f};
        ASSERT_TRUE(nodes.SetNodes(afNodes, 2, nullptr));
        ASSERT_TRUE(nodes.WriteBlock(&database));

        WQFxStateInfoBlock states(&database, 2);
        WQFxStateInfo* pState = new WQFxStateInfo;
        pState->m_iID = 1;
        pState->m_sName = WQString(u"Step");
        pState->m_fRefValue = 2.5f;
        ASSERT_TRUE(states.AddStateInfo(pState));
        ASSERT_TRUE(states.WriteBlock(&database));

        WQFxResultValuesBlock values(&database, 3);
        // Ties the values to node block 1: one dimension, so one number for each of its two nodes.
        values.SetMapToBlockID(1);
        values.SetNumDimensions(1);
        const float afValues[2] = {0.5f, -1.75f};
        ASSERT_TRUE(values.SetValues(afValues, 2, nullptr));
        ASSERT_TRUE(values.WriteBlock(&database));

        WQFxTransformationResultValuesBlock transformation(&database, 4);
        // Points at element block 1, which this sample does not contain. The tests expect the
        // matrix to be written and read without it.
        transformation.SetMapToBlockID(1);
        transformation.SetMapToBlockType(WQFX_BLOCK_ELEMENTS);
        transformation.SetMatrix(SampleMatrix());
        ASSERT_TRUE(transformation.WriteBlock(&database));
        // Comes after the four blocks are written. The reader parses the database file first and
        // then asks for blocks by type and ID.
        ASSERT_TRUE(database.WriteTOC());
    }
    ASSERT_TRUE(access.Close());
}

// Compares a few values from each of the four blocks, exactly and without a tolerance. A parser
// that followed a comma locale, as strtod does, would stop at the point and read "2.5" as 2, which
// the reference value check would catch.
void ExpectSampleReadsBack(const std::string& path)
{
    WQFxAccess access;
    ASSERT_TRUE(access.Open(WQString(path.c_str()), WQ_ZIP_READ_ONLY));
    WQFxDatabase database(&access);
    ASSERT_TRUE(database.Parse(WQString(u"Database001\\Database.xml"), nullptr));

    // The cast relies on the block type passed in the same call, so the two must be changed
    // together. The null test comes before ReadBlock in the assertion below.
    WQFxNodeBlock* pNodes = static_cast<WQFxNodeBlock*>(database.GetBlockByID(WQFX_BLOCK_NODES, 1));
    ASSERT_TRUE(pNodes && pNodes->ReadBlock());
    ASSERT_EQ(2, pNodes->GetNumNodes());
    EXPECT_EQ(0.5f, (*pNodes->GetNodes())[0].x);
    EXPECT_EQ(2.5f, (*pNodes->GetNodes())[0].z);
    EXPECT_EQ(1e-7f, (*pNodes->GetNodes())[1].y);

    WQFxStateInfoBlock* pStates = static_cast<WQFxStateInfoBlock*>(database.GetBlockByID(WQFX_BLOCK_STATE_INFO, 2));
    ASSERT_TRUE(pStates && pStates->ReadBlock());
    ASSERT_EQ(1, pStates->GetNumStateInfos());
    EXPECT_EQ(2.5f, pStates->GetStateInfo(0)->m_fRefValue);

    WQFxResultValuesBlock* pValues =
        static_cast<WQFxResultValuesBlock*>(database.GetBlockByID(WQFX_BLOCK_RESULT_VALUES, 3));
    ASSERT_TRUE(pValues && pValues->ReadBlock());
    ASSERT_EQ(2, pValues->GetNumItems());
    EXPECT_EQ(-1.75f, (*pValues->GetFloatValues())[1]);

    WQFxTransformationResultValuesBlock* pTransformation = static_cast<WQFxTransformationResultValuesBlock*>(
        database.GetBlockByID(WQFX_BLOCK_TRANSFORMATION_RESULT_VALUES, 4));
    ASSERT_TRUE(pTransformation && pTransformation->ReadBlock());
    EXPECT_TRUE(pTransformation->GetMatrix().Equals(SampleMatrix(), true));
}

// Every entry of the archive by name, with its bytes.
std::map<std::string, std::string> Entries(const std::string& path)
{
    std::map<std::string, std::string> entries;
    WQFxAccess access;
    // EXPECT is used here because the ASSERT macros return without a value and do not compile in a
    // function that returns a map.
    EXPECT_TRUE(access.Open(WQString(path.c_str()), WQ_ZIP_READ_ONLY));
    WQStringArray asNames;
    EXPECT_TRUE(access.FindFiles(WQString(u""), true, &asNames));
    for (int i = 0; i < asNames.GetNumItems(); ++i)
    {
        WQFxZipRawData data;
        EXPECT_TRUE(access.ReadDataRaw(asNames[i], &data));
        const rvk::String name = asNames[i].ToRvkString();
        // The byte count is passed because binary data may contain zero bytes, at which a plain C
        // string would end.
        entries[name.toUtf8().ptr()] =
            std::string(static_cast<const char*>(data.GetData()), data.GetNumBytes());
    }
    return entries;
}

class WQFxHostLocaleTest : public ZipTest, public ::testing::WithParamInterface<bool>
{
};

// Writes the sample once outside and once inside the comma locale, then reads both archives in
// both settings, which gives four combinations for each data form.
TEST_P(WQFxHostLocaleTest, FilesAreTheSameAndReadBackInEitherLocale)
{
    const bool bAscii = GetParam();
    const std::string sPlain = Path("c.wqfx"), sComma = Path("de.wqfx");
    WriteSample(sPlain, bAscii);
    {
        DecimalCommaLocale locale;
        ASSERT_DECIMAL_COMMA_LOCALE(locale);
        WriteSample(sComma, bAscii);
    }
    const std::map<std::string, std::string> plain = Entries(sPlain);
    // Two empty maps would compare as equal, so a listing that finds nothing has to fail here.
    EXPECT_FALSE(plain.empty());
    // Entries are compared instead of whole archive files, as zip headers can carry times that
    // differ between two writes.
    EXPECT_EQ(plain, Entries(sComma));

    ExpectSampleReadsBack(sPlain);
    ExpectSampleReadsBack(sComma);
    DecimalCommaLocale locale;
    ExpectSampleReadsBack(sPlain);
    ExpectSampleReadsBack(sComma);
}

INSTANTIATE_TEST_SUITE_P(DataEntries, WQFxHostLocaleTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Ascii" : "Binary"; });

}  // namespace

namespace {

// A block kept by its holder after its database went cannot be read any more: false and a
// message, not an assertion.
TEST_F(ZipTest, BlocksWhoseDatabaseHasGoneAreNotRead)
{
    const std::string sPath = Path("gone.wqfx");
    WriteSample(sPath, false);
    WQFxAccess access;
    ASSERT_TRUE(access.Open(WQString(sPath.c_str()), WQ_ZIP_READ_ONLY));
    WQFxNodeBlock* pNodes = nullptr;
    {
        WQFxDatabase database(&access);
        ASSERT_TRUE(database.Parse(WQString(u"Database001\\Database.xml"), nullptr));
        pNodes = static_cast<WQFxNodeBlock*>(database.GetBlockByID(WQFX_BLOCK_NODES, 1));
        ASSERT_TRUE(pNodes && pNodes->ReadBlock());
        // Keeps the block alive when the database ends with this scope. The Release at the end of
        // the test gives the reference back.
        WQRefCountClass::AddRef(pNodes);
    }
    EXPECT_TRUE(pNodes->ReadBlock());  // already read: nothing to fetch
    // Drops the data that let the previous ReadBlock succeed, so the next one has to turn to the
    // database.
    pNodes->Clear();
    ConsoleCapture console;
    EXPECT_FALSE(pNodes->ReadBlock());
    EXPECT_NE(std::string::npos, console.text().find("Nodes block ID 1 cannot be read: its database is no longer open."))
        << console.text();
    WQRefCountClass::Release(pNodes);
}

}  // namespace
