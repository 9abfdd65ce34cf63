#pragma once

#include "rvkVector3.h"

namespace rvk {

// Four components stored back to back (homogeneous points, plane equations, shader vectors).
template<typename T>
class Vector4
{
public:
    Vector4() = default;  // components left unset
    constexpr Vector4(T x, T y, T z, T w) : m_v{x, y, z, w} {}
    constexpr Vector4(const Vector3<T>& v, T w) : m_v{v.x(), v.y(), v.z(), w} {}

    const T& x() const { return m_v[0]; }
    const T& y() const { return m_v[1]; }
    const T& z() const { return m_v[2]; }
    const T& w() const { return m_v[3]; }
    T& x() { return m_v[0]; }
    T& y() { return m_v[1]; }
    T& z() { return m_v[2]; }
    T& w() { return m_v[3]; }

    Vector4& operator/=(T scalar)
    {
        for (T& c : m_v) c /= scalar;
        return *this;
    }

    const T* ptr() const { return m_v; }
    T* ptr() { return m_v; }

private:
    T m_v[4];
};

using Vec4f = Vector4<float>;
using Vec4d = Vector4<double>;

}  // namespace rvk
