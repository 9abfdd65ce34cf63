/*
 * Checks the integer array's algorithms, its indexed variant and a finder that looks values up in
 * an existing array. Arrays are mostly built with Make and compared as vectors through Items, so
 * contents, order and count are tested together. Many steps within a test reuse the array left by
 * the step before, so their order matters. EXPECT_RVK_ASSERT names the condition that must fail,
 * and the array is often used again afterwards. Several cases fix the capacity or growth step as
 * well as the items, because adding within room and growing are separate operations here.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "AssertCapture.h"
#include "WQOArray.h"

namespace {

// The largest int marks an undefined item. GetMinMax can skip it, Offset can leave it alone, and
// GetSum can let it decide the result.
constexpr int UNDEF = 2147483647;

// An array holding the given items with room for `iSpare` more.
WQIntArray Make(std::initializer_list<int> values, int iSpare = 0)
{
    // With no values and no spare room Allocate is not called, so the result has no storage.
    WQIntArray ai;
    const int iNumItems = static_cast<int>(values.size());
    if (iNumItems + iSpare > 0)
        ai.Allocate(iNumItems + iSpare, -1, false);
    for (int v : values)
        ai.Add(v);
    return ai;
}

// Copies exactly GetNumItems() values, so spare capacity never shows up in a comparison. An array
// without storage gives an empty vector.
std::vector<int> Items(const WQIntArray& ai)
{
    return std::vector<int>(ai.GetPtr(), ai.GetPtr() + ai.GetNumItems());
}

TEST(WQIntArrayAlgo, AddUniqueNeverGrowsAppendUniqueDoes)
{
    // Two items plus one spare slot: the refused 2 uses no room, 3 takes the last slot, and 4 then
    // has nowhere to go.
    WQIntArray ai = Make({1, 2}, 1);
    bool bAdded = false;
    ai.AddUnique(2, &bAdded);
    EXPECT_FALSE(bAdded);
    ai.AddUnique(3, &bAdded);
    EXPECT_TRUE(bAdded);
    EXPECT_EQ(std::vector<int>({1, 2, 3}), Items(ai));
    EXPECT_RVK_ASSERT(ai.AddUnique(4, &bAdded), "m_iNumItems < m_iNumAllocated");
    ai.AddUnique(1);  // present: no room needed
    // An array without storage has 0 items and 0 allocated, so even the first value fails the room
    // check.
    EXPECT_RVK_ASSERT(WQIntArray().AddUnique(1), "m_iNumItems < m_iNumAllocated");

    // The refused 4 left the array intact; AppendUnique makes room for it and reports it as new
    // only once.
    ai.AppendUnique(4, &bAdded);
    EXPECT_TRUE(bAdded);
    ai.AppendUnique(4, &bAdded);
    EXPECT_FALSE(bAdded);
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4}), Items(ai));

    // For an array argument the flag tells whether at least one item was added. Here 5 and 6 are
    // new, while 4 and 1 are already present.
    bool bAny = true;
    ai.AppendUnique(Make({4, 5, 1, 6}), &bAny);
    EXPECT_TRUE(bAny);
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4, 5, 6}), Items(ai));
    ai.AppendUnique(Make({6}), &bAny);
    EXPECT_FALSE(bAny);

    WQIntArray aiRoom = Make({1}, 2);
    // 1 is present and the second 7 meets the first one just added, so one of the two spare slots
    // stays free.
    aiRoom.AddUnique(Make({1, 7, 7}), &bAny);
    EXPECT_TRUE(bAny);
    EXPECT_EQ(std::vector<int>({1, 7}), Items(aiRoom));

    int aiBuffer[2] = {1, 2};
    WQIntArray aiShared;
    aiShared.SetSharedData(aiBuffer, 2);
    // The value 1 is already in the shared buffer, yet the call is refused: shared storage is
    // rejected even when nothing would be added.
    EXPECT_RVK_ASSERT(aiShared.AppendUnique(1), "!m_bSharedData");
}

TEST(WQIntArrayAlgo, SortedInsertion)
{
    // AddSorted keeps duplicates, so the second 3 uses up the single spare slot and 4 is refused.
    WQIntArray ai = Make({1, 3, 7}, 1);
    ai.AddSorted(3);
    EXPECT_EQ(std::vector<int>({1, 3, 3, 7}), Items(ai));
    EXPECT_RVK_ASSERT(ai.AddSorted(4), "m_iNumItems < m_iNumAllocated");

    bool bAdded = true;
    WQIntArray aiUnique = Make({1, 3, 7}, 1);
    // The rejected 3 takes no room, which leaves the spare slot for 0 at the front.
    aiUnique.AddSortedUnique(3, &bAdded);
    EXPECT_FALSE(bAdded);
    EXPECT_EQ(std::vector<int>({1, 3, 7}), Items(aiUnique));
    aiUnique.AddSortedUnique(0, &bAdded);
    EXPECT_TRUE(bAdded);
    EXPECT_EQ(std::vector<int>({0, 1, 3, 7}), Items(aiUnique));

    // InsertSorted starts from no storage, grows as needed, and puts unsorted input into ascending
    // order with its duplicates.
    WQIntArray aiGrow;
    aiGrow.InsertSorted(Make({5, 2, 9, 2}));
    EXPECT_EQ(std::vector<int>({2, 2, 5, 9}), Items(aiGrow));
    // The array is its own source here. Each item must be taken once although insertion shifts the
    // storage being read, so four items become eight.
    aiGrow.InsertSorted(aiGrow);
    EXPECT_EQ(std::vector<int>({2, 2, 2, 2, 5, 5, 9, 9}), Items(aiGrow));

    WQIntArray aiSet;
    // -9 can't be a real position, so it shows whether the call wrote to iPos.
    int iPos = -9;
    aiSet.InsertSortedUnique(4, &bAdded, &iPos);
    EXPECT_TRUE(bAdded);
    EXPECT_EQ(0, iPos);
    aiSet.InsertSortedUnique(8, &bAdded, &iPos);
    EXPECT_EQ(1, iPos);
    iPos = -9;
    aiSet.InsertSortedUnique(4, &bAdded, &iPos);
    EXPECT_FALSE(bAdded);
    EXPECT_EQ(-9, iPos);  // not written for a present value
    bool bAny = false;
    // 8 is present and 6 goes in once, between 4 and 8.
    aiSet.InsertSortedUnique(Make({8, 6, 6}), &bAny);
    EXPECT_TRUE(bAny);
    EXPECT_EQ(std::vector<int>({4, 6, 8}), Items(aiSet));

    // Capacity is 4. Adding 3 and 1 leaves one slot, and of 2 and 0 only 0 is new, so everything
    // just fits.
    WQIntArray aiSorted = Make({2}, 3);
    aiSorted.AddSorted(Make({3, 1}));
    aiSorted.AddSortedUnique(Make({2, 0}), &bAny);
    EXPECT_TRUE(bAny);
    EXPECT_EQ(std::vector<int>({0, 1, 2, 3}), Items(aiSorted));
}

TEST(WQIntArrayAlgo, UniqueItemsAndDuplicates)
{
    // The old content 8 must vanish, since the output is replaced and not extended; its capacity
    // ends at exactly the three distinct values.
    WQIntArray aiUnique = Make({8});
    Make({5, 1, 5, 3}).GetUniqueItems(&aiUnique);
    EXPECT_EQ(std::vector<int>({1, 3, 5}), Items(aiUnique));
    EXPECT_EQ(3, aiUnique.GetNumAllocated());
    EXPECT_RVK_ASSERT(WQIntArray().GetUniqueItems(&aiUnique), "iNumItems > 0");
    EXPECT_RVK_ASSERT(aiUnique.GetUniqueItems(nullptr), "paiUniqueItems");
    // Source and output may be the same array.
    WQIntArray aiSelf = Make({2, 2, 1});
    aiSelf.GetUniqueItems(&aiSelf);
    EXPECT_EQ(std::vector<int>({1, 2}), Items(aiSelf));

    WQIntArray ai = Make({3, 1, 3, 2});
    // The result is sorted as well as unique, and with false the capacity stays at 4 although only
    // 3 items remain.
    ai.RemoveDuplicates(false);
    EXPECT_EQ(std::vector<int>({1, 2, 3}), Items(ai));
    EXPECT_EQ(4, ai.GetNumAllocated());

    WQIntArray aiDistinct;
    // A capacity of 6 and a growth step of 3 differ from what two items need, so a needless
    // reallocation would show.
    aiDistinct.Allocate(6, 3, false);
    aiDistinct.Add(1);
    aiDistinct.Add(2);
    aiDistinct.RemoveDuplicates(true);  // nothing removed: untouched
    EXPECT_EQ(6, aiDistinct.GetNumAllocated());
    EXPECT_EQ(3, aiDistinct.GetGrowStep());
    // An array without items is accepted here, whereas GetUniqueItems refuses one.
    WQIntArray().RemoveDuplicates(false);
}

TEST(WQIntArrayAlgo, SetAlgebra)
{
    WQIntArray ai = Make({1, 2, 3});
    // Only 4 is appended, as 3 is already there. The union with an empty array that follows
    // changes nothing.
    ai.Union(Make({3, 4}));
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4}), Items(ai));
    ai.Union(WQIntArray());

    // Subtract returns whether something was removed. 2 goes, and the absent 9 is ignored.
    EXPECT_TRUE(ai.Subtract(Make({2, 9})));
    EXPECT_EQ(std::vector<int>({1, 3, 4}), Items(ai));
    EXPECT_FALSE(ai.Subtract(Make({9})));
    EXPECT_FALSE(ai.Subtract(WQIntArray()));

    // Intersect keeps this array's duplicates and leaves the result sorted: both 1s and the 9
    // survive, although 9 came after them and 7 has no match.
    WQIntArray aiBig = Make({5, 1, 4, 1, 9, 2});
    aiBig.Intersect(Make({9, 1, 7}));
    EXPECT_EQ(std::vector<int>({1, 1, 9}), Items(aiBig));
    // Nothing can survive an empty operand, and the storage is released along with the items.
    aiBig.Intersect(WQIntArray());
    EXPECT_EQ(nullptr, aiBig.GetPtr());
    EXPECT_EQ(0, aiBig.GetNumAllocated());
}

TEST(WQIntArrayAlgo, ReorderingAndOffset)
{
    WQIntArray ai = Make({1, 2, 3, 4});
    ai.Swap(0, 3);
    ai.Swap(1, 1);
    EXPECT_EQ(std::vector<int>({4, 2, 3, 1}), Items(ai));
    EXPECT_RVK_ASSERT(ai.Swap(4, 0), "(iIndexA >= 0) && (iIndexA < m_iNumItems)");
    EXPECT_RVK_ASSERT(ai.Swap(0, -1), "(iIndexB >= 0) && (iIndexB < m_iNumItems)");

    // A stop index of -1 means the last item, so 2, 3, 1 at positions 1 to 3 become 1, 3, 2.
    ai.Reverse(1, -1);
    EXPECT_EQ(std::vector<int>({4, 1, 3, 2}), Items(ai));
    // The stop index is inclusive: positions 0 and 1 trade places.
    ai.Reverse(0, 1);
    EXPECT_EQ(std::vector<int>({1, 4, 3, 2}), Items(ai));
    // A range of a single item is refused, unlike swapping an item with itself.
    EXPECT_RVK_ASSERT(ai.Reverse(2, 2), "(iStopIndex > iStartIndex) && (iStopIndex < m_iNumItems)");
    EXPECT_RVK_ASSERT(ai.Reverse(4, -1), "(iStartIndex >= 0) && (iStartIndex < m_iNumItems)");

    WQIntArray ai3 = Make({1, 2, 3});
    ai3.Reverse();
    EXPECT_EQ(std::vector<int>({3, 2, 1}), Items(ai3));
    EXPECT_RVK_ASSERT(WQIntArray().Reverse(), "m_piData");

    // With true the undefined item is left alone, while 2147483646 + 2 passes the int range and
    // comes out as -2147483648.
    WQIntArray aiOffset = Make({1, UNDEF, 2147483646});
    aiOffset.Offset(2, true);
    EXPECT_EQ(std::vector<int>({3, UNDEF, -2147483648}), Items(aiOffset));  // wraps around
    // With false the undefined item is shifted like the others, to 2147483644, and -2147483648 - 3
    // wraps back to 2147483645.
    aiOffset.Offset(-3, false);
    EXPECT_EQ(std::vector<int>({0, 2147483644, 2147483645}), Items(aiOffset));
}

TEST(WQIntArrayAlgo, CompressIndices)
{
    // The distinct values 2, 5 and 9 are renumbered 0, 1 and 2 in ascending order. The mapping is
    // indexed by old value, from 0 to 9, and holds -1 where a value did not occur. A maximum of -1
    // means it is taken from the items.
    WQIntArray ai = Make({5, 2, 5, 9});
    WQIntArray aiMapping;
    int iNewMax = -9;
    ASSERT_TRUE(ai.CompressIndices(-1, &aiMapping, &iNewMax));
    EXPECT_EQ(std::vector<int>({1, 0, 1, 2}), Items(ai));
    EXPECT_EQ(std::vector<int>({-1, -1, 0, -1, -1, 1, -1, -1, -1, 2}), Items(aiMapping));
    EXPECT_EQ(2, iNewMax);

    WQIntArray aiWide = Make({3, 1});
    // A given maximum of 5 sizes the mapping to 6 entries, although the largest item is 3.
    ASSERT_TRUE(aiWide.CompressIndices(5, &aiMapping, &iNewMax));
    EXPECT_EQ(std::vector<int>({1, 0}), Items(aiWide));
    EXPECT_EQ(6, aiMapping.GetNumItems());
    EXPECT_EQ(1, iNewMax);

    WQIntArray aiEmpty;
    EXPECT_FALSE(aiEmpty.CompressIndices(-1, &aiMapping, &iNewMax));
    EXPECT_RVK_ASSERT(ai.CompressIndices(-1, nullptr, &iNewMax), "paiMapping");
    EXPECT_RVK_ASSERT(ai.CompressIndices(-1, &aiMapping, nullptr), "piNewMaxIndex");
    WQIntArray aiOut = Make({1, 4});
    EXPECT_RVK_ASSERT(aiOut.CompressIndices(3, &aiMapping, &iNewMax), "iIndex >= 0 && iIndex <= iMaxIndex");
    // The largest item is -1, so the maximum found is not a valid index.
    WQIntArray aiNegative = Make({-3, -1});
    EXPECT_RVK_ASSERT(aiNegative.CompressIndices(-1, &aiMapping, &iNewMax), "iMaxIndex >= 0");
    // A mapping from 0 to the largest int needs one entry more than an int can count, so the entry
    // count fails its check.
    WQIntArray aiHuge = Make({UNDEF});
    EXPECT_RVK_ASSERT(aiHuge.CompressIndices(-1, &aiMapping, &iNewMax), "iNumItems > 0");
}

TEST(WQIntArrayAlgo, GetMinMax)
{
    // A count of -1 runs to the end, and 99 is cut to what is left. The range {2, 2} holds 9 and
    // the undefined item, so skipping leaves 9 as both minimum and maximum. Ranges with nothing to
    // compare return false and expect 0, the starting value of both outputs.
    const WQIntArray ai = Make({4, -2, 9, UNDEF, 1});
    const struct { int iStart; int iNum; bool bSkip; bool bOk; int iMin; int iMax; } cases[] = {
        {0, -1, false, true, -2, UNDEF}, {0, -1, true, true, -2, 9}, {2, 2, true, true, 9, 9},
        {3, 1, true, false, 0, 0},       {1, 99, false, true, -2, UNDEF}, {4, 0, false, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        int iMin = 0, iMax = 0;
        EXPECT_EQ(c.bOk, ai.GetMinMax(&iMin, &iMax, c.iStart, c.iNum, c.bSkip)) << c.iStart << "," << c.iNum;
        EXPECT_EQ(c.iMin, iMin) << c.iStart << "," << c.iNum;
        EXPECT_EQ(c.iMax, iMax) << c.iStart << "," << c.iNum;
    }
    int iMin = 0, iMax = 0;
    EXPECT_FALSE(Make({UNDEF, UNDEF}).GetMinMax(&iMin, &iMax, 0, -1, true));
    // The maximum of very negative items is one of them.
    EXPECT_TRUE(Make({-2147483647 - 1, UNDEF, -2147483647}).GetMinMax(&iMin, &iMax, 0, -1, true));
    EXPECT_EQ(-2147483647 - 1, iMin);
    EXPECT_EQ(-2147483647, iMax);
    // An empty array returns false even though start index 0 is outside it, so it doesn't reach
    // the index check.
    EXPECT_FALSE(WQIntArray().GetMinMax(&iMin, &iMax));
    // Either output can be left out in part: here the minimum is null, and the maximum of 4 and -2
    // is still delivered.
    EXPECT_TRUE(ai.GetMinMax(nullptr, &iMax, 0, 2));
    EXPECT_EQ(4, iMax);
    EXPECT_RVK_ASSERT(ai.GetMinMax(&iMin, &iMax, 5, 1), "iStartIndex >= 0 && iStartIndex < m_iNumItems");
}

TEST(WQIntArrayAlgo, SumAndMean)
{
    const WQIntArray ai = Make({1, UNDEF, 3});
    // With true one undefined item makes the whole sum undefined; it is not skipped as in
    // GetMinMax.
    EXPECT_EQ(UNDEF, ai.GetSum(0, -1, true));
    EXPECT_EQ(-2147483647 - 1 + 3, ai.GetSum(0, -1, false));  // wraps around
    EXPECT_EQ(4, Make({1, 3}).GetSum());
    EXPECT_EQ(3, ai.GetSum(2, -1, true));
    EXPECT_EQ(0, WQIntArray().GetSum());
    EXPECT_RVK_ASSERT(ai.GetSum(3, 1), "iStartIndex >= 0 && iStartIndex < m_iNumItems");
    // 1 + 3 exceeds the three items. The count is checked here, where GetMinMax would shorten it.
    EXPECT_RVK_ASSERT(ai.GetSum(1, 3), "iStartIndex + iNumItems <= m_iNumItems");

    // The mean of 1 and 2 keeps its fraction, so the division is not done in integers.
    EXPECT_FLOAT_EQ(1.5f, Make({1, 2}).GetMean(0, -1));
    EXPECT_FLOAT_EQ(2.0f, Make({1, 2, 3}).GetMean(1, 1));
    // A count of 0 gives 0 instead of a division by zero.
    EXPECT_EQ(0.0f, Make({1, 2}).GetMean(1, 0));
    EXPECT_EQ(0.0f, WQIntArray().GetMean());
}

TEST(WQIntArrayAlgo, GetNextFreeValue)
{
    // The result is the smallest value from iValue upwards that is not in the array: from 3 the
    // values 3, 4 and 5 are taken, so 6. The flag says whether the items are sorted, and both
    // search ways must agree despite the duplicate 4.
    const struct { int iValue; int iExpected; } cases[] = {{3, 6}, {6, 6}, {7, 8}, {4, 6}, {0, 0}};
    const WQIntArray aiSorted = Make({3, 4, 4, 5, 7});
    const WQIntArray aiShuffled = Make({5, 7, 4, 3, 4});
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.iExpected, aiSorted.GetNextFreeValue(c.iValue, true)) << c.iValue;
        EXPECT_EQ(c.iExpected, aiShuffled.GetNextFreeValue(c.iValue, false)) << c.iValue;
    }
    // The search can end just below the largest int without running past it.
    EXPECT_EQ(2147483646, Make({2147483645, UNDEF}).GetNextFreeValue(2147483645, true));
    EXPECT_EQ(5, WQIntArray().GetNextFreeValue(5, false));
}

TEST(WQIntIndexArray, FindThroughTheSortedIndex)
{
    WQIntIndexArray ai;
    // The vector is gone after this statement, so the lookups below rely on the array holding its
    // own copy.
    ai.SetData(std::vector<int>({40, 10, 30, 20}).data(), 4, 0);
    // FindInIndex needs an index that has already been built, whereas Find builds one when it is
    // missing. Both return positions in the unsorted items.
    EXPECT_RVK_ASSERT(ai.FindInIndex(10), "m_piIndices");
    EXPECT_EQ(1, ai.Find(10));  // builds the index
    EXPECT_EQ(0, ai.FindInIndex(40));
    EXPECT_EQ(-1, ai.Find(25));

    // A copy carries its own index; the growth step becomes automatic.
    const WQIntIndexArray aiCopy(ai);
    EXPECT_EQ(2, aiCopy.FindInIndex(30));
    EXPECT_EQ(4, aiCopy.GetNumAllocated());

    // Items added after the index was built are not found through it, and the search stays
    // inside it.
    WQIntIndexArray aiRoomy;
    // Room for 8 keeps the later Add from reallocating, which would drop the index this case
    // depends on.
    aiRoomy.Allocate(8, -1, false);
    for (int v : {3, 1, 2})
        aiRoomy.Add(v);
    EXPECT_EQ(1, aiRoomy.Find(1));
    aiRoomy.Add(0);
    EXPECT_EQ(-1, aiRoomy.FindInIndex(0));
    EXPECT_EQ(0, aiRoomy.FindInIndex(3));
    EXPECT_TRUE(aiRoomy.BuildIndex());
    EXPECT_EQ(3, aiRoomy.FindInIndex(0));

    // Reallocation drops the index.
    aiRoomy.Resize(16, -1, false);
    EXPECT_RVK_ASSERT(aiRoomy.FindInIndex(3), "m_piIndices");
    EXPECT_EQ(0, aiRoomy.Find(3));
    aiRoomy.Free();
    EXPECT_RVK_ASSERT(aiRoomy.FindInIndex(3), "m_piIndices");

    WQIntIndexArray aiEmpty;
    // Without storage BuildIndex asserts; with storage but no items it returns false, and Find
    // then reports -1.
    EXPECT_RVK_ASSERT(aiEmpty.BuildIndex(), "m_piData");
    aiEmpty.Allocate(2, -1, false);
    EXPECT_FALSE(aiEmpty.BuildIndex());
    EXPECT_EQ(-1, aiEmpty.Find(1));

    WQIntIndexArray aiAssigned;
    aiAssigned = aiCopy;
    // The index came along with the assignment, as no Find or BuildIndex was called on this array.
    EXPECT_EQ(3, aiAssigned.FindInIndex(20));
    aiAssigned = WQIntIndexArray();
    EXPECT_EQ(0, aiAssigned.GetNumAllocated());
    EXPECT_RVK_ASSERT(aiAssigned = aiAssigned, "this != &other");
}

TEST(WQIntArrayFinder, FindsIndicesOfArraysAndRawValues)
{
    const WQIntArray ai = Make({9, 3, 7, 3});
    WQIntArrayFinder finder(&ai);
    EXPECT_EQ(0, finder.Find(9));
    EXPECT_EQ(2, finder.Find(7));
    // 3 occurs at positions 1 and 3 and either is a correct answer, so the value found is checked
    // and not the position.
    EXPECT_EQ(3, ai[finder.Find(3)]);
    EXPECT_EQ(-1, finder.Find(4));

    const WQIntArray aiSorted = Make({1, 2, 3});
    WQIntArrayFinder sortedFinder(&aiSorted);
    sortedFinder.BuildIndex();
    EXPECT_EQ(2, sortedFinder.Find(3));

    const int aiValues[] = {5, 8, 6};
    {
        // The inner scope destroys the finder before aiValues is read again.
        WQIntArrayFinder rawFinder(aiValues, 3);
        EXPECT_EQ(2, rawFinder.Find(6));
        EXPECT_EQ(-1, rawFinder.Find(7));
    }  // hands the caller's values back unfreed
    EXPECT_EQ(8, aiValues[1]);

    EXPECT_RVK_ASSERT(WQIntArrayFinder(nullptr, 3), "pData");
    EXPECT_RVK_ASSERT(WQIntArrayFinder(aiValues, 0), "iNumItems > 0");
    // A null array is accepted at construction and only refused by the first Find.
    WQIntArrayFinder none(static_cast<const WQIntArray*>(nullptr));
    EXPECT_RVK_ASSERT(none.Find(1), "m_paiArray");
    const WQIntArray aiEmpty;
    WQIntArrayFinder emptyFinder(&aiEmpty);
    EXPECT_EQ(-1, emptyFinder.Find(1));
}

TEST(WQIntArrayFinder, AnArrayThatGrewIsIndexedAgain)
{
    WQIntArray ai = Make({4, 2});
    WQIntArrayFinder finder(&ai);
    EXPECT_EQ(1, finder.Find(2));
    for (int v = 10; v < 40; v++)
        ai.Append(v);  // reallocates
    // The 30 appended values start at position 2, so 39 is at 2 + 29 = 31. The finder keeps a
    // pointer to the array and must notice both new storage and a new count.
    EXPECT_EQ(31, finder.Find(39));
    // Cutting the count to 1 leaves the 2 in storage but outside the items, so it must no longer
    // be found.
    ai.SetNumItems(1);
    EXPECT_EQ(-1, finder.Find(2));
}

}  // namespace
