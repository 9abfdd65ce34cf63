/*
 * Provides a three-component value type with arithmetic, products, lengths, normalising and
 * transformation by a 4x4 matrix. Most operations return a new vector, while the compound
 * operators, set, normalize and the two transforms change the object in place. Lengths and
 * distances are built on their squared forms, and normalising depends on the length being above
 * zero. Components sit in one plain array, which the pointer accessors expose directly.
 */
#pragma once

#include "rvkAssert.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace rvk {

// A declaration is enough here, because the matrix is used only inside template members that are
// compiled when called.
template<typename T> class Matrix4;

// Marks an index that is not set in index arrays.
constexpr uint32_t UNDEFINED_UINT = 0xFFFFFFFFu;

// Three components x, y, z stored back to back and nothing else: arrays of vectors are
// copied as raw memory and handed on as flat triples.
template<typename T>
class Vector3
{
public:
    static const Vector3 ZERO;
    static const Vector3 Z_AXIS;
    static const Vector3 UNDEFINED;  // every component the largest value of T

public:
    // Being defaulted, it keeps the type trivial to create, so large arrays cost no
    // initialisation; assign a value before reading.
    Vector3() = default;  // components left unset
    constexpr Vector3(T x, T y, T z) : m_v{x, y, z} {}

    // Widening from float (double instance only).
    template<typename U, typename = std::enable_if_t<std::is_same<T, double>::value && std::is_same<U, float>::value>>
    constexpr Vector3(const Vector3<U>& other) : m_v{other.x(), other.y(), other.z()} {}

    // The const accessors are constexpr because the widening constructor reads the other vector
    // through them.
    constexpr const T& x() const { return m_v[0]; }
    constexpr const T& y() const { return m_v[1]; }
    constexpr const T& z() const { return m_v[2]; }
    T& x() { return m_v[0]; }
    T& y() { return m_v[1]; }
    T& z() { return m_v[2]; }

    const T& operator[](int index) const
    {
        RVK_ASSERT(index >= 0);
        RVK_ASSERT(index < 3);
        return m_v[index];
    }
    T& operator[](int index)
    {
        RVK_ASSERT(index >= 0);
        RVK_ASSERT(index < 3);
        return m_v[index];
    }

    void set(T x, T y, T z) { m_v[0] = x; m_v[1] = y; m_v[2] = z; }

    Vector3 operator+(const Vector3& o) const { return Vector3(m_v[0] + o.m_v[0], m_v[1] + o.m_v[1], m_v[2] + o.m_v[2]); }
    Vector3 operator-(const Vector3& o) const { return Vector3(m_v[0] - o.m_v[0], m_v[1] - o.m_v[1], m_v[2] - o.m_v[2]); }
    Vector3 operator-() const { return Vector3(-m_v[0], -m_v[1], -m_v[2]); }
    Vector3 operator*(T s) const { return Vector3(m_v[0] * s, m_v[1] * s, m_v[2] * s); }
    Vector3 operator/(T s) const { return Vector3(m_v[0] / s, m_v[1] / s, m_v[2] / s); }
    Vector3& operator+=(const Vector3& o) { m_v[0] += o.m_v[0]; m_v[1] += o.m_v[1]; m_v[2] += o.m_v[2]; return *this; }
    Vector3& operator*=(T s) { m_v[0] *= s; m_v[1] *= s; m_v[2] *= s; return *this; }

    // Exact comparison without tolerance; a vector holding a NaN is unequal even to itself.
    bool operator==(const Vector3& o) const { return m_v[0] == o.m_v[0] && m_v[1] == o.m_v[1] && m_v[2] == o.m_v[2]; }
    bool operator!=(const Vector3& o) const { return !(*this == o); }

    T dot(const Vector3& o) const { return m_v[0] * o.m_v[0] + m_v[1] * o.m_v[1] + m_v[2] * o.m_v[2]; }
    // Right-handed and order-dependent: (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1), and swapping
    // the operands flips the sign.
    Vector3 cross(const Vector3& o) const
    {
        return Vector3(m_v[1] * o.m_v[2] - m_v[2] * o.m_v[1],
                       m_v[2] * o.m_v[0] - m_v[0] * o.m_v[2],
                       m_v[0] * o.m_v[1] - m_v[1] * o.m_v[0]);
    }

    // Cheaper than length() when only comparing sizes, as it needs no square root.
    T lengthSquared() const { return m_v[0] * m_v[0] + m_v[1] * m_v[1] + m_v[2] * m_v[2]; }
    T length() const { return std::sqrt(lengthSquared()); }

    // False, and the zero vector, when the length is zero or not a number.
    bool normalize()
    {
        T len = length();
        if (static_cast<double>(len) > 0.0)
        {
            // One division, then three multiplications: (3, 0, 4) has length 5, so f is 0.2 and
            // the result is about (0.6, 0, 0.8).
            T f = T(1) / len;
            m_v[0] *= f;
            m_v[1] *= f;
            m_v[2] *= f;
            return true;
        }
        m_v[0] = m_v[1] = m_v[2] = T(0);
        return false;
    }

    // Leaves this vector as it is. The outcome is reported only through ok, which may be null;
    // without it, a failure shows as the zero vector.
    Vector3 getNormalized(bool* ok = nullptr) const
    {
        T len = length();
        if (static_cast<double>(len) > 0.0)
        {
            if (ok) *ok = true;
            T f = T(1) / len;
            return Vector3(m_v[0] * f, m_v[1] * f, m_v[2] * f);
        }
        if (ok) *ok = false;
        return ZERO;
    }

    // Tests the components, not the length. A float vector (1e-30, 0, 0) is not zero here, yet its
    // squared length underflows to 0 and normalize() refuses it.
    bool isZero() const { return m_v[0] == 0.0 && m_v[1] == 0.0 && m_v[2] == 0.0; }

    T pointDistanceSquared(const Vector3& p) const
    {
        T dx = p.m_v[0] - m_v[0];
        T dy = p.m_v[1] - m_v[1];
        T dz = p.m_v[2] - m_v[2];
        return dx * dx + dy * dy + dz * dz;
    }
    T pointDistance(const Vector3& p) const { return std::sqrt(pointDistanceSquared(p)); }

    // Rows 0..2 of m·(x, y, z, 1); no division by a fourth coordinate. Needs rvkMatrix4.h.
    void transformPoint(const Matrix4<T>& m)
    {
        // The matrix is read column by column: row 0 is e[0], e[4], e[8], and the translation sits
        // in e[12] to e[14].
        const T* e = m.ptr();
        // Copies are needed because m_v[0] is overwritten before the other two rows use the old x.
        T x = m_v[0], y = m_v[1], z = m_v[2];
        m_v[0] = e[0] * x + e[4] * y + e[8] * z + e[12];
        m_v[1] = e[1] * x + e[5] * y + e[9] * z + e[13];
        m_v[2] = e[2] * x + e[6] * y + e[10] * z + e[14];
    }
    // As transformPoint, without the translation.
    void transformVector(const Matrix4<T>& m)
    {
        const T* e = m.ptr();
        T x = m_v[0], y = m_v[1], z = m_v[2];
        m_v[0] = e[0] * x + e[4] * y + e[8] * z;
        m_v[1] = e[1] * x + e[5] * y + e[9] * z;
        m_v[2] = e[2] * x + e[6] * y + e[10] * z;
    }

    const T* ptr() const { return m_v; }
    T* ptr() { return m_v; }

private:
    T m_v[3];
};

// The common_type_t wrapper keeps s out of template deduction, so T comes from the vector alone
// and 2.0 * Vec3f compiles, with the scalar converted to float.
template<typename T>
inline Vector3<T> operator*(std::common_type_t<T> s, const Vector3<T>& v) { return v * s; }

// Constant-initialised (constexpr constructor), so usable from other static initialisers.
template<typename T> const Vector3<T> Vector3<T>::ZERO(T(0), T(0), T(0));
template<typename T> const Vector3<T> Vector3<T>::Z_AXIS(T(0), T(0), T(1));
template<typename T> const Vector3<T> Vector3<T>::UNDEFINED(std::numeric_limits<T>::max(), std::numeric_limits<T>::max(), std::numeric_limits<T>::max());

using Vec3f = Vector3<float>;
using Vec3d = Vector3<double>;

}  // namespace rvk
