#pragma once

// The definition of one result of a database and, per state, the IDs of the blocks that hold
// its values. Everything lives in the XML descriptor.

#include <unordered_map>

#include "WQOArray.h"
#include "WQOBaseTypes.h"
#include "WQOTemplateArray.h"
#include "WQOWQFxBlock.h"

// One state of a result or transformation result: the state and the IDs of its value blocks.
class WQFxResultState
{
public:
    WQFxResultState() : m_iStateID(-1) {}
    virtual ~WQFxResultState() {}

    int m_iStateID;
    WQIntArray m_aiBlockIDs;
};

typedef WQOArray<WQFxResultState*, WQFxResultState*> WQFxResultStateArray;

namespace rvk { class XmlElement; }

// The per-state lists shared by the result and transformation result descriptors: "State"
// elements with an "ID" and an optional "ResultValues" list of block IDs.
bool WQFxReadResultStates(const rvk::XmlElement* pRoot, WQFxResultStateArray& apStates);
bool WQFxWriteResultStates(rvk::XmlElement* pRoot, const WQFxResultStateArray& apStates);
void WQFxClearResultStates(WQFxResultStateArray& apStates);

class WQFxResultBlock : public WQFxBlock
{
public:
    WQFxResultBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFxResultBlock() override;

    bool ReadBlock() override;
    bool WriteBlock() override;
    using WQFxBlock::WriteBlock;
    void Clear() override;
    bool ReadMetaData() override;
    // The definition from a descriptor root.
    bool DoReadMetaData(rvk::XmlElement* pRoot);

    const WQString& GetName() const { return m_sName; }
    void SetName(const WQString& sName) { m_sName = sName; }
    int GetResultType() const { return m_iResultType; }
    void SetResultType(int iResultType) { m_iResultType = iResultType; }
    int GetStrainType() const { return m_iStrainType; }
    void SetStrainType(int iStrainType) { m_iStrainType = iStrainType; }
    int GetResultMapping() const { return m_iResultMapping; }
    void SetResultMapping(int iResultMapping) { m_iResultMapping = iResultMapping; }
    WQResultID GetResultID() const { return m_resultID; }
    void SetResultID(const WQResultID& resultID) { m_resultID = resultID; }
    float GetDefaultScaleFactor() const { return m_fDefaultScaleFactor; }
    void SetDefaultScaleFactor(float fScaleFactor) { m_fDefaultScaleFactor = fScaleFactor; }
    bool GetRelativeDisplacements() const { return m_bRelativeDisplacements; }
    void SetRelativeDisplacements(bool bRelative) { m_bRelativeDisplacements = bRelative; }
    int GetBaseResultID() const { return m_iBaseResultID; }
    void SetBaseResultID(int iBaseResultID) { m_iBaseResultID = iBaseResultID; }
    int GetDeriveOperation() const { return m_iDeriveOperation; }
    void SetDeriveOperation(int iDeriveOperation) { m_iDeriveOperation = iDeriveOperation; }
    int GetBaseResultType() const { return m_iBaseResultType; }
    void SetBaseResultType(int iBaseResultType) { m_iBaseResultType = iBaseResultType; }

    // The block owns an appended record; its state ID is indexed as it is added and is not to
    // change afterwards.
    bool AddState(WQFxResultState* pState);
    int GetNumStates() const { return m_apStates.GetSize(); }
    WQFxResultState* GetState(int iIndex) { return m_apStates.GetAt(iIndex); }
    const WQFxResultState* GetState(int iIndex) const { return m_apStates.GetAt(iIndex); }
    // A lone record with state ID -1 holds for every state.
    WQFxResultState* FindState(int iStateID);
    const WQFxResultState* FindState(int iStateID) const;
    // The position of the first record with the state ID, or -1; through the index, as FindState.
    int FindStateIndex(int iStateID) const;
    WQIntArray GetStateIDs() const;

private:
    void IndexState(int iPosition);
    WQString m_sName;
    int m_iResultType;
    int m_iStrainType;
    int m_iResultMapping;
    WQResultID m_resultID;
    float m_fDefaultScaleFactor;
    bool m_bRelativeDisplacements;
    int m_iBaseResultID;
    int m_iDeriveOperation;
    int m_iBaseResultType;
    WQFxResultStateArray m_apStates;
    // Of the first record of each state ID, and of the first null record (-1: none).
    std::unordered_map<int, int> m_firstByStateID;
    int m_iFirstNull = -1;
};
