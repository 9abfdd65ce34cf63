/*
 * Exercises the value holder tov::Variant through its public calls: construction and reading back,
 * comparison, nested arrays, copying, assignment, and reads that ask for the wrong type. A wrong
 * read is run through failureText, which turns the thrown std::logic_error into text to search,
 * while a ConsoleCapture alive in the same scope collects what the assertion logs. The tests share
 * one piece of state, the throw mode of tov::AssertManager, so the test that switches it sets it
 * back to false before it goes on.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <tuple>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "tovAssertManager.h"
#include "tovColors.h"
#include "tovStr.h"
#include "tovVariant.h"
#include "tovVectors.h"

namespace {

using tov::Color3f;
using tov::Str;
using tov::Variant;
using tov::Vec3d;

// Runs the call and returns the message of the std::logic_error it throws. A call that returns
// normally yields the marker text, so a search for an expected message fails with something
// readable. Exceptions of other types pass through to gtest.
std::string failureText(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const std::logic_error& e)
    {
        return e.what();
    }
    return "<no exception>";
}

TEST(Variant, EachConstructorGivesItsTypeAndValueBack)
{
    Color3f outOfRange;
    outOfRange.r() = 2.0f;  // the variant keeps what the unchecked accessor wrote

    const Variant invalid;
    EXPECT_EQ(invalid.type(), Variant::INVALID);
    EXPECT_FALSE(invalid.isValid());
    EXPECT_EQ(invalid, Variant());

    // UINT_MAX does not fit an int and 0.1 differs between float and double, so a value that took
    // a detour through a narrower type would not compare equal below.
    const Variant i(-7), u(UINT_MAX), d(0.1), f(0.25f), b(true), v(Vec3d(1, 2.5, -3)), c(outOfRange);
    const Variant s(Str(u"\u20ac x")), n("narrow"), a(std::vector<Variant>{Variant(1)});

    // The codes are shared with the framework variant and the case property definitions.
    const std::vector<std::tuple<const Variant*, Variant::Type, int>> types = {
        {&i, Variant::INT, 1},     {&u, Variant::UINT, 2},  {&d, Variant::DOUBLE, 3}, {&f, Variant::FLOAT, 4},
        {&b, Variant::BOOL, 5},    {&v, Variant::VEC3D, 6}, {&c, Variant::COLOR3F, 7}, {&s, Variant::STRING, 8},
        {&n, Variant::STRING, 8},  {&a, Variant::ARRAY, 9}};
    for (const auto& [variant, type, code] : types)
    {
        EXPECT_EQ(variant->type(), type) << code;
        EXPECT_EQ(static_cast<int>(variant->type()), code);
        EXPECT_TRUE(variant->isValid()) << code;
    }

    EXPECT_EQ(i.getInt(), -7);
    EXPECT_EQ(u.getUInt(), UINT_MAX);
    EXPECT_EQ(d.getDouble(), 0.1);
    EXPECT_EQ(f.getFloat(), 0.25f);
    EXPECT_TRUE(b.getBool());
    EXPECT_EQ(v.getVec3d(), Vec3d(1, 2.5, -3));
    EXPECT_EQ(c.getColor3f().r(), 2.0f);
    EXPECT_EQ(s.getString(), Str(u"\u20ac x"));
    EXPECT_EQ(n.getString(), Str("narrow"));
    // Asserted rather than expected, because the next line reads element 0.
    ASSERT_EQ(a.getArray().size(), 1u);
    EXPECT_EQ(a.getArray()[0].getInt(), 1);
}

TEST(Variant, EmptyAndNullTextsAreEmptyStrings)
{
    const Variant fromEmptyStr{Str()};
    const Variant fromEmptyText("");
    // The cast selects the const char* constructor for the null pointer.
    const Variant fromNull(static_cast<const char*>(nullptr));
    for (const Variant* v : {&fromEmptyStr, &fromEmptyText, &fromNull})
    {
        EXPECT_EQ(v->type(), Variant::STRING);
        EXPECT_TRUE(v->isValid());
        EXPECT_EQ(v->getString(), Str());
    }

    // Narrow text is widened byte by byte with sign extension.
    EXPECT_EQ(Variant("\xE9").getString().c_str()[0], u'\xFFE9');
}

TEST(Variant, EqualityIsExactAndTyped)
{
    // The numbers are equal in both lines and the types are not, so the type has to take part in
    // the comparison.
    EXPECT_NE(Variant(1), Variant(1u));
    EXPECT_NE(Variant(1.0), Variant(1.0f));
    EXPECT_EQ(Variant(Str("a")), Variant("a"));

    const Variant nan(std::numeric_limits<double>::quiet_NaN());
    const Variant nanCopy(nan);
    // NaN is unequal to itself, and a copied variant keeps that. Both operators are called, since
    // one need not be written in terms of the other.
    EXPECT_NE(nan, nanCopy);
    EXPECT_FALSE(nan == nanCopy);
}

TEST(Variant, ArraysNestAndCopyDeeply)
{
    const std::vector<Variant> strings = {Variant("x"), Variant(Str("y"))};
    const Variant array(std::vector<Variant>{Variant(), Variant(std::vector<Variant>()), Variant(strings)});

    const std::vector<Variant> back = array.getArray();
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].type(), Variant::INVALID);
    EXPECT_EQ(back[1].type(), Variant::ARRAY);
    EXPECT_TRUE(back[1].getArray().empty());
    ASSERT_EQ(back[2].type(), Variant::ARRAY);
    ASSERT_EQ(back[2].getArray().size(), 2u);
    EXPECT_EQ(back[2].getArray()[1].getString(), Str("y"));

    // The source lives on the heap so that it can be deleted while the copy is still in use. A
    // copy that shared the array's storage would then read freed memory.
    Variant* source = new Variant(array);
    const Variant copy(*source);
    EXPECT_EQ(copy, *source);
    delete source;
    EXPECT_EQ(copy, array);
    // Differs from the copy only in the innermost array, one string instead of two, so equality
    // has to descend through both levels.
    EXPECT_NE(copy, Variant(std::vector<Variant>{Variant(), Variant(std::vector<Variant>()), Variant(std::vector<Variant>{Variant("x")})}));
}

TEST(Variant, AssignmentReplacesTypeAndValue)
{
    Variant v(5);
    // Self-assignment must not release the old value before it has been copied.
    v = v;
    EXPECT_EQ(v.getInt(), 5);

    v = Variant(Str("text"));
    EXPECT_EQ(v.type(), Variant::STRING);
    EXPECT_EQ(v.getString(), Str("text"));

    const Variant other(2.5);
    v = other;
    EXPECT_EQ(v, other);
}

TEST(Variant, WrongTypeReadFailsTheFrameworkAssertionInEitherMode)
{
    const Variant v(1u);
    for (bool paramAssertThrows : {false, true})
    {
        // In both modes the read has to throw and log the same expression.
        tov::AssertManager::setParamAssertThrowsException(paramAssertThrows);
        ConsoleCapture console;
        const std::string text = failureText([&] { v.getInt(); });
        tov::AssertManager::setParamAssertThrowsException(false);

        EXPECT_NE(text.find("\n\nExpression: type() == INT\n\nFile: "), std::string::npos) << text;
        EXPECT_NE(console.text().find("ERROR: ASSERT:  (type() == INT)"), std::string::npos) << console.text();
    }

    // The variant stays usable after the failed read.
    EXPECT_EQ(v.getUInt(), 1u);

    ConsoleCapture quiet;
    const std::vector<std::pair<std::function<void()>, const char*>> reads = {
        {[] { Variant(1).getUInt(); }, "type() == UINT"},        {[] { Variant(1).getDouble(); }, "type() == DOUBLE"},
        {[] { Variant(1).getFloat(); }, "type() == FLOAT"},      {[] { Variant(1).getBool(); }, "type() == BOOL"},
        {[] { Variant(1).getVec3d(); }, "type() == VEC3D"},      {[] { Variant(1).getColor3f(); }, "type() == COLOR3F"},
        {[] { Variant(1).getString(); }, "type() == STRING"},    {[] { Variant().getArray(); }, "type() == ARRAY"}};
    for (const auto& read : reads)
    {
        const std::string text = failureText(read.first);
        // The newline pins the end of the expression, so a longer condition that merely starts the
        // same way does not match.
        EXPECT_NE(text.find(std::string("Expression: ") + read.second + "\n"), std::string::npos) << text;
    }
}

}  // namespace
