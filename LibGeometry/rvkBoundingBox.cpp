/*
 * Tracks the smallest and largest coordinate seen on each axis. The ways of adding geometry all
 * come down to the double-precision point overload, which works from the inverted box left by the
 * default constructor or reset. The size and overlap queries assert a valid box, so callers check
 * isValid first when nothing may have been added.
 */
#include "rvkBoundingBox.h"

#include "rvkArray.h"
#include "rvkAssert.h"
#include "rvkMatrix4.h"
#include "rvkString.h"

#include <limits>

namespace rvk {

namespace {
const double M = std::numeric_limits<double>::max();
}

BoundingBox::BoundingBox() : m_min(M, M, M), m_max(-M, -M, -M)
{
}

BoundingBox::BoundingBox(const Vector3<double>& min, const Vector3<double>& max) : m_min(min), m_max(max)
{
}

BoundingBox::BoundingBox(const Vector3<float>& min, const Vector3<float>& max) : m_min(min), m_max(max)
{
}

void BoundingBox::reset()
{
    m_min.set(M, M, M);
    m_max.set(-M, -M, -M);
}

// Equal bounds count as valid, so a box around a single point passes with zero extent. A NaN bound
// fails its comparison and makes the box invalid.
bool BoundingBox::isValid() const
{
    return m_max.x() >= m_min.x() && m_max.y() >= m_min.y() && m_max.z() >= m_min.z();
}

void BoundingBox::add(const Vector3<double>& point)
{
    // Each test on its own: a NaN coordinate fails both and changes nothing.
    for (int i = 0; i < 3; ++i)
    {
        const double v = point.ptr()[i];
        // The first point must set both bounds: adding 5 to a reset axis lowers the minimum to 5
        // and then raises the maximum to 5, so the second test cannot be an else.
        if (m_min.ptr()[i] > v) m_min.ptr()[i] = v;
        if (v > m_max.ptr()[i]) m_max.ptr()[i] = v;
    }
}

void BoundingBox::add(const Vector3<float>& point)
{
    add(Vector3<double>(point));
}

void BoundingBox::add(const Array<Vector3<float>>& points)
{
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) add(points[i]);
}

void BoundingBox::add(const Array<Vector3<double>>& points)
{
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) add(points[i]);
}

void BoundingBox::add(const BoundingBox& box)
{
    if (box.isValid())
    {
        // Copies first: box may be this box.
        const Vector3<double> mn = box.m_min;
        const Vector3<double> mx = box.m_max;
        add(mn);
        add(mx);
    }
}

const Vector3<double>& BoundingBox::min() const
{
    RVK_ASSERT(isValid());
    return m_min;
}

const Vector3<double>& BoundingBox::max() const
{
    RVK_ASSERT(isValid());
    return m_max;
}

Vector3<double> BoundingBox::center() const
{
    RVK_ASSERT(isValid());
    return (m_min + m_max) / 2.0;
}

Vector3<double> BoundingBox::extent() const
{
    RVK_ASSERT(isValid());
    return m_max - m_min;
}

double BoundingBox::radius() const
{
    RVK_ASSERT(isValid());
    return extent().length() / 2.0;
}

bool BoundingBox::contains(const Vector3<double>& point) const
{
    RVK_ASSERT(isValid());
    for (int i = 0; i < 3; ++i)
    {
        if (!(m_min.ptr()[i] <= point.ptr()[i] && point.ptr()[i] <= m_max.ptr()[i])) return false;
    }
    return true;
}

bool BoundingBox::intersects(const BoundingBox& box) const
{
    RVK_ASSERT(isValid());
    RVK_ASSERT(box.isValid());
    for (int i = 0; i < 3; ++i)
    {
        // A gap on one axis is enough to separate the boxes; ranges 0..2 and 2..5 share the value
        // 2 and leave no gap.
        if (box.m_min.ptr()[i] > m_max.ptr()[i] || m_min.ptr()[i] > box.m_max.ptr()[i]) return false;
    }
    return true;
}

void BoundingBox::cornerVertices(Vector3<double> corners[8]) const
{
    const Vector3<double>& mn = m_min;
    const Vector3<double>& mx = m_max;
    corners[0].set(mn.x(), mn.y(), mn.z());
    corners[1].set(mx.x(), mn.y(), mn.z());
    corners[2].set(mx.x(), mx.y(), mn.z());
    corners[3].set(mn.x(), mx.y(), mn.z());
    corners[4].set(mn.x(), mn.y(), mx.z());
    corners[5].set(mx.x(), mn.y(), mx.z());
    corners[6].set(mx.x(), mx.y(), mx.z());
    corners[7].set(mn.x(), mx.y(), mx.z());
}

void BoundingBox::expand(double amount)
{
    // Half goes to each side: an amount of 2 turns 0..10 into -1..11. A negative amount larger
    // than an extent crosses the bounds and leaves the box invalid.
    const double half = amount / 2.0;
    const Vector3<double> delta(half, half, half);
    m_min = m_min - delta;
    m_max = m_max + delta;
}

void BoundingBox::transform(const Matrix4<double>& m)
{
    // The corners of a reset box lie at both ends of the double range, so boxing them again could
    // turn an empty box into a huge valid one.
    if (!isValid()) return;

    Vector3<double> corners[8];
    cornerVertices(corners);

    BoundingBox result;
    for (Vector3<double>& corner : corners)
    {
        corner.transformPoint(m);
        // The result is aligned to the axes again and may be larger: a cube of side 2 centred on
        // the origin, turned 45 degrees about z, comes out about 2.83 wide in x and y.
        result.add(corner);
    }
    *this = result;
}

BoundingBox BoundingBox::getTransformed(const Matrix4<double>& m) const
{
    BoundingBox box(*this);
    box.transform(m);
    return box;
}

// Reads the fields directly, because min() and max() would assert on an invalid box.
String BoundingBox::debugString() const
{
    String s("BoundingBox:");
    s += String(" min: x=") + String::number(m_min.x(), 'g', -1);
    s += String(" y=") + String::number(m_min.y(), 'g', -1);
    s += String(" z=") + String::number(m_min.z(), 'g', -1);
    s += String(" max: x=") + String::number(m_max.x(), 'g', -1);
    s += String(" y=") + String::number(m_max.y(), 'g', -1);
    s += String(" z=") + String::number(m_max.z(), 'g', -1);
    return s;
}

}  // namespace rvk
