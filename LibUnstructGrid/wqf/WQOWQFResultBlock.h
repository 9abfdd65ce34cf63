/*
 * Holds one *RESULTS block, either loaded from a file or filled in memory for writing. When
 * loading, ParseBlock finds the layout and count, and ReadBlock then fetches the values; FreeData
 * drops them for a later reload. When filling, the dimension is set first, because it decides
 * which value array the other methods use.
 */
#pragma once

// *RESULTS: one scalar or vector value per node, element, element node or element face.

#include "WQOWQFBlocks.h"

// Where the values of a *RESULTS block live. Stored in files: never renumber.
enum WQFResultMapping : int
{
    WQF_RESULTS_PER_NODE = 0,
    WQF_RESULTS_PER_ELEMENT = 1,
    // The numbers jump from 1 to 3; the gap must stay, since binary headers store these values
    // directly.
    WQF_RESULTS_PER_ELEMENT_NODE = 3,
    WQF_RESULTS_PER_ELEMENT_FACE = 4,
};

class WQFResultBlock : public WQFBlock
{
public:
    WQFResultBlock(WQFParser* pParser, int iID);
    ~WQFResultBlock() override;

    WQString GetDescription() override;
    bool VerifyBlock() override;
    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override;
    void FreeData() override;

    int GetNumResults() const;
    int GetDimension() const { return m_iDimension; }
    int GetMapping() const { return m_iMapping; }
    int GetMapToBlockID(int iMapping) const;
    bool HasIDs() const;
    int FindResultIndex(int iID);
    const WQFloatArray& GetResults() const { return m_afResults; }
    const WQVectorArray& GetVectorResults() const { return m_aVectorResults; }
    const WQIntArray& GetIDs() const { return m_aiIDs; }

    void SetDimension(int iDimension) { m_iDimension = iDimension; }
    void SetMapping(int iMapping) { m_iMapping = iMapping; }
    void SetMapToBlockID(int iBlockID) { m_iMapToBlockID = iBlockID; }
    void AllocateResults(int iNumResults, bool bWithIDs, bool bSetNumItems);
    bool AddResult(float fValue, int iID);
    bool AddResult(const WQVector& value, int iID);
    bool SetResult(int iIndex, float fValue, int iID);
    bool SetResult(int iIndex, const WQVector& value, int iID);
    bool SetResults(const float* pfResult, int iNumResults, const int* piIDs);
    bool SetResults(const WQFloatArray& afResults, const WQIntArray* paiIDs);
    bool SetResults(const WQVectorArray& aResults, const WQIntArray* paiIDs);

private:
    // Runs parallel to the value array in use: entry i is the ID of result i. Empty when results
    // are named by position.
    WQIntArray m_aiIDs;
    WQFloatArray m_afResults;
    WQVectorArray m_aVectorResults;
    // Set by ParseBlock for ReadBlock; the setters leave it alone.
    bool m_bWithID;
    // Count found by the parse, kept across FreeData.
    int m_iNumResults;
    int m_iDimension;
    int m_iMapToBlockID;
    int m_iMapping;
    // Owned index over m_aiIDs, null until one is built.
    WQIntArrayFinder* m_paiSortedIDs;
};
