#pragma once

// General growable array of any element type, mostly record and object pointers. Storage is
// raw heap memory; elements are constructed and destroyed in place. An array of pointers owns
// only its storage, never the objects pointed to.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "rvkAssert.h"

// Zero-fills, then default-constructs: a pointer starts as null and a field a constructor
// leaves unset starts as zero.
template <class TYPE>
inline void WQOConstructElements(TYPE* pElements, int nCount)
{
    if (nCount <= 0)
        return;
    std::memset(static_cast<void*>(pElements), 0, static_cast<size_t>(nCount) * sizeof(TYPE));
    // The optimiser treats storage as dead when a constructor starts and would drop the zero
    // fill; this barrier makes the filled bytes observable to it.
    asm volatile("" : : "r"(pElements) : "memory");
    for (int i = 0; i < nCount; ++i)
        ::new (static_cast<void*>(pElements + i)) TYPE;
}

template <class TYPE>
inline void WQODestructElements(TYPE* pElements, int nCount)
{
    for (int i = 0; i < nCount; ++i)
        pElements[i].~TYPE();
}

// Moves nCount live elements from pSrc to pDst (the ranges may overlap); afterwards the slots
// of pSrc outside pDst's range are raw storage. Plain data moves as bytes; other types are
// move-constructed and destroyed one by one in the order that keeps overlapping slots intact.
template <class TYPE>
inline void WQORelocateElements(TYPE* pDst, TYPE* pSrc, int nCount)
{
    if (nCount <= 0 || pDst == pSrc)
        return;
    if constexpr (std::is_trivially_copyable<TYPE>::value)
    {
        std::memmove(static_cast<void*>(pDst), static_cast<const void*>(pSrc),
                     static_cast<size_t>(nCount) * sizeof(TYPE));
    }
    else if (pDst > pSrc)
    {
        for (int i = nCount - 1; i >= 0; --i)
        {
            ::new (static_cast<void*>(pDst + i)) TYPE(std::move(pSrc[i]));
            pSrc[i].~TYPE();
        }
    }
    else
    {
        for (int i = 0; i < nCount; ++i)
        {
            ::new (static_cast<void*>(pDst + i)) TYPE(std::move(pSrc[i]));
            pSrc[i].~TYPE();
        }
    }
}

template <class TYPE, class ARG_TYPE>
class WQOArray
{
    static_assert(alignof(TYPE) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned elements are not supported");

public:
    WQOArray() : m_pData(nullptr), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}
    ~WQOArray()
    {
        if (m_pData)
        {
            WQODestructElements(m_pData, m_nSize);
            ReleaseStorage(m_pData);
        }
    }

    // The storage is never shared, so a byte copy of the fields would free it twice.
    WQOArray(const WQOArray&) = delete;
    WQOArray& operator=(const WQOArray&) = delete;

    int GetSize() const { return m_nSize; }

    TYPE GetAt(int nIndex) const
    {
        RVK_ASSERT(nIndex >= 0 && nIndex < m_nSize);
        return m_pData[nIndex];
    }

    void SetAt(int nIndex, ARG_TYPE newElement)
    {
        RVK_ASSERT(nIndex >= 0 && nIndex < m_nSize);
        m_pData[nIndex] = newElement;
    }

    TYPE& ElementAt(int nIndex)
    {
        RVK_ASSERT(nIndex >= 0 && nIndex < m_nSize);
        return m_pData[nIndex];
    }

    TYPE& operator[](int nIndex) { return ElementAt(nIndex); }
    TYPE operator[](int nIndex) const { return GetAt(nIndex); }

    const TYPE* GetPtr(int iIndex) const
    {
        RVK_ASSERT(iIndex >= 0 && iIndex < m_nSize);
        return m_pData + iIndex;
    }

    TYPE* GetPtr(int iIndex)
    {
        RVK_ASSERT(iIndex >= 0 && iIndex < m_nSize);
        return m_pData + iIndex;
    }

    bool SetSize(int nNewSize, int nGrowBy = -1);

    // Room for at least nCount elements, the size unchanged. Storage that must grow for it at
    // least doubles, so that reserving before each of a run of additions still costs linear time.
    bool Reserve(int nCount);

    void RemoveAll() { SetSize(0, -1); }

    bool SetAtGrow(int nIndex, ARG_TYPE newElement);

    int Add(ARG_TYPE newElement)
    {
        const int nIndex = m_nSize;
        if (!SetAtGrow(nIndex, newElement))
            return -1;
        return nIndex;
    }

    bool InsertAt(int nIndex, ARG_TYPE newElement, int nCount = 1);

    void RemoveAt(int nIndex, int nCount = 1);

protected:
    TYPE* m_pData;
    int m_nSize;
    int m_nMaxSize;
    int m_nGrowBy;

private:
    static TYPE* AllocateStorage(int nCount)
    {
        return static_cast<TYPE*>(::operator new(static_cast<size_t>(nCount) * sizeof(TYPE)));
    }
    static void ReleaseStorage(TYPE* pData) { ::operator delete(static_cast<void*>(pData)); }

    // An element handed in by reference may live in the storage that a growth is about to
    // release; such a value is copied before the array changes.
    bool RefersIntoStorage(const TYPE& element) const
    {
        const TYPE* p = &element;
        return m_pData && p >= m_pData && p < m_pData + m_nMaxSize;
    }
};

template <class TYPE, class ARG_TYPE>
bool WQOArray<TYPE, ARG_TYPE>::SetSize(int nNewSize, int nGrowBy)
{
    RVK_ASSERT(nNewSize >= 0);

    if (nGrowBy != -1)
        m_nGrowBy = nGrowBy;

    if (nNewSize == 0)
    {
        if (m_pData)
        {
            WQODestructElements(m_pData, m_nSize);
            ReleaseStorage(m_pData);
            m_pData = nullptr;
        }
        m_nMaxSize = 0;
        m_nSize = 0;
    }
    else if (!m_pData)
    {
        // The first storage is exactly the size asked for.
        TYPE* pNewData = AllocateStorage(nNewSize);
        WQOConstructElements(pNewData, nNewSize);
        m_pData = pNewData;
        m_nSize = m_nMaxSize = nNewSize;
    }
    else if (nNewSize <= m_nMaxSize)
    {
        if (nNewSize > m_nSize)
            WQOConstructElements(m_pData + m_nSize, nNewSize - m_nSize);
        else if (nNewSize < m_nSize)
            WQODestructElements(m_pData + nNewSize, m_nSize - nNewSize);
        m_nSize = nNewSize;
    }
    else
    {
        int nStep = m_nGrowBy;
        if (nStep == 0)
        {
            // One eighth of the element count, at least 4: uncapped, so that a list built one
            // element at a time moves each element a bounded number of times.
            nStep = m_nSize / 8;
            if (nStep < 4)
                nStep = 4;
        }
        const long long nStepEnd = std::min<long long>(static_cast<long long>(m_nMaxSize) + nStep, INT_MAX);
        const int nNewMax = (nNewSize < nStepEnd) ? static_cast<int>(nStepEnd) : nNewSize;
        RVK_ASSERT(nNewMax >= m_nMaxSize);
        RVK_ASSERT(nNewSize > m_nSize);

        TYPE* pNewData = AllocateStorage(nNewMax);
        WQORelocateElements(pNewData, m_pData, m_nSize);
        WQOConstructElements(pNewData + m_nSize, nNewSize - m_nSize);

        ReleaseStorage(m_pData);
        m_pData = pNewData;
        m_nSize = nNewSize;
        m_nMaxSize = nNewMax;
    }
    return true;
}

template <class TYPE, class ARG_TYPE>
bool WQOArray<TYPE, ARG_TYPE>::Reserve(int nCount)
{
    RVK_ASSERT(nCount >= 0);
    if (nCount <= m_nMaxSize)
        return true;
    const long long nDoubled = 2LL * m_nMaxSize;
    const int nNewMax = nDoubled > nCount ? static_cast<int>(std::min<long long>(nDoubled, INT_MAX)) : nCount;
    TYPE* pNewData = AllocateStorage(nNewMax);
    if (m_pData)
    {
        WQORelocateElements(pNewData, m_pData, m_nSize);
        ReleaseStorage(m_pData);
    }
    m_pData = pNewData;
    m_nMaxSize = nNewMax;
    return true;
}

template <class TYPE, class ARG_TYPE>
bool WQOArray<TYPE, ARG_TYPE>::SetAtGrow(int nIndex, ARG_TYPE newElement)
{
    RVK_ASSERT(nIndex >= 0);
    if (nIndex >= m_nSize)
    {
        if constexpr (std::is_reference<ARG_TYPE>::value)
        {
            if (RefersIntoStorage(newElement))
            {
                const TYPE copy(newElement);
                if (!SetSize(nIndex + 1, -1))
                    return false;
                m_pData[nIndex] = copy;
                return true;
            }
        }
        if (!SetSize(nIndex + 1, -1))
            return false;
    }
    m_pData[nIndex] = newElement;
    return true;
}

template <class TYPE, class ARG_TYPE>
bool WQOArray<TYPE, ARG_TYPE>::InsertAt(int nIndex, ARG_TYPE newElement, int nCount)
{
    RVK_ASSERT(nIndex >= 0);
    RVK_ASSERT(nCount > 0);

    if constexpr (std::is_reference<ARG_TYPE>::value)
    {
        if (RefersIntoStorage(newElement))
        {
            const TYPE copy(newElement);
            return InsertAt(nIndex, copy, nCount);
        }
    }

    if (nIndex >= m_nSize)
    {
        if (!SetSize(nIndex + nCount, -1))
            return false;
    }
    else
    {
        const int nOldSize = m_nSize;
        if (!SetSize(m_nSize + nCount, -1))
            return false;
        WQODestructElements(m_pData + nOldSize, nCount);
        WQORelocateElements(m_pData + nIndex + nCount, m_pData + nIndex, nOldSize - nIndex);
        WQOConstructElements(m_pData + nIndex, nCount);
    }

    RVK_ASSERT(nIndex + nCount <= m_nSize);
    for (int i = nIndex; i < nIndex + nCount; ++i)
        m_pData[i] = newElement;
    return true;
}

template <class TYPE, class ARG_TYPE>
void WQOArray<TYPE, ARG_TYPE>::RemoveAt(int nIndex, int nCount)
{
    RVK_ASSERT(nIndex >= 0);
    RVK_ASSERT(nCount >= 0);
    // nIndex + nCount <= m_nSize, tested without the overflow that would let a huge count pass.
    if (nCount > m_nSize - nIndex)
        ::rvk::Assert::reportFailedAssert(__FILE__, __LINE__, "nIndex + nCount <= m_nSize", nullptr);

    const int nMoveCount = m_nSize - (nIndex + nCount);
    WQODestructElements(m_pData + nIndex, nCount);
    if (nMoveCount != 0)
        WQORelocateElements(m_pData + nIndex, m_pData + nIndex + nCount, nMoveCount);
    m_nSize -= nCount;
}
