/*
 * Checks how line edges are derived from indexed primitives, first the key that identifies an
 * undirected edge and then three extractors that collect such keys. MeshEdgeExtractor keeps each
 * distinct edge, TriangleMeshEdgeExtractor drops edges shared by triangles with equal keys, and
 * OutlineEdgeExtractor decides by the angle between primitive normals. Primitives are added first
 * and lineIndices() then returns index pairs, lower index first. The mesh extractor's pairs come
 * sorted by signed key, whereas the lists expected from the other two follow the first appearance
 * of each edge.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "AssertCapture.h"
#include "GeometryTestSupport.h"
#include "rvkArray.h"
#include "rvkEdgeKey.h"
#include "rvkMath.h"
#include "rvkMeshEdgeExtractor.h"
#include "rvkOutlineEdgeExtractor.h"
#include "rvkTriangleMeshEdgeExtractor.h"

namespace {

using rvk::Array;
using rvk::EdgeKey;
using rvk::MeshEdgeExtractor;
using rvk::OutlineEdgeExtractor;
using rvk::TriangleMeshEdgeExtractor;
using rvk::Vec3f;

// The extractors take angles in radians, and this is the crease limit the outline tests share.
const double DEG60 = rvk::Math::toRadians(60.0);

TEST(EdgeKeyTest, OrderedIndicesAndSignedKeyValue)
{
    const EdgeKey k(7, 3);
    EXPECT_EQ(3u, k.index1());
    EXPECT_EQ(7u, k.index2());
    // The lower index fills the upper 32 bits: for 7 and 3 the value is 3 * 4294967296 + 7 =
    // 12884901895.
    EXPECT_EQ((int64_t(3) << 32) + 7, k.toKeyVal());
    EXPECT_EQ(k, EdgeKey::fromKeyVal(k.toKeyVal()));
    EXPECT_EQ(EdgeKey(4, 4).index1(), EdgeKey(4, 4).index2());
    // An index with its top bit set reaches the sign bit of the key, so the value turns negative.
    // The round trip below must still restore both indices.
    EXPECT_LT(EdgeKey(0x80000000u, 0x80000001u).toKeyVal(), 0);
    EXPECT_EQ(EdgeKey(0x80000000u, 0x80000001u), EdgeKey::fromKeyVal(EdgeKey(0x80000001u, 0x80000000u).toKeyVal()));
    EXPECT_TRUE(EdgeKey(1, 9) < EdgeKey(2, 3));
    EXPECT_TRUE(EdgeKey(1, 3) < EdgeKey(1, 4));
    // (4, 1) is stored as (1, 4), so the two keys are equal and neither is less than the other.
    EXPECT_FALSE(EdgeKey(1, 4) < EdgeKey(4, 1));
}

TEST(MeshEdgeExtractorTest, UniqueEdgesInKeyOrder)
{
    struct Case
    {
        const char* what;
        uint32_t verticesPerPrimitive;
        UIntList indices;
        UIntList expected;
    };
    // Edges run around each primitive and back to its first vertex, so a quad yields 0-1, 1-2, 2-3
    // and 0-3 but no diagonal. An edge from a vertex to itself is dropped, which leaves 4-7 alone
    // for 4, 4, 7. The last case relies on negative key values sorting ahead of 0-1.
    const Case cases[] = {
        {"triangle", 3, {0, 1, 2}, {0, 1, 0, 2, 1, 2}},
        {"shared edge once", 3, {0, 1, 2, 2, 1, 3}, {0, 1, 0, 2, 1, 2, 1, 3, 2, 3}},
        {"quad without diagonal", 4, {0, 1, 2, 3}, {0, 1, 0, 3, 1, 2, 2, 3}},
        {"segments", 2, {5, 1, 1, 5}, {1, 5}},
        {"repeated index", 3, {4, 4, 7}, {4, 7}},
        {"left-over index ignored", 3, {0, 1, 2, 3, 4, 5, 9}, {0, 1, 0, 2, 1, 2, 3, 4, 3, 5, 4, 5}},
        {"points", 1, {0, 1, 2}, {}},
        {"fewer than one primitive", 3, {0, 1}, {}},
        {"empty", 3, {}, {}},
        {"negative keys first", 2, {0, 1, 0x80000000u, 0x80000001u},
         {0x80000000u, 0x80000001u, 0, 1}},
    };
    for (const Case& c : cases)
    {
        MeshEdgeExtractor e;
        e.addPrimitives(c.verticesPerPrimitive, *toArray(c.indices));
        EXPECT_EQ(c.expected, toVector(*e.lineIndices())) << c.what;
    }
}

TEST(MeshEdgeExtractorTest, FaceListsAndPreconditions)
{
    MeshEdgeExtractor e;
    // A face list holds a vertex count followed by that many indices, so this one reads as the
    // triangle 0, 1, 2 and the segment 5, 6.
    e.addFaceList(*toArray(UIntList{3, 0, 1, 2, 2, 5, 6}));
    EXPECT_EQ((UIntList{0, 1, 0, 2, 1, 2, 5, 6}), toVector(*e.lineIndices()));
    EXPECT_EQ((UIntList{0, 1, 0, 2, 1, 2, 5, 6}), toVector(*e.lineIndices()));  // reading changes nothing

    MeshEdgeExtractor partial;
    // The first face is complete and is stored. The second announces four vertices with only two
    // entries left, so the call asserts there while edge 8-9 remains.
    EXPECT_RVK_ASSERT(partial.addFaceList(*toArray(UIntList{2, 8, 9, 4, 0, 1})), "i + numVerticesInFace <= numFaceListEntries");
    EXPECT_EQ((UIntList{8, 9}), toVector(*partial.lineIndices()));
    EXPECT_RVK_ASSERT(partial.addFaceList(*toArray(UIntList{0, 1})), "numVerticesInFace > 0");

    const uint32_t idx[] = {0, 1, 2};
    EXPECT_RVK_ASSERT(partial.addPrimitives(0, idx, 3), "verticesPerPrimitive > 0");
    EXPECT_RVK_ASSERT(partial.addPrimitives(3, nullptr, 3), "indices");
    EXPECT_RVK_ASSERT(partial.addPrimitives(3, idx, 0), "indexCount > 0");
    // The vertex count is checked even when the array is empty. An empty array with a valid count
    // is accepted, as the "empty" case above shows.
    EXPECT_RVK_ASSERT(partial.addPrimitives(0, Array<unsigned int>()), "verticesPerPrimitive > 0");
    // The refused calls must not have added edges.
    EXPECT_EQ((UIntList{8, 9}), toVector(*partial.lineIndices()));
}

TEST(TriangleMeshEdgeExtractorTest, KeysDecideWhichEdgesRemain)
{
    struct Case
    {
        const char* what;
        UIntList triangles;
        UIntList keys;
        UIntList expected;
    };
    // An edge remembers the key it was first stored with. With 5, 6, 5 the middle triangle leaves
    // edge 1-2 in place, and the third matches the stored 5 and removes it. With 5, 5, 6 the
    // second triangle removes it and the third cannot bring it back. In the degenerate triangle 4,
    // 4, 7 the edge 4-7 occurs twice under one key, so it removes itself.
    const Case cases[] = {
        {"same key hides the shared edge", {0, 1, 2, 2, 1, 3}, {5, 5}, {0, 1, 0, 2, 1, 3, 2, 3}},
        {"different keys keep it", {0, 1, 2, 2, 1, 3}, {5, 6}, {0, 1, 1, 2, 0, 2, 1, 3, 2, 3}},
        {"5, 6, 5 removes", {0, 1, 2, 2, 1, 3, 1, 2, 4}, {5, 6, 5}, {0, 1, 0, 2, 1, 3, 2, 3, 2, 4, 1, 4}},
        {"5, 5, 6 stays removed", {0, 1, 2, 2, 1, 3, 1, 2, 4}, {5, 5, 6}, {0, 1, 0, 2, 1, 3, 2, 3, 2, 4, 1, 4}},
        {"undefined key stores removed edges", {0, 1, 2, 2, 1, 3}, {0xFFFFFFFFu, 6}, {1, 3, 2, 3}},
        {"seventh index ignored", {0, 1, 2, 2, 1, 3, 7}, {5, 6}, {0, 1, 1, 2, 0, 2, 1, 3, 2, 3}},
        {"a degenerate triangle cancels its own edge", {4, 4, 7}, {1}, {}},
        {"nothing", {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        TriangleMeshEdgeExtractor e;
        e.addTriangles(*toArray(c.triangles), *toArray(c.keys));
        EXPECT_EQ(c.expected, toVector(*e.lineIndices())) << c.what;
    }

    TriangleMeshEdgeExtractor tooFewKeys;
    // Two triangles need two keys. The check comes before any edge is stored, so the extractor is
    // still empty afterwards.
    EXPECT_RVK_ASSERT(tooFewKeys.addTriangles(*toArray(UIntList{0, 1, 2, 2, 1, 3}), *toArray(UIntList{5})),
                      "triangleKeys.size() >= numTris");
    EXPECT_EQ(0u, tooFewKeys.lineIndices()->size());
}

class OutlineEdgeExtractorTest : public ::testing::Test
{
protected:
    // Vertices 0, 1, 2 form a triangle facing +z, and the fourth vertex, index 3, sets the tilt of
    // its neighbour across edge 1-2. Index 4 lies inside the first triangle, for folding back onto
    // it, and index 5 is a distant end for a segment.
    rvk::ref<Array<Vec3f>> square(const Vec3f& fourth)
    {
        return toArray(std::vector<Vec3f>{Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0), fourth, Vec3f(0.2f, 0.2f, 0),
                                          Vec3f(5, 5, 5)});
    }
};

TEST_F(OutlineEdgeExtractorTest, CreaseAngleDecidesSharedEdges)
{
    struct Case
    {
        const char* what;
        Vec3f fourth;
        UIntList expected;
    };
    // The second triangle's normal is along (-1, -1, 1) for the fourth vertex (1, 1, 1), so its
    // cosine with +z is 1 / sqrt(3), about 55 degrees. For (1, 1, 5) the normal is along (-5, -5,
    // 1), about 82 degrees, which exceeds the limit and keeps edge 1-2.
    const Case cases[] = {
        {"coplanar", Vec3f(1, 1, 0), {0, 1, 0, 2, 1, 3, 2, 3}},
        {"about 55 degrees", Vec3f(1, 1, 1), {0, 1, 0, 2, 1, 3, 2, 3}},
        {"well beyond 60 degrees", Vec3f(1, 1, 5), {0, 1, 1, 2, 0, 2, 1, 3, 2, 3}},
    };
    for (const Case& c : cases)
    {
        rvk::ref<Array<Vec3f>> vertices = square(c.fourth);
        OutlineEdgeExtractor e(DEG60, *vertices);
        e.addPrimitives(3, *toArray(UIntList{0, 1, 2, 1, 3, 2}));
        EXPECT_EQ(c.expected, toVector(*e.lineIndices())) << c.what;
        ASSERT_EQ(2u, e.primitiveNormals().size());
        EXPECT_EQ(Vec3f(0, 0, 1), e.primitiveNormals()[0]);
    }
}

TEST_F(OutlineEdgeExtractorTest, FoldedBackThreeFoldAndSegments)
{
    rvk::ref<Array<Vec3f>> vertices = square(Vec3f(1, 1, 0));
    const UIntList folded = {0, 1, 2, 2, 1, 4};  // the second lies back on the first

    OutlineEdgeExtractor plain(DEG60, *vertices);
    plain.addPrimitives(3, *toArray(folded));
    // Triangle 2, 1, 4 faces -z, so the normals are 180 degrees apart and edge 1-2 counts as a
    // crease.
    EXPECT_EQ((UIntList{0, 1, 1, 2, 0, 2, 1, 4, 2, 4}), toVector(*plain.lineIndices()));

    OutlineEdgeExtractor limited(DEG60, *vertices);
    // The upper limit drops edges whose angle exceeds it. At 180 degrees the fold is beyond 170,
    // so edge 1-2 disappears while the edges with a single triangle stay.
    limited.setMaxCreaseAngle(rvk::Math::toRadians(170.0));
    limited.addPrimitives(3, *toArray(folded));
    EXPECT_EQ((UIntList{0, 1, 0, 2, 1, 4, 2, 4}), toVector(*limited.lineIndices()));

    // Three coplanar triangles on the edge 1-2 keep it, whatever their normals.
    OutlineEdgeExtractor three(DEG60, *vertices);
    three.addPrimitives(3, *toArray(UIntList{0, 1, 2, 1, 3, 2}));
    // The first call alone would hide edge 1-2, since its two triangles are coplanar. A third
    // primitive on the edge brings it back.
    three.addPrimitives(3, *toArray(UIntList{2, 1, 4}));
    EXPECT_EQ((UIntList{0, 1, 1, 2, 0, 2, 1, 3, 2, 3, 1, 4, 2, 4}), toVector(*three.lineIndices()));
    EXPECT_EQ(3u, three.primitiveNormals().size());  // primitive indices continue across calls

    OutlineEdgeExtractor segments(DEG60, *vertices);
    segments.addPrimitives(2, *toArray(UIntList{5, 1}));
    EXPECT_EQ((UIntList{1, 5}), toVector(*segments.lineIndices()));
    // Two points span no plane, so a segment stores a zero normal. Its edge remains because only
    // one primitive uses it.
    EXPECT_EQ(Vec3f(0, 0, 0), segments.primitiveNormals()[0]);

    OutlineEdgeExtractor empty(DEG60, *vertices);
    EXPECT_EQ(0u, empty.lineIndices()->size());
    // Two indices do not complete a triangle, so nothing is added and no assertion fires.
    empty.addPrimitives(3, *toArray(UIntList{0, 1}));
    EXPECT_EQ(0u, empty.lineIndices()->size());
}

TEST_F(OutlineEdgeExtractorTest, GivenNormalsQuadsAndFaceLists)
{
    rvk::ref<Array<Vec3f>> vertices = square(Vec3f(1, 1, 0));

    // Given normals are used as they are: here they call the coplanar pair a crease.
    const std::vector<Vec3f> normals = {Vec3f(0, 0, 1), Vec3f(1, 0, 0)};
    OutlineEdgeExtractor given(DEG60, *vertices);
    // The given normals are 90 degrees apart, above the limit of 60, so edge 1-2 stays although
    // the vertices are coplanar.
    given.addPrimitives(3, *toArray(UIntList{0, 1, 2, 1, 3, 2}), &normals);
    EXPECT_EQ((UIntList{0, 1, 1, 2, 0, 2, 1, 3, 2, 3}), toVector(*given.lineIndices()));
    EXPECT_EQ(normals, given.primitiveNormals());

    const std::vector<Vec3f> tooFew = {Vec3f(0, 0, 1)};
    OutlineEdgeExtractor shortNormals(DEG60, *vertices);
    // The second triangle asks for a normal at index 1 in a list of one, which ends in an
    // exception rather than an assertion.
    EXPECT_THROW(shortNormals.addPrimitives(3, *toArray(UIntList{0, 1, 2, 1, 3, 2}), &tooFew), std::out_of_range);

    // A quad and a pentagon get their normals from the quad and polygon rules.
    rvk::ref<Array<Vec3f>> ring = toArray(std::vector<Vec3f>{Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(1, 1, 0),
                                                             Vec3f(0, 1, 0), Vec3f(-1, 0.5f, 0)});
    OutlineEdgeExtractor faces(DEG60, *ring);
    // Both faces use the sides 0-1, 1-2 and 2-3 with equal normals. That leaves 0-3 from the quad,
    // and 3-4 and 0-4 from the pentagon.
    faces.addFaceList(*toArray(UIntList{4, 0, 1, 2, 3, 5, 0, 1, 2, 3, 4}));
    EXPECT_EQ((std::vector<Vec3f>{Vec3f(0, 0, 1), Vec3f(0, 0, 1)}), faces.primitiveNormals());
    // The sides they share are smooth; the rest of each outline remains.
    EXPECT_EQ((UIntList{0, 3, 3, 4, 0, 4}), toVector(*faces.lineIndices()));

    OutlineEdgeExtractor badList(DEG60, *ring);
    // The second face announces three vertices with one entry left. The first triangle was stored
    // before the assertion and is still reported.
    EXPECT_RVK_ASSERT(badList.addFaceList(*toArray(UIntList{3, 0, 1, 2, 3, 0})), "i + numVerticesInFace <= numFaceListEntries");
    EXPECT_EQ((UIntList{0, 1, 1, 2, 0, 2}), toVector(*badList.lineIndices()));

    const uint32_t idx[] = {0, 1, 2};
    EXPECT_RVK_ASSERT(badList.addPrimitives(0, idx, 3), "verticesPerPrimitive > 0");
    EXPECT_RVK_ASSERT(badList.addPrimitives(3, nullptr, 3), "indices");
    EXPECT_RVK_ASSERT(badList.addPrimitives(3, idx, 0), "indexCount > 0");

    // No vertices: no bucket to put an edge in.
    Array<Vec3f> none;
    OutlineEdgeExtractor noVertices(DEG60, none);
    // Supplying normals means none has to be computed from the empty vertex array before the edge
    // table is reached.
    EXPECT_RVK_ASSERT(noVertices.addPrimitives(3, idx, 3, &normals), "m_edges.bucketCount() > 0");
}

}  // namespace
