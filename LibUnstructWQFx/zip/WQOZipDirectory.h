#pragma once

// Internal to the archive classes: the central directory of an archive opened for reading only,
// read straight from its source into a compact table. The library's own open converts every
// entry's time stamp, a time-zone look-up each, and keeps a large record per entry; a reader of
// an archive of a million entries needs neither.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <zip.h>

class WQZipDirectory
{
public:
    struct Entry
    {
        uint64_t uiLocalOffset;
        uint64_t uiCompressedSize;
        uint64_t uiSize;
        uint32_t uiCrc;
        uint32_t uiNameOffset;  // in the names, raw bytes as stored
        uint16_t uiNameLength;
        uint16_t uiMethod;      // as stored: 99 for WinZip AES
        uint16_t uiFlags;
        uint16_t uiAesMethod;   // the method under WinZip AES
        uint8_t uiAesStrength;  // 1, 2 or 3 under WinZip AES, else 0
    };

    // Reads the directory of the open source; throws WQZipException with the library's words
    // for an archive it would not open either.
    void Read(zip_source_t* pSource);

    size_t GetCount() const { return m_aEntries.size(); }
    const Entry& At(size_t uiIndex) const { return m_aEntries[uiIndex]; }
    std::string GetName(size_t uiIndex) const;
    // The first entry of exactly that stored name; -1 when none.
    int64_t Find(const std::string& sName) const;
    // As the library states it (name, sizes, CRC, methods); no time.
    void Stat(size_t uiIndex, zip_stat_t* pStat) const;
    // Where the entry's stored bytes begin, from its local header.
    uint64_t DataOffset(zip_source_t* pSource, size_t uiIndex) const;

private:
    // Throws when two entries' stored bytes overlap.
    void RefuseSharedBytes() const;
    void IndexNames();
    // The entry of the name, or -1 and the free slot where it would go.
    int64_t Lookup(const char* pName, size_t uiLength, size_t* puiFree) const;

    std::vector<Entry> m_aEntries;
    std::string m_sNames;
    std::vector<uint64_t> m_auiNameIndex;  // open addressing, see IndexNames
    uint64_t m_uiDirectoryOffset = 0;      // entries' data lie before this
};

// Reads the directory of a source the library is to open (an append, an archive in memory) as a
// reader reads it, so that both refuse the same archives; throws as Read does. The source is
// left closed; an empty one is taken as a new archive.
void WQZipCheckDirectory(zip_source_t* pSource);

// The library's words for the error, leaving nothing held by it.
std::string WQZipErrorText(zip_error_t* pError);

// Reads exactly uiLength bytes at uiOffset of the open source; throws on a short or failed read.
void WQZipReadSourceAt(zip_source_t* pSource, uint64_t uiOffset, void* pData, size_t uiLength);
