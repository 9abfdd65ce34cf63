#pragma once

// Array of WQString items: names of archive entries and folders, image and text file names,
// name lists. Its buffer holds constructed strings (new ones are null strings), so every copy
// between items is a string assignment and freeing destroys the strings.

#include "WQOArray.h"
#include "WQOString.h"

class WQStringArray;

struct WQStringArrayTraits
{
    using Item = WQString;
    static constexpr const char* szData = "m_psData";
    static constexpr const char* szDataAndSource = "m_psData && pData";
    static constexpr const char* szAttachData = "pData";
    static constexpr const char* szAddFits = "(m_iNumItems + asValues.GetNumItems()) <= m_iNumAllocated";
    static constexpr const char* szCopyCountFits = "iNumItemsToCopy <= asValues.GetNumItems() - iStartSrcIndex";
    static constexpr const char* szCopySrcIndex = "iStartSrcIndex < asValues.GetNumItems()";
    static constexpr const char* szCopyCountValid = "iNumItemsToCopy >= 0 && iNumItemsToCopy <= asValues.GetNumItems()";
    static constexpr bool bAssignTakesGrowStep = false;
    static constexpr bool bCombinedPtrCheck = false;
    static constexpr bool bSetAllNeedsBuffer = true;
    static bool IsEqual(const WQString& a, const WQString& b) { return a == b; }
};

class WQStringArray : public WQTypedArray<WQStringArray, WQStringArrayTraits>
{
public:
    WQStringArray() {}
    WQStringArray(const WQStringArray& other) = default;
    // Keeps this array's own growth step.
    WQStringArray& operator=(const WQStringArray& other) = default;

    // The growth step changes only when the allocation does.
    void Resize(int iNewSize, int iGrowBy, bool bSetNumItems) override;

    // A null source with no items only moves the count up to iStartDstIndex.
    void SetData(const WQString* pData, int iNumItems, int iStartDstIndex);

    // Sorting, in WQString order (null and empty strings first)
    bool IsSorted() const;
    void Sort(bool bCheckFirst);
    // A buffer of GetNumAllocated() entries (null when 0), the caller releases it with delete[].
    int* CreateSortedIndices(bool bCheckFirst) const;

    // Searching; -1 when nothing is found
    int Find(const WQString& sValue, int iStartIndex, bool bCaseSensitive) const;
    int FindSubstring(const WQString& sSubstring, int iStartIndex, bool bCaseSensitive, int* piCharIdx) const;
    // The item in which the substring (any case) starts earliest; the first such item wins,
    // *piNumMatches tells how many items tie.
    int FindBestMatch(const WQString& sSubstring, int* piNumMatches) const;
    // Binary search over a sorted run; iCharCount -1 compares whole strings, otherwise
    // only that many leading characters.
    int FindSorted(const WQString& sValue, int iCharCount, int iStartIndex, int iStopIndex = -1) const;
    // The first item of the run of items equal to sValue (same prefix rule), its length in
    // *piNumHits.
    int FindSortedRange(const WQString& sValue, int iCharCount, int iStartIndex, int iStopIndex,
                        int* piNumHits) const;

    // Splitting appends to the items already present.
    void Split(WQString sText, const WQString& sSeparator, bool bTrim, bool bKeepBlank);
    // Separators between double quotes do not split; tokens lose their enclosing quotes.
    void SplitQuoted(WQString sText, char16_t cSeparator, bool bTrim, bool bKeepBlank);

    // Joining
    WQString Join(const WQString& sSeparator) const;
    WQString Concatenate(const WQString& sSeparator) const;  // the same text, sized once
    // Item i is padded to width i (items past the widths take the last one; 0 or less: no padding).
    WQString JoinColumns(const WQIntArray& aiColumnWidths, const WQString& sSeparator, char16_t cPadChar,
                         bool bPadAtEnd, bool bTruncate) const;

    void RemoveDuplicates(bool bSorted);
};
