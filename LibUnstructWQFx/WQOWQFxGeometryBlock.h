#pragma once

// Which parts make up each geometry of each state: per state record and global geometry index a
// list of parts (element or indexed face set blocks) and an optional API geometry ID.

#include <vector>

#include "WQOTemplateArray.h"
#include "WQOWQFxBlock.h"

class WQDataFEMGeometryInfoINPArray;
class WQDataStateInfoINPArray;
class WQError;

struct WQFxGeometryPart
{
    WQFxGeometryPart() : iPartID(-1), iBlockID(-1), blockType(WQFX_BLOCK_ELEMENTS) {}
    WQFxGeometryPart(int iPartID_, int iBlockID_, WQFxBlockType blockType_)
        : iPartID(iPartID_), iBlockID(iBlockID_), blockType(blockType_)
    {
    }

    int iPartID;
    int iBlockID;
    // WQFX_BLOCK_ELEMENTS or WQFX_BLOCK_INDEXED_FACE_SET.
    WQFxBlockType blockType;
};

typedef std::vector<WQFxGeometryPart> WQFxGeometryPartList;

class WQFxGeometryState
{
public:
    WQFxGeometryState(int iStateID, int iGeometryCountPerState);

    int GetStateID() const { return m_iStateID; }
    int GetGeometryCountPerState() const { return static_cast<int>(m_aiAPIGeometryIDs.size()); }

    int GetAPIGeometryID(int iGlobalGeometryIndex) const;
    void SetAPIGeometryID(int iGlobalGeometryIndex, int iID);

    WQFxGeometryPartList GetGeometryParts(int iGlobalGeometryIndex) const;
    void SetGeometryParts(int iGlobalGeometryIndex, const WQFxGeometryPartList& parts);
    void AddGeometryPart(int iGlobalGeometryIndex, const WQFxGeometryPart& part);
    int GetNumGeometryParts(int iGlobalGeometryIndex) const;
    WQFxGeometryPart GetGeometryPart(int iGlobalGeometryIndex, int iPartIndex) const;
    // A default part when no part of the index carries the ID.
    WQFxGeometryPart FindGeometryPart(int iGlobalGeometryIndex, int iPartID) const;
    std::vector<int> GetBlockIDs(int iGlobalGeometryIndex) const;

private:
    void CheckIndex(int iGlobalGeometryIndex) const;

    int m_iStateID;
    std::vector<int> m_aiAPIGeometryIDs;
    std::vector<WQFxGeometryPartList> m_geometryParts;
};

class WQFxGeometryBlock : public WQFxBlock
{
public:
    // The count comes from a file and sizes two lists per state record; beyond this it can only
    // be a broken descriptor.
    static const int MAX_GEOMETRY_COUNT_PER_STATE = 1000000;

    WQFxGeometryBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFxGeometryBlock() override;

    bool ReadBlock() override;
    bool WriteBlock() override;
    using WQFxBlock::WriteBlock;
    void Clear() override;

    void SetGeometryCountPerState(int iCount) { m_iGeometryCountPerState = iCount; }
    int GetGeometryCountPerState() const { return m_iGeometryCountPerState; }

    // The block owns the record from then on.
    bool AddState(WQFxGeometryState* pState);
    int GetNumStates() const { return m_apStates.GetSize(); }
    WQFxGeometryState* GetState(int iIndex) { return m_apStates[iIndex]; }
    const WQFxGeometryState* GetState(int iIndex) const { return m_apStates[iIndex]; }
    // A block with a single record answers every state with it.
    WQFxGeometryState* FindState(int iStateID);
    const WQFxGeometryState* FindState(int iStateID) const;
    bool HasState(int iStateID) const;

    // Whether the stored descriptor is of the current form.
    bool HasGeometryCountPerState();

    // The block ID of the first part with the ID in a geometry with the API geometry ID; -1 when none.
    int GetPartBlockID(int iAPIGeometryID, int iPartID, int* piBlockType) const;

    bool GetLegacyGeometryInfo(WQDataFEMGeometryInfoINPArray* pInfos, WQError* pError);
    void UpdateLegacyGeometryInfo(WQDataFEMGeometryInfoINPArray* pGeoInfos, WQDataStateInfoINPArray* pStateInfos);

private:
    int GetLegacyGeometryID(const std::vector<int>& aiBlockIDs);

    int m_iGeometryCountPerState;
    std::vector<std::vector<int>> m_legacyBlockIDLists;
    WQOArray<WQFxGeometryState*, WQFxGeometryState*> m_apStates;
};
