/*
 * Provides the transform matrix of the framework: builders for translation, scaling and rotation,
 * products with matrices and vectors, transposition and inversion. A transform is usually built by
 * the static functions, chained with operator*, and applied to a Vector4 whose w decides whether
 * the translation counts. Every operation works on the one array of 16 values, so index arithmetic
 * here, the raw pointer from ptr() and the row-by-row constructor must agree on the column order.
 * Inversion computes in double even for float matrices and reports failure by its result.
 */
#pragma once

#include "rvkAssert.h"
#include "rvkMath.h"
#include "rvkMatrix3.h"
#include "rvkVector3.h"
#include "rvkVector4.h"

#include <cmath>

namespace rvk {

// 4x4 matrix stored column by column: element (row, col) at index row + 4*col. Points are
// column vectors, the translation lies in column 3, and A*B applies B first.
template<typename T>
class Matrix4
{
public:
    static const Matrix4 IDENTITY;
    static const Matrix4 ZERO;

public:
    // The default is the identity, not zero; the builders below rely on this and write only the
    // elements that differ.
    constexpr Matrix4() : m_v{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

    // Values given row by row.
    constexpr Matrix4(T m00, T m01, T m02, T m03,
                      T m10, T m11, T m12, T m13,
                      T m20, T m21, T m22, T m23,
                      T m30, T m31, T m32, T m33)
        : m_v{m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33}
    {
    }

    // Element by element from the other precision (rounded to float from double).
    template<typename U, typename = std::enable_if_t<!std::is_same<T, U>::value>>
    explicit Matrix4(const Matrix4<U>& other)
    {
        set(other);
    }
    template<typename U>
    void set(const Matrix4<U>& other)
    {
        // Goes through ptr() because Matrix4<U> is a different class, whose m_v is private to it.
        const U* v = other.ptr();
        for (int i = 0; i < 16; ++i) m_v[i] = static_cast<T>(v[i]);
    }

    // Exact comparison without tolerance: 0 equals -0, and a matrix holding not-a-number is
    // unequal even to itself.
    bool operator==(const Matrix4& o) const
    {
        for (int i = 0; i < 16; ++i)
        {
            if (!(m_v[i] == o.m_v[i])) return false;
        }
        return true;
    }
    bool operator!=(const Matrix4& o) const { return !(*this == o); }

    Matrix4 operator*(const Matrix4& b) const
    {
        // Collects the product in a separate matrix, so both operands stay readable to the end and
        // may be the same object.
        Matrix4 r;
        for (int row = 0; row < 4; ++row)
        {
            for (int col = 0; col < 4; ++col)
            {
                T sum = 0;
                for (int k = 0; k < 4; ++k) sum += m_v[row + 4 * k] * b.m_v[k + 4 * col];
                r.m_v[row + 4 * col] = sum;
            }
        }
        return r;
    }

    // Multiplies on the right: for column vectors the result applies b first and the former
    // transform after it.
    void multiply(const Matrix4& b) { *this = *this * b; }

    // r_i = sum over j of m(i, j)·v_j.
    Vector4<T> operator*(const Vector4<T>& v) const
    {
        const T* a = v.ptr();
        Vector4<T> r;
        T* out = r.ptr();
        for (int row = 0; row < 4; ++row)
        {
            // The stride of 4 walks along one row. With v = (x, y, z, 1) the last term adds the
            // translation; with w = 0 it drops out, as directions need.
            out[row] = m_v[row] * a[0] + m_v[row + 4] * a[1] + m_v[row + 8] * a[2] + m_v[row + 12] * a[3];
        }
        return r;
    }

    void transpose()
    {
        for (int row = 0; row < 4; ++row)
        {
            // Starts right of the diagonal so that each pair is swapped once; visiting all columns
            // would swap everything back.
            for (int col = row + 1; col < 4; ++col)
            {
                const T t = m_v[row + 4 * col];
                m_v[row + 4 * col] = m_v[col + 4 * row];
                m_v[col + 4 * row] = t;
            }
        }
    }
    Matrix4 getTransposed() const
    {
        Matrix4 r(*this);
        r.transpose();
        return r;
    }

    // The upper-left 3x3 block.
    Matrix3<T> toMatrix3() const
    {
        // The constructor takes rows, so the indices step by 4 within a row: 0, 4, 8 is row 0.
        return Matrix3<T>(m_v[0], m_v[4], m_v[8], m_v[1], m_v[5], m_v[9], m_v[2], m_v[6], m_v[10]);
    }

    const T& rowCol(int row, int col) const
    {
        RVK_ASSERT(row >= 0 && row < 4);
        RVK_ASSERT(col >= 0 && col < 4);
        return m_v[row + 4 * col];
    }
    // Hands out a reference into the matrix, valid only as long as the matrix lives. The indices
    // are checked by assertion only.
    T& rowCol(int row, int col)
    {
        RVK_ASSERT(row >= 0 && row < 4);
        RVK_ASSERT(col >= 0 && col < 4);
        return m_v[row + 4 * col];
    }
    void setRowCol(int row, int col, T value)
    {
        RVK_ASSERT(row >= 0 && row < 4);
        RVK_ASSERT(col >= 0 && col < 4);
        m_v[row + 4 * col] = value;
    }

    const T* ptr() const { return m_v; }
    T* ptr() { return m_v; }

    void setIdentity() { *this = Matrix4(); }
    bool isIdentity() const
    {
        for (int i = 0; i < 16; ++i)
        {
            // The diagonal lies at indices 0, 5, 10 and 15, the multiples of 5. The comparison is
            // exact, so a product that is the identity only up to rounding fails.
            if (!(m_v[i] == ((i % 5 == 0) ? T(1) : T(0)))) return false;
        }
        return true;
    }

    void setZero()
    {
        for (T& v : m_v) v = 0;
    }
    bool isZero() const
    {
        for (const T& v : m_v)
        {
            if (!(v == T(0))) return false;
        }
        return true;
    }

    // Laplace expansion by the 2x2 minors of rows 0-1 and rows 2-3, computed in double. False,
    // and the matrix unchanged, when the determinant is zero or not a number.
    bool invert()
    {
        const T* m = m_v;
        auto a = [m](int r, int c) { return static_cast<double>(m[r + 4 * c]); };

        // s0 to s5 are the minors of rows 0-1 for the column pairs 01, 02, 03, 12, 13, 23; c0 to
        // c5 are those of rows 2-3 in the same order.
        const double s0 = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
        const double s1 = a(0, 0) * a(1, 2) - a(0, 2) * a(1, 0);
        const double s2 = a(0, 0) * a(1, 3) - a(0, 3) * a(1, 0);
        const double s3 = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1);
        const double s4 = a(0, 1) * a(1, 3) - a(0, 3) * a(1, 1);
        const double s5 = a(0, 2) * a(1, 3) - a(0, 3) * a(1, 2);

        const double c0 = a(2, 0) * a(3, 1) - a(2, 1) * a(3, 0);
        const double c1 = a(2, 0) * a(3, 2) - a(2, 2) * a(3, 0);
        const double c2 = a(2, 0) * a(3, 3) - a(2, 3) * a(3, 0);
        const double c3 = a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1);
        const double c4 = a(2, 1) * a(3, 3) - a(2, 3) * a(3, 1);
        const double c5 = a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2);

        // Each minor meets the one of the two remaining columns, so the indices add up to 5. For a
        // scaling by 2, s0 = 4 and c5 = 2 give 8.
        const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
        // Written as a negated test so that not-a-number also fails. There is no tolerance: a
        // nearly singular matrix is inverted and may give huge elements.
        if (!(Math::abs(det) > 0)) return false;

        const double f = 1.0 / det;
        double r[16];
        auto out = [&r](int row, int col) -> double& { return r[row + 4 * col]; };

        // Adjugate divided by the determinant. Columns 0 and 1 use the minors of rows 2-3, columns
        // 2 and 3 those of rows 0-1. In the scaling by 2 this element is 2 * 2 / 8 = 0.5.
        out(0, 0) = ( a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) * f;
        out(0, 1) = (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) * f;
        out(0, 2) = ( a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) * f;
        out(0, 3) = (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) * f;

        out(1, 0) = (-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) * f;
        out(1, 1) = ( a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) * f;
        out(1, 2) = (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) * f;
        out(1, 3) = ( a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) * f;

        out(2, 0) = ( a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) * f;
        out(2, 1) = (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) * f;
        out(2, 2) = ( a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) * f;
        out(2, 3) = (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) * f;

        out(3, 0) = (-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) * f;
        out(3, 1) = ( a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) * f;
        out(3, 2) = (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) * f;
        out(3, 3) = ( a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) * f;

        // Stored only now, because a() reads m_v for every element above.
        for (int i = 0; i < 16; ++i) m_v[i] = static_cast<T>(r[i]);
        return true;
    }

    // A copy inverted; the zero matrix, and *ok false, when it cannot be inverted.
    Matrix4 getInverted(bool* ok = nullptr) const
    {
        Matrix4 r(*this);
        const bool inverted = r.invert();
        // A failed invert() leaves the copy as it was, so it is cleared here; otherwise the caller
        // would get the original matrix back.
        if (!inverted) r.setZero();
        if (ok) *ok = inverted;
        return r;
    }

    static Matrix4 fromTranslation(const Vector3<T>& t)
    {
        Matrix4 m;
        // Indices 12 to 14 are rows 0 to 2 of column 3.
        m.m_v[12] = t.x();
        m.m_v[13] = t.y();
        m.m_v[14] = t.z();
        return m;
    }

    static Matrix4 fromScaling(const Vector3<T>& s)
    {
        Matrix4 m;
        m.m_v[0] = s.x();
        m.m_v[5] = s.y();
        m.m_v[10] = s.z();
        return m;
    }

    // Right-handed rotation by angle radians about the axis; the axis length does not matter
    // and a zero axis gives the diagonal (c, c, c, 1).
    static Matrix4 fromRotation(Vector3<T> axis, T angle)
    {
        // The axis is passed by value, so the caller's vector keeps its length.
        axis.normalize();
        const T x = axis.x(), y = axis.y(), z = axis.z();
        const T c = std::cos(angle);
        const T s = std::sin(angle);
        const T t = T(1) - c;

        Matrix4 m;
        // Rodrigues' formula: c on the diagonal, the products of the axis components times 1 - c,
        // and the cross product terms times s. A quarter turn about z gives m_v[1] = 1 and m_v[4]
        // = -1, which takes x to y.
        m.m_v[0] = c + x * x * t;
        m.m_v[1] = z * s + y * x * t;
        m.m_v[2] = -y * s + z * x * t;
        m.m_v[4] = -z * s + x * y * t;
        m.m_v[5] = c + y * y * t;
        m.m_v[6] = x * s + z * y * t;
        m.m_v[8] = y * s + x * z * t;
        m.m_v[9] = -x * s + y * z * t;
        m.m_v[10] = c + z * z * t;
        return m;
    }

private:
    T m_v[16];
};

// Default construction already yields the identity.
template<typename T> const Matrix4<T> Matrix4<T>::IDENTITY;
template<typename T> const Matrix4<T> Matrix4<T>::ZERO(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

using Mat4f = Matrix4<float>;
using Mat4d = Matrix4<double>;

}  // namespace rvk
