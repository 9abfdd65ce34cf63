// Compressed legacy WQF files at the reader's decompression bound, each parsed and read whole in
// a child process that reports its time and peak memory:
// - regular lattices (nodes only) with all-zero vector steps, written by the legacy writer, the
//   kind of real result that bzip2 shrinks hundreds or thousands of times; those that shrink
//   more than 4,096 times are refused by default and read with the bound raised to 4 GiB, each
//   block dropped once read, every value compared with the zeros written;
// - three hand-made files of a few kilobytes whose many compressed sections of a short repeating
//   pattern decompress to the bound of a small file (256 MiB in all, at most 128 MiB a section);
// - a small file of cross sections that would take ten times the bound in memory;
// - for each kind of record a block may hold many of (property values, states, result and
//   geometry steps, cross sections, element groups, set item blocks, plot series and variables,
//   transformation steps, viewpoints, matrices of a step), one compressed block of
//   100,000 and one of 1,000,000 such records, so that the time per record of both shows
//   whether reading costs in proportion to the count.
//
//   bench_wqf_legacy_limits [directory] [keep]
//   bench_wqf_legacy_limits records [directory] [keep]
//   bench_wqf_legacy_limits read file...
//
// With "keep" the files stay in the directory (to run them through other builds); "records" runs
// the record counts alone; "read" parses and reads the files given instead.
#include "WQOLegacyAPIProperties.h"
#include "WQOWQF2DPlotBlock.h"
#include "WQOWQFOstrixGeometryBlock.h"
#include "WQOLinAlgebra.h"
#include "WQOWQFCrossections.h"
#include "WQOWQFElementBlock.h"
#include "WQOWQFNodeBlock.h"
#include "WQOWQFOstrixStateInfoBlock.h"
#include "WQOWQFPropertiesBlock.h"
#include "WQOWQFResultBlock.h"
#include "WQOWQFResultStepBlock.h"
#include "WQOWQFSetBlock.h"

#include <bzlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "BenchSupport.h"

namespace {

using bench::Clock;
using bench::PeakMiB;
using bench::Seconds;

long long FileSize(const std::string& sPath)
{
    struct stat st;
    return stat(sPath.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

struct ReadResult
{
    double dSeconds = -1;
    double dPeakMiB = 0;
    int iNumBlocks = 0;
    int iNumRead = 0;
    // Vector result values other than zero.
    long long llNonZero = 0;
};

// Parses and reads every block in a child process, with the decompression bound given (0: the
// default), holding them all or dropping each once read.
ReadResult ReadInChild(const std::string& sPath, long long llBound = 0, bool bDropEach = false)
{
    return bench::RunInChild<ReadResult>([&] {
        const double dBaseMiB = PeakMiB();
        const Clock::time_point t = Clock::now();
        WQFParser parser(WQString(sPath.c_str()));
        parser.SetDecompressionBound(llBound);
        ReadResult child;
        if (parser.ParseFile(nullptr))
        {
            child.iNumBlocks = parser.GetTotalNumBlocks();
            for (int i = 0; i < child.iNumBlocks; ++i)
            {
                WQFBlock* pBlock = parser.GetBlock(i);
                if (!pBlock->ReadBlock()) continue;
                ++child.iNumRead;
                if (pBlock->GetBlockType() == WQF_BLOCK_RESULTS)
                {
                    const WQVectorArray& aValues = static_cast<WQFResultBlock*>(pBlock)->GetVectorResults();
                    for (int k = 0; k < aValues.GetNumItems(); ++k) child.llNonZero += aValues[k] != WQVector(0, 0, 0);
                }
                if (bDropEach) pBlock->FreeData();
            }
        }
        child.dSeconds = Seconds(t);
        child.dPeakMiB = PeakMiB() - dBaseMiB;
        return child;
    });
}

void Report(const char* szName, const std::string& sPath, double dInflatedBytes, long long llBound = 0)
{
    const long long llSize = FileSize(sPath);
    const ReadResult r = ReadInChild(sPath, llBound, llBound > 0);
    std::printf("%s: %.1f kB file, decompresses to %.1f MiB (%.0f times); %d of %d blocks read in %.2f s, "
                "peak memory %.0f MiB",
                szName, llSize / 1e3, dInflatedBytes / 1048576.0, dInflatedBytes / static_cast<double>(llSize),
                r.iNumRead, r.iNumBlocks, r.dSeconds, r.dPeakMiB);
    if (llBound > 0)
    {
        const ReadResult d = ReadInChild(sPath);
        std::printf(", with the bound at %.0f MiB (%d blocks read with the default bound); %lld vector values not "
                    "zero",
                    llBound / 1048576.0, d.iNumRead, r.llNonZero);
    }
    std::printf("\n");
}

// A side^3 lattice of nodes and as many all-zero vector steps, written by the legacy writer.
bool WriteLattice(const std::string& sPath, int iSide, int iNumSteps, double* pdInflated)
{
    const int iNumNodes = iSide * iSide * iSide;
    std::vector<float> afNodes(3 * static_cast<size_t>(iNumNodes));
    for (int i = 0; i < iNumNodes; ++i)
    {
        afNodes[3 * static_cast<size_t>(i)] = 0.01f * static_cast<float>(i % iSide);
        afNodes[3 * static_cast<size_t>(i) + 1] = 0.01f * static_cast<float>((i / iSide) % iSide);
        afNodes[3 * static_cast<size_t>(i) + 2] = 0.01f * static_cast<float>(i / (iSide * iSide));
    }
    const std::vector<float> afZeros(3 * static_cast<size_t>(iNumNodes), 0.0f);
    WQFParser parser(WQString(""));
    parser.SetOutputFileName(WQString(sPath.c_str()));
    if (!parser.CreateOutputFile(true, true)) return false;
    auto* pNodes = new WQFNodeBlock(&parser, 1);
    pNodes->SetNodes(afNodes.data(), iNumNodes, nullptr);
    parser.AddBlock(pNodes);
    if (!pNodes->WriteBlock()) return false;
    pNodes->FreeData();
    auto* pSteps = new WQFOstrixVectorBlock(&parser, 1);
    pSteps->SetName(WQString("Velocity"));
    for (int s = 1; s <= iNumSteps; ++s)
    {
        auto* pResult = new WQFResultBlock(&parser, s);
        pResult->SetDimension(3);
        pResult->SetMapping(WQF_RESULTS_PER_NODE);
        pResult->SetMapToBlockID(1);
        pResult->SetResults(afZeros.data(), iNumNodes, nullptr);
        parser.AddBlock(pResult);
        if (!pResult->WriteBlock()) return false;
        pResult->FreeData();
        auto* pStep = new WQFResultStepInfo;
        pStep->iStepNumber = s;
        pStep->iStateID = s;
        pStep->aiResultBlockIDs.Append(s);
        pSteps->AddStep(pStep);
    }
    parser.AddBlock(pSteps);
    if (!pSteps->WriteBlock() || !parser.CloseOutputFile()) return false;
    *pdInflated = 12.0 * iNumNodes * (iNumSteps + 1);
    return true;
}

// ---- hand-made files ----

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

std::vector<unsigned char> Compress(const std::vector<unsigned char>& aubIn)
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

// A compressed binary file of iNumBlocks blocks that share one data section: header(w, ID,
// data size) writes a block's code, ID and header record.
bool WriteHandMade(const std::string& sPath, int iNumBlocks, const std::vector<unsigned char>& aubSection,
                   const std::function<void(Bytes&, int, int)>& header, double* pdInflated)
{
    const std::vector<unsigned char> aubPacked = Compress(aubSection);
    if (aubPacked.empty()) return false;
    Bytes file;
    file.Int(231272).Int(-160871).Int(251271).Int(2).Int(4).Int(1);
    for (int i = 1; i <= iNumBlocks; ++i)
    {
        header(file, i, 4 + static_cast<int>(aubPacked.size()));
        file.Int(static_cast<int>(aubSection.size())).Raw(aubPacked).Int(-999);
    }
    FILE* pFile = std::fopen(sPath.c_str(), "wb");
    if (!pFile) return false;
    const bool bOK = std::fwrite(file.v.data(), 1, file.v.size(), pFile) == file.v.size();
    std::fclose(pFile);
    *pdInflated = static_cast<double>(aubSection.size()) * iNumBlocks;
    return bOK;
}

// *NODES record: size, data size, with IDs, node count.
auto NodesHeader(int iNumNodes)
{
    return [=](Bytes& w, int iID, int iDataSize) { w.Int(1001).Int(iID).Int(16).Int(iDataSize).Int(0).Int(iNumNodes); };
}

// *RESULTS record, scalar per node: size, data size, dimension, block, mapping, with IDs, count.
auto ScalarHeader(int iNumValues)
{
    return [=](Bytes& w, int iID, int iDataSize) {
        w.Int(1009).Int(iID).Int(28).Int(iDataSize).Int(1).Int(1).Int(0).Int(0).Int(iNumValues);
    };
}

// *ELEMENTS record: one hexahedron group with its group record, one-based node positions.
auto ElementsHeader()
{
    return [](Bytes& w, int iID, int iDataSize) {
        w.Int(1007).Int(iID).Int(124).Int(iDataSize).Int(1).Zeros(80).Float(-1).Float(-1).Float(-1);
        w.Int(0).Int(1).Int(1).Int(iID).Int(255);
    };
}

// ---- many records of one kind ----

// A compressed file of one block that add(parser) makes and writes.
bool WriteOneBlock(const std::string& sPath, const std::function<WQFBlock*(WQFParser*)>& make)
{
    WQFParser parser(WQString(""));
    parser.SetOutputFileName(WQString(sPath.c_str()));
    if (!parser.CreateOutputFile(true, true)) return false;
    WQFBlock* pBlock = make(&parser);
    parser.AddBlock(pBlock);
    return pBlock->WriteBlock() && parser.CloseOutputFile();
}

bool WriteRecords(const std::string& sKind, const std::string& sPath, int n)
{
    if (sKind == "property values")
        return WriteOneBlock(sPath, [&](WQFParser* p) {
            auto* pBlock = new WQFPropertiesBlock(p, 1);
            WQLegacyPropertyGroupAPI* pGroup = pBlock->GetPropertyGroup();
            pGroup->SetClassType(WQ_CT_VIEW_SETTINGS);
            pGroup->SetContext(0, 1);
            for (int i = 0; i < n; ++i) pGroup->SetFloat(1 + i % 100, 0.5f, false);
            return pBlock;
        });
    if (sKind == "states")
        return WriteOneBlock(sPath, [&](WQFParser* p) {
            auto* pBlock = new WQFOstrixStateInfoBlock(p, 1);
            for (int i = 1; i <= n; ++i)
            {
                auto* pInfo = new WQFOstrixStateInfo;
                pInfo->iStateID = i;
                pInfo->iStep = i;
                pInfo->sName = WQString(u"State");
                pBlock->AddStateInfo(pInfo);
            }
            return pBlock;
        });
    if (sKind == "steps")
        return WriteOneBlock(sPath, [&](WQFParser* p) {
            auto* pBlock = new WQFOstrixScalarBlock(p, 1);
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
        });
    if (sKind == "cross sections")
        return WriteOneBlock(sPath, [&](WQFParser* p) {
            auto* pBlock = new WQFCrossections(p, 1);
            pBlock->SetNumCrossections(n);
            WQFloatArray afRadius;
            afRadius.Append(0.01f);
            afRadius.Append(0.002f);
            for (int i = 0; i < n; ++i)
            {
                pBlock->SetType(8, i);
                pBlock->SetParameters(afRadius, i);
            }
            return pBlock;
        });
    if (sKind == "element groups")
        return WriteOneBlock(sPath, [&](WQFParser* p) {
            auto* pBlock = new WQFElementBlock(p, 1);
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
        });
    if (sKind == "set item blocks")
        return WriteOneBlock(sPath, [&](WQFParser* p) {
            auto* pBlock = new WQFSetBlock(p, 1);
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
        });
    if (sKind == "geometry steps")
        return WriteOneBlock(sPath, [&](WQFParser* p) {
            auto* pBlock = new WQFOstrixGeometryBlock(p, 1);
            for (int i = 1; i <= n; ++i)
            {
                auto* pStep = new WQFOstrixGeometryStep;
                pStep->iStepNumber = i;
                pStep->aiElementBlockIDs.Append(1);
                pBlock->AddStep(pStep);
            }
            return pBlock;
        });
    if (sKind == "plot series")
        return WriteOneBlock(sPath, [&](WQFParser* p) {
            auto* pBlock = new WQF2DPlotSeriesBlock(p, 1);
            pBlock->SetNumSeries(n);
            for (int i = 0; i < n; ++i) pBlock->AddPoint(i, 1.0f, 2.0f);
            return pBlock;
        });
    if (sKind == "plot variables")
        return WriteOneBlock(sPath, [&](WQFParser* p) {
            auto* pBlock = new WQF2DPlotDataBlock(p, 1);
            pBlock->SetNumVariables(n);
            pBlock->AddRow();
            return pBlock;
        });
    if (sKind == "transformation steps")
    {
        // No writer either: n steps of one identity matrix each, by hand.
        Bytes section;
        for (int i = 1; i <= n; ++i)
        {
            section.Int(i).Zeros(80).Float(0).Int(1).Int(0);
            for (int r = 0; r < 12; ++r) section.Float(r % 5 == 0 ? 1.0f : 0.0f);
        }
        double dInflated = 0;
        return WriteHandMade(sPath, 1, section.v,
                             [n](Bytes& w, int iID, int iDataSize) {
                                 w.Int(1013).Int(iID).Int(96).Int(iDataSize).Zeros(80).Int(0).Int(n);
                             },
                             &dInflated);
    }
    if (sKind == "viewpoints")
    {
        // Neither: n named steps of three vectors each, by hand.
        Bytes section;
        for (int i = 1; i <= n; ++i)
        {
            section.Int(i).Zeros(80).Float(0);
            for (int k = 0; k < 9; ++k) section.Float(k % 4 == 0 ? 1.0f : 0.0f);
        }
        double dInflated = 0;
        return WriteHandMade(sPath, 1, section.v,
                             [n](Bytes& w, int iID, int iDataSize) { w.Int(1014).Int(iID).Int(92).Int(iDataSize).Zeros(80).Int(n); },
                             &dInflated);
    }
    if (sKind == "matrices of a step")
    {
        // The transformation block has no writer: one step of n identity matrices, by hand.
        Bytes section;
        section.Int(1).Zeros(80).Float(0).Int(n).Int(0);
        for (int i = 0; i < n; ++i)
            for (int r = 0; r < 12; ++r) section.Float(r % 5 == 0 ? 1.0f : 0.0f);
        double dInflated = 0;
        return WriteHandMade(sPath, 1, section.v,
                             [](Bytes& w, int iID, int iDataSize) {
                                 w.Int(1013).Int(iID).Int(96).Int(iDataSize).Zeros(80).Int(0).Int(1);
                             },
                             &dInflated);
    }
    return false;
}

// The time per record of 100,000 and of 1,000,000 records of each kind.
int ReportRecords(const std::string& sBase, bool bKeep)
{
    const char* aszKinds[] = {"property values", "states",          "steps",          "geometry steps",
                              "cross sections",  "element groups",  "set item blocks", "plot series",
                              "plot variables",  "transformation steps", "viewpoints", "matrices of a step"};
    for (const char* szKind : aszKinds)
    {
        double adNanos[2] = {0, 0};
        const int aiCounts[2] = {100000, 1000000};
        for (int k = 0; k < 2; ++k)
        {
            std::string sName = std::string(szKind) + "-" + std::to_string(aiCounts[k]);
            std::replace(sName.begin(), sName.end(), ' ', '-');
            const std::string sPath = sBase + sName + ".wqf";
            if (!WriteRecords(szKind, sPath, aiCounts[k])) return 1;
            // Under a raised bound, so that kinds the default refuses at a million are timed too.
            const ReadResult r = ReadInChild(sPath, 4LL << 30);
            adNanos[k] = 1e9 * r.dSeconds / aiCounts[k];
            std::printf("%s: %d in a %.1f kB file; %d of %d blocks read in %.3f s (%.0f ns each), peak memory %.0f MiB\n",
                        szKind, aiCounts[k], FileSize(sPath) / 1e3, r.iNumRead, r.iNumBlocks, r.dSeconds, adNanos[k],
                        r.dPeakMiB);
            if (!bKeep) std::remove(sPath.c_str());
        }
        std::printf("%s: a record of the million takes %.2f times one of the hundred thousand\n", szKind,
                    adNanos[1] / adNanos[0]);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "records")
        return ReportRecords(std::string(argc > 2 ? argv[2] : "/tmp") + "/bench_wqf_limits_",
                             argc > 3 && std::string(argv[3]) == "keep");
    if (argc > 1 && std::string(argv[1]) == "read")
    {
        for (int i = 2; i < argc; ++i)
        {
            const ReadResult r = ReadInChild(argv[i]);
            std::printf("%s: %.1f kB; %d of %d blocks read in %.2f s, peak memory %.0f MiB\n", argv[i],
                        FileSize(argv[i]) / 1e3, r.iNumRead, r.iNumBlocks, r.dSeconds, r.dPeakMiB);
        }
        return 0;
    }
    const std::string sDir = argc > 1 ? argv[1] : "/tmp";
    const bool bKeep = argc > 2 && std::string(argv[2]) == "keep";
    const std::string sBase = sDir + "/bench_wqf_limits_";
    std::vector<std::string> asFiles;
    double dInflated = 0;

    // Real results: lattices of nodes with all-zero vector steps.
    const struct
    {
        const char* szName;
        int iSide;
        int iNumSteps;
        long long llBound;
    } lattices[] = {{"lattice-101", 101, 50, 0},
                    {"lattice-51", 51, 500, 0},
                    {"lattice-40", 40, 3000, 4LL << 30},
                    {"lattice-64", 64, 1000, 4LL << 30}};
    for (const auto& l : lattices)
    {
        const std::string sPath = sBase + l.szName + ".wqf";
        asFiles.push_back(sPath);
        const Clock::time_point t = Clock::now();
        if (!WriteLattice(sPath, l.iSide, l.iNumSteps, &dInflated)) return 1;
        std::printf("%s written in %.1f s\n", l.szName, Seconds(t));
        Report(l.szName, sPath, dInflated, l.llBound);
    }

    // Hand-made files at the bound of a small file, 256 MiB in all.
    {
        // 32 node blocks of 8 MiB of zeros each.
        const int iNodes = (8 << 20) / 12;
        const std::string sPath = sBase + "zeros-nodes.wqf";
        asFiles.push_back(sPath);
        if (!WriteHandMade(sPath, 32, std::vector<unsigned char>(12 * static_cast<size_t>(iNodes), 0), NodesHeader(iNodes),
                           &dInflated))
            return 1;
        Report("zeros-nodes", sPath, dInflated);
    }
    {
        // 256 scalar results of 1 MiB, the values 1, 2, 3 over and over.
        const int iValues = (1 << 20) / 4;
        Bytes section;
        for (int i = 0; i < iValues; ++i) section.Float(static_cast<float>(1 + i % 3));
        const std::string sPath = sBase + "pattern-results.wqf";
        asFiles.push_back(sPath);
        if (!WriteHandMade(sPath, 256, section.v, ScalarHeader(iValues), &dInflated)) return 1;
        Report("pattern-results", sPath, dInflated);
    }
    {
        // 128 element blocks of 2 MiB, one group of hexahedra over the nodes 1 to 8 each.
        const int iElements = ((2 << 20) - 20) / 32;
        Bytes section;
        section.Int(20).Int(9).Int(iElements).Int(-1).Int(-1);
        for (int e = 0; e < iElements; ++e)
            for (int k = 1; k <= 8; ++k) section.Int(k);
        const std::string sPath = sBase + "pattern-elements.wqf";
        asFiles.push_back(sPath);
        if (!WriteHandMade(sPath, 128, section.v, ElementsHeader(), &dInflated)) return 1;
        Report("pattern-elements", sPath, dInflated);
    }
    {
        // 2 cross-section blocks of 128 MiB, 12-byte sections without parameters, each about ten
        // times its bytes in memory: refused, since their memory counts against the bound.
        const int iSections = (128 << 20) / 12;
        Bytes section;
        for (int i = 0; i < iSections; ++i) section.Int(12).Int(8).Int(0);
        const std::string sPath = sBase + "records-crossections.wqf";
        asFiles.push_back(sPath);
        if (!WriteHandMade(sPath, 2, section.v,
                           [=](Bytes& w, int iID, int iDataSize) { w.Int(1028).Int(iID).Int(12).Int(iDataSize).Int(iSections); },
                           &dInflated))
            return 1;
        Report("records-crossections", sPath, dInflated);
    }
    if (!bKeep)
        for (const std::string& s : asFiles) std::remove(s.c_str());
    return ReportRecords(sBase, bKeep);
}
