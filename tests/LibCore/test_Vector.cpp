/*
 * Verifies the memory layout, arithmetic and failure results of the small vector and matrix types.
 * Matrices are written row by row but stored column by column, and the tests read ptr() directly
 * to hold that order fixed, with rowCol() as the view by row and column. Points and directions are
 * then transformed by matrices, which ties the two types together and fixes the order in which a
 * product applies its operands. Equality is exact throughout, so results that involve rounding are
 * compared with a tolerance instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "rvkMatrix4.h"
#include "rvkVector2.h"
#include "rvkVector3.h"

using rvk::Matrix4;
using rvk::Vec3d;
using rvk::Vec3f;

namespace {

// Copies the bytes into an integer of the same size, the well-defined way to see a bit pattern. It
// lets NaNs be compared, which == cannot do.
uint64_t bitsOf(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, sizeof(b));
    return b;
}

uint32_t bitsOf(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof(b));
    return b;
}

}  // namespace

TEST(VectorLayout, PlainTriplesAndPairs)
{
    // Code that reads vectors and matrices as flat number arrays relies on these sizes. An added
    // member or a virtual function would stop the build here.
    static_assert(sizeof(Vec3d) == 3 * sizeof(double), "three doubles and nothing else");
    static_assert(sizeof(Vec3f) == 3 * sizeof(float), "three floats and nothing else");
    static_assert(sizeof(rvk::Vector2<float>) == 2 * sizeof(float), "two floats");
    static_assert(sizeof(Matrix4<double>) == 16 * sizeof(double), "sixteen values");
    static_assert(std::is_trivially_copyable<Vec3d>::value && std::is_trivially_copyable<Vec3f>::value, "raw copies");
    static_assert(std::is_trivially_copyable<Matrix4<float>>::value, "raw copies");

    Vec3f v[2] = {Vec3f(1, 2, 3), Vec3f(4, 5, 6)};
    // One pointer walks through both vectors, which works only because no padding separates them.
    const float* flat = v[0].ptr();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(float(i + 1), flat[i]);

    rvk::Vector2<double> t(0.25, 0.5);
    rvk::Vector2<double> copy = t;
    EXPECT_EQ(0.25, copy.x());
    EXPECT_EQ(0.5, copy.y());
}

TEST(VectorConstants, Values)
{
    EXPECT_TRUE(Vec3d::ZERO == Vec3d(0, 0, 0));
    EXPECT_TRUE(Vec3f::ZERO == Vec3f(0, 0, 0));
    EXPECT_TRUE(Vec3d::Z_AXIS == Vec3d(0, 0, 1));
    EXPECT_TRUE(Vec3f::Z_AXIS == Vec3f(0, 0, 1));
    for (int i = 0; i < 3; ++i)
    {
        // This is the largest finite double, and the next line has the same for float. Unlike NaN,
        // such a marker compares equal to itself, so == can be used to test for it.
        EXPECT_EQ(0x7FEFFFFFFFFFFFFFull, bitsOf(Vec3d::UNDEFINED[i]));
        EXPECT_EQ(0x7F7FFFFFu, bitsOf(Vec3f::UNDEFINED[i]));
        EXPECT_EQ(2147483647, rvk::Vector3<int>::UNDEFINED[i]);
        EXPECT_EQ(std::numeric_limits<size_t>::max(), rvk::Vector3<size_t>::UNDEFINED[i]);
    }
    EXPECT_EQ(4294967295u, rvk::UNDEFINED_UINT);
}

TEST(Vector3, Arithmetic)
{
    const Vec3d a(1, 2, 3);
    const Vec3d b(4, -5, 6);
    EXPECT_TRUE(a + b == Vec3d(5, -3, 9));
    EXPECT_TRUE(a - b == Vec3d(-3, 7, -3));
    EXPECT_TRUE(-a == Vec3d(-1, -2, -3));
    EXPECT_TRUE(a * 2.0 == Vec3d(2, 4, 6));
    EXPECT_TRUE(2.0 * a == Vec3d(2, 4, 6));
    EXPECT_TRUE(a / 2.0 == Vec3d(0.5, 1, 1.5));
    EXPECT_EQ(4 - 10 + 18, a.dot(b));
    EXPECT_TRUE(Vec3d(1, 0, 0).cross(Vec3d(0, 1, 0)) == Vec3d(0, 0, 1));
    // Written out as the cofactors, which come to (27, 6, -13).
    EXPECT_TRUE(a.cross(b) == Vec3d(2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4));
    EXPECT_EQ(14.0, a.lengthSquared());
    EXPECT_DOUBLE_EQ(std::sqrt(14.0), a.length());
    // The differences are -3, 7 and -3, so the sum of squares is 9 + 49 + 9 = 67.
    EXPECT_EQ(67.0, a.pointDistanceSquared(b));
    EXPECT_DOUBLE_EQ(5.0, Vec3d(0, 0, 0).pointDistance(Vec3d(3, 4, 0)));

    Vec3d c = a;
    Vec3d& r = (c += b);
    EXPECT_EQ(&c, &r);
    EXPECT_TRUE(c == Vec3d(5, -3, 9));
    (c *= 2.0).x() += 1;
    // Doubling (5, -3, 9) gives (10, -6, 18). The added 1 shows up in c because *= returns c
    // itself and not a copy.
    EXPECT_TRUE(c == Vec3d(11, -6, 18));

    // Division by zero is not checked.
    const Vec3d inf = Vec3d(1, -1, 0) / 0.0;
    // 1 and -1 give infinities of either sign, while 0 / 0 gives NaN.
    EXPECT_TRUE(std::isinf(inf.x()) && std::isinf(inf.y()) && std::isnan(inf.z()));

    const Vec3d widened = Vec3f(0.1f, 0.2f, 0.3f);
    // Widening keeps the float's value, which is not the double 0.1, so the expected value has to
    // be widened as well.
    EXPECT_EQ(double(0.1f), widened.x());
    EXPECT_EQ(double(0.3f), widened.z());

    Vec3f f(1, 2, 2);
    EXPECT_EQ(3.0f, f.length());
}

TEST(Vector3, EqualityIsExact)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(Vec3d(nan, 0, 0) == Vec3d(nan, 0, 0));
    EXPECT_FALSE(Vec3d(1, 2, 3) == Vec3d(1, 2, 3 + 1e-15));
    EXPECT_TRUE(Vec3d(0, -0.0, 0).isZero());
    // The square of 1e-300 underflows to zero, so isZero has to look at the components and not at
    // the squared length.
    EXPECT_FALSE(Vec3d(0, 1e-300, 0).isZero());
}

TEST(Vector3, Normalize)
{
    Vec3d v(3, 0, 4);
    EXPECT_TRUE(v.normalize());
    EXPECT_DOUBLE_EQ(0.6, v.x());
    EXPECT_DOUBLE_EQ(0.8, v.z());

    Vec3d zero(0, 0, 0);
    EXPECT_FALSE(zero.normalize());
    EXPECT_TRUE(zero == Vec3d::ZERO);

    // A vector that cannot be normalized becomes zero, so the NaN does not spread into later
    // calculations.
    Vec3d nanVector(std::nan(""), 1, 1);
    EXPECT_FALSE(nanVector.normalize());
    EXPECT_TRUE(nanVector == Vec3d(0, 0, 0));

    // The flag starts with the opposite of the expected result, so the check proves that it was
    // written. The successful call below likewise finds it false.
    bool ok = true;
    EXPECT_TRUE(Vec3d(0, 0, 0).getNormalized(&ok) == Vec3d(0, 0, 0));
    EXPECT_FALSE(ok);

    const Vec3d w(0, 2, 0);
    const Vec3d n = w.getNormalized(&ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(n == Vec3d(0, 1, 0));
    EXPECT_TRUE(w == Vec3d(0, 2, 0));
    // The flag is optional; without it, a zero vector is the sign of failure.
    EXPECT_TRUE(w.getNormalized() == Vec3d(0, 1, 0));

    Vec3f f(0, 0, 0);
    EXPECT_FALSE(f.normalize());
    Vec3f g(0, 0, -5);
    EXPECT_TRUE(g.normalize());
    EXPECT_TRUE(g == Vec3f(0, 0, -1));
}

TEST(Vector3, IndexAssertions)
{
    Vec3d v(1, 2, 3);
    EXPECT_EQ(3.0, v[2]);
    v[1] = 7;
    EXPECT_EQ(7.0, v.y());

    const Vec3d& cv = v;
    EXPECT_NE(std::string::npos, failureText([&] { (void)v[-1]; }).find("Expression: index >= 0"));
    // Const and non-const access are separate overloads, so one is tested at the lower bound and
    // the other at the upper.
    EXPECT_NE(std::string::npos, failureText([&] { (void)cv[3]; }).find("Expression: index < 3"));
}

TEST(Matrix4, RowByRowConstructorIsTransposedIntoColumns)
{
    const Matrix4<double> m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // Element (row, col) lies at row + 4 * col, so index 1 holds row 1 of column 0, which is 5.
    const double expected[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(expected[i], m.ptr()[i]) << i;
    EXPECT_EQ(4.0, m.rowCol(0, 3));
    EXPECT_EQ(13.0, m.rowCol(3, 0));

    Matrix4<double> w;
    EXPECT_TRUE(w.isIdentity());
    w.setRowCol(2, 1, 9.5);
    EXPECT_EQ(9.5, w.ptr()[2 + 4 * 1]);
    // The non-const rowCol returns a reference, so the assignment writes into the matrix, here at
    // index 9.
    w.rowCol(1, 2) = -1;
    EXPECT_EQ(-1.0, w.ptr()[1 + 4 * 2]);
}

TEST(Matrix4, IdentityZeroAndEquality)
{
    Matrix4<double> m;
    EXPECT_TRUE(m.isIdentity());
    EXPECT_FALSE(m.isZero());
    EXPECT_TRUE(m == Matrix4<double>::IDENTITY);

    // Even a change of 1e-16 counts, because the identity test has no tolerance.
    m.setRowCol(0, 1, 1e-16);
    EXPECT_FALSE(m.isIdentity());
    EXPECT_TRUE(m != Matrix4<double>());

    m.setZero();
    EXPECT_TRUE(m.isZero());
    EXPECT_FALSE(m.isIdentity());
    EXPECT_TRUE(m == Matrix4<double>::ZERO);
    m.setIdentity();
    EXPECT_TRUE(m.isIdentity());

    EXPECT_TRUE(Matrix4<float>().isIdentity());
    EXPECT_TRUE(Matrix4<float>::IDENTITY.isIdentity());
}

TEST(Matrix4, ProductAppliesRightOperandFirst)
{
    const Matrix4<double> a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const Matrix4<double> b(2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 0, 0, 0, 2, 0, 1);
    const Matrix4<double> ab = a * b;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            double sum = 0;
            // The plain row-times-column sum is the reference. The entries are small integers, so
            // the sums are exact and == is justified.
            for (int k = 0; k < 4; ++k) sum += a.rowCol(r, k) * b.rowCol(k, c);
            EXPECT_EQ(sum, ab.rowCol(r, c)) << r << "," << c;
        }
    }

    const Matrix4<double> t = Matrix4<double>::fromTranslation(Vec3d(1, 2, 3));
    const Matrix4<double> s = Matrix4<double>::fromScaling(Vec3d(2, 2, 2));
    Vec3d p(1, 1, 1);
    // Scaling gives (2, 2, 2) and moving then gives (3, 4, 5). The opposite order would give (4,
    // 6, 8).
    p.transformPoint(t * s);  // scale, then move
    EXPECT_TRUE(p == Vec3d(3, 4, 5));

    Matrix4<double> m = t;
    // multiply puts its argument on the right, so s is applied before the translation already in
    // m.
    m.multiply(s);
    EXPECT_TRUE(m == t * s);

    const Matrix4<float> ff = Matrix4<float>(1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1) * Matrix4<float>();
    EXPECT_EQ(2.0f, ff.ptr()[4]);
}

TEST(Matrix4, TranslationScalingAndTransforms)
{
    const Matrix4<double> t = Matrix4<double>::fromTranslation(Vec3d(1, 2, 3));
    // The offset sits in column 3, at 0 + 4 * 3 = 12 and the two places after it.
    EXPECT_EQ(1.0, t.ptr()[12]);
    EXPECT_EQ(2.0, t.ptr()[13]);
    EXPECT_EQ(3.0, t.ptr()[14]);
    EXPECT_EQ(1.0, t.ptr()[15]);

    Vec3d origin(0, 0, 0);
    origin.transformPoint(t);
    EXPECT_TRUE(origin == Vec3d(1, 2, 3));

    Vec3d dir(0.5, -2, 7);
    // transformVector treats its vector as a direction, so the translation has no effect.
    dir.transformVector(t);
    EXPECT_TRUE(dir == Vec3d(0.5, -2, 7));

    const Matrix4<double> s = Matrix4<double>::fromScaling(Vec3d(2, 3, 4));
    Vec3d p(1, 1, 1);
    p.transformPoint(s);
    EXPECT_TRUE(p == Vec3d(2, 3, 4));

    // Every new component comes from the old ones, and row 3 plays no part.
    Matrix4<double> swap(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 5, 5, 5, 5);
    Vec3d q(1, 2, 3);
    // Storing the new x before computing y would give (2, 2, 3). There is no division by w either,
    // although row 3 would make it 35.
    q.transformPoint(swap);
    EXPECT_TRUE(q == Vec3d(2, 1, 3));
}

TEST(Matrix4, Rotation)
{
    const double halfPi = 3.141592653589793 / 2;
    // The axis has length 2 on purpose: fromRotation must accept one that is not normalized and
    // leave the caller's vector as it was.
    const Vec3d axis(0, 0, 2);
    const Matrix4<double> r = Matrix4<double>::fromRotation(axis, halfPi);
    EXPECT_TRUE(axis == Vec3d(0, 0, 2));
    Vec3d x(1, 0, 0);
    x.transformPoint(r);
    // The cosine of the rounded half pi is about 6e-17 and not zero, so exact comparison would
    // fail.
    EXPECT_NEAR(0.0, x.x(), 1e-15);
    EXPECT_NEAR(1.0, x.y(), 1e-15);
    EXPECT_NEAR(0.0, x.z(), 1e-15);

    // About +X, +Y turns towards +Z.
    Vec3d y(0, 1, 0);
    y.transformVector(Matrix4<double>::fromRotation(Vec3d(1, 0, 0), halfPi));
    EXPECT_NEAR(0.0, y.y(), 1e-15);
    EXPECT_NEAR(1.0, y.z(), 1e-15);

    // A zero axis has no direction, so the terms built from its components vanish and only
    // cos(1.0) stays on the upper diagonal.
    const Matrix4<double> degenerate = Matrix4<double>::fromRotation(Vec3d(0, 0, 0), 1.0);
    const double c = std::cos(1.0);
    const Matrix4<double> expected(c, 0, 0, 0, 0, c, 0, 0, 0, 0, c, 0, 0, 0, 0, 1);
    EXPECT_TRUE(degenerate == expected);

    Vec3f fx(1, 0, 0);
    fx.transformPoint(Matrix4<float>::fromRotation(Vec3f(0, 0, 1), float(halfPi)));
    EXPECT_NEAR(1.0f, fx.y(), 1e-6f);
}

TEST(Matrix4, Invert)
{
    const Matrix4<double> m = Matrix4<double>::fromTranslation(Vec3d(1, -2, 3)) *
                              Matrix4<double>::fromRotation(Vec3d(1, 2, 3), 0.7) *
                              Matrix4<double>::fromScaling(Vec3d(2, 0.5, 4));
    // invert works in place, so a copy is inverted and m stays available for the product.
    Matrix4<double> inv = m;
    ASSERT_TRUE(inv.invert());
    const Matrix4<double> product = m * inv;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(r == c ? 1.0 : 0.0, product.rowCol(r, c), 1e-12) << r << "," << c;
    }

    // A general matrix, with a perspective row.
    const Matrix4<double> g(2, 1, 0, 3, 1, 3, 1, 0, 0, 1, 4, 1, 1, 0, 2, 5);
    bool ok = false;
    const Matrix4<double> gi = g.getInverted(&ok);
    EXPECT_TRUE(ok);
    // Here the inverse stands on the left, whereas the product above had it on the right.
    const Matrix4<double> gp = gi * g;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(r == c ? 1.0 : 0.0, gp.rowCol(r, c), 1e-12) << r << "," << c;
    }
}

TEST(Matrix4, SingularMatrixIsLeftUnchanged)
{
    // Row 1 is all zeros, which makes the determinant zero.
    Matrix4<double> m(1, 2, 3, 4, 0, 0, 0, 0, 9, 10, 11, 12, 13, 14, 15, 16);
    const Matrix4<double> before = m;
    EXPECT_FALSE(m.invert());
    EXPECT_TRUE(m == before);

    bool ok = true;
    // The two forms fail differently: invert leaves the matrix as it was, while getInverted
    // returns a zero matrix, which a caller without the flag can test for.
    EXPECT_TRUE(m.getInverted(&ok).isZero());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(m.getInverted().isZero());

    Matrix4<double> withNan;
    withNan.setRowCol(0, 0, std::nan(""));
    const Matrix4<double> nanBefore = withNan;
    EXPECT_FALSE(withNan.invert());
    // The bits are compared because a NaN never equals itself, so == would report a change even in
    // an untouched matrix.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bitsOf(nanBefore.ptr()[i]), bitsOf(withNan.ptr()[i]));
}

TEST(Matrix4, IndexAssertions)
{
    Matrix4<double> m;
    const Matrix4<double>& cm = m;
    const char* rowText = "Expression: row >= 0 && row < 4";
    const char* colText = "Expression: col >= 0 && col < 4";
    EXPECT_NE(std::string::npos, failureText([&] { m.setRowCol(4, 0, 2.0); }).find(rowText));
    EXPECT_NE(std::string::npos, failureText([&] { (void)cm.rowCol(0, -1); }).find(colText));
    // Both indexes are out of range, and the text names the row, so the row is checked first.
    EXPECT_NE(std::string::npos, failureText([&] { (void)m.rowCol(-1, 9); }).find(rowText));
    // The refused setRowCol wrote nothing.
    EXPECT_TRUE(m.isIdentity());
}
