/*
 * Declares two parallel block types, one for a surface at a single iso value and one for a volume
 * between two limits. Callers either load a block with ReadBlock and query it, or fill it through
 * the setters and AddState and then call WriteBlock. The setters change memory only, so nothing is
 * stored until WriteBlock runs. State records live in an array of owning raw pointers that Clear
 * and the destructor empty.
 */
#pragma once

// One precomputed isosurface or isovolume of a case: its settings, and per state the blocks
// that hold the parts of the surface.

#include "WQOString.h"
#include "WQOWQFxPrecomputedItemBlock.h"

// Adds nothing to the base record. The separate type lets the compiler reject an isovolume state
// passed to an isosurface block.
class WQFxPrecomputedIsosurfaceState : public WQFxPrecomputedStateBase
{
};

// Kept distinct from the isosurface state for the same reason, while the shared templates can
// still treat both through the members of the base.
class WQFxPrecomputedIsovolumeState : public WQFxPrecomputedStateBase
{
};

// Settings and states of one isosurface. A new block has IDs of -1, an iso value of 0.0 and an
// opaque, visible white surface.
class WQFxPrecomputedIsosurfaceBlock : public WQFxBlock
{
public:
    WQFxPrecomputedIsosurfaceBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFxPrecomputedIsosurfaceBlock() override;

    // Returns true at once when the block is already loaded; call Clear first to force a new read.
    bool ReadBlock() override;
    // This override would hide any other WriteBlock overloads of the base; the using-declaration
    // below keeps them callable on this class.
    bool WriteBlock() override;
    using WQFxBlock::WriteBlock;
    // Deletes the state records and their parts but leaves the scalar settings unchanged.
    void Clear() override;

    int GetCaseID() const { return m_iCaseID; }
    void SetCaseID(int iCaseID) { m_iCaseID = iCaseID; }
    int GetIsosurfaceID() const { return m_iIsosurfaceID; }
    void SetIsosurfaceID(int iIsosurfaceID) { m_iIsosurfaceID = iIsosurfaceID; }
    double GetIsoValue() const { return m_dIsoValue; }
    void SetIsoValue(double dIsoValue) { m_dIsoValue = dIsoValue; }
    int GetIsoScalarResultId() const { return m_iIsoScalarResultId; }
    void SetIsoScalarResultId(int iResultId) { m_iIsoScalarResultId = iResultId; }
    int GetMapScalarResultId() const { return m_iMapScalarResultId; }
    void SetMapScalarResultId(int iResultId) { m_iMapScalarResultId = iResultId; }
    int GetMapVectorResultId() const { return m_iMapVectorResultId; }
    void SetMapVectorResultId(int iResultId) { m_iMapVectorResultId = iResultId; }
    bool GetSurfaceVisible() const { return m_bSurfaceVisible; }
    void SetSurfaceVisible(bool bVisible) { m_bSurfaceVisible = bVisible; }
    WQByteColor GetSurfaceColor() const { return m_surfaceColor; }
    void SetSurfaceColor(const WQByteColor& color) { m_surfaceColor = color; }
    float GetOpacity() const { return m_fOpacity; }
    // Stored and written as given, without clamping; 1.0 is the default.
    void SetOpacity(float fOpacity) { m_fOpacity = fOpacity; }
    float GetSpecularIntensity() const { return m_fSpecularIntensity; }
    void SetSpecularIntensity(float fIntensity) { m_fSpecularIntensity = fIntensity; }
    WQString GetDrawStyle() const { return m_sDrawStyle; }
    // Free text that is not checked against a list of styles; "surface" is the default.
    void SetDrawStyle(const WQString& sDrawStyle) { m_sDrawStyle = sDrawStyle; }

    // The block owns an appended record; on false the caller keeps it.
    bool AddState(WQFxPrecomputedIsosurfaceState* pState);
    int GetNumStates() const { return m_apStates.GetSize(); }
    // The index goes to the array without a check here, so keep it between 0 and GetNumStates() -
    // 1. The block still owns the returned record, so do not delete it.
    WQFxPrecomputedIsosurfaceState* GetState(int iIndex) { return m_apStates.GetAt(iIndex); }
    const WQFxPrecomputedIsosurfaceState* GetState(int iIndex) const { return m_apStates.GetAt(iIndex); }
    // The first record of the ID, or null.
    WQFxPrecomputedIsosurfaceState* FindState(int iStateID);
    const WQFxPrecomputedIsosurfaceState* FindState(int iStateID) const;

private:
    int m_iCaseID;
    int m_iIsosurfaceID;
    double m_dIsoValue;
    // The result IDs default to -1, which is also what a missing attribute reads as.
    int m_iIsoScalarResultId;
    int m_iMapScalarResultId;
    int m_iMapVectorResultId;
    bool m_bSurfaceVisible;
    WQByteColor m_surfaceColor;
    float m_fOpacity;
    float m_fSpecularIntensity;
    WQString m_sDrawStyle;
    // Owns its elements although it stores plain pointers: whatever removes a record from here
    // must also delete it.
    WQOArray<WQFxPrecomputedIsosurfaceState*, WQFxPrecomputedIsosurfaceState*> m_apStates;
};

// Matches the isosurface block except for the two limits in place of one iso value, plus a texture
// name and an environment mapping flag. A setting common to both has to be added to each class, as
// they share no base below WQFxBlock.
class WQFxPrecomputedIsovolumeBlock : public WQFxBlock
{
public:
    WQFxPrecomputedIsovolumeBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFxPrecomputedIsovolumeBlock() override;

    bool ReadBlock() override;
    bool WriteBlock() override;
    using WQFxBlock::WriteBlock;
    // Invalidates every pointer handed out by GetState and FindState.
    void Clear() override;

    int GetCaseID() const { return m_iCaseID; }
    void SetCaseID(int iCaseID) { m_iCaseID = iCaseID; }
    int GetIsovolumeID() const { return m_iIsovolumeID; }
    void SetIsovolumeID(int iIsovolumeID) { m_iIsovolumeID = iIsovolumeID; }
    // Stored as given: the minimum need not be the smaller.
    double GetMinIsoValue() const { return m_dMinIsoValue; }
    void SetMinIsoValue(double dIsoValue) { m_dMinIsoValue = dIsoValue; }
    double GetMaxIsoValue() const { return m_dMaxIsoValue; }
    void SetMaxIsoValue(double dIsoValue) { m_dMaxIsoValue = dIsoValue; }
    int GetIsoScalarResultId() const { return m_iIsoScalarResultId; }
    void SetIsoScalarResultId(int iResultId) { m_iIsoScalarResultId = iResultId; }
    int GetMapScalarResultId() const { return m_iMapScalarResultId; }
    void SetMapScalarResultId(int iResultId) { m_iMapScalarResultId = iResultId; }
    int GetMapVectorResultId() const { return m_iMapVectorResultId; }
    void SetMapVectorResultId(int iResultId) { m_iMapVectorResultId = iResultId; }
    bool GetSurfaceVisible() const { return m_bSurfaceVisible; }
    void SetSurfaceVisible(bool bVisible) { m_bSurfaceVisible = bVisible; }
    WQByteColor GetSurfaceColor() const { return m_surfaceColor; }
    void SetSurfaceColor(const WQByteColor& color) { m_surfaceColor = color; }
    float GetOpacity() const { return m_fOpacity; }
    void SetOpacity(float fOpacity) { m_fOpacity = fOpacity; }
    float GetSpecularIntensity() const { return m_fSpecularIntensity; }
    void SetSpecularIntensity(float fIntensity) { m_fSpecularIntensity = fIntensity; }
    WQString GetDrawStyle() const { return m_sDrawStyle; }
    void SetDrawStyle(const WQString& sDrawStyle) { m_sDrawStyle = sDrawStyle; }
    WQString GetTextureName() const { return m_sTextureName; }
    void SetTextureName(const WQString& sTextureName) { m_sTextureName = sTextureName; }
    bool GetEnvironmentMapping() const { return m_bEnvironmentMapping; }
    // Off by default, both in a new block and when the attribute is missing.
    void SetEnvironmentMapping(bool bEnvironmentMapping) { m_bEnvironmentMapping = bEnvironmentMapping; }

    // The block owns an appended record; on false the caller keeps it.
    bool AddState(WQFxPrecomputedIsovolumeState* pState);
    int GetNumStates() const { return m_apStates.GetSize(); }
    // Changes made through this pointer alter the block's own record and are included in the next
    // WriteBlock.
    WQFxPrecomputedIsovolumeState* GetState(int iIndex) { return m_apStates.GetAt(iIndex); }
    const WQFxPrecomputedIsovolumeState* GetState(int iIndex) const { return m_apStates.GetAt(iIndex); }
    // The first record of the ID, or null.
    WQFxPrecomputedIsovolumeState* FindState(int iStateID);
    const WQFxPrecomputedIsovolumeState* FindState(int iStateID) const;

private:
    int m_iCaseID;
    int m_iIsovolumeID;
    // Both limits start at 0.0, so a new block describes an empty range until they are set or
    // read.
    double m_dMinIsoValue;
    double m_dMaxIsoValue;
    int m_iIsoScalarResultId;
    int m_iMapScalarResultId;
    int m_iMapVectorResultId;
    bool m_bSurfaceVisible;
    WQByteColor m_surfaceColor;
    float m_fOpacity;
    float m_fSpecularIntensity;
    WQString m_sDrawStyle;
    WQString m_sTextureName;
    bool m_bEnvironmentMapping;
    // Order matters: GetState indexes follow it, WriteBlock emits the states in it, and FindState
    // returns the earliest match.
    WQOArray<WQFxPrecomputedIsovolumeState*, WQFxPrecomputedIsovolumeState*> m_apStates;
};
