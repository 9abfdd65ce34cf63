#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "WQOBaseAPI.h"
#include "WQOString.h"
#include "WQOWQFxAccessWatcher.h"
#include "WQOZipMemFile.h"
#include "rvkLog.h"
#include "rvkObject.h"

namespace rvk {
class XmlDocument;
class XmlElement;
class XmlElementSink;
template <typename T> class Array;
class PropertySetCollection;
}

class WQZipArchive;
class WQZipExtractTarget;
class WQStringArray;
class WQIntArray;
class WQFloatArray;
class WQUbyteArray;
class WQVectorFloatArray;
class WQMatrix4;
class WQRGBImage;
struct WQFxInfoDatabase;
struct WQFxInfoCase;

enum WQZipAccessMode
{
    WQ_ZIP_READ_WRITE = 0,
    WQ_ZIP_READ_ONLY = 1,
    WQ_ZIP_CREATE = 2
};

// An archive held in memory. The access object opens over it and writes it back on close.
class WQFxZipMemFile : public WQRefCountClass
{
public:
    WQFxZipMemFile();
    ~WQFxZipMemFile() override;

    WQZipMemFile& GetZipMemFile() const { return m_memFile; }

private:
    mutable WQZipMemFile m_memFile;
};

// The bytes of one extracted entry, owned (malloc'ed) and released with free.
class WQFxZipRawData
{
public:
    WQFxZipRawData();
    ~WQFxZipRawData();

    WQFxZipRawData(const WQFxZipRawData&) = delete;
    WQFxZipRawData& operator=(const WQFxZipRawData&) = delete;

    // Takes the block over; a block held before is not released.
    void SetData(void* pMallocedRawData, unsigned int uiNumBytes);
    // Reverses the bytes of every whole item in place.
    void SwapBytes(unsigned int uiItemSize);
    void* GetData() const { return m_pRawData; }
    unsigned int GetNumBytes() const { return m_uiNumBytes; }

private:
    void* m_pRawData;
    unsigned int m_uiNumBytes;
};

// The one handle through which the result-file layers reach a WQFx archive.
class WQFxAccess
{
public:
    enum LogMode
    {
        LOG_ON = 0,
        LOG_OFF = 1
    };

    WQFxAccess();
    // An archive still open is discarded, as by Discard: only Close commits a session.
    virtual ~WQFxAccess();

    WQFxAccess(const WQFxAccess&) = delete;
    WQFxAccess& operator=(const WQFxAccess&) = delete;

    static bool IsWQFxFile(const WQString& sPath);

    // Archive
    void SetZipOptions(int iCompressionLevel, int iSmartness, unsigned int uiBufferSize, unsigned int uiBufferSize2);
    bool Open(const WQString& sPath, WQZipAccessMode eMode);
    bool Open(const WQFxZipMemFile* pMemFile, WQZipAccessMode eMode);
    bool Reopen();
    bool Close();
    // Ends the session without committing it: the file stays as it was before the open, and a
    // created file that was never committed does not appear. Watchers read back first.
    void Discard();
    bool IsClosed() const;
    // True once an archive error or Discard ended a writable session, until the next open:
    // nothing written in it was committed.
    bool IsSessionDropped() const { return m_bSessionDropped; }
    WQString GetFilename() const { return m_sFilename; }
    void SetOverwriteExisting() { m_bOverwriteExisting = true; }
    bool SetPassword(const WQString& sPassword);
    // For an open file: the password as SetPassword gives it or, when that does not read the
    // main document, in the bytes files were once written with (each unit of a pair on its
    // own), which then stays set. False only when the password cannot be set.
    bool SetReadingPassword(const WQString& sPassword);
    bool IsEncrypted() const;
    bool GetFileDetails(bool* pbCompressed, bool* pbSigned, bool* pbPassword, bool* pbBinary);
    bool FileExists(const WQString& sFilename);
    bool HasMainDocument();
    // Whether the password set fits the main document's encryption: when it does and the main
    // document still cannot be read, the file is damaged.
    bool PasswordFitsMainDocument();
    // The entries inside the folder (and, with bIncludeSubfolders, its subfolders), full names in
    // archive order. A folder is matched by its whole name, not by leading characters: the entries
    // of "UserData2" are not inside "UserData".
    bool FindFiles(const WQString& sFolder, bool bIncludeSubfolders, WQStringArray* pasFilenames);
    // Changes whenever the entries do (WQZipArchive::GetRevision): what was listed holds while it does.
    uint64_t GetRevision() const;
    bool FindSubFolders(const WQString& sFolder, bool bAllLevels, WQStringArray* pasSubFolders);
    int GetNextFolderNumber(const WQString& sFolder, const WQString& sPrefix);
    bool AddMemFile(const WQFxZipMemFile* pMemFile, const WQString& sFilename);

    // Main document "WQF.xml"
    rvk::ref<rvk::XmlDocument> CreateMainDocument(const WQString& sExportApplication, const WQString& sVendorName,
                                                  const int* piTime);
    bool ReadAndValidateMainDocumentFile(rvk::XmlDocument* pDoc);
    // The session's main document, read and validated once and kept until the session writes
    // WQF.xml or ends; null, logged as by ReadAndValidateMainDocumentFile, when it cannot be read.
    // Its elements stay valid until then.
    const rvk::XmlDocument* GetMainDocument();
    bool WriteMainDocument(const rvk::XmlDocument& doc);
    static rvk::XmlElement* GetDatabasesRoot(rvk::XmlDocument* pDoc);
    static rvk::XmlElement* GetCasesRoot(rvk::XmlDocument* pDoc);
    static rvk::XmlElement* GetFileInfoElement(rvk::XmlDocument* pDoc, const WQString& sName);
    bool GetNumDatabases(int* piNumDatabases);
    bool GetNumCases(int* piNumCases);
    bool GetDatabaseByIndex(int iIdx, WQFxInfoDatabase* pDBInfo);
    bool GetDatabaseByID(int iID, WQFxInfoDatabase* pDBInfo);
    bool GetCaseByIndex(int iIdx, WQFxInfoCase* pCaseInfo);
    bool GetCaseByID(int iID, WQFxInfoCase* pCaseInfo);
    bool AddDatabase(const rvk::XmlDocument* pDoc, bool bOverwrite);
    bool AddCase(const rvk::XmlDocument* pDoc, bool bOverwrite);
    // Renames the iIdx-th case of the main document ("Name" of its entry).
    bool SetCaseName(int iIdx, const WQString& sName);
    // From here on, what AddDatabase, AddCase and SetCaseName change in the main document stays
    // in the session's document until WriteHeldMainDocument writes it once: entering many
    // databases and cases costs one write of the main document, not one per entry.
    void HoldMainDocument() { m_bHoldMainDocument = true; }
    // Writes what was held (nothing when nothing changed) and ends the hold; false, logged,
    // when it cannot be written or the session's document was dropped with changes in it.
    bool WriteHeldMainDocument();
    bool GetExportDateTime(int* piTime, bool* pbValid);
    bool IsDisplayModelOnly(bool* pbDisplayModelOnly);

    // Integrity checksum of the database and case entries, stored as the "digital signature"
    void SetCreateDigitalSignature(bool bCreate) { m_bCreateDigitalSignature = bCreate; }
    bool CreateDigitalSignature(WQString* psSignature);
    bool StoreDigitalSignature(const WQString& sSignature);
    bool ReadDigitalSignature(WQString* psSignature);
    bool VerifyDigitalSignature();
    // The text mixed into the checksum after the entries; writer and verifier must agree.
    void SetChecksumSalt(const WQString& sSalt) { m_sChecksumSalt = sSalt; }
    const WQString& GetChecksumSalt() const { return m_sChecksumSalt; }

    // Entries
    int InternalFindFile(const WQString& sFilename, LogMode eLogMode);
    bool InternalReadDataRaw(const WQString& sFilename, LogMode eLogMode, WQFxZipRawData* rawData);
    bool InternalReadXmlFile(const WQString& sFilename, LogMode eLogMode, rvk::XmlDocument* pDoc);
    // An XML entry's bytes and the units reading it may cost, refused when it inflates beyond them.
    bool ExtractXml(const WQString& sFilename, LogMode eLogMode, rvk::Array<unsigned char>* pBytes,
                    unsigned long long* puiAllowance);
    bool ReadDataRaw(const WQString& sFilename, WQFxZipRawData* rawData);
    // The uncompressed size an entry declares, without reading it; false when there is no such entry.
    bool GetEntrySize(const WQString& sFilename, unsigned long long* puiNumBytes);
    bool ReadXmlFile(const WQString& sFilename, rvk::XmlDocument* pDoc);
    // Reads an XML entry without building its tree: each element goes to the sink.
    bool ReadXmlElements(const WQString& sFilename, rvk::XmlElementSink& sink);
    // The entry's root element with its attributes alone, for a reader that needs no more: the
    // entry is judged whole, its tree never built.
    bool ReadXmlRoot(const WQString& sFilename, rvk::XmlDocument* pDoc);
    // Records that a database of the main document reads folder sFolder; false when one read it
    // already.
    bool ClaimDatabaseFolder(const WQString& sFolder);
    bool GetEntryFolder(int iIndex, WQString* psFolder) const;

    bool ReadDataInt(const WQString& sFilename, WQIntArray* paiData);
    bool ReadDataFloat(const WQString& sFilename, WQFloatArray* pafData);
    bool ReadDataVectorAsFloat(const WQString& sFilename, WQVectorFloatArray* pavData);
    bool ReadDataString(const WQString& sFilename, WQString* psData);
    // The text of an entry as ReadDataString reads it, as UTF-16 units: no more is held at once
    // than the entry's bytes and the units.
    bool ReadDataText(const WQString& sFilename, std::u16string* psText);
    bool ReadData(const WQString& sFilename, WQUbyteArray* paubData);

    bool WriteDataRaw(const WQString& sFilename, const void* pData, const unsigned int uiNumBytes, bool bOverwrite);
    bool WriteDataInt(const WQString& sFilename, const WQIntArray& aiData);
    bool WriteDataFloat(const WQString& sFilename, const WQFloatArray& afData);
    bool WriteDataVectorAsFloat(const WQString& sFilename, const WQVectorFloatArray& avData);
    bool WriteDataString(const WQString& sFilename, const WQString& sText);
    bool WriteData(const WQString& sFilename, const WQUbyteArray& aubData);
    bool WriteXmlFile(const WQString& sFilename, const rvk::XmlDocument& doc, const bool bOverwrite);
    // Removes the entry when there is one; true when none is left.
    bool RemoveFile(const WQString& sFilename);

    bool OpenNewFile(const WQString& sFilename);
    bool WriteNewFile(const WQString& sText);
    bool CloseNewFile();

    bool WriteProperties(const WQString& sFilename, const rvk::PropertySetCollection& properties);
    bool ReadProperties(const WQString& sFilename, rvk::PropertySetCollection* properties);
    bool GetCaseDescription(int iCaseID, WQString* psDescription);

    // Snapshot images (JPEG, or ".raw" entries)
    bool WriteImage(const WQString& sFilename, const WQRGBImage& image);
    bool ReadImage(const WQString& sFilename, WQRGBImage* pImage);
    bool GetCaseSnapshot(int iCaseID, WQRGBImage* pImage);

private:
    struct MainDocumentEntry;
    // The databases or cases of the main document, in its order and by ID.
    struct MainDocumentList
    {
        std::vector<const rvk::XmlElement*> apElements;
        std::vector<std::pair<int, size_t>> aIDs;  // (ID, index), sorted
        void Fill(const rvk::XmlElement* pRoot);
        void Add(const rvk::XmlElement* pElement);
        const rvk::XmlElement* FindByID(int iID) const;
    };
    rvk::XmlDocument* SessionMainDocument();
    // Before an entry of that name is written or the session changes.
    void ForgetMainDocument(const WQString& sFilename);
    void ForgetMainDocument();
    // A new session: nothing held from the last one.
    void BeginMainDocumentSession();
    // A change to the session's document: written now, or held.
    bool MainDocumentChanged(const char* szNotRewritten);
    bool WriteXmlEntry(const WQString& sFilename, const rvk::XmlDocument& doc, const bool bOverwrite);
    // Writes a database or case document and enters it in the main document.
    bool AddToMainDocument(const rvk::XmlDocument* pDoc, bool bOverwrite, const MainDocumentEntry& entry);
    void LogError(const rvk::String& sMessage, const char* szFile, const char* szFunction, int iLine) const;
    // Finds the entry and extracts it into the target; logged like the raw reader.
    bool InternalExtract(const WQString& sFilename, LogMode eLogMode, WQZipExtractTarget& target);
    // The entry straight into the array's storage; bWords: 4-byte little-endian numbers.
    template <class Array>
    bool ReadIntoArray(const WQString& sFilename, Array* pArray, bool bWords);
    // Typed writers: refuses byte counts that do not fit the entry's 32-bit size.
    bool WriteDataChecked(const WQString& sFilename, const void* pData, unsigned long long uiNumBytes);
    // Text of an entry that was not valid UTF-8, or XML naming a code point no text can hold
    // (uiReferences of the uiReplaced), was read with replacements: one warning per entry while
    // the archive is open.
    void WarnInvalidText(const WQString& sFilename, size_t uiReplaced, size_t uiReferences = 0);
    // Entry names and passwords cross to the archive as UTF-8 (a pair as one sequence); paths
    // reach the file system as the bytes they were read as.
    static std::string ToUtf8(const WQString& sText);
    static WQString FromUtf8(const std::string& sText);
    static std::string ToSystemPath(const WQString& sPath);
    // A stored name that was repaired for display, or written with a pair as two sequences, does
    // not encode back to its bytes: such names are found by comparing what they show.
    static bool MayBeRepairedName(const WQString& sName);
    int FindByShownName(const WQString& sName) const;
    // Ends the session after an archive error and reports it after the given text.
    void CloseAfterError(const char* szText, const std::string& sDescription, bool bLog, const char* szFile,
                         const char* szFunction, int iLine);

    WQString m_sFilename;
    const WQFxZipMemFile* m_pMemFile;
    bool m_bReadOnly;
    bool m_bOverwriteExisting;
    WQZipArchive* m_pZipArchive;
    int m_iCompressionLevel;
    int m_iSmartness;
    unsigned int m_uiBufferSize2;
    unsigned int m_uiBufferSize;
    bool m_bCreateDigitalSignature;
    WQString m_sChecksumSalt;
    rvk::ref<rvk::Logger> m_logger;
    friend class WQFxAccessWatcher;
    std::vector<WQFxAccessWatcher*> m_apWatchers;
    bool m_bClosingAfterError = false;
    bool m_bSessionDropped = false;
    std::vector<std::string> m_asInvalidTextEntries;
    // Every list of databases and cases is taken from one parsed main document.
    rvk::ref<rvk::XmlDocument> m_mainDocument;
    MainDocumentList m_databaseList;
    MainDocumentList m_caseList;
    bool m_bHoldMainDocument = false;
    // The session's document holds changes not written yet.
    bool m_bMainDocumentPending = false;
    // It was dropped while it held some: they are lost, and the close must say so.
    bool m_bMainDocumentLost = false;
    // The folders databases of the main document read.
    std::vector<WQString> m_asDatabaseFolders;

    // The XML of a session, in cost units (rvk::xmlCost): the file's stored bytes allow
    // rvk::xmlCostBound of them, each byte counted once whatever the directory says of it; each
    // entry is charged once, when it is first read or written, and read again free.
    void BeginXmlAccount(unsigned long long uiArchiveBytes);
    static std::string XmlKey(const WQString& sFilename);
    unsigned long long XmlAllowance(const std::string& sKey) const;
    void ChargeXml(const std::string& sKey, unsigned long long uiCost);
    // Why the document printed in bytes, whose root is sRoot, cannot be written as the entry,
    // empty when it can; what it costs and what the file gains by it.
    rvk::String JudgeXmlEntry(const std::string& sKey, size_t uiNameBytes, const std::string& sRoot,
                              const rvk::Array<unsigned char>& bytes, unsigned long long* puiCost,
                              unsigned long long* puiGained) const;
    unsigned long long m_uiXmlAllowed = 0;
    unsigned long long m_uiXmlSpent = 0;
    std::map<std::string, unsigned long long> m_xmlCharged;
    // What each entry written in the session added to the allowance.
    std::map<std::string, unsigned long long> m_xmlGained;
    // Roots read alone, name first, so many records naming one descriptor read it once.
    std::map<std::string, std::vector<std::string>> m_xmlRoots;
};


// The separator of folders in entry names: one backslash.
WQString WQFxPathSeparator();

bool WQFxXmlWriteIntArray(rvk::XmlElement* pParent, const WQIntArray& aiValues);
void WQFxXmlReadIntArray(const rvk::XmlElement* pParent, WQIntArray* paiValues);
bool WQFxXmlWriteMatrix(rvk::XmlElement* pParent, const WQMatrix4& matrix);
bool WQFxXmlReadMatrix(const rvk::XmlElement* pParent, WQMatrix4* pMatrix);
