/*
 * Feeds index and vertex lists to a triangle builder and compares the stored arrays element by
 * element, so a changed winding or split diagonal shows up as well as a wrong count. Calls with
 * bad arguments are expected to trip an assertion with a given condition text, after which the
 * same builder is read again to see what it kept. The builder appends, so a test that needs
 * indices from zero starts with a fresh one.
 */
#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "GeometryTestSupport.h"
#include "rvkArray.h"
#include "rvkGeometryBuilderTriangles.h"
#include "rvkMatrix4.h"

namespace {

using rvk::Array;
using rvk::GeometryBuilderTriangles;
using rvk::Vec3f;

UIntList trianglesOf(const GeometryBuilderTriangles& b)
{
    return toVector(*b.triangles());
}

TEST(GeometryBuilderTest, DerivedPrimitivesStoreExactIndexSequences)
{
    struct Case
    {
        const char* what;
        void (*add)(GeometryBuilderTriangles& b, const Array<unsigned int>& idx);
        UIntList input;
        UIntList expected;
    };
    // In the strip the second triangle is 2, 1, 3 and not 1, 2, 3: swapping two corners of odd
    // triangles keeps the facing of the whole strip the same. A quad strip takes its points in
    // pairs, so (0, 1) and (2, 3) bound the quad 0, 1, 3, 2, which is cut into 0, 1, 3 and 0, 3,
    // 2.
    const Case cases[] = {
        {"quad", [](GeometryBuilderTriangles& b, const Array<unsigned int>& i) { b.addQuad(i[0], i[1], i[2], i[3]); },
         {0, 1, 2, 3}, {0, 1, 2, 0, 2, 3}},
        {"triangles", [](GeometryBuilderTriangles& b, const Array<unsigned int>& i) { b.addTriangles(i); },
         {4, 5, 6, 7, 8, 9}, {4, 5, 6, 7, 8, 9}},
        {"fan", [](GeometryBuilderTriangles& b, const Array<unsigned int>& i) { b.addTriangleFan(i); },
         {0, 1, 2, 3, 4}, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"strip", [](GeometryBuilderTriangles& b, const Array<unsigned int>& i) { b.addTriangleStrip(i); },
         {0, 1, 2, 3, 4}, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {"quads", [](GeometryBuilderTriangles& b, const Array<unsigned int>& i) { b.addQuads(i); },
         {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {"quad strip of three pairs", [](GeometryBuilderTriangles& b, const Array<unsigned int>& i) { b.addQuadStrip(i); },
         {0, 1, 2, 3, 4, 5}, {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4}},
        {"quad strip of two pairs", [](GeometryBuilderTriangles& b, const Array<unsigned int>& i) { b.addQuadStrip(i); },
         {0, 1, 2, 3}, {0, 1, 3, 0, 3, 2}},
        {"polygon of three", [](GeometryBuilderTriangles& b, const Array<unsigned int>& i) { b.addPolygon(i); },
         {7, 8, 9}, {7, 8, 9}},
        {"polygon of four", [](GeometryBuilderTriangles& b, const Array<unsigned int>& i) { b.addPolygon(i); },
         {0, 1, 2, 3}, {0, 1, 2, 0, 2, 3}},
        {"polygon of five", [](GeometryBuilderTriangles& b, const Array<unsigned int>& i) { b.addPolygon(i); },
         {0, 1, 2, 3, 4}, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
    };
    for (const Case& c : cases)
    {
        GeometryBuilderTriangles b;
        c.add(b, *toArray(c.input));
        EXPECT_EQ(c.expected, trianglesOf(b)) << c.what;
    }
}

TEST(GeometryBuilderTest, SignedIndicesAreCheckedPerTriangleAndQuad)
{
    GeometryBuilderTriangles b;
    b.addTriangles(*toArray(std::vector<int>{0, 1, 2, 5, 0, 7}));
    EXPECT_EQ((UIntList{0, 1, 2, 5, 0, 7}), trianglesOf(b));

    GeometryBuilderTriangles bad;
    // The first triangle is stored before -1 is met in the second, so a refused call is not all or
    // nothing.
    EXPECT_RVK_ASSERT(bad.addTriangles(*toArray(std::vector<int>{0, 1, 2, 5, -1, 7})), "i0 >= 0 && i1 >= 0 && i2 >= 0");
    EXPECT_EQ((UIntList{0, 1, 2}), trianglesOf(bad));  // the triangle before the bad one stays

    GeometryBuilderTriangles quads;
    quads.addQuads(*toArray(std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ((UIntList{0, 1, 2, 0, 2, 3}), trianglesOf(quads));
    // Quad 4, 5, 6, 7 is stored, then -3 stops the second one: 6 indices from before plus 6 give
    // the 12 below.
    EXPECT_RVK_ASSERT(quads.addQuads(*toArray(std::vector<int>{4, 5, 6, 7, 0, -3, 1, 2})),
                      "i0 >= 0 && i1 >= 0 && i2 >= 0 && i3 >= 0");
    EXPECT_EQ(12u, quads.triangles()->size());
}

TEST(GeometryBuilderTest, CountChecksComeBeforeAnyPrimitive)
{
    // One builder takes all the refused calls, so a size of zero at the end shows that none of
    // them stored a partial result.
    GeometryBuilderTriangles b;
    EXPECT_RVK_ASSERT(b.addTriangles(*toArray(UIntList{0, 1, 2, 3})), "numIndices % 3 == 0");
    // Two indices break the multiple-of-three rule as well, yet the minimum is the condition
    // expected to be reported.
    EXPECT_RVK_ASSERT(b.addTriangles(*toArray(UIntList{0, 1})), "numIndices >= 3");
    EXPECT_RVK_ASSERT(b.addTriangles(*toArray(std::vector<int>{0, 1, 2, 3})), "numIndices % 3 == 0");
    EXPECT_RVK_ASSERT(b.addTriangleFan(*toArray(UIntList{0, 1})), "numIndices >= 3");
    EXPECT_RVK_ASSERT(b.addTriangleStrip(*toArray(UIntList{0, 1})), "numIndices >= 3");
    EXPECT_RVK_ASSERT(b.addQuads(*toArray(UIntList{0, 1, 2, 3, 4})), "numIndices % 4 == 0");
    EXPECT_RVK_ASSERT(b.addQuads(*toArray(UIntList{0, 1, 2})), "numIndices >= 4");
    EXPECT_RVK_ASSERT(b.addQuadStrip(*toArray(UIntList{0, 1, 2, 3, 4})), "numIndices % 2 == 0");
    EXPECT_RVK_ASSERT(b.addQuadStrip(*toArray(UIntList{0, 1})), "numIndices >= 4");
    EXPECT_RVK_ASSERT(b.addPolygon(*toArray(UIntList{0, 1})), "numIndices >= 3");
    EXPECT_EQ(0u, b.triangles()->size());
}

TEST(GeometryBuilderTest, VerticesGetConsecutiveIndices)
{
    GeometryBuilderTriangles b;
    Array<Vec3f> five(5);
    five.setAll(Vec3f(1, 1, 1));
    Array<Vec3f> three(3);
    three.setAll(Vec3f(2, 2, 2));
    // The return value is the index of the first vertex added, which is the count before the call:
    // 0, then 5.
    EXPECT_EQ(0u, b.addVertices(five));
    EXPECT_EQ(5u, b.addVertices(three));
    EXPECT_EQ(8u, b.vertexCount());

    GeometryBuilderTriangles byVertices;
    byVertices.addTriangleByVertices(Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0));
    byVertices.addTriangleByVertices(Vec3f(0, 0, 1), Vec3f(1, 0, 1), Vec3f(0, 1, 1));
    EXPECT_EQ((UIntList{0, 1, 2, 3, 4, 5}), trianglesOf(byVertices));
    const std::vector<Vec3f> expected = {Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0),
                                         Vec3f(0, 0, 1), Vec3f(1, 0, 1), Vec3f(0, 1, 1)};
    EXPECT_EQ(expected, toVector(*byVertices.vertices()));

    GeometryBuilderTriangles quad;
    quad.addVertices(five);
    // Five vertices are there already, so the new corners are 5 to 8.
    quad.addQuadByVertices(Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(1, 1, 0), Vec3f(0, 1, 0));
    EXPECT_EQ((UIntList{5, 6, 7, 5, 7, 8}), trianglesOf(quad));
}

TEST(GeometryBuilderTest, TransformVertexRangeMovesOnlyTheRange)
{
    GeometryBuilderTriangles b;
    Array<Vec3f> v(3);
    v[0] = Vec3f(0, 0, 0);
    v[1] = Vec3f(1, 0, 0);
    v[2] = Vec3f(0, 1, 0);
    b.addVertices(v);
    const rvk::Mat4f move = rvk::Mat4f::fromTranslation(Vec3f(1, 2, 3));

    // The two numbers are the first and the last index, both included, so 2 to 1 is an empty range
    // and nothing moves.
    b.transformVertexRange(2, 1, move);
    EXPECT_EQ((std::vector<Vec3f>{Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0)}), toVector(*b.vertices()));

    b.transformVertexRange(0, 0, move);
    EXPECT_EQ((std::vector<Vec3f>{Vec3f(1, 2, 3), Vec3f(1, 0, 0), Vec3f(0, 1, 0)}), toVector(*b.vertices()));

    b.transformVertexRange(1, 2, move);
    EXPECT_EQ((std::vector<Vec3f>{Vec3f(1, 2, 3), Vec3f(2, 2, 3), Vec3f(1, 3, 3)}), toVector(*b.vertices()));

    // Index 3 is one past the end. The check comes before any vertex is moved, so vertex 2 keeps
    // its place although it lies in the range.
    EXPECT_RVK_ASSERT(b.transformVertexRange(2, 3, move), "last < m_vertices.size()");
    EXPECT_EQ(Vec3f(1, 3, 3), toVector(*b.vertices())[2]);
}

TEST(GeometryBuilderTest, OutputArraysAreIndependentCopies)
{
    GeometryBuilderTriangles empty;
    // A builder without content hands out empty arrays, not null ones.
    EXPECT_EQ(0u, empty.vertices()->size());
    EXPECT_EQ(0u, empty.triangles()->size());
    EXPECT_EQ(0u, empty.trianglesUShort()->size());

    GeometryBuilderTriangles b;
    // 65537 is 65536 + 1 and does not fit 16 bits, so it comes out as 1 in the unsigned short
    // array.
    b.addTriangle(0, 1, 65537);
    // Holding this array across the next add shows that it is a snapshot: it must still have three
    // indices afterwards.
    rvk::ref<Array<unsigned int>> first = b.triangles();
    b.addTriangle(3, 4, 5);
    EXPECT_EQ((UIntList{0, 1, 65537}), toVector(*first));
    EXPECT_NE(first.p(), b.triangles().p());
    EXPECT_EQ((std::vector<unsigned short>{0, 1, 1, 3, 4, 5}), toVector(*b.trianglesUShort()));
}

}  // namespace
