/*
 * Checks that matrices built from elements in row order are stored by columns, and that inversion,
 * transposition, products and precision changes keep to that layout. Small integer elements let
 * most results be compared exactly.
 */
#include <gtest/gtest.h>

#include "rvkMatrix4.h"

using namespace rvk;

TEST(Matrix3, RowOrderConstructionInverseAndTranspose)
{
    const Mat3f m(2, 1, 0, 0, 3, 1, 1, 0, 4);
    EXPECT_EQ(1.0f, m.ptr()[3]);  // (0, 1), stored by columns
    EXPECT_EQ(1.0f, m.rowCol(2, 0));

    Mat3f inv = m;
    ASSERT_TRUE(inv.invert());
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            float sum = 0;
            // Sums up element (r, c) of m * inv, which has to be the identity.
            for (int k = 0; k < 3; ++k) sum += m.rowCol(r, k) * inv.rowCol(k, c);
            EXPECT_NEAR(r == c ? 1.0f : 0.0f, sum, 1e-6f) << r << "," << c;
        }
    }

    Mat3f t = m;
    t.transpose();
    EXPECT_EQ(Mat3f(2, 0, 1, 1, 3, 0, 0, 1, 4), t);

    // The second row is twice the first, so the determinant is 0; invert() refuses and leaves the
    // elements alone.
    Mat3f singular(1, 2, 3, 2, 4, 6, 0, 1, 0);
    const Mat3f before = singular;
    EXPECT_FALSE(singular.invert());
    EXPECT_EQ(before, singular);
}

TEST(Matrix4, PrecisionConversionTransposeBlockAndVectorProduct)
{
    const Mat4d d(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0.1);
    const Mat4f f(d);
    EXPECT_EQ(0.1f, f.rowCol(3, 3));
    EXPECT_EQ(2.0f, f.rowCol(0, 1));
    Mat4f g;
    g.set(d);
    EXPECT_EQ(f, g);

    EXPECT_EQ(Mat4d(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 0.1), d.getTransposed());
    EXPECT_EQ(Mat3d(1, 2, 3, 5, 6, 7, 9, 10, 11), d.toMatrix3());

    const Vec4d r = d * Vec4d(1, 0, -1, 2);
    EXPECT_EQ(1 - 3 + 8, r.x());
    EXPECT_EQ(5 - 7 + 16, r.y());
    EXPECT_EQ(9 - 11 + 24, r.z());
    EXPECT_EQ(13 - 15 + 0.2, r.w());
}

TEST(Matrix4, FloatInverseIsComputedInDouble)
{
    // Float cofactors of this matrix cancel to a wrong determinant; the double ones do not.
    const Mat4d d(1e4, 1, 0, 0, 1, 1e-4 + 1e-8, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const Mat4f f(d);
    bool ok = false;
    const Mat4f inv = f.getInverted(&ok);
    ASSERT_TRUE(ok);
    // Starts from the float elements widened again, not from d, so both inverses have the same
    // input and the results must match after narrowing.
    const Mat4d expected = Mat4d(f).getInverted();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<float>(expected.ptr()[i]), inv.ptr()[i]) << i;
}
