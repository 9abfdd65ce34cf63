/*
 * Checks the small value types for vectors, colours and 4x4 matrices, the undefined markers and
 * the timer. Compile-time checks fix the memory layout, and the run-time tests mostly compare
 * exactly, using inputs whose results are predictable to the last bit. Two helpers turn a failed
 * assertion into text, so a test can tell which condition was violated and then confirm that the
 * operand is unchanged. The matrix tests partly rely on the vector transforms to show the effect
 * of a matrix.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>

#include "ConsoleCapture.h"
#include "tovColors.h"
#include "tovMat4d.h"
#include "tovTimer.h"
#include "tovVectors.h"

using tov::Color3f;
using tov::Color4f;
using tov::Mat4d;
using tov::Vec2d;
using tov::Vec2f;
using tov::Vec3d;
using tov::Vec3f;

namespace {

// Returns the text of the logic_error that f throws. A normal return gives a fixed marker, so a
// missing failure shows up as a mismatch; other exception types pass through to the test
// framework.
std::string failureText(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const std::logic_error& e)
    {
        return e.what();
    }
    return "<no exception>";
}

// The prefix and the closing newline make the whole expression count. Without the newline, "scalar
// != 0.0" would also be found in "scalar != 0.0f".
bool failsWith(const std::function<void()>& f, const std::string& expression)
{
    return failureText(f).find("Expression: " + expression + "\n") != std::string::npos;
}

}  // namespace

// The client and the other library read these values as raw memory.
static_assert(sizeof(Vec2f) == 8 && sizeof(Vec2d) == 16 && sizeof(Vec3f) == 12 && sizeof(Vec3d) == 24, "vector layout");
static_assert(sizeof(Color3f) == 12 && sizeof(Color4f) == 16, "colour layout");
// Being trivially copyable is what allows the memcpy calls below; a virtual function or a
// hand-written copy constructor would stop the build here.
static_assert(std::is_standard_layout<Vec3d>::value && std::is_trivially_copyable<Vec3d>::value, "plain value");
static_assert(std::is_trivially_copyable<Color4f>::value, "plain value");

TEST(Vectors, ComponentsInDeclaredOrder)
{
    const Vec3d v(1, 2, 3);
    double raw[3];
    std::memcpy(raw, &v, sizeof raw);
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(raw[1], 2);
    EXPECT_EQ(raw[2], 3);

    const Color4f c;
    float rgba[4];
    std::memcpy(rgba, &c, sizeof rgba);
    // Alpha is stored last, after the three colour components.
    EXPECT_EQ(rgba[3], 1.0f);  // opaque black by default
}

TEST(Vectors, Arithmetic)
{
    Vec3d a(1, 2, 3);
    const Vec3d b(4, -5, 6);
    EXPECT_EQ(a + b, Vec3d(5, -3, 9));
    EXPECT_EQ(a - b, Vec3d(-3, 7, -3));
    EXPECT_EQ(a * 2.0, Vec3d(2, 4, 6));
    EXPECT_EQ(b / 2.0, Vec3d(2, -2.5, 3));
    // Between two vectors '*' is the dot product: 4 - 10 + 18 = 12.
    EXPECT_EQ(a * b, 1 * 4 - 2 * 5 + 3 * 6);
    EXPECT_EQ(Vec3d::dot(a, b), a * b);
    // '^' is the cross product, but it keeps its low C++ precedence, so it needs parentheses next
    // to '+' or '=='.
    EXPECT_EQ(Vec3d(1, 0, 0) ^ Vec3d(0, 1, 0), Vec3d(0, 0, 1));
    EXPECT_EQ(Vec3d::cross(a, b), Vec3d(2 * 6 + 3 * 5, 3 * 4 - 1 * 6, -1 * 5 - 2 * 4));
    EXPECT_EQ(a.lengthSquared(), 14);
    EXPECT_EQ(Vec3d(3, 4, 12).length(), 13);

    // The steps run through (5, -3, 9), (4, -4, 8) and (8, -8, 16) to (2, -2, 4), all exact in a
    // double.
    a += b;
    a -= Vec3d(1, 1, 1);
    a *= 2.0;
    a /= 4.0;
    EXPECT_EQ(a, Vec3d(2, -2, 4));
    a.x() = 7;
    a.set(a.x(), 8, 9);
    EXPECT_EQ(a, Vec3d(7, 8, 9));
    EXPECT_NE(a, Vec3d(7, 8, 9.5));

    EXPECT_EQ(Vec3f(1, 2, 3) ^ Vec3f(0, 0, 1), Vec3f(2, -1, 0));
    EXPECT_EQ(Vec2d(1, 2) * Vec2d(3, 4), 11);
    EXPECT_EQ(Vec2f(6, 8).length(), 10.0f);
    EXPECT_EQ(Vec2f(1, 2) + Vec2f(3, 4), Vec2f(4, 6));
}

TEST(Vectors, NormalizeMultipliesByOneReciprocal)
{
    Vec3d zero;
    // A zero vector has no direction: the call returns false and leaves it at zero.
    EXPECT_FALSE(zero.normalize());
    EXPECT_EQ(zero, Vec3d(0, 0, 0));

    Vec3d z(0, 0, 2);
    EXPECT_TRUE(z.normalize());
    EXPECT_EQ(z, Vec3d(0, 0, 1));

    Vec3d v(3, 0, 4);
    EXPECT_TRUE(v.normalize());
    // Multiplying by the rounded reciprocal gives a result just above 0.6, so switching to a
    // division per component would change the last bit and fail here.
    EXPECT_EQ(v.x(), 3 * (1.0 / 5));
    EXPECT_NE(v.x(), 0.6);

    Vec3d nan(std::nan(""), 0, 0);
    // A NaN length is also reported as false, and the components are cleared so that the NaN does
    // not spread.
    EXPECT_FALSE(nan.normalize());
    EXPECT_EQ(nan, Vec3d(0, 0, 0));

    Vec2d v2(3, 4);
    EXPECT_TRUE(v2.normalize());
    EXPECT_EQ(v2, Vec2d(3 * (1.0 / 5), 4 * (1.0 / 5)));
    Vec2f zero2f;
    EXPECT_FALSE(zero2f.normalize());
    Vec3f v3f(0, 3, 4);
    EXPECT_TRUE(v3f.normalize());
    // The float version takes its reciprocal in float too, so the expectation has to use float
    // literals.
    EXPECT_EQ(v3f.z(), 4 * (1.0f / 5.0f));
}

TEST(Vectors, Angle)
{
    // A zero vector gives angle 0 instead of the NaN that dividing by its length would produce.
    EXPECT_EQ(Vec3d(1, 2, 3).angle(Vec3d()), 0.0);
    EXPECT_EQ(Vec3d(1, 0, 0).angle(Vec3d(-1, 0, 0)), 3.141592653589793);
    // The true angle is about 1e-4, with a cosine near 1 - 5e-9. That is close enough to 1 to
    // count as parallel, so the result is exactly 0.
    EXPECT_EQ(Vec3d(1, 0, 0).angle(Vec3d(1, 1e-4, 0)), 0.0);  // cosine above the bound
    // The length 5 of the second vector has no influence on the angle.
    EXPECT_DOUBLE_EQ(Vec3d(1, 0, 0).angle(Vec3d(0, 5, 0)), M_PI / 2);

    EXPECT_EQ(Vec3f(1, 0, 0).angle(Vec3f(-2, 0, 0)), 3.1415927f);
    EXPECT_EQ(Vec3f(1, 0, 0).angle(Vec3f(0, 0, 0)), 0.0f);
    EXPECT_FLOAT_EQ(Vec3f(1, 0, 0).angle(Vec3f(0, 1, 0)), static_cast<float>(M_PI / 2));
}

TEST(Vectors, DivisionByZeroFailsAndLeavesVector)
{
    ConsoleCapture console;
    Vec3d v(1, 2, 3);
    EXPECT_TRUE(failsWith([&] { v /= 0.0; }, "scalar != 0.0"));
    EXPECT_TRUE(failsWith([&] { v /= -0.0; }, "scalar != 0.0"));
    // The cast discards the result, as only the failure matters.
    EXPECT_TRUE(failsWith([&] { (void)(v / 0.0); }, "scalar != 0.0"));
    // The divisor is checked before any component is written, so the failed divisions leave no
    // partial result.
    EXPECT_EQ(v, Vec3d(1, 2, 3));

    Vec3f f(1, 2, 3);
    // The float types write their condition with 0.0f, so the expected text differs from that of
    // the double types.
    EXPECT_TRUE(failsWith([&] { f /= 0.0f; }, "scalar != 0.0f"));
    EXPECT_TRUE(failsWith([&] { (void)(f / -0.0f); }, "scalar != 0.0f"));
    EXPECT_EQ(f, Vec3f(1, 2, 3));

    Vec2d d2(1, 2);
    Vec2f f2(1, 2);
    EXPECT_TRUE(failsWith([&] { d2 /= 0.0; }, "scalar != 0.0"));
    EXPECT_TRUE(failsWith([&] { (void)(f2 / 0.0f); }, "scalar != 0.0f"));

    // The check is for exact zero with no tolerance, so even 1e-300 is accepted as a divisor.
    v /= 1e-300;  // tiny but not zero
    EXPECT_EQ(v.x(), 1 / 1e-300);
}

TEST(Vectors, TransformPointAndVector)
{
    const Mat4d move = Mat4d::fromTranslation(Vec3d(1, 2, 3));
    Vec3d p;
    p.transformPoint(move);
    EXPECT_EQ(p, Vec3d(1, 2, 3));
    Vec3d dir(1, 0, 0);
    dir.transformVector(move);
    // A direction ignores the translation column that moved the point above.
    EXPECT_EQ(dir, Vec3d(1, 0, 0));

    // All components read before any is written; row 3 is ignored (no division).
    const Mat4d m(0, 1, 0, 10,
                  1, 0, 0, 20,
                  0, 0, 2, 30,
                  9, 9, 9, 9);
    Vec3d q(1, 2, 3);
    q.transformPoint(m);
    // Gives 2 + 10, 1 + 20 and 2 * 3 + 30. Had x been overwritten first, y would become 12 + 20 =
    // 32.
    EXPECT_EQ(q, Vec3d(12, 21, 36));
    Vec3d r(1, 2, 3);
    r.transformVector(m);
    EXPECT_EQ(r, Vec3d(2, 1, 6));

    // The float vector computes in double and rounds once.
    const Mat4d scale = Mat4d::fromScaling(Vec3d(0.1, 1, 1));
    Vec3f f(3, 1, 1);
    f.transformPoint(scale);
    // The product is formed in double and only then converted, as the expectation does.
    EXPECT_EQ(f.x(), static_cast<float>(0.1 * 3.0));
    Vec3f g(1, 2, 3);
    g.transformVector(m);
    EXPECT_EQ(g, Vec3f(2, 1, 6));
}

TEST(Mat4d, IdentityZeroAndElements)
{
    Mat4d m;
    // A new matrix is the identity, not zero.
    EXPECT_TRUE(m.isIdentity());
    EXPECT_FALSE(m.isZero());
    m.setZero();
    EXPECT_TRUE(m.isZero());
    EXPECT_FALSE(m.isIdentity());
    m.setIdentity();
    EXPECT_TRUE(m.isIdentity());

    // The constructor takes its values row by row, although they are stored by column.
    const Mat4d rows(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(rows.rowCol(0, 1), 2);
    EXPECT_EQ(rows.rowCol(3, 0), 13);
    EXPECT_EQ(rows(1, 3), 8);
    const double* raw = rows.internal_rawPointer();
    // The element at (row, col) sits at index col * 4 + row, so index 1 is row 1 of column 0 and
    // index 12 is row 0 of column 3.
    EXPECT_EQ(raw[1], 5);  // stored column by column
    EXPECT_EQ(raw[12], 4);

    Mat4d copy(rows);
    copy(2, 2) = 100;
    copy.setRowCol(0, 0, -1);
    EXPECT_EQ(copy.rowCol(2, 2), 100);
    EXPECT_EQ(copy.rowCol(0, 0), -1);
    EXPECT_EQ(rows.rowCol(2, 2), 11);  // the copy owns its own values
    EXPECT_NE(copy, rows);
    copy = rows;
    EXPECT_EQ(copy, rows);
}

TEST(Mat4d, IndexOutOfRangeFailsRowBeforeColumn)
{
    ConsoleCapture console;
    Mat4d m;
    EXPECT_TRUE(failsWith([&] { (void)m.rowCol(4, 0); }, "row >= 0 && row < 4"));
    EXPECT_TRUE(failsWith([&] { m.setRowCol(0, -1, 1.0); }, "col >= 0 && col < 4"));
    // Both indices are out of range here, and the row is the one reported.
    EXPECT_TRUE(failsWith([&] { m(-1, 9) = 1.0; }, "row >= 0 && row < 4"));
    // The two refused writes must not have changed any element.
    EXPECT_TRUE(m.isIdentity());
}

TEST(Mat4d, ProductAppliesRightOperandFirst)
{
    const Mat4d translate = Mat4d::fromTranslation(Vec3d(1, 0, 0));
    const Mat4d scale = Mat4d::fromScaling(Vec3d(2, 2, 2));
    Vec3d p(1, 0, 0);
    // In translate * scale the scaling acts first: 1 becomes 2, then 3. The other way round, 1
    // becomes 2 by moving and 4 by scaling.
    p.transformPoint(translate * scale);
    EXPECT_EQ(p, Vec3d(3, 0, 0));
    Vec3d q(1, 0, 0);
    q.transformPoint(scale * translate);
    EXPECT_EQ(q, Vec3d(4, 0, 0));
}

TEST(Mat4d, BuildersAndInversion)
{
    const Mat4d t = Mat4d::fromTranslation(Vec3d(1, 2, 3));
    // The translation occupies the last column, in rows 0 to 2.
    EXPECT_EQ(t.rowCol(0, 3), 1);
    EXPECT_EQ(t.rowCol(1, 3), 2);
    EXPECT_EQ(t.rowCol(2, 3), 3);
    EXPECT_EQ(t.rowCol(3, 3), 1);

    // Powers of two have exact reciprocals, so the inverse can be compared without a tolerance.
    Mat4d s = Mat4d::fromScaling(Vec3d(2, 4, 8));
    EXPECT_TRUE(s.invert());
    const double diagonal[4] = {0.5, 0.25, 0.125, 1};
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j) EXPECT_EQ(s.rowCol(i, j), i == j ? diagonal[i] : 0.0);
    }

    Mat4d zero;
    zero.setZero();
    EXPECT_FALSE(zero.invert());
    EXPECT_TRUE(zero.isZero());

    // The second row is twice the first, so the determinant is 0 although the matrix is not. A
    // failed inversion returns false and must leave the matrix as it was.
    Mat4d singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1);
    const Mat4d before(singular);
    EXPECT_FALSE(singular.invert());
    EXPECT_EQ(singular, before);

    // Right-handed: +X turns towards +Y about +Z, whatever the axis length.
    Vec3d x(1, 0, 0);
    // The angle is in radians and the axis is normalised internally, as its length of 5 does not
    // change the result. M_PI / 2 is itself rounded, so its cosine is not quite 0 and x and y need
    // a tolerance.
    x.transformVector(Mat4d::fromRotation(Vec3d(0, 0, 5), M_PI / 2));
    EXPECT_NEAR(x.x(), 0, 1e-15);
    EXPECT_NEAR(x.y(), 1, 1e-15);
    EXPECT_EQ(x.z(), 0);
}

TEST(Colors, ConstructionAndValidity)
{
    ConsoleCapture console;
    // Both ends of the range are allowed: 1.0 and 0.0 are accepted.
    const Color3f orange(1.0f, 0.5f, 0.0f);
    EXPECT_EQ(orange.g(), 0.5f);
    EXPECT_TRUE(orange.isValid());
    EXPECT_EQ(Color4f().a(), 1.0f);
    EXPECT_EQ(Color3f(), Color3f(0, 0, 0));

    // Storing each construction as a function delays it until failureText can catch its exception.
    struct Case
    {
        std::function<void()> make;
        const char* expression;
        const char* message;
    };
    // The components are checked in the order red, green, blue, alpha, and the first bad one is
    // reported: (2, -1, 2) names red, and green 1.01 comes before alpha 1.5. NaN is refused
    // because it satisfies neither comparison.
    const Case cases[] = {
        {[] { Color3f(1.1f, 0.0f, 0.0f); }, "r >= 0.0f && r <= 1.0f", "Red component must be in the 0.0 -> 1.0 range"},
        {[] { Color3f(2.0f, -1.0f, 2.0f); }, "r >= 0.0f && r <= 1.0f", "Red component must be in the 0.0 -> 1.0 range"},
        {[] { Color3f(0.0f, -0.1f, 2.0f); }, "g >= 0.0f && g <= 1.0f", "Green component must be in the 0.0 -> 1.0 range"},
        {[] { Color3f(0.0f, 0.0f, std::nanf("")); }, "b >= 0.0f && b <= 1.0f", "Blue component must be in the 0.0 -> 1.0 range"},
        {[] { Color4f(0.0f, 0.0f, 0.0f, 1.5f); }, "a >= 0.0f && a <= 1.0f", "Alpha component must be in the 0.0 -> 1.0 range"},
        {[] { Color4f(0.0f, 1.01f, 0.0f, 1.5f); }, "g >= 0.0f && g <= 1.0f", "Green component must be in the 0.0 -> 1.0 range"},
    };
    for (const Case& c : cases)
    {
        const std::string text = failureText(c.make);
        // Searching backwards from position 0 can only match at the very start, so the message
        // must open the text, followed by a blank line and the condition.
        EXPECT_EQ(text.rfind(std::string(c.message) + "\n\nExpression: " + c.expression + "\n", 0), 0u) << text;
    }

    Color4f written(0.2f, 0.4f, 0.6f, 0.8f);
    written.b() = 2.0f;  // the accessors do not check
    EXPECT_FALSE(written.isValid());
    Color3f nan;
    nan.r() = std::nanf("");
    // isValid looks for values outside the range, so it accepts a NaN that the constructor would
    // refuse.
    EXPECT_TRUE(nan.isValid());  // neither below nor above the range
    // NaN differs from itself, so a colour holding one is not equal to itself either.
    EXPECT_NE(nan, nan);
}

TEST(Globals, SentinelValues)
{
    static_assert(sizeof(tov::Globals::UNDEFINED_UINT) == 8, "64-bit size value");
    EXPECT_EQ(tov::Globals::UNDEFINED_UINT, 18446744073709551615ull);
    // Narrowing to 32 bits keeps the low bits, all ones, and so yields the largest 32-bit value.
    EXPECT_EQ(static_cast<std::uint32_t>(tov::Globals::UNDEFINED_UINT), 4294967295u);
    EXPECT_EQ(tov::UNDEFINED_INT, 2147483647);
    EXPECT_EQ(tov::Globals::UNDEFINED_FLOAT, std::numeric_limits<float>::max());
    EXPECT_EQ(tov::Globals::UNDEFINED_DOUBLE, std::numeric_limits<double>::max());
    EXPECT_EQ(tov::Globals::UNDEFINED_DOUBLE_THRESHOLD, 1e308);

    // Comparing bits pins the exact double. The line after shows that it lies below 2.99e38, so
    // writing that decimal literal instead would change the value.
    std::uint64_t bits;
    std::memcpy(&bits, &tov::UNDEFINED_FLOAT_THRESHOLD, sizeof bits);
    EXPECT_EQ(bits, 0x47EC1E29C0000000ull);
    EXPECT_LT(tov::UNDEFINED_FLOAT_THRESHOLD, 2.99e38);

    EXPECT_EQ(tov::UNDEFINED_VECTOR.x(), tov::Globals::UNDEFINED_DOUBLE);
    EXPECT_EQ(tov::UNDEFINED_VECTOR.y(), tov::Globals::UNDEFINED_DOUBLE);
    EXPECT_EQ(tov::UNDEFINED_VECTOR.z(), tov::Globals::UNDEFINED_DOUBLE);
}

TEST(Timer, TimeAndLaps)
{
    tov::Timer timer;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double lap1 = timer.lapTime();
    // The limit is below the 20 ms sleep to leave room for clock granularity.
    EXPECT_GE(lap1, 0.015);
    const double lap2 = timer.lapTime();
    // Each lapTime call starts a new lap, so the second covers only the moment between the two
    // calls.
    EXPECT_LT(lap2, lap1);
    // The total runs from construction and is not reset by laps, so it cannot be less than the
    // first lap.
    EXPECT_GE(timer.time(), lap1);

    timer.restart();
    // After restart the earlier sleep no longer counts towards the total.
    EXPECT_LT(timer.time(), 0.015);
    EXPECT_GE(timer.time(), 0.0);
}
