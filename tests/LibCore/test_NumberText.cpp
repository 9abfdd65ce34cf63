#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "DecimalCommaLocale.h"
#include "rvkNumberText.h"
#include "rvkString.h"

using rvk::exactNumberChars;
using rvk::exactNumberText;
using rvk::exactPrintfNumberText;

namespace {

struct DoubleCase
{
    double value;
    char format;
    int precision;
    const char* text;
};

// The usual form where it reads back exactly; the shortest exact text where it does not.
const DoubleCase DOUBLE_CASES[] = {
    {0.1, 'g', 6, "0.1"},
    {1.5, 'g', 6, "1.5"},
    {100.0, 'g', 6, "100"},
    {1e6, 'g', 6, "1e+06"},
    {0.00001, 'g', 6, "1e-05"},
    {-0.0, 'g', 6, "-0"},
    {123456.789, 'g', 6, "123456.789"},
    {1234567.0, 'g', 6, "1234567"},
    {0.12345678901234, 'g', 6, "0.12345678901234"},
    {DBL_MAX, 'g', 6, "1.7976931348623157e+308"},
    // Denormals are sparse: six digits name the smallest exactly.
    {5e-324, 'g', 6, "4.94066e-324"},
    {1e-310, 'g', 6, "1e-310"},
    {1.0 / 3, 'g', 15, "0.3333333333333333"},
    {0.25, 'g', 15, "0.25"},
    {0.1, 'g', 15, "0.1"},
    {1e20, 'g', 15, "1e+20"},
    {0.30000000000000004, 'g', 15, "0.30000000000000004"},
    {1.0, 'f', 6, "1.000000"},
    {-2.5, 'f', 6, "-2.500000"},
    {0.1, 'f', 6, "0.100000"},
    {1e-7, 'f', 6, "1e-07"},
    {0.12345678901234, 'f', 6, "0.12345678901234"},
    {std::numeric_limits<double>::infinity(), 'g', 6, "inf"},
    {-std::numeric_limits<double>::infinity(), 'f', 6, "-inf"},
};

TEST(NumberText, DoublesKeepTheUsualFormWhereItIsExact)
{
    for (const DoubleCase& c : DOUBLE_CASES)
        EXPECT_EQ(c.text, exactNumberText(c.value, c.format, c.precision)) << c.text;
}

TEST(NumberText, FloatsNeedAtMostNineDigits)
{
    EXPECT_EQ("0.1", exactNumberText(0.1f));
    EXPECT_EQ("1", exactNumberText(1.0f));
    EXPECT_EQ("1.0000001", exactNumberText(1.0000001f));
    EXPECT_EQ("0.33333334", exactNumberText(0.33333334f));
    EXPECT_EQ("123456.79", exactNumberText(123456.789f));
    EXPECT_EQ("1.1754944e-38", exactNumberText(FLT_MIN));
    EXPECT_EQ("1.4013e-45", exactNumberText(std::numeric_limits<float>::denorm_min()));
    EXPECT_EQ("-3.4028235e+38", exactNumberText(-FLT_MAX));
    EXPECT_EQ("-0", exactNumberText(-0.0f));
    EXPECT_EQ("nan", exactNumberText(std::nanf("")));
}

// A form too long for the room given gives way to the shortest; null when that does not fit.
TEST(NumberText, CharsStayWithinTheirRoom)
{
    char buffer[8];
    char* end = exactNumberChars(buffer, buffer + sizeof buffer, 1e300, 'f', 6);
    ASSERT_NE(nullptr, end);
    EXPECT_EQ("1e+300", std::string(buffer, end));
    EXPECT_EQ(nullptr, exactNumberChars(buffer, buffer + 4, 0.12345678901234, 'g', 6));
}

struct FloatCase
{
    float value;
    char format;
    int precision;
    const char* shortest;
    const char* printf;
};

// Where the form asked for is not exact, the printf variant goes up in "%g" precision instead of
// taking the shortest text; the two differ where the shortest is not in "%g"'s form.
const FloatCase PRINTF_CASES[] = {
    {123456792.0f, 'g', 6, "123456792", "1.2345679e+08"},
    {16777215.0f, 'g', 6, "16777215", "16777215"},
    {1e-7f, 'f', 6, "1e-07", "1e-07"},
    {0.1f, 'f', 6, "0.100000", "0.100000"},
    {0.1f, 'g', 9, "0.100000001", "0.100000001"},
    {-0.0f, 'g', 9, "-0", "-0"},
    {FLT_MAX, 'g', 6, "3.4028235e+38", "3.4028235e+38"},
    // Read as a double and narrowed, the shorter text rounds twice, to the next float up.
    {7.03853069e-26f, 'g', 6, "7.038531e-26", "7.0385307e-26"},
    {7.03853069e-26f, 'f', 6, "7.038531e-26", "7.0385307e-26"},
    {std::numeric_limits<float>::infinity(), 'f', 6, "inf", "inf"},
};

TEST(NumberText, ThePrintfVariantStaysInPrintfForms)
{
    for (const FloatCase& c : PRINTF_CASES)
    {
        SCOPED_TRACE(c.printf);
        EXPECT_EQ(c.shortest, exactNumberText(c.value, c.format, c.precision));
        EXPECT_EQ(c.printf, exactPrintfNumberText(c.value, c.format, c.precision));
    }
    // Doubles go up to their seventeen digits.
    EXPECT_EQ("123456789012345683968", exactNumberText(123456789012345678901.0));
    EXPECT_EQ("1.2345678901234568e+20", exactPrintfNumberText(123456789012345678901.0));
    EXPECT_EQ("0.30000000000000004", exactPrintfNumberText(0.1 + 0.2, 'g', 15));
    char buffer[4];
    EXPECT_EQ(nullptr, rvk::exactPrintfNumberChars(buffer, buffer + sizeof buffer, 0.33333334f));
}

TEST(NumberText, TheHostLocaleDoesNotReachTheText)
{
    DecimalCommaLocale locale;
    ASSERT_DECIMAL_COMMA_LOCALE(locale);
    EXPECT_EQ("0.5", exactNumberText(0.5));
    EXPECT_EQ("1.0000001", exactNumberText(1.0000001f));
    EXPECT_EQ("2.500000", exactNumberText(2.5, 'f', 6));
}

// Log messages keep their six digits.
TEST(NumberText, StringNumberKeepsItsShortForm)
{
    EXPECT_EQ(rvk::String("123457"), rvk::String::number(123456.789));
    EXPECT_EQ(rvk::String("1"), rvk::String("%1").arg(1.0000001f));
}

}  // namespace
