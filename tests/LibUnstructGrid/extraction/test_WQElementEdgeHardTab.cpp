/*
 * Checks a lookup table of 4096 rows by 12 entries that turns a set of cut element edges into the
 * order in which their crossing points join to a polygon. The row number is itself a bit mask,
 * with bit e set when edge e is cut, and the unused tail of a row holds -1. Fixed rows pin known
 * orders and a sweep compares each row with its own mask. The plane tests start from corner sets
 * that a plane can split off, turn them into masks and look up the row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "AssertCapture.h"
#include "WQOElementEdgeHardTab.h"
#include "WQOFEMElement.h"
#include "WQOLinAlgebra.h"

namespace {

// Keeps the -1 entries at the end of the row, so an expected list has to go through Padded before
// the two can be compared.
std::vector<int> Row(int r)
{
    std::vector<int> v;
    for (int i = 0; i < WQ_ELEMENTEDGE_HARDTAB_NUMEDGES; i++)
        v.push_back(WQGetElementEdgeHardTabEdge(r, i));
    return v;
}

std::vector<int> Padded(std::vector<int> v)
{
    v.resize(WQ_ELEMENTEDGE_HARDTAB_NUMEDGES, -1);
    return v;
}

// Each pass clears the lowest set bit, so the loop runs once per set bit: 14 becomes 12, then 8,
// then 0, which gives 3.
int PopCount(int v)
{
    int n = 0;
    for (; v; v &= v - 1)
        n++;
    return n;
}

// An edge is cut when exactly one of its two corners is in uCorners. The complementary corner set
// flips both ends of an edge and therefore gives the same mask.
int CutMask(WQFEMElementType type, unsigned int uCorners)
{
    const WQFEMElementDescription& desc = WQFEM_ELEMENT_DESCRIPTIONS[type];
    int iMask = 0;
    for (int e = 0; e < desc.ubNumEdges; e++)
    {
        const bool a = (uCorners >> desc.pEdges[e].aubNodes[0]) & 1u;
        const bool b = (uCorners >> desc.pEdges[e].aubNodes[1]) & 1u;
        if (a != b)
            iMask |= 1 << e;
    }
    return iMask;
}

// Both edges lie on one face of the element (as sides of that face's corner cycle).
bool ShareFace(WQFEMElementType type, int e1, int e2)
{
    const WQFEMElementDescription& desc = WQFEM_ELEMENT_DESCRIPTIONS[type];
    auto onFace = [&](const WQFEMElementSurface& face, int e) {
        const int a = desc.pEdges[e].aubNodes[0];
        const int b = desc.pEdges[e].aubNodes[1];
        for (int k = 0; k < face.ubNumNodes; k++)
        {
            // The modulo adds the side from the last corner back to the first.
            const int c0 = face.aubNodes[k];
            const int c1 = face.aubNodes[(k + 1) % face.ubNumNodes];
            // Both directions count, because the face cycle may run along the edge against the
            // edge's own node order.
            if ((c0 == a && c1 == b) || (c0 == b && c1 == a))
                return true;
        }
        return false;
    };
    for (int f = 0; f < desc.ubNumSurfaces; f++)
        if (onFace(desc.pCornerSurfaces[f], e1) && onFace(desc.pCornerSurfaces[f], e2))
            return true;
    return false;
}

// PlaneCutCounts indexes its expected counts by position in this array, so the order here must
// match the order there.
const WQFEMElementType kSolids[] = {WQFEM_TETRAHEDRONS, WQFEM_PYRAMIDS, WQFEM_PENTAHEDRONS, WQFEM_HEXAHEDRONS};

TEST(WQElementEdgeHardTab, ExampleAndFixedRows)
{
    EXPECT_EQ(Padded({}), Row(0));
    EXPECT_EQ(Padded({0}), Row(1));
    EXPECT_EQ(Padded({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), Row(4095));

    // The row number is the sum of the edge bits, and the list is the order of joining: 549 = 1 +
    // 4 + 32 + 512 holds edges 0, 2, 5 and 9, stored as 0, 2, 9, 5.
    const struct
    {
        int iRow;
        std::vector<int> edges;
    } kRows[] = {
        // plane cuts
        {14, {1, 2, 3}},
        {1120, {5, 6, 10}},
        {549, {0, 2, 9, 5}},
        {2961, {0, 4, 11, 9, 8, 7}},
        {240, {4, 5, 6, 7}},
        {58, {1, 3, 4, 5}},
        {54, {1, 2, 5, 4}},
        // fixed rows
        {95, {0, 1, 2, 3, 6, 4}},
        {175, {0, 1, 7, 2, 3, 5}},
        {207, {0, 1, 7, 2, 3, 6}},
        {247, {0, 1, 2, 7, 6, 5, 4}},
        {249, {0, 4, 5, 6, 7, 3}},
        {407, {0, 1, 2, 7, 8, 4}},
        {1334, {1, 4, 5, 10, 8, 2}},
        {2274, {1, 11, 5, 6, 7}},
        {2408, {3, 11, 5, 6, 8}},
        {3217, {4, 0, 7, 10, 11}},
        {3688, {3, 9, 10, 6, 5, 11}},
    };
    for (const auto& row : kRows)
        EXPECT_EQ(Padded(row.edges), Row(row.iRow)) << "row " << row.iRow;

    // Each index is one step outside its range: valid rows are 0 to 4095 and valid entries 0 to
    // 11.
    EXPECT_RVK_ASSERT(WQGetElementEdgeHardTabEdge(4096, 0),
                      "(iHardTabIndex >= 0) && (iHardTabIndex < WQ_ELEMENTEDGE_HARDTAB_NUMENTRIES)");
    EXPECT_RVK_ASSERT(WQGetElementEdgeHardTabEdge(-1, 0),
                      "(iHardTabIndex >= 0) && (iHardTabIndex < WQ_ELEMENTEDGE_HARDTAB_NUMENTRIES)");
    EXPECT_RVK_ASSERT(WQGetElementEdgeHardTabEdge(0, 12),
                      "(iEdge >= 0) && (iEdge < WQ_ELEMENTEDGE_HARDTAB_NUMEDGES)");
}

TEST(WQElementEdgeHardTab, EveryRowListsItsMaskOnce)
{
    const int* pTable = WQGetElementEdgeHardTab();
    int iNumReordered = 0;
    for (int r = 0; r < WQ_ELEMENTEDGE_HARDTAB_NUMENTRIES; r++)
    {
        const int* pRow = pTable + r * WQ_ELEMENTEDGE_HARDTAB_NUMEDGES;
        const int n = PopCount(r);
        int iMask = 0;
        // The row has n bits set and exactly n entries are read, so reaching the full mask also
        // proves that no edge is listed twice.
        for (int i = 0; i < n; i++)
        {
            ASSERT_GE(pRow[i], 0) << "row " << r;
            iMask |= 1 << pRow[i];
        }
        EXPECT_EQ(r, iMask) << "row " << r;
        for (int i = n; i < WQ_ELEMENTEDGE_HARDTAB_NUMEDGES; i++)
            EXPECT_EQ(-1, pRow[i]) << "row " << r;
        const bool bAscending = std::is_sorted(pRow, pRow + n);
        // Three points form the same triangle in whatever order they are joined, so short rows
        // need no reordering. Rows with nine or more edges are expected in ascending order as
        // well.
        if (n <= 3 || n >= 9)
        {
            EXPECT_TRUE(bAscending) << "row " << r;
        }
        if (!bAscending)
            iNumReordered++;
    }
    // Guards against a table that merely lists the bits in ascending order, which would pass the
    // checks above.
    EXPECT_GT(iNumReordered, 0);
}

TEST(WQElementEdgeHardTab, PlaneCutCounts)
{
    // Corner sets per solid, in the order of kSolids. A tetrahedron has 16 corner subsets, and all
    // but the empty and the full one can be cut off, hence 14. Each mask comes from a set and its
    // complement, so the mask counts are half of these.
    const size_t kPartitions[] = {14, 26, 44, 102};
    const size_t kMasks[] = {7, 13, 22, 51};
    std::set<int> allMasks;
    for (int t = 0; t < 4; t++)
    {
        const std::vector<unsigned int> cuts = WQGetReferenceSolidPlaneCuts(kSolids[t]);
        EXPECT_EQ(kPartitions[t], cuts.size()) << kSolids[t];
        std::set<int> masks;
        for (unsigned int u : cuts)
            masks.insert(CutMask(kSolids[t], u));
        EXPECT_EQ(kMasks[t], masks.size()) << kSolids[t];
        allMasks.insert(masks.begin(), masks.end());
    }
    // The four mask counts add up to 93; the union is smaller because different solids share some
    // mask values.
    EXPECT_EQ(73u, allMasks.size());

    // The diagonal pair of a hexahedron face, alone, is no plane cut.
    const std::vector<unsigned int> hex = WQGetReferenceSolidPlaneCuts(WQFEM_HEXAHEDRONS);
    EXPECT_EQ(hex.end(), std::find(hex.begin(), hex.end(), (1u << 0) | (1u << 2)));
    EXPECT_NE(hex.end(), std::find(hex.begin(), hex.end(), 0x0Fu));
    // A flat element type is no reference solid: the cut list is empty and the corner count is 0,
    // so the null output array is acceptable here.
    EXPECT_TRUE(WQGetReferenceSolidPlaneCuts(WQFEM_QUADS).empty());
    EXPECT_EQ(0, WQGetReferenceSolidCorners(WQFEM_QUADS, nullptr));
}

// Random planes through each reference solid: the row of the mask they produce lists exactly
// the cut edges, and consecutive entries (the last back to the first) share a face, so their
// crossing points form one closed polygon.
TEST(WQElementEdgeHardTab, RandomPlaneCutsGiveClosedPolygons)
{
    // The fixed seed repeats the same engine sequence on each run.
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (WQFEMElementType type : kSolids)
    {
        WQVector corners[8];
        const int n = WQGetReferenceSolidCorners(type, corners);
        ASSERT_GT(n, 0);
        const WQFEMElementDescription& desc = WQFEM_ELEMENT_DESCRIPTIONS[type];
        const std::vector<unsigned int> cuts = WQGetReferenceSolidPlaneCuts(type);
        std::set<int> seen;
        for (int trial = 0; trial < 4000; trial++)
        {
            // a point inside: a random convex combination of the corners
            WQVector point(0, 0, 0);
            double dSum = 0.0;
            for (int i = 0; i < n; i++)
            {
                const double w = unit(rng);
                point += corners[i] * w;
                dSum += w;
            }
            // Dividing by the sum of the weights makes them add up to 1, which keeps the point
            // within the solid.
            point /= dSum;
            const WQVector normal(gauss(rng), gauss(rng), gauss(rng));

            unsigned int uAbove = 0;
            // The product of two vectors is their dot product, so its sign tells on which side of
            // the plane the corner lies.
            for (int i = 0; i < n; i++)
                if ((corners[i] - point) * normal > 0.0)
                    uAbove |= 1u << i;
            // With all corners on one side there is no cut to look up, and the mask would be 0.
            if (uAbove == 0 || uAbove == (1u << n) - 1u)
                continue;
            ASSERT_NE(cuts.end(), std::find(cuts.begin(), cuts.end(), uAbove));

            const int iMask = CutMask(type, uAbove);
            seen.insert(iMask);
            std::vector<int> row;
            for (int i = 0; i < WQ_ELEMENTEDGE_HARDTAB_NUMEDGES; i++)
            {
                const int e = WQGetElementEdgeHardTabEdge(iMask, i);
                if (e < 0)
                    break;
                row.push_back(e);
            }
            std::vector<int> expected;
            for (int e = 0; e < desc.ubNumEdges; e++)
                if (iMask & (1 << e))
                    expected.push_back(e);
            // The row is in polygon order while expected is ascending, so a sorted copy is
            // compared and row itself keeps its order for the face check.
            std::vector<int> sortedRow = row;
            std::sort(sortedRow.begin(), sortedRow.end());
            ASSERT_EQ(expected, sortedRow) << "type " << type << " mask " << iMask;
            ASSERT_GE(row.size(), 3u);
            for (size_t i = 0; i < row.size(); i++)
                ASSERT_TRUE(ShareFace(type, row[i], row[(i + 1) % row.size()]))
                    << "type " << type << " mask " << iMask << " position " << i;
        }
        EXPECT_GT(seen.size(), 3u);
    }
}

}  // namespace
