#pragma once

// Identifier arrays of named records, searchable by name. The element class provides
// GetName() -> WQString besides HasID(int).

#include "WQOString.h"
#include "WQOTemplateIDArray.h"

template <class TPTR, class RC, class PPTR, class PP>
class WQAINP : public WQAIP<TPTR, RC, PPTR, PP>
{
public:
    // Index of the first non-null element at or after iStartIdx whose name equals sName, or
    // -1. A list must be sorted; its indices below iStartIdx are skipped.
    int FindByName(const WQString& sName, int iStartIdx, const WQIntArray* paiInclIdx) const
    {
        if (!paiInclIdx)
        {
            for (int i = iStartIdx; i < this->GetSize(); ++i)
            {
                TPTR pObj = this->GetAt(i);
                if (pObj && pObj->GetName() == sName)
                    return i;
            }
            return -1;
        }
        RVK_ASSERT(paiInclIdx->IsSorted());
        for (int k = 0; k < paiInclIdx->GetNumItems(); ++k)
        {
            const int iIdx = (*paiInclIdx)[k];
            RVK_ASSERT(iIdx >= 0 && iIdx < this->GetSize());
            if (iIdx < iStartIdx)
                continue;
            TPTR pObj = this->GetAt(iIdx);
            if (pObj && pObj->GetName() == sName)
                return iIdx;
        }
        return -1;
    }
};

// Owning array of named records without parent.
template <class TPTR>
class WQTemplateINPArray_NRP : public WQAINP<TPTR, WQANRC<TPTR>, WQADP*, WQANP<TPTR, WQADP*>>
{
public:
    WQTemplateINPArray_NRP() {}
    ~WQTemplateINPArray_NRP() override {}
};
