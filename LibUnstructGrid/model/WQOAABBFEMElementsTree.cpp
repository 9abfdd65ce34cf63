#include "WQOAABBFEMElementsTree.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "WQOBoundingBox.h"
#include "WQODataFEMGeometry.h"
#include "WQOFEMElements.h"
#include "WQOGeometry.h"
#include "rvkAssert.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define WQ_FEM_TREE_WIDE_KERNELS 1
#include <immintrin.h>
#endif

namespace {

static_assert(sizeof(WQVector) == 3 * sizeof(double), "node coordinates are packed doubles");

// What the box kernels read of an element set and its nodes.
struct ElementArrays
{
    // Without nodes no kernel applies, and the element boxes report it.
    ElementArrays(const WQDataFEMElements* pElements, const WQNodes* pNodes)
        : piStarts(pElements->GetStartNodes().GetPtr()),
          piConnects(pElements->GetConnects().GetPtr()),
          pdCoords(pNodes && pNodes->GetCoordinatePtr() ? &pNodes->GetCoordinatePtr()->x : nullptr),
          iNumElements(pElements->GetNumElements()),
          iNumConnects(pElements->GetNumConnects()),
          iNumNodes(pNodes ? pNodes->GetNumNodes() : 0)
    {
        WQBoundingBox empty;
        empty.Reset();
        dEmptyMin = empty.GetMin().x;
        dEmptyMax = empty.GetMax().x;
    }

    const int* piStarts;
    const int* piConnects;
    const double* pdCoords;
    int iNumElements;
    int iNumConnects;
    int iNumNodes;
    // The corners of a reset box.
    double dEmptyMin;
    double dEmptyMax;
};

// Elements are boxed a chunk at a time.
const int kChunk = 256;

#if defined(WQ_FEM_TREE_WIDE_KERNELS)

#define WQ_FEM_TREE_ALWAYS_INLINE inline __attribute__((always_inline))

// Prefetches the cache line at a byte offset from p; the address need not be valid, so it is
// formed as a number.
WQ_FEM_TREE_ALWAYS_INLINE void PrefetchAt(const void* p, size_t uiOffset)
{
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + uiOffset), _MM_HINT_T0);
}

// True when elements iFirst .. iFirst + iCount - 1 (iCount <= kChunk) each have 8 nodes,
// stored one after the other, and every node index leaves room to load the node as four
// doubles (the fourth being the next node's x); then puiOffsets holds, for each of their
// nodes in turn, the offset of its x in the coordinates (three times its index).
__attribute__((target("avx2"))) WQ_FEM_TREE_ALWAYS_INLINE bool HexahedronRunOffsets(const ElementArrays& a,
                                                                                      int iFirst, int iCount,
                                                                                      unsigned int* puiOffsets)
{
    if (!a.piStarts || !a.piConnects || !a.pdCoords || a.iNumNodes < 2)
        return false;
    const int iStart = a.piStarts[iFirst];
    const long long iEnd = iFirst + iCount < a.iNumElements ? a.piStarts[iFirst + iCount] : a.iNumConnects;
    if (iStart < 0 || iEnd != iStart + 8LL * iCount || iEnd > a.iNumConnects)
        return false;
    // A start off its place leaves a bit in vOff.
    __m256i vOff = _mm256_setzero_si256();
    __m256i vExpected = _mm256_add_epi32(_mm256_set1_epi32(iStart), _mm256_setr_epi32(0, 8, 16, 24, 32, 40, 48, 56));
    int k = 0;
    for (; k + 8 <= iCount; k += 8)
    {
        const __m256i vStarts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.piStarts + iFirst + k));
        vOff = _mm256_or_si256(vOff, _mm256_xor_si256(vStarts, vExpected));
        vExpected = _mm256_add_epi32(vExpected, _mm256_set1_epi32(64));
    }
    bool bSteps = _mm256_testz_si256(vOff, vOff);
    for (; k < iCount; k++)
        bSteps &= a.piStarts[iFirst + k] == iStart + 8 * k;
    // The largest index as unsigned, so that a negative one counts as too large. Each element's
    // nodes are one vector. Memory is asked for ahead: the next chunk's indices, and two
    // opposite corners of each element here (in a structured mesh, the rows of nodes that
    // its other corners share).
    __m256i vMax = _mm256_setzero_si256();
    for (int e = 0; e < iCount; e++)
    {
        const int* piNodes = a.piConnects + iStart + 8 * e;
        if ((e & 1) == 0)
            PrefetchAt(piNodes, 8 * kChunk * sizeof(int));
        PrefetchAt(a.pdCoords, 3 * sizeof(double) * static_cast<unsigned int>(piNodes[0]));
        PrefetchAt(a.pdCoords, 3 * sizeof(double) * static_cast<unsigned int>(piNodes[6]));
        const __m256i vNodes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(piNodes));
        vMax = _mm256_max_epu32(vMax, vNodes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(puiOffsets + 8 * e),
                            _mm256_add_epi32(vNodes, _mm256_add_epi32(vNodes, vNodes)));
    }
    __m128i vMax4 = _mm_max_epu32(_mm256_castsi256_si128(vMax), _mm256_extracti128_si256(vMax, 1));
    vMax4 = _mm_max_epu32(vMax4, _mm_shuffle_epi32(vMax4, 0x4E));
    vMax4 = _mm_max_epu32(vMax4, _mm_shuffle_epi32(vMax4, 0xB1));
    const unsigned long long uiMax = static_cast<unsigned int>(_mm_cvtsi128_si32(vMax4));
    // Three times an index below the limit still fits the offsets.
    const unsigned long long uiLimit = std::min<unsigned long long>(a.iNumNodes - 1, UINT_MAX / 3);
    return bSteps && uiMax < uiLimit;
}

// The corners of the node box of one 8-node element in lanes x, y, z (the fourth is noise). As
// WQBoundingBox::Reset and Add: a bound moves only for a coordinate strictly beyond it, which
// is what min(node, bound) and max(node, bound) give.
__attribute__((target("avx2"))) WQ_FEM_TREE_ALWAYS_INLINE void HexahedronCorners(const double* pdCoords,
                                                                                   const unsigned int* puiOffsets,
                                                                                   __m256d vEmptyMin,
                                                                                   __m256d vEmptyMax, __m256d* pMin,
                                                                                   __m256d* pMax)
{
    __m256d vMin = vEmptyMin;
    __m256d vMax = vEmptyMax;
    for (int c = 0; c < 8; c++)
    {
        const __m256d p = _mm256_loadu_pd(pdCoords + puiOffsets[c]);
        vMin = _mm256_min_pd(p, vMin);
        vMax = _mm256_max_pd(p, vMax);
    }
    *pMin = vMin;
    *pMax = vMax;
}

// Half extent and centre from the corners as WQAABBTreeBox::SetFromCorners has them (halving is
// exact, so the product equals the quotient), rounded outward where the bounds miss a corner.
__attribute__((target("avx2"))) WQ_FEM_TREE_ALWAYS_INLINE void CentreAndHalf(__m256d vMin, __m256d vMax,
                                                                               __m256d* pCentre, __m256d* pHalf)
{
    *pHalf = _mm256_mul_pd(_mm256_sub_pd(vMax, vMin), _mm256_set1_pd(0.5));
    *pCentre = _mm256_add_pd(vMin, *pHalf);
    const __m256d vMisses = _mm256_or_pd(_mm256_cmp_pd(_mm256_sub_pd(*pCentre, *pHalf), vMin, _CMP_GT_OQ),
                                         _mm256_cmp_pd(_mm256_add_pd(*pCentre, *pHalf), vMax, _CMP_LT_OQ));
    if (_mm256_movemask_pd(vMisses))
    {
        alignas(32) double adMin[4], adMax[4], adCentre[4], adHalf[4];
        _mm256_store_pd(adMin, vMin);
        _mm256_store_pd(adMax, vMax);
        _mm256_store_pd(adCentre, *pCentre);
        _mm256_store_pd(adHalf, *pHalf);
        for (int k = 0; k < 4; k++)
        {
            if (WQAABBTreeBox::MissesCorners(adMin[k], adMax[k], adCentre[k], adHalf[k]))
                adHalf[k] = WQAABBTreeBox::EnclosingHalfExtent(adMin[k], adMax[k], adCentre[k], adHalf[k]);
        }
        *pHalf = _mm256_load_pd(adHalf);
    }
}

// Rows (x, y, z, -) of four elements into one vector per axis.
__attribute__((target("avx2"))) WQ_FEM_TREE_ALWAYS_INLINE void TransposeRows(const __m256d* pRows, __m256d* pAxes)
{
    const __m256d t0 = _mm256_unpacklo_pd(pRows[0], pRows[1]);
    const __m256d t1 = _mm256_unpackhi_pd(pRows[0], pRows[1]);
    const __m256d t2 = _mm256_unpacklo_pd(pRows[2], pRows[3]);
    const __m256d t3 = _mm256_unpackhi_pd(pRows[2], pRows[3]);
    pAxes[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    pAxes[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    pAxes[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
}

// The records of elements iFirst .. iFirst + iCount - 1 (iCount <= kChunk) when they are a run
// of 8-node elements (HexahedronRunOffsets); false, with nothing written, otherwise.
__attribute__((target("avx2"))) bool HexahedronRecords(const ElementArrays& a, int iFirst, int iCount,
                                                       WQAABBTreeBuildItems* pItems)
{
    unsigned int auiOffsets[8 * kChunk];
    if (!HexahedronRunOffsets(a, iFirst, iCount, auiOffsets))
        return false;
    const __m256d vEmptyMin = _mm256_set1_pd(a.dEmptyMin);
    const __m256d vEmptyMax = _mm256_set1_pd(a.dEmptyMax);
    int k = 0;
    for (; k + 4 <= iCount; k += 4)
    {
        __m256d avMin[4], avMax[4];
        for (int j = 0; j < 4; j++)
            HexahedronCorners(a.pdCoords, auiOffsets + 8 * (k + j), vEmptyMin, vEmptyMax, &avMin[j], &avMax[j]);
        __m256d avMinAxes[3], avMaxAxes[3];
        TransposeRows(avMin, avMinAxes);
        TransposeRows(avMax, avMaxAxes);
        const int iSlot = iFirst + k;
        for (int c = 0; c < 3; c++)
        {
            __m256d vCentre, vHalf;
            CentreAndHalf(avMinAxes[c], avMaxAxes[c], &vCentre, &vHalf);
            _mm256_storeu_pd(pItems->apdCenter[c] + iSlot, vCentre);
            _mm256_storeu_pd(pItems->apdHalfExtent[c] + iSlot, vHalf);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pItems->piIndex + iSlot),
                         _mm_add_epi32(_mm_set1_epi32(iSlot), _mm_setr_epi32(0, 1, 2, 3)));
    }
    for (; k < iCount; k++)
    {
        __m256d vMin, vMax, vCentre, vHalf;
        HexahedronCorners(a.pdCoords, auiOffsets + 8 * k, vEmptyMin, vEmptyMax, &vMin, &vMax);
        CentreAndHalf(vMin, vMax, &vCentre, &vHalf);
        double adCentre[4], adHalf[4];
        _mm256_storeu_pd(adCentre, vCentre);
        _mm256_storeu_pd(adHalf, vHalf);
        const int iSlot = iFirst + k;
        for (int c = 0; c < 3; c++)
        {
            pItems->apdCenter[c][iSlot] = adCentre[c];
            pItems->apdHalfExtent[c][iSlot] = adHalf[c];
        }
        pItems->piIndex[iSlot] = iSlot;
    }
    return true;
}

#endif

// Whether elements iFirst .. iFirst + iCount - 1 each have 8 nodes, starting at 8 times their index.
bool EightNodeSteps(const ElementArrays& a, int iFirst, int iCount)
{
    if (!a.piStarts)
        return false;
    for (int e = iFirst; e < iFirst + iCount; e++)
    {
        const long long iEnd = e + 1 < a.iNumElements ? a.piStarts[e + 1] : a.iNumConnects;
        if (a.piStarts[e] != 8LL * e || iEnd != 8LL * e + 8)
            return false;
    }
    return true;
}

bool ComputeHexahedronRecords(const ElementArrays& a, int iFirst, int iCount, int iVectorBytes,
                              WQAABBTreeBuildItems* pItems)
{
#if defined(WQ_FEM_TREE_WIDE_KERNELS)
    if (iVectorBytes >= 32)
        return HexahedronRecords(a, iFirst, iCount, pItems);
#endif
    return false;
}

}  // namespace

//--------------------------------------------------------------------------------------------------
// WQAABBFEMTreeBase
//--------------------------------------------------------------------------------------------------

WQAABBFEMTreeBase::WQAABBFEMTreeBase() : m_iNodesPerElement(0)
{
    m_bUseLeafGroups = true;
    m_iLeafGroupLimit = 33;
    m_bKeepItemBoxes = true;
}

bool WQAABBFEMTreeBase::ComputeElementRecords(const WQDataFEMElements* pElements, const WQNodes* pNodes, int iFirst,
                                              int iCount, int iVectorBytes, WQAABBTreeBuildItems* pItems)
{
    RVK_ASSERT(pElements && pItems);
    RVK_ASSERT(iFirst >= 0 && iCount >= 0 && iCount <= pElements->GetNumElements() - iFirst);
    const ElementArrays arrays(pElements, pNodes);
    const int iChunk = kChunk;
    WQVector avMin[iChunk], avMax[iChunk];
    WQAABBTreeBox box;
    bool bEightNodeSteps = true;
    for (int iChunkFirst = iFirst; iChunkFirst < iFirst + iCount; iChunkFirst += iChunk)
    {
        const int iChunkCount = std::min(iChunk, iFirst + iCount - iChunkFirst);
        if (ComputeHexahedronRecords(arrays, iChunkFirst, iChunkCount, iVectorBytes, pItems))
        {
            // The kernel checked the steps within the chunk.
            bEightNodeSteps &= static_cast<long long>(arrays.piStarts[iChunkFirst]) == 8LL * iChunkFirst;
            continue;
        }
        bEightNodeSteps = bEightNodeSteps && EightNodeSteps(arrays, iChunkFirst, iChunkCount);
        pElements->ComputeElementBoxCorners(iChunkFirst, iChunkCount, pNodes, avMin, avMax);
        for (int k = 0; k < iChunkCount; k++)
        {
            box.SetFromCorners(avMin[k], avMax[k]);
            pItems->Set(iChunkFirst + k, box, iChunkFirst + k);
        }
    }
    return bEightNodeSteps;
}

void WQAABBFEMTreeBase::CreateElementLeaves(const WQDataFEMElements* pElements, const WQNodes* pNodes,
                                            int iNumElements)
{
    // Records only: the build makes leaf objects for the few elements left outside groups.
    WQAABBTreeBuildItems* pItems = AllocateLeafItems(iNumElements);
    m_iNodesPerElement = ComputeElementRecords(pElements, pNodes, 0, iNumElements, GetVectorBytes(), pItems) ? 8 : 0;
}

namespace {

// Asks for the cache lines from iFrom to iTo bytes after pNode.
inline void PrefetchLines(const WQAABBTreeNode* pNode, int iFrom, int iTo)
{
#if defined(WQ_FEM_TREE_WIDE_KERNELS)
    const char* p = reinterpret_cast<const char*>(pNode);
    for (int iOffset = iFrom; iOffset < iTo; iOffset += 64)
        _mm_prefetch(p + iOffset, _MM_HINT_T0);
#else
    (void)pNode;
    (void)iFrom;
    (void)iTo;
#endif
}

// A group a build made and the item boxes after it, as far as a full group's.
inline void PrefetchGroup(const WQAABBTreeNode* pGroup)
{
    PrefetchLines(pGroup, 64, 640);
}

// WQAABBTreeBox::PointInBox without a branch per bound, which the descent would mispredict: the
// same bounds (centre minus and plus half extent), a NaN bound never outside and a NaN
// coordinate never inside.
inline bool PointInTreeBox(const WQAABBTreeBox& box, const WQVector& point)
{
#if defined(WQ_FEM_TREE_WIDE_KERNELS)
    const __m128d vPXY = _mm_loadu_pd(&point.x);
    const __m128d vPZ = _mm_load_sd(&point.z);
    const __m128d vCXY = _mm_loadu_pd(&box.m_center.x);
    const __m128d vHXY = _mm_loadu_pd(&box.m_halfExtent.x);
    const __m128d vCZ = _mm_load_sd(&box.m_center.z);
    const __m128d vHZ = _mm_load_sd(&box.m_halfExtent.z);
    const __m128d vNaN = _mm_or_pd(_mm_cmpunord_pd(vPXY, vPXY), _mm_cmpunord_sd(vPZ, vPZ));
    const __m128d vOutXY =
        _mm_or_pd(_mm_cmplt_pd(vPXY, _mm_sub_pd(vCXY, vHXY)), _mm_cmpgt_pd(vPXY, _mm_add_pd(vCXY, vHXY)));
    // The upper lanes of the z tests are those of vPZ, zero.
    const __m128d vOutZ =
        _mm_or_pd(_mm_cmplt_sd(vPZ, _mm_sub_sd(vCZ, vHZ)), _mm_cmpgt_sd(vPZ, _mm_add_sd(vCZ, vHZ)));
    return _mm_movemask_pd(_mm_or_pd(_mm_or_pd(vOutXY, vOutZ), vNaN)) == 0;
#else
    return box.PointInBox(point);
#endif
}

// The search of FindElementIn: the terminal nodes in the order FindLeaves lists them, each
// tested as it is reached, until an element holds the point. A group's items whose kept box
// misses the point are passed over: their element box, within it, misses it too.
struct ElementSearch
{
    bool Element(int iElement) const
    {
        int iSurfaceIndex = -1;
        const bool bHolds =
            static_cast<unsigned>(iElement) < uiNumSteppedElements
                ? pElements->IsPointInElementWithNodes(iElement, piConnects + 8 * static_cast<size_t>(iElement), 8,
                                                       point, pNodes, &iSurfaceIndex)
                : pElements->IsPointInElement(iElement, point, pNodes, &iSurfaceIndex);
        if (!bHolds)
            return false;
        if (piElementIndex)
            *piElementIndex = iElement;
        return true;
    }
    bool Group(const WQAABBTreeNodeLeafGroup* pGroup) const
    {
        const int* piIndices = pGroup->m_aiIndices.GetPtr();
        const int iNumItems = pGroup->m_aiIndices.GetNumItems();
        const WQAABBTreeGridPoint gridPoint = pGroup->GetGridPoint(point);
        for (int iFirst = 0; iFirst < iNumItems; iFirst += 8)
        {
            for (unsigned uiItems = pGroup->ItemsMayHold(gridPoint, iFirst); uiItems; uiItems &= uiItems - 1)
            {
                if (Element(piIndices[iFirst + __builtin_ctz(uiItems)]))
                    return true;
            }
        }
        return false;
    }
    // pNode's box holds the point.
    bool Node(const WQAABBTreeNode* pNode) const
    {
        for (;;)
        {
            if (pNode->m_cNodeType == WQ_AB_LEAF)
                return Element(static_cast<const WQAABBTreeNodeLeaf*>(pNode)->m_iIndex);
            if (pNode->m_cNodeType == WQ_AB_LEAFGROUP)
                return Group(static_cast<const WQAABBTreeNodeLeafGroup*>(pNode));
            RVK_ASSERT(pNode->m_cNodeType == WQ_AB_INTERNAL);
            const WQAABBTreeNodeInternal* pInternal = static_cast<const WQAABBTreeNodeInternal*>(pNode);
            RVK_ASSERT(pInternal->m_pLeft && pInternal->m_pRight);
            if (const unsigned uiGroups = pInternal->GetGroupChildren())
            {
                if (uiGroups & 12)
                    PrefetchLines(uiGroups & 4 ? pInternal->m_pLeft : pInternal->m_pRight, 0,
                                  WQAABBTreeNodeInternal::kBlockBytes);
                if (uiGroups & 1)
                    PrefetchGroup(pInternal->m_pLeft);
                if (uiGroups & 2)
                    PrefetchGroup(pInternal->m_pRight);
            }
            const bool bLeft = PointInTreeBox(pInternal->m_pLeft->m_boundingBox, point);
            const bool bRight = PointInTreeBox(pInternal->m_pRight->m_boundingBox, point);
            // One side alone goes on in the loop.
            if (bLeft && bRight)
            {
                if (Node(pInternal->m_pLeft))
                    return true;
                pNode = pInternal->m_pRight;
            }
            else if (bLeft)
                pNode = pInternal->m_pLeft;
            else if (bRight)
                pNode = pInternal->m_pRight;
            else
                return false;
        }
    }

    const WQDataFEMElements* pElements;
    const WQNodes* pNodes;
    const WQVector& point;
    int* piElementIndex;
    // Elements below this count have their 8 nodes at 8 times their index in piConnects.
    unsigned uiNumSteppedElements;
    const int* piConnects;
};

}  // namespace

bool WQAABBFEMTreeBase::FindElementIn(const WQDataFEMElements* pElements, const WQNodes* pNodes,
                                      const WQVector& point, int* piElementIndex) const
{
    const WQAABBTreeNode* pRoot = GetRoot();
    // Also where a point with a NaN coordinate stops.
    if (!pRoot || !pRoot->m_boundingBox.PointInBox(point))
        return false;
    const int* piConnects = pElements->GetConnects().GetPtr();
    // Bounded by the connectivity as it is now, should the elements have changed since the build.
    const unsigned uiNumStepped =
        m_iNodesPerElement == 8 && piConnects
            ? static_cast<unsigned>(std::min(pElements->GetNumElements(), pElements->GetNumConnects() / 8))
            : 0u;
    const ElementSearch search{pElements, pNodes, point, piElementIndex, uiNumStepped, piConnects};
    return search.Node(pRoot);
}

//--------------------------------------------------------------------------------------------------
// WQAABBFEMPartElementsTree
//--------------------------------------------------------------------------------------------------

WQAABBFEMPartElementsTree::WQAABBFEMPartElementsTree() : m_pPart(nullptr) {}

void WQAABBFEMPartElementsTree::CreateLeaves()
{
    RVK_ASSERT(m_pPart);
    m_iNodesPerElement = 0;
    const int iNumElements = m_pPart->GetNumElements();
    const WQDataFEMElements* pElements = m_pPart->GetElements();
    if (!pElements || iNumElements <= 0)
        return;
    CreateElementLeaves(pElements, m_pPart->GetNodes(), iNumElements);
}

bool WQAABBFEMPartElementsTree::FindElement(const WQVector& point, int* piElementIndex) const
{
    if (!m_pPart || !m_pPart->GetElements())
        return false;
    return FindElementIn(m_pPart->GetElements(), m_pPart->GetNodes(), point, piElementIndex);
}

//--------------------------------------------------------------------------------------------------
// WQAABBFEMElementsTree
//--------------------------------------------------------------------------------------------------

WQAABBFEMElementsTree::WQAABBFEMElementsTree(const WQDataFEMElements* pElements, const WQNodes* pNodes)
    : m_pElements(pElements), m_pNodes(pNodes)
{
}

void WQAABBFEMElementsTree::CreateLeaves()
{
    RVK_ASSERT(m_pElements && m_pNodes);
    m_iNodesPerElement = 0;
    const int iNumElements = m_pElements->GetNumElements();
    if (iNumElements < 1)
        return;
    CreateElementLeaves(m_pElements, m_pNodes, iNumElements);
}

bool WQAABBFEMElementsTree::FindElement(const WQVector& point, int* piElementIndex) const
{
    if (!m_pElements || !m_pNodes)
        return false;
    return FindElementIn(m_pElements, m_pNodes, point, piElementIndex);
}
