#pragma once

// One database folder of a result file ("Database%.3d"): its database document, the table of
// contents of its blocks, the block descriptors and the data-array entries.

#include <cstdint>
#include <string>
#include <vector>

#include "WQOString.h"
#include "WQOTemplateArray.h"
#include "WQOWQFxAccessWatcher.h"
#include "WQOWQFxBlock.h"
#include "rvkLog.h"
#include "rvkObject.h"

namespace rvk {
class XmlDocument;
class XmlElement;
class XmlElementSink;
}  // namespace rvk

class WQFxAccess;
class WQFxDataArrayEntries;
class WQIntArray;
class WQFloatArray;
class WQProgress;
class WQResultID;
class WQFxResultBlock;
class WQFxTransformationResultsBlock;
class WQFxGeometryBlock;
class WQFxStateInfoBlock;
class WQFxGeometryInfoBlock;
class WQUbyteArray;
class WQVectorFloatArray;

// The blocks of a parsed database, one list per block type; the store holds one reference on
// every block it has made or been given. A block recorded without an object (AddRecorded) is made
// by its maker when it is first asked for, so that a database of many blocks costs a few bytes a
// block until its blocks are used.
class WQFxBlockDB
{
public:
    // Makes the block of a record: a new block with no reference yet, or null.
    class Maker
    {
    public:
        virtual WQFxBlock* MakeBlock(WQFxBlockType type, int iID, uint32_t uiRecord) = 0;

    protected:
        ~Maker() = default;
    };

    explicit WQFxBlockDB(Maker* pMaker = nullptr) : m_pMaker(pMaker) {}
    ~WQFxBlockDB();

    WQFxBlockDB(const WQFxBlockDB&) = delete;
    WQFxBlockDB& operator=(const WQFxBlockDB&) = delete;

    static constexpr uint32_t NO_RECORD = 0xFFFFFFFFu;

    // ---- Lookups and filling (each list ascending by block ID, one block per ID) ----------
    // A type outside the table holds no blocks and accepts none.
    void Clear();
    // Takes a reference; a block with the same type and ID is released and replaced, and then
    // *pbReplaced is set (never cleared).
    bool AddBlock(WQFxBlock* pBlock, bool* pbReplaced);
    // A block the maker makes from uiRecord when it is first asked for; replaces as AddBlock does.
    bool AddRecorded(WQFxBlockType type, int iID, uint32_t uiRecord, bool* pbReplaced);
    // Where a block of that ID would go; -1 when the ID is present.
    int FindInsertIndex(WQFxBlockType type, int iID) const;
    int FindBlockIndex(WQFxBlockType type, int iID) const;
    int GetNumBlocks(WQFxBlockType type) const;
    int GetNumBlocks() const;
    // These make a recorded block; null when it cannot be made.
    WQFxBlock* GetBlock(WQFxBlockType type, int iIndex) const;
    WQFxBlock* GetBlockByID(WQFxBlockType type, int iID) const;
    // Running index over all types, type 0 first.
    WQFxBlock* GetBlockByIndex(int iIndex) const;
    // Largest ID + 1, 0 for a type without blocks.
    int GetUnusedBlockID(WQFxBlockType type) const;
    // Cuts every stored block off the database (they stay stored).
    void DetachDatabase();
    // Blocks another holder keeps read back what they handed out, while the archive can give it.
    void ReadBackHeldBlocks();
    // ---------------------------------------------------------------------------------------

private:
    struct Slot
    {
        int iID;
        uint32_t uiRecord;
        WQFxBlock* pBlock;  // null until made
    };

public:
    // What the store takes for each block it lists.
    static constexpr size_t SLOT_BYTES = sizeof(Slot);

private:
    bool Insert(WQFxBlockType type, const Slot& slot, bool* pbReplaced);
    WQFxBlock* Made(WQFxBlockType type, int iIndex) const;
    static void ReleaseStoredBlock(WQFxBlock* pBlock);

    Maker* m_pMaker;
    bool m_bDetached = false;
    // Blocks are made on a const lookup.
    mutable std::vector<Slot> m_aSlots[WQFX_NUM_BLOCK_TYPES];
};

class WQFxDatabase : public WQFxAccessWatcher, private WQFxBlockDB::Maker
{
public:
    // Borrows the archive, which must outlive the database.
    explicit WQFxDatabase(WQFxAccess* pAccess);
    virtual ~WQFxDatabase();

    WQFxDatabase(const WQFxDatabase&) = delete;
    WQFxDatabase& operator=(const WQFxDatabase&) = delete;

    void SetAsciiData(bool bAscii) { m_bAsciiData = bAscii; }
    // The archive is going away: afterwards nothing reaches it, through the database or any
    // block it read, and operations that need it fail.
    void DetachAccess();
    // The archive is about to close after an error: held blocks keep what they handed out.
    void BeforeErrorClose() override;
    // The archive is there and open.
    bool IsArchiveOpen() const;
    int GetID() const { return m_iID; }
    const WQString& GetName() const { return m_sName; }
    const WQString& GetSourceName() const { return m_sSourceName; }

    // Writes the folder's "Database.xml" and registers the database in the main document.
    bool Create(const WQString& sName, int iID, const WQString& sSourceName);
    // Writes a block descriptor (sFilename relative to the folder) and records it in the
    // table of contents.
    bool WriteBlock(const WQString& sBlockTypeName, int iID, const WQString& sFilename, const rvk::XmlDocument& doc,
                    bool bOverwrite);
    // Writes the in-memory table of contents as "Database-TOC.xml".
    bool WriteTOC();
    // bRootOnly: the root element with its attributes alone (WQFxAccess::ReadXmlRoot).
    bool ReadBlockXml(const WQString& sName, rvk::XmlDocument* pDoc, bool bRootOnly = false);
    // The same entry handed to sink as it is read (WQFxAccess::ReadXmlElements).
    bool ReadBlockElements(const WQString& sName, rvk::XmlElementSink& sink);
    bool WriteXmlEntry(const WQString& sName, const rvk::XmlDocument& doc, bool bOverwrite);
    bool CreateTOCDocument();

    // Data-array entries of the folder; names are relative to the folder.
    WQString GetDataFileName(const WQString& sName) const;
    bool WriteDataInt(const WQString& sName, const WQIntArray& aiData, const unsigned int uiNumItemsPerLine);
    bool WriteDataFloat(const WQString& sName, const WQFloatArray& afData);
    bool WriteDataVector(const WQString& sName, const WQVectorFloatArray& avData);
    bool WriteDataTensor(const WQString& sName, const WQFloatArray& afData);
    bool WriteData(const WQString& sName, const WQUbyteArray& aubData);
    bool ReadDataInt(const WQString& sFilename, WQIntArray* paiData, const int iNumItems);
    bool ReadDataFloat(const WQString& sFilename, WQFloatArray* pafData, const int iNumItems);
    bool ReadDataVector(const WQString& sFilename, WQVectorFloatArray* pavData, const int iNumItems);
    bool ReadDataTensor(const WQString& sFilename, WQFloatArray* pafData, const int iNumItems);
    bool ReadData(const WQString& sFilename, WQUbyteArray* paubData, const int iNumItems);
    bool AddFileElement(rvk::XmlElement* pRoot, const WQString& sName, int iNumItems, const WQString& sIDsName);
    bool AddFileElement(rvk::XmlElement* pRoot, const WQString& sElementName, const WQString& sName, int iNumItems);
    bool GetFileElement(rvk::XmlElement* pRoot, WQString* psFilename, int* piNumItems, WQString* psIDs);
    bool GetFileElement(rvk::XmlElement* pRoot, const WQString& sElementName, WQString* psFilename,
                        int* piNumItems);

    // ---- Parsing an existing database and its block store ---------------------------------
    // sDatabaseXmlPath: the full entry name of the folder's "Database.xml"; pProgress may be null.
    bool Parse(const WQString& sDatabaseXmlPath, WQProgress* pProgress);
    bool ParseTOC(const WQString& sTOCPath);
    // Makes, reads and stores the block a record of the table of contents names.
    bool AddTOCBlock(const rvk::String& sTypeName, int iID, const WQString& sFile);
    bool CheckTOCRoot(const char* szName, int iDatabaseID);
    // Makes the block a record or descriptor names, reads its metadata and stores it; each way of
    // finding blocks names a failed metadata read in its own words.
    bool StoreParsedBlock(WQFxBlockType type, const rvk::String& sTypeName, int iID, const WQString& sFile,
                          const rvk::String& sMetaDataError);
    // Rebuilds the block list from the folder's descriptors when there is no table of contents.
    bool ParseArchive();

    // Blocks stay referenced by the store; a caller that keeps one takes its own reference.
    int GetNumBlocks(WQFxBlockType type) const;
    WQFxBlock* GetBlock(WQFxBlockType type, int iIndex);
    WQFxBlock* GetBlockByID(WQFxBlockType type, int iID);
    int FindBlockIndex(WQFxBlockType type, int iID);
    // Largest ID + 1, 1 for a type without blocks.
    int GetUnusedBlockID(WQFxBlockType type);
    // From the blocks' meta data; the blocks need not be read.
    WQFxResultBlock* FindResultBlock(int iResultType, const WQResultID& resultID);
    WQFxTransformationResultsBlock* FindTransformationResultsBlock(int iResultID);
    // The first block of the type, or null.
    WQFxGeometryBlock* GetGeometryBlock();
    WQFxStateInfoBlock* GetStateInfoBlock();
    WQFxGeometryInfoBlock* GetGeometryInfoBlock();
    // ---------------------------------------------------------------------------------------

    // What one record of a table of contents takes from its reading on (the record read, the
    // database's record and index slots, the store's slot, its file name and the block made at
    // once for a type that reads its metadata), for its reader and the writer that judges it.
    static size_t TOCRecordCost(const char* szName, const char** attributes);

private:
    class TOCReader;
    WQFxDataArrayEntries DataArrays() const;
    void LogError(const rvk::String& sMessage, const char* szFile, const char* szFunction, int iLine) const;

    int m_iID;
    WQString m_sName;
    WQString m_sFolder;
    WQString m_sSourceName;
    WQFxAccess* m_pAccess;
    WQFxBlockDB* m_pBlockDB;
    // The table of contents: one record a block, in the order each block was first written or
    // read; writing or reading a block again replaces its record's file. Compact, since a
    // database may hold hundreds of thousands of blocks.
    struct TOCRecord
    {
        WQFxBlockType type;
        int iID;
        uint32_t uiFile;  // 0: the block's own descriptor name, else 1 + index in m_asFiles
    };
    // Records a block (or replaces its record's file); the record's position.
    uint32_t RecordBlock(WQFxBlockType type, int iID, const WQString& sFile);
    std::string RecordFile(const TOCRecord& record) const;  // UTF-8
    WQFxBlock* MakeBlock(WQFxBlockType type, int iID, uint32_t uiRecord) override;
    // The record of a type and ID; NO_RECORD when none.
    uint32_t FindRecord(WQFxBlockType type, int iID) const;
    void IndexRecord(uint32_t uiRecord);

    std::vector<TOCRecord> m_aTOC;
    // Descriptor names other than the block's own, UTF-8; shared by the records naming them.
    std::vector<std::string> m_asFiles;
    // Open addressing over m_aTOC by type and ID; NO_RECORD marks a free slot.
    std::vector<uint32_t> m_auiTOCIndex;
    bool m_bTOC = false;
    rvk::ref<rvk::Logger> m_logger;
    bool m_bAsciiData;
};
