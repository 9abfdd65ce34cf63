#pragma once

// A surface of polygons over the nodes of one node block, with optional polygon IDs.

#include "WQOArray.h"
#include "WQOWQFxBlock.h"

class WQIFS;

class WQFxIndexedFaceSetBlock : public WQFxBlock
{
public:
    WQFxIndexedFaceSetBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFxIndexedFaceSetBlock() override;

    bool ReadBlock() override;
    bool WriteBlock() override;
    using WQFxBlock::WriteBlock;
    // Keeps the node block ID and the map-to-node-IDs flag.
    void Clear() override;

    int GetNodeBlockID() const { return m_iNodeBlockID; }
    void SetNodeBlockID(int iNodeBlockID) { m_iNodeBlockID = iNodeBlockID; }
    // Before the block is read: "NodeBlock" of the descriptor, -1 without one.
    int ReadNodeBlockID();
    bool GetMapToNodeIDs() const;
    void SetMapToNodeIDs(bool bMapToNodeIDs) { m_bMapToNodeIDs = bMapToNodeIDs; }

    // Read access to the arrays (0-based connects; null without polygon IDs).
    const WQIntArray& GetConnects() const { return m_aiConnects; }
    const WQIntArray& GetPolygonStarts() const { return m_aiPolygonStarts; }
    const WQIntArray* GetIDs() const { return m_paiIDs; }

    void SetConnects(const WQIntArray& aiConnects);
    void SetPolygonStarts(const WQIntArray& aiPolygonStarts);
    void SetConnects(const int* paiConnects, int iNumConnects);
    void SetPolygonStarts(const int* paiPolygonStart, int iNumPolys);
    bool SetIDs(const WQIntArray& aiIDs);

    // Reserves room for AddPolygon; the item counts start at 0.
    bool Allocate(int iNumPolygons, int iNumConnects, bool bWithIDs);
    // False, changing nothing, when the reserved room is used up or the ID does not fit the
    // block's choice (an ID of 0 or more needs the ID array, a negative one its absence).
    bool AddPolygon(const int* piNodes, int iNumNodes, int iID);

    // Reads the block; a new face set the caller owns, or null when the read fails.
    WQIFS* CreateIFS();

private:
    int m_iNodeBlockID;
    WQIntArray m_aiConnects;
    WQIntArray m_aiPolygonStarts;
    WQIntArray* m_paiIDs;
    bool m_bMapToNodeIDs;
};
