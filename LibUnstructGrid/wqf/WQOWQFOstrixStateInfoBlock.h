#pragma once

// *OSTRIXSTATEINFO: the states of a legacy result file (time steps, frequencies, load cases),
// each with its ID, step, name, reference value and kind, group flag and parent.

#include "WQOWQFBlocks.h"

struct WQFOstrixStateInfo
{
    int iStateID = -1;
    int iStep = -1;
    WQString sName = WQString(u"");
    float fReferenceValue = WQ_UNDEFINED_FLOAT;
    int iReferenceType = 0;  // 0 time, 1 frequency, 2 load case, 3 other
    bool bGroup = false;
    int iParent = -1;
};

class WQFOstrixStateInfoBlock : public WQFBlock
{
public:
    WQFOstrixStateInfoBlock(WQFParser* pParser, int iID);
    ~WQFOstrixStateInfoBlock() override;

    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override;
    void FreeData() override;

    int GetNumStateInfos() const { return m_apStateInfo.GetSize(); }
    const WQFOstrixStateInfo* GetStateInfo(int iIndex) const;
    WQFOstrixStateInfo* GetStateInfo(int iIndex);
    int FindStateInfoIndex(int iStateID) const;
    const WQFOstrixStateInfo* GetStateInfoByID(int iStateID) const;
    WQFOstrixStateInfo* GetStateInfoByID(int iStateID);
    const WQFOstrixStateInfo* GetStateInfoByStep(int iStep) const;
    WQFOstrixStateInfo* GetStateInfoByStep(int iStep);
    // Takes ownership when added.
    bool AddStateInfo(WQFOstrixStateInfo* pStateInfo);
    int GetLastStep() const;
    int GetFreeStateID() const;

private:
    void DeleteStateInfos();
    bool ReadBinaryRecords();
    bool ReadAsciiRecords();

    int m_iNumStates;
    WQOArray<WQFOstrixStateInfo*, WQFOstrixStateInfo*> m_apStateInfo;
};
