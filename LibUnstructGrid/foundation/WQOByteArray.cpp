#include "WQOByteArray.h"

#include <algorithm>

void WQUbyteArray::SetData(const unsigned char* pData, int iNumItems, int iStartDstIndex)
{
    // Checked here although callers are expected to pass sound values: a bad source or index
    // would write out of bounds.
    RVK_ASSERT(iNumItems >= 0);
    RVK_ASSERT(iStartDstIndex >= 0);
    if (iNumItems > 0)
    {
        WQTypedArray::SetData(pData, iNumItems, iStartDstIndex);
        return;
    }
    // Nothing to copy; the array is still sized and counted up to the destination.
    if (iStartDstIndex > m_iNumAllocated)
        Resize(iStartDstIndex, m_iGrowBy, false);
    m_iNumItems = std::max(m_iNumItems, iStartDstIndex);
}

void WQUbyteArray::SetItems(int iIndex, const unsigned char* pData, int iNumItems)
{
    RVK_ASSERT((iIndex >= 0) && (iIndex <= m_iNumItems));
    if (!pData || iNumItems <= 0)
        return;
    WQTypedArray::SetData(pData, iNumItems, iIndex);
    RVK_ASSERT(m_iNumItems <= m_iNumAllocated);
}

int WQUbyteArray::CheckBitRun(int iStartIndex, int iNumItems) const
{
    if (m_iNumItems == 0 && iNumItems == -1)
        return -1;
    RVK_ASSERT(iStartIndex >= 0 && iStartIndex < m_iNumItems);
    if (iNumItems < 0)
        iNumItems = m_iNumItems - iStartIndex;
    // A run past the used bytes would reach past the buffer.
    WQ_ASSERT_TEXT(iNumItems <= m_iNumItems - iStartIndex, "iStartIndex + iNumItems <= m_iNumItems");
    return iNumItems;
}

void WQUbyteArray::SetBits(unsigned char ubMask, int iStartIndex, int iNumItems)
{
    iNumItems = CheckBitRun(iStartIndex, iNumItems);
    for (int i = iStartIndex; i < iStartIndex + iNumItems; i++)
        m_pData[i] |= ubMask;
}

void WQUbyteArray::ClearBits(unsigned char ubMask, int iStartIndex, int iNumItems)
{
    iNumItems = CheckBitRun(iStartIndex, iNumItems);
    for (int i = iStartIndex; i < iStartIndex + iNumItems; i++)
        m_pData[i] &= static_cast<unsigned char>(~ubMask);
}

unsigned char WQUbyteArray::GetBits(int iStartIndex, int iNumItems) const
{
    if (m_iNumItems == 0)
        return 0;
    iNumItems = CheckBitRun(iStartIndex, iNumItems);
    unsigned char ubBits = 0;
    for (int i = iStartIndex; i < iStartIndex + iNumItems; i++)
        ubBits |= m_pData[i];
    return ubBits;
}
