/*
 * Implements the public 4 x 4 matrix as a thin layer over a framework matrix held in a private
 * object. Each Mat4d owns its private object alone, so copies are deep and a change to one never
 * shows in another. The arithmetic is left to the framework; the factories and the product start
 * from a default Mat4d and overwrite its matrix with the computed one.
 */
#include "tovMat4d.h"

#include "tovMat4d_p.h"
#include "tovVectors.h"

namespace tov {

namespace {
rvk::Vector3<double> toFramework(const Vec3d& v)
{
    return rvk::Vector3<double>(v.x(), v.y(), v.z());
}
}  // namespace

Mat4d::Mat4d() : m_private(new Mat4dPrivate) {}

Mat4d::Mat4d(const Mat4d& other) : m_private(new Mat4dPrivate(*other.m_private)) {}

Mat4d::Mat4d(double m00, double m01, double m02, double m03,
             double m10, double m11, double m12, double m13,
             double m20, double m21, double m22, double m23,
             double m30, double m31, double m32, double m33)
    : m_private(new Mat4dPrivate)
{
    // The sixteen values are passed on in the order given: m12, the seventh argument here, is the
    // seventh there too.
    m_private->m_matrix = rvk::Matrix4<double>(m00, m01, m02, m03, m10, m11, m12, m13,
                                               m20, m21, m22, m23, m30, m31, m32, m33);
}

Mat4d::~Mat4d()
{
    delete m_private;
}

Mat4d& Mat4d::operator=(const Mat4d& other)
{
    // The value is copied into the existing private object, so references and pointers handed out
    // earlier stay attached to this matrix and see the new values.
    m_private->m_matrix = other.m_private->m_matrix;
    return *this;
}

bool Mat4d::operator==(const Mat4d& other) const
{
    return m_private->m_matrix == other.m_private->m_matrix;
}

bool Mat4d::operator!=(const Mat4d& other) const
{
    // Defined through operator== so that the two can never disagree.
    return !(*this == other);
}

Mat4d Mat4d::operator*(const Mat4d& other) const
{
    Mat4d result;
    // This matrix is the left operand. The product goes into a separate object, so a = a * b reads
    // both operands unchanged.
    result.m_private->m_matrix = m_private->m_matrix * other.m_private->m_matrix;
    return result;
}

double Mat4d::rowCol(int row, int col) const
{
    // The const reference selects the framework's reading overload rather than the one that
    // returns a writable element.
    const rvk::Matrix4<double>& m = m_private->m_matrix;
    return m.rowCol(row, col);
}

void Mat4d::setRowCol(int row, int col, double value)
{
    m_private->m_matrix.setRowCol(row, col, value);
}

double& Mat4d::operator()(int row, int col)
{
    // The reference points into this matrix, so writing through it changes the element; it must
    // not outlive the Mat4d.
    return m_private->m_matrix.rowCol(row, col);
}

double Mat4d::operator()(int row, int col) const
{
    return rowCol(row, col);
}

void Mat4d::setIdentity()
{
    m_private->m_matrix.setIdentity();
}

bool Mat4d::isIdentity() const
{
    return m_private->m_matrix.isIdentity();
}

void Mat4d::setZero()
{
    m_private->m_matrix.setZero();
}

bool Mat4d::isZero() const
{
    return m_private->m_matrix.isZero();
}

bool Mat4d::invert()
{
    // Works in place and passes on the framework's success flag, which callers should test before
    // using the matrix.
    return m_private->m_matrix.invert();
}

Mat4d Mat4d::fromTranslation(const Vec3d& t)
{
    Mat4d result;
    result.m_private->m_matrix = rvk::Matrix4<double>::fromTranslation(toFramework(t));
    return result;
}

Mat4d Mat4d::fromScaling(const Vec3d& s)
{
    Mat4d result;
    result.m_private->m_matrix = rvk::Matrix4<double>::fromScaling(toFramework(s));
    return result;
}

Mat4d Mat4d::fromRotation(const Vec3d& axis, double angle)
{
    Mat4d result;
    result.m_private->m_matrix = rvk::Matrix4<double>::fromRotation(toFramework(axis), angle);
    return result;
}

const double* Mat4d::internal_rawPointer() const
{
    // Borrowed storage: later changes to the matrix show through the pointer, which dies with this
    // object.
    return m_private->m_matrix.ptr();
}

}  // namespace tov
