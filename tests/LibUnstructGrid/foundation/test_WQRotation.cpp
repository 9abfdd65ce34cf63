/*
 * Checks the rotation, line distance, change-of-basis and inverse-distance interpolation functions
 * against hand-computed results. The tests share no state. Matrices are judged by what they do to
 * points and directions, through small helpers, not by their entries. Refused arguments are tested
 * in two ways: some calls must throw with a given condition text, others must leave the caller's
 * results as they were, which is why results are preset to values such as -1 or 9.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "WQOLinAlgebra.h"
#include "WQOLinAlgebraUtils.h"
#include "rvkArray.h"
#include "rvkVector3.h"

namespace {

const double kPi = 3.141592653589793;

// Passes only if fn throws a std::logic_error whose message names exactly this condition. The
// newline after the condition is part of the search, so "pM" does not match a longer expression
// that merely starts with pM. An exception of another type is not caught here and fails the test
// in gtest.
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

void ExpectNear(const WQVector& a, const WQVector& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Takes p by value, so shared constants such as WQ_ZERO_VECTOR can be passed and stay unchanged.
WQVector Point(const WQMatrix4& m, WQVector p)
{
    p.Transform(m);
    return p;
}

// Uses TransformVector where Point uses Transform, so the two can tell the rotation of a matrix
// from its translation.
WQVector Direction(const WQMatrix4& m, WQVector d)
{
    d.TransformVector(m);
    return d;
}

}  // namespace

TEST(WQRotation, RotateAboutAxesMatchesVectorRotations)
{
    const double a = 0.8;
    struct Case
    {
        const char* name;
        void (*rotate)(WQVector*, double, double);
        void (WQVector::*reference)(double);
    } cases[] = {
        {"X", &WQRotateAboutX, &WQVector::RotateX},
        {"Y", &WQRotateAboutY, &WQVector::RotateY},
        {"Z", &WQRotateAboutZ, &WQVector::RotateZ},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WQVector v(1, -2, 3), ref(1, -2, 3);
        // The free functions take the cosine and sine, the reference members take the angle
        // itself; both must turn the same way by 0.8 radians.
        c.rotate(&v, std::cos(a), std::sin(a));
        (ref.*c.reference)(a);
        ExpectNear(v, ref, 1e-15);
        c.rotate(nullptr, 1, 0);  // ignored
    }

    WQVector v = WQ_X_AXIS;
    // Cosine 0 and sine 1 make a quarter turn without rounding, hence the exact comparisons. The
    // three turns carry X to Y, Y to Z and Z back to X, which pins the positive direction about
    // each axis.
    WQRotateAboutZ(&v, 0, 1);
    EXPECT_EQ(v, WQ_Y_AXIS);
    WQRotateAboutX(&v, 0, 1);
    EXPECT_EQ(v, WQ_Z_AXIS);
    WQRotateAboutY(&v, 0, 1);
    EXPECT_EQ(v, WQ_X_AXIS);
}

TEST(WQRotation, DistancePointToLine)
{
    // The foot of the perpendicular may lie outside the two points.
    EXPECT_DOUBLE_EQ(WQDistancePointToLine(WQ_ZERO_VECTOR, WQ_X_AXIS, WQVector(5, 3, 4)), 5.0);
    // Relative to the X axis the point is off by 3 and 4, so the squared distance is 9 + 16 = 25.
    // The foot at x = 5 lies beyond the second point at x = 1.
    EXPECT_DOUBLE_EQ(WQDistancePointToLineSquared(WQ_ZERO_VECTOR, WQ_X_AXIS, WQVector(5, 3, 4)), 25.0);
    EXPECT_DOUBLE_EQ(WQDistancePointToLine(WQVector(1, 1, 1), WQVector(2, 2, 2), WQVector(-1, -1, -1)), 0.0);
    // A degenerate line is its point.
    EXPECT_DOUBLE_EQ(WQDistancePointToLine(WQVector(1, 2, 3), WQVector(1, 2, 3), WQVector(1, 2, 5)), 2.0);
}

TEST(WQRotation, ChangeOfBasis)
{
    WQMatrix4 m;
    const WQVector xy[2] = {WQ_X_AXIS, WQ_Y_AXIS};
    EXPECT_TRUE(WQComputeChangeOfBasis(xy, xy, nullptr, nullptr, &m));
    EXPECT_TRUE(m.IsIdentity());

    // X, Y onto Y, -X with the origin (1, 0, 0) carried to (0, 0, 0).
    const WQVector turned[2] = {WQ_Y_AXIS, WQ_NEG_X_AXIS};
    const WQVector orgOrigin(1, 0, 0), newOrigin(0, 0, 0);
    EXPECT_TRUE(WQComputeChangeOfBasis(xy, turned, &orgOrigin, &newOrigin, &m));
    ExpectNear(Point(m, orgOrigin), newOrigin, 1e-12);
    ExpectNear(Direction(m, WQ_X_AXIS), WQ_Y_AXIS, 1e-12);
    ExpectNear(Direction(m, WQ_Y_AXIS), WQ_NEG_X_AXIS, 1e-12);
    // Relative to the old origin the point is (0, 1, 0), which is Y; Y turns into -X and the new
    // origin adds nothing.
    ExpectNear(Point(m, WQVector(1, 1, 0)), WQVector(-1, 0, 0), 1e-12);

    // A general pair of orthonormal frames, with both rotation steps needed.
    WQVector a0(1, 2, 2), a1(2, 1, -2), b0(0, 0, 1), b1(1, 1, 0);
    // Before scaling, a0 and a1 both have length 3 and their dot product is 2 + 2 - 4 = 0; b0 and
    // b1 are perpendicular too. Normalizing therefore gives two orthonormal pairs.
    a0.Normalize();
    a1.Normalize();
    b1.Normalize();
    const WQVector org[2] = {a0, a1};
    const WQVector dst[2] = {b0, b1};
    const WQVector o1(3, -1, 2), o2(-4, 0.5, 7);
    EXPECT_TRUE(WQComputeChangeOfBasis(org, dst, &o1, &o2, &m));
    ExpectNear(Direction(m, a0), b0, 1e-6);
    ExpectNear(Direction(m, a1), b1, 1e-6);
    ExpectNear(Point(m, o1), o2, 1e-6);

    // Opposite first axes: the turn goes about the new second axis.
    const WQVector flipped[2] = {WQ_NEG_X_AXIS, WQ_Y_AXIS};
    EXPECT_TRUE(WQComputeChangeOfBasis(xy, flipped, nullptr, nullptr, &m));
    ExpectNear(Direction(m, WQ_X_AXIS), WQ_NEG_X_AXIS, 1e-6);
    ExpectNear(Direction(m, WQ_Y_AXIS), WQ_Y_AXIS, 1e-6);

    // Without both origins there is no translation.
    EXPECT_TRUE(WQComputeChangeOfBasis(xy, turned, &orgOrigin, nullptr, &m));
    // A tolerance of 0.0 demands an exact zero, so even a tiny translation would fail.
    ExpectNear(Point(m, WQ_ZERO_VECTOR), WQ_ZERO_VECTOR, 0.0);

    ExpectAssert([&] { WQComputeChangeOfBasis(nullptr, xy, nullptr, nullptr, &m); }, "pOrgB && pNewB");
    ExpectAssert([&] { WQComputeChangeOfBasis(xy, xy, nullptr, nullptr, nullptr); }, "pM");
}

TEST(WQRotation, InverseDistanceInterpolation)
{
    // Node 0 at distance 1 from the point, node 1 at distance 2, node 2 on the point.
    const WQVector nodes[] = {WQVector(1, 0, 0), WQVector(0, 2, 0), WQVector(0, 0, 0)};
    const double scalars[] = {10, 100, 7};
    const WQVector vectors[] = {WQVector(1, 0, 0), WQVector(0, 1, 0), WQVector(5, 5, 5)};
    const WQVector point(0, 0, 0);
    const int list[] = {0, 1};

    // Mode 1 weights by 1/d^2: distances 1 and 2 give 1 and 1/4, normalized 0.8 and 0.2, so the
    // scalar is 8 + 20 = 28. Mode 2 weights by 1/d^4: 1 and 1/16 give 16/17 and 1/17. Mode 0 must
    // give the same as mode 2.
    struct Case
    {
        int iWeightMode;
        double w0, w1;
    } cases[] = {{1, 0.8, 0.2}, {2, 16.0 / 17.0, 1.0 / 17.0}, {0, 16.0 / 17.0, 1.0 / 17.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.iWeightMode);
        double s = -1;
        WQVector v(9, 9, 9);
        WQInterpolateInverseDistance(nodes, list, 2, scalars, vectors, c.iWeightMode, &point, &s, &v);
        EXPECT_NEAR(s, 10 * c.w0 + 100 * c.w1, 1e-12);
        ExpectNear(v, WQVector(c.w0, c.w1, 0), 1e-12);
    }

    // A node on the point gives its own values, whatever the others.
    const int withHit[] = {0, 2, 1};
    double s = -1;
    WQVector v;
    // The node on the point stands in the middle of the list, so it must win over a node handled
    // before it and one that follows.
    WQInterpolateInverseDistance(nodes, withHit, 3, scalars, vectors, 1, &point, &s, &v);
    EXPECT_EQ(s, 7.0);
    EXPECT_EQ(v, WQVector(5, 5, 5));

    // Only the first 16 list entries count.
    std::vector<int> twenty(20, 0);
    for (int k = 16; k < 20; ++k)
        twenty[k] = 1;
    // If the last four entries counted, the result would be (16 * 10 + 4 * 0.25 * 100) / 17, about
    // 15.3, instead of 10.
    WQInterpolateInverseDistance(nodes, twenty.data(), 20, scalars, nullptr, 1, &point, &s, nullptr);
    EXPECT_DOUBLE_EQ(s, 10.0);

    // Missing inputs: nothing is written without nodes, list or point; a missing value
    // array leaves its result at zero.
    s = -1;
    v.Set(9, 9, 9);
    WQInterpolateInverseDistance(nullptr, list, 2, scalars, vectors, 1, &point, &s, &v);
    WQInterpolateInverseDistance(nodes, nullptr, 2, scalars, vectors, 1, &point, &s, &v);
    WQInterpolateInverseDistance(nodes, list, 2, scalars, vectors, 1, nullptr, &s, &v);
    EXPECT_EQ(s, -1.0);
    EXPECT_EQ(v, WQVector(9, 9, 9));
    WQInterpolateInverseDistance(nodes, list, 2, nullptr, vectors, 1, &point, &s, &v);
    EXPECT_EQ(s, 0.0);
    // A count of zero does write its results, unlike a missing list: v still held (0.8, 0.2, 0)
    // from the call before and must come back as zero.
    WQInterpolateInverseDistance(nodes, list, 0, scalars, vectors, 1, &point, &s, &v);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(v, WQ_ZERO_VECTOR);

    // Differences below 1e-18 per axis count as zero, so such a node is on the point.
    const WQVector near[] = {WQVector(1e-19, 0, 0), WQVector(1, 0, 0)};
    WQInterpolateInverseDistance(near, list, 2, scalars, nullptr, 1, &point, &s, nullptr);
    EXPECT_EQ(s, 10.0);
}

TEST(WQRotation, InverseDistanceInterpolationOverFrameworkArray)
{
    // This overload reads float nodes from an rvk::Array and takes unsigned indices. The positions
    // repeat nodes 0 and 1 of the pointer test, so 28 and (0.8, 0.2, 0) are expected again.
    const rvk::Vector3<float> pts[] = {rvk::Vector3<float>(1, 0, 0), rvk::Vector3<float>(0, 2, 0)};
    rvk::Array<rvk::Vector3<float>> nodes(pts, 2);
    const double scalars[] = {10, 100};
    const WQVector vectors[] = {WQVector(1, 0, 0), WQVector(0, 1, 0)};
    const unsigned int list[] = {0, 1};
    const WQVector point(0, 0, 0);
    double s = -1;
    WQVector v;
    WQInterpolateInverseDistance(nodes, list, 2, scalars, vectors, 1, &point, &s, &v);
    EXPECT_NEAR(s, 28.0, 1e-12);
    ExpectNear(v, WQVector(0.8, 0.2, 0), 1e-12);

    // Index 2 is one past the two nodes; the array knows its size and asserts.
    const unsigned int beyond[] = {0, 2};
    ExpectAssert([&] { WQInterpolateInverseDistance(nodes, beyond, 2, scalars, vectors, 1, &point, &s, &v); },
                 "index < m_size");
}
