// The block store of the legacy result-file parser.
#include "WQOWQFBlockDB.h"

#include "WQOWQFBlocks.h"
#include "rvkAssert.h"

// Gives up the store's reference on each block; a block on which someone else still holds a
// reference outlives the store.
WQFBlockDB::~WQFBlockDB()
{
    Clear();
}

// Callers must pass a real list index: the check is an assertion, whereas GetBlock answers a type
// out of range with null.
WQOArray<WQFBlock*, WQFBlock*>& WQFBlockDB::List(WQFBlockType type)
{
    RVK_ASSERT(type >= 0 && type < WQF_NUM_BLOCK_TYPES);
    return m_aBlocks[type];
}

void WQFBlockDB::Clear()
{
    ++m_llRevision;
    for (int t = 0; t < WQF_NUM_BLOCK_TYPES; ++t)
    {
        for (int i = 0; i < m_aBlocks[t].GetSize(); ++i)
            WQFBlock::ReleaseBlock(m_aBlocks[t][i]);
        m_aBlocks[t].RemoveAll();
    }
}

int WQFBlockDB::FindInsertIndex(WQFBlockType type, int iID)
{
    WQOArray<WQFBlock*, WQFBlock*>& list = List(type);
    const int n = list.GetSize();
    if (n == 0) return 0;
    // An ID above the last one is settled without a search, so adding blocks in ascending order
    // costs one comparison each.
    if (iID > list[n - 1]->GetID()) return n;
    if (iID < list[0]->GetID()) return 0;
    int lo = 0;
    int hi = n - 1;
    while (lo <= hi)
    {
        const int mid = lo + (hi - lo) / 2;
        const int iMidID = list[mid]->GetID();
        if (iMidID == iID) return -1;
        if (iMidID < iID)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // The bounds have crossed: entries before lo have smaller IDs, those from lo on larger ones.
    // With IDs 2, 5, 9 and iID 6, lo moves to 2, then hi drops to 1, and 2 is returned.
    return lo;
}

int WQFBlockDB::FindBlockIndex(WQFBlockType type, int iID)
{
    WQOArray<WQFBlock*, WQFBlock*>& list = List(type);
    const int n = list.GetSize();
    if (iID < 0 || n == 0) return -1;
    // Lists numbered without gaps from 0 or from 1 are answered by these two probes; other
    // numberings fall through to the binary search.
    if (iID < n && list[iID]->GetID() == iID) return iID;
    if (iID >= 1 && iID <= n && list[iID - 1]->GetID() == iID) return iID - 1;
    int lo = 0;
    int hi = n - 1;
    while (lo <= hi)
    {
        const int mid = lo + (hi - lo) / 2;
        const int iMidID = list[mid]->GetID();
        if (iMidID == iID) return mid;
        if (iMidID < iID)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

bool WQFBlockDB::AddBlock(WQFBlock* pBlock, bool* pbReplaced)
{
    if (!pBlock) return false;
    const WQFBlockType type = pBlock->GetBlockType();
    WQOArray<WQFBlock*, WQFBlock*>& list = List(type);
    // Taken before the old block is released: if the block being added is already the stored one,
    // releasing first could destroy it.
    pBlock->AddRef();
    ++m_llRevision;

    int iInsert = FindInsertIndex(type, pBlock->GetID());
    if (iInsert < 0)
    {
        const int iOld = FindBlockIndex(type, pBlock->GetID());
        if (iOld < 0)
        {
            // FindBlockIndex refuses negative IDs, so a stored negative ID ends here; the
            // reference just taken is handed back and the list stays as it was.
            WQFBlock::ReleaseBlock(pBlock);
            return false;
        }
        // Set only on a replacement, so the caller has to start it at false.
        if (pbReplaced) *pbReplaced = true;
        WQFBlock::ReleaseBlock(list[iOld]);
        list.RemoveAt(iOld, 1);
        iInsert = FindInsertIndex(type, pBlock->GetID());
        RVK_ASSERT(iInsert >= 0);
    }
    return list.InsertAt(iInsert, pBlock, 1);
}

WQFBlock* WQFBlockDB::GetBlock(WQFBlockType type, int iID)
{
    if (type < 0 || type >= WQF_NUM_BLOCK_TYPES) return nullptr;
    const int iIndex = FindBlockIndex(type, iID);
    return iIndex < 0 ? nullptr : m_aBlocks[type][iIndex];
}

WQFBlock* WQFBlockDB::GetBlockAt(WQFBlockType type, int iIndex)
{
    WQOArray<WQFBlock*, WQFBlock*>& list = List(type);
    if (iIndex < 0 || iIndex >= list.GetSize()) return nullptr;
    return list[iIndex];
}

// Numbers the blocks of all lists in one sequence, in type order: with 3 blocks of type 0 and 2 of
// type 1, index 4 is the second block of type 1.
WQFBlock* WQFBlockDB::GetBlockByIndex(int iIndex)
{
    int iNumAccumBlocks = 0;
    for (int t = 0; t < WQF_NUM_BLOCK_TYPES; ++t)
    {
        const int n = m_aBlocks[t].GetSize();
        if (iIndex < iNumAccumBlocks + n)
        {
            RVK_ASSERT((iIndex - iNumAccumBlocks) >= 0);
            return m_aBlocks[t][iIndex - iNumAccumBlocks];
        }
        iNumAccumBlocks += n;
    }
    return nullptr;
}

int WQFBlockDB::GetNumBlocks(WQFBlockType type)
{
    return List(type).GetSize();
}

int WQFBlockDB::GetTotalNumBlocks()
{
    int n = 0;
    for (int t = 0; t < WQF_NUM_BLOCK_TYPES; ++t) n += m_aBlocks[t].GetSize();
    return n;
}

// One past the highest ID, so gaps are not filled: IDs 0, 1, 7 give 8.
int WQFBlockDB::GetNextFreeID(WQFBlockType type)
{
    WQOArray<WQFBlock*, WQFBlock*>& list = List(type);
    return list.GetSize() == 0 ? 0 : list[list.GetSize() - 1]->GetID() + 1;
}
