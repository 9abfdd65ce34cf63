/*
 * Checks that values crossing between the tov types and their rvk counterparts arrive unchanged,
 * and that narrow and wide text convert as expected. Most tests build a value on one side, convert
 * it and compare it exactly, often after a round trip. Refused input is checked by running the
 * call through a helper that turns the thrown std::logic_error into searchable text. The parameter
 * assertion mode and the C locale are process-wide, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "tovAssertManager.h"
#include "tovConvert.h"

using tov::Convert;

namespace {

// Other exception types pass through and fail the test. When nothing is thrown, the placeholder
// text makes the caller's find() return npos, so a missing exception fails the check as well.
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

// Runs a block in the named C locale, restoring the previous one.
class ScopedCLocale
{
public:
    // Calling setlocale with nullptr only queries the current name. It is copied into a string
    // because a later setlocale call may overwrite the buffer it points to.
    explicit ScopedCLocale(const char* name) : m_previous(std::setlocale(LC_ALL, nullptr))
    {
        m_active = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedCLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    bool active() const { return m_active; }

private:
    std::string m_previous;
    bool m_active;
};

}  // namespace

TEST(Convert, StringsKeepEveryUnit)
{
    // The explicit count of 5 keeps the embedded zero from ending the string: a, zero, e-acute and
    // the two surrogates of the emoji.
    const std::u16string units(u"a\0\u00e9\U0001F600", 5);
    const rvk::String framework = Convert::toRvkString(tov::Str(units));
    EXPECT_EQ(framework.size(), 5u);
    EXPECT_EQ(framework.toStdWString(), units);

    const tov::Str back = Convert::fromRvkString(framework);
    EXPECT_EQ(back.size(), 5u);
    EXPECT_EQ(back.toStdWString(), units);
}

TEST(Convert, Vectors)
{
    const rvk::Vector3<float> narrowed = Convert::toRvkVec3f(tov::Vec3d(0.1, 0.2, 0.3));
    EXPECT_EQ(narrowed.x(), 0.1f);
    EXPECT_EQ(narrowed.y(), 0.2f);
    EXPECT_EQ(narrowed.z(), 0.3f);
    const tov::Vec3d widened = Convert::fromRvkVec3f(narrowed);
    EXPECT_EQ(widened, tov::Vec3d(double(0.1f), double(0.2f), double(0.3f)));
    // 0.1f widened to double is not the double 0.1, so the precision lost on the way to float
    // stays lost.
    EXPECT_NE(widened.x(), 0.1);

    // 1e300 lies far outside the float range, so this round trip could not succeed if the double
    // path went through float.
    const tov::Vec3d v(1e300, -2.5, 3);
    EXPECT_EQ(Convert::fromRvkVec3d(Convert::toRvkVec3d(v)), v);
}

TEST(Convert, Vec3fArray)
{
    ConsoleCapture console;
    rvk::ref<rvk::Array<rvk::Vector3<float>>> input = new rvk::Array<rvk::Vector3<float>>(2);
    input->set(0, rvk::Vector3<float>(1, 2, 3));
    input->set(1, rvk::Vector3<float>(0.5f, 0.1f, -4));

    std::vector<tov::Vec3d> output(5, tov::Vec3d(9, 9, 9));  // replaced, not appended to
    Convert::fromRvkVec3fArray(input.p(), &output);
    ASSERT_EQ(output.size(), 2u);
    EXPECT_EQ(output[0], tov::Vec3d(1, 2, 3));
    EXPECT_EQ(output[1], tov::Vec3d(0.5, double(0.1f), -4));

    EXPECT_NE(failureText([&] { Convert::fromRvkVec3fArray(nullptr, &output); }).find("Expression: input\n"), std::string::npos);
    EXPECT_NE(failureText([&] { Convert::fromRvkVec3fArray(input.p(), nullptr); }).find("Expression: output\n"), std::string::npos);
    // Both refused calls left the earlier result in place.
    EXPECT_EQ(output.size(), 2u);
}

TEST(Convert, MatrixCopiedWithoutTransposition)
{
    tov::Mat4d m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // Makes element (0, 3) differ from its mirror (3, 0), so a transposed copy would be caught.
    m.setRowCol(0, 3, 5);
    const rvk::Matrix4<double> framework = Convert::toRvkMat4d(m);
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col) EXPECT_EQ(framework.rowCol(row, col), m.rowCol(row, col)) << row << "," << col;
    }
    EXPECT_EQ(framework.rowCol(0, 3), 5);
}

TEST(Convert, Colours)
{
    ConsoleCapture console;
    for (bool throwing : {false, true})
    {
        tov::AssertManager::setParamAssertThrowsException(throwing);

        // An out-of-range Color3f comes through as it is in both assertion modes, whereas the
        // Color4f below with alpha 2 throws in both.
        const tov::Color3f outOfRange = Convert::fromRvkColor3f(rvk::Color3f(2, 0, 0));
        EXPECT_EQ(outOfRange.r(), 2.0f);
        EXPECT_FALSE(outOfRange.isValid());
        const tov::Color3f notANumber = Convert::fromRvkColor3f(rvk::Color3f(0, std::nanf(""), 0));
        EXPECT_TRUE(std::isnan(notANumber.g()));
        EXPECT_EQ(Convert::fromRvkColor3f(rvk::Color3f(0.5f, 0.5f, 0.5f)), tov::Color3f(0.5f, 0.5f, 0.5f));

        EXPECT_NE(failureText([] { Convert::fromRvkColor4f(rvk::Color4f(0, 0, 0, 2)); }).find("Alpha component must be in the 0.0 -> 1.0 range"),
                  std::string::npos);
    }
    tov::AssertManager::setParamAssertThrowsException(false);
    EXPECT_EQ(console.text().find("ASSERT: Blue"), std::string::npos);

    EXPECT_EQ(Convert::fromRvkColor4f(rvk::Color4f(0.25f, 0.5f, 0.75f, 1)), tov::Color4f(0.25f, 0.5f, 0.75f, 1));

    // Writing through the component reference avoids the constructor arguments, which gives an
    // out-of-range colour to convert.
    tov::Color3f unchecked;
    unchecked.b() = 3.0f;
    EXPECT_EQ(Convert::toRvkColor3f(unchecked), rvk::Color3f(0, 0, 3));
    tov::Color4f unchecked4;
    unchecked4.a() = -1.0f;
    EXPECT_EQ(Convert::toRvkColor4f(unchecked4), rvk::Color4f(0, 0, 0, -1));
}

TEST(Convert, NarrowAndWideText)
{
    // As a signed char the byte 0xE9 is -23, which sign-extends to 0xFFE9. The single-character
    // toWChar at the end of this test gives 0x00E9 for the same byte.
    EXPECT_EQ(Convert::toStdWString(std::string("a\xE9", 2)), std::u16string(u"a\xFFE9"));
    EXPECT_EQ(Convert::toStdWString(std::string("a\0b", 3)).size(), 3u);

    EXPECT_EQ(Convert::toStdString(u"plain"), "plain");
    EXPECT_EQ(Convert::toStdString(u""), "");
    {
        ScopedCLocale c("C");
        ASSERT_TRUE(c.active());
        EXPECT_EQ(Convert::toStdString(u"caf\u00e9"), "");  // not representable: the conversion fails
    }
    {
        ScopedCLocale utf8("C.UTF-8");
        // This locale may not be installed, in which case these checks are skipped.
        if (utf8.active())
        {
            EXPECT_EQ(Convert::toStdString(u"caf\u00e9\u20ac"), "caf\xC3\xA9\xE2\x82\xAC");
            // The narrowing stops at the first zero, unlike toStdWString above, which keeps all
            // three units of its input.
            EXPECT_EQ(Convert::toStdString(std::u16string(u"ab\0cd", 5)), "ab");
        }
    }

    EXPECT_EQ(Convert::toWChar(' '), u' ');
    EXPECT_EQ(Convert::toWChar('0'), u'0');
    EXPECT_EQ(Convert::toWChar('\0'), u'\0');
    EXPECT_EQ(Convert::toWChar('\xE9'), char16_t(0xE9));
}
