/*
 * Defines vector values of two and three components in float and double, and the constants that
 * stand for a missing number. Short arithmetic is inline here; division, roots and matrix
 * transforms are defined in tovVectors.cpp. operator* has two meanings, scaling when given a
 * number and the dot product when given a vector, and the three-component types add operator^ for
 * the cross product. Methods that change a vector work in place, and the binary operators return a
 * new value.
 */
#pragma once

#include <cfloat>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace tov {

// A forward declaration is enough here because the transforms take the matrix by reference; the
// source file includes the full type.
class Mat4d;

// The plain vector values hold exactly their components, in order, and nothing else: both
// libraries and the managed client rely on these layouts.

class Vec2f
{
public:
    // A default-constructed vector is the zero vector, never uninitialized memory.
    constexpr Vec2f() : m_x(0.0f), m_y(0.0f) {}
    constexpr Vec2f(float x, float y) : m_x(x), m_y(y) {}

    constexpr float x() const { return m_x; }
    constexpr float y() const { return m_y; }
    // On a non-const vector this overload wins and returns a reference into it, so v.x() = 2.0f
    // writes the component. The reference must not outlive the vector.
    float& x() { return m_x; }
    float& y() { return m_y; }
    void set(float x, float y) { m_x = x; m_y = y; }

    Vec2f operator+(const Vec2f& o) const { return Vec2f(m_x + o.m_x, m_y + o.m_y); }
    Vec2f operator-(const Vec2f& o) const { return Vec2f(m_x - o.m_x, m_y - o.m_y); }
    // The factor stands on the right: v * 2.0f matches this member, 2.0f * v does not.
    Vec2f operator*(float s) const { return Vec2f(m_x * s, m_y * s); }
    Vec2f operator/(float scalar) const;
    // Each component reads only its own counterpart, so v += v doubles the vector correctly.
    Vec2f& operator+=(const Vec2f& o) { m_x += o.m_x; m_y += o.m_y; return *this; }
    Vec2f& operator-=(const Vec2f& o) { m_x -= o.m_x; m_y -= o.m_y; return *this; }
    Vec2f& operator*=(float s) { m_x *= s; m_y *= s; return *this; }
    Vec2f& operator/=(float scalar);

    float operator*(const Vec2f& o) const { return m_x * o.m_x + m_y * o.m_y; }  // dot product
    // A named form of the operator above: (1, 2) and (3, 4) give 3 + 8 = 11.
    static float dot(const Vec2f& a, const Vec2f& b) { return a * b; }

    // Exact comparison without a tolerance: 0.0f equals -0.0f, and a vector holding a NaN differs
    // even from itself.
    bool operator==(const Vec2f& o) const { return m_x == o.m_x && m_y == o.m_y; }
    bool operator!=(const Vec2f& o) const { return !(*this == o); }

    float length() const;
    bool normalize();  // false, and the zero vector, for a zero or NaN length

private:
    float m_x;
    float m_y;
};

// The double counterpart of Vec2f. No conversion between the two is declared in either class, so a
// caller passes the components one by one and sees where precision is lost.
class Vec2d
{
public:
    constexpr Vec2d() : m_x(0.0), m_y(0.0) {}
    constexpr Vec2d(double x, double y) : m_x(x), m_y(y) {}

    constexpr double x() const { return m_x; }
    constexpr double y() const { return m_y; }
    double& x() { return m_x; }
    double& y() { return m_y; }
    void set(double x, double y) { m_x = x; m_y = y; }

    Vec2d operator+(const Vec2d& o) const { return Vec2d(m_x + o.m_x, m_y + o.m_y); }
    Vec2d operator-(const Vec2d& o) const { return Vec2d(m_x - o.m_x, m_y - o.m_y); }
    Vec2d operator*(double s) const { return Vec2d(m_x * s, m_y * s); }
    Vec2d operator/(double scalar) const;
    Vec2d& operator+=(const Vec2d& o) { m_x += o.m_x; m_y += o.m_y; return *this; }
    Vec2d& operator-=(const Vec2d& o) { m_x -= o.m_x; m_y -= o.m_y; return *this; }
    Vec2d& operator*=(double s) { m_x *= s; m_y *= s; return *this; }
    Vec2d& operator/=(double scalar);

    double operator*(const Vec2d& o) const { return m_x * o.m_x + m_y * o.m_y; }  // dot product
    static double dot(const Vec2d& a, const Vec2d& b) { return a * b; }

    bool operator==(const Vec2d& o) const { return m_x == o.m_x && m_y == o.m_y; }
    bool operator!=(const Vec2d& o) const { return !(*this == o); }

    double length() const;
    // Changes the vector in place; the return value tells whether it now has unit length or was
    // set to zero, so check it before using the vector as a direction.
    bool normalize();

private:
    double m_x;
    double m_y;
};

class Vec3f
{
public:
    constexpr Vec3f() : m_x(0.0f), m_y(0.0f), m_z(0.0f) {}
    constexpr Vec3f(float x, float y, float z) : m_x(x), m_y(y), m_z(z) {}

    constexpr float x() const { return m_x; }
    constexpr float y() const { return m_y; }
    constexpr float z() const { return m_z; }
    float& x() { return m_x; }
    float& y() { return m_y; }
    float& z() { return m_z; }
    void set(float x, float y, float z) { m_x = x; m_y = y; m_z = z; }

    Vec3f operator+(const Vec3f& o) const { return Vec3f(m_x + o.m_x, m_y + o.m_y, m_z + o.m_z); }
    Vec3f operator-(const Vec3f& o) const { return Vec3f(m_x - o.m_x, m_y - o.m_y, m_z - o.m_z); }
    Vec3f operator*(float s) const { return Vec3f(m_x * s, m_y * s, m_z * s); }
    Vec3f operator/(float scalar) const;
    Vec3f& operator+=(const Vec3f& o) { m_x += o.m_x; m_y += o.m_y; m_z += o.m_z; return *this; }
    Vec3f& operator-=(const Vec3f& o) { m_x -= o.m_x; m_y -= o.m_y; m_z -= o.m_z; return *this; }
    Vec3f& operator*=(float s) { m_x *= s; m_y *= s; m_z *= s; return *this; }
    Vec3f& operator/=(float scalar);

    float operator*(const Vec3f& o) const { return m_x * o.m_x + m_y * o.m_y + m_z * o.m_z; }  // dot product
    // In C++ the ^ operator binds more loosely than +, * and ==, so a + b ^ c means (a + b) ^ c.
    // Put cross products in parentheses inside larger expressions.
    Vec3f operator^(const Vec3f& o) const  // cross product
    {
        // The product is right-handed: (1, 0, 0) ^ (0, 1, 0) gives (0, 0, 1), and swapping the
        // operands flips the sign. Parallel vectors give the zero vector, up to rounding.
        return Vec3f(m_y * o.m_z - m_z * o.m_y, m_z * o.m_x - m_x * o.m_z, m_x * o.m_y - m_y * o.m_x);
    }
    static float dot(const Vec3f& a, const Vec3f& b) { return a * b; }
    static Vec3f cross(const Vec3f& a, const Vec3f& b) { return a ^ b; }

    bool operator==(const Vec3f& o) const { return m_x == o.m_x && m_y == o.m_y && m_z == o.m_z; }
    bool operator!=(const Vec3f& o) const { return !(*this == o); }

    float length() const;
    bool normalize();
    // Also 0 when either vector has zero length, so a result of 0 does not prove that the two are
    // parallel.
    float angle(const Vec3f& other) const;  // radians, 0..pi

    // Each new component is computed in double and stored rounded to float.
    void transformPoint(const Mat4d& m);
    // For directions; use transformPoint for positions, which also need the translation.
    void transformVector(const Mat4d& m);

private:
    // Declaration order is memory order. Another data member or a virtual function would change
    // the size, and the size check in TovWQFx/Block.cpp would then stop the build.
    float m_x;
    float m_y;
    float m_z;
};

class Vec3d
{
public:
    constexpr Vec3d() : m_x(0.0), m_y(0.0), m_z(0.0) {}
    constexpr Vec3d(double x, double y, double z) : m_x(x), m_y(y), m_z(z) {}

    constexpr double x() const { return m_x; }
    constexpr double y() const { return m_y; }
    constexpr double z() const { return m_z; }
    double& x() { return m_x; }
    double& y() { return m_y; }
    double& z() { return m_z; }
    void set(double x, double y, double z) { m_x = x; m_y = y; m_z = z; }

    Vec3d operator+(const Vec3d& o) const { return Vec3d(m_x + o.m_x, m_y + o.m_y, m_z + o.m_z); }
    Vec3d operator-(const Vec3d& o) const { return Vec3d(m_x - o.m_x, m_y - o.m_y, m_z - o.m_z); }
    Vec3d operator*(double s) const { return Vec3d(m_x * s, m_y * s, m_z * s); }
    Vec3d operator/(double scalar) const;
    Vec3d& operator+=(const Vec3d& o) { m_x += o.m_x; m_y += o.m_y; m_z += o.m_z; return *this; }
    Vec3d& operator-=(const Vec3d& o) { m_x -= o.m_x; m_y -= o.m_y; m_z -= o.m_z; return *this; }
    Vec3d& operator*=(double s) { m_x *= s; m_y *= s; m_z *= s; return *this; }
    Vec3d& operator/=(double scalar);

    double operator*(const Vec3d& o) const { return m_x * o.m_x + m_y * o.m_y + m_z * o.m_z; }  // dot product
    Vec3d operator^(const Vec3d& o) const  // cross product
    {
        return Vec3d(m_y * o.m_z - m_z * o.m_y, m_z * o.m_x - m_x * o.m_z, m_x * o.m_y - m_y * o.m_x);
    }
    static double dot(const Vec3d& a, const Vec3d& b) { return a * b; }
    static Vec3d cross(const Vec3d& a, const Vec3d& b) { return a ^ b; }

    bool operator==(const Vec3d& o) const { return m_x == o.m_x && m_y == o.m_y && m_z == o.m_z; }
    bool operator!=(const Vec3d& o) const { return !(*this == o); }

    double length() const;
    // Spares the root when lengths are only compared: test against the square of the limit. (2, 3,
    // 6) gives 49, for a length of 7.
    double lengthSquared() const { return m_x * m_x + m_y * m_y + m_z * m_z; }
    bool normalize();
    double angle(const Vec3d& other) const;  // radians, 0..pi

    // Rows 0..2 of m·(x, y, z, 1); transformVector leaves out the translation.
    void transformPoint(const Mat4d& m);
    void transformVector(const Mat4d& m);

private:
    double m_x;
    double m_y;
    double m_z;
};

// Sentinels of a missing number: the largest value of the type; the thresholds bound the
// values to be read as undefined.
struct Globals
{
    // Converting -1 to an unsigned type gives its largest value. Where size_t is wider than
    // unsigned int, a copy narrowed to unsigned int no longer compares equal to it.
    static constexpr std::size_t UNDEFINED_UINT = static_cast<std::size_t>(-1);
    // A finite number, so unlike a NaN it can be found with ==, but it also passes unnoticed
    // through a check for finite values.
    static constexpr float UNDEFINED_FLOAT = FLT_MAX;
    static constexpr double UNDEFINED_DOUBLE = DBL_MAX;
    // Lies below DBL_MAX, which is about 1.798e308, so a sentinel that lost some digits on the way
    // is still above it.
    static constexpr double UNDEFINED_DOUBLE_THRESHOLD = 1e308;
};

// Test for it before calculating: adding 1 to INT_MAX is signed overflow, which C++ leaves
// undefined.
constexpr int UNDEFINED_INT = INT_MAX;
// The float 2.99e38 widened, not the double 2.99e38.
constexpr double UNDEFINED_FLOAT_THRESHOLD = static_cast<double>(2.99e38f);
// Compare with == before any arithmetic; length() squares the components, which overflows to
// infinity here. Being inline, it is one object shared by all source files that include it.
inline constexpr Vec3d UNDEFINED_VECTOR(Globals::UNDEFINED_DOUBLE, Globals::UNDEFINED_DOUBLE, Globals::UNDEFINED_DOUBLE);

}  // namespace tov
