#include "WQOZipDurableReplace.h"

#include "WQOZipSessionLock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The archive library writes in small slices; collect them before they go to the file.
const size_t WRITE_BUFFER = 1024 * 1024;
// Whoever the old file admits, nobody else: the new contents are the old file's business.
const mode_t PRIVATE_MODE = 0600;

// The process's umask, read without changing it (umask() would, for every thread at once).
mode_t CurrentUmask()
{
    std::FILE* pStatus = std::fopen("/proc/self/status", "re");
    unsigned int uiMask = 022;
    if (pStatus)
    {
        char szLine[256];
        while (std::fgets(szLine, sizeof szLine, pStatus))
            if (std::sscanf(szLine, "Umask: %o", &uiMask) == 1) break;
        std::fclose(pStatus);
    }
    return static_cast<mode_t>(uiMask & 0777);
}

// Whether owner, group and others have the same rights, so that who owns the file admits nobody
// more or less.
bool SameForEveryone(mode_t mode)
{
    return ((mode >> 6) & 7) == ((mode >> 3) & 7) && ((mode >> 3) & 7) == (mode & 7);
}
}  // namespace

WQZipNewFile::WQZipNewFile(const std::string& sNamedPath, const std::string& sPath, const WQZipFailure& failure)
    : m_sNamedPath(sNamedPath), m_sPath(sPath), m_failure(failure)
{
}

WQZipNewFile::~WQZipNewFile()
{
    Drop();
}

bool WQZipNewFile::Create()
{
    const std::string sFolder = WQZipFolderOf(m_sPath);
    int iFd = WQZipOpen(sFolder, O_TMPFILE | O_RDWR | O_CLOEXEC, PRIVATE_MODE);
    if (iFd >= 0)
    {
        m_iFd = iFd;
        const WQZipLockResult lock = WQZipLock(iFd);
        if (lock.eState == WQZipLockState::LOCKED || lock.eState == WQZipLockState::UNSUPPORTED) return true;
        Drop();
        return FailToLock(lock.iError);
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return FailToCreate(errno);
    for (int iTry = 0; iTry < 100; ++iTry)
    {
        const std::string sName = WQZipPartialName(m_sPath);
        iFd = WQZipOpen(sName, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, PRIVATE_MODE);
        if (iFd < 0)
        {
            if (errno == EEXIST) continue;
            return FailToCreate(errno);
        }
        const WQZipLockResult lock = WQZipLock(iFd);
        if (lock.eState == WQZipLockState::FAILED)
        {
            ::unlink(sName.c_str());
            ::close(iFd);
            return FailToLock(lock.iError);
        }
        // The sweep of another begin may have taken the name between its creation and the lock
        // (it holds the lock and removes the name, or removed it already): then the file is not
        // this session's, and another name is tried. A file system without locks has no sweep
        // that could take it.
        if (lock.eState == WQZipLockState::HELD)
        {
            ::close(iFd);
            continue;
        }
        if (WQZipNamesFile(sName, iFd))
        {
            m_iFd = iFd;
            m_sPartialPath = sName;
            return true;
        }
        WQZipUnlockAndClose(iFd);
    }
    return FailToCreate(EEXIST);
}

bool WQZipNewFile::FailToCreate(int iError)
{
    m_failure.FailWith(ZIP_ER_TMPOPEN, iError,
                       "Cannot create a file in the folder of '" + m_sNamedPath + "': " + WQZipSystemText(iError) + ".");
    return false;
}

bool WQZipNewFile::FailToLock(int iError)
{
    m_failure.FailWith(ZIP_ER_TMPOPEN, iError,
                       "Cannot lock the new file for '" + m_sNamedPath + "': " + WQZipSystemText(iError) + ".");
    return false;
}

int WQZipNewFile::FailToWrite(int iError)
{
    return m_failure.FailWith(ZIP_ER_WRITE, iError,
                              "Writing the new '" + m_sNamedPath + "' failed: " + WQZipSystemText(iError) +
                                  "; the file stays as it was.");
}

void WQZipNewFile::FailToRename(int iError)
{
    m_failure.FailWith(ZIP_ER_RENAME, iError,
                       "Cannot rename the new file to '" + m_sNamedPath + "': " + WQZipSystemText(iError) +
                           "; the file stays as it was.");
}

void WQZipNewFile::Drop()
{
    if (m_iFd < 0) return;
    if (m_owner.IsThisProcess())
    {
        // The lock goes after the name: a sweep must never take a file still named for a writer.
        if (!m_sPartialPath.empty()) ::unlink(m_sPartialPath.c_str());
        WQZipUnlockAndClose(m_iFd);
    }
    else
    {
        ::close(m_iFd);
    }
    m_iFd = -1;
    m_sPartialPath.clear();
    m_aBuffer.clear();
}

bool WQZipNewFile::Restart()
{
    if (m_iFd < 0 && !Create()) return false;
    m_aBuffer.clear();
    if (WQZipTruncate(m_iFd) != 0)
    {
        FailToWrite(errno);
        return false;
    }
    return true;
}

bool WQZipNewFile::Flush()
{
    if (m_aBuffer.empty()) return true;
    if (!WQZipWriteAll(m_iFd, m_aBuffer.data(), m_aBuffer.size(), m_uiBufferStart))
    {
        FailToWrite(errno);
        return false;
    }
    m_aBuffer.clear();
    return true;
}

int64_t WQZipNewFile::Write(const void* pData, uint64_t uiLength, uint64_t uiOffset)
{
    const unsigned char* pBytes = static_cast<const unsigned char*>(pData);
    // The library writes an entry's local header again once its data is written; while the
    // header is still buffered it is mended there rather than costing two writes an entry.
    if (uiOffset >= m_uiBufferStart && uiOffset < m_uiBufferStart + m_aBuffer.size())
    {
        const size_t uiAt = static_cast<size_t>(uiOffset - m_uiBufferStart);
        const size_t uiInside = static_cast<size_t>(std::min<uint64_t>(uiLength, m_aBuffer.size() - uiAt));
        std::copy(pBytes, pBytes + uiInside, m_aBuffer.begin() + static_cast<std::ptrdiff_t>(uiAt));
        if (uiInside == uiLength) return static_cast<int64_t>(uiLength);
        const int64_t iRest = Write(pBytes + uiInside, uiLength - uiInside, uiOffset + uiInside);
        return iRest < 0 ? -1 : static_cast<int64_t>(uiLength);
    }
    if (!m_aBuffer.empty() && m_uiBufferStart + m_aBuffer.size() != uiOffset && !Flush()) return -1;
    if (m_aBuffer.empty()) m_uiBufferStart = uiOffset;
    if (m_aBuffer.size() + uiLength > WRITE_BUFFER)
    {
        if (!Flush()) return -1;
        m_uiBufferStart = uiOffset;
        if (uiLength >= WRITE_BUFFER)
        {
            if (!WQZipWriteAll(m_iFd, pBytes, static_cast<size_t>(uiLength), uiOffset)) return FailToWrite(errno);
            return static_cast<int64_t>(uiLength);
        }
    }
    if (m_aBuffer.capacity() < WRITE_BUFFER) m_aBuffer.reserve(WRITE_BUFFER);
    m_aBuffer.insert(m_aBuffer.end(), pBytes, pBytes + uiLength);
    return static_cast<int64_t>(uiLength);
}

bool WQZipNewFile::Commit(int iOldFd, bool bNoReplace)
{
    if (m_failure.pNotes) m_failure.pNotes->sError.clear();
    if (!Flush()) return false;
    // The data first, which takes the time; the mode, owner and group of the old file only once
    // it is on disk, so a chmod made meanwhile stands; then the sync that keeps them, which has
    // only the inode left to write.
    auto failToSync = [this](int iError) {
        m_failure.FailWith(ZIP_ER_WRITE, iError,
                           "Writing '" + m_sNamedPath + "' to disk failed: " + WQZipSystemText(iError) +
                               "; the file stays as it was.");
        return false;
    };
    if (WQZipDataSync(m_iFd) != 0) return failToSync(errno);
    if (!TakeAudience(iOldFd)) return false;
    if (WQZipSync(m_iFd) != 0) return failToSync(errno);
    std::string sNamed = m_sPartialPath;
    if (sNamed.empty() && !GiveName(&sNamed)) return false;
    if (!Rename(sNamed, bNoReplace))
    {
        ::unlink(sNamed.c_str());
        return false;
    }
    // The file the rename made keeps this lock until here.
    m_sPartialPath.clear();
    WQZipUnlockAndClose(m_iFd);
    m_iFd = -1;
    m_aBuffer.clear();
    return SyncFolder();
}

// Just before the rename, under the lock, once the data is on disk: the mode, owner and group of
// the old file as they are now, so a change made during the session or its flush stands. A
// commit that went on without them would change who may use the file: it fails instead, the
// file as it was.
bool WQZipNewFile::TakeAudience(int iOldFd)
{
    struct stat stNew, stOld;
    if (::fstat(m_iFd, &stNew) != 0 || (iOldFd >= 0 && ::fstat(iOldFd, &stOld) != 0))
    {
        FailToWrite(errno);
        return false;
    }
    const mode_t mode = iOldFd >= 0 ? stOld.st_mode & 07777 : 0666 & ~CurrentUmask();
    if (iOldFd >= 0 && (stNew.st_uid != stOld.st_uid || stNew.st_gid != stOld.st_gid) &&
        WQZipSystem().pFchown(m_iFd, stOld.st_uid, stOld.st_gid) != 0)
    {
        const int iError = errno;
        // Not allowed to give the file away; its group, where this process belongs to it.
        if (stNew.st_gid != stOld.st_gid && WQZipSystem().pFchown(m_iFd, static_cast<uid_t>(-1), stOld.st_gid) == 0)
            stNew.st_gid = stOld.st_gid;
        const bool bOwnerCounts = stNew.st_uid != stOld.st_uid && !SameForEveryone(mode);
        const bool bGroupCounts = stNew.st_gid != stOld.st_gid && ((mode >> 3) & 7) != (mode & 7);
        if (bOwnerCounts || bGroupCounts)
        {
            char szOwner[48];
            std::snprintf(szOwner, sizeof szOwner, "%lu:%lu", static_cast<unsigned long>(stOld.st_uid),
                          static_cast<unsigned long>(stOld.st_gid));
            m_failure.FailWith(ZIP_ER_WRITE, iError,
                               "Cannot give the new '" + m_sNamedPath + "' the owner and group of the old one (" +
                                   szOwner + "): " + WQZipSystemText(iError) +
                                   "; other users would gain or lose access to it, so the file stays as it was.");
            return false;
        }
    }
    // After the owner: a change of owner clears the set-id bits.
    if (WQZipSystem().pFchmod(m_iFd, mode) != 0)
    {
        const int iError = errno;
        char szMode[8];
        std::snprintf(szMode, sizeof szMode, "%04o", static_cast<unsigned int>(mode));
        m_failure.FailWith(ZIP_ER_WRITE, iError,
                           "Cannot give the new '" + m_sNamedPath + "' the permissions of the old one (" + szMode +
                               "): " + WQZipSystemText(iError) + "; the file stays as it was.");
        return false;
    }
    return true;
}

// A name for the unnamed file, for its rename: the lock it holds keeps sweeps off it.
bool WQZipNewFile::GiveName(std::string* psNamed)
{
    char szLink[64];
    std::snprintf(szLink, sizeof szLink, "/proc/self/fd/%d", m_iFd);
    int iResult = -1;
    for (int iTry = 0; iTry < 100; ++iTry)
    {
        *psNamed = WQZipPartialName(m_sPath);
        iResult = ::linkat(AT_FDCWD, szLink, AT_FDCWD, psNamed->c_str(), AT_SYMLINK_FOLLOW);
        if (iResult != 0 && errno == ENOENT) iResult = ::linkat(m_iFd, "", AT_FDCWD, psNamed->c_str(), AT_EMPTY_PATH);
        if (iResult == 0 || errno != EEXIST) break;
    }
    if (iResult == 0) return true;
    const int iError = errno;
    m_failure.FailWith(ZIP_ER_RENAME, iError,
                       "Cannot give the new '" + m_sNamedPath + "' a name in its folder: " + WQZipSystemText(iError) +
                           "; the file stays as it was.");
    return false;
}

bool WQZipNewFile::SyncFolder()
{
    const int iFolder = WQZipOpen(WQZipFolderOf(m_sPath), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int iError = iFolder < 0 ? errno : 0;
    if (iFolder >= 0)
    {
        if (WQZipSync(iFolder) != 0) iError = errno;
        ::close(iFolder);
    }
    // A file system that cannot sync a folder keeps its names its own way.
    if (iError == 0 || iError == EINVAL) return true;
    m_failure.FailWith(ZIP_ER_WRITE, iError,
                       "The file '" + m_sNamedPath + "' was replaced, but writing its folder to disk failed: " +
                           WQZipSystemText(iError) + "; it may not survive a power loss.");
    return false;
}

bool WQZipNewFile::Rename(const std::string& sNamed, bool bNoReplace)
{
    const char* szFrom = sNamed.c_str();
    const char* szTo = m_sPath.c_str();
    if (!bNoReplace)
    {
        if (WQZipSystem().pRenameAt2(AT_FDCWD, szFrom, AT_FDCWD, szTo, 0) == 0) return true;
        FailToRename(errno);
        return false;
    }
    if (WQZipSystem().pRenameAt2(AT_FDCWD, szFrom, AT_FDCWD, szTo, RENAME_NOREPLACE) == 0) return true;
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
            m_failure.FailWith(ZIP_ER_RENAME, iError,
                               "Cannot give '" + m_sNamedPath + "' its name without the risk of replacing a file another "
                               "session wrote meanwhile: this file system neither renames without replacing nor links (" +
                                   WQZipSystemText(iError) + ").");
            return false;
        }
    }
    if (iError == EEXIST)
        m_failure.FailWith(ZIP_ER_EXISTS, iError,
                           "The file '" + m_sNamedPath + "' was written by another session meanwhile; this session did not "
                           "replace it.");
    else
        FailToRename(iError);
    return false;
}
