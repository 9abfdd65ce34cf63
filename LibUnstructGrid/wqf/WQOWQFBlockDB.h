#pragma once

// The blocks of one legacy result file: one list per block type, each in ascending ID order.
// The store holds one reference on every block in it.

#include "WQOTemplateArray.h"
#include "WQOWQFCommon.h"

class WQFBlock;

class WQFBlockDB
{
public:
    WQFBlockDB() {}
    ~WQFBlockDB();

    WQFBlockDB(const WQFBlockDB&) = delete;
    WQFBlockDB& operator=(const WQFBlockDB&) = delete;

    void Clear();
    // Replaces a stored block of the same type and ID (then *pbReplaced becomes true).
    bool AddBlock(WQFBlock* pBlock, bool* pbReplaced);
    WQFBlock* GetBlock(WQFBlockType type, int iID);
    int FindBlockIndex(WQFBlockType type, int iID);
    WQFBlock* GetBlockAt(WQFBlockType type, int iIndex);
    WQFBlock* GetBlockByIndex(int iIndex);
    int GetNumBlocks(WQFBlockType type);
    int GetTotalNumBlocks();
    int GetNextFreeID(WQFBlockType type);
    // Where a block of that ID keeps the list sorted; -1 when the ID is present.
    int FindInsertIndex(WQFBlockType type, int iID);
    // Changes whenever a block is added, replaced or removed, so that what is derived from the
    // store can tell whether it still holds.
    long long GetRevision() const { return m_llRevision; }

private:
    WQOArray<WQFBlock*, WQFBlock*>& List(WQFBlockType type);

    WQOArray<WQFBlock*, WQFBlock*> m_aBlocks[WQF_NUM_BLOCK_TYPES];
    long long m_llRevision = 0;
};
