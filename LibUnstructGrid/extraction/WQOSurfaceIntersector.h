#pragma once

// Surface intersectors: which edges of a finite element a cutting surface crosses (as a list
// of edge numbers and as an edge mask into the element-edge table), and where on such an edge
// the crossing lies, with the mapped scalar and vector interpolated there. The plane form
// cuts with a plane, the iso form with the level of a scalar field.
//
// An intersector borrows every array it is given: they must outlive it.

#include "WQOBaseTypes.h"
#include "WQOBoundingBox.h"
#include "WQODataMetaData.h"
#include "WQOLinAlgebra.h"

class WQCutPlaneParameters;
class WQDataFEMElements;
class WQIsoSurfaceParameters;
class WQRealArray;
class WQUbyteArray;
class WQVectorArray;

class WQSurfaceIntersector
{
public:
    WQSurfaceIntersector(WQResultID scalarResultID, const WQRealArray* pafScalars, WQFEMResultMappingType scalarMapping,
                         WQResultID vectorResultID, const WQVectorArray* paVectors,
                         WQFEMResultMappingType vectorMapping, const WQVectorArray* paNodes,
                         const WQBoundingBox* pBoundingBox);
    virtual ~WQSurfaceIntersector() {}
    WQSurfaceIntersector(const WQSurfaceIntersector&) = delete;
    WQSurfaceIntersector& operator=(const WQSurfaceIntersector&) = delete;

    virtual WQVector GetNormal() const { return WQVector(0.0, 0.0, 0.0); }
    // Whether the extraction may orient polygons by the normals this intersector gives.
    virtual bool ProvidesNormals() const { return false; }
    virtual bool IsNodeUndefined(int iScalar) const = 0;
    virtual bool IsNodeAbove(int iNode, int iScalar) const = 0;
    // The edges whose corners lie on different sides, in increasing edge number, replacing the
    // array's content; *piHardTabIndex (may be null) receives their mask (0 for a polyhedron).
    // 0, with the array untouched, when all corners lie on one side or one is undefined.
    virtual int FindIntersectedEdges(const WQDataFEMElements* pElements, int iElement, int* piHardTabIndex,
                                     WQUbyteArray* paubEdgesIntersected) const;
    // Every output may be null. Scalar indices as the scalar mapping forms them, vector
    // indices as the vector mapping does.
    virtual void IntersectEdge(int iVertex1, int iVertex2, int iScalar1, int iScalar2, int iVector1, int iVector2,
                               WQVector* pPoint, double* pScalar, WQVector* pVector, WQVector* pNormal,
                               double* pFactor) const = 0;
    // IntersectEdge for n edges at once, edge i from node piNodes1[i] to piNodes2[i] with the
    // scalar and vector indices of its ends; each output is null or an array of n.
    virtual void IntersectEdges(int n, const int* piNodes1, const int* piNodes2, const int* piScalars1,
                                const int* piScalars2, const int* piVectors1, const int* piVectors2,
                                WQVector* pPoints, double* pScalars, WQVector* pVectors, WQVector* pNormals,
                                double* pFactors) const;
    virtual bool IsValidIndex(int iNode, int iScalar) const;
    // The sides of nodes 0 .. iNumNodes - 1 under a node mapping (scalar index = node index):
    // NODE_ABOVE when IsNodeAbove holds, NODE_UNDEFINED when IsNodeUndefined does, else 0.
    // The values let a sum over an element's corners tell whether it is cut.
    enum
    {
        NODE_ABOVE = 1,
        NODE_UNDEFINED = 8
    };
    virtual void ClassifyNodes(int iNumNodes, unsigned char* pubSides) const;
    // A hint that the edges between these nodes will be cut soon: starts loading what
    // IntersectEdges reads of them. Indices outside the arrays are passed over.
    void PrefetchNodes(const int* piNodes, int n) const;
    // The second half of FindIntersectedEdges, for corners whose sides are known (pbAbove[i]
    // for corner i) and lie on both sides: the cut edges and their mask (0 for a polyhedron).
    int CollectIntersectedEdges(const WQDataFEMElements* pElements, int iElement, const bool* pbAbove,
                                int* piHardTabIndex, WQUbyteArray* paubEdgesIntersected) const;

    // The box given at construction, else the box of all nodes; false without either.
    bool GetBoundingBox(WQBoundingBox* pBox) const;
    int GetNumNodes() const;
    double GetTolerance() const { return m_fTolerance; }
    WQFEMResultMappingType GetScalarMapping() const { return m_scalarMapping; }
    WQFEMResultMappingType GetVectorMapping() const { return m_vectorMapping; }
    bool HasScalars() const { return m_pafScalars != nullptr; }
    bool HasVectors() const { return m_paVectors != nullptr; }
    WQResultID GetScalarResultID() const { return m_scalarResultID; }
    WQResultID GetVectorResultID() const { return m_vectorResultID; }

    // The index that the mapping gives corner iCorner (node iNode) of an element starting at
    // iStartNode in the connectivity; -1 for a mapping without one.
    static int GetMappedIndex(WQFEMResultMappingType mapping, int iElement, int iStartNode, int iCorner, int iNode)
    {
        switch (mapping)
        {
        case WQFEM_RESMAPPING_NODES:
            return iNode;
        case WQFEM_RESMAPPING_ELEMENTS:
            return iElement;
        case WQFEM_RESMAPPING_ELEMENT_NODES:
            return iStartNode + iCorner;
        default:
            return -1;
        }
    }

protected:
    // The mapped vector interpolated at t, or the undefined vector.
    WQVector InterpolateVector(int iVector1, int iVector2, double t) const;
    // The mapped scalar interpolated at t, or the undefined value.
    double InterpolateScalar(int iScalar1, int iScalar2, double t) const;
    // The vector rule shared by both index checks.
    bool IsValidVectorIndex(int iNode, int iScalar) const;

    const WQRealArray* m_pafScalars;
    const WQVectorArray* m_paVectors;
    WQResultID m_scalarResultID;
    WQResultID m_vectorResultID;
    WQFEMResultMappingType m_scalarMapping;
    WQFEMResultMappingType m_vectorMapping;
    const WQVectorArray* m_paNodes;
    // A node-indexed field besides the mapped scalars that edge cuts read; may be null.
    const WQRealArray* m_pafNodeField = nullptr;
    WQBoundingBox m_boundingBox;
    double m_fTolerance;
};

class WQIsoSurfaceIntersector : public WQSurfaceIntersector
{
public:
    // Pass the iso field as both arrays when no other field is mapped.
    WQIsoSurfaceIntersector(const WQIsoSurfaceParameters& params, const WQRealArray* pafIsoScalars,
                            const WQRealArray* pafScalars, WQFEMResultMappingType scalarMapping,
                            const WQVectorArray* paVectors, WQFEMResultMappingType vectorMapping,
                            const WQVectorArray* paNodes, const WQBoundingBox* pBoundingBox);

    WQVector GetNormal() const override { return m_normal; }
    bool ProvidesNormals() const override { return true; }
    bool IsNodeUndefined(int iScalar) const override;
    // Strictly above the iso value; an index outside the iso field is not above.
    bool IsNodeAbove(int iNode, int iScalar) const override;
    // The normal points toward rising iso scalar (not normalised).
    void IntersectEdge(int iVertex1, int iVertex2, int iScalar1, int iScalar2, int iVector1, int iVector2,
                       WQVector* pPoint, double* pScalar, WQVector* pVector, WQVector* pNormal,
                       double* pFactor) const final;
    // Each edge through IntersectEdge above, which no subclass may replace.
    void IntersectEdges(int n, const int* piNodes1, const int* piNodes2, const int* piScalars1, const int* piScalars2,
                        const int* piVectors1, const int* piVectors2, WQVector* pPoints, double* pScalars,
                        WQVector* pVectors, WQVector* pNormals, double* pFactors) const override;
    bool IsValidIndex(int iNode, int iScalar) const override;
    void ClassifyNodes(int iNumNodes, unsigned char* pubSides) const override;

    double GetIsoValue() const { return m_fIsoValue; }
    WQResultID GetIsoResultID() const { return m_isoResultID; }

private:
    double m_fIsoValue;
    const WQRealArray* m_pafIsoScalars;
    WQResultID m_isoResultID;
    WQVector m_normal;
};

class WQPlaneIntersector : public WQSurfaceIntersector
{
public:
    WQPlaneIntersector(const WQCutPlaneParameters& params, const WQRealArray* pafScalars,
                       WQFEMResultMappingType scalarMapping, WQFEMResultMappingType vectorMapping,
                       const WQVectorArray* paVectors, const WQVectorArray* paNodes, const WQBoundingBox* pBoundingBox);

    WQVector GetNormal() const override { return m_normal; }
    bool ProvidesNormals() const override { return true; }
    bool IsNodeUndefined(int) const override { return false; }
    // Strictly above the threshold: point . normal - distance > threshold.
    bool IsNodeAbove(int iNode, int iScalar) const override;
    void IntersectEdge(int iVertex1, int iVertex2, int iScalar1, int iScalar2, int iVector1, int iVector2,
                       WQVector* pPoint, double* pScalar, WQVector* pVector, WQVector* pNormal,
                       double* pFactor) const final;
    // Each edge through IntersectEdge above, which no subclass may replace.
    void IntersectEdges(int n, const int* piNodes1, const int* piNodes2, const int* piScalars1, const int* piScalars2,
                        const int* piVectors1, const int* piVectors2, WQVector* pPoints, double* pScalars,
                        WQVector* pVectors, WQVector* pNormals, double* pFactors) const override;

    void ClassifyNodes(int iNumNodes, unsigned char* pubSides) const override;

    void SetAboveThreshold(double fThreshold) { m_fAboveThreshold = fThreshold; }
    double GetAboveThreshold() const { return m_fAboveThreshold; }
    double GetDistance() const { return m_fDistance; }

private:
    bool IsPointAbove(const WQVector& p) const { return p * m_normal - m_fDistance > m_fAboveThreshold; }

    WQVector m_point;
    WQVector m_normal;
    double m_fDistance;
    double m_fAboveThreshold;
};
