/*
 * Checks the vector glyphs of an extraction result, ray picking on it, and the probing of values
 * at a point. Vector tests go through one helper that builds the drawable, then compare lengths,
 * anchors and colours. Picking sends downward rays at a drawable or straight at the triangles and
 * reads the pick item that comes back. Probing finds the triangle under a point and interpolates
 * with the weights that the result mapping calls for. Several tests repeat a check before and
 * after SplitNodes, as the answers must not depend on the split.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AssertCapture.h"
#include "FeatureExtractionTestSupport.h"
#include "WQOSelection.h"
#include "rvkArrowGenerator.h"
#include "rvkDrawableGeo.h"
#include "rvkDrawableVectors.h"
#include "rvkGeometryBuilderTriangles.h"
#include "rvkHitDetail.h"
#include "rvkRay.h"

namespace {

using namespace fertest;
using Vec3f = rvk::Vector3<float>;
using Vec3d = rvk::Vector3<double>;

// Fixes the arrow proportions and leaves the ranges to the tests. A range whose minimum exceeds
// its maximum is switched off, so the frequent arguments 1, 1, 0, 1, 0 mean scale 1 with neither
// clamping nor a visibility limit.
rvk::ref<rvk::DrawableVectors> Glyphs(WQFeatureExtractionResult* pRes, double scale, double minClamp, double maxClamp,
                                      double minVisible, double maxVisible, const rvk::ScalarMapper* pMapper = nullptr)
{
    return pRes->CreateVectorsDrawable(pMapper, scale, minClamp, maxClamp, minVisible, maxVisible, 0.1, 0.2, 0.3);
}

TEST(FeatureExtractionResultVectors, LengthRangesAndScale)
{
    // One vector and the glyph it must become. Visibility and clamping look at the unscaled
    // length, and the scale is applied last.
    struct Case
    {
        const char* name;
        double scale, minClamp, maxClamp, minVisible, maxVisible;
        WQVector vector;
        Vec3f glyph;
    };
    // Length 0.5 is hidden by the range 1 to 2, although scaled by 2 it would be 1 and pass.
    // Length 1.5 is visible and becomes 3. Length 3 is clamped to 2 and then scaled by 10 to 20.
    const Case cases[] = {
        {"below visible", 2, 1, 0, 1, 2, {0, 0.5, 0}, {0, 0, 0}},
        {"above visible", 2, 1, 0, 1, 2, {3, 0, 0}, {0, 0, 0}},
        {"visible", 2, 1, 0, 1, 2, {0, 0, 1.5}, {0, 0, 3}},
        {"clamped down", 10, 1, 2, 1, 0, {0, 0, 3}, {0, 0, 20}},
        {"clamped up", 10, 1, 2, 1, 0, {0, 0, 0.5}, {0, 0, 10}},
        // No direction to stretch: the glyph shrinks to its anchor, no division by zero.
        {"zero clamped", 10, 1, 2, 1, 0, {0, 0, 0}, {0, 0, 0}},
        {"zero visible", 10, 1, 0, 0, 2, {0, 0, 0}, {0, 0, 0}},
        {"ranges inactive", 10, 2, 1, 2, 1, {0, 0, 3}, {0, 0, 30}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WQFeatureExtractionResult res;
        res.vertexArray = Vertices({{1, 2, 3}});
        SetVectors(&res, WQFEM_RESMAPPING_NODES, {c.vector});
        rvk::ref<rvk::DrawableVectors> drawable = Glyphs(&res, c.scale, c.minClamp, c.maxClamp, c.minVisible, c.maxVisible);
        ASSERT_TRUE(drawable.notNull());
        EXPECT_EQ(std::vector<Vec3f>{c.glyph}, ArrayValues(drawable->vectorArray()));
        EXPECT_EQ(res.vertexArray.p(), drawable->vertexArray());
        rvk::Matrix4<float> m;
        // The matrix is where a zero-length glyph would show up as infinite or NaN entries, since
        // its direction cannot be normalized.
        drawable->vectorMatrix(0, &m);
        for (int i = 0; i < 16; i++)
            EXPECT_TRUE(std::isfinite(m.ptr()[i]));
        // A glyph shrunk to its anchor is not hit; the others are, on their head.
        rvk::Ray ray;
        // Runs parallel to the arrow's axis, 0.01 beside it, and starts above the highest tip at z
        // = 33.
        ray.setOrigin(Vec3d(1.01, 2, 100));
        ray.setDirection(Vec3d(0, 0, -1));
        Vec3d hit(0, 0, 0);
        rvk::ref<rvk::HitDetail> detail;
        drawable->setRayIntersectionEnabled(true);
        const bool bHit = drawable->rayIntersectCreateDetail(ray, &hit, &detail);
        // The glyphs that keep a length in these cases all point to +z, so a positive z separates
        // them from the shrunken ones.
        EXPECT_EQ(c.glyph.z() > 0, bHit);
        if (bHit)
        {
            // The tip is at the anchor height 3 plus the glyph length. The tolerance of a tenth of
            // that length is shorter than the head, which takes up 0.3 of it, so a hit further
            // down the shaft would fail.
            EXPECT_NEAR(3.0 + c.glyph.z(), hit.z(), 0.1 * c.glyph.z());
        }
    }
}

// Vectors per element or per corner are anchored on their primitives, never looked up by vertex.
TEST(FeatureExtractionResultVectors, AnchorsByMapping)
{
    // The anchor positions expected for each mapping, in the order in which the vectors are
    // stored: triangles first, then segments.
    struct Case
    {
        int iMapping;
        int numVectors;
        std::vector<Vec3f> anchors;
    };
    // Per element, the anchors are the centroids (2/3, 1/3, 0) and (1/3, 2/3, 0) and the segment's
    // midpoint (2, 0.5, 0). The comparison is exact, so the centroids are written as float sums
    // and not as rounded decimals.
    const Case cases[] = {
        {WQFEM_RESMAPPING_ELEMENTS, 3,
         {(Vec3f(0, 0, 0) + Vec3f(1, 0, 0) + Vec3f(1, 1, 0)) / 3.0f,
          (Vec3f(0, 0, 0) + Vec3f(1, 1, 0) + Vec3f(0, 1, 0)) / 3.0f, {2, 0.5f, 0}}},
        {WQFEM_RESMAPPING_ELEMENT_NODES, 8,
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}}},
        {WQFEM_RESMAPPING_NODES, 6, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.iMapping);
        for (bool bSplit : {false, true})
        {
            auto res = SquareAndSegment();
            // Per-corner scalars make the split produce eight vertices. Six per-node vectors must
            // still be anchored on the six unsplit vertices afterwards.
            SetScalars(res.get(), WQFEM_RESMAPPING_ELEMENT_NODES, std::vector<double>(8, 1.0));
            if (bSplit)
                res->SplitNodes();
            SetVectors(res.get(), c.iMapping, std::vector<WQVector>(c.numVectors, WQVector(0, 0, 1)));
            rvk::ref<rvk::DrawableVectors> drawable = Glyphs(res.get(), 1, 1, 0, 1, 0);
            EXPECT_EQ(c.anchors, ArrayValues(drawable->vertexArray()));
            EXPECT_EQ(static_cast<size_t>(c.numVectors), drawable->vectorCount());
        }
    }

    // A count that does not fit the primitives is refused, not read past the anchors.
    auto res = SquareAndSegment();
    // Six vectors would fit the six vertices, but the element mapping needs 2 triangles + 1
    // segment = 3.
    SetVectors(res.get(), WQFEM_RESMAPPING_ELEMENTS, std::vector<WQVector>(6, WQVector(0, 0, 1)));
    EXPECT_RVK_ASSERT(Glyphs(res.get(), 1, 1, 0, 1, 0), "vecRes->size() == numTris + numLines");
    res->pDataVec->SetResultMapping(WQFEM_RESMAPPING_NODES);
    res->pDataVec->SetVectors(new WQVectorArray);
    // A single vector against six vertices. The mapping was changed first, so the per-node check
    // is the one that fires.
    res->pDataVec->GetVectors()->Append(WQVector(1, 0, 0));
    EXPECT_RVK_ASSERT(Glyphs(res.get(), 1, 1, 0, 1, 0), "vertexArray->size() == vecRes->size()");
    res->pDataVec->SetResultMapping(99);
    EXPECT_NE(std::string::npos, failureText([&] { Glyphs(res.get(), 1, 1, 0, 1, 0); }).find("Unsupported result mapping"));
}

TEST(FeatureExtractionResultVectors, ColoursAndGlyph)
{
    LinearMapper mapper;
    WQFeatureExtractionResult res;
    res.vertexArray = Vertices({{0, 0, 0}, {1, 0, 0}});
    // No vectors are set yet, and the builder answers with null instead of an empty drawable.
    EXPECT_TRUE(Glyphs(&res, 1, 1, 0, 1, 0, &mapper).isNull());
    SetVectors(&res, WQFEM_RESMAPPING_NODES, {WQVector(1, 0, 0), WQVector(0, 1, 0)});

    // Colours need both scalars and a mapper. With either one missing the glyphs are still built,
    // but without a colour array.
    EXPECT_EQ(nullptr, Glyphs(&res, 1, 1, 0, 1, 0, &mapper)->colorArray());
    // One value for two vectors, so the colour lookup has to stop at the end of the scalars and
    // not read past it.
    SetScalars(&res, WQFEM_RESMAPPING_NODES, {51});
    EXPECT_EQ(nullptr, Glyphs(&res, 1, 1, 0, 1, 0, nullptr)->colorArray());
    rvk::ref<rvk::DrawableVectors> drawable = Glyphs(&res, 1, 1, 0, 1, 0, &mapper);
    // The second vector has no value: the mapper gets the undefined value.
    EXPECT_EQ((std::vector<rvk::Color3f>{rvk::Color3f(rvk::Color3ub(51, 51, 255)), rvk::Color3f(0, 0, 1)}),
              ArrayValues(drawable->colorArray()));

    // The arrow of 20 slices with the given proportions.
    rvk::ArrowGenerator arrow;
    // These settings have to agree with the slice count of the builder and with the 0.1, 0.2 and
    // 0.3 passed by Glyphs; otherwise the counts compared below differ.
    arrow.setNumSlices(20);
    arrow.setHeadRelativeLength(0.3f);
    arrow.setHeadRelativeRadius(0.2f);
    arrow.setShaftRelativeRadius(0.1f);
    rvk::GeometryBuilderTriangles builder;
    arrow.generate(&builder);
    // The drawable reports totals over its glyphs, here two arrows, one for each vector.
    EXPECT_EQ(2 * builder.vertexCount(), drawable->vertexCount());
    EXPECT_EQ(2 * builder.triangles()->size() / 3, drawable->triangleCount());
}

// Returns a counted reference, so a temporary passed as *RayDown(...) lives until the end of the
// full expression and thus through the pick call. The pixel size is set to 0.1 units.
rvk::ref<rvk::Ray> RayDown(double x, double y, double z)
{
    rvk::ref<rvk::Ray> ray = new rvk::Ray;
    ray->setOrigin(Vec3d(x, y, z));
    ray->setDirection(Vec3d(0, 0, -1));
    rvk::RayPixelSizeInfo info;
    info.unitsPerPixel = 0.1;
    ray->setPixelSizeInfo(info);
    return ray;
}

std::unique_ptr<WQFeatureExtractionResult> PickableSquare()
{
    auto res = SquareAndSegment();
    // Distinct numbers show where each part of the key ends up in a pick item: 44 as the model, 11
    // as the geometry, and 22 paired with the part index 3.
    res->partKey = WQPartRef(-1, 44, 11, 22);
    res->partIndex = 3;
    return res;
}

TEST(FeatureExtractionResultPicking, PickItemsInSceneCoordinates)
{
    // One ray and the pick item it must give. bDrawable chooses between picking a drawable and
    // picking the result's own triangles; both have to agree.
    struct Case
    {
        const char* name;
        bool bDrawable;
        bool bLines;
        bool bTranslated;
        Vec3d origin;
        // The primitive's index within the result plus the start index 5 passed to the pick. The
        // point (0.25, 0.75) lies above the diagonal and hits triangle 1, giving 6; (0.75, 0.25)
        // hits triangle 0, giving 5.
        int iPolygon;
        int iElement;
        WQVector point;
    };
    const Case cases[] = {
        {"surface", true, false, false, {0.25, 0.75, 4}, 1 + 5, 7, {0.25, 0.75, 0}},
        {"surface moved up", true, false, true, {0.75, 0.25, 14}, 0 + 5, 7, {0.75, 0.25, 10}},
        // A segment's element comes from the segments, though the result has triangles.
        {"lines", true, true, false, {2, 0.5, 4}, 0 + 5, 9, {2, 0.5, 0}},
        {"triangles", false, false, false, {0.25, 0.75, 4}, 1 + 5, 7, {0.25, 0.75, 0}},
        {"triangles moved up", false, false, true, {0.75, 0.25, 14}, 0 + 5, 7, {0.75, 0.25, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto res = PickableSquare();
        // Only the placement changes, not the vertices. The ray starts in scene coordinates at z =
        // 14, meets the moved square at z = 10 and so still measures a distance of 4.
        if (c.bTranslated)
            res->transformation = rvk::Matrix4<double>::fromTranslation(Vec3d(0, 0, 10));
        rvk::ref<rvk::DrawableGeo> geo =
            c.bLines ? res->CreateLinesDrawable(nullptr, false) : res->CreateSurfaceDrawable(nullptr, false);
        WQPickResult picks;
        rvk::ref<rvk::Ray> ray = RayDown(c.origin.x(), c.origin.y(), c.origin.z());
        const bool bHit = c.bDrawable ? res->PickDrawable(geo.p(), *ray, &picks, WQ_ITEM_INTERSECTION, 5)
                                      : res->PickTriangles(*ray, &picks, WQ_ITEM_INTERSECTION, 5);
        ASSERT_TRUE(bHit);
        ASSERT_EQ(1, picks.GetNumItems());
        const WQPickItem& item = *picks.GetItem(0);
        EXPECT_EQ(WQ_ITEM_INTERSECTION, item.m_partType);
        EXPECT_EQ(11, item.m_iGeometryID);
        EXPECT_EQ(44, item.m_iFEMModelID);
        EXPECT_EQ(WQIntPair(3, 22), item.m_part);
        EXPECT_EQ(c.iPolygon, item.m_iPolygonIndex);
        EXPECT_EQ(c.iElement, item.m_element.iFirst);
        EXPECT_EQ(-1, item.m_element.iSecond);
        // Distances are measured in the result's own coordinates.
        EXPECT_EQ(4.0, item.m_dDistance);
        // The point has to come back in scene coordinates, so the moved cases expect z = 10
        // although the vertices lie at z = 0.
        EXPECT_NEAR(0.0, (item.m_intersectionPoint - c.point).L2Norm(), 1e-12);
        if (!c.bLines)
        {
            EXPECT_EQ(WQVector(0, 0, 1), item.m_intersectionNormal);
        }
    }
}

TEST(FeatureExtractionResultPicking, MissesAndUnusablePlacements)
{
    auto res = PickableSquare();
    rvk::ref<rvk::DrawableGeo> geo = res->CreateSurfaceDrawable(nullptr, false);
    WQPickResult picks;
    EXPECT_FALSE(res->PickDrawable(geo.p(), *RayDown(5, 5, 4), &picks, WQ_ITEM_INTERSECTION, 0));
    EXPECT_FALSE(res->PickTriangles(*RayDown(5, 5, 4), &picks, WQ_ITEM_INTERSECTION, 0));
    // A miss adds no item, so a caller can use the same pick result for several picks in a row.
    EXPECT_EQ(0, picks.GetNumItems());

    // A flattening placement has no inverse: no ray can be taken back into the result.
    res->transformation = rvk::Matrix4<double>::fromScaling(Vec3d(1, 1, 0));
    // This ray would hit the first triangle of an unscaled square, so the false result comes from
    // the placement alone.
    EXPECT_FALSE(res->PickDrawable(geo.p(), *RayDown(0.5, 0.25, 4), &picks, WQ_ITEM_INTERSECTION, 0));
    EXPECT_FALSE(res->PickTriangles(*RayDown(0.5, 0.25, 4), &picks, WQ_ITEM_INTERSECTION, 0));
    EXPECT_EQ(0, picks.GetNumItems());

    // A null drawable is a caller's error and asserts, whereas the empty result below is a valid
    // state that simply has no hit.
    EXPECT_RVK_ASSERT(res->PickDrawable(nullptr, *RayDown(0, 0, 1), &picks, 0, 0), "geo && pPickResult");
    WQFeatureExtractionResult empty;
    EXPECT_FALSE(empty.PickTriangles(*RayDown(0, 0, 1), &picks, 0, 0));
}

TEST(FeatureExtractionResultPicking, EqualDistancesKeepTheFirstTriangle)
{
    WQFeatureExtractionResult res;
    res.vertexArray = Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // The same triangle three times, the second one with reversed winding. All three are hit at
    // distance 1, so a later hit has to be strictly closer to replace the first.
    res.trianglesIndices = UInts({0, 1, 2, 0, 2, 1, 0, 1, 2});
    res.trianglesElementIndices = UInts({4, 5, 6});
    WQPickResult picks;
    ASSERT_TRUE(res.PickTriangles(*RayDown(0.25, 0.25, 1), &picks, WQ_ITEM_POLYGON, 100));
    // Triangle 0 plus the start index 100. The element comes from the unshifted triangle number,
    // which gives 4.
    EXPECT_EQ(100, picks.GetItem(0)->m_iPolygonIndex);
    EXPECT_EQ(4, picks.GetItem(0)->m_element.iFirst);
    EXPECT_EQ(WQ_ITEM_POLYGON, picks.GetItem(0)->m_partType);
}

TEST(FeatureExtractionResultProbing, FindTriangleTolerance)
{
    auto res = SquareAndSegment();
    struct Case
    {
        WQVector point;
        double tolerance;
        int triangle;
    };
    // The tolerance is the distance from the triangle's plane: 1e-6 above it is found with 1e-5
    // but not with 1e-7. It does not widen the outline, so (1.5, 0.5), half a unit beside the
    // square, is missed even with 1.0.
    const Case cases[] = {
        {{0.75, 0.25, 0}, 0.0, -1},  // strictly within the tolerance
        {{0.75, 0.25, 1e-6}, 1e-5, 0},
        {{0.75, 0.25, 1e-6}, 1e-7, -1},
        {{0.25, 0.75, 0}, 1e-9, 1},
        {{1.5, 0.5, 0}, 1.0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.triangle, res->FindTriangle(c.point, c.tolerance)) << c.point.z << " " << c.tolerance;
    WQFeatureExtractionResult empty;
    // Unlike interpolation on a bare result, a search without vertices asserts and does not return
    // -1.
    EXPECT_RVK_ASSERT(empty.FindTriangle(WQVector(0, 0, 0), 1), "vertexArray");
}

// Probes work on split and unsplit results alike.
TEST(FeatureExtractionResultProbing, InterpolateByMapping)
{
    // Height of an equilateral triangle with side 1, about 0.866. Its centroid lies at a third of
    // that and weighs the three corners equally.
    const double h = std::sqrt(3.0) / 2.0;
    const WQVector centroid(0.5, h / 3.0, 0.0);
    struct Case
    {
        const char* name;
        int iMapping;
        std::vector<double> values;
        WQVector point;
        // With -1 the triangle is searched for from the point; any other number is taken as given.
        // At (0.9, 0.05), inside triangle 0, the search yields the value 6, but passing 1 yields
        // 7.
        int triangle;
        double expected;
    };
    // At the centroid the values 1, 2 and 3 average to 2. At vertex 1 only the second corner has
    // weight, which gives 2 again. An unknown mapping yields the undefined value here and does not
    // assert.
    const Case cases[] = {
        {"node centroid", WQFEM_RESMAPPING_NODES, {1, 2, 3, 9}, centroid, -1, 2.0},
        {"node corner", WQFEM_RESMAPPING_NODES, {1, 2, 3, 9}, WQVector(1, 0, 0), 0, 2.0},
        {"element", WQFEM_RESMAPPING_ELEMENTS, {6, 7, 8}, WQVector(0.9, 0.05, 0), -1, 6.0},
        {"element given", WQFEM_RESMAPPING_ELEMENTS, {6, 7, 8}, WQVector(0.9, 0.05, 0), 1, 7.0},
        {"corner centroid", WQFEM_RESMAPPING_ELEMENT_NODES, {1, 2, 3, 0, 0, 0, 5, 5}, centroid, -1, 2.0},
        {"outside", WQFEM_RESMAPPING_NODES, {1, 2, 3, 9}, WQVector(5, 5, 0), -1, UNDEFINED},
        {"unsupported", 99, {1, 2, 3, 9}, centroid, -1, UNDEFINED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (bool bSplit : {false, true})
        {
            // An equilateral triangle and a second one beside it, with one segment.
            WQFeatureExtractionResult res;
            res.vertexArray = Vertices({{0, 0, 0}, {1, 0, 0}, {0.5f, static_cast<float>(h), 0}, {2, 0, 0}});
            res.trianglesIndices = UInts({0, 1, 2, 1, 3, 2});
            res.linesIndices = UInts({0, 3});
            SetScalars(&res, c.iMapping, c.values);
            std::vector<WQVector> vectors;
            // Each vector repeats its scalar in x and negated in z, so one expected number serves
            // both interpolations.
            for (double v : c.values)
                vectors.push_back(WQVector(v, 0, -v));
            SetVectors(&res, c.iMapping, vectors);
            // Splitting gives the segment its own ends and renumbers what refers to them, while
            // the stored values stay in the order in which they were set.
            if (bSplit)
                res.SplitNodes();
            EXPECT_NEAR(c.expected, res.InterpolateScalar(c.point, c.triangle, 1e-6), 1e-6);
            const WQVector v = res.InterpolateVector(c.point, c.triangle);
            // Undefined vectors are compared with the marker itself, as a difference from it would
            // mean nothing.
            if (c.expected == UNDEFINED)
                EXPECT_EQ(WQ_UNDEFINED_VECTOR, v);
            else
                EXPECT_NEAR(0.0, (v - WQVector(c.expected, 0, -c.expected)).L2Norm(), 1e-6);
        }
    }

    // With neither vertices nor values, even a given triangle number must lead to undefined
    // results and not to a lookup.
    WQFeatureExtractionResult bare;
    EXPECT_EQ(UNDEFINED, bare.InterpolateScalar(centroid, 0, 1));
    EXPECT_EQ(WQ_UNDEFINED_VECTOR, bare.InterpolateVector(centroid, 0));
}

}  // namespace
