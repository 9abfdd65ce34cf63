/*
 * Exercises the geometry side of DrawableGeo without drawing anything: building sets, normals,
 * index conversion, welding, merging, transforming and ray picking. Small hand-made meshes go in
 * through makeGeo, one operation runs, and the result is read back as plain index and vertex lists
 * through indicesOf and toVector. Face numbers run on across the primitive sets in the order they
 * were added, and the picking and face index tests rely on that numbering. Broken preconditions
 * are checked by matching text from the failed assertion.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../LibGeometry/GeometryTestSupport.h"
#include "AssertCapture.h"
#include "rvkDrawableGeo.h"
#include "rvkHitDetailDrawableGeo.h"
#include "rvkPrimitiveSetIndexedUInt.h"
#include "rvkPrimitiveSetIndexedUIntScoped.h"
#include "rvkPrimitiveSetIndexedUShort.h"
#include "rvkPrimitiveSetIndexedUShortScoped.h"
#include "rvkRay.h"

namespace {

using namespace rvk;
using Vec3fList = std::vector<Vector3<float>>;
using UShortList = std::vector<unsigned short>;

// Wraps each index list in its own 32-bit set and adds them in list order, which fixes both the
// set index and the face numbering that tests expect. With no positions the vertex array stays
// unset rather than empty, which is how tests get a drawable with sets but no vertices.
ref<DrawableGeo> makeGeo(const Vec3fList& positions, const std::vector<std::pair<PrimitiveType, UIntList>>& sets)
{
    ref<DrawableGeo> geo = new DrawableGeo;
    if (!positions.empty()) geo->setVertexArray(toArray(positions).p());
    for (const auto& s : sets)
    {
        geo->addPrimitiveSet(new PrimitiveSetIndexedUInt(s.first, toArray(s.second).p()));
    }
    return geo;
}

// Reads through the base class index(), so the same expected list can be compared whether the set
// stores 16-bit or 32-bit indices.
UIntList indicesOf(const PrimitiveSet* set)
{
    UIntList indices;
    for (size_t i = 0; i < set->indexCount(); ++i) indices.push_back(set->index(i));
    return indices;
}

// Starts at z = 5 and looks straight down with a unit direction, so a hit at height z has distance
// 5 - z: 5 for the plane z = 0 and 6 for z = -1.
Ray downRay(double x, double y)
{
    Ray ray;
    ray.setOrigin(Vector3<double>(x, y, 5));
    ray.setDirection(Vector3<double>(0, 0, -1));
    return ray;
}

// Counter-clockwise seen from +z, so its face normal is (0, 0, 1). The point (0.25, 0.25) used by
// the picking tests lies inside, since 0.25 + 0.25 is below 1.
const Vec3fList UNIT_TRIANGLE = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

TEST(DrawableGeo, EmptyDrawableAndBoundingBox)
{
    ref<DrawableGeo> geo = new DrawableGeo;
    EXPECT_EQ(0u, geo->vertexCount());
    EXPECT_EQ(0u, geo->faceCount());
    EXPECT_EQ(0u, geo->triangleCount());
    EXPECT_FALSE(geo->boundingBox().isValid());
    EXPECT_EQ(DrawableGeo::CLIENT_ARRAYS, geo->renderMode());
    EXPECT_RVK_ASSERT(geo->primitiveSet(0), "index < primitiveSetCount()");
    EXPECT_RVK_ASSERT(geo->addPrimitiveSet(nullptr), "primitiveSet");

    // The box takes each axis on its own: the minimum joins x = -1 from the third vertex with y =
    // 0 and z = 0, and the maximum joins (1, 2) from the second with z = 5 from the third.
    geo->setVertexArray(toArray(Vec3fList{{0, 0, 0}, {1, 2, 3}, {-1, 0, 5}}).p());
    EXPECT_EQ(3u, geo->vertexCount());
    EXPECT_EQ(Vector3<double>(-1, 0, 0), geo->boundingBox().min());
    EXPECT_EQ(Vector3<double>(1, 2, 5), geo->boundingBox().max());
    // The box has already been queried for the old positions, so one that was kept after the array
    // went away would show up as still valid here.
    geo->setVertexArray(nullptr);
    EXPECT_EQ(0u, geo->vertexCount());
    EXPECT_FALSE(geo->boundingBox().isValid());

    // Four line indices make two segments. Together with the triangle that is three faces, of
    // which just one counts as a triangle.
    ref<DrawableGeo> mixed = makeGeo(UNIT_TRIANGLE, {{PT_TRIANGLES, {0, 1, 2}}, {PT_LINES, {0, 1, 1, 2}}});
    EXPECT_EQ(1u, mixed->triangleCount());
    EXPECT_EQ(3u, mixed->faceCount());
}

TEST(DrawableGeo, ShallowCopySharesArraysAndSets)
{
    ref<DrawableGeo> geo = makeGeo(UNIT_TRIANGLE, {{PT_TRIANGLES, {0, 1, 2}}});
    geo->setRenderMode(DrawableGeo::BUFFER_OBJECTS);
    ref<DrawableGeo> copy = geo->shallowCopy();
    EXPECT_EQ(geo->vertexArray(), copy->vertexArray());
    EXPECT_EQ(geo->primitiveSet(0), copy->primitiveSet(0));
    EXPECT_EQ(DrawableGeo::BUFFER_OBJECTS, copy->renderMode());
    EXPECT_EQ(geo->boundingBox().max(), copy->boundingBox().max());
    // The change is made through the copy and read through the original, which proves that the set
    // itself is shared. The static_cast is valid because makeGeo creates sets of exactly this
    // type.
    static_cast<PrimitiveSetIndexedUInt*>(copy->primitiveSet(0))->setIndices(toArray(UIntList{2, 1, 0}).p());
    EXPECT_EQ((UIntList{2, 1, 0}), indicesOf(geo->primitiveSet(0)));
}

// One input mesh with the normals expected for it, one per position, including positions that no
// triangle touches.
struct NormalCase
{
    const char* name;
    Vec3fList positions;
    std::vector<std::pair<PrimitiveType, UIntList>> sets;
    Vec3fList normals;
};

TEST(DrawableGeo, ComputeNormals)
{
    const float h = 0.70710677f;  // normalized (1, 0, 1) and alike, in float
    // In the unweighted case the first triangle faces -z and the second -x. The shared vertices 0
    // and 1 sum to (-1, 0, -1), which normalizes to (-h, 0, -h), while vertices 2 and 3 keep the
    // normal of their single face. Lines add nothing, so their vertices stay at zero, and the fan
    // of two indices in the strip case is too short to form a triangle.
    const std::vector<NormalCase> cases = {
        {"triangle", UNIT_TRIANGLE, {{PT_TRIANGLES, {0, 1, 2}}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
        {"reversed", UNIT_TRIANGLE, {{PT_TRIANGLES, {0, 2, 1}}}, {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}}},
        // A large triangle in z = 0 and a tiny one in x = 0 share the edge 0-1: unit face normals
        // count equally, whatever the area.
        {"unweighted",
         {{0, 0, 0}, {0, 1, 0}, {10, 0, 0}, {0, 0, 0.001f}},
         {{PT_TRIANGLES, {0, 1, 2, 1, 0, 3}}},
         {{-h, 0, -h}, {-h, 0, -h}, {0, 0, -1}, {-1, 0, 0}}},
        {"lines only", UNIT_TRIANGLE, {{PT_LINES, {0, 1}}, {PT_LINE_STRIP, {0, 1, 2}}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        // Strip (0, 1, 2, 3) gives (0, 1, 2) and (1, 3, 2): both face +z on the unit square.
        {"strip",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
         {{PT_TRIANGLE_STRIP, {0, 1, 2, 3}}, {PT_TRIANGLE_FAN, {0, 1}}},
         {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
    };
    for (const NormalCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ref<DrawableGeo> geo = makeGeo(c.positions, c.sets);
        geo->computeNormals();
        // The array is expected even when no set holds a triangle; the lines only case gets one
        // zero vector per vertex instead of a null array.
        ASSERT_NE(nullptr, geo->normalArray());
        const Vec3fList normals = toVector(*geo->normalArray());
        ASSERT_EQ(c.normals.size(), normals.size());
        for (size_t i = 0; i < normals.size(); ++i)
        {
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.normals[i][k], normals[i][k], 1e-6) << i;
        }
    }

    ref<DrawableGeo> geo = makeGeo(UNIT_TRIANGLE, {{PT_TRIANGLES, {0, 1, 2}}});
    geo->computeNormals();
    // Normals exist at this point, so the second computeNormals() must clear them rather than
    // leave an array that no longer matches any positions.
    geo->setVertexArray(nullptr);
    geo->computeNormals();
    EXPECT_EQ(nullptr, geo->normalArray());

    // Two indices cannot be split into whole triangles, which need a multiple of three.
    ref<DrawableGeo> bad = makeGeo(UNIT_TRIANGLE, {{PT_TRIANGLES, {0, 1}}});
    EXPECT_RVK_ASSERT(bad->computeNormals(), "indexCount%3 == 0");
    // The value 99 matches no primitive type that the normal calculation handles, so it must end
    // in the failure text instead of being skipped silently.
    ref<DrawableGeo> unknown = makeGeo(UNIT_TRIANGLE, {{static_cast<PrimitiveType>(99), {0}}});
    EXPECT_NE(std::string::npos,
              failureText([&] { unknown->computeNormals(); }).find("Unhandled primitive for normal calculation"));
}

TEST(DrawableGeo, FaceListsBothWays)
{
    ref<DrawableGeo> geo = new DrawableGeo;
    // A face list holds a corner count followed by that many indices, face after face. The four
    // corners 10, 11, 12, 13 are split as a fan around the first one, into (10, 11, 12) and (10,
    // 12, 13).
    geo->buildFromFaceList(*toArray(UIntList{4, 10, 11, 12, 13}));
    ASSERT_EQ(1u, geo->primitiveSetCount());
    const auto* shorts = dynamic_cast<const PrimitiveSetIndexedUShort*>(geo->primitiveSet(0));
    ASSERT_NE(nullptr, shorts);
    EXPECT_EQ(PT_TRIANGLES, shorts->primitiveType());
    EXPECT_EQ((UIntList{10, 11, 12, 10, 12, 13}), indicesOf(shorts));

    // The largest index decides the storage. With 65534 the set is 16-bit; 65535 already gives a
    // 32-bit set, although the number itself would still fit in an unsigned short.
    const std::vector<std::pair<unsigned int, bool>> limits = {{65534, true}, {65535, false}};
    for (const auto& limit : limits)
    {
        geo->buildFromFaceList(*toArray(UIntList{3, 0, 1, limit.first}));
        // The same drawable is rebuilt on each pass, so a count of one also shows that building
        // replaces the earlier sets instead of adding to them.
        ASSERT_EQ(1u, geo->primitiveSetCount());
        EXPECT_EQ(limit.second, dynamic_cast<const PrimitiveSetIndexedUShort*>(geo->primitiveSet(0)) != nullptr);
        EXPECT_EQ((UIntList{0, 1, limit.first}), indicesOf(geo->primitiveSet(0)));
    }
    // An empty list is valid input and still leaves one set, with no indices in it.
    geo->buildFromFaceList(Array<unsigned int>());
    ASSERT_EQ(1u, geo->primitiveSetCount());
    EXPECT_EQ(0u, geo->primitiveSet(0)->indexCount());
    EXPECT_RVK_ASSERT(geo->buildFromFaceList(*toArray(UIntList{2, 0, 1})), "numConnects >= 3");
    // A face that claims more corners than the list holds is refused, not read beyond.
    EXPECT_RVK_ASSERT(geo->buildFromFaceList(*toArray(UIntList{5, 0, 1, 2})), "index < m_size");

    // The way back writes each triangle as 3 and its corners. The strip's second triangle comes
    // out as 1, 3, 2 to keep its winding, the fan turns around 4, and both the lines and the
    // two-index strip add nothing. No positions are needed, since the conversion works on indices
    // alone.
    ref<DrawableGeo> sets = makeGeo({}, {{PT_TRIANGLES, {5, 6, 7}}, {PT_LINES, {1, 2}}, {PT_TRIANGLE_STRIP, {0, 1, 2, 3}},
                                         {PT_TRIANGLE_FAN, {4, 5, 6, 7}}, {PT_TRIANGLE_STRIP, {1, 2}}});
    EXPECT_EQ((UIntList{3, 5, 6, 7, 3, 0, 1, 2, 3, 1, 3, 2, 3, 4, 5, 6, 3, 4, 6, 7}), toVector(*sets->createFaceList()));
    // With no triangles at all the result is an empty array, not a null one.
    EXPECT_EQ(0u, makeGeo({}, {{PT_POINTS, {1}}})->createFaceList()->size());
}

TEST(DrawableGeo, BuildFromTriangleAndQuadVertices)
{
    // Seven corners coincide and just the eighth differs, so the box minimum of (-1, 0, 0) can
    // come from nowhere but the last vertex.
    Vec3fList eight(8, Vector3<float>(1, 2, 3));
    eight[7] = Vector3<float>(-1, 0, 0);
    ref<DrawableGeo> geo = makeGeo(UNIT_TRIANGLE, {{PT_LINES, {0, 1}}});
    // Each quad of four consecutive vertices is cut along its first and third corner: 0 to 3 give
    // (0, 1, 2) and (0, 2, 3), and the second quad repeats this with 4 added. The line set from
    // before is gone afterwards.
    geo->buildFromQuadVertices(toArray(eight).p());
    ASSERT_EQ(1u, geo->primitiveSetCount());
    EXPECT_EQ((UIntList{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), indicesOf(geo->primitiveSet(0)));
    EXPECT_EQ(Vector3<double>(-1, 0, 0), geo->boundingBox().min());

    // Building again on the same drawable replaces both set and vertices, and the box has to
    // follow: its maximum is now (1, 1, 0).
    geo->buildFromTriangleVertices(toArray(UNIT_TRIANGLE).p());
    EXPECT_EQ((UIntList{0, 1, 2}), indicesOf(geo->primitiveSet(0)));
    EXPECT_EQ(Vector3<double>(1, 1, 0), geo->boundingBox().max());

    EXPECT_RVK_ASSERT(geo->buildFromQuadVertices(toArray(Vec3fList(6, Vector3<float>(0, 0, 0))).p()), "numVertices%4 == 0");
    EXPECT_RVK_ASSERT(geo->buildFromTriangleVertices(nullptr), "vertexArray");
}

TEST(DrawableGeo, ConvertToUShortIndicesBelowTheLimit)
{
    // The vertex count is what decides here, not the indices in use. The largest index is 65533 in
    // both passes, yet with 65535 vertices nothing is converted.
    for (size_t vertexCount : {size_t(65534), size_t(65535)})
    {
        SCOPED_TRACE(vertexCount);
        const bool converts = vertexCount == 65534;
        ref<DrawableGeo> geo = new DrawableGeo;
        geo->setVertexArray(toArray(Vec3fList(vertexCount, Vector3<float>(0, 0, 0))).p());
        geo->addPrimitiveSet(new PrimitiveSetIndexedUInt(PT_LINES, toArray(UIntList{65533, 1}).p()));
        geo->addPrimitiveSet(new PrimitiveSetIndexedUShort(PT_POINTS, toArray(UShortList{3}).p()));
        ref<PrimitiveSetIndexedUIntScoped> scoped = new PrimitiveSetIndexedUIntScoped(PT_POINTS);
        // First element 1 and count 1 select just the middle index, 8. Conversion has to carry
        // over the whole array of three as well as this range.
        scoped->setIndices(toArray(UIntList{7, 8, 9}).p(), 1, 1);
        geo->addPrimitiveSet(scoped.p());
        // Two sets without indices follow, one scoped and one plain, and they are treated
        // differently: the scoped one is left as it is, while the plain one is converted.
        geo->addPrimitiveSet(new PrimitiveSetIndexedUIntScoped(PT_POINTS));
        geo->addPrimitiveSet(new PrimitiveSetIndexedUInt(PT_POINTS));
        const PrimitiveSet* unchanged = geo->primitiveSet(1);
        const PrimitiveSet* noArray = geo->primitiveSet(3);

        // Sets 0, 2 and 4 are converted, which makes three. Set 1 is 16-bit already and set 3 has
        // no index array, so both must remain the very same objects.
        EXPECT_EQ(converts ? 3u : 0u, geo->convertToUShortIndices());
        ASSERT_EQ(5u, geo->primitiveSetCount());
        EXPECT_EQ(converts, dynamic_cast<const PrimitiveSetIndexedUShort*>(geo->primitiveSet(0)) != nullptr);
        EXPECT_EQ((UIntList{65533, 1}), indicesOf(geo->primitiveSet(0)));
        EXPECT_EQ(unchanged, geo->primitiveSet(1));
        const auto* shortScoped = dynamic_cast<const PrimitiveSetIndexedUShortScoped*>(geo->primitiveSet(2));
        EXPECT_EQ(converts, shortScoped != nullptr);
        if (shortScoped)
        {
            EXPECT_EQ((UShortList{7, 8, 9}), toVector(*shortScoped->indices()));
            EXPECT_EQ(1u, shortScoped->firstElement());
            EXPECT_EQ(1u, shortScoped->elementCount());
        }
        EXPECT_EQ(noArray, geo->primitiveSet(3));
        EXPECT_EQ(0u, geo->primitiveSet(4)->indexCount());
    }
}

TEST(DrawableGeo, WeldVertices)
{
    // Two triangles of the unit square, each with its own corners: 2 and 3 coincide with 4 and 5.
    const Vec3fList square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    struct Case
    {
        double distance;
        Vec3fList positions;
        UIntList indices;
    };
    // With a distance of 0.001 vertex 3 folds into 2 and vertex 5 into 0. Vertex 4 then moves up
    // to position 3, so the indices become 0, 1, 2, 2, 3, 0. A distance of zero merges nothing,
    // not even vertices at equal positions.
    const std::vector<Case> cases = {
        {0.001, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 2, 3, 0}},
        {0.0, square, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        ref<DrawableGeo> geo = makeGeo(square, {{PT_TRIANGLES, {0, 1, 2, 3, 4, 5}}});
        // Normals are created first so that the check for null below means something. Welding
        // drops them in both cases, even when no vertex was merged.
        geo->computeNormals();
        geo->weldVertices(c.distance);
        EXPECT_EQ(c.positions, toVector(*geo->vertexArray()));
        ASSERT_EQ(1u, geo->primitiveSetCount());
        EXPECT_EQ(c.indices, indicesOf(geo->primitiveSet(0)));
        EXPECT_EQ(nullptr, geo->normalArray());
    }
}

TEST(DrawableGeo, MergeAndTransform)
{
    const Vec3fList four = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Vec3fList three = {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}};

    ref<DrawableGeo> target = makeGeo(four, {{PT_TRIANGLES, {0, 1, 2}}});
    target->computeNormals();
    ref<DrawableGeo> other = makeGeo(three, {{PT_TRIANGLES, {0, 1, 2}}});
    Collection<DrawableGeo> list;
    list.push_back(other.p());
    // The appended vertices start at 4, after the target's own four, so the other set's indices 0,
    // 1, 2 become 4, 5, 6. The target had normals and the other had none, and the merged result
    // has none.
    target->merge(list);
    EXPECT_EQ(7u, target->vertexCount());
    ASSERT_EQ(2u, target->primitiveSetCount());
    EXPECT_EQ((UIntList{0, 1, 2}), indicesOf(target->primitiveSet(0)));
    EXPECT_EQ((UIntList{4, 5, 6}), indicesOf(target->primitiveSet(1)));
    EXPECT_EQ(Vector3<float>(6, 5, 5), (*target->vertexArray())[5]);
    EXPECT_EQ(nullptr, target->normalArray());
    EXPECT_EQ(Vector3<double>(6, 6, 5), target->boundingBox().max());

    ref<DrawableGeo> moved = makeGeo(four, {});
    const Matrix4<double> shift = Matrix4<double>::fromTranslation(Vector3<double>(10, 0, 0));
    // The matrix applies to the incoming vertices alone: (5, 6, 5) arrives as (15, 6, 5), while
    // the target's (0, 1, 0) stays in place. The target had no sets, so the merged one gets index
    // 0.
    moved->merge(*other, &shift);
    EXPECT_EQ(Vector3<float>(0, 1, 0), (*moved->vertexArray())[3]);
    EXPECT_EQ(Vector3<float>(15, 6, 5), (*moved->vertexArray())[6]);
    EXPECT_EQ((UIntList{4, 5, 6}), indicesOf(moved->primitiveSet(0)));

    // Merged with itself: its sets are taken once, before the copies are appended.
    ref<DrawableGeo> twice = makeGeo(three, {{PT_TRIANGLES, {0, 1, 2}}});
    twice->merge(*twice, nullptr);
    EXPECT_EQ(6u, twice->vertexCount());
    ASSERT_EQ(2u, twice->primitiveSetCount());
    EXPECT_EQ((UIntList{3, 4, 5}), indicesOf(twice->primitiveSet(1)));

    // A drawable without positions in the list is refused before anything changes, so no set
    // is left addressing positions that were never copied.
    ref<DrawableGeo> unchanged = makeGeo(four, {{PT_TRIANGLES, {0, 1, 2}}});
    ref<DrawableGeo> noPositions = makeGeo({}, {{PT_TRIANGLES, {0, 1, 2}}});
    Collection<DrawableGeo> broken;
    // The valid drawable comes first on purpose: a merge that checked each entry only on reaching
    // it would already have appended this one before failing.
    broken.push_back(other.p());
    broken.push_back(noPositions.p());
    EXPECT_RVK_ASSERT(unchanged->merge(broken), "otherVertices");
    EXPECT_EQ(1u, unchanged->primitiveSetCount());
    EXPECT_EQ(4u, unchanged->vertexCount());
    EXPECT_RVK_ASSERT(unchanged->merge(*noPositions, nullptr), "srcVertices");
    EXPECT_EQ(1u, unchanged->primitiveSetCount());

    ref<DrawableGeo> geo = makeGeo(four, {{PT_TRIANGLES, {0, 1, 2}}});
    geo->computeNormals();
    const Array<Vector3<float>>* normals = geo->normalArray();
    // Holding a reference keeps the old array alive after the transform, so its contents can still
    // be read and its address cannot be reused by the new one.
    constref<Array<Vector3<float>>> before = geo->vertexArray();
    // The moved positions go into a new array, so anything still sharing the old one keeps its
    // values. The normal array remains the same object under this pure translation.
    geo->transform(shift);
    EXPECT_EQ(normals, geo->normalArray());
    EXPECT_NE(before.p(), geo->vertexArray());
    EXPECT_EQ(Vector3<float>(0, 0, 0), (*before)[0]);
    EXPECT_EQ(Vector3<double>(10, 0, 0), geo->boundingBox().min());
    EXPECT_EQ(Vector3<double>(11, 1, 0), geo->boundingBox().max());
}

TEST(DrawableGeo, RayPickingClosestHitAndFaceNumbers)
{
    // The first set's two triangles lie off the ray, so the hit is face 2.
    const Vec3fList positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}, {6, 5, 0}, {5, 6, 0}};
    struct Case
    {
        const char* name;
        std::vector<std::pair<PrimitiveType, UIntList>> sets;
        std::uint32_t face;
    };
    // In the across sets case the first set uses up faces 0 and 1. In the strip case the line is
    // face 0 and the strip's triangles are 1, 2 and 3, the last being (1, 2, 0), the only one
    // under the ray.
    const std::vector<Case> cases = {
        {"triangle", {{PT_TRIANGLES, {0, 1, 2}}}, 0},
        {"reversed", {{PT_TRIANGLES, {0, 2, 1}}}, 0},
        {"across sets", {{PT_TRIANGLES, {3, 4, 5, 5, 4, 3}}, {PT_TRIANGLES, {0, 1, 2}}}, 2},
        // The strip's third triangle, after a line.
        {"strip", {{PT_LINES, {3, 4}}, {PT_TRIANGLE_STRIP, {4, 3, 1, 2, 0}}}, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ref<DrawableGeo> geo = makeGeo(positions, c.sets);
        Vector3<double> point;
        Vector3<double> normal;
        std::uint32_t face = 99;
        ASSERT_TRUE(geo->rayIntersect(downRay(0.25, 0.25), &point, &normal, &face));
        EXPECT_EQ(Vector3<double>(0.25, 0.25, 0), point);
        // The reversed case also expects +z although its winding gives -z, so the reported normal
        // is turned to face the incoming ray.
        EXPECT_EQ(Vector3<double>(0, 0, 1), normal);
        EXPECT_EQ(c.face, face);

        ref<HitDetail> detail;
        ASSERT_TRUE(geo->rayIntersectCreateDetail(downRay(0.25, 0.25), nullptr, &detail));
        const auto* geoDetail = dynamic_cast<const HitDetailDrawableGeo*>(detail.p());
        ASSERT_NE(nullptr, geoDetail);
        EXPECT_EQ(c.face, geoDetail->faceIndex());
        // The detail is optional; a null output still reports the hit.
        EXPECT_TRUE(geo->rayIntersectCreateDetail(downRay(0.25, 0.25), nullptr, nullptr));
        // A miss must leave the outputs alone, so face still holds the number from the earlier
        // hit.
        EXPECT_FALSE(geo->rayIntersect(downRay(3, 0.2), &point, &normal, &face));
        EXPECT_EQ(c.face, face);
    }
}

TEST(DrawableGeo, RayPickingAllHits)
{
    // Two coincident triangles, then one lower down at z = -1.
    const Vec3fList positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 0, -1}, {0, 1, -1}};
    // Face 0 is the lower triangle, and faces 1 and 2 are the coincident ones.
    ref<DrawableGeo> geo = makeGeo(positions, {{PT_TRIANGLES, {3, 4, 5, 0, 1, 2, 0, 1, 2}}});

    std::uint32_t closest = 99;
    ASSERT_TRUE(geo->rayIntersect(downRay(0.25, 0.25), nullptr, nullptr, &closest));
    // Faces 1 and 2 tie at distance 5, and the first one found wins.
    EXPECT_EQ(1u, closest);

    std::vector<Vector3<double>> points;
    std::vector<Vector3<double>> normals;
    // The entry 42 is there to show that this overload appends to the caller's vectors instead of
    // clearing them.
    std::vector<std::uint32_t> faces = {42};
    std::vector<double> distances;
    ASSERT_TRUE(geo->rayIntersect(downRay(0.25, 0.25), &points, &normals, &faces, &distances));
    EXPECT_EQ((std::vector<std::uint32_t>{42, 0, 1, 2}), faces);
    // Hits come in face order, not sorted by distance, so the farther triangle at 6 precedes the
    // two at 5.
    EXPECT_EQ((std::vector<double>{6, 5, 5}), distances);
    EXPECT_EQ(Vector3<double>(0.25, 0.25, -1), points[0]);
    EXPECT_EQ(3u, normals.size());

    ref<Array<Vector3<double>>> hitPoints = new Array<Vector3<double>>;
    // Unlike the vector overload, this one replaces the contents: the two sevens disappear on a
    // hit, and a miss empties both arrays.
    ref<Array<unsigned int>> hitFaces = toArray(UIntList{7, 7});
    ASSERT_TRUE(geo->rayIntersect(downRay(0.25, 0.25), hitPoints.p(), hitFaces.p()));
    EXPECT_EQ((UIntList{0, 1, 2}), toVector(*hitFaces));
    EXPECT_EQ(3u, hitPoints->size());
    EXPECT_FALSE(geo->rayIntersect(downRay(3, 3), hitPoints.p(), hitFaces.p()));
    EXPECT_EQ(0u, hitFaces->size());
    EXPECT_EQ(0u, hitPoints->size());

    ref<DrawableGeo> empty = makeGeo(positions, {});
    EXPECT_FALSE(empty->rayIntersect(downRay(0.25, 0.25), nullptr, nullptr, nullptr));
    EXPECT_FALSE(empty->rayIntersect(downRay(0.25, 0.25), &points, nullptr, nullptr, nullptr));
}

TEST(DrawableGeo, PointsAndLinesNeedAPickSize)
{
    // The point lies exactly on the ray, and the line crosses it at x = 0.25, z = 1. Even so,
    // neither is hit until the ray carries a pixel size.
    ref<DrawableGeo> geo = makeGeo({{0.25f, 0.25f, 0}, {0, 0.25f, 1}, {1, 0.25f, 1}},
                                   {{PT_POINTS, {0}}, {PT_LINES, {1, 2}}});
    std::uint32_t face = 99;
    // Starts non-zero so that the zero vector expected at the end must have been written by the
    // pick.
    Vector3<double> normal(1, 1, 1);
    EXPECT_FALSE(geo->rayIntersect(downRay(0.25, 0.25), nullptr, &normal, &face));

    Ray ray = downRay(0.25, 0.25);
    RayPixelSizeInfo pickSize;
    pickSize.unitsPerPixel = 0.01;
    ray.setPixelSizeInfo(pickSize);
    std::vector<std::uint32_t> faces;
    std::vector<Vector3<double>> normals;
    ASSERT_TRUE(geo->rayIntersect(ray, nullptr, &normals, &faces, nullptr));
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1}), faces);
    // Points and lines have no surface to take a normal from, so a zero vector fills the slot and
    // keeps the lists parallel.
    EXPECT_EQ(Vector3<double>(0, 0, 0), normals[0]);
    // The line at z = 1 is nearer to the origin than the point.
    ASSERT_TRUE(geo->rayIntersect(ray, nullptr, &normal, &face));
    EXPECT_EQ(1u, face);
    EXPECT_EQ(Vector3<double>(0, 0, 0), normal);
}

TEST(DrawableGeo, FaceIndicesAcrossSets)
{
    ref<DrawableGeo> geo = makeGeo({}, {{PT_TRIANGLES, {0, 1, 2, 3, 4, 5}}, {PT_LINE_LOOP, {7, 8, 9}}});
    ref<Array<unsigned int>> indices = new Array<unsigned int>;
    // The triangles are faces 0 and 1, and the loop's three segments are 2, 3 and 4, with 4
    // closing it from 9 back to 7. Face 5 is past the end and gives an empty list. Since one array
    // serves all the calls, each must also replace what the last one left.
    const std::vector<std::pair<size_t, UIntList>> cases = {{0, {0, 1, 2}}, {1, {3, 4, 5}}, {2, {7, 8}}, {4, {9, 7}}, {5, {}}};
    for (const auto& c : cases)
    {
        geo->getFaceIndices(c.first, indices.p());
        EXPECT_EQ(c.second, toVector(*indices)) << c.first;
    }
    EXPECT_RVK_ASSERT(geo->getFaceIndices(0, nullptr), "indices");
}

}  // namespace
