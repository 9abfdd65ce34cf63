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
};
