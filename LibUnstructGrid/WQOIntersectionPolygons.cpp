/*
 * Welds the points of polygons cut from runs of elements into one shared mesh and puts a cut
 * polygon's points into convex hull order. A run collects its polygons unmerged; merging then
 * looks up each point among the result nodes filed under the same nearest mesh node and either
 * reuses a close one or appends a new one. The lookup table and the result node array must be
 * carried together from run to run, because the table stores only indices into that array. The
 * hull code is independent of this: it projects the points onto a plane and runs a Graham scan
 * over them.
 */
#include "WQOIntersectionPolygons.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "WQODataMetaData.h"
#include "WQODoubleArray.h"
#include "WQOFEMTopology.h"
#include "WQOMath.h"
#include "WQOSort.h"
#include "rvkAssert.h"

//==================================================================================================
// WQNearestNodeChains
//==================================================================================================

void WQNearestNodeChains::Init(int iExpectedNodes)
{
    // The size stays a power of two so that the mask can replace a modulo. Starting at twice the
    // expected count keeps the table at most half full: 600 expected nodes need 1200 slots and get
    // 2048, while a negative count counts as 0 and gets 1024.
    size_t uSize = 1024;
    while (uSize < 2 * static_cast<size_t>(std::max(iExpectedNodes, 0)))
        uSize *= 2;
    m_slots.assign(uSize, Slot{-1, -1});
    m_uMask = uSize - 1;
    m_iNumNodes = 0;
    m_older.clear();
}

// Linear probing that ends at the node's own slot or at the first free one, so callers must check
// iNode to tell them apart. It terminates only because Add keeps free slots in the table, and it
// must not be called while the table is empty.
size_t WQNearestNodeChains::SlotOf(int iNode) const
{
    // Neighbouring nodes scatter over the table; equal ones probe the same run.
    size_t u = (static_cast<size_t>(static_cast<unsigned int>(iNode)) * 2654435761u) & m_uMask;
    while (m_slots[u].iNode != -1 && m_slots[u].iNode != iNode)
        u = (u + 1) & m_uMask;
    return u;
}

// Walks one node's chain from the newest point to the oldest and returns the first within the
// tolerance, not the closest. The limit is inclusive, so a tolerance of 0 still joins identical
// points. Points filed under another node are not seen, however close they lie.
int WQNearestNodeChains::Find(int iNode, const WQVector& point, double dToleranceSquared,
                              const WQVector* pPoints) const
{
    if (m_slots.empty())
        return -1;
    // An unknown node lands on a free slot whose iNewest is -1, so the loop does not run.
    for (int iPoint = m_slots[SlotOf(iNode)].iNewest; iPoint >= 0; iPoint = m_older[static_cast<size_t>(iPoint)])
    {
        if (point.DistanceSquared(pPoints[iPoint]) <= dToleranceSquared)
            return iPoint;
    }
    return -1;
}

// Doubles the table and files each node again, since its slot depends on the mask. The chains in
// m_older are indexed by point and stay valid.
void WQNearestNodeChains::Grow()
{
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(2 * old.size(), Slot{-1, -1});
    m_uMask = m_slots.size() - 1;
    for (const Slot& slot : old)
        if (slot.iNode != -1)
            m_slots[SlotOf(slot.iNode)] = slot;
}

// Puts the point at the head of its node's chain. A point index may be added only once: adding the
// head again would link it to itself and Find could loop forever.
void WQNearestNodeChains::Add(int iNode, int iPoint)
{
    RVK_ASSERT(iNode >= 0 && iPoint >= 0);
    if (m_slots.empty())
        Init(0);
    size_t u = SlotOf(iNode);
    if (m_slots[u].iNode == -1)
    {
        // At most half full, so that probe runs stay short.
        if (2 * static_cast<size_t>(m_iNumNodes + 1) > m_slots.size())
        {
            Grow();
            u = SlotOf(iNode);
        }
        m_slots[u].iNode = iNode;
        m_iNumNodes++;
    }
    // At least doubling keeps the cost of growing low when points arrive one by one.
    if (m_older.size() <= static_cast<size_t>(iPoint))
        m_older.resize(std::max(static_cast<size_t>(iPoint) + 1, 2 * m_older.size()), -1);
    m_older[static_cast<size_t>(iPoint)] = m_slots[u].iNewest;
    m_slots[u].iNewest = iPoint;
}

//==================================================================================================
// WQIntersectionPolygons
//==================================================================================================

WQIntersectionPolygons::WQIntersectionPolygons() : m_pafScalars(nullptr), m_paVectors(nullptr) {}

WQIntersectionPolygons::~WQIntersectionPolygons()
{
    delete m_pafScalars;
    delete m_paVectors;
}

// Only adds arrays and never removes one; an array left null means the run carries no such values.
// It has to run before Reserve for the new arrays to get room.
void WQIntersectionPolygons::CreateResultArrays(bool bScalars, bool bVectors)
{
    if (bScalars && !m_pafScalars)
        m_pafScalars = new WQRealArray;
    if (bVectors && !m_paVectors)
        m_paVectors = new WQVectorArray;
}

namespace {

// Exactly iRoom items of room, contents dropped, when there is less.
void EnsureRoom(WQArray& a, int iRoom)
{
    if (a.GetNumAllocated() < iRoom)
        a.Allocate(iRoom, -1, false);
}

}  // namespace

// An array that already has the room is left alone together with its items, so emptying a run for
// reuse is the work of Clear.
void WQIntersectionPolygons::Reserve(int iNumPolygons, int iNumVertices)
{
    iNumPolygons = std::max(iNumPolygons, 1);
    iNumVertices = std::max(iNumVertices, 1);
    EnsureRoom(m_aNodes, iNumVertices);
    EnsureRoom(m_aiNearestNodes, iNumVertices);
    EnsureRoom(m_aiConn, iNumVertices);
    if (m_pafScalars)
        EnsureRoom(*m_pafScalars, iNumVertices);
    if (m_paVectors)
        EnsureRoom(*m_paVectors, iNumVertices);
    EnsureRoom(m_aubNumVertsInPoly, iNumPolygons);
    EnsureRoom(m_aiSourceElements, iNumPolygons);
}

void WQIntersectionPolygons::Clear()
{
    m_aNodes.SetNumItems(0);
    m_aiNearestNodes.SetNumItems(0);
    m_aiConn.SetNumItems(0);
    m_aubNumVertsInPoly.SetNumItems(0);
    m_aiSourceElements.SetNumItems(0);
    if (m_pafScalars)
        m_pafScalars->SetNumItems(0);
    if (m_paVectors)
        m_paVectors->SetNumItems(0);
}

namespace {

// The per-polygon (mapping 2) or per-connect (mapping 3) values of the run; per-node values
// went with their new nodes.
template <class Array>
void AppendPrimitiveValues(WQFEMResultMappingType mapping, const Array* pRunValues, const WQIntArray& aiConn,
                           const WQUbyteArray& aubNumVerts, Array* pRetValues)
{
    if (!pRunValues || !pRetValues)
        return;
    if (mapping == WQFEM_RESMAPPING_ELEMENTS)
    {
        // Run values sit one per point slot, so a polygon's value is read at its first connect; o
        // is where that polygon starts. With 3 and 4 corners the values come from connects 0 and
        // 3.
        int o = 0;
        for (int p = 0; p < aubNumVerts.GetNumItems(); p++)
        {
            pRetValues->Append(pRunValues->Get(aiConn[o]));
            o += aubNumVerts[p];
        }
    }
    else if (mapping == WQFEM_RESMAPPING_ELEMENT_NODES)
    {
        for (int i = 0; i < aiConn.GetNumItems(); i++)
            pRetValues->Append(pRunValues->Get(aiConn[i]));
    }
}

}  // namespace

// Points joined to an earlier node give up their own per-node value, so the first point's value
// stays. Corner counts are copied unchanged, so a polygon whose own corners were joined keeps its
// count and repeats an index.
void WQIntersectionPolygons::MergeInto(WQNearestNodeChains& chains, double dToleranceSquared, WQVectorArray* paRetNodes,
                                       WQIntArray* paiRetConn, WQUbyteArray* paubRetNumVertsInPoly,
                                       WQIntArray* paiRetSourcElIndices, WQFEMResultMappingType scalarMapping,
                                       WQRealArray* pafRetScalars, WQFEMResultMappingType vectorMapping,
                                       WQVectorArray* paRetVectors) const
{
    const bool bNodeScalars = m_pafScalars && pafRetScalars && scalarMapping == WQFEM_RESMAPPING_NODES;
    const bool bNodeVectors = m_paVectors && paRetVectors && vectorMapping == WQFEM_RESMAPPING_NODES;
    // Every connect gives one entry and at most one new node.
    const int iNumConn = m_aiConn.GetNumItems();
    WQReserveItems(paiRetConn, iNumConn);
    WQReserveItems(paRetNodes, iNumConn);
    if (bNodeScalars)
        WQReserveItems(pafRetScalars, iNumConn);
    if (bNodeVectors)
        WQReserveItems(paRetVectors, iNumConn);
    const int* piConn = m_aiConn.GetPtr();
    const int* piNearest = m_aiNearestNodes.GetPtr();
    const WQVector* pRunNodes = m_aNodes.GetPtr();
    for (int i = 0; i < iNumConn; i++)
    {
        const int j = piConn[i];
        const int iKey = piNearest[j];
        const WQVector& p = pRunNodes[j];
        // The search covers nodes from earlier runs and those added earlier in this loop, so
        // neighbouring polygons of one run are joined as well.
        const int iFound = chains.Find(iKey, p, dToleranceSquared, paRetNodes->GetPtr());
        if (iFound >= 0)
        {
            paiRetConn->Add(iFound);
            continue;
        }
        // Values are added exactly when a node is, which keeps the per-node arrays parallel to
        // paRetNodes.
        if (bNodeScalars)
            pafRetScalars->Add(m_pafScalars->Get(j));
        if (bNodeVectors)
            paRetVectors->Add(m_paVectors->Get(j));
        const int iNew = paRetNodes->GetNumItems();
        paiRetConn->Add(iNew);
        paRetNodes->Add(p);
        chains.Add(iKey, iNew);
    }
    AppendPrimitiveValues(scalarMapping, m_pafScalars, m_aiConn, m_aubNumVertsInPoly, pafRetScalars);
    AppendPrimitiveValues(vectorMapping, m_paVectors, m_aiConn, m_aubNumVertsInPoly, paRetVectors);
    paubRetNumVertsInPoly->Append(m_aubNumVertsInPoly);
    paiRetSourcElIndices->Append(m_aiSourceElements);
}

//==================================================================================================
// Convex hull order
//==================================================================================================

namespace {

// Working storage on the stack for the small polygons of element cuts, on the heap beyond.
template <class T, size_t N>
class ScratchArray
{
public:
    // The heap is touched only when n exceeds N. Copying is disabled because a copied m_p would
    // still point into the source's storage.
    explicit ScratchArray(size_t n) : m_p(n <= N ? m_local : (m_heap.resize(n), m_heap.data())) {}
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;
    T& operator[](size_t i) { return m_p[i]; }
    T* data() { return m_p; }

private:
    T m_local[N];
    std::vector<T> m_heap;
    // Must stay declared after m_heap: members are initialised in declaration order, and this
    // one's initialiser resizes the vector.
    T* m_p;
};

}  // namespace

WQIntArray WQComputeConvexHullOrder(const WQVector* pNodes, int iNumNodes, const WQVector& normal)
{
    RVK_ASSERT(iNumNodes >= 3);
    ScratchArray<int, 64> hull(static_cast<size_t>(iNumNodes));
    const int m = WQComputeConvexHullOrder(pNodes, iNumNodes, normal, hull.data());
    WQIntArray aiHull;
    if (m > 0)
    {
        aiHull.Allocate(m, -1, false);
        for (int k = 0; k < m; k++)
            aiHull.Add(hull[k]);
    }
    return aiHull;
}

// Graham scan in the plane across the normal. piHull needs room for iNumNodes indices; the return
// value is how many were written, 0 when no plane axes can be formed.
int WQComputeConvexHullOrder(const WQVector* pNodes, int iNumNodes, const WQVector& normal, int* piHull)
{
    RVK_ASSERT(iNumNodes >= 3);
    RVK_ASSERT(WQFeq(normal.L2Norm(), static_cast<double>(1.0)));
    const int n = iNumNodes;

    // A first axis from p0 towards the first point apart from it.
    WQVector u;
    bool bAxis = false;
    for (int k = 1; k < n && !bAxis; k++)
    {
        u = pNodes[k] - pNodes[0];
        bAxis = u.Normalize();
    }
    if (!bAxis)
        return 0;
    // (u, w, normal) is right-handed, so a left turn in the plane is counter-clockwise about
    // the normal.
    WQVector w = WQVector::Cross(normal, u);
    // Fails when the first axis runs along the normal, leaving no second direction.
    if (!w.Normalize())
        return 0;

    // Slot 0 is the scan's sentinel; slot i + 1 holds point i at plane coordinates (x, y),
    // kept in one array per component so that the scan's swaps move little.
    const size_t uNumSlots = static_cast<size_t>(n) + 1;
    ScratchArray<double, 16> xs(uNumSlots);
    ScratchArray<double, 16> ys(uNumSlots);
    ScratchArray<int, 16> points(uNumSlots);
    for (int i = 0; i < n; i++)
    {
        const WQVector d = pNodes[i] - pNodes[0];
        xs[i + 1] = d * u;
        ys[i + 1] = d * w;
        points[i + 1] = i;
    }
    auto swapSlots = [&](size_t a, size_t b) {
        std::swap(xs[a], xs[b]);
        std::swap(ys[a], ys[b]);
        std::swap(points[a], points[b]);
    };

    // Pivot: lowest, then leftmost; later equal slots do not replace it.
    int iPivot = 1;
    for (int i = 2; i <= n; i++)
    {
        if (WQFeq(ys[i], ys[iPivot]))
        {
            if (xs[i] < xs[iPivot])
                iPivot = i;
        }
        else if (ys[i] < ys[iPivot])
            iPivot = i;
    }
    swapSlots(1, static_cast<size_t>(iPivot));

    // Ascending angle from the pivot: descending cosine.
    const size_t uNumOthers = static_cast<size_t>(n) - 1;
    ScratchArray<double, 16> cosines(uNumOthers);
    for (int i = 2; i <= n; i++)
    {
        const double dx = xs[i] - xs[1];
        const double dy = ys[i] - ys[1];
        const double len = std::sqrt(dx * dx + dy * dy);
        // No other point lies below the pivot beyond the comparison tolerance, so angles run from
        // 0 to 180 degrees and the cosine falls steadily: directions (1,0), (0,1), (-1,0) give 1,
        // 0, -1. A point on the pivot has no direction; 1.0 puts it at the front and avoids
        // dividing by zero.
        cosines[i - 2] = WQIsZero(len) ? 1.0 : dx / len;
    }
    ScratchArray<int, 16> order(uNumOthers);
    WQSortIndices(cosines.data(), order.data(), n - 1);
    ScratchArray<double, 16> sortedXs(uNumOthers);
    ScratchArray<double, 16> sortedYs(uNumOthers);
    ScratchArray<int, 16> sortedPoints(uNumOthers);
    for (int k = 0; k < n - 1; k++)
    {
        // The order is read from its end to put the largest cosine first, and 2 turns a cosine
        // index back into a slot. Separate arrays are needed because writing in place would
        // overwrite slots not yet read.
        const int iFrom = 2 + order[n - 2 - k];
        sortedXs[k] = xs[iFrom];
        sortedYs[k] = ys[iFrom];
        sortedPoints[k] = points[iFrom];
    }
    std::copy(sortedXs.data(), sortedXs.data() + uNumOthers, xs.data() + 2);
    std::copy(sortedYs.data(), sortedYs.data() + uNumOthers, ys.data() + 2);
    std::copy(sortedPoints.data(), sortedPoints.data() + uNumOthers, points.data() + 2);
    // The last point by angle stands in front of the pivot, so the first turn test at m = 1 has a
    // predecessor.
    xs[0] = xs[n];
    ys[0] = ys[n];
    points[0] = points[n];

    auto turn = [&](size_t a, size_t b, size_t c) { return WQCrossProductXY(xs[a], ys[a], xs[b], ys[b], xs[c], ys[c]); };
    int m = 1;
    for (int i = 2; i <= n; i++)
    {
        // Slots 1 to m hold the hull so far. A right turn or a straight line drops the newest hull
        // point; with only the pivot left, point i is skipped instead, and the break keeps i from
        // passing n. For (0,0), (4,0), (1,1), (0,4) the turn at (1,1) gives -8, so it is dropped
        // and three points remain.
        while (turn(m - 1, m, i) <= 0.0)
        {
            if (m > 1)
                m--;
            else if (i == n)
                break;
            else
                i++;
        }
        m++;
        swapSlots(static_cast<size_t>(m), static_cast<size_t>(i));
    }

    for (int k = 1; k <= m; k++)
        piHull[k - 1] = points[k];
    return m;
}
