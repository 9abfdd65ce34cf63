#include "WQOZipArchiveImpl.h"

namespace {

WQZipLargeEntrySettings s_largeEntries{STREAM_FROM, 4 * 1024 * 1024};
// Serves one pending entry's stored bytes to the archive library when it writes the archive. The
// reported method, sizes and CRC tell the library the data is compressed (and encrypted) already.
struct SourceContext
{
    std::shared_ptr<WQZipPendingEntry> m_pEntry;
    const WQZipPendingStore* m_pStore = nullptr;
    WQZipSessionNotes* m_pNotes = nullptr;
    uint64_t m_uiPosition = 0;
    std::vector<unsigned char> m_aChunk;
    uint64_t m_uiChunkStart = 0;
    // The library has had every byte, since it last opened the source.
    bool m_bServed = false;
    zip_error_t m_error;
};

// The stored bytes from uiAt on, through a chunk read from the spool in one go.
uint64_t ServeStored(SourceContext& context, uint64_t uiAt, unsigned char* pOut, uint64_t uiLength)
{
    const WQZipPendingEntry& entry = *context.m_pEntry;
    const uint64_t uiCount = std::min(uiLength, entry.m_uiStoredSize - uiAt);
    if (!entry.m_bSpooled)
    {
        if (uiCount > 0) std::memcpy(pOut, entry.m_aMemory.data() + uiAt, uiCount);
        return uiCount;
    }
    uint64_t uiChunkEnd = context.m_uiChunkStart + context.m_aChunk.size();
    if (uiAt < context.m_uiChunkStart || uiAt >= uiChunkEnd)
    {
        const size_t uiChunk = static_cast<size_t>(std::min<uint64_t>(SPOOL_READ_CHUNK, entry.m_uiStoredSize - uiAt));
        context.m_aChunk.resize(uiChunk);
        context.m_pStore->Get(entry, uiAt, context.m_aChunk.data(), uiChunk);
        context.m_uiChunkStart = uiAt;
        uiChunkEnd = uiAt + uiChunk;
    }
    const uint64_t uiServed = std::min(uiCount, uiChunkEnd - uiAt);
    std::memcpy(pOut, context.m_aChunk.data() + (uiAt - context.m_uiChunkStart), uiServed);
    return uiServed;
}

// An entry encrypted in the store is served as the library stores it: salt and password check,
// the ciphertext, then the authentication code.
zip_int64_t ReadEntry(SourceContext& context, unsigned char* pOut, zip_uint64_t uiLength)
{
    const WQZipPendingEntry& entry = *context.m_pEntry;
    const uint64_t uiHeader = entry.m_pAes ? entry.m_pAes->GetHeaderLength() : 0;
    const uint64_t uiDataEnd = uiHeader + entry.m_uiStoredSize;
    const uint64_t uiEnd = uiDataEnd + (entry.m_pAes ? WQZipAesCipher::MAC_LENGTH : 0);
    uint64_t uiDone = 0;
    while (uiDone < uiLength && context.m_uiPosition < uiEnd)
    {
        const uint64_t uiAt = context.m_uiPosition;
        const uint64_t uiLeft = uiLength - uiDone;
        uint64_t uiCount = 0;
        if (uiAt < uiHeader)
        {
            uiCount = std::min(uiHeader - uiAt, uiLeft);
            std::memcpy(pOut + uiDone, entry.m_pAes->GetHeader() + uiAt, uiCount);
        }
        else if (uiAt < uiDataEnd)
            uiCount = ServeStored(context, uiAt - uiHeader, pOut + uiDone, uiLeft);
        else
        {
            uiCount = std::min(uiEnd - uiAt, uiLeft);
            std::memcpy(pOut + uiDone, entry.m_aMac + (uiAt - uiDataEnd), uiCount);
        }
        context.m_uiPosition += uiCount;
        uiDone += uiCount;
    }
    if (context.m_uiPosition == uiEnd) context.m_bServed = true;
    return static_cast<zip_int64_t>(uiDone);
}

zip_int64_t PendingSourceCallback(void* pUserData, void* pData, zip_uint64_t uiLength, zip_source_cmd_t eCommand)
{
    SourceContext* pContext = static_cast<SourceContext*>(pUserData);
    const WQZipPendingEntry& entry = *pContext->m_pEntry;
    switch (eCommand)
    {
    case ZIP_SOURCE_OPEN:
        pContext->m_uiPosition = 0;
        pContext->m_aChunk.clear();
        pContext->m_uiChunkStart = 0;
        pContext->m_bServed = false;
        return 0;

    case ZIP_SOURCE_READ:
        try
        {
            return ReadEntry(*pContext, static_cast<unsigned char*>(pData), uiLength);
        }
        catch (const std::exception& e)
        {
            // The library's codes would say only "Read error"; the commit reports this instead.
            pContext->m_aChunk.clear();
            if (pContext->m_pNotes) pContext->m_pNotes->sError = e.what();
            zip_error_set(&pContext->m_error, ZIP_ER_READ, 0);
            return -1;
        }

    case ZIP_SOURCE_CLOSE:
        std::vector<unsigned char>().swap(pContext->m_aChunk);
        return 0;

    case ZIP_SOURCE_STAT:
    {
        zip_stat_t* pStat = ZIP_SOURCE_GET_ARGS(zip_stat_t, pData, uiLength, &pContext->m_error);
        if (!pStat) return -1;
        zip_stat_init(pStat);
        pStat->size = entry.m_uiSize;
        pStat->comp_size = entry.m_uiStoredSize + (entry.m_pAes ? AES256_OVERHEAD : 0);
        // AE-2: the authentication code vouches for the data; a CRC would tell of the plaintext.
        pStat->crc = entry.m_pAes ? 0 : entry.m_uiCrc;
        // The library would take a stored entry's size and CRC from the bytes it copies, the
        // ciphertext's; an encrypted one is reported deflated until it has been served, and
        // stored afterwards, when the library takes the method for its headers.
        const bool bStored = entry.m_iLevel == 0 && (!entry.m_pAes || pContext->m_bServed);
        pStat->comp_method = bStored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        // Encrypted already: the library stores the data as it is and writes the AES header fields.
        pStat->encryption_method = entry.m_pAes ? ZIP_EM_AES_256 : ZIP_EM_NONE;
        pStat->mtime = entry.m_tModified;
        pStat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                        ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }

    default:
        return AnswerSourceCommand(pContext, pData, uiLength, eCommand, ZIP_SOURCE_SUPPORTS_READABLE);
    }
}

// Deflates a large entry in pieces on worker threads (the one-call codec cannot go on from where
// it stopped, and zlib alone on one thread is the slowest part of a large write). Each piece is a
// raw deflate stream of its own, primed with the data just before it and ended on a byte boundary
// by a sync flush, the last one finished: the pieces in order make one deflate stream, compressed
// about as well as in one go. The output does not depend on which thread deflates a piece.
class PieceDeflater
{
public:
    PieceDeflater(const unsigned char* pData, size_t uiLength, size_t uiPieceSize, int iLevel)
        : m_pData(pData), m_uiLength(uiLength), m_uiPieceSize(std::min(std::max<size_t>(uiPieceSize, 1), MAX_PIECE)),
          m_iLevel(iLevel),
          m_uiPieces(uiLength == 0 ? 1 : (uiLength - 1) / m_uiPieceSize + 1)
    {
    }

    PieceDeflater(const PieceDeflater&) = delete;
    PieceDeflater& operator=(const PieceDeflater&) = delete;

    // Hands each piece's output to write(pData, uiLength) in order, on the calling thread. Whatever
    // a worker or write throws reaches the caller once every worker has ended.
    template <typename Write>
    void Run(Write write)
    {
        // Everything the workers use is made here: what a thread allocates would stay in its own
        // heap arena after it ends.
        const int iThreads = static_cast<int>(std::min<size_t>(PIECE_THREADS, m_uiPieces));
        const size_t uiOutputs = std::min(PIECES_IN_FLIGHT, m_uiPieces);
        std::vector<std::unique_ptr<Stream>> apStreams;
        for (int i = 0; i < iThreads; ++i) apStreams.emplace_back(new Stream(m_iLevel));
        // Room for the worst case of a piece and its flush.
        const size_t uiRoom = compressBound(static_cast<uLong>(std::min(m_uiPieceSize, m_uiLength))) + 64;
        for (size_t i = 0; i < uiOutputs; ++i)
        {
            m_aOutputs[i].m_pData = m_aOutputs[i].m_buffer.Reserve(uiRoom);
            m_aOutputs[i].m_uiCapacity = uiRoom;
        }

        Workers workers(*this);
        for (int i = 0; i < iThreads; ++i)
        {
            try
            {
                workers.m_aThreads.emplace_back(&PieceDeflater::Work, this, apStreams[static_cast<size_t>(i)].get());
            }
            catch (const std::system_error&)
            {
                break;  // fewer threads; with none, the pieces are deflated here
            }
        }
        if (workers.m_aThreads.empty())
        {
            for (size_t i = 0; i < m_uiPieces; ++i)
            {
                Deflate(*apStreams[0], i, m_aOutputs[0]);
                write(m_aOutputs[0].m_pData, m_aOutputs[0].m_uiUsed);
            }
            return;
        }
        for (size_t i = 0; i < m_uiPieces; ++i)
        {
            Output& output = m_aOutputs[i % PIECES_IN_FLIGHT];
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [&] { return output.m_bReady || m_pError; });
                if (m_pError) break;
            }
            write(output.m_pData, output.m_uiUsed);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                output.m_bReady = false;
                m_uiWritten = i + 1;
            }
            m_free.notify_all();
        }
        workers.Join();
        if (m_pError) std::rethrow_exception(m_pError);
    }

private:
    struct Output
    {
        WorkBuffer m_buffer;
        unsigned char* m_pData = nullptr;
        size_t m_uiCapacity = 0;
        size_t m_uiUsed = 0;
        bool m_bReady = false;
    };

    struct Stream
    {
        z_stream m_stream;
        explicit Stream(int iLevel)
        {
            std::memset(&m_stream, 0, sizeof m_stream);
            if (deflateInit2(&m_stream, iLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                WQZipThrowError(ZIP_ER_MEMORY);
        }
        ~Stream() { deflateEnd(&m_stream); }
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;
    };

    // Stops and joins the workers on every way out of Run.
    struct Workers
    {
        PieceDeflater& m_owner;
        std::vector<std::thread> m_aThreads;
        explicit Workers(PieceDeflater& owner) : m_owner(owner) { m_aThreads.reserve(PIECE_THREADS); }
        ~Workers() { Join(); }
        void Join()
        {
            {
                std::lock_guard<std::mutex> lock(m_owner.m_mutex);
                m_owner.m_bStop = true;
            }
            m_owner.m_free.notify_all();
            for (std::thread& thread : m_aThreads)
                if (thread.joinable()) thread.join();
        }
    };

    void Work(Stream* pStream)
    {
        try
        {
            for (;;)
            {
                size_t uiPiece = 0;
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    // A piece's output room is free once the piece that used it before is written.
                    m_free.wait(lock, [&] {
                        return m_bStop || m_pError || m_uiTaken == m_uiPieces ||
                               m_uiTaken < m_uiWritten + PIECES_IN_FLIGHT;
                    });
                    if (m_bStop || m_pError || m_uiTaken == m_uiPieces) return;
                    uiPiece = m_uiTaken++;
                }
                Output& output = m_aOutputs[uiPiece % PIECES_IN_FLIGHT];
                Deflate(*pStream, uiPiece, output);
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    output.m_bReady = true;
                }
                m_ready.notify_one();
            }
        }
        catch (...)
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_pError) m_pError = std::current_exception();
            }
            m_ready.notify_all();
            m_free.notify_all();
        }
    }

    void Deflate(Stream& stream, size_t uiPiece, Output& output) const
    {
        z_stream& z = stream.m_stream;
        const size_t uiStart = uiPiece * m_uiPieceSize;
        const size_t uiLength = std::min(m_uiPieceSize, m_uiLength - uiStart);
        const bool bLast = uiPiece + 1 == m_uiPieces;
        if (deflateReset(&z) != Z_OK) WQZipThrowError(ZIP_ER_INTERNAL);
        if (uiStart > 0)
        {
            const size_t uiWindow = std::min(uiStart, DEFLATE_WINDOW);
            if (deflateSetDictionary(&z, m_pData + uiStart - uiWindow, static_cast<uInt>(uiWindow)) != Z_OK)
                WQZipThrowError(ZIP_ER_INTERNAL);
        }
        z.next_in = const_cast<Bytef*>(m_pData + uiStart);
        z.avail_in = static_cast<uInt>(uiLength);
        z.next_out = output.m_pData;
        z.avail_out = static_cast<uInt>(output.m_uiCapacity);
        const int iResult = deflate(&z, bLast ? Z_FINISH : Z_SYNC_FLUSH);
        const bool bDone = bLast ? iResult == Z_STREAM_END : iResult == Z_OK && z.avail_in == 0 && z.avail_out > 0;
        if (!bDone) WQZipThrowError(ZIP_ER_INTERNAL);
        output.m_uiUsed = output.m_uiCapacity - z.avail_out;
    }

    const unsigned char* m_pData;
    const size_t m_uiLength;
    const size_t m_uiPieceSize;
    const int m_iLevel;
    const size_t m_uiPieces;

    std::mutex m_mutex;
    std::condition_variable m_ready;  // a piece's output is ready
    std::condition_variable m_free;   // a piece was written, or the workers are to stop
    size_t m_uiTaken = 0;             // pieces a worker has taken
    size_t m_uiWritten = 0;           // pieces written, in order
    bool m_bStop = false;
    std::exception_ptr m_pError;
    Output m_aOutputs[PIECES_IN_FLIGHT];
};

}  // namespace

WQZipLargeEntrySettings& WQZipLargeEntries()
{
    return s_largeEntries;
}

void WQZipArchive::Impl::RemoveAt(size_t uiPosition)
{
    zip_uint64_t uiIndex = m_aLive[uiPosition];
    if (zip_delete(m_pZip, uiIndex) < 0) ThrowArchiveError(m_pZip);
    if (uiIndex >= m_uiOriginalCount)
    {
        std::shared_ptr<WQZipPendingEntry>& pEntry = m_apPending[uiIndex - m_uiOriginalCount];
        if (pEntry) m_pStore->Forget(*pEntry);
        pEntry.reset();
    }
    m_aLive.erase(m_aLive.begin() + static_cast<std::ptrdiff_t>(uiPosition));
    m_bChanged = true;
    ++m_uiRevision;
}

libdeflate_compressor* WQZipArchive::Impl::Compressor(int iLevel)
{
    if (!m_apCompressors[iLevel])
    {
        m_apCompressors[iLevel] = libdeflate_alloc_compressor(iLevel);
        if (!m_apCompressors[iLevel]) WQZipThrowError(ZIP_ER_MEMORY);
    }
    return m_apCompressors[iLevel];
}

void WQZipArchive::Impl::AddEntry(const unsigned char* pData, size_t uiLength, const std::string& sName, int iLevel)
{
    static const unsigned char NOTHING = 0;
    if (!pData) pData = &NOTHING, uiLength = 0;

    std::shared_ptr<WQZipPendingEntry> pEntry = std::make_shared<WQZipPendingEntry>();
    pEntry->m_sName = ToStoredName(sName);
    pEntry->m_uiSize = uiLength;
    pEntry->m_uiCrc = libdeflate_crc32(0, pData, uiLength);
    pEntry->m_iLevel = iLevel < 0 ? DEFLATE_DEFAULT_LEVEL : iLevel;
    pEntry->m_bEncrypted = m_eEncryption == ENCRYPTION_AES256 && !m_sPassword.empty();
    if (pEntry->m_bEncrypted)
        pEntry->m_pAes = m_aesWriteKeys.ForWriting(m_sPassword, WQZipAesCipher::StrengthOf(ZIP_EM_AES_256));
    pEntry->m_tModified = std::time(nullptr);

    // Compressed and encrypted now, as it enters the store, so the library only copies at close.
    if (pEntry->m_iLevel == 0)
    {
        m_pStore->Put(*pEntry, pData, uiLength);
    }
    else if (uiLength >= s_largeEntries.m_uiPiecesFrom)
    {
        PieceDeflater deflater(pData, uiLength, s_largeEntries.m_uiPieceSize, pEntry->m_iLevel);
        WQZipPendingEntry& entry = *pEntry;
        deflater.Run([&](const unsigned char* pOut, size_t uiOut) { m_pStore->Append(entry, pOut, uiOut); });
        m_pStore->Seal(entry);
    }
    else
    {
        libdeflate_compressor* pCompressor = Compressor(pEntry->m_iLevel);
        size_t uiBound = libdeflate_deflate_compress_bound(pCompressor, uiLength);
        unsigned char* pOut = m_scratch.Reserve(uiBound);
        size_t uiCompressed = libdeflate_deflate_compress(pCompressor, pData, uiLength, pOut, uiBound);
        if (uiCompressed == 0) WQZipThrowError(ZIP_ER_INTERNAL);
        m_pStore->PutScratch(*pEntry, pOut, uiCompressed);
        if (uiBound > KEEP_SCRATCH_UP_TO) m_scratch.ReleaseMapped();
    }

    // Never two entries of one name: the old one goes and the new one comes last.
    for (int iOld; (iOld = Find(sName)) >= 0;) RemoveAt(static_cast<size_t>(iOld));

    SourceContext* pContext = new SourceContext;
    pContext->m_pEntry = pEntry;
    pContext->m_pStore = m_pStore.get();
    pContext->m_pNotes = &m_notes;
    zip_error_init(&pContext->m_error);
    zip_source_t* pSource = zip_source_function(m_pZip, PendingSourceCallback, pContext);
    if (!pSource)
    {
        zip_error_fini(&pContext->m_error);
        delete pContext;
        m_pStore->Forget(*pEntry);
        ThrowArchiveError(m_pZip);
    }
    zip_int64_t iIndex = zip_file_add(m_pZip, pEntry->m_sName.c_str(), pSource, ZIP_FL_ENC_UTF_8);
    if (iIndex < 0)
    {
        std::string sText = zip_strerror(m_pZip);
        zip_source_free(pSource);
        m_pStore->Forget(*pEntry);
        throw WQZipException(sText);
    }
    zip_uint64_t uiIndex = static_cast<zip_uint64_t>(iIndex);
    m_apPending.resize(uiIndex - m_uiOriginalCount + 1);
    m_apPending[uiIndex - m_uiOriginalCount] = pEntry;
    m_aLive.push_back(uiIndex);
    m_bChanged = true;
    ++m_uiRevision;

    // An encrypted stored entry goes as the source first reports it (see PendingSourceCallback).
    bool bDone = pEntry->m_iLevel == 0 && !pEntry->m_pAes
                     ? zip_set_file_compression(m_pZip, uiIndex, ZIP_CM_STORE, 0) == 0
                     : zip_set_file_compression(m_pZip, uiIndex, ZIP_CM_DEFLATE,
                                                static_cast<zip_uint32_t>(pEntry->m_iLevel)) == 0;
    // Without a password the library takes the data as encrypted already.
    if (bDone && pEntry->m_bEncrypted) bDone = zip_file_set_encryption(m_pZip, uiIndex, ZIP_EM_AES_256, nullptr) == 0;
    if (!bDone)
    {
        std::string sText = zip_strerror(m_pZip);
        RemoveAt(m_aLive.size() - 1);
        throw WQZipException(sText);
    }
}
