#include "WQOZipReplacingFile.h"

#include "WQOZipDurableReplace.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// The file a path names once symbolic links in its last component are followed; the path itself
// when it is no link. A link to a file that does not exist yet names that file. A path still
// naming a link afterwards is a loop (or a chain longer than the system follows).
std::string ResolveLinks(const std::string& sPath)
{
    std::string sResolved = sPath;
    for (int iLink = 0; iLink < 40; ++iLink)
    {
        struct stat st;
        if (::lstat(sResolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::vector<char> aTarget(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t iLength = ::readlink(sResolved.c_str(), aTarget.data(), aTarget.size());
        if (iLength <= 0 || static_cast<size_t>(iLength) >= aTarget.size()) break;
        const std::string sTarget(aTarget.data(), static_cast<size_t>(iLength));
        sResolved = sTarget[0] == '/' ? sTarget : WQZipFolderOf(sResolved) + "/" + sTarget;
    }
    return sResolved;
}

// One writing session on a file: its lock, the file as it was, and its new file. The one way a
// session's bytes reach the new file, the file's name or its lock: in a child forked meanwhile
// it reads, and refuses everything else.
struct ReplacingFile final
{
    // The file as the caller named it, for messages, and the file itself once links are followed.
    const std::string m_sNamedPath;
    const std::string m_sPath;
    zip_error_t m_error;
    const WQZipFailure m_failure;

    WQZipSessionLock m_lock;
    // The file as it was is read through the lock's descriptor.
    bool m_bRead = false;
    uint64_t m_uiReadSize = 0;
    time_t m_tModified = 0;
    WQZipNewFile m_newFile;

    ReplacingFile(const std::string& sNamedPath, WQZipSessionNotes* pNotes)
        : m_sNamedPath(sNamedPath),
          m_sPath(ResolveLinks(sNamedPath)),
          m_failure{&m_error, pNotes},
          m_lock(m_sNamedPath, m_sPath, m_failure),
          m_newFile(m_sNamedPath, m_sPath, m_failure)
    {
        zip_error_init(&m_error);
    }

    ~ReplacingFile()
    {
        m_newFile.Drop();
        zip_error_fini(&m_error);
    }

    static ReplacingFile& Of(void* pFile) { return *static_cast<ReplacingFile*>(pFile); }

    static bool Stat(void* pFile, uint64_t* puiSize, time_t* ptModified)
    {
        ReplacingFile& file = Of(pFile);
        if (!file.m_bRead)
        {
            file.m_failure.Fail(ZIP_ER_READ, ENOENT);
            return false;
        }
        *puiSize = file.m_uiReadSize;
        *ptModified = file.m_tModified;
        return true;
    }

    static int64_t Read(void* pFile, void* pData, uint64_t uiLength, uint64_t uiOffset)
    {
        ReplacingFile& file = Of(pFile);
        size_t uiDone = 0;
        while (uiDone < uiLength)
        {
            ssize_t iRead = WQZipSystem().pPread(file.m_lock.Fd(), static_cast<unsigned char*>(pData) + uiDone,
                                                 uiLength - uiDone, static_cast<off_t>(uiOffset + uiDone));
            if (iRead < 0)
            {
                if (errno == EINTR) continue;
                // The archive library's layers above may say only that the data ended early.
                const int iError = errno;
                return file.m_failure.FailWith(ZIP_ER_READ, iError,
                                               "Reading '" + file.m_sNamedPath + "' failed: " + WQZipSystemText(iError) +
                                                   ".");
            }
            if (iRead == 0) break;
            uiDone += static_cast<size_t>(iRead);
        }
        return static_cast<int64_t>(uiDone);
    }

    static bool BeginWrite(void* pFile)
    {
        ReplacingFile& file = Of(pFile);
        return file.m_newFile.Restart();
    }

    static int64_t Write(void* pFile, const void* pData, uint64_t uiLength, uint64_t uiOffset)
    {
        return Of(pFile).m_newFile.Write(pData, uiLength, uiOffset);
    }

    static bool CommitWrite(void* pFile)
    {
        ReplacingFile& file = Of(pFile);
        return file.m_newFile.Commit(file.m_lock.Fd(), file.m_lock.FoundNoFile());
    }

    static void RollbackWrite(void* pFile) { Of(pFile).m_newFile.Drop(); }

    static void Free(void* pFile) { delete &Of(pFile); }
};

const WQZipFileOperations REPLACING_FILE = {ReplacingFile::Stat,        ReplacingFile::Read,
                                            ReplacingFile::BeginWrite,  ReplacingFile::Write,
                                            ReplacingFile::CommitWrite, ReplacingFile::RollbackWrite,
                                            ReplacingFile::Free};
}  // namespace

zip_source_t* WQZipCreateReplacingSource(const std::string& sPath, bool bReadExisting, WQZipSessionNotes* pNotes,
                                         zip_error_t* pError)
{
    ReplacingFile* pFile = new ReplacingFile(sPath, pNotes);
    auto fail = [&](int iZipError, int iSystemError) -> zip_source_t* {
        zip_error_set(pError, iZipError, iSystemError);
        delete pFile;
        return nullptr;
    };
    auto failWith = [&](int iZipError, int iSystemError, std::string sMessage) -> zip_source_t* {
        if (pNotes) pNotes->sError = std::move(sMessage);
        return fail(iZipError, iSystemError);
    };
    auto failAsFile = [&]() {
        return fail(zip_error_code_zip(&pFile->m_error), zip_error_code_system(&pFile->m_error));
    };

    // Nothing but a regular file is replaced: a device, a FIFO or a socket would lose its node.
    struct stat st;
    if (::lstat(pFile->m_sPath.c_str(), &st) == 0)
    {
        if (!S_ISREG(st.st_mode))
            return failWith(ZIP_ER_OPEN, 0, WQZipNotReplaceable(sPath, pFile->m_sPath, WQZipKindOf(st.st_mode)));
    }
    else if (errno == ELOOP)
        return failWith(ZIP_ER_OPEN, ELOOP, WQZipNotReplaceable(sPath, pFile->m_sPath, "a loop of symbolic links"));

    if (!pFile->m_lock.Acquire(bReadExisting)) return failAsFile();
    if (bReadExisting)
    {
        if (::fstat(pFile->m_lock.Fd(), &st) != 0) return fail(ZIP_ER_READ, errno);
        pFile->m_bRead = true;
        pFile->m_uiReadSize = static_cast<uint64_t>(st.st_size);
        pFile->m_tModified = st.st_mtime;
    }
    // Reported as the file itself not opening: its folder cannot take it.
    else if (!pFile->m_newFile.Create())
        return fail(ZIP_ER_OPEN, zip_error_code_system(&pFile->m_error));

    zip_source_t* pSource = WQZipCreateFileSource(REPLACING_FILE, pFile, &pFile->m_error, pError);
    if (!pSource) delete pFile;
    return pSource;
}

void WQZipSweepLeftovers(const std::string& sPath)
{
    zip_error_t error;
    zip_error_init(&error);
    {
        WQZipSessionLock lock(sPath, ResolveLinks(sPath), WQZipFailure{&error, nullptr});
        lock.Acquire(false);
    }
    zip_error_fini(&error);
}

namespace {
// The file of a read-only session, read at explicit offsets: two threads, or parent and child
// after a fork, each read at their own positions, never through a shared file offset.
struct ReadingFile
{
    const std::string m_sPath;
    zip_error_t m_error;
    const WQZipFailure m_failure;
    int m_iFd;
    uint64_t m_uiSize = 0;
    time_t m_tModified = 0;

    ReadingFile(const std::string& sPath, int iFd, WQZipSessionNotes* pNotes)
        : m_sPath(sPath), m_failure{&m_error, pNotes}, m_iFd(iFd)
    {
        zip_error_init(&m_error);
    }
    ~ReadingFile()
    {
        ::close(m_iFd);
        zip_error_fini(&m_error);
    }

    static ReadingFile& Of(void* pFile) { return *static_cast<ReadingFile*>(pFile); }

    static bool Stat(void* pFile, uint64_t* puiSize, time_t* ptModified)
    {
        *puiSize = Of(pFile).m_uiSize;
        *ptModified = Of(pFile).m_tModified;
        return true;
    }

    static int64_t Read(void* pFile, void* pData, uint64_t uiLength, uint64_t uiOffset)
    {
        ReadingFile& file = Of(pFile);
        size_t uiDone = 0;
        while (uiDone < uiLength)
        {
            const ssize_t iRead = WQZipSystem().pPread(file.m_iFd, static_cast<unsigned char*>(pData) + uiDone,
                                                       uiLength - uiDone, static_cast<off_t>(uiOffset + uiDone));
            if (iRead < 0)
            {
                if (errno == EINTR) continue;
                const int iError = errno;
                return file.m_failure.FailWith(ZIP_ER_READ, iError,
                                               "Reading '" + file.m_sPath + "' failed: " + WQZipSystemText(iError) + ".");
            }
            if (iRead == 0) break;
            uiDone += static_cast<size_t>(iRead);
        }
        return static_cast<int64_t>(uiDone);
    }

    static void Free(void* pFile) { delete &Of(pFile); }
};

const WQZipFileOperations READING_FILE = {ReadingFile::Stat, ReadingFile::Read, nullptr, nullptr,
                                          nullptr,           nullptr,           ReadingFile::Free};
}  // namespace

zip_source_t* WQZipCreateReadingSource(const std::string& sPath, WQZipSessionNotes* pNotes, zip_error_t* pError)
{
    // Non-blocking: a FIFO does not hang the open.
    const int iFd = WQZipOpen(sPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (iFd < 0)
    {
        const int iError = errno;
        if (iError == ELOOP && pNotes) pNotes->sError = "Cannot read '" + sPath + "': it is a loop of symbolic links.";
        zip_error_set(pError, iError == ENOENT ? ZIP_ER_NOENT : ZIP_ER_OPEN, iError);
        return nullptr;
    }
    const int iFlags = ::fcntl(iFd, F_GETFL);
    if (iFlags >= 0) ::fcntl(iFd, F_SETFL, iFlags & ~O_NONBLOCK);
    // The size comes from the open file, never the name, and stays what it was at the open.
    struct stat st;
    if (::fstat(iFd, &st) != 0)
    {
        zip_error_set(pError, ZIP_ER_OPEN, errno);
        ::close(iFd);
        return nullptr;
    }
    ReadingFile* pFile = new ReadingFile(sPath, iFd, pNotes);
    pFile->m_uiSize = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    pFile->m_tModified = st.st_mtime;
    zip_source_t* pSource = WQZipCreateFileSource(READING_FILE, pFile, &pFile->m_error, pError);
    if (!pSource) delete pFile;
    return pSource;
}
