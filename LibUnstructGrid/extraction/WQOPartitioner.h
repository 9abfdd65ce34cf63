#pragma once

// Plane partitioners: whether a point, a point set, a polygon, a segment, a finite element or
// a box belongs to a region given by planes. Each plane accepts the positions in its mask
// (positive side, on the plane, negative side, decided by the raw plane value); an item
// belongs to the region when enough planes accept it and no required plane rejects it
// before that count is reached.

#include "WQOLinAlgebra.h"
#include "WQOPlane.h"
#include "WQOTemplateArray.h"

class WQBoundingBox;
class WQDataFEMElements;
class WQVectorArray;

class WQPartitionPlane
{
public:
    enum
    {
        POSITIVE = 1,  // value > 0
        ON = 2,        // on the plane (value zero by WQIsZero), or straddling it
        NEGATIVE = 4,  // value < 0
    };

    // The plane z = 0 with normal (0, 0, 1), no accepted position, not required, id -1.
    WQPartitionPlane();

    void SetID(int iID) { m_iID = iID; }
    int GetID() const { return m_iID; }
    void SetPlane(const WQPlane& plane) { m_plane = plane; }
    const WQPlane& GetPlane() const { return m_plane; }
    WQPlane& GetPlane() { return m_plane; }
    void SetPositionMask(unsigned char ubMask) { m_ubPositionMask = ubMask; }
    unsigned char GetPositionMask() const { return m_ubPositionMask; }
    void SetRequired(unsigned char ubRequired) { m_ubRequired = ubRequired; }
    bool IsRequired() const { return m_ubRequired != 0; }

    void Transform(const WQMatrix4& matrix) { m_plane.Transform(matrix); }

    bool TestPoint(const WQVector& point) const;
    // A set is ON when a point lies on the plane or points lie on both sides.
    bool TestCoords(const WQVectorArray& aCoords) const;
    // False for an empty index list.
    bool TestIndexedCoords(const WQVectorArray& aCoords, const int* piIndices, int iNumIndices) const;

private:
    bool TestPosition(unsigned char ubPosition) const;

    int m_iID;
    WQPlane m_plane;
    unsigned char m_ubPositionMask;
    unsigned char m_ubRequired;
};

class WQPartitioner
{
public:
    virtual ~WQPartitioner() {}
    // A new partitioner owned by the caller.
    virtual WQPartitioner* Clone() const = 0;
    virtual void TransformPlanes(const WQMatrix4& matrix) = 0;
    virtual bool TestIndexedCoords(const WQVectorArray& aCoords, const int* piIndices, int iNumIndices) const = 0;
    virtual bool TestCoords(const WQVectorArray& aCoords) const = 0;
    virtual bool TestPoint(const WQVector& point) const = 0;
    // The closed polygon through the indexed points.
    virtual bool TestPolygon(const WQVectorArray& aCoords, const int* piIndices, int iNumIndices) const = 0;
};

class WQPartitionerPlanes : public WQPartitioner
{
public:
    WQPartitionerPlanes();
    ~WQPartitionerPlanes() override;
    WQPartitionerPlanes(const WQPartitionerPlanes&) = delete;
    WQPartitionerPlanes& operator=(const WQPartitionerPlanes&) = delete;

    WQPartitioner* Clone() const override;
    void TransformPlanes(const WQMatrix4& matrix) override;
    bool TestIndexedCoords(const WQVectorArray& aCoords, const int* piIndices, int iNumIndices) const override;
    bool TestCoords(const WQVectorArray& aCoords) const override;
    bool TestPoint(const WQVector& point) const override;
    // The points must pass the counting rule; then one of the polygon's edges must pass
    // TestSegment, or the region must cross the polygon's inside (a polygon larger than the
    // region, around it, without an edge reaching it).
    bool TestPolygon(const WQVectorArray& aCoords, const int* piIndices, int iNumIndices) const override;

    int GetNumPlanes() const { return m_aPlanes.GetSize(); }
    WQPartitionPlane* GetPlane(int i) { return m_aPlanes.GetPtr(i); }
    const WQPartitionPlane* GetPlane(int i) const { return m_aPlanes.GetPtr(i); }
    WQPartitionPlane* GetPlaneByID(int iID);
    const WQPartitionPlane* GetPlaneByID(int iID) const;
    int FindPlaneIndex(int iID) const;

    // The index of the appended copy, -1 when the list could not grow.
    int AddPlane(const WQPartitionPlane& plane);
    void RemovePlane(int i) { m_aPlanes.RemoveAt(i, 1); }
    bool RemovePlaneByID(int iID);
    bool RemoveAllPlanes() { return m_aPlanes.SetSize(0); }

    // A negative count means all planes.
    void SetNumPlanesRequired(int iNumPlanes) { m_iNumPlanesRequired = iNumPlanes; }
    int GetNumPlanesRequired() const { return m_iNumPlanesRequired; }

    // Appends the six planes of a view frustum through the rectangle (x0, y0, x1, y1) on the
    // near plane z = -fNear in eye coordinates, carried into world coordinates by the inverse
    // of the view matrix; the inside lies on the positive side of all six. False, with
    // nothing changed, for fNear = 0 or a view matrix that cannot be inverted.
    bool SetFromFrustum(const float* pfRect, float fNear, float fFar, const WQMatrix4& viewMatrix);
    // Moves every plane by fDistance against its unit normal: the positive sides grow.
    void OffsetPlanes(float fDistance);

    bool TestSegment(const WQVector& p1, const WQVector& p2) const;
    // As a polygon, with the element's edges, then its faces.
    bool TestElement(const WQDataFEMElements* pElements, int iElement, const WQVectorArray& aCoords) const;
    // Every plane must accept ON.
    bool TestBox(const WQBoundingBox& box) const;
    // Inside or on the positive side of every plane, within fTolerance (a distance).
    bool IsPointInside(const WQVector& point, float fTolerance) const;

private:
    // The counting rule over the planes' own test.
    template <class PlaneTest>
    bool Count(PlaneTest test) const;
    int GetNumRequired() const;
    // Whether the point, lying on plane iPlane1 (and iPlane2 unless it is -1), which count as
    // accepting, passes all the other planes' tests: every plane is consulted.
    bool AcceptsCrossing(const WQVector& x, int iPlane1, int iPlane2) const;
    // Whether a corner of the region (a point on two of the planes, accepted with those two
    // counting as accepting) lies inside the polygon.
    bool RegionCrossesPolygon(const WQVectorArray& aCoords, const int* piIndices, int iNumIndices) const;

    WQOArray<WQPartitionPlane, const WQPartitionPlane&> m_aPlanes;
    int m_iNumPlanesRequired;
};
