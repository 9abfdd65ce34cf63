// The checked vector operations over plain, packed and owning element types.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tovStr.h"
#include "tovVectorProxy.h"

using tovbind::VectorProxy;

namespace {

// The tests call the static VectorProxy operations directly on std::vector objects, so a refused
// call shows up as a C++ exception, which thrown turns into text for comparison. They cover the
// order of the argument checks, the boundary positions, sources that lie inside the vector being
// changed, and searches by element equality. Int vectors serve for most checks, strings for
// elements that own memory, and bool for packed storage.
typedef VectorProxy<int> Ints;

// What a call threw: "" for nothing, else "out_of_range:<text>" or "invalid_argument:<text>".
std::string thrown(const std::function<void()>& call)
{
    try {
        // Any other exception type passes through and fails the calling test instead of being
        // reported as text.
        call();
    } catch (const std::out_of_range& e) {
        return std::string("out_of_range:") + e.what();
    } catch (const std::invalid_argument& e) {
        return std::string("invalid_argument:") + e.what();
    }
    return "";
}

}  // namespace

TEST(VectorProxy, ChecksRunInOrderAndLeaveTheVectorUnchanged)
{
    const std::vector<int> start{0, 1, 2, 3, 4};
    std::vector<int> v = start;
    const std::vector<int> two{7, 8};
    // Adding anything positive to this value overflows an int, so a range check that simply summed
    // index and count could wrongly accept the range.
    const int max = std::numeric_limits<int>::max();
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* expected;
    };
    // The expected texts fix the order: a negative index is reported first, then a negative count,
    // then a range past the end. So GetRange(6, -1) names the count although 6 is already beyond
    // size 5. SetRange at 4 with two elements would end at 6 and is refused under index.
    const Case cases[] = {
        {"capacity -1", [] { Ints::newWithCapacity(-1); }, "out_of_range:capacity"},
        {"getitem at size", [&] { Ints::getitem(v, 5); }, "out_of_range:index"},
        {"getitemcopy -1", [&] { Ints::getitemcopy(v, -1); }, "out_of_range:index"},
        {"setitem at size", [&] { Ints::setitem(v, 5, 9); }, "out_of_range:index"},
        {"RemoveAt at size", [&] { Ints::RemoveAt(v, 5); }, "out_of_range:index"},
        {"Insert past size", [&] { Ints::Insert(v, 6, 9); }, "out_of_range:index"},
        {"InsertRange -1", [&] { Ints::InsertRange(v, -1, two); }, "out_of_range:index"},
        {"GetRange -1,-1", [&] { Ints::GetRange(v, -1, -1); }, "out_of_range:index"},
        {"GetRange past end, -1", [&] { Ints::GetRange(v, 6, -1); }, "out_of_range:count"},
        {"GetRange past end, 0", [&] { Ints::GetRange(v, 6, 0); }, "invalid_argument:invalid range"},
        {"GetRange 1,max", [&] { Ints::GetRange(v, 1, max); }, "invalid_argument:invalid range"},
        {"RemoveRange max,max", [&] { Ints::RemoveRange(v, max, max); }, "invalid_argument:invalid range"},
        {"RemoveRange 1,size", [&] { Ints::RemoveRange(v, 1, 5); }, "invalid_argument:invalid range"},
        {"Reverse 0,-1", [&] { Ints::Reverse(v, 0, -1); }, "out_of_range:count"},
        {"Repeat -1", [] { Ints::Repeat(1, -1); }, "out_of_range:count"},
        {"SetRange -1", [&] { Ints::SetRange(v, -1, two); }, "out_of_range:index"},
        {"SetRange one too far", [&] { Ints::SetRange(v, 4, two); }, "out_of_range:index"},
        {"SetRange self at 1", [&] { Ints::SetRange(v, 1, v); }, "out_of_range:index"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thrown(c.call), c.expected) << c.what;
        // The cases share v by reference, so a change made by one refused call would also distort
        // those after it.
        EXPECT_EQ(v, start) << c.what;
    }
}

TEST(VectorProxy, RangesAtTheEdges)
{
    std::vector<int> v{0, 1, 2, 3, 4};
    EXPECT_TRUE(Ints::GetRange(v, 5, 0).empty());
    EXPECT_EQ(Ints::GetRange(v, 1, 3), (std::vector<int>{1, 2, 3}));
    // The loop includes 5, the size itself: an empty range may start at the end, where no element
    // exists.
    for (int i = 0; i <= 5; ++i) {
        Ints::RemoveRange(v, i, 0);
        Ints::Reverse(v, i, 0);
    }
    // Positions 1 to 3 are reversed, turning 1, 2, 3 into 3, 2, 1 while both ends stay.
    Ints::Reverse(v, 1, 3);
    EXPECT_EQ(v, (std::vector<int>{0, 3, 2, 1, 4}));
    // An empty source fits even at the end, and two elements at 3 reach exactly 5, the last end
    // allowed.
    Ints::SetRange(v, 5, {});
    Ints::SetRange(v, 3, {7, 8});
    EXPECT_EQ(v, (std::vector<int>{0, 3, 2, 7, 8}));
    Ints::SetRange(v, 0, v);
    EXPECT_EQ(v, (std::vector<int>{0, 3, 2, 7, 8}));
    // Insert accepts an index equal to the size and appends there, whereas setitem refuses it.
    Ints::Insert(v, 5, 9);
    Ints::InsertRange(v, 0, {5, 6});
    EXPECT_EQ(v, (std::vector<int>{5, 6, 0, 3, 2, 7, 8, 9}));
    Ints::RemoveRange(v, 0, 8);
    EXPECT_TRUE(v.empty());
    Ints::Reverse(v);
    EXPECT_GE(Ints::newWithCapacity(10).capacity(), 10u);
    EXPECT_EQ(Ints::Repeat(3, 2), (std::vector<int>{3, 3}));
}

TEST(VectorProxy, TheVectorAsItsOwnSourceInsertsItsFormerElements)
{
    std::vector<tov::Str> v{tov::Str("a"), tov::Str("b")};
    // With spare room gone, the append has to reallocate while its source is the same vector. The
    // steps give a, b, a, b and then that whole sequence again after the first a.
    v.shrink_to_fit();
    VectorProxy<tov::Str>::AddRange(v, v);
    VectorProxy<tov::Str>::InsertRange(v, 1, v);
    const std::vector<tov::Str> expected{"a", "a", "b", "a", "b", "b", "a", "b"};
    EXPECT_EQ(v, expected);
}

TEST(VectorProxy, AnElementOfTheVectorItselfSurvivesReallocation)
{
    std::vector<tov::Str> v{tov::Str("first"), tov::Str("second")};
    v.shrink_to_fit();
    VectorProxy<tov::Str>::Add(v, v[0]);
    // The append may have left spare room, so it is dropped again to make the insert reallocate as
    // well. Its source v[1] is "second", which must be read before the elements shift. The last
    // call then assigns position 2 to itself.
    v.shrink_to_fit();
    VectorProxy<tov::Str>::Insert(v, 0, v[1]);
    VectorProxy<tov::Str>::setitem(v, 2, v[2]);
    const std::vector<tov::Str> expected{"second", "first", "second", "first"};
    EXPECT_EQ(v, expected);
}

TEST(VectorProxy, SearchesUseTheElementEquality)
{
    std::vector<int> v{5, 7, 5};
    EXPECT_EQ(Ints::IndexOf(v, 5), 0);
    EXPECT_EQ(Ints::LastIndexOf(v, 5), 2);
    EXPECT_EQ(Ints::IndexOf(v, 6), -1);
    // Only the first match goes: 5, 7, 5 becomes 7, 5.
    EXPECT_TRUE(Ints::Remove(v, 5));
    EXPECT_EQ(v, (std::vector<int>{7, 5}));
    EXPECT_FALSE(Ints::Remove(v, 6));
    EXPECT_EQ(Ints::LastIndexOf({}, 5), -1);

    // NaN is unequal to itself, so it is not found even though it is stored, while -0.0 equals 0.0
    // and matches at position 1.
    std::vector<double> d{std::nan(""), 0.0};
    EXPECT_FALSE(VectorProxy<double>::Contains(d, std::nan("")));
    EXPECT_EQ(VectorProxy<double>::IndexOf(d, -0.0), 1);

    std::vector<bool> b{false, true};
    EXPECT_EQ(VectorProxy<bool>::getitem(b, 1), true);
    EXPECT_EQ(VectorProxy<bool>::LastIndexOf(b, false), 0);
    // For a packed vector b[1] is a proxy object referring to a bit, not a bool, and its value
    // must survive the append.
    VectorProxy<bool>::Add(b, b[1]);
    EXPECT_EQ(b, (std::vector<bool>{false, true, true}));
}
