// The legacy WQF reader over arbitrary bytes: parse the file, read every block, describe, verify,
// free and read it again, write every read block into a new file of the same form and take that
// file apart the same way.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <clocale>
#include <unistd.h>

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
#include "WQOWQFResultBlock.h"
#include "WQOWQFResultStepBlock.h"
#include "WQOWQFSetBlock.h"
#include "WQOWQFTextureBlock.h"
#include "WQOWQFTransformationResultBlock.h"
#include "rvkConsole.h"

namespace {

[[noreturn]] void escaped(const char* type, const char* what)
{
    std::fprintf(stderr, "fuzz: %s escaped the legacy reader: %s\n", type, what);
    std::abort();
}

// A failed assertion (a plain std::logic_error) is a refusal; any other exception is a fault.
template <typename F>
bool guarded(F&& call)
{
    try
    {
        return call();
    }
    catch (const std::logic_error& e)
    {
        if (typeid(e) != typeid(std::logic_error)) escaped(typeid(e).name(), e.what());
    }
    catch (const std::exception& e)
    {
        escaped(typeid(e).name(), e.what());
    }
    catch (...)
    {
        escaped("an exception of unknown type", "");
    }
    return false;
}

WQString Name(const std::string& s) { return WQString(s.c_str()); }

// Parses the file and reads every block twice (describe, verify and free in between); the blocks
// read, in store order. Null when the file is refused.
std::unique_ptr<WQFParser> ParseAndRead(const std::string& sPath, std::vector<WQFBlock*>* papRead)
{
    std::unique_ptr<WQFParser> pParser(new WQFParser(Name(sPath)));
    pParser->SetSkipBlockVerification(true);
    if (!guarded([&] { return pParser->ParseFile(nullptr); })) return pParser;
    for (int i = 0; i < pParser->GetTotalNumBlocks(); ++i)
    {
        WQFBlock* pBlock = pParser->GetBlock(i);
        if (!pBlock) continue;
        const bool bRead = guarded([&] {
            if (!pBlock->ReadBlock()) return false;
            pBlock->GetDescription();
            pBlock->GetNumItems();
            pBlock->VerifyBlock();
            pBlock->FreeData();
            return pBlock->ReadBlock();
        });
        if (bRead) papRead->push_back(pBlock);
    }
    return pParser;
}

// Writes the blocks into a new file of the parsed file's form (the writer writes this machine's
// byte order), through a writer that holds them all so that they find the blocks they refer to.
void WriteBack(WQFParser* pSource, const std::vector<WQFBlock*>& apBlocks, const std::string& sPath)
{
    {
        WQFParser writer(Name(""));
        writer.SetOutputFileName(Name(sPath));
        if (guarded([&] { return writer.CreateOutputFile(!pSource->IsAsciiFile(), pSource->IsCompressed()); }))
        {
            for (WQFBlock* pBlock : apBlocks) writer.AddBlock(pBlock);
            for (int i = 0; i < writer.GetTotalNumBlocks(); ++i)
                guarded([&] { return writer.GetBlock(i)->WriteBlock(); });
            guarded([&] { return writer.CloseOutputFile(); });
        }
    }
    for (WQFBlock* pBlock : apBlocks) pBlock->SetParser(pSource);
}

void TakeApart(const std::string& sPath, const std::string& sCopyPath)
{
    std::vector<WQFBlock*> apRead;
    std::unique_ptr<WQFParser> pParser = ParseAndRead(sPath, &apRead);
    if (apRead.empty()) return;
    WriteBack(pParser.get(), apRead, sCopyPath);
    std::vector<WQFBlock*> apCopy;
    ParseAndRead(sCopyPath, &apCopy);
}

std::string ScratchPath(const char* szName)
{
    const char* szDir = std::getenv("TMPDIR");
    return std::string(szDir && *szDir ? szDir : "/tmp") + "/tov-fuzz-" + std::to_string(::getpid()) + "-" + szName;
}

void WriteBytes(const std::string& sPath, const void* pData, size_t iSize)
{
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(pData), static_cast<std::streamsize>(iSize));
}

std::string ReadBytes(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- seeds: valid files of many block kinds in every form ----

WQFResultStepInfo* Step(int iNumber, std::initializer_list<int> blockIDs)
{
    auto* pStep = new WQFResultStepInfo;
    pStep->iStepNumber = iNumber;
    pStep->iStateID = iNumber;
    for (int iID : blockIDs) pStep->aiResultBlockIDs.Append(iID);
    return pStep;
}

template <class Array, class T>
Array ArrayOf(std::initializer_list<T> values)
{
    Array a;
    for (T v : values) a.Append(v);
    return a;
}

// Every kind the writers write from memory; texture blocks only in binary files. bWholeWords
// leaves out the internal string, whose text is not a whole number of 4-byte words.
void AddModel(WQFParser* p, bool bBinary, bool bWholeWords)
{
    auto* pNodes = new WQFNodeBlock(p, 1);
    pNodes->AllocateNodes(4, false);
    for (int i = 0; i < 4; ++i) pNodes->AddNode(WQVector(i, 0.5 * i, -1), -1);
    p->AddBlock(pNodes);

    auto* pIdNodes = new WQFNodeBlock(p, 2);
    pIdNodes->AllocateNodes(3, true);
    for (int i = 0; i < 3; ++i) pIdNodes->AddNode(WQVector(0, i, 2), 50 + i);
    p->AddBlock(pIdNodes);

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

    auto* pElements = new WQFElementBlock(p, 4);
    pElements->SetNodeBlockID(1);
    pElements->SetName(WQString(u"Plate"));
    pElements->SetPartID(4);
    const int aiBeams[] = {0, 1, 1, 2};
    const int aiIDs[] = {21, 22};
    pElements->AddElements(WQFEM_QUADS, aiQuad, 1, aiIDs, -1, 17);
    pElements->AddElements(WQFEM_BEAMS, aiBeams, 2, aiIDs, 16, 17);
    p->AddBlock(pElements);

    auto* pGeometry = new WQFOstrixGeometryBlock(p, 1);
    pGeometry->SetName(WQString(u"Model"));
    auto* pGeoStep = new WQFOstrixGeometryStep;
    pGeoStep->iStepNumber = 1;
    pGeoStep->iStateID = 1;
    pGeoStep->sStepName = WQString(u"first");
    pGeoStep->fStepTime = 0.5f;
    pGeoStep->aiIFSBlockIDs.Append(3);
    pGeoStep->aiElementBlockIDs.Append(4);
    pGeometry->AddStep(pGeoStep);
    p->AddBlock(pGeometry);

    auto* pScalar = new WQFResultBlock(p, 5);
    pScalar->SetMapping(WQF_RESULTS_PER_NODE);
    pScalar->SetMapToBlockID(1);
    pScalar->AllocateResults(4, false, false);
    for (int i = 0; i < 4; ++i) pScalar->AddResult(1.25f * i - 1, -1);
    p->AddBlock(pScalar);

    auto* pVector = new WQFResultBlock(p, 6);
    pVector->SetDimension(3);
    pVector->SetMapping(WQF_RESULTS_PER_ELEMENT);
    pVector->SetMapToBlockID(4);
    pVector->AllocateResults(2, true, false);
    pVector->AddResult(WQVector(1, 2, 3), 21);
    pVector->AddResult(WQVector(-4, 0.5, 6), 22);
    p->AddBlock(pVector);

    auto* pScalarSteps = new WQFOstrixScalarBlock(p, 7);
    pScalarSteps->SetName(WQString(u"Stress"));
    pScalarSteps->SetSectionID(2);
    pScalarSteps->AddStep(Step(1, {5, 5, 5}));
    pScalarSteps->AddStep(Step(2, {5}));
    p->AddBlock(pScalarSteps);

    auto* pVectorSteps = new WQFOstrixVectorBlock(p, 8);
    pVectorSteps->SetName(WQString(u"Velocity"));
    pVectorSteps->AddStep(Step(1, {6}));
    p->AddBlock(pVectorSteps);

    auto* pDisplacements = new WQFOstrixDisplacementBlock(p, 9);
    pDisplacements->SetRelative(true);
    pDisplacements->AddStep(Step(1, {6, 6}));
    p->AddBlock(pDisplacements);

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

    if (!bWholeWords)
    {
        auto* pText = new WQFInternalStringBlock(p, 12);
        pText->SetText(WQString(u"first line \n%second, line,\n"));
        p->AddBlock(pText);
    }

    auto* pPositions = new WQFPositionResultBlock(p, 13);
    pPositions->SetMapToBlockID(4);
    pPositions->SetMapToType(1);
    pPositions->SetMappingType(WQF_ITEMREFERENCE_ID);
    pPositions->SetGlobalResults(false);
    pPositions->AllocateResults(2, true, true);
    for (int i = 0; i < 2; ++i)
    {
        pPositions->SetPosition(i, WQVector(i, 0.5 * i, -1));
        pPositions->SetScalarResult(i, 1.5f * i, 21 + i);
    }
    p->AddBlock(pPositions);

    auto* pArrows = new WQFPositionResultBlock(p, 14);
    pArrows->SetDimension(3);
    pArrows->SetMapToBlockID(4);
    pArrows->SetMapToType(1);
    pArrows->SetVectorColor(WQByteColor(10, 20, 30));
    pArrows->SetScalingFactor(2.0f);
    pArrows->AllocateResults(2, false, true);
    for (int i = 0; i < 2; ++i)
    {
        pArrows->SetPosition(i, WQVector(1, 2, 3 + i));
        pArrows->SetVectorResult(i, WQVector(0, -1, 0.25 * i), -1);
        pArrows->SetVectorType(i, i == 0 ? 1 : 101);
    }
    p->AddBlock(pArrows);

    auto* pPositionSteps = new WQFOstrixPositionResultBlock(p, 15);
    pPositionSteps->SetName(WQString(u"Probes"));
    pPositionSteps->SetDescriptionText(WQString(u"at the gauges"));
    pPositionSteps->SetResultID(12);
    pPositionSteps->AddStep(Step(1, {5, 6}));
    p->AddBlock(pPositionSteps);

    auto* pSections = new WQFCrossections(p, 16);
    pSections->SetNumCrossections(2);
    pSections->SetType(0, 0);
    pSections->SetParameters(ArrayOf<WQFloatArray>({1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f}), 0);
    pSections->SetEccentricities(WQVector(0, 0, 0), WQVector(4, 5, 6), WQVector(0, 0, 0), 0);
    pSections->SetOffsets(0.25f, -1.5f, 0);
    pSections->SetType(1, 1);
    pSections->SetParameters(ArrayOf<WQFloatArray>({0.5f, 0.25f}), 1);
    p->AddBlock(pSections);

    auto* pDirections = new WQFDirections(p, 17);
    pDirections->SetNumDirections(2);
    pDirections->SetDirection(0, WQVector(1, 0, 0));
    pDirections->SetDirection(1, WQVector(-0.25, 0, 2));
    p->AddBlock(pDirections);

    auto* pMatrix = new WQFTransformationResultBlock(p, 18);
    pMatrix->SetElementBlockID(4);
    WQMatrix4 m(0.0);
    const double adRows[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {5, 6, 7}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = adRows[r][c];
    m[3][3] = 1.0;
    pMatrix->SetMatrix(m);
    p->AddBlock(pMatrix);

    auto* pMotions = new WQFOstrixTransformationBlock(p, 19);
    pMotions->AddStep(Step(1, {18}));
    p->AddBlock(pMotions);

    auto* pStates = new WQFOstrixStateInfoBlock(p, 20);
    for (int i = 1; i <= 2; ++i)
    {
        auto* pInfo = new WQFOstrixStateInfo;
        pInfo->iStateID = i;
        pInfo->iStep = i;
        pInfo->sName = WQString(u"Load");
        pInfo->fReferenceValue = 0.5f * i;
        pStates->AddStateInfo(pInfo);
    }
    p->AddBlock(pStates);

    auto* pSet = new WQFSetBlock(p, 21);
    pSet->SetName(WQString(u" Skin "));
    pSet->SetSetID(3);
    const int aiItems[] = {0, 1};
    pSet->AddItems(aiItems, 2, 4);
    p->AddBlock(pSet);

    auto* pProperties = new WQFElementPropertiesBlock(p, 22);
    pProperties->SetName(WQString(u"Props"));
    pProperties->SetElementBlockID(4);
    const WQIntArray aiPropertyIDs = ArrayOf<WQIntArray>({3, 5, 5});
    pProperties->SetPropertyIDs(&aiPropertyIDs);
    p->AddBlock(pProperties);

    if (bBinary)
    {
        auto* pTexture = new WQFTextureBlock(p, 23);
        pTexture->SetName(WQString(u"Checker"));
        pTexture->SetSize(2, 2);
        unsigned char* pubPixels = new unsigned char[12];
        for (int i = 0; i < 12; ++i) pubPixels[i] = static_cast<unsigned char>(i * 20);
        pTexture->SetPixels(pubPixels);
        p->AddBlock(pTexture);
    }
}

// The ASCII-only kinds whose writers copy only a block parsed from a file.
const char kAsciiOnlyKinds[] =
    "*COLORS 23\n%WITH_ID\n7 255 0 0 \n9 0 128 255\n"
    "*MATERIALS 24\n%AMBIENT 0.1 0.2 0.3 \n%SHININESS 5\n%ALPHA 0.5\n"
    "*DESCRIPTION 25\n%BEGIN\nfirst line \n%second, line,\n%END\n";

std::string WriteModel(const std::string& sPath, bool bBinary, bool bCompress, bool bWholeWords = false)
{
    std::remove(sPath.c_str());
    {
        WQFParser writer(Name(""));
        writer.SetOutputFileName(Name(sPath));
        if (!writer.CreateOutputFile(bBinary, bCompress)) return std::string();
        AddModel(&writer, bBinary, bWholeWords);
        for (int i = 0; i < writer.GetTotalNumBlocks(); ++i) writer.GetBlock(i)->WriteBlock();
        writer.CloseOutputFile();
    }
    return ReadBytes(sPath);
}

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

// A binary file without compression in the other byte order: every value is a 4-byte word and
// names are 80 bytes, so swapping each word gives the same file with names scrambled in place.
std::string SwapWords(std::string s)
{
    for (size_t i = 0; i + 4 <= s.size(); i += 4)
    {
        std::swap(s[i], s[i + 3]);
        std::swap(s[i + 1], s[i + 2]);
    }
    return s;
}

void WriteSeeds(const std::string& sDir)
{
    const std::string sScratch = ScratchPath("seed.wqf");
    const std::string sAscii = WriteModel(sScratch, false, false) + kAsciiOnlyKinds;
    WriteBytes(sDir + "/seed-ascii-lf.wqf", sAscii.data(), sAscii.size());
    const std::string sCrLf = ToCrLf(sAscii);
    WriteBytes(sDir + "/seed-ascii-crlf.wqf", sCrLf.data(), sCrLf.size());
    const std::string sBinary = WriteModel(sScratch, true, false);
    WriteBytes(sDir + "/seed-binary-native.wqf", sBinary.data(), sBinary.size());
    const std::string sCompressed = WriteModel(sScratch, true, true);
    WriteBytes(sDir + "/seed-binary-compressed.wqf", sCompressed.data(), sCompressed.size());
    // The texture's 12 pixel bytes are whole words too.
    const std::string sSwapped = SwapWords(WriteModel(sScratch, true, false, true));
    WriteBytes(sDir + "/seed-binary-swapped.wqf", sSwapped.data(), sSwapped.size());
    std::remove(sScratch.c_str());
}

}  // namespace

// With TOV_FUZZ_SEED_DIR set, valid files are written there first to start the corpus from.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    rvk::Console::setWriter([](const char*, size_t) {});
    if (const char* szDir = std::getenv("TOV_FUZZ_SEED_DIR")) WriteSeeds(szDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string sPath = ScratchPath("legacy.wqf");
    static const std::string sCopyPath = ScratchPath("legacy-copy.wqf");
    WriteBytes(sPath, data, size);
    TakeApart(sPath, sCopyPath);
    return 0;
}
