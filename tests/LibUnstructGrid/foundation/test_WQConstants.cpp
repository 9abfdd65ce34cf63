/*
 * Checks the values of the shared colour and name constants, and that they are ready early enough
 * for other load-time objects to copy. Two globals take such copies before the tests run, and the
 * tests later compare them with the expected values. The two tables hold references, so the
 * comparisons read the constants themselves. The colour test also makes sure that no two entries
 * have the same components.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "WQOConstants.h"

namespace {

// Read by a load-time object of this unit: the constants must already be built.
const WQString g_sCopiedAtLoad(WQ_FX_POSITION_RESULT_POSITIONS);
// The copy keeps whatever the constant held during static initialization, so a constant built too
// late would still show up as a wrong value in the test below.
const WQByteColor g_whiteAtLoad = WQ_COLOR_WHITE;

TEST(WQConstants, PaletteValues)
{
    struct Entry
    {
        const WQByteColor& color;
        int r, g, b;
    };
    const Entry palette[] = {
        {WQ_COLOR_RED, 255, 0, 0},           {WQ_COLOR_GREEN, 0, 255, 0},
        {WQ_COLOR_BLUE, 0, 0, 255},          {WQ_COLOR_YELLOW, 255, 255, 0},
        {WQ_COLOR_CYAN, 0, 255, 255},        {WQ_COLOR_MAGENTA, 255, 0, 255},
        {WQ_COLOR_WHITE, 255, 255, 255},     {WQ_COLOR_BLACK, 0, 0, 0},
        {WQ_COLOR_LIGHT_GRAY, 192, 192, 192}, {WQ_COLOR_GRAY, 128, 128, 128},
        {WQ_COLOR_DARK_GRAY, 64, 64, 64},    {WQ_COLOR_BROWN, 165, 42, 42},
        {WQ_COLOR_CRIMSON, 220, 20, 60},     {WQ_COLOR_DARK_BLUE, 0, 0, 139},
        {WQ_COLOR_DARK_CYAN, 0, 139, 139},   {WQ_COLOR_DARK_GREEN, 0, 100, 0},
        {WQ_COLOR_DARK_MAGENTA, 139, 0, 139}, {WQ_COLOR_DARK_ORANGE, 255, 140, 0},
        {WQ_COLOR_DARK_RED, 139, 0, 0},      {WQ_COLOR_DARK_VIOLET, 148, 0, 211},
        {WQ_COLOR_DEEP_PINK, 255, 20, 147},  {WQ_COLOR_FOREST_GREEN, 34, 139, 34},
        {WQ_COLOR_GOLD, 255, 215, 0},        {WQ_COLOR_GREEN_YELLOW, 173, 255, 47},
        {WQ_COLOR_INDIGO, 75, 0, 130},       {WQ_COLOR_OLIVE, 128, 128, 0},
        {WQ_COLOR_ORANGE, 255, 165, 0},      {WQ_COLOR_ORANGE_RED, 255, 69, 0},
        {WQ_COLOR_ORCHID, 218, 112, 214},    {WQ_COLOR_PINK, 255, 192, 203},
        {WQ_COLOR_PURPLE, 128, 0, 128},      {WQ_COLOR_SEA_GREEN, 46, 139, 87},
        {WQ_COLOR_SKY_BLUE, 135, 206, 235},  {WQ_COLOR_VIOLET, 238, 130, 238},
        {WQ_COLOR_YELLOW_GREEN, 154, 205, 50},
    };
    // Pins the table length, which the count of distinct colours below relies on.
    ASSERT_EQ(sizeof(palette) / sizeof(palette[0]), 35u);

    // The set drops repeated triples, so its size falls below 35 if two constants share a colour.
    // Tuples are used because they come with the ordering a set needs.
    std::set<std::tuple<int, int, int>> distinct;
    for (const Entry& e : palette)
    {
        EXPECT_EQ(e.color, WQByteColor(e.r, e.g, e.b)) << e.r << "," << e.g << "," << e.b;
        distinct.insert(std::make_tuple(e.color.r, e.color.g, e.color.b));
    }
    EXPECT_EQ(distinct.size(), 35u);

    EXPECT_EQ(g_whiteAtLoad, WQByteColor(255, 255, 255));
    EXPECT_EQ(WQ_ZERO_INT_COORD2D, WQIntCoord2D(0, 0));
}

TEST(WQConstants, DataEntryNames)
{
    struct Entry
    {
        const WQString& name;
        const char* text;
    };
    const Entry names[] = {
        {WQ_FX_ELEMENT_DIRECTIONS, "Directions"},
        {WQ_FX_ELEMENT_ECCENTRICITIES, "Eccentricities"},
        {WQ_FX_ELEMENT_ELEMENT_INDICES, "ElementIndices"},
        {WQ_FX_ELEMENT_CROSS_SECTION_MAPPING, "ElementToCrossSectionMapping"},
        {WQ_FX_ELEMENT_POLYHEDRON_ELEMENT_NODE_COUNTS, "PolyhedronElementNodeCounts"},
        {WQ_FX_ELEMENT_POLYHEDRON_FACE_COUNTS, "PolyhedronFaceCounts"},
        {WQ_FX_ELEMENT_POLYHEDRON_FACE_LOCAL_NODES, "PolyhedronFaceLocalNodes"},
        {WQ_FX_ELEMENT_POLYHEDRON_FACE_NODE_COUNTS, "PolyhedronFaceNodeCounts"},
        {WQ_FX_POSITION_RESULT_ELEMENT_INDICES, "ElementIndices"},
        {WQ_FX_POSITION_RESULT_SCALAR_RESULT, "ScalarResult"},
        {WQ_FX_POSITION_RESULT_VECTOR_RESULT, "VectorResult"},
        {WQ_FX_POSITION_RESULT_VECTOR_TYPES, "VectorTypes"},
        {WQ_FX_POSITION_RESULT_POSITIONS, "Positions"},
    };
    for (const Entry& e : names)
    {
        // Checked apart from the text so that a name that was never built is reported as null. The
        // expected text is streamed because the loop gives no other hint which entry failed.
        EXPECT_FALSE(e.name.IsNull()) << e.text;
        EXPECT_TRUE(e.name == WQString(e.text)) << e.text;
    }
    // The two constants carry the same text but must remain separate objects, hence one comparison
    // by value and one by address.
    EXPECT_TRUE(WQ_FX_ELEMENT_ELEMENT_INDICES == WQ_FX_POSITION_RESULT_ELEMENT_INDICES);
    EXPECT_NE(&WQ_FX_ELEMENT_ELEMENT_INDICES, &WQ_FX_POSITION_RESULT_ELEMENT_INDICES);
    EXPECT_TRUE(g_sCopiedAtLoad == WQString("Positions"));
}

}  // namespace
