#pragma once

// The node coordinates of one model (single precision) with optional user node IDs.

#include "WQOArray.h"
#include "WQOVectorArray.h"
#include "WQOWQFxBlock.h"

class WQFxNodeBlock : public WQFxBlock
{
public:
    WQFxNodeBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFxNodeBlock() override;

    bool ReadBlock() override;
    bool WriteBlock() override;
    using WQFxBlock::WriteBlock;
    void Clear() override;

    WQVectorFloatArray* GetNodes() { return &m_avNodes; }
    WQIntArray* GetNodeIDs() { return m_paiNodeIDs; }
    bool HasIDs() const { return m_paiNodeIDs != nullptr; }

    // Before the block is read: the node count the descriptor states.
    int GetNumNodes();
    // Without IDs a node's ID is its index; -1 when no node has the ID.
    int GetNodeIndex(int iNodeID);

    bool SetNodes(const float* pfNodes, int iNumNodes, const int* piNodeIDs);
    bool SetNodes(const WQVectorFloatArray& avNodes, const WQIntArray* paiNodeIDs);
    bool SetNodes(const WQVectorArray& avNodes, const WQIntArray* paiNodeIDs);

    // Reserves room for AddNode, which never grows it.
    bool AllocateNodes(int iNumNodes, bool bWithIDs);
    bool AddNode(const WQVectorFloat& node, int iNodeID);

    void GetNodes(WQVectorArray* pNodeVectorArray);
    void FillNodes(const WQVectorFloat& node);

private:
    void SetNodeIDs(const WQIntArray* paiNodeIDs);

    WQVectorFloatArray m_avNodes;
    WQIntArray* m_paiNodeIDs;
    WQIntArrayFinder* m_paiSortedIDs;
};
