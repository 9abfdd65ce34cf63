/*
 * Manages the item lists of element results: it fills and copies single holders and keeps the
 * arrays of holder pointers for a part. The templates in the unnamed namespace do the pointer work
 * once for both holder kinds, and the part methods forward to them. Slots may be null, so loops
 * that read holders test the pointer first. The arrays store plain pointers, so the code here
 * deletes a holder whenever its slot is dropped or overwritten. Insertion and removal apply the
 * same indices to the 1D and 3D arrays, which keeps arrays in use in step.
 */
#include "WQODataElementResults.h"

//==================================================================================================
// Holders
//==================================================================================================

bool WQDataElement1DResult::Copy(const WQDataElement1DResult& other)
{
    if (&other == this)
        return true;
    m_aPositions = other.m_aPositions;
    m_afValues = other.m_afValues;
    m_bFlag1 = other.m_bFlag1;
    return true;
}

// GetNumItems reads only m_afValues, so positions and values must be sized together here and grown
// together in Append.
void WQDataElement1DResult::SetNumItems(int iNumItems)
{
    if (iNumItems > 0)
    {
        m_afValues.Allocate(iNumItems, -1, true);
        m_aPositions.Allocate(iNumItems, -1, true);
        return;
    }
    m_afValues.Free();
    m_aPositions.Free();
}

void WQDataElement1DResult::Append(const WQVector& position, const float& fValue)
{
    m_aPositions.Append(position);
    // Widening keeps the single precision value: 0.1f is stored as about 0.1000000015.
    m_afValues.Append(static_cast<double>(fValue));
}

bool WQDataElement3DResult::Copy(const WQDataElement3DResult& other)
{
    if (&other == this)
        return true;
    m_aPositions = other.m_aPositions;
    m_aValues = other.m_aValues;
    m_bFlag1 = other.m_bFlag1;
    m_bFlag2 = other.m_bFlag2;
    m_bFlag3 = other.m_bFlag3;
    // SetAt writes to an existing slot, so the array is sized before the codes are copied one by
    // one.
    m_aiItemCodes.SetSize(other.m_aiItemCodes.GetSize());
    for (int i = 0; i < other.m_aiItemCodes.GetSize(); ++i)
        m_aiItemCodes.SetAt(i, other.m_aiItemCodes.GetAt(i));
    return true;
}

void WQDataElement3DResult::SetNumItems(int iNumItems)
{
    if (iNumItems > 0)
    {
        m_aValues.Allocate(iNumItems, -1, true);
        m_aPositions.Allocate(iNumItems, -1, true);
        m_aiItemCodes.SetSize(iNumItems);
        // The loop starts at 0, not at the old size, so earlier codes are lost: growing from two
        // items with codes 4 and 7 to three gives 1, 1, 1. Codes have to be set after sizing.
        for (int i = 0; i < iNumItems; ++i)
            m_aiItemCodes.SetAt(i, 1);
        return;
    }
    m_aValues.Free();
    m_aPositions.Free();
    m_aiItemCodes.RemoveAll();
}

void WQDataElement3DResult::Append(const WQVector& position, const WQVector& value, int iCode)
{
    // The three arrays are parallel: entry i of each describes item i, so they have to grow
    // together.
    m_aPositions.Append(position);
    m_aValues.Append(value);
    m_aiItemCodes.Add(iCode);
}

//==================================================================================================
// WQDataPartElementResult
//==================================================================================================

namespace {

// 1e30 in single precision, widened.
constexpr double kFloatHuge = static_cast<double>(1e30f);

// Deletes the holders from iFirst to the end and leaves null slots; the array keeps its size, and
// callers resize it afterwards if they need to. With five slots and iFirst 3, slots 3 and 4 are
// emptied.
template <class T>
void DeleteHolders(WQOArray<T*, T*>& apHolders, int iFirst)
{
    for (int i = iFirst; i < apHolders.GetSize(); ++i)
    {
        T* p = apHolders.GetAt(i);
        apHolders.SetAt(i, nullptr);
        delete p;
    }
}

template <class T>
void ReplaceHolder(WQOArray<T*, T*>& apHolders, int iIndex, T* pHolder)
{
    T* pOld = apHolders.GetAt(iIndex);
    // Without this test, setting a holder into its own slot would delete it and leave the slot
    // pointing at freed memory.
    if (pOld == pHolder)
        return;
    apHolders.SetAt(iIndex, pHolder);
    delete pOld;
}

// Indices must be ascending and without repeats. Going from the end keeps the smaller ones valid:
// for {1, 3} in five slots, slot 3 goes first, then slot 1, leaving the old slots 0, 2 and 4.
template <class T>
void RemoveHolderSlots(WQOArray<T*, T*>& apHolders, const WQIntArray& aiIndices)
{
    // A kind that is not in use has no slots, so the indices do not apply to it.
    if (apHolders.GetSize() == 0)
        return;
    for (int k = aiIndices.GetNumItems() - 1; k >= 0; --k)
    {
        const int iIndex = aiIndices[k];
        T* p = apHolders.GetAt(iIndex);
        apHolders.SetAt(iIndex, nullptr);
        delete p;
        apHolders.RemoveAt(iIndex, 1);
    }
}

// Null slots count as no items: holders with 4 and 3 items and a null slot between them give 7.
template <class T>
int TotalItems(const WQOArray<T*, T*>& apHolders)
{
    int iTotal = 0;
    for (int i = 0; i < apHolders.GetSize(); ++i)
        if (const T* p = apHolders.GetAt(i))
            iTotal += p->GetNumItems();
    return iTotal;
}

// Null at or beyond the slot count; a negative index fails the array's assertion.
template <class T>
T* HolderAt(const WQOArray<T*, T*>& apHolders, int iIndex)
{
    return iIndex < apHolders.GetSize() ? apHolders.GetAt(iIndex) : nullptr;
}

template <class T>
void InsertHolderSlots(WQOArray<T*, T*>& apHolders, int iIndex, int iCount)
{
    // An unused kind stays at size 0 instead of gaining null slots.
    if (apHolders.GetSize() == 0)
        return;
    // Each null goes in at the same index and pushes the rest up: two slots inserted at 1 into A,
    // B give A, null, null, B.
    for (int k = 0; k < iCount; ++k)
        apHolders.InsertAt(iIndex, nullptr, 1);
}

}  // namespace

WQDataPartElementResult::WQDataPartElementResult()
    : m_bFlag(true), m_color(255, 255, 255), m_fFactor(1.0f)
{
    // The limits equal the float 1e30f exactly; the double literal 1e30 would be slightly smaller
    // than that float.
    for (WQRealRange& range : m_aRanges)
        range.Set(-kFloatHuge, kFloatHuge);
}

WQDataPartElementResult::~WQDataPartElementResult()
{
    DeleteHolders(m_ap1DResults, 0);
    DeleteHolders(m_ap3DResults, 0);
}

// Makes deep copies, so the two part objects never share a holder and can each delete their own.
void WQDataPartElementResult::Copy(const WQDataPartElementResult& other)
{
    // Needed for more than speed: the deletions below would destroy the source if it were this
    // object.
    if (&other == this)
        return;
    // The old holders go before the resize, since shrinking the arrays would lose their pointers.
    DeleteHolders(m_ap1DResults, 0);
    DeleteHolders(m_ap3DResults, 0);
    m_ap1DResults.SetSize(other.m_ap1DResults.GetSize());
    m_ap3DResults.SetSize(other.m_ap3DResults.GetSize());
    for (int i = 0; i < other.m_ap1DResults.GetSize(); ++i)
    {
        const WQDataElement1DResult* pSource = other.m_ap1DResults.GetAt(i);
        if (!pSource)
            continue;
        WQDataElement1DResult* pCopy = new WQDataElement1DResult;
        pCopy->Copy(*pSource);
        m_ap1DResults.SetAt(i, pCopy);
    }
    // Copies go to the same index as their source, so null slots are not closed up.
    for (int i = 0; i < other.m_ap3DResults.GetSize(); ++i)
    {
        const WQDataElement3DResult* pSource = other.m_ap3DResults.GetAt(i);
        if (!pSource)
            continue;
        WQDataElement3DResult* pCopy = new WQDataElement3DResult;
        pCopy->Copy(*pSource);
        m_ap3DResults.SetAt(i, pCopy);
    }
}

int WQDataPartElementResult::GetTotalNum1DItems() const
{
    return TotalItems(m_ap1DResults);
}

int WQDataPartElementResult::GetTotalNum3DItems() const
{
    return TotalItems(m_ap3DResults);
}

// When the count shrinks, the holders past the new end are deleted first, because SetSize only
// drops the pointers. Going from 5 to 3 deletes the holders in slots 3 and 4.
bool WQDataPartElementResult::SetNum1DResults(int iNumResults)
{
    if (iNumResults < m_ap1DResults.GetSize() && m_ap1DResults.GetSize() > 0)
    {
        RVK_ASSERT(iNumResults >= 0 && iNumResults < m_ap1DResults.GetSize());
        DeleteHolders(m_ap1DResults, iNumResults);
    }
    return m_ap1DResults.SetSize(iNumResults);
}

bool WQDataPartElementResult::SetNum3DResults(int iNumResults)
{
    if (iNumResults < m_ap3DResults.GetSize() && m_ap3DResults.GetSize() > 0)
    {
        RVK_ASSERT(iNumResults >= 0 && iNumResults < m_ap3DResults.GetSize());
        DeleteHolders(m_ap3DResults, iNumResults);
    }
    return m_ap3DResults.SetSize(iNumResults);
}

WQDataElement1DResult* WQDataPartElementResult::Get1DResult(int iIndex)
{
    return HolderAt(m_ap1DResults, iIndex);
}

const WQDataElement1DResult* WQDataPartElementResult::Get1DResult(int iIndex) const
{
    return HolderAt(m_ap1DResults, iIndex);
}

WQDataElement3DResult* WQDataPartElementResult::Get3DResult(int iIndex)
{
    return HolderAt(m_ap3DResults, iIndex);
}

const WQDataElement3DResult* WQDataPartElementResult::Get3DResult(int iIndex) const
{
    return HolderAt(m_ap3DResults, iIndex);
}

// The slot must already exist. A holder may sit in one slot only, as each slot deletes what it
// points to.
void WQDataPartElementResult::Set1DResult(int iIndex, WQDataElement1DResult* pResult)
{
    ReplaceHolder(m_ap1DResults, iIndex, pResult);
}

void WQDataPartElementResult::Set3DResult(int iIndex, WQDataElement3DResult* pResult)
{
    ReplaceHolder(m_ap3DResults, iIndex, pResult);
}

// The array returns the new slot's index, and a negative one is reported as false.
bool WQDataPartElementResult::Add1DResult(WQDataElement1DResult* pResult)
{
    return m_ap1DResults.Add(pResult) >= 0;
}

bool WQDataPartElementResult::Add3DResult(WQDataElement3DResult* pResult)
{
    return m_ap3DResults.Add(pResult) >= 0;
}

bool WQDataPartElementResult::RemoveItems(const WQIntArray& aiIndices)
{
    RemoveHolderSlots(m_ap1DResults, aiIndices);
    RemoveHolderSlots(m_ap3DResults, aiIndices);
    return true;
}

bool WQDataPartElementResult::InsertItems(int iIndex, int iCount)
{
    InsertHolderSlots(m_ap1DResults, iIndex, iCount);
    InsertHolderSlots(m_ap3DResults, iIndex, iCount);
    return true;
}

// Since the range is not reset, one range can be passed through several parts to collect them all,
// and one that was valid on entry gives true even without items.
bool WQDataPartElementResult::Get1DValueRange(WQRealRange* pRange) const
{
    RVK_ASSERT(pRange);
    for (int i = 0; i < m_ap1DResults.GetSize(); ++i)
    {
        const WQDataElement1DResult* p = m_ap1DResults.GetAt(i);
        if (!p)
            continue;
        for (int k = 0; k < p->GetNumItems(); ++k)
            pRange->Include(p->GetValue(k), true);
    }
    return pRange->IsValid(false);
}

bool WQDataPartElementResult::Get3DLengthRange(WQRealRange* pRange) const
{
    RVK_ASSERT(pRange);
    for (int i = 0; i < m_ap3DResults.GetSize(); ++i)
    {
        const WQDataElement3DResult* p = m_ap3DResults.GetAt(i);
        if (!p)
            continue;
        for (int k = 0; k < p->GetNumItems(); ++k)
        {
            const WQVector value = p->GetValue(k);
            // Undefined vectors are left out so that their components do not enter the range as a
            // length. A defined vector (3, 4, 0) contributes 5.
            if (!value.IsUndefined())
                pRange->Include(value.L2Norm(), true);
        }
    }
    return pRange->IsValid(false);
}
