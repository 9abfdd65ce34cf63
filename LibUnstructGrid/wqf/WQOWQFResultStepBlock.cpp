// The step result blocks of the legacy result file.
#include "WQOWQFResultStepBlock.h"

#include <algorithm>

#include "WQOWQFRecordMemory.h"
#include "WQOWQFResultBlock.h"
#include "WQOWQFStepCursor.h"
#include "rvkAssert.h"
#include "rvkNumberText.h"

namespace {

// Bytes a result step needs at least in a binary data section (no state ID, no IDs).
constexpr int MIN_STEP_BYTES = 92;

}  // namespace

//==================================================================================================
// WQFResultStepBlock
//==================================================================================================

WQFResultStepBlock::WQFResultStepBlock(WQFParser* pParser, int iID)
    : WQFResultStepListBlock(pParser, iID),
      m_sName(u""),
      m_sDescription(u""),
      m_iDescriptionBlockID(0),
      m_iResultID(-1),
      m_bStateIDsInSteps(false),
      m_iNumHeaderSteps(0)
{
}

// Takes the directives shared by the step result blocks. Derived classes test their own words
// first and pass the rest up, so DIRECTIVE_UNKNOWN from here means no class in the chain knew the
// word, and ParseBlock then refuses the block.
WQFResultStepBlock::DirectiveResult WQFResultStepBlock::ParseDirective(const WQString& sWord, WQString& sLine)
{
    if (sWord == WQString(u"%NAME"))
        m_sName = GetQuotedText(sLine);
    else if (sWord == WQString(u"%DESCRIPTION"))
    {
        // %DESCRIPTION has two forms. With a '#' on the line, as in %DESCRIPTION #12, the ID of a
        // description block is stored; otherwise the quoted text is. A class whose
        // AcceptsDescriptionBlock is false takes the text form for either.
        if (AcceptsDescriptionBlock() && sLine.FindChar(u'#') >= 0)
            m_iDescriptionBlockID = GetReferencedID(sLine);
        else
            m_sDescription = GetQuotedText(sLine);
    }
    else if (sWord == WQString(u"%RESULT_ID"))
        m_iResultID = GetReferencedID(sLine);
    else
        return DIRECTIVE_UNKNOWN;
    return DIRECTIVE_HANDLED;
}

// Headers may be shorter than the full record. Once the byte counter has reached iKnown the field
// is absent, which counts as success and leaves *piValue as it was, so the caller must set the
// default beforehand. False means a real read error.
bool WQFResultStepBlock::ReadOptionalInt(int iKnown, int* piValue)
{
    if (m_pParser->GetByteCounter() >= iKnown) return true;
    return m_pParser->ReadOneInt(piValue);
}

bool WQFResultStepBlock::ReadOptionalFloat(int iKnown, float* pfValue)
{
    if (m_pParser->GetByteCounter() >= iKnown) return true;
    return m_pParser->ReadOneFloat(pfValue);
}

// First of two passes. It learns the names, IDs and number of steps but leaves the ID lists in the
// file; ReadBlock later returns to the position stored here and loads them. m_bParsed is set only
// when the whole pass succeeds.
bool WQFResultStepBlock::ParseBlock()
{
    // The position must be stored before anything is read, because ReadBlock seeks back to it and
    // goes through the same header or lines again.
    if (!StoreDataPosition()) return false;
    m_bStateIDsInSteps = false;

    if (!m_pParser->IsAsciiFile())
    {
        // The counter starts before the size field, so the size counts itself. The required part
        // is 4 + 4 + 80 + 4 = 92 bytes: size, data size, name and step count. The optional fields
        // begin at byte 92.
        m_pParser->ResetByteCounter();
        int iSize = 0;
        int iDataSize = 0;
        int iNumSteps = 0;
        WQString sName;
        if (!m_pParser->ReadOneInt(&iSize) || !m_pParser->ReadOneInt(&iDataSize)) return false;
        if (!ValidateHeaderSize(iSize, 92)) return false;
        if (!m_pParser->ReadC80AsString(&sName) || !m_pParser->ReadOneInt(&iNumSteps)) return false;
        const int iFull = GetFullHeaderSize();
        int iStateFlag = 0;
        // The limit is the smaller of the file's header size and the size this class knows. For a
        // scalar block with a header of 96 bytes, the result ID at byte 92 is read, while the
        // section ID keeps its old value and the state flag stays 0.
        if (!ReadOptionalHeaderFields(std::min(iSize, iFull), &iStateFlag)) return false;
        if (!m_pParser->SkipBytes(iSize - iFull)) return false;
        if (!CheckCount(iNumSteps, "number of steps") || !CheckDataSectionInFile(iDataSize)) return false;
        // Refuses a step count the data cannot hold before records are made for it: 10 steps need
        // 920 bytes, so a data size of 900 fails. The product is formed in 64 bits, as a large
        // count times 92 would overflow an int. Compressed files skip this test here and get a
        // similar one in ReadBlock.
        if (!m_pParser->IsCompressed() && static_cast<long long>(iNumSteps) * MIN_STEP_BYTES > iDataSize)
            return WQF_BLOCK_REPORT(WQString(u"The data section is smaller than the steps its header announces."));
        sName.Trim();
        m_sName = sName;
        // What counts as a set flag depends on the class: the scalar block takes only the value 1,
        // the others any value but 0. ReadBlock uses the result to decide whether each step record
        // ends with a state ID.
        m_bStateIDsInSteps = IsStateFlagSet(iStateFlag);
        m_iNumHeaderSteps = iNumSteps;
        // Uncompressed files get their empty steps now, so GetNumSteps is right before the data is
        // read. For compressed files only m_iNumHeaderSteps is kept, and ReadBlock makes the steps
        // once it can check the count against the opened data block.
        if (!m_pParser->IsCompressed())
        {
            AppendPlaceholderSteps(&m_apSteps, iNumSteps);
        }
        if (!SkipDataSection(iDataSize)) return false;
        m_bParsed = true;
        return true;
    }

    WQString sLine;
    if (!m_pParser->ReadLine(&sLine)) return false;
    // A step exists before any line is looked at, so ID lines without a %STEP before them belong
    // to step 1 with state 1.
    WQFResultStepInfo* pCurrent = new WQFResultStepInfo;
    pCurrent->iStepNumber = 1;
    pCurrent->iStateID = 1;
    // The list takes ownership only when AddStep succeeds. After a failure the record still
    // belongs to this method and must be deleted here, as is also done for the later steps.
    if (!AddStep(pCurrent))
    {
        delete pCurrent;
        return false;
    }
    // Stays true until the first line that is not a directive. Until then %STEP renumbers the step
    // made above instead of adding one: a block starting with %STEP 5 has a single step 5, not a
    // step 1 and a step 5. ReadBlock keeps the same flag so that both passes count steps alike.
    bool bFirstStep = true;
    for (;;)
    {
        if (EndsBlock(sLine)) break;
        if (LineStartsWith(sLine, u'%'))
        {
            const WQString sWord = sLine.GetFirstWord();
            // Only %STEP matters to the step list in this pass. %STEPNAME and %STEPTIME are
            // accepted without being stored, since ReadBlock fills them in; other directives go to
            // the virtual ParseDirective.
            if (sWord == WQString(u"%STEP"))
            {
                const int n = sLine.GetNextWord().AsInt(0);
                if (bFirstStep)
                {
                    pCurrent->iStepNumber = n;
                    pCurrent->iStateID = n;
                }
                else
                {
                    WQFResultStepInfo* pStep = new WQFResultStepInfo;
                    pStep->iStepNumber = n;
                    pStep->iStateID = n;
                    // A repeated step number would lose the lines that follow it.
                    if (!AddStep(pStep))
                    {
                        delete pStep;
                        return WQF_BLOCK_REPORT(WQString(u"Step ") + WQString::FromInt(n) + WQString(u" is given twice."));
                    }
                    pCurrent = pStep;
                }
            }
            else if (sWord == WQString(u"%STEPNAME") || sWord == WQString(u"%STEPTIME"))
            {
            }
            else
            {
                const DirectiveResult result = ParseDirective(sWord, sLine);
                if (result == DIRECTIVE_FAILED) return false;
                if (result == DIRECTIVE_UNKNOWN) return WQF_BLOCK_REPORT(WQString(u"Illegal directive found."));
            }
        }
        else
            bFirstStep = false;
        if (!m_pParser->ReadLine(&sLine)) return false;
    }
    m_bParsed = true;
    return true;
}

// Second pass: fills the steps that ParseBlock announced with their names, times and ID lists. It
// does nothing when the data is already loaded. After a failure m_bRead stays false, so the next
// call starts over from the stored position.
bool WQFResultStepBlock::ReadBlock()
{
    if (m_bRead) return true;
    if (!SeekToDataPosition()) return false;
    // An empty list is acceptable only for a compressed file whose header announced steps, because
    // those steps are made further down.
    if (GetNumSteps() < 1 && !(m_pParser->IsCompressed() && m_iNumHeaderSteps > 0))
        return WQF_BLOCK_REPORT(WQString(u"No steps in scalar result block"));

    if (!m_pParser->IsAsciiFile())
    {
        if (!SkipHeader()) return false;
        if (!StartDataBlock()) return false;
        bool bOK = true;
        // A step as made, with its empty name; names and ID lists are added as they are read.
        const long long llEmptyStep = WQFPointedRecord<WQFResultStepInfo>() + WQFTextHeap(0);
        // Running estimate of the memory for the whole block. It starts with all announced steps
        // in their empty state, and the loop adds what each name and ID list needs beyond that.
        long long llMemory = llEmptyStep * m_iNumHeaderSteps;
        // Reached with an empty list only on the first read of a compressed file. Both the data
        // block and the memory limit are checked before the records are allocated, so a huge count
        // in the header fails without a huge allocation. After FreeData the steps are still there
        // and are reused.
        if (m_apSteps.GetSize() == 0)
        {
            bOK = CheckDataBlockHolds(static_cast<long long>(m_iNumHeaderSteps) * MIN_STEP_BYTES) && CheckRecordMemory(llMemory);
            if (bOK) AppendPlaceholderSteps(&m_apSteps, m_iNumHeaderSteps);
        }
        for (int i = 0; bOK && i < m_apSteps.GetSize(); ++i)
        {
            WQFResultStepInfo* pStep = m_apSteps[i];
            int n = 0;
            // The read order is the layout of the step record: number, 80-byte name, time, ID
            // count, then the state ID if the header flagged it. The IDs themselves follow the
            // record directly.
            bOK = m_pParser->ReadOneInt(&pStep->iStepNumber) && m_pParser->ReadC80AsString(&pStep->sStepName) &&
                  m_pParser->ReadOneFloat(&pStep->fStepTime) && m_pParser->ReadOneInt(&n);
            if (bOK && m_bStateIDsInSteps) bOK = m_pParser->ReadOneInt(&pStep->iStateID);
            if (!bOK) break;
            // Without a usable state ID the step number stands in for it: step 7 with a stored
            // state of -1 gets state 7. ParseBlock sets the same equality for ASCII steps.
            if (!m_bStateIDsInSteps || pStep->iStateID < 0) pStep->iStateID = pStep->iStepNumber;
            // The count comes from the file, so it is tested before memory is allocated for it.
            // 4LL keeps the byte count in 64 bits: 600,000,000 IDs would be 2,400,000,000 bytes,
            // more than an int can hold.
            if (n < 0 || !CheckDataBlockHolds(4LL * n))
            {
                bOK = WQF_BLOCK_REPORT(WQString(u"Illegal result block count in step ") +
                                       WQString::FromInt(pStep->iStepNumber));
                break;
            }
            // A step may still hold a list from an earlier read that failed partway. Freeing it
            // first also leaves a step with a count of 0 with an empty list.
            pStep->aiResultBlockIDs.Free();
            if (n > 0)
            {
                pStep->aiResultBlockIDs.Allocate(n, -1, true);
                bOK = m_pParser->ReadInts(pStep->aiResultBlockIDs.GetPtr(), n);
            }
            // The empty name is already part of the starting sum, so WQFTextHeap(0) is taken off
            // again before the real name is charged.
            llMemory += WQFTextHeap(pStep->sStepName.Length()) - WQFTextHeap(0) + WQFArrayHeap<int>(n);
            // The limit is checked once per interval rather than for each step, and again at the
            // last step so that a remainder shorter than an interval is not missed.
            if (bOK && ((i + 1) % WQF_RECORD_CHARGE_INTERVAL == 0 || i + 1 == m_apSteps.GetSize()))
                bOK = CheckRecordMemory(llMemory);
        }
        // Runs after success and after a break out of the loop alike, so a failed read does not
        // leave the data block open in the parser.
        if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
        if (!bOK) return false;
        m_bRead = true;
        return true;
    }

    int iStep = 0;
    // The first pass made at least this one step, so index 0 exists. This pass adds no steps; it
    // walks along the existing ones and fills them.
    WQFResultStepInfo* pCurrent = m_apSteps[0];
    bool bFirstStep = true;
    WQString sLine;
    for (;;)
    {
        if (!m_pParser->ReadLine(&sLine)) return false;
        if (EndsBlock(sLine)) break;
        const WQString sWord = sLine.GetFirstWord();
        if (sWord == WQString(u"%STEP"))
        {
            const int n = sLine.GetNextWord().AsInt(0);
            if (!bFirstStep)
            {
                // Moves on to the next step of the list in file order. More %STEP lines than the
                // first pass counted mean that the two passes do not agree, so reading stops
                // instead of running past the end.
                if (++iStep >= m_apSteps.GetSize())
                    return WQF_BLOCK_REPORT(WQString(u"The block differs from its first reading."));
                pCurrent = m_apSteps[iStep];
            }
            // The walk by position only works if the list order equals the file order. Comparing
            // the numbers catches a mismatch before names or IDs are stored in the wrong step.
            if (pCurrent->iStepNumber != n)
                return WQF_BLOCK_REPORT(WQString(u"Step ") + WQString::FromInt(n) +
                                        WQString(u" does not match its first reading (step numbers must ascend)."));
        }
        else if (sWord == WQString(u"%STEPNAME"))
            pCurrent->sStepName = GetQuotedText(sLine);
        else if (sWord == WQString(u"%STEPTIME"))
            pCurrent->fStepTime = sLine.GetNextWord().AsFloat(0.0f);
        else if (!LineStartsWith(sLine, u'%'))
        {
            bFirstStep = false;
            // The line just read is already the first line of IDs, so it is handed back for the
            // list reader to start with. Directives not handled in this loop are passed over, as
            // ParseBlock has taken them.
            m_pParser->UnreadLine();
            if (!ReadCommaSeparatedList(&pCurrent->aiResultBlockIDs)) return false;
        }
    }
    m_bRead = true;
    return true;
}

// Names and step count are checked before the block header goes out, so a block refused for these
// reasons writes nothing.
bool WQFResultStepBlock::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    const int n = GetNumSteps();
    if (n < 1) return WQF_BLOCK_REPORT(WQString(u"No steps in block"));
    if (!CheckNameField(m_sName, u"%NAME") ||
        (WritesDescription() && !CheckNameField(m_sDescription, u"%DESCRIPTION", WQString(), false)) || !CheckStepNames())
        return false;
    if (!WriteBlockHeader()) return WQF_BLOCK_REPORT(WQString(u"Error writing the header"));

    if (!m_pParser->IsAsciiFile())
    {
        // The binary order is steps first, header record second: the header carries the data size,
        // which is filled in when the record is written. Passing true selects the 96-byte step
        // records with state IDs.
        if (!WriteBinarySteps(true)) return false;
        std::vector<unsigned char> aubRecord = MakeHeaderRecord();
        return WriteRecordDataAndEnd(aubRecord.data(), static_cast<int>(aubRecord.size()));
    }

    bool bOK = true;
    const bool bDescription = WritesDescription();
    // A block that writes no description passes an empty text and the ID 0, and
    // WriteAsciiHeaderLines then leaves the line out. The class's own directives follow these
    // common lines and precede the steps.
    WriteAsciiHeaderLines(m_sName, bDescription ? m_sDescription : WQString(u""),
                          bDescription && AcceptsDescriptionBlock() ? m_iDescriptionBlockID : 0, m_iResultID, &bOK);
    WriteAsciiDirectives(&bOK);
    if (!bOK || !WriteAsciiSteps()) return false;
    return WriteBlockEnd();
}

// Checks that the blocks named by the steps exist, and reports the first step with a missing one.
// Before ReadBlock there are no IDs to check, so a block that is only parsed passes.
bool WQFResultStepBlock::VerifyBlock()
{
    if (!m_bParsed) return WQF_BLOCK_REPORT(WQString(u"Block not parsed."));
    if (!m_bRead) return true;
    for (int i = 0; i < m_apSteps.GetSize(); ++i)
    {
        const WQFResultStepInfo* pStep = m_apSteps[i];
        const WQString sMissing = WQFFindMissingResultBlock(m_pParser, pStep->aiResultBlockIDs, pStep->iStepNumber,
                                                            GetStepBlockType(), GetStepBlockLabel());
        if (!sMissing.IsEmpty()) return WQF_BLOCK_REPORT(sMissing);
    }
    return true;
}

WQString WQFResultStepBlock::GetDescription()
{
    // Names are joined, not formatted: one read from an ASCII file may outgrow the formatter.
    WQFText s(WQFBlock::GetDescription() + WQString(u"\nName: ") + m_sName);
    s += GetDescriptionDetails();
    s += WQString::Format("\nNum Steps: %d", GetNumSteps());
    if (m_bRead)
    {
        for (int i = 0; i < std::min(GetNumSteps(), 3); ++i)
        {
            const WQFResultStepInfo* pStep = m_apSteps[i];
            RVK_ASSERT(pStep);
            s += WQString::Format("\n%%STEP Idx:%d - State:%d, StepNum:%d, Name:", i + 1, pStep->iStateID, pStep->iStepNumber) +
                 pStep->sStepName;
            s += WQString(u"\n");
            for (int k = 0; k < pStep->aiResultBlockIDs.GetNumItems(); ++k)
                s.AppendInt(pStep->aiResultBlockIDs[k], ", ");
        }
    }
    return s.Get();
}

// Drops the ID lists but keeps the step records with their numbers, names and times, so step
// indices stay valid. Clearing m_bRead makes the next ReadBlock load the lists again.
void WQFResultStepBlock::FreeData()
{
    for (int i = 0; i < m_apSteps.GetSize(); ++i) m_apSteps[i]->aiResultBlockIDs.Free();
    m_bRead = false;
}

// Returns -1 when no step belongs to the state, which differs from 0 for a step that has no IDs
// loaded or names none.
int WQFResultStepBlock::GetNumResultBlocks(int iStateIndex) const
{
    const int iStep = FindStepIndexForState(iStateIndex);
    return iStep < 0 ? -1 : m_apSteps[iStep]->aiResultBlockIDs.GetNumItems();
}

int WQFResultStepBlock::GetResultBlockID(int iStateIndex, int iIndex) const
{
    const int iStep = FindStepIndexForState(iStateIndex);
    if (iStep < 0 || iIndex < 0 || iIndex >= m_apSteps[iStep]->aiResultBlockIDs.GetNumItems()) return -1;
    return m_apSteps[iStep]->aiResultBlockIDs[iIndex];
}


//==================================================================================================
// WQFSectionResultStepBlock
//==================================================================================================

namespace {

// Copies the record byte for byte, so the struct's memory layout is the file layout. Record must
// be a plain struct without pointers or members that own memory.
template <class Record>
std::vector<unsigned char> RecordBytes(const Record& record)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&record);
    return std::vector<unsigned char>(p, p + sizeof(record));
}

// The scale and offset directives have always carried all nine digits of a float.
WQString NineDigits(float fValue)
{
    // Nine significant digits are enough to get the same float back from its text: 0.1f becomes
    // 0.100000001.
    return WQString(rvk::exactPrintfNumberText(fValue, 'g', 9).c_str());
}

}  // namespace

WQFSectionResultStepBlock::WQFSectionResultStepBlock(WQFParser* pParser, int iID)
    : WQFResultStepBlock(pParser, iID), m_fScaleFactor(1.0f), m_iSectionID(-1)
{
}

// Looks through one state, or through all indices from 0 to GetNumSteps() - 1 for -1, and stops at
// the first match. A state without a step yields a count of -1, so its inner loop does not run,
// and IDs without a block are passed over.
bool WQFSectionResultStepBlock::HasResultsWithMapping(int iMapping, int iStateIndex)
{
    const int iFirst = iStateIndex == -1 ? 0 : iStateIndex;
    const int iLast = iStateIndex == -1 ? GetNumSteps() - 1 : iStateIndex;
    for (int s = iFirst; s <= iLast; ++s)
    {
        const int n = GetNumResultBlocks(s);
        for (int k = 0; k < n; ++k)
        {
            const WQFBlock* pBlock = m_pParser->GetBlock(WQF_BLOCK_RESULTS, GetResultBlockID(s, k));
            if (pBlock && static_cast<const WQFResultBlock*>(pBlock)->GetMapping() == iMapping) return true;
        }
    }
    return false;
}

WQFResultStepBlock::DirectiveResult WQFSectionResultStepBlock::ParseDirective(const WQString& sWord, WQString& sLine)
{
    if (sWord == WQString(u"%SECTION_ID"))
        m_iSectionID = GetReferencedID(sLine);
    else if (sWord == WQString(u"%SCALE_FACTOR"))
        m_fScaleFactor = sLine.GetNextWord().AsFloat(0.0f);
    else
        return WQFResultStepBlock::ParseDirective(sWord, sLine);
    return DIRECTIVE_HANDLED;
}

// Field order after the step count: result ID, section ID, state flag. These three ints take the
// header from 92 to the full 104 bytes. The flag is cleared first, so a shorter header means step
// records without state IDs.
bool WQFSectionResultStepBlock::ReadOptionalHeaderFields(int iKnown, int* piStateFlag)
{
    *piStateFlag = 0;
    return ReadOptionalInt(iKnown, &m_iResultID) && ReadOptionalInt(iKnown, &m_iSectionID) &&
           ReadOptionalInt(iKnown, piStateFlag);
}

std::vector<unsigned char> WQFSectionResultStepBlock::MakeHeaderRecord() const
{
    WQFOstrixScalarBlockHeader header;
    header.szName.Set(m_sName);
    header.iNumSteps = GetNumSteps();
    header.iResultID = m_iResultID;
    header.iSectionID = m_iSectionID;
    return RecordBytes(header);
}

// Values at their defaults are left out: a negative section ID or a scale factor of 1 writes no
// line, and the constructor's value applies when the file is read back.
void WQFSectionResultStepBlock::WriteAsciiDirectives(bool* pbOK)
{
    if (m_iSectionID >= 0) WriteLineChecked(WQString::Format("%%SECTION_ID #%d", m_iSectionID), pbOK);
    if (m_fScaleFactor != 1.0f)
        WriteLineChecked(WQString(u"%SCALE_FACTOR ") + NineDigits(m_fScaleFactor), pbOK);
}

WQString WQFSectionResultStepBlock::GetDescriptionDetails() const
{
    return WQString::Format("\nResultID: %d, SectionID: %d", m_iResultID, m_iSectionID);
}

//==================================================================================================
// WQFOstrixScalarBlock
//==================================================================================================

WQFOstrixScalarBlock::WQFOstrixScalarBlock(WQFParser* pParser, int iID)
    : WQFSectionResultStepBlock(pParser, iID), m_fOffset(0.0f)
{
    m_blockType = WQF_BLOCK_OSTRIXSCALAR;
}

// Takes %OFFSET as a single number here, while the vector block reads three from the same
// directive. Each class must therefore handle the word itself before passing others on.
WQFResultStepBlock::DirectiveResult WQFOstrixScalarBlock::ParseDirective(const WQString& sWord, WQString& sLine)
{
    if (sWord != WQString(u"%OFFSET")) return WQFSectionResultStepBlock::ParseDirective(sWord, sLine);
    m_fOffset = sLine.GetNextWord().AsFloat(0.0f);
    return DIRECTIVE_HANDLED;
}

void WQFOstrixScalarBlock::WriteAsciiDirectives(bool* pbOK)
{
    WQFSectionResultStepBlock::WriteAsciiDirectives(pbOK);
    if (m_fOffset != 0.0f) WriteLineChecked(WQString(u"%OFFSET ") + NineDigits(m_fOffset), pbOK);
}

//==================================================================================================
// WQFOstrixVectorBlock
//==================================================================================================

WQFOstrixVectorBlock::WQFOstrixVectorBlock(WQFParser* pParser, int iID)
    : WQFSectionResultStepBlock(pParser, iID),
      m_vOffset(0.0, 0.0, 0.0),
      m_bXValues(false),
      m_bYValues(false),
      m_bZValues(false),
      m_bDeformation(false)
{
    m_blockType = WQF_BLOCK_OSTRIXVECTOR;
}

// The three axis directives exclude each other, and the last one wins: %XVALUES followed by
// %ZVALUES leaves only m_bZValues set. %VECTOR_VALUES undoes an earlier %DEFORMATION.
WQFResultStepBlock::DirectiveResult WQFOstrixVectorBlock::ParseDirective(const WQString& sWord, WQString& sLine)
{
    if (sWord == WQString(u"%OFFSET"))
    {
        const float x = sLine.GetNextWord().AsFloat(0.0f);
        const float y = sLine.GetNextWord().AsFloat(0.0f);
        const float z = sLine.GetNextWord().AsFloat(0.0f);
        m_vOffset.Set(x, y, z);
    }
    else if (sWord == WQString(u"%XVALUES") || sWord == WQString(u"%YVALUES") || sWord == WQString(u"%ZVALUES"))
    {
        m_bXValues = sWord == WQString(u"%XVALUES");
        m_bYValues = sWord == WQString(u"%YVALUES");
        m_bZValues = sWord == WQString(u"%ZVALUES");
    }
    else if (sWord == WQString(u"%DEFORMATION"))
        m_bDeformation = true;
    else if (sWord == WQString(u"%VECTOR_VALUES"))
        m_bDeformation = false;
    else
        return WQFSectionResultStepBlock::ParseDirective(sWord, sLine);
    return DIRECTIVE_HANDLED;
}

void WQFOstrixVectorBlock::WriteAsciiDirectives(bool* pbOK)
{
    WQFSectionResultStepBlock::WriteAsciiDirectives(pbOK);
    if (!m_vOffset.IsZero(true))
    {
        // The offset is read as floats, so it holds floats.
        WriteLineChecked(WQString(u"%OFFSET ") + NineDigits(static_cast<float>(m_vOffset.x)) + WQString(u" ") +
                             NineDigits(static_cast<float>(m_vOffset.y)) + WQString(u" ") +
                             NineDigits(static_cast<float>(m_vOffset.z)),
                         pbOK);
    }
    if (m_bXValues) WriteLineChecked(WQString(u"%XVALUES"), pbOK);
    if (m_bYValues) WriteLineChecked(WQString(u"%YVALUES"), pbOK);
    if (m_bZValues) WriteLineChecked(WQString(u"%ZVALUES"), pbOK);
    // Nothing is written when the flag is off, since the constructor already starts with false and
    // %VECTOR_VALUES would only repeat that.
    if (m_bDeformation) WriteLineChecked(WQString(u"%DEFORMATION"), pbOK);
}

//==================================================================================================
// WQFOstrixDisplacementBlock
//==================================================================================================

WQFOstrixDisplacementBlock::WQFOstrixDisplacementBlock(WQFParser* pParser, int iID)
    : WQFResultStepBlock(pParser, iID), m_fDefaultScaleFactor(1.0f), m_bRelative(false)
{
    m_blockType = WQF_BLOCK_OSTRIXDISPLACEMENT;
}

WQFResultStepBlock::DirectiveResult WQFOstrixDisplacementBlock::ParseDirective(const WQString& sWord, WQString& sLine)
{
    if (sWord == WQString(u"%RELATIVE"))
        m_bRelative = true;
    else if (sWord == WQString(u"%ABSOLUTE"))
        m_bRelative = false;
    else
        return WQFResultStepBlock::ParseDirective(sWord, sLine);
    return DIRECTIVE_HANDLED;
}

// The order differs from the section blocks: result ID, state flag, scale factor, relative flag,
// which makes 92 + 16 = 108 bytes. A header of 100 bytes ends after the state flag, so the last
// two keep their values.
bool WQFOstrixDisplacementBlock::ReadOptionalHeaderFields(int iKnown, int* piStateFlag)
{
    *piStateFlag = 0;
    // Goes through an int because the file stores the flag as one. Starting from the current value
    // keeps m_bRelative unchanged when the header ends before this field.
    int iRelative = m_bRelative ? 1 : 0;
    if (!ReadOptionalInt(iKnown, &m_iResultID) || !ReadOptionalInt(iKnown, piStateFlag) ||
        !ReadOptionalFloat(iKnown, &m_fDefaultScaleFactor) || !ReadOptionalInt(iKnown, &iRelative))
        return false;
    m_bRelative = iRelative != 0;
    return true;
}

std::vector<unsigned char> WQFOstrixDisplacementBlock::MakeHeaderRecord() const
{
    WQFOstrixDisplacementBlockHeader header;
    header.szName.Set(m_sName);
    header.iNumSteps = GetNumSteps();
    header.iResultID = m_iResultID;
    header.fScaleFactor = m_fDefaultScaleFactor;
    header.iRelative = m_bRelative ? 1 : 0;
    return RecordBytes(header);
}

void WQFOstrixDisplacementBlock::WriteAsciiDirectives(bool* pbOK)
{
    // One of the two words is written even for the default, so the file states the mode
    // explicitly.
    WriteLineChecked(WQString(m_bRelative ? u"%RELATIVE" : u"%ABSOLUTE"), pbOK);
}

WQString WQFOstrixDisplacementBlock::GetDescriptionDetails() const
{
    return WQString::Format("\nResultID: %d", m_iResultID) +
           WQString::Format("\nDefault Scale Factor: %f", static_cast<double>(m_fDefaultScaleFactor)) +
           WQString::Format("\nRelative results: %d", m_bRelative ? 1 : 0);
}
