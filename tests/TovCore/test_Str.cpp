/*
 * Pins the behaviour of tov::Str, a string of 16-bit units, by comparing results with literal
 * expectations. Many tests build a Str from narrow or u"" literals, call one method and compare
 * with another Str, so the constructors and operator== underlie much of the rest. Conversion to
 * and from UTF-8 is checked in both directions, since toUtf8 and fromUtf8 treat surrogate pairs in
 * their own way. Tests that hold a ConsoleCapture may also check what was printed, and no state
 * passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "tovStr.h"

using tov::Str;

namespace {

// Writes each byte as two hex digits, so text outside ASCII stays readable in expectations and
// failure messages: the bytes of U+00E9 in UTF-8 give "C3 A9". Empty input gives an empty string.
std::string bytes(const std::string& s)
{
    std::string out;
    static const char hex[] = "0123456789ABCDEF";
    // The unsigned type matters: where char is signed, 0xE9 would be negative and c >> 4 would
    // index in front of the table.
    for (unsigned char c : s)
    {
        if (!out.empty()) out += ' ';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

}  // namespace

TEST(Str, WildcardMatching)
{
    struct Case
    {
        const char* subject;
        const char* pattern;
        bool result;
    };
    // A pattern has to cover the whole subject, so "ab" does not match "abc". '*' takes zero or
    // more units and '?' exactly one, which is why "*?*?*?*" needs three units and accepts "abc"
    // but not "ab". A backslash does not escape the '*' after it.
    const Case cases[] = {
        {"", "", true},           {"", "*", true},         {"", "**", true},         {"", "?", false},
        {"", "a", false},         {"abc", "abc", true},    {"abc", "a*", true},      {"abc", "*c", true},
        {"abc", "a?c", true},     {"abc", "*b*", true},    {"abc", "*?", true},      {"abc", "a*?", true},
        {"abc", "**", true},      {"abc", "ab", false},    {"abc", "*b", false},     {"abc", "a?", false},
        {"abc", "??", false},     {"abc", "abcd", false},  {"ab", "a*b*", true},     {"ab", "a*c*", false},
        {"aXbXc", "a*c", true},   {"aXbXc", "*X*X*", true}, {"ABC", "abc", false},
        // Backtracking past a partial match, and a '*' run that must grow several times.
        {"aab", "*ab", true},     {"abcabd", "*abd", true}, {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*iss*ppx", false}, {"a*c", "a\\*c", false}, {"abc", "*?*?*?*", true},
        {"ab", "*?*?*?*", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Str(c.subject).matches(Str(c.pattern)), c.result) << '"' << c.subject << "\" vs \"" << c.pattern << '"';
    }
}

TEST(Str, MatchingStopsAtZeroUnitAndComparesUnits)
{
    // The length is passed because the constructor that takes only a pointer would stop at the
    // zero and store two units.
    const Str withZero(std::u16string(u"ab\0cd", 5));
    EXPECT_EQ(withZero.size(), 5u);
    EXPECT_TRUE(withZero.matches(Str("ab")));
    // The pattern has as many units as the subject, but '?' cannot stand for the zero unit because
    // matching ends there.
    EXPECT_FALSE(withZero.matches(Str("ab?cd")));
    EXPECT_TRUE(Str(u"\u00e9t\u00e9").matches(Str(u"?t\u00e9")));
    EXPECT_FALSE(Str(u"\u00e9").matches(Str(u"\u00c9")));
    EXPECT_TRUE(Str(u"\U0001F600").matches(Str("??")));  // two units
}

TEST(Str, PiecesAndSearch)
{
    const Str hello("hello");
    EXPECT_EQ(hello.subStr(1), Str("ello"));
    // The second argument is a count, not an end index: two units from position 1 are "el".
    EXPECT_EQ(hello.subStr(1, 2), Str("el"));
    EXPECT_EQ(hello.find(Str("l")), 2u);
    // The start position itself is searched, so the 'l' at index 3 is found from 3.
    EXPECT_EQ(hello.find(Str("l"), 3), 3u);
    EXPECT_EQ(hello.find(Str("z")), Str::npos);
    EXPECT_EQ(Str::npos, static_cast<size_t>(-1));
    EXPECT_TRUE(hello.startsWith(Str("he")));
    EXPECT_FALSE(hello.startsWith(Str("lo")));

    // Empty pieces are dropped; keeping them would give three here, with an empty one between the
    // two spaces.
    const std::vector<Str> pieces = Str("a  b").split();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], Str("a"));
    EXPECT_EQ(pieces[1], Str("b"));
    // The argument is a set of separators. As one separator, ";," does not occur in the text and
    // would leave a single piece.
    EXPECT_EQ(Str("x;y,z").split(Str(";,")).size(), 3u);

    Str text("one two one");
    text.replace(Str("one"), Str("1"));
    EXPECT_EQ(text, Str("1 two 1"));

    EXPECT_EQ(Str("  Mixed Case ").trimmed().toUpper(), Str("MIXED CASE"));
    // Unlike trimmed, simplified also reduces each inner run of whitespace, tab included, to one
    // space.
    EXPECT_EQ(Str("  a \t b  ").simplified(), Str("a b"));
    EXPECT_EQ(Str(" a ").trimmedLeft(), Str("a "));
    EXPECT_EQ(Str(" a ").trimmedRight(), Str(" a"));
    EXPECT_EQ(Str("ABC").toLower(), Str("abc"));
}

TEST(Str, SubStrBeyondEndFails)
{
    ConsoleCapture console;
    try
    {
        // A position equal to the length is already refused: 5 < 5 is false, so no empty tail is
        // returned.
        Str("hello").subStr(5);
        FAIL() << "no exception";
    }
    catch (const std::logic_error& e)
    {
        // The exception text quotes the failed condition, so rewording that condition in subStr
        // breaks this check.
        EXPECT_NE(std::string(e.what()).find("Expression: pos < size()"), std::string::npos) << e.what();
    }
}

TEST(Str, Conversions)
{
    EXPECT_EQ(bytes(Str(u"\u00e9").toUtf8()), "C3 A9");
    EXPECT_EQ(bytes(Str(u"\u20ac").toUtf8()), "E2 82 AC");
    EXPECT_EQ(bytes(Str(u"\U0001F600").toUtf8()), "ED A0 BD ED B8 80");  // each unit on its own
    EXPECT_EQ(Str("plain").toUtf8(), "plain");

    // U+0100 is the first unit too large for one byte and becomes '?', while U+00E9 still fits and
    // becomes the byte E9.
    EXPECT_EQ(Str(u"\u0100").toStdString(), "?");
    EXPECT_EQ(Str(u"\u00e9").toStdString(), "\xE9");
    EXPECT_EQ(Str(std::u16string(u"ab\0c", 4)).toStdString(), "ab");

    // Narrow text widens byte by byte with sign extension.
    EXPECT_EQ(Str("\xE9").toStdWString(), std::u16string(1, char16_t(0xFFE9)));
    EXPECT_EQ(Str(std::string("a\0b", 3)).size(), 3u);
    EXPECT_EQ(Str('x'), Str("x"));

    // The casts pick the overload, as a bare nullptr would fit both pointer constructors.
    EXPECT_TRUE(Str(static_cast<const char*>(nullptr)).isEmpty());
    EXPECT_TRUE(Str(static_cast<const char16_t*>(nullptr)).isEmpty());
    EXPECT_TRUE(Str::fromWideString(nullptr).isEmpty());
    EXPECT_EQ(Str::fromWideString(u"w"), Str("w"));

    const Str s(u"abc");
    EXPECT_EQ(std::u16string(s.c_str()), u"abc");
    EXPECT_EQ(s.data(), s.c_str());
    // Even an empty string has a terminating zero that can be read.
    EXPECT_EQ(Str().c_str()[0], u'\0');
    EXPECT_EQ(Str::fromPointer(nullptr).toStdString().empty(), false);
}

TEST(Str, ValueSemantics)
{
    Str source("abc");
    Str copy(source);
    // Writing to the copy must leave the source alone, so any sharing of storage would have to end
    // before the write.
    copy += Str("d");
    EXPECT_EQ(source, Str("abc"));
    EXPECT_EQ(copy, Str("abcd"));

    Str assigned;
    assigned = source;
    assigned.replace(Str("a"), Str("z"));
    EXPECT_EQ(source, Str("abc"));
    // Self-assignment must not release or clear the text before reading it.
    assigned = assigned;
    EXPECT_EQ(assigned, Str("zbc"));

    source.swap(assigned);
    EXPECT_EQ(source, Str("zbc"));
    EXPECT_EQ(assigned, Str("abc"));

    EXPECT_EQ(Str("ab") + Str("cd"), Str("abcd"));
    EXPECT_EQ("x" + Str("y"), Str("xy"));
    EXPECT_TRUE(Str("ab") < Str("abc"));
    EXPECT_FALSE(Str("abc") < Str("ab"));
    // Order follows unit values, not the alphabet: 'Z' is 0x5A and 'a' is 0x61.
    EXPECT_TRUE(Str("Z") < Str("a"));
    // The emoji's first unit is 0xD83D, which as a signed 16-bit number would be negative and sort
    // before 'a'.
    EXPECT_TRUE(Str(u"a") < Str(u"\U0001F600"));  // units compare unsigned
    EXPECT_TRUE(Str("a") != Str("b"));
    EXPECT_EQ(Str().size(), 0u);
}

TEST(Str, NumbersAndParsing)
{
    EXPECT_EQ(Str::number(1.5f), Str("1.5"));
    EXPECT_EQ(Str::number(0.1f), Str("0.1"));
    EXPECT_EQ(Str::number(0.1f, 'g', 10), Str("0.1000000015"));  // the float's value, widened
    EXPECT_EQ(Str::number(2.0, 'f', 2), Str("2.00"));
    EXPECT_EQ(Str::number(-7), Str("-7"));
    EXPECT_EQ(Str::number(4294967295u), Str("4294967295"));

    bool ok = false;
    EXPECT_EQ(Str("42").toInt(&ok), 42);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Str("x").toInt(&ok), 0);
    EXPECT_FALSE(ok);
    // An int argument selects the overload that returns a fallback, whereas the bool pointer
    // overload gives 0 and clears the flag.
    EXPECT_EQ(Str("x").toInt(-1), -1);
    EXPECT_EQ(Str("2.5").toDouble(), 2.5);
    EXPECT_EQ(Str("bad").toDouble(9.0), 9.0);
    EXPECT_EQ(Str("0.25").toFloat(), 0.25f);
    EXPECT_EQ(Str("bad").toFloat(3.0f), 3.0f);
    EXPECT_EQ(Str("7").toUInt(&ok), 7u);
    // The flag was left false above, so this shows that success sets it too.
    EXPECT_TRUE(ok);
    EXPECT_EQ(Str("bad").toUInt(5u), 5u);
}

TEST(Str, PlaceholderFormatting)
{
    ConsoleCapture console;
    // Each arg call fills the lowest-numbered marker left and returns the new text: "3 of %2"
    // first, then "3 of 7".
    EXPECT_EQ(Str("%1 of %2").arg(3).arg(7), Str("3 of 7"));
    EXPECT_EQ(Str("%1").arg(5, 3, '0'), Str("005"));
    EXPECT_EQ(Str("[%1]").arg(Str("ab"), 4), Str("[  ab]"));
    EXPECT_EQ(Str("%1").arg('c'), Str("c"));
    // A negative width puts the padding on the right.
    EXPECT_EQ(Str("%1").arg(7u, -3, '*'), Str("7**"));
    EXPECT_EQ(Str("%1").arg(1.5f), Str("1.5"));
    // The arguments after the value are width, format, precision and fill: "2.0" is padded with
    // zeros to six characters.
    EXPECT_EQ(Str("%1").arg(2.0, 6, 'f', 1, '0'), Str("0002.0"));
    EXPECT_EQ(Str("%2-%1").arg(Str("a")).arg(Str("b")), Str("b-a"));

    const Str plain("no markers");
    // Without a marker the value is dropped, and the last check shows that no warning is printed.
    EXPECT_EQ(plain.arg(1), plain);
    EXPECT_EQ(plain.arg(Str("x")), plain);
    EXPECT_EQ(plain.arg(1.0), plain);
    EXPECT_EQ(console.text(), "");
}

TEST(Str, FromUtf8DecodesWhatTheNarrowConstructorWidensByteByByte)
{
    struct Case
    {
        std::string utf8;
        std::u16string units;
    };
    // The first literal is split after \xBC because a hex escape takes in all hex digits that
    // follow, and 'f' is one.
    const Case cases[] = {
        {"Pr\xC3\xBC" "fung.wqfx", u"Pr\u00fcfung.wqfx"},
        {"p\xC3\xA4ss", u"p\u00e4ss"},
        {"\xE2\x82\xAC", u"\u20ac"},
        {"\xF0\x9F\x98\x80.wqfx", u"\U0001F600.wqfx"},     // one sequence beyond the BMP: its pair
        {"\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600"},        // the pair's units encoded one by one
        {"\xED\xA0\x80", std::u16string(1, char16_t(0xD800))},  // a lone surrogate
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"", u""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Str::fromUtf8(c.utf8).toStdWString(), c.units) << bytes(c.utf8);
        // The pointer overload ends at the first zero, so text with an embedded zero can only go
        // through std::string.
        if (c.utf8.find('\0') == std::string::npos)
        {
            EXPECT_EQ(Str::fromUtf8(c.utf8.c_str()).toStdWString(), c.units);
        }
        // The units survive the round trip even where the bytes do not: F0 9F 98 80 comes back
        // from toUtf8 as ED A0 BD ED B8 80.
        EXPECT_EQ(Str::fromUtf8(Str(c.units).toUtf8()).toStdWString(), c.units) << bytes(c.utf8);
    }
    EXPECT_TRUE(Str::fromUtf8(static_cast<const char*>(nullptr)).isEmpty());
    EXPECT_NE(Str("p\xC3\xA4ss"), Str::fromUtf8("p\xC3\xA4ss"));
}

TEST(Str, FromUtf8RefusesTextThatIsNotUtf8WithoutLoggingIt)
{
    const std::string refused[] = {
        "p\xE4ss",              // Latin-1
        "pass\x80",             // a stray continuation byte
        "pass\xC3",             // a sequence cut short at the end
        "pa\xE2\x82ss",         // and inside the text
        "pass\xC0\xAF",         // an overlong form
        "pass\xF4\x90\x80\x80", // above U+10FFFF
        "pass\xF8\x88\x80\x80\x80",
    };
    for (const std::string& text : refused)
    {
        // A new capture for each text keeps an earlier message from satisfying the checks.
        ConsoleCapture console;
        try
        {
            Str::fromUtf8(text);
            // Unlike FAIL, this does not return, so the remaining texts are still tried.
            ADD_FAILURE() << "accepted " << bytes(text);
        }
        catch (const std::logic_error& e)
        {
            EXPECT_NE(std::string(e.what()).find("The text given as UTF-8 is not valid UTF-8."), std::string::npos) << e.what();
        }
        EXPECT_NE(console.text().find("The text given as UTF-8 is not valid UTF-8."), std::string::npos) << console.text();
        // The message may say that the text is invalid but must not quote it.
        EXPECT_EQ(console.text().find(text), std::string::npos) << console.text();
        EXPECT_THROW(Str::fromUtf8(text.c_str()), std::logic_error) << bytes(text);
    }
}
