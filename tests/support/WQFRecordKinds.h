#pragma once
// Legacy WQF files of one block of many records of one kind, for the tests that charge records
// against the decompression bound and for the benchmark that times reading them. Both call the
// same builders, so that what the tests check is what the benchmark measures. Needs nothing of
// GoogleTest.

#include <bzlib.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "WQOLegacyAPIProperties.h"
#include "WQOWQF2DPlotBlock.h"
#include "WQOWQFCrossections.h"
#include "WQOWQFDirections.h"
#include "WQOWQFElementBlock.h"
#include "WQOWQFOstrixGeometryBlock.h"
#include "WQOWQFOstrixStateInfoBlock.h"
#include "WQOWQFParser.h"
#include "WQOWQFPropertiesBlock.h"
#include "WQOWQFResultStepBlock.h"
#include "WQOWQFSetBlock.h"

namespace wqfkinds {

// ---- blocks the legacy writer writes ----

// A file of the one block make(parser) builds, written by the legacy writer.
inline bool WriteOneBlock(const std::string& sPath, bool bCompressed, const std::function<WQFBlock*(WQFParser*)>& make)
{
    WQFParser writer(WQString(""));
    writer.SetOutputFileName(WQString(sPath.c_str()));
    if (!writer.CreateOutputFile(true, bCompressed)) return false;
    WQFBlock* pBlock = make(&writer);
    writer.AddBlock(pBlock);
    return pBlock->WriteBlock() && writer.CloseOutputFile();
}

// n float values of a view settings group, over 100 keys.
inline WQFBlock* PropertyValues(WQFParser* pParser, int n)
{
    auto* pBlock = new WQFPropertiesBlock(pParser, 1);
    WQLegacyPropertyGroupAPI* pGroup = pBlock->GetPropertyGroup();
    pGroup->SetClassType(WQ_CT_VIEW_SETTINGS);
    pGroup->SetContext(0, 1);
    for (int i = 0; i < n; ++i) pGroup->SetFloat(1 + i % 100, 0.5f, false);
    return pBlock;
}

inline WQFBlock* States(WQFParser* pParser, int n, const char16_t* szName)
{
    auto* pBlock = new WQFOstrixStateInfoBlock(pParser, 1);
    for (int i = 1; i <= n; ++i)
    {
        auto* pInfo = new WQFOstrixStateInfo;
        pInfo->iStateID = i;
        pInfo->iStep = i;
        pInfo->sName = WQString(szName);
        pBlock->AddStateInfo(pInfo);
    }
    return pBlock;
}

// Steps of a scalar result, one result block each.
inline WQFBlock* ResultSteps(WQFParser* pParser, int n)
{
    auto* pBlock = new WQFOstrixScalarBlock(pParser, 1);
    pBlock->SetName(WQString(u"Pressure"));
    for (int i = 1; i <= n; ++i)
    {
        auto* pStep = new WQFResultStepInfo;
        pStep->iStepNumber = i;
        pStep->iStateID = i;
        pStep->aiResultBlockIDs.Append(1);
        pBlock->AddStep(pStep);
    }
    return pBlock;
}

// Steps of one element block each.
inline WQFBlock* GeometrySteps(WQFParser* pParser, int n, int iElementBlockID)
{
    auto* pBlock = new WQFOstrixGeometryBlock(pParser, 1);
    for (int i = 1; i <= n; ++i)
    {
        auto* pStep = new WQFOstrixGeometryStep;
        pStep->iStepNumber = i;
        pStep->aiElementBlockIDs.Append(iElementBlockID);
        pBlock->AddStep(pStep);
    }
    return pBlock;
}

// Pipe sections (type 8), each with the parameters given.
inline WQFBlock* Crossections(WQFParser* pParser, int n, const std::vector<float>& afParameters)
{
    auto* pBlock = new WQFCrossections(pParser, 1);
    pBlock->SetNumCrossections(n);
    WQFloatArray afSection;
    for (float f : afParameters) afSection.Append(f);
    for (int i = 0; i < n; ++i)
    {
        pBlock->SetType(8, i);
        pBlock->SetParameters(afSection, i);
    }
    return pBlock;
}

inline WQFBlock* Directions(WQFParser* pParser, int n)
{
    auto* pBlock = new WQFDirections(pParser, 1);
    pBlock->SetNumDirections(n);
    for (int i = 0; i < n; ++i) pBlock->SetDirection(i, WQVector(1.0, 0.0, 0.0));
    return pBlock;
}

// Groups of one hexahedron each.
inline WQFBlock* ElementGroups(WQFParser* pParser, int n)
{
    auto* pBlock = new WQFElementBlock(pParser, 1);
    pBlock->SetNodeBlockID(1);
    pBlock->SetNodeMapping(1);
    for (int i = 0; i < n; ++i)
    {
        auto* pGroup = new WQFElementBlockGroup;
        pGroup->elementType = WQFEM_HEXAHEDRONS;
        pGroup->iNumElements = 1;
        for (int k = 0; k < 8; ++k) pGroup->aiNodes.Append(k);
        pBlock->AddElementGroup(pGroup);
    }
    return pBlock;
}

// Item blocks of one value each, by block ID.
inline WQFBlock* SetItems(WQFParser* pParser, int n)
{
    auto* pBlock = new WQFSetBlock(pParser, 1);
    pBlock->SetName(WQString(u"Set"));
    pBlock->SetItemsSpecifiedAsIDs(true);
    for (int i = 1; i <= n; ++i)
    {
        auto* pItem = new WQFSetBlockItem;
        pItem->iBlockID = i;
        pItem->aiValues.Append(1);
        pBlock->AddItemBlock(pItem);
    }
    return pBlock;
}

// What each plot series or variable holds besides itself: a name, or one value.
enum class PlotFill
{
    Names,
    OneValueEach
};

inline WQFBlock* PlotSeries(WQFParser* pParser, int n, PlotFill fill)
{
    auto* pBlock = new WQF2DPlotSeriesBlock(pParser, 1);
    pBlock->SetNumSeries(n);
    for (int i = 0; i < n; ++i)
    {
        if (fill == PlotFill::Names)
            pBlock->SetSeriesName(i, WQString(u"Series"));
        else
            pBlock->AddPoint(i, 1.0f, 2.0f);
    }
    return pBlock;
}

inline WQFBlock* PlotVariables(WQFParser* pParser, int n, PlotFill fill)
{
    auto* pBlock = new WQF2DPlotDataBlock(pParser, 1);
    pBlock->SetNumVariables(n);
    if (fill == PlotFill::Names)
        for (int i = 0; i < n; ++i) pBlock->SetVariableName(i, WQString(u"Variable"));
    else
        pBlock->AddRow();
    return pBlock;
}

// ---- blocks the legacy writer has no writer for: binary files by hand ----

struct Bytes
{
    std::vector<unsigned char> v;
    Bytes& Int(int i)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&i);
        v.insert(v.end(), p, p + 4);
        return *this;
    }
    Bytes& Float(float f)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&f);
        v.insert(v.end(), p, p + 4);
        return *this;
    }
    Bytes& Raw(const std::vector<unsigned char>& b)
    {
        v.insert(v.end(), b.begin(), b.end());
        return *this;
    }
    Bytes& Zeros(size_t n)
    {
        v.insert(v.end(), n, 0);
        return *this;
    }
};

// bzip2 as the legacy writer compresses (900 kB blocks, work factor 30); empty when it failed.
inline std::vector<unsigned char> Compress(const std::vector<unsigned char>& aubIn)
{
    std::vector<unsigned char> aubOut(aubIn.size() + aubIn.size() / 10 + 1024);
    unsigned uiLen = static_cast<unsigned>(aubOut.size());
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(aubOut.data()), &uiLen,
                                 const_cast<char*>(reinterpret_cast<const char*>(aubIn.data())),
                                 static_cast<unsigned>(aubIn.size()), 9, 0, 30) != BZ_OK)
        return {};
    aubOut.resize(uiLen);
    return aubOut;
}

// A little-endian binary file of iNumBlocks blocks that share one data section, compressed or
// not: header(w, ID, data size) writes a block's code, ID and header record. *pdInflated, when
// given, gets what the sections decompress to in all.
inline bool WriteHandMade(const std::string& sPath, bool bCompressed, int iNumBlocks,
                          const std::vector<unsigned char>& aubSection,
                          const std::function<void(Bytes&, int, int)>& header, double* pdInflated = nullptr)
{
    const std::vector<unsigned char> aubPacked = bCompressed ? Compress(aubSection) : std::vector<unsigned char>();
    if (bCompressed && aubPacked.empty()) return false;
    Bytes file;
    file.Int(231272).Int(-160871).Int(251271).Int(2).Int(4).Int(bCompressed ? 1 : 0);
    for (int i = 1; i <= iNumBlocks; ++i)
    {
        if (bCompressed)
        {
            header(file, i, 4 + static_cast<int>(aubPacked.size()));
            file.Int(static_cast<int>(aubSection.size())).Raw(aubPacked);
        }
        else
        {
            header(file, i, static_cast<int>(aubSection.size()));
            file.Raw(aubSection);
        }
        file.Int(-999);
    }
    FILE* pFile = std::fopen(sPath.c_str(), "wb");
    if (!pFile) return false;
    const bool bWritten = std::fwrite(file.v.data(), 1, file.v.size(), pFile) == file.v.size();
    const bool bClosed = std::fclose(pFile) == 0;
    if (pdInflated) *pdInflated = static_cast<double>(aubSection.size()) * iNumBlocks;
    return bWritten && bClosed;
}

// A transformation block of iNumSteps unnamed steps at time 0, each of iMatricesEach identity
// matrices.
inline bool WriteTransformationSteps(const std::string& sPath, bool bCompressed, int iNumSteps, int iMatricesEach)
{
    Bytes section;
    for (int i = 1; i <= iNumSteps; ++i)
    {
        section.Int(i).Zeros(80).Float(0).Int(iMatricesEach).Int(0);
        for (int m = 0; m < iMatricesEach; ++m)
            for (int r = 0; r < 12; ++r) section.Float(r % 5 == 0 ? 1.0f : 0.0f);
    }
    return WriteHandMade(sPath, bCompressed, 1, section.v, [iNumSteps](Bytes& w, int iID, int iDataSize) {
        w.Int(1013).Int(iID).Int(96).Int(iDataSize).Zeros(80).Int(0).Int(iNumSteps);
    });
}

// A viewpoint block of n unnamed steps at time 0 of three vectors each.
inline bool WriteViewpoints(const std::string& sPath, bool bCompressed, int n)
{
    Bytes section;
    for (int i = 1; i <= n; ++i)
    {
        section.Int(i).Zeros(80).Float(0);
        for (int k = 0; k < 9; ++k) section.Float(k % 4 == 0 ? 1.0f : 0.0f);
    }
    return WriteHandMade(sPath, bCompressed, 1, section.v, [n](Bytes& w, int iID, int iDataSize) {
        w.Int(1014).Int(iID).Int(92).Int(iDataSize).Zeros(80).Int(n);
    });
}

}  // namespace wqfkinds
