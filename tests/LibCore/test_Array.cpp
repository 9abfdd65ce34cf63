/*
 * Drives rvk::Array mainly through its int instance: element access, explicit capacity, bulk
 * copies and swap, with vector, colour and byte elements at the end. Most tests hold an array by
 * reference from makeArray, act on it and compare a snapshot from contents with the expected
 * vector. Most expected failures are matched by the text of the asserted condition, so rewording a
 * condition in the array affects these tests too. After several rejected calls the contents are
 * compared again, to show that nothing was written.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "rvkArray.h"
#include "rvkColor.h"
#include "rvkVector2.h"
#include "rvkVector3.h"

namespace {

using IntArray = rvk::Array<int>;

// Copies the elements out, so the result stays the same when the array changes later. An empty
// array has a null ptr() and size 0, which form an empty range and give an empty vector.
std::vector<int> contents(const IntArray& a)
{
    return std::vector<int>(a.ptr(), a.ptr() + a.size());
}

rvk::ref<IntArray> makeArray(std::vector<int> values)
{
    // Needs at least one value: an empty vector has size 0, which this constructor rejects.
    rvk::ref<IntArray> a = new IntArray(values.data(), values.size());
    return a;
}

TEST(ArrayTest, EmptyArrayHasNoStorage)
{
    IntArray a;
    EXPECT_EQ(0u, a.size());
    EXPECT_EQ(nullptr, a.ptr());
    // With no storage, index 0 fails the storage check rather than the index check, so storage is
    // tested first.
    EXPECT_RVK_ASSERT(a[0], "this && m_data");

    // Copying an empty array is legal although the pointer-and-size constructor rejects null data
    // and size 0.
    IntArray copy(a);
    EXPECT_EQ(0u, copy.size());
    EXPECT_EQ(nullptr, copy.ptr());
}

TEST(ArrayTest, ConstructorPreconditions)
{
    const int p[4] = {1, 2, 3, 4};
    EXPECT_RVK_ASSERT(IntArray(nullptr, 4), "data");
    EXPECT_RVK_ASSERT(IntArray(p, 0), "size > 0");
    // The cast makes the argument an exact size_t; a literal 0 could also convert to a null
    // pointer.
    EXPECT_RVK_ASSERT(IntArray(size_t(0)), "size > 0");

    IntArray sized(3);
    EXPECT_EQ(3u, sized.size());
    EXPECT_NE(nullptr, sized.ptr());
}

TEST(ArrayTest, ElementAccessChecksIndex)
{
    rvk::ref<IntArray> a = makeArray({10, 20, 30});
    // A const reference reaches const members only, so the reads through c cover the const element
    // access.
    const IntArray& c = *a;

    EXPECT_EQ(20, (*a)[1]);
    EXPECT_EQ(30, c[2]);
    EXPECT_EQ(10, c.get(0));
    a->set(1, 21);
    EXPECT_EQ(21, a->val(1));

    // Through the read-only view.
    const rvk::ValueArray<int>& view = *a;
    EXPECT_EQ(3u, view.size());
    EXPECT_EQ(30, view.val(2));

    // Index 3 equals the size and is the first invalid one, so a check written with <= would be
    // caught here.
    EXPECT_RVK_ASSERT((*a)[3], "index < m_size");
    EXPECT_RVK_ASSERT(c[3], "index < m_size");
    EXPECT_RVK_ASSERT(c.get(3), "index < m_size");
    EXPECT_RVK_ASSERT(view.val(3), "index < m_size");
    EXPECT_RVK_ASSERT(a->set(3, 0), "index < m_size");
    EXPECT_EQ(std::vector<int>({10, 21, 30}), contents(*a));

    a->setAll(7);
    EXPECT_EQ(std::vector<int>({7, 7, 7}), contents(*a));
}

TEST(ArrayTest, ResizeIsExactAndKeepsLeadingElements)
{
    rvk::ref<IntArray> a = makeArray({1, 2, 3, 4, 5});

    a->resize(3);
    EXPECT_EQ(3u, a->size());
    EXPECT_EQ(std::vector<int>({1, 2, 3}), contents(*a));
    // Capacity is exact: nothing can be added without reserving.
    EXPECT_RVK_ASSERT(a->add(9), "m_size < m_capacity");

    // Growing from 3 to 5 must keep 1, 2 and 3. The values at indexes 3 and 4 are left unchecked.
    a->resize(5);
    EXPECT_EQ(5u, a->size());
    EXPECT_EQ(1, (*a)[0]);
    EXPECT_EQ(2, (*a)[1]);
    EXPECT_EQ(3, (*a)[2]);

    // Resizing to 0 releases the storage, whereas setSizeZero keeps it.
    a->resize(0);
    EXPECT_EQ(0u, a->size());
    EXPECT_EQ(nullptr, a->ptr());
    EXPECT_RVK_ASSERT((*a)[0], "this && m_data");
}

TEST(ArrayTest, ReserveOnlyGrowsAndAddNeverDoes)
{
    rvk::ref<IntArray> a = makeArray({1, 2, 3, 4, 5});
    // The address is kept to detect a reallocation, which comparing the contents alone would not
    // show.
    const int* before = a->ptr();

    a->reserve(2);
    EXPECT_EQ(before, a->ptr());
    EXPECT_EQ(5u, a->size());
    EXPECT_RVK_ASSERT(a->add(6), "m_size < m_capacity");

    // Capacity 8 with 5 elements leaves room for three adds; the fourth must assert.
    a->reserve(8);
    EXPECT_EQ(5u, a->size());
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4, 5}), contents(*a));
    a->add(6);
    a->add(7);
    a->add(8);
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8}), contents(*a));
    EXPECT_RVK_ASSERT(a->add(9), "m_size < m_capacity");

    // A smaller request than the capacity changes nothing either.
    const int* grown = a->ptr();
    // The size drops to 0 but the capacity stays 8, so reserve(6) has nothing to do. Comparing the
    // request with the size instead would reallocate here.
    a->setSizeZero();
    a->reserve(6);
    EXPECT_EQ(grown, a->ptr());
    EXPECT_EQ(0u, a->size());
    a->add(42);
    EXPECT_EQ(std::vector<int>({42}), contents(*a));
}

TEST(ArrayTest, SqueezeAndClear)
{
    IntArray a;
    a.reserve(10);
    a.add(1);
    a.add(2);
    // Capacity shrinks from 10 to the size of 2, which is why the next add fails.
    a.squeeze();
    EXPECT_EQ(std::vector<int>({1, 2}), contents(a));
    EXPECT_RVK_ASSERT(a.add(3), "m_size < m_capacity");

    // Storage kept by setSizeZero is released by squeeze.
    a.setSizeZero();
    EXPECT_NE(nullptr, a.ptr());
    a.squeeze();
    EXPECT_EQ(nullptr, a.ptr());

    // The squeeze above left no storage, so new storage is needed for clear to have something to
    // release.
    a.resize(4);
    a.clear();
    EXPECT_EQ(0u, a.size());
    EXPECT_EQ(nullptr, a.ptr());
}

TEST(ArrayTest, AssignReplacesContents)
{
    rvk::ref<IntArray> a = makeArray({1, 2, 3});
    const int p[2] = {8, 9};
    a->assign(p, 2);
    EXPECT_EQ(std::vector<int>({8, 9}), contents(*a));

    a->assign(std::vector<int>({4, 5, 6, 7}));
    EXPECT_EQ(std::vector<int>({4, 5, 6, 7}), contents(*a));

    // An empty vector empties the array, while the pointer overload treats a count of 0 as an
    // error.
    a->assign(std::vector<int>());
    EXPECT_EQ(0u, a->size());
    EXPECT_EQ(nullptr, a->ptr());

    EXPECT_RVK_ASSERT(a->assign(nullptr, 2), "data");
    EXPECT_RVK_ASSERT(a->assign(p, 0), "size > 0");
}

TEST(ArrayTest, AssignFromOwnStorage)
{
    rvk::ref<IntArray> a = makeArray({1, 2, 3, 4});
    // The source lies inside the array's own block: two elements from index 1 are 2 and 3. They
    // must be read before that block is released or overwritten.
    a->assign(a->ptr() + 1, 2);
    EXPECT_EQ(std::vector<int>({2, 3}), contents(*a));
}

TEST(ArrayTest, CopyDataFromPointer)
{
    rvk::ref<IntArray> a = makeArray({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const int p[3] = {7, 8, 9};

    // 8 + 3 is 11, past the size of 10.
    EXPECT_RVK_ASSERT(a->copyData(p, 3, 8), "destIndex + numElementsToCopy <= m_size");
    EXPECT_RVK_ASSERT(a->copyData(nullptr, 1, 0), "pSource");
    EXPECT_RVK_ASSERT(a->copyData(p, 0, 0), "numElementsToCopy > 0");
    // Index 10 with one element breaks the end check as well (11 > 10), so the reported text also
    // fixes that the start index is checked first.
    EXPECT_RVK_ASSERT(a->copyData(p, 1, 10), "destIndex < m_size");
    // A count that wraps the end index around must not slip through.
    EXPECT_NE(std::string(), failureText([&] { a->copyData(p, size_t(-1), 5); }));
    // In the wrapping call, size_t(-1) + 5 comes out as 4, which is below 10, so the sum check
    // alone would accept it.
    EXPECT_EQ(std::vector<int>(10, 0), contents(*a));

    a->copyData(p, 2, 8);
    EXPECT_EQ(std::vector<int>({0, 0, 0, 0, 0, 0, 0, 0, 7, 8}), contents(*a));
}

TEST(ArrayTest, CopyDataFromArray)
{
    rvk::ref<IntArray> dest = makeArray({0, 0, 0, 0});
    rvk::ref<IntArray> source = makeArray({1, 2, 3});

    // The arguments are count, destination start and source start: source elements 1 and 2 land at
    // destination indexes 2 and 3.
    dest->copyData(*source, 2, 2, 1);
    EXPECT_EQ(std::vector<int>({0, 0, 2, 3}), contents(*dest));

    EXPECT_RVK_ASSERT(dest->copyData(*source, 0, 0, 0), "numElementsToCopy > 0");
    EXPECT_RVK_ASSERT(dest->copyData(*source, 1, 4, 0), "destIndex < m_size");
    EXPECT_RVK_ASSERT(dest->copyData(*source, 3, 2, 0), "numElementsToCopy + destIndex <= m_size");
    // The source range is checked too: no read past its end.
    EXPECT_NE(std::string(), failureText([&] { dest->copyData(*source, 2, 0, 2); }));
    // A start equal to the source size is rejected even for one element. Only some failure is
    // required here, not a particular text.
    EXPECT_NE(std::string(), failureText([&] { dest->copyData(*source, 1, 0, 3); }));
    EXPECT_EQ(std::vector<int>({0, 0, 2, 3}), contents(*dest));

    // Overlapping copy within one array.
    rvk::ref<IntArray> a = makeArray({1, 2, 3, 4, 5});
    // Destination 1 to 4 overlaps source 0 to 3. A plain front-to-back copy would spread the first
    // element and give five ones.
    a->copyData(*a, 4, 1, 0);
    EXPECT_EQ(std::vector<int>({1, 1, 2, 3, 4}), contents(*a));
}

TEST(ArrayTest, CopiesAndSwapAreIndependent)
{
    rvk::ref<IntArray> a = makeArray({1, 2, 3});
    // Gives the source a second holder, so a copied reference count would show up as something
    // other than 1.
    rvk::ref<IntArray> secondHolder = a;
    rvk::ref<IntArray> copy = new IntArray(*a);
    // A copy is a new object: it does not inherit the source's references.
    EXPECT_EQ(1, copy->refCount());
    (*copy)[0] = 100;
    EXPECT_EQ(1, (*a)[0]);
    EXPECT_NE(a->ptr(), copy->ptr());

    rvk::ref<IntArray> b = makeArray({9});
    *b = *a;
    EXPECT_EQ(std::vector<int>({1, 2, 3}), contents(*b));
    EXPECT_NE(a->ptr(), b->ptr());
    EXPECT_EQ(1, b->refCount());

    // Swap must exchange the storage blocks themselves, not copy elements, so pointers taken
    // beforehand appear on the opposite side.
    const int* aData = a->ptr();
    const int* copyData = copy->ptr();
    a->swap(*copy);
    EXPECT_EQ(copyData, a->ptr());
    EXPECT_EQ(aData, copy->ptr());
    EXPECT_EQ(std::vector<int>({100, 2, 3}), contents(*a));
}

TEST(ArrayTest, ValueTypeInstances)
{
    rvk::Array<rvk::Vector3<double>> vectors(2);
    vectors.set(1, rvk::Vector3<double>(1, 2, 3));
    EXPECT_EQ(rvk::Vector3<double>(1, 2, 3), vectors.val(1));

    rvk::Array<rvk::Color4ub> colors;
    colors.reserve(2);
    colors.add(rvk::Color4ub(1, 2, 3, 4));
    colors.resize(2);
    EXPECT_EQ(rvk::Color4ub(1, 2, 3, 4), colors[0]);
    // New colour storage starts as default colours.
    EXPECT_EQ(rvk::Color4ub(), colors[1]);

    rvk::Array<rvk::Vector2<float>> points(1);
    points[0] = rvk::Vector2<float>(0.5f, 1.5f);
    rvk::Array<rvk::Vector2<float>> pointsCopy(points);
    EXPECT_EQ(1.5f, pointsCopy[0].y());

    // 0x80 and 0xFF lie above the signed char range; reading back 255 shows the element stays
    // unsigned.
    const unsigned char bytes[3] = {0, 0x80, 0xFF};
    rvk::Array<unsigned char> buffer(bytes, 3);
    EXPECT_EQ(0xFF, buffer[2]);
}

}  // namespace
