// The *TEXTURES, *USER and *INTERNALSTRING blocks of the legacy result file.
#include "WQOWQFTextureBlock.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "rvkAssert.h"

namespace {

// Why the lines of an ASCII file cannot hold the text as it is (each line is read as the next
// block's header, a comment or nothing), or an empty text.
WQString AsciiTextRefusal(const WQString& sText)
{
    // The loop runs one step past the text and takes a line break there, so a last line without
    // its own break is checked too. For "ab\ncd" the length is 5: "ab" is checked at i = 2 and
    // "cd" at i = 5.
    const int n = sText.Length();
    int iStart = 0;
    for (int i = 0, iLine = 1; i <= n; ++i)
    {
        const char16_t c = i < n ? sText[i] : u'\n';
        if (c != u'\n')
        {
            // Control characters are looked for one at a time before their line is complete, so
            // such a character is reported ahead of a bad first character of the same line. A tab
            // may stay.
            if (c == u'\r' || (c < 0x20 && c != u'\t'))
                return WQString::Format("Line %d of the text holds the control character U+%04X, which an ASCII file "
                                        "cannot hold.", iLine, static_cast<unsigned>(c));
            continue;
        }
        // The text after its last line break is no line.
        if (i == n && i == iStart) break;
        // The line is cut without its break. "ab\n" gives "ab" at i = 2 and then stops at i = 3,
        // while an empty text stops at i = 0 and is accepted.
        const WQString sLine = sText.Mid(iStart, i - iStart);
        const WQString sWhere = WQString::Format("Line %d of the text ", iLine);
        // This test has to come before sLine[0] is read, which needs a line with at least one
        // character.
        if (sLine.IsBlank()) return sWhere + WQString(u"is blank, which an ASCII file skips.");
        const char16_t cFirst = sLine[0];
        if (cFirst == u'*') return sWhere + WQString(u"starts with '*', which an ASCII file reads as the next block.");
        if (cFirst == u'#' || cFirst == u'!' || cFirst == u';')
            return sWhere + WQString(u"starts with '") + WQString(cFirst) + WQString(u"', which an ASCII file reads as a comment.");
        // The limit counts encoded bytes, not characters, so a line with fewer characters than the
        // limit can still be too long.
        if (WQFEncodeText(sLine).size() > static_cast<size_t>(WQF_MAX_LINE_BYTES))
            return sWhere + WQString(u"takes more than the ") + WQString::FromInt(WQF_MAX_LINE_BYTES) +
                   WQString(u" bytes a line of an ASCII file holds.");
        iStart = i + 1;
        ++iLine;
    }
    // An empty result means that the text can be written; WriteBlockContent tests for just that.
    return WQString();
}

}  // namespace

//==================================================================================================
// WQFTextureBlock
//==================================================================================================

WQFTextureBlock::WQFTextureBlock(WQFParser* pParser, int iID)
    : WQFBlock(pParser, iID), m_sName(u""), m_iWidth(0), m_iHeight(0), m_iCategory(0)
{
    m_blockType = WQF_BLOCK_TEXTURES;
}

// The pixel buffer is left as it is and carries no length of its own. The size set here must fit
// the buffer given to SetPixels, because WriteBlockContent takes width x height x 3 bytes from it:
// 12 bytes for 2 x 2.
void WQFTextureBlock::SetSize(int iWidth, int iHeight)
{
    m_iWidth = iWidth;
    m_iHeight = iHeight;
}

// The product is formed in a long long and then cut to the largest int: 50000 x 50000 is
// 2500000000 pixels and is returned as 2147483647.
int WQFTextureBlock::GetNumItems()
{
    if (m_iWidth < 0 || m_iHeight < 0) return 0;
    return static_cast<int>(std::min<long long>(static_cast<long long>(m_iWidth) * m_iHeight, 0x7FFFFFFF));
}

// The result is limited to what an int can hold, since the data block calls take int sizes. At
// most 715827882 pixels pass, which makes 2147483646 bytes; 30000 x 30000 is 900000000 pixels and
// gives -1.
long long WQFTextureBlock::GetPixelBytes() const
{
    if (m_iWidth < 0 || m_iHeight < 0) return -1;
    // Two ints multiply within a long long; three times that product may not.
    const long long llPixels = static_cast<long long>(m_iWidth) * m_iHeight;
    return llPixels > 0x7FFFFFFF / 3 ? -1 : 3 * llPixels;
}

WQString WQFTextureBlock::GetDescription()
{
    return WQFBlock::GetDescription() + WQString::Format(u"\nName: %ls", m_sName.AsWideChar()) +
           WQString::Format("\nSize: %d x %d", m_iWidth, m_iHeight) +
           WQString::Format("\nCategory: %s (%d)", m_iCategory == 1 ? "Snapshot" : "Texture", m_iCategory);
}

// Reads the header and passes over the pixels, which ReadBlock fetches later from the position
// stored here. The header fields go through locals, so a header that breaks off leaves the members
// unchanged.
bool WQFTextureBlock::ParseBlock()
{
    if (!StoreDataPosition()) return false;
    if (m_pParser->IsAsciiFile()) return WQF_BLOCK_REPORT(WQString(u"ASCII version of Textures Block is not implemented yet."));

    // The counter starts before the size field is read because that size includes itself and the
    // data size. The skip further down depends on it.
    m_pParser->ResetByteCounter();
    int iSize = 0;
    int iDataSize = 0;
    int iWidth = 0;
    int iHeight = 0;
    int iCategory = 0;
    WQString sName;
    if (!m_pParser->ReadOneInt(&iSize) || !m_pParser->ReadOneInt(&iDataSize)) return false;
    // 96 bytes are the two sizes (8), the name (80), and the width and height (8).
    if (!ValidateHeaderSize(iSize, 96)) return false;
    if (!m_pParser->ReadC80AsString(&sName) || !m_pParser->ReadOneInt(&iWidth) || !m_pParser->ReadOneInt(&iHeight))
        return false;
    // The category is there only in a record that holds all of it.
    if (iSize >= 100 && !m_pParser->ReadOneInt(&iCategory)) return false;
    // Whatever the header holds beyond the known fields is passed over: with a size of 112, 100
    // bytes have been read and 12 are skipped.
    if (!m_pParser->SkipBytes(iSize - m_pParser->GetByteCounter())) return false;
    m_sName = sName;
    m_iWidth = iWidth;
    m_iHeight = iHeight;
    m_iCategory = iCategory;
    const long long llBytes = GetPixelBytes();
    if (llBytes < 0) return WQF_BLOCK_REPORT(WQString(u"Illegal texture size: ") + WQString::FromInt(iWidth) +
                                             WQString(u" x ") + WQString::FromInt(iHeight));
    // In a compressed file the stored size need not match the pixel count, so the comparison is
    // left to ReadBlock, which has the byte count from StartDataBlock.
    if (!m_pParser->IsCompressed() && llBytes != iDataSize)
        return WQF_BLOCK_REPORT(WQString(u"The data section does not hold the texture's pixels."));
    if (!SkipDataSection(iDataSize)) return false;
    m_bParsed = true;
    return true;
}

bool WQFTextureBlock::ReadBlock()
{
    if (m_bRead) return true;
    if (!SeekToDataPosition()) return false;
    if (!SkipHeader()) return WQF_BLOCK_REPORT(WQString(u"Error skipping header"));
    int iNumBytes = 0;
    if (!StartDataBlock(&iNumBytes)) return false;
    const long long llBytes = GetPixelBytes();
    // From here on the data block is open. A failure only clears bOK instead of returning, so that
    // the block is still finished below.
    bool bOK = llBytes == iNumBytes;
    if (!bOK) WQF_BLOCK_REPORT(WQString(u"The data section does not hold the texture's pixels."));
    if (bOK)
    {
        // The extra byte means that even a texture of no pixels gets a buffer, and
        // WriteBlockContent refuses a null one. With nothrow, a failed allocation arrives as null
        // and can be reported.
        m_pubPixels.reset(new (std::nothrow) unsigned char[static_cast<size_t>(llBytes) + 1]);
        if (!m_pubPixels) bOK = WQF_BLOCK_REPORT(WQString(u"Error allocating memory texture"));
    }
    // A failed read drops the buffer, so GetPixels gives null and not a half-filled image.
    if (bOK && llBytes > 0 && !m_pParser->ReadBytes(m_pubPixels.get(), static_cast<int>(llBytes)))
    {
        m_pubPixels.reset();
        bOK = WQF_BLOCK_REPORT(WQString(u"Error reading texture values"));
    }
    if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
    if (!bOK) return false;
    m_bRead = true;
    return true;
}

// The checks for file form, name, pixels and size all come before WriteBlockHeader, so a texture
// they refuse puts no header in the file.
bool WQFTextureBlock::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    if (m_pParser->IsAsciiFile()) return WQF_BLOCK_REPORT(WQString(u"Cannot write ascii texture values"));
    if (!CheckNameField(m_sName, u"%NAME")) return false;
    if (!m_pubPixels) return WQF_BLOCK_REPORT(WQString(u"No texture data available"));
    const long long llBytes = GetPixelBytes();
    if (llBytes < 0) return WQF_BLOCK_REPORT(WQString(u"Illegal texture size: ") + WQString::FromInt(m_iWidth) +
                                             WQString(u" x ") + WQString::FromInt(m_iHeight));
    if (!WriteBlockHeader()) return WQF_BLOCK_REPORT(WQString(u"Error writing the header"));
    // The pixels go out first and the header record is handed over last. The casts to int lose
    // nothing, as GetPixelBytes has already bounded the size.
    m_pParser->StartWriteDataBlock(static_cast<int>(llBytes));
    m_pParser->Write(m_pubPixels.get(), static_cast<int>(llBytes));
    WQFTextureBlockHeader header;
    header.szName.Set(m_sName);
    header.iWidth = m_iWidth;
    header.iHeight = m_iHeight;
    header.iCategory = m_iCategory;
    return WriteRecordDataAndEnd(&header, sizeof(header));
}

// Name, size and category stay. Clearing m_bRead is what makes the next ReadBlock load the pixels
// again instead of returning at once.
void WQFTextureBlock::FreeData()
{
    m_pubPixels.reset();
    m_bRead = false;
}

//==================================================================================================
// WQFUserBlock
//==================================================================================================

WQFUserBlock::WQFUserBlock(WQFParser* pParser, int iID) : WQFUnknownBlock(pParser, iID, WQF_BLOCK_USER)
{
    m_blockType = WQF_BLOCK_USER;
}

//==================================================================================================
// WQFInternalStringBlock
//==================================================================================================

WQFInternalStringBlock::WQFInternalStringBlock(WQFParser* pParser, int iID) : WQFBlock(pParser, iID), m_sText(u"")
{
    m_blockType = WQF_BLOCK_INTERNALSTRING;
}

WQString WQFInternalStringBlock::GetDescription()
{
    return WQFBlock::GetDescription() + WQString(u"\n") + m_sText;
}

bool WQFInternalStringBlock::ParseBlock()
{
    if (!StoreDataPosition()) return false;
    if (!m_pParser->IsAsciiFile())
    {
        int iSize = 0;
        int iDataSize = 0;
        if (!m_pParser->ReadOneInt(&iSize) || !m_pParser->ReadOneInt(&iDataSize)) return false;
        // The smallest header is just the two ints read above, 8 bytes, so the skip that follows
        // cannot become negative.
        if (!ValidateHeaderSize(iSize, 8)) return false;
        if (!m_pParser->SkipBytes(iSize - 8)) return false;
        if (!SkipDataSection(iDataSize)) return false;
        m_bParsed = true;
        return true;
    }
    WQString sLine;
    // The text is only passed over here. Reading before testing lets a block without text end at
    // its very first line.
    do
    {
        if (!m_pParser->ReadLine(&sLine)) return false;
    } while (!EndsBlock(sLine));
    m_bParsed = true;
    return true;
}

bool WQFInternalStringBlock::ReadBlock()
{
    if (m_bRead) return true;
    if (!SeekToDataPosition()) return false;
    if (m_pParser->IsAsciiFile())
    {
        // Every line is text, one that starts with '%' too, and an empty text is no error.
        WQFText sText;
        WQString sLine;
        for (;;)
        {
            if (!m_pParser->ReadLine(&sLine)) return false;
            if (EndsBlock(sLine)) break;
            sText += sLine;
        }
        // The member changes only after the last line has been read, so a read that fails midway
        // keeps the previous text.
        m_sText = sText.Get();
        m_bRead = true;
        return true;
    }
    if (!SkipHeader()) return WQF_BLOCK_REPORT(WQString(u"Error skipping header"));
    int iNumBytes = 0;
    if (!StartDataBlock(&iNumBytes)) return false;
    // One zero byte more than the data keeps the bytes terminated for DecodeText: 5 bytes of text
    // take 6, and an empty text is a single zero.
    std::vector<char> aszText(static_cast<size_t>(iNumBytes) + 1, '\0');
    m_pParser->NoteTextPlace();
    const bool bOK = iNumBytes == 0 || m_pParser->ReadBytes(reinterpret_cast<unsigned char*>(aszText.data()), iNumBytes);
    if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
    if (!bOK) return false;
    m_sText = m_pParser->DecodeText(aszText.data());
    // An empty text is kept as an empty string, as in the constructor, and not as a null one.
    if (m_sText.IsNull()) m_sText = WQString(u"");
    m_bRead = true;
    return true;
}

bool WQFInternalStringBlock::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    if (m_pParser->IsAsciiFile())
    {
        // The text is checked before the header is written, so a refused text leaves no started
        // block behind. The binary form stores bytes under a count and needs no such check.
        const WQString sRefusal = AsciiTextRefusal(m_sText);
        if (!sRefusal.IsEmpty()) return WQF_BLOCK_REPORT(sRefusal);
    }
    if (!WriteBlockHeader()) return WQF_BLOCK_REPORT(WQString(u"Error writing the header"));
    if (!m_pParser->IsAsciiFile())
    {
        const std::string sBytes = WQFEncodeText(m_sText);
        if (sBytes.size() > 0x7FFFFFFF) return WQF_BLOCK_REPORT(WQString(u"Text too long for one block"));
        const int iNumBytes = static_cast<int>(sBytes.size());
        m_pParser->StartWriteDataBlock(iNumBytes);
        m_pParser->Write(reinterpret_cast<const unsigned char*>(sBytes.data()), iNumBytes);
        // The record is the pair of ints that ParseBlock reads first; 8 is the record's own size.
        int aiRecord[2] = {8, 0};
        return WriteRecordDataAndEnd(aiRecord, sizeof(aiRecord));
    }
    // The line write adds the last line break of the text, so the text reads back as it was.
    WQString sText = m_sText;
    // Removing one break is enough: a text ending in two, such as "a\n\n", has a blank second line
    // and was refused above. An empty text writes no line at all.
    if (!sText.IsEmpty() && sText[sText.Length() - 1] == u'\n') sText.Truncate(sText.Length() - 1);
    if (!sText.IsEmpty() && !m_pParser->WriteLine(sText)) return false;
    return WriteBlockEnd();
}
