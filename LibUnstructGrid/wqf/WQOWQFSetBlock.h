#pragma once

// *SET: one named set of elements, its members grouped by the block that holds them. Members
// are element IDs, or element indices (zero-based in memory, one-based in the file).

#include "WQOWQFBlocks.h"

constexpr int WQ_ITEM_ELEMENT = 4;

struct WQFSetBlockItem
{
    int iBlockID = -1;
    WQIntArray aiValues;
    // Member lines the first pass of an ASCII file found.
    int iNumItems = 0;
};

class WQFSetBlock : public WQFBlock
{
public:
    WQFSetBlock(WQFParser* pParser, int iID);
    ~WQFSetBlock() override;

    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override { return GetTotalNumItems(); }
    void FreeData() override;

    int GetSetID() const { return m_iSetID; }
    void SetSetID(int iSetID) { m_iSetID = iSetID; }
    WQString GetName() const { return m_sName; }
    void SetName(const WQString& sName) { m_sName = sName; }
    int GetItemType() const { return m_iItemType; }
    // Only element sets exist.
    bool SetItemType(int iItemType);
    bool IsItemsSpecifiedAsIDs() const { return m_bItemsSpecifiedAsIDs; }
    void SetItemsSpecifiedAsIDs(bool bIDs) { m_bItemsSpecifiedAsIDs = bIDs; }
    int GetGeometryID() const { return m_iGeometryID; }
    void SetGeometryID(int iGeometryID) { m_iGeometryID = iGeometryID; }

    int GetNumItemBlocks() const { return m_apSetBlockItems.GetSize(); }
    // The file's total when it gave one; 2147483647 between parsing and reading; else the
    // sum of the members.
    int GetTotalNumItems() const;
    const WQFSetBlockItem* GetItemBlock(int iIndex) const;
    WQFSetBlockItem* GetItemBlock(int iIndex);
    // Takes ownership when added.
    bool AddItemBlock(WQFSetBlockItem* pItem);
    // Appends members to the item block of that block ID, made on demand.
    bool AddItems(const int* piItems, int iNumItems, int iBlockID);
    bool AddItem(int iItem, int iBlockID) { return AddItems(&iItem, 1, iBlockID); }

private:
    void DeleteItemBlocks();
    bool ReadItemHeader(WQFSetItemHeader* pRecord);
    bool ParseBinary();
    bool ReadMembers(WQFSetBlockItem* pItem, int iNumMembers);

    int m_iSetID;
    WQString m_sName;
    int m_iItemType;
    bool m_bItemsSpecifiedAsIDs;
    int m_iGeometryID;
    int m_iTotalNumItems;
    WQOArray<WQFSetBlockItem*, WQFSetBlockItem*> m_apSetBlockItems;
};
