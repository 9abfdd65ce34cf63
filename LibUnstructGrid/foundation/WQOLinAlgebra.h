#pragma once

// Linear algebra of the grid library: the double 3-vector, the float 3-vector, the double
// 4-vector (also the storage of rotation quaternions) and the 4x4 double matrix.
//
// Angles are in radians. A matrix holds 16 doubles row by row (v[4r + c]) and transforms
// row vectors: a point (x, y, z, 1) is multiplied from the left, so the translation lives
// in row 3. Multiply(a, b) is b·a: transforming by the product applies b first, then a.

#include <cmath>

class WQMatrix4;
class WQVector4;
class WQVectorFloat;

class WQVector
{
public:
    double x, y, z;

    WQVector() = default;  // components left unset
    constexpr WQVector(double dX, double dY, double dZ) : x(dX), y(dY), z(dZ) {}
    WQVector(const WQVectorFloat& v);  // widens each component

    void Set(double dX, double dY, double dZ) { x = dX; y = dY; z = dZ; }
    void SetZero() { x = y = z = 0.0; }
    void SetUndefined();

    // Component access by index: 1 is y, 2 is z, any other index x.
    double& operator[](int i) { return i == 1 ? y : (i == 2 ? z : x); }
    double operator[](int i) const { return i == 1 ? y : (i == 2 ? z : x); }

    bool operator==(const WQVector& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const WQVector& o) const { return x != o.x || y != o.y || z != o.z; }
    bool Equals(const WQVector& other) const;
    bool IsZero(bool bExact) const;
    bool IsUndefined() const;
    bool IsParallel(const WQVector& other) const;

    WQVector& operator+=(const WQVector& o) { x += o.x; y += o.y; z += o.z; return *this; }
    WQVector& operator-=(const WQVector& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    WQVector& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
    WQVector& operator/=(double s) { x /= s; y /= s; z /= s; return *this; }
    WQVector operator-() const { return WQVector(-x, -y, -z); }

    static WQVector Cross(const WQVector& a, const WQVector& b)
    {
        return WQVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }

    double L2Norm() const { return std::sqrt(x * x + y * y + z * z); }
    double L2NormSquared() const { return x * x + y * y + z * z; }
    double Distance(const WQVector& other) const;
    double DistanceSquared(const WQVector& other) const;

    bool Normalize()
    {
        const double s = x * x + y * y + z * z;
        if (s > 1e-60)
        {
            const double f = 1.0 / std::sqrt(s);
            x *= f;
            y *= f;
            z *= f;
            return true;
        }
        SetZero();
        return false;
    }
    WQVector GetNormalized() const;
    bool SetLength(double fLength);
    double Angle(const WQVector& other, bool bDegrees) const;
    void Round();

    double GetMaxComponent(int* piIndex = nullptr) const;
    int GetMaxAbsComponentIndex() const;
    WQVector GetPerpendicular() const;
    bool ProjectToPlane(const WQVector& normal);

    void Transform(const WQMatrix4& m);        // as a point
    void TransformVector(const WQMatrix4& m);  // as a direction (no translation)

    void RotateX(double fAngle);
    void RotateY(double fAngle);
    void RotateZ(double fAngle);
    void Rotate(WQVector axis, double fAngle);
    void Rotate(const WQVector4& quat);
};

inline WQVector operator+(const WQVector& a, const WQVector& b) { return WQVector(a.x + b.x, a.y + b.y, a.z + b.z); }
inline WQVector operator-(const WQVector& a, const WQVector& b) { return WQVector(a.x - b.x, a.y - b.y, a.z - b.z); }
inline WQVector operator*(const WQVector& a, double s) { return WQVector(a.x * s, a.y * s, a.z * s); }
inline WQVector operator*(double s, const WQVector& a) { return WQVector(a.x * s, a.y * s, a.z * s); }
inline WQVector operator/(const WQVector& a, double s) { return WQVector(a.x / s, a.y / s, a.z / s); }
inline double WQVector::DistanceSquared(const WQVector& other) const { return (*this - other).L2NormSquared(); }
// Dot product.
inline double operator*(const WQVector& a, const WQVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

class WQVectorFloat
{
public:
    float x, y, z;

    WQVectorFloat() = default;  // components left unset
    constexpr WQVectorFloat(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ) {}
    explicit WQVectorFloat(const WQVector& v)
        : x(static_cast<float>(v.x)), y(static_cast<float>(v.y)), z(static_cast<float>(v.z)) {}

    WQVectorFloat& Set(float fX, float fY, float fZ) { x = fX; y = fY; z = fZ; return *this; }
    float L2Norm() const;
    void Transform(const WQMatrix4& m);  // as a point, in single precision
    bool IsUndefined() const { return x > 2.99e38f || y > 2.99e38f || z > 2.99e38f; }
};

inline WQVector::WQVector(const WQVectorFloat& v) : x(v.x), y(v.y), z(v.z) {}

// Four doubles; as a quaternion (x, y, z) is the vector part and w the scalar part.
class WQVector4
{
public:
    double x, y, z, w;

    WQVector4() = default;  // components left unset
    constexpr WQVector4(double dX, double dY, double dZ, double dW) : x(dX), y(dY), z(dZ), w(dW) {}

    void Set(double dX, double dY, double dZ, double dW) { x = dX; y = dY; z = dZ; w = dW; }
    bool operator==(const WQVector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const WQVector4& o) const { return !(*this == o); }
};

class WQMatrix4
{
public:
    double v[16];

    WQMatrix4() = default;  // entries left unset
    constexpr explicit WQMatrix4(double f)
        : v{f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f} {}
    WQMatrix4(const WQMatrix4& m) = default;

    // A matrix cannot be assigned to itself (asserted).
    WQMatrix4& operator=(const WQMatrix4& m);
    void Set(const WQMatrix4& m);
    void SetFromArray(const double* pfM);
    void GetAsArray(double* pfM) const;
    double* GetPtr() { return v; }
    const double* GetPtr() const { return v; }

    double* operator[](int i);
    const double* operator[](int i) const;

    void SetIdentity();
    void SetZero() { SetAll(0.0); }
    void SetAll(double fValue);
    void SetUndefined();
    bool IsIdentity() const;
    bool IsUndefined() const;

    bool operator==(const WQMatrix4& m) const { return Equals(m, true); }
    bool operator!=(const WQMatrix4& m) const { return !Equals(m, true); }
    bool Equals(const WQMatrix4& m, bool bExact) const;

    WQMatrix4& operator+=(const WQMatrix4& m);
    WQMatrix4& operator-=(const WQMatrix4& m);
    WQMatrix4& operator*=(double fS);
    WQMatrix4& operator/=(double fS);
    WQMatrix4& operator*=(const WQMatrix4& m);  // m acts first, then the old matrix
    WQMatrix4 operator+() const { return *this; }
    WQMatrix4 operator-() const;

    static void Multiply(const WQMatrix4& a, const WQMatrix4& b, WQMatrix4* pM);

    void Transpose();
    WQMatrix4 GetTransposed() const;
    double GetDeterminant() const;
    void GetAdjoint(WQMatrix4* pOut) const;
    bool Invert(WQMatrix4* pOut) const;
    bool Invert();
    WQMatrix4 GetInverse() const;

    // Translate, Scale, Rotate and RotateTransposed act after the current transformation,
    // PreTranslate before it.
    void Translate(double dx, double dy, double dz);
    void Translate(const WQVector& t) { Translate(t.x, t.y, t.z); }
    void PreTranslate(double dx, double dy, double dz);
    void Scale(double sx, double sy, double sz);
    void Rotate(double x, double y, double z, double fAngle);
    void Rotate(const WQVector& axis, double fAngle) { Rotate(axis.x, axis.y, axis.z, fAngle); }
    void RotateTransposed(double x, double y, double z, double fAngle);
    void RotateTransposed(const WQVector& axis, double fAngle) { RotateTransposed(axis.x, axis.y, axis.z, fAngle); }

    void SetFromAxes(const WQVector& xAxis, const WQVector& yAxis, const WQVector& zAxis);
    void GetAxes(WQVector* pX, WQVector* pY, WQVector* pZ) const;
    void SetFrameTransformation(const WQVector& a1, const WQVector& a2, const WQVector& b1, const WQVector& b2);

    void SetFromQuaternion(const WQVector4& q);
    void SetFromQuaternionTransposed(const WQVector4& q);
    void GetQuaternion(WQVector4* pRotQuat) const;
    void GetQuaternionTransposed(WQVector4* pRotQuat) const;

    // The block covers storage rows iOrigCol .. iOrigCol + iNumCols - 1 and, within each,
    // positions iOrigRow .. iOrigRow + iNumRows - 1; pfSub[i * iNumRows + j].
    void SetSubMatrix(const double* pfSub, int iOrigCol, int iOrigRow, int iNumCols, int iNumRows);
    void FillSubMatrix(double fValue, int iOrigCol, int iOrigRow, int iNumCols, int iNumRows);
    void GetSubMatrix(double* pfSub, int iOrigCol, int iOrigRow, int iNumCols, int iNumRows) const;
};

WQMatrix4 operator+(const WQMatrix4& a, const WQMatrix4& b);
WQMatrix4 operator-(const WQMatrix4& a, const WQMatrix4& b);
WQMatrix4 operator*(const WQMatrix4& m, double fS);
WQMatrix4 operator*(double fS, const WQMatrix4& m);
WQMatrix4 operator/(const WQMatrix4& m, double fS);
WQMatrix4 operator*(const WQMatrix4& a, const WQMatrix4& b);  // Multiply(a, b)

inline double WQDet2x2(double a, double b, double c, double d) { return a * d - b * c; }
// Determinant of the matrix with rows (a1, b1, c1), (a2, b2, c2), (a3, b3, c3).
inline double WQDet3x3(double a1, double a2, double a3, double b1, double b2, double b3,
                       double c1, double c2, double c3)
{
    return a1 * WQDet2x2(b2, b3, c2, c3) - b1 * WQDet2x2(a2, a3, c2, c3) + c1 * WQDet2x2(a2, a3, b2, b3);
}

// Quaternion helpers (x, y, z, w; w the scalar part).
void WQQuaternionFromAxisAngle(WQVector axis, double dAngle, WQVector4* pQuat);
void WQQuaternionFromAxisAngle(double x, double y, double z, double dAngle, WQVector4* pQuat);
void WQQuaternionToAxisAngle(const WQVector4& quat, WQVector* pAxis, double* pdAngle);
void WQQuaternionNormalize(WQVector4* pQuat);
void WQQuaternionMultiply(const WQVector4& a, const WQVector4& b, WQVector4* pResult);

// Header constants: constant-initialised, so they hold their values before any dynamic
// initialisation runs.
inline constexpr WQVector WQ_ZERO_VECTOR(0.0, 0.0, 0.0);
inline constexpr WQVector WQ_ONES_VECTOR(1.0, 1.0, 1.0);
inline constexpr WQVector WQ_X_AXIS(1.0, 0.0, 0.0);
inline constexpr WQVector WQ_Y_AXIS(0.0, 1.0, 0.0);
inline constexpr WQVector WQ_Z_AXIS(0.0, 0.0, 1.0);
inline constexpr WQVector WQ_NEG_X_AXIS(-1.0, 0.0, 0.0);
inline constexpr WQVector WQ_NEG_Y_AXIS(0.0, -1.0, 0.0);
inline constexpr WQVector WQ_NEG_Z_AXIS(0.0, 0.0, -1.0);
inline constexpr WQVector WQ_UNDEFINED_VECTOR(1.7976931348623157e308, 1.7976931348623157e308,
                                              1.7976931348623157e308);
inline constexpr WQMatrix4 WQ_UNDEFINED_MATRIX4(1.7976931348623157e308);
inline constexpr WQVector4 WQ_X_AXIS4(1.0, 0.0, 0.0, 0.0);
inline constexpr WQVector4 WQ_Y_AXIS4(0.0, 1.0, 0.0, 0.0);
inline constexpr WQVector4 WQ_Z_AXIS4(0.0, 0.0, 1.0, 0.0);
