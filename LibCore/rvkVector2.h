#pragma once

namespace rvk {

// Two-component value (texture coordinates, viewport position and size, 2-D partitioning).
template<typename T>
class Vector2
{
public:
    Vector2() = default;
    constexpr Vector2(T x, T y) : m_v{x, y} {}

    const T& x() const { return m_v[0]; }
    const T& y() const { return m_v[1]; }
    T& x() { return m_v[0]; }
    T& y() { return m_v[1]; }

    const T* ptr() const { return m_v; }
    T* ptr() { return m_v; }

private:
    T m_v[2];
};

using Vec2f = Vector2<float>;
using Vec2d = Vector2<double>;

}  // namespace rvk
