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
class WQCutPlaneParameters;
class WQDataFEMElements;
class WQDataFEMGeometry;
class WQDataPartScalarResult;
class WQDataPartVectorResult;
class WQDataSet;
class WQElement;
class WQIFS;
class WQIsoSurfaceParameters;
class WQIsoVolumeParameters;
class WQNode;
class WQNodes;
class WQPartitioner;
class WQRealArray;
class WQSurfaceIntersector;
class WQUbyteArray;
class WQVectorArray;
struct WQFeatureExtractionResult;
enum WQFEMResultMappingType : int;

// A surface made elsewhere onto which a part's results are carried: one fringe value and one
// vector per surface node. The caller owns all four.
struct WQCutSurface
{
    WQIFS* pIFS = nullptr;
    WQNodes* pNodes = nullptr;
    WQDataPartScalarResult* pFringes = nullptr;
    WQDataPartVectorResult* pVectors = nullptr;
};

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

    //----------------------------------------------------------------------------------------------
    // Extraction. Every walk over elements takes an element filter: element e takes part
    // without flags, else when (pubFlags[e] & ubMask) == ubValue. A returned result is new and
    // the caller's; null when nothing was cut. Coordinates come from the given node set, whose
    // cached box must be current.
    //----------------------------------------------------------------------------------------------
    WQFeatureExtractionResult* ComputeCutPlane(const WQCutPlaneParameters& params, WQFEMResultMappingType scalarMapping,
                                               WQFEMResultMappingType vectorMapping, const WQNodes& nodes,
                                               const unsigned char* pubFlags, const WQRealArray* pafScalars,
                                               const WQVectorArray* paVectors) const;
    // Without a mapped field the iso field is carried.
    WQFeatureExtractionResult* ComputeIsoSurface(const WQIsoSurfaceParameters& params,
                                                 WQFEMResultMappingType scalarMapping,
                                                 WQFEMResultMappingType vectorMapping, const WQNodes& nodes,
                                                 const WQRealArray* pafIsoSclField, const unsigned char* pubFlags,
                                                 const WQRealArray* pafMappedScalars,
                                                 const WQVectorArray* paMappedVectors) const;
    // The lower and upper iso surfaces and the hull clipped to the band, in that order.
    WQFeatureExtractionResult* ComputeIsoVolume(const WQIsoVolumeParameters& params,
                                                WQFEMResultMappingType scalarMapping,
                                                WQFEMResultMappingType vectorMapping, const WQNodes& nodes,
                                                const WQRealArray* pafIsoSclField, const unsigned char* pubFlags,
                                                const WQRealArray* pafMappedScalars,
                                                const WQVectorArray* paMappedVectors) const;
    // Fills a fresh result from the polygons that the intersector cuts; false, with the
    // result untouched, when there are none.
    bool ComputeFeatureExtraction(WQFeatureExtractionResult* pExtRes, WQSurfaceIntersector* pIntersector,
                                  const unsigned char* pubFlags, unsigned char ubMask, unsigned char ubValue) const;

    // One polygon per cut element, its vertices merged with those of neighbouring elements
    // (points whose nearer edge end is the same node and that lie within the tolerance).
    // The optional arrays are given exactly when the intersector has scalars or vectors.
    bool BuildIntersectionPolygons(WQSurfaceIntersector* pIntersector, const unsigned char* pubFlags,
                                   unsigned char ubMask, unsigned char ubValue, WQVectorArray* paRetNodes,
                                   WQIntArray* paiRetConn, WQUbyteArray* paubRetNumVertsInPoly,
                                   WQIntArray* paiRetSourcElIndices, WQRealArray* pafRetScalars,
                                   WQVectorArray* paRetVectors) const;
    // The polygons of elements iFirstElIdx .. iLastElIdx, unmerged, appended to the arrays.
    bool AppendIntersectionPolygons(WQSurfaceIntersector* pIntersector, int iFirstElIdx, int iLastElIdx,
                                    const unsigned char* pubFlags, unsigned char ubMask, unsigned char ubValue,
                                    WQVectorArray* paNodes, WQIntArray* paiNearestNodes, WQIntArray* paiConn,
                                    WQUbyteArray* paubNumVertsInPoly, WQIntArray* paiSourcElIndices,
                                    WQRealArray* pafScalars, WQVectorArray* paVectors,
                                    int* piMaxNumEdgesIntersected) const;
    // Appends one element's polygon; its vertex count, or 0 (nothing left appended).
    int IntersectElementEdges(int iMinNumVerts, WQSurfaceIntersector* pIntersector, int iElementIdx,
                              const WQUbyteArray* paubEdgesIntersected, int iHardTabIndex, WQVectorArray* paNodes,
                              WQIntArray* paiNearestNodes, WQIntArray* paiConn, WQRealArray* pafScalars,
                              WQVectorArray* paVectors) const;

    // The outer element surfaces clipped to the band dMin <= iso value <= dMax, as triangles
    // of three coordinates each; true when there is at least one.
    bool ComputeHull(const WQNodes& nodes, double dMin, double dMax, WQFEMResultMappingType scalarMapping,
                     const WQRealArray* pafIsoSclField, const WQRealArray* pafMappedScalars,
                     WQFEMResultMappingType vectorMapping, const WQVectorArray* paMappedVectors,
                     const unsigned char* pubFlags, unsigned char ubMask, unsigned char ubValue,
                     WQVectorArray* pHullTriangleNodes, WQRealArray* pHullMapScalarArray,
                     WQVectorArray* pHullMapVectorArray, WQIntArray* pHullSourceIndices) const;
    double GetMappedScalar(WQFEMResultMappingType mapping, const WQRealArray* pafValues, int iElementIdx,
                           int iNodeIdx) const;
    WQVector GetMappedVector(WQFEMResultMappingType mapping, const WQVectorArray* paValues, int iElementIdx,
                             int iNodeIdx) const;
    // The point of the edge where the iso field reaches dLevel, with the mapped values there.
    WQVector ComputeIsoEdgePoint(WQFEMResultMappingType scalarMapping, const WQRealArray* pafIsoSclField,
                                 const WQNodes& nodes, int iElementIdx, int iNode1, int iNode2, double dLevel,
                                 const WQRealArray* pafMappedScalars, double* pdMappedScalar,
                                 WQFEMResultMappingType vectorMapping, const WQVectorArray* paMappedVectors,
                                 WQVector* pMappedVector) const;

    //----------------------------------------------------------------------------------------------
    // Element tree, cut surfaces and partitioning
    //----------------------------------------------------------------------------------------------
    // Rebuilds the tree unless it exists, is current and bForce is false.
    bool UpdateElementTree(bool bForce);
    const WQAABBFEMPartElementsTree* GetElementTree() const { return m_pElementTree; }
    // Interpolates the part's results at every cut-surface node inside an element; pMatrix
    // (may be null) carries surface coordinates into the part's frame, pFEMPartNodes (may be
    // null) replaces the part's own node set. False without connectivity.
    bool ComputeCutSurface(WQCutSurface* pCutSurface, const WQMatrix4* pMatrix,
                           const WQDataPartScalarResult* pScalarResult, const WQDataPartVectorResult* pVectorResult,
                           const WQNodes* pFEMPartNodes) const;
    // Adds to an element set every element the partitioner accepts; pNodes (may be null)
    // replaces the part's own node set.
    bool PartitionElements(WQPartitioner* pPartitioner, WQDataSet* pSet, const unsigned char* pubFlags,
                           unsigned char ubMask, unsigned char ubValue, const WQNodes* pNodes) const;

private:
    // The run walk of AppendIntersectionPolygons; pubNodeSides (may be null) holds per node
    // the side flags of a node-mapped intersector, so that uncut elements are passed over
    // without asking it.
    void AppendRunPolygons(WQSurfaceIntersector* pIntersector, int iFirstElIdx, int iLastElIdx,
                           const unsigned char* pubFlags, unsigned char ubMask, unsigned char ubValue,
                           const unsigned char* pubNodeSides, WQVectorArray* paNodes, WQIntArray* paiNearestNodes,
                           WQIntArray* paiConn, WQUbyteArray* paubNumVertsInPoly, WQIntArray* paiSourcElIndices,
                           WQRealArray* pafScalars, WQVectorArray* paVectors, int* piMaxNumEdgesIntersected) const;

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

    // Every part's PartitionElements in slot order; false at the first part that fails.
    bool PartitionElements(WQPartitioner* pPartitioner, WQDataSet* pSet) const;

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

// Triangle k (0 <= k < n - 2) of a surface polygon of n nodes, as positions in its node list:
// quadratic triangles and quadrilaterals (6 and 8 nodes, corners at even positions) split into
// the triangles of their mid-side nodes, any other polygon into a fan.
void WQGetSurfaceTriangleIndices(int k, int n, int* a, int* b, int* c);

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
