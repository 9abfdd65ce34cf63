// Cut planes, iso surfaces and iso volumes of a FEM part: the element-edge intersection that
// all three rest on, and its triangulation into an extraction result.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "WQOByteArray.h"
#include "WQOConvert.h"
#include "WQOCutPlaneParameters.h"
#include "WQODataFEMGeometry.h"
#include "WQODataResults.h"
#include "WQODoubleArray.h"
#include "WQOElementEdgeHardTab.h"
#include "WQOFEMElements.h"
#include "WQOFeatureExtractionResult.h"
#include "WQOGeometry.h"
#include "WQOGeometryMath.h"
#include "WQOIntersectionPolygons.h"
#include "WQOIsoVolumeParameters.h"
#include "WQOMath.h"
#include "WQOSort.h"
#include "WQOSurfaceIntersector.h"
#include "WQOVectorArray.h"
#include "rvkAssert.h"
#include "rvkLog.h"
#include "rvkTimer.h"

namespace {

// Side flags of a node under a node-mapped intersector.
constexpr unsigned char kNodeAbove = WQSurfaceIntersector::NODE_ABOVE;
constexpr unsigned char kNodeUndefined = WQSurfaceIntersector::NODE_UNDEFINED;

// A polygon's vertex count is stored in one byte.
constexpr int kMaxPolygonVertices = 255;
// Edge numbers are bytes: an element gives at most this many cut points.
constexpr int kMaxCutPoints = 256;
// An edge parameter this far from 0.5 names the same nearer end whichever end of the edge it
// is measured from, however it rounds.
constexpr double kMidEdgeMargin = 1e-3;

// What the node sides can say of an element before the intersector is asked. Uncut elements are
// skipped, Cut ones hand their corner sides to CollectIntersectedEdges, and Unknown ones go
// through FindIntersectedEdges, where the intersector judges the corners itself.
enum class CornerState
{
    Unknown,  // a corner outside the classified nodes
    Uncut,    // all corners on one side, or one undefined
    Cut,
};

// Gathers the corners' flags with one OR and one AND: the element is cut when some corner has the
// above bit and some corner lacks it. Corners above, above, below, below give ubAny = above and
// ubAll = 0, which differ, so Cut. Four corners above give the above bit in both, four below give
// 0 in both, so Uncut.
inline CornerState ClassifyCorners(const int* piNodes, int iNumCorners, const unsigned char* pubSides,
                                   int iNumSides)
{
    if (iNumCorners < 1)
        return CornerState::Uncut;
    // The whole corner list is range-checked before pubSides is read. Seen as unsigned, a negative
    // index turns into a huge one (-1 becomes 4294967295), so the single test against iNumSides
    // catches indices below zero and past the end alike.
    unsigned int uMaxNode = 0;
    for (int c = 0; c < iNumCorners; c++)
        uMaxNode = std::max(uMaxNode, static_cast<unsigned int>(piNodes[c]));
    if (uMaxNode >= static_cast<unsigned int>(iNumSides))
        return CornerState::Unknown;
    unsigned char ubAny = 0;
    unsigned char ubAll = kNodeAbove;
    for (int c = 0; c < iNumCorners; c++)
    {
        ubAny |= pubSides[piNodes[c]];
        ubAll &= pubSides[piNodes[c]];
    }
    if ((ubAny & kNodeUndefined) || (ubAny & kNodeAbove) == ubAll)
        return CornerState::Uncut;
    return CornerState::Cut;
}

// n more items at the end of the array, their values to be written by the caller.
template <class Array>
typename Array::Item* AppendItems(Array* pArray, int n)
{
    // The returned pointer is taken after the reservation, because growing may move the storage.
    // It holds until the array grows again, so a caller appends once per array, fills the slots,
    // and asks for GetPtr() afresh later on.
    const int iFirst = pArray->GetNumItems();
    WQReserveItems(pArray, n);
    pArray->SetNumItems(iFirst + n);
    return pArray->GetPtr() + iFirst;
}

// Working arrays for the cut edges of one element, kept from element to element: on the
// stack for the element table's types, on the heap for polyhedra with many edges.
class ElementCutScratch
{
public:
    ElementCutScratch() { Point(m_aiLocal, m_aLocal, m_adLocal, kLocal); }
    // The public pointers aim into the object's own blocks, so a memberwise copy would go on using
    // the arrays of the object it was copied from.
    ElementCutScratch(const ElementCutScratch&) = delete;
    ElementCutScratch& operator=(const ElementCutScratch&) = delete;

    // Makes room for iNumEdges items per array and never shrinks. Growing lays the arrays out anew
    // with a wider stride, so earlier contents are lost and pointers copied out before the call
    // are stale. For 20 edges the int block gets 11 * 20 = 220 items, and aiNode2 starts at item
    // 20 instead of 16.
    void Fit(int iNumEdges)
    {
        const size_t n = static_cast<size_t>(iNumEdges);
        if (n <= m_uRoom)
            return;
        m_ints.resize(kNumInts * n);
        m_vectors.resize(kNumVectors * n);
        m_doubles.resize(kNumDoubles * n);
        Point(m_ints.data(), m_vectors.data(), m_doubles.data(), n);
    }

    int *aiNode1, *aiNode2, *aiScalar1, *aiScalar2, *aiVector1, *aiVector2, *aiTouched, *aiKept, *aiHull, *aiHullOrder;
    int* aiMergeNode;  // the node each point merges under
    WQVector *aPoints, *aVectors, *aNormals, *aKeptPoints;
    double *adScalars, *adFactors;

private:
    static constexpr size_t kLocal = 16;
    static constexpr size_t kNumInts = 11;
    static constexpr size_t kNumVectors = 4;
    static constexpr size_t kNumDoubles = 2;

    // Each array of n items, one after the other in the three blocks.
    void Point(int* pi, WQVector* pv, double* pd, size_t n)
    {
        // A new int array needs its entry here and a higher kNumInts, which sizes the local and
        // the heap block too. With a count above the number of entries, the rest of this list
        // would be null and the loop would write through it.
        int** aapInts[kNumInts] = {&aiNode1,  &aiNode2, &aiScalar1, &aiScalar2,   &aiVector1,  &aiVector2,
                                   &aiTouched, &aiKept,  &aiHull,    &aiHullOrder, &aiMergeNode};
        for (size_t i = 0; i < kNumInts; i++)
            *aapInts[i] = pi + i * n;
        WQVector** aapVectors[kNumVectors] = {&aPoints, &aVectors, &aNormals, &aKeptPoints};
        for (size_t i = 0; i < kNumVectors; i++)
            *aapVectors[i] = pv + i * n;
        adScalars = pd;
        adFactors = pd + n;
        m_uRoom = n;
    }

    int m_aiLocal[kNumInts * kLocal];
    WQVector m_aLocal[kNumVectors * kLocal];
    double m_adLocal[kNumDoubles * kLocal];
    std::vector<int> m_ints;
    std::vector<WQVector> m_vectors;
    std::vector<double> m_doubles;
    size_t m_uRoom;
};

rvk::ref<rvk::Array<unsigned int>> NullWhenEmpty(const rvk::ref<rvk::Array<unsigned int>>& values)
{
    // Null is how a result says that it has no such primitives; ComputeIsoVolume tests for it and
    // creates the triangle arrays when the hull has to add to them.
    if (values->size() == 0)
        return nullptr;
    return values;
}

// Triangle values first, then segment values, in a new array.
template <class Array, class Item>
Array* JoinPrimitiveValues(const std::vector<Item>& triangleValues, const std::vector<Item>& lineValues)
{
    Array* pValues = new Array;
    const int n = static_cast<int>(triangleValues.size() + lineValues.size());
    if (n > 0)
    {
        pValues->Allocate(n, -1, false);
        for (const Item& item : triangleValues)
            pValues->Add(item);
        for (const Item& item : lineValues)
            pValues->Add(item);
    }
    return pValues;
}

void LogIsoVolumeTime(rvk::Logger* pLogger, const char* szText, rvk::Timer* pTimer, const char* szFunction)
{
    if (pLogger && pLogger->isDebugEnabled())
        pLogger->debug(rvk::String(szText).arg(pTimer->lapTime(), 0, 'g'),
                       rvk::CodeLocation(__FILE__, szFunction, __LINE__));
}

}  // namespace

//==================================================================================================
// Element edge intersection
//==================================================================================================

namespace {

// The polygon of one element, as WQDataFEMPart::IntersectElementEdges gives it, with working
// storage that a walk over many elements reuses.
int CutElementEdges(const WQDataFEMElements* pElements, ElementCutScratch* pScratch, int iMinNumVerts,
                    WQSurfaceIntersector* pIntersector, int iElementIdx, const WQUbyteArray* paubEdgesIntersected,
                    int iHardTabIndex, WQVectorArray* paNodes, WQIntArray* paiNearestNodes, WQIntArray* paiConn,
                    WQRealArray* pafScalars, WQVectorArray* paVectors)
{
    // Works in steps: collect the end nodes of the cut edges, let the intersector compute a point
    // on each, drop repeats at shared nodes, and put the rest in polygon order. The output arrays
    // are touched after the last rejection, so a return of 0 leaves them as they were; otherwise
    // the returned count is how many items were appended to each array given.
    const int iNumEdgesIntersected = paubEdgesIntersected->GetNumItems();
    const WQFEMResultMappingType scalarMapping = pIntersector->GetScalarMapping();
    const WQFEMResultMappingType vectorMapping = pIntersector->GetVectorMapping();
    const WQFEMElementType type = pElements->GetElementType(iElementIdx);
    const bool bPolyhedron = type == WQFEM_POLYHEDRONS;
    const int s = pElements->GetElementStartNode(iElementIdx);
    const int* piConnects = pElements->GetConnects().GetPtr();
    const int k = iNumEdgesIntersected;
    // The edges in cut-polygon order: the table row's for a fixed type, the list's own for a
    // polyhedron.
    if (!bPolyhedron)
        RVK_ASSERT((iHardTabIndex >= 0) && (iHardTabIndex < WQ_ELEMENTEDGE_HARDTAB_NUMENTRIES));
    // For a fixed type the list of cut edges supplies just its length: the edge numbers come from
    // row iHardTabIndex, whose i-th entry is the i-th edge round the polygon. A polyhedron has no
    // row, so its table index is not used and its edge numbers are read from the list.
    const int* piRow =
        bPolyhedron ? nullptr : WQGetElementEdgeHardTab() + iHardTabIndex * WQ_ELEMENTEDGE_HARDTAB_NUMEDGES;
    const WQFEMElementEdge* pTypeEdges = bPolyhedron ? nullptr : WQFEM_ELEMENT_DESCRIPTIONS[type].pEdges;
    const int iNumTypeEdges = bPolyhedron ? 0 : WQFEM_ELEMENT_DESCRIPTIONS[type].ubNumEdges;

    // Per cut edge: its end nodes, their result indices, and what the intersector gives.
    pScratch->Fit(k);
    int* aiNode1 = pScratch->aiNode1;
    int* aiNode2 = pScratch->aiNode2;
    int* aiScalar1 = pScratch->aiScalar1;
    int* aiScalar2 = pScratch->aiScalar2;
    int* aiVector1 = pScratch->aiVector1;
    int* aiVector2 = pScratch->aiVector2;
    WQVector* aPoints = pScratch->aPoints;
    WQVector* aVectors = pScratch->aVectors;
    WQVector* aNormals = pScratch->aNormals;
    double* adScalars = pScratch->adScalars;
    double* adFactors = pScratch->adFactors;
    for (int i = 0; i < k; i++)
    {
        unsigned char l1 = 0;
        unsigned char l2 = 0;
        if (bPolyhedron)
            pElements->GetElementEdge(iElementIdx, (*paubEdgesIntersected)[i], &l1, &l2);
        else
        {
            RVK_ASSERT((i >= 0) && (i < WQ_ELEMENTEDGE_HARDTAB_NUMEDGES));
            const int iEdge = piRow[i];
            RVK_ASSERT(iEdge != -1);
            RVK_ASSERT(iEdge < iNumTypeEdges);
            l1 = pTypeEdges[iEdge].aubNodes[0];
            l2 = pTypeEdges[iEdge].aubNodes[1];
        }
        // l1 and l2 count within the element, and its start s turns them into places in the
        // connects: with s = 16 and l1 = 3 the node is piConnects[19]. The same edge can come out
        // as (na, nb) in one element and (nb, na) in its neighbour, which the choice of the merge
        // node below allows for.
        const int na = piConnects[s + l1];
        const int nb = piConnects[s + l2];
        aiNode1[i] = na;
        aiNode2[i] = nb;
        aiScalar1[i] = WQSurfaceIntersector::GetMappedIndex(scalarMapping, iElementIdx, s, l1, na);
        aiScalar2[i] = WQSurfaceIntersector::GetMappedIndex(scalarMapping, iElementIdx, s, l2, nb);
        aiVector1[i] = WQSurfaceIntersector::GetMappedIndex(vectorMapping, iElementIdx, s, l1, na);
        aiVector2[i] = WQSurfaceIntersector::GetMappedIndex(vectorMapping, iElementIdx, s, l2, nb);
    }
    // The factor runs from 0 at aiNode1 to 1 at aiNode2. Null tells the intersector that scalars
    // or vectors are not wanted; normals and factors are requested in any case, for the facing and
    // for finding points that sit on a node.
    pIntersector->IntersectEdges(k, aiNode1, aiNode2, aiScalar1, aiScalar2, aiVector1, aiVector2, aPoints,
                                 pafScalars ? adScalars : nullptr, paVectors ? aVectors : nullptr, aNormals,
                                 adFactors);

    // A node on the surface gives one vertex, however many cut edges meet there.
    WQVector normalSum(0.0, 0.0, 0.0);
    int* aiTouched = pScratch->aiTouched;
    int* aiKept = pScratch->aiKept;
    int* aiMergeNode = pScratch->aiMergeNode;
    int iNumTouched = 0;
    int v = 0;
    for (int i = 0; i < k; i++)
    {
        // A factor within 1e-10 of either end means that the surface passes through that node. If
        // three cut edges meet at node 7, the first puts 7 into aiTouched and keeps its point, and
        // the other two are skipped; without that the polygon would have repeated corners.
        const double t = adFactors[i];
        int iEndNode = -1;
        if (std::fabs(t) < 1e-10)
            iEndNode = aiNode1[i];
        else if (std::fabs(t - 1.0) < 1e-10)
            iEndNode = aiNode2[i];
        if (iEndNode >= 0)
        {
            if (std::find(aiTouched, aiTouched + iNumTouched, iEndNode) != aiTouched + iNumTouched)
                continue;
            aiTouched[iNumTouched++] = iEndNode;
        }
        // aiKept holds positions in the per-edge arrays, not packed points, so points, values and
        // merge nodes are reached through the same number. Normals of skipped points stay out of
        // the sum.
        aiKept[v++] = i;
        normalSum += aNormals[i];

        // The point merges under its edge's nearer end as measured from the lower-numbered end,
        // a point at mid-edge under that end, so that every element keys it alike whichever way
        // round it walks the edge. Measured from either end, t rounds differently by far less
        // than the margin: an edge walked from its higher-numbered end is measured again from
        // the other only near its middle. A point at mid-edge then takes that measure, so that
        // all its elements give it the same coordinates and values.
        aiMergeNode[i] = t <= 0.5 ? aiNode1[i] : aiNode2[i];
        // Away from the middle both walks agree without more work: an edge 9-4 with t = 0.3 merges
        // under 9, and a neighbour that walks it as 4-9 finds t = 0.7 and picks 9 as well. An edge
        // 9-4 with t = 0.5 is measured again from 4.
        if (aiNode1[i] <= aiNode2[i] || std::fabs(t - 0.5) > kMidEdgeMargin)
            continue;
        double tLow = 0.0;
        pIntersector->IntersectEdge(aiNode2[i], aiNode1[i], aiScalar2[i], aiScalar1[i], aiVector2[i], aiVector1[i],
                                    nullptr, nullptr, nullptr, nullptr, &tLow);
        aiMergeNode[i] = tLow <= 0.5 ? aiNode2[i] : aiNode1[i];
        if (tLow == 0.5)
            pIntersector->IntersectEdge(aiNode2[i], aiNode1[i], aiScalar2[i], aiScalar1[i], aiVector2[i],
                                        aiVector1[i], aPoints + i, pafScalars ? adScalars + i : nullptr,
                                        paVectors ? aVectors + i : nullptr, nullptr, nullptr);
    }

    // More than three points go in hull order about the surface's normal, or one they span.
    const int* piOrder = aiKept;
    // Up to three points need no sorting, since no order makes their outline cross itself; which
    // way it faces is settled at the end.
    if (v > 3)
    {
        // The hull routine numbers the points it is given, so the kept points are packed first and
        // its answer is translated back through aiKept: with aiKept = {0, 2, 3, 5}, hull position
        // 1 means cut edge 2.
        WQVector* aKept = pScratch->aKeptPoints;
        for (int j = 0; j < v; j++)
            aKept[j] = aPoints[aiKept[j]];
        WQVector normal = pIntersector->GetNormal();
        normal.Normalize();
        // A normal whose length is not exactly 1 after Normalize, such as a zero one, is not used.
        // Then, or when the intersector provides none, the points have to yield a normal
        // themselves; if they cannot, the polygon is dropped.
        const bool bGiven = pIntersector->ProvidesNormals() && normal.L2Norm() == 1.0;
        if (!bGiven && !WQComputeOrderingNormal(aKept, v, &normal))
            return 0;
        int* aiHull = pScratch->aiHull;
        int* aiHullOrder = pScratch->aiHullOrder;
        // Either normal has been seen to be of unit length.
        const int h = WQComputeConvexHullOrderOfUnitNormal(aKept, v, normal, aiHull);
        for (int j = 0; j < h; j++)
            aiHullOrder[j] = aiKept[aiHull[j]];
        // The hull may hold fewer points than were kept, so the minimum count is tested after
        // this.
        piOrder = aiHullOrder;
        v = h;
    }

    // Fewer than the element kind needs, or more than a byte count can hold.
    if (v < iMinNumVerts || v > kMaxPolygonVertices)
        return 0;

    // From here on the polygon is accepted. Its connects are numbered from the current end of
    // paNodes: with 12 nodes there already, a quad gets connects 12 to 15.
    const int f = paNodes->GetNumItems();
    WQVector* pNodesOut = AppendItems(paNodes, v);
    int* piConnOut = AppendItems(paiConn, v);
    int* piNearestOut = paiNearestNodes ? AppendItems(paiNearestNodes, v) : nullptr;
    // Values are written one per vertex whatever their mapping. After the merge, which is told the
    // mapping, ComputeFeatureExtraction reads element-mapped values one per polygon.
    double* pdScalarsOut = pafScalars ? AppendItems(pafScalars, v) : nullptr;
    WQVector* pVectorsOut = paVectors ? AppendItems(paVectors, v) : nullptr;
    for (int j = 0; j < v; j++)
    {
        const int i = piOrder[j];
        piConnOut[j] = f + j;
        pNodesOut[j] = aPoints[i];
        if (piNearestOut)
            piNearestOut[j] = aiMergeNode[i];
        if (pdScalarsOut)
            pdScalarsOut[j] = adScalars[i];
        if (pVectorsOut)
            pVectorsOut[j] = aVectors[i];
    }

    // Face the way the intersector's edge normals point.
    if (pIntersector->ProvidesNormals())
    {
        WQVector polygonNormal;
        // The node pointer is fetched anew, since the append may have moved the nodes. A negative
        // product means that the polygon faces against the summed edge normals, and reversing the
        // connects turns it round; nodes and values stay in place, in step with each other. A
        // product of 0 leaves the order alone.
        WQComputePolygonNormal(piConnOut, v, paNodes->GetPtr(), &polygonNormal);
        if (polygonNormal * normalSum < 0.0)
            std::reverse(piConnOut, piConnOut + v);
    }
    return v;
}

// Cuts elements past the filter into the arrays of one run, with working storage kept from
// element to element. The node sides (may be null) tell which corners lie above.
class RunCutter
{
public:
    // Keeps the pointers without owning what they point to: the arrays, the node sides and the
    // counter have to outlive the cutter. Null node sides are fine as long as no element is passed
    // with state Cut.
    RunCutter(const WQDataFEMElements* pElements, WQSurfaceIntersector* pIntersector,
              const unsigned char* pubNodeSides, WQVectorArray* paNodes, WQIntArray* paiNearestNodes,
              WQIntArray* paiConn, WQUbyteArray* paubNumVertsInPoly, WQIntArray* paiSourcElIndices,
              WQRealArray* pafScalars, WQVectorArray* paVectors, int* piMaxNumEdgesIntersected)
        : m_pElements(pElements),
          m_pIntersector(pIntersector),
          m_pubNodeSides(pubNodeSides),
          m_paNodes(paNodes),
          m_paiNearestNodes(paiNearestNodes),
          m_paiConn(paiConn),
          m_paubNumVertsInPoly(paubNumVertsInPoly),
          m_paiSourcElIndices(paiSourcElIndices),
          m_pafScalars(pafScalars),
          m_paVectors(paVectors),
          m_piMaxNumEdgesIntersected(piMaxNumEdgesIntersected)
    {
    }

    // State says what the node sides told of the element's corners.
    void Cut(int e, CornerState state, const int* piNodes, int iNumCorners)
    {
        bool abAbove[kMaxCutPoints];
        const bool bKnown = state == CornerState::Cut;
        if (bKnown)
            for (int c = 0; c < iNumCorners; c++)
                abAbove[c] = (m_pubNodeSides[piNodes[c]] & kNodeAbove) != 0;
        const WQFEMElementType type = m_pElements->GetElementType(e);
        // A volume element is cut in a face, which takes three points; other elements are cut in a
        // segment, which takes two.
        const int m = WQFEMIsVolumeElement(type) ? 3 : 2;
        int iHardTabIndex = -1;
        // Both calls supply the edge list and the table index; they differ in where the corner
        // sides come from. Known sides are handed over through abAbove, otherwise the intersector
        // finds them itself.
        const int k = bKnown
                          ? m_pIntersector->CollectIntersectedEdges(m_pElements, e, abAbove, &iHardTabIndex, &m_aubEdges)
                          : m_pIntersector->FindIntersectedEdges(m_pElements, e, &iHardTabIndex, &m_aubEdges);
        *m_piMaxNumEdgesIntersected = std::max(*m_piMaxNumEdgesIntersected, k);
        if (k < m)
            return;
        const int v = CutElementEdges(m_pElements, &m_scratch, m, m_pIntersector, e, &m_aubEdges, iHardTabIndex,
                                      m_paNodes, m_paiNearestNodes, m_paiConn, m_pafScalars, m_paVectors);
        // The cast cannot wrap, since CutElementEdges gives up on polygons of more than 255
        // vertices. Count and source element are appended together, and only for polygons whose
        // vertices were stored, which keeps the run's arrays in step.
        if (v >= m)
        {
            m_paubNumVertsInPoly->Append(static_cast<unsigned char>(v));
            m_paiSourcElIndices->Append(e);
        }
    }

private:
    const WQDataFEMElements* m_pElements;
    WQSurfaceIntersector* m_pIntersector;
    const unsigned char* m_pubNodeSides;
    WQVectorArray* m_paNodes;
    WQIntArray* m_paiNearestNodes;
    WQIntArray* m_paiConn;
    WQUbyteArray* m_paubNumVertsInPoly;
    WQIntArray* m_paiSourcElIndices;
    WQRealArray* m_pafScalars;
    WQVectorArray* m_paVectors;
    int* m_piMaxNumEdgesIntersected;
    WQUbyteArray m_aubEdges;
    ElementCutScratch m_scratch;
};

// Whether every element has 8 corners and no per-element type.
bool HasCommonHexahedronCorners(const WQDataFEMElements* pElements)
{
    // A stored type list rules the shortcut out even if its entries are equal. The type is checked
    // for validity before its corner count is looked up.
    const WQFEMElementType commonType = pElements->GetCommonElementType();
    return !pElements->GetElementTypes() && commonType != WQFEM_POLYHEDRONS && WQFEMIsValidElementType(commonType) &&
           WQFEMGetNumCornerNodes(commonType) == 8;
}

}  // namespace

int WQDataFEMPart::IntersectElementEdges(int iMinNumVerts, WQSurfaceIntersector* pIntersector, int iElementIdx,
                                         const WQUbyteArray* paubEdgesIntersected, int iHardTabIndex,
                                         WQVectorArray* paNodes, WQIntArray* paiNearestNodes, WQIntArray* paiConn,
                                         WQRealArray* pafScalars, WQVectorArray* paVectors) const
{
    // Entry for a single element, with scratch of its own for the one call; walks over many
    // elements go through RunCutter, which keeps its scratch. The caller has already found the cut
    // edges, at least two of them, and for a fixed type the table row; a polyhedron may pass a
    // negative index, as no row is read.
    RVK_ASSERT(m_pElements);
    RVK_ASSERT(iElementIdx < m_pElements->GetNumElements());
    RVK_ASSERT(paNodes && paiConn);
    RVK_ASSERT(paubEdgesIntersected);
    const int iNumEdgesIntersected = paubEdgesIntersected->GetNumItems();
    RVK_ASSERT(iNumEdgesIntersected >= 2);
    RVK_ASSERT(iHardTabIndex < WQ_ELEMENTEDGE_HARDTAB_NUMENTRIES);

    ElementCutScratch scratch;
    return CutElementEdges(m_pElements, &scratch, iMinNumVerts, pIntersector, iElementIdx, paubEdgesIntersected,
                           iHardTabIndex, paNodes, paiNearestNodes, paiConn, pafScalars, paVectors);
}

bool WQDataFEMPart::AppendIntersectionPolygons(WQSurfaceIntersector* pIntersector, int iFirstElIdx, int iLastElIdx,
                                               const unsigned char* pubFlags, unsigned char ubMask,
                                               unsigned char ubValue, WQVectorArray* paNodes,
                                               WQIntArray* paiNearestNodes, WQIntArray* paiConn,
                                               WQUbyteArray* paubNumVertsInPoly, WQIntArray* paiSourcElIndices,
                                               WQRealArray* pafScalars, WQVectorArray* paVectors,
                                               int* piMaxNumEdgesIntersected) const
{
    AppendRunPolygons(pIntersector, iFirstElIdx, iLastElIdx, pubFlags, ubMask, ubValue, nullptr, paNodes,
                      paiNearestNodes, paiConn, paubNumVertsInPoly, paiSourcElIndices, pafScalars, paVectors,
                      piMaxNumEdgesIntersected);
    return true;
}

void WQDataFEMPart::AppendRunPolygons(WQSurfaceIntersector* pIntersector, int iFirstElIdx, int iLastElIdx,
                                      const unsigned char* pubFlags, unsigned char ubMask, unsigned char ubValue,
                                      const unsigned char* pubNodeSides, WQVectorArray* paNodes,
                                      WQIntArray* paiNearestNodes, WQIntArray* paiConn,
                                      WQUbyteArray* paubNumVertsInPoly, WQIntArray* paiSourcElIndices,
                                      WQRealArray* pafScalars, WQVectorArray* paVectors,
                                      int* piMaxNumEdgesIntersected) const
{
    RVK_ASSERT(paNodes);
    RVK_ASSERT(paiConn);
    RVK_ASSERT(paubNumVertsInPoly);
    RVK_ASSERT(paiSourcElIndices);
    RVK_ASSERT(piMaxNumEdgesIntersected);
    // Without elements the count is 0 and no range can satisfy the asserts, so callers have to
    // make sure that there is at least one element. The range includes iLastElIdx.
    const int iNumElements = m_pElements ? m_pElements->GetNumElements() : 0;
    RVK_ASSERT(iFirstElIdx >= 0 && iFirstElIdx < iNumElements);
    RVK_ASSERT(iLastElIdx >= 0 && iLastElIdx < iNumElements);
    RVK_ASSERT(iFirstElIdx <= iLastElIdx);

    *piMaxNumEdgesIntersected = 0;
    const int iNumSideNodes = pIntersector->GetNumNodes();
    const int* piConnects = m_pElements->GetConnects().GetPtr();
    const int* piStartNodes = m_pElements->GetStartNodes().GetPtr();
    // Without per-element types every element has the common type's corner count.
    const WQFEMElementType commonType = m_pElements->GetCommonElementType();
    // A shared corner count is looked up once instead of per element. Polyhedra are left out
    // because their corner counts can vary.
    const bool bCommonCorners = !m_pElements->GetElementTypes() && commonType != WQFEM_POLYHEDRONS &&
                                WQFEMIsValidElementType(commonType);
    const int iCommonCorners = bCommonCorners ? WQFEMGetNumCornerNodes(commonType) : 0;
    RunCutter cutter(m_pElements, pIntersector, pubNodeSides, paNodes, paiNearestNodes, paiConn, paubNumVertsInPoly,
                     paiSourcElIndices, pafScalars, paVectors, piMaxNumEdgesIntersected);
    for (int e = iFirstElIdx; e <= iLastElIdx; e++)
    {
        if (pubFlags && !m_pElements->IsElementVisible(e, pubFlags, ubMask, ubValue))
            continue;

        // An element whose corners all lie on one side, or one of them undefined, is not cut:
        // with the node sides at hand that needs no question to the intersector.
        CornerState state = CornerState::Unknown;
        const int* piNodes = nullptr;
        int iNumCorners = 0;
        if (pubNodeSides && piConnects)
        {
            iNumCorners = bCommonCorners ? iCommonCorners : m_pElements->GetNumCornerNodes(e);
            piNodes = piConnects + piStartNodes[e];
            // A node beyond the classified ones gives Unknown, not Uncut, so the element still
            // reaches the cutter and the intersector decides.
            state = ClassifyCorners(piNodes, iNumCorners, pubNodeSides, iNumSideNodes);
            if (state == CornerState::Uncut)
                continue;
        }
        cutter.Cut(e, state, piNodes, iNumCorners);
    }
}

bool WQDataFEMPart::BuildIntersectionPolygons(WQSurfaceIntersector* pIntersector, const unsigned char* pubFlags,
                                              unsigned char ubMask, unsigned char ubValue, WQVectorArray* paRetNodes,
                                              WQIntArray* paiRetConn, WQUbyteArray* paubRetNumVertsInPoly,
                                              WQIntArray* paiRetSourcElIndices, WQRealArray* pafRetScalars,
                                              WQVectorArray* paRetVectors) const
{
    // Walks the elements in runs: a run's polygons are cut into small arrays of their own and then
    // merged into the returned ones, where vertices that coincide become one. A part without
    // elements is no failure: the function returns true with the arrays untouched.
    RVK_ASSERT(paRetNodes);
    RVK_ASSERT(paiRetConn);
    RVK_ASSERT(paubRetNumVertsInPoly);
    RVK_ASSERT(paiRetSourcElIndices);
    const int n = m_pElements ? m_pElements->GetNumElements() : 0;
    if (n < 1)
        return true;

    // First guess of the space: one element in ten is cut, into four vertices. 5000 elements give
    // c = 500 polygons and 2000 vertices; below 100 elements c stays at 10.
    const int c = std::max(n / 10, 10);
    paRetNodes->Allocate(4 * c, 4 * c, false);
    paiRetConn->Allocate(4 * c, 4 * c, false);
    if (pafRetScalars)
        pafRetScalars->Allocate(4 * c, 4 * c, false);
    if (paRetVectors)
        paRetVectors->Allocate(4 * c, 4 * c, false);
    paubRetNumVertsInPoly->Allocate(c, c, false);
    paiRetSourcElIndices->Allocate(c, c, false);

    WQBoundingBox box;
    pIntersector->GetBoundingBox(&box);
    const WQVector extent = box.GetMax() - box.GetMin();
    // The intersector's tolerance is taken relative to the largest side of its box. A box of 2 x 1
    // x 0.5 and a tolerance of 1e-5 give d = 2e-5; its square, 4e-10, lets distances be compared
    // without taking roots.
    const double d = std::max(extent.x, std::max(extent.y, extent.z)) * pIntersector->GetTolerance();
    const double dToleranceSquared = d * d;

    // One chain per nearer node, for the nodes next to the surface only. A surface through a
    // block of n elements meets about n^(2/3) of them: room for twice that many nodes spares
    // the table most of its growth steps.
    const int iNumNodes = pIntersector->GetNumNodes();
    const double dSurfaceElements = std::cbrt(static_cast<double>(n));
    const int iExpectedNodes = static_cast<int>(std::min(2.0 * dSurfaceElements * dSurfaceElements, 1e8));
    WQNearestNodeChains chains;
    // For 1000000 elements the cube root is 100 and the guess 2 * 100 * 100 = 20000 nodes. For
    // 1000 elements the guess would be 200 and is raised to 4096, but not above the number of
    // nodes there are.
    chains.Init(std::min(iNumNodes, std::max(iExpectedNodes, 4096)));

    // Under a node mapping a node's side depends on the node alone: classify each node once.
    // Every entry is written by the classification: no zero fill first.
    std::unique_ptr<unsigned char[]> nodeSides;
    if (pIntersector->GetScalarMapping() == WQFEM_RESMAPPING_NODES && iNumNodes > 0)
    {
        nodeSides.reset(new unsigned char[static_cast<size_t>(iNumNodes)]);
        pIntersector->ClassifyNodes(iNumNodes, nodeSides.get());
    }

    // Run ends are inclusive at s + R, so a full run has R + 1 elements: 2500 elements split into
    // 0-1000, 1001-2001 and 2002-2499. Both walks below split alike, so the merge gets the same
    // runs whichever is taken.
    const int R = std::min(n, 1000);
    WQIntersectionPolygons run;
    // The optional arrays must exist before the cutter below copies their pointers. They mirror
    // the returned ones: a value array is made when the caller wants those values.
    run.CreateResultArrays(pafRetScalars != nullptr, paRetVectors != nullptr);
    run.Reserve(R / 2, 2 * R);
    int iMaxNumEdges = 0;
    const int* piConnects = m_pElements->GetConnects().GetPtr();
    // The scan is given no visibility flags and works on 8 corners per element, so a filter, mixed
    // types or missing node sides lead to the general walk further down.
    if (nodeSides && piConnects && !pubFlags && HasCommonHexahedronCorners(m_pElements))
    {
        // Hexahedra without a filter: the walk is mostly the scan for cut elements, in vectors
        // where the processor has them. It goes over several runs at once, undisturbed by the
        // cutting; then each run's elements are cut in element order and merged.
        const int* piStartNodes = m_pElements->GetStartNodes().GetPtr();
        // One cutter serves all runs of this walk: it holds the addresses of the run's arrays,
        // which Clear may empty but must not replace.
        RunCutter cutter(m_pElements, pIntersector, nodeSides.get(), &run.m_aNodes, &run.m_aiNearestNodes,
                         &run.m_aiConn, &run.m_aubNumVertsInPoly, &run.m_aiSourceElements, run.m_pafScalars,
                         run.m_paVectors, &iMaxNumEdges);
        constexpr int kRunsPerScan = 8;
        // A cut element starts loading its corners while the one this many places before it
        // is cut.
        constexpr size_t kAhead = 4;
        std::vector<int> found;  // cut elements; one with corners the sides do not know as -1 - e
        found.reserve(static_cast<size_t>(kRunsPerScan) * static_cast<size_t>(R + 1));
        // Undoes the marking: element 5 with unknown corners is kept as -6, and -1 - (-6) gives 5
        // again. Element 0 becomes -1, so it too can be told from a known one, which a plain minus
        // sign could not do.
        auto elementOf = [&](size_t q) { return found[q] >= 0 ? found[q] : -1 - found[q]; };
        auto prefetch = [&](size_t q) {
            if (q < found.size())
                pIntersector->PrefetchNodes(piConnects + piStartNodes[elementOf(q)], 8);
        };
        for (int s = 0; s < n;)
        {
            int aiRunEnds[kRunsPerScan];
            int iNumRuns = 0;
            // Stores a run's end, counts the run and starts the next just behind it, until eight
            // runs are planned or the elements are used up. 2500 elements give the ends 1000, 2001
            // and 2499 and iNumRuns = 3.
            for (int t = s; iNumRuns < kRunsPerScan && t < n; t = aiRunEnds[iNumRuns++] + 1)
                aiRunEnds[iNumRuns] = std::min(t + R, n - 1);
            const int iLast = aiRunEnds[iNumRuns - 1];
            found.clear();
            for (int e = s; e <= iLast; e++)
            {
                bool bKnown = false;
                // Jumps to the next element worth cutting from e onwards, or past iLast when there
                // is none; the loop's e++ then resumes behind the one found. bKnown false marks an
                // element with a corner outside the classified nodes.
                e = WQFindNextHexahedronToCut(piConnects, piStartNodes, e, iLast, nodeSides.get(), iNumNodes, &bKnown);
                if (e > iLast)
                    break;
                found.push_back(bKnown ? e : -1 - e);
            }
            // Gets the first four elements under way; from then on the cutting loop requests one
            // more per element, four places ahead.
            for (size_t q = 0; q < kAhead; q++)
                prefetch(q);
            // Carries on from run to run: found is in ascending order, so each run takes up where
            // the one before stopped and ends at its own last element.
            size_t q = 0;
            for (int r = 0; r < iNumRuns; r++)
            {
                const int e = aiRunEnds[r];
                RVK_ASSERT(s <= e);
                run.Clear();
                iMaxNumEdges = 0;
                for (; q < found.size() && elementOf(q) <= e; q++)
                {
                    prefetch(q + kAhead);
                    const int iElement = elementOf(q);
                    cutter.Cut(iElement, found[q] >= 0 ? CornerState::Cut : CornerState::Unknown,
                               piConnects + piStartNodes[iElement], 8);
                }
                // The chains live through all runs, so a vertex on an edge shared by elements of
                // two different runs can still be matched with the one merged earlier.
                run.MergeInto(chains, dToleranceSquared, paRetNodes, paiRetConn, paubRetNumVertsInPoly,
                              paiRetSourcElIndices, pIntersector->GetScalarMapping(), pafRetScalars,
                              pIntersector->GetVectorMapping(), paRetVectors);
                s = e + 1;
            }
        }
        return true;
    }
    for (int s = 0; s < n;)
    {
        const int e = std::min(s + R, n - 1);
        RVK_ASSERT(s <= e);
        run.Clear();
        AppendRunPolygons(pIntersector, s, e, pubFlags, ubMask, ubValue, nodeSides.get(),
                          &run.m_aNodes, &run.m_aiNearestNodes, &run.m_aiConn, &run.m_aubNumVertsInPoly,
                          &run.m_aiSourceElements, run.m_pafScalars, run.m_paVectors, &iMaxNumEdges);
        run.MergeInto(chains, dToleranceSquared, paRetNodes, paiRetConn, paubRetNumVertsInPoly, paiRetSourcElIndices,
                      pIntersector->GetScalarMapping(), pafRetScalars, pIntersector->GetVectorMapping(),
                      paRetVectors);
        s = e + 1;
    }
    return true;
}

//==================================================================================================
// Extraction results
//==================================================================================================

bool WQDataFEMPart::ComputeFeatureExtraction(WQFeatureExtractionResult* pExtRes, WQSurfaceIntersector* pIntersector,
                                             const unsigned char* pubFlags, unsigned char ubMask,
                                             unsigned char ubValue) const
{
    // Turns the merged polygons into index arrays for triangles and segments, and brings the
    // values into the arrangement their mapping asks for. Returns false, with pExtRes untouched,
    // when nothing was cut.
    RVK_ASSERT(pExtRes && pIntersector);
    WQRealArray* pafScalars = pIntersector->HasScalars() ? new WQRealArray : nullptr;
    WQVectorArray* paVectors = pIntersector->HasVectors() ? new WQVectorArray : nullptr;
    WQVectorArray aNodes;
    WQIntArray aiConn;
    WQUbyteArray aubNumVerts;
    WQIntArray aiSourceElements;
    BuildIntersectionPolygons(pIntersector, pubFlags, ubMask, ubValue, &aNodes, &aiConn, &aubNumVerts,
                              &aiSourceElements, pafScalars, paVectors);
    const int iNumPolygons = aubNumVerts.GetNumItems();
    if (iNumPolygons < 1)
    {
        delete pafScalars;
        delete paVectors;
        return false;
    }

    pExtRes->partKey = WQPartRef(GetGeometryPartID(), -1, -1);
    pExtRes->vertexArray = WQVectorArrayToVec3fArray(aNodes);

    const WQFEMResultMappingType scalarMapping = pIntersector->GetScalarMapping();
    const WQFEMResultMappingType vectorMapping = pIntersector->GetVectorMapping();
    // Node-mapped values have one item per vertex and are passed on as they are. Element values go
    // from one per polygon to one per triangle or segment, corner values from one per polygon
    // corner to three per triangle and two per segment.
    const bool bElementScalars = pafScalars && scalarMapping == WQFEM_RESMAPPING_ELEMENTS;
    const bool bCornerScalars = pafScalars && scalarMapping == WQFEM_RESMAPPING_ELEMENT_NODES;
    const bool bElementVectors = paVectors && vectorMapping == WQFEM_RESMAPPING_ELEMENTS;
    const bool bCornerVectors = paVectors && vectorMapping == WQFEM_RESMAPPING_ELEMENT_NODES;

    // Room for every primitive as though no polygon had a repeated connect; the index and
    // source arrays are filled in place and handed over as they are.
    size_t uTriangleRoom = 0;
    size_t uLineRoom = 0;
    for (int p = 0; p < iNumPolygons; p++)
    {
        // A polygon of nv corners fans into nv - 2 triangles: 2 for a quad, 4 for a hexagon.
        // Merged corners can make it fewer, so the room is an upper bound.
        const int nv = aubNumVerts[p];
        if (nv == 2)
            uLineRoom++;
        else if (nv > 2)
            uTriangleRoom += static_cast<size_t>(nv - 2);
    }
    auto makeIndexArray = [](size_t uRoom) {
        rvk::ref<rvk::Array<unsigned int>> indices = new rvk::Array<unsigned int>;
        indices->reserve(uRoom);
        return indices;
    };
    rvk::ref<rvk::Array<unsigned int>> triangles = makeIndexArray(3 * uTriangleRoom);
    rvk::ref<rvk::Array<unsigned int>> lines = makeIndexArray(2 * uLineRoom);
    rvk::ref<rvk::Array<unsigned int>> triangleElements = makeIndexArray(uTriangleRoom);
    rvk::ref<rvk::Array<unsigned int>> lineElements = makeIndexArray(uLineRoom);
    std::vector<double> triangleScalars, lineScalars;
    std::vector<WQVector> triangleVectors, lineVectors;

    const int* piConn = aiConn.GetPtr();
    // Counts come from bytes, at most 255, so this holds the connects of the largest polygon.
    int aiCleaned[256];
    int o = 0;
    // o is the polygon's first place in the connects. The step adds the count of the polygon just
    // done before p moves on, also after the continue for segments: polygons of 4, 2 and 5 corners
    // start at 0, 4 and 6.
    for (int p = 0; p < iNumPolygons; o += aubNumVerts[p], p++)
    {
        const int nv = aubNumVerts[p];
        const unsigned int uElement = static_cast<unsigned int>(aiSourceElements[p]);
        if (nv == 2)
        {
            lines->add(static_cast<unsigned int>(piConn[o]));
            lines->add(static_cast<unsigned int>(piConn[o + 1]));
            lineElements->add(uElement);
            // Segment values gather in a list of their own, because the final array has them after
            // those of the triangles, while the polygons can come mixed.
            if (bElementScalars)
                lineScalars.push_back(pafScalars->Get(p));
            if (bCornerScalars)
            {
                lineScalars.push_back(pafScalars->Get(o));
                lineScalars.push_back(pafScalars->Get(o + 1));
            }
            if (bElementVectors)
                lineVectors.push_back(paVectors->Get(p));
            if (bCornerVectors)
            {
                lineVectors.push_back(paVectors->Get(o));
                lineVectors.push_back(paVectors->Get(o + 1));
            }
            continue;
        }

        // Merging may have given neighbouring corners the same vertex: {5, 6, 6, 7} shrinks to {5,
        // 6, 7} and yields one triangle instead of two. With fewer than three corners left, the
        // loop below adds nothing.
        const int m = WQRemoveDuplicateConnects(piConn + o, nv, true, aiCleaned);
        // Position of a vertex's first occurrence among the uncleaned connects.
        auto firstOccurrence = [&](int iVertex) {
            // Corner values lie at the places of the uncleaned connects, so a cleaned corner has
            // to be looked up there. With o = 10 and connects {5, 6, 6, 7}, vertex 7 has its value
            // at 13, although it is third in the cleaned list.
            return o + static_cast<int>(std::find(piConn + o, piConn + o + nv, iVertex) - (piConn + o));
        };
        // A fan round the first corner, which suffices because larger polygons were put in convex
        // hull order: five corners give (0, 1, 2), (0, 2, 3) and (0, 3, 4). Indices, source
        // element and values are added in the same order, so they stay aligned.
        for (int i = 0; i + 2 < m; i++)
        {
            const int corners[3] = {aiCleaned[0], aiCleaned[i + 1], aiCleaned[i + 2]};
            for (int corner : corners)
                triangles->add(static_cast<unsigned int>(corner));
            triangleElements->add(uElement);
            if (bElementScalars)
                triangleScalars.push_back(pafScalars->Get(p));
            if (bElementVectors)
                triangleVectors.push_back(paVectors->Get(p));
            for (int corner : corners)
            {
                if (bCornerScalars)
                    triangleScalars.push_back(pafScalars->Get(firstOccurrence(corner)));
                if (bCornerVectors)
                    triangleVectors.push_back(paVectors->Get(firstOccurrence(corner)));
            }
        }
    }

    if (bElementScalars || bCornerScalars)
    {
        // The per-polygon or per-corner array has been read out and is replaced; a node-mapped
        // array skips this and goes to the result unchanged.
        delete pafScalars;
        pafScalars = JoinPrimitiveValues<WQRealArray>(triangleScalars, lineScalars);
    }
    if (bElementVectors || bCornerVectors)
    {
        delete paVectors;
        paVectors = JoinPrimitiveValues<WQVectorArray>(triangleVectors, lineVectors);
    }

    pExtRes->trianglesIndices = NullWhenEmpty(triangles);
    pExtRes->linesIndices = NullWhenEmpty(lines);
    pExtRes->trianglesElementIndices = NullWhenEmpty(triangleElements);
    pExtRes->linesElementIndices = NullWhenEmpty(lineElements);

    if (pafScalars)
    {
        pExtRes->pDataScl = new WQDataPartScalarResult;
        pExtRes->pDataScl->SetResults(pafScalars);
        pExtRes->pDataScl->SetResultMapping(scalarMapping);
    }
    if (paVectors)
    {
        pExtRes->pDataVec = new WQDataPartVectorResult;
        pExtRes->pDataVec->SetVectors(paVectors);
        pExtRes->pDataVec->SetResultMapping(vectorMapping);
    }
    return true;
}

namespace {

// Runs the extraction under the settings' element filter into a new result; null when
// nothing was cut.
template <class Params>
WQFeatureExtractionResult* RunExtraction(const WQDataFEMPart& part, WQSurfaceIntersector* pIntersector,
                                         const Params& params, const unsigned char* pubFlags)
{
    // Serves both the plane and the iso surface settings, as each offers GetElementVisibility. The
    // caller owns the returned result.
    unsigned char ubMask = 0;
    unsigned char ubValue = 0;
    params.GetElementVisibility(&ubMask, &ubValue);
    WQFeatureExtractionResult* pResult = new WQFeatureExtractionResult;
    if (!part.ComputeFeatureExtraction(pResult, pIntersector, pubFlags, ubMask, ubValue))
    {
        delete pResult;
        pResult = nullptr;
    }
    return pResult;
}

// The cached box of the node set (asserted current), or null for a set without nodes.
const WQBoundingBox* CachedBox(const WQNodes& nodes, WQBoundingBox* pBox)
{
    // What comes back points to the caller's box, which therefore has to live as long as the
    // intersector built with it.
    return nodes.GetBoundingBox(pBox) ? pBox : nullptr;
}

}  // namespace

WQFeatureExtractionResult* WQDataFEMPart::ComputeCutPlane(const WQCutPlaneParameters& params,
                                                          WQFEMResultMappingType scalarMapping,
                                                          WQFEMResultMappingType vectorMapping, const WQNodes& nodes,
                                                          const unsigned char* pubFlags, const WQRealArray* pafScalars,
                                                          const WQVectorArray* paVectors) const
{
    // Positions are taken from the nodes passed in; the part's own set is merely required to
    // exist.
    if (!GetNodes() || !nodes.GetNodeArray())
        return nullptr;
    WQBoundingBox box;
    WQPlaneIntersector intersector(params, pafScalars, scalarMapping, vectorMapping, paVectors, nodes.GetNodeArray(),
                                   CachedBox(nodes, &box));
    // Nodes a hair above the plane count as on it, so that a plane through nodes cuts
    // through them once.
    intersector.SetAboveThreshold(1e-7);
    return RunExtraction(*this, &intersector, params, pubFlags);
}

WQFeatureExtractionResult* WQDataFEMPart::ComputeIsoSurface(const WQIsoSurfaceParameters& params,
                                                            WQFEMResultMappingType scalarMapping,
                                                            WQFEMResultMappingType vectorMapping,
                                                            const WQNodes& nodes, const WQRealArray* pafIsoSclField,
                                                            const unsigned char* pubFlags,
                                                            const WQRealArray* pafMappedScalars,
                                                            const WQVectorArray* paMappedVectors) const
{
    RVK_ASSERT(pafIsoSclField);
    if (!GetNodes() || !pafIsoSclField->GetPtr() || !nodes.GetNodeArray())
        return nullptr;
    // Without a separate field to show, the surface carries the iso field's own values.
    const WQRealArray* pafMapped = pafMappedScalars ? pafMappedScalars : pafIsoSclField;
    WQBoundingBox box;
    WQIsoSurfaceIntersector intersector(params, pafIsoSclField, pafMapped, scalarMapping, paMappedVectors,
                                        vectorMapping, nodes.GetNodeArray(), CachedBox(nodes, &box));
    return RunExtraction(*this, &intersector, params, pubFlags);
}

WQFeatureExtractionResult* WQDataFEMPart::ComputeIsoVolume(const WQIsoVolumeParameters& params,
                                                           WQFEMResultMappingType scalarMapping,
                                                           WQFEMResultMappingType vectorMapping, const WQNodes& nodes,
                                                           const WQRealArray* pafIsoSclField,
                                                           const unsigned char* pubFlags,
                                                           const WQRealArray* pafMappedScalars,
                                                           const WQVectorArray* paMappedVectors) const
{
    // The result is put together from three pieces: the iso surface at the minimum, the one at the
    // maximum, and what ComputeHull gives for the range between them. A piece may be missing; the
    // result is null when none contributes a vertex.
    rvk::Timer timer;
    RVK_ASSERT(pafIsoSclField);
    if (!GetNodes() || !pafIsoSclField->GetPtr() || !nodes.GetNodeArray())
        return nullptr;
    const WQRealArray* pafMapped = pafMappedScalars ? pafMappedScalars : pafIsoSclField;
    rvk::Logger* pLogger = rvk::LogManager::instance()->logger(rvk::String("tov.rvk.unstruct"));

    WQIsoSurfaceParameters surfaceParams;
    // An unnumbered volume leaves the working surface unnumbered too.
    if (params.GetID() >= 0)
        surfaceParams.SetID(params.GetID());
    surfaceParams.SetIsoResultID(params.GetIsoResultID());
    surfaceParams.SetScalarResultID(params.GetScalarResultID());
    surfaceParams.SetVectorResultID(params.GetVectorResultID());
    unsigned char ubMask = 0;
    unsigned char ubValue = 0;
    params.GetElementVisibility(&ubMask, &ubValue);
    surfaceParams.SetElementVisibility(ubMask, ubValue);
    // Starts the first lap here, so that the time logged for the minimum leaves out the
    // preparation above.
    if (pLogger && pLogger->isDebugEnabled())
        timer.lapTime();

    WQBoundingBox box;
    const WQBoundingBox* pBox = CachedBox(nodes, &box);
    WQFeatureExtractionResult* apSurfaces[2] = {nullptr, nullptr};
    const double adLevels[2] = {params.GetMinimum(), params.GetMaximum()};
    const char* aszTexts[2] = {"  - min: time used: %2", "  - max: time used: %2"};
    for (int i = 0; i < 2; i++)
    {
        surfaceParams.SetIsoValue(adLevels[i]);
        WQIsoSurfaceIntersector intersector(surfaceParams, pafIsoSclField, pafMapped, scalarMapping, paMappedVectors,
                                            vectorMapping, nodes.GetNodeArray(), pBox);
        apSurfaces[i] = RunExtraction(*this, &intersector, surfaceParams, pubFlags);
        LogIsoVolumeTime(pLogger, aszTexts[i], &timer, __func__);
    }

    // Appending keeps the key of the result appended to: the joined result names the part
    // itself, also when only the hull contributes.
    WQFeatureExtractionResult* pResult = new WQFeatureExtractionResult;
    pResult->partKey = WQPartRef(GetGeometryPartID(), -1, -1);
    for (WQFeatureExtractionResult* pSurface : apSurfaces)
    {
        // The surface is freed right after appending, also when it was skipped as empty, so the
        // joined result must not go on pointing into it.
        if (pSurface && pSurface->vertexArray.notNull() && pSurface->vertexArray->size() > 0)
            pResult->Append(*pSurface);
        delete pSurface;
    }

    // The hull arrives as loose triangles: three consecutive nodes per triangle, and one source
    // element for each triangle.
    WQVectorArray aHullNodes;
    WQRealArray afHullScalars;
    WQVectorArray aHullVectors;
    WQIntArray aiHullSources;
    if (ComputeHull(nodes, params.GetMinimum(), params.GetMaximum(), scalarMapping, pafIsoSclField, pafMapped,
                    vectorMapping, paMappedVectors, pubFlags, ubMask, ubValue, &aHullNodes, &afHullScalars,
                    &aHullVectors, &aiHullSources))
    {
        const int H = aHullNodes.GetNumItems();
        WQIntArray aiIndices;
        // Starting from 0, 1, 2 and so on, the merge lets coincident nodes share an index. It
        // changes the indices alone, so H nodes are still appended below, some of them possibly
        // unreferenced.
        aiIndices.SetSequence(H, 0);
        WQMergeCoincidentPolygonNodes(aiIndices.GetPtr(), H, aHullNodes.GetPtr(), H);

        if (pResult->vertexArray.isNull())
            pResult->vertexArray = new rvk::Array<rvk::Vector3<float>>;
        // Taken before the resize: the hull's nodes start here, and its indices are shifted by the
        // same amount. With V = 100, hull indices {0, 1, 2, 2, 1, 5} become {100, 101, 102, 102,
        // 101, 105}.
        const size_t V = pResult->vertexArray->size();
        pResult->vertexArray->resize(V + static_cast<size_t>(H));
        for (int i = 0; i < H; i++)
            pResult->vertexArray->set(V + static_cast<size_t>(i), WQVectorToVec3f(aHullNodes[i]));

        if (pResult->trianglesIndices.isNull())
            pResult->trianglesIndices = new rvk::Array<unsigned int>;
        rvk::Array<unsigned int>& triangles = *pResult->trianglesIndices;
        const size_t T = triangles.size();
        triangles.resize(T + static_cast<size_t>(H));
        for (int i = 0; i < H; i++)
            triangles.set(T + static_cast<size_t>(i), static_cast<unsigned int>(aiIndices[i] + static_cast<int>(V)));

        if (pResult->trianglesElementIndices.isNull())
            pResult->trianglesElementIndices = new rvk::Array<unsigned int>;
        rvk::Array<unsigned int>& sources = *pResult->trianglesElementIndices;
        const size_t S = sources.size();
        sources.resize(S + static_cast<size_t>(aiHullSources.GetNumItems()));
        for (int i = 0; i < aiHullSources.GetNumItems(); i++)
            sources.set(S + static_cast<size_t>(i), static_cast<unsigned int>(aiHullSources[i]));

        // Neither surface may have brought scalars, in which case the container is made here with
        // its mapping. The range is computed again because the appended hull values can widen it.
        if (afHullScalars.GetNumItems() > 0)
        {
            if (!pResult->pDataScl)
            {
                pResult->pDataScl = new WQDataPartScalarResult;
                pResult->pDataScl->SetResultMapping(scalarMapping);
            }
            pResult->pDataScl->GetResults()->Append(afHullScalars);
            pResult->pDataScl->ComputeMinMax();
        }
        // Vectors need an id in the settings as well as hull values. The container and the array
        // inside it are checked separately, as either may be absent.
        if (params.GetVectorResultID().iResultID >= 0 && aHullVectors.GetNumItems() > 0)
        {
            if (!pResult->pDataVec)
            {
                pResult->pDataVec = new WQDataPartVectorResult;
                pResult->pDataVec->SetResultMapping(vectorMapping);
            }
            if (!pResult->pDataVec->GetVectors())
                pResult->pDataVec->SetVectors(new WQVectorArray);
            pResult->pDataVec->GetVectors()->Append(aHullVectors);
            pResult->pDataVec->ComputeMinMax();
        }
        LogIsoVolumeTime(pLogger, "  - hull: time used: %2", &timer, __func__);
    }

    // With neither surface nor hull the caller gets null rather than an empty result, as from the
    // other two extractions.
    if (pResult->vertexArray.isNull() || pResult->vertexArray->size() == 0)
    {
        delete pResult;
        pResult = nullptr;
    }
    if (pLogger && pLogger->isDebugEnabled())
        pLogger->debug(rvk::String("IsoVol - Part %1, time used: %2").arg(GetID()).arg(timer.time(), 0, 'g'),
                       rvk::CodeLocation(__FILE__, __func__, __LINE__));
    return pResult;
}
