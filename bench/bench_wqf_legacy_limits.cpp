// Compressed legacy WQF files at the reader's decompression bound, each parsed and read whole in
// a child process that reports its time and peak memory:
// - regular lattices (nodes only) with all-zero vector steps, written by the legacy writer, the
//   kind of real result that bzip2 shrinks hundreds or thousands of times; those that shrink
//   more than 4,096 times are refused by default and read with the bound raised to 4 GiB, each
//   block dropped once read, every value compared with the zeros written;
// - three hand-made files of a few kilobytes whose many compressed sections of a short repeating
//   pattern decompress to the bound of a small file (256 MiB in all, at most 128 MiB a section).
//
//   bench_wqf_legacy_limits [directory] [keep]
//   bench_wqf_legacy_limits read file...
//
// With "keep" the files stay in the directory (to run them through other builds); "read" parses
// and reads the files given instead.
#include "WQOLinAlgebra.h"
#include "WQOWQFNodeBlock.h"
#include "WQOWQFResultBlock.h"
#include "WQOWQFResultStepBlock.h"

#include <bzlib.h>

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

}  // namespace

int main(int argc, char** argv)
{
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
    if (!bKeep)
        for (const std::string& s : asFiles) std::remove(s.c_str());
    return 0;
}
