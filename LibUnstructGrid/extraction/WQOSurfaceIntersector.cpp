/*
 * Finds where element edges cross a surface, either a plane or one level of a field, and
 * interpolates results at the crossings. The corners of an element are first sorted into above and
 * not above, through virtual side tests that each kind of surface supplies. Edges whose ends
 * differ are collected, and IntersectEdge turns such an edge into a factor between 0 and 1 from
 * which point, scalar, vector and normal follow. Node coordinates and fields are held by pointer
 * and must outlive the intersector, while the bounding box is copied.
 */
#include "WQOSurfaceIntersector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
// The wide kernel needs GCC-style target attributes and x86 intrinsics. Elsewhere the plain loop
// in ClassifyNodes does all nodes, with the same answers.
#define WQ_CLASSIFY_WIDE_KERNELS 1
#endif

#include "WQOByteArray.h"
#include "WQOCutPlaneParameters.h"
#include "WQODoubleArray.h"
#include "WQOFEMElements.h"
#include "WQOIntersectionPolygons.h"
#include "WQOIsoSurfaceParameters.h"
#include "WQOMath.h"
#include "WQOVectorArray.h"
#include "rvkAssert.h"

namespace {

// The single-precision 1e-30 widened: the divisor that replaces a vanishing one.
const double kTinyDivisor = static_cast<double>(1e-30f);
// Stands for a missing scalar. It lies above the 1e308 limit of the wide classifier, which would
// therefore mark it undefined.
const double kUndefinedDouble = 1.7976931348623157e308;

// Keeps the crossing on the edge whatever the input. A numerator of 3 over 4 gives 0.75; with a
// zero denominator, 0.5 is divided by 1e-30 and clamped to 1, a negative numerator ends at 0, and
// a zero numerator stays 0.
double ClampedFactor(double dNumerator, double dDenominator)
{
    if (WQIsZero(dDenominator))
        dDenominator = kTinyDivisor;
    double t = dNumerator / dDenominator;
    WQClamp(&t, 0.0, 1.0);
    return t;
}

// Each edge through the given class's IntersectEdge, called without virtual dispatch.
template <class Intersector>
void IntersectEachEdge(const Intersector& intersector, int n, const int* piNodes1, const int* piNodes2,
                       const int* piScalars1, const int* piScalars2, const int* piVectors1, const int* piVectors2,
                       WQVector* pPoints, double* pScalars, WQVector* pVectors, WQVector* pNormals, double* pFactors)
{
    // The qualified call binds at compile time, so the named class's own version runs. An output
    // that is not wanted must arrive as null: offsetting a null pointer by i would make it look
    // like a real one, hence the test on each array.
    for (int i = 0; i < n; i++)
        intersector.Intersector::IntersectEdge(piNodes1[i], piNodes2[i], piScalars1[i], piScalars2[i], piVectors1[i],
                                               piVectors2[i], pPoints ? pPoints + i : nullptr,
                                               pScalars ? pScalars + i : nullptr, pVectors ? pVectors + i : nullptr,
                                               pNormals ? pNormals + i : nullptr, pFactors ? pFactors + i : nullptr);
}

}  // namespace

//--------------------------------------------------------------------------------------------------
// WQSurfaceIntersector
//--------------------------------------------------------------------------------------------------

WQSurfaceIntersector::WQSurfaceIntersector(WQResultID scalarResultID, const WQRealArray* pafScalars,
                                           WQFEMResultMappingType scalarMapping, WQResultID vectorResultID,
                                           const WQVectorArray* paVectors, WQFEMResultMappingType vectorMapping,
                                           const WQVectorArray* paNodes, const WQBoundingBox* pBoundingBox)
    : m_pafScalars(pafScalars),
      m_paVectors(paVectors),
      m_scalarResultID(scalarResultID),
      m_vectorResultID(vectorResultID),
      m_scalarMapping(scalarMapping),
      m_vectorMapping(vectorMapping),
      m_paNodes(paNodes),
      m_fTolerance(1e-10)
{
    // Without a given box the member is only reset, and GetBoundingBox measures the nodes when it
    // finds no valid box here.
    if (pBoundingBox)
        m_boundingBox = *pBoundingBox;
    else
        m_boundingBox.Reset();
}

int WQSurfaceIntersector::FindIntersectedEdges(const WQDataFEMElements* pElements, int iElement, int* piHardTabIndex,
                                               WQUbyteArray* paubEdgesIntersected) const
{
    RVK_ASSERT(pElements);
    RVK_ASSERT(paubEdgesIntersected);

    const int iNumCorners = pElements->GetNumCornerNodes(iElement);
    const int iStartNode = pElements->GetElementStartNode(iElement);
    const int* piNodes = pElements->GetElementNodes(iElement);

    // One entry per corner, indexed by local corner number. Edge ends are bytes, so they reach at
    // most 255.
    bool abAbove[256];
    int iBalance = 0;
    for (int i = 0; i < iNumCorners; i++)
    {
        const int iNode = piNodes[i];
        const int iScalar = GetMappedIndex(m_scalarMapping, iElement, iStartNode, i, iNode);
        // One undefined corner rules out the whole element. This return leaves the index and the
        // edge list untouched, so callers must go by the returned count before reading either.
        if (IsNodeUndefined(iScalar))
            return 0;
        // Both indices are passed because the surfaces differ: a plane looks at the node's
        // position, an iso surface at the field value.
        abAbove[i] = IsNodeAbove(iNode, iScalar);
        iBalance += abAbove[i] ? 1 : -1;
    }

    if (piHardTabIndex)
        *piHardTabIndex = 0;
    // The balance reaches plus or minus the corner count only when all corners are on one side. Of
    // four corners, three above and one not give 2, so some edge is crossed; none above gives -4
    // and nothing to collect.
    if (std::abs(iBalance) == iNumCorners)
        return 0;
    return CollectIntersectedEdges(pElements, iElement, abAbove, piHardTabIndex, paubEdgesIntersected);
}

int WQSurfaceIntersector::CollectIntersectedEdges(const WQDataFEMElements* pElements, int iElement,
                                                  const bool* pbAbove, int* piHardTabIndex,
                                                  WQUbyteArray* paubEdgesIntersected) const
{
    if (piHardTabIndex)
        *piHardTabIndex = 0;
    const WQFEMElementType type = pElements->GetElementType(iElement);
    const bool bPolyhedron = type == WQFEM_POLYHEDRONS;
    // The edge numbers are bytes: no element can report more than 256 edges.
    int iNumEdges = pElements->GetNumElementEdges(iElement, type);
    if (iNumEdges > 256)
        iNumEdges = 256;
    // Makes room for all edges up front, as each edge is added at most once.
    paubEdgesIntersected->Allocate(iNumEdges, -1, false);
    if (!bPolyhedron)
    {
        // The type's own edge list, read straight from the element table.
        const WQFEMElementEdge* pEdges = WQFEM_ELEMENT_DESCRIPTIONS[type].pEdges;
        int iMask = 0;
        for (int e = 0; e < iNumEdges; e++)
        {
            // The ends are local corner numbers, the same numbering as pbAbove. Each crossed edge
            // sets its own bit in the mask: edges 0, 2 and 3 give 1 + 4 + 8 = 13.
            if (pbAbove[pEdges[e].aubNodes[0]] != pbAbove[pEdges[e].aubNodes[1]])
            {
                paubEdgesIntersected->Add(static_cast<unsigned char>(e));
                iMask += 1 << e;
            }
        }
        if (piHardTabIndex)
            *piHardTabIndex = iMask;
        return paubEdgesIntersected->GetNumItems();
    }
    // Polyhedra have no common edge list, so each edge is asked of the element itself. Their index
    // stays at the 0 set on entry.
    for (int e = 0; e < iNumEdges; e++)
    {
        unsigned char ubA = 0;
        unsigned char ubB = 0;
        pElements->GetElementEdge(iElement, static_cast<unsigned char>(e), &ubA, &ubB);
        if (pbAbove[ubA] != pbAbove[ubB])
        {
            paubEdgesIntersected->Append(static_cast<unsigned char>(e));
            if (piHardTabIndex && !bPolyhedron)
                *piHardTabIndex += 1 << e;
        }
    }
    return paubEdgesIntersected->GetNumItems();
}

// The general form, with one virtual call per edge; overrides must give the same results. Any
// output array may be null, and the others need room for n items. All six index arrays are read
// for each edge, even when the result they belong to is not wanted.
void WQSurfaceIntersector::IntersectEdges(int n, const int* piNodes1, const int* piNodes2, const int* piScalars1,
                                          const int* piScalars2, const int* piVectors1, const int* piVectors2,
                                          WQVector* pPoints, double* pScalars, WQVector* pVectors, WQVector* pNormals,
                                          double* pFactors) const
{
    for (int i = 0; i < n; i++)
        IntersectEdge(piNodes1[i], piNodes2[i], piScalars1[i], piScalars2[i], piVectors1[i], piVectors2[i],
                      pPoints ? pPoints + i : nullptr, pScalars ? pScalars + i : nullptr,
                      pVectors ? pVectors + i : nullptr, pNormals ? pNormals + i : nullptr,
                      pFactors ? pFactors + i : nullptr);
}

bool WQSurfaceIntersector::IsValidVectorIndex(int iNode, int iScalar) const
{
    // Without vectors there is no index to get wrong, so this check cannot reject the node.
    if (!m_paVectors)
        return true;
    // The index the vector mapping gives; with a per-element vector mapping under another
    // scalar mapping it cannot be told from the node and scalar index alone.
    int iVector = -1;
    if (m_vectorMapping == WQFEM_RESMAPPING_NODES)
        iVector = iNode;
    else if (m_vectorMapping == m_scalarMapping)
        iVector = iScalar;
    else
        return true;
    return iVector >= 0 && iVector < m_paVectors->GetNumItems();
}

bool WQSurfaceIntersector::IsValidIndex(int iNode, int iScalar) const
{
    if (!m_paNodes || iNode < 0 || iNode >= m_paNodes->GetNumItems())
        return false;
    // Scalars are optional here: without a scalar array, iScalar is not range-checked.
    if (m_pafScalars && (iScalar < 0 || iScalar >= m_pafScalars->GetNumItems()))
        return false;
    return IsValidVectorIndex(iNode, iScalar);
}

// Uses i both as node and as scalar index, so the answers fit only a field stored per node.
// Undefined is tested first and wins, which means a node does not get both marks.
void WQSurfaceIntersector::ClassifyNodes(int iNumNodes, unsigned char* pubSides) const
{
    for (int i = 0; i < iNumNodes; i++)
        pubSides[i] = IsNodeUndefined(i) ? NODE_UNDEFINED : (IsNodeAbove(i, i) ? NODE_ABOVE : 0);
}

namespace {

// Starts loading the items of the given indices that lie inside the array.
template <class Array>
void PrefetchItems(const Array* pArray, const int* piIndices, int n)
{
    if (!pArray)
        return;
    const auto* pItems = pArray->GetPtr();
    const unsigned int uNumItems = static_cast<unsigned int>(pArray->GetNumItems());
    for (int i = 0; i < n; i++)
    {
        // As an unsigned number a negative index becomes huge, -1 turning into 4294967295, so one
        // comparison rejects both ends of the range. Skipping an item costs only time, because a
        // prefetch is a hint and changes no result.
        const unsigned int u = static_cast<unsigned int>(piIndices[i]);
        if (u < uNumItems)
            __builtin_prefetch(pItems + u);
    }
}

}  // namespace

void WQSurfaceIntersector::PrefetchNodes(const int* piNodes, int n) const
{
    PrefetchItems(m_paNodes, piNodes, n);
    // With another mapping the field is not indexed by node number, and these indices would load
    // unrelated items.
    if (m_scalarMapping != WQFEM_RESMAPPING_NODES)
        return;
    PrefetchItems(m_pafScalars, piNodes, n);
    // A surface may be defined by a different field than the one it shows; when both are the same
    // array, one pass is enough.
    if (m_pafNodeField != m_pafScalars)
        PrefetchItems(m_pafNodeField, piNodes, n);
}

// A valid stored box is preferred. Otherwise the nodes are measured again on each call, since the
// result is not kept; without nodes the output is a reset box and the return value false.
bool WQSurfaceIntersector::GetBoundingBox(WQBoundingBox* pBox) const
{
    RVK_ASSERT(pBox);
    if (m_boundingBox.IsValid())
    {
        *pBox = m_boundingBox;
        return true;
    }
    pBox->Reset();
    if (!m_paNodes)
        return false;
    pBox->Add(*m_paNodes);
    return true;
}

int WQSurfaceIntersector::GetNumNodes() const
{
    return m_paNodes ? m_paNodes->GetNumItems() : 0;
}

// Weights both ends so that t = 0 and t = 1 give back the end values: 10 and 20 at t = 0.25 give
// 12.5. An absent array or a bad index yields the undefined value instead of a failure.
double WQSurfaceIntersector::InterpolateScalar(int iScalar1, int iScalar2, double t) const
{
    if (m_pafScalars && m_pafScalars->IsValidIndex(iScalar1) && m_pafScalars->IsValidIndex(iScalar2))
        return (1.0 - t) * m_pafScalars->Get(iScalar1) + t * m_pafScalars->Get(iScalar2);
    return kUndefinedDouble;
}

// The vector counterpart of InterpolateScalar, with the same weights and its own undefined value
// for absent input.
WQVector WQSurfaceIntersector::InterpolateVector(int iVector1, int iVector2, double t) const
{
    if (m_paVectors && m_paVectors->IsValidIndex(iVector1) && m_paVectors->IsValidIndex(iVector2))
        return m_paVectors->Get(iVector1) * (1.0 - t) + m_paVectors->Get(iVector2) * t;
    return WQ_UNDEFINED_VECTOR;
}

//--------------------------------------------------------------------------------------------------
// WQIsoSurfaceIntersector
//--------------------------------------------------------------------------------------------------

WQIsoSurfaceIntersector::WQIsoSurfaceIntersector(const WQIsoSurfaceParameters& params,
                                                 const WQRealArray* pafIsoScalars, const WQRealArray* pafScalars,
                                                 WQFEMResultMappingType scalarMapping, const WQVectorArray* paVectors,
                                                 WQFEMResultMappingType vectorMapping, const WQVectorArray* paNodes,
                                                 const WQBoundingBox* pBoundingBox)
    : WQSurfaceIntersector(pafIsoScalars != pafScalars ? params.GetScalarResultID() : params.GetIsoResultID(),
                           pafScalars, scalarMapping, params.GetVectorResultID(), paVectors, vectorMapping, paNodes,
                           pBoundingBox),
      m_fIsoValue(params.GetIsoValue()),
      m_pafIsoScalars(pafIsoScalars),
      m_isoResultID(params.GetIsoResultID()),
      m_normal(0.0, 0.0, 0.0)
{
    // The shown scalars may be the same array as the iso field. In that case the base class has
    // been given the iso result's id, because the shown value is then the iso field itself.
    RVK_ASSERT(paNodes);
    RVK_ASSERT(pafIsoScalars);
    RVK_ASSERT(pafScalars);
    // The side tests read the iso field and not the shown scalars, so PrefetchNodes has to know
    // about it.
    m_pafNodeField = pafIsoScalars;
}

bool WQIsoSurfaceIntersector::IsNodeUndefined(int iScalar) const
{
    // A mapping without indices gives -1, which no field holds: such an element is skipped
    // as though its field were undefined.
    if (!m_pafIsoScalars->IsValidIndex(iScalar))
        return true;
    return WQIsUndefined(m_pafIsoScalars->Get(iScalar));
}

namespace {

#if defined(WQ_CLASSIFY_WIDE_KERNELS)
// Nodes 0 .. 4k - 1 of the field, four at a time: the two comparisons of the scalar loop per
// lane, their bits spread into side bytes. Returns 4k.
__attribute__((target("avx2"))) int ClassifyIsoNodes32(const double* pdIso, int iNumNodes, double dIsoValue,
                                                       unsigned char* pubSides)
{
    // Bit b of the index as byte b of the word, in memory order.
    static const unsigned char kSpread[16][4] = {
        {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 0}, {0, 1, 1, 0}, {1, 1, 1, 0},
        {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}};
    static_assert(WQSurfaceIntersector::NODE_ABOVE == 1 && WQSurfaceIntersector::NODE_UNDEFINED == 8,
                  "the spread bytes are shifted into these side values");
    // Must agree with WQIsUndefined, which decides the nodes left over after the last group of
    // four; otherwise a node's answer would depend on its position in the array.
    const __m256d vUndefined = _mm256_set1_pd(1e308);
    const __m256d vIso = _mm256_set1_pd(dIsoValue);
    int i = 0;
    // Takes whole groups only: of 10 nodes it handles 8 and returns 8, and the caller finishes the
    // last two.
    for (; i + 4 <= iNumNodes; i += 4)
    {
        const __m256d v = _mm256_loadu_pd(pdIso + i);
        // The ordered comparison is false for NaN, so a NaN is neither undefined nor above, just
        // as with a plain greater-than.
        const int iUndefined = _mm256_movemask_pd(_mm256_cmp_pd(v, vUndefined, _CMP_GT_OQ));
        // An undefined value is usually greater than the iso value too, so its above bit has to be
        // cleared. For an iso value of 5 and the lanes 7, 2, undefined, 9, the comparison gives
        // 13, the undefined mask is 4 and 9 remains.
        const int iAbove = _mm256_movemask_pd(_mm256_cmp_pd(v, vIso, _CMP_GT_OQ)) & ~iUndefined;
        uint32_t uAbove, uUndefined;
        std::memcpy(&uAbove, kSpread[iAbove], 4);
        std::memcpy(&uUndefined, kSpread[iUndefined], 4);
        // Each spread byte is 0 or 1, so the shift turns 1 into 8 without reaching the next byte.
        // The masks 9 and 4 from such a group become the side bytes 1, 0, 8, 1.
        const uint32_t uSides = uAbove | (uUndefined << 3);
        std::memcpy(pubSides + i, &uSides, 4);
    }
    return i;
}
#endif

}  // namespace

// The same answers as IsNodeUndefined and IsNodeAbove, read straight from the field.
void WQIsoSurfaceIntersector::ClassifyNodes(int iNumNodes, unsigned char* pubSides) const
{
    RVK_ASSERT(m_pafIsoScalars);
    const double* pdIso = m_pafIsoScalars->GetPtr();
    // Only nodes that have a field value may be read. With 100 nodes and 80 values, the first 80
    // are compared and the other 20 are marked undefined below; a negative count becomes 0.
    const int iNumDefined = std::max(0, std::min(iNumNodes, m_pafIsoScalars->GetNumItems()));
    int iFirst = 0;
#if defined(WQ_CLASSIFY_WIDE_KERNELS)
    // Thirty-two bytes hold the four doubles of one kernel step. The check is made at run time
    // because a processor without AVX2 cannot execute the kernel.
    if (WQExtractionVectorBytes() >= 32)
        iFirst = ClassifyIsoNodes32(pdIso, iNumDefined, m_fIsoValue, pubSides);
#endif
    for (int i = iFirst; i < iNumDefined; i++)
    {
        const double d = pdIso[i];
        pubSides[i] = WQIsUndefined(d) ? NODE_UNDEFINED : (d > m_fIsoValue ? NODE_ABOVE : 0);
    }
    for (int i = iNumDefined; i < iNumNodes; i++)
        pubSides[i] = NODE_UNDEFINED;
}

bool WQIsoSurfaceIntersector::IsNodeAbove(int /*iNode*/, int iScalar) const
{
    RVK_ASSERT(m_pafScalars);
    RVK_ASSERT(m_pafIsoScalars);
    RVK_ASSERT(m_paNodes);
    if (!m_pafIsoScalars->IsValidIndex(iScalar))
        return false;
    // Strictly greater: a node exactly at the iso value is not above. With an iso value of 5, an
    // edge from 5 to 8 is crossed, at its first end.
    return m_pafIsoScalars->Get(iScalar) > m_fIsoValue;
}

void WQIsoSurfaceIntersector::IntersectEdge(int iVertex1, int iVertex2, int iScalar1, int iScalar2, int iVector1,
                                            int iVector2, WQVector* pPoint, double* pScalar, WQVector* pVector,
                                            WQVector* pNormal, double* pFactor) const
{
    RVK_ASSERT(m_pafScalars);
    RVK_ASSERT(m_pafIsoScalars);
    RVK_ASSERT(m_paNodes);
    RVK_ASSERT(m_paNodes->IsValidIndex(iVertex1));
    RVK_ASSERT(m_paNodes->IsValidIndex(iVertex2));
    RVK_ASSERT(m_pafIsoScalars->IsValidIndex(iScalar1));
    RVK_ASSERT(m_pafIsoScalars->IsValidIndex(iScalar2));

    const double s1 = m_pafIsoScalars->Get(iScalar1);
    double d = m_pafIsoScalars->Get(iScalar2) - s1;
    // Replaced here as well as in ClampedFactor because the sign of d also picks the normal's
    // direction below. An edge with equal values thus counts as rising.
    if (WQIsZero(d))
        d = kTinyDivisor;
    // Values 2 and 6 with an iso value of 5 give d = 4 and t = 3 / 4 = 0.75.
    const double t = ClampedFactor(m_fIsoValue - s1, d);

    if (pPoint || pNormal)
    {
        const WQVector& p1 = m_paNodes->Get(iVertex1);
        const WQVector dir = m_paNodes->Get(iVertex2) - p1;
        if (pPoint)
            *pPoint = p1 + dir * t;
        // Points along the edge towards the higher field value and is not scaled to unit length.
        // For values 6 and 2, d is -4 and the direction is reversed.
        if (pNormal)
            *pNormal = d > 0.0 ? dir : -dir;
    }
    // When the shown field is the iso field, the result is the iso value by definition, and taking
    // it directly avoids rounding differences between points of one surface.
    if (pScalar)
        *pScalar = (m_pafIsoScalars == m_pafScalars) ? m_fIsoValue : InterpolateScalar(iScalar1, iScalar2, t);
    if (pVector)
        *pVector = InterpolateVector(iVector1, iVector2, t);
    if (pFactor)
        *pFactor = t;
}

// Replaces one virtual call per edge by a single one for the whole batch.
void WQIsoSurfaceIntersector::IntersectEdges(int n, const int* piNodes1, const int* piNodes2, const int* piScalars1,
                                             const int* piScalars2, const int* piVectors1, const int* piVectors2,
                                             WQVector* pPoints, double* pScalars, WQVector* pVectors,
                                             WQVector* pNormals, double* pFactors) const
{
    IntersectEachEdge(*this, n, piNodes1, piNodes2, piScalars1, piScalars2, piVectors1, piVectors2, pPoints, pScalars,
                      pVectors, pNormals, pFactors);
}

bool WQIsoSurfaceIntersector::IsValidIndex(int iNode, int iScalar) const
{
    if (!m_pafScalars || !m_pafIsoScalars)
        return false;
    if (!m_paNodes || iNode < 0 || iNode >= m_paNodes->GetNumItems())
        return false;
    // The same index reads both fields, so it must fit the shorter one. Unlike in the base class,
    // the scalars are not optional.
    if (iScalar < 0 || iScalar >= m_pafScalars->GetNumItems() || iScalar >= m_pafIsoScalars->GetNumItems())
        return false;
    return IsValidVectorIndex(iNode, iScalar);
}

//--------------------------------------------------------------------------------------------------
// WQPlaneIntersector
//--------------------------------------------------------------------------------------------------

WQPlaneIntersector::WQPlaneIntersector(const WQCutPlaneParameters& params, const WQRealArray* pafScalars,
                                       WQFEMResultMappingType scalarMapping, WQFEMResultMappingType vectorMapping,
                                       const WQVectorArray* paVectors, const WQVectorArray* paNodes,
                                       const WQBoundingBox* pBoundingBox)
    : WQSurfaceIntersector(params.GetScalarResultID(), pafScalars, scalarMapping, params.GetVectorResultID(),
                           paVectors, vectorMapping, paNodes, pBoundingBox),
      m_point(params.GetPoint()),
      m_normal(params.GetNormal()),
      m_fDistance(params.GetPoint() * params.GetNormal()),
      m_fAboveThreshold(0.0)
{
    RVK_ASSERT(paNodes);
    // Takes the place of the 1e-10 that the base constructor set.
    m_fTolerance = params.GetTolerance();
}

// A plane's side depends on position alone, so the scalar index is ignored.
bool WQPlaneIntersector::IsNodeAbove(int iNode, int /*iScalar*/) const
{
    RVK_ASSERT(m_paNodes);
    RVK_ASSERT(m_paNodes->IsValidIndex(iNode));
    return IsPointAbove(m_paNodes->Get(iNode));
}

// Reads coordinates only and therefore marks no node undefined. The caller must not ask for more
// nodes than there are coordinates, as the array is read without a check per node.
void WQPlaneIntersector::ClassifyNodes(int iNumNodes, unsigned char* pubSides) const
{
    RVK_ASSERT(m_paNodes);
    RVK_ASSERT(iNumNodes <= m_paNodes->GetNumItems());
    const WQVector* pNodes = m_paNodes->GetPtr();
    for (int i = 0; i < iNumNodes; i++)
        pubSides[i] = IsPointAbove(pNodes[i]) ? NODE_ABOVE : 0;
}

void WQPlaneIntersector::IntersectEdge(int iVertex1, int iVertex2, int iScalar1, int iScalar2, int iVector1,
                                       int iVector2, WQVector* pPoint, double* pScalar, WQVector* pVector,
                                       WQVector* pNormal, double* pFactor) const
{
    RVK_ASSERT(m_paNodes);
    RVK_ASSERT(m_paNodes->IsValidIndex(iVertex1));
    RVK_ASSERT(m_paNodes->IsValidIndex(iVertex2));

    const WQVector& p1 = m_paNodes->Get(iVertex1);
    const WQVector dir = m_paNodes->Get(iVertex2) - p1;
    // Solves m_normal * (p1 + dir * t) = m_fDistance for t. With normal (0, 0, 1), distance 1 and
    // an edge from z = 0 to z = 4, t is 0.25. The normal's length cancels in the quotient, so it
    // need not be 1.
    const double t = ClampedFactor(m_fDistance - m_normal * p1, m_normal * dir);

    if (pPoint)
        *pPoint = p1 + dir * t;
    if (pScalar)
        *pScalar = InterpolateScalar(iScalar1, iScalar2, t);
    if (pVector)
        *pVector = InterpolateVector(iVector1, iVector2, t);
    // The whole cut is flat, so each crossing gets the plane's normal as given, whichever way the
    // edge runs.
    if (pNormal)
        *pNormal = m_normal;
    if (pFactor)
        *pFactor = t;
}

// Same batching as for iso surfaces: the per-edge calls go straight to this class's IntersectEdge.
void WQPlaneIntersector::IntersectEdges(int n, const int* piNodes1, const int* piNodes2, const int* piScalars1,
                                        const int* piScalars2, const int* piVectors1, const int* piVectors2,
                                        WQVector* pPoints, double* pScalars, WQVector* pVectors, WQVector* pNormals,
                                        double* pFactors) const
{
    IntersectEachEdge(*this, n, piNodes1, piNodes2, piScalars1, piScalars2, piVectors1, piVectors2, pPoints, pScalars,
                      pVectors, pNormals, pFactors);
}
