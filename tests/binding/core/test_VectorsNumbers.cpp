// Vector proxies of numbers, truth values and vectors of numbers through the exported entry points.

#include "BindingClient.h"
#include "VectorClient.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace tovtest;

namespace {

const VectorApi<int> ints("IntArr");
const int kMax = std::numeric_limits<int>::max();

// Clears exceptions left over from earlier work before a test and requires that none remain after
// it. A test that provokes a failure must therefore check it, or it fails in TearDown.
struct VectorsFixture : ::testing::Test
{
    void SetUp() override { raised().clear(); }
    void TearDown() override { EXPECT_NONE_RAISED(); }
};

using BindingVectorsNumbers = VectorsFixture;

Raised outOfRange(const char* param)
{
    return {Kind::ArgumentOutOfRange, std::nullopt, std::string(param)};
}

// Expected when index and count are acceptable one by one but reach past the end together, so
// neither parameter is to blame. With 5 elements, index 1 and count 5 is such a case.
const Raised kInvalidRange{Kind::Argument, std::string("invalid range"), std::string("")};
const Raised kIntArrNull{Kind::ArgumentNull, std::string("std::vector< int > const & type is null"), std::nullopt};

}  // namespace

TEST_F(BindingVectorsNumbers, IntArrMainPaths)
{
    void* v = ints.of({0, 1, 2, 3, 4});
    EXPECT_EQ(ints.size(v), 5u);
    EXPECT_EQ(ints.getitem(v, 4), 4);
    EXPECT_EQ(ints.getitemcopy(v, 0), 0);
    // The vector becomes 0, 1, 20, 3, 4, then gains a 5 at the end; reversing three elements from
    // index 1 turns 1, 20, 3 into 3, 20, 1.
    ints.setitem(v, 2, 20);
    ints.insert(v, 5, 5);  // at the size: appends
    ints.reverse(v, 1, 3);
    EXPECT_EQ(ints.items(v), (std::vector<int>{0, 3, 20, 1, 4, 5}));

    void* part = ints.of({7, 8});
    // Inserting and appending 7, 8 gives ten elements with 4, 5 at index 6. setRange overwrites
    // those two in place, so the size stays ten.
    ints.insertRange(v, 1, part);
    ints.addRange(v, part);
    ints.setRange(v, 6, part);
    EXPECT_EQ(ints.items(v), (std::vector<int>{0, 7, 8, 3, 20, 1, 7, 8, 7, 8}));
    ints.removeAt(v, 0);
    // The second argument is a count, not an end index: after the first removal nine elements
    // remain, and the last four of them go.
    ints.removeRange(v, 5, 4);
    EXPECT_EQ(ints.items(v), (std::vector<int>{7, 8, 3, 20, 1}));
    ints.reverse(v);
    EXPECT_EQ(ints.items(v), (std::vector<int>{1, 20, 3, 8, 7}));

    // Copies are independent of the vector they came from.
    void* whole = ints.getRange(v, 0, 5);
    void* copy = ints.copy(v);
    ints.setitem(v, 0, 100);
    EXPECT_EQ(ints.take(whole), (std::vector<int>{1, 20, 3, 8, 7}));
    EXPECT_EQ(ints.take(copy), (std::vector<int>{1, 20, 3, 8, 7}));
    // An index equal to the size is valid with a count of 0 and gives an empty vector, not a null
    // handle.
    EXPECT_TRUE(ints.take(ints.getRange(v, 5, 0)).empty());
    EXPECT_EQ(ints.take(ints.repeat(9, 3)), (std::vector<int>{9, 9, 9}));
    EXPECT_TRUE(ints.take(ints.repeat(9, 0)).empty());

    void* reserved = ints.withCapacity(10);
    EXPECT_EQ(ints.size(reserved), 0u);
    // Capacities are compared as lower bounds because a vector may allocate more than it was asked
    // for.
    EXPECT_GE(ints.capacity(reserved), 10u);
    ints.add(reserved, 1);
    ints.clear(reserved);
    EXPECT_GE(ints.capacity(reserved), 10u);  // clearing keeps the storage
    ints.reserve(reserved, 40);
    EXPECT_GE(ints.capacity(reserved), 40u);
    EXPECT_TRUE(ints.take(ints.withCapacity(0)).empty());

    for (void* h : {v, part, reserved}) ints.destroy(h);
    ints.destroy(nullptr);
}

TEST_F(BindingVectorsNumbers, IntArrSearches)
{
    void* v = ints.of({1, 2, 1});
    EXPECT_EQ(ints.indexOf(v, 1), 0);
    EXPECT_EQ(ints.lastIndexOf(v, 1), 2);
    EXPECT_EQ(ints.indexOf(v, 3), -1);
    EXPECT_EQ(ints.lastIndexOf(v, 3), -1);
    EXPECT_EQ(ints.contains(v, 2), 1u);
    EXPECT_EQ(ints.contains(v, 3), 0u);
    // Removes just the first match: 1, 2, 1 becomes 2, 1 and not 1, 2. The return value tells
    // whether anything was removed.
    EXPECT_EQ(ints.remove(v, 1), 1u);
    EXPECT_EQ(ints.items(v), (std::vector<int>{2, 1}));
    EXPECT_EQ(ints.remove(v, 3), 0u);
    EXPECT_EQ(ints.items(v), (std::vector<int>{2, 1}));
    ints.destroy(v);
}

TEST_F(BindingVectorsNumbers, IntArrFailuresRaiseTheirExceptionAndLeaveTheVectorUnchanged)
{
    void* v = ints.of({0, 1, 2, 3, 4});
    void* two = ints.of({7, 8});
    struct Case
    {
        const char* what;
        std::function<void()> call;
        Raised expected;
    };
    // The rows fix the order of checks. A null source comes before a bad index, a negative index
    // before a negative count, and both before the combined range. Rows with the largest int make
    // index + count exceed the int range, so the check must not depend on a wrapped sum. SetRange
    // reports an overlong source as a bad index: 4 + 2 is more than 5.
    const Case cases[] = {
        {"getitem -1", [&] { EXPECT_EQ(ints.getitem(v, -1), 0); }, outOfRange("index")},
        {"getitem at size", [&] { EXPECT_EQ(ints.getitem(v, 5), 0); }, outOfRange("index")},
        {"getitemcopy at size", [&] { EXPECT_EQ(ints.getitemcopy(v, 5), 0); }, outOfRange("index")},
        {"setitem at size", [&] { ints.setitem(v, 5, 9); }, outOfRange("index")},
        {"RemoveAt at size", [&] { ints.removeAt(v, 5); }, outOfRange("index")},
        {"Insert past the size", [&] { ints.insert(v, 6, 9); }, outOfRange("index")},
        {"Insert -1", [&] { ints.insert(v, -1, 9); }, outOfRange("index")},
        {"InsertRange past the size", [&] { ints.insertRange(v, 6, two); }, outOfRange("index")},
        {"GetRange -1, -1", [&] { EXPECT_EQ(ints.getRange(v, -1, -1), nullptr); }, outOfRange("index")},
        {"GetRange past the end, -1", [&] { EXPECT_EQ(ints.getRange(v, 6, -1), nullptr); }, outOfRange("count")},
        {"GetRange past the end, 0", [&] { EXPECT_EQ(ints.getRange(v, 6, 0), nullptr); }, kInvalidRange},
        {"GetRange 1, size", [&] { EXPECT_EQ(ints.getRange(v, 1, 5), nullptr); }, kInvalidRange},
        {"GetRange 1, max int", [&] { EXPECT_EQ(ints.getRange(v, 1, kMax), nullptr); }, kInvalidRange},
        {"RemoveRange 1, size", [&] { ints.removeRange(v, 1, 5); }, kInvalidRange},
        {"RemoveRange max int, max int", [&] { ints.removeRange(v, kMax, kMax); }, kInvalidRange},
        {"RemoveRange 0, -1", [&] { ints.removeRange(v, 0, -1); }, outOfRange("count")},
        {"Reverse 4, max int", [&] { ints.reverse(v, 4, kMax); }, kInvalidRange},
        {"Reverse -1, 2", [&] { ints.reverse(v, -1, 2); }, outOfRange("index")},
        {"SetRange -1", [&] { ints.setRange(v, -1, two); }, outOfRange("index")},
        {"SetRange one past the end", [&] { ints.setRange(v, 4, two); }, outOfRange("index")},
        {"SetRange itself at 1", [&] { ints.setRange(v, 1, v); }, outOfRange("index")},
        {"Repeat -1", [&] { EXPECT_EQ(ints.repeat(1, -1), nullptr); }, outOfRange("count")},
        {"capacity -1", [&] { EXPECT_EQ(ints.withCapacity(-1), nullptr); }, outOfRange("capacity")},
        {"copy of null", [&] { EXPECT_EQ(ints.copy(nullptr), nullptr); }, kIntArrNull},
        {"AddRange null", [&] { ints.addRange(v, nullptr); }, kIntArrNull},
        {"InsertRange null at a bad index", [&] { ints.insertRange(v, 9, nullptr); }, kIntArrNull},
        {"SetRange null", [&] { ints.setRange(v, 0, nullptr); }, kIntArrNull},
        {"null vector", [&] { EXPECT_EQ(ints.size(nullptr), 0u); },
         {Kind::Application, std::string("Null object handle: std::vector< int >"), std::nullopt}},
        {"getitem of a null vector", [&] { EXPECT_EQ(ints.getitem(nullptr, 0), 0); },
         {Kind::Application, std::string("Null object handle: std::vector< int >"), std::nullopt}},
    };
    for (const Case& c : cases) {
        // The cases share one vector, so its contents are compared after each call; a change left
        // by one row would otherwise spoil the rows after it.
        c.call();
        EXPECT_TRUE(oneRaised(c.expected.kind, c.expected.message, c.expected.param)) << c.what;
        EXPECT_EQ(ints.items(v), (std::vector<int>{0, 1, 2, 3, 4})) << c.what;
    }
    // The same vector as its own source: the elements it held before the call are inserted.
    ints.setRange(v, 0, v);
    ints.addRange(v, v);
    // At this point v holds ten elements and is both source and target. Index 9 lies before the
    // last 4, which therefore ends up behind the inserted ten, for twenty in total.
    ints.insertRange(v, 9, v);
    EXPECT_EQ(ints.items(v), (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 4}));
    ints.destroy(v);
    ints.destroy(two);
}

TEST_F(BindingVectorsNumbers, ElementsCrossInTheirOwnWidth)
{
    const VectorApi<unsigned> sizes("SizeTArr");
    // The elements cross as 32-bit unsigned numbers, and the largest of them must come back whole,
    // not as a negative or truncated value.
    void* s = sizes.of({4294967295u, 0u});
    EXPECT_EQ(sizes.getitem(s, 0), 4294967295u);
    EXPECT_EQ(sizes.getitemcopy(s, 0), 4294967295u);
    sizes.destroy(s);

    const VectorApi<unsigned> bools("BoolArr");
    // Nonzero numbers become true on the way in, also when used as search values: 7 and 9 both
    // match the stored 1. After setitem both elements are true, so searching for 0 finds nothing.
    void* b = bools.of({2u, 0u});
    EXPECT_EQ(bools.items(b), (std::vector<unsigned>{1u, 0u}));
    EXPECT_EQ(bools.getitemcopy(b, 0), 1u);
    EXPECT_EQ(bools.contains(b, 7u), 1u);
    EXPECT_EQ(bools.lastIndexOf(b, 9u), 0);
    bools.setitem(b, 1, 5u);
    EXPECT_EQ(bools.indexOf(b, 0u), -1);
    bools.destroy(b);

    const VectorApi<unsigned char> bytes("UCharArr");
    void* u = bytes.of({255, 0, 255});
    // As a signed byte 255 would come back as -1, so this shows that the element stays unsigned.
    EXPECT_EQ(bytes.getitem(u, 0), 255);
    EXPECT_EQ(bytes.lastIndexOf(u, 255), 2);
    bytes.destroy(u);

    const VectorApi<double> doubles("DoubleArr");
    void* d = doubles.of({std::nan(""), 0.0, 1.5});
    // Searches compare with ==. NaN differs from itself and is not found even though it is stored,
    // while -0.0 equals 0.0 and is found at index 1.
    EXPECT_EQ(doubles.contains(d, std::nan("")), 0u);
    EXPECT_EQ(doubles.indexOf(d, std::nan("")), -1);
    EXPECT_EQ(doubles.indexOf(d, -0.0), 1);
    EXPECT_EQ(doubles.getitem(d, 2), 1.5);
    doubles.destroy(d);

    const VectorApi<float> floats("FloatArr");
    void* f = floats.of({0.25f, std::nanf("")});
    EXPECT_EQ(floats.lastIndexOf(f, std::nanf("")), -1);
    EXPECT_EQ(floats.remove(f, 0.25f), 1u);
    EXPECT_EQ(floats.size(f), 1u);
    floats.destroy(f);

    const VectorApi<unsigned> uints("UIntArr");
    void* ui = uints.of({4000000000u});
    EXPECT_EQ(uints.getitem(ui, 0), 4000000000u);
    EXPECT_EQ(uints.indexOf(ui, 4000000000u), 0);
    uints.destroy(ui);
}

TEST_F(BindingVectorsNumbers, NestedVectorsCopyInAndHandOutTheirInnerVectors)
{
    const VectorApi<unsigned> inner("UIntArr");
    const VectorApi<void*> outer("ArrUIntArr");
    // The same inner vector is passed twice, yet the outer vector stores two separate copies. The
    // test keeps ownership of this handle and destroys it at the end.
    void* element = inner.of({1u, 2u});
    void* v = outer.of({element, element});
    inner.add(element, 3u);  // the stored copies keep their value
    // getitem hands out a reference to the element inside the outer vector, so this handle is not
    // destroyed here. getitemcopy below gives an independent vector, whose added 10 does not reach
    // the stored element.
    void* first = outer.getitem(v, 0);
    EXPECT_EQ(inner.items(first), (std::vector<unsigned>{1u, 2u}));
    inner.add(first, 9u);  // through the reference: the element inside the outer vector grows
    void* copy = outer.getitemcopy(v, 0);
    inner.add(copy, 10u);
    EXPECT_EQ(inner.items(outer.getitem(v, 0)), (std::vector<unsigned>{1u, 2u, 9u}));
    EXPECT_EQ(inner.take(copy), (std::vector<unsigned>{1u, 2u, 9u, 10u}));
    // An element reference of the same vector, added while the storage moves.
    outer.add(v, outer.getitem(v, 0));
    // Elements are fetched again because adding to the outer vector may move its storage, after
    // which earlier references such as first must not be used.
    EXPECT_EQ(inner.items(outer.getitem(v, 2)), (std::vector<unsigned>{1u, 2u, 9u}));

    outer.add(v, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("std::vector< unsigned int > const & type is null"));
    EXPECT_EQ(outer.copy(nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull,
                      std::string("std::vector< std::vector< unsigned int > > const & type is null"));
    // The refused null element was not appended: two initial elements plus the one added from
    // index 0 make three.
    EXPECT_EQ(outer.size(v), 3u);
    inner.destroy(element);
    outer.destroy(v);

    // The null check comes before the count check.
    EXPECT_EQ(VectorApi<void*>("ArrDoubleArr").repeat(nullptr, -1), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("std::vector< double > const & type is null"));
}
