#pragma once

namespace tov {

class Vec3d;
class Mat4dPrivate;

// 4x4 matrix of doubles addressed as (row, col). Points are column vectors, the translation
// lies in column 3, and A*B applies B first.
class Mat4d
{
public:
    Mat4d();  // identity
    Mat4d(const Mat4d& other);
    // Values given row by row: mRC is element (row R, col C).
    Mat4d(double m00, double m01, double m02, double m03,
          double m10, double m11, double m12, double m13,
          double m20, double m21, double m22, double m23,
          double m30, double m31, double m32, double m33);
    ~Mat4d();

    Mat4d& operator=(const Mat4d& other);

    bool operator==(const Mat4d& other) const;
    bool operator!=(const Mat4d& other) const;
    Mat4d operator*(const Mat4d& other) const;

    double rowCol(int row, int col) const;
    void setRowCol(int row, int col, double value);
    double& operator()(int row, int col);
    double operator()(int row, int col) const;

    void setIdentity();
    bool isIdentity() const;
    void setZero();
    bool isZero() const;

    // False, and the matrix unchanged, when the determinant is zero (or not a number).
    bool invert();

    static Mat4d fromTranslation(const Vec3d& t);
    static Mat4d fromScaling(const Vec3d& s);
    static Mat4d fromRotation(const Vec3d& axis, double angle);  // right-handed, radians

    // The 16 values column by column: element (row, col) at index row + 4*col.
    const double* internal_rawPointer() const;

private:
    Mat4dPrivate* m_private;
};

}  // namespace tov
