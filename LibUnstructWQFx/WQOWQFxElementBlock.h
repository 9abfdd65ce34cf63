#pragma once

// The element connectivity of one model as groups of one element type each, addressing the
// nodes of one node block by index or by node ID, with optional integer user properties.

#include "WQOArray.h"
#include "WQOFEMElement.h"
#include "WQOTemplateArray.h"
#include "WQOVectorArray.h"
#include "WQOWQFxBlock.h"

struct WQFxElementBlockGroup
{
    WQFEMElementType elementType = WQFEM_NULL_ELEMENT;
    int iNumElements = 0;
    // Node indices (0-based) or node IDs, element after element.
    WQIntArray aiElementNodes;
    WQIntArray aiElementIDs;
    // Position of each element in the block's element order; empty: the groups follow each other.
    WQIntArray aiElementIndices;
    WQIntArray aiPolyhedronElementNodeCounts;
    WQIntArray aiPolyhedronFaceCounts;
    WQIntArray aiPolyhedronFaceLocalNodes;
    WQIntArray aiPolyhedronFaceNodeCounts;
    WQIntArray aiCrossSectionMapping;
    WQVectorFloatArray avDirections;
    WQVectorFloatArray avEccentricities;
};

class WQFxElementBlock : public WQFxBlock
{
public:
    WQFxElementBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFxElementBlock() override;

    bool ReadBlock() override;
    bool WriteBlock() override;
    using WQFxBlock::WriteBlock;
    // Keeps the attributes read from the descriptor root.
    void Clear() override;

    int GetNumElementGroups() const { return m_apElementGroups.GetSize(); }
    WQFxElementBlockGroup* GetElementGroup(int iEltGroupIdx);
    // Takes the group over; refused when its ID presence differs from the groups before it.
    bool AddElementGroup(WQFxElementBlockGroup* pGroup);

    // Before the block is read and while it has no groups: the counts the descriptor states.
    int GetNumElements();
    int GetNumConnects();

    int GetNodeBlockID() const { return m_iNodeBlockID; }
    void SetNodeBlockID(int iNodeBlockID) { m_iNodeBlockID = iNodeBlockID; }
    int PeekNodeBlockID();
    bool GetMapToNodeIDs() const { return m_bMapToNodeIDs; }
    void SetMapToNodeIDs(bool bMapToNodeIDs) { m_bMapToNodeIDs = bMapToNodeIDs; }
    bool HasIDs() const { return m_bWithID; }

    int GetCrossSectionsID() const { return m_iCrossSectionsID; }
    void SetCrossSectionsID(int iCrossSectionsID) { m_iCrossSectionsID = iCrossSectionsID; }
    int GetNumEccPerElement() const { return m_iNumEccPerElement; }
    void SetNumEccPerElement(int iNumEccPerElement) { m_iNumEccPerElement = iNumEccPerElement; }

    int GetNumUserProperties() const { return m_apUserProperties.GetSize(); }
    WQIntArray* GetUserProperties(int iPropertiesIdx);
    bool AddUserProperties(const WQIntArray& aiProperties);

    // Queries and conversion
    // Position in group order (element indices are not consulted), or -1.
    int GetElementIndex(int iElementID);
    // Every group must carry IDs.
    bool GetElementIDs(WQIntArray* paiElementIDs);
    // The whole block as one element list the caller owns; null when the groups disagree with
    // themselves (counts, element indices, IDs), as a damaged file can make them.
    class WQDataFEMElements* CreateDataFEMElements();

private:
    bool ReadElementGroup(rvk::XmlElement* pGroupElement);
    bool WriteElementGroup(rvk::XmlElement* pRoot, const WQString& sBaseName, int iGroupNumber,
                           const WQFxElementBlockGroup* pGroup);

    int m_iNodeBlockID;
    int m_iCrossSectionsID;
    int m_iNumEccPerElement;
    bool m_bWithID;
    bool m_bMapToNodeIDs;
    WQOArray<WQFxElementBlockGroup*, WQFxElementBlockGroup*> m_apElementGroups;
    WQOArray<WQIntArray*, WQIntArray*> m_apUserProperties;
};
