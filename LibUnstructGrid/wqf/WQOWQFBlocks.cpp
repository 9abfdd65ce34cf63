// The keyword table of the legacy result file, the block base with its framing and reading
// helpers, the unknown block and the step-block base.
#include "WQOWQFBlocks.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwctype>
#include <new>
#include <string>
#include <vector>

#include "WQOLinAlgebra.h"
#include "rvkAssert.h"

//==================================================================================================
// Keyword table
//==================================================================================================

namespace {

struct WQFKeywordRow
{
    int iType;
    char szKeyword[256];
};

// Both look-ups go by a row's iType and not by its position. The array size is fixed by
// WQF_NUM_BLOCK_TYPES, so a new type needs its row here: a row left out would be zero-filled and
// read as type 0 with an empty keyword.
const WQFKeywordRow s_aKeywords[WQF_NUM_BLOCK_TYPES] = {
    {0, "*NODES"},
    {1, "*DUMMY1"},
    {2, "*COLORS"},
    {3, "*MATERIALS"},
    {4, "*DESCRIPTION"},
    {5, "*INDEXEDFACESET"},
    {6, "*ELEMENTS"},
    {7, "*OSTRIXGEOMETRY"},
    {8, "*RESULTS"},
    {9, "*OSTRIXSCALAR"},
    {10, "*OSTRIXVECTOR"},
    {11, "*OSTRIXVISIBILITY"},
    {12, "*TRANSFORMATIONS"},
    {13, "*VIEWPOINTS"},
    {14, "*OSTRIXCOMMANDS"},
    {15, "*2DPLOTSERIES"},
    {16, "*PARTATTRIBUTES"},
    {17, "*SETTINGS"},
    {18, "*ITEMS"},
    {19, "*TEXTURES"},
    {20, "*USER"},
    {21, "*INTERNALSTRING"},
    {22, "*POSITIONRESULTS"},
    {23, "*OSTRIXPOSITIONRESULT"},
    {24, "*DUMMY2"},
    {25, "*TRANSFORMATIONRESULT"},
    {26, "*OSTRIXTRANSFORMATION"},
    {27, "*CROSSECTIONS"},
    {28, "*DIRECTIONS"},
    {29, "*PROPERTIES"},
    {30, "*OSTRIXSTATEINFO"},
    {31, "*OSTRIXDISPLACEMENT"},
    {32, "*SET"},
    {33, "*2DPLOTDATA"},
    {34, "*ELEMENTPROPERTIES"},
    {35, "*PROPERTIES_NEW"},
    {36, "*UNKNOWN"},
};

bool StartsWithChar(const WQString& sLine, char16_t c)
{
    return sLine.Length() > 0 && sLine[0] == c;
}

}  // namespace

// The comparison covers the whole keyword, asterisk included. A keyword that is not in the table
// gives WQF_BLOCK_UNKNOWN, the same type as "*UNKNOWN" itself.
WQFBlockType WQFGetBlockTypeFromKeyword(const WQString& sKeyword)
{
    for (int i = 0; i < WQF_NUM_BLOCK_TYPES; ++i)
        if (sKeyword == WQString(s_aKeywords[i].szKeyword)) return static_cast<WQFBlockType>(s_aKeywords[i].iType);
    return WQF_BLOCK_UNKNOWN;
}

WQString WQFGetKeywordFromBlockType(WQFBlockType type)
{
    for (int i = 0; i < WQF_NUM_BLOCK_TYPES; ++i)
        if (s_aKeywords[i].iType == type) return WQString(s_aKeywords[i].szKeyword);
    return WQString("*UNKNOWN");
}

int WQFBlockTypeToCode(WQFBlockType type)
{
    return static_cast<int>(type) + WQF_BLOCK_CODE_OFFSET;
}

// Undoes WQFBlockTypeToCode for a number read from a file. Codes outside the permitted range are
// illegal; a permitted code beyond the last known type is capped to WQF_BLOCK_UNKNOWN instead of
// being refused.
WQFBlockType WQFBlockTypeFromCode(int iCode)
{
    if (iCode < WQF_MIN_BLOCK_CODE || iCode > WQF_MAX_BLOCK_CODE) return WQF_BLOCK_ILLEGAL;
    return static_cast<WQFBlockType>(std::min(iCode - WQF_BLOCK_CODE_OFFSET, static_cast<int>(WQF_BLOCK_UNKNOWN)));
}

//==================================================================================================
// WQFBlock
//==================================================================================================

WQFBlock::WQFBlock(WQFParser* pParser, int iID)
    : m_iID(iID),
      m_bParsed(false),
      m_bRead(false),
      m_blockType(WQF_BLOCK_UNKNOWN),
      m_pParser(pParser),
      m_dataPosition(0),
      m_iDataSize(-1),
      m_iRefCount(0)
{
    m_logger = rvk::LogManager::instance()->logger(rvk::String("tov.rvk.unstruct.wqf"));
}

WQFBlock::~WQFBlock() {}

// The count starts at 0, so a new block that nobody has called AddRef on is destroyed by its first
// Release. After a return of 0 the object is gone and must not be touched.
int WQFBlock::Release()
{
    if (--m_iRefCount < 1)
    {
        delete this;
        return 0;
    }
    return m_iRefCount;
}

WQString WQFBlock::GetDescription()
{
    return WQString::Format(u"%ls - ID: %d", GetKeyword().AsWideChar(), m_iID);
}

// Returns false in every case, so that a failing method can report and return in one statement.
bool WQFBlock::ReportError(const WQString& sMessage, const rvk::CodeLocation& location)
{
    // Counted even when the logger is absent or its error level is off: WriteBlock compares this
    // count to learn whether a failure has already been reported.
    ++m_iReports;
    if (m_logger.notNull() && m_logger->isErrorEnabled())
    {
        // Concatenated, never formatted: the message may carry text from the file.
        m_logger->error((sMessage + BlockLine()).ToRvkString(), location);
    }
    return false;
}

WQString WQFBlock::BlockLine() const
{
    return WQString(u"\nBlock Type: ") + GetKeyword() + WQString(u". ID: ") + WQString::FromInt(m_iID);
}

// Takes over where the other block's data lies and parses from there. Both blocks must share one
// parser, since a position means something only in the file it was taken from.
bool WQFBlock::ReparseFrom(WQFBlock* pBlock)
{
    RVK_ASSERT(pBlock);
    RVK_ASSERT(m_pParser == pBlock->m_pParser);
    m_dataPosition = pBlock->m_dataPosition;
    // Cleared before the seek, so that a failure leaves the block marked neither parsed nor read
    // rather than with the state of its former data.
    m_bParsed = false;
    m_bRead = false;
    if (!SeekToDataPosition()) return false;
    return ParseBlock();
}

// Remembers the parser's current position as the start of this block's data, to which
// SeekToDataPosition returns for the reading. It therefore has to run before any of the header is
// consumed.
bool WQFBlock::StoreDataPosition()
{
    if (!m_pParser) return false;
    m_pParser->SetReadingBlock(BlockLine());
    return m_pParser->GetFilePosition(&m_dataPosition);
}

bool WQFBlock::SeekToDataPosition()
{
    // A reading starts here: the IDs of the last one are given back.
    if (m_pParser && m_llRangeIDs > 0) m_pParser->ReturnRangeIDs(m_llRangeIDs);
    // Zeroed once returned, so that a second seek cannot give the same IDs back twice.
    // AppendListWord adds to this count again during the reading that follows.
    m_llRangeIDs = 0;
    if (!m_pParser) return false;
    m_pParser->SetReadingBlock(BlockLine());
    // SetFilePosition signals success with 0, unlike the parser calls around it that return true.
    return m_pParser->SetFilePosition(m_dataPosition) == 0;
}

// Moves the parser from the start of the block's data to the start of its data section. Binary
// headers are passed over by their stored size, ASCII headers by their leading '%' lines.
bool WQFBlock::SkipHeader()
{
    if (!m_pParser->IsAsciiFile())
    {
        int iSize = 0;
        int iSecond = 0;
        if (!m_pParser->ReadOneInt(&iSize) || !m_pParser->ReadOneInt(&iSecond)) return false;
        // The size includes the two ints just read, so a header of 20 bytes leaves 12 to skip and
        // anything under 8 is impossible. The upper check keeps the skip within the input.
        if (iSize < 8 || iSize - 8 > m_pParser->GetRemainingInputSize())
            return WQF_BLOCK_REPORT(WQString(u"Illegal header size found: ") + WQString::FromInt(iSize));
        return m_pParser->SkipBytes(iSize - 8);
    }
    WQString sLine;
    for (;;)
    {
        if (!m_pParser->ReadLine(&sLine)) return false;
        // The end of the input after the directives: a block without data lines, last in its
        // file, as the writers write an empty block.
        if (sLine.IsEmpty()) return true;
        if (!StartsWithChar(sLine, u'%')) break;
    }
    // The line that ended the loop is the first data line or the next block's keyword; it is put
    // back for whoever reads next.
    m_pParser->UnreadLine();
    return true;
}

// Steps over a binary data section while parsing and remembers its size for StartDataBlock. The
// end marker behind it is the proof that the size was right. ASCII files have no stored section
// size, so there it returns false.
bool WQFBlock::SkipDataSection(int iDataSize)
{
    if (m_pParser->IsAsciiFile()) return false;
    if (iDataSize < 0 || iDataSize > m_pParser->GetRemainingInputSize())
        return WQF_BLOCK_REPORT(WQString(u"Illegal data section size found."));
    int iSkip = iDataSize;
    if (DecompressesDataSection() && m_pParser->IsCompressed() && iDataSize >= 4)
    {
        // What the section decompresses to counts now, so that a file beyond the bound is refused
        // before any block of it is read.
        WQFFilePosition position = 0;
        int iInflatedSize = 0;
        if (!m_pParser->GetFilePosition(&position) || !m_pParser->ReadOneInt(&iInflatedSize)) return false;
        // The inflated size belongs to the section and has just been consumed: a section of 100
        // bytes leaves 96 to skip. Skipping the full size would put the marker test 4 bytes too
        // far.
        iSkip -= 4;
        if (iInflatedSize >= 0)
        {
            const WQString sRefusal = m_pParser->CountInflatedSection(position, iInflatedSize);
            if (!sRefusal.IsEmpty()) return WQF_BLOCK_REPORT(sRefusal);
        }
    }
    int iMarker = 0;
    if (!m_pParser->SkipBytes(iSkip) || !m_pParser->ReadOneInt(&iMarker) || !m_pParser->IsBlockEndMarker(iMarker))
        return WQF_BLOCK_REPORT(WQString(u"End of block marker not found at expected position."));
    // Stored only after the marker has been found, so a failed parse leaves the former value,
    // which is -1 for a new block.
    m_iDataSize = iDataSize;
    return true;
}

// The minimum is what the caller is going to read of the header, its two size fields included; the
// upper limit itself is already refused.
bool WQFBlock::ValidateHeaderSize(int iSize, int iMinSize)
{
    if (iMinSize <= iSize && iSize < WQF_MAX_HEADER_SIZE) return true;
    return WQF_BLOCK_REPORT(WQString(u"Illegal header size found."));
}

// Compares what is about to be read with what is left of the started data block, so a count that
// the section cannot fill fails before arrays are sized or items read. ASCII data has no such size
// and runs into the end of its lines instead.
bool WQFBlock::CheckDataBlockHolds(long long llNumBytes)
{
    if (m_pParser->IsAsciiFile()) return true;
    if (llNumBytes >= 0 && llNumBytes <= m_pParser->GetDataBlockRemaining()) return true;
    return WQF_BLOCK_REPORT(WQString(u"The data section is smaller than the items its header announces."));
}

bool WQFBlock::CheckCount(int iCount, const char* szWhat)
{
    if (iCount >= 0) return true;
    return WQF_BLOCK_REPORT(WQString(u"Negative count in header: ") + WQString(szWhat) + WQString(u" = ") +
                            WQString::FromInt(iCount));
}

// Applies to compressed files only. In an uncompressed binary file the item counts can be held
// against the bytes present, while a small compressed section can announce many records. An empty
// refusal text means that the parser accepted the amount.
bool WQFBlock::CheckRecordMemory(long long llBytes)
{
    if (!m_pParser->IsCompressed()) return true;
    const WQString sRefusal = m_pParser->CountRecordMemory(m_dataPosition, WQF_RECORD_MEMORY_FACTOR * llBytes);
    return sRefusal.IsEmpty() || WQF_BLOCK_REPORT(sRefusal);
}

// Parses a header made of header size, data size and one count, then skips the section. Those
// three ints take 12 bytes, the least size accepted; a longer header of 20 bytes has its remaining
// 8 skipped.
bool WQFBlock::ParseCountHeader(int* piCount, const char* szWhat)
{
    int iHeaderSize = 0;
    int iDataSize = 0;
    if (!m_pParser->ReadOneInt(&iHeaderSize) || !m_pParser->ReadOneInt(&iDataSize)) return false;
    if (!ValidateHeaderSize(iHeaderSize, 12)) return false;
    if (!m_pParser->ReadOneInt(piCount) || !m_pParser->SkipBytes(iHeaderSize - 12)) return false;
    // The count is checked first, so that a negative one is reported as such and the section is
    // not skipped.
    return CheckCount(*piCount, szWhat) && SkipDataSection(iDataSize);
}

bool WQFBlock::CheckDataSectionInFile(int iDataSize)
{
    if (m_pParser->IsAsciiFile()) return true;
    if (iDataSize >= 0 && iDataSize <= m_pParser->GetRemainingInputSize()) return true;
    return WQF_BLOCK_REPORT(WQString(u"Illegal data section size found."));
}

// Tests a count against the section size before the section is read. With at least 8 bytes per
// item, 10 items need 80 bytes, so a section of 79 is refused.
bool WQFBlock::CheckHeaderCount(int iCount, const char* szWhat, long long llMinBytesEach, int iDataSize)
{
    if (!CheckCount(iCount, szWhat) || !CheckDataSectionInFile(iDataSize)) return false;
    // In a compressed file iDataSize is the packed size and says nothing about the number of
    // items, so only the count's sign and the section's place in the file are tested. The long
    // long factor keeps the product from overflowing an int.
    if (m_pParser->IsCompressed() || iCount * llMinBytesEach <= iDataSize) return true;
    return WQF_BLOCK_REPORT(WQString(u"The data section is smaller than the items its header announces."));
}

// Opens the block's data for reading, once the parser stands at the data section. In a binary file
// the block must have been parsed before: m_iDataSize is -1 until SkipDataSection has set it, and
// that is refused here.
bool WQFBlock::StartDataBlock(int* piNumBytes)
{
    // Sizes come from the header record: the file decides them.
    if (!m_pParser->IsAsciiFile() && (m_iDataSize < 0 || m_iDataSize > m_pParser->GetRemainingInputSize()))
        return WQF_BLOCK_REPORT(WQString(u"Illegal data section size found."));
    WQString sRefusal;
    if (m_pParser->StartReadDataBlock(m_iDataSize, piNumBytes, &sRefusal)) return true;
    // A refusal with a reason is reported with that text; a failure without one gets the general
    // message below.
    if (!sRefusal.IsEmpty()) return WQF_BLOCK_REPORT(sRefusal);
    WQF_BLOCK_LOG_ERROR(rvk::String("Error reading start of data block"));
    return false;
}

// Completes a binary block whose data the parser has buffered. The header record precedes the data
// in the file but contains its size, so the buffer is finished first, the size entered in the
// record, and then record, data and end marker are written in that order.
bool WQFBlock::WriteRecordDataAndEnd(void* pRecord, int iRecordSize)
{
    int iDataSize = 0;
    if (!m_pParser->FinishWriteDataBlock(&iDataSize)) return WQF_BLOCK_REPORT(WQString(u"Error writing data block to file"));
    // The second int of the record is the data size, as ParseCountHeader reads it; the record must
    // therefore be at least 8 bytes long and begin with the header size.
    std::memcpy(static_cast<unsigned char*>(pRecord) + 4, &iDataSize, 4);
    if (!m_pParser->Write(static_cast<const unsigned char*>(pRecord), iRecordSize))
    {
        // The finished data is still buffered; without this it would be left pending in the parser
        // after the failed write.
        m_pParser->DiscardWriteDataBlock();
        return false;
    }
    if (!m_pParser->WriteDataBlock()) return WQF_BLOCK_REPORT(WQString(u"Error writing data block to file"));
    return WriteBlockEnd();
}

// Tells whether an ASCII line lies past the block: an empty line is the end of the input, and a
// '*' starts the next block. The latter is put back so that the next keyword can still be read.
bool WQFBlock::EndsBlock(const WQString& sLine)
{
    if (sLine.IsEmpty()) return true;
    if (!StartsWithChar(sLine, u'*')) return false;
    m_pParser->UnreadLine();
    return true;
}

// Writes the block as a unit: the content goes between BeginBlockOutput and CommitBlockOutput, and
// a failure or an exception abandons it. Derived classes supply only WriteBlockContent.
bool WQFBlock::WriteBlock()
{
    RVK_ASSERT(m_pParser);
    // Compared again at the end: if the number has not changed, nothing on the way has said why
    // the block failed.
    const int iReportsBefore = m_iReports;
    bool bOK = m_pParser->BeginBlockOutput(BlockLine());
    if (bOK)
    {
        try
        {
            bOK = WriteBlockContent() && m_pParser->CommitBlockOutput();
        }
        catch (...)
        {
            // An exception must not leave the parser inside an open block output; it is passed on
            // unchanged once that has been closed.
            m_pParser->AbandonBlockOutput();
            throw;
        }
        if (!bOK) m_pParser->AbandonBlockOutput();
    }
    // Every refusal names its block and why; the parser's own failures do already.
    if (!bOK && m_iReports == iReportsBefore && m_pParser->GetBlockWriteFailure().IsEmpty())
        WQF_BLOCK_REPORT(WQString(u"The block was not written."));
    return bOK;
}

// The opening that identifies a block: type code and ID as two ints in a binary file, keyword and
// ID on one line in an ASCII file, such as "*NODES 3".
bool WQFBlock::WriteBlockHeader()
{
    if (!m_pParser->IsAsciiFile()) return m_pParser->Write(WQFBlockTypeToCode(m_blockType)) && m_pParser->Write(m_iID);
    return m_pParser->WriteLine(GetKeyword() + WQString(u" ") + WQString::FromInt(m_iID));
}

bool WQFBlock::WriteBlockEnd()
{
    if (!m_pParser->IsAsciiFile()) return m_pParser->WriteBlockEndMarker();
    return m_pParser->WriteLine(WQString(u""));
}

namespace {

// White space as the reader's trim of a binary name field takes it: the locale's, and in any case
// what glibc's UTF-8 locales count, since the file may be read in another locale than it was written.
bool IsTrimmedSpace(char16_t c)
{
    if (std::iswspace(static_cast<wint_t>(c))) return true;
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) ||
           (c >= 0x2008 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

}  // namespace

// Refuses a name that would not come back from the file as it was given, naming the directive and
// the exact reason. An empty name passes, as does a name in a binary file that is not stored in a
// fixed field, since neither is subject to the limits below.
bool WQFBlock::CheckNameField(const WQString& sText, const char16_t* szDirective, const WQString& sOf,
                              bool bBinaryField)
{
    if (sText.IsEmpty()) return true;
    const bool bAscii = m_pParser->IsAsciiFile();
    if (!bAscii && !bBinaryField) return true;
    const WQString sField = WQString(u"The text of ") + WQString(szDirective) + sOf;
    const int iLength = sText.Length();
    int iFirst = 0;
    while (iFirst < iLength && IsTrimmedSpace(sText[iFirst])) ++iFirst;
    // An ASCII file leaves such a name out and a binary reader trims it away: either reads no name.
    if (iFirst == iLength)
        return WQF_BLOCK_REPORT(sField + WQString(u" is only white space, which the file reads as no name."));
    // The limits below count encoded bytes and not characters: a name of 50 characters that take 2
    // bytes each needs 100 bytes.
    const std::string sBytes = WQFEncodeText(sText);
    if (!bAscii)
    {
        if (sBytes.size() > WQF_C80_TEXT_BYTES)
            return WQF_BLOCK_REPORT(sField + WQString(u" takes ") + WQString::FromInt(static_cast<int>(sBytes.size())) +
                                    WQString(u" bytes, more than the ") +
                                    WQString::FromInt(static_cast<int>(WQF_C80_TEXT_BYTES)) +
                                    WQString(u" a name field of a binary file holds."));
        // The reader trims the field, which files written before may rely on.
        const bool bLeading = iFirst > 0;
        // Leading white space is named first when both ends have some; the message then shows the
        // first character, otherwise the last.
        if (bLeading || IsTrimmedSpace(sText[iLength - 1]))
            return WQF_BLOCK_REPORT(
                sField + WQString::Format(bLeading ? " starts with white space (U+%04X), which the name field of a "
                                                     "binary file does not keep."
                                                   : " ends with white space (U+%04X), which the name field of a "
                                                     "binary file does not keep.",
                                          static_cast<unsigned>(sText[bLeading ? 0 : iLength - 1])));
        return true;
    }
    // From here on the file is ASCII, where the name stands between quotes on a single line:
    // whatever would end the line or the quotes, or change how the file is recognised, is refused.
    // Tabs are allowed, and so is white space at the ends.
    for (int i = 0; i < sText.Length(); ++i)
    {
        const char16_t c = sText[i];
        // Any other control character would make the file read as binary.
        if (c == u'\n' || c == u'\r')
            return WQF_BLOCK_REPORT(sField + WQString::Format(" holds a line break (U+%04X), which an ASCII file cannot "
                                                              "hold in a name.", static_cast<unsigned>(c)));
        if (c < 0x20 && c != u'\t')
            return WQF_BLOCK_REPORT(sField + WQString::Format(" holds the control character U+%04X, which an ASCII "
                                                              "file cannot hold in a name.", static_cast<unsigned>(c)));
        if (c == u'"')
            return WQF_BLOCK_REPORT(sField + WQString(u" holds a double quote, which would end the quoted name in "
                                                      u"an ASCII file."));
    }
    if (sBytes.find('\xFF') != std::string::npos)
        return WQF_BLOCK_REPORT(sField + WQString(u" holds the byte 0xFF in the encoding of the locale, which "
                                                  u"would make the ASCII file read as binary."));
    // The directive, a blank and the two quotes.
    const size_t uiLineBytes = std::char_traits<char16_t>::length(szDirective) + 3 + sBytes.size();
    if (uiLineBytes > static_cast<size_t>(WQF_MAX_LINE_BYTES))
        return WQF_BLOCK_REPORT(sField + WQString(u" makes a line of ") + WQString(std::to_string(uiLineBytes).c_str()) +
                                WQString(u" bytes, more than the ") + WQString::FromInt(WQF_MAX_LINE_BYTES) +
                                WQString(u" a line of an ASCII file holds."));
    return true;
}

// Stops at the first name that cannot be stored, which CheckNameField has then reported together
// with its step number. Steps without an info record are passed over.
bool WQFStepBlockBase::CheckStepNames()
{
    for (int i = 0; i < GetNumSteps(); ++i)
    {
        const WQFStepInfo* pStep = GetStep(i);
        if (pStep && !CheckNameField(pStep->sStepName, u"%STEPNAME",
                                     WQString(u" of step ") + WQString::FromInt(pStep->iStepNumber)))
            return false;
    }
    return true;
}

// Lets a caller write many lines and look at the outcome once: *pbOK is cleared by a failure and
// never set back to true, so the caller has to start it at true.
bool WQFBlock::WriteLineChecked(const WQString& sLine, bool* pbOK)
{
    const bool bOK = m_pParser->WriteLine(sLine);
    if (!bOK) *pbOK = false;
    return bOK;
}

bool WQFBlock::LineStartsWith(const WQString& sLine, char16_t c)
{
    return StartsWithChar(sLine, c);
}

WQString WQFBlock::GetQuotedText(const WQString& sLine)
{
    return WQFGetQuotedText(sLine);
}

// Returns what stands between the first two double quotes, so %NAME "a" "b" gives a. Without a
// quote, or with nothing between the two, the result is empty; if the closing quote is missing,
// the rest of the line counts.
WQString WQFGetQuotedText(const WQString& sLine)
{
    const int iFirst = sLine.FindChar(u'"', 0);
    if (iFirst < 0) return WQString(u"");
    const int iSecond = sLine.FindChar(u'"', iFirst + 1);
    if (iSecond < 0)
    {
        WQString sRest = sLine.Mid(iFirst + 1);
        // The line break is not part of the text.
        while (sRest.Length() > 0 && (sRest[sRest.Length() - 1] == u'\n' || sRest[sRest.Length() - 1] == u'\r'))
            sRest.Truncate(sRest.Length() - 1);
        return sRest;
    }
    if (iSecond == iFirst + 1) return WQString(u"");
    return sLine.Mid(iFirst + 1, iSecond - iFirst - 1);
}

// Reads the number behind the first '#' and cuts the text at a second one: "#12 #7" gives 12. The
// result is 0 without a '#' as well as for text that is no number, so 0 does not tell whether a
// reference was present.
int WQFBlock::GetReferencedID(const WQString& sLine)
{
    const int iHash = sLine.FindChar(u'#', 0);
    if (iHash < 0) return 0;
    WQString sRest = sLine.Mid(iHash + 1);
    const int iNext = sRest.FindChar(u'#', 0);
    if (iNext >= 0) sRest.Truncate(iNext);
    return sRest.AsInt(0);
}

//--------------------------------------------------------------------------------------------------
// Comma-separated lists

namespace {

// Room for llMore values beyond the list's items: the capacity at least doubles, so that a list
// of many ranges is built in linear time (the array's own step stops growing at 1024).
void ReserveListRoom(WQIntArray* paiData, long long llMore)
{
    // Counted in long long, because the sum of two int-sized amounts can exceed an int. The
    // callers have already limited it to WQF_MAX_LIST_VALUES, so the cast below loses nothing.
    const long long llNeeded = paiData->GetNumItems() + llMore;
    if (llNeeded <= paiData->GetNumAllocated()) return;
    const long long llDoubled = std::min<long long>(2LL * paiData->GetNumAllocated(), WQF_MAX_LIST_VALUES);
    paiData->Resize(static_cast<int>(std::max(llNeeded, llDoubled)), -1, false);
}

// How AppendListWord ended. Only LIST_WORD_ADDED lets the list go on; each other value has its own
// message in ReadCommaSeparatedList.
enum ListWordResult
{
    LIST_WORD_ADDED,
    LIST_TOO_LONG,
    LIST_BEYOND_RANGE_BUDGET,
    LIST_RANGE_BEYOND_IDS
};

bool IsID(long long ll)
{
    return ll >= INT_MIN && ll <= INT_MAX;
}

// Adds the values one list word stands for. A few bytes of range stand for many IDs: a range of
// IDs that are all blocks of the file names no more than the file holds, the IDs of any other
// range are taken from the parser's budget for the whole file.
ListWordResult AppendListWord(WQString sWord, WQIntArray* paiData, WQFParser* pParser, long long* pllRangeIDs)
{
    // The search starts at the second character, since a dash in front is a sign: "-5" is one
    // value, "3-6" stands for 3, 4, 5, 6, and "-5--2" runs from -5 to -2.
    const int iDash = sWord.FindChar(u'-', 1);
    if (iDash > 0)
    {
        const long long a = sWord.Left(iDash).AsInt64(0);
        const long long b = sWord.Mid(iDash + 1).AsInt64(0);
        // Within the IDs an int holds, a range's length and its walk cannot overflow.
        if (!IsID(a) || !IsID(b)) return LIST_RANGE_BEYOND_IDS;
        // A descending range such as "6-3" adds nothing and is no error; CountCommaSeparatedValues
        // has to treat it in the same way.
        if (b < a) return LIST_WORD_ADDED;
        // Tested before the budget is touched and before memory is reserved, so a range that does
        // not fit costs neither. The limit is for the whole list: what earlier words have added
        // counts too.
        if (b - a + 1 > WQF_MAX_LIST_VALUES - paiData->GetNumItems()) return LIST_TOO_LONG;
        if (!pParser->NamesOnlyBlocks(a, b))
        {
            // What is taken here is also added to the block's own count, from which
            // SeekToDataPosition returns it; otherwise each new reading of the block would use up
            // more of the file's budget.
            if (!pParser->TakeRangeIDs(b - a + 1)) return LIST_BEYOND_RANGE_BUDGET;
            *pllRangeIDs += b - a + 1;
        }
        ReserveListRoom(paiData, b - a + 1);
        // The counter is a long long so that a range ending at 2147483647 terminates; an int
        // counter would overflow on its last step.
        for (long long v = a; v <= b; ++v) paiData->Append(static_cast<int>(v));
        return LIST_WORD_ADDED;
    }
    if (paiData->GetNumItems() >= WQF_MAX_LIST_VALUES) return LIST_TOO_LONG;
    paiData->Append(sWord.AsInt(0));
    return LIST_WORD_ADDED;
}

}  // namespace

// Appends the values of the following lines until the input ends or a line starts with '*' or '%',
// which is put back for the next reader. Values already in the array are kept. After a failure the
// array can hold the words read before the bad one.
bool WQFBlock::ReadCommaSeparatedList(WQIntArray* paiData)
{
    RVK_ASSERT(m_pParser->IsAsciiFile());
    RVK_ASSERT(paiData);
    WQString sLine;
    for (;;)
    {
        if (!m_pParser->ReadLine(&sLine)) return false;
        if (sLine.IsEmpty()) break;
        if (StartsWithChar(sLine, u'*') || StartsWithChar(sLine, u'%'))
        {
            m_pParser->UnreadLine();
            break;
        }
        for (WQString sWord = sLine.GetFirstWord(); !sWord.IsEmpty(); sWord = sLine.GetNextWord())
        {
            const ListWordResult result = AppendListWord(sWord, paiData, m_pParser, &m_llRangeIDs);
            if (result == LIST_WORD_ADDED) continue;
            WQString sShown = sLine;
            sShown.TrimRight();
            if (result == LIST_RANGE_BEYOND_IDS)
                return WQF_BLOCK_REPORT(WQString(u"Illegal range '") + sWord +
                                        WQString(u"' in an ID list: its ends must be IDs from -2147483648 to 2147483647."));
            if (result == LIST_BEYOND_RANGE_BUDGET)
                return WQF_BLOCK_REPORT(WQString(u"The ranges of the ID lists in the file name more than ") +
                                        WQString::FromInt(static_cast<int>(std::min<long long>(m_pParser->GetRangeIDBudget(), 0x7FFFFFFF))) +
                                        WQString(u" IDs, at '") + sWord + WQString(u"'."));
            return WQF_BLOCK_REPORT(WQString(u"Too many values in list (at most ") + WQString::FromInt(WQF_MAX_LIST_VALUES) +
                                    WQString(u"): '") + sShown + WQString(u"'"));
        }
    }
    return true;
}

// Reads a list whose length is known beforehand. It goes through a temporary array, because ranges
// make the number of values visible only after reading; the caller's buffer is written only if the
// count matches exactly, neither fewer nor more.
bool WQFBlock::ReadCommaSeparatedData(int* piData, int iNumValues)
{
    WQIntArray aiValues;
    if (!ReadCommaSeparatedList(&aiValues)) return false;
    if (aiValues.GetNumItems() != iNumValues)
        return WQF_BLOCK_REPORT(WQString(u"ReadCommaSeparatedData: Internal error. To many values found."));
    if (iNumValues > 0) std::copy(aiValues.GetPtr(), aiValues.GetPtr() + iNumValues, piData);
    return true;
}

// Counts what one line contributes to a list without storing it: "1, 4-6, 9" gives 1 + 3 + 1 = 5.
// The line is copied first, since taking words from a string changes its state.
int WQFBlock::CountCommaSeparatedValues(const WQString& sLine)
{
    WQString sCopy(sLine);
    long long llCount = 0;
    for (WQString sWord = sCopy.GetFirstWord(); !sWord.IsEmpty(); sWord = sCopy.GetNextWord())
    {
        const int iDash = sWord.FindChar(u'-', 1);
        if (iDash > 0)
        {
            // As the list's reader takes it: ends beyond an int refuse the list, a descending
            // range adds nothing.
            const long long a = sWord.Left(iDash).AsInt64(0);
            const long long b = sWord.Mid(iDash + 1).AsInt64(0);
            if (IsID(a) && IsID(b) && b >= a) llCount += b - a + 1;
        }
        else
            ++llCount;
    }
    // The sum is kept in 64 bits and capped on return, because a single range over all ints
    // already stands for more values than an int can count.
    return static_cast<int>(std::max<long long>(0, std::min<long long>(llCount, 0x7FFFFFFF)));
}

// Writes single values, never ranges, and nothing at all for an empty list. Each value but the
// last is followed by a comma, so a line that is continued ends with one.
bool WQFBlock::WriteCommaSeparatedList(const WQIntArray& aiData)
{
    // Digits straight into the line: a list of a million IDs is written in a fraction of a second.
    WQFText sLine;
    const int n = aiData.GetNumItems();
    for (int i = 0; i < n; ++i)
    {
        // The line is written before the tenth value is added, so the first line has 9 values and
        // later full ones have 10: 25 values give lines of 9, 10 and 6.
        if (i % 10 == 9)
        {
            if (!m_pParser->WriteLine(sLine.Get())) return false;
            sLine.Clear();
        }
        sLine.AppendInt(aiData[i], i < n - 1 ? ", " : "");
    }
    if (!sLine.IsEmpty() && !m_pParser->WriteLine(sLine.Get())) return false;
    return true;
}

//--------------------------------------------------------------------------------------------------
// Data readers

namespace {

// The next word of a data line as an int or a float; fallback when it is none.
int NextInt(WQString& sLine, bool bFirst, int iDefault)
{
    return (bFirst ? sLine.GetFirstWord() : sLine.GetNextWord()).AsInt(iDefault);
}

float NextFloat(WQString& sLine, bool bFirst, float fDefault)
{
    return (bFirst ? sLine.GetFirstWord() : sLine.GetNextWord()).AsFloat(fDefault);
}

// These overloads let the template ReadItemRows select the int or the float form by its value
// type.
int NextValue(WQString& sLine, bool bFirst, int iDefault) { return NextInt(sLine, bFirst, iDefault); }
float NextValue(WQString& sLine, bool bFirst, float fDefault) { return NextFloat(sLine, bFirst, fDefault); }
bool ReadValues(WQFParser* pParser, int* piValues, int iNumValues) { return pParser->ReadInts(piValues, iNumValues); }
bool ReadValues(WQFParser* pParser, float* pfValues, int iNumValues) { return pParser->ReadFloats(pfValues, iNumValues); }

// Items of iNumValuesPerItem values, each optionally led by its ID: binary values as stored, or
// one ASCII line per item whose missing or unreadable words take the defaults.
template <class T>
bool ReadItemRows(WQFParser* pParser, T* pData, int iNumValuesPerItem, int iNumItems, int* piIDs, int iIDDefault,
                  T valueDefault)
{
    if (!pParser->IsAsciiFile())
    {
        // Without IDs the values lie in one piece and are fetched by a single call; with IDs each
        // item is an ID followed by its values, which have to be separated item by item.
        if (!piIDs)
            return ReadValues(pParser, pData, static_cast<int>(static_cast<long long>(iNumValuesPerItem) * iNumItems));
        for (int i = 0; i < iNumItems; ++i)
        {
            if (!pParser->ReadOneInt(&piIDs[i])) return false;
            if (!ReadValues(pParser, pData + static_cast<long long>(i) * iNumValuesPerItem, iNumValuesPerItem))
                return false;
        }
        return true;
    }
    WQString sLine;
    for (int i = 0; i < iNumItems; ++i)
    {
        // Each item takes exactly one line: words beyond the expected ones are ignored, and
        // missing ones are not looked for on the next line.
        if (!pParser->ReadLine(&sLine)) return false;
        bool bFirst = true;
        if (piIDs)
        {
            piIDs[i] = NextInt(sLine, bFirst, iIDDefault);
            bFirst = false;
        }
        // The offset is computed in long long, as item index times values per item can exceed an
        // int. Item 2 with 3 values each starts at element 6.
        T* pItem = pData + static_cast<long long>(i) * iNumValuesPerItem;
        for (int v = 0; v < iNumValuesPerItem; ++v)
        {
            pItem[v] = NextValue(sLine, bFirst, valueDefault);
            bFirst = false;
        }
    }
    return true;
}

// The number of vectors the binary reader fetches at once. It sets the size of a buffer on the
// stack: three floats for each item.
constexpr int CHUNK_ITEMS = 4096;

// Sizes the array to n items, keeping storage that is large enough.
template <class Array>
void SizeForItems(Array* pArray, int n)
{
    // Only an array that is too small is allocated anew. Values from an earlier reading may remain
    // in the storage that is kept, so the reader has to fill every item.
    if (pArray->GetNumAllocated() < n) pArray->Allocate(n, -1, true);
    pArray->SetNumItems(n);
}

// Sizes the arrays for a block's values: false when there is no memory for them, which under a
// raised decompression bound the file may ask for.
template <class Array>
bool SizeForValues(Array* pValues, int iNumValues, WQIntArray* paiIDs, int iNumItems)
{
    // An allocation failure becomes a return value here, which lets the caller report it with the
    // block's name and the number of bytes. The values may already be sized when the IDs fail.
    try
    {
        SizeForItems(pValues, iNumValues);
        if (paiIDs) SizeForItems(paiIDs, iNumItems);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

WQString NoMemoryForValues(long long llBytes)
{
    return WQString(u"Not enough memory for the values of the block: ") + WQString(std::to_string(llBytes).c_str()) +
           WQString(u" bytes could not be allocated.");
}

}  // namespace

// Reads into memory supplied by the caller, with room for iNumItems times iNumValuesPerItem values
// and, if wanted, iNumItems IDs. The block must have been parsed. Missing words of an ASCII line
// become 0, for IDs and values alike.
bool WQFBlock::ReadData(int* piData, int iNumValuesPerItem, int iNumItems, int* piIDs)
{
    if (!m_bParsed) return WQF_BLOCK_REPORT(WQString(u"Block not parsed"));
    if (iNumItems == 0) return WQF_BLOCK_REPORT(WQString(u"No nodes in block. Cannot read block"));
    if (iNumItems < 0 || iNumValuesPerItem < 0) return false;
    // Four bytes for each value and each ID: 10 items of 3 values with IDs take 4 * 10 * (3 + 1) =
    // 160 bytes.
    const long long llBytes = 4LL * iNumItems * (iNumValuesPerItem + (piIDs ? 1 : 0));
    if (!CheckDataBlockHolds(llBytes)) return false;

    return ReadItemRows(m_pParser, piData, iNumValuesPerItem, iNumItems, piIDs, 0, 0);
}

// Sizes the arrays itself and then passes on to the pointer form. The checks come in a fixed
// order: the number of values must fit an int, then the section must hold them, and only then is
// memory requested.
bool WQFBlock::ReadData(WQIntArray* paiData, int iNumValuesPerItem, int iNumItems, WQIntArray* paiIDs)
{
    RVK_ASSERT(paiData);
    if (!m_bParsed) return WQF_BLOCK_REPORT(WQString(u"Block not parsed"));
    if (iNumItems <= 0 || iNumValuesPerItem <= 0)
        return WQF_BLOCK_REPORT(WQString(u"No values in block. Cannot read block"));
    const long long llNumValues = static_cast<long long>(iNumValuesPerItem) * iNumItems;
    if (llNumValues > 0x7FFFFFFF) return WQF_BLOCK_REPORT(WQString(u"Too many values in block."));
    const long long llBytes = 4 * (llNumValues + (paiIDs ? iNumItems : 0));
    if (!CheckDataBlockHolds(llBytes)) return false;
    if (!SizeForValues(paiData, static_cast<int>(llNumValues), paiIDs, iNumItems))
        return WQF_BLOCK_REPORT(NoMemoryForValues(llBytes));
    return ReadData(paiData->GetPtr(), iNumValuesPerItem, iNumItems, paiIDs ? paiIDs->GetPtr() : nullptr);
}

// Unlike the form that takes a plain float pointer, this one marks gaps in ASCII lines: a missing
// ID becomes -1 and a missing value WQ_UNDEFINED_FLOAT, so that they can be told from a stored 0.
bool WQFBlock::ReadData(WQFloatArray* pafData, int iNumValuesPerItem, int iNumItems, WQIntArray* paiIDs)
{
    RVK_ASSERT(pafData);
    if (!m_bParsed) return WQF_BLOCK_REPORT(WQString(u"Block not parsed"));
    if (iNumItems <= 0 || iNumValuesPerItem <= 0)
        return WQF_BLOCK_REPORT(WQString(u"No nodes in block. Cannot read block"));
    const long long llNumValues = static_cast<long long>(iNumValuesPerItem) * iNumItems;
    if (llNumValues > 0x7FFFFFFF) return WQF_BLOCK_REPORT(WQString(u"Too many values in block."));
    const long long llBytes = 4 * (llNumValues + (paiIDs ? iNumItems : 0));
    if (!CheckDataBlockHolds(llBytes)) return false;
    if (!SizeForValues(pafData, static_cast<int>(llNumValues), paiIDs, iNumItems))
        return WQF_BLOCK_REPORT(NoMemoryForValues(llBytes));
    return ReadItemRows(m_pParser, pafData->GetPtr(), iNumValuesPerItem, iNumItems,
                        paiIDs ? paiIDs->GetPtr() : nullptr, -1, WQ_UNDEFINED_FLOAT);
}

// Reads three floats per item into vectors. iNumValuesPerItem does not occur here: the width is
// fixed at 3, which makes 12 bytes an item in a binary file, or 16 with its ID.
bool WQFBlock::ReadData(WQVectorArray* paData, int iNumItems, WQIntArray* paiIDs)
{
    RVK_ASSERT(paData);
    if (!m_bParsed) return WQF_BLOCK_REPORT(WQString(u"Block not parsed"));
    if (iNumItems <= 0) return WQF_BLOCK_REPORT(WQString(u"No nodes in block. Cannot read block"));
    if (!CheckDataBlockHolds((paiIDs ? 16LL : 12LL) * iNumItems)) return false;
    if (!SizeForValues(paData, iNumItems, paiIDs, iNumItems))
        return WQF_BLOCK_REPORT(
            NoMemoryForValues(static_cast<long long>(sizeof(WQVector) + (paiIDs ? sizeof(int) : 0)) * iNumItems));
    WQVector* pVectors = paData->GetPtr();
    if (!m_pParser->IsAsciiFile())
    {
        if (paiIDs)
        {
            for (int i = 0; i < iNumItems; ++i)
                if (!m_pParser->ReadOneInt(&(*paiIDs)[i]) || !m_pParser->ReadOneVector(&pVectors[i])) return false;
            return true;
        }
        // Floats are read in chunks and then set one vector at a time, which needs no assumption
        // about how WQVector lays out its members. 10000 vectors take three rounds: 4096, 4096 and
        // 1808.
        float afChunk[3 * CHUNK_ITEMS];
        for (int iStart = 0; iStart < iNumItems; iStart += CHUNK_ITEMS)
        {
            const int n = std::min(CHUNK_ITEMS, iNumItems - iStart);
            if (!m_pParser->ReadFloats(afChunk, 3 * n)) return false;
            for (int i = 0; i < n; ++i)
                pVectors[iStart + i].Set(afChunk[3 * i], afChunk[3 * i + 1], afChunk[3 * i + 2]);
        }
        return true;
    }
    WQString sLine;
    for (int i = 0; i < iNumItems; ++i)
    {
        if (!m_pParser->ReadLine(&sLine)) return false;
        bool bFirst = true;
        if (paiIDs)
        {
            (*paiIDs)[i] = NextInt(sLine, bFirst, 0);
            bFirst = false;
        }
        const float x = NextFloat(sLine, bFirst, 0.0f);
        // Only x can be the first word of the line, and only when there is no ID; y and z always
        // continue it.
        const float y = NextFloat(sLine, false, 0.0f);
        const float z = NextFloat(sLine, false, 0.0f);
        pVectors[i].Set(x, y, z);
    }
    return true;
}

// Like the form for int pointers, but no values per item is refused here. Gaps in ASCII lines
// become 0 and cannot be told from a stored zero.
bool WQFBlock::ReadData(float* pfData, int iNumValuesPerItem, int iNumItems, int* piIDs)
{
    if (!m_bParsed) return WQF_BLOCK_REPORT(WQString(u"Block not parsed"));
    if (iNumItems <= 0 || iNumValuesPerItem <= 0)
        return WQF_BLOCK_REPORT(WQString(u"No nodes in block. Cannot read block"));
    if (!CheckDataBlockHolds(4LL * iNumItems * (iNumValuesPerItem + (piIDs ? 1 : 0)))) return false;
    RVK_ASSERT(pfData);
    return ReadItemRows(m_pParser, pfData, iNumValuesPerItem, iNumItems, piIDs, 0, 0.0f);
}

// Reads a vector and one value per item, in a binary file 16 bytes, or 20 when piMap asks for a
// leading ID. The caller supplies all the memory. Whether piMap is given must agree with the file:
// otherwise each item is read shifted by one word.
bool WQFBlock::Read1DData(int* piMap, WQVector* pVec, float* pfData, int iNumItems)
{
    RVK_ASSERT_MSG(pVec && pfData, "pVec && pfData");
    if (!m_bParsed) return WQF_BLOCK_REPORT(WQString(u"Block not parsed"));
    if (iNumItems <= 0) return WQF_BLOCK_REPORT(WQString(u"No nodes in block. Cannot read block"));
    if (!CheckDataBlockHolds((piMap ? 20LL : 16LL) * iNumItems)) return false;
    WQString sLine;
    for (int i = 0; i < iNumItems; ++i)
    {
        // The form of the file is asked for on every item, which keeps one loop for both; a binary
        // item ends at the continue.
        if (!m_pParser->IsAsciiFile())
        {
            if (piMap && !m_pParser->ReadOneInt(&piMap[i])) return false;
            if (!m_pParser->ReadOneVector(&pVec[i]) || !m_pParser->ReadOneFloat(&pfData[i])) return false;
            continue;
        }
        if (!m_pParser->ReadLine(&sLine)) return false;
        bool bFirst = true;
        if (piMap)
        {
            piMap[i] = NextInt(sLine, bFirst, 0);
            bFirst = false;
        }
        const float x = NextFloat(sLine, bFirst, 0.0f);
        const float y = NextFloat(sLine, false, 0.0f);
        const float z = NextFloat(sLine, false, 0.0f);
        pVec[i].Set(x, y, z);
        pfData[i] = NextFloat(sLine, false, 0.0f);
    }
    return true;
}

// Reads one or two vectors per item, the second only if pData2 is given, each time behind an
// optional ID. Both vectors of an item stand next to each other in the file, on one line in the
// ASCII form.
bool WQFBlock::Read3DData(int* piMap, WQVector* pData1, WQVector* pData2, int iNumItems)
{
    RVK_ASSERT(pData1);
    if (!m_bParsed) return WQF_BLOCK_REPORT(WQString(u"Block not parsed"));
    if (iNumItems <= 0) return WQF_BLOCK_REPORT(WQString(u"No nodes in block. Cannot read block"));
    // An item takes 12 bytes per vector and 4 for an ID: with both vectors and IDs that is 28
    // bytes.
    if (!CheckDataBlockHolds((pData2 ? 24LL : 12LL) * iNumItems + (piMap ? 4LL * iNumItems : 0))) return false;
    WQString sLine;
    for (int i = 0; i < iNumItems; ++i)
    {
        if (!m_pParser->IsAsciiFile())
        {
            if (piMap && !m_pParser->ReadOneInt(&piMap[i])) return false;
            if (!m_pParser->ReadOneVector(&pData1[i])) return false;
            if (pData2 && !m_pParser->ReadOneVector(&pData2[i])) return false;
            continue;
        }
        if (!m_pParser->ReadLine(&sLine)) return false;
        bool bFirst = true;
        if (piMap)
        {
            piMap[i] = NextInt(sLine, bFirst, 0);
            bFirst = false;
        }
        // The same three words are taken for each vector present. bFirst is cleared after the
        // first, so that the second continues the line at its fourth number instead of starting
        // over.
        for (WQVector* pVec : {pData1, pData2})
        {
            if (!pVec) continue;
            const float x = NextFloat(sLine, bFirst, 0.0f);
            const float y = NextFloat(sLine, false, 0.0f);
            const float z = NextFloat(sLine, false, 0.0f);
            bFirst = false;
            pVec[i].Set(x, y, z);
        }
    }
    return true;
}

//==================================================================================================
// WQFUnknownBlock
//==================================================================================================

WQFUnknownBlock::WQFUnknownBlock(WQFParser* pParser, int iID, WQFBlockType originalType)
    : WQFBlock(pParser, iID), m_iHeaderSize(0), m_originalType(originalType)
{
}

// Passes over a block whose content is not interpreted, leaving the parser behind it so that the
// blocks that follow can still be parsed. ASCII blocks end at the next '*' line or the end of the
// input, binary ones are skipped by their sizes and must end with the marker.
bool WQFUnknownBlock::ParseBlock()
{
    if (!StoreDataPosition()) return false;
    if (m_pParser->IsAsciiFile())
    {
        WQString sLine;
        do
        {
            if (!m_pParser->ReadLine(&sLine)) return false;
        } while (!EndsBlock(sLine));
        m_bParsed = true;
        return true;
    }
    int iDataSize = 0;
    if (!m_pParser->ReadOneInt(&m_iHeaderSize) || !m_pParser->ReadOneInt(&iDataSize)) return false;
    // Only the lower limit of 8 and the rest of the input bound this header; ValidateHeaderSize is
    // not used, so a header of WQF_MAX_HEADER_SIZE or more is accepted here.
    if (m_iHeaderSize < 8 || m_iHeaderSize - 8 > m_pParser->GetRemainingInputSize())
        return WQF_BLOCK_REPORT(WQString(u"Illegal header size found."));
    if (!m_pParser->SkipBytes(m_iHeaderSize - 8)) return false;
    if (!SkipDataSection(iDataSize)) return false;
    m_bParsed = true;
    return true;
}

// Goes through the binary block once more to confirm its framing, without storing anything. A
// second call returns at once.
bool WQFUnknownBlock::ReadBlock()
{
    if (m_bRead) return true;
    // Nothing is kept: in an ASCII file the parse has passed over every line already.
    if (m_pParser->IsAsciiFile())
    {
        // An ASCII block counts as read exactly if its parse succeeded; no seek takes place.
        m_bRead = m_bParsed;
        return m_bParsed;
    }
    if (!SeekToDataPosition()) return false;
    if (!SkipHeader()) return WQF_BLOCK_REPORT(WQString(u"Error skipping header"));
    if (!SkipDataSection(m_iDataSize)) return false;
    m_bRead = true;
    return true;
}

// Builds the finder on the first call and leaves it in *ppFinder for later ones, so the pointer
// must start as null. The index describes the array as it was then: after a change of the IDs the
// caller has to drop the finder, which it also has to free.
int WQFFindIndexByID(const WQIntArray& aiIDs, WQIntArrayFinder** ppFinder, int iID)
{
    RVK_ASSERT(ppFinder);
    if (!*ppFinder)
    {
        *ppFinder = new WQIntArrayFinder(&aiIDs);
        (*ppFinder)->BuildIndex();
    }
    return (*ppFinder)->Find(iID);
}

//==================================================================================================
// WQFStepBlockBase
//==================================================================================================

int WQFStepBlockBase::FindStepIndex(int iStepNumber) const
{
    // This look-up relies on ascending step numbers, which FindInsertIndex maintains: a number
    // above that of the last step is taken as absent without a search.
    const int n = GetNumSteps();
    if (n < 1) return -1;
    const WQFStepInfo* pLastStep = GetStep(n - 1);
    RVK_ASSERT(pLastStep);
    if (iStepNumber > pLastStep->iStepNumber) return -1;
    // Steps numbered 1, 2, 3 and so on are found directly at number - 1. With steps 1, 2, 5 the
    // number 2 is found here, while 5 exceeds n = 3 and needs the loop.
    if (iStepNumber >= 1 && iStepNumber <= n)
    {
        const WQFStepInfo* pStep = GetStep(iStepNumber - 1);
        RVK_ASSERT(pStep);
        if (pStep->iStepNumber == iStepNumber) return iStepNumber - 1;
    }
    for (int i = 0; i < n; ++i)
        if (GetStep(i)->iStepNumber == iStepNumber) return i;
    return -1;
}

WQFStepInfo* WQFStepBlockBase::GetStepByNumber(int iStepNumber)
{
    const int iIndex = FindStepIndex(iStepNumber);
    return iIndex < 0 ? nullptr : GetStep(iIndex);
}

// The last step has the highest number because the steps are kept ascending; -1 means that there
// are none.
int WQFStepBlockBase::GetLastStepNumber() const
{
    const int n = GetNumSteps();
    return n < 1 ? -1 : GetStep(n - 1)->iStepNumber;
}

// Appends to the array and does not clear it, so that numbers of several blocks can be gathered.
// The return value counts this block's steps only.
int WQFStepBlockBase::GetStepNumbers(WQIntArray* paiStepNumbers) const
{
    RVK_ASSERT(paiStepNumbers);
    const int n = GetNumSteps();
    const int iNeeded = paiStepNumbers->GetNumItems() + n;
    // Room for the new total is reserved once, so the appends that follow need not enlarge the
    // array step by step.
    if (n > 0 && paiStepNumbers->GetNumAllocated() < iNeeded) paiStepNumbers->Resize(iNeeded, -1, false);
    for (int i = 0; i < n; ++i) paiStepNumbers->Append(GetStep(i)->iStepNumber);
    return n;
}

// Gives the position that keeps the steps ascending. An equal number is no obstacle: the new step
// goes behind it, so with steps 1, 3, 5 both 3 and 4 give index 2. A caller that wants no
// duplicates has to ask FindStepIndex first.
int WQFStepBlockBase::FindInsertIndex(int iStepNumber) const
{
    const int n = GetNumSteps();
    if (n < 1) return 0;
    const WQFStepInfo* pLastStep = GetStep(n - 1);
    RVK_ASSERT(pLastStep);
    if (iStepNumber > pLastStep->iStepNumber) return n;
    for (int i = 0; i < n; ++i)
    {
        const WQFStepInfo* pCurrentStep = GetStep(i);
        RVK_ASSERT(pCurrentStep);
        if (pCurrentStep->iStepNumber > iStepNumber) return i;
    }
    return n;
}

int WQFStepBlockBase::FindStepIndexForState(int iStateIndex) const
{
    const int n = GetNumSteps();
    if (n < 1) return -1;
    // WQFFindRangeIndex takes the numbers as one plain array, while the steps are reachable only
    // one at a time through GetStep; hence the copy on each call. The early return above ensures
    // that it is never empty.
    std::vector<int> aiNumbers(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) aiNumbers[static_cast<size_t>(i)] = GetStep(i)->iStepNumber;
    return WQFFindRangeIndex(iStateIndex, aiNumbers.data(), n);
}
