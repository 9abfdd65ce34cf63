/*
 * Writes small archives and parses them back to check how a database fills its block store from a
 * table of contents or a folder scan, and how bad input is refused. The fixture writes through one
 * access object, closes it, then parses through a second, so the tests see what was stored and not
 * the writer's state. Tests with several cases call TearDown and SetUp themselves to get a fresh
 * archive for each case. The store and the block factory are also tested alone, without an
 * archive.
 */
#include <algorithm>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOBaseTypes.h"
#include "WQOVectorArray.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxBlockFactory.h"
#include "WQOWQFxDatabase.h"
#include "WQOWQFxElementBlock.h"
#include "WQOWQFxGeometryBlock.h"
#include "WQOWQFxNodeBlock.h"
#include "WQOWQFxParticleTraceGroupBlock.h"
#include "WQOWQFxResultBlock.h"
#include "WQOWQFxResultValuesBlock.h"
#include "WQOWQFxStateInfoBlock.h"
#include "rvkXmlDocument.h"
#include "zip/ZipTestSupport.h"
#include "WQFxHeldBlock.h"

namespace {

WQString W(const std::string& s)
{
    return WQString(s.c_str());
}

// The empty string is handled first, so the pointer of a converted empty string is not relied on.
// The bytes are copied while the temporary from toUtf8 still exists.
std::string Utf8(const rvk::String& s)
{
    return s.isEmpty() ? std::string() : std::string(s.toUtf8().ptr());
}

// Copies into a std::vector so that EXPECT_EQ compares element by element and prints both lists on
// a mismatch.
std::vector<int> Ints(const WQIntArray& ai)
{
    return std::vector<int>(ai.GetPtr(), ai.GetPtr() + ai.GetNumItems());
}

// Four points as x, y, z triples, so point i starts at 3 * i and point 3 is (0.5, 0.25, 2). The
// fractions are exact in binary, which lets the tests compare with EXPECT_EQ after a round trip.
const float g_afNodes[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0.5f, 0.25f, 2};
// Out of order on purpose of the check: a reader that sorted the IDs, or numbered the nodes
// itself, would not give back 30, 10, 20, 40.
const int g_aiNodeIDs[4] = {30, 10, 20, 40};
const float g_afValues[4] = {-1.0f, 0.5f, 2.0f, 3.25f};

// Entry names are given from the archive's root with backslashes. The zip tool, used in the folder
// scan test, addresses the same entries with forward slashes.
const char* const DATABASE_XML = "Database001\\Database.xml";
const char* const TOC_ENTRY = "Database001\\Database-TOC.xml";

// (type name, ID, descriptor) of each record of a table of contents.
using Records = std::vector<std::tuple<std::string, int, std::string>>;

// Listed in the order WriteModelBlocks writes them, which is not the order of the type numbers.
// Compare with WrittenTOC as it stands, but pass it through Sorted before comparing with
// StoreRecords. File names are relative to the database's folder.
const Records g_aModelRecords = {
    {"Nodes", 1, "Nodes\\Nodes0001.xml"},
    {"Elements", 1, "Elements\\Elements0001.xml"},
    {"StateInfo", 1, "StateInfo\\StateInfo0001.xml"},
    {"Geometry", 1, "Geometry\\Geometry0001.xml"},
    {"ResultValues", 1, "ResultValues\\ResultValues0001.xml"},
    {"Results", 1, "Results\\Results0001.xml"},
};

// Owns both databases through raw pointers. The helpers that use ASSERT macros return void because
// those macros need it, and a failed ASSERT leaves just the helper, not the test that called it.
class WQFxDatabaseParseTest : public ZipTest
{
protected:
    void SetUp() override
    {
        ZipTest::SetUp();
        m_sPath = Path("parse.wqfx");
    }

    // A new archive with database 1; the caller adds blocks or entries, then calls Finish.
    void Begin()
    {
        ASSERT_TRUE(m_writer.Open(W(m_sPath), WQ_ZIP_CREATE));
        ASSERT_TRUE(m_writer.WriteMainDocument(*m_writer.CreateMainDocument(W("App"), W("Vendor"), nullptr)));
        // Owned by the fixture: Finish deletes it, or TearDown does when a failed assertion kept
        // Finish from getting that far.
        m_pWriteDb = new WQFxDatabase(&m_writer);
        ASSERT_TRUE(m_pWriteDb->Create(W("Model"), 1, W("")));
    }

    // Must run before OpenAndParse, since it closes the archive for writing. The table of contents
    // has to be written while the database still exists, and the database goes before the access
    // object it was given is closed.
    void Finish(bool bWriteTOC)
    {
        if (bWriteTOC)
        {
            ASSERT_TRUE(m_pWriteDb->WriteTOC());
        }
        delete m_pWriteDb;
        // Cleared so that the delete in TearDown does nothing after a normal Finish.
        m_pWriteDb = nullptr;
        ASSERT_TRUE(m_writer.Close());
    }

    // The entry name counts from the archive's root, so it includes the database's folder. The
    // length is passed explicitly, which lets a text with zero bytes, such as the five-byte
    // garbage case, be stored whole.
    void WriteText(const std::string& sEntry, const std::string& sText)
    {
        ASSERT_TRUE(m_writer.WriteDataRaw(W(sEntry), sText.data(), static_cast<unsigned int>(sText.size()), true));
    }

    // The blocks refer to each other by ID: the elements, the geometry and the values name block
    // 1, and the result's state names values block 1. Adding a block or changing the order here
    // means changing g_aModelRecords too.
    void WriteModelBlocks()
    {
        // The block is made without a database, which is named only when WriteBlock is called.
        // Held keeps one reference for the length of the scope.
        Held<WQFxNodeBlock> nodes(new WQFxNodeBlock(nullptr, 1));
        ASSERT_TRUE(nodes->SetNodes(g_afNodes, 4, g_aiNodeIDs));
        ASSERT_TRUE(nodes->WriteBlock(m_pWriteDb));

        Held<WQFxElementBlock> elements(new WQFxElementBlock(nullptr, 1));
        elements->SetNodeBlockID(1);
        // Made with new and not deleted here: after AddElementGroup the group is left to the
        // block. The states added further down are handled the same way.
        WQFxElementBlockGroup* pGroup = new WQFxElementBlockGroup;
        pGroup->elementType = WQFEM_TETRAHEDRONS;
        pGroup->iNumElements = 1;
        // These are positions in the node array, 0 to 3, not the node IDs 30, 10, 20, 40. The read
        // test expects the same positions back.
        for (int i = 0; i < 4; i++) pGroup->aiElementNodes.Append(i);
        pGroup->aiElementIDs.Append(77);
        ASSERT_TRUE(elements->AddElementGroup(pGroup));
        ASSERT_TRUE(elements->WriteBlock(m_pWriteDb));

        Held<WQFxStateInfoBlock> stateInfo(new WQFxStateInfoBlock(nullptr, 1));
        WQFxStateInfo* pState = new WQFxStateInfo;
        pState->m_iID = 1;
        pState->m_sName = W("Step 1");
        ASSERT_TRUE(stateInfo->AddStateInfo(pState));
        ASSERT_TRUE(stateInfo->WriteBlock(m_pWriteDb));

        Held<WQFxGeometryBlock> geometry(new WQFxGeometryBlock(nullptr, 1));
        // The same count is given to the state's constructor, whose arguments are the state ID and
        // the number of geometries.
        geometry->SetGeometryCountPerState(1);
        WQFxGeometryState* pGeometryState = new WQFxGeometryState(1, 1);
        pGeometryState->AddGeometryPart(0, WQFxGeometryPart(3, 1, WQFX_BLOCK_ELEMENTS));
        ASSERT_TRUE(geometry->AddState(pGeometryState));
        ASSERT_TRUE(geometry->WriteBlock(m_pWriteDb));

        Held<WQFxResultValuesBlock> values(new WQFxResultValuesBlock(nullptr, 1));
        // With one dimension, the four floats make four items, one for each node, which is the
        // count the on-demand test expects from GetNumItems.
        values->SetNumDimensions(1);
        values->SetMapToBlockID(1);
        ASSERT_TRUE(values->SetValues(g_afValues, 4, g_aiNodeIDs));
        ASSERT_TRUE(values->WriteBlock(m_pWriteDb));

        Held<WQFxResultBlock> result(new WQFxResultBlock(nullptr, 1));
        result->SetName(W("Temperature"));
        result->SetResultType(WQFEM_RESULT_SCALAR);
        result->SetResultMapping(WQFEM_RESMAPPING_NODES);
        // Result ID 4, section ID 2. Lookups have to match both, so the tests use (4, 3) as a near
        // miss.
        result->SetResultID(WQResultID(4, 2));
        WQFxResultState* pResultState = new WQFxResultState;
        pResultState->m_iStateID = 1;
        // The ID of the ResultValues block written just above, which holds the numbers for this
        // state.
        pResultState->m_aiBlockIDs.Append(1);
        ASSERT_TRUE(result->AddState(pResultState));
        ASSERT_TRUE(result->WriteBlock(m_pWriteDb));
    }

    void WriteModel(bool bWriteTOC)
    {
        Begin();
        WriteModelBlocks();
        Finish(bWriteTOC);
    }

    // A database whose folder holds one Nodes block (ID 3) and the given table of contents.
    void WriteWithTOC(const std::string& sTOC)
    {
        // Finish gets false because the table of contents is stored by hand; WriteTOC would write
        // to the same entry. The nodes have no IDs here, as the callers look at the records and
        // not at the node data.
        Begin();
        Held<WQFxNodeBlock> nodes(new WQFxNodeBlock(nullptr, 3));
        ASSERT_TRUE(nodes->SetNodes(g_afNodes, 4, nullptr));
        ASSERT_TRUE(nodes->WriteBlock(m_pWriteDb));
        WriteText(TOC_ENTRY, sTOC);
        Finish(false);
    }

    // Returns the parse result instead of asserting, so that tests of bad input can expect false
    // and still inspect m_pDb. Being non-void, it can use EXPECT but not ASSERT. Call it once per
    // SetUp, and pass WQ_ZIP_READ_WRITE if WrittenTOC follows.
    bool OpenAndParse(WQZipAccessMode eMode = WQ_ZIP_READ_ONLY)
    {
        EXPECT_TRUE(m_reader.Open(W(m_sPath), eMode));
        m_pDb = new WQFxDatabase(&m_reader);
        return m_pDb->Parse(W(DATABASE_XML), nullptr);
    }

    // The store's records, type by type in ID order.
    Records StoreRecords() const
    {
        // Asking for a block by index makes it if it does not exist yet, so this call creates
        // whatever the parse left uncreated. Tests about when blocks are made must not call it
        // first.
        Records a;
        for (int iType = 0; iType < WQFX_NUM_BLOCK_TYPES; ++iType)
        {
            const WQFxBlockType type = static_cast<WQFxBlockType>(iType);
            for (int i = 0; i < m_pDb->GetNumBlocks(type); ++i)
            {
                WQFxBlock* pBlock = m_pDb->GetBlock(type, i);
                a.emplace_back(WQFxGetBlockTypeName(type), pBlock->GetID(), Utf8(pBlock->GetFilename().ToRvkString()));
            }
        }
        return a;
    }

    // The records of the table of contents as WriteTOC stores it (the session must allow writing).
    Records WrittenTOC()
    {
        // Writes and reads back through the same open session. A missing ID shows up as -1 and a
        // missing file name as an empty string, so a bad record gives a readable mismatch.
        EXPECT_TRUE(m_pDb->WriteTOC());
        rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
        EXPECT_TRUE(m_reader.ReadXmlFile(W(TOC_ENTRY), doc.p()));
        Records a;
        const rvk::XmlElement* pRoot = doc->rootElement("DatabaseTOC");
        // A wrong or missing root gives an empty list, which then fails the caller's comparison.
        if (!pRoot) return a;
        for (const rvk::XmlElement* p = pRoot->firstChildElement(); p; p = p->nextSiblingElement())
            a.emplace_back(Utf8(p->name()), p->getAttributeInt("ID", -1),
                           Utf8(p->getAttributeString("File", rvk::String())));
        return a;
    }

    // The databases are deleted before the access objects they point to are closed. Close is
    // called on both objects whether or not the test opened them.
    void TearDown() override
    {
        delete m_pDb;
        delete m_pWriteDb;
        m_reader.Close();
        m_writer.Close();
        ZipTest::TearDown();
    }

    std::string m_sPath;
    WQFxAccess m_writer;
    WQFxAccess m_reader;
    WQFxDatabase* m_pWriteDb = nullptr;
    WQFxDatabase* m_pDb = nullptr;
};

// Takes a copy, so the shared constant keeps its archive order.
Records Sorted(Records a)
{
    // Orders by type number, then by ID, as StoreRecords walks the store. Comparing the names
    // themselves would put Elements before Nodes, while the store has Nodes first.
    std::sort(a.begin(), a.end(), [](const auto& x, const auto& y) {
        return WQFxGetBlockTypeFromName(W(std::get<0>(x))) < WQFxGetBlockTypeFromName(W(std::get<0>(y))) ||
               (std::get<0>(x) == std::get<0>(y) && std::get<1>(x) < std::get<1>(y));
    });
    return a;
}

}  // namespace

TEST_F(WQFxDatabaseParseTest, ParsesTableOfContentsAndReadsBlocksOnDemand)
{
    WriteModel(true);
    // Capture starts after the archive is written, so the check for an empty console at the end
    // covers opening, parsing and reading alone.
    ConsoleCapture console;
    ASSERT_TRUE(OpenAndParse());
    EXPECT_EQ(1, m_pDb->GetID());
    EXPECT_EQ("Model", Utf8(m_pDb->GetName().ToRvkString()));

    EXPECT_EQ(1, m_pDb->GetNumBlocks(WQFX_BLOCK_NODES));
    EXPECT_NE(nullptr, m_pDb->GetBlockByID(WQFX_BLOCK_ELEMENTS, 1));
    // An ID that no record names gives null and no assertion, so callers can probe for blocks.
    EXPECT_EQ(nullptr, m_pDb->GetBlockByID(WQFX_BLOCK_ELEMENTS, 2));
    EXPECT_EQ(Sorted(g_aModelRecords), StoreRecords());

    // Found from the descriptor's attributes alone: the states come only with ReadBlock.
    WQFxResultBlock* pResult = m_pDb->FindResultBlock(WQFEM_RESULT_SCALAR, WQResultID(4, 2));
    ASSERT_NE(nullptr, pResult);
    // No states yet, although type, ID and name are known. The same object gets its one state from
    // ReadBlock further down, so pointers taken before a read stay good after it.
    EXPECT_EQ(0, pResult->GetNumStates());
    EXPECT_EQ("Temperature", Utf8(pResult->GetName().ToRvkString()));
    EXPECT_EQ(nullptr, m_pDb->FindResultBlock(WQFEM_RESULT_SCALAR, WQResultID(4, 3)));
    EXPECT_EQ(nullptr, m_pDb->FindResultBlock(WQFEM_RESULT_VECTOR, WQResultID(4, 2)));
    EXPECT_EQ(nullptr, m_pDb->FindTransformationResultsBlock(9));

    // The first read of the reopened file.
    WQFxNodeBlock* pNodes = static_cast<WQFxNodeBlock*>(m_pDb->GetBlock(WQFX_BLOCK_NODES, 0));
    ASSERT_NE(nullptr, pNodes);
    ASSERT_TRUE(pNodes->ReadBlock());
    ASSERT_EQ(4, pNodes->GetNumNodes());
    // For i = 3 this compares floats 9 to 11, the point (0.5, 0.25, 2).
    for (int i = 0; i < 4; i++)
    {
        EXPECT_EQ(g_afNodes[3 * i], (*pNodes->GetNodes())[i].x) << i;
        EXPECT_EQ(g_afNodes[3 * i + 1], (*pNodes->GetNodes())[i].y) << i;
        EXPECT_EQ(g_afNodes[3 * i + 2], (*pNodes->GetNodes())[i].z) << i;
    }
    EXPECT_EQ(std::vector<int>(g_aiNodeIDs, g_aiNodeIDs + 4), Ints(*pNodes->GetNodeIDs()));

    WQFxElementBlock* pElements = static_cast<WQFxElementBlock*>(m_pDb->GetBlockByID(WQFX_BLOCK_ELEMENTS, 1));
    ASSERT_TRUE(pElements->ReadBlock());
    ASSERT_EQ(1, pElements->GetNumElementGroups());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), Ints(pElements->GetElementGroup(0)->aiElementNodes));
    EXPECT_EQ((std::vector<int>{77}), Ints(pElements->GetElementGroup(0)->aiElementIDs));

    ASSERT_TRUE(pResult->ReadBlock());
    ASSERT_EQ(1, pResult->GetNumStates());

    EXPECT_NE(nullptr, m_pDb->GetGeometryBlock());
    EXPECT_NE(nullptr, m_pDb->GetStateInfoBlock());
    EXPECT_EQ(nullptr, m_pDb->GetGeometryInfoBlock());
    // One above the highest ID in use for nodes. A type without blocks starts at 1 here, whereas
    // the store's own GetUnusedBlockID gives 0 for an empty type.
    EXPECT_EQ(2, m_pDb->GetUnusedBlockID(WQFX_BLOCK_NODES));
    EXPECT_EQ(1, m_pDb->GetUnusedBlockID(WQFX_BLOCK_SET));
    EXPECT_EQ(0, m_pDb->FindBlockIndex(WQFX_BLOCK_RESULTS, 1));
    // One past the last index gives null, not an assertion.
    EXPECT_EQ(nullptr, m_pDb->GetBlock(WQFX_BLOCK_NODES, 1));
    EXPECT_EQ("", console.text());
}

TEST_F(WQFxDatabaseParseTest, ScansFolderWithoutTableOfContents)
{
    Begin();
    WriteModelBlocks();
    // Passed over: an XML entry that is no descriptor, a data entry, the database document in
    // capitals, and a folder whose name only starts like the database's.
    WriteText("Database001\\Notes\\notes.xml", "<?xml version=\"1.0\"?><Notes ID=\"1\"/>");
    // If the document's name were compared with case, this entry would be taken for a descriptor
    // and a Nodes block with ID 5 would appear in the records.
    WriteText("Database001\\DATABASE.XML", "<?xml version=\"1.0\"?><Nodes ID=\"5\"/>");
    // If the folder were matched as a bare prefix, Database0010 would count as part of Database001
    // and a Nodes block with ID 7 would appear.
    WriteText("Database0010\\Nodes\\Nodes0007.xml", "<?xml version=\"1.0\"?><Nodes ID=\"7\"/>");
    // The table is written and then deleted, so the exit status 0 expected from zip also shows
    // that the entry was there.
    Finish(true);
    // Removed outside the system, as another tool would.
    ASSERT_EQ(0, RunCommand("zip -q -d " + Quote(m_sPath) + " Database001/Database-TOC.xml").iStatus);

    ConsoleCapture console;
    // Writing must be allowed, because WrittenTOC stores a new table of contents in this archive
    // below.
    ASSERT_TRUE(OpenAndParse(WQ_ZIP_READ_WRITE));
    EXPECT_EQ(Sorted(g_aModelRecords), StoreRecords());
    EXPECT_NE(nullptr, m_pDb->FindResultBlock(WQFEM_RESULT_SCALAR, WQResultID(4, 2)));
    WQFxNodeBlock* pNodes = static_cast<WQFxNodeBlock*>(m_pDb->GetBlockByID(WQFX_BLOCK_NODES, 1));
    ASSERT_NE(nullptr, pNodes);
    ASSERT_TRUE(pNodes->ReadBlock());
    EXPECT_EQ(std::vector<int>(g_aiNodeIDs, g_aiNodeIDs + 4), Ints(*pNodes->GetNodeIDs()));

    // Records in archive order, with folder-relative descriptor names.
    EXPECT_EQ(g_aModelRecords, WrittenTOC());
    EXPECT_EQ("", console.text());
}

// Blocks that only reading meets reach the store through the factory, from the TOC and by scanning.
TEST_F(WQFxDatabaseParseTest, ParsesReadOnlyBlockTypes)
{
    for (bool bWriteTOC : {true, false})
    {
        SCOPED_TRACE(bWriteTOC);
        // The framework sets the fixture up once per test, so each pass discards the current one
        // and starts a new archive. The first pass discards a fixture not yet used.
        TearDown();
        SetUp();
        Begin();
        Held<WQFxPrecomputedParticleTraceGroupBlock> group(new WQFxPrecomputedParticleTraceGroupBlock(nullptr, 2));
        // Differs from the block ID 2, so mixing up the two would show when the group is read.
        group->SetGroupID(4);
        ASSERT_TRUE(group->WriteBlock(m_pWriteDb));
        Finish(bWriteTOC);

        ConsoleCapture console;
        ASSERT_TRUE(OpenAndParse());
        auto* pGroup = static_cast<WQFxPrecomputedParticleTraceGroupBlock*>(
            m_pDb->GetBlockByID(WQFX_BLOCK_PRECOMPUTED_PARTICLE_TRACE_GROUP, 2));
        ASSERT_NE(nullptr, pGroup);
        ASSERT_TRUE(pGroup->ReadBlock());
        EXPECT_EQ(4, pGroup->GetGroupID());
        EXPECT_EQ("", console.text());
    }
}

// A block recorded more than once: the last record stands, and it is written back once, where
// the first one was.
TEST_F(WQFxDatabaseParseTest, RepeatedRecordsReadAsTheLastAndAreWrittenBackOnce)
{
    // OWN names the descriptor that WriteWithTOC stores. Neither Copy.xml nor the StateInfo
    // descriptor exists in the archive, yet the parse succeeds, since it does not open the
    // descriptors of these types.
    const std::string OWN = "<Nodes ID=\"3\" File=\"Nodes\\Nodes0003.xml\"/>";
    const std::string OTHER = "<Nodes ID=\"3\" File=\"Nodes\\Copy.xml\"/>";
    const std::string STATES = "<StateInfo ID=\"1\" File=\"StateInfo\\StateInfo0001.xml\"/>";
    struct Case
    {
        std::string sRecords;
        const char* szNodesFile;
        Records aWritten;
    };
    // In the last case, StateInfo is met first and Nodes second, so they are written back in that
    // order. The three Nodes records end with OTHER, so Copy.xml is the file kept, in the place
    // the first Nodes record had.
    const Case aCases[] = {
        {OWN + OWN, "Nodes\\Nodes0003.xml", {{"Nodes", 3, "Nodes\\Nodes0003.xml"}}},
        {OTHER + OWN, "Nodes\\Nodes0003.xml", {{"Nodes", 3, "Nodes\\Nodes0003.xml"}}},
        {OWN + STATES + OTHER, "Nodes\\Copy.xml",
         {{"Nodes", 3, "Nodes\\Copy.xml"}, {"StateInfo", 1, "StateInfo\\StateInfo0001.xml"}}},
        {STATES + OTHER + OWN + STATES + OTHER, "Nodes\\Copy.xml",
         {{"StateInfo", 1, "StateInfo\\StateInfo0001.xml"}, {"Nodes", 3, "Nodes\\Copy.xml"}}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.sRecords);
        TearDown();
        SetUp();
        WriteWithTOC("<?xml version=\"1.0\"?><DatabaseTOC DatabaseID=\"1\">" + c.sRecords + "</DatabaseTOC>");
        ConsoleCapture console;
        ASSERT_TRUE(OpenAndParse(WQ_ZIP_READ_WRITE));
        // The parsed store holds one block, however many records named it.
        ASSERT_EQ(1, m_pDb->GetNumBlocks(WQFX_BLOCK_NODES));
        EXPECT_EQ(c.szNodesFile, Utf8(m_pDb->GetBlockByID(WQFX_BLOCK_NODES, 3)->GetFilename().ToRvkString()));
        EXPECT_EQ(c.aWritten, WrittenTOC());
        EXPECT_EQ("", console.text());
    }
}

// A block is made when it is first asked for, once, with the descriptor its record names; those
// whose metadata the parse reads are there from the start.
TEST_F(WQFxDatabaseParseTest, BlocksAreMadeOnceWhenFirstAskedFor)
{
    WriteModel(true);
    ConsoleCapture console;
    ASSERT_TRUE(OpenAndParse());
    // Result values are a type whose descriptor the parse leaves alone, so this request is what
    // creates the block.
    WQFxBlock* pFirst = m_pDb->GetBlockByID(WQFX_BLOCK_RESULT_VALUES, 1);
    ASSERT_NE(nullptr, pFirst);
    EXPECT_EQ(pFirst, m_pDb->GetBlock(WQFX_BLOCK_RESULT_VALUES, 0));
    // The one reference is the store's own: handing out the pointer twice has not added any.
    // Callers that keep a block longer than the store must take their own.
    EXPECT_EQ(1, pFirst->GetRefCount());
    EXPECT_EQ("ResultValues\\ResultValues0001.xml", Utf8(pFirst->GetFilename().ToRvkString()));
    EXPECT_TRUE(pFirst->ReadBlock());
    EXPECT_EQ(4, static_cast<WQFxResultValuesBlock*>(pFirst)->GetNumItems());
    EXPECT_EQ("", console.text());

    // The factory's word on which classes read metadata is what their ReadMetaData does: over a
    // descriptor that is not there, only those fail.
    for (int iType = 0; iType < WQFX_NUM_BLOCK_TYPES; ++iType)
    {
        const WQFxBlockType type = static_cast<WQFxBlockType>(iType);
        // CreateBlock asserts for types without a class, so they are skipped.
        if (!WQFxBlockFactory::HasBlockClass(type)) continue;
        Held<WQFxBlock> block(WQFxBlockFactory::CreateBlock(type, m_pDb, 99));
        block->SetFilename(W(std::string(WQFxGetBlockTypeName(type)) + "\\Missing.xml"));
        // ReadMetaData succeeds without looking at the file in classes that have no metadata to
        // read, so with a missing file, failure and the factory's answer have to agree for each
        // type.
        EXPECT_EQ(WQFxBlockFactory::ReadsMetaData(type), !block->ReadMetaData()) << iType;
    }
}

TEST_F(WQFxDatabaseParseTest, BadTableOfContentsFailsWithMessageAndLeavesStoreUsable)
{
    // The ID 1 matches the one Begin creates the database with, so cases built on HEAD get past
    // the database ID check and fail later.
    const std::string HEAD = "<?xml version=\"1.0\"?><DatabaseTOC DatabaseID=\"1\">";
    const std::string NODES = "<Nodes ID=\"3\" File=\"Nodes\\Nodes0003.xml\"/>";
    const std::string TAIL = "</DatabaseTOC>";
    struct Case
    {
        const char* szName;
        std::string sTOC;
        const char* szMessage;
        int iNumNodes;  // blocks added before the failure stay
    };
    // Records are handled in order and the first bad one ends the parse. With the lower-case type,
    // NODES comes before the bad record and stays, giving 1; with the classless type it comes
    // after and is not reached, giving 0. Text that is not XML is reported with the same message
    // as a table that cannot be found. The garbage case gives its length, as its first byte is
    // zero.
    const std::vector<Case> aCases = {
        {"lower-case type", HEAD + NODES + "<nodes ID=\"4\" File=\"Nodes\\Nodes0004.xml\"/>" + TAIL,
         "Invalid block type 'nodes' specified", 1},
        {"classless type", HEAD + "<Texture ID=\"1\" File=\"Texture\\Texture0001.xml\"/>" + NODES + TAIL,
         "Invalid block type 'Texture' specified", 0},
        {"unknown element", HEAD + "<Comment ID=\"1\" File=\"x.xml\"/>" + TAIL, "Invalid block type 'Comment' specified", 0},
        {"no database ID", "<?xml version=\"1.0\"?><DatabaseTOC>" + NODES + TAIL, "Illegal database ID in TOC file.", 0},
        {"other database ID", "<?xml version=\"1.0\"?><DatabaseTOC DatabaseID=\"2\">" + NODES + TAIL,
         "Illegal database ID in TOC file.", 0},
        {"wrong root", "<?xml version=\"1.0\"?><TOC DatabaseID=\"1\"/>", "Illegal root element in database TOC file.", 0},
        {"blank file", HEAD + "<Nodes ID=\"3\" File=\" \"/>" + TAIL, "No filename specified for block.", 0},
        {"negative ID", HEAD + "<Nodes ID=\"-2\" File=\"Nodes\\Nodes0003.xml\"/>" + TAIL,
         "Invalid ID -2 specified for block", 0},
        {"missing descriptor", HEAD + NODES + "<Results ID=\"1\" File=\"Results\\Results0001.xml\"/>" + TAIL,
         "Error reading block meta data.", 1},
        {"mismatched descriptor ID", HEAD + "<Results ID=\"2\" File=\"Nodes\\Nodes0003.xml\"/>" + TAIL,
         "Error reading block meta data.", 0},
        {"malformed XML", HEAD + "<Nodes ID=\"3\" File=", "Cannot find database TOC file.", 0},
        {"binary garbage", std::string("\x00\xff\xfe<\x01", 5), "Cannot find database TOC file.", 0},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        TearDown();
        SetUp();
        WriteWithTOC(c.sTOC);
        ConsoleCapture console;
        EXPECT_FALSE(OpenAndParse());
        EXPECT_NE(std::string::npos, console.text().find(c.szMessage)) << console.text();
        EXPECT_EQ(c.iNumNodes, m_pDb->GetNumBlocks(WQFX_BLOCK_NODES));
        // After a failed parse, lookups still answer with null. On a database that was never
        // parsed, the same GetBlock call asserts, as DatabaseWithoutStore shows.
        EXPECT_EQ(nullptr, m_pDb->GetBlock(WQFX_BLOCK_GEOMETRY, 0));
        EXPECT_EQ(nullptr, m_pDb->GetBlockByID(WQFX_BLOCK_NODES, 99));
    }
}

TEST_F(WQFxDatabaseParseTest, BadDatabaseDocumentOrScannedDescriptorFails)
{
    struct Case
    {
        const char* szName;
        const char* szEntry;
        std::string sText;
        const char* szMessage;
    };
    // Cases under Other are bad database documents parsed directly. The rest leave the document
    // valid and put a bad descriptor in its folder, which is found by scanning because no table of
    // contents is written.
    const std::vector<Case> aCases = {
        {"wrong root", "Other\\Database.xml", "<?xml version=\"1.0\"?><DB ID=\"1\" Folder=\"Database001\"/>",
         "Illegal root element in database.xml file."},
        {"no ID", "Other\\Database.xml", "<?xml version=\"1.0\"?><Database Folder=\"Database001\"/>",
         "Invalid Database ID -1 specified"},
        {"blank folder", "Other\\Database.xml", "<?xml version=\"1.0\"?><Database ID=\"1\" Folder=\" \t\"/>",
         "Invalid Database Folder, is blank."},
        {"malformed", "Other\\Database.xml", "<?xml version=\"1.0\"?><Database ID=", "Database Xml file not found."},
        {"scanned negative ID", "Database001\\Nodes\\Nodes0009.xml", "<?xml version=\"1.0\"?><Nodes/>",
         "Invalid ID specified for block (type 'Nodes', ID -1)"},
        {"scanned classless", "Database001\\User\\User0001.xml", "<?xml version=\"1.0\"?><User ID=\"1\"/>",
         "Invalid block type 'User' specified"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        TearDown();
        SetUp();
        Begin();
        WriteText(c.szEntry, c.sText);
        Finish(false);
        ConsoleCapture console;
        // Opened by hand, since OpenAndParse parses only DATABASE_XML and half of these cases need
        // another document.
        ASSERT_TRUE(m_reader.Open(W(m_sPath), WQ_ZIP_READ_ONLY));
        m_pDb = new WQFxDatabase(&m_reader);
        // rfind with start position 0 can match only at the beginning, so this is a prefix test.
        const bool bOther = std::string(c.szEntry).rfind("Other", 0) == 0;
        EXPECT_FALSE(m_pDb->Parse(W(bOther ? c.szEntry : DATABASE_XML), nullptr));
        EXPECT_NE(std::string::npos, console.text().find(c.szMessage)) << console.text();
        EXPECT_EQ(0, m_pDb->GetNumBlocks(WQFX_BLOCK_NODES));
    }

    // Uses the database and the open reader left by the last case, which shows that Parse can be
    // called again after a failure.
    ConsoleCapture console;
    EXPECT_FALSE(m_pDb->Parse(W("Database009\\Database.xml"), nullptr));
    EXPECT_NE(std::string::npos, console.text().find("Database Xml file not found."));
}

TEST_F(WQFxDatabaseParseTest, DatabaseWithoutStore)
{
    // Create does not make a store; Parse does. Until then, counts and lookups by ID answer as for
    // an empty database, while access by index and the getters of single blocks assert.
    Begin();
    EXPECT_EQ(0, m_pWriteDb->GetNumBlocks(WQFX_BLOCK_NODES));
    EXPECT_EQ(nullptr, m_pWriteDb->GetBlockByID(WQFX_BLOCK_NODES, 1));
    EXPECT_EQ(1, m_pWriteDb->GetUnusedBlockID(WQFX_BLOCK_NODES));
    EXPECT_EQ(nullptr, m_pWriteDb->FindResultBlock(WQFEM_RESULT_SCALAR, WQResultID(1, 1)));
    EXPECT_RVK_ASSERT(m_pWriteDb->GetBlock(WQFX_BLOCK_NODES, 0), "m_pBlockDB");
    EXPECT_RVK_ASSERT(m_pWriteDb->FindBlockIndex(WQFX_BLOCK_NODES, 0), "m_pBlockDB");
    EXPECT_RVK_ASSERT(m_pWriteDb->GetGeometryBlock(), "m_pBlockDB");
    EXPECT_RVK_ASSERT(m_pWriteDb->GetStateInfoBlock(), "m_pBlockDB");
    EXPECT_RVK_ASSERT(m_pWriteDb->GetGeometryInfoBlock(), "m_pBlockDB");
    Finish(false);
}

TEST(WQFxBlockDB, KeepsEachTypeSortedByIDAndReplacesEqualIDs)
{
    WQFxBlockDB store;
    bool bReplaced = false;
    // Added out of order to show that the store sorts. New blocks start with no references, and
    // the store takes its own when they are added.
    for (int iID : {5, 2, 9}) ASSERT_TRUE(store.AddBlock(new WQFxNodeBlock(nullptr, iID), &bReplaced));
    // Nodes already have a block with ID 2, but IDs need to be unique only within a type, so
    // nothing is replaced.
    ASSERT_TRUE(store.AddBlock(new WQFxElementBlock(nullptr, 2), &bReplaced));
    EXPECT_FALSE(bReplaced);
    EXPECT_FALSE(store.AddBlock(nullptr, &bReplaced));

    ASSERT_EQ(3, store.GetNumBlocks(WQFX_BLOCK_NODES));
    EXPECT_EQ(4, store.GetNumBlocks());
    std::vector<int> aiIDs;
    for (int i = 0; i < 3; i++) aiIDs.push_back(store.GetBlock(WQFX_BLOCK_NODES, i)->GetID());
    EXPECT_EQ((std::vector<int>{2, 5, 9}), aiIDs);
    // An index at the end gives null, while a negative one is a caller's error and asserts.
    EXPECT_EQ(nullptr, store.GetBlock(WQFX_BLOCK_NODES, 3));
    EXPECT_RVK_ASSERT(store.GetBlock(WQFX_BLOCK_NODES, -1), "iIndex >= 0");
    EXPECT_EQ(-1, store.FindBlockIndex(WQFX_BLOCK_NODES, 7));
    EXPECT_EQ(-1, store.FindBlockIndex(WQFX_BLOCK_NODES, -1));
    EXPECT_EQ(1, store.FindBlockIndex(WQFX_BLOCK_NODES, 5));
    EXPECT_EQ(2, store.FindBlockIndex(WQFX_BLOCK_NODES, 9));
    // With IDs 2, 5, 9, a block with ID 3 belongs at index 1, before 5. An ID that is already
    // present gives -1 instead of a place, as 9 does below.
    EXPECT_EQ(1, store.FindInsertIndex(WQFX_BLOCK_NODES, 3));
    EXPECT_EQ(0, store.FindInsertIndex(WQFX_BLOCK_NODES, 1));
    EXPECT_EQ(3, store.FindInsertIndex(WQFX_BLOCK_NODES, 10));
    EXPECT_EQ(-1, store.FindInsertIndex(WQFX_BLOCK_NODES, 9));
    EXPECT_EQ(0, store.FindInsertIndex(WQFX_BLOCK_SET, 4));
    // One above the highest ID, although lower numbers such as 3 are free.
    EXPECT_EQ(10, store.GetUnusedBlockID(WQFX_BLOCK_NODES));
    EXPECT_EQ(0, store.GetUnusedBlockID(WQFX_BLOCK_SET));

    // Running order: type 0 in ID order, then type 2.
    std::vector<int> aiRunning;
    // Packs type and ID into one number, type * 100 + ID, so the element block with ID 2 becomes
    // 202. This works while the IDs here stay below 100.
    for (int i = 0; i < store.GetNumBlocks(); i++) aiRunning.push_back(store.GetBlockByIndex(i)->GetBlockType() * 100 + store.GetBlockByIndex(i)->GetID());
    EXPECT_EQ((std::vector<int>{2, 5, 9, 202}), aiRunning);
    EXPECT_EQ(nullptr, store.GetBlockByIndex(4));
    EXPECT_RVK_ASSERT(store.GetBlockByIndex(-1), "(iIndex - iNumAccumBlocks) >= 0");

    Held<WQFxNodeBlock> replacement(new WQFxNodeBlock(nullptr, 5));
    ASSERT_TRUE(store.AddBlock(replacement.ptr, &bReplaced));
    EXPECT_TRUE(bReplaced);
    // One reference from Held and one from the store.
    EXPECT_EQ(2, replacement.ptr->GetRefCount());
    EXPECT_EQ(3, store.GetNumBlocks(WQFX_BLOCK_NODES));
    EXPECT_EQ(replacement.ptr, store.GetBlockByID(WQFX_BLOCK_NODES, 5));

    // The same block again: it must survive its own replacement.
    ASSERT_TRUE(store.AddBlock(replacement.ptr, &bReplaced));
    // Still 2: the store gave up its old reference and took a new one, with no net change.
    EXPECT_EQ(2, replacement.ptr->GetRefCount());

    store.Clear();
    EXPECT_EQ(0, store.GetNumBlocks());
    // Clear drops the store's reference and leaves the block to Held.
    EXPECT_EQ(1, replacement.ptr->GetRefCount());
}

TEST(WQFxBlockFactory, CreatesBlockOfTypeWithIDAndAssertsOnClasslessTypes)
{
    // Every table row with a class.
    std::vector<WQFxBlockType> aTypes;
    for (int iType = 0; iType < WQFX_NUM_BLOCK_TYPES; ++iType)
        if (iType != 6 && iType != 7 && iType != 9 && iType != 13) aTypes.push_back(static_cast<WQFxBlockType>(iType));
    // 23 types less the four without a class. A new block type changes this number and the 23 in
    // the list below.
    ASSERT_EQ(19u, aTypes.size());
    for (WQFxBlockType type : aTypes)
    {
        WQFxBlock* pBlock = WQFxBlockFactory::CreateBlock(type, nullptr, 7);
        ASSERT_NE(nullptr, pBlock) << type;
        EXPECT_EQ(type, pBlock->GetBlockType());
        EXPECT_EQ(7, pBlock->GetID());
        // Nobody holds a new block yet, so the loop deletes it directly instead of releasing a
        // reference.
        EXPECT_EQ(0, pBlock->GetRefCount());
        EXPECT_TRUE(WQFxBlockFactory::HasBlockClass(type));
        delete pBlock;
    }
    // Four types without a class, then values outside the enumeration: 23 is the first past the
    // end. The two queries answer false for these, and just CreateBlock asserts, so callers should
    // ask HasBlockClass first.
    for (int iType : {6, 7, 9, 13, 23, -1, 999999})
    {
        EXPECT_FALSE(WQFxBlockFactory::ReadsMetaData(static_cast<WQFxBlockType>(iType))) << iType;
        EXPECT_FALSE(WQFxBlockFactory::HasBlockClass(static_cast<WQFxBlockType>(iType))) << iType;
        EXPECT_RVK_ASSERT(WQFxBlockFactory::CreateBlock(static_cast<WQFxBlockType>(iType), nullptr, 1), "0");
    }
}
