/*
 * Turns the archive library's commands into calls on a table of file operations. The library keeps
 * the core object as its callback's user data and sends requests through one switch, which holds a
 * read position, a write position and the furthest write end, so the table gets explicit offsets
 * and needs no cursor. A write session runs from begin through writes and seeks to a commit or
 * rollback, and the free command ends the file state and the core together.
 */
#include "WQOZipFileSource.h"

#include <algorithm>

const unsigned char WQZIP_EMPTY_ARCHIVE[22] = {0x50, 0x4b, 0x05, 0x06};

namespace {
struct FileSource
{
    // Held by reference, so the table must outlive the source.
    const WQZipFileOperations& m_operations;
    void* m_pFile;
    zip_error_t* m_pError;
    uint64_t m_uiReadPosition = 0;
    uint64_t m_uiWritePosition = 0;
    uint64_t m_uiWriteEnd = 0;

    zip_int64_t Fail(int iZipError)
    {
        zip_error_set(m_pError, iZipError, 0);
        return -1;
    }

    bool ReadSize(uint64_t* puiSize)
    {
        time_t tModified;
        return m_operations.pStat(m_pFile, puiSize, &tModified);
    }

    // Moves either position within uiLength bytes and leaves it unchanged on failure: with 100
    // bytes, SEEK_END and -22 give 78.
    zip_int64_t Seek(uint64_t* puiPosition, uint64_t uiLength, void* pArgs, zip_uint64_t uiArgsLength)
    {
        zip_int64_t iNew = zip_source_seek_compute_offset(*puiPosition, uiLength, pArgs, uiArgsLength, m_pError);
        if (iNew < 0) return -1;
        *puiPosition = static_cast<uint64_t>(iNew);
        return 0;
    }

    bool BeginWrite()
    {
        if (!m_operations.pBeginWrite(m_pFile)) return false;
        m_uiWritePosition = m_uiWriteEnd = 0;
        return true;
    }

    zip_int64_t Write(const void* pData, zip_uint64_t uiLength)
    {
        const int64_t iWritten = m_operations.pWrite(m_pFile, pData, uiLength, m_uiWritePosition);
        if (iWritten < 0) return -1;
        m_uiWritePosition += static_cast<uint64_t>(iWritten);
        // A seek back to patch earlier bytes must not shorten the archive: after 100 bytes, 12
        // more written at 14 leave the position at 26 and the end at 100.
        m_uiWriteEnd = std::max(m_uiWriteEnd, m_uiWritePosition);
        return iWritten;
    }

    zip_int64_t Command(void* pData, zip_uint64_t uiLength, zip_source_cmd_t eCommand)
    {
        switch (eCommand)
        {
        case ZIP_SOURCE_OPEN:
        {
            // The size is read only so that the open fails when there is no file to read.
            uint64_t uiSize;
            if (!ReadSize(&uiSize)) return -1;
            m_uiReadPosition = 0;
            return 0;
        }

        case ZIP_SOURCE_READ:
        {
            uint64_t uiSize;
            if (!ReadSize(&uiSize)) return -1;
            // The inner min keeps the subtraction from wrapping: of 100 bytes, 50 asked for at 90
            // give 10, and at 120 give 0.
            const uint64_t uiCount = std::min<uint64_t>(uiLength, uiSize - std::min(uiSize, m_uiReadPosition));
            const int64_t iRead = uiCount == 0 ? 0 : m_operations.pRead(m_pFile, pData, uiCount, m_uiReadPosition);
            if (iRead < 0) return -1;
            m_uiReadPosition += static_cast<uint64_t>(iRead);
            return iRead;
        }

        case ZIP_SOURCE_CLOSE:
            return 0;

        case ZIP_SOURCE_STAT:
        {
            zip_stat_t* pStat = ZIP_SOURCE_GET_ARGS(zip_stat_t, pData, uiLength, m_pError);
            if (!pStat) return -1;
            uint64_t uiSize;
            time_t tModified;
            if (!m_operations.pStat(m_pFile, &uiSize, &tModified)) return -1;
            zip_stat_init(pStat);
            pStat->size = uiSize;
            pStat->mtime = tModified;
            pStat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }

        case ZIP_SOURCE_SEEK:
        {
            uint64_t uiSize;
            if (!ReadSize(&uiSize)) return -1;
            return Seek(&m_uiReadPosition, uiSize, pData, uiLength);
        }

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
            return m_operations.pCommitWrite(m_pFile) ? 0 : -1;

        case ZIP_SOURCE_ROLLBACK_WRITE:
            m_operations.pRollbackWrite(m_pFile);
            return 0;

        // Goes through this core's own begin and write, so the positions match the bytes written;
        // a failure at any step rolls back.
        case ZIP_SOURCE_REMOVE:
            // An archive left without entries stays a valid, empty archive.
            if (!BeginWrite() || Write(WQZIP_EMPTY_ARCHIVE, sizeof WQZIP_EMPTY_ARCHIVE) < 0 ||
                !m_operations.pCommitWrite(m_pFile))
            {
                m_operations.pRollbackWrite(m_pFile);
                return -1;
            }
            return 0;

        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(m_pError, pData, uiLength);

        case ZIP_SOURCE_FREE:
            // The error object may go with the file, so nothing uses m_pError after this call.
            m_operations.pFree(m_pFile);
            delete this;
            return 0;

        case ZIP_SOURCE_SUPPORTS:
            // A null pBeginWrite tells the library not to send write commands.
            return m_operations.pBeginWrite ? ZIP_SOURCE_SUPPORTS_WRITABLE : ZIP_SOURCE_SUPPORTS_SEEKABLE;

        default:
            return Fail(ZIP_ER_OPNOTSUPP);
        }
    }
};

zip_int64_t FileSourceCallback(void* pUserData, void* pData, zip_uint64_t uiLength, zip_source_cmd_t eCommand)
{
    return static_cast<FileSource*>(pUserData)->Command(pData, uiLength, eCommand);
}
}  // namespace

zip_source_t* WQZipCreateFileSource(const WQZipFileOperations& operations, void* pFile, zip_error_t* pError,
                                    zip_error_t* pCreateError)
{
    FileSource* pSource = new FileSource{operations, pFile, pError};
    zip_source_t* pZipSource = zip_source_function_create(FileSourceCallback, pSource, pCreateError);
    // No source exists to send the free command, so the core is deleted here.
    if (!pZipSource) delete pSource;
    return pZipSource;
}
