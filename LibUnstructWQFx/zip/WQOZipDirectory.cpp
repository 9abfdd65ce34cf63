#include "WQOZipDirectory.h"

#include <algorithm>
#include <cstring>

#include "WQOZipException.h"
#include "WQOZipPendingStore.h"

namespace {

const uint32_t EOCD_SIGNATURE = 0x06054b50;
const uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064b50;
const uint32_t ZIP64_EOCD_SIGNATURE = 0x06064b50;
const uint32_t CENTRAL_SIGNATURE = 0x02014b50;
const uint32_t LOCAL_SIGNATURE = 0x04034b50;
const size_t EOCD_SIZE = 22;
const size_t ZIP64_LOCATOR_SIZE = 20;
const size_t ZIP64_EOCD_SIZE = 56;
const size_t CENTRAL_SIZE = 46;
const size_t LOCAL_SIZE = 30;
const size_t MAX_COMMENT = 65535;
const uint16_t AES_METHOD = 99;
const size_t READ_PIECE = 4 * 1024 * 1024;

uint16_t Get16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Get32(const unsigned char* p)
{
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

const uint64_t FREE_SLOT = UINT64_MAX;

// The central directory a piece at a time: a large one is never held whole.
class DirectoryStream
{
public:
    DirectoryStream(zip_source_t* pSource, uint64_t uiOffset, uint64_t uiSize)
        : m_pSource(pSource), m_uiNext(uiOffset), m_uiEnd(uiOffset + uiSize)
    {
    }

    // The next uiLength bytes, which stay valid until the next call.
    const unsigned char* Take(size_t uiLength)
    {
        if (m_aBuffer.size() - m_uiPos < uiLength)
        {
            m_aBuffer.erase(m_aBuffer.begin(), m_aBuffer.begin() + static_cast<std::ptrdiff_t>(m_uiPos));
            m_uiPos = 0;
            const size_t uiNeeded = uiLength - m_aBuffer.size();
            if (uiNeeded > m_uiEnd - m_uiNext) Inconsistent();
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

void WQZipReadSourceAt(zip_source_t* pSource, uint64_t uiOffset, void* pData, size_t uiLength)
{
    if (uiLength == 0) return;
    if (uiOffset > static_cast<uint64_t>(INT64_MAX) || zip_source_seek(pSource, static_cast<zip_int64_t>(uiOffset), SEEK_SET) < 0)
        throw WQZipException(WQZipErrorText(zip_source_error(pSource)));
    for (size_t uiDone = 0; uiDone < uiLength;)
    {
        const zip_int64_t iRead = zip_source_read(pSource, static_cast<unsigned char*>(pData) + uiDone, uiLength - uiDone);
        if (iRead < 0) throw WQZipException(WQZipErrorText(zip_source_error(pSource)));
        if (iRead == 0) WQZipThrowError(ZIP_ER_EOF);
        uiDone += static_cast<size_t>(iRead);
    }
}

void WQZipDirectory::Read(zip_source_t* pSource)
{
    m_aEntries.clear();
    m_sNames.clear();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(pSource, &st) < 0) throw WQZipException(WQZipErrorText(zip_source_error(pSource)));
    if (!(st.valid & ZIP_STAT_SIZE)) WQZipThrowError(ZIP_ER_SEEK);
    const uint64_t uiFileSize = st.size;
    if (uiFileSize < EOCD_SIZE) WQZipThrowError(ZIP_ER_NOZIP);

    // The end record: the last one whose comment ends the file, else the last whose comment fits
    // in it (a comment may itself hold the record's signature).
    const size_t uiTail = static_cast<size_t>(std::min<uint64_t>(uiFileSize, EOCD_SIZE + MAX_COMMENT + ZIP64_LOCATOR_SIZE));
    const uint64_t uiTailAt = uiFileSize - uiTail;
    std::vector<unsigned char> aTail(uiTail);
    WQZipReadSourceAt(pSource, uiTailAt, aTail.data(), uiTail);
    size_t uiEocd = uiTail;
    for (bool bExact : {true, false})
    {
        for (size_t i = uiTail - EOCD_SIZE + 1; uiEocd == uiTail && i-- > 0;)
        {
            if (Get32(&aTail[i]) != EOCD_SIGNATURE) continue;
            const size_t uiEnd = i + EOCD_SIZE + Get16(&aTail[i + 20]);
            if (bExact ? uiEnd == uiTail : uiEnd <= uiTail) uiEocd = i;
        }
        if (uiEocd != uiTail) break;
    }
    if (uiEocd == uiTail) WQZipThrowError(ZIP_ER_NOZIP);
    const unsigned char* pEocd = &aTail[uiEocd];
    if (Get16(pEocd + 4) != 0 || Get16(pEocd + 6) != 0 || Get16(pEocd + 8) != Get16(pEocd + 10))
        WQZipThrowError(ZIP_ER_MULTIDISK);
    uint64_t uiCount = Get16(pEocd + 10);
    uint64_t uiDirectorySize = Get32(pEocd + 12);
    uint64_t uiDirectoryOffset = Get32(pEocd + 16);
    uint64_t uiDirectoryEnd = uiTailAt + uiEocd;

    if (uiEocd >= ZIP64_LOCATOR_SIZE && Get32(pEocd - ZIP64_LOCATOR_SIZE) == ZIP64_LOCATOR_SIGNATURE)
    {
        const uint64_t uiAt = Get64(pEocd - ZIP64_LOCATOR_SIZE + 8);
        if (uiAt > uiDirectoryEnd || uiDirectoryEnd - uiAt < ZIP64_EOCD_SIZE) Inconsistent();
        unsigned char aZip64[ZIP64_EOCD_SIZE];
        WQZipReadSourceAt(pSource, uiAt, aZip64, sizeof aZip64);
        if (Get32(aZip64) != ZIP64_EOCD_SIGNATURE) Inconsistent();
        if (Get32(aZip64 + 16) != 0 || Get32(aZip64 + 20) != 0 || Get64(aZip64 + 24) != Get64(aZip64 + 32))
            WQZipThrowError(ZIP_ER_MULTIDISK);
        uiCount = Get64(aZip64 + 32);
        uiDirectorySize = Get64(aZip64 + 40);
        uiDirectoryOffset = Get64(aZip64 + 48);
        uiDirectoryEnd = uiAt;
    }
    if (uiDirectoryOffset > uiDirectoryEnd || uiDirectorySize > uiDirectoryEnd - uiDirectoryOffset) Inconsistent();
    if (uiCount > uiDirectorySize / CENTRAL_SIZE || uiCount >= UINT32_MAX) Inconsistent();

    m_aEntries.reserve(static_cast<size_t>(uiCount));
    // The names take at most what the directory holds beyond its fixed headers.
    m_sNames.reserve(static_cast<size_t>(uiDirectorySize - uiCount * CENTRAL_SIZE + uiCount));
    DirectoryStream stream(pSource, uiDirectoryOffset, uiDirectorySize);
    for (uint64_t n = 0; n < uiCount; ++n)
    {
        const unsigned char* p = stream.Take(CENTRAL_SIZE);
        if (Get32(p) != CENTRAL_SIGNATURE) Inconsistent();
        Entry entry{};
        entry.uiFlags = Get16(p + 8);
        entry.uiMethod = Get16(p + 10);
        entry.uiCrc = Get32(p + 16);
        entry.uiCompressedSize = Get32(p + 20);
        entry.uiSize = Get32(p + 24);
        const size_t uiNameLength = Get16(p + 28);
        const size_t uiExtraLength = Get16(p + 30);
        const size_t uiCommentLength = Get16(p + 32);
        entry.uiLocalOffset = Get32(p + 42);
        const bool bWideSize = entry.uiSize == 0xFFFFFFFFu;
        const bool bWideCompressed = entry.uiCompressedSize == 0xFFFFFFFFu;
        const bool bWideOffset = entry.uiLocalOffset == 0xFFFFFFFFu;

        const unsigned char* pVariable = stream.Take(uiNameLength + uiExtraLength + uiCommentLength);
        if (m_sNames.size() + uiNameLength + 1 > UINT32_MAX) Inconsistent();
        entry.uiNameOffset = static_cast<uint32_t>(m_sNames.size());
        entry.uiNameLength = static_cast<uint16_t>(uiNameLength);
        m_sNames.append(reinterpret_cast<const char*>(pVariable), uiNameLength);
        m_sNames.push_back('\0');

        const unsigned char* pExtra = pVariable + uiNameLength;
        for (size_t i = 0; i + 4 <= uiExtraLength;)
        {
            const uint16_t uiTag = Get16(pExtra + i);
            const size_t uiLength = Get16(pExtra + i + 2);
            const unsigned char* pField = pExtra + i + 4;
            if (i + 4 + uiLength > uiExtraLength) break;
            if (uiTag == 0x0001)
            {
                size_t uiAt = 0;
                auto wide = [&](bool bWide, uint64_t* puiValue) {
                    if (!bWide) return;
                    if (uiAt + 8 > uiLength) Inconsistent();
                    *puiValue = Get64(pField + uiAt);
                    uiAt += 8;
                };
                wide(bWideSize, &entry.uiSize);
                wide(bWideCompressed, &entry.uiCompressedSize);
                wide(bWideOffset, &entry.uiLocalOffset);
            }
            else if (uiTag == 0x9901 && uiLength >= 7)
            {
                entry.uiAesStrength = pField[4];
                entry.uiAesMethod = Get16(pField + 5);
            }
            i += 4 + uiLength;
        }
        if (entry.uiMethod != AES_METHOD || entry.uiAesStrength < 1 || entry.uiAesStrength > 3)
        {
            entry.uiAesStrength = 0;
            entry.uiAesMethod = 0;
        }
        if (entry.uiLocalOffset > uiDirectoryOffset) Inconsistent();
        m_aEntries.push_back(entry);
    }
    m_uiDirectoryOffset = uiDirectoryOffset;
    RefuseSharedBytes();
    IndexNames();
}

// Records whose stored bytes overlap would let one stored byte stand for many entries, each of
// which then reads (and pays for) it in full: no writer makes them. An entry takes at least its
// local header and its stored bytes from its offset on.
void WQZipDirectory::RefuseSharedBytes() const
{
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
    if (bAscending)
    {
        for (size_t i = 1; i < m_aEntries.size(); ++i)
            if (endOf(m_aEntries[i - 1]) > m_aEntries[i].uiLocalOffset) refuse(i - 1, i);
        return;
    }
    std::vector<uint32_t> aOrder(m_aEntries.size());
    for (uint32_t i = 0; i < aOrder.size(); ++i) aOrder[i] = i;
    std::sort(aOrder.begin(), aOrder.end(),
              [&](uint32_t a, uint32_t b) { return m_aEntries[a].uiLocalOffset < m_aEntries[b].uiLocalOffset; });
    for (size_t i = 1; i < aOrder.size(); ++i)
        if (endOf(m_aEntries[aOrder[i - 1]]) > m_aEntries[aOrder[i]].uiLocalOffset) refuse(aOrder[i - 1], aOrder[i]);
}

void WQZipCheckDirectory(zip_source_t* pSource)
{
    zip_stat_t st;
    zip_stat_init(&st);
    // An empty source is a new archive, as the library takes it.
    if (zip_source_stat(pSource, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size == 0) return;
    if (zip_source_open(pSource) < 0) throw WQZipException(WQZipErrorText(zip_source_error(pSource)));
    try
    {
        WQZipDirectory().Read(pSource);
    }
    catch (...)
    {
        zip_source_close(pSource);
        throw;
    }
    zip_source_close(pSource);
}

// A slot holds an entry's index below and the upper half of its name's hash above, so that a
// look-up compares names only where the hashes agree.
void WQZipDirectory::IndexNames()
{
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

int64_t WQZipDirectory::Lookup(const char* pName, size_t uiLength, size_t* puiFree) const
{
    const uint64_t uiHash = HashName(pName, uiLength);
    const size_t uiMask = m_auiNameIndex.size() - 1;
    for (size_t i = static_cast<size_t>(uiHash) & uiMask;; i = (i + 1) & uiMask)
    {
        const uint64_t uiSlot = m_auiNameIndex[i];
        if (uiSlot == FREE_SLOT)
        {
            if (puiFree) *puiFree = i;
            return -1;
        }
        if ((uiSlot ^ uiHash) >> 32) continue;
        const Entry& entry = m_aEntries[uiSlot & 0xFFFFFFFFULL];
        if (entry.uiNameLength == uiLength && std::memcmp(m_sNames.data() + entry.uiNameOffset, pName, uiLength) == 0)
            return static_cast<int64_t>(uiSlot & 0xFFFFFFFFULL);
    }
}

int64_t WQZipDirectory::Find(const std::string& sName) const
{
    if (m_auiNameIndex.empty()) return -1;
    return Lookup(sName.data(), sName.size(), nullptr);
}

std::string WQZipDirectory::GetName(size_t uiIndex) const
{
    const Entry& entry = m_aEntries[uiIndex];
    return std::string(m_sNames.data() + entry.uiNameOffset, entry.uiNameLength);
}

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
        pStat->comp_method = entry.uiAesMethod;
        pStat->encryption_method = static_cast<zip_uint16_t>(ZIP_EM_AES_128 + entry.uiAesStrength - 1);
    }
    else
    {
        pStat->comp_method = entry.uiMethod;
        if (!(entry.uiFlags & 0x0001)) pStat->encryption_method = ZIP_EM_NONE;
        else pStat->encryption_method = (entry.uiFlags & 0x0040) ? ZIP_EM_UNKNOWN : ZIP_EM_TRAD_PKWARE;
    }
}

uint64_t WQZipDirectory::DataOffset(zip_source_t* pSource, size_t uiIndex) const
{
    const Entry& entry = m_aEntries[uiIndex];
    unsigned char aHeader[LOCAL_SIZE];
    if (m_uiDirectoryOffset - entry.uiLocalOffset < LOCAL_SIZE) Inconsistent();
    WQZipReadSourceAt(pSource, entry.uiLocalOffset, aHeader, sizeof aHeader);
    if (Get32(aHeader) != LOCAL_SIGNATURE) Inconsistent();
    const uint64_t uiData = entry.uiLocalOffset + LOCAL_SIZE + Get16(aHeader + 26) + Get16(aHeader + 28);
    // The stored bytes lie before the directory.
    if (uiData > m_uiDirectoryOffset || entry.uiCompressedSize > m_uiDirectoryOffset - uiData) Inconsistent();
    return uiData;
}
