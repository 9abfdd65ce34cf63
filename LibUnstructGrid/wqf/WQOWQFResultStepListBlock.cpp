// The step list of the legacy blocks whose steps name *RESULTS blocks.
#include "WQOWQFResultStepListBlock.h"

#include <cstddef>

#include "rvkAssert.h"

// A record without the state ID is the first 92 bytes of one with it.
static_assert(offsetof(WQFOstrixScalarStepHeader, iStateID) == 92, "state ID ends the step record");

// The list owns its steps. A step accepted by AddStep must not be deleted elsewhere, and pointers
// from GetResultStep end with the block.
WQFResultStepListBlock::~WQFResultStepListBlock()
{
    for (int i = 0; i < m_apSteps.GetSize(); ++i) delete m_apSteps[i];
}

// The index is the position in the list, from 0 to GetNumSteps() - 1, not a step number or state
// ID.
const WQFResultStepInfo* WQFResultStepListBlock::GetResultStep(int iStepIndex) const
{
    RVK_ASSERT_MSG((iStepIndex >= 0) && (iStepIndex < GetNumSteps()), "(iStepIndex >= 0) && (iStepIndex < GetNumSteps())");
    return m_apSteps[iStepIndex];
}

WQFResultStepInfo* WQFResultStepListBlock::GetResultStep(int iStepIndex)
{
    RVK_ASSERT_MSG((iStepIndex >= 0) && (iStepIndex < GetNumSteps()), "(iStepIndex >= 0) && (iStepIndex < GetNumSteps())");
    return m_apSteps[iStepIndex];
}

// On true the list owns pStep. On false it was not inserted and the caller must delete it, as
// ParseBlock of the step result block does for a repeated step number.
bool WQFResultStepListBlock::AddStep(WQFResultStepInfo* pStep)
{
    RVK_ASSERT(pStep);
    return InsertStep(&m_apSteps, pStep);
}

void WQFResultStepListBlock::WriteAsciiHeaderLines(const WQString& sName, const WQString& sDescription,
                                                   int iDescriptionBlockID, int iResultID, bool* pbOK)
{
    if (!sName.IsBlank()) WriteLineChecked(WQString(u"%NAME \"") + sName + WQString(u"\""), pbOK);
    // The text takes precedence: when it is not blank, the reference to a description block is not
    // written, so at most one %DESCRIPTION line appears.
    if (!sDescription.IsBlank())
        WriteLineChecked(WQString(u"%DESCRIPTION \"") + sDescription + WQString(u"\""), pbOK);
    else if (iDescriptionBlockID > 0)
        WriteLineChecked(WQString::Format("%%DESCRIPTION #%d", iDescriptionBlockID), pbOK);
    if (iResultID >= 0) WriteLineChecked(WQString::Format("%%RESULT_ID #%d", iResultID), pbOK);
}

// Writes each step as %STEP, optional name and time, then its IDs, and stops at the first failure.
// A blank name or an undefined time gets no line, and a step without IDs ends after its
// directives.
bool WQFResultStepListBlock::WriteAsciiSteps()
{
    bool bOK = true;
    for (int i = 0; i < GetNumStepsToWrite() && bOK; ++i)
    {
        const WQFResultStepInfo* pStep = GetStepToWrite(i);
        RVK_ASSERT(pStep);
        WriteLineChecked(WQString::Format("%%STEP %d", pStep->iStepNumber), &bOK);
        if (!pStep->sStepName.IsBlank())
            WriteLineChecked(WQString(u"%STEPNAME \"") + pStep->sStepName + WQString(u"\""), &bOK);
        if (!WQIsUndefined(pStep->fStepTime))
            WriteLineChecked(WQString(u"%STEPTIME ") + WQFFloatString(pStep->fStepTime), &bOK);
        if (bOK && pStep->aiResultBlockIDs.GetNumItems() > 0) bOK = WriteCommaSeparatedList(pStep->aiResultBlockIDs);
    }
    return bOK;
}

// Goes through the steps twice, because StartWriteDataBlock needs the total size before the first
// record. Both loops must count the same bytes.
bool WQFResultStepListBlock::WriteBinarySteps(bool bWithStateIDs)
{
    const int n = GetNumStepsToWrite();
    // The record: number, name, time, ID count [, state ID].
    const int iRecordBytes = bWithStateIDs ? 96 : 92;
    long long llExpected = 0;
    for (int i = 0; i < n; ++i)
    {
        RVK_ASSERT(GetStepToWrite(i));
        // Two steps with 3 and 0 IDs and with state IDs give 96 + 12 + 96 = 204 bytes. The sum is
        // kept in 64 bits so that the limit test below sees the true size before it is narrowed to
        // an int.
        llExpected += iRecordBytes + 4LL * GetStepToWrite(i)->aiResultBlockIDs.GetNumItems();
    }
    if (llExpected > 0x7FFFFFFF) return WQF_BLOCK_REPORT(WQString(u"Too many steps for one block"));
    m_pParser->StartWriteDataBlock(static_cast<int>(llExpected));
    for (int i = 0; i < n; ++i)
    {
        const WQFResultStepInfo* pStep = GetStepToWrite(i);
        WQFOstrixScalarStepHeader record;
        record.iStepNumber = pStep->iStepNumber;
        record.szStepName.Set(pStep->sStepName);
        record.fStepTime = pStep->fStepTime;
        record.iNumIDs = pStep->aiResultBlockIDs.GetNumItems();
        record.iStateID = pStep->iStateID;
        // The state ID is the last field, so writing only 92 bytes leaves it out without needing a
        // second record type.
        m_pParser->Write(reinterpret_cast<const unsigned char*>(&record), iRecordBytes);
        m_pParser->WriteInts(pStep->aiResultBlockIDs.GetPtr(), record.iNumIDs);
    }
    return true;
}
