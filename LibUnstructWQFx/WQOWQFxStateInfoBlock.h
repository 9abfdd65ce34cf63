#pragma once

// The states of one database and their groups, with a few export options per state.

#include <cfloat>
#include <map>
#include <unordered_map>
#include <vector>

#include "WQOArray.h"
#include "WQODataMetaData.h"  // WQFEMReferenceType
#include "WQOTemplateArray.h"
#include "WQOWQFxBlock.h"

// One state, or a group of states: both share one ID space.
class WQFxStateInfo
{
public:
    WQFxStateInfo()
        : m_iID(-1),
          m_fRefValue(FLT_MAX),
          m_refType(WQFEM_REFERENCE_TIME),
          m_iParentID(-1),
          m_bGroup(false),
          m_bPolygonModel(true),
          m_bVisiblePartsOnly(false),
          m_bFirstOrderNodesOnly(false)
    {
    }
    virtual ~WQFxStateInfo() {}

    int m_iID;
    WQString m_sName;
    float m_fRefValue;  // FLT_MAX when undefined
    WQFEMReferenceType m_refType;
    int m_iParentID;  // the group the state belongs to, -1 for none
    bool m_bGroup;
    bool m_bPolygonModel;
    bool m_bVisiblePartsOnly;
    bool m_bFirstOrderNodesOnly;
    WQIntArray m_aiVisibleSetIDs;
    WQIntArray m_aiPartFlags;
};

class WQFxStateInfoBlock : public WQFxBlock
{
public:
    WQFxStateInfoBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFxStateInfoBlock() override;

    bool ReadBlock() override;
    bool WriteBlock() override;
    using WQFxBlock::WriteBlock;
    void Clear() override;

    int GetNumStateInfos() const { return m_apStateInfo.GetSize(); }
    WQFxStateInfo* GetStateInfo(int iIndex) { return m_apStateInfo.GetAt(iIndex); }
    const WQFxStateInfo* GetStateInfo(int iIndex) const { return m_apStateInfo.GetAt(iIndex); }
    // The first record with the ID, states and groups alike; null when none.
    WQFxStateInfo* FindStateInfo(int iStateID);
    const WQFxStateInfo* FindStateInfo(int iStateID) const;
    // The block owns an appended record; on false the caller keeps it. Its ID and group flag are
    // indexed as it is added: they are not to change afterwards.
    bool AddStateInfo(WQFxStateInfo* pStateInfo);

    // The records of states and of groups apart, each in list order, through the index kept as
    // records are added: a look-up costs the same however many records there are.
    int GetNumStates() const { return static_cast<int>(m_aiStates.size()); }
    int GetNumGroups() const { return static_cast<int>(m_aiGroups.size()); }
    // Null for an index out of range.
    WQFxStateInfo* GetState(int iStateIndex);
    const WQFxStateInfo* GetState(int iStateIndex) const;
    const WQFxStateInfo* GetGroup(int iGroupIndex) const;
    // The state index of the first state record with the ID (groups not counted), or -1.
    int FindStateIndex(int iStateID) const;
    // Every state record with the ID, in list order (more than one only in a file written so).
    std::vector<WQFxStateInfo*> FindStates(int iStateID);

    // Groups that listed states the block does not hold yet: state ID to the group that listed
    // it last, for a state added later. Shared by everyone who fills the block; not stored in
    // the file. Clear keeps what the block held when it was last written, whose groups are in
    // the file, and drops the rest with the records.
    std::map<int, int>& GetPendingGroups() { return m_aiPendingGroups; }
    const std::map<int, int>& GetPendingGroups() const { return m_aiPendingGroups; }

    // Any word other than the four keywords reads as "other".
    WQFEMReferenceType GetReferenceTypeFromName(const WQString& sName) const;
    WQString GetReferenceTypeName(WQFEMReferenceType refType) const;

private:
    // Appends to the list and the index; false when the list refused it.
    bool Append(WQFxStateInfo* pStateInfo);
    void ClearIndex();

    WQOArray<WQFxStateInfo*, WQFxStateInfo*> m_apStateInfo;
    // List positions of the states and of the groups in order, and of the first record of each
    // ID; the state indices of the state records of each ID; the position of the first null
    // record (-1: none).
    std::vector<int> m_aiStates;
    std::vector<int> m_aiGroups;
    std::unordered_map<int, int> m_firstByID;
    std::unordered_multimap<int, int> m_statesByID;
    int m_iFirstNull = -1;
    std::map<int, int> m_aiPendingGroups;
    std::map<int, int> m_aiWrittenPendingGroups;
};
