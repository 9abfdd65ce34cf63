/*
 * Checks splitting, joining, searching, sorting and buffer handling of WQStringArray against
 * literal results. The tests build their input with MakeArray() or by direct calls, and Texts()
 * turns an array into standard strings, so that one comparison covers count, order and the
 * difference between null and empty items. Broken preconditions are checked through
 * EXPECT_RVK_ASSERT, which is given the text of the condition that must fail. Each test makes its
 * own arrays, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "AssertCapture.h"
#include "WQOStringArray.h"

namespace {

WQStringArray MakeArray(std::initializer_list<const char16_t*> items)
{
    WQStringArray as;
    for (const char16_t* p : items)
        as.Append(WQString(p));
    return as;
}

std::vector<std::u16string> Texts(const WQStringArray& as)
{
    std::vector<std::u16string> v;
    // Walks the item count, not the allocation, so spare slots never show up. A null item becomes
    // a marker text, which keeps it apart from an empty string in comparisons.
    for (int i = 0; i < as.GetNumItems(); i++)
        v.push_back(as[i].IsNull() ? u"<null>" : std::u16string(as[i].AsWideChar()));
    return v;
}

using Texts_t = std::vector<std::u16string>;

}  // namespace

TEST(WQStringArray, SplitKeepsOrDropsBlankTokens)
{
    struct Case
    {
        const char16_t* text;
        bool bKeepBlank;
        Texts_t expected;
    };
    // Empty text is the edge case: with blanks kept it gives one item, and that item is null
    // rather than empty; with blanks dropped it gives no item.
    const Case cases[] = {
        {u"a,,b,", false, {u"a", u"b"}},
        {u"a,,b,", true, {u"a", u"", u"b"}},  // the blank after the last separator is dropped
        {u"", true, {u"<null>"}},
        {u"", false, {}},
        {u"a,b", true, {u"a", u"b"}},
    };
    for (const Case& c : cases)
    {
        WQStringArray as;
        as.Split(WQString(c.text), WQString(u","), false, c.bKeepBlank);
        EXPECT_EQ(c.expected, Texts(as)) << std::string(WQString(c.text).AsMultiByte()) << " " << c.bKeepBlank;
    }

    // Tokens are appended to what is there; trimming makes white space blank.
    WQStringArray as = MakeArray({u"x"});
    // The separator is matched as a whole string. " a " and " b" are trimmed to "a" and "b" and
    // land after the existing "x".
    as.Split(WQString(u" a ;; b"), WQString(u";;"), true, false);
    EXPECT_EQ((Texts_t{u"x", u"a", u"b"}), Texts(as));
}

TEST(WQStringArray, SplitQuotedKeepsSeparatorsInsideQuotes)
{
    WQStringArray as;
    // The quotes themselves are removed, and the semicolon between p and q does not split, so
    // three items result instead of four.
    as.SplitQuoted(WQString(u"x;\"p;q\";y"), u';', false, false);
    EXPECT_EQ((Texts_t{u"x", u"p;q", u"y"}), Texts(as));

    WQStringArray asTrimmed;
    // Trimming also reaches inside the quotes: the quoted " a " comes out as "a".
    asTrimmed.SplitQuoted(WQString(u"\" a \", b"), u',', true, true);
    EXPECT_EQ((Texts_t{u"a", u"b"}), Texts(asTrimmed));
}

TEST(WQStringArray, JoinAndConcatenate)
{
    const WQStringArray as = MakeArray({u"a", u"b", u"c"});
    EXPECT_TRUE(as.Join(WQString(u", ")) == u"a, b, c");
    EXPECT_TRUE(as.Concatenate(WQString(u", ")) == u"a, b, c");

    const WQStringArray asEmpty;
    EXPECT_TRUE(asEmpty.Join(WQString(u",")) == u"");
    EXPECT_TRUE(asEmpty.Concatenate(WQString(u",")) == u"");

    const WQStringArray asOneEmpty = MakeArray({u""});
    // One item with no characters and an empty separator: the total length is zero although the
    // count is not.
    EXPECT_TRUE(asOneEmpty.Concatenate(WQString(u"")) == u"");

    WQIntArray aiWidths;
    aiWidths.Append(3);
    aiWidths.Append(2);
    // Widths are 3 and 2 for three items. The last width also serves the items beyond the list, so
    // "c" is padded to two characters like "b".
    EXPECT_TRUE(as.JoinColumns(aiWidths, WQString(u"|"), u'.', true, false) == u"a..|b.|c.");
    aiWidths.Set(0, 1);
    const WQStringArray asLong = MakeArray({u"abc", u"d"});
    // With the two flags swapped, padding goes on the left and long items are cut: "abc" at width
    // 1 becomes "a", and "d" at width 2 becomes " d".
    EXPECT_TRUE(asLong.JoinColumns(aiWidths, WQString(u"|"), u' ', false, true) == u"a| d");
    // Without widths nothing is padded or cut, even though cutting is switched on.
    EXPECT_TRUE(asLong.JoinColumns(WQIntArray(), WQString(u"|"), u' ', false, true) == u"abc|d");
}

TEST(WQStringArray, FindBestMatchPrefersEarliestPosition)
{
    int iNumMatches = -1;
    // "an" sits at offset 1 in "banana" and "pan" but at 0 in "Anchor", since case is ignored. The
    // count covers only the items that share the best offset, hence 1 and not 3.
    EXPECT_EQ(1, MakeArray({u"banana", u"Anchor", u"pan"}).FindBestMatch(WQString(u"an"), &iNumMatches));
    EXPECT_EQ(1, iNumMatches);
    EXPECT_EQ(0, MakeArray({u"pan", u"span"}).FindBestMatch(WQString(u"an"), &iNumMatches));
    EXPECT_EQ(1, iNumMatches);
    // On a tie at offset 0 the lower index wins and both items are counted.
    EXPECT_EQ(0, MakeArray({u"an", u"xy", u"AN"}).FindBestMatch(WQString(u"an"), &iNumMatches));
    EXPECT_EQ(2, iNumMatches);
    EXPECT_EQ(-1, MakeArray({u"xy"}).FindBestMatch(WQString(u"an"), &iNumMatches));
    EXPECT_EQ(0, iNumMatches);
}

TEST(WQStringArray, FindAndFindSubstring)
{
    const WQStringArray as = MakeArray({u"Alpha", u"beta", u"alpha"});
    EXPECT_EQ(2, as.Find(WQString(u"alpha"), 0, true));
    EXPECT_EQ(0, as.Find(WQString(u"ALPHA"), 0, false));
    EXPECT_EQ(2, as.Find(WQString(u"ALPHA"), 1, false));
    // An array without items gives -1 for start index 0, whereas a negative start index breaks the
    // precondition.
    EXPECT_EQ(-1, WQStringArray().Find(WQString(u"a"), 0, true));
    EXPECT_RVK_ASSERT(as.Find(WQString(u"a"), -1, true), "iStartIndex >= 0");

    int iCharIdx = 0;
    EXPECT_EQ(1, as.FindSubstring(WQString(u"ta"), 0, true, &iCharIdx));
    EXPECT_EQ(2, iCharIdx);
    // A failed search overwrites the character index with -1, so the 2 from the hit in "beta" does
    // not linger.
    EXPECT_EQ(-1, as.FindSubstring(WQString(u"TA"), 0, true, &iCharIdx));
    EXPECT_EQ(-1, iCharIdx);

    // An item that nothing was assigned to is a null string.
    WQStringArray asHole;
    // The last argument makes the count equal the allocation. Item 1 therefore exists but stays
    // null, and the search fails on it after passing "x" without a match.
    asHole.Allocate(2, -1, true);
    asHole.Set(0, WQString(u"x"));
    EXPECT_RVK_ASSERT(asHole.FindSubstring(WQString(u"y"), 0, true, nullptr), "m_psData[i] != NULL");
}

TEST(WQStringArray, FindSortedWithPrefixLength)
{
    // Binary searching needs the items in ascending order, as they are here.
    const WQStringArray as = MakeArray({u"aa", u"aba", u"abc", u"b"});
    // A character count of 2 compares prefixes only, so "aba" and "abc" both match and the lower
    // index is returned. With -1 the whole text counts and "ab" is not found.
    EXPECT_EQ(1, as.FindSorted(WQString(u"ab"), 2, 0));
    EXPECT_EQ(3, as.FindSorted(WQString(u"b"), -1, 0));
    EXPECT_EQ(-1, as.FindSorted(WQString(u"ab"), -1, 0));
    int iNumHits = 0;
    EXPECT_EQ(1, as.FindSortedRange(WQString(u"ab"), 2, 0, -1, &iNumHits));
    EXPECT_EQ(2, iNumHits);
    EXPECT_EQ(-1, as.FindSortedRange(WQString(u"c"), -1, 0, -1, &iNumHits));
    EXPECT_EQ(0, iNumHits);
    EXPECT_RVK_ASSERT(as.FindSorted(WQString(u"a"), -2, 0), "iCharCount >= -1");

    WQStringArray asEmpty;
    // Here there is a buffer but no item. FindSorted() accepts that, while FindSortedRange()
    // requires its start index to lie below the count.
    asEmpty.Allocate(2, -1, false);
    EXPECT_EQ(-1, asEmpty.FindSorted(WQString(u"a"), -1, 0));
    EXPECT_RVK_ASSERT(asEmpty.FindSortedRange(WQString(u"a"), -1, 0, -1, nullptr),
                      "iStartIndex >= 0 && iStartIndex < m_iNumItems");
}

TEST(WQStringArray, SortPutsNullAndEmptyFirst)
{
    WQStringArray as = MakeArray({u"b", u"", u"a"});
    as.Append(WQString());
    // Leaves two spare slots behind the four items, which sorting must not mix in.
    as.Resize(6, -1, false);
    // The caller owns the index array. Only positions 2 and 3 are checked, because the null and
    // the empty string fill the first two in either order. The array itself is not reordered, as
    // IsSorted() then confirms.
    std::unique_ptr<int[]> piIndices(as.CreateSortedIndices(false));
    ASSERT_TRUE(piIndices);
    EXPECT_EQ(2, piIndices[2]);
    EXPECT_EQ(0, piIndices[3]);
    EXPECT_FALSE(as.IsSorted());
    as.Sort(true);
    EXPECT_TRUE(as.IsSorted());
    EXPECT_TRUE(as[2] == u"a");
    EXPECT_TRUE(as[3] == u"b");

    EXPECT_RVK_ASSERT(WQStringArray().IsSorted(), "m_psData");
}

TEST(WQStringArray, RemoveDuplicatesKeepsAllocation)
{
    WQStringArray as = MakeArray({u"b", u"a", u"b"});
    as.Resize(3, 7, false);
    as.RemoveDuplicates(false);
    // The survivors come out in sorted order, not in order of first appearance.
    EXPECT_EQ((Texts_t{u"a", u"b"}), Texts(as));
    EXPECT_EQ(3, as.GetNumAllocated());
    EXPECT_EQ(7, as.GetGrowStep());
}

TEST(WQStringArray, GrowthStepBelongsToTheTarget)
{
    WQStringArray asSource = MakeArray({u"a", u"b"});
    asSource.Resize(5, 10, false);
    WQStringArray as;
    as.Allocate(1, 3, false);
    as = asSource;
    // Assignment takes over the items and the allocation of 5 from the source, but not its step of
    // 10.
    EXPECT_EQ(3, as.GetGrowStep());
    EXPECT_EQ(5, as.GetNumAllocated());
    EXPECT_EQ((Texts_t{u"a", u"b"}), Texts(as));

    // Resizing to the same allocation keeps the old growth step; a new size takes it.
    as.Resize(5, 8, false);
    EXPECT_EQ(3, as.GetGrowStep());
    as.Resize(6, 8, false);
    EXPECT_EQ(8, as.GetGrowStep());
    as.Resize(-1, 9, false);  // to the count
    EXPECT_EQ(2, as.GetNumAllocated());
    EXPECT_EQ(9, as.GetGrowStep());
}

TEST(WQStringArray, StorageHoldsLiveStrings)
{
    WQStringArray as;
    as.Allocate(3, -1, true);
    EXPECT_TRUE(as[0].IsNull());

    as = MakeArray({u"a", u"b", u"c"});
    as.Remove(0, 1);
    EXPECT_EQ((Texts_t{u"b", u"c"}), Texts(as));
    as.SetNumItems(3);  // the string past the count is still there
    EXPECT_TRUE(as[2] == u"c");

    // Growing from the array's own strings must read them before the old buffer goes.
    WQStringArray asFull;
    // Exactly three slots, all filled, so writing two strings at index 3 forces a new buffer of
    // five.
    asFull.Allocate(3, -1, false);
    asFull.Add(WQString(u"x"));
    asFull.Add(WQString(u"y"));
    asFull.Add(WQString(u"z"));
    asFull.SetData(asFull.GetPtr(), 2, 3);
    EXPECT_EQ((Texts_t{u"x", u"y", u"z", u"x", u"y"}), Texts(asFull));
    EXPECT_EQ(5, asFull.GetNumAllocated());

    WQStringArray asNone;
    // A null pointer is accepted when no strings are to be copied; the start index alone then
    // raises the count to 2.
    asNone.SetData(nullptr, 0, 2);
    EXPECT_EQ(2, asNone.GetNumItems());
    EXPECT_RVK_ASSERT(asNone.SetData(nullptr, 1, 0), "pData");

    // SetAll covers the whole allocation and needs a buffer.
    as.SetAll(WQString(u"q"));
    EXPECT_EQ((Texts_t{u"q", u"q", u"q"}), Texts(as));
    EXPECT_RVK_ASSERT(WQStringArray().SetAll(WQString(u"q")), "m_psData");

    // Shared strings stay the lender's.
    std::unique_ptr<WQString[]> psShared(new WQString[2]);
    {
        // The inner scope destroys the array before the lent strings are read again, which shows
        // that it neither frees nor detaches them. Set() writes straight through to the lender's
        // buffer, but Append() is refused.
        WQStringArray asShared;
        asShared.SetSharedData(psShared.get(), 2);
        asShared.Set(1, WQString(u"lent"));
        EXPECT_RVK_ASSERT(asShared.Append(WQString(u"x")), "!m_bSharedData");
    }
    EXPECT_TRUE(psShared[1] == u"lent");
}
