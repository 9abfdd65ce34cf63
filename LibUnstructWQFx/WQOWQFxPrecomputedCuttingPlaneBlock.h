/*
 * Describes the plane and its states as records of settings and block IDs, with the states owned
 * by the block in one list. A caller creates a state, fills its public fields and hands it over
 * with AddState, or has ReadBlock create the states from the descriptor. GetState then walks the
 * list by position and FindState looks up an ID. The setters only change memory; nothing reaches
 * the descriptor before WriteBlock.
 */
#pragma once

// One precomputed cutting plane of a case: its settings, and per state the blocks that hold the
// parts of the cut plus an optional regular grid.

#include "WQOLinAlgebra.h"  // WQVector
#include "WQOString.h"
#include "WQOWQFxPrecomputedItemBlock.h"

// Adds an optional grid to what the base class keeps for a state, namely the ID and the list of
// parts.
class WQFxPrecomputedCuttingPlaneState : public WQFxPrecomputedStateBase
{
public:
    WQFxPrecomputedCuttingPlaneState()
        : m_iGridNodeBlockID(-1),
          m_iGridNumI(-1),
          m_iGridNumJ(-1),
          m_iGridComputedResultBlockID(-1),
          m_iGridScalarResultBlockID(-1),
          m_iGridVectorResultBlockID(-1)
    {
    }

    // Decides on writing: WriteBlock stores the grid only for a value of 0 or more, so the other
    // five fields are not saved while this is -1.
    int m_iGridNodeBlockID;
    int m_iGridNumI;
    int m_iGridNumJ;
    // This and the next two are block IDs kept as plain numbers; no check is made here that such
    // blocks exist.
    int m_iGridComputedResultBlockID;
    int m_iGridScalarResultBlockID;
    int m_iGridVectorResultBlockID;
};

class WQFxPrecomputedCuttingPlaneBlock : public WQFxBlock
{
public:
    WQFxPrecomputedCuttingPlaneBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFxPrecomputedCuttingPlaneBlock() override;

    bool ReadBlock() override;
    bool WriteBlock() override;
    using WQFxBlock::WriteBlock;
    // Deletes the states, keeps the settings and lets ReadBlock load again.
    void Clear() override;

    int GetCaseID() const { return m_iCaseID; }
    void SetCaseID(int iCaseID) { m_iCaseID = iCaseID; }
    int GetCuttingPlaneID() const { return m_iCuttingPlaneID; }
    void SetCuttingPlaneID(int iCuttingPlaneID) { m_iCuttingPlaneID = iCuttingPlaneID; }
    WQVector GetPoint() const { return m_point; }
    void SetPoint(const WQVector& point) { m_point = point; }
    WQVector GetNormal() const { return m_normal; }
    // Stored as given, not scaled to unit length.
    void SetNormal(const WQVector& normal) { m_normal = normal; }
    int GetMapScalarResultId() const { return m_iMapScalarResultId; }
    void SetMapScalarResultId(int iResultId) { m_iMapScalarResultId = iResultId; }
    int GetMapVectorResultId() const { return m_iMapVectorResultId; }
    void SetMapVectorResultId(int iResultId) { m_iMapVectorResultId = iResultId; }
    double GetGridSpacing() const { return m_dGridSpacing; }
    void SetGridSpacing(double dGridSpacing) { m_dGridSpacing = dGridSpacing; }
    bool GetSurfaceVisible() const { return m_bSurfaceVisible; }
    void SetSurfaceVisible(bool bVisible) { m_bSurfaceVisible = bVisible; }
    WQByteColor GetSurfaceColor() const { return m_surfaceColor; }
    void SetSurfaceColor(const WQByteColor& color) { m_surfaceColor = color; }
    float GetOpacity() const { return m_fOpacity; }
    // Stored as given, not limited to a range.
    void SetOpacity(float fOpacity) { m_fOpacity = fOpacity; }
    float GetSpecularIntensity() const { return m_fSpecularIntensity; }
    void SetSpecularIntensity(float fIntensity) { m_fSpecularIntensity = fIntensity; }
    bool GetUseClipping() const { return m_bUseClipping; }
    void SetUseClipping(bool bUseClipping) { m_bUseClipping = bUseClipping; }
    bool GetGridLinesVisible() const { return m_bGridLinesVisible; }
    void SetGridLinesVisible(bool bVisible) { m_bGridLinesVisible = bVisible; }
    WQString GetDrawStyle() const { return m_sDrawStyle; }
    void SetDrawStyle(const WQString& sDrawStyle) { m_sDrawStyle = sDrawStyle; }

    // The block owns an appended record; on false the caller keeps it.
    bool AddState(WQFxPrecomputedCuttingPlaneState* pState);
    int GetNumStates() const { return m_apStates.GetSize(); }
    // The block keeps ownership; the pointer is valid until Clear or the end of the block.
    WQFxPrecomputedCuttingPlaneState* GetState(int iIndex) { return m_apStates.GetAt(iIndex); }
    const WQFxPrecomputedCuttingPlaneState* GetState(int iIndex) const { return m_apStates.GetAt(iIndex); }
    // The first record of the ID, or null.
    WQFxPrecomputedCuttingPlaneState* FindState(int iStateID);
    const WQFxPrecomputedCuttingPlaneState* FindState(int iStateID) const;

private:
    int m_iCaseID;
    int m_iCuttingPlaneID;
    WQVector m_point;
    WQVector m_normal;
    int m_iMapScalarResultId;
    int m_iMapVectorResultId;
    double m_dGridSpacing;
    bool m_bSurfaceVisible;
    WQByteColor m_surfaceColor;
    float m_fOpacity;
    float m_fSpecularIntensity;
    bool m_bUseClipping;
    bool m_bGridLinesVisible;
    WQString m_sDrawStyle;
    // Owning raw pointers, in the order of the AddState calls or of the State elements read.
    WQOArray<WQFxPrecomputedCuttingPlaneState*, WQFxPrecomputedCuttingPlaneState*> m_apStates;
};
