#pragma once

// Internal to the archive classes: the archive library's source over a file, as a small table of
// operations under a generic core. The core speaks the library's commands (positions, seeks,
// stat, the error, the empty archive a removal leaves) and calls the table for what touches the
// file; the table's owner keeps its state and tells its failures into the core's error.

#include <cstdint>
#include <ctime>

#include <zip.h>

// The end-of-central-directory record of an archive without entries.
extern const unsigned char WQZIP_EMPTY_ARCHIVE[22];

struct WQZipFileOperations
{
    // The file as it was: false, with the error set, when there is none to read.
    bool (*pStat)(void* pFile, uint64_t* puiSize, time_t* ptModified);
    // Up to uiLength bytes of it from uiOffset, fewer only at its end; -1 with the error set.
    int64_t (*pRead)(void* pFile, void* pData, uint64_t uiLength, uint64_t uiOffset);
    // A new archive from its start, dropping what an earlier begin wrote. Null for a source that
    // only reads, which then needs none of the write operations.
    bool (*pBeginWrite)(void* pFile);
    int64_t (*pWrite)(void* pFile, const void* pData, uint64_t uiLength, uint64_t uiOffset);
    // The new archive takes the file's place.
    bool (*pCommitWrite)(void* pFile);
    void (*pRollbackWrite)(void* pFile);
    // When the source goes.
    void (*pFree)(void* pFile);
};

// A source over pFile, writable when the table can write. pError is where the operations tell failures, which the library
// asks for; it lives as long as pFile. On failure, null with pCreateError set, and pFile not freed.
zip_source_t* WQZipCreateFileSource(const WQZipFileOperations& operations, void* pFile, zip_error_t* pError,
                                    zip_error_t* pCreateError);
