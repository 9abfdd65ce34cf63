/*
 * Gathers the polygons that a surface cuts out of a run of elements, welds them into shared result
 * arrays, orders the points of a cut polygon and scans hexahedra for the next cut one.
 * CreateResultArrays and Reserve prepare a run, MergeInto appends it to the results, and Clear
 * empties it for the next. The chains hold indices into the merged points, so one chains object
 * and one result node array belong together over all runs merged. The hull order and the scan have
 * a scalar loop and an AVX2 variant, chosen by one shared width limit.
 */
#include "WQOIntersectionPolygons.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define WQ_WIDE_KERNELS 1
#endif

#include "WQODataMetaData.h"
#include "WQODoubleArray.h"
#include "WQOFEMTopology.h"
#include "WQOMath.h"
#include "WQOProcessor.h"
#include "WQOSort.h"
#include "WQOSurfaceIntersector.h"
#include "rvkAssert.h"

//==================================================================================================
// WQNearestNodeChains
//==================================================================================================

void WQNearestNodeChains::Init(int iExpectedNodes)
{
    // The size is a power of two so that m_uMask can replace a modulo, and at least twice the
    // expected nodes so that the table starts no more than half full: 600 nodes ask for 1200 slots
    // and get 2048. A negative guess counts as 0.
    size_t uSize = 1024;
    while (uSize < 2 * static_cast<size_t>(std::max(iExpectedNodes, 0)))
        uSize *= 2;
    m_slots.assign(uSize, Slot{-1, -1});
    m_uMask = uSize - 1;
    m_iNumNodes = 0;
    // The links must go together with the slots: they are indices into one particular array of
    // merged points and mean nothing for another.
    m_older.clear();
}

size_t WQNearestNodeChains::HomeOf(int iNode) const
{
    // Groups of sixteen neighbouring nodes scatter over the table, each group in one run of
    // slots (two cache lines): the nodes of a surface's points lie close together in number.
    const size_t u = static_cast<unsigned int>(iNode);
    // Node 35 belongs to group 2 (nodes 32 to 47) and takes place 3 in that group's run. The
    // product moves the group as a whole, and the mask brings the result into the table.
    return ((((u >> 4) * 2654435761u) << 4) | (u & 15)) & m_uMask;
}

// Linear probing from the home slot, wrapping at the end of the table. The result is either the
// node's own slot or the empty slot where it would go, so the caller has to look at iNode to tell
// them apart. The loop ends because Add keeps at least half of the slots empty; the table must
// already be allocated.
size_t WQNearestNodeChains::SlotOf(int iNode) const
{
    size_t u = HomeOf(iNode);
    while (m_slots[u].iNode != -1 && m_slots[u].iNode != iNode)
        u = (u + 1) & m_uMask;
    return u;
}

int WQNearestNodeChains::Find(int iNode, const WQVector& point, double dToleranceSquared,
                              const WQVector* pPoints) const
{
    if (m_slots.empty())
        return -1;
    // A node without points leads to an empty slot, whose iNewest of -1 ends the loop before its
    // first round.
    for (int iPoint = m_slots[SlotOf(iNode)].iNewest; iPoint >= 0; iPoint = m_older[static_cast<size_t>(iPoint)])
    {
        // The bound is inclusive, so a tolerance of 0 still joins points with identical
        // coordinates.
        if (point.DistanceSquared(pPoints[iPoint]) <= dToleranceSquared)
            return iPoint;
    }
    return -1;
}

void WQNearestNodeChains::PrefetchSlot(int iNode) const
{
    if (!m_slots.empty())
        __builtin_prefetch(m_slots.data() + HomeOf(iNode));
}

void WQNearestNodeChains::PrefetchNewest(int iNode, const WQVector* pPoints) const
{
    if (m_slots.empty())
        return;
    // Looks at the home slot alone instead of probing. A node that was pushed on to a later slot
    // goes without the hint, which costs time but changes no result.
    const Slot& slot = m_slots[HomeOf(iNode)];
    if (slot.iNode == iNode)
        __builtin_prefetch(pPoints + slot.iNewest);
}

// Doubles the table and places every used slot anew, because a node's home depends on the mask.
// The links in m_older are indexed by point and not by slot, so the chains stay valid as they are.
void WQNearestNodeChains::Grow()
{
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(2 * old.size(), Slot{-1, -1});
    // SlotOf works with the mask, so it has to match the new size before the first slot is put
    // back.
    m_uMask = m_slots.size() - 1;
    for (const Slot& slot : old)
        if (slot.iNode != -1)
            m_slots[SlotOf(slot.iNode)] = slot;
}

// Puts the point at the head of its node's chain. A point number must be added once only: adding
// the newest point again would make it its own predecessor, and Find could then circle forever.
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
            // Growing moved the slots, so the index found before is stale. In a table of 1024
            // slots the 513th node gets here, as 2 * 513 exceeds 1024.
            u = SlotOf(iNode);
        }
        m_slots[u].iNode = iNode;
        m_iNumNodes++;
    }
    // The array is indexed by point number and may have to skip some numbers; those entries get
    // -1. Doubling keeps repeated appends from copying the array each time.
    if (m_older.size() <= static_cast<size_t>(iPoint))
        m_older.resize(std::max(static_cast<size_t>(iPoint) + 1, 2 * m_older.size()), -1);
    // The old head has to be saved before the next line overwrites it. For a new node it is the -1
    // of the empty slot, which marks the end of the chain.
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

// A null array means that the run carries no such values, and Reserve, Clear and MergeInto test
// for that. A repeated call keeps an existing array, and passing false does not remove one. Call
// this before Reserve so that the new arrays get their room as well.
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
    // An array that already has the room is left untouched, items included, so Reserve does not
    // take the place of Clear.
    if (a.GetNumAllocated() < iRoom)
        a.Allocate(iRoom, -1, false);
}

}  // namespace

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
        int o = 0;
        for (int p = 0; p < aubNumVerts.GetNumItems(); p++)
        {
            // The polygon's value is read at the point of its first connect. With vertex counts 3
            // and 4 the reads happen at connects 0 and 3.
            pRetValues->Append(pRunValues->Get(aiConn[o]));
            o += aubNumVerts[p];
        }
    }
    else if (mapping == WQFEM_RESMAPPING_ELEMENT_NODES)
    {
        // One value per connect, also for connects whose points were merged: at a shared result
        // node each element keeps its own value.
        for (int i = 0; i < aiConn.GetNumItems(); i++)
            pRetValues->Append(pRunValues->Get(aiConn[i]));
    }
}

}  // namespace

// Translates the run's connects into indices of the merged nodes. Points with different nearest
// nodes stay apart even where they coincide, so elements sharing an edge have to name the same
// nearest node for its cut point. If that is node 7 for both, the first use adds the point to the
// chain of 7 and the second finds it there.
void WQIntersectionPolygons::MergeInto(WQNearestNodeChains& chains, double dToleranceSquared, WQVectorArray* paRetNodes,
                                       WQIntArray* paiRetConn, WQUbyteArray* paubRetNumVertsInPoly,
                                       WQIntArray* paiRetSourcElIndices, WQFEMResultMappingType scalarMapping,
                                       WQRealArray* pafRetScalars, WQFEMResultMappingType vectorMapping,
                                       WQVectorArray* paRetVectors) const
{
    // Values per node must stay parallel to paRetNodes, so the loop adds them exactly where it
    // adds a node.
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
    // The lookups wander over the table and the merged points: start loading them a few
    // entries ahead (the merged points stay where they are, room having been made above).
    constexpr int kSlotsAhead = 16;
    constexpr int kPointsAhead = 8;
    for (int i = 0; i < iNumConn; i++)
    {
        // The slot is requested earlier than the point because PrefetchNewest has to read the slot
        // to learn which point to load.
        if (i + kSlotsAhead < iNumConn)
            chains.PrefetchSlot(piNearest[piConn[i + kSlotsAhead]]);
        if (i + kPointsAhead < iNumConn)
            chains.PrefetchNewest(piNearest[piConn[i + kPointsAhead]], paRetNodes->GetPtr());
        const int j = piConn[i];
        const int iKey = piNearest[j];
        const WQVector& p = pRunNodes[j];
        const int iFound = chains.Find(iKey, p, dToleranceSquared, paRetNodes->GetPtr());
        if (iFound >= 0)
        {
            paiRetConn->Add(iFound);
            continue;
        }
        if (bNodeScalars)
            pafRetScalars->Add(m_pafScalars->Get(j));
        if (bNodeVectors)
            paRetVectors->Add(m_paVectors->Get(j));
        const int iNew = paRetNodes->GetNumItems();
        paiRetConn->Add(iNew);
        paRetNodes->Add(p);
        // Entering the point at once lets later connects of the same run join it, even those of
        // the same polygon. A polygon can therefore name a result node twice, and its vertex count
        // is not reduced for that.
        chains.Add(iKey, iNew);
    }
    AppendPrimitiveValues(scalarMapping, m_pafScalars, m_aiConn, m_aubNumVertsInPoly, pafRetScalars);
    AppendPrimitiveValues(vectorMapping, m_paVectors, m_aiConn, m_aubNumVertsInPoly, paRetVectors);
    // Merging removes points but no polygons, so the counts and source elements carry over
    // unchanged.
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
    // Relies on the order of declaration: m_p is the last member, so m_heap is already constructed
    // when it is resized here. The local items start uninitialised and must be written before they
    // are read.
    explicit ScratchArray(size_t n) : m_p(n <= N ? m_local : (m_heap.resize(n), m_heap.data())) {}
    // A memberwise copy would leave m_p pointing into the storage of the object it was copied
    // from.
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;
    T& operator[](size_t i) { return m_p[i]; }
    T* data() { return m_p; }

private:
    T m_local[N];
    std::vector<T> m_heap;
    T* m_p;
};

}  // namespace

bool WQComputeOrderingNormal(const WQVector* pPoints, int v, WQVector* pNormal)
{
    // Edge numbers are bytes: an element gives at most this many cut points.
    constexpr int kMaxCutPoints = 256;
    RVK_ASSERT(v >= 2 && v <= kMaxCutPoints);
    const WQVector& p0 = pPoints[0];
    double adDistances[kMaxCutPoints];
    for (int i = 0; i < v; i++)
        adDistances[i] = p0.DistanceSquared(pPoints[i]);

    // Mostly the first candidate spans the plane: the last two places of the ascending sort
    // are found without sorting. Only up to 32 points does the sort keep equal distances in
    // index order, as this search does.
    bool bNumbers = true;
    int iFar = 0;
    for (int i = 0; i < v; i++)
    {
        // NaN is the one value that differs from itself. It has no defined place in the order, so
        // such input is left to the sort below.
        bNumbers = bNumbers && adDistances[i] == adDistances[i];
        if (adDistances[i] >= adDistances[iFar])
            iFar = i;
    }
    if (bNumbers && v <= 32)
    {
        int iNext = iFar == 0 ? 1 : 0;
        for (int i = iNext + 1; i < v; i++)
            if (i != iFar && adDistances[i] >= adDistances[iNext])
                iNext = i;
        // For (0,0,0), (1,0,0), (1,1,0), (0,1,0) the squared distances are 0, 1, 2, 1. iFar is 2,
        // iNext is 3 because the later of equals wins, and the normal becomes (0,0,-1).
        WQVector n = WQVector::Cross(pPoints[iNext] - p0, pPoints[iFar] - p0);
        n.Normalize();
        if (WQFeq(n.L2Norm(), 1.0))
        {
            *pNormal = n;
            return true;
        }
    }

    int aiOrder[kMaxCutPoints];
    WQSortIndices(adDistances, aiOrder, v);
    const WQVector qDir = pPoints[aiOrder[v - 1]] - p0;
    // Moves on to ever nearer points, as those in line with p0 and the farthest point span no
    // plane. If no candidate passes, *pNormal keeps its old value.
    for (int k = v - 2; k >= 0; k--)
    {
        WQVector n = WQVector::Cross(pPoints[aiOrder[k]] - p0, qDir);
        n.Normalize();
        if (WQFeq(n.L2Norm(), 1.0))
        {
            *pNormal = n;
            return true;
        }
    }
    return false;
}

namespace {

#if defined(WQ_WIDE_KERNELS)
// The cosines of slots 2 .. n seen from the pivot in slot 1, four slots at a time with the
// scalar loop's operations per lane; returns the first slot left to that loop.
__attribute__((target("avx2"))) int ComputeCosines32(const double* pdXs, const double* pdYs, int n,
                                                     double* pdCosines)
{
    const __m256d vPivotX = _mm256_set1_pd(pdXs[1]);
    const __m256d vPivotY = _mm256_set1_pd(pdYs[1]);
    const __m256d vTiny = _mm256_set1_pd(1e-60);
    const __m256d vOne = _mm256_set1_pd(1.0);
    const __m256d vAbs = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    int i = 2;
    // Runs while four whole slots are left. With n = 7 it handles slots 2 to 5 and returns 6, so
    // slots 6 and 7 fall to the scalar loop.
    for (; i + 3 <= n; i += 4)
    {
        const __m256d vDx = _mm256_sub_pd(_mm256_loadu_pd(pdXs + i), vPivotX);
        const __m256d vDy = _mm256_sub_pd(_mm256_loadu_pd(pdYs + i), vPivotY);
        const __m256d vLen = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(vDx, vDx), _mm256_mul_pd(vDy, vDy)));
        const __m256d vZero = _mm256_cmp_pd(_mm256_and_pd(vLen, vAbs), vTiny, _CMP_LT_OQ);
        // The division is done in all lanes, also for a zero length; the blend then puts 1 in
        // place of that unusable quotient.
        _mm256_storeu_pd(pdCosines + (i - 2), _mm256_blendv_pd(_mm256_div_pd(vDx, vLen), vOne, vZero));
    }
    return i;
}
#endif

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

int WQComputeConvexHullOrder(const WQVector* pNodes, int iNumNodes, const WQVector& normal, int* piHull)
{
    RVK_ASSERT(WQFeq(normal.L2Norm(), static_cast<double>(1.0)));
    return WQComputeConvexHullOrderOfUnitNormal(pNodes, iNumNodes, normal, piHull);
}

// A Graham scan in the plane across the normal: project the points, start from the lowest, sort
// the rest by angle around it and drop each point that makes no left turn. Returns 0 when no plane
// axes can be found. Points that all lie on one line can still yield 2 indices, so a caller that
// needs a polygon has to check for at least 3.
int WQComputeConvexHullOrderOfUnitNormal(const WQVector* pNodes, int iNumNodes, const WQVector& normal, int* piHull)
{
    RVK_ASSERT(iNumNodes >= 3);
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
    // Fails when the first axis runs along the normal, since the cross product then vanishes.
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
    // With the lowest point as pivot all others lie at angles from 0 to 180 degrees, where the
    // cosine falls steadily and can replace the angle. Heights within WQFeq count as equal, so
    // rounding does not decide between points on a level bottom edge.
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
    int iFirstScalar = 2;
#if defined(WQ_WIDE_KERNELS)
    if (n >= 5 && WQExtractionVectorBytes() >= 32)
        iFirstScalar = ComputeCosines32(xs.data(), ys.data(), n, cosines.data());
#endif
    for (int i = iFirstScalar; i <= n; i++)
    {
        const double dx = xs[i] - xs[1];
        const double dy = ys[i] - ys[1];
        const double len = std::sqrt(dx * dx + dy * dy);
        // A point that coincides with the pivot has no direction; the cosine 1 sorts it among the
        // first, where the scan can drop it.
        cosines[i - 2] = WQIsZero(len) ? 1.0 : dx / len;
    }
    ScratchArray<int, 16> order(uNumOthers);
    WQSortIndices(cosines.data(), order.data(), n - 1);
    ScratchArray<double, 16> sortedXs(uNumOthers);
    ScratchArray<double, 16> sortedYs(uNumOthers);
    ScratchArray<int, 16> sortedPoints(uNumOthers);
    for (int k = 0; k < n - 1; k++)
    {
        // The sort is ascending, so it is read from its end: with n = 4 the first round takes
        // order[2], the largest cosine. The offset 2 skips the sentinel and the pivot.
        const int iFrom = 2 + order[n - 2 - k];
        sortedXs[k] = xs[iFrom];
        sortedYs[k] = ys[iFrom];
        sortedPoints[k] = points[iFrom];
    }
    // The sorted values go through separate arrays because writing them straight into the slots
    // would overwrite some not yet read.
    std::copy(sortedXs.data(), sortedXs.data() + uNumOthers, xs.data() + 2);
    std::copy(sortedYs.data(), sortedYs.data() + uNumOthers, ys.data() + 2);
    std::copy(sortedPoints.data(), sortedPoints.data() + uNumOthers, points.data() + 2);
    // The last point by angle precedes the pivot on the closed outline, so the turn at the pivot
    // can be tested like every other when m is 1.
    xs[0] = xs[n];
    ys[0] = ys[n];
    points[0] = points[n];

    auto turn = [&](size_t a, size_t b, size_t c) { return WQCrossProductXY(xs[a], ys[a], xs[b], ys[b], xs[c], ys[c]); };
    int m = 1;
    for (int i = 2; i <= n; i++)
    {
        // Slots 1 to m hold the hull so far. Zero counts as no turn, which removes collinear
        // points: for (0,0), (1,0), (1,0.5), (1,1), (0,1) the third is accepted at first and
        // dropped when (1,1) arrives, leaving the 4 corners.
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

//==================================================================================================
// Scan of a hexahedron block for cut elements
//==================================================================================================

namespace {

// With sides 0, above (1) or undefined (8), an element's corner sum is 1 to 7 exactly when
// some corner is above, some is not, and none is undefined.
static_assert(WQSurfaceIntersector::NODE_ABOVE == 1 && WQSurfaceIntersector::NODE_UNDEFINED == 8,
              "the corner sum needs these side values");

inline bool IsCutSum(unsigned int uSum)
{
    // A sum of 0 wraps to the largest unsigned value and fails like 8 and more do. Three corners
    // above give 2 < 7, a cut; all eight above or a single undefined corner give at least 8, no
    // cut.
    return uSum - 1u < 7u;
}

int FindNextHexahedronScalar(const int* piConnects, const int* piStartNodes, int iFirst, int iLast,
                             const unsigned char* pubSides, int iNumSides, bool* pbKnown)
{
    const unsigned int uNumSides = static_cast<unsigned int>(iNumSides);
    for (int e = iFirst; e <= iLast; e++)
    {
        const int* piNodes = piConnects + piStartNodes[e];
        unsigned int uMax = 0;
        // Read as unsigned, a negative node number becomes very large, so one comparison catches
        // both ends of the range. It has to come before the lookups, which would otherwise read
        // outside pubSides.
        for (int c = 0; c < 8; c++)
            uMax = std::max(uMax, static_cast<unsigned int>(piNodes[c]));
        if (uMax >= uNumSides)
        {
            *pbKnown = false;
            return e;
        }
        unsigned int uSum = 0;
        for (int c = 0; c < 8; c++)
            uSum += pubSides[static_cast<unsigned int>(piNodes[c])];
        if (IsCutSum(uSum))
        {
            *pbKnown = true;
            return e;
        }
    }
    return iLast + 1;
}

#if defined(WQ_WIDE_KERNELS)

// The 8 corners in one load checked against the bound at once, then split into index pairs
// for the side lookups (gathering the sides is slower than these loads).
__attribute__((target("avx2"))) int FindNextHexahedron32(const int* piConnects, const int* piStartNodes, int iFirst,
                                                         int iLast, const unsigned char* pubSides, int iNumSides,
                                                         bool* pbKnown)
{
    const __m256i vMaxNode = _mm256_set1_epi32(iNumSides - 1);
    for (int e = iFirst; e <= iLast; e++)
    {
        const __m256i vNodes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(piConnects + piStartNodes[e]));
        // A corner is within the bound exactly when the unsigned maximum of it and the bound is
        // the bound itself. The mask is -1 when this holds for all 32 bytes, that is for all 8
        // corners.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(vNodes, vMaxNode), vMaxNode)) != -1)
        {
            *pbKnown = false;
            return e;
        }
        const __m128i vLow = _mm256_castsi256_si128(vNodes);
        const __m128i vHigh = _mm256_extracti128_si256(vNodes, 1);
        const unsigned long long aPairs[4] = {
            static_cast<unsigned long long>(_mm_cvtsi128_si64(vLow)),
            static_cast<unsigned long long>(_mm_extract_epi64(vLow, 1)),
            static_cast<unsigned long long>(_mm_cvtsi128_si64(vHigh)),
            static_cast<unsigned long long>(_mm_extract_epi64(vHigh, 1))};
        unsigned int uSum = 0;
        // Each 64-bit value holds two neighbouring corners: the cast keeps the lower one and the
        // shift yields the upper one.
        for (unsigned long long uPair : aPairs)
            uSum += pubSides[static_cast<unsigned int>(uPair)] + pubSides[uPair >> 32];
        if (IsCutSum(uSum))
        {
            *pbKnown = true;
            return e;
        }
    }
    return iLast + 1;
}
#endif

#if defined(WQ_WIDE_KERNELS)
// One limit for the scan and the hull cosines. Both ask for the width on each call, so a new limit
// applies from the next call on.
WQVectorWidth g_vectorWidth(32);
#else
WQVectorWidth g_vectorWidth(16);
#endif

}  // namespace

int WQExtractionVectorBytes()
{
    return g_vectorWidth.Get();
}

// Both variants stop at the same element with the same *pbKnown, so the width affects speed alone.
// When nothing is found *pbKnown is not written; compare the result with iLast before reading it.
// To go on after a hit, call again with iFirst one past the returned element.
int WQFindNextHexahedronToCut(const int* piConnects, const int* piStartNodes, int iFirst, int iLast,
                              const unsigned char* pubSides, int iNumSides, bool* pbKnown)
{
    RVK_ASSERT(piConnects && piStartNodes && pubSides && pbKnown);
#if defined(WQ_WIDE_KERNELS)
    // Without nodes every element has a corner outside them: the vector bound would wrap.
    if (iNumSides > 0 && WQExtractionVectorBytes() == 32)
        return FindNextHexahedron32(piConnects, piStartNodes, iFirst, iLast, pubSides, iNumSides, pbKnown);
#endif
    return FindNextHexahedronScalar(piConnects, piStartNodes, iFirst, iLast, pubSides, iNumSides, pbKnown);
}

int WQLimitExtractionVectorBytes(int iMaxBytes)
{
    return g_vectorWidth.Limit(iMaxBytes);
}
