/*
 * Carries out the archive's public calls: each checks its arguments and the session's state, then
 * leaves the work to Impl. Open makes a libzip source from a path or a memory file and starts a
 * session; Close commits it and CloseAfterException drops it. A caller's index is a position in
 * m_aLive, an ascending list of entry numbers. Numbers below m_uiOriginalCount belong to the
 * directory read at open, the others to m_apPending. Password and encryption method outlive the
 * session.
 */
#include "WQOZipArchiveImpl.h"

// ---------------------------------------------------------------------------------------------

WQZipEntryInfo::WQZipEntryInfo() : m_uiUncompressedSize(0), m_uiCompressedSize(0), m_bEncrypted(false) {}

const std::string& WQZipEntryInfo::GetFileName() const
{
    return m_sFileName;
}

uint64_t WQZipEntryInfo::GetUncompressedSize() const
{
    return m_uiUncompressedSize;
}

uint64_t WQZipEntryInfo::GetCompressedSize() const
{
    return m_uiCompressedSize;
}

float WQZipEntryInfo::GetCompressionRatio() const
{
    // An empty entry reports 0 even when encryption gives it stored bytes.
    if (m_uiUncompressedSize == 0) return 0.0f;
    // Worked out in double, as a float cannot hold large byte counts exactly. 250 stored bytes of
    // 1000 give 25; data that grew gives more than 100.
    return static_cast<float>(static_cast<double>(m_uiCompressedSize) * 100.0 / static_cast<double>(m_uiUncompressedSize));
}

bool WQZipEntryInfo::IsEncrypted() const
{
    return m_bEncrypted;
}

// ---------------------------------------------------------------------------------------------

WQZipArchive::Impl::~Impl()
{
    // Ends a session still open without writing it. The codecs freed below are kept from session
    // to session, since EndSession does not touch them.
    Discard();
    for (libdeflate_compressor* p : m_apCompressors)
        if (p) libdeflate_free_compressor(p);
    if (m_pDecompressor) libdeflate_free_decompressor(m_pDecompressor);
}

bool WQZipArchive::Impl::MayChange() const
{
    // A reading session has no m_pZip, so it is refused here along with a closed archive. The
    // process check comes after, so that reading calls for a change never throw in a child
    // process.
    if (!m_pZip || m_bReadOnly) return false;
    if (!m_owner.IsThisProcess())
        throw WQZipInheritedSession(
            WQZipInheritedSessionText(m_sPath.empty() ? std::string("the archive in memory") : "'" + m_sPath + "'"));
    return true;
}

// Takes over pZip, which is null for a reader, and discards it when the setup fails. m_pDirectory
// has to be in place before the call, because its count fixes which numbers mean existing entries.
void WQZipArchive::Impl::BeginSession(zip_t* pZip)
{
    std::unique_ptr<WQZipPendingStore> pStore;
    const size_t uiCount = m_pDirectory ? m_pDirectory->GetCount() : 0;
    try
    {
        pStore.reset(new WQZipPendingStore(rvk::File::tempDirectory().toSystemBytes()));
        // Reserved while a failure can still be undone, so that filling the list below needs no
        // allocation.
        m_aLive.reserve(uiCount);
    }
    catch (...)
    {
        if (pZip) zip_discard(pZip);
        EndSession();
        throw;
    }
    m_pStore = std::move(pStore);
    m_owner = WQZipSessionOwner();
    m_pZip = pZip;
    // A password set before the open must be given to each new libzip archive; SetPassword sees to
    // one set later.
    if (m_pZip && !m_sPassword.empty()) zip_set_default_password(m_pZip, m_sPassword.c_str());
    m_uiOriginalCount = uiCount;
    m_aLive.clear();
    // With three existing entries the numbers are 0, 1, 2, and the first pending entry is number
    // 3.
    for (zip_uint64_t i = 0; i < m_uiOriginalCount; ++i) m_aLive.push_back(i);
    m_apPending.clear();
    m_bChanged = false;
}

int WQZipArchive::Impl::PositionOf(zip_uint64_t uiIndex) const
{
    // The binary search relies on m_aLive being ascending. With 0, 2, 3 live, number 2 is at
    // position 1, while the removed number 1 lands on 2 as well, differs from it and gives -1.
    auto it = std::lower_bound(m_aLive.begin(), m_aLive.end(), uiIndex);
    if (it == m_aLive.end() || *it != uiIndex) return -1;
    return static_cast<int>(it - m_aLive.begin());
}

const WQZipPendingEntry* WQZipArchive::Impl::PendingAt(zip_uint64_t uiIndex) const
{
    // The caller passes a number of an entry that exists, since the upper end is not checked here.
    // With three original entries, number 4 is slot 1 of m_apPending.
    if (uiIndex < m_uiOriginalCount) return nullptr;
    return m_apPending[uiIndex - m_uiOriginalCount].get();
}

void WQZipArchive::Impl::FillInfo(zip_uint64_t uiIndex, WQZipEntryInfo& info) const
{
    if (const WQZipPendingEntry* pEntry = PendingAt(uiIndex))
    {
        info.m_sFileName = ToReportedName(pEntry->m_sName);
        info.m_uiUncompressedSize = pEntry->m_uiSize;
        // m_uiStoredSize leaves out what AES adds around the data. It is added here so that the
        // size agrees with a ZIP directory's, which counts it.
        info.m_uiCompressedSize = pEntry->m_uiStoredSize + (pEntry->m_bEncrypted ? AES256_OVERHEAD : 0);
        info.m_bEncrypted = pEntry->m_bEncrypted;
        return;
    }
    zip_stat_t st;
    StatEntry(uiIndex, &st);
    // A field whose valid bit is not set holds nothing usable, so it becomes an empty name, 0 or
    // false.
    info.m_sFileName = (st.valid & ZIP_STAT_NAME) && st.name ? ToReportedName(st.name) : std::string();
    info.m_uiUncompressedSize = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    info.m_uiCompressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    info.m_bEncrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
}


// ---------------------------------------------------------------------------------------------

WQZipArchive::WQZipArchive() : m_pImpl(new Impl) {}

WQZipArchive::~WQZipArchive() = default;

void WQZipArchive::Open(const std::string& sPath, OpenMode eMode)
{
    Impl& impl = *m_pImpl;
    if (impl.IsOpen()) throw WQZipException("The archive is already open.");
    if (eMode != OPEN_READ_WRITE && eMode != OPEN_READ_ONLY && eMode != OPEN_CREATE) WQZipThrowError(ZIP_ER_INVAL);
    // Reset before the source is made, because the source is given these notes to write its own
    // error or warning into.
    impl.m_notes = WQZipSessionNotes();
    zip_error_t error;
    zip_error_init(&error);
    // A writable session never changes the file before its commit replaces it whole; a reader
    // reads the one file it opened, whatever a commit puts under that name meanwhile.
    zip_source_t* pSource = eMode == OPEN_READ_ONLY
                                ? WQZipCreateReadingSource(sPath, &impl.m_notes, &error)
                                : WQZipCreateReplacingSource(sPath, eMode == OPEN_READ_WRITE, &impl.m_notes, &error);
    // Releases the source if there is one and throws, so nothing after a call to it runs. A
    // message noted by the source comes before libzip's.
    auto refuse = [&](const std::string& sReason) {
        if (pSource) zip_source_free(pSource);
        std::string sText = impl.m_notes.sError.empty() ? sReason + ": '" + sPath + "'" : impl.m_notes.sError;
        zip_error_fini(&error);
        impl.m_notes = WQZipSessionNotes();
        throw WQZipException(sText);
    };
    if (!pSource) refuse(zip_error_strerror(&error));
    zip_error_fini(&error);
    if (eMode != OPEN_CREATE)
    {
        // OpenExisting takes over pSource even when it throws, so refuse must not be called after
        // it. The path is set after success, which leaves it empty when the open fails.
        impl.OpenExisting(pSource, ": '" + sPath + "'", eMode == OPEN_READ_ONLY, false);
        impl.m_sPath = sPath;
        return;
    }
    zip_error_init(&error);
    // ZIP_TRUNCATE starts without entries, whatever the source holds. On success the archive owns
    // pSource; on failure refuse still has to free it.
    zip_t* pZip = zip_open_from_source(pSource, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!pZip) refuse(zip_error_strerror(&error));
    zip_error_fini(&error);
    impl.BeginSession(pZip);
    impl.m_sPath = sPath;
    impl.m_bReadOnly = false;
    // Makes Commit write the archive even when no entry was added.
    impl.m_bCreated = true;
}

void WQZipArchive::Open(WQZipMemFile& memFile, OpenMode eMode)
{
    Impl& impl = *m_pImpl;
    if (impl.IsOpen()) throw WQZipException("The archive is already open.");
    if (eMode != OPEN_READ_WRITE && eMode != OPEN_READ_ONLY && eMode != OPEN_CREATE) WQZipThrowError(ZIP_ER_INVAL);
    impl.m_notes = WQZipSessionNotes();
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the bytes with the memory file: libzip reads them in place, so they must not
    // change or move during the session.
    zip_source_t* pSource = zip_source_buffer_create(memFile.GetData(), memFile.GetLength(), 0, &error);
    if (!pSource)
    {
        const std::string sText = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw WQZipException(sText);
    }
    zip_error_fini(&error);
    if (eMode != OPEN_CREATE)
    {
        impl.OpenExisting(pSource, "", eMode == OPEN_READ_ONLY, true);
        impl.m_pMemFile = &memFile;
        return;
    }
    zip_error_init(&error);
    // Opening hands one reference to the archive. The second one stays with Impl, for
    // CopyBackMemory to read the result after the archive is gone.
    zip_source_keep(pSource);
    zip_t* pZip = zip_open_from_source(pSource, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!pZip)
    {
        // A failed open takes no reference, so both are released here.
        zip_source_free(pSource);
        zip_source_free(pSource);
        const std::string sText = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw WQZipException(sText);
    }
    zip_error_fini(&error);
    impl.BeginSession(pZip);
    impl.m_pMemFile = &memFile;
    impl.m_pMemSource = pSource;
    impl.m_bReadOnly = false;
    impl.m_bCreated = true;
}

void WQZipArchive::Close()
{
    if (!m_pImpl->IsOpen()) return;
    // Called for its exception: in a process that did not begin the session, Close stops here and
    // the session stays open. A reader gets false, which is ignored, and Commit then just ends the
    // session.
    m_pImpl->MayChange();
    m_pImpl->Commit();
}

void WQZipArchive::CloseAfterException()
{
    // There is no process check, so a child can end its copy of a session. On a closed archive
    // this still counts the revision up.
    m_pImpl->Discard();
}

std::string WQZipArchive::TakeOpenWarning()
{
    std::string sWarning;
    // The swap leaves the note empty, so a second call returns nothing. Ending the session clears
    // it too, so the warning has to be taken before Close.
    sWarning.swap(m_pImpl->m_notes.sWarning);
    return sWarning;
}

bool WQZipArchive::IsClosed() const
{
    return !m_pImpl->IsOpen();
}

int WQZipArchive::GetCount() const
{
    // A closed archive counts 0, as EndSession clears the list.
    return static_cast<int>(m_pImpl->m_aLive.size());
}

uint64_t WQZipArchive::GetRevision() const
{
    return m_pImpl->m_uiRevision;
}

bool WQZipArchive::GetFileInfo(int iIndex, WQZipEntryInfo& info) const
{
    const Impl& impl = *m_pImpl;
    if (!impl.IsOpen() || iIndex < 0 || static_cast<size_t>(iIndex) >= impl.m_aLive.size()) return false;
    impl.FillInfo(impl.m_aLive[static_cast<size_t>(iIndex)], info);
    return true;
}

int WQZipArchive::FindFile(const std::string& sName) const
{
    return m_pImpl->Find(sName);
}

std::string WQZipArchive::GetFolderPart(const std::string& sName)
{
    // For "/a/b/c.txt" the last separator is at 4, the first other character at 1 and the last one
    // before the separator at 3, which leaves "a/b". For "/c.txt" nothing but separators comes
    // before the name, so uiEnd is npos and the result is empty. "dir/" gives "dir".
    size_t uiLast = sName.find_last_of("/\\");
    if (uiLast == std::string::npos) return std::string();
    size_t uiBegin = sName.find_first_not_of("/\\");
    size_t uiEnd = sName.find_last_not_of("/\\", uiLast);
    if (uiBegin == std::string::npos || uiEnd == std::string::npos || uiEnd < uiBegin) return std::string();
    return ToReportedName(sName.substr(uiBegin, uiEnd - uiBegin + 1));
}

namespace {

// A new malloc'ed buffer per entry, handed to the memory file once it is filled.
class MemFileTarget : public WQZipExtractTarget
{
public:
    // Keeps the buffer, and the bytes in it, when the size fits the room that was asked for with
    // slack. After 1000 bytes with 64 of slack, a request for 1050 is still met by the same
    // buffer.
    void* Reserve(size_t uiSize) override
    {
        // The room kept from an inflation in place is used again.
        if (m_buffer.m_pData && uiSize > 0 && uiSize <= m_uiRoom)
        {
            m_uiSize = uiSize;
            return m_buffer.m_pData;
        }
        return ReserveWithSlack(uiSize, 0);
    }
    void* ReserveWithSlack(size_t uiSize, size_t uiSlack) override
    {
        // The old buffer goes before the new one is allocated, so that two are not held at once.
        // The sizes are cleared with it, which leaves the target empty if malloc fails.
        std::free(m_buffer.Release());
        m_uiSize = m_uiRoom = 0;
        if (uiSize == 0) return nullptr;
        m_buffer.m_pData = static_cast<unsigned char*>(std::malloc(uiSize + uiSlack));
        if (!m_buffer.m_pData) WQZipThrowError(ZIP_ER_MEMORY);
        m_uiSize = uiSize;
        m_uiRoom = uiSize + uiSlack;
        return m_buffer.m_pData;
    }
    size_t GetSize() const { return m_buffer.m_pData ? m_uiSize : 0; }
    unsigned char* Release() { return m_buffer.Release(); }

private:
    MallocBuffer m_buffer;
    size_t m_uiSize = 0;
    size_t m_uiRoom = 0;
};

}  // namespace

bool WQZipArchive::ExtractFile(int iIndex, WQZipMemFile& target)
{
    // The entry is extracted into a separate buffer, so the memory file keeps its contents when
    // this returns false or throws.
    MemFileTarget buffer;
    if (!ExtractFile(iIndex, static_cast<WQZipExtractTarget&>(buffer))) return false;
    // Read before Release gives up the pointer that GetSize tests.
    const size_t uiSize = buffer.GetSize();
    target.Adopt(buffer.Release(), uiSize);
    return true;
}

bool WQZipArchive::ExtractFile(int iIndex, WQZipExtractTarget& target)
{
    Impl& impl = *m_pImpl;
    if (!impl.IsOpen() || iIndex < 0 || static_cast<size_t>(iIndex) >= impl.m_aLive.size()) return false;
    zip_uint64_t uiIndex = impl.m_aLive[static_cast<size_t>(iIndex)];
    // A pending entry is not in the opened archive yet, so its bytes come from its own record.
    if (const WQZipPendingEntry* pEntry = impl.PendingAt(uiIndex))
        impl.ExtractPending(*pEntry, target);
    else
        impl.ExtractCommitted(uiIndex, target);
    return true;
}

bool WQZipArchive::PasswordFits(int iIndex)
{
    Impl& impl = *m_pImpl;
    if (!impl.IsOpen() || iIndex < 0 || static_cast<size_t>(iIndex) >= impl.m_aLive.size()) return false;
    const zip_uint64_t uiIndex = impl.m_aLive[static_cast<size_t>(iIndex)];
    // An entry added in this session counts as readable without a test.
    if (impl.PendingAt(uiIndex)) return true;
    zip_stat_t st;
    try
    {
        impl.StatEntry(uiIndex, &st);
    }
    catch (const WQZipException&)
    {
        return false;
    }
    const int iAes = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) ? WQZipAesCipher::StrengthOf(st.encryption_method) : 0;
    if (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method == ZIP_EM_NONE) return true;
    // What can be tested is the check value stored with AES. Traditional encryption gives false
    // whatever the password, as does having no password.
    if (!iAes || impl.m_sPassword.empty()) return false;
    try
    {
        EntryReader reader(nullptr);
        // Opening goes as far as the password check without inflating the entry. A failure to read
        // gives false as well.
        impl.OpenAes(reader, uiIndex, iAes);
        return true;
    }
    catch (const WQZipException&)
    {
        return false;
    }
}

bool WQZipArchive::AddNewFile(const WQZipMemFile& source, const std::string& sName, int iLevel)
{
    Impl& impl = *m_pImpl;
    // MayChange stands first, so an inherited session throws even when the level or name is bad.
    if (!impl.MayChange() || !IsValidLevel(iLevel) || sName.size() > MAX_NAME_BYTES) return false;
    impl.AddEntry(static_cast<const unsigned char*>(source.GetData()), source.GetLength(), sName, iLevel);
    return true;
}

bool WQZipArchive::RemoveFile(int iIndex)
{
    Impl& impl = *m_pImpl;
    if (!impl.MayChange() || iIndex < 0 || static_cast<size_t>(iIndex) >= impl.m_aLive.size()) return false;
    impl.RemoveAt(static_cast<size_t>(iIndex));
    return true;
}

bool WQZipArchive::OpenNewFile(const std::string& sName, int iLevel)
{
    Impl& impl = *m_pImpl;
    if (!impl.MayChange() || impl.m_bStreamOpen || !IsValidLevel(iLevel) || sName.size() > MAX_NAME_BYTES)
        return false;
    impl.m_bStreamOpen = true;
    impl.m_sStreamName = sName;
    impl.m_iStreamLevel = iLevel;
    // Drops what an earlier stream collected, so the new entry starts at its first byte.
    std::free(impl.m_streamData.Detach());
    return true;
}

bool WQZipArchive::WriteNewFile(const void* pData, size_t uiLength)
{
    Impl& impl = *m_pImpl;
    if (!impl.m_bStreamOpen || (!pData && uiLength > 0)) return false;
    impl.m_streamData.Write(pData, uiLength);
    return true;
}

bool WQZipArchive::CloseNewFile()
{
    Impl& impl = *m_pImpl;
    if (!impl.m_bStreamOpen) return false;
    // Cleared before anything can fail, so the stream is over in any case and another can be
    // opened.
    impl.m_bStreamOpen = false;
    // Frees the collected bytes on each way out, and not before AddEntry has finished reading
    // them.
    struct Release
    {
        WQZipMemFile& m_data;
        ~Release() { std::free(m_data.Detach()); }
    } release{impl.m_streamData};
    // Checked again because the process may have forked since OpenNewFile.
    if (!impl.MayChange()) return false;
    impl.AddEntry(static_cast<const unsigned char*>(impl.m_streamData.GetData()), impl.m_streamData.GetLength(),
                  impl.m_sStreamName, impl.m_iStreamLevel);
    return true;
}

bool WQZipArchive::SetEncryptionMethod(EncryptionMethod eMethod)
{
    if (eMethod == ENCRYPTION_AES256)
    {
        // Depends on how libzip was built. When it cannot encrypt with AES-256, the method set
        // before stays.
        if (!zip_encryption_method_supported(ZIP_EM_AES_256, 1)) return false;
    }
    else if (eMethod != ENCRYPTION_NONE)
    {
        return false;
    }
    m_pImpl->m_eEncryption = eMethod;
    return true;
}

bool WQZipArchive::SetPassword(const std::string& sPassword)
{
    Impl& impl = *m_pImpl;
    // libzip takes the password as a C string and would stop at a zero byte, so such a password is
    // refused rather than cut short.
    if (sPassword.find('\0') != std::string::npos) return false;
    // The open archive is told first. If it refuses, the member keeps the old password and the two
    // still agree.
    if (impl.m_pZip && zip_set_default_password(impl.m_pZip, sPassword.empty() ? nullptr : sPassword.c_str()) < 0)
        return false;
    impl.m_sPassword = sPassword;
    return true;
}

std::string WQZipArchive::GetPassword() const
{
    return m_pImpl->m_sPassword;
}
