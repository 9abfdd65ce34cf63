/*
 * Pins down the vertex and index layout that the shape functions write into a builder: patches,
 * boxes, discs, spheres, cylinders, cones and the arrow put together from such parts. Positions
 * are compared with a small tolerance where sines and cosines are involved, indices exactly. The
 * places checked most closely are the last slice, which has to join the first again, and the
 * offset for vertices that are already in the builder. Calls with counts too small for a surface
 * are expected to assert.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AssertCapture.h"
#include "GeometryTestSupport.h"
#include "rvkArray.h"
#include "rvkArrowGenerator.h"
#include "rvkGeometryBuilderTriangles.h"
#include "rvkGeometryUtils.h"

namespace {

using rvk::Array;
using rvk::ArrowGenerator;
using rvk::GeometryBuilderTriangles;
using rvk::GeometryUtils;
using rvk::Vec3f;

void expectVerticesNear(const std::vector<Vec3f>& expected, const GeometryBuilderTriangles& b, const char* what)
{
    const std::vector<Vec3f> actual = toVector(*b.vertices());
    // The loop indexes both lists, so a different length has to end the helper here. It returns to
    // the calling test, which carries on.
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(expected[i].x(), actual[i].x(), 1e-6) << what << " vertex " << i;
        EXPECT_NEAR(expected[i].y(), actual[i].y(), 1e-6) << what << " vertex " << i;
        EXPECT_NEAR(expected[i].z(), actual[i].z(), 1e-6) << what << " vertex " << i;
    }
}

// Builder that already holds a few vertices, so generated indices must start after them.
GeometryBuilderTriangles* builderWithVertices(uint32_t count)
{
    // Created on the heap because the callers put the result straight into an rvk::ref, which then
    // owns it.
    GeometryBuilderTriangles* b = new GeometryBuilderTriangles;
    Array<Vec3f> v(count);
    v.setAll(Vec3f(9, 9, 9));
    b->addVertices(v);
    return b;
}

TEST(ShapeGeneratorsTest, PatchAndBoxes)
{
    GeometryBuilderTriangles patch;
    // The two counts are cells, not points: one by one cell needs 2 * 2 vertices, written along
    // the first axis before stepping along the second.
    GeometryUtils::createPatch(Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0), 1, 1, &patch);
    expectVerticesNear({Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0), Vec3f(1, 1, 0)}, patch, "patch");
    EXPECT_EQ((UIntList{2, 0, 1, 2, 1, 3}), toVector(*patch.triangles()));

    GeometryBuilderTriangles patch2;
    GeometryUtils::createPatch(Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0), 2, 1, &patch2);
    // With two cells there are three points per row, so the second row starts at 3 and the first
    // cell is 3, 0, 1, 4.
    EXPECT_EQ((UIntList{3, 0, 1, 3, 1, 4, 4, 1, 2, 4, 2, 5}), toVector(*patch2.triangles()));
    EXPECT_RVK_ASSERT(GeometryUtils::createPatch(Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0), 0, 1, &patch2),
                      "uCellCount > 0");
    EXPECT_RVK_ASSERT(GeometryUtils::createPatch(Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0), 1, 0, &patch2),
                      "vCellCount > 0");

    GeometryBuilderTriangles box;
    GeometryUtils::createBox(Vec3f(0, 0, 0), Vec3f(1, 1, 1), &box);
    // c0 to c3 go round the lower face and c4 to c7 lie above them in the same order. Each corner
    // appears three times in the list below, once per adjoining face, which makes 24 vertices.
    const Vec3f c0(0, 0, 0), c1(1, 0, 0), c2(1, 1, 0), c3(0, 1, 0), c4(0, 0, 1), c5(1, 0, 1), c6(1, 1, 1), c7(0, 1, 1);
    const std::vector<Vec3f> boxVertices = {c0, c3, c2, c1, c4, c5, c6, c7, c4, c0, c1, c5,
                                            c5, c1, c2, c6, c6, c2, c3, c7, c7, c3, c0, c4};
    EXPECT_EQ(boxVertices, toVector(*box.vertices()));
    UIntList boxTriangles;
    for (unsigned int f = 0; f < 6; ++f)
    {
        // Faces share no vertices, so face f uses 4f to 4f + 3; face 1 gives 4, 5, 6, 4, 6, 7.
        for (unsigned int k : {0u, 1u, 2u, 0u, 2u, 3u}) boxTriangles.push_back(4 * f + k);
    }
    EXPECT_EQ(boxTriangles, toVector(*box.triangles()));

    GeometryBuilderTriangles centred;
    // The three numbers are full extents around the centre: 1 minus 1, 2 and 3 gives (0, -1, -2).
    // Entries 0 and 6 are the opposite corners c0 and c6.
    GeometryUtils::createBox(Vec3f(1, 1, 1), 2, 4, 6, &centred);
    const std::vector<Vec3f> centredVertices = toVector(*centred.vertices());
    EXPECT_EQ(Vec3f(0, -1, -2), centredVertices[0]);
    EXPECT_EQ(Vec3f(2, 3, 4), centredVertices[6]);

    // Eight free corners take the roles c0..c7 as given.
    GeometryBuilderTriangles corners;
    std::vector<Vec3f> p;
    // The points form no real box. They are just all different, so that a swapped corner cannot go
    // unnoticed.
    for (int i = 0; i < 8; ++i) p.push_back(Vec3f(float(i), float(10 * i), 0));
    GeometryUtils::createBox(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], &corners);
    const std::vector<Vec3f> cornerVertices = toVector(*corners.vertices());
    ASSERT_EQ(24u, cornerVertices.size());
    const int roles[24] = {0, 3, 2, 1, 4, 5, 6, 7, 4, 0, 1, 5, 5, 1, 2, 6, 6, 2, 3, 7, 7, 3, 0, 4};
    for (int i = 0; i < 24; ++i) EXPECT_EQ(p[roles[i]], cornerVertices[i]) << i;
}

TEST(ShapeGeneratorsTest, DiscAnnulusAndRings)
{
    GeometryBuilderTriangles disc;
    GeometryUtils::createDisc(2.0, 4, &disc);
    // The centre comes first, then the ring from +y towards -x. The triangles run round it the
    // other way, 0, 1, 4 first, so the disc faces -z.
    expectVerticesNear({Vec3f(0, 0, 0), Vec3f(0, 2, 0), Vec3f(-2, 0, 0), Vec3f(0, -2, 0), Vec3f(2, 0, 0)}, disc, "disc");
    EXPECT_EQ((UIntList{0, 1, 4, 0, 4, 3, 0, 3, 2, 0, 2, 1}), toVector(*disc.triangles()));
    EXPECT_RVK_ASSERT(GeometryUtils::createDisc(2.0, 3, &disc), "numSlices >= 4");
    // A null builder is refused as well, with slice counts that would be fine.
    EXPECT_RVK_ASSERT(GeometryUtils::createDisc(2.0, 4, nullptr), "builder");

    rvk::ref<GeometryBuilderTriangles> offset = builderWithVertices(3);
    GeometryUtils::createDisc(1.0, 4, offset.p());
    // The same pattern as above with 3 added to every index, the count of vertices present before.
    EXPECT_EQ((UIntList{3, 4, 7, 3, 7, 6, 3, 6, 5, 3, 5, 4}), toVector(*offset->triangles()));

    GeometryBuilderTriangles annulus;
    GeometryUtils::createAnnulus(2.0, 1.0, 4, &annulus);
    expectVerticesNear({Vec3f(0, 1, 0), Vec3f(0, 2, 0), Vec3f(-1, 0, 0), Vec3f(-2, 0, 0), Vec3f(0, -1, 0),
                        Vec3f(0, -2, 0), Vec3f(1, 0, 0), Vec3f(2, 0, 0)},
                       annulus, "annulus");
    // Vertices come in pairs, inner then outer, so slice i starts at 2i. The last slice closes the
    // ring by returning to 0 and 1: 0, 1, 7 and 0, 7, 6.
    EXPECT_EQ((UIntList{0, 3, 1, 2, 3, 0, 2, 5, 3, 4, 5, 2, 4, 7, 5, 6, 7, 4, 0, 1, 7, 0, 7, 6}),
              toVector(*annulus.triangles()));
    EXPECT_RVK_ASSERT(GeometryUtils::createAnnulus(2.0, 1.0, 3, &annulus), "numSlices >= 4");

    GeometryBuilderTriangles rings;
    // Two rings split the radius of 2 into 1 and 2, giving 1 + 2 * 4 vertices. The inner part is a
    // fan like the disc's; the outer part is a band of two triangles per sector that wraps from 8
    // to 5 and from 4 to 1.
    GeometryUtils::createDiscWithRings(2.0, 4, 2, &rings);
    expectVerticesNear({Vec3f(0, 0, 0), Vec3f(0, 1, 0), Vec3f(-1, 0, 0), Vec3f(0, -1, 0), Vec3f(1, 0, 0),
                        Vec3f(0, 2, 0), Vec3f(-2, 0, 0), Vec3f(0, -2, 0), Vec3f(2, 0, 0)},
                       rings, "rings");
    EXPECT_EQ((UIntList{0, 1, 4, 0, 4, 3, 0, 3, 2, 0, 2, 1,
                        1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1}),
              toVector(*rings.triangles()));
    EXPECT_RVK_ASSERT(GeometryUtils::createDiscWithRings(2.0, 3, 2, &rings), "numSectors >= 4");
    EXPECT_RVK_ASSERT(GeometryUtils::createDiscWithRings(2.0, 4, 0, &rings), "numRings >= 1");
}

TEST(ShapeGeneratorsTest, SphereFansAndStrips)
{
    rvk::ref<GeometryBuilderTriangles> two = builderWithVertices(2);
    // Two stacks leave a single ring between the poles, so there are 1 + 4 + 1 new vertices,
    // numbered from 2. The lower fan goes round the ring backwards, because seen from the other
    // pole that keeps the surface facing outwards.
    GeometryUtils::createSphere(1.0, 4, 2, two.p());
    std::vector<Vec3f> expected = {Vec3f(9, 9, 9), Vec3f(9, 9, 9), Vec3f(0, 0, 1), Vec3f(0, 1, 0), Vec3f(-1, 0, 0),
                                   Vec3f(0, -1, 0), Vec3f(1, 0, 0), Vec3f(0, 0, -1)};
    expectVerticesNear(expected, *two, "sphere 4x2");
    EXPECT_EQ((UIntList{2, 3, 4, 2, 4, 5, 2, 5, 6, 2, 6, 3,
                        7, 6, 5, 7, 5, 4, 7, 4, 3, 7, 3, 6}),
              toVector(*two->triangles()));

    GeometryBuilderTriangles three;
    GeometryUtils::createSphere(1.0, 4, 3, &three);
    // Three stacks have two rings: 2 + 2 * 4 = 10. Fans cover the poles and a band joins ring 1-4
    // to ring 5-8.
    EXPECT_EQ(10u, three.vertexCount());
    EXPECT_EQ((UIntList{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1,
                        1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1,
                        9, 8, 7, 9, 7, 6, 9, 6, 5, 9, 5, 8}),
              toVector(*three.triangles()));
    const std::vector<Vec3f> v = toVector(*three.vertices());
    // The stacks divide the half turn from pole to pole evenly. The first ring is at 60 degrees,
    // with radius sin 60 and height cos 60 = 0.5.
    EXPECT_NEAR(std::sin(M_PI / 3), v[1].y(), 1e-6);
    EXPECT_NEAR(0.5, v[1].z(), 1e-6);
    EXPECT_NEAR(-0.5, v[5].z(), 1e-6);

    // Counts that give no surface are refused before anything is added.
    EXPECT_RVK_ASSERT(GeometryUtils::createSphere(1.0, 2, 3, &three), "numSlices >= 3");
    EXPECT_RVK_ASSERT(GeometryUtils::createSphere(1.0, 4, 1, &three), "numStacks >= 2");
    EXPECT_RVK_ASSERT(GeometryUtils::createCylinder(1, 1, 1, 0, 0, 0, true, false, false, 1, &three), "numSlices >= 3");
    EXPECT_RVK_ASSERT(GeometryUtils::createCylinder(1, 1, 1, 0, 0, 8, true, false, false, 0, &three), "numPolysZDir >= 1");
    EXPECT_RVK_ASSERT(GeometryUtils::createFacetedCylinder(1, 1, 1, 0, 0, 8, true, false, false, 0, &three),
                      "numPolysZDir >= 1");
    EXPECT_RVK_ASSERT(GeometryUtils::createCone(1, 1, 2, true, false, true, &three), "numSlices >= 3");
    // Still the ten vertices of the sphere, so the refused calls left nothing behind.
    EXPECT_EQ(10u, three.vertexCount());
}

TEST(ShapeGeneratorsTest, CylinderSidesAndCaps)
{
    GeometryBuilderTriangles outward;
    GeometryUtils::createCylinder(1, 1, 2, 0, 0, 8, true, false, false, 1, &outward);
    // Two rings of 8 vertices, and 8 quads of 6 indices make 48. The first quad is 0, 1, 9, 8; the
    // last one goes from 7 back to 0.
    EXPECT_EQ(16u, outward.vertexCount());
    const UIntList out = toVector(*outward.triangles());
    ASSERT_EQ(48u, out.size());
    EXPECT_EQ((UIntList{0, 1, 9, 0, 9, 8}), UIntList(out.begin(), out.begin() + 6));
    EXPECT_EQ((UIntList{7, 0, 8, 7, 8, 15}), UIntList(out.end() - 6, out.end()));

    GeometryBuilderTriangles inward;
    GeometryUtils::createCylinder(1, 1, 2, 0, 0, 8, false, false, false, 1, &inward);
    const UIntList in = toVector(*inward.triangles());
    // Facing inwards swaps the two ends of each side quad, 1, 0, 8, 9, and leaves the vertices
    // alone.
    EXPECT_EQ((UIntList{1, 0, 8, 1, 8, 9}), UIntList(in.begin(), in.begin() + 6));
    EXPECT_EQ((UIntList{0, 7, 15, 0, 15, 8}), UIntList(in.end() - 6, in.end()));

    // Two levels, a narrower top shifted by (1, 0.5): the middle ring is halfway.
    GeometryBuilderTriangles oblique;
    GeometryUtils::createCylinder(2, 1, 4, 1, 0.5f, 4, true, false, false, 2, &oblique);
    const std::vector<Vec3f> ov = toVector(*oblique.vertices());
    // Two levels need three rings of four. Halfway up, the radius is 1.5, the shift (0.5, 0.25)
    // and the height 2, so vertex 4 is at (0.5, 1.75, 2). Vertex 8, on top, has y = 0.5 + 1.
    ASSERT_EQ(12u, ov.size());
    EXPECT_NEAR(0.5, ov[4].x(), 1e-6);
    EXPECT_NEAR(0.25 + 1.5, ov[4].y(), 1e-6);
    EXPECT_NEAR(2.0, ov[4].z(), 1e-6);
    EXPECT_NEAR(1.0, ov[8].x(), 1e-6);
    EXPECT_NEAR(1.5, ov[8].y(), 1e-6);

    GeometryBuilderTriangles capped;
    GeometryUtils::createCylinder(1, 0.5f, 2, 1, 0, 8, true, true, true, 1, &capped);
    const std::vector<Vec3f> cv = toVector(*capped.vertices());
    // 16 side vertices, then 9 for the bottom cap from index 16 and 9 for the top cap from index
    // 25. The caps have their own rims and do not reuse the side's rings.
    ASSERT_EQ(34u, cv.size());
    for (size_t i = 16; i < 25; ++i) EXPECT_EQ(0.0f, cv[i].z()) << i;
    // The top cap is turned over (its slice 0 on -y) and lifted onto the shifted top ring.
    EXPECT_NEAR(1.0, cv[25].x(), 1e-6);
    EXPECT_NEAR(0.0, cv[25].y(), 1e-6);
    for (size_t i = 25; i < 34; ++i) EXPECT_NEAR(2.0, cv[i].z(), 1e-6) << i;
    EXPECT_NEAR(-0.5, cv[26].y(), 1e-6);
    const UIntList ct = toVector(*capped.triangles());
    // The top cap is added last, and its 8 triangles fill the final 24 indices. The first one is
    // centre, first rim vertex, last rim vertex, as in the plain disc.
    EXPECT_EQ((UIntList{25, 26, 33}), UIntList(ct.end() - 24, ct.end() - 21));

    GeometryBuilderTriangles faceted;
    GeometryUtils::createFacetedCylinder(1, 1, 2, 0, 0, 8, true, false, false, 1, &faceted);
    // Four vertices per slice and none shared, 8 * 4, so neighbouring facets can keep separate
    // normals.
    EXPECT_EQ(32u, faceted.vertexCount());
    const std::vector<Vec3f> fv = toVector(*faceted.vertices());
    EXPECT_NEAR(0.0, fv[0].x(), 1e-6);
    EXPECT_NEAR(1.0, fv[0].y(), 1e-6);
    EXPECT_NEAR(-std::sqrt(0.5), fv[1].x(), 1e-6);
    EXPECT_NEAR(2.0, fv[2].z(), 1e-6);
    EXPECT_NEAR(2.0, fv[3].z(), 1e-6);
    EXPECT_NEAR(0.0, fv[3].x(), 1e-6);
    EXPECT_NEAR(0.0, fv[29].x(), 1e-5);  // the last slice's far edge closes at 2π
    EXPECT_NEAR(1.0, fv[29].y(), 1e-6);
    const UIntList ft = toVector(*faceted.triangles());
    EXPECT_EQ((UIntList{0, 1, 2, 0, 2, 3, 4, 5, 6}), UIntList(ft.begin(), ft.begin() + 9));

    GeometryBuilderTriangles facetedIn;
    GeometryUtils::createFacetedCylinder(1, 1, 2, 0, 0, 8, false, true, true, 1, &facetedIn);
    // 32 side vertices plus two caps of 9.
    EXPECT_EQ(50u, facetedIn.vertexCount());
    EXPECT_NEAR(2.0, toVector(*facetedIn.vertices())[1].z(), 1e-6);  // c3 follows c0 inwards
}

TEST(ShapeGeneratorsTest, ConeAndArrow)
{
    rvk::ref<GeometryBuilderTriangles> single = builderWithVertices(1);
    GeometryUtils::createCone(1, 2, 8, false, false, true, single.p());
    // One vertex was there, the ring takes 1 to 8 and a single shared tip is 9. Facing inwards
    // puts the second ring vertex first: 2, 1, 9.
    EXPECT_EQ(10u, single->vertexCount());
    const UIntList st = toVector(*single->triangles());
    ASSERT_EQ(24u, st.size());
    EXPECT_EQ((UIntList{2, 1, 9}), UIntList(st.begin(), st.begin() + 3));
    EXPECT_EQ((UIntList{1, 8, 9}), UIntList(st.end() - 3, st.end()));

    GeometryBuilderTriangles many;
    GeometryUtils::createCone(1, 2, 8, true, true, false, &many);
    // Without a shared tip each slice gets a top vertex of its own, 8 to 15 for the ring 0 to 7.
    // The bottom cap follows from 16 with its 9 vertices.
    EXPECT_EQ(16u + 9u, many.vertexCount());
    const UIntList mt = toVector(*many.triangles());
    EXPECT_EQ((UIntList{0, 1, 8}), UIntList(mt.begin(), mt.begin() + 3));
    EXPECT_EQ((UIntList{7, 0, 15}), UIntList(mt.begin() + 21, mt.begin() + 24));
    EXPECT_EQ((UIntList{16, 17, 24}), UIntList(mt.begin() + 24, mt.begin() + 27));

    GeometryBuilderTriangles arrow;
    ArrowGenerator().generate(&arrow);
    const std::vector<Vec3f> av = toVector(*arrow.vertices());
    // With 20 slices: 40 for the shaft's side, 21 for its foot, 21 for the head with one tip and
    // 21 for the head's base. The triangles add up as 120 + 60 + 60 + 60 = 300 indices.
    ASSERT_EQ(103u, av.size());
    EXPECT_EQ(300u, arrow.triangles()->size());
    EXPECT_NEAR(0.025, av[0].y(), 1e-7);
    EXPECT_EQ(0.0f, av[0].z());
    EXPECT_NEAR(0.75, av[20].z(), 1e-7);
    EXPECT_EQ(Vec3f(0, 0, 0), av[40]);      // shaft foot centre
    EXPECT_NEAR(0.085, av[61].y(), 1e-7);   // head base ring
    EXPECT_NEAR(0.75, av[61].z(), 1e-7);
    EXPECT_NEAR(1.0, av[81].z(), 1e-7);     // tip
    EXPECT_NEAR(0.75, av[82].z(), 1e-7);    // head base cap centre
    const UIntList at = toVector(*arrow.triangles());
    // The shaft's side and foot take 180 indices, so the head starts here with its first two ring
    // vertices and the tip.
    EXPECT_EQ((UIntList{61, 62, 81}), UIntList(at.begin() + 180, at.begin() + 183));

    ArrowGenerator thin;
    // Three slices are enough for a cylinder's side but not for a disc, which asks for four, so
    // the arrow stops part way through.
    thin.setNumSlices(3);
    thin.setShaftRelativeRadius(0.1f);
    GeometryBuilderTriangles failed;
    EXPECT_RVK_ASSERT(thin.generate(&failed), "numSlices >= 4");
    EXPECT_EQ(6u, failed.vertexCount());  // the shaft's side was added before the cap failed
    // Two rings of 3 vertices and three quads of 6 indices; nothing is rolled back.
    EXPECT_EQ(18u, failed.triangles()->size());
    EXPECT_NEAR(0.1, toVector(*failed.vertices())[0].y(), 1e-7);
}

}  // namespace
