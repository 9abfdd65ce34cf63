// Builds an element box tree over a block of hexahedra and compares the build with sorting the
// element centroids along one axis, point queries with a brute-force scan of a sample of the
// same points, and the tree's memory with the element boxes.
//
//   bench_element_tree [cells per side] [queries] [brute-force sample]
#include "WQOAABBFEMElementsTree.h"
#include "WQOBoundingBox.h"
#include "WQOFEMElements.h"
#include "WQOGeometry.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "BenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point tStart)
{
    return std::chrono::duration<double>(Clock::now() - tStart).count();
}

// Processor time of this thread: on a shared, loaded machine steadier than the wall clock.
double ThreadSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Page faults served without disk access, counted since the process started, so callers take the
// difference of two readings.
long MinorFaults()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Adds the blocks in use on the heap and those malloc maps separately. Large arrays usually fall
// into the second group and would be missed by the first number alone.
size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

}  // namespace

int main(int argc, char** argv)
{
    if (bench::PrintedHelp(argc, argv,
                           "usage: bench_element_tree [cells per side, 1 .. 500] [queries] [brute-force sample, at most the queries]\n"))
        return 0;
    const int n = argc > 1 ? std::atoi(argv[1]) : 100;
    const int iNumQueries = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int iNumBrute = argc > 3 ? std::atoi(argv[3]) : 200;
    // At 500 cells per side the connectivity has 8 * 500^3 = 1,000,000,000 entries, which still
    // fits an int. The brute-force sample may not exceed the queries because it reads the first
    // entries of the same point array.
    if (argc > 4 || n < 1 || n > 500 || iNumQueries < 1 || iNumBrute < 1 || iNumBrute > iNumQueries)
    {
        std::fprintf(stderr,
                     "usage: bench_element_tree [cells per side, 1 .. 500] [queries] [brute-force sample, at most "
                     "the queries]\n");
        return 2;
    }

    WQNodes* pNodes = new WQNodes(false, false);
    // main holds one reference each to the nodes and the elements and gives both up at the very
    // end.
    pNodes->AddRef();
    WQDataFEMElements* pElements = new WQDataFEMElements;
    pElements->AddRef();
    // Room for everything at once: growing item by item copies large blocks again and again.
    pNodes->GetNodeArray()->Allocate((n + 1) * (n + 1) * (n + 1), -1, false);
    pElements->Reserve(n * n * n, 8 * n * n * n);
    for (int k = 0; k <= n; k++)
        for (int j = 0; j <= n; j++)
            for (int i = 0; i <= n; i++)
                pNodes->AddNode(WQVector(i, j, k), -1, -1);
    // Index of a grid node, matching the order in which the loops above add them, i fastest. With
    // n = 2, id(1, 0, 1) = 1 + 3 * (0 + 3 * 1) = 10.
    auto id = [n](int i, int j, int k) { return i + (n + 1) * (j + (n + 1) * k); };
    for (int k = 0; k < n; k++)
        for (int j = 0; j < n; j++)
            for (int i = 0; i < n; i++)
            {
                // Lower face first, then the upper face in the same sense, so entry c + 4 lies
                // above entry c.
                const int nodes[8] = {id(i, j, k),         id(i + 1, j, k),     id(i + 1, j + 1, k),
                                      id(i, j + 1, k),     id(i, j, k + 1),     id(i + 1, j, k + 1),
                                      id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)};
                pElements->AddElement(WQFEM_HEXAHEDRONS, nodes, 8, -1, -1);
            }
    const int iNumElements = pElements->GetNumElements();

    // Computed ahead of the timed rounds, so the sort is charged for sorting alone.
    std::vector<WQVector> centroids(static_cast<size_t>(iNumElements));
    for (int e = 0; e < iNumElements; e++)
        pElements->ComputeElementCentroid(e, pNodes, &centroids[static_cast<size_t>(e)]);

    // Best of three for both, in the same run.
    double dSort = 1e30;
    double dBuild = 1e30;
    double dSortCpu = 1e30;
    double dBuildCpu = 1e30;
    size_t uiTreeHeap = 0;
    long iBuildFaults = 0;
    WQAABBFEMElementsTree* pTree = nullptr;
    for (int r = 0; r < 3; r++)
    {
        // Every round sorts a fresh copy. Sorting the previous round's output would measure input
        // that is already in order.
        std::vector<WQVector> copy = centroids;
        const Clock::time_point t0 = Clock::now();
        // The processor clock is started after the wall clock and read before it, so its interval
        // lies inside the other.
        const double c0 = ThreadSeconds();
        std::sort(copy.begin(), copy.end(), [](const WQVector& a, const WQVector& b) { return a.x < b.x; });
        dSortCpu = std::min(dSortCpu, ThreadSeconds() - c0);
        dSort = std::min(dSort, Seconds(t0));

        // The old tree has to go before the heap is read. If it were freed later, its memory would
        // be subtracted from that of the new tree. In the first round the pointer is null and
        // nothing happens.
        delete pTree;
        const size_t uiHeapBefore = HeapInUse();
        const long iFaultsBefore = MinorFaults();
        const Clock::time_point t1 = Clock::now();
        const double c1 = ThreadSeconds();
        pTree = new WQAABBFEMElementsTree(pElements, pNodes);
        pTree->BuildTree();
        dBuildCpu = std::min(dBuildCpu, ThreadSeconds() - c1);
        dBuild = std::min(dBuild, Seconds(t1));
        // Heap and faults are read after both clocks, so reading them costs the build no time.
        // They describe the last round, whereas the times are the best of the three.
        uiTreeHeap = HeapInUse() - uiHeapBefore;
        iBuildFaults = MinorFaults() - iFaultsBefore;
    }

    // Where the build time goes: the leaves alone (boxes and allocations).
    double dLeaves = 1e30;
    for (int r = 0; r < 3; r++)
    {
        // A new tree for each round. Its constructor and destructor fall outside the timed
        // section, which covers CreateLeaves only.
        WQAABBFEMElementsTree leavesOnly(pElements, pNodes);
        const Clock::time_point t0 = Clock::now();
        leavesOnly.CreateLeaves();
        dLeaves = std::min(dLeaves, Seconds(t0));
    }

    // The fixed seed gives the same points in each run with the same arguments, so timings and hit
    // counts can be compared.
    std::mt19937 rng(12345);
    // Coordinates run from 0 to n, the extent of the block, so the points lie inside it and the
    // number found should equal the number of queries.
    std::uniform_real_distribution<double> coordinate(0.0, static_cast<double>(n));
    std::vector<WQVector> points(static_cast<size_t>(iNumQueries));
    for (WQVector& p : points)
        p.Set(coordinate(rng), coordinate(rng), coordinate(rng));

    int iFound = 0;
    const Clock::time_point tQuery = Clock::now();
    const double cQuery = ThreadSeconds();
    for (const WQVector& p : points)
    {
        int iElement = -1;
        if (pTree->FindElement(p, &iElement))
            iFound++;
    }
    // Mean per query. The processor time is read first, as with the build.
    const double dQueryCpu = (ThreadSeconds() - cQuery) / iNumQueries;
    const double dQuery = Seconds(tQuery) / iNumQueries;

    int iAgree = 0;
    const Clock::time_point tBrute = Clock::now();
    const double cBrute = ThreadSeconds();
    for (int q = 0; q < iNumBrute; q++)
    {
        const WQVector& p = points[static_cast<size_t>(q)];
        int iBrute = -1;
        // Stops at the first element that contains the point, so a point on a shared face yields
        // the lowest index. For random points the scan visits about half of the elements on
        // average.
        for (int e = 0; e < iNumElements; e++)
        {
            int iSurface = -1;
            if (pElements->IsPointInElement(e, p, pNodes, &iSurface))
            {
                iBrute = e;
                break;
            }
        }
        int iTree = -1;
        pTree->FindElement(p, &iTree);
        // Adds 1 when both searches name the same element, and also when neither finds one, since
        // both indices then remain -1.
        iAgree += (iBrute == iTree);
    }
    // The check above is outside the scan's own cost only by one tree query per sample.
    const double dBruteCpu = ((ThreadSeconds() - cBrute) / iNumBrute) - dQueryCpu;
    const double dBrute = (Seconds(tBrute) / iNumBrute) - dQuery;

    // Lower and upper corner make six doubles or 48 bytes per box, so a million elements give 48
    // MB.
    const double dBoxes = static_cast<double>(iNumElements) * 6 * sizeof(double);
    // Adds one pointer per leaf to the size the tree reports, for the array of leaf slots.
    const double dTreeNodes = static_cast<double>(pTree->GetTreeSizeInBytes()) +
                              static_cast<double>(pTree->GetNumLeaves()) * sizeof(void*);

    std::printf("elements                 %d\n", iNumElements);
    std::printf("std::sort of centroids   %.1f ms\n", dSort * 1e3);
    std::printf("tree build               %.1f ms  (%.2f x sort)\n", dBuild * 1e3, dBuild / dSort);
    std::printf("  processor time         sort %.1f ms, build %.1f ms (%.2f x sort, goal <= 2.5)\n", dSortCpu * 1e3,
                dBuildCpu * 1e3, dBuildCpu / dSortCpu);
    std::printf("  of which leaves        %.1f ms\n", dLeaves * 1e3);
    std::printf("  page faults            %ld in the last build\n", iBuildFaults);
    std::printf("tree query               %.3f us per point (%d of %d found)\n", dQuery * 1e6, iFound, iNumQueries);
    std::printf("  processor time         %.3f us per point\n", dQueryCpu * 1e6);
    std::printf("brute-force scan         %.3f ms per point (%d sampled, %d agree)\n", dBrute * 1e3, iNumBrute,
                iAgree);
    std::printf("  processor time         %.3f ms per point\n", dBruteCpu * 1e3);
    std::printf("query speed-up           %.0f x\n", dBrute / dQuery);
    std::printf("  processor time         %.0f x (goal >= 8000)\n", dBruteCpu / dQueryCpu);
    std::printf("element boxes            %.1f MB (6 doubles each)\n", dBoxes / 1e6);
    std::printf("tree nodes + leaf slots  %.1f MB  (%.2f x boxes, goal <= 1.5)\n", dTreeNodes / 1e6,
                dTreeNodes / dBoxes);
    // Measured from the allocator and not computed from counts, so it also shows memory the figure
    // above leaves out.
    std::printf("tree heap in use         %.1f MB  (%.2f x boxes)\n", static_cast<double>(uiTreeHeap) / 1e6,
                static_cast<double>(uiTreeHeap) / dBoxes);
    std::printf("%s", pTree->GetStatistics().AsMultiByte());
    std::printf("\n");

    // The tree was built with pointers to the elements and nodes, so it is deleted before their
    // references are given up.
    delete pTree;
    pElements->Release();
    pNodes->Release();
    return 0;
}
