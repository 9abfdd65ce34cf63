// Times a cut plane, an iso surface and an iso volume through a block of hexahedra with a
// smooth node scalar, single-threaded, against one plain pass that reads every element's
// eight corner coordinates and scalars and sums them.
//
//   bench_extraction [cells per side] [repetitions] [cut|iso|volume: only that one, for profiling]
//
// Each figure is the best of the repetitions (5 unless given): the first two or three runs in a
// process also fault in the heap pages their results take, which costs several milliseconds on
// a machine with slow page faults.
#include "FEMHexBlock.h"
#include "WQOCutPlaneParameters.h"
#include "WQODataFEMGeometry.h"
#include "WQODataMetaData.h"
#include "WQODataResults.h"
#include "WQODoubleArray.h"
#include "WQOFeatureExtractionResult.h"
#include "WQOIsoVolumeParameters.h"
#include "WQOVectorArray.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Processor time of this thread: on a shared, loaded machine steadier than the wall clock.
double ThreadSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// The times start at a huge value so that the first repetition replaces them. bRun stays false
// when there were no repetitions, and Report then prints no figures.
struct Timing
{
    bool bRun = false;
    double dCpu = 1e30;
    double dWall = 1e30;
};

// Best of the repetitions.
Timing Time(int iRepetitions, const std::function<void()>& run)
{
    Timing best;
    // With zero repetitions run is never called and the initial values are returned; main uses
    // this to skip an extraction. The smallest processor time and the smallest wall time are kept
    // separately and may come from different repetitions.
    for (int r = 0; r < iRepetitions; r++)
    {
        const Clock::time_point tStart = Clock::now();
        const double dCpuStart = ThreadSeconds();
        run();
        best.bRun = true;
        best.dCpu = std::min(best.dCpu, ThreadSeconds() - dCpuStart);
        best.dWall = std::min(best.dWall, std::chrono::duration<double>(Clock::now() - tStart).count());
    }
    return best;
}

// Triangles whose single-precision corners span no area.
int CountZeroAreaTriangles(const WQFeatureExtractionResult& res)
{
    int iCount = 0;
    for (int t = 0; t < res.GetNumTriangles(); t++)
    {
        // Three consecutive entries of the index array form one triangle.
        const rvk::Vector3<float>& a = res.vertexArray->get(res.trianglesIndices->get(3 * t));
        const rvk::Vector3<float>& b = res.vertexArray->get(res.trianglesIndices->get(3 * t + 1));
        const rvk::Vector3<float>& c = res.vertexArray->get(res.trianglesIndices->get(3 * t + 2));
        const float ux = b.x() - a.x(), uy = b.y() - a.y(), uz = b.z() - a.z();
        const float vx = c.x() - a.x(), vy = c.y() - a.y(), vz = c.z() - a.z();
        // The cross product of two edges has twice the triangle's area as its length. For the
        // corners (0,0,0), (1,0,0) and (2,0,0) the edges are parallel and all three components are
        // 0. The comparison is exact, so a thin triangle with a tiny area is not counted.
        const float cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
        if (cx == 0.0f && cy == 0.0f && cz == 0.0f)
            iCount++;
    }
    return iCount;
}

// FNV-1a over the bytes of a result's arrays: a changed vertex, index or value changes it.
class Checksum
{
public:
    // Works on the running hash, so the order of the calls matters as much as the bytes. Zero
    // bytes leave the hash as it is.
    void Add(const void* pData, size_t uBytes)
    {
        const unsigned char* p = static_cast<const unsigned char*>(pData);
        for (size_t i = 0; i < uBytes; i++)
            m_uHash = (m_uHash ^ p[i]) * 1099511628211ull;
    }
    template <class T>
    void Add(const rvk::ref<rvk::Array<T>>& a)
    {
        // The length goes in before the items, so moving an item from the end of one array to the
        // start of the next changes the result. A missing array counts as an empty one.
        const size_t n = a.notNull() ? a->size() : 0;
        Add(&n, sizeof(n));
        for (size_t i = 0; i < n; i++)
            Add(&a->get(i), sizeof(T));
    }
    unsigned long long Get() const { return m_uHash; }

private:
    // Carried from one Add to the next; a new sum needs a new object.
    unsigned long long m_uHash = 14695981039346656037ull;
};

// The order of the arrays is part of the checksum. Reordering these calls changes the printed
// value even if the extraction result is the same, and older printed values can then no longer be
// compared.
unsigned long long ResultChecksum(const WQFeatureExtractionResult& res)
{
    Checksum sum;
    sum.Add(res.vertexArray);
    sum.Add(res.trianglesIndices);
    sum.Add(res.linesIndices);
    sum.Add(res.trianglesElementIndices);
    sum.Add(res.linesElementIndices);
    // Scalars and vectors are hashed without their length, and a missing or empty array adds
    // nothing.
    const WQRealArray* pafScalars = res.pDataScl ? res.pDataScl->GetResults() : nullptr;
    if (pafScalars && pafScalars->GetNumItems() > 0)
        sum.Add(pafScalars->GetPtr(), sizeof(double) * static_cast<size_t>(pafScalars->GetNumItems()));
    const WQVectorArray* paVectors = res.pDataVec ? res.pDataVec->GetVectors() : nullptr;
    if (paVectors && paVectors->GetNumItems() > 0)
        sum.Add(paVectors->GetPtr(), sizeof(WQVector) * static_cast<size_t>(paVectors->GetNumItems()));
    return sum.Get();
}

// Judges by processor time: the ratio is the extraction's best divided by the plain pass's best. A
// pass of 0.010 s and an extraction of 0.018 s give 1.80x, which meets a goal of 2.
void Report(const char* szName, const Timing& t, const Timing& pass, const WQFeatureExtractionResult* pRes,
            double dGoal)
{
    if (!t.bRun)
    {
        std::printf("%-12s not run\n", szName);
        return;
    }
    const double dRatio = t.dCpu / pass.dCpu;
    std::printf("%-12s %8.4f s cpu %8.4f s wall  %6.2fx pass (goal <= %.0fx: %s)", szName, t.dCpu, t.dWall, dRatio,
                dGoal, dRatio <= dGoal ? "met" : "missed");
    // The zero-area count and the checksum walk through the whole result, but only here, after the
    // timing is over.
    if (pRes && pRes->vertexArray.notNull())
        std::printf("  %d triangles, %d segments, %zu vertices, %d of zero area, checksum %016llx",
                    pRes->GetNumTriangles(), pRes->GetNumLines(), pRes->vertexArray->size(),
                    CountZeroAreaTriangles(*pRes), ResultChecksum(*pRes));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (bench::PrintedHelp(argc, argv,
                           "usage: bench_extraction [cells per side] [repetitions] [cut|iso|volume]\n"))
        return 0;
    const int n = argc > 1 ? std::atoi(argv[1]) : 100;
    const int iRepetitions = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string only = argc > 3 ? argv[3] : "";
    // An empty choice selects every extraction, otherwise the name must match exactly. A word that
    // matches none of the three leaves only the plain pass to run.
    auto runs = [&only](const char* szName) { return only.empty() || only == szName; };

    FEMHexBlock block(n, n, n);
    WQDataFEMPart part;
    part.SetID(1);
    part.SetElements(block.pElements);
    part.SetNodes(block.pNodes);
    const WQNodes& nodes = *block.pNodes;
    const int iNumNodes = nodes.GetNumNodes();
    const int iNumElements = block.elements.GetNumElements();

    // A smooth field over the block.
    WQRealArray field;
    // Only reserves room here; the loop appends with Add in node order, so entry i belongs to node
    // i.
    field.Allocate(iNumNodes, -1, false);
    const double dScale = 1.0 / n;
    for (int i = 0; i < iNumNodes; i++)
    {
        const WQVector& p = nodes.Get(i);
        field.Add(std::sin(3.0 * p.x * dScale) + std::cos(2.0 * p.y * dScale) + 0.5 * p.z * dScale);
    }
    // Sorts a copy, because the field itself has to stay in node order for the extractions.
    std::vector<double> sorted(field.GetPtr(), field.GetPtr() + iNumNodes);
    std::sort(sorted.begin(), sorted.end());
    // Half of the nodes lie below the median, so the iso surface is certain to pass through the
    // block whatever its size.
    const double dMedian = sorted[sorted.size() / 2];
    // The band from the 45th to the 55th percentile holds about a tenth of the nodes. Multiplying
    // before dividing matters in integer arithmetic: 1000 nodes give the indices 450 and 550,
    // whereas 45 / 100 on its own would be 0.
    const double dBandMin = sorted[sorted.size() * 45 / 100];
    const double dBandMax = sorted[sorted.size() * 55 / 100];

    // The plain pass.
    volatile double dSink = 0.0;
    // The yardstick for the three extractions. It reads the connectivity, coordinates and scalars
    // through raw pointers, so it costs little beyond memory access and the sums.
    const Timing pass = Time(iRepetitions, [&] {
        const int* piConn = block.elements.GetConnects().GetPtr();
        const int* piStarts = block.elements.GetStartNodes().GetPtr();
        const WQVector* pCoords = nodes.GetCoordinatePtr();
        const double* pdField = field.GetPtr();
        double dSum = 0.0;
        for (int e = 0; e < iNumElements; e++)
        {
            // The fixed count of eight corners holds because the block consists of hexahedra only,
            // so the start of the next element is not needed.
            const int* piNodes = piConn + piStarts[e];
            for (int c = 0; c < 8; c++)
            {
                const int k = piNodes[c];
                dSum += pCoords[k].x + pCoords[k].y + pCoords[k].z + pdField[k];
            }
        }
        // A single volatile store per pass makes the sum observable, so the compiler cannot remove
        // the loop, while the additions themselves still use an ordinary local.
        dSink = dSum;
    });

    WQCutPlaneParameters plane;
    plane.SetPoint(WQVector(0.5 * n, 0.5 * n, 0.5 * n));
    // The normal points along the diagonal, so the plane crosses the cells at an angle and does
    // not run along their faces.
    plane.SetNormal(WQVector(1, 1, 1).GetNormalized());
    std::unique_ptr<WQFeatureExtractionResult> cut;
    // An extraction that was not selected gets zero repetitions; its result pointer stays null and
    // Report prints that it was not run.
    const Timing tCut = Time(runs("cut") ? iRepetitions : 0, [&] {
        // reset destroys the previous result only after the new one has been computed. From the
        // second repetition on, two results exist for a moment and the timed section includes
        // freeing the older one.
        cut.reset(part.ComputeCutPlane(plane, WQFEM_RESMAPPING_NODES, WQFEM_RESMAPPING_NODES, nodes, nullptr, &field,
                                       nullptr));
    });

    WQIsoSurfaceParameters iso;
    iso.SetIsoValue(dMedian);
    std::unique_ptr<WQFeatureExtractionResult> surface;
    const Timing tIso = Time(runs("iso") ? iRepetitions : 0, [&] {
        surface.reset(part.ComputeIsoSurface(iso, WQFEM_RESMAPPING_NODES, WQFEM_RESMAPPING_NODES, nodes, &field,
                                             nullptr, nullptr, nullptr));
    });

    // The hull needs the element neighbours, which a part computes once.
    if (runs("volume"))
        block.elements.ComputeNeighbours();
    WQIsoVolumeParameters band;
    // Both limits come from the sorted field, so the minimum cannot exceed the maximum.
    band.SetMinimum(dBandMin);
    band.SetMaximum(dBandMax);
    std::unique_ptr<WQFeatureExtractionResult> volume;
    const Timing tVolume = Time(runs("volume") ? iRepetitions : 0, [&] {
        volume.reset(part.ComputeIsoVolume(band, WQFEM_RESMAPPING_NODES, WQFEM_RESMAPPING_NODES, nodes, &field,
                                           nullptr, nullptr, nullptr));
    });

    // The checksum printed here is the sum of the plain pass, not the hash of an extraction
    // result.
    std::printf("%d x %d x %d hexahedra (%d elements, %d nodes), best of %d, checksum %g\n", n, n, n, iNumElements,
                iNumNodes, iRepetitions, static_cast<double>(dSink));
    std::printf("%-12s %8.4f s cpu %8.4f s wall\n", "plain pass", pass.dCpu, pass.dWall);
    // The last argument is the goal as a multiple of the plain pass: 2 for the cut plane and the
    // iso surface, 10 for the iso volume. Missing a goal only changes the printed text, not the
    // exit code.
    Report("cut plane", tCut, pass, cut.get(), 2.0);
    Report("iso surface", tIso, pass, surface.get(), 2.0);
    std::printf("iso volume band [%g, %g]\n", dBandMin, dBandMax);
    Report("iso volume", tVolume, pass, volume.get(), 10.0);
    return 0;
}
