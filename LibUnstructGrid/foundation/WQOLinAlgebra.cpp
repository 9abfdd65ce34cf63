/*
 * Implements vector and quaternion arithmetic for 3D geometry. Matrices act on row vectors, with
 * the translation in elements 12 to 14, and angles are in radians unless degrees are requested.
 * Rotating by a quaternion converts it to an axis and an angle and then uses the axis rotation.
 * Comparisons with zero mostly go through shared tolerance helpers, while a few branches test for
 * exact zero.
 */
#include "WQOLinAlgebra.h"

#include <cmath>

#include "WQOBaseTypes.h"
#include "WQOMath.h"
#include "rvkAssert.h"
#include "rvkMath.h"

// ---------------------------------------------------------------------------------------
// WQVector

void WQVector::SetUndefined()
{
    *this = WQ_UNDEFINED_VECTOR;
}

bool WQVector::Equals(const WQVector& other) const
{
    return WQFeq(x, other.x) && WQFeq(y, other.y) && WQFeq(z, other.z);
}

bool WQVector::IsZero(bool bExact) const
{
    if (bExact)
        return x == 0.0 && y == 0.0 && z == 0.0;
    return WQIsZero(x) && WQIsZero(y) && WQIsZero(z);
}

// One undefined component is enough to make the whole vector undefined.
bool WQVector::IsUndefined() const
{
    return WQIsUndefined(x) || WQIsUndefined(y) || WQIsUndefined(z);
}

// Opposite directions count as parallel: (2, 0, -4) against (-1, 0, 2) gives k = -2 and passes. A
// zero vector is parallel to everything when it is this one, but a zero argument matches only a
// zero vector.
bool WQVector::IsParallel(const WQVector& other) const
{
    // Find the factor k with this = k * other from the first usable component of other;
    // components skipped on the way must be zero here as well.
    double k = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        if (WQIsZero(other[i]))
        {
            if (!WQIsZero((*this)[i]))
                return false;
            continue;
        }
        k = (*this)[i] / other[i];
        break;
    }
    return WQFeq(k * other.x, x) && WQFeq(k * other.y, y) && WQFeq(k * other.z, z);
}

double WQVector::Distance(const WQVector& other) const
{
    return (*this - other).L2Norm();
}

WQVector WQVector::GetNormalized() const
{
    WQVector n(*this);
    n.Normalize();
    return n;
}

bool WQVector::SetLength(double fLength)
{
    RVK_ASSERT(fLength >= 0);
    const double s = x * x + y * y + z * z;
    // A squared length below 1e-60 has no usable direction, so the vector is zeroed and the call
    // fails unless length 0 was asked for. Returning here also keeps the division below away from
    // zero.
    if (s < 1e-60 || fLength == 0.0)
    {
        SetZero();
        return fLength == 0.0;
    }
    // Dividing by q scales in one step: (3, 4, 0) set to length 10 has q = 5 / 10 = 0.5 and
    // becomes (6, 8, 0).
    const double q = rvk::Math::sqrt(s) / fLength;
    x /= q;
    y /= q;
    z /= q;
    return true;
}

double WQVector::Angle(const WQVector& other, bool bDegrees) const
{
    // Thresholds and pi are the single-precision values, widened.
    const double dLimit = static_cast<double>(0.999999f);
    const double dPi = static_cast<double>(3.14159265358979f);

    const double n = rvk::Math::sqrt((x * x + y * y + z * z) *
                                     (other.x * other.x + other.y * other.y + other.z * other.z));
    // A zero vector has no direction; the angle is then reported as 0 instead of dividing by zero.
    if (WQIsZero(n))
        return 0.0;
    const double c = (*this * other) / n;
    double dAngle;
    // Cosines this close to 1 or -1 snap to 0 or pi, which covers about 0.08 degrees. It also
    // keeps acos away from arguments that rounding has pushed outside its range.
    if (c < -dLimit)
        dAngle = dPi;
    else if (c > dLimit)
        dAngle = 0.0;
    else
        dAngle = std::acos(c);
    return bDegrees ? dAngle * 180.0 / dPi : dAngle;
}

void WQVector::Round()
{
    x = WQRound(x);
    y = WQRound(y);
    z = WQRound(z);
}

// Compares signed values, so (-5, 2, 1) gives 2 at index 1, whereas GetMaxAbsComponentIndex gives
// 0 for it. On a tie the lower index wins in both.
double WQVector::GetMaxComponent(int* piIndex) const
{
    int iIndex = 0;
    double dMax = x;
    if (y > dMax)
    {
        dMax = y;
        iIndex = 1;
    }
    if (z > dMax)
    {
        dMax = z;
        iIndex = 2;
    }
    if (piIndex)
        *piIndex = iIndex;
    return dMax;
}

int WQVector::GetMaxAbsComponentIndex() const
{
    int iIndex = 0;
    double dMax = std::fabs(x);
    if (std::fabs(y) > dMax)
    {
        dMax = std::fabs(y);
        iIndex = 1;
    }
    if (std::fabs(z) > dMax)
        iIndex = 2;
    return iIndex;
}

// The result is not normalized. Its dot product with this vector cancels: for (2, 3, 4) it is (1,
// 0, -0.5), and 2 - 2 = 0. Testing z and y first avoids a division by zero, and a zero vector
// yields the y axis.
WQVector WQVector::GetPerpendicular() const
{
    if (z == 0.0)
    {
        if (y == 0.0)
            return WQVector(0.0, 1.0, 0.0);
        return WQVector(1.0, -x / y, 0.0);
    }
    return WQVector(1.0, 0.0, -x / z);
}

bool WQVector::ProjectToPlane(const WQVector& normal)
{
    // The double cross product lies in the plane and points along the projection, so the normal
    // need not have unit length. For normal (0, 0, 2) and vector (3, 4, 5) it is (12, 16, 0);
    // normalized to (0.6, 0.8, 0) and scaled by the dot product 5, it gives (3, 4, 0).
    WQVector u = Cross(Cross(normal, *this), normal);
    const double l = u.L2Norm();
    // The vector runs along the normal, or one of them is zero; it is left unchanged.
    if (WQIsZero(l))
        return false;
    u *= 1.0 / l;
    *this = (*this * u) * u;
    return true;
}

void WQVector::Transform(const WQMatrix4& m)
{
    const double* a = m.v;
    // All three results are computed before any is stored, because each needs the old x, y and z.
    // The fourth matrix column is ignored, so there is no perspective division.
    const double nx = x * a[0] + y * a[4] + z * a[8] + a[12];
    const double ny = x * a[1] + y * a[5] + z * a[9] + a[13];
    const double nz = x * a[2] + y * a[6] + z * a[10] + a[14];
    x = nx;
    y = ny;
    z = nz;
}

// Leaves out the translation, as suits directions and offsets. Any scale in the matrix still
// changes the length.
void WQVector::TransformVector(const WQMatrix4& m)
{
    const double* a = m.v;
    const double nx = x * a[0] + y * a[4] + z * a[8];
    const double ny = x * a[1] + y * a[5] + z * a[9];
    const double nz = x * a[2] + y * a[6] + z * a[10];
    x = nx;
    y = ny;
    z = nz;
}

// A positive angle turns y towards z: a quarter turn takes (0, 1, 0) to (0, 0, 1). RotateY
// likewise turns z towards x, and RotateZ turns x towards y.
void WQVector::RotateX(double fAngle)
{
    const double c = std::cos(fAngle), s = std::sin(fAngle);
    const double ny = y * c - z * s;
    const double nz = z * c + y * s;
    y = ny;
    z = nz;
}

void WQVector::RotateY(double fAngle)
{
    const double c = std::cos(fAngle), s = std::sin(fAngle);
    const double nx = x * c + z * s;
    const double nz = z * c - x * s;
    x = nx;
    z = nz;
}

void WQVector::RotateZ(double fAngle)
{
    const double c = std::cos(fAngle), s = std::sin(fAngle);
    const double nx = x * c - y * s;
    const double ny = y * c + x * s;
    x = nx;
    y = ny;
}

void WQVector::Rotate(WQVector axis, double fAngle)
{
    // The axis is a copy, so normalizing it does not affect the caller. An axis that cannot be
    // normalized leaves the vector as it is.
    if (!axis.Normalize())
        return;
    const double ax = axis.x, ay = axis.y, az = axis.z;
    const double c = std::cos(fAngle), s = std::sin(fAngle), t = 1.0 - c;
    const double nx = x * (ax * ax * t + c) + y * (ax * ay * t - az * s) + z * (ax * az * t + ay * s);
    const double ny = x * (ax * ay * t + az * s) + y * (ay * ay * t + c) + z * (ay * az * t - ax * s);
    const double nz = x * (ax * az * t - ay * s) + y * (ay * az * t + ax * s) + z * (az * az * t + c);
    x = nx;
    y = ny;
    z = nz;
}

void WQVector::Rotate(const WQVector4& quat)
{
    WQVector axis(0.0, 0.0, 0.0);
    double dAngle = 0.0;
    // An identity quaternion yields a zero axis, which the axis rotation then treats as no
    // rotation.
    WQQuaternionToAxisAngle(quat, &axis, &dAngle);
    Rotate(axis, dAngle);
}

// ---------------------------------------------------------------------------------------
// WQVectorFloat

float WQVectorFloat::L2Norm() const
{
    return rvk::Math::sqrt(x * x + y * y + z * z);
}

void WQVectorFloat::Transform(const WQMatrix4& m)
{
    float a[16];
    // The matrix is narrowed first, so the whole calculation runs in single precision.
    for (int i = 0; i < 16; ++i)
        a[i] = static_cast<float>(m.v[i]);
    const float nx = x * a[0] + y * a[4] + z * a[8] + a[12];
    const float ny = x * a[1] + y * a[5] + z * a[9] + a[13];
    const float nz = x * a[2] + y * a[6] + z * a[10] + a[14];
    x = nx;
    y = ny;
    z = nz;
}

// ---------------------------------------------------------------------------------------
// Quaternions

void WQQuaternionFromAxisAngle(WQVector axis, double dAngle, WQVector4* pQuat)
{
    // A unit quaternion holds the half angle: a quarter turn about z gives z and w of about 0.7071
    // each.
    const double s = std::sin(dAngle / 2.0);
    axis.Normalize();
    pQuat->Set(axis.x * s, axis.y * s, axis.z * s, std::cos(dAngle / 2.0));
}

void WQQuaternionFromAxisAngle(double x, double y, double z, double dAngle, WQVector4* pQuat)
{
    WQQuaternionFromAxisAngle(WQVector(x, y, z), dAngle, pQuat);
}

void WQQuaternionToAxisAngle(const WQVector4& quat, WQVector* pAxis, double* pdAngle)
{
    // A unit quaternion may carry a scalar part a rounding step beyond 1; clamp it so
    // the angle stays a number.
    double w = quat.w;
    if (w > 1.0)
        w = 1.0;
    else if (w < -1.0)
        w = -1.0;
    *pdAngle = 2.0 * std::acos(w);
    double s = rvk::Math::sqrt(1.0 - w * w);
    // s is the sine of the half angle. Near zero the division would blow up the vector part, so it
    // is passed on undivided and the axis may then be far shorter than 1.
    if (std::fabs(s) < 0.0005)
        s = 1.0;
    pAxis->Set(quat.x / s, quat.y / s, quat.z / s);
}

void WQQuaternionNormalize(WQVector4* pQuat)
{
    const double l = rvk::Math::sqrt(pQuat->x * pQuat->x + pQuat->y * pQuat->y +
                                     pQuat->z * pQuat->z + pQuat->w * pQuat->w);
    // A zero quaternion cannot be scaled to unit length and stays as it is.
    if (WQIsZero(l))
        return;
    pQuat->x /= l;
    pQuat->y /= l;
    pQuat->z /= l;
    pQuat->w /= l;
}

void WQQuaternionMultiply(const WQVector4& a, const WQVector4& b, WQVector4* pResult)
{
    // The product rotates by b first and then by a. It is built in a local value, so pResult may
    // point to a or b.
    WQVector4 r(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    *pResult = r;
    // Rescaling after every product keeps rounding errors from piling up over long chains of
    // rotations.
    WQQuaternionNormalize(pResult);
}
