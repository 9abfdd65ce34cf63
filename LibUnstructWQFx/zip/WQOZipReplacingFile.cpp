#include "WQOZipReplacingFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const char* const WQZIP_PARTIAL_MARKER = ".wqfx-partial-";
const unsigned char WQZIP_EMPTY_ARCHIVE[22] = {0x50, 0x4b, 0x05, 0x06};

namespace {
// The archive library writes in small slices; collect them before they go to the file.
const size_t WRITE_BUFFER = 1024 * 1024;

std::string DirectoryOf(const std::string& sPath)
{
    size_t uiSlash = sPath.find_last_of('/');
    if (uiSlash == std::string::npos) return ".";
    if (uiSlash == 0) return "/";
    return sPath.substr(0, uiSlash);
}

std::string BaseNameOf(const std::string& sPath)
{
    size_t uiSlash = sPath.find_last_of('/');
    return uiSlash == std::string::npos ? sPath : sPath.substr(uiSlash + 1);
}

// A name in the folder for the new file, made of the target's name and the marker.
std::string PartialName(const std::string& sPath)
{
    thread_local std::mt19937_64 s_random(std::random_device{}() ^ static_cast<uint64_t>(::getpid()));
    static const char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string sName = DirectoryOf(sPath) + "/." + BaseNameOf(sPath) + WQZIP_PARTIAL_MARKER;
    uint64_t uiBits = s_random();
    for (int i = 0; i < 10; ++i, uiBits /= 36) sName += DIGITS[uiBits % 36];
    return sName;
}

bool WriteAll(int iFd, const unsigned char* pData, size_t uiLength, uint64_t uiOffset)
{
    while (uiLength > 0)
    {
        ssize_t iWritten = ::pwrite(iFd, pData, uiLength, static_cast<off_t>(uiOffset));
        if (iWritten < 0)
        {
            if (errno == EINTR) continue;
            return false;
        }
        pData += iWritten;
        uiLength -= static_cast<size_t>(iWritten);
        uiOffset += static_cast<uint64_t>(iWritten);
    }
    return true;
}

enum class LockResult
{
    LOCKED,
    UNSUPPORTED,  // the file system keeps no such locks: a single writer goes on without
    HELD          // another session holds it
};

LockResult LockForSession(int iFd)
{
    int iResult;
    do
        iResult = ::flock(iFd, LOCK_EX | LOCK_NB);
    while (iResult != 0 && errno == EINTR);
    if (iResult == 0) return LockResult::LOCKED;
    return errno == EWOULDBLOCK ? LockResult::HELD : LockResult::UNSUPPORTED;
}

// Whether the path still names the file open as iFd: a writer that committed meanwhile put a
// new file in its place, whose lock is the one that counts.
bool StillNamed(int iFd, const std::string& sPath)
{
    struct stat stOpen, stNamed;
    return ::fstat(iFd, &stOpen) == 0 && ::stat(sPath.c_str(), &stNamed) == 0 && stOpen.st_dev == stNamed.st_dev &&
           stOpen.st_ino == stNamed.st_ino;
}

struct ReplacingFile
{
    std::string m_sPath;
    zip_error_t m_error;

    // The file as it was; -1 when it is not read.
    int m_iReadFd = -1;
    uint64_t m_uiReadSize = 0;
    uint64_t m_uiReadPosition = 0;
    time_t m_tModified = 0;
    bool m_bHadMode = false;
    mode_t m_mode = 0;
    // The file as it was, held open for the session's lock when it is not read; -1 when none.
    int m_iLockFd = -1;
    // There was no file at the open: the commit must not replace one another writer made since.
    bool m_bNoReplace = false;

    // The new archive: unnamed, or named m_sPartialPath while it is written.
    int m_iWriteFd = -1;
    std::string m_sPartialPath;
    uint64_t m_uiWritePosition = 0;
    uint64_t m_uiWriteEnd = 0;
    std::vector<unsigned char> m_aBuffer;
    uint64_t m_uiBufferStart = 0;

    ~ReplacingFile()
    {
        DropNewFile();
        if (m_iReadFd >= 0) ::close(m_iReadFd);
        if (m_iLockFd >= 0) ::close(m_iLockFd);
        zip_error_fini(&m_error);
    }

    int Fail(int iZipError, int iSystemError)
    {
        zip_error_set(&m_error, iZipError, iSystemError);
        return -1;
    }

    bool OpenNewFile()
    {
        const std::string sFolder = DirectoryOf(m_sPath);
        int iFd = ::open(sFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (iFd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        {
            // No unnamed files here: a named one, locked so the next open knows it is in use.
            for (int iTry = 0; iTry < 100 && iFd < 0; ++iTry)
            {
                std::string sName = PartialName(m_sPath);
                iFd = ::open(sName.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
                if (iFd >= 0) m_sPartialPath = sName;
                else if (errno != EEXIST) break;
            }
        }
        if (iFd < 0)
        {
            Fail(ZIP_ER_TMPOPEN, errno);
            return false;
        }
        ::flock(iFd, LOCK_EX | LOCK_NB);
        m_iWriteFd = iFd;
        return true;
    }

    void DropNewFile()
    {
        if (m_iWriteFd < 0) return;
        if (!m_sPartialPath.empty()) ::unlink(m_sPartialPath.c_str());
        ::close(m_iWriteFd);
        m_iWriteFd = -1;
        m_sPartialPath.clear();
        m_aBuffer.clear();
    }

    bool Flush()
    {
        if (m_aBuffer.empty()) return true;
        if (!WriteAll(m_iWriteFd, m_aBuffer.data(), m_aBuffer.size(), m_uiBufferStart))
        {
            Fail(ZIP_ER_WRITE, errno);
            return false;
        }
        m_aBuffer.clear();
        return true;
    }

    zip_int64_t Write(const void* pData, zip_uint64_t uiLength)
    {
        const unsigned char* pBytes = static_cast<const unsigned char*>(pData);
        if (!m_aBuffer.empty() && m_uiBufferStart + m_aBuffer.size() != m_uiWritePosition && !Flush()) return -1;
        if (m_aBuffer.empty()) m_uiBufferStart = m_uiWritePosition;
        if (m_aBuffer.size() + uiLength > WRITE_BUFFER)
        {
            if (!Flush()) return -1;
            m_uiBufferStart = m_uiWritePosition;
            if (uiLength >= WRITE_BUFFER)
            {
                if (!WriteAll(m_iWriteFd, pBytes, static_cast<size_t>(uiLength), m_uiWritePosition))
                    return Fail(ZIP_ER_WRITE, errno);
                m_uiWritePosition += uiLength;
                m_uiWriteEnd = std::max(m_uiWriteEnd, m_uiWritePosition);
                return static_cast<zip_int64_t>(uiLength);
            }
        }
        if (m_aBuffer.capacity() < WRITE_BUFFER) m_aBuffer.reserve(WRITE_BUFFER);
        m_aBuffer.insert(m_aBuffer.end(), pBytes, pBytes + uiLength);
        m_uiWritePosition += uiLength;
        m_uiWriteEnd = std::max(m_uiWriteEnd, m_uiWritePosition);
        return static_cast<zip_int64_t>(uiLength);
    }

    bool BeginWrite()
    {
        if (m_iWriteFd < 0 && !OpenNewFile()) return false;
        m_aBuffer.clear();
        if (::ftruncate(m_iWriteFd, 0) != 0)
        {
            Fail(ZIP_ER_WRITE, errno);
            return false;
        }
        m_uiWritePosition = m_uiWriteEnd = 0;
        return true;
    }

    // Gives the new file the target's name in one step.
    bool Commit()
    {
        if (!Flush()) return false;
        if (m_bHadMode) ::fchmod(m_iWriteFd, m_mode);
        std::string sNamed = m_sPartialPath;
        if (sNamed.empty())
        {
            char szLink[64];
            std::snprintf(szLink, sizeof szLink, "/proc/self/fd/%d", m_iWriteFd);
            int iResult = -1;
            for (int iTry = 0; iTry < 100; ++iTry)
            {
                sNamed = PartialName(m_sPath);
                iResult = ::linkat(AT_FDCWD, szLink, AT_FDCWD, sNamed.c_str(), AT_SYMLINK_FOLLOW);
                if (iResult != 0 && errno == ENOENT)
                    iResult = ::linkat(m_iWriteFd, "", AT_FDCWD, sNamed.c_str(), AT_EMPTY_PATH);
                if (iResult == 0 || errno != EEXIST) break;
            }
            if (iResult != 0)
            {
                Fail(ZIP_ER_RENAME, errno);
                return false;
            }
        }
        if (Rename(sNamed) != 0)
        {
            const int iError = errno;
            ::unlink(sNamed.c_str());
            Fail(ZIP_ER_RENAME, iError);
            return false;
        }
        m_sPartialPath.clear();
        ::close(m_iWriteFd);
        m_iWriteFd = -1;
        m_aBuffer.clear();
        return true;
    }

    int Rename(const std::string& sNamed) const
    {
        if (m_bNoReplace)
        {
            const int iResult = ::renameat2(AT_FDCWD, sNamed.c_str(), AT_FDCWD, m_sPath.c_str(), RENAME_NOREPLACE);
            if (iResult == 0 || (errno != EINVAL && errno != ENOSYS)) return iResult;
        }
        return ::rename(sNamed.c_str(), m_sPath.c_str());
    }

    // Opens the file as it is now and takes the session's lock on it; false with the error set
    // when another session holds it or it cannot be opened. bMustExist false: a missing file is
    // no error (nothing to lock then).
    bool OpenLocked(bool bMustExist, int* piFd)
    {
        for (int iTry = 0; iTry < 100; ++iTry)
        {
            int iFd = ::open(m_sPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (iFd < 0)
            {
                if (bMustExist)
                {
                    Fail(errno == ENOENT ? ZIP_ER_NOENT : ZIP_ER_OPEN, errno);
                    return false;
                }
                // A create may replace a file it cannot read: it just has nothing to lock.
                m_bNoReplace = errno == ENOENT;
                return true;
            }
            const LockResult eLock = LockForSession(iFd);
            if (eLock == LockResult::HELD)
            {
                ::close(iFd);
                Fail(ZIP_ER_INUSE, 0);
                return false;
            }
            if (eLock == LockResult::UNSUPPORTED || StillNamed(iFd, m_sPath))
            {
                *piFd = iFd;
                return true;
            }
            ::close(iFd);
        }
        Fail(ZIP_ER_INUSE, 0);
        return false;
    }

    zip_int64_t Seek(uint64_t* puiPosition, uint64_t uiLength, void* pArgs, zip_uint64_t uiArgsLength)
    {
        zip_int64_t iNew = zip_source_seek_compute_offset(*puiPosition, uiLength, pArgs, uiArgsLength, &m_error);
        if (iNew < 0) return -1;
        *puiPosition = static_cast<uint64_t>(iNew);
        return 0;
    }

    zip_int64_t Callback(void* pData, zip_uint64_t uiLength, zip_source_cmd_t eCommand)
    {
        switch (eCommand)
        {
        case ZIP_SOURCE_OPEN:
            if (m_iReadFd < 0) return Fail(ZIP_ER_READ, ENOENT);
            m_uiReadPosition = 0;
            return 0;

        case ZIP_SOURCE_READ:
        {
            uint64_t uiCount = std::min<uint64_t>(uiLength, m_uiReadSize - std::min(m_uiReadSize, m_uiReadPosition));
            size_t uiDone = 0;
            while (uiDone < uiCount)
            {
                ssize_t iRead = ::pread(m_iReadFd, static_cast<unsigned char*>(pData) + uiDone, uiCount - uiDone,
                                        static_cast<off_t>(m_uiReadPosition + uiDone));
                if (iRead < 0)
                {
                    if (errno == EINTR) continue;
                    return Fail(ZIP_ER_READ, errno);
                }
                if (iRead == 0) break;
                uiDone += static_cast<size_t>(iRead);
            }
            m_uiReadPosition += uiDone;
            return static_cast<zip_int64_t>(uiDone);
        }

        case ZIP_SOURCE_CLOSE:
            return 0;

        case ZIP_SOURCE_STAT:
        {
            zip_stat_t* pStat = ZIP_SOURCE_GET_ARGS(zip_stat_t, pData, uiLength, &m_error);
            if (!pStat) return -1;
            if (m_iReadFd < 0) return Fail(ZIP_ER_READ, ENOENT);
            zip_stat_init(pStat);
            pStat->size = m_uiReadSize;
            pStat->mtime = m_tModified;
            pStat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }

        case ZIP_SOURCE_SEEK:
            return Seek(&m_uiReadPosition, m_uiReadSize, pData, uiLength);

        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(m_uiReadPosition);

        case ZIP_SOURCE_BEGIN_WRITE:
            return BeginWrite() ? 0 : -1;

        case ZIP_SOURCE_WRITE:
            return Write(pData, uiLength);

        case ZIP_SOURCE_SEEK_WRITE:
            return Seek(&m_uiWritePosition, m_uiWriteEnd, pData, uiLength);

        case ZIP_SOURCE_TELL_WRITE:
            return static_cast<zip_int64_t>(m_uiWritePosition);

        case ZIP_SOURCE_COMMIT_WRITE:
            return Commit() ? 0 : -1;

        case ZIP_SOURCE_ROLLBACK_WRITE:
            DropNewFile();
            return 0;

        case ZIP_SOURCE_REMOVE:
            // An archive left without entries stays a valid, empty archive.
            if (!BeginWrite() || Write(WQZIP_EMPTY_ARCHIVE, sizeof WQZIP_EMPTY_ARCHIVE) < 0 || !Commit())
            {
                DropNewFile();
                return -1;
            }
            return 0;

        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&m_error, pData, uiLength);

        case ZIP_SOURCE_FREE:
            delete this;
            return 0;

        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;

        default:
            return Fail(ZIP_ER_OPNOTSUPP, 0);
        }
    }
};

zip_int64_t ReplacingFileCallback(void* pUserData, void* pData, zip_uint64_t uiLength, zip_source_cmd_t eCommand)
{
    return static_cast<ReplacingFile*>(pUserData)->Callback(pData, uiLength, eCommand);
}

}  // namespace

zip_source_t* WQZipCreateReplacingSource(const std::string& sPath, bool bReadExisting, zip_error_t* pError)
{
    ReplacingFile* pFile = new ReplacingFile;
    zip_error_init(&pFile->m_error);
    pFile->m_sPath = sPath;
    auto fail = [&](int iZipError, int iSystemError) -> zip_source_t* {
        zip_error_set(pError, iZipError, iSystemError);
        delete pFile;
        return nullptr;
    };

    struct stat st;
    if (::stat(sPath.c_str(), &st) == 0)
    {
        if (S_ISDIR(st.st_mode)) return fail(ZIP_ER_OPEN, EISDIR);
        pFile->m_bHadMode = true;
        pFile->m_mode = st.st_mode & 07777;
    }
    if (bReadExisting)
    {
        if (!pFile->OpenLocked(true, &pFile->m_iReadFd))
            return fail(zip_error_code_zip(&pFile->m_error), zip_error_code_system(&pFile->m_error));
        const int iFd = pFile->m_iReadFd;
        if (::fstat(iFd, &st) != 0) return fail(ZIP_ER_READ, errno);
        pFile->m_uiReadSize = static_cast<uint64_t>(st.st_size);
        pFile->m_tModified = st.st_mtime;
    }
    else if (!pFile->OpenLocked(false, &pFile->m_iLockFd))
        return fail(zip_error_code_zip(&pFile->m_error), zip_error_code_system(&pFile->m_error));
    if (!bReadExisting && !pFile->OpenNewFile())
    {
        // Reported as the file itself not opening: its folder cannot take it.
        const int iSystem = zip_error_code_system(&pFile->m_error);
        return fail(ZIP_ER_OPEN, iSystem);
    }

    zip_source_t* pSource = zip_source_function_create(ReplacingFileCallback, pFile, pError);
    if (!pSource)
    {
        delete pFile;
        return nullptr;
    }
    return pSource;
}

void WQZipRemoveStalePartials(const std::string& sPath)
{
    const std::string sFolder = DirectoryOf(sPath);
    DIR* pDir = ::opendir(sFolder.c_str());
    if (!pDir) return;
    while (dirent* pEntry = ::readdir(pDir))
    {
        const char* szName = pEntry->d_name;
        if (szName[0] != '.' || !std::strstr(szName, WQZIP_PARTIAL_MARKER)) continue;
        const std::string sFile = sFolder + "/" + szName;
        int iFd = ::open(sFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (iFd < 0) continue;
        // A writer holds its lock until the file has its final name.
        struct stat stOpen, stNamed;
        if (::flock(iFd, LOCK_EX | LOCK_NB) == 0 && ::fstat(iFd, &stOpen) == 0 && S_ISREG(stOpen.st_mode) &&
            ::lstat(sFile.c_str(), &stNamed) == 0 && stNamed.st_dev == stOpen.st_dev && stNamed.st_ino == stOpen.st_ino)
            ::unlink(sFile.c_str());
        ::close(iFd);
    }
    ::closedir(pDir);
}

std::string WQZipResolveLinks(const std::string& sPath)
{
    std::string sResolved = sPath;
    // As many links as the system itself follows in one path.
    for (int iLink = 0; iLink < 40; ++iLink)
    {
        struct stat st;
        if (::lstat(sResolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::vector<char> aTarget(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t iLength = ::readlink(sResolved.c_str(), aTarget.data(), aTarget.size());
        if (iLength <= 0 || static_cast<size_t>(iLength) >= aTarget.size()) break;
        const std::string sTarget(aTarget.data(), static_cast<size_t>(iLength));
        sResolved = sTarget[0] == '/' ? sTarget : DirectoryOf(sResolved) + "/" + sTarget;
    }
    return sResolved;
}
