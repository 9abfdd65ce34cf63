/*
 * Implements the bulk operations of the double and float vector arrays: filling, growing,
 * searching, transforming and interpolating. Both arrays share a template base, whose float and
 * double setters meet in SetTriplets, where overlap, growth and conversion are handled. The float
 * array takes over double vectors by passing them to that path as plain triplets. Operations work
 * on m_pData up to m_iNumItems, while m_iNumAllocated tells when the buffer has to be replaced.
 * Methods taking a run differ in which counts mean "up to the end", so check each one before
 * passing 0 or -1.
 */
#include "WQOVectorArray.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "WQOFloatArray.h"
#include "WQOSort.h"

namespace {

// True when the byte ranges [p, p + nP) and [q, q + nQ) overlap.
bool Overlaps(const void* p, std::size_t nP, const void* q, std::size_t nQ)
{
    // Integers are compared because ordering pointers into unrelated buffers is not defined by the
    // language. Ranges that only touch do not overlap, and a null pointer overlaps nothing.
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t b = reinterpret_cast<std::uintptr_t>(q);
    return p && q && a < b + nQ && b < a + nP;
}

}  // namespace

//==================================================================================================
// WQTypedVectorArray
//==================================================================================================

template <class D, class Tr>
void WQTypedVectorArray<D, Tr>::Set(int iIndex, Component x, Component y, Component z)
{
    RVK_ASSERT(iIndex >= 0);
    RVK_ASSERT(iIndex < m_iNumItems);
    m_pData[iIndex].Set(x, y, z);
}

template <class D, class Tr>
void WQTypedVectorArray<D, Tr>::SetFloatData(const float* pfData, int iNumItems, int iStartDstIndex)
{
    SetTriplets(pfData, iNumItems, iStartDstIndex);
}

template <class D, class Tr>
void WQTypedVectorArray<D, Tr>::SetDoubleData(const double* pdData, int iNumItems, int iStartDstIndex)
{
    SetTriplets(pdData, iNumItems, iStartDstIndex);
}

// Item i is built from values 3i, 3i + 1 and 3i + 2 of the source, each cast to the array's
// component type. The buffer grows when the run ends behind the allocation.
template <class D, class Tr>
template <typename T>
void WQTypedVectorArray<D, Tr>::SetTriplets(const T* pfData, int iNumItems, int iStartDstIndex)
{
    RVK_ASSERT(pfData);
    RVK_ASSERT(iNumItems >= 0);
    RVK_ASSERT(iStartDstIndex >= 0);
    // Summed in 64 bits, because two valid ints can exceed the int range; the check below makes
    // the later casts back to int lossless.
    const std::int64_t iEnd = static_cast<std::int64_t>(iStartDstIndex) + iNumItems;
    WQ_ASSERT_TEXT(iEnd <= INT32_MAX, "iStartDstIndex + iNumItems <= INT32_MAX");

    // A source inside this array's buffer would be freed by the growth or overwritten
    // before it is read: take it apart first.
    std::vector<T> source;
    const std::size_t nSourceBytes = sizeof(T) * 3 * static_cast<std::size_t>(iNumItems);
    // The test covers the whole allocation, not just the items in use, since a growth replaces the
    // entire buffer.
    if (Overlaps(pfData, nSourceBytes, m_pData, sizeof(Item) * static_cast<std::size_t>(m_iNumAllocated)))
    {
        source.assign(pfData, pfData + 3 * static_cast<std::size_t>(iNumItems));
        pfData = source.data();
    }

    if (iEnd > m_iNumAllocated)
        this->Resize(static_cast<int>(iEnd), m_iGrowBy, false);
    for (int i = 0; i < iNumItems; i++)
    {
        const T* p = pfData + 3 * static_cast<std::size_t>(i);
        m_pData[iStartDstIndex + i].Set(static_cast<Component>(p[0]), static_cast<Component>(p[1]),
                                        static_cast<Component>(p[2]));
    }
    // The count only goes up: writing 2 items at index 4 of 10 leaves 10, writing them at index 9
    // makes it 11.
    m_iNumItems = std::max(m_iNumItems, static_cast<int>(iEnd));
}

// Returns the last index of the run, inclusive, so callers loop with <=. In an array of 10, start
// 3 with count 4 gives 6, and a count below 1 gives 9. An empty array with start 0 gives -1, and
// the caller's loop does not run.
template <class D, class Tr>
int WQTypedVectorArray<D, Tr>::GetRunEnd(int iStartIdx, int iNumItems) const
{
    const std::int64_t iEndIdx =
        iNumItems < 1 ? m_iNumItems - 1 : static_cast<std::int64_t>(iStartIdx) + iNumItems - 1;
    RVK_ASSERT(iEndIdx < m_iNumItems);
    RVK_ASSERT(iStartIdx >= 0);
    return static_cast<int>(iEndIdx);
}

template <class D, class Tr>
void WQTypedVectorArray<D, Tr>::Transform(const WQMatrix4& mat, int iStartIdx, int iNumItems)
{
    const int iEndIdx = GetRunEnd(iStartIdx, iNumItems);
    for (int i = iStartIdx; i <= iEndIdx; i++)
        m_pData[i].Transform(mat);
}

// The template bodies live in this source file, so other units can link only against the
// instantiations named here. Another element type needs its own line, placed behind the
// definitions.
template class WQTypedVectorArray<WQVectorArray, WQVectorArrayTraits>;
template class WQTypedVectorArray<WQVectorFloatArray, WQVectorFloatArrayTraits>;

//==================================================================================================
// WQVectorArray
//==================================================================================================

void WQVectorArray::Add(const WQVector* pData, int iNumItems)
{
    // Add never grows the buffer; the room must be there already, which Append sees to before
    // calling it.
    RVK_ASSERT((m_iNumItems + iNumItems) <= m_iNumAllocated);
    RVK_ASSERT(iNumItems >= 0);
    if (iNumItems == 0)
        return;
    RVK_ASSERT(pData);
    // The overlap decides the copy direction: a source starting in front of pDst and reaching into
    // it must be copied from the back, or its tail would be overwritten before it is read. A
    // source equal to pDst is already in place and only the count grows.
    WQVector* pDst = m_pData + m_iNumItems;
    // The source may be part of this buffer, in front of the destination.
    if (pData < pDst)
        std::copy_backward(pData, pData + iNumItems, pDst + iNumItems);
    else if (pData != pDst)
        std::copy(pData, pData + iNumItems, pDst);
    m_iNumItems += iNumItems;
}

// Grows by a spare step beyond the need, so that a series of appends does not reallocate each
// time. Without growth the buffer stays put, and a source inside it can go straight to Add.
void WQVectorArray::Append(const WQVector* pData, int iNumItems)
{
    // Appending may replace the buffer, which must not happen to data shared with someone else.
    RVK_ASSERT(!m_bSharedData);
    if (m_iNumItems + iNumItems > m_iNumAllocated)
    {
        if (IsOwnItem(pData))
        {
            // The growth frees the buffer the source lives in.
            const std::vector<WQVector> source(pData, pData + iNumItems);
            Resize(m_iNumItems + iNumItems + GetGrowStep(), m_iGrowBy, false);
            Add(source.data(), iNumItems);
            return;
        }
        Resize(m_iNumItems + iNumItems + GetGrowStep(), m_iGrowBy, false);
    }
    Add(pData, iNumItems);
}

void WQVectorArray::Reverse()
{
    if (m_iNumItems < 2)
        return;
    RVK_ASSERT(m_pData);
    std::reverse(m_pData, m_pData + m_iNumItems);
}

// Sorts indices and leaves the items in place. The caller owns the result and releases it with
// delete[]; null comes back when nothing is allocated.
int* WQVectorArray::CreateSortedIndices(const int* piSortOrder) const
{
    RVK_ASSERT(m_pData);
    static const int s_aiDefaultOrder[3] = {0, 1, 2};
    if (!piSortOrder)
        piSortOrder = s_aiDefaultOrder;
    if (m_iNumAllocated < 1)
        return nullptr;
    // Sized by the allocation, but the sort is given only m_iNumItems entries, so do not read past
    // the count. The unique_ptr frees the array if the sort throws; release hands it to the
    // caller.
    std::unique_ptr<int[]> piIndices(new int[m_iNumAllocated]);
    WQSortIndices(m_pData, piIndices.get(), m_iNumItems, piSortOrder);
    return piIndices.release();
}

// To visit all matches, pass the last result plus one as the next start; a start at or behind the
// count simply gives -1.
int WQVectorArray::Find(const WQVector& vec, bool bExactMatch, int iStartIndex) const
{
    if (!m_pData)
        return -1;
    RVK_ASSERT(iStartIndex >= 0);
    for (int i = iStartIndex; i < m_iNumItems; i++)
    {
        if (bExactMatch ? m_pData[i] == vec : m_pData[i].Equals(vec))
            return i;
    }
    return -1;
}

int WQVectorArray::FindUndefined(int iStartIndex) const
{
    if (!m_pData)
        return -1;
    RVK_ASSERT(iStartIndex >= 0);
    for (int i = iStartIndex; i < m_iNumItems; i++)
    {
        if (m_pData[i].IsUndefined())
            return i;
    }
    return -1;
}

void WQVectorArray::Offset(double dX, double dY, double dZ, bool bSkipUndefined)
{
    for (int i = 0; i < m_iNumItems; i++)
    {
        WQVector& v = m_pData[i];
        // Skipping keeps the undefined marker as it is; arithmetic on it would alter the value
        // that IsUndefined looks at.
        if (bSkipUndefined && v.IsUndefined())
            continue;
        v.x += dX;
        v.y += dY;
        v.z += dZ;
    }
}

void WQVectorArray::ScaleComponents(double dX, double dY, double dZ, bool bSkipUndefined)
{
    for (int i = 0; i < m_iNumItems; i++)
    {
        WQVector& v = m_pData[i];
        if (bSkipUndefined && v.IsUndefined())
            continue;
        v.x *= dX;
        v.y *= dY;
        v.z *= dZ;
    }
}

void WQVectorArray::Scale(double dFactor, bool bSkipUndefined)
{
    // Forwards one factor for all three axes, so the rule for undefined items is kept in one
    // place.
    ScaleComponents(dFactor, dFactor, dFactor, bSkipUndefined);
}

WQVector WQVectorArray::GetSum(int iStartIndex, int iNumItems, bool bCheckUndefined) const
{
    // Has to come before the index check, since no start index is valid in an empty array.
    if (m_iNumItems == 0)
        return WQ_ZERO_VECTOR;
    RVK_ASSERT(iStartIndex >= 0 && iStartIndex < m_iNumItems);
    // Only a negative count means the rest of the array here; 0 is an empty run whose sum is zero.
    // GetRunEnd, in contrast, takes 0 as the rest.
    if (iNumItems < 0)
        iNumItems = m_iNumItems - iStartIndex;
    WQ_ASSERT_TEXT(iNumItems <= m_iNumItems - iStartIndex, "iStartIndex + iNumItems <= m_iNumItems");
    WQVector sum(0.0, 0.0, 0.0);
    for (int i = iStartIndex; i < iStartIndex + iNumItems; i++)
    {
        // A single undefined item makes the whole sum undefined when the check is asked for.
        if (bCheckUndefined && m_pData[i].IsUndefined())
            return WQ_UNDEFINED_VECTOR;
        sum += m_pData[i];
    }
    return sum;
}

WQVector WQVectorArray::GetMean(int iStartIndex, int iNumItems) const
{
    if (m_iNumItems == 0)
        return WQ_ZERO_VECTOR;
    RVK_ASSERT(iStartIndex >= 0 && iStartIndex < m_iNumItems);
    // The count is resolved here and not left to GetSum because it is also the divisor: start 4 in
    // 10 items with -1 divides by 6.
    if (iNumItems < 0)
        iNumItems = m_iNumItems - iStartIndex;
    // An empty run would otherwise divide by zero.
    if (iNumItems == 0)
        return WQ_ZERO_VECTOR;
    return GetSum(iStartIndex, iNumItems, false) / static_cast<double>(iNumItems);
}

void WQVectorArray::TransformDirections(const WQMatrix4& mat, int iStartIdx, int iNumItems)
{
    const int iEndIdx = GetRunEnd(iStartIdx, iNumItems);
    for (int i = iStartIdx; i <= iEndIdx; i++)
        m_pData[i].TransformVector(mat);
}

void WQVectorArray::SetComponent(int iComponent, const WQFloatArray& afValues, int iNumItemsToCopy,
                                 int iStartDstIndex, int iStartSrcIndex)
{
    RVK_ASSERT(iComponent == 0 || iComponent == 1 || iComponent == 2);
    RVK_ASSERT(iNumItemsToCopy >= -1);
    RVK_ASSERT(iNumItemsToCopy <= afValues.GetNumItems() - iStartSrcIndex);
    RVK_ASSERT(iStartDstIndex >= 0);
    RVK_ASSERT(iStartDstIndex < m_iNumItems);
    RVK_ASSERT(iStartSrcIndex >= 0);
    RVK_ASSERT(iStartSrcIndex < afValues.GetNumItems());
    // -1 takes the source from iStartSrcIndex to its end. The check above lets -1 through and
    // refuses counts beyond that end.
    if (iNumItemsToCopy == -1)
        iNumItemsToCopy = afValues.GetNumItems() - iStartSrcIndex;
    RVK_ASSERT(iNumItemsToCopy >= 0 && iNumItemsToCopy <= afValues.GetNumItems());
    // Never grows: the run is cut at the count.
    if (iNumItemsToCopy > m_iNumItems - iStartDstIndex)
        iNumItemsToCopy = m_iNumItems - iStartDstIndex;
    // With 5 vectors, a start of 3 and 4 values, the cut above leaves 2 values to copy. The other
    // two components of each vector stay unchanged.
    const float* pfSrc = afValues.GetPtr() + iStartSrcIndex;
    for (int i = 0; i < iNumItemsToCopy; i++)
        m_pData[iStartDstIndex + i][iComponent] = pfSrc[i];
}

// Blends item by item: dT 0 gives aValues0, 1 gives aValues1, and 2 and 6 at 0.25 give 3. dT is
// not clamped, so values outside 0..1 extrapolate.
void WQVectorArray::Interpolate(const WQVectorArray& aValues0, const WQVectorArray& aValues1, double dT,
                                bool bUndefinedAware, bool bResize)
{
    RVK_ASSERT(aValues0.GetNumItems() == aValues1.GetNumItems());
    const int iNumItems = aValues0.GetNumItems();
    RVK_ASSERT(iNumItems >= 0);
    if (bResize)
    {
        if (iNumItems == 0)
        {
            Free();
            return;
        }
        Resize(iNumItems, -1, true);
    }
    // Without bResize this array must already have the length of the inputs.
    RVK_ASSERT(iNumItems == GetNumItems());
    for (int i = 0; i < iNumItems; i++)
    {
        // Both inputs are read before slot i is written, so with bResize false this array may
        // itself be one of them.
        const WQVector a = aValues0.m_pData[i];
        const WQVector b = aValues1.m_pData[i];
        if (bUndefinedAware && (a.IsUndefined() || b.IsUndefined()))
        {
            m_pData[i] = WQ_UNDEFINED_VECTOR;
            continue;
        }
        m_pData[i].Set(a.x + (b.x - a.x) * dT, a.y + (b.y - a.y) * dT, a.z + (b.z - a.z) * dT);
    }
}

WQVectorArray WQMakeVectorArray(const WQVector& vec)
{
    WQVectorArray aValues;
    aValues.Append(vec);
    return aValues;
}

//==================================================================================================
// WQVectorFloatArray
//==================================================================================================

WQVectorFloatArray::WQVectorFloatArray(const WQVectorArray& aValues)
{
    // Takes the whole source, which must hold at least one item because CopyData requires a valid
    // start index.
    CopyData(aValues, -1, 0, 0);
}

void WQVectorFloatArray::CopyData(const WQVectorArray& aValues, int iNumItemsToCopy, int iStartDstIndex,
                                  int iStartSrcIndex)
{
    RVK_ASSERT(iNumItemsToCopy >= -1);
    RVK_ASSERT(iNumItemsToCopy <= aValues.GetNumItems() - iStartSrcIndex);
    RVK_ASSERT(iStartDstIndex >= 0);
    RVK_ASSERT(iStartSrcIndex >= 0);
    RVK_ASSERT(iStartSrcIndex < aValues.GetNumItems());
    if (iNumItemsToCopy == -1)
        iNumItemsToCopy = aValues.GetNumItems() - iStartSrcIndex;
    RVK_ASSERT(iNumItemsToCopy >= 0 && iNumItemsToCopy <= aValues.GetNumItems());
    const WQVector* pSrcData = aValues.GetPtr(iStartSrcIndex);
    RVK_ASSERT(pSrcData);
    // Relies on WQVector holding x, y and z as consecutive doubles without padding, so that the
    // items read as one run of triplets. SetDoubleData narrows them to float and grows this array
    // if needed.
    SetDoubleData(&pSrcData->x, iNumItemsToCopy, iStartDstIndex);
}

void WQVectorFloatArray::SetRange(int iStartIndex, int iNumItems, const WQVectorFloat& vec)
{
    RVK_ASSERT(iStartIndex >= 0 && iStartIndex < m_iNumItems);
    // Here 0 as well as a negative count means the rest of the array.
    if (iNumItems < 1)
        iNumItems = m_iNumItems - iStartIndex;
    WQ_ASSERT_TEXT(iNumItems <= m_iNumItems - iStartIndex, "iStartIndex + iNumItems <= m_iNumItems");
    const WQVectorFloat value(vec);  // may be one of the items
    // The end is exclusive: start 2 with count 3 fills items 2, 3 and 4.
    std::fill(m_pData + iStartIndex, m_pData + iStartIndex + iNumItems, value);
}
