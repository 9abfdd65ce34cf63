/*
 * Sends the file calls of sessions through one table of function pointers, and repeats the wrapped
 * ones for as long as they fail with EINTR. The wrappers read the table at each call, so an entry
 * changed through WQZipSystem() counts from the next call on. Other failures return at once with
 * errno untouched.
 */
#include "WQOZipSystemCalls.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// open is variadic, so its own address does not fit pOpen's fixed three-argument type.
int SystemOpen(const char* szPath, int iFlags, mode_t mode)
{
    return ::open(szPath, iFlags, mode);
}

// Filled by position: swapping neighbours of one type, such as fsync and fdatasync, would still
// compile.
WQZipSystemCalls s_system = {SystemOpen, ::flock, ::fsync, ::fdatasync, ::ftruncate, ::fchmod, ::pread, ::pwrite, ::renameat2,
                             ::fchown};
}  // namespace

WQZipSystemCalls& WQZipSystem()
{
    return s_system;
}

int WQZipOpen(const std::string& sPath, int iFlags, mode_t mode)
{
    int iFd;
    do
        iFd = s_system.pOpen(sPath.c_str(), iFlags, mode);
    while (iFd < 0 && errno == EINTR);
    return iFd;
}

int WQZipSync(int iFd)
{
    int iResult;
    do
        iResult = s_system.pFsync(iFd);
    while (iResult != 0 && errno == EINTR);
    return iResult;
}

int WQZipDataSync(int iFd)
{
    int iResult;
    do
        iResult = s_system.pFdatasync(iFd);
    while (iResult != 0 && errno == EINTR);
    return iResult;
}

int WQZipTruncate(int iFd)
{
    int iResult;
    do
        iResult = s_system.pFtruncate(iFd, 0);
    while (iResult != 0 && errno == EINTR);
    return iResult;
}

bool WQZipWriteAll(int iFd, const unsigned char* pData, size_t uiLength, uint64_t uiOffset)
{
    while (uiLength > 0)
    {
        ssize_t iWritten = s_system.pPwrite(iFd, pData, uiLength, static_cast<off_t>(uiOffset));
        if (iWritten < 0)
        {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may be short: if 4 of 10 bytes at offset 100 went out, the next round writes 6
        // at 104.
        pData += iWritten;
        uiLength -= static_cast<size_t>(iWritten);
        uiOffset += static_cast<uint64_t>(iWritten);
    }
    return true;
}

std::string WQZipSystemText(int iError)
{
    return std::strerror(iError);
}

std::string WQZipFolderOf(const std::string& sPath)
{
    size_t uiSlash = sPath.find_last_of('/');
    if (uiSlash == std::string::npos) return ".";
    // For "/a" the cut below would give an empty string instead of the root.
    if (uiSlash == 0) return "/";
    return sPath.substr(0, uiSlash);
}

std::string WQZipBaseNameOf(const std::string& sPath)
{
    size_t uiSlash = sPath.find_last_of('/');
    return uiSlash == std::string::npos ? sPath : sPath.substr(uiSlash + 1);
}

int WQZipFailure::Fail(int iZipError, int iSystemError) const
{
    zip_error_set(pError, iZipError, iSystemError);
    return -1;
}

int WQZipFailure::FailWith(int iZipError, int iSystemError, std::string sMessage) const
{
    // Without notes the message is dropped, but the codes still reach pError.
    if (pNotes) pNotes->sError = std::move(sMessage);
    return Fail(iZipError, iSystemError);
}
