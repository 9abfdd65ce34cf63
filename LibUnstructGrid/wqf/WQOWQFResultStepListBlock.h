#pragma once

// The steps of the blocks whose steps name the *RESULTS blocks holding their values: a list kept
// in ascending order of step numbers and owned by the block, and the writers of those steps.

#include "WQOWQFBlocks.h"

class WQFResultStepListBlock : public WQFStepBlockBase
{
public:
    WQFResultStepListBlock(WQFParser* pParser, int iID) : WQFStepBlockBase(pParser, iID) {}
    ~WQFResultStepListBlock() override;

    int GetNumSteps() const override { return m_apSteps.GetSize(); }
    const WQFStepInfo* GetStep(int iStepIndex) const override { return GetResultStep(iStepIndex); }
    WQFStepInfo* GetStep(int iStepIndex) override { return GetResultStep(iStepIndex); }

    const WQFResultStepInfo* GetResultStep(int iStepIndex) const;
    WQFResultStepInfo* GetResultStep(int iStepIndex);
    // Takes ownership of the step when it is added; the caller keeps a refused one.
    bool AddStep(WQFResultStepInfo* pStep);

protected:
    // The steps the writers write: those added, unless a derived block writes others.
    virtual int GetNumStepsToWrite() const { return GetNumSteps(); }
    virtual const WQFResultStepInfo* GetStepToWrite(int iStepIndex) const { return GetResultStep(iStepIndex); }

    // "%NAME", "%DESCRIPTION" (the text, else the ID of a *DESCRIPTION block when above 0) and
    // "%RESULT_ID" (when not negative).
    void WriteAsciiHeaderLines(const WQString& sName, const WQString& sDescription, int iDescriptionBlockID, int iResultID,
                               bool* pbOK);
    // Per step "%STEP", "%STEPNAME", "%STEPTIME" (when defined) and its ID list.
    bool WriteAsciiSteps();
    // Starts the parser's data block and writes into it each step record, with the state ID when
    // asked for, followed by the step's IDs.
    bool WriteBinarySteps(bool bWithStateIDs);

    WQOArray<WQFResultStepInfo*, WQFResultStepInfo*> m_apSteps;
};
