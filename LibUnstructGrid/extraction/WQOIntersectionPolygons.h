#pragma once

// The scratch record of one run of elements cut by a surface, the planar convex-hull order of
// a cut polygon's points, and the scan that finds the cut ones in a block of hexahedra.

#include <vector>

#include "WQOArray.h"
#include "WQOByteArray.h"
#include "WQOLinAlgebra.h"
#include "WQOVectorArray.h"

class WQRealArray;
enum WQFEMResultMappingType : int;

// The merged points grouped by the node nearest to each: a point is compared only with the
// earlier points of the same node, newest first. Only nodes that have points take room: an
// open-addressed table from node to its newest point, and per point the next older one.
class WQNearestNodeChains
{
public:
    WQNearestNodeChains() : m_uMask(0), m_iNumNodes(0) {}
    // iExpectedNodes: a guess of how many nodes will get points; the table grows as needed.
    void Init(int iExpectedNodes);
    // The newest earlier point of the node within the distance, or -1.
    int Find(int iNode, const WQVector& point, double dToleranceSquared, const WQVector* pPoints) const;
    void Add(int iNode, int iPoint);
    // Hints that Find will soon look up the node: the first starts loading the node's slot,
    // the second (once the slot is near) its newest point. Neither changes anything.
    void PrefetchSlot(int iNode) const;
    void PrefetchNewest(int iNode, const WQVector* pPoints) const;

private:
    struct Slot
    {
        int iNode;    // -1: empty
        int iNewest;  // the node's newest point
    };
    size_t HomeOf(int iNode) const;
    size_t SlotOf(int iNode) const;
    void Grow();

    std::vector<Slot> m_slots;
    std::vector<int> m_older;  // per point the next older point of its node, or -1
    size_t m_uMask;
    int m_iNumNodes;
};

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
    void MergeInto(WQNearestNodeChains& chains, double dToleranceSquared, WQVectorArray* paRetNodes, WQIntArray* paiRetConn,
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

// Room for n items beyond the array's count, grown as appending would grow it; the count
// stays.
template <class Array>
void WQReserveItems(Array* pArray, int n)
{
    const int iCount = pArray->GetNumItems();
    if (n > 0 && iCount + n > pArray->GetNumAllocated())
    {
        pArray->SetGrow(iCount + n - 1, typename Array::Item());
        pArray->SetNumItems(iCount);
    }
}

// The indices of the points on their convex hull seen along the unit normal, counter-
// clockwise about it; collinear and inner points are left out. Empty when the points span no
// direction.
WQIntArray WQComputeConvexHullOrder(const WQVector* pNodes, int iNumNodes, const WQVector& normal);
// The same into piHull (room for iNumNodes); returns the number of indices written.
int WQComputeConvexHullOrder(const WQVector* pNodes, int iNumNodes, const WQVector& normal, int* piHull);
// The same for a caller that has made sure the normal is of unit length (within WQFeq).
int WQComputeConvexHullOrderOfUnitNormal(const WQVector* pNodes, int iNumNodes, const WQVector& normal, int* piHull);
// The normal that orders a polygon's points when the surface gives none: with p0 the first
// point and q the farthest from it, (p - p0) x (q - p0) normalised for the first of the
// other points p, from the farthest down (equal distances: the later point first), whose
// normal has unit length (within WQFeq). False when none has.
bool WQComputeOrderingNormal(const WQVector* pPoints, int iNumPoints, WQVector* pNormal);

// The first element from iFirst to iLast, each of 8 corners at piConnects + piStartNodes[e],
// whose corners lie on both sides with none undefined (*pbKnown true), or that has a corner
// outside the iNumSides nodes (*pbKnown false); iLast + 1 when there is none. pubSides holds
// the side flags of WQSurfaceIntersector::ClassifyNodes for iNumSides nodes.
int WQFindNextHexahedronToCut(const int* piConnects, const int* piStartNodes, int iFirst, int iLast,
                              const unsigned char* pubSides, int iNumSides, bool* pbKnown);
// The widest vectors (16 or 32 bytes) that the extraction's vector loops (the scan above, the
// node classification, the hull order's cosines) use: at most what the processor has and
// what the last limit allowed. Setting a limit returns the width then in force.
int WQExtractionVectorBytes();
int WQLimitExtractionVectorBytes(int iMaxBytes);
