/*
 * Ends sessions, with or without writing them. Commit describes the kept entries, lets zip_close
 * write the new archive and, for a memory file, copies the result back; Discard drops the work.
 * Both finish in EndSession, which releases what the session holds but merely forgets m_pZip, so
 * that must be closed or discarded beforehand.
 */
#include "WQOZipArchiveImpl.h"

void WQZipArchive::Impl::EndSession()
{
    ++m_uiRevision;
    m_pZip = nullptr;
    if (m_pReadSource)
    {
        // In a writing session the library holds the source open instead, so closing it here would
        // be one close too many.
        if (m_bReadOpen) zip_source_close(m_pReadSource);
        zip_source_free(m_pReadSource);
    }
    m_pReadSource = nullptr;
    m_bReadOpen = false;
    m_pDirectory.reset();
    m_kept.Clear();
    if (m_pMemSource) zip_source_free(m_pMemSource);
    m_pMemSource = nullptr;
    m_pMemFile = nullptr;
    m_sPath.clear();
    m_aLive.clear();
    m_apPending.clear();
    m_pStore.reset();
    m_bStreamOpen = false;
    m_sStreamName.clear();
    std::free(m_streamData.Detach());
    m_scratch.Free();
    std::free(m_input.Release());
    m_uiInputSize = 0;
    m_bReadOnly = false;
    m_bCreated = false;
    m_bChanged = false;
    m_notes = WQZipSessionNotes();
    m_aesKeys.Clear();
    m_aesWriteKeys.Clear();
}

void WQZipArchive::Impl::Discard()
{
    if (m_pZip) zip_discard(m_pZip);
    EndSession();
}

void WQZipArchive::Impl::Commit()
{
    // A reader, or a writing session without a change, leaves the file or memory file untouched.
    bool bWritten = !m_bReadOnly && (m_bCreated || m_bChanged);
    if (m_pZip && !bWritten)
    {
        Discard();
        return;
    }
    try
    {
        // Must come before zip_close, which reads the kept bytes from the offsets found here.
        if (m_pZip && m_pDirectory) DescribeKeptEntries();
    }
    catch (...)
    {
        Discard();
        throw;
    }
    if (m_pZip && zip_close(m_pZip) < 0)
    {
        // Copied before Discard, which frees the archive and clears the notes.
        std::string sText = m_notes.sError.empty() ? std::string(zip_strerror(m_pZip)) : m_notes.sError;
        Discard();
        throw WQZipException(sText);
    }
    m_pZip = nullptr;
    try
    {
        if (m_pMemFile && bWritten) CopyBackMemory();
    }
    catch (...)
    {
        EndSession();
        throw;
    }
    EndSession();
    // The blocks of a large write were freed on the way; give their memory back now rather
    // than keep it beside what the process does next.
    if (bWritten) ::malloc_trim(0);
}

void WQZipArchive::Impl::CopyBackMemory()
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(m_pMemSource, &st) < 0) ThrowError(zip_source_error(m_pMemSource));
    uint64_t uiSize = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    MallocBuffer buffer;
    if (uiSize == 0)
    {
        // An archive without entries leaves the source empty, so the bytes of an empty archive are
        // supplied.
        uiSize = sizeof(WQZIP_EMPTY_ARCHIVE);
        buffer.m_pData = static_cast<unsigned char*>(std::malloc(uiSize));
        if (!buffer.m_pData) WQZipThrowError(ZIP_ER_MEMORY);
        std::memcpy(buffer.m_pData, WQZIP_EMPTY_ARCHIVE, uiSize);
    }
    else
    {
        buffer.m_pData = static_cast<unsigned char*>(std::malloc(uiSize));
        if (!buffer.m_pData) WQZipThrowError(ZIP_ER_MEMORY);
        // Open for reading still when the session read the archive it replaced: from the start.
        if (zip_source_open(m_pMemSource) < 0 || zip_source_seek(m_pMemSource, 0, SEEK_SET) < 0)
            ThrowError(zip_source_error(m_pMemSource));
        uint64_t uiDone = 0;
        while (uiDone < uiSize)
        {
            zip_int64_t iRead = zip_source_read(m_pMemSource, buffer.m_pData + uiDone, uiSize - uiDone);
            // An error and an early end both stop the loop; the size check below turns either into
            // an exception, before the memory file is changed.
            if (iRead <= 0) break;
            uiDone += static_cast<uint64_t>(iRead);
        }
        zip_source_close(m_pMemSource);
        if (uiDone != uiSize) WQZipThrowError(ZIP_ER_READ);
    }
    // The source may still point at the memory file's old bytes: let go of it first.
    zip_source_free(m_pMemSource);
    m_pMemSource = nullptr;
    m_pMemFile->Adopt(buffer.Release(), static_cast<size_t>(uiSize));
}
