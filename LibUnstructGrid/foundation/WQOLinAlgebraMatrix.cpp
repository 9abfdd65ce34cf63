// WQMatrix4: storage is row by row, points are row vectors (translation in row 3).

#include <cmath>

#include "WQOBaseTypes.h"
#include "WQOLinAlgebra.h"
#include "WQOMath.h"
#include "rvkAssert.h"
#include "rvkMath.h"

// Source and target must be different objects. Multiply keeps this rule because it assigns only to
// its own temporaries.
WQMatrix4& WQMatrix4::operator=(const WQMatrix4& m)
{
    RVK_ASSERT_TEXT(this != &m, "v != m.v");
    for (int i = 0; i < 16; ++i)
        v[i] = m.v[i];
    return *this;
}

void WQMatrix4::Set(const WQMatrix4& m)
{
    RVK_ASSERT_TEXT(this != &m, "v != m.v");
    for (int i = 0; i < 16; ++i)
        v[i] = m.v[i];
}

void WQMatrix4::SetFromArray(const double* pfM)
{
    RVK_ASSERT(pfM);
    for (int i = 0; i < 16; ++i)
        v[i] = pfM[i];
}

void WQMatrix4::GetAsArray(double* pfM) const
{
    RVK_ASSERT(pfM);
    for (int i = 0; i < 16; ++i)
        pfM[i] = v[i];
}

// Returns the start of storage row i, so m[r][c] is v[4r + c] and m[3][0] is the x translation.
// Only the row index is asserted.
double* WQMatrix4::operator[](int i)
{
    RVK_ASSERT(i >= 0 && i < 4);
    return &v[4 * i];
}

const double* WQMatrix4::operator[](int i) const
{
    RVK_ASSERT(i >= 0 && i < 4);
    return &v[4 * i];
}

void WQMatrix4::SetIdentity()
{
    // Diagonal entries sit at 4r + r = 5r, that is 0, 5, 10 and 15.
    for (int i = 0; i < 16; ++i)
        v[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

void WQMatrix4::SetAll(double fValue)
{
    for (int i = 0; i < 16; ++i)
        v[i] = fValue;
}

void WQMatrix4::SetUndefined()
{
    SetAll(1.7976931348623157e308);
}

bool WQMatrix4::IsIdentity() const
{
    for (int i = 0; i < 16; ++i)
    {
        if (i % 5 == 0)
        {
            if (!WQFeq(v[i], 1.0))
                return false;
        }
        else if (!WQIsZero(v[i]))
            return false;
    }
    return true;
}

bool WQMatrix4::IsUndefined() const
{
    // Only the first entry is examined.
    return WQIsUndefined(v[0]);
}

// In exact mode 0.0 equals -0.0, and a matrix holding a not-a-number equals nothing, not even
// itself. The tolerant mode suits matrices computed by different routes.
bool WQMatrix4::Equals(const WQMatrix4& m, bool bExact) const
{
    for (int i = 0; i < 16; ++i)
    {
        if (bExact ? (v[i] != m.v[i]) : !WQFeq(v[i], m.v[i]))
            return false;
    }
    return true;
}

WQMatrix4& WQMatrix4::operator+=(const WQMatrix4& m)
{
    for (int i = 0; i < 16; ++i)
        v[i] += m.v[i];
    return *this;
}

WQMatrix4& WQMatrix4::operator-=(const WQMatrix4& m)
{
    for (int i = 0; i < 16; ++i)
        v[i] -= m.v[i];
    return *this;
}

WQMatrix4& WQMatrix4::operator*=(double fS)
{
    for (int i = 0; i < 16; ++i)
        v[i] *= fS;
    return *this;
}

WQMatrix4& WQMatrix4::operator/=(double fS)
{
    RVK_ASSERT(fS != 0.0f);
    for (int i = 0; i < 16; ++i)
        v[i] /= fS;
    return *this;
}

WQMatrix4& WQMatrix4::operator*=(const WQMatrix4& m)
{
    // The target is also operand a; Multiply copies it first. m *= m works too, since both
    // operands are then copied.
    Multiply(*this, m, this);
    return *this;
}

WQMatrix4 WQMatrix4::operator-() const
{
    WQMatrix4 r;
    for (int i = 0; i < 16; ++i)
        r.v[i] = -v[i];
    return r;
}

WQMatrix4 operator+(const WQMatrix4& a, const WQMatrix4& b)
{
    WQMatrix4 r(a);
    r += b;
    return r;
}

WQMatrix4 operator-(const WQMatrix4& a, const WQMatrix4& b)
{
    WQMatrix4 r(a);
    r -= b;
    return r;
}

WQMatrix4 operator*(const WQMatrix4& m, double fS)
{
    WQMatrix4 r(m);
    r *= fS;
    return r;
}

WQMatrix4 operator*(double fS, const WQMatrix4& m)
{
    WQMatrix4 r(m);
    r *= fS;
    return r;
}

WQMatrix4 operator/(const WQMatrix4& m, double fS)
{
    RVK_ASSERT(fS != 0.0f);
    WQMatrix4 r(m);
    for (int i = 0; i < 16; ++i)
        r.v[i] /= fS;
    return r;
}

WQMatrix4 operator*(const WQMatrix4& a, const WQMatrix4& b)
{
    WQMatrix4 r;
    WQMatrix4::Multiply(a, b, &r);
    return r;
}

// Entry (i, j) sums b[i][k]·a[k][j] over k. With a translating by (1, 0, 0) and b scaling by 2,
// the point (3, 0, 0) goes to 6 and then to 7.
void WQMatrix4::Multiply(const WQMatrix4& a, const WQMatrix4& b, WQMatrix4* pM)
{
    RVK_ASSERT(pM);
    // Work from copies when the target is one of the operands.
    WQMatrix4 tmpA, tmpB;
    const WQMatrix4* pA = &a;
    const WQMatrix4* pB = &b;
    // M is cleared and then summed up in place, so an operand read from the same storage would
    // supply zeros and partial sums.
    if (pM == &a)
    {
        tmpA = a;
        pA = &tmpA;
    }
    if (pM == &b)
    {
        tmpB = b;
        pB = &tmpB;
    }
    const double* A = pA->v;
    const double* B = pB->v;
    double* M = pM->v;
    for (int i = 0; i < 16; ++i)
        M[i] = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                M[4 * i + j] += A[4 * k + j] * B[4 * i + k];
}

void WQMatrix4::Transpose()
{
    // Only the six pairs above the diagonal are visited; covering both halves would swap each pair
    // back.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
        {
            const double t = v[4 * r + c];
            v[4 * r + c] = v[4 * c + r];
            v[4 * c + r] = t;
        }
}

WQMatrix4 WQMatrix4::GetTransposed() const
{
    WQMatrix4 r(*this);
    r.Transpose();
    return r;
}

namespace {

// Determinant of the 3x3 minor left by removing one row and one column, its entries
// handed over column by column.
double Minor3x3(const double* m, int iRow, int iCol)
{
    // The surviving indices are collected in ascending order, so iRow = 1 gives r = {0, 2, 3}.
    // Exchanging two of them would flip the sign of the minor.
    int r[3], c[3];
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != iRow)
            r[n++] = i;
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != iCol)
            c[n++] = i;
    auto e = [m](int row, int col) { return m[4 * row + col]; };
    return WQDet3x3(e(r[0], c[0]), e(r[1], c[0]), e(r[2], c[0]),
                    e(r[0], c[1]), e(r[1], c[1]), e(r[2], c[1]),
                    e(r[0], c[2]), e(r[1], c[2]), e(r[2], c[2]));
}

}  // namespace

// Expands along storage row 0 with alternating signs. If column 3 is (0, 0, 0, 1), the result is
// the determinant of the upper 3x3 block and the translation has no effect on it.
double WQMatrix4::GetDeterminant() const
{
    return v[0] * Minor3x3(v, 0, 0) - v[1] * Minor3x3(v, 0, 1) + v[2] * Minor3x3(v, 0, 2) -
           v[3] * Minor3x3(v, 0, 3);
}

// Entry (i, j) is the signed minor of (j, i), the transposed cofactor matrix, so this matrix times
// its adjoint is the determinant times the identity.
void WQMatrix4::GetAdjoint(WQMatrix4* pOut) const
{
    RVK_ASSERT(pOut);
    // Results are collected here because the minors still read v; this lets pOut be the matrix
    // itself, as the in-place Invert needs.
    double a[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            const double d = Minor3x3(v, j, i);
            a[4 * i + j] = ((i + j) % 2 == 0) ? d : -d;
        }
    for (int i = 0; i < 16; ++i)
        pOut->v[i] = a[i];
}

// On false pOut keeps its former contents, so the in-place form leaves a singular matrix
// unchanged.
bool WQMatrix4::Invert(WQMatrix4* pOut) const
{
    RVK_ASSERT(pOut);
    // The determinant has to be taken before GetAdjoint, which may overwrite this matrix. The
    // limit below is absolute: a diagonal of four times 1e-16 has determinant 1e-64 and counts as
    // singular.
    const double d = GetDeterminant();
    if (std::fabs(d) < 1e-60)
        return false;
    GetAdjoint(pOut);
    for (int i = 0; i < 16; ++i)
        pOut->v[i] /= d;
    return true;
}

bool WQMatrix4::Invert()
{
    return Invert(this);
}

WQMatrix4 WQMatrix4::GetInverse() const
{
    // A singular matrix yields this zero matrix, since Invert then leaves its target alone. Use
    // Invert(pOut) where failure must be noticed.
    WQMatrix4 r(0.0);
    Invert(&r);
    return r;
}

// Multiplies by a translation matrix on the right: each row gains the offset times its column 3
// entry. With column 3 equal to (0, 0, 0, 1) only row 3 changes.
void WQMatrix4::Translate(double dx, double dy, double dz)
{
    for (int r = 0; r < 4; ++r)
    {
        double* row = &v[4 * r];
        row[0] += dx * row[3];
        row[1] += dy * row[3];
        row[2] += dz * row[3];
    }
}

// The offset passes through the current matrix on its way into row 3. On a pure scale by 2,
// PreTranslate(1, 0, 0) puts 2 into v[12], where Translate(1, 0, 0) puts 1.
void WQMatrix4::PreTranslate(double dx, double dy, double dz)
{
    for (int c = 0; c < 4; ++c)
        v[12 + c] += dx * v[c] + dy * v[4 + c] + dz * v[8 + c];
}

// Row 3 is scaled as well: an x translation of 5 with sx = 2 becomes 10.
void WQMatrix4::Scale(double sx, double sy, double sz)
{
    for (int r = 0; r < 4; ++r)
    {
        double* row = &v[4 * r];
        row[0] *= sx;
        row[1] *= sy;
        row[2] *= sz;
    }
}

// R is operand a, so the rotation acts last and also turns an existing translation about the
// origin.
void WQMatrix4::Rotate(double x, double y, double z, double fAngle)
{
    WQVector4 q;
    WQQuaternionFromAxisAngle(x, y, z, fAngle, &q);
    WQMatrix4 R;
    R.SetFromQuaternion(q);
    Multiply(R, *this, this);
}

void WQMatrix4::RotateTransposed(double x, double y, double z, double fAngle)
{
    WQVector4 q;
    WQQuaternionFromAxisAngle(x, y, z, fAngle, &q);
    WQMatrix4 R;
    R.SetFromQuaternionTransposed(q);
    Multiply(R, *this, this);
}

// The axes become rows 0 to 2, so (1, 0, 0) maps to xAxis. They are stored as given; only
// orthonormal axes make the result a rotation.
void WQMatrix4::SetFromAxes(const WQVector& xAxis, const WQVector& yAxis, const WQVector& zAxis)
{
    const double a[16] = {xAxis.x, xAxis.y, xAxis.z, 0.0,
                          yAxis.x, yAxis.y, yAxis.z, 0.0,
                          zAxis.x, zAxis.y, zAxis.z, 0.0,
                          0.0,     0.0,     0.0,     1.0};
    for (int i = 0; i < 16; ++i)
        v[i] = a[i];
}

void WQMatrix4::GetAxes(WQVector* pX, WQVector* pY, WQVector* pZ) const
{
    if (pX)
        pX->Set(v[0], v[1], v[2]);
    if (pY)
        pY->Set(v[4], v[5], v[6]);
    if (pZ)
        pZ->Set(v[8], v[9], v[10]);
}

// Converts coordinates in the frame of b1 and b2 to coordinates in the frame of a1 and a2. The
// second axis is normalised but not made perpendicular to the first, so each pair must already be
// at right angles.
void WQMatrix4::SetFrameTransformation(const WQVector& a1, const WQVector& a2, const WQVector& b1,
                                       const WQVector& b2)
{
    const WQVector a = a1.GetNormalized();
    const WQVector b = a2.GetNormalized();
    const WQVector c = WQVector::Cross(a, b).GetNormalized();
    const WQVector d = b1.GetNormalized();
    const WQVector e = b2.GetNormalized();
    const WQVector f = WQVector::Cross(d, e).GetNormalized();
    // Entry (r, c) is the dot product of b-frame axis r and a-frame axis c. With a1 = x, a2 = y,
    // b1 = y, b2 = -x, row 0 is (0, 1, 0): a step along b1 is a step along a2.
    const double m[16] = {a * d, b * d, c * d, 0.0,
                          a * e, b * e, c * e, 0.0,
                          a * f, b * f, c * f, 0.0,
                          0.0,   0.0,   0.0,   1.0};
    for (int i = 0; i < 16; ++i)
        v[i] = m[i];
}

void WQMatrix4::SetFromQuaternion(const WQVector4& q)
{
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double n = x * x + y * y + z * z + w * w;
    // Dividing by the squared length makes a quaternion of any nonzero length give a pure
    // rotation; the zero quaternion gives the identity.
    const double s = n > 0.0 ? 2.0 / n : 0.0;
    // Row vectors turn against the right-hand sense of the quaternion: (0, 0, 0.707, 0.707), a
    // quarter turn about z, gives row 0 = (0, -1, 0), so the x axis goes to -y.
    const double m[16] = {1.0 - s * (y * y + z * z), s * (x * y - w * z), s * (x * z + w * y), 0.0,
                          s * (x * y + w * z), 1.0 - s * (x * x + z * z), s * (y * z - w * x), 0.0,
                          s * (x * z - w * y), s * (y * z + w * x), 1.0 - s * (x * x + y * y), 0.0,
                          0.0, 0.0, 0.0, 1.0};
    for (int i = 0; i < 16; ++i)
        v[i] = m[i];
}

void WQMatrix4::SetFromQuaternionTransposed(const WQVector4& q)
{
    SetFromQuaternion(q);
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c)
        {
            const double t = v[4 * r + c];
            v[4 * r + c] = v[4 * c + r];
            v[4 * c + r] = t;
        }
}

// Undoes SetFromQuaternion up to the quaternion's sign and length. The 3x3 block must be a pure
// rotation, as scale is not removed.
void WQMatrix4::GetQuaternion(WQVector4* pRotQuat) const
{
    RVK_ASSERT(pRotQuat);
    pRotQuat->Set(0.0, 0.0, 0.0, 1.0);
    auto m = [this](int r, int c) { return v[4 * r + c]; };

    // For a rotation T + 1 is 4w², so s is 1 / (4w), and m(2, 1) - m(1, 2) = 4wx yields x.
    const double T = m(0, 0) + m(1, 1) + m(2, 2);
    if (T + 1.0 > 0.0)
    {
        const double s = 0.5 / rvk::Math::sqrt(T + 1.0);
        pRotQuat->Set((m(2, 1) - m(1, 2)) * s, (m(0, 2) - m(2, 0)) * s, (m(1, 0) - m(0, 1)) * s, 0.25 / s);
        return;
    }

    // With w at zero, the component with the largest diagonal entry becomes the divisor. A half
    // turn about z has diagonal (-1, -1, 1), so i = 2, t = 4 and the result is (0, 0, 1, 0).
    int i = 0;
    if (m(1, 1) > m(0, 0))
        i = 1;
    if (m(2, 2) > m(i, i))
        i = 2;

    double t;
    switch (i)
    {
    case 0:
        t = 2.0 * rvk::Math::sqrt(1.0 + m(0, 0) - m(1, 1) - m(2, 2));
        if (!WQIsZero(t))
            pRotQuat->Set(0.25 * t, (m(0, 1) + m(1, 0)) / t, (m(0, 2) + m(2, 0)) / t, (m(2, 1) - m(1, 2)) / t);
        break;
    case 1:
        t = 2.0 * rvk::Math::sqrt(1.0 + m(1, 1) - m(0, 0) - m(2, 2));
        if (!WQIsZero(t))
            pRotQuat->Set((m(0, 1) + m(1, 0)) / t, 0.25 * t, (m(1, 2) + m(2, 1)) / t, (m(0, 2) - m(2, 0)) / t);
        break;
    default:
        t = 2.0 * rvk::Math::sqrt(1.0 + m(2, 2) - m(0, 0) - m(1, 1));
        if (!WQIsZero(t))
            pRotQuat->Set((m(0, 2) + m(2, 0)) / t, (m(1, 2) + m(2, 1)) / t, 0.25 * t, (m(1, 0) - m(0, 1)) / t);
        break;
    }
}

// Counterpart of SetFromQuaternionTransposed: the differences of off-diagonal entries have the
// opposite sign to those in GetQuaternion.
void WQMatrix4::GetQuaternionTransposed(WQVector4* pRotQuat) const
{
    RVK_ASSERT(pRotQuat);
    pRotQuat->Set(0.0, 0.0, 0.0, 1.0);
    auto m = [this](int r, int c) { return v[4 * r + c]; };

    const double T = m(0, 0) + m(1, 1) + m(2, 2);
    // T is 1 + 2cos(angle), so a positive trace means a turn below 120 degrees and w above one
    // half. Larger turns divide by a component chosen from the diagonal.
    if (T > static_cast<double>(1e-8f))
    {
        const double s = 0.5 / rvk::Math::sqrt(T + 1.0);
        pRotQuat->Set((m(1, 2) - m(2, 1)) * s, (m(2, 0) - m(0, 2)) * s, (m(0, 1) - m(1, 0)) * s, 0.25 / s);
        return;
    }

    int i = 0;
    if (m(1, 1) > m(0, 0))
        i = 1;
    if (m(2, 2) > m(i, i))
        i = 2;

    double t;
    switch (i)
    {
    case 0:
        t = 2.0 * rvk::Math::sqrt(1.0 + m(0, 0) - m(1, 1) - m(2, 2));
        if (t > 0.0)
            pRotQuat->Set(0.25 * t, (m(0, 1) + m(1, 0)) / t, (m(0, 2) + m(2, 0)) / t, (m(1, 2) - m(2, 1)) / t);
        break;
    case 1:
        t = 2.0 * rvk::Math::sqrt(1.0 + m(1, 1) - m(0, 0) - m(2, 2));
        if (t > 0.0)
            pRotQuat->Set((m(0, 1) + m(1, 0)) / t, 0.25 * t, (m(1, 2) + m(2, 1)) / t, (m(2, 0) - m(0, 2)) / t);
        break;
    default:
        t = 2.0 * rvk::Math::sqrt(1.0 + m(2, 2) - m(0, 0) - m(1, 1));
        if (t > 0.0)
            pRotQuat->Set((m(0, 2) + m(2, 0)) / t, (m(1, 2) + m(2, 1)) / t, 0.25 * t, (m(0, 1) - m(1, 0)) / t);
        break;
    }
}

// pfSub is packed without gaps. Origin column 3, origin row 0, one column and three rows address
// v[12] to v[14], the translation.
void WQMatrix4::SetSubMatrix(const double* pfSub, int iOrigCol, int iOrigRow, int iNumCols, int iNumRows)
{
    RVK_ASSERT(pfSub);
    RVK_ASSERT((iOrigCol >= 0) && (iOrigCol < 4));
    RVK_ASSERT((iOrigRow >= 0) && (iOrigRow < 4));
    RVK_ASSERT((iOrigCol + iNumCols) <= 4);
    RVK_ASSERT((iOrigRow + iNumRows) <= 4);
    for (int i = 0; i < iNumCols; ++i)
        for (int j = 0; j < iNumRows; ++j)
            v[4 * (iOrigCol + i) + iOrigRow + j] = pfSub[i * iNumRows + j];
}

// Addresses entries as SetSubMatrix does: origin column 0, origin row 3, three columns and one row
// fill v[3], v[7] and v[11].
void WQMatrix4::FillSubMatrix(double fValue, int iOrigCol, int iOrigRow, int iNumCols, int iNumRows)
{
    RVK_ASSERT((iOrigCol >= 0) && (iOrigCol < 4));
    RVK_ASSERT((iOrigRow >= 0) && (iOrigRow < 4));
    RVK_ASSERT((iOrigCol + iNumCols) <= 4);
    RVK_ASSERT((iOrigRow + iNumRows) <= 4);
    for (int i = 0; i < iNumCols; ++i)
        for (int j = 0; j < iNumRows; ++j)
            v[4 * (iOrigCol + i) + iOrigRow + j] = fValue;
}

// Reads the block in the layout SetSubMatrix takes; pfSub needs room for iNumCols * iNumRows
// doubles.
void WQMatrix4::GetSubMatrix(double* pfSub, int iOrigCol, int iOrigRow, int iNumCols, int iNumRows) const
{
    RVK_ASSERT(pfSub);
    RVK_ASSERT((iOrigCol >= 0) && (iOrigCol < 4));
    RVK_ASSERT((iOrigRow >= 0) && (iOrigRow < 4));
    RVK_ASSERT((iOrigCol + iNumCols) <= 4);
    RVK_ASSERT((iOrigRow + iNumRows) <= 4);
    for (int i = 0; i < iNumCols; ++i)
        for (int j = 0; j < iNumRows; ++j)
            pfSub[i * iNumRows + j] = v[4 * (iOrigCol + i) + iOrigRow + j];
}
