/*
 * Stores ints in chained buckets whose entries come from pooled arrays, and uses that table to
 * find the distinct values of a list. Init must come before Add, and it sets the bucket count and
 * either a fixed capacity or unlimited growth. One running index hands out entries, so an entry's
 * place in the pool follows from the order of adding. WQGetUniqueValuesHashed fills a table, then
 * sorts and reduces one bucket at a time.
 */
#include "WQOIntHashTable.h"

#include <memory>
#include <vector>

#include "WQOArray.h"
#include "WQOSort.h"

WQIntHashTable::WQIntHashTable()
    : m_ppTable(nullptr), m_iHashBufferSize(10000), m_iNewHashIndex(0), m_iHashSize(0), m_iMaxElements(0)
{
}

WQIntHashTable::~WQIntHashTable()
{
    Clear();
}

void WQIntHashTable::Init(int iMaxElements, int iHashSize)
{
    Clear();
    m_iMaxElements = iMaxElements;
    m_iHashSize = iHashSize;
    // The trailing parentheses set every chain head to null, which marks the bucket as empty. With
    // a size below 1 there is no table, and Add asserts.
    if (iHashSize >= 1)
        m_ppTable = new WQIntHashEntry*[iHashSize]();

    if (iMaxElements > 0)
    {
        // The last buffer gets just the remainder: 25000 elements take 24999 / 10000 + 1 = 3
        // buffers, the last with 24999 % 10000 + 1 = 5000 entries.
        const int iNumBuffers = (iMaxElements - 1) / m_iHashBufferSize + 1;
        const int iLastSize = (iMaxElements - 1) % m_iHashBufferSize + 1;
        for (int b = 0; b < iNumBuffers; ++b)
        {
            std::unique_ptr<WQIntHashEntry[]> pBuffer(
                new WQIntHashEntry[b + 1 < iNumBuffers ? m_iHashBufferSize : iLastSize]);
            // The smart pointer owns the buffer until its address is stored, so a throw while the
            // list grows does not leak it.
            m_apBuffers.Add(pBuffer.get());
            pBuffer.release();
        }
    }
    m_iNewHashIndex = 0;
}

void WQIntHashTable::Clear()
{
    // Deleting the pool ends all chains at once, since their links point only into these buffers.
    for (int b = 0; b < m_apBuffers.GetSize(); ++b)
        delete[] m_apBuffers[b];
    m_apBuffers.RemoveAll();
    delete[] m_ppTable;
    m_ppTable = nullptr;
    m_iNewHashIndex = 0;
    m_iHashSize = 0;
    m_iMaxElements = 0;
}

void WQIntHashTable::Add(int iHashIndex, int iValue)
{
    RVK_ASSERT(m_ppTable);
    RVK_ASSERT(iHashIndex >= 0 && iHashIndex < m_iHashSize);
    RVK_ASSERT((m_iMaxElements == -1) || (m_iNewHashIndex < m_iMaxElements));

    // Entry 12345 lies in buffer 1 at slot 2345. With a fixed capacity the limit asserted above
    // also keeps the slot inside a shorter last buffer.
    const int iBufferIdx = m_iNewHashIndex / m_iHashBufferSize;
    const int iBufferLocalIdx = m_iNewHashIndex % m_iHashBufferSize;
    RVK_ASSERT(iBufferIdx <= m_apBuffers.GetSize());

    // Reached only without a limit, when the previous buffers are full; Init has made all buffers
    // otherwise.
    if (iBufferIdx == m_apBuffers.GetSize())
    {
        std::unique_ptr<WQIntHashEntry[]> pBuffer(new WQIntHashEntry[m_iHashBufferSize]);
        m_apBuffers.Add(pBuffer.get());
        pBuffer.release();
    }

    RVK_ASSERT(iBufferIdx < m_apBuffers.GetSize());
    RVK_ASSERT(iBufferLocalIdx < m_iHashBufferSize);

    WQIntHashEntry* pEntry = m_apBuffers[iBufferIdx] + iBufferLocalIdx;
    pEntry->m_iValue = iValue;
    pEntry->m_pNext = m_ppTable[iHashIndex];
    m_ppTable[iHashIndex] = pEntry;
    ++m_iNewHashIndex;
}

void WQIntHashTable::AddValue(int iValue)
{
    // Without buckets the modulo below would divide by zero.
    RVK_ASSERT(m_ppTable);
    Add(iValue % m_iHashSize, iValue);
}

WQIntHashEntry* WQIntHashTable::GetFirst(int iHashIndex)
{
    RVK_ASSERT(iHashIndex >= 0 && iHashIndex < m_iHashSize);
    return m_ppTable[iHashIndex];
}

bool WQIntHashTable::GetValues(int iHashIndex, WQIntArray* paiValues)
{
    RVK_ASSERT(paiValues);
    paiValues->SetNumItems(0);
    RVK_ASSERT(iHashIndex >= 0 && iHashIndex < m_iHashSize);
    for (const WQIntHashEntry* pEntry = m_ppTable[iHashIndex]; pEntry; pEntry = pEntry->m_pNext)
        paiValues->Append(pEntry->m_iValue);
    return true;
}

int WQGetUniqueValuesHashed(const int* piValues, int iNumValues, int iHashSize, int* piUniqueValues)
{
    if (iNumValues <= 0)
        return 0;
    RVK_ASSERT(piValues);

    // Equal values have equal remainders and so share a bucket, which makes removing duplicates
    // per bucket enough. For 7, 3, 7, 12 and a hash size of 5 there are 4 buckets: 12 falls in
    // bucket 0 and the rest in 3, giving 12, 3, 7.
    const int iNumChains = (iHashSize > 0 && iHashSize < iNumValues) ? iHashSize : iNumValues;
    WQIntHashTable table;
    table.Init(iNumValues, iNumChains);
    for (int i = 0; i < iNumValues; ++i)
        table.AddValue(piValues[i]);

    // Sized for the worst case, in which all values fall into one bucket.
    std::vector<int> aiWork(static_cast<size_t>(iNumValues));
    int iNumUnique = 0;
    for (int h = 0; h < iNumChains; ++h)
    {
        int n = 0;
        for (const WQIntHashEntry* pEntry = table.GetFirst(h); pEntry; pEntry = pEntry->m_pNext)
            aiWork[n++] = pEntry->m_iValue;
        if (n == 0)
            continue;
        WQInsertionSort(aiWork.data(), n);
        iNumUnique += WQGetUniqueSorted(aiWork.data(), n, piUniqueValues ? piUniqueValues + iNumUnique : nullptr);
    }
    return iNumUnique;
}
