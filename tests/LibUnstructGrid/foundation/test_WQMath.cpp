/*
 * Pins down the numeric helpers of WQOMath.h at the points where their results switch. Cases
 * mostly come in pairs just inside and just outside a limit, so a changed tolerance or cut-off
 * breaks one side of the pair. Several helpers take both float and double with different limits,
 * so the suffix on a literal decides which limit is being tested. The tests share only the NaN and
 * infinity constants and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "WQOMath.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const float kNaNf = std::numeric_limits<float>::quiet_NaN();
const float kInff = std::numeric_limits<float>::infinity();

struct FeqCase
{
    double a;
    double b;
    bool expected;
};

TEST(WQMath, FeqDoubleThresholds)
{
    // The relative tolerance lies between 1e-13 and 1e-11. Against an exact 0 no ratio helps, so
    // the other side is held to a limit between 1e-61 and 1e-59. The last row is the largest
    // double, where even adding the operands would overflow.
    const FeqCase cases[] = {
        {1.0, 1.0 + 1e-13, true},
        {1.0, 1.0 + 1e-11, false},
        {1.0 + 1e-13, 1.0, true},        // symmetric
        {0.0, 1e-61, true},               // zero against a value below the zero limit
        {0.0, 1e-59, false},
        {1e-59, 0.0, false},
        {0.0, 0.0, true},
        {0.0, -0.0, true},
        {-1.0, 1.0, false},               // opposite signs never match
        {-1.0, -1.0 - 1e-13, true},
        {1e-70, 2e-70, false},            // relative, not absolute: tiny values still compared
        {1e300, 1e300 * (1.0 + 1e-13), true},
        {1.7976931348623157e308, 1.7976931348623157e308, true},
    };
    for (const FeqCase& c : cases)
        EXPECT_EQ(WQFeq(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(WQMath, FeqFloatThresholds)
{
    struct Case
    {
        float a;
        float b;
        bool expected;
    };
    // Needs its own float struct, as operands widened to double would meet the much tighter double
    // tolerance. Here a relative difference of 5e-6 passes and 2e-5 fails.
    const Case cases[] = {
        {1.0f, 1.000005f, true},
        {1.0f, 1.00002f, false},
        {1.00002f, 1.0f, false},
        {0.0f, 1e-31f, true},
        {0.0f, 1e-29f, false},
        {-2.0f, 2.0f, false},
        {3.4028235e38f, 3.4028235e38f, true},  // the undefined marker equals itself
        {0.0f, 0.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WQFeq(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

// A ratio that is not a number must not count as equal: NaN matches nothing, and opposite
// infinities are different while equal ones are the same.
TEST(WQMath, FeqNeverMatchesNaNAndKeepsInfinitiesApart)
{
    EXPECT_FALSE(WQFeq(kNaN, kNaN));
    EXPECT_FALSE(WQFeq(1.0, kNaN));
    EXPECT_FALSE(WQFeq(kNaN, 1.0));
    EXPECT_FALSE(WQFeq(0.0, kNaN));
    EXPECT_FALSE(WQFeq(kNaN, 0.0));
    EXPECT_FALSE(WQFeq(kInf, -kInf));
    EXPECT_FALSE(WQFeq(kInf, 1e308));
    // Both inf / inf and inf - inf are NaN, so equal infinities cannot be recognised by such
    // arithmetic alone.
    EXPECT_TRUE(WQFeq(kInf, kInf));

    EXPECT_FALSE(WQFeq(kNaNf, kNaNf));
    EXPECT_FALSE(WQFeq(1.0f, kNaNf));
    EXPECT_FALSE(WQFeq(kNaNf, 0.0f));
    EXPECT_FALSE(WQFeq(kInff, -kInff));
    EXPECT_TRUE(WQFeq(kInff, kInff));
}

TEST(WQMath, IsZeroLimits)
{
    // The limit itself is excluded: 1e-60 is not zero, but 9e-61 is, with either sign. For float
    // the boundary sits at 1e-30.
    EXPECT_FALSE(WQIsZero(1e-60));
    EXPECT_TRUE(WQIsZero(-9e-61));
    EXPECT_TRUE(WQIsZero(0.0));
    EXPECT_FALSE(WQIsZero(1e-30f));
    EXPECT_TRUE(WQIsZero(-9e-31f));
    EXPECT_FALSE(WQIsZero(kNaN));
}

TEST(WQMath, OrderedFloatComparisonsTreatNearValuesAsEqual)
{
    // A gap of 5e-6 is within the float tolerance, so the strict forms answer false and the
    // inclusive ones true, even where the raw order disagrees: 1.000005 counts as <= 1.
    EXPECT_FALSE(WQFlt(1.0f, 1.000005f));
    EXPECT_TRUE(WQFle(1.000005f, 1.0f));
    EXPECT_FALSE(WQFgt(1.000005f, 1.0f));
    EXPECT_TRUE(WQFge(1.0f, 1.000005f));
    EXPECT_TRUE(WQFlt(1.0f, 1.1f));
    EXPECT_FALSE(WQFle(1.1f, 1.0f));
    EXPECT_TRUE(WQFgt(1.1f, 1.0f));
    EXPECT_FALSE(WQFge(1.0f, 1.1f));
}

TEST(WQMath, SignAndRound)
{
    EXPECT_EQ(WQSign(0.0), 1);
    EXPECT_EQ(WQSign(-0.5), -1);
    EXPECT_EQ(WQSign(0.0f), 1);
    // No zero limit applies to the sign: -1e-40f is far below 1e-30 and still gives -1.
    EXPECT_EQ(WQSign(-1e-40f), -1);

    EXPECT_EQ(WQRound(2.5), 3.0);
    // Ties go away from zero; floor(x + 0.5) would give -2 here.
    EXPECT_EQ(WQRound(-2.5), -3.0);
    EXPECT_EQ(WQRound(-2.4), -2.0);
    EXPECT_EQ(WQRound(2.4999), 2.0);
    EXPECT_EQ(WQRound(2.5f), 3.0f);
    EXPECT_EQ(WQRound(-2.5f), -3.0f);
}

TEST(WQMath, RoundDecimalsHalfAwayFromZero)
{
    // 2.125 is exact in binary, so scaling by 100 gives a true tie at 212.5, which becomes 213 and
    // then 2.13.
    EXPECT_DOUBLE_EQ(WQRoundDecimals(2.125, 2), 2.13);
    EXPECT_DOUBLE_EQ(WQRoundDecimals(-2.125, 2), -2.13);
    EXPECT_DOUBLE_EQ(WQRoundDecimals(2.124, 2), 2.12);
    EXPECT_DOUBLE_EQ(WQRoundDecimals(7.0, 0), 7.0);
    EXPECT_DOUBLE_EQ(WQRoundDecimals(-0.5, 0), -1.0);
    EXPECT_FLOAT_EQ(WQRoundDecimals(254.745f, 1), 254.7f);
    EXPECT_FLOAT_EQ(WQRoundDecimals(-2.125f, 2), -2.13f);
    // Far outside the integer range: stays a number instead of an undefined conversion.
    EXPECT_TRUE(std::isinf(WQRoundDecimals(1e300, 20)));
}

TEST(WQMath, RoundSignificant)
{
    EXPECT_DOUBLE_EQ(WQRoundSignificant(123456.0, 3), 123000.0);
    EXPECT_DOUBLE_EQ(WQRoundSignificant(0.0012345, 2), 0.0012);
    EXPECT_DOUBLE_EQ(WQRoundSignificant(-987.6, 2), -990.0);
    EXPECT_DOUBLE_EQ(WQRoundSignificant(1.0, 3), 1.0);
    EXPECT_EQ(WQRoundSignificant(1e-61, 3), 0.0);
    // Infinity would scale forever; it comes back unchanged.
    EXPECT_EQ(WQRoundSignificant(kInf, 3), kInf);
    EXPECT_EQ(WQRoundSignificant(-kInf, 3), -kInf);
}

TEST(WQMath, DivToInt)
{
    EXPECT_EQ(WQDivToInt(7.0f, 2.0f), 3);
    // The fraction is cut, not floored: -3.5 becomes -3.
    EXPECT_EQ(WQDivToInt(-7.0f, 2.0f), -3);
    EXPECT_EQ(WQDivToInt(1.0f, 0.0f), 2147483647);
    EXPECT_EQ(WQDivToInt(1.0f, 1e-31f), 2147483647);
    // A quotient no int can hold is answered with the undefined integer.
    EXPECT_EQ(WQDivToInt(1e10f, 1.0f), 2147483647);
    EXPECT_EQ(WQDivToInt(-1e10f, 1.0f), 2147483647);
    EXPECT_EQ(WQDivToInt(kNaNf, 1.0f), 2147483647);
}

TEST(WQMath, Square)
{
    // With true the square keeps the sign of its input, so -3 gives -9.
    EXPECT_EQ(WQSquare(-3, true), -9);
    EXPECT_EQ(WQSquare(-3, false), 9);
    EXPECT_EQ(WQSquare(3, true), 9);
    // 46341 is the first positive int whose square, 2147488281, exceeds the int maximum; wrapped,
    // it reads -2147479015.
    EXPECT_EQ(WQSquare(46341, false), static_cast<int>(0x80001219u));  // wraps in 32 bits
    // A double can hold 1e-38, so the exact 0 comes from a cut-off and not from underflow.
    EXPECT_EQ(WQSquare(1e-19, false), 0.0);
    EXPECT_EQ(WQSquare(-2.0, true), -4.0);
    EXPECT_EQ(WQSquare(-2.0, false), 4.0);
    EXPECT_EQ(WQSquare(-1e-19f, true), 0.0f);
    EXPECT_EQ(WQSquare(-2.0f, true), -4.0f);
    // The float cut-off is compared in double precision: 1e-18f itself is just above it.
    EXPECT_GT(WQSquare(1e-18f, false), 0.0f);
}

TEST(WQMath, PowersOfTwo)
{
    EXPECT_EQ(WQPowerOfTwo(0), 1);
    EXPECT_EQ(WQPowerOfTwo(10), 1024);
    EXPECT_EQ(WQPowerOfTwo(30), 1 << 30);
    // 2^31 does not fit a signed int, so 30 is the last usable exponent.
    EXPECT_EQ(WQPowerOfTwo(31), 0);
    EXPECT_EQ(WQPowerOfTwo(-1), 0);

    EXPECT_EQ(WQNextPowerOfTwo(1), 1u);
    EXPECT_EQ(WQNextPowerOfTwo(5), 8u);
    EXPECT_EQ(WQNextPowerOfTwo(1000), 1024u);
    EXPECT_EQ(WQNextPowerOfTwo(0), 1u);
    EXPECT_EQ(WQNextPowerOfTwo(0x80000000u), 0x80000000u);
    EXPECT_EQ(WQNextPowerOfTwo(0x80000001u), 0u);  // no 32-bit power is large enough
    for (unsigned int k = 0; k < 32; ++k)
    {
        const unsigned int p = 1u << k;
        EXPECT_EQ(WQNextPowerOfTwo(p), p) << "exact power 2^" << k;
        // For k = 1, p - 1 is 1, itself a power of two, so the answer is 1 and not p. From k = 2
        // on, p - 1 lies strictly between two powers and must go up to p.
        if (k > 1)
        {
            EXPECT_EQ(WQNextPowerOfTwo(p - 1), p) << "just below 2^" << k;
        }
    }
}

TEST(WQMath, Log2)
{
    EXPECT_DOUBLE_EQ(WQLog2(8.0), 3.0);
    EXPECT_DOUBLE_EQ(WQLog2(1.0), 0.0);
    EXPECT_EQ(WQLog2(0.0), -kInf);
}

}  // namespace
