#pragma once

// Reader and writer of one legacy result (WQF) file: encoding and byte-order detection, the file
// header, the two-pass parse into the block store, and the input and output primitives through
// which every block reads and writes.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "WQOByteArray.h"
#include "WQOWQFCommon.h"
#include "WQOString.h"
#include "rvkLog.h"

class WQFBlock;
class WQFBlockDB;
class WQProgress;
class WQVector;

// Logs an error through a logger reference; the message is composed only when it is written.
#define WQF_LOG_ERROR(logger, message)                                                               \
    do                                                                                               \
    {                                                                                                \
        if ((logger).notNull() && (logger)->isErrorEnabled())                                        \
            (logger)->error((message), ::rvk::CodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__)); \
    } while (false)

#define WQF_LOG_WARNING(logger, message)                                                               \
    do                                                                                                 \
    {                                                                                                  \
        if ((logger).notNull() && (logger)->isWarningEnabled())                                        \
            (logger)->warning((message), ::rvk::CodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__)); \
    } while (false)

typedef std::int64_t WQFFilePosition;

// What a small input may stand for. Without a bound set by the caller the compressed data
// sections of an input may decompress to WQF_INFLATE_FACTOR times its size in all, at least
// WQF_INFLATE_MINIMUM bytes; one section to 1 / WQF_INFLATE_SECTION_SHARE of the bound, since a
// block may hold twice the bytes of its section (floats widened to doubles), and never beyond
// WQF_MAX_SECTION_SIZE, what the int size fields of the format can hold. The "a-b" ranges of
// the ID lists of an input may name WQF_RANGE_IDS_PER_BYTE IDs per byte of it, at least
// WQF_RANGE_ID_MINIMUM. In a compressed input the records its blocks make count
// WQF_RECORD_MEMORY_FACTOR times their memory against the same bound, beside what the sections
// decompress to: each record is a heap object or holds some, and the allocator adds to each.
constexpr long long WQF_INFLATE_FACTOR = 4096;
constexpr long long WQF_INFLATE_MINIMUM = 256LL << 20;
constexpr long long WQF_INFLATE_SECTION_SHARE = 2;
constexpr long long WQF_MAX_SECTION_SIZE = 0x7FFFFFFF;
constexpr long long WQF_RANGE_IDS_PER_BYTE = 4;
constexpr long long WQF_RANGE_ID_MINIMUM = 250000;
constexpr long long WQF_RECORD_MEMORY_FACTOR = 2;
// The most bytes of one line of an ASCII file, its line break left out: the reader refuses a
// longer line, the writer never writes one.
constexpr int WQF_MAX_LINE_BYTES = 8191;

class WQFParser
{
public:
    explicit WQFParser(WQString sFileName);
    virtual ~WQFParser();

    WQFParser(const WQFParser&) = delete;
    WQFParser& operator=(const WQFParser&) = delete;

    virtual bool QueryFlag() { return false; }
    virtual int QueryNumber() { return -1; }
    virtual WQString QueryText() { return WQString(u""); }
    virtual bool WriteFileHeader();
    virtual bool WriteBlockEndMarker();
    virtual bool IsWQFFile(WQString sFileName, bool* pbBinary);
    virtual bool IsBlockEndMarker(int iValue) { return iValue == WQF_BLOCK_END_MARKER; }
    virtual bool CheckFileHeader();
    virtual bool SkipBinaryFileHeader(int iFirstInt);
    virtual bool SkipFileHeader();

    // State
    void Reset();
    void SetFileName(WQString sFileName) { m_sFileName = sFileName; }
    void SetOutputFileName(WQString sFileName) { m_sOutputFileName = sFileName; }
    int GetFileVersion() const { return m_iVersion; }
    bool IsAsciiFile() const { return !m_bBinary; }
    bool IsCompressed() const { return m_bCompressed; }
    bool IsSwappingBytes() const { return m_bSwapBytes; }
    bool IsParsed() const { return m_bParsed; }
    void SetSkipBlockVerification(bool bSkip) { m_bSkipBlockVerification = bSkip; }
    bool GetSkipBlockVerification() const { return m_bSkipBlockVerification; }
    // The bytes the compressed data sections of one input may decompress to in all, one section
    // to 1 / WQF_INFLATE_SECTION_SHARE of it: all-zero results compress beyond any ratio, so a
    // caller that trusts a file may raise the bound for it. 0 (the default, and after Reset)
    // takes WQF_INFLATE_FACTOR times the input's size, at least WQF_INFLATE_MINIMUM; so does a
    // negative value.
    void SetDecompressionBound(long long llBytes) { m_llDecompressionBound = llBytes > 0 ? llBytes : 0; }
    long long GetDecompressionBound() const { return m_llDecompressionBound; }
    // Bytes read since the reset. Nothing resets it between the values of the data sections, so
    // it counts in 64 bits: a file of more than 2 GiB passes through it.
    void ResetByteCounter() { m_llNumBytesRead = 0; }
    // Starts the counter at a value: a test's way to a counter of more than 2 GiB.
    void StartByteCounterAt(std::int64_t llCount) { m_llNumBytesRead = llCount; }
    int GetByteCounter() const { return m_llNumBytesRead < 0x7FFFFFFF ? static_cast<int>(m_llNumBytesRead) : 0x7FFFFFFF; }
    int GetLineNumber() const { return m_iLineNumber; }
    rvk::Logger* GetLogger() const { return const_cast<rvk::Logger*>(m_pLogger.p()); }

    // Reading
    bool ParseFile(WQProgress* pProgress);
    // Second pass over the whole file from the input position (after the file header).
    bool ReadBlocks();
    bool VerifyBlocks(WQProgress* pProgress);
    bool CheckBlockIDs();
    bool FindNextBlock(WQFBlockType* pType, int* piID, bool* pbEOF);
    bool ParseBlockHeader(WQString sLine, WQFBlockType* pType, int* piID);
    // A new block for the type (no reference held yet), or null. Types without a class of
    // their own get an unknown block that passes over their content.
    WQFBlock* CreateBlock(WQFBlockType type, int iID);
    bool ParseBlocks(WQProgress* pProgress);
    bool IsBinaryData(FILE* pFile);
    bool ReadHeaderExtension();
    bool WriteHeaderExtension();
    WQString GetPositionText();

    // Writing
    bool CreateOutputFile(bool bBinary, bool bCompress);
    // Opens an existing file for appending blocks; a file of the other byte order is refused.
    bool AppendFile(WQString sFileName);
    // False also when a refused block could not be taken back out of the file.
    bool CloseOutputFile();

    // One block's output, reached the file whole or not at all. Begin notes where the block
    // starts (sBlockLine names it in the refusals of the primitives); Commit pushes its bytes to
    // the file; Abandon cuts the file back to where the block started, false when it cannot
    // (the file is then damaged, and CloseOutputFile says so). The first write failure of the
    // primitives since Begin, for a block that has no message of its own.
    bool BeginBlockOutput(const WQString& sBlockLine);
    bool CommitBlockOutput();
    bool AbandonBlockOutput();
    WQString GetBlockWriteFailure() const { return m_sBlockWriteFailure; }

    // Block store
    WQFBlock* GetBlock(int iIndex);
    WQFBlock* GetBlock(WQFBlockType type, int iID);
    WQFBlock* GetBlockAt(WQFBlockType type, int iIndex);
    int FindBlockIndex(WQFBlockType type, int iID);
    int GetNextFreeID(WQFBlockType type);
    int GetNumBlocks(WQFBlockType type);
    int GetTotalNumBlocks();
    bool AddBlock(WQFBlock* pBlock);

    // Lines (ASCII). A line keeps its line feed; a carriage return before it is dropped, so CR LF
    // files read as LF files do.
    bool ReadLine(WQString* psString);
    void UnreadLine() { m_bLineUnread = true; }
    void DiscardUnreadLine() { m_bLineUnread = false; }
    bool WriteLine(const WQString& sLine);
    bool Write(const WQString& sText);
    bool WriteLineFormatted(const char* szFormat, ...);
    bool WriteFormatted(const char* szFormat, ...);
    bool WriteLineFormatted(const char16_t* szFormat, ...);
    bool WriteFormatted(const char16_t* szFormat, ...);

    // Positions
    bool GetFilePosition(WQFFilePosition* pPosition);
    // 0 on success, as the platform seek.
    int SetFilePosition(WQFFilePosition position);
    // Bytes from the input position to the end of the input, and of the whole input (0 without one).
    std::int64_t GetRemainingInputSize();
    std::int64_t GetInputSize();

    // An "a-b" range whose every ID is the ID of a stored block costs no more than the store
    // holds. The IDs that other ranges add to the ID lists of all blocks read from the input
    // together may not outnumber the range budget (WQF_RANGE_IDS_PER_BYTE and
    // WQF_RANGE_ID_MINIMUM), so that a small file cannot stand for lists of any length. Take is
    // false when the IDs do not fit; a block gives back its IDs when it is read again.
    bool NamesOnlyBlocks(long long llFirst, long long llLast);
    bool TakeRangeIDs(long long llCount);
    void ReturnRangeIDs(long long llCount);
    long long GetRangeIDBudget();
    // The decompression bound of the input (SetDecompressionBound) and one section's share of
    // it, at most WQF_MAX_SECTION_SIZE: a few bytes of compressed zeros stand for any size.
    // Sections are counted by the position of their data section, each once however often it is
    // read. The first pass counts every section it passes, so that a file beyond the bound is
    // refused whole; reading counts the sections it loads apart from those, against the bound in
    // force then, so that a bound lowered after parsing decides for each block by what is read.
    long long GetInflatedBytesBudget();
    long long GetInflatedSectionLimit();
    // Counts the section at that position; an empty text when it fits, else the refusal naming
    // the limit it exceeds and how the bound is raised.
    WQString CountInflatedSection(WQFFilePosition position, int iInflatedSize);
    // The memory the records of a compressed file's blocks take, by the data position of their
    // block: together with what the sections decompress to (those the first pass passed while
    // it runs, those loaded since when reading) no more than the bound above, since a few bytes
    // of a section may stand for a record of a hundred bytes (a cross section), and many small
    // objects cost more than their size. Each block counts once, with what it holds now; an
    // empty text when it fits, else the refusal.
    WQString CountRecordMemory(WQFFilePosition position, long long llBytes);
    // The bound in force, where it comes from and how a trusted file gets more, for the refusals.
    WQString DescribeDecompressionBound();

    // The block whose parse or read runs, as its refusals name it ("\nBlock Type: ... ID: ..."):
    // the values' failures name it too. Empty between blocks.
    void SetReadingBlock(const WQString& sBlockLine) { m_sReadingBlock = sBlockLine; }

    // Values: from the data-block buffer while one is open, else from the input.
    bool ReadOneInt(int* piValue, bool* pEOF = nullptr);
    bool ReadOneFloat(float* pfValue, bool* pEOF = nullptr);
    bool ReadOneVector(WQVector* pVec);
    bool ReadC80(char* pszText);
    bool ReadC80AsString(WQString* psText, bool* pEOF = nullptr);
    // Text of the file, converted in the current locale. Bytes the locale refuses are read as
    // UTF-8, each invalid subpart as U+FFFD with a warning naming the place: the text is kept.
    WQString DecodeText(const char* szText);
    // Keeps where the text read next lies, for DecodeText's warning about it.
    void NoteTextPlace();
    // The one warning about the texts repaired since the last one (those of a block), if any.
    void ReportRepairedTexts();
    bool ReadBytes(unsigned char* pubData, int iNumBytes);
    // Runs of values at once, swapped as single reads would be.
    bool ReadInts(int* piValues, int iNumValues);
    bool ReadFloats(float* pfValues, int iNumValues);
    bool SkipBytes(int iNumBytes);
    bool Write(float fValue);
    bool Write(double dValue);
    bool Write(int iValue);
    bool Write(const WQVector& vec);
    bool WriteC80(WQString sText);
    bool Write(const unsigned char* pubData, int iNumBytes);
    bool WriteInts(const int* piValues, int iNumValues);
    bool WriteFloats(const float* pfValues, int iNumValues);
    // Vectors as three floats each.
    bool WriteVectors(const WQVector* pVectors, int iNumVectors);

    // Data-block buffer (binary files). A section beyond the decompression bound, of a negative
    // size, or one there is no memory for is refused with its refusal logged, or put into
    // *psRefusal when one is given, for the block to report: one message either way. A read
    // block that a failed read left open is closed first.
    bool StartReadDataBlock(int iDataSize, int* piUncompressedSize, WQString* psRefusal = nullptr);
    void FinishReadDataBlock();
    int GetDataBlockSize() const { return m_aubDataBlock.GetNumItems(); }
    // Bytes not yet read from the open read block (0 when none is open).
    int GetDataBlockRemaining() const;
    void StartWriteDataBlock(int iExpectedSize);
    bool FinishWriteDataBlock(int* piWrittenDataSize);
    bool WriteDataBlock();
    // Drops a data block being written, after a failure.
    void DiscardWriteDataBlock();
    bool InDataBlock() const { return m_bInDataBlock; }

private:
    bool ReadRaw(void* pData, int iNumBytes, bool* pEOF, const char16_t* szError);
    // Logs a failed read with the block being read.
    void LogReadFailure(const WQString& sMessage);
    bool WriteRaw(const void* pData, int iNumBytes, const char16_t* szError);
    // Logs a failed write with the block being written, and keeps the first for the block.
    void LogWriteFailure(const WQString& sMessage);
    // Puts the bytes of a text to the output, refusing a line of an ASCII file longer than the
    // reader takes.
    bool PutText(const std::string& sBytes, const char16_t* szError);
    bool OpenInput(const WQString& sFileName);
    // The budgets of ranges, sections and records belong to one input.
    void ResetBudgets();
    bool ParseFileUnguarded(WQProgress* pProgress);
    bool ReadBlocksUnguarded();
    // Closes a read block that a failed read left open.
    void CloseReadDataBlock();
    // StartReadDataBlock but for its message: false with *psRefusal empty when the section could
    // not be read, else with the refusal.
    bool LoadDataSection(int iDataSize, int* piUncompressedSize, WQString* psRefusal);
    // Opens the input and reads its header; szOpenError is logged with the name when it cannot
    // be opened.
    bool OpenAndCheckHeader(const WQString& sFileName, const char* szOpenError);
    void CloseStreams();

    WQString m_sFileName;
    WQString m_sOutputFileName;
    FILE* m_pInFile;
    FILE* m_pOutFile;
    bool m_bBinary;
    bool m_bSwapBytes;
    std::int64_t m_llNumBytesRead;
    WQFBlockDB* m_pBlockDB;
    WQString m_sLine;
    int m_iLineNumber;
    bool m_bLineUnread;
    bool m_bParsed;
    int m_iVersion;
    bool m_bSkipBlockVerification;
    WQUbyteArray m_aubDataBlock;
    bool m_bInDataBlock;
    int m_iDataBlockPos;
    int m_iUncompressedSize;
    int m_bReadingDataBlock;
    bool m_bCompressed;
    long long m_llRangeIDs = 0;
    // Decompressed sizes by the input position of their section, and their sum: those the first
    // pass passed, and those loaded when reading.
    struct SectionLedger
    {
        std::map<WQFFilePosition, int> sizes;
        long long llBytes = 0;
    };
    SectionLedger m_parsedSections;
    SectionLedger m_readSections;
    bool m_bFirstPass = false;
    long long m_llDecompressionBound = 0;
    std::map<WQFFilePosition, long long> m_recordMemory;
    long long m_llRecordMemory = 0;
    // The distinct IDs of the stored blocks in ascending order, taken at the store's revision
    // m_llBlockIDsRevision (-1: not taken).
    std::vector<int> m_aiBlockIDs;
    long long m_llBlockIDsRevision = -1;
    rvk::ref<rvk::Logger> m_pLogger;
    // Texts not valid UTF-8 since the last warning about them: how many, their invalid
    // sequences, and the place of the first.
    long long m_llRepairedTexts = 0;
    unsigned long long m_ullRepairedSequences = 0;
    std::string m_sFirstRepairPlace;
    // Where the text decoded next was read: its offset in the open data section, else its input position.
    WQFFilePosition m_llTextPlace = -1;
    // The input position of the open data section.
    WQFFilePosition m_dataBlockPosition = 0;
    // The number of the line read last at each position a text file's blocks start from.
    std::map<WQFFilePosition, int> m_lineAtPosition;
    WQString m_sReadingBlock;
    // The block being written and where it started; the bytes and the number of the output line
    // being written; the first write failure of the block; whether a refused block stayed in.
    WQString m_sWritingBlock;
    WQFFilePosition m_blockStart = -1;
    long long m_llLineBytes = 0;
    long long m_llOutputLine = 1;
    WQString m_sBlockWriteFailure;
    bool m_bOutputDamaged = false;
};
