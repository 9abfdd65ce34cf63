/*
 * Reads existing archives through WQZipDirectory and has libzip write their successors.
 * OpenExisting reads the directory and, for writing, opens an emptied libzip archive on the same
 * source; KeepEntries then adds the old entries back under their old numbers. At commit
 * DescribeKeptEntries finds their data and carries their details over, after which
 * KeptSourceCallback serves the stored bytes. For reading, OpenEntry gives out stored bytes
 * directly or wraps one entry as a small archive for libzip to decode. Find looks in the
 * directory, then among added entries.
 */
#include "WQOZipArchiveImpl.h"

namespace {

// Whether the entry's traditional encryption checks a password against its time rather than its
// CRC, the two differing.
bool TimeChecksPassword(const WQZipDirectory::Entry& entry)
{
    // Bit 3 says that a data descriptor follows. The time's check byte is its high byte: time
    // 0x7A10 gives 0x7A. With a CRC of 0x7A123456 both bytes are 0x7A, so it does not matter which
    // is used and the answer is false.
    return (entry.uiFlags & 0x0008) && ((entry.uiDosTime >> 8) & 0xFF) != (entry.uiCrc >> 24);
}

// The DOS time as the library takes it, in local time.
time_t DosToTime(uint32_t uiDosTime)
{
    struct tm tm{};
    // Lets mktime work out whether daylight saving applied.
    tm.tm_isdst = -1;
    // The DOS year counts from 1980 and tm_year from 1900, so a field of 44 becomes 124.
    tm.tm_year = static_cast<int>((uiDosTime >> 25) & 0x7F) + 80;
    tm.tm_mon = static_cast<int>((uiDosTime >> 21) & 0x0F) - 1;
    tm.tm_mday = static_cast<int>((uiDosTime >> 16) & 0x1F);
    tm.tm_hour = static_cast<int>((uiDosTime >> 11) & 0x1F);
    tm.tm_min = static_cast<int>((uiDosTime >> 5) & 0x3F);
    // Seconds are kept in steps of two: the low half 0x53CA has hour 10, minute 30 and 10 steps,
    // which is 10:30:20.
    tm.tm_sec = static_cast<int>((uiDosTime & 0x1F) * 2);
    return std::mktime(&tm);
}

// How the library names the entry's encryption; -1 for one it cannot be told of.
int KeptEncryption(const WQZipDirectory::Entry& entry)
{
    // Relies on the library numbering the AES methods in sequence: strength 3 gives ZIP_EM_AES_128
    // + 2, which is AES-256.
    if (entry.uiAesStrength) return ZIP_EM_AES_128 + entry.uiAesStrength - 1;
    if (!(entry.uiFlags & 0x0001)) return ZIP_EM_NONE;
    // Bit 6 marks strong encryption, for which the library has no usable method; KeepEntries
    // refuses the entry on -1.
    return (entry.uiFlags & 0x0040) ? -1 : ZIP_EM_TRAD_PKWARE;
}

// Hands one old entry's stored bytes to the library while it writes the new archive. The bytes go
// through as they are, still compressed and encrypted, so the stat answer has to describe them in
// that state.
zip_int64_t KeptSourceCallback(void* pUserData, void* pData, zip_uint64_t uiLength, zip_source_cmd_t eCommand)
{
    KeptEntries* const* pSlot = static_cast<KeptEntries* const*>(pUserData);
    KeptEntries& kept = **pSlot;
    // Each source was given the address of its own slot, and the slots all point to the one
    // KeptEntries. The distance from the first slot is therefore the entry's index.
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
            // Stops at the entry's end, where the count becomes 0 and tells the library that the
            // data is over. m_auiDataAt must have been filled by DescribeKeptEntries by then.
            const uint64_t uiCount = std::min<uint64_t>(uiLength, entry.uiCompressedSize - uiServed);
            WQZipReadSourceAt(kept.m_pSource, kept.m_auiDataAt[uiIndex] + uiServed, pData, static_cast<size_t>(uiCount));
            uiServed += uiCount;
            return static_cast<zip_int64_t>(uiCount);
        }
        catch (const std::exception& e)
        {
            // An exception must not pass through the C library, so it becomes an error code. The
            // first message is kept in the notes, where Commit prefers it to the library's text.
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
        // A stored entry of 100 bytes is called deflated up to 99 bytes served and stored at 100;
        // other methods are reported as they are. For AES the method comes from the AES field, as
        // the header's own says no more than that AES is used.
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
        const WQZipDirectory::Kept& carried = kept.m_pDirectory->KeptAt(uiIndex);
        // The high byte names the system that the external attributes are meant for, so the two
        // are carried over together.
        pAttributes->host_system = static_cast<zip_uint8_t>(carried.uiVersionMadeBy >> 8);
        pAttributes->ascii = carried.uiInternalAttributes & 1;
        pAttributes->external_file_attributes = carried.uiExternalAttributes;
        // The method's options; the library sets the others from what it writes.
        pAttributes->general_purpose_bit_mask = 0x0036;
        // The mask covers bits 1, 2, 4 and 5. Flags of 0x0803 pass on 0x0002, while the encryption
        // and UTF-8 bits are left to the library.
        pAttributes->general_purpose_bit_flags = entry.uiFlags & 0x0036;
        return 0;
    }

    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&kept.m_error, pData, uiLength);

    case ZIP_SOURCE_FREE:
        // Nothing to release: slots, offsets and counters belong to m_kept, which the sources
        // share.
        return 0;

    case ZIP_SOURCE_SUPPORTS:
        // Seeking is not offered, so an entry is read from front to back.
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
    // Borrowed from the session, which must keep it open as long as the entry is being read.
    zip_source_t* m_pArchive = nullptr;
    WQZipSessionNotes* m_pNotes = nullptr;
    std::string m_sHead;
    // Position of the stored bytes in the real archive, past the local header there.
    uint64_t m_uiDataAt = 0;
    uint64_t m_uiDataLength = 0;
    std::string m_sTail;
    // Counts through head, data and tail as if they were one file.
    uint64_t m_uiPosition = 0;
    zip_error_t m_error;

    uint64_t Size() const { return m_sHead.size() + m_uiDataLength + m_sTail.size(); }
};

void Put16(std::string& s, uint64_t uiValue)
{
    // Low byte first, as ZIP headers need it: 0x1234 is appended as 34 12. Bits above the lowest
    // 16 are dropped.
    s.push_back(static_cast<char>(uiValue & 0xFF));
    s.push_back(static_cast<char>((uiValue >> 8) & 0xFF));
}

void Put32(std::string& s, uint64_t uiValue)
{
    // The low half goes first, so 0x04034b50 comes out as 50 4b 03 04, the "PK" mark of a local
    // header.
    Put16(s, uiValue & 0xFFFF);
    Put16(s, (uiValue >> 16) & 0xFFFF);
}

void Put64(std::string& s, uint64_t uiValue)
{
    Put32(s, uiValue & 0xFFFFFFFFu);
    Put32(s, uiValue >> 32);
}

// Shows head, stored bytes and tail to the library as one seekable file, without copying the
// stored bytes together first.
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
            // One read may cross from part to part. With a head of 31 bytes and 100 bytes of data,
            // a read of 50 from the start takes 31 from the head and, on the next turn, 19 from
            // the archive.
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
            // As in KeptSourceCallback, the first message is noted and the exception stops here.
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
        // The library's helper resolves the offset against start, position or end and refuses a
        // target outside the file. The position changes after that check has passed.
        const zip_int64_t iNew =
            zip_source_seek_compute_offset(pContext->m_uiPosition, pContext->Size(), pData, uiLength, &pContext->m_error);
        if (iNew < 0) return -1;
        pContext->m_uiPosition = static_cast<uint64_t>(iNew);
        return 0;
    }

    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(pContext->m_uiPosition);

    default:
        return AnswerSourceCommand(pContext, pData, uiLength, eCommand, ZIP_SOURCE_SUPPORTS_SEEKABLE);
    }
}

// The headers of the lone entry's archive: its local header, then the directory of it alone.
void MakeLoneEntry(const WQZipDirectory::Entry& entry, LoneEntryContext& context)
{
    // 0xFFFFFFFF in a 32-bit field means "see the ZIP64 field", so a size of exactly that value
    // needs the wide form too.
    const bool bWide = entry.uiSize >= 0xFFFFFFFFu || entry.uiCompressedSize >= 0xFFFFFFFFu;
    // Sizes and CRC are in the headers: no data descriptor.
    const uint16_t uiFlags = static_cast<uint16_t>(entry.uiFlags & ~0x0808);
    std::string sExtra;
    if (bWide)
    {
        // The ZIP64 field holds 16 bytes, the uncompressed size first. Both sizes go there even
        // when just one is too large, matching the two markers that common writes.
        Put16(sExtra, 0x0001);
        Put16(sExtra, 16);
        Put64(sExtra, entry.uiSize);
        Put64(sExtra, entry.uiCompressedSize);
    }
    if (entry.uiAesStrength)
    {
        Put16(sExtra, 0x9901);
        // Seven bytes follow: version (2), "AE" (2), strength (1) and the real compression method
        // (2).
        Put16(sExtra, 7);
        // Version 2 of the AES format leaves the CRC at 0 and relies on its authentication code. A
        // zero CRC is therefore written as version 2, so that it is not held against the data.
        Put16(sExtra, entry.uiCrc ? 1 : 2);
        sExtra += "AE";
        sExtra.push_back(static_cast<char>(entry.uiAesStrength));
        Put16(sExtra, entry.uiAesMethod);
    }
    // Version needed to extract: 4.5 brought ZIP64, 2.0 is enough for deflate.
    const uint16_t uiNeeded = bWide ? 45 : 20;
    // Writes the fields that the local header and the directory entry have in the same order, so
    // the two cannot disagree. The name length of 1 belongs to the "e" that both callers append
    // before the extra field.
    auto common = [&](std::string& s) {
        Put16(s, uiNeeded);
        // These flags have lost bit 3, the data descriptor, and bit 11, the UTF-8 mark, which a
        // one-letter ASCII name does not need.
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
    // The tail follows the stored bytes directly, so a head of 31 bytes and 100 bytes of data put
    // the directory at 131.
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
    // Taken before the end records are appended, as it must cover the directory entry alone: 46
    // bytes and the name make 47 when there is no extra field.
    const uint64_t uiDirectorySize = sTail.size();
    // Judged by the offset and not by bWide. A compressed size of 0xFFFFFFF0 still fits its field,
    // but with 31 bytes of head the directory lies beyond 32 bits.
    const bool bWideEnd = uiDirectoryAt >= 0xFFFFFFFFu;
    if (bWideEnd)
    {
        const uint64_t uiZip64At = uiDirectoryAt + uiDirectorySize;
        Put32(sTail, 0x06064b50);
        // The record's length without its first 12 bytes, the signature and this field: two
        // 16-bit, two 32-bit and four 64-bit values make 44.
        Put64(sTail, 44);
        Put16(sTail, 45);
        Put16(sTail, 45);
        Put32(sTail, 0);
        Put32(sTail, 0);
        Put64(sTail, 1);
        Put64(sTail, 1);
        Put64(sTail, uiDirectorySize);
        Put64(sTail, uiDirectoryAt);
        // The locator leads a reader back from the end of the file to the ZIP64 record, which
        // starts right after the directory entry.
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
    // The marker sends the reader to the ZIP64 record for the real offset.
    Put32(sTail, bWideEnd ? 0xFFFFFFFFu : uiDirectoryAt);
    Put16(sTail, 0);
    context.m_uiDataLength = entry.uiCompressedSize;
}

}  // namespace

// Takes over the caller's reference to pSource, whether it returns or throws. A reader ends up
// with the source open and no libzip archive; a writer gets an archive that already lists the old
// entries.
void WQZipArchive::Impl::OpenExisting(zip_source_t* pSource, const std::string& sWhere, bool bReadOnly, bool bInMemory)
{
    std::unique_ptr<WQZipDirectory> pDirectory(new WQZipDirectory);
    // Does nothing but build the message and throw, so whatever is held has to be released before
    // it is called.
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
        // An existing file of 0 bytes opened for writing counts as an archive without entries. For
        // a reader it goes to Read like other files.
        const bool bEmpty = !bReadOnly && zip_source_stat(pSource, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size == 0;
        if (zip_source_open(pSource) < 0) throw WQZipException(WQZipErrorText(zip_source_error(pSource)));
        bOpen = true;
        if (!bEmpty) pDirectory->Read(pSource, !bReadOnly);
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
    // From here on the members own the directory, the source reference and the open state, and
    // EndSession releases them.
    m_pDirectory = std::move(pDirectory);
    m_pReadSource = pSource;
    m_bReadOpen = true;
    if (bInMemory)
    {
        // CopyBackMemory needs a reference of its own, as it reads the result after the archive
        // has been closed.
        zip_source_keep(pSource);
        m_pMemSource = pSource;
    }
    zip_t* pZip = nullptr;
    if (!bReadOnly)
    {
        zip_error_t error;
        zip_error_init(&error);
        // One reference passes to the libzip archive; m_pReadSource keeps the other for reading
        // old bytes until the session ends.
        zip_source_keep(pSource);
        // ZIP_TRUNCATE makes the library ignore the old directory, as KeepEntries adds the entries
        // itself.
        pZip = zip_open_from_source(pSource, ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!pZip)
        {
            // Gives back just the extra reference; EndSession below drops those held by the
            // members.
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
    // Takes its entry count from m_pDirectory, which is why the directory was moved in first.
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

// Adds the old entries in directory order, so that one number means the same entry in
// m_pDirectory, m_kept and the library. The data offsets stay 0 until DescribeKeptEntries finds
// them at commit, which saves reading each local header at open.
void WQZipArchive::Impl::KeepEntries()
{
    m_kept.m_pDirectory = m_pDirectory.get();
    m_kept.m_pSource = m_pReadSource;
    m_kept.m_pNotes = &m_notes;
    m_kept.m_auiDataAt.assign(m_pDirectory->GetCount(), 0);
    m_kept.m_auiServed.assign(m_pDirectory->GetCount(), KeptEntries::NOT_OPENED);
    // Sized once, before addresses are taken: the sources point into this list, so it must not
    // grow or move while the archive is open.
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
        // The encoding flag follows the old entry, so its name bytes keep their meaning. Without
        // an overwrite flag a name that occurs twice fails here, and the open with it. The archive
        // owns pSource once this succeeds.
        const zip_int64_t iIndex =
            zip_file_add(m_pZip, m_pDirectory->NameData(i), pSource, entry.bUtf8Name ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437);
        if (iIndex < 0)
        {
            zip_source_free(pSource);
            refuse(zip_strerror(m_pZip));
        }
        // The other parts pair entries by number, so a different number would join a name to the
        // wrong data.
        if (static_cast<size_t>(iIndex) != i) WQZipThrowError(ZIP_ER_INTERNAL);
        // No password is given: the bytes are encrypted already, and this is the same method that
        // the source reports for them.
        if (iEncryption != ZIP_EM_NONE &&
            zip_file_set_encryption(m_pZip, i, static_cast<zip_uint16_t>(iEncryption), nullptr) < 0)
            refuse(zip_strerror(m_pZip));
    }
}

void WQZipArchive::Impl::DescribeKeptEntries()
{
    std::string sLocalExtra;
    for (zip_uint64_t uiIndex : m_aLive)
    {
        // The list is ascending, so the first added entry means that no old one follows. Removed
        // entries are not in the list and are skipped.
        if (uiIndex >= m_uiOriginalCount) break;
        const size_t i = static_cast<size_t>(uiIndex);
        const WQZipDirectory::Entry& entry = m_pDirectory->At(i);
        // Found through the local header, whose name and extra field may differ in length from the
        // directory's. Its extra fields are collected on the way.
        m_kept.m_auiDataAt[i] = DataOffset(i, &sLocalExtra);
        // The low half is the time and the high half the date. bDone remembers the first failure
        // and holds back the later steps, so the library's error text still belongs to it.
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
            // Unlike in KeepEntries a password is given here, for the library to encrypt with.
            bDone = zip_file_set_encryption(m_pZip, uiIndex, ZIP_EM_TRAD_PKWARE, m_sPassword.c_str()) == 0;
        }
        // ZIP_EXTRA_FIELD_NEW appends, so a tag that occurs twice is kept twice. Central and local
        // fields are set apart, as they can differ.
        auto setFields = [&](const unsigned char* pExtra, size_t uiLength, zip_flags_t where) {
            WQZipDirectory::ForEachField(pExtra, uiLength, [&](uint16_t uiTag, const unsigned char* pField, size_t uiField) {
                if (bDone)
                    bDone = zip_file_extra_field_set(m_pZip, uiIndex, uiTag, ZIP_EXTRA_FIELD_NEW, pField,
                                                     static_cast<zip_uint16_t>(uiField), where) == 0;
            });
        };
        const WQZipDirectory::Kept& carried = m_pDirectory->KeptAt(i);
        setFields(m_pDirectory->CarriedExtra(i), carried.uiCarriedExtraLength, ZIP_FL_CENTRAL);
        setFields(reinterpret_cast<const unsigned char*>(sLocalExtra.data()), sLocalExtra.size(), ZIP_FL_LOCAL);
        if (bDone && carried.uiCommentLength > 0)
            bDone = zip_file_set_comment(m_pZip, uiIndex, reinterpret_cast<const char*>(m_pDirectory->Comment(i)),
                                         carried.uiCommentLength, 0) == 0;
        if (!bDone)
            throw WQZipException(std::string(zip_strerror(m_pZip)) + ": entry " + std::to_string(i + 1) + " ('" +
                                 m_pDirectory->GetName(i) + "') cannot be kept");
    }
}

int WQZipArchive::Impl::Find(const std::string& sName) const
{
    if (m_pDirectory)
    {
        // A removed entry is still in the directory, but PositionOf gives -1 for it. The search
        // then goes on to the added entries, where its replacement would be.
        const int iPosition = FindInDirectory(sName);
        if (iPosition >= 0) return iPosition;
    }
    return m_pZip ? FindAdded(sName) : -1;
}

int WQZipArchive::Impl::FindAdded(const std::string& sName) const
{
    std::string sStored = ToStoredName(sName);
    // The raw flag compares the name's bytes as they are stored, without converting their
    // encoding.
    zip_int64_t iIndex = zip_name_locate(m_pZip, sStored.c_str(), ZIP_FL_ENC_RAW);
    if (iIndex < 0 && sStored.find('/') != std::string::npos)
        iIndex = zip_name_locate(m_pZip, ToReportedName(sStored).c_str(), ZIP_FL_ENC_RAW);
    // The library keys a kept entry of another encoding by its name in UTF-8, which is not
    // the name it is read by.
    if (iIndex < 0 || static_cast<zip_uint64_t>(iIndex) < m_uiOriginalCount) return -1;
    return PositionOf(static_cast<zip_uint64_t>(iIndex));
}

int WQZipArchive::Impl::FindInDirectory(const std::string& sName) const
{
    std::string sStored = ToStoredName(sName);
    int64_t iIndex = m_pDirectory->Find(sStored);
    // Some archives store names with backslashes: when "a/b" is not found, "a\b" is tried. Names
    // without a separator need no second search.
    if (iIndex < 0 && sStored.find('/') != std::string::npos) iIndex = m_pDirectory->Find(ToReportedName(sStored));
    if (iIndex < 0) return -1;
    return PositionOf(static_cast<zip_uint64_t>(iIndex));
}

uint64_t WQZipArchive::Impl::DataOffset(size_t uiIndex, std::string* pLocalExtra)
{
    try
    {
        return m_pDirectory->DataOffset(m_pReadSource, uiIndex, pLocalExtra);
    }
    catch (const WQZipException&)
    {
        // A reason noted by the source says more than the directory's general message, which
        // stands when there is none.
        if (!m_notes.sError.empty()) ThrowReadError(nullptr);
        throw;
    }
}

void WQZipArchive::Impl::StatEntry(zip_uint64_t uiIndex, zip_stat_t* pStat) const
{
    // Valid for numbers below m_uiOriginalCount, as pending entries have no record in the
    // directory.
    m_pDirectory->Stat(static_cast<size_t>(uiIndex), pStat);
}

void WQZipArchive::Impl::OpenEntry(EntryReader& reader, zip_uint64_t uiIndex, zip_flags_t flags)
{
    const size_t i = static_cast<size_t>(uiIndex);
    const WQZipDirectory::Entry& entry = m_pDirectory->At(i);
    const bool bEncrypted = entry.uiFlags & 0x0001;
    const uint64_t uiAt = DataOffset(i, nullptr);
    // Encrypted bytes are wanted as they are stored. Compressed bytes are the stored ones when the
    // entry is not encrypted; otherwise the library has to decrypt them first, without inflating.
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
    // Whatever fails in here leaves pSource null, and the block below then cleans up in one place.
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
        // No source has taken the context over yet, so it is deleted by hand.
        delete pContext;
        zip_error_fini(&error);
        WQZipThrowError(ZIP_ER_MEMORY);
    }
    // On success the reader holds the archive, which owns pSource; on failure the source is still
    // ours to free.
    reader.m_pLone = zip_open_from_source(pSource, ZIP_RDONLY, &error);
    if (!reader.m_pLone)
    {
        zip_source_free(pSource);
        const std::string sText = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw WQZipException(sText + ": entry '" + ToReportedName(m_pDirectory->GetName(i)) + "'");
    }
    zip_error_fini(&error);
    // Has to come before the entry is opened, which is when the library asks for the password.
    if (!m_sPassword.empty()) zip_set_default_password(reader.m_pLone, m_sPassword.c_str());
    // Index 0, as the made-up archive holds this one entry whatever its number in the real one.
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
