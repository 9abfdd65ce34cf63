/*
 * Exercises the text, byte buffer, time and index helpers, mostly with small tables of input and
 * expected output. Each test runs under a fixed C.UTF-8 locale, since the locale is state of the
 * whole process, and the fixture puts the former one back afterwards. Tests that expect log text
 * raise the logger's level and capture the console within a block, so that both end with it.
 * Outputs are preset with recognizable values to show whether a refused call wrote to them, and
 * returned buffers are held in array unique_ptrs because the caller must free them.
 */
#include <clocale>
#include <limits>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "rvkLog.h"
#include "rvkString.h"
#include "WQOArray.h"
#include "WQOBaseTypes.h"
#include "WQOLinAlgebra.h"
#include "WQOString.h"
#include "WQOUtils.h"

namespace {

// Saves the process-wide locale before each test and restores it afterwards, so results depend
// neither on the environment nor on the order of tests.
class WQUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A null locale name only queries. The text is copied because a later setlocale call may
        // overwrite the returned buffer, and it is saved before the assertion because TearDown
        // runs even when SetUp fails.
        m_previous = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    }
    void TearDown() override { std::setlocale(LC_ALL, m_previous.c_str()); }

private:
    std::string m_previous;
};

// Raises "tov.rvk.unstruct" to debug for the test's lifetime.
class DebugLevel
{
public:
    // The old level is read before the new one is set, since the destructor has to restore it.
    DebugLevel() : m_logger(rvk::LogManager::instance()->logger("tov.rvk.unstruct"))
    {
        m_previous = m_logger->level();
        m_logger->setLevel(rvk::Logger::LEVEL_DEBUG);
    }
    // Runs also when an ASSERT leaves the test early, so a failing test does not leave the logger
    // at debug level.
    ~DebugLevel() { m_logger->setLevel(m_previous); }

private:
    rvk::Logger* m_logger;
    int m_previous;
};

// Copies the array into a vector, which can be compared as a whole and printed by the test
// framework on a mismatch.
std::vector<int> Items(const WQIntArray& ai)
{
    std::vector<int> v;
    for (int i = 0; i < ai.GetNumItems(); ++i) v.push_back(ai[i]);
    return v;
}

// Unsigned bytes compare equal to literals such as 0xC3 even where plain char is signed.
std::vector<unsigned char> Bytes(const char* p, int n)
{
    return std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(p),
                                      reinterpret_cast<const unsigned char*>(p) + n);
}

}  // namespace

//--------------------------------------------------------------------------------------------------
// Parsers
//--------------------------------------------------------------------------------------------------

TEST_F(WQUtilsTest, ScalarParsersReadLeadingNumberAndRejectBlankText)
{
    // The -7 must survive every refused text below; only a text that starts with a number, after
    // optional blanks, may replace it.
    int i = -7;
    EXPECT_TRUE(WQStringToInt(WQString(u"12abc"), &i));
    EXPECT_EQ(12, i);
    i = -7;
    EXPECT_FALSE(WQStringToInt(WQString(u"   "), &i));
    EXPECT_FALSE(WQStringToInt(WQString(), &i));
    EXPECT_FALSE(WQStringToInt(WQString(u"x1"), &i));
    EXPECT_EQ(-7, i);

    float f = 0;
    EXPECT_TRUE(WQStringToFloat(WQString(u" 2.5e1"), &f));
    EXPECT_FLOAT_EQ(25.0f, f);
    double d = 0;
    // Parsing stops at the semicolon without failing, just as "12abc" gives 12.
    EXPECT_TRUE(WQStringToDouble(WQString(u"-0.125;"), &d));
    EXPECT_DOUBLE_EQ(-0.125, d);

    EXPECT_RVK_ASSERT(WQStringToInt(WQString(u"1"), nullptr), "pInt");
    EXPECT_RVK_ASSERT(WQStringToFloat(WQString(u"1"), nullptr), "pFloat");
    EXPECT_RVK_ASSERT(WQStringToDouble(WQString(u"1"), nullptr), "pDouble");
}

TEST_F(WQUtilsTest, VectorParserKeepsComponentsReadBeforeFailure)
{
    WQVector v(9, 9, 9);
    EXPECT_TRUE(WQStringToVector(WQString(u" 1 , 2,3 "), &v, true));
    EXPECT_EQ(WQVector(1, 2, 3), v);

    v.Set(9, 9, 9);
    // Two numbers are too few, yet x and y are already stored when the parser gives up; z keeps
    // its 9. Callers that need the old vector after a failure must keep a copy.
    EXPECT_FALSE(WQStringToVector(WQString(u"1 2"), &v, false));
    EXPECT_EQ(WQVector(1, 2, 9), v);

    // The blank pattern does not accept commas.
    v.Set(9, 9, 9);
    EXPECT_FALSE(WQStringToVector(WQString(u"1,2,3"), &v, false));
    EXPECT_RVK_ASSERT(WQStringToVector(WQString(u"1 2 3"), nullptr, false), "pVec");
}

TEST_F(WQUtilsTest, ColorParserClampsOnlyWhenAccepted)
{
    WQByteColor c(1, 2, 3);
    // The last flag asks for clamping. Without it the 300 refuses the whole color, and no channel
    // is changed.
    EXPECT_FALSE(WQStringToColor(WQString(u"300 20 10"), &c, false, false));
    EXPECT_EQ(WQByteColor(1, 2, 3), c);
    // Clamping moves 300 down to 255 and -4 up to 0, while 20 passes through.
    EXPECT_TRUE(WQStringToColor(WQString(u"300 20 -4"), &c, false, true));
    EXPECT_EQ(WQByteColor(255, 20, 0), c);
    EXPECT_TRUE(WQStringToColor(WQString(u"10, 20 ,30"), &c, true, false));
    EXPECT_EQ(WQByteColor(10, 20, 30), c);
    // Clamping does not make up for a missing channel, and unlike the vector parser nothing is
    // stored from an incomplete text.
    EXPECT_FALSE(WQStringToColor(WQString(u"10 20"), &c, false, true));
    EXPECT_EQ(WQByteColor(10, 20, 30), c);
    EXPECT_RVK_ASSERT(WQStringToColor(WQString(u"1 2 3"), nullptr, false, true), "pColor");
}

TEST_F(WQUtilsTest, IntListExpandsRangesAndKeepsFirstOccurrence)
{
    struct Case
    {
        const char16_t* text;
        std::vector<int> expected;
    };
    // In "1,3-5,3" the range gives 3, 4 and 5, and the final 3 is dropped because it is already
    // listed. The last case ends at the largest int, where a loop that counts one past the end of
    // the range would overflow.
    const Case cases[] = {
        {u"1,3-5,3", {1, 3, 4, 5}},
        {u"1,,2", {1}},          // an empty token ends the list
        {u"1, 2", {1, 2}},
        {u"7", {7}},
        {u"4-4,2-3", {4, 2, 3}},
        {u"1,5-3", {1}},         // an inverted range adds nothing
        {u"2147483646-2147483647", {2147483646, 2147483647}},
    };
    for (const Case& c : cases)
    {
        WQIntArray ai;
        EXPECT_TRUE(WQStringToIntArray(WQString(c.text), &ai)) << rvk::String(c.text).toStdString();
        EXPECT_EQ(c.expected, Items(ai)) << rvk::String(c.text).toStdString();
    }
}

TEST_F(WQUtilsTest, IntListFailuresLeaveOutputUnchanged)
{
    // Some of these fail only after a good start, such as "1,x", so values must not reach the
    // output before the whole text is accepted. "5-3" fails because the list stays empty, whereas
    // "1,5-3" succeeds with the 1.
    const char16_t* failures[] = {
        u"-2",        // negative numbers are not accepted
        u"",
        u" ",
        u",1",        // blank first token
        u"1,x",
        u"1-",
        u"5-3",       // names nothing
        u"1-2000000000",  // would expand beyond any sensible list
    };
    for (const char16_t* text : failures)
    {
        WQIntArray ai;
        // An existing item reveals both an output that was cleared and one that was partly
        // appended to.
        ai.Append(42);
        EXPECT_FALSE(WQStringToIntArray(WQString(text), &ai)) << rvk::String(text).toStdString();
        EXPECT_EQ(std::vector<int>{42}, Items(ai)) << rvk::String(text).toStdString();
    }

    // The caller's own tokenizer position is not moved.
    WQString s(u"8,9");
    // GetFirstWord starts a walk through the words that GetNextWord continues. The parser is
    // called between the two and must not disturb that position, or the "9" would be lost.
    EXPECT_EQ(WQString(u"8"), s.GetFirstWord(u','));
    WQIntArray ai;
    EXPECT_TRUE(WQStringToIntArray(s, &ai));
    EXPECT_EQ(WQString(u"9"), s.GetNextWord(u','));

    EXPECT_RVK_ASSERT(WQStringToIntArray(WQString(u"1"), nullptr), "paiValues");
}

//--------------------------------------------------------------------------------------------------
// Hashing and byte buffers
//--------------------------------------------------------------------------------------------------

TEST_F(WQUtilsTest, HashTextIsRsHashOverUnits)
{
    EXPECT_EQ(0u, WQHashText(u"", 0));
    // The running hash starts at 0, so the first unit is added to nothing and a single unit hashes
    // to its own code.
    EXPECT_EQ(0x4Eu, WQHashText(u"N", 1));
    // h = 'a' * (63689 * 378551) + 'b', wrapped to 32 bits.
    const unsigned int a2 = 63689u * 378551u;
    // The second unit's step multiplies the hash so far by a2. Unsigned arithmetic wraps by
    // definition, so the expected value is the same on every platform with a 32-bit unsigned int.
    EXPECT_EQ(97u * a2 + 98u, WQHashText(WQString(u"ab")));
    // Only the given count of units counts.
    EXPECT_EQ(WQHashText(u"ab", 2), WQHashText(u"abc", 2));
    // A null text is refused even with length 0, while an empty text of length 0 hashes to 0.
    EXPECT_RVK_ASSERT(WQHashText(nullptr, 0), "pszValue");
    EXPECT_RVK_ASSERT(WQHashText(u"a", -1), "iLength >= 0");
}

TEST_F(WQUtilsTest, Utf8BufferRoundTrips)
{
    struct Case
    {
        const char16_t* text;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {u"abc", {0x61, 0x62, 0x63, 0x00}},
        {u"\u00e9", {0xC3, 0xA9, 0x00}},
        {u"a\tb", {0x61, 0x09, 0x62, 0x00}},  // a control character takes the UTF-8 branch
        // A pair as one sequence, as other programs read it.
        {u"\u20ac\U0001F600", {0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0x00}},
        {u"", {0x00}},
    };
    for (const Case& c : cases)
    {
        int n = 0;
        // The buffer is handed to the caller and has to be released as an array, hence char[] in
        // the pointer type.
        std::unique_ptr<char[]> p(WQStringToUtf8Buffer(WQString(c.text), &n));
        ASSERT_TRUE(p);
        // The count includes the closing zero byte, so "abc" gives 4 bytes and an empty text gives
        // 1.
        EXPECT_EQ(c.bytes, Bytes(p.get(), n));
        EXPECT_EQ(WQString(c.text), WQStringFromUtf8Buffer(p.get(), n));
    }

    int n = 0;
    // A null string is written like an empty one: a buffer holding just the zero, not a null
    // pointer.
    std::unique_ptr<char[]> pNull(WQStringToUtf8Buffer(WQString(), &n));
    EXPECT_EQ(1, n);
    EXPECT_EQ(0, pNull[0]);
}

TEST_F(WQUtilsTest, Utf8BufferKeepsALoneSurrogateAsItIsRead)
{
    // 0xD800 is the first half of a pair whose second half is missing. It is written as the three
    // bytes ED A0 80, which strict UTF-8 does not allow, and the reader accepts them again so that
    // no unit is lost.
    const char16_t text[] = {u'a', 0xD800, u'b', 0};
    int n = 0;
    std::unique_ptr<char[]> p(WQStringToUtf8Buffer(WQString(text), &n));
    ASSERT_TRUE(p);
    EXPECT_EQ((std::vector<unsigned char>{0x61, 0xED, 0xA0, 0x80, 0x62, 0x00}), Bytes(p.get(), n));
    EXPECT_EQ(WQString(text), WQStringFromUtf8Buffer(p.get(), n));
}

TEST_F(WQUtilsTest, Utf8ReaderStaysWithinGivenBytes)
{
    // No terminator within the count: only the counted bytes are read.
    const char unterminated[] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(WQString(u"ab"), WQStringFromUtf8Buffer(unterminated, 2));

    // A byte above 127 anywhere in the counted bytes switches to UTF-8, even after the zero.
    const char afterZero[] = {'\xC3', '\xA9', 0, '\xC8'};
    // The lead byte C8 behind the zero is never decoded; the text ends at the zero with the one
    // character from C3 A9.
    EXPECT_EQ(WQString(u"\u00e9"), WQStringFromUtf8Buffer(afterZero, 4));
    const char plain[] = {'h', 'i', 0, 'x'};
    EXPECT_EQ(WQString(u"hi"), WQStringFromUtf8Buffer(plain, 4));

    // A null pointer gives an empty text whatever the count says, and so does a count of 0.
    EXPECT_EQ(WQString(u""), WQStringFromUtf8Buffer(nullptr, 3));
    EXPECT_EQ(WQString(u""), WQStringFromUtf8Buffer("abc", 0));
}

TEST_F(WQUtilsTest, Utf8ReaderReplacesWhatIsNotUtf8)
{
    // A Windows-1252 ellipsis and a sequence cut short each read as U+FFFD; the rest reads on.
    const char bytes[] = "a\x85" "b\xE2\x82" "c";
    // The literal above is split after its escapes because b and c are hex digits and would
    // otherwise be read as part of them.
    int iReplaced = -1;
    // The lone 85 is one replacement, and E2 82 without its third byte is also one, not two. The c
    // that cuts the sequence short is kept as a character of its own.
    EXPECT_EQ(WQString(u"a\uFFFDb\uFFFDc"), WQStringFromUtf8Buffer(bytes, sizeof(bytes), &iReplaced));
    EXPECT_EQ(2, iReplaced);
    // The counter is set anew by each call, so the 2 from before becomes 0 here.
    EXPECT_EQ(WQString(u"\u00e9"), WQStringFromUtf8Buffer("\xC3\xA9", 2, &iReplaced));
    EXPECT_EQ(0, iReplaced);
}

TEST_F(WQUtilsTest, WideBytesKeepEveryUnit)
{
    const WQString s(u"A\u00e9\u20ac");
    int n = 0;
    std::unique_ptr<unsigned char[]> p(WQStringToWideBytes(s, &n));
    ASSERT_EQ(6, n);
    // Each unit is stored low byte first, so 20AC becomes AC 20, and no terminator is added: three
    // units make six bytes.
    const std::vector<unsigned char> expected = {0x41, 0x00, 0xE9, 0x00, 0xAC, 0x20};
    EXPECT_EQ(expected, std::vector<unsigned char>(p.get(), p.get() + n));
    // The reader counts 16-bit units, not bytes, hence the division by two.
    EXPECT_EQ(s, WQStringFromWideBytes(p.get(), n / 2));

    // Empty and null texts give no buffer at all and a count of -1, unlike the UTF-8 writer, which
    // returns a lone zero.
    EXPECT_EQ(nullptr, WQStringToWideBytes(WQString(u""), &n));
    EXPECT_EQ(-1, n);
    n = 0;
    EXPECT_EQ(nullptr, WQStringToWideBytes(WQString(), &n));
    EXPECT_EQ(-1, n);
    EXPECT_EQ(WQString(u""), WQStringFromWideBytes(nullptr, 2));
    EXPECT_EQ(WQString(u""), WQStringFromWideBytes(p.get(), 0));
}

//--------------------------------------------------------------------------------------------------
// Small text helpers
//--------------------------------------------------------------------------------------------------

TEST_F(WQUtilsTest, ConcatTextStaysWithinDestination)
{
    // Room for seven characters and the terminator.
    char16_t sz[8];
    std::memcpy(sz, u"ab", 3 * sizeof(char16_t));
    EXPECT_EQ(sz, WQConcatText(sz, u"cd", u"ef", 8, false));
    EXPECT_EQ(std::u16string(u"abcdef"), std::u16string(sz));

    // The last argument set to true starts over instead of appending. The two parts make exactly
    // seven characters, the most that fits.
    EXPECT_EQ(sz, WQConcatText(sz, u"123", u"4567", 8, true));
    EXPECT_EQ(std::u16string(u"1234567"), std::u16string(sz));

    WQConcatText(sz, nullptr, u"xy", 8, true);
    EXPECT_EQ(std::u16string(u"xy"), std::u16string(sz));

    // An unterminated destination is never read beyond its size.
    char16_t full[4] = {u'p', u'q', u'r', u's'};
    // All four units are in use without a zero, so nothing can be appended; the last unit gives
    // way to the terminator and "pqr" remains.
    WQConcatText(full, u"zz", nullptr, 4, false);
    EXPECT_EQ(std::u16string(u"pqr"), std::u16string(full));

    EXPECT_EQ(nullptr, WQConcatText(nullptr, u"a", u"b", 4, true));
    char16_t untouched[2] = {u'k', 0};
    // With a size of 0 not even a terminator may be written, although starting over was asked for.
    WQConcatText(untouched, u"a", u"b", 0, true);
    EXPECT_EQ(u'k', untouched[0]);
}

TEST_F(WQUtilsTest, NumberHelpers)
{
    char16_t sz[] = u"ab\ncd\n";
    // Returns the length of the text, 6, not the number of line feeds replaced, which is 2. The
    // second line stays in place behind the first zero.
    EXPECT_EQ(6, WQZeroLineFeeds(sz));
    EXPECT_EQ(std::u16string(u"ab"), std::u16string(sz));
    EXPECT_EQ(u'c', sz[3]);

    // Zero counts as having no digits, which a caller computing a field width must allow for.
    EXPECT_EQ(0, WQGetNumDigits(0));
    EXPECT_EQ(1, WQGetNumDigits(9));
    EXPECT_EQ(2, WQGetNumDigits(10));
    EXPECT_EQ(10, WQGetNumDigits(4294967295u));

    // Results are 1, 2 or 5 times a power of ten: 101 goes up to 200, and 10 is already such a
    // number and stays. Zero and negative input give 0.
    const float nice[][2] = {{0.3f, 0.5f}, {7.0f, 10.0f}, {10.0f, 10.0f}, {101.0f, 200.0f},
                             {-1.0f, 0.0f}, {0.0f, 0.0f}, {0.0015f, 0.002f}};
    for (const auto& c : nice) EXPECT_FLOAT_EQ(c[1], WQRoundUpToNiceNumber(c[0])) << c[0];

    EXPECT_TRUE(WQIsSameBool(0, 0));
    // Only zero against non-zero matters, so -3 and 5 are the same truth value.
    EXPECT_TRUE(WQIsSameBool(-3, 5));
    EXPECT_FALSE(WQIsSameBool(0, 2));
}

//--------------------------------------------------------------------------------------------------
// Time stamps
//--------------------------------------------------------------------------------------------------

TEST_F(WQUtilsTest, TimeStampsCompareFieldByFieldAndFormatWithoutMilliseconds)
{
    // The fields run from year down to milliseconds; the final 10 does not appear in the formatted
    // text.
    const int t[7] = {2024, 3, 5, 7, 8, 9, 10};
    EXPECT_EQ(WQString(u"2024-03-05T07:08:09"), WQGetTimeString(t));
    EXPECT_EQ(0, WQCompareTime(t, t));

    // Each field outranks all later ones.
    for (int i = 0; i < 7; ++i)
    {
        int later[7];
        std::memcpy(later, t, sizeof(t));
        later[i] += 1;
        // For i = 1 the stamp becomes 2024, 4, 0, 2, 3, 4, 5: the month alone must decide,
        // although every later field is smaller. Such fields are not valid dates, but the
        // comparison looks only at the numbers.
        for (int k = i + 1; k < 7; ++k) later[k] -= 5;
        EXPECT_EQ(-1, WQCompareTime(t, later)) << i;
        EXPECT_EQ(1, WQCompareTime(later, t)) << i;
    }
}

TEST_F(WQUtilsTest, GetTimeMatchesPlatformClock)
{
    int utc[7];
    const std::time_t before = std::time(nullptr);
    WQGetTime(utc, false);
    std::tm tmUtc {};
    gmtime_r(&before, &tmUtc);
    // The C library counts years from 1900 and months from 0, whereas these arrays hold the full
    // year and months from 1.
    EXPECT_EQ(tmUtc.tm_year + 1900, utc[0]);
    EXPECT_GE(utc[1], 1);
    EXPECT_LE(utc[1], 12);
    EXPECT_GE(utc[6], 0);
    EXPECT_LT(utc[6], 1000);

    int local[7];
    WQGetTime(local, true);
    std::tm tmLocal {};
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &tmLocal);
    EXPECT_EQ(tmLocal.tm_year + 1900, local[0]);
    EXPECT_EQ(tmLocal.tm_mon + 1, local[1]);
}

//--------------------------------------------------------------------------------------------------
// Index helpers
//--------------------------------------------------------------------------------------------------

TEST_F(WQUtilsTest, OneToZeroBasedStopsAtFirstNegativeAndLogsAtDebug)
{
    int ai[] = {1, 0, 3};
    {
        DebugLevel debug;
        ConsoleCapture console;
        // The 1 becomes 0, then the 0 becomes -1, which is stored and reported with its position
        // 1, and the 3 is never reached. The array is therefore left partly converted after a
        // failure.
        EXPECT_FALSE(WQArrayOneToZeroBased(ai, 3));
        EXPECT_NE(std::string::npos, console.text().find("Index below zero : -1. Node : 1")) << console.text();
    }
    EXPECT_EQ(0, ai[0]);
    EXPECT_EQ(-1, ai[1]);
    EXPECT_EQ(3, ai[2]);

    // Below debug level nothing is logged.
    int ai2[] = {0};
    // The block above has ended, so the logger is back at its former level here.
    ConsoleCapture console;
    EXPECT_FALSE(WQArrayOneToZeroBased(ai2, 1));
    EXPECT_EQ("", console.text());

    // The smallest int has no counterpart one below: refused, not wrapped to the largest.
    int aiLowest[] = {2, std::numeric_limits<int>::min()};
    EXPECT_FALSE(WQArrayOneToZeroBased(aiLowest, 2));
    EXPECT_EQ(std::numeric_limits<int>::min(), aiLowest[1]);

    int ok[] = {1, 2, 5};
    EXPECT_TRUE(WQArrayOneToZeroBased(ok, 3));
    EXPECT_EQ(4, ok[2]);
    // A count of 0 succeeds because there is nothing to convert; a negative count or a null array
    // is refused.
    EXPECT_TRUE(WQArrayOneToZeroBased(ok, 0));
    EXPECT_FALSE(WQArrayOneToZeroBased(ok, -1));
    EXPECT_FALSE(WQArrayOneToZeroBased(nullptr, 1));
}

TEST_F(WQUtilsTest, SortedIndicesAndIdConversion)
{
    const int ids[] = {30, 10, 20, 50};
    int order[4];
    ASSERT_TRUE(WQGetSortedIndices(ids, order, 4));
    // Each entry is a position in ids, in order of rising value: 10 is at 1, 20 at 2, 30 at 0 and
    // 50 at 3. The ids themselves are not moved.
    EXPECT_EQ((std::vector<int>{1, 2, 0, 3}), std::vector<int>(order, order + 4));

    const int sorted[] = {1, 1, 2};
    int identity[3] = {-1, -1, -1};
    ASSERT_TRUE(WQGetSortedIndices(sorted, identity, 3));
    // Equal ids keep their original order here, so input that is already sorted gives 0, 1, 2.
    EXPECT_EQ((std::vector<int>{0, 1, 2}), std::vector<int>(identity, identity + 3));
    EXPECT_FALSE(WQGetSortedIndices(ids, order, 0));
    EXPECT_FALSE(WQGetSortedIndices(nullptr, order, 4));

    int values[] = {50, 10, 30};
    // Replaces each ID by its position in ids: 50 is at 3, 10 at 1, 30 at 0. The order array must
    // have been built from the same ids.
    ASSERT_TRUE(WQConvertIDsToIndices(ids, order, 4, values, 3));
    EXPECT_EQ((std::vector<int>{3, 1, 0}), std::vector<int>(values, values + 3));

    int missing[] = {20, 99, 10};
    {
        DebugLevel debug;
        ConsoleCapture console;
        EXPECT_FALSE(WQConvertIDsToIndices(ids, order, 4, missing, 3));
        EXPECT_NE(std::string::npos,
                  console.text().find("Refers to node with user defined ID = 99. No such ID exists."))
            << console.text();
    }
    // The 20 was already converted to 2 when the unknown 99 stopped the run, so the 10 after it is
    // still an ID. After a failure the array mixes indices and IDs.
    EXPECT_EQ((std::vector<int>{2, 99, 10}), std::vector<int>(missing, missing + 3));
    EXPECT_FALSE(WQConvertIDsToIndices(ids, order, 0, values, 3));
    EXPECT_FALSE(WQConvertIDsToIndices(ids, nullptr, 4, values, 3));
}

TEST_F(WQUtilsTest, ByteOrderOfThisMachine)
{
    const unsigned int uiValue = 0x01020304u;
    unsigned char first = 0;
    // The byte at the lowest address is 01 on a big-endian machine and 04 on a little-endian one,
    // so the expectation comes from the machine itself.
    std::memcpy(&first, &uiValue, 1);
    EXPECT_EQ(first == 0x01, WQIsBigEndian());
}
