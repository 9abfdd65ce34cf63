// Writes and reads a binary legacy WQF file (nodes, hexahedra, 10 steps of a node scalar and a
// node vector), uncompressed and compressed, and in the same run times fwrite/fread of the same
// data-section bytes and bzip2 alone on the same sections. The reads run in child processes so
// that their peak resident memory can be set against the data the read blocks hold.
//
//   bench_wqf_legacy [directory] [nodes]
#include "WQOCompress.h"
#include "WQOLinAlgebra.h"
#include "WQOWQFElementBlock.h"
#include "WQOWQFNodeBlock.h"
#include "WQOWQFOstrixGeometryBlock.h"
#include "WQOWQFResultBlock.h"
#include "WQOWQFResultStepBlock.h"

#include <bzlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchSupport.h"

namespace {

// Compares the legacy writer and reader with plain file calls and with bzip2 on the same data. One
// Model feeds everything: DataSections lays it out as raw bytes for the two baselines, WriteWQF
// turns it into blocks, and the child that reads a file checks values against it. main times the
// baselines first, releases their bytes, writes both files and then reads each in a child.
// Failures travel as negative times, which stop the run after writing and set the exit code after
// reading. The number of steps here also fixes the block IDs that writer and reader must agree on.
const int NUM_STEPS = 10;

using bench::Clock;
using bench::PeakMiB;
using bench::Seconds;

struct Model
{
    // Also the number of hexahedra, since one starts at each node.
    int iNumNodes = 0;
    std::vector<float> afNodes;           // x, y, z
    std::vector<int> aiHexas;             // 8 one-based node indices each, as written
    // One array per step with one value per node.
    std::vector<std::vector<float>> aafScalars;
    // One array per step with x, y and z per node, one node after the other.
    std::vector<std::vector<float>> aafVectors;
};

// A structured block of nodes, hexahedra over it (wrapping at the end) and smooth fields.
void BuildModel(int iNumNodes, Model* pModel)
{
    // The side of a cube with room for all nodes; the cube root is cut to an integer, hence the +
    // 1. For 30 nodes n is 4, and node 29 lies at column 1, row 3, layer 1, so at 0.1, 0.3, 0.1.
    // The last layers may stay incomplete.
    const int n = static_cast<int>(std::cbrt(static_cast<double>(iNumNodes))) + 1;
    pModel->iNumNodes = iNumNodes;
    pModel->afNodes.resize(3 * static_cast<size_t>(iNumNodes));
    for (int i = 0; i < iNumNodes; ++i)
    {
        pModel->afNodes[3 * i] = static_cast<float>(i % n) * 0.1f;
        pModel->afNodes[3 * i + 1] = static_cast<float>((i / n) % n) * 0.1f;
        pModel->afNodes[3 * i + 2] = static_cast<float>(i / (n * n)) * 0.1f;
    }
    // The corners of a cell relative to its first node: 1 is a step along x, n along y and n * n
    // along z. For n = 4 they are 0, 1, 5, 4, 16, 17, 21, 20.
    const int aiOffsets[8] = {0, 1, n + 1, n, n * n, n * n + 1, n * n + n + 1, n * n + n};
    pModel->aiHexas.resize(8 * static_cast<size_t>(iNumNodes));
    // Cells at the far end wrap around, so that each index is valid: with 30 nodes and n = 4, cell
    // 29 with offset 21 gives 50 % 30 + 1 = 21. The + 1 makes the indices one-based.
    for (int e = 0; e < iNumNodes; ++e)
        for (int k = 0; k < 8; ++k) pModel->aiHexas[8 * static_cast<size_t>(e) + k] = (e + aiOffsets[k]) % iNumNodes + 1;
    pModel->aafScalars.resize(NUM_STEPS);
    pModel->aafVectors.resize(NUM_STEPS);
    for (int s = 0; s < NUM_STEPS; ++s)
    {
        std::vector<float>& afScalar = pModel->aafScalars[s];
        std::vector<float>& afVector = pModel->aafVectors[s];
        afScalar.resize(static_cast<size_t>(iNumNodes));
        afVector.resize(3 * static_cast<size_t>(iNumNodes));
        for (int i = 0; i < iNumNodes; ++i)
        {
            // Neighbouring nodes differ by only 1e-5 in x, which makes the fields smooth, while
            // each step shifts them by 1.
            const double x = i * 1e-5 + s;
            afScalar[i] = static_cast<float>(100.0 * std::sin(x) + 20.0 * std::cos(3.7 * x));
            afVector[3 * i] = static_cast<float>(std::sin(x));
            afVector[3 * i + 1] = static_cast<float>(std::cos(x));
            afVector[3 * i + 2] = static_cast<float>(0.01 * s);
        }
    }
}

// The data sections exactly as the blocks write them.
std::vector<std::vector<unsigned char>> DataSections(const Model& model)
{
    std::vector<std::vector<unsigned char>> sections;
    // Appends one section, with the optional head directly before the data in the same buffer.
    auto add = [&](const void* p, size_t n, const void* pHead = nullptr, size_t nHead = 0) {
        std::vector<unsigned char> bytes(nHead + n);
        if (nHead) std::memcpy(bytes.data(), pHead, nHead);
        std::memcpy(bytes.data() + nHead, p, n);
        sections.push_back(std::move(bytes));
    };
    add(model.afNodes.data(), model.afNodes.size() * 4);
    // These 20 bytes precede the node indices in the section of the hexahedra; the third value is
    // the number of hexahedra, equal to the number of nodes.
    const int aiGroup[5] = {20, 9, model.iNumNodes, -1, -1};
    add(model.aiHexas.data(), model.aiHexas.size() * 4, aiGroup, sizeof(aiGroup));
    // Scalar and vector alternate, so there are 22 sections: nodes, hexahedra and two per step.
    // For a million nodes they come to 204,000,020 bytes.
    for (int s = 0; s < NUM_STEPS; ++s)
    {
        add(model.aafScalars[s].data(), model.aafScalars[s].size() * 4);
        add(model.aafVectors[s].data(), model.aafVectors[s].size() * 4);
    }
    return sections;
}

// Builds the blocks in memory, then times only the writing: opening, every WriteBlock, closing.
double WriteWQF(const std::string& sPath, const Model& model, bool bCompress)
{
    WQFParser parser(WQString(""));
    parser.SetOutputFileName(WQString(sPath.c_str()));

    WQFNodeBlock* pNodes = new WQFNodeBlock(&parser, 1);
    pNodes->SetNodes(model.afNodes.data(), model.iNumNodes, nullptr);
    parser.AddBlock(pNodes);
    WQFElementBlock* pElements = new WQFElementBlock(&parser, 2);
    pElements->SetNodeBlockID(1);
    // AddElements gets zero-based indices here, so the + 1 from BuildModel is taken off again in a
    // copy.
    std::vector<int> aiZeroBased(model.aiHexas.size());
    for (size_t i = 0; i < aiZeroBased.size(); ++i) aiZeroBased[i] = model.aiHexas[i] - 1;
    pElements->AddElements(WQFEM_HEXAHEDRONS, aiZeroBased.data(), model.iNumNodes, nullptr, -1, -1);
    // Assigning an empty vector gives the memory back, which clear() would not do; the copy is 32
    // MB for a million nodes.
    aiZeroBased = std::vector<int>();
    parser.AddBlock(pElements);
    WQFOstrixGeometryBlock* pGeometry = new WQFOstrixGeometryBlock(&parser, 1);
    WQFOstrixGeometryStep* pGeoStep = new WQFOstrixGeometryStep;
    pGeoStep->iStepNumber = 1;
    pGeoStep->aiElementBlockIDs.Append(2);
    pGeometry->AddStep(pGeoStep);
    parser.AddBlock(pGeometry);
    WQFOstrixScalarBlock* pScalarSteps = new WQFOstrixScalarBlock(&parser, 1);
    WQFOstrixVectorBlock* pVectorSteps = new WQFOstrixVectorBlock(&parser, 2);
    for (int s = 0; s < NUM_STEPS; ++s)
    {
        // Scalars get the even IDs 10 to 28 and vectors the odd IDs 11 to 29. The reading side
        // looks up the last vector by the same formula, so both must change together.
        WQFResultBlock* pScalar = new WQFResultBlock(&parser, 10 + 2 * s);
        pScalar->SetMapToBlockID(1);
        pScalar->SetResults(model.aafScalars[s].data(), model.iNumNodes, nullptr);
        parser.AddBlock(pScalar);
        WQFResultBlock* pVector = new WQFResultBlock(&parser, 11 + 2 * s);
        pVector->SetDimension(3);
        pVector->SetMapToBlockID(1);
        pVector->SetResults(model.aafVectors[s].data(), model.iNumNodes, nullptr);
        parser.AddBlock(pVector);
        WQFResultStepInfo* pStep = new WQFResultStepInfo;
        pStep->iStepNumber = s + 1;
        pStep->aiResultBlockIDs.Append(10 + 2 * s);
        pScalarSteps->AddStep(pStep);
        // The pointer is used again for a second object: the scalar and the vector block each get
        // a step entry of their own.
        pStep = new WQFResultStepInfo;
        pStep->iStepNumber = s + 1;
        pStep->aiResultBlockIDs.Append(11 + 2 * s);
        pVectorSteps->AddStep(pStep);
    }
    parser.AddBlock(pScalarSteps);
    parser.AddBlock(pVectorSteps);
    // From here on everything counts, closing included, because data may reach the file only then.
    // Any failure returns -1 in place of a time.
    const Clock::time_point t = Clock::now();
    if (!parser.CreateOutputFile(true, bCompress)) return -1;
    for (int i = 0; i < parser.GetTotalNumBlocks(); ++i)
        if (!parser.GetBlock(i)->WriteBlock()) return -1;
    if (!parser.CloseOutputFile()) return -1;
    return Seconds(t);
}

// What a child reports to the parent. A negative dSeconds means failure: -1 if parsing or reading
// failed, -2 if a block is missing or a checked value differs.
struct ReadResult
{
    double dSeconds = -1;
    double dPeakMiB = 0;
    double dHeldMiB = 0;
};

// Parses and reads every block in a child process; the child reports time and memory.
ReadResult ReadWQFInChild(const std::string& sPath, const Model& model)
{
    return bench::RunInChild<ReadResult>([&] {
        // The child's peak at its start is subtracted at the end, so that memory it began with,
        // the model for instance, isn't charged to the reader.
        const double dBaseMiB = PeakMiB();
        const Clock::time_point t = Clock::now();
        WQFParser parser(WQString(sPath.c_str()));
        ReadResult child;
        bool bOK = parser.ParseFile(nullptr);
        // Stops at the first block that can't be read. The blocks are all kept, as the memory
        // figure is meant for a reader that holds the whole file.
        for (int i = 0; bOK && i < parser.GetTotalNumBlocks(); ++i) bOK = parser.GetBlock(i)->ReadBlock();
        child.dSeconds = bOK ? Seconds(t) : -1;
        // Check a few values and count what the blocks hold in memory.
        WQFNodeBlock* pNodes = static_cast<WQFNodeBlock*>(parser.GetBlock(WQF_BLOCK_NODES, 1));
        WQFResultBlock* pLast = static_cast<WQFResultBlock*>(parser.GetBlock(WQF_BLOCK_RESULTS, 11 + 2 * (NUM_STEPS - 1)));
        // Compares the z of the last node and the y of vector 7 in the last step, which is element
        // 3 * 7 + 1 = 22 of the flat array. The model therefore needs at least 8 nodes.
        if (!pNodes || !pLast || pNodes->GetNodes()[model.iNumNodes - 1].z != model.afNodes[3 * model.iNumNodes - 1] ||
            pLast->GetVectorResults()[7].y != model.aafVectors[NUM_STEPS - 1][22])
            child.dSeconds = -2;
        // Counts 24 bytes per node, 32 per hexahedron and, for each step, 4 per scalar and 24 per
        // vector. A million nodes give 336,000,000 bytes, about 320 MiB.
        double dHeld = 24.0 * model.iNumNodes + 32.0 * model.iNumNodes + NUM_STEPS * (4.0 + 24.0) * model.iNumNodes;
        child.dHeldMiB = dHeld / (1024.0 * 1024.0);
        child.dPeakMiB = PeakMiB() - dBaseMiB;
        return child;
    });
}

}  // namespace

int main(int argc, char** argv)
{
    if (bench::PrintedHelp(argc, argv,
                           "usage: bench_wqf_legacy [directory] [nodes]\n"))
        return 0;
    const std::string sDir = argc > 1 ? argv[1] : "/tmp";
    const int iNumNodes = argc > 2 ? std::atoi(argv[2]) : 1000000;
    // The process ID in the names keeps runs in the same directory apart.
    const std::string sBase = sDir + "/bench_wqf_legacy_" + std::to_string(getpid());

    Model model;
    BuildModel(iNumNodes, &model);
    std::vector<std::vector<unsigned char>> sections = DataSections(model);
    size_t uiTotal = 0;
    for (const auto& s : sections) uiTotal += s.size();
    std::printf("model: %d nodes, %d hexahedra, %d steps; %.1f MiB of data sections\n", iNumNodes, iNumNodes,
                NUM_STEPS, uiTotal / 1048576.0);

    // Plain file calls on the same bytes.
    const std::string sPlain = sBase + ".raw";
    Clock::time_point t = Clock::now();
    FILE* pFile = std::fopen(sPlain.c_str(), "wb");
    if (!pFile)
    {
        std::fprintf(stderr, "cannot write %s\n", sPlain.c_str());
        return 1;
    }
    for (const auto& s : sections) std::fwrite(s.data(), 1, s.size(), pFile);
    // Closing belongs to the timing, since fwrite may leave bytes in its buffer until then.
    std::fclose(pFile);
    const double dFwrite = Seconds(t);
    t = Clock::now();
    pFile = std::fopen(sPlain.c_str(), "rb");
    if (!pFile) return 1;
    {
        // The buffers are allocated and released in this scope, both before the clock is read
        // below.
        std::vector<std::vector<unsigned char>> back(sections.size());
        for (size_t i = 0; i < sections.size(); ++i)
        {
            back[i].resize(sections[i].size());
            if (std::fread(back[i].data(), 1, back[i].size(), pFile) != back[i].size()) return 1;
        }
    }
    std::fclose(pFile);
    const double dFread = Seconds(t);

    // bzip2 alone on the same sections, with the format's parameters.
    double dBzCompress = 0;
    double dBzDecompress = 0;
    size_t uiCompressed = 0;
    // Each side allocates its output inside the timing, as fread's buffers above and a reader's
    // blocks are allocated: fresh pages are part of what a reader pays.
    for (const auto& s : sections)
    {
        // Incompressible data grows a little under bzip2, so the buffer gets a tenth and 1024
        // bytes more: 12,000,000 bytes get 13,201,024. The lengths are unsigned ints, as the bzip2
        // calls take them, which limits a section to less than 4 GiB.
        const unsigned uiCapacity = static_cast<unsigned>(s.size() + s.size() / 10 + 1024);
        // Holds the buffer's capacity going in and the compressed length coming out; uiOut below
        // works the same way.
        unsigned uiLen = uiCapacity;
        t = Clock::now();
        std::unique_ptr<char[]> packed(new char[uiCapacity]);
        if (BZ2_bzBuffToBuffCompress(packed.get(), &uiLen, const_cast<char*>(reinterpret_cast<const char*>(s.data())),
                                     static_cast<unsigned>(s.size()), 9, 0, 30) != BZ_OK)
            return 1;
        dBzCompress += Seconds(t);
        uiCompressed += uiLen;
        unsigned uiOut = static_cast<unsigned>(s.size());
        t = Clock::now();
        // new char[] leaves the memory uninitialized, so its pages are first touched by the
        // decompression itself.
        std::unique_ptr<char[]> out(new char[s.size()]);
        if (BZ2_bzBuffToBuffDecompress(out.get(), &uiOut, packed.get(), uiLen, 0, 0) != BZ_OK) return 1;
        dBzDecompress += Seconds(t);
    }
    // Gives the raw bytes back before the writer and the reader are measured; only the model is
    // needed from here on.
    sections = std::vector<std::vector<unsigned char>>();

    const std::string sUncompressed = sBase + ".wqf";
    const std::string sCompressed = sBase + "_bz.wqf";
    const double dWrite = WriteWQF(sUncompressed, model, false);
    const double dWriteCompressed = WriteWQF(sCompressed, model, true);
    // Without both files there is nothing to compare, so a failed write ends the run before any
    // reading.
    if (dWrite < 0 || dWriteCompressed < 0) return 1;
    const ReadResult read = ReadWQFInChild(sUncompressed, model);
    const ReadResult readCompressed = ReadWQFInChild(sCompressed, model);

    std::printf("fwrite %.3f s, fread %.3f s; bzip2 compress %.3f s, decompress %.3f s (%.1f MiB)\n", dFwrite, dFread,
                dBzCompress, dBzDecompress, uiCompressed / 1048576.0);
    std::printf("WQF write %.3f s (%.2fx fwrite, goal 1.5x), read %.3f s (%.2fx fread, goal 1.5x)\n", dWrite,
                dWrite / dFwrite, read.dSeconds, read.dSeconds / dFread);
    std::printf("WQF compressed write %.3f s (%.3fx bzip2, goal 1.1x), read %.3f s (%.3fx bzip2, goal 1.1x)\n",
                dWriteCompressed, dWriteCompressed / dBzCompress, readCompressed.dSeconds,
                readCompressed.dSeconds / dBzDecompress);
    std::printf("read peak memory above start: %.1f MiB uncompressed, %.1f MiB compressed; blocks hold %.1f MiB "
                "(goal: at most held + 64 MiB)\n",
                read.dPeakMiB, readCompressed.dPeakMiB, read.dHeldMiB);
    std::remove(sPlain.c_str());
    std::remove(sUncompressed.c_str());
    std::remove(sCompressed.c_str());
    // A failed read still prints its line, with a negative time, so scripts should go by the exit
    // code.
    return (read.dSeconds < 0 || readCompressed.dSeconds < 0) ? 1 : 0;
}
