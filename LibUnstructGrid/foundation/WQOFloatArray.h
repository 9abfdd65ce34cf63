#pragma once

// Arrays of measured real values: the float array and, in WQODoubleArray.h, its double twin.
// Both are WQTypedArray members of the array family; WQFloatingPointArray adds what the two
// share beyond the family contract: tolerant lookup, interpolation between sorted values,
// value ranges, sums and arithmetic on all items. Item equality (operator==, Find and the
// tolerant retry of FindSorted) is WQFeq; sorting and the range operations compare exactly.
// An item above the type's threshold (WQIsUndefined) is undefined; an operation that produces
// an undefined item stores the type's largest value.

#include "WQOArray.h"
#include "WQOBaseTypes.h"
#include "WQOMath.h"

template <class Derived, class Traits>
class WQFloatingPointArray : public WQTypedArray<Derived, Traits>
{
    using Base = WQTypedArray<Derived, Traits>;

public:
    using Item = typename Traits::Item;
    using Range = typename Traits::Range;

    // Sorting and searching; the searches expect ascending items.
    bool IsSorted() const { return this->IsSortedItems(); }
    void Sort(bool bCheckFirst);
    // One entry per allocated item (caller releases with delete[]); the first GetNumItems()
    // entries list the items ascending, the rest are not written.
    int* CreateSortedIndices(bool bCheckFirst) const;
    void GetSortedIndices(WQIntArray* paiSortedIndices, bool bCheckFirst) const;
    int Find(Item fValue) const;
    int FindSorted(Item fValue, bool bExactMatch, int iStartIndex, int iStopIndex, int* piInsertionIdx) const;
    // The neighbouring items between which the value lies and its weight between them.
    bool GetInterpolationIndices(Item fValue, int* piIdxBefore, int* piIdxAfter, Item* pfT) const;

    // Statistics
    bool GetMinMax(Item* pfMin, Item* pfMax, int iStartIndex = 0, int iNumItems = -1,
                   bool bSkipUndefined = false) const;
    Range GetRange() const;
    Item GetSum(int iStartIndex = 0, int iNumItems = -1, bool bCheckUndefined = false) const;
    Item GetMean(int iStartIndex = 0, int iNumItems = -1) const;

    // Arithmetic on every used item; a pass that would change nothing is skipped.
    void Offset(Item fOffset, bool bSkipUndefined);
    void Scale(Item fScale, bool bSkipUndefined);
    void ScaleAndOffset(Item fScale, Item fOffset, bool bSkipUndefined);
    void Reverse();
    // Item-wise a + (b - a) * fT of the two arrays into this one.
    void Interpolate(const Derived& afValues0, const Derived& afValues1, Item fT, bool bCheckUndefined,
                     bool bResize);

protected:
    using Base::m_pData;
    using Base::m_iNumItems;
    using Base::m_iNumAllocated;
};

//==================================================================================================
// WQFloatArray
//==================================================================================================

class WQFloatArray;

struct WQFloatArrayTraits
{
    using Item = float;
    using Range = WQFloatRangeWithIndex;
    static constexpr const char* szData = "m_pfData";
    static constexpr const char* szDataAndSource = "m_pfData && pData";
    static constexpr const char* szAttachData = "pData";
    static constexpr const char* szAddFits = "(m_iNumItems + afValues.GetNumItems()) <= m_iNumAllocated";
    static constexpr const char* szCopyCountFits = "iNumItemsToCopy <= afValues.GetNumItems() - iStartSrcIndex";
    static constexpr const char* szCopySrcIndex = "iStartSrcIndex < afValues.GetNumItems()";
    static constexpr const char* szCopyCountValid = "iNumItemsToCopy >= 0 && iNumItemsToCopy <= afValues.GetNumItems()";
    static constexpr bool bAssignTakesGrowStep = true;
    static constexpr bool bCombinedPtrCheck = true;
    static constexpr bool bSetAllNeedsBuffer = true;
    static bool IsEqual(float a, float b) { return WQFeq(a, b); }
    static float ZeroItem() { return 0.0f; }
    static constexpr float kUndefinedValue = WQ_UNDEFINED_FLOAT;
};

// Array of 32-bit floats: scalar, vector and tensor result values.
class WQFloatArray : public WQFloatingPointArray<WQFloatArray, WQFloatArrayTraits>
{
public:
    WQFloatArray() {}
    WQFloatArray(const WQFloatArray& other) = default;
    WQFloatArray& operator=(const WQFloatArray& other) = default;
};

extern template class WQFloatingPointArray<WQFloatArray, WQFloatArrayTraits>;
