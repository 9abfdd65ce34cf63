/*
 * Implements the vector operations that the header only declares: division, length, normalizing,
 * angles and transforms by a matrix. The float and double types follow the same steps in their own
 * precision, except that the Vec3f transforms compute in double. Division asserts that the divisor
 * is not zero, while normalize() and angle() give a fixed result for a zero length. The transforms
 * read the matrix as doubles stored column by column, with the translation in elements 12 to 14.
 */
#include "tovVectors.h"

#include <cmath>

#include "rvkAssert.h"
#include "tovMat4d.h"

namespace tov {

namespace {
constexpr double kCosineBound = 0.999999;
constexpr double kPi = 3.141592653589793;
constexpr float kPiFloat = 3.1415927f;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Vec2f

Vec2f Vec2f::operator/(float scalar) const
{
    RVK_ASSERT(scalar != 0.0f);
    return Vec2f(m_x / scalar, m_y / scalar);
}

Vec2f& Vec2f::operator/=(float scalar)
{
    RVK_ASSERT(scalar != 0.0f);
    m_x /= scalar;
    m_y /= scalar;
    return *this;
}

float Vec2f::length() const
{
    return std::sqrt(m_x * m_x + m_y * m_y);
}

bool Vec2f::normalize()
{
    const float len = length();
    if (len > 0.0f)
    {
        // One division, then multiplications: (3, 4) has length 5, so the factor is 0.2 and the
        // vector becomes about (0.6, 0.8).
        const float factor = 1.0f / len;
        m_x *= factor;
        m_y *= factor;
        return true;
    }
    m_x = m_y = 0.0f;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Vec2d

Vec2d Vec2d::operator/(double scalar) const
{
    RVK_ASSERT(scalar != 0.0);
    return Vec2d(m_x / scalar, m_y / scalar);
}

Vec2d& Vec2d::operator/=(double scalar)
{
    RVK_ASSERT(scalar != 0.0);
    m_x /= scalar;
    m_y /= scalar;
    return *this;
}

double Vec2d::length() const
{
    return std::sqrt(m_x * m_x + m_y * m_y);
}

bool Vec2d::normalize()
{
    const double len = length();
    if (len > 0.0)
    {
        const double factor = 1.0 / len;
        m_x *= factor;
        m_y *= factor;
        return true;
    }
    m_x = m_y = 0.0;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Vec3f

Vec3f Vec3f::operator/(float scalar) const
{
    RVK_ASSERT(scalar != 0.0f);
    return Vec3f(m_x / scalar, m_y / scalar, m_z / scalar);
}

Vec3f& Vec3f::operator/=(float scalar)
{
    RVK_ASSERT(scalar != 0.0f);
    m_x /= scalar;
    m_y /= scalar;
    m_z /= scalar;
    return *this;
}

float Vec3f::length() const
{
    return std::sqrt(m_x * m_x + m_y * m_y + m_z * m_z);
}

bool Vec3f::normalize()
{
    const float len = length();
    if (len > 0.0f)
    {
        const float factor = 1.0f / len;
        m_x *= factor;
        m_y *= factor;
        m_z *= factor;
        return true;
    }
    m_x = m_y = m_z = 0.0f;
    return false;
}

// Divides the dot product by both lengths to get the cosine, with one root for the two. For (1, 0,
// 0) and (1, 1, 0) the squares are 1 and 2, s is about 1.414, c about 0.707, and the angle about
// 0.785.
float Vec3f::angle(const Vec3f& other) const
{
    const float lenSq = m_x * m_x + m_y * m_y + m_z * m_z;
    const float otherLenSq = other.m_x * other.m_x + other.m_y * other.m_y + other.m_z * other.m_z;
    const float s = std::sqrt(lenSq * otherLenSq);
    // The negated comparison also catches a NaN, which would pass a plain test for s <= 0.
    if (!(s > 0.0f)) return 0.0f;

    const float c = (*this * other) / s;
    // Rounding can push c slightly past 1 or -1, where acos gives NaN; the two bounds return
    // before that can happen.
    if (c < -kCosineBound) return kPiFloat;
    if (c > kCosineBound) return 0.0f;
    return std::acos(c);
}

void Vec3f::transformPoint(const Mat4d& m)
{
    const double* e = m.internal_rawPointer();
    // All three old components are copied first, because m_x is overwritten before the other two
    // rows are computed from it.
    const double x = m_x, y = m_y, z = m_z;
    // Row r of the result uses elements r, r + 4, r + 8 and r + 12. The matrix's fourth row is not
    // read, so there is no division by w.
    m_x = static_cast<float>(e[0] * x + e[4] * y + e[8] * z + e[12]);
    m_y = static_cast<float>(e[1] * x + e[5] * y + e[9] * z + e[13]);
    m_z = static_cast<float>(e[2] * x + e[6] * y + e[10] * z + e[14]);
}

// Turns and scales a direction without moving it. The result is not normalized, so a scaling
// matrix changes its length.
void Vec3f::transformVector(const Mat4d& m)
{
    const double* e = m.internal_rawPointer();
    const double x = m_x, y = m_y, z = m_z;
    m_x = static_cast<float>(e[0] * x + e[4] * y + e[8] * z);
    m_y = static_cast<float>(e[1] * x + e[5] * y + e[9] * z);
    m_z = static_cast<float>(e[2] * x + e[6] * y + e[10] * z);
}

// ---------------------------------------------------------------------------------------------
// Vec3d

Vec3d Vec3d::operator/(double scalar) const
{
    RVK_ASSERT(scalar != 0.0);
    return Vec3d(m_x / scalar, m_y / scalar, m_z / scalar);
}

// The divisor is passed by value, so v /= v.x() divides all three components by the old x although
// m_x changes first.
Vec3d& Vec3d::operator/=(double scalar)
{
    RVK_ASSERT(scalar != 0.0);
    m_x /= scalar;
    m_y /= scalar;
    m_z /= scalar;
    return *this;
}

double Vec3d::length() const
{
    return std::sqrt(lengthSquared());
}

bool Vec3d::normalize()
{
    const double len = length();
    if (len > 0.0)
    {
        const double factor = 1.0 / len;
        m_x *= factor;
        m_y *= factor;
        m_z *= factor;
        return true;
    }
    m_x = m_y = m_z = 0.0;
    return false;
}

// Opposite vectors never reach acos: for (0, 0, 1) and (0, 0, -2), s is 2 and c is -1, which gives
// kPi directly.
double Vec3d::angle(const Vec3d& other) const
{
    const double s = std::sqrt(lengthSquared() * other.lengthSquared());
    if (!(s > 0.0)) return 0.0;

    const double c = (*this * other) / s;
    if (c < -kCosineBound) return kPi;
    if (c > kCosineBound) return 0.0;
    return std::acos(c);
}

// With a matrix that only translates by (10, 0, 0), the point (1, 2, 3) becomes (11, 2, 3), while
// transformVector leaves it at (1, 2, 3).
void Vec3d::transformPoint(const Mat4d& m)
{
    const double* e = m.internal_rawPointer();
    const double x = m_x, y = m_y, z = m_z;
    m_x = e[0] * x + e[4] * y + e[8] * z + e[12];
    m_y = e[1] * x + e[5] * y + e[9] * z + e[13];
    m_z = e[2] * x + e[6] * y + e[10] * z + e[14];
}

void Vec3d::transformVector(const Mat4d& m)
{
    const double* e = m.internal_rawPointer();
    const double x = m_x, y = m_y, z = m_z;
    m_x = e[0] * x + e[4] * y + e[8] * z;
    m_y = e[1] * x + e[5] * y + e[9] * z;
    m_z = e[2] * x + e[6] * y + e[10] * z;
}

}  // namespace tov
