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
//   bench_wqf_legacy_limits [--smoke] [directory] [keep]
//   bench_wqf_legacy_limits [--smoke] records [directory] [keep]
//   bench_wqf_legacy_limits read file...
//
// With "keep" the files stay in the directory (to run them through other builds); "records" runs
// the record counts alone; "read" parses and reads the files given instead. With --smoke every
// file is written and read at a small size, to show that the program still runs through; its
// figures then mean nothing.
#include "WQOLinAlgebra.h"
#include "WQOWQFNodeBlock.h"
#include "WQOWQFResultBlock.h"
#include "WQOWQFResultStepBlock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "BenchSupport.h"
#include "WQFRecordKinds.h"

namespace {

using bench::Clock;
using bench::PeakMiB;
using bench::Seconds;
using wqfkinds::Bytes;
using wqfkinds::WriteHandMade;

bool g_bSmoke = false;

// A count, or the small one of a smoke run.
int Size(int iCount, int iSmokeCount)
{
    return g_bSmoke ? iSmokeCount : iCount;
}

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

// A compressed file of n records of the kind.
bool WriteRecords(const std::string& sKind, const std::string& sPath, int n)
{
    using namespace wqfkinds;
    auto written = [&](const std::function<WQFBlock*(WQFParser*)>& make) { return WriteOneBlock(sPath, true, make); };
    if (sKind == "property values") return written([&](WQFParser* p) { return PropertyValues(p, n); });
    if (sKind == "states") return written([&](WQFParser* p) { return States(p, n, u"State"); });
    if (sKind == "steps") return written([&](WQFParser* p) { return ResultSteps(p, n); });
    if (sKind == "cross sections") return written([&](WQFParser* p) { return Crossections(p, n, {0.01f, 0.002f}); });
    if (sKind == "element groups") return written([&](WQFParser* p) { return ElementGroups(p, n); });
    if (sKind == "set item blocks") return written([&](WQFParser* p) { return SetItems(p, n); });
    if (sKind == "geometry steps") return written([&](WQFParser* p) { return GeometrySteps(p, n, 1); });
    if (sKind == "plot series") return written([&](WQFParser* p) { return PlotSeries(p, n, PlotFill::OneValueEach); });
    if (sKind == "plot variables")
        return written([&](WQFParser* p) { return PlotVariables(p, n, PlotFill::OneValueEach); });
    // The rest have no writer: by hand.
    if (sKind == "transformation steps") return WriteTransformationSteps(sPath, true, n, 1);
    if (sKind == "viewpoints") return WriteViewpoints(sPath, true, n);
    if (sKind == "matrices of a step") return WriteTransformationSteps(sPath, true, 1, n);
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
        const int aiCounts[2] = {Size(100000, 100), Size(1000000, 1000)};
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
    if (bench::PrintedHelp(argc, argv,
                           "usage: bench_wqf_legacy_limits [--smoke] [directory] [keep]\n"
                       "       bench_wqf_legacy_limits [--smoke] records [directory] [keep]\n"
                       "       bench_wqf_legacy_limits read file...\n"))
        return 0;
    if (argc > 1 && std::string(argv[1]) == "--smoke")
    {
        g_bSmoke = true;
        --argc;
        ++argv;
    }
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
        if (!WriteLattice(sPath, Size(l.iSide, 4), Size(l.iNumSteps, 3), &dInflated)) return 1;
        std::printf("%s written in %.1f s\n", l.szName, Seconds(t));
        Report(l.szName, sPath, dInflated, l.llBound);
    }

    // Hand-made files at the bound of a small file, 256 MiB in all.
    {
        // 32 node blocks of 8 MiB of zeros each.
        const int iNodes = Size((8 << 20) / 12, 1000);
        const std::string sPath = sBase + "zeros-nodes.wqf";
        asFiles.push_back(sPath);
        if (!WriteHandMade(sPath, true, Size(32, 2), std::vector<unsigned char>(12 * static_cast<size_t>(iNodes), 0),
                           NodesHeader(iNodes), &dInflated))
            return 1;
        Report("zeros-nodes", sPath, dInflated);
    }
    {
        // 256 scalar results of 1 MiB, the values 1, 2, 3 over and over.
        const int iValues = Size((1 << 20) / 4, 1000);
        Bytes section;
        for (int i = 0; i < iValues; ++i) section.Float(static_cast<float>(1 + i % 3));
        const std::string sPath = sBase + "pattern-results.wqf";
        asFiles.push_back(sPath);
        if (!WriteHandMade(sPath, true, Size(256, 2), section.v, ScalarHeader(iValues), &dInflated)) return 1;
        Report("pattern-results", sPath, dInflated);
    }
    {
        // 128 element blocks of 2 MiB, one group of hexahedra over the nodes 1 to 8 each.
        const int iElements = Size(((2 << 20) - 20) / 32, 100);
        Bytes section;
        section.Int(20).Int(9).Int(iElements).Int(-1).Int(-1);
        for (int e = 0; e < iElements; ++e)
            for (int k = 1; k <= 8; ++k) section.Int(k);
        const std::string sPath = sBase + "pattern-elements.wqf";
        asFiles.push_back(sPath);
        if (!WriteHandMade(sPath, true, Size(128, 2), section.v, ElementsHeader(), &dInflated)) return 1;
        Report("pattern-elements", sPath, dInflated);
    }
    {
        // 2 cross-section blocks of 128 MiB, 12-byte sections without parameters, each about ten
        // times its bytes in memory: refused, since their memory counts against the bound.
        const int iSections = Size((128 << 20) / 12, 1000);
        Bytes section;
        for (int i = 0; i < iSections; ++i) section.Int(12).Int(8).Int(0);
        const std::string sPath = sBase + "records-crossections.wqf";
        asFiles.push_back(sPath);
        if (!WriteHandMade(sPath, true, 2, section.v,
                           [=](Bytes& w, int iID, int iDataSize) { w.Int(1028).Int(iID).Int(12).Int(iDataSize).Int(iSections); },
                           &dInflated))
            return 1;
        Report("records-crossections", sPath, dInflated);
    }
    if (!bKeep)
        for (const std::string& s : asFiles) std::remove(s.c_str());
    return ReportRecords(sBase, bKeep);
}
