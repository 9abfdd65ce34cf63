#pragma once

// A box with its own centre, three axes and three half sizes, as placed interactively for
// clipping or selection: made from an axis-aligned box, moved, turned, resized by dragging a
// corner, and tested against points, rays and other oriented boxes.
//
// Corners: with e_k = axis k times half size k, corner 0 = centre - e0 - e1 + e2, 1 = + e0
// - e1 + e2, 2 = + e0 - e1 - e2, 3 = - e0 - e1 - e2, 4 = - e0 + e1 + e2, 5 = + e0 + e1 + e2,
// 6 = + e0 + e1 - e2, 7 = - e0 + e1 - e2. Faces (outward normal): 0: 0 3 2 1 (-axis 1),
// 1: 4 5 6 7 (+axis 1), 2: 0 1 5 4 (+axis 2), 3: 2 3 7 6 (-axis 2), 4: 3 0 4 7 (-axis 0),
// 5: 1 2 6 5 (+axis 0). The face planes are cached and recomputed after a change.

#include "WQOBoundingBox.h"
#include "WQOLinAlgebra.h"
#include "WQOPlane.h"

class WQVectorArray;

class WQOrientedBox
{
public:
    WQOrientedBox();
    // Copies the shape and the tracked corners; the planes are recomputed when read.
    WQOrientedBox(const WQOrientedBox& other);
    WQOrientedBox& operator=(const WQOrientedBox& other);

    void SetCentre(double x, double y, double z);
    void SetHalfSizes(double hx, double hy, double hz);
    void SetAxes(const WQVector& axis0, const WQVector& axis1, const WQVector& axis2);
    // Unit axes; tracks the corners that hold the two points (see GetExtremeCorners).
    void SetFromMinMax(const WQVector& lower, const WQVector& upper);
    void SetFromBoundingBox(const WQBoundingBox& box);

    const WQVector& GetCentre() const { return m_centre; }
    const WQVector* GetAxes() const { return m_axes; }
    const WQVector& GetHalfSizes() const { return m_halfSizes; }
    // The corners that held the lower and the upper point of SetFromMinMax, -1 when unknown.
    int GetTrackedCorner(int i) const { return m_aiTrackedCorners[i]; }

    void Transform(const WQMatrix4& matrix);
    void TranslateAlongAxes(double d0, double d1, double d2);
    void ScaleHalfSizes(double f0, double f1, double f2);
    void GrowHalfSizes(double d);
    // Unit axes, the half sizes scaled by the axes' former lengths.
    void NormalizeAxes();
    // Drags a corner to the position along the axes not kept; with unit axes the opposite
    // corner stays. Returns where the dragged corner is now (the box may turn inside out);
    // an index outside 0..7 changes nothing and is returned.
    int MoveCorner(int iCorner, const WQVector& position, bool bKeep0, bool bKeep1, bool bKeep2);
    // Makes negative half sizes positive; returns the new index of corner iCorner (-1 stays).
    int NormalizeHalfSizes(int iCorner);

    // pCorners holds 8; paiFaceCorners (24) and pNormals (6, not normalised) may be null.
    void GetCorners(WQVector* pCorners, int* paiFaceCorners, WQVector* pNormals) const;
    // iFace -1: all six planes into pPlanes (may be null), the first returned; 0..5 one
    // plane; otherwise null.
    const WQPlane* GetPlanes(int iFace, WQPlane* pPlanes);
    bool GetFaceCentres(WQVector* pCentres);
    // The tracked corners, or (with bEnclosingBox or without tracked corners) the enclosing
    // box's min and max.
    void GetExtremeCorners(WQVector* pFirst, WQVector* pSecond, bool bEnclosingBox);
    void GetBoundingBox(WQBoundingBox* pBox, bool bEnclosingBox);
    // nx * ny * nz points from corner to corner along the axes, axis 0 fastest; a count of 1
    // takes the centre.
    void GeneratePoints(int nx, int ny, int nz, WQVectorArray* pNodeArray) const;
    // The surface counts as inside.
    bool ContainsPoint(const WQVector& point);
    double DistanceSquared(const WQVector& point, WQVector* pClosest) const;
    double Distance(const WQVector& point, WQVector* pClosest) const;
    // The nearest face hit at t >= 0 (t in units of direction); pT receives the single-
    // precision 1e30 when nothing is hit. Every output may be null.
    bool IntersectRay(const WQVector& origin, const WQVector& direction, double* pT, int* pCorner, int* pFace,
                      WQVector* pHit) const;
    // Separating-axis test over the 15 axes; touching boxes overlap.
    bool Overlaps(const WQOrientedBox& other) const;
    // The matrix that turns pFrom's axes (the unit axes when null) onto this box's and moves
    // its centre onto this one's.
    bool GetTransformation(const WQOrientedBox* pFrom, WQMatrix4* pMatrix) const;

private:
    void Update();

    WQVector m_centre;
    WQVector m_axes[3];
    WQVector m_halfSizes;
    WQPlane m_planes[6];
    WQBoundingBox m_enclosingBox;
    int m_aiTrackedCorners[2];
    bool m_bDirty;
};
