/*
 * Keeps a named set as item numbers grouped by the block they refer to, and moves it between
 * memory and an XML descriptor plus integer data files. The descriptor carries the set's
 * attributes and an Items element per group, while the numbers lie in a separate file for each
 * group that has any. ReadMetaData takes the attributes alone; ReadBlock takes them again and
 * loads the groups. AddItems builds or extends groups in memory, and WriteBlock stores the groups
 * held at that time.
 */
#include "WQOWQFxSetBlock.h"

#include <climits>

#include "WQOWQFxDatabase.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"
#include <memory>

// A total of -1 means none is stored, so GetTotalNumItems has to work it out.
WQFxSetBlock::WQFxSetBlock(WQFxDatabase* pDatabase, int iID)
    : WQFxBlock(pDatabase, iID),
      m_iSetID(-1),
      m_iItemType(WQFX_SET_ITEM_TYPE_ELEMENT),
      m_bItemsSpecifiedAsIDs(false),
      m_iTotalNumItems(-1)
{
    m_blockType = WQFX_BLOCK_SET;
}

WQFxSetBlock::~WQFxSetBlock()
{
    DeleteItemBlocks();
}

void WQFxSetBlock::DeleteItemBlocks()
{
    for (int i = 0; i < m_apSetBlockItems.GetSize(); i++)
    {
        delete m_apSetBlockItems.GetAt(i);
        m_apSetBlockItems.SetAt(i, nullptr);
    }
    m_apSetBlockItems.RemoveAll();
}

bool WQFxSetBlock::SetItemType(int iItemType)
{
    if (iItemType != WQFX_SET_ITEM_TYPE_ELEMENT)
        return false;
    m_iItemType = iItemType;
    return true;
}

int WQFxSetBlock::GetTotalNumItems() const
{
    // DoReadMetaData fills the stored total, so the count is known before the groups are loaded.
    // It wins over the sum: a stored 0 returns 0, while -1 with groups of 3 and 5 items gives 8.
    if (m_iTotalNumItems >= 0)
        return m_iTotalNumItems;
    if (!m_bRead && m_apSetBlockItems.GetSize() == 0)
        return INT_MAX;
    int iTotal = 0;
    for (int i = 0; i < m_apSetBlockItems.GetSize(); i++)
    {
        const WQFxSetBlockItem* pItemBlock = m_apSetBlockItems.GetAt(i);
        RVK_ASSERT(pItemBlock);
        iTotal += pItemBlock->m_aiItems.GetNumItems();
    }
    return iTotal;
}

bool WQFxSetBlock::AddItemBlock(WQFxSetBlockItem* pItemBlock)
{
    return m_apSetBlockItems.Add(pItemBlock) >= 0;
}

bool WQFxSetBlock::AddItems(const int* piItems, int iNumItems, int iBlockID)
{
    WQFxSetBlockItem* pFound = nullptr;
    for (int i = 0; i < m_apSetBlockItems.GetSize(); i++)
    {
        WQFxSetBlockItem* pItemBlock = m_apSetBlockItems.GetAt(i);
        RVK_ASSERT(pItemBlock);
        // AddItemBlock does not check for duplicate block IDs, so the first match takes the items.
        if (pItemBlock->m_iBlockID == iBlockID)
        {
            pFound = pItemBlock;
            break;
        }
    }
    if (!pFound)
    {
        pFound = new WQFxSetBlockItem;
        pFound->m_iBlockID = iBlockID;
        pFound->m_blockType = WQFX_BLOCK_ELEMENTS;
        AddItemBlock(pFound);
    }
    // The current count serves as the start offset: with 3 items held, 2 new ones go to indices 3
    // and 4. A count of 0 adds nothing, yet a group created above stays.
    if (iNumItems > 0)
        pFound->m_aiItems.SetData(piItems, iNumItems, pFound->m_aiItems.GetNumItems());
    return true;
}

bool WQFxSetBlock::DoReadMetaData(rvk::XmlElement* pRoot)
{
    RVK_ASSERT(pRoot);
    m_iSetID = pRoot->getAttributeInt("SetID", -1);
    m_sName = WQString(pRoot->getAttributeString("Name", rvk::String()));
    m_bItemsSpecifiedAsIDs = pRoot->getAttributeBool("ItemsSpecifiedAsIDs", false);
    m_iTotalNumItems = pRoot->getAttributeInt("TotalNumItems", 0);

    // A missing type counts as Element, and case or surrounding blanks do not matter. m_iItemType
    // needs no update, as the constructor and SetItemType allow no other value.
    WQString sItemType(pRoot->getAttributeString("ItemType", "Element"));
    sItemType.MakeLower();
    sItemType.Trim();
    if (sItemType != WQString(u"element"))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Only element sets are supported"));
        return false;
    }
    return true;
}

bool WQFxSetBlock::ReadMetaData()
{
    if (m_bMetaDataRead)
        return true;
    WQFxBlock::ReadMetaData();

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = GetRootElement(doc.p());
    if (!pRoot)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Invalid XML"));
        return false;
    }
    return DoReadMetaData(pRoot);
}

bool WQFxSetBlock::ReadBlock()
{
    if (m_bRead)
        return true;
    if (!CheckDatabaseForRead())
        return false;

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = GetRootElement(doc.p());
    if (!pRoot)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Invalid XML"));
        return false;
    }
    // Runs even after ReadMetaData, so the attributes come from the same parse as the groups.
    if (!DoReadMetaData(pRoot))
        return false;

    for (rvk::XmlElement* pItems = pRoot->firstChildElement("Items"); pItems;
         pItems = pItems->nextSiblingElement("Items"))
    {
        // The unique_ptr owns the group until AddItemBlock has accepted it, so each early return
        // below frees it.
        std::unique_ptr<WQFxSetBlockItem> itemBlock(new WQFxSetBlockItem);
        WQFxSetBlockItem* pItemBlock = itemBlock.get();
        pItemBlock->m_iBlockID = pItems->getAttributeInt("BlockID", -1);
        pItemBlock->m_blockType =
            WQFxGetBlockTypeFromName(WQString(pItems->getAttributeString("BlockType", rvk::String())));
        if (pItemBlock->m_blockType != WQFX_BLOCK_ELEMENTS)
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("Only element sets are supported"));
            return false;
        }

        WQString sFilename;
        int iNumItems = -1;
        // No file element means an empty group, which is how WriteBlock stores one. A file that is
        // named but cannot be read is an error.
        if (m_pDatabase->GetFileElement(pItems, &sFilename, &iNumItems, nullptr) &&
            !m_pDatabase->ReadDataInt(sFilename, &pItemBlock->m_aiItems, iNumItems))
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading set data"));
            return false;
        }
        if (!AddItemBlock(pItemBlock))
            return false;
        itemBlock.release();
    }

    m_bRead = true;
    return true;
}

bool WQFxSetBlock::WriteBlock()
{
    RVK_ASSERT(m_pDatabase);
    if (m_iItemType != WQFX_SET_ITEM_TYPE_ELEMENT)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Only element sets are supported"));
        return false;
    }

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = CreateRootElement(doc.p());
    if (!pRoot)
        return false;
    pRoot->setAttributeInt("SetID", m_iSetID);
    pRoot->setAttributeString("Name", m_sName);
    pRoot->setAttributeBool("ItemsSpecifiedAsIDs", m_bItemsSpecifiedAsIDs);
    pRoot->setAttributeInt("TotalNumItems", GetTotalNumItems());
    pRoot->setAttributeString("ItemType", "Element");

    const WQString sBaseName = GetDescriptorName();
    for (int i = 0; i < m_apSetBlockItems.GetSize(); i++)
    {
        const WQFxSetBlockItem* pItemBlock = m_apSetBlockItems.GetAt(i);
        RVK_ASSERT(pItemBlock);
        rvk::XmlElement* pItems = pRoot->addChildElement("Items", rvk::String());
        if (!pItems)
            return false;
        pItems->setAttributeInt("BlockID", pItemBlock->m_iBlockID);
        pItems->setAttributeString("BlockType", WQFxGetBlockTypeName(pItemBlock->m_blockType));

        // Every group uses up its number, also one without items.
        const WQString sName = sBaseName + WQString::Format("-%.4d", i + 1);
        // With three groups and the second one empty, the files end in -0001 and -0003. The count
        // goes into the file element, from where ReadBlock passes it on to ReadDataInt.
        const int iNumItems = pItemBlock->m_aiItems.GetNumItems();
        if (iNumItems > 0)
        {
            if (!m_pDatabase->WriteDataInt(sName, pItemBlock->m_aiItems, 1))
                return false;
            m_pDatabase->AddFileElement(pItems, sName, iNumItems, WQString());
        }
    }

    // Comes after the data files, so a failed item write returns before the descriptor is written.
    if (!WriteDescriptor(*doc))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("File write error"));
        return false;
    }
    return true;
}

void WQFxSetBlock::Clear()
{
    // The groups go too: a later read appends what it reads, which would duplicate them.
    DeleteItemBlocks();
    // With the flag still set, ReadBlock would return at once and leave the set without groups.
    m_bRead = false;
}
