// The ASCII writer's exact forms: directive lines, trailing blanks, comma lists split across
// lines, optional header fields left out.
#include "WQFTestSupport.h"
#include "WQOLinAlgebra.h"
#include "WQOWQFElementBlock.h"
#include "WQOWQFIndexedFaceSetBlock.h"
#include "WQOWQFNodeBlock.h"
#include "WQOWQFOstrixGeometryBlock.h"
#include "WQOWQFResultBlock.h"
#include "WQOWQFResultStepBlock.h"

namespace {

class WQFAsciiGoldenTest : public wqftest::WQFTest
{
};

TEST_F(WQFAsciiGoldenTest, WriterForms)
{
    const std::string sPath = Path("golden.wqf");
    {
        // This parser only writes: it has no input file, and the braces end it before a second
        // parser opens the result.
        WQFParser parser(W(""));
        parser.SetOutputFileName(W(sPath));
        ASSERT_TRUE(parser.CreateOutputFile(false, false));

        WQFNodeBlock* pNodes = new WQFNodeBlock(&parser, 1);
        pNodes->AllocateNodes(4, false);
        pNodes->AddNode(WQVector(0, 0, 0), -1);
        pNodes->AddNode(WQVector(1.5, 0, 0), -1);
        pNodes->AddNode(WQVector(1.5, 2, 0), -1);
        pNodes->AddNode(WQVector(0, 2, -0.25), -1);
        parser.AddBlock(pNodes);

        WQFIndexedFaceSetBlock* pFaces = new WQFIndexedFaceSetBlock(&parser, 2);
        pFaces->SetNodeBlockID(1);
        pFaces->AllocatePolygons(2, 6, false);
        // Indices count from 0 here and from 1 in the file, where the last one of a polygon is
        // negated and so marks its end: 0 1 2 becomes 1 2 -3.
        const int aiA[] = {0, 1, 2};
        const int aiB[] = {2, 3, 0};
        pFaces->AddPolygon(aiA, 3, -1);
        pFaces->AddPolygon(aiB, 3, -1);
        parser.AddBlock(pFaces);

        WQFElementBlock* pElements = new WQFElementBlock(&parser, 3);
        pElements->SetNodeBlockID(1);
        pElements->SetName(W("Plate"));
        pElements->SetPartID(4);
        const int aiQuad[] = {0, 1, 2, 3};
        const int aiID[] = {21};
        // One quad with ID 21 that refers to directions 2. No such block is in the file, and the
        // test still expects it to read back with verification on.
        pElements->AddElements(WQFEM_QUADS, aiQuad, 1, aiID, -1, 2);
        parser.AddBlock(pElements);

        WQFResultBlock* pResult = new WQFResultBlock(&parser, 4);
        pResult->SetMapToBlockID(1);
        pResult->AllocateResults(2, false, false);
        pResult->AddResult(0.5f, -1);
        pResult->AddResult(-3.0f, -1);
        parser.AddBlock(pResult);

        // ID 1 is already taken by the node block; blocks are looked up by type and ID together,
        // so the two don't clash.
        WQFOstrixGeometryBlock* pGeometry = new WQFOstrixGeometryBlock(&parser, 1);
        WQFOstrixGeometryStep* pStep = new WQFOstrixGeometryStep;
        pStep->iStepNumber = 1;
        pStep->sStepName = W("Initial");
        pStep->aiIFSBlockIDs.Append(2);
        // Twelve IDs are enough to make the writer break the list: nine on the first line, then
        // 10, 11, 12.
        for (int i = 1; i <= 12; ++i) pStep->aiElementBlockIDs.Append(i);
        pGeometry->AddStep(pStep);
        parser.AddBlock(pGeometry);

        WQFOstrixScalarBlock* pScalar = new WQFOstrixScalarBlock(&parser, 5);
        pScalar->SetName(W("Stress"));
        pScalar->SetSectionID(2);
        // This step has a time but no name, the geometry step a name but no time; the writer
        // leaves out the line for whichever is missing.
        WQFResultStepInfo* pResultStep = new WQFResultStepInfo;
        pResultStep->iStepNumber = 1;
        pResultStep->fStepTime = 0.25f;
        pResultStep->aiResultBlockIDs.Append(4);
        pScalar->AddStep(pResultStep);
        parser.AddBlock(pScalar);

        // Blocks are taken in the parser's order, not the order they were added: the result block
        // was added before the geometry, yet *OSTRIXGEOMETRY comes before *RESULTS in the text.
        for (int i = 0; i < parser.GetTotalNumBlocks(); ++i) ASSERT_TRUE(parser.GetBlock(i)->WriteBlock());
        // The file must be closed before it is read back below, or buffered text could be missing.
        ASSERT_TRUE(parser.CloseOutputFile());
    }
    // Blanks at the ends of polygon, element and broken list lines belong to the form. The face
    // set was given no name and still gets a %NAME line with empty quotes.
    const std::string sExpected =
        "*WQF-1.00\n"
        "\n"
        "*NODES 1\n"
        "0 0 0\n"
        "1.5 0 0\n"
        "1.5 2 0\n"
        "0 2 -0.25\n"
        "\n"
        "*INDEXEDFACESET 2\n"
        "%NODES #1\n"
        "%NAME \"\"\n"
        "%NO_ID\n"
        "%MAP_NODE_INDICES\n"
        "1 2 -3 \n"
        "3 4 -1 \n"
        "\n"
        "*ELEMENTS 3\n"
        "%NODES #1\n"
        "%NAME \"Plate\"\n"
        "%WITH_ID\n"
        "%MAP_NODE_INDICES\n"
        "%PART_ID 4\n"
        "%QUADS\n"
        "%DIRECTIONS #2\n"
        "21 1 2 3 4 \n"
        "\n"
        "*OSTRIXGEOMETRY 1\n"
        "%STEP 1\n"
        "%STEPNAME \"Initial\"\n"
        "%INDEXEDFACESET\n"
        "2\n"
        "%ELEMENTS\n"
        "1, 2, 3, 4, 5, 6, 7, 8, 9, \n"
        "10, 11, 12\n"
        "\n"
        "*RESULTS 4\n"
        "%NO_ID\n"
        "%DIMENSION 1\n"
        "%PER_NODE #1\n"
        "0.5\n"
        "-3\n"
        "\n"
        "*OSTRIXSCALAR 5\n"
        "%NAME \"Stress\"\n"
        "%SECTION_ID #2\n"
        "%STEP 1\n"
        "%STEPTIME 0.25\n"
        "4\n"
        "\n";
    EXPECT_EQ(sExpected, ReadText(sPath));

    // What was written reads back the same, with verification on.
    WQFParser parser(W(sPath));
    parser.SetSkipBlockVerification(false);
    ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
    WQFOstrixScalarBlock* pScalar = static_cast<WQFOstrixScalarBlock*>(parser.GetBlock(WQF_BLOCK_OSTRIXSCALAR, 5));
    ASSERT_TRUE(pScalar->ReadBlock());
    EXPECT_EQ(W("Stress"), pScalar->GetName());
    EXPECT_EQ(2, pScalar->GetSectionID());
    WQFOstrixGeometryBlock* pGeometry = static_cast<WQFOstrixGeometryBlock*>(parser.GetBlock(WQF_BLOCK_OSTRIXGEOMETRY, 1));
    ASSERT_TRUE(pGeometry->ReadBlock());
    EXPECT_EQ(12, pGeometry->GetNumElementBlocks(0));
    // No %STEPTIME was written for this step, so its time must read back as undefined rather than
    // 0.
    EXPECT_TRUE(WQIsUndefined(pGeometry->GetGeometryStep(0)->fStepTime));
    WQFElementBlock* pElements = static_cast<WQFElementBlock*>(parser.GetBlock(WQF_BLOCK_ELEMENTS, 3));
    ASSERT_TRUE(pElements->ReadBlock());
    EXPECT_EQ(21, pElements->GetElementID(0));
    EXPECT_EQ(2, pElements->GetElementGroup(0)->iDirectionsID);
    // The fourth node is 4 in the file and becomes index 3 again.
    EXPECT_EQ(3, pElements->GetElementGroup(0)->aiNodes[3]);
}

}  // namespace
