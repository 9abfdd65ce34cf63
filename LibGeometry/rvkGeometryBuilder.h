#pragma once

#include "rvkObject.h"
#include "rvkVector3.h"

#include <cstdint>

namespace rvk {

template<typename T> class Array;
template<typename T> class Matrix4;

// Sink for generated geometry: vertices first, then primitives that refer to them by index.
// A concrete builder supplies the four primitive operations; every other way of adding
// primitives is built on them, always through the virtual calls, so a builder that overrides
// addQuad receives quads as quads.
class GeometryBuilder : public Object
{
public:
    GeometryBuilder();
    ~GeometryBuilder() override;

    virtual void setHint(uint64_t hint);

    // Index of the first added vertex.
    virtual uint32_t addVertices(const Array<Vector3<float>>& vertices) = 0;
    virtual uint32_t vertexCount() const = 0;
    // Transforms the vertices first..last, both included, as points.
    virtual void transformVertexRange(uint32_t first, uint32_t last, const Matrix4<float>& matrix) = 0;
    virtual void addTriangle(uint32_t i0, uint32_t i1, uint32_t i2) = 0;

    virtual void addTriangles(const Array<int>& indices);
    virtual void addTriangles(const Array<unsigned int>& indices);
    virtual void addTriangleFan(const Array<unsigned int>& indices);
    virtual void addTriangleStrip(const Array<unsigned int>& indices);
    virtual void addTriangleByVertices(const Vector3<float>& v0, const Vector3<float>& v1, const Vector3<float>& v2);

    // Split along the diagonal from the first to the third corner.
    virtual void addQuad(uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3);
    virtual void addQuads(const Array<int>& indices);
    virtual void addQuads(const Array<unsigned int>& indices);
    // Indices come in pairs across the strip.
    virtual void addQuadStrip(const Array<unsigned int>& indices);
    virtual void addQuadByVertices(const Vector3<float>& v0, const Vector3<float>& v1, const Vector3<float>& v2,
                                   const Vector3<float>& v3);
    // A convex polygon: a triangle, a quad, or a fan around the first index.
    virtual void addPolygon(const Array<unsigned int>& indices);
};

}  // namespace rvk
