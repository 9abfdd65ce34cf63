/*
 * Computes and caches the derived results of a symmetric tensor and manages its storage, owned or
 * borrowed. Each update method returns at once while its cache is current; otherwise it recomputes
 * from m_data. The principal values come from a closed-form cubic solution, and principalVector()
 * then finds a direction for each, which is normalized and scaled by its value.
 */
#include "tovSymmetricTensor_p.h"

#include <cmath>
#include <utility>

#include "rvkAssert.h"

namespace tov {

namespace {

enum { XX = 0, YY = 1, ZZ = 2, XY = 3, YZ = 4, ZX = 5 };

// Compared both with components and with products of two components, so the effective limit
// differs: entries near 1e-31 count as non-zero, but their products, near 1e-62, count as zero.
const double TINY = 1e-60;

double& component(Vec3d& v, int i)
{
    return i == 0 ? v.x() : (i == 1 ? v.y() : v.z());
}

}  // namespace

// Both flags start stale, so the undefined placeholders are replaced before a getter returns a
// result.
SymmetricTensorPrivate::SymmetricTensorPrivate()
    : m_data(new double[6]),
      m_principalsStale(true),
      m_vonMisesStale(true),
      m_vonMises(Globals::UNDEFINED_DOUBLE),
      m_principalValues{Globals::UNDEFINED_DOUBLE, Globals::UNDEFINED_DOUBLE, Globals::UNDEFINED_DOUBLE},
      m_principalVectors(3, UNDEFINED_VECTOR),
      m_shared(false)
{
    // new double[6] leaves the values uninitialized.
    for (int i = 0; i < 6; ++i) m_data[i] = 0.0;
}

// The caller's values are neither copied nor cleared.
SymmetricTensorPrivate::SymmetricTensorPrivate(double* shared)
    : m_data(shared),
      m_principalsStale(true),
      m_vonMisesStale(true),
      m_vonMises(Globals::UNDEFINED_DOUBLE),
      m_principalValues{Globals::UNDEFINED_DOUBLE, Globals::UNDEFINED_DOUBLE, Globals::UNDEFINED_DOUBLE},
      m_principalVectors(3, UNDEFINED_VECTOR),
      m_shared(true)
{
}

SymmetricTensorPrivate::~SymmetricTensorPrivate()
{
    if (!m_shared) delete[] m_data;
}

void SymmetricTensorPrivate::setSharedData(double* shared)
{
    // Replacing owned storage would leak it and make the destructor delete the caller's memory.
    RVK_ASSERT(m_shared);
    if (shared == m_data) return;
    m_data = shared;
    markStale();
}

void SymmetricTensorPrivate::updateVonMises()
{
    if (!m_vonMisesStale) return;
    m_vonMisesStale = false;

    const double* c = m_data;
    const double dxy = c[XX] - c[YY];
    const double dyz = c[YY] - c[ZZ];
    const double dzx = c[ZZ] - c[XX];
    const double shear = c[XY] * c[XY] + c[YZ] * c[YZ] + c[ZX] * c[ZX];
    // With xx = 100 alone the differences are 100, 0 and -100, giving sqrt(0.5 * 20000) = 100.
    // With xy = 10 alone the result is sqrt(300), about 17.32.
    m_vonMises = std::sqrt(0.5 * (dxy * dxy + dyz * dyz + dzx * dzx + 6.0 * shear));
}

void SymmetricTensorPrivate::updatePrincipals()
{
    if (!m_principalsStale) return;
    // Cleared up front because the early returns below also leave finished results.
    m_principalsStale = false;

    RVK_ASSERT(m_principalVectors.size() == 3);

    const double* c = m_data;
    // One undefined component makes every principal value and vector undefined; the marker must
    // not enter the arithmetic.
    for (int i = 0; i < 6; ++i)
    {
        if (c[i] == Globals::UNDEFINED_DOUBLE)
        {
            for (int k = 0; k < 3; ++k)
            {
                m_principalValues[k] = Globals::UNDEFINED_DOUBLE;
                m_principalVectors[k] = UNDEFINED_VECTOR;
            }
            return;
        }
    }

    // These zeros are the final answer for a zero tensor, so they are stored before that return.
    for (int k = 0; k < 3; ++k)
    {
        m_principalValues[k] = 0.0;
        m_principalVectors[k] = Vec3d(0.0, 0.0, 0.0);
    }

    bool zeroTensor = true;
    for (int i = 0; i < 6; ++i)
    {
        if (std::fabs(c[i]) > TINY) zeroTensor = false;
    }
    if (zeroTensor) return;

    const double xy = c[XY], yz = c[YZ], zx = c[ZX];

    // Roots of the deviator's characteristic equation, by the trigonometric solution.
    const double m = -(c[XX] + c[YY] + c[ZZ]) / 3.0;
    const double d1 = c[XX] + m;
    const double d2 = c[YY] + m;
    const double d3 = c[ZZ] + m;

    const double J = xy * xy + yz * yz + zx * zx - d1 * d2 - d2 * d3 - d1 * d3;
    const double K = d1 * yz * yz + d2 * zx * zx + d3 * xy * xy - d1 * d2 * d3 - 2.0 * xy * yz * zx;

    // J is never negative in exact arithmetic; a negative J is rounding noise of a (nearly)
    // isotropic tensor, whose deviatoric roots are 0. Taking its square root would give NaN.
    double r1 = 0.0, r2 = 0.0, r3 = 0.0;
    // A NaN J fails the comparison, enters the block and shows up as NaN results instead of
    // passing for isotropic.
    if (!(J < TINY))
    {
        double cs = -std::sqrt(27.0 / J) * K * 0.5 / J;
        // Two equal principal values put cs at 1 or -1, where rounding can push it just outside
        // and acos would return NaN.
        if (cs > 1.0) cs = 1.0;
        else if (cs < -1.0) cs = -1.0;

        // theta lies between 0 and π/3, which makes r1 the largest root, r2 the middle one and r3
        // the smallest. For the 3, 2, 1 diagonal theta is π/6 and the roots are 1, 0, -1.
        const double theta = std::acos(cs) / 3.0;
        const double R = 2.0 * std::sqrt(J / 3.0);
        r1 = R * std::cos(theta);
        r2 = R * std::cos(theta + 4.1887902047863905);  // 4π/3
        r3 = R * std::cos(theta + 2.0943951023931953);  // 2π/3
    }

    // Adds the mean back to the deviatoric roots.
    double v[3] = {r1 - m, r2 - m, r3 - m};
    int first = 0, second = 1, third = 2;

    // A plane tensor: its zero value belongs to z and goes last.
    if (c[ZZ] == 0.0 && c[YZ] == 0.0 && c[ZX] == 0.0)
    {
        // The first two swaps move the value nearest zero to third; the last one orders the other
        // two. For xx = -2, yy = -7 the roots 0, -2, -7 become -2, -7, 0.
        if (std::fabs(v[third]) > std::fabs(v[second])) std::swap(third, second);
        if (std::fabs(v[third]) > std::fabs(v[first])) std::swap(third, first);
        if (v[second] > v[first]) std::swap(second, first);
        // Removes the rounding residue, so the value is exactly 0.
        v[third] = 0.0;
    }

    m_principalValues[0] = v[first];
    m_principalValues[1] = v[second];
    m_principalValues[2] = v[third];

    for (int k = 0; k < 3; ++k)
    {
        Vec3d vec = principalVector(m_principalValues[k]);
        vec.normalize();  // an undetermined (undefined) vector becomes (0, 0, 0)
        m_principalVectors[k] = vec;
    }
    // Scaling follows normalization, which would undo it. A zero principal value therefore gives a
    // zero vector even when its direction is known.
    for (int k = 0; k < 3; ++k) m_principalVectors[k] *= m_principalValues[k];
}

// Solves (T - lambda * I) v = 0. The matrix is singular there, so a non-zero row of its cofactors
// is a solution.
Vec3d SymmetricTensorPrivate::principalVector(double lambda) const
{
    Vec3d v = UNDEFINED_VECTOR;

    const double* c = m_data;
    const double A[3][3] = {
        {c[XX] - lambda, c[XY], c[ZX]},
        {c[XY], c[YY] - lambda, c[YZ]},
        {c[ZX], c[YZ], c[ZZ] - lambda},
    };

    // Cofactors of A.
    double C[3][3];
    for (int i = 0; i < 3; ++i)
    {
        // The two rows left when row i is removed: 1 and 2, 0 and 2, or 0 and 1. The columns
        // follow the same pattern.
        const int r1 = (i == 0) ? 1 : 0;
        const int r2 = (i == 2) ? 1 : 2;
        for (int j = 0; j < 3; ++j)
        {
            const int c1 = (j == 0) ? 1 : 0;
            const int c2 = (j == 2) ? 1 : 2;
            const double s = (i - j == 1 || j - i == 1) ? -1.0 : 1.0;
            C[i][j] = s * (A[r1][c1] * A[r2][c2] - A[r1][c2] * A[r2][c1]);
        }
    }

    // The largest cofactor is used because it becomes a divisor.
    int ri = 0, ci = 0;
    double best = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            if (std::fabs(C[i][j]) > best)
            {
                best = std::fabs(C[i][j]);
                ri = i;
                ci = j;
            }
        }
    }
    // All cofactors vanish when lambda is a repeated value: diagonal 5, 5, 1 with lambda exactly 5
    // leaves only -4 in the matrix, so no single direction exists.
    if (best < TINY) return v;

    // Looks for the largest divisor inside the 2x2 block behind the chosen cofactor, for the
    // equation that gives the last component.
    int rj = 0, cj = 0;
    best = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        if (i == ri) continue;
        for (int j = 0; j < 3; ++j)
        {
            if (j == ci) continue;
            if (std::fabs(A[i][j]) > best)
            {
                best = std::fabs(A[i][j]);
                rj = i;
                cj = j;
            }
        }
    }
    if (best < TINY) return v;

    // Column indices add up to 3, so this is the remaining one: ci = 2 and cj = 0 give 1.
    const int ck = 3 - ci - cj;
    component(v, ci) = 1.0;
    component(v, ck) = C[ri][ck] / C[ri][ci];
    // Row rj of the system solved for its cj component, with the other two already known.
    component(v, cj) = (-A[rj][ci] - A[rj][ck] * component(v, ck)) / A[rj][cj];
    return v;
}

}  // namespace tov
