/*
 * Reads the central directory of a zip archive from a libzip source into compact tables, and
 * answers look-ups by name or index from them. Read locates the one end record that gives a
 * directory, turns its records into entries, refuses entries whose stored bytes overlap, and then
 * builds a hash index over the names. Entries refer to the shared name and carried-data strings by
 * offset, and the index refers to entries by number, so the steps of Read must run in that order.
 * Find, Stat and GetName work from memory alone, while DataOffset goes back to the source for the
 * local header. Malformed input is reported by throwing WQZipException.
 */
#include "WQOZipDirectory.h"

#include <algorithm>
#include <cstring>

#include "WQOZipException.h"
#include "WQOZipPendingStore.h"

#include <libdeflate.h>
#include <exception>

namespace {

const uint32_t EOCD_SIGNATURE = 0x06054b50;
const uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064b50;
const uint32_t ZIP64_EOCD_SIGNATURE = 0x06064b50;
const uint32_t CENTRAL_SIGNATURE = 0x02014b50;
const uint32_t LOCAL_SIGNATURE = 0x04034b50;
// The sizes here cover only the fixed part of a record; names, extra fields and comments follow it
// with lengths of their own.
const size_t EOCD_SIZE = 22;
const size_t ZIP64_LOCATOR_SIZE = 20;
const size_t ZIP64_EOCD_SIZE = 56;
const size_t CENTRAL_SIZE = 46;
const size_t LOCAL_SIZE = 30;
// The comment length is a 16-bit field, which bounds how far before the end of the file an end
// record can start.
const size_t MAX_COMMENT = 65535;
const uint16_t AES_METHOD = 99;
const size_t READ_PIECE = 4 * 1024 * 1024;

uint16_t Get16(const unsigned char* p)
{
    // Zip numbers are little-endian and may lie at odd addresses, so they are put together byte by
    // byte: the bytes 50 4b give 0x4b50 on any host.
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Get32(const unsigned char* p)
{
    // The bytes are widened before the shift; as plain int, a top byte of 0x80 or more shifted by
    // 24 would not fit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t Get64(const unsigned char* p)
{
    return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32;
}

[[noreturn]] void Inconsistent()
{
    WQZipThrowError(ZIP_ER_INCONS);
}

// Eight bytes are mixed at a time, then the remaining 0 to 7 in a zero-padded word. The length
// goes into the seed, so names that differ only in that padding still start from different states.
// Words are read in host byte order, so the value is good only for tables in memory.
uint64_t HashName(const char* pName, size_t uiLength)
{
    uint64_t uiHash = 0x9e3779b97f4a7c15ULL ^ uiLength;
    for (; uiLength >= 8; pName += 8, uiLength -= 8)
    {
        uint64_t uiWord;
        std::memcpy(&uiWord, pName, 8);
        uiHash = (uiHash ^ uiWord) * 0xbf58476d1ce4e5b9ULL;
        uiHash ^= uiHash >> 31;
    }
    uint64_t uiRest = 0;
    std::memcpy(&uiRest, pName, uiLength);
    uiHash = (uiHash ^ uiRest) * 0x94d049bb133111ebULL;
    return uiHash ^ (uiHash >> 29);
}

// An occupied slot never equals this value: its lower half is an entry index, and ReadEnd keeps
// the entry count below UINT32_MAX, so no index has all 32 bits set.
const uint64_t FREE_SLOT = UINT64_MAX;

// The central directory a piece at a time: a large one is never held whole.
class DirectoryStream
{
public:
    // The sum must not overflow; ReadEnd has already checked that the directory ends within the
    // file.
    DirectoryStream(zip_source_t* pSource, uint64_t uiOffset, uint64_t uiSize)
        : m_pSource(pSource), m_uiNext(uiOffset), m_uiEnd(uiOffset + uiSize)
    {
    }

    // The next uiLength bytes, which stay valid until the next call.
    const unsigned char* Take(size_t uiLength)
    {
        // When too little is buffered, the bytes already handed out are dropped and the unread
        // rest moves to the front, so a record split between two pieces becomes contiguous again.
        // This is what invalidates earlier pointers.
        if (m_aBuffer.size() - m_uiPos < uiLength)
        {
            m_aBuffer.erase(m_aBuffer.begin(), m_aBuffer.begin() + static_cast<std::ptrdiff_t>(m_uiPos));
            m_uiPos = 0;
            const size_t uiNeeded = uiLength - m_aBuffer.size();
            if (uiNeeded > m_uiEnd - m_uiNext) Inconsistent();
            // Reads at least what is missing and normally a whole piece, but nothing beyond the
            // directory's end.
            const size_t uiRead = static_cast<size_t>(std::min<uint64_t>(std::max(uiNeeded, READ_PIECE), m_uiEnd - m_uiNext));
            const size_t uiHave = m_aBuffer.size();
            m_aBuffer.resize(uiHave + uiRead);
            WQZipReadSourceAt(m_pSource, m_uiNext, m_aBuffer.data() + uiHave, uiRead);
            m_uiNext += uiRead;
        }
        const unsigned char* p = m_aBuffer.data() + m_uiPos;
        m_uiPos += uiLength;
        return p;
    }

private:
    zip_source_t* m_pSource;
    uint64_t m_uiNext;
    uint64_t m_uiEnd;
    std::vector<unsigned char> m_aBuffer;
    size_t m_uiPos = 0;
};

}  // namespace

std::string WQZipErrorText(zip_error_t* pError)
{
    // Through a copy: the text the library makes is kept in the error until it is finished, and a
    // source's error is not.
    zip_error_t copy;
    zip_error_init(&copy);
    zip_error_set(&copy, zip_error_code_zip(pError), zip_error_code_system(pError));
    std::string sText = zip_error_strerror(&copy);
    zip_error_fini(&copy);
    return sText;
}

// Fills the whole buffer or throws. The source must already be open, and its position is moved, so
// callers cannot rely on where it stood before.
void WQZipReadSourceAt(zip_source_t* pSource, uint64_t uiOffset, void* pData, size_t uiLength)
{
    if (uiLength == 0) return;
    if (uiOffset > static_cast<uint64_t>(INT64_MAX) || zip_source_seek(pSource, static_cast<zip_int64_t>(uiOffset), SEEK_SET) < 0)
        throw WQZipException(WQZipErrorText(zip_source_error(pSource)));
    // A source may deliver less than was asked for, so reading goes on until the length is
    // reached; a read of zero bytes before that means the file ended early.
    for (size_t uiDone = 0; uiDone < uiLength;)
    {
        const zip_int64_t iRead = zip_source_read(pSource, static_cast<unsigned char*>(pData) + uiDone, uiLength - uiDone);
        if (iRead < 0) throw WQZipException(WQZipErrorText(zip_source_error(pSource)));
        if (iRead == 0) WQZipThrowError(ZIP_ER_EOF);
        uiDone += static_cast<size_t>(iRead);
    }
}

namespace {

// Puts the library's text for an inconsistent archive before the detail, so that these refusals
// read like the library's own errors.
[[noreturn]] void Refuse(const std::string& sWhat)
{
    zip_error_t error;
    zip_error_init_with_code(&error, ZIP_ER_INCONS);
    std::string sText = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw WQZipException(sText + ": " + sWhat);
}

// Entries are counted from 1 in messages: index 0 becomes "entry 1".
std::string EntryNamed(uint64_t uiIndex, const unsigned char* pName, size_t uiLength)
{
    return "entry " + std::to_string(uiIndex + 1) + " ('" + std::string(reinterpret_cast<const char*>(pName), uiLength) + "')";
}

bool IsUtf8(const unsigned char* p, size_t uiLength)
{
    for (size_t i = 0; i < uiLength;)
    {
        const unsigned char c = p[i];
        size_t uiMore = 0;
        uint32_t uiCode = 0;
        if (c < 0x80) { ++i; continue; }
        // Lead bytes C0 and C1 could only begin overlong forms, and those above F4 only codes
        // beyond Unicode, so they are left out of the ranges.
        if (c >= 0xC2 && c <= 0xDF) uiMore = 1, uiCode = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) uiMore = 2, uiCode = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) uiMore = 3, uiCode = c & 0x07;
        else return false;
        // The continuation bytes must all be present: a two-byte lead as the last byte leaves 1
        // byte, which is not more than uiMore = 1, and fails before anything past the end is read.
        if (uiLength - i <= uiMore) return false;
        for (size_t k = 1; k <= uiMore; ++k)
        {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            uiCode = uiCode << 6 | (p[i + k] & 0x3F);
        }
        // No overlong form, surrogate or code beyond Unicode.
        if ((uiMore == 2 && uiCode < 0x800) || (uiMore == 3 && (uiCode < 0x10000 || uiCode > 0x10FFFF)) ||
            (uiCode >= 0xD800 && uiCode <= 0xDFFF))
            return false;
        i += uiMore + 1;
    }
    return true;
}

}  // namespace

// Tells which extra fields are left out of the carried data: Zip64 sizes, AES parameters, and the
// Unicode path and comment. They describe values that change when an entry is written anew, so an
// old copy could contradict the new record.
bool WQZipDirectory::IsMadeByWriter(uint16_t uiTag)
{
    return uiTag == 0x0001 || uiTag == 0x9901 || uiTag == 0x7075 || uiTag == 0x6375;
}

void WQZipDirectory::Read(zip_source_t* pSource, bool bKeep)
{
    m_aEntries.clear();
    m_aKept.clear();
    m_sNames.clear();
    m_sCarried.clear();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(pSource, &st) < 0) throw WQZipException(WQZipErrorText(zip_source_error(pSource)));
    // The end record is looked for from the end of the file, so a source that cannot tell its size
    // is of no use here.
    if (!(st.valid & ZIP_STAT_SIZE)) WQZipThrowError(ZIP_ER_SEEK);
    const uint64_t uiFileSize = st.size;
    if (uiFileSize < EOCD_SIZE) WQZipThrowError(ZIP_ER_NOZIP);

    // The end record: of those in the tail whose comment fits in the file, the one that gives a
    // directory. A comment may hold the record's signature, even a whole record, but two records
    // that each give a directory are two archives in one file, which readers take apart: refused.
    const size_t uiTail = static_cast<size_t>(std::min<uint64_t>(uiFileSize, EOCD_SIZE + MAX_COMMENT + ZIP64_LOCATOR_SIZE));
    // Offsets in aTail plus uiTailAt give positions in the file, which ReadEnd and the messages
    // use.
    const uint64_t uiTailAt = uiFileSize - uiTail;
    std::vector<unsigned char> aTail(uiTail);
    WQZipReadSourceAt(pSource, uiTailAt, aTail.data(), uiTail);
    // The refusal of the record readers would take when none gives a directory: the last whose
    // comment ends the file, else the last that fits.
    std::exception_ptr pRefusal;
    bool bRefusalExact = false;
    End found{};
    uint64_t uiFoundAt = UINT64_MAX;
    // Runs from the last place a whole end record fits down to 0. The check on the file size above
    // ensures that the tail holds at least one such place.
    for (size_t i = uiTail - EOCD_SIZE + 1; i-- > 0;)
    {
        if (Get32(&aTail[i]) != EOCD_SIGNATURE) continue;
        const size_t uiEnd = i + EOCD_SIZE + Get16(&aTail[i + 20]);
        // Bytes after the comment are tolerated, but a comment that would run past the file rules
        // the candidate out.
        if (uiEnd > uiTail) continue;
        End end{};
        try
        {
            end = ReadEnd(pSource, &aTail[i], uiTailAt + i);
        }
        catch (const WQZipException&)
        {
            const bool bExact = uiEnd == uiTail;
            // The scan goes backwards, so the first refusal kept is that of the last candidate. It
            // is replaced at most once, by the first refusal whose comment ends exactly with the
            // file.
            if (!pRefusal || (bExact && !bRefusalExact)) pRefusal = std::current_exception(), bRefusalExact = bExact;
            continue;
        }
        if (uiFoundAt != UINT64_MAX)
            Refuse("two end records, at bytes " + std::to_string(uiTailAt + i) + " and " + std::to_string(uiFoundAt) +
                   ", each give a directory");
        found = end;
        uiFoundAt = uiTailAt + i;
    }
    if (uiFoundAt == UINT64_MAX)
    {
        if (pRefusal) std::rethrow_exception(pRefusal);
        WQZipThrowError(ZIP_ER_NOZIP);
    }
    // The records come first because both later steps work on the entries they produce, and the
    // index also needs their names.
    ReadRecords(pSource, found, bKeep);
    RefuseSharedBytes();
    IndexNames();
}

// Takes the end record at file position uiAt and returns the count, size and offset of its
// directory, or throws if they cannot be right. Read uses those throws to tell real end records
// from chance matches.
WQZipDirectory::End WQZipDirectory::ReadEnd(zip_source_t* pSource, const unsigned char* pEocd, uint64_t uiAt)
{
    // Both disk numbers must be 0 and the count for this disk must equal the total, so split
    // archives are turned away.
    if (Get16(pEocd + 4) != 0 || Get16(pEocd + 6) != 0 || Get16(pEocd + 8) != Get16(pEocd + 10))
        WQZipThrowError(ZIP_ER_MULTIDISK);
    End end{Get16(pEocd + 10), Get32(pEocd + 12), Get32(pEocd + 16)};
    uint64_t uiDirectoryEnd = uiAt;
    unsigned char aLocator[ZIP64_LOCATOR_SIZE];
    // A Zip64 locator, if there is one, lies directly before the end record and points to the
    // Zip64 end record, whose 64-bit values then replace all three short ones.
    if (uiAt >= ZIP64_LOCATOR_SIZE)
    {
        WQZipReadSourceAt(pSource, uiAt - ZIP64_LOCATOR_SIZE, aLocator, sizeof aLocator);
        if (Get32(aLocator) == ZIP64_LOCATOR_SIGNATURE)
        {
            const uint64_t uiZip64At = Get64(aLocator + 8);
            if (uiZip64At > uiAt || uiAt - uiZip64At < ZIP64_EOCD_SIZE) Inconsistent();
            unsigned char aZip64[ZIP64_EOCD_SIZE];
            WQZipReadSourceAt(pSource, uiZip64At, aZip64, sizeof aZip64);
            if (Get32(aZip64) != ZIP64_EOCD_SIGNATURE) Inconsistent();
            if (Get32(aZip64 + 16) != 0 || Get32(aZip64 + 20) != 0 || Get64(aZip64 + 24) != Get64(aZip64 + 32))
                WQZipThrowError(ZIP_ER_MULTIDISK);
            end = End{Get64(aZip64 + 32), Get64(aZip64 + 40), Get64(aZip64 + 48)};
            // The directory must now end before the Zip64 record, not merely before the classic
            // one.
            uiDirectoryEnd = uiZip64At;
        }
    }
    // Compared by subtraction, because offset plus size could wrap around for hostile 64-bit
    // values.
    if (end.uiOffset > uiDirectoryEnd || end.uiSize > uiDirectoryEnd - end.uiOffset) Inconsistent();
    // A record takes at least 46 bytes, so a directory of 100 bytes can hold no more than 2. This
    // ties the memory reserved in ReadRecords to the real file size, and keeps indices within the
    // 32 bits that the name index has for them.
    if (end.uiCount > end.uiSize / CENTRAL_SIZE || end.uiCount >= UINT32_MAX) Inconsistent();
    // An empty directory has no record to test; otherwise the first signature must be in place
    // before the end record is believed.
    if (end.uiCount > 0)
    {
        unsigned char aSignature[4];
        WQZipReadSourceAt(pSource, end.uiOffset, aSignature, sizeof aSignature);
        if (Get32(aSignature) != CENTRAL_SIGNATURE) Inconsistent();
    }
    return end;
}

void WQZipDirectory::ReadRecords(zip_source_t* pSource, const End& end, bool bKeep)
{
    const uint64_t uiCount = end.uiCount;
    m_aEntries.reserve(static_cast<size_t>(uiCount));
    if (bKeep) m_aKept.reserve(static_cast<size_t>(uiCount));
    // The names take at most what the directory holds beyond its fixed headers.
    m_sNames.reserve(static_cast<size_t>(end.uiSize - uiCount * CENTRAL_SIZE + uiCount));
    // The space reserved for names includes one byte per entry for the NUL that follows it: 2
    // entries in 120 bytes give 120 - 92 + 2 = 30.
    DirectoryStream stream(pSource, end.uiOffset, end.uiSize);
    uint64_t uiUsed = 0;
    // Counts the bytes used against the directory's size before asking the stream, so that the
    // refusal can name the record at fault. As with the stream, a returned pointer lasts only
    // until the next call.
    auto take = [&](uint64_t n, size_t uiLength) {
        if (uiLength > end.uiSize - uiUsed)
            Refuse("record " + std::to_string(n + 1) + " of its directory runs past the " + std::to_string(end.uiSize) +
                   " bytes its end record gives");
        uiUsed += uiLength;
        return stream.Take(uiLength);
    };
    for (uint64_t n = 0; n < uiCount; ++n)
    {
        const unsigned char* p = take(n, CENTRAL_SIZE);
        if (Get32(p) != CENTRAL_SIGNATURE) Inconsistent();
        Entry entry{};
        Kept kept{};
        kept.uiVersionMadeBy = Get16(p + 4);
        entry.uiFlags = Get16(p + 8);
        entry.uiMethod = Get16(p + 10);
        entry.uiDosTime = Get32(p + 12);
        entry.uiCrc = Get32(p + 16);
        entry.uiCompressedSize = Get32(p + 20);
        entry.uiSize = Get32(p + 24);
        const size_t uiNameLength = Get16(p + 28);
        const size_t uiExtraLength = Get16(p + 30);
        const size_t uiCommentLength = Get16(p + 32);
        kept.uiInternalAttributes = Get16(p + 36);
        kept.uiExternalAttributes = Get32(p + 38);
        entry.uiLocalOffset = Get32(p + 42);
        entry.bUtf8Name = entry.uiFlags & 0x0800;
        // A 32-bit field with all bits set says that the real value stands in the Zip64 field. The
        // flags note which values are still owed.
        bool bWideSize = entry.uiSize == 0xFFFFFFFFu;
        bool bWideCompressed = entry.uiCompressedSize == 0xFFFFFFFFu;
        bool bWideOffset = entry.uiLocalOffset == 0xFFFFFFFFu;

        // This call ends the life of p, so the fixed fields have all been copied out above. Name,
        // extra fields and comment are taken together to lie in one contiguous block.
        const unsigned char* pName = take(n, uiNameLength + uiExtraLength + uiCommentLength);
        if (std::memchr(pName, 0, uiNameLength)) Refuse("the name of entry " + std::to_string(n + 1) + " holds a NUL byte");
        // Made only for a refusal: most entries need none.
        auto where = [&] { return EntryNamed(n, pName, uiNameLength); };
        const unsigned char* pExtra = pName + uiNameLength;
        const unsigned char* pUnicodeName = nullptr;
        size_t uiUnicodeLength = 0;
        bool bAesField = false;
        size_t uiCarried = 0;
        ForEachField(pExtra, uiExtraLength, [&](uint16_t uiTag, const unsigned char* pField, size_t uiLength) {
            if (pField + uiLength > pExtra + uiExtraLength) Refuse("an extra field of " + where() + " runs past its record");
            if (uiTag == 0x0001)
            {
                // The Zip64 field holds only the values that are owed, always in this order: if
                // size and offset are owed but the stored size is not, the size is at byte 0 and
                // the offset at byte 8.
                size_t uiAt = 0;
                auto wide = [&](bool* pbWide, uint64_t* puiValue) {
                    if (!*pbWide) return;
                    if (uiAt + 8 > uiLength) Refuse("the Zip64 field of " + where() + " is cut short");
                    *puiValue = Get64(pField + uiAt);
                    uiAt += 8;
                    *pbWide = false;
                };
                wide(&bWideSize, &entry.uiSize);
                wide(&bWideCompressed, &entry.uiCompressedSize);
                wide(&bWideOffset, &entry.uiLocalOffset);
            }
            else if (uiTag == 0x9901 && uiLength >= 7)
            {
                // The first four bytes are a version and a vendor mark; the strength and the real
                // compression method follow. The record's own method is just the marker 99.
                entry.uiAesStrength = pField[4];
                entry.uiAesMethod = Get16(pField + 5);
                bAesField = true;
            }
            else if (uiTag == 0x7075)
            {
                // Its version and the CRC of the stored name say whether it still names the entry.
                if (uiLength < 5) Refuse("the Unicode path field of " + where() + " is cut short");
                if (pField[0] == 1 && Get32(pField + 1) == libdeflate_crc32(0, pName, uiNameLength))
                    pUnicodeName = pField + 5, uiUnicodeLength = uiLength - 5;
            }
            // The 4 bytes are the field's tag and length, which are carried along with its data.
            // The sum must match what the second walk below appends.
            if (!IsMadeByWriter(uiTag)) uiCarried += 4 + uiLength;
        });
        // A flag still set means no Zip64 field supplied the value, and the placeholder must not
        // pass for a real size or offset.
        if (bWideSize || bWideCompressed || bWideOffset)
            Refuse(where() + " gives " + (bWideSize ? "its size" : bWideCompressed ? "its stored size" : "its header offset") +
                   " as 0xFFFFFFFF without a Zip64 field");
        if (entry.uiMethod == AES_METHOD && (!bAesField || entry.uiAesStrength < 1 || entry.uiAesStrength > 3))
            Refuse(where() + " is WinZip AES encrypted (method 99) without its AES field");
        // An AES field on an entry with another method is ignored. Clearing the strength lets Stat
        // take a nonzero one as proof of AES.
        if (entry.uiMethod != AES_METHOD)
        {
            entry.uiAesStrength = 0;
            entry.uiAesMethod = 0;
        }
        if (pUnicodeName)
        {
            if (uiUnicodeLength == 0 || uiUnicodeLength > 0xFFFF || std::memchr(pUnicodeName, 0, uiUnicodeLength) ||
                !IsUtf8(pUnicodeName, uiUnicodeLength))
                Refuse("the Unicode path of " + where() + " is not a name in UTF-8");
            pName = pUnicodeName;
            entry.bUtf8Name = true;
        }
        // The name kept is the Unicode one when it was accepted, and then its length counts, not
        // that of the record.
        const size_t uiEffectiveLength = pUnicodeName ? uiUnicodeLength : uiNameLength;
        if (m_sNames.size() + uiEffectiveLength + 1 > UINT32_MAX) Inconsistent();
        // An offset stays valid when the string grows and moves, which a pointer would not.
        entry.uiNameOffset = static_cast<uint32_t>(m_sNames.size());
        entry.uiNameLength = static_cast<uint16_t>(uiEffectiveLength);
        m_sNames.append(reinterpret_cast<const char*>(pName), uiEffectiveLength);
        // The NUL lets Stat hand out the name as a C string. Names with a NUL inside were refused
        // above, so none is cut short.
        m_sNames.push_back('\0');

        // Entries with nothing to carry keep offset and lengths of 0.
        if (bKeep && uiCarried + uiCommentLength > 0)
        {
            if (m_sCarried.size() + uiCarried + uiCommentLength > UINT32_MAX) Inconsistent();
            kept.uiCarriedOffset = static_cast<uint32_t>(m_sCarried.size());
            kept.uiCarriedExtraLength = static_cast<uint16_t>(uiCarried);
            kept.uiCommentLength = static_cast<uint16_t>(uiCommentLength);
            // The record's bytes are still valid here, as nothing has been taken from the stream
            // since. The field's data is preceded by its 4-byte header, hence pField - 4.
            ForEachField(pExtra, uiExtraLength, [&](uint16_t uiTag, const unsigned char* pField, size_t uiLength) {
                if (!IsMadeByWriter(uiTag)) m_sCarried.append(reinterpret_cast<const char*>(pField - 4), uiLength + 4);
            });
            // The comment goes directly behind the carried fields, where the Comment method
            // expects it.
            m_sCarried.append(reinterpret_cast<const char*>(pExtra + uiExtraLength), uiCommentLength);
        }
        // DataOffset subtracts this offset from the directory's, so an entry beyond the directory
        // must not get through.
        if (entry.uiLocalOffset > end.uiOffset) Inconsistent();
        m_aEntries.push_back(entry);
        // Pushed in step with m_aEntries, so one index serves both tables.
        if (bKeep) m_aKept.push_back(kept);
    }
    // Bytes left over mean that the count and the size in the end record disagree.
    if (uiUsed != end.uiSize)
        Refuse("the " + std::to_string(uiCount) + " records its end record gives fill " + std::to_string(uiUsed) + " of the " +
               std::to_string(end.uiSize) + " bytes of its directory");
    m_uiDirectoryOffset = end.uiOffset;
}

// Records whose stored bytes overlap would let one stored byte stand for many entries, each of
// which then reads (and pays for) it in full: no writer makes them. An entry takes at least its
// local header and its stored bytes from its offset on.
void WQZipDirectory::RefuseSharedBytes() const
{
    // The end is capped at UINT64_MAX instead of wrapping, so a huge stored size still counts as
    // an overlap. An entry at 0 with 100 stored bytes ends at 130: a neighbour at 130 is accepted,
    // one at 129 refused.
    auto endOf = [](const Entry& entry) {
        const uint64_t uiStart = entry.uiLocalOffset + LOCAL_SIZE;
        return entry.uiCompressedSize > UINT64_MAX - uiStart ? UINT64_MAX : uiStart + entry.uiCompressedSize;
    };
    auto refuse = [](size_t uiFirst, size_t uiSecond) {
        throw WQZipException("Zip archive inconsistent: entries " + std::to_string(std::min(uiFirst, uiSecond) + 1) +
                             " and " + std::to_string(std::max(uiFirst, uiSecond) + 1) +
                             " of its directory share stored bytes");
    };
    // Writers lay entries out in the directory's order; any other order is sorted first.
    bool bAscending = true;
    for (size_t i = 1; i < m_aEntries.size() && bAscending; ++i)
        bAscending = m_aEntries[i - 1].uiLocalOffset <= m_aEntries[i].uiLocalOffset;
    // With ascending offsets it is enough to compare neighbours: if each entry ends by the start
    // of the next, no two further apart can meet. Equal offsets are refused too, since an entry
    // takes at least 30 bytes.
    if (bAscending)
    {
        for (size_t i = 1; i < m_aEntries.size(); ++i)
            if (endOf(m_aEntries[i - 1]) > m_aEntries[i].uiLocalOffset) refuse(i - 1, i);
        return;
    }
    // Indices are sorted instead of the entries, whose order must stay that of the directory and
    // of m_aKept.
    std::vector<uint32_t> aOrder(m_aEntries.size());
    for (uint32_t i = 0; i < aOrder.size(); ++i) aOrder[i] = i;
    std::sort(aOrder.begin(), aOrder.end(),
              [&](uint32_t a, uint32_t b) { return m_aEntries[a].uiLocalOffset < m_aEntries[b].uiLocalOffset; });
    for (size_t i = 1; i < aOrder.size(); ++i)
        if (endOf(m_aEntries[aOrder[i - 1]]) > m_aEntries[aOrder[i]].uiLocalOffset) refuse(aOrder[i - 1], aOrder[i]);
}

// A slot holds an entry's index below and the upper half of its name's hash above, so that a
// look-up compares names only where the hashes agree.
void WQZipDirectory::IndexNames()
{
    // The size is a power of two, so that a mask can replace the modulo, and at least twice the
    // entry count: 100 entries get 256 slots. With half the slots or more free, every probe in
    // Lookup comes to an end.
    size_t uiSize = 64;
    while (uiSize < 2 * m_aEntries.size()) uiSize *= 2;
    m_auiNameIndex.assign(uiSize, FREE_SLOT);
    for (uint32_t uiIndex = 0; uiIndex < m_aEntries.size(); ++uiIndex)
    {
        const Entry& entry = m_aEntries[uiIndex];
        size_t uiSlot = 0;
        // A name stored twice: the first one is found, as the library finds it.
        if (Lookup(m_sNames.data() + entry.uiNameOffset, entry.uiNameLength, &uiSlot) < 0)
            m_auiNameIndex[uiSlot] = (HashName(m_sNames.data() + entry.uiNameOffset, entry.uiNameLength) & ~0xFFFFFFFFULL) | uiIndex;
    }
}

// Returns the index of the entry with this name, or -1. In that case puiFree, if given, receives
// the slot where the name belongs, which IndexNames uses to insert it.
int64_t WQZipDirectory::Lookup(const char* pName, size_t uiLength, size_t* puiFree) const
{
    const uint64_t uiHash = HashName(pName, uiLength);
    const size_t uiMask = m_auiNameIndex.size() - 1;
    // The lower bits of the hash choose the first slot, and a collision moves on to the next,
    // wrapping at the end of the table. Nothing is ever removed, so a free slot proves that the
    // name is absent.
    for (size_t i = static_cast<size_t>(uiHash) & uiMask;; i = (i + 1) & uiMask)
    {
        const uint64_t uiSlot = m_auiNameIndex[i];
        if (uiSlot == FREE_SLOT)
        {
            if (puiFree) *puiFree = i;
            return -1;
        }
        // The shift leaves only the upper halves, which differ if anything remains; the lower half
        // of a slot is an index, not hash bits.
        if ((uiSlot ^ uiHash) >> 32) continue;
        const Entry& entry = m_aEntries[uiSlot & 0xFFFFFFFFULL];
        if (entry.uiNameLength == uiLength && std::memcmp(m_sNames.data() + entry.uiNameOffset, pName, uiLength) == 0)
            return static_cast<int64_t>(uiSlot & 0xFFFFFFFFULL);
    }
}

int64_t WQZipDirectory::Find(const std::string& sName) const
{
    // Before an index has been built there are no slots to probe, and the mask in Lookup would be
    // meaningless.
    if (m_auiNameIndex.empty()) return -1;
    return Lookup(sName.data(), sName.size(), nullptr);
}

std::string WQZipDirectory::GetName(size_t uiIndex) const
{
    const Entry& entry = m_aEntries[uiIndex];
    return std::string(m_sNames.data() + entry.uiNameOffset, entry.uiNameLength);
}

// Fills the library's structure from the entry without touching the source. The name points into
// m_sNames, so it lasts only until the directory is read again or destroyed.
void WQZipDirectory::Stat(size_t uiIndex, zip_stat_t* pStat) const
{
    const Entry& entry = m_aEntries[uiIndex];
    zip_stat_init(pStat);
    pStat->valid = ZIP_STAT_NAME | ZIP_STAT_INDEX | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC |
                   ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    pStat->name = m_sNames.data() + entry.uiNameOffset;
    pStat->index = uiIndex;
    pStat->size = entry.uiSize;
    pStat->comp_size = entry.uiCompressedSize;
    pStat->crc = entry.uiCrc;
    if (entry.uiAesStrength)
    {
        // For AES the method reported is the real one from the AES field, and strengths 1, 2 and 3
        // map to the consecutive constants for 128, 192 and 256 bits.
        pStat->comp_method = entry.uiAesMethod;
        pStat->encryption_method = static_cast<zip_uint16_t>(ZIP_EM_AES_128 + entry.uiAesStrength - 1);
    }
    else
    {
        pStat->comp_method = entry.uiMethod;
        // Bit 0 marks an encrypted entry; bit 6 marks strong encryption, which is reported as
        // unknown instead of as the traditional scheme.
        if (!(entry.uiFlags & 0x0001)) pStat->encryption_method = ZIP_EM_NONE;
        else pStat->encryption_method = (entry.uiFlags & 0x0040) ? ZIP_EM_UNKNOWN : ZIP_EM_TRAD_PKWARE;
    }
}

// Returns where the entry's stored bytes begin. If pLocalExtra is given, it receives the local
// header's extra fields without those IsMadeByWriter names.
uint64_t WQZipDirectory::DataOffset(zip_source_t* pSource, size_t uiIndex, std::string* pLocalExtra) const
{
    const Entry& entry = m_aEntries[uiIndex];
    unsigned char aHeader[LOCAL_SIZE];
    // ReadRecords has ensured that the offset does not exceed the directory's, so the difference
    // cannot wrap.
    if (m_uiDirectoryOffset - entry.uiLocalOffset < LOCAL_SIZE) Inconsistent();
    WQZipReadSourceAt(pSource, entry.uiLocalOffset, aHeader, sizeof aHeader);
    if (Get32(aHeader) != LOCAL_SIGNATURE) Inconsistent();
    // The lengths come from the local header, as its extra fields may differ from those in the
    // directory. A header at 0 with a 5-byte name and 28 bytes of extra fields puts the data at 30
    // + 5 + 28 = 63.
    const size_t uiNameLength = Get16(aHeader + 26);
    const size_t uiExtraLength = Get16(aHeader + 28);
    const uint64_t uiData = entry.uiLocalOffset + LOCAL_SIZE + uiNameLength + uiExtraLength;
    // The stored bytes lie before the directory.
    if (uiData > m_uiDirectoryOffset || entry.uiCompressedSize > m_uiDirectoryOffset - uiData) Inconsistent();
    if (pLocalExtra)
    {
        // Cleared first, so an entry without extra fields does not leave the caller with an
        // earlier entry's.
        pLocalExtra->clear();
        if (uiExtraLength == 0) return uiData;
        std::vector<unsigned char> aExtra(uiExtraLength);
        WQZipReadSourceAt(pSource, entry.uiLocalOffset + LOCAL_SIZE + uiNameLength, aExtra.data(), uiExtraLength);
        ForEachField(aExtra.data(), uiExtraLength, [&](uint16_t uiTag, const unsigned char* pField, size_t uiLength) {
            if (pField + uiLength > aExtra.data() + uiExtraLength)
                Refuse("an extra field of the local header of " +
                       EntryNamed(uiIndex, reinterpret_cast<const unsigned char*>(m_sNames.data() + entry.uiNameOffset),
                                  entry.uiNameLength) + " runs past it");
            if (!IsMadeByWriter(uiTag)) pLocalExtra->append(reinterpret_cast<const char*>(pField - 4), uiLength + 4);
        });
    }
    return uiData;
}

// Needs a directory read with bKeep set, since m_aKept is empty otherwise. The bytes are not
// NUL-terminated: their length is in the Kept record, and they last until the next Read.
const unsigned char* WQZipDirectory::CarriedExtra(size_t uiIndex) const
{
    return reinterpret_cast<const unsigned char*>(m_sCarried.data()) + m_aKept[uiIndex].uiCarriedOffset;
}

// ReadRecords stores the comment right after the carried fields, so skipping their length leads to
// it; the same conditions apply as for CarriedExtra.
const unsigned char* WQZipDirectory::Comment(size_t uiIndex) const
{
    return CarriedExtra(uiIndex) + m_aKept[uiIndex].uiCarriedExtraLength;
}
