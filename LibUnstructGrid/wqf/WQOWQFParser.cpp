// File-level operations of the legacy result-file parser: headers, the two passes, the block
// store, and opening and closing the output.
#include "WQOWQFParser.h"

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>

#include "WQOFile.h"
#include "WQOProgress.h"
#include "WQOWQFBlockDB.h"
#include "WQOWQFBlocks.h"
#include "rvkAssert.h"
#include "rvkFile.h"

namespace {

// Reads and writes the legacy result file at the level of whole files, leaving the content of a
// block to its own class. ParseFile opens the input, checks the header and walks the blocks with
// FindNextBlock, filing the parsed ones in the block store; ReadBlocks walks the headers again and
// lets the stored blocks load their data. Output starts with CreateOutputFile or AppendFile,
// brackets a block between BeginBlockOutput and CommitBlockOutput or AbandonBlockOutput, and ends
// with CloseOutputFile. Both directions share the flags for binary form, byte order and
// compression.
rvk::String Text(const WQString& s)
{
    return s.ToRvkString();
}

bool LineStartsWithChar(const WQString& sLine, char16_t c)
{
    // The length test comes first, so an empty line is never indexed.
    return sLine.Length() > 0 && sLine[0] == c;
}

// Keywords of the table that stand for no block: their content is passed over by an unknown
// block, and a reader is told so as for any other skipped block.
bool IsPlaceholderType(WQFBlockType type)
{
    return type == WQF_BLOCK_DUMMY1 || type == WQF_BLOCK_DUMMY2;
}

}  // namespace

WQFParser::WQFParser(WQString sFileName)
    : m_pInFile(nullptr),
      m_pOutFile(nullptr),
      m_bBinary(false),
      m_bSwapBytes(false),
      m_llNumBytesRead(0),
      m_pBlockDB(new WQFBlockDB),
      m_iLineNumber(0),
      m_bLineUnread(false),
      m_bParsed(false),
      m_iVersion(0),
      m_bSkipBlockVerification(true),
      m_bInDataBlock(false),
      m_iDataBlockPos(0),
      m_iUncompressedSize(-1),
      m_bReadingDataBlock(255),
      m_bCompressed(false)
{
    m_pLogger = rvk::LogManager::instance()->logger(rvk::String("tov.rvk.unstruct.wqf"));
    // Reset asserts and clears the block store, which the initializer list has created by now. It
    // also blanks the file name, so the name is stored after it.
    Reset();
    m_sFileName = sFileName;
}

WQFParser::~WQFParser()
{
    // Reset needs the store, so it runs before the store is deleted.
    Reset();
    delete m_pBlockDB;
}

void WQFParser::CloseStreams()
{
    if (m_pInFile) std::fclose(m_pInFile);
    if (m_pOutFile) std::fclose(m_pOutFile);
    // The null pointers let this run again without closing a stream twice, and tell the other
    // methods that nothing is open.
    m_pInFile = nullptr;
    m_pOutFile = nullptr;
}

// Brings the parser back to its state after construction, without a file name. Blocks are dropped
// and both streams closed, so block pointers obtained earlier must not be relied on unless the
// holder has its own reference.
void WQFParser::Reset()
{
    RVK_ASSERT(m_pBlockDB);
    ReportRepairedTexts();
    SetReadingBlock(WQString());
    m_pBlockDB->Clear();
    CloseStreams();
    ResetBudgets();
    m_llDecompressionBound = 0;
    m_sFileName = WQString();
    m_bParsed = false;
    m_bLineUnread = false;
    // Verification has to be asked for again after each Reset; ParseFileUnguarded runs
    // VerifyBlocks only when this flag is off.
    m_bSkipBlockVerification = true;
    m_iLineNumber = 0;
    m_lineAtPosition.clear();
    m_llNumBytesRead = 0;
    m_bCompressed = false;
    m_bBinary = false;
    m_bSwapBytes = false;
    m_bInDataBlock = false;
    m_iDataBlockPos = 0;
    m_bReadingDataBlock = 255;
}

// Replaces the current input. Line counters, remembered lines and budgets belong to one pass over
// one file, so they start anew even when the open fails; m_pInFile is then null.
bool WQFParser::OpenInput(const WQString& sFileName)
{
    if (m_pInFile) std::fclose(m_pInFile);
    m_pInFile = rvk::File::fopen(Text(sFileName), rvk::String("rb"));
    ResetBudgets();
    m_iLineNumber = 0;
    m_lineAtPosition.clear();
    m_bLineUnread = false;
    return m_pInFile != nullptr;
}

// Clears what is counted against a single input. m_llDecompressionBound is not touched here but in
// Reset, so a bound set before ParseFile survives the OpenInput call inside it.
void WQFParser::ResetBudgets()
{
    m_llRangeIDs = 0;
    m_parsedSections = SectionLedger();
    m_readSections = SectionLedger();
    m_recordMemory.clear();
    m_llRecordMemory = 0;
    m_llBlockIDsRevision = -1;
}

// On success the input stands behind the header, ready for FindNextBlock. The text in szOpenError
// needs a %1 for the file name.
bool WQFParser::OpenAndCheckHeader(const WQString& sFileName, const char* szOpenError)
{
    if (!OpenInput(sFileName))
    {
        WQF_LOG_ERROR(m_pLogger, rvk::String(szOpenError).arg(Text(sFileName)));
        return false;
    }
    if (!CheckFileHeader())
    {
        WQF_LOG_ERROR(m_pLogger, rvk::String("WQF File : '%1' has an error in the header").arg(Text(sFileName)));
        return false;
    }
    return true;
}

//--------------------------------------------------------------------------------------------------
// Headers

bool WQFParser::IsBinaryData(FILE* pFile)
{
    // A null file counts as text.
    if (!pFile) return false;
    unsigned char aubBuffer[1024];
    WQRewindFile(pFile);
    const size_t iNumRead = std::fread(aubBuffer, 1, sizeof(aubBuffer), pFile);
    // The probe moved the input; it goes back to the start for the test that follows.
    WQRewindFile(pFile);
    // A UTF-16 little-endian byte order mark counts as text.
    if (iNumRead > 4 && aubBuffer[0] == 0xFF && aubBuffer[1] == 0xFE) return false;
    return WQBinaryFile::IsBinaryFile(pFile);
}

// Sets m_bBinary, m_bSwapBytes, m_iVersion and, for an extended binary header, m_bCompressed.
// Later reads depend on these, so this must run on a newly opened input before any block is looked
// for.
bool WQFParser::CheckFileHeader()
{
    RVK_ASSERT(m_pInFile);
    m_bBinary = IsBinaryData(m_pInFile);
    if (m_bBinary)
    {
        // The byte order is settled before the first ReadOneInt, so that the magic numbers can be
        // compared as plain values.
        m_bSwapBytes = WQBinaryFile::DetectByteSwap(m_pInFile, WQF_MAGIC_1, WQF_MAGIC_1);
        int aiMagic[3];
        for (int i = 0; i < 3; ++i)
            if (!ReadOneInt(&aiMagic[i])) return false;
        if (aiMagic[0] != WQF_MAGIC_1 || aiMagic[1] != WQF_MAGIC_2 || aiMagic[2] != WQF_MAGIC_3) return false;
        if (!ReadOneInt(&m_iVersion)) return false;
        if (!ReadHeaderExtension()) return false;
    }
    else
    {
        WQString sLine;
        if (!ReadLine(&sLine) || sLine.IsEmpty())
        {
            WQF_LOG_ERROR(m_pLogger, rvk::String("Error reading WQF ASCII header"));
            return false;
        }
        WQString sMagic = sLine.GetFirstWord(u'-');
        if (sMagic != WQString(u"*WQF"))
        {
            WQF_LOG_ERROR(m_pLogger, rvk::String("Illegal WQF ASCII header"));
            return false;
        }
        WQString sVersion = sLine.GetNextWord(u'-');
        const float fVersion = sVersion.AsFloat(0.0f);
        // "*WQF-1.00" gives 1 and "*WQF-2.50" gives 2. Converting a float that does not fit an int
        // is undefined, so values outside the range, and NaN, which fails both comparisons, become
        // 3 and are refused below.
        m_iVersion = (fVersion > -1e9f && fVersion < 1e9f) ? static_cast<int>(fVersion) : 3;
    }
    if (m_iVersion >= 3)
    {
        WQF_LOG_ERROR(m_pLogger, rvk::String("Wrong WQF file version"));
        return false;
    }
    return true;
}

bool WQFParser::ReadHeaderExtension()
{
    // Versions below 2 have no extension; the next int is already the first block's.
    if (m_iVersion < 2) return true;
    int iExtensionSize = 0;
    int iCompressed = 0;
    if (!ReadOneInt(&iExtensionSize) || !ReadOneInt(&iCompressed)) return false;
    m_bCompressed = iCompressed != 0;
    // The size counts the compression flag just read; the rest of the extension must be there.
    const std::int64_t iRest = static_cast<std::int64_t>(iExtensionSize) - 4;
    // The size comes from the file, so it is held against the bytes left before anything is
    // skipped. A size of 12 leaves 8 bytes after the flag, a size of 4 leaves none.
    if (iExtensionSize < 0 || iRest > GetRemainingInputSize()) return false;
    return SkipBytes(static_cast<int>(iRest));
}

bool WQFParser::WriteHeaderExtension()
{
    // The extension holds 4 bytes, the flag alone, and the flag is 1. ReadHeaderExtension takes
    // this back as compressed with nothing left to skip.
    Write(4);
    Write(1);
    return true;
}

bool WQFParser::WriteFileHeader()
{
    if (m_bBinary)
    {
        if (!Write(WQF_MAGIC_1) || !Write(WQF_MAGIC_2) || !Write(WQF_MAGIC_3)) return false;
        // Only compressed output needs the extension and so version 2; plain output stays at
        // version 1.
        if (!m_bCompressed) return Write(1);
        if (!Write(2)) return false;
        return WriteHeaderExtension();
    }
    if (!WriteLineFormatted("*WQF-%d.00", 1)) return false;
    return WriteLine(WQString(u""));
}

bool WQFParser::WriteBlockEndMarker()
{
    return Write(WQF_BLOCK_END_MARKER);
}

bool WQFParser::SkipBinaryFileHeader(int iFirstInt)
{
    // Any other value is left to the caller as a block code, with nothing more consumed.
    if (iFirstInt != WQF_MAGIC_1) return false;
    int iValue = 0;
    // The first magic number was read by the caller, so two magic numbers and the version remain.
    for (int i = 0; i < 3; ++i)
        if (!ReadOneInt(&iValue)) return false;
    if (m_iVersion >= 2)
    {
        int iExtensionSize = 0;
        if (!ReadOneInt(&iExtensionSize)) return false;
        // The size covers the flag too, so skipping it whole ends behind the extension. With a
        // size of 4, just the flag is passed.
        if (!SkipBytes(iExtensionSize)) return false;
    }
    return true;
}

// Passes the header of a file that CheckFileHeader has already examined: m_bBinary and m_iVersion
// must be set and the input must stand at its start. Unlike SkipBinaryFileHeader, it reads the
// first magic number itself, hence four ints instead of three.
bool WQFParser::SkipFileHeader()
{
    if (m_bBinary)
    {
        int iValue = 0;
        for (int i = 0; i < 4; ++i)
            if (!ReadOneInt(&iValue)) return false;
        if (m_iVersion >= 2)
        {
            int iExtensionSize = 0;
            if (!ReadOneInt(&iExtensionSize)) return false;
            if (!SkipBytes(iExtensionSize)) return false;
        }
        return true;
    }
    WQString sLine;
    return ReadLine(&sLine);
}

// Tests a file by its first bytes without touching the state of a parser, using a stream of its
// own. The version is not looked at, so a true result does not promise that CheckFileHeader will
// accept the file.
bool WQFParser::IsWQFFile(WQString sFileName, bool* pbBinary)
{
    FILE* pFile = rvk::File::fopen(Text(sFileName), rvk::String("rb"));
    if (!pFile) return false;
    const bool bBinary = IsBinaryData(pFile);
    if (pbBinary) *pbBinary = bBinary;
    bool bResult = false;
    if (bBinary)
    {
        int aiValues[6];
        // Six ints are demanded although three are compared, so a binary file under 24 bytes is
        // not accepted.
        if (std::fread(aiValues, 4, 6, pFile) == 6)
        {
            // A first value that differs may be the magic number in the other byte order; all
            // values are swapped and compared once more.
            if (aiValues[0] != WQF_MAGIC_1) WQBinaryFile::SwapBytes(aiValues, 4, 6);
            bResult = aiValues[0] == WQF_MAGIC_1 && aiValues[1] == WQF_MAGIC_2 && aiValues[2] == WQF_MAGIC_3;
        }
    }
    else
    {
        char szLine[1023];
        // The mark may stand anywhere in the first line, as far as the buffer reaches.
        if (std::fgets(szLine, sizeof(szLine), pFile)) bResult = std::strstr(szLine, "*WQF-") != nullptr;
    }
    std::fclose(pFile);
    return bResult;
}

WQString WQFParser::GetPositionText()
{
    if (m_bBinary)
    {
        WQFFilePosition position = 0;
        GetFilePosition(&position);
        return WQString(u"Filepos: ") + WQString::FromInt(static_cast<int>(position));
    }
    // In ASCII files the line number and the last line serve as position; a null line is shown as
    // empty text.
    return WQString(u"\nLine: ") + WQString::FromInt(m_iLineNumber) + WQString(u"\nContents: ") +
           (m_sLine.IsNull() ? WQString(u"") : m_sLine);
}

//--------------------------------------------------------------------------------------------------
// First pass

namespace {

// A raised decompression bound lets a file ask for more memory than there is: that is a refusal
// of the file, never an exception for the caller.
template <typename F>
bool RefusingWithoutMemory(rvk::ref<rvk::Logger> logger, F&& call)
{
    // Only a failed allocation becomes a refusal; other exceptions pass through to the caller.
    try
    {
        return call();
    }
    catch (const std::bad_alloc&)
    {
        WQF_LOG_ERROR(logger, rvk::String("Not enough memory to read the WQF file"));
        return false;
    }
}

}  // namespace

// Runs the first pass and clears up after a failure. An exception can leave the pass at any point,
// so m_bParsed is withdrawn and the data block being read is closed here and not in the code that
// failed.
bool WQFParser::ParseFile(WQProgress* pProgress)
{
    if (RefusingWithoutMemory(m_pLogger, [&] { return ParseFileUnguarded(pProgress); })) return true;
    m_bParsed = false;
    CloseReadDataBlock();
    return false;
}

bool WQFParser::ParseFileUnguarded(WQProgress* pProgress)
{
    if (m_sFileName.IsEmpty())
    {
        WQF_LOG_ERROR(m_pLogger, rvk::String("WQF Parser: No file specified."));
        return false;
    }
    SetReadingBlock(WQString());
    if (!OpenAndCheckHeader(m_sFileName, "Error opening WQF file: '%1'")) return false;
    // VerifyBlocks starts a parse of its own when m_bParsed is false, so the flag must be set
    // before it is called below.
    m_bParsed = ParseBlocks(pProgress);
    if (!m_bParsed) return false;
    if (!CheckBlockIDs())
    {
        WQF_LOG_ERROR(m_pLogger, rvk::String("WQF File : '%1' has illegal block IDs").arg(Text(m_sFileName)));
        m_bParsed = false;
        return false;
    }
    if (!m_bSkipBlockVerification) m_bParsed = VerifyBlocks(pProgress);
    return m_bParsed;
}

// Creates, parses and files one block after another until the end of the input. An input without
// any block is an error. After a failed block, those filed earlier stay in the store; only a
// cancel empties it.
bool WQFParser::ParseBlocks(WQProgress* pProgress)
{
    WQFBlockType type = WQF_BLOCK_UNKNOWN;
    int iID = 0;
    bool bEOF = false;
    if (!FindNextBlock(&type, &iID, &bEOF)) return false;
    if (bEOF)
    {
        WQF_LOG_ERROR(m_pLogger, rvk::String("No blocks found in WQF file"));
        return false;
    }

    // Sections passed from here on are counted as the file's, against the bound of the parse.
    struct FirstPass
    {
        bool& bFlag;
        explicit FirstPass(bool& b) : bFlag(b) { bFlag = true; }
        // Runs on each way out, by return or exception, so the flag cannot stay set after the
        // pass.
        ~FirstPass() { bFlag = false; }
    } firstPass(m_bFirstPass);

    const std::int64_t iLength = WQGetFileLength(m_pInFile);
    if (pProgress) pProgress->SetMessage(WQString(u"Parsing WQF file..."));
    int iLastPercent = -1;

    while (!bEOF)
    {
        if (pProgress && iLength > 0)
        {
            WQFFilePosition position = 0;
            GetFilePosition(&position);
            int iPercent = static_cast<int>(static_cast<float>(position) / static_cast<float>(iLength) * 100.0f);
            // The position may pass the measured length or be unknown, so the value is clamped.
            // Position 250 of 1000 bytes gives 25.
            iPercent = std::max(0, std::min(100, iPercent));
            // The progress object is called, and a cancel noticed, only when the whole percentage
            // changes.
            if (iPercent != iLastPercent)
            {
                if (pProgress->SetPercentAndCheckCancel(iPercent))
                {
                    m_pBlockDB->Clear();
                    WQF_LOG_ERROR(m_pLogger, rvk::String("Action aborted by user"));
                    return false;
                }
                iLastPercent = iPercent;
            }
        }

        WQFBlock* pBlock = CreateBlock(type, iID);
        if (!pBlock) return false;
        // This reference keeps the block alive until it has been handed to the store; every path
        // below gives it back exactly once.
        WQFBlock::AddRefBlock(pBlock);
        bool bParsedBlock = false;
        try
        {
            bParsedBlock = pBlock->ParseBlock();
        }
        catch (...)
        {
            WQFBlock::ReleaseBlock(pBlock);
            // The release above must come first, since nobody else holds the block yet. The
            // exception then goes on to ParseFile.
            throw;
        }
        ReportRepairedTexts();
        if (!bParsedBlock)
        {
            WQF_LOG_ERROR(m_pLogger, rvk::String("Error parsing block. Type: %1 ID: %2").arg(static_cast<int>(type)).arg(iID));
            WQFBlock::ReleaseBlock(pBlock);
            return false;
        }
        bool bReplaced = false;
        const bool bAdded = m_pBlockDB->AddBlock(pBlock, &bReplaced);
        // Type and ID are taken from the block, not from the header, and before the release, which
        // may delete a block that was not added.
        const WQFBlockType storedType = pBlock->GetBlockType();
        const int iStoredID = pBlock->GetID();
        WQFBlock::ReleaseBlock(pBlock);
        if (!bAdded)
        {
            WQF_LOG_ERROR(m_pLogger, rvk::String("Error adding block to database. Type: %1 ID: %2").arg(static_cast<int>(type)).arg(iID));
            return false;
        }
        // A duplicate is no error here: the later block takes the place of the earlier one and a
        // warning names it.
        if (bReplaced)
            WQF_LOG_WARNING(m_pLogger, rvk::String("Duplicate block replaced: Blocktype: %1, ID: %2")
                                           .arg(Text(WQFGetKeywordFromBlockType(storedType)))
                                           .arg(iStoredID));
        SetReadingBlock(WQString());
        if (!FindNextBlock(&type, &iID, &bEOF)) return false;
    }
    if (pProgress) pProgress->SetPercent(100);
    return true;
}

// Moves to the next block header and delivers its type and ID, leaving the input behind them. The
// end of the input is a success with *pbEOF set; false means an error. Blocks of unknown type are
// passed over with a warning, while placeholder types are returned so that the caller can handle
// their content.
bool WQFParser::FindNextBlock(WQFBlockType* pType, int* piID, bool* pbEOF)
{
    RVK_ASSERT(pType && piID && pbEOF);
    *pType = WQF_BLOCK_UNKNOWN;
    *piID = -1;
    *pbEOF = false;
    if (!m_bBinary)
    {
        while (*pType == WQF_BLOCK_UNKNOWN)
        {
            WQString sLine;
            if (!ReadLine(&sLine)) return false;
            if (sLine.IsEmpty())
            {
                // An empty result from ReadLine is the end of the file only if the stream says so;
                // otherwise it is a read error.
                if (m_pInFile && std::feof(m_pInFile))
                {
                    *pbEOF = true;
                    return true;
                }
                return false;
            }
            if (!LineStartsWithChar(sLine, u'*'))
            {
                WQF_LOG_ERROR(m_pLogger, rvk::String("Block Not Found. '%1'").arg(Text(GetPositionText())));
                return false;
            }
            // A file header line is accepted before any block, not only at the start of the file;
            // the line after it is then taken as the block header.
            if (sLine.StartsWith(WQString(u"*WQF-")))
            {
                if (!ReadLine(&sLine)) return false;
                if (sLine.IsEmpty())
                {
                    *pbEOF = m_pInFile && std::feof(m_pInFile);
                    return *pbEOF;
                }
            }
            const bool bKeyword = ParseBlockHeader(sLine, pType, piID);
            if (bKeyword && *pType != WQF_BLOCK_UNKNOWN && !IsPlaceholderType(*pType)) return true;
            // "*UNKNOWN" itself is passed over with its lines, as any keyword without a block.
            if (!bKeyword && *pType == WQF_BLOCK_ILLEGAL)
            {
                // The first line was checked for its star above, so only the line after a file
                // header line can arrive here without one.
                WQF_LOG_ERROR(m_pLogger, rvk::String("Illegal block header. %1").arg(Text(GetPositionText())));
                return false;
            }
            WQString sShown = sLine;
            sShown.TrimRight();
            WQF_LOG_WARNING(m_pLogger, rvk::String("An unknown block was found in the file.\nLine: %1: '%2'")
                                           .arg(m_iLineNumber)
                                           .arg(Text(sShown)));
            // The content is left unread for the block that the caller creates.
            if (IsPlaceholderType(*pType)) return true;
            // An unknown block has no length in ASCII form; it lasts until the next line with a
            // star or the end of the file.
            for (;;)
            {
                if (!ReadLine(&sLine)) return false;
                if (sLine.IsEmpty())
                {
                    *pbEOF = true;
                    return true;
                }
                if (LineStartsWithChar(sLine, u'*')) break;
            }
            // That line is the next header, so it is given back for the outer loop to read again.
            UnreadLine();
            *pType = WQF_BLOCK_UNKNOWN;
        }
        return true;
    }

    while (*pType == WQF_BLOCK_UNKNOWN)
    {
        int iCode = 0;
        bool bEOF = false;
        if (!ReadOneInt(&iCode, &bEOF)) return false;
        // The end marker of the block before may still be ahead; it is passed before the type code
        // is read.
        if (!bEOF && IsBlockEndMarker(iCode))
            if (!ReadOneInt(&iCode, &bEOF)) return false;
        if (bEOF)
        {
            *pbEOF = true;
            return true;
        }
        // A complete file header may stand where a block is expected; the type code is then the
        // int after it.
        if (SkipBinaryFileHeader(iCode))
        {
            if (!ReadOneInt(&iCode, &bEOF)) return false;
            if (bEOF)
            {
                *pbEOF = true;
                return true;
            }
        }
        *pType = WQFBlockTypeFromCode(iCode);
        if (*pType == WQF_BLOCK_ILLEGAL)
        {
            WQF_LOG_ERROR(m_pLogger, rvk::String("Illegal block type found: %1. Legal range: %2 - %3")
                                         .arg(iCode)
                                         .arg(WQF_MIN_BLOCK_CODE)
                                         .arg(WQF_MAX_BLOCK_CODE));
            return false;
        }
        if (IsPlaceholderType(*pType))
        {
            if (!ReadOneInt(piID)) return false;
            WQF_LOG_WARNING(m_pLogger, rvk::String("An unknown block was found in the file.\nBlock Type: %1, ID: %2.")
                                           .arg(iCode)
                                           .arg(*piID));
            return true;
        }
        // For a known type only the ID is consumed; its sizes are left to ParseBlock.
        if (*pType != WQF_BLOCK_UNKNOWN) return ReadOneInt(piID);

        int iRecordSize = 0;
        int iDataSize = 0;
        if (!ReadOneInt(piID) || !ReadOneInt(&iRecordSize) || !ReadOneInt(&iDataSize)) return false;
        // The record size counts the two size ints already read, 8 bytes. Sizes of 96 and 200
        // leave 96 + 200 - 8 = 288 bytes to skip. The sum is made in 64 bits, so two large sizes
        // cannot wrap before the comparison below.
        const long long llSkip = static_cast<long long>(iRecordSize) + iDataSize - 8;
        if (iRecordSize < 8 || iDataSize < 0 || llSkip > GetRemainingInputSize())
        {
            WQF_LOG_ERROR(m_pLogger, rvk::String("Unknown block.\nType: %1, ID: %2. Illegal sizes: %3, %4. %5")
                                         .arg(iCode)
                                         .arg(*piID)
                                         .arg(iRecordSize)
                                         .arg(iDataSize)
                                         .arg(Text(GetPositionText())));
            return false;
        }
        int iMarker = 0;
        if (!SkipBytes(static_cast<int>(llSkip)) || !ReadOneInt(&iMarker)) return false;
        // The marker must follow right behind the skipped bytes; anything else means that the
        // sizes do not describe the block.
        if (!IsBlockEndMarker(iMarker))
        {
            WQF_LOG_ERROR(m_pLogger, rvk::String("Unknown block.\nType: %1, ID: %2. End marker found: %3. %4")
                                         .arg(iCode)
                                         .arg(*piID)
                                         .arg(iMarker)
                                         .arg(Text(GetPositionText())));
            return false;
        }
        WQF_LOG_WARNING(m_pLogger, rvk::String("An unknown block was found in the file.\nBlock Type: %1, ID: %2.").arg(iCode).arg(*piID));
        *pType = WQF_BLOCK_UNKNOWN;
    }
    return true;
}

// Splits a header line into type and ID. True means a keyword of the table, with 0 as the fallback
// for the ID. On false the ID is -1 and the type tells the caller how to go on: unknown for a line
// with a star, whose content can be skipped, illegal for one without.
bool WQFParser::ParseBlockHeader(WQString sLine, WQFBlockType* pType, int* piID)
{
    WQString sKeyword = sLine.GetFirstWord();
    const WQFBlockType type = WQFGetBlockTypeFromKeyword(sKeyword);
    // A failed lookup and the keyword of the unknown type give the same value, so the text is
    // compared to tell them apart.
    if (type != WQF_BLOCK_UNKNOWN || sKeyword == WQFGetKeywordFromBlockType(WQF_BLOCK_UNKNOWN))
    {
        *pType = type;
        *piID = sLine.GetNextWord().AsInt(0);
        return true;
    }
    *piID = -1;
    *pType = LineStartsWithChar(sLine, u'*') ? WQF_BLOCK_UNKNOWN : WQF_BLOCK_ILLEGAL;
    return false;
}

bool WQFParser::CheckBlockIDs()
{
    for (int t = 0; t < WQF_NUM_BLOCK_TYPES; ++t)
    {
        const WQFBlockType type = static_cast<WQFBlockType>(t);
        const int n = m_pBlockDB->GetNumBlocks(type);
        // Types with 50 or more blocks are not examined for duplicates.
        if (n < 1 || n >= 50) continue;
        WQIntArray aiIDs;
        aiIDs.Allocate(n, -1, false);
        for (int i = 0; i < n; ++i) aiIDs.Add(m_pBlockDB->GetBlockAt(type, i)->GetID());
        // Sorting brings equal IDs side by side, so comparing neighbours is enough: 7, 3, 7
        // becomes 3, 7, 7 and the 7 is reported.
        aiIDs.Sort(true);
        for (int i = 1; i < n; ++i)
        {
            if (aiIDs[i] == aiIDs[i - 1])
            {
                WQF_LOG_ERROR(m_pLogger, rvk::String("Duplicate block IDs found in '%1' blocks. ID: %2")
                                             .arg(Text(WQFGetKeywordFromBlockType(type)))
                                             .arg(aiIDs[i]));
                return false;
            }
        }
    }
    if (m_pBlockDB->GetNumBlocks(WQF_BLOCK_OSTRIXGEOMETRY) >= 2)
    {
        WQF_LOG_ERROR(m_pLogger, rvk::String("More than one *OSTRIXGEOMETRY block specified. A WQF file should only "
                                             "contain one *OSTRIXGEOMETRY block with ID = 1."));
        return false;
    }
    return true;
}

// Parses first if that has not been done, then stops at the first block that fails its check.
bool WQFParser::VerifyBlocks(WQProgress* pProgress)
{
    if (!m_bParsed && !ParseFile(pProgress)) return false;
    const int n = m_pBlockDB->GetTotalNumBlocks();
    for (int i = 0; i < n; ++i)
    {
        WQFBlock* pBlock = m_pBlockDB->GetBlockByIndex(i);
        if (pBlock && !pBlock->VerifyBlock()) return false;
    }
    return true;
}

// Runs the second pass from the current input position, so the caller must have placed the input
// at a file header or a block header. As in ParseFile, a data block left open by a failure is
// closed here.
bool WQFParser::ReadBlocks()
{
    if (RefusingWithoutMemory(m_pLogger, [&] { return ReadBlocksUnguarded(); })) return true;
    CloseReadDataBlock();
    return false;
}

bool WQFParser::ReadBlocksUnguarded()
{
    WQFBlockType type = WQF_BLOCK_UNKNOWN;
    int iID = 0;
    bool bEOF = false;
    SetReadingBlock(WQString());
    if (!FindNextBlock(&type, &iID, &bEOF)) return false;
    if (bEOF)
    {
        WQF_LOG_ERROR(m_pLogger, rvk::String("No blocks found in WQF file"));
        return false;
    }
    while (!bEOF)
    {
        WQFFilePosition afterHeader = 0;
        if (!GetFilePosition(&afterHeader)) return false;
        // In ASCII files a line may have been given back but not yet read again. That state
        // belongs to the position and is kept with it.
        const bool bLinePending = m_bLineUnread;

        // Blocks filed under another type or ID (or removed since) have nothing to read here.
        WQFBlock* pBlock = m_pBlockDB->GetBlock(type, iID);
        // A header without a stored block is no error; its content is just passed over below.
        if (pBlock && !pBlock->ReadBlock())
        {
            WQF_LOG_ERROR(m_pLogger, rvk::String("Error reading block. %1").arg(Text(GetPositionText())));
            return false;
        }
        // Pass over the block in the file, wherever its own read left the input.
        if (SetFilePosition(afterHeader) != 0) return false;
        // Restored after the move, so that the skipper starts from the same state as the block's
        // own read did.
        m_bLineUnread = bLinePending && !m_bBinary;
        WQFUnknownBlock skipper(this, iID, type);
        // The temporary block carries the type and ID found in the file and only moves the input
        // past the content; it never enters the store.
        if (!skipper.ParseBlock()) return false;
        SetReadingBlock(WQString());
        if (!FindNextBlock(&type, &iID, &bEOF)) return false;
    }
    return true;
}

//--------------------------------------------------------------------------------------------------
// Writing

bool WQFParser::CreateOutputFile(bool bBinary, bool bCompress)
{
    if (m_sOutputFileName.IsBlank())
    {
        WQF_LOG_ERROR(m_pLogger, rvk::String("Output filename is blank"));
        return false;
    }
    m_bBinary = bBinary;
    m_bCompressed = bCompress;
    // Output is in this machine's byte order, whatever an input read earlier used.
    m_bSwapBytes = false;
    const char* szMode = bBinary ? "wb" : "w";
    if (m_pOutFile) std::fclose(m_pOutFile);
    m_bOutputDamaged = false;
    // No block is open in the new file, so CloseOutputFile has nothing to take back.
    m_blockStart = -1;
    m_pOutFile = rvk::File::fopen(Text(m_sOutputFileName), rvk::String(szMode));
    if (!m_pOutFile)
    {
        WQF_LOG_ERROR(m_pLogger, rvk::String("Error creating WQF file: '%1' (mode: '%2')")
                                     .arg(Text(m_sOutputFileName))
                                     .arg(rvk::String(szMode)));
        return false;
    }
    if (!WriteFileHeader())
    {
        WQF_LOG_ERROR(m_pLogger, rvk::String("Error writing header"));
        return false;
    }
    return true;
}

bool WQFParser::AppendFile(WQString sFileName)
{
    if (sFileName.IsEmpty())
    {
        WQF_LOG_ERROR(m_pLogger, rvk::String("WQF Parser: No file specified."));
        return false;
    }
    // The file is opened as input first, because its header decides whether blocks are appended in
    // binary or ASCII form.
    if (!OpenAndCheckHeader(sFileName, "Append: File not found: '%1'")) return false;
    // Only the header was needed; any input that was open before is gone as well.
    std::fclose(m_pInFile);
    m_pInFile = nullptr;
    // Blocks are written in this machine's order: appending them to a file of the other order
    // would leave a file that no reader can take apart.
    if (m_bSwapBytes)
    {
        WQF_LOG_ERROR(m_pLogger, rvk::String("Append: '%1' is stored in the other byte order; blocks cannot be "
                                             "appended to it")
                                     .arg(Text(sFileName)));
        return false;
    }
    if (m_pOutFile) std::fclose(m_pOutFile);
    m_bOutputDamaged = false;
    m_blockStart = -1;
    m_pOutFile = rvk::File::fopen(Text(sFileName), rvk::String(m_bBinary ? "ab" : "a+t"));
    if (!m_pOutFile)
    {
        WQF_LOG_ERROR(m_pLogger, rvk::String("Error opening file '%1' for append").arg(Text(sFileName)));
        return false;
    }
    // The name changes only on success, so a refused append keeps the earlier output name.
    m_sOutputFileName = sFileName;
    return true;
}

bool WQFParser::CloseOutputFile()
{
    // Returns false when no output is open.
    if (!m_pOutFile) return false;
    // A block left open by a writer that threw is taken back before the file is closed.
    if (m_blockStart >= 0) AbandonBlockOutput();
    // fclose writes out what is still buffered, so its result decides whether the file is
    // complete.
    bool bOK = std::fclose(m_pOutFile) == 0;
    m_pOutFile = nullptr;
    if (m_bOutputDamaged)
    {
        WQF_LOG_ERROR(m_pLogger, rvk::String("'%1' holds part of a block that was refused and could not be taken back "
                                             "out of it")
                                     .arg(Text(m_sOutputFileName)));
        bOK = false;
    }
    m_bOutputDamaged = false;
    return bOK;
}

// Marks where a block starts so that it can be taken back as a whole. Call it before the first
// write of the block, then end with CommitBlockOutput or AbandonBlockOutput.
bool WQFParser::BeginBlockOutput(const WQString& sBlockLine)
{
    m_sWritingBlock = sBlockLine;
    m_sBlockWriteFailure = WQString();
    m_llOutputLine = 1;
    m_llLineBytes = 0;
    m_blockStart = -1;
    // Without an output a writer may still refuse; its first write is a failed precondition.
    if (!m_pOutFile) return true;
    // What came before is in the file, so that taking the block back drops nothing else; the
    // end of the file is where the block starts, in append mode as in write mode.
    struct stat st;
    if (std::fflush(m_pOutFile) != 0 || ::fstat(fileno(m_pOutFile), &st) != 0)
    {
        LogWriteFailure(WQString(u"Error writing to the file before the block"));
        m_sWritingBlock = WQString();
        return false;
    }
    // With 100 bytes in the file and 20 still buffered, the flush makes the size 120, and that is
    // the start of the block.
    m_blockStart = st.st_size;
    return true;
}

bool WQFParser::CommitBlockOutput()
{
    const bool bOK = m_pOutFile && std::fflush(m_pOutFile) == 0;
    if (!bOK)
    {
        // The start mark stays set on failure, so the partial block can still be cut off by
        // AbandonBlockOutput or CloseOutputFile.
        LogWriteFailure(WQString(u"Error writing the block to the file"));
        return false;
    }
    // From here on the block is part of the file and can no longer be taken back.
    m_blockStart = -1;
    m_sWritingBlock = WQString();
    return true;
}

bool WQFParser::AbandonBlockOutput()
{
    // An open data block is discarded before the file is cut, so that nothing of it is written
    // afterwards.
    if (m_bInDataBlock || m_bReadingDataBlock == 0) DiscardWriteDataBlock();
    const WQFFilePosition start = m_blockStart;
    // Cleared before the attempt, so CloseOutputFile does not try a second time; the copies above
    // serve the rest of this method.
    m_blockStart = -1;
    m_llLineBytes = 0;
    const WQString sBlock = m_sWritingBlock;
    m_sWritingBlock = WQString();
    if (!m_pOutFile || start < 0) return true;
    // Bytes of the block still in the stream's buffer are dropped, those in the file cut off.
    __fpurge(m_pOutFile);
    std::clearerr(m_pOutFile);
    // ftruncate does not move the file offset. If a block starts at 120 and has reached 300,
    // writing on without the seek would leave 180 zero bytes in between.
    if (::ftruncate(fileno(m_pOutFile), start) == 0 && ::fseeko(m_pOutFile, start, SEEK_SET) == 0) return true;
    // Remembered until CloseOutputFile, which then reports failure even if the close itself
    // succeeds.
    m_bOutputDamaged = true;
    WQF_LOG_ERROR(m_pLogger, (WQString(u"The refused block could not be taken back out of the file") + sBlock)
                                 .ToRvkString());
    return false;
}

//--------------------------------------------------------------------------------------------------
// Block store

WQFBlock* WQFParser::GetBlock(int iIndex)
{
    return m_pBlockDB->GetBlockByIndex(iIndex);
}

WQFBlock* WQFParser::GetBlock(WQFBlockType type, int iID)
{
    return m_pBlockDB->GetBlock(type, iID);
}

WQFBlock* WQFParser::GetBlockAt(WQFBlockType type, int iIndex)
{
    return m_pBlockDB->GetBlockAt(type, iIndex);
}

int WQFParser::FindBlockIndex(WQFBlockType type, int iID)
{
    return m_pBlockDB->FindBlockIndex(type, iID);
}

int WQFParser::GetNextFreeID(WQFBlockType type)
{
    return m_pBlockDB->GetNextFreeID(type);
}

int WQFParser::GetNumBlocks(WQFBlockType type)
{
    return m_pBlockDB->GetNumBlocks(type);
}

int WQFParser::GetTotalNumBlocks()
{
    return m_pBlockDB->GetTotalNumBlocks();
}

// Adds a block made by the caller. Unlike the first pass, it refuses a type and ID already in the
// store instead of replacing the block.
bool WQFParser::AddBlock(WQFBlock* pBlock)
{
    if (!pBlock) return false;
    if (m_pBlockDB->GetBlock(pBlock->GetBlockType(), pBlock->GetID())) return false;
    bool bReplaced = false;
    if (!m_pBlockDB->AddBlock(pBlock, &bReplaced)) return false;
    // The block is tied to this parser only after the store has taken it; a refused block keeps
    // the parser it had.
    pBlock->SetParser(this);
    return true;
}
