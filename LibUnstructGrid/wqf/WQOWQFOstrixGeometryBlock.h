#pragma once

// *OSTRIXGEOMETRY: per geometry step, the face-set and element blocks that make up the model.

#include "WQOWQFBlocks.h"

struct WQFOstrixGeometryStep : public WQFStepInfo
{
    int iGeometryID = -1;
    WQIntArray aiIFSBlockIDs;
    WQIntArray aiElementBlockIDs;

    int GetGeometryID() const { return iGeometryID >= 0 ? iGeometryID : iStepNumber; }
};

class WQFOstrixGeometryBlock : public WQFStepBlockBase
{
public:
    WQFOstrixGeometryBlock(WQFParser* pParser, int iID);
    ~WQFOstrixGeometryBlock() override;

    WQString GetDescription() override;
    bool VerifyBlock() override;
    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override;
    void FreeData() override;
    int GetNumSteps() const override { return m_apSteps.GetSize(); }
    const WQFStepInfo* GetStep(int iStepIndex) const override { return GetGeometryStep(iStepIndex); }
    WQFStepInfo* GetStep(int iStepIndex) override { return GetGeometryStep(iStepIndex); }

    const WQFOstrixGeometryStep* GetGeometryStep(int iStepIndex) const;
    WQFOstrixGeometryStep* GetGeometryStep(int iStepIndex);
    // Takes ownership of the step when it is added.
    bool AddStep(WQFOstrixGeometryStep* pStep);
    WQString GetName() const;
    void SetName(const WQString& sName) { m_sName = sName; }

    int GetNumElementBlocks(int iStepIndex) const;
    int GetNumIFSBlocks(int iStepIndex) const;
    int GetGeometryIDs(WQIntArray* piGeometryIDs) const;
    int FindGeometryIDOfElementBlock(int iElementBlockID) const;
    int GetElementBlockID(int iStateIndex, int iPart) const;
    int GetIFSBlockID(int iStateIndex, int iPart) const;
    int GetPartNodeBlockID(int iStateIndex, int iPart) const;
    void FreePartData(int iStateIndex, int iPart);
    WQString GetPartName(int iPart, int iStepIndex) const;
    int GetPartID(int iPart, int iStepIndex) const;
    bool GetPartColor(float* pColor, int iPart, int iStepIndex) const;
    int FindLargestStep(int* piStepIndex) const;

private:
    // The face-set (bIFS) or element block of a part, or -1.
    int GetPartBlockID(const WQFOstrixGeometryStep* pStep, int iPart, bool bIFS) const;
    const WQFOstrixGeometryStep* GetStepForPartQuery(int iStepIndex) const;
    void MakeGeometryIDsUnique();

    WQString m_sName;
    WQString m_sDescription;
    int m_iDescriptionBlockID;
    WQOArray<WQFOstrixGeometryStep*, WQFOstrixGeometryStep*> m_apSteps;
    bool m_bStateIDsInSteps;
    bool m_bGeometryIDsInSteps;
    // The step count of the binary header (steps of a compressed file are made on reading).
    int m_iNumHeaderSteps = 0;
};
