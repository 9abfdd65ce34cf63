/*
 * Defines small colour values, RGB and RGBA, each as bytes or as floats. Named colours enter
 * through Color3ub::ColorIdent, which all four classes accept directly. Conversions between the
 * byte and float forms are explicit, because going to bytes loses precision. Float components are
 * stored as given, so callers that need 0..1 have to ask isValid(), while conversion to bytes
 * clamps by itself.
 */
#pragma once

namespace rvk {

// Color3ub's constructor mentions Color3f, and Color4f's mentions Color4ub, ahead of their
// definitions.
class Color3f;
class Color4f;
class Color4ub;

// RGB in bytes 0..255, with the fixed table of named colours.
class Color3ub
{
public:
    // The values run on from 0 and index the colour table in rvkColor.cpp. A new name belongs at
    // the end, together with a new table row, a larger table dimension and a higher limit in
    // tableEntry(); inserting one in the middle would shift the colours of all names after it.
    enum ColorIdent : int
    {
        RED = 0,
        GREEN,
        BLUE,
        YELLOW,
        CYAN,
        MAGENTA,
        WHITE,
        BLACK,
        LIGHT_GRAY,
        GRAY,
        DARK_GRAY,
        BROWN,
        CRIMSON,
        DARK_BLUE,
        DARK_YELLOW,
        DARK_CYAN,
        DARK_GREEN,
        DARK_MAGENTA,
        DARK_ORANGE,
        DARK_RED,
        DARK_VIOLET,
        DEEP_PINK,
        FOREST_GREEN,
        GOLD,
        GREEN_YELLOW,
        INDIGO,
        OLIVE,
        ORANGE,
        ORANGE_RED,
        ORCHID,
        PINK,
        PURPLE,
        SEA_GREEN,
        SKY_BLUE,
        VIOLET,
        YELLOW_GREEN,
        GRAY_TEAL  // 36, the last one
    };

public:
    constexpr Color3ub() : m_rgb{0, 0, 0} {}
    constexpr Color3ub(unsigned char r, unsigned char g, unsigned char b) : m_rgb{r, g, b} {}
    // Not explicit, so a ColorIdent can be passed wherever a Color3ub is expected.
    Color3ub(ColorIdent colorIdent);  // fails with "Unknown ColorIdent" outside the table
    explicit Color3ub(const Color3f& color);  // truncates; out-of-range values clamp to 0..255

    Color3ub& operator=(ColorIdent colorIdent);

    bool operator==(const Color3ub& o) const { return m_rgb[0] == o.m_rgb[0] && m_rgb[1] == o.m_rgb[1] && m_rgb[2] == o.m_rgb[2]; }
    bool operator!=(const Color3ub& o) const { return !(*this == o); }

    const unsigned char& r() const { return m_rgb[0]; }
    const unsigned char& g() const { return m_rgb[1]; }
    const unsigned char& b() const { return m_rgb[2]; }
    // Hands out a reference to the stored component, so c.r() = 10 changes the colour; it must not
    // be kept longer than the object.
    unsigned char& r() { return m_rgb[0]; }
    unsigned char& g() { return m_rgb[1]; }
    unsigned char& b() { return m_rgb[2]; }

    void set(unsigned char r, unsigned char g, unsigned char b) { m_rgb[0] = r; m_rgb[1] = g; m_rgb[2] = b; }

    // Points to three consecutive bytes in the order r, g, b, inside this object.
    const unsigned char* ptr() const { return m_rgb; }
    unsigned char* ptr() { return m_rgb; }

private:
    unsigned char m_rgb[3];
};

// RGB in floats; valid when every component lies in 0..1, which only isValid() tests.
class Color3f
{
public:
    constexpr Color3f() : m_rgb{0.0f, 0.0f, 0.0f} {}
    constexpr Color3f(float r, float g, float b) : m_rgb{r, g, b} {}
    // Takes the table's bytes and divides them by 255, so DARK_BLUE has a blue of 139/255, about
    // 0.545.
    Color3f(Color3ub::ColorIdent colorIdent);
    explicit Color3f(const Color3ub& color);

    Color3f& operator=(Color3ub::ColorIdent colorIdent);

    // Exact float comparison, so two colours that differ only by rounding count as different.
    bool operator==(const Color3f& o) const { return m_rgb[0] == o.m_rgb[0] && m_rgb[1] == o.m_rgb[1] && m_rgb[2] == o.m_rgb[2]; }
    bool operator!=(const Color3f& o) const { return !(*this == o); }

    const float& r() const { return m_rgb[0]; }
    const float& g() const { return m_rgb[1]; }
    const float& b() const { return m_rgb[2]; }
    float& r() { return m_rgb[0]; }
    float& g() { return m_rgb[1]; }
    float& b() { return m_rgb[2]; }

    // Stores without clamping: 2.0 stays 2.0 until a conversion to bytes turns it into 255.
    void set(float r, float g, float b) { m_rgb[0] = r; m_rgb[1] = g; m_rgb[2] = b; }

    bool isValid() const;

    // Rounded and clamped to 0..255.
    unsigned char rByte() const;
    unsigned char gByte() const;
    unsigned char bByte() const;

    static Color3f fromByteColor(unsigned char r, unsigned char g, unsigned char b);

    const float* ptr() const { return m_rgb; }
    float* ptr() { return m_rgb; }

private:
    // Array<Color3f> moves these objects as raw bytes, so the class has to stay free of virtual
    // functions and of members that own something.
    float m_rgb[3];
};

// RGBA in floats; alpha 1 by default.
class Color4f
{
public:
    // Opaque black: alpha starts at 1 although the colour components start at 0.
    constexpr Color4f() : m_rgba{0.0f, 0.0f, 0.0f, 1.0f} {}
    constexpr Color4f(float r, float g, float b, float a) : m_rgba{r, g, b, a} {}
    Color4f(const Color3f& rgb, float alpha);
    // Explicit, so adding an opaque alpha to an RGB colour has to be spelled out; the ColorIdent
    // constructor below does the same without being asked.
    explicit Color4f(const Color3f& rgb);
    Color4f(Color3ub::ColorIdent colorIdent);
    explicit Color4f(const Color4ub& color);

    bool operator==(const Color4f& o) const;
    bool operator!=(const Color4f& o) const { return !(*this == o); }

    const float& r() const { return m_rgba[0]; }
    const float& g() const { return m_rgba[1]; }
    const float& b() const { return m_rgba[2]; }
    const float& a() const { return m_rgba[3]; }
    float& r() { return m_rgba[0]; }
    float& g() { return m_rgba[1]; }
    float& b() { return m_rgba[2]; }
    float& a() { return m_rgba[3]; }

    void set(float r, float g, float b, float a) { m_rgba[0] = r; m_rgba[1] = g; m_rgba[2] = b; m_rgba[3] = a; }
    void set(const Color3f& rgb, float alpha);
    // Resets alpha to 1 instead of keeping the previous value; use the overload with alpha to
    // preserve it.
    void set(const Color3f& rgb);

    bool isValid() const;
    // Alpha is dropped, not multiplied in: (1, 0, 0, 0.5) becomes (1, 0, 0).
    Color3f toColor3f() const { return Color3f(m_rgba[0], m_rgba[1], m_rgba[2]); }

    const float* ptr() const { return m_rgba; }
    float* ptr() { return m_rgba; }

private:
    float m_rgba[4];
};

// RGBA in bytes; alpha 255 by default.
class Color4ub
{
public:
    constexpr Color4ub() : m_rgba{0, 0, 0, 255} {}
    constexpr Color4ub(unsigned char r, unsigned char g, unsigned char b, unsigned char a) : m_rgba{r, g, b, a} {}
    Color4ub(const Color3ub& rgb, unsigned char alpha);
    explicit Color4ub(const Color3ub& rgb);
    Color4ub(Color3ub::ColorIdent colorIdent);
    explicit Color4ub(const Color4f& color);  // truncates; out-of-range values clamp to 0..255

    bool operator==(const Color4ub& o) const;
    bool operator!=(const Color4ub& o) const { return !(*this == o); }

    const unsigned char& r() const { return m_rgba[0]; }
    const unsigned char& g() const { return m_rgba[1]; }
    const unsigned char& b() const { return m_rgba[2]; }
    const unsigned char& a() const { return m_rgba[3]; }
    unsigned char& r() { return m_rgba[0]; }
    unsigned char& g() { return m_rgba[1]; }
    unsigned char& b() { return m_rgba[2]; }
    unsigned char& a() { return m_rgba[3]; }

    void set(unsigned char r, unsigned char g, unsigned char b, unsigned char a) { m_rgba[0] = r; m_rgba[1] = g; m_rgba[2] = b; m_rgba[3] = a; }

    // Four consecutive bytes in the order r, g, b, a, whatever the byte order of the machine.
    const unsigned char* ptr() const { return m_rgba; }
    unsigned char* ptr() { return m_rgba; }

private:
    // Held in Array<Color4ub> as well, which copies elements with memmove, so the members must
    // remain plain bytes.
    unsigned char m_rgba[4];
};

}  // namespace rvk
