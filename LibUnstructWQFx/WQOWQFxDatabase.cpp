/*
 * Creates a database folder in a result archive, writes and reads its XML entries and data arrays,
 * and keeps the table of contents of its blocks in memory. Create sets the ID and folder,
 * registers the database and starts an empty table; WriteBlock then writes a descriptor and
 * records it, and WriteTOC saves the table, so it has to come after the blocks. The table is a
 * vector of small records found through a hash index, which the parsing methods fill through the
 * same RecordBlock. Reads and writes go through the borrowed m_pAccess and return false once
 * DetachAccess has set it to null.
 */
#include "WQOWQFxDatabase.h"

#include <algorithm>
#include <cstdio>


#include "WQOWQFxAccess.h"
#include "WQOWQFxDataArray.h"
#include "WQOWQFxMainDocument.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"

// The message is built only when error logging is on, so callers can format with arg() at no cost
// otherwise. The do/while(false) makes the macro a single statement that also fits under an
// unbraced if. It uses m_logger and LogError, so it works only inside methods of WQFxDatabase.
#define WQFX_DATABASE_LOG_ERROR(message)                                    \
    do                                                                      \
    {                                                                       \
        if (m_logger.notNull() && m_logger->isErrorEnabled())               \
            LogError((message), __FILE__, __PRETTY_FUNCTION__, __LINE__);   \
    } while (false)

namespace {

// WQOWQFxDatabaseParse.cpp spells out both root names and the entry name again, so they have to
// change together: with a different root name the parser refuses the document, and with a
// different entry name it misses the table and scans the folder instead.
const char* const DATABASE_ROOT = "Database";
const char* const TOC_ROOT = "DatabaseTOC";
const char16_t* const TOC_ENTRY = u"Database-TOC.xml";

}  // namespace

WQFxBlockDB::~WQFxBlockDB()
{
    // Drops the store's reference on each block. One that somebody else still holds lives on, but
    // is cut off from its database first.
    Clear();
}

// An ID of -1 stands for no database yet. m_pBlockDB stays null while a database is only written,
// since just the parsing methods make a store; the lookups have to allow for that.
WQFxDatabase::WQFxDatabase(WQFxAccess* pAccess)
    : m_iID(-1),
      m_sName(u""),
      m_sFolder(u""),
      m_sSourceName(u""),
      m_pAccess(pAccess),
      m_pBlockDB(nullptr),
      m_logger(rvk::LogManager::instance()->logger("tov.rvk.unstruct.wqfx")),
      m_bAsciiData(false)
{
    RVK_ASSERT(pAccess);
    Watch(pAccess);
}

// Members then go in reverse order: logger, table of contents, the three strings.
void WQFxDatabase::DetachAccess()
{
    // Blocks first: those still held read back what they handed out through the archive.
    if (m_pBlockDB) m_pBlockDB->DetachDatabase();
    // Set to null only after the blocks are detached, because their read-back still needs the
    // archive. This null is what the read and write methods test before they start.
    m_pAccess = nullptr;
    Watch(nullptr);
}

void WQFxDatabase::BeforeErrorClose()
{
    // Unlike DetachAccess this leaves m_pAccess set and the blocks attached. Without a store there
    // are no parsed blocks and nothing to do.
    if (m_pBlockDB) m_pBlockDB->ReadBackHeldBlocks();
}

bool WQFxDatabase::IsArchiveOpen() const
{
    return m_pAccess && !m_pAccess->IsClosed();
}

WQFxDatabase::~WQFxDatabase()
{
    // Deleted in the body, while m_pAccess, the folder and the table are still alive: releasing
    // the blocks may read data back through this database for those who still hold them.
    delete m_pBlockDB;
    m_pBlockDB = nullptr;
}

void WQFxDatabase::LogError(const rvk::String& sMessage, const char* szFile, const char* szFunction, int iLine) const
{
    // Dereferences the logger without a test, so it is to be called through the logging macros,
    // which check for null first. The cast is needed because a const method sees the logger as
    // const.
    const_cast<rvk::Logger*>(m_logger.p())->error(sMessage, rvk::CodeLocation(szFile, szFunction, iLine));
}

bool WQFxDatabase::Create(const WQString& sName, int iID, const WQString& sSourceName)
{
    if (!m_pAccess) return false;
    WQFxInfoDatabase info;
    // A false return means that the main document could not be searched; an ID that is merely free
    // is reported by info.iID staying -1. The two cases therefore get different messages.
    if (!m_pAccess->GetDatabaseByID(iID, &info))
    {
        WQFX_DATABASE_LOG_ERROR(rvk::String("File structure error."));
        return false;
    }
    if (info.iID != -1)
    {
        WQFX_DATABASE_LOG_ERROR(rvk::String("Database with ID=%1 already exists").arg(iID));
        return false;
    }

    m_sName = sName;
    m_sSourceName = sSourceName;
    m_iID = iID;
    // At least three digits, padded with zeros: ID 7 gives "Database007" and ID 1234 gives
    // "Database1234". Entries written later get this folder as their prefix, so it must be set
    // before any of them.
    m_sFolder = WQString::Format("Database%.3d", iID);

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = doc->createRootElement(DATABASE_ROOT, iID, rvk::XML_DEFAULT_NAMESPACE);
    if (pRoot)
    {
        pRoot->setAttributeString("Name", m_sName.ToRvkString());
        pRoot->setAttributeString("Folder", m_sFolder.ToRvkString());
        pRoot->setAttributeString("SourceName", m_sSourceName.ToRvkString());
    }

    // The table of contents is started only after the archive has accepted the database, so a
    // failed Create does not switch on the recording of blocks.
    if (!pRoot || !m_pAccess->AddDatabase(doc.p(), false))
    {
        WQFX_DATABASE_LOG_ERROR(rvk::String("Error adding database."));
        return false;
    }

    return CreateTOCDocument();
}

bool WQFxDatabase::CreateTOCDocument()
{
    // The three containers belong together: records index into m_asFiles, and the hash index holds
    // positions in m_aTOC. Clearing one without the others would leave stale positions behind.
    m_aTOC.clear();
    m_asFiles.clear();
    m_auiTOCIndex.clear();
    // Until this is set, WriteBlock writes descriptors without recording them and WriteTOC returns
    // false.
    m_bTOC = true;
    return true;
}

namespace {

// The descriptor name a block of the type and ID is written under, as WQFxBlock names it.
std::string OwnDescriptorFile(WQFxBlockType type, int iID)
{
    const char* szTypeName = WQFxGetBlockTypeName(type);
    char szName[2 * 256 + 32];
    // For a type named "X" and ID 7 this gives "X\X0007.xml"; IDs above 9999 simply get longer.
    // snprintf returns the length it would have needed, so the length is capped at what the buffer
    // really holds, and a negative result gives an empty name.
    const int iLength = std::snprintf(szName, sizeof szName, "%s\\%s%.4d.xml", szTypeName, szTypeName, iID);
    return std::string(szName, iLength > 0 ? std::min<size_t>(size_t(iLength), sizeof szName - 1) : 0);
}

bool IsOwnDescriptorFile(WQFxBlockType type, int iID, const WQString& sFile)
{
    const std::string sOwn = OwnDescriptorFile(type, iID);
    // Compared character by character and case-sensitively, without building a second wide string.
    // A name that differs only in case or in its separator counts as foreign and is stored in
    // full, so it is written back just as it came.
    if (static_cast<size_t>(sFile.Length()) != sOwn.size()) return false;
    const char16_t* pFile = sFile.AsWideChar();
    for (size_t i = 0; i < sOwn.size(); ++i)
        if (pFile[i] != static_cast<unsigned char>(sOwn[i])) return false;
    return true;
}

size_t TOCSlot(WQFxBlockType type, int iID, size_t uiMask)
{
    // A full mix of both halves, so that IDs in any pattern spread over the table.
    uint64_t uiKey = (uint64_t(uint32_t(type)) << 32) | uint32_t(iID);
    // The ID goes through uint32_t first, so a negative one cannot spread its sign into the type's
    // half of the key. The multiplications wrap, as unsigned arithmetic defines. The final mask
    // only works as a modulo because the table size is a power of two.
    uiKey ^= uiKey >> 30;
    uiKey *= 0xbf58476d1ce4e5b9ULL;
    uiKey ^= uiKey >> 27;
    uiKey *= 0x94d049bb133111ebULL;
    uiKey ^= uiKey >> 31;
    return static_cast<size_t>(uiKey) & uiMask;
}

}  // namespace

uint32_t WQFxDatabase::FindRecord(WQFxBlockType type, int iID) const
{
    if (m_auiTOCIndex.empty()) return WQFxBlockDB::NO_RECORD;
    const size_t uiMask = m_auiTOCIndex.size() - 1;
    // Linear probing that wraps at the end of the table. It stops because IndexRecord always
    // leaves free slots, and a free slot proves absence because single records are never removed
    // from the index.
    for (size_t i = TOCSlot(type, iID, uiMask);; i = (i + 1) & uiMask)
    {
        const uint32_t uiRecord = m_auiTOCIndex[i];
        if (uiRecord == WQFxBlockDB::NO_RECORD) return uiRecord;
        if (m_aTOC[uiRecord].type == type && m_aTOC[uiRecord].iID == iID) return uiRecord;
    }
}

void WQFxDatabase::IndexRecord(uint32_t uiRecord)
{
    // At most half full, so a look-up ends soon.
    if (2 * m_aTOC.size() > m_auiTOCIndex.size())
    {
        // The record is already in m_aTOC when this runs, so the count includes it. The first
        // record makes 64 slots, which serve up to 32 records; the 33rd needs more than half, and
        // doubling until 4 * 33 = 132 fits gives 256.
        size_t uiSize = 64;
        while (uiSize < 4 * m_aTOC.size()) uiSize *= 2;
        std::vector<uint32_t> auiIndex(uiSize, WQFxBlockDB::NO_RECORD);
        m_auiTOCIndex.swap(auiIndex);
        // Slots depend on the mask, so the older records are placed anew. These nested calls find
        // the table large enough and do not grow it again. The new record is left out here because
        // it is placed below; it therefore has to be the last one in m_aTOC.
        for (uint32_t uiOld = 0; uiOld < uiRecord; ++uiOld) IndexRecord(uiOld);
    }
    const size_t uiMask = m_auiTOCIndex.size() - 1;
    size_t i = TOCSlot(m_aTOC[uiRecord].type, m_aTOC[uiRecord].iID, uiMask);
    while (m_auiTOCIndex[i] != WQFxBlockDB::NO_RECORD) i = (i + 1) & uiMask;
    m_auiTOCIndex[i] = uiRecord;
}

uint32_t WQFxDatabase::RecordBlock(WQFxBlockType type, int iID, const WQString& sFile)
{
    uint32_t uiRecord = FindRecord(type, iID);
    if (uiRecord == WQFxBlockDB::NO_RECORD)
    {
        // Positions never change afterwards, since records are only appended. The block store
        // relies on this when it keeps a position for a block it has not made yet.
        uiRecord = static_cast<uint32_t>(m_aTOC.size());
        m_aTOC.push_back({type, iID, 0});
        IndexRecord(uiRecord);
    }
    TOCRecord& record = m_aTOC[uiRecord];
    if (IsOwnDescriptorFile(type, iID, sFile))
    {
        // The entry is emptied but stays in the vector, because erasing it would shift the indices
        // other records hold. Swapping with a new string also frees the heap memory, which clear()
        // need not do.
        if (record.uiFile) std::string().swap(m_asFiles[record.uiFile - 1]);
        record.uiFile = 0;
    }
    else if (record.uiFile)
    {
        m_asFiles[record.uiFile - 1] = sFile.ToRvkString().toStandardUtf8();
    }
    else
    {
        m_asFiles.push_back(sFile.ToRvkString().toStandardUtf8());
        // The size after the push is the index plus one, so the first foreign name gets 1 and 0
        // stays free to mean the block's own name.
        record.uiFile = static_cast<uint32_t>(m_asFiles.size());
    }
    return uiRecord;
}

std::string WQFxDatabase::RecordFile(const TOCRecord& record) const
{
    return record.uiFile ? m_asFiles[record.uiFile - 1] : OwnDescriptorFile(record.type, record.iID);
}

bool WQFxDatabase::WriteBlock(const WQString& sBlockTypeName, int iID, const WQString& sFilename,
                              const rvk::XmlDocument& doc, bool bOverwrite)
{
    // Written before it is recorded, so that the table never names a descriptor whose writing
    // failed.
    if (!WriteXmlEntry(sFilename, doc, bOverwrite))
    {
        WQFX_DATABASE_LOG_ERROR(rvk::String("Error writing block xml file (type '%1' ID %2)")
                                    .arg(sBlockTypeName.ToRvkString())
                                    .arg(iID));
        return false;
    }
    // A block written again keeps its one record.
    if (m_bTOC) RecordBlock(WQFxGetBlockTypeFromName(sBlockTypeName), iID, sFilename);
    return true;
}

bool WQFxDatabase::WriteTOC()
{
    if (!m_bTOC) return false;
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = doc->createRootElement(TOC_ROOT, -1, rvk::XML_DEFAULT_NAMESPACE);
    if (!pRoot) return false;
    // CheckTOCRoot compares this number with the ID in the database document and refuses the table
    // if they differ.
    pRoot->setAttributeInt("DatabaseID", m_iID);
    for (const TOCRecord& record : m_aTOC)
    {
        rvk::XmlElement* pRecord = pRoot->addChildElement(rvk::String(WQFxGetBlockTypeName(record.type)), rvk::String());
        if (!pRecord) return false;
        pRecord->setAttributeInt("ID", record.iID);
        pRecord->setAttributeString("File", rvk::String::fromUtf8(RecordFile(record).c_str()));
    }
    // Overwriting is allowed, so the table can be saved again after more blocks have been written.
    if (!WriteXmlEntry(WQString(TOC_ENTRY), *doc, true))
    {
        WQFX_DATABASE_LOG_ERROR(rvk::String("Cannot write Database TOC to archive."));
        return false;
    }
    return true;
}

bool WQFxDatabase::ReadBlockXml(const WQString& sName, rvk::XmlDocument* pDoc, bool bRootOnly)
{
    WQString sEntry = sName;
    // While no folder is set, sName is taken as the full entry name.
    if (!m_sFolder.IsEmpty()) sEntry = m_sFolder + WQFxPathSeparator() + sName;
    if (!m_pAccess) return false;
    return bRootOnly ? m_pAccess->ReadXmlRoot(sEntry, pDoc) : m_pAccess->ReadXmlFile(sEntry, pDoc);
}

bool WQFxDatabase::ReadBlockElements(const WQString& sName, rvk::XmlElementSink& sink)
{
    WQString sEntry = sName;
    if (!m_sFolder.IsEmpty()) sEntry = m_sFolder + WQFxPathSeparator() + sName;
    return m_pAccess && m_pAccess->ReadXmlElements(sEntry, sink);
}

bool WQFxDatabase::WriteXmlEntry(const WQString& sName, const rvk::XmlDocument& doc, bool bOverwrite)
{
    // The folder is always put in front here, so Create or Parse has to have set it.
    return m_pAccess && m_pAccess->WriteXmlFile(m_sFolder + WQFxPathSeparator() + sName, doc, bOverwrite);
}

WQFxDataArrayEntries WQFxDatabase::DataArrays() const
{
    // Built afresh for each call from the current archive, folder and ASCII flag, so a call to
    // SetAsciiData takes effect with the next array.
    return WQFxDataArrayEntries(m_pAccess, m_sFolder, m_bAsciiData, const_cast<rvk::Logger*>(m_logger.p()));
}

WQString WQFxDatabase::GetDataFileName(const WQString& sName) const
{
    return DataArrays().GetDataFileName(sName);
}

bool WQFxDatabase::WriteDataInt(const WQString& sName, const WQIntArray& aiData, const unsigned int uiNumItemsPerLine)
{
    if (!m_pAccess) return false;
    return DataArrays().WriteDataInt(sName, aiData, uiNumItemsPerLine);
}

bool WQFxDatabase::WriteDataFloat(const WQString& sName, const WQFloatArray& afData)
{
    if (!m_pAccess) return false;
    return DataArrays().WriteDataFloat(sName, afData);
}

bool WQFxDatabase::WriteDataVector(const WQString& sName, const WQVectorFloatArray& avData)
{
    if (!m_pAccess) return false;
    return DataArrays().WriteDataVector(sName, avData);
}

bool WQFxDatabase::WriteDataTensor(const WQString& sName, const WQFloatArray& afData)
{
    if (!m_pAccess) return false;
    return DataArrays().WriteDataTensor(sName, afData);
}

bool WQFxDatabase::WriteData(const WQString& sName, const WQUbyteArray& aubData)
{
    if (!m_pAccess) return false;
    return DataArrays().WriteData(sName, aubData);
}

bool WQFxDatabase::ReadDataInt(const WQString& sFilename, WQIntArray* paiData, const int iNumItems)
{
    if (!m_pAccess) return false;
    return DataArrays().ReadDataInt(sFilename, paiData, iNumItems);
}

bool WQFxDatabase::ReadDataFloat(const WQString& sFilename, WQFloatArray* pafData, const int iNumItems)
{
    if (!m_pAccess) return false;
    return DataArrays().ReadDataFloat(sFilename, pafData, iNumItems);
}

bool WQFxDatabase::ReadDataVector(const WQString& sFilename, WQVectorFloatArray* pavData, const int iNumItems)
{
    if (!m_pAccess) return false;
    return DataArrays().ReadDataVector(sFilename, pavData, iNumItems);
}

bool WQFxDatabase::ReadDataTensor(const WQString& sFilename, WQFloatArray* pafData, const int iNumItems)
{
    if (!m_pAccess) return false;
    return DataArrays().ReadDataTensor(sFilename, pafData, iNumItems);
}

bool WQFxDatabase::ReadData(const WQString& sFilename, WQUbyteArray* paubData, const int iNumItems)
{
    if (!m_pAccess) return false;
    return DataArrays().ReadData(sFilename, paubData, iNumItems);
}

bool WQFxDatabase::AddFileElement(rvk::XmlElement* pRoot, const WQString& sName, int iNumItems,
                                  const WQString& sIDsName)
{
    return DataArrays().AddFileElement(pRoot, sName, iNumItems, sIDsName);
}

bool WQFxDatabase::AddFileElement(rvk::XmlElement* pRoot, const WQString& sElementName, const WQString& sName,
                                  int iNumItems)
{
    return DataArrays().AddFileElement(pRoot, sElementName, sName, iNumItems);
}

bool WQFxDatabase::GetFileElement(rvk::XmlElement* pRoot, WQString* psFilename, int* piNumItems, WQString* psIDs)
{
    // Works on the XML element alone, through a static helper, and needs neither the folder nor
    // the archive.
    return WQFxDataArrayEntries::GetFileElement(pRoot, psFilename, piNumItems, psIDs);
}

bool WQFxDatabase::GetFileElement(rvk::XmlElement* pRoot, const WQString& sElementName, WQString* psFilename,
                                  int* piNumItems)
{
    return WQFxDataArrayEntries::GetFileElement(pRoot, sElementName, psFilename, piNumItems);
}
