#pragma once

// The scratch record of one run of elements cut by a surface, and the planar convex-hull
// order of a cut polygon's points.

#include "WQOArray.h"
#include "WQOByteArray.h"
#include "WQOLinAlgebra.h"
#include "WQOVectorArray.h"

class WQIntHashTable;
class WQRealArray;
enum WQFEMResultMappingType : int;

// The polygons of one run, unmerged: a polygon's points occupy consecutive node slots, each
// with the global node index of its edge's nearer end.
class WQIntersectionPolygons
{
public:
    WQIntersectionPolygons();
    ~WQIntersectionPolygons();
    WQIntersectionPolygons(const WQIntersectionPolygons&) = delete;
    WQIntersectionPolygons& operator=(const WQIntersectionPolygons&) = delete;

    void CreateResultArrays(bool bScalars, bool bVectors);
    // Room for the polygons and points of one run; contents are dropped.
    void Reserve(int iNumPolygons, int iNumVertices);
    // Empties every array and keeps the room.
    void Clear();
    // Appends the run to the merged results: a point joins the first earlier result node of
    // its nearer node's chain within the tolerance, else becomes a new one.
    void MergeInto(WQIntHashTable& table, double dToleranceSquared, WQVectorArray* paRetNodes, WQIntArray* paiRetConn,
                   WQUbyteArray* paubRetNumVertsInPoly, WQIntArray* paiRetSourcElIndices,
                   WQFEMResultMappingType scalarMapping, WQRealArray* pafRetScalars,
                   WQFEMResultMappingType vectorMapping, WQVectorArray* paRetVectors) const;

    WQVectorArray m_aNodes;
    WQIntArray m_aiNearestNodes;
    WQIntArray m_aiConn;
    WQUbyteArray m_aubNumVertsInPoly;
    WQIntArray m_aiSourceElements;
    WQRealArray* m_pafScalars;
    WQVectorArray* m_paVectors;
};

// The indices of the points on their convex hull seen along the unit normal, counter-
// clockwise about it; collinear and inner points are left out. Empty when the points span no
// direction.
WQIntArray WQComputeConvexHullOrder(const WQVector* pNodes, int iNumNodes, const WQVector& normal);
