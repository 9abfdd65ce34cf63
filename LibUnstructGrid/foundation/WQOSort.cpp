/*
 * Sorts plain arrays in place or through a permutation, searches sorted ranges, and extracts
 * distinct values and runs. Apart from the plain int quicksort, the free sorts put a sorter on the
 * stack and call one of its entry methods, which stores the array pointers, works on an inclusive
 * range and clears the pointers again. When m_piIndices is set, comparisons go through the
 * permutation and the keys stay where they are; otherwise the data itself moves. The binary
 * searches and the functions on sorted keys rely on that order without testing it.
 */
#include "WQOSort.h"

#include <cmath>
#include <cstdlib>

#include "WQOBaseTypes.h"
#include "WQOLinAlgebra.h"
#include "WQOString.h"
#include "rvkAssert.h"

// ---------------------------------------------------------------------------------------
// WQSorterTemplate

template <typename T>
WQSorterTemplate<T>::WQSorterTemplate()
    : m_pData(nullptr), m_pKeys(nullptr), m_piIndices(nullptr), m_aiSortOrder{0, 1, 2}
{
}

template <typename T>
WQSorterTemplate<T>::~WQSorterTemplate()
{
}

template <typename T>
bool WQSorterTemplate<T>::IsGreater(const T& a, const T& b) const
{
    return a > b;
}

template <typename T>
bool WQSorterTemplate<T>::IsLess(const T& a, const T& b) const
{
    return a < b;
}

template <>
bool WQSorterTemplate<float>::IsLess(const float& a, const float& b) const
{
    return b > a;
}

template <>
bool WQSorterTemplate<double>::IsLess(const double& a, const double& b) const
{
    return b > a;
}

namespace {

// -1, 0 or 1 from the first component, in the sort order, that differs exactly.
int CompareVectors(const WQVector& a, const WQVector& b, const int* piOrder)
{
    // piOrder decides which component counts first. With order {2, 0, 1}, (5, 1, 3) against (4, 9,
    // 3) ties on component 2 and is decided by component 0, giving 1. There is no tolerance: the
    // slightest difference decides.
    for (int k = 0; k < 3; ++k)
    {
        const double da = a[piOrder[k]];
        const double db = b[piOrder[k]];
        if (da != db)
            return da > db ? 1 : (da < db ? -1 : 0);
    }
    return 0;
}

// The second coordinate counts only when the first ties: with bXFirst (2, 9) ranks below (3, 1),
// without it above. Comparing instead of subtracting keeps the sign right where a difference could
// overflow.
int CompareCoords(const WQIntCoord2D& a, const WQIntCoord2D& b, bool bXFirst)
{
    if (bXFirst)
    {
        if (a.x != b.x)
            return a.x > b.x ? 1 : -1;
        return a.y > b.y ? 1 : (a.y < b.y ? -1 : 0);
    }
    if (a.y != b.y)
        return a.y > b.y ? 1 : -1;
    return a.x > b.x ? 1 : (a.x < b.x ? -1 : 0);
}

}  // namespace

template <>
bool WQSorterTemplate<WQVector>::IsGreater(const WQVector& a, const WQVector& b) const
{
    return CompareVectors(a, b, m_aiSortOrder) > 0;
}

template <>
bool WQSorterTemplate<WQVector>::IsLess(const WQVector& a, const WQVector& b) const
{
    return CompareVectors(a, b, m_aiSortOrder) < 0;
}

// Only the first entry of the sort order matters for this type: 0 lets x decide first, another
// value lets y decide first.
template <>
bool WQSorterTemplate<WQIntCoord2D>::IsGreater(const WQIntCoord2D& a, const WQIntCoord2D& b) const
{
    return CompareCoords(a, b, m_aiSortOrder[0] == 0) > 0;
}

template <>
bool WQSorterTemplate<WQIntCoord2D>::IsLess(const WQIntCoord2D& a, const WQIntCoord2D& b) const
{
    return CompareCoords(a, b, m_aiSortOrder[0] == 0) < 0;
}

// Derived from the two order tests, so it follows whatever ordering the type has, including the
// component order of vectors. For WQString a null and an empty text come out equal, as neither
// ranks above the other.
template <typename T>
bool WQSorterTemplate<T>::IsEqual(const T& a, const T& b) const
{
    return !IsLess(a, b) && !IsGreater(a, b);
}

template <>
bool WQSorterTemplate<float>::IsEqual(const float& a, const float& b) const
{
    // NaN is neither less nor greater than anything, so the order tests alone would call it equal
    // to every value and a search would report a hit.
    if (std::isnan(a) || std::isnan(b))
        return false;
    return !IsLess(a, b) && !IsGreater(a, b);
}

template <>
bool WQSorterTemplate<double>::IsEqual(const double& a, const double& b) const
{
    if (std::isnan(a) || std::isnan(b))
        return false;
    return !IsLess(a, b) && !IsGreater(a, b);
}

// Forgets the arrays without freeing them. The sort order is left alone, so a SetSortOrder made
// before a sort survives the reset with which that sort begins.
template <typename T>
void WQSorterTemplate<T>::Reset()
{
    m_pData = nullptr;
    m_pKeys = nullptr;
    m_piIndices = nullptr;
}

template <typename T>
void WQSorterTemplate<T>::SetSortOrder(int i0, int i1, int i2)
{
    m_aiSortOrder[0] = i0;
    m_aiSortOrder[1] = i1;
    m_aiSortOrder[2] = i2;
}

// The first reset clears any permutation left in m_piIndices, which would otherwise switch ItemAt
// and Partition to index mode. The last one keeps the sorter from holding on to the caller's
// array.
template <typename T>
void WQSorterTemplate<T>::Sort(T* pData, int iNumItems)
{
    RVK_ASSERT(pData);
    RVK_ASSERT(iNumItems > 0);
    Reset();
    m_pData = pData;
    QuickSort(0, iNumItems - 1);
    Reset();
}

// piIndices must already hold valid positions into pKeys: the entries found there are permuted,
// not filled in. Setting m_piIndices is what selects index mode in the steps below.
template <typename T>
void WQSorterTemplate<T>::SortIndices(const T* pKeys, int* piIndices, int iNumItems)
{
    RVK_ASSERT(pKeys);
    RVK_ASSERT(piIndices);
    RVK_ASSERT(iNumItems > 0);
    Reset();
    m_pKeys = pKeys;
    m_piIndices = piIndices;
    QuickSort(0, iNumItems - 1);
    Reset();
}

template <typename T>
void WQSorterTemplate<T>::SortInsertion(T* pData, int iNumItems)
{
    RVK_ASSERT(pData);
    RVK_ASSERT(iNumItems > 0);
    Reset();
    m_pData = pData;
    InsertionSort(0, iNumItems - 1);
    Reset();
}

template <typename T>
void WQSorterTemplate<T>::SortBubble(T* pData, int iNumItems)
{
    RVK_ASSERT(pData);
    RVK_ASSERT(iNumItems > 0);
    Reset();
    m_pData = pData;
    BubbleSort(0, iNumItems - 1);
    Reset();
}

template <typename T>
void WQSorterTemplate<T>::QuickSort(int iLow, int iHigh)
{
    // The two parts of a partition are sorted independently, so recursing into the
    // smaller one and looping on the larger gives the same result with a stack depth
    // bounded by log2 of the count.
    while (iLow < iHigh)
    {
        // Ranges of up to 32 items end here: 0..31 has a difference of 31 and goes to insertion
        // sort, while 0..32 is still partitioned.
        if (iHigh - iLow < 32)
        {
            if (m_piIndices)
                InsertionSortIndices(iLow, iHigh);
            else
                InsertionSort(iLow, iHigh);
            return;
        }
        // j satisfies iLow <= j < iHigh, so both parts are non-empty and shorter than the range,
        // and the loop makes progress. For 0..99 with j = 30 the distances are 30 and 69: 0..30 is
        // sorted by recursion and the loop goes on with 31..99.
        const int j = Partition(iLow, iHigh);
        if (j - iLow < iHigh - j)
        {
            if (iLow < j)
                QuickSort(iLow, j);
            iLow = j + 1;
        }
        else
        {
            if (j + 1 < iHigh)
                QuickSort(j + 1, iHigh);
            iHigh = j;
        }
    }
}

// Rearranges the range so that no item in iLow..j ranks above one in j + 1..iHigh. The pivot may
// land in either part, so j is a border and not the pivot's final place; QuickSort must therefore
// keep j in the lower part.
template <typename T>
int WQSorterTemplate<T>::Partition(int iLow, int iHigh)
{
    // A copy, because a swap may move the middle item while the scans still compare with it. The
    // division rounds down, so with two or more items the middle lies below iHigh, which in turn
    // keeps the returned j below iHigh.
    const T pivot = ItemAt((iLow + iHigh) / 2);
    int i = iLow - 1;
    int j = iHigh + 1;
    for (;;)
    {
        // Both scans test strictly and so stop at items equal to the pivot. That keeps them inside
        // the range without a bounds check and spreads many equal keys over both parts.
        do
            --j;
        while (IsGreater(ItemAt(j), pivot));
        do
            ++i;
        while (IsLess(ItemAt(i), pivot));
        if (i >= j)
            return j;
        if (m_piIndices)
            SwapIndices(i, j);
        else
            SwapData(i, j);
    }
}

// Items before k are already in order; larger ones shift up one place until the gap fits the kept
// item. In {2, 5, 3} with k = 2, the 5 moves to place 2 and the 3 lands in place 1. The strict
// test leaves equal items in their order.
template <typename T>
void WQSorterTemplate<T>::InsertionSort(int iLow, int iHigh)
{
    RVK_ASSERT(m_pData);
    for (int k = iLow + 1; k <= iHigh; ++k)
    {
        const T kept = m_pData[k];
        int m = k;
        while (m > iLow && IsGreater(m_pData[m - 1], kept))
        {
            m_pData[m] = m_pData[m - 1];
            --m;
        }
        m_pData[m] = kept;
    }
}

template <typename T>
void WQSorterTemplate<T>::InsertionSortIndices(int iLow, int iHigh)
{
    RVK_ASSERT(m_pKeys);
    RVK_ASSERT(m_piIndices);
    for (int k = iLow + 1; k <= iHigh; ++k)
    {
        const int kept = m_piIndices[k];
        int m = k;
        // Keys are compared but index entries are moved, so the caller's keys can be const and
        // large items such as strings are not copied.
        while (m > iLow && IsGreater(m_pKeys[m_piIndices[m - 1]], m_pKeys[kept]))
        {
            m_piIndices[m] = m_piIndices[m - 1];
            --m;
        }
        m_piIndices[m] = kept;
    }
}

template <typename T>
void WQSorterTemplate<T>::BubbleSort(int iLow, int iHigh)
{
    const bool bIndexed = m_piIndices != nullptr;
    if (bIndexed)
    {
        RVK_ASSERT(m_pKeys);
        RVK_ASSERT(m_piIndices);
    }
    else
        RVK_ASSERT(m_pData);

    // After each pass the largest item of the range sits at iUpper, so the next pass can stop one
    // place earlier. A pass without a swap proves the order: {3, 1, 2} becomes {1, 2, 3} in the
    // first pass and the second ends the sort.
    int iUpper = iHigh;
    while (iUpper > iLow)
    {
        bool bSwapped = false;
        for (int p = iLow; p < iUpper; ++p)
        {
            if (IsGreater(ItemAt(p), ItemAt(p + 1)))
            {
                if (bIndexed)
                    SwapIndices(p, p + 1);
                else
                    SwapData(p, p + 1);
                bSwapped = true;
            }
        }
        if (!bSwapped)
            break;
        --iUpper;
    }
}

template <typename T>
void WQSorterTemplate<T>::SwapData(int i, int j)
{
    T tmp(m_pData[i]);
    m_pData[i] = m_pData[j];
    m_pData[j] = tmp;
}

template <typename T>
void WQSorterTemplate<T>::SwapIndices(int i, int j)
{
    const int tmp = m_piIndices[i];
    m_piIndices[i] = m_piIndices[j];
    m_piIndices[j] = tmp;
}

// The data must be sorted by the same order this sorter compares with. In {10, 20, 30, 40} a
// search for 25 looks at 20, then at 30, and is left with the empty range 2..1, so the insertion
// position is 2. Among duplicates the result is the one a midpoint meets first: position 1 in {5,
// 5, 5}, not the first of them.
template <typename T>
int WQSorterTemplate<T>::BinarySearch(const T* pData, const T* pValue, int iLow, int iHigh,
                                      int* piInsertPos) const
{
    if (!pData)
    {
        if (piInsertPos)
            *piInsertPos = 0;
        return -1;
    }
    // The range becomes empty when the search turns left at a midpoint that was also its first
    // item; iLow is then where the value belongs. An empty range from the caller gets the same
    // answer.
    if (iLow > iHigh)
    {
        if (piInsertPos)
            *piInsertPos = iLow;
        return -1;
    }
    if (iLow == iHigh)
    {
        if (IsEqual(pData[iLow], *pValue))
        {
            if (piInsertPos)
                *piInsertPos = iLow;
            return iLow;
        }
        if (piInsertPos)
            *piInsertPos = IsLess(*pValue, pData[iLow]) ? iLow : iLow + 1;
        return -1;
    }
    const int iMid = (iLow + iHigh) / 2;
    if (IsEqual(pData[iMid], *pValue))
    {
        if (piInsertPos)
            *piInsertPos = iMid;
        return iMid;
    }
    // The search goes right unless the value is less. A NaN value is neither equal nor less, so it
    // ends with the position after iHigh.
    if (!IsLess(*pValue, pData[iMid]))
        return BinarySearch(pData, pValue, iMid + 1, iHigh, piInsertPos);
    return BinarySearch(pData, pValue, iLow, iMid - 1, piInsertPos);
}

// The method bodies live in this source file, so other sources can link only the types listed
// here; a new item type needs its own line. Specializations have to stand above these lines, since
// instantiating first would generate the general version.
template class WQSorterTemplate<int>;
template class WQSorterTemplate<int64_t>;
template class WQSorterTemplate<float>;
template class WQSorterTemplate<double>;
template class WQSorterTemplate<WQString>;
template class WQSorterTemplate<WQVector>;
template class WQSorterTemplate<WQIntCoord2D>;

// ---------------------------------------------------------------------------------------
// Free sorts

void WQSort(int* piKeys, int iNumItems)
{
    RVK_ASSERT(piKeys);
    // No count check is needed: with 0 items the upper bound is -1 and the loop in WQQuickSortInt
    // is not entered.
    WQQuickSortInt(piKeys, 0, iNumItems - 1);
}

void WQSort(int64_t* piKeys, int iNumItems)
{
    RVK_ASSERT(piKeys);
    // The sorter asserts a positive count, so an empty array has to return before reaching it. The
    // other functions that run a sort through the sorter guard it the same way.
    if (iNumItems <= 0)
        return;
    WQSorterTemplate<int64_t> sorter;
    sorter.Sort(piKeys, iNumItems);
}

void WQSort(float* pfKeys, int iNumItems)
{
    RVK_ASSERT(pfKeys);
    if (iNumItems <= 0)
        return;
    WQSorterTemplate<float> sorter;
    sorter.Sort(pfKeys, iNumItems);
}

void WQSort(double* pdKeys, int iNumItems)
{
    RVK_ASSERT(pdKeys);
    if (iNumItems <= 0)
        return;
    WQSorterTemplate<double> sorter;
    sorter.Sort(pdKeys, iNumItems);
}

// Orders by the values of the UTF-16 units, so ASCII capitals come before small letters. Null and
// empty strings rank equal and come first.
void WQSort(WQString* psKeys, int iNumItems)
{
    RVK_ASSERT(psKeys);
    if (iNumItems <= 0)
        return;
    WQSorterTemplate<WQString> sorter;
    sorter.Sort(psKeys, iNumItems);
}

// One insertion sort over the whole array, without partitioning: equal items keep their order and
// nearly sorted input needs few shifts, but the work grows with the square of the count for
// unordered input.
void WQInsertionSort(int* piArray, int iNumItems)
{
    RVK_ASSERT(piArray);
    if (iNumItems <= 0)
        return;
    WQSorterTemplate<int> sorter;
    sorter.SortInsertion(piArray, iNumItems);
}

void WQInsertionSort(float* pfArray, int iNumItems)
{
    RVK_ASSERT(pfArray);
    if (iNumItems <= 0)
        return;
    WQSorterTemplate<float> sorter;
    sorter.SortInsertion(pfArray, iNumItems);
}

void WQBubbleSort(int* piArray, int iNumItems)
{
    RVK_ASSERT(piArray);
    if (iNumItems <= 0)
        return;
    WQSorterTemplate<int> sorter;
    sorter.SortBubble(piArray, iNumItems);
}

void WQBubbleSort(float* pfArray, int iNumItems)
{
    RVK_ASSERT(pfArray);
    if (iNumItems <= 0)
        return;
    WQSorterTemplate<float> sorter;
    sorter.SortBubble(pfArray, iNumItems);
}

// Earlier content of piIndices is replaced by 0..iNumItems - 1, because the sorter only permutes
// what it finds. For keys {30, 10, 20} the result is {1, 2, 0}: the smallest key is item 1.
void WQSortIndices(const int* piKeys, int* piIndices, int iNumItems)
{
    RVK_ASSERT(piKeys);
    RVK_ASSERT(piIndices);
    if (iNumItems <= 0)
        return;
    WQInitIndices(piIndices, iNumItems);
    WQSorterTemplate<int> sorter;
    sorter.SortIndices(piKeys, piIndices, iNumItems);
}

void WQSortIndices(const float* pfKeys, int* piIndices, int iNumItems)
{
    RVK_ASSERT(pfKeys);
    RVK_ASSERT(piIndices);
    if (iNumItems <= 0)
        return;
    WQInitIndices(piIndices, iNumItems);
    WQSorterTemplate<float> sorter;
    sorter.SortIndices(pfKeys, piIndices, iNumItems);
}

void WQSortIndices(const double* pdKeys, int* piIndices, int iNumItems)
{
    RVK_ASSERT(pdKeys);
    RVK_ASSERT(piIndices);
    if (iNumItems <= 0)
        return;
    WQInitIndices(piIndices, iNumItems);
    // The limit equals the one in QuickSort and the loop shifts as InsertionSortIndices does, so
    // equal keys come out in the same order whichever way is taken. Changing one of them alone
    // would break that.
    if (iNumItems <= 32)
    {
        // What the sorter does for so few items, without setting it up: the many small sorts
        // of polygon points take this way.
        for (int k = 1; k < iNumItems; ++k)
        {
            const int kept = piIndices[k];
            int m = k;
            while (m > 0 && pdKeys[piIndices[m - 1]] > pdKeys[kept])
            {
                piIndices[m] = piIndices[m - 1];
                --m;
            }
            piIndices[m] = kept;
        }
        return;
    }
    WQSorterTemplate<double> sorter;
    sorter.SortIndices(pdKeys, piIndices, iNumItems);
}

void WQSortIndices(const WQString* psKeys, int* piIndices, int iNumItems)
{
    RVK_ASSERT(psKeys);
    RVK_ASSERT(piIndices);
    if (iNumItems <= 0)
        return;
    WQInitIndices(piIndices, iNumItems);
    WQSorterTemplate<WQString> sorter;
    sorter.SortIndices(psKeys, piIndices, iNumItems);
}

void WQSortIndices(const WQVector* pKeys, int* piIndices, int iNumItems, const int* piSortOrder)
{
    RVK_ASSERT(pKeys);
    RVK_ASSERT(piIndices);
    RVK_ASSERT(piSortOrder);
    if (iNumItems <= 0)
        return;
    WQInitIndices(piIndices, iNumItems);
    WQSorterTemplate<WQVector> sorter;
    // Has to precede SortIndices, since each vector comparison reads the order from the sorter.
    sorter.SetSortOrder(piSortOrder[0], piSortOrder[1], piSortOrder[2]);
    sorter.SortIndices(pKeys, piIndices, iNumItems);
}

void WQSortIndices(const WQIntCoord2D* pKeys, int* piIndices, int iNumItems, bool bSortByXFirst)
{
    RVK_ASSERT(pKeys);
    RVK_ASSERT(piIndices);
    if (iNumItems <= 0)
        return;
    WQInitIndices(piIndices, iNumItems);
    WQSorterTemplate<WQIntCoord2D> sorter;
    if (bSortByXFirst)
        sorter.SetSortOrder(0, 1, 2);
    else
        sorter.SetSortOrder(1, 0, 2);
    sorter.SortIndices(pKeys, piIndices, iNumItems);
}

void WQInitIndices(int* piArray, int iNumElmts)
{
    RVK_ASSERT(piArray);
    RVK_ASSERT(iNumElmts > 0);
    for (int i = 0; i < iNumElmts; ++i)
        piArray[i] = i;
}

// Shaped like the sorter's QuickSort, but with a median-of-three pivot and direct int comparisons
// instead of virtual calls. Equal ints cannot be told apart, so the different steps still give the
// same array.
void WQQuickSortInt(int* piKeys, int iLow, int iHigh)
{
    // Smaller part by recursion, larger part by the loop: the same result as recursing
    // into both, with a bounded stack.
    while (iLow < iHigh)
    {
        if (iHigh - iLow < 32)
        {
            // The backward scan stops at iLow, so a call on a sub-range never moves items
            // outside it.
            for (int k = iLow + 1; k <= iHigh; ++k)
            {
                const int kept = piKeys[k];
                int m = k;
                while (m > iLow && piKeys[m - 1] > kept)
                {
                    piKeys[m] = piKeys[m - 1];
                    --m;
                }
                piKeys[m] = kept;
            }
            return;
        }

        const int iMid = (iLow + iHigh) / 2;
        const int a = piKeys[iLow], b = piKeys[iMid], c = piKeys[iHigh];
        int pivot;
        // Takes the median of the first, middle and last item. For 7, 3, 5 the second branch
        // applies: 7 is not below 5 and 3 is not at least 5, so the pivot is c = 5. Sorted or
        // reversed input thus splits near its middle.
        if (a < b)
            pivot = (b < c) ? b : ((a < c) ? c : a);
        else
            pivot = (a < c) ? a : ((b >= c) ? b : c);

        int i = iLow - 1;
        int j = iHigh + 1;
        for (;;)
        {
            // Whichever of the three is chosen, the first or the middle item is not below the
            // pivot, so the first upward scan stops before iHigh. A swap then forces j further
            // down, and j ends below iHigh; otherwise the same range could repeat endlessly.
            do
                --j;
            while (piKeys[j] > pivot);
            do
                ++i;
            while (piKeys[i] < pivot);
            if (i >= j)
                break;
            const int t = piKeys[i];
            piKeys[i] = piKeys[j];
            piKeys[j] = t;
        }

        if (j - iLow < iHigh - j)
        {
            if (iLow < j)
                WQQuickSortInt(piKeys, iLow, j);
            iLow = j + 1;
        }
        else
        {
            if (j + 1 < iHigh)
                WQQuickSortInt(piKeys, j + 1, iHigh);
            iHigh = j;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Searches

int WQBinarySearch(const int* piArray, int iValue, int iLow, int iHigh, int* piInsertPos)
{
    // A null array is accepted here and answers -1 with insertion position 0. The float and double
    // forms assert their array and a range of at least one item instead.
    WQSorterTemplate<int> sorter;
    return sorter.BinarySearch(piArray, &iValue, iLow, iHigh, piInsertPos);
}

int WQBinarySearch(const float* pfData, float fValue, int iStartIndex, int iStopIndex, int* piInsertPos)
{
    RVK_ASSERT(pfData);
    RVK_ASSERT(iStartIndex >= 0);
    RVK_ASSERT(iStopIndex >= iStartIndex);
    WQSorterTemplate<float> sorter;
    return sorter.BinarySearch(pfData, &fValue, iStartIndex, iStopIndex, piInsertPos);
}

int WQBinarySearch(const double* pdData, double dValue, int iStartIndex, int iStopIndex, int* piInsertPos)
{
    RVK_ASSERT(pdData);
    RVK_ASSERT(iStartIndex >= 0);
    RVK_ASSERT(iStopIndex >= iStartIndex);
    WQSorterTemplate<double> sorter;
    return sorter.BinarySearch(pdData, &dValue, iStartIndex, iStopIndex, piInsertPos);
}

namespace {

// Same halving as the sorter's BinarySearch, with the bounds and the result being positions in
// piIndices. For keys {30, 10, 20} with permutation {1, 2, 0}, a search for 30 returns 2, and
// piIndices[2] = 0 is the item itself.
int BinarySearchIndexed(const int* piKeys, const int* piIndices, int iValue, int iLow, int iHigh,
                        int* piInsertPos)
{
    if (iLow > iHigh)
    {
        if (piInsertPos)
            *piInsertPos = iLow;
        return -1;
    }
    if (iLow == iHigh)
    {
        const int iItem = piKeys[piIndices[iLow]];
        if (iItem == iValue)
        {
            if (piInsertPos)
                *piInsertPos = iLow;
            return iLow;
        }
        if (piInsertPos)
            *piInsertPos = (iValue < iItem) ? iLow : iLow + 1;
        return -1;
    }
    const int iMid = (iLow + iHigh) / 2;
    const int iItem = piKeys[piIndices[iMid]];
    if (iItem == iValue)
    {
        if (piInsertPos)
            *piInsertPos = iMid;
        return iMid;
    }
    if (!(iValue < iItem))
        return BinarySearchIndexed(piKeys, piIndices, iValue, iMid + 1, iHigh, piInsertPos);
    return BinarySearchIndexed(piKeys, piIndices, iValue, iLow, iMid - 1, piInsertPos);
}

}  // namespace

int WQBinarySearchIndexed(const int* piKeys, const int* piIndices, int iValue, int iLow, int iHigh,
                          int* piInsertPos)
{
    // With a missing array *piInsertPos is left untouched, unlike in WQBinarySearch, so a caller
    // that reads it must have set it beforehand.
    if (!piKeys || !piIndices)
        return -1;
    return BinarySearchIndexed(piKeys, piIndices, iValue, iLow, iHigh, piInsertPos);
}

bool WQAddToSortedList(int* piList, int iValue, int iNumEntriesInList, int iMaxEntriesInList, bool bUnique)
{
    RVK_ASSERT(iNumEntriesInList < iMaxEntriesInList);
    RVK_ASSERT(iNumEntriesInList >= 0);
    // A missing list has no room, whatever the counts say.
    RVK_ASSERT(piList);

    int iPos = 0;
    // An empty list is not searched and the value goes to position 0. When duplicates are allowed,
    // the new entry takes the place of the equal item found and pushes that one up.
    if (iNumEntriesInList > 0)
    {
        const int iFound = WQBinarySearch(piList, iValue, 0, iNumEntriesInList - 1, &iPos);
        if (bUnique && iFound >= 0)
            return false;
    }
    // Runs from the top down so that each entry is copied before it is overwritten. Adding 30 to
    // {10, 20, 40} finds position 2, moves 40 to position 3 and writes 30 into the gap.
    for (int i = iNumEntriesInList; i > iPos; --i)
        piList[i] = piList[i - 1];
    piList[iPos] = iValue;
    return true;
}

// Equal neighbours count as sorted, and so do arrays of zero or one item.
bool WQIsSorted(const int* piArray, int iNumItems)
{
    for (int i = 0; i + 1 < iNumItems; ++i)
        if (piArray[i] > piArray[i + 1])
            return false;
    return true;
}

bool WQIsSortedIndexed(const int* piKeys, const int* piIndices, int iNumItems)
{
    for (int i = 0; i + 1 < iNumItems; ++i)
        if (piKeys[piIndices[i]] > piKeys[piIndices[i + 1]])
            return false;
    return true;
}

// Collects the values in a sorted working list, so the input may be in any order. Passing null for
// piUniqueValues only counts, which lets a caller size the output first; the output is written
// after all input has been read.
int WQGetUniqueValues(const int* piValues, int iNumValues, int* piUniqueValues)
{
    const int iStep = 200;
    int iCapacity = iStep;
    int* piList = static_cast<int*>(std::malloc(sizeof(int) * iCapacity));
    if (!piList)
        return -1;

    int iCount = 0;
    for (int i = 0; i < iNumValues; ++i)
    {
        if (!WQAddToSortedList(piList, piValues[i], iCount, iCapacity, true))
            continue;
        ++iCount;
        // Growing as soon as the list is full keeps room for one more entry, which
        // WQAddToSortedList asserts at its start. With steps of 200, the 200th distinct value
        // raises the capacity to 400.
        if (iCount == iCapacity)
        {
            int* piGrown = static_cast<int*>(std::realloc(piList, sizeof(int) * (iCapacity + iStep)));
            // A failed realloc leaves the old block allocated, so it has to be freed before giving
            // up.
            if (!piGrown)
            {
                std::free(piList);
                return -1;
            }
            piList = piGrown;
            iCapacity += iStep;
        }
    }

    if (piUniqueValues)
        for (int i = 0; i < iCount; ++i)
            piUniqueValues[i] = piList[i];
    std::free(piList);
    return iCount;
}

int WQGetUniqueSorted(const int* piSorted, int iNumItems, int* piUniqueValues)
{
    return WQGetUniqueSortedIndexed(piSorted, nullptr, iNumItems, piUniqueValues);
}

// Equal keys must be adjacent, as only direct neighbours are compared. iCount never passes p, so
// without a permutation the output may even be the key array itself.
int WQGetUniqueSortedIndexed(const int* piKeys, const int* piIndices, int iNumItems, int* piUniqueValues)
{
    if (iNumItems <= 0)
        return 0;
    auto key = [&](int p) { return piIndices ? piKeys[piIndices[p]] : piKeys[p]; };
    int iCount = 0;
    for (int p = 0; p < iNumItems; ++p)
    {
        const int iValue = key(p);
        if (p > 0 && iValue == key(p - 1))
            continue;
        if (piUniqueValues)
            piUniqueValues[iCount] = iValue;
        ++iCount;
    }
    return iCount;
}

int WQGetValueRuns(const int* piSorted, int iNumItems, int* piRuns)
{
    return WQGetValueRunsIndexed(piSorted, nullptr, iNumItems, piRuns);
}

// For {4, 4, 7} the triples are (4, 0, 1) and (7, 2, 2) and the result is 2. piRuns needs three
// ints per run; a call with null gives the number of runs first. With a permutation, first and
// last are positions in it, not item numbers.
int WQGetValueRunsIndexed(const int* piKeys, const int* piIndices, int iNumItems, int* piRuns)
{
    if (iNumItems <= 0)
        return 0;
    auto key = [&](int p) { return piIndices ? piKeys[piIndices[p]] : piKeys[p]; };
    // Without an output the runs are only counted.
    auto store = [&](int iRun, int iValue, int iFirst, int iLast) {
        if (!piRuns)
            return;
        piRuns[3 * iRun] = iValue;
        piRuns[3 * iRun + 1] = iFirst;
        piRuns[3 * iRun + 2] = iLast;
    };

    int iRun = 0;
    int iValue = key(0);
    int iFirst = 0;
    for (int p = 1; p < iNumItems; ++p)
    {
        const int iKey = key(p);
        if (iKey == iValue)
            continue;
        store(iRun++, iValue, iFirst, p - 1);
        iValue = iKey;
        iFirst = p;
    }
    // A run is stored when the next value appears, so the last one is still open after the loop.
    store(iRun++, iValue, iFirst, iNumItems - 1);
    return iRun;
}

// The direction of the edge does not matter. In the ring {5, 8, 9} the nodes 5 and 9 give 2, the
// closing edge from the last item back to the first.
int WQFindPolygonEdge(int iNode1, int iNode2, const int* piNodes, int iNumNodes)
{
    if (!piNodes)
        return -1;
    for (int i = 0; i < iNumNodes; ++i)
    {
        const int a = piNodes[i];
        const int b = piNodes[(i + 1 < iNumNodes) ? i + 1 : 0];
        if ((a == iNode1 && b == iNode2) || (a == iNode2 && b == iNode1))
            return i;
    }
    return -1;
}

int WQFindNthValue(const int* piArray, int iNumItems, int iValue, int iOccurrence)
{
    if (!piArray || iOccurrence <= 0)
        return -1;
    int iSeen = 0;
    // The counter rises only on a match, because && skips the increment otherwise. In {7, 3, 7}
    // the second 7 gives index 2.
    for (int i = 0; i < iNumItems; ++i)
        if (piArray[i] == iValue && ++iSeen == iOccurrence)
            return i;
    return -1;
}

int WQFindNthValue(const unsigned char* piArray, int iNumItems, unsigned char iValue, int iOccurrence)
{
    if (!piArray || iOccurrence <= 0)
        return -1;
    int iSeen = 0;
    for (int i = 0; i < iNumItems; ++i)
        if (piArray[i] == iValue && ++iSeen == iOccurrence)
            return i;
    return -1;
}
