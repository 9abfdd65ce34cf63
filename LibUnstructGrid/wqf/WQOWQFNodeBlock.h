#pragma once

// *NODES: node coordinates, optionally each with a node ID.

#include "WQOWQFBlocks.h"

class WQFNodeBlock : public WQFBlock
{
public:
    WQFNodeBlock(WQFParser* pParser, int iID);
    ~WQFNodeBlock() override;

    WQString GetDescription() override;
    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override;
    void FreeData() override;

    bool HasIDs() const;
    // The position of a node; without IDs the ID is the zero-based position. -1 when absent.
    int GetNodeIndex(int iNodeID);
    const WQVectorArray& GetNodes() const;
    WQVectorArray& GetNodes();
    const WQIntArray& GetIDs() const;
    WQIntArray& GetIDs();

    void AllocateNodes(int iNumNodes, bool bWithIDs);
    bool AddNode(const WQVector& node, int iID);
    void SetNodes(const float* pfNodes, int iNumNodes, const int* piIDs);
    bool SetNodes(const WQVectorArray& aNodes, const WQIntArray* paiIDs);

private:
    bool m_bWithID;
    int m_iNumNodes;
    WQVectorArray m_aNodes;
    WQIntArray m_aiIDs;
    WQIntArrayFinder* m_paiSortedIDs;
};
