#include "WQOZipReplacingFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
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

const char PARTIAL_DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const size_t PARTIAL_SUFFIX = 10;

// How the names of sPath's new files begin, inside its folder.
std::string PartialPrefix(const std::string& sPath)
{
    return "." + BaseNameOf(sPath) + WQZIP_PARTIAL_MARKER;
}

// A name in the folder for the new file, made of the target's name, the marker and a random suffix.
std::string PartialName(const std::string& sPath)
{
    thread_local std::mt19937_64 s_random(std::random_device{}() ^ static_cast<uint64_t>(::getpid()));
    std::string sName = DirectoryOf(sPath) + "/" + PartialPrefix(sPath);
    uint64_t uiBits = s_random();
    for (size_t i = 0; i < PARTIAL_SUFFIX; ++i, uiBits /= 36) sName += PARTIAL_DIGITS[uiBits % 36];
    return sName;
}

// Whether szName is a name PartialName gives for the target whose names begin with sPrefix.
bool IsPartialName(const char* szName, const std::string& sPrefix)
{
    const size_t uiLength = std::strlen(szName);
    return uiLength == sPrefix.size() + PARTIAL_SUFFIX && sPrefix.compare(0, sPrefix.size(), szName, sPrefix.size()) == 0 &&
           std::strspn(szName + sPrefix.size(), PARTIAL_DIGITS) == PARTIAL_SUFFIX;
}

// Whether sPath (not followed when a link) names the file open as iFd.
bool NamesFile(const std::string& sPath, int iFd)
{
    struct stat stOpen, stNamed;
    return ::fstat(iFd, &stOpen) == 0 && ::lstat(sPath.c_str(), &stNamed) == 0 && stOpen.st_dev == stNamed.st_dev &&
           stOpen.st_ino == stNamed.st_ino;
}

bool WriteAll(int iFd, const unsigned char* pData, size_t uiLength, uint64_t uiOffset)
{
    while (uiLength > 0)
    {
        ssize_t iWritten = WQZipSystem().pPwrite(iFd, pData, uiLength, static_cast<off_t>(uiOffset));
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

int SystemOpen(const char* szPath, int iFlags, mode_t mode)
{
    return ::open(szPath, iFlags, mode);
}

WQZipSystemCalls s_system = {SystemOpen, ::flock, ::fsync, ::ftruncate, ::fchmod, ::pread, ::pwrite, ::renameat2};

// A call a signal interrupted did nothing: it is made again.
int OpenFile(const std::string& sPath, int iFlags, mode_t mode = 0)
{
    int iFd;
    do
        iFd = s_system.pOpen(sPath.c_str(), iFlags, mode);
    while (iFd < 0 && errno == EINTR);
    return iFd;
}

int SyncFile(int iFd)
{
    int iResult;
    do
        iResult = s_system.pFsync(iFd);
    while (iResult != 0 && errno == EINTR);
    return iResult;
}

int TruncateFile(int iFd)
{
    int iResult;
    do
        iResult = s_system.pFtruncate(iFd, 0);
    while (iResult != 0 && errno == EINTR);
    return iResult;
}

std::string SystemText(int iError)
{
    return std::strerror(iError);
}

// What a file that is not regular is, for a message.
const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISLNK(mode)) return "a loop of symbolic links";
    return "not a regular file";
}

std::string NotReplaceable(const std::string& sPath, const std::string& sTarget, const char* szKind)
{
    std::string sText = "Cannot write '" + sPath + "': it ";
    if (sTarget != sPath) sText += "leads to '" + sTarget + "', which ";
    return sText + "is " + szKind + ", and only a regular file is replaced.";
}

enum class LockState
{
    LOCKED,
    UNSUPPORTED,  // the file system keeps no such locks: a single writer goes on without
    HELD,         // another session holds it
    FAILED        // any other error: the lock cannot be trusted, so the begin is refused
};

struct LockResult
{
    LockState eState;
    int iError;
};

LockResult LockForSession(int iFd)
{
    int iResult;
    do
        iResult = s_system.pFlock(iFd, LOCK_EX | LOCK_NB);
    while (iResult != 0 && errno == EINTR);
    if (iResult == 0) return {LockState::LOCKED, 0};
    const int iError = errno;
    if (iError == EWOULDBLOCK) return {LockState::HELD, iError};
    if (iError == ENOLCK || iError == EOPNOTSUPP || iError == ENOSYS) return {LockState::UNSUPPORTED, iError};
    return {LockState::FAILED, iError};
}

// Whether the path still names the file open as iFd: a writer that committed meanwhile put a
// new file in its place, whose lock is the one that counts.
bool StillNamed(int iFd, const std::string& sPath)
{
    struct stat stOpen, stNamed;
    return ::fstat(iFd, &stOpen) == 0 && ::stat(sPath.c_str(), &stNamed) == 0 && stOpen.st_dev == stNamed.st_dev &&
           stOpen.st_ino == stNamed.st_ino;
}

// Opens an existing file for its lock: for writing, since a file system that emulates flock with
// record locks (NFS) grants an exclusive lock only there, or for reading when this process may
// not write the file itself (a local file system locks it all the same).
int OpenForLock(const std::string& sPath)
{
    const int iFlags = O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
    int iFd = OpenFile(sPath, O_RDWR | iFlags);
    if (iFd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY))
        iFd = OpenFile(sPath, O_RDONLY | iFlags);
    return iFd;
}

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
        sResolved = sTarget[0] == '/' ? sTarget : DirectoryOf(sResolved) + "/" + sTarget;
    }
    return sResolved;
}

// Removes the unfinished new files of sPath's dead writers; the caller holds sPath's lock. A writer
// holds the lock of its new file from before the file has a name until it is renamed or removed, so
// one whose lock this process gets has nobody writing it. Other targets' new files are left to
// their own writers: one may be about to become its target, which must never be locked here.
void RemoveStalePartials(const std::string& sPath)
{
    const std::string sFolder = DirectoryOf(sPath);
    const std::string sPrefix = PartialPrefix(sPath);
    DIR* pDir = ::opendir(sFolder.c_str());
    if (!pDir) return;
    while (dirent* pEntry = ::readdir(pDir))
    {
        if (!IsPartialName(pEntry->d_name, sPrefix)) continue;
        const std::string sFile = sFolder + "/" + pEntry->d_name;
        const int iFd = OpenFile(sFile, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (iFd < 0) continue;
        struct stat st;
        if (LockForSession(iFd).eState == LockState::LOCKED && ::fstat(iFd, &st) == 0 && S_ISREG(st.st_mode) &&
            NamesFile(sFile, iFd))
            ::unlink(sFile.c_str());
        ::close(iFd);
    }
    ::closedir(pDir);
}

struct ReplacingFile;

// The writing sessions of this process, for a fork: the child's copies of their descriptors
// would keep the locks, which belong to the open file descriptions, after the parent's sessions
// end. The child lets go of them before fork returns in the parent, which waits for it.
struct Sessions
{
    std::mutex m_mutex;
    std::vector<ReplacingFile*> m_apFiles;
    // The child says through this that it let go; -1 when no session was open at the fork.
    int m_aiDone[2] = {-1, -1};
};

Sessions& AllSessions()
{
    static Sessions* s_pSessions = new Sessions;  // never destroyed: a fork may come at exit
    return *s_pSessions;
}

void BeforeFork()
{
    Sessions& sessions = AllSessions();
    sessions.m_mutex.lock();
    if (!sessions.m_apFiles.empty() && ::pipe2(sessions.m_aiDone, O_CLOEXEC) != 0)
        sessions.m_aiDone[0] = sessions.m_aiDone[1] = -1;
}

void CloseDonePipe(Sessions& sessions)
{
    for (int& iFd : sessions.m_aiDone)
    {
        if (iFd >= 0) ::close(iFd);
        iFd = -1;
    }
}

void AfterForkInParent()
{
    Sessions& sessions = AllSessions();
    if (sessions.m_aiDone[0] >= 0)
    {
        ::close(sessions.m_aiDone[1]);
        sessions.m_aiDone[1] = -1;
        // One byte once the child let go, or the end of the pipe when it ended before.
        char cByte;
        while (::read(sessions.m_aiDone[0], &cByte, 1) < 0 && errno == EINTR)
        {
        }
    }
    CloseDonePipe(sessions);
    sessions.m_mutex.unlock();
}

void AfterForkInChild();

void WatchForks()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] { ::pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild); });
}

// In a forked child: iFd gets a description of its own on the same file, without the lock;
// closed (and -1) when there is none to be had. Only calls that are safe after a fork.
void ReopenWithoutLock(int* piFd)
{
    char szPath[32] = "/proc/self/fd/";
    char szDigits[12];
    int iDigits = 0;
    for (unsigned int uiFd = static_cast<unsigned int>(*piFd); iDigits == 0 || uiFd > 0; uiFd /= 10)
        szDigits[iDigits++] = static_cast<char>('0' + uiFd % 10);
    size_t uiAt = std::strlen(szPath);
    while (iDigits > 0) szPath[uiAt++] = szDigits[--iDigits];
    szPath[uiAt] = '\0';
    const int iNew = ::open(szPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (iNew >= 0 && ::dup3(iNew, *piFd, O_CLOEXEC) >= 0)
    {
        ::close(iNew);
        return;
    }
    if (iNew >= 0) ::close(iNew);
    ::close(*piFd);
    *piFd = -1;
}

struct ReplacingFile
{
    // The file as the caller named it, for messages, and the file itself once links are followed.
    std::string m_sNamedPath;
    std::string m_sPath;
    zip_error_t m_error;
    WQZipSessionNotes* m_pNotes = nullptr;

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
    // This is a forked copy of another process's session: it may read, never write.
    bool m_bForeign = false;

    // The new archive: unnamed, or named m_sPartialPath while it is written.
    int m_iWriteFd = -1;
    std::string m_sPartialPath;
    uint64_t m_uiWritePosition = 0;
    uint64_t m_uiWriteEnd = 0;
    std::vector<unsigned char> m_aBuffer;
    uint64_t m_uiBufferStart = 0;

    ReplacingFile()
    {
        zip_error_init(&m_error);
        WatchForks();
        std::lock_guard<std::mutex> lock(AllSessions().m_mutex);
        AllSessions().m_apFiles.push_back(this);
    }

    ~ReplacingFile()
    {
        {
            std::lock_guard<std::mutex> lock(AllSessions().m_mutex);
            std::vector<ReplacingFile*>& apFiles = AllSessions().m_apFiles;
            apFiles.erase(std::remove(apFiles.begin(), apFiles.end(), this), apFiles.end());
        }
        DropNewFile();
        if (m_iReadFd >= 0) ::close(m_iReadFd);
        if (m_iLockFd >= 0) ::close(m_iLockFd);
        zip_error_fini(&m_error);
    }

    // In the child of a fork: lets go of the lock and of the new file, which stay the parent's.
    void LeaveToParent()
    {
        m_bForeign = true;
        if (m_iReadFd >= 0) ReopenWithoutLock(&m_iReadFd);
        if (m_iLockFd >= 0) ReopenWithoutLock(&m_iLockFd);
        if (m_iWriteFd >= 0) ::close(m_iWriteFd);
        m_iWriteFd = -1;
    }

    int Fail(int iZipError, int iSystemError)
    {
        zip_error_set(&m_error, iZipError, iSystemError);
        return -1;
    }

    int FailWith(int iZipError, int iSystemError, std::string sMessage)
    {
        if (m_pNotes) m_pNotes->sError = std::move(sMessage);
        return Fail(iZipError, iSystemError);
    }

    // The new file, locked before it has a name: unnamed where the file system has such files,
    // else named after the target and claimed by its lock before it is used.
    bool OpenNewFile()
    {
        const std::string sFolder = DirectoryOf(m_sPath);
        int iFd = OpenFile(sFolder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (iFd >= 0)
        {
            m_iWriteFd = iFd;
            const LockResult lock = LockForSession(iFd);
            if (lock.eState == LockState::LOCKED || lock.eState == LockState::UNSUPPORTED) return true;
            DropNewFile();
            return FailToLockNewFile(lock.iError);
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return FailToCreate(errno);
        for (int iTry = 0; iTry < 100; ++iTry)
        {
            const std::string sName = PartialName(m_sPath);
            iFd = OpenFile(sName, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
            if (iFd < 0)
            {
                if (errno == EEXIST) continue;
                return FailToCreate(errno);
            }
            const LockResult lock = LockForSession(iFd);
            if (lock.eState == LockState::FAILED)
            {
                ::unlink(sName.c_str());
                ::close(iFd);
                return FailToLockNewFile(lock.iError);
            }
            // The sweep of another begin may have taken the name between its creation and the
            // lock (it holds the lock and removes the name, or removed it already): then the file
            // is not this session's, and another name is tried. A file system without locks has
            // no sweep that could take it.
            if (lock.eState != LockState::HELD && NamesFile(sName, iFd))
            {
                m_iWriteFd = iFd;
                m_sPartialPath = sName;
                return true;
            }
            ::close(iFd);
        }
        return FailToCreate(EEXIST);
    }

    bool FailToCreate(int iError)
    {
        FailWith(ZIP_ER_TMPOPEN, iError,
                 "Cannot create a file in the folder of '" + m_sNamedPath + "': " + SystemText(iError) + ".");
        return false;
    }

    bool FailToLockNewFile(int iError)
    {
        FailWith(ZIP_ER_TMPOPEN, iError,
                 "Cannot lock the new file for '" + m_sNamedPath + "': " + SystemText(iError) + ".");
        return false;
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

    int FailToWrite(int iError)
    {
        return FailWith(ZIP_ER_WRITE, iError,
                        "Writing the new '" + m_sNamedPath + "' failed: " + SystemText(iError) +
                            "; the file stays as it was.");
    }

    bool Flush()
    {
        if (m_aBuffer.empty()) return true;
        if (!WriteAll(m_iWriteFd, m_aBuffer.data(), m_aBuffer.size(), m_uiBufferStart))
        {
            FailToWrite(errno);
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
                    return FailToWrite(errno);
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
        if (TruncateFile(m_iWriteFd) != 0)
        {
            FailToWrite(errno);
            return false;
        }
        m_uiWritePosition = m_uiWriteEnd = 0;
        return true;
    }

    // Gives the new file the target's name in one step, once its data is on disk, and syncs the
    // folder afterwards so that the name is too.
    bool Commit()
    {
        if (m_pNotes) m_pNotes->sError.clear();
        if (!Flush()) return false;
        // A commit that went on would change who may read the file: it fails, the file as it was.
        if (m_bHadMode && s_system.pFchmod(m_iWriteFd, m_mode) != 0)
        {
            const int iError = errno;
            char szMode[8];
            std::snprintf(szMode, sizeof szMode, "%04o", static_cast<unsigned int>(m_mode));
            FailWith(ZIP_ER_WRITE, iError,
                     "Cannot give the new '" + m_sNamedPath + "' the permissions of the old one (" + szMode +
                         "): " + SystemText(iError) + "; the file stays as it was.");
            return false;
        }
        if (SyncFile(m_iWriteFd) != 0)
        {
            const int iError = errno;
            FailWith(ZIP_ER_WRITE, iError,
                     "Writing '" + m_sNamedPath + "' to disk failed: " + SystemText(iError) + "; the file stays as it was.");
            return false;
        }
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
                const int iError = errno;
                FailWith(ZIP_ER_RENAME, iError,
                         "Cannot give the new '" + m_sNamedPath + "' a name in its folder: " + SystemText(iError) +
                             "; the file stays as it was.");
                return false;
            }
        }
        if (!Rename(sNamed))
        {
            ::unlink(sNamed.c_str());
            return false;
        }
        m_sPartialPath.clear();
        ::close(m_iWriteFd);
        m_iWriteFd = -1;
        m_aBuffer.clear();
        return SyncFolder();
    }

    bool SyncFolder()
    {
        const int iFolder = OpenFile(DirectoryOf(m_sPath), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int iError = iFolder < 0 ? errno : 0;
        if (iFolder >= 0)
        {
            if (SyncFile(iFolder) != 0) iError = errno;
            ::close(iFolder);
        }
        // A file system that cannot sync a folder keeps its names its own way.
        if (iError == 0 || iError == EINVAL) return true;
        FailWith(ZIP_ER_WRITE, iError,
                 "The file '" + m_sNamedPath + "' was replaced, but writing its folder to disk failed: " +
                     SystemText(iError) + "; it may not survive a power loss.");
        return false;
    }

    bool Rename(const std::string& sNamed)
    {
        const char* szFrom = sNamed.c_str();
        const char* szTo = m_sPath.c_str();
        if (!m_bNoReplace)
        {
            if (s_system.pRenameAt2(AT_FDCWD, szFrom, AT_FDCWD, szTo, 0) == 0) return true;
            FailToRename(errno);
            return false;
        }
        if (s_system.pRenameAt2(AT_FDCWD, szFrom, AT_FDCWD, szTo, RENAME_NOREPLACE) == 0) return true;
        int iError = errno;
        if (iError == EINVAL || iError == ENOSYS || iError == EOPNOTSUPP)
        {
            // No rename that refuses to replace: a second name, which never replaces either.
            if (::link(szFrom, szTo) == 0)
            {
                ::unlink(szFrom);
                return true;
            }
            iError = errno;
            if (iError != EEXIST)
            {
                FailWith(ZIP_ER_RENAME, iError,
                         "Cannot give '" + m_sNamedPath + "' its name without the risk of replacing a file another "
                         "session wrote meanwhile: this file system neither renames without replacing nor links (" +
                             SystemText(iError) + ").");
                return false;
            }
        }
        if (iError == EEXIST)
            FailWith(ZIP_ER_EXISTS, iError,
                     "The file '" + m_sNamedPath + "' was written by another session meanwhile; this session did not "
                     "replace it.");
        else
            FailToRename(iError);
        return false;
    }

    void FailToRename(int iError)
    {
        FailWith(ZIP_ER_RENAME, iError,
                 "Cannot rename the new file to '" + m_sNamedPath + "': " + SystemText(iError) +
                     "; the file stays as it was.");
    }

    // Opens the file as it is now and takes the session's lock on it; false with the error set
    // when another session holds it or it cannot be opened. bMustExist false: a missing file is
    // no error (nothing to lock then).
    bool OpenLocked(bool bMustExist, int* piFd)
    {
        for (int iTry = 0; iTry < 100; ++iTry)
        {
            int iFd = OpenForLock(m_sPath);
            if (iFd < 0)
            {
                const int iError = errno;
                if (iError == ELOOP)
                {
                    FailWith(ZIP_ER_OPEN, iError, NotReplaceable(m_sNamedPath, m_sPath, "a symbolic link"));
                    return false;
                }
                if (iError == ENOENT && !bMustExist)
                {
                    // Nothing there to lock: the commit must not replace what another writer makes.
                    m_bNoReplace = true;
                    return true;
                }
                if (iError == ENOENT)
                {
                    Fail(ZIP_ER_NOENT, iError);
                    return false;
                }
                // A file that is there but cannot be locked could be written by another session
                // at the same time.
                FailWith(ZIP_ER_OPEN, iError,
                         "Cannot open '" + m_sNamedPath + "' to lock it for writing: " + SystemText(iError) +
                             "; without the lock another session could write it at the same time.");
                return false;
            }
            // What the name held at the begin may have been swapped meanwhile.
            struct stat st;
            if (::fstat(iFd, &st) != 0)
            {
                const int iError = errno;
                ::close(iFd);
                Fail(ZIP_ER_OPEN, iError);
                return false;
            }
            if (!S_ISREG(st.st_mode))
            {
                ::close(iFd);
                FailWith(ZIP_ER_OPEN, 0, NotReplaceable(m_sNamedPath, m_sPath, KindOf(st.st_mode)));
                return false;
            }
            const LockResult lock = LockForSession(iFd);
            if (lock.eState == LockState::HELD)
            {
                ::close(iFd);
                FailWith(ZIP_ER_INUSE, 0, "The file '" + m_sNamedPath + "' is being written by another session.");
                return false;
            }
            if (lock.eState == LockState::FAILED)
            {
                ::close(iFd);
                FailWith(ZIP_ER_OPEN, lock.iError,
                         "Cannot lock '" + m_sNamedPath + "' for writing: " + SystemText(lock.iError) +
                             "; without the lock another session could write it at the same time.");
                return false;
            }
            if (lock.eState == LockState::UNSUPPORTED)
            {
                if (m_pNotes)
                    m_pNotes->sWarning = "The file system of '" + m_sNamedPath +
                                         "' keeps no locks: this session writes it without one, so it cannot keep "
                                         "another writer out.";
                *piFd = iFd;
                return true;
            }
            if (StillNamed(iFd, m_sPath))
            {
                *piFd = iFd;
                // Under the lock no writer of this file can be renaming a new file to it, so the
                // sweep never locks the file a commit makes.
                RemoveStalePartials(m_sPath);
                return true;
            }
            ::close(iFd);
        }
        FailWith(ZIP_ER_INUSE, 0, "The file '" + m_sNamedPath + "' is being written by another session.");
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
        if (m_bForeign && (eCommand == ZIP_SOURCE_BEGIN_WRITE || eCommand == ZIP_SOURCE_WRITE ||
                           eCommand == ZIP_SOURCE_COMMIT_WRITE || eCommand == ZIP_SOURCE_REMOVE))
            return FailWith(ZIP_ER_INUSE, 0,
                            "The session on '" + m_sNamedPath + "' was begun by the process this one was forked from.");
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
                ssize_t iRead = s_system.pPread(m_iReadFd, static_cast<unsigned char*>(pData) + uiDone,
                                                uiCount - uiDone, static_cast<off_t>(m_uiReadPosition + uiDone));
                if (iRead < 0)
                {
                    if (errno == EINTR) continue;
                    // The archive library's layers above may say only that the data ended early.
                    const int iError = errno;
                    return FailWith(ZIP_ER_READ, iError,
                                    "Reading '" + m_sNamedPath + "' failed: " + SystemText(iError) + ".");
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

void AfterForkInChild()
{
    Sessions& sessions = AllSessions();
    for (ReplacingFile* pFile : sessions.m_apFiles) pFile->LeaveToParent();
    if (sessions.m_aiDone[1] >= 0)
    {
        const char cByte = 1;
        while (::write(sessions.m_aiDone[1], &cByte, 1) < 0 && errno == EINTR)
        {
        }
    }
    CloseDonePipe(sessions);
    sessions.m_mutex.unlock();
}

}  // namespace

WQZipSystemCalls& WQZipSystem()
{
    return s_system;
}

zip_source_t* WQZipCreateReplacingSource(const std::string& sPath, bool bReadExisting, WQZipSessionNotes* pNotes,
                                         zip_error_t* pError)
{
    ReplacingFile* pFile = new ReplacingFile;
    pFile->m_pNotes = pNotes;
    pFile->m_sNamedPath = sPath;
    pFile->m_sPath = ResolveLinks(sPath);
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
        if (!S_ISREG(st.st_mode)) return failWith(ZIP_ER_OPEN, 0, NotReplaceable(sPath, pFile->m_sPath, KindOf(st.st_mode)));
        pFile->m_bHadMode = true;
        pFile->m_mode = st.st_mode & 07777;
    }
    else if (errno == ELOOP)
        return failWith(ZIP_ER_OPEN, ELOOP, NotReplaceable(sPath, pFile->m_sPath, "a loop of symbolic links"));

    if (bReadExisting)
    {
        if (!pFile->OpenLocked(true, &pFile->m_iReadFd)) return failAsFile();
        const int iFd = pFile->m_iReadFd;
        if (::fstat(iFd, &st) != 0) return fail(ZIP_ER_READ, errno);
        pFile->m_uiReadSize = static_cast<uint64_t>(st.st_size);
        pFile->m_tModified = st.st_mtime;
    }
    else if (!pFile->OpenLocked(false, &pFile->m_iLockFd))
        return failAsFile();
    // Reported as the file itself not opening: its folder cannot take it.
    if (!bReadExisting && !pFile->OpenNewFile()) return fail(ZIP_ER_OPEN, zip_error_code_system(&pFile->m_error));

    zip_source_t* pSource = zip_source_function_create(ReplacingFileCallback, pFile, pError);
    if (!pSource)
    {
        delete pFile;
        return nullptr;
    }
    return pSource;
}

zip_source_t* WQZipCreateReadingSource(const std::string& sPath, WQZipSessionNotes* pNotes, zip_error_t* pError)
{
    // Non-blocking: a FIFO does not hang the open.
    const int iFd = OpenFile(sPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (iFd < 0)
    {
        const int iError = errno;
        if (iError == ELOOP && pNotes) pNotes->sError = "Cannot read '" + sPath + "': it is a loop of symbolic links.";
        zip_error_set(pError, iError == ENOENT ? ZIP_ER_NOENT : ZIP_ER_OPEN, iError);
        return nullptr;
    }
    const int iFlags = ::fcntl(iFd, F_GETFL);
    if (iFlags >= 0) ::fcntl(iFd, F_SETFL, iFlags & ~O_NONBLOCK);
    std::FILE* pStream = ::fdopen(iFd, "rb");
    if (!pStream)
    {
        zip_error_set(pError, ZIP_ER_OPEN, errno);
        ::close(iFd);
        return nullptr;
    }
    // The source takes the stream over; its size comes from the open file, never the name.
    zip_source_t* pSource = zip_source_filep_create(pStream, 0, -1, pError);
    if (!pSource) std::fclose(pStream);
    return pSource;
}
