/*
 * Converts colours between bytes and floats and looks up the named ones. Names resolve through one
 * byte table, and the float and RGBA classes build on that result. Going from float to byte has
 * two forms: the converting constructors truncate, while rByte(), gByte() and bByte() round. Both
 * end in truncateToByte(), which does the clamping.
 */
#include "rvkColor.h"

#include "rvkAssert.h"
#include "rvkMath.h"

namespace rvk {

namespace {

// Row n belongs to the ColorIdent with value n, so the rows must keep the order of the enum; row
// 36 is GRAY_TEAL.
const unsigned char COLOR_TABLE[37][3] = {
    {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {255, 255, 0},   {0, 255, 255},   {255, 0, 255},
    {255, 255, 255}, {0, 0, 0},       {192, 192, 192}, {128, 128, 128}, {64, 64, 64},    {165, 42, 42},
    {220, 20, 60},   {0, 0, 139},     {139, 139, 0},   {0, 139, 139},   {0, 100, 0},     {139, 0, 139},
    {255, 140, 0},   {139, 0, 0},     {148, 0, 211},   {255, 20, 147},  {34, 139, 34},   {255, 215, 0},
    {173, 255, 47},  {75, 0, 130},    {128, 128, 0},   {255, 165, 0},   {255, 69, 0},    {218, 112, 214},
    {255, 192, 203}, {128, 0, 128},   {46, 139, 87},   {135, 206, 235}, {238, 130, 238}, {154, 205, 50},
    {81, 134, 148},
};

const unsigned char* tableEntry(Color3ub::ColorIdent colorIdent)
{
    // The cast turns a negative value into a very large one, so a single comparison rejects both
    // ends. RVK_FAIL_MSG throws, so the table is never read with a bad index.
    if (static_cast<unsigned int>(colorIdent) > 36u)
    {
        RVK_FAIL_MSG("Unknown ColorIdent");
    }
    return COLOR_TABLE[static_cast<unsigned int>(colorIdent)];
}

// Integer part toward zero, kept inside 0..255: converting a float outside the byte range
// (or not a number) straight to unsigned char is undefined.
unsigned char truncateToByte(float v)
{
    // Written as a negated test so that NaN, for which every comparison is false, also ends up as
    // 0.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<unsigned char>(static_cast<int>(v));
}

float byteToFloat(unsigned char v)
{
    return static_cast<float>(v) / 255.0f;
}

bool componentValid(float c)
{
    return Math::valueInRange(c, 0.0f, 1.0f);
}

}  // namespace

// Color3ub

Color3ub::Color3ub(ColorIdent colorIdent)
{
    const unsigned char* e = tableEntry(colorIdent);
    set(e[0], e[1], e[2]);
}

// 0.5 becomes 127.5 and is cut to 127, where Color3f::rByte() gives 128 for the same component.
Color3ub::Color3ub(const Color3f& color)
    : m_rgb{truncateToByte(color.r() * 255.0f), truncateToByte(color.g() * 255.0f), truncateToByte(color.b() * 255.0f)}
{
}

// The new colour is complete before the assignment, so an unknown ident throws and leaves this one
// unchanged.
Color3ub& Color3ub::operator=(ColorIdent colorIdent)
{
    *this = Color3ub(colorIdent);
    return *this;
}

// Color3f

Color3f::Color3f(Color3ub::ColorIdent colorIdent)
{
    const Color3ub c(colorIdent);
    *this = fromByteColor(c.r(), c.g(), c.b());
}

// Dividing by 255 maps 0 to 0.0 and 255 to exactly 1.0, so a converted byte stays within the range
// isValid() accepts.
Color3f::Color3f(const Color3ub& color)
    : m_rgb{byteToFloat(color.r()), byteToFloat(color.g()), byteToFloat(color.b())}
{
}

Color3f& Color3f::operator=(Color3ub::ColorIdent colorIdent)
{
    *this = Color3f(colorIdent);
    return *this;
}

bool Color3f::isValid() const
{
    return componentValid(m_rgb[0]) && componentValid(m_rgb[1]) && componentValid(m_rgb[2]);
}

// Rounding adds 0.5 before the truncation; the clamp covers below 0 and above 255.
unsigned char Color3f::rByte() const { return truncateToByte(m_rgb[0] * 255.0f + 0.5f); }
unsigned char Color3f::gByte() const { return truncateToByte(m_rgb[1] * 255.0f + 0.5f); }
unsigned char Color3f::bByte() const { return truncateToByte(m_rgb[2] * 255.0f + 0.5f); }

// The rounding getters undo this conversion: 139 becomes about 0.545, and rByte() brings back 139,
// since the small float error is far below the added 0.5.
Color3f Color3f::fromByteColor(unsigned char r, unsigned char g, unsigned char b)
{
    return Color3f(byteToFloat(r), byteToFloat(g), byteToFloat(b));
}

// Color4f

Color4f::Color4f(const Color3f& rgb, float alpha) : m_rgba{rgb.r(), rgb.g(), rgb.b(), alpha} {}

Color4f::Color4f(const Color3f& rgb) : m_rgba{rgb.r(), rgb.g(), rgb.b(), 1.0f} {}

Color4f::Color4f(Color3ub::ColorIdent colorIdent) : Color4f(Color3f(colorIdent)) {}

Color4f::Color4f(const Color4ub& color)
    : m_rgba{byteToFloat(color.r()), byteToFloat(color.g()), byteToFloat(color.b()), byteToFloat(color.a())}
{
}

// Compares exactly, without tolerance. A component of 0.5 sent through Color4ub returns as
// 127/255, about 0.498, and no longer matches; a NaN component never equals anything, itself
// included.
bool Color4f::operator==(const Color4f& o) const
{
    return m_rgba[0] == o.m_rgba[0] && m_rgba[1] == o.m_rgba[1] && m_rgba[2] == o.m_rgba[2] && m_rgba[3] == o.m_rgba[3];
}

void Color4f::set(const Color3f& rgb, float alpha)
{
    set(rgb.r(), rgb.g(), rgb.b(), alpha);
}

void Color4f::set(const Color3f& rgb)
{
    set(rgb.r(), rgb.g(), rgb.b(), 1.0f);
}

bool Color4f::isValid() const
{
    return componentValid(m_rgba[0]) && componentValid(m_rgba[1]) && componentValid(m_rgba[2]) && componentValid(m_rgba[3]);
}

// Color4ub

Color4ub::Color4ub(const Color3ub& rgb, unsigned char alpha) : m_rgba{rgb.r(), rgb.g(), rgb.b(), alpha} {}

Color4ub::Color4ub(const Color3ub& rgb) : m_rgba{rgb.r(), rgb.g(), rgb.b(), 255} {}

Color4ub::Color4ub(Color3ub::ColorIdent colorIdent) : Color4ub(Color3ub(colorIdent)) {}

// Alpha is truncated like the colour components, so 0.5 gives 127. For rounded colour bytes go
// through toColor3f(), which drops alpha.
Color4ub::Color4ub(const Color4f& color)
    : m_rgba{truncateToByte(color.r() * 255.0f), truncateToByte(color.g() * 255.0f), truncateToByte(color.b() * 255.0f),
             truncateToByte(color.a() * 255.0f)}
{
}

bool Color4ub::operator==(const Color4ub& o) const
{
    return m_rgba[0] == o.m_rgba[0] && m_rgba[1] == o.m_rgba[1] && m_rgba[2] == o.m_rgba[2] && m_rgba[3] == o.m_rgba[3];
}

}  // namespace rvk
