/*
 * Checks a symmetric tensor of six doubles, its principal values and vectors, its von Mises value
 * and its arithmetic, along with the variant that works on a caller's array. The first tests
 * compare results with tensors whose answers can be worked out by hand or from the eigenvector
 * equation. The later ones deal with cached results: a principal value stays as computed until
 * some call marks it stale, so the order of reads and writes is what those tests examine. The
 * parameterised fixture at the end repeats the null pointer checks in both assert modes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "tovAssertManager.h"
#include "tovSymmetricTensor.h"
#include "tovVectors.h"

namespace {

using tov::SharedMemorySymmetricTensor;
using tov::SymmetricTensor;
using tov::Vec3d;

// The marker for an undefined component, compared exactly since no arithmetic is expected to touch
// it.
const double UNDEF = tov::Globals::UNDEFINED_DOUBLE;

// The tolerance is absolute and applies to each component separately.
void expectNear(const Vec3d& expected, const Vec3d& actual, double tol = 1e-12)
{
    EXPECT_NEAR(expected.x(), actual.x(), tol);
    EXPECT_NEAR(expected.y(), actual.y(), tol);
    EXPECT_NEAR(expected.z(), actual.z(), tol);
}

// Pins the storage order as well as the values. Exact comparison works because the tests pass
// small whole numbers and simple fractions that doubles hold exactly.
void expectComponents(const SymmetricTensor& t, double xx, double yy, double zz, double xy, double yz, double zx)
{
    const double* d = t.rawPointer();
    EXPECT_EQ(xx, d[0]);
    EXPECT_EQ(yy, d[1]);
    EXPECT_EQ(zz, d[2]);
    EXPECT_EQ(xy, d[3]);
    EXPECT_EQ(yz, d[4]);
    EXPECT_EQ(zx, d[5]);
}

TEST(SymmetricTensorTest, ZeroAndIdentity)
{
    const SymmetricTensor zero;
    EXPECT_EQ(0.0, zero.trace());
    EXPECT_EQ(0.0, zero.vonMises());
    EXPECT_EQ(0.0, zero.firstPrincipalValue());
    EXPECT_EQ(0.0, zero.secondPrincipalValue());
    EXPECT_EQ(0.0, zero.thirdPrincipalValue());
    // A principal vector is as long as the size of its value, so a value of 0 leaves the zero
    // vector.
    EXPECT_EQ(Vec3d(0, 0, 0), zero.firstPrincipalVector());
    EXPECT_EQ(Vec3d(0, 0, 0), zero.thirdPrincipalVector());

    // Every value is repeated, so no direction is determined.
    const SymmetricTensor id = SymmetricTensor::identity();
    EXPECT_EQ(1.0, id.firstPrincipalValue());
    EXPECT_EQ(1.0, id.secondPrincipalValue());
    EXPECT_EQ(1.0, id.thirdPrincipalValue());
    EXPECT_EQ(Vec3d(0, 0, 0), id.firstPrincipalVector());
    EXPECT_EQ(Vec3d(0, 0, 0), id.secondPrincipalVector());
    EXPECT_EQ(Vec3d(0, 0, 0), id.thirdPrincipalVector());

    // Below the zero threshold everything stays 0.
    const SymmetricTensor tiny(0, 0, 0, 0, 0, 1e-61);
    // A lone shear of 1e-61 would in theory give principal values of plus and minus 1e-61, but the
    // result is exactly 0.
    EXPECT_EQ(0.0, tiny.firstPrincipalValue());
    EXPECT_EQ(0.0, tiny.thirdPrincipalValue());
}

TEST(SymmetricTensorTest, PrincipalValuesAndVectors)
{
    struct Case
    {
        const char* what;
        SymmetricTensor t;
        double values[3];
        Vec3d vectors[3];
    };
    // Component of a unit vector along the diagonal of the xy plane: (h, h, 0) has length 1, the
    // size of the shear values below.
    const double h = std::sqrt(0.5);
    // Values normally run from largest to smallest, each with a vector along its axis: for the
    // diagonal 3, 1, 2 these are 3 along x, 2 along z and 1 along y. The plane case departs from
    // this, giving 3, -2, 0 although 0 is larger than -2.
    const Case cases[] = {
        {"diagonal", SymmetricTensor(3, 1, 2, 0, 0, 0), {3, 2, 1}, {Vec3d(3, 0, 0), Vec3d(0, 0, 2), Vec3d(0, 1, 0)}},
        {"diagonal, negative", SymmetricTensor(2, -1, 5, 0, 0, 0), {5, 2, -1}, {Vec3d(0, 0, 5), Vec3d(2, 0, 0), Vec3d(0, 1, 0)}},
        // Plane cases: the zero value of z goes last, not in the middle.
        {"plane", SymmetricTensor(-2, 3, 0, 0, 0, 0), {3, -2, 0}, {Vec3d(0, 3, 0), Vec3d(-2, 0, 0), Vec3d(0, 0, 0)}},
        {"pure shear", SymmetricTensor(0, 0, 0, 1, 0, 0), {1, -1, 0}, {Vec3d(h, h, 0), Vec3d(-h, h, 0), Vec3d(0, 0, 0)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.values[0], c.t.firstPrincipalValue(), 1e-12);
        EXPECT_NEAR(c.values[1], c.t.secondPrincipalValue(), 1e-12);
        EXPECT_NEAR(c.values[2], c.t.thirdPrincipalValue(), 1e-12);

        // A vector and its opposite are the same direction; the sign follows the value.
        const Vec3d got[3] = {c.t.firstPrincipalVector(), c.t.secondPrincipalVector(), c.t.thirdPrincipalVector()};
        for (int k = 0; k < 3; ++k)
        {
            const Vec3d& e = c.vectors[k];
            const Vec3d flipped = got[k] * -1.0;
            // Either orientation passes, provided the length agrees as well.
            const bool sameWay = (got[k] - e).length() < 1e-12 || (flipped - e).length() < 1e-12;
            EXPECT_TRUE(sameWay) << "vector " << k << ": " << got[k].x() << " " << got[k].y() << " " << got[k].z();
        }
    }

    // The plane case's zero is exact, and so is its vector.
    const SymmetricTensor plane(-2, 3, 0, 0, 0, 0);
    EXPECT_EQ(0.0, plane.thirdPrincipalValue());
    EXPECT_EQ(Vec3d(0, 0, 0), plane.thirdPrincipalVector());
    expectNear(Vec3d(0, 3, 0), plane.firstPrincipalVector());
    // Here the sign is pinned too: the direction (1, 0, 0) times its value -2 gives (-2, 0, 0).
    expectNear(Vec3d(-2, 0, 0), plane.secondPrincipalVector());
    expectNear(Vec3d(3, 0, 0), SymmetricTensor(3, 1, 2, 0, 0, 0).firstPrincipalVector());
}

TEST(SymmetricTensorTest, PrincipalVectorsAreEigenvectors)
{
    // All six components are nonzero, so the axes no longer coincide with x, y and z and the
    // result has to satisfy the general equations.
    const SymmetricTensor t(4, -2, 1, 0.5, -1.5, 2);
    const double values[3] = {t.firstPrincipalValue(), t.secondPrincipalValue(), t.thirdPrincipalValue()};
    const Vec3d vectors[3] = {t.firstPrincipalVector(), t.secondPrincipalVector(), t.thirdPrincipalVector()};
    EXPECT_GT(values[0], values[1]);
    EXPECT_GT(values[1], values[2]);
    // The sum of the principal values equals the trace, 4 - 2 + 1 = 3 here.
    EXPECT_NEAR(t.trace(), values[0] + values[1] + values[2], 1e-12);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(std::fabs(values[k]), vectors[k].length(), 1e-12);
        // The defining property of an eigenvector, T v = value * v. The tolerance is wider because
        // both sides multiply the rounding error of the vector.
        expectNear(vectors[k] * values[k], t * vectors[k], 1e-11);
    }
}

TEST(SymmetricTensorTest, NearlyIsotropicTensorsHaveFinitePrincipalValues)
{
    // The deviator's invariant J rounds to a small negative value for these; its square root
    // used to make every principal value NaN.
    const SymmetricTensor cases[] = {
        SymmetricTensor(-1.7550137712831826, -1.7550137712831826, -1.7550137712831826, 0, 0, 0),
        SymmetricTensor(2.8933047822075717, 2.8933047822075713, 2.8933047822075713, 0, 0, -2.7234979806532653e-16),
        SymmetricTensor(3.9748591776884767, 3.9748591776884767, 3.9748591776884772, 3.0724503856458763e-17, 0, 0),
    };
    for (const SymmetricTensor& t : cases)
    {
        // With components this close to isotropic, all three principal values lie within rounding
        // of the mean. A NaN fails the checks below, since it is not within any tolerance.
        const double mean = t.trace() / 3.0;
        EXPECT_NEAR(mean, t.firstPrincipalValue(), 1e-12);
        EXPECT_NEAR(mean, t.secondPrincipalValue(), 1e-12);
        EXPECT_NEAR(mean, t.thirdPrincipalValue(), 1e-12);
    }
}

TEST(SymmetricTensorTest, UndefinedComponentMakesPrincipalsUndefined)
{
    // One undefined component is enough, even a shear beside five ordinary values.
    const SymmetricTensor t(1, 2, 3, 0, UNDEF, 0);
    EXPECT_EQ(UNDEF, t.firstPrincipalValue());
    EXPECT_EQ(UNDEF, t.secondPrincipalValue());
    EXPECT_EQ(UNDEF, t.thirdPrincipalValue());
    EXPECT_EQ(tov::UNDEFINED_VECTOR, t.firstPrincipalVector());
    EXPECT_EQ(tov::UNDEFINED_VECTOR, t.thirdPrincipalVector());
}

TEST(SymmetricTensorTest, VonMisesTraceAndDeviator)
{
    EXPECT_EQ(1.0, SymmetricTensor(1, 0, 0, 0, 0, 0).vonMises());
    // For pure shear the von Mises value is the square root of 3 times the shear, while equal
    // normal components give 0.
    EXPECT_DOUBLE_EQ(std::sqrt(3.0), SymmetricTensor(0, 0, 0, 1, 0, 0).vonMises());
    EXPECT_EQ(0.0, SymmetricTensor(7, 7, 7, 0, 0, 0).vonMises());

    const SymmetricTensor t(3, 1, 2, 4, 5, 6);
    EXPECT_EQ(6.0, t.trace());
    // A third of the trace, 6 / 3 = 2, comes off each diagonal component, and the shears stay as
    // they are.
    expectComponents(t.deviator(), 1, -1, 0, 4, 5, 6);
}

TEST(SymmetricTensorTest, ComparisonAndArithmetic)
{
    const SymmetricTensor a(1, 2, 3, 4, 5, 6);
    EXPECT_TRUE(a == SymmetricTensor(1, 2, 3, 4, 5, 6));
    EXPECT_TRUE(a != SymmetricTensor(1, 2, 3, 4, 5, 7));  // zx only
    EXPECT_FALSE(a != SymmetricTensor(1, 2, 3, 4, 5, 6));

    const SymmetricTensor b(6, 5, 4, 3, 2, 1);
    expectComponents(a + b, 7, 7, 7, 7, 7, 7);
    expectComponents(a - b, -5, -3, -1, 1, 3, 5);
    expectComponents(a * 2.0, 2, 4, 6, 8, 10, 12);
    expectComponents(a / 2.0, 0.5, 1, 1.5, 2, 2.5, 3);

    // The steps build on each other: a + b gives sevens, taking a away leaves b, and doubling then
    // dividing by 4 leaves half of b.
    SymmetricTensor c(a);
    c += b;
    expectComponents(c, 7, 7, 7, 7, 7, 7);
    c -= a;
    expectComponents(c, 6, 5, 4, 3, 2, 1);
    c *= 2.0;
    expectComponents(c, 12, 10, 8, 6, 4, 2);
    c /= 4.0;
    expectComponents(c, 3, 2.5, 2, 1.5, 1, 0.5);

    // (xx x + xy y + zx z, xy x + yy y + yz z, zx x + yz y + zz z)
    EXPECT_EQ(Vec3d(1 + 8 + 18, 4 + 4 + 15, 6 + 10 + 9), a * Vec3d(1, 2, 3));
}

TEST(SymmetricTensorTest, DivisionByZeroIsRefused)
{
    SymmetricTensor t(1, 2, 3, 4, 5, 6);
    EXPECT_RVK_ASSERT_STATEMENT(t / 0.0, "scalar != 0.0");
    // Negative zero compares equal to zero, so it is refused too. The components checked
    // afterwards show that the refusal comes before any write.
    EXPECT_RVK_ASSERT_STATEMENT(t /= -0.0, "scalar != 0.0");
    expectComponents(t, 1, 2, 3, 4, 5, 6);
}

TEST(SymmetricTensorTest, ComponentAccessMarksCachesStale)
{
    SymmetricTensor t(1, 0, 0, 0, 0, 0);
    // These reads fill the caches; without them the later reads could not tell a stale result from
    // a fresh one.
    EXPECT_EQ(1.0, t.firstPrincipalValue());
    EXPECT_EQ(1.0, t.vonMises());

    t.xx() = 5;
    EXPECT_NEAR(5.0, t.firstPrincipalValue(), 1e-12);
    EXPECT_EQ(5.0, t.vonMises());

    // Staleness is marked when the reference is handed out, not when it is written.
    double& yy = t.yy();
    // This read refills the cache that yy() had just marked stale. The write through the kept
    // reference then goes unseen, and the next read still gives 5 although yy is 9.
    EXPECT_NEAR(5.0, t.firstPrincipalValue(), 1e-12);
    yy = 9;
    EXPECT_NEAR(5.0, t.firstPrincipalValue(), 1e-12);
    // Setting all components marks the caches stale again, so the result is 2.
    t.set(2, 0, 0, 0, 0, 0);
    EXPECT_NEAR(2.0, t.firstPrincipalValue(), 1e-12);
}

TEST(SymmetricTensorTest, SharedMemoryTensor)
{
    double memory[6] = {1, 0, 0, 0, 0, 0};
    // The tensor works directly on the array, which must hold six doubles and outlive it.
    SharedMemorySymmetricTensor shared(memory);
    EXPECT_EQ(memory, shared.rawPointer());
    EXPECT_EQ(1.0, shared.firstPrincipalValue());

    // The caller's rewrite goes unnoticed until something marks the caches stale.
    memory[0] = 5;
    EXPECT_EQ(1.0, shared.firstPrincipalValue());
    // Passing the pointer already in use does not mark the caches stale, so the old value 1
    // remains.
    shared.setSharedData(memory);
    EXPECT_EQ(1.0, shared.firstPrincipalValue());

    // Assignment copies the caches as they are.
    SymmetricTensor copy;
    copy = shared;
    // The copy holds xx = 5 but still reports the cached 1 it took over.
    EXPECT_EQ(1.0, copy.firstPrincipalValue());
    expectComponents(copy, 5, 0, 0, 0, 0, 0);

    // Merely reading through the non-const accessor marks the caches stale, which is why the next
    // line sees 5.
    EXPECT_EQ(5.0, shared.xx());
    EXPECT_NEAR(5.0, shared.firstPrincipalValue(), 1e-12);

    double other[6] = {0, 0, 0, 0, 0, 3};
    // A different pointer does mark them stale. With only zx = 3 the values are 3, -3 and 0.
    shared.setSharedData(other);
    EXPECT_EQ(other, shared.rawPointer());
    EXPECT_NEAR(3.0, shared.firstPrincipalValue(), 1e-12);

    // Assigning to a shared tensor writes into the caller's memory.
    shared = SymmetricTensor(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(6.0, other[5]);
    EXPECT_EQ(1.0, other[0]);
    // The first array is no longer attached, so the assignment does not reach it.
    EXPECT_EQ(5.0, memory[0]);

    // A copy views the same memory, and nothing frees it.
    {
        SharedMemorySymmetricTensor view(shared);
        EXPECT_EQ(other, view.rawPointer());
        // Each object keeps its own pointer: redirecting the view leaves the original on its
        // array.
        view.setSharedData(memory);
        EXPECT_EQ(memory, view.rawPointer());
    }
    EXPECT_EQ(other, shared.rawPointer());
}

// The parameter decides whether parameter asserts throw. The setting is static and outlasts a
// test, so TearDown puts it to false for the tests that follow.
class SharedMemoryNullTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { tov::AssertManager::setParamAssertThrowsException(GetParam()); }
    void TearDown() override { tov::AssertManager::setParamAssertThrowsException(false); }
};

TEST_P(SharedMemoryNullTest, NullMemoryIsRefused)
{
    const std::string made = failureText([] { SharedMemorySymmetricTensor t(nullptr); });
    EXPECT_NE(std::string::npos, made.find("sharedData cannot be NULL")) << made;

    double memory[6] = {1, 2, 3, 4, 5, 6};
    SharedMemorySymmetricTensor t(memory);
    const std::string reset = failureText([&t] { t.setSharedData(nullptr); });
    EXPECT_NE(std::string::npos, reset.find("sharedData cannot be NULL")) << reset;
    // A refused pointer must leave the previous array in place and usable.
    EXPECT_EQ(memory, t.rawPointer());
    EXPECT_EQ(1.0, t.xx());
}

// Bool() supplies false and true, so the test runs once in each mode.
INSTANTIATE_TEST_SUITE_P(BothAssertModes, SharedMemoryNullTest, ::testing::Bool());

}  // namespace
