#pragma once

// The typed-array family: growable arrays of one item type that share the bookkeeping of
// WQArray (count, capacity, growth step, shared-buffer flag) and one implementation of the
// family contract, the class template WQTypedArray.
//
// How a member of the family is written:
//
//   struct WQFloatArrayTraits
//   {
//       using Item = float;
//       // Texts of the assertions that name this class's buffer or parameters.
//       static constexpr const char* szData = "m_pfData";
//       static constexpr const char* szDataAndSource = "m_pfData && pData";
//       static constexpr const char* szAttachData = "pData";
//       static constexpr const char* szAddFits = "(m_iNumItems + afValues.GetNumItems()) <= m_iNumAllocated";
//       static constexpr const char* szCopyCountFits = "iNumItemsToCopy <= afValues.GetNumItems() - iStartSrcIndex";
//       static constexpr const char* szCopySrcIndex = "iStartSrcIndex < afValues.GetNumItems()";
//       static constexpr const char* szCopyCountValid = "iNumItemsToCopy >= 0 && iNumItemsToCopy <= afValues.GetNumItems()";
//       static constexpr bool bAssignTakesGrowStep = true;  // false: operator= keeps the target's step
//       static constexpr bool bCombinedPtrCheck = true;     // GetPtr(int) checks in one assertion
//       static constexpr bool bSetAllNeedsBuffer = true;    // SetAll asserts szData
//       static bool IsEqual(float a, float b);              // item equality of operator==
//       static float ZeroItem() { return 0.0f; }            // only needed when SetZero is used
//   };
//
//   class WQFloatArray : public WQTypedArray<WQFloatArray, WQFloatArrayTraits>
//   {
//   public:
//       // copy constructor, operator= and destructor come from the base; add only what
//       // the class adds, working on m_pData, m_iNumItems, m_iNumAllocated, m_iGrowBy
//       // and m_bSharedData.
//   };
//
// The base provides: Allocate, Resize, Free (the virtual storage operations), deep copy
// construction and assignment, operator== / !=, the inline accessors (operator[] with int and
// size_t, Get, Set, GetPtr, Add(item)), Add / Append / Insert of one item or of an array of
// the same class, SetGrow, Remove, ShiftAndAppend, SetAll, SetZero, SetData with its fast
// path, CopyData, AttachData / SetSharedData / DetachData. Protected building blocks for the
// sort and search operations: IsSortedItems, SortItems, NewSortedIndices. A class whose
// operation differs redeclares it (name hiding), or overrides the virtual ones. Template
// members are only compiled when used, so an item type needs only what the operations it
// uses need (WQSort for SortItems, Traits::IsEqual for operator==, ...).
//
// Growth: an array that must grow asks Resize for the needed size plus GetGrowStep(). The
// automatic step is a fixed share of the capacity, so a list built item by item copies each item
// a bounded number of times however long it gets.
// Add never grows. A shared buffer (SetSharedData) is never freed or reallocated.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "rvkAssert.h"
#include "rvkSystem.h"
#include "WQOSort.h"

// An assertion whose condition text is given apart from the code, for the family's shared
// code whose texts name each class's own buffer and parameters.
#define WQ_ASSERT_TEXT(condition, text) RVK_ASSERT_TEXT(condition, text)

// A buffer an array can be given in place of one of its own (AdoptStorage): the object owns it,
// and the array deletes the object wherever it would free its own buffer.
class WQArrayStorage
{
public:
    virtual ~WQArrayStorage() = default;
};

//==================================================================================================
// WQArray: bookkeeping of every typed array
//==================================================================================================

class WQArray
{
public:
    WQArray() : m_iNumItems(0), m_iNumAllocated(0), m_iGrowBy(-1), m_bSharedData(false) {}
    virtual ~WQArray() {}

    virtual void Allocate(int iNumItems, int iGrowBy, bool bSetNumItems) = 0;
    virtual void Resize(int iNewSize, int iGrowBy, bool bSetNumItems) = 0;
    virtual void Free() = 0;

    int GetNumItems() const { return m_iNumItems; }
    void SetNumItems(int iNumItems)
    {
        RVK_ASSERT(iNumItems >= 0);
        RVK_ASSERT(iNumItems <= m_iNumAllocated);
        m_iNumItems = iNumItems;
    }
    int GetNumAllocated() const { return m_iNumAllocated; }
    bool IsValidIndex(int iIndex) const { return iIndex >= 0 && iIndex < m_iNumItems; }
    // Room for iNumItems items in all, for a caller that knows how many it will append; the
    // items and the growth step stay as they are.
    void Reserve(int iNumItems)
    {
        if (iNumItems > m_iNumAllocated)
            Resize(iNumItems, m_iGrowBy, false);
    }

    // m_iGrowBy when set, else one eighth of the capacity, at least 4 (and no more than the
    // int range leaves).
    int GetGrowStep() const;

protected:
    // What a growing insertion asks for beyond the needed size: at least one item, so that
    // an explicit growth step of 0 still makes room.
    int GetGrowRoom() const
    {
        const int iStep = GetGrowStep();
        return iStep > 0 ? iStep : 1;
    }

    int m_iNumItems;
    int m_iNumAllocated;
    int m_iGrowBy;
    bool m_bSharedData;
};

//==================================================================================================
// WQTypedArray: the family contract over one item type
//==================================================================================================

template <class Derived, class Traits>
class WQTypedArray : public WQArray
{
public:
    using Item = typename Traits::Item;

    WQTypedArray() : m_pData(nullptr) {}
    WQTypedArray(const WQTypedArray& other) : WQArray(), m_pData(nullptr) { *this = other; }
    ~WQTypedArray() override { WQTypedArray::Free(); }

    WQTypedArray& operator=(const WQTypedArray& other);

    bool operator==(const Derived& other) const;
    bool operator!=(const Derived& other) const { return !(*this == other); }

    // Storage
    void Allocate(int iNumItems, int iGrowBy, bool bSetNumItems) override;
    void Resize(int iNewSize, int iGrowBy, bool bSetNumItems) override;
    void Free() override;

    // Item access
    Item& operator[](int iIndex)
    {
        RVK_ASSERT(iIndex >= 0);
        RVK_ASSERT(iIndex < m_iNumItems);
        return m_pData[iIndex];
    }
    const Item& operator[](int iIndex) const
    {
        RVK_ASSERT(iIndex >= 0);
        RVK_ASSERT(iIndex < m_iNumItems);
        return m_pData[iIndex];
    }
    Item& operator[](size_t iIndex)
    {
        RVK_ASSERT(iIndex < static_cast<size_t>(m_iNumItems));
        return m_pData[iIndex];
    }
    const Item& operator[](size_t iIndex) const
    {
        RVK_ASSERT(iIndex < static_cast<size_t>(m_iNumItems));
        return m_pData[iIndex];
    }
    Item& Get(int iIndex)
    {
        RVK_ASSERT(iIndex >= 0);
        RVK_ASSERT(iIndex < m_iNumItems);
        return m_pData[iIndex];
    }
    const Item& Get(int iIndex) const
    {
        RVK_ASSERT(iIndex >= 0);
        RVK_ASSERT(iIndex < m_iNumItems);
        return m_pData[iIndex];
    }
    void Set(int iIndex, const Item& value)
    {
        RVK_ASSERT(iIndex >= 0);
        RVK_ASSERT(iIndex < m_iNumItems);
        m_pData[iIndex] = value;
    }
    void Set(size_t iIndex, const Item& value)
    {
        RVK_ASSERT(iIndex < static_cast<size_t>(m_iNumItems));
        m_pData[iIndex] = value;
    }
    Item* GetPtr() { return m_pData; }
    const Item* GetPtr() const { return m_pData; }
    Item* GetPtr(int iIndex)
    {
        CheckPtrIndex(iIndex);
        return m_pData + iIndex;
    }
    const Item* GetPtr(int iIndex) const
    {
        CheckPtrIndex(iIndex);
        return m_pData + iIndex;
    }

    // Adding: Add writes into spare capacity only; Append, SetGrow and Insert grow.
    void Add(const Item& value)
    {
        RVK_ASSERT(m_iNumItems < m_iNumAllocated);
        m_pData[m_iNumItems] = value;
        m_iNumItems++;
    }
    void Add(const Derived& aValues);
    void Append(const Item& value) { SetGrow(m_iNumItems, value); }
    void Append(const Derived& aValues);
    void SetGrow(int iIndex, const Item& value);
    void Insert(int iIndex, const Item& value);
    void Insert(int iStartIndex, const Derived& aValues);
    void ShiftAndAppend(const Item& value);

    // Filling and removing
    void SetAll(const Item& value);
    void SetZero();
    void Remove(int iStartIndex, int iNumItems = -1);

    // Bulk copies and buffer hand-over
    void SetData(const Item* pData, int iNumItems, int iStartDstIndex);
    void CopyData(const Derived& aValues, int iNumItemsToCopy = -1, int iStartDstIndex = 0, int iStartSrcIndex = 0);
    void AttachData(Item* pData, int iNumItems);
    void SetSharedData(Item* pData, int iNumItems);
    Item* DetachData();
    // Takes pData, iNumAllocated items owned by pStorage, as the buffer, with no items yet.
    void AdoptStorage(WQArrayStorage* pStorage, Item* pData, int iNumAllocated);
    // The adopted storage, null when the buffer is the array's own.
    WQArrayStorage* GetStorage() const { return m_pStorage; }
    // Gives the adopted storage to the caller and leaves the array empty; null when none.
    WQArrayStorage* TakeStorage();

protected:
    // Sort and search building blocks.
    bool IsSortedItems() const;
    void SortItems(bool bCheckFirst);
    // A new buffer of iBufferSize entries (null when below 1) whose first m_iNumItems entries
    // list the items ascending; the identity when bCheckFirst and the items are sorted.
    int* NewSortedIndices(bool bCheckFirst, int iBufferSize) const;

    // Stores the value in every allocated item.
    void FillAllocated(const Item& value) { std::fill(m_pData, m_pData + m_iNumAllocated, value); }
    // True when p points into this array's buffer (a source that a reallocation would free).
    bool IsOwnItem(const Item* p) const
    {
        const std::uintptr_t u = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t b = reinterpret_cast<std::uintptr_t>(m_pData);
        return m_pData && u >= b && u < b + sizeof(Item) * static_cast<std::uintptr_t>(m_iNumAllocated);
    }
    // A new buffer of iNewSize items keeping what fits; the count is clipped to it.
    void Reallocate(int iNewSize);
    // Copies the items of a buffer that is freed right after. A large one is copied piece by
    // piece and each piece given back once copied, so that growing an array never holds the old
    // and the new buffer whole at once.
    static void CopyReleasing(Item* pOld, int iNumItems, Item* pNew)
    {
        const size_t uiNumItems = static_cast<size_t>(std::max(iNumItems, 0));
        const size_t uiPiece = std::max<size_t>(1, (2u << 20) / sizeof(Item));
        if constexpr (std::is_trivially_copyable<Item>::value)
        {
            if (uiNumItems >= 4 * uiPiece)
            {
                for (size_t i = 0; i < uiNumItems; i += uiPiece)
                {
                    const size_t n = std::min(uiPiece, uiNumItems - i);
                    std::copy(pOld + i, pOld + i + n, pNew + i);
                    rvk::System::releasePages(pOld + i, n * sizeof(Item));
                }
                return;
            }
        }
        // The old items are destroyed right after: their contents move.
        std::move(pOld, pOld + uiNumItems, pNew);
    }

    Item* m_pData;

private:
    // Frees the buffer, whether the array's own or adopted.
    void DeleteBuffer()
    {
        if (m_pStorage)
        {
            delete m_pStorage;
            m_pStorage = nullptr;
        }
        else
            delete[] m_pData;
    }

    WQArrayStorage* m_pStorage = nullptr;

    void CheckPtrIndex(int iIndex) const
    {
        if constexpr (Traits::bCombinedPtrCheck)
        {
            RVK_ASSERT(iIndex >= 0 && iIndex < m_iNumItems);
        }
        else
        {
            RVK_ASSERT(iIndex >= 0);
            RVK_ASSERT(iIndex < m_iNumItems);
        }
    }
};

//--------------------------------------------------------------------------------------------------

template <class D, class Tr>
WQTypedArray<D, Tr>& WQTypedArray<D, Tr>::operator=(const WQTypedArray& other)
{
    RVK_ASSERT(!m_bSharedData);
    RVK_ASSERT(this != &other);
    if (other.GetNumAllocated() < 1)
    {
        Free();
        return *this;
    }
    const int iGrowBy = Tr::bAssignTakesGrowStep ? other.m_iGrowBy : m_iGrowBy;
    Allocate(other.GetNumAllocated(), iGrowBy, true);
    std::copy(other.m_pData, other.m_pData + other.m_iNumAllocated, m_pData);
    m_iNumAllocated = other.m_iNumAllocated;
    m_iNumItems = other.m_iNumItems;
    m_iGrowBy = iGrowBy;
    return *this;
}

template <class D, class Tr>
bool WQTypedArray<D, Tr>::operator==(const D& other) const
{
    if (m_iNumItems != other.GetNumItems())
        return false;
    const Item* pOther = other.GetPtr();
    for (int i = 0; i < m_iNumItems; i++)
        if (!Tr::IsEqual(m_pData[i], pOther[i]))
            return false;
    return true;
}

template <class D, class Tr>
void WQTypedArray<D, Tr>::Allocate(int iNumItems, int iGrowBy, bool bSetNumItems)
{
    RVK_ASSERT(iNumItems > 0);
    RVK_ASSERT(!m_bSharedData);
    if (iNumItems != m_iNumAllocated)
    {
        Item* pNew = new Item[iNumItems];
        rvk::System::adviseHugePages(pNew, sizeof(Item) * static_cast<size_t>(iNumItems));
        DeleteBuffer();
        m_pData = pNew;
    }
    m_iGrowBy = iGrowBy;
    m_iNumAllocated = iNumItems;
    m_iNumItems = bSetNumItems ? iNumItems : 0;
}

template <class D, class Tr>
void WQTypedArray<D, Tr>::Reallocate(int iNewSize)
{
    Item* pNew = new Item[iNewSize];
    // Large arrays are filled right after: fewer, larger page faults.
    rvk::System::adviseHugePages(pNew, sizeof(Item) * static_cast<size_t>(iNewSize));
    if (m_pData)
    {
        CopyReleasing(m_pData, std::min(m_iNumAllocated, iNewSize), pNew);
        DeleteBuffer();
    }
    m_pData = pNew;
    m_iNumAllocated = iNewSize;
    m_iNumItems = std::max(0, std::min(m_iNumItems, m_iNumAllocated));
}

template <class D, class Tr>
void WQTypedArray<D, Tr>::Resize(int iNewSize, int iGrowBy, bool bSetNumItems)
{
    RVK_ASSERT((iNewSize > 0) || (iNewSize == -1));
    RVK_ASSERT(!m_bSharedData);
    m_iGrowBy = iGrowBy;
    if (iNewSize == -1)
        iNewSize = m_iNumItems;
    if (iNewSize == m_iNumAllocated)
    {
        if (bSetNumItems)
            m_iNumItems = m_iNumAllocated;
        return;
    }
    if (iNewSize != 0)
    {
        Reallocate(iNewSize);
        if (bSetNumItems)
            m_iNumItems = m_iNumAllocated;
        return;
    }
    Free();
}

template <class D, class Tr>
void WQTypedArray<D, Tr>::Free()
{
    if (!m_bSharedData)
        DeleteBuffer();
    m_bSharedData = false;
    m_pData = nullptr;
    m_iNumAllocated = 0;
    m_iNumItems = 0;
}

template <class D, class Tr>
void WQTypedArray<D, Tr>::Add(const D& aValues)
{
    const int iNumOther = aValues.GetNumItems();
    WQ_ASSERT_TEXT((m_iNumItems + iNumOther) <= m_iNumAllocated, Tr::szAddFits);
    std::copy(aValues.GetPtr(), aValues.GetPtr() + iNumOther, m_pData + m_iNumItems);
    m_iNumItems += iNumOther;
}

template <class D, class Tr>
void WQTypedArray<D, Tr>::Append(const D& aValues)
{
    RVK_ASSERT(!m_bSharedData);
    if (m_iNumItems + aValues.GetNumItems() > m_iNumAllocated)
        Resize(m_iNumItems + aValues.GetNumItems() + GetGrowStep(), m_iGrowBy, false);
    Add(aValues);
}

template <class D, class Tr>
void WQTypedArray<D, Tr>::SetGrow(int iIndex, const Item& value)
{
    RVK_ASSERT(!m_bSharedData);
    if (iIndex >= m_iNumAllocated)
    {
        const Item copy(value);  // the value may live in the buffer that Resize frees
        Resize(iIndex + GetGrowRoom(), m_iGrowBy, false);
        m_iNumItems = std::max(m_iNumItems, iIndex + 1);
        Set(iIndex, copy);
        return;
    }
    m_iNumItems = std::max(m_iNumItems, iIndex + 1);
    Set(iIndex, value);
}

template <class D, class Tr>
void WQTypedArray<D, Tr>::Insert(int iIndex, const Item& value)
{
    RVK_ASSERT((iIndex >= 0) && (iIndex <= m_iNumItems));
    RVK_ASSERT(m_iNumItems <= m_iNumAllocated);
    if (iIndex == m_iNumItems)
    {
        Append(value);
        return;
    }
    const Item copy(value);  // the value may be one of the items that move
    if (m_iNumItems >= m_iNumAllocated)
        Resize(m_iNumItems + GetGrowRoom(), m_iGrowBy, false);
    std::copy_backward(m_pData + iIndex, m_pData + m_iNumItems, m_pData + m_iNumItems + 1);
    m_pData[iIndex] = copy;
    m_iNumItems++;
}

template <class D, class Tr>
void WQTypedArray<D, Tr>::Insert(int iStartIndex, const D& aValues)
{
    RVK_ASSERT((iStartIndex >= 0) && (iStartIndex <= m_iNumItems));
    if (iStartIndex == m_iNumItems)
    {
        Append(aValues);
        return;
    }
    if (static_cast<const WQTypedArray*>(&aValues) == this)
    {
        const D copy(aValues);
        Insert(iStartIndex, copy);
        return;
    }
    const int iNumOther = aValues.GetNumItems();
    if (iNumOther == 0)
        return;  // nothing moves; items must not be assigned onto themselves
    if (m_iNumItems + iNumOther >= m_iNumAllocated)
        Resize(m_iNumItems + iNumOther + GetGrowStep(), m_iGrowBy, false);
    std::copy_backward(m_pData + iStartIndex, m_pData + m_iNumItems, m_pData + m_iNumItems + iNumOther);
    std::copy(aValues.GetPtr(), aValues.GetPtr() + iNumOther, m_pData + iStartIndex);
    m_iNumItems += iNumOther;
}

template <class D, class Tr>
void WQTypedArray<D, Tr>::ShiftAndAppend(const Item& value)
{
    RVK_ASSERT(GetNumItems() > 0);
    const Item copy(value);
    std::copy(m_pData + 1, m_pData + m_iNumItems, m_pData);
    m_pData[m_iNumItems - 1] = copy;
}

template <class D, class Tr>
void WQTypedArray<D, Tr>::SetAll(const Item& value)
{
    if constexpr (Tr::bSetAllNeedsBuffer)
        WQ_ASSERT_TEXT(m_pData, Tr::szData);
    for (int i = 0; i < m_iNumAllocated; i++)
        m_pData[i] = value;
}

template <class D, class Tr>
void WQTypedArray<D, Tr>::SetZero()
{
    if (m_pData)
        FillAllocated(Tr::ZeroItem());
}

template <class D, class Tr>
void WQTypedArray<D, Tr>::Remove(int iStartIndex, int iNumItems)
{
    RVK_ASSERT(iStartIndex >= 0);
    if (iNumItems == -1)
        iNumItems = GetNumItems() - iStartIndex;
    RVK_ASSERT(iNumItems >= 0);
    // Evaluated without overflow; the text is the sum's.
    WQ_ASSERT_TEXT(iNumItems <= GetNumItems() - iStartIndex, "iStartIndex + iNumItems <= GetNumItems()");
    if (iNumItems == 0)
        return;  // nothing moves; items must not be assigned onto themselves
    std::copy(m_pData + iStartIndex + iNumItems, m_pData + m_iNumItems, m_pData + iStartIndex);
    m_iNumItems -= iNumItems;
}

template <class D, class Tr>
void WQTypedArray<D, Tr>::SetData(const Item* pData, int iNumItems, int iStartDstIndex)
{
    RVK_ASSERT(pData);
    RVK_ASSERT(iNumItems >= 0);
    RVK_ASSERT(iStartDstIndex >= 0);
    if (iNumItems > 0 && iStartDstIndex == 0 && iNumItems == m_iNumItems)
    {
        WQ_ASSERT_TEXT(m_pData && pData, Tr::szDataAndSource);
        RVK_ASSERT(m_iNumAllocated >= iNumItems);
        if (pData < m_pData)  // a source inside this array may overlap the items
            std::copy_backward(pData, pData + iNumItems, m_pData + iNumItems);
        else if (pData != m_pData)
            std::copy(pData, pData + iNumItems, m_pData);
        return;
    }
    const std::int64_t iEnd = static_cast<std::int64_t>(iStartDstIndex) + iNumItems;
    WQ_ASSERT_TEXT(iEnd <= INT32_MAX, "iStartDstIndex + iNumItems <= INT32_MAX");
    if (iEnd > m_iNumAllocated)
    {
        if (IsOwnItem(pData))
        {
            // The source is part of this array: copy it before the buffer is replaced.
            D copy;
            copy.WQTypedArray::SetData(pData, iNumItems, 0);
            Resize(static_cast<int>(iEnd), m_iGrowBy, false);
            std::copy(copy.GetPtr(), copy.GetPtr() + iNumItems, m_pData + iStartDstIndex);
            m_iNumItems = std::max(m_iNumItems, static_cast<int>(iEnd));
            return;
        }
        Resize(static_cast<int>(iEnd), m_iGrowBy, false);
    }
    // Source and destination may overlap when the source is part of this array.
    if (pData < m_pData + iStartDstIndex)
        std::copy_backward(pData, pData + iNumItems, m_pData + iEnd);
    else if (pData != m_pData + iStartDstIndex)
        std::copy(pData, pData + iNumItems, m_pData + iStartDstIndex);
    m_iNumItems = std::max(m_iNumItems, static_cast<int>(iEnd));
}

template <class D, class Tr>
void WQTypedArray<D, Tr>::CopyData(const D& aValues, int iNumItemsToCopy, int iStartDstIndex, int iStartSrcIndex)
{
    RVK_ASSERT(iNumItemsToCopy >= -1);
    WQ_ASSERT_TEXT(iNumItemsToCopy <= aValues.GetNumItems() - iStartSrcIndex, Tr::szCopyCountFits);
    RVK_ASSERT(iStartDstIndex >= 0);
    RVK_ASSERT(iStartSrcIndex >= 0);
    WQ_ASSERT_TEXT(iStartSrcIndex < aValues.GetNumItems(), Tr::szCopySrcIndex);
    if (iNumItemsToCopy == -1)
        iNumItemsToCopy = aValues.GetNumItems() - iStartSrcIndex;
    WQ_ASSERT_TEXT(iNumItemsToCopy >= 0 && iNumItemsToCopy <= aValues.GetNumItems(), Tr::szCopyCountValid);
    const Item* pSrcData = aValues.GetPtr(iStartSrcIndex);
    RVK_ASSERT(pSrcData);
    WQTypedArray::SetData(pSrcData, iNumItemsToCopy, iStartDstIndex);
}

template <class D, class Tr>
void WQTypedArray<D, Tr>::AttachData(Item* pData, int iNumItems)
{
    WQ_ASSERT_TEXT(pData, Tr::szAttachData);
    RVK_ASSERT(iNumItems > 0);
    Free();
    m_pData = pData;
    m_iNumAllocated = iNumItems;
    m_iNumItems = iNumItems;
}

template <class D, class Tr>
void WQTypedArray<D, Tr>::SetSharedData(Item* pData, int iNumItems)
{
    AttachData(pData, iNumItems);
    m_bSharedData = true;
}

template <class D, class Tr>
void WQTypedArray<D, Tr>::AdoptStorage(WQArrayStorage* pStorage, Item* pData, int iNumAllocated)
{
    RVK_ASSERT(pStorage && pData && iNumAllocated > 0);
    Free();
    m_pStorage = pStorage;
    m_pData = pData;
    m_iNumAllocated = iNumAllocated;
    m_iNumItems = 0;
}

template <class D, class Tr>
WQArrayStorage* WQTypedArray<D, Tr>::TakeStorage()
{
    WQArrayStorage* pStorage = m_pStorage;
    if (!pStorage) return nullptr;
    m_pStorage = nullptr;
    m_pData = nullptr;
    m_iNumAllocated = 0;
    m_iNumItems = 0;
    return pStorage;
}

template <class D, class Tr>
typename WQTypedArray<D, Tr>::Item* WQTypedArray<D, Tr>::DetachData()
{
    if (m_pStorage)
    {
        // The caller frees what it gets as an array's own buffer: give it one.
        Item* pOwn = new Item[m_iNumAllocated];
        std::copy(m_pData, m_pData + m_iNumAllocated, pOwn);
        DeleteBuffer();
        m_pData = pOwn;
    }
    Item* pData = m_pData;
    m_pData = nullptr;
    m_iNumAllocated = 0;
    m_iNumItems = 0;
    return pData;
}

template <class D, class Tr>
bool WQTypedArray<D, Tr>::IsSortedItems() const
{
    for (int i = 1; i < m_iNumItems; i++)
        if (m_pData[i] < m_pData[i - 1])
            return false;
    return true;
}

template <class D, class Tr>
void WQTypedArray<D, Tr>::SortItems(bool bCheckFirst)
{
    if (m_iNumItems == 0)
        return;
    if (bCheckFirst && IsSortedItems())
        return;
    WQSort(m_pData, m_iNumItems);
}

template <class D, class Tr>
int* WQTypedArray<D, Tr>::NewSortedIndices(bool bCheckFirst, int iBufferSize) const
{
    WQ_ASSERT_TEXT(m_pData, Tr::szData);
    if (iBufferSize < 1)
        return nullptr;
    int* piIndices = new int[iBufferSize];
    if (bCheckFirst && IsSortedItems())
    {
        for (int i = 0; i < m_iNumItems; i++)
            piIndices[i] = i;
    }
    else
    {
        WQSortIndices(m_pData, piIndices, m_iNumItems);
    }
    return piIndices;
}

//==================================================================================================
// WQIntArray
//==================================================================================================

class WQIntArray;

struct WQIntArrayTraits
{
    using Item = int;
    static constexpr const char* szData = "m_piData";
    static constexpr const char* szDataAndSource = "m_piData && pData";
    static constexpr const char* szAttachData = "pData";
    static constexpr const char* szAddFits = "(m_iNumItems + aiValues.GetNumItems()) <= m_iNumAllocated";
    static constexpr const char* szCopyCountFits = "iNumItemsToCopy <= aiValues.GetNumItems() - iStartSrcIndex";
    static constexpr const char* szCopySrcIndex = "iStartSrcIndex < aiValues.GetNumItems()";
    static constexpr const char* szCopyCountValid = "iNumItemsToCopy >= 0 && iNumItemsToCopy <= aiValues.GetNumItems()";
    static constexpr bool bAssignTakesGrowStep = true;
    static constexpr bool bCombinedPtrCheck = true;
    static constexpr bool bSetAllNeedsBuffer = false;
    static bool IsEqual(int a, int b) { return a == b; }
    static int ZeroItem() { return 0; }
};

// Array of 32-bit signed integers: indices, connectivity, identifiers. 2147483647 is the
// undefined integer of the operations with a skip or check flag.
class WQIntArray : public WQTypedArray<WQIntArray, WQIntArrayTraits>
{
public:
    WQIntArray() {}
    WQIntArray(const WQIntArray& other) = default;
    WQIntArray& operator=(const WQIntArray& other) = default;

    // iValue0 and every further value that is not 2147483647; growth step 9.
    static WQIntArray FromValues(int iValue0, int iValue1 = 2147483647, int iValue2 = 2147483647,
                                 int iValue3 = 2147483647, int iValue4 = 2147483647, int iValue5 = 2147483647,
                                 int iValue6 = 2147483647, int iValue7 = 2147483647);

    // Adding and filling
    using WQTypedArray::Add;
    void Add(const int* piValues, int iNumItems);
    void SetSequence(int iNumItems, int iStartValue);
    void SetRange(int iStartIndex, int iNumItems, int iValue);

    // Removing
    bool RemoveValue(int iValue);
    bool RemoveValues(const WQIntArray& aiValues);

    // Copies
    void GetSubArray(WQIntArray* paiValues, int iStartIndex, int iNumItems) const;

    // Sorting and searching
    bool IsSorted() const { return IsSortedItems(); }
    void Sort(bool bCheckFirst);
    int* CreateSortedIndices(bool bCheckFirst) const;  // caller releases with delete[]
    int Find(int iValue, int iStartIndex, bool bForward) const;
    int FindSorted(int iValue, int iStartIndex, int iStopIndex, int* piInsertionIndex) const;

    // Sets of distinct values; the sorted forms keep an ascending array ascending.
    void AddUnique(int iValue, bool* pbAdded = nullptr);  // never grows
    void AddUnique(const WQIntArray& aiValues, bool* pbAnyAdded = nullptr);
    void AppendUnique(int iValue, bool* pbAdded = nullptr);
    void AppendUnique(const WQIntArray& aiValues, bool* pbAnyAdded = nullptr);
    void AddSorted(int iValue);
    void AddSorted(const WQIntArray& aiValues);
    void InsertSorted(int iValue);
    void InsertSorted(const WQIntArray& aiValues);
    void AddSortedUnique(int iValue, bool* pbAdded = nullptr);
    void AddSortedUnique(const WQIntArray& aiValues, bool* pbAnyAdded = nullptr);
    void InsertSortedUnique(int iValue, bool* pbAdded = nullptr, int* piInsertionIndex = nullptr);
    void InsertSortedUnique(const WQIntArray& aiValues, bool* pbAnyAdded = nullptr);
    void GetUniqueItems(WQIntArray* paiUniqueItems) const;
    void RemoveDuplicates(bool bSorted);
    void Union(const WQIntArray& aiValues);
    bool Subtract(const WQIntArray& aiValues);
    void Intersect(const WQIntArray& aiValues);

    // Reordering and arithmetic
    void Swap(int iIndexA, int iIndexB);
    void Reverse(int iStartIndex, int iStopIndex);
    void Reverse();
    void Offset(int iOffset, bool bSkipUndefined);
    // Renumbers the values densely in their order: the smallest becomes 0. paiMapping maps
    // every old value 0 .. iMaxIndex to its new one, -1 for values that do not occur.
    bool CompressIndices(int iMaxIndex, WQIntArray* paiMapping, int* piNewMaxIndex);

    // Statistics
    bool GetMinMax(int* piMin, int* piMax, int iStartIndex = 0, int iNumItems = -1, bool bSkipUndefined = false) const;
    int GetSum(int iStartIndex = 0, int iNumItems = -1, bool bCheckUndefined = false) const;
    float GetMean(int iStartIndex = 0, int iNumItems = -1) const;
    // The smallest value >= iValue that is not an item.
    int GetNextFreeValue(int iValue, bool bSorted) const;
};

//==================================================================================================
// WQIntIndexArray: an integer array with a sorted index for binary search
//==================================================================================================

// The index is built by BuildIndex or the first Find and dropped by Allocate, Resize and
// Free; other edits leave it describing the items as they were when it was built.
class WQIntIndexArray : public WQIntArray
{
public:
    WQIntIndexArray() : m_piIndices(nullptr), m_iNumIndexed(0) {}
    WQIntIndexArray(const WQIntIndexArray& other);
    ~WQIntIndexArray() override;

    WQIntIndexArray& operator=(const WQIntIndexArray& other);

    void Allocate(int iNumItems, int iGrowBy, bool bSetNumItems) override;
    void Resize(int iNewSize, int iGrowBy, bool bSetNumItems) override;
    void Free() override;

    void FreeIndices();
    bool BuildIndex();
    // The index of an item equal to the value, or -1.
    int Find(int iValue);
    int FindInIndex(int iValue) const;

private:
    int SearchIndex(int iValue) const;

    int* m_piIndices;
    int m_iNumIndexed;  // items the index covers
};

//==================================================================================================
// WQIntArrayFinder: repeated membership tests on an array that does not change meanwhile
//==================================================================================================

class WQIntArrayFinder
{
public:
    explicit WQIntArrayFinder(const WQIntArray* paiArray);
    // Searches the caller's values in place; they are never freed.
    WQIntArrayFinder(const int* piValues, int iNumItems);
    ~WQIntArrayFinder();

    WQIntArrayFinder(const WQIntArrayFinder&) = delete;
    WQIntArrayFinder& operator=(const WQIntArrayFinder&) = delete;

    void BuildIndex();
    // The index of an item equal to the value, or -1.
    int Find(int iValue);

private:
    const WQIntArray* m_paiArray;
    int* m_piSortedIndices;
    WQIntArray* m_paiOwnedArray;
    int m_iNumIndexed;  // items the index covers
};
