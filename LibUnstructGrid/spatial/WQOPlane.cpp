/*
 * Works with planes held as four raw coefficients, building them from points, normals or polygons
 * and measuring, projecting and intersecting with them. Nothing is cached, so each query takes the
 * normal's length or a unit copy of the normal again from a, b and c. GetPoint joins the unit
 * normal with DistanceFromOrigin, and Transform and ProjectPoint build on that point. A zero
 * normal has to be expected throughout, since collinear points produce one.
 */
#include "WQOPlane.h"

#include <cmath>

#include "WQOMath.h"
#include "WQOVectorArray.h"
#include "rvkAssert.h"

namespace {

const double kLargestDouble = 1.7976931348623157e308;

double NormalLength(const WQPlane& plane)
{
    return std::sqrt(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c);
}

}  // namespace

// Scaled forms of one plane compare equal: (0, 0, 2, -4) and (0, 0, 1, -2) both become z = 2. Both
// operands stay unchanged.
bool WQPlane::operator==(const WQPlane& other) const
{
    WQPlane p1(*this);
    WQPlane p2(other);
    p1.Normalize();
    p2.Normalize();
    return WQFeq(p1.a, p2.a) && WQFeq(p1.b, p2.b) && WQFeq(p1.c, p2.c) && WQFeq(p1.d, p2.d);
}

void WQPlane::Set(const WQVector& point, const WQVector& normal)
{
    WQVector n(normal);
    n.Normalize();
    a = n.x;
    b = n.y;
    c = n.z;
    d = -(n * point);
}

void WQPlane::Set(const WQVector& p0, const WQVector& p1, const WQVector& p2)
{
    const WQVector n = WQVector::Cross(p1 - p0, p2 - p0);
    a = n.x;
    b = n.y;
    c = n.z;
    d = -(n * p0);
}

bool WQPlane::SetFromPolygon(const WQVectorArray& points)
{
    // Cleared first, so that a refused polygon leaves the invalid zero plane and not the former
    // one.
    a = b = c = d = 0.0;
    const int iNumPoints = points.GetNumItems();
    if (iNumPoints == 0)
        return false;

    const WQVector* p = points.GetPtr();
    WQVector n(0.0, 0.0, 0.0);
    WQVector s(0.0, 0.0, 0.0);
    for (int i = 0; i < iNumPoints; i++)
    {
        const WQVector& pi = p[i];
        const WQVector& q = p[(i + 1) % iNumPoints];
        // Each edge adds its share of the polygon's area as seen along each axis. The square
        // (0,0,0), (1,0,0), (1,1,0), (0,1,0) sums to n = (0, 0, 2), twice its area.
        n.x += (pi.y - q.y) * (pi.z + q.z);
        n.y += (pi.z - q.z) * (pi.x + q.x);
        n.z += (pi.x - q.x) * (pi.y + q.y);
        s += pi;
    }

    const double dLength = n.L2Norm();
    if (dLength <= 0.0)
        return false;

    a = n.x / dLength;
    b = n.y / dLength;
    c = n.z / dLength;
    // Through the centroid s / iNumPoints.
    d = -(n * s) / (dLength * iNumPoints);
    return true;
}

void WQPlane::Normalize()
{
    const double dLength = NormalLength(*this);
    if (dLength > 0.0)
    {
        a /= dLength;
        b /= dLength;
        c /= dLength;
        d /= dLength;
    }
}

void WQPlane::Flip()
{
    a = -a;
    b = -b;
    c = -c;
    d = -d;
}

void WQPlane::Transform(const WQMatrix4& matrix)
{
    WQVector normal;
    WQVector point;
    GetNormal(&normal);
    GetPoint(&point);
    normal.TransformVector(matrix);
    point.Transform(matrix);
    Set(point, normal);
}

bool WQPlane::GetNormal(WQVector* pNormal) const
{
    RVK_ASSERT(pNormal);
    pNormal->Set(a, b, c);
    return pNormal->Normalize();
}

void WQPlane::GetPoint(WQVector* pPoint) const
{
    RVK_ASSERT(pPoint);
    WQVector normal;
    GetNormal(&normal);
    *pPoint = normal * DistanceFromOrigin();
}

double WQPlane::SignedDistance(const WQVector& p) const
{
    // The plane 2z - 2 = 0 has Value 4 at z = 3 and a normal of length 2, hence the distance 2.
    const double dLength = NormalLength(*this);
    return dLength > 0.0 ? Value(p) / dLength : kLargestDouble;
}

double WQPlane::DistanceFromOrigin() const
{
    const double dLength = NormalLength(*this);
    return dLength > 0.0 ? -d / dLength : kLargestDouble;
}

void WQPlane::GetOrientation(WQVector* pOrientation) const
{
    RVK_ASSERT(pOrientation);
    // With the normal along x, the projection of the x axis would vanish, so the y axis serves
    // instead.
    if (WQIsZero(b) && WQIsZero(c))
    {
        pOrientation->Set(0.0, 1.0, 0.0);
        return;
    }
    ProjectVector(WQVector(1.0, 0.0, 0.0), pOrientation);
}

bool WQPlane::ProjectVector(const WQVector& v, WQVector* pProjected) const
{
    RVK_ASSERT(pProjected);
    WQVector n;
    GetNormal(&n);
    // For a unit n this is v less its part along n. Scaling u to unit length and multiplying by v
    // * u gives that same vector back.
    WQVector u = WQVector::Cross(WQVector::Cross(n, v), n);
    const double dLength = u.L2Norm();
    if (WQIsZero(dLength))
        return false;
    u /= dLength;
    *pProjected = u * (v * u);
    return true;
}

void WQPlane::ProjectPoint(const WQVector& point, WQVector* pProjected) const
{
    WQVector q;
    GetPoint(&q);
    // A point straight above q has no in-plane offset from it, so ProjectVector fails and q itself
    // is the projection.
    if (ProjectVector(point - q, pProjected))
        *pProjected += q;
    else
        *pProjected = q;
}

bool WQPlane::Intersect(const WQPlane& other, WQVector* pPoint, WQVector* pDirection) const
{
    WQVector nA;
    WQVector nB;
    GetNormal(&nA);
    other.GetNormal(&nB);
    WQVector dir = WQVector::Cross(nA, nB);

    const double x2 = dir.x * dir.x;
    const double y2 = dir.y * dir.y;
    const double z2 = dir.z * dir.z;
    const double a1 = a, b1 = b, c1 = c, d1 = d;
    const double a2 = other.a, b2 = other.b, c2 = other.c, d2 = other.d;

    WQVector point;
    // The largest component of the direction decides which coordinate of the point is set to zero,
    // which keeps the divisor as far from zero as possible.
    if (z2 > y2 && z2 > x2 && !WQIsZero(z2))
    {
        point.Set((b1 * d2 - b2 * d1) / dir.z, (a2 * d1 - a1 * d2) / dir.z, 0.0);
    }
    else if (y2 > x2 && !WQIsZero(y2))
    {
        point.Set((c2 * d1 - c1 * d2) / dir.y, 0.0, (a1 * d2 - a2 * d1) / dir.y);
    }
    else
    {
        if (WQIsZero(x2))
            return false;  // parallel planes
        point.Set(0.0, (c1 * d2 - c2 * d1) / dir.x, (b2 * d1 - b1 * d2) / dir.x);
    }

    if (pPoint)
        *pPoint = point;
    if (pDirection)
    {
        dir.Normalize();
        *pDirection = dir;
    }
    return true;
}

double WQPointPlaneDistance(const WQVector& normal, const WQVector& planePoint, const WQVector& point)
{
    return normal * (point - planePoint);
}
