/*
 * Resizes, sorts, searches, splits and joins an array of strings. Storage work, the sort itself
 * and plain copies are delegated to shared array routines, while the code here works on m_pData,
 * with m_iNumItems as the number of items in use and m_iNumAllocated as the capacity. The linear
 * searches accept items in any order, but the binary searches need them already in ascending
 * Compare order, so Sort has to come first and again after changes that disturb the order.
 * Splitting appends tokens to the array, and the joining methods build one string from the items
 * without changing them.
 */
#include "WQOStringArray.h"

#include <algorithm>
#include <climits>

void WQStringArray::Resize(int iNewSize, int iGrowBy, bool bSetNumItems)
{
    RVK_ASSERT((iNewSize > 0) || (iNewSize == -1));
    RVK_ASSERT(!m_bSharedData);
    if (iNewSize == m_iNumAllocated)
    {
        if (bSetNumItems)
            m_iNumItems = m_iNumAllocated;
        return;
    }
    // -1 shrinks the capacity to the items in use. With no items this becomes 0, which the first
    // assert does not accept from a caller directly, and the storage is freed instead.
    if (iNewSize == -1)
        iNewSize = m_iNumItems;
    if (iNewSize == 0)
    {
        Free();
        return;
    }
    Reallocate(iNewSize);
    m_iGrowBy = iGrowBy;
    if (bSetNumItems)
        m_iNumItems = m_iNumAllocated;
}

void WQStringArray::SetData(const WQString* pData, int iNumItems, int iStartDstIndex)
{
    // With no source and no items, the call only extends the count up to iStartDstIndex and never
    // lowers it: with 3 items, a start of 5 gives a count of 5, while a start of 2 leaves 3.
    // Resize gets false so that the count is set here and not raised to the full capacity.
    if (!pData && iNumItems == 0)
    {
        RVK_ASSERT(iStartDstIndex >= 0);
        if (iStartDstIndex > m_iNumAllocated)
            Resize(iStartDstIndex, m_iGrowBy, false);
        m_iNumItems = std::max(m_iNumItems, iStartDstIndex);
        return;
    }
    WQTypedArray::SetData(pData, iNumItems, iStartDstIndex);
}

//--------------------------------------------------------------------------------------------------
// Sorting

bool WQStringArray::IsSorted() const
{
    WQ_ASSERT_TEXT(m_pData, "m_psData");
    return IsSortedItems();
}

void WQStringArray::Sort(bool bCheckFirst)
{
    SortItems(bCheckFirst);
}

int* WQStringArray::CreateSortedIndices(bool bCheckFirst) const
{
    return NewSortedIndices(bCheckFirst, m_iNumAllocated);
}

//--------------------------------------------------------------------------------------------------
// Searching

int WQStringArray::Find(const WQString& sValue, int iStartIndex, bool bCaseSensitive) const
{
    if (!m_pData)
        return -1;
    RVK_ASSERT(iStartIndex >= 0);
    for (int i = iStartIndex; i < m_iNumItems; i++)
    {
        if (bCaseSensitive ? m_pData[i] == sValue : m_pData[i].CompareNoCase(sValue, -1) == 0)
            return i;
    }
    return -1;
}

int WQStringArray::FindSubstring(const WQString& sSubstring, int iStartIndex, bool bCaseSensitive,
                                 int* piCharIdx) const
{
    if (piCharIdx)
        *piCharIdx = -1;
    if (!m_pData)
        return -1;
    RVK_ASSERT(iStartIndex >= 0);
    for (int i = iStartIndex; i < m_iNumItems; i++)
    {
        WQ_ASSERT_TEXT(!m_pData[i].IsNull(), "m_psData[i] != NULL");
        const int iCharIdx = m_pData[i].Find(sSubstring, 0, true, bCaseSensitive);
        if (iCharIdx >= 0)
        {
            if (piCharIdx)
                *piCharIdx = iCharIdx;
            return i;
        }
    }
    return -1;
}

// Finds the item where the substring occurs earliest, ignoring case, and counts the items that tie
// for that position. For "AB" in "xab", "ab", "abc" the positions are 1, 0, 0: the second item
// replaces the first and resets the count to 1, the third raises it to 2, and index 1 is returned.
// On a tie the lowest index wins.
int WQStringArray::FindBestMatch(const WQString& sSubstring, int* piNumMatches) const
{
    if (piNumMatches)
        *piNumMatches = 0;
    int iIdxBestMatch = -1;
    int iBestCharIdx = INT_MAX;
    int iNumMatches = 0;

    int iCharIdx = -1;
    int iHit = FindSubstring(sSubstring, 0, false, &iCharIdx);
    while (iHit != -1)
    {
        RVK_ASSERT(iCharIdx >= 0);
        if (iCharIdx == iBestCharIdx)
        {
            RVK_ASSERT(iNumMatches > 0 && iIdxBestMatch >= 0);
            iNumMatches++;
        }
        else if (iCharIdx < iBestCharIdx)
        {
            iIdxBestMatch = iHit;
            iBestCharIdx = iCharIdx;
            iNumMatches = 1;
        }
        iHit = FindSubstring(sSubstring, iHit + 1, false, &iCharIdx);
    }

    RVK_ASSERT((iIdxBestMatch == -1 && iNumMatches == 0) || (iIdxBestMatch >= 0 && iNumMatches > 0));
    if (piNumMatches)
        *piNumMatches = iNumMatches;
    return iIdxBestMatch;
}

// Binary search over the inclusive range from iStartIndex to iStopIndex, where -1 means the last
// item. Among several equal items it returns whichever one it probes first, not necessarily the
// lowest; FindSortedRange gives the lowest.
int WQStringArray::FindSorted(const WQString& sValue, int iCharCount, int iStartIndex, int iStopIndex) const
{
    RVK_ASSERT(iCharCount >= -1);
    if (m_iNumItems == 0)
        return -1;
    if (iStopIndex == -1)
        iStopIndex = m_iNumItems - 1;
    WQ_ASSERT_TEXT(m_pData, "m_psData");
    RVK_ASSERT(iStartIndex >= 0 && iStartIndex < m_iNumItems);
    RVK_ASSERT(iStopIndex >= 0 && iStopIndex < m_iNumItems);
    RVK_ASSERT(iStopIndex >= iStartIndex);

    int iLow = iStartIndex;
    int iHigh = iStopIndex;
    int iMiddle;
    int iCompare;
    do
    {
        // Halving the distance rather than the sum keeps the addition from overflowing.
        iMiddle = iLow + (iHigh - iLow) / 2;
        iCompare = sValue.Compare(m_pData[iMiddle], iCharCount);
        if (iCompare < 0)
            iHigh = iMiddle - 1;
        else
            iLow = iMiddle + 1;
    } while (iCompare != 0 && iLow <= iHigh);
    return iCompare == 0 ? iMiddle : -1;
}

int WQStringArray::FindSortedRange(const WQString& sValue, int iCharCount, int iStartIndex, int iStopIndex,
                                   int* piNumHits) const
{
    if (piNumHits)
        *piNumHits = 0;
    if (iStopIndex == -1)
        iStopIndex = m_iNumItems - 1;
    WQ_ASSERT_TEXT(m_pData, "m_psData");
    RVK_ASSERT(iStartIndex >= 0 && iStartIndex < m_iNumItems);
    RVK_ASSERT(iStopIndex >= 0 && iStopIndex < m_iNumItems);
    RVK_ASSERT(iStopIndex >= iStartIndex);

    // The hit can lie anywhere within a run of equal items, so both ends are widened one item at a
    // time, staying inside the given range. In "a", "b", "b", "b", "c" a search for "b" hits index
    // 2, widens to 1 and 3, and reports 3 hits starting at 1.
    const int iHit = FindSorted(sValue, iCharCount, iStartIndex, iStopIndex);
    if (iHit == -1)
        return -1;
    int iFirstHit = iHit;
    while (iFirstHit > iStartIndex && sValue.Compare(m_pData[iFirstHit - 1], iCharCount) == 0)
        iFirstHit--;
    int iLastHit = iHit;
    while (iLastHit < iStopIndex && sValue.Compare(m_pData[iLastHit + 1], iCharCount) == 0)
        iLastHit++;

    RVK_ASSERT(iFirstHit >= iStartIndex);
    RVK_ASSERT(iLastHit <= iStopIndex);
    RVK_ASSERT(iFirstHit <= iLastHit);
    if (piNumHits)
        *piNumHits = iLastHit - iFirstHit + 1;
    return iFirstHit;
}

//--------------------------------------------------------------------------------------------------
// Splitting and joining

void WQStringArray::Split(WQString sText, const WQString& sSeparator, bool bTrim, bool bKeepBlank)
{
    bool bFound = false;
    WQString sToken = sText.GetFirstWord(sSeparator, &bFound);
    for (;;)
    {
        if (bTrim)
            sToken.Trim();
        if (bKeepBlank || !sToken.IsBlank())
            Append(sToken);
        sToken = sText.GetNextWord(sSeparator, &bFound);
        // The end is a blank token with no separator found, so such a final token is dropped even
        // with bKeepBlank. The first token is appended before this test, so bKeepBlank yields at
        // least one item.
        if (sToken.IsBlank() && !bFound)
            break;
    }
}

void WQStringArray::SplitQuoted(WQString sText, char16_t cSeparator, bool bTrim, bool bKeepBlank)
{
    bool bFound = false;
    WQString sToken = sText.GetFirstWord(cSeparator, u'"', u'"', &bFound);
    for (;;)
    {
        // Quotes go before trimming, so blanks just inside them are trimmed too. The end test
        // below sees the next token with its quotes still on.
        sToken.RemoveQuotes(u'"', false);
        if (bTrim)
            sToken.Trim();
        if (bKeepBlank || !sToken.IsBlank())
            Append(sToken);
        sToken = sText.GetNextWord(cSeparator, u'"', u'"', &bFound);
        if (sToken.IsBlank() && !bFound)
            break;
    }
}

WQString WQStringArray::Join(const WQString& sSeparator) const
{
    WQString sResult(u"");
    if (!m_pData || m_iNumItems == 0)
        return sResult;
    sResult += m_pData[0];
    for (int i = 1; i < m_iNumItems; i++)
    {
        sResult += sSeparator;
        sResult += m_pData[i];
    }
    return sResult;
}

// Gives the same text as Join but measures it first, so the buffer is reserved once.
WQString WQStringArray::Concatenate(const WQString& sSeparator) const
{
    WQString sResult(u"");
    if (!m_pData || m_iNumItems == 0)
        return sResult;
    // Summed in 64 bits so that long arrays cannot overflow the total. Three items of 2, 3 and 4
    // characters with a two-character separator give 4 + 9 = 13, hence a buffer of 14.
    long long iTotal = static_cast<long long>(m_iNumItems - 1) * sSeparator.Length();
    for (int i = 0; i < m_iNumItems; i++)
        iTotal += m_pData[i].Length();
    // Room for the terminator too, so no append reallocates.
    if (iTotal > 0 && iTotal < INT_MAX)
        sResult.SetBufferLength(static_cast<int>(iTotal) + 1);
    sResult += m_pData[0];
    for (int i = 1; i < m_iNumItems; i++)
    {
        sResult += sSeparator;
        sResult += m_pData[i];
    }
    return sResult;
}

WQString WQStringArray::JoinColumns(const WQIntArray& aiColumnWidths, const WQString& sSeparator, char16_t cPadChar,
                                    bool bPadAtEnd, bool bTruncate) const
{
    WQString sResult(u"");
    if (!m_pData || m_iNumItems == 0)
        return sResult;
    for (int i = 0; i < m_iNumItems; i++)
    {
        WQString sColumn(m_pData[i]);
        // Items past the given widths keep the last width.
        const int iNumWidths = aiColumnWidths.GetNumItems();
        // With widths 5 and 3, four items get 5, 3, 3, 3. A width of zero or less, or an empty
        // width list, leaves the text unpadded.
        const int iWidth = iNumWidths == 0 ? 0 : aiColumnWidths[std::min(i, iNumWidths - 1)];
        if (iWidth > 0)
            sColumn.Pad(iWidth, cPadChar, bPadAtEnd, bTruncate);
        // Added after padding, so the separator does not count towards the column width.
        if (i < m_iNumItems - 1)
            sColumn += sSeparator;
        sResult += sColumn;
    }
    return sResult;
}

// Equal items must be neighbours to be recognised, so unsorted input is sorted first and loses its
// original order: "b", "a", "b" becomes "a", "b". Passing bSorted as true for unsorted items
// removes only adjacent repeats.
void WQStringArray::RemoveDuplicates(bool bSorted)
{
    if (m_iNumItems == 0)
        return;
    if (!bSorted)
        Sort(true);
    WQStringArray asDistinct;
    asDistinct.Allocate(m_iNumItems, -1, false);
    asDistinct.Add(m_pData[0]);
    for (int i = 1; i < m_iNumItems; i++)
    {
        if (m_pData[i] != m_pData[i - 1])
            asDistinct.Add(m_pData[i]);
    }
    // The array is replaced only if at least one item was dropped.
    if (asDistinct.GetNumItems() < m_iNumItems)
        *this = asDistinct;
}
