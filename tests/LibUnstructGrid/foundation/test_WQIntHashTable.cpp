/*
 * Checks a chained hash table for integers and the function that extracts distinct values by
 * hashing. Init sets the element limit and the number of buckets and has to come before values are
 * added. Add takes the bucket from the caller, while AddValue derives it from the value; both put
 * the new entry at the head of its chain, and GetValues and GetFirst read it from there. The
 * larger cases cross the boundaries of the buffers that entries come from.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AssertCapture.h"
#include "WQOArray.h"
#include "WQOIntHashTable.h"

namespace {

// Condition of the check that guards the element limit; a limit of -1 switches it off.
const char* const kLimit = "(m_iMaxElements == -1) || (m_iNewHashIndex < m_iMaxElements)";

// Reads one chain from head to tail. GetValues must return true for an empty chain too, which then
// yields an empty vector.
std::vector<int> Values(WQIntHashTable& table, int iHashIndex)
{
    WQIntArray ai;
    EXPECT_TRUE(table.GetValues(iHashIndex, &ai));
    return std::vector<int>(ai.GetPtr(), ai.GetPtr() + ai.GetNumItems());
}

TEST(WQIntHashTable, ChainsListNewestFirst)
{
    WQIntHashTable table;
    table.Init(10, 5);
    // Add doesn't compare value and bucket: 4 goes into bucket 1 below, though its remainder by 5
    // is 4.
    table.Add(3, 3);
    table.Add(3, 8);
    table.Add(1, 4);
    table.Add(3, 13);
    EXPECT_EQ(Values(table, 3), (std::vector<int>{13, 8, 3}));
    EXPECT_EQ(Values(table, 0), std::vector<int>());

    int iCount = 0;
    // The last entry of a chain has a null m_pNext, and an empty bucket has a null first entry.
    for (WQIntHashEntry* p = table.GetFirst(3); p; p = p->m_pNext)
        ++iCount;
    EXPECT_EQ(iCount, 3);
    EXPECT_EQ(table.GetFirst(1)->m_iValue, 4);
    EXPECT_EQ(table.GetFirst(1)->m_pNext, nullptr);
    EXPECT_EQ(table.GetFirst(2), nullptr);

    // The output's count is reset, its storage kept.
    WQIntArray ai;
    for (int i = 0; i < 20; ++i)
        ai.Append(i);
    // The capacity is read after the growth, so the check doesn't depend on how far Append
    // enlarges the storage.
    const int iCapacity = ai.GetNumAllocated();
    EXPECT_TRUE(table.GetValues(1, &ai));
    EXPECT_EQ(ai.GetNumItems(), 1);
    EXPECT_EQ(ai.GetNumAllocated(), iCapacity);

    EXPECT_RVK_ASSERT(table.GetValues(0, nullptr), "paiValues");
    // With five buckets the indices run from 0 to 4, so 5 is the first one refused.
    EXPECT_RVK_ASSERT(table.GetValues(5, &ai), "iHashIndex >= 0 && iHashIndex < m_iHashSize");
    EXPECT_RVK_ASSERT(table.GetFirst(-1), "iHashIndex >= 0 && iHashIndex < m_iHashSize");
    EXPECT_RVK_ASSERT(table.Add(5, 1), "iHashIndex >= 0 && iHashIndex < m_iHashSize");

    // A second Init discards everything.
    table.Init(10, 5);
    EXPECT_EQ(table.GetFirst(3), nullptr);
    EXPECT_EQ(Values(table, 3), std::vector<int>());
}

TEST(WQIntHashTable, AddValueUsesTheRemainder)
{
    WQIntHashTable table;
    table.Init(-1, 7);
    // 15 and 1 both leave remainder 1 by 7, so they share a chain with the later 1 in front.
    table.AddValue(15);
    table.AddValue(1);
    EXPECT_EQ(Values(table, 1), (std::vector<int>{1, 15}));
    // The remainder of -3 by 7 is -3 in C++, which is no bucket, so negative values are refused.
    EXPECT_RVK_ASSERT(table.AddValue(-3), "iHashIndex >= 0 && iHashIndex < m_iHashSize");
}

TEST(WQIntHashTable, UninitialisedTableRefusesValues)
{
    // Without buckets AddValue must fail its check instead of dividing by zero.
    WQIntHashTable never;
    EXPECT_RVK_ASSERT(never.AddValue(5), "m_ppTable");
    EXPECT_RVK_ASSERT(never.Add(0, 5), "m_ppTable");

    WQIntHashTable noBuckets;
    noBuckets.Init(10, 0);
    EXPECT_RVK_ASSERT(noBuckets.AddValue(5), "m_ppTable");

    WQIntHashTable cleared;
    cleared.Init(10, 3);
    cleared.Clear();
    EXPECT_RVK_ASSERT(cleared.AddValue(5), "m_ppTable");

    WQIntHashTable noRoom;
    // The buckets exist here, but a limit of 0 leaves no room for even the first entry, so the
    // limit check fails instead of the table check.
    noRoom.Init(0, 10);
    EXPECT_RVK_ASSERT(noRoom.Add(0, 5), kLimit);
}

TEST(WQIntHashTable, LimitAndPooledBuffers)
{
    // 25000 entries come from buffers of 10000, 10000 and 5000; every slot is written.
    WQIntHashTable limited;
    limited.Init(25000, 100);
    for (int i = 0; i < 25000; ++i)
        limited.AddValue(i);
    // The entry would get index 25000, which is not below the limit.
    EXPECT_RVK_ASSERT(limited.AddValue(25000), kLimit);
    // Bucket 99 received 99, 199 and so on up to 24999, which makes 250 values with the last one
    // at the head.
    std::vector<int> chain = Values(limited, 99);
    ASSERT_EQ(chain.size(), 250u);
    EXPECT_EQ(chain.front(), 24999);
    EXPECT_EQ(chain.back(), 99);

    // Without a limit the buffers come one at a time; chains cross buffer boundaries.
    WQIntHashTable open;
    open.Init(-1, 10);
    // 10001 entries need one more than a buffer of 10000 holds. Bucket 0 gets each multiple of 10
    // from 0 to 10000, 1001 in all, and its head lies in the second buffer.
    for (int i = 0; i < 10001; ++i)
        open.Add(i % 10, i);
    chain = Values(open, 0);
    ASSERT_EQ(chain.size(), 1001u);
    EXPECT_EQ(chain[0], 10000);
    EXPECT_EQ(chain[1], 9990);
    EXPECT_EQ(chain.back(), 0);
}

TEST(WQGetUniqueValuesHashed, GroupedByBucket)
{
    // The output lists the chains in order, each ascending. With 4 chains, 12, 2 and 7 leave
    // remainders 0, 2 and 3, hence {12, 2, 7}. A hash size of 0 uses the item count too: in the
    // fourth case 6 chains put 9 in chain 3, before 5 in chain 5.
    struct Case
    {
        std::vector<int> values;
        int iHashSize;
        std::vector<int> expected;
    };
    const Case aCases[] = {
        {{7, 2, 7, 12}, 5, {12, 2, 7}},  // hash size not below the count: 4 chains
        {{7, 2, 7, 12}, 0, {12, 2, 7}},
        {{7, 2, 7, 12}, 2, {2, 12, 7}},  // chain 0 holds 2 and 12, ascending
        {{5, 1, 9, 1, 5, 0}, 0, {0, 1, 9, 5}},
        {{4}, 3, {4}},
    };
    for (const Case& c : aCases)
    {
        const int n = static_cast<int>(c.values.size());
        // Sized for the case where no value repeats; -99 occurs in no expected result, so
        // unwritten slots would show.
        std::vector<int> out(c.values.size(), -99);
        const int iCount = WQGetUniqueValuesHashed(c.values.data(), n, c.iHashSize, out.data());
        // A negative count would turn into a huge size in resize, so it is cut to 0 and fails the
        // comparison instead.
        out.resize(iCount > 0 ? iCount : 0);
        EXPECT_EQ(out, c.expected) << c.iHashSize;
        // Without an output array the function still returns the count.
        EXPECT_EQ(WQGetUniqueValuesHashed(c.values.data(), n, c.iHashSize, nullptr), iCount);
    }

    EXPECT_EQ(WQGetUniqueValuesHashed(nullptr, 0, 5, nullptr), 0);
    // Two values give two chains, and -3 leaves remainder -1, which is no chain.
    const int aiNegative[] = {3, -3};
    int aiOut[2];
    EXPECT_RVK_ASSERT(WQGetUniqueValuesHashed(aiNegative, 2, 0, aiOut),
                      "iHashIndex >= 0 && iHashIndex < m_iHashSize");
}

}  // namespace
