/*
 * Declares the tensor's storage together with its cached results and their stale flags. Code that
 * changes m_data directly must call markStale(), or the update methods keep the old results.
 */
#pragma once

#include <vector>

#include "tovVectors.h"

namespace tov {

class SymmetricTensorPrivate
{
public:
    SymmetricTensorPrivate();                         // own storage, all zero
    explicit SymmetricTensorPrivate(double* shared);  // the caller's memory
    virtual ~SymmetricTensorPrivate();

    void markStale()
    {
        m_principalsStale = true;
        m_vonMisesStale = true;
    }

    // Same pointer: nothing changes, the caches included.
    void setSharedData(double* shared);

    void updateVonMises();
    void updatePrincipals();

    // Six doubles, deleted by the destructor only when m_shared is false.
    double* m_data;
    bool m_principalsStale;
    bool m_vonMisesStale;
    double m_vonMises;
    double m_principalValues[3];
    // Must hold exactly three entries; updatePrincipals() asserts it.
    std::vector<Vec3d> m_principalVectors;
    bool m_shared;

private:
    SymmetricTensorPrivate(const SymmetricTensorPrivate&) = delete;
    SymmetricTensorPrivate& operator=(const SymmetricTensorPrivate&) = delete;

    Vec3d principalVector(double lambda) const;
};

}  // namespace tov
