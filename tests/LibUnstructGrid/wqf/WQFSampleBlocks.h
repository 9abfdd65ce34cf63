/*
 * Builds the blocks through tables of functions: an entry pairs a header line with a function that
 * creates one block, fills it and adds it to the parser it is given. The tables hold no blocks
 * themselves, so the same entries can fill one parser after another. The blocks refer to each
 * other by ID and form one model: faces and elements name node block 1, results 5 and 6 map to
 * nodes 1 and elements 4, and step blocks list result blocks. Changing an ID therefore means
 * changing the header line and every block that names it.
 */
#pragma once

// A small model holding one block of every kind the legacy writers write from memory, and the
// text of the kinds they copy only from a parsed file: shared by the tests of foreign files and
// by the legacy fuzz target's seeds.

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "WQOLegacyAPIProperties.h"
#include "WQOLinAlgebra.h"
#include "WQOWQF2DPlotBlock.h"
#include "WQOWQFBlocks.h"
#include "WQOWQFCrossections.h"
#include "WQOWQFDirections.h"
#include "WQOWQFElementBlock.h"
#include "WQOWQFElementPropertiesBlock.h"
#include "WQOWQFIndexedFaceSetBlock.h"
#include "WQOWQFNodeBlock.h"
#include "WQOWQFOstrixGeometryBlock.h"
#include "WQOWQFOstrixStateInfoBlock.h"
#include "WQOWQFOstrixTransformationBlock.h"
#include "WQOWQFParser.h"
#include "WQOWQFPositionResultBlock.h"
#include "WQOWQFPropertiesBlock.h"
#include "WQOWQFResultBlock.h"
#include "WQOWQFResultStepBlock.h"
#include "WQOWQFSetBlock.h"
#include "WQOWQFTextureBlock.h"
#include "WQOWQFTransformationResultBlock.h"

namespace wqfsample {

// An array of the grid library holding the values.
template <class Array, class T>
Array ArrayOf(std::initializer_list<T> values)
{
    // The array type appears only as the return type, so the caller must name it, as in
    // ArrayOf<WQFloatArray>({0.5f, 0.25f}); the value type is deduced. Order and duplicates are
    // kept.
    Array a;
    for (T v : values) a.Append(v);
    return a;
}

// Puts a carriage return before every line feed, so "a\nb" becomes "a\r\nb". The input must have
// bare line feeds: a line that already ends in a carriage return would get a second one.
inline std::string ToCrLf(const std::string& sText)
{
    std::string s;
    for (char c : sText)
    {
        if (c == '\n') s += '\r';
        s += c;
    }
    return s;
}

// Makes a step whose state ID equals its number and which lists the block IDs in the given order,
// repeats included: Step(1, {6, 6}) has two entries. The step comes from new and the callers pass
// it straight on to AddStep.
inline WQFResultStepInfo* Step(int iNumber, std::initializer_list<int> blockIDs)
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
    // Block type and ID as they stand in the file, without the line end; the ID must match the one
    // the function gives its block.
    const char* szHeader;
    // Creates a new block on every call, so it can be used with several parsers, but only once for
    // each, or the parser would get the same type and ID twice.
    std::function<void(WQFParser*)> add;
};

// Every kind the ASCII writers write from memory, with lines that end in a blank or in ", "
// where the writers end them so.
inline const std::vector<BlockKind>& WrittenKinds()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The functions capture nothing and depend only on the parser passed in.
    static const std::vector<BlockKind> s_kinds = {
    {"*NODES 1",
     [](WQFParser* p) {
         auto* pNodes = new WQFNodeBlock(p, 1);
         pNodes->AllocateNodes(4, false);
         // Four nodes without IDs, from (0, 0, -1) to (3, 1.5, -1). Blocks 3 and 4 index them as 0
         // to 3, so fewer nodes would leave those indices without a target.
         for (int i = 0; i < 4; ++i) pNodes->AddNode(WQVector(i, 0.5 * i, -1), -1);
         p->AddBlock(pNodes);
     }},
    {"*NODES 2",
     [](WQFParser* p) {
         auto* pNodes = new WQFNodeBlock(p, 2);
         pNodes->AllocateNodes(3, true);
         // Unlike block 1, these nodes carry IDs, 50 to 52, so both variants of the node block are
         // written.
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
         // Two polygons with 3 + 4 = 7 node indices in all, and with IDs; the totals must follow
         // the arrays below.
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
         // Only the first ID is used, as there is one quad. The last argument names directions
         // block 17, which comes later in the table; -1 stands for no cross sections.
         pElements->AddElements(WQFEM_QUADS, aiQuad, 1, aiIDs, -1, 17);
         // Two beams, 0-1 and 1-2, with cross sections from block 16. They take IDs 21 and 22, so
         // 21 occurs in both groups of this block.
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
         // Repeating one ID gives a long list without needing eleven element blocks.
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
         // Gives -1, 0.25, 1.5 and 2.75: negative and fractional values that a float holds
         // exactly.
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
         // 21 and 22 are element IDs from block 4, to which this block maps.
         pVector->AddResult(WQVector(1, 2, 3), 21);
         pVector->AddResult(WQVector(-4, 0.5, 6), 22);
         p->AddBlock(pVector);
     }},
    {"*OSTRIXSCALAR 7",
     [](WQFParser* p) {
         auto* pSteps = new WQFOstrixScalarBlock(p, 7);
         pSteps->SetName(WQString(u"Stress"));
         pSteps->SetSectionID(2);
         // Twelve entries for the same result block, again for a long list.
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
         // The number of series is set before any series is addressed by its index.
         pSeries->SetNumSeries(2);
         pSeries->SetSeriesName(0, WQString(u"first"));
         pSeries->SetSeriesUnit(0, WQString(u"N"));
         pSeries->SetSeriesColor(1, WQFloatColor(0.25f, 0.5f, 1.0f));
         // Series 0 gets (0, 1.25), (0.5, 0.25) and (1, -0.75), while series 1 gets a single
         // point, so the series differ in length.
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
         // The second name contains the separator chosen above and the third is empty: the two
         // cases in which splitting a line at the separator can go wrong.
         const char16_t* aszNames[] = {u"t", u"x;y", u""};
         for (int v = 0; v < 3; ++v) pData->SetVariableName(v, WQString(aszNames[v]));
         pData->SetVariableType(0, 1);
         pData->SetVariableUnit(0, WQString(u"s"));
         for (int r = 0; r < 2; ++r)
         {
             // A row has to exist before its values are set, since SetVariableValue takes only the
             // variable and no row. Row 1 gets 0.25, 1.25 and 2.25.
             pData->AddRow();
             for (int v = 0; v < 3; ++v) pData->SetVariableValue(v, 0.25f * r + v);
         }
         p->AddBlock(pData);
     }},
    {"*INTERNALSTRING 12",
     [](WQFParser* p) {
         auto* pText = new WQFInternalStringBlock(p, 12);
         // The text is awkward on purpose for a line-based format: a line ending in a blank, one
         // that starts with % as keywords do and ends in a comma, and a line feed at the end.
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
             // The values 0 and 1.5 go with IDs 21 and 22, the element IDs used in block 4.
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
             // These results are allocated without IDs, so -1 is passed, unlike in block 13.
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
         // The count comes first, as the calls below address the sections by index.
         pSections->SetNumCrossections(2);
         pSections->SetType(0, 0);
         // The sections differ in type and in the number of parameters, seven here and two for
         // section 1, so a reader cannot assume one fixed length.
         pSections->SetParameters(ArrayOf<WQFloatArray>({1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f}), 0);
         pSections->SetEccentricities(WQVector(0, 0, 0), WQVector(4, 5, 6), WQVector(0, 0, 0), 0);
         pSections->SetOffsets(0.25f, -1.5f, 0);
         pSections->SetType(1, 1);
         pSections->SetParameters(ArrayOf<WQFloatArray>({0.5f, 0.25f}), 1);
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
         // Fills the first three columns only. The fourth stays 0 from the constructor except for
         // the 1 set below, which makes the matrix affine, with 5, 6, 7 in its last row.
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
         // The same state ID that the steps of the other blocks carry, as Step(1, ...) sets both
         // number and state to 1.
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
         // The blanks at both ends belong to the name and would be lost if it were trimmed.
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
         // One entry for each of the three elements of block 4, a quad and two beams; two of them
         // share property 5.
         const WQIntArray aiIDs = ArrayOf<WQIntArray>({3, 5, 5});
         pProperties->SetPropertyIDs(&aiIDs);
         p->AddBlock(pProperties);
     }},
    };
    return s_kinds;
}

// The kinds only binary files hold: a texture and a property group with a value of every type
// the block stores.
inline const std::vector<BlockKind>& BinaryOnlyKinds()
{
    // IDs 26 and 27 follow those of the text blocks 23 to 25, so the blocks of all the tables can
    // stand in one model without a clash.
    static const std::vector<BlockKind> s_kinds = {
    {"*TEXTURES 26",
     [](WQFParser* p) {
         auto* pTexture = new WQFTextureBlock(p, 26);
         pTexture->SetName(WQString(u"Checker"));
         pTexture->SetSize(2, 2);
         // 2 x 2 pixels of three bytes make 12; a change of size needs a new buffer length. The
         // buffer is handed to the texture and not deleted here. The largest value, 11 * 20 = 220,
         // still fits a byte.
         unsigned char* pubPixels = new unsigned char[12];
         for (int i = 0; i < 12; ++i) pubPixels[i] = static_cast<unsigned char>(i * 20);
         pTexture->SetPixels(pubPixels);
         p->AddBlock(pTexture);
     }},
    {"*PROPERTIES 27",
     [](WQFParser* p) {
         auto* pBlock = new WQFPropertiesBlock(p, 27);
         // The group is obtained from the block rather than created here, so filling it fills the
         // block. Each value below has its own property number, as a repeated one would address
         // the same property again.
         WQLegacyPropertyGroupAPI* pGroup = pBlock->GetPropertyGroup();
         pGroup->SetClassType(WQ_CT_VIEW_SETTINGS);
         pGroup->SetContext(0, 3);
         pGroup->SetInt(1, -5, false);
         pGroup->SetFloat(2, 0.5f, false);
         pGroup->SetBool(3, true, false);
         pGroup->SetVector(4, WQVector(0.5, 2, -3), false);
         WQMatrix4 m(0.0);
         // All sixteen entries differ, from 0 to 3.75, so a swapped row and column would show, and
         // each is exact in binary floating point.
         for (int k = 0; k < 16; ++k) m.v[k] = 0.25 * k;
         pGroup->SetMatrix(5, m, false);
         pGroup->SetString(6, WQString(u"abc"), false);
         pGroup->SetByteColor(7, WQByteColor(1, 128, 255), false);
         pGroup->SetResultID(8, WQResultID(4, 2), false);
         WQRGBAColor rgba;
         rgba.r = 0.25f;
         rgba.g = 0.5f;
         rgba.b = 0.75f;
         rgba.a = 1.0f;
         pGroup->SetRGBAColor(9, rgba, false);
         pGroup->SetPartItem(10, WQPartItem(1, 2, 3, 4, 5, 6), false);
         const unsigned char aubRaw[] = {9, 8, 7};
         pGroup->GetValue(11, false)->SetRawData(aubRaw, 3, WQ_PT_RAW);
         p->AddBlock(pBlock);
     }},
    };
    return s_kinds;
}

// The kinds whose writers copy only a block parsed from a file, as text.
inline constexpr char kParsedOnlyKinds[] =
    "*COLORS 23\n%WITH_ID\n7 255 0 0 \n9 0 128 255\n"
    "*MATERIALS 24\n%AMBIENT 0.1 0.2 0.3 \n%SHININESS 5\n%ALPHA 0.5\n"
    "*DESCRIPTION 25\n%BEGIN\nfirst line \n%second, line,\n%END\n";

// The first lines of the three blocks in the text above, in the same order; a changed name or ID
// there must be changed here too.
inline constexpr const char* kParsedOnlyHeaders[] = {"*COLORS 23", "*MATERIALS 24", "*DESCRIPTION 25"};

}  // namespace wqfsample
