// The *SET block of the legacy result file.
#include "WQOWQFSetBlock.h"

#include <cstring>

#include "WQOUtils.h"
#include "rvkAssert.h"

namespace {

// Three 4-byte integers: the record's own size, the block ID and the member count. The members
// that follow are not part of it.
constexpr int SET_ITEM_RECORD_SIZE = 12;

}  // namespace

// An ID of -1 means none was given, and the ASCII writer leaves out negative IDs. A total of 0
// makes GetTotalNumItems fall back on its other rules.
WQFSetBlock::WQFSetBlock(WQFParser* pParser, int iID)
    : WQFBlock(pParser, iID),
      m_iSetID(-1),
      m_sName(u""),
      m_iItemType(WQ_ITEM_ELEMENT),
      m_bItemsSpecifiedAsIDs(false),
      m_iGeometryID(-1),
      m_iTotalNumItems(0)
{
    m_blockType = WQF_BLOCK_SET;
}

WQFSetBlock::~WQFSetBlock()
{
    DeleteItemBlocks();
}

// The item blocks are owned through plain pointers, so they are deleted before the array is
// emptied. Pointers from GetItemBlock are invalid afterwards.
void WQFSetBlock::DeleteItemBlocks()
{
    for (int i = 0; i < m_apSetBlockItems.GetSize(); ++i) delete m_apSetBlockItems[i];
    m_apSetBlockItems.SetSize(0);
}

// Drops only the member values. The item blocks stay with their IDs and the line counts of the
// ASCII pass, and clearing m_bRead lets ReadBlock load the values again.
void WQFSetBlock::FreeData()
{
    for (int i = 0; i < m_apSetBlockItems.GetSize(); ++i)
        if (m_apSetBlockItems[i]) m_apSetBlockItems[i]->aiValues.Free();
    m_bRead = false;
}

bool WQFSetBlock::SetItemType(int iItemType)
{
    if (iItemType != WQ_ITEM_ELEMENT) return false;
    m_iItemType = iItemType;
    return true;
}

int WQFSetBlock::GetTotalNumItems() const
{
    if (m_iTotalNumItems >= 1) return m_iTotalNumItems;
    // The members are not loaded yet, so a sum would come out too low; the largest int stands for
    // an unknown total.
    if (m_bParsed && !m_bRead) return 0x7FFFFFFF;
    long long llSum = 0;
    for (int i = 0; i < m_apSetBlockItems.GetSize(); ++i) llSum += m_apSetBlockItems[i]->aiValues.GetNumItems();
    // The sum is kept in 64 bits and capped: two item blocks of 1500000000 members each give
    // 2147483647, not a negative number.
    return static_cast<int>(std::min<long long>(llSum, 0x7FFFFFFF));
}

const WQFSetBlockItem* WQFSetBlock::GetItemBlock(int iIndex) const
{
    RVK_ASSERT_MSG(iIndex >= 0 && iIndex < GetNumItemBlocks(), "iIndex >= 0 && iIndex < GetNumItemBlocks()");
    return m_apSetBlockItems[iIndex];
}

WQFSetBlockItem* WQFSetBlock::GetItemBlock(int iIndex)
{
    RVK_ASSERT_MSG(iIndex >= 0 && iIndex < GetNumItemBlocks(), "iIndex >= 0 && iIndex < GetNumItemBlocks()");
    return m_apSetBlockItems[iIndex];
}

// A negative index from Add means the item was not stored. It then still belongs to the caller,
// and the callers in this class delete it.
bool WQFSetBlock::AddItemBlock(WQFSetBlockItem* pItem)
{
    RVK_ASSERT(pItem);
    return m_apSetBlockItems.Add(pItem) >= 0;
}

// Looks for the first item block with this ID and makes one when there is none, even for zero
// members. Adding 5 and 6 and then 9, each time for block 1, leaves one item block with 5, 6, 9.
bool WQFSetBlock::AddItems(const int* piItems, int iNumItems, int iBlockID)
{
    RVK_ASSERT(piItems || iNumItems == 0);
    WQFSetBlockItem* pItem = nullptr;
    for (int i = 0; i < m_apSetBlockItems.GetSize() && !pItem; ++i)
        if (m_apSetBlockItems[i]->iBlockID == iBlockID) pItem = m_apSetBlockItems[i];
    if (!pItem)
    {
        pItem = new WQFSetBlockItem;
        pItem->iBlockID = iBlockID;
        if (!AddItemBlock(pItem))
        {
            delete pItem;
            return false;
        }
    }
    // Values are stored as given, duplicates included. Indices must be zero-based here, since the
    // writer adds one to them.
    for (int i = 0; i < iNumItems; ++i) pItem->aiValues.Append(piItems[i]);
    return true;
}

//--------------------------------------------------------------------------------------------------
// Reading

bool WQFSetBlock::ReadItemHeader(WQFSetItemHeader* pRecord)
{
    // The size comes first because it tells how far the record reaches. With a size of 20, the 8
    // bytes after the three known integers are skipped, which leaves the parser at the first
    // member.
    if (!m_pParser->ReadOneInt(&pRecord->iHeaderSize)) return false;
    if (!ValidateHeaderSize(pRecord->iHeaderSize, SET_ITEM_RECORD_SIZE)) return false;
    if (!m_pParser->ReadOneInt(&pRecord->iBlockID) || !m_pParser->ReadOneInt(&pRecord->iNumItems) ||
        !m_pParser->SkipBytes(pRecord->iHeaderSize - SET_ITEM_RECORD_SIZE))
        return false;
    // Both callers rely on these two checks: one skips and the other reads as many members as the
    // record claims. A count of 1000 needs 4000 bytes in the data block.
    if (!CheckCount(pRecord->iNumItems, "number of members")) return false;
    return CheckDataBlockHolds(4LL * pRecord->iNumItems);
}

// Takes the set's properties from the header, then walks the data section only to collect the
// block IDs. The members are skipped here and loaded later by ReadBlock.
bool WQFSetBlock::ParseBinary()
{
    WQFSetBlockHeader header;
    // 80 characters of the name field plus the terminator set below, as a name that fills the
    // field may have none.
    char szName[81];
    if (!m_pParser->ReadOneInt(&header.iHeaderSize) || !m_pParser->ReadOneInt(&header.iDataSize)) return false;
    // 112 bytes are eight 4-byte integers and the 80-byte name. What a longer header holds beyond
    // them is skipped after the last known field.
    if (!ValidateHeaderSize(header.iHeaderSize, 112)) return false;
    if (!m_pParser->ReadOneInt(&header.iSetID) || !m_pParser->ReadC80(szName) ||
        !m_pParser->ReadOneInt(&header.iItemType) || !m_pParser->ReadOneInt(&header.iWithIDs) ||
        !m_pParser->ReadOneInt(&header.iNumItemBlocks) || !m_pParser->ReadOneInt(&header.iGeometryID) ||
        !m_pParser->ReadOneInt(&header.iTotalNumItems) || !m_pParser->SkipBytes(header.iHeaderSize - 112))
        return false;
    if (!CheckCount(header.iNumItemBlocks, "number of item blocks")) return false;
    szName[80] = '\0';
    m_sName = m_pParser->DecodeText(szName);
    // Text that could not be decoded becomes an empty name, so the name is not null after parsing.
    if (m_sName.IsNull()) m_sName = WQString(u"");
    m_sName.Trim();
    m_iSetID = header.iSetID;
    m_iItemType = header.iItemType;
    m_bItemsSpecifiedAsIDs = header.iWithIDs != 0;
    m_iGeometryID = header.iGeometryID;
    m_iTotalNumItems = header.iTotalNumItems;
    m_iDataSize = header.iDataSize;

    // An empty data section holds nothing to load (a compressed one could not be loaded).
    if (header.iNumItemBlocks > 0)
    {
        if (!StartDataBlock()) return false;
        // Tested before any room is reserved, so that a wrong count in the file cannot ask for a
        // huge array. 1000 item blocks need at least 12000 bytes even without members.
        bool bOK = CheckDataBlockHolds(static_cast<long long>(header.iNumItemBlocks) * SET_ITEM_RECORD_SIZE) &&
                   CheckRecordMemory(static_cast<long long>(header.iNumItemBlocks) * (sizeof(WQFSetBlockItem) + sizeof(void*)));
        // Room for every item block at once: the array's own step stops growing at 1024.
        if (bOK) m_apSetBlockItems.Reserve(m_apSetBlockItems.GetSize() + header.iNumItemBlocks);
        for (int i = 0; bOK && i < header.iNumItemBlocks; ++i)
        {
            WQFSetItemHeader record;
            // ReadItemHeader has just checked that the data block holds these bytes.
            bOK = ReadItemHeader(&record) && m_pParser->SkipBytes(4 * record.iNumItems);
            if (!bOK) break;
            WQFSetBlockItem* pItem = new WQFSetBlockItem;
            pItem->iBlockID = record.iBlockID;
            bOK = AddItemBlock(pItem);
            if (!bOK) delete pItem;
        }
        // The data block is closed after a failure too, before the result is looked at, so the
        // parser does not stay inside it.
        if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
        if (!bOK) return false;
        // The data section has been loaded; only the end marker is left.
        int iMarker = 0;
        if (!m_pParser->ReadOneInt(&iMarker) || !m_pParser->IsBlockEndMarker(iMarker))
            return WQF_BLOCK_REPORT(WQString(u"End of block marker not found at expected position."));
        return true;
    }
    return SkipDataSection(header.iDataSize);
}

bool WQFSetBlock::ParseBlock()
{
    // ReadBlock returns to this position, so it must be stored before a line or a header is read.
    if (!StoreDataPosition()) return false;
    // Parsing a block again would otherwise append its item blocks to those of the earlier pass.
    DeleteItemBlocks();
    if (!m_pParser->IsAsciiFile())
    {
        if (!ParseBinary()) return false;
        m_bParsed = true;
        return true;
    }

    // Stays null until the first %BLOCK line. "%BLOCK #3" followed by two data lines gives an item
    // block with ID 3 and iNumItems 2, its values still empty.
    WQFSetBlockItem* pCurrent = nullptr;
    WQString sLine;
    for (;;)
    {
        if (!m_pParser->ReadLine(&sLine)) return false;
        if (EndsBlock(sLine)) break;
        if (!LineStartsWith(sLine, u'%'))
        {
            if (!pCurrent) return WQF_BLOCK_REPORT(WQString(u"SetBlock has data before the first %BLOCK identifier."));
            // Only counts the line. ReadBlock uses the count as the number of members to read.
            ++pCurrent->iNumItems;
            continue;
        }
        // The word decides the case, and GetNextWord then goes on from it in the same line. A
        // directive that matches no case is passed over without an error.
        const WQString sWord = sLine.GetFirstWord();
        if (sWord == WQString(u"%NAME"))
            m_sName = GetQuotedText(sLine);
        else if (sWord == WQString(u"%SET_ID"))
            m_iSetID = sLine.GetNextWord().AsInt(0);
        else if (sWord == WQString(u"%GEOMETRY_ID"))
            m_iGeometryID = sLine.GetNextWord().AsInt(0);
        else if (sWord == WQString(u"%TOTAL_NUM_ITEMS"))
            m_iTotalNumItems = sLine.GetNextWord().AsInt(0);
        else if (sWord == WQString(u"%ELEMENT_SET"))
            m_iItemType = WQ_ITEM_ELEMENT;
        else if (sWord == WQString(u"%MAP_ITEM_IDS"))
            m_bItemsSpecifiedAsIDs = true;
        else if (sWord == WQString(u"%MAP_ITEM_INDICES"))
            m_bItemsSpecifiedAsIDs = false;
        else if (sWord == WQString(u"%BLOCK"))
        {
            // One line per item block: room grows by doubling, not 1024 at a time.
            m_apSetBlockItems.Reserve(m_apSetBlockItems.GetSize() + 1);
            pCurrent = new WQFSetBlockItem;
            pCurrent->iBlockID = GetReferencedID(sLine);
            if (!AddItemBlock(pCurrent))
            {
                delete pCurrent;
                return false;
            }
        }
    }
    m_bParsed = true;
    return true;
}

// Used for both file forms, with the parser standing at the first member. The old values are freed
// first, so reading again after a failure does not add to what was left behind.
bool WQFSetBlock::ReadMembers(WQFSetBlockItem* pItem, int iNumMembers)
{
    pItem->aiValues.Free();
    // An item block without members is kept as it is.
    if (iNumMembers == 0) return true;
    return ReadData(&pItem->aiValues, 1, iNumMembers, nullptr);
}

bool WQFSetBlock::ReadBlock()
{
    if (m_bRead) return true;
    // Needs the position that ParseBlock stored, and the item blocks it made: this method fills
    // them and adds none.
    if (!SeekToDataPosition()) return false;
    const int n = m_apSetBlockItems.GetSize();
    if (n == 0)
    {
        m_bRead = true;
        return true;
    }

    if (!m_pParser->IsAsciiFile())
    {
        // The header was evaluated in ParseBinary, so it is only passed over here.
        if (!SkipHeader() || !StartDataBlock()) return false;
        bool bOK = true;
        for (int i = 0; bOK && i < n; ++i)
        {
            WQFSetBlockItem* pItem = m_apSetBlockItems[i];
            RVK_ASSERT(pItem);
            WQFSetItemHeader record;
            bOK = ReadItemHeader(&record);
            if (!bOK) break;
            pItem->iBlockID = record.iBlockID;
            bOK = ReadMembers(pItem, record.iNumItems);
        }
        if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
        if (!bOK) return false;
    }
    else
    {
        // The index of the current item block, -1 until the first %BLOCK line.
        int iCurrent = -1;
        WQString sLine;
        for (;;)
        {
            if (!m_pParser->ReadLine(&sLine)) return false;
            if (EndsBlock(sLine)) break;
            if (LineStartsWith(sLine, u'%'))
            {
                // The other directives were applied by ParseBlock; here only the change of item
                // block matters.
                if (sLine.GetFirstWord() != WQString(u"%BLOCK")) continue;
                // More %BLOCK lines than the first pass counted would lead beyond the end of the
                // array.
                if (++iCurrent >= n) return WQF_BLOCK_REPORT(WQString(u"The block differs from its first reading."));
                m_apSetBlockItems[iCurrent]->iBlockID = GetReferencedID(sLine);
                continue;
            }
            // ReadMembers takes all counted members at once. A data line before the first %BLOCK,
            // in an item block counted as empty, or after its members are loaded therefore
            // contradicts the first pass.
            if (iCurrent < 0 || m_apSetBlockItems[iCurrent]->iNumItems < 1 ||
                m_apSetBlockItems[iCurrent]->aiValues.GetNumItems() > 0)
                return WQF_BLOCK_REPORT(WQString(u"The block differs from its first reading."));
            // This line already holds the first member, so it goes back for ReadMembers to read.
            m_pParser->UnreadLine();
            if (!ReadMembers(m_apSetBlockItems[iCurrent], m_apSetBlockItems[iCurrent]->iNumItems)) return false;
        }
    }

    // Runs once after all members are loaded: index 1 in the file becomes 0 in memory, while IDs
    // stay as they are.
    if (!m_bItemsSpecifiedAsIDs)
    {
        for (int i = 0; i < n; ++i)
        {
            WQIntArray& aiValues = m_apSetBlockItems[i]->aiValues;
            if (aiValues.GetNumItems() > 0 && !WQArrayOneToZeroBased(aiValues.GetPtr(), aiValues.GetNumItems()))
            {
                WQF_BLOCK_LOG_ERROR(rvk::String("Inconsistent data. Illegal one based indices"));
                // Some item blocks may be converted by now, but m_bRead is still false, so the
                // next call reloads them from the file instead of converting them twice.
                return false;
            }
        }
    }
    m_bRead = true;
    return true;
}

//--------------------------------------------------------------------------------------------------
// Writing

bool WQFSetBlock::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    const int n = m_apSetBlockItems.GetSize();
    if (n < 1) return WQF_BLOCK_REPORT(WQString(u"No item blocks in block"));
    // Checked before the header goes out, so a refused name leaves nothing of this block written.
    if (!CheckNameField(m_sName, u"%NAME")) return false;
    if (!WriteBlockHeader()) return WQF_BLOCK_REPORT(WQString(u"Error writing the header"));
    // Undoes the conversion of ReadBlock: index 0 is written as 1, an ID unchanged. The 64-bit
    // type makes the sums below 64 bits wide, as %lld expects.
    const long long llOffset = m_bItemsSpecifiedAsIDs ? 0 : 1;

    if (!m_pParser->IsAsciiFile())
    {
        // The size must be known before the data block is started. Item blocks with 3 and 5
        // members take 24 + 32 = 56 bytes.
        long long llDataSize = 0;
        for (int i = 0; i < n; ++i) llDataSize += SET_ITEM_RECORD_SIZE + 4LL * m_apSetBlockItems[i]->aiValues.GetNumItems();
        // The size is passed on as an int, so a larger sum is refused before the cast.
        if (llDataSize > 0x7FFFFFFF) return WQF_BLOCK_REPORT(WQString(u"Too many members for one block"));
        m_pParser->StartWriteDataBlock(static_cast<int>(llDataSize));
        for (int i = 0; i < n; ++i)
        {
            const WQFSetBlockItem* pItem = m_apSetBlockItems[i];
            RVK_ASSERT(pItem);
            WQFSetItemHeader record;
            record.iBlockID = pItem->iBlockID;
            record.iNumItems = pItem->aiValues.GetNumItems();
            m_pParser->Write(reinterpret_cast<const unsigned char*>(&record), sizeof(record));
            for (int k = 0; k < record.iNumItems; ++k)
                m_pParser->Write(static_cast<int>(static_cast<unsigned>(pItem->aiValues[k] + llOffset)));
        }
        // The header record is filled once the members are in the data block, and both are
        // finished by the call below.
        WQFSetBlockHeader header;
        header.iSetID = m_iSetID;
        header.szName.Set(m_sName);
        header.iItemType = m_iItemType;
        header.iWithIDs = m_bItemsSpecifiedAsIDs ? 1 : 0;
        header.iNumItemBlocks = n;
        header.iGeometryID = m_iGeometryID;
        header.iTotalNumItems = GetTotalNumItems();
        return WriteRecordDataAndEnd(&header, sizeof(header));
    }

    // A blank name and negative IDs are left out. A new block that parses this text keeps the
    // constructor's values for them.
    if (!m_sName.IsBlank()) m_pParser->WriteLine(WQString(u"%NAME \"") + m_sName + WQString(u"\""));
    if (m_iSetID >= 0) m_pParser->WriteLineFormatted("%%SET_ID %d", m_iSetID);
    if (m_iGeometryID >= 0) m_pParser->WriteLineFormatted("%%GEOMETRY_ID %d", m_iGeometryID);
    m_pParser->WriteLineFormatted("%%TOTAL_NUM_ITEMS %d", GetTotalNumItems());
    m_pParser->WriteLine(WQString(u"%ELEMENT_SET"));
    m_pParser->WriteLine(WQString(m_bItemsSpecifiedAsIDs ? u"%MAP_ITEM_IDS" : u"%MAP_ITEM_INDICES"));
    for (int i = 0; i < n; ++i)
    {
        const WQFSetBlockItem* pItem = m_apSetBlockItems[i];
        RVK_ASSERT(pItem);
        m_pParser->WriteLineFormatted("%%BLOCK #%d", pItem->iBlockID);
        // One member per line, because ParseBlock counts lines to get the number of members.
        for (int k = 0; k < pItem->aiValues.GetNumItems(); ++k)
            m_pParser->WriteLineFormatted("%lld", pItem->aiValues[k] + llOffset);
    }
    return WriteBlockEnd();
}
