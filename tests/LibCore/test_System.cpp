/*
 * Checks buffer copies, text formatting, page requests, numeric helpers, timers and console
 * tracing against fixed expected results. The buffer calls take the destination size, so the tests
 * pair input that just fits with input that is too long, then look at what the failure left
 * behind. Tests of printed output build a ConsoleCapture before the first call that prints and
 * compare the text it returns. Elapsed times differ from run to run, so the DebugTimer tests split
 * that text with lines() and let isTimeLine() check its shape instead of its value.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "rvkMath.h"
#include "rvkString.h"
#include "rvkSystem.h"
#include "rvkTimer.h"
#include "rvkTrace.h"

using rvk::Math;
using rvk::System;

namespace {

// True when text is head, then digits, '.', exactly `decimals` digits, then tail.
bool isTimeLine(const std::string& text, const std::string& head, int decimals, const std::string& tail)
{
    // A text shorter than head also compares unequal here, so past this point head.size() is a
    // valid position in text.
    if (text.compare(0, head.size(), head) != 0) return false;
    size_t i = head.size();
    const size_t intStart = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    // At least one digit must stand before the point, and the bounds test has to come before
    // text[i] is read.
    if (i == intStart || i >= text.size() || text[i] != '.') return false;
    // The increment steps over the point first, so fracStart is the index of the first decimal.
    const size_t fracStart = ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    // For "1: 0.013 ms" with head "1: ", fracStart is 5 and i stops at 8, giving 3 decimals and
    // the tail " ms". When the digits end the text, substr(i) is an empty string, not an error.
    return static_cast<int>(i - fracStart) == decimals && text.substr(i) == tail;
}

// The lines of captured console text, without their line feeds.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    size_t start = 0;
    // For "a\nb\n" the feeds are at 1 and 3, so start moves from 0 to 2 to 4 and ends equal to the
    // size. Empty text yields an empty vector.
    for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start))
    {
        result.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    // Text after the last feed is not in the result, so it is reported here. An ASSERT macro would
    // not compile, because it returns void from a function that returns a vector.
    EXPECT_EQ(start, text.size()) << "every line ends with a line feed";
    return result;
}

}  // namespace

TEST(System, Memcpy)
{
    char dst[4] = {'a', 'b', 'c', 'd'};
    EXPECT_TRUE(System::memcpy(dst, sizeof(dst), "xy", 2));
    EXPECT_EQ(0, std::memcmp(dst, "xycd", 4));

    // count 0 succeeds without touching anything, null pointers included.
    EXPECT_TRUE(System::memcpy(dst, sizeof(dst), nullptr, 0));
    EXPECT_TRUE(System::memcpy(nullptr, 0, nullptr, 0));
    EXPECT_EQ(0, std::memcmp(dst, "xycd", 4));

    // Five bytes do not fit in four. The refused copy zeroes the whole destination, so neither old
    // content nor a partial copy remains.
    EXPECT_FALSE(System::memcpy(dst, sizeof(dst), "12345", 5));
    EXPECT_EQ(0, std::memcmp(dst, "\0\0\0\0", 4));

    // The previous failure left only zeros, so the buffer is refilled; otherwise the next check
    // for zeros would prove nothing.
    std::memcpy(dst, "abcd", 4);
    EXPECT_FALSE(System::memcpy(dst, sizeof(dst), nullptr, 2));
    EXPECT_EQ(0, std::memcmp(dst, "\0\0\0\0", 4));
    EXPECT_FALSE(System::memcpy(nullptr, 4, "ab", 2));
}

TEST(System, StrcpyAndStrcat)
{
    // Six chars hold "hello" and its terminator exactly, while "hello!" would need seven. A copy
    // that does not fit leaves an empty string, not a shortened one.
    char buf[6];
    EXPECT_TRUE(System::strcpy(buf, sizeof(buf), "hello"));
    EXPECT_STREQ("hello", buf);
    EXPECT_FALSE(System::strcpy(buf, sizeof(buf), "hello!"));
    EXPECT_STREQ("", buf);
    EXPECT_FALSE(System::strcpy(buf, sizeof(buf), nullptr));
    EXPECT_FALSE(System::strcpy(nullptr, 6, "a"));
    EXPECT_FALSE(System::strcpy(buf, 0, "a"));

    EXPECT_TRUE(System::strcpy(buf, sizeof(buf), "ab"));
    // 2 + 3 chars plus the terminator fill the six exactly. Appending "f" then fails and also
    // discards the "abcde" that was already there.
    EXPECT_TRUE(System::strcat(buf, sizeof(buf), "cde"));
    EXPECT_STREQ("abcde", buf);
    EXPECT_FALSE(System::strcat(buf, sizeof(buf), "f"));
    EXPECT_STREQ("", buf);
    EXPECT_FALSE(System::strcat(buf, sizeof(buf), nullptr));
    EXPECT_FALSE(System::strcat(nullptr, 6, "a"));

    // A destination without a terminator inside its size is refused, not overrun.
    char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_FALSE(System::strcat(unterminated, sizeof(unterminated), ""));
    EXPECT_EQ('\0', unterminated[0]);
}

TEST(System, Sprintf)
{
    char buf[4];
    // Unlike strcpy, a result that is too long is cut: three digits and a terminator stay in the
    // buffer, and only the -1 tells the caller.
    EXPECT_EQ(-1, System::sprintf(buf, sizeof(buf), "%d", 12345));
    EXPECT_STREQ("123", buf);
    EXPECT_EQ(3, System::sprintf(buf, sizeof(buf), "%d", 123));
    EXPECT_STREQ("123", buf);
    EXPECT_EQ(0, System::sprintf(buf, sizeof(buf), "%s", ""));

    // Bad arguments return the same -1 as a cut result, so the return value alone cannot tell the
    // two apart.
    EXPECT_EQ(-1, System::sprintf(nullptr, 4, "%d", 1));
    EXPECT_EQ(-1, System::sprintf(buf, 0, "%d", 1));
    EXPECT_EQ(-1, System::sprintf(buf, sizeof(buf), nullptr));

    char big[64];
    // "abc=" gives 4 chars and the field width gives 6, so the returned length is 10 without the
    // terminator.
    EXPECT_EQ(10, System::sprintf(big, sizeof(big), "%s=%6.2f", "abc", 3.14159));
    EXPECT_STREQ("abc=  3.14", big);
}

TEST(System, SwprintfConversions)
{
    char16_t buf[128];

    // Formats into the shared buffer, checks that the returned count equals the length up to the
    // terminator, and returns a copy that the next call cannot overwrite. The size passed is 128
    // units, not bytes.
    auto run = [&](const char16_t* format, auto... args) {
        const int n = System::swprintf(buf, 128, format, args...);
        EXPECT_EQ(static_cast<int>(std::char_traits<char16_t>::length(buf)), n);
        return std::u16string(buf);
    };

    EXPECT_EQ(u"7 -3 42", run(u"%d %i %u", 7, -3, 42u));
    EXPECT_EQ(u"ff FF 0x1f 17", run(u"%x %X %#x %o", 255u, 255u, 31u, 15u));
    // The last number is 2^64 - 1, so this expectation needs a 64-bit size_t.
    EXPECT_EQ(u"9223372036854775807 -2 18446744073709551615",
              run(u"%lld %ld %zu", 9223372036854775807LL, -2L, static_cast<size_t>(-1)));
    EXPECT_EQ(u"[  42] [42  ] [0042] [+42]", run(u"[%4d] [%-4d] [%04d] [%+d]", 42, 42, 42, 42));
    // %g drops trailing zeros, while %f without a precision prints six decimals. 1e20 is too large
    // for the six significant digits of %g and switches to exponent form.
    EXPECT_EQ(u"0.1 1e+20 3.500000 2.50 1.5E-07", run(u"%g %g %f %.2f %.1E", 0.1, 1e20, 3.5, 2.5, 1.5e-7));
    // Each star takes an int argument ahead of the value: width 5, then precision 1. "3.1" is
    // three units, so two spaces are added.
    EXPECT_EQ(u"[  3.1]", run(u"[%*.*f]", 5, 1, 3.14159));
    EXPECT_EQ(u"100%", run(u"%d%%", 100));
    EXPECT_EQ(u"x=\u00e9\u4e2d!", run(u"x=%ls!", u"\u00e9\u4e2d"));
    EXPECT_EQ(u"[  ab] [ab  ] [a]", run(u"[%4ls] [%-4ls] [%.1ls]", u"ab", u"ab", u"ab"));
    EXPECT_EQ(u"(null)", run(u"%ls", static_cast<const char16_t*>(nullptr)));
    EXPECT_EQ(u"A\u4e2d", run(u"%c%lc", 'A', static_cast<int>(u'\u4e2d')));

    // Narrow text is widened byte by byte with sign extension.
    const std::u16string narrow = run(u"%s|%.2s", "a\xe9", "xyz");
    // As a signed byte 0xE9 is -23, which becomes 0xFFE9 in 16 bits. The precision in %.2s stops
    // the copy after "xy".
    EXPECT_EQ(std::u16string({u'a', char16_t(0xFFE9), u'|', u'x', u'y'}), narrow);

    // Units beyond ASCII in the format itself are copied unchanged.
    EXPECT_EQ(u"\u00fc\U0001F600 5", run(u"\u00fc\U0001F600 %d", 5));
}

TEST(System, SwprintfCutsAndRejects)
{
    char16_t buf[4];
    EXPECT_EQ(-1, System::swprintf(buf, 4, u"%d", 12345));
    EXPECT_EQ(u"123", std::u16string(buf));
    EXPECT_EQ(3, System::swprintf(buf, 4, u"%ls", u"abc"));
    EXPECT_EQ(u"abc", std::u16string(buf));
    // Four units need a buffer of five, so the last one is dropped and -1 returned, while "abc"
    // above fits exactly.
    EXPECT_EQ(-1, System::swprintf(buf, 4, u"%ls", u"abcd"));
    EXPECT_EQ(u"abc", std::u16string(buf));

    EXPECT_EQ(-1, System::swprintf(nullptr, 4, u"%d", 1));
    EXPECT_EQ(-1, System::swprintf(buf, 0, u"%d", 1));
    EXPECT_EQ(-1, System::swprintf(buf, 4, nullptr));

    // A single unit has room for the terminator only, so an empty format succeeds with length 0
    // and overwrites the x.
    char16_t one[1] = {u'x'};
    EXPECT_EQ(0, System::swprintf(one, 1, u""));
    EXPECT_EQ(u'\0', one[0]);

    // A long number through a small buffer.
    char16_t small[8];
    // The full text would be 52 units, "1." and fifty zeros. Seven of them and the terminator fit.
    EXPECT_EQ(-1, System::swprintf(small, 8, u"%.50f", 1.0));
    EXPECT_EQ(u"1.00000", std::u16string(small));
}

TEST(System, StrlenStrcmpEndian)
{
    EXPECT_EQ(0u, System::strlen(nullptr));
    EXPECT_EQ(3u, System::strlen("abc"));
    // Null is accepted: it equals null and sorts before text. Those results are exactly -1 and 1,
    // whereas for two real strings only the sign is checked.
    EXPECT_EQ(0, System::strcmp(nullptr, nullptr));
    EXPECT_EQ(-1, System::strcmp(nullptr, "a"));
    EXPECT_EQ(1, System::strcmp("a", nullptr));
    EXPECT_EQ(0, System::strcmp("a", "a"));
    EXPECT_LT(System::strcmp("a", "b"), 0);
    // This expectation holds on little-endian machines only.
    EXPECT_FALSE(System::isBigEndian());
}

// Page requests work on the whole pages inside a buffer only: mapping in keeps every byte,
// releasing zeroes those pages and leaves the partial pages at both ends alone.
TEST(System, PageRequestsKeepWhatTheyShould)
{
    const size_t size = 8u << 20;
    std::vector<unsigned char> buffer(size + 1);
    unsigned char* data = buffer.data() + 1;  // not page aligned
    // The multiplier is odd, so the pattern repeats every 256 bytes. It puts 1 at the start and in
    // the middle and 250 at the end, so a zero read later can only come from the release.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<unsigned char>(i * 7 + 1);
    auto unchanged = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (data[i] != static_cast<unsigned char>(i * 7 + 1)) return false;
        return true;
    };

    rvk::System::populatePages(data, size);
    rvk::System::adviseHugePages(data, size);
    // A null start and a 16-byte range, too short to contain a whole page, must both leave the
    // data alone.
    rvk::System::populatePages(nullptr, size);
    rvk::System::populatePages(data, 16);
    EXPECT_TRUE(unchanged(0, size));

    rvk::System::releasePages(data, size);
    // The first and last bytes lie in partial pages and keep their values, while the middle
    // belongs to a whole page and reads as zero.
    EXPECT_NE(0, data[0]);
    EXPECT_NE(0, data[size - 1]);
    EXPECT_EQ(0, data[size / 2]);
}

TEST(Math, Rounding)
{
    // Halves go up, towards positive infinity: -2.5 gives -2, where std::round would give -3. The
    // results agree with floor(x + 0.5), since -2.6 + 0.5 = -2.1 goes down to -3.
    EXPECT_EQ(3.0, Math::round(2.5));
    EXPECT_EQ(-2.0, Math::round(-2.5));
    EXPECT_EQ(-3.0, Math::round(-2.6));
    EXPECT_EQ(3.0f, Math::round(2.5f));

    EXPECT_FALSE(Math::isPow2(0));
    EXPECT_TRUE(Math::isPow2(1));
    EXPECT_TRUE(Math::isPow2(0x80000000u));
    EXPECT_FALSE(Math::isPow2(6));

    // Each pair is an input and its expected result. Zero rounds up to 1, and above 0x80000000 the
    // next power needs a 33rd bit, so the result is 0.
    const unsigned int cases[][2] = {
        {0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {1024, 1024}, {1025, 2048},
        {0x80000000u, 0x80000000u}, {0x80000001u, 0}, {0xFFFFFFFFu, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c[1], Math::roundUpPow2(c[0])) << c[0];
}

TEST(Math, UndefinedAndAbs)
{
    // Huge finite values count as undefined along with NaN. The limit depends on the type: 1e308
    // is already undefined for double, and for float the change lies between 2.98e38 and 2.99e38.
    EXPECT_TRUE(Math::isUndefined(1e308));
    EXPECT_FALSE(Math::isUndefined(9.9e307));
    EXPECT_TRUE(Math::isUndefined(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(Math::isUndefined(2.99e38f));
    EXPECT_FALSE(Math::isUndefined(2.98e38f));
    EXPECT_TRUE(Math::isUndefined(std::numeric_limits<float>::quiet_NaN()));

    EXPECT_EQ(3, Math::abs(-3));
    EXPECT_EQ(2.5, Math::abs(2.5));
    EXPECT_TRUE(std::isnan(Math::abs(std::nan(""))));
}

TEST(Math, NearlyEqual)
{
    struct Case
    {
        double a, b;
        bool expected;
    };
    // The tolerance is absolute near zero, where 1e-13 passes and 1e-11 fails, and relative for
    // large values: at 1e20 a difference of about 1e7 passes and one of about 1e9 does not.
    const Case cases[] = {
        {0, 1e-13, true},
        {1, 1 + 1e-13, true},
        {1, -1, false},
        {0, 1, false},
        {1, 0, false},
        {1e-11, 0, false},
        {1e20, 1e20 * (1 + 1e-13), true},
        {1e20, 1e20 * (1 + 1e-11), false},
        {-5, -5, true},
        {std::nan(""), 1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Math::nearlyEqual(c.a, c.b)) << c.a << " " << c.b;
}

TEST(Math, ValueInRangeAndAngles)
{
    EXPECT_TRUE(Math::valueInRange(0.5, 0.0, 1.0));
    EXPECT_TRUE(Math::valueInRange(1.0, 0.0, 1.0));
    EXPECT_FALSE(Math::valueInRange(1.01, 0.0, 1.0));
    // Comparisons with NaN are false, so it lies in no range. Swapped bounds are an assertion
    // failure instead of a false result.
    EXPECT_FALSE(Math::valueInRange(std::nan(""), 0.0, 1.0));
    EXPECT_NE(std::string::npos, failureText([] { Math::valueInRange(0.5, 1.0, 0.0); }).find("Expression: minVal <= maxVal"));

    EXPECT_DOUBLE_EQ(3.141592653589793, Math::toRadians(180.0));
    EXPECT_DOUBLE_EQ(90.0, Math::toDegrees(3.141592653589793 / 2));
    EXPECT_FLOAT_EQ(3.1415927f, Math::toRadians(180.0f));
    EXPECT_FLOAT_EQ(1.0f, Math::fmod(7.0f, 3.0f));
    // The result takes the sign of the dividend: -7 = -2 * 3 - 1.
    EXPECT_FLOAT_EQ(-1.0f, Math::fmod(-7.0f, 3.0f));
}

TEST(Timer, TimeGrowsAndLapsRestart)
{
    rvk::ref<rvk::Timer> timer = new rvk::Timer;
    const double t1 = timer->time();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double t2 = timer->time();
    EXPECT_GE(t1, 0.0);
    // The bound is 1 ms below the sleep, so a clock that reads slightly short still passes. The
    // wide upper bound tolerates a busy machine yet would catch a result in milliseconds.
    EXPECT_GE(t2, 0.019);
    EXPECT_LT(t2, 5.0);

    // The first lap runs from construction and includes the sleep; the second starts where the
    // first was read, so it is close to zero.
    const double lap1 = timer->lapTime();
    const double lap2 = timer->lapTime();
    EXPECT_GE(lap1, 0.019);
    EXPECT_LT(lap2, lap1);
    EXPECT_GE(timer->time(), t2);  // laps leave the start alone

    timer->restart();
    EXPECT_LT(timer->time(), 0.019);
}

TEST(Trace, LinesOnTheConsole)
{
    ConsoleCapture capture;
    rvk::Trace::show(rvk::String("hello"));
    // The byte 0xE9 lies outside ASCII and reaches the console as a question mark.
    rvk::Trace::show("%d-%s", 7, "x\xe9");
    rvk::Trace::showFileLineNumber("a.cpp", 12, "");
    rvk::Trace::showFileLineNumber("b.cpp", 3, "bad");
    EXPECT_EQ("hello\n7-x?\na.cpp(12)\nb.cpp(3): msg: bad\n", capture.text());
}

TEST(Trace, FormattedOutputIsCutAt4000)
{
    // The limit covers the text alone. The line feed comes on top, so 4001 chars are printed.
    const std::string longText(5000, 'q');
    ConsoleCapture capture;
    rvk::Trace::show("%s", longText.c_str());
    EXPECT_EQ(std::string(4000, 'q') + "\n", capture.text());
}

TEST(DebugTimer, Reports)
{
    ConsoleCapture capture;
    {
        // The inner scope destroys the timer before the text is read, so output from its
        // destructor would also count against the three expected lines.
        rvk::DebugTimer timer(nullptr, 0);
        timer.reportTime("done");
        timer.reportTimeMS(nullptr);
        timer.echoMessage("n=%d", 5);
    }
    const std::vector<std::string> out = lines(capture.text());
    ASSERT_EQ(3u, out.size()) << capture.text();
    EXPECT_TRUE(isTimeLine(out[0], "0: done: ", 6, " sec")) << out[0];
    // A null title leaves out both the title and its colon. The leading number counts the lines
    // this timer has printed, starting at 0.
    EXPECT_TRUE(isTimeLine(out[1], "1: ", 3, " ms")) << out[1];
    EXPECT_EQ("2: n=5", out[2]);
}

TEST(DebugTimer, PrefixLapsAndRestart)
{
    ConsoleCapture capture;
    rvk::DebugTimer timer("Load", 0);
    // A null restart prints nothing and uses up no number, which is why "go" still gets 0.
    timer.restart(nullptr);
    timer.restart("go");
    timer.reportLapTime("parse");
    timer.reportLapTimeMS("parse");
    const std::vector<std::string> out = lines(capture.text());
    ASSERT_EQ(3u, out.size()) << capture.text();
    EXPECT_EQ("0: Load: go", out[0]);
    EXPECT_TRUE(isTimeLine(out[1], "1: Load: parse: ", 6, " sec")) << out[1];
    EXPECT_TRUE(isTimeLine(out[2], "2: Load: parse: ", 3, " ms")) << out[2];
}

TEST(DebugTimer, DisabledReportsNothing)
{
    ConsoleCapture capture;
    // The only difference from the timer above is the 1 in place of 0, and it silences the
    // reports, restart and echoMessage alike.
    rvk::DebugTimer timer("Load", 1);
    timer.restart("x");
    timer.reportTime("x");
    timer.reportTimeMS("x");
    timer.reportLapTime("x");
    timer.reportLapTimeMS("x");
    timer.echoMessage("%d", 1);
    EXPECT_EQ("", capture.text());
}

TEST(MultiCore, AlwaysOff)
{
    EXPECT_FALSE(rvk::isMultiCoreEnabled());
    // The request to switch on is accepted without an error but has no effect.
    rvk::setMultiCoreEnabled(true);
    EXPECT_FALSE(rvk::isMultiCoreEnabled());
    EXPECT_STREQ("Version built without multi-core support (Intel TBB)", rvk::multiCoreSupportText());
}
