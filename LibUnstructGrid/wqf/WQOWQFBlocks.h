#pragma once

// Base of every block of the legacy result (WQF) file, the block that stands for types without a
// class of their own, and the base of the blocks that hold numbered steps.

#include "WQOArray.h"
#include "WQOFloatArray.h"
#include "WQOTemplateArray.h"
#include "WQOVectorArray.h"
#include "WQOWQFParser.h"

// Logs through the block's logger. The block line follows the message, as in ReportError: a
// refusal names its block.
#define WQF_BLOCK_LOG_ERROR(message)                                                    \
    do                                                                                  \
    {                                                                                   \
        ++m_iReports;                                                                   \
        WQF_LOG_ERROR(m_logger, rvk::String(message) + BlockLine().ToRvkString());      \
    } while (false)
#define WQF_BLOCK_REPORT(message) ReportError((message), ::rvk::CodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__))

// A list read from a file ("a-b" ranges included) may not grow beyond this many values.
constexpr int WQF_MAX_LIST_VALUES = 1000000;
// The most values one block read from a file may hold.
constexpr int WQF_MAX_BLOCK_VALUES = 16 * WQF_MAX_LIST_VALUES;

class WQFBlock
{
public:
    WQFBlock(WQFParser* pParser, int iID);
    virtual ~WQFBlock();

    WQFBlock(const WQFBlock&) = delete;
    WQFBlock& operator=(const WQFBlock&) = delete;

    virtual WQString GetDescription();
    virtual bool VerifyBlock() { return true; }
    virtual bool ParseBlock() = 0;
    virtual bool ReadBlock() = 0;
    // Writes the whole block or, when its writer refuses or a write fails, nothing: the file is
    // then as it was before, and the refusal, naming the block, is logged.
    bool WriteBlock();
    virtual int GetNumItems() = 0;
    virtual void FreeData() = 0;
    // Whether a compressed file's data section of the block is a compressed stream, which starts
    // with what it decompresses to; a block whose section is stored as it is says no.
    virtual bool DecompressesDataSection() const { return true; }

    int GetID() const { return m_iID; }
    void SetID(int iID) { m_iID = iID; }
    WQFBlockType GetBlockType() const { return m_blockType; }
    WQString GetKeyword() const { return WQFGetKeywordFromBlockType(m_blockType); }
    WQFParser* GetParser() const { return m_pParser; }
    void SetParser(WQFParser* pParser) { m_pParser = pParser; }
    bool IsParsed() const { return m_bParsed; }
    bool IsRead() const { return m_bRead; }
    int GetDataSize() const { return m_iDataSize; }

    int AddRef() { return ++m_iRefCount; }
    int Release();
    int GetRefCount() const { return m_iRefCount; }
    // Null-safe forms.
    static int AddRefBlock(WQFBlock* pBlock) { return pBlock ? pBlock->AddRef() : 0; }
    static int ReleaseBlock(WQFBlock* pBlock) { return pBlock ? pBlock->Release() : 0; }

    bool ReportError(const WQString& sMessage, const rvk::CodeLocation& location);
    // "\nBlock Type: <keyword>. ID: <id>", the line every refusal of the block ends with.
    WQString BlockLine() const;
    bool ReparseFrom(WQFBlock* pBlock);

protected:
    // The block's own writing, through WriteBlock: false once reported, or after a failed write
    // of the parser (logged there).
    virtual bool WriteBlockContent() = 0;

    bool StoreDataPosition();
    bool SeekToDataPosition();
    bool SkipHeader();
    // Passes over the data section to the end marker. In a compressed file what a section that
    // the block decompresses (DecompressesDataSection) decompresses to is counted here.
    bool SkipDataSection(int iDataSize);
    bool ValidateHeaderSize(int iSize, int iMinSize);
    bool WriteBlockHeader();
    bool WriteBlockEnd();
    // Binary files, after StartReadDataBlock: false (reported) when the open data block holds
    // fewer than llNumBytes bytes, so nothing is allocated for items the data cannot hold.
    bool CheckDataBlockHolds(long long llNumBytes);
    // Rejects a negative count from a binary header.
    bool CheckCount(int iCount, const char* szWhat);
    // Compressed files, once the data has shown it holds the records: false (reported) when the
    // block's records, of llBytes in all, would take the file beyond the parser's bound.
    bool CheckRecordMemory(long long llBytes);
    // Binary files: the 12-byte header of a block that holds a count of items (its size, the
    // data size, the count), then the data section skipped to the end marker.
    bool ParseCountHeader(int* piCount, const char* szWhat);
    // Binary parse: CheckCount, and where data sections are stored as they are, false (reported)
    // when iCount items of at least llMinBytesEach bytes cannot fit into iDataSize bytes.
    bool CheckHeaderCount(int iCount, const char* szWhat, long long llMinBytesEach, int iDataSize);
    // Binary parse, right after the header and before anything is made for its counts: false
    // (reported) when the data section would reach beyond the end of the file.
    bool CheckDataSectionInFile(int iDataSize);
    // Loads the block's data section (binary files), giving the bytes it holds; a failure is
    // logged, a section of a size the file cannot hold, beyond the decompression bound or
    // beyond the memory there is refused with the block named, in one message.
    bool StartDataBlock(int* piNumBytes = nullptr);
    // After the data values: finishes the data block, puts its stored size into the record
    // (its second int), writes the record, the data block and the block end.
    bool WriteRecordDataAndEnd(void* pRecord, int iRecordSize);
    // True at the end of the input (an empty line) or at the next block's header line, which is
    // pushed back for the parser.
    bool EndsBlock(const WQString& sLine);

    static WQString GetQuotedText(const WQString& sLine);
    static int GetReferencedID(const WQString& sLine);
    static bool LineStartsWith(const WQString& sLine, char16_t c);

    bool ReadCommaSeparatedList(WQIntArray* paiData);
    bool ReadCommaSeparatedData(int* piData, int iNumValues);
    bool WriteCommaSeparatedList(const WQIntArray& aiData);
    static int CountCommaSeparatedValues(const WQString& sLine);

    bool ReadData(WQIntArray* paiData, int iNumValuesPerItem, int iNumItems, WQIntArray* paiIDs);
    bool ReadData(int* piData, int iNumValuesPerItem, int iNumItems, int* piIDs);
    bool ReadData(WQFloatArray* pafData, int iNumValuesPerItem, int iNumItems, WQIntArray* paiIDs);
    bool ReadData(WQVectorArray* paData, int iNumItems, WQIntArray* paiIDs);
    bool ReadData(float* pfData, int iNumValuesPerItem, int iNumItems, int* piIDs);
    // Per item: [map int] + vector + one float.
    bool Read1DData(int* piMap, WQVector* pVec, float* pfData, int iNumItems);
    // Per item: [map int] + one vector, or two when pData2 is given.
    bool Read3DData(int* piMap, WQVector* pData1, WQVector* pData2, int iNumItems);

    // Before anything of the block is written: whether the file can hold the text as the field
    // szDirective names (in an ASCII file quoted on one line after the directive, in a binary
    // one a field of 79 bytes, or not written there when !bBinaryField). A refusal is reported
    // with the field, sOf (which of several it is) and the block.
    bool CheckNameField(const WQString& sText, const char16_t* szDirective, const WQString& sOf = WQString(),
                        bool bBinaryField = true);

    // Writers used by the blocks: a write that fails is remembered, so a block can report the
    // first failure of a run of lines.
    bool WriteLineChecked(const WQString& sLine, bool* pbOK);

    int m_iID;
    bool m_bParsed;
    bool m_bRead;
    WQFBlockType m_blockType;
    WQFParser* m_pParser;
    WQFFilePosition m_dataPosition;
    int m_iDataSize;
    int m_iRefCount;
    rvk::ref<rvk::Logger> m_logger;
    // The IDs ranges added to the block's lists in its last reading, taken from the parser.
    long long m_llRangeIDs = 0;
    // Refusals reported so far, so that WriteBlock knows whether its writer gave a reason.
    int m_iReports = 0;
};

// Stands for blocks whose type has no class: passes over their content and keeps nothing.
class WQFUnknownBlock : public WQFBlock
{
public:
    WQFUnknownBlock(WQFParser* pParser, int iID, WQFBlockType originalType);

    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override { return false; }
    int GetNumItems() override { return m_iHeaderSize + m_iDataSize; }
    void FreeData() override {}
    // Nothing reads the section.
    bool DecompressesDataSection() const override { return false; }

    WQFBlockType GetOriginalType() const { return m_originalType; }

private:
    int m_iHeaderSize;
    WQFBlockType m_originalType;
};

// The common head of every step record.
struct WQFStepInfo
{
    int iStepNumber = -1;
    WQString sStepName = WQString(u"");
    float fStepTime = WQ_UNDEFINED_FLOAT;
    int iStateID = -1;
};

// The step record of the result step blocks.
struct WQFResultStepInfo : public WQFStepInfo
{
    WQIntArray aiResultBlockIDs;
};

class WQFStepBlockBase : public WQFBlock
{
public:
    WQFStepBlockBase(WQFParser* pParser, int iID) : WQFBlock(pParser, iID) {}

    virtual int GetNumSteps() const = 0;
    virtual const WQFStepInfo* GetStep(int iStepIndex) const = 0;
    virtual WQFStepInfo* GetStep(int iStepIndex) = 0;

    int FindStepIndex(int iStepNumber) const;
    WQFStepInfo* GetStepByNumber(int iStepNumber);
    int GetLastStepNumber() const;
    int GetStepNumbers(WQIntArray* paiStepNumbers) const;
    int FindInsertIndex(int iStepNumber) const;
    // The step that covers a zero-based state index, or -1.
    int FindStepIndexForState(int iStateIndex) const;
    // CheckNameField for the %STEPNAME of every step.
    bool CheckStepNames();

protected:
    // Inserts the step in ascending order of step numbers and takes it over; a number already
    // present is refused ("Step already defined") and the caller keeps the step.
    template <class Step>
    bool InsertStep(WQOArray<Step*, Step*>* papSteps, Step* pStep)
    {
        if (GetStepByNumber(pStep->iStepNumber))
        {
            WQF_BLOCK_LOG_ERROR(rvk::String("Step already defined"));
            return false;
        }
        return papSteps->InsertAt(FindInsertIndex(pStep->iStepNumber), pStep, 1);
    }

    // The steps a binary header announces, numbered 1 .. n until the data section is read.
    template <class Step>
    static void AppendPlaceholderSteps(WQOArray<Step*, Step*>* papSteps, int iNumSteps)
    {
        if (iNumSteps <= 0) return;
        // One growth for all of them: the automatic step would copy the array once per 1024.
        const int iFirst = papSteps->GetSize();
        if (!papSteps->SetSize(iFirst + iNumSteps)) return;
        for (int i = 0; i < iNumSteps; ++i)
        {
            Step* pStep = new Step;
            pStep->iStepNumber = i + 1;
            (*papSteps)[iFirst + i] = pStep;
        }
    }
};

// The text between the first and the second double quote of a line; up to the end of the line
// when no second quote follows; empty without a quote.
WQString WQFGetQuotedText(const WQString& sLine);

// The position of an ID in an ID array through a lookup built on first use; -1 when absent.
int WQFFindIndexByID(const WQIntArray& aiIDs, WQIntArrayFinder** ppFinder, int iID);
