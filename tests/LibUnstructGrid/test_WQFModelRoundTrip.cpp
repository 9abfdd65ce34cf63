// A small model (nodes, elements, results) written through the parser in every form and read
// back as a client would: ParseFile, then ReadBlock on the stored blocks.
#include "WQFTestSupport.h"
#include "WQOFEMElements.h"
#include "WQOLinAlgebra.h"
#include "WQOWQFElementBlock.h"
#include "WQOWQFNodeBlock.h"
#include "WQOWQFResultBlock.h"

namespace {

// Compressed is a binary form too: the test opens the output as binary for both Binary and
// Compressed and sets the compression flag only for the latter.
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
    // More than the eight corners of a hexahedron, so a hexahedron whose node numbers wrap around
    // at this count still names eight different nodes.
    static constexpr int NUM_NODES = 12;

    // Adds the model's blocks to a parser opened for output and writes them.
    void WriteModel(WQFParser* pParser, int iNumHexas)
    {
        // Each block is created with new and handed over through AddBlock; the test deletes none
        // of them.
        WQFNodeBlock* pNodes = new WQFNodeBlock(pParser, 1);
        pNodes->AllocateNodes(NUM_NODES, false);
        // Node i lies at (i, i % 3, -0.5 * i), so node 7 is (7, 1, -3.5), the one CheckModel
        // compares. The nodes carry no IDs of their own, hence the -1.
        for (int i = 0; i < NUM_NODES; ++i) pNodes->AddNode(WQVector(i, i % 3, -0.5 * i), -1);
        ASSERT_TRUE(pParser->AddBlock(pNodes));

        WQFElementBlock* pElements = new WQFElementBlock(pParser, 2);
        pElements->SetNodeBlockID(1);
        pElements->SetName(W("Part A"));
        pElements->SetPartID(5);
        const int aiQuads[] = {0, 1, 2, 3, 4, 5, 6, 7};
        // The per-element vector results below refer to these two IDs.
        const int aiQuadIDs[] = {10, 11};
        ASSERT_TRUE(pElements->AddElements(WQFEM_QUADS, aiQuads, 2, aiQuadIDs, -1, -1));
        std::vector<int> aiHexas;
        std::vector<int> aiHexaIDs;
        for (int e = 0; e < iNumHexas; ++e)
        {
            // Hexahedron e takes the eight nodes from e onwards, wrapping at NUM_NODES: e = 6
            // gives 6 to 11, then 0 and 1. The shapes mean nothing; only the numbers have to come
            // back.
            for (int v = 0; v < 8; ++v) aiHexas.push_back((e + v) % NUM_NODES);
            aiHexaIDs.push_back(100 + e);
        }
        ASSERT_TRUE(pElements->AddElements(WQFEM_HEXAHEDRONS, aiHexas.data(), iNumHexas, aiHexaIDs.data(), 3, -1));
        ASSERT_TRUE(pParser->AddBlock(pElements));

        WQFResultBlock* pScalar = new WQFResultBlock(pParser, 3);
        pScalar->SetMapping(WQF_RESULTS_PER_NODE);
        pScalar->SetMapToBlockID(1);
        pScalar->AllocateResults(NUM_NODES, false, false);
        // Without IDs a result belongs to the node at the same position, so the order of adding
        // matters.
        for (int i = 0; i < NUM_NODES; ++i) ASSERT_TRUE(pScalar->AddResult(1.25f * i, -1));
        ASSERT_TRUE(pParser->AddBlock(pScalar));

        WQFResultBlock* pVector = new WQFResultBlock(pParser, 4);
        pVector->SetDimension(3);
        pVector->SetMapping(WQF_RESULTS_PER_ELEMENT);
        pVector->SetMapToBlockID(2);
        pVector->AllocateResults(2, true, false);
        // These results carry element IDs and cover the two quads only; the hexahedra have none.
        ASSERT_TRUE(pVector->AddResult(WQVector(1, 2, 3), 10));
        ASSERT_TRUE(pVector->AddResult(WQVector(-4, 0.5, 6), 11));
        ASSERT_TRUE(pParser->AddBlock(pVector));

        // Writing starts once all four blocks are in the parser, and the file holds them in the
        // order they were added.
        for (int i = 0; i < pParser->GetTotalNumBlocks(); ++i) ASSERT_TRUE(pParser->GetBlock(i)->WriteBlock()) << i;
    }

    // Looks each block up by type and ID, reads it and compares it with the values WriteModel put
    // in. iNumHexas must be the count given to WriteModel, because the expected totals and the
    // last node number are worked out from it.
    void CheckModel(WQFParser* pParser, int iNumHexas)
    {
        WQFNodeBlock* pNodes = static_cast<WQFNodeBlock*>(pParser->GetBlock(WQF_BLOCK_NODES, 1));
        WQFElementBlock* pElements = static_cast<WQFElementBlock*>(pParser->GetBlock(WQF_BLOCK_ELEMENTS, 2));
        WQFResultBlock* pScalar = static_cast<WQFResultBlock*>(pParser->GetBlock(WQF_BLOCK_RESULTS, 3));
        WQFResultBlock* pVector = static_cast<WQFResultBlock*>(pParser->GetBlock(WQF_BLOCK_RESULTS, 4));
        // Stops here if a block is not found, as the lines below use all four pointers unchecked.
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
        // The last corner of the last hexahedron: (2 + 7) % 12 = 9 for 3 hexahedra, (199 + 7) % 12
        // = 2 for 200. A lost or shifted entry earlier in the list would show here.
        EXPECT_EQ((iNumHexas - 1 + 7) % NUM_NODES, pHexas->aiNodes[8 * iNumHexas - 1]);
        // Element indices run on through the groups: 0 and 1 are the quads with IDs 10 and 11, 2
        // is the first hexahedron with ID 100, so ID 101 is found at index 3.
        EXPECT_EQ(11, pElements->GetElementID(1));
        EXPECT_EQ(100, pElements->GetElementID(2));
        EXPECT_EQ(3, pElements->FindElementIndex(101));

        ASSERT_EQ(NUM_NODES, pScalar->GetNumResults());
        EXPECT_FLOAT_EQ(1.25f * 11, pScalar->GetResults()[11]);
        EXPECT_EQ(WQF_RESULTS_PER_NODE, pScalar->GetMapping());
        EXPECT_EQ(1, pScalar->GetMapToBlockID(-1));
        // The block holds results per node, so asking for its per-element target gives -1.
        EXPECT_EQ(-1, pScalar->GetMapToBlockID(WQF_RESULTS_PER_ELEMENT));

        ASSERT_EQ(2, pVector->GetNumResults());
        EXPECT_EQ(WQVector(-4, 0.5, 6), pVector->GetVectorResults()[1]);
        EXPECT_EQ(1, pVector->FindResultIndex(11));
        EXPECT_EQ(-1, pVector->FindResultIndex(12));

        WQDataFEMElements* pFEM = pElements->CreateFEMElements();
        ASSERT_NE(nullptr, pFEM);
        EXPECT_EQ(2 + iNumHexas, pFEM->GetNumElements());
        EXPECT_EQ(WQFEM_HEXAHEDRONS, pFEM->GetElementType(2));
        // The two quads before element 2 take four node entries each, so its nodes start at 8.
        EXPECT_EQ(8, pFEM->GetElementStartNode(2));
        // The elements are reference counted: the test takes a reference and drops it again
        // instead of deleting the object.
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
            // The inner scope ends the writer before the file is opened again for reading.
            WQFParser writer(W(""));
            writer.SetOutputFileName(W(sPath));
            ASSERT_TRUE(writer.CreateOutputFile(form != Form::Ascii, form == Form::Compressed));
            WriteModel(&writer, iNumHexas);
            ASSERT_TRUE(writer.CloseOutputFile());
        }
        WQFParser parser(W(sPath));
        parser.SetSkipBlockVerification(false);
        ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
        EXPECT_EQ(4, parser.GetTotalNumBlocks());
        CheckModel(&parser, iNumHexas);

        // The second pass over the whole file reads every block again in file order.
        for (int i = 0; i < parser.GetTotalNumBlocks(); ++i) parser.GetBlock(i)->FreeData();
        // ReadBlocks goes on from the current position, so the file is rewound and its header
        // skipped first. The data was freed before this, so a block that counts as read afterwards
        // was filled by this pass.
        ASSERT_EQ(0, parser.SetFilePosition(0));
        ASSERT_TRUE(parser.SkipFileHeader());
        ASSERT_TRUE(parser.ReadBlocks()) << AllMessages();
        // Block 4 was written last, so this also shows that the pass got to the end of the file.
        EXPECT_TRUE(parser.GetBlock(WQF_BLOCK_RESULTS, 4)->IsRead());
        EXPECT_TRUE(Messages().empty()) << AllMessages();
    }
}

}  // namespace
