#pragma once

// The grid library's plane: the points p with a*p.x + b*p.y + c*p.z + d = 0, normal (a, b, c).
// The normal need not be of unit length: Set(point, normal), SetFromPolygon and Transform
// give a unit normal, Set from three points does not. Side tests use the raw Value; the
// distances divide by the normal's length. The all-zero default plane is invalid.

#include "WQOLinAlgebra.h"

class WQVectorArray;

class WQPlane
{
public:
    double a, b, c, d;

    WQPlane() : a(0.0), b(0.0), c(0.0), d(0.0) {}

    bool IsValid() const { return a != 0.0 || b != 0.0 || c != 0.0; }

    // Compares normalised copies with tolerance; a plane and its flipped form differ.
    bool operator==(const WQPlane& other) const;

    void Set(const WQVector& point, const WQVector& normal);
    // Normal (p1 - p0) x (p2 - p0), not normalised; collinear points give the zero plane.
    void Set(const WQVector& p0, const WQVector& p1, const WQVector& p2);
    // Best fit through the points (Newell); counter-clockwise seen from the normal's tip.
    bool SetFromPolygon(const WQVectorArray& points);

    void Normalize();
    void Flip();
    void Transform(const WQMatrix4& matrix);

    bool GetNormal(WQVector* pNormal) const;
    // The point of the plane nearest the origin.
    void GetPoint(WQVector* pPoint) const;

    double Value(const WQVector& p) const { return a * p.x + b * p.y + c * p.z + d; }
    // Both give the largest double for a zero normal.
    double SignedDistance(const WQVector& p) const;
    double DistanceFromOrigin() const;

    // A reference direction in the plane, not normalised.
    void GetOrientation(WQVector* pOrientation) const;
    // The in-plane component of v; false (nothing written) when v is along the normal.
    bool ProjectVector(const WQVector& v, WQVector* pProjected) const;
    void ProjectPoint(const WQVector& point, WQVector* pProjected) const;

    // The line where the planes meet; false for parallel planes. Either output may be null.
    bool Intersect(const WQPlane& other, WQVector* pPoint, WQVector* pDirection) const;
};

// Signed distance of the point from the plane through planePoint, for a unit normal.
double WQPointPlaneDistance(const WQVector& normal, const WQVector& planePoint, const WQVector& point);
