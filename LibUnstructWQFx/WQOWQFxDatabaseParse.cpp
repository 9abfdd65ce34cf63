// Parsing an existing database folder into its block store, and the lookups over the store.

#include "WQOWQFxDatabase.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "WQOFile.h"
#include "WQOProgress.h"
#include "WQOStringArray.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxBlockFactory.h"
#include "WQOWQFxGeometryBlock.h"
#include "WQOWQFxGeometryInfoBlock.h"
#include "WQOWQFxReadStorage.h"
#include "WQOWQFxResultBlock.h"
#include "WQOWQFxStateInfoBlock.h"
#include "WQOWQFxTransformationBlocks.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"
#include "rvkXmlGate.h"

// Has to remain a single statement: ParseTOC uses it directly under an unbraced if.
#define WQFX_PARSE_LOG_ERROR(message)                                     \
    do                                                                    \
    {                                                                     \
        if (m_logger.notNull() && m_logger->isErrorEnabled())             \
            LogError((message), __FILE__, __PRETTY_FUNCTION__, __LINE__); \
    } while (false)

namespace {

// Both must equal the names the writing side gives its root elements.
const char* const DATABASE_ROOT = "Database";
const char* const TOC_ROOT = "DatabaseTOC";

// Keeps a type within the bounds of m_aSlots. Insert and Made index that array without a test of
// their own and rely on their callers having asked here or having taken the type from a loop over
// the table.
bool IsStoreType(WQFxBlockType type)
{
    return type >= 0 && type < WQFX_NUM_BLOCK_TYPES;
}

}  // namespace

//--------------------------------------------------------------------------------------------------
// Block store
//--------------------------------------------------------------------------------------------------

void WQFxBlockDB::Clear()
{
    for (int iType = 0; iType < WQFX_NUM_BLOCK_TYPES; ++iType)
    {
        // The list is moved out before its blocks are released, so a release that leads back to
        // the store finds an empty list and cannot disturb this loop.
        std::vector<Slot> aSlots;
        aSlots.swap(m_aSlots[iType]);
        for (const Slot& slot : aSlots)
            if (slot.pBlock) ReleaseStoredBlock(slot.pBlock);
    }
}

namespace {

// Into the arrays' own storage: whoever hands them out next copies them.
class COwnStorage : public WQFxReadStorage
{
public:
    WQArrayStorage* Provide(ItemKind, size_t, void**) override { return nullptr; }
};

// Arrays a block another holder keeps alive handed out are read back while the file can still
// give them, so its holder keeps its data. A block that cannot read them says so when asked.
void ReadBackHeldBlock(WQFxBlock* pBlock)
{
    // The store's own reference counts as one, so a count of 2 or more means an outside holder.
    // With a count of 1 nobody could use the data, and reading it back would be wasted work. A
    // null pointer is a slot whose block was never made.
    if (!pBlock || WQRefCountClass::GetRefCount(pBlock) < 2 || !pBlock->HasHandedOver()) return;
    COwnStorage storage;
    try
    {
        // Running out of memory is swallowed here because this also runs from ~WQFxBlockDB, where
        // an exception that got out would end the program. The remaining blocks still get their
        // turn.
        pBlock->ReloadHandedOver();
    }
    catch (const std::bad_alloc&)
    {
    }
}

// A block another holder keeps alive must not reach its database afterwards.
void DetachStoredBlock(WQFxBlock* pBlock)
{
    if (!pBlock) return;
    // Has to come before DetachDatabase, which cuts the way to the archive the data is read from.
    ReadBackHeldBlock(pBlock);
    pBlock->DetachDatabase();
}

}  // namespace

void WQFxBlockDB::ReadBackHeldBlocks()
{
    // Goes through the made blocks only and makes none: slots without an object have handed out
    // nothing.
    for (int iType = 0; iType < WQFX_NUM_BLOCK_TYPES; ++iType)
        for (const Slot& slot : m_aSlots[iType]) ReadBackHeldBlock(slot.pBlock);
}

void WQFxBlockDB::DetachDatabase()
{
    // Remembered for blocks not made yet. Made looks at this flag and detaches such a block as
    // soon as it exists.
    m_bDetached = true;
    for (int iType = 0; iType < WQFX_NUM_BLOCK_TYPES; ++iType)
        for (const Slot& slot : m_aSlots[iType]) DetachStoredBlock(slot.pBlock);
}

void WQFxBlockDB::ReleaseStoredBlock(WQFxBlock* pBlock)
{
    // The release comes last, since it may delete the block.
    DetachStoredBlock(pBlock);
    WQRefCountClass::Release(pBlock);
}

bool WQFxBlockDB::Insert(WQFxBlockType type, const Slot& slot, bool* pbReplaced)
{
    std::vector<Slot>& aSlots = m_aSlots[type];
    // A result of -1 means that the ID is already listed, as the type was checked by the caller.
    // With IDs 1, 3 and 7, ID 5 gets index 2 and goes before the 7, while ID 3 gets -1 and takes
    // over the existing slot.
    int iIndex = FindInsertIndex(type, slot.iID);
    WQFxBlock* pOld = nullptr;
    if (iIndex < 0)
    {
        if (pbReplaced) *pbReplaced = true;
        // FindBlockIndex never finds a negative ID, so the assertion relies on IDs from 0 up; both
        // ways of parsing refuse negative ones beforehand.
        iIndex = FindBlockIndex(type, slot.iID);
        RVK_ASSERT(iIndex >= 0);
        // The old block is remembered and released only after the slot holds its successor, so the
        // list never contains a pointer to a released block. It is null if the old slot was
        // recorded but never made.
        pOld = aSlots[static_cast<size_t>(iIndex)].pBlock;
        aSlots[static_cast<size_t>(iIndex)] = slot;
    }
    else
    {
        try
        {
            // If the list cannot grow it stays as it was, and the false return lets AddBlock give
            // back its reference.
            aSlots.insert(aSlots.begin() + iIndex, slot);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
    }
    if (pOld) ReleaseStoredBlock(pOld);
    return true;
}

bool WQFxBlockDB::AddBlock(WQFxBlock* pBlock, bool* pbReplaced)
{
    if (!pBlock) return false;
    const WQFxBlockType type = pBlock->GetBlockType();
    if (!IsStoreType(type)) return false;

    // The reference is taken before the slot is filled, so the store never lists a block it does
    // not count. NO_RECORD fits here because a slot that already has its block never asks the
    // maker.
    pBlock->AddRef();
    if (!Insert(type, Slot{pBlock->GetID(), NO_RECORD, pBlock}, pbReplaced))
    {
        // The store keeps no reference: a block nobody else holds is gone.
        WQRefCountClass::Release(pBlock);
        return false;
    }
    return true;
}

bool WQFxBlockDB::AddRecorded(WQFxBlockType type, int iID, uint32_t uiRecord, bool* pbReplaced)
{
    if (!IsStoreType(type)) return false;
    // Only the ID and the record's position are kept; Made turns them into a block at the first
    // request.
    return Insert(type, Slot{iID, uiRecord, nullptr}, pbReplaced);
}

WQFxBlock* WQFxBlockDB::Made(WQFxBlockType type, int iIndex) const
{
    // This reference points into the list and is used again after MakeBlock, so making a block
    // must not add blocks of the same type to the store: a growing vector would move the slot.
    Slot& slot = m_aSlots[type][static_cast<size_t>(iIndex)];
    if (slot.pBlock || !m_pMaker) return slot.pBlock;
    WQFxBlock* pBlock = m_pMaker->MakeBlock(type, slot.iID, slot.uiRecord);
    // The slot stays empty after a failure, so the next request tries again.
    if (!pBlock) return nullptr;
    pBlock->AddRef();
    // Made after its database lost the archive: it fails its reads as the others do.
    if (m_bDetached) pBlock->DetachDatabase();
    slot.pBlock = pBlock;
    return pBlock;
}

int WQFxBlockDB::FindInsertIndex(WQFxBlockType type, int iID) const
{
    if (!IsStoreType(type)) return -1;
    const std::vector<Slot>& aSlots = m_aSlots[type];
    const int iCount = static_cast<int>(aSlots.size());
    // Quick answers for an empty list and for IDs beyond either end. Blocks that arrive in
    // ascending order are thus appended without a search.
    if (iCount == 0) return 0;
    if (iID > aSlots[static_cast<size_t>(iCount - 1)].iID) return iCount;
    if (iID < aSlots[0].iID) return 0;

    int iLow = 0;
    int iHigh = iCount - 1;
    while (iLow <= iHigh)
    {
        const int iMid = iLow + (iHigh - iLow) / 2;
        const int iMidID = aSlots[static_cast<size_t>(iMid)].iID;
        if (iMidID == iID) return -1;
        if (iMidID < iID) iLow = iMid + 1;
        else iHigh = iMid - 1;
    }
    // When the search ends, everything before iLow has a smaller ID and everything from iLow on a
    // larger one, so inserting there keeps the list sorted.
    return iLow;
}

int WQFxBlockDB::FindBlockIndex(WQFxBlockType type, int iID) const
{
    // Here -1 means not found, the opposite of its meaning in FindInsertIndex, apart from a type
    // outside the table, where both return it.
    if (!IsStoreType(type) || iID < 0) return -1;
    const std::vector<Slot>& aSlots = m_aSlots[type];
    const int iCount = static_cast<int>(aSlots.size());
    if (iCount == 0) return -1;

    // The common numberings 0, 1, 2, ... and 1, 2, 3, ...
    if (iID < iCount && aSlots[static_cast<size_t>(iID)].iID == iID) return iID;
    // For IDs 1, 2, 3 a request for 3 fails the test above, since 3 is not below the count, and is
    // found here at index 2. IDs are unique within a list, so a hit by guess is as good as one by
    // search; a miss just goes on to the binary search.
    if (iID >= 1 && iID <= iCount && aSlots[static_cast<size_t>(iID - 1)].iID == iID) return iID - 1;

    int iLow = 0;
    int iHigh = iCount - 1;
    while (iLow <= iHigh)
    {
        const int iMid = iLow + (iHigh - iLow) / 2;
        const int iMidID = aSlots[static_cast<size_t>(iMid)].iID;
        if (iMidID == iID) return iMid;
        if (iMidID < iID) iLow = iMid + 1;
        else iHigh = iMid - 1;
    }
    return -1;
}

int WQFxBlockDB::GetNumBlocks(WQFxBlockType type) const
{
    return IsStoreType(type) ? static_cast<int>(m_aSlots[type].size()) : 0;
}

int WQFxBlockDB::GetNumBlocks() const
{
    // Counts slots, so blocks that were recorded but not made are included.
    int iTotal = 0;
    for (int iType = 0; iType < WQFX_NUM_BLOCK_TYPES; ++iType) iTotal += static_cast<int>(m_aSlots[iType].size());
    return iTotal;
}

WQFxBlock* WQFxBlockDB::GetBlock(WQFxBlockType type, int iIndex) const
{
    if (!IsStoreType(type)) return nullptr;
    const int iCount = static_cast<int>(m_aSlots[type].size());
    // An index past the end is an ordinary question answered with null, which is how the getters
    // for a first block handle an empty list. A negative index is a caller's mistake and asserts.
    if (iIndex >= iCount) return nullptr;
    RVK_ASSERT(iIndex >= 0);
    return Made(type, iIndex);
}

WQFxBlock* WQFxBlockDB::GetBlockByID(WQFxBlockType type, int iID) const
{
    const int iIndex = FindBlockIndex(type, iID);
    return iIndex >= 0 ? Made(type, iIndex) : nullptr;
}

WQFxBlock* WQFxBlockDB::GetBlockByIndex(int iIndex) const
{
    int iNumAccumBlocks = 0;
    for (int iType = 0; iType < WQFX_NUM_BLOCK_TYPES; ++iType)
    {
        const int iCount = static_cast<int>(m_aSlots[iType].size());
        // With two blocks of type 0, none of type 1 and three of type 2, index 3 passes the first
        // two types, whose running total is 2, and becomes index 1 of type 2.
        if (iIndex < iNumAccumBlocks + iCount)
        {
            RVK_ASSERT((iIndex - iNumAccumBlocks) >= 0);
            return Made(static_cast<WQFxBlockType>(iType), iIndex - iNumAccumBlocks);
        }
        iNumAccumBlocks += iCount;
    }
    return nullptr;
}

int WQFxBlockDB::GetUnusedBlockID(WQFxBlockType type) const
{
    if (!IsStoreType(type)) return 0;
    // Starting from -1 gives 0 for an empty list. Gaps are not reused: IDs 0 and 4 give 5. Only
    // slots are looked at, so no block is made.
    int iMaxID = -1;
    for (const Slot& slot : m_aSlots[type])
        if (slot.iID > iMaxID) iMaxID = slot.iID;
    return iMaxID + 1;
}

//--------------------------------------------------------------------------------------------------
// Parsing
//--------------------------------------------------------------------------------------------------

bool WQFxDatabase::Parse(const WQString& sDatabaseXmlPath, WQProgress* pProgress)
{
    if (pProgress) pProgress->SetMessage(WQString(u"Parsing WQFx file..."));

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    if (!m_pAccess || !m_pAccess->ReadXmlFile(sDatabaseXmlPath, doc.p()))
    {
        WQFX_PARSE_LOG_ERROR(rvk::String("Database Xml file not found."));
        return false;
    }
    const rvk::XmlElement* pRoot = doc->rootElement(DATABASE_ROOT);
    if (!pRoot)
    {
        WQFX_PARSE_LOG_ERROR(rvk::String("Illegal root element in database.xml file."));
        return false;
    }

    // A missing ID attribute becomes -1 and is refused below. The ID has to be known before the
    // table of contents is read, which must carry the same one.
    m_iID = pRoot->getAttributeInt("ID", -1);
    m_sName = WQString(pRoot->getAttributeString("Name", rvk::String()));
    m_sFolder = WQString(pRoot->getAttributeString("Folder", rvk::String()));
    m_sSourceName = WQString(pRoot->getAttributeString("SourceName", rvk::String()));

    if (m_iID < 0)
    {
        WQFX_PARSE_LOG_ERROR(rvk::String("Invalid Database ID %1 specified").arg(m_iID));
        return false;
    }
    // The paths built from here on start with the folder, so nothing can be found without one.
    if (m_sFolder.IsBlank())
    {
        WQFX_PARSE_LOG_ERROR(rvk::String("Invalid Database Folder, is blank."));
        return false;
    }
    // One folder is one database: its blocks are read once, not again for every name of it.
    if (!m_pAccess->ClaimDatabaseFolder(m_sFolder))
    {
        WQFX_PARSE_LOG_ERROR(rvk::String("The folder '%1' is named by two databases; a folder holds one database.")
                                 .arg(m_sFolder.ToRvkString()));
        return false;
    }

    // The old store goes before CreateTOCDocument clears the table, since its slots hold positions
    // in that table. The pointer is null between delete and new, so that a failing allocation does
    // not leave the destructor a pointer already deleted.
    delete m_pBlockDB;
    m_pBlockDB = nullptr;
    m_pBlockDB = new WQFxBlockDB(this);
    CreateTOCDocument();

    const WQString sTOCPath = m_sFolder + WQFxPathSeparator() + WQString(u"Database-TOC.xml");
    // The scan of the folder replaces a missing table only. A table that exists but cannot be used
    // makes the whole parse fail.
    if (m_pAccess->FileExists(sTOCPath)) return ParseTOC(sTOCPath);
    return ParseArchive();
}

namespace {

// A new block that never reached the store has no reference yet; it is deleted on every way out
// that did not store it, a failed assertion on its metadata included.
struct UnstoredBlockGuard
{
    WQFxBlock* pBlock;
    ~UnstoredBlockGuard()
    {
        // A count of 0 means that nobody took the block. Once the store has added its reference,
        // the guard leaves it alone.
        if (pBlock && pBlock->GetRefCount() == 0) delete pBlock;
    }
};

}  // namespace

namespace {

const char* Attribute(const char** attributes, const char* szName)
{
    // expat passes names and values in turn, ended by a null name, hence the steps of two.
    for (; attributes[0]; attributes += 2)
    {
        if (std::strcmp(attributes[0], szName) == 0) return attributes[1];
    }
    return nullptr;
}

// An integer attribute as the framework element reads it: the leading number, or the default.
int IntAttribute(const char** attributes, const char* szName, int iDefault)
{
    const char* szValue = Attribute(attributes, szName);
    if (!szValue) return iDefault;
    int iValue = iDefault;
    // "12abc" gives 12, while "abc" and an empty value give the default, because sscanf then
    // converts nothing.
    return std::sscanf(szValue, "%d", &iValue) == 1 ? iValue : iDefault;
}

}  // namespace

// The table's records as expat reads them, kept compact (no tree of the table is built); the
// blocks are made only once the whole table has been read.
class WQFxDatabase::TOCReader : public rvk::XmlElementSink
{
public:
    explicit TOCReader(WQFxDatabase& database) : m_database(database) {}

    bool element(size_t uiDepth, const char* szName, const char** attributes, rvk::String& sWhy) override
    {
        // The root is depth 1 and its direct children are the records; anything deeper is ignored.
        // As the root comes first, a table of another database is refused before any record is
        // gathered.
        if (uiDepth == 1) return Root(szName, attributes, sWhy);
        if (uiDepth == 2)
        {
            const char* szFile = Attribute(attributes, "File");
            // The texts are copied because expat's pointers are good only during the call. A
            // missing ID becomes -1 and a missing file an empty name, which AddTOCBlock later
            // refuses with a message of its own.
            m_aRecords.push_back({szName, IntAttribute(attributes, "ID", -1), szFile ? szFile : ""});
        }
        return true;
    }

    size_t keptCost(size_t uiDepth, const char* szName, const char** attributes) override
    {
        // Records are the only elements this reader keeps, so the others cost nothing.
        return uiDepth == 2 ? TOCRecordCost(szName, attributes) : 0;
    }

    bool StoreRecords()
    {
        // Stored in the order of the table, so of two records with the same type and ID the later
        // one wins. The first record that fails ends the loop; those before it remain in the
        // store.
        for (const Record& record : m_aRecords)
        {
            const WQString sFile(rvk::String::fromUtf8(record.sFile.c_str()));
            if (!m_database.AddTOCBlock(rvk::String::fromUtf8(record.sName.c_str()), record.iID, sFile)) return false;
        }
        return true;
    }

    // Set when the root was refused, which CheckTOCRoot has already logged. ParseTOC then leaves
    // out its own message about a missing table.
    bool m_bFailed = false;

    struct Record
    {
        std::string sName;
        int iID;
        std::string sFile;
    };

private:

    bool Root(const char* szName, const char** attributes, rvk::String& sWhy)
    {
        if (m_database.CheckTOCRoot(szName, IntAttribute(attributes, "DatabaseID", -1))) return true;
        // Already logged: the stop itself says nothing more.
        m_bFailed = true;
        sWhy = rvk::String("names a block that cannot be read");
        return false;
    }

    WQFxDatabase& m_database;
    std::vector<Record> m_aRecords;
};

namespace {

// A heap block's overhead, beside what it holds.
const size_t ALLOCATION_COST = 16;

// The heap a string of so many bytes takes beyond its object: none while it fits in place.
size_t StringHeapBytes(size_t uiLength)
{
    // With a std::string of 32 bytes, 15 characters cost nothing, whereas 16 cost 16 + 1 + 16 = 33
    // bytes: the text, its terminator and the allocation overhead.
    return uiLength < sizeof(std::string) / 2 ? 0 : uiLength + 1 + ALLOCATION_COST;
}

}  // namespace

size_t WQFxDatabase::TOCRecordCost(const char* szName, const char** attributes)
{
    const char* szFile = Attribute(attributes, "File");
    const size_t uiFileHeap = StringHeapBytes(szFile ? std::strlen(szFile) : 0);
    // Vectors that double hold up to twice their items; the record index is at most a quarter full.
    const size_t uiRead = 2 * sizeof(TOCReader::Record) + StringHeapBytes(std::strlen(szName)) + uiFileHeap;
    // The file name is charged here a second time because the reader's copy lives on while the
    // records are stored. A name of 40 characters thus counts 57 bytes twice. It is charged even
    // for a block's own descriptor name, which RecordBlock does not store, so the estimate errs on
    // the high side.
    const size_t uiKept = 2 * sizeof(TOCRecord) + 4 * sizeof(uint32_t) + 2 * WQFxBlockDB::SLOT_BYTES +
                          2 * sizeof(std::string) + uiFileHeap;
    const size_t uiBlock = WQFxBlockFactory::MetaDataBlockBytes(WQFxGetBlockTypeFromName(WQString(rvk::String::fromUtf8(szName))));
    return uiRead + uiKept + (uiBlock ? uiBlock + ALLOCATION_COST : 0);
}

bool WQFxDatabase::CheckTOCRoot(const char* szName, int iDatabaseID)
{
    // Called for the root element before any record is kept. The name has to match exactly,
    // including case.
    if (std::strcmp(szName, TOC_ROOT) != 0)
    {
        WQFX_PARSE_LOG_ERROR(rvk::String("Illegal root element in database TOC file."));
        return false;
    }
    // Parse has set m_iID from the database document by now and refused negative values, so a
    // table without a DatabaseID, read as -1, fails here too.
    if (iDatabaseID != m_iID)
    {
        WQFX_PARSE_LOG_ERROR(rvk::String("Illegal database ID in TOC file."));
        return false;
    }
    return true;
}

bool WQFxDatabase::AddTOCBlock(const rvk::String& sTypeName, int iID, const WQString& sFile)
{
    // The name is converted once, but the original text is kept for the messages, since an unknown
    // type has no other useful name.
    const WQFxBlockType type = WQFxGetBlockTypeFromName(WQString(sTypeName));
    if (sFile.IsBlank())
    {
        WQFX_PARSE_LOG_ERROR(rvk::String("No filename specified for block."));
        return false;
    }
    if (iID < 0)
    {
        WQFX_PARSE_LOG_ERROR(rvk::String("Invalid ID %1 specified for block").arg(iID));
        return false;
    }
    // A type without a class is file content, not a broken precondition: refused like a name.
    if (type == WQFX_BLOCK_NONE)
    {
        WQFX_PARSE_LOG_ERROR(rvk::String("Invalid block type '%1' specified").arg(sTypeName));
        return false;
    }
    return StoreParsedBlock(type, sTypeName, iID, sFile, rvk::String("Error reading block meta data."));
}

bool WQFxDatabase::StoreParsedBlock(WQFxBlockType type, const rvk::String& sTypeName, int iID, const WQString& sFile,
                                    const rvk::String& sMetaDataError)
{
    // The type may be known by name and still have no class to make a block from. It is refused
    // now, rather than at the first request for the block, when parsing is long over.
    if (!WQFxBlockFactory::HasBlockClass(type))
    {
        WQFX_PARSE_LOG_ERROR(rvk::String("Invalid block type '%1' specified").arg(sTypeName));
        return false;
    }
    // Only the blocks whose descriptor says something before they are read are made now; the
    // others when they are first asked for.
    WQFxBlock* pBlock = nullptr;
    if (WQFxBlockFactory::ReadsMetaData(type))
    {
        // Recorded again with the same descriptor: the block made from it is the one a new read
        // would make, and stands for it.
        const int iMade = m_pBlockDB->FindBlockIndex(type, iID);
        const WQFxBlock* pMade = iMade >= 0 ? m_pBlockDB->GetBlock(type, iMade) : nullptr;
        // With a different file name the block is made anew and replaces the old one below.
        if (pMade && pMade->GetFilename() == sFile)
        {
            RecordBlock(type, iID, sFile);
            return true;
        }
        pBlock = WQFxBlockFactory::CreateBlock(type, this, iID);
        if (!pBlock)
        {
            WQFX_PARSE_LOG_ERROR(rvk::String("Error create block (type '%1', ID %2)").arg(sTypeName).arg(iID));
            return false;
        }
    }
    // Covers the returns and exceptions from here on; for a type that is only recorded the pointer
    // is null and the guard does nothing.
    UnstoredBlockGuard unstored{pBlock};
    if (pBlock)
    {
        // The name comes first because it tells ReadMetaData which descriptor to read.
        pBlock->SetFilename(sFile);
        if (!pBlock->ReadMetaData())
        {
            WQFX_PARSE_LOG_ERROR(sMetaDataError);
            return false;
        }
    }
    // A block read again (the same type and ID recorded twice): the last one stands, in the
    // place of the first.
    bool bReplaced = false;
    // Recorded only after the metadata was read, so a block that failed leaves no record, but
    // before the store is filled, because AddRecorded needs the position.
    const uint32_t uiRecord = RecordBlock(type, iID, sFile);
    const bool bAdded = pBlock ? m_pBlockDB->AddBlock(pBlock, &bReplaced)
                               : m_pBlockDB->AddRecorded(type, iID, uiRecord, &bReplaced);
    if (!bAdded)
    {
        WQFX_PARSE_LOG_ERROR(rvk::String("Error adding block (type '%1', ID %2)").arg(sTypeName).arg(iID));
        return false;
    }
    return true;
}

WQFxBlock* WQFxDatabase::MakeBlock(WQFxBlockType type, int iID, uint32_t uiRecord)
{
    // Also catches NO_RECORD, which is larger than any position in use.
    if (uiRecord >= m_aTOC.size()) return nullptr;
    WQFxBlock* pBlock = WQFxBlockFactory::CreateBlock(type, this, iID);
    if (!pBlock) return nullptr;
    UnstoredBlockGuard unstored{pBlock};
    // Taken from the record as it is now, so a descriptor written under another name after parsing
    // is the one used.
    pBlock->SetFilename(WQString(rvk::String::fromUtf8(RecordFile(m_aTOC[uiRecord]).c_str())));
    pBlock->ReadMetaData();
    // The block still has no reference when it is returned, and the guard would delete it. Up to
    // here the guard covers an exception from the two calls above; afterwards Made takes the first
    // reference.
    unstored.pBlock = nullptr;
    return pBlock;
}

bool WQFxDatabase::ParseTOC(const WQString& sTOCPath)
{
    if (!m_pBlockDB) m_pBlockDB = new WQFxBlockDB(this);
    TOCReader reader(*this);
    // Reads the whole table first and only then stores blocks, so the descriptors that some types
    // need are read after the table's own entry is finished. An error while reading leaves the
    // store untouched.
    if (!m_pAccess->ReadXmlElements(sTOCPath, reader))
    {
        if (!reader.m_bFailed) WQFX_PARSE_LOG_ERROR(rvk::String("Cannot find database TOC file."));
        return false;
    }
    return reader.StoreRecords();
}

bool WQFxDatabase::ParseArchive()
{
    WQStringArray asEntries;
    // Finds blocks by looking at each XML entry under the folder. This reads every descriptor,
    // which a table of contents avoids for most types, so it is used only without one.
    if (!m_pAccess->FindFiles(m_sFolder, true, &asEntries)) return false;
    if (!m_pBlockDB) m_pBlockDB = new WQFxBlockDB(this);

    for (int i = 0; i < asEntries.GetNumItems(); ++i)
    {
        const WQString sEntry = WQToBackslashes(asEntries[i]);
        WQString sExtension = WQGetFileExtension(sEntry);
        sExtension.MakeLower();
        sExtension.Trim();
        WQString sName = WQGetFileName(sEntry, true);
        sName.MakeLower();
        sName.Trim();
        // Compared in lower case, so any spelling of the two documents that describe the database
        // itself is passed over. Other entries without an .xml extension, such as data arrays, are
        // skipped as well.
        if (sExtension != WQString(u".xml") || sName == WQString(u"database.xml") ||
            sName == WQString(u"database-toc.xml"))
            continue;

        rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
        if (!m_pAccess->ReadXmlFile(sEntry, doc.p())) return false;
        const rvk::XmlElement* pRoot = doc->rootElement(rvk::String());
        if (!pRoot) continue;
        const rvk::String sTypeName = pRoot->name();
        const WQFxBlockType type = WQFxGetBlockTypeFromName(WQString(sTypeName));
        // An XML entry of an unknown type is skipped, as a folder may hold other documents. In a
        // table of contents the same name is an error, since there it claims to be a block.
        if (type == WQFX_BLOCK_NONE) continue;

        const int iID = pRoot->getAttributeInt("ID", -1);
        if (iID < 0)
        {
            WQFX_PARSE_LOG_ERROR(
                rvk::String("Invalid ID specified for block (type '%1', ID %2)").arg(sTypeName).arg(iID));
            return false;
        }
        // The descriptor name is relative to the database folder.
        const int iSep = sEntry.FindChar(u'\\');
        const WQString sFile = iSep >= 0 ? sEntry.Mid(iSep + 1) : sEntry;
        if (!StoreParsedBlock(type, sTypeName, iID, sFile,
                              rvk::String("Error reading block meta data (type '%1', ID %2)").arg(sTypeName).arg(iID)))
            return false;
    }
    return true;
}

//--------------------------------------------------------------------------------------------------
// Blocks of a parsed database
//--------------------------------------------------------------------------------------------------

int WQFxDatabase::GetNumBlocks(WQFxBlockType type) const
{
    // A database that was never parsed has no store and reports 0, which also keeps the Find
    // methods below from touching the null pointer.
    return m_pBlockDB ? m_pBlockDB->GetNumBlocks(type) : 0;
}

WQFxBlock* WQFxDatabase::GetBlock(WQFxBlockType type, int iIndex)
{
    // Unlike GetBlockByID, this requires a parsed database.
    RVK_ASSERT(m_pBlockDB);
    return m_pBlockDB->GetBlock(type, iIndex);
}

WQFxBlock* WQFxDatabase::GetBlockByID(WQFxBlockType type, int iID)
{
    return m_pBlockDB ? m_pBlockDB->GetBlockByID(type, iID) : nullptr;
}

int WQFxDatabase::FindBlockIndex(WQFxBlockType type, int iID)
{
    RVK_ASSERT(m_pBlockDB);
    return m_pBlockDB->FindBlockIndex(type, iID);
}

int WQFxDatabase::GetUnusedBlockID(WQFxBlockType type)
{
    // From the store's IDs: no block is made for it. The largest is taken as at least 0.
    const int iUnused = m_pBlockDB ? m_pBlockDB->GetUnusedBlockID(type) : 0;
    // No blocks and a single block with ID 0 both give 1, while a largest ID of 4 gives 5. ID 0 is
    // thus never proposed for a new block.
    return iUnused > 1 ? iUnused : 1;
}

WQFxResultBlock* WQFxDatabase::FindResultBlock(int iResultType, const WQResultID& resultID)
{
    const int iCount = GetNumBlocks(WQFX_BLOCK_RESULTS);
    for (int i = 0; i < iCount; ++i)
    {
        // The cast holds because the store files each block under its own type. Asking by index
        // makes blocks one after another until one matches; a block that cannot be made is null
        // and is passed over.
        WQFxResultBlock* pResult = static_cast<WQFxResultBlock*>(m_pBlockDB->GetBlock(WQFX_BLOCK_RESULTS, i));
        if (pResult && pResult->GetResultType() == iResultType && pResult->GetResultID() == resultID) return pResult;
    }
    return nullptr;
}

WQFxTransformationResultsBlock* WQFxDatabase::FindTransformationResultsBlock(int iResultID)
{
    const int iCount = GetNumBlocks(WQFX_BLOCK_TRANSFORMATION_RESULTS);
    for (int i = 0; i < iCount; ++i)
    {
        WQFxTransformationResultsBlock* pResults = static_cast<WQFxTransformationResultsBlock*>(
            m_pBlockDB->GetBlock(WQFX_BLOCK_TRANSFORMATION_RESULTS, i));
        // The lists are sorted by ID, so if several blocks carry the result ID, the one with the
        // lowest block ID is returned.
        if (pResults && pResults->GetResultID() == iResultID) return pResults;
    }
    return nullptr;
}

WQFxGeometryBlock* WQFxDatabase::GetGeometryBlock()
{
    RVK_ASSERT(m_pBlockDB);
    // Index 0 is the block with the lowest ID, not necessarily the first one written. An empty
    // list gives null, and the cast keeps it null.
    return static_cast<WQFxGeometryBlock*>(m_pBlockDB->GetBlock(WQFX_BLOCK_GEOMETRY, 0));
}

WQFxStateInfoBlock* WQFxDatabase::GetStateInfoBlock()
{
    RVK_ASSERT(m_pBlockDB);
    return static_cast<WQFxStateInfoBlock*>(m_pBlockDB->GetBlock(WQFX_BLOCK_STATE_INFO, 0));
}

WQFxGeometryInfoBlock* WQFxDatabase::GetGeometryInfoBlock()
{
    RVK_ASSERT(m_pBlockDB);
    return static_cast<WQFxGeometryInfoBlock*>(m_pBlockDB->GetBlock(WQFX_BLOCK_GEOMETRY_INFO, 0));
}
