// Input and output primitives of the legacy result-file parser: lines, values, positions and the
// data-block buffer that holds one block's data section.
#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <new>
#include <string>

#include "WQOCompress.h"
#include "WQOFile.h"
#include "WQOLinAlgebra.h"
#include "WQOWQFBlockDB.h"
#include "WQOWQFBlocks.h"
#include "WQOWQFParser.h"
#include "rvkAssert.h"

namespace {

// A read buffer up to this size is kept for the next data section: fresh pages cost more than
// the copy itself.
constexpr int KEEP_READ_BUFFER_SIZE = 64 << 20;

// Sizes the buffer to n bytes, reusing its storage when it is large enough.
void SizeBuffer(WQUbyteArray* paubBuffer, int n)
{
    // The test uses the allocated capacity and not the item count, so a buffer that
    // FinishReadDataBlock emptied with SetNumItems(0) is still reused for the next section.
    if (paubBuffer->GetNumAllocated() >= n)
        paubBuffer->SetNumItems(n);
    else
        paubBuffer->Allocate(n, -1, true);
}

WQString Decimal(long long llValue)
{
    return WQString(std::to_string(llValue).c_str());
}

inline void SwapInPlace(void* pData, int iNumValues)
{
    // Working on bytes lets ints and floats share this routine. Each value must be 4 bytes wide:
    // 01 02 03 04 becomes 04 03 02 01.
    unsigned char* p = static_cast<unsigned char*>(pData);
    for (int i = 0; i < iNumValues; ++i, p += 4)
    {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
}

// A carriage return that ends a line (before its line feed, or where the read stopped) is white
// space. Dropping it here makes a line of a file written with CR LF ends read exactly as the same
// line with LF alone, for every reader: a word made of the CR alone would otherwise come out of
// the word loops as an extra value, and texts kept as read would hold it.
void DropCarriageReturn(char* szLine)
{
    // "abc\r\n" has n = 5, so the CR at index 3 becomes the line feed and the text ends after it
    // as "abc\n". A CR elsewhere in the line is left alone.
    const size_t n = std::strlen(szLine);
    if (n >= 2 && szLine[n - 2] == '\r' && szLine[n - 1] == '\n')
    {
        szLine[n - 2] = '\n';
        szLine[n - 1] = '\0';
    }
    else if (n >= 1 && szLine[n - 1] == '\r')
    {
        szLine[n - 1] = '\0';
    }
}

}  // namespace

//--------------------------------------------------------------------------------------------------
// Lines

bool WQFParser::ReadLine(WQString* psString)
{
    RVK_ASSERT(psString);
    // A line that was put back is delivered once more from m_sLine. The line number stays as it
    // is, because the line was counted when it was first read.
    if (m_bLineUnread)
    {
        m_bLineUnread = false;
        *psString = m_sLine.IsNull() ? WQString(u"") : m_sLine;
        return true;
    }
    if (!m_pInFile)
    {
        *psString = m_sLine.IsNull() ? WQString(u"") : m_sLine;
        return true;
    }
    // Room for the longest line the format holds, its CR LF and the terminating zero: a read that
    // fills it without reaching a line feed met a longer line.
    char szBuffer[WQF_MAX_LINE_BYTES + 3];
    for (;;)
    {
        // Tells a read that filled the buffer from one that met a zero byte.
        szBuffer[sizeof(szBuffer) - 1] = '\1';
        if (!std::fgets(szBuffer, sizeof(szBuffer), m_pInFile))
        {
            ReportRepairedTexts();
            m_sLine = WQString(u"");
            *psString = m_sLine;
            // The end of the file counts as success with an empty string. Blank lines are skipped
            // further down, so an empty result from a read of the file tells the caller that no
            // content is left.
            if (std::feof(m_pInFile)) return true;
            LogReadFailure(WQString(u"Error reading line from ASCII WQF"));
            return false;
        }
        // Blank and comment lines are counted too, so the number in a message is the line's real
        // place in the file.
        ++m_iLineNumber;
        // A line of a keyword starts the next block: the texts of the last one are reported.
        if (szBuffer[0] == '*') ReportRepairedTexts();
        // This must be worked out before the CR is dropped. With a limit of 10 the buffer has 13
        // bytes, and a full line with CR LF ends with its line feed at index 11. Dropping the CR
        // moves the line feed to index 10, and the legal line would then look like a filled buffer
        // without an end.
        const bool bFilled = szBuffer[sizeof(szBuffer) - 1] == '\0' && szBuffer[sizeof(szBuffer) - 2] != '\n';
        DropCarriageReturn(szBuffer);
        const size_t n = std::strlen(szBuffer);
        // The line feed does not count towards the limit. With a limit of 10, a line of 11 bytes
        // plus LF still fits the buffer and is not seen as filled, so only the length comparison
        // below refuses it.
        const bool bBreak = n > 0 && szBuffer[n - 1] == '\n';
        // Read on as the rest of the line, it would stand for another line of values.
        if ((bBreak ? n - 1 : n) > static_cast<size_t>(WQF_MAX_LINE_BYTES) || (bFilled && !std::feof(m_pInFile)))
        {
            m_sLine = WQString(u"");
            *psString = m_sLine;
            LogReadFailure(WQString(u"Line ") + WQString::FromInt(m_iLineNumber) +
                           WQString(u" is longer than the ") + WQString::FromInt(WQF_MAX_LINE_BYTES) +
                           WQString(u" bytes a line of an ASCII file may hold."));
            return false;
        }
        m_sLine = DecodeText(szBuffer);
        if (m_sLine.IsBlank()) continue;
        const char16_t c = m_sLine[0];
        // Only the first character decides. A line with a space before its '#' is returned as
        // content.
        if (c == u'#' || c == u'!' || c == u';') continue;
        break;
    }
    *psString = m_sLine;
    return true;
}

bool WQFParser::WriteLine(const WQString& sLine)
{
    RVK_ASSERT(m_pOutFile);
    // The limit on a line is in bytes, so the text is encoded first and counted in PutText
    // afterwards. A character that takes several bytes counts as several.
    return PutText(WQFEncodeText(sLine) + '\n', u"Error writing line to WQF file");
}

bool WQFParser::Write(const WQString& sText)
{
    RVK_ASSERT(m_pOutFile);
    if (sText.IsEmpty()) return true;
    return PutText(WQFEncodeText(sText), u"Error writing string to WQF file");
}

bool WQFParser::PutText(const std::string& sBytes, const char16_t* szError)
{
    if (sBytes.empty()) return true;
    // Counting is done on copies, which reach the members only after fwrite succeeded. A refused
    // or failed text therefore leaves the position in the output as it was.
    long long llLine = m_llOutputLine;
    long long llBytes = m_llLineBytes;
    if (!m_bBinary)
    {
        for (const char c : sBytes)
        {
            if (c == '\n')
            {
                ++llLine;
                // A line may be put together by several calls. With 3 bytes already on the line,
                // "ab\ncd" counts up to 5, starts again at 0 and leaves 2 for the next call to
                // continue from.
                llBytes = 0;
            }
            else if (++llBytes > WQF_MAX_LINE_BYTES)
            {
                // The reader would refuse the line: nothing of it is written.
                LogWriteFailure(WQString(u"Line ") + WQString(std::to_string(m_llOutputLine).c_str()) +
                                WQString(u" of the block would be longer than the ") +
                                WQString::FromInt(WQF_MAX_LINE_BYTES) +
                                WQString(u" bytes a line of an ASCII file may hold; it is not written."));
                return false;
            }
        }
    }
    if (std::fwrite(sBytes.data(), 1, sBytes.size(), m_pOutFile) != sBytes.size())
    {
        LogWriteFailure(WQString(szError));
        return false;
    }
    m_llOutputLine = llLine;
    m_llLineBytes = llBytes;
    return true;
}

void WQFParser::LogWriteFailure(const WQString& sMessage)
{
    // The first failure of a block is kept, as later ones are often only its consequence. All of
    // them go to the log.
    if (m_sBlockWriteFailure.IsEmpty()) m_sBlockWriteFailure = sMessage;
    WQF_LOG_ERROR(m_pLogger, (sMessage + m_sWritingBlock).ToRvkString());
}

bool WQFParser::WriteLineFormatted(const char* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    // The text is formatted in full before it is written, so the formatted variants pass the same
    // encoding and line limit as plain text.
    const WQString sText = WQString::FormatV(szFormat, args);
    va_end(args);
    return WriteLine(sText);
}

bool WQFParser::WriteFormatted(const char* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    const WQString sText = WQString::FormatV(szFormat, args);
    va_end(args);
    return Write(sText);
}

bool WQFParser::WriteLineFormatted(const char16_t* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    const WQString sText = WQString::FormatV(szFormat, args);
    va_end(args);
    return WriteLine(sText);
}

bool WQFParser::WriteFormatted(const char16_t* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    const WQString sText = WQString::FormatV(szFormat, args);
    va_end(args);
    return Write(sText);
}

//--------------------------------------------------------------------------------------------------
// Positions

bool WQFParser::GetFilePosition(WQFFilePosition* pPosition)
{
    // Without an input file or a target the call fails and leaves the line map untouched.
    if (!m_pInFile || !pPosition) return false;
    if (!WQGetFilePosition(m_pInFile, pPosition)) return false;
    // A text file's reading seeks back to positions taken here: their lines keep the numbering.
    if (!m_bBinary) m_lineAtPosition[*pPosition] = m_iLineNumber;
    return true;
}

int WQFParser::SetFilePosition(WQFFilePosition position)
{
    RVK_ASSERT(m_pInFile);
    // Another block's reading starts: what the last one repaired is reported before.
    ReportRepairedTexts();
    if (!m_bBinary)
    {
        // A line that was put back belongs to the place being left. If the flag stayed set, the
        // next ReadLine would return that line instead of the one at the new position.
        m_bLineUnread = false;
        // Only positions taken by GetFilePosition have a line number on record. After a jump to
        // any other position the numbering continues from the current value.
        const auto it = m_lineAtPosition.find(position);
        if (it != m_lineAtPosition.end()) m_iLineNumber = it->second;
    }
    // The result follows the convention of fseek, 0 for success and -1 for failure, unlike the
    // bool of the neighbouring methods.
    return WQSetFilePosition(m_pInFile, position) ? 0 : -1;
}

std::int64_t WQFParser::GetRemainingInputSize()
{
    if (!m_pInFile) return 0;
    WQFFilePosition position = 0;
    if (!WQGetFilePosition(m_pInFile, &position)) return 0;
    // A position past the end gives 0 and not a negative size. LoadDataSection compares a
    // section's claimed size with this value before it allocates.
    return std::max<std::int64_t>(0, WQGetFileLength(m_pInFile) - position);
}

std::int64_t WQFParser::GetInputSize()
{
    return m_pInFile ? WQGetFileLength(m_pInFile) : 0;
}

long long WQFParser::GetRangeIDBudget()
{
    // The allowance grows with the file, and the minimum keeps small files usable. Without an
    // input file the size is 0 and the minimum applies.
    return std::max<long long>(WQF_RANGE_ID_MINIMUM, WQF_RANGE_IDS_PER_BYTE * GetInputSize());
}

long long WQFParser::GetInflatedBytesBudget()
{
    // A bound that was set replaces the computed one completely, even when it is lower than the
    // minimum.
    if (m_llDecompressionBound > 0) return m_llDecompressionBound;
    return std::max<long long>(WQF_INFLATE_MINIMUM, WQF_INFLATE_FACTOR * GetInputSize());
}

long long WQFParser::GetInflatedSectionLimit()
{
    // One section gets only a share of the whole budget and never more than the largest size the
    // format allows, whichever is smaller.
    return std::min(GetInflatedBytesBudget() / WQF_INFLATE_SECTION_SHARE, WQF_MAX_SECTION_SIZE);
}

WQString WQFParser::DescribeDecompressionBound()
{
    WQString s = WQString(u"the decompression bound of ") + Decimal(GetInflatedBytesBudget()) + WQString(u" bytes");
    if (m_llDecompressionBound > 0)
        s += WQString(u", as set");
    else
        s += WQString(u" (") + Decimal(WQF_INFLATE_FACTOR) + WQString(u" times the size of the file, at least ") +
             Decimal(WQF_INFLATE_MINIMUM >> 20) + WQString(u" MiB)");
    return s + WQString(u". For a trusted file the bound can be raised with WQFParser::SetDecompressionBound.");
}

WQString WQFParser::CountInflatedSection(WQFFilePosition position, int iInflatedSize)
{
    if (iInflatedSize > GetInflatedSectionLimit())
        return WQString(u"The compressed data section decompresses to ") + WQString::FromInt(iInflatedSize) +
               WQString(u" bytes, more than the ") + Decimal(GetInflatedSectionLimit()) +
               WQString(u" bytes one section of the file may decompress to, 1/") + Decimal(WQF_INFLATE_SECTION_SHARE) +
               WQString(u" of ") + DescribeDecompressionBound();
    // The first pass and later reading keep separate ledgers, so a section parsed once and read
    // again later is not charged twice against the same budget.
    SectionLedger& ledger = m_bFirstPass ? m_parsedSections : m_readSections;
    const auto it = ledger.sizes.find(position);
    // A section already counted at this position is replaced, not added. With 60 bytes on the
    // ledger, 20 of them from here, the others make 40, and reading this section again does not
    // use up more budget.
    const long long llOthers = ledger.llBytes - (it == ledger.sizes.end() ? 0 : it->second);
    if (iInflatedSize > GetInflatedBytesBudget() - llOthers)
        return WQString(u"The compressed data sections of the file decompress to more than ") + DescribeDecompressionBound();
    // The section fits among the other sections but not together with the record memory. With a
    // budget of 100, 40 for the others and 35 for records, a section of 30 passes the test above
    // and fails here, as only 25 are left.
    if (iInflatedSize > GetInflatedBytesBudget() - llOthers - m_llRecordMemory)
        return WQString(u"The compressed data sections of the file, together with the records of its blocks at twice "
                        u"their memory, take more than ") +
               DescribeDecompressionBound();
    // The ledger changes only after every test has passed, so a refused section costs nothing. The
    // empty string returned below means accepted.
    ledger.sizes[position] = iInflatedSize;
    ledger.llBytes = llOthers + iInflatedSize;
    return WQString();
}

WQString WQFParser::CountRecordMemory(WQFFilePosition position, long long llBytes)
{
    // This is the counterpart of CountInflatedSection and draws on the same budget. A block whose
    // records are counted again at the same position replaces its earlier amount.
    const auto it = m_recordMemory.find(position);
    const long long llOthers = m_llRecordMemory - (it == m_recordMemory.end() ? 0 : it->second);
    const long long llSections = (m_bFirstPass ? m_parsedSections : m_readSections).llBytes;
    if (llBytes > GetInflatedBytesBudget() - llSections - llOthers)
        return WQString(u"The records of the compressed data sections of the file, at twice their memory together with "
                        u"what the sections decompress to, take more than ") +
               DescribeDecompressionBound();
    m_recordMemory[position] = llBytes;
    m_llRecordMemory = llOthers + llBytes;
    return WQString();
}

bool WQFParser::NamesOnlyBlocks(long long llFirst, long long llLast)
{
    // The bounds must fit an int because they are cast to int for the search below. This also
    // keeps the difference of the two from overflowing.
    if (llFirst > llLast || llFirst < INT_MIN || llLast > INT_MAX) return false;
    const int iNumBlocks = m_pBlockDB->GetTotalNumBlocks();
    // The range names llLast - llFirst + 1 IDs. For 5 to 9 that is five, so with four blocks in
    // total the answer is known without building the list.
    if (llLast - llFirst >= iNumBlocks) return false;
    // The sorted list is kept between calls and rebuilt only when the revision of the block
    // database has changed. Many ranges can then be tested at the cost of two binary searches
    // each.
    if (m_llBlockIDsRevision != m_pBlockDB->GetRevision())
    {
        m_aiBlockIDs.clear();
        m_aiBlockIDs.reserve(static_cast<size_t>(iNumBlocks));
        for (int t = 0; t < WQF_NUM_BLOCK_TYPES; ++t)
        {
            const WQFBlockType type = static_cast<WQFBlockType>(t);
            for (int i = 0, n = m_pBlockDB->GetNumBlocks(type); i < n; ++i)
                if (WQFBlock* pBlock = m_pBlockDB->GetBlockAt(type, i)) m_aiBlockIDs.push_back(pBlock->GetID());
        }
        std::sort(m_aiBlockIDs.begin(), m_aiBlockIDs.end());
        // Blocks of different types may share an ID. Left in, a duplicate would be counted twice
        // below and could hide a gap in the range.
        m_aiBlockIDs.erase(std::unique(m_aiBlockIDs.begin(), m_aiBlockIDs.end()), m_aiBlockIDs.end());
        m_llBlockIDsRevision = m_pBlockDB->GetRevision();
    }
    // The IDs are distinct: the range is covered when as many of them lie in it as it names.
    const auto itFirst = std::lower_bound(m_aiBlockIDs.begin(), m_aiBlockIDs.end(), static_cast<int>(llFirst));
    // With the IDs 1, 3, 4, 5, 9 the range 3 to 5 finds three entries for three numbers and is
    // covered. The range 3 to 6 also finds three, but needs four.
    const auto itEnd = std::upper_bound(itFirst, m_aiBlockIDs.end(), static_cast<int>(llLast));
    return itEnd - itFirst == llLast - llFirst + 1;
}

bool WQFParser::TakeRangeIDs(long long llCount)
{
    // Either the whole count is taken or nothing. With a budget of 100 and 90 taken, 10 more pass
    // and 11 are refused. A negative count is refused as well, since it would enlarge the budget.
    if (llCount < 0 || llCount > GetRangeIDBudget() - m_llRangeIDs) return false;
    m_llRangeIDs += llCount;
    return true;
}

void WQFParser::ReturnRangeIDs(long long llCount)
{
    // Returning more than was taken stops at 0, so the budget can never grow beyond its full size.
    m_llRangeIDs = std::max<long long>(0, m_llRangeIDs - llCount);
}

//--------------------------------------------------------------------------------------------------
// Values

bool WQFParser::ReadRaw(void* pData, int iNumBytes, bool* pEOF, const char16_t* szError)
{
    // While a section is open, values come from its buffer in memory, otherwise straight from the
    // file. The typed readers all go through here and need not know which of the two applies.
    if (m_bInDataBlock)
    {
        RVK_ASSERT(!pEOF);
        // The sum is formed in 64 bits, as position plus size could exceed an int. A read that
        // does not fit fails as a whole and does not move the position.
        if (iNumBytes < 0 || m_iDataBlockPos + static_cast<long long>(iNumBytes) > m_aubDataBlock.GetNumItems())
        {
            LogReadFailure(WQString(u"The data section ends before the values its block reads: ") +
                           WQString::FromInt(iNumBytes) + WQString(u" bytes at offset ") +
                           WQString::FromInt(m_iDataBlockPos) + WQString(u" of a section of ") +
                           WQString::FromInt(m_aubDataBlock.GetNumItems()) + WQString(u" bytes"));
            return false;
        }
        if (iNumBytes > 0) std::memcpy(pData, m_aubDataBlock.GetPtr() + m_iDataBlockPos, static_cast<size_t>(iNumBytes));
        m_iDataBlockPos += iNumBytes;
        m_llNumBytesRead += iNumBytes;
        return true;
    }
    if (pEOF) *pEOF = false;
    if (!m_pInFile || iNumBytes < 0)
    {
        LogReadFailure(WQString(szError));
        return false;
    }
    const size_t n = std::fread(pData, 1, static_cast<size_t>(iNumBytes), m_pInFile);
    if (n == static_cast<size_t>(iNumBytes) && iNumBytes > 0)
    {
        m_llNumBytesRead += iNumBytes;
        return true;
    }
    // The end of the file is a regular result only if the caller asked for it and not a single
    // byte was read. Two bytes of a 4-byte value are a failure, as is the end of the file for a
    // caller that passed no pEOF.
    if (n == 0 && pEOF && std::feof(m_pInFile))
    {
        *pEOF = true;
        return true;
    }
    LogReadFailure(WQString(szError));
    return false;
}

void WQFParser::LogReadFailure(const WQString& sMessage)
{
    // Concatenated: the block line may carry text of the file.
    WQF_LOG_ERROR(m_pLogger, (sMessage + m_sReadingBlock).ToRvkString());
}

bool WQFParser::ReadOneInt(int* piValue, bool* pEOF)
{
    RVK_ASSERT(piValue);
    int iValue = 0;
    bool bEOF = false;
    // The flag is handed on only if the caller wants it. A null pointer makes ReadRaw treat the
    // end of the file as an error.
    if (!ReadRaw(&iValue, 4, pEOF ? &bEOF : nullptr, u"Error reading one int from WQF file")) return false;
    if (pEOF) *pEOF = bEOF;
    // At the end of the file the call succeeds but *piValue keeps its old content, so the caller
    // must look at *pEOF before using the value.
    if (bEOF) return true;
    if (m_bSwapBytes) SwapInPlace(&iValue, 1);
    *piValue = iValue;
    return true;
}

bool WQFParser::ReadOneFloat(float* pfValue, bool* pEOF)
{
    RVK_ASSERT(pfValue);
    float fValue = 0.0f;
    bool bEOF = false;
    if (!ReadRaw(&fValue, 4, pEOF ? &bEOF : nullptr, u"Error reading one float value"))
    {
        if (pEOF) *pEOF = false;
        return false;
    }
    // bEOF can be set only when pEOF was given, so writing through pEOF is valid here.
    if (bEOF)
    {
        *pEOF = true;
        return true;
    }
    if (m_bSwapBytes) SwapInPlace(&fValue, 1);
    *pfValue = fValue;
    return true;
}

bool WQFParser::ReadOneVector(WQVector* pVec)
{
    RVK_ASSERT(pVec);
    float af[3];
    if (!ReadRaw(af, 12, nullptr, u"Error reading one vector from file")) return false;
    if (m_bSwapBytes) SwapInPlace(af, 3);
    pVec->Set(af[0], af[1], af[2]);
    return true;
}

bool WQFParser::ReadC80(char* pszText)
{
    RVK_ASSERT(pszText);
    // The place has to be noted before the read, which moves the position past the text.
    NoteTextPlace();
    // Exactly 80 bytes are copied and no terminating zero is added, so a caller that treats the
    // result as a C string needs an 81st byte of its own.
    return ReadRaw(pszText, 80, nullptr, u"Error reading C80 string from file");
}

bool WQFParser::ReadC80AsString(WQString* psText, bool* pEOF)
{
    RVK_ASSERT(psText);
    char szField[81];
    bool bEOF = false;
    NoteTextPlace();
    if (!ReadRaw(szField, 80, pEOF ? &bEOF : nullptr, u"Error reading C80 string from file"))
    {
        if (pEOF) *pEOF = false;
        return false;
    }
    if (bEOF)
    {
        *pEOF = true;
        return true;
    }
    // A text may use all 80 bytes without a zero. The extra byte ends it in that case, and shorter
    // texts end at their own zero.
    szField[80] = '\0';
    *psText = DecodeText(szField);
    if (psText->IsNull()) *psText = WQString(u"");
    return true;
}

WQString WQFParser::DecodeText(const char* szText)
{
    WQString sText(szText);
    // A null result for a non-empty text means the strict conversion failed. Only then is the text
    // decoded again with replacement characters, so valid texts take the short way.
    if (!sText.IsNull() || !szText || !*szText) return sText;

    size_t uiReplaced = 0;
    const std::u16string text = rvk::String::decodeUtf8Lenient(szText, std::strlen(szText), &uiReplaced);
    if (uiReplaced > 0)
    {
        // One warning per block: a small file may hold millions of such texts.
        if (m_llRepairedTexts++ == 0)
        {
            // The place is described in the terms the file offers: a line for ASCII, an offset
            // within an open section, or a byte position in the file. Only the first repaired text
            // of a block is recorded.
            if (!m_bBinary)
                m_sFirstRepairPlace = "in line " + std::to_string(m_iLineNumber);
            else if (m_bInDataBlock)
                m_sFirstRepairPlace = "at offset " + std::to_string(m_llTextPlace) + " of the data section at byte " +
                                      std::to_string(m_dataBlockPosition);
            else
                m_sFirstRepairPlace = "at byte " + std::to_string(m_llTextPlace);
        }
        m_ullRepairedSequences += uiReplaced;
    }
    return WQString(text.c_str());
}

void WQFParser::NoteTextPlace()
{
    if (m_bInDataBlock)
        m_llTextPlace = m_iDataBlockPos;
    else if (!GetFilePosition(&m_llTextPlace))
        m_llTextPlace = -1;
}

void WQFParser::ReportRepairedTexts()
{
    // Callers may report at every possible end of a block, since a call without repaired texts
    // does nothing.
    if (m_llRepairedTexts == 0) return;
    const rvk::String sPlace(m_sFirstRepairPlace.c_str());
    const rvk::String sTexts = m_llRepairedTexts == 1 ? rvk::String("text %1 is not valid UTF-8").arg(sPlace)
                                                      : rvk::String("%1 texts of a block are not valid UTF-8, the first %2")
                                                            .arg(m_llRepairedTexts)
                                                            .arg(sPlace);
    WQF_LOG_WARNING(m_pLogger, rvk::String("WQF file '%1': %2, %3 invalid sequence(s) read as U+FFFD.")
                                   .arg(m_sFileName.ToRvkString())
                                   .arg(sTexts)
                                   .arg(m_ullRepairedSequences));
    // Resetting the counters makes the next repaired text the first of a new block, with a place
    // and a warning of its own.
    m_llRepairedTexts = 0;
    m_ullRepairedSequences = 0;
    m_sFirstRepairPlace.clear();
}

bool WQFParser::ReadBytes(unsigned char* pubData, int iNumBytes)
{
    if (!pubData) return false;
    return ReadRaw(pubData, iNumBytes, nullptr, u"Error reading bytes from file");
}

bool WQFParser::ReadInts(int* piValues, int iNumValues)
{
    // No values is a success that does not touch the pointer, which may then be null. A negative
    // count fails.
    if (iNumValues < 1) return iNumValues == 0;
    RVK_ASSERT(piValues);
    // The byte count 4 * iNumValues must fit an int. 0x1FFFFFFF values make 0x7FFFFFFC bytes, and
    // one more would make 0x80000000 and overflow.
    if (iNumValues > 0x1FFFFFFF)
    {
        LogReadFailure(WQString(u"Error reading one int from WQF file: ") + WQString::FromInt(iNumValues) + WQString(u" values at once"));
        return false;
    }
    if (!ReadRaw(piValues, 4 * iNumValues, nullptr, u"Error reading one int from WQF file")) return false;
    if (m_bSwapBytes) SwapInPlace(piValues, iNumValues);
    return true;
}

bool WQFParser::ReadFloats(float* pfValues, int iNumValues)
{
    if (iNumValues < 1) return iNumValues == 0;
    RVK_ASSERT(pfValues);
    if (iNumValues > 0x1FFFFFFF)
    {
        LogReadFailure(WQString(u"Error reading one float value: ") + WQString::FromInt(iNumValues) + WQString(u" values at once"));
        return false;
    }
    if (!ReadRaw(pfValues, 4 * iNumValues, nullptr, u"Error reading one float value")) return false;
    if (m_bSwapBytes) SwapInPlace(pfValues, iNumValues);
    return true;
}

bool WQFParser::SkipBytes(int iNumBytes)
{
    // There is no skipping backwards: a negative count is accepted and leaves the position
    // unchanged.
    if (iNumBytes < 1) return true;
    if (m_bInDataBlock)
    {
        // Only moves the position; a read past the end fails later.
        m_iDataBlockPos = static_cast<int>(std::min<long long>(static_cast<long long>(m_iDataBlockPos) + iNumBytes,
                                                               m_aubDataBlock.GetNumItems()));
        return true;
    }
    return WQSeekFile(m_pInFile, iNumBytes);
}

bool WQFParser::WriteRaw(const void* pData, int iNumBytes, const char16_t* szError)
{
    RVK_ASSERT(m_pOutFile);
    // An open section collects the bytes in memory. The buffer does not grow here, so the size
    // given to StartWriteDataBlock must cover everything the block writes.
    if (m_bInDataBlock)
    {
        RVK_ASSERT(iNumBytes >= 0 && m_iDataBlockPos + static_cast<long long>(iNumBytes) <= m_aubDataBlock.GetNumItems());
        if (iNumBytes > 0) std::memcpy(m_aubDataBlock.GetPtr() + m_iDataBlockPos, pData, static_cast<size_t>(iNumBytes));
        m_iDataBlockPos += iNumBytes;
        return true;
    }
    if (iNumBytes < 1 || std::fwrite(pData, 1, static_cast<size_t>(iNumBytes), m_pOutFile) != static_cast<size_t>(iNumBytes))
    {
        LogWriteFailure(WQString(szError));
        return false;
    }
    return true;
}

bool WQFParser::Write(float fValue)
{
    return WriteRaw(&fValue, 4, u"Error writing one float to file");
}

bool WQFParser::Write(double dValue)
{
    return Write(static_cast<float>(dValue));
}

bool WQFParser::Write(int iValue)
{
    return WriteRaw(&iValue, 4, u"Error writing one int to file");
}

bool WQFParser::Write(const WQVector& vec)
{
    // Vectors are stored as three 4-byte floats whatever the precision of WQVector, matching the
    // 12 bytes ReadOneVector takes.
    const float af[3] = {static_cast<float>(vec.x), static_cast<float>(vec.y), static_cast<float>(vec.z)};
    return WriteRaw(af, 12, u"Error writing one float to file");
}

bool WQFParser::WriteC80(WQString sText)
{
    char szField[80];
    // Shorter texts are padded with zeros to the fixed 80 bytes, and longer ones are cut there. A
    // text of 80 bytes has no terminator, which ReadC80AsString allows for.
    std::memset(szField, 0, sizeof(szField));
    const std::string sBytes = WQFEncodeText(sText);
    std::memcpy(szField, sBytes.data(), std::min(sBytes.size(), sizeof(szField)));
    return WriteRaw(szField, 80, u"Error writing C80 string to file");
}

bool WQFParser::Write(const unsigned char* pubData, int iNumBytes)
{
    if (m_bInDataBlock && iNumBytes == 0) return true;
    return WriteRaw(pubData, iNumBytes, u"Error writing byte data to file");
}

bool WQFParser::WriteInts(const int* piValues, int iNumValues)
{
    if (iNumValues < 1) return iNumValues == 0;
    return WriteRaw(piValues, 4 * iNumValues, u"Error writing one int to file");
}

bool WQFParser::WriteFloats(const float* pfValues, int iNumValues)
{
    if (iNumValues < 1) return iNumValues == 0;
    return WriteRaw(pfValues, 4 * iNumValues, u"Error writing one float to file");
}

bool WQFParser::WriteVectors(const WQVector* pVectors, int iNumVectors)
{
    // Converting in chunks needs only a fixed buffer of 49152 bytes on the stack. 10000 vectors go
    // out in runs of 4096, 4096 and 1808.
    constexpr int CHUNK = 4096;
    float afChunk[3 * CHUNK];
    for (int iStart = 0; iStart < iNumVectors; iStart += CHUNK)
    {
        const int n = std::min(CHUNK, iNumVectors - iStart);
        for (int i = 0; i < n; ++i)
        {
            afChunk[3 * i] = static_cast<float>(pVectors[iStart + i].x);
            afChunk[3 * i + 1] = static_cast<float>(pVectors[iStart + i].y);
            afChunk[3 * i + 2] = static_cast<float>(pVectors[iStart + i].z);
        }
        if (!WriteFloats(afChunk, 3 * n)) return false;
    }
    return true;
}

//--------------------------------------------------------------------------------------------------
// Data-block buffer

int WQFParser::GetDataBlockRemaining() const
{
    // m_bReadingDataBlock has three states: 1 while a section is read, 0 while one is written and
    // 255 when there is none. Only the first has bytes left to read.
    if (!m_bInDataBlock || m_bReadingDataBlock != 1) return 0;
    return m_aubDataBlock.GetNumItems() - m_iDataBlockPos;
}

bool WQFParser::StartReadDataBlock(int iDataSize, int* piUncompressedSize, WQString* psRefusal)
{
    // ASCII files have no sections in memory. The call succeeds without doing anything, so blocks
    // can use the same sequence of calls for both kinds of file.
    if (!m_bBinary) return true;
    // A read that failed on its values left its block open; this block's section takes its place.
    CloseReadDataBlock();
    RVK_ASSERT(!InDataBlock());
    // Texts decoded from the section are placed by their offset from its start.
    if (!GetFilePosition(&m_dataBlockPosition)) m_dataBlockPosition = 0;
    WQString sRefusal;
    const bool bOK = LoadDataSection(iDataSize, piUncompressedSize, &sRefusal);
    if (bOK) return true;
    // Bytes of a failed load must not stay behind, as StartWriteDataBlock requires an empty
    // buffer.
    m_aubDataBlock.SetNumItems(0);
    // One message: the refusal, or the failure to read.
    if (sRefusal.IsEmpty())
        LogReadFailure(WQString(u"Error reading data section of a block into memory"));
    else if (psRefusal)
        *psRefusal = sRefusal;
    else
        WQF_LOG_ERROR(m_pLogger, sRefusal.ToRvkString());
    return false;
}

bool WQFParser::LoadDataSection(int iDataSize, int* piUncompressedSize, WQString* psRefusal)
{
    if (iDataSize < 0)
    {
        *psRefusal = WQString(u"Illegal data section size found.");
        return false;
    }
    // An empty section succeeds without being opened, and *piUncompressedSize is not set.
    // CloseReadDataBlock may still follow, because it acts only on an open section.
    if (iDataSize < 1) return true;
    // Never allocate for bytes the file does not hold.
    if (iDataSize > GetRemainingInputSize()) return false;

    int iUncompressed = iDataSize;
    // This is kept for the out-of-memory message. For a compressed section it becomes payload plus
    // decompressed size, as both are held at the same time.
    long long llWanted = iDataSize;
    try
    {
        if (!m_bCompressed)
        {
            SizeBuffer(&m_aubDataBlock, iDataSize);
            if (!ReadBytes(m_aubDataBlock.GetPtr(), iDataSize)) return false;
        }
        else
        {
            // Sections are known by the position of their size field, as the first pass counts them.
            WQFFilePosition position = 0;
            int iSizeField = 0;
            if (!GetFilePosition(&position) || !ReadOneInt(&iSizeField)) return false;
            // The data size includes the 4 bytes of the size field, so a section of 304 bytes has
            // a payload of 300.
            const int iPayload = iDataSize - 4;
            if (iPayload < 1) return false;
            // A negative size field marks a payload stored without compression, which
            // FinishWriteDataBlock does for small sections. It is read straight into the section
            // buffer.
            if (iSizeField < 0)
            {
                SizeBuffer(&m_aubDataBlock, iPayload);
                if (!ReadBytes(m_aubDataBlock.GetPtr(), iPayload)) return false;
                iUncompressed = iPayload;
            }
            else
            {
                *psRefusal = CountInflatedSection(position, iSizeField);
                // The size is counted before memory is allocated for it, so a section that claims
                // too much is refused at no cost.
                if (!psRefusal->IsEmpty()) return false;
                iUncompressed = iSizeField;
                llWanted = static_cast<long long>(iPayload) + iSizeField;
                WQUbyteArray aubPayload;
                aubPayload.Allocate(iPayload, -1, true);
                if (!ReadBytes(aubPayload.GetPtr(), iPayload) ||
                    !WQDecompressExact(aubPayload.GetPtr(), static_cast<unsigned>(iPayload), iSizeField, &m_aubDataBlock))
                    return false;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        m_aubDataBlock.Free();
        *psRefusal = WQString(u"Not enough memory for the data section: ") + Decimal(llWanted) +
                     WQString(u" bytes could not be allocated.");
        return false;
    }
    if (piUncompressedSize) *piUncompressedSize = iUncompressed;
    // The section is opened only now. Had the flag been set earlier, ReadOneInt and ReadBytes
    // above would have read from the buffer instead of the file.
    m_bInDataBlock = true;
    m_bReadingDataBlock = 1;
    m_iDataBlockPos = 0;
    return true;
}

void WQFParser::CloseReadDataBlock()
{
    // A section being written is left alone, so this can be called without knowing the current
    // state.
    if (m_bInDataBlock && m_bReadingDataBlock == 1) FinishReadDataBlock();
}

void WQFParser::FinishReadDataBlock()
{
    if (!m_bBinary) return;
    RVK_ASSERT(InDataBlock());
    RVK_ASSERT(m_bReadingDataBlock == 1);
    ReportRepairedTexts();
    m_bInDataBlock = false;
    if (m_aubDataBlock.GetNumAllocated() > KEEP_READ_BUFFER_SIZE)
        m_aubDataBlock.Free();
    else
        m_aubDataBlock.SetNumItems(0);
    m_iDataBlockPos = 0;
    m_bReadingDataBlock = 255;
}

void WQFParser::StartWriteDataBlock(int iExpectedSize)
{
    if (!m_bBinary) return;
    RVK_ASSERT(!InDataBlock());
    // The buffer is shared by both directions. The previous block must have been written or
    // discarded before the next one starts.
    RVK_ASSERT(m_aubDataBlock.GetNumItems() == 0);
    // The reading side's name for the size: one condition text for both directions.
    RVK_ASSERT_TEXT(iExpectedSize != -1, "iDataSize != -1");
    m_bInDataBlock = true;
    m_bReadingDataBlock = 0;
    m_iDataBlockPos = 0;
    if (iExpectedSize > 0) m_aubDataBlock.Allocate(iExpectedSize, -1, true);
}

bool WQFParser::FinishWriteDataBlock(int* piWrittenDataSize)
{
    RVK_ASSERT(piWrittenDataSize);
    RVK_ASSERT(m_bBinary);
    RVK_ASSERT(InDataBlock());
    RVK_ASSERT(m_bReadingDataBlock == 0);
    // Writing a section runs from StartWriteDataBlock through the values and this call to
    // WriteDataBlock. Closing it here keeps the bytes in the buffer but sends later writes to the
    // file, so a header with the size can go out first. The state stays 0, which WriteDataBlock
    // checks.
    m_bInDataBlock = false;
    m_iDataBlockPos = 0;
    // The length is the buffer's item count and not the position reached, so the expected size has
    // to be exactly what the block writes.
    const int n = m_aubDataBlock.GetNumItems();
    if (!m_bCompressed)
    {
        *piWrittenDataSize = n;
        return true;
    }
    if (n == 0)
    {
        // An empty section takes no bytes at all, as in an uncompressed file: a size field
        // without a payload is no data section a reader accepts.
        m_iUncompressedSize = 0;
        *piWrittenDataSize = 0;
        return true;
    }
    if (n < WQF_MIN_COMPRESS_SIZE)
    {
        // The payload stays as it is, and -1 in the size field tells LoadDataSection not to
        // decompress it.
        m_iUncompressedSize = -1;
    }
    else
    {
        // The stored size, with the size field in front, is an int of the format.
        constexpr long long llMaxStored = WQF_MAX_SECTION_SIZE - 4;
        // Compression can make data larger, so the first try allows a tenth more than the input:
        // about 1.1 million bytes for one million.
        unsigned uiCapacity = static_cast<unsigned>(
            std::min<long long>(static_cast<long long>(static_cast<float>(n) * 1.1f), llMaxStored));
        WQUbyteArray aubCompressed;
        aubCompressed.Allocate(static_cast<int>(uiCapacity), -1, true);
        bool bOutputFull = false;
        unsigned uiLen = uiCapacity;
        if (!WQCompressBuffer(aubCompressed.GetPtr(), &uiLen, m_aubDataBlock.GetPtr(), static_cast<unsigned>(n), &bOutputFull))
        {
            // Only a full output buffer is worth a second try. Any other error would come back
            // with a larger one.
            if (!bOutputFull)
            {
                LogWriteFailure(WQString(u"Error compressing block"));
                DiscardWriteDataBlock();
                return false;
            }
            // The second and last try allows four times the input, computed in 64 bits because 4 *
            // n can exceed an int. If the first try already had the largest size the format
            // allows, there is nothing left to enlarge.
            const long long llCapacity = std::min(4LL * n, llMaxStored);
            if (uiCapacity >= llCapacity)
            {
                LogWriteFailure(WQString(u"The compressed data section of ") + WQString::FromInt(n) +
                                WQString(u" bytes takes more than the ") + Decimal(llMaxStored) +
                                WQString(u" bytes a data section of the format can hold"));
                DiscardWriteDataBlock();
                return false;
            }
            uiCapacity = static_cast<unsigned>(llCapacity);
            aubCompressed.Allocate(static_cast<int>(uiCapacity), -1, true);
            uiLen = uiCapacity;
            if (!WQCompressBuffer(aubCompressed.GetPtr(), &uiLen, m_aubDataBlock.GetPtr(), static_cast<unsigned>(n)))
            {
                LogWriteFailure(WQString(u"Error compressing block after resize"));
                DiscardWriteDataBlock();
                return false;
            }
        }
        // The original size goes into the size field, where the reader needs it to allocate the
        // decompressed section.
        m_iUncompressedSize = n;
        aubCompressed.SetNumItems(static_cast<int>(uiLen));
        m_aubDataBlock.Free();
        // The compressed bytes take the place of the original ones by handing over the storage,
        // without a copy. The size reported below adds 4 for the size field, so 300 compressed
        // bytes give 304.
        m_aubDataBlock.AttachData(aubCompressed.DetachData(), static_cast<int>(uiLen));
    }
    *piWrittenDataSize = m_aubDataBlock.GetNumItems() + 4;
    return true;
}

bool WQFParser::WriteDataBlock()
{
    RVK_ASSERT(m_bBinary);
    RVK_ASSERT(!m_bInDataBlock);
    RVK_ASSERT(m_bReadingDataBlock == 0);
    // The size field precedes the payload. A value of 0 stands for an empty section, which writes
    // nothing at all, in line with the size of 0 already reported.
    if (m_bCompressed && m_iUncompressedSize != 0) Write(m_iUncompressedSize);
    const int n = m_aubDataBlock.GetNumItems();
    // An empty section must skip the call, because outside a section WriteRaw treats fewer than
    // one byte as a failure.
    if (n > 0 && !Write(m_aubDataBlock.GetPtr(), n))
    {
        LogWriteFailure(WQString(u"Error writing block"));
        DiscardWriteDataBlock();
        return false;
    }
    // Freeing the buffer and going back to state 255 meets the conditions StartWriteDataBlock
    // checks for the next block.
    m_aubDataBlock.Free();
    m_bReadingDataBlock = 255;
    return true;
}

void WQFParser::DiscardWriteDataBlock()
{
    // After a failure this restores the idle state, so the next block can be read or written as if
    // this one had never been started.
    m_aubDataBlock.Free();
    m_bInDataBlock = false;
    m_iDataBlockPos = 0;
    m_bReadingDataBlock = 255;
}
