/*
 * Tests two arrays of compound identifiers: pairs of result and section id, and part references
 * made of four numbers. Both spread a record over parallel lists, so the tests look for operations
 * that would move one list and not the others. MakeIDs and PairsOf translate between literal pairs
 * and the array, which lets a single comparison cover content, order and length.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "AssertCapture.h"
#include "WQOIDArray.h"

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// Builds by Append, whose automatic growth leaves spare slots: two pairs end up in a capacity of
// 4. The sort test uses that slack to tell a rebuilt array from an untouched one.
WQResultIDArray MakeIDs(const Pairs& pairs)
{
    WQResultIDArray a;
    for (const auto& p : pairs)
        a.Append(WQResultID(p.first, p.second));
    return a;
}

// Reads in stored order, so comparing the result also checks the sequence.
Pairs PairsOf(const WQResultIDArray& a)
{
    Pairs v;
    for (int i = 0; i < a.GetNumItems(); i++)
        v.emplace_back(a.Get(i).iResultID, a.Get(i).iSectionID);
    return v;
}

}  // namespace

TEST(WQResultIDArray, SortOrdersByResultThenSection)
{
    WQResultIDArray a = MakeIDs({{5, 2}, {3, 9}, {5, 1}, {3, 4}});
    // Gives the array an unusual capacity and growth step. Sorting rebuilds the lists, so
    // afterwards the capacity fits the 4 pairs and the step is back to automatic.
    a.Resize(6, 7, false);
    a.Sort(false);
    EXPECT_EQ((Pairs{{3, 4}, {3, 9}, {5, 1}, {5, 2}}), PairsOf(a));
    EXPECT_EQ(4, a.GetNumAllocated());
    EXPECT_EQ(4, a.GetResultIDs().GetGrowStep());  // automatic again, no longer 7
    EXPECT_EQ(4, a.GetSectionIDs().GetGrowStep());
    EXPECT_EQ(4, a.GetSectionIDs().GetNumAllocated());

    // A longer run of one result id needs several passes.
    WQResultIDArray b = MakeIDs({{1, 5}, {1, 4}, {1, 3}, {1, 2}, {1, 1}, {0, 7}});
    b.Sort(false);
    EXPECT_EQ((Pairs{{0, 7}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}}), PairsOf(b));
    EXPECT_TRUE(b.IsSorted());

    WQResultIDArray one = MakeIDs({{7, 7}});
    // A single pair is rebuilt as well when no check is asked for: the capacity falls from 4 to 1.
    one.Sort(false);
    EXPECT_EQ((Pairs{{7, 7}}), PairsOf(one));
    EXPECT_EQ(1, one.GetNumAllocated());

    // Already sorted with the check: nothing is rebuilt.
    WQResultIDArray sorted = MakeIDs({{1, 1}, {2, 2}});
    sorted.Sort(true);
    // A rebuild would have cut the capacity to 2.
    EXPECT_EQ(4, sorted.GetNumAllocated());

    WQResultIDArray empty;
    empty.Sort(false);
    EXPECT_EQ(0, empty.GetNumItems());
}

TEST(WQResultIDArray, IsSorted)
{
    // Equal neighbours count as sorted, and the section id matters only between equal result ids.
    EXPECT_TRUE(MakeIDs({{1, 5}, {1, 5}, {2, 0}}).IsSorted());
    EXPECT_FALSE(MakeIDs({{1, 5}, {1, 4}}).IsSorted());
    EXPECT_FALSE(MakeIDs({{2, 0}, {1, 9}}).IsSorted());
    EXPECT_TRUE(MakeIDs({}).IsSorted());
}

TEST(WQResultIDArray, UniqueAddingAndFind)
{
    WQResultIDArray a;
    // Exactly two slots: AddUnique does not grow the array, so the third new pair asserts, while
    // AppendUnique makes room for it.
    a.Allocate(2, -1, false);
    bool bAdded = false;
    a.AddUnique(WQResultID(1, 2), &bAdded);
    EXPECT_TRUE(bAdded);
    // For a single pair the flag is written both ways: it was true from the call before and
    // becomes false.
    a.AddUnique(WQResultID(1, 2), &bAdded);
    EXPECT_FALSE(bAdded);
    a.AddUnique(WQResultID(3, 4), &bAdded);
    EXPECT_RVK_ASSERT(a.AddUnique(WQResultID(5, 6)), "GetNumItems() < GetNumAllocated()");
    a.AppendUnique(WQResultID(5, 6), &bAdded);
    EXPECT_TRUE(bAdded);
    EXPECT_EQ((Pairs{{1, 2}, {3, 4}, {5, 6}}), PairsOf(a));

    // The flag is only ever raised.
    bool bAnyAdded = true;
    a.AppendUnique(MakeIDs({{1, 2}, {3, 4}}), &bAnyAdded);
    EXPECT_TRUE(bAnyAdded);
    bAnyAdded = false;
    // One new pair among known ones is enough to raise the flag; only (8, 8) is stored, which
    // makes four.
    a.AppendUnique(MakeIDs({{1, 2}, {8, 8}}), &bAnyAdded);
    EXPECT_TRUE(bAnyAdded);
    EXPECT_EQ(4, a.GetNumItems());

    const WQResultIDArray b = MakeIDs({{1, 1}, {2, 2}, {1, 1}});
    // The second argument is the index where the search begins, so starting at 1 skips the first
    // (1, 1) and finds the one at 2. Both ids must match.
    EXPECT_EQ(0, b.Find(WQResultID(1, 1), 0));
    EXPECT_EQ(2, b.Find(WQResultID(1, 1), 1));
    EXPECT_EQ(-1, b.Find(WQResultID(2, 2), 2));
    EXPECT_EQ(-1, b.Find(WQResultID(1, 2), 0));
    EXPECT_RVK_ASSERT(b.Find(WQResultID(1, 1), -1), "iIndex >= 0");
    // An empty array returns -1 before looking at the start index, so even -1 does not assert.
    EXPECT_EQ(-1, WQResultIDArray().Find(WQResultID(1, 1), -1));
}

TEST(WQResultIDArray, RemoveAndAccess)
{
    WQResultIDArray a = MakeIDs({{-1, 0}, {4, 1}, {-3, 2}});
    // Any negative result id counts as undefined here, -3 as well as -1; the section ids move
    // along with the pair that stays.
    a.RemoveUndefined();
    EXPECT_EQ((Pairs{{4, 1}}), PairsOf(a));

    WQResultIDArray b = MakeIDs({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    // Takes a start index and a count, and closes the gap in both lists.
    b.Remove(1, 2);
    EXPECT_EQ((Pairs{{1, 1}, {4, 4}}), PairsOf(b));
    b.Remove(1);
    EXPECT_EQ((Pairs{{1, 1}}), PairsOf(b));
    EXPECT_RVK_ASSERT(b.Remove(0, -2), "iNumItems >= 0");
    EXPECT_RVK_ASSERT(b.Remove(0, 2), "iStartIndex + iNumItems <= GetNumItems()");
    EXPECT_RVK_ASSERT(b.Remove(-1, 1), "iStartIndex >= 0");
    EXPECT_RVK_ASSERT(b.Get(1), "iIndex < GetNumItems()");
    EXPECT_RVK_ASSERT(b.Set(-1, WQResultID(0, 0)), "iIndex >= 0");

    // Copies are deep and compare by content.
    WQResultIDArray c(b);
    EXPECT_TRUE(c == b);
    c.Set(0, WQResultID(9, 9));
    EXPECT_TRUE(c != b);
    EXPECT_EQ(1, b.Get(0).iResultID);
}

TEST(WQPartRefArray, FindWithFlagsAndWildcards)
{
    WQPartRefArray a;
    a.Append(WQPartRef(10, 20, 1, 5));  // further values 10, 20; geometry 1, part 5
    a.Append(WQPartRef(11, 21, 1, 6));
    a.Append(WQPartRef(12, 22, 2, 6));
    EXPECT_EQ(3, a.GetNumItems());

    // The first two flags bring the further values into the comparison, the third allows
    // wildcards. With all off, the zeros are ignored and geometry 1 with part 6 decides.
    EXPECT_EQ(1, a.Find(WQPartRef(0, 0, 1, 6), false, false, false));
    EXPECT_EQ(-1, a.Find(WQPartRef(0, 0, 1, 6), true, false, false));
    EXPECT_EQ(1, a.Find(WQPartRef(11, 0, 1, 6), true, false, false));
    EXPECT_EQ(-1, a.Find(WQPartRef(11, 0, 1, 6), true, true, false));
    // A wildcard part id matches every part of the geometry.
    EXPECT_EQ(0, a.Find(WQPartRef(0, 0, 1, -1), false, false, true));
    // Wildcards also cover the further values: 11 must match, while -1 accepts the 21.
    EXPECT_EQ(1, a.Find(WQPartRef(11, -1, 1, -1), true, true, true));
    // With wildcards off, -1 is an ordinary part id that no entry has.
    EXPECT_EQ(-1, a.Find(WQPartRef(0, 0, 1, -1), false, false, false));
    EXPECT_EQ(-1, WQPartRefArray().Find(WQPartRef(0, 0, 1, 5), false, false, true));
}

TEST(WQPartRefArray, StorageOnAllLists)
{
    WQPartRefArray a;
    EXPECT_RVK_ASSERT(a.Allocate(0, -1, false), "iNumItems > 0");
    EXPECT_RVK_ASSERT(a.Resize(0, -1, false), "(iNewSize > 0) || (iNewSize == -1)");
    EXPECT_RVK_ASSERT(a.SetNumItems(-1), "iNumItems >= 0");

    // The last argument also sets the item count, so three items exist at once.
    a.Allocate(3, -1, true);
    EXPECT_EQ(3, a.GetNumItems());
    EXPECT_EQ(3, a.GetNumAllocated());
    a.Resize(5, -1, false);
    EXPECT_EQ(5, a.GetNumAllocated());
    // Lowering the count decides where the next Append lands. Finding all four values at index 1
    // shows that every list took the new count.
    a.SetNumItems(1);
    a.Append(WQPartRef(1, 2, 3, 4));
    EXPECT_EQ(1, a.Find(WQPartRef(1, 2, 3, 4), true, true, false));

    WQPartRefArray b(a);
    EXPECT_EQ(2, b.GetNumItems());
    EXPECT_EQ(1, b.Find(WQPartRef(1, 2, 3, 4), true, true, false));
    // Freeing the copy must leave the source with its two items.
    b.Free();
    EXPECT_EQ(0, b.GetNumItems());
    EXPECT_EQ(0, b.GetNumAllocated());
    EXPECT_EQ(2, a.GetNumItems());
}
