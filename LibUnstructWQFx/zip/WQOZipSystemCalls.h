#pragma once

// Internal to the archive classes: the system calls of file sessions and of the spool, and where
// a session's failures are told.

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>
#include <zip.h>

// The system calls of file sessions and of the spool. Tests put their own here to act out file
// systems and faults this machine does not have; change them only while no session runs.
struct WQZipSystemCalls
{
    int (*pOpen)(const char* szPath, int iFlags, mode_t mode);
    int (*pFlock)(int iFd, int iOperation);
    int (*pFsync)(int iFd);
    int (*pFdatasync)(int iFd);
    int (*pFtruncate)(int iFd, off_t iLength);
    int (*pFchmod)(int iFd, mode_t mode);
    ssize_t (*pPread)(int iFd, void* pData, size_t uiLength, off_t iOffset);
    ssize_t (*pPwrite)(int iFd, const void* pData, size_t uiLength, off_t iOffset);
    int (*pRenameAt2)(int iFromFolder, const char* szFrom, int iToFolder, const char* szTo, unsigned int uiFlags);
    int (*pFchown)(int iFd, uid_t uid, gid_t gid);
};
WQZipSystemCalls& WQZipSystem();

// Those calls, made again when a signal interrupted them (the call then did nothing); -1 with
// errno set on failure.
int WQZipOpen(const std::string& sPath, int iFlags, mode_t mode = 0);
int WQZipSync(int iFd);
// The data and what reading it needs (its size), not the rest of the inode.
int WQZipDataSync(int iFd);
int WQZipTruncate(int iFd);
// Writes all the bytes at the offset; false with errno set.
bool WQZipWriteAll(int iFd, const unsigned char* pData, size_t uiLength, uint64_t uiOffset);

std::string WQZipSystemText(int iError);
// The folder of a path ("." when it names none) and its last component.
std::string WQZipFolderOf(const std::string& sPath);
std::string WQZipBaseNameOf(const std::string& sPath);

// What a file session says beyond the archive library's error codes. Owned by the archive, it
// outlives the session's source.
struct WQZipSessionNotes
{
    // The message of a failure the library's codes cannot say, naming the file; empty when none.
    std::string sError;
    // Set at the begin of a writer that goes on without a lock.
    std::string sWarning;
};

// Where the parts of a session tell a failure: the library's codes, and the message naming the
// file when there is one. Both return -1, the library's answer for a failed command.
struct WQZipFailure
{
    zip_error_t* pError;
    WQZipSessionNotes* pNotes;  // may be null

    int Fail(int iZipError, int iSystemError) const;
    int FailWith(int iZipError, int iSystemError, std::string sMessage) const;
};
