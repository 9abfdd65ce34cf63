#pragma once

#include "tovVectors.h"

namespace tov {

class SymmetricTensorPrivate;

// Symmetric 3x3 tensor, stored as six doubles in the order xx, yy, zz, xy, yz, zx. The von
// Mises value and the principal values and vectors are computed on demand and cached; any
// access to a component (read or write) marks the caches stale. Not for concurrent use,
// not even for reading.
class SymmetricTensor
{
public:
    SymmetricTensor();
    SymmetricTensor(double xx, double yy, double zz, double xy, double yz, double zx);
    SymmetricTensor(const SymmetricTensor& other);
    ~SymmetricTensor();

    // Copies the components into this tensor's storage, and the other tensor's caches.
    SymmetricTensor& operator=(const SymmetricTensor& other);

    double xx() const;
    double yy() const;
    double zz() const;
    double xy() const;
    double yz() const;
    double zx() const;
    double& xx();
    double& yy();
    double& zz();
    double& xy();
    double& yz();
    double& zx();

    void set(double xx, double yy, double zz, double xy, double yz, double zx);

    bool operator==(const SymmetricTensor& other) const;
    bool operator!=(const SymmetricTensor& other) const;

    SymmetricTensor operator+(const SymmetricTensor& other) const;
    SymmetricTensor operator-(const SymmetricTensor& other) const;
    SymmetricTensor& operator+=(const SymmetricTensor& other);
    SymmetricTensor& operator-=(const SymmetricTensor& other);
    SymmetricTensor operator*(double scalar) const;
    SymmetricTensor operator/(double scalar) const;
    SymmetricTensor& operator*=(double scalar);
    SymmetricTensor& operator/=(double scalar);
    Vec3d operator*(const Vec3d& vector) const;

    double trace() const;
    static SymmetricTensor identity();
    SymmetricTensor deviator() const;

    double vonMises() const;

    // In descending order; a zz-yz-zx-free (plane) tensor has its zero value last.
    double firstPrincipalValue() const;
    double secondPrincipalValue() const;
    double thirdPrincipalValue() const;
    // Scaled by the principal value; (0, 0, 0) where the direction is not determined.
    Vec3d firstPrincipalVector() const;
    Vec3d secondPrincipalVector() const;
    Vec3d thirdPrincipalVector() const;

    const double* rawPointer() const;

protected:
    explicit SymmetricTensor(SymmetricTensorPrivate* priv);

    SymmetricTensorPrivate* m_private;
};

// A tensor over six doubles owned by the caller, who keeps them alive while the tensor
// uses them.
class SharedMemorySymmetricTensor : public SymmetricTensor
{
public:
    explicit SharedMemorySymmetricTensor(double* sharedData);
    // A copy views the same caller memory.
    SharedMemorySymmetricTensor(const SharedMemorySymmetricTensor& other);

    using SymmetricTensor::operator=;
    SharedMemorySymmetricTensor& operator=(const SharedMemorySymmetricTensor& other);

    // Another pointer marks the caches stale; the same pointer changes nothing, even when the
    // caller has rewritten the values.
    void setSharedData(double* sharedData);
};

}  // namespace tov
