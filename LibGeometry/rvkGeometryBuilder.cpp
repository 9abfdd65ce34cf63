/*
 * Breaks compound primitives down into addTriangle and addQuad calls, choosing the corner order so
 * that the winding is kept. An index array must have a length that suits its primitive, which is
 * asserted before anything is added. The variants that take vertices hand these to addVertices
 * first and then refer to them by the index it returns. Indices are not compared with the vertex
 * count here.
 */
#include "rvkGeometryBuilder.h"

#include "rvkArray.h"

#include <type_traits>

namespace rvk {

namespace {

// Signed indices are checked per triangle or quad, just before it is added.
template<typename T>
void addTrianglesFrom(GeometryBuilder* builder, const Array<T>& indices)
{
    const size_t numIndices = indices.size();
    RVK_ASSERT(numIndices >= 3);
    RVK_ASSERT(numIndices % 3 == 0);
    const size_t numTriangles = numIndices / 3;
    RVK_ASSERT(numTriangles >= 1);
    RVK_ASSERT(3*numTriangles == numIndices);

    for (size_t k = 0; k < numTriangles; ++k)
    {
        const T i0 = indices[3*k];
        const T i1 = indices[3*k + 1];
        const T i2 = indices[3*k + 2];
        // Left out for unsigned types, where the test could not fail. For signed ones it must come
        // before the cast, which would turn -1 into 4294967295.
        if constexpr (std::is_signed<T>::value)
        {
            RVK_ASSERT(i0 >= 0 && i1 >= 0 && i2 >= 0);
        }
        builder->addTriangle(static_cast<uint32_t>(i0), static_cast<uint32_t>(i1), static_cast<uint32_t>(i2));
    }
}

template<typename T>
void addQuadsFrom(GeometryBuilder* builder, const Array<T>& indices)
{
    const size_t numIndices = indices.size();
    RVK_ASSERT(numIndices >= 4);
    RVK_ASSERT(numIndices % 4 == 0);
    const size_t numQuads = numIndices / 4;
    RVK_ASSERT(numQuads >= 1);
    RVK_ASSERT(4*numQuads == numIndices);

    for (size_t k = 0; k < numQuads; ++k)
    {
        const T i0 = indices[4*k];
        const T i1 = indices[4*k + 1];
        const T i2 = indices[4*k + 2];
        const T i3 = indices[4*k + 3];
        if constexpr (std::is_signed<T>::value)
        {
            RVK_ASSERT(i0 >= 0 && i1 >= 0 && i2 >= 0 && i3 >= 0);
        }
        builder->addQuad(static_cast<uint32_t>(i0), static_cast<uint32_t>(i1), static_cast<uint32_t>(i2),
                         static_cast<uint32_t>(i3));
    }
}

}  // namespace

GeometryBuilder::GeometryBuilder()
{
}

GeometryBuilder::~GeometryBuilder()
{
}

// The default ignores the hint; a builder that can use it overrides this.
void GeometryBuilder::setHint(uint64_t)
{
}

void GeometryBuilder::addTriangles(const Array<int>& indices)
{
    addTrianglesFrom(this, indices);
}

void GeometryBuilder::addTriangles(const Array<unsigned int>& indices)
{
    addTrianglesFrom(this, indices);
}

void GeometryBuilder::addTriangleFan(const Array<unsigned int>& indices)
{
    const size_t numIndices = indices.size();
    RVK_ASSERT(numIndices >= 3);
    // Each index after the first two completes one triangle: indices 0..4 give (0,1,2), (0,2,3)
    // and (0,3,4).
    const size_t numTriangles = numIndices - 2;
    RVK_ASSERT(numTriangles >= 1);

    for (size_t k = 0; k < numTriangles; ++k)
    {
        addTriangle(indices[0], indices[k + 1], indices[k + 2]);
    }
}

void GeometryBuilder::addTriangleStrip(const Array<unsigned int>& indices)
{
    const size_t numIndices = indices.size();
    RVK_ASSERT(numIndices >= 3);
    const size_t numTriangles = numIndices - 2;
    RVK_ASSERT(numTriangles >= 1);

    for (size_t k = 0; k < numTriangles; ++k)
    {
        // Odd triangles swap their first two corners to keep the strip's winding.
        if (k % 2 == 0)
        {
            addTriangle(indices[k], indices[k + 1], indices[k + 2]);
        }
        else
        {
            // For k = 1 in a strip 0, 1, 2, 3 this adds (2,1,3), which runs along the shared edge
            // 1-2 in the opposite direction to (0,1,2).
            addTriangle(indices[k + 1], indices[k], indices[k + 2]);
        }
    }
}

void GeometryBuilder::addTriangleByVertices(const Vector3<float>& v0, const Vector3<float>& v1, const Vector3<float>& v2)
{
    Array<Vector3<float>> vertices(3);
    vertices[0] = v0;
    vertices[1] = v1;
    vertices[2] = v2;
    // All three go in with one call, since first + 1 and first + 2 are right only if the new
    // vertices are consecutive.
    const uint32_t first = addVertices(vertices);
    addTriangle(first, first + 1, first + 2);
}

void GeometryBuilder::addQuad(uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3)
{
    // Both triangles start at i0 and share the edge i0-i2, so corners given in order around the
    // quad lend both the same winding.
    addTriangle(i0, i1, i2);
    addTriangle(i0, i2, i3);
}

void GeometryBuilder::addQuads(const Array<int>& indices)
{
    addQuadsFrom(this, indices);
}

void GeometryBuilder::addQuads(const Array<unsigned int>& indices)
{
    addQuadsFrom(this, indices);
}

void GeometryBuilder::addQuadStrip(const Array<unsigned int>& indices)
{
    const size_t numIndices = indices.size();
    RVK_ASSERT(numIndices >= 4);
    RVK_ASSERT(numIndices % 2 == 0);
    // The first pair only opens the strip and each further pair closes one quad, so 6 indices make
    // 2 quads.
    const size_t numQuads = (numIndices - 2) / 2;
    RVK_ASSERT(numQuads >= 1);

    for (size_t k = 0; k < numQuads; ++k)
    {
        // The second pair is taken in reverse to go round the outline instead of crossing it:
        // pairs (0,1) and (2,3) give the quad 0, 1, 3, 2.
        addQuad(indices[2*k], indices[2*k + 1], indices[2*k + 3], indices[2*k + 2]);
    }
}

void GeometryBuilder::addQuadByVertices(const Vector3<float>& v0, const Vector3<float>& v1, const Vector3<float>& v2,
                                        const Vector3<float>& v3)
{
    Array<Vector3<float>> vertices(4);
    vertices[0] = v0;
    vertices[1] = v1;
    vertices[2] = v2;
    vertices[3] = v3;
    const uint32_t first = addVertices(vertices);
    addQuad(first, first + 1, first + 2, first + 3);
}

void GeometryBuilder::addPolygon(const Array<unsigned int>& indices)
{
    const size_t numIndices = indices.size();
    RVK_ASSERT(numIndices >= 3);

    if (numIndices == 3)
    {
        addTriangle(indices[0], indices[1], indices[2]);
    }
    else if (numIndices == 4)
    {
        // Uses addQuad instead of the fan so that a builder overriding it gets the quad whole.
        addQuad(indices[0], indices[1], indices[2], indices[3]);
    }
    else
    {
        for (size_t k = 0; k + 2 < numIndices; ++k)
        {
            addTriangle(indices[0], indices[k + 1], indices[k + 2]);
        }
    }
}

}  // namespace rvk
