/*
 * Gives named access to the entries of a zip archive, held in a file or in memory, as raw bytes,
 * number arrays, text or XML. Open starts a session, the readers and writers look entries up by
 * name in it, and Close commits while Discard drops the changes. Archive exceptions caught in the
 * readers and writers are turned into a false return and, as a rule, a closed archive. XML entries
 * are also held to an account: what they cost to read is charged against an allowance that grows
 * with the archive's bytes, and a written document is judged by that account before it is stored.
 */
#include "WQOWQFxAccess.h"
#include "WQOWQFxDescriptorSink.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <libdeflate.h>

#include "WQOArray.h"
#include "WQOByteArray.h"
#include "WQOFile.h"
#include "WQOFloatArray.h"
#include "WQOLinAlgebra.h"
#include "WQOStringArray.h"
#include "WQOUtils.h"
#include "WQOVectorArray.h"
#include "WQOWQFxMainDocument.h"
#include "WQOWQFxDigitalSignature.h"
#include "WQOWQFxReadStorage.h"
#include "WQOZipArchive.h"
#include "WQOZipReplacingFile.h"
#include "rvkArray.h"
#include "rvkAssert.h"
#include "rvkNumberText.h"
#include "rvkPropertySet.h"
#include "rvkPropertyXmlSerializer.h"
#include "rvkSystem.h"
#include "rvkUtf16.h"
#include "rvkXmlDocument.h"
#include "rvkXmlDocumentImpl.h"
#include "rvkXmlGate.h"

// The message is composed only when the logger would write it.
#define WQFX_LOG_ERROR(message)                                                       \
    do                                                                                \
    {                                                                                 \
        if (m_logger->isErrorEnabled())                                               \
            LogError((message), __FILE__, __PRETTY_FUNCTION__, __LINE__);             \
    } while (false)

// An archive error closes the archive, but for the refusal of a change to a copy of another
// process's session (a child's of its parent's): that copy stays open and reads on, and each
// change refused later says the same.
#define WQFX_CLOSE_AFTER_ERROR(text, exception, log)                                                               \
    do                                                                                                             \
    {                                                                                                              \
        if (!dynamic_cast<const WQZipInheritedSession*>(&(exception)))                                             \
            CloseAfterError((text), (exception).GetErrorDescription(), (log), __FILE__, __PRETTY_FUNCTION__,       \
                            __LINE__);                                                                             \
        else if ((log) && m_logger->isErrorEnabled())                                                              \
            LogError(rvk::String((text)) + rvk::String::fromUtf8((exception).GetErrorDescription().c_str()),       \
                     __FILE__, __PRETTY_FUNCTION__, __LINE__);                                                     \
    } while (false)

namespace {

const char* const LIB_ERROR = "Error returned from file access library : ";

// Entries larger than this do not fit the 32-bit byte count of an extracted entry.
const unsigned long long MAX_ENTRY_BYTES = 0xFFFFFFFFull;

// Lookups and folder comparisons bring names to this form first, so "a/b" and "a\b" mean the same
// entry.
WQString BackslashName(const WQString& sName)
{
    WQString sResult(sName);
    sResult.ReplaceChar(u'/', u'\\');
    return sResult;
}

// Whether the entry folder is the folder itself or lies inside it.
bool IsInFolder(const WQString& sEntryFolder, const WQString& sFolder)
{
    if (sEntryFolder == sFolder) return true;
    // The separator is part of the comparison: "UserData\x" lies in "UserData", but "UserData2"
    // does not.
    const WQString sPrefix = sFolder + WQString(u"\\");
    return sEntryFolder.Length() > sPrefix.Length() && sEntryFolder.Left(sPrefix.Length()) == sPrefix;
}

bool IsBelowFolder(const WQString& sEntryFolder, const WQString& sFolder)
{
    return sEntryFolder != sFolder && IsInFolder(sEntryFolder, sFolder);
}

// An entry's bytes, whole, in memory.
struct CBytesTarget : WQZipExtractTarget
{
    rvk::Array<unsigned char> m_bytes;
    void* Reserve(size_t uiSize) override
    {
        // An empty entry gets null and leaves the array empty, which InternalReadXmlFile takes as
        // an entry read with success.
        m_bytes.resize(uiSize);
        return uiSize > 0 ? m_bytes.ptr() : nullptr;
    }
};

// An XML entry's bytes, refused once its room would pass what its stored size allows, whatever
// size the directory gave.
struct CXmlBytesTarget : CBytesTarget
{
    // Not derived from WQZipException, so it passes the handler in InternalExtract, which would
    // close the archive, and reaches the caller that set the bound.
    struct CTooLarge
    {
    };
    explicit CXmlBytesTarget(size_t uiBound) : m_uiBound(uiBound) {}
    void* Reserve(size_t uiSize) override
    {
        // Tested before the array grows, so a refused entry takes no memory.
        if (uiSize > m_uiBound) throw CTooLarge();
        return CBytesTarget::Reserve(uiSize);
    }
    const size_t m_uiBound;
};

// The fewest bytes the archive stores the text in: what its highest level deflates it to.
// A small text is taken as none: its entry's headers alone pay for it.
size_t SmallestStoredSize(const rvk::Array<unsigned char>& bytes)
{
    if (bytes.size() <= 4096) return 0;
    libdeflate_compressor* pCompressor = libdeflate_alloc_compressor(9);
    if (!pCompressor) throw std::bad_alloc();
    // With room for the worst case the compressor cannot fail for lack of space, and its result is
    // the true deflated size.
    std::vector<unsigned char> aubDeflated(libdeflate_deflate_compress_bound(pCompressor, bytes.size()));
    const size_t uiSize = libdeflate_deflate_compress(pCompressor, bytes.ptr(), bytes.size(), aubDeflated.data(),
                                                      aubDeflated.size());
    libdeflate_free_compressor(pCompressor);
    return uiSize;
}

// The bytes of an entry's local header and directory record, without their extra fields.
size_t EntryHeaderBytes(size_t uiNameBytes)
{
    // 30 bytes of local header and 46 of directory record, with the name in both: the 7 bytes of
    // "WQF.xml" make 90.
    return 30 + 46 + 2 * uiNameBytes;
}

rvk::String XmlTooLarge(const WQString& sFilename, unsigned long long uiAllowance)
{
    return rvk::String::compose("Unable to read '%1': its XML inflates beyond what the file's stored bytes allow (%2 "
                                "units left, a byte of text being %3).",
                                {sFilename.ToRvkString(), rvk::String::number(uiAllowance),
                                 rvk::String::number(static_cast<unsigned long long>(rvk::XML_TEXT_COST))});
}

}  // namespace

// ---- WQFxZipMemFile, WQFxZipRawData ----

WQFxZipMemFile::WQFxZipMemFile() {}

WQFxZipMemFile::~WQFxZipMemFile() {}

WQFxZipRawData::WQFxZipRawData() : m_pRawData(nullptr), m_uiNumBytes(0) {}

WQFxZipRawData::~WQFxZipRawData()
{
    std::free(m_pRawData);
    m_pRawData = nullptr;
    m_uiNumBytes = 0;
}

// Takes the block over: the destructor gives it to free, so it has to come from malloc, as
// CRawTarget's does. A null pointer goes with a count of 0 and nothing else.
void WQFxZipRawData::SetData(void* pMallocedRawData, unsigned int uiNumBytes)
{
    RVK_ASSERT((pMallocedRawData && uiNumBytes > 0) || (!pMallocedRawData && uiNumBytes == 0));
    m_pRawData = pMallocedRawData;
    m_uiNumBytes = uiNumBytes;
}

void WQFxZipRawData::SwapBytes(unsigned int uiItemSize)
{
    if (!m_pRawData || uiItemSize == 0) return;
    // Whole items only: 10 bytes with an item size of 4 make 2 items, and the last 2 bytes stay as
    // they are.
    const unsigned int uiNumItems = m_uiNumBytes / uiItemSize;
    if (uiNumItems == 0) return;
    WQBinaryFile::SwapBytes(m_pRawData, static_cast<int>(uiItemSize), static_cast<int>(uiNumItems));
}

// ---- WQFxAccess: the object and the archive ----

WQFxAccess::WQFxAccess()
    : m_sFilename(u""),
      m_pMemFile(nullptr),
      m_bReadOnly(false),
      m_bOverwriteExisting(false),
      m_pZipArchive(nullptr),
      m_iCompressionLevel(-1),
      m_iSmartness(7),
      m_uiBufferSize2(65536),
      m_uiBufferSize(65536),
      m_bCreateDigitalSignature(false),
      m_sChecksumSalt(WQFX_DEFAULT_CHECKSUM_SALT),
      m_logger(rvk::LogManager::instance()->logger("tov.rvk.unstruct.wqfx"))
{
    m_pZipArchive = new WQZipArchive();
    RVK_ASSERT(m_pZipArchive);
    SetZipOptions(-1, 7, 65536, 65536);
}

WQFxAccess::~WQFxAccess()
{
    // Only Close commits: an owner that lets go of an open writing session keeps the file as it was.
    try
    {
        // Done while the watchers are still attached, so that they can read what they keep before
        // the archive goes. Nothing may leave a destructor, hence the catch for everything.
        Discard();
    }
    catch (...)
    {
    }
    // A watcher may outlive this object. With its pointer cleared, its own destructor does not
    // reach into the list of an access that is gone.
    for (WQFxAccessWatcher* pWatcher : m_apWatchers) pWatcher->m_pWatched = nullptr;
    m_apWatchers.clear();
    // The archive goes before the memory file is released, since it may have been opened on that
    // file's data.
    delete m_pZipArchive;
    m_pZipArchive = nullptr;
    WQRefCountClass::Release(m_pMemFile);
    m_pMemFile = nullptr;
}

void WQFxAccess::LogError(const rvk::String& sMessage, const char* szFile, const char* szFunction, int iLine) const
{
    const_cast<rvk::Logger*>(m_logger.p())->error(sMessage, rvk::CodeLocation(szFile, szFunction, iLine));
}

WQFxAccessWatcher::~WQFxAccessWatcher()
{
    Watch(nullptr);
}

// Moves the watcher from the access it watches to another one; null only detaches it. Watching the
// same access again returns at once, so a watcher does not enter one list twice.
void WQFxAccessWatcher::Watch(WQFxAccess* pAccess)
{
    if (m_pWatched == pAccess) return;
    if (m_pWatched)
    {
        std::vector<WQFxAccessWatcher*>& apWatchers = m_pWatched->m_apWatchers;
        apWatchers.erase(std::remove(apWatchers.begin(), apWatchers.end(), this), apWatchers.end());
    }
    m_pWatched = pAccess;
    if (pAccess) pAccess->m_apWatchers.push_back(this);
}

// The common end of a session that must not be committed, used by the archive error handlers and
// by Discard. The description is logged after the close, and only when bLog is set.
void WQFxAccess::CloseAfterError(const char* szText, const std::string& sDescription, bool bLog, const char* szFile,
                                 const char* szFunction, int iLine)
{
    // Watchers read what they keep while the archive still gives it; an error meanwhile is
    // reported, and the archive closed once they are done.
    if (!m_bClosingAfterError)
    {
        // A watcher that reads may run into an archive error and come back here. The nested call
        // finds the flag set and only logs, and the outer call closes the archive when all
        // watchers are done.
        m_bClosingAfterError = true;
        if (!m_pZipArchive->IsClosed())
        {
            // A copy, because a watcher that detaches itself while it is called changes
            // m_apWatchers under the loop.
            const std::vector<WQFxAccessWatcher*> apWatchers = m_apWatchers;
            for (WQFxAccessWatcher* pWatcher : apWatchers)
            {
                // One watcher's exception must not keep the others from their turn, nor the
                // archive from being closed.
                try
                {
                    pWatcher->BeforeErrorClose();
                }
                catch (...)
                {
                }
            }
        }
        m_bClosingAfterError = false;
        // Marks that a session open for writing ended without a commit. It has to be set before
        // the archive is closed, as the test needs the archive still open; Open resets it.
        if (!m_pZipArchive->IsClosed() && !m_bReadOnly) m_bSessionDropped = true;
        ForgetMainDocument();
        m_pZipArchive->CloseAfterException();
    }
    if (bLog && m_logger->isErrorEnabled())
        LogError(rvk::String(szText) + rvk::String::fromUtf8(sDescription.c_str()), szFile, szFunction, iLine);
}

// Warns once for each entry name, and remembers the name even when warnings are switched off.
// uiReplaced includes uiReferences: 5 replaced with 2 references are logged as 3 invalid sequences
// and 2 references.
void WQFxAccess::WarnInvalidText(const WQString& sFilename, size_t uiReplaced, size_t uiReferences)
{
    if (uiReplaced == 0) return;
    const std::string sName = ToUtf8(BackslashName(sFilename));
    if (std::find(m_asInvalidTextEntries.begin(), m_asInvalidTextEntries.end(), sName) != m_asInvalidTextEntries.end())
        return;
    m_asInvalidTextEntries.push_back(sName);
    if (!m_logger->isWarningEnabled()) return;
    const rvk::String sEntry = sFilename.ToRvkString();
    const rvk::CodeLocation location(__FILE__, __PRETTY_FUNCTION__, __LINE__);
    if (uiReplaced > uiReferences)
        m_logger->warning(rvk::String::compose("Entry '%1' holds text that is not valid UTF-8: %2 invalid sequence(s) "
                                               "read as U+FFFD.",
                                               {sEntry, rvk::String::number(static_cast<unsigned long long>(uiReplaced - uiReferences))}),
                          location);
    if (uiReferences > 0)
        m_logger->warning(rvk::String::compose("Entry '%1' holds %2 character reference(s) to 0 or beyond U+10FFFF, "
                                               "which no text can hold, read as U+FFFD.",
                                               {sEntry, rvk::String::number(static_cast<unsigned long long>(uiReferences))}),
                          location);
}

std::string WQFxAccess::ToUtf8(const WQString& sText)
{
    return sText.ToRvkString().toStandardUtf8();
}

std::string WQFxAccess::ToSystemPath(const WQString& sPath)
{
    return sPath.ToRvkString().toSystemBytes();
}

WQString WQFxAccess::FromUtf8(const std::string& sText)
{
    return WQStringFromUtf8Buffer(sText.data(), static_cast<int>(sText.size()));
}

// A stored name that is not valid UTF-8 is shown with U+FFFD and cannot be turned back into its
// bytes, so looking it up by bytes would miss it. A surrogate counts as well, even in a valid
// pair; that costs a scan but finds nothing wrong.
bool WQFxAccess::MayBeRepairedName(const WQString& sName)
{
    const char16_t* psz = sName.AsWideChar();
    for (int i = 0; i < sName.Length(); ++i)
    {
        if (psz[i] == 0xFFFD || rvk::utf16::isSurrogate(psz[i])) return true;
    }
    return false;
}

// Compares each stored name as it is shown with the wanted one and takes the first match. This
// decodes every name up to the match, so InternalFindFile comes here only after the direct lookup
// has failed.
int WQFxAccess::FindByShownName(const WQString& sName) const
{
    const WQString sWanted = BackslashName(sName);
    WQZipEntryInfo info;
    for (int i = 0; i < m_pZipArchive->GetCount(); ++i)
    {
        if (m_pZipArchive->GetFileInfo(i, info) && BackslashName(FromUtf8(info.GetFileName())) == sWanted) return i;
    }
    return -1;
}

// Looks from the cheap to the dear: the extension without regard to case, access to the file, then
// an archive that opens and holds "WQF.xml" at its root. A file that is no archive ends in the
// handler and gives false, with nothing logged.
bool WQFxAccess::IsWQFxFile(const WQString& sPath)
{
    if (WQGetFileExtension(WQToBackslashes(sPath)).CompareNoCase(WQString(u".wqfx")) != 0) return false;
    if (!WQCheckFileAccess(sPath.AsWideChar(), 3)) return false;
    try
    {
        WQZipArchive zip;
        zip.Open(ToSystemPath(sPath), WQZipArchive::OPEN_READ_ONLY);
        if (zip.IsClosed() || zip.GetCount() <= 0) return false;
        bool bFound = false;
        for (int i = zip.GetCount() - 1; i >= 0 && !bFound; --i)
        {
            WQZipEntryInfo info;
            if (zip.GetFileInfo(i, info) && info.GetFileName() == "WQF.xml") bFound = true;
        }
        zip.Close();
        return bFound;
    }
    catch (const WQZipException&)
    {
        return false;
    }
}

void WQFxAccess::SetZipOptions(int iCompressionLevel, int iSmartness, unsigned int uiBufferSize,
                               unsigned int uiBufferSize2)
{
    m_iCompressionLevel = iCompressionLevel;
    m_iSmartness = iSmartness;
    m_uiBufferSize = uiBufferSize;
    m_uiBufferSize2 = uiBufferSize2;
}

// Starts a session on a file. The archive must be closed; a call on an open one is refused and
// changes nothing. What belongs to the last session is reset before the archive is opened, so a
// failed open leaves none of it behind.
bool WQFxAccess::Open(const WQString& sPath, WQZipAccessMode eMode)
{
    RVK_ASSERT(m_pZipArchive);
    if (!m_pZipArchive->IsClosed())
    {
        WQFX_LOG_ERROR(rvk::String("The archive is open, close it before opening."));
        return false;
    }
    if (sPath.IsBlank())
    {
        WQFX_LOG_ERROR(rvk::String("No filename specified."));
        return false;
    }
    // Only a name that leads nowhere is not found; the archive says what else keeps a file from opening.
    struct stat stFile;
    if (eMode != WQ_ZIP_CREATE && ::stat(ToSystemPath(sPath).c_str(), &stFile) != 0 && errno == ENOENT)
    {
        // A writer sweeps what dead writers of the file left, whether the file is there or not.
        if (eMode == WQ_ZIP_READ_WRITE) WQZipSweepLeftovers(ToSystemPath(sPath));
        WQFX_LOG_ERROR(rvk::String("File not found. '%1'").arg(sPath.ToRvkString()));
        return false;
    }

    m_sFilename = sPath;
    m_asInvalidTextEntries.clear();
    BeginMainDocumentSession();
    // Reopen prefers the memory file, so its reference has to go once a session runs on a path.
    WQRefCountClass::Release(m_pMemFile);
    m_pMemFile = nullptr;
    m_bSessionDropped = false;

    try
    {
        switch (eMode)
        {
            case WQ_ZIP_CREATE:
                m_pZipArchive->Open(ToSystemPath(sPath), WQZipArchive::OPEN_CREATE);
                m_bReadOnly = false;
                break;
            case WQ_ZIP_READ_ONLY:
                m_pZipArchive->Open(ToSystemPath(sPath), WQZipArchive::OPEN_READ_ONLY);
                m_bReadOnly = true;
                break;
            case WQ_ZIP_READ_WRITE:
                m_pZipArchive->Open(ToSystemPath(sPath), WQZipArchive::OPEN_READ_WRITE);
                m_bReadOnly = false;
                break;
            default:
                break;
        }
    }
    catch (const WQZipException& e)
    {
        WQFX_CLOSE_AFTER_ERROR(eMode == WQ_ZIP_CREATE ? "File creation error. Error returned from file access library : "
                                                      : "Error opening file. Error returned from file access library : ",
                               e, true);
        return false;
    }

    if (m_pZipArchive->IsClosed())
    {
        WQFX_LOG_ERROR(rvk::String("File still closed after opening it."));
        return false;
    }
    // The XML allowance starts from the size of the file. A new archive starts from 0, and each
    // XML entry written then adds its share.
    BeginXmlAccount(eMode == WQ_ZIP_CREATE || ::stat(ToSystemPath(sPath).c_str(), &stFile) != 0
                        ? 0
                        : static_cast<unsigned long long>(stFile.st_size));
    const std::string sWarning = m_pZipArchive->TakeOpenWarning();
    if (!sWarning.empty() && m_logger->isWarningEnabled())
        m_logger->warning(rvk::String::fromUtf8(sWarning.c_str()), rvk::CodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__));
    return true;
}

// The same session on an archive in memory. This object holds a reference to the memory file from
// here until the next Open or its own end.
bool WQFxAccess::Open(const WQFxZipMemFile* pMemFile, WQZipAccessMode eMode)
{
    RVK_ASSERT(m_pZipArchive && pMemFile);
    if (!m_pZipArchive->IsClosed())
    {
        WQFX_LOG_ERROR(rvk::String("The archive is open, close it before opening."));
        return false;
    }

    m_sFilename = WQString(u"");
    BeginMainDocumentSession();
    // Reopen passes the archive already held: take the new reference before dropping the old.
    WQRefCountClass::AddRef(pMemFile);
    WQRefCountClass::Release(m_pMemFile);
    m_pMemFile = pMemFile;
    m_bSessionDropped = false;

    try
    {
        switch (eMode)
        {
            case WQ_ZIP_CREATE:
                m_pZipArchive->Open(pMemFile->GetZipMemFile(), WQZipArchive::OPEN_CREATE);
                m_bReadOnly = false;
                break;
            case WQ_ZIP_READ_ONLY:
                m_pZipArchive->Open(pMemFile->GetZipMemFile(), WQZipArchive::OPEN_READ_ONLY);
                m_bReadOnly = true;
                break;
            case WQ_ZIP_READ_WRITE:
                m_pZipArchive->Open(pMemFile->GetZipMemFile(), WQZipArchive::OPEN_READ_WRITE);
                m_bReadOnly = false;
                break;
            default:
                break;
        }
    }
    catch (const WQZipException& e)
    {
        WQFX_CLOSE_AFTER_ERROR(eMode == WQ_ZIP_CREATE ? "File creation error. Error returned from file access library : "
                                                      : "Error opening file. Error returned from file access library : ",
                               e, true);
    }

    // The handler above does not return by itself, so a failed open gets its false here.
    if (m_pZipArchive->IsClosed())
    {
        WQFX_LOG_ERROR(rvk::String("File still closed after opening it."));
        return false;
    }
    BeginXmlAccount(eMode == WQ_ZIP_CREATE ? 0 : pMemFile->GetZipMemFile().GetLength());
    return true;
}

// Opens the same source again. Only m_bReadOnly is remembered of the mode, so a session begun with
// WQ_ZIP_CREATE comes back as WQ_ZIP_READ_WRITE and keeps its entries instead of starting empty.
bool WQFxAccess::Reopen()
{
    const WQZipAccessMode eMode = m_bReadOnly ? WQ_ZIP_READ_ONLY : WQ_ZIP_READ_WRITE;
    if (m_pMemFile) return Open(m_pMemFile, eMode);
    return Open(m_sFilename, eMode);
}

// Ends the session. For a writing one the order matters: held entries are written first, the
// signature is made over them next, and the commit comes last. A closed archive counts as success.
bool WQFxAccess::Close()
{
    if (m_pZipArchive->IsClosed()) return true;
    // The archive is closed below whatever happens; the document goes with it.
    struct Forget
    {
        // Its destructor runs on each return below, after the archive has been closed, so no path
        // out can leave the document behind.
        WQFxAccess* pAccess;
        ~Forget() { pAccess->ForgetMainDocument(); }
    } forget{this};

    // The archive is closed afterwards even when committing it fails.
    auto commit = [this]() -> bool {
        try
        {
            m_pZipArchive->Close();
            return true;
        }
        catch (const WQZipException& e)
        {
            WQFX_CLOSE_AFTER_ERROR("Error writing file. Error returned from file access library : ", e, true);
            return false;
        }
    };

    // Nothing can be held back or signed in a reading session; the archive is only closed.
    if (m_bReadOnly) return commit();

    // Entries held back are written now, in the same commit.
    if (!WriteHeldMainDocument())
    {
        // Closes without a commit, so the entries written so far in this session do not reach the
        // file either.
        m_pZipArchive->CloseAfterException();
        return false;
    }
    // The signature is taken from the entries as they will be stored and goes out in the same
    // commit as they do, so a close that fails leaves the file as it was.
    if (m_bCreateDigitalSignature)
    {
        WQString sSignature;
        if (!CreateDigitalSignature(&sSignature) || !StoreDigitalSignature(sSignature))
        {
            m_pZipArchive->CloseAfterException();
            return false;
        }
    }
    return commit();
}

void WQFxAccess::Discard()
{
    if (m_pZipArchive->IsClosed()) return;
    // Takes the path of an error with logging off: the watchers get their turn and the session
    // counts as dropped if it could write.
    CloseAfterError("", std::string(), false, __FILE__, __PRETTY_FUNCTION__, __LINE__);
}

bool WQFxAccess::IsClosed() const
{
    return m_pZipArchive->IsClosed();
}

bool WQFxAccess::SetPassword(const WQString& sPassword)
{
    // Comes before the checks, so the kept main document is gone even when the password is then
    // refused.
    ForgetMainDocument();
    if (m_pZipArchive->IsClosed())
    {
        WQFX_LOG_ERROR(rvk::String("Cannot set password, file is closed"));
        return false;
    }
    if (!m_pZipArchive->SetEncryptionMethod(WQZipArchive::ENCRYPTION_AES256))
    {
        WQFX_LOG_ERROR(rvk::String("Failed to set archive encryption method"));
        return false;
    }
    if (!m_pZipArchive->SetPassword(ToUtf8(sPassword)))
    {
        WQFX_LOG_ERROR(rvk::String("Failed to set password on file"));
        return false;
    }
    return true;
}

// A password can be turned into bytes in two ways. The one SetPassword uses is tried first on the
// main document, then the per-unit one, and the first that reads the entry stays set.
bool WQFxAccess::SetReadingPassword(const WQString& sPassword)
{
    if (!SetPassword(sPassword)) return false;
    const rvk::CharArray perUnit = sPassword.ToRvkString().toUtf8();
    const std::string sPerUnit(perUnit.ptr(), perUnit.size());
    const int iMain = m_pZipArchive->FindFile("WQF.xml");
    // Nothing to try when both encodings give the same bytes, when there is no main document to
    // test with, or when no entry is encrypted.
    if (sPerUnit == ToUtf8(sPassword) || iMain < 0 || !IsEncrypted()) return true;

    // A wrong password throws; probed here so that the archive stays open for the next try.
    auto readsMain = [this, iMain]() {
        try
        {
            WQZipEntryInfo info;
            // The probe inflates the entry, so its room is bounded by the stored size; a huge
            // entry is given up instead of filling the memory.
            CXmlBytesTarget target(rvk::xmlCostBound(m_pZipArchive->GetFileInfo(iMain, info) ? info.GetCompressedSize() : 0));
            return m_pZipArchive->ExtractFile(iMain, target);
        }
        catch (const WQZipException&)
        {
            return false;
        }
        catch (const CXmlBytesTarget::CTooLarge&)
        {
            return false;  // refused when it is read
        }
    };
    if (readsMain()) return true;
    if (m_pZipArchive->SetPassword(sPerUnit) && readsMain()) return true;
    // Neither fitted, so the first encoding is set again. True therefore means only that a
    // password is set, and a wrong one shows when an entry is read.
    return m_pZipArchive->SetPassword(ToUtf8(sPassword));
}

// One encrypted entry is enough; the others may be plain.
bool WQFxAccess::IsEncrypted() const
{
    if (!m_pZipArchive || m_pZipArchive->IsClosed()) return false;
    const int iCount = m_pZipArchive->GetCount();
    for (int i = 0; i < iCount; ++i)
    {
        WQZipEntryInfo info;
        if (m_pZipArchive->GetFileInfo(i, info) && info.IsEncrypted()) return true;
    }
    return false;
}

bool WQFxAccess::GetFileDetails(bool* pbCompressed, bool* pbSigned, bool* pbPassword, bool* pbBinary)
{
    bool bCompressed = false;
    bool bBinary = false;
    try
    {
        const int iCount = m_pZipArchive->GetCount();
        // Stops as soon as both answers are yes, since further entries cannot change them.
        for (int i = 0; i < iCount && !(bCompressed && bBinary); ++i)
        {
            WQZipEntryInfo info;
            if (!m_pZipArchive->GetFileInfo(i, info)) continue;
            // A ratio below 100 in a single entry marks the whole file as compressed.
            if (info.GetCompressionRatio() < 100.0f) bCompressed = true;
            if (WQGetFileExtension(FromUtf8(info.GetFileName())).AsUpper() == WQString(u".DAT")) bBinary = true;
        }
    }
    catch (const WQZipException& e)
    {
        WQFX_CLOSE_AFTER_ERROR("Error reading file. Error returned from file access library : ", e, true);
        return false;
    }

    if (pbCompressed) *pbCompressed = bCompressed;
    if (pbBinary) *pbBinary = bBinary;

    WQString sSignature(u"");
    // The result is not tested: without a signature the text stays blank, and that is reported as
    // not signed.
    ReadDigitalSignature(&sSignature);
    if (pbSigned) *pbSigned = !sSignature.IsBlank();
    // Tells whether a password is set on the open archive, not whether the entries are encrypted;
    // IsEncrypted answers that.
    if (pbPassword) *pbPassword = !FromUtf8(m_pZipArchive->GetPassword()).IsBlank();
    return true;
}

bool WQFxAccess::FileExists(const WQString& sFilename)
{
    return InternalFindFile(sFilename, LOG_OFF) >= 0;
}

// Reads and parses the whole entry, so a document that is there but not readable gives false,
// while an empty entry gives true. An archive exception on the way closes the archive without a
// log line, as logging is off.
bool WQFxAccess::HasMainDocument()
{
    if (m_pZipArchive->IsClosed()) return false;
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    return InternalReadXmlFile(WQString(u"WQF.xml"), LOG_OFF, doc.p());
}

bool WQFxAccess::PasswordFitsMainDocument()
{
    if (m_pZipArchive->IsClosed()) return false;
    const int iMain = m_pZipArchive->FindFile("WQF.xml");
    return iMain >= 0 && m_pZipArchive->PasswordFits(iMain);
}

uint64_t WQFxAccess::GetRevision() const
{
    return m_pZipArchive ? m_pZipArchive->GetRevision() : 0;
}

// Appends the names of the matching entries and keeps what the array already holds. An empty
// folder name means the root, and with subfolders the whole archive.
bool WQFxAccess::FindFiles(const WQString& sFolder, bool bIncludeSubfolders, WQStringArray* pasFilenames)
{
    RVK_ASSERT(pasFilenames);
    const WQString sWanted = BackslashName(sFolder);
    // Depth is the number of separators: "A\B" has 1, and so has the folder part of each entry
    // that lies directly in it, while "A\B\C" has 2.
    const int iFolderDepth = sWanted.CountChar(u'\\');
    try
    {
        const int iCount = m_pZipArchive->GetCount();
        // Listing everything, the count is known: one allocation.
        if (sWanted.IsEmpty() && bIncludeSubfolders && iCount > 0)
            pasFilenames->Reserve(pasFilenames->GetNumItems() + iCount);
        for (int i = 0; i < iCount; ++i)
        {
            WQZipEntryInfo info;
            if (!m_pZipArchive->GetFileInfo(i, info)) continue;
            const WQString sEntryFolder = BackslashName(FromUtf8(WQZipArchive::GetFolderPart(info.GetFileName())));
            if (sWanted.IsEmpty())
            {
                // Without subfolders only the root entries are in the root.
                if (!bIncludeSubfolders && !sEntryFolder.IsEmpty()) continue;
            }
            else
            {
                // A folder whose name merely starts like the wanted one (UserData2) is another folder.
                if (!IsInFolder(sEntryFolder, sWanted)) continue;
                if (!bIncludeSubfolders && sEntryFolder.CountChar(u'\\') != iFolderDepth) continue;
            }
            pasFilenames->Append(FromUtf8(info.GetFileName()));
        }
    }
    catch (const WQZipException& e)
    {
        WQFX_CLOSE_AFTER_ERROR("Error while looking for files. Error returned from file access library : ", e, true);
        return false;
    }
    return true;
}

// Folders are known only from the names of the entries. Each entry gives the folder it stands in,
// not the folders above it, so the same folder turns up once for each of its entries.
bool WQFxAccess::FindSubFolders(const WQString& sFolder, bool bAllLevels, WQStringArray* pasSubFolders)
{
    RVK_ASSERT(pasSubFolders);
    const WQString sWanted = BackslashName(sFolder);
    const int iFolderDepth = sWanted.CountChar(u'\\');
    try
    {
        const int iCount = m_pZipArchive->GetCount();
        for (int i = 0; i < iCount; ++i)
        {
            WQString sEntryFolder;
            if (!GetEntryFolder(i, &sEntryFolder) || sEntryFolder.IsEmpty()) continue;
            const int iDepth = sEntryFolder.CountChar(u'\\');
            if (sWanted.IsEmpty())
            {
                if (!bAllLevels && iDepth >= 1) continue;
            }
            else
            {
                if (!IsBelowFolder(sEntryFolder, sWanted)) continue;
                // Directly below means one separator more than the wanted folder: for "A\B" with 1
                // separator, "A\B\C" with 2 is taken and "A\B\C\D" is not.
                if (!bAllLevels && iDepth != iFolderDepth + 1) continue;
            }
            pasSubFolders->Append(sEntryFolder);
        }
    }
    catch (const WQZipException& e)
    {
        WQFX_CLOSE_AFTER_ERROR("Error finding sub folders. Error returned from file access library : ", e, true);
        return false;
    }
    // Brings the repeats together and drops them. Names the caller had in the array are sorted in
    // with the rest.
    pasSubFolders->Sort(true);
    pasSubFolders->RemoveDuplicates(true);
    return true;
}

// One more than the highest number in use, so gaps are not filled: "Case1" and "Case4" give 5. A
// folder named just like the prefix counts as 0, so alone it gives 1, as does no folder at all.
int WQFxAccess::GetNextFolderNumber(const WQString& sFolder, const WQString& sPrefix)
{
    WQStringArray asSubFolders;
    FindSubFolders(sFolder, false, &asSubFolders);
    int iMax = 0;
    for (int i = 0; i < asSubFolders.GetNumItems(); ++i)
    {
        const WQString& sPath = asSubFolders[i];
        const int iSep = sPath.FindChar(u'\\', -1, false);
        const WQString sName = iSep >= 0 ? sPath.SubString(iSep + 1) : sPath;
        const int iStart = sName.FindNumberStart();
        const WQString sHead = iStart >= 0 ? sName.Left(iStart) : sName;
        // The whole text before the number has to equal the prefix: "CaseOld7" does not count for
        // "Case".
        if (sHead != sPrefix) continue;
        const int iNumber = iStart >= 0 ? sName.SubString(iStart).AsInt(0) : 0;
        if (iNumber > iMax) iMax = iNumber;
    }
    return iMax + 1;
}

bool WQFxAccess::AddMemFile(const WQFxZipMemFile* pMemFile, const WQString& sFilename)
{
    if (!pMemFile) return false;
    ForgetMainDocument(sFilename);
    return m_pZipArchive->AddNewFile(pMemFile->GetZipMemFile(), ToUtf8(sFilename), -1);
}

// ---- Entries: lookup and reading ----

WQString WQFxPathSeparator()
{
    return WQString(u"\\");
}

// Gives the entry's index, or -1 when there is no such entry, no open archive, no name or an
// archive error. A plain miss is not logged even with LOG_ON, because for many callers it is an
// ordinary answer; those who need the entry log it themselves.
int WQFxAccess::InternalFindFile(const WQString& sFilename, LogMode eLogMode)
{
    const WQString sName = BackslashName(sFilename);
    if (m_pZipArchive->IsClosed())
    {
        if (eLogMode == LOG_ON) WQFX_LOG_ERROR(rvk::String("Archive is not open."));
        return -1;
    }
    if (sName.IsBlank())
    {
        if (eLogMode == LOG_ON) WQFX_LOG_ERROR(rvk::String("No filename specified."));
        return -1;
    }
    try
    {
        if (m_pZipArchive->GetCount() > 0)
        {
            const int iIndex = m_pZipArchive->FindFile(ToUtf8(sName));
            if (iIndex != -1) return iIndex;
            // Only names that could have been repaired are worth the scan over all entries; other
            // misses end here at once.
            if (MayBeRepairedName(sName)) return FindByShownName(sName);
        }
        return -1;
    }
    catch (const WQZipException& e)
    {
        WQFX_CLOSE_AFTER_ERROR(LIB_ERROR, e, eLogMode == LOG_ON);
        return -1;
    }
}

namespace {

// A new malloc'ed block per entry, for the raw readers.
class CRawTarget : public WQZipExtractTarget
{
public:
    // Frees the block only when Release has not handed it over, so an extraction that fails
    // halfway leaks nothing.
    ~CRawTarget() override { std::free(m_pData); }
    void* Reserve(size_t uiSize) override
    {
        // A further request replaces the earlier block; its content is not carried over.
        std::free(m_pData);
        m_pData = uiSize > 0 ? std::malloc(uiSize) : nullptr;
        m_uiNumBytes = m_pData ? uiSize : 0;
        if (uiSize > 0 && !m_pData) throw WQZipException("Out of memory");
        return m_pData;
    }
    // The caller owns the block from here on. The byte count stays readable afterwards.
    void* Release()
    {
        void* p = m_pData;
        m_pData = nullptr;
        return p;
    }
    size_t GetNumBytes() const { return m_uiNumBytes; }

private:
    void* m_pData = nullptr;
    size_t m_uiNumBytes = 0;
};

// 32 MiB, the largest entry whose pages CArrayTarget maps in ahead of the inflating.
const size_t POPULATE_UP_TO = 32u << 20;

// The kind of item a read storage is asked for, for each array read into; bytes are not.
template <class Array>
struct CReadStorageKind
{
    // With bAsked false AdoptStorage returns before it asks for storage, so the kind below has no
    // effect for such arrays.
    static const bool bAsked = false;
    static const WQFxReadStorage::ItemKind eKind = WQFxReadStorage::INT_ITEMS;
};
template <>
struct CReadStorageKind<WQIntArray>
{
    static const bool bAsked = true;
    static const WQFxReadStorage::ItemKind eKind = WQFxReadStorage::INT_ITEMS;
};
template <>
struct CReadStorageKind<WQFloatArray>
{
    static const bool bAsked = true;
    static const WQFxReadStorage::ItemKind eKind = WQFxReadStorage::FLOAT_ITEMS;
};
template <>
struct CReadStorageKind<WQVectorFloatArray>
{
    static const bool bAsked = true;
    static const WQFxReadStorage::ItemKind eKind = WQFxReadStorage::VECTOR_ITEMS;
};

// Room in a typed array for a whole entry, so it is inflated where it stays: storage from the
// read storage in place, when it gives one; else the array's own buffer when it is large
// enough, else a new, uninitialised one. Whole items only are kept.
template <class Array>
class CArrayTarget : public WQZipExtractTarget
{
public:
    using Item = typename Array::Item;

    explicit CArrayTarget(Array* pArray) : m_pArray(pArray) {}
    void* Reserve(size_t uiSize) override { return ReserveWithSlack(uiSize, 0); }
    void* ReserveWithSlack(size_t uiSize, size_t uiSlack) override
    {
        // The old items are not wanted any more, and until Finish the array shows none, even if
        // the extraction fails.
        m_pArray->SetNumItems(0);
        m_uiNumBytes = uiSize;
        if (uiSize == 0) return nullptr;
        // Rounded up to whole items: 10 bytes of 4-byte items without slack need (10 + 3) / 4 = 3
        // items. Finish rounds down and keeps 2, so the 2 odd bytes are inflated but not counted.
        const size_t uiRoom = (uiSize + uiSlack + sizeof(Item) - 1) / sizeof(Item);
        // Arrays count in int. A request with slack that goes beyond that is declined with null.
        if (uiSlack > 0 && uiRoom > static_cast<size_t>(std::numeric_limits<int>::max())) return nullptr;
        // The array's own buffer comes first when it is large enough. The read storage is asked
        // only when a new buffer is needed anyway.
        if (static_cast<size_t>(m_pArray->GetNumAllocated()) >= uiRoom) return m_pArray->GetPtr();
        if (AdoptStorage(uiRoom)) return m_pArray->GetPtr();
        m_pArray->Allocate(static_cast<int>(uiRoom), -1, false);
        // Inflating writes all of it next; mapping it in at once beats a fault on every page.
        // Not for large ones: their size comes from the file, and a false one must not commit
        // that much memory before the data shows it false.
        if (uiSize <= POPULATE_UP_TO) rvk::System::populatePages(m_pArray->GetPtr(), uiSize);
        return m_pArray->GetPtr();
    }
    // Sets the array's count; false when it holds no bytes.
    bool Finish()
    {
        const int iNumItems = static_cast<int>(m_uiNumBytes / sizeof(Item));
        m_pArray->SetNumItems(iNumItems);
        return m_uiNumBytes > 0;
    }

private:
    // Frees the array's buffer, too small for the entry, and takes storage from the read storage
    // in place when it gives one.
    bool AdoptStorage(size_t uiRoom)
    {
        // Freed before new storage is asked for, so the old buffer does not take up memory beside
        // the new one. If none is given, Reserve allocates for an array that is already empty.
        m_pArray->Free();
        if (!CReadStorageKind<Array>::bAsked) return false;
        WQFxReadStorage* pReadStorage = WQFxReadStorage::Current();
        if (!pReadStorage || uiRoom > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
        void* pData = nullptr;
        WQArrayStorage* pStorage = nullptr;
        try
        {
            pStorage = pReadStorage->Provide(CReadStorageKind<Array>::eKind, uiRoom, &pData);
        }
        catch (const std::bad_alloc&)
        {
            return false;  // the array's own allocation meets it as it always did
        }
        if (!pStorage) return false;
        // The storage object belongs to this method until the array adopts it. One without data is
        // of no use and is deleted here.
        if (!pData)
        {
            delete pStorage;
            return false;
        }
        m_pArray->AdoptStorage(pStorage, static_cast<Item*>(pData), static_cast<int>(uiRoom));
        return true;
    }

    Array* m_pArray;
    size_t m_uiNumBytes = 0;
};

// The byte count in WriteDataVectorAsFloat and the swap of single words rest on this layout too.
static_assert(sizeof(WQVectorFloat) == 3 * sizeof(float), "vector entries are read as packed triplets");

}  // namespace

namespace {
// The innermost live read storage of this thread; other threads do not see it.
thread_local WQFxReadStorage* t_pReadStorage = nullptr;
}  // namespace

// Instances nest: each remembers the one before it and puts it back when it ends. They must
// therefore end in reverse order and on the thread that made them, as local objects do.
WQFxReadStorage::WQFxReadStorage() : m_pOuter(t_pReadStorage)
{
    t_pReadStorage = this;
}

WQFxReadStorage::~WQFxReadStorage()
{
    t_pReadStorage = m_pOuter;
}

WQFxReadStorage* WQFxReadStorage::Current()
{
    return t_pReadStorage;
}

// The way all entry readers take: finds the entry, refuses one that is too large and inflates it
// into the caller's target. When ExtractFile returns false the archive stays open, while an
// archive exception closes it.
bool WQFxAccess::InternalExtract(const WQString& sFilename, LogMode eLogMode, WQZipExtractTarget& target)
{
    const int iIndex = InternalFindFile(sFilename, eLogMode);
    if (iIndex < 0)
    {
        if (eLogMode == LOG_ON)
            WQFX_LOG_ERROR(rvk::String("Unable to read raw data from '%1', file not found.").arg(sFilename.ToRvkString()));
        return false;
    }
    try
    {
        // A declared size beyond the 32-bit count is refused before anything is allocated.
        WQZipEntryInfo info;
        if (m_pZipArchive->GetFileInfo(iIndex, info) && info.GetUncompressedSize() >= MAX_ENTRY_BYTES)
        {
            if (eLogMode == LOG_ON)
                WQFX_LOG_ERROR(rvk::String("Unable to read raw data from '%1', the entry is too large (4 GiB or more).")
                                   .arg(sFilename.ToRvkString()));
            return false;
        }
        if (!m_pZipArchive->ExtractFile(iIndex, target))
        {
            if (eLogMode == LOG_ON)
                WQFX_LOG_ERROR(rvk::String("Unable to read raw data from '%1', extraction failed.").arg(sFilename.ToRvkString()));
            return false;
        }
        return true;
    }
    catch (const WQZipException& e)
    {
        WQFX_CLOSE_AFTER_ERROR(LIB_ERROR, e, eLogMode == LOG_ON);
        return false;
    }
}

bool WQFxAccess::InternalReadDataRaw(const WQString& sFilename, LogMode eLogMode, WQFxZipRawData* rawData)
{
    RVK_ASSERT(m_pZipArchive);
    RVK_ASSERT(rawData);
    CRawTarget target;
    if (!InternalExtract(sFilename, eLogMode, target)) return false;
    const size_t uiNumBytes = target.GetNumBytes();
    // The count was read before Release for the raw data to take over with the block. An empty
    // entry gives null and 0 bytes and still counts as read.
    rawData->SetData(target.Release(), static_cast<unsigned int>(uiNumBytes));
    return true;
}

// Starts the XML account of a session. Allowed is what the archive's bytes entitle it to and spent
// is what its entries have cost so far; the maps keep each entry's share of both, so that a
// replaced or removed entry can be taken out again.
void WQFxAccess::BeginXmlAccount(unsigned long long uiArchiveBytes)
{
    m_uiXmlAllowed = rvk::xmlCostBound(static_cast<size_t>(std::min<unsigned long long>(uiArchiveBytes, SIZE_MAX)));
    m_uiXmlSpent = 0;
    m_xmlCharged.clear();
    m_xmlGained.clear();
    m_xmlRoots.clear();
}

std::string WQFxAccess::XmlKey(const WQString& sFilename)
{
    // Entry names are matched without regard to case or separator.
    return ToUtf8(BackslashName(sFilename).AsUpper());
}

// What one entry may cost: the rest of the account plus what this entry has been charged already,
// since reading it again costs nothing new. With 1000 allowed, 700 spent and 200 of that for this
// entry, it may cost 500.
unsigned long long WQFxAccess::XmlAllowance(const std::string& sKey) const
{
    const auto charged = m_xmlCharged.find(sKey);
    const unsigned long long uiLeft = m_uiXmlAllowed > m_uiXmlSpent ? m_uiXmlAllowed - m_uiXmlSpent : 0;
    return uiLeft + (charged == m_xmlCharged.end() ? 0 : charged->second);
}

namespace {

}  // namespace

// A trial that changes no account: gives an empty text when a reader would accept the entry, else
// the reason, and hands out its cost and gain for WriteXmlEntry to book. The bound for 0 bytes is
// taken off the gain, so the base amount is not granted again with each entry.
rvk::String WQFxAccess::JudgeXmlEntry(const std::string& sKey, size_t uiNameBytes, const std::string& sRoot,
                                      const rvk::Array<unsigned char>& bytes, unsigned long long* puiCost,
                                      unsigned long long* puiGained) const
{
    // The file gains at least the entry's headers and its text at its smallest; the entry it
    // replaces goes, with what it gained and cost.
    *puiGained = rvk::xmlCostBound(EntryHeaderBytes(uiNameBytes) + SmallestStoredSize(bytes)) - rvk::xmlCostBound(0);
    const auto gained = m_xmlGained.find(sKey);
    const auto charged = m_xmlCharged.find(sKey);
    // The replaced entry's share is exchanged for the new one: 1000 allowed with a new gain of 90
    // and an old one of 60 make 1030.
    const unsigned long long uiAllowed = m_uiXmlAllowed + *puiGained - (gained == m_xmlGained.end() ? 0 : gained->second);
    const unsigned long long uiSpent = m_uiXmlSpent - (charged == m_xmlCharged.end() ? 0 : charged->second);
    rvk::XmlReadReport report;
    WQFxEntryCost cost(sRoot);
    const rvk::String sWhy = rvk::XmlDocument::judge(
        bytes, static_cast<size_t>(std::min<unsigned long long>(uiAllowed > uiSpent ? uiAllowed - uiSpent : 0, SIZE_MAX - 1)),
        &report, &cost);
    *puiCost = report.cost;
    return sWhy;
}

// Raises an entry's charge to the highest cost seen. A read that cost 200 followed by one of 300
// adds 100, and a cheaper one later adds nothing, so repeated reads do not use up the account.
void WQFxAccess::ChargeXml(const std::string& sKey, unsigned long long uiCost)
{
    unsigned long long& uiCharged = m_xmlCharged[sKey];
    if (uiCost <= uiCharged) return;
    m_uiXmlSpent += uiCost - uiCharged;
    uiCharged = uiCost;
}

// Inflates an XML entry within its allowance and hands out that allowance for the parser. The
// limit is tested twice: against the size in the directory, and by the target against the room
// really asked for.
bool WQFxAccess::ExtractXml(const WQString& sFilename, LogMode eLogMode, rvk::Array<unsigned char>* pBytes,
                            unsigned long long* puiAllowance)
{
    // Refused before it is inflated: a small file may hold an entry of gigabytes.
    const int iIndex = InternalFindFile(sFilename, LOG_OFF);
    const unsigned long long uiAllowance = XmlAllowance(XmlKey(sFilename));
    // Each byte of text has a cost, so an entry with more bytes than this could not be paid for
    // whatever it holds.
    const size_t uiMostBytes = static_cast<size_t>(std::min<unsigned long long>(uiAllowance / rvk::XML_TEXT_COST, SIZE_MAX));
    bool bTooLarge = false;
    try
    {
        WQZipEntryInfo info;
        if (iIndex >= 0 && m_pZipArchive->GetFileInfo(iIndex, info)) bTooLarge = info.GetUncompressedSize() > uiMostBytes;
    }
    catch (const WQZipException&)
    {
        // The extraction below meets the same fault and reports it.
    }
    try
    {
        // Thrown here so that both tests end in the same handler, with the same message and with
        // the archive still open.
        if (bTooLarge) throw CXmlBytesTarget::CTooLarge();
        CXmlBytesTarget target(uiMostBytes);
        if (!InternalExtract(sFilename, eLogMode, target)) return false;
        pBytes->swap(target.m_bytes);
        *puiAllowance = uiAllowance;
        return true;
    }
    catch (const CXmlBytesTarget::CTooLarge&)
    {
        if (eLogMode == LOG_ON) WQFX_LOG_ERROR(XmlTooLarge(sFilename, uiAllowance));
        return false;
    }
}

bool WQFxAccess::InternalReadXmlFile(const WQString& sFilename, LogMode eLogMode, rvk::XmlDocument* pDoc)
{
    RVK_ASSERT(pDoc);
    pDoc->clear();
    // Memory running out is a refusal of the entry like any other.
    try
    {
        rvk::Array<unsigned char> bytes;
        unsigned long long uiAllowance = 0;
        if (!ExtractXml(sFilename, eLogMode, &bytes, &uiAllowance)) return false;
        // An empty entry is success with an empty document. Callers have to test for the root
        // element they expect.
        if (bytes.size() == 0) return true;
        rvk::XmlReadReport report;
        const rvk::String sWhy = pDoc->readBuffer(bytes, static_cast<size_t>(std::min<unsigned long long>(uiAllowance, SIZE_MAX - 1)), &report);
        // Charged before the outcome is looked at: a document that is refused has caused its work
        // as well.
        ChargeXml(XmlKey(sFilename), report.cost);
        if (sWhy.isEmpty())
        {
            if (eLogMode == LOG_ON) WarnInvalidText(sFilename, report.replaced, report.references);
            return true;
        }
        // The parser may have built part of the document before it stopped; the caller gets none
        // of it.
        pDoc->clear();
        if (eLogMode == LOG_ON)
            WQFX_LOG_ERROR(rvk::String::compose("Unable to read '%1': its XML %2.", {sFilename.ToRvkString(), sWhy}));
        return false;
    }
    catch (const std::bad_alloc&)
    {
        pDoc->clear();
        if (eLogMode == LOG_ON)
            WQFX_LOG_ERROR(rvk::String("Unable to read '%1': out of memory while reading its XML.").arg(sFilename.ToRvkString()));
        return false;
    }
}

// Passes the elements to the sink without building a document, under the same account as
// InternalReadXmlFile. The sink may already have been given elements when false comes back, so its
// content counts only after true.
bool WQFxAccess::ReadXmlElements(const WQString& sFilename, rvk::XmlElementSink& sink)
{
    try
    {
        rvk::Array<unsigned char> bytes;
        unsigned long long uiAllowance = 0;
        if (!ExtractXml(sFilename, LOG_ON, &bytes, &uiAllowance)) return false;
        rvk::XmlReadReport report;
        const rvk::String sWhy =
            rvk::XmlDocument::stream(bytes, sink, static_cast<size_t>(std::min<unsigned long long>(uiAllowance, SIZE_MAX - 1)), &report);
        ChargeXml(XmlKey(sFilename), report.cost);
        if (!sWhy.isEmpty())
        {
            WQFX_LOG_ERROR(rvk::String::compose("Unable to read '%1': its XML %2.", {sFilename.ToRvkString(), sWhy}));
            return false;
        }
        WarnInvalidText(sFilename, report.replaced, report.references);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        WQFX_LOG_ERROR(rvk::String("Unable to read '%1': out of memory while reading its XML.").arg(sFilename.ToRvkString()));
        return false;
    }
}

namespace {

// The root element and its attributes, nothing below it: name, then attribute names and values.
class CRootReader : public rvk::XmlElementSink
{
public:
    bool element(size_t, const char* szName, const char** attributes, rvk::String&) override
    {
        m_asRoot.push_back(szName);
        // Names and values alternate up to a null pointer, so a root with two attributes gives
        // five strings: its name, then two pairs.
        for (; attributes[0]; ++attributes) m_asRoot.push_back(*attributes);
        return false;
    }
    std::vector<std::string> m_asRoot;
};

}  // namespace

// Builds a document that holds only the root element with its attributes. The strings are kept by
// entry, so a second call does not inflate anything; writing or removing the entry through the XML
// account drops them.
bool WQFxAccess::ReadXmlRoot(const WQString& sFilename, rvk::XmlDocument* pDoc)
{
    RVK_ASSERT(pDoc);
    pDoc->clear();
    const std::string sKey = XmlKey(sFilename);
    auto known = m_xmlRoots.find(sKey);
    if (known == m_xmlRoots.end())
    {
        CRootReader reader;
        // A failed read is not remembered, so the next call tries the entry again.
        if (!ReadXmlElements(sFilename, reader) || reader.m_asRoot.empty()) return false;
        known = m_xmlRoots.emplace(sKey, std::move(reader.m_asRoot)).first;
    }
    const std::vector<std::string>& asRoot = known->second;
    rvk::XmlElement* pRoot = pDoc->createRootElement(rvk::String::fromUtf8(asRoot[0].c_str()), -1, rvk::String());
    for (size_t i = 1; pRoot && i + 1 < asRoot.size(); i += 2)
        pRoot->setAttributeString(rvk::String::fromUtf8(asRoot[i].c_str()), rvk::String::fromUtf8(asRoot[i + 1].c_str()));
    return pRoot != nullptr;
}

// True for the first claim of a folder and false for each later one: after "a/b", a claim for
// "A\B" is refused.
bool WQFxAccess::ClaimDatabaseFolder(const WQString& sFolder)
{
    // Entry names are matched without regard to case or separator.
    const WQString sKey = BackslashName(sFolder).AsUpper();
    if (std::find(m_asDatabaseFolders.begin(), m_asDatabaseFolders.end(), sKey) != m_asDatabaseFolders.end()) return false;
    m_asDatabaseFolders.push_back(sKey);
    return true;
}

bool WQFxAccess::ReadDataRaw(const WQString& sFilename, WQFxZipRawData* rawData)
{
    return InternalReadDataRaw(sFilename, LOG_ON, rawData);
}

bool WQFxAccess::ReadXmlFile(const WQString& sFilename, rvk::XmlDocument* pDoc)
{
    return InternalReadXmlFile(sFilename, LOG_ON, pDoc);
}

bool WQFxAccess::GetEntryFolder(int iIndex, WQString* psFolder) const
{
    WQZipEntryInfo info;
    if (!m_pZipArchive->GetFileInfo(iIndex, info)) return false;
    if (psFolder) *psFolder = BackslashName(FromUtf8(WQZipArchive::GetFolderPart(info.GetFileName())));
    return true;
}

namespace {

// Reverses the bytes of every 4-byte word: the entries hold little-endian numbers.
void SwapWords(void* pData, size_t uiNumWords)
{
    unsigned char* p = static_cast<unsigned char*>(pData);
    for (size_t i = 0; i < uiNumWords; ++i, p += 4)
    {
        // Outer bytes, then inner ones: 11 22 33 44 becomes 44 33 22 11.
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
}

}  // namespace

// The common part of the typed readers: the entry is inflated straight into the array's buffer,
// then counted and, for numbers, brought to the machine's byte order. An empty entry gives true
// and an empty array; a failure gives false and no items.
template <class Array>
bool WQFxAccess::ReadIntoArray(const WQString& sFilename, Array* pArray, bool bWords)
{
    pArray->SetNumItems(0);
    CArrayTarget<Array> target(pArray);
    if (!InternalExtract(sFilename, LOG_ON, target))
    {
        pArray->SetNumItems(0);
        return false;
    }
    // Finish stands first because it has to run on every machine: it sets the item count, which
    // the swap then uses. Five vectors of 12 bytes are swapped as 15 words.
    if (target.Finish() && bWords && WQIsBigEndian())
        SwapWords(pArray->GetPtr(), static_cast<size_t>(pArray->GetNumItems()) * sizeof(typename Array::Item) / 4);
    return true;
}

bool WQFxAccess::ReadDataInt(const WQString& sFilename, WQIntArray* paiData)
{
    RVK_ASSERT(paiData);
    return ReadIntoArray(sFilename, paiData, true);
}

bool WQFxAccess::ReadDataFloat(const WQString& sFilename, WQFloatArray* pafData)
{
    RVK_ASSERT(pafData);
    return ReadIntoArray(sFilename, pafData, true);
}

bool WQFxAccess::ReadDataVectorAsFloat(const WQString& sFilename, WQVectorFloatArray* pavData)
{
    RVK_ASSERT(pavData);
    return ReadIntoArray(sFilename, pavData, true);
}

bool WQFxAccess::ReadData(const WQString& sFilename, WQUbyteArray* paubData)
{
    RVK_ASSERT(paubData);
    paubData->SetNumItems(0);
    const int iIndex = InternalFindFile(sFilename, LOG_OFF);
    bool bTooLarge = false;
    try
    {
        WQZipEntryInfo info;
        // Entries of 0x80000000 to 0xFFFFFFFE bytes pass the limit in InternalExtract but do not
        // fit the int count of a byte array. Larger ones are left to that limit and its message.
        bTooLarge = iIndex >= 0 && m_pZipArchive->GetFileInfo(iIndex, info) &&
                    info.GetUncompressedSize() > 0x7FFFFFFFu && info.GetUncompressedSize() < MAX_ENTRY_BYTES;
    }
    catch (const WQZipException&)
    {
        // The read below meets the same fault and reports it.
    }
    if (bTooLarge)
    {
        WQFX_LOG_ERROR(rvk::String("Entry '%1' is too large for a byte array.").arg(sFilename.ToRvkString()));
        return false;
    }
    return ReadIntoArray(sFilename, paubData, false);
}

bool WQFxAccess::ReadDataString(const WQString& sFilename, WQString* psData)
{
    RVK_ASSERT(psData);
    *psData = WQString(u"");
    std::u16string text;
    if (!ReadDataText(sFilename, &text)) return false;
    if (!text.empty()) *psData = WQString(text.c_str());
    return true;
}

// Decodes the entry as UTF-8; bad sequences become U+FFFD and are reported, so they do not make
// the read fail. The target is emptied first and filled only on success.
bool WQFxAccess::ReadDataText(const WQString& sFilename, std::u16string* psText)
{
    RVK_ASSERT(psText);
    psText->clear();
    std::u16string text;
    {
        // Lives only in this inner scope, so the raw bytes are freed before the text is handed
        // over.
        WQFxZipRawData rawData;
        if (!ReadDataRaw(sFilename, &rawData)) return false;
        const unsigned int uiNumBytes = rawData.GetNumBytes();
        if (uiNumBytes == 0) return true;
        const char* pcData = static_cast<const char*>(rawData.GetData());
        RVK_ASSERT(pcData);
        if (uiNumBytes > 0x7FFFFFFFu)
        {
            WQFX_LOG_ERROR(rvk::String("Entry '%1' is too large for a text.").arg(sFilename.ToRvkString()));
            return false;
        }
        // The text ends at the first zero byte or at the end of the entry: a text written by
        // another tool without the terminator keeps its last character. Plain ASCII decodes to
        // the same units either way.
        const void* pZero = std::memchr(pcData, 0, uiNumBytes);
        const size_t uiTextBytes = pZero ? static_cast<size_t>(static_cast<const char*>(pZero) - pcData) : uiNumBytes;
        size_t uiReplaced = 0;
        text = rvk::String::decodeUtf8Lenient(pcData, uiTextBytes, &uiReplaced);
        WarnInvalidText(sFilename, uiReplaced);
    }
    *psText = std::move(text);
    return true;
}

// ---- Entries: writing ----

bool WQFxAccess::WriteDataRaw(const WQString& sFilename, const void* pData, const unsigned int uiNumBytes,
                              bool bOverwrite)
{
    if (m_pZipArchive->IsClosed())
    {
        WQFX_LOG_ERROR(rvk::String("Archive is not open."));
        return false;
    }
    if (m_bReadOnly)
    {
        WQFX_LOG_ERROR(rvk::String("The file is read only."));
        return false;
    }
    if (sFilename.IsBlank())
    {
        WQFX_LOG_ERROR(rvk::String("No filename specified."));
        return false;
    }

    // The entry about to be written may be the main document, and a kept copy would then no longer
    // match the archive.
    ForgetMainDocument(sFilename);
    const std::string sName = ToUtf8(BackslashName(sFilename));
    try
    {
        if (pData && uiNumBytes > 0)
        {
            WQZipMemFile memFile;
            // The memory file only borrows the caller's bytes. Detach gives them back before it
            // goes out of scope, also when the entry could not be added.
            memFile.Attach(const_cast<void*>(pData), uiNumBytes);
            if (bOverwrite || m_bOverwriteExisting)
            {
                const int iIndex = InternalFindFile(sFilename, LOG_OFF);
                if (iIndex >= 0) m_pZipArchive->RemoveFile(iIndex);
            }
            // The archive replaces any other entry of that name, so a name is never held twice.
            const bool bAdded = m_pZipArchive->AddNewFile(memFile, sName, m_iCompressionLevel);
            memFile.Detach();
            if (!bAdded)
            {
                WQFX_LOG_ERROR(rvk::String("Could not add file '%1' to archive").arg(sFilename.ToRvkString()));
                return false;
            }
            return true;
        }

        // Null data or no bytes still makes an entry, an empty one, so the name can be found
        // afterwards.
        WQZipMemFile emptyFile;
        if (!m_pZipArchive->AddNewFile(emptyFile, sName, -1))
        {
            WQFX_LOG_ERROR(rvk::String("Could not add empty file '%1' to archive").arg(sFilename.ToRvkString()));
            return false;
        }
        return true;
    }
    catch (const WQZipException& e)
    {
        WQFX_CLOSE_AFTER_ERROR(LIB_ERROR, e, true);
        return false;
    }
}

// Takes the count in 64 bits so that a size is tested before it is narrowed: 400 million vectors
// are 4,800,000,000 bytes, which would wrap in 32 bits and store a cut entry.
bool WQFxAccess::WriteDataChecked(const WQString& sFilename, const void* pData, unsigned long long uiNumBytes)
{
    if (uiNumBytes >= MAX_ENTRY_BYTES)
    {
        WQFX_LOG_ERROR(rvk::String("Entry '%1' is too large for the archive (4 GiB or more).").arg(sFilename.ToRvkString()));
        return false;
    }
    return WriteDataRaw(sFilename, pData, static_cast<unsigned int>(uiNumBytes), false);
}

namespace {

// Numbers are stored little-endian: a big-endian machine writes a swapped copy.
std::vector<unsigned char> SwappedCopy(const void* pData, size_t uiNumBytes, int iItemSize)
{
    // The caller's array is const and stays in the machine's order; only this copy is swapped.
    std::vector<unsigned char> aubCopy(static_cast<const unsigned char*>(pData),
                                       static_cast<const unsigned char*>(pData) + uiNumBytes);
    if (!aubCopy.empty())
        WQBinaryFile::SwapBytes(aubCopy.data(), iItemSize, static_cast<int>(uiNumBytes / iItemSize));
    return aubCopy;
}

}  // namespace

bool WQFxAccess::WriteDataInt(const WQString& sFilename, const WQIntArray& aiData)
{
    // Widened before the multiplication: 600 million items make 2,400,000,000 bytes, more than an
    // int can hold.
    const unsigned long long uiNumBytes = static_cast<unsigned long long>(aiData.GetNumItems()) * 4;
    bool bWritten;
    // No copy is made for an empty array, nor for one that WriteDataChecked is going to refuse.
    if (WQIsBigEndian() && uiNumBytes > 0 && uiNumBytes < MAX_ENTRY_BYTES)
    {
        std::vector<unsigned char> aubCopy = SwappedCopy(aiData.GetPtr(), uiNumBytes, 4);
        bWritten = WriteDataChecked(sFilename, aubCopy.data(), uiNumBytes);
    }
    else
    {
        bWritten = WriteDataChecked(sFilename, aiData.GetPtr(), uiNumBytes);
    }
    if (!bWritten) WQFX_LOG_ERROR(rvk::String("Could not write integer data."));
    return bWritten;
}

bool WQFxAccess::WriteDataFloat(const WQString& sFilename, const WQFloatArray& afData)
{
    const unsigned long long uiNumBytes = static_cast<unsigned long long>(afData.GetNumItems()) * 4;
    bool bWritten;
    if (WQIsBigEndian() && uiNumBytes > 0 && uiNumBytes < MAX_ENTRY_BYTES)
    {
        std::vector<unsigned char> aubCopy = SwappedCopy(afData.GetPtr(), uiNumBytes, 4);
        bWritten = WriteDataChecked(sFilename, aubCopy.data(), uiNumBytes);
    }
    else
    {
        bWritten = WriteDataChecked(sFilename, afData.GetPtr(), uiNumBytes);
    }
    if (!bWritten) WQFX_LOG_ERROR(rvk::String("Could not write float data."));
    return bWritten;
}

bool WQFxAccess::WriteDataVectorAsFloat(const WQString& sFilename, const WQVectorFloatArray& avData)
{
    const unsigned long long uiNumBytes = static_cast<unsigned long long>(avData.GetNumItems()) * 3 * 4;
    bool bWritten;
    if (WQIsBigEndian() && uiNumBytes > 0 && uiNumBytes < MAX_ENTRY_BYTES)
    {
        // Swapped by components of 4 bytes. With the 12 bytes of a vector as the item, x, y and z
        // would change places as well.
        std::vector<unsigned char> aubCopy = SwappedCopy(avData.GetPtr(), uiNumBytes, 4);
        bWritten = WriteDataChecked(sFilename, aubCopy.data(), uiNumBytes);
    }
    else
    {
        bWritten = WriteDataChecked(sFilename, avData.GetPtr(), uiNumBytes);
    }
    if (!bWritten) WQFX_LOG_ERROR(rvk::String("Could not write float vector integer data."));
    return bWritten;
}

bool WQFxAccess::WriteData(const WQString& sFilename, const WQUbyteArray& aubData)
{
    const bool bWritten =
        WriteDataChecked(sFilename, aubData.GetPtr(), static_cast<unsigned long long>(aubData.GetNumItems()));
    if (!bWritten) WQFX_LOG_ERROR(rvk::String("Could not write unsigned byte data."));
    return bWritten;
}

bool WQFxAccess::WriteDataString(const WQString& sFilename, const WQString& sText)
{
    int iNumBytes = 0;
    char* pcData = WQStringToUtf8Buffer(sText, &iNumBytes);
    if (!pcData)
    {
        // A text that cannot be encoded is not silently replaced by an empty one.
        WQFX_LOG_ERROR(rvk::String("Could not write string."));
        return false;
    }
    // The count includes the closing zero, which WriteNewFile leaves off, so the entry ends with a
    // zero byte and an empty text takes 1 byte. ReadDataText stops at that zero.
    const bool bWritten = WriteDataRaw(sFilename, pcData, static_cast<unsigned int>(iNumBytes), false);
    delete[] pcData;
    if (!bWritten) WQFX_LOG_ERROR(rvk::String("Could not write string."));
    return bWritten;
}

bool WQFxAccess::WriteXmlFile(const WQString& sFilename, const rvk::XmlDocument& doc, const bool bOverwrite)
{
    // The session's main document written as it is stays the session's.
    const bool bKeep = &doc == m_mainDocument.p();
    const bool bWritten = WriteXmlEntry(sFilename, doc, bOverwrite);
    // In the other cases the kept document is no longer known to match the entry: another document
    // was written under this name, or the write failed.
    if (!bWritten || !bKeep) ForgetMainDocument(sFilename);
    return bWritten;
}

// Takes an entry out of the archive together with its part of the XML account.
bool WQFxAccess::RemoveFile(const WQString& sFilename)
{
    if (m_pZipArchive->IsClosed() || m_bReadOnly)
    {
        WQFX_LOG_ERROR(rvk::String("Cannot remove '%1': the archive is not open for writing.").arg(sFilename.ToRvkString()));
        return false;
    }
    try
    {
        const int iIndex = InternalFindFile(sFilename, LOG_OFF);
        // An entry that is not there counts as removed.
        if (iIndex < 0) return true;
        ForgetMainDocument(sFilename);
        // What the entry gained and cost goes with it.
        const std::string sKey = XmlKey(sFilename);
        // An entry that was not booked gets 0 from the map here and changes nothing. The smaller
        // of the two values is taken off, so the unsigned totals cannot fall below 0.
        m_uiXmlAllowed -= std::min(m_uiXmlAllowed, m_xmlGained[sKey]);
        m_uiXmlSpent -= std::min(m_uiXmlSpent, m_xmlCharged[sKey]);
        m_xmlGained.erase(sKey);
        m_xmlCharged.erase(sKey);
        m_xmlRoots.erase(sKey);
        if (m_pZipArchive->RemoveFile(iIndex)) return true;
        WQFX_LOG_ERROR(rvk::String("Could not remove '%1' from the archive.").arg(sFilename.ToRvkString()));
        return false;
    }
    catch (const WQZipException& e)
    {
        WQFX_CLOSE_AFTER_ERROR(LIB_ERROR, e, true);
        return false;
    }
}

// Stores a document in three steps: print it, judge it as a reader would, then replace the entry
// and book its share. Each refusal comes before the old entry is touched.
bool WQFxAccess::WriteXmlEntry(const WQString& sFilename, const rvk::XmlDocument& doc, const bool bOverwrite)
{
    if (m_pZipArchive->IsClosed())
    {
        WQFX_LOG_ERROR(rvk::String("Cannot write Xml file '%1', archive is not open.").arg(sFilename.ToRvkString()));
        return false;
    }
    if (m_bReadOnly)
    {
        WQFX_LOG_ERROR(rvk::String("The file is read only."));
        return false;
    }
    if (sFilename.IsBlank())
    {
        WQFX_LOG_ERROR(rvk::String("No filename specified."));
        return false;
    }

    try
    {
        const int iIndex = InternalFindFile(sFilename, LOG_OFF);
        if (iIndex >= 0 && !bOverwrite)
        {
            WQFX_LOG_ERROR(rvk::String("Xml file '%1' exists in archive, and overwrite flag is not set")
                               .arg(sFilename.ToRvkString()));
            return false;
        }

        if (rvk::XmlDocumentImpl::holdsNulCharacter(doc))
        {
            WQFX_LOG_ERROR(rvk::String("Could not write Xml file '%1': a name or text in it holds a NUL character, "
                                       "which XML cannot hold.").arg(sFilename.ToRvkString()));
            return false;
        }
        rvk::Array<unsigned char> bytes;
        doc.printToBuffer(bytes);
        // Measured as a reader of the file will measure it: a document it refuses is never
        // written, and the entry it would replace stays.
        const std::string sKey = XmlKey(sFilename);
        const std::string sName = ToUtf8(BackslashName(sFilename));
        unsigned long long uiCost = 0;
        unsigned long long uiGained = 0;
        // The root's name goes into the judgement because the entry's cost is worked out for that
        // kind of document. A document without a root is judged with an empty name.
        const rvk::XmlElement* pRoot = doc.rootElement(rvk::String());
        const std::string sRoot = pRoot ? pRoot->name().toStandardUtf8() : std::string();
        const rvk::String sBound = JudgeXmlEntry(sKey, sName.size(), sRoot, bytes, &uiCost, &uiGained);
        if (!sBound.isEmpty())
        {
            WQFX_LOG_ERROR(rvk::String::compose("Could not write Xml file '%1': its XML %2, so it could not be read back.",
                                                {sFilename.ToRvkString(), sBound}));
            return false;
        }
        // Done only now that the new text has passed; removing the entry earlier would lose it
        // when the document is refused.
        if (iIndex >= 0) m_pZipArchive->RemoveFile(iIndex);
        WQZipMemFile memFile;
        // Borrows the printed bytes, which have to stay unchanged until Detach below.
        memFile.Attach(bytes.ptr(), bytes.size());
        const bool bAdded = m_pZipArchive->AddNewFile(memFile, sName, m_iCompressionLevel);
        memFile.Detach();
        if (!bAdded)
        {
            WQFX_LOG_ERROR(rvk::String("Could not write Xml file '%1' to archive").arg(sFilename.ToRvkString()));
            return false;
        }
        unsigned long long& uiEntryGained = m_xmlGained[sKey];
        // The difference may wrap when the new entry gains less than the old one, but the unsigned
        // sum comes out right: 1000 allowed with 60 in place of 90 gives 970.
        m_uiXmlAllowed += uiGained - uiEntryGained;
        uiEntryGained = uiGained;
        unsigned long long& uiCharged = m_xmlCharged[sKey];
        // Sets the charge to the new cost, up or down, where ChargeXml only raises it: the text
        // that caused the old charge is gone.
        m_uiXmlSpent += uiCost - uiCharged;
        uiCharged = uiCost;
        // The root kept by ReadXmlRoot belongs to the old text; the next call reads it anew.
        m_xmlRoots.erase(sKey);
        return true;
    }
    catch (const WQZipException& e)
    {
        WQFX_CLOSE_AFTER_ERROR(LIB_ERROR, e, true);
        return false;
    }
}

// Starts an entry written in pieces: this call once, WriteNewFile for each piece in order, then
// CloseNewFile. The entry's size need not be known beforehand, and the pieces are not collected
// here.
bool WQFxAccess::OpenNewFile(const WQString& sFilename)
{
    ForgetMainDocument(sFilename);
    try
    {
        if (!m_pZipArchive->OpenNewFile(ToUtf8(BackslashName(sFilename)), m_iCompressionLevel))
        {
            WQFX_LOG_ERROR(rvk::String("Error opening new file"));
            return false;
        }
        return true;
    }
    catch (const WQZipException& e)
    {
        WQFX_CLOSE_AFTER_ERROR(LIB_ERROR, e, true);
        return false;
    }
}

bool WQFxAccess::WriteNewFile(const WQString& sText)
{
    try
    {
        // The data lines are ASCII; anything else goes in as UTF-8 rather than being lost.
        int iNumBytes = 0;
        char* pcData = WQStringToUtf8Buffer(sText, &iNumBytes);
        bool bWritten = false;
        if (pcData)
        {
            // The count includes the closing zero, which is left off so that the pieces join
            // without a gap: "abc" is counted as 4 and written as 3 bytes.
            bWritten = m_pZipArchive->WriteNewFile(pcData, static_cast<size_t>(iNumBytes - 1));
            delete[] pcData;
        }
        if (!bWritten)
        {
            WQFX_LOG_ERROR(rvk::String("Error writing new file"));
            return false;
        }
        return true;
    }
    catch (const WQZipException& e)
    {
        WQFX_CLOSE_AFTER_ERROR(LIB_ERROR, e, true);
        return false;
    }
}

bool WQFxAccess::CloseNewFile()
{
    try
    {
        if (!m_pZipArchive->CloseNewFile())
        {
            WQFX_LOG_ERROR(rvk::String("Error closing new file."));
            return false;
        }
        return true;
    }
    catch (const WQZipException& e)
    {
        WQFX_CLOSE_AFTER_ERROR(LIB_ERROR, e, true);
        return false;
    }
}

// ---- Case documents ----

bool WQFxAccess::WriteProperties(const WQString& sFilename, const rvk::PropertySetCollection& properties)
{
    if (sFilename.IsBlank())
    {
        WQFX_LOG_ERROR(rvk::String("No file name."));
        return false;
    }
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = doc->createRootElement("WQFxProperties", -1, rvk::XML_DEFAULT_NAMESPACE);
    // Writes the sets below the root element, where ReadProperties looks for a
    // PropertySetCollection child. The two methods have to agree on both names.
    if (pRoot) rvk::PropertyXmlSerializer::toXml(properties, pRoot);
    const bool bWritten = pRoot && WriteXmlFile(sFilename, *doc, true);
    if (!bWritten) WQFX_LOG_ERROR(rvk::String("Unable to write properties Xml to archive"));
    return bWritten;
}

// The caller's collection is handed to the serializer only after the root and the collection
// element have been found; a failure before that leaves it as it was.
bool WQFxAccess::ReadProperties(const WQString& sFilename, rvk::PropertySetCollection* properties)
{
    RVK_ASSERT(!sFilename.IsBlank());
    RVK_ASSERT(properties);
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    if (!ReadXmlFile(sFilename, doc.p()))
    {
        WQFX_LOG_ERROR(rvk::String("Unable to read properties Xml from archive"));
        return false;
    }
    const rvk::XmlElement* pRoot = doc->rootElement("WQFxProperties");
    if (!pRoot)
    {
        WQFX_LOG_ERROR(rvk::String("No valid root element found in Xml"));
        return false;
    }
    const rvk::XmlElement* pCollection = pRoot->firstChildElement("PropertySetCollection");
    if (!pCollection)
    {
        WQFX_LOG_ERROR(rvk::String("No PropertySetCollection element found in Xml"));
        return false;
    }
    rvk::PropertyXmlSerializer::fromXml(*pCollection, properties);
    return true;
}

// Follows a chain: the case ID leads to its XML file, the Description element there names an entry
// in the case's folder, and that entry holds the text. A case without a description is no error
// and gives an empty text.
bool WQFxAccess::GetCaseDescription(int iCaseID, WQString* psDescription)
{
    RVK_ASSERT(psDescription);
    *psDescription = WQString(u"");
    WQFxInfoCase caseInfo;
    if (!GetCaseByID(iCaseID, &caseInfo)) return false;
    // GetCaseByID can succeed without finding the case; the ID then is -1.
    if (caseInfo.iID == -1)
    {
        WQFX_LOG_ERROR(rvk::String("The specified case does not exist (case ID %1)").arg(iCaseID));
        return false;
    }
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    if (!ReadXmlFile(caseInfo.sXmlFile, doc.p()))
    {
        WQFX_LOG_ERROR(rvk::String("Cannot read Case.xml (case ID %1)").arg(iCaseID));
        return false;
    }
    const rvk::XmlElement* pRoot = doc->rootElement("Case");
    if (!pRoot)
    {
        WQFX_LOG_ERROR(rvk::String("Invalid Case.xml file (case ID %1)").arg(iCaseID));
        return false;
    }
    const rvk::XmlElement* pDescription = pRoot->firstChildElement("Description");
    if (!pDescription) return true;
    const WQString sEntry(pDescription->valueText());
    if (sEntry.IsEmpty()) return true;

    const WQString sName = caseInfo.sFolder + WQFxPathSeparator() + sEntry;
    // Looked up first so that a missing description and an unreadable one get different messages.
    if (InternalFindFile(sName, LOG_OFF) < 0)
    {
        WQFX_LOG_ERROR(rvk::String("Cannot find description (case ID %1)").arg(iCaseID));
        return false;
    }
    if (!ReadDataString(sName, psDescription))
    {
        WQFX_LOG_ERROR(rvk::String("Error reading description(case ID %1)").arg(iCaseID));
        return false;
    }
    return true;
}

// ---- XML helpers ----

bool WQFxXmlWriteIntArray(rvk::XmlElement* pParent, const WQIntArray& aiValues)
{
    if (!pParent) return false;
    for (int i = 0; i < aiValues.GetNumItems(); ++i)
    {
        // The children are named Value0, Value1 and so on. WQFxXmlReadIntArray ignores the names
        // and relies on their order alone.
        rvk::XmlElement* pChild = pParent->addChildElement(WQString::Format("Value%d", i), rvk::String());
        if (!pChild) return false;
        pChild->setValueText(rvk::String::number(aiValues[i]));
    }
    return true;
}

void WQFxXmlReadIntArray(const rvk::XmlElement* pParent, WQIntArray* paiValues)
{
    RVK_ASSERT(paiValues);
    if (!pParent) return;
    // Takes every child element in document order and appends to what the array holds, so the
    // caller empties it first if needed.
    for (const rvk::XmlElement* pChild = pParent->firstChildElement(); pChild; pChild = pChild->nextSiblingElement())
        paiValues->Append(pChild->valueText().toInt());
}

// Writes four elements, Row1 to Row4. A pure translation by (5, 0, 0) has its 5 in matrix[3][0],
// so Row1 reads "1.000000 0.000000 0.000000 5.000000".
bool WQFxXmlWriteMatrix(rvk::XmlElement* pParent, const WQMatrix4& matrix)
{
    if (!pParent) return false;
    // Each row element holds one column of the stored matrix: six decimals, or the digits a
    // value needs to read back exactly.
    for (int k = 0; k < 4; ++k)
    {
        std::string sText;
        for (int j = 0; j < 4; ++j)
        {
            if (j > 0) sText += ' ';
            sText += rvk::exactNumberText(matrix[j][k], 'f', 6);
        }
        if (!pParent->addChildElement(WQString::Format("Row%d", k + 1), rvk::String(sText))) return false;
    }
    return true;
}

// The counterpart of WQFxXmlWriteMatrix: word j of element k + 1 goes back to [j][k]. It gives
// true in every case, even without a parent element, when the matrix stays as it was.
bool WQFxXmlReadMatrix(const rvk::XmlElement* pParent, WQMatrix4* pMatrix)
{
    if (!pParent || !pMatrix) return true;
    // The value taken for a word that does not convert, so the caller can tell a damaged element
    // from a real number such as 0.
    const double dInfinity = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 4; ++k)
    {
        const rvk::XmlElement* pRow = pParent->firstChildElement(WQString::Format("Row%d", k + 1));
        // A missing row leaves its four values as the caller set them, so the matrix should hold
        // useful ones before the call.
        if (!pRow) continue;
        WQString sText(pRow->valueText());
        WQString sWord = sText.GetFirstWord();
        for (int j = 0; j < 4; ++j)
        {
            (*pMatrix)[j][k] = sWord.AsDouble(dInfinity);
            sWord = sText.GetNextWord();
        }
    }
    return true;
}

// Gives the size the archive's directory states, without inflating the entry. Every false comes
// with a size of 0.
bool WQFxAccess::GetEntrySize(const WQString& sFilename, unsigned long long* puiNumBytes)
{
    RVK_ASSERT(puiNumBytes);
    *puiNumBytes = 0;
    const int iIndex = InternalFindFile(sFilename, LOG_OFF);
    if (iIndex < 0) return false;
    try
    {
        WQZipEntryInfo info;
        if (!m_pZipArchive->GetFileInfo(iIndex, info)) return false;
        *puiNumBytes = info.GetUncompressedSize();
        return true;
    }
    catch (const WQZipException&)
    {
        // Here an archive error only means that the size is not known; the archive stays open and
        // nothing is logged.
        return false;
    }
}
