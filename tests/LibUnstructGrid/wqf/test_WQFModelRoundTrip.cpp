// A small model (nodes, elements, results) written through the parser in every form and read
// back as a client would: ParseFile, then ReadBlock on the stored blocks.
#include "WQFTestSupport.h"
#include "WQOFEMElements.h"
#include "WQOLinAlgebra.h"
#include "WQOIFSGeometry.h"
#include "WQOWQFElementBlock.h"
#include "WQOWQFIndexedFaceSetBlock.h"
#include "WQOWQFNodeBlock.h"
#include "WQOWQFOstrixGeometryBlock.h"
#include "WQOWQFResultBlock.h"
#include "WQOWQFResultStepBlock.h"

namespace {

enum class Form
{
    Ascii,
    Binary,
    Compressed
};

const char* FormName(Form f)
{
    return f == Form::Ascii ? "ascii" : (f == Form::Binary ? "binary" : "compressed");
}

class WQFModelRoundTripTest : public wqftest::WQFTest
{
protected:
    // Node count of block 1. The hexahedra wrap their node indices at this number, so there can be
    // more elements than nodes.
    static constexpr int NUM_NODES = 12;

    // Adds the model's blocks to a parser opened for output and writes them.
    void WriteModel(WQFParser* pParser, int iNumHexas)
    {
        WQFNodeBlock* pNodes = new WQFNodeBlock(pParser, 1);
        pNodes->AllocateNodes(NUM_NODES, false);
        // Node 7 becomes (7, 1, -3.5), the value CheckModel looks for. The ID passed is -1 because
        // the block was allocated without IDs.
        for (int i = 0; i < NUM_NODES; ++i) pNodes->AddNode(WQVector(i, i % 3, -0.5 * i), -1);
        ASSERT_TRUE(pParser->AddBlock(pNodes));

        WQFElementBlock* pElements = new WQFElementBlock(pParser, 2);
        pElements->SetNodeBlockID(1);
        pElements->SetName(W("Part A"));
        pElements->SetPartID(5);
        // Zero-based indices into node block 1, four per quad. CheckModel expects them zero-based
        // again after reading, in ASCII files too.
        const int aiQuads[] = {0, 1, 2, 3, 4, 5, 6, 7};
        const int aiQuadIDs[] = {10, 11};
        ASSERT_TRUE(pElements->AddElements(WQFEM_QUADS, aiQuads, 2, aiQuadIDs, -1, -1));
        std::vector<int> aiHexas;
        std::vector<int> aiHexaIDs;
        for (int e = 0; e < iNumHexas; ++e)
        {
            // Hexahedron e takes eight nodes from e on, wrapped at 12. Counting from 0, number 2
            // of 3 ends at node 9, and number 199 of 200 at 206 % 12 = 2.
            for (int v = 0; v < 8; ++v) aiHexas.push_back((e + v) % NUM_NODES);
            aiHexaIDs.push_back(100 + e);
        }
        // The second call opens a second group with its own element type, and cross section ID 3
        // belongs to that group alone.
        ASSERT_TRUE(pElements->AddElements(WQFEM_HEXAHEDRONS, aiHexas.data(), iNumHexas, aiHexaIDs.data(), 3, -1));
        ASSERT_TRUE(pParser->AddBlock(pElements));

        WQFResultBlock* pScalar = new WQFResultBlock(pParser, 3);
        pScalar->SetMapping(WQF_RESULTS_PER_NODE);
        pScalar->SetMapToBlockID(1);
        pScalar->AllocateResults(NUM_NODES, false, false);
        for (int i = 0; i < NUM_NODES; ++i) ASSERT_TRUE(pScalar->AddResult(1.25f * i, -1));
        ASSERT_TRUE(pParser->AddBlock(pScalar));

        WQFResultBlock* pVector = new WQFResultBlock(pParser, 4);
        pVector->SetDimension(3);
        pVector->SetMapping(WQF_RESULTS_PER_ELEMENT);
        pVector->SetMapToBlockID(2);
        // These results carry IDs, 10 and 11, which are the element IDs of the two quads. The
        // hexahedra of the same element block have no result.
        pVector->AllocateResults(2, true, false);
        ASSERT_TRUE(pVector->AddResult(WQVector(1, 2, 3), 10));
        ASSERT_TRUE(pVector->AddResult(WQVector(-4, 0.5, 6), 11));
        ASSERT_TRUE(pParser->AddBlock(pVector));

        // A face set over node IDs of a second node block (references stay IDs).
        WQFNodeBlock* pIDNodes = new WQFNodeBlock(pParser, 5);
        pIDNodes->AllocateNodes(4, true);
        for (int i = 0; i < 4; ++i) pIDNodes->AddNode(WQVector(i, 0, 0), 50 + i);
        ASSERT_TRUE(pParser->AddBlock(pIDNodes));
        WQFIndexedFaceSetBlock* pFaces = new WQFIndexedFaceSetBlock(pParser, 6);
        pFaces->SetNodeBlockID(5);
        pFaces->SetNodeMapping(1);
        pFaces->SetName(W("Skin"));
        pFaces->SetPartID(8);
        pFaces->AllocatePolygons(2, 7, true);
        const int aiTri[] = {50, 51, 52};
        const int aiQuad[] = {50, 51, 52, 53};
        ASSERT_TRUE(pFaces->AddPolygon(aiTri, 3, 70));
        ASSERT_TRUE(pFaces->AddPolygon(aiQuad, 4, 71));
        ASSERT_TRUE(pParser->AddBlock(pFaces));

        // ID 1 is also taken by a node block. IDs need to be unique only within a type, so blocks
        // are looked up by type and ID together.
        WQFOstrixGeometryBlock* pGeometry = new WQFOstrixGeometryBlock(pParser, 1);
        pGeometry->SetName(W("Model"));
        for (int iStep : {1, 10})
        {
            WQFOstrixGeometryStep* pStep = new WQFOstrixGeometryStep;
            pStep->iStepNumber = iStep;
            pStep->iStateID = iStep;
            // State ID and geometry ID differ in both steps, 1 and 4, then 10 and 9, so CheckSteps
            // can tell whether the right one was stored.
            pStep->iGeometryID = iStep == 1 ? 4 : 9;
            pStep->sStepName = W(iStep == 1 ? "first" : "second");
            pStep->fStepTime = iStep == 1 ? 0.5f : WQ_UNDEFINED_FLOAT;
            pStep->aiIFSBlockIDs.Append(6);
            pStep->aiElementBlockIDs.Append(2);
            ASSERT_TRUE(pGeometry->AddStep(pStep));
        }
        ASSERT_TRUE(pParser->AddBlock(pGeometry));

        WQFOstrixScalarBlock* pScalarSteps = new WQFOstrixScalarBlock(pParser, 7);
        pScalarSteps->SetName(W("Stress"));
        pScalarSteps->SetSectionID(2);
        // Result ID 12 differs from block ID 7. The vector block below sets none and is expected
        // to answer with its own block ID, 8.
        pScalarSteps->SetResultID(12);
        WQFResultStepInfo* pStep = new WQFResultStepInfo;
        pStep->iStepNumber = 1;
        pStep->iStateID = 1;
        pStep->fStepTime = 2.5f;
        pStep->aiResultBlockIDs.Append(3);
        ASSERT_TRUE(pScalarSteps->AddStep(pStep));
        ASSERT_TRUE(pParser->AddBlock(pScalarSteps));

        WQFOstrixVectorBlock* pVectorSteps = new WQFOstrixVectorBlock(pParser, 8);
        pVectorSteps->SetName(W("Velocity"));
        pStep = new WQFResultStepInfo;
        pStep->iStepNumber = 1;
        pStep->iStateID = 1;
        pStep->aiResultBlockIDs.Append(4);
        ASSERT_TRUE(pVectorSteps->AddStep(pStep));
        ASSERT_TRUE(pParser->AddBlock(pVectorSteps));

        WQFOstrixDisplacementBlock* pDisplacement = new WQFOstrixDisplacementBlock(pParser, 9);
        pDisplacement->SetRelative(true);
        pStep = new WQFResultStepInfo;
        pStep->iStepNumber = 3;
        pStep->iStateID = 3;
        // The same result block is listed 12 times, since only the length of the ID list matters
        // here.
        for (int i = 0; i < 12; ++i) pStep->aiResultBlockIDs.Append(3);
        ASSERT_TRUE(pDisplacement->AddStep(pStep));
        ASSERT_TRUE(pParser->AddBlock(pDisplacement));

        // Blocks are written in the order they were added, and only after the last AddBlock, so
        // the parser knows the blocks they refer to by then.
        for (int i = 0; i < pParser->GetTotalNumBlocks(); ++i) ASSERT_TRUE(pParser->GetBlock(i)->WriteBlock()) << i;
    }

    // Runs after CheckModel, which has already read element block 2 and the result blocks 3 and 4
    // that the steps refer to. A new check here should not count on those being unread.
    void CheckSteps(WQFParser* pParser, bool bAscii)
    {
        WQFIndexedFaceSetBlock* pFaces = static_cast<WQFIndexedFaceSetBlock*>(pParser->GetBlock(WQF_BLOCK_INDEXEDFACESET, 6));
        ASSERT_NE(nullptr, pFaces);
        ASSERT_TRUE(pFaces->ReadBlock()) << AllMessages();
        EXPECT_EQ(W("Skin"), pFaces->GetName());
        EXPECT_EQ(8, pFaces->GetPartID());
        ASSERT_EQ(2, pFaces->GetNumPolygons());
        ASSERT_EQ(7, pFaces->GetNumConnects());
        // The triangle fills positions 0 to 2, so the quad starts at 3.
        EXPECT_EQ(3, pFaces->GetPolygonStarts()[1]);
        EXPECT_EQ(71, pFaces->GetPolygonIDs()[1]);
        // The quad starts over at node ID 50: position 3 gives 47 + 3 = 50 and position 6 gives
        // 53.
        for (int i = 0; i < 7; ++i) EXPECT_EQ(i < 3 ? 50 + i : 47 + i, pFaces->GetConnects()[i]) << i;
        WQIFS* pIFS = pFaces->CreateIFS();
        ASSERT_NE(nullptr, pIFS);
        EXPECT_EQ(2, pIFS->GetNumPolygons());
        EXPECT_EQ(4, pIFS->GetNumVerticesInPolygon(1));
        // Taking a reference and dropping it again disposes of the object that CreateIFS returned.
        pIFS->AddRef();
        pIFS->Release();

        WQFOstrixGeometryBlock* pGeometry = static_cast<WQFOstrixGeometryBlock*>(pParser->GetBlock(WQF_BLOCK_OSTRIXGEOMETRY, 1));
        ASSERT_NE(nullptr, pGeometry);
        ASSERT_TRUE(pGeometry->ReadBlock()) << AllMessages();
        ASSERT_EQ(2, pGeometry->GetNumSteps());
        EXPECT_EQ(W("Model"), pGeometry->GetName());
        EXPECT_EQ(10, pGeometry->GetGeometryStep(1)->iStepNumber);
        EXPECT_EQ(W("second"), pGeometry->GetGeometryStep(1)->sStepName);
        EXPECT_FLOAT_EQ(0.5f, pGeometry->GetGeometryStep(0)->fStepTime);
        EXPECT_EQ(9, pGeometry->GetGeometryStep(1)->GetGeometryID());
        // The argument behaves as a zero-based state while the stored state IDs count from 1: 9
        // reaches the step with state ID 10, and 8 still belongs to the step with ID 1, which
        // stays in force until the next one.
        EXPECT_EQ(0, pGeometry->FindStepIndexForState(8));
        EXPECT_EQ(1, pGeometry->FindStepIndexForState(9));
        EXPECT_EQ(6, pGeometry->GetIFSBlockID(0, 0));
        // Parts are numbered across both kinds, face sets first: part 0 is face set 6, part 1 is
        // element block 2, and part 2 does not exist, hence the -1 next.
        EXPECT_EQ(2, pGeometry->GetElementBlockID(0, 1));
        EXPECT_EQ(-1, pGeometry->GetElementBlockID(0, 2));
        // State 20 lies after the last step, which then still applies. The answer is the node
        // block of part 1's element block.
        EXPECT_EQ(1, pGeometry->GetPartNodeBlockID(20, 1));
        EXPECT_EQ(W("Part A"), pGeometry->GetPartName(1, 0));
        EXPECT_EQ(5, pGeometry->GetPartID(1, -1));

        WQFOstrixScalarBlock* pScalar = static_cast<WQFOstrixScalarBlock*>(pParser->GetBlock(WQF_BLOCK_OSTRIXSCALAR, 7));
        ASSERT_NE(nullptr, pScalar);
        ASSERT_TRUE(pScalar->ReadBlock()) << AllMessages();
        EXPECT_EQ(W("Stress"), pScalar->GetName());
        EXPECT_EQ(2, pScalar->GetSectionID());
        EXPECT_EQ(12, pScalar->GetResultID());
        // The only step has state ID 1, and argument 5 still finds it because no later step
        // replaces it.
        EXPECT_EQ(3, pScalar->GetResultBlockID(5, 0));
        EXPECT_FLOAT_EQ(2.5f, pScalar->GetResultStep(0)->fStepTime);
        // WriteModel gives the step block no mapping of its own; the answer follows from result
        // block 3, which is per node.
        EXPECT_TRUE(pScalar->HasResultsWithMapping(WQF_RESULTS_PER_NODE, -1));
        EXPECT_FALSE(pScalar->HasResultsWithMapping(WQF_RESULTS_PER_ELEMENT, -1));

        WQFOstrixVectorBlock* pVector = static_cast<WQFOstrixVectorBlock*>(pParser->GetBlock(WQF_BLOCK_OSTRIXVECTOR, 8));
        ASSERT_NE(nullptr, pVector);
        ASSERT_TRUE(pVector->ReadBlock()) << AllMessages();
        EXPECT_EQ(8, pVector->GetResultID());
        EXPECT_TRUE(pVector->HasResultsWithMapping(WQF_RESULTS_PER_ELEMENT, 0));

        WQFOstrixDisplacementBlock* pDisplacement =
            static_cast<WQFOstrixDisplacementBlock*>(pParser->GetBlock(WQF_BLOCK_OSTRIXDISPLACEMENT, 9));
        ASSERT_NE(nullptr, pDisplacement);
        ASSERT_TRUE(pDisplacement->ReadBlock()) << AllMessages();
        EXPECT_TRUE(pDisplacement->IsRelative());
        // The step has state ID 3, which is the zero-based state 2. State 1 lies before it, so no
        // step applies and the answer is -1.
        EXPECT_EQ(-1, pDisplacement->GetNumResultBlocks(1));
        EXPECT_EQ(12, pDisplacement->GetNumResultBlocks(2));
        EXPECT_EQ(3, pDisplacement->GetResultStep(0)->iStateID);
        (void)bAscii;
    }

    void CheckModel(WQFParser* pParser, int iNumHexas)
    {
        WQFNodeBlock* pNodes = static_cast<WQFNodeBlock*>(pParser->GetBlock(WQF_BLOCK_NODES, 1));
        WQFElementBlock* pElements = static_cast<WQFElementBlock*>(pParser->GetBlock(WQF_BLOCK_ELEMENTS, 2));
        WQFResultBlock* pScalar = static_cast<WQFResultBlock*>(pParser->GetBlock(WQF_BLOCK_RESULTS, 3));
        WQFResultBlock* pVector = static_cast<WQFResultBlock*>(pParser->GetBlock(WQF_BLOCK_RESULTS, 4));
        ASSERT_TRUE(pNodes && pElements && pScalar && pVector);
        // Any order of reading.
        ASSERT_TRUE(pVector->ReadBlock()) << AllMessages();
        ASSERT_TRUE(pElements->ReadBlock()) << AllMessages();
        ASSERT_TRUE(pNodes->ReadBlock()) << AllMessages();
        ASSERT_TRUE(pScalar->ReadBlock()) << AllMessages();

        ASSERT_EQ(NUM_NODES, pNodes->GetNumItems());
        EXPECT_EQ(WQVector(7, 1, -3.5), pNodes->GetNodes()[7]);

        EXPECT_EQ(W("Part A"), pElements->GetName());
        EXPECT_EQ(5, pElements->GetPartID());
        ASSERT_EQ(2, pElements->GetNumElementGroups());
        EXPECT_EQ(2 + iNumHexas, pElements->GetNumElements());
        WQFElementBlockGroup* pQuads = pElements->GetElementGroup(0);
        WQFElementBlockGroup* pHexas = pElements->GetElementGroup(1);
        EXPECT_EQ(WQFEM_QUADS, pQuads->elementType);
        EXPECT_EQ(WQFEM_HEXAHEDRONS, pHexas->elementType);
        EXPECT_EQ(3, pHexas->iCrossSectionsID);
        for (int v = 0; v < 8; ++v) EXPECT_EQ(v, pQuads->aiNodes[v]);  // zero-based again
        EXPECT_EQ((iNumHexas - 1 + 7) % NUM_NODES, pHexas->aiNodes[8 * iNumHexas - 1]);
        EXPECT_EQ(11, pElements->GetElementID(1));
        // Element indices run on through the groups: 0 and 1 are the quads, 2 is the first
        // hexahedron with ID 100, so ID 101 is found at index 3.
        EXPECT_EQ(100, pElements->GetElementID(2));
        EXPECT_EQ(3, pElements->FindElementIndex(101));

        ASSERT_EQ(NUM_NODES, pScalar->GetNumResults());
        EXPECT_FLOAT_EQ(1.25f * 11, pScalar->GetResults()[11]);
        EXPECT_EQ(WQF_RESULTS_PER_NODE, pScalar->GetMapping());
        // -1 accepts the mapping the block has; asking a per-node block for its per-element target
        // gives -1.
        EXPECT_EQ(1, pScalar->GetMapToBlockID(-1));
        EXPECT_EQ(-1, pScalar->GetMapToBlockID(WQF_RESULTS_PER_ELEMENT));

        ASSERT_EQ(2, pVector->GetNumResults());
        EXPECT_EQ(WQVector(-4, 0.5, 6), pVector->GetVectorResults()[1]);
        EXPECT_EQ(1, pVector->FindResultIndex(11));
        EXPECT_EQ(-1, pVector->FindResultIndex(12));

        WQDataFEMElements* pFEM = pElements->CreateFEMElements();
        ASSERT_NE(nullptr, pFEM);
        EXPECT_EQ(2 + iNumHexas, pFEM->GetNumElements());
        EXPECT_EQ(WQFEM_HEXAHEDRONS, pFEM->GetElementType(2));
        // Two quads with four nodes come first, so the first hexahedron starts at entry 8.
        EXPECT_EQ(8, pFEM->GetElementStartNode(2));
        pFEM->AddRef();
        pFEM->Release();
    }
};

TEST_F(WQFModelRoundTripTest, EveryFormReadsBackWithVerificationOn)
{
    for (Form form : {Form::Ascii, Form::Binary, Form::Compressed})
    {
        SCOPED_TRACE(FormName(form));
        // Enough hexahedra for the compressed form to compress the element section.
        const int iNumHexas = form == Form::Compressed ? 200 : 3;
        const std::string sPath = Path(std::string("model_") + FormName(form) + ".wqf");
        {
            WQFParser writer(W(""));
            writer.SetOutputFileName(W(sPath));
            ASSERT_TRUE(writer.CreateOutputFile(form != Form::Ascii, form == Form::Compressed));
            WriteModel(&writer, iNumHexas);
            ASSERT_TRUE(writer.CloseOutputFile());
        }
        WQFParser parser(W(sPath));
        parser.SetSkipBlockVerification(false);
        ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
        EXPECT_EQ(10, parser.GetTotalNumBlocks());
        CheckModel(&parser, iNumHexas);
        CheckSteps(&parser, form == Form::Ascii);
        EXPECT_TRUE(parser.VerifyBlocks(nullptr)) << AllMessages();

        // The second pass over the whole file reads every block again in file order.
        for (int i = 0; i < parser.GetTotalNumBlocks(); ++i) parser.GetBlock(i)->FreeData();
        // ReadBlocks goes on from the current position, so the file is rewound and its header
        // skipped first; 0 from SetFilePosition means success.
        ASSERT_EQ(0, parser.SetFilePosition(0));
        ASSERT_TRUE(parser.SkipFileHeader());
        ASSERT_TRUE(parser.ReadBlocks()) << AllMessages();
        // FreeData has dropped the data before, so IsRead shows that the second pass loaded it.
        EXPECT_TRUE(parser.GetBlock(WQF_BLOCK_RESULTS, 4)->IsRead());
        // The log is not cleared between the forms, so a message from an earlier pass fails here
        // too.
        EXPECT_TRUE(Messages().empty()) << AllMessages();
    }
}

}  // namespace
