#pragma once

#include "rvkVector2.h"
#include "rvkVector3.h"

#include <cstdint>

namespace rvk {

template<typename T> class Array;
template<typename T> class ValueArray;
template<typename T> class Matrix4;
class GeometryBuilder;

// Static helpers of the geometry library: shape generators that write into any builder, and
// small index and polygon utilities.
//
// Round shapes lie around the z axis. Slice i of n sits at the angle i·2π/n, at the point
// (−r·sin a, r·cos a): slice 0 on +y, advancing counter-clockwise seen from +z.
class GeometryUtils
{
public:
    // Shape generators. Each appends its own vertices and never reuses those in the builder.
    static void createPatch(const Vector3<float>& origin, const Vector3<float>& uDirection,
                            const Vector3<float>& vDirection, uint32_t uCellCount, uint32_t vCellCount,
                            GeometryBuilder* builder);
    static void createBox(const Vector3<float>& min, const Vector3<float>& max, GeometryBuilder* builder);
    static void createBox(const Vector3<float>& centre, float extentX, float extentY, float extentZ,
                          GeometryBuilder* builder);
    // Corners in the order of the two-corner box: c0..c3 round the bottom, c4..c7 above them.
    static void createBox(const Vector3<float>& c0, const Vector3<float>& c1, const Vector3<float>& c2,
                          const Vector3<float>& c3, const Vector3<float>& c4, const Vector3<float>& c5,
                          const Vector3<float>& c6, const Vector3<float>& c7, GeometryBuilder* builder);
    // Faces negative z.
    static void createDisc(double radius, uint32_t numSlices, GeometryBuilder* builder);
    static void createAnnulus(double outerRadius, double innerRadius, uint32_t numSlices, GeometryBuilder* builder);
    static void createDiscWithRings(double radius, uint32_t numSectors, uint32_t numRings, GeometryBuilder* builder);
    static void createSphere(double radius, uint32_t numSlices, uint32_t numStacks, GeometryBuilder* builder);
    // Different end radii and a shifted top also give truncated and oblique cones.
    static void createCylinder(float bottomRadius, float topRadius, float height, float topOffsetX, float topOffsetY,
                               uint32_t numSlices, bool normalsOutwards, bool closedBot, bool closedTop,
                               uint32_t numPolysZDir, GeometryBuilder* builder);
    // As createCylinder, with separate vertices for every side quad.
    static void createFacetedCylinder(float bottomRadius, float topRadius, float height, float topOffsetX,
                                      float topOffsetY, uint32_t numSlices, bool normalsOutwards, bool closedBot,
                                      bool closedTop, uint32_t numPolysZDir, GeometryBuilder* builder);
    static void createCone(float bottomRadius, float height, uint32_t numSlices, bool normalsOutwards,
                           bool closedBot, bool singleTopNode, GeometryBuilder* builder);

    // Index utilities. Point (u, v) of a patch has the index offset + u + v·pointCountU; the
    // new primitives are appended to indices.
    static void tessellatePatchAsQuads(uint32_t pointCountU, uint32_t pointCountV, uint32_t indexOffset,
                                       bool windingCCW, Array<unsigned int>* indices);
    static void tessellatePatchAsTriangles(uint32_t pointCountU, uint32_t pointCountV, uint32_t indexOffset,
                                           bool windingCCW, Array<unsigned int>* indices);
    // Renumbers the vertices that the source uses densely, keeping their order.
    static void removeUnusedVertices(const ValueArray<unsigned int>& vertexIndices, Array<unsigned int>* newVertexIndices,
                                     Array<unsigned int>* newToOldMapping, uint32_t maxVertexCount);

    static bool isConvexQuad(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c,
                             const Vector3<float>& d);
    static Vector3<float> quadNormal(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c,
                                     const Vector3<float>& d);
    // Newell's method over the vertices at the given indices.
    static Vector3<float> polygonNormal(const ValueArray<Vector3<float>>& vertices, const uint32_t* indices,
                                        uint32_t indexCount);

    // Window coordinates of a point; false, with out untouched, when it projects with w = 0.
    static bool project(const Matrix4<double>& projectionMultViewMatrix, const Vector2<int>& viewportPosition,
                        const Vector2<unsigned int>& viewportSize, const Vector3<double>& point,
                        Vector3<double>* out);

    // Closest points of the line through p1 and p2 and the line through p3 along direction:
    // pa = p1 + mua·(p2 − p1) and pb = p3 + mub·direction (mua is not clamped to the segment).
    // False, with nothing written, when either direction is (nearly) zero or the lines are
    // (nearly) parallel. mua and mub may be null.
    static bool closestPointsOfSegmentAndLine(const Vector3<double>& p1, const Vector3<double>& p2,
                                              const Vector3<double>& p3, const Vector3<double>& direction,
                                              Vector3<double>* pa, Vector3<double>* pb, double* mua, double* mub);
};

}  // namespace rvk
