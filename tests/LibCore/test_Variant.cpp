/*
 * Pins down how a Variant stores one typed value: what each constructor produces, which getter may
 * read it, and how values compare, copy, assign and swap. A getter works for its own type only and
 * raises an assertion for another, with no numeric conversion between types. Arrays hold further
 * Variants, so the equality and copy tests nest them to show that both operations reach the inner
 * elements. Tests with many similar inputs run from tables, and adding a row is enough to cover a
 * new case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "rvkColor.h"
#include "rvkString.h"
#include "rvkVariant.h"
#include "rvkVector3.h"

namespace {

using rvk::String;
using rvk::Variant;
using Vec3d = rvk::Vector3<double>;

TEST(VariantTest, ConstructorsSetTypeAndGettersReturnValue)
{
    const Variant invalid;
    EXPECT_EQ(Variant::INVALID, invalid.type());
    EXPECT_FALSE(invalid.isValid());

    EXPECT_EQ(Variant::INT, Variant(-7).type());
    EXPECT_EQ(-7, Variant(-7).getInt());
    // This value does not fit a 32-bit int, so it shows that unsigned numbers are kept as such.
    EXPECT_EQ(Variant::UINT, Variant(4294967295u).type());
    EXPECT_EQ(4294967295u, Variant(4294967295u).getUInt());
    // Exact comparison is right here: the value comes back in the type it was stored in, so
    // nothing is rounded on the way.
    EXPECT_EQ(Variant::DOUBLE, Variant(1.0 / 3.0).type());
    EXPECT_EQ(1.0 / 3.0, Variant(1.0 / 3.0).getDouble());
    EXPECT_EQ(Variant::FLOAT, Variant(0.1f).type());
    EXPECT_EQ(0.1f, Variant(0.1f).getFloat());
    EXPECT_EQ(Variant::BOOL, Variant(true).type());
    EXPECT_TRUE(Variant(true).getBool());
    EXPECT_FALSE(Variant(false).getBool());
    EXPECT_EQ(Variant::VEC3D, Variant(Vec3d(1, 2, 3)).type());
    EXPECT_EQ(Vec3d(1, -2, 3.5), Variant(Vec3d(1, -2, 3.5)).getVec3d());
    EXPECT_EQ(Variant::COLOR3F, Variant(rvk::Color3f(0.25f, 0.5f, 1.0f)).type());
    EXPECT_EQ(rvk::Color3f(0.25f, 0.5f, 1.0f), Variant(rvk::Color3f(0.25f, 0.5f, 1.0f)).getColor3f());
    EXPECT_EQ(Variant::STRING, Variant(String(u"x")).type());
    EXPECT_EQ(String(u"abc"), Variant(String(u"abc")).getString());
    EXPECT_EQ(String(u"abc"), Variant("abc").getString());

    // An array may mix types, and an invalid element keeps its place instead of being dropped.
    const std::vector<Variant> elements = {Variant(1), Variant("s"), Variant()};
    const Variant array(elements);
    EXPECT_EQ(Variant::ARRAY, array.type());
    const std::vector<Variant> back = array.getArray();
    // ASSERT stops the test on a wrong size, before the indexing below could run past the end.
    ASSERT_EQ(3u, back.size());
    EXPECT_EQ(1, back[0].getInt());
    EXPECT_EQ(String(u"s"), back[1].getString());
    EXPECT_FALSE(back[2].isValid());
}

TEST(VariantTest, StringsKeepEveryUnit)
{
    // Empty, from a null narrow text, and with embedded zero and surrogate units.
    EXPECT_EQ(Variant::STRING, Variant(String()).type());
    EXPECT_TRUE(Variant(String()).getString().isEmpty());
    // A null narrow text still gives a valid STRING that is empty, not an INVALID Variant.
    EXPECT_EQ(Variant::STRING, Variant(static_cast<const char*>(nullptr)).type());
    EXPECT_TRUE(Variant(static_cast<const char*>(nullptr)).getString().isEmpty());

    // The explicit length of 6 is needed because a constructor without it would stop at the
    // embedded zero and keep only the a.
    const std::u16string units(u"a\0b\xD83D\xDE00\xFFFF", 6);
    EXPECT_EQ(units, Variant(String(units)).getString().toStdWString());

    // A wide literal must not quietly turn into a BOOL through the pointer conversion.
    static_assert(!std::is_constructible<Variant, const char16_t*>::value, "wide text needs rvk::String");
    static_assert(std::is_constructible<Variant, const char*>::value, "narrow text is a STRING");

    // Narrow text widens each byte with sign extension.
    EXPECT_EQ(std::u16string(u"\xFFE9"), Variant("\xE9").getString().toStdWString());
}

TEST(VariantTest, GetterOfOtherTypeThrows)
{
    // Each row calls a getter on a Variant of another type and names the condition that must fail.
    // Even INT read as UINT is refused. The texts repeat the getters' own expressions, so renaming
    // the member or an enumerator there means changing them here.
    const struct
    {
        std::function<void()> call;
        const char* condition;
    } cases[] = {
        {[] { Variant(1.0).getInt(); }, "m_type == INT"},
        {[] { Variant(1).getUInt(); }, "m_type == UINT"},
        {[] { Variant(1.0f).getDouble(); }, "m_type == DOUBLE"},
        {[] { Variant(1.0).getFloat(); }, "m_type == FLOAT"},
        {[] { Variant(1).getBool(); }, "m_type == BOOL"},
        {[] { Variant().getVec3d(); }, "m_type == VEC3D"},
        {[] { Variant(Vec3d(0, 0, 0)).getColor3f(); }, "m_type == COLOR3F"},
        {[] { Variant().getString(); }, "m_type == STRING"},
        {[] { Variant("a").getArray(); }, "m_type == ARRAY"},
    };
    for (const auto& c : cases)
    {
        // The line feed at the end makes the match cover the whole condition, so a longer
        // expression that merely begins the same way is not accepted.
        EXPECT_NE(std::string::npos, failureText(c.call).find(std::string("Expression: ") + c.condition + "\n"))
            << c.condition;
    }
}

TEST(VariantTest, EqualityIsExactAndTyped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both type and value must match, with no tolerance: 1.0 + 1e-15 is a different double. Plain
    // numeric rules still apply inside a type, so 0.0 equals -0.0 and NaN equals nothing. The last
    // row differs only in the type of a doubly nested element, 1 against 1u.
    const struct
    {
        Variant a;
        Variant b;
        bool equal;
    } cases[] = {
        {Variant(), Variant(), true},
        {Variant(5), Variant(5), true},
        {Variant(5), Variant(5u), false},
        {Variant(1.0), Variant(1.0f), false},
        {Variant(1.0), Variant(1.0 + 1e-15), false},
        {Variant(0.0), Variant(-0.0), true},
        {Variant(nan), Variant(nan), false},
        {Variant(true), Variant(true), true},
        {Variant(true), Variant(false), false},
        {Variant(Vec3d(1, 2, 3)), Variant(Vec3d(1, 2, 3)), true},
        {Variant(Vec3d(1, 2, 3)), Variant(Vec3d(0, 2, 3)), false},
        {Variant(Vec3d(1, 2, 3)), Variant(Vec3d(1, 0, 3)), false},
        {Variant(Vec3d(1, 2, 3)), Variant(Vec3d(1, 2, 0)), false},
        {Variant(rvk::Color3f(1, 0, 0)), Variant(rvk::Color3f(1, 0, 0)), true},
        {Variant(rvk::Color3f(1, 0, 0)), Variant(rvk::Color3f(1, 0, 0.5f)), false},
        {Variant(String()), Variant(String()), true},
        {Variant(String()), Variant(), false},
        {Variant("a"), Variant("A"), false},
        {Variant("ab"), Variant("a"), false},
        {Variant(std::vector<Variant>()), Variant(std::vector<Variant>()), true},
        {Variant(std::vector<Variant>()), Variant(), false},
        {Variant(std::vector<Variant>{1}), Variant(std::vector<Variant>{1, 2}), false},
        {Variant(std::vector<Variant>{1, 2}), Variant(std::vector<Variant>{2, 1}), false},
        {Variant(std::vector<Variant>{1, 2}), Variant(std::vector<Variant>{1, 2}), true},
        {Variant(std::vector<Variant>{Variant(std::vector<Variant>{1})}),
         Variant(std::vector<Variant>{Variant(std::vector<Variant>{1u})}), false},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        EXPECT_EQ(cases[i].equal, cases[i].a == cases[i].b) << "case " << i;
        // Swapping the sides checks symmetry, so for arrays of unequal length the shorter one
        // stands on the left once and on the right once.
        EXPECT_EQ(cases[i].equal, cases[i].b == cases[i].a) << "case " << i;
    }

    // A NaN differs even from its own copy.
    const Variant n(nan);
    const Variant nCopy(n);
    EXPECT_FALSE(n == nCopy);
    // A shortcut in operator== that returned true for the same object would break this rule.
    EXPECT_FALSE(n == n);
}

TEST(VariantTest, CopiesAreDeep)
{
    const Variant inner(std::vector<Variant>{Variant("deep"), Variant(Vec3d(1, 2, 3))});
    Variant outer(std::vector<Variant>{Variant(1), inner, Variant()});
    const Variant copy(outer);
    EXPECT_TRUE(copy == outer);

    // Replacing the original leaves the copy unchanged.
    outer = Variant(std::vector<Variant>{Variant(1), Variant(2)});
    EXPECT_FALSE(copy == outer);
    // The copy still has its three elements although outer now has two, and the string two levels
    // down can still be read, so no level was shared with the original.
    EXPECT_EQ(3u, copy.getArray().size());
    EXPECT_EQ(String(u"deep"), copy.getArray()[1].getArray()[0].getString());
}

TEST(VariantTest, AssignmentAndSwap)
{
    Variant array(std::vector<Variant>{Variant(1), Variant(std::vector<Variant>{Variant("x")})});
    const Variant original(array);
    // Through the alias, source and destination are one object. An assignment that released the
    // old array before reading the source would lose the elements, and the separate copy in
    // original would reveal it.
    Variant& self = array;
    array = self;
    EXPECT_TRUE(array == original);

    // Nothing of the array is left behind under a string.
    array = Variant("s");
    EXPECT_EQ(Variant::STRING, array.type());
    EXPECT_EQ(String(u"s"), array.getString());
    EXPECT_TRUE(array == Variant("s"));

    Variant a(7);
    Variant b(String(u"seven"));
    // The two hold different types, so swap has to exchange the type together with the value.
    a.swap(b);
    EXPECT_EQ(String(u"seven"), a.getString());
    EXPECT_EQ(7, b.getInt());
}

TEST(VariantTest, TypeNames)
{
    // The position in this table is the numeric code of the type, from 0 for INVALID to 9 for
    // ARRAY. A new enumerator in the middle would shift the names after it.
    const char* const names[] = {"Invalid", "Int", "Uint", "Double", "Float", "Bool", "Vec3d", "Color3f", "String", "Array"};
    for (int code = 0; code <= 9; ++code)
    {
        EXPECT_EQ(String(names[code]), Variant::typeName(code)) << code;
    }
    // Codes just outside the range on either side give a fallback text instead of reading beyond
    // the known names.
    EXPECT_EQ(String("Unhandled enum"), Variant::typeName(10));
    EXPECT_EQ(String("Unhandled enum"), Variant::typeName(-1));
    EXPECT_EQ(String("Invalid"), Variant::typeName(Variant().type()));
}

}  // namespace
