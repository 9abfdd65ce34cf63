#pragma once

// Array of 4x4 double matrices: part transformations of a model, cutting-plane settings.
// A new buffer's matrices are unset. operator= keeps the target's growth step.

#include "WQOArray.h"
#include "WQOLinAlgebra.h"

struct WQMatrix4ArrayTraits
{
    using Item = WQMatrix4;
    static constexpr const char* szData = "m_pData";
    static constexpr const char* szDataAndSource = "m_pData && pData";
    static constexpr const char* szAttachData = "pData";
    static constexpr const char* szAddFits = "(m_iNumItems + aValues.GetNumItems()) <= m_iNumAllocated";
    static constexpr const char* szCopyCountFits = "iNumItemsToCopy <= aValues.GetNumItems() - iStartSrcIndex";
    static constexpr const char* szCopySrcIndex = "iStartSrcIndex < aValues.GetNumItems()";
    static constexpr const char* szCopyCountValid = "iNumItemsToCopy >= 0 && iNumItemsToCopy <= aValues.GetNumItems()";
    static constexpr bool bAssignTakesGrowStep = false;
    static constexpr bool bCombinedPtrCheck = false;
    static constexpr bool bSetAllNeedsBuffer = true;
    // Exact in all 16 entries; a NaN entry never matches.
    static bool IsEqual(const WQMatrix4& a, const WQMatrix4& b) { return a.Equals(b, true); }
};

class WQMatrix4Array : public WQTypedArray<WQMatrix4Array, WQMatrix4ArrayTraits>
{
public:
    WQMatrix4Array() {}
    WQMatrix4Array(const WQMatrix4Array& other) = default;
    WQMatrix4Array& operator=(const WQMatrix4Array& other) = default;

    // Every allocated item, not only the used ones. The matrix may be one of the items.
    void SetAll(const WQMatrix4& mat);
    void SetAllIdentity();

    // A null source with no items only moves the count up to iStartDstIndex.
    void SetData(const WQMatrix4* pData, int iNumItems, int iStartDstIndex);

    // The first used item equal to mat in all 16 entries, or -1.
    int Find(const WQMatrix4& mat) const;
};
