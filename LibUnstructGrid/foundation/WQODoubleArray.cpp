#include "WQODoubleArray.h"

#include <algorithm>
#include <cstdint>

// The operations the double array shares with the float array are made in WQOFloatArray.cpp.

void WQRealArray::SetData(const float* pData, int iNumItems, int iStartDstIndex)
{
    RVK_ASSERT(pData);
    RVK_ASSERT(iNumItems >= 0);
    RVK_ASSERT(iStartDstIndex >= 0);
    const std::int64_t iEnd = static_cast<std::int64_t>(iStartDstIndex) + iNumItems;
    WQ_ASSERT_TEXT(iEnd <= INT32_MAX, "iStartDstIndex + iNumItems <= INT32_MAX");
    if (iEnd > m_iNumAllocated)
        Resize(static_cast<int>(iEnd), m_iGrowBy, false);
    for (int i = 0; i < iNumItems; i++)
        m_pData[iStartDstIndex + i] = static_cast<double>(pData[i]);
    m_iNumItems = std::max(m_iNumItems, static_cast<int>(iEnd));
}
