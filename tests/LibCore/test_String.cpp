/*
 * Pins down the UTF-16 string class, its byte array and the surrogate pair helper, mostly by
 * comparing exact code units and bytes. Small helpers expose those units and bytes, zeros
 * included, and make failed comparisons readable. Marker filling, number formatting, lenient UTF-8
 * decoding and the search for lone surrogates run from tables of cases, so a new case there is a
 * new row. Violated preconditions are matched by the text of their condition through
 * EXPECT_RVK_ASSERT. The locale test alters process-wide state and puts it back before it compares
 * results.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <clocale>
#include <functional>
#include <limits>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "rvkString.h"
#include "rvkUtf16.h"

using rvk::CharArray;
using rvk::String;

namespace {

// Comparing units instead of String objects keeps operator== out of the check and lets an expected
// value list zeros and lone surrogates.
std::u16string units(const String& s)
{
    return s.toStdWString();
}

// The size is passed on because a string built from the pointer alone would end at the first zero
// byte.
std::string bytes(const CharArray& a)
{
    return std::string(a.ptr(), a.size());
}

// Readable failure output for UTF-16 text.
std::string show(const String& s)
{
    std::string out;
    for (char16_t c : units(s))
    {
        if (c >= 0x20 && c < 0x7F) out.push_back(static_cast<char>(c));
        else out += "\\u" + std::to_string(static_cast<unsigned>(c));
    }
    return out;
}

// One row of the marker table. The calls are a function so that a row can chain several arg calls
// and pick any overload.
struct ArgCase
{
    const char* pattern;
    std::function<String(const String&)> calls;
    const char* expected;
};

// Each arg call finds the lowest marker number in the text and fills every marker that has it. A
// marker is a percent sign with one or two digits; other percent signs stay. A positive width pads
// on the left, a negative one on the right, and longer text is not cut.
TEST(StringArg, MarkerTable)
{
    // In "%99 %5 %99" the first call fills %5 and the second both %99, giving "2 1 2". "%123"
    // reads as marker 12 followed by a 3, hence "x3". Inserted text is scanned again by the next
    // call: "%1" put into "%1 %2" is itself replaced by Q.
    const std::vector<ArgCase> cases = {
        {"Negative block id %1 supplied.", [](const String& s) { return s.arg(-5); }, "Negative block id -5 supplied."},
        {"%1 of %2", [](const String& s) { return s.arg(3).arg(10); }, "3 of 10"},
        {"%2 before %1", [](const String& s) { return s.arg(String("a")); }, "%2 before a"},
        {"%2 before %1", [](const String& s) { return s.arg(String("a")).arg(String("b")); }, "b before a"},
        {"%1 and %1", [](const String& s) { return s.arg(String("x")); }, "x and x"},
        {"%10 and %1", [](const String& s) { return s.arg(String("y")); }, "%10 and y"},
        {"%%1", [](const String& s) { return s.arg(String("x")); }, "%x"},
        {"%a %1", [](const String& s) { return s.arg(String("x")); }, "%a x"},
        {"100%", [](const String& s) { return s.arg(String("x")); }, "100%"},
        {"%123", [](const String& s) { return s.arg(String("x")); }, "x3"},
        {"%0 %1", [](const String& s) { return s.arg(String("x")); }, "x %1"},
        {"%1", [](const String& s) { return s.arg(String("ab"), 5); }, "   ab"},
        {"%1", [](const String& s) { return s.arg(String("ab"), -5); }, "ab   "},
        {"%1", [](const String& s) { return s.arg(String("ab"), 5, u'*'); }, "***ab"},
        {"%1", [](const String& s) { return s.arg(String("abcdef"), 3); }, "abcdef"},
        {"%1 %2", [](const String& s) { return s.arg(String("%1")); }, "%1 %2"},
        {"%1 %2", [](const String& s) { return s.arg(String("%1")).arg(String("Q")); }, "Q %2"},
        {"%1", [](const String& s) { return s.arg(2.5); }, "2.5"},
        {"%1", [](const String& s) { return s.arg(2.5, 0, 'f', 3); }, "2.500"},
        // further shapes of the marker scan
        {"", [](const String& s) { return s.arg(String("x")); }, ""},
        {"%", [](const String& s) { return s.arg(String("x")); }, "%"},
        {"%1%", [](const String& s) { return s.arg(String("x")); }, "x%"},
        {"%1%1", [](const String& s) { return s.arg(String("")); }, ""},
        {"%00%0", [](const String& s) { return s.arg(String("z")); }, "zz"},
        {"a%3b%2c%3", [](const String& s) { return s.arg(String("X"), -3, u'.'); }, "a%3bX..c%3"},
        {"%99 %5 %99", [](const String& s) { return s.arg(1).arg(2); }, "2 1 2"},
        {"%1 %1", [](const String& s) { return s.arg(String("abc"), 4, u'_'); }, "_abc _abc"},
    };
    for (const ArgCase& c : cases)
    {
        const String pattern(c.pattern);
        const String result = c.calls(pattern);
        EXPECT_EQ(String(c.expected), result) << "pattern '" << c.pattern << "' gave '" << show(result) << "'";
        // arg returns a new string, so one pattern can serve several calls.
        EXPECT_EQ(String(c.pattern), pattern) << "pattern changed";
    }
}

TEST(StringArg, ArgumentTypes)
{
    // The brackets make padding and empty results visible. The integer limits below show that no
    // overload narrows its argument or loses its sign.
    const String p("<%1>");
    EXPECT_EQ(String("<-2147483648>"), p.arg(std::numeric_limits<int>::min()));
    EXPECT_EQ(String("<4294967295>"), p.arg(std::numeric_limits<unsigned int>::max()));
    EXPECT_EQ(String("<18446744073709551615>"), p.arg(std::numeric_limits<size_t>::max()));
    EXPECT_EQ(String("<-9223372036854775808>"), p.arg(std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(String("<9223372036854775807>"), p.arg(std::numeric_limits<long long>::max()));
    EXPECT_EQ(String("<18446744073709551615>"), p.arg(std::numeric_limits<unsigned long long>::max()));
    EXPECT_EQ(String("<q>"), p.arg('q'));
    EXPECT_EQ(String("<007>"), p.arg(7, 3, u'0'));
    EXPECT_EQ(String("<1.5  >"), p.arg(1.5f, -5));
    // Without a format, doubles keep six significant digits, so 1234567 is rounded and turns to
    // exponent form.
    EXPECT_EQ(String("<1.23457e+06>"), p.arg(1234567.0));
    EXPECT_EQ(String("<1.2E+03>"), p.arg(1234.0, 0, 'E', 1));
    // An unknown format letter gives empty text, not an error, so just the brackets remain.
    EXPECT_EQ(String("<>"), p.arg(1.0, 0, 'x'));
    EXPECT_EQ(String("<ab>"), p.arg("ab"));
    EXPECT_EQ(String("<\xC3\xA9>"), p.arg(std::string("\xC3\xA9")));  // narrow text widens byte by byte
}

TEST(StringArg, ChainedCallsFillInAscendingOrder)
{
    // The number in a marker decides, not its place: "file" goes to %1, 12 to %2 and 4 to %3,
    // although %3 comes first in the text.
    const String msg = String("Entry %3 of %1 in '%2'").arg(String("file")).arg(12u).arg(size_t(4));
    EXPECT_EQ(String("Entry 4 of file in '12'"), msg);
}

// A marker inside an argument stays as it is, whichever argument follows.
TEST(StringArg, ComposeFillsEveryMarkerInOnePass)
{
    // With chained arg calls the 7 would land in the %1 that the name brought along, giving "name
    // 'x7y%2' (id %2)". One pass over the pattern never looks at inserted text.
    EXPECT_EQ(String("name 'x%1y%2' (id 7)"), String::compose("name '%1' (id %2)", {String("x%1y%2"), String("7")}));
    // A marker with no matching argument stays in the text, and so does a bare percent sign.
    EXPECT_EQ(String("b a %3 %"), String::compose("%2 %1 %3 %", {String("a"), String("b")}));
    EXPECT_EQ(String("%1"), String::compose("%1", {}));
}

TEST(StringConstruct, NarrowTextWidensWithSignExtension)
{
    // As a signed char the byte E9 is -23, which widens to FFE9 and not to the Latin-1 unit 00E9.
    EXPECT_EQ((std::u16string{u'a', 0xFFE9, u'z'}), units(String("a\xE9z")));
    // The explicit length carries the zero byte into the std::string, and the conversion must keep
    // it.
    EXPECT_EQ((std::u16string{u'a', 0, 0xFF80}), units(String(std::string("a\0\x80", 3))));
    // The count of 2 ends the text after b. The literal is in two parts because b, c and d are hex
    // digits and would otherwise extend the escape.
    EXPECT_EQ((std::u16string{0xFFE9, u'b'}), units(String::fromAscii("\xE9" "bcd", 2)));
    EXPECT_EQ(String("abc"), String::fromAscii("abc"));
    EXPECT_TRUE(String::fromAscii(nullptr).isEmpty());
    // The casts select the overload for each character type; a null pointer gives an empty string
    // in all three.
    EXPECT_TRUE(String(static_cast<const char*>(nullptr)).isEmpty());
    EXPECT_TRUE(String(static_cast<const char16_t*>(nullptr)).isEmpty());
    EXPECT_TRUE(String(static_cast<const wchar_t*>(nullptr)).isEmpty());
    EXPECT_EQ(String("+"), String(u"+"));
    // Where wchar_t has 32 bits, the last character is a single element and must be split into
    // D83D DE00.
    EXPECT_EQ((std::u16string{u'A', 0x00E9, 0xD83D, 0xDE00}), units(String(L"A\u00E9\U0001F600")));
}

TEST(StringConstruct, CharAndNumbers)
{
    EXPECT_EQ(String("A"), String('A'));
    // A single char widens without its sign, to 00E9, while the same byte inside a text becomes
    // FFE9.
    EXPECT_EQ((std::u16string{0x00E9}), units(String('\xE9')));
    EXPECT_EQ(String("-42"), String(-42));
    EXPECT_EQ(String("4294967295"), String(4294967295u));
    EXPECT_EQ(String("-9223372036854775808"), String(std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(String("18446744073709551615"), String(std::numeric_limits<std::uint64_t>::max()));
    EXPECT_EQ(String("1234567"), String(1234567LL));
    EXPECT_EQ(String("1.5"), String(1.5));
    EXPECT_EQ(String("1.23457e+06"), String(1234567.0));
    // Six significant digits hide the rounding of the float; nine would show 0.100000001.
    EXPECT_EQ(String("0.1"), String(0.1f));
    EXPECT_EQ(String("1e-07"), String(1e-7));
}

TEST(StringOperators, CompareJoinAndIndex)
{
    String s("abc");
    EXPECT_TRUE(s == u"abc");
    EXPECT_TRUE(s != u"abd");
    EXPECT_TRUE(s != String("ab"));
    // A null pointer compares like empty text: unequal to "abc", equal to an empty string.
    EXPECT_FALSE(s == static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(String() == static_cast<const char16_t*>(nullptr));
    // A prefix sorts before the longer text, and B (0042) before a (0061), since units are
    // compared without regard to language or case.
    EXPECT_TRUE(String("ab") < String("abc"));
    EXPECT_TRUE(String("B") < String("a"));
    // ordering by unit value: a surrogate sorts below U+FFFD
    EXPECT_TRUE(String(u"\xD800") < String(u"\xFFFD"));
    EXPECT_EQ(String("abcde"), s + String("de"));
    EXPECT_EQ(String("xabc"), "x" + s);
    EXPECT_EQ(String("xabc"), u"x" + s);
    s += String("!");
    EXPECT_EQ(String("abc!"), s);

    String copy = s;
    // Writing through the index must reach the copy alone, even if both strings started with the
    // same contents.
    copy[0] = u'Z';
    EXPECT_EQ(String("Zbc!"), copy);
    EXPECT_EQ(String("abc!"), s);
    const String& cs = s;
    EXPECT_EQ(u'!', cs[3]);
    // The index equal to the size is refused, although c_str() has a terminator there. An empty
    // string therefore has no valid index.
    EXPECT_RVK_ASSERT(cs[4], "pos < size()");
    EXPECT_RVK_ASSERT(s[4], "pos < size()");
    EXPECT_RVK_ASSERT(String()[0], "pos < size()");

    String a("one"), b("two");
    a.swap(b);
    EXPECT_EQ(String("two"), a);
    EXPECT_EQ(String("one"), b);
    // Self-assignment must leave the text as it was.
    a = a;
    EXPECT_EQ(String("two"), a);
}

TEST(StringQueries, SizeResizeAndBuffer)
{
    String s("ab");
    EXPECT_FALSE(s.isEmpty());
    EXPECT_EQ(2u, s.size());
    // Growing fills with zero units, and these count as part of the text.
    s.resize(4);
    EXPECT_EQ((std::u16string{u'a', u'b', 0, 0}), units(s));
    s.resize(1);
    EXPECT_EQ(String("a"), s);
    EXPECT_EQ(u'a', s.c_str()[0]);
    // Shrinking has to move the terminator up to the new end.
    EXPECT_EQ(u'\0', s.c_str()[1]);
    EXPECT_TRUE(String().isEmpty());
    EXPECT_EQ(u'\0', String().c_str()[0]);
}

TEST(StringConvert, ToAscii)
{
    const String s(std::u16string{u'A', 0x00E9, 0x00FF, 0x0100, 0xFFE9});
    // Units up to 00FF become one byte and higher ones a question mark. A byte widened with its
    // sign, such as FFE9, thus does not come back as E9.
    EXPECT_EQ(std::string("A\xE9???"), bytes(s.toAscii()));
    EXPECT_EQ(std::string("A\xE9???"), s.toStdString());
    const String withNul(std::u16string{u'a', 0, u'b'});
    EXPECT_EQ(std::string("a\0b", 3), bytes(withNul.toAscii()));
    // toStdString ends at the first zero unit, unlike toAscii, which kept all three.
    EXPECT_EQ(std::string("a"), withNul.toStdString());
}

TEST(StringUtf8, EncodeUnitByUnit)
{
    EXPECT_EQ(std::string("\xC3\xA9"), bytes(String(std::u16string{0x00E9}).toUtf8()));
    EXPECT_EQ(std::string("\xE2\x82\xAC"), bytes(String(std::u16string{0x20AC}).toUtf8()));
    // These are the edges of the encoded lengths: 7F is the last unit with one byte, 7FF the last
    // with two (DF BF), and 800 the first with three (E0 A0 80).
    EXPECT_EQ(std::string("A\x7F\xDF\xBF\xE0\xA0\x80"), bytes(String(std::u16string{u'A', 0x7F, 0x7FF, 0x800}).toUtf8()));
    // each surrogate on its own, as three bytes
    EXPECT_EQ(std::string("\xED\xA0\xBD\xED\xB8\x80"), bytes(String(std::u16string{0xD83D, 0xDE00}).toUtf8()));
    EXPECT_EQ(std::string("a\0b", 3), bytes(String(std::u16string{u'a', 0, u'b'}).toUtf8()));
    EXPECT_EQ(0u, String().toUtf8().size());
}

// For bytes that leave the process: a pair as one sequence, a surrogate alone as toUtf8 gives it.
TEST(StringUtf8, StandardFormEncodesAPairAsOneSequence)
{
    EXPECT_EQ(std::string("a\xF0\x9F\x98\x80\xC3\xA9"), String(std::u16string{u'a', 0xD83D, 0xDE00, 0xE9}).toStandardUtf8());
    // Halves parted by another unit, or standing low before high as in the next check, are no pair
    // and take three bytes each.
    EXPECT_EQ(std::string("\xED\xA0\xBDx\xED\xB8\x80"), String(std::u16string{0xD83D, u'x', 0xDE00}).toStandardUtf8());
    EXPECT_EQ(std::string("\xED\xB8\x80\xED\xA0\xBD"), String(std::u16string{0xDE00, 0xD83D}).toStandardUtf8());
    EXPECT_EQ(std::string("a\0b", 3), String(std::u16string{u'a', 0, u'b'}).toStandardUtf8());
}

TEST(StringUtf8, Decode)
{
    EXPECT_EQ((std::u16string{0x00E9}), units(String::fromUtf8("\xC3\xA9")));
    EXPECT_EQ((std::u16string{0x20AC}), units(String::fromUtf8("\xE2\x82\xAC")));
    EXPECT_EQ(String("plain"), String::fromUtf8("plain"));
    EXPECT_TRUE(String::fromUtf8(nullptr).isEmpty());
    EXPECT_TRUE(String::fromUtf8("").isEmpty());

    // a lead byte cut off by the end of the text becomes one NUL unit
    EXPECT_EQ((std::u16string{u'a', 0}), units(String::fromUtf8("a\xC3")));
    // The single zero unit uses up both bytes, so the 82 is not read again as the start of a
    // character, which would trip the assertion below.
    EXPECT_EQ((std::u16string{0}), units(String::fromUtf8("\xE2\x82")));

    // A continuation byte where a character should begin violates a precondition here, while
    // decodeUtf8Lenient replaces it.
    EXPECT_RVK_ASSERT(String::fromUtf8("a\x80"), "utfStr[i] >= 0");
    EXPECT_RVK_ASSERT(String::fromUtf8("\xBF"), "utfStr[i] >= 0");
}

// Text read from a file: each maximal invalid subpart becomes one U+FFFD and the rest reads on.
TEST(StringUtf8, LenientDecodingReplacesEachMaximalInvalidSubpart)
{
    const char16_t R = 0xFFFD;
    struct Case
    {
        const char* what;
        // A std::string keeps its length, so a row may hold zero bytes.
        std::string bytes;
        std::u16string expected;
        size_t replaced;
    };
    // What counts is how far the bytes could still begin a valid sequence. E2 82 before z could,
    // so both become one replacement; 80 cannot follow E0, so E0 80 AF gives three. In the last
    // row F1 80 80, E1 80 and C2 give one each, the byte after b one and the two after c two, six
    // in all.
    const std::vector<Case> cases = {
        {"valid text is unchanged", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}, 0},
        {"smallest and largest of each length", "\xC2\x80\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         {0x80, 0x800, 0xFFFF, 0xD800, 0xDC00, 0xDBFF, 0xDFFF}, 0},
        {"a zero byte is a unit", std::string("a\0b", 3), {u'a', 0, u'b'}, 0},
        {"a Windows-1252 byte", "a\x85z", {u'a', R, u'z'}, 1},
        {"stray continuation bytes", "\x80\xBF", {R, R}, 2},
        {"overlong two-byte forms", "\xC0\xAF\xC1\xBF", {R, R, R, R}, 4},
        {"overlong three-byte form", "\xE0\x80\xAF", {R, R, R}, 3},
        {"overlong four-byte form", "\xF0\x80\x80\xAF", {R, R, R, R}, 4},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}, 4},
        // each unit of a pair on its own is how the system writes it
        {"encoded surrogates are kept", "\xED\xA0\xBD\xED\xB8\x80\xED\xB0\x80", {0xD83D, 0xDE00, 0xDC00}, 0},
        {"truncated two-byte sequence", "\xC3z", {R, u'z'}, 1},
        {"truncated three-byte sequences", "\xE2\x82z\xE2z", {R, u'z', R, u'z'}, 2},
        {"truncated four-byte sequences", "\xF0\x9F\x98z\xF0\x9Fz\xF1z", {R, u'z', R, u'z', R, u'z'}, 3},
        {"cut off by the end", "z\xF0\x9F\x98", {u'z', R}, 1},
        {"bytes F5 to FF", "\xF5\xF7\xFE\xFF", {R, R, R, R}, 4},
        {"five-byte form", "\xF8\x88\x80\x80\x80", {R, R, R, R, R}, 5},
        {"six-byte form", "\xFC\x84\x80\x80\x80\x80", {R, R, R, R, R, R}, 6},
        {"the standard's example", "a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d",
         {u'a', R, R, R, u'b', R, u'c', R, R, u'd'}, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts from a count no row expects, so a call that leaves it unwritten fails even where
        // zero is right.
        size_t replaced = 99;
        EXPECT_EQ(c.expected, String::decodeUtf8Lenient(c.bytes.data(), c.bytes.size(), &replaced));
        EXPECT_EQ(c.replaced, replaced);

        // Repaired bytes say the same to the strict decoder.
        std::string repaired = c.bytes;
        // repairUtf8 rewrites its argument in place and returns the number of replacements, so it
        // works on a copy and the row's bytes stay available for comparison.
        EXPECT_EQ(c.replaced, String::repairUtf8(repaired));
        if (c.replaced == 0)
        {
            // With nothing to replace, the bytes must come back unchanged, surrogates encoded one
            // by one included.
            EXPECT_EQ(c.bytes, repaired);
        }
        EXPECT_EQ(c.expected, String::decodeUtf8(repaired.data(), repaired.size()));
    }
    // A null pointer gives an empty result whatever length comes with it. The counter may be left
    // out.
    EXPECT_TRUE(String::decodeUtf8Lenient(nullptr, 3).empty());
    EXPECT_TRUE(String::decodeUtf8Lenient("abc", 0).empty());

    // Text the program hands over itself is still held to its form.
    EXPECT_RVK_ASSERT(String::fromUtf8("a\x85z"), "utfStr[i] >= 0");
}

TEST(StringUtf8, SupplementaryCharactersBecomeSurrogatePairs)
{
    const std::u16string grinning{0xD83D, 0xDE00};
    // 1F600 less 10000 is F600; its upper ten bits, 3D, give D83D and its lower ten, 200, give
    // DE00.
    EXPECT_EQ(grinning, units(String::fromUtf8("\xF0\x9F\x98\x80")));
    // 10FFFF is the largest code point and gives the last pair. The letters on both sides show
    // that exactly four bytes are used up.
    EXPECT_EQ((std::u16string{u'x', 0xDBFF, 0xDFFF, u'y'}), units(String::fromUtf8("x\xF4\x8F\xBF\xBFy")));
    // the unit-by-unit form this class writes reads back to the same pair
    EXPECT_EQ(grinning, units(String::fromUtf8("\xED\xA0\xBD\xED\xB8\x80")));

    const String s(grinning);
    // The bytes are passed without a length, so the round trip depends on the terminator and on
    // text without zero units. The temporary array lives until the whole expression ends.
    EXPECT_EQ(s, String::fromUtf8(s.toUtf8().ptr()));
    const String mixed(std::u16string{u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0xFFFF});
    EXPECT_EQ(mixed, String::fromUtf8(mixed.toUtf8().ptr()));
}

TEST(StringText, CaseMapping)
{
    EXPECT_EQ(String("hello, world 42"), String("Hello, WORLD 42").toLower());
    EXPECT_EQ(String("HELLO, WORLD 42"), String("Hello, world 42").toUpper());
    EXPECT_EQ(String(), String().toUpper());
}

// Case mapping, white space and numbers follow the classic locale whatever the global one is.
TEST(StringText, IndependentOfGlobalLocale)
{
    std::locale utf8;
    // Without this locale the test would prove nothing, so its absence is a failure and not a
    // skip.
    try { utf8 = std::locale("C.UTF-8"); }
    catch (const std::runtime_error&) { FAIL() << "no C.UTF-8 locale (Debian's libc ships it)"; }
    // std::locale::global returns the locale it replaces, which is the one restored below.
    const std::locale previous = std::locale::global(utf8);
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C.UTF-8");

    // The results are computed while the other locale is active and compared after it is gone, so
    // the comparisons and their output run under the earlier one.
    const String upper(std::u16string{u'A', 0x00C9});
    const String lower = upper.toLower();
    const String simplified = String(std::u16string{u'a', 0x2003, u'b'}).simplified();
    const String number = String::number(1234.5, 'f', 1);

    std::setlocale(LC_ALL, previousC.c_str());
    std::locale::global(previous);
    // The classic locale maps ASCII letters alone, so 00C9 keeps its case. Likewise 2003, an em
    // space, is not white space there and simplified keeps it.
    EXPECT_EQ((std::u16string{u'a', 0x00C9}), units(lower));
    EXPECT_EQ((std::u16string{u'a', 0x2003, u'b'}), units(simplified));
    EXPECT_EQ(String("1234.5"), number);
}

TEST(StringText, TrimAndSimplify)
{
    const String s(" \t a b\r\n");
    EXPECT_EQ(String("a b"), s.trimmed());
    EXPECT_EQ(String("a b\r\n"), s.trimmedLeft());
    EXPECT_EQ(String(" \t a b"), s.trimmedRight());
    // Text made of nothing but white space must end up empty from either side, without the scan
    // leaving the string.
    EXPECT_EQ(String(), String(" \t\n\v\f\r").trimmed());
    EXPECT_EQ(String(), String(" \t\n\v\f\r").trimmedLeft());
    EXPECT_EQ(String(), String(" \t\n\v\f\r").trimmedRight());
    // Runs inside the text shrink to one space and those at the edges vanish; line breaks and
    // vertical tabs also turn into that space.
    EXPECT_EQ(String("a b"), String("  a \t\t b  ").simplified());
    EXPECT_EQ(String("a b c"), String("a\nb\r\n\vc").simplified());
    EXPECT_EQ(String(), String("   ").simplified());
}

TEST(StringText, Split)
{
    // Empty pieces are dropped, so the leading, doubled and trailing commas leave just a and b.
    const std::vector<String> pieces = String(",a,,b,").split(String(","));
    ASSERT_EQ(2u, pieces.size());
    EXPECT_EQ(String("a"), pieces[0]);
    EXPECT_EQ(String("b"), pieces[1]);

    EXPECT_TRUE(String().split(String(",")).empty());
    EXPECT_TRUE(String(",;,").split(String(",;")).empty());

    // The argument is a set of separators, not one text: "x y;z" does not contain " ;" yet splits
    // at both characters.
    const std::vector<String> multi = String("x y;z").split(String(" ;"));
    ASSERT_EQ(3u, multi.size());
    EXPECT_EQ(String("z"), multi[2]);

    const std::vector<String> whole = String("abc").split(String(","));
    ASSERT_EQ(1u, whole.size());
    EXPECT_EQ(String("abc"), whole[0]);
}

TEST(StringText, FindStartsWithSubString)
{
    const String s("abcabc");
    EXPECT_EQ(1u, s.find(String("bc")));
    // The search begins at position 2, but the result still counts from the start of the string.
    EXPECT_EQ(4u, s.find(String("bc"), 2));
    EXPECT_EQ(String::npos, s.find(String("x")));
    EXPECT_TRUE(s.startsWith(String("abc")));
    EXPECT_TRUE(s.startsWith(String()));
    EXPECT_FALSE(s.startsWith(String("bc")));
    EXPECT_EQ(String("ca"), s.subString(2, 2));
    EXPECT_EQ(String("bc"), s.subString(4));
    // The second argument is a length, and one that reaches past the end is cut to what is left.
    EXPECT_EQ(String("c"), s.subString(5, 100));
    // The start must be a real position: 6 equals the size and fails, and in an empty string even
    // 0 with length 0 does.
    EXPECT_RVK_ASSERT(s.subString(6), "pos < size()");
    EXPECT_RVK_ASSERT(String().subString(0, 0), "pos < size()");
}

TEST(StringText, Replace)
{
    String s("aXa");
    // Inserted text is not searched again; otherwise replacing a by aa would never finish.
    s.replace(String("a"), String("aa"));
    EXPECT_EQ(String("aaXaa"), s);

    String t("one two one");
    t.replace(String("one"), String());
    EXPECT_EQ(String(" two "), t);

    String u("unchanged");
    // An empty search text would match everywhere, so it changes nothing.
    u.replace(String(), String("x"));
    EXPECT_EQ(String("unchanged"), u);

    String v("aaa");
    // Matches do not overlap and are taken from the left: the first two letters become b, the
    // third stays.
    v.replace(String("aa"), String("b"));
    EXPECT_EQ(String("ba"), v);
}

TEST(StringNumber, Formats)
{
    struct Case { double value; char format; int precision; const char* expected; };
    // A precision of -1 means six digits: after the point for f and e, significant ones for g. So
    // 2.5 gives 2.500000 with f, and 1234.5678 gives 1234.57 with g. Capital letters give a
    // capital exponent sign, and an unknown letter gives empty text.
    const Case cases[] = {
        {3.14159, 'f', 2, "3.14"},
        {1234.5678, 'g', -1, "1234.57"},
        {0.0001234, 'e', 3, "1.234e-04"},
        {2.5, 'x', -1, ""},
        {1.0, 'E', 2, "1.00E+00"},
        {0.5, 'G', -1, "0.5"},
        {2.5, 'f', -1, "2.500000"},
        {2.5, 'e', -1, "2.500000e+00"},
        {1e-10, 'G', -1, "1E-10"},
        {123456789.0, 'g', 10, "123456789"},
        {-0.5, 'F', 1, "-0.5"},
        {1e300, 'g', -1, "1e+300"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(String(c.expected), String::number(c.value, c.format, c.precision))
            << c.value << " " << c.format << " " << c.precision;
    }
    EXPECT_EQ(String("0.1"), String::number(0.1f));
    EXPECT_EQ(String("0.100000001"), String::number(0.1f, 'g', 9));
    EXPECT_EQ(String("1.5"), String::number(1.5));
    EXPECT_EQ(String("42"), String::number(42));
    EXPECT_EQ(String("18446744073709551615"), String::number(std::numeric_limits<size_t>::max()));
    EXPECT_EQ(String("-7"), String::number(std::int64_t(-7)));
}

// Parsing skips leading white space, reads the longest number at the start and ignores the rest,
// so "12abc" is 12 and succeeds. With no number there, or one out of range, the result is 0 and
// the flag false. The flag pointer may be null.
TEST(StringParse, FlagForm)
{
    bool ok = false;
    EXPECT_EQ(42, String(" 42 ").toInt(&ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(12, String("12abc").toInt(&ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(0, String("x42").toInt(&ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(0, String("").toInt(&ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(0, String("2147483648").toInt(&ok));
    EXPECT_FALSE(ok);
    // Written as a subtraction because 2147483648 does not fit an int, so negating it would give a
    // wider type.
    EXPECT_EQ(-2147483647 - 1, String("-2147483648").toInt(&ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(7, String("7").toInt(nullptr));
    EXPECT_EQ(7, String("7").toInt());

    EXPECT_EQ(4294967295u, String("4294967295").toUInt(&ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(0u, String("4294967296").toUInt(&ok));
    EXPECT_FALSE(ok);
    // A minus sign makes the unsigned forms fail instead of wrapping round to a large number.
    EXPECT_EQ(0u, String("-1").toUInt(&ok));
    EXPECT_FALSE(ok);

    EXPECT_EQ(std::numeric_limits<std::int64_t>::min(), String("-9223372036854775808").toInt64(&ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(0, String("9223372036854775808").toInt64(&ok));
    EXPECT_FALSE(ok);

    // The upper limit of toUInt64 is that of a signed 64-bit number: this value parses and the
    // next one up fails.
    EXPECT_EQ(9223372036854775807ULL, String("9223372036854775807").toUInt64(&ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(0u, String("9223372036854775808").toUInt64(&ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(0u, String("-3").toUInt64(&ok));
    EXPECT_FALSE(ok);

    EXPECT_DOUBLE_EQ(1500.0, String("1.5e3xyz").toDouble(&ok));
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(-0.25, String("\t-0.25").toDouble(&ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(0.0, String("abc").toDouble(&ok));
    EXPECT_FALSE(ok);
    EXPECT_FLOAT_EQ(2.5f, String("2.5").toFloat(&ok));
    EXPECT_TRUE(ok);
    // The largest float is about 3.4e38. A value beyond it counts as failure and gives 0, not
    // infinity.
    EXPECT_EQ(0.0f, String("1e39").toFloat(&ok));
    EXPECT_FALSE(ok);

    // a unit outside ASCII is not part of a number
    EXPECT_EQ(0, String(std::u16string{0xFF11, u'2'}).toInt(&ok));
    EXPECT_FALSE(ok);
}

TEST(StringParse, DefaultForm)
{
    // The argument's type picks the form: a bool pointer reports success, a number is returned
    // when parsing fails. The casts further down select the matching 64-bit overload.
    EXPECT_EQ(-3, String("abc").toInt(-3));
    EXPECT_EQ(5, String("5").toInt(-3));
    EXPECT_EQ(9u, String("-1").toUInt(9u));
    EXPECT_EQ(std::int64_t(-1), String("x").toInt64(std::int64_t(-1)));
    EXPECT_EQ(std::uint64_t(3), String("x").toUInt64(std::uint64_t(3)));
    EXPECT_DOUBLE_EQ(0.5, String("").toDouble(0.5));
    EXPECT_DOUBLE_EQ(2.0, String("2").toDouble(0.5));
    EXPECT_FLOAT_EQ(1.5f, String("?").toFloat(1.5f));
}

TEST(CharArray, TerminatedBuffer)
{
    // The storage holds one char more than size() reports, for the terminator. That is why
    // ptr()[0] can be read in an empty array while index 0 is refused.
    CharArray empty;
    EXPECT_EQ(0u, empty.size());
    EXPECT_EQ('\0', empty.ptr()[0]);
    EXPECT_RVK_ASSERT(empty[0], "i < m_data.size() - 1");

    CharArray filled(3, 'x');
    EXPECT_EQ(std::string("xxx"), filled.ptr());
    filled[1] = 'y';
    const CharArray& cf = filled;
    EXPECT_EQ('y', cf[1]);
    EXPECT_RVK_ASSERT(cf[3], "i < m_data.size() - 1");

    // The new char must go in front of the terminator, or ptr() would still read as the three old
    // ones.
    filled.push_back('z');
    EXPECT_EQ(4u, filled.size());
    EXPECT_EQ(std::string("xyxz"), filled.ptr());
    filled.resize(2);
    EXPECT_EQ(std::string("xy"), filled.ptr());
    // Growing again shows zeros and not the x and z cut off just before.
    filled.resize(4);
    EXPECT_EQ(std::string("xy\0\0", 4), bytes(filled));
    EXPECT_EQ('\0', filled.ptr()[4]);

    EXPECT_EQ(std::string("abc"), CharArray("abc").ptr());
    EXPECT_EQ(0u, CharArray(static_cast<const char*>(nullptr)).size());
}

}  // namespace

// The one helper every string type uses for pairs: where a pair ends, a half of none stands alone.
TEST(StringUtf16, LoneSurrogatesAreFoundWherePairsEnd)
{
    // lone is the index of the first half without a partner, or npos if there is none.
    struct Case
    {
        const char* what;
        std::u16string units;
        size_t lone;
    };
    // In D83D D83D DE00 the second high half pairs with the low one, so the first, at 0, is alone.
    // After a complete pair the search goes on behind it, which finds DC00 at 2.
    const Case cases[] = {
        {"no surrogate", u"abc", rvk::utf16::npos},
        {"a pair", {u'a', 0xD83D, 0xDE00}, rvk::utf16::npos},
        {"a high half at the end", {u'a', 0xD83D}, 1},
        {"a low half first", {0xDE00, u'a'}, 0},
        {"two high halves, then a low", {0xD83D, 0xD83D, 0xDE00}, 0},
        {"a pair, then a low half", {0xD83D, 0xDE00, 0xDC00}, 2},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(rvk::utf16::findLoneSurrogate(c.units.data(), c.units.size()), c.lone) << c.what;
    }
}

TEST(StringUtf16, CodePointsRoundTripAtTheirEdges)
{
    // D7FF and E000 lie on either side of the surrogates, FFFF and 10000 where one unit becomes
    // two, and 10FFFF at the end of the range.
    for (std::uint32_t codePoint : {0x0u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x1F600u, 0x10FFFFu})
    {
        std::u16string units;
        rvk::utf16::append(units, codePoint);
        EXPECT_EQ(units.size(), codePoint < 0x10000 ? 1u : 2u) << std::hex << codePoint;
        size_t taken = 0;
        EXPECT_EQ(rvk::utf16::decodeAt(units.data(), 0, units.size(), &taken), codePoint) << std::hex << codePoint;
        // decodeAt must report as many units as append wrote, since a caller steps forward by that
        // number.
        EXPECT_EQ(taken, units.size());
    }
    const char16_t lone[] = {0xDBFF};
    size_t taken = 0;
    // A high half at the end of the text decodes to its own value and takes one unit; the given
    // length keeps the read inside the array.
    EXPECT_EQ(rvk::utf16::decodeAt(lone, 0, 1, &taken), 0xDBFFu);
    EXPECT_EQ(taken, 1u);
}
