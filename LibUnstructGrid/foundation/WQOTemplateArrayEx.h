#pragma once

// Pointer arrays whose element policy decides ownership (delete or reference) and whose parent
// policy decides whether each added element learns the array's owner.
//
//   WQAEX<T*, RC, PARENT*, PP>
//     RC: WQANRC<T*> (the array owns and deletes its elements) or WQARC<T*> (one reference each)
//     PP: WQANP<T*, PARENT*> (no parent; PARENT is usually WQADP) or WQAP<T*, PARENT*>
//
// A WQAP element class provides SetParent(PARENT*), which stores the owner (not a reference).

#include "WQOBaseAPI.h"
#include "WQOTemplateArray.h"

// Placeholder parent type of arrays without a parent.
class WQADP
{
};

template <class TPTR>
class WQANRC
{
public:
    static int AddRef(TPTR) { return -1; }
    static int Release(TPTR pObj)
    {
        delete pObj;
        return -1;
    }
};

template <class TPTR>
class WQARC
{
public:
    static int AddRef(TPTR pObj) { return WQRefCountClass::AddRef(pObj); }
    static int Release(TPTR pObj) { return WQRefCountClass::Release(pObj); }
};

template <class TPTR, class PPTR>
class WQANP
{
public:
    static void SetObjectParent(TPTR, PPTR pParent) { RVK_ASSERT(!pParent); }
};

template <class TPTR, class PPTR>
class WQAP
{
public:
    static void SetObjectParent(TPTR pObj, PPTR pParent)
    {
        RVK_ASSERT(pParent);
        if (pObj)
            pObj->SetParent(pParent);
    }
};

template <class TPTR, class RC, class PPTR, class PP>
class WQAEX : public WQOArray<TPTR, TPTR>
{
    using Base = WQOArray<TPTR, TPTR>;

public:
    WQAEX() : m_pParent(nullptr) {}
    virtual ~WQAEX() { SetSize(0, -1); }

    void SetParent(PPTR pParent) { m_pParent = pParent; }

    // The element is listed before it gains its reference, so a failed store leaves no
    // stray reference behind.
    int Add(TPTR pObj)
    {
        PP::SetObjectParent(pObj, m_pParent);
        const int nIndex = Base::Add(pObj);
        if (nIndex >= 0)
            RC::AddRef(pObj);
        return nIndex;
    }

    void SetAt(int nIndex, TPTR pObj, bool bRelease)
    {
        TPTR pOld = this->GetAt(nIndex);
        if (pOld == pObj)
            return;
        RC::AddRef(pObj);
        Base::SetAt(nIndex, pObj);
        // Released only once it is no longer listed.
        if (bRelease)
            RC::Release(pOld);
    }

    bool SetAtGrow(int nIndex, TPTR pObj, bool bRelease)
    {
        TPTR pOld = nullptr;
        if (nIndex < this->GetSize())
        {
            pOld = this->GetAt(nIndex);
            if (pOld == pObj)
                return true;
        }
        RC::AddRef(pObj);
        const bool bStored = Base::SetAtGrow(nIndex, pObj);
        if (bStored && bRelease && pOld)
            RC::Release(pOld);
        return bStored;
    }

    // The whole run is checked before anything is released, and each slot is cleared before
    // its element is released: a bad run changes nothing and no freed pointer stays listed.
    void RemoveAt(int nIndex, int nCount, bool bRelease)
    {
        RVK_ASSERT(nIndex >= 0);
        RVK_ASSERT(nCount >= 0);
        if (nCount > this->m_nSize - nIndex)
            ::rvk::Assert::reportFailedAssert(__FILE__, __LINE__, "nIndex + nCount <= m_nSize", nullptr);

        if (bRelease)
            ReleaseRun(nIndex, nIndex + nCount);
        Base::RemoveAt(nIndex, nCount);
    }

    // Releases every element behind the new size (there is no flag).
    bool SetSize(int nNewSize, int nGrowBy)
    {
        RVK_ASSERT(nNewSize >= 0);
        ReleaseRun(nNewSize, this->m_nSize);
        return Base::SetSize(nNewSize, nGrowBy);
    }

    void RemoveAll() { SetSize(0, -1); }

protected:
    PPTR m_pParent;

private:
    void ReleaseRun(int nFirst, int nEnd)
    {
        for (int i = nFirst; i < nEnd; ++i)
        {
            TPTR pObj = this->m_pData[i];
            this->m_pData[i] = nullptr;
            RC::Release(pObj);
        }
    }
};
