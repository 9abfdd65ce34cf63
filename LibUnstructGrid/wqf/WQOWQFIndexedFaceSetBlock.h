#pragma once

// *INDEXEDFACESET: one surface part as polygons over the nodes of a *NODES block.

#include "WQOWQFBlocks.h"

class WQIFS;

class WQFIndexedFaceSetBlock : public WQFBlock
{
public:
    WQFIndexedFaceSetBlock(WQFParser* pParser, int iID);
    ~WQFIndexedFaceSetBlock() override;

    WQString GetDescription() override;
    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override;
    void FreeData() override;

    WQString GetName() const;
    void SetName(const WQString& sName) { m_sName = sName; }
    const WQString& GetDescriptionText() const { return m_sDescription; }
    int GetPartID() const { return m_iPartID; }
    void SetPartID(int iPartID) { m_iPartID = iPartID; }
    int GetNodeBlockID() const { return m_iNodeBlockID; }
    void SetNodeBlockID(int iNodeBlockID) { m_iNodeBlockID = iNodeBlockID; }
    int GetNodeMapping() const { return m_iNodeMapping; }
    void SetNodeMapping(int iNodeMapping) { m_iNodeMapping = iNodeMapping; }
    const WQFloatColor* GetColor() const { return m_pColor; }
    void SetColor(const WQFloatColor& color);

    int GetNumPolygons() const { return m_aiPolygonStarts.GetNumItems(); }
    int GetNumConnects() const { return m_aiConnects.GetNumItems(); }
    const WQIntArray& GetConnects() const { return m_aiConnects; }
    const WQIntArray& GetPolygonStarts() const { return m_aiPolygonStarts; }
    const WQIntArray& GetPolygonIDs() const { return m_aiPolygonIDs; }
    void SetConnects(const WQIntArray& aiConnects) { m_aiConnects = aiConnects; }
    void SetPolygonStarts(const WQIntArray& aiStarts) { m_aiPolygonStarts = aiStarts; }
    void SetPolygonIDs(const WQIntArray& aiIDs) { m_aiPolygonIDs = aiIDs; }

    void AllocatePolygons(int iNumPolygons, int iNumConnects, bool bWithIDs);
    bool AddPolygon(const int* piNodes, int iNumNodes, int iID);
    void SetData(const int* piConnects, int iNumConnects, const int* piPolygonStarts, int iNumPolygons);

    WQIFS* CreateIFS();

private:
    // Whether the references name nodes by ID (else by position).
    bool ReferencesAreIDs();
    // Binary parse: the header's counts against what a block may hold; false (reported) otherwise.
    bool CountsFit(int iNumPolygons, int iNumConnects, bool bWithIDs);
    // Before anything is written: false (reported, naming the polygon) for polygons the reader of
    // the file's form would read otherwise. iOffset is added to each reference as it is written.
    bool CheckPolygonsWritable(int iOffset);

    WQString m_sName;
    WQString m_sDescription;
    int m_iPartID;
    int m_iNodeBlockID;
    WQFloatColor* m_pColor;
    WQIntArray m_aiConnects;
    WQIntArray m_aiPolygonStarts;
    WQIntArray m_aiPolygonIDs;
    bool m_bWithID;
    int m_iNumPolygons;
    int m_iNumConnects;
    int m_iNodeMapping;
};
