/*
 * Checks how an extraction result turns its triangles and segments into drawables, and how it
 * duplicates vertices to do so. The tests follow one path: take a small result, attach scalars
 * with a result mapping, call SplitNodes or a builder, then compare the index, vertex and texture
 * coordinate arrays. The result itself is the shared state to watch, because a split replaces its
 * index arrays and stays in force for later builders. Surface drawables read the split vertices,
 * while mesh edges and outlines of results with triangles stay on the unsplit ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "AssertCapture.h"
#include "FeatureExtractionTestSupport.h"
#include "rvkDrawableGeo.h"
#include "rvkPrimitiveSet.h"
#include "rvkPrimitiveSetIndexedUInt.h"

namespace {

using namespace fertest;
using UIntList = std::vector<unsigned int>;
using Vec3f = rvk::Vector3<float>;

// Marks a case that skips SetScalars, so that geometry alone decides which vertices are
// duplicated.
constexpr int NO_SCALARS = 0;

// Reads through index(), so the same comparison works whether the primitive set stores 16-bit or
// 32-bit indices. Only the first primitive set is looked at.
std::vector<unsigned int> SetIndices(const rvk::DrawableGeo& geo)
{
    std::vector<unsigned int> v;
    const rvk::PrimitiveSet* set = geo.primitiveSet(0);
    for (size_t i = 0; i < set->indexCount(); i++)
        v.push_back(set->index(i));
    return v;
}

// Keeps only x, the component in which the expected scalar values show up; y is not compared.
std::vector<float> FirstTexCoords(const rvk::DrawableGeo& geo)
{
    std::vector<float> v;
    for (const rvk::Vector2<float>& tc : ArrayValues(geo.textureCoordArray()))
        v.push_back(tc.x());
    return v;
}

// Every split vertex sits where its source vertex is.
void ExpectSourcesMatch(const WQFeatureExtractionResult& res)
{
    // A failed ASSERT leaves only this helper, not the calling test. The size check has to come
    // before the loop, which uses one index for both arrays.
    ASSERT_TRUE(res.splittedVertexArray.notNull());
    ASSERT_EQ(res.splittedVertexArray->size(), res.sourceNodeIndices->size());
    for (size_t i = 0; i < res.splittedVertexArray->size(); i++)
        EXPECT_EQ(res.vertexArray->get(res.sourceNodeIndices->get(i)), res.splittedVertexArray->get(i)) << i;
}

TEST(FeatureExtractionResultDrawables, SplitByMappingAndCreases)
{
    // Expected state of the square and its segment after SplitNodes. The square is vertices 0 to 3
    // with triangles 0,1,2 and 0,2,3; the segment joins vertices 4 and 5.
    struct Case
    {
        const char* name;
        int iMapping;
        // Has to fit the mapping: 8 is two triangles of three corners plus two segment ends, 3 is
        // two triangles plus one segment, and 6 is one value per vertex.
        size_t numValues;
        bool bTriangles;
        bool bFolded;  // the second triangle stands upright on the first one's diagonal
        bool bSplit;
        UIntList triangles;
        UIntList lines;
        // For each split vertex, the unsplit vertex it was copied from. In {0, 1, 2, 0, 2, 3, 4,
        // 5} the second 0 and 2 are the copies made for the second triangle.
        UIntList sources;
    };
    const Case cases[] = {
        {"per corner", WQFEM_RESMAPPING_ELEMENT_NODES, 8, true, false, true, {0, 1, 2, 3, 4, 5}, {6, 7},
         {0, 1, 2, 0, 2, 3, 4, 5}},
        {"per element", WQFEM_RESMAPPING_ELEMENTS, 3, true, false, true, {0, 1, 2, 3, 4, 5}, {6, 7},
         {0, 1, 2, 0, 2, 3, 4, 5}},
        // A flat surface keeps its vertices; segment ends get their own after them.
        {"per node, flat", WQFEM_RESMAPPING_NODES, 6, true, false, true, {0, 1, 2, 0, 2, 3}, {4, 5},
         {0, 1, 2, 3, 4, 5}},
        {"no scalars, flat", NO_SCALARS, 0, true, false, true, {0, 1, 2, 0, 2, 3}, {4, 5}, {0, 1, 2, 3, 4, 5}},
        // A right angle along the diagonal: its two ends are duplicated.
        {"per node, folded", WQFEM_RESMAPPING_NODES, 6, true, true, true, {0, 1, 2, 3, 4, 5}, {6, 7},
         {0, 1, 2, 0, 2, 3, 4, 5}},
        {"segments per node", WQFEM_RESMAPPING_NODES, 6, false, false, false, {}, {4, 5}, {}},
        {"segments per element", WQFEM_RESMAPPING_ELEMENTS, 1, false, false, true, {}, {0, 1}, {4, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto res = SquareAndSegment();
        // Vertex 3 moves above vertex 2, which turns the second triangle's normal to the direction
        // (1, -1, 0). Its dot product with the first normal (0, 0, 1) is 0, so the shared edge 0-2
        // is a right angle.
        if (c.bFolded)
            res->vertexArray->set(3, Vec3f(1, 1, 1));
        if (!c.bTriangles)
            res->trianglesIndices = nullptr;
        if (c.iMapping != NO_SCALARS)
            SetScalars(res.get(), c.iMapping, std::vector<double>(c.numValues, 1.0));
        // Holding a reference keeps the original array alive through the split, so the pointer
        // comparison below cannot be fooled by a reused address.
        rvk::ref<rvk::Array<unsigned int>> original = res->trianglesIndices;

        res->SplitNodes();
        EXPECT_EQ(c.bSplit, res->m_splittedNodes);
        EXPECT_EQ(c.triangles, UIntValues(res->trianglesIndices));
        EXPECT_EQ(c.lines, UIntValues(res->linesIndices));
        EXPECT_EQ(c.sources, UIntValues(res->sourceNodeIndices));
        // Without a split there are no split vertices to compare, and the indices checked above
        // still refer to the original vertices.
        if (!c.bSplit)
            continue;
        ExpectSourcesMatch(*res);
        // Compares identity, not content: the split sets the original index array aside and does
        // not write over it.
        EXPECT_EQ(original.p(), res->unsplitTrianglesIndices.p());
        EXPECT_EQ(res->splittedVertexArray.p(), res->ActiveVertexArray());

        // A second split changes nothing.
        rvk::ref<rvk::Array<rvk::Vector3<float>>> split = res->splittedVertexArray;
        // Builders may run on a result that is already split. Splitting the renumbered triangles
        // again would lose the link to the original vertices, so both the array object and the
        // indices must stay as they were.
        res->SplitNodes();
        EXPECT_EQ(split.p(), res->splittedVertexArray.p());
        EXPECT_EQ(c.triangles, UIntValues(res->trianglesIndices));
    }
}

TEST(FeatureExtractionResultDrawables, SurfaceDrawableOfOneTrianglePerElement)
{
    WQFeatureExtractionResult res;
    // The triangle does not use the fourth vertex, so it must not turn up among the three split
    // vertices.
    res.vertexArray = Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}});
    res.trianglesIndices = UInts({2, 0, 1});
    SetScalars(&res, WQFEM_RESMAPPING_ELEMENTS, {5.0});
    LinearMapper mapper;

    // Both passes use the same result, so the second one builds its drawable from vertices that
    // are already split.
    for (bool bBufferObjects : {false, true})
    {
        rvk::ref<rvk::DrawableGeo> geo = res.CreateSurfaceDrawable(&mapper, bBufferObjects);
        ASSERT_TRUE(geo.notNull());
        EXPECT_EQ(bBufferObjects ? rvk::DrawableGeo::BUFFER_OBJECTS : rvk::DrawableGeo::CLIENT_ARRAYS,
                  geo->renderMode());
        // Copies of the corners in corner order, shared with the result.
        EXPECT_EQ(res.splittedVertexArray.p(), geo->vertexArray());
        EXPECT_EQ((std::vector<Vec3f>{{0, 1, 0}, {0, 0, 0}, {1, 0, 0}}), ArrayValues(geo->vertexArray()));
        EXPECT_EQ((UIntList{0, 1, 2}), SetIndices(*geo));
        EXPECT_EQ(rvk::PT_TRIANGLES, geo->primitiveSet(0)->primitiveType());
        // 16-bit indices: the 32-bit set of the result is no longer the drawable's.
        EXPECT_EQ(nullptr, dynamic_cast<const rvk::PrimitiveSetIndexedUInt*>(geo->primitiveSet(0)));
        // The corner order 2, 0, 1 is a rotation of 0, 1, 2, so the winding is kept and the normal
        // still points to +z.
        EXPECT_EQ((std::vector<Vec3f>(3, Vec3f(0, 0, 1))), ArrayValues(geo->normalArray()));
        EXPECT_EQ((std::vector<float>{5, 5, 5}), FirstTexCoords(*geo));
    }
}

// Per-node values reach split vertices through their sources; the edge drawables, over the
// unsplit vertices, read them directly.
TEST(FeatureExtractionResultDrawables, PerNodeTextureCoordinatesFollowTheSources)
{
    auto res = SquareAndSegment(false);
    // The folded square: vertices 0 and 2 split, and the splitter renumbers by corner order.
    res->vertexArray->set(3, Vec3f(1, 1, 1));
    // Starting at vertex 2 separates split numbers from vertex numbers: the first split vertex
    // stems from vertex 2 and needs the value 12, whereas a lookup by its own number would give
    // 10.
    res->trianglesIndices = UInts({2, 0, 1, 0, 2, 3});
    SetScalars(res.get(), WQFEM_RESMAPPING_NODES, {10, 11, 12, 13, 14, 15});
    LinearMapper mapper;

    rvk::ref<rvk::DrawableGeo> surface = res->CreateSurfaceDrawable(&mapper, false);
    ASSERT_TRUE(surface.notNull());
    std::vector<float> expected;
    // Expected values are derived from the sources actually produced: source 3 gives 13. The test
    // therefore holds for other split orders too.
    for (unsigned int source : UIntValues(res->sourceNodeIndices))
        expected.push_back(10.0f + source);
    // Guards the comparison below, which would also succeed if both lists were empty.
    EXPECT_EQ(6u, expected.size());
    EXPECT_EQ(expected, FirstTexCoords(*surface));

    for (rvk::ref<rvk::DrawableGeo> edges : {res->CreateMeshEdgesDrawable(&mapper), res->CreateOutlineDrawable(&mapper)})
    {
        ASSERT_TRUE(edges.notNull());
        EXPECT_EQ(res->vertexArray.p(), edges->vertexArray());
        EXPECT_EQ((std::vector<float>{10, 11, 12, 13, 14, 15}), FirstTexCoords(*edges));
    }
}

// Per-primitive values list the triangles first: the segments of a mixed result take the
// values after them.
TEST(FeatureExtractionResultDrawables, TextureCoordinatesOfMixedResults)
{
    LinearMapper mapper;
    // Texture coordinates expected for the surface and for the lines of one result. Both drawables
    // span all split vertices, so both lists have the same length.
    struct Case
    {
        int iMapping;
        std::vector<double> values;
        std::vector<float> surface;
        std::vector<float> lines;
    };
    // With values {1, 2, 3} per element, the triangles take 1 and 2 and the segment takes the
    // value at index 2 + 0, which is 3. Vertices belonging to the other kind of primitive get -1.
    const Case cases[] = {
        {WQFEM_RESMAPPING_ELEMENTS, {1, 2, 3}, {1, 1, 1, 2, 2, 2, -1, -1}, {-1, -1, -1, -1, -1, -1, 3, 3}},
        {WQFEM_RESMAPPING_ELEMENT_NODES, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {WQFEM_RESMAPPING_NODES, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.iMapping);
        auto res = SquareAndSegment();
        SetScalars(res.get(), c.iMapping, c.values);
        rvk::ref<rvk::DrawableGeo> surface = res->CreateSurfaceDrawable(&mapper, false);
        // Built from the result that the surface drawable has already split, so the segment has to
        // be found through its renumbered indices.
        rvk::ref<rvk::DrawableGeo> lines = res->CreateLinesDrawable(&mapper, false);
        ASSERT_TRUE(surface.notNull() && lines.notNull());
        EXPECT_EQ(c.surface, FirstTexCoords(*surface));
        EXPECT_EQ(c.lines, FirstTexCoords(*lines));
        EXPECT_EQ(rvk::PT_LINES, lines->primitiveSet(0)->primitiveType());
        EXPECT_EQ(nullptr, lines->normalArray());

        // Per-primitive values have no value per unsplit vertex: the mesh edges come without.
        rvk::ref<rvk::DrawableGeo> edges = res->CreateMeshEdgesDrawable(&mapper);
        EXPECT_EQ(c.iMapping == WQFEM_RESMAPPING_NODES, edges->textureCoordArray() != nullptr);
    }
}

TEST(FeatureExtractionResultDrawables, WhatEachBuilderReturnsWithoutTriangles)
{
    LinearMapper mapper;
    auto segments = SquareAndSegment();
    segments->trianglesIndices = nullptr;
    segments->trianglesElementIndices = nullptr;
    SetScalars(segments.get(), WQFEM_RESMAPPING_NODES, {0, 1, 2, 3, 4, 5});
    EXPECT_TRUE(segments->CreateSurfaceDrawable(&mapper, false).isNull());
    // With no triangles, the edge and outline builders fall back to the segments, with the same
    // indices 4 and 5 that the lines drawable uses.
    for (rvk::ref<rvk::DrawableGeo> geo : {segments->CreateMeshEdgesGeometry(), segments->CreateOutlineGeometry(),
                                           segments->CreateLinesDrawable(&mapper, false)})
    {
        ASSERT_TRUE(geo.notNull());
        EXPECT_EQ((UIntList{4, 5}), SetIndices(*geo));
        EXPECT_EQ(segments->vertexArray.p(), geo->vertexArray());
    }
    // Per-node values fit the shared vertices as they are, so none of the builders above had a
    // reason to split.
    EXPECT_FALSE(segments->m_splittedNodes);

    // Segments per element split into their own ends, and their edges take the segment values.
    auto perElement = SquareAndSegment();
    perElement->trianglesIndices = nullptr;
    SetScalars(perElement.get(), WQFEM_RESMAPPING_ELEMENTS, {4});
    ASSERT_TRUE(perElement->CreateLinesDrawable(&mapper, false).notNull());
    // Requested after the lines drawable, hence on split vertices: the segment is 0, 1 here and
    // not 4, 5. With no triangles before it, the segment's value is the first one.
    rvk::ref<rvk::DrawableGeo> edges = perElement->CreateMeshEdgesDrawable(&mapper);
    EXPECT_EQ((UIntList{0, 1}), SetIndices(*edges));
    EXPECT_EQ((std::vector<float>{4, 4}), FirstTexCoords(*edges));

    // Vertices and scalars alone give nothing to draw. The builders then return null and not an
    // empty drawable, so callers have to test for it.
    WQFeatureExtractionResult nothing;
    nothing.vertexArray = Vertices({{0, 0, 0}});
    SetScalars(&nothing, WQFEM_RESMAPPING_NODES, {1});
    EXPECT_TRUE(nothing.CreateSurfaceDrawable(&mapper, true).isNull());
    EXPECT_TRUE(nothing.CreateLinesDrawable(&mapper, true).isNull());
    EXPECT_TRUE(nothing.CreateMeshEdgesGeometry().isNull());
    EXPECT_TRUE(nothing.CreateOutlineGeometry().isNull());
    EXPECT_TRUE(nothing.CreateMeshEdgesDrawable(&mapper).isNull());
    EXPECT_TRUE(nothing.CreateOutlineDrawable(&mapper).isNull());
}

TEST(FeatureExtractionResultDrawables, MeshEdgesAndOutline)
{
    // The expected edges are index pairs on the unsplit vertices. The segment 4-5 appears in none
    // of them: once a result has triangles, its edges come from those alone.
    struct Case
    {
        const char* name;
        bool bElements;
        bool bFolded;
        bool bOutline;
        UIntList edges;
    };
    const Case cases[] = {
        // One element's polygon: its four sides, not the diagonal of its triangulation.
        {"edges by element", true, false, false, {0, 1, 1, 2, 2, 3, 3, 0}},
        {"every edge", false, false, false, {0, 1, 0, 2, 0, 3, 1, 2, 2, 3}},
        {"outline of a flat square", false, false, true, {0, 1, 1, 2, 2, 3, 3, 0}},
        // Folded at a right angle, the diagonal is a crease.
        {"outline with a crease", false, true, true, {0, 1, 1, 2, 2, 0, 2, 3, 3, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto res = SquareAndSegment();
        // Without element indices nothing tells that both triangles belong to one polygon, so the
        // diagonal 0-2 counts as a mesh edge.
        if (!c.bElements)
            res->trianglesElementIndices = nullptr;
        if (c.bFolded)
            res->vertexArray->set(3, Vec3f(1, 1, 1));
        // Both before and after a split, over the unsplit vertices.
        for (bool bSplit : {false, true})
        {
            // In the folded case the split renumbers the triangles to 0 to 5, yet the expected
            // edges stay within 0 to 3. The builders therefore have to work from the unsplit
            // triangles.
            if (bSplit)
                res->SplitNodes();
            rvk::ref<rvk::DrawableGeo> geo = c.bOutline ? res->CreateOutlineGeometry() : res->CreateMeshEdgesGeometry();
            ASSERT_TRUE(geo.notNull());
            EXPECT_EQ(res->vertexArray.p(), geo->vertexArray());
            EXPECT_EQ(rvk::PT_LINES, geo->primitiveSet(0)->primitiveType());
            // Compare as undirected edges in any order.
            std::vector<std::pair<unsigned int, unsigned int>> got;
            std::vector<std::pair<unsigned int, unsigned int>> want;
            const UIntList indices = SetIndices(*geo);
            for (size_t i = 0; i + 1 < indices.size(); i += 2)
                got.emplace_back(std::min(indices[i], indices[i + 1]), std::max(indices[i], indices[i + 1]));
            for (size_t i = 0; i + 1 < c.edges.size(); i += 2)
                want.emplace_back(std::min(c.edges[i], c.edges[i + 1]), std::max(c.edges[i], c.edges[i + 1]));
            // Sorting keeps duplicates, so an edge emitted once for each of its two triangles
            // would still fail the comparison.
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(want, got);
        }
    }
}

TEST(FeatureExtractionResultDrawables, TextureCoordinatesNeedMapperAndScalars)
{
    LinearMapper mapper;
    auto noScalars = SquareAndSegment();
    auto withScalars = SquareAndSegment();
    SetScalars(withScalars.get(), WQFEM_RESMAPPING_NODES, {1, 2, 3, 4, 5, 6});
    // A missing mapper or missing scalars is no error for the builders: the drawable is still
    // made, only without texture coordinates.
    EXPECT_EQ(nullptr, noScalars->CreateSurfaceDrawable(&mapper, false)->textureCoordArray());
    EXPECT_EQ(nullptr, noScalars->CreateLinesDrawable(&mapper, false)->textureCoordArray());
    EXPECT_EQ(nullptr, noScalars->CreateOutlineDrawable(&mapper)->textureCoordArray());
    EXPECT_EQ(nullptr, withScalars->CreateSurfaceDrawable(nullptr, false)->textureCoordArray());
    EXPECT_EQ(nullptr, withScalars->CreateLinesDrawable(nullptr, false)->textureCoordArray());
    EXPECT_EQ(nullptr, withScalars->CreateMeshEdgesDrawable(nullptr)->textureCoordArray());

    // Splits the result with per-node values into six vertices. The direct calls below reuse this
    // drawable while the mapping and the values are changed underneath it.
    rvk::ref<rvk::DrawableGeo> geo = withScalars->CreateSurfaceDrawable(&mapper, false);
    EXPECT_RVK_ASSERT(withScalars->ComputeTextureCoords(nullptr, geo.p()), "pScalarMapper");
    withScalars->pDataScl->SetResultMapping(99);
    EXPECT_NE(std::string::npos,
              failureText([&] { withScalars->ComputeTextureCoords(&mapper, geo.p()); })
                  .find("Cut/iso: Unsupported result mapping"));
    // Per-corner values need one value per split vertex.
    withScalars->pDataScl->SetResultMapping(WQFEM_RESMAPPING_ELEMENT_NODES);
    // The nodes are split, so it is the count that fails: three values against six split vertices.
    withScalars->pDataScl->SetResults(new WQRealArray(MakeReals({1, 2, 3})));
    EXPECT_RVK_ASSERT(withScalars->ComputeTextureCoords(&mapper, geo.p()),
                      "m_splittedNodes && (WQint)vertexCount == resultArray->GetNumItems()");
}

TEST(FeatureExtractionResultDrawables, DrawablesOutliveTheResult)
{
    auto res = SquareAndSegment();
    rvk::ref<rvk::DrawableGeo> surface = res->CreateSurfaceDrawable(nullptr, false);
    rvk::ref<rvk::DrawableGeo> edges = res->CreateMeshEdgesGeometry();
    // Destroys the result while both drawables are still held; they must own a share of the arrays
    // they read.
    res.reset();
    // The square's four vertices and the segment's own two ends.
    EXPECT_EQ(6u, surface->vertexCount());
    EXPECT_EQ(2u, surface->triangleCount());
    // Four sides, because the fixture's element indices leave out the diagonal; all triangle edges
    // would make five.
    EXPECT_EQ(4u, edges->faceCount());
}

}  // namespace
