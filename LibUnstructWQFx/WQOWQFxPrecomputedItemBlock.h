#pragma once

// One precomputed item of a case (cut plane, isosurface, ...), listing per state the blocks that
// hold its parts; also the part and state records shared by the other precomputed blocks.

#include "WQOBaseTypes.h"     // WQByteColor
#include "WQODataMetaData.h"  // WQFEMResultMappingType
#include "WQOTemplateArray.h"
#include "WQOWQFxBlock.h"

namespace rvk { class XmlElement; }

// The numbers are stored as keywords; 5 and any other value mean "none".
enum WQFxPrecomputedItemType : int
{
    WQFX_PRECOMPUTED_CUTPLANE = 0,
    WQFX_PRECOMPUTED_ISOSURFACE = 1,
    WQFX_PRECOMPUTED_ISOVOLUME = 2,
    WQFX_PRECOMPUTED_CUTSURFACE = 3,
    WQFX_PRECOMPUTED_PARTICLETRACE = 4,
    WQFX_PRECOMPUTED_NONE = 5
};

// One part of a precomputed state: the blocks of the same database that hold it.
class WQFxPrecomputedPart
{
public:
    WQFxPrecomputedPart()
        : m_iIFSBlockID(-1),
          m_iNodeBlockID(-1),
          m_iFringesResultBlockID(-1),
          m_fringesResultMapping(WQFEM_RESMAPPING_NODES),
          m_iVectorResultBlockID(-1),
          m_surfaceColor(255, 255, 255)
    {
    }

    int m_iIFSBlockID;
    int m_iNodeBlockID;
    int m_iFringesResultBlockID;
    WQFEMResultMappingType m_fringesResultMapping;
    int m_iVectorResultBlockID;
    WQByteColor m_surfaceColor;  // used by the cutting plane block only
};

typedef WQOArray<WQFxPrecomputedPart*, WQFxPrecomputedPart*> WQFxPrecomputedPartArray;

// A state ID and its parts; the record owns the parts.
class WQFxPrecomputedStateBase
{
public:
    WQFxPrecomputedStateBase() : m_iID(-1) {}
    virtual ~WQFxPrecomputedStateBase();

    WQFxPrecomputedStateBase(const WQFxPrecomputedStateBase&) = delete;
    WQFxPrecomputedStateBase& operator=(const WQFxPrecomputedStateBase&) = delete;

    int m_iID;
    WQFxPrecomputedPartArray apParts;
};

class WQFxPrecomputedItemState : public WQFxPrecomputedStateBase
{
public:
    WQFxPrecomputedItemState()
        : m_iGridNodeBlockID(-1),
          m_iGridNumI(-1),
          m_iGridNumJ(-1),
          m_iGridComputedResultBlockID(-1),
          m_iGridScalarResultBlockID(-1),
          m_iGridVectorResultBlockID(-1),
          m_iTracePositionNodeBlockID(-1),
          m_iTraceTimeResultBlockID(-1),
          m_iTraceScalarResultBlockID(-1),
          m_iTraceVectorResultBlockID(-1)
    {
    }

    int m_iGridNodeBlockID;
    int m_iGridNumI;
    int m_iGridNumJ;
    int m_iGridComputedResultBlockID;
    int m_iGridScalarResultBlockID;
    int m_iGridVectorResultBlockID;
    int m_iTracePositionNodeBlockID;
    int m_iTraceTimeResultBlockID;
    int m_iTraceScalarResultBlockID;
    int m_iTraceVectorResultBlockID;
};

// The five "Part" attributes every precomputed block shares; the colour is left to the caller.
void WQFxReadPrecomputedPart(const rvk::XmlElement* pPartElem, WQFxPrecomputedPart* pPart);
void WQFxWritePrecomputedPart(rvk::XmlElement* pPartElem, const WQFxPrecomputedPart& part);

class WQFxPrecomputedItemBlock : public WQFxBlock
{
public:
    WQFxPrecomputedItemBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFxPrecomputedItemBlock() override;

    bool ReadBlock() override;
    bool WriteBlock() override;
    using WQFxBlock::WriteBlock;
    void Clear() override;

    int GetItemType() const { return m_itemType; }
    void SetItemType(int iItemType) { m_itemType = static_cast<WQFxPrecomputedItemType>(iItemType); }
    int GetItemID() const { return m_iItemID; }
    void SetItemID(int iItemID) { m_iItemID = iItemID; }
    int GetCaseID() const { return m_iCaseID; }
    void SetCaseID(int iCaseID) { m_iCaseID = iCaseID; }

    // The block owns an appended record; on false the caller keeps it.
    bool AddState(WQFxPrecomputedItemState* pState);
    int GetNumStates() const { return m_apStates.GetSize(); }
    WQFxPrecomputedItemState* GetState(int iIndex) { return m_apStates.GetAt(iIndex); }
    const WQFxPrecomputedItemState* GetState(int iIndex) const { return m_apStates.GetAt(iIndex); }
    // A single record with ID -1 answers every state; else the first record of the ID, or null.
    WQFxPrecomputedItemState* FindState(int iStateID);
    const WQFxPrecomputedItemState* FindState(int iStateID) const;

    // Case-insensitive; any other text reads as none.
    WQFxPrecomputedItemType GetItemTypeFromName(const WQString& sName) const;
    WQString GetItemTypeName(WQFxPrecomputedItemType itemType) const;

private:
    WQFxPrecomputedItemType m_itemType;
    int m_iItemID;
    int m_iCaseID;
    WQOArray<WQFxPrecomputedItemState*, WQFxPrecomputedItemState*> m_apStates;
};
