#pragma once

// FEM parts and geometries. A part holds one reference each on its node set, element
// connectivity and face set, and owns its transformation and element tree; three version
// counters tell derived data when those were replaced or changed. A geometry holds one
// reference on the part in each of its slots and is the part's owner: the part's back pointer
// carries no reference and is cleared whenever the part leaves the geometry.

#include "WQOArray.h"
#include "WQOBaseAPI.h"
#include "WQOBaseTypes.h"
#include "WQOLinAlgebra.h"
#include "WQOTemplateArray.h"

class WQAABBFEMPartElementsTree;
class WQBoundingBox;
class WQDataFEMElements;
class WQDataFEMGeometry;
class WQElement;
class WQIFS;
class WQNode;
class WQNodes;

class WQDataFEMPart : public WQRefCountClass
{
public:
    WQDataFEMPart();
    ~WQDataFEMPart() override;
    WQDataFEMPart(const WQDataFEMPart&) = delete;
    WQDataFEMPart& operator=(const WQDataFEMPart&) = delete;

    int GetID() const { return m_iID; }
    void SetID(int iID);

    WQDataFEMGeometry* GetOwnerGeometry() { return m_pParentGeometry; }
    const WQDataFEMGeometry* GetOwnerGeometry() const { return m_pParentGeometry; }
    // Maintained by the geometry.
    void SetOwnerGeometry(WQDataFEMGeometry* pGeometry) { m_pParentGeometry = pGeometry; }
    int GetGeometryID() const;
    int GetPartIndex() const;
    // (owner geometry id or -1, part id)
    WQIntPairKey GetGeometryPartID() const;

    WQDataFEMElements* GetElements() { return m_pElements; }
    const WQDataFEMElements* GetElements() const { return m_pElements; }
    void SetElements(WQDataFEMElements* pElements);
    int GetNumElements() const;
    WQNodes* GetNodes() { return m_pNodes; }
    const WQNodes* GetNodes() const { return m_pNodes; }
    void SetNodes(WQNodes* pNodes);
    int GetNumNodes() const;
    WQIFS* GetIFS() { return m_pIFS; }
    const WQIFS* GetIFS() const { return m_pIFS; }
    void SetIFS(WQIFS* pIFS);

    WQMatrix4* GetTransformation() { return m_pTransformation; }
    const WQMatrix4* GetTransformation() const { return m_pTransformation; }
    void SetTransformation(const WQMatrix4& transformation);

    int GetNodesVersion() const { return m_iNodesVersion; }
    void SetNodesVersion(int iVersion) { m_iNodesVersion = iVersion; }
    void IncrementNodesVersion() { m_iNodesVersion++; }
    int GetElementsVersion() const { return m_iElementsVersion; }
    void SetElementsVersion(int iVersion) { m_iElementsVersion = iVersion; }
    void IncrementElementsVersion() { m_iElementsVersion++; }
    int GetIFSVersion() const { return m_iIFSVersion; }
    void SetIFSVersion(int iVersion) { m_iIFSVersion = iVersion; }
    void IncrementIFSVersion() { m_iIFSVersion++; }

    void DeleteElementTree();
    int GetTreeNodesVersion() const { return m_iTreeNodesVersion; }
    int GetTreeElementsVersion() const { return m_iTreeElementsVersion; }

    bool GetNode(int iIndex, WQNode* pNode) const;
    // With bNodeIDs the record's node list holds node ids; otherwise, with bNodeCoordinates,
    // node records; otherwise node indices. False without connectivity or node set.
    bool GetElement(int iIndex, WQElement* pElement, bool bNodeIDs, bool bNodeCoordinates) const;

private:
    int m_iID;
    WQDataFEMGeometry* m_pParentGeometry;
    WQMatrix4* m_pTransformation;
    WQDataFEMElements* m_pElements;
    WQNodes* m_pNodes;
    WQIFS* m_pIFS;
    int m_iNodesVersion;
    int m_iElementsVersion;
    int m_iIFSVersion;
    WQAABBFEMPartElementsTree* m_pElementTree;
    int m_iTreeNodesVersion;
    int m_iTreeElementsVersion;
};

class WQDataFEMGeometry : public WQRefCountClass
{
public:
    WQDataFEMGeometry();
    ~WQDataFEMGeometry() override;
    WQDataFEMGeometry(const WQDataFEMGeometry&) = delete;
    WQDataFEMGeometry& operator=(const WQDataFEMGeometry&) = delete;

    int GetID() const { return m_iID; }
    void SetID(int iID);

    // Slots may be empty.
    int GetNumParts() const { return m_apParts.GetSize(); }
    void SetNumParts(int iNumParts);
    WQDataFEMPart* GetPart(int iIndex) { return m_apParts.GetAt(iIndex); }
    const WQDataFEMPart* GetPart(int iIndex) const { return m_apParts.GetAt(iIndex); }
    // The first slot holding the id, -1 when none.
    int GetPartIndex(int iPartID) const;
    WQDataFEMPart* GetPartByID(int iPartID);
    const WQDataFEMPart* GetPartByID(int iPartID) const;
    void SetPart(int iIndex, WQDataFEMPart* pPart);
    // The new slot's index; -1 for a duplicate id.
    int AddPart(WQDataFEMPart* pPart);
    bool RemovePart(int iIndex);

    // All parts' node boxes, each through its part's transformation; false when no part has
    // nodes.
    bool GetBoundingBox(WQBoundingBox* pBox) const;
    void TranslateNodes(const WQVector& offset);
    void ScaleNodes(double dFactor);
    void ScaleNodes(double dX, double dY, double dZ);

    int GetTotalNumNodes() const;
    int GetTotalNumElements() const;
    int GetTotalNumElementNodes() const;
    int GetTotalNumIFSPolygons() const;
    int GetTotalNumIFSConnects() const;

    // The first part, in slot order, that has the id; the outputs stay untouched when none.
    bool FindNodeByID(int iNodeID, int* piNodeIndex, int* piPartIndex) const;
    bool FindElementByID(int iElementID, int* piElementIndex, int* piPartIndex) const;

private:
    // Gives up the slot's part: clears its owner when it is this geometry and releases it.
    void ReleaseSlotPart(int iIndex);

    int m_iID;
    WQOArray<WQDataFEMPart*, WQDataFEMPart*> m_apParts;
};

// One node or element of one part of a geometry.
class WQGeoItem
{
public:
    WQGeoItem() : m_part(-1, -1), m_item(-1, -1), m_ubSubIndex(255) {}
    WQGeoItem(const WQIntPair& part, const WQIntPair& item, unsigned char ubSubIndex)
        : m_part(part), m_item(item), m_ubSubIndex(ubSubIndex) {}

    void SetUndefined()
    {
        m_part.Set(-1, -1);
        m_item.Set(-1, -1);
        m_ubSubIndex = 255;
    }

    WQIntPair m_part;  // slot index, part id
    WQIntPair m_item;  // index within the part, id
    unsigned char m_ubSubIndex;
};
