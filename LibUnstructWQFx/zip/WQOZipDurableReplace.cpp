#include "WQOZipDurableReplace.h"

#include "WQOZipSessionLock.h"

#include <acl/libacl.h>
#include <algorithm>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
// The archive library writes in small slices; collect them before they go to the file.
const size_t WRITE_BUFFER = 1024 * 1024;
// Whoever the old file admits, nobody else: the new contents are the old file's business.
const mode_t PRIVATE_MODE = 0600;

// The process's umask, read without changing it (umask() would, for every thread at once); false
// where it cannot be read (no /proc).
bool ReadUmask(mode_t* pUmask)
{
    std::FILE* pStatus = std::fopen("/proc/self/status", "re");
    if (!pStatus) return false;
    unsigned int uiMask = 0;
    bool bFound = false;
    char szLine[256];
    while (!bFound && std::fgets(szLine, sizeof szLine, pStatus)) bFound = std::sscanf(szLine, "Umask: %o", &uiMask) == 1;
    std::fclose(pStatus);
    *pUmask = static_cast<mode_t>(uiMask & 0777);
    return bFound;
}

// Whether owner, group and others have the same rights, so that who owns the file admits nobody
// more or less.
bool SameForEveryone(mode_t mode)
{
    return ((mode >> 6) & 7) == ((mode >> 3) & 7) && ((mode >> 3) & 7) == (mode & 7);
}

// Whether the file's access control list names users or groups beyond its mode.
bool HasExtendedAcl(int iFd)
{
    acl_t acl = acl_get_fd(iFd);
    if (!acl) return false;
    const bool bExtended = acl_equiv_mode(acl, nullptr) == 1;
    acl_free(acl);
    return bExtended;
}

// The first complaint of libacl or libattr, with the system's reason, for a message.
struct CopyComplaint : error_context
{
    std::string sText;
    int iError = 0;

    CopyComplaint() : error_context{Complain, nullptr, nullptr} {}

    static void Complain(error_context* pContext, const char* szFormat, ...)
    {
        const int iError = errno;
        CopyComplaint& complaint = *static_cast<CopyComplaint*>(pContext);
        if (complaint.iError != 0) return;
        char szText[512];
        va_list args;
        va_start(args, szFormat);
        std::vsnprintf(szText, sizeof szText, szFormat, args);
        va_end(args);
        complaint.sText = std::string(szText) + ": " + WQZipSystemText(iError);
        complaint.iError = iError != 0 ? iError : EIO;
    }
};

// The value of the file's extended attribute; false with errno set (ENODATA: there is none).
bool ReadAttribute(int iFd, const char* szName, std::string* psValue)
{
    for (;;)
    {
        const ssize_t iSize = ::fgetxattr(iFd, szName, nullptr, 0);
        if (iSize < 0) return false;
        psValue->resize(static_cast<size_t>(iSize) + 1);
        const ssize_t iRead = ::fgetxattr(iFd, szName, &(*psValue)[0], psValue->size());
        if (iRead >= 0)
        {
            psValue->resize(static_cast<size_t>(iRead));
            return true;
        }
        if (errno != ERANGE) return false;
    }
}

// The copy of the extended attributes: those a copy keeping every attribute takes, except where
// the new file has the same already (a security module's label of every new file in the folder),
// which would need a privilege for nothing.
struct AttributeCopy : CopyComplaint
{
    int iFrom;
    int iTo;

    AttributeCopy(int iFromFd, int iToFd) : iFrom(iFromFd), iTo(iToFd) {}

    static int Needed(const char* szName, error_context* pContext)
    {
        if (!attr_copy_check_permissions(szName, pContext)) return 0;
        const AttributeCopy& copy = *static_cast<AttributeCopy*>(pContext);
        std::string sFrom, sTo;
        return !(ReadAttribute(copy.iFrom, szName, &sFrom) && ReadAttribute(copy.iTo, szName, &sTo) && sFrom == sTo);
    }
};

// Extended attributes in the name spaces of users and of the system's trusted services: those a
// copy gives and may take away again. The system's own (access control lists) and those of
// security modules, which label each new file themselves, are left to their owners.
bool IsCopiedName(const std::string& sName)
{
    return sName.rfind("user.", 0) == 0 || sName.rfind("trusted.", 0) == 0;
}
}  // namespace

bool WQZipFileAudience::operator==(const WQZipFileAudience& other) const
{
    return mode == other.mode && uid == other.uid && gid == other.gid && aAttributes == other.aAttributes;
}

bool WQZipFileAudience::Read(int iFd)
{
    struct stat st;
    if (::fstat(iFd, &st) != 0) return false;
    mode = st.st_mode & 07777;
    uid = st.st_uid;
    gid = st.st_gid;
    aAttributes.clear();
    std::vector<char> aNames;
    for (;;)
    {
        const ssize_t iSize = ::flistxattr(iFd, nullptr, 0);
        if (iSize < 0) return errno == ENOTSUP || errno == ENOSYS;
        aNames.resize(static_cast<size_t>(iSize) + 1);
        const ssize_t iListed = ::flistxattr(iFd, aNames.data(), aNames.size());
        if (iListed >= 0)
        {
            aNames.resize(static_cast<size_t>(iListed));
            break;
        }
        if (errno != ERANGE) return false;
    }
    for (size_t uiName = 0; uiName < aNames.size(); uiName += std::strlen(&aNames[uiName]) + 1)
    {
        std::string sValue;
        // An attribute removed since the listing is not there.
        if (ReadAttribute(iFd, &aNames[uiName], &sValue)) aAttributes.emplace_back(&aNames[uiName], sValue);
        else if (errno != ENODATA) return false;
    }
    std::sort(aAttributes.begin(), aAttributes.end());
    return true;
}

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

bool WQZipNewFile::IsMine()
{
    if (m_owner.IsThisProcess()) return true;
    m_failure.FailWith(ZIP_ER_INUSE, 0, WQZipInheritedSessionText("'" + m_sNamedPath + "'"));
    return false;
}

bool WQZipNewFile::Restart()
{
    if (!IsMine() || (m_iFd < 0 && !Create())) return false;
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
    if (!IsMine()) return -1;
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
    if (!IsMine() || !Flush()) return false;
    // The data first, which takes the time; who may use the file only once it is on disk, then
    // the sync that keeps that, which has only the inode left to write. A change made to the old
    // file meanwhile is given again, so it stands.
    auto failToSync = [this](int iError) {
        m_failure.FailWith(ZIP_ER_WRITE, iError,
                           "Writing '" + m_sNamedPath + "' to disk failed: " + WQZipSystemText(iError) +
                               "; the file stays as it was.");
        return false;
    };
    if (WQZipDataSync(m_iFd) != 0) return failToSync(errno);
    WQZipFileAudience given;
    if (iOldFd < 0)
    {
        if (!TakeNewFileAudience()) return false;
        if (WQZipSync(m_iFd) != 0) return failToSync(errno);
    }
    for (int iTry = 0; iOldFd >= 0; ++iTry)
    {
        WQZipFileAudience now;
        if (!now.Read(iOldFd))
        {
            FailToWrite(errno);
            return false;
        }
        if (iTry > 0 && now == given) break;
        if (iTry == 3)
        {
            m_failure.FailWith(ZIP_ER_WRITE, 0,
                               "The permissions of '" + m_sNamedPath +
                                   "' changed again and again while the new file took them; the file stays as it was.");
            return false;
        }
        if (!TakeAudience(iOldFd, now)) return false;
        if (WQZipSync(m_iFd) != 0) return failToSync(errno);
        given = now;
    }
    std::string sNamed = m_sPartialPath;
    if (sNamed.empty() && !GiveName(&sNamed)) return false;
    if (!Rename(sNamed, bNoReplace))
    {
        ::unlink(sNamed.c_str());
        return false;
    }
    // A change of the old file between the last look and the rename is given to the file now in
    // its place, which this session still holds.
    if (iOldFd >= 0 && !KeepLateChange(iOldFd, given)) return false;
    // The file the rename made keeps this lock until here.
    m_sPartialPath.clear();
    WQZipUnlockAndClose(m_iFd);
    m_iFd = -1;
    m_aBuffer.clear();
    return SyncFolder();
}

bool WQZipNewFile::KeepLateChange(int iOldFd, const WQZipFileAudience& given)
{
    WQZipFileAudience now;
    int iError = 0;
    if (!now.Read(iOldFd)) iError = errno;
    else if (now == given) return true;
    else if (!TakeAudience(iOldFd, now)) iError = zip_error_code_system(m_failure.pError);
    else if (WQZipSync(m_iFd) != 0) iError = errno;
    else return true;
    if (iError == 0) iError = EIO;
    m_sPartialPath.clear();
    WQZipUnlockAndClose(m_iFd);
    m_iFd = -1;
    m_aBuffer.clear();
    m_failure.FailWith(ZIP_ER_WRITE, iError,
                       "The file '" + m_sNamedPath +
                           "' was replaced, but a change of the old one's permissions made meanwhile could not be "
                           "given to it: " +
                           WQZipSystemText(iError) + "; check who may use it.");
    return false;
}

// Once the data is on disk, under the lock: the mode, owner, group, access control list and
// extended attributes of the old file as they are now (audience), taken as a copy keeping every
// attribute takes them, so a change made during the session or its flush stands. A commit that
// went on without one of them would change who may use the file: it fails instead, the file as
// it was.
bool WQZipNewFile::TakeAudience(int iOldFd, const WQZipFileAudience& audience)
{
    struct stat stNew;
    if (::fstat(m_iFd, &stNew) != 0)
    {
        FailToWrite(errno);
        return false;
    }
    const mode_t mode = audience.mode;
    // Named users and groups keep their rights whoever owns the file; its owner and group do not.
    const bool bExtended = HasExtendedAcl(iOldFd);
    if ((stNew.st_uid != audience.uid || stNew.st_gid != audience.gid) &&
        WQZipSystem().pFchown(m_iFd, audience.uid, audience.gid) != 0)
    {
        const int iError = errno;
        // Not allowed to give the file away; its group, where this process belongs to it.
        if (stNew.st_gid != audience.gid && WQZipSystem().pFchown(m_iFd, static_cast<uid_t>(-1), audience.gid) == 0)
            stNew.st_gid = audience.gid;
        const bool bOwnerCounts = stNew.st_uid != audience.uid && (bExtended || !SameForEveryone(mode));
        const bool bGroupCounts = stNew.st_gid != audience.gid && (bExtended || ((mode >> 3) & 7) != (mode & 7));
        if (bOwnerCounts || bGroupCounts)
        {
            char szOwner[48];
            std::snprintf(szOwner, sizeof szOwner, "%lu:%lu", static_cast<unsigned long>(audience.uid),
                          static_cast<unsigned long>(audience.gid));
            m_failure.FailWith(ZIP_ER_WRITE, iError,
                               "Cannot give the new '" + m_sNamedPath + "' the owner and group of the old one (" +
                                   szOwner + "): " + WQZipSystemText(iError) +
                                   "; other users would gain or lose access to it, so the file stays as it was.");
            return false;
        }
    }
    // After the owner, whose change clears what the attributes say of capabilities and set-id
    // bits. An attribute the old file lost since an earlier look goes from the new one too.
    WQZipFileAudience newFile;
    if (!newFile.Read(m_iFd))
    {
        FailToWrite(errno);
        return false;
    }
    for (const auto& attribute : newFile.aAttributes)
    {
        if (!IsCopiedName(attribute.first)) continue;
        const bool bKept = std::any_of(audience.aAttributes.begin(), audience.aAttributes.end(),
                                       [&](const auto& old) { return old.first == attribute.first; });
        if (!bKept && ::fremovexattr(m_iFd, attribute.first.c_str()) != 0 && errno != ENODATA)
        {
            const int iError = errno;
            return FailToCopy("the extended attributes of the old one",
                              "removing attribute " + attribute.first + ": " + WQZipSystemText(iError), iError);
        }
    }
    AttributeCopy copy(iOldFd, m_iFd);
    if (attr_copy_fd(m_sNamedPath.c_str(), iOldFd, "the new file", m_iFd, AttributeCopy::Needed, &copy) != 0)
        return FailToCopy("the extended attributes of the old one", copy.sText, copy.iError);
    CopyComplaint complaint;
    // The access control list, or where the old file has none the mode alone, in place of
    // whatever the folder's default list gave the new file.
    if (perm_copy_fd(m_sNamedPath.c_str(), iOldFd, "the new file", m_iFd, &complaint) != 0)
        return FailToCopy("the access control list of the old one", complaint.sText, complaint.iError);
    // The set-id and sticky bits, which a list does not hold.
    return GiveMode(mode, "the permissions of the old one");
}

// What the system gives any new file in the folder now: the folder's default access control list
// where it has one, else what the umask leaves of 0666. An unnamed file made for the purpose tells,
// so the umask needs no reading; where the folder has no unnamed files, the umask is read, and a
// new file whose umask cannot be read stays private.
bool WQZipNewFile::TakeNewFileAudience()
{
    const int iSample = WQZipOpen(WQZipFolderOf(m_sPath), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (iSample >= 0)
    {
        CopyComplaint complaint;
        const int iCopied = perm_copy_fd("a new file", iSample, "the new file", m_iFd, &complaint);
        ::close(iSample);
        if (iCopied == 0) return true;
        return FailToCopy("the permissions a new file gets in its folder", complaint.sText, complaint.iError);
    }
    mode_t umask = 0;
    return GiveMode(ReadUmask(&umask) ? 0666 & ~umask : PRIVATE_MODE, "the permissions of a new file");
}

bool WQZipNewFile::GiveMode(mode_t mode, const char* szWhose)
{
    if (WQZipSystem().pFchmod(m_iFd, mode) == 0) return true;
    const int iError = errno;
    char szMode[8];
    std::snprintf(szMode, sizeof szMode, "%04o", static_cast<unsigned int>(mode));
    m_failure.FailWith(ZIP_ER_WRITE, iError,
                       "Cannot give the new '" + m_sNamedPath + "' " + szWhose + " (" + szMode +
                           "): " + WQZipSystemText(iError) + "; the file stays as it was.");
    return false;
}

bool WQZipNewFile::FailToCopy(const std::string& sWhat, const std::string& sWhy, int iError)
{
    m_failure.FailWith(ZIP_ER_WRITE, iError,
                       "Cannot give the new '" + m_sNamedPath + "' " + sWhat + " (" + sWhy +
                           "); the file stays as it was.");
    return false;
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
