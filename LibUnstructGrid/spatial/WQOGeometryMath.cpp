/*
 * Stateless tests of rays, lines, planes and polygons, with normals, nearest lookups and clean-up
 * of polygon connectivity. A ray is its origin plus t times its direction as given, so t is a
 * distance only for a unit direction. Triangle and polygon hits first meet the plane and then pass
 * a crossings test in two dimensions; the finite cylinder takes the interval of the infinite one
 * and narrows it by its end caps. The merge functions redirect connects to one node of each run of
 * equal ones, after which the duplicate removal can drop the repeats this leaves.
 */
#include "WQOGeometryMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "WQOLinAlgebraUtils.h"
#include "WQOMath.h"
#include "WQOSort.h"
#include "WQOVectorArray.h"
#include "rvkAssert.h"

namespace {

// Single-precision constants widened to double, as the tolerances are defined.
const double kLinesEpsilon = static_cast<double>(1e-30f);
// Compared with the squared length of the cross product, which is the square of twice the
// triangle's area.
const double kTriangleNormalEpsilon = static_cast<double>(1e-25f);
// Also a bound on a squared length, but far smaller, so the polygon normal accepts slivers that
// the triangle normal refuses.
const double kPolygonNormalEpsilon = 1e-80;
// Stands for infinity in the cylinder interval, and is the starting squared distance of the
// nearest-node searches, which therefore find nothing at 1e15 or farther.
const double kFarAway = static_cast<double>(1e30f);

// Crossings test of the point against the polygon whose i-th vertex is vertex(i), in the
// coordinate plane that drops the normal's largest component.
template <typename VertexAt>
bool PointInPolygon(const WQVector& normal, int iNumVertices, const WQVector& point, VertexAt vertex)
{
    // Without this check the start at the last vertex would read index -1.
    if (iNumVertices <= 0)
        return false;
    // Dropping the largest component of the normal keeps the projected polygon from collapsing to
    // a line. For a normal along z, k is 2 and the test runs in x and y. The sign of the normal
    // does not matter, as only the parity of crossings counts.
    const int k = normal.GetMaxAbsComponentIndex();
    const int u = (k + 1) % 3;
    const int v = (k + 2) % 3;
    const double pu = point[u];
    const double pv = point[v];

    const WQVector* pPrev = &vertex(iNumVertices - 1);
    // A vertex level with the point counts as above. A line through a vertex shared by two edges
    // is thus counted consistently, not once per edge by accident.
    bool bPrevAbove = ((*pPrev)[v] - pv) >= 0.0;
    bool bInside = false;
    for (int i = 0; i < iNumVertices; i++)
    {
        const WQVector* pCur = &vertex(i);
        const bool bCurAbove = (*pCur)[v] >= pv;
        // Only an edge with one end on each side of the line v = pv can cross it, which also keeps
        // vCur - vPrev from being zero in the division below. Crossings at or to the right of the
        // point flip the parity. For the point (1, 2) and the edge (0, 0) to (4, 4), the crossing
        // is at u = 0 - (0 - 2) * 4 / 4 = 2, so it flips.
        if (bPrevAbove != bCurAbove)
        {
            const double uPrev = (*pPrev)[u];
            const double vPrev = (*pPrev)[v];
            const double uCur = (*pCur)[u];
            const double vCur = (*pCur)[v];
            const bool bPrevRight = uPrev >= pu;
            const bool bCurRight = uCur >= pu;
            // With both ends on the same side in u, the crossing is on that side too and need not
            // be computed.
            if (bPrevRight == bCurRight)
            {
                if (bPrevRight)
                    bInside = !bInside;
            }
            else if (uPrev - (vPrev - pv) * (uCur - uPrev) / (vCur - vPrev) >= pu)
            {
                bInside = !bInside;
            }
        }
        bPrevAbove = bCurAbove;
        pPrev = pCur;
    }
    return bInside;
}

// Rewrites connects of nodes found equal to a sort-order neighbour to the first node of the
// run. Only neighbours in the sort order are compared.
template <typename IsEqual>
void MergeSortedNeighbours(int* piPolygons, int iNumConnects, const WQVector* pNodes, int iNumNodes,
                           const int* piSortOrder, IsEqual isEqual)
{
    // -1 means that the node keeps its own index.
    std::vector<int> aiMap(static_cast<size_t>(iNumNodes), -1);
    std::vector<int> aiSorted(static_cast<size_t>(iNumNodes));
    WQSortIndices(pNodes, aiSorted.data(), iNumNodes, piSortOrder);

    // Each node is compared with its predecessor, not with the first of the run, so a run can
    // chain: x values 0, 0.9 and 1.8 with a tolerance of 1 all map to the first, though the ends
    // are 1.8 apart. The first node of a run stays unmapped, so one lookup is enough when the
    // connects are rewritten.
    for (int k = 0; k + 1 < iNumNodes; k++)
    {
        const int iCur = aiSorted[k];
        const int iNext = aiSorted[k + 1];
        if (isEqual(pNodes[iCur], pNodes[iNext]))
            aiMap[iNext] = aiMap[iCur] != -1 ? aiMap[iCur] : iCur;
    }

    for (int i = 0; i < iNumConnects; i++)
    {
        const int c = piPolygons[i];
        // A connect that names no node of the list is left alone.
        if (c >= 0 && c < iNumNodes && aiMap[c] != -1)
            piPolygons[i] = aiMap[c];
    }
}

}  // namespace

//==================================================================================================
// Planes, polygons and segments
//==================================================================================================

bool WQIntersectRayPlane(const WQVector& planeNormal, const WQVector& planePoint, const WQVector& rayOrigin,
                         const WQVector& rayDir, WQVector* pHit, double* pT)
{
    // Neither vector needs unit length, as the normal's length cancels in t: for the plane z = 3,
    // origin z = 1 and direction (0, 0, 4), t is 2 / 4 = 0.5. A plane behind the origin gives a
    // negative t, which callers must reject if they want a true ray.
    const double d = planeNormal * rayDir;
    // A ray parallel to the plane is refused even when it lies in it, and the outputs then stay
    // untouched.
    if (std::fabs(d) < 1e-60)
        return false;
    const double t = (planeNormal * planePoint - planeNormal * rayOrigin) / d;
    if (pHit)
        *pHit = rayOrigin + t * rayDir;
    if (pT)
        *pT = t;
    return true;
}

bool WQIsSamePlane(const WQVector& point1, const WQVector& normal1, const WQVector& point2, const WQVector& normal2)
{
    // Both offsets are measured along normal2, so the difference tested for zero scales with its
    // length.
    return WQIsZero(point1 * normal2 - point2 * normal2) && normal1.IsParallel(normal2);
}

bool WQPointInPolygon(const WQVector& normal, const WQVector* pVertices, int iNumVertices, const WQVector& point)
{
    return PointInPolygon(normal, iNumVertices, point, [pVertices](int i) -> const WQVector& { return pVertices[i]; });
}

bool WQPointInIndexedPolygon(const WQVector& normal, const WQVector* pNodes, const int* piIndices, int iNumIndices,
                             const WQVector& point)
{
    return PointInPolygon(normal, iNumIndices, point,
                          [pNodes, piIndices](int i) -> const WQVector& { return pNodes[piIndices[i]]; });
}

bool WQIsPointOnLineSegment(const WQVector& p1, const WQVector& p2, const WQVector& point)
{
    // The ends are accepted first, so the parameter test at the bottom can exclude them, and a
    // segment of no length still matches its own end.
    if (point.Equals(p1) || point.Equals(p2))
        return true;
    const WQVector d = p2 - p1;
    if (d.IsZero(true))
        return false;
    const WQVector e = point - p1;
    if (!d.IsParallel(e))
        return false;
    // Once the directions are parallel, any axis along which the segment extends gives the same t,
    // so the first usable one is taken. For a segment from the origin to (0, 4, 0) and the point
    // (0, 1, 0), x is skipped and y gives 0.25.
    double t;
    if (!WQIsZero(d.x))
        t = e.x / d.x;
    else if (!WQIsZero(d.y))
        t = e.y / d.y;
    else if (!WQIsZero(d.z))
        t = e.z / d.z;
    else
        return false;
    return t > 0.0 && t < 1.0;
}

//==================================================================================================
// Rays against triangles, polygons, discs, spheres, segments and cylinders
//==================================================================================================

bool WQIntersectRayTriangle(const WQVector* pVertices, const WQVector& normal, const WQVector& rayOrigin,
                            const WQVector& rayDir, WQVector* pHit, double* pT)
{
    RVK_ASSERT(pHit);
    RVK_ASSERT(pT);
    // Working in locals leaves *pHit and *pT unchanged on a miss. The normal only has to be
    // perpendicular to the triangle, not of unit length.
    WQVector hit;
    double t;
    if (!WQIntersectRayPlane(normal, pVertices[0], rayOrigin, rayDir, &hit, &t) || t < 0.0)
        return false;
    if (!WQPointInPolygon(normal, pVertices, 3, hit))
        return false;
    *pHit = hit;
    *pT = t;
    return true;
}

bool WQIntersectRayIndexedTriangle(const WQVector* pNodes, const int* piIndices, const WQVector& normal,
                                   const WQVector& rayOrigin, const WQVector& rayDir, WQVector* pHit, double* pT)
{
    RVK_ASSERT(pHit);
    RVK_ASSERT(pT);
    WQVector hit;
    double t;
    // Same steps as WQIntersectRayTriangle, with the vertices reached through piIndices; hits
    // behind the origin are refused here too.
    if (!WQIntersectRayPlane(normal, pNodes[piIndices[0]], rayOrigin, rayDir, &hit, &t) || t < 0.0)
        return false;
    if (!WQPointInIndexedPolygon(normal, pNodes, piIndices, 3, hit))
        return false;
    *pHit = hit;
    *pT = t;
    return true;
}

bool WQIntersectRayPolygon(const WQVector* pNodes, const int* piIndices, int iNumIndices, const WQVector& rayOrigin,
                           const WQVector& rayDir, WQVector* pHit, double* pT)
{
    RVK_ASSERT(pHit);
    RVK_ASSERT(pT);
    if (iNumIndices < 3)
        return false;
    // Splits the polygon into a fan round its first connect: five connects give the triangles 0 1
    // 2, 0 2 3 and 0 3 4. The first triangle hit decides, which need not be the nearest when the
    // polygon is not flat.
    for (int k = 1; k + 1 < iNumIndices; k++)
    {
        const int aiTriangle[3] = {piIndices[0], piIndices[k], piIndices[k + 1]};
        WQVector normal;
        // A triangle too thin for a normal is passed over, so repeated or collinear nodes do not
        // end the search.
        if (!WQComputeIndexedTriangleNormal(aiTriangle, pNodes, &normal, false))
            continue;
        if (WQIntersectRayIndexedTriangle(pNodes, aiTriangle, normal, rayOrigin, rayDir, pHit, pT))
            return true;
    }
    return false;
}

bool WQIntersectRayDisc(const WQVector& center, const WQVector& normal, double dRadius, const WQVector& rayOrigin,
                        const WQVector& rayDir, WQVector* pHit, double* pT)
{
    WQVector hit;
    // pT goes straight to the plane test, so it is set even when the hit then proves to be outside
    // the radius, and it may be negative. pHit is written only on success.
    if (!WQIntersectRayPlane(normal, center, rayOrigin, rayDir, &hit, pT))
        return false;
    if (hit.DistanceSquared(center) > dRadius * dRadius)
        return false;
    if (pHit)
        *pHit = hit;
    return true;
}

bool WQIntersectRaySphere(const WQVector& center, double dRadius, const WQVector& rayOrigin, const WQVector& rayDir,
                          double dRadiusPerDistance, WQVector* pHit, double* pT)
{
    // With a unit direction, tca is the distance along the ray to the point nearest the centre and
    // h2 the squared half chord there. For a centre at (0, 0, 5), radius 3, origin 0 and direction
    // (0, 0, 2), tca is 5, h2 is 9 and s is 2.
    const WQVector dir = rayDir.GetNormalized();
    const WQVector oc = center - rayOrigin;
    double r = dRadius;
    // The sphere grows with the distance from the ray origin to its centre, not to the hit.
    if (dRadiusPerDistance > 0.0)
        r += dRadiusPerDistance * oc.L2Norm();
    const double tca = oc * dir;
    const double h2 = r * r - (oc * oc - tca * tca);
    if (h2 < 0.0)
        return false;
    if (!pHit && !pT)
        return true;

    // This is the nearer of the two crossings; it is negative when the origin lies inside the
    // sphere.
    const double s = tca - std::sqrt(h2);
    if (pHit)
        *pHit = rayOrigin + s * dir;
    if (pT)
    {
        // s is a length along the unit direction; dividing by the length of rayDir turns it into
        // the t of the ray as given. With s = 2 and a length of 2, t is 1.
        const double dLength = rayDir.L2Norm();
        *pT = dLength != 0.0 ? s / dLength : s;
    }
    return true;
}

int WQIntersectLineSphere(const WQVector& p1, const WQVector& p2, const WQVector& center, double dRadius,
                          WQVectorArray* paHits)
{
    // Earlier contents are dropped even when nothing is hit.
    if (paHits)
        paHits->Free();

    auto q = [](double x) { return WQSquare(x, false); };
    const WQVector d = p2 - p1;
    const double a = q(d.x) + q(d.y) + q(d.z);
    // p1 == p2 spans no line.
    if (a == 0.0)
        return 0;
    // Solves a * t * t + b * t + c = 0 for the endless line through p1 and p2, so hits may lie
    // beyond either point. For the unit sphere at 0, p1 = (-2, 0, 0) and p2 = 0: a = 4, b = -8, c
    // = 3 and the discriminant is 16, so t is 1.5 and 0.5 and the hits are x = 1 and x = -1.
    const double b = 2.0 * (d * (p1 - center));
    const double c = q(center.x) + q(center.y) + q(center.z) + q(p1.x) + q(p1.y) + q(p1.z) -
                     2.0 * (center * p1) - q(dRadius);
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0)
        return 0;
    if (disc == 0.0)
    {
        if (paHits)
            paHits->Append(p1 + (-b / (2.0 * a)) * d);
        return 1;
    }
    // The maximum with 0 keeps a rounded negative value out of the square root.
    const double dRoot = std::sqrt(std::max(0.0, q(b) - 4.0 * a * c));
    if (paHits)
    {
        // The hit farther along from p1 towards p2 comes first.
        paHits->Append(p1 + ((-b + dRoot) / (2.0 * a)) * d);
        paHits->Append(p1 + ((-b - dRoot) / (2.0 * a)) * d);
    }
    return 2;
}

bool WQClosestPointsOfLines(const WQVector& p1, const WQVector& p2, const WQVector& p3, const WQVector& dir,
                            WQVector* pPointA, WQVector* pPointB, double* pMuA, double* pMuB)
{
    RVK_ASSERT(pPointA);
    RVK_ASSERT(pPointB);
    const WQVector p21 = p2 - p1;
    auto isTiny = [](const WQVector& v) {
        return std::fabs(v.x) < kLinesEpsilon && std::fabs(v.y) < kLinesEpsilon && std::fabs(v.z) < kLinesEpsilon;
    };
    // A line without a direction has no closest point, and muB below divides by the squared length
    // of dir.
    if (isTiny(dir) || isTiny(p21))
        return false;

    const WQVector p13 = p1 - p3;
    const double d1343 = p13 * dir;
    const double d4321 = dir * p21;
    const double d1321 = p13 * p21;
    const double d4343 = dir * dir;
    const double d2121 = p21 * p21;
    // Equals the product of both squared lengths and the squared sine of the angle between the
    // lines, so it vanishes for parallel ones.
    const double denom = d2121 * d4343 - d4321 * d4321;
    if (std::fabs(denom) < kLinesEpsilon)
        return false;  // parallel lines

    // Makes the segment joining the two points perpendicular to both lines. muA counts in lengths
    // of p2 - p1 and muB in lengths of dir. For p1 = 0, p2 = (2, 0, 0), p3 = (1, 1, 1) and dir =
    // (0, 1, 0), muA is 2 / 4 = 0.5 and muB is -1, giving the points (1, 0, 0) and (1, 0, 1).
    const double muA = (d1343 * d4321 - d1321 * d4343) / denom;
    const double muB = (d1343 + d4321 * muA) / d4343;
    *pPointA = p1 + muA * p21;
    *pPointB = p3 + muB * dir;
    if (pMuA)
        *pMuA = muA;
    if (pMuB)
        *pMuB = muB;
    return true;
}

bool WQClosestPointsOfLinesByPoints(const WQVector& p1, const WQVector& p2, const WQVector& p3, const WQVector& p4,
                                    WQVector* pPointA, WQVector* pPointB, double* pMuA, double* pMuB)
{
    // The second line's parameter is 0 at p3 and 1 at p4.
    return WQClosestPointsOfLines(p1, p2, p3, p4 - p3, pPointA, pPointB, pMuA, pMuB);
}

bool WQIntersectRaySegment(const WQVector& p1, const WQVector& p2, double dRadius, const WQVector& rayOrigin,
                           const WQVector& rayDir, double dRadiusPerDistance, WQVector* pHit, double* pT)
{
    RVK_ASSERT(pT);
    WQVector onSegment;
    WQVector onRay;
    double muA;
    // The segment is the first line and the ray the second, so muA is the place along the segment
    // and *pT receives the ray's parameter. It is therefore overwritten even when a later test
    // fails.
    if (!WQClosestPointsOfLines(p1, p2, rayOrigin, rayDir, &onSegment, &onRay, &muA, pT))
        return false;
    // Closest points beyond the ends are refused, not clamped, so the tube has no rounded ends.
    if (muA < 0.0 || muA > 1.0)
        return false;

    // Converts t to a length and back: with a direction of length 2, t = 3 is 6 units along the
    // ray, and a radius of 0.5 takes 0.25 off t.
    const double dDirLength = rayDir.L2Norm();
    double r = dRadius;
    if (dRadiusPerDistance > 0.0)
        r += dRadiusPerDistance * dDirLength * (*pT);
    // Strictly less, so a radius of 0 gives no hit; the negated form also refuses a NaN distance.
    if (!(onSegment.Distance(onRay) < r))
        return false;
    // The reported hit lies on the segment itself, not on the surface of the tube.
    if (pHit)
        *pHit = onSegment;
    // Roughly where the ray enters the tube around the segment.
    *pT -= r / dDirLength;
    return true;
}

bool WQIntersectRayCylinder(const WQVector& p1, const WQVector& p2, double dRadius, const WQVector& rayOrigin,
                            const WQVector& rayDir, WQVector* pHit, double* pT)
{
    // The infinite cylinder test relies on this axis having unit length.
    const WQVector axis = (p2 - p1).GetNormalized();
    double dIn;
    double dOut;
    if (!WQIntersectRayInfiniteCylinder(rayOrigin, rayDir, p1, axis, dRadius, &dIn, &dOut))
        return false;

    // Cap planes with normals pointing out of the cylinder, so points between the caps give
    // negative values. For an axis along z from 0 to 4 they are (0, 0, -1, 0) and (0, 0, 1, -4),
    // and z = 1 gives -1 and -3.
    const WQVector4 bottom(-axis.x, -axis.y, -axis.z, axis * p1);
    const WQVector4 top(axis.x, axis.y, axis.z, -(axis * p2));
    double dClipIn;
    double dClipOut;
    int iSurfIn;
    int iSurfOut;
    if (!WQClipRayByCaps(rayOrigin, rayDir, bottom, top, dIn, dOut, &dClipIn, &dClipOut, &iSurfIn, &iSurfOut))
        return false;
    // The entry parameter is returned as it is, so it is negative when the origin is already
    // inside.
    if (pT)
        *pT = dClipIn;
    if (pHit)
        *pHit = rayOrigin + dClipIn * rayDir;
    return true;
}

bool WQIntersectRayInfiniteCylinder(const WQVector& rayOrigin, const WQVector& rayDir, const WQVector& base,
                                    const WQVector& axis, double dRadius, double* pIn, double* pOut)
{
    RVK_ASSERT(pIn);
    RVK_ASSERT(pOut);
    const WQVector rc = rayOrigin - base;
    // n is perpendicular to both the ray and the axis, so the offset projected on it is the
    // shortest distance between the two lines. The axis must be a unit vector.
    WQVector n = WQVector::Cross(rayDir, axis);
    const double dLength = n.L2Norm();
    // A ray along the axis keeps its distance from it, so the interval is as good as endless and
    // the caps have to bound it. It is written here even when the ray is outside.
    if (dLength == 0.0)
    {
        // Along the axis: inside or outside everywhere.
        const double dDistance = (rc - (rc * axis) * axis).L2Norm();
        *pIn = -kFarAway;
        *pOut = kFarAway;
        return dDistance <= dRadius;
    }

    n /= dLength;
    const double d = std::fabs(rc * n);
    const bool bHit = d <= dRadius;
    if (bHit)
    {
        // t is where the ray comes closest to the axis, and s is half the chord divided by the
        // ray's speed across the axis. For an axis along z through 0, radius 5, origin (-5, 3, 0)
        // and direction (1, 0, 0), d is 3, t is 5 and s is 4, so the ray is inside from 1 to 9.
        const double t = -(WQVector::Cross(rc, axis) * n) / dLength;
        const WQVector o = WQVector::Cross(n, axis).GetNormalized();
        const double s = std::fabs(std::sqrt(dRadius * dRadius - d * d) / (rayDir * o));
        *pIn = t - s;
        *pOut = t + s;
    }
    return bHit;
}

bool WQClipRayByCaps(const WQVector& rayOrigin, const WQVector& rayDir, const WQVector4& bottom, const WQVector4& top,
                     double dIn, double dOut, double* pIn, double* pOut, int* piSurfIn, int* piSurfOut)
{
    RVK_ASSERT(pIn);
    RVK_ASSERT(pOut);
    RVK_ASSERT(piSurfIn);
    RVK_ASSERT(piSurfOut);
    double in = dIn;
    double out = dOut;
    // 0 stands for a bound taken over from the incoming interval, 1 for the bottom cap and 2 for
    // the top cap.
    int iSurfIn = 0;
    int iSurfOut = 0;

    const WQVector4* apCaps[2] = {&bottom, &top};
    // Each cap can shorten the interval at one end only. With origin z = -2, direction z = 2 and
    // caps at 0 and 4, the bottom raises the entry to t = 1 and the top lowers the exit to t = 3.
    for (int iCap = 0; iCap < 2; iCap++)
    {
        const WQVector4& cap = *apCaps[iCap];
        const int iCode = iCap + 1;
        const double dc = cap.x * rayDir.x + cap.y * rayDir.y + cap.z * rayDir.z;
        const double dw = cap.x * rayOrigin.x + cap.y * rayOrigin.y + cap.z * rayOrigin.z + cap.w;
        // A ray parallel to the cap has no crossing: it is either outside all along, the plane
        // itself included, or not limited by this cap.
        if (dc == 0.0)
        {
            if (dw >= 0.0)
                return false;  // runs outside the cap plane
            continue;
        }
        const double t = -dw / dc;
        // Moving along the outward normal means leaving through this cap, so it can only lower the
        // exit. Leaving before the entry means a miss.
        if (dc >= 0.0)
        {
            if (t > in && t < out)
            {
                out = t;
                iSurfOut = iCode;
            }
            if (t < in)
                return false;
        }
        else
        {
            if (t > in && t < out)
            {
                in = t;
                iSurfIn = iCode;
            }
            // Entering through this cap after the ray has already left the rest is a miss as well.
            // The early returns leave the outputs unset.
            if (t > out)
                return false;
        }
    }

    *pIn = in;
    *pOut = out;
    *piSurfIn = iSurfIn;
    *piSurfOut = iSurfOut;
    // The interval is written before this check, so a false result can still come with values in
    // the outputs.
    return in < out;
}

bool WQIntersectRayPolygonEdges(const WQVector& rayOrigin, const WQVector& rayDir, const WQVector& normal,
                                const int* piConnects, int iNumConnects, const WQVector* pNodes, WQVector* pPoint,
                                int* piPos1, int* piPos2)
{
    if (!piConnects || !pNodes || !pPoint || !piPos1 || !piPos2 || iNumConnects <= 0)
        return false;

    double dBest = -1.0;
    for (int i = 0; i < iNumConnects; i++)
    {
        // The last connect is joined to the first, closing the polygon.
        const int j = (i + 1 < iNumConnects) ? i + 1 : 0;
        const WQVector& a = pNodes[piConnects[i]];
        const WQVector& b = pNodes[piConnects[j]];
        const WQVector ab = b - a;
        // The plane through the edge, perpendicular to the polygon.
        const WQVector m = WQVector::Cross(ab, normal).GetNormalized();
        WQVector h;
        double t;
        if (!WQIntersectRayPlane(m, a, rayOrigin, rayDir, &h, &t))
            continue;
        // Accepts a crossing in front of the origin whose projection falls between the ends of the
        // edge, and keeps the largest t. A ray that crosses two edges at 1 and 3 thus reports the
        // one at 3. The point is then projected onto the edge, and piPos1 and piPos2 are positions
        // in piConnects, not node indices.
        if (ab * (h - a) >= 0.0 && (a - b) * (h - b) >= 0.0 && t > 0.0 && t > dBest)
        {
            dBest = t;
            *pPoint = a + ab * ((ab * (h - a)) / ab.L2NormSquared());
            *piPos1 = i;
            *piPos2 = j;
        }
    }
    return dBest >= 0.0;
}

//==================================================================================================
// Normals and centroids
//==================================================================================================

void WQComputePolygonNormal(const int* piConnects, int iNumNodes, const WQVector* pNodes, WQVector* pNormal)
{
    RVK_ASSERT(pNormal);
    if (iNumNodes < 3)
    {
        pNormal->Set(0.0, 0.0, 1.0);
        return;
    }
    auto node = [piConnects, pNodes](int i) -> const WQVector& { return piConnects ? pNodes[piConnects[i]] : pNodes[i]; };

    // Faces of quadratic elements list a mid-side node between their corners.
    const int iStep = (iNumNodes == 6 || iNumNodes == 8) ? 2 : 1;
    const WQVector& p0 = node(0);
    WQVector best(0.0, 0.0, 0.0);
    double dBest = -1.0;
    // Of the triangles fanned round the first node, the one with the longest cross product wins,
    // so collinear nodes at the start do not spoil the normal. Its direction follows the node
    // order.
    for (int i1 = iStep, i2 = 2 * iStep; i2 < iNumNodes; i1 += iStep, i2 += iStep)
    {
        const WQVector candidate = WQVector::Cross(node(i1) - p0, node(i2) - p0);
        const double dLength = candidate.L2NormSquared();
        if (dLength > dBest)
        {
            dBest = dLength;
            best = candidate;
        }
    }
    if (dBest > kPolygonNormalEpsilon)
    {
        best.Normalize();
        *pNormal = best;
    }
    else
    {
        // Nodes that span no area still get a unit vector, so callers need not handle a zero
        // normal.
        pNormal->Set(0.0, 0.0, 1.0);
    }
}

bool WQComputeIndexedTriangleNormal(const int* piIndices, const WQVector* pNodes, WQVector* pNormal, bool bNormalize)
{
    return WQComputeTriangleNormal(pNodes[piIndices[0]], pNodes[piIndices[1]], pNodes[piIndices[2]], pNormal,
                                   bNormalize);
}

bool WQComputeTriangleNormal(const WQVector& p1, const WQVector& p2, const WQVector& p3, WQVector* pNormal,
                             bool bNormalize)
{
    RVK_ASSERT(pNormal);
    WQVector n = WQVector::Cross(p2 - p1, p3 - p1);
    // Legs of 1e-6 and 1e-7 at a right angle have a cross product of 1e-13, whose square 1e-26 is
    // too small, so the call returns false with the default normal. When not normalised, the
    // length of the result is twice the area.
    if (n.L2NormSquared() > kTriangleNormalEpsilon)
    {
        if (bNormalize)
            n.Normalize();
        *pNormal = n;
        return true;
    }
    pNormal->Set(0.0, 0.0, 1.0);
    return false;
}

WQVector* WQComputePolygonCentroid(const int* piConnects, int iNumConnects, const WQVector* pNodes,
                                   WQVector* pCentroid, const int* piNodeMap)
{
    // The plain mean of the listed nodes, not the centroid of the area: a node listed twice weighs
    // double. With piNodeMap, each connect is first translated through the map. No connects give
    // the origin.
    RVK_ASSERT(pCentroid);
    WQVector sum(0.0, 0.0, 0.0);
    for (int i = 0; i < iNumConnects; i++)
    {
        const int c = piConnects[i];
        sum += pNodes[piNodeMap ? piNodeMap[c] : c];
    }
    *pCentroid = iNumConnects > 0 ? sum / iNumConnects : sum;
    return pCentroid;
}

//==================================================================================================
// Nearest queries
//==================================================================================================

int WQFindNearestIndexedNode(const int* piIndices, int iNumIndices, const WQVector* pNodes, const WQVector& point)
{
    // The result is the node index taken from piIndices, not the position in that list; it is -1
    // for an empty list. On a tie the earlier entry stays.
    double dBest = kFarAway;
    int iBest = -1;
    for (int i = 0; i < iNumIndices; i++)
    {
        const double d = point.DistanceSquared(pNodes[piIndices[i]]);
        if (d < dBest)
        {
            dBest = d;
            iBest = piIndices[i];
        }
    }
    return iBest;
}

// Like WQFindNearestIndexedNode, but over the whole array, so the result is a position in pPoints,
// or -1 for none.
int WQFindNearestPoint(const WQVector* pPoints, int iNumPoints, const WQVector& point)
{
    double dBest = kFarAway;
    int iBest = -1;
    for (int i = 0; i < iNumPoints; i++)
    {
        const double d = point.DistanceSquared(pPoints[i]);
        if (d < dBest)
        {
            dBest = d;
            iBest = i;
        }
    }
    return iBest;
}

int WQFindNearestPolygonEdge(const int* piConnects, int iNumNodes, const WQVector* pNodes, const WQVector& point)
{
    RVK_ASSERT(iNumNodes >= 2);
    // Two nodes form a single edge; without this the closing edge would be compared as a second
    // one.
    if (iNumNodes == 2)
        return 0;
    const int iLast = iNumNodes - 1;
    // Edge i runs from connect i to the next, and the last index names the closing edge: with four
    // nodes, 3 means the edge from 3 back to 0. The closing edge is measured first and so wins
    // ties.
    double dBest = WQDistancePointToLineSquared(pNodes[piConnects[iLast]], pNodes[piConnects[0]], point);
    int iBest = iLast;
    for (int i = 0; i < iLast; i++)
    {
        const double d = WQDistancePointToLineSquared(pNodes[piConnects[i]], pNodes[piConnects[i + 1]], point);
        if (d < dBest)
        {
            dBest = d;
            iBest = i;
        }
    }
    return iBest;
}

//==================================================================================================
// Connectivity clean-up
//==================================================================================================

void WQMergeCoincidentPolygonNodes(int* piPolygons, int iNumConnects, const WQVector* pNodes, int iNumNodes)
{
    RVK_ASSERT(piPolygons && pNodes);
    RVK_ASSERT(iNumConnects >= 0 && iNumNodes >= 0);
    if (iNumConnects == 0 || iNumNodes == 0)
        return;
    // Only the connects change; the merged nodes stay in pNodes, unused by these polygons.
    const int aiSortOrder[3] = {0, 1, 2};
    MergeSortedNeighbours(piPolygons, iNumConnects, pNodes, iNumNodes, aiSortOrder,
                          [](const WQVector& a, const WQVector& b) { return a.Equals(b); });
}

void WQMergePolygonNodesWithinTolerance(int* piPolygons, int iNumConnects, const WQVector* pNodes, int iNumNodes,
                                        double dTolerance, const int* piSortOrder)
{
    RVK_ASSERT(piPolygons && pNodes);
    RVK_ASSERT(iNumConnects >= 0 && iNumNodes >= 0);
    if (iNumConnects == 0 || iNumNodes == 0)
        return;
    // The comparison is strict, so a tolerance of 0 merges nothing. The sort order matters: sorted
    // by x, the nodes (0, 0, 0), (0.001, 5, 0) and (0.002, 0, 0) are not merged at 0.01, because
    // the middle one separates the other two.
    const double dToleranceSquared = dTolerance * dTolerance;
    MergeSortedNeighbours(piPolygons, iNumConnects, pNodes, iNumNodes, piSortOrder,
                          [dToleranceSquared](const WQVector& a, const WQVector& b) {
                              return a.DistanceSquared(b) < dToleranceSquared;
                          });
}

// Returns the number of connects written, or 0 when nothing usable is left. An open line is copied
// unchanged unless its connects are all equal; a closed one loses consecutive repeats and a last
// connect equal to the first. Closed 5 5 7 9 5 becomes 5 7 9 and returns 3.
int WQRemoveDuplicateConnects(const int* piConn, int iNumConn, bool bClosed, int* piRetConn)
{
    RVK_ASSERT(piConn && piRetConn);
    RVK_ASSERT(iNumConn >= 0);
    if (iNumConn < 2)
        return 0;

    // The output may lie at or before the input in the same buffer: every item is read
    // before anything is written at or past its position.
    if (!bClosed)
    {
        bool bAllEqual = true;
        for (int i = 1; i < iNumConn && bAllEqual; i++)
            bAllEqual = piConn[i] == piConn[0];
        if (bAllEqual)
            return 0;
        if (piRetConn != piConn)
            for (int i = 0; i < iNumConn; i++)
                piRetConn[i] = piConn[i];
        return iNumConn;
    }

    // Kept in a local because later writes may overwrite piConn[0] when the output starts before
    // the input.
    const int iFirst = piConn[0];
    int iLastWritten = iFirst;
    piRetConn[0] = iFirst;
    int iNumWritten = 1;
    for (int i = 1; i < iNumConn; i++)
    {
        const int c = piConn[i];
        if (c != iLastWritten)
        {
            piRetConn[iNumWritten++] = c;
            iLastWritten = c;
        }
    }
    // At this point neighbours differ, so a sequence that returns to its first connect has at
    // least three entries, and dropping the last leaves two or more.
    if (iNumWritten == 1)
        return 0;
    // The polygon closes on its first connect.
    if (iLastWritten == iFirst)
        iNumWritten--;
    return iNumWritten;
}

bool WQRemoveDuplicatePolygonConnects(int* piConn, int iNumConnects, unsigned char* pubNumPolyVerts,
                                      int iNumPolygons, bool bClosed, int* piNumRetConnects, int* piNumRetPolygons)
{
    RVK_ASSERT(piConn && pubNumPolyVerts);
    RVK_ASSERT(piNumRetConnects && piNumRetPolygons);
    RVK_ASSERT(iNumConnects >= 0 && iNumPolygons >= 0);

    // Compacts both arrays in place. The write position does not pass the read position, as the
    // in-place rule of WQRemoveDuplicateConnects requires. Closed polygons of 4 and 3 connects, 1
    // 2 2 3 and 4 4 4, end as one polygon 1 2 3, with 3 connects and 1 polygon returned.
    int iRead = 0;
    int iWrite = 0;
    int iNumKept = 0;
    for (int p = 0; p < iNumPolygons; p++)
    {
        const int iNumVerts = pubNumPolyVerts[p];
        // The vertex counts must not reach past the connects.
        RVK_ASSERT(iRead + iNumVerts <= iNumConnects);
        const int iNumPolyVerts = WQRemoveDuplicateConnects(piConn + iRead, iNumVerts, bClosed, piConn + iWrite);
        // Must advance before a dropped polygon is skipped, or the next one would start at the
        // wrong connect.
        iRead += iNumVerts;
        // iWrite stays put, so whatever the dropped polygon wrote is overwritten by the next one
        // kept.
        if (iNumPolyVerts == 0)
            continue;
        RVK_ASSERT(iNumPolyVerts > 1 && iNumPolyVerts < 256);
        pubNumPolyVerts[iNumKept++] = static_cast<unsigned char>(iNumPolyVerts);
        iWrite += iNumPolyVerts;
    }

    *piNumRetConnects = iWrite;
    *piNumRetPolygons = iNumKept;
    // True when either count shrank; entries past the returned counts are leftovers.
    return iWrite != iNumConnects || iNumKept != iNumPolygons;
}
