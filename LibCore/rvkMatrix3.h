#pragma once

#include "rvkMath.h"

namespace rvk {

// 3x3 matrix stored column by column like Matrix4: element (row, col) at index row + 3*col.
// Used for normal matrices.
template<typename T>
class Matrix3
{
public:
    constexpr Matrix3() : m_v{1, 0, 0, 0, 1, 0, 0, 0, 1} {}

    // Values given row by row.
    constexpr Matrix3(T m00, T m01, T m02,
                      T m10, T m11, T m12,
                      T m20, T m21, T m22)
        : m_v{m00, m10, m20, m01, m11, m21, m02, m12, m22}
    {
    }

    bool operator==(const Matrix3& o) const
    {
        for (int i = 0; i < 9; ++i)
        {
            if (!(m_v[i] == o.m_v[i])) return false;
        }
        return true;
    }
    bool operator!=(const Matrix3& o) const { return !(*this == o); }

    T rowCol(int row, int col) const { return m_v[row + 3 * col]; }
    void setRowCol(int row, int col, T value) { m_v[row + 3 * col] = value; }

    const T* ptr() const { return m_v; }
    T* ptr() { return m_v; }

    // Through the adjugate, the determinant in double. False, and the matrix unchanged, when
    // the determinant is zero or not a number.
    bool invert()
    {
        auto a = [this](int r, int c) { return static_cast<double>(m_v[r + 3 * c]); };
        const double c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
        const double c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
        const double c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
        const double det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
        if (!(Math::abs(det) > 0)) return false;

        const double f = 1.0 / det;
        const double r[9] = {
            c00 * f,
            c01 * f,
            c02 * f,
            (a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2)) * f,
            (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) * f,
            (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) * f,
            (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) * f,
            (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) * f,
            (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) * f,
        };
        for (int i = 0; i < 9; ++i) m_v[i] = static_cast<T>(r[i]);
        return true;
    }

    void transpose()
    {
        for (int r = 0; r < 3; ++r)
        {
            for (int c = r + 1; c < 3; ++c)
            {
                const T t = m_v[r + 3 * c];
                m_v[r + 3 * c] = m_v[c + 3 * r];
                m_v[c + 3 * r] = t;
            }
        }
    }

private:
    T m_v[9];
};

using Mat3f = Matrix3<float>;
using Mat3d = Matrix3<double>;

}  // namespace rvk
