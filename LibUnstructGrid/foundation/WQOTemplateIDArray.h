#pragma once

// Pointer arrays of records that carry an identifier: a record with the undefined identifier
// -1 cannot be stored, and records can be looked up by identifier. The element class provides
// HasID(int) -> bool.

#include "WQOArray.h"
#include "WQOTemplateArrayEx.h"

template <class TPTR, class RC, class PPTR, class PP>
class WQAIP : public WQAEX<TPTR, RC, PPTR, PP>
{
    using Base = WQAEX<TPTR, RC, PPTR, PP>;

public:
    // A null pointer passes; a record that answers to the undefined identifier does not.
    bool CheckID(TPTR pObj) const { return !pObj || !pObj->HasID(-1); }

    int Add(TPTR pObj)
    {
        RVK_ASSERT(CheckID(pObj));
        return Base::Add(pObj);
    }

    void SetAt(int nIndex, TPTR pObj, bool bRelease)
    {
        RVK_ASSERT(CheckID(pObj));
        Base::SetAt(nIndex, pObj, bRelease);
    }

    bool SetAtGrow(int nIndex, TPTR pObj, bool bRelease)
    {
        RVK_ASSERT(CheckID(pObj));
        return Base::SetAtGrow(nIndex, pObj, bRelease);
    }

    // Index of the first non-null element carrying the identifier, or -1. With a list, only
    // the listed indices are looked at, in the list's order.
    int Find(int iID, const WQIntArray* paiInclIdx = nullptr) const
    {
        if (!paiInclIdx)
        {
            for (int i = 0; i < this->GetSize(); ++i)
            {
                TPTR pObj = this->GetAt(i);
                if (pObj && pObj->HasID(iID))
                    return i;
            }
            return -1;
        }
        for (int k = 0; k < paiInclIdx->GetNumItems(); ++k)
        {
            const int iIdx = (*paiInclIdx)[k];
            RVK_ASSERT(iIdx >= 0 && iIdx < this->GetSize());
            TPTR pObj = this->GetAt(iIdx);
            if (pObj && pObj->HasID(iID))
                return iIdx;
        }
        return -1;
    }

    TPTR GetByID(int iID, const WQIntArray* paiInclIdx = nullptr) const
    {
        const int iIndex = Find(iID, paiInclIdx);
        if (iIndex < 0)
            return nullptr;
        return this->GetAt(iIndex);
    }

    // Removes the first element carrying the identifier, releasing it through the policy.
    bool RemoveByID(int iID)
    {
        const int iIndex = Find(iID);
        if (iIndex < 0)
            return false;
        Base::RemoveAt(iIndex, 1, true);
        return true;
    }
};

// Owning array without parent.
template <class TPTR>
class WQTemplateIPArray_NRP : public WQAIP<TPTR, WQANRC<TPTR>, WQADP*, WQANP<TPTR, WQADP*>>
{
public:
    WQTemplateIPArray_NRP() {}
    ~WQTemplateIPArray_NRP() override {}
};

// Array without parent and with the given element policy.
template <class TPTR, class RC>
class WQTemplateIPArray_NP : public WQAIP<TPTR, RC, WQADP*, WQANP<TPTR, WQADP*>>
{
public:
    WQTemplateIPArray_NP() {}
    ~WQTemplateIPArray_NP() override {}
};
