/*
 * Adapts a typed array to 4x4 matrices: fills run over the whole allocated buffer, while the
 * search stops at the used count, and other work goes on to the base class.
 */
#include "WQOMatrixArray.h"

#include <algorithm>

void WQMatrix4Array::SetAll(const WQMatrix4& mat)
{
    // A matrix cannot be assigned to itself: copy the value first, since it may be an item.
    const WQMatrix4 value(mat);
    WQTypedArray::SetAll(value);
}

void WQMatrix4Array::SetAllIdentity()
{
    RVK_ASSERT(m_pData);
    for (int i = 0; i < m_iNumAllocated; i++)
        m_pData[i].SetIdentity();
}

void WQMatrix4Array::SetData(const WQMatrix4* pData, int iNumItems, int iStartDstIndex)
{
    if (!pData && iNumItems == 0)
    {
        RVK_ASSERT(iStartDstIndex >= 0);
        if (iStartDstIndex > m_iNumAllocated)
            Resize(iStartDstIndex, m_iGrowBy, false);
        // The count never shrinks here: with 5 items used, a start of 3 leaves 5 and a start of 8
        // gives 8.
        m_iNumItems = std::max(m_iNumItems, iStartDstIndex);
        return;
    }
    WQTypedArray::SetData(pData, iNumItems, iStartDstIndex);
}

int WQMatrix4Array::Find(const WQMatrix4& mat) const
{
    if (!m_pData)
        return -1;
    for (int i = 0; i < m_iNumItems; i++)
    {
        if (m_pData[i].Equals(mat, true))
            return i;
    }
    return -1;
}
