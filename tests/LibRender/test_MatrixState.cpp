/*
 * Tests the matrix state that rendering reads: view, projection and an optional model matrix, with
 * the products, inverses and normal matrix derived from them. Inputs are double matrices and
 * results are float, so expected products are formed in float in the same order, while inverses
 * are compared with a tolerance. A version tick starts at 1 and goes up with each real change. The
 * tests also fix what happens for an empty viewport, degenerate projections and singular model
 * matrices.
 */
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "rvkMatrixState.h"

using namespace rvk;

namespace {

// The symmetric perspective matrix of a vertical field of view.
Mat4d perspective(double fovYDeg, double aspect, double n, double f)
{
    // Half the field of view in radians: 40 degrees gives 20, whose cotangent 2.7474775 becomes
    // element (1,1). The matrix maps z = -n to -1 and z = -f to 1 after the divide by w, so n and
    // f must differ.
    const double h = fovYDeg * 3.141592653589793 / 360.0;
    const double cot = std::cos(h) / std::sin(h);
    return Mat4d(cot / aspect, 0, 0, 0,
                 0, cot, 0, 0,
                 0, 0, -(f + n) / (f - n), -(2 * n * f) / (f - n),
                 0, 0, -1, 0);
}

Mat4d orthographic(double height, double aspect, double n, double f)
{
    // height is the full height of the view, not half of it: a height of 10 gives 2 / 10 = 0.2 at
    // (1,1).
    const double w = height * aspect;
    return Mat4d(2 / w, 0, 0, 0, 0, 2 / height, 0, 0, 0, 0, -2 / (f - n), -(f + n) / (f - n), 0, 0, 0, 1);
}

// Non-symmetric, so that a transposed or reversed product shows.
const Mat4d VIEW = Mat4d::fromTranslation(Vec3d(0.5, -1, -7)) * Mat4d::fromRotation(Vec3d(1, 2, 3), 0.4);
// The unequal scale factors make the inverse transpose differ from the matrix itself, so mixing
// the two up shows in the normal matrix.
const Mat4d MODEL = Mat4d::fromTranslation(Vec3d(2, 3, -1)) * Mat4d::fromScaling(Vec3d(2, 1, 0.5));

// Within a relative tolerance (absolute below 1).
void expectNear(const Mat4f& expected, const Mat4f& actual, float tolerance)
{
    for (int i = 0; i < 16; ++i)
    {
        const float e = expected.ptr()[i];
        // An expected element of 50 with tolerance 1e-6 may be off by 5e-5, one of 0.5 by 1e-6.
        EXPECT_NEAR(e, actual.ptr()[i], tolerance * std::max(1.0f, std::fabs(e))) << "element " << i;
    }
}

}  // namespace

TEST(MatrixState, PixelHeightAtUnitDistance)
{
    struct Case
    {
        const char* what;
        Mat4d projection;
        unsigned int height;
        // The result is 1 / s with s = (1,1) * height / 2. The orthographic row gives 0.2 * 250 =
        // 50 and so 0.02, which is 10 units over 500 pixels. Where s would be zero, negative or
        // undefined, the result is 0.
        float expected;
    };
    const Case cases[] = {
        // (1,1) = 2.7474775 as float, s = 824.24329.
        {"perspective 40 degrees, 600 high", perspective(40, 800.0 / 600.0, 0.05, 10000), 600, 0.0012132340f},
        {"orthographic 10 high, 500 high", orthographic(10, 1, 0.05, 10000), 500, 0.02f},
        {"empty viewport", perspective(40, 1, 0.05, 10000), 0, 0.0f},
        {"probe maps below the axis", Mat4d::fromScaling(Vec3d(1, -1, 1)), 100, 0.0f},
        {"probe at w = 0", Mat4d::ZERO, 100, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The view matrix is far from identity, yet the expected values depend on projection and
        // viewport height alone.
        const MatrixState state(Vector2<int>(3, 4), Vector2<unsigned int>(800, c.height), c.projection, VIEW);
        EXPECT_FLOAT_EQ(c.expected, state.pixelHeightAtUnitDistance()) << c.what;
        EXPECT_EQ(1u, state.versionTick()) << c.what;
    }

    // All four viewport numbers differ, so swapped components would show.
    const MatrixState state(Vector2<int>(3, 4), Vector2<unsigned int>(800, 600), perspective(40, 800.0 / 600.0, 0.05, 10000), VIEW);
    EXPECT_EQ(2.7474775f, state.projectionMatrix().rowCol(1, 1));
    EXPECT_EQ(3, state.viewportPosition().x());
    EXPECT_EQ(4, state.viewportPosition().y());
    EXPECT_EQ(800u, state.viewportSize().x());
    EXPECT_EQ(600u, state.viewportSize().y());
}

TEST(MatrixState, DerivedMatricesWithAndWithoutModelMatrix)
{
    const Mat4d projection = perspective(30, 1.5, 0.1, 100);
    MatrixState state(Vector2<int>(0, 0), Vector2<unsigned int>(300, 200), projection, VIEW);
    // Float copies for the exact comparisons below. Float products depend on grouping, so (p * v)
    // * m has to be written in the order the state uses.
    const Mat4f p(projection), v(VIEW), m(MODEL);

    EXPECT_EQ(v, state.viewMatrix());
    EXPECT_EQ(p, state.projectionMatrix());
    // Without a model matrix the state reports identity for it and for both of its inverses, and
    // model-view is simply the view.
    EXPECT_EQ(Mat4f::IDENTITY, state.modelMatrix());
    EXPECT_EQ(Mat4f::IDENTITY, state.modelMatrixInverse());
    EXPECT_EQ(Mat4f::IDENTITY, state.modelMatrixInverseTranspose());
    EXPECT_EQ(v, state.modelViewMatrix());
    EXPECT_EQ(p * v, state.modelViewProjectionMatrix());
    expectNear(Mat4f(VIEW.getInverted()), state.viewMatrixInverse(), 1e-6f);

    // Clearing a model matrix that was not set changes nothing, so the tick stays at 1.
    state.clearModelMatrix();
    EXPECT_EQ(1u, state.versionTick());

    state.setModelMatrix(MODEL);
    EXPECT_EQ(2u, state.versionTick());
    EXPECT_EQ(m, state.modelMatrix());
    EXPECT_EQ(v * m, state.modelViewMatrix());
    EXPECT_EQ((p * v) * m, state.modelViewProjectionMatrix());
    expectNear(Mat4f(MODEL.getInverted()), state.modelMatrixInverse(), 1e-6f);
    expectNear(Mat4f(MODEL.getInverted().getTransposed()), state.modelMatrixInverseTranspose(), 1e-6f);
    expectNear(Mat4f((VIEW * MODEL).getInverted()), state.modelViewMatrixInverse(), 1e-6f);
    // The product of three matrices gathers more rounding error, hence the wider tolerance.
    expectNear(Mat4f((projection * VIEW * MODEL).getInverted()), state.modelViewProjectionMatrixInverse(), 1e-5f);

    // The normal matrix is the inverse transpose of the model-view block: scaling x by 2
    // halves the x row of the normal transform.
    const Mat3f normal = state.normalMatrix();
    // The bottom row of view times model is (0, 0, 0, 1), so the upper 3x3 part of the full
    // inverse transpose equals the inverse transpose of the 3x3 block.
    const Mat4d expected = (VIEW * MODEL).getInverted().getTransposed();
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(expected.rowCol(r, c), normal.rowCol(r, c), 1e-6) << r << "," << c;
    }

    // This time there is a model matrix to drop, so the tick moves from 2 to 3.
    state.clearModelMatrix();
    EXPECT_EQ(3u, state.versionTick());
    EXPECT_EQ(v, state.modelViewMatrix());

    // The view setter keeps projection × view current; the pixel height stays as constructed.
    const float pixelHeight = state.pixelHeightAtUnitDistance();
    state.setViewMatrix(Mat4d::fromTranslation(Vec3d(0, 0, -3)));
    EXPECT_EQ(4u, state.versionTick());
    EXPECT_EQ(p * Mat4f::fromTranslation(Vec3f(0, 0, -3)), state.modelViewProjectionMatrix());
    EXPECT_EQ(pixelHeight, state.pixelHeightAtUnitDistance());
}

TEST(MatrixState, SingularMatrices)
{
    MatrixState state(Vector2<int>(0, 0), Vector2<unsigned int>(10, 10), Mat4d(), Mat4d());
    // Scaling y by 0 makes the determinant 0, so no inverse exists. The state then returns zero
    // matrices instead of infinities or NaN.
    const Mat4d flat = Mat4d::fromScaling(Vec3d(1, 0, 2));
    state.setModelMatrix(flat);
    EXPECT_TRUE(state.modelMatrixInverse().isZero());
    EXPECT_TRUE(state.modelMatrixInverseTranspose().isZero());
    EXPECT_TRUE(state.modelViewMatrixInverse().isZero());
    // The block stays uninverted, only transposed.
    EXPECT_EQ(Mat3f(1, 0, 0, 0, 0, 0, 0, 0, 2), state.normalMatrix());

    // The diagonal block above equals its own transpose and cannot show the transposition. Here
    // the rotation leaves sin(0.5) at (1,0) and 0 at (0,1), so the two differ.
    state.setModelMatrix(Mat4d::fromTranslation(Vec3d(1, 2, 3)) * Mat4d::fromRotation(Vec3d(0, 0, 1), 0.5) *
                         Mat4d::fromScaling(Vec3d(1, 0, 1)));
    const Mat3f block = state.modelViewMatrix().toMatrix3();
    Mat3f transposed = block;
    transposed.transpose();
    // Transposing moves elements without arithmetic, so exact equality is right here.
    EXPECT_EQ(transposed, state.normalMatrix());
}
