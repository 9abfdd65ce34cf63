#pragma once

// Internal to the archive classes: the central directory of an existing archive, read straight
// from its source into a compact table. It is the one reader of an existing archive's directory,
// whatever the session does with it: the library only ever writes archives. Its own open would
// convert every entry's time stamp, a time-zone look-up each, and keep a large record per entry.
// Where readers part on a directory (which end record, what a record holds), this one refuses.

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
        bool bUtf8Name;         // by its flag or its Unicode path field
        uint32_t uiDosTime;     // date in the upper half
    };
    // What an append carries over besides, read only for one: a read needs none of it.
    struct Kept
    {
        uint16_t uiVersionMadeBy;
        uint16_t uiInternalAttributes;
        uint32_t uiExternalAttributes;
        // In the carried bytes: the record's extra fields that a writer copies (not those it makes
        // from the entry itself), then its comment.
        uint32_t uiCarriedOffset;
        uint16_t uiCarriedExtraLength;
        uint16_t uiCommentLength;
    };

    // Extra fields the library writes from what it knows of an entry, and refuses to be given:
    // Zip64 sizes, WinZip AES, Unicode path and comment.
    static bool IsMadeByWriter(uint16_t uiTag);

    // Reads the directory of the open source; throws WQZipException with the library's words
    // for an archive it would not open either. bKeep: also what an append carries over.
    void Read(zip_source_t* pSource, bool bKeep);

    size_t GetCount() const { return m_aEntries.size(); }
    const Entry& At(size_t uiIndex) const { return m_aEntries[uiIndex]; }
    // Only of a directory read to keep.
    const Kept& KeptAt(size_t uiIndex) const { return m_aKept[uiIndex]; }
    std::string GetName(size_t uiIndex) const;
    // The same, ended by a NUL.
    const char* NameData(size_t uiIndex) const { return m_sNames.data() + m_aEntries[uiIndex].uiNameOffset; }
    // The first entry of exactly that stored name; -1 when none.
    int64_t Find(const std::string& sName) const;
    // As the library states it (name, sizes, CRC, methods); no time.
    void Stat(size_t uiIndex, zip_stat_t* pStat) const;
    // Where the entry's stored bytes begin, from its local header; with pLocalExtra, the extra
    // fields of that header a writer copies.
    uint64_t DataOffset(zip_source_t* pSource, size_t uiIndex, std::string* pLocalExtra = nullptr) const;
    const unsigned char* CarriedExtra(size_t uiIndex) const;
    const unsigned char* Comment(size_t uiIndex) const;
    // Calls field(tag, data, length) for each extra field of the block, which fits it.
    template <typename Field>
    static void ForEachField(const unsigned char* pExtra, size_t uiLength, Field field)
    {
        for (size_t i = 0; i + 4 <= uiLength;)
        {
            const size_t uiField = size_t(pExtra[i + 2]) | size_t(pExtra[i + 3]) << 8;
            field(static_cast<uint16_t>(pExtra[i] | pExtra[i + 1] << 8), pExtra + i + 4, uiField);
            i += 4 + uiField;
        }
    }

private:
    // Throws when two entries' stored bytes overlap.
    void RefuseSharedBytes() const;
    void IndexNames();
    // The entry of the name, or -1 and the free slot where it would go.
    int64_t Lookup(const char* pName, size_t uiLength, size_t* puiFree) const;

    // The end record that gives the directory, the one of the tail that does.
    struct End
    {
        uint64_t uiCount, uiSize, uiOffset;
    };
    static End ReadEnd(zip_source_t* pSource, const unsigned char* pEocd, uint64_t uiAt);
    void ReadRecords(zip_source_t* pSource, const End& end, bool bKeep);

    std::vector<Entry> m_aEntries;
    std::vector<Kept> m_aKept;  // empty unless read to keep
    std::string m_sNames;
    std::string m_sCarried;
    std::vector<uint64_t> m_auiNameIndex;  // open addressing, see IndexNames
    uint64_t m_uiDirectoryOffset = 0;      // entries' data lie before this
};

// The library's words for the error, leaving nothing held by it.
std::string WQZipErrorText(zip_error_t* pError);

// Reads exactly uiLength bytes at uiOffset of the open source; throws on a short or failed read.
void WQZipReadSourceAt(zip_source_t* pSource, uint64_t uiOffset, void* pData, size_t uiLength);
