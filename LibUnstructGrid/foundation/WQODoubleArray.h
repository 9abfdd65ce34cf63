#pragma once

// The double twin of the float array: the same operations with double items, plus a bulk copy
// from floats. Undefined means above 1e308; the undefined marker is the largest double.

#include <cfloat>

#include "WQOFloatArray.h"

class WQRealArray;

struct WQRealArrayTraits
{
    using Item = double;
    using Range = WQRealRangeWithIndex;
    // The texts keep the float array's names.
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
    static bool IsEqual(double a, double b) { return WQFeq(a, b); }
    static double ZeroItem() { return 0.0; }
    static constexpr double kUndefinedValue = DBL_MAX;
};

// Array of doubles: per-item double results and the values of the extraction computations.
class WQRealArray : public WQFloatingPointArray<WQRealArray, WQRealArrayTraits>
{
public:
    WQRealArray() {}
    WQRealArray(const WQRealArray& other) = default;
    WQRealArray& operator=(const WQRealArray& other) = default;

    using WQTypedArray::SetData;
    // Each float widened to double; grows to exactly the written end, no block-copy shortcut.
    void SetData(const float* pData, int iNumItems, int iStartDstIndex);
};

extern template class WQFloatingPointArray<WQRealArray, WQRealArrayTraits>;
