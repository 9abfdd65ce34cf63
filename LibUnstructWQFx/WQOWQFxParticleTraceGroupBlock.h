#pragma once

// One group of precomputed particle traces of a case: the vector result the traces follow, the
// scalar result mapped onto them and, per trace, the IDs of the blocks holding its data.
// Everything lives in the XML descriptor.

#include "WQOTemplateArray.h"
#include "WQOWQFxBlock.h"

class WQFxPrecomputedParticleTrace
{
public:
    WQFxPrecomputedParticleTrace() : m_iPositionsBlockID(-1), m_iTimeStampsBlockID(-1), m_iMapScalarsBlockID(-1) {}

    int m_iPositionsBlockID;
    int m_iTimeStampsBlockID;
    int m_iMapScalarsBlockID;
};

typedef WQOArray<WQFxPrecomputedParticleTrace*, WQFxPrecomputedParticleTrace*> WQFxPrecomputedParticleTraceArray;

class WQFxPrecomputedParticleTraceGroupBlock : public WQFxBlock
{
public:
    WQFxPrecomputedParticleTraceGroupBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFxPrecomputedParticleTraceGroupBlock() override;

    bool ReadBlock() override;
    bool WriteBlock() override;
    using WQFxBlock::WriteBlock;
    // Deletes the traces.
    void Clear() override;

    int GetCaseID() const { return m_iCaseID; }
    void SetCaseID(int iCaseID) { m_iCaseID = iCaseID; }
    int GetGroupID() const { return m_iGroupID; }
    void SetGroupID(int iGroupID) { m_iGroupID = iGroupID; }
    int GetVectorResultId() const { return m_iVectorResultId; }
    void SetVectorResultId(int iVectorResultId) { m_iVectorResultId = iVectorResultId; }
    int GetMapScalarResultId() const { return m_iMapScalarResultId; }
    void SetMapScalarResultId(int iMapScalarResultId) { m_iMapScalarResultId = iMapScalarResultId; }

    // The block owns the trace from the call on, also when the list refuses it.
    bool AddTrace(WQFxPrecomputedParticleTrace* pTrace);
    int GetNumTraces() const { return m_apTraces.GetSize(); }
    WQFxPrecomputedParticleTrace* GetTrace(int iIndex) { return m_apTraces.GetAt(iIndex); }
    const WQFxPrecomputedParticleTrace* GetTrace(int iIndex) const { return m_apTraces.GetAt(iIndex); }

private:
    int m_iCaseID;
    int m_iGroupID;
    int m_iVectorResultId;
    int m_iMapScalarResultId;
    WQFxPrecomputedParticleTraceArray m_apTraces;
};
