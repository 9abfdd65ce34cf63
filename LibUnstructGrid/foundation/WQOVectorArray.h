#pragma once

// Arrays of 3-vectors: WQVectorArray (doubles) for the grid's own geometry, and
// WQVectorFloatArray (floats) for node coordinates and vector results of the result files.
// WQTypedVectorArray holds what the two share beyond the family contract. A new buffer's
// components are unset. Unlike the numeric arrays, operator= keeps the target's growth step.

#include "WQOArray.h"
#include "WQOLinAlgebra.h"

class WQFloatArray;
class WQVectorArray;
class WQVectorFloatArray;

template <class Derived, class Traits>
class WQTypedVectorArray : public WQTypedArray<Derived, Traits>
{
    using Base = WQTypedArray<Derived, Traits>;

public:
    using Item = typename Traits::Item;
    using Component = typename Traits::Component;

    using Base::Set;
    void Set(int iIndex, Component x, Component y, Component z);

    // iNumItems triplets x0, y0, z0, x1, ... converted to the item's precision, written from
    // iStartDstIndex on; grows to exactly the needed size.
    void SetFloatData(const float* pfData, int iNumItems, int iStartDstIndex);
    void SetDoubleData(const double* pdData, int iNumItems, int iStartDstIndex);

    // Transforms items iStartIdx .. iStartIdx + iNumItems - 1 as points; iNumItems below 1
    // means to the last item.
    void Transform(const WQMatrix4& mat, int iStartIdx, int iNumItems);

protected:
    template <typename T>
    void SetTriplets(const T* pfData, int iNumItems, int iStartDstIndex);
    // The last index of a run as Transform takes it.
    int GetRunEnd(int iStartIdx, int iNumItems) const;

    using Base::m_pData;
    using Base::m_iNumItems;
    using Base::m_iNumAllocated;
    using Base::m_iGrowBy;
    using Base::m_bSharedData;
};

//==================================================================================================
// WQVectorArray
//==================================================================================================

struct WQVectorArrayTraits
{
    using Item = WQVector;
    using Component = double;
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
    static bool IsEqual(const WQVector& a, const WQVector& b) { return a == b; }
    static WQVector ZeroItem() { return WQVector(0.0, 0.0, 0.0); }
};

// A vector is undefined when any component is above 1e308 (WQ_UNDEFINED_VECTOR marks it).
class WQVectorArray : public WQTypedVectorArray<WQVectorArray, WQVectorArrayTraits>
{
public:
    WQVectorArray() {}
    WQVectorArray(const WQVectorArray& other) = default;
    WQVectorArray& operator=(const WQVectorArray& other) = default;

    using WQTypedVectorArray::Add;
    void Add(const WQVector* pData, int iNumItems);  // into spare capacity
    using WQTypedVectorArray::Append;
    void Append(const WQVector* pData, int iNumItems);

    void Reverse();

    // One entry per allocated item (null without capacity; caller releases with delete[]):
    // the first GetNumItems() list the items ascending by the components in piSortOrder
    // (three component indices; null means x, y, z).
    int* CreateSortedIndices(const int* piSortOrder) const;

    // Forward searches from iStartIndex; -1 when nothing is found. Without bExactMatch
    // components compare with the tolerance of WQVector::Equals.
    int Find(const WQVector& vec, bool bExactMatch, int iStartIndex) const;
    int FindUndefined(int iStartIndex) const;

    // Arithmetic on every used item; bSkipUndefined leaves undefined items alone.
    void Offset(double dX, double dY, double dZ, bool bSkipUndefined);
    void ScaleComponents(double dX, double dY, double dZ, bool bSkipUndefined);
    void Scale(double dFactor, bool bSkipUndefined);

    // Run statistics; iNumItems below 0 means to the end. Both give the zero vector for an
    // empty array; GetSum gives WQ_UNDEFINED_VECTOR when bCheckUndefined meets an undefined item.
    WQVector GetSum(int iStartIndex, int iNumItems, bool bCheckUndefined) const;
    WQVector GetMean(int iStartIndex, int iNumItems) const;

    // As Transform, without the translation.
    void TransformDirections(const WQMatrix4& mat, int iStartIdx, int iNumItems);

    // Writes afValues into component iComponent (0 x, 1 y, 2 z) of existing items; never grows.
    void SetComponent(int iComponent, const WQFloatArray& afValues, int iNumItemsToCopy, int iStartDstIndex,
                      int iStartSrcIndex);

    // Item-wise aValues0 + (aValues1 - aValues0) * dT; bResize first sizes this array to the
    // inputs' count.
    void Interpolate(const WQVectorArray& aValues0, const WQVectorArray& aValues1, double dT, bool bUndefinedAware,
                     bool bResize);
};

// An array holding the one vector.
WQVectorArray WQMakeVectorArray(const WQVector& vec);

//==================================================================================================
// WQVectorFloatArray
//==================================================================================================

struct WQVectorFloatArrayTraits
{
    using Item = WQVectorFloat;
    using Component = float;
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
    static bool IsEqual(const WQVectorFloat& a, const WQVectorFloat& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
    static WQVectorFloat ZeroItem() { return WQVectorFloat(0.0f, 0.0f, 0.0f); }
};

class WQVectorFloatArray : public WQTypedVectorArray<WQVectorFloatArray, WQVectorFloatArrayTraits>
{
public:
    WQVectorFloatArray() {}
    WQVectorFloatArray(const WQVectorFloatArray& other) = default;
    // Every item of the double array, rounded to single precision.
    WQVectorFloatArray(const WQVectorArray& aValues);
    WQVectorFloatArray& operator=(const WQVectorFloatArray& other) = default;

    // Stores vec in items iStartIndex .. iStartIndex + iNumItems - 1; iNumItems below 1 means
    // to the last item.
    void SetRange(int iStartIndex, int iNumItems, const WQVectorFloat& vec);

    using WQTypedVectorArray::CopyData;
    // Copies from a double array, rounding each component to single precision.
    void CopyData(const WQVectorArray& aValues, int iNumItemsToCopy = -1, int iStartDstIndex = 0,
                  int iStartSrcIndex = 0);
};

extern template class WQTypedVectorArray<WQVectorArray, WQVectorArrayTraits>;
extern template class WQTypedVectorArray<WQVectorFloatArray, WQVectorFloatArrayTraits>;
