/*
 * Writes a small but complete model into a new archive and checks that it survives, once with
 * binary and once with ASCII data entries. WriteModel stores eight blocks that refer to each other
 * by ID, and ReadModelBack loads them through the same open database and compares them with the
 * shared constants. The test then writes the table of contents, closes the archive and inspects it
 * with unzip and xmllint. The order matters: the contents table has to follow the blocks, and the
 * outside tools need a closed file.
 */
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ConsoleCapture.h"
#include "WQOArray.h"
#include "WQOBaseTypes.h"
#include "WQOFloatArray.h"
#include "WQOLinAlgebra.h"
#include "WQOVectorArray.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxDatabase.h"
#include "WQOWQFxElementBlock.h"
#include "WQOWQFxGeometryBlock.h"
#include "WQOWQFxGeometryInfoBlock.h"
#include "WQOWQFxNodeBlock.h"
#include "WQOWQFxResultBlock.h"
#include "WQOWQFxResultValuesBlock.h"
#include "WQOWQFxStateInfoBlock.h"
#include "WQOWQFxTransformationBlocks.h"
#include "rvkArray.h"
#include "rvkXmlDocument.h"
#include "zip/ZipTestSupport.h"
#include "WQFxHeldBlock.h"

namespace {

std::string Utf8(const rvk::String& s)
{
    // The copy is finished before the temporary UTF-8 buffer goes away at the end of the
    // expression.
    return s.isEmpty() ? std::string() : std::string(s.toUtf8().ptr());
}

// Copies into a standard vector, so a single EXPECT_EQ compares length and contents and prints
// both sides on failure.
std::vector<int> Ints(const WQIntArray& ai)
{
    return std::vector<int>(ai.GetPtr(), ai.GetPtr() + ai.GetNumItems());
}

// A unit cube moved off the origin: one hexahedron over eight nodes.
const float g_afNodes[24] = {0.5f, 0, 0, 1.5f, 0, 0, 1.5f, 1, 0, 0.5f, 1, 0,
                             0.5f, 0, 1, 1.5f, 0, 1, 1.5f, 1, 1, 0.5f, 1, 1};
// The IDs start at 101, so an ID can never pass for an index: node 107 sits at index 6.
const int g_aiNodeIDs[8] = {101, 102, 103, 104, 105, 106, 107, 108};
// These are all multiples of 0.25, which binary floats hold exactly. That allows the read-back to
// compare with plain equality, even after a trip through text.
const float g_afTemperatures[8] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.25f};
const int g_iElementID = 55;

// The database folder's descriptors in the order the model writes them: type and descriptor entry.
const std::vector<std::pair<std::string, std::string>> g_aWritten = {
    {"Nodes", "Nodes\\Nodes0001.xml"},
    {"Elements", "Elements\\Elements0001.xml"},
    {"StateInfo", "StateInfo\\StateInfo0001.xml"},
    {"Geometry", "Geometry\\Geometry0001.xml"},
    {"ResultValues", "ResultValues\\ResultValues0001.xml"},
    {"Results", "Results\\Results0001.xml"},
    {"TransformationResultValues", "TransformationResultValues\\TransformationResultValues0001.xml"},
    {"TransformationResults", "TransformationResults\\TransformationResults0001.xml"},
};

// Puts the offsets in m[3][0] to m[3][2] of an identity matrix. The result is not symmetric, so
// swapping rows and columns on the way through the file would show: m[0][3] is 0 while m[3][0] is
// 1.
WQMatrix4 Translation()
{
    WQMatrix4 m(0.0);
    m.SetIdentity();
    m[3][0] = 1.0;
    m[3][1] = -2.0;
    m[3][2] = 0.5;
    return m;
}

// A whole model in database 1 of a new archive; the parameter chooses ASCII data entries.
class WQFxModelRoundTrip : public ZipTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ZipTest::SetUp();
        m_sPath = Path("model.wqfx");
        ASSERT_TRUE(m_access.Open(WQString(m_sPath.c_str()), WQ_ZIP_CREATE));
        ASSERT_TRUE(
            m_access.WriteMainDocument(*m_access.CreateMainDocument(WQString(u"App"), WQString(u"Vendor"), nullptr)));
        m_pDatabase = new WQFxDatabase(&m_access);
        // ID 1 leads to the folder Database001, which Exists and the archive checks below have
        // written into their paths.
        ASSERT_TRUE(m_pDatabase->Create(WQString(u"Model"), 1, WQString(u"")));
        // Must be set before the first block is written, since it decides whether data entries end
        // in .txt or .dat.
        m_pDatabase->SetAsciiData(GetParam());
    }

    void TearDown() override
    {
        // gtest calls TearDown even when SetUp stopped at a failed ASSERT, so the pointer may
        // still be null here, which delete accepts.
        delete m_pDatabase;
        m_access.Close();
        ZipTest::TearDown();
    }

    // Takes a name relative to the database folder, with backslashes, as in g_aWritten.
    bool Exists(const std::string& sName) { return m_access.FileExists(WQString(("Database001\\" + sName).c_str())); }

    // Writes the blocks in the order of g_aWritten, which the table of contents is later compared
    // with; a block added or moved here needs the same change there. The blocks are created
    // without a database and get it only in WriteBlock. All of them use ID 1, which is unique only
    // within a block type.
    void WriteModel()
    {
        Held<WQFxNodeBlock> nodes(new WQFxNodeBlock(nullptr, 1));
        ASSERT_TRUE(nodes->SetNodes(g_afNodes, 8, g_aiNodeIDs));
        ASSERT_TRUE(nodes->WriteBlock(m_pDatabase));

        Held<WQFxElementBlock> elements(new WQFxElementBlock(nullptr, 1));
        // Ties the elements to the node block written just before.
        elements->SetNodeBlockID(1);
        WQFxElementBlockGroup* pGroup = new WQFxElementBlockGroup;
        pGroup->elementType = WQFEM_HEXAHEDRONS;
        pGroup->iNumElements = 1;
        // These are positions 0 to 7 in the node block, not the node IDs 101 to 108.
        for (int i = 0; i < 8; i++) pGroup->aiElementNodes.Append(i);
        pGroup->aiElementIDs.Append(g_iElementID);
        ASSERT_TRUE(elements->AddElementGroup(pGroup));
        ASSERT_TRUE(elements->WriteBlock(m_pDatabase));

        Held<WQFxStateInfoBlock> stateInfo(new WQFxStateInfoBlock(nullptr, 1));
        WQFxStateInfo* pState = new WQFxStateInfo;
        // The geometry, the result and the transformation below all refer to this state by its ID,
        // 1.
        pState->m_iID = 1;
        pState->m_sName = WQString(u"Step 1");
        pState->m_fRefValue = 0.25f;
        pState->m_refType = WQFEM_REFERENCE_FREQUENCY;
        ASSERT_TRUE(stateInfo->AddStateInfo(pState));
        ASSERT_TRUE(stateInfo->WriteBlock(m_pDatabase));

        Held<WQFxGeometryBlock> geometry(new WQFxGeometryBlock(nullptr, 1));
        geometry->SetGeometryCountPerState(1);
        WQFxGeometryState* pGeometryState = new WQFxGeometryState(1, 1);
        // Part 3 uses element block 1 in geometry 0. Part and block have different numbers, so
        // reading them back swapped would be noticed.
        pGeometryState->AddGeometryPart(0, WQFxGeometryPart(3, 1, WQFX_BLOCK_ELEMENTS));
        ASSERT_TRUE(geometry->AddState(pGeometryState));
        ASSERT_TRUE(geometry->WriteBlock(m_pDatabase));

        Held<WQFxResultValuesBlock> values(new WQFxResultValuesBlock(nullptr, 1));
        // With one dimension, the eight floats are eight scalar values, one for each node ID.
        values->SetNumDimensions(1);
        values->SetMapToBlockID(1);
        ASSERT_TRUE(values->SetValues(g_afTemperatures, 8, g_aiNodeIDs));
        ASSERT_TRUE(values->WriteBlock(m_pDatabase));

        Held<WQFxResultBlock> result(new WQFxResultBlock(nullptr, 1));
        result->SetName(WQString(u"Temperature"));
        result->SetResultType(WQFEM_RESULT_SCALAR);
        result->SetResultMapping(WQFEM_RESMAPPING_NODES);
        result->SetResultID(WQResultID(4, 2));
        WQFxResultState* pResultState = new WQFxResultState;
        pResultState->m_iStateID = 1;
        // For state 1 the result points to result values block 1, which holds the temperatures;
        // the result block itself stores no values.
        pResultState->m_aiBlockIDs.Append(1);
        ASSERT_TRUE(result->AddState(pResultState));
        ASSERT_TRUE(result->WriteBlock(m_pDatabase));

        Held<WQFxTransformationResultValuesBlock> matrix(new WQFxTransformationResultValuesBlock(nullptr, 1));
        matrix->SetMatrix(Translation());
        matrix->SetMapToBlockID(1);
        // The type has to go with the ID, because ID 1 alone would fit a block of any type in this
        // model.
        matrix->SetMapToBlockType(WQFX_BLOCK_ELEMENTS);
        ASSERT_TRUE(matrix->WriteBlock(m_pDatabase));

        Held<WQFxTransformationResultsBlock> transformation(new WQFxTransformationResultsBlock(nullptr, 1));
        transformation->SetName(WQString(u"Rigid"));
        transformation->SetResultID(9);
        WQFxResultState* pTransformationState = new WQFxResultState;
        pTransformationState->m_iStateID = 1;
        // Refers to the matrix block just written, in the same way as the scalar result refers to
        // its values.
        pTransformationState->m_aiBlockIDs.Append(1);
        ASSERT_TRUE(transformation->AddState(pTransformationState));
        ASSERT_TRUE(transformation->WriteBlock(m_pDatabase));
    }

    // Every block read back through the open database, as written.
    void ReadModelBack()
    {
        // For reading, a block needs the database from the start and its descriptor's name before
        // ReadBlock. The names are those of g_aWritten, relative to the database folder.
        Held<WQFxNodeBlock> nodes(new WQFxNodeBlock(m_pDatabase, 1));
        nodes->SetFilename(WQString(u"Nodes\\Nodes0001.xml"));
        ASSERT_TRUE(nodes->ReadBlock());
        // The size is an ASSERT because the loop below indexes up to 7 and must not run on a
        // shorter array.
        ASSERT_EQ(8, nodes->GetNumNodes());
        for (int i = 0; i < 8; i++)
        {
            EXPECT_EQ(g_afNodes[3 * i], (*nodes->GetNodes())[i].x) << i;
            EXPECT_EQ(g_afNodes[3 * i + 1], (*nodes->GetNodes())[i].y) << i;
            EXPECT_EQ(g_afNodes[3 * i + 2], (*nodes->GetNodes())[i].z) << i;
        }
        // Confirms that IDs are present before the pointer to them is dereferenced.
        ASSERT_TRUE(nodes->HasIDs());
        EXPECT_EQ(std::vector<int>(g_aiNodeIDs, g_aiNodeIDs + 8), Ints(*nodes->GetNodeIDs()));
        // Looks up by ID and returns a position: 107 is the seventh entry, hence 6.
        EXPECT_EQ(6, nodes->GetNodeIndex(107));

        Held<WQFxElementBlock> elements(new WQFxElementBlock(m_pDatabase, 1));
        elements->SetFilename(WQString(u"Elements\\Elements0001.xml"));
        ASSERT_TRUE(elements->ReadBlock());
        EXPECT_EQ(1, elements->GetNodeBlockID());
        ASSERT_EQ(1, elements->GetNumElementGroups());
        const WQFxElementBlockGroup* pGroup = elements->GetElementGroup(0);
        EXPECT_EQ(WQFEM_HEXAHEDRONS, pGroup->elementType);
        EXPECT_EQ(1, pGroup->iNumElements);
        EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}), Ints(pGroup->aiElementNodes));
        EXPECT_EQ((std::vector<int>{g_iElementID}), Ints(pGroup->aiElementIDs));

        Held<WQFxStateInfoBlock> stateInfo(new WQFxStateInfoBlock(m_pDatabase, 1));
        stateInfo->SetFilename(WQString(u"StateInfo\\StateInfo0001.xml"));
        ASSERT_TRUE(stateInfo->ReadBlock());
        ASSERT_EQ(1, stateInfo->GetNumStateInfos());
        // The search goes by state ID, not position; a null result ends the read-back before its
        // fields are used.
        const WQFxStateInfo* pState = stateInfo->FindStateInfo(1);
        ASSERT_NE(nullptr, pState);
        EXPECT_EQ("Step 1", Utf8(pState->m_sName.ToRvkString()));
        EXPECT_EQ(0.25f, pState->m_fRefValue);
        EXPECT_EQ(WQFEM_REFERENCE_FREQUENCY, pState->m_refType);

        Held<WQFxGeometryBlock> geometry(new WQFxGeometryBlock(m_pDatabase, 1));
        geometry->SetFilename(WQString(u"Geometry\\Geometry0001.xml"));
        ASSERT_TRUE(geometry->ReadBlock());
        EXPECT_EQ(1, geometry->GetGeometryCountPerState());
        ASSERT_EQ(1, geometry->GetNumStates());
        const WQFxGeometryState* pGeometryState = geometry->GetState(0);
        EXPECT_EQ(1, pGeometryState->GetStateID());
        ASSERT_EQ(1, pGeometryState->GetNumGeometryParts(0));
        const WQFxGeometryPart part = pGeometryState->GetGeometryPart(0, 0);
        EXPECT_EQ(3, part.iPartID);
        EXPECT_EQ(1, part.iBlockID);
        EXPECT_EQ(WQFX_BLOCK_ELEMENTS, part.blockType);

        Held<WQFxResultValuesBlock> values(new WQFxResultValuesBlock(m_pDatabase, 1));
        values->SetFilename(WQString(u"ResultValues\\ResultValues0001.xml"));
        ASSERT_TRUE(values->ReadBlock());
        EXPECT_EQ(1, values->GetNumDimensions());
        EXPECT_EQ(1, values->GetMapToBlockID());
        ASSERT_EQ(8, values->GetNumItems());
        // Checked for null first, as the loop dereferences this pointer.
        ASSERT_NE(nullptr, values->GetFloatValues());
        for (int i = 0; i < 8; i++) EXPECT_EQ(g_afTemperatures[i], (*values->GetFloatValues())[i]) << i;
        ASSERT_TRUE(values->HasIDs());
        EXPECT_EQ(std::vector<int>(g_aiNodeIDs, g_aiNodeIDs + 8), Ints(*values->GetIDs()));
        // The last node ID, 108, maps to index 7, so the lookup covers the end of the array.
        EXPECT_EQ(7, values->GetIndexFromID(108));

        Held<WQFxResultBlock> result(new WQFxResultBlock(m_pDatabase, 1));
        result->SetFilename(WQString(u"Results\\Results0001.xml"));
        ASSERT_TRUE(result->ReadBlock());
        EXPECT_EQ("Temperature", Utf8(result->GetName().ToRvkString()));
        EXPECT_EQ(WQFEM_RESULT_SCALAR, result->GetResultType());
        EXPECT_EQ(WQFEM_RESMAPPING_NODES, result->GetResultMapping());
        EXPECT_TRUE(result->GetResultID() == WQResultID(4, 2));
        const WQFxResultState* pResultState = result->FindState(1);
        ASSERT_NE(nullptr, pResultState);
        EXPECT_EQ((std::vector<int>{1}), Ints(pResultState->m_aiBlockIDs));

        Held<WQFxTransformationResultValuesBlock> matrix(new WQFxTransformationResultValuesBlock(m_pDatabase, 1));
        matrix->SetFilename(WQString(u"TransformationResultValues\\TransformationResultValues0001.xml"));
        ASSERT_TRUE(matrix->ReadBlock());
        EXPECT_EQ(1, matrix->GetMapToBlockID());
        EXPECT_EQ(WQFX_BLOCK_ELEMENTS, matrix->GetMapToBlockType());
        const WQMatrix4 expected = Translation();
        // Compares all sixteen entries exactly, which works because 1, -2 and 0.5 have exact
        // binary forms.
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) EXPECT_EQ(expected[i][j], matrix->GetMatrix()[i][j]) << i << "," << j;

        Held<WQFxTransformationResultsBlock> transformation(new WQFxTransformationResultsBlock(m_pDatabase, 1));
        transformation->SetFilename(WQString(u"TransformationResults\\TransformationResults0001.xml"));
        ASSERT_TRUE(transformation->ReadBlock());
        EXPECT_EQ("Rigid", Utf8(transformation->GetName().ToRvkString()));
        EXPECT_EQ(9, transformation->GetResultID());
        const WQFxResultState* pTransformationState = transformation->FindState(1);
        ASSERT_NE(nullptr, pTransformationState);
        EXPECT_EQ((std::vector<int>{1}), Ints(pTransformationState->m_aiBlockIDs));
    }

    std::string m_sPath;
    WQFxAccess m_access;
    // Null until SetUp gets as far as creating the database.
    WQFxDatabase* m_pDatabase = nullptr;
};

TEST_P(WQFxModelRoundTrip, ModelReadsBackAndTheClosedFilePassesOutsideTools)
{
    const bool bAscii = GetParam();
    // Starts capturing before the first write, so the check for an empty console below covers
    // writing, reading and the table of contents.
    ConsoleCapture console;
    // A failed ASSERT inside a helper only leaves that helper. The wrapper stops the test as well,
    // so nothing is read from a half-written model.
    ASSERT_NO_FATAL_FAILURE(WriteModel());
    ASSERT_NO_FATAL_FAILURE(ReadModelBack());

    // Data entries follow the mode; descriptors are XML either way.
    const char* szData = bAscii ? ".txt" : ".dat";
    const char* szOther = bAscii ? ".dat" : ".txt";
    // In ASCII mode, for example, Nodes0001.txt must exist and Nodes0001.dat must not. The element
    // block's data entry carries a second number after its descriptor's name.
    for (const char* szStem : {"Nodes\\Nodes0001", "Elements\\Elements0001-0001", "ResultValues\\ResultValues0001"})
    {
        EXPECT_TRUE(Exists(std::string(szStem) + szData)) << szStem;
        EXPECT_FALSE(Exists(std::string(szStem) + szOther)) << szStem;
    }

    ASSERT_TRUE(m_pDatabase->WriteTOC());
    EXPECT_EQ("", console.text());
    ASSERT_TRUE(m_access.Close());

    // unzip -t unpacks every entry and checks its CRC, so data entries are covered as well as the
    // descriptors.
    CommandResult test = RunCommand("unzip -t " + Quote(m_sPath));
    EXPECT_EQ(0, test.iStatus) << test.sOutput;

    // The -Z1 option prints bare entry names, one to a line, which is what the loop below relies
    // on.
    CommandResult list = RunCommand("unzip -Z1 " + Quote(m_sPath));
    ASSERT_EQ(0, list.iStatus) << list.sOutput;
    std::vector<std::string> asXml;
    std::istringstream lines(list.sOutput);
    for (std::string sLine; std::getline(lines, sLine);)
        if (sLine.size() > 4 && sLine.compare(sLine.size() - 4, 4, ".xml") == 0) asXml.push_back(sLine);
    for (const auto& written : g_aWritten)
    {
        std::string sEntry = "Database001/" + written.second;
        // Archive names use forward slashes: Nodes\Nodes0001.xml is looked up as
        // Database001/Nodes/Nodes0001.xml.
        std::replace(sEntry.begin(), sEntry.end(), '\\', '/');
        // A zip file can hold two entries of the same name, so the count must be exactly one, not
        // merely above zero.
        EXPECT_EQ(1, std::count(asXml.begin(), asXml.end(), sEntry)) << sEntry << "\n" << list.sOutput;
    }
    EXPECT_EQ(1, std::count(asXml.begin(), asXml.end(), "Database001/Database-TOC.xml")) << list.sOutput;

    // One scratch file is reused for each entry. Extracting to a file instead of piping keeps the
    // exit status of unzip apart from that of xmllint.
    const std::string sFile = Path("entry.xml");
    // The list takes in every .xml entry of the archive, so the main document and the table of
    // contents are linted along with the block descriptors.
    for (const std::string& sEntry : asXml)
    {
        CommandResult extract = RunCommand("unzip -p " + Quote(m_sPath) + " " + Quote(sEntry));
        ASSERT_EQ(0, extract.iStatus) << sEntry;
        WriteFileBytes(sFile, extract.sOutput);
        CommandResult lint = RunCommand("xmllint --noout " + Quote(sFile));
        EXPECT_EQ(0, lint.iStatus) << sEntry << ": " << lint.sOutput;
    }

    // The table of contents lists each block once, in write order.
    const std::string sToc = RunCommand("unzip -p " + Quote(m_sPath) + " 'Database001/Database-TOC.xml'").sOutput;
    rvk::ref<rvk::XmlDocument> toc = rvk::XmlDocument::create();
    rvk::Array<unsigned char> bytes(reinterpret_cast<const unsigned char*>(sToc.data()), sToc.size());
    ASSERT_TRUE(toc->parseBuffer(bytes)) << sToc;
    const rvk::XmlElement* pRoot = toc->rootElement("DatabaseTOC");
    ASSERT_NE(nullptr, pRoot) << sToc;
    std::vector<std::pair<std::string, std::string>> aListed;
    for (const rvk::XmlElement* pChild = pRoot->firstChildElement(); pChild; pChild = pChild->nextSiblingElement())
    {
        // The fallback of -1 makes a missing ID fail as surely as a wrong one.
        EXPECT_EQ(1, pChild->getAttributeInt("ID", -1)) << Utf8(pChild->name());
        aListed.emplace_back(Utf8(pChild->name()), Utf8(pChild->getAttributeString("File", rvk::String())));
    }
    // One comparison covers number, order, type and path. The table of contents keeps the
    // backslash form, so g_aWritten is used here without conversion.
    EXPECT_EQ(g_aWritten, aListed) << sToc;
}

// The parameter is the ASCII flag, so false runs first as Binary and true second as Ascii; the
// lambda puts these words into the test names in place of an index.
INSTANTIATE_TEST_SUITE_P(, WQFxModelRoundTrip, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Ascii" : "Binary"; });

}  // namespace
