// Legacy files written by other programs: ASCII files with CR LF line ends read exactly as the
// same files with LF ends, and element blocks with any node mapping keep their connectivity
// when copied into every form.
#include <functional>

#include "WQFBlockRoundTrip.h"
#include "WQOLinAlgebra.h"
#include "WQOWQF2DPlotBlock.h"
#include "WQOWQFColorBlock.h"
#include "WQOWQFCrossections.h"
#include "WQOWQFDirections.h"
#include "WQOWQFElementBlock.h"
#include "WQOWQFElementPropertiesBlock.h"
#include "WQOWQFIndexedFaceSetBlock.h"
#include "WQOWQFNodeBlock.h"
#include "WQOWQFOstrixGeometryBlock.h"
#include "WQOWQFOstrixStateInfoBlock.h"
#include "WQOWQFOstrixTransformationBlock.h"
#include "WQOWQFPositionResultBlock.h"
#include "WQOWQFResultBlock.h"
#include "WQOWQFResultStepBlock.h"
#include "WQOWQFSetBlock.h"
#include "WQOWQFTextureBlock.h"
#include "WQOWQFTransformationResultBlock.h"

namespace {

using wqftest::BinaryWriter;
using wqftest::Form;

std::string ToCrLf(const std::string& sText)
{
    std::string s;
    for (char c : sText)
    {
        if (c == '\n') s += '\r';
        s += c;
    }
    return s;
}

WQFResultStepInfo* Step(int iNumber, std::initializer_list<int> blockIDs)
{
    auto* pStep = new WQFResultStepInfo;
    pStep->iStepNumber = iNumber;
    pStep->iStateID = iNumber;
    for (int iID : blockIDs) pStep->aiResultBlockIDs.Append(iID);
    return pStep;
}

// One block kind of the model: the header line it is written with, and what adds it.
struct BlockKind
{
    const char* szHeader;
    std::function<void(WQFParser*)> add;
};

// Every kind the ASCII writers write from memory, with lines that end in a blank or in ", "
// where the writers end them so.
const BlockKind kKinds[] = {
    {"*NODES 1",
     [](WQFParser* p) {
         auto* pNodes = new WQFNodeBlock(p, 1);
         pNodes->AllocateNodes(4, false);
         for (int i = 0; i < 4; ++i) pNodes->AddNode(WQVector(i, 0.5 * i, -1), -1);
         p->AddBlock(pNodes);
     }},
    {"*NODES 2",
     [](WQFParser* p) {
         auto* pNodes = new WQFNodeBlock(p, 2);
         pNodes->AllocateNodes(3, true);
         for (int i = 0; i < 3; ++i) pNodes->AddNode(WQVector(0, i, 2), 50 + i);
         p->AddBlock(pNodes);
     }},
    {"*INDEXEDFACESET 3",
     [](WQFParser* p) {
         auto* pFaces = new WQFIndexedFaceSetBlock(p, 3);
         pFaces->SetNodeBlockID(1);
         pFaces->SetName(WQString(u"Skin"));
         pFaces->SetPartID(4);
         pFaces->SetColor(WQFloatColor(0.25f, 0.5f, 1.0f));
         pFaces->AllocatePolygons(2, 7, true);
         const int aiTri[] = {0, 1, 2};
         const int aiQuad[] = {0, 1, 2, 3};
         pFaces->AddPolygon(aiTri, 3, 70);
         pFaces->AddPolygon(aiQuad, 4, 71);
         p->AddBlock(pFaces);
     }},
    {"*ELEMENTS 4",
     [](WQFParser* p) {
         auto* pElements = new WQFElementBlock(p, 4);
         pElements->SetNodeBlockID(1);
         pElements->SetName(WQString(u"Plate"));
         pElements->SetPartID(4);
         const int aiQuad[] = {0, 1, 2, 3};
         const int aiBeams[] = {0, 1, 1, 2};
         const int aiIDs[] = {21, 22};
         pElements->AddElements(WQFEM_QUADS, aiQuad, 1, aiIDs, -1, 17);
         pElements->AddElements(WQFEM_BEAMS, aiBeams, 2, aiIDs, 16, 17);
         p->AddBlock(pElements);
     }},
    {"*OSTRIXGEOMETRY 1",
     [](WQFParser* p) {
         auto* pGeometry = new WQFOstrixGeometryBlock(p, 1);
         pGeometry->SetName(WQString(u"Model"));
         auto* pStep = new WQFOstrixGeometryStep;
         pStep->iStepNumber = 1;
         pStep->iStateID = 1;
         pStep->sStepName = WQString(u"first");
         pStep->fStepTime = 0.5f;
         pStep->aiIFSBlockIDs.Append(3);
         for (int i = 0; i < 11; ++i) pStep->aiElementBlockIDs.Append(4);
         pGeometry->AddStep(pStep);
         p->AddBlock(pGeometry);
     }},
    {"*RESULTS 5",
     [](WQFParser* p) {
         auto* pScalar = new WQFResultBlock(p, 5);
         pScalar->SetMapping(WQF_RESULTS_PER_NODE);
         pScalar->SetMapToBlockID(1);
         pScalar->AllocateResults(4, false, false);
         for (int i = 0; i < 4; ++i) pScalar->AddResult(1.25f * i - 1, -1);
         p->AddBlock(pScalar);
     }},
    {"*RESULTS 6",
     [](WQFParser* p) {
         auto* pVector = new WQFResultBlock(p, 6);
         pVector->SetDimension(3);
         pVector->SetMapping(WQF_RESULTS_PER_ELEMENT);
         pVector->SetMapToBlockID(4);
         pVector->AllocateResults(2, true, false);
         pVector->AddResult(WQVector(1, 2, 3), 21);
         pVector->AddResult(WQVector(-4, 0.5, 6), 22);
         p->AddBlock(pVector);
     }},
    {"*OSTRIXSCALAR 7",
     [](WQFParser* p) {
         auto* pSteps = new WQFOstrixScalarBlock(p, 7);
         pSteps->SetName(WQString(u"Stress"));
         pSteps->SetSectionID(2);
         pSteps->AddStep(Step(1, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}));
         p->AddBlock(pSteps);
     }},
    {"*OSTRIXVECTOR 8",
     [](WQFParser* p) {
         auto* pSteps = new WQFOstrixVectorBlock(p, 8);
         pSteps->SetName(WQString(u"Velocity"));
         pSteps->AddStep(Step(1, {6}));
         p->AddBlock(pSteps);
     }},
    {"*OSTRIXDISPLACEMENT 9",
     [](WQFParser* p) {
         auto* pSteps = new WQFOstrixDisplacementBlock(p, 9);
         pSteps->SetRelative(true);
         pSteps->AddStep(Step(1, {6, 6}));
         p->AddBlock(pSteps);
     }},
    {"*2DPLOTSERIES 10",
     [](WQFParser* p) {
         auto* pSeries = new WQF2DPlotSeriesBlock(p, 10);
         pSeries->SetName(WQString(u"Plot"));
         pSeries->SetXAxisName(WQString(u"time"));
         pSeries->SetAxisValue(WQF_XAXIS_MIN, -5.0f);
         pSeries->SetNumSeries(2);
         pSeries->SetSeriesName(0, WQString(u"first"));
         pSeries->SetSeriesUnit(0, WQString(u"N"));
         pSeries->SetSeriesColor(1, WQFloatColor(0.25f, 0.5f, 1.0f));
         for (int i = 0; i < 3; ++i) pSeries->AddPoint(0, 0.5f * i, 1.25f - i);
         pSeries->AddPoint(1, 10.0f, -2.0f);
         p->AddBlock(pSeries);
     }},
    {"*2DPLOTDATA 11",
     [](WQFParser* p) {
         auto* pData = new WQF2DPlotDataBlock(p, 11);
         pData->SetName(WQString(u"Table"));
         pData->SetSeparator(u';');
         pData->SetNumVariables(3);
         const char16_t* aszNames[] = {u"t", u"x;y", u""};
         for (int v = 0; v < 3; ++v) pData->SetVariableName(v, WQString(aszNames[v]));
         pData->SetVariableType(0, 1);
         pData->SetVariableUnit(0, WQString(u"s"));
         for (int r = 0; r < 2; ++r)
         {
             pData->AddRow();
             for (int v = 0; v < 3; ++v) pData->SetVariableValue(v, 0.25f * r + v);
         }
         p->AddBlock(pData);
     }},
    {"*INTERNALSTRING 12",
     [](WQFParser* p) {
         auto* pText = new WQFInternalStringBlock(p, 12);
         pText->SetText(WQString(u"first line \n%second, line,\n"));
         p->AddBlock(pText);
     }},
    {"*POSITIONRESULTS 13",
     [](WQFParser* p) {
         auto* pScalars = new WQFPositionResultBlock(p, 13);
         pScalars->SetMapToBlockID(4);
         pScalars->SetMapToType(1);
         pScalars->SetMappingType(WQF_ITEMREFERENCE_ID);
         pScalars->SetGlobalResults(false);
         pScalars->AllocateResults(2, true, true);
         for (int i = 0; i < 2; ++i)
         {
             pScalars->SetPosition(i, WQVector(i, 0.5 * i, -1));
             pScalars->SetScalarResult(i, 1.5f * i, 21 + i);
         }
         p->AddBlock(pScalars);
     }},
    {"*POSITIONRESULTS 14",
     [](WQFParser* p) {
         auto* pVectors = new WQFPositionResultBlock(p, 14);
         pVectors->SetDimension(3);
         pVectors->SetMapToBlockID(4);
         pVectors->SetMapToType(1);
         pVectors->SetVectorColor(WQByteColor(10, 20, 30));
         pVectors->SetScalingFactor(2.0f);
         pVectors->AllocateResults(2, false, true);
         for (int i = 0; i < 2; ++i)
         {
             pVectors->SetPosition(i, WQVector(1, 2, 3 + i));
             pVectors->SetVectorResult(i, WQVector(0, -1, 0.25 * i), -1);
             pVectors->SetVectorType(i, i == 0 ? 1 : 101);
         }
         p->AddBlock(pVectors);
     }},
    {"*OSTRIXPOSITIONRESULT 15",
     [](WQFParser* p) {
         auto* pSteps = new WQFOstrixPositionResultBlock(p, 15);
         pSteps->SetName(WQString(u"Probes"));
         pSteps->SetDescriptionText(WQString(u"at the gauges"));
         pSteps->SetResultID(12);
         pSteps->AddStep(Step(1, {5, 6}));
         p->AddBlock(pSteps);
     }},
    {"*CROSSECTIONS 16",
     [](WQFParser* p) {
         auto* pSections = new WQFCrossections(p, 16);
         pSections->SetNumCrossections(2);
         pSections->SetType(0, 0);
         pSections->SetParameters(wqftest::ArrayOf<WQFloatArray>({1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f}), 0);
         pSections->SetEccentricities(WQVector(0, 0, 0), WQVector(4, 5, 6), WQVector(0, 0, 0), 0);
         pSections->SetOffsets(0.25f, -1.5f, 0);
         pSections->SetType(1, 1);
         pSections->SetParameters(wqftest::ArrayOf<WQFloatArray>({0.5f, 0.25f}), 1);
         p->AddBlock(pSections);
     }},
    {"*DIRECTIONS 17",
     [](WQFParser* p) {
         auto* pDirections = new WQFDirections(p, 17);
         pDirections->SetNumDirections(2);
         pDirections->SetDirection(0, WQVector(1, 0, 0));
         pDirections->SetDirection(1, WQVector(-0.25, 0, 2));
         p->AddBlock(pDirections);
     }},
    {"*TRANSFORMATIONRESULT 18",
     [](WQFParser* p) {
         auto* pMatrix = new WQFTransformationResultBlock(p, 18);
         pMatrix->SetElementBlockID(4);
         WQMatrix4 m(0.0);
         const double adRows[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {5, 6, 7}};
         for (int r = 0; r < 4; ++r)
             for (int c = 0; c < 3; ++c) m[r][c] = adRows[r][c];
         m[3][3] = 1.0;
         pMatrix->SetMatrix(m);
         p->AddBlock(pMatrix);
     }},
    {"*OSTRIXTRANSFORMATION 19",
     [](WQFParser* p) {
         auto* pSteps = new WQFOstrixTransformationBlock(p, 19);
         pSteps->AddStep(Step(1, {18}));
         p->AddBlock(pSteps);
     }},
    {"*OSTRIXSTATEINFO 20",
     [](WQFParser* p) {
         auto* pStates = new WQFOstrixStateInfoBlock(p, 20);
         auto* pInfo = new WQFOstrixStateInfo;
         pInfo->iStateID = 1;
         pInfo->iStep = 1;
         pInfo->sName = WQString(u"Load 1");
         pInfo->fReferenceValue = 0.5f;
         pStates->AddStateInfo(pInfo);
         p->AddBlock(pStates);
     }},
    {"*SET 21",
     [](WQFParser* p) {
         auto* pSet = new WQFSetBlock(p, 21);
         pSet->SetName(WQString(u" Skin "));
         pSet->SetSetID(3);
         const int aiItems[] = {0, 1};
         pSet->AddItems(aiItems, 2, 4);
         p->AddBlock(pSet);
     }},
    {"*ELEMENTPROPERTIES 22",
     [](WQFParser* p) {
         auto* pProperties = new WQFElementPropertiesBlock(p, 22);
         pProperties->SetName(WQString(u"Props"));
         pProperties->SetElementBlockID(4);
         const WQIntArray aiIDs = wqftest::ArrayOf<WQIntArray>({3, 5, 5});
         pProperties->SetPropertyIDs(&aiIDs);
         p->AddBlock(pProperties);
     }},
};

// The kinds whose writers copy only a block parsed from a file, as text.
const char kParsedOnlyKinds[] =
    "*COLORS 23\n%WITH_ID\n7 255 0 0 \n9 0 128 255\n"
    "*MATERIALS 24\n%AMBIENT 0.1 0.2 0.3 \n%SHININESS 5\n%ALPHA 0.5\n"
    "*DESCRIPTION 25\n%BEGIN\nfirst line \n%second, line,\n%END\n";

const char* const kParsedOnlyHeaders[] = {"*COLORS 23", "*MATERIALS 24", "*DESCRIPTION 25"};

class WQFForeignFilesTest : public wqftest::WQFBlockTest
{
protected:
    // Writes every block of a parsed file into a new file of the form, through a writer that
    // holds the same blocks (so that they find the blocks they refer to); the text of the file.
    // A step block of position results read from a file keeps its steps apart from those it
    // writes, and is left out.
    std::string Copy(WQFParser* pSource, Form form, const std::string& sName)
    {
        const std::string sPath = Path(sName);
        {
            WQFParser writer(W(""));
            writer.SetOutputFileName(W(sPath));
            EXPECT_TRUE(writer.CreateOutputFile(form != Form::Ascii, form == Form::Compressed));
            for (int i = 0; i < pSource->GetTotalNumBlocks(); ++i)
            {
                if (pSource->GetBlock(i)->GetBlockType() != WQF_BLOCK_OSTRIXPOSITIONRESULT)
                {
                    EXPECT_TRUE(writer.AddBlock(pSource->GetBlock(i)));
                }
            }
            for (int i = 0; i < writer.GetTotalNumBlocks(); ++i)
                EXPECT_TRUE(writer.GetBlock(i)->WriteBlock()) << writer.GetBlock(i)->GetDescription().AsMultiByte()
                                                              << AllMessages();
            EXPECT_TRUE(writer.CloseOutputFile());
        }
        for (int i = 0; i < pSource->GetTotalNumBlocks(); ++i) pSource->GetBlock(i)->SetParser(pSource);
        return ReadText(sPath);
    }

    // Parses with verification and reads every block; null (with a failed expectation) otherwise.
    std::unique_ptr<WQFParser> ParseAndReadAll(const std::string& sPath)
    {
        std::unique_ptr<WQFParser> pParser = ParsedFile(sPath, true);
        EXPECT_TRUE(pParser) << AllMessages();
        if (!pParser) return nullptr;
        for (int i = 0; i < pParser->GetTotalNumBlocks(); ++i)
        {
            WQFBlock* pBlock = pParser->GetBlock(i);
            EXPECT_TRUE(pBlock->ReadBlock() && pBlock->VerifyBlock()) << pBlock->GetDescription().AsMultiByte()
                                                                      << AllMessages();
        }
        return pParser;
    }
};

TEST_F(WQFForeignFilesTest, CrLfFileOfEveryWrittenBlockKindReadsAsTheLfFile)
{
    const std::string sLfPath = WriteBlocks(Form::Ascii, [](WQFParser* pParser) {
        for (const BlockKind& kind : kKinds) kind.add(pParser);
    });
    const std::string sLf = ReadText(sLfPath) + kParsedOnlyKinds;
    for (const BlockKind& kind : kKinds)
        ASSERT_NE(std::string::npos, sLf.find(std::string(kind.szHeader) + "\n")) << kind.szHeader;
    // The writers do end lines in a blank and in ", ".
    ASSERT_NE(std::string::npos, sLf.find(" \n"));
    ASSERT_NE(std::string::npos, sLf.find(", \n"));
    WriteText(Path("lf.wqf"), sLf);
    WriteText(Path("crlf.wqf"), ToCrLf(sLf));

    std::unique_ptr<WQFParser> pLf = ParseAndReadAll(Path("lf.wqf"));
    std::unique_ptr<WQFParser> pCrLf = ParseAndReadAll(Path("crlf.wqf"));
    ASSERT_TRUE(pLf && pCrLf);
    EXPECT_TRUE(Messages().empty()) << AllMessages();
    ASSERT_EQ(pLf->GetTotalNumBlocks(), pCrLf->GetTotalNumBlocks());
    for (int i = 0; i < pLf->GetTotalNumBlocks(); ++i)
    {
        WQFBlock* pExpected = pLf->GetBlock(i);
        WQFBlock* pActual = pCrLf->GetBlock(i);
        SCOPED_TRACE(pExpected->GetDescription().AsMultiByte());
        EXPECT_EQ(pExpected->GetDescription(), pActual->GetDescription());
        EXPECT_EQ(pExpected->GetNumItems(), pActual->GetNumItems());
    }

    // What each reading holds, written out again block by block.
    const std::string sFromLf = Copy(pLf.get(), Form::Ascii, "from_lf.wqf");
    const std::string sFromCrLf = Copy(pCrLf.get(), Form::Ascii, "from_crlf.wqf");
    std::vector<std::string> asHeaders;
    for (const BlockKind& kind : kKinds)
        if (std::string(kind.szHeader) != "*OSTRIXPOSITIONRESULT 15") asHeaders.push_back(kind.szHeader);
    for (const char* szHeader : kParsedOnlyHeaders) asHeaders.push_back(szHeader);
    for (const std::string& sHeader : asHeaders)
    {
        SCOPED_TRACE(sHeader);
        const std::string sExpected = BlockText(Path("from_lf.wqf"), sHeader);
        ASSERT_EQ(0u, sExpected.find(sHeader + "\n")) << sExpected;
        EXPECT_EQ(sExpected, BlockText(Path("from_crlf.wqf"), sHeader));
    }
    EXPECT_EQ(sFromLf, sFromCrLf);
    EXPECT_EQ(std::string::npos, sFromCrLf.find('\r'));

    // The block left out of the copies, compared as read.
    auto* pExpected = static_cast<WQFOstrixPositionResultBlock*>(pLf->GetBlock(WQF_BLOCK_OSTRIXPOSITIONRESULT, 15));
    auto* pActual = static_cast<WQFOstrixPositionResultBlock*>(pCrLf->GetBlock(WQF_BLOCK_OSTRIXPOSITIONRESULT, 15));
    ASSERT_TRUE(pExpected && pActual);
    EXPECT_EQ(W("Probes"), pActual->GetName());
    EXPECT_EQ(W("at the gauges"), pActual->GetDescriptionText());
    EXPECT_EQ(12, pActual->GetResultID());
    ASSERT_EQ(1, pActual->GetNumFileSteps());
    const WQIntArray& aiIDs = pActual->GetFileStep(0)->aiResultBlockIDs;
    ASSERT_EQ(2, aiIDs.GetNumItems());
    EXPECT_EQ(5, aiIDs[0]);
    EXPECT_EQ(6, aiIDs[1]);
    EXPECT_EQ(pExpected->GetFileStep(0)->iStepNumber, pActual->GetFileStep(0)->iStepNumber);
}

TEST_F(WQFForeignFilesTest, CrLfLinesEndingInABlankOrACommaGainNoValue)
{
    const std::string sNodes = "*WQF-1.00\n*NODES 1\n0 0 0\n1 0 0\n0 1 0\n";
    struct Case
    {
        const char* szName;
        std::string sText;
        std::function<void(WQFParser*)> check;
    };
    const Case cases[] = {
        {"face set", sNodes + "*INDEXEDFACESET 2\n%NODES #1\n%NAME \"Skin\"\n%NO_ID\n%MAP_NODE_INDICES\n1 2 -3 \n",
         [this](WQFParser* p) {
             auto* pFaces = ReadBack<WQFIndexedFaceSetBlock>(p, WQF_BLOCK_INDEXEDFACESET, 2);
             ASSERT_NE(nullptr, pFaces);
             EXPECT_EQ(W("Skin"), pFaces->GetName());
             ASSERT_EQ(1, pFaces->GetNumPolygons());
             ASSERT_EQ(3, pFaces->GetNumConnects());
             for (int i = 0; i < 3; ++i) EXPECT_EQ(i, pFaces->GetConnects()[i]);
         }},
        {"comma list", "*WQF-1.00\n*OSTRIXSCALAR 4\n%STEP 1\n11, \n12\n",
         [this](WQFParser* p) {
             auto* pSteps = ReadBack<WQFOstrixScalarBlock>(p, WQF_BLOCK_OSTRIXSCALAR, 4);
             ASSERT_NE(nullptr, pSteps);
             ASSERT_EQ(1, pSteps->GetNumSteps());
             const WQIntArray& aiIDs = pSteps->GetResultStep(0)->aiResultBlockIDs;
             ASSERT_EQ(2, aiIDs.GetNumItems());
             EXPECT_EQ(11, aiIDs[0]);
             EXPECT_EQ(12, aiIDs[1]);
         }},
        {"cross-section parameters", "*WQF-1.00\n*CROSSECTIONS 1\n%TYPE PIPE\n0.500000 0.250000 \n",
         [this](WQFParser* p) {
             auto* pSections = ReadBack<WQFCrossections>(p, WQF_BLOCK_CROSSECTIONS, 1);
             ASSERT_NE(nullptr, pSections);
             ASSERT_EQ(1, pSections->GetNumCrossections());
             const WQFloatArray& afParameters = pSections->GetCrossection(0).afParameters;
             ASSERT_EQ(2, afParameters.GetNumItems());
             EXPECT_EQ(0.5f, afParameters[0]);
             EXPECT_EQ(0.25f, afParameters[1]);
         }},
    };
    for (const Case& c : cases)
    {
        for (const bool bVerify : {false, true})
        {
            SCOPED_TRACE(std::string(c.szName) + (bVerify ? ", verified" : ""));
            ClearMessages();
            WriteText(Path("crlf.wqf"), ToCrLf(c.sText));
            std::unique_ptr<WQFParser> pParser = ParsedFile(Path("crlf.wqf"), bVerify);
            ASSERT_TRUE(pParser) << AllMessages();
            c.check(pParser.get());
            EXPECT_TRUE(Messages().empty()) << AllMessages();
        }
    }
}

TEST_F(WQFForeignFilesTest, ElementNodeMappingsSurviveACopyInEveryForm)
{
    // A binary element block with a full header, as another writer makes it: one beam whose
    // file values are given, over a node block of three nodes, with or without node IDs.
    struct Case
    {
        int iMapping;
        bool bNodeIDs;
        int aiFile[2];
        int aiHeld[2];
    };
    const Case cases[] = {
        {0, true, {1, 2}, {0, 1}},     {1, false, {11, 12}, {11, 12}}, {255, true, {11, 12}, {11, 12}},
        {255, false, {2, 3}, {1, 2}},  {7, false, {1, 2}, {0, 1}},     {7, true, {2, 3}, {1, 2}},
        {-4, false, {3, 1}, {2, 0}},   {1000, true, {1, 3}, {0, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mapping " + std::to_string(c.iMapping) + (c.bNodeIDs ? ", node IDs" : ""));
        const std::string sPath = BinaryFixture("mapped.wqf", false, false, [&](BinaryWriter& w) {
            w.Int(1001).Int(1).Int(16).Int(c.bNodeIDs ? 48 : 36).Int(c.bNodeIDs ? 1 : 0).Int(3);
            for (int i = 0; i < 3; ++i)
            {
                if (c.bNodeIDs) w.Int(11 + i);
                w.Float(float(i)).Float(0.0f).Float(0.0f);
            }
            w.Int(-999);
            w.Int(1007).Int(2).Int(124).Int(28).Int(1).C80("beam").Float(-1).Float(-1).Float(-1).Int(0).Int(1);
            w.Int(1).Int(-1).Int(c.iMapping);
            w.Int(20).Int(1).Int(1).Int(-1).Int(-1).Int(c.aiFile[0]).Int(c.aiFile[1]).Int(-999);
        });
        std::unique_ptr<WQFParser> pSource = ParsedFile(sPath);
        ASSERT_TRUE(pSource) << AllMessages();
        auto* pElements = ReadBack<WQFElementBlock>(pSource.get(), WQF_BLOCK_ELEMENTS, 2);
        ASSERT_TRUE(pElements && ReadBack<WQFNodeBlock>(pSource.get(), WQF_BLOCK_NODES, 1));
        EXPECT_EQ(c.iMapping, pElements->GetNodeMapping());
        for (int v = 0; v < 2; ++v) EXPECT_EQ(c.aiHeld[v], pElements->GetElementGroup(0)->aiNodes[v]);

        for (Form form : wqftest::kAllForms)
        {
            SCOPED_TRACE(wqftest::FormName(form));
            ClearMessages();
            const std::string sCopy = Copy(pSource.get(), form, std::string("copy_") + wqftest::FormName(form) + ".wqf");
            std::unique_ptr<WQFParser> pCopy = ParsedFile(Path(std::string("copy_") + wqftest::FormName(form) + ".wqf"));
            ASSERT_TRUE(pCopy) << AllMessages();
            auto* pCopied = ReadBack<WQFElementBlock>(pCopy.get(), WQF_BLOCK_ELEMENTS, 2);
            ASSERT_NE(nullptr, pCopied);
            ASSERT_EQ(2, pCopied->GetNumElementNodes());
            for (int v = 0; v < 2; ++v) EXPECT_EQ(c.aiHeld[v], pCopied->GetElementGroup(0)->aiNodes[v]) << sCopy;
            EXPECT_TRUE(Messages().empty()) << AllMessages();
        }
    }
}

}  // namespace
