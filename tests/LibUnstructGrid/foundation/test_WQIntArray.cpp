/*
 * Pins down how WQIntArray, a growable int array, behaves: its capacity growth, its failing
 * preconditions and who owns its buffer. Small helpers build arrays with a known capacity and copy
 * their contents into a std::vector, so a test can compare items, count and capacity separately.
 * The failure checks quote the text of the condition that should fail, parameter names included,
 * so rewording a condition in the array means changing it here too. Within a test the same array
 * is usually carried from step to step, so the expected values depend on the order of the
 * statements.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "AssertCapture.h"
#include "WQOArray.h"

namespace {

// An array holding exactly the given items (capacity = count).
WQIntArray Make(std::initializer_list<int> values)
{
    WQIntArray ai;
    // An empty list skips SetData, which asserts on a null pointer, and an empty initializer_list
    // need not have a usable begin(). The result then has no buffer at all, with capacity 0.
    if (values.size() > 0)
        ai.SetData(values.begin(), static_cast<int>(values.size()), 0);
    return ai;
}

std::vector<int> Items(const WQIntArray& ai)
{
    // An array without a buffer gives a null pointer and a count of 0, so both ends of the range
    // are equal and the vector is empty.
    return std::vector<int>(ai.GetPtr(), ai.GetPtr() + ai.GetNumItems());
}

// A full array of the given capacity with automatic growth.
WQIntArray Full(int iNumItems)
{
    WQIntArray ai;
    // The final true sets the count to the full capacity, so the next Append has to grow. With
    // false the count would be 0. The -1 selects the automatic growth step.
    ai.Allocate(iNumItems, -1, true);
    // Gives every slot a known value, so the caller can check that old items survive a
    // reallocation.
    ai.SetAll(1);
    return ai;
}

TEST(WQIntArray, NewArrayIsEmptyAndFirstAppendAllocatesFour)
{
    WQIntArray ai;
    EXPECT_EQ(0, ai.GetNumItems());
    EXPECT_EQ(0, ai.GetNumAllocated());
    EXPECT_EQ(nullptr, ai.GetPtr());
    // The automatic step is already 4 before there is a buffer, which is why the first Append
    // below goes from capacity 0 to 4.
    EXPECT_EQ(4, ai.GetGrowStep());
    EXPECT_FALSE(ai.IsValidIndex(0));
    ai.Append(7);
    EXPECT_EQ(4, ai.GetNumAllocated());
    EXPECT_EQ(std::vector<int>({7}), Items(ai));
    EXPECT_TRUE(ai.IsValidIndex(0));
}

TEST(WQIntArray, AppendGrowsByFourThenByAnEighth)
{
    WQIntArray ai;
    // Collects each new capacity in turn, so the sequence of reallocations is checked and not just
    // the final size.
    std::vector<int> capacities;
    for (int i = 0; i < 50; i++)
    {
        const int iBefore = ai.GetNumAllocated();
        ai.Append(i);
        if (ai.GetNumAllocated() != iBefore)
            capacities.push_back(ai.GetNumAllocated());
    }
    // The step is an eighth of the capacity but at least 4. 36 / 8 is 4, giving 40; 40 / 8 is 5,
    // giving 45; 45 / 8 rounds down to 5, giving 50, which holds the 50 items without growing
    // again.
    EXPECT_EQ(std::vector<int>({4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 45, 50}), capacities);
    for (int i = 0; i < 50; i++)
        ASSERT_EQ(i, ai[i]);
}

TEST(WQIntArray, FullArrayGrowsByItsStep)
{
    // Capacity 8 grows by the minimum of 4, as an eighth would be just 1. The others grow by
    // exactly an eighth: 80 + 10, 8192 + 1024, 16384 + 2048, and 1 << 20, which is 8 << 17, plus 1
    // << 17.
    const struct { int iCapacity; int iGrown; } cases[] = {
        {8, 12}, {80, 90}, {8192, 9216}, {16384, 18432}, {1 << 20, 9 << 17},
    };
    for (const auto& c : cases)
    {
        WQIntArray ai = Full(c.iCapacity);
        ai.Append(2);
        EXPECT_EQ(c.iGrown, ai.GetNumAllocated()) << c.iCapacity;
        EXPECT_EQ(c.iCapacity + 1, ai.GetNumItems());
        // The last old item and the new one sit on either side of the old capacity, where a copy
        // that is one item short would show.
        EXPECT_EQ(1, ai[c.iCapacity - 1]);
        EXPECT_EQ(2, ai[c.iCapacity]);
    }
}

TEST(WQIntArray, ExplicitGrowthStepZeroStillMakesRoom)
{
    WQIntArray ai;
    // Starts full with two items and an explicit step of 0. Growing by the step alone would leave
    // no slot for the next item, so the array has to add the one it needs: 2 to 3, then 3 to 4.
    ai.Allocate(2, 0, true);
    ai.Append(5);
    EXPECT_EQ(3, ai.GetNumAllocated());
    EXPECT_EQ(5, ai[2]);
    ai.Insert(0, 6);
    EXPECT_EQ(4, ai.GetNumAllocated());
    EXPECT_EQ(6, ai[0]);
    // The insertion at the front moved the 5 from index 2 to 3. Indices 1 and 2 hold the two items
    // this test never set, so they are not checked.
    EXPECT_EQ(5, ai[3]);
}

TEST(WQIntArray, ResizeKeepsWhatFitsAndFreesOnMinusOneWhenEmpty)
{
    WQIntArray ai = Make({1, 2, 3, 4});
    // Shrinking below the count cuts the count as well: four items become the first two. The
    // second argument replaces the growth step.
    ai.Resize(2, 7, false);
    EXPECT_EQ(std::vector<int>({1, 2}), Items(ai));
    EXPECT_EQ(2, ai.GetNumAllocated());
    EXPECT_EQ(7, ai.GetGrowStep());

    // With true the count follows the new capacity, so it rises from 2 to 5. Only the first two
    // items have known values; the three new slots are not checked.
    ai.Resize(5, -1, true);
    EXPECT_EQ(5, ai.GetNumItems());
    EXPECT_EQ(1, ai[0]);
    EXPECT_EQ(2, ai[1]);

    ai.Resize(-1, -1, false);  // the count equals the capacity: nothing changes
    EXPECT_EQ(5, ai.GetNumAllocated());

    ai.SetNumItems(0);
    // A size of -1 means trim the capacity to the count. With a count of 0 that releases the
    // buffer, leaving a null pointer rather than an allocation of size zero.
    ai.Resize(-1, -1, false);
    EXPECT_EQ(0, ai.GetNumAllocated());
    EXPECT_EQ(nullptr, ai.GetPtr());

    ai.Resize(-1, -1, false);  // no buffer: nothing to do
    EXPECT_EQ(0, ai.GetNumAllocated());

    // Zero is refused even though an empty array is valid; the way to release the buffer through
    // Resize is -1 with a count of 0.
    EXPECT_RVK_ASSERT(ai.Resize(0, -1, false), "(iNewSize > 0) || (iNewSize == -1)");
    EXPECT_RVK_ASSERT(ai.Resize(-2, -1, false), "(iNewSize > 0) || (iNewSize == -1)");
}

TEST(WQIntArray, AllocateWithTheSameCapacityKeepsTheBuffer)
{
    WQIntArray ai = Make({4, 5, 6});
    const int* piBefore = ai.GetPtr();
    ai.Allocate(3, -1, false);
    // The same address shows that an equal capacity causes no reallocation, although the count is
    // still reset to 0.
    EXPECT_EQ(piBefore, ai.GetPtr());
    EXPECT_EQ(0, ai.GetNumItems());
    // Setting the count back to 3 brings the old items into view again, so the call before it
    // neither cleared nor replaced the contents.
    ai.Allocate(3, -1, true);
    EXPECT_EQ(std::vector<int>({4, 5, 6}), Items(ai));

    ai.Allocate(10, 3, false);
    EXPECT_EQ(10, ai.GetNumAllocated());
    EXPECT_EQ(0, ai.GetNumItems());
    EXPECT_EQ(3, ai.GetGrowStep());
    EXPECT_RVK_ASSERT(ai.Allocate(0, -1, true), "iNumItems > 0");
}

TEST(WQIntArray, AssignmentCopiesCapacityCountAndGrowthStep)
{
    WQIntArray aiSource;
    aiSource.Allocate(8, 10, false);
    aiSource.Append(1);
    aiSource.Append(2);
    aiSource.Append(3);

    // The target starts with a different capacity and other items, so the checks show that
    // assignment replaces its state instead of adding to it.
    WQIntArray aiTarget = Make({9, 9});
    aiTarget = aiSource;
    EXPECT_EQ(std::vector<int>({1, 2, 3}), Items(aiTarget));
    EXPECT_EQ(8, aiTarget.GetNumAllocated());
    EXPECT_EQ(10, aiTarget.GetGrowStep());
    // Assignment copies deeply: each array owns its own buffer, so changing or destroying one
    // leaves the other intact.
    EXPECT_NE(aiSource.GetPtr(), aiTarget.GetPtr());

    const WQIntArray aiCopy(aiSource);
    EXPECT_EQ(std::vector<int>({1, 2, 3}), Items(aiCopy));
    EXPECT_EQ(8, aiCopy.GetNumAllocated());

    WQIntArray aiEmpty;
    aiTarget = aiEmpty;
    EXPECT_EQ(0, aiTarget.GetNumAllocated());
    EXPECT_EQ(nullptr, aiTarget.GetPtr());

    // Assigning an array to itself is a precondition failure here, not a silent no-op, so callers
    // that may hold the same array twice must check first.
    EXPECT_RVK_ASSERT(aiTarget = aiTarget, "this != &other");
    int aiBuffer[2] = {1, 2};
    // An array on a borrowed buffer cannot be an assignment target. Free releases it from the
    // loan, as the shared buffer test shows.
    aiTarget.SetSharedData(aiBuffer, 2);
    EXPECT_RVK_ASSERT(aiTarget = aiSource, "!m_bSharedData");
}

TEST(WQIntArray, EqualityIgnoresCapacityAndGrowthStep)
{
    WQIntArray a = Make({1, 2, 3});
    WQIntArray b;
    // Same items as the other array but capacity 20 against 3 and step 5 against the automatic
    // one, so neither may take part in the comparison.
    b.Allocate(20, 5, false);
    b.Append(1);
    b.Append(2);
    b.Append(3);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    b.Set(2, 4);
    EXPECT_TRUE(a != b);
    // Drops the changed third item, leaving {1, 2} against {1, 2, 3}: a matching prefix is not
    // enough, the counts must agree.
    b.SetNumItems(2);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(WQIntArray() == WQIntArray());
}

TEST(WQIntArray, AccessorsCheckTheirIndex)
{
    WQIntArray ai = Make({1, 2, 3});
    const WQIntArray& ac = ai;
    // The size_t casts select separate overloads from the int ones, with conditions of their own,
    // as the different texts expected below show.
    ai[size_t(1)] = 5;
    ai.Set(size_t(2), 6);
    ai.Get(0) = 4;
    EXPECT_EQ(std::vector<int>({4, 5, 6}), Items(ai));
    EXPECT_EQ(5, ac[1]);
    EXPECT_EQ(6, *ac.GetPtr(2));
    EXPECT_EQ(ai.GetPtr() + 1, ai.GetPtr(1));

    EXPECT_RVK_ASSERT(ai[-1], "iIndex >= 0");
    EXPECT_RVK_ASSERT(ac[3], "iIndex < m_iNumItems");
    EXPECT_RVK_ASSERT(ai[size_t(3)], "iIndex < static_cast<size_t>(m_iNumItems)");
    EXPECT_RVK_ASSERT(ai.Get(3), "iIndex < m_iNumItems");
    EXPECT_RVK_ASSERT(ai.Set(-1, 0), "iIndex >= 0");
    EXPECT_RVK_ASSERT(ai.Set(size_t(3), 0), "iIndex < static_cast<size_t>(m_iNumItems)");
    EXPECT_RVK_ASSERT(ai.GetPtr(3), "iIndex >= 0 && iIndex < m_iNumItems");
    // SetNumItems moves the count only within the existing capacity, here 3, and never allocates.
    EXPECT_RVK_ASSERT(ai.SetNumItems(4), "iNumItems <= m_iNumAllocated");
    EXPECT_RVK_ASSERT(ai.SetNumItems(-1), "iNumItems >= 0");
}

TEST(WQIntArray, AssertionsNameTheArraySource)
{
    WQIntArray ai;
    // Add on an array with no buffer compares 0 < 0 and fails, which is the shortest way to get a
    // failure text from the array's own code.
    const std::string sText = failureText([&] { ai.Add(1); });
    EXPECT_NE(std::string::npos, sText.find("Expression: m_iNumItems < m_iNumAllocated\n")) << sText;
    EXPECT_NE(std::string::npos, sText.find("WQOArray")) << sText;
}

TEST(WQIntArray, AddNeverGrows)
{
    WQIntArray ai;
    ai.Allocate(4, -1, false);
    ai.Add(1);
    const int aiMore[] = {2, 3};
    ai.Add(aiMore, 2);
    // Fills the fourth and last slot, so each later Add of one or more items has to fail.
    ai.Add(Make({4}));
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4}), Items(ai));
    EXPECT_EQ(4, ai.GetNumAllocated());

    EXPECT_RVK_ASSERT(ai.Add(5), "m_iNumItems < m_iNumAllocated");
    EXPECT_RVK_ASSERT(ai.Add(Make({5})), "(m_iNumItems + aiValues.GetNumItems()) <= m_iNumAllocated");
    EXPECT_RVK_ASSERT(ai.Add(aiMore, 1), "(m_iNumItems + iNumItems) <= m_iNumAllocated");
    EXPECT_RVK_ASSERT(ai.Add(aiMore, -1), "iNumItems >= 0");
    // The pointer is checked even when the count is 0.
    EXPECT_RVK_ASSERT(ai.Add(static_cast<const int*>(nullptr), 0), "piValues");
    ai.Add(Make({}));  // nothing to add fits even a full array
    EXPECT_EQ(4, ai.GetNumItems());
}

TEST(WQIntArray, AppendArrayAndSetGrow)
{
    WQIntArray ai = Make({1, 2});
    ai.Append(Make({3, 4, 5}));
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4, 5}), Items(ai));
    // A reallocation for several items takes the needed count plus the step: 5 items + 4 = 9.
    EXPECT_EQ(2 + 3 + 4, ai.GetNumAllocated());

    ai.Append(ai);  // doubling itself reads the items before they move
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4, 5, 1, 2, 3, 4, 5}), Items(ai));

    WQIntArray aiSparse;
    // Writing past the end raises the count to index + 1, so 6. The capacity of 9 is the index 5
    // plus the step of 4. Items 0 to 4 have no value set here, so they are not checked.
    aiSparse.SetGrow(5, 9);
    EXPECT_EQ(6, aiSparse.GetNumItems());
    EXPECT_EQ(9, aiSparse.GetNumAllocated());
    EXPECT_EQ(9, aiSparse[5]);
    // An index inside the items only overwrites, so the count stays at 6.
    aiSparse.SetGrow(1, 3);
    EXPECT_EQ(6, aiSparse.GetNumItems());
    EXPECT_EQ(3, aiSparse[1]);
}

TEST(WQIntArray, AppendOfAnOwnItemSurvivesTheReallocation)
{
    // The capacity is exactly 2, so the first Append must reallocate while its argument is an item
    // of the old buffer.
    WQIntArray ai = Make({11, 12});
    ai.Append(ai[0]);
    // The items are {11, 12, 11}, so 11 goes in. If the value were read after the shift, index 2
    // would hold 12 and the wrong number would be inserted.
    ai.Insert(0, ai[2]);
    ai.ShiftAndAppend(ai[0]);
    EXPECT_EQ(std::vector<int>({11, 12, 11, 11}), Items(ai));
}

TEST(WQIntArray, Insert)
{
    WQIntArray ai = Make({1, 2, 3, 4});
    ai.Insert(0, 9);
    EXPECT_EQ(std::vector<int>({9, 1, 2, 3, 4}), Items(ai));
    EXPECT_EQ(8, ai.GetNumAllocated());
    ai.Insert(5, 7);  // at the count: appended
    EXPECT_EQ(std::vector<int>({9, 1, 2, 3, 4, 7}), Items(ai));
    // Six items plus two make 8, exactly the capacity.
    ai.Insert(2, Make({5, 6}));
    EXPECT_EQ(std::vector<int>({9, 1, 5, 6, 2, 3, 4, 7}), Items(ai));
    // Exactly filling the buffer still grows it.
    EXPECT_EQ(8 + 4, ai.GetNumAllocated());
    ai.Insert(8, Make({8}));
    EXPECT_EQ(8, ai[8]);

    WQIntArray aiSelf = Make({1, 2, 3});
    // The source is the array being shifted, so its original items {1, 2, 3} must be read as they
    // were before the gap opened at index 1.
    aiSelf.Insert(1, aiSelf);
    EXPECT_EQ(std::vector<int>({1, 1, 2, 3, 2, 3}), Items(aiSelf));

    EXPECT_RVK_ASSERT(ai.Insert(-1, 0), "(iIndex >= 0) && (iIndex <= m_iNumItems)");
    // The count is 9 by now, so index 9 would still append and 10 is the first invalid position.
    EXPECT_RVK_ASSERT(ai.Insert(10, 0), "(iIndex >= 0) && (iIndex <= m_iNumItems)");
    EXPECT_RVK_ASSERT(ai.Insert(10, Make({1})), "(iStartIndex >= 0) && (iStartIndex <= m_iNumItems)");
}

TEST(WQIntArray, Remove)
{
    WQIntArray ai = Make({1, 2, 3, 4});
    // Without a count, Remove drops everything from the start index to the end. The capacity stays
    // as it was.
    ai.Remove(2);
    EXPECT_EQ(std::vector<int>({1, 2}), Items(ai));
    EXPECT_EQ(4, ai.GetNumAllocated());

    ai = Make({1, 2, 3, 4, 5});
    ai.Remove(1, 2);
    EXPECT_EQ(std::vector<int>({1, 4, 5}), Items(ai));
    ai.Remove(3);  // an empty run at the end
    EXPECT_EQ(3, ai.GetNumItems());

    EXPECT_RVK_ASSERT(ai.Remove(1, -2), "iNumItems >= 0");
    // The omitted count becomes the number of items left, 3 - 4 = -1, so a start past the end is
    // reported through the count condition rather than the start condition.
    EXPECT_RVK_ASSERT(ai.Remove(4), "iNumItems >= 0");
    EXPECT_RVK_ASSERT(ai.Remove(-1), "iStartIndex >= 0");
    EXPECT_RVK_ASSERT(ai.Remove(2, 2), "iStartIndex + iNumItems <= GetNumItems()");
    // 1 + 2147483647 does not fit in an int, so a plain sum could wrap to a negative number and
    // pass the comparison. The range must be rejected all the same.
    EXPECT_RVK_ASSERT(ai.Remove(1, 2147483647), "iStartIndex + iNumItems <= GetNumItems()");

    ai = Make({5, 1, 5, 2, 5});
    // Removes every match, not just the first, and keeps the order of the rest. The result tells
    // whether anything was removed.
    EXPECT_TRUE(ai.RemoveValue(5));
    EXPECT_EQ(std::vector<int>({1, 2}), Items(ai));
    EXPECT_FALSE(ai.RemoveValue(7));
    ai = Make({1, 2, 3, 4});
    // The 9 is not in the array; one match among the listed values is enough for a true result.
    EXPECT_TRUE(ai.RemoveValues(Make({4, 9, 2})));
    EXPECT_EQ(std::vector<int>({1, 3}), Items(ai));
    EXPECT_FALSE(ai.RemoveValues(Make({9})));
}

TEST(WQIntArray, ShiftAndAppend)
{
    WQIntArray ai = Make({1, 2, 3});
    // The first item drops out and the count stays the same, so the array works as a window of
    // fixed length. That needs at least one item to drop.
    ai.ShiftAndAppend(9);
    EXPECT_EQ(std::vector<int>({2, 3, 9}), Items(ai));
    WQIntArray aiEmpty;
    EXPECT_RVK_ASSERT(aiEmpty.ShiftAndAppend(1), "GetNumItems() > 0");
}

TEST(WQIntArray, FillingTouchesTheWholeCapacity)
{
    WQIntArray ai;
    ai.SetAll(3);  // no buffer: nothing to fill, no failure
    ai.SetZero();
    ai.Allocate(4, -1, false);
    ai.Append(1);
    // The count is 1 here but all four slots are filled. Raising the count to 4 afterwards makes
    // the other three visible.
    ai.SetAll(7);
    ai.SetNumItems(4);
    EXPECT_EQ(std::vector<int>({7, 7, 7, 7}), Items(ai));
    ai.SetZero();
    EXPECT_EQ(std::vector<int>({0, 0, 0, 0}), Items(ai));

    ai.SetRange(1, 2, 5);
    EXPECT_EQ(std::vector<int>({0, 5, 5, 0}), Items(ai));
    // A count of -1 runs to the last item, here indices 2 and 3.
    ai.SetRange(2, -1, 8);
    EXPECT_EQ(std::vector<int>({0, 5, 8, 8}), Items(ai));
    EXPECT_RVK_ASSERT(ai.SetRange(4, 1, 0), "iStartIndex >= 0 && iStartIndex < m_iNumItems");
    EXPECT_RVK_ASSERT(ai.SetRange(2, 3, 0), "iStartIndex + iNumItems <= m_iNumItems");

    WQIntArray aiSeq = Make({9, 9, 9, 9, 9});
    // Writes three consecutive values starting at 10, leaving the count and the items behind them
    // alone. On an empty array, as below, it allocates just what it needs.
    aiSeq.SetSequence(3, 10);
    EXPECT_EQ(std::vector<int>({10, 11, 12, 9, 9}), Items(aiSeq));
    WQIntArray aiNew;
    aiNew.SetSequence(4, 0);
    EXPECT_EQ(std::vector<int>({0, 1, 2, 3}), Items(aiNew));
    EXPECT_EQ(4, aiNew.GetNumAllocated());
}

TEST(WQIntArray, SetDataGrowsToExactlyTheEnd)
{
    WQIntArray ai;
    const int aiValues[] = {7, 8, 9};
    // The data ends at 5 + 3 = 8, and the capacity becomes exactly that, with no growth step
    // added. Items 0 to 4 are counted but were never set.
    ai.SetData(aiValues, 3, 5);
    EXPECT_EQ(8, ai.GetNumAllocated());
    EXPECT_EQ(8, ai.GetNumItems());
    EXPECT_EQ(7, ai[5]);
    EXPECT_EQ(9, ai[7]);

    ai.SetData(aiValues, 2, 0);  // inside the items: the count stays
    EXPECT_EQ(8, ai.GetNumItems());
    EXPECT_EQ(8, ai[1]);

    WQIntArray aiSame = Make({1, 2, 3});
    aiSame.SetData(aiValues, 3, 0);  // the whole-array shortcut
    EXPECT_EQ(std::vector<int>({7, 8, 9}), Items(aiSame));

    EXPECT_RVK_ASSERT(ai.SetData(nullptr, 1, 0), "pData");
    EXPECT_RVK_ASSERT(ai.SetData(aiValues, -1, 0), "iNumItems >= 0");
    EXPECT_RVK_ASSERT(ai.SetData(aiValues, 1, -1), "iStartDstIndex >= 0");
}

TEST(WQIntArray, CopyDataFromItselfAndFromOthers)
{
    WQIntArray ai = Make({1, 2, 3});
    // The arguments after the source are the number of items, the destination index and the source
    // index: two items from source index 1, {8, 9}, go to index 3.
    ai.CopyData(Make({7, 8, 9}), 2, 3, 1);
    EXPECT_EQ(std::vector<int>({1, 2, 3, 8, 9}), Items(ai));
    ai.CopyData(Make({4, 5}));
    EXPECT_EQ(std::vector<int>({4, 5, 3, 8, 9}), Items(ai));

    // The source is this array and the destination lies past its capacity.
    WQIntArray aiSelf = Make({1, 2, 3});
    // All three items go to index 2, which needs 5 slots where there are 3. The source must
    // survive the reallocation and the overwriting of its own index 2.
    aiSelf.CopyData(aiSelf, -1, 2, 0);
    EXPECT_EQ(std::vector<int>({1, 2, 1, 2, 3}), Items(aiSelf));
    // Items 2 to 4, {1, 2, 3}, move to 0 to 2. Index 2 is both source and destination, so the copy
    // must tolerate overlap.
    aiSelf.CopyData(aiSelf, 3, 0, 2);  // overlapping, inside the buffer
    EXPECT_EQ(std::vector<int>({1, 2, 3, 2, 3}), Items(aiSelf));

    WQIntArray aiEmpty;
    EXPECT_RVK_ASSERT(ai.CopyData(aiEmpty), "iStartSrcIndex < aiValues.GetNumItems()");
    EXPECT_RVK_ASSERT(ai.CopyData(Make({1}), -2), "iNumItemsToCopy >= -1");
    // Only one item remains from source index 1 on, so asking for two fails; the count is not
    // shortened to fit.
    EXPECT_RVK_ASSERT(ai.CopyData(Make({1, 2}), 2, 0, 1), "iNumItemsToCopy <= aiValues.GetNumItems() - iStartSrcIndex");
    EXPECT_RVK_ASSERT(ai.CopyData(Make({1, 2}), 1, -1, 0), "iStartDstIndex >= 0");
    EXPECT_RVK_ASSERT(ai.CopyData(Make({1, 2}), 1, 0, -1), "iStartSrcIndex >= 0");
}

TEST(WQIntArray, GetSubArray)
{
    const WQIntArray ai = Make({1, 2, 3, 4});
    WQIntArray aiRun = Make({9});
    // The target's old content is replaced and its capacity becomes exactly the length of the run.
    ai.GetSubArray(&aiRun, 1, 2);
    EXPECT_EQ(std::vector<int>({2, 3}), Items(aiRun));
    EXPECT_EQ(2, aiRun.GetNumAllocated());
    ai.GetSubArray(&aiRun, 2, -1);
    EXPECT_EQ(std::vector<int>({3, 4}), Items(aiRun));

    WQIntArray aiSelf = Make({1, 2, 3, 4});
    // Source and target are the same array, so the run must be read before the target is resized
    // or overwritten.
    aiSelf.GetSubArray(&aiSelf, 1, 3);
    EXPECT_EQ(std::vector<int>({2, 3, 4}), Items(aiSelf));

    EXPECT_RVK_ASSERT(ai.GetSubArray(&aiRun, 1, 0), "iNumItems > 0");
    EXPECT_RVK_ASSERT(ai.GetSubArray(nullptr, 1, 1), "paiValues");
    EXPECT_RVK_ASSERT(ai.GetSubArray(&aiRun, 4, 1), "iStartIndex >= 0 && iStartIndex < m_iNumItems");
    EXPECT_RVK_ASSERT(ai.GetSubArray(&aiRun, 3, 2), "iStartIndex + iNumItems <= m_iNumItems");
}

TEST(WQIntArray, SharedAndAdoptedBuffers)
{
    int aiBuffer[3] = {1, 2, 3};
    {
        WQIntArray ai;
        ai.SetSharedData(aiBuffer, 3);
        EXPECT_EQ(3, ai.GetNumItems());
        ai.Set(1, 20);  // writes the lender's buffer in place
        EXPECT_EQ(20, aiBuffer[1]);
        // Lowering the count makes room within the borrowed buffer, so Add may write slot 2. A
        // shared array can change its count and items, only not its capacity.
        ai.SetNumItems(2);
        ai.Add(30);
        EXPECT_EQ(30, aiBuffer[2]);
        ai.SetData(aiBuffer, 3, 0);  // no growth needed

        EXPECT_RVK_ASSERT(ai.Append(4), "!m_bSharedData");
        EXPECT_RVK_ASSERT(ai.Append(Make({4})), "!m_bSharedData");
        EXPECT_RVK_ASSERT(ai.Allocate(5, -1, true), "!m_bSharedData");
        EXPECT_RVK_ASSERT(ai.Resize(5, -1, true), "!m_bSharedData");
        // The data would end at 3 + 1 = 4, past the borrowed 3 slots, so this one needs growth,
        // unlike the SetData call above.
        EXPECT_RVK_ASSERT(ai.SetData(aiBuffer, 1, 3), "!m_bSharedData");
        EXPECT_EQ(aiBuffer, ai.GetPtr());
    }  // destroying it leaves the lender's buffer alone
    EXPECT_EQ(20, aiBuffer[1]);

    WQIntArray aiShared;
    aiShared.SetSharedData(aiBuffer, 3);
    aiShared.Free();
    aiShared.Append(5);  // no longer shared: grows into its own buffer
    EXPECT_EQ(5, aiShared[0]);
    EXPECT_EQ(1, aiBuffer[0]);

    WQIntArray ai;
    int* piOwn = new int[2]{4, 5};
    // The buffer must come from new[], since the array now owns it and releases it when Append has
    // to grow.
    ai.AttachData(piOwn, 2);  // adopted: the array frees it
    EXPECT_EQ(std::vector<int>({4, 5}), Items(ai));
    ai.Append(6);
    EXPECT_EQ(std::vector<int>({4, 5, 6}), Items(ai));
    // Ownership passes to the caller, who must delete[] the buffer. The array is left empty and
    // without a buffer.
    int* piDetached = ai.DetachData();
    EXPECT_EQ(0, ai.GetNumAllocated());
    EXPECT_EQ(nullptr, ai.GetPtr());
    EXPECT_EQ(6, piDetached[2]);
    delete[] piDetached;

    EXPECT_RVK_ASSERT(ai.AttachData(nullptr, 1), "pData");
    EXPECT_RVK_ASSERT(ai.AttachData(aiBuffer, 0), "iNumItems > 0");
}

// Storage given from outside owns its buffer: the array deletes it wherever it would free its
// own buffer, and keeps working on a buffer of its own afterwards.
TEST(WQIntArray, AdoptedStorageIsDeletedWhereTheOwnBufferWouldBeFreed)
{
    // The items live inside the storage object, so deleting the object releases them too. The
    // counter is outside it and can still be read after the deletion.
    struct CountedStorage : WQArrayStorage
    {
        explicit CountedStorage(int* piDeleted) : m_piDeleted(piDeleted) {}
        ~CountedStorage() override { ++*m_piDeleted; }
        int m_aiItems[4] = {};
        int* m_piDeleted;
    };
    struct Case
    {
        const char* szWhat;
        void (*release)(WQIntArray& ai);
        std::vector<int> expected;  // the items afterwards
    };
    // Each case is one way of letting go of the adopted storage, with the items left afterwards.
    // The lent buffer is static because the array still points to it after the lambda returns.
    // DetachData must hand out a separate new[] buffer, as memory inside the storage object cannot
    // be freed with delete[].
    const Case cases[] = {
        {"Free", [](WQIntArray& ai) { ai.Free(); }, {}},
        {"growing", [](WQIntArray& ai) { ai.Append(Make({4, 5})); }, {1, 2, 3, 4, 5}},
        {"Allocate", [](WQIntArray& ai) { ai.Allocate(8, -1, false); }, {}},
        {"SetSharedData", [](WQIntArray& ai) { static int aiLent[1] = {9}; ai.SetSharedData(aiLent, 1); }, {9}},
        {"DetachData", [](WQIntArray& ai) {
             int* piOwn = ai.DetachData();  // a buffer the caller frees as an array's own
             EXPECT_EQ(std::vector<int>({1, 2, 3}), std::vector<int>(piOwn, piOwn + 3));
             ai.AttachData(piOwn, 3);
         }, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szWhat);
        // Declared before the array so that it outlives it: the storage destructor writes to this
        // counter.
        int iDeleted = 0;
        WQIntArray ai;
        CountedStorage* pStorage = new CountedStorage(&iDeleted);
        // The array owns the storage from here on and sees its four slots as capacity, with a
        // count of 0.
        ai.AdoptStorage(pStorage, pStorage->m_aiItems, 4);
        EXPECT_EQ(pStorage, ai.GetStorage());
        EXPECT_EQ(0, ai.GetNumItems());
        ai.Add(1);
        ai.Add(2);
        ai.Add(3);
        EXPECT_EQ(1, pStorage->m_aiItems[0]);
        const WQIntArray copy(ai);  // a copy has a buffer of its own
        EXPECT_EQ(nullptr, copy.GetStorage());
        c.release(ai);
        // Exactly one deletion: 0 would be a leak and 2 a double delete. pStorage dangles from
        // here on and must not be used.
        EXPECT_EQ(1, iDeleted);
        EXPECT_EQ(nullptr, ai.GetStorage());
        EXPECT_EQ(c.expected, Items(ai));
        EXPECT_EQ(std::vector<int>({1, 2, 3}), Items(copy));
    }

    // Destroyed with it, or taken out whole.
    int iDeleted = 0;
    {
        WQIntArray ai;
        CountedStorage* pStorage = new CountedStorage(&iDeleted);
        ai.AdoptStorage(pStorage, pStorage->m_aiItems, 4);
    }
    EXPECT_EQ(1, iDeleted);
    WQIntArray ai;
    CountedStorage* pStorage = new CountedStorage(&iDeleted);
    ai.AdoptStorage(pStorage, pStorage->m_aiItems, 4);
    ai.Add(7);
    // TakeStorage hands the storage back undeleted, so the caller owns it now; the unique_ptr
    // keeps pStorage valid for the checks below.
    std::unique_ptr<WQArrayStorage> taken(ai.TakeStorage());
    EXPECT_EQ(pStorage, taken.get());
    EXPECT_EQ(0, ai.GetNumAllocated());
    EXPECT_EQ(nullptr, ai.GetPtr());
    // Nothing is left to take, so a second call gives null.
    EXPECT_EQ(nullptr, ai.TakeStorage());
    ai.Append(8);
    EXPECT_EQ(std::vector<int>({8}), Items(ai));
    // The 8 went into a new buffer of the array's own, so the storage still holds its 7.
    EXPECT_EQ(7, pStorage->m_aiItems[0]);
    // The one deletion counted so far is from the block above; the storage taken out adds the
    // second only on reset.
    EXPECT_EQ(1, iDeleted);
    taken.reset();
    EXPECT_EQ(2, iDeleted);
}

TEST(WQIntArray, DeletingThroughTheBaseFreesTheBuffer)
{
    WQArray* pArray = new WQIntArray(Make({1, 2, 3}));
    EXPECT_EQ(3, pArray->GetNumItems());
    // Reallocates through the base pointer, so the buffer deleted next is one that the derived
    // class allocated in Resize.
    pArray->Resize(10, -1, false);
    delete pArray;  // the leak checker sees a missing derived destructor
}

TEST(WQIntArray, FromValuesSkipsUndefinedValues)
{
    // 2147483647 marks an undefined value: it is dropped and the 7 moves up to index 1.
    const WQIntArray ai = WQIntArray::FromValues(5, 2147483647, 7);
    EXPECT_EQ(std::vector<int>({5, 7}), Items(ai));
    EXPECT_EQ(10, ai.GetNumAllocated());
    EXPECT_EQ(9, ai.GetGrowStep());
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8}), Items(WQIntArray::FromValues(1, 2, 3, 4, 5, 6, 7, 8)));
    // The first argument is kept even when it is the undefined marker, so the result is never
    // empty.
    EXPECT_EQ(1, WQIntArray::FromValues(2147483647).GetNumItems());
}

TEST(WQIntArray, SortAndSortedIndices)
{
    WQIntArray ai = Make({3, 1, 2, 1});
    EXPECT_FALSE(ai.IsSorted());
    // The result lists item positions in ascending order of their values and leaves the array
    // unchanged. The caller must delete[] it.
    int* piIndices = ai.CreateSortedIndices(true);
    ASSERT_NE(nullptr, piIndices);
    EXPECT_EQ(0, piIndices[3]);  // 3, the largest item, is item 0
    EXPECT_EQ(2, piIndices[2]);
    // The two 1s are at positions 1 and 3. Their order is not fixed here, so the values are
    // checked instead of the positions.
    EXPECT_EQ(1, ai[piIndices[0]]);
    EXPECT_EQ(1, ai[piIndices[1]]);
    delete[] piIndices;

    ai.Sort(true);
    EXPECT_EQ(std::vector<int>({1, 1, 2, 3}), Items(ai));
    EXPECT_TRUE(ai.IsSorted());
    piIndices = ai.CreateSortedIndices(true);
    EXPECT_EQ(std::vector<int>({0, 1, 2, 3}), std::vector<int>(piIndices, piIndices + 4));
    delete[] piIndices;

    EXPECT_TRUE(WQIntArray().IsSorted());
    WQIntArray aiNone;
    aiNone.Sort(false);
    // Without a buffer the call asserts; with a buffer but no items, as below, it returns null.
    EXPECT_RVK_ASSERT(aiNone.CreateSortedIndices(false), "m_piData");
    aiNone.Allocate(4, -1, false);
    EXPECT_EQ(nullptr, aiNone.CreateSortedIndices(false));
}

TEST(WQIntArray, FindInEitherDirection)
{
    const WQIntArray ai = Make({7, 1, 7, 2});
    // A start of -1 means the last item, index 3, while one further below, such as -5, searches
    // from index 0. A start of 9 backward begins at index 3 and finds the 7 at index 2.
    const struct { int iValue; int iStart; bool bForward; int iExpected; } cases[] = {
        {7, 0, true, 0},   {7, 1, true, 2},  {7, -1, true, -1},  // from -1 forward: the last item only
        {2, -1, true, 3},  {7, -1, false, 2}, {7, 1, false, 0},
        {5, 0, true, -1},  {7, 9, false, 2},  {7, 9, true, -1},   // starts past the items stay inside them
        {7, -5, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.iExpected, ai.Find(c.iValue, c.iStart, c.bForward))
            << c.iValue << " from " << c.iStart << (c.bForward ? " forward" : " backward");
    EXPECT_EQ(-1, WQIntArray().Find(7, 0, true));
}

TEST(WQIntArray, FindSortedReportsTheInsertionPosition)
{
    // Each row gives the items, the value, the expected index and the expected position. For 5 in
    // {1, 3, 7} the index is -1 and the position 2, where inserting 5 keeps the order; a value
    // that is found reports its own index.
    const struct { std::initializer_list<int> items; int iValue; int iExpected; int iPos; } cases[] = {
        {{1, 3, 7}, 5, -1, 2}, {{1, 3, 5}, 5, 2, 2}, {{1, 3, 5}, 0, -1, 0}, {{1, 3, 5}, 9, -1, 3}, {{}, 4, -1, 0},
    };
    for (const auto& c : cases)
    {
        const WQIntArray ai = Make(c.items);
        // A value no search can produce, so a position that was never written shows up as a
        // mismatch.
        int iPos = -7;
        EXPECT_EQ(c.iExpected, ai.FindSorted(c.iValue, 0, -1, &iPos)) << c.iValue;
        EXPECT_EQ(c.iPos, iPos) << c.iValue;
    }
    const WQIntArray ai = Make({1, 3, 5, 7});
    EXPECT_EQ(-1, ai.FindSorted(1, 1, 2, nullptr));
    // The stop index is inclusive: 5 sits at index 2, the last one searched. The position pointer
    // may be null.
    EXPECT_EQ(2, ai.FindSorted(5, 1, 2, nullptr));
    EXPECT_RVK_ASSERT(ai.FindSorted(1, 4, -1, nullptr), "iStartIndex >= 0 && iStartIndex < m_iNumItems");
    EXPECT_RVK_ASSERT(ai.FindSorted(1, 0, 4, nullptr), "iStopIndex >= 0 && iStopIndex < m_iNumItems");
    EXPECT_RVK_ASSERT(ai.FindSorted(1, 2, 1, nullptr), "iStopIndex >= iStartIndex");
}

}  // namespace
