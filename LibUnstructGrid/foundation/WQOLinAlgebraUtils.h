#pragma once

// Derived quantities of symmetric result tensors, and free geometric helpers: rotation
// about a coordinate axis, point-to-line distance, change of basis, inverse-distance
// interpolation.

class WQVector;
class WQMatrix4;

namespace rvk {
template <typename T> class Vector3;
template <typename T> class Array;
}  // namespace rvk

// Tensors are plain double arrays: iDim 3 is a plane tensor (xx, yy, xy), iDim 6 a solid one
// (xx, yy, zz, xy, yz, zx). Result arrays hold 2 (plane) or 3 (solid) entries and are
// optional. An undefined component gives undefined results.
double WQVonMises(const double* pfData, int iDim);
double WQComputePrincipalValues(const double* pfData, int iDim, int iPrinc, double* pdPrincipals,
                                WQVector* pPrincipalVectors);
double WQPrincipalValue(const double* pfData, int iDim, int iPrinc);
double WQPrincipalValues2D(const double* pfData, double* pdPrincipals, WQVector* pPrincipalVectors);
double WQPrincipalValues3D(const double* pfData, double* pdPrincipals, WQVector* pPrincipalVectors);

// 3x3 matrices, row after row.
void WQCopyMatrix3(const double* pSource, double* pTarget);
void WQCofactorMatrix3(const double* pB, double* pC);
bool WQEigenVector3(const double* pA, double dEigenValue, double* pdVector);
// The larger root goes to *pdRoot1; a negative discriminant gives two zero roots.
void WQSolveQuadratic(double a, double b, double c, double* pdRoot1, double* pdRoot2);
// Eigen pairs of the 2x2 matrix with rows (a, b), (c, d); value 1 is the larger.
void WQEigen2x2(double a, double b, double c, double d, double* pdValue1, double* pdValue2,
                WQVector* pVector1, WQVector* pVector2);

// dCos and dSin of the rotation angle; a null vector is ignored.
void WQRotateAboutX(WQVector* pVector, double dCos, double dSin);
void WQRotateAboutY(WQVector* pVector, double dCos, double dSin);
void WQRotateAboutZ(WQVector* pVector, double dCos, double dSin);

// Distance from the infinite line through lineA and lineB.
double WQDistancePointToLineSquared(const WQVector& lineA, const WQVector& lineB, const WQVector& point);
double WQDistancePointToLine(const WQVector& lineA, const WQVector& lineB, const WQVector& point);

// pOrgB and pNewB each point to two axes of a frame; the origins are optional.
bool WQComputeChangeOfBasis(const WQVector* pOrgB, const WQVector* pNewB, const WQVector* pOrgOrigin,
                            const WQVector* pNewOrigin, WQMatrix4* pM);

// Weights 1/d² for iWeightMode 1, 1/d⁴ otherwise, over at most 16 list entries; a node at
// the point gives its own values. Entry k of the list selects node piNodeIndices[k].
void WQInterpolateInverseDistance(const WQVector* pNodes, const int* piNodeIndices, int iNumNodes,
                                  const double* pdScalars, const WQVector* pVectors, int iWeightMode,
                                  const WQVector* pPoint, double* pdScalar, WQVector* pVector);
void WQInterpolateInverseDistance(const rvk::Array<rvk::Vector3<float>>& nodes,
                                  const unsigned int* piNodeIndices, int iNumNodes, const double* pdScalars,
                                  const WQVector* pVectors, int iWeightMode, const WQVector* pPoint,
                                  double* pdScalar, WQVector* pVector);
