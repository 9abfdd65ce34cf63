#include "WQOBBTree.h"

#include <algorithm>
#include <climits>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "WQOBoundingBox.h"
#include "WQOProcessor.h"
#include "WQOVectorArray.h"
#include "rvkAssert.h"
#include "rvkSystem.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

//--------------------------------------------------------------------------------------------------
// WQAABBTreeBox
//--------------------------------------------------------------------------------------------------

void WQAABBTreeBox::SetFromBoundingBox(const WQBoundingBox& box)
{
    SetFromCorners(box.GetMin(), box.GetMax());
}

namespace {

// The least double not below the exact a - b.
double DifferenceUp(double a, double b)
{
    const double s = a - b;
    // The rounding error of s, exactly (the two-sum of a and -b).
    const double dB = s - a;
    const double dError = (a - (s - dB)) + (-b - dB);
    return dError > 0.0 ? std::nextafter(s, HUGE_VAL) : s;
}

}  // namespace

double WQAABBTreeBox::EnclosingHalfExtent(double dMin, double dMax, double c, double h)
{
    if (!(h >= 0.0))
        return h;
    // Rounding to nearest is monotone: with h at least the exact distances from c to both
    // corners, c - h and c + h cannot round past them.
    return std::max(h, std::max(DifferenceUp(c, dMin), DifferenceUp(dMax, c)));
}

void WQAABBTreeBox::GetBoundingBox(WQBoundingBox* pBox) const
{
    RVK_ASSERT(pBox);
    *pBox = WQBoundingBox(m_center - m_halfExtent, m_center + m_halfExtent);
}

bool WQAABBTreeBox::Overlaps(const WQAABBTreeBox& other) const
{
    return std::fabs(m_center.x - other.m_center.x) <= m_halfExtent.x + other.m_halfExtent.x &&
           std::fabs(m_center.y - other.m_center.y) <= m_halfExtent.y + other.m_halfExtent.y &&
           std::fabs(m_center.z - other.m_center.z) <= m_halfExtent.z + other.m_halfExtent.z;
}

bool WQAABBTreeBox::OverlapsTransformed(const WQAABBTreeBox& b, const WQMatrix4& b2a) const
{
    WQVector centreB = b.m_center;
    centreB.Transform(b2a);
    const WQVector t = centreB - m_center;
    // r[j]: b's axis j in this box's frame; its length is the placement's scale along it, and
    // under a shear the three are not orthogonal.
    const WQVector r[3] = {WQVector(b2a.v[0], b2a.v[1], b2a.v[2]), WQVector(b2a.v[4], b2a.v[5], b2a.v[6]),
                           WQVector(b2a.v[8], b2a.v[9], b2a.v[10])};
    const WQVector& hA = m_halfExtent;
    const WQVector& hB = b.m_halfExtent;
    // Each box's extent along a direction is taken exactly, whatever the placement: a test
    // axis then separates only boxes that are disjoint.
    for (int i = 0; i < 3; i++)
    {
        const double rA = std::fabs(hA[i]);
        const double rB = std::fabs(hB[0] * r[0][i]) + std::fabs(hB[1] * r[1][i]) + std::fabs(hB[2] * r[2][i]);
        if (std::fabs(t[i]) > rA + rB)
            return false;
    }
    for (int j = 0; j < 3; j++)
    {
        const double dLength = r[j].L2Norm();
        // A vanishing axis gives no direction to separate along.
        if (!(dLength > 0.0) || !std::isfinite(dLength))
            continue;
        const WQVector n = r[j] / dLength;
        const double rA = std::fabs(hA[0] * n[0]) + std::fabs(hA[1] * n[1]) + std::fabs(hA[2] * n[2]);
        const double rB = std::fabs(hB[0] * (r[0] * n)) + std::fabs(hB[1] * (r[1] * n)) + std::fabs(hB[2] * (r[2] * n));
        if (std::fabs(t * n) > rA + rB)
            return false;
    }
    return true;
}

void WQAABBTreeBox::Add(const WQAABBTreeBox& other)
{
    if (IsEmpty())
    {
        *this = other;
        return;
    }
    WQVector vMin, vMax;
    for (int i = 0; i < 3; i++)
    {
        vMin[i] = std::min(GetMin(i), other.GetMin(i));
        vMax[i] = std::max(GetMax(i), other.GetMax(i));
    }
    SetFromCorners(vMin, vMax);
}

void WQAABBTreeBox::Reset()
{
    const double dEmpty = -static_cast<double>(1e30f);
    m_center.Set(0.0, 0.0, 0.0);
    m_halfExtent.Set(dEmpty, dEmpty, dEmpty);
}

int WQAABBTreeBox::GetLongestAxis() const
{
    const double hx = m_halfExtent.x;
    const double hy = m_halfExtent.y;
    const double hz = m_halfExtent.z;
    if (hx > hy && hx > hz)
        return 0;
    if (hy > hx && hy > hz)
        return 1;
    return hx > hz ? 0 : 2;
}


//--------------------------------------------------------------------------------------------------
// WQAABBTree: building
//--------------------------------------------------------------------------------------------------

namespace {

typedef unsigned long long FlagWord;

// Large build memory is advised for huge pages: fresh memory is mapped page by page on first
// use, and with small pages that costs more than the build itself.
void* AllocateLarge(size_t uiBytes)
{
    const size_t uiHugePage = size_t(2) << 20;
    void* pMemory = nullptr;
    if (uiBytes >= 2 * uiHugePage)
    {
        // Aligned, so that every page can be a huge one.
        const size_t uiRounded = (uiBytes + uiHugePage - 1) / uiHugePage * uiHugePage;
        pMemory = std::aligned_alloc(uiHugePage, uiRounded);
        rvk::System::adviseHugePages(pMemory, uiRounded);
    }
    else
    {
        pMemory = std::malloc(uiBytes);
    }
    if (!pMemory)
        throw std::bad_alloc();
    return pMemory;
}

// The corners of a union of leaf boxes, added one by one. The box is formed from them once, so
// the union does not depend on the order in which the leaves are added, but for the sign of a
// zero corner: as std::min and std::max do, the bound kept so far wins a tie.
struct LeafBounds
{
    double adMin[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    double adMax[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};

    void Add(int iAxis, double dCenter, double dHalfExtent)
    {
        const double dLo = dCenter - dHalfExtent;
        const double dHi = dCenter + dHalfExtent;
        adMin[iAxis] = dLo < adMin[iAxis] ? dLo : adMin[iAxis];
        adMax[iAxis] = adMax[iAxis] < dHi ? dHi : adMax[iAxis];
    }
    void Add(const WQAABBTreeBox& box)
    {
        for (int a = 0; a < 3; a++)
            Add(a, box.m_center[a], box.m_halfExtent[a]);
    }
    void GetBox(WQAABBTreeBox* pBox) const
    {
        pBox->SetFromCorners(WQVector(adMin[0], adMin[1], adMin[2]), WQVector(adMax[0], adMax[1], adMax[2]));
    }
};

// The loops a split runs over whole ranges (the split test, the union of the boxes on one axis,
// swapping blocks of slots) come in vector widths of 16, 32 and 64 bytes; the build takes the
// widest the processor has.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define WQ_AABB_WIDE_KERNELS 1
#define WQ_AABB_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define WQ_AABB_ALWAYS_INLINE inline
#endif

#if defined(WQ_AABB_WIDE_KERNELS)
WQVectorWidth g_kernelWidth(64);
#else
WQVectorWidth g_kernelWidth(16);
#endif

int KernelBytes()
{
    return g_kernelWidth.Get();
}

template <int kBytes>
struct VectorTypes;
template <>
struct VectorTypes<16>
{
    typedef double Doubles __attribute__((vector_size(16)));
    typedef long long Longs __attribute__((vector_size(16)));
    typedef int Ints __attribute__((vector_size(16)));
    static WQ_AABB_ALWAYS_INLINE void Reverse(Longs* pv) { *pv = __builtin_shufflevector(*pv, *pv, 1, 0); }
    static WQ_AABB_ALWAYS_INLINE void Reverse(Ints* pv) { *pv = __builtin_shufflevector(*pv, *pv, 3, 2, 1, 0); }
};
template <>
struct VectorTypes<32>
{
    typedef double Doubles __attribute__((vector_size(32)));
    typedef long long Longs __attribute__((vector_size(32)));
    typedef int Ints __attribute__((vector_size(32)));
    static WQ_AABB_ALWAYS_INLINE void Reverse(Longs* pv) { *pv = __builtin_shufflevector(*pv, *pv, 3, 2, 1, 0); }
    static WQ_AABB_ALWAYS_INLINE void Reverse(Ints* pv) { *pv = __builtin_shufflevector(*pv, *pv, 7, 6, 5, 4, 3, 2, 1, 0); }
};
template <>
struct VectorTypes<64>
{
    typedef double Doubles __attribute__((vector_size(64)));
    typedef long long Longs __attribute__((vector_size(64)));
    typedef int Ints __attribute__((vector_size(64)));
    static WQ_AABB_ALWAYS_INLINE void Reverse(Longs* pv) { *pv = __builtin_shufflevector(*pv, *pv, 7, 6, 5, 4, 3, 2, 1, 0); }
    static WQ_AABB_ALWAYS_INLINE void Reverse(Ints* pv)
    {
        *pv = __builtin_shufflevector(*pv, *pv, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    }
};

// The bounds of the slots iStart .. iEnd on one axis, gathered a vector at a time in any order.
// That order cannot show unless a bound is -0, and c - h or c + h is -0 only when c is -0:
// with kFindSignedZeros, *pbSignedZero is set when a centre is.
template <int kBytes, bool kFindSignedZeros>
WQ_AABB_ALWAYS_INLINE void GatherAxisBoundsKernel(const double* pdCenter, const double* pdHalfExtent, int iStart,
                                                  int iEnd, double* pdMin, double* pdMax, bool* pbSignedZero)
{
    typedef typename VectorTypes<kBytes>::Doubles Doubles;
    typedef typename VectorTypes<kBytes>::Longs Longs;
    const int kLanes = kBytes / 8;
    const Doubles vHuge = Doubles{} + HUGE_VAL;
    const Longs vNegativeZero = Longs{} + LLONG_MIN;
    Doubles vMin0 = vHuge, vMin1 = vHuge, vMax0 = -vHuge, vMax1 = -vHuge;
    Longs vZeros = Longs{};
    int i = iStart;
    for (; i + 2 * kLanes - 1 <= iEnd; i += 2 * kLanes)
    {
        Doubles vC0, vC1, vH0, vH1;
        std::memcpy(&vC0, pdCenter + i, kBytes);
        std::memcpy(&vC1, pdCenter + i + kLanes, kBytes);
        std::memcpy(&vH0, pdHalfExtent + i, kBytes);
        std::memcpy(&vH1, pdHalfExtent + i + kLanes, kBytes);
        const Doubles vLo0 = vC0 - vH0, vLo1 = vC1 - vH1;
        const Doubles vHi0 = vC0 + vH0, vHi1 = vC1 + vH1;
        // As in LeafBounds: the bound kept so far wins a tie, a NaN never gets in.
        vMin0 = vLo0 < vMin0 ? vLo0 : vMin0;
        vMin1 = vLo1 < vMin1 ? vLo1 : vMin1;
        vMax0 = vMax0 < vHi0 ? vHi0 : vMax0;
        vMax1 = vMax1 < vHi1 ? vHi1 : vMax1;
        if (kFindSignedZeros)
            vZeros |= ((Longs)vC0 == vNegativeZero) | ((Longs)vC1 == vNegativeZero);
    }
    double dMin = *pdMin;
    double dMax = *pdMax;
    for (int k = 0; k < kLanes; k++)
    {
        dMin = vMin0[k] < dMin ? vMin0[k] : dMin;
        dMin = vMin1[k] < dMin ? vMin1[k] : dMin;
        dMax = dMax < vMax0[k] ? vMax0[k] : dMax;
        dMax = dMax < vMax1[k] ? vMax1[k] : dMax;
        if (kFindSignedZeros && vZeros[k])
            *pbSignedZero = true;
    }
    for (; i <= iEnd; i++)
    {
        const double dLo = pdCenter[i] - pdHalfExtent[i];
        const double dHi = pdCenter[i] + pdHalfExtent[i];
        dMin = dLo < dMin ? dLo : dMin;
        dMax = dMax < dHi ? dHi : dMax;
        if (kFindSignedZeros && pdCenter[i] == 0.0 && std::signbit(pdCenter[i]))
            *pbSignedZero = true;
    }
    *pdMin = dMin;
    *pdMax = dMax;
}

// Bit k set when pd[k] < dSplit, for k = 0 .. 63.
FlagWord SplitFlagsOfWord16(const double* pd, double dSplit)
{
    FlagWord uiBits = 0;
#if defined(WQ_AABB_WIDE_KERNELS)
    const __m128d vSplit = _mm_set1_pd(dSplit);
    for (int k = 0; k < 64; k += 2)
        uiBits |= FlagWord(_mm_movemask_pd(_mm_cmplt_pd(_mm_loadu_pd(pd + k), vSplit))) << k;
#else
    for (int k = 0; k < 64; k++)
        uiBits |= FlagWord(pd[k] < dSplit) << k;
#endif
    return uiBits;
}

#if defined(WQ_AABB_WIDE_KERNELS)
__attribute__((target("avx2"))) FlagWord SplitFlagsOfWord32(const double* pd, double dSplit)
{
    FlagWord uiBits = 0;
    const __m256d vSplit = _mm256_set1_pd(dSplit);
    for (int k = 0; k < 64; k += 4)
        uiBits |= FlagWord(_mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(pd + k), vSplit, _CMP_LT_OQ))) << k;
    return uiBits;
}

__attribute__((target("avx512f"))) FlagWord SplitFlagsOfWord64(const double* pd, double dSplit)
{
    FlagWord uiBits = 0;
    const __m512d vSplit = _mm512_set1_pd(dSplit);
    for (int k = 0; k < 64; k += 8)
        uiBits |= FlagWord(_mm512_cmp_pd_mask(_mm512_loadu_pd(pd + k), vSplit, _CMP_LT_OQ)) << k;
    return uiBits;
}
#endif

// Sets bit s % 64 of word s / 64 when the centre of slot s lies below the split, for every word
// that holds one of the slots iStart .. iEnd; the centre array covers whole words.
void ComputeSplitFlags(const double* pdCenter, int iStart, int iEnd, double dSplit, FlagWord* pFlags)
{
    FlagWord (*pfnWord)(const double*, double) = SplitFlagsOfWord16;
#if defined(WQ_AABB_WIDE_KERNELS)
    const int iBytes = KernelBytes();
    if (iBytes == 64)
        pfnWord = SplitFlagsOfWord64;
    else if (iBytes == 32)
        pfnWord = SplitFlagsOfWord32;
#endif
    for (long long w = iStart >> 6; w <= (iEnd >> 6); w++)
        pFlags[w] = pfnWord(pdCenter + (w << 6), dSplit);
}

// Slots p .. p + k - 1 of an array of 4- or 8-byte entries swap with slots b .. b - k + 1, in
// that order, a vector at a time (the two blocks do not overlap).
template <int kBytes, class TEntry>
WQ_AABB_ALWAYS_INLINE void SwapReversedKernel(TEntry* pa, int p, int b, int k)
{
    typedef VectorTypes<kBytes> Types;
    typedef typename std::conditional<sizeof(TEntry) == 8, typename Types::Longs, typename Types::Ints>::type Vector;
    const int kLanes = kBytes / static_cast<int>(sizeof(TEntry));
    int t = 0;
    for (; t + kLanes <= k; t += kLanes)
    {
        Vector vFront, vBack;
        std::memcpy(&vFront, pa + p + t, kBytes);
        std::memcpy(&vBack, pa + b - t - kLanes + 1, kBytes);
        Types::Reverse(&vFront);
        Types::Reverse(&vBack);
        std::memcpy(pa + p + t, &vBack, kBytes);
        std::memcpy(pa + b - t - kLanes + 1, &vFront, kBytes);
    }
    for (; t < k; t++)
        std::swap(pa[p + t], pa[b - t]);
}

template <class TEntry>
void SwapReversed16(TEntry* pa, int p, int b, int k)
{
    SwapReversedKernel<16>(pa, p, b, k);
}

#if defined(WQ_AABB_WIDE_KERNELS)
template <class TEntry>
__attribute__((target("avx2"))) void SwapReversed32(TEntry* pa, int p, int b, int k)
{
    SwapReversedKernel<32>(pa, p, b, k);
}

template <class TEntry>
__attribute__((target("avx512f"))) void SwapReversed64(TEntry* pa, int p, int b, int k)
{
    SwapReversedKernel<64>(pa, p, b, k);
}
#endif

template <class TEntry>
void SwapReversed(TEntry* pa, int p, int b, int k)
{
#if defined(WQ_AABB_WIDE_KERNELS)
    const int iBytes = KernelBytes();
    if (iBytes == 64)
        return SwapReversed64(pa, p, b, k);
    if (iBytes == 32)
        return SwapReversed32(pa, p, b, k);
#endif
    SwapReversed16(pa, p, b, k);
}

template <bool kFindSignedZeros>
void GatherAxisBounds16(const double* pdCenter, const double* pdHalfExtent, int iStart, int iEnd, double* pdMin,
                        double* pdMax, bool* pbSignedZero)
{
    GatherAxisBoundsKernel<16, kFindSignedZeros>(pdCenter, pdHalfExtent, iStart, iEnd, pdMin, pdMax, pbSignedZero);
}

#if defined(WQ_AABB_WIDE_KERNELS)
template <bool kFindSignedZeros>
__attribute__((target("avx2"))) void GatherAxisBounds32(const double* pdCenter, const double* pdHalfExtent,
                                                        int iStart, int iEnd, double* pdMin, double* pdMax,
                                                        bool* pbSignedZero)
{
    GatherAxisBoundsKernel<32, kFindSignedZeros>(pdCenter, pdHalfExtent, iStart, iEnd, pdMin, pdMax, pbSignedZero);
}

template <bool kFindSignedZeros>
__attribute__((target("avx512f"))) void GatherAxisBounds64(const double* pdCenter, const double* pdHalfExtent,
                                                           int iStart, int iEnd, double* pdMin, double* pdMax,
                                                           bool* pbSignedZero)
{
    GatherAxisBoundsKernel<64, kFindSignedZeros>(pdCenter, pdHalfExtent, iStart, iEnd, pdMin, pdMax, pbSignedZero);
}

#endif

template <bool kFindSignedZeros>
void GatherAxisBounds(const double* pdCenter, const double* pdHalfExtent, int iStart, int iEnd, LeafBounds* pBounds,
                      int iAxis, bool* pbSignedZero)
{
    double* pdMin = &pBounds->adMin[iAxis];
    double* pdMax = &pBounds->adMax[iAxis];
#if defined(WQ_AABB_WIDE_KERNELS)
    // Short ranges are done before wide lanes would pay for their final reduction.
    const int iBytes = iEnd - iStart < 128 ? 16 : KernelBytes();
    if (iBytes == 64)
        return GatherAxisBounds64<kFindSignedZeros>(pdCenter, pdHalfExtent, iStart, iEnd, pdMin, pdMax, pbSignedZero);
    if (iBytes == 32)
        return GatherAxisBounds32<kFindSignedZeros>(pdCenter, pdHalfExtent, iStart, iEnd, pdMin, pdMax, pbSignedZero);
#endif
    GatherAxisBounds16<kFindSignedZeros>(pdCenter, pdHalfExtent, iStart, iEnd, pdMin, pdMax, pbSignedZero);
}

// The first slot in iFrom .. iTo - 1 whose flag is kSet; iTo when there is none.
template <bool kSet>
int FirstFlag(const FlagWord* pFlags, int iFrom, int iTo)
{
    if (iFrom >= iTo)
        return iTo;
    long long w = iFrom >> 6;
    FlagWord uiBits = (kSet ? pFlags[w] : ~pFlags[w]) & (~FlagWord(0) << (iFrom & 63));
    while (!uiBits)
    {
        if (++w << 6 >= iTo)
            return iTo;
        uiBits = kSet ? pFlags[w] : ~pFlags[w];
    }
    const long long s = (w << 6) + __builtin_ctzll(uiBits);
    return s < iTo ? static_cast<int>(s) : iTo;
}

// The last slot in iFrom .. iTo whose flag is kSet; iFrom - 1 when there is none.
template <bool kSet>
int LastFlag(const FlagWord* pFlags, int iFrom, int iTo)
{
    if (iFrom > iTo)
        return iFrom - 1;
    long long w = iTo >> 6;
    FlagWord uiBits = (kSet ? pFlags[w] : ~pFlags[w]) & (~FlagWord(0) >> (63 - (iTo & 63)));
    while (!uiBits)
    {
        if (--w < 0 || (w << 6) + 63 < iFrom)
            return iFrom - 1;
        uiBits = kSet ? pFlags[w] : ~pFlags[w];
    }
    const long long s = (w << 6) + 63 - __builtin_clzll(uiBits);
    return s >= iFrom ? static_cast<int>(s) : iFrom - 1;
}

// The arrays a split moves: the six box components and the item (an index or a leaf object).
// Short moves go slot by slot through all of them, so that a run costs one loop, not seven.
template <class TItem>
struct SlotArrays
{
    double* apd[6];
    TItem* pItem;

    void Copy(int iTo, int iFrom) const
    {
        for (int a = 0; a < 6; a++)
            apd[a][iTo] = apd[a][iFrom];
        pItem[iTo] = pItem[iFrom];
    }
    void Swap(int i, int j) const
    {
        for (int a = 0; a < 6; a++)
            std::swap(apd[a][i], apd[a][j]);
        std::swap(pItem[i], pItem[j]);
    }
    // Slot p takes the entry of slot q, slots q + 1 .. b move one slot down and the entry of
    // slot p goes to slot b (p < q <= b).
    void RotateBackRun(int p, int q, int b) const
    {
        double ad[6];
        for (int a = 0; a < 6; a++)
            ad[a] = apd[a][p];
        const TItem item = pItem[p];
        Copy(p, q);
        if (b - q > 32)
        {
            const size_t uiCount = static_cast<size_t>(b - q);
            for (int a = 0; a < 6; a++)
                std::memmove(apd[a] + q, apd[a] + q + 1, uiCount * sizeof(double));
            std::memmove(pItem + q, pItem + q + 1, uiCount * sizeof(TItem));
        }
        else
        {
            for (int k = q; k < b; k++)
                Copy(k, k + 1);
        }
        for (int a = 0; a < 6; a++)
            apd[a][b] = ad[a];
        pItem[b] = item;
    }
    // Slots p .. p + k - 1 swap with slots b .. b - k + 1, in that order.
    void SwapReversed(int p, int b, int k) const
    {
        if (k >= 8)
        {
            for (int a = 0; a < 6; a++)
                ::SwapReversed(apd[a], p, b, k);
            ::SwapReversed(pItem, p, b, k);
            return;
        }
        for (int t = 0; t < k; t++)
            Swap(p + t, b - t);
    }
};

// Records that keep a slot's box and item together, for slots from iBase on.
template <class TRecord>
struct RecordSlots
{
    TRecord* pRecords;
    int iBase;

    TRecord& At(int iSlot) const { return pRecords[iSlot - iBase]; }
};

// Replays the split loop over the flags (see WQAABBTree::PartitionLeaves).
template <class TArrays>
int ReplaySplit(const FlagWord* pFlags, int iStartIdx, int iEndIdx, const TArrays& arrays)
{
    int j = iEndIdx;
    int p = iStartIdx;
    for (;;)
    {
        p = FirstFlag<false>(pFlags, p, j);
        if (p == j)
            return j;
        // Pairs (p + t, j - t) swap while slot j - t still lies beyond p + t + 1.
        if (((pFlags[j >> 6] >> (j & 63)) & 1) && j - p >= 2)
        {
            const int iMaxPairs = (j - p) / 2;
            const int iPairs = std::min(FirstFlag<true>(pFlags, p, p + iMaxPairs) - p,
                                        j - LastFlag<false>(pFlags, j - iMaxPairs + 1, j));
            arrays.SwapReversed(p, j, iPairs);
            p += iPairs;
            j -= iPairs;
            continue;
        }
        // q = p + 1 when no leaf below the split is left: that slot is the untested one.
        const int q = LastFlag<true>(pFlags, p + 2, j);
        arrays.RotateBackRun(p, q, j);
        if (q == p + 1)
            return p;
        p++;
        j = q - 1;
    }
}

// At most half a small range of slots, and one, move to another side.
const int kSmallSplitPairs = 1025;

// ReplaySplit for records, with the same result, found from the flags alone first. The swap
// loop pairs the k-th slot not below the split from the front, f(k), with the k-th below it from
// the back, b(k), for as long as f(k) lies before b(k - 1) - 1 and b(k) after f(k). The leaf of
// b(k) goes to slot f(k), the one of f(k) to slot b(k - 1) - 1 (the last slot for k = 0), and the
// leaves of the back, from the slot after the untested one on, one slot lower: one block move,
// not one per run, and no branch that depends on the runs. pSaved has room for half the range's
// records and one more.
template <class TRecord>
int SplitRecords(const FlagWord* pFlags, int iStartIdx, int iEndIdx, const RecordSlots<TRecord>& slots,
                 TRecord* pSaved)
{
    // Slots not below the split from the front, below it from the back; flags outside the range
    // in its first and last words are clear.
    long long wFront = iStartIdx >> 6;
    FlagWord uiFront = ~pFlags[wFront] & (~FlagWord(0) << (iStartIdx & 63));
    long long wBack = iEndIdx >> 6;
    FlagWord uiBack = pFlags[wBack] & (~FlagWord(0) >> (63 - (iEndIdx & 63)));
    RVK_ASSERT(iEndIdx - iStartIdx < 2 * (kSmallSplitPairs - 1));
    int aiBack[kSmallSplitPairs];
    int iPairs = 0;
    int j = iEndIdx;
    int iMid = 0;
    int iFirstMoved = 0;
    for (;;)
    {
        // The next slot not below the split, before j.
        while (!uiFront && (++wFront << 6) < j)
            uiFront = ~pFlags[wFront];
        const long long f = uiFront ? (wFront << 6) + __builtin_ctzll(uiFront) : j;
        if (f >= j)
        {
            // The front meets j: the leaf there is untested and stays.
            iMid = j;
            iFirstMoved = j + 2;
            break;
        }
        uiFront &= uiFront - 1;
        // The next slot below it, after f.
        while (!uiBack && --wBack >= 0 && (wBack << 6) + 63 > f)
            uiBack = pFlags[wBack];
        const long long b = uiBack ? (wBack << 6) + 63 - __builtin_clzll(uiBack) : f;
        if (b <= f)
        {
            // None left: the back runs into f, whose next slot is the untested one.
            pSaved[iPairs++] = slots.At(static_cast<int>(f));
            iMid = static_cast<int>(f);
            iFirstMoved = iMid + 1;
            break;
        }
        uiBack &= ~(FlagWord(1) << (b & 63));
        pSaved[iPairs] = slots.At(static_cast<int>(f));
        slots.At(static_cast<int>(f)) = slots.At(static_cast<int>(b));
        aiBack[iPairs++] = static_cast<int>(b);
        j = static_cast<int>(b) - 1;
    }
    if (iFirstMoved <= iEndIdx)
        std::memmove(&slots.At(iFirstMoved - 1), &slots.At(iFirstMoved),
                     static_cast<size_t>(iEndIdx - iFirstMoved + 1) * sizeof(TRecord));
    for (int k = 0; k < iPairs; k++)
        slots.At(k ? aiBack[k - 1] - 1 : iEndIdx) = pSaved[k];
    return iMid;
}

#if defined(WQ_AABB_WIDE_KERNELS)
// The ranks of at most 32 indices in ascending order (equal indices keep their order), each
// counted from two comparisons with all of them. Unused lanes hold INT_MAX: never below an
// index, and equal to one only after it.
__attribute__((target("avx512f,popcnt"))) void RankGroupIndices64(const int* piIndices, int iNumItems, int* piRanks)
{
    alignas(64) int aiCopy[32];
    std::fill(aiCopy, aiCopy + 32, INT_MAX);
    std::copy(piIndices, piIndices + iNumItems, aiCopy);
    const __m512i vLow = _mm512_load_si512(aiCopy);
    const __m512i vHigh = _mm512_load_si512(aiCopy + 16);
    for (int i = 0; i < iNumItems; i++)
    {
        const __m512i vValue = _mm512_set1_epi32(aiCopy[i]);
        const unsigned uBelow = _mm512_cmplt_epi32_mask(vLow, vValue) |
                                (static_cast<unsigned>(_mm512_cmplt_epi32_mask(vHigh, vValue)) << 16);
        const unsigned uEqual = _mm512_cmpeq_epi32_mask(vLow, vValue) |
                                (static_cast<unsigned>(_mm512_cmpeq_epi32_mask(vHigh, vValue)) << 16);
        piRanks[i] = __builtin_popcount(uBelow) + __builtin_popcount(uEqual & ((1u << i) - 1u));
    }
}

// SortGroupIndices for at most 32 indices: each goes to its rank.
__attribute__((target("avx512f,popcnt"))) void SortGroupIndices64(int* piIndices, int iNumItems)
{
    int aiRanks[32];
    int aiCopy[32];
    RankGroupIndices64(piIndices, iNumItems, aiRanks);
    std::copy(piIndices, piIndices + iNumItems, aiCopy);
    for (int i = 0; i < iNumItems; i++)
        piIndices[aiRanks[i]] = aiCopy[i];
}
#endif

// Sorts a leaf group's indices ascending. A group holds few, in short runs up and down, on
// which comparison sorts keep mispredicting: each index goes straight to its rank instead,
// counted without branches (equal indices keep their order).
void SortGroupIndices(int* piIndices, int iNumItems)
{
#if defined(WQ_AABB_WIDE_KERNELS)
    if (iNumItems <= 32 && KernelBytes() == 64)
        return SortGroupIndices64(piIndices, iNumItems);
#endif
    const int kMaxRanked = 64;
    if (iNumItems > kMaxRanked)
    {
        std::sort(piIndices, piIndices + iNumItems);
        return;
    }
    int aiCopy[kMaxRanked];
    std::copy(piIndices, piIndices + iNumItems, aiCopy);
    for (int i = 0; i < iNumItems; i++)
    {
        const int iValue = aiCopy[i];
        int iRank = 0;
        for (int k = 0; k < i; k++)
            iRank += aiCopy[k] <= iValue;
        for (int k = i + 1; k < iNumItems; k++)
            iRank += aiCopy[k] < iValue;
        piIndices[iRank] = iValue;
    }
}

#if defined(WQ_AABB_WIDE_KERNELS)
// RankGroupIndices64 with four vectors of eight.
__attribute__((target("avx2,popcnt"))) void RankGroupIndices32(const int* piIndices, int iNumItems, int* piRanks)
{
    alignas(32) int aiCopy[32];
    std::fill(aiCopy, aiCopy + 32, INT_MAX);
    std::copy(piIndices, piIndices + iNumItems, aiCopy);
    __m256i avIndices[4];
    for (int v = 0; v < 4; v++)
        avIndices[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(aiCopy + 8 * v));
    for (int i = 0; i < iNumItems; i++)
    {
        const __m256i vValue = _mm256_set1_epi32(aiCopy[i]);
        unsigned uBelow = 0, uEqual = 0;
        for (int v = 0; v < 4; v++)
        {
            uBelow |= static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(vValue, avIndices[v])))) << (8 * v);
            uEqual |= static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(vValue, avIndices[v])))) << (8 * v);
        }
        piRanks[i] = __builtin_popcount(uBelow) + __builtin_popcount(uEqual & ((1u << i) - 1u));
    }
}
#endif

// The place of each index in the ascending order (equal indices keep their order).
void RankGroupIndices(const int* piIndices, int iNumItems, int* piRanks)
{
#if defined(WQ_AABB_WIDE_KERNELS)
    if (iNumItems <= 32 && KernelBytes() == 64)
        return RankGroupIndices64(piIndices, iNumItems, piRanks);
    if (iNumItems <= 32 && KernelBytes() == 32)
        return RankGroupIndices32(piIndices, iNumItems, piRanks);
#endif
    if (iNumItems > 64)
    {
        std::vector<int> order(static_cast<size_t>(iNumItems));
        for (int i = 0; i < iNumItems; i++)
            order[static_cast<size_t>(i)] = i;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return piIndices[a] < piIndices[b]; });
        for (int r = 0; r < iNumItems; r++)
            piRanks[order[static_cast<size_t>(r)]] = r;
        return;
    }
    for (int i = 0; i < iNumItems; i++)
    {
        int iRank = 0;
        for (int k = 0; k < i; k++)
            iRank += piIndices[k] <= piIndices[i];
        for (int k = i + 1; k < iNumItems; k++)
            iRank += piIndices[k] < piIndices[i];
        piRanks[i] = iRank;
    }
}

// Grid steps from the origin: the one formula for kept boxes and for the points they are
// tested against, so that a coordinate inside a box is never placed outside it.
inline double GridSteps(double x, double dOrigin, double dScale)
{
    return (x - dOrigin) * dScale;
}

// The whole steps at or below t (bUp false) or at or above it, within 0 .. 65535. A NaN gives
// the widest bound: 0 below, 65535 above.
inline unsigned short GridBound(double t, bool bUp)
{
    if (!(t >= 0.0))
        return static_cast<unsigned short>(bUp && !(t < 0.0) ? 65535 : 0);
    if (t >= 65535.0)
        return 65535;
    // Truncation is the floor here.
    const int i = static_cast<int>(t);
    return static_cast<unsigned short>(bUp && static_cast<double>(i) < t ? i + 1 : i);
}

#if defined(WQ_AABB_WIDE_KERNELS)
// GridBounds four at a time: clamped first (a NaN to the widest bound), then floor or ceiling,
// which gives GridBound's steps.
template <bool kUp>
__attribute__((target("avx2"))) void GridBounds32(const double* pd, int n, double dOrigin, double dScale,
                                                  unsigned short* pui)
{
    const __m256d vOrigin = _mm256_set1_pd(dOrigin);
    const __m256d vScale = _mm256_set1_pd(dScale);
    const __m256d vTop = _mm256_set1_pd(65535.0);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m256d t = _mm256_mul_pd(_mm256_sub_pd(_mm256_loadu_pd(pd + i), vOrigin), vScale);
        // max gives its second operand for a NaN.
        __m256d v = _mm256_min_pd(_mm256_max_pd(t, _mm256_setzero_pd()), vTop);
        if (kUp)
            v = _mm256_blendv_pd(_mm256_ceil_pd(v), vTop, _mm256_cmp_pd(t, t, _CMP_UNORD_Q));
        else
            v = _mm256_floor_pd(v);
        const __m128i vSteps = _mm256_cvttpd_epi32(v);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pui + i), _mm_packus_epi32(vSteps, vSteps));
    }
    for (; i < n; i++)
        pui[i] = GridBound(GridSteps(pd[i], dOrigin, dScale), kUp);
}
#endif

// pui[i] = GridBound of pd[i]'s steps, rounded up (bUp) or down.
void GridBounds(const double* pd, int n, double dOrigin, double dScale, bool bUp, unsigned short* pui)
{
#if defined(WQ_AABB_WIDE_KERNELS)
    if (KernelBytes() >= 32)
        return bUp ? GridBounds32<true>(pd, n, dOrigin, dScale, pui) : GridBounds32<false>(pd, n, dOrigin, dScale, pui);
#endif
    for (int i = 0; i < n; i++)
        pui[i] = GridBound(GridSteps(pd[i], dOrigin, dScale), bUp);
}

#if defined(WQ_AABB_WIDE_KERNELS)
// The union of the boxes of n records of 64 bytes that start with their centre and half
// extent, into pdMin and pdMax (three each). A record is two loads of four: the fourth lane takes
// the x half extent and the zero after the half extents, and is not used. minpd and maxpd keep
// their second operand on a tie or a NaN, as LeafBounds does; two sets of bounds, for the even
// and the odd records, halve the chains.
__attribute__((target("avx2"))) void RecordBounds32(const double* pdRecord, int n, double* pdMin, double* pdMax)
{
    __m256d vMin0 = _mm256_set1_pd(HUGE_VAL), vMin1 = vMin0;
    __m256d vMax0 = _mm256_set1_pd(-HUGE_VAL), vMax1 = vMax0;
    int i = 0;
    for (; i + 2 <= n; i += 2, pdRecord += 16)
    {
        const __m256d vC0 = _mm256_loadu_pd(pdRecord), vH0 = _mm256_loadu_pd(pdRecord + 3);
        const __m256d vC1 = _mm256_loadu_pd(pdRecord + 8), vH1 = _mm256_loadu_pd(pdRecord + 11);
        vMin0 = _mm256_min_pd(_mm256_sub_pd(vC0, vH0), vMin0);
        vMax0 = _mm256_max_pd(_mm256_add_pd(vC0, vH0), vMax0);
        vMin1 = _mm256_min_pd(_mm256_sub_pd(vC1, vH1), vMin1);
        vMax1 = _mm256_max_pd(_mm256_add_pd(vC1, vH1), vMax1);
    }
    if (i < n)
    {
        const __m256d vC0 = _mm256_loadu_pd(pdRecord), vH0 = _mm256_loadu_pd(pdRecord + 3);
        vMin0 = _mm256_min_pd(_mm256_sub_pd(vC0, vH0), vMin0);
        vMax0 = _mm256_max_pd(_mm256_add_pd(vC0, vH0), vMax0);
    }
    // Without a signed zero the union does not depend on the order.
    alignas(32) double adMin[4], adMax[4];
    _mm256_store_pd(adMin, _mm256_min_pd(vMin1, vMin0));
    _mm256_store_pd(adMax, _mm256_max_pd(vMax1, vMax0));
    std::copy(adMin, adMin + 3, pdMin);
    std::copy(adMax, adMax + 3, pdMax);
}

// The kept boxes of n items straight from their records, eight doubles apart from pd (centre x,
// y, z, half extent x, y, z, a zero, the item): each bound as the tree reads it (centre minus or
// plus half extent), in the grid's steps as GridBounds gives them, written in the lanes of the
// item's rank.
__attribute__((target("avx2"))) void RecordGridBoxes32(const double* pd, int n, const double* pdGrid,
                                                       const int* piRanks, unsigned short* puiBoxes)
{
    const __m256d vOrigin = _mm256_setr_pd(pdGrid[0], pdGrid[1], pdGrid[2], 0.0);
    const __m256d vScale = _mm256_setr_pd(pdGrid[3], pdGrid[4], pdGrid[5], 0.0);
    const __m256d vTop = _mm256_set1_pd(65535.0);
    const __m256d vZero = _mm256_setzero_pd();
    for (int k = 0; k < n; k++, pd += 8)
    {
        // Centre x, y, z and the x half extent; half extents x, y, z and the zero.
        const __m256d vCentre = _mm256_loadu_pd(pd);
        const __m256d vHalf = _mm256_loadu_pd(pd + 3);
        const __m256d tMin = _mm256_mul_pd(_mm256_sub_pd(_mm256_sub_pd(vCentre, vHalf), vOrigin), vScale);
        const __m256d tMax = _mm256_mul_pd(_mm256_sub_pd(_mm256_add_pd(vCentre, vHalf), vOrigin), vScale);
        // max gives its second operand for a NaN: the widest bound, 0 below and 65535 above.
        const __m256d vMin = _mm256_floor_pd(_mm256_min_pd(_mm256_max_pd(tMin, vZero), vTop));
        const __m256d vMax = _mm256_blendv_pd(_mm256_ceil_pd(_mm256_min_pd(_mm256_max_pd(tMax, vZero), vTop)), vTop,
                                              _mm256_cmp_pd(tMax, tMax, _CMP_UNORD_Q));
        alignas(16) int aiMin[4], aiMax[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(aiMin), _mm256_cvttpd_epi32(vMin));
        _mm_store_si128(reinterpret_cast<__m128i*>(aiMax), _mm256_cvttpd_epi32(vMax));
        const int iRank = piRanks[k];
        unsigned short* pui = puiBoxes + 6 * (iRank & ~7) + (iRank & 7);
        for (int a = 0; a < 3; a++)
        {
            pui[8 * a] = static_cast<unsigned short>(aiMin[a]);
            pui[8 * (3 + a)] = static_cast<unsigned short>(aiMax[a]);
        }
    }
}
#endif

// Bit k set unless the point lies outside lane k of the block of eight boxes.
unsigned ItemBoxMask(const unsigned short* puiBoxes, const WQAABBTreeGridPoint& point)
{
#if defined(__SSE2__)
    // Unsigned order as signed order with the top bit flipped.
    const __m128i vFlip = _mm_set1_epi16(static_cast<short>(0x8000));
    __m128i vMiss = _mm_setzero_si128();
    for (int a = 0; a < 3; a++)
    {
        const __m128i vMin = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(puiBoxes + 8 * a)), vFlip);
        const __m128i vMax =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(puiBoxes + 8 * (3 + a))), vFlip);
        const __m128i vBelow = _mm_set1_epi16(static_cast<short>(point.auiBelow[a] ^ 0x8000u));
        const __m128i vAbove = _mm_set1_epi16(static_cast<short>(point.auiAbove[a] ^ 0x8000u));
        vMiss = _mm_or_si128(vMiss, _mm_cmpgt_epi16(vMin, vBelow));
        vMiss = _mm_or_si128(vMiss, _mm_cmpgt_epi16(vAbove, vMax));
    }
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(vMiss, _mm_setzero_si128()))) & 0xFFu;
#else
    unsigned uiMask = 0;
    for (int k = 0; k < 8; k++)
    {
        bool bMiss = false;
        for (int a = 0; a < 3; a++)
            bMiss |= puiBoxes[8 * a + k] > point.auiBelow[a] || point.auiAbove[a] > puiBoxes[8 * (3 + a) + k];
        uiMask |= static_cast<unsigned>(!bMiss) << k;
    }
    return uiMask;
#endif
}

}  // namespace

WQAABBTreeGridPoint WQAABBTreeNodeLeafGroup::GetGridPoint(const WQVector& point) const
{
    WQAABBTreeGridPoint grid{};
    if (point.x != point.x || point.y != point.y || point.z != point.z)
    {
        // A NaN would give the widest steps, which a box with a NaN bound holds.
        for (int a = 0; a < 3; a++)
        {
            grid.auiBelow[a] = 65535;
            grid.auiAbove[a] = 0;
        }
        return grid;
    }
    if (!m_pdItemGrid)
        return grid;
    for (int a = 0; a < 3; a++)
    {
        const double t = GridSteps(point[a], m_pdItemGrid[a], m_pdItemGrid[3 + a]);
        grid.auiBelow[a] = GridBound(t, false);
        grid.auiAbove[a] = GridBound(t, true);
    }
    return grid;
}

unsigned WQAABBTreeNodeLeafGroup::ItemsMayHold(const WQAABBTreeGridPoint& point, int iFirst) const
{
    const int iLeft = m_aiIndices.GetNumItems() - iFirst;
    const unsigned uiItems = iLeft >= 8 ? 0xFFu : iLeft > 0 ? (1u << iLeft) - 1u : 0u;
    // A point with a NaN coordinate (see GetGridPoint).
    if (point.auiBelow[0] > point.auiAbove[0])
        return 0;
    if (!m_puiItemBoxes || !uiItems)
        return uiItems;
    return ItemBoxMask(m_puiItemBoxes + 6 * iFirst, point) & uiItems;
}

struct WQAABBTree::SlotRecord
{
    double adCenter[3];
    double adHalfExtent[3];
    // The unused lane of a load of two from the z half extent: 0 keeps it a plain number.
    double dZero;
    long long iItem;
};

int WQAABBTree::GetVectorBytes()
{
    return KernelBytes();
}

int WQAABBTree::LimitVectorBytes(int iMaxBytes)
{
    return g_kernelWidth.Limit(iMaxBytes);
}

WQAABBTree::WQAABBTree()
    : m_ppLeaves(nullptr),
      m_iNumLeaves(0),
      m_pRoot(nullptr),
      m_bUseLeafGroups(false),
      m_iLeafGroupLimit(33),
      m_bKeepItemBoxes(false),
      m_bLeavesStored(false),
      m_buildItems(),
      m_puiSplitFlags(nullptr),
      m_pSmallRecords(nullptr),
      m_pSavedRecords(nullptr),
      m_iSmallStart(-1),
      m_pBuildMemory(nullptr),
      m_bBuildWithLeafObjects(false),
      m_bBuildWithSignedZeros(false)
{
    ResetTestCounters();
}

WQAABBTree::~WQAABBTree()
{
    WQAABBTree::Clear();
}

void WQAABBTree::ResetTestCounters()
{
    m_iNumLeafLeafTests = 0;
    m_iNumBoxBoxTests = 0;
    m_iNumBoxLeafTests = 0;
}

void WQAABBTree::DeleteNode(WQAABBTreeNode* pNode)
{
    if (!pNode)
        return;
    // Leaves belong to the leaf array and are deleted through it.
    if (pNode->m_cNodeType == WQ_AB_INTERNAL)
    {
        WQAABBTreeNodeInternal* pInternal = static_cast<WQAABBTreeNodeInternal*>(pNode);
        DeleteNode(pInternal->m_pLeft);
        DeleteNode(pInternal->m_pRight);
        DestroyNode(pInternal);
    }
    else if (pNode->m_cNodeType == WQ_AB_LEAFGROUP)
    {
        DestroyNode(pNode);
    }
}

// The nodes' room follows the header, aligned as malloc aligns.
struct WQAABBTree::NodeBlock
{
    NodeBlock* pNext;
    size_t uiBytes;  // of the room

    char* Room() { return reinterpret_cast<char*>(this) + kHeaderBytes; }
    const char* Room() const { return reinterpret_cast<const char*>(this) + kHeaderBytes; }
    static const size_t kHeaderBytes = 16;
};

void* WQAABBTree::BlockStore::Allocate(size_t uiBytes)
{
    uiBytes = (uiBytes + 15) / 16 * 16;
    if (static_cast<size_t>(pEnd - pNext) < uiBytes)
    {
        // Each block twice the last, up to 4 MiB: few blocks for a large tree, little room left
        // over for a small one.
        const size_t uiMaxBytes = size_t(4) << 20;
        size_t uiRoom = pBlocks ? std::min(2 * pBlocks->uiBytes, uiMaxBytes) : size_t(16) << 10;
        uiRoom = std::max(uiRoom, uiBytes);
        static_assert(sizeof(NodeBlock) <= NodeBlock::kHeaderBytes, "the room follows the header");
        NodeBlock* pBlock = static_cast<NodeBlock*>(std::malloc(NodeBlock::kHeaderBytes + uiRoom));
        if (!pBlock)
            throw std::bad_alloc();
        pBlock->pNext = pBlocks;
        pBlock->uiBytes = uiRoom;
        pBlocks = pBlock;
        pNext = pBlock->Room();
        pEnd = pNext + uiRoom;
    }
    void* pMemory = pNext;
    pNext += uiBytes;
    return pMemory;
}

bool WQAABBTree::BlockStore::Holds(const void* pMemory) const
{
    const char* p = static_cast<const char*>(pMemory);
    for (const NodeBlock* pBlock = pBlocks; pBlock; pBlock = pBlock->pNext)
    {
        if (p >= pBlock->Room() && p < pBlock->Room() + pBlock->uiBytes)
            return true;
    }
    return false;
}

void WQAABBTree::BlockStore::Free()
{
    while (pBlocks)
    {
        NodeBlock* pNextBlock = pBlocks->pNext;
        std::free(pBlocks);
        pBlocks = pNextBlock;
    }
    pNext = nullptr;
    pEnd = nullptr;
}

void WQAABBTree::DestroyNode(WQAABBTreeNode* pNode)
{
    if (IsStoredNode(pNode))
        pNode->~WQAABBTreeNode();
    else
        delete pNode;
}

void WQAABBTree::FreeNodeBlocks()
{
    m_nodeStore.Free();
}

void WQAABBTree::Clear()
{
    DeleteNode(m_pRoot);
    m_pRoot = nullptr;
    if (m_ppLeaves)
    {
        for (int i = 0; i < m_iNumLeaves; i++)
        {
            if (m_bLeavesStored && m_ppLeaves[i])
                m_ppLeaves[i]->~WQAABBTreeNodeLeaf();
            else
                delete m_ppLeaves[i];
        }
        delete[] m_ppLeaves;
    }
    m_ppLeaves = nullptr;
    m_iNumLeaves = 0;
    m_bLeavesStored = false;
    FreeNodeBlocks();
    FreeBuildItems();
}

void WQAABBTree::AllocateBuildMemory(int iNumLeaves, bool bWithIndices)
{
    FreeBuildItems();
    // Every array starts on a cache line and covers whole words of split flags; the slots
    // past the leaves are zero.
    const size_t uiStride = (static_cast<size_t>(iNumLeaves) + 63) / 64 * 64;
    const size_t uiNumFlagWords = (static_cast<size_t>(iNumLeaves) + 63) / 64;
    const size_t uiArrayBytes = 6 * uiStride * sizeof(double) + (bWithIndices ? uiStride * sizeof(int) : 0) +
                                uiNumFlagWords * sizeof(FlagWord);
    // Room for the copy of one small range, on a cache line of its own.
    const size_t uiRecordsOffset = (uiArrayBytes + 63) / 64 * 64;
    // The copy, and after it the room where a split keeps the records it moves last.
    const size_t uiNumCopied = std::min(static_cast<size_t>(iNumLeaves), static_cast<size_t>(kSmallRangeSlots));
    const size_t uiNumRecords = uiNumCopied + uiNumCopied / 2 + 1;
    const size_t uiBytes = uiRecordsOffset + (bWithIndices ? uiNumRecords * sizeof(SlotRecord) : 0);
    m_pBuildMemory = AllocateLarge(uiBytes);
    double* pd = static_cast<double*>(m_pBuildMemory);
    for (int a = 0; a < 3; a++)
    {
        m_buildItems.apdCenter[a] = pd + a * uiStride;
        m_buildItems.apdHalfExtent[a] = pd + (3 + a) * uiStride;
    }
    m_puiSplitFlags = reinterpret_cast<FlagWord*>(pd + 6 * uiStride);
    m_buildItems.piIndex = bWithIndices ? reinterpret_cast<int*>(m_puiSplitFlags + uiNumFlagWords) : nullptr;
    m_pSmallRecords =
        bWithIndices ? reinterpret_cast<SlotRecord*>(static_cast<char*>(m_pBuildMemory) + uiRecordsOffset) : nullptr;
    m_pSavedRecords = m_pSmallRecords ? m_pSmallRecords + uiNumCopied : nullptr;
    for (int a = 0; a < 6; a++)
        std::fill(pd + a * uiStride + iNumLeaves, pd + (a + 1) * uiStride, 0.0);
    m_bBuildWithSignedZeros = false;
}

void WQAABBTree::FreeBuildItems()
{
    std::free(m_pBuildMemory);
    m_pBuildMemory = nullptr;
    m_buildItems = WQAABBTreeBuildItems();
    m_puiSplitFlags = nullptr;
    m_pSmallRecords = nullptr;
    m_pSavedRecords = nullptr;
    m_iSmallStart = -1;
}

WQAABBTreeBuildItems* WQAABBTree::AllocateLeafItems(int iNumLeaves)
{
    RVK_ASSERT(iNumLeaves > 0);
    FreeBuildItems();
    m_ppLeaves = new WQAABBTreeNodeLeaf*[iNumLeaves]();
    m_iNumLeaves = iNumLeaves;
    AllocateBuildMemory(iNumLeaves, true);
    return &m_buildItems;
}

WQAABBTreeNodeLeaf* WQAABBTree::TakeLeaf(int iSlot)
{
    if (!m_ppLeaves[iSlot])
    {
        // Only a build from records makes leaves.
        WQAABBTreeNodeLeaf* pLeaf = NewStoredNode<WQAABBTreeNodeLeaf>();
        m_bLeavesStored = true;
        if (const SlotRecord* pRecord = SmallRecord(iSlot))
        {
            for (int a = 0; a < 3; a++)
            {
                pLeaf->m_boundingBox.m_center[a] = pRecord->adCenter[a];
                pLeaf->m_boundingBox.m_halfExtent[a] = pRecord->adHalfExtent[a];
            }
            pLeaf->m_iIndex = static_cast<int>(pRecord->iItem);
        }
        else
        {
            for (int a = 0; a < 3; a++)
            {
                pLeaf->m_boundingBox.m_center[a] = m_buildItems.apdCenter[a][iSlot];
                pLeaf->m_boundingBox.m_halfExtent[a] = m_buildItems.apdHalfExtent[a][iSlot];
            }
            pLeaf->m_iIndex = m_buildItems.piIndex[iSlot];
        }
        m_ppLeaves[iSlot] = pLeaf;
    }
    return m_ppLeaves[iSlot];
}

int WQAABBTree::NodeSizeInBytes(const WQAABBTreeNode* pNode) const
{
    RVK_ASSERT(pNode);
    switch (pNode->m_cNodeType)
    {
    case WQ_AB_INTERNAL:
        return static_cast<int>(sizeof(WQAABBTreeNodeInternal));
    case WQ_AB_LEAF:
        return static_cast<int>(sizeof(WQAABBTreeNodeLeaf));
    case WQ_AB_LEAFGROUP:
    {
        // Kept item boxes count too.
        const WQAABBTreeNodeLeafGroup* pGroup = static_cast<const WQAABBTreeNodeLeafGroup*>(pNode);
        const int iBoxBytes =
            pGroup->m_puiItemBoxes ? 6 * static_cast<int>(sizeof(double) + sizeof(unsigned short) * pGroup->GetItemBoxStride()) : 0;
        return static_cast<int>(sizeof(WQAABBTreeNodeLeafGroup)) + 4 * pGroup->m_aiIndices.GetNumItems() + iBoxBytes;
    }
    default:
        RVK_ASSERT(0);
        return 0;
    }
}

void WQAABBTree::ComputeRecordsBoundingBox(WQAABBTreeBox* pBox, int iStartIdx, int iEndIdx, bool bDescending) const
{
    if (SmallRecord(iStartIdx) && SmallRecord(iEndIdx))
    {
        ComputeSmallBoundingBox(pBox, iStartIdx, iEndIdx);
        return;
    }
    LeafBounds bounds;
    for (int a = 0; a < 3; a++)
    {
        const double* pdCenter = m_buildItems.apdCenter[a];
        const double* pdHalfExtent = m_buildItems.apdHalfExtent[a];
        if (!m_bBuildWithSignedZeros)
            GatherAxisBounds<false>(pdCenter, pdHalfExtent, iStartIdx, iEndIdx, &bounds, a, nullptr);
        else if (bDescending)
            for (int i = iEndIdx; i >= iStartIdx; i--)
                bounds.Add(a, pdCenter[i], pdHalfExtent[i]);
        else
            for (int i = iStartIdx; i <= iEndIdx; i++)
                bounds.Add(a, pdCenter[i], pdHalfExtent[i]);
    }
    bounds.GetBox(pBox);
}

void WQAABBTree::ComputeLeavesBoundingBox(WQAABBTreeBox* pBox, int iStartIdx, int iEndIdx) const
{
    RVK_ASSERT(pBox);
    RVK_ASSERT(iStartIdx <= iEndIdx);
    if (m_pBuildMemory)
    {
        ComputeRecordsBoundingBox(pBox, iStartIdx, iEndIdx, false);
        return;
    }
    LeafBounds bounds;
    for (int i = iStartIdx; i <= iEndIdx; i++)
    {
        RVK_ASSERT(m_ppLeaves[i]);
        bounds.Add(m_ppLeaves[i]->m_boundingBox);
    }
    bounds.GetBox(pBox);
}

bool WQAABBTree::BuildTree()
{
    Clear();
    CreateLeaves();
    if (m_iNumLeaves == 0)
    {
        FreeBuildItems();
        return true;
    }

    m_bBuildWithLeafObjects = !m_pBuildMemory;
    if (m_bBuildWithLeafObjects)
    {
        AllocateBuildMemory(m_iNumLeaves, false);
        for (int i = 0; i < m_iNumLeaves; i++)
        {
            RVK_ASSERT(m_ppLeaves[i]);
            for (int a = 0; a < 3; a++)
            {
                m_buildItems.apdCenter[a][i] = m_ppLeaves[i]->m_boundingBox.m_center[a];
                m_buildItems.apdHalfExtent[a][i] = m_ppLeaves[i]->m_boundingBox.m_halfExtent[a];
            }
        }
    }

    bool bResult = true;
    if (m_iNumLeaves == 1)
    {
        m_pRoot = TakeLeaf(0);
    }
    else
    {
        WQAABBTreeNodeInternal* pRoot = NewStoredNode<WQAABBTreeNodeInternal>();
        m_pRoot = pRoot;
        LeafBounds bounds;
        bool bSignedZero = false;
        for (int a = 0; a < 3; a++)
            GatherAxisBounds<true>(m_buildItems.apdCenter[a], m_buildItems.apdHalfExtent[a], 0, m_iNumLeaves - 1,
                                   &bounds, a, &bSignedZero);
        m_bBuildWithSignedZeros = bSignedZero;
        if (bSignedZero)
            ComputeRecordsBoundingBox(&pRoot->m_boundingBox, 0, m_iNumLeaves - 1, false);
        else
            bounds.GetBox(&pRoot->m_boundingBox);
        bResult = BuildTreeRecursive(pRoot, 0, m_iNumLeaves - 1);
    }
    FreeBuildItems();
    return bResult;
}

// The swap loop of the split (i from the front: a leaf below the split stays, any other is
// swapped with slot j and j steps back; the slot where i and j meet is not tested and joins
// the front) tests the leaves in a fixed order of the slots they held before: forward from the
// start to the first leaf X not below the split, at p; backward from j to the first leaf below
// it, at q; forward again from p + 1; and so on. Slots not yet tested still hold their leaves,
// so every test can be made up front, one flag per slot, and the loop replayed a run at a time:
// a forward run stays where it is; a backward run leaves the leaf from q in slot p, the leaves
// from q + 1 .. j one slot lower and X in slot j. Where leaves not below the split from p on
// meet leaves below it from j back, each pair swaps. The front ends up in the order its leaves
// were tested, the back in the reverse order.
int WQAABBTree::PartitionLeaves(int iStartIdx, int iEndIdx, int iAxis, double dSplit)
{
    ComputeSplitFlags(m_buildItems.apdCenter[iAxis], iStartIdx, iEndIdx, dSplit, m_puiSplitFlags);
    const WQAABBTreeBuildItems& items = m_buildItems;
    double* const apd[6] = {items.apdCenter[0], items.apdCenter[1], items.apdCenter[2],
                            items.apdHalfExtent[0], items.apdHalfExtent[1], items.apdHalfExtent[2]};
    if (m_bBuildWithLeafObjects)
    {
        SlotArrays<WQAABBTreeNodeLeaf*> arrays;
        std::copy(apd, apd + 6, arrays.apd);
        arrays.pItem = m_ppLeaves;
        return ReplaySplit(m_puiSplitFlags, iStartIdx, iEndIdx, arrays);
    }
    SlotArrays<int> arrays;
    std::copy(apd, apd + 6, arrays.apd);
    arrays.pItem = items.piIndex;
    return ReplaySplit(m_puiSplitFlags, iStartIdx, iEndIdx, arrays);
}

bool WQAABBTree::BuildTreeRecursive(WQAABBTreeNodeInternal* pNode, int iStartIdx, int iEndIdx)
{
    // A small range is built on its own, level by level (never from here).
    RVK_ASSERT(m_iSmallStart < 0);
    // Records carry item indices there, and their unions cannot depend on the order of the boxes.
    if (m_pSmallRecords && !m_bBuildWithLeafObjects && !m_bBuildWithSignedZeros &&
        iEndIdx - iStartIdx < kSmallRangeSlots)
        return BuildSmallRange(pNode, iStartIdx, iEndIdx);

    bool bSplitHolds = false;
    const int iMid = SplitRange(pNode, iStartIdx, iEndIdx, &bSplitHolds);
    // Each child is built at once, while the records of its range are at hand.
    WQAABBTreeNodeInternal* pLeft = MakeChild(&pNode->m_pLeft, iStartIdx, iMid, false);
    if (pLeft && !BuildTreeRecursive(pLeft, iStartIdx, iMid))
        return false;
    WQAABBTreeNodeInternal* pRight = MakeChild(&pNode->m_pRight, iMid + 1, iEndIdx, bSplitHolds);
    MarkGroupChildren(pNode);
    return !pRight || BuildTreeRecursive(pRight, iMid + 1, iEndIdx);
}

int WQAABBTree::SplitRange(WQAABBTreeNodeInternal* pNode, int iStartIdx, int iEndIdx, bool* pbSplitHolds)
{
    const int iAxis = pNode->m_boundingBox.GetLongestAxis();
    const double dSplit = pNode->m_boundingBox.m_center[iAxis];
    const int iMid = m_iSmallStart >= 0 ? PartitionSmallRange(iStartIdx, iEndIdx, iAxis, dSplit)
                                        : PartitionLeaves(iStartIdx, iEndIdx, iAxis, dSplit);
    // A split that holds unions the back in the order it was tested, the reverse of its slots.
    *pbSplitHolds = iMid != iStartIdx && iMid != iEndIdx;
    return *pbSplitHolds ? iMid : (iStartIdx + iEndIdx) / 2;
}

// The room of a stored group before its data, which then starts on 16 bytes.
const size_t kGroupNodeBytes = (sizeof(WQAABBTreeNodeLeafGroup) + 15) / 16 * 16;

void WQAABBTree::MarkGroupChildren(WQAABBTreeNodeInternal* pNode)
{
    // A group made here has its grid right after it; one of an override, or without kept boxes,
    // is not marked.
    const auto isGroup = [](const WQAABBTreeNode* pChild) {
        return pChild && pChild->m_cNodeType == WQ_AB_LEAFGROUP &&
               static_cast<const WQAABBTreeNodeLeafGroup*>(pChild)->m_pdItemGrid ==
                   reinterpret_cast<const double*>(reinterpret_cast<const char*>(pChild) + kGroupNodeBytes);
    };
    pNode->m_ubGroupChildren = static_cast<unsigned char>((isGroup(pNode->m_pLeft) ? 1 : 0) |
                                                          (isGroup(pNode->m_pRight) ? 2 : 0));
}

bool WQAABBTree::IsTerminalRange(int iStartIdx, int iEndIdx) const
{
    return iStartIdx == iEndIdx || (m_bUseLeafGroups && iEndIdx - iStartIdx + 1 < m_iLeafGroupLimit);
}

WQAABBTreeNodeInternal* WQAABBTree::MakeChild(WQAABBTreeNode** ppChild, int iStartIdx, int iEndIdx, bool bDescending)
{
    if (iStartIdx == iEndIdx)
    {
        *ppChild = TakeLeaf(iStartIdx);
        return nullptr;
    }
    if (IsTerminalRange(iStartIdx, iEndIdx))
    {
        *ppChild = CreateLeafGroup(iStartIdx, iEndIdx);
        return nullptr;
    }
    WQAABBTreeNodeInternal* pChild = NewStoredNode<WQAABBTreeNodeInternal>();
    // Linked at once, so that Clear finds it should a build fail.
    *ppChild = pChild;
    ComputeRecordsBoundingBox(&pChild->m_boundingBox, iStartIdx, iEndIdx, bDescending);
    return pChild;
}

WQAABBTreeNodeLeafGroup* WQAABBTree::CreateLeafGroup(int iStartIdx, int iEndIdx)
{
    const int iNumItems = iEndIdx - iStartIdx + 1;
    RVK_ASSERT(iNumItems > 1);
    // A build stores the group with its indices after it; a group asked for at any other time
    // is its own allocation.
    WQAABBTreeNodeLeafGroup* pGroup = nullptr;
    int* piStoredIndices = nullptr;
    double* pdItemGrid = nullptr;
    unsigned short* puiItemBoxes = nullptr;
    const bool bKeepBoxes = m_pBuildMemory && m_bKeepItemBoxes;
    const size_t uiGridBytes = bKeepBoxes ? 6 * sizeof(double) : 0;
    const size_t uiBoxBytes =
        bKeepBoxes ? 6 * sizeof(unsigned short) * ((static_cast<size_t>(iNumItems) + 7) & ~size_t(7)) : 0;
    if (m_pBuildMemory)
    {
        try
        {
            // Grid, boxes, indices: the boxes' rows start on 16 bytes.
            const size_t uiIndexBytes = sizeof(int) * static_cast<size_t>(iNumItems);
            char* pNode =
                static_cast<char*>(AllocateNodeMemory(kGroupNodeBytes + uiGridBytes + uiBoxBytes + uiIndexBytes));
            char* pData = pNode + kGroupNodeBytes;
            if (bKeepBoxes)
            {
                pdItemGrid = reinterpret_cast<double*>(pData);
                puiItemBoxes = reinterpret_cast<unsigned short*>(pData + uiGridBytes);
            }
            piStoredIndices = reinterpret_cast<int*>(pData + uiGridBytes + uiBoxBytes);
            pGroup = new (pNode) WQAABBTreeNodeLeafGroup;
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
    }
    else
    {
        pGroup = new (std::nothrow) WQAABBTreeNodeLeafGroup;
        if (!pGroup)
            return nullptr;
    }
    ComputeLeavesBoundingBox(&pGroup->m_boundingBox, iStartIdx, iEndIdx);
    WQIntArray& aiIndices = pGroup->m_aiIndices;
    if (piStoredIndices)
        aiIndices.SetSharedData(piStoredIndices, iNumItems);
    else
        aiIndices.Allocate(iNumItems, -1, true);
    int* piIndices = aiIndices.GetPtr();
    const bool bFromRecords = m_pBuildMemory && !m_bBuildWithLeafObjects;
    const SlotRecord* pRecord = SmallRecord(iStartIdx);
    for (int i = iStartIdx; i <= iEndIdx; i++)
    {
        if (pRecord)
            piIndices[i - iStartIdx] = static_cast<int>(pRecord[i - iStartIdx].iItem);
        else
            piIndices[i - iStartIdx] = bFromRecords ? m_buildItems.piIndex[i] : m_ppLeaves[i]->m_iIndex;
        // A build from records makes leaf objects only for single slots, never for a group's:
        // their pointers, a cache line for eight slots, are left untouched.
        if (!bFromRecords)
        {
            delete m_ppLeaves[i];
            m_ppLeaves[i] = nullptr;
        }
    }
    if (bKeepBoxes)
    {
        KeepItemBoxes(iStartIdx, iEndIdx, pGroup->m_boundingBox, piIndices, pdItemGrid, puiItemBoxes);
        pGroup->m_pdItemGrid = pdItemGrid;
        pGroup->m_puiItemBoxes = puiItemBoxes;
    }
    else
        SortGroupIndices(piIndices, iNumItems);
    // Now it only finds them sorted.
    aiIndices.Sort(true);
    return pGroup;
}

void WQAABBTree::KeepItemBoxes(int iStartIdx, int iEndIdx, const WQAABBTreeBox& groupBox, int* piIndices,
                               double* pdGrid, unsigned short* puiBoxes) const
{
    const int n = iEndIdx - iStartIdx + 1;
    const int iStride = (n + 7) & ~7;
    for (int a = 0; a < 3; a++)
    {
        const double dOrigin = groupBox.GetMin(a);
        const double dExtent = groupBox.GetMax(a) - dOrigin;
        // Below 65535 steps to the group's max, which encloses every item, so that no upper
        // bound is cut short.
        double dScale = dExtent > 0.0 ? 65000.0 / dExtent : 0.0;
        if (!(dScale < HUGE_VAL))
            dScale = 0.0;
        pdGrid[a] = dOrigin;
        pdGrid[3 + a] = dScale;
    }
    // Empty lanes: no step lies above 65535 and below 0 at once.
    for (int r = 0; r < 6; r++)
        for (int k = n; k < iStride; k++)
            puiBoxes[6 * (k & ~7) + 8 * r + (k & 7)] = r < 3 ? 65535 : 0;

    // Indices and boxes go to the places of the ascending order.
    const int kOnStack = 64;
    int aiStack[2 * kOnStack];
    std::vector<int> aiHeap;
    int* piRanks = aiStack;
    if (n > kOnStack)
    {
        aiHeap.resize(2 * static_cast<size_t>(n));
        piRanks = aiHeap.data();
    }
    RankGroupIndices(piIndices, n, piRanks);
    const SlotRecord* pRecord = SmallRecord(iStartIdx);
#if defined(WQ_AABB_WIDE_KERNELS)
    if (pRecord && KernelBytes() >= 32)
        RecordGridBoxes32(pRecord->adCenter, n, pdGrid, piRanks, puiBoxes);
    else
#endif
        KeepSlotBoxes(iStartIdx, iEndIdx, pdGrid, piRanks, puiBoxes);
    int* piCopy = piRanks + n;
    std::copy(piIndices, piIndices + n, piCopy);
    for (int k = 0; k < n; k++)
        piIndices[piRanks[k]] = piCopy[k];
}

void WQAABBTree::KeepSlotBoxes(int iStartIdx, int iEndIdx, const double* pdGrid, const int* piRanks,
                               unsigned short* puiBoxes) const
{
    const int n = iEndIdx - iStartIdx + 1;
    // The leaves' bounds as the tree reads them, a row per bound, in slot order; then in grid
    // steps.
    const int kOnStack = 64;
    double adStack[6 * kOnStack];
    unsigned short auiStack[6 * kOnStack];
    std::vector<double> adHeap;
    std::vector<unsigned short> auiHeap;
    double* pdBounds = adStack;
    unsigned short* puiBounds = auiStack;
    if (n > kOnStack)
    {
        adHeap.resize(6 * static_cast<size_t>(n));
        auiHeap.resize(6 * static_cast<size_t>(n));
        pdBounds = adHeap.data();
        puiBounds = auiHeap.data();
    }
    if (const SlotRecord* pRecord = SmallRecord(iStartIdx))
    {
        for (int k = 0; k < n; k++)
        {
            for (int a = 0; a < 3; a++)
            {
                pdBounds[a * n + k] = pRecord[k].adCenter[a] - pRecord[k].adHalfExtent[a];
                pdBounds[(3 + a) * n + k] = pRecord[k].adCenter[a] + pRecord[k].adHalfExtent[a];
            }
        }
    }
    else
    {
        for (int a = 0; a < 3; a++)
        {
            const double* pdCenter = m_buildItems.apdCenter[a] + iStartIdx;
            const double* pdHalfExtent = m_buildItems.apdHalfExtent[a] + iStartIdx;
            for (int k = 0; k < n; k++)
            {
                pdBounds[a * n + k] = pdCenter[k] - pdHalfExtent[k];
                pdBounds[(3 + a) * n + k] = pdCenter[k] + pdHalfExtent[k];
            }
        }
    }
    for (int a = 0; a < 3; a++)
    {
        GridBounds(pdBounds + a * n, n, pdGrid[a], pdGrid[3 + a], false, puiBounds + a * n);
        GridBounds(pdBounds + (3 + a) * n, n, pdGrid[a], pdGrid[3 + a], true, puiBounds + (3 + a) * n);
    }
    for (int r = 0; r < 6; r++)
    {
        for (int k = 0; k < n; k++)
        {
            const int iRank = piRanks[k];
            puiBoxes[6 * (iRank & ~7) + 8 * r + (iRank & 7)] = puiBounds[r * n + k];
        }
    }
}

const WQAABBTree::SlotRecord* WQAABBTree::SmallRecord(int iSlot) const
{
    // The record kernels load the centre, half extent and zero as one run of doubles, a record a
    // cache line.
    static_assert(offsetof(SlotRecord, adHalfExtent) == 3 * sizeof(double) &&
                      offsetof(SlotRecord, dZero) == 6 * sizeof(double) && sizeof(SlotRecord) == 64,
                  "a record's centre, half extent and zero follow one another in one cache line");
    if (m_iSmallStart < 0 || iSlot < m_iSmallStart || iSlot - m_iSmallStart >= kSmallRangeSlots)
        return nullptr;
    return m_pSmallRecords + (iSlot - m_iSmallStart);
}

bool WQAABBTree::BuildSmallRange(WQAABBTreeNodeInternal* pNode, int iStartIdx, int iEndIdx)
{
    const WQAABBTreeBuildItems& items = m_buildItems;
    for (int i = iStartIdx; i <= iEndIdx; i++)
    {
        SlotRecord& record = m_pSmallRecords[i - iStartIdx];
        for (int a = 0; a < 3; a++)
        {
            record.adCenter[a] = items.apdCenter[a][i];
            record.adHalfExtent[a] = items.apdHalfExtent[a][i];
        }
        record.dZero = 0.0;
        record.iItem = items.piIndex[i];
    }
    m_iSmallStart = iStartIdx;
    // Three levels at a time, level by level: below a node that says so, the nodes of the next
    // three levels that split further lie together, about a kilobyte, and a query asks for them
    // at once; the leaves and groups among them follow. The ranges are apart, so the order in
    // which they are split and made changes nothing but where the nodes lie.
    struct Range
    {
        WQAABBTreeNodeInternal* pNode;
        int iStart;
        int iEnd;
        int iLevel;
    };
    struct Child
    {
        WQAABBTreeNode** ppChild;
        int iStart;
        int iEnd;
        bool bDescending;
    };
    const int kBlockLevels = 3;
    static_assert(((2 << kBlockLevels) - 2) * ((sizeof(WQAABBTreeNodeInternal) + 15) / 16 * 16) <=
                      WQAABBTreeNodeInternal::kBlockBytes,
                  "a block's nodes fit the room a query asks for");
    std::vector<Range> aRoots(1, Range{pNode, iStartIdx, iEndIdx, 0});
    std::vector<Range> aLevels;
    std::vector<Child> aTerminals;
    for (size_t c = 0; c < aRoots.size(); c++)
    {
        aLevels.assign(1, Range{aRoots[c].pNode, aRoots[c].iStart, aRoots[c].iEnd, 0});
        aTerminals.clear();
        for (size_t r = 0; r < aLevels.size(); r++)
        {
            const Range range = aLevels[r];
            bool bSplitHolds = false;
            const int iMid = SplitRange(range.pNode, range.iStart, range.iEnd, &bSplitHolds);
            // The back of a split that holds is unioned in the order it was tested (see SplitRange).
            const Child aChildren[2] = {{&range.pNode->m_pLeft, range.iStart, iMid, false},
                                           {&range.pNode->m_pRight, iMid + 1, range.iEnd, bSplitHolds}};
            for (const Child& child : aChildren)
            {
                if (IsTerminalRange(child.iStart, child.iEnd))
                {
                    aTerminals.push_back(child);
                    continue;
                }
                WQAABBTreeNodeInternal* pChild = MakeChild(child.ppChild, child.iStart, child.iEnd, child.bDescending);
                const Range next{pChild, child.iStart, child.iEnd, range.iLevel + 1};
                (next.iLevel < kBlockLevels ? aLevels : aRoots).push_back(next);
            }
        }
        for (const Child& terminal : aTerminals)
            MakeChild(terminal.ppChild, terminal.iStart, terminal.iEnd, terminal.bDescending);
        for (const Range& range : aLevels)
            MarkGroupChildren(range.pNode);
        // The block starts with the first child that splits further, if any (a group that could
        // not be made is null).
        WQAABBTreeNodeInternal* pRoot = aLevels[0].pNode;
        const auto splits = [](const WQAABBTreeNode* pChild) {
            return pChild && pChild->m_cNodeType == WQ_AB_INTERNAL;
        };
        if (splits(pRoot->m_pLeft))
            pRoot->m_ubGroupChildren |= 4;
        else if (splits(pRoot->m_pRight))
            pRoot->m_ubGroupChildren |= 8;
    }
    m_iSmallStart = -1;
    return true;
}

void WQAABBTree::ComputeSmallBoundingBox(WQAABBTreeBox* pBox, int iStartIdx, int iEndIdx) const
{
    const SlotRecord* pRecord = SmallRecord(iStartIdx);
    const int n = iEndIdx - iStartIdx + 1;
    LeafBounds bounds;
#if defined(WQ_AABB_WIDE_KERNELS)
    if (KernelBytes() >= 32)
    {
        RecordBounds32(pRecord->adCenter, n, bounds.adMin, bounds.adMax);
        bounds.GetBox(pBox);
        return;
    }
    // minpd and maxpd keep their second operand on a tie or a NaN, as LeafBounds does. The loads
    // from the z centre and the z half extent take one more lane each, which is not used.
    __m128d vMinXY = _mm_set1_pd(HUGE_VAL), vMinZ = vMinXY;
    __m128d vMaxXY = _mm_set1_pd(-HUGE_VAL), vMaxZ = vMaxXY;
    for (int i = 0; i < n; i++)
    {
        const __m128d vCXY = _mm_loadu_pd(pRecord[i].adCenter);
        const __m128d vCZ = _mm_loadu_pd(pRecord[i].adCenter + 2);
        const __m128d vHXY = _mm_loadu_pd(pRecord[i].adHalfExtent);
        const __m128d vHZ = _mm_loadu_pd(pRecord[i].adHalfExtent + 2);
        vMinXY = _mm_min_pd(_mm_sub_pd(vCXY, vHXY), vMinXY);
        vMinZ = _mm_min_pd(_mm_sub_pd(vCZ, vHZ), vMinZ);
        vMaxXY = _mm_max_pd(_mm_add_pd(vCXY, vHXY), vMaxXY);
        vMaxZ = _mm_max_pd(_mm_add_pd(vCZ, vHZ), vMaxZ);
    }
    _mm_storeu_pd(bounds.adMin, vMinXY);
    _mm_storel_pd(bounds.adMin + 2, vMinZ);
    _mm_storeu_pd(bounds.adMax, vMaxXY);
    _mm_storel_pd(bounds.adMax + 2, vMaxZ);
#else
    for (int i = 0; i < n; i++)
        for (int a = 0; a < 3; a++)
            bounds.Add(a, pRecord[i].adCenter[a], pRecord[i].adHalfExtent[a]);
#endif
    bounds.GetBox(pBox);
}

// PartitionLeaves over the copy of a small range.
int WQAABBTree::PartitionSmallRange(int iStartIdx, int iEndIdx, int iAxis, double dSplit)
{
    const RecordSlots<SlotRecord> slots{m_pSmallRecords, m_iSmallStart};
    // Flags for the range's slots only: the copy holds no others.
    for (int w = iStartIdx >> 6; w <= (iEndIdx >> 6); w++)
    {
        const int iFrom = std::max(w << 6, iStartIdx);
        const int iTo = std::min((w << 6) + 63, iEndIdx);
        FlagWord uiBits = 0;
        for (int i = iFrom; i <= iTo; i++)
            uiBits |= FlagWord(slots.At(i).adCenter[iAxis] < dSplit) << (i & 63);
        m_puiSplitFlags[w] = uiBits;
    }
    static_assert(kSmallRangeSlots / 2 + 1 <= kSmallSplitPairs, "a split of a small range saves few records");
    return SplitRecords(m_puiSplitFlags, iStartIdx, iEndIdx, slots, m_pSavedRecords);
}

//--------------------------------------------------------------------------------------------------
// WQAABBTree: measures
//--------------------------------------------------------------------------------------------------

bool WQAABBTree::GetBoundingBox(WQBoundingBox* pBox) const
{
    RVK_ASSERT(pBox);
    if (!m_pRoot)
        return false;
    m_pRoot->m_boundingBox.GetBoundingBox(pBox);
    return true;
}

int WQAABBTree::ComputeSizeRecursive(const WQAABBTreeNode* pNode) const
{
    int iSize = NodeSizeInBytes(pNode);
    if (pNode->m_cNodeType == WQ_AB_INTERNAL)
    {
        const WQAABBTreeNodeInternal* pInternal = static_cast<const WQAABBTreeNodeInternal*>(pNode);
        iSize += ComputeSizeRecursive(pInternal->m_pLeft) + ComputeSizeRecursive(pInternal->m_pRight);
    }
    return iSize;
}

int WQAABBTree::GetTreeSizeInBytes() const
{
    return m_pRoot ? ComputeSizeRecursive(m_pRoot) : 0;
}

int WQAABBTree::ComputeHeights(const WQAABBTreeNode* pNode, int iDepth, int* piMin, int* piMax) const
{
    RVK_ASSERT(pNode);
    if (pNode->m_cNodeType == WQ_AB_INTERNAL)
    {
        const WQAABBTreeNodeInternal* pInternal = static_cast<const WQAABBTreeNodeInternal*>(pNode);
        return ComputeHeights(pInternal->m_pLeft, iDepth + 1, piMin, piMax) +
               ComputeHeights(pInternal->m_pRight, iDepth + 1, piMin, piMax);
    }
    if (iDepth < *piMin)
        *piMin = iDepth;
    if (iDepth > *piMax)
        *piMax = iDepth;
    return iDepth;
}

WQString WQAABBTree::GetStatistics() const
{
    WQString text = WQString::Format("Tree size: %d\n", GetTreeSizeInBytes());
    text += WQString::Format("Num leaves: %d\n", m_iNumLeaves);

    int iMin = 2147483647;
    int iMax = -1;
    const int iSum = ComputeHeights(m_pRoot, 1, &iMin, &iMax);
    const int iAvg = m_iNumLeaves > 0 ? iSum / m_iNumLeaves : 0;
    const int iIdeal = static_cast<int>(std::ceil(std::log(static_cast<float>(m_iNumLeaves)) / std::log(2.0f)));
    text += WQString::Format("Tree height: Min: %d - Max: %d - Avg: %d - Ideal: %d\n", iMin, iMax, iAvg, iIdeal);

    WQBoundingBox box;
    GetBoundingBox(&box);
    text += WQString::Format("Bounding box: %g %g %g -> %g %g %g", box.GetMin().x, box.GetMin().y, box.GetMin().z,
                             box.GetMax().x, box.GetMax().y, box.GetMax().z);
    return text;
}

//--------------------------------------------------------------------------------------------------
// WQAABBTree: queries
//--------------------------------------------------------------------------------------------------

bool WQAABBTree::Intersect(const WQAABBTreeBox& a, const WQAABBTreeBox& b, const WQMatrix4& b2a)
{
    m_iNumBoxBoxTests++;
    return a.OverlapsTransformed(b, b2a);
}

bool WQAABBTree::IntersectLeaves(const WQAABBTreeNodeLeaf* pA, const WQAABBTreeNodeLeaf* pB, const WQMatrix4& b2a,
                                 WQVectorArray* /*paLines*/)
{
    RVK_ASSERT(Intersect(pA->m_boundingBox, pB->m_boundingBox, b2a));
    return true;
}

bool WQAABBTree::IntersectBoxLeaf(const WQAABBTreeBox& box, const WQAABBTreeNodeLeaf* pLeaf,
                                  const WQMatrix4& transform)
{
    return Intersect(box, pLeaf->m_boundingBox, transform);
}

void WQAABBTree::FindLeavesRecursive(const WQVector& point, const WQAABBTreeNode* pNode,
                                     WQAABBTreeNodeList* pNodes) const
{
    RVK_ASSERT(pNode->m_boundingBox.PointInBox(point));
    RVK_ASSERT(pNode->m_cNodeType != WQ_AB_UNDEFINED);
    if (pNode->IsTerminal())
    {
        pNodes->Add(const_cast<WQAABBTreeNode*>(pNode));
        return;
    }
    RVK_ASSERT(pNode->m_cNodeType == WQ_AB_INTERNAL);
    const WQAABBTreeNodeInternal* pIntNode = static_cast<const WQAABBTreeNodeInternal*>(pNode);
    RVK_ASSERT(pIntNode->m_pLeft && pIntNode->m_pRight);
    if (pIntNode->m_pLeft->m_boundingBox.PointInBox(point))
        FindLeavesRecursive(point, pIntNode->m_pLeft, pNodes);
    if (pIntNode->m_pRight->m_boundingBox.PointInBox(point))
        FindLeavesRecursive(point, pIntNode->m_pRight, pNodes);
}

bool WQAABBTree::FindLeaves(const WQVector& point, WQAABBTreeNodeList* pNodes) const
{
    RVK_ASSERT(pNodes);
    if (!m_pRoot)
        return false;
    // The root's test refuses a point with a NaN coordinate, as every box's does.
    if (m_pRoot->m_boundingBox.PointInBox(point))
        FindLeavesRecursive(point, m_pRoot, pNodes);
    return pNodes->GetSize() > 0;
}

namespace {

bool IsLeaf(const WQAABBTreeNode* pNode)
{
    return pNode->m_cNodeType == WQ_AB_LEAF;
}

const WQAABBTreeNodeLeaf* AsLeaf(const WQAABBTreeNode* pNode)
{
    return static_cast<const WQAABBTreeNodeLeaf*>(pNode);
}

const WQAABBTreeNodeInternal* AsInternal(const WQAABBTreeNode* pNode)
{
    return static_cast<const WQAABBTreeNodeInternal*>(pNode);
}

// b2a carries the other tree's coordinates into this tree's frame (the other's matrix first,
// then the inverse of this one's), a2b the reverse. False when a matrix cannot be inverted.
bool PlacementMatrices(const WQMatrix4& thisMatrix, const WQMatrix4& otherMatrix, WQMatrix4* pB2A, WQMatrix4* pA2B)
{
    WQMatrix4 thisInverse, otherInverse;
    if (!thisMatrix.Invert(&thisInverse) || !otherMatrix.Invert(&otherInverse))
        return false;
    *pB2A = thisInverse * otherMatrix;
    *pA2B = otherInverse * thisMatrix;
    return true;
}

// Into A unless it is terminal, or B is internal and larger.
bool DescendIntoA(const WQAABBTreeNode* pA, const WQAABBTreeNode* pB)
{
    return !pA->IsTerminal() &&
           (pB->IsTerminal() || !(pB->m_boundingBox.GetMaxExtent() > pA->m_boundingBox.GetMaxExtent()));
}

}  // namespace

bool WQAABBTree::PassesBoxLeafTests(const WQAABBTreeNode* pA, const WQAABBTreeNode* pB, const WQMatrix4& b2a,
                                    const WQMatrix4& a2b)
{
    if (IsLeaf(pB))
    {
        m_iNumBoxLeafTests++;
        if (!IntersectBoxLeaf(pA->m_boundingBox, AsLeaf(pB), b2a))
            return false;
    }
    if (IsLeaf(pA))
    {
        m_iNumBoxLeafTests++;
        if (!IntersectBoxLeaf(pB->m_boundingBox, AsLeaf(pA), a2b))
            return false;
    }
    return true;
}

// Both descents stop at terminal nodes; a pair of leaves gets the exact test, a pair with a
// group only the box test (the group's own leaves no longer exist).
bool WQAABBTree::IntersectNodes(const WQAABBTreeNode* pA, const WQAABBTreeNode* pB, const WQMatrix4& b2a,
                                const WQMatrix4& a2b, WQAABBTreeNodeList* pThisLeaves,
                                WQAABBTreeNodeList* pOtherLeaves)
{
    if (!Intersect(pA->m_boundingBox, pB->m_boundingBox, b2a))
        return false;
    if (pA->IsTerminal() && pB->IsTerminal())
    {
        m_iNumLeafLeafTests++;
        if (IsLeaf(pA) && IsLeaf(pB) && !IntersectLeaves(AsLeaf(pA), AsLeaf(pB), b2a, nullptr))
            return false;
        pThisLeaves->Add(const_cast<WQAABBTreeNode*>(pA));
        pOtherLeaves->Add(const_cast<WQAABBTreeNode*>(pB));
        return true;
    }
    if (!PassesBoxLeafTests(pA, pB, b2a, a2b))
        return false;
    if (DescendIntoA(pA, pB))
    {
        const bool bLeft = IntersectNodes(AsInternal(pA)->m_pLeft, pB, b2a, a2b, pThisLeaves, pOtherLeaves);
        const bool bRight = IntersectNodes(AsInternal(pA)->m_pRight, pB, b2a, a2b, pThisLeaves, pOtherLeaves);
        return bLeft || bRight;
    }
    const bool bLeft = IntersectNodes(pA, AsInternal(pB)->m_pLeft, b2a, a2b, pThisLeaves, pOtherLeaves);
    const bool bRight = IntersectNodes(pA, AsInternal(pB)->m_pRight, b2a, a2b, pThisLeaves, pOtherLeaves);
    return bLeft || bRight;
}

bool WQAABBTree::IntersectNodesAny(const WQAABBTreeNode* pA, const WQAABBTreeNode* pB, const WQMatrix4& b2a,
                                   const WQMatrix4& a2b)
{
    if (!Intersect(pA->m_boundingBox, pB->m_boundingBox, b2a))
        return false;
    if (pA->IsTerminal() && pB->IsTerminal())
    {
        m_iNumLeafLeafTests++;
        return !(IsLeaf(pA) && IsLeaf(pB)) || IntersectLeaves(AsLeaf(pA), AsLeaf(pB), b2a, nullptr);
    }
    if (!PassesBoxLeafTests(pA, pB, b2a, a2b))
        return false;
    if (DescendIntoA(pA, pB))
        return IntersectNodesAny(AsInternal(pA)->m_pLeft, pB, b2a, a2b) ||
               IntersectNodesAny(AsInternal(pA)->m_pRight, pB, b2a, a2b);
    return IntersectNodesAny(pA, AsInternal(pB)->m_pLeft, b2a, a2b) ||
           IntersectNodesAny(pA, AsInternal(pB)->m_pRight, b2a, a2b);
}

bool WQAABBTree::IntersectTree(const WQAABBTree& other, const WQMatrix4& thisMatrix, const WQMatrix4& otherMatrix,
                               WQAABBTreeNodeList* pThisLeaves, WQAABBTreeNodeList* pOtherLeaves)
{
    RVK_ASSERT(pThisLeaves && pOtherLeaves);
    WQMatrix4 b2a, a2b;
    if (!PlacementMatrices(thisMatrix, otherMatrix, &b2a, &a2b) || !m_pRoot || !other.m_pRoot)
        return false;
    return IntersectNodes(m_pRoot, other.m_pRoot, b2a, a2b, pThisLeaves, pOtherLeaves);
}

bool WQAABBTree::IntersectTreeAny(const WQAABBTree& other, const WQMatrix4& thisMatrix, const WQMatrix4& otherMatrix)
{
    WQMatrix4 b2a, a2b;
    if (!PlacementMatrices(thisMatrix, otherMatrix, &b2a, &a2b) || !m_pRoot || !other.m_pRoot)
        return false;
    return IntersectNodesAny(m_pRoot, other.m_pRoot, b2a, a2b);
}

bool WQAABBTree::IntersectLeafLines(const WQAABBTreeNodeLeaf* pA, const WQAABBTreeNodeLeaf* pB,
                                    const WQMatrix4& matrixA, const WQMatrix4& matrixB, WQVectorArray* paLines)
{
    RVK_ASSERT(paLines);
    WQMatrix4 inverseA;
    if (!matrixA.Invert(&inverseA))
        return false;
    if (!IntersectLeaves(pA, pB, inverseA * matrixB, paLines))
        return false;
    if (paLines->GetNumItems() > 0)
        paLines->Transform(matrixA, 0, 0);
    return true;
}

bool WQAABBTree::IntersectLeafPairs(const WQAABBTreeNodeList& leavesA, const WQAABBTreeNodeList& leavesB,
                                    const WQMatrix4& matrixA, const WQMatrix4& matrixB, WQVectorArray* paLines)
{
    RVK_ASSERT(paLines);
    if (leavesA.GetSize() != leavesB.GetSize())
        return false;
    for (int i = 0; i < leavesA.GetSize(); i++)
    {
        if (!IsLeaf(leavesA[i]) || !IsLeaf(leavesB[i]))
            continue;
        WQVectorArray lines;
        if (IntersectLeafLines(AsLeaf(leavesA[i]), AsLeaf(leavesB[i]), matrixA, matrixB, &lines) &&
            lines.GetNumItems() > 0)
            paLines->Append(lines);
    }
    return paLines->GetNumItems() > 0;
}

void WQAABBTree::CollectTerminals(const WQAABBTreeNode* pNode, WQAABBTreeNodeList* pNodes) const
{
    if (!pNode)
        return;
    if (pNode->IsTerminal())
    {
        pNodes->Add(const_cast<WQAABBTreeNode*>(pNode));
        return;
    }
    CollectTerminals(AsInternal(pNode)->m_pLeft, pNodes);
    CollectTerminals(AsInternal(pNode)->m_pRight, pNodes);
}

bool WQAABBTree::IntersectAllLeaves(const WQAABBTree& other, const WQMatrix4& thisMatrix,
                                    const WQMatrix4& otherMatrix, WQAABBTreeNodeList* pThisLeaves,
                                    WQAABBTreeNodeList* pOtherLeaves)
{
    RVK_ASSERT(pThisLeaves && pOtherLeaves);
    WQMatrix4 thisInverse;
    if (!thisMatrix.Invert(&thisInverse))
        return false;
    const WQMatrix4 b2a = thisInverse * otherMatrix;

    // The leaves left in the leaf arrays (slot order), then the groups that replaced the others.
    auto terminals = [](const WQAABBTree& tree, WQAABBTreeNodeList* pList) {
        for (int i = 0; i < tree.m_iNumLeaves; i++)
            if (tree.m_ppLeaves[i])
                pList->Add(tree.m_ppLeaves[i]);
        WQAABBTreeNodeList all;
        tree.CollectTerminals(tree.m_pRoot, &all);
        for (int i = 0; i < all.GetSize(); i++)
            if (all[i]->m_cNodeType == WQ_AB_LEAFGROUP)
                pList->Add(all[i]);
    };
    WQAABBTreeNodeList thisNodes, otherNodes;
    terminals(*this, &thisNodes);
    terminals(other, &otherNodes);

    bool bFound = false;
    for (int i = 0; i < thisNodes.GetSize(); i++)
    {
        for (int j = 0; j < otherNodes.GetSize(); j++)
        {
            m_iNumLeafLeafTests++;
            const WQAABBTreeNode* pA = thisNodes[i];
            const WQAABBTreeNode* pB = otherNodes[j];
            // The exact test presumes overlapping boxes.
            if (!Intersect(pA->m_boundingBox, pB->m_boundingBox, b2a))
                continue;
            if (IsLeaf(pA) && IsLeaf(pB) && !IntersectLeaves(AsLeaf(pA), AsLeaf(pB), b2a, nullptr))
                continue;
            pThisLeaves->Add(const_cast<WQAABBTreeNode*>(pA));
            pOtherLeaves->Add(const_cast<WQAABBTreeNode*>(pB));
            bFound = true;
        }
    }
    return bFound;
}
