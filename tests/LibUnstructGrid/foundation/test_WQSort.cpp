/*
 * Checks the sorting, searching and run-finding functions, mostly by comparing them with std::sort
 * or with short tables worked out by hand. Random keys come from fixed seeds, so a failure can be
 * repeated. Sizes are picked on both sides of 32 items, because small ranges are finished by
 * insertion sort alone and larger ones are partitioned first. Index sorts are judged by the
 * permutation they write, while the keys stay in place. Several tests also pin which overloads
 * assert on bad arguments and which return quietly, since the overloads differ in this.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "WQOBaseTypes.h"
#include "WQOLinAlgebra.h"
#include "WQOSort.h"
#include "WQOString.h"

namespace {

// Passes only if fn throws a std::logic_error whose message holds the condition followed by a
// newline. The newline keeps a condition from matching a longer one that begins with the same
// text.
template <typename Fn>
void ExpectAssert(Fn fn, const std::string& condition)
{
    ConsoleCapture capture;
    try
    {
        fn();
        ADD_FAILURE() << "no assertion for " << condition;
    }
    catch (const std::logic_error& e)
    {
        EXPECT_NE(std::string(e.what()).find("Expression: " + condition + "\n"), std::string::npos) << e.what();
    }
}

// Both ends of -iRange .. iRange can occur. A small iRange forces ties: with 3 there are only
// seven possible values, however large n is.
std::vector<int> RandomInts(int n, int iRange, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(-iRange, iRange);
    std::vector<int> v(n);
    for (int& i : v)
        i = dist(gen);
    return v;
}

// Checks that piIndices is a permutation of 0 .. n-1 that lists the keys ascending.
template <typename T, typename Less>
void ExpectSortedPermutation(const std::vector<T>& keys, const std::vector<int>& indices, Less less)
{
    // Sorting a copy of the indices must give 0, 1, 2 and so on, which rules out repeated and
    // missing entries. ASSERT_EQ leaves this helper at the first mismatch, so the loop below never
    // uses an index that failed the check to read keys.
    std::vector<int> seen(indices);
    std::sort(seen.begin(), seen.end());
    for (size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], static_cast<int>(i));
    // Asks only that no key is less than the one before it, so equal keys may stand in either
    // order.
    for (size_t i = 1; i < indices.size(); ++i)
        EXPECT_FALSE(less(keys[indices[i]], keys[indices[i - 1]])) << "at " << i;
}

}  // namespace

TEST(WQSort, IntSortsAcrossThePartitionThreshold)
{
    // 32 items are finished by insertion alone, 33 go through one partition step.
    for (int n : {0, 1, 2, 32, 33, 34, 100, 5000})
    {
        // Range 3 fills the larger arrays with duplicates, while range 1000000 leaves them mostly
        // distinct.
        for (int iRange : {3, 1000000})
        {
            SCOPED_TRACE(testing::Message() << "n=" << n << " range=" << iRange);
            std::vector<int> v = RandomInts(n, iRange, 7u + n);
            v.reserve(1);  // a valid pointer even for no items
            std::vector<int> expected(v);
            std::sort(expected.begin(), expected.end());
            // The function gets a usable pointer even for n = 0, because it checks the pointer
            // before the count, as the last line of this test shows.
            WQSort(v.data(), n);
            EXPECT_EQ(v, expected);
            // Already sorted and reversed input.
            WQSort(v.data(), n);
            EXPECT_EQ(v, expected);
            std::reverse(v.begin(), v.end());
            WQSort(v.data(), n);
            EXPECT_EQ(v, expected);
        }
    }
    int one = 5;
    // A negative count is accepted and does nothing.
    WQSort(&one, -3);
    EXPECT_EQ(one, 5);
    ExpectAssert([] { WQSort(static_cast<int*>(nullptr), 0); }, "piKeys");
}

TEST(WQSort, QuickSortIntStaysInsideItsRange)
{
    // A small range is finished by insertion sort; items before it must not move even
    // when they are larger.
    int a[] = {9, 8, 3, 1, 2, 0};
    // The bounds are the first and last index, both included: 2 and 4 cover the values 3, 1, 2.
    // The 9 and 8 in front are larger than all of them, so an insertion step that ran past index 2
    // would shift them.
    WQQuickSortInt(a, 2, 4);
    const int expected[] = {9, 8, 1, 2, 3, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a[i], expected[i]) << i;

    std::vector<int> big = RandomInts(200, 50, 3);
    std::vector<int> ref(big);
    // Indices 50 to 149 are 100 items, enough to be partitioned; std::sort takes an exclusive end,
    // hence the 150 below.
    WQQuickSortInt(big.data(), 50, 149);
    std::sort(ref.begin() + 50, ref.begin() + 150);
    EXPECT_EQ(big, ref);
}

TEST(WQSort, OtherKeyTypes)
{
    // The two values of magnitude 5000000000 do not fit in 32 bits, so the keys must be handled at
    // full width.
    std::vector<int64_t> l = {5000000000LL, -1, 7, -5000000000LL, 7, 0};
    WQSort(l.data(), static_cast<int>(l.size()));
    EXPECT_TRUE(std::is_sorted(l.begin(), l.end()));
    EXPECT_EQ(l.front(), -5000000000LL);

    std::vector<float> f(100);
    std::vector<double> d(100);
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> dist(-1e6, 1e6);
    // Each double is assigned from the stored float, so both arrays hold the same numbers.
    for (int i = 0; i < 100; ++i)
        d[i] = f[i] = static_cast<float>(dist(gen));
    WQSort(f.data(), 100);
    WQSort(d.data(), 100);
    EXPECT_TRUE(std::is_sorted(f.begin(), f.end()));
    EXPECT_TRUE(std::is_sorted(d.begin(), d.end()));

    // A NaN compares as neither greater nor less: the sort must stay within the array.
    std::vector<double> withNan(70, 1.0);
    for (int i = 0; i < 70; ++i)
        withNan[i] = (i % 7 == 0) ? std::nan("") : 70.0 - i;
    // Ten of the 70 keys are NaN and the others descend, and 70 is above the partition threshold.
    // No order is checked afterwards, because NaN has no place in one.
    WQSort(withNan.data(), 70);

    ExpectAssert([] { WQSort(static_cast<float*>(nullptr), 3); }, "pfKeys");
    ExpectAssert([] { WQSort(static_cast<double*>(nullptr), 3); }, "pdKeys");
    ExpectAssert([] { WQSort(static_cast<WQString*>(nullptr), 0); }, "psKeys");
}

TEST(WQSort, StringsEmptyFirstThenCodeUnits)
{
    std::vector<WQString> s = {WQString(u"b"), WQString(u"a"), WQString(u""), WQString(u"B"), WQString(),
                               WQString(u"ab")};
    // The null string and the empty string both count as empty and lead; the test does not say
    // which of them comes first. "B" precedes "a" because its code unit 0x42 is below 0x61, and
    // "a" precedes "ab" as its prefix.
    WQSort(s.data(), static_cast<int>(s.size()));
    EXPECT_TRUE(s[0].IsEmpty());
    EXPECT_TRUE(s[1].IsEmpty());
    EXPECT_TRUE(s[2] == WQString(u"B"));
    EXPECT_TRUE(s[3] == WQString(u"a"));
    EXPECT_TRUE(s[4] == WQString(u"ab"));
    EXPECT_TRUE(s[5] == WQString(u"b"));

    std::vector<int> idx(3, -1);
    const WQString keys[] = {WQString(u"z"), WQString(u""), WQString(u"Z")};
    WQSortIndices(keys, idx.data(), 3);
    // The empty key at index 1 leads, then "Z" at 2, then "z" at 0.
    EXPECT_EQ(idx, (std::vector<int>{1, 2, 0}));
}

TEST(WQSort, InsertionAndBubbleSortsAreStable)
{
    // -0.0 and 0.0 are equal keys that can be told apart: their order must survive.
    struct Case
    {
        const char* name;
        // The pointer type selects the float overloads of both functions.
        void (*sort)(float*, int);
    } cases[] = {{"insertion", &WQInsertionSort}, {"bubble", &WQBubbleSort}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float a[] = {1.0f, -0.0f, -2.0f, 0.0f, -0.0f, 0.5f, 0.0f};
        c.sort(a, 7);
        const float values[] = {-2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f};
        // The zeros come in as -0, +0, -0, +0 and must leave in that order, after the -2, which is
        // negative as well. EXPECT_EQ treats -0.0 and 0.0 as equal, so only the sign bit shows
        // whether they changed places.
        const bool negative[] = {true, true, false, true, false, false, false};
        for (int i = 0; i < 7; ++i)
        {
            EXPECT_EQ(a[i], values[i]) << i;
            EXPECT_EQ(std::signbit(a[i]), negative[i]) << i;
        }
    }

    // The casts choose the int overloads, since the bare function names are ambiguous.
    for (auto sort : {static_cast<void (*)(int*, int)>(&WQInsertionSort),
                      static_cast<void (*)(int*, int)>(&WQBubbleSort)})
    {
        std::vector<int> v = RandomInts(50, 20, 5);
        std::vector<int> expected(v);
        std::sort(expected.begin(), expected.end());
        sort(v.data(), 50);
        EXPECT_EQ(v, expected);
    }
    ExpectAssert([] { WQInsertionSort(static_cast<int*>(nullptr), 1); }, "piArray");
    ExpectAssert([] { WQBubbleSort(static_cast<float*>(nullptr), 1); }, "pfArray");
}

TEST(WQSort, IndexSorts)
{
    // At this size insertion sort alone runs: equal keys keep their input order.
    const int keys[] = {5, 3, 5, 1};
    // The 99s are overwritten: WQSortIndices supplies the starting indices itself, so callers need
    // not fill the array. The two keys of 5 sit at 0 and 2 and come out in that order.
    std::vector<int> idx(4, 99);
    WQSortIndices(keys, idx.data(), 4);
    EXPECT_EQ(idx, (std::vector<int>{3, 1, 0, 2}));
    EXPECT_EQ(keys[0], 5);  // keys never move

    // Index sorts of every key type, past the partition threshold.
    const std::vector<int> ints = RandomInts(300, 40, 9);
    // All three arrays hold the same values. With 300 keys drawn from 81 possible ones, ties are
    // certain, and past the threshold their order is left open.
    std::vector<float> floats(ints.begin(), ints.end());
    std::vector<double> doubles(ints.begin(), ints.end());
    std::vector<int> i1(300), i2(300), i3(300);
    WQSortIndices(ints.data(), i1.data(), 300);
    WQSortIndices(floats.data(), i2.data(), 300);
    WQSortIndices(doubles.data(), i3.data(), 300);
    ExpectSortedPermutation(ints, i1, std::less<int>());
    ExpectSortedPermutation(floats, i2, std::less<float>());
    ExpectSortedPermutation(doubles, i3, std::less<double>());

    // A count of 0 leaves the indices alone; the pointers are still checked.
    int untouched = 42;
    WQSortIndices(keys, &untouched, 0);
    EXPECT_EQ(untouched, 42);
    ExpectAssert([&] { WQSortIndices(keys, nullptr, 0); }, "piIndices");
    ExpectAssert([&] { WQSortIndices(static_cast<const double*>(nullptr), idx.data(), 4); }, "pdKeys");
    // Unlike WQSortIndices, which accepts a count of 0, this function requires at least one
    // element.
    ExpectAssert([&] { WQInitIndices(idx.data(), 0); }, "iNumElmts > 0");
}

TEST(WQSort, VectorAndCoordinateIndexSorts)
{
    const WQVector v[] = {WQVector(1, 0, 0), WQVector(0, 5, 0), WQVector(0, 1, 0), WQVector(0, 1, -1)};
    std::vector<int> idx(4);
    // The array lists the axes from most to least significant. With x first, vector 0 is last
    // because its x is 1; the others tie on x, y puts 1 behind 2 and 3, and z puts 3 (-1) ahead of
    // 2 (0).
    const int xyz[] = {0, 1, 2};
    WQSortIndices(v, idx.data(), 4, xyz);
    EXPECT_EQ(idx, (std::vector<int>{3, 2, 1, 0}));
    const int yxz[] = {1, 0, 2};
    WQSortIndices(v, idx.data(), 4, yxz);
    EXPECT_EQ(idx, (std::vector<int>{0, 3, 2, 1}));
    // With z first, vector 3 leads with -1; the rest tie at 0 and follow by y: 0, 1, 5, which are
    // vectors 0, 2 and 1.
    const int zyx[] = {2, 1, 0};
    WQSortIndices(v, idx.data(), 4, zyx);
    EXPECT_EQ(idx, (std::vector<int>{3, 0, 2, 1}));
    ExpectAssert([&] { WQSortIndices(v, idx.data(), 4, nullptr); }, "piSortOrder");

    const WQIntCoord2D c[] = {WQIntCoord2D(1, 5), WQIntCoord2D(0, 9), WQIntCoord2D(1, 2)};
    std::vector<int> ci(3);
    // With true the first coordinate decides and the second breaks ties: (0, 9), (1, 2), (1, 5).
    // With false the second coordinate decides: 2, 5, 9.
    WQSortIndices(c, ci.data(), 3, true);
    EXPECT_EQ(ci, (std::vector<int>{1, 2, 0}));
    WQSortIndices(c, ci.data(), 3, false);
    EXPECT_EQ(ci, (std::vector<int>{2, 0, 1}));
    ExpectAssert([&] { WQSortIndices(static_cast<const WQIntCoord2D*>(nullptr), ci.data(), 3, true); },
                 "pKeys");
}

TEST(WQSort, BinarySearchInsertionPositions)
{
    const int a[] = {10, 20, 30, 40};
    // iResult is the position found, or -1. iPos is where the value belongs: 25 would go in at 2,
    // before 30, and 45 at 4, past the end. For a value that is found, both are the same.
    struct Case
    {
        int iValue, iResult, iPos;
    } cases[] = {
        {25, -1, 2}, {5, -1, 0}, {45, -1, 4}, {30, 2, 2}, {10, 0, 0}, {40, 3, 3}, {20, 1, 1}, {35, -1, 3},
    };

    // The same keys behind a permutation: positions are measured in the permutation.
    const int shuffled[] = {30, 10, 40, 20};
    // Reading shuffled through perm gives 10, 20, 30, 40. A search for 30 therefore returns 2, its
    // place in perm, and not 0, its place in shuffled.
    const int perm[] = {1, 3, 0, 2};
    const float af[] = {10, 20, 30, 40};
    const double ad[] = {10, 20, 30, 40};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.iValue);
        // No search here yields -7, so a position that was not written shows up. It is set again
        // before each search for the same reason.
        int iPos = -7;
        EXPECT_EQ(WQBinarySearch(a, c.iValue, 0, 3, &iPos), c.iResult);
        EXPECT_EQ(iPos, c.iPos);
        iPos = -7;
        EXPECT_EQ(WQBinarySearchIndexed(shuffled, perm, c.iValue, 0, 3, &iPos), c.iResult);
        EXPECT_EQ(iPos, c.iPos);
        iPos = -7;
        EXPECT_EQ(WQBinarySearch(af, static_cast<float>(c.iValue), 0, 3, &iPos), c.iResult);
        EXPECT_EQ(iPos, c.iPos);
        iPos = -7;
        EXPECT_EQ(WQBinarySearch(ad, static_cast<double>(c.iValue), 0, 3, &iPos), c.iResult);
        EXPECT_EQ(iPos, c.iPos);
        // The position is optional; a null pointer must not change the result.
        EXPECT_EQ(WQBinarySearch(a, c.iValue, 0, 3, nullptr), c.iResult);
    }

    int iPos = -7;
    EXPECT_EQ(WQBinarySearch(a, 15, 2, 1, &iPos), -1);  // empty range
    EXPECT_EQ(iPos, 2);
    // Null int keys count as not found and the position becomes the start index, 0. The indexed
    // search below also returns -1 but leaves the position alone.
    EXPECT_EQ(WQBinarySearch(static_cast<const int*>(nullptr), 15, 0, 3, &iPos), -1);
    EXPECT_EQ(iPos, 0);
    iPos = -7;
    EXPECT_EQ(WQBinarySearchIndexed(nullptr, perm, 10, 0, 3, &iPos), -1);
    EXPECT_EQ(iPos, -7);

    // A NaN is never found; its insertion position is past the range.
    EXPECT_EQ(WQBinarySearch(ad, std::nan(""), 0, 3, &iPos), -1);
    EXPECT_EQ(iPos, 4);

    // The float and double searches are stricter than the int one: they assert on null data, and
    // the float one also asserts on the range 2 .. 1, which the int search treats as empty.
    ExpectAssert([&] { WQBinarySearch(static_cast<const float*>(nullptr), 1.0f, 0, 3, &iPos); }, "pfData");
    ExpectAssert([&] { WQBinarySearch(ad, 1.0, -1, 3, &iPos); }, "iStartIndex >= 0");
    ExpectAssert([&] { WQBinarySearch(af, 1.0f, 2, 1, &iPos); }, "iStopIndex >= iStartIndex");
}

TEST(WQSort, AddToSortedList)
{
    int list[6] = {2, 5, 9};
    // The function does not keep the count. The caller passes the current one and raises it only
    // after a true result: 3, then 4, still 4 after the refused duplicate, then 5.
    EXPECT_TRUE(WQAddToSortedList(list, 6, 3, 6, true));
    // The last argument asks for distinct values: 5 is already in the list, so it is refused here
    // and inserted by the next call, which passes false.
    EXPECT_FALSE(WQAddToSortedList(list, 5, 4, 6, true));
    EXPECT_TRUE(WQAddToSortedList(list, 5, 4, 6, false));
    EXPECT_TRUE(WQAddToSortedList(list, 1, 5, 6, true));
    const int expected[] = {1, 2, 5, 5, 6, 9};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(list[i], expected[i]);

    // The array is left uninitialized; with a count of 0 there is no entry to compare against.
    int empty[1];
    EXPECT_TRUE(WQAddToSortedList(empty, 4, 0, 1, true));
    EXPECT_EQ(empty[0], 4);

    ExpectAssert([&] { WQAddToSortedList(list, 3, 6, 6, false); }, "iNumEntriesInList < iMaxEntriesInList");
    ExpectAssert([&] { WQAddToSortedList(list, 3, -1, 6, false); }, "iNumEntriesInList >= 0");
    ExpectAssert([&] { WQAddToSortedList(nullptr, 3, 0, 6, false); }, "piList");
}

TEST(WQSort, DistinctValuesAndRuns)
{
    const int values[] = {3, 1, 3, 2};
    int unique[4] = {};
    EXPECT_EQ(WQGetUniqueValues(values, 4, unique), 3);
    EXPECT_EQ(unique[0], 1);
    EXPECT_EQ(unique[1], 2);
    EXPECT_EQ(unique[2], 3);
    // Without an output array the values are only counted, so a caller can learn the size needed
    // first.
    EXPECT_EQ(WQGetUniqueValues(values, 4, nullptr), 3);
    EXPECT_EQ(WQGetUniqueValues(values, 0, nullptr), 0);

    // 500 distinct values make the working list grow twice.
    std::vector<int> many(1000);
    // 7919 and 500 share no factor, so the 1000 products run through every remainder 0 .. 499
    // exactly twice, in scattered order. The result must then be exactly 0 .. 499 ascending.
    for (int i = 0; i < 1000; ++i)
        many[i] = (i * 7919) % 500;
    std::vector<int> out(500, -1);
    EXPECT_EQ(WQGetUniqueValues(many.data(), 1000, out.data()), 500);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(out[i], i);

    const int sorted[] = {1, 1, 4, 4, 4, 9};
    int u[6] = {};
    EXPECT_EQ(WQGetUniqueSorted(sorted, 6, u), 3);
    EXPECT_EQ(u[2], 9);
    EXPECT_EQ(WQGetUniqueSorted(sorted, 0, u), 0);
    EXPECT_EQ(WQGetUniqueSorted(sorted, 6, nullptr), 3);

    // Each distinct value takes three ints: the value, its first position and its last position,
    // both included. The value 4 fills positions 2 to 4 and gives 4, 2, 4. The output needs room
    // for three times the number of distinct values.
    int runs[9] = {};
    EXPECT_EQ(WQGetValueRuns(sorted, 6, runs), 3);
    const int expectedRuns[] = {1, 0, 1, 4, 2, 4, 9, 5, 5};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(runs[i], expectedRuns[i]) << i;
    EXPECT_EQ(WQGetValueRuns(sorted, 0, runs), 0);
    EXPECT_EQ(WQGetValueRuns(sorted, 6, nullptr), 3);

    // Through a permutation: positions are sorted positions.
    const int keys[] = {4, 9, 1, 4};
    // Through perm the keys read 1, 4, 4, 9, so the run of 4 is reported at 1 to 2, although those
    // keys are stored at 0 and 3.
    const int perm[] = {2, 0, 3, 1};
    int ru[9] = {};
    EXPECT_EQ(WQGetValueRunsIndexed(keys, perm, 4, ru), 3);
    const int expectedIndexed[] = {1, 0, 0, 4, 1, 2, 9, 3, 3};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(ru[i], expectedIndexed[i]) << i;
    int ui[4] = {};
    EXPECT_EQ(WQGetUniqueSortedIndexed(keys, perm, 4, ui), 3);
    EXPECT_EQ(ui[1], 4);

    // Equal neighbours do not break the order; lists of one or no item count as sorted, as the
    // next two lines show.
    EXPECT_TRUE(WQIsSorted(sorted, 6));
    EXPECT_TRUE(WQIsSorted(values, 1));
    EXPECT_TRUE(WQIsSorted(values, 0));
    EXPECT_FALSE(WQIsSorted(values, 4));
    EXPECT_TRUE(WQIsSortedIndexed(keys, perm, 4));
    // Reads the keys as 9, 4.
    const int backwards[] = {1, 0};
    EXPECT_FALSE(WQIsSortedIndexed(keys, backwards, 2));
}

TEST(WQSort, LinearSearches)
{
    // Edge i joins entry i to the next one, and edge 3 joins the last entry back to the first.
    // Direction does not matter. The pair 4 and 15 are both in the ring but not neighbours, so
    // they form no edge.
    const int ring[] = {4, 8, 15, 16};
    EXPECT_EQ(WQFindPolygonEdge(8, 15, ring, 4), 1);
    EXPECT_EQ(WQFindPolygonEdge(15, 8, ring, 4), 1);
    EXPECT_EQ(WQFindPolygonEdge(16, 4, ring, 4), 3);  // closing edge
    EXPECT_EQ(WQFindPolygonEdge(4, 16, ring, 4), 3);
    EXPECT_EQ(WQFindPolygonEdge(4, 15, ring, 4), -1);
    EXPECT_EQ(WQFindPolygonEdge(4, 8, nullptr, 4), -1);

    const int a[] = {4, 7, 4, 4};
    // The last argument counts occurrences from 1: the 4s stand at 0, 2 and 3, so the second is at
    // 2. Occurrence 0 is never found, nor is a fourth.
    EXPECT_EQ(WQFindNthValue(a, 4, 4, 2), 2);
    EXPECT_EQ(WQFindNthValue(a, 4, 4, 3), 3);
    EXPECT_EQ(WQFindNthValue(a, 4, 4, 4), -1);
    EXPECT_EQ(WQFindNthValue(a, 4, 4, 0), -1);
    EXPECT_EQ(WQFindNthValue(a, 4, 9, 1), -1);
    // 200 is above the range of a signed 8-bit value, so the bytes have to be compared as
    // unsigned.
    const unsigned char b[] = {1, 200, 1, 200};
    EXPECT_EQ(WQFindNthValue(b, 4, static_cast<unsigned char>(200), 2), 3);
}

TEST(WQSort, SorterMembers)
{
    WQSorterTemplate<int> sorter;
    EXPECT_TRUE(sorter.IsGreater(2, 1));
    EXPECT_TRUE(sorter.IsLess(1, 2));

    // An index sort moves only the indices; equal keys keep their order at this size.
    const int keys[] = {3, 1, 2, 1};
    // The indices are filled in before the call here, unlike in the WQSortIndices tests, which
    // start from placeholder values.
    int idx[] = {0, 1, 2, 3};
    sorter.SortIndices(keys, idx, 4);
    EXPECT_EQ(idx[0], 1);
    EXPECT_EQ(idx[1], 3);

    WQSorterTemplate<double> ds;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is unequal to itself and neither greater nor less than 1.0, so equality cannot be
    // derived from the two other comparisons both being false.
    EXPECT_FALSE(ds.IsEqual(nan, nan));
    EXPECT_TRUE(ds.IsEqual(2.0, 2.0));
    EXPECT_FALSE(ds.IsGreater(nan, 1.0));
    EXPECT_FALSE(ds.IsLess(nan, 1.0));

    int data[] = {2, 1};
    ExpectAssert([&] { sorter.Sort(nullptr, 2); }, "pData");
    ExpectAssert([&] { sorter.SortBubble(data, 0); }, "iNumItems > 0");
    ExpectAssert([&] { sorter.SortIndices(keys, nullptr, 2); }, "piIndices");
    // These members take only positions and work on the pointers held by the sorter, so calling
    // them directly asserts. The earlier successful SortIndices call makes no difference: m_pKeys
    // is expected to be unset again afterwards.
    ExpectAssert([&] { sorter.InsertionSort(0, 1); }, "m_pData");
    ExpectAssert([&] { sorter.InsertionSortIndices(0, 1); }, "m_pKeys");
}

TEST(WQSort, ShortDoubleIndexSortsMatchTheSorter)
{
    // Few doubles take a shortcut past the sorter: the permutation must be the sorter's own,
    // ties, signed zeros and NaNs included, on both sides of the size where the shortcut ends.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int n = 1; n <= 40; n++)
    {
        std::vector<int> ints = RandomInts(n, 3, 100u + static_cast<unsigned>(n));
        std::vector<double> keys(ints.begin(), ints.end());
        // Range 3 gives many ties, among them 0.0 keys that equal this -0.0. From four keys on
        // there is also a NaN, and the resulting order then depends on which keys are compared
        // with which. The sorter's own output is therefore the reference, not a test for ascending
        // order.
        keys[0] = -0.0;
        if (n > 3)
            keys[3] = nan;
        // The sorter starts from the identity permutation, whereas the free function below is
        // handed -1 entries and must set them itself.
        std::vector<int> expected(static_cast<size_t>(n));
        for (int i = 0; i < n; i++)
            expected[static_cast<size_t>(i)] = i;
        WQSorterTemplate<double> sorter;
        sorter.SortIndices(keys.data(), expected.data(), n);
        std::vector<int> idx(static_cast<size_t>(n), -1);
        WQSortIndices(keys.data(), idx.data(), n);
        EXPECT_EQ(idx, expected) << n << " keys";
    }
}
