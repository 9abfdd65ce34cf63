#include "WQOZipSessionLock.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <random>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const WQZIP_PARTIAL_MARKER = ".wqfx-partial-";

namespace {
const char PARTIAL_DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const size_t PARTIAL_SUFFIX = 10;

// How the names of sPath's new files begin, inside its folder.
std::string PartialPrefix(const std::string& sPath)
{
    return "." + WQZipBaseNameOf(sPath) + WQZIP_PARTIAL_MARKER;
}

// Whether szName is a name WQZipPartialName gives for the target whose names begin with sPrefix.
bool IsPartialName(const char* szName, const std::string& sPrefix)
{
    const size_t uiLength = std::strlen(szName);
    return uiLength == sPrefix.size() + PARTIAL_SUFFIX && sPrefix.compare(0, sPrefix.size(), szName, sPrefix.size()) == 0 &&
           std::strspn(szName + sPrefix.size(), PARTIAL_DIGITS) == PARTIAL_SUFFIX;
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
// record locks (NFS) grants an exclusive lock only there. A file the caller may not write is not
// replaced: -1 with *piProtected set to why. Only where the file system refuses a writable
// descriptor to a caller who may write the file is it opened for reading (a local file system
// locks it all the same).
int OpenForLock(const std::string& sPath, int* piProtected)
{
    const int iFlags = O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
    int iFd = WQZipOpen(sPath, O_RDWR | iFlags);
    if (iFd >= 0 || !(errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) return iFd;
    if (::faccessat(AT_FDCWD, sPath.c_str(), W_OK, AT_EACCESS) != 0)
    {
        const int iError = errno;
        if (iError == EACCES || iError == EPERM || iError == EROFS || iError == ETXTBSY) *piProtected = iError;
        errno = iError;
        return -1;
    }
    return WQZipOpen(sPath, O_RDONLY | iFlags);
}

// Removes the unfinished new files of sPath's dead writers; the caller holds sPath's lock, or found
// no file there. A writer holds the lock of its new file from before the file has a name until it
// is renamed or removed, so one whose lock this process gets has nobody writing it. Other targets'
// new files are left to their own writers: one may be about to become its target, which must
// never be locked here.
void RemoveStalePartials(const std::string& sPath)
{
    const std::string sFolder = WQZipFolderOf(sPath);
    const std::string sPrefix = PartialPrefix(sPath);
    DIR* pDir = ::opendir(sFolder.c_str());
    if (!pDir) return;
    while (dirent* pEntry = ::readdir(pDir))
    {
        if (!IsPartialName(pEntry->d_name, sPrefix)) continue;
        const std::string sFile = sFolder + "/" + pEntry->d_name;
        const int iFd = WQZipOpen(sFile, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (iFd < 0) continue;
        struct stat st;
        // Without a target to lock, a live writer may rename its file meanwhile: a file no longer
        // so named is left before its lock is even tried.
        if (!WQZipNamesFile(sFile, iFd) || WQZipLock(iFd).eState != WQZipLockState::LOCKED)
        {
            ::close(iFd);
            continue;
        }
        if (::fstat(iFd, &st) == 0 && S_ISREG(st.st_mode) && WQZipNamesFile(sFile, iFd)) ::unlink(sFile.c_str());
        WQZipUnlockAndClose(iFd);
    }
    ::closedir(pDir);
}

}  // namespace

WQZipLockResult WQZipLock(int iFd)
{
    int iResult;
    do
        iResult = WQZipSystem().pFlock(iFd, LOCK_EX | LOCK_NB);
    while (iResult != 0 && errno == EINTR);
    if (iResult == 0) return {WQZipLockState::LOCKED, 0};
    const int iError = errno;
    if (iError == EWOULDBLOCK) return {WQZipLockState::HELD, iError};
    if (iError == ENOLCK || iError == EOPNOTSUPP || iError == ENOSYS) return {WQZipLockState::UNSUPPORTED, iError};
    return {WQZipLockState::FAILED, iError};
}

void WQZipUnlockAndClose(int iFd)
{
    // An unlock fails only where no lock was taken (a file system without locks).
    while (WQZipSystem().pFlock(iFd, LOCK_UN) != 0 && errno == EINTR)
    {
    }
    ::close(iFd);
}

namespace {
// Where the process's mark lives: a page of its own that a fork leaves zero in the child. Null
// where the kernel wipes no memory at a fork (before Linux 4.14).
std::atomic<uint64_t>* ForkWipedMark()
{
    static std::atomic<uint64_t>* const s_pMark = []() -> std::atomic<uint64_t>* {
        const size_t uiPage = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        void* pPage = ::mmap(nullptr, uiPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pPage == MAP_FAILED) return nullptr;
        if (::madvise(pPage, uiPage, MADV_WIPEONFORK) != 0)
        {
            ::munmap(pPage, uiPage);
            return nullptr;
        }
        return new (pPage) std::atomic<uint64_t>(0);
    }();
    return s_pMark;
}

uint64_t FreshMark()
{
    uint64_t uiMark = 0;
    while (uiMark == 0)
        if (::getrandom(&uiMark, sizeof uiMark, 0) != static_cast<ssize_t>(sizeof uiMark))
            uiMark = (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
    return uiMark;
}

// This process's mark, made at its first ask: the page is zero in a process that has not asked
// since its fork.
uint64_t ProcessMark()
{
    std::atomic<uint64_t>* pMark = ForkWipedMark();
    // Without such memory only the id is left to tell a child by.
    if (!pMark) return (uint64_t(1) << 63) | static_cast<uint64_t>(::getpid());
    uint64_t uiMark = pMark->load(std::memory_order_acquire);
    if (uiMark != 0) return uiMark;
    const uint64_t uiFresh = FreshMark();
    if (pMark->compare_exchange_strong(uiMark, uiFresh, std::memory_order_acq_rel)) return uiFresh;
    return uiMark;
}
}  // namespace

WQZipSessionOwner::WQZipSessionOwner() : m_uiMark(ProcessMark())
{
}

bool WQZipSessionOwner::IsThisProcess() const
{
    return ProcessMark() == m_uiMark;
}

std::string WQZipInheritedSessionText(const std::string& sWhat)
{
    return "The session on " + sWhat + " was begun by the process this one was forked from.";
}

std::string WQZipPartialName(const std::string& sPath)
{
    thread_local std::mt19937_64 s_random(std::random_device{}() ^ static_cast<uint64_t>(::getpid()));
    std::string sName = WQZipFolderOf(sPath) + "/" + PartialPrefix(sPath);
    uint64_t uiBits = s_random();
    for (size_t i = 0; i < PARTIAL_SUFFIX; ++i, uiBits /= 36) sName += PARTIAL_DIGITS[uiBits % 36];
    return sName;
}

bool WQZipNamesFile(const std::string& sPath, int iFd)
{
    struct stat stOpen, stNamed;
    return ::fstat(iFd, &stOpen) == 0 && ::lstat(sPath.c_str(), &stNamed) == 0 && stOpen.st_dev == stNamed.st_dev &&
           stOpen.st_ino == stNamed.st_ino;
}

const char* WQZipKindOf(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISLNK(mode)) return "a loop of symbolic links";
    return "not a regular file";
}

std::string WQZipNotReplaceable(const std::string& sPath, const std::string& sTarget, const char* szKind)
{
    std::string sText = "Cannot write '" + sPath + "': it ";
    if (sTarget != sPath) sText += "leads to '" + sTarget + "', which ";
    return sText + "is " + szKind + ", and only a regular file is replaced.";
}

WQZipSessionLock::WQZipSessionLock(const std::string& sNamedPath, const std::string& sPath, const WQZipFailure& failure)
    : m_sNamedPath(sNamedPath), m_sPath(sPath), m_failure(failure)
{
}

WQZipSessionLock::~WQZipSessionLock()
{
    if (m_iFd < 0) return;
    // A child's copy holds no lock of its own: the parent's session may still be using it.
    if (m_owner.IsThisProcess()) WQZipUnlockAndClose(m_iFd);
    else ::close(m_iFd);
}

bool WQZipSessionLock::Acquire(bool bMustExist)
{
    const std::string sInUse = "The file '" + m_sNamedPath + "' is being written by another session.";
    for (int iTry = 0; iTry < 100; ++iTry)
    {
        int iProtected = 0;
        int iFd = OpenForLock(m_sPath, &iProtected);
        if (iFd < 0)
        {
            const int iError = errno;
            if (iProtected != 0)
            {
                // As a shell's redirection would, the begin leaves a file it may not write alone.
                m_failure.FailWith(ZIP_ER_RDONLY, iProtected,
                                   "'" + m_sNamedPath + "' is write-protected: " + WQZipSystemText(iProtected) +
                                       "; it is left as it was.");
                return false;
            }
            if (iError == ELOOP)
            {
                m_failure.FailWith(ZIP_ER_OPEN, iError, WQZipNotReplaceable(m_sNamedPath, m_sPath, "a symbolic link"));
                return false;
            }
            if (iError == ENOENT && !bMustExist)
            {
                // Nothing there to lock: the commit must not replace what another writer makes.
                m_bFoundNoFile = true;
                RemoveStalePartials(m_sPath);
                return true;
            }
            if (iError == ENOENT)
            {
                RemoveStalePartials(m_sPath);
                m_failure.Fail(ZIP_ER_NOENT, iError);
                return false;
            }
            // A file that is there but cannot be locked could be written by another session
            // at the same time.
            m_failure.FailWith(ZIP_ER_OPEN, iError,
                               "Cannot open '" + m_sNamedPath + "' to lock it for writing: " + WQZipSystemText(iError) +
                                   "; without the lock another session could write it at the same time.");
            return false;
        }
        // What the name held at the begin may have been swapped meanwhile.
        struct stat st;
        if (::fstat(iFd, &st) != 0)
        {
            const int iError = errno;
            ::close(iFd);
            m_failure.Fail(ZIP_ER_OPEN, iError);
            return false;
        }
        if (!S_ISREG(st.st_mode))
        {
            ::close(iFd);
            m_failure.FailWith(ZIP_ER_OPEN, 0, WQZipNotReplaceable(m_sNamedPath, m_sPath, WQZipKindOf(st.st_mode)));
            return false;
        }
        const WQZipLockResult lock = WQZipLock(iFd);
        if (lock.eState == WQZipLockState::HELD)
        {
            ::close(iFd);
            m_failure.FailWith(ZIP_ER_INUSE, 0, sInUse);
            return false;
        }
        if (lock.eState == WQZipLockState::FAILED)
        {
            ::close(iFd);
            m_failure.FailWith(ZIP_ER_OPEN, lock.iError,
                               "Cannot lock '" + m_sNamedPath + "' for writing: " + WQZipSystemText(lock.iError) +
                                   "; without the lock another session could write it at the same time.");
            return false;
        }
        if (lock.eState == WQZipLockState::UNSUPPORTED)
        {
            if (m_failure.pNotes)
                m_failure.pNotes->sWarning = "The file system of '" + m_sNamedPath +
                                             "' keeps no locks: this session writes it without one, so it cannot keep "
                                             "another writer out.";
            m_iFd = iFd;
            return true;
        }
        if (StillNamed(iFd, m_sPath))
        {
            m_iFd = iFd;
            // Under the lock no writer of this file can be renaming a new file to it, so the
            // sweep never locks the file a commit makes.
            RemoveStalePartials(m_sPath);
            return true;
        }
        WQZipUnlockAndClose(iFd);
    }
    m_failure.FailWith(ZIP_ER_INUSE, 0, sInUse);
    return false;
}
