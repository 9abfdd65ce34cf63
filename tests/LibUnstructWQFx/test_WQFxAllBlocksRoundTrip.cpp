// Every block type with a class, created by the factory, written, and found again by parsing the
// reopened database, once through its table of contents and once by scanning its folder.

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConsoleCapture.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxBlockFactory.h"
#include "WQOWQFxCrossSectionsBlock.h"
#include "WQOWQFxDatabase.h"
#include "WQOWQFxElementBlock.h"
#include "WQOWQFxGeometryBlock.h"
#include "WQOWQFxGeometryInfoBlock.h"
#include "WQOWQFxIFSBlock.h"
#include "WQOWQFxNodeBlock.h"
#include "WQOWQFxParticleTraceGroupBlock.h"
#include "WQOWQFxPlotDataBlock.h"
#include "WQOWQFxPositionResultValuesBlock.h"
#include "WQOWQFxPrecomputedCuttingPlaneBlock.h"
#include "WQOWQFxPrecomputedIsoBlocks.h"
#include "WQOWQFxPrecomputedItemBlock.h"
#include "WQOWQFxResultBlock.h"
#include "WQOWQFxResultValuesBlock.h"
#include "WQOWQFxSetBlock.h"
#include "WQOWQFxStateInfoBlock.h"
#include "WQOWQFxTransformationBlocks.h"
#include "rvkXmlDocument.h"
#include "zip/ZipTestSupport.h"

namespace {

// The text passes through c_str(), so it ends at the first zero byte. The names and paths used
// here hold none.
WQString W(const std::string& s)
{
    return WQString(s.c_str());
}

// An empty string is returned early, so the pointer of an empty buffer is never used. For other
// text the std::string copies the bytes within the same expression, before the temporary from
// toUtf8() can go.
std::string Utf8(const WQString& s)
{
    const rvk::String r = s.ToRvkString();
    return r.isEmpty() ? std::string() : std::string(r.toUtf8().ptr());
}

// An unchecked downcast: the caller must already know the class. Rows name the class that belongs
// to their type, and the tests compare GetBlockType() with the row's type before a check runs.
template <class T>
T* As(WQFxBlock* p)
{
    return static_cast<T*>(p);
}

// One row per type: a filler that stores one recognisable value, and a check that it came back.
struct BlockCase
{
    // Selects the class the factory makes, so it must agree with the class both functions cast to.
    WQFxBlockType type;
    // Returns false when the block refuses a value. WriteOneBlock then skips the write and fails
    // the test.
    bool (*fill)(WQFxBlock*);
    // Returns void because the ASSERT macros leave the function with a plain return. Such an
    // ASSERT ends only the check, and the calling test goes on.
    void (*check)(WQFxBlock*);
};

// The lambdas capture nothing, which lets them convert to plain function pointers. Block IDs
// stored by the fillers, such as node block 1 or mapped block 16, are only numbers to compare,
// since the file written holds a single block. A stored value should differ from what a new block
// holds, or the check could pass with nothing read. The floating-point values are sums of powers
// of two, such as 7.25 = 4 + 2 + 1 + 0.25, so exact comparison is sound.
const BlockCase g_aCases[] = {
    {WQFX_BLOCK_NODES,
     [](WQFxBlock* p) {
         // One node needs three floats and one ID. The check looks at the last float through z and
         // at the ID, so swapped coordinates or a lost ID would show.
         const float af[3] = {1.5f, -2.0f, 7.25f};
         const int ai[1] = {42};
         return As<WQFxNodeBlock>(p)->SetNodes(af, 1, ai);
     },
     [](WQFxBlock* p) {
         WQFxNodeBlock* b = As<WQFxNodeBlock>(p);
         ASSERT_EQ(1, b->GetNumNodes());
         EXPECT_EQ(7.25f, (*b->GetNodes())[0].z);
         EXPECT_EQ(42, b->GetNodeIDs()->GetPtr()[0]);
     }},
    {WQFX_BLOCK_INDEXED_FACE_SET,
     [](WQFxBlock* p) {
         // A single polygon that starts at index 0 and takes all three connects. The check reads
         // the last of them, 5, which a shortened array would not have.
         const int aiConnects[3] = {0, 2, 5};
         const int aiStarts[1] = {0};
         WQFxIndexedFaceSetBlock* b = As<WQFxIndexedFaceSetBlock>(p);
         b->SetNodeBlockID(1);
         b->SetConnects(aiConnects, 3);
         b->SetPolygonStarts(aiStarts, 1);
         return true;
     },
     [](WQFxBlock* p) {
         const WQIntArray& a = As<WQFxIndexedFaceSetBlock>(p)->GetConnects();
         ASSERT_EQ(3, a.GetNumItems());
         EXPECT_EQ(5, a.GetPtr()[2]);
     }},
    {WQFX_BLOCK_ELEMENTS,
     [](WQFxBlock* p) {
         WQFxElementBlock* b = As<WQFxElementBlock>(p);
         b->SetNodeBlockID(1);
         // The row keeps no pointer to the group and has no delete for it: it relies on the block
         // to take the object over. The same holds for the states, cross-section data, plot
         // variable and trace that other rows create with new.
         WQFxElementBlockGroup* pGroup = new WQFxElementBlockGroup;
         pGroup->elementType = WQFEM_TETRAHEDRONS;
         pGroup->iNumElements = 1;
         // One tetrahedron has four corners, so one element goes with four node entries, 0 to 3,
         // and one element ID.
         for (int i = 0; i < 4; i++) pGroup->aiElementNodes.Append(i);
         pGroup->aiElementIDs.Append(77);
         return b->AddElementGroup(pGroup);
     },
     [](WQFxBlock* p) {
         WQFxElementBlock* b = As<WQFxElementBlock>(p);
         ASSERT_EQ(1, b->GetNumElementGroups());
         // The count is asserted before the pointer is indexed, so an empty array ends the check
         // instead of being read out of bounds. Other checks in the table follow the same order.
         ASSERT_EQ(1, b->GetElementGroup(0)->aiElementIDs.GetNumItems());
         EXPECT_EQ(77, b->GetElementGroup(0)->aiElementIDs.GetPtr()[0]);
     }},
    {WQFX_BLOCK_GEOMETRY,
     [](WQFxBlock* p) {
         WQFxGeometryBlock* b = As<WQFxGeometryBlock>(p);
         b->SetGeometryCountPerState(1);
         WQFxGeometryState* pState = new WQFxGeometryState(1, 1);
         pState->AddGeometryPart(0, WQFxGeometryPart(3, 9, WQFX_BLOCK_ELEMENTS));
         return b->AddState(pState);
     },
     [](WQFxBlock* p) { EXPECT_EQ(1, As<WQFxGeometryBlock>(p)->GetNumStates()); }},
    {WQFX_BLOCK_RESULT_VALUES,
     [](WQFxBlock* p) {
         WQFxResultValuesBlock* b = As<WQFxResultValuesBlock>(p);
         // One item of one dimension, hence a single float in the array.
         const float af[1] = {3.25f};
         b->SetNumDimensions(1);
         b->SetMapToBlockID(1);
         return b->SetValues(af, 1, nullptr);
     },
     [](WQFxBlock* p) {
         WQFxResultValuesBlock* b = As<WQFxResultValuesBlock>(p);
         ASSERT_EQ(1, b->GetNumItems());
         // The float array is reached through a pointer, which is tested before it is followed in
         // the next line.
         ASSERT_NE(nullptr, b->GetFloatValues());
         EXPECT_EQ(3.25f, b->GetFloatValues()->GetPtr()[0]);
     }},
    {WQFX_BLOCK_RESULTS,
     [](WQFxBlock* p) {
         WQFxResultBlock* b = As<WQFxResultBlock>(p);
         b->SetName(W("Temperature"));
         b->SetResultType(WQFEM_RESULT_SCALAR);
         b->SetResultMapping(WQFEM_RESMAPPING_NODES);
         b->SetResultID(WQResultID(4, 2));
         WQFxResultState* pState = new WQFxResultState;
         pState->m_iStateID = 1;
         // The state refers to its values by block ID. The 6 is read back from the state's list,
         // and no block with that ID has to exist.
         pState->m_aiBlockIDs.Append(6);
         return b->AddState(pState);
     },
     [](WQFxBlock* p) {
         WQFxResultBlock* b = As<WQFxResultBlock>(p);
         EXPECT_EQ("Temperature", Utf8(b->GetName()));
         ASSERT_EQ(1, b->GetNumStates());
         EXPECT_EQ(6, b->GetState(0)->m_aiBlockIDs.GetPtr()[0]);
     }},
    {WQFX_BLOCK_CROSS_SECTIONS,
     [](WQFxBlock* p) {
         WQFxCrossSectionData* pData = new WQFxCrossSectionData;
         pData->m_iType = 2;
         pData->m_asParameterNames.Append(W("height"));
         pData->m_afParameters.Append(0.5f);
         return As<WQFxCrossSectionsBlock>(p)->AddCrossSection(pData);
     },
     [](WQFxBlock* p) {
         WQFxCrossSectionsBlock* b = As<WQFxCrossSectionsBlock>(p);
         ASSERT_EQ(1, b->GetNumCrossSections());
         EXPECT_EQ(2, b->GetCrossSection(0)->m_iType);
         // The parameters are counted separately from the cross-sections, because the section may
         // come back while its parameter list is empty.
         ASSERT_EQ(1, b->GetCrossSection(0)->m_afParameters.GetNumItems());
         EXPECT_EQ(0.5f, b->GetCrossSection(0)->m_afParameters.GetPtr()[0]);
     }},
    {WQFX_BLOCK_STATE_INFO,
     [](WQFxBlock* p) {
         WQFxStateInfo* pState = new WQFxStateInfo;
         pState->m_iID = 1;
         pState->m_sName = W("Step 1");
         return As<WQFxStateInfoBlock>(p)->AddStateInfo(pState);
     },
     [](WQFxBlock* p) {
         WQFxStateInfoBlock* b = As<WQFxStateInfoBlock>(p);
         ASSERT_EQ(1, b->GetNumStateInfos());
         EXPECT_EQ("Step 1", Utf8(b->GetStateInfo(0)->m_sName));
     }},
    {WQFX_BLOCK_SET,
     [](WQFxBlock* p) {
         WQFxSetBlock* b = As<WQFxSetBlock>(p);
         const int ai[2] = {5, 8};
         b->SetName(W("Flange"));
         // The items are added only if the item type was accepted. The call stores the two items 5
         // and 8 under block ID 7, and the check expects one item block with ID 7 whose second
         // item is 8.
         return b->SetItemType(WQFX_SET_ITEM_TYPE_ELEMENT) && b->AddItems(ai, 2, 7);
     },
     [](WQFxBlock* p) {
         WQFxSetBlock* b = As<WQFxSetBlock>(p);
         EXPECT_EQ("Flange", Utf8(b->GetName()));
         ASSERT_EQ(1, b->GetNumItemBlocks());
         EXPECT_EQ(7, b->GetItemBlock(0)->m_iBlockID);
         ASSERT_EQ(2, b->GetItemBlock(0)->m_aiItems.GetNumItems());
         EXPECT_EQ(8, b->GetItemBlock(0)->m_aiItems.GetPtr()[1]);
     }},
    {WQFX_BLOCK_PLOT2D,
     [](WQFxBlock* p) {
         WQFx2DPlotVariable* pVar = new WQFx2DPlotVariable;
         pVar->m_iID = 1;
         pVar->m_sName = W("Time");
         pVar->m_afValues.Append(0.75f);
         return As<WQFx2DPlotDataBlock>(p)->AddVariable(pVar);
     },
     [](WQFxBlock* p) {
         WQFx2DPlotDataBlock* b = As<WQFx2DPlotDataBlock>(p);
         ASSERT_EQ(1, b->GetNumVariables());
         EXPECT_EQ("Time", Utf8(b->GetVariable(0)->m_sName));
         ASSERT_EQ(1, b->GetVariable(0)->m_afValues.GetNumItems());
         EXPECT_EQ(0.75f, b->GetVariable(0)->m_afValues.GetPtr()[0]);
     }},
    {WQFX_BLOCK_TRANSFORMATION_RESULT_VALUES,
     [](WQFxBlock* p) {
         As<WQFxTransformationResultValuesBlock>(p)->SetMapToBlockID(16);
         return true;
     },
     [](WQFxBlock* p) { EXPECT_EQ(16, As<WQFxTransformationResultValuesBlock>(p)->GetMapToBlockID()); }},
    {WQFX_BLOCK_TRANSFORMATION_RESULTS,
     [](WQFxBlock* p) {
         WQFxTransformationResultsBlock* b = As<WQFxTransformationResultsBlock>(p);
         b->SetName(W("Motion"));
         b->SetResultID(15);
         WQFxResultState* pState = new WQFxResultState;
         pState->m_iStateID = 1;
         // The block ID 3 differs from the state ID 1 and the result ID 15, so a mix-up between
         // the three fields would fail the check.
         pState->m_aiBlockIDs.Append(3);
         return b->AddState(pState);
     },
     [](WQFxBlock* p) {
         WQFxTransformationResultsBlock* b = As<WQFxTransformationResultsBlock>(p);
         EXPECT_EQ(15, b->GetResultID());
         ASSERT_EQ(1, b->GetNumStates());
         EXPECT_EQ(3, b->GetState(0)->m_aiBlockIDs.GetPtr()[0]);
     }},
    {WQFX_BLOCK_PRECOMPUTED_ITEM,
     [](WQFxBlock* p) {
         As<WQFxPrecomputedItemBlock>(p)->SetItemID(13);
         return true;
     },
     [](WQFxBlock* p) { EXPECT_EQ(13, As<WQFxPrecomputedItemBlock>(p)->GetItemID()); }},
    {WQFX_BLOCK_GEOMETRY_INFO,
     [](WQFxBlock* p) {
         WQFxGeometryInfoBlock* b = As<WQFxGeometryInfoBlock>(p);
         // The count comes first: with one geometry per state, index 0 in SetGeometryInfo below is
         // the only one there is.
         b->SetGeometryCountPerState(1);
         WQFxGeometryInfo info;
         info.AddPartInfo(5, W("Hull"), false);
         b->SetGeometryInfo(0, info);
         return true;
     },
     [](WQFxBlock* p) {
         WQFxGeometryInfoBlock* b = As<WQFxGeometryInfoBlock>(p);
         ASSERT_EQ(1, b->GetGeometryCountPerState());
         ASSERT_EQ(1, b->GetGeometryInfo(0).GetNumParts());
         EXPECT_EQ("Hull", Utf8(b->GetGeometryInfo(0).GetPartInfo(0).GetPartName()));
     }},
    {WQFX_BLOCK_PRECOMPUTED_CUTTING_PLANE,
     [](WQFxBlock* p) {
         As<WQFxPrecomputedCuttingPlaneBlock>(p)->SetCuttingPlaneID(14);
         return true;
     },
     [](WQFxBlock* p) { EXPECT_EQ(14, As<WQFxPrecomputedCuttingPlaneBlock>(p)->GetCuttingPlaneID()); }},
    {WQFX_BLOCK_PRECOMPUTED_ISOSURFACE,
     [](WQFxBlock* p) {
         As<WQFxPrecomputedIsosurfaceBlock>(p)->SetIsoValue(-3.5);
         return true;
     },
     [](WQFxBlock* p) { EXPECT_EQ(-3.5, As<WQFxPrecomputedIsosurfaceBlock>(p)->GetIsoValue()); }},
    {WQFX_BLOCK_PRECOMPUTED_PARTICLE_TRACE_GROUP,
     [](WQFxBlock* p) {
         WQFxPrecomputedParticleTrace* pTrace = new WQFxPrecomputedParticleTrace;
         pTrace->m_iPositionsBlockID = 9;
         return As<WQFxPrecomputedParticleTraceGroupBlock>(p)->AddTrace(pTrace);
     },
     [](WQFxBlock* p) {
         WQFxPrecomputedParticleTraceGroupBlock* b = As<WQFxPrecomputedParticleTraceGroupBlock>(p);
         ASSERT_EQ(1, b->GetNumTraces());
         EXPECT_EQ(9, b->GetTrace(0)->m_iPositionsBlockID);
     }},
    {WQFX_BLOCK_POSITION_RESULT_VALUES,
     [](WQFxBlock* p) {
         WQFxPositionResultValuesBlock* b = As<WQFxPositionResultValuesBlock>(p);
         b->SetDimension(1);
         b->SetMapToBlockID(3);
         // Room for one item is made before index 0 is written. The && below then reports failure
         // if either the position or the scalar is refused.
         b->AllocateValues(1);
         return b->SetPosition(0, WQVectorFloat(1.0f, 2.0f, 3.0f), 0) && b->SetScalarResult(0, 6.5f, 0);
     },
     [](WQFxBlock* p) {
         WQFxPositionResultValuesBlock* b = As<WQFxPositionResultValuesBlock>(p);
         EXPECT_EQ(3, b->GetMapToBlockID());
         ASSERT_EQ(1, b->GetScalarResults().GetNumItems());
         EXPECT_EQ(6.5f, b->GetScalarResults()[0]);
     }},
    {WQFX_BLOCK_PRECOMPUTED_ISOVOLUME,
     [](WQFxBlock* p) {
         As<WQFxPrecomputedIsovolumeBlock>(p)->SetIsovolumeID(4);
         return true;
     },
     [](WQFxBlock* p) { EXPECT_EQ(4, As<WQFxPrecomputedIsovolumeBlock>(p)->GetIsovolumeID()); }},
};

// One test run: a row of the table and the way its block is to be found again. The row is held by
// value, which costs little as it is a type and two function pointers.
struct Param
{
    BlockCase block;
    bool bWriteTOC;
};

// Gives two entries for each row, first with and then without a table of contents. The 19 rows
// make 38 entries, and each parameterised test runs once per entry.
std::vector<Param> AllParams()
{
    std::vector<Param> a;
    for (const BlockCase& c : g_aCases)
        for (bool bTOC : {true, false}) a.push_back({c, bTOC});
    return a;
}

// Holds the reading side as members, so that TearDown cleans up even when an ASSERT ends a test
// early. The test with damaged text uses its own local objects and leaves m_pDb null.
class WQFxAllBlocksRoundTrip : public ZipTest, public ::testing::WithParamInterface<Param>
{
protected:
    void TearDown() override
    {
        // The database was given a pointer to m_reader, so it goes before the reader is closed.
        // Deleting a null pointer does nothing, which covers tests that stopped before creating
        // it.
        delete m_pDb;
        m_reader.Close();
        ZipTest::TearDown();
    }

    WQFxAccess m_reader;
    WQFxDatabase* m_pDb = nullptr;
};

}  // namespace

// Keeps the table and the factory in step. A type that gains a class but has no row makes the
// lists differ, and so does a row entered twice, because duplicates stay in the list.
TEST(WQFxAllBlocksTable, CoversEveryTypeWithAClass)
{
    std::vector<int> aInTable;
    for (const BlockCase& c : g_aCases) aInTable.push_back(c.type);
    // Sorting makes the order of the rows irrelevant. The list built from the factory is ascending
    // already, since its loop counts upwards.
    std::sort(aInTable.begin(), aInTable.end());
    std::vector<int> aWithClass;
    for (int i = 0; i < WQFX_NUM_BLOCK_TYPES; ++i)
    {
        if (WQFxBlockFactory::HasBlockClass(static_cast<WQFxBlockType>(i))) aWithClass.push_back(i);
    }
    EXPECT_EQ(aWithClass, aInTable);
}

// A file holding one database with the block of the case as ID 1.
void WriteOneBlock(const BlockCase& c, bool bWriteTOC, const std::string& sPath)
{
    // Locals are destroyed in reverse order, so the database declared further down goes before the
    // writer it points to.
    WQFxAccess writer;
    ASSERT_TRUE(writer.Open(W(sPath), WQ_ZIP_CREATE));
    ASSERT_TRUE(writer.WriteMainDocument(*writer.CreateMainDocument(W("App"), W("Vendor"), nullptr)));
    WQFxDatabase db(&writer);
    ASSERT_TRUE(db.Create(W("Model"), 1, W("")));
    WQFxBlock* pBlock = WQFxBlockFactory::CreateBlock(c.type, &db, 1);
    ASSERT_NE(nullptr, pBlock);
    // Holds the block through filling and writing. The matching Release comes before the
    // assertions on the results, because a failing ASSERT returns at once and would leave the
    // reference behind.
    pBlock->AddRef();
    EXPECT_EQ(c.type, pBlock->GetBlockType());
    // The two results are kept apart so that the assertions tell a refused value from a failed
    // write. WriteBlock is not called on a block that could not be filled.
    const bool bFilled = c.fill(pBlock);
    const bool bWritten = bFilled && pBlock->WriteBlock();
    pBlock->Release();
    ASSERT_TRUE(bFilled);
    ASSERT_TRUE(bWritten);
    // The table is written once the block is in place and before the archive is closed. Without it
    // the reader has only the folder to go by.
    if (bWriteTOC)
    {
        ASSERT_TRUE(db.WriteTOC());
    }
    ASSERT_TRUE(writer.Close());
}

TEST_P(WQFxAllBlocksRoundTrip, WrittenBlockIsFoundAndReadBack)
{
    const BlockCase& c = GetParam().block;
    const std::string sPath = Path("all.wqfx");
    // An ASSERT inside the helper leaves only the helper. This wrapper turns its failure into the
    // end of the test, so that no half-written file is read.
    ASSERT_NO_FATAL_FAILURE(WriteOneBlock(c, GetParam().bWriteTOC, sPath));

    // Starts before the archive is opened, so the comparison at the end covers opening, parsing
    // and reading: a warning printed by one of them fails the test even if the values are right.
    ConsoleCapture console;
    ASSERT_TRUE(m_reader.Open(W(sPath), WQ_ZIP_READ_ONLY));
    // Shows that the run takes the intended path: the table exists in the one case and is absent
    // in the other.
    EXPECT_EQ(GetParam().bWriteTOC, m_reader.FileExists(W("Database001\\Database-TOC.xml")));
    m_pDb = new WQFxDatabase(&m_reader);
    ASSERT_TRUE(m_pDb->Parse(W("Database001\\Database.xml"), nullptr));
    // Looks at all types, not just the one written, so a block filed under a wrong type as well as
    // a missing or doubled one is noticed. The index is printed on failure to name the type.
    for (int i = 0; i < WQFX_NUM_BLOCK_TYPES; ++i)
        EXPECT_EQ(i == c.type ? 1 : 0, m_pDb->GetNumBlocks(static_cast<WQFxBlockType>(i))) << i;
    WQFxBlock* pRead = m_pDb->GetBlockByID(c.type, 1);
    ASSERT_NE(nullptr, pRead);
    EXPECT_EQ(c.type, pRead->GetBlockType());
    // The values are loaded explicitly before the check looks at them; finding the block by its ID
    // is a separate step.
    ASSERT_TRUE(pRead->ReadBlock());
    c.check(pRead);
    EXPECT_EQ("", console.text());
}

// Text that is not UTF-8 in any one attribute of a block's descriptor: the parse and the read
// refuse it (false, or a failed assertion) and whatever they had made for it is freed, which the
// leak check at exit shows.
TEST_P(WQFxAllBlocksRoundTrip, BadTextInAnyDescriptorAttributeLeaksNothing)
{
    const BlockCase& c = GetParam().block;
    const std::string sValid = Path("valid.wqfx");
    ASSERT_NO_FATAL_FAILURE(WriteOneBlock(c, GetParam().bWriteTOC, sValid));

    // Two parallel lists: the same index gives an entry's name and its content. They are filled
    // from the valid archive once, and each damaged archive is built from them.
    std::vector<std::string> asNames, asContents;
    {
        WQZipArchive zip;
        zip.Open(sValid, WQZipArchive::OPEN_READ_ONLY);
        asNames = Names(zip);
        for (int i = 0; i < zip.GetCount(); i++) asContents.push_back(ReadText(zip, i));
        zip.Close();
    }
    // Stays -1 if no entry qualifies, which the assertion after the loop catches before the value
    // is used as an index.
    int iDescriptor = -1;
    for (size_t i = 0; i < asNames.size(); i++)
    {
        // Compared in lower case, so the spelling of the entry name does not matter. The entry
        // wanted lies under database001, ends in .xml and is neither the database document nor its
        // table of contents. Nodes0001.xml in the Nodes folder qualifies, for example. The length
        // test keeps size() - 4 from wrapping round on short names.
        std::string sLower = asNames[i];
        std::transform(sLower.begin(), sLower.end(), sLower.begin(), ::tolower);
        if (sLower.size() > 4 && sLower.compare(sLower.size() - 4, 4, ".xml") == 0 &&
            sLower.find("database001") == 0 && sLower.find("database.xml") == std::string::npos &&
            sLower.find("database-toc.xml") == std::string::npos)
            iDescriptor = static_cast<int>(i);
    }
    ASSERT_GE(iDescriptor, 0);

    const std::string& sDescriptor = asContents[iDescriptor];
    int iVariants = 0;
    // Walks over each =" in the descriptor. In ID="1" the match is at position 2, the value starts
    // at 4 and the closing quote is at 5. The search runs on the undamaged text, so positions stay
    // valid, and it covers nested elements and namespace declarations too.
    for (size_t uiAt = sDescriptor.find("=\""); uiAt != std::string::npos; uiAt = sDescriptor.find("=\"", uiAt + 2))
    {
        const size_t uiEnd = sDescriptor.find('"', uiAt + 2);
        ASSERT_NE(std::string::npos, uiEnd);
        // A fresh copy for each round, so exactly one value is damaged at a time and the other
        // entries keep their content.
        std::vector<std::string> asVariant = asContents;
        // Replaces the value between the quotes. Both bytes have the form 10xxxxxx, which UTF-8
        // allows only after a lead byte, so the sequence is invalid whatever follows.
        asVariant[iDescriptor] = sDescriptor.substr(0, uiAt + 2) + "\xac\x96" + sDescriptor.substr(uiEnd);
        const std::string sPath = Path("bad-" + std::to_string(iVariants++) + ".wqfx");
        {
            // The inner scope ends the writing archive before the same path is opened for reading.
            WQZipArchive zip;
            zip.Open(sPath, WQZipArchive::OPEN_CREATE);
            for (size_t i = 0; i < asNames.size(); i++) ASSERT_TRUE(AddText(zip, asNames[i], asVariant[i]));
            zip.Close();
        }
        // Messages are expected here and are only kept off the console; their text is not
        // compared.
        ConsoleCapture quiet;
        WQFxAccess reader;
        ASSERT_TRUE(reader.Open(W(sPath), WQ_ZIP_READ_ONLY));
        try
        {
            // Declared inside the try block, so it is destroyed before the reader is closed,
            // whether the parse returns or throws. That destruction is what must free the partly
            // built blocks.
            WQFxDatabase db(&reader);
            if (db.Parse(W("Database001\\Database.xml"), nullptr))
            {
                // The parse may succeed and still have no such block, hence the null test. The
                // result of ReadBlock is ignored, because refusing and accepting are both allowed
                // to end here.
                if (WQFxBlock* pRead = db.GetBlockByID(c.type, 1)) pRead->ReadBlock();
            }
        }
        catch (const std::logic_error&)
        {
        }
        reader.Close();
    }
    // Guards against a loop that found no attribute and so tested nothing.
    EXPECT_GT(iVariants, 0);
}

// Each type occurs twice, so the suffix is needed to keep the names unique, as GoogleTest demands:
// Plot2D_TOC and Plot2D_Scan, for example.
INSTANTIATE_TEST_SUITE_P(AllBlocks, WQFxAllBlocksRoundTrip, ::testing::ValuesIn(AllParams()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             return std::string(WQFxGetBlockTypeName(info.param.block.type)) +
                                    (info.param.bWriteTOC ? "_TOC" : "_Scan");
                         });
