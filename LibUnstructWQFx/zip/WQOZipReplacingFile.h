#pragma once

// Internal to the archive classes.

#include <string>

#include <sys/types.h>

#include <zip.h>

// The archive source of a writable session on a file. It reads the file as it was at the open
// and writes the new archive into an unnamed file in the same folder, which takes the file's
// name by rename only when the archive library commits, after its data reached the disk; the
// folder is synced after the rename. Until then the file keeps its old contents, or stays absent;
// a process that dies leaves nothing behind, since the new file has no name. Where the file
// system has no unnamed files, the new file is named after the target with WQZIP_PARTIAL_MARKER
// and locked while it is written; the next writing begin in that folder removes such files that
// nobody holds.
extern const char* const WQZIP_PARTIAL_MARKER;

// The end-of-central-directory record of an archive without entries.
extern const unsigned char WQZIP_EMPTY_ARCHIVE[22];

// What a file session's source says beyond the archive library's error codes. Owned by the
// archive, it outlives the source.
struct WQZipSessionNotes
{
    // The message of a failure the library's codes cannot say, naming the file; empty when none.
    std::string sError;
    // Set at the begin of a writer that goes on without a lock.
    std::string sWarning;
};

// bReadExisting false: a new archive that does not read the file (which may exist). Creates the
// new file at once, so a folder that cannot be written fails here. Null with the error set.
// Symbolic links in sPath's last component are followed, so a commit replaces the file a link
// names and keeps the link; only a regular file, or a name not there yet, is replaced.
// One writer at a time: the source holds an advisory lock (flock, on a descriptor open for
// writing where it can be) on the file it replaces until it is freed, and fails with
// ZIP_ER_INUSE while another session holds it, in this process or another. Only a file system
// that keeps no locks lets the session go on without one (with a warning in the notes); any
// other lock error refuses the begin. A session that found no file never replaces one that
// appeared meanwhile: its commit fails instead. A process forked during the session keeps
// neither the lock nor a way to commit it.
zip_source_t* WQZipCreateReplacingSource(const std::string& sPath, bool bReadExisting, WQZipSessionNotes* pNotes,
                                         zip_error_t* pError);

// A read-only source over the file sPath names, opened once: a commit that replaces the file
// meanwhile does not change what this source reads. Null with the error set.
zip_source_t* WQZipCreateReadingSource(const std::string& sPath, WQZipSessionNotes* pNotes, zip_error_t* pError);

// The system calls of a file session. Tests put their own here to act out file systems and faults
// this machine does not have; change them only while no session runs.
struct WQZipSystemCalls
{
    int (*pOpen)(const char* szPath, int iFlags, mode_t mode);
    int (*pFlock)(int iFd, int iOperation);
    int (*pFsync)(int iFd);
    int (*pFtruncate)(int iFd, off_t iLength);
    int (*pFchmod)(int iFd, mode_t mode);
    ssize_t (*pPread)(int iFd, void* pData, size_t uiLength, off_t iOffset);
    ssize_t (*pPwrite)(int iFd, const void* pData, size_t uiLength, off_t iOffset);
    int (*pRenameAt2)(int iFromFolder, const char* szFrom, int iToFolder, const char* szTo, unsigned int uiFlags);
};
WQZipSystemCalls& WQZipSystem();
