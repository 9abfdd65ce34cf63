/*
 * Lookup, interpolation, statistics and in-place arithmetic for arrays of real values, written
 * once as templates over the item type. Everything works on the buffer and item count held by the
 * base array. The sorted searches depend on ascending items, so Sort has to come before FindSorted
 * and GetInterpolationIndices, and an Offset or Scale in between must not disturb that order.
 * GetInterpolationIndices takes its position from FindSorted, and GetMean divides what GetSum
 * returns. Undefined items sit in the buffer as very large numbers, so a method passes over them
 * or hands them on only when its flag asks for it.
 */
#include "WQOFloatArray.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "WQODoubleArray.h"
#include "WQOSort.h"

// The operations shared by the float and the double array. Both instances are made at the end
// of this file.

template <class D, class Tr>
void WQFloatingPointArray<D, Tr>::Sort(bool bCheckFirst)
{
    this->SortItems(bCheckFirst);
}

template <class D, class Tr>
int* WQFloatingPointArray<D, Tr>::CreateSortedIndices(bool bCheckFirst) const
{
    // Sized to the capacity, not the count: callers index it by allocated item.
    return this->NewSortedIndices(bCheckFirst, m_iNumAllocated);
}

// Writes the order of the items and leaves the items where they are: entry k is the index of the
// k-th smallest item, so {30, 10, 20} gives 1, 2, 0.
template <class D, class Tr>
void WQFloatingPointArray<D, Tr>::GetSortedIndices(WQIntArray* paiSortedIndices, bool bCheckFirst) const
{
    WQ_ASSERT_TEXT(m_pData, "m_pfData");
    RVK_ASSERT(paiSortedIndices);
    const int n = m_iNumItems;
    if (n == 0)
    {
        paiSortedIndices->Free();
        return;
    }
    // A target that is already large enough keeps its buffer, so one index array can be reused
    // over many calls. The count is set separately below, because a reused array may hold more or
    // fewer entries than this one needs.
    if (paiSortedIndices->GetNumAllocated() < n)
        paiSortedIndices->Allocate(n, -1, true);
    paiSortedIndices->SetNumItems(n);
    if (bCheckFirst && IsSorted())
    {
        // Ascending items are already in order, so each index stands for itself and no sort is
        // run.
        paiSortedIndices->SetSequence(n, 0);
        return;
    }
    WQSortIndices(m_pData, paiSortedIndices->GetPtr(), n);
}

// Linear scan that needs no order; with several items within tolerance the lowest index is
// returned.
template <class D, class Tr>
int WQFloatingPointArray<D, Tr>::Find(Item fValue) const
{
    if (!m_pData)
        return -1;
    for (int i = 0; i < m_iNumItems; i++)
        if (WQFeq(m_pData[i], fValue))
            return i;
    return -1;
}

// Binary search over the inclusive range iStartIndex to iStopIndex, where a stop index of -1 means
// the last item. Returns the index or -1. The insertion position is reported for a miss as well,
// and it can equal the item count when the value belongs after the last item.
template <class D, class Tr>
int WQFloatingPointArray<D, Tr>::FindSorted(Item fValue, bool bExactMatch, int iStartIndex, int iStopIndex,
                                            int* piInsertionIdx) const
{
    if (m_iNumItems == 0)
    {
        if (piInsertionIdx)
            *piInsertionIdx = 0;
        return -1;
    }
    if (iStopIndex == -1)
        iStopIndex = m_iNumItems - 1;
    WQ_ASSERT_TEXT(m_pData, "m_pfData");
    RVK_ASSERT(iStartIndex >= 0 && iStartIndex < m_iNumItems);
    RVK_ASSERT(iStopIndex >= 0 && iStopIndex < m_iNumItems);
    RVK_ASSERT(iStopIndex >= iStartIndex);

    int iInsertionIdx = -1;
    int iFound = WQBinarySearch(m_pData, fValue, iStartIndex, iStopIndex, &iInsertionIdx);
    // The binary search can miss an item that differs from the value by rounding only, so a
    // tolerant search looks at the neighbours too. The window is clipped to the whole array and
    // not to the start and stop index, so a hit may lie just outside the range searched. The
    // lowest matching index wins, not the closest value.
    if (iFound < 0 && !bExactMatch)
    {
        // An equal value within tolerance lies next to the insertion position, if anywhere.
        const int iFirst = std::max(0, iInsertionIdx - 1);
        const int iLast = std::min(m_iNumItems - 1, iInsertionIdx + 1);
        for (int i = iFirst; i <= iLast; i++)
        {
            if (WQFeq(m_pData[i], fValue))
            {
                iFound = i;
                // After a tolerant hit the insertion position names the item found, so both
                // results agree.
                iInsertionIdx = i;
                break;
            }
        }
    }
    RVK_ASSERT(iInsertionIdx >= 0 && iInsertionIdx <= m_iNumItems);
    if (piInsertionIdx)
        *piInsertionIdx = iInsertionIdx;
    return iFound;
}

// Finds the two items around the value and its weight between them. For items {10, 20, 40} and the
// value 25 the insertion position is 2, which gives the indices 1 and 2 and the weight (25 - 20) /
// (40 - 20) = 0.25. A value that equals an item gives that index twice and the weight 0. Values
// outside the items are refused, not extrapolated.
template <class D, class Tr>
bool WQFloatingPointArray<D, Tr>::GetInterpolationIndices(Item fValue, int* piIdxBefore, int* piIdxAfter,
                                                          Item* pfT) const
{
    // The outputs are set before any test, so a caller that gets false finds -1, -1 and 0 and no
    // leftovers of an earlier call.
    if (piIdxBefore)
        *piIdxBefore = -1;
    if (piIdxAfter)
        *piIdxAfter = -1;
    if (pfT)
        *pfT = 0;

    if (m_iNumItems == 0)
        return false;
    const int iLastIdx = m_iNumItems - 1;
    // The negated test also refuses a value that does not compare (NaN).
    if (!(fValue >= m_pData[0]) || fValue > m_pData[iLastIdx])
        return false;

    int iIdxBefore;
    int iIdxAfter;
    // Both ends are settled before the search. What remains lies strictly between the first and
    // the last item, so there are at least two items; an array of one item never gets past these
    // two tests.
    if (fValue == m_pData[0])
    {
        iIdxBefore = iIdxAfter = 0;
    }
    else if (fValue == m_pData[iLastIdx])
    {
        iIdxBefore = iIdxAfter = iLastIdx;
    }
    else
    {
        WQ_ASSERT_TEXT(fValue > m_pData[0], "fValue > m_pfData[0]");
        WQ_ASSERT_TEXT(fValue < m_pData[iLastIdx], "fValue < m_pfData[m_iNumItems - 1]");
        RVK_ASSERT(m_iNumItems >= 2);
        int iInsertionIdx = 0;
        // The match has to be exact. A tolerant hit could name an item slightly above or below the
        // value, and the value would then fall outside the pair of neighbours that is asserted
        // further down.
        const int iFoundIdx = FindSorted(fValue, true, 0, iLastIdx, &iInsertionIdx);
        if (iFoundIdx >= 0)
        {
            RVK_ASSERT(iFoundIdx < m_iNumItems);
            iIdxBefore = iIdxAfter = iFoundIdx;
        }
        else
        {
            RVK_ASSERT(iFoundIdx == -1);
            // The first two branches are reached only when the items are not ascending.
            if (iInsertionIdx == 0)
            {
                RVK_ASSERT(iFoundIdx == 0);
                WQ_ASSERT_TEXT(fValue == m_pData[0], "fValue == m_pfData[0]");
                iIdxBefore = iIdxAfter = 0;
            }
            else if (iInsertionIdx >= m_iNumItems)
            {
                RVK_ASSERT(iFoundIdx == m_iNumItems - 1);
                WQ_ASSERT_TEXT(fValue == m_pData[iLastIdx], "fValue == m_pfData[m_iNumItems - 1]");
                iIdxBefore = iIdxAfter = iLastIdx;
            }
            else
            {
                iIdxBefore = iInsertionIdx - 1;
                iIdxAfter = iInsertionIdx;
            }
        }
    }

    RVK_ASSERT(iIdxBefore >= 0 && iIdxBefore < m_iNumItems);
    RVK_ASSERT(iIdxAfter >= 0 && iIdxAfter < m_iNumItems);
    RVK_ASSERT(iIdxAfter >= iIdxBefore);
    const Item fValueBefore = m_pData[iIdxBefore];
    const Item fValueAfter = m_pData[iIdxAfter];
    RVK_ASSERT(fValueAfter >= fValueBefore);
    RVK_ASSERT(fValue >= fValueBefore);
    RVK_ASSERT(fValue <= fValueAfter);

    Item fT = 0;
    // Equal neighbours, and an exact hit where both indices are the same, keep the weight 0
    // instead of dividing by zero.
    if (fValueAfter - fValueBefore > 0)
    {
        fT = (fValue - fValueBefore) / (fValueAfter - fValueBefore);
        RVK_ASSERT(fT >= 0 && fT <= 1);
    }
    if (piIdxBefore)
        *piIdxBefore = iIdxBefore;
    if (piIdxAfter)
        *piIdxAfter = iIdxAfter;
    if (pfT)
        *pfT = fT;
    return true;
}

// Smallest and largest item of a run. A negative count, or one that reaches past the last item,
// means the rest of the array. On false the outputs are not written, so the caller must test the
// result.
template <class D, class Tr>
bool WQFloatingPointArray<D, Tr>::GetMinMax(Item* pfMin, Item* pfMax, int iStartIndex, int iNumItems,
                                            bool bSkipUndefined) const
{
    if (m_iNumItems == 0)
        return false;
    RVK_ASSERT(iStartIndex >= 0 && iStartIndex < m_iNumItems);
    // Compared with the number of items left, not by adding to the start index, so that a huge
    // count cannot overflow.
    if (iNumItems < 0 || iNumItems > m_iNumItems - iStartIndex)
        iNumItems = m_iNumItems - iStartIndex;
    if (iNumItems == 0)
        return false;
    const int iEnd = iStartIndex + iNumItems;

    Item fMin;
    Item fMax;
    if (bSkipUndefined)
    {
        // Infinite start values, so that the result is always one of the run's own values,
        // also when every defined item lies beyond +-1e30. A run without a defined item (or
        // of NaN only) leaves the minimum above the maximum.
        fMin = std::numeric_limits<Item>::infinity();
        fMax = -std::numeric_limits<Item>::infinity();
        for (int i = iStartIndex; i < iEnd; i++)
        {
            const Item fValue = m_pData[i];
            if (WQIsUndefined(fValue))
                continue;
            if (fValue < fMin)
                fMin = fValue;
            if (fValue > fMax)
                fMax = fValue;
        }
        if (fMin > fMax)
            return false;
    }
    else
    {
        fMin = fMax = m_pData[iStartIndex];
        for (int i = iStartIndex + 1; i < iEnd; i++)
        {
            const Item fValue = m_pData[i];
            // Both bounds start from the same item, so a value below the minimum cannot also be
            // above the maximum and one test can be saved.
            if (fValue < fMin)
                fMin = fValue;
            else if (fValue > fMax)
                fMax = fValue;
        }
    }
    if (pfMin)
        *pfMin = fMin;
    if (pfMax)
        *pfMax = fMax;
    return true;
}

// Bounds of all items together with the index of each. Undefined items are not skipped here.
// Strict comparisons keep the first of several equal items: {3, 1, 1} gives the minimum index 1.
template <class D, class Tr>
typename WQFloatingPointArray<D, Tr>::Range WQFloatingPointArray<D, Tr>::GetRange() const
{
    Range range;  // the empty range
    if (m_iNumItems == 0)
        return range;
    // Compared from infinite start values so that the bounds and their indices always name
    // an item, also when all items lie beyond the empty range's bounds. A side that no item
    // reached (NaN items only) keeps the empty value.
    Item fMin = std::numeric_limits<Item>::infinity();
    Item fMax = -std::numeric_limits<Item>::infinity();
    int iMinIndex = -1;
    int iMaxIndex = -1;
    for (int i = 0; i < m_iNumItems; i++)
    {
        const Item fValue = m_pData[i];
        if (fMin > fValue)
        {
            fMin = fValue;
            iMinIndex = i;
        }
        // Not an else branch: starting from infinite bounds, the first item has to set both sides.
        // With an else, an array of one item or of falling values would never get a maximum.
        if (fValue > fMax)
        {
            fMax = fValue;
            iMaxIndex = i;
        }
    }
    if (iMinIndex >= 0)
        range.SetMin(fMin, iMinIndex);
    if (iMaxIndex >= 0)
        range.SetMax(fMax, iMaxIndex);
    return range;
}

// Sums a run, where a negative count means up to the last item. With bCheckUndefined a single
// undefined item makes the whole sum undefined and ends the loop. A longer count is asserted
// against, not cut down as in GetMinMax.
template <class D, class Tr>
typename WQFloatingPointArray<D, Tr>::Item WQFloatingPointArray<D, Tr>::GetSum(int iStartIndex, int iNumItems,
                                                                               bool bCheckUndefined) const
{
    if (m_iNumItems == 0)
        return 0;
    RVK_ASSERT(iStartIndex >= 0 && iStartIndex < m_iNumItems);
    if (iNumItems < 0)
        iNumItems = m_iNumItems - iStartIndex;
    // A run past the used items would read past them, possibly past the buffer.
    WQ_ASSERT_TEXT(iNumItems <= m_iNumItems - iStartIndex, "iStartIndex + iNumItems <= m_iNumItems");
    Item fSum = 0;
    for (int i = iStartIndex; i < iStartIndex + iNumItems; i++)
    {
        if (bCheckUndefined && WQIsUndefined(m_pData[i]))
            return Tr::kUndefinedValue;
        fSum += m_pData[i];
    }
    return fSum;
}

// The sum is taken without the undefined check, so undefined items enter the mean as plain
// numbers.
template <class D, class Tr>
typename WQFloatingPointArray<D, Tr>::Item WQFloatingPointArray<D, Tr>::GetMean(int iStartIndex, int iNumItems) const
{
    if (m_iNumItems == 0)
        return 0;
    RVK_ASSERT(iStartIndex >= 0 && iStartIndex < m_iNumItems);
    if (iNumItems < 0)
        iNumItems = m_iNumItems - iStartIndex;
    // An explicit count of 0 would otherwise divide by zero.
    if (iNumItems == 0)
        return 0;
    return GetSum(iStartIndex, iNumItems, false) / static_cast<Item>(iNumItems);
}

template <class D, class Tr>
void WQFloatingPointArray<D, Tr>::Offset(Item fOffset, bool bSkipUndefined)
{
    if (fOffset == 0)
        return;
    for (int i = 0; i < m_iNumItems; i++)
    {
        if (bSkipUndefined && WQIsUndefined(m_pData[i]))
            continue;
        m_pData[i] += fOffset;
    }
}

// Skipping matters most here: a small factor could bring an undefined item below the threshold,
// and it would then pass for a measured value.
template <class D, class Tr>
void WQFloatingPointArray<D, Tr>::Scale(Item fScale, bool bSkipUndefined)
{
    if (fScale == 1)
        return;
    for (int i = 0; i < m_iNumItems; i++)
    {
        if (bSkipUndefined && WQIsUndefined(m_pData[i]))
            continue;
        m_pData[i] *= fScale;
    }
}

template <class D, class Tr>
void WQFloatingPointArray<D, Tr>::ScaleAndOffset(Item fScale, Item fOffset, bool bSkipUndefined)
{
    if (fScale == 1 && fOffset == 0)
        return;
    for (int i = 0; i < m_iNumItems; i++)
    {
        if (bSkipUndefined && WQIsUndefined(m_pData[i]))
            continue;
        // The scale comes first and the offset is not scaled: with scale 2 and offset 3 the item 5
        // becomes 13.
        m_pData[i] = fScale * m_pData[i] + fOffset;
    }
}

template <class D, class Tr>
void WQFloatingPointArray<D, Tr>::Reverse()
{
    if (m_iNumItems < 2)
        return;
    WQ_ASSERT_TEXT(m_pData, "m_pfData");
    std::reverse(m_pData, m_pData + m_iNumItems);
}

// With bResize this array takes the size of the sources; without it the caller must have given it
// that size. The weight is not limited to 0 to 1, so values outside extrapolate. For 10 and 20
// with weight 0.25 the result is 10 + 10 * 0.25 = 12.5.
template <class D, class Tr>
void WQFloatingPointArray<D, Tr>::Interpolate(const D& afValues0, const D& afValues1, Item fT,
                                              bool bCheckUndefined, bool bResize)
{
    RVK_ASSERT(afValues0.GetNumItems() == afValues1.GetNumItems());
    const int iNumItems = afValues0.GetNumItems();
    RVK_ASSERT(iNumItems >= 0);
    if (bResize)
    {
        if (iNumItems == 0)
        {
            this->Free();
            return;
        }
        this->Resize(iNumItems, -1, true);
    }
    WQ_ASSERT_TEXT(iNumItems == this->GetNumItems(), "iNumItems == GetNumItems()");
    // Taken after the resize: either source may be this array.
    const Item* pValues0 = afValues0.GetPtr();
    const Item* pValues1 = afValues1.GetPtr();
    for (int i = 0; i < iNumItems; i++)
    {
        // Both values are read before the item is written, which keeps the result right when this
        // array is also a source.
        const Item a = pValues0[i];
        const Item b = pValues1[i];
        if (bCheckUndefined && (WQIsUndefined(a) || WQIsUndefined(b)))
            m_pData[i] = Tr::kUndefinedValue;
        else
            m_pData[i] = a + (b - a) * fT;
    }
}

// The template bodies are visible in this source only, so other sources link against these two
// instances. An array of a further item type needs its own line here.
template class WQFloatingPointArray<WQFloatArray, WQFloatArrayTraits>;
template class WQFloatingPointArray<WQRealArray, WQRealArrayTraits>;
