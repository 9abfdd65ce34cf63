#pragma once

// Transformation results: a 4x4 matrix per block of elements and state, and the named result
// that lists, per state, the blocks holding those matrices.

#include "WQOLinAlgebra.h"
#include "WQOTemplateArray.h"
#include "WQOWQFxBlock.h"
#include "WQOWQFxResultBlock.h"

class WQFxTransformationResultValuesBlock : public WQFxBlock
{
public:
    WQFxTransformationResultValuesBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFxTransformationResultValuesBlock() override;

    bool ReadBlock() override;
    bool WriteBlock() override;
    using WQFxBlock::WriteBlock;
    void Clear() override;

    bool GetMatrix(const WQMatrix4** ppMatrix) const;
    const WQMatrix4& GetMatrix() const { return m_matrix; }
    void SetMatrix(const WQMatrix4& matrix);

    int GetMapToBlockID() const { return m_iMapToBlockID; }
    void SetMapToBlockID(int iMapToBlockID) { m_iMapToBlockID = iMapToBlockID; }
    WQFxBlockType GetMapToBlockType() const { return m_mapToBlockType; }
    void SetMapToBlockType(WQFxBlockType blockType) { m_mapToBlockType = blockType; }

private:
    // Row-vector convention: row 3 holds the translation.
    WQMatrix4 m_matrix;
    int m_iMapToBlockID;
    WQFxBlockType m_mapToBlockType;
};

class WQFxTransformationResultsBlock : public WQFxBlock
{
public:
    WQFxTransformationResultsBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFxTransformationResultsBlock() override;

    bool ReadBlock() override;
    bool WriteBlock() override;
    using WQFxBlock::WriteBlock;
    void Clear() override;
    bool ReadMetaData() override;
    bool DoReadMetaData(rvk::XmlElement* pRoot);

    const WQString& GetName() const { return m_sName; }
    void SetName(const WQString& sName) { m_sName = sName; }
    int GetResultID() const { return m_iResultID; }
    void SetResultID(int iResultID) { m_iResultID = iResultID; }

    // The block owns an appended record; on false the caller keeps it.
    bool AddState(WQFxResultState* pState);
    int GetNumStates() const { return m_apStates.GetSize(); }
    WQFxResultState* GetState(int iIndex) { return m_apStates.GetAt(iIndex); }
    const WQFxResultState* GetState(int iIndex) const { return m_apStates.GetAt(iIndex); }
    // Exact match only.
    WQFxResultState* FindState(int iStateID);
    const WQFxResultState* FindState(int iStateID) const;

private:
    WQString m_sName;
    int m_iResultID;
    WQFxResultStateArray m_apStates;
};
