#pragma once

// The values of one result for one state: one scalar, 3-vector or symmetric tensor (six
// floats) per item of a target block, optionally with the IDs of the target items.

#include "WQOArray.h"
#include "WQOFloatArray.h"
#include "WQOVectorArray.h"
#include "WQOWQFxBlock.h"

class WQFloatRange;

class WQFxResultValuesBlock : public WQFxBlock
{
public:
    WQFxResultValuesBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFxResultValuesBlock() override;

    bool ReadBlock() override;
    bool WriteBlock() override;
    using WQFxBlock::WriteBlock;
    void Clear() override;

    int GetMapToBlockID() const { return m_iMapToBlockID; }
    void SetMapToBlockID(int iMapToBlockID) { m_iMapToBlockID = iMapToBlockID; }
    // 1, 3 and 6 have storage; any other value gives a block without items.
    int GetNumDimensions() const { return m_iNumDimensions; }
    void SetNumDimensions(int iNumDimensions) { m_iNumDimensions = iNumDimensions; }

    int GetNumItems() const;
    bool HasIDs() const { return m_paiIDs != nullptr; }
    const WQIntArray* GetIDs() const { return m_paiIDs; }
    WQIntArray* GetIDs() { return m_paiIDs; }

    // Dimensions 1 and 6 (six floats per item, item after item); null otherwise.
    const WQFloatArray* GetFloatValues() const;
    WQFloatArray* GetFloatValues() { return (m_iNumDimensions == 1 || m_iNumDimensions == 6) ? &m_afValues : nullptr; }
    // Dimension 3; null otherwise.
    const WQVectorFloatArray* GetVectorValues() const;
    WQVectorFloatArray* GetVectorValues() { return m_iNumDimensions == 3 ? &m_avValues : nullptr; }
    void CopyVectorValues(WQVectorArray* pVectorArray) const;

    // The item carrying the ID; -1 when none does. Needs the lookup that ReadBlock builds
    // when the block has IDs.
    int GetIndexFromID(int iID);

    // The setters replace what the block held; IDs are taken one per item.
    bool SetValues(const float* pfResult, int iNumValues, const int* piIDs);
    bool SetFloatValues(const WQFloatArray& values, const WQIntArray* pIDs);
    bool SetVectorValues(const WQVectorFloatArray& values, const WQIntArray* pIDs);
    bool SetVectorValues(const WQVectorArray& values, const WQIntArray* pIDs);

    // Reserves room for AddValue / AddVector (which never grow) or SetValue / SetVector.
    bool AllocateValues(int iNumItems, bool bWithIDs, bool bSetNumItems);
    bool AddValue(float fValue, int iID);
    bool AddVector(const WQVectorFloat& vector, int iID);
    // iIndex counts floats (dimensions 1 and 6) or vectors (dimension 3).
    bool SetValue(int iIndex, float fValue, int iID);
    bool SetVector(int iIndex, const WQVectorFloat& vector, int iID);

    // Every float becomes its relative position in the range; returns the number of floats.
    int NormalizeValues(const WQFloatRange& range);

private:
    WQIntArray* GetOrCreateIDs();
    void CopyIDs(const int* piIDs, int iNumItems);
    void CopyIDs(const WQIntArray& aiIDs);
    // The lookup describes the IDs as they were when it was built.
    void IDsChanged() { m_bSortedIDsStale = true; }

    int m_iMapToBlockID;
    int m_iNumDimensions;
    WQFloatArray m_afValues;
    WQVectorFloatArray m_avValues;
    WQIntArray* m_paiIDs;
    WQIntArrayFinder* m_paiSortedIDs;
    bool m_bSortedIDsStale;
};
