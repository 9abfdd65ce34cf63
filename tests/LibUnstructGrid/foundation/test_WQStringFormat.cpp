/*
 * Checks how WQString walks through words, converts between text and numbers, and formats text.
 * The walk position is kept in the string object: GetFirstWord() restarts it, and GetNextWord()
 * and GetRemainder() go on from there. A walk over blanks ends with an empty word, while a walk
 * with a given separator ends with a null string, because empty tokens are valid there. The tests
 * share a fixture that sets the process locale, on which conversion between narrow and wide text
 * depends. Text() feeds the comparisons and Narrow() the failure messages.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <stdexcept>
#include <string>
#include <vector>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOString.h"

namespace {

// A std::u16string cannot be built from a null pointer, so loops that end on a null string test
// IsNull() before calling this.
std::u16string Text(const WQString& s)
{
    return std::u16string(s.AsWideChar());
}

// The characters are copied into the returned string before the local copy goes out of scope, so
// the result does not depend on its buffer.
std::string Narrow(const WQString& s)
{
    WQString copy(s);
    const char* psz = copy.AsMultiByte();
    return psz ? psz : "(null)";
}

// The locale belongs to the whole process, so each test must put back what it found, or later
// tests would run under the wrong one.
class WQStringFormatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stored as a std::string before the next call, since setlocale() may overwrite the text
        // its earlier result points to.
        m_previous = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    }
    void TearDown() override { std::setlocale(LC_ALL, m_previous.c_str()); }

private:
    std::string m_previous;
};

// Every GetNextWord() until the empty word.
std::vector<std::u16string> BlankWords(const char16_t* szText)
{
    WQString s(szText);
    std::vector<std::u16string> words;
    // Every call must go to the same object s, because a copy would begin its own walk and the
    // loop would not advance.
    for (WQString w = s.GetFirstWord(); !w.IsEmpty(); w = s.GetNextWord()) words.push_back(Text(w));
    return words;
}

TEST_F(WQStringFormatTest, BlankSeparatedWords)
{
    using Words = std::vector<std::u16string>;
    EXPECT_EQ(BlankWords(u"1 , 2"), (Words{u"1", u",", u"2"}));  // a comma that starts a word belongs to it
    EXPECT_EQ(BlankWords(u"1,2"), (Words{u"1", u"2"}));
    // The first comma after b ends that word; the second starts a new word and so is returned as
    // one.
    EXPECT_EQ(BlankWords(u"  a\tb,, c  "), (Words{u"a", u"b", u",", u"c"}));
    EXPECT_EQ(BlankWords(u"word\r\n"), (Words{u"word"}));
    EXPECT_EQ(BlankWords(u"a \r\n"), (Words{u"a", u"\r"}));  // at most two line ends go, never the last one
    EXPECT_EQ(BlankWords(u""), Words{});

    WQString s(u"x y");
    EXPECT_EQ(Text(s.GetFirstWord()), u"x");
    EXPECT_EQ(Text(s.GetNextWord()), u"y");
    const WQString sEnd = s.GetNextWord();
    EXPECT_TRUE(sEnd.IsEmpty());
    EXPECT_FALSE(sEnd.IsNull());
    EXPECT_EQ(Text(s.GetFirstWord()), u"x");  // GetFirstWord starts over

    WQString t(u"a b c d");
    // The index is zero-based. GetWord() leaves the walk just behind the word it returns, which is
    // why the remainder is "d"; an index past the end uses up the text and leaves nothing.
    EXPECT_EQ(Text(t.GetWord(2)), u"c");
    EXPECT_EQ(Text(t.GetRemainder()), u"d");
    EXPECT_EQ(Text(t.GetWord(0)), u"a");
    EXPECT_TRUE(t.GetWord(9).IsEmpty());
    EXPECT_TRUE(t.GetRemainder().IsEmpty());

    // Assignment resets the walk; a copy starts its own.
    WQString u(u"p q");
    u.GetFirstWord();
    WQString copy(u);
    EXPECT_EQ(Text(copy.GetNextWord()), u"p");
    u = WQString(u"r s");
    EXPECT_EQ(Text(u.GetNextWord()), u"r");
}

TEST_F(WQStringFormatTest, CharacterSeparatorKeepsEmptyTokens)
{
    WQString s(u"a,,b");
    bool bFound = false;
    // The flag tells whether a separator followed the token, not whether there was a token. The
    // last token "b" comes with false, so a loop must test IsNull() to avoid losing it.
    WQString t = s.GetFirstWord(u',', &bFound);
    EXPECT_EQ(Text(t), u"a");
    EXPECT_TRUE(bFound);
    t = s.GetNextWord(u',', &bFound);
    EXPECT_FALSE(t.IsNull());
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(bFound);
    t = s.GetNextWord(u',', &bFound);
    EXPECT_EQ(Text(t), u"b");
    EXPECT_FALSE(bFound);  // no comma followed b
    t = s.GetNextWord(u',', &bFound);
    EXPECT_TRUE(t.IsNull());
    EXPECT_FALSE(bFound);
    EXPECT_TRUE(s.GetNextWord(u',').IsNull());  // the flag is optional

    WQString sPath(u"x::yy::::z");
    std::vector<std::u16string> parts;
    // The separator is matched as a whole, so the four colons before z are two separators with an
    // empty part between them.
    for (WQString p = sPath.GetFirstWord(WQString(u"::"), &bFound); !p.IsNull(); p = sPath.GetNextWord(WQString(u"::"), &bFound))
        parts.push_back(Text(p));
    EXPECT_EQ(parts, (std::vector<std::u16string>{u"x", u"yy", u"", u"z"}));
    EXPECT_FALSE(bFound);
    EXPECT_RVK_ASSERT_STATEMENT(sPath.GetFirstWord(WQString(u""), &bFound), "iNumCharsInSeparator > 0");
}

TEST_F(WQStringFormatTest, EscapedSeparatorsStayInTheToken)
{
    // Escape marks stay in the token and may open in the middle of it, as in x"y,z". Only commas
    // outside the marks split.
    WQString s(u"1,\"a,b\",x\"y,z\"");
    bool bFound = false;
    std::vector<std::u16string> tokens;
    for (WQString t = s.GetFirstWord(u',', u'"', u'"', &bFound); !t.IsNull(); t = s.GetNextWord(u',', u'"', u'"', &bFound))
        tokens.push_back(Text(t));
    EXPECT_EQ(tokens, (std::vector<std::u16string>{u"1", u"\"a,b\"", u"x\"y,z\""}));
    EXPECT_FALSE(bFound);

    WQString b(u"[a;b];c");
    // Start and end marks may differ from each other, but neither may equal the separator.
    EXPECT_EQ(Text(b.GetFirstWord(u';', u'[', u']')), u"[a;b]");
    EXPECT_EQ(Text(b.GetNextWord(u';', u'[', u']')), u"c");

    EXPECT_RVK_ASSERT_STATEMENT(s.GetFirstWord(u'"', u'"', u'\'', &bFound), "cSeparator != cStartEscape");
    EXPECT_RVK_ASSERT_STATEMENT(s.GetFirstWord(u',', u'(', u',', &bFound), "cSeparator != cEndEscape");
}

TEST_F(WQStringFormatTest, WordAndLineCounts)
{
    struct Case
    {
        const char16_t* text;
        int escaped;  // separator comma, double quote as both escapes
    };
    // The count is not the number of tokens a walk returns: "a,,b" counts 2, while walking it
    // gives a, an empty token and b. A trailing comma adds nothing, a leading one does, and empty
    // text counts as one word.
    const Case cases[] = {
        {u"", 1}, {u"a,b", 2}, {u"a,,b", 2}, {u"a,b,", 2}, {u"\"a,b\",c", 2}, {u"a", 1}, {u",a", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WQString(c.text).GetNumWords(u',', u'"', u'"'), c.escaped) << Narrow(WQString(c.text));
    EXPECT_RVK_ASSERT_STATEMENT(WQString(u"a").GetNumWords(u',', u',', u'"'), "cSeparator != cStartEscape");

    EXPECT_EQ(WQString(u"1 , 2").GetNumWords(), 3);
    EXPECT_EQ(WQString(u"1,2").GetNumWords(), 2);
    EXPECT_EQ(WQString(u"  a\tb \r\n").GetNumWords(), 2);
    EXPECT_EQ(WQString().GetNumWords(), 0);

    EXPECT_EQ(WQString().GetNumLines(), 0);
    EXPECT_EQ(WQString(u"").GetNumLines(), 0);
    EXPECT_EQ(WQString(u"a").GetNumLines(), 1);
    EXPECT_EQ(WQString(u"a\nb").GetNumLines(), 2);
    // A final line end closes its line and does not open another, so this is 2, the same as
    // without it.
    EXPECT_EQ(WQString(u"a\nb\n").GetNumLines(), 2);
    EXPECT_EQ(WQString(u"\n\n").GetNumLines(), 2);

    // The decimal point decides between the two counts, so 1e5 is an integer word. Only the
    // characters are checked, so 1.2.3 counts as a float word; x is in neither count.
    WQString sNumbers(u"1 2.5 x 1e5 -3 4.0e-2 1.2.3");
    EXPECT_EQ(sNumbers.GetNumIntWords(), 3);    // 1, 1e5, -3
    EXPECT_EQ(sNumbers.GetNumFloatWords(), 3);  // 2.5, 4.0e-2, 1.2.3
    // A line read with its end: the carriage return left after the last blank is no number.
    WQString sLine(u"1 2.5 \r\n");
    EXPECT_EQ(sLine.GetNumIntWords(), 1);
    EXPECT_EQ(sLine.GetNumFloatWords(), 1);
}

TEST_F(WQStringFormatTest, TextToNumbers)
{
    // Integer conversion reads the leading number and ignores what follows. The default comes back
    // only when no number leads the text.
    EXPECT_EQ(WQString(u"12abc").AsInt(-1), 12);
    EXPECT_EQ(WQString(u"  -7  ").AsInt(-1), -7);
    EXPECT_EQ(WQString(u"x1").AsInt(-1), -1);
    EXPECT_EQ(WQString(u"").AsInt(-1), -1);
    EXPECT_EQ(WQString().AsInt(5), 5);
    EXPECT_EQ(WQString(u"9000000000").AsInt64(-1), 9000000000LL);
    EXPECT_EQ(WQString(u"-12x").AsInt64(-1), -12);
    EXPECT_EQ(WQString(u"q").AsInt64(3), 3);

    EXPECT_FLOAT_EQ(WQString(u" 1.5e2 ").AsFloat(-1.0f), 150.0f);
    // Unlike the integer conversions, the whole text must be a number apart from blanks around it.
    // Text of blanks alone gives 0, not the default.
    EXPECT_EQ(WQString(u"12abc").AsFloat(-1.0f), -1.0f);
    EXPECT_EQ(WQString(u"   ").AsFloat(-1.0f), 0.0f);
    EXPECT_EQ(WQString().AsFloat(-1.0f), -1.0f);
    EXPECT_EQ(WQString(u"0.1").AsFloat(0.0f), 0.1f);
    EXPECT_EQ(WQString(u"0.1").AsDouble(0.0), 0.1);
    // The trailing x leads to the default even though the number before it is beyond the range of
    // a double.
    EXPECT_EQ(WQString(u"1e400x").AsDouble(-2.0), -2.0);
    EXPECT_EQ(WQString(u"-2.25\t\n").AsDouble(0.0), -2.25);

    struct BoolCase
    {
        const char16_t* text;
        bool bDefault;
        bool expected;
    };
    // Recognised words are paired with the opposite default, so falling back to it would show. "2"
    // is listed with both defaults because it is not recognised, and neither is a word with a
    // leading blank.
    const BoolCase bools[] = {
        {u"yes", false, true}, {u"True", false, true}, {u"1", false, true}, {u"t", false, true},
        {u"no", true, false},  {u"false", true, false}, {u"0", true, false}, {u"N", true, false},
        {u"2", true, true},    {u"2", false, false},   {u" yes", false, false}, {u"", true, true},
    };
    for (const BoolCase& c : bools)
        EXPECT_EQ(WQString(c.text).AsBool(c.bDefault), c.expected) << Narrow(WQString(c.text));
}

TEST_F(WQStringFormatTest, NumberShapes)
{
    struct Case
    {
        const char16_t* text;
        bool bAllowD;
        bool expected;
    };
    // This tests which characters occur, not whether they form a valid number: "e+-" passes.
    // Blanks may surround the text but not split it, and blanks alone pass although empty text
    // does not. D as an exponent letter needs the flag.
    const Case cases[] = {
        {u"12", false, true},      {u"1.2.3", false, true}, {u"e+-", false, true},   {u"1 2", false, false},
        {u" 12  ", false, true},   {u"1x", false, false},   {u"1.5d3", false, false}, {u"1.5D3", true, true},
        {u"", false, false},       {u"   ", false, true},     {u" \t\r\n", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WQString(c.text).IsNumber(c.bAllowD), c.expected) << Narrow(WQString(c.text));

    // The index is that of the sign, not of the first digit behind it.
    EXPECT_EQ(WQString(u"x-12").FindNumberStart(), 1);
    EXPECT_EQ(WQString(u"ab+3").FindNumberStart(), 2);
    EXPECT_EQ(WQString(u"7").FindNumberStart(), 0);
    EXPECT_EQ(WQString(u"abc").FindNumberStart(), -1);

    EXPECT_FLOAT_EQ(WQString(u"width=-1.5e+3mm").ExtractFloat(0), -1500.0f);
    // The search starts at index 3, behind the 2, and therefore finds the 3 at index 6.
    EXPECT_FLOAT_EQ(WQString(u"a 2 b 3").ExtractFloat(3), 3.0f);
    EXPECT_FLOAT_EQ(WQString(u"x-4").ExtractFloat(2), -4.0f);  // the sign before the start counts
    // FLT_MAX is the failure value, both for a malformed number and for no number, so callers must
    // compare with it before using the result.
    EXPECT_EQ(WQString(u"v=1.2.3").ExtractFloat(0), FLT_MAX);
    EXPECT_EQ(WQString(u"none").ExtractFloat(0), FLT_MAX);
    // A negative start index is treated as the start of the text.
    EXPECT_EQ(WQString(u"5").ExtractFloat(-3), 5.0f);
}

TEST_F(WQStringFormatTest, NumbersToText)
{
    // Written as a subtraction because 2147483648 does not fit into an int, so the negated literal
    // would have a wider type.
    EXPECT_EQ(Text(WQString::FromInt(-2147483647 - 1)), u"-2147483648");
    EXPECT_EQ(Text(WQString::FromUInt(4294967295u)), u"4294967295");
    EXPECT_EQ(Text(WQString::FromFloat(0.1f)), u"0.1");
    // Six significant digits are kept, so 1234567 is rounded and cannot be recovered from the
    // text.
    EXPECT_EQ(Text(WQString::FromDouble(1234567.0)), u"1.23457e+06");
    EXPECT_EQ(Text(WQString::FromDouble(-0.5)), u"-0.5");
}

TEST_F(WQStringFormatTest, FormatWideTakesWideText)
{
    const WQString sName(u"Gr\u00fcn");
    EXPECT_EQ(Text(WQString::Format(u"%ls - ID: %d", sName.AsWideChar(), 42)), u"Gr\u00fcn - ID: 42");
    EXPECT_EQ(Text(WQString::Format(u"[%5.2f|%-3d|%x]", 3.14159, 7, 255u)), u"[ 3.14|7  |ff]");
    EXPECT_EQ(Text(WQString::Format(u"100%%")), u"100%");

    EXPECT_EQ(Text(WQString::Format("%s=%d", "n", 3)), u"n=3");
    // The two bytes C3 A9 are one character in UTF-8; they become a single wide character only
    // because the fixture has set a UTF-8 locale.
    EXPECT_EQ(Text(WQString::Format("%s", "h\xc3\xa9")), u"h\u00e9");  // narrow output through the locale

    // The refused directive is a plain text search, before anything is formatted.
    EXPECT_RVK_ASSERT_STATEMENT(WQString::Format(u"%s", u"x"), "WQString(szFormat).Find(\"%s\") == -1");
    // This format would print a plain "%s" and reads no argument, yet it is refused because the
    // search finds those two characters in it.
    EXPECT_RVK_ASSERT_STATEMENT(WQString::Format(u"%%s"), "WQString(szFormat).Find(\"%s\") == -1");
    EXPECT_RVK_ASSERT_STATEMENT(WQString::Format("%ls", u"x"), "WQString(szFormat).Find(\"%ls\") == -1");
}

// Turns a variable argument list into the va_list that FormatV() takes. The result is held in a
// local so that va_end() runs before the return.
WQString CallFormatV(const char16_t* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    WQString s = WQString::FormatV(szFormat, args);
    va_end(args);
    return s;
}

TEST_F(WQStringFormatTest, FormatVSkipsTheDirectiveCheck)
{
    // In a wide format, %s takes narrow text and %ls wide text; the arguments must match, as
    // nothing checks them here.
    EXPECT_EQ(Text(CallFormatV(u"%s/%ls", "narrow", u"wide")), u"narrow/wide");
}

TEST_F(WQStringFormatTest, FormattedTextStaysBelowTheLimit)
{
    // 3989 characters pass and 3990 fail the strict comparison, which puts WQ_MAX_FORMAT_LENGTH at
    // 4000 with the last ten characters kept free.
    const std::u16string s3989(3989, u'a');
    const std::string n3989(3989, 'a');
    EXPECT_EQ(WQString::Format(u"%ls", s3989.c_str()).Length(), 3989);
    EXPECT_EQ(WQString::Format("%s", n3989.c_str()).Length(), 3989);

    const std::u16string s3990(3990, u'a');
    const std::string n3990(3990, 'a');
    // Longer than the limit itself: such text must fail the same check instead of coming back cut
    // off.
    const std::u16string s5000(5000, u'a');
    const std::string n5000(5000, 'a');
    EXPECT_RVK_ASSERT_STATEMENT(WQString::Format(u"%ls", s3990.c_str()), "iNumWritten < (WQ_MAX_FORMAT_LENGTH - 10)");
    EXPECT_RVK_ASSERT_STATEMENT(WQString::Format("%s", n3990.c_str()), "iNumWritten < (WQ_MAX_FORMAT_LENGTH - 10)");
    EXPECT_RVK_ASSERT_STATEMENT(WQString::Format(u"%ls", s5000.c_str()), "iNumWritten < (WQ_MAX_FORMAT_LENGTH - 10)");
    EXPECT_RVK_ASSERT_STATEMENT(WQString::Format("%s", n5000.c_str()), "iNumWritten < (WQ_MAX_FORMAT_LENGTH - 10)");
}

}  // namespace
