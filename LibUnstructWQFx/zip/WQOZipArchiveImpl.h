#pragma once

// Internal to the archive classes: the session behind WQZipArchive, in the rooms of what it does.
// WQOZipArchive.cpp begins and ends sessions and answers the public calls; the directory of an
// existing archive, its one reader, and what it gives the writer (WQOZipArchiveDirectory.cpp);
// entries written in the session (WQOZipArchivePending.cpp); reading entries out
// (WQOZipArchiveExtract.cpp); the commit and the end of a session (WQOZipArchiveCommit.cpp).

#include "WQOZipDirectory.h"
#include "WQOZipPendingStore.h"
#include "WQOZipReplacingFile.h"
#include "WQOZipWinZipAes.h"
#include "rvkFile.h"
#include "rvkString.h"
#include "rvkSystem.h"
#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <vector>
#include "WQOZipArchive.h"

namespace WQZipImpl {

// What the usual deflate default means; the archive library's own default would be 9.
const int DEFLATE_DEFAULT_LEVEL = 6;
// An AES-256 entry carries a 16-byte salt, a 2-byte password check and a 10-byte authentication code.
const uint64_t AES256_OVERHEAD = 16 + 2 + 10;
// Spooled data is handed to the archive library in slices of 8 KiB; read the spool in larger ones.
const size_t SPOOL_READ_CHUNK = 1024 * 1024;
// Encrypted data is authenticated and decrypted in pieces that stay in the processor's cache.
const size_t AES_PIECE = 256 * 1024;
// From this much ciphertext on, an entry's authentication code is worked out beside inflating.
const uint64_t AES_CHECK_BESIDE_FROM = 1024 * 1024;
// No more than this is allocated on the word of a header: a larger entry's buffer grows only as
// its data arrives, so a forged size cannot make us allocate it.
const size_t TRUSTED_ALLOCATION = 256 * 1024 * 1024;
// A deflated entry is inflated in one piece, from its whole compressed data, when that extra copy
// stays within half the entry plus this much; larger ones are inflated as they are read.
const uint64_t WHOLE_INFLATE_SLACK = 64 * 1024 * 1024;
// Deflate cannot expand data by more than this factor.
const uint64_t DEFLATE_MAX_RATIO = 1032;
// Entries this large are inflated as streams, a slice at a time, and deflated in pieces: the
// one-call codec would hold their whole compressed copy beside them, more than the memory bound
// leaves room for.
const uint64_t STREAM_FROM = 128 * 1024 * 1024;
// The pieces of a large entry are deflated on this many threads, with at most this many pieces'
// output held at a time.
const int PIECE_THREADS = 2;
const size_t PIECES_IN_FLIGHT = 4;
// Deflate looks back this far: each piece is primed with this much of the data before it.
const size_t DEFLATE_WINDOW = 32 * 1024;
const size_t MAX_PIECE = 256 * 1024 * 1024;  // zlib counts a call's bytes in 32 bits

// Such an entry, when it carries a CRC, is first inflated in one call inside its own room: its
// compressed data read into the end of the room, a little longer than the entry, and inflated
// into the front, which stays behind the data still to be read as long as no stretch of the
// stream's end grows by more than the slack. A stream that does is read again as a stream.
const size_t IN_PLACE_SLACK = 256 * 1024;
const size_t IN_PLACE_SLACK_PER = 1024;  // and one byte per this many of the entry

inline std::string ToStoredName(const std::string& sName)
{
    std::string s = sName;
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

inline std::string ToReportedName(const std::string& sName)
{
    std::string s = sName;
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

[[noreturn]] inline void ThrowError(zip_error_t* pError)
{
    throw WQZipException(WQZipErrorText(pError));
}

[[noreturn]] inline void ThrowArchiveError(zip_t* pZip)
{
    ThrowError(zip_get_error(pZip));
}

inline std::string ZipText(int iZipError)
{
    zip_error_t error;
    zip_error_init_with_code(&error, iZipError);
    std::string sText = zip_error_strerror(&error);
    zip_error_fini(&error);
    return sText;
}

[[noreturn]] inline void ThrowSizeMismatch()
{
    throw WQZipException(ZipText(ZIP_ER_INCONS) + ": entry data does not match its declared size");
}

inline bool IsValidLevel(int iLevel)
{
    return iLevel >= -1 && iLevel <= 9;
}

// The entries of the archive an append session opened, as it writes them again: each entry's
// stored bytes as they are, its method, sizes, CRC, encryption, attributes, time, extra fields and
// comment as its records give them. The library copies them; it decodes nothing.
// A million entries are a million sources: what each needs is kept here, a few words an entry.
struct KeptEntries
{
    const WQZipDirectory* m_pDirectory = nullptr;
    zip_source_t* m_pSource = nullptr;
    WQZipSessionNotes* m_pNotes = nullptr;
    // Where each entry's stored bytes begin, found when the archive is written.
    std::vector<uint64_t> m_auiDataAt;
    // Bytes served since the entry's source was opened; NOT_OPENED before.
    std::vector<uint64_t> m_auiServed;
    static constexpr uint64_t NOT_OPENED = UINT64_MAX;
    // Each entry's source is given its slot, which leads back here and tells the entry.
    std::vector<KeptEntries*> m_apSlots;
    // The sources are used one at a time.
    zip_error_t m_error;

    KeptEntries() { zip_error_init(&m_error); }
    ~KeptEntries() { zip_error_fini(&m_error); }
    KeptEntries(const KeptEntries&) = delete;
    KeptEntries& operator=(const KeptEntries&) = delete;

    void Clear()
    {
        m_pDirectory = nullptr;
        m_pSource = nullptr;
        m_pNotes = nullptr;
        std::vector<uint64_t>().swap(m_auiDataAt);
        std::vector<uint64_t>().swap(m_auiServed);
        std::vector<KeptEntries*>().swap(m_apSlots);
        zip_error_fini(&m_error);
        zip_error_init(&m_error);
    }
};

// An entry opened for reading, closed on every way out: through the library, or its stored bytes
// read straight from the archive's source.
struct EntryReader
{
    zip_file_t* m_pFile = nullptr;
    // The archive of the one entry the library decodes, m_pFile's.
    zip_t* m_pLone = nullptr;
    zip_source_t* m_pSource = nullptr;
    uint64_t m_uiAt = 0;
    uint64_t m_uiEnd = 0;
    explicit EntryReader(zip_file_t* pFile) : m_pFile(pFile) {}
    ~EntryReader()
    {
        if (m_pFile) zip_fclose(m_pFile);
        if (m_pLone) zip_discard(m_pLone);
    }
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    bool IsOpen() const { return m_pFile || m_pSource; }
    void OpenStored(zip_source_t* pSource, uint64_t uiAt, uint64_t uiLength)
    {
        m_pSource = pSource;
        m_uiAt = uiAt;
        m_uiEnd = uiAt + uiLength;
    }
    zip_int64_t Read(void* pData, size_t uiLength)
    {
        if (m_pFile) return zip_fread(m_pFile, pData, uiLength);
        const size_t uiPart = static_cast<size_t>(std::min<uint64_t>(uiLength, m_uiEnd - m_uiAt));
        if (uiPart == 0) return 0;
        if (zip_source_seek(m_pSource, static_cast<zip_int64_t>(m_uiAt), SEEK_SET) < 0) return -1;
        const zip_int64_t iRead = zip_source_read(m_pSource, pData, uiPart);
        if (iRead > 0) m_uiAt += static_cast<uint64_t>(iRead);
        return iRead;
    }
    zip_error_t* Error() { return m_pFile ? zip_file_get_error(m_pFile) : zip_source_error(m_pSource); }
    // The library's error code at the close; 0 when none.
    int Close()
    {
        zip_file_t* pFile = m_pFile;
        m_pFile = nullptr;
        m_pSource = nullptr;
        const int iError = pFile ? zip_fclose(pFile) : 0;
        if (m_pLone) zip_discard(m_pLone);
        m_pLone = nullptr;
        return iError;
    }
};

struct MallocBuffer
{
    unsigned char* m_pData = nullptr;
    ~MallocBuffer() { std::free(m_pData); }
    unsigned char* Release()
    {
        unsigned char* p = m_pData;
        m_pData = nullptr;
        return p;
    }
};

// A working buffer of our own. Large ones are mapped, so they go back to the system when
// released rather than staying in the heap beside the buffers handed to callers.
class WorkBuffer
{
public:
    static const size_t MAP_FROM = 1024 * 1024;

    WorkBuffer() = default;
    ~WorkBuffer() { Free(); }
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;

    // At least uiSize bytes; the contents are not kept.
    unsigned char* Reserve(size_t uiSize)
    {
        if (uiSize <= m_uiSize && m_pData) return m_pData;
        Free();
        size_t uiAllocate = uiSize > 0 ? uiSize : 1;
        if (uiAllocate >= MAP_FROM)
        {
            void* p = ::mmap(nullptr, uiAllocate, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) WQZipThrowError(ZIP_ER_MEMORY);
            m_pData = static_cast<unsigned char*>(p);
            m_bMapped = true;
            rvk::System::adviseHugePages(m_pData, uiAllocate);
        }
        else
        {
            m_pData = static_cast<unsigned char*>(std::malloc(uiAllocate));
            if (!m_pData) WQZipThrowError(ZIP_ER_MEMORY);
            m_bMapped = false;
        }
        m_uiSize = uiAllocate;
        return m_pData;
    }

    // A mapped buffer goes back to the system at once: it is as large as the largest entry,
    // and keeping it would add that much to everything that follows.
    void ReleaseMapped()
    {
        if (m_bMapped) Free();
    }

    void Free()
    {
        if (m_pData)
        {
            if (m_bMapped) ::munmap(m_pData, m_uiSize);
            else std::free(m_pData);
        }
        m_pData = nullptr;
        m_uiSize = 0;
        m_bMapped = false;
    }

private:
    unsigned char* m_pData = nullptr;
    size_t m_uiSize = 0;
    bool m_bMapped = false;
};

// What every source function of the kit answers alike: its error, its end (the context goes) and
// what it supports; any other command is not supported.
template <typename Context>
zip_int64_t AnswerSourceCommand(Context* pContext, void* pData, zip_uint64_t uiLength, zip_source_cmd_t eCommand,
                                zip_int64_t iSupports)
{
    switch (eCommand)
    {
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&pContext->m_error, pData, uiLength);

    case ZIP_SOURCE_FREE:
        zip_error_fini(&pContext->m_error);
        delete pContext;
        return 0;

    case ZIP_SOURCE_SUPPORTS:
        return iSupports;

    default:
        zip_error_set(&pContext->m_error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

}  // namespace WQZipImpl

using namespace WQZipImpl;

// A session does not cross a fork: in a child every session it inherited reads on (through the
// descriptors it inherited, with pread at its own offsets) and refuses every change before it
// touches a file the parent still writes (its spool, its new file, the target) or its lock. The
// child is told by a mark fork wipes (WQZipSessionOwner), so nothing needs doing at the fork itself.
struct WQZipArchive::Impl final
{
    // The library, for a session that writes: it writes the archive at the commit.
    zip_t* m_pZip = nullptr;
    // An existing archive, in every mode: its directory, read here and by nothing else, and the
    // source it is read from, open for reading for the session.
    std::unique_ptr<WQZipDirectory> m_pDirectory;
    zip_source_t* m_pReadSource = nullptr;
    bool m_bReadOpen = false;  // by the session itself, else by the library
    // What an append writes again of it.
    KeptEntries m_kept;
    std::string m_sPath;
    WQZipMemFile* m_pMemFile = nullptr;
    // Kept past the library's close so the written archive can be copied into the memory file.
    zip_source_t* m_pMemSource = nullptr;
    bool m_bReadOnly = false;
    bool m_bCreated = false;
    bool m_bChanged = false;
    // The process that began the session.
    WQZipSessionOwner m_owner;
    // What the file session's source says beyond the library's codes.
    WQZipSessionNotes m_notes;

    // Library indices below this are entries that were in the archive at open; the others were
    // added in this session and live in the pending store.
    zip_uint64_t m_uiOriginalCount = 0;
    // Library indices of the live entries; ascending, which is archive order.
    std::vector<zip_uint64_t> m_aLive;
    std::vector<std::shared_ptr<WQZipPendingEntry>> m_apPending;
    std::unique_ptr<WQZipPendingStore> m_pStore;

    bool m_bStreamOpen = false;
    std::string m_sStreamName;
    int m_iStreamLevel = 0;
    WQZipMemFile m_streamData;

    EncryptionMethod m_eEncryption = ENCRYPTION_NONE;
    std::string m_sPassword;
    WQZipAesKeyCache m_aesKeys;
    WQZipAesWriteKeys m_aesWriteKeys;
    uint64_t m_uiRevision = 0;

    libdeflate_compressor* m_apCompressors[10] = {};
    libdeflate_decompressor* m_pDecompressor = nullptr;
    // Compressed output of the entry being added. Kept for the session while small: fresh pages
    // for every entry cost a fault each; a large one goes back at once.
    WorkBuffer m_scratch;
    static constexpr size_t KEEP_SCRATCH_UP_TO = 16 * 1024 * 1024;
    // Compressed input of the entries read, when small enough to keep for the session: a fresh
    // buffer for each would fault in new pages every time the heap gave the last one back.
    static constexpr size_t KEEP_INPUT_UP_TO = 4 * 1024 * 1024;
    static constexpr size_t POPULATE_INPUT_UP_TO = 32 * 1024 * 1024;
    MallocBuffer m_input;
    size_t m_uiInputSize = 0;

    bool IsOpen() const { return m_pZip || m_pDirectory; }


    ~Impl();
    // Whether the session takes changes: false when closed or read-only. Every change asks here,
    // and nothing else tells whether it may write. A session another process began (a child's
    // copy of its parent's) shares its spool, new file and lock with that process, which still
    // writes them: it refuses the change, and stays open for reading.
    bool MayChange() const;
    // A session over pZip (null for a reader) and, when set, m_pDirectory and m_pReadSource, which
    // it then owns.
    void BeginSession(zip_t* pZip);
    int PositionOf(zip_uint64_t uiIndex) const;
    const WQZipPendingEntry* PendingAt(zip_uint64_t uiIndex) const;
    void FillInfo(zip_uint64_t uiIndex, WQZipEntryInfo& info) const;

    // Opens an existing archive over the source, which the session then owns: its directory is
    // read here; a session that writes has the library write the new archive, the kept entries
    // first, from their stored bytes. An empty source is a new archive to a writer.
    void OpenExisting(zip_source_t* pSource, const std::string& sWhere, bool bReadOnly, bool bInMemory);
    // Hands the library every entry of the archive opened, in its order, as stored bytes; what it
    // cannot be given is refused, naming the entry.
    void KeepEntries();
    // What the records of the kept entries give beyond their data, set when the archive is written:
    // their time, extra fields (those of the local header read now) and comment.
    void DescribeKeptEntries();
    // The archive's own entries as its directory names them, then those added in the session.
    int Find(const std::string& sName) const;
    int FindAdded(const std::string& sName) const;
    int FindInDirectory(const std::string& sName) const;
    // Where the entry's stored bytes begin; a failed read is told as the file's source tells it.
    uint64_t DataOffset(size_t uiIndex, std::string* pLocalExtra);
    // An entry of the archive opened, as its directory gives it.
    void StatEntry(zip_uint64_t uiIndex, zip_stat_t* pStat) const;
    // With ZIP_FL_COMPRESSED or ZIP_FL_ENCRYPTED the stored bytes are read straight from the
    // source; otherwise the library decodes the entry from its stored bytes alone.
    void OpenEntry(EntryReader& reader, zip_uint64_t uiIndex, zip_flags_t flags);

    void RemoveAt(size_t uiPosition);
    libdeflate_compressor* Compressor(int iLevel);
    void AddEntry(const unsigned char* pData, size_t uiLength, const std::string& sName, int iLevel);

    libdeflate_decompressor* Decompressor();
    // Inflates a whole deflate stream into exactly uiSize bytes of the target.
    void Inflate(const unsigned char* pIn, size_t uiInLength, unsigned char* pOut, size_t uiSize);
    // The compressed input of one entry. From the heap, not mapped: what one entry frees, the
    // next reuses without touching fresh memory, and other allocations may reuse it meanwhile.
    static unsigned char* AllocateInput(MallocBuffer& buffer, size_t uiSize);
    void ExtractPending(const WQZipPendingEntry& entry, WQZipExtractTarget& target);
    // The library's layers over the file report a failed read of it as data that ended early;
    // the file's source kept what the system said.
    [[noreturn]] void ThrowReadError(zip_error_t* pError);
    // Reads at most uiCapacity bytes of the open entry into pDest and closes it (CloseAtEnd).
    // Returns the bytes read.
    size_t ReadToEnd(EntryReader& reader, unsigned char* pDest, size_t uiCapacity);
    // One more read reaches the end of the entry's data, where the library checks the CRC or
    // the authentication code and shows data beyond the declared size; then closes the entry.
    // Throws on such data, or when bComplete is false (fewer bytes than declared).
    void CloseAtEnd(EntryReader& reader, bool bComplete);
    // An encrypted entry may carry no CRC; its authentication code is checked instead.
    static bool CarriesCrc(const zip_stat_t& st);
    // Reads the entry's deflate stream (decrypted, still compressed) into a buffer kept for the
    // session and inflates it in one call straight into the target, which is much faster than
    // inflating piecewise as it is read.
    void InflateWhole(zip_uint64_t uiIndex, const zip_stat_t& st, WQZipExtractTarget& target);
    // Room for an entry's compressed input: the buffer kept for the session when small enough,
    // else one of its own in owned.
    unsigned char* InputBuffer(MallocBuffer& owned, size_t uiCapacity);
    // Reads what is left of the open entry up to uiCapacity bytes; returns the bytes read.
    static size_t ReadSome(EntryReader& reader, unsigned char* pDest, size_t uiCapacity, bool bThrow = true);
    static void ReadExactly(EntryReader& reader, unsigned char* pDest, size_t uiLength);
    // Where an entry of uiSize bytes is first written: the target itself for a size we trust,
    // else a buffer of our own (grown) that starts at the trusted size and grows as data arrives.
    static unsigned char* FirstOutput(WQZipExtractTarget& target, uint64_t uiSize, MallocBuffer& grown,
                                      size_t* puiCapacity);
    // Opens a WinZip AES entry's stored bytes and checks the password against its salt; the
    // reader is then at the ciphertext.
    std::unique_ptr<WQZipAesCipher> OpenAes(EntryReader& reader, zip_uint64_t uiIndex, int iStrength);
    // Reads the authentication code after the ciphertext, closes the entry and compares.
    void CheckAesEnd(EntryReader& reader, WQZipAesCipher& aes);
    // A deflated WinZip AES entry, decrypted and inflated here in bulk. The code over the whole
    // ciphertext is checked before any inflated byte is handed out; an entry too large for the
    // one-call codec is read twice for that, a chunk at a time, and inflated as a stream.
    void ExtractAes(zip_uint64_t uiIndex, const zip_stat_t& st, int iStrength, WQZipExtractTarget& target);
    // A stored WinZip AES entry: the library's reader would check an AE-2 entry's CRC, which the
    // format leaves 0, so it is decrypted here, a piece at a time as it is read, and handed out
    // only once its code matched.
    void ExtractAesStored(zip_uint64_t uiIndex, const zip_stat_t& st, int iStrength, WQZipExtractTarget& target);
    void ExtractAesStreamed(zip_uint64_t uiIndex, const zip_stat_t& st, int iStrength, uint64_t uiCipher,
                            WQZipExtractTarget& target);
    // Inflates a large deflated entry inside the target's own room (see IN_PLACE_SLACK); false,
    // with the target's room kept, when that could not be done or did not give the stored CRC,
    // so that the entry is read again as a stream, which reports what is wrong with it.
    bool InflateInPlace(zip_uint64_t uiIndex, const zip_stat_t& st, WQZipExtractTarget& target);
    void ExtractCommitted(zip_uint64_t uiIndex, WQZipExtractTarget& target);

    // Everything of the session after the library has let go of the archive.
    void EndSession();
    void Discard();
    void Commit();
    void CopyBackMemory();
};
