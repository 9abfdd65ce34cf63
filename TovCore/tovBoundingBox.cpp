/*
 * Forwards each box operation to an rvk::BoundingBox held behind a private pointer, converting
 * vectors and matrices on the way in and results on the way out. Each object owns its own private
 * part from construction to destruction, so boxes never share state.
 */
#include "tovBoundingBox.h"

#include "tovBoundingBox_p.h"
#include "tovConvert.h"
#include "tovMat4d.h"

namespace tov {

BoundingBox::BoundingBox() : m_private(new BoundingBoxPrivate)
{
}

BoundingBox::BoundingBox(const Vec3d& min, const Vec3d& max)
    : m_private(new BoundingBoxPrivate(rvk::BoundingBox(Convert::toRvkVec3d(min), Convert::toRvkVec3d(max))))
{
}

// Copies the private object, not the pointer; with a shared pointer both destructors would delete
// it.
BoundingBox::BoundingBox(const BoundingBox& other) : m_private(new BoundingBoxPrivate(*other.m_private))
{
}

BoundingBox::~BoundingBox()
{
    delete m_private;
}

BoundingBox& BoundingBox::operator=(const BoundingBox& other)
{
    // Assigns into the private object already owned, so nothing is allocated and self-assignment
    // is harmless.
    m_private->m_box = other.m_private->m_box;
    return *this;
}

BoundingBox BoundingBox::operator+(const BoundingBox& other) const
{
    // Works on a copy, leaving both operands as they were.
    BoundingBox sum(*this);
    sum.add(other);
    return sum;
}

void BoundingBox::reset()
{
    m_private->m_box.reset();
}

bool BoundingBox::isValid() const
{
    return m_private->m_box.isValid();
}

void BoundingBox::add(const Vec3d& point)
{
    m_private->m_box.add(Convert::toRvkVec3d(point));
}

void BoundingBox::add(const BoundingBox& other)
{
    m_private->m_box.add(other.m_private->m_box);
}

Vec3d BoundingBox::minimum() const
{
    return Convert::fromRvkVec3d(m_private->m_box.min());
}

Vec3d BoundingBox::maximum() const
{
    return Convert::fromRvkVec3d(m_private->m_box.max());
}

Vec3d BoundingBox::center() const
{
    return Convert::fromRvkVec3d(m_private->m_box.center());
}

Vec3d BoundingBox::extent() const
{
    return Convert::fromRvkVec3d(m_private->m_box.extent());
}

double BoundingBox::radius() const
{
    return m_private->m_box.radius();
}

void BoundingBox::transform(const Mat4d& matrix)
{
    m_private->m_box.transform(Convert::toRvkMat4d(matrix));
}

}  // namespace tov
