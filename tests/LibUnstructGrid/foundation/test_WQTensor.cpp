/*
 * Checks the eigenvalue, eigenvector and von Mises routines for symmetric tensors given as 3
 * (plane) or 6 (solid) components, and the small matrix and quadratic solvers. A table of tensors
 * with known results is run through the general entry point, and single tests then cover the plane
 * and solid variants, undefined and near-zero input, and refused arguments. Output variables are
 * preset with values such as -9, 5 or 7, so that a test can tell an entry that was written from
 * one that was left alone. Failed assertions are expected to arrive as std::logic_error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "WQOLinAlgebra.h"
#include "WQOLinAlgebraUtils.h"

namespace {

// The largest finite double, which marks a component as undefined and is also what the routines
// return for such a tensor.
const double kUndefined = 1.7976931348623157e308;

// The condition has to match the asserted expression character for character, blanks included. The
// newline after it keeps a short condition such as "pfData" from matching a longer expression that
// begins the same way.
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
        EXPECT_NE(std::string(e.what()).find("Expression: " + condition + "\n"), std::string::npos) << e.what();
    }
}

// Directions are compared up to their sign; a zero expectation must be exactly zero.
void ExpectDirection(const WQVector& actual, const WQVector& expected, double tol)
{
    // A zero vector has no sign to align, and the tolerance below would let a tiny non-zero
    // direction pass.
    if (expected == WQ_ZERO_VECTOR)
    {
        EXPECT_EQ(actual, WQ_ZERO_VECTOR);
        return;
    }
    // An eigenvector is determined only up to its sign, so a negative dot product flips the
    // comparison: (0,-1,0) against the y axis gives -1, and y is compared as +1.
    const double sign = (actual * expected) < 0 ? -1.0 : 1.0;
    EXPECT_NEAR(actual.x * sign, expected.x, tol);
    EXPECT_NEAR(actual.y * sign, expected.y, tol);
    EXPECT_NEAR(actual.z * sign, expected.z, tol);
}

// Components are ordered xx, yy, xy for a plane tensor and xx, yy, zz, xy, yz, xz for a solid one.
// The tolerance applies to the values only; directions are compared with a fixed 1e-6, and an
// empty list skips that comparison.
struct TensorCase
{
    const char* name;
    std::vector<double> data;  // 3 (plane) or 6 (solid) components
    std::vector<double> values;
    double tol;
    std::vector<WQVector> directions;
};

}  // namespace

TEST(WQTensor, PrincipalValuesAndDirections)
{
    // For xx 3, yy 1, xy 2 the mean is 2 and the radius is sqrt(1*1 + 2*2), which gives 2 + r5 and
    // 2 - r5.
    const double r5 = std::sqrt(5.0);
    const TensorCase cases[] = {
        {"plane general", {3, 1, 2}, {2 + r5, 2 - r5}, 1e-6,
         {WQVector(0.850651, 0.525731, 0), WQVector(-0.525731, 0.850651, 0)}},
        // The single-precision angle offsets leave a relative error of about 3e-7.
        {"plane axis x", {5, 1, 0}, {5, 1.0000003}, 1e-7, {WQ_X_AXIS, WQ_Y_AXIS}},
        {"plane axis y", {1, 5, 0}, {5, 1.0000003}, 1e-7, {WQ_Y_AXIS, WQ_X_AXIS}},
        // Larger signed value first, not larger magnitude.
        {"plane signs", {-5, 3, 0}, {3, -5.0000001}, 1e-6, {WQ_Y_AXIS, WQ_X_AXIS}},
        {"solid uniaxial", {1, 0, 0, 0, 0, 0}, {1, 0, 0}, 1e-6, {WQ_X_AXIS, WQ_Y_AXIS, WQ_ZERO_VECTOR}},
        {"solid hydrostatic", {2, 2, 2, 0, 0, 0}, {2, 2, 2}, 0.0, {WQ_ZERO_VECTOR, WQ_ZERO_VECTOR, WQ_ZERO_VECTOR}},
        {"solid general", {10, 20, 30, 5, 4, 3}, {32.346250, 19.799948, 7.853803}, 1e-5, {}},
        {"solid diagonal", {1, 2, 3, 0, 0, 0}, {3, 2, 1}, 1e-6, {WQ_Z_AXIS, WQ_Y_AXIS, WQ_X_AXIS}},
        // Nearly hydrostatic: the mean is not exact, which must not turn into a NaN.
        {"solid rounding", {0.1, 0.1, 0.1, 0, 0, 0}, {0.1, 0.1, 0.1}, 1e-15, {}},
    };

    for (const TensorCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int iDim = static_cast<int>(c.data.size());
        const int n = iDim == 6 ? 3 : 2;
        // The presets show which entries the call fills; a plane tensor must leave the third value
        // at -9.
        double values[3] = {-9, -9, -9};
        WQVector dirs[3] = {WQVector(9, 9, 9), WQVector(9, 9, 9), WQVector(9, 9, 9)};
        const double first = WQComputePrincipalValues(c.data.data(), iDim, 0, values, dirs);
        EXPECT_EQ(first, values[0]);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_NEAR(values[i], c.values[i], c.tol) << i;
            // Asking for one value must give the identical double, not just a close one, so this
            // comparison has no tolerance.
            EXPECT_EQ(WQPrincipalValue(c.data.data(), iDim, i), values[i]) << i;
        }
        if (iDim == 3)
        {
            EXPECT_EQ(values[2], -9);  // a plane tensor writes two entries
        }
        for (size_t i = 0; i < c.directions.size(); ++i)
            ExpectDirection(dirs[i], c.directions[i], 1e-6);
    }
}

TEST(WQTensor, PlaneStateGetsAnExactZero)
{
    // A solid tensor without out-of-plane components is ordered like a plane one.
    const double solid[] = {1, 0, 0, 0, 0, 0};
    double values[3];
    WQPrincipalValues3D(solid, values, nullptr);
    EXPECT_EQ(values[2], 0.0);
    EXPECT_NE(values[1], 0.0);  // the other near-zero value keeps its rounding

    // The null argument asks for values without directions, and the return value is the larger
    // principal value.
    const double plane[] = {5, 1, 0};
    EXPECT_EQ(WQPrincipalValues2D(plane, values, nullptr), 5.0);
    // The angle offsets move this value to about 1.0000003, as in the "plane axis y" case.
    EXPECT_NE(values[1], 1.0);
}

// Multiplies the full symmetric matrix A by each direction and compares the product with the value
// times the direction. A spells out the six components of t, so both must be changed together.
TEST(WQTensor, DirectionsAreEigenvectors)
{
    const double t[] = {10, 20, 30, 5, 4, 3};
    const double A[9] = {10, 5, 3, 5, 20, 4, 3, 4, 30};
    double values[3];
    WQVector dirs[3];
    WQPrincipalValues3D(t, values, dirs);
    EXPECT_GT(values[0], values[1]);
    EXPECT_GT(values[1], values[2]);
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(dirs[k].L2Norm(), 1.0, 1e-12);
        const WQVector& v = dirs[k];
        const WQVector av(A[0] * v.x + A[1] * v.y + A[2] * v.z, A[3] * v.x + A[4] * v.y + A[5] * v.z,
                          A[6] * v.x + A[7] * v.y + A[8] * v.z);
        EXPECT_NEAR(av.x, values[k] * v.x, 1e-5);
        EXPECT_NEAR(av.y, values[k] * v.y, 1e-5);
        EXPECT_NEAR(av.z, values[k] * v.z, 1e-5);
    }
    EXPECT_NEAR(dirs[0] * dirs[1], 0.0, 1e-6);
}

TEST(WQTensor, UndefinedAndZeroTensors)
{
    const double undefinedSolid[] = {1, 2, kUndefined, 0, 0, 0};
    // The product overflows to infinity, which has to count as undefined just as kUndefined does.
    const double undefinedPlane[] = {1, 2, 2 * 1e308};
    double values[3];
    WQVector dirs[3];
    EXPECT_EQ(WQVonMises(undefinedSolid, 6), kUndefined);
    EXPECT_EQ(WQVonMises(undefinedPlane, 3), kUndefined);
    EXPECT_EQ(WQComputePrincipalValues(undefinedSolid, 6, 2, values, dirs), kUndefined);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(values[i], kUndefined);
        EXPECT_EQ(dirs[i], WQ_UNDEFINED_VECTOR);
    }

    // Components this small are taken as zero, so the results are exact zeros instead of scaled
    // rounding noise.
    const double zero[] = {1e-61, 0, -1e-61, 0, 0, 0};
    EXPECT_EQ(WQComputePrincipalValues(zero, 6, 1, values, dirs), 0.0);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(values[i], 0.0);
        EXPECT_EQ(dirs[i], WQ_ZERO_VECTOR);
    }
}

TEST(WQTensor, VonMises)
{
    // Half the squared differences (100 + 100 + 400) / 2 = 300 plus three times the squared shears
    // 3 * (25 + 16 + 9) = 150 gives 450 under the root.
    const double solid[] = {10, 20, 30, 5, 4, 3};
    EXPECT_NEAR(WQVonMises(solid, 6), std::sqrt(450.0), 1e-12);
    const double uniaxial[] = {7, 0, 0};
    EXPECT_DOUBLE_EQ(WQVonMises(uniaxial, 3), 7.0);
    // Pure shear gives sqrt(3 * 2 * 2), which is 2 * sqrt(3).
    const double shear[] = {0, 0, 2};
    EXPECT_DOUBLE_EQ(WQVonMises(shear, 3), 2.0 * std::sqrt(3.0));
}

TEST(WQTensor, Assertions)
{
    const double t[] = {1, 2, 3, 4, 5, 6};
    // Index 2 exists for a solid tensor but not for a plane one, which has only 0 and 1.
    ExpectAssert([&] { WQPrincipalValue(t, 3, 2); }, "(iPrinc >= 0) && (iPrinc < ((iDim == 6) ? 3 : 2))");
    ExpectAssert([&] { WQPrincipalValue(t, 6, -1); }, "(iPrinc >= 0) && (iPrinc < ((iDim == 6) ? 3 : 2))");
    ExpectAssert([&] { WQPrincipalValue(t, 4, 0); }, "(iDim == 3) || (iDim == 6)");
    ExpectAssert([&] { WQPrincipalValue(nullptr, 6, 0); }, "pfData");
    ExpectAssert([&] { WQVonMises(t, 2); }, "(iDim == 3) || (iDim == 6)");
    ExpectAssert([&] { WQVonMises(nullptr, 3); }, "pfData");
}

TEST(WQTensor, SmallSolvers)
{
    double r1 = -1, r2 = -1;
    // x*x + 1 has no real root; both outputs are then set to 0 and do not keep their -1.
    WQSolveQuadratic(1, 0, 1, &r1, &r2);
    EXPECT_EQ(r1, 0.0);
    EXPECT_EQ(r2, 0.0);
    WQSolveQuadratic(1, -3, 2, &r1, &r2);
    EXPECT_EQ(r1, 2.0);
    EXPECT_EQ(r2, 1.0);
    WQSolveQuadratic(-1, 3, -2, &r1, &r2);  // larger root first also for a < 0
    EXPECT_EQ(r1, 2.0);
    EXPECT_EQ(r2, 1.0);
    r1 = 7;
    // With one output missing the other is not written either, so r1 keeps its 7.
    WQSolveQuadratic(1, -3, 2, &r1, nullptr);
    EXPECT_EQ(r1, 7.0);

    double l1 = 0, l2 = 0;
    WQVector v1(9, 9, 9), v2(9, 9, 9);
    // The matrix with 2 on the diagonal and 1 beside it has the values 2 + 1 and 2 - 1, with
    // directions along the two diagonals of the plane.
    WQEigen2x2(2, 1, 1, 2, &l1, &l2, &v1, &v2);
    EXPECT_DOUBLE_EQ(l1, 3.0);
    EXPECT_DOUBLE_EQ(l2, 1.0);
    ExpectDirection(v1, WQVector(std::sqrt(0.5), std::sqrt(0.5), 0), 1e-12);
    ExpectDirection(v2, WQVector(-std::sqrt(0.5), std::sqrt(0.5), 0), 1e-12);
    v1.Set(9, 9, 9);
    WQEigen2x2(2, 1, 1, 2, &l1, &l2, &v1, nullptr);
    EXPECT_EQ(v1, WQVector(9, 9, 9));

    const double B[9] = {1, 2, 3, 0, 4, 5, 1, 0, 6};
    double C[9];
    // Cofactors are stored row by row without transposing: C[1] is -(0*6 - 5*1) = 5 and C[3] is
    // -(2*6 - 3*0) = -12. A transposed result would swap these two.
    WQCofactorMatrix3(B, C);
    const double expected[9] = {24, 5, -4, -12, 3, 2, -2, -5, 4};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(C[i], expected[i]) << i;
    double copy[9];
    WQCopyMatrix3(B, copy);
    EXPECT_EQ(copy[7], 0.0);
    EXPECT_EQ(copy[8], 6.0);

    // Every cofactor vanishes for a zero matrix: no vector, and the output stays untouched.
    const double zero[9] = {};
    double vec[3] = {5, 5, 5};
    EXPECT_FALSE(WQEigenVector3(zero, 0.0, vec));
    EXPECT_EQ(vec[0], 5.0);
    const double diag[9] = {1, 0, 0, 0, 2, 0, 0, 0, 3};
    // Subtracting 2 leaves -1, 0, 1 on the diagonal, so the middle cofactor is the only one that
    // does not vanish and the y axis results. The sign is checked here too, unlike in
    // ExpectDirection.
    EXPECT_TRUE(WQEigenVector3(diag, 2.0, vec));
    EXPECT_EQ(vec[1], 1.0);
    EXPECT_EQ(vec[0], 0.0);
    EXPECT_EQ(vec[2], 0.0);
}
