/*
 * Checks the float and byte colours with three and four components, and the conversions between
 * them. Bytes become floats by division by 255; going back, constructors truncate while the byte
 * accessors round, and both clamp to 0 to 255. Named colours are compared with a full table, and
 * unknown identifiers must fail by every route tried. Comparisons are exact, without tolerance, so
 * a change in the arithmetic can break them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "rvkColor.h"

using rvk::Color3f;
using rvk::Color3ub;
using rvk::Color4f;
using rvk::Color4ub;

namespace {

// True only if all six routes reject the value: construction of the four colour types and
// assignment to the two three-component ones. An accepted value is expected to leave an empty
// text, which does not begin with the message and so makes the result false.
bool failsUnknownIdent(int ident)
{
    const auto id = static_cast<Color3ub::ColorIdent>(ident);
    const std::string texts[] = {
        failureText([&] { Color3ub c(id); }),
        failureText([&] { Color3f c(id); }),
        failureText([&] { Color4f c(id); }),
        failureText([&] { Color4ub c(id); }),
        failureText([&] { Color3ub c; c = id; }),
        failureText([&] { Color3f c; c = id; }),
    };
    for (const std::string& t : texts)
    {
        // The unconditional failure: the message and no expression.
        if (t.rfind("Unknown ColorIdent", 0) != 0 || t.find("Expression") != std::string::npos) return false;
    }
    return true;
}

}  // namespace

TEST(Color, NamedColorTable)
{
    // Row i holds the red, green and blue bytes of enumerator value i, so reordering the
    // enumeration or inserting into it means changing this table too.
    const unsigned char table[37][3] = {
        {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {255, 255, 0},   {0, 255, 255},   {255, 0, 255},
        {255, 255, 255}, {0, 0, 0},       {192, 192, 192}, {128, 128, 128}, {64, 64, 64},    {165, 42, 42},
        {220, 20, 60},   {0, 0, 139},     {139, 139, 0},   {0, 139, 139},   {0, 100, 0},     {139, 0, 139},
        {255, 140, 0},   {139, 0, 0},     {148, 0, 211},   {255, 20, 147},  {34, 139, 34},   {255, 215, 0},
        {173, 255, 47},  {75, 0, 130},    {128, 128, 0},   {255, 165, 0},   {255, 69, 0},    {218, 112, 214},
        {255, 192, 203}, {128, 0, 128},   {46, 139, 87},   {135, 206, 235}, {238, 130, 238}, {154, 205, 50},
        {81, 134, 148},
    };
    for (int i = 0; i < 37; ++i)
    {
        const auto id = static_cast<Color3ub::ColorIdent>(i);
        const Color3ub expected(table[i][0], table[i][1], table[i][2]);
        EXPECT_TRUE(Color3ub(id) == expected) << i;
        EXPECT_TRUE(Color4ub(id) == Color4ub(expected, 255)) << i;
        const Color3f f(id);
        // Exact comparison works because the expected value comes from the same float division.
        EXPECT_EQ(table[i][0] / 255.0f, f.r()) << i;
        EXPECT_EQ(table[i][1] / 255.0f, f.g()) << i;
        EXPECT_EQ(table[i][2] / 255.0f, f.b()) << i;
        EXPECT_TRUE(Color4f(id) == Color4f(f, 1.0f)) << i;

        Color3ub assigned;
        assigned = id;
        EXPECT_TRUE(assigned == expected) << i;
    }
    // Ties the last enumerator value to the last row, 36, which makes 37 the first unknown value.
    EXPECT_EQ(Color3ub::GRAY_TEAL, 36);
    EXPECT_TRUE(Color3ub(Color3ub::RED) == Color3ub(255, 0, 0));
}

TEST(Color, UnknownIdentFails)
{
    EXPECT_TRUE(failsUnknownIdent(37));
    EXPECT_TRUE(failsUnknownIdent(-1));
    EXPECT_TRUE(failsUnknownIdent(1000));
    // The counter-check: a known value must produce no failure text.
    EXPECT_EQ("", failureText([] { Color3ub c(static_cast<Color3ub::ColorIdent>(0)); }));
}

TEST(Color, Defaults)
{
    EXPECT_TRUE(Color3f() == Color3f(0, 0, 0));
    EXPECT_TRUE(Color3ub() == Color3ub(0, 0, 0));
    // Four-component defaults are opaque black: alpha is 1 as a float and 255 as a byte.
    EXPECT_TRUE(Color4f() == Color4f(0, 0, 0, 1));
    EXPECT_TRUE(Color4ub() == Color4ub(0, 0, 0, 255));
    EXPECT_TRUE(Color4f().isValid());
    EXPECT_TRUE(Color4ub(Color4f()) == Color4ub(0, 0, 0, 255));
    EXPECT_TRUE(Color4f(Color4ub()) == Color4f(0, 0, 0, 1));
    EXPECT_TRUE(Color4ub(Color3ub(1, 2, 3)) == Color4ub(1, 2, 3, 255));
    EXPECT_TRUE(Color4f(Color3f(0.1f, 0.2f, 0.3f)) == Color4f(0.1f, 0.2f, 0.3f, 1.0f));
}

TEST(Color, ByteToFloat)
{
    const Color3f f(Color3ub(255, 0, 51));
    EXPECT_EQ(1.0f, f.r());
    EXPECT_EQ(0.0f, f.g());
    EXPECT_EQ(51 / 255.0f, f.b());
    EXPECT_TRUE(Color3f::fromByteColor(255, 0, 51) == f);

    const Color4f f4(Color4ub(0, 255, 0, 128));
    EXPECT_EQ(1.0f, f4.g());
    EXPECT_EQ(128 / 255.0f, f4.a());
}

TEST(Color, RoundedBytesAndTruncatingConstructors)
{
    const Color3f half(0.5f, 0.5f, 0.5f);
    // 0.5 * 255 is 127.5, which the accessors round to 128 and the constructors below cut to 127.
    EXPECT_EQ(128, half.rByte());
    EXPECT_EQ(128, half.gByte());
    EXPECT_EQ(128, half.bByte());
    EXPECT_TRUE(Color3ub(half) == Color3ub(127, 127, 127));
    EXPECT_TRUE(Color4ub(Color4f(0.5f, 1.0f, 0.0f, 0.5f)) == Color4ub(127, 255, 0, 127));

    // Round trip of every byte through the float colour.
    for (int i = 0; i < 256; ++i)
    {
        // The stored fraction may lie slightly off b / 255. Rounding restores b, where truncating
        // could give b - 1.
        const auto b = static_cast<unsigned char>(i);
        EXPECT_EQ(b, Color3f(Color3ub(b, b, b)).rByte()) << i;
    }

    // 1.2 * 255 is 306, too large for a byte, so it must be limited before the conversion.
    EXPECT_EQ(255, Color3f(1.2f, 0, 0).rByte());
    EXPECT_EQ(0, Color3f(-0.3f, 0, 0).rByte());
    EXPECT_EQ(0, Color3f(0, 0, -0.001f).bByte());
    EXPECT_EQ(255, Color3f(0, 1e30f, 0).gByte());
}

// Out-of-range and not-a-number components clamp into the byte range instead of an
// undefined float-to-byte conversion.
TEST(Color, TruncatingConstructorsClampOutOfRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Every ordered comparison with a NaN is false, so a clamp made of a "below 0" and an "above
    // 255" test would let it through. The expected result is 0.
    EXPECT_TRUE(Color3ub(Color3f(1.2f, -0.3f, nan)) == Color3ub(255, 0, 0));
    EXPECT_TRUE(Color3ub(Color3f(inf, -inf, 1e30f)) == Color3ub(255, 0, 255));
    // Alpha follows the same clamping as the colour components: 1.5 gives 255.
    EXPECT_TRUE(Color4ub(Color4f(2.0f, -5.0f, nan, 1.5f)) == Color4ub(255, 0, 0, 255));
    EXPECT_EQ(0, Color3f(nan, 0, 0).rByte());
}

TEST(Color, Validity)
{
    EXPECT_TRUE(Color3f(0, 1, 0.5f).isValid());
    // Both ends, 0 and 1, are valid themselves; anything beyond them is not, however small the
    // excess.
    EXPECT_FALSE(Color3f(1.0001f, 0, 0).isValid());
    EXPECT_FALSE(Color3f(0, -0.0001f, 0).isValid());
    // Validity has to be tested as "inside the range", since a NaN is neither below 0 nor above 1.
    EXPECT_FALSE(Color3f(0, 0, std::nanf("")).isValid());
    EXPECT_TRUE(Color4f(1, 1, 1, 0).isValid());
    EXPECT_FALSE(Color4f(0, 0, 0, 1.5f).isValid());
    EXPECT_FALSE(Color4f(0, 0, 0, std::nanf("")).isValid());
}

TEST(Color, AccessorsSetAndEquality)
{
    Color3f c(0.1f, 0.2f, 0.3f);
    c.r() = 0.9f;
    EXPECT_EQ(0.9f, c.r());
    c.set(0.4f, 0.5f, 0.6f);
    EXPECT_EQ(0.4f, c.ptr()[0]);
    EXPECT_EQ(0.6f, c.ptr()[2]);
    // These two blue values are neighbouring floats, about 0.00000006 apart, and must still count
    // as different.
    EXPECT_TRUE(c != Color3f(0.4f, 0.5f, 0.6000001f));

    Color4f c4;
    c4.set(c, 0.25f);
    EXPECT_TRUE(c4 == Color4f(0.4f, 0.5f, 0.6f, 0.25f));
    // Setting without an alpha resets it to 1 instead of keeping the earlier 0.25.
    c4.set(c);
    EXPECT_EQ(1.0f, c4.a());
    EXPECT_TRUE(c4.toColor3f() == c);
    // Only alpha now differs (0 against 1), so this shows that it takes part in the comparison.
    c4.a() = 0;
    EXPECT_TRUE(c4 != Color4f(c));

    Color4ub b4(1, 2, 3, 4);
    b4.a() = 9;
    // Alpha is the fourth byte behind ptr(), after red, green and blue.
    EXPECT_EQ(9, b4.ptr()[3]);
    EXPECT_TRUE(b4 != Color4ub(1, 2, 3, 4));
    b4.set(5, 6, 7, 8);
    EXPECT_TRUE(b4 == Color4ub(Color3ub(5, 6, 7), 8));
}
