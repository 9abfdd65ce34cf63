#pragma once

// *ELEMENTS: the element connectivity of one part, in groups of one element type each.

#include "WQOWQFBlocks.h"

class WQDataFEMElements;

struct WQFElementBlockGroup
{
    WQFEMElementType elementType = WQFEM_NULL_ELEMENT;
    int iNumElements = 0;
    WQIntArray aiNodes;
    WQIntArray aiElementIDs;
    int iCrossSectionsID = -1;
    int iDirectionsID = -1;
};

class WQFElementBlock : public WQFBlock
{
public:
    WQFElementBlock(WQFParser* pParser, int iID);
    ~WQFElementBlock() override;

    WQString GetDescription() override;
    bool VerifyBlock() override;
    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override;
    void FreeData() override;

    bool ReadElements(WQFElementBlockGroup* pGroup);

    int GetNumElements() const;
    int GetNumElementNodes() const;
    int GetNumElementGroups() const { return m_apElementGroups.GetSize(); }
    WQFElementBlockGroup* GetElementGroup(int iEltGroupIdx);
    int GetNumElementsInGroup(int iGroupIdx) const;
    int GetElementID(int iElementIndex) const;
    int FindElementIndex(int iElementID) const;
    int GetElementIDs(WQIntArray* paiElementIDs) const;
    bool HasElementIDs() const;
    int GetNodeBlockID() const { return m_iNodeBlockID; }
    int GetPartID() const { return m_iPartID; }
    int GetNodeMapping() const { return m_iNodeMapping; }
    const WQFloatColor* GetColor() const { return m_pColor; }
    WQString GetName() const;
    const WQString& GetDescriptionText() const { return m_sDescription; }
    int GetDescriptionBlockID() const { return m_iDescriptionBlockID; }

    void SetName(WQString sName) { m_sName = sName; }
    void SetPartID(int iPartID) { m_iPartID = iPartID; }
    void SetNodeMapping(int iNodeMapping) { m_iNodeMapping = iNodeMapping; }
    // A block built in memory names its node block before it is written.
    void SetNodeBlockID(int iNodeBlockID) { m_iNodeBlockID = iNodeBlockID; }
    bool AddElementGroup(WQFElementBlockGroup* pGroup);
    bool AddElements(WQFEMElementType type, const int* piNodes, int iNumElements, const int* piIDs,
                     int iCrossSectionsID, int iDirectionsID);

    WQDataFEMElements* CreateFEMElements();

private:
    // Before anything is written: false (reported, naming the group) for a group the reader of
    // the file's form would read otherwise. iOffset is added to each node value as it is written.
    bool CheckGroupWritable(int iGroup, int iOffset);
    // The groups a binary header announces, empty until the data section is read.
    void AddEmptyGroups(int iNumGroups);
    // Whether the node values are node IDs rather than positions (one-based in the file). Any
    // mapping but 1 and 255 means positions: the reader and the writer both ask here, so a copy
    // keeps the connectivity whatever mapping the file stated.
    bool NodeValuesAreIDs();
    // +1 when positions are written one-based, 0 for node IDs.
    int GetWriteOffset() { return NodeValuesAreIDs() ? 0 : 1; }
    static bool IsGroupType(WQFEMElementType type);

    WQString m_sName;
    WQString m_sDescription;
    int m_iDescriptionBlockID;
    int m_iNodeBlockID;
    WQFloatColor* m_pColor;
    bool m_bGroupRecords;
    bool m_bWithID;
    int m_iPartID;
    int m_iNodeMapping;
    // The group count of the binary header (groups of a compressed file are made on reading).
    int m_iNumHeaderGroups = 0;
    WQOArray<WQFElementBlockGroup*, WQFElementBlockGroup*> m_apElementGroups;
};
