#include "WQOZipArchive.h"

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

namespace {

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

WQZipLargeEntrySettings s_largeEntries{STREAM_FROM, 4 * 1024 * 1024};
// Such an entry, when it carries a CRC, is first inflated in one call inside its own room: its
// compressed data read into the end of the room, a little longer than the entry, and inflated
// into the front, which stays behind the data still to be read as long as no stretch of the
// stream's end grows by more than the slack. A stream that does is read again as a stream.
const size_t IN_PLACE_SLACK = 256 * 1024;
const size_t IN_PLACE_SLACK_PER = 1024;  // and one byte per this many of the entry

std::string ToStoredName(const std::string& sName)
{
    std::string s = sName;
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::string ToReportedName(const std::string& sName)
{
    std::string s = sName;
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

[[noreturn]] void ThrowError(zip_error_t* pError)
{
    throw WQZipException(WQZipErrorText(pError));
}

[[noreturn]] void ThrowArchiveError(zip_t* pZip)
{
    ThrowError(zip_get_error(pZip));
}

std::string ZipText(int iZipError)
{
    zip_error_t error;
    zip_error_init_with_code(&error, iZipError);
    std::string sText = zip_error_strerror(&error);
    zip_error_fini(&error);
    return sText;
}

[[noreturn]] void ThrowSizeMismatch()
{
    throw WQZipException(ZipText(ZIP_ER_INCONS) + ": entry data does not match its declared size");
}

bool IsValidLevel(int iLevel)
{
    return iLevel >= -1 && iLevel <= 9;
}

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

    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&pContext->m_error, pData, uiLength);

    case ZIP_SOURCE_FREE:
        zip_error_fini(&pContext->m_error);
        delete pContext;
        return 0;

    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_READABLE;

    default:
        zip_error_set(&pContext->m_error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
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

// Whether the entry's traditional encryption checks a password against its time rather than its
// CRC, the two differing.
bool TimeChecksPassword(const WQZipDirectory::Entry& entry)
{
    return (entry.uiFlags & 0x0008) && ((entry.uiDosTime >> 8) & 0xFF) != (entry.uiCrc >> 24);
}

// The DOS time as the library takes it, in local time.
time_t DosToTime(uint32_t uiDosTime)
{
    struct tm tm{};
    tm.tm_isdst = -1;
    tm.tm_year = static_cast<int>((uiDosTime >> 25) & 0x7F) + 80;
    tm.tm_mon = static_cast<int>((uiDosTime >> 21) & 0x0F) - 1;
    tm.tm_mday = static_cast<int>((uiDosTime >> 16) & 0x1F);
    tm.tm_hour = static_cast<int>((uiDosTime >> 11) & 0x1F);
    tm.tm_min = static_cast<int>((uiDosTime >> 5) & 0x3F);
    tm.tm_sec = static_cast<int>((uiDosTime & 0x1F) * 2);
    return std::mktime(&tm);
}

// How the library names the entry's encryption; -1 for one it cannot be told of.
int KeptEncryption(const WQZipDirectory::Entry& entry)
{
    if (entry.uiAesStrength) return ZIP_EM_AES_128 + entry.uiAesStrength - 1;
    if (!(entry.uiFlags & 0x0001)) return ZIP_EM_NONE;
    return (entry.uiFlags & 0x0040) ? -1 : ZIP_EM_TRAD_PKWARE;
}

zip_int64_t KeptSourceCallback(void* pUserData, void* pData, zip_uint64_t uiLength, zip_source_cmd_t eCommand)
{
    KeptEntries* const* pSlot = static_cast<KeptEntries* const*>(pUserData);
    KeptEntries& kept = **pSlot;
    const size_t uiIndex = static_cast<size_t>(pSlot - kept.m_apSlots.data());
    const WQZipDirectory::Entry& entry = kept.m_pDirectory->At(uiIndex);
    uint64_t& uiServed = kept.m_auiServed[uiIndex];
    switch (eCommand)
    {
    case ZIP_SOURCE_OPEN:
        uiServed = 0;
        return 0;

    case ZIP_SOURCE_READ:
        try
        {
            const uint64_t uiCount = std::min<uint64_t>(uiLength, entry.uiCompressedSize - uiServed);
            WQZipReadSourceAt(kept.m_pSource, kept.m_auiDataAt[uiIndex] + uiServed, pData, static_cast<size_t>(uiCount));
            uiServed += uiCount;
            return static_cast<zip_int64_t>(uiCount);
        }
        catch (const std::exception& e)
        {
            if (kept.m_pNotes && kept.m_pNotes->sError.empty()) kept.m_pNotes->sError = e.what();
            zip_error_set(&kept.m_error, ZIP_ER_READ, 0);
            return -1;
        }

    case ZIP_SOURCE_CLOSE:
        return 0;

    case ZIP_SOURCE_STAT:
    {
        zip_stat_t* pStat = ZIP_SOURCE_GET_ARGS(zip_stat_t, pData, uiLength, &kept.m_error);
        if (!pStat) return -1;
        zip_stat_init(pStat);
        pStat->size = entry.uiSize;
        pStat->comp_size = entry.uiCompressedSize;
        pStat->crc = entry.uiCrc;
        // Reported compressed until served, as a new entry is (see PendingSourceCallback): the
        // library then takes the CRC given rather than work one out of the stored bytes.
        const uint16_t uiMethod = entry.uiAesStrength ? entry.uiAesMethod : entry.uiMethod;
        const bool bServed = uiServed == entry.uiCompressedSize;
        pStat->comp_method = uiMethod == ZIP_CM_STORE && !bServed ? ZIP_CM_DEFLATE : uiMethod;
        pStat->encryption_method = static_cast<zip_uint16_t>(std::max(KeptEncryption(entry), 0));
        pStat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        // What traditional decryption checks a password against.
        if (pStat->encryption_method == ZIP_EM_TRAD_PKWARE && TimeChecksPassword(entry))
        {
            pStat->mtime = DosToTime(entry.uiDosTime);
            pStat->valid |= ZIP_STAT_MTIME;
        }
        return sizeof(zip_stat_t);
    }

    case ZIP_SOURCE_GET_FILE_ATTRIBUTES:
    {
        zip_file_attributes_t* pAttributes =
            ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, pData, uiLength, &kept.m_error);
        if (!pAttributes) return -1;
        pAttributes->valid = ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_ASCII |
                             ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES | ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
        pAttributes->host_system = static_cast<zip_uint8_t>(entry.uiVersionMadeBy >> 8);
        pAttributes->ascii = entry.uiInternalAttributes & 1;
        pAttributes->external_file_attributes = entry.uiExternalAttributes;
        // The method's options; the library sets the others from what it writes.
        pAttributes->general_purpose_bit_mask = 0x0036;
        pAttributes->general_purpose_bit_flags = entry.uiFlags & 0x0036;
        return 0;
    }

    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&kept.m_error, pData, uiLength);

    case ZIP_SOURCE_FREE:
        return 0;

    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_READABLE | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_GET_FILE_ATTRIBUTES);

    default:
        zip_error_set(&kept.m_error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// One entry of an archive as an archive of its own, for the library to decode what the SDK does
// not decode itself: the headers are made here from the entry's records, the stored bytes are read
// from the archive's source where they lie. The library never sees the archive's own directory.
struct LoneEntryContext
{
    zip_source_t* m_pArchive = nullptr;
    WQZipSessionNotes* m_pNotes = nullptr;
    std::string m_sHead;
    uint64_t m_uiDataAt = 0;
    uint64_t m_uiDataLength = 0;
    std::string m_sTail;
    uint64_t m_uiPosition = 0;
    zip_error_t m_error;

    uint64_t Size() const { return m_sHead.size() + m_uiDataLength + m_sTail.size(); }
};

void Put16(std::string& s, uint64_t uiValue)
{
    s.push_back(static_cast<char>(uiValue & 0xFF));
    s.push_back(static_cast<char>((uiValue >> 8) & 0xFF));
}

void Put32(std::string& s, uint64_t uiValue)
{
    Put16(s, uiValue & 0xFFFF);
    Put16(s, (uiValue >> 16) & 0xFFFF);
}

void Put64(std::string& s, uint64_t uiValue)
{
    Put32(s, uiValue & 0xFFFFFFFFu);
    Put32(s, uiValue >> 32);
}

zip_int64_t LoneEntryCallback(void* pUserData, void* pData, zip_uint64_t uiLength, zip_source_cmd_t eCommand)
{
    LoneEntryContext* pContext = static_cast<LoneEntryContext*>(pUserData);
    switch (eCommand)
    {
    case ZIP_SOURCE_OPEN:
        pContext->m_uiPosition = 0;
        return 0;

    case ZIP_SOURCE_READ:
        try
        {
            unsigned char* pOut = static_cast<unsigned char*>(pData);
            const uint64_t uiHead = pContext->m_sHead.size();
            const uint64_t uiTailAt = uiHead + pContext->m_uiDataLength;
            uint64_t uiDone = 0;
            while (uiDone < uiLength && pContext->m_uiPosition < pContext->Size())
            {
                const uint64_t uiAt = pContext->m_uiPosition;
                uint64_t uiCount = 0;
                if (uiAt < uiHead)
                {
                    uiCount = std::min(uiHead - uiAt, uiLength - uiDone);
                    std::memcpy(pOut + uiDone, pContext->m_sHead.data() + uiAt, uiCount);
                }
                else if (uiAt < uiTailAt)
                {
                    uiCount = std::min(uiTailAt - uiAt, uiLength - uiDone);
                    WQZipReadSourceAt(pContext->m_pArchive, pContext->m_uiDataAt + (uiAt - uiHead), pOut + uiDone,
                                      static_cast<size_t>(uiCount));
                }
                else
                {
                    uiCount = std::min(pContext->Size() - uiAt, uiLength - uiDone);
                    std::memcpy(pOut + uiDone, pContext->m_sTail.data() + (uiAt - uiTailAt), uiCount);
                }
                pContext->m_uiPosition += uiCount;
                uiDone += uiCount;
            }
            return static_cast<zip_int64_t>(uiDone);
        }
        catch (const std::exception& e)
        {
            if (pContext->m_pNotes && pContext->m_pNotes->sError.empty()) pContext->m_pNotes->sError = e.what();
            zip_error_set(&pContext->m_error, ZIP_ER_READ, 0);
            return -1;
        }

    case ZIP_SOURCE_CLOSE:
        return 0;

    case ZIP_SOURCE_STAT:
    {
        zip_stat_t* pStat = ZIP_SOURCE_GET_ARGS(zip_stat_t, pData, uiLength, &pContext->m_error);
        if (!pStat) return -1;
        zip_stat_init(pStat);
        pStat->size = pContext->Size();
        pStat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }

    case ZIP_SOURCE_SEEK:
    {
        const zip_int64_t iNew =
            zip_source_seek_compute_offset(pContext->m_uiPosition, pContext->Size(), pData, uiLength, &pContext->m_error);
        if (iNew < 0) return -1;
        pContext->m_uiPosition = static_cast<uint64_t>(iNew);
        return 0;
    }

    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(pContext->m_uiPosition);

    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&pContext->m_error, pData, uiLength);

    case ZIP_SOURCE_FREE:
        zip_error_fini(&pContext->m_error);
        delete pContext;
        return 0;

    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_SEEKABLE;

    default:
        zip_error_set(&pContext->m_error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// The headers of the lone entry's archive: its local header, then the directory of it alone.
void MakeLoneEntry(const WQZipDirectory::Entry& entry, LoneEntryContext& context)
{
    const bool bWide = entry.uiSize >= 0xFFFFFFFFu || entry.uiCompressedSize >= 0xFFFFFFFFu;
    // Sizes and CRC are in the headers: no data descriptor.
    const uint16_t uiFlags = static_cast<uint16_t>(entry.uiFlags & ~0x0808);
    std::string sExtra;
    if (bWide)
    {
        Put16(sExtra, 0x0001);
        Put16(sExtra, 16);
        Put64(sExtra, entry.uiSize);
        Put64(sExtra, entry.uiCompressedSize);
    }
    if (entry.uiAesStrength)
    {
        Put16(sExtra, 0x9901);
        Put16(sExtra, 7);
        Put16(sExtra, entry.uiCrc ? 1 : 2);
        sExtra += "AE";
        sExtra.push_back(static_cast<char>(entry.uiAesStrength));
        Put16(sExtra, entry.uiAesMethod);
    }
    const uint16_t uiNeeded = bWide ? 45 : 20;
    auto common = [&](std::string& s) {
        Put16(s, uiNeeded);
        Put16(s, uiFlags);
        Put16(s, entry.uiMethod);
        Put32(s, entry.uiDosTime);
        Put32(s, entry.uiCrc);
        Put32(s, bWide ? 0xFFFFFFFFu : entry.uiCompressedSize);
        Put32(s, bWide ? 0xFFFFFFFFu : entry.uiSize);
        Put16(s, 1);
        Put16(s, sExtra.size());
    };
    std::string& sHead = context.m_sHead;
    Put32(sHead, 0x04034b50);
    common(sHead);
    sHead += "e" + sExtra;

    std::string& sTail = context.m_sTail;
    const uint64_t uiDirectoryAt = sHead.size() + entry.uiCompressedSize;
    Put32(sTail, 0x02014b50);
    Put16(sTail, uiNeeded);
    common(sTail);
    Put16(sTail, 0);  // comment
    Put16(sTail, 0);  // disk
    Put16(sTail, 0);
    Put32(sTail, 0);
    Put32(sTail, 0);  // local header offset
    sTail += "e" + sExtra;
    const uint64_t uiDirectorySize = sTail.size();
    const bool bWideEnd = uiDirectoryAt >= 0xFFFFFFFFu;
    if (bWideEnd)
    {
        const uint64_t uiZip64At = uiDirectoryAt + uiDirectorySize;
        Put32(sTail, 0x06064b50);
        Put64(sTail, 44);
        Put16(sTail, 45);
        Put16(sTail, 45);
        Put32(sTail, 0);
        Put32(sTail, 0);
        Put64(sTail, 1);
        Put64(sTail, 1);
        Put64(sTail, uiDirectorySize);
        Put64(sTail, uiDirectoryAt);
        Put32(sTail, 0x07064b50);
        Put32(sTail, 0);
        Put64(sTail, uiZip64At);
        Put32(sTail, 1);
    }
    Put32(sTail, 0x06054b50);
    Put32(sTail, 0);
    Put16(sTail, 1);
    Put16(sTail, 1);
    Put32(sTail, uiDirectorySize);
    Put32(sTail, bWideEnd ? 0xFFFFFFFFu : uiDirectoryAt);
    Put16(sTail, 0);
    context.m_uiDataLength = entry.uiCompressedSize;
}

// Decrypts a large entry and checks its authentication code on a thread of its own: while the
// caller reads the ciphertext, the thread decrypts what has been read, and the caller, done
// reading, decrypts from the end until the two meet; while the caller then inflates the decrypted
// data, the thread encrypts that data again, a piece at a time, and authenticates what it gets,
// the stored ciphertext. The code would otherwise keep the caller waiting as long as inflating
// takes. Nobody sees an inflated byte before Matches says yes. Without a thread, the caller does
// all of it in Decrypted, before inflating.
class CodeChecker
{
public:
    CodeChecker(std::unique_ptr<WQZipAesCipher> pFront, std::unique_ptr<WQZipAesCipher> pBack,
                std::unique_ptr<WQZipAesCipher> pCheck, unsigned char* pData, size_t uiLength)
        : m_pFront(std::move(pFront)), m_pBack(std::move(pBack)), m_pCheck(std::move(pCheck)), m_pData(pData),
          m_uiLength(uiLength), m_uiBack(uiLength)
    {
        // Made here: what a thread allocates would stay in its own heap arena after it ends.
        m_aRoom.resize(WQZipAesCipher::ROOM_LENGTH);
        try
        {
            m_thread = std::thread(&CodeChecker::Work, this);
        }
        catch (const std::system_error&)
        {
        }
    }

    ~CodeChecker()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

    CodeChecker(const CodeChecker&) = delete;
    CodeChecker& operator=(const CodeChecker&) = delete;

    // The first uiRead bytes of the ciphertext are in place.
    void Read(size_t uiRead)
    {
        if (!m_thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_uiRead = uiRead;
        }
        m_changed.notify_all();
    }

    // With all of it read: decrypts pieces from the end and waits until the whole entry is
    // decrypted; false when it could not be.
    bool Decrypted()
    {
        if (!m_thread.joinable())
        {
            if (!Crypt(*m_pFront, 0, m_uiLength)) return false;
            Check();
            return true;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_bFailed && m_uiFront < m_uiBack)
        {
            const size_t uiTo = m_uiBack;
            const size_t uiFrom = std::max(m_uiFront, (uiTo - 1) / AES_PIECE * AES_PIECE);
            m_uiBack = uiFrom;
            lock.unlock();
            bool bDone = false;
            try
            {
                m_pBack->Seek(uiFrom);
                bDone = Crypt(*m_pBack, uiFrom, uiTo);
            }
            catch (...)
            {
            }
            lock.lock();
            Done(bDone, uiTo - uiFrom);
        }
        m_changed.wait(lock, [&] { return m_uiDecrypted == m_uiLength || m_bFailed; });
        return !m_bFailed;
    }

    // Waits for the code; whether it is the stored one.
    bool Matches(const unsigned char* pStored)
    {
        if (m_thread.joinable()) m_thread.join();
        return m_bChecked && WQZipAesCipher::SameMac(m_aMac, pStored);
    }

private:
    void Work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;)
        {
            m_changed.wait(lock, [&] { return m_bStop || m_bFailed || m_uiFront >= m_uiBack || m_uiRead > m_uiFront; });
            if (m_bStop || m_bFailed) return;
            if (m_uiFront >= m_uiBack) break;
            // A piece at a time, so that the caller finds the rest to do once it has read all.
            const size_t uiFrom = m_uiFront;
            const size_t uiTo = std::min(std::min(m_uiRead, m_uiBack), uiFrom + AES_PIECE);
            m_uiFront = uiTo;
            lock.unlock();
            const bool bDone = Crypt(*m_pFront, uiFrom, uiTo);
            lock.lock();
            Done(bDone, uiTo - uiFrom);
        }
        m_changed.wait(lock, [&] { return m_bStop || m_bFailed || m_uiDecrypted == m_uiLength; });
        if (m_bStop || m_bFailed) return;
        lock.unlock();
        Check();
    }

    // Under the lock.
    void Done(bool bDone, size_t uiLength)
    {
        if (bDone)
            m_uiDecrypted += uiLength;
        else
            m_bFailed = true;
        m_changed.notify_all();
    }

    bool Crypt(WQZipAesCipher& cipher, size_t uiFrom, size_t uiTo)
    {
        try
        {
            cipher.Crypt(m_pData + uiFrom, uiTo - uiFrom, &cipher == m_pFront.get() ? m_aRoom.data() : nullptr);
        }
        catch (...)
        {
            return false;
        }
        return true;
    }

    void Check()
    {
        try
        {
            m_pCheck->AuthenticateEncrypted(m_pData, m_uiLength, m_aRoom.data());
            m_pCheck->FinishMac(m_aMac);
            m_bChecked = true;
        }
        catch (...)
        {
        }
    }

    std::unique_ptr<WQZipAesCipher> m_pFront;  // the thread's, from the first byte on
    std::unique_ptr<WQZipAesCipher> m_pBack;   // the caller's, for pieces from the end
    std::unique_ptr<WQZipAesCipher> m_pCheck;
    unsigned char* m_pData;
    size_t m_uiLength;
    std::vector<unsigned char> m_aRoom;
    unsigned char m_aMac[WQZipAesCipher::MAC_LENGTH] = {};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_uiRead = 0;
    size_t m_uiFront = 0;      // the thread decrypts from here on
    size_t m_uiBack;           // the caller has taken the pieces from here to the end
    size_t m_uiDecrypted = 0;  // bytes of both
    bool m_bStop = false;
    bool m_bFailed = false;
    bool m_bChecked = false;
    std::thread m_thread;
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

// ---------------------------------------------------------------------------------------------

WQZipEntryInfo::WQZipEntryInfo() : m_uiUncompressedSize(0), m_uiCompressedSize(0), m_bEncrypted(false) {}

const std::string& WQZipEntryInfo::GetFileName() const
{
    return m_sFileName;
}

uint64_t WQZipEntryInfo::GetUncompressedSize() const
{
    return m_uiUncompressedSize;
}

uint64_t WQZipEntryInfo::GetCompressedSize() const
{
    return m_uiCompressedSize;
}

float WQZipEntryInfo::GetCompressionRatio() const
{
    if (m_uiUncompressedSize == 0) return 0.0f;
    return static_cast<float>(static_cast<double>(m_uiCompressedSize) * 100.0 / static_cast<double>(m_uiUncompressedSize));
}

bool WQZipEntryInfo::IsEncrypted() const
{
    return m_bEncrypted;
}

// ---------------------------------------------------------------------------------------------

// A session does not cross a fork: in a child every session it inherited reads on (through the
// descriptors it inherited, with pread at its own offsets) and refuses every change before it
// touches a file the parent still writes (its spool, its new file, the target) or its lock. The
// child is told by its process id, so nothing needs doing at the fork itself.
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

    ~Impl()
    {
        Discard();
        for (libdeflate_compressor* p : m_apCompressors)
            if (p) libdeflate_free_compressor(p);
        if (m_pDecompressor) libdeflate_free_decompressor(m_pDecompressor);
    }

    bool IsOpen() const { return m_pZip || m_pDirectory; }

    // Whether the session takes changes: false when closed or read-only. Every change asks here,
    // and nothing else tells whether it may write. A session another process began (a child's
    // copy of its parent's) shares its spool, new file and lock with that process, which still
    // writes them: it refuses the change, and stays open for reading.
    bool MayChange() const
    {
        if (!m_pZip || m_bReadOnly) return false;
        if (!m_owner.IsThisProcess())
            throw WQZipInheritedSession(
                WQZipInheritedSessionText(m_sPath.empty() ? std::string("the archive in memory") : "'" + m_sPath + "'"));
        return true;
    }

    // A session over pZip (null for a reader) and, when set, m_pDirectory and m_pReadSource, which
    // it then owns.
    void BeginSession(zip_t* pZip)
    {
        std::unique_ptr<WQZipPendingStore> pStore;
        const size_t uiCount = m_pDirectory ? m_pDirectory->GetCount() : 0;
        try
        {
            pStore.reset(new WQZipPendingStore(rvk::File::tempDirectory().toSystemBytes()));
            m_aLive.reserve(uiCount);
        }
        catch (...)
        {
            if (pZip) zip_discard(pZip);
            EndSession();
            throw;
        }
        m_pStore = std::move(pStore);
        m_owner = WQZipSessionOwner();
        m_pZip = pZip;
        if (m_pZip && !m_sPassword.empty()) zip_set_default_password(m_pZip, m_sPassword.c_str());
        m_uiOriginalCount = uiCount;
        m_aLive.clear();
        for (zip_uint64_t i = 0; i < m_uiOriginalCount; ++i) m_aLive.push_back(i);
        m_apPending.clear();
        m_bChanged = false;
    }

    // Opens an existing archive over the source, which the session then owns: its directory is
    // read here; a session that writes has the library write the new archive, the kept entries
    // first, from their stored bytes. An empty source is a new archive to a writer.
    void OpenExisting(zip_source_t* pSource, const std::string& sWhere, bool bReadOnly, bool bInMemory)
    {
        std::unique_ptr<WQZipDirectory> pDirectory(new WQZipDirectory);
        auto refuse = [&](const std::string& sReason) {
            std::string sText = m_notes.sError.empty() ? sReason + sWhere : m_notes.sError;
            m_notes = WQZipSessionNotes();
            throw WQZipException(sText);
        };
        bool bOpen = false;
        try
        {
            zip_stat_t st;
            zip_stat_init(&st);
            const bool bEmpty = !bReadOnly && zip_source_stat(pSource, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size == 0;
            if (zip_source_open(pSource) < 0) throw WQZipException(WQZipErrorText(zip_source_error(pSource)));
            bOpen = true;
            if (!bEmpty) pDirectory->Read(pSource);
        }
        catch (const WQZipException& e)
        {
            if (bOpen) zip_source_close(pSource);
            zip_source_free(pSource);
            refuse(e.what());
        }
        catch (...)
        {
            if (bOpen) zip_source_close(pSource);
            zip_source_free(pSource);
            m_notes = WQZipSessionNotes();
            throw;
        }
        m_pDirectory = std::move(pDirectory);
        m_pReadSource = pSource;
        m_bReadOpen = true;
        if (bInMemory)
        {
            zip_source_keep(pSource);
            m_pMemSource = pSource;
        }
        zip_t* pZip = nullptr;
        if (!bReadOnly)
        {
            zip_error_t error;
            zip_error_init(&error);
            zip_source_keep(pSource);
            pZip = zip_open_from_source(pSource, ZIP_CREATE | ZIP_TRUNCATE, &error);
            if (!pZip)
            {
                zip_source_free(pSource);
                const std::string sText = zip_error_strerror(&error);
                zip_error_fini(&error);
                EndSession();
                refuse(sText);
            }
            zip_error_fini(&error);
            // The library holds the source open for reading now, until its commit ends that.
            zip_source_close(pSource);
            m_bReadOpen = false;
        }
        BeginSession(pZip);
        m_bReadOnly = bReadOnly;
        m_bCreated = false;
        if (!pZip) return;
        try
        {
            KeepEntries();
        }
        catch (const WQZipException& e)
        {
            const std::string sText = e.what();
            Discard();
            refuse(sText);
        }
    }

    // Hands the library every entry of the archive opened, in its order, as stored bytes; what it
    // cannot be given is refused, naming the entry.
    void KeepEntries()
    {
        m_kept.m_pDirectory = m_pDirectory.get();
        m_kept.m_pSource = m_pReadSource;
        m_kept.m_pNotes = &m_notes;
        m_kept.m_auiDataAt.assign(m_pDirectory->GetCount(), 0);
        m_kept.m_auiServed.assign(m_pDirectory->GetCount(), KeptEntries::NOT_OPENED);
        m_kept.m_apSlots.assign(m_pDirectory->GetCount(), &m_kept);
        for (size_t i = 0; i < m_pDirectory->GetCount(); ++i)
        {
            const WQZipDirectory::Entry& entry = m_pDirectory->At(i);
            auto refuse = [&](const std::string& sWhy) {
                throw WQZipException(sWhy + ": entry " + std::to_string(i + 1) + " ('" + m_pDirectory->GetName(i) +
                                     "') cannot be kept");
            };
            const int iEncryption = KeptEncryption(entry);
            if (iEncryption < 0) refuse(ZipText(ZIP_ER_ENCRNOTSUPP));
            zip_source_t* pSource = zip_source_function(m_pZip, KeptSourceCallback, &m_kept.m_apSlots[i]);
            if (!pSource) ThrowArchiveError(m_pZip);
            const zip_int64_t iIndex =
                zip_file_add(m_pZip, m_pDirectory->NameData(i), pSource, entry.bUtf8Name ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437);
            if (iIndex < 0)
            {
                zip_source_free(pSource);
                refuse(zip_strerror(m_pZip));
            }
            if (static_cast<size_t>(iIndex) != i) WQZipThrowError(ZIP_ER_INTERNAL);
            if (iEncryption != ZIP_EM_NONE &&
                zip_file_set_encryption(m_pZip, i, static_cast<zip_uint16_t>(iEncryption), nullptr) < 0)
                refuse(zip_strerror(m_pZip));
        }
    }

    // What the records of the kept entries give beyond their data, set when the archive is written:
    // their time, extra fields (those of the local header read now) and comment.
    void DescribeKeptEntries()
    {
        std::string sLocalExtra;
        for (zip_uint64_t uiIndex : m_aLive)
        {
            if (uiIndex >= m_uiOriginalCount) break;
            const size_t i = static_cast<size_t>(uiIndex);
            const WQZipDirectory::Entry& entry = m_pDirectory->At(i);
            m_kept.m_auiDataAt[i] = DataOffset(i, &sLocalExtra);
            bool bDone = zip_file_set_dostime(m_pZip, uiIndex, static_cast<zip_uint16_t>(entry.uiDosTime & 0xFFFF),
                                              static_cast<zip_uint16_t>(entry.uiDosTime >> 16), 0) == 0;
            // Traditional encryption checks a password against the CRC, or against the time when a
            // data descriptor follows the entry, which the library writes only for an entry it
            // encrypts: such an entry is encrypted again, by the library, from its stored bytes.
            if (bDone && KeptEncryption(entry) == ZIP_EM_TRAD_PKWARE && TimeChecksPassword(entry))
            {
                if (m_sPassword.empty())
                    throw WQZipException(ZipText(ZIP_ER_NOPASSWD) + ": entry " + std::to_string(i + 1) + " ('" +
                                         m_pDirectory->GetName(i) +
                                         "') checks its password against its time, which only encrypting it again keeps");
                bDone = zip_file_set_encryption(m_pZip, uiIndex, ZIP_EM_TRAD_PKWARE, m_sPassword.c_str()) == 0;
            }
            auto setFields = [&](const unsigned char* pExtra, size_t uiLength, zip_flags_t where) {
                WQZipDirectory::ForEachField(pExtra, uiLength, [&](uint16_t uiTag, const unsigned char* pField, size_t uiField) {
                    if (bDone)
                        bDone = zip_file_extra_field_set(m_pZip, uiIndex, uiTag, ZIP_EXTRA_FIELD_NEW, pField,
                                                         static_cast<zip_uint16_t>(uiField), where) == 0;
                });
            };
            setFields(m_pDirectory->CarriedExtra(i), entry.uiCarriedExtraLength, ZIP_FL_CENTRAL);
            setFields(reinterpret_cast<const unsigned char*>(sLocalExtra.data()), sLocalExtra.size(), ZIP_FL_LOCAL);
            if (bDone && entry.uiCommentLength > 0)
                bDone = zip_file_set_comment(m_pZip, uiIndex, reinterpret_cast<const char*>(m_pDirectory->Comment(i)),
                                             entry.uiCommentLength, 0) == 0;
            if (!bDone)
                throw WQZipException(std::string(zip_strerror(m_pZip)) + ": entry " + std::to_string(i + 1) + " ('" +
                                     m_pDirectory->GetName(i) + "') cannot be kept");
        }
    }

    // Everything of the session after the library has let go of the archive.
    void EndSession()
    {
        ++m_uiRevision;
        m_pZip = nullptr;
        if (m_pReadSource)
        {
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

    void Discard()
    {
        if (m_pZip) zip_discard(m_pZip);
        EndSession();
    }

    void Commit()
    {
        bool bWritten = !m_bReadOnly && (m_bCreated || m_bChanged);
        if (m_pZip && !bWritten)
        {
            Discard();
            return;
        }
        try
        {
            if (m_pZip && m_pDirectory) DescribeKeptEntries();
        }
        catch (...)
        {
            Discard();
            throw;
        }
        if (m_pZip && zip_close(m_pZip) < 0)
        {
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

    void CopyBackMemory()
    {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_source_stat(m_pMemSource, &st) < 0) ThrowError(zip_source_error(m_pMemSource));
        uint64_t uiSize = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        MallocBuffer buffer;
        if (uiSize == 0)
        {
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

    int PositionOf(zip_uint64_t uiIndex) const
    {
        auto it = std::lower_bound(m_aLive.begin(), m_aLive.end(), uiIndex);
        if (it == m_aLive.end() || *it != uiIndex) return -1;
        return static_cast<int>(it - m_aLive.begin());
    }

    const WQZipPendingEntry* PendingAt(zip_uint64_t uiIndex) const
    {
        if (uiIndex < m_uiOriginalCount) return nullptr;
        return m_apPending[uiIndex - m_uiOriginalCount].get();
    }

    // The archive's own entries as its directory names them, then those added in the session.
    int Find(const std::string& sName) const
    {
        if (m_pDirectory)
        {
            const int iPosition = FindInDirectory(sName);
            if (iPosition >= 0) return iPosition;
        }
        return m_pZip ? FindAdded(sName) : -1;
    }

    int FindAdded(const std::string& sName) const
    {
        std::string sStored = ToStoredName(sName);
        zip_int64_t iIndex = zip_name_locate(m_pZip, sStored.c_str(), ZIP_FL_ENC_RAW);
        if (iIndex < 0 && sStored.find('/') != std::string::npos)
            iIndex = zip_name_locate(m_pZip, ToReportedName(sStored).c_str(), ZIP_FL_ENC_RAW);
        // The library keys a kept entry of another encoding by its name in UTF-8, which is not
        // the name it is read by.
        if (iIndex < 0 || static_cast<zip_uint64_t>(iIndex) < m_uiOriginalCount) return -1;
        return PositionOf(static_cast<zip_uint64_t>(iIndex));
    }

    int FindInDirectory(const std::string& sName) const
    {
        std::string sStored = ToStoredName(sName);
        int64_t iIndex = m_pDirectory->Find(sStored);
        if (iIndex < 0 && sStored.find('/') != std::string::npos) iIndex = m_pDirectory->Find(ToReportedName(sStored));
        if (iIndex < 0) return -1;
        return PositionOf(static_cast<zip_uint64_t>(iIndex));
    }

    // Where the entry's stored bytes begin; a failed read is told as the file's source tells it.
    uint64_t DataOffset(size_t uiIndex, std::string* pLocalExtra)
    {
        try
        {
            return m_pDirectory->DataOffset(m_pReadSource, uiIndex, pLocalExtra);
        }
        catch (const WQZipException&)
        {
            if (!m_notes.sError.empty()) ThrowReadError(nullptr);
            throw;
        }
    }

    // An entry of the archive opened, as its directory gives it.
    void StatEntry(zip_uint64_t uiIndex, zip_stat_t* pStat) const
    {
        m_pDirectory->Stat(static_cast<size_t>(uiIndex), pStat);
    }

    // With ZIP_FL_COMPRESSED or ZIP_FL_ENCRYPTED the stored bytes are read straight from the
    // source; otherwise the library decodes the entry from its stored bytes alone.
    void OpenEntry(EntryReader& reader, zip_uint64_t uiIndex, zip_flags_t flags)
    {
        const size_t i = static_cast<size_t>(uiIndex);
        const WQZipDirectory::Entry& entry = m_pDirectory->At(i);
        const bool bEncrypted = entry.uiFlags & 0x0001;
        const uint64_t uiAt = DataOffset(i, nullptr);
        if ((flags & ZIP_FL_ENCRYPTED) || ((flags & ZIP_FL_COMPRESSED) && !bEncrypted))
        {
            reader.OpenStored(m_pReadSource, uiAt, entry.uiCompressedSize);
            return;
        }
        LoneEntryContext* pContext = new LoneEntryContext;
        pContext->m_pArchive = m_pReadSource;
        pContext->m_pNotes = &m_notes;
        pContext->m_uiDataAt = uiAt;
        zip_error_init(&pContext->m_error);
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* pSource = nullptr;
        try
        {
            MakeLoneEntry(entry, *pContext);
            pSource = zip_source_function_create(LoneEntryCallback, pContext, &error);
        }
        catch (...)
        {
        }
        if (!pSource)
        {
            zip_error_fini(&pContext->m_error);
            delete pContext;
            zip_error_fini(&error);
            WQZipThrowError(ZIP_ER_MEMORY);
        }
        reader.m_pLone = zip_open_from_source(pSource, ZIP_RDONLY, &error);
        if (!reader.m_pLone)
        {
            zip_source_free(pSource);
            const std::string sText = zip_error_strerror(&error);
            zip_error_fini(&error);
            throw WQZipException(sText + ": entry '" + ToReportedName(m_pDirectory->GetName(i)) + "'");
        }
        zip_error_fini(&error);
        if (!m_sPassword.empty()) zip_set_default_password(reader.m_pLone, m_sPassword.c_str());
        reader.m_pFile = zip_fopen_index(reader.m_pLone, 0, flags);
        if (!reader.m_pFile)
        {
            zip_error_t* pError = zip_get_error(reader.m_pLone);
            const int iCode = zip_error_code_zip(pError);
            // What the library cannot decode is named with the entry.
            if (iCode == ZIP_ER_COMPNOTSUPP || iCode == ZIP_ER_ENCRNOTSUPP)
                throw WQZipException(ZipText(iCode) + ": entry '" + ToReportedName(m_pDirectory->GetName(i)) + "' (method " +
                                     std::to_string(entry.uiMethod) + ")");
            ThrowReadError(pError);
        }
    }

    void RemoveAt(size_t uiPosition)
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

    libdeflate_compressor* Compressor(int iLevel)
    {
        if (!m_apCompressors[iLevel])
        {
            m_apCompressors[iLevel] = libdeflate_alloc_compressor(iLevel);
            if (!m_apCompressors[iLevel]) WQZipThrowError(ZIP_ER_MEMORY);
        }
        return m_apCompressors[iLevel];
    }

    void AddEntry(const unsigned char* pData, size_t uiLength, const std::string& sName, int iLevel)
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

    void FillInfo(zip_uint64_t uiIndex, WQZipEntryInfo& info) const
    {
        if (const WQZipPendingEntry* pEntry = PendingAt(uiIndex))
        {
            info.m_sFileName = ToReportedName(pEntry->m_sName);
            info.m_uiUncompressedSize = pEntry->m_uiSize;
            info.m_uiCompressedSize = pEntry->m_uiStoredSize + (pEntry->m_bEncrypted ? AES256_OVERHEAD : 0);
            info.m_bEncrypted = pEntry->m_bEncrypted;
            return;
        }
        zip_stat_t st;
        StatEntry(uiIndex, &st);
        info.m_sFileName = (st.valid & ZIP_STAT_NAME) && st.name ? ToReportedName(st.name) : std::string();
        info.m_uiUncompressedSize = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        info.m_uiCompressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        info.m_bEncrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    }

    libdeflate_decompressor* Decompressor()
    {
        if (!m_pDecompressor)
        {
            m_pDecompressor = libdeflate_alloc_decompressor();
            if (!m_pDecompressor) WQZipThrowError(ZIP_ER_MEMORY);
        }
        return m_pDecompressor;
    }

    // Inflates a whole deflate stream into exactly uiSize bytes of the target.
    void Inflate(const unsigned char* pIn, size_t uiInLength, unsigned char* pOut, size_t uiSize)
    {
        unsigned char uiNothing = 0;
        libdeflate_result eResult =
            libdeflate_deflate_decompress(Decompressor(), pIn, uiInLength, pOut ? pOut : &uiNothing, uiSize, nullptr);
        if (eResult == LIBDEFLATE_SHORT_OUTPUT || eResult == LIBDEFLATE_INSUFFICIENT_SPACE) ThrowSizeMismatch();
        if (eResult != LIBDEFLATE_SUCCESS) WQZipThrowError(ZIP_ER_COMPRESSED_DATA);
    }

    // The compressed input of one entry. From the heap, not mapped: what one entry frees, the
    // next reuses without touching fresh memory, and other allocations may reuse it meanwhile.
    static unsigned char* AllocateInput(MallocBuffer& buffer, size_t uiSize)
    {
        buffer.m_pData = static_cast<unsigned char*>(std::malloc(uiSize > 0 ? uiSize : 1));
        if (!buffer.m_pData) WQZipThrowError(ZIP_ER_MEMORY);
        rvk::System::adviseHugePages(buffer.m_pData, uiSize);
        // The size is the file's word: only a small one is mapped in ahead of the read.
        if (uiSize <= POPULATE_INPUT_UP_TO) rvk::System::populatePages(buffer.m_pData, uiSize);
        return buffer.m_pData;
    }

    void ExtractPending(const WQZipPendingEntry& entry, WQZipExtractTarget& target)
    {
        unsigned char* pOut = static_cast<unsigned char*>(target.Reserve(static_cast<size_t>(entry.m_uiSize)));
        if (!pOut && entry.m_uiSize > 0) WQZipThrowError(ZIP_ER_MEMORY);
        if (entry.m_iLevel == 0)
        {
            m_pStore->GetDecrypted(entry, pOut);
            return;
        }
        const unsigned char* pIn = entry.m_aMemory.data();
        MallocBuffer compressed;
        if (entry.m_bSpooled || entry.m_pAes)
        {
            unsigned char* pStored = AllocateInput(compressed, static_cast<size_t>(entry.m_uiStoredSize));
            m_pStore->GetDecrypted(entry, pStored);
            pIn = pStored;
        }
        Inflate(pIn, entry.m_uiStoredSize, pOut, entry.m_uiSize);
    }

    // The library's layers over the file report a failed read of it as data that ended early;
    // the file's source kept what the system said.
    [[noreturn]] void ThrowReadError(zip_error_t* pError)
    {
        if (m_notes.sError.empty()) ThrowError(pError);
        std::string sText;
        sText.swap(m_notes.sError);
        throw WQZipException(sText);
    }

    // Reads at most uiCapacity bytes of the open entry into pDest and closes it (CloseAtEnd).
    // Returns the bytes read.
    size_t ReadToEnd(EntryReader& reader, unsigned char* pDest, size_t uiCapacity)
    {
        size_t uiRead = 0;
        while (uiRead < uiCapacity)
        {
            zip_int64_t iRead = reader.Read(pDest + uiRead, uiCapacity - uiRead);
            if (iRead < 0) ThrowReadError(reader.Error());
            if (iRead == 0) break;
            uiRead += static_cast<size_t>(iRead);
        }
        CloseAtEnd(reader, true);
        return uiRead;
    }

    // One more read reaches the end of the entry's data, where the library checks the CRC or
    // the authentication code and shows data beyond the declared size; then closes the entry.
    // Throws on such data, or when bComplete is false (fewer bytes than declared).
    void CloseAtEnd(EntryReader& reader, bool bComplete)
    {
        unsigned char uiExtra;
        zip_int64_t iExtra = reader.Read(&uiExtra, 1);
        if (iExtra < 0) ThrowReadError(reader.Error());
        if (iExtra > 0 || !bComplete) ThrowSizeMismatch();
        if (const int iError = reader.Close())
        {
            if (!m_notes.sError.empty()) ThrowReadError(nullptr);
            WQZipThrowError(iError);
        }
    }

    // An encrypted entry may carry no CRC; its authentication code is checked instead.
    static bool CarriesCrc(const zip_stat_t& st)
    {
        return (st.valid & ZIP_STAT_CRC) &&
               !(st.crc == 0 && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE);
    }

    // Reads the entry's deflate stream (decrypted, still compressed) into a buffer kept for the
    // session and inflates it in one call straight into the target, which is much faster than
    // inflating piecewise as it is read.
    void InflateWhole(zip_uint64_t uiIndex, const zip_stat_t& st, WQZipExtractTarget& target)
    {
        EntryReader reader(nullptr);
        OpenEntry(reader, uiIndex, ZIP_FL_COMPRESSED);
        size_t uiCapacity = static_cast<size_t>(st.comp_size);
        MallocBuffer compressed;
        unsigned char* pCompressed = InputBuffer(compressed, uiCapacity);
        const size_t uiRead = ReadToEnd(reader, pCompressed, uiCapacity);

        const size_t uiSize = static_cast<size_t>(st.size);
        unsigned char* pOut = static_cast<unsigned char*>(target.Reserve(uiSize));
        if (!pOut) WQZipThrowError(ZIP_ER_MEMORY);
        Inflate(pCompressed, uiRead, pOut, uiSize);
        if (CarriesCrc(st) && libdeflate_crc32(0, pOut, uiSize) != st.crc) WQZipThrowError(ZIP_ER_CRC);
    }

    // Room for an entry's compressed input: the buffer kept for the session when small enough,
    // else one of its own in owned.
    unsigned char* InputBuffer(MallocBuffer& owned, size_t uiCapacity)
    {
        if (uiCapacity > KEEP_INPUT_UP_TO) return AllocateInput(owned, uiCapacity);
        if (!m_input.m_pData || m_uiInputSize < uiCapacity)
        {
            const size_t uiGrown = std::max(uiCapacity, std::min(KEEP_INPUT_UP_TO, 2 * m_uiInputSize));
            std::free(m_input.Release());
            m_uiInputSize = 0;
            AllocateInput(m_input, uiGrown);
            m_uiInputSize = uiGrown;
        }
        return m_input.m_pData;
    }

    // Reads what is left of the open entry up to uiCapacity bytes; returns the bytes read.
    static size_t ReadSome(EntryReader& reader, unsigned char* pDest, size_t uiCapacity, bool bThrow = true)
    {
        size_t uiRead = 0;
        while (uiRead < uiCapacity)
        {
            zip_int64_t iRead = reader.Read(pDest + uiRead, uiCapacity - uiRead);
            if (iRead < 0 && !bThrow) break;
            if (iRead < 0) ThrowError(reader.Error());
            if (iRead == 0) break;
            uiRead += static_cast<size_t>(iRead);
        }
        return uiRead;
    }

    static void ReadExactly(EntryReader& reader, unsigned char* pDest, size_t uiLength)
    {
        if (ReadSome(reader, pDest, uiLength) != uiLength) ThrowSizeMismatch();
    }

    // Where an entry of uiSize bytes is first written: the target itself for a size we trust,
    // else a buffer of our own (grown) that starts at the trusted size and grows as data arrives.
    static unsigned char* FirstOutput(WQZipExtractTarget& target, uint64_t uiSize, MallocBuffer& grown,
                                      size_t* puiCapacity)
    {
        *puiCapacity = static_cast<size_t>(std::min<uint64_t>(uiSize, TRUSTED_ALLOCATION));
        if (uiSize <= TRUSTED_ALLOCATION)
        {
            unsigned char* pData = static_cast<unsigned char*>(target.Reserve(static_cast<size_t>(uiSize)));
            if (!pData && uiSize > 0) WQZipThrowError(ZIP_ER_MEMORY);
            return pData;
        }
        grown.m_pData = static_cast<unsigned char*>(std::malloc(*puiCapacity));
        if (!grown.m_pData) WQZipThrowError(ZIP_ER_MEMORY);
        return grown.m_pData;
    }

    // Opens a WinZip AES entry's stored bytes and checks the password against its salt; the
    // reader is then at the ciphertext.
    std::unique_ptr<WQZipAesCipher> OpenAes(EntryReader& reader, zip_uint64_t uiIndex, int iStrength)
    {
        OpenEntry(reader, uiIndex, ZIP_FL_ENCRYPTED);
        unsigned char aHeader[WQZipAesCipher::MAX_SALT_LENGTH + WQZipAesCipher::VERIFIER_LENGTH];
        const size_t uiSalt = WQZipAesCipher::SaltLength(iStrength);
        ReadExactly(reader, aHeader, uiSalt + WQZipAesCipher::VERIFIER_LENGTH);
        std::unique_ptr<WQZipAesCipher> pAes = m_aesKeys.ForReading(m_sPassword, iStrength, aHeader);
        if (!pAes->VerifierMatches(aHeader + uiSalt)) WQZipThrowError(ZIP_ER_WRONGPASSWD);
        return pAes;
    }

    // Reads the authentication code after the ciphertext, closes the entry and compares.
    void CheckAesEnd(EntryReader& reader, WQZipAesCipher& aes)
    {
        unsigned char aMac[WQZipAesCipher::MAC_LENGTH];
        ReadExactly(reader, aMac, sizeof aMac);
        CloseAtEnd(reader, true);
        if (!aes.MacMatches(aMac)) WQZipThrowError(ZIP_ER_CRC);
    }

    // A deflated WinZip AES entry, decrypted and inflated here in bulk. The code over the whole
    // ciphertext is checked before any inflated byte is handed out; an entry too large for the
    // one-call codec is read twice for that, a chunk at a time, and inflated as a stream.
    void ExtractAes(zip_uint64_t uiIndex, const zip_stat_t& st, int iStrength, WQZipExtractTarget& target)
    {
        if (m_sPassword.empty()) WQZipThrowError(ZIP_ER_NOPASSWD);
        const uint64_t uiOverhead = WQZipAesCipher::Overhead(iStrength);
        if (st.comp_size < uiOverhead) ThrowSizeMismatch();
        const uint64_t uiCipher = st.comp_size - uiOverhead;
        const uint64_t uiSize = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if (uiSize >= STREAM_FROM || uiCipher > uiSize / 2 + WHOLE_INFLATE_SLACK)
        {
            ExtractAesStreamed(uiIndex, st, iStrength, uiCipher, target);
            return;
        }

        EntryReader reader(nullptr);
        std::unique_ptr<WQZipAesCipher> pAes = OpenAes(reader, uiIndex, iStrength);
        // A large entry's code is worked out on a second thread while this one inflates (see
        // CodeChecker); a small one's as it is read.
        const bool bBeside = uiCipher >= AES_CHECK_BESIDE_FROM;
        MallocBuffer compressed;
        unsigned char* pCipher = InputBuffer(compressed, static_cast<size_t>(uiCipher));
        std::unique_ptr<CodeChecker> pChecker;
        if (bBeside)
        {
            std::unique_ptr<WQZipAesCipher> pBack = m_aesKeys.ForReading(m_sPassword, iStrength, pAes->GetHeader());
            std::unique_ptr<WQZipAesCipher> pCheck = m_aesKeys.ForReading(m_sPassword, iStrength, pAes->GetHeader());
            pChecker.reset(new CodeChecker(std::move(pAes), std::move(pBack), std::move(pCheck), pCipher,
                                           static_cast<size_t>(uiCipher)));
        }
        // A small entry is authenticated and decrypted a piece at a time as it is read, while it
        // is in the cache.
        for (size_t uiDone = 0; uiDone < uiCipher;)
        {
            const size_t uiPart = std::min(AES_PIECE, static_cast<size_t>(uiCipher) - uiDone);
            ReadExactly(reader, pCipher + uiDone, uiPart);
            if (!bBeside)
            {
                pAes->Authenticate(pCipher + uiDone, uiPart);
                pAes->Crypt(pCipher + uiDone, uiPart);
            }
            uiDone += uiPart;
            if (bBeside) pChecker->Read(uiDone);
        }
        unsigned char aStoredMac[WQZipAesCipher::MAC_LENGTH];
        ReadExactly(reader, aStoredMac, sizeof aStoredMac);
        CloseAtEnd(reader, true);
        if (!bBeside && !pAes->MacMatches(aStoredMac)) WQZipThrowError(ZIP_ER_CRC);
        if (bBeside && !pChecker->Decrypted()) WQZipThrowError(ZIP_ER_INTERNAL);

        unsigned char* pOut = static_cast<unsigned char*>(target.Reserve(static_cast<size_t>(uiSize)));
        if (!pOut && uiSize > 0) WQZipThrowError(ZIP_ER_MEMORY);
        std::exception_ptr pInflateError;
        try
        {
            Inflate(pCipher, static_cast<size_t>(uiCipher), pOut, static_cast<size_t>(uiSize));
        }
        catch (...)
        {
            pInflateError = std::current_exception();
        }
        // A wrong code outweighs whatever inflate made of the data, and leaves none of it.
        if (pChecker && !pChecker->Matches(aStoredMac))
        {
            if (pOut) std::memset(pOut, 0, static_cast<size_t>(uiSize));
            WQZipThrowError(ZIP_ER_CRC);
        }
        pChecker.reset();
        if (pInflateError) std::rethrow_exception(pInflateError);
        if (CarriesCrc(st) && libdeflate_crc32(0, pOut, static_cast<size_t>(uiSize)) != st.crc)
            WQZipThrowError(ZIP_ER_CRC);
    }

    // A stored WinZip AES entry: the library's reader would check an AE-2 entry's CRC, which the
    // format leaves 0, so it is decrypted here, a piece at a time as it is read, and handed out
    // only once its code matched.
    void ExtractAesStored(zip_uint64_t uiIndex, const zip_stat_t& st, int iStrength, WQZipExtractTarget& target)
    {
        if (m_sPassword.empty()) WQZipThrowError(ZIP_ER_NOPASSWD);
        const uint64_t uiOverhead = WQZipAesCipher::Overhead(iStrength);
        const uint64_t uiSize = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if (st.comp_size < uiOverhead || st.comp_size - uiOverhead != uiSize) ThrowSizeMismatch();
        EntryReader reader(nullptr);
        std::unique_ptr<WQZipAesCipher> pAes = OpenAes(reader, uiIndex, iStrength);
        // A size we trust is read straight into the target; a larger one grows as data arrives.
        const bool bDirect = uiSize <= TRUSTED_ALLOCATION;
        MallocBuffer grown;
        size_t uiCapacity = 0;
        unsigned char* pData = FirstOutput(target, uiSize, grown, &uiCapacity);
        for (uint64_t uiDone = 0; uiDone < uiSize;)
        {
            if (uiDone == uiCapacity)
            {
                const size_t uiGrown = static_cast<size_t>(std::min<uint64_t>(uiSize, uint64_t(uiCapacity) * 2));
                unsigned char* pGrown = static_cast<unsigned char*>(std::realloc(grown.m_pData, uiGrown));
                if (!pGrown) WQZipThrowError(ZIP_ER_MEMORY);
                grown.m_pData = pData = pGrown;
                uiCapacity = uiGrown;
            }
            const size_t uiPart = static_cast<size_t>(std::min<uint64_t>(AES_PIECE, uiCapacity - uiDone));
            ReadExactly(reader, pData + uiDone, uiPart);
            pAes->Authenticate(pData + uiDone, uiPart);
            pAes->Crypt(pData + uiDone, uiPart);
            uiDone += uiPart;
        }
        unsigned char aStoredMac[WQZipAesCipher::MAC_LENGTH];
        ReadExactly(reader, aStoredMac, sizeof aStoredMac);
        // Not read on to the end: there the library would compare the ciphertext with the CRC.
        // The stored size bounds what it gives, so nothing lies beyond.
        reader.Close();
        if (!pAes->MacMatches(aStoredMac) ||
            (CarriesCrc(st) && libdeflate_crc32(0, pData, static_cast<size_t>(uiSize)) != st.crc))
        {
            if (pData) std::memset(pData, 0, static_cast<size_t>(std::min<uint64_t>(uiSize, uiCapacity)));
            WQZipThrowError(ZIP_ER_CRC);
        }
        if (!bDirect)
        {
            unsigned char* pOut = static_cast<unsigned char*>(target.Reserve(static_cast<size_t>(uiSize)));
            if (!pOut) WQZipThrowError(ZIP_ER_MEMORY);
            std::memcpy(pOut, grown.m_pData, static_cast<size_t>(uiSize));
        }
    }

    void ExtractAesStreamed(zip_uint64_t uiIndex, const zip_stat_t& st, int iStrength, uint64_t uiCipher,
                            WQZipExtractTarget& target)
    {
        const uint64_t uiSize = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        WorkBuffer chunk;
        const size_t uiChunk = static_cast<size_t>(std::min<uint64_t>(uiCipher, 4 * SPOOL_READ_CHUNK));
        unsigned char* pChunk = chunk.Reserve(uiChunk);

        // First the authentication of the whole ciphertext.
        {
            EntryReader reader(nullptr);
            std::unique_ptr<WQZipAesCipher> pAes = OpenAes(reader, uiIndex, iStrength);
            for (uint64_t uiDone = 0; uiDone < uiCipher;)
            {
                const size_t uiPart = static_cast<size_t>(std::min<uint64_t>(uiChunk, uiCipher - uiDone));
                ReadExactly(reader, pChunk, uiPart);
                pAes->Authenticate(pChunk, uiPart);
                uiDone += uiPart;
            }
            CheckAesEnd(reader, *pAes);
        }

        // Then decrypted and inflated a chunk at a time, authenticated again on the way so that
        // data changed in between is refused too. A size we trust is filled in place; a larger
        // one grows as data arrives.
        const bool bDirect = uiSize <= TRUSTED_ALLOCATION;
        MallocBuffer grown;
        size_t uiCapacity = 0;
        unsigned char* pData = FirstOutput(target, uiSize, grown, &uiCapacity);

        struct Inflater
        {
            z_stream m_stream;
            bool m_bReady = false;
            ~Inflater()
            {
                if (m_bReady) inflateEnd(&m_stream);
            }
        } inflater;
        std::memset(&inflater.m_stream, 0, sizeof inflater.m_stream);
        if (inflateInit2(&inflater.m_stream, -15) != Z_OK) WQZipThrowError(ZIP_ER_MEMORY);
        inflater.m_bReady = true;

        EntryReader reader(nullptr);
        std::unique_ptr<WQZipAesCipher> pAes = OpenAes(reader, uiIndex, iStrength);
        uint64_t uiOut = 0;
        bool bEnded = false;
        for (uint64_t uiDone = 0; uiDone < uiCipher;)
        {
            const size_t uiPart = static_cast<size_t>(std::min<uint64_t>(uiChunk, uiCipher - uiDone));
            ReadExactly(reader, pChunk, uiPart);
            pAes->Authenticate(pChunk, uiPart);
            pAes->Crypt(pChunk, uiPart);
            uiDone += uiPart;
            z_stream& z = inflater.m_stream;
            z.next_in = pChunk;
            z.avail_in = static_cast<uInt>(uiPart);
            while (z.avail_in > 0 && !bEnded)
            {
                if (uiOut == uiCapacity && !bDirect && uiCapacity < uiSize)
                {
                    const size_t uiGrown = static_cast<size_t>(std::min<uint64_t>(uiSize, uint64_t(uiCapacity) * 2));
                    unsigned char* pGrown = static_cast<unsigned char*>(std::realloc(grown.m_pData, uiGrown));
                    if (!pGrown) WQZipThrowError(ZIP_ER_MEMORY);
                    grown.m_pData = pData = pGrown;
                    uiCapacity = uiGrown;
                }
                // Once the declared size is filled the stream may still end, but give nothing more.
                unsigned char uiSpare = 0;
                const bool bFull = uiOut == uiCapacity;
                const size_t uiRoom = bFull ? 1 : std::min<size_t>(uiCapacity - static_cast<size_t>(uiOut), UINT32_MAX);
                z.next_out = bFull ? &uiSpare : pData + uiOut;
                z.avail_out = static_cast<uInt>(uiRoom);
                const int iResult = inflate(&z, Z_NO_FLUSH);
                if (bFull && z.avail_out == 0) ThrowSizeMismatch();
                if (!bFull) uiOut += uiRoom - z.avail_out;
                if (iResult == Z_STREAM_END) bEnded = true;
                else if (iResult != Z_OK && !(iResult == Z_BUF_ERROR && z.avail_out == 0))
                    WQZipThrowError(ZIP_ER_COMPRESSED_DATA);
            }
        }
        CheckAesEnd(reader, *pAes);
        if (!bEnded || uiOut != uiSize) ThrowSizeMismatch();
        if (CarriesCrc(st) && libdeflate_crc32(0, pData, static_cast<size_t>(uiSize)) != st.crc)
            WQZipThrowError(ZIP_ER_CRC);
        if (!bDirect)
        {
            unsigned char* pTarget = static_cast<unsigned char*>(target.Reserve(static_cast<size_t>(uiSize)));
            if (!pTarget) WQZipThrowError(ZIP_ER_MEMORY);
            std::memcpy(pTarget, grown.m_pData, static_cast<size_t>(uiSize));
        }
    }

    // Inflates a large deflated entry inside the target's own room (see IN_PLACE_SLACK); false,
    // with the target's room kept, when that could not be done or did not give the stored CRC,
    // so that the entry is read again as a stream, which reports what is wrong with it.
    bool InflateInPlace(zip_uint64_t uiIndex, const zip_stat_t& st, WQZipExtractTarget& target)
    {
        const size_t uiSize = static_cast<size_t>(st.size);
        const size_t uiSlack = IN_PLACE_SLACK + uiSize / IN_PLACE_SLACK_PER;
        if (st.comp_size > uiSize + uiSlack) return false;
        unsigned char* pRoom = static_cast<unsigned char*>(target.ReserveWithSlack(uiSize, uiSlack));
        if (!pRoom) return false;
        const size_t uiCapacity = static_cast<size_t>(st.comp_size);
        unsigned char* pIn = pRoom + uiSize + uiSlack - uiCapacity;

        EntryReader reader(nullptr);
        OpenEntry(reader, uiIndex, ZIP_FL_COMPRESSED);
        const size_t uiRead = ReadToEnd(reader, pIn, uiCapacity);

        size_t uiOut = 0;
        const libdeflate_result eResult =
            libdeflate_deflate_decompress(Decompressor(), pIn, uiRead, pRoom, uiSize, &uiOut);
        return eResult == LIBDEFLATE_SUCCESS && uiOut == uiSize && libdeflate_crc32(0, pRoom, uiSize) == st.crc;
    }

    void ExtractCommitted(zip_uint64_t uiIndex, WQZipExtractTarget& target)
    {
        zip_stat_t st;
        StatEntry(uiIndex, &st);
        // libzip leaks when it opens an entry of a method it cannot decrypt: refuse it first.
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE &&
            !zip_encryption_method_supported(st.encryption_method, 0))
            WQZipThrowError(ZIP_ER_ENCRNOTSUPP);
        uint64_t uiSize = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if ((st.valid & ZIP_STAT_COMP_SIZE) && (st.valid & ZIP_STAT_COMP_METHOD))
        {
            // Sizes no data of that length could have: refuse before allocating anything.
            bool bImpossible = false;
            if (st.comp_method == ZIP_CM_STORE)
                bImpossible = uiSize > st.comp_size ||
                              (st.encryption_method == ZIP_EM_NONE && uiSize != st.comp_size);
            else if (st.comp_method == ZIP_CM_DEFLATE)
                bImpossible = uiSize / DEFLATE_MAX_RATIO > st.comp_size;
            if (bImpossible) ThrowSizeMismatch();
        }

        const int iAes = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) ? WQZipAesCipher::StrengthOf(st.encryption_method) : 0;
        if (iAes && (st.valid & ZIP_STAT_COMP_SIZE) && st.comp_method == ZIP_CM_DEFLATE)
        {
            ExtractAes(uiIndex, st, iAes, target);
            return;
        }
        if (iAes && (st.valid & ZIP_STAT_COMP_SIZE) && st.comp_method == ZIP_CM_STORE)
        {
            ExtractAesStored(uiIndex, st, iAes, target);
            return;
        }

        if (st.comp_method == ZIP_CM_DEFLATE && (st.valid & ZIP_STAT_COMP_SIZE) && uiSize > 0 &&
            uiSize < STREAM_FROM && st.comp_size <= uiSize / 2 + WHOLE_INFLATE_SLACK)
        {
            InflateWhole(uiIndex, st, target);
            return;
        }

        // Only where a CRC shows whether the stream stayed ahead of what it inflated.
        if (st.comp_method == ZIP_CM_DEFLATE && (st.valid & ZIP_STAT_COMP_SIZE) && CarriesCrc(st) && uiSize >= STREAM_FROM &&
            uiSize <= TRUSTED_ALLOCATION && InflateInPlace(uiIndex, st, target))
            return;

        // A stored entry of a reader's file is copied straight from the file.
        if (st.comp_method == ZIP_CM_STORE && st.encryption_method == ZIP_EM_NONE &&
            uiSize <= TRUSTED_ALLOCATION)
        {
            EntryReader stored(nullptr);
            OpenEntry(stored, uiIndex, ZIP_FL_COMPRESSED);
            unsigned char* pOut = static_cast<unsigned char*>(target.Reserve(static_cast<size_t>(uiSize)));
            if (!pOut && uiSize > 0) WQZipThrowError(ZIP_ER_MEMORY);
            if (ReadToEnd(stored, pOut, static_cast<size_t>(uiSize)) != uiSize) ThrowSizeMismatch();
            if (CarriesCrc(st) && libdeflate_crc32(0, pOut, static_cast<size_t>(uiSize)) != st.crc)
                WQZipThrowError(ZIP_ER_CRC);
            return;
        }

        EntryReader reader(nullptr);
        OpenEntry(reader, uiIndex, 0);

        // A size we trust is read straight into the target; a larger one grows as data arrives.
        const bool bDirect = uiSize <= TRUSTED_ALLOCATION;
        MallocBuffer grown;
        size_t uiCapacity = 0;
        unsigned char* pData = FirstOutput(target, uiSize, grown, &uiCapacity);
        uint64_t uiDone = 0;
        while (uiDone < uiSize)
        {
            if (uiDone == uiCapacity)
            {
                size_t uiGrown = static_cast<size_t>(std::min<uint64_t>(uiSize, uint64_t(uiCapacity) * 2));
                unsigned char* pGrown = static_cast<unsigned char*>(std::realloc(grown.m_pData, uiGrown));
                if (!pGrown) WQZipThrowError(ZIP_ER_MEMORY);
                grown.m_pData = pData = pGrown;
                uiCapacity = uiGrown;
            }
            zip_int64_t iRead = reader.Read(pData + uiDone, uiCapacity - uiDone);
            if (iRead < 0) ThrowReadError(reader.Error());
            if (iRead == 0) break;
            uiDone += static_cast<uint64_t>(iRead);
        }
        CloseAtEnd(reader, uiDone == uiSize);
        if (!bDirect)
        {
            unsigned char* pOut = static_cast<unsigned char*>(target.Reserve(static_cast<size_t>(uiSize)));
            if (!pOut) WQZipThrowError(ZIP_ER_MEMORY);
            std::memcpy(pOut, grown.m_pData, static_cast<size_t>(uiSize));
        }
    }
};

// ---------------------------------------------------------------------------------------------

WQZipArchive::WQZipArchive() : m_pImpl(new Impl) {}

WQZipArchive::~WQZipArchive() = default;

void WQZipArchive::Open(const std::string& sPath, OpenMode eMode)
{
    Impl& impl = *m_pImpl;
    if (impl.IsOpen()) throw WQZipException("The archive is already open.");
    if (eMode != OPEN_READ_WRITE && eMode != OPEN_READ_ONLY && eMode != OPEN_CREATE) WQZipThrowError(ZIP_ER_INVAL);
    impl.m_notes = WQZipSessionNotes();
    zip_error_t error;
    zip_error_init(&error);
    // A writable session never changes the file before its commit replaces it whole; a reader
    // reads the one file it opened, whatever a commit puts under that name meanwhile.
    zip_source_t* pSource = eMode == OPEN_READ_ONLY
                                ? WQZipCreateReadingSource(sPath, &impl.m_notes, &error)
                                : WQZipCreateReplacingSource(sPath, eMode == OPEN_READ_WRITE, &impl.m_notes, &error);
    auto refuse = [&](const std::string& sReason) {
        if (pSource) zip_source_free(pSource);
        std::string sText = impl.m_notes.sError.empty() ? sReason + ": '" + sPath + "'" : impl.m_notes.sError;
        zip_error_fini(&error);
        impl.m_notes = WQZipSessionNotes();
        throw WQZipException(sText);
    };
    if (!pSource) refuse(zip_error_strerror(&error));
    zip_error_fini(&error);
    if (eMode != OPEN_CREATE)
    {
        impl.OpenExisting(pSource, ": '" + sPath + "'", eMode == OPEN_READ_ONLY, false);
        impl.m_sPath = sPath;
        return;
    }
    zip_error_init(&error);
    zip_t* pZip = zip_open_from_source(pSource, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!pZip) refuse(zip_error_strerror(&error));
    zip_error_fini(&error);
    impl.BeginSession(pZip);
    impl.m_sPath = sPath;
    impl.m_bReadOnly = false;
    impl.m_bCreated = true;
}

void WQZipArchive::Open(WQZipMemFile& memFile, OpenMode eMode)
{
    Impl& impl = *m_pImpl;
    if (impl.IsOpen()) throw WQZipException("The archive is already open.");
    if (eMode != OPEN_READ_WRITE && eMode != OPEN_READ_ONLY && eMode != OPEN_CREATE) WQZipThrowError(ZIP_ER_INVAL);
    impl.m_notes = WQZipSessionNotes();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* pSource = zip_source_buffer_create(memFile.GetData(), memFile.GetLength(), 0, &error);
    if (!pSource)
    {
        const std::string sText = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw WQZipException(sText);
    }
    zip_error_fini(&error);
    if (eMode != OPEN_CREATE)
    {
        impl.OpenExisting(pSource, "", eMode == OPEN_READ_ONLY, true);
        impl.m_pMemFile = &memFile;
        return;
    }
    zip_error_init(&error);
    zip_source_keep(pSource);
    zip_t* pZip = zip_open_from_source(pSource, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!pZip)
    {
        zip_source_free(pSource);
        zip_source_free(pSource);
        const std::string sText = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw WQZipException(sText);
    }
    zip_error_fini(&error);
    impl.BeginSession(pZip);
    impl.m_pMemFile = &memFile;
    impl.m_pMemSource = pSource;
    impl.m_bReadOnly = false;
    impl.m_bCreated = true;
}

void WQZipArchive::Close()
{
    if (!m_pImpl->IsOpen()) return;
    m_pImpl->MayChange();
    m_pImpl->Commit();
}

void WQZipArchive::CloseAfterException()
{
    m_pImpl->Discard();
}

std::string WQZipArchive::TakeOpenWarning()
{
    std::string sWarning;
    sWarning.swap(m_pImpl->m_notes.sWarning);
    return sWarning;
}

bool WQZipArchive::IsClosed() const
{
    return !m_pImpl->IsOpen();
}

int WQZipArchive::GetCount() const
{
    return static_cast<int>(m_pImpl->m_aLive.size());
}

uint64_t WQZipArchive::GetRevision() const
{
    return m_pImpl->m_uiRevision;
}

bool WQZipArchive::GetFileInfo(int iIndex, WQZipEntryInfo& info) const
{
    const Impl& impl = *m_pImpl;
    if (!impl.IsOpen() || iIndex < 0 || static_cast<size_t>(iIndex) >= impl.m_aLive.size()) return false;
    impl.FillInfo(impl.m_aLive[static_cast<size_t>(iIndex)], info);
    return true;
}

int WQZipArchive::FindFile(const std::string& sName) const
{
    return m_pImpl->Find(sName);
}

std::string WQZipArchive::GetFolderPart(const std::string& sName)
{
    size_t uiLast = sName.find_last_of("/\\");
    if (uiLast == std::string::npos) return std::string();
    size_t uiBegin = sName.find_first_not_of("/\\");
    size_t uiEnd = sName.find_last_not_of("/\\", uiLast);
    if (uiBegin == std::string::npos || uiEnd == std::string::npos || uiEnd < uiBegin) return std::string();
    return ToReportedName(sName.substr(uiBegin, uiEnd - uiBegin + 1));
}

namespace {

// A new malloc'ed buffer per entry, handed to the memory file once it is filled.
class MemFileTarget : public WQZipExtractTarget
{
public:
    void* Reserve(size_t uiSize) override
    {
        // The room kept from an inflation in place is used again.
        if (m_buffer.m_pData && uiSize > 0 && uiSize <= m_uiRoom)
        {
            m_uiSize = uiSize;
            return m_buffer.m_pData;
        }
        return ReserveWithSlack(uiSize, 0);
    }
    void* ReserveWithSlack(size_t uiSize, size_t uiSlack) override
    {
        std::free(m_buffer.Release());
        m_uiSize = m_uiRoom = 0;
        if (uiSize == 0) return nullptr;
        m_buffer.m_pData = static_cast<unsigned char*>(std::malloc(uiSize + uiSlack));
        if (!m_buffer.m_pData) WQZipThrowError(ZIP_ER_MEMORY);
        m_uiSize = uiSize;
        m_uiRoom = uiSize + uiSlack;
        return m_buffer.m_pData;
    }
    size_t GetSize() const { return m_buffer.m_pData ? m_uiSize : 0; }
    unsigned char* Release() { return m_buffer.Release(); }

private:
    MallocBuffer m_buffer;
    size_t m_uiSize = 0;
    size_t m_uiRoom = 0;
};

}  // namespace

bool WQZipArchive::ExtractFile(int iIndex, WQZipMemFile& target)
{
    MemFileTarget buffer;
    if (!ExtractFile(iIndex, static_cast<WQZipExtractTarget&>(buffer))) return false;
    const size_t uiSize = buffer.GetSize();
    target.Adopt(buffer.Release(), uiSize);
    return true;
}

bool WQZipArchive::ExtractFile(int iIndex, WQZipExtractTarget& target)
{
    Impl& impl = *m_pImpl;
    if (!impl.IsOpen() || iIndex < 0 || static_cast<size_t>(iIndex) >= impl.m_aLive.size()) return false;
    zip_uint64_t uiIndex = impl.m_aLive[static_cast<size_t>(iIndex)];
    if (const WQZipPendingEntry* pEntry = impl.PendingAt(uiIndex))
        impl.ExtractPending(*pEntry, target);
    else
        impl.ExtractCommitted(uiIndex, target);
    return true;
}

bool WQZipArchive::PasswordFits(int iIndex)
{
    Impl& impl = *m_pImpl;
    if (!impl.IsOpen() || iIndex < 0 || static_cast<size_t>(iIndex) >= impl.m_aLive.size()) return false;
    const zip_uint64_t uiIndex = impl.m_aLive[static_cast<size_t>(iIndex)];
    if (impl.PendingAt(uiIndex)) return true;
    zip_stat_t st;
    try
    {
        impl.StatEntry(uiIndex, &st);
    }
    catch (const WQZipException&)
    {
        return false;
    }
    const int iAes = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) ? WQZipAesCipher::StrengthOf(st.encryption_method) : 0;
    if (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method == ZIP_EM_NONE) return true;
    if (!iAes || impl.m_sPassword.empty()) return false;
    try
    {
        EntryReader reader(nullptr);
        impl.OpenAes(reader, uiIndex, iAes);
        return true;
    }
    catch (const WQZipException&)
    {
        return false;
    }
}

bool WQZipArchive::AddNewFile(const WQZipMemFile& source, const std::string& sName, int iLevel)
{
    Impl& impl = *m_pImpl;
    if (!impl.MayChange() || !IsValidLevel(iLevel) || sName.size() > MAX_NAME_BYTES) return false;
    impl.AddEntry(static_cast<const unsigned char*>(source.GetData()), source.GetLength(), sName, iLevel);
    return true;
}

bool WQZipArchive::RemoveFile(int iIndex)
{
    Impl& impl = *m_pImpl;
    if (!impl.MayChange() || iIndex < 0 || static_cast<size_t>(iIndex) >= impl.m_aLive.size()) return false;
    impl.RemoveAt(static_cast<size_t>(iIndex));
    return true;
}

bool WQZipArchive::OpenNewFile(const std::string& sName, int iLevel)
{
    Impl& impl = *m_pImpl;
    if (!impl.MayChange() || impl.m_bStreamOpen || !IsValidLevel(iLevel) || sName.size() > MAX_NAME_BYTES)
        return false;
    impl.m_bStreamOpen = true;
    impl.m_sStreamName = sName;
    impl.m_iStreamLevel = iLevel;
    std::free(impl.m_streamData.Detach());
    return true;
}

bool WQZipArchive::WriteNewFile(const void* pData, size_t uiLength)
{
    Impl& impl = *m_pImpl;
    if (!impl.m_bStreamOpen || (!pData && uiLength > 0)) return false;
    impl.m_streamData.Write(pData, uiLength);
    return true;
}

bool WQZipArchive::CloseNewFile()
{
    Impl& impl = *m_pImpl;
    if (!impl.m_bStreamOpen) return false;
    impl.m_bStreamOpen = false;
    struct Release
    {
        WQZipMemFile& m_data;
        ~Release() { std::free(m_data.Detach()); }
    } release{impl.m_streamData};
    if (!impl.MayChange()) return false;
    impl.AddEntry(static_cast<const unsigned char*>(impl.m_streamData.GetData()), impl.m_streamData.GetLength(),
                  impl.m_sStreamName, impl.m_iStreamLevel);
    return true;
}

bool WQZipArchive::SetEncryptionMethod(EncryptionMethod eMethod)
{
    if (eMethod == ENCRYPTION_AES256)
    {
        if (!zip_encryption_method_supported(ZIP_EM_AES_256, 1)) return false;
    }
    else if (eMethod != ENCRYPTION_NONE)
    {
        return false;
    }
    m_pImpl->m_eEncryption = eMethod;
    return true;
}

bool WQZipArchive::SetPassword(const std::string& sPassword)
{
    Impl& impl = *m_pImpl;
    if (sPassword.find('\0') != std::string::npos) return false;
    if (impl.m_pZip && zip_set_default_password(impl.m_pZip, sPassword.empty() ? nullptr : sPassword.c_str()) < 0)
        return false;
    impl.m_sPassword = sPassword;
    return true;
}

std::string WQZipArchive::GetPassword() const
{
    return m_pImpl->m_sPassword;
}
