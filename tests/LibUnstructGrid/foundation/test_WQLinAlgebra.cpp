/*
 * Checks the vector, 4x4 matrix and quaternion code, mainly its conventions and limits. Points are
 * row vectors multiplied from the left, so a translation sits in the last storage row, and the
 * rotation tests fix which way each form turns. Tests with whole numbers mostly compare exactly,
 * and those with roots or trigonometry go through ExpectNear. Degenerate input such as zero
 * vectors, singular matrices and zero quaternions must give a defined result, while broken
 * preconditions must raise an assertion, which ExpectAssert catches. Several tests pass an operand
 * as the output to prove that results are not written too early.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <string>

#include "ConsoleCapture.h"
#include "WQOLinAlgebra.h"

namespace {

// Pi in double precision. Angle uses single-precision pi in places, which is why some expectations
// below differ from this value.
const double kPi = 3.141592653589793;
// The largest double serves as the mark for undefined components and matrix entries.
const double kLargestDouble = 1.7976931348623157e308;

// Runs fn and expects a failed assertion, which arrives as a std::logic_error and also prints
// "ASSERT: " to the console. The capture is created before the call so that the printed text can
// be checked afterwards.
template <typename Fn>
void ExpectAssert(Fn fn, const std::string& condition)
{
    ConsoleCapture capture;
    try
    {
        fn();
        ADD_FAILURE() << "no assertion for " << condition;
    }
    catch (const std::logic_error& e)
    {
        // The line break after the condition makes the match reach its end, so a longer condition
        // that merely begins the same way doesn't pass.
        EXPECT_NE(std::string(e.what()).find("Expression: " + condition + "\n"), std::string::npos) << e.what();
    }
    EXPECT_NE(capture.text().find("ASSERT: "), std::string::npos);
}

void ExpectNear(const WQVector& a, const WQVector& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The point is taken by value because Transform changes it in place, and callers pass constants
// such as WQ_X_AXIS.
WQVector TransformedPoint(const WQMatrix4& m, WQVector p)
{
    p.Transform(m);
    return p;
}

WQMatrix4 Identity()
{
    WQMatrix4 m;
    m.SetIdentity();
    return m;
}

// Fills the matrix in storage order, four values to a row, and leaves the rest 0. The list must
// not hold more than 16 values.
WQMatrix4 FromValues(std::initializer_list<double> values)
{
    WQMatrix4 m(0.0);
    int i = 0;
    for (double d : values)
        m.v[i++] = d;
    return m;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Vectors

TEST(WQVector, NormalizeAndSetLength)
{
    // The length is 5, so the components are divided by 5.
    WQVector v(3, 0, 4);
    EXPECT_TRUE(v.Normalize());
    ExpectNear(v, WQVector(0.6, 0, 0.8));

    // Squared length 1e-62 is too small to normalise.
    v.Set(1e-31, 0, 0);
    // A failed Normalize sets the vector to zero and doesn't leave it as it was.
    EXPECT_FALSE(v.Normalize());
    EXPECT_EQ(v, WQ_ZERO_VECTOR);
    EXPECT_EQ(WQVector(1e-31, 0, 0).GetNormalized(), WQ_ZERO_VECTOR);

    v.Set(3, 0, 4);
    EXPECT_TRUE(v.SetLength(10));
    ExpectNear(v, WQVector(6, 0, 8));
    // Length 0 is a valid request and succeeds. The vector then has no direction left, so the next
    // SetLength fails.
    EXPECT_TRUE(v.SetLength(0));
    EXPECT_EQ(v, WQ_ZERO_VECTOR);
    EXPECT_FALSE(v.SetLength(5));
    EXPECT_EQ(v, WQ_ZERO_VECTOR);

    // Small but above the limit: still scaled.
    v.Set(1e-29, 0, 0);
    EXPECT_TRUE(v.SetLength(2));
    EXPECT_NEAR(v.x, 2.0, 1e-12);

    ExpectAssert([&] { v.SetLength(-1); }, "fLength >= 0");
}

TEST(WQVector, Angle)
{
    EXPECT_DOUBLE_EQ(WQ_X_AXIS.Angle(WQ_Y_AXIS, false), kPi / 2);
    // Degrees divide by single-precision pi, so a right angle is 90 only to about 1e-8.
    EXPECT_NEAR(WQ_X_AXIS.Angle(WQ_Y_AXIS, true), 90.0, 1e-5);
    // Near-opposite and near-equal directions snap to single-precision pi and to 0.
    EXPECT_EQ(WQ_X_AXIS.Angle(WQ_NEG_X_AXIS, false), 3.1415927410125732);
    // Here the snapped single-precision pi is divided by the same pi, so the result is exactly
    // 180, unlike the right angle above.
    EXPECT_EQ(WQ_X_AXIS.Angle(WQ_NEG_X_AXIS, true), 180.0);
    // The angle is about 1e-4 and its cosine differs from 1 by only about 5e-9, which is close
    // enough to snap to 0.
    EXPECT_EQ(WQ_X_AXIS.Angle(WQVector(1, 1e-4, 0), false), 0.0);
    // No angle is defined against a zero vector; the result is 0 and not a NaN.
    EXPECT_EQ(WQVector(1, 2, 3).Angle(WQ_ZERO_VECTOR, false), 0.0);
}

TEST(WQVector, IsParallel)
{
    // The test asks whether a is a multiple of b, so the order matters: zero is 0 times (1, 2, 3),
    // but (1, 2, 3) is no multiple of zero. For (0, 3, 6) and (0, 1, 2) the factor is 3 / 1 = 3
    // and 3 * 2 = 6 fits, while 7 does not. A negative factor counts as parallel.
    struct Case
    {
        WQVector a, b;
        bool bParallel;
    } cases[] = {
        {WQVector(2, 4, 6), WQVector(1, 2, 3), true},
        {WQVector(-1, -2, -3), WQVector(1, 2, 3), true},
        {WQVector(1, 0, 0), WQVector(0, 1, 0), false},
        {WQ_ZERO_VECTOR, WQ_ZERO_VECTOR, true},
        {WQ_ZERO_VECTOR, WQVector(1, 2, 3), true},  // factor 0
        {WQVector(1, 2, 3), WQ_ZERO_VECTOR, false},
        {WQVector(0, 3, 6), WQVector(0, 1, 2), true},  // factor from y
        {WQVector(0, 3, 7), WQVector(0, 1, 2), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.IsParallel(c.b), c.bParallel) << c.a.x << " " << c.a.y << " " << c.a.z;
}

TEST(WQVector, ProjectionAndPerpendicular)
{
    WQVector v(1, 1, 0);
    // The argument is the plane's normal, so the y part is removed.
    EXPECT_TRUE(v.ProjectToPlane(WQ_Y_AXIS));
    ExpectNear(v, WQVector(1, 0, 0));

    // A vector along the normal has no part in the plane. The call reports this and leaves the
    // vector unchanged.
    v.Set(0, 2, 0);
    EXPECT_FALSE(v.ProjectToPlane(WQ_Y_AXIS));
    EXPECT_EQ(v, WQVector(0, 2, 0));

    EXPECT_EQ(WQVector(0, 0, 5).GetPerpendicular(), WQVector(1, 0, 0));
    EXPECT_EQ(WQVector(2, 0, 0).GetPerpendicular(), WQVector(0, 1, 0));
    // 1 * 1 + 2 * -0.5 = 0, so the result is perpendicular, but it isn't scaled to unit length.
    EXPECT_EQ(WQVector(1, 2, 0).GetPerpendicular(), WQVector(1, -0.5, 0));
    EXPECT_EQ(WQVector(3, 1, 2).GetPerpendicular() * WQVector(3, 1, 2), 0.0);
}

TEST(WQVector, ComponentsAndTests)
{
    int iIndex = -1;
    EXPECT_EQ(WQVector(4, 4, 1).GetMaxComponent(&iIndex), 4.0);
    EXPECT_EQ(iIndex, 0);  // tie: lower index
    // Components are compared with their sign, so 2 beats -9.
    EXPECT_EQ(WQVector(-9, 1, 2).GetMaxComponent(&iIndex), 2.0);
    EXPECT_EQ(iIndex, 2);
    // By absolute value -3 and 3 tie, and the lower index wins again.
    EXPECT_EQ(WQVector(1, -3, 3).GetMaxAbsComponentIndex(), 1);
    EXPECT_EQ(WQVector(1, -3, 4).GetMaxAbsComponentIndex(), 2);

    // Halves are rounded away from zero, for negative values too, so -2.5 becomes -3.
    WQVector r(2.5, -2.5, -2.4);
    r.Round();
    EXPECT_EQ(r, WQVector(3, -3, -2));

    // With true the test is exact and 1e-61 is not zero; with false such tiny components are
    // accepted.
    EXPECT_TRUE(WQVector(0, 0, 0).IsZero(true));
    EXPECT_FALSE(WQVector(1e-61, 0, 0).IsZero(true));
    EXPECT_TRUE(WQVector(1e-61, 0, -1e-61).IsZero(false));
    // Equals tolerates a difference of 1e-13, which the exact == does not.
    EXPECT_TRUE(WQVector(1, 2, 3).Equals(WQVector(1 + 1e-13, 2, 3)));
    EXPECT_FALSE(WQVector(1, 2, 3) == WQVector(1 + 1e-13, 2, 3));

    EXPECT_TRUE(WQ_UNDEFINED_VECTOR.IsUndefined());
    EXPECT_FALSE(WQ_ZERO_VECTOR.IsUndefined());
    // One component holding the mark is enough to make a vector undefined.
    EXPECT_TRUE(WQVector(0, kLargestDouble, 0).IsUndefined());
    WQVector u(1, 2, 3);
    u.SetUndefined();
    EXPECT_EQ(u.x, kLargestDouble);
    EXPECT_EQ(u.z, kLargestDouble);
    EXPECT_EQ(WQ_X_AXIS.L2Norm(), 1.0);

    // Index access: 1 is y, 2 is z, anything else x.
    const WQVector c(7, 8, 9);
    EXPECT_EQ(c[0], 7);
    EXPECT_EQ(c[1], 8);
    EXPECT_EQ(c[2], 9);
    EXPECT_EQ(c[5], 7);
}

TEST(WQVector, Arithmetic)
{
    const WQVector a(1, 2, 3), b(4, -5, 6);
    EXPECT_EQ(a + b, WQVector(5, -3, 9));
    EXPECT_EQ(a - b, WQVector(-3, 7, -3));
    EXPECT_EQ(a * 2.0, WQVector(2, 4, 6));
    EXPECT_EQ(2.0 * a, WQVector(2, 4, 6));
    EXPECT_EQ(b / 2.0, WQVector(2, -2.5, 3));
    EXPECT_EQ(-a, WQVector(-1, -2, -3));
    // Between two vectors * is the dot product, while a number on either side scales.
    EXPECT_EQ(a * b, 4 - 10 + 18.0);
    EXPECT_EQ(WQVector::Cross(WQ_X_AXIS, WQ_Y_AXIS), WQ_Z_AXIS);
    EXPECT_EQ(WQVector::Cross(a, b), WQVector(27, 6, -13));
    // The differences are 0, -4 and 3, which gives length 5 and squared length 25.
    EXPECT_DOUBLE_EQ(a.Distance(WQVector(1, 6, 0)), 5.0);
    EXPECT_DOUBLE_EQ(a.DistanceSquared(WQVector(1, 6, 0)), 25.0);

    // Adding b and taking a away again leaves b, which is then tripled.
    WQVector c(a);
    c += b;
    c -= a;
    c *= 3.0;
    EXPECT_EQ(c, WQVector(12, -15, 18));
}

TEST(WQVector, RotationsTurnCounterclockwise)
{
    // Each case is a quarter turn about one axis, seen with that axis pointing at the viewer: y
    // goes to z, z to x and x to y. A wrong sign in one function would give the opposite axis.
    struct Case
    {
        const char* name;
        void (WQVector::*rotate)(double);
        WQVector from, to;
    } cases[] = {
        {"X", &WQVector::RotateX, WQ_Y_AXIS, WQ_Z_AXIS},
        {"Y", &WQVector::RotateY, WQ_Z_AXIS, WQ_X_AXIS},
        {"Z", &WQVector::RotateZ, WQ_X_AXIS, WQ_Y_AXIS},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WQVector v = c.from;
        (v.*c.rotate)(kPi / 2);
        ExpectNear(v, c.to);
    }

    WQVector v = WQ_X_AXIS;
    // The axis has length 2, so it doesn't have to be normalised by the caller.
    v.Rotate(WQVector(0, 0, 2), kPi / 2);
    ExpectNear(v, WQ_Y_AXIS);

    v.Set(1, 2, 3);
    // A zero axis defines no rotation, so the vector stays as it is.
    v.Rotate(WQ_ZERO_VECTOR, 1.0);
    EXPECT_EQ(v, WQVector(1, 2, 3));

    // The general axis form agrees with the per-axis forms, and the quaternion form with it.
    WQVector a(1, 2, 3), b(1, 2, 3), q(1, 2, 3);
    // Three copies of one vector take three routes, so a difference in sign or in handling the
    // axis would separate them.
    a.RotateY(0.7);
    b.Rotate(WQ_Y_AXIS, 0.7);
    ExpectNear(a, b);
    WQVector4 quat;
    WQQuaternionFromAxisAngle(WQVector(1, 1, 0), 0.9, &quat);
    a.Set(1, 2, 3);
    a.Rotate(WQVector(1, 1, 0), 0.9);
    q.Rotate(quat);
    ExpectNear(q, a);
}

TEST(WQVector, TransformAsPointAndDirection)
{
    // A quarter turn about z with the translation (10, 20, 30) in the last row. The point (1, 2,
    // 3) turns into (-2, 1, 3) and then moves to (8, 21, 33); a direction ignores the translation
    // and stops after the turn.
    WQMatrix4 m = FromValues({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});
    WQVector p(1, 2, 3);
    p.Transform(m);
    EXPECT_EQ(p, WQVector(8, 21, 33));
    WQVector d(1, 2, 3);
    d.TransformVector(m);
    EXPECT_EQ(d, WQVector(-2, 1, 3));
}

TEST(WQVectorFloat, SinglePrecision)
{
    WQVectorFloat f(3, 0, 4);
    EXPECT_EQ(f.L2Norm(), 5.0f);
    // Set returns the vector itself, so calls can be chained.
    EXPECT_EQ(&f.Set(1, 2, 3), &f);

    // Entries are rounded to float before use.
    WQMatrix4 m;
    m.SetIdentity();
    // Entry 12 is the x translation, so the origin lands on the rounded value itself.
    m.v[12] = 1.0 / 3.0;
    f.Set(0, 0, 0);
    f.Transform(m);
    EXPECT_EQ(f.x, 1.0f / 3.0f);

    // The undefined test for floats starts below the largest float: 3.0e38 already counts, while
    // 2.9e38 in each component does not.
    EXPECT_TRUE(WQVectorFloat(0, 3.0e38f, 0).IsUndefined());
    EXPECT_TRUE(WQVectorFloat(0, 0, FLT_MAX).IsUndefined());
    EXPECT_FALSE(WQVectorFloat(2.9e38f, 2.9e38f, 2.9e38f).IsUndefined());

    // Conversions between the float and double vectors.
    const WQVectorFloat narrowed(WQVector(1.0 / 3.0, 2, 3));
    EXPECT_EQ(narrowed.x, static_cast<float>(1.0 / 3.0));
    const WQVector widened = narrowed;
    EXPECT_EQ(widened.x, static_cast<double>(narrowed.x));
    EXPECT_EQ(widened.z, 3.0);
}

TEST(WQVector, Constants)
{
    EXPECT_EQ(WQ_ONES_VECTOR, WQVector(1, 1, 1));
    EXPECT_EQ(WQ_NEG_Y_AXIS, WQVector(0, -1, 0));
    EXPECT_EQ(WQ_NEG_Z_AXIS, -WQ_Z_AXIS);
    EXPECT_EQ(WQ_Z_AXIS4, WQVector4(0, 0, 1, 0));
    EXPECT_NE(WQ_X_AXIS4, WQ_Y_AXIS4);
    for (double d : WQ_UNDEFINED_MATRIX4.v)
        EXPECT_EQ(d, kLargestDouble);
    EXPECT_TRUE(WQ_UNDEFINED_MATRIX4.IsUndefined());
}

// ---------------------------------------------------------------------------------------
// Matrices

TEST(WQMatrix4, CompositionOrder)
{
    WQMatrix4 t = Identity();
    // The translation ends up in storage row 3, where the [3][0] and [3][2] checks look for it.
    t.Translate(1, 2, 3);
    EXPECT_EQ(TransformedPoint(t, WQ_ZERO_VECTOR), WQVector(1, 2, 3));
    EXPECT_EQ(t[3][0], 1.0);
    EXPECT_EQ(t[3][2], 3.0);

    // PreTranslate acts before the scaling, Translate after it.
    WQMatrix4 s = Identity();
    s.Scale(2, 2, 2);
    WQMatrix4 pre(s), post(s);
    // The origin first moves to (1, 0, 0) and is then doubled to (2, 0, 0). With Translate the
    // scaling has nothing to move, and the shift by 1 stays as it is.
    pre.PreTranslate(1, 0, 0);
    post.Translate(1, 0, 0);
    EXPECT_EQ(TransformedPoint(pre, WQ_ZERO_VECTOR), WQVector(2, 0, 0));
    EXPECT_EQ(TransformedPoint(post, WQ_ZERO_VECTOR), WQVector(1, 0, 0));

    // A * B applies B first, then A; A *= B applies B first, then the old A.
    WQMatrix4 a = Identity();
    a.Translate(1, 0, 0);
    WQMatrix4 b = Identity();
    b.Scale(2, 2, 2);
    // For a * b the x axis is doubled to 2 and then shifted to 3; for b * a it is shifted to 2 and
    // then doubled to 4.
    EXPECT_EQ(TransformedPoint(a * b, WQ_X_AXIS), WQVector(3, 0, 0));
    EXPECT_EQ(TransformedPoint(b * a, WQ_X_AXIS), WQVector(4, 0, 0));
    WQMatrix4 c(a);
    c *= b;
    EXPECT_EQ(c, a * b);
    WQMatrix4 p;
    WQMatrix4::Multiply(a, b, &p);
    EXPECT_EQ(p, a * b);
}

TEST(WQMatrix4, MultiplyIntoAnOperand)
{
    // The matrix is not symmetric, and the expected product goes to a separate object first.
    // Writing result entries before the operands have been read would therefore give a different
    // matrix.
    const WQMatrix4 m = FromValues({1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 0, 1, 1, 1, 1});
    const WQMatrix4 expected = m * m;
    WQMatrix4 a(m);
    WQMatrix4::Multiply(a, a, &a);
    EXPECT_EQ(a, expected);
    WQMatrix4 b(m);
    b *= b;
    EXPECT_EQ(b, expected);
    WQMatrix4 x(m), y = Identity();
    y.Translate(5, 0, 0);
    const WQMatrix4 xy = x * y;
    // Here only the left operand is also the output.
    WQMatrix4::Multiply(x, y, &x);
    EXPECT_EQ(x, xy);

    ExpectAssert([&] { WQMatrix4::Multiply(m, m, nullptr); }, "pM");
}

TEST(WQMatrix4, SelfAssignmentIsRefused)
{
    WQMatrix4 m = Identity();
    // The reference names the same object, so source and target storage coincide, which both the
    // assignment and Set refuse.
    WQMatrix4& alias = m;
    ExpectAssert([&] { m = alias; }, "v != m.v");
    ExpectAssert([&] { m.Set(alias); }, "v != m.v");
    EXPECT_TRUE(m.IsIdentity());
}

TEST(WQMatrix4, InverseAndDeterminant)
{
    // Invert writes to the matrix it is given and leaves its own alone; the form without an
    // argument inverts in place.
    WQMatrix4 target = Identity();
    EXPECT_TRUE(Identity().Invert(&target));
    EXPECT_TRUE(target.IsIdentity());

    const WQMatrix4 m = FromValues({2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 0, 5, -2, 7, 1});
    // The determinant of the upper 3x3 block decides, since the last column is 0, 0, 0, 1 and the
    // translation doesn't enter.
    EXPECT_DOUBLE_EQ(m.GetDeterminant(), 2 * 12 - 0 + 1 * 1);  // 25
    WQMatrix4 inv;
    ASSERT_TRUE(m.Invert(&inv));
    const WQMatrix4 product = m * inv;
    // Indices 0, 5, 10 and 15 are the diagonal of the 4x4 storage, so those entries must be 1 and
    // the others 0.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product.v[i], (i % 5 == 0) ? 1.0 : 0.0, 1e-15) << i;
    const WQVector p(1.5, -2, 0.25);
    ExpectNear(TransformedPoint(inv, TransformedPoint(m, p)), p, 1e-12);

    // The adjoint may be written over its own matrix.
    WQMatrix4 adj(m), adjOut;
    m.GetAdjoint(&adjOut);
    adj.GetAdjoint(&adj);
    EXPECT_EQ(adj, adjOut);
    // The inverse is the adjoint divided by the determinant, which is 25 here.
    EXPECT_TRUE((adjOut / 25.0).Equals(inv, false));

    WQMatrix4 inPlace(m);
    EXPECT_TRUE(inPlace.Invert());
    EXPECT_EQ(inPlace, inv);
    EXPECT_EQ(m.GetInverse(), inv);

    // Determinant 1e-61: singular; the target stays as it was.
    WQMatrix4 tiny = Identity();
    tiny.v[0] = 1e-61;
    // The 7 differs from what an inverse or a cleared matrix would hold, so a write to the target
    // would be noticed.
    WQMatrix4 untouched = FromValues({7});
    EXPECT_FALSE(tiny.Invert(&untouched));
    EXPECT_EQ(untouched, FromValues({7}));
    WQMatrix4 tinyInPlace(tiny);
    // The in-place form also keeps the matrix when it fails.
    EXPECT_FALSE(tinyInPlace.Invert());
    EXPECT_EQ(tinyInPlace, tiny);
    EXPECT_EQ(WQMatrix4(0.0).GetInverse(), WQMatrix4(0.0));

    ExpectAssert([&] { m.Invert(nullptr); }, "pOut");
    ExpectAssert([&] { m.GetAdjoint(nullptr); }, "pOut");
}

TEST(WQMatrix4, ScalarOperationsAndTests)
{
    const WQMatrix4 m = FromValues({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const WQMatrix4 twice = 2.0 * m;
    EXPECT_EQ(twice, m * 2.0);
    EXPECT_EQ(twice, m + m);
    EXPECT_EQ(twice - m, m);
    EXPECT_EQ(-m + m, WQMatrix4(0.0));
    EXPECT_EQ(+m, m);
    const WQMatrix4 quarter = m / 4.0;
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(twice.v[i], 2.0 * m.v[i]);
        EXPECT_EQ(quarter.v[i], m.v[i] / 4.0);
    }
    WQMatrix4 w(m);
    w *= 3.0;
    w /= 3.0;
    w += m;
    w -= m;
    EXPECT_EQ(w, m);

    // Division by exactly zero is refused in both the plain and the assigning form.
    ExpectAssert([&] { (void)(m / 0.0); }, "fS != 0.0f");
    ExpectAssert([&] { w /= 0.0; }, "fS != 0.0f");

    WQMatrix4 u = Identity();
    // The mark in entry 0 makes the matrix undefined, while the same value in entry 5 does not;
    // the test doesn't look for it everywhere as the one for vectors does.
    u.v[0] = kLargestDouble;
    EXPECT_TRUE(u.IsUndefined());
    u = Identity();
    u.v[5] = kLargestDouble;
    EXPECT_FALSE(u.IsUndefined());
    u.SetUndefined();
    EXPECT_EQ(u, WQ_UNDEFINED_MATRIX4);

    WQMatrix4 nearId = Identity();
    // A diagonal entry may be off by 1e-13, but entries that should be 0 are held to a far smaller
    // bound: 1e-61 passes and 1e-59 fails.
    nearId.v[0] = 1 + 1e-13;
    nearId.v[1] = 1e-61;
    EXPECT_TRUE(nearId.IsIdentity());
    EXPECT_TRUE(nearId.Equals(Identity(), false));
    EXPECT_FALSE(nearId == Identity());
    EXPECT_TRUE(nearId != Identity());
    nearId.v[1] = 1e-59;
    EXPECT_FALSE(nearId.IsIdentity());
    EXPECT_FALSE(nearId.Equals(Identity(), false));

    WQMatrix4 t = m.GetTransposed();
    // The indices compared are off the diagonal, where row and column order makes a difference.
    EXPECT_EQ(t[1][0], m[0][1]);
    EXPECT_EQ(t[3][2], m[2][3]);
    t.Transpose();
    EXPECT_EQ(t, m);

    double a[16];
    m.GetAsArray(a);
    WQMatrix4 copy;
    copy.SetFromArray(a);
    EXPECT_EQ(copy, m);
    // GetPtr and the row operator give pointers into the matrix itself, not copies; row 2 starts
    // at entry 8.
    EXPECT_EQ(copy.GetPtr(), &copy.v[0]);
    EXPECT_EQ(m[2], &m.v[8]);

    ExpectAssert([&] { copy.SetFromArray(nullptr); }, "pfM");
    ExpectAssert([&] { m.GetAsArray(nullptr); }, "pfM");
    // Rows run from 0 to 3, and the const and non-const operators both check this.
    ExpectAssert([&] { (void)m[4]; }, "i >= 0 && i < 4");
    ExpectAssert([&] { (void)copy[-1]; }, "i >= 0 && i < 4");
}

TEST(WQMatrix4, RotationSense)
{
    const double a = 0.6;
    const WQVector expected(std::cos(a), std::sin(a), 0);
    // A quaternion holds the sine and cosine of half the angle, here for a turn by a about z.
    WQVector4 q(0, 0, std::sin(a / 2), std::cos(a / 2));

    WQMatrix4 transposed;
    // With row vectors the transposed form turns counterclockwise, the same sense as the vector
    // rotations.
    transposed.SetFromQuaternionTransposed(q);
    ExpectNear(TransformedPoint(transposed, WQ_X_AXIS), expected);

    // The plain form turns row vectors the other way.
    WQMatrix4 plain;
    plain.SetFromQuaternion(q);
    ExpectNear(TransformedPoint(plain, WQ_X_AXIS), WQVector(std::cos(a), -std::sin(a), 0));

    WQMatrix4 r = Identity();
    r.Translate(1, 0, 0);
    r.RotateTransposed(WQ_Z_AXIS, kPi / 2);
    ExpectNear(TransformedPoint(r, WQ_ZERO_VECTOR), WQ_Y_AXIS);  // translated, then turned
    WQMatrix4 r2 = Identity();
    // Rotate follows the plain quaternion form, so a quarter turn about z takes x to negative y.
    r2.Rotate(0, 0, 1, kPi / 2);
    ExpectNear(TransformedPoint(r2, WQ_X_AXIS), WQ_NEG_Y_AXIS);
}

TEST(WQMatrix4, QuaternionRoundTrips)
{
    // Covers the trace branch and each largest-diagonal branch (half turns).
    const WQVector4 quats[] = {
        WQVector4(0, 0, 0, 1),
        WQVector4(0.1825741858350554, 0.3651483716701107, 0.5477225575051661, 0.7302967433402214),
        WQVector4(1, 0, 0, 0),
        WQVector4(0, 1, 0, 0),
        WQVector4(0, 0, 1, 0),
        WQVector4(0.6, 0.8, 0, 0),
        WQVector4(0.5, -0.5, 0.5, 0.5),
    };
    for (const WQVector4& q : quats)
    {
        SCOPED_TRACE(testing::Message() << q.x << " " << q.y << " " << q.z << " " << q.w);
        WQMatrix4 m;
        WQVector4 back;
        // Each way of writing the matrix is read back by its own counterpart; mixing the two would
        // return the opposite rotation.
        m.SetFromQuaternion(q);
        m.GetQuaternion(&back);
        // A quaternion and its negative describe the same rotation, so the result may come back
        // with flipped signs. A negative dot product with the input reveals that, and the factor
        // cancels it.
        const double sign = (back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w) < 0 ? -1.0 : 1.0;
        EXPECT_NEAR(back.x * sign, q.x, 1e-12);
        EXPECT_NEAR(back.y * sign, q.y, 1e-12);
        EXPECT_NEAR(back.z * sign, q.z, 1e-12);
        EXPECT_NEAR(back.w * sign, q.w, 1e-12);

        m.SetFromQuaternionTransposed(q);
        m.GetQuaternionTransposed(&back);
        const double sign2 = (back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w) < 0 ? -1.0 : 1.0;
        EXPECT_NEAR(back.x * sign2, q.x, 1e-12);
        EXPECT_NEAR(back.y * sign2, q.y, 1e-12);
        EXPECT_NEAR(back.z * sign2, q.z, 1e-12);
        EXPECT_NEAR(back.w * sign2, q.w, 1e-12);
    }

    WQMatrix4 m;
    m.SetFromQuaternion(WQVector4(0, 0, 0, 1));
    EXPECT_TRUE(m.IsIdentity());
    m.SetFromQuaternionTransposed(WQVector4(0, 0, 0, 1));
    EXPECT_TRUE(m.IsIdentity());
    // A zero quaternion gives the identity instead of dividing by zero.
    m.SetFromQuaternion(WQVector4(0, 0, 0, 0));
    EXPECT_TRUE(m.IsIdentity());

    ExpectAssert([&] { m.GetQuaternion(nullptr); }, "pRotQuat");
    ExpectAssert([&] { m.GetQuaternionTransposed(nullptr); }, "pRotQuat");
}

TEST(WQMatrix4, AxesAndFrames)
{
    WQMatrix4 m;
    // The three axes become the storage rows, so each basis vector is carried onto the axis given
    // for it.
    m.SetFromAxes(WQ_Y_AXIS, WQ_NEG_X_AXIS, WQ_Z_AXIS);
    EXPECT_EQ(TransformedPoint(m, WQ_X_AXIS), WQ_Y_AXIS);
    EXPECT_EQ(TransformedPoint(m, WQ_Y_AXIS), WQ_NEG_X_AXIS);
    EXPECT_EQ(m[3][3], 1.0);
    EXPECT_EQ(m[0][3], 0.0);
    WQVector x, z;
    // A null pointer skips that axis.
    m.GetAxes(&x, nullptr, &z);
    EXPECT_EQ(x, WQ_Y_AXIS);
    EXPECT_EQ(z, WQ_Z_AXIS);

    // Coordinates along the frame (b1, b2) become coordinates along (a1, a2).
    WQMatrix4 f;
    // The second pair has lengths 3 and 2, yet the images have length 1: only the directions
    // count. The third axis follows from the two given, so z maps to itself.
    f.SetFrameTransformation(WQ_X_AXIS, WQ_Y_AXIS, WQVector(0, 3, 0), WQVector(-2, 0, 0));
    ExpectNear(TransformedPoint(f, WQ_X_AXIS), WQ_Y_AXIS);
    ExpectNear(TransformedPoint(f, WQ_Y_AXIS), WQ_NEG_X_AXIS);
    ExpectNear(TransformedPoint(f, WQ_Z_AXIS), WQ_Z_AXIS);
}

TEST(WQMatrix4, SubMatrices)
{
    WQMatrix4 m(0.0);
    // The values are read row after row: 1, 2, 3 go to storage row 1 and 4, 5, 6 to row 2. Entries
    // around the block keep their 0.
    const double sub[6] = {1, 2, 3, 4, 5, 6};
    // Two storage rows from row 1, three positions from position 0.
    m.SetSubMatrix(sub, 1, 0, 2, 3);
    EXPECT_EQ(m[1][0], 1.0);
    EXPECT_EQ(m[1][2], 3.0);
    EXPECT_EQ(m[2][0], 4.0);
    EXPECT_EQ(m[2][2], 6.0);
    EXPECT_EQ(m[1][3], 0.0);
    EXPECT_EQ(m[0][0], 0.0);

    double out[6] = {};
    m.GetSubMatrix(out, 1, 0, 2, 3);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], sub[i]);

    // Fills one storage row, row 3, at positions 2 and 3.
    m.FillSubMatrix(9.0, 3, 2, 1, 2);
    EXPECT_EQ(m[3][2], 9.0);
    EXPECT_EQ(m[3][3], 9.0);
    EXPECT_EQ(m[3][1], 0.0);

    // The conditions call a storage row a column: rows 3 and 4 are asked for here, and 3 + 2
    // exceeds 4.
    ExpectAssert([&] { m.SetSubMatrix(sub, 3, 0, 2, 1); }, "(iOrigCol + iNumCols) <= 4");
    ExpectAssert([&] { m.SetSubMatrix(nullptr, 0, 0, 1, 1); }, "pfSub");
    ExpectAssert([&] { m.GetSubMatrix(nullptr, 0, 0, 1, 1); }, "pfSub");
    // The start position is checked on its own, so 4 is refused even with a count of 0.
    ExpectAssert([&] { m.GetSubMatrix(out, 0, 4, 1, 0); }, "(iOrigRow >= 0) && (iOrigRow < 4)");
    ExpectAssert([&] { m.FillSubMatrix(0, -1, 0, 1, 1); }, "(iOrigCol >= 0) && (iOrigCol < 4)");
    ExpectAssert([&] { m.FillSubMatrix(0, 0, 2, 1, 3); }, "(iOrigRow + iNumRows) <= 4");
}

TEST(WQMatrix4, DeterminantHelpers)
{
    // 1 * 4 - 2 * 3 = -2.
    EXPECT_EQ(WQDet2x2(1, 2, 3, 4), -2.0);
    // Rows (a1, b1, c1) ...: a rotation by 90 degrees about z has determinant 1.
    EXPECT_EQ(WQDet3x3(0, 1, 0, -1, 0, 0, 0, 0, 1), 1.0);
    // Expanding along the first three arguments gives 1 * 2 - 4 * -4 + 7 * -3 = -3.
    EXPECT_EQ(WQDet3x3(1, 4, 7, 2, 5, 8, 3, 6, 10), -3.0);
}

// ---------------------------------------------------------------------------------------
// Quaternion helpers

TEST(WQQuaternion, AxisAngle)
{
    // The starting values are neither the expected axis nor the expected angle, so both outputs
    // must be written even when there is no rotation.
    WQVector axis(9, 9, 9);
    double dAngle = -1;
    WQQuaternionToAxisAngle(WQVector4(0, 0, 0, 1), &axis, &dAngle);
    EXPECT_EQ(dAngle, 0.0);
    EXPECT_EQ(axis, WQ_ZERO_VECTOR);

    WQVector4 q;
    // The axis of length 2 comes back with length 1, while the angle is unaffected by that length.
    WQQuaternionFromAxisAngle(WQVector(0, 0, 2), 1.0, &q);
    WQQuaternionToAxisAngle(q, &axis, &dAngle);
    EXPECT_NEAR(dAngle, 1.0, 1e-12);
    ExpectNear(axis, WQ_Z_AXIS);

    // A zero axis leaves the vector part 0, and the scalar part is still the cosine of half the
    // angle.
    WQQuaternionFromAxisAngle(0, 0, 0, 1.0, &q);
    EXPECT_EQ(q, WQVector4(0, 0, 0, std::cos(0.5)));

    // A scalar part a rounding step above 1 still gives angle 0, not a NaN.
    WQQuaternionToAxisAngle(WQVector4(0, 0, 0, 1.0000000000000002), &axis, &dAngle);
    EXPECT_EQ(dAngle, 0.0);
    EXPECT_FALSE(std::isnan(axis.x));
}

TEST(WQQuaternion, MultiplyAndNormalize)
{
    WQVector4 a, b, ab;
    WQQuaternionFromAxisAngle(WQ_Z_AXIS, 0.3, &a);
    WQQuaternionFromAxisAngle(WQ_Z_AXIS, 0.5, &b);
    // Turns about the same axis add up, 0.3 + 0.5 = 0.8.
    WQQuaternionMultiply(a, b, &ab);
    WQVector axis;
    double dAngle;
    WQQuaternionToAxisAngle(ab, &axis, &dAngle);
    EXPECT_NEAR(dAngle, 0.8, 1e-12);
    ExpectNear(axis, WQ_Z_AXIS);

    // The result may be one of the operands, and comes out normalised.
    WQVector4 c(0, 0, 0, 2);
    // The raw product has scalar part 2 * 2 = 4, which normalising brings to 1.
    WQQuaternionMultiply(c, c, &c);
    EXPECT_EQ(c, WQVector4(0, 0, 0, 1));

    WQVector4 n(0, 3, 0, 4);
    WQQuaternionNormalize(&n);
    EXPECT_EQ(n, WQVector4(0, 0.6, 0, 0.8));
    // A zero quaternion has no length to divide by and stays as it is.
    WQVector4 zero(0, 0, 0, 0);
    WQQuaternionNormalize(&zero);
    EXPECT_EQ(zero, WQVector4(0, 0, 0, 0));
}
