#pragma once

// Axis-aligned box in double precision. The dirty flag belongs to the box's owner (set by
// every constructor, copied by assignment); the box's own operations never read it.

#include "WQOLinAlgebra.h"

class WQIntArray;
class WQVectorArray;

class WQBoundingBox
{
public:
    WQBoundingBox();
    WQBoundingBox(const WQVector& vMin, const WQVector& vMax);
    WQBoundingBox(double dMinX, double dMinY, double dMinZ, double dMaxX, double dMaxY, double dMaxZ);
    // The copy is dirty whatever the source's flag.
    WQBoundingBox(const WQBoundingBox& box);
    WQBoundingBox& operator=(const WQBoundingBox& box);

    // Exact comparison of the corners; the flag does not count.
    bool operator==(const WQBoundingBox& box) const;

    bool IsDirty() const { return m_bDirty; }
    WQBoundingBox& SetDirty(bool bDirty)
    {
        m_bDirty = bDirty;
        return *this;
    }

    // Empty: min at +1e30 and max at -1e30 (the float value, widened), so the first point
    // added becomes both corners.
    void Reset();
    void SetZero();
    bool IsValid() const;

    const WQVector& GetMin() const { return m_min; }
    const WQVector& GetMax() const { return m_max; }

    void SetFromCenterAndSize(const WQVector& vCenter, const WQVector& vSize);

    // Each returns true when a corner changed.
    bool Add(const WQVector& point);
    bool Add(const WQBoundingBox& box);
    bool Add(const WQVectorArray& aPoints);
    bool AddPoints(const WQVector* pPoints, int iNumPoints);
    bool AddPoints(const WQVectorArray& aPoints, const WQIntArray& aiIndices);
    bool AddPoints(const WQVector* pPoints, const int* piIndices, int iNumIndices);

    void Expand(double dDistance);
    // Grows each axis on both sides by the fraction of the box's own extent on that axis.
    void ExpandByFraction(double dX, double dY, double dZ);

private:
    bool m_bDirty;
    WQVector m_min;
    WQVector m_max;

public:
    // Queries
    // None checks validity unless it says so: an empty box gives what its corners give.
    // (The elaborated names declare the plane and range classes without a header.)
    WQVector GetCentre() const;
    WQVector GetExtent() const;
    double GetMaxExtent() const;
    // Ties go to the later axis: extents (2, 2, 1) give 2.
    int GetLongestAxis() const;
    double GetRadius() const;
    // Corners 0..3 at min.z (min.x min.y, then counter-clockwise), 4..7 above them.
    void GetCorners(WQVector* pCornerPoints) const;
    // Corners 0..3 at min.y (max.z first), 4..7 above them; six faces of four corners with
    // their outward normals. paiFaceCorners (24 ints) and pNormals (6) may be null.
    void GetCornersAndFaces(WQVector* pCorners, int* paiFaceCorners, WQVector* pNormals) const;
    // nx * ny * nz points from corner to corner, x fastest; a count of 1 takes the centre.
    void GeneratePoints(int nx, int ny, int nz, WQVectorArray* pNodeArray) const;
    double GetNearestCornerDistanceSquared(const WQVector& point, WQVector* pCorner) const;
    // The box of the transformed corners; an invalid box stays as it is.
    void Transform(const WQMatrix4& matrix);
    bool PointInBox(const WQVector& point) const;
    bool PointOnSurface(const WQVector& point) const;
    // Touching boxes intersect.
    bool Intersects(const WQBoundingBox& other) const;
    // t in units of direction; an origin inside gives t = 0 and the origin.
    bool IntersectRay(const WQVector& origin, const WQVector& direction, double* pT, WQVector* pHit) const;
    // Planes (a, b, c, d), inside where a*x + b*y + c*z - d >= 0: -1 outside one, 1 inside
    // all, 0 straddling (found only with bFullTest).
    int TestPlanes(const double* pPlanes, int iNumPlanes, bool bFullTest) const;
    // Signed corner distances; the empty range for an invalid box.
    class WQRealRange GetPlaneDistanceRange(const class WQPlane& plane) const;
    double DistanceSquared(const WQVector& point, WQVector* pClosest) const;
    double Distance(const WQVector& point, WQVector* pClosest) const;
};
