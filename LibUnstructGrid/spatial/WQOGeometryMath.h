#pragma once

// Free geometric functions: ray intersections (the picking primitives), point-in-polygon and
// point-on-segment tests, closest points of two lines, face normals and centroids, nearest
// node and edge queries, and the clean-up of polygon connectivity.
//
// A ray is origin + t * dir; dir need not have unit length and t is in units of its length
// unless stated. Output pointers may be null unless marked required. Degenerate geometry is
// no error: it gives false, -1 or the fallback normal (0, 0, 1). The tolerances are absolute.

#include "WQOLinAlgebra.h"

class WQVectorArray;

// True for every non-parallel ray, whatever the sign of t.
bool WQIntersectRayPlane(const WQVector& planeNormal, const WQVector& planePoint, const WQVector& rayOrigin,
                         const WQVector& rayDir, WQVector* pHit, double* pT);
// Opposite normals count as the same plane.
bool WQIsSamePlane(const WQVector& point1, const WQVector& normal1, const WQVector& point2,
                   const WQVector& normal2);

// Crossings test in the coordinate plane that the normal's largest component selects; no
// tolerance is applied on the boundary.
bool WQPointInPolygon(const WQVector& normal, const WQVector* pVertices, int iNumVertices, const WQVector& point);
bool WQPointInIndexedPolygon(const WQVector& normal, const WQVector* pNodes, const int* piIndices, int iNumIndices,
                             const WQVector& point);
// Strictly between the ends, or at either end.
bool WQIsPointOnLineSegment(const WQVector& p1, const WQVector& p2, const WQVector& point);

// pHit and pT are required for the triangle and polygon tests; hits behind the origin miss.
bool WQIntersectRayTriangle(const WQVector* pVertices, const WQVector& normal, const WQVector& rayOrigin,
                            const WQVector& rayDir, WQVector* pHit, double* pT);
bool WQIntersectRayIndexedTriangle(const WQVector* pNodes, const int* piIndices, const WQVector& normal,
                                   const WQVector& rayOrigin, const WQVector& rayDir, WQVector* pHit, double* pT);
// The first fan triangle hit.
bool WQIntersectRayPolygon(const WQVector* pNodes, const int* piIndices, int iNumIndices, const WQVector& rayOrigin,
                           const WQVector& rayDir, WQVector* pHit, double* pT);
bool WQIntersectRayDisc(const WQVector& center, const WQVector& normal, double dRadius, const WQVector& rayOrigin,
                        const WQVector& rayDir, WQVector* pHit, double* pT);
// dRadiusPerDistance > 0 widens the radius with the distance from the origin.
bool WQIntersectRaySphere(const WQVector& center, double dRadius, const WQVector& rayOrigin, const WQVector& rayDir,
                          double dRadiusPerDistance, WQVector* pHit, double* pT);
// The points where the infinite line through p1 and p2 meets the sphere (0, 1 or 2); the
// array, when given, is emptied first.
int WQIntersectLineSphere(const WQVector& p1, const WQVector& p2, const WQVector& center, double dRadius,
                          WQVectorArray* paHits);

// Line A through p1 and p2, line B through p3 along dir; pPointA and pPointB are required.
bool WQClosestPointsOfLines(const WQVector& p1, const WQVector& p2, const WQVector& p3, const WQVector& dir,
                            WQVector* pPointA, WQVector* pPointB, double* pMuA, double* pMuB);
bool WQClosestPointsOfLinesByPoints(const WQVector& p1, const WQVector& p2, const WQVector& p3, const WQVector& p4,
                                    WQVector* pPointA, WQVector* pPointB, double* pMuA, double* pMuB);
// The segment as a tube of dRadius; pT is required.
bool WQIntersectRaySegment(const WQVector& p1, const WQVector& p2, double dRadius, const WQVector& rayOrigin,
                           const WQVector& rayDir, double dRadiusPerDistance, WQVector* pHit, double* pT);
bool WQIntersectRayCylinder(const WQVector& p1, const WQVector& p2, double dRadius, const WQVector& rayOrigin,
                            const WQVector& rayDir, WQVector* pHit, double* pT);
// axis must have unit length; pIn and pOut are required.
bool WQIntersectRayInfiniteCylinder(const WQVector& rayOrigin, const WQVector& rayDir, const WQVector& base,
                                    const WQVector& axis, double dRadius, double* pIn, double* pOut);
// Planes (a, b, c, d) with a*x + b*y + c*z + d = 0, normals outward. Surface codes: 0 side,
// 1 bottom, 2 top. All four outputs are required.
bool WQClipRayByCaps(const WQVector& rayOrigin, const WQVector& rayDir, const WQVector4& bottom, const WQVector4& top,
                     double dIn, double dOut, double* pIn, double* pOut, int* piSurfIn, int* piSurfOut);
// The polygon edge that the ray reaches last; pPoint receives the hit projected onto it,
// piPos1 and piPos2 the edge's positions in the connect list.
bool WQIntersectRayPolygonEdges(const WQVector& rayOrigin, const WQVector& rayDir, const WQVector& normal,
                                const int* piConnects, int iNumConnects, const WQVector* pNodes, WQVector* pPoint,
                                int* piPos1, int* piPos2);

// Unit normal from the largest fan cross product; 6- and 8-node faces use every second node.
// piConnects may be null (nodes taken in order). (0, 0, 1) when degenerate.
void WQComputePolygonNormal(const int* piConnects, int iNumNodes, const WQVector* pNodes, WQVector* pNormal);
// False, with (0, 0, 1), for a degenerate triangle.
bool WQComputeIndexedTriangleNormal(const int* piIndices, const WQVector* pNodes, WQVector* pNormal, bool bNormalize);
bool WQComputeTriangleNormal(const WQVector& p1, const WQVector& p2, const WQVector& p3, WQVector* pNormal,
                             bool bNormalize);
// piNodeMap (may be null) maps connect values to node numbers. An empty list gives the origin.
WQVector* WQComputePolygonCentroid(const int* piConnects, int iNumConnects, const WQVector* pNodes,
                                   WQVector* pCentroid, const int* piNodeMap);

// The node number (index value) of the nearest node, or -1.
int WQFindNearestIndexedNode(const int* piIndices, int iNumIndices, const WQVector* pNodes, const WQVector& point);
// The position of the nearest point, or -1.
int WQFindNearestPoint(const WQVector* pPoints, int iNumPoints, const WQVector& point);
// The position of the nearest edge's first node; the closing edge is position iNumNodes - 1.
int WQFindNearestPolygonEdge(const int* piConnects, int iNumNodes, const WQVector* pNodes, const WQVector& point);

// Rewrites the connects so that equal nodes (neighbours in x, y, z sort order) share the
// first one's number; the nodes themselves are not changed.
void WQMergeCoincidentPolygonNodes(int* piPolygons, int iNumConnects, const WQVector* pNodes, int iNumNodes);
// The same with the caller's axis order and nodes closer than dTolerance counting as equal.
void WQMergePolygonNodesWithinTolerance(int* piPolygons, int iNumConnects, const WQVector* pNodes, int iNumNodes,
                                        double dTolerance, const int* piSortOrder);

// Collapses repeated connects; returns the count written, 0 or at least 2. piRetConn may
// start at or before piConn in the same storage: writing never overtakes reading.
int WQRemoveDuplicateConnects(const int* piConn, int iNumConn, bool bClosed, int* piRetConn);
// In place over a polygon list; polygons left without connects are dropped. True when the
// connect or polygon total changed.
bool WQRemoveDuplicatePolygonConnects(int* piConn, int iNumConnects, unsigned char* pubNumPolyVerts,
                                      int iNumPolygons, bool bClosed, int* piNumRetConnects, int* piNumRetPolygons);
