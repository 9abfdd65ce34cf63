/*
 * Computes scalar measures and principal axes of symmetric tensors, small rotations, point-to-line
 * distances, changes of basis and inverse-distance interpolation. The tensor routines take plain
 * arrays, 3 values for a plane state (xx, yy, xy) or 6 for a solid one (xx, yy, zz, xy, yz, zx),
 * and pass undefined input on as undefined output. Principal values come from a closed form; their
 * directions come from a 2x2 or a 3x3 eigenvector routine. The functions keep no state between
 * calls and deliver results through return values and caller-owned pointers.
 */
#include "WQOLinAlgebraUtils.h"

#include <cmath>
#include <utility>

#include "WQOBaseTypes.h"
#include "WQOLinAlgebra.h"
#include "WQOMath.h"
#include "rvkArray.h"
#include "rvkAssert.h"
#include "rvkMath.h"
#include "rvkVector3.h"

// ---------------------------------------------------------------------------------------
// Tensors

namespace {

// Marks a result as undefined; it is the same value as the components of WQ_UNDEFINED_VECTOR.
const double UNDEFINED_DOUBLE = 1.7976931348623157e308;

bool AnyUndefined(const double* pfData, int iDim)
{
    for (int i = 0; i < iDim; ++i)
        if (WQIsUndefined(pfData[i]))
            return true;
    return false;
}

}  // namespace

// Shear enters as the tensor component, with factor 3 under the root. A lone xx = 100 gives 100, a
// lone xy = 10 gives about 17.3.
double WQVonMises(const double* pfData, int iDim)
{
    RVK_ASSERT(pfData);
    RVK_ASSERT((iDim == 3) || (iDim == 6));
    // Tested before any arithmetic, because squaring the undefined marker would overflow to
    // infinity.
    if (AnyUndefined(pfData, iDim))
        return UNDEFINED_DOUBLE;

    if (iDim == 3)
    {
        const double xx = pfData[0], yy = pfData[1], xy = pfData[2];
        return rvk::Math::sqrt(xx * xx + yy * yy - xx * yy + 3.0 * xy * xy);
    }
    const double xx = pfData[0], yy = pfData[1], zz = pfData[2];
    const double xy = pfData[3], yz = pfData[4], zx = pfData[5];
    return rvk::Math::sqrt(xx * xx + yy * yy + zz * zz - (xx * yy + yy * zz + xx * zz) +
                           3.0 * (xy * xy + yz * yz + zx * zx));
}

// Returns principal value iPrinc and optionally fills both arrays, which need 2 entries for a
// plane tensor and 3 for a solid one. Either array may be null.
double WQComputePrincipalValues(const double* pfData, int iDim, int iPrinc, double* pdPrincipals,
                                WQVector* pPrincipalVectors)
{
    RVK_ASSERT(pfData);
    RVK_ASSERT((iDim == 3) || (iDim == 6));
    RVK_ASSERT((iPrinc >= 0) && (iPrinc < ((iDim == 6) ? 3 : 2)));
    const bool bSolid = (iDim == 6);
    const int n = bSolid ? 3 : 2;

    if (AnyUndefined(pfData, iDim))
    {
        for (int i = 0; i < n; ++i)
        {
            if (pdPrincipals)
                pdPrincipals[i] = UNDEFINED_DOUBLE;
            if (pPrincipalVectors)
                pPrincipalVectors[i] = WQ_UNDEFINED_VECTOR;
        }
        return UNDEFINED_DOUBLE;
    }

    const double xx = pfData[0], yy = pfData[1];
    const double zz = bSolid ? pfData[2] : 0.0;
    const double xy = bSolid ? pfData[3] : pfData[2];
    const double yz = bSolid ? pfData[4] : 0.0;
    const double zx = bSolid ? pfData[5] : 0.0;

    for (int i = 0; i < n; ++i)
    {
        if (pdPrincipals)
            pdPrincipals[i] = 0.0;
        if (pPrincipalVectors)
            pPrincipalVectors[i].SetZero();
    }

    bool bAllZero = true;
    for (int i = 0; i < iDim; ++i)
        if (!WQIsZero(pfData[i]))
            bAllZero = false;
    // The outputs were cleared above, so an all-zero tensor reports zero values and zero-length
    // vectors, not arbitrary directions.
    if (bAllZero)
        return 0.0;

    // Closed form from the invariants of the deviator.
    const double m = (xx + yy + zz) / 3.0;
    // Subtracting the mean leaves the deviator. J2 is its second invariant and K its negated
    // determinant. For a lone xx = 3: m = 1, deviator (2, -1, -1), J2 = 3, K = -2.
    const double sxx = xx - m, syy = yy - m, szz = zz - m;
    const double J2 = xy * xy + yz * yz + zx * zx - sxx * syy - syy * szz - sxx * szz;
    const double K = sxx * yz * yz + syy * zx * zx + szz * xy * xy - sxx * syy * szz - 2.0 * xy * yz * zx;

    double t1 = 0.0, t2 = 0.0, t3 = 0.0;
    // J2 is never negative in exact arithmetic; a rounding residue below zero (a nearly
    // hydrostatic tensor) counts as zero instead of giving not-a-number.
    if (!WQIsZero(J2) && J2 > 0.0)
    {
        // This is the cosine of three times theta. Rounding can push it just past ±1, where acos
        // would give not-a-number, hence the clamping.
        double c = (-rvk::Math::sqrt(27.0 / J2) * K * 0.5) / J2;
        if (c > 1.0)
            c = 1.0;
        if (c < -1.0)
            c = -1.0;
        // Theta lies between 0 and 60 degrees, which makes t1 >= t2 >= t3; the added angles are
        // 240 and 120 degrees. In the example c = 1, theta = 0 and r = 2, so the values are 2, -1,
        // -1 and, with the mean added, 3, 0, 0.
        const double theta = std::acos(c) / 3.0;
        const double r = 2.0 * rvk::Math::sqrt(J2 / 3.0);
        t1 = r * std::cos(theta);
        t2 = r * std::cos(theta + 4.188790321350098);
        t3 = r * std::cos(theta + 2.094395160675049);
    }

    double P[3] = {t1 + m, t2 + m, t3 + m};
    // The order is kept as indices into P, so values and directions can be rearranged together.
    int i0 = 0, i1 = 1, i2 = 2;

    // A solid tensor without out-of-plane components is ordered like a plane one: in-plane values
    // first, larger one leading, then the zero. With xx = -3 and yy = -2 the result is -2, -3, 0,
    // so value 0 need not be the largest of the three.
    if (!bSolid || (pfData[2] == 0.0 && pfData[4] == 0.0 && pfData[5] == 0.0))
    {
        // Plane state: the value nearest zero is the out-of-plane one and becomes exactly 0.
        if (std::fabs(P[i2]) > std::fabs(P[i1]))
            std::swap(i2, i1);
        if (std::fabs(P[i2]) > std::fabs(P[i0]))
            std::swap(i2, i0);
        if (P[i1] > P[i0])
            std::swap(i0, i1);
        P[i2] = 0.0;
    }

    if (pPrincipalVectors)
    {
        if (!bSolid)
        {
            double l1, l2;
            // The 2x2 solver also puts the larger value first, so its vectors match P[i0] and
            // P[i1]; l1 and l2 are not used further.
            WQEigen2x2(xx, xy, xy, yy, &l1, &l2, &pPrincipalVectors[0], &pPrincipalVectors[1]);
        }
        else
        {
            const double A[9] = {xx, xy, zx, xy, yy, yz, zx, yz, zz};
            const int order[3] = {i0, i1, i2};
            for (int k = 0; k < 3; ++k)
            {
                // If no eigenvector is found, as with a repeated value, vec stays zero and so does
                // the stored vector.
                double vec[3] = {0.0, 0.0, 0.0};
                WQEigenVector3(A, P[order[k]], vec);
                pPrincipalVectors[k].Set(vec[0], vec[1], vec[2]);
                pPrincipalVectors[k].Normalize();
            }
        }
    }

    if (pdPrincipals)
    {
        pdPrincipals[0] = P[i0];
        pdPrincipals[1] = P[i1];
        if (bSolid)
            pdPrincipals[2] = P[i2];
    }

    switch (iPrinc)
    {
    case 0:
        return P[i0];
    case 1:
        return P[i1];
    default:
        return P[i2];
    }
}

double WQPrincipalValue(const double* pfData, int iDim, int iPrinc)
{
    return WQComputePrincipalValues(pfData, iDim, iPrinc, nullptr, nullptr);
}

// The return value is the larger in-plane value; pdPrincipals and pPrincipalVectors need room for
// two entries each.
double WQPrincipalValues2D(const double* pfData, double* pdPrincipals, WQVector* pPrincipalVectors)
{
    return WQComputePrincipalValues(pfData, 3, 0, pdPrincipals, pPrincipalVectors);
}

double WQPrincipalValues3D(const double* pfData, double* pdPrincipals, WQVector* pPrincipalVectors)
{
    return WQComputePrincipalValues(pfData, 6, 0, pdPrincipals, pPrincipalVectors);
}

void WQCopyMatrix3(const double* pSource, double* pTarget)
{
    for (int i = 0; i < 9; ++i)
        pTarget[i] = pSource[i];
}

// pC receives signed minors without transposition. It must not overlap pB, which is still read
// while pC is written.
void WQCofactorMatrix3(const double* pB, double* pC)
{
    for (int i = 0; i < 3; ++i)
    {
        const int r1 = (i == 0) ? 1 : 0;
        const int r2 = (i == 2) ? 1 : 2;
        for (int j = 0; j < 3; ++j)
        {
            const int c1 = (j == 0) ? 1 : 0;
            const int c2 = (j == 2) ? 1 : 2;
            const double d = pB[3 * r1 + c1] * pB[3 * r2 + c2] - pB[3 * r1 + c2] * pB[3 * r2 + c1];
            // The sign is negative where i + j is odd, which in a 3x3 matrix means neighbouring
            // indices.
            pC[3 * i + j] = (std::abs(i - j) == 1) ? -d : d;
        }
    }
}

// Solves (A - value·I)·v = 0 for a row-by-row 3x3 matrix. The result is not normalised, and on
// false pdVector is left untouched.
bool WQEigenVector3(const double* pA, double dEigenValue, double* pdVector)
{
    double B[9], C[9];
    WQCopyMatrix3(pA, B);
    B[0] -= dEigenValue;
    B[4] -= dEigenValue;
    B[8] -= dEigenValue;
    WQCofactorMatrix3(B, C);

    // At an eigenvalue the matrix B is singular, and a nonzero row of its cofactors is an
    // eigenvector. The largest cofactor gives the most stable divisor; if all vanish, the
    // direction is not unique.
    int p = 0, q = 0;
    double dMax = std::fabs(C[0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(C[3 * i + j]) > dMax)
            {
                dMax = std::fabs(C[3 * i + j]);
                p = i;
                q = j;
            }
    if (WQIsZero(dMax))
        return false;

    // The second pivot avoids row p and column q: it belongs to the 2x2 block whose determinant is
    // the chosen cofactor.
    int r = -1, s = -1;
    dMax = -1.0;
    for (int i = 0; i < 3; ++i)
    {
        if (i == p)
            continue;
        for (int j = 0; j < 3; ++j)
        {
            if (j == q)
                continue;
            if (std::fabs(B[3 * i + j]) > dMax)
            {
                dMax = std::fabs(B[3 * i + j]);
                r = i;
                s = j;
            }
        }
    }
    if (WQIsZero(dMax))
        return false;

    // The indices 0, 1 and 2 add up to 3, so t is the remaining one. For the diagonal (3, 1, 0)
    // and value 3: q = 0, s = 2, t = 1, and the vector is (1, 0, 0).
    const int t = 3 - q - s;
    pdVector[q] = 1.0;
    pdVector[t] = C[3 * p + t] / C[3 * p + q];
    pdVector[s] = (-B[3 * r + q] - B[3 * r + t] * pdVector[t]) / B[3 * r + s];
    return true;
}

// The larger root comes first: 1, -5, 6 gives 3 and 2. The coefficient a must be nonzero, and a
// negative discriminant reports both roots as 0.
void WQSolveQuadratic(double a, double b, double c, double* pdRoot1, double* pdRoot2)
{
    if (!pdRoot1 || !pdRoot2)
        return;
    const double d = b * b - 4.0 * a * c;
    if (d < 0.0)
    {
        *pdRoot1 = 0.0;
        *pdRoot2 = 0.0;
        return;
    }
    const double sq = rvk::Math::sqrt(d);
    const double f = 0.5 / a;
    const double x1 = (-b + sq) * f;
    const double x2 = (-b - sq) * f;
    *pdRoot1 = x1 > x2 ? x1 : x2;
    *pdRoot2 = x1 > x2 ? x2 : x1;
}

// Eigenvalues of the matrix with rows (a, b) and (c, d), larger one first. Vectors are written
// only if both pointers are given.
void WQEigen2x2(double a, double b, double c, double d, double* pdValue1, double* pdValue2,
                WQVector* pVector1, WQVector* pVector2)
{
    if (!pdValue1 || !pdValue2)
        return;
    WQSolveQuadratic(1.0, -(a + d), a * d - b * c, pdValue1, pdValue2);
    if (!pVector1 || !pVector2)
        return;
    pVector1->z = 0.0;
    pVector2->z = 0.0;

    // Without coupling the axes are the eigenvectors, and the larger diagonal entry decides which
    // comes first; equal entries give y, then x.
    if (WQFeq(b, 0.0))
    {
        if (a > d)
            pVector1->Set(1.0, 0.0, 0.0);
        else
            pVector1->Set(0.0, 1.0, 0.0);
    }
    else
    {
        // Row one of the eigenvector equation gives y/x; the second vector uses row two for x/y.
        // With a = d = 2 and b = c = 1 the values are 3 and 1, the vectors (0.707, 0.707) and
        // (-0.707, 0.707).
        const double u = (*pdValue1 - a) / b;
        const double w = rvk::Math::sqrt(1.0 + u * u);
        pVector1->Set(1.0 / w, u / w, 0.0);
    }

    if (WQFeq(c, 0.0))
    {
        if (a > d)
            pVector2->Set(0.0, 1.0, 0.0);
        else
            pVector2->Set(1.0, 0.0, 0.0);
    }
    else
    {
        const double u = (*pdValue2 - d) / c;
        const double w = rvk::Math::sqrt(u * u + 1.0);
        pVector2->Set(u / w, 1.0 / w, 0.0);
    }
}

// ---------------------------------------------------------------------------------------
// Rotations and geometry

void WQRotateAboutX(WQVector* pVector, double dCos, double dSin)
{
    if (!pVector)
        return;
    // Both old components are saved because each new one needs them. The turn is right-handed:
    // cosine 0 and sine 1 take y to z.
    const double y = pVector->y, z = pVector->z;
    pVector->y = y * dCos - z * dSin;
    pVector->z = y * dSin + z * dCos;
}

void WQRotateAboutY(WQVector* pVector, double dCos, double dSin)
{
    if (!pVector)
        return;
    const double x = pVector->x, z = pVector->z;
    pVector->x = x * dCos + z * dSin;
    pVector->z = -x * dSin + z * dCos;
}

void WQRotateAboutZ(WQVector* pVector, double dCos, double dSin)
{
    if (!pVector)
        return;
    const double x = pVector->x, y = pVector->y;
    pVector->x = x * dCos - y * dSin;
    pVector->y = x * dSin + y * dCos;
}

double WQDistancePointToLineSquared(const WQVector& lineA, const WQVector& lineB, const WQVector& point)
{
    const WQVector d = lineB - lineA;
    // Coinciding line points would make the division below 0/0; the distance to that single point
    // is used.
    if (d.x == 0.0 && d.y == 0.0 && d.z == 0.0)
        return point.DistanceSquared(lineA);
    // t is not limited to 0..1, so the line is infinite. For the line from the origin to (1, 0, 0)
    // and the point (5, 2, 0), t = 5 and the squared distance is 4.
    const double t = ((point - lineA) * d) / (d * d);
    return point.DistanceSquared(lineA + t * d);
}

double WQDistancePointToLine(const WQVector& lineA, const WQVector& lineB, const WQVector& point)
{
    return rvk::Math::sqrt(WQDistancePointToLineSquared(lineA, lineB, point));
}

// Reads two axes from each basis, which should be perpendicular; the third follows from the
// rotation. Without both origins the result is a pure rotation.
bool WQComputeChangeOfBasis(const WQVector* pOrgB, const WQVector* pNewB, const WQVector* pOrgOrigin,
                            const WQVector* pNewOrigin, WQMatrix4* pM)
{
    RVK_ASSERT(pOrgB && pNewB);
    RVK_ASSERT(pM);

    // First turn the first axis onto the new first axis, then turn the second axis (as the
    // first rotation left it) onto the new second axis.
    WQVector4 q(0.0, 0.0, 0.0, 1.0);
    const double dAlpha = pOrgB[0].Angle(pNewB[0], false);
    if (!WQIsZero(dAlpha))
    {
        WQVector axis = WQVector::Cross(pOrgB[0], pNewB[0]);
        // Opposite axes have no cross product, so any perpendicular axis serves for the half turn,
        // here the new second axis.
        if (axis.x == 0.0 && axis.y == 0.0 && axis.z == 0.0)
            axis = pNewB[1];
        // The angle is negated because SetFromQuaternion turns row vectors against the
        // quaternion's sense.
        WQQuaternionFromAxisAngle(axis, -dAlpha, &q);
    }
    pM->SetFromQuaternion(q);

    WQVector v = pOrgB[1];
    v.TransformVector(*pM);
    const double dBeta = v.Angle(pNewB[1], false);
    if (!WQIsZero(dBeta))
    {
        WQVector axis = WQVector::Cross(v, pNewB[1]);
        // Turning about the new first axis leaves that axis in place, so the first alignment
        // survives.
        if (axis.x == 0.0 && axis.y == 0.0 && axis.z == 0.0)
            axis = pNewB[0];
        WQVector4 q2;
        WQQuaternionFromAxisAngle(axis, -dBeta, &q2);
        WQQuaternionMultiply(q, q2, &q);
    }
    pM->SetFromQuaternion(q);

    if (pOrgOrigin && pNewOrigin)
    {
        WQVector p = *pOrgOrigin;
        p.Transform(*pM);
        // The old origin is rotated first, so the added offset carries it exactly onto the new
        // one.
        pM->Translate(*pNewOrigin - p);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Inverse-distance interpolation

namespace {

const int MAX_INTERPOLATION_NODES = 16;

// Shared by both node storages through nodeAt. Outputs start at zero and stay there without nodes
// or matching input data.
template <typename NodeAt, typename Index>
void InterpolateInverseDistance(NodeAt nodeAt, const Index* piNodeIndices, int iNumNodes,
                                const double* pdScalars, const WQVector* pVectors, int iWeightMode,
                                const WQVector& point, double* pdScalar, WQVector* pVector)
{
    if (pdScalar)
        *pdScalar = 0.0;
    if (pVector)
        pVector->SetZero();

    // Nodes past the sixteenth are ignored, which keeps q within its fixed size.
    const int n = iNumNodes > MAX_INTERPOLATION_NODES ? MAX_INTERPOLATION_NODES : iNumNodes;
    double q[MAX_INTERPOLATION_NODES];
    double dSum = 0.0;
    for (int k = 0; k < n; ++k)
    {
        const Index iNode = piNodeIndices[k];
        const WQVector node = nodeAt(iNode);
        double d = WQSquare(point.x - node.x, false) + WQSquare(point.y - node.y, false) +
                   WQSquare(point.z - node.z, false);
        if (iWeightMode != 1)
            d = WQSquare(d, false);
        // A point on a node takes that node's data directly, avoiding a division by zero.
        if (WQIsZero(d))
        {
            if (pdScalar && pdScalars)
                *pdScalar = pdScalars[iNode];
            if (pVector && pVectors)
                *pVector = pVectors[iNode];
            return;
        }
        q[k] = d;
        dSum += 1.0 / d;
    }

    for (int k = 0; k < n; ++k)
    {
        const Index iNode = piNodeIndices[k];
        // The weights add up to 1. For nodes at distances 1 and 2, mode 1 has q = 1 and 4, dSum =
        // 1.25 and weights 0.8 and 0.2; other modes square q again, giving about 0.94 and 0.06.
        const double w = 1.0 / (q[k] * dSum);
        if (pdScalar && pdScalars)
            *pdScalar += pdScalars[iNode] * w;
        if (pVector && pVectors)
        {
            pVector->x += pVectors[iNode].x * w;
            pVector->y += pVectors[iNode].y * w;
            pVector->z += pVectors[iNode].z * w;
        }
    }
}

}  // namespace

void WQInterpolateInverseDistance(const WQVector* pNodes, const int* piNodeIndices, int iNumNodes,
                                  const double* pdScalars, const WQVector* pVectors, int iWeightMode,
                                  const WQVector* pPoint, double* pdScalar, WQVector* pVector)
{
    // A missing argument returns before the outputs are cleared, so they keep their old values.
    if (!pNodes || !piNodeIndices || !pPoint)
        return;
    InterpolateInverseDistance([pNodes](int i) { return pNodes[i]; }, piNodeIndices, iNumNodes, pdScalars,
                               pVectors, iWeightMode, *pPoint, pdScalar, pVector);
}

void WQInterpolateInverseDistance(const rvk::Array<rvk::Vector3<float>>& nodes,
                                  const unsigned int* piNodeIndices, int iNumNodes, const double* pdScalars,
                                  const WQVector* pVectors, int iWeightMode, const WQVector* pPoint,
                                  double* pdScalar, WQVector* pVector)
{
    if (!piNodeIndices || !pPoint)
        return;
    // Widens each float position to double, so the weights are computed in double precision.
    auto nodeAt = [&nodes](unsigned int i) {
        const rvk::Vector3<float>& p = nodes.get(i);
        return WQVector(p.x(), p.y(), p.z());
    };
    InterpolateInverseDistance(nodeAt, piNodeIndices, iNumNodes, pdScalars, pVectors, iWeightMode, *pPoint,
                               pdScalar, pVector);
}
