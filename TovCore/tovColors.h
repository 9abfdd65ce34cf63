/*
 * Holds three- and four-component colours as plain floats with accessors and comparison. Values
 * are checked when given to a constructor but not when written through a reference, so code that
 * writes components calls isValid to learn whether the colour is still in range.
 */
#pragma once

namespace tov {

// Colours with float components, valid when each lies in 0.0..1.0. The component
// constructors check it with the parameter assertion; the writable accessors do not.

class Color3f
{
public:
    // Black, and constexpr, so constants can be made without running the checks.
    constexpr Color3f() : m_r(0.0f), m_g(0.0f), m_b(0.0f) {}
    Color3f(float r, float g, float b);

    float r() const { return m_r; }
    float g() const { return m_g; }
    float b() const { return m_b; }
    // Chosen on non-const objects; the reference stays good only as long as the colour does.
    float& r() { return m_r; }
    float& g() { return m_g; }
    float& b() { return m_b; }

    // Exact comparison without tolerance: 0.1f + 0.2f may differ from 0.3f, and a colour with a
    // NaN component is unequal even to itself.
    bool operator==(const Color3f& o) const { return m_r == o.m_r && m_g == o.m_g && m_b == o.m_b; }
    bool operator!=(const Color3f& o) const { return !(*this == o); }

    bool isValid() const;

private:
    float m_r;
    float m_g;
    float m_b;
};

class Color4f
{
public:
    // Black and fully opaque: alpha starts at 1, not 0.
    constexpr Color4f() : m_r(0.0f), m_g(0.0f), m_b(0.0f), m_a(1.0f) {}
    Color4f(float r, float g, float b, float a);

    float r() const { return m_r; }
    float g() const { return m_g; }
    float b() const { return m_b; }
    float a() const { return m_a; }
    float& r() { return m_r; }
    float& g() { return m_g; }
    float& b() { return m_b; }
    float& a() { return m_a; }

    bool operator==(const Color4f& o) const { return m_r == o.m_r && m_g == o.m_g && m_b == o.m_b && m_a == o.m_a; }
    bool operator!=(const Color4f& o) const { return !(*this == o); }

    bool isValid() const;

private:
    float m_r;
    float m_g;
    float m_b;
    float m_a;
};

}  // namespace tov
