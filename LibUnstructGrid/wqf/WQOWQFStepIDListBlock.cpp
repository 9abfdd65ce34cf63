// The per-step result block ID lists of *OSTRIXVISIBILITY and *OSTRIXPOSITIONRESULT.
#include "WQOWQFStepIDListBlock.h"

#include "WQOWQFRecordMemory.h"
#include "WQOWQFStepCursor.h"

// Records the place where it is used, and returns the result of ReportError so that a caller can
// report and leave in one statement. ReportError comes from the template's base class, hence
// "this->".
#define WQF_LIST_REPORT(message) this->ReportError((message), ::rvk::CodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__))

namespace {

// A step record without its IDs: number, name, time and count.
constexpr int STEP_RECORD_BYTES = 92;

}  // namespace

template <class Base>
WQFStepIDListBlock<Base>::WQFStepIDListBlock(WQFParser* pParser, int iID)
    : Base(pParser, iID), m_sName(u""), m_sDescription(u""), m_iDescriptionBlockID(0), m_iNumSteps(0)
{
}

// An index outside the loaded steps gives null, which is also the result for every index before
// reading and after FreeData.
template <class Base>
const WQFResultStepInfo* WQFStepIDListBlock<Base>::GetFileStep(int iStepIndex) const
{
    if (iStepIndex < 0 || iStepIndex >= static_cast<int>(m_aSteps.size())) return nullptr;
    return &m_aSteps[static_cast<size_t>(iStepIndex)];
}

// Works on the step numbers of the loaded steps, in file order. The callers take a negative result
// as no step for this state. The numbers are collected anew on each call.
template <class Base>
int WQFStepIDListBlock<Base>::FindFileStepForState(int iStateIndex) const
{
    std::vector<int> aiNumbers;
    for (const WQFResultStepInfo& step : m_aSteps) aiNumbers.push_back(step.iStepNumber);
    return WQFFindRangeIndex(iStateIndex, aiNumbers.data(), static_cast<int>(aiNumbers.size()));
}

// Tells two cases apart: -1 when no step applies to the state, 0 when the step found lists no
// result blocks.
template <class Base>
int WQFStepIDListBlock<Base>::GetNumResultBlocks(int iStateIndex) const
{
    const int iStep = FindFileStepForState(iStateIndex);
    return iStep < 0 ? -1 : m_aSteps[static_cast<size_t>(iStep)].aiResultBlockIDs.GetNumItems();
}

// Gives -1 both when no step applies and when iIndex is outside the list of that step.
template <class Base>
int WQFStepIDListBlock<Base>::GetResultBlockID(int iStateIndex, int iIndex) const
{
    const int iStep = FindFileStepForState(iStateIndex);
    if (iStep < 0) return -1;
    const WQIntArray& aiIDs = m_aSteps[static_cast<size_t>(iStep)].aiResultBlockIDs;
    return (iIndex >= 0 && iIndex < aiIDs.GetNumItems()) ? aiIDs[iIndex] : -1;
}

// First pass: counts the steps and their IDs and takes the block's own directives. The IDs
// themselves, and the names and times of the steps, are left to ReadAsciiSteps.
template <class Base>
bool WQFStepIDListBlock<Base>::ParseAsciiSteps()
{
    WQFStepCounter counter;
    WQString sLine;
    if (!m_pParser->ReadLine(&sLine)) return false;
    while (!this->EndsBlock(sLine))
    {
        if (sLine[0] == u'%')
        {
            const WQString sWord = sLine.GetFirstWord();
            if (sWord == u"%STEP")
            {
                if (!counter.OnStep()) return WQF_LIST_REPORT(WQString(u"Too many steps in Geometry block"));
            }
            else if (sWord == u"%STEPNAME" || sWord == u"%STEPTIME")
            {
            }
            else if (sWord == u"%NAME")
                m_sName = WQFGetQuotedText(sLine);
            else if (sWord == u"%DESCRIPTION")
            {
                // A '#' marks a reference: "%DESCRIPTION #4" stores block ID 4, while a line
                // without '#' supplies the quoted text.
                if (sLine.FindChar(u'#') >= 0)
                    m_iDescriptionBlockID = Base::GetReferencedID(sLine);
                else
                    m_sDescription = WQFGetQuotedText(sLine);
            }
            else if (ParseOwnDirective(sWord, sLine) == DIRECTIVE_UNKNOWN)
                return RejectDirective();
        }
        else if (!counter.OnData(Base::CountCommaSeparatedValues(sLine)))
        {
            return WQF_LIST_REPORT(WQString(u"Too many values in list (at most ") + WQString::FromInt(WQF_MAX_LIST_VALUES) +
                                   WQString(u" in a step, ") + WQString::FromInt(static_cast<int>(WQF_MAX_STEP_LIST_VALUES)) +
                                   WQString(u" in a block) in step ") + WQString::FromInt(counter.GetNumSteps()));
        }
        if (!m_pParser->ReadLine(&sLine)) return false;
    }
    // These counts fix the sizes of the second pass. Two steps with the data lines "4,5,6" and "7"
    // give 2 steps and the counts 3 and 1.
    m_iNumSteps = counter.GetNumSteps();
    m_aiNumResultBlockIDs = counter.GetCounts();
    m_bParsed = true;
    return true;
}

// Second pass: needs the step count and the ID counts of ParseAsciiSteps, and fails when the text
// does not agree with them.
template <class Base>
bool WQFStepIDListBlock<Base>::ReadAsciiSteps()
{
    m_aSteps.assign(static_cast<size_t>(m_iNumSteps), WQFResultStepInfo());
    if (m_iNumSteps > 0)
    {
        // Holds for a block whose data has no "%STEP" line. A "%STEP" replaces the number and sets
        // the time to undefined until a "%STEPTIME" follows.
        m_aSteps[0].iStepNumber = 1;
        m_aSteps[0].fStepTime = 0.0f;
    }
    // AFTER_DATA is the rule WQFStepCounter counted by, so the cursor's index matches the index in
    // m_aiNumResultBlockIDs.
    WQFStepCursor<WQFResultStepInfo> cursor(&m_aSteps, WQFStepCursor<WQFResultStepInfo>::AFTER_DATA);
    WQString sLine;
    WQString sWord;
    while (cursor.NextLine(m_pParser, &sLine, &sWord))
    {
        if (sLine[0] == u'%') continue;

        const int iStep = cursor.GetIndex();
        // OnData also lets the next "%STEP" move on; without it, all steps would be written into
        // the first one.
        if (!cursor.OnData() || iStep >= static_cast<int>(m_aiNumResultBlockIDs.size()))
            return WQF_LIST_REPORT(WQFDiffersFromFirstReading());
        // The line already holds the first IDs of the list, so it goes back for
        // ReadCommaSeparatedData.
        m_pParser->UnreadLine();
        // Exactly the count of the first pass: a step whose lines are split by a directive
        // fails here.
        const int n = m_aiNumResultBlockIDs[static_cast<size_t>(iStep)];
        WQIntArray& aiIDs = cursor.Current().aiResultBlockIDs;
        aiIDs.Free();
        if (n > 0) aiIDs.Allocate(n, -1, true);
        if (!this->ReadCommaSeparatedData(aiIDs.GetPtr(), n)) return false;
    }
    // A line that could not be read gives false without a message here; only a surplus "%STEP" is
    // reported as a difference.
    if (!cursor.EndedWell())
        return cursor.WentBeyondCountedSteps() ? WQF_LIST_REPORT(WQFDiffersFromFirstReading()) : false;
    m_bRead = true;
    return true;
}

// Reads the number of steps held in m_iNumSteps, which must be set before the call.
template <class Base>
bool WQFStepIDListBlock<Base>::ReadBinarySteps()
{
    if (!this->StartDataBlock()) return false;
    // A step as made, with its empty name and its count; names and ID lists are added as they are read.
    const long long llEmptyStep = static_cast<long long>(sizeof(WQFResultStepInfo) + sizeof(int)) + WQFTextHeap(0);
    long long llMemory = llEmptyStep * m_iNumSteps;
    // Both checks come before the arrays are made. Ten steps need at least 10 * 92 = 920 bytes,
    // even when they list no IDs.
    bool bOK = this->CheckDataBlockHolds(static_cast<long long>(STEP_RECORD_BYTES) * m_iNumSteps) &&
               this->CheckRecordMemory(llMemory);
    if (bOK)
    {
        m_aSteps.assign(static_cast<size_t>(m_iNumSteps), WQFResultStepInfo());
        m_aiNumResultBlockIDs.assign(static_cast<size_t>(m_iNumSteps), 0);
    }
    for (int i = 0; bOK && i < m_iNumSteps; ++i)
    {
        WQFResultStepInfo& step = m_aSteps[static_cast<size_t>(i)];
        int n = 0;
        bOK = m_pParser->ReadOneInt(&step.iStepNumber) && m_pParser->ReadC80AsString(&step.sStepName) &&
              m_pParser->ReadOneFloat(&step.fStepTime) && m_pParser->ReadOneInt(&n);
        if (!bOK) break;
        // Rejects the count before the ID array is allocated; 4LL keeps the product in 64 bits.
        if (n < 0 || !this->CheckDataBlockHolds(4LL * n))
        {
            bOK = WQF_LIST_REPORT(WQString(u"Illegal result block count in step ") + WQString::FromInt(step.iStepNumber));
            break;
        }
        m_aiNumResultBlockIDs[static_cast<size_t>(i)] = n;
        if (n > 0)
        {
            step.aiResultBlockIDs.Allocate(n, -1, true);
            bOK = m_pParser->ReadInts(step.aiResultBlockIDs.GetPtr(), n);
        }
        // Replaces the share of the empty name, already in the estimate, by that of the real one,
        // and adds the ID array.
        llMemory += WQFTextHeap(step.sStepName.Length()) - WQFTextHeap(0) + WQFArrayHeap<int>(n);
        // llMemory is the running total, not an increase. It is checked at intervals and once more
        // after the last step, so the final total is covered.
        if (bOK && ((i + 1) % WQF_RECORD_CHARGE_INTERVAL == 0 || i + 1 == m_iNumSteps)) bOK = this->CheckRecordMemory(llMemory);
    }
    // Closes the data block after a failed step as well.
    if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
    if (!bOK) return false;
    m_bRead = true;
    return true;
}

template <class Base>
bool WQFStepIDListBlock<Base>::VerifyBlock()
{
    if (!m_bParsed) return WQF_LIST_REPORT(WQString(u"Block not parsed."));
    // Without loaded steps there are no IDs to look up, so a block that is only parsed passes.
    if (!m_bRead) return true;
    for (const WQFResultStepInfo& step : m_aSteps)
    {
        const WQString sMissing = WQFFindMissingResultBlock(m_pParser, step.aiResultBlockIDs, step.iStepNumber);
        if (!sMissing.IsEmpty()) return WQF_LIST_REPORT(sMissing);
    }
    return true;
}

// Keeps the step count and the ID counts, which ReadAsciiSteps needs to load the steps again.
template <class Base>
void WQFStepIDListBlock<Base>::FreeData()
{
    m_aSteps.clear();
    m_bRead = false;
}

// The member functions are defined in this source file, so they exist for other sources only with
// the bases named here. A further base needs its own line, or linking fails.
template class WQFStepIDListBlock<WQFBlock>;
template class WQFStepIDListBlock<WQFResultStepListBlock>;
