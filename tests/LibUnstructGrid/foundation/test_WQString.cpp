/*
 * Checks WQString: its null and empty states, its buffer and length handling, and its searching,
 * editing, comparing and narrow conversions. Most tests run a table of inputs and expected texts,
 * read back through a helper that returns the UTF-16 text. That helper cannot tell null from
 * empty, so tests that care ask IsNull as well. The fixture switches the process to a UTF-8 locale
 * for each test and restores the earlier one afterwards, because conversions and case mapping
 * depend on it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <stdexcept>
#include <string>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOString.h"
#include "rvkString.h"

namespace {

// Reads up to the first terminator. It relies on AsWideChar returning a valid pointer even for a
// null string, so null and empty both come back as an empty text.
std::u16string Text(const WQString& s)
{
    return std::u16string(s.AsWideChar());
}

// Used for failure messages. The conversion returns null for a null string and for text the locale
// cannot express; std::string must not be built from a null pointer, so both are shown as
// "(null)". The std::string takes its own copy of the characters while the local string is still
// alive.
std::string Narrow(const WQString& s)
{
    WQString copy(s);
    const char* psz = copy.AsMultiByte();
    return psz ? psz : "(null)";
}

// Character classes, case mapping and the multibyte conversions follow the locale.
class WQStringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Passing nullptr only queries the locale. The returned text may be overwritten by a later
        // setlocale call, so it is kept in a std::string.
        m_previous = std::setlocale(LC_ALL, nullptr);
        // The tests need this locale to be installed; without it each test stops here.
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    }
    void TearDown() override { std::setlocale(LC_ALL, m_previous.c_str()); }

private:
    std::string m_previous;
};

TEST_F(WQStringTest, NullAndEmptyAreDistinctStates)
{
    // A default string and one built from a null pointer of either width are null and have no
    // buffer, hence length 0. An empty literal or a single u'\0' gives an empty string whose
    // buffer holds just the terminator, hence length 1.
    const WQString sNull;
    const WQString sNullWide(static_cast<const char16_t*>(nullptr));
    const WQString sNullNarrow(static_cast<const char*>(nullptr));
    const WQString sEmpty("");
    const WQString sEmptyChar(u'\0');

    for (const WQString* s : {&sNull, &sNullWide, &sNullNarrow})
    {
        EXPECT_TRUE(s->IsNull());
        EXPECT_TRUE(s->IsEmpty());
        EXPECT_TRUE(s->IsBlank());
        EXPECT_EQ(s->Length(), 0);
        EXPECT_EQ(s->GetBufferLength(), 0);
        ASSERT_NE(s->AsWideChar(), nullptr);
        EXPECT_EQ(s->AsWideChar()[0], u'\0');
    }
    for (const WQString* s : {&sEmpty, &sEmptyChar})
    {
        EXPECT_FALSE(s->IsNull());
        EXPECT_TRUE(s->IsEmpty());
        EXPECT_TRUE(s->IsBlank());
        EXPECT_EQ(s->GetBufferLength(), 1);
    }

    // Equality keeps the two states apart although IsEmpty is true for both.
    EXPECT_FALSE(sNull == sEmpty);
    EXPECT_TRUE(sNull != sEmpty);
    EXPECT_TRUE(sNull == WQString());
    EXPECT_TRUE(sEmpty == u"");
    EXPECT_FALSE(sNull == u"");
    EXPECT_TRUE(sNull == static_cast<const char16_t*>(nullptr));

    // A copy keeps the state.
    EXPECT_TRUE(WQString(sNull).IsNull());
    EXPECT_FALSE(WQString(sEmpty).IsNull());

    EXPECT_TRUE(WQString(u" \t\r\n").IsBlank());
    EXPECT_FALSE(WQString(u" x ").IsBlank());
}

TEST_F(WQStringTest, ConstructionFromValues)
{
    EXPECT_EQ(Text(WQString(u'x')), u"x");
    EXPECT_EQ(Text(WQString(-42)), u"-42");
    EXPECT_EQ(Text(WQString(1.5f)), u"1.5");
    // The value prints as 0.1 without the digits of its binary approximation, and 1e20 switches to
    // exponent form.
    EXPECT_EQ(Text(WQString(0.1)), u"0.1");
    EXPECT_EQ(Text(WQString(1e20)), u"1e+20");

    const WQString sFromRvk(rvk::String(u"frame"));
    EXPECT_EQ(Text(sFromRvk), u"frame");
    EXPECT_TRUE(WQString(u"abc").ToRvkString() == rvk::String(u"abc"));
    // The implicit conversion turns a null string into an empty rvk::String.
    const rvk::String sConverted = WQString();
    EXPECT_TRUE(sConverted.isEmpty());
}

TEST_F(WQStringTest, AssignmentFromItselfKeepsTheText)
{
    WQString s(u"hello");
    // Assigning through a reference makes both sides the same object.
    const WQString& self = s;
    s = self;
    EXPECT_EQ(Text(s), u"hello");
    // The source is the string's own buffer, so the text has to survive the replacing of that
    // buffer. The next assignment starts two units in, where the source is not even the start of
    // the buffer.
    s = s.AsWideChar();
    EXPECT_EQ(Text(s), u"hello");
    s = s.AsWideChar() + 2;  // a part of its own buffer
    EXPECT_EQ(Text(s), u"llo");
    // Here the source is also the target: "llo" must be appended once, as it was before the append
    // began.
    s += s;
    EXPECT_EQ(Text(s), u"llollo");
}

TEST_F(WQStringTest, AppendUsesSpareCapacityOnlyWithKnownLength)
{
    WQString s(u"ab");
    // Buffer lengths include the terminator, so this leaves room for nine characters.
    ASSERT_TRUE(s.SetBufferLength(10));
    s += WQString(u"cd");
    EXPECT_EQ(Text(s), u"abcd");
    // 2 + 2 = 4 is below 10, so the text is appended in place and the buffer keeps its size.
    EXPECT_EQ(s.GetBufferLength(), 10);
    EXPECT_EQ(s.Length(), 4);

    // Length + other length must stay below the buffer: a slot is kept for the terminator.
    s += WQString(u"efghij");
    EXPECT_EQ(Text(s), u"abcdefghij");
    // 4 + 6 = 10 is not below 10: ten characters would leave no slot for the terminator, so the
    // buffer grows to 11.
    EXPECT_EQ(s.GetBufferLength(), 11);

    // Null and empty others change nothing; a null string appended to stays null.
    WQString sNull;
    sNull += WQString(u"");
    EXPECT_TRUE(sNull.IsNull());
    sNull += u"x";
    EXPECT_EQ(Text(sNull), u"x");

    EXPECT_EQ(Text(WQString() + WQString(u"a")), u"a");
    EXPECT_EQ(Text(WQString(u"a") + WQString()), u"a");
    EXPECT_TRUE((WQString() + WQString()).IsNull());
    EXPECT_EQ(Text(u"<" + WQString(u"a") + u">"), u"<a>");
}

TEST_F(WQStringTest, LengthCacheFollowsBufferWrites)
{
    WQString s(u"abcdef");
    // The caller can now change the text behind the string's back, so a length stored earlier can
    // no longer be relied on.
    char16_t* p = s.GetBuffer();
    p[3] = 0;
    EXPECT_EQ(s.Length(), 3);  // counted, not stored
    // Returns the counted length. Truncating afterwards shortens the text but keeps the buffer at
    // 7, the six characters and the terminator, until FreeExtra cuts it to 1 + 1.
    EXPECT_EQ(s.SyncLength(), 3);
    s.Truncate(1);
    EXPECT_EQ(Text(s), u"a");
    EXPECT_EQ(s.GetBufferLength(), 7);
    s.FreeExtra();
    EXPECT_EQ(s.GetBufferLength(), 2);

    WQString sFull(u"abc");
    char16_t* q = sFull.GetBuffer();
    q[3] = u'x';  // the terminator overwritten
    // With its terminator overwritten the text has no end, so this call must come before anything
    // that counts or reads it. It puts a terminator into the last slot, index 3, and returns the
    // length. A string that is already terminated just returns its length, and a null string
    // returns -1.
    EXPECT_EQ(sFull.EnsureTerminated(), 3);
    EXPECT_EQ(Text(sFull), u"abc");
    EXPECT_EQ(WQString(u"ab").EnsureTerminated(), 2);
    EXPECT_EQ(WQString().EnsureTerminated(), -1);
}

TEST_F(WQStringTest, SetBufferLengthKeepsWhatFits)
{
    WQString s(u"abcdef");
    // Four slots hold three characters and the terminator, so "def" is dropped.
    ASSERT_TRUE(s.SetBufferLength(4));
    EXPECT_EQ(Text(s), u"abc");
    EXPECT_EQ(s.Length(), 3);
    ASSERT_TRUE(s.SetBufferLength(4));

    WQString sNull;
    // Giving a null string a buffer makes it empty, no longer null.
    ASSERT_TRUE(sNull.SetBufferLength(5));
    EXPECT_FALSE(sNull.IsNull());
    EXPECT_EQ(sNull.Length(), 0);

    EXPECT_RVK_ASSERT_STATEMENT(s.SetBufferLength(0), "iLength > 0");
}

TEST_F(WQStringTest, CharacterAccessBounds)
{
    WQString s(u"abc");
    EXPECT_EQ(s[0], u'a');
    EXPECT_EQ(s.GetAt(3), u'\0');  // the terminator may be read
    // The checks come in order: a negative position, then one outside the buffer, then one beyond
    // the text. "abc" has a buffer of 4, so position 4 fails the second check; a null string has a
    // buffer of 0, so even position 0 does.
    EXPECT_RVK_ASSERT_STATEMENT(s[-1], "iPos >= 0");
    EXPECT_RVK_ASSERT_STATEMENT(s.GetAt(4), "iPos < m_iBufferLength");
    EXPECT_RVK_ASSERT_STATEMENT(WQString()[0], "iPos < m_iBufferLength");
    ASSERT_TRUE(s.SetBufferLength(10));
    // Position 5 lies inside the enlarged buffer of 10 but past the terminator at 3, which only
    // the third check catches.
    EXPECT_RVK_ASSERT_STATEMENT(s[5], "iPos <= Length()");

    WQString t(u"abc");
    t.SetAt(1, u'X');
    EXPECT_EQ(Text(t), u"aXc");
    // The terminator's slot accepts only a terminator; another character there would leave the
    // text without an end, so the next write asserts.
    t.SetAt(3, u'\0');
    EXPECT_EQ(Text(t), u"aXc");
    EXPECT_RVK_ASSERT_STATEMENT(t.SetAt(3, u'y'), "iPos < Length() || (cChr == '\\0' && iPos == Length())");
    EXPECT_RVK_ASSERT_STATEMENT(t.SetAt(-1, u'y'), "iPos >= 0");
}

TEST_F(WQStringTest, CompareOrdersNullBeforeEmpty)
{
    // iCount limits the comparison to that many characters, and -1 compares everything. "abx" and
    // "aby" are equal for a count of 2, and a count of 0 makes any two of these texts equal.
    // Results are exactly -1, 0 or 1. Without case folding "abc" is greater than "ABC", since 'a'
    // is 0x61 and 'A' is 0x41.
    struct Case
    {
        WQString a;
        WQString b;
        int iCount;
        int compare;
        int compareNoCase;
    };
    const Case cases[] = {
        {WQString(), WQString(u""), -1, -1, -1},
        {WQString(u""), WQString(), -1, 1, 1},
        {WQString(), WQString(), -1, 0, 0},
        {WQString(u""), WQString(u""), -1, 0, 0},
        {WQString(u"abc"), WQString(u"abd"), -1, -1, -1},
        {WQString(u"abc"), WQString(u"ABC"), -1, 1, 0},
        {WQString(u"abc"), WQString(u"abcd"), -1, -1, -1},
        {WQString(u"abcd"), WQString(u"ABC"), -1, 1, 1},
        {WQString(u"abcx"), WQString(u"ABCy"), 3, 1, 0},
        {WQString(u"abx"), WQString(u"aby"), 2, 0, 0},
        {WQString(u"x"), WQString(u"y"), 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.a.Compare(c.b, c.iCount), c.compare) << Narrow(c.a) << " / " << Narrow(c.b);
        EXPECT_EQ(c.a.CompareNoCase(c.b, c.iCount), c.compareNoCase) << Narrow(c.a) << " / " << Narrow(c.b);
    }
    EXPECT_RVK_ASSERT_STATEMENT(WQString(u"a").Compare(WQString(u"a"), -2), "iCharCount >= -1");
    EXPECT_RVK_ASSERT_STATEMENT(WQString(u"a").CompareNoCase(WQString(u"a"), -2), "iCharCount >= -1");

    EXPECT_TRUE(WQString(u"") < WQString(u"a"));
    // The operators do not follow Compare for null strings: Compare puts null before empty with
    // -1, yet null < empty is false.
    EXPECT_FALSE(WQString() < WQString(u""));
    EXPECT_FALSE(WQString(u"a") < WQString());
    EXPECT_TRUE(WQString(u"a") < WQString(u"b"));
    EXPECT_TRUE(WQString(u"a") > WQString());
    EXPECT_FALSE(WQString() > WQString(u"a"));
    EXPECT_TRUE(WQString(u"b") > WQString(u"a"));

    EXPECT_TRUE(WQString(u"Result.xml").StartsWith(WQString(u"Res")));
    EXPECT_FALSE(WQString(u"Result.xml").StartsWith(WQString(u"res")));
    EXPECT_TRUE(WQString(u"Result.xml").StartsWithNoCase(WQString(u"res")));
    // A non-null text starts with the empty string, but a null one does not, as the next line
    // shows.
    EXPECT_TRUE(WQString(u"abc").StartsWith(WQString(u"")));
    EXPECT_FALSE(WQString().StartsWith(WQString(u"")));
    EXPECT_TRUE(WQString(u"Result.xml").Contains(WQString(u".x")));
    EXPECT_TRUE(WQString(u"Result.xml").ContainsNoCase(WQString(u"SULT")));
    EXPECT_FALSE(WQString(u"Result.xml").Contains(WQString(u"SULT")));
}

TEST_F(WQStringTest, FindNeedsRoomForAWholeMatch)
{
    // A match of m characters in a text of n can start no later than n - m. For "bc" in "abcabc"
    // that is 4, so a backward search from 5 returns -1 instead of moving down to 4. An empty
    // search text is never found, and a start below -1 finds nothing.
    struct Case
    {
        const char16_t* text;
        const char16_t* sub;
        int iStart;
        bool bForward;
        bool bCaseSensitive;
        int expected;
    };
    const Case cases[] = {
        {u"abcabc", u"bc", 0, true, true, 1},
        {u"abcabc", u"bc", 2, true, true, 4},
        {u"abcabc", u"bc", -1, false, true, 4},  // -1 starts where a match fits: n - m
        {u"abcabc", u"bc", 3, false, true, 1},
        {u"abcabc", u"bc", 5, false, true, -1},  // no room for a match at 5 though one is at 1
        {u"abcabc", u"BC", 0, true, true, -1},
        {u"abcabc", u"BC", 0, true, false, 1},
        {u"abcabc", u"", 0, true, true, -1},
        {u"abc", u"abcd", 0, true, true, -1},
        {u"abc", u"c", 3, true, true, -1},
        {u"abc", u"a", -2, true, true, -1},
        {u"", u"a", 0, true, true, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(WQString(c.text).Find(WQString(c.sub), c.iStart, c.bForward, c.bCaseSensitive), c.expected)
            << Narrow(WQString(c.text)) << " / " << Narrow(WQString(c.sub)) << " from " << c.iStart;
    }
    EXPECT_EQ(WQString().Find(WQString(u"a")), -1);

    const WQString s(u"a.b.C");
    EXPECT_EQ(s.FindChar(u'.'), 1);
    // -1 starts a backward search at the last character, so the later dot at 3 is found first;
    // from 2 the search meets the one at 1.
    EXPECT_EQ(s.FindChar(u'.', -1, false), 3);
    EXPECT_EQ(s.FindChar(u'.', 2, false), 1);
    EXPECT_EQ(s.FindChar(u'c'), -1);
    EXPECT_EQ(s.FindChar(u'c', 0, true, false), 4);
    EXPECT_EQ(s.FindChar(u'a', 5), -1);
    EXPECT_EQ(s.CountChar(u'.'), 2);
    // Counting follows the same start and direction rules: from 2 forward only the dot at 3
    // counts, from 2 backward only the one at 1. A start past the end counts nothing.
    EXPECT_EQ(s.CountChar(u'.', 2), 1);
    EXPECT_EQ(s.CountChar(u'.', -1, false), 2);
    EXPECT_EQ(s.CountChar(u'.', 2, false), 1);
    EXPECT_EQ(s.CountChar(u'.', 9), 0);
}

TEST_F(WQStringTest, ReplaceDoesNotOverlapOrRescan)
{
    // iMaxCount 0 means no limit. Each search resumes behind the last match, so "aaa" holds "aa"
    // once and leaves "ba". Inserted text is not searched again: replacing "b" by "bb" in "abab"
    // stops at two replacements. An empty search text replaces nothing.
    struct Case
    {
        const char16_t* text;
        const char16_t* find;
        const char16_t* replace;
        int iMaxCount;
        bool bCaseSensitive;
        const char16_t* expected;
        int count;
    };
    const Case cases[] = {
        {u"aaaa", u"aa", u"b", 0, true, u"bb", 2},
        {u"aaaa", u"aa", u"b", 1, true, u"baa", 1},
        {u"aaa", u"aa", u"b", 0, true, u"ba", 1},
        {u"abab", u"b", u"bb", 0, true, u"abbabb", 2},
        {u"xAx", u"a", u"-", 0, true, u"xAx", 0},
        {u"xAx", u"a", u"-", 0, false, u"x-x", 1},
        {u"abc", u"abc", u"", 0, true, u"", 1},
        {u"abc", u"", u"z", 0, true, u"abc", 0},
        {u"a/b/c", u"/", u"\\\\", 0, true, u"a\\\\b\\\\c", 2},
    };
    for (const Case& c : cases)
    {
        WQString s(c.text);
        EXPECT_EQ(s.Replace(WQString(c.find), WQString(c.replace), c.iMaxCount, c.bCaseSensitive), c.count)
            << Narrow(WQString(c.text));
        EXPECT_EQ(Text(s), c.expected) << Narrow(WQString(c.text));
        // Replacing the whole text by nothing leaves an empty string, not a null one.
        EXPECT_FALSE(s.IsNull());
    }

    WQString s(u"aAbA");
    // Ignoring case, both 'a' and 'A' match, three in all; the replacement is written as given.
    EXPECT_EQ(s.ReplaceChar(u'a', u'x', 0, false), 3);
    EXPECT_EQ(Text(s), u"xxbx");
    WQString t(u"aaa");
    EXPECT_EQ(t.ReplaceChar(u'a', u'b', 2, true), 2);
    EXPECT_EQ(Text(t), u"bba");
    WQString sNull;
    EXPECT_EQ(sNull.ReplaceChar(u'a', u'b', 0, true), 0);
}

TEST_F(WQStringTest, PadInFrontBehindAndTruncating)
{
    // bAtEnd puts the padding behind the text, otherwise it goes in front: "ab" to 4 gives "00ab"
    // or "ab..". A text longer than iLength is cut only if bTruncate is set, and then length 0
    // empties it.
    struct Case
    {
        const char16_t* text;
        int iLength;
        char16_t cPad;
        bool bAtEnd;
        bool bTruncate;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"ab", 4, u'0', false, false, u"00ab"},
        {u"ab", 4, u'.', true, false, u"ab.."},
        {u"abcdef", 4, u' ', true, true, u"abcd"},
        {u"abcdef", 4, u' ', true, false, u"abcdef"},
        {u"abc", 3, u'x', true, true, u"abc"},
        {u"", 2, u'-', true, false, u"--"},
        {u"abc", 0, u' ', true, true, u""},
    };
    for (const Case& c : cases)
    {
        WQString s(c.text);
        EXPECT_TRUE(s.Pad(c.iLength, c.cPad, c.bAtEnd, c.bTruncate));
        EXPECT_EQ(Text(s), c.expected) << Narrow(WQString(c.text)) << " to " << c.iLength;
    }
    WQString sNull;
    // A null string is padded like an empty one.
    EXPECT_TRUE(sNull.Pad(3, u'*', true, false));
    EXPECT_EQ(Text(sNull), u"***");
    WQString s(u"a");
    EXPECT_RVK_ASSERT_STATEMENT(s.Pad(-1, u' ', true, false), "iLength >= 0");
}

TEST_F(WQStringTest, QuotesAddedAndRemoved)
{
    // Only the missing quote is added, so a text quoted on one side does not get a second quote
    // there. A single quote character counts as opening and closing at once and stays as it is.
    struct AddCase
    {
        WQString text;
        const char16_t* expected;
    };
    const AddCase adds[] = {
        {WQString(u"abc"), u"\"abc\""},
        {WQString(u"\"abc"), u"\"abc\""},
        {WQString(u"abc\""), u"\"abc\""},
        {WQString(u"\""), u"\""},
        {WQString(u""), u"\"\""},
        {WQString(), u"\"\""},
    };
    for (const AddCase& c : adds)
    {
        WQString s(c.text);
        EXPECT_TRUE(s.AddQuotes(u'"'));
        EXPECT_EQ(Text(s), c.expected);
    }

    // The result tells whether the required quotes were there, not whether the text changed: a
    // missing closing quote gives false when it is required, but the opening quote and the outer
    // blanks are gone all the same. Without an opening quote nothing is touched, not even the
    // blanks.
    struct RemoveCase
    {
        WQString text;
        bool bRequireClosing;
        bool result;
        const char16_t* expected;
    };
    const RemoveCase removes[] = {
        {WQString(u"\"abc\""), true, true, u"abc"},
        {WQString(u"  \"abc  "), true, false, u"abc"},  // opening quote still removed
        {WQString(u"  \"abc  "), false, true, u"abc"},
        {WQString(u"\""), false, true, u""},
        {WQString(u"\""), true, false, u""},
        {WQString(u"\"\""), true, true, u""},
        {WQString(u" abc\" "), false, false, u" abc\" "},  // no opening quote: unchanged
        {WQString(u"   "), false, false, u"   "},
        {WQString(u"\t\"x\"\x01"), true, true, u"x"},  // control characters trimmed too
    };
    for (const RemoveCase& c : removes)
    {
        WQString s(c.text);
        EXPECT_EQ(s.RemoveQuotes(u'"', c.bRequireClosing), c.result) << Narrow(WQString(c.text));
        EXPECT_EQ(Text(s), c.expected) << Narrow(WQString(c.text));
    }
    WQString sNull;
    // A null string has no quote to remove and must not turn into an empty one.
    EXPECT_FALSE(sNull.RemoveQuotes(u'"', false));
    EXPECT_TRUE(sNull.IsNull());
}

TEST_F(WQStringTest, CaseMappingAndCapitalizing)
{
    WQString s(u"hELLO wORLD");
    // Letters inside a word are lowered too, so "hELLO" becomes "Hello". Capitalize below does the
    // same to the whole text but raises only its first letter.
    s.CapitalizeWords();
    EXPECT_EQ(Text(s), u"Hello World");
    WQString t(u"one\ttwo  three");
    t.CapitalizeWords();
    EXPECT_EQ(Text(t), u"One\ttwo  Three");  // a tab does not start a word
    WQString u(u"hELLO wORLD");
    u.Capitalize();
    EXPECT_EQ(Text(u), u"Hello world");

    // The usual capital form of ß is two letters, which a mapping of one unit to one unit cannot
    // produce, so it stays.
    EXPECT_EQ(Text(WQString(u"grüß").AsUpper()), u"GRÜß");  // one unit maps to one unit
    EXPECT_EQ(Text(WQString(u"ÀbC").AsLower()), u"àbc");
    EXPECT_EQ(Text(WQString(u"ÀbC").AsUpper()), u"ÀBC");
    // Case is also ignored for letters outside ASCII, which needs the fixture's locale.
    EXPECT_EQ(WQString(u"é").CompareNoCase(WQString(u"É")), 0);
    WQString sNull;
    sNull.MakeUpper();
    EXPECT_TRUE(sNull.IsNull());
}

TEST_F(WQStringTest, TrimAndSimplify)
{
    WQString s(u" \t a b \r\n");
    s.Trim(false);
    EXPECT_EQ(Text(s), u"a b");
    EXPECT_EQ(s.Length(), 3);

    // With false only whitespace is trimmed. The outermost characters are control characters, so
    // trimming stops at once and the inner spaces stay too. With true both kinds go, until only
    // "x" is left.
    WQString c(u"\x01 x \x02");
    c.Trim(false);
    EXPECT_EQ(Text(c), u"\x01 x \x02");
    c.Trim(true);
    EXPECT_EQ(Text(c), u"x");

    WQString l(u"  x  ");
    l.TrimLeft(false);
    EXPECT_EQ(Text(l), u"x  ");
    l.TrimRight(false);
    EXPECT_EQ(Text(l), u"x");

    WQString blank(u"   ");
    blank.Trim(false);
    // Trimming everything away leaves an empty string, not null.
    EXPECT_EQ(Text(blank), u"");
    EXPECT_FALSE(blank.IsNull());

    // Trimming works on the ends only, so both inner spaces stay. Simplify below also reduces each
    // inner run of blanks and tabs to one space.
    EXPECT_EQ(Text(WQString(u"  a  b ").AsTrimmed()), u"a  b");

    WQString m(u"  a \t\t b   c\t");
    m.Simplify();
    EXPECT_EQ(Text(m), u"a b c");
}

TEST_F(WQStringTest, RemoveChar)
{
    WQString s(u"a-b--c-");
    EXPECT_EQ(s.RemoveChar(u'-'), 4);
    EXPECT_EQ(Text(s), u"abc");
    // The buffer shrinks with the text: seven characters and a terminator became three and a
    // terminator.
    EXPECT_EQ(s.GetBufferLength(), 4);
    EXPECT_EQ(s.RemoveChar(u'-'), 0);
    WQString sNull;
    EXPECT_EQ(sNull.RemoveChar(u'x'), 0);
    EXPECT_RVK_ASSERT_STATEMENT(s.RemoveChar(u'\0'), "cChr != '\\0'");
}

TEST_F(WQStringTest, SubStringRanges)
{
    const WQString s(u"abc");
    // SubString takes a first and a last position, both included, and -1 as last means up to the
    // end. A last position outside the text gives an empty result: SubString(0, 3) of "abc" is
    // empty. Mid takes a count instead and cuts it to what is there, so Mid(1, 10) gives "bc".
    // Left and Right also limit their counts.
    struct Case
    {
        WQString result;
        const char16_t* expected;
    };
    const Case cases[] = {
        {s.SubString(0), u"abc"},
        {s.SubString(1, 1), u"b"},
        {s.SubString(1, -1), u"bc"},
        {s.SubString(2, 1), u""},
        {s.SubString(0, 3), u""},
        {s.SubString(3), u""},
        {s.SubString(-1, 1), u""},
        {s.Mid(1, 1), u"b"},
        {s.Mid(1, 10), u"bc"},
        {s.Mid(1, -1), u"bc"},
        {s.Mid(5, 2), u""},
        {s.Left(2), u"ab"},
        {s.Left(10), u"abc"},
        {s.Right(2), u"bc"},
        {s.Right(10), u"abc"},
        {s.Right(0), u""},
        {WQString().Left(2), u""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Text(c.result), c.expected);
        EXPECT_FALSE(c.result.IsNull());  // an invalid range gives the empty string, not null
    }
}

TEST_F(WQStringTest, TruncateAtCharOrString)
{
    WQString s(u"dir/sub/file.txt");
    // Searching backward from the end finds the last dot; the found character goes along with
    // everything behind it.
    EXPECT_TRUE(s.TruncateAtChar(u'.', -1, false));
    EXPECT_EQ(Text(s), u"dir/sub/file");
    // The narrow character selects another overload. The last slash is at 7, so "/file" is cut
    // off.
    EXPECT_TRUE(s.TruncateAtChar('/', -1, false));
    EXPECT_EQ(Text(s), u"dir/sub");
    // When nothing is found the result is false and the text stays.
    EXPECT_FALSE(s.TruncateAtChar(u'x'));
    // In "dir/sub" the match starts at 3, and the cut is made at its beginning.
    EXPECT_TRUE(s.TruncateAtString(WQString(u"/s")));
    EXPECT_EQ(Text(s), u"dir");
    EXPECT_FALSE(s.TruncateAtString(WQString(u"zz")));
    EXPECT_FALSE(s.TruncateAtChar('\xff'));  // not a character of the locale's encoding
    EXPECT_EQ(Text(s), u"dir");
}

TEST_F(WQStringTest, NarrowConversionsUseTheLocale)
{
    const WQString s("h\xc3\xa9llo \xf0\x9f\x98\x80");  // "héllo " and U+1F600
    EXPECT_EQ(s.Length(), 8);                            // the emoji takes two units
    EXPECT_EQ(s[1], u'\u00e9');
    // U+1F600 minus 0x10000 is 0xF600. Its upper ten bits 0x3D give the unit 0xD83D, and its lower
    // ten bits 0x200 give 0xDE00.
    EXPECT_EQ(s[6], 0xD83D);
    EXPECT_EQ(s[7], 0xDE00);

    WQString t(s);
    const char* psz = t.AsMultiByte();
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, "h\xc3\xa9llo \xf0\x9f\x98\x80");

    // Invalid input gives the null string; an unconvertible text gives no copy.
    EXPECT_TRUE(WQString("a\xff").IsNull());
    // A high surrogate without its partner is no character, so it has no UTF-8 form and the
    // conversion fails as a whole, without returning the leading 'a'.
    const char16_t lone[] = {u'a', 0xD800, 0};
    WQString sLone(lone);
    EXPECT_EQ(sLone.AsMultiByte(), nullptr);
    WQString sNull;
    EXPECT_EQ(sNull.AsMultiByte(), nullptr);

    // The caller's buffer holds n + 1 bytes; a character that does not fit is left out whole.
    char buffer[8];
    std::memset(buffer, 'x', sizeof(buffer));
    // The count leaves out the terminator, so 2 lets the function use three bytes. 'h' takes one
    // and é needs two, three in all, so é is dropped. Byte 2 is set to zero as well, and byte 3
    // keeps its fill, which shows that writing stops there.
    EXPECT_TRUE(WQString(u"h\u00e9llo").ToMultiByte(buffer, 2));
    EXPECT_STREQ(buffer, "h");
    EXPECT_EQ(buffer[2], '\0');
    EXPECT_EQ(buffer[3], 'x');
    std::memset(buffer, 'x', sizeof(buffer));
    // 7 is the largest count for this buffer of 8 bytes.
    EXPECT_TRUE(WQString(u"abc").ToMultiByte(buffer, 7));
    EXPECT_STREQ(buffer, "abc");
    // Unlike AsMultiByte, which returns nullptr for a null string, this call succeeds and writes
    // an empty text.
    EXPECT_TRUE(WQString().ToMultiByte(buffer, 7));
    EXPECT_STREQ(buffer, "");
    EXPECT_RVK_ASSERT_STATEMENT(WQString(u"a").ToMultiByte(nullptr, 4), "pszString");
}

TEST_F(WQStringTest, NarrowTextInTheCLocale)
{
    // Replaces the locale chosen by the fixture; TearDown restores the one from before the test.
    // In this locale plain ASCII still converts, while the byte 0xE9 and the character é fail in
    // their respective directions.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(Text(WQString("plain")), u"plain");
    EXPECT_TRUE(WQString("\xe9").IsNull());
    WQString s(u"x\u00e9");
    EXPECT_EQ(s.AsMultiByte(), nullptr);
}

}  // namespace
