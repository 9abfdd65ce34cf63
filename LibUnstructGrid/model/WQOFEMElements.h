#pragma once

// The element connectivity of one FEM part: per element its type, its node indices (into the
// part's node set) and optionally an id, a global index, up to three integer user properties,
// polyhedron face data, neighbour tables and beam expansion data.
//
// Node indices of all elements lie in one flat array, element after element; element e owns
// the entries from its start node up to the next element's start (the last one up to the end).
// Node counts are never stored. Polyhedron elements (WQFEM_POLYHEDRONS) take their faces and
// edges from the element set's own tables; every other type from the element-type table.

#include <vector>

#include "WQOArray.h"
#include "WQOBaseAPI.h"
#include "WQOFEMElement.h"
#include "WQOLinAlgebra.h"
#include "rvkAssert.h"

class WQBoundingBox;
class WQElement;
class WQElementExpansions;
class WQIFS;
class WQNodes;
class WQVectorArray;
class WQMatrix4;
struct WQIntHashEntry;

class WQDataFEMElements : public WQRefCountClass
{
public:
    // WQ_NUM_ELEMENT_USER_PROPERTIES
    static constexpr int NUM_USER_PROPERTIES = 3;

    WQDataFEMElements();
    WQDataFEMElements(bool bWithElementTypes, bool bWithElementIDs, bool bWithGlobalIndices, int iNumUserProperties);
    ~WQDataFEMElements() override;
    WQDataFEMElements(const WQDataFEMElements&) = delete;
    WQDataFEMElements& operator=(const WQDataFEMElements&) = delete;

    virtual void Clear();
    // A new, unreferenced copy without the expansion store; null when copying failed.
    virtual WQDataFEMElements* Clone() const;

    void FreeAll();
    // False (this set left empty) when an array could not be created.
    bool CopyFrom(const WQDataFEMElements& other);

    //----------------------------------------------------------------------------------------------
    // Sizing
    //----------------------------------------------------------------------------------------------
    int GetNumElements() const { return m_aiStartNodes.GetNumItems(); }
    int GetNumAllocatedElements() const { return m_aiStartNodes.GetNumAllocated(); }
    int GetNumConnects() const { return m_aiConnects.GetNumItems(); }
    void Allocate(int iNumElements, int iNumElementNodes, bool bWithElementTypes, bool bWithElementIDs,
                  bool bWithGlobalIndices, int iNumUserProperties, bool bSetNumItems);
    void Reserve(int iNumElements, int iNumElementNodes);
    void ResizeElementArrays(int iNumElements);
    void SetNumElements(int iNumElements);
    void SetNumElementNodes(int iNumElementNodes) { m_aiConnects.SetNumItems(iNumElementNodes); }

    //----------------------------------------------------------------------------------------------
    // Connectivity
    //----------------------------------------------------------------------------------------------
    void SetElementStartNode(int iElementIndex, int iStartNode) { m_aiStartNodes.Set(iElementIndex, iStartNode); }
    int GetElementStartNode(int iElementIndex) const { return m_aiStartNodes[iElementIndex]; }
    void SetElementNodes(int iElementIndex, int iNumValues, const int* piValues);
    void SetElementNode(int iElementIndex, int iLocalNode, int iNodeIndex)
    {
        m_aiConnects.Set(m_aiStartNodes[iElementIndex] + iLocalNode, iNodeIndex);
    }
    int GetElementNode(int iElementIndex, int iLocalNode) const
    {
        return m_aiConnects[m_aiStartNodes[iElementIndex] + iLocalNode];
    }
    int GetConnect(int iIndex) const { return m_aiConnects[iIndex]; }
    // Valid until the connectivity is reallocated.
    const int* GetElementNodes(int iIndex) const;
    // A negative index gives the whole connectivity length.
    int GetNumElementNodes(int iElementIndex) const;
    int GetNumNodesOfElementRange(int iFirst, int iLast) const;
    // The connectivity position (not the local index) of the node in the element, or -1.
    int GetElementNodePosition(int iElementIndex, int iNodeIndex) const;
    // Appends, without clearing, one entry per occurrence of the node.
    bool GetElementsWithNode(int iNodeIndex, WQIntArray* paiElementIndices) const;
    // The caller keeps ownership of the storage; it is never freed or reallocated here.
    void SetSharedConnects(int* piConnects, int iNumConnects);
    const WQIntArray& GetConnects() const { return m_aiConnects; }
    const WQIntArray& GetStartNodes() const { return m_aiStartNodes; }

    //----------------------------------------------------------------------------------------------
    // Element types
    //----------------------------------------------------------------------------------------------
    void SetCommonElementType(WQFEMElementType type);
    WQFEMElementType GetCommonElementType() const;
    WQFEMElementType GetElementType(int iIndex) const;
    void SetElementType(int iIndex, WQFEMElementType type);
    WQFEMElementType* GetElementTypes();
    const WQFEMElementType* GetElementTypes() const;
    // Takes ownership of an array allocated with new[] (null: back to the common type).
    void SetElementTypes(WQFEMElementType* pTypes);
    bool HasElementType(WQFEMElementType type) const;

    //----------------------------------------------------------------------------------------------
    // Ids and global indices
    //----------------------------------------------------------------------------------------------
    void SetElementID(int iElementIndex, int iID)
    {
        RVK_ASSERT(iID >= 0);
        RVK_ASSERT(m_paiIDs);
        RVK_ASSERT((iElementIndex >= 0) && (iElementIndex < GetNumElements()));
        m_paiIDs->Set(iElementIndex, iID);
    }
    // -1 without ids.
    int GetElementID(int iElementIndex) const { return m_paiIDs ? m_paiIDs->Get(iElementIndex) : -1; }
    bool HasElementIDs() const { return m_paiIDs != nullptr; }
    WQIntArray* GetElementIDs() { return m_paiIDs; }
    const WQIntArray* GetElementIDs() const { return m_paiIDs; }
    int GetElementIndexFromID(int iID) const;
    void SetGlobalIndex(int iElementIndex, int iGlobalIndex);
    // -1 without global indices.
    int GetGlobalIndex(int iElementIndex) const
    {
        return m_paiGlobalIndices ? m_paiGlobalIndices->Get(iElementIndex) : -1;
    }
    const WQIntArray* GetGlobalIndices() const { return m_paiGlobalIndices; }

    //----------------------------------------------------------------------------------------------
    // User properties (0 .. 2)
    //----------------------------------------------------------------------------------------------
    void SetNumUserProperties(int iNumProperties);
    int GetNumUserProperties() const;
    bool AddUserProperty(const WQIntArray& aiValues);
    WQIntArray* GetUserPropertyArray(int iProperty);
    const int* GetUserPropertyValues(int iProperty) const;
    int GetUserProperty(int iProperty, int iElementIndex) const;
    void SetUserProperty(int iProperty, int iElementIndex, int iValue);
    bool GetUserPropertyByID(int iProperty, int iElementID, int* pValue) const;
    bool SetUserPropertyByID(int iProperty, int iElementID, int iValue);

    //----------------------------------------------------------------------------------------------
    // Other per-element data
    //----------------------------------------------------------------------------------------------
    bool IsElementVisible(int iIndex, const unsigned char* pubFlags, unsigned char ubMask,
                          unsigned char ubValue) const;
    int GetElementNeighbourStart(int iElementIndex) const;
    WQElementExpansions* GetElementExpansions() { return m_pElementExpansions; }
    const WQElementExpansions* GetElementExpansions() const { return m_pElementExpansions; }
    void SetElementExpansions(WQElementExpansions* pExpansions);
    // The caller owns the returned store.
    WQElementExpansions* ReleaseElementExpansions();

    //----------------------------------------------------------------------------------------------
    // Polyhedron tables
    //----------------------------------------------------------------------------------------------
    void SetNumPolyhedrons(int iNumPolyhedrons);
    int GetNumPolyhedrons() const { return static_cast<int>(m_polyhedronFaceCounts.size()); }
    void SetElementPolyhedronIndex(int iElementIndex, int iPolyhedronIndex);
    int GetElementPolyhedronIndex(int iElementIndex) const;
    void SetPolyhedronIndices(const std::vector<int>& polyhedronIndices);
    // Also sizes the per-polyhedron start and edge tables to the new polyhedron count.
    void SetPolyhedronFaceCounts(const std::vector<unsigned char>& faceCounts);
    void SetPolyhedronFaceLocalNodes(const std::vector<unsigned char>& faceLocalNodes);
    void SetPolyhedronFaceNodeCounts(const std::vector<unsigned char>& faceNodeCounts);
    // Derives the start tables and the edges from the face lists.
    bool BuildPolyhedronTables();
    const std::vector<int>& GetElementPolyhedronIndices() const { return m_elementPolyhedronIndexArray; }
    const std::vector<unsigned char>& GetPolyhedronFaceCounts() const { return m_polyhedronFaceCounts; }
    const std::vector<unsigned char>& GetPolyhedronFaceLocalNodes() const { return m_polyhedronFaceLocalNodes; }
    const std::vector<int>& GetPolyhedronFaceLocalNodesStart() const { return m_polyhedronFaceLocalNodesStart; }
    const std::vector<unsigned char>& GetPolyhedronFaceNodeCounts() const { return m_polyhedronFaceNodeCounts; }
    const std::vector<int>& GetPolyhedronFaceNodeCountsStart() const { return m_polyhedronFaceNodeCountsStart; }
    const std::vector<unsigned char>& GetPolyhedronEdgeCounts() const { return m_polyhedronEdgeCounts; }
    const std::vector<unsigned char>& GetPolyhedronEdgeLocalNodes() const { return m_polyhedronEdgeLocalNodes; }
    const std::vector<int>& GetPolyhedronEdgeLocalNodesStart() const { return m_polyhedronEdgeLocalNodesStart; }
    const unsigned char* GetPolyhedronFaceNodes(int iElementIndex, unsigned char ubFace,
                                                unsigned char* pubNumNodes) const;

    //----------------------------------------------------------------------------------------------
    // Surfaces and edges per element (table types or polyhedron tables)
    //----------------------------------------------------------------------------------------------
    int GetNumElementSurfaces(int iElementIndex, WQFEMElementType type) const;
    // A negative index gives the total over all elements.
    int GetNumElementSurfaces(int iElementIndex) const;
    int GetNumElementEdges(int iElementIndex, WQFEMElementType type) const;
    int GetNumElementEdges(int iElementIndex) const;
    int GetNumSurfaceConnects(int iElementIndex) const;
    unsigned char GetNumCornerNodes(int iElementIndex) const;
    void GetSurfacePolygonCounts(int iElementIndex, WQFEMElementType type, int iSurface, int* piNumPolygons,
                                 int* piNumConnects, bool bCornerForm) const;
    void GetElementEdge(int iElementIndex, unsigned char ubEdge, unsigned char* pubNode1,
                        unsigned char* pubNode2) const;
    WQIntArray GetElementEdgeNodes(int iElementIndex) const;
    WQIntArray GetSurfaceTriangleNodes(int iElementIndex, unsigned char ubSurface) const;
    int AppendPolyhedronFaceTriangles(std::vector<int>& triangles, const int* piNodeIndices, int iElementIndex,
                                      int iSurf) const;
    int GetSurfaceNodeOffset(int iElementIndex, unsigned char ubSurface) const;
    void GetElementSurfaceNodeStarts(WQIntArray* paiElementSurfaceNodeStart) const;
    bool AddElementPolygonsToIFS(int iElementIndex, WQFEMElementType type, const int* piNodeIndices, WQIFS* pIFS,
                                 int iSurf, bool bCornerForm) const;
    bool GetElementsWithEdge(int iNode1, int iNode2, WQIntArray* paiElementIndices) const;
    bool SurfacesMatch(int iElement1, unsigned char ubSurface1, int iElement2, unsigned char ubSurface2) const;
    double ComputeElementVolume(int iElementIndex, const WQNodes* nodes) const;

    //----------------------------------------------------------------------------------------------
    // Topology and point location
    //----------------------------------------------------------------------------------------------
    bool BuildIFS(WQIFS* pIFS, const unsigned char* pubFlags, unsigned char ubMask, unsigned char ubValue,
                  bool bOuterSurfacesOnly, bool bCornerForm);
    void ComputeNeighbours();
    void ClearNeighbours();
    bool HasNeighbours() const { return m_paiNeighbours && m_paiNeighbourStarts; }
    bool GetNeighbourElement(int iElementIndex, int iSurfaceIndex, int* piNeighbourElementIndex,
                             int* piNeighbourSurfaceIndex) const;
    bool IsOuterSurface(int iElementIndex, int iSurfaceIndex, const unsigned char* pubFlags, unsigned char ubMask,
                        unsigned char ubValue) const;
    bool GetSurfaceConnects(int iElementIndex, unsigned char ubSurface, WQIntArray* paiConnects) const;
    void ComputeElementCentroid(int iElementIndex, const WQNodes* pNodes, WQVector* pCentroid) const;
    void ComputeSurfaceCentroid(int iElementIndex, unsigned char ubSurface, const WQNodes* pNodes,
                                WQVector* pCentroid, const double* pdOffsetFactor) const;
    void SplitSurfaceIndex(int iSurfaceIndex, int* piElementIndex, unsigned char* pubSurface) const;
    void ComputeElementBoundingBox(int iElementIndex, const WQNodes* pNodes, WQBoundingBox* pBox) const;
    // The corners of the node boxes of elements iFirst .. iFirst + iCount - 1, each as
    // ComputeElementBoundingBox gives it on a reset box; every node index is checked.
    void ComputeElementBoxCorners(int iFirst, int iCount, const WQNodes* pNodes, WQVector* pMin, WQVector* pMax) const;
    bool IsPointInVolumeElement(const WQVector& point, const WQVector* pNodes, const int* piNodes, int iNumNodes,
                                WQFEMElementType type, int iElementIndex, int* piSurfaceIndex) const;
    bool IsPointInElement(int iElementIndex, const WQVector& point, const WQNodes* pNodes, int* piSurfaceIndex) const;
    // IsPointInElement with the element's nodes handed in, as GetElementNodes and
    // GetNumElementNodes give them.
    bool IsPointInElementWithNodes(int iElementIndex, const int* piNodes, int iNumNodes, const WQVector& point,
                                   const WQNodes* pNodes, int* piSurfaceIndex) const;
    bool FindElementAtPoint(const WQVector& point, const WQNodes* pNodes, int* piElementIndex, int* piSurfaceIndex,
                            double dTolerance, double* pdDistance) const;
    void FindElementsContainingPoints(const WQVectorArray* pPoints, const WQMatrix4* pMatrix, const WQNodes* pNodes,
                                      WQIntArray* paiElementIndices) const;

    //----------------------------------------------------------------------------------------------
    // Element records (not for polyhedron elements)
    //----------------------------------------------------------------------------------------------
    bool AddElement(WQFEMElementType elementType, const int* piNodes, int iNumElementNodes, int iElementID,
                    int iGlobalIndex);
    bool AddElements(const WQElement* pElements, int iNumElements);
    bool AddElement(const WQElement& element);
    void GetElement(int iIndex, WQElement* pElement) const;
    void SetElement(int iIndex, const WQElement& element);
    bool RemoveElement(int iIndex);
    bool RemoveElements(int iStartIndex, int iNumElements);

    // Neighbour tables as computed (null before ComputeNeighbours).
    const WQIntArray* GetNeighbours() const { return m_paiNeighbours; }
    const WQIntArray* GetNeighbourStarts() const { return m_paiNeighbourStarts; }

private:
    // Topology internals
    int GetSurfaceHashKey(int iElementIndex, unsigned char ubSurface, int iHashSize) const;
    void PairChainSurfaces(const WQIntHashEntry* pFirstEntry);
    // The local node list of a surface: the full-node table surface (or its corner form) or
    // the polyhedron face. Null when the table has no list.
    const unsigned char* GetSurfaceLocalNodes(int iElementIndex, WQFEMElementType type, unsigned char ubSurface,
                                              bool bCornerOnly, int* piNumNodes) const;
    int GetPolyhedronIndexChecked(int iElementIndex) const;
    // The rest of the inside test once the element's node box holds the point.
    bool IsPointInBoxedElement(int iElementIndex, const int* piNodes, int iNumNodes, const WQVector& point,
                               const WQNodes* pNodes, int* piSurfaceIndex) const;
    // Whether the point lies strictly behind the plane of every corner triangle of every
    // surface, far enough that each signed distance is a negative number (false says nothing).
    bool IsBehindEveryFace(const WQVector& point, const WQVector* pNodes, const int* piNodes, WQFEMElementType type,
                           int iElementIndex, unsigned char ubNumSurfaces) const;

    // Record internals
    void GrowElementCapacity(int iNumToAdd);
    WQIntArray* CreatePerElementArray(int iNumExisting) const;
    void CreateTypeArray(int iNumToFill);
    void DeleteTypeArray();
    void DeleteUserProperties();

    WQIntArray m_aiConnects;
    WQIntArray m_aiStartNodes;
    WQIntArray* m_paiIDs;
    WQIntArray* m_paiGlobalIndices;
    WQFEMElementType* m_pElementTypes;
    WQFEMElementType m_commonElementType;
    WQIntArray* m_paiNeighbours;
    WQIntArray* m_paiNeighbourStarts;
    WQIntArray* m_paiUserProperties[NUM_USER_PROPERTIES];
    WQElementExpansions* m_pElementExpansions;
    std::vector<int> m_elementPolyhedronIndexArray;
    std::vector<unsigned char> m_polyhedronFaceCounts;
    std::vector<unsigned char> m_polyhedronFaceLocalNodes;
    std::vector<int> m_polyhedronFaceLocalNodesStart;
    std::vector<unsigned char> m_polyhedronFaceNodeCounts;
    std::vector<int> m_polyhedronFaceNodeCountsStart;
    std::vector<unsigned char> m_polyhedronEdgeCounts;
    std::vector<unsigned char> m_polyhedronEdgeLocalNodes;
    std::vector<int> m_polyhedronEdgeLocalNodesStart;
};
