/*
 * Implements growable int lists and two ways to look up a value in them quickly. One group of
 * methods treats a list as a plain sequence, a second keeps it ascending or free of duplicates,
 * and a third renumbers or summarises it; the sorted ones rest on FindSorted, whose binary search
 * needs items that are already ascending. The index classes leave the items in place and search a
 * separate array of positions ordered by value, one storing it with the list itself and the other
 * beside a borrowed list. That position array describes the items as they were when it was built,
 * so changing them calls for a new BuildIndex. With the skip and check flags, 2147483647 stands
 * for an undefined item.
 */
#include "WQOArray.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "WQOBaseTypes.h"
#include "WQOSort.h"

namespace {

// The undefined integer of the skip and check flags.
constexpr int UNDEFINED_INT = 2147483647;

// 32-bit arithmetic that wraps around instead of overflowing.
inline int WrapAdd(int a, int b)
{
    // Signed overflow is undefined in C++, so the sum is formed in unsigned arithmetic: 2147483647
    // + 1 comes out as -2147483648.
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

//==================================================================================================
// WQArray
//==================================================================================================

int WQArray::GetGrowStep() const
{
    // Zero counts as a fixed step and is returned as it is; only a negative m_iGrowBy selects the
    // computed step.
    if (m_iGrowBy >= 0)
        return m_iGrowBy;
    // No upper cap: a capped step makes a long list quadratic to build.
    const int iStep = std::max(4, m_iNumAllocated / 8);
    // Grows by an eighth but by at least 4: 16 allocated items give 4, 100 give 12. Close below
    // INT_MAX the step shrinks so that the new size still fits an int.
    return std::min(iStep, std::max(1, INT_MAX - m_iNumAllocated));
}

//==================================================================================================
// WQIntArray: core
//==================================================================================================

WQIntArray WQIntArray::FromValues(int iValue0, int iValue1, int iValue2, int iValue3, int iValue4, int iValue5,
                                  int iValue6, int iValue7)
{
    WQIntArray aiValues;
    // One item exists from the start, with a grow step of 9, which is more than the seven values
    // that may follow.
    aiValues.Allocate(1, 9, true);
    aiValues.Set(0, iValue0);
    const int aiMore[] = {iValue1, iValue2, iValue3, iValue4, iValue5, iValue6, iValue7};
    // Undefined values are left out and the gap closes, so (5, undefined, 7) gives {5, 7}. The
    // first value is exempt from this test and is stored whatever it is.
    for (int iValue : aiMore)
        if (iValue != UNDEFINED_INT)
            aiValues.Append(iValue);
    return aiValues;
}

// Writes into room that must already be allocated. As the buffer is not replaced here, piValues
// stays valid even when it points into this array.
void WQIntArray::Add(const int* piValues, int iNumItems)
{
    RVK_ASSERT(piValues);
    RVK_ASSERT(iNumItems >= 0);
    // Comparing with the free room avoids the sum of the two counts, which could overflow.
    WQ_ASSERT_TEXT(iNumItems <= m_iNumAllocated - m_iNumItems, "(m_iNumItems + iNumItems) <= m_iNumAllocated");
    int* piDst = m_pData + m_iNumItems;
    // The values may be items of this array that overlap the destination.
    if (piValues < piDst)
        std::copy_backward(piValues, piValues + iNumItems, piDst + iNumItems);
    else
        std::copy(piValues, piValues + iNumItems, piDst);
    m_iNumItems += iNumItems;
}

// Overwrites the first iNumItems slots with iStartValue, iStartValue + 1 and so on, enlarging the
// buffer only when it is too small.
void WQIntArray::SetSequence(int iNumItems, int iStartValue)
{
    if (m_iNumAllocated < iNumItems)
        Resize(iNumItems, m_iGrowBy, false);
    RVK_ASSERT(m_iNumAllocated >= iNumItems);
    for (int i = 0; i < iNumItems; i++)
        m_pData[i] = WrapAdd(iStartValue, i);
    // The count can rise but not fall: a sequence of 3 written into a list of 10 replaces the
    // first three items and keeps the other seven.
    m_iNumItems = std::max(m_iNumItems, iNumItems);
}

void WQIntArray::SetRange(int iStartIndex, int iNumItems, int iValue)
{
    RVK_ASSERT(iStartIndex >= 0 && iStartIndex < m_iNumItems);
    // A negative count means up to the last used item: start 2 in a list of 6 covers 4 items.
    if (iNumItems < 0)
        iNumItems = m_iNumItems - iStartIndex;
    // A run past the used items would write past them, possibly past the buffer.
    WQ_ASSERT_TEXT(iNumItems <= m_iNumItems - iStartIndex, "iStartIndex + iNumItems <= m_iNumItems");
    std::fill(m_pData + iStartIndex, m_pData + iStartIndex + iNumItems, iValue);
}

// Compacts in place and keeps the order of the remaining items: removing 3 from {3, 5, 3, 7}
// leaves {5, 7}. The buffer keeps its size. iWrite never passes i, so no item is overwritten
// before it has been read.
bool WQIntArray::RemoveValue(int iValue)
{
    int iWrite = 0;
    for (int i = 0; i < m_iNumItems; i++)
        if (m_pData[i] != iValue)
            m_pData[iWrite++] = m_pData[i];
    const bool bRemoved = iWrite < m_iNumItems;
    m_iNumItems = iWrite;
    return bRemoved;
}

// Makes one full pass over this list for each value, so the time grows with the product of both
// counts.
bool WQIntArray::RemoveValues(const WQIntArray& aiValues)
{
    bool bRemoved = false;
    // The count is read on every pass: aiValues may be this array.
    for (int i = 0; i < aiValues.GetNumItems(); i++)
        if (RemoveValue(aiValues.m_pData[i]))
            bRemoved = true;
    return bRemoved;
}

// Replaces the content of paiValues with the run. The start must be a used item, so an empty list
// cannot be asked even for an empty run; a negative count takes everything from the start on.
void WQIntArray::GetSubArray(WQIntArray* paiValues, int iStartIndex, int iNumItems) const
{
    RVK_ASSERT(iStartIndex >= 0 && iStartIndex < m_iNumItems);
    RVK_ASSERT(paiValues);
    if (iNumItems < 0)
        iNumItems = m_iNumItems - iStartIndex;
    WQ_ASSERT_TEXT(iNumItems <= m_iNumItems - iStartIndex, "iStartIndex + iNumItems <= m_iNumItems");
    if (paiValues == this)
    {
        // Allocate would drop the items before they are read.
        WQIntArray aiRun;
        GetSubArray(&aiRun, iStartIndex, iNumItems);
        *paiValues = aiRun;
        return;
    }
    paiValues->Allocate(iNumItems, -1, true);
    for (int i = 0; i < iNumItems; i++)
        paiValues->m_pData[i] = Get(iStartIndex + i);
}

void WQIntArray::Sort(bool bCheckFirst)
{
    SortItems(bCheckFirst);
}

// Returns the item positions ordered by value, so {30, 10, 20} gives {1, 2, 0}, and leaves the
// items alone. The caller owns the result and frees it with delete[]; an allocated list without
// items gives null.
int* WQIntArray::CreateSortedIndices(bool bCheckFirst) const
{
    WQ_ASSERT_TEXT(m_pData, "m_piData");
    if (m_iNumItems < 1)
        return nullptr;
    return NewSortedIndices(bCheckFirst, m_iNumItems);
}

int WQIntArray::Find(int iValue, int iStartIndex, bool bForward) const
{
    if (!m_pData)
        return -1;
    // -1 stands for the last item in both directions, so a forward search from -1 looks at that
    // item only. With duplicates the direction decides: in {7, 2, 7} a forward search for 7 from 0
    // gives 0, a backward one from -1 gives 2.
    if (iStartIndex == -1)
        iStartIndex = m_iNumItems - 1;
    // A start outside the used items searches only the used items.
    if (bForward)
    {
        for (int i = std::max(iStartIndex, 0); i < m_iNumItems; i++)
            if (m_pData[i] == iValue)
                return i;
    }
    else
    {
        for (int i = std::min(iStartIndex, m_iNumItems - 1); i >= 0; i--)
            if (m_pData[i] == iValue)
                return i;
    }
    return -1;
}

int WQIntArray::FindSorted(int iValue, int iStartIndex, int iStopIndex, int* piInsertionIndex) const
{
    // An empty list is answered here because no start or stop index could pass the range checks
    // below. The insertion index 0 lets the sorted inserts place their first item.
    if (m_iNumItems == 0)
    {
        if (piInsertionIndex)
            *piInsertionIndex = 0;
        return -1;
    }
    if (iStopIndex == -1)
        iStopIndex = m_iNumItems - 1;
    RVK_ASSERT(iStartIndex >= 0 && iStartIndex < m_iNumItems);
    RVK_ASSERT(iStopIndex >= 0 && iStopIndex < m_iNumItems);
    RVK_ASSERT(iStopIndex >= iStartIndex);
    return WQBinarySearch(m_pData, iValue, iStartIndex, iStopIndex, piInsertionIndex);
}

//==================================================================================================
// WQIntArray: sets of distinct values
//==================================================================================================

void WQIntArray::AddUnique(int iValue, bool* pbAdded)
{
    // The search is linear, so the list needs no order; the sorted variants below use a binary
    // search instead.
    const bool bAbsent = Find(iValue, 0, true) == -1;
    if (bAbsent)
        Add(iValue);
    if (pbAdded)
        *pbAdded = bAbsent;
}

void WQIntArray::AddUnique(const WQIntArray& aiValues, bool* pbAnyAdded)
{
    // Preset because the loop can only raise the flag; an empty aiValues therefore reports false.
    // Values repeated within aiValues are added once, since the later ones find the first.
    if (pbAnyAdded)
        *pbAnyAdded = false;
    for (int i = 0; i < aiValues.GetNumItems(); i++)
    {
        bool bAdded = false;
        AddUnique(aiValues.m_pData[i], &bAdded);
        if (bAdded && pbAnyAdded)
            *pbAnyAdded = true;
    }
}

void WQIntArray::AppendUnique(int iValue, bool* pbAdded)
{
    // Checked before the search, so a list with shared data is refused even when the value is
    // already present.
    RVK_ASSERT(!m_bSharedData);
    if (pbAdded)
        *pbAdded = false;
    if (Find(iValue, 0, true) == -1)
    {
        Append(iValue);
        if (pbAdded)
            *pbAdded = true;
    }
}

void WQIntArray::AppendUnique(const WQIntArray& aiValues, bool* pbAnyAdded)
{
    RVK_ASSERT(!m_bSharedData);
    if (pbAnyAdded)
        *pbAnyAdded = false;
    for (int i = 0; i < aiValues.GetNumItems(); i++)
    {
        bool bAdded = false;
        AppendUnique(aiValues.m_pData[i], &bAdded);
        if (bAdded && pbAnyAdded)
            *pbAnyAdded = true;
    }
}

void WQIntArray::AddSorted(int iValue)
{
    // A free slot must exist beforehand; InsertSorted makes no such demand.
    RVK_ASSERT(m_iNumItems < m_iNumAllocated);
    int iInsertionIndex = -1;
    FindSorted(iValue, 0, -1, &iInsertionIndex);
    if (iInsertionIndex >= 0)
        Insert(iInsertionIndex, iValue);
}

void WQIntArray::AddSorted(const WQIntArray& aiValues)
{
    if (&aiValues == this)
    {
        // The items would change under the loop.
        const WQIntArray aiCopy(aiValues);
        AddSorted(aiCopy);
        return;
    }
    for (int i = 0; i < aiValues.GetNumItems(); i++)
        AddSorted(aiValues.m_pData[i]);
}

void WQIntArray::InsertSorted(int iValue)
{
    // The position returned by FindSorted is ignored and only the insertion index is used, so a
    // value that is already present is not turned away here.
    int iInsertionIndex = -1;
    FindSorted(iValue, 0, -1, &iInsertionIndex);
    RVK_ASSERT(iInsertionIndex >= 0);
    RVK_ASSERT(iInsertionIndex <= m_iNumItems);
    Insert(iInsertionIndex, iValue);
}

void WQIntArray::InsertSorted(const WQIntArray& aiValues)
{
    if (&aiValues == this)
    {
        // Iterating over the list itself would not end, because each insertion raises the count
        // that the loop runs to.
        const WQIntArray aiCopy(aiValues);
        InsertSorted(aiCopy);
        return;
    }
    for (int i = 0; i < aiValues.GetNumItems(); i++)
        InsertSorted(aiValues.m_pData[i]);
}

void WQIntArray::AddSortedUnique(int iValue, bool* pbAdded)
{
    // The free slot is required even if the value turns out to be present, because this check
    // comes before the search.
    RVK_ASSERT(m_iNumItems < m_iNumAllocated);
    int iInsertionIndex = -1;
    if (FindSorted(iValue, 0, -1, &iInsertionIndex) >= 0)
    {
        if (pbAdded)
            *pbAdded = false;
        return;
    }
    RVK_ASSERT(iInsertionIndex >= 0);
    RVK_ASSERT(iInsertionIndex <= m_iNumItems);
    Insert(iInsertionIndex, iValue);
    if (pbAdded)
        *pbAdded = true;
}

void WQIntArray::AddSortedUnique(const WQIntArray& aiValues, bool* pbAnyAdded)
{
    if (pbAnyAdded)
        *pbAnyAdded = false;
    for (int i = 0; i < aiValues.GetNumItems(); i++)
    {
        bool bAdded = false;
        AddSortedUnique(aiValues.m_pData[i], &bAdded);
        if (bAdded && pbAnyAdded)
            *pbAnyAdded = true;
    }
}

void WQIntArray::InsertSortedUnique(int iValue, bool* pbAdded, int* piInsertionIndex)
{
    RVK_ASSERT(!m_bSharedData);
    if (pbAdded)
        *pbAdded = false;
    int iInsertionIndex = -1;
    // When the value is already present, *piInsertionIndex keeps its old content, so a caller must
    // look at *pbAdded before using it.
    if (FindSorted(iValue, 0, -1, &iInsertionIndex) >= 0)
        return;
    RVK_ASSERT(iInsertionIndex >= 0);
    RVK_ASSERT(iInsertionIndex <= m_iNumItems);
    Insert(iInsertionIndex, iValue);
    if (pbAdded)
        *pbAdded = true;
    if (piInsertionIndex)
        *piInsertionIndex = iInsertionIndex;
}

void WQIntArray::InsertSortedUnique(const WQIntArray& aiValues, bool* pbAnyAdded)
{
    if (pbAnyAdded)
        *pbAnyAdded = false;
    for (int i = 0; i < aiValues.GetNumItems(); i++)
    {
        bool bAdded = false;
        InsertSortedUnique(aiValues.m_pData[i], &bAdded, nullptr);
        if (bAdded && pbAnyAdded)
            *pbAnyAdded = true;
    }
}

// The result is ascending, not in order of first appearance: {5, 2, 5, 1} gives {1, 2, 5}.
void WQIntArray::GetUniqueItems(WQIntArray* paiUniqueItems) const
{
    RVK_ASSERT(paiUniqueItems);
    if (paiUniqueItems == this)
    {
        // Allocate would drop the items before they are read.
        WQIntArray aiUnique;
        GetUniqueItems(&aiUnique);
        *paiUniqueItems = aiUnique;
        return;
    }
    // Room for the full count is reserved with no items set, since AddSortedUnique needs a free
    // slot on every call. The Resize at the end trims the list to the distinct items.
    paiUniqueItems->Allocate(GetNumItems(), -1, false);
    for (int i = 0; i < m_iNumItems; i++)
        paiUniqueItems->AddSortedUnique(m_pData[i], nullptr);
    paiUniqueItems->Resize(paiUniqueItems->GetNumItems(), -1, false);
}

void WQIntArray::RemoveDuplicates(bool bSorted)
{
    // Compares neighbours, so equal values must be adjacent. Without bSorted the list is sorted
    // first and its order is lost: {4, 1, 4} becomes {1, 4, 4} and then {1, 4}. Passing bSorted
    // for {4, 1, 4} would leave both fours in place.
    const int iNumItems = m_iNumItems;
    if (iNumItems < 1)
        return;
    if (!bSorted)
        Sort(true);
    WQIntArray aiDistinct;
    aiDistinct.Allocate(iNumItems, -1, false);
    aiDistinct.Add(m_pData[0]);
    for (int i = 1; i < iNumItems; i++)
        if (m_pData[i] != m_pData[i - 1])
            aiDistinct.Add(m_pData[i]);
    // If nothing was dropped the list already holds the result and the assignment is saved.
    if (aiDistinct.GetNumItems() < iNumItems)
        *this = aiDistinct;
}

void WQIntArray::Union(const WQIntArray& aiValues)
{
    // Appends what is missing, in the order of aiValues, and keeps duplicates this list already
    // had: {3, 3, 1} with {1, 2, 2} becomes {3, 3, 1, 2}.
    if (aiValues.GetNumItems() > 0)
        AppendUnique(aiValues, nullptr);
}

bool WQIntArray::Subtract(const WQIntArray& aiValues)
{
    if (aiValues.GetNumItems() > 0)
        return RemoveValues(aiValues);
    return false;
}

void WQIntArray::Intersect(const WQIntArray& aiValues)
{
    // Nothing can remain, and the buffer is released as well. An intersection that comes out empty
    // in the loop below only sets the count to 0.
    if (aiValues.GetNumItems() == 0)
    {
        Free();
        return;
    }
    // The finder's index makes each lookup a binary search, and aiValues need not be sorted. Order
    // and duplicates of this list survive: {5, 2, 5, 9} with {9, 5} becomes {5, 5, 9}.
    WQIntArrayFinder finder(&aiValues);
    finder.BuildIndex();
    int iWrite = 0;
    for (int i = 0; i < m_iNumItems; i++)
        if (finder.Find(m_pData[i]) >= 0)
            m_pData[iWrite++] = m_pData[i];
    m_iNumItems = iWrite;
}

//==================================================================================================
// WQIntArray: reordering and arithmetic
//==================================================================================================

void WQIntArray::Swap(int iIndexA, int iIndexB)
{
    RVK_ASSERT((iIndexA >= 0) && (iIndexA < m_iNumItems));
    RVK_ASSERT((iIndexB >= 0) && (iIndexB < m_iNumItems));
    if (iIndexA != iIndexB)
        std::swap(m_pData[iIndexA], m_pData[iIndexB]);
}

void WQIntArray::Reverse(int iStartIndex, int iStopIndex)
{
    RVK_ASSERT((iStartIndex >= 0) && (iStartIndex < m_iNumItems));
    if (iStopIndex < 0)
        iStopIndex = m_iNumItems - 1;
    // The stop index is inclusive and must lie beyond the start, so a run of one item is refused.
    // Reversing 1 to 3 in {1, 2, 3, 4, 5} gives {1, 4, 3, 2, 5}.
    RVK_ASSERT((iStopIndex > iStartIndex) && (iStopIndex < m_iNumItems));
    std::reverse(m_pData + iStartIndex, m_pData + iStopIndex + 1);
}

void WQIntArray::Reverse()
{
    WQ_ASSERT_TEXT(m_pData, "m_piData");
    if (m_iNumItems < 2)
        return;
    std::reverse(m_pData, m_pData + m_iNumItems);
}

void WQIntArray::Offset(int iOffset, bool bSkipUndefined)
{
    if (iOffset == 0)
        return;
    for (int i = 0; i < m_iNumItems; i++)
    {
        // Without the flag the marker is shifted like a number: 2147483647 plus 1 becomes
        // -2147483648 and no longer reads as undefined.
        if (bSkipUndefined && m_pData[i] == UNDEFINED_INT)
            continue;
        m_pData[i] = WrapAdd(m_pData[i], iOffset);
    }
}

// Renumbers the used indices to 0, 1, 2 and so on, keeping their order. For {7, 2, 7, 5} the items
// become {2, 0, 2, 1}, the mapping is {-1, -1, 0, -1, -1, 1, -1, 2} and the new maximum is 2.
// paiMapping must be a different list, as its content is replaced before the items are read.
bool WQIntArray::CompressIndices(int iMaxIndex, WQIntArray* paiMapping, int* piNewMaxIndex)
{
    RVK_ASSERT(paiMapping);
    RVK_ASSERT(piNewMaxIndex);
    if (m_iNumItems == 0)
        return false;
    WQ_ASSERT_TEXT(m_pData, "m_piData");
    // -1 asks for the maximum to be taken from the items. A larger given maximum is allowed and
    // only lengthens the mapping with -1 entries.
    if (iMaxIndex == -1 && !GetMinMax(nullptr, &iMaxIndex, 0, -1, false))
        return false;
    RVK_ASSERT(iMaxIndex >= 0);
    // A maximum of 2147483647 wraps to a size that Allocate refuses.
    paiMapping->Allocate(WrapAdd(iMaxIndex, 1), -1, true);
    paiMapping->SetAll(-1);
    int* piMapping = paiMapping->GetPtr();
    for (int i = 0; i < m_iNumItems; i++)
    {
        const int iIndex = m_pData[i];
        RVK_ASSERT(iIndex >= 0 && iIndex <= iMaxIndex);
        piMapping[iIndex] = 1;
    }
    // Turns the marks into new numbers in the same array. A new number can itself be 1, but the
    // pass does not come back to a slot, so it is not mistaken for a mark.
    int iCounter = 0;
    for (int i = 0; i <= iMaxIndex; i++)
        if (piMapping[i] == 1)
            piMapping[i] = iCounter++;
    for (int i = 0; i < m_iNumItems; i++)
    {
        const int iIndex = m_pData[i];
        RVK_ASSERT(iIndex >= 0 && iIndex <= iMaxIndex);
        RVK_ASSERT(paiMapping->Get(iIndex) >= 0);
        m_pData[i] = piMapping[iIndex];
    }
    *piNewMaxIndex = iCounter - 1;
    return true;
}

//==================================================================================================
// WQIntArray: statistics
//==================================================================================================

bool WQIntArray::GetMinMax(int* piMin, int* piMax, int iStartIndex, int iNumItems, bool bSkipUndefined) const
{
    if (m_iNumItems == 0)
        return false;
    RVK_ASSERT(iStartIndex >= 0 && iStartIndex < m_iNumItems);
    // A count that is too large is cut to the used items here, whereas GetSum and SetRange assert
    // on it.
    if (iNumItems < 0 || iNumItems > m_iNumItems - iStartIndex)
        iNumItems = m_iNumItems - iStartIndex;
    if (iNumItems == 0)
        return false;
    const int iLast = iStartIndex + iNumItems - 1;
    int iMin, iMax;
    if (bSkipUndefined)
    {
        // The maximum starts at the smallest int, so that a run of very negative items still
        // reports one of its own values.
        iMin = UNDEFINED_INT;
        iMax = INT32_MIN;
        for (int i = iStartIndex; i <= iLast; i++)
        {
            const int iValue = m_pData[i];
            if (iValue == UNDEFINED_INT)
                continue;
            // Two separate tests, because the first defined item has to set both limits: a lone 5
            // must give minimum 5 and maximum 5.
            if (iValue < iMin)
                iMin = iValue;
            if (iValue > iMax)
                iMax = iValue;
        }
        // The starting values are still crossed only when no defined item was seen; the outputs
        // then stay untouched.
        if (iMin > iMax)
            return false;
    }
    else
    {
        iMin = iMax = m_pData[iStartIndex];
        for (int i = iStartIndex + 1; i <= iLast; i++)
        {
            const int iValue = m_pData[i];
            // One item cannot be below the minimum and above the maximum, since both start from
            // the first item; hence the else.
            if (iValue < iMin)
                iMin = iValue;
            else if (iValue > iMax)
                iMax = iValue;
        }
    }
    if (piMin)
        *piMin = iMin;
    if (piMax)
        *piMax = iMax;
    return true;
}

int WQIntArray::GetSum(int iStartIndex, int iNumItems, bool bCheckUndefined) const
{
    if (m_iNumItems == 0)
        return 0;
    RVK_ASSERT(iStartIndex >= 0 && iStartIndex < m_iNumItems);
    if (iNumItems < 0)
        iNumItems = m_iNumItems - iStartIndex;
    // A run past the used items would read past them, possibly past the buffer.
    WQ_ASSERT_TEXT(iNumItems <= m_iNumItems - iStartIndex, "iStartIndex + iNumItems <= m_iNumItems");
    int iSum = 0;
    for (int i = iStartIndex; i < iStartIndex + iNumItems; i++)
    {
        // One undefined item makes the whole sum undefined: {2, 3, 2147483647} gives 2147483647,
        // not a partial sum.
        if (bCheckUndefined && m_pData[i] == UNDEFINED_INT)
            return UNDEFINED_INT;
        iSum = WrapAdd(iSum, m_pData[i]);
    }
    return iSum;
}

float WQIntArray::GetMean(int iStartIndex, int iNumItems) const
{
    if (m_iNumItems == 0)
        return 0.0f;
    RVK_ASSERT(iStartIndex >= 0 && iStartIndex < m_iNumItems);
    if (iNumItems < 0)
        iNumItems = m_iNumItems - iStartIndex;
    // Keeps an empty run from dividing by zero.
    if (iNumItems == 0)
        return 0.0f;
    // Undefined items count as plain numbers here. The sum is formed in 32 bits, wrapping, before
    // it becomes a float; {1, 2} gives 1.5.
    return static_cast<float>(GetSum(iStartIndex, iNumItems, false)) / static_cast<float>(iNumItems);
}

// Returns iValue itself if it is absent, else the first value after the unbroken run that starts
// at it. In {3, 4, 4, 5, 8} asking for 4 steps to 5, then to 6, and stops at 8, giving 6. bSorted
// promises ascending items.
int WQIntArray::GetNextFreeValue(int iValue, bool bSorted) const
{
    if (!m_pData || m_iNumItems == 0)
        return iValue;
    // Stays null for a sorted list, which tells the loop to read the items directly and makes the
    // final delete[] do nothing.
    int* piSortedIndices = nullptr;
    int iFound;
    if (bSorted)
    {
        iFound = WQBinarySearch(m_pData, iValue, 0, m_iNumItems - 1, nullptr);
    }
    else
    {
        piSortedIndices = CreateSortedIndices(true);
        RVK_ASSERT(piSortedIndices);
        iFound = WQBinarySearchIndexed(m_pData, piSortedIndices, iValue, 0, m_iNumItems - 1, nullptr);
    }
    int iNext = iValue;
    if (iFound >= 0)
    {
        iNext = WrapAdd(iValue, 1);
        for (int k = iFound + 1; k < m_iNumItems; k++)
        {
            const int iItem = piSortedIndices ? m_pData[piSortedIndices[k]] : m_pData[k];
            // A value above iNext leaves a gap, so iNext is free. Stopping at 2147483647 also
            // keeps iItem + 1 from overflowing. Duplicates pass through and leave iNext unchanged.
            if (iItem > iNext || iItem == UNDEFINED_INT)
                break;
            iNext = iItem + 1;
        }
    }
    delete[] piSortedIndices;
    return iNext;
}

//==================================================================================================
// WQIntIndexArray
//==================================================================================================

WQIntIndexArray::WQIntIndexArray(const WQIntIndexArray& other) : WQIntArray(), m_piIndices(nullptr), m_iNumIndexed(0)
{
    *this = other;
}

WQIntIndexArray::~WQIntIndexArray()
{
    WQIntIndexArray::Free();
}

WQIntIndexArray& WQIntIndexArray::operator=(const WQIntIndexArray& other)
{
    RVK_ASSERT(!m_bSharedData);
    // Assigning a list to itself is ruled out, as Allocate would drop the items before they are
    // copied.
    RVK_ASSERT(this != &other);
    if (other.GetNumAllocated() < 1)
    {
        Free();
        return *this;
    }
    // Sets the count to the allocated size, so all slots are copied and the true count is restored
    // afterwards. It also frees the old index, which is why m_piIndices can be overwritten below
    // without a leak.
    Allocate(other.GetNumAllocated(), -1, true);
    std::copy(other.m_pData, other.m_pData + other.m_iNumAllocated, m_pData);
    m_iNumItems = other.m_iNumItems;
    if (other.m_piIndices)
    {
        m_piIndices = new int[other.m_iNumIndexed];
        std::copy(other.m_piIndices, other.m_piIndices + other.m_iNumIndexed, m_piIndices);
        m_iNumIndexed = other.m_iNumIndexed;
    }
    return *this;
}

void WQIntIndexArray::Allocate(int iNumItems, int iGrowBy, bool bSetNumItems)
{
    // The positions refer to the old content, so the index goes before the buffer does; Resize and
    // Free keep the same order.
    FreeIndices();
    WQIntArray::Allocate(iNumItems, iGrowBy, bSetNumItems);
}

void WQIntIndexArray::Resize(int iNewSize, int iGrowBy, bool bSetNumItems)
{
    FreeIndices();
    WQIntArray::Resize(iNewSize, iGrowBy, bSetNumItems);
}

void WQIntIndexArray::Free()
{
    FreeIndices();
    WQIntArray::Free();
}

void WQIntIndexArray::FreeIndices()
{
    delete[] m_piIndices;
    m_piIndices = nullptr;
    m_iNumIndexed = 0;
}

bool WQIntIndexArray::BuildIndex()
{
    FreeIndices();
    m_piIndices = CreateSortedIndices(true);
    // An empty list gets no index and the method returns false, so the next Find tries to build
    // again.
    m_iNumIndexed = m_piIndices ? m_iNumItems : 0;
    return m_piIndices != nullptr;
}

int WQIntIndexArray::Find(int iValue)
{
    // An existing index is used as it stands, without comparing it with the current items. After
    // values have changed, call BuildIndex before searching.
    if (!m_piIndices)
        BuildIndex();
    if (!m_piIndices)
        return -1;
    return SearchIndex(iValue);
}

// The const lookup cannot build an index, so BuildIndex or Find must have created one before.
int WQIntIndexArray::FindInIndex(int iValue) const
{
    RVK_ASSERT(m_piIndices);
    return SearchIndex(iValue);
}

int WQIntIndexArray::SearchIndex(int iValue) const
{
    // Items added after the index was built are not in it; the search stays inside it.
    const int iNumSearched = std::min(m_iNumItems, m_iNumIndexed);
    // iPos is a rank in value order and has to be translated to an item position: for {30, 10, 20}
    // with index {1, 2, 0}, 30 has rank 2 and the result is 0.
    const int iPos = WQBinarySearchIndexed(m_pData, m_piIndices, iValue, 0, iNumSearched - 1, nullptr);
    return iPos >= 0 ? m_piIndices[iPos] : -1;
}

//==================================================================================================
// WQIntArrayFinder
//==================================================================================================

WQIntArrayFinder::WQIntArrayFinder(const WQIntArray* paiArray)
    : m_paiArray(paiArray), m_piSortedIndices(nullptr), m_paiOwnedArray(nullptr), m_iNumIndexed(0)
{
}

WQIntArrayFinder::WQIntArrayFinder(const int* piValues, int iNumItems)
    : m_paiArray(nullptr), m_piSortedIndices(nullptr), m_paiOwnedArray(nullptr), m_iNumIndexed(0)
{
    // The raw values are wrapped in a list so that both constructors share the same search code.
    // They stay the caller's and must outlive the finder.
    WQIntArray* paiOwned = new WQIntArray;
    try
    {
        // Only read through the const array pointer, and handed back in the destructor.
        paiOwned->AttachData(const_cast<int*>(piValues), iNumItems);
    }
    catch (...)
    {
        // The destructor does not run when a constructor throws, so the wrapper has to be deleted
        // here.
        delete paiOwned;
        throw;
    }
    m_paiOwnedArray = paiOwned;
    m_paiArray = paiOwned;
}

WQIntArrayFinder::~WQIntArrayFinder()
{
    if (m_paiOwnedArray)
    {
        // The values are detached before the delete so that they are not released along with the
        // wrapper.
        m_paiOwnedArray->DetachData();
        delete m_paiOwnedArray;
    }
    delete[] m_piSortedIndices;
}

void WQIntArrayFinder::BuildIndex()
{
    RVK_ASSERT(m_paiArray);
    delete[] m_piSortedIndices;
    // Cleared before the new allocation: if that throws, the destructor does not free the old
    // index a second time.
    m_piSortedIndices = nullptr;
    m_iNumIndexed = 0;
    const int iNumAllocated = m_paiArray->GetNumAllocated();
    if (iNumAllocated < 1)
        return;
    // Sized by the allocated count, so an allocated list without items still gets an index and
    // Find does not rebuild it on each call.
    m_piSortedIndices = new int[iNumAllocated];
    const int iNumItems = m_paiArray->GetNumItems();
    const int* piValues = m_paiArray->GetPtr();
    // Ascending items are their own order, so the positions are simply 0, 1, 2 and the sort is
    // saved.
    if (WQIsSorted(piValues, iNumItems))
    {
        for (int i = 0; i < iNumItems; i++)
            m_piSortedIndices[i] = i;
    }
    else
    {
        WQSortIndices(piValues, m_piSortedIndices, iNumItems);
    }
    m_iNumIndexed = iNumItems;
}

// Notices a changed count but not changed values: if items were overwritten and the count is the
// same, call BuildIndex first.
int WQIntArrayFinder::Find(int iValue)
{
    RVK_ASSERT(m_paiArray);
    // An index built for another count would address items that are gone or miss new ones.
    if (!m_piSortedIndices || m_iNumIndexed != m_paiArray->GetNumItems())
        BuildIndex();
    // Still null only when the list has nothing allocated.
    if (!m_piSortedIndices)
        return -1;
    const int iPos = WQBinarySearchIndexed(m_paiArray->GetPtr(), m_piSortedIndices, iValue, 0, m_iNumIndexed - 1,
                                           nullptr);
    return iPos >= 0 ? m_piSortedIndices[iPos] : -1;
}
