/*
 * Implements the tensor on top of SymmetricTensorPrivate, which holds the six doubles and the
 * cached results. Arithmetic and comparison go through the accessors and so drop the caches of the
 * tensors they read, while trace(), rawPointer() and assignment read the storage directly and
 * leave the source's caches alone. The von Mises and principal getters first ask the private
 * object to update, then return what it cached. The shared-memory variant reuses all this and
 * differs in who owns the six doubles.
 */
#include "tovSymmetricTensor.h"

#include "rvkAssert.h"
#include "tovAssertManager.h"
#include "tovSymmetricTensor_p.h"

namespace tov {

namespace {

enum { XX = 0, YY = 1, ZZ = 2, XY = 3, YZ = 4, ZX = 5 };

// A function, so that the null check can run inside a constructor's initializer list, before the
// private object is created.
SymmetricTensorPrivate* sharedPrivate(double* sharedData)
{
    TOV_PARAM_ASSERT(sharedData, "sharedData cannot be NULL");
    return new SymmetricTensorPrivate(sharedData);
}

}  // namespace

SymmetricTensor::SymmetricTensor() : m_private(new SymmetricTensorPrivate)
{
}

SymmetricTensor::SymmetricTensor(double xx, double yy, double zz, double xy, double yz, double zx)
    : m_private(new SymmetricTensorPrivate)
{
    double* d = m_private->m_data;
    d[XX] = xx;
    d[YY] = yy;
    d[ZZ] = zz;
    d[XY] = xy;
    d[YZ] = yz;
    d[ZX] = zx;
}

// Copies into fresh storage of its own, so a shared-memory tensor copied as a plain
// SymmetricTensor becomes independent of the caller's memory.
SymmetricTensor::SymmetricTensor(const SymmetricTensor& other) : m_private(new SymmetricTensorPrivate)
{
    *this = other;
}

// Takes ownership of priv; the destructor deletes it.
SymmetricTensor::SymmetricTensor(SymmetricTensorPrivate* priv) : m_private(priv)
{
}

SymmetricTensor::~SymmetricTensor()
{
    delete m_private;
}

SymmetricTensor& SymmetricTensor::operator=(const SymmetricTensor& other)
{
    SymmetricTensorPrivate& to = *m_private;
    const SymmetricTensorPrivate& from = *other.m_private;
    if (&to == &from) return *this;

    // Read the storage directly: the accessors would mark the source's caches stale.
    for (int i = 0; i < 6; ++i) to.m_data[i] = from.m_data[i];
    // Flags and results travel together: current caches spare this tensor the recomputation, and
    // stale ones stay stale here.
    to.m_principalsStale = from.m_principalsStale;
    to.m_vonMisesStale = from.m_vonMisesStale;
    to.m_vonMises = from.m_vonMises;
    for (int k = 0; k < 3; ++k) to.m_principalValues[k] = from.m_principalValues[k];
    to.m_principalVectors = from.m_principalVectors;
    return *this;
}

// Handing out a component, even read-only, marks the caches stale.
#define TOV_TENSOR_ACCESSORS(name, index)                                                    \
    double SymmetricTensor::name() const { m_private->markStale(); return m_private->m_data[index]; } \
    double& SymmetricTensor::name() { m_private->markStale(); return m_private->m_data[index]; }

// The mark is set when the reference is handed out, not when it is written. Write through it
// before asking for a derived value: with a reference kept across vonMises(), a later write leaves
// the cached result in place. Take the reference again for each change.
TOV_TENSOR_ACCESSORS(xx, XX)
TOV_TENSOR_ACCESSORS(yy, YY)
TOV_TENSOR_ACCESSORS(zz, ZZ)
TOV_TENSOR_ACCESSORS(xy, XY)
TOV_TENSOR_ACCESSORS(yz, YZ)
TOV_TENSOR_ACCESSORS(zx, ZX)

#undef TOV_TENSOR_ACCESSORS

void SymmetricTensor::set(double xx, double yy, double zz, double xy, double yz, double zx)
{
    m_private->markStale();
    double* d = m_private->m_data;
    d[XX] = xx;
    d[YY] = yy;
    d[ZZ] = zz;
    d[XY] = xy;
    d[YZ] = yz;
    d[ZX] = zx;
}

// Exact comparison without a tolerance; a NaN component makes a tensor unequal even to itself.
bool SymmetricTensor::operator==(const SymmetricTensor& other) const
{
    return xx() == other.xx() && yy() == other.yy() && zz() == other.zz() &&
           xy() == other.xy() && yz() == other.yz() && zx() == other.zx();
}

bool SymmetricTensor::operator!=(const SymmetricTensor& other) const
{
    return !(*this == other);
}

SymmetricTensor SymmetricTensor::operator+(const SymmetricTensor& o) const
{
    return SymmetricTensor(xx() + o.xx(), yy() + o.yy(), zz() + o.zz(), xy() + o.xy(), yz() + o.yz(), zx() + o.zx());
}

SymmetricTensor SymmetricTensor::operator-(const SymmetricTensor& o) const
{
    return SymmetricTensor(xx() - o.xx(), yy() - o.yy(), zz() - o.zz(), xy() - o.xy(), yz() - o.yz(), zx() - o.zx());
}

// All six sums are computed before set() stores any of them, so t += t is well defined and doubles
// each component.
SymmetricTensor& SymmetricTensor::operator+=(const SymmetricTensor& o)
{
    set(xx() + o.xx(), yy() + o.yy(), zz() + o.zz(), xy() + o.xy(), yz() + o.yz(), zx() + o.zx());
    return *this;
}

SymmetricTensor& SymmetricTensor::operator-=(const SymmetricTensor& o)
{
    set(xx() - o.xx(), yy() - o.yy(), zz() - o.zz(), xy() - o.xy(), yz() - o.yz(), zx() - o.zx());
    return *this;
}

SymmetricTensor SymmetricTensor::operator*(double scalar) const
{
    return SymmetricTensor(xx() * scalar, yy() * scalar, zz() * scalar, xy() * scalar, yz() * scalar, zx() * scalar);
}

SymmetricTensor SymmetricTensor::operator/(double scalar) const
{
    // Refuses exact zero only; a tiny divisor such as 1e-300 passes and can overflow the quotients
    // to infinity.
    RVK_ASSERT(scalar != 0.0);
    return SymmetricTensor(xx() / scalar, yy() / scalar, zz() / scalar, xy() / scalar, yz() / scalar, zx() / scalar);
}

SymmetricTensor& SymmetricTensor::operator*=(double scalar)
{
    set(xx() * scalar, yy() * scalar, zz() * scalar, xy() * scalar, yz() * scalar, zx() * scalar);
    return *this;
}

SymmetricTensor& SymmetricTensor::operator/=(double scalar)
{
    // Tested before set(), while the components are still unchanged.
    RVK_ASSERT(scalar != 0.0);
    set(xx() / scalar, yy() / scalar, zz() / scalar, xy() / scalar, yz() / scalar, zx() / scalar);
    return *this;
}

Vec3d SymmetricTensor::operator*(const Vec3d& v) const
{
    // Each shear component serves two rows of the full matrix. With xy = 2 and the rest 0, (1, 0,
    // 0) gives (0, 2, 0).
    return Vec3d(xx() * v.x() + xy() * v.y() + zx() * v.z(),
                 xy() * v.x() + yy() * v.y() + yz() * v.z(),
                 zx() * v.x() + yz() * v.y() + zz() * v.z());
}

double SymmetricTensor::trace() const
{
    // Bypasses the accessors, so the caches stay valid.
    const double* d = m_private->m_data;
    return d[XX] + d[YY] + d[ZZ];
}

SymmetricTensor SymmetricTensor::identity()
{
    return SymmetricTensor(1.0, 1.0, 1.0, 0.0, 0.0, 0.0);
}

SymmetricTensor SymmetricTensor::deviator() const
{
    // Takes the mean off the diagonal and leaves the shear alone: a diagonal of 6, 3, 0 has trace
    // 9 and becomes 3, 0, -3.
    return *this - (identity() * trace()) / 3.0;
}

double SymmetricTensor::vonMises() const
{
    // Must come before the read, which would otherwise return an outdated or undefined value. The
    // method is const, yet it writes the cache through m_private.
    m_private->updateVonMises();
    return m_private->m_vonMises;
}

double SymmetricTensor::firstPrincipalValue() const
{
    // One update fills all three values and vectors, so the other principal getters cost nothing
    // more until a component is accessed.
    m_private->updatePrincipals();
    return m_private->m_principalValues[0];
}

double SymmetricTensor::secondPrincipalValue() const
{
    m_private->updatePrincipals();
    return m_private->m_principalValues[1];
}

double SymmetricTensor::thirdPrincipalValue() const
{
    m_private->updatePrincipals();
    return m_private->m_principalValues[2];
}

Vec3d SymmetricTensor::firstPrincipalVector() const
{
    // The length is the magnitude of the principal value, and a negative value reverses the
    // direction; normalize the result where a unit vector is needed.
    m_private->updatePrincipals();
    return m_private->m_principalVectors[0];
}

Vec3d SymmetricTensor::secondPrincipalVector() const
{
    m_private->updatePrincipals();
    return m_private->m_principalVectors[1];
}

Vec3d SymmetricTensor::thirdPrincipalVector() const
{
    m_private->updatePrincipals();
    return m_private->m_principalVectors[2];
}

const double* SymmetricTensor::rawPointer() const
{
    // Does not mark the caches stale. For a shared tensor this is the caller's memory, and
    // setSharedData() makes a pointer obtained earlier refer to the old block.
    return m_private->m_data;
}

// ---------------------------------------------------------------------------------------------
// SharedMemorySymmetricTensor

SharedMemorySymmetricTensor::SharedMemorySymmetricTensor(double* sharedData) : SymmetricTensor(sharedPrivate(sharedData))
{
}

// Shares the memory but not the caches: the new private object starts stale and computes its own.
SharedMemorySymmetricTensor::SharedMemorySymmetricTensor(const SharedMemorySymmetricTensor& other)
    : SymmetricTensor(sharedPrivate(other.m_private->m_data))
{
}

SharedMemorySymmetricTensor& SharedMemorySymmetricTensor::operator=(const SharedMemorySymmetricTensor& other)
{
    // Copies the values into the memory this tensor already views and does not switch to the
    // other's memory, unlike the copy constructor.
    SymmetricTensor::operator=(other);
    return *this;
}

void SharedMemorySymmetricTensor::setSharedData(double* sharedData)
{
    TOV_PARAM_ASSERT(sharedData, "sharedData cannot be NULL");
    m_private->setSharedData(sharedData);
}

}  // namespace tov
