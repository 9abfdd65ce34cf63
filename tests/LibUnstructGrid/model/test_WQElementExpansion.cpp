/*
 * Checks how beam cross sections are built from flat value lists and expanded into triangle
 * surfaces, and how a store assigns such sections to elements. A section comes from the factory,
 * is given a start, an end and an orientation vector, and appends triangles, vertices and
 * per-vertex tags to arrays the test owns; the results are compared with coordinates and indices
 * worked out by hand. A value list starts with the two offsets, followed by the dimensions of the
 * type in a fixed order. The later tests cover the store: its eccentricities, its expansion slots
 * and the ownership of what is handed to it. Failed preconditions are checked by the text of the
 * asserted condition, so rewording such a condition breaks a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "AssertCapture.h"
#include "WQOElementExpansion.h"
#include "WQOFEMElements.h"
#include "WQOFloatArray.h"
#include "WQOStringArray.h"
#include "rvkVector3.h"

namespace {

using Vec3f = rvk::Vector3<float>;

// Expand marks each vertex with the tag of the beam end it belongs to. The two values must differ,
// and the IORH test spells them out as literal 1 and 2, so changing them here means changing that
// list as well.
const uint32_t START_TAG = 1;
const uint32_t END_TAG = 2;

WQFloatArray Values(std::initializer_list<float> values)
{
    WQFloatArray afValues;
    for (float f : values)
        afValues.Append(f);
    return afValues;
}

// Copies the items into a vector so that one EXPECT_EQ compares length and contents exactly,
// without tolerance.
std::vector<float> ToVector(const WQFloatArray& afValues)
{
    return std::vector<float>(afValues.GetPtr(), afValues.GetPtr() + afValues.GetNumItems());
}

// Takes ownership of the section the factory returns. The pointer is null for a number that is no
// type, so pass only known types when the result is dereferenced at once.
std::unique_ptr<WQBeamCrossSection> Create(int iType, std::initializer_list<float> values)
{
    return std::unique_ptr<WQBeamCrossSection>(WQCreateBeamCrossSection(iType, Values(values)));
}

// Holds the three output arrays of Expand. Nothing here clears them, so a second ExpandFrom on the
// same object appends, which the tests for appending rely on; use a fresh Surface for an
// independent result.
struct Surface
{
    std::vector<uint32_t> triangles;
    std::vector<Vec3f> vertices;
    std::vector<uint32_t> tags;

    // Passes the same eccentricity for both ends, so the beam is shifted as a whole and keeps its
    // direction and length.
    void ExpandFrom(const WQBeamCrossSection& section, const WQVector& start, const WQVector& end,
                    const WQVector& orientation = WQVector(0, 0, 1), bool bFaceted = false,
                    const WQVector& ecc = WQVector(0, 0, 0), float fEccScale = 1.0f)
    {
        section.Expand(start, end, orientation, ecc, ecc, fEccScale, START_TAG, END_TAG, triangles, vertices, tags,
                       bFaceted);
    }
    // Cross product of the two edges leaving the first corner, not normalised, so only its
    // direction is meaningful. Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1): counter-clockwise
    // triangles face the viewer. A triangle without area gives the zero vector, which fails the
    // strict comparisons with 0 made by the callers.
    Vec3f Normal(size_t t) const
    {
        const Vec3f& a = vertices[triangles[3 * t]];
        return (vertices[triangles[3 * t + 1]] - a).cross(vertices[triangles[3 * t + 2]] - a);
    }
};

// Evaluates each argument once and compares by component with an absolute tolerance of 1e-5. The
// do/while wrapper makes it a single statement, so it can be the body of a loop without braces; it
// also means no message can be streamed into it.
#define EXPECT_VEC_NEAR(expected, actual)                                                                \
    do {                                                                                                 \
        const Vec3f e_ = (expected), a_ = (actual);                                                      \
        EXPECT_NEAR(e_.x(), a_.x(), 1e-5) << "x";                                                        \
        EXPECT_NEAR(e_.y(), a_.y(), 1e-5) << "y";                                                        \
        EXPECT_NEAR(e_.z(), a_.z(), 1e-5) << "z";                                                        \
    } while (false)

// Describes what one section type expects in its value list, so that the same checks can run over
// all rows.
struct TypeRow
{
    int iType;
    // The position in this list is the position in the value list minus 2, because the two offsets
    // come first.
    std::vector<const char16_t*> names;  // after the offsets
    int iOrientationIndex;               // among names, -1 when none
    // Round types report a radius of zero or more; the others report a negative one.
    bool bRound;
};

// The order of the names is the order in which the factory reads the values, so it must match the
// sections exactly. For types 4 and 5 the Orientation at name index 4 is item 6 of the value list.
const TypeRow TYPES[] = {
    {0, {u"Height", u"WidthTop", u"ThicknessTop", u"ThicknessWeb", u"WidthBottom", u"ThicknessBottom"}, -1, false},
    {1, {u"OuterDiameter", u"Thickness"}, -1, true},
    {2, {u"Height", u"Width", u"ThicknessTop", u"ThicknessWebs", u"ThicknessBottom"}, -1, false},
    {3, {u"OuterDiameter"}, -1, true},
    {4, {u"Height", u"Width", u"ThicknessWeb", u"ThicknessFlange", u"Orientation"}, 4, false},
    {5, {u"Height", u"Width", u"ThicknessWeb", u"ThicknessFlange", u"Orientation"}, 4, false},
    {6, {u"Height", u"WidthTop", u"WidthBottom"}, -1, false},
    {7,
     {u"Height", u"ThicknessWeb", u"WidthTop", u"WidthTopPos", u"ThicknessTop", u"WidthBottom", u"WidthBottomPos",
      u"ThicknessBottom"},
     -1,
     false},
    {8, {u"OuterDiameter1", u"OuterDiameter2"}, -1, true},
};

}  // namespace

// Runs each type through one life cycle: fill, read back, scale, then a refused refill. The steps
// build on each other, since the refused refill is compared with the scaled state.
TEST(WQElementExpansion, FactoryFillsEveryTypeFromItsValueList)
{
    for (const TypeRow& row : TYPES)
    {
        SCOPED_TRACE(row.iType);
        // Two offsets plus the named values: type 1 has 2 names and needs 4 values, type 7 has 8
        // names and needs 10.
        const int iNumValues = 2 + static_cast<int>(row.names.size());
        // Values 1.5, 2.5, ... plus one surplus item that must be ignored.
        WQFloatArray afValues;
        // The <= adds the surplus item. For type 1 the list is 1.5, 2.5, 3.5, 4.5, 5.5, and 5.5
        // must not show up in the section.
        for (int i = 0; i <= iNumValues; i++)
            afValues.Append(1.5f + i);
        std::unique_ptr<WQBeamCrossSection> pSection(WQCreateBeamCrossSection(row.iType, afValues));
        ASSERT_NE(nullptr, pSection);
        EXPECT_EQ(row.iType, pSection->GetSectionType());
        EXPECT_EQ(0, pSection->GetKind());
        EXPECT_EQ(1.5f, pSection->GetOffsetY());
        EXPECT_EQ(2.5f, pSection->GetOffsetZ());
        EXPECT_EQ(row.bRound, pSection->GetRadius() >= 0);

        std::vector<float> expected;
        // Starts at 2 because GetValues leaves out the offsets. In types 4 and 5 item 6 is 7.5 and
        // is expected back as 7, since the orientation is held as an int. All the numbers are
        // multiples of 0.5, which a float holds exactly, so exact comparison is fine.
        for (int i = 2; i < iNumValues; i++)
            expected.push_back(i - 2 == row.iOrientationIndex ? std::trunc(1.5f + i) : 1.5f + i);
        // GetValues hands out a new array that the caller must delete.
        std::unique_ptr<WQFloatArray> pafOwn(pSection->GetValues());
        EXPECT_EQ(expected, ToVector(*pafOwn));

        // Names and values are appended behind what the arrays hold.
        WQStringArray asNames;
        // The -7 and the name put in below occupy index 0 of their arrays, so the section's own
        // entries start at 1 and each array ends up one longer than the value list.
        WQFloatArray afAll = Values({-7});
        asNames.Append(WQString(u"Before"));
        pSection->GetParameters(asNames, afAll);
        ASSERT_EQ(iNumValues + 1, asNames.GetNumItems());
        ASSERT_EQ(iNumValues + 1, afAll.GetNumItems());
        EXPECT_TRUE(asNames[1] == u"OffsetY");
        EXPECT_TRUE(asNames[2] == u"OffsetZ");
        for (size_t i = 0; i < row.names.size(); i++)
            EXPECT_TRUE(asNames[static_cast<int>(3 + i)] == row.names[i]) << i;
        EXPECT_EQ(-7.0f, afAll[0]);
        EXPECT_EQ(1.5f, afAll[1]);
        EXPECT_EQ(2.5f, afAll[2]);
        EXPECT_EQ(expected, std::vector<float>(afAll.GetPtr() + 3, afAll.GetPtr() + afAll.GetNumItems()));

        // Scaling leaves the int orientation alone.
        pSection->Scale(2.0f);
        EXPECT_EQ(3.0f, pSection->GetOffsetY());
        EXPECT_EQ(5.0f, pSection->GetOffsetZ());
        // Doubling a float is exact here, so the scaled values can also be compared without
        // tolerance.
        std::vector<float> scaled = expected;
        for (size_t i = 0; i < scaled.size(); i++)
            if (static_cast<int>(i) != row.iOrientationIndex)
                scaled[i] *= 2.0f;
        pafOwn.reset(pSection->GetValues());
        EXPECT_EQ(scaled, ToVector(*pafOwn));

        // One value too few fails on the type's own count and changes nothing.
        WQFloatArray afShort;
        // 100 is larger than any value the section holds at this point (at most 21), so even a
        // partial write before the count check would be noticed.
        for (int i = 0; i < iNumValues - 1; i++)
            afShort.Append(100.0f);
        // The number in the condition differs per type, which shows that each type checks against
        // its own count and not a common minimum.
        const std::string sCondition = "afValues.GetNumItems() >= " + std::to_string(iNumValues);
        EXPECT_RVK_ASSERT(pSection->SetValues(afShort), sCondition);
        EXPECT_EQ(3.0f, pSection->GetOffsetY());
        pafOwn.reset(pSection->GetValues());
        EXPECT_EQ(scaled, ToVector(*pafOwn));
        // The factory does not leak the section it could not fill.
        EXPECT_RVK_ASSERT(WQCreateBeamCrossSection(row.iType, afShort), sCondition);
    }
}

// Separates two kinds of bad type number: values outside the known types quietly give a null
// pointer, while the explicit unknown constant asserts.
TEST(WQElementExpansion, FactoryRejectsNumbersThatAreNoType)
{
    // Ten values are enough for the longest list, that of type 7, so a null result can only come
    // from the type number.
    const WQFloatArray afValues = Values({0, 0, 1, 1, 1, 1, 1, 1, 1, 1});
    for (int iType : {9, -1, 100, -998})
        EXPECT_EQ(nullptr, WQCreateBeamCrossSection(iType, afValues)) << iType;
    EXPECT_RVK_ASSERT(WQCreateBeamCrossSection(WQ_BEAM_SECTION_UNKNOWN, afValues), "0");
    // A cylinder needs the two offsets and its diameter, hence 3; the list has only the offsets.
    EXPECT_RVK_ASSERT(WQCreateBeamCrossSection(WQ_BEAM_SECTION_CYLINDER, Values({0, 0})), "afValues.GetNumItems() >= 3");

    // A section made without the factory starts with its values at zero: two offsets and six
    // dimensions give the eight zeros.
    WQBeamCrossSectionIORH fresh;
    WQStringArray asNames;
    WQFloatArray afAll;
    fresh.GetParameters(asNames, afAll);
    EXPECT_EQ(std::vector<float>(8, 0.0f), ToVector(afAll));
}

// The orientation arrives as a float but is kept as an int. A plain cast of a NaN or of a value
// outside the int range is undefined in C++, so these inputs need explicit handling: NaN becomes 0
// and large values stop at the int limits.
TEST(WQElementExpansion, OrientationIsTruncatedTowardZeroAndHeldToTheIntRange)
{
    struct Case { float fValue; float fExpected; };
    // Truncation drops the fraction, so -1.7 gives -1 and not -2, and 0.99 gives 0. As a float
    // 2147483647 rounds to 2147483648, on the expected side and on the returned side alike, so the
    // two still compare equal.
    const Case cases[] = {{-1.7f, -1}, {1.9f, 1}, {0.99f, 0}, {1e20f, 2147483647.0f}, {-1e20f, -2147483648.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases)
    {
        // The height of 3.9 comes back unchanged, which shows that only the last value is
        // truncated.
        std::unique_ptr<WQBeamCrossSection> pL = Create(WQ_BEAM_SECTION_L, {1, 2, 3.9f, 4, 5, 6, c.fValue});
        std::unique_ptr<WQFloatArray> pafOwn(pL->GetValues());
        EXPECT_EQ(std::vector<float>({3.9f, 4, 5, 6, c.fExpected}), ToVector(*pafOwn)) << c.fValue;
    }
}

// For a cone the larger end counts, whichever it is: diameters 2 and 4 give 2, diameters 6 and 4
// give 3. The wall thickness of a pipe has no influence, and sections that are not round give
// exactly -1.
TEST(WQElementExpansion, RadiusIsHalfTheLargestDiameterOfRoundSections)
{
    struct Case { int iType; std::initializer_list<float> values; float fRadius; };
    const Case cases[] = {
        {WQ_BEAM_SECTION_CYLINDER, {0, 0, 2}, 1.0f},
        {WQ_BEAM_SECTION_PIPE, {0, 0, 2, 0.5f}, 1.0f},
        {WQ_BEAM_SECTION_CONE, {0, 0, 2, 4}, 2.0f},
        {WQ_BEAM_SECTION_CONE, {0, 0, 6, 4}, 3.0f},
        {WQ_BEAM_SECTION_BOX, {0, 0, 2, 2, 0.1f, 0.1f, 0.1f}, -1.0f},
        {WQ_BEAM_SECTION_BAR, {0, 0, 2, 2, 2}, -1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fRadius, Create(c.iType, c.values)->GetRadius()) << c.iType;
}

// Pins down the vertex order and the triangle indices for shared and for faceted output, then
// checks appending to arrays that are not empty.
TEST(WQElementExpansion, CylinderRingsAndFacets)
{
    const std::unique_ptr<WQBeamCrossSection> pCylinder = Create(WQ_BEAM_SECTION_CYLINDER, {0, 0, 2});
    const WQVector start(0, 0, 0), end(0, 0, 5);

    Surface shared;
    shared.ExpandFrom(*pCylinder, start, end);
    // Eight points per ring and two rings give 16 vertices; eight quads of two triangles each give
    // 48 indices.
    ASSERT_EQ(16u, shared.vertices.size());
    ASSERT_EQ(48u, shared.triangles.size());
    // The ring starts at +y and advances by 45 degrees per point, so two points later it has
    // reached -x.
    EXPECT_VEC_NEAR(Vec3f(0, 1, 0), shared.vertices[0]);
    EXPECT_VEC_NEAR(Vec3f(-1, 0, 0), shared.vertices[2]);
    EXPECT_VEC_NEAR(Vec3f(0, 1, 5), shared.vertices[8]);
    for (uint32_t i = 0; i < 8; i++)
    {
        // The modulo closes the ring. For i = 7 the next point is 0 and the indices are 7, 0, 8
        // and 7, 8, 15.
        const uint32_t next = (i + 1) % 8;
        const std::vector<uint32_t> expected = {i, next, 8 + next, i, 8 + next, 8 + i};
        EXPECT_EQ(expected, std::vector<uint32_t>(shared.triangles.begin() + 6 * i, shared.triangles.begin() + 6 * i + 6));
    }
    std::vector<uint32_t> tags(8, START_TAG);
    tags.insert(tags.end(), 8, END_TAG);
    EXPECT_EQ(tags, shared.tags);

    // In faceted output each quad gets four vertices of its own, 32 in all, so neighbouring quads
    // share none. The number of triangles stays the same.
    Surface faceted;
    faceted.ExpandFrom(*pCylinder, start, end, WQVector(0, 0, 1), true);
    ASSERT_EQ(32u, faceted.vertices.size());
    ASSERT_EQ(48u, faceted.triangles.size());
    for (uint32_t i = 0; i < 8; i++)
    {
        // Ring points at slice i and i + 1 at the start, then i + 1 and i at the end.
        const uint32_t next = (i + 1) % 8;
        EXPECT_VEC_NEAR(shared.vertices[i], faceted.vertices[4 * i]);
        EXPECT_VEC_NEAR(shared.vertices[next], faceted.vertices[4 * i + 1]);
        EXPECT_VEC_NEAR(shared.vertices[8 + next], faceted.vertices[4 * i + 2]);
        EXPECT_VEC_NEAR(shared.vertices[8 + i], faceted.vertices[4 * i + 3]);
        const std::vector<uint32_t> quad = {4 * i, 4 * i + 1, 4 * i + 2, 4 * i, 4 * i + 2, 4 * i + 3};
        EXPECT_EQ(quad, std::vector<uint32_t>(faceted.triangles.begin() + 6 * i, faceted.triangles.begin() + 6 * i + 6));
        EXPECT_EQ(std::vector<uint32_t>({START_TAG, START_TAG, END_TAG, END_TAG}),
                  std::vector<uint32_t>(faceted.tags.begin() + 4 * i, faceted.tags.begin() + 4 * i + 4));
    }

    // Outputs that hold vertices already: indices continue after them, nothing is removed.
    Surface appended;
    // The placeholder contents make any overwrite visible. With 10 vertices present, the first
    // triangle 0, 1, 9 must come out as 10, 11, 19, while the triangle already stored keeps its
    // indices.
    appended.vertices.assign(10, Vec3f(9, 9, 9));
    appended.tags.assign(10, 7);
    appended.triangles = {0, 1, 2};
    appended.ExpandFrom(*pCylinder, start, end);
    ASSERT_EQ(26u, appended.vertices.size());
    EXPECT_EQ(std::vector<uint32_t>({0, 1, 2, 10, 11, 19}),
              std::vector<uint32_t>(appended.triangles.begin(), appended.triangles.begin() + 6));
    EXPECT_EQ(7u, appended.tags[9]);
    EXPECT_EQ(START_TAG, appended.tags[10]);
    EXPECT_VEC_NEAR(Vec3f(9, 9, 9), appended.vertices[9]);
    EXPECT_VEC_NEAR(shared.vertices[0], appended.vertices[10]);
}

// Checks position, tag and winding without assuming where a ring starts, so it holds for arbitrary
// beam directions.
TEST(WQElementExpansion, RoundSurfacesFaceOutwardInEveryDirection)
{
    const std::unique_ptr<WQBeamCrossSection> pCylinder = Create(WQ_BEAM_SECTION_CYLINDER, {0, 0, 2});
    struct Case { WQVector start, end; };
    // Covers both vertical directions, other axes and an oblique beam. The beam ending at x =
    // 1e-25 is vertical for practical purposes but not exactly: the square of that x, 1e-50, is
    // too small for a float and becomes 0, so a length taken from x and y alone would vanish
    // although x is not zero.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 5}},  {{0, 0, 5}, {0, 0, 0}},    {{1, 2, 3}, {6, 2, 3}},
        {{0, 0, 0}, {0, -5, 0}}, {{-1, 0, 2}, {1, 4, 8}},   {{0, 0, 5}, {1e-25, 0, 0}},
        {{3, 3, 3}, {3, 3, -2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start.x << " " << c.start.y << " " << c.start.z << " -> " << c.end.x
                                        << " " << c.end.y << " " << c.end.z);
        for (bool bFaceted : {false, true})
        {
            Surface s;
            s.ExpandFrom(*pCylinder, c.start, c.end, WQVector(0, 0, 1), bFaceted);
            const Vec3f p1(c.start.x, c.start.y, c.start.z), p2(c.end.x, c.end.y, c.end.z);
            const Vec3f axis = (p2 - p1).getNormalized();
            const float fLength = (p2 - p1).length();
            for (size_t j = 0; j < s.vertices.size(); j++)
            {
                // Splits each vertex into its distance along the axis and the remainder
                // perpendicular to it. The remainder must have the radius 1, and the distance must
                // be 0 or the beam length according to the tag.
                const float fAlong = (s.vertices[j] - p1).dot(axis);
                const Vec3f radial = s.vertices[j] - p1 - axis * fAlong;
                EXPECT_NEAR(1.0, radial.length(), 1e-5) << j;
                EXPECT_NEAR(s.tags[j] == START_TAG ? 0.0f : fLength, fAlong, 1e-5) << j;
            }
            for (size_t t = 0; t < s.triangles.size() / 3; t++)
            {
                const Vec3f centroid = (s.vertices[s.triangles[3 * t]] + s.vertices[s.triangles[3 * t + 1]] +
                                        s.vertices[s.triangles[3 * t + 2]]) / 3.0f;
                // The vector from the axis to the triangle's centre points outward, so a positive
                // dot product with the normal means the triangle is wound to face outward.
                const Vec3f radial = centroid - p1 - axis * (centroid - p1).dot(axis);
                EXPECT_GT(s.Normal(t).dot(radial), 0.0f) << t;
            }
        }
    }

    // The reversed vertical element keeps the first ring point on its side of the axis.
    Surface down;
    down.ExpandFrom(*pCylinder, WQVector(0, 0, 5), WQVector(0, 0, 0));
    // The upward beam starts its ring at y = +1; for the downward beam the ring starts at y = -1.
    // Code that relies on the first ring point has to allow for this.
    EXPECT_VEC_NEAR(Vec3f(0, -1, 5), down.vertices[0]);
    for (int j = 8; j < 16; j++)
        EXPECT_NEAR(0.0, down.vertices[j].z(), 1e-6);
}

// Runs for each type with nonzero offsets, so that a shift or a collapse is also checked together
// with them.
TEST(WQElementExpansion, EccentricitiesMoveAndZeroLengthCollapses)
{
    for (const TypeRow& row : TYPES)
    {
        SCOPED_TRACE(row.iType);
        WQFloatArray afValues = Values({0.25f, -0.5f});
        // Gives 1, 1.25, 1.5 and so on. The orientation in types 4 and 5 is the fifth of these and
        // becomes exactly 2.
        for (size_t i = 0; i < row.names.size(); i++)
            afValues.Append(1.0f + 0.25f * i);
        std::unique_ptr<WQBeamCrossSection> pSection(WQCreateBeamCrossSection(row.iType, afValues));
        const WQVector start(0, 0, 0), end(3, 1, 2), orientation(0, 0, 1);

        Surface plain, moved;
        plain.ExpandFrom(*pSection, start, end, orientation);
        // The eccentricity (1, 0, 0) times the scale 2 moves each vertex by (2, 0, 0). Since both
        // ends move alike, the triangles must not change.
        moved.ExpandFrom(*pSection, start, end, orientation, false, WQVector(1, 0, 0), 2.0f);
        ASSERT_EQ(plain.vertices.size(), moved.vertices.size());
        EXPECT_EQ(plain.triangles, moved.triangles);
        for (size_t j = 0; j < plain.vertices.size(); j++)
            EXPECT_VEC_NEAR(plain.vertices[j] + Vec3f(2, 0, 0), moved.vertices[j]);

        // Round sections collapse onto the start; plate sections onto the beam line, here a point.
        Surface collapsed;
        // A beam without length has no direction to normalise. The vertex count still has to
        // match, and a NaN from a division by zero would fail the comparison below.
        collapsed.ExpandFrom(*pSection, WQVector(1, 2, 3), WQVector(1, 2, 3), orientation);
        ASSERT_EQ(plain.vertices.size(), collapsed.vertices.size());
        for (const Vec3f& v : collapsed.vertices)
            EXPECT_VEC_NEAR(Vec3f(1, 2, 3), v);
    }
}

// Vertices come in the order outer wall, inner wall, start ring, end ring, with 16 each. Diameter
// 2 and thickness 0.5 give an outer radius of 1 and an inner radius of 0.5.
TEST(WQElementExpansion, PipeWallsAndEndRings)
{
    const std::unique_ptr<WQBeamCrossSection> pPipe = Create(WQ_BEAM_SECTION_PIPE, {0, 0, 2, 0.5f});
    Surface s;
    s.ExpandFrom(*pPipe, WQVector(0, 0, 0), WQVector(0, 0, 5));
    ASSERT_EQ(64u, s.vertices.size());
    ASSERT_EQ(3u * 64, s.triangles.size());
    EXPECT_VEC_NEAR(Vec3f(0, 1, 0), s.vertices[0]);
    EXPECT_VEC_NEAR(Vec3f(0, 0.5f, 0), s.vertices[16]);
    // Within an end ring the inner and outer points alternate, beginning with the inner one: 32 is
    // inner, 33 is outer.
    EXPECT_VEC_NEAR(Vec3f(0, 0.5f, 0), s.vertices[32]);
    EXPECT_VEC_NEAR(Vec3f(0, 1, 0), s.vertices[33]);
    EXPECT_VEC_NEAR(Vec3f(0, 0.5f, 5), s.vertices[48]);
    // The start ring's first triangles, then the end ring wound the same way 16 vertices on.
    EXPECT_EQ(std::vector<uint32_t>({32, 35, 33, 34, 35, 32}),
              std::vector<uint32_t>(s.triangles.begin() + 3 * 32, s.triangles.begin() + 3 * 34));
    // The walls use triangles 0 to 31, the start ring 32 to 47 and the end ring 48 to 63. One ring
    // further on is 48 entries in the index array and 16 in the vertex numbers.
    for (size_t k = 3 * 32; k < 3 * 48; k++)
        EXPECT_EQ(s.triangles[k] + 16, s.triangles[k + 3 * 16]) << k;
    for (uint32_t j = 0; j < 64; j++)
    {
        // Each wall has its 8 start points before its 8 end points, while a ring lies entirely at
        // one end.
        const bool bStart = j < 8 || (j >= 16 && j < 24) || (j >= 32 && j < 48);
        EXPECT_EQ(bStart ? START_TAG : END_TAG, s.tags[j]) << j;
    }

    Surface f;
    f.ExpandFrom(*pPipe, WQVector(0, 0, 0), WQVector(0, 0, 5), WQVector(0, 0, 1), true);
    // Only the walls are split into separate quads, 32 vertices each. The two rings keep their 16
    // vertices, so they begin at 64 and 80.
    ASSERT_EQ(96u, f.vertices.size());
    ASSERT_EQ(3u * 64, f.triangles.size());
    EXPECT_VEC_NEAR(Vec3f(0, 0.5f, 0), f.vertices[32]);
    EXPECT_VEC_NEAR(Vec3f(0, 0.5f, 0), f.vertices[64]);
    EXPECT_VEC_NEAR(Vec3f(0, 0.5f, 5), f.vertices[80]);
    for (uint32_t j = 0; j < 96; j++)
    {
        // A wall quad stores two start points and then two end points, hence the test on j % 4.
        const bool bStart = j < 64 ? (j % 4 < 2) : (j < 80);
        EXPECT_EQ(bStart ? START_TAG : END_TAG, f.tags[j]) << j;
    }
}

TEST(WQElementExpansion, ConeIsPointedAtTheEndNode)
{
    // The second diameter, 7, does not appear in the surface: the end is drawn as a point, and
    // only the first diameter sets a ring, here with radius 1.
    const std::unique_ptr<WQBeamCrossSection> pCone = Create(WQ_BEAM_SECTION_CONE, {0, 0, 2, 7});
    for (bool bFaceted : {false, true})
    {
        Surface s;
        s.ExpandFrom(*pCone, WQVector(1, 1, 1), WQVector(1, 1, 4), WQVector(0, 0, 1), bFaceted);
        // Eight base points and eight copies of the tip. Each slice is one triangle with its own
        // tip copy, so the last one is 7, 0, 15, and the faceted flag makes no difference.
        ASSERT_EQ(16u, s.vertices.size());
        ASSERT_EQ(24u, s.triangles.size());
        EXPECT_VEC_NEAR(Vec3f(1, 2, 1), s.vertices[0]);
        for (uint32_t i = 0; i < 8; i++)
        {
            EXPECT_VEC_NEAR(Vec3f(1, 1, 4), s.vertices[8 + i]);
            EXPECT_EQ(std::vector<uint32_t>({i, (i + 1) % 8, 8 + i}),
                      std::vector<uint32_t>(s.triangles.begin() + 3 * i, s.triangles.begin() + 3 * i + 3));
            EXPECT_EQ(START_TAG, s.tags[i]);
            EXPECT_EQ(END_TAG, s.tags[8 + i]);
        }
    }
}

// With the beam along x and the orientation along z, section y and z coincide with world y and z,
// so the dimensions can be read directly from the coordinates.
TEST(WQElementExpansion, IORHPlatesInTheSectionFrame)
{
    std::unique_ptr<WQBeamCrossSection> pIORH = Create(WQ_BEAM_SECTION_IORH, {0, 0, 2, 1, 0.2f, 0.1f, 1, 0.2f});
    Surface s;
    s.ExpandFrom(*pIORH, WQVector(0, 0, 0), WQVector(1, 0, 0), WQVector(0, 0, 1));
    // Three plates, each a box of six faces with four vertices of their own: 24 vertices and 36
    // indices per plate.
    ASSERT_EQ(72u, s.vertices.size());
    ASSERT_EQ(108u, s.triangles.size());
    ASSERT_EQ(72u, s.tags.size());
    // The first plate is the bottom flange: width 1 gives y = 0.5 and -0.5, and thickness 0.2
    // takes it from z = -1 to -0.8.
    EXPECT_VEC_NEAR(Vec3f(0, 0.5f, -1), s.vertices[0]);
    EXPECT_VEC_NEAR(Vec3f(0, 0.5f, -0.8f), s.vertices[1]);
    EXPECT_VEC_NEAR(Vec3f(0, -0.5f, -0.8f), s.vertices[2]);
    EXPECT_VEC_NEAR(Vec3f(0, -0.5f, -1), s.vertices[3]);
    EXPECT_EQ(std::vector<uint32_t>({0, 1, 2, 0, 2, 3}), std::vector<uint32_t>(s.triangles.begin(), s.triangles.begin() + 6));
    // One plate: four vertices of the start face, four of the end face, then four side faces that
    // each run end, start, start, end.
    const std::vector<uint32_t> plateTags = {1, 1, 1, 1, 2, 2, 2, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2};
    EXPECT_EQ(plateTags, std::vector<uint32_t>(s.tags.begin(), s.tags.begin() + 24));

    // A second call appends behind the first.
    s.ExpandFrom(*pIORH, WQVector(0, 0, 0), WQVector(1, 0, 0), WQVector(0, 0, 1));
    ASSERT_EQ(144u, s.vertices.size());
    ASSERT_EQ(216u, s.triangles.size());
    for (size_t k = 0; k < 108; k++)
        EXPECT_EQ(s.triangles[k] + 72, s.triangles[108 + k]) << k;

    // OffsetY moves the section against ey; the unsymmetric I section moves the other way.
    struct Case { int iType; std::initializer_list<float> values; float fShiftY; };
    const Case cases[] = {
        {WQ_BEAM_SECTION_IORH, {0.5f, 0, 2, 1, 0.2f, 0.1f, 1, 0.2f}, -0.5f},
        {WQ_BEAM_SECTION_UNSYMMETRIC_I, {0.5f, 0, 2, 0.1f, 1, 0.5f, 0.2f, 1, 0.5f, 0.2f}, 0.5f},
        {WQ_BEAM_SECTION_UNSYMMETRIC_I, {0, 0.25f, 2, 0.1f, 1, 0.5f, 0.2f, 1, 0.5f, 0.2f}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.iType);
        std::unique_ptr<WQBeamCrossSection> pOffset = Create(c.iType, c.values);
        // The same section with its offsets set to zero serves as reference, so the difference
        // between the two surfaces is the effect of the offsets alone.
        std::unique_ptr<WQBeamCrossSection> pCentred = Create(c.iType, c.values);
        pCentred->SetOffsets(0, 0);
        Surface offset, centred;
        offset.ExpandFrom(*pOffset, WQVector(0, 0, 0), WQVector(1, 0, 0), WQVector(0, 0, 1));
        centred.ExpandFrom(*pCentred, WQVector(0, 0, 0), WQVector(1, 0, 0), WQVector(0, 0, 1));
        // OffsetZ is subtracted for both types, so the sign can be applied here; the sign for y
        // depends on the type and is listed per case.
        const float fShiftZ = -pOffset->GetOffsetZ();
        for (size_t j = 0; j < offset.vertices.size(); j++)
            EXPECT_VEC_NEAR(centred.vertices[j] + Vec3f(0, c.fShiftY, fShiftZ), offset.vertices[j]);
    }
}

// Compares the start and end face of each plate with hand-made corners. The beam direction and the
// slanted orientation map section axes to different world axes, so a mix-up of y and z would show.
TEST(WQElementExpansion, PlateCornersOfEverySectionType)
{
    // Beam along +y with an oblique orientation vector: ey = (0, 0, 1) and ez = (1, 0, 0), the
    // unit part of the orientation perpendicular to the beam; section (y, z) = (z - 3, x - 1).
    const WQVector start(1, 2, 3), end(1, 5, 3), orientation(1, 1, 0);
    struct PlateRow
    {
        // Corners q0 to q3 as pairs of section y and section z.
        float corners[4][2];
        float fStartNormal;  // start face normal along the beam: +1 usual corner order, -1 mirrored
    };
    // A rectangular plate: usually q0 = (larger y, smaller z), q1 = (smaller y, smaller z), q2
    // and q3 above them; a mirrored plate swaps its y or its z sides.
    enum Mirror { NONE, MIRROR_Y, MIRROR_Z };
    // Turns the bounds of a plate into its four corners: rect(-0.6, 0.6, -1, -0.7) gives q0 =
    // (0.6, -1), q1 = (-0.6, -1), q2 = (0.6, -0.7), q3 = (-0.6, -0.7). Swapping one pair of bounds
    // keeps the outline but reverses the winding, which is why the expected normal turns to -1.
    auto rect = [](float y0, float y1, float z0, float z1, Mirror mirror = NONE) {
        if (mirror == MIRROR_Y)
            std::swap(y0, y1);
        if (mirror == MIRROR_Z)
            std::swap(z0, z1);
        return PlateRow{{{y1, z0}, {y0, z0}, {y1, z1}, {y0, z1}}, mirror == NONE ? 1.0f : -1.0f};
    };
    struct Case { int iType; std::initializer_list<float> values; std::vector<PlateRow> plates; };
    const Case cases[] = {
        {WQ_BEAM_SECTION_IORH, {0, 0, 2, 1, 0.2f, 0.1f, 1.2f, 0.3f},
         {rect(-0.6f, 0.6f, -1, -0.7f), rect(-0.5f, 0.5f, 0.8f, 1), rect(-0.05f, 0.05f, -1, 1)}},
        {WQ_BEAM_SECTION_BOX, {0, 0, 2, 1, 0.2f, 0.1f, 0.3f},
         {rect(0.4f, 0.5f, -1, 1), rect(-0.5f, -0.4f, -1, 1), rect(-0.4f, 0.4f, 0.8f, 1), rect(-0.4f, 0.4f, -1, -0.7f)}},
        {WQ_BEAM_SECTION_L, {0, 0, 2, 1, 0.1f, 0.2f, 1}, {rect(0.4f, 0.5f, -1, 1), rect(-0.5f, 0.4f, -1, -0.8f, MIRROR_Z)}},
        {WQ_BEAM_SECTION_L, {0, 0, 2, 1, 0.1f, 0.2f, 2}, {rect(-0.5f, -0.4f, -1, 1), rect(-0.4f, 0.5f, -1, -0.8f, MIRROR_Z)}},
        {WQ_BEAM_SECTION_L, {0, 0, 2, 1, 0.1f, 0.2f, 0}, {rect(-0.5f, -0.4f, -1, 1), rect(-0.4f, 0.5f, -1, -0.8f, MIRROR_Z)}},
        {WQ_BEAM_SECTION_L, {0, 0, 2, 1, 0.1f, 0.2f, -1}, {rect(-0.5f, -0.4f, -1, 1), rect(-0.4f, 0.5f, -1, -0.8f, MIRROR_Z)}},
        {WQ_BEAM_SECTION_CHANNEL, {0, 0, 2, 1, 0.1f, 0.2f, 1},
         {rect(0.4f, 0.5f, -1, 1), rect(-0.5f, 0.4f, 0.8f, 1), rect(-0.5f, 0.4f, -1, -0.8f)}},
        {WQ_BEAM_SECTION_CHANNEL, {0, 0, 2, 1, 0.1f, 0.2f, 2},
         {rect(-0.5f, -0.4f, -1, 1, MIRROR_Y), rect(-0.4f, 0.5f, 0.8f, 1), rect(-0.4f, 0.5f, -1, -0.8f)}},
        {WQ_BEAM_SECTION_CHANNEL, {0, 0, 2, 1, 0.1f, 0.2f, -1},
         {rect(-0.5f, -0.4f, -1, 1, MIRROR_Y), rect(-0.4f, 0.5f, 0.8f, 1), rect(-0.4f, 0.5f, -1, -0.8f)}},
        {WQ_BEAM_SECTION_BAR, {0, 0, 2, 1, 2}, {PlateRow{{{1, -1}, {-1, -1}, {0.5f, 1}, {-0.5f, 1}}, 1}}},
        {WQ_BEAM_SECTION_UNSYMMETRIC_I, {0, 0, 2, 0.1f, 1, 0.7f, 0.2f, 1.5f, 0.5f, 0.3f},
         {rect(-1, 0.5f, -1.3f, -1, MIRROR_Z), rect(-0.3f, 0.7f, 0.8f, 1, MIRROR_Z), rect(-0.05f, 0.05f, -1, 1)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.iType);
        std::unique_ptr<WQBeamCrossSection> pSection = Create(c.iType, c.values);
        Surface s;
        s.ExpandFrom(*pSection, start, end, orientation);
        ASSERT_EQ(24 * c.plates.size(), s.vertices.size());
        ASSERT_EQ(36 * c.plates.size(), s.triangles.size());
        for (size_t p = 0; p < c.plates.size(); p++)
        {
            SCOPED_TRACE(p);
            const PlateRow& plate = c.plates[p];
            // The start face is (q0, q2, q3, q1) at the start node, the end face (q0, q1, q3, q2).
            const int startOrder[4] = {0, 2, 3, 1}, endOrder[4] = {0, 1, 3, 2};
            for (int k = 0; k < 4; k++)
            {
                // Section z runs along world x and section y along world z, so the pair is swapped
                // and the start node (1, 2, 3) is added.
                const float* q = plate.corners[startOrder[k]];
                EXPECT_VEC_NEAR(Vec3f(q[1] + 1, 2, q[0] + 3), s.vertices[24 * p + k]);
                q = plate.corners[endOrder[k]];
                EXPECT_VEC_NEAR(Vec3f(q[1] + 1, 5, q[0] + 3), s.vertices[24 * p + 4 + k]);
            }
            // A plate has 12 triangles, so 12 * p is the first one of its start face. Multiplying
            // by the expected sign lets one comparison serve usual and mirrored plates.
            EXPECT_GT(plate.fStartNormal * s.Normal(12 * p).y(), 0.0f);
            // Goes over the side faces too: the position along the beam, y = 5 or y = 2, decides
            // which tag each vertex must carry.
            for (size_t j = 24 * p; j < 24 * (p + 1); j++)
                EXPECT_EQ(std::fabs(s.vertices[j].y() - 5) < 1e-5 ? END_TAG : START_TAG, s.tags[j]) << j;
        }
    }
}

// An orientation parallel to the beam, here in the opposite direction, has no perpendicular part
// to build section axes from. Widths, heights and offsets then all drop out, and the vertices lie
// exactly on the beam line instead of becoming NaN.
TEST(WQElementExpansion, OrientationAlongTheBeamFlattensPlates)
{
    std::unique_ptr<WQBeamCrossSection> pBox = Create(WQ_BEAM_SECTION_BOX, {0.3f, 0.2f, 2, 1, 0.2f, 0.1f, 0.3f});
    Surface s;
    s.ExpandFrom(*pBox, WQVector(0, 0, 0), WQVector(4, 0, 0), WQVector(-2, 0, 0));
    ASSERT_EQ(96u, s.vertices.size());
    for (const Vec3f& v : s.vertices)
    {
        EXPECT_EQ(0.0f, v.y());
        EXPECT_EQ(0.0f, v.z());
    }
}

// Eccentricities sit in one flat array at element * count per element + node. Reading and writing
// treat a bad node differently: reading returns zero, writing asserts.
TEST(WQElementExpansion, StoreEccentricities)
{
    // With true as first argument a count of zero is refused; with false it is accepted, as the
    // last block of this test shows.
    EXPECT_RVK_ASSERT_STATEMENT(WQElementExpansions store(true, 0), "iNumEccPerElmt > 0");

    WQElementExpansions two(false, 2);
    // No array exists until SetNumElements is called with true, so writing before that asserts.
    EXPECT_EQ(nullptr, two.GetEccentricities());
    EXPECT_RVK_ASSERT(two.SetEccentricity(0, 0, WQVector(1, 1, 1)), "m_paEccentricities");
    EXPECT_TRUE(two.SetNumElements(3, true));
    ASSERT_NE(nullptr, two.GetEccentricities());
    EXPECT_EQ(6, two.GetEccentricities()->GetNumItems());
    EXPECT_EQ(2, two.GetNumEccPerElement());
    two.SetEccentricity(1, 1, WQVector(1, 2, 3));
    // Element 1, node 1 with two per element is item 1 * 2 + 1 = 3.
    EXPECT_EQ(WQVector(1, 2, 3), two.GetEccentricities()->Get(3));
    EXPECT_EQ(WQVector(1, 2, 3), two.GetEccentricity(1, 1));
    EXPECT_EQ(WQVector(0, 0, 0), two.GetEccentricity(1, 0));
    for (int iNode : {2, 3, -1})
        EXPECT_EQ(WQVector(0, 0, 0), two.GetEccentricity(1, iNode)) << iNode;
    EXPECT_RVK_ASSERT(two.SetEccentricity(1, 2, WQVector(1, 1, 1)), "m_iNumEccPerElmt > iElementNode");
    // A negative node would overwrite the previous element's last eccentricity.
    EXPECT_RVK_ASSERT(two.SetEccentricity(1, -1, WQVector(1, 1, 1)), "iElementNode >= 0");
    // Item 1 is where element 1, node -1 would land (1 * 2 - 1), so it must still be zero after
    // the refused write.
    EXPECT_EQ(WQVector(0, 0, 0), two.GetEccentricities()->Get(1));
    // Elements out of range, also those whose item number would overflow.
    EXPECT_RVK_ASSERT(two.GetEccentricity(3, 1), "iIndex < m_iNumItems");
    EXPECT_RVK_ASSERT(two.GetEccentricity(-1, 1), "iIndex >= 0");
    // 2^30 elements times 2 is 2^31, one more than an int can hold. The expected condition is the
    // lower bound, so such an element has to be caught as a negative item number.
    EXPECT_RVK_ASSERT(two.GetEccentricity(1 << 30, 1), "iIndex >= 0");
    EXPECT_RVK_ASSERT(two.SetEccentricity(1 << 30, 1, WQVector(1, 1, 1)), "iIndex >= 0");

    // Resizing discards.
    EXPECT_TRUE(two.SetNumElements(1, false));
    EXPECT_EQ(2, two.GetEccentricities()->GetNumItems());
    EXPECT_EQ(WQVector(0, 0, 0), two.GetEccentricity(0, 1));
    // Resizing to zero leaves an empty array, not a null pointer.
    EXPECT_TRUE(two.SetNumElements(0, true));
    EXPECT_EQ(0, two.GetEccentricities()->GetNumItems());
    EXPECT_EQ(0, two.GetElementExpansionIndices().GetNumItems());
    EXPECT_RVK_ASSERT(two.SetNumElements(-1, true), "iNumItems >= 0");

    WQElementExpansions none(false, 0);
    EXPECT_TRUE(none.SetNumElements(4, true));
    EXPECT_EQ(nullptr, none.GetEccentricities());
    EXPECT_EQ(WQVector(0, 0, 0), none.GetEccentricity(3, 0));
    // The array is missing here as well, but the node check is the one that has to report.
    EXPECT_RVK_ASSERT(none.SetEccentricity(0, 0, WQVector(1, 1, 1)), "m_iNumEccPerElmt > iElementNode");
}

// Each element holds an index into a list of expansions. Fresh elements hold -1, which looks up as
// null.
TEST(WQElementExpansion, StoreExpansionsPerElement)
{
    WQElementExpansions store(false, 0);
    EXPECT_TRUE(store.SetNumElements(3, true));
    for (int e = 0; e < 3; e++)
    {
        EXPECT_EQ(-1, store.GetElementExpansionIndices()[e]);
        EXPECT_EQ(WQVector(0, 0, 0), store.GetOrientation(e));
        EXPECT_EQ(nullptr, store.GetElementExpansion(e));
    }
    store.SetOrientation(2, WQVector(0, 1, 0));
    EXPECT_EQ(WQVector(0, 1, 0), store.GetOrientations()[2]);

    // The store deletes the sections added to it, so ownership is released here; pBar is usable
    // only while the store lives.
    WQBeamCrossSection* pBar = Create(WQ_BEAM_SECTION_BAR, {0, 0, 1, 1, 1}).release();
    EXPECT_EQ(0, store.AddExpansion(nullptr));
    EXPECT_EQ(1, store.AddExpansion(pBar));
    // The same section again keeps its slot, so the store deletes it once.
    EXPECT_EQ(1, store.AddExpansion(pBar));
    // Unlike a section, null is not matched against earlier slots: each null takes a new one. The
    // list is now null, pBar, null, so the count is 3 with nulls and 1 without.
    EXPECT_EQ(2, store.AddExpansion(nullptr));
    EXPECT_EQ(3, store.GetNumExpansions());
    EXPECT_EQ(1, store.GetNumExpansions(false));
    EXPECT_EQ(pBar, store.GetExpansion(1));
    EXPECT_RVK_ASSERT(store.GetExpansion(3), "nIndex >= 0 && nIndex < m_nSize");

    store.SetElementExpansionIndex(0, 1);
    store.SetElementExpansionIndex(1, 0);
    store.SetElementExpansionIndex(2, 7);  // stored unchecked
    EXPECT_EQ(pBar, store.GetElementExpansion(0));
    EXPECT_EQ(nullptr, store.GetElementExpansion(1));
    // The index 7 written above is caught only on lookup, so whoever sets indices has to keep them
    // below the number of expansions.
    EXPECT_RVK_ASSERT(store.GetElementExpansion(2), "nIndex >= 0 && nIndex < m_nSize");

    // In single mode exactly one expansion must be present; this store holds three slots, so the
    // lookup asserts.
    store.SetSingleExpansion(true);
    EXPECT_RVK_ASSERT(store.GetElementExpansion(0), "GetNumExpansions() == 1");

    WQElementExpansions single(false, 0);
    single.SetNumElements(2, true);
    single.SetSingleExpansion(true);
    WQBeamCrossSection* pCone = Create(WQ_BEAM_SECTION_CONE, {0, 0, 1, 1}).release();
    single.AddExpansion(pCone);
    const WQElementExpansions& constSingle = single;
    // No index was set for element 1, so it is still -1, yet the lookup returns the one expansion:
    // single mode ignores the indices.
    EXPECT_EQ(pCone, constSingle.GetElementExpansion(1));
}

TEST(WQElementExpansion, ElementSetOwnsItsStore)
{
    // Leak checking shows that a replaced store and the last one are deleted with their sections.
    WQDataFEMElements elements;
    WQElementExpansions* pFirst = new WQElementExpansions(true, 2);
    pFirst->SetNumElements(2, true);
    pFirst->AddExpansion(Create(WQ_BEAM_SECTION_PIPE, {0, 0, 1, 0.1f}).release());
    elements.SetElementExpansions(pFirst);
    // Setting the store that is already held must not delete it; otherwise the pointer returned
    // below would dangle.
    elements.SetElementExpansions(pFirst);
    EXPECT_EQ(pFirst, elements.GetElementExpansions());

    WQElementExpansions* pSecond = new WQElementExpansions(false, 0);
    pSecond->AddExpansion(Create(WQ_BEAM_SECTION_IORH, {0, 0, 1, 1, 1, 1, 1, 1}).release());
    // pFirst is deleted by this call together with its pipe and must not be used afterwards.
    elements.SetElementExpansions(pSecond);
    EXPECT_EQ(pSecond, elements.GetElementExpansions());
}
