#pragma once

// A named set of items, grouped by the block they belong to. Only element sets are stored.

#include "WQOArray.h"
#include "WQOTemplateArray.h"
#include "WQOWQFxBlock.h"

namespace rvk {
class XmlElement;
}  // namespace rvk

// One group of a set: the item numbers of one referenced block.
class WQFxSetBlockItem
{
public:
    int m_iBlockID = -1;
    WQFxBlockType m_blockType = WQFX_BLOCK_NONE;
    WQIntArray m_aiItems;
};

typedef WQOArray<WQFxSetBlockItem*, WQFxSetBlockItem*> WQFxSetBlockItemArray;

const int WQFX_SET_ITEM_TYPE_ELEMENT = 4;

class WQFxSetBlock : public WQFxBlock
{
public:
    WQFxSetBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFxSetBlock() override;

    bool ReadBlock() override;
    bool WriteBlock() override;
    using WQFxBlock::WriteBlock;
    void Clear() override;
    bool ReadMetaData() override;
    bool DoReadMetaData(rvk::XmlElement* pRoot);

    int GetSetID() const { return m_iSetID; }
    void SetSetID(int iSetID) { m_iSetID = iSetID; }
    WQString GetName() const { return m_sName; }
    void SetName(const WQString& sName) { m_sName = sName; }
    int GetItemType() const { return m_iItemType; }
    // Only the element item type is accepted.
    bool SetItemType(int iItemType);
    bool GetItemsSpecifiedAsIDs() const { return m_bItemsSpecifiedAsIDs; }
    void SetItemsSpecifiedAsIDs(bool bItemsSpecifiedAsIDs) { m_bItemsSpecifiedAsIDs = bItemsSpecifiedAsIDs; }

    // The stored total when 0 or more; otherwise INT_MAX for an unread block without groups,
    // else the sum over the groups.
    int GetTotalNumItems() const;
    void SetTotalNumItems(int iTotalNumItems) { m_iTotalNumItems = iTotalNumItems; }

    int GetNumItemBlocks() const { return m_apSetBlockItems.GetSize(); }
    WQFxSetBlockItem* GetItemBlock(int iIndex) { return m_apSetBlockItems.GetAt(iIndex); }
    const WQFxSetBlockItem* GetItemBlock(int iIndex) const { return m_apSetBlockItems.GetAt(iIndex); }
    // The set takes ownership.
    bool AddItemBlock(WQFxSetBlockItem* pItemBlock);
    // Extends the first group of iBlockID, or appends a new element group for it.
    bool AddItems(const int* piItems, int iNumItems, int iBlockID);
    bool AddItem(int iItem, int iBlockID) { return AddItems(&iItem, 1, iBlockID); }

private:
    void DeleteItemBlocks();

    int m_iSetID;
    WQString m_sName;
    int m_iItemType;
    bool m_bItemsSpecifiedAsIDs;
    int m_iTotalNumItems;
    WQFxSetBlockItemArray m_apSetBlockItems;
};
