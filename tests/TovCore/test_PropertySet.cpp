/*
 * Tests property sets, collections of them, and their conversion to and from the framework's own
 * types. A set maps unique, ordered keys to typed values under a class type, while a collection
 * holds references to shared sets in the order they were added. The conversions build new objects
 * on the other side, so the tests compare contents and reference counts and check that copies are
 * independent. Invalid values and empty collection entries get separate attention because they
 * resemble missing ones.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "rvkColor.h"
#include "rvkPropertySet.h"
#include "rvkVariant.h"
#include "rvkVector3.h"
#include "tovPropertyConvert.h"
#include "tovPropertySet.h"
#include "tovStr.h"
#include "tovVariant.h"

namespace {

using tov::PropertyConvert;
using tov::PropertySet;
using tov::PropertySetCollection;
using tov::PtrRef;
using tov::Str;
using tov::Variant;

// Turns the keys into plain UTF-16 strings, so that order and content can be compared with a
// literal list.
std::vector<std::u16string> units(const std::vector<Str>& keys)
{
    std::vector<std::u16string> result;
    for (const Str& key : keys) result.push_back(key.toStdWString());
    return result;
}

// The capture lasts only for the call and keeps the expected assertion output off the real
// console.
std::string failureText(const std::function<void()>& f)
{
    ConsoleCapture quiet;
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

TEST(PropertySet, KeysAreUniqueAndOrderedByUnits)
{
    PropertySet set("View");
    // Order follows UTF-16 units, not code points: U+1F600 is stored as D83D DE00, and D83D is
    // below E000, so it sorts before U+E000. The empty key is allowed and comes first.
    for (const char16_t* key : {u"B", u"a", u"A", u"", u"AB", u"\uE000", u"\U0001F600"}) set.setValue(Str(key), Variant(1));
    // Setting an existing key replaces its value, so there are 7 entries and not 8.
    set.setValue("a", Variant(2));

    EXPECT_EQ(units(set.allKeys()),
              (std::vector<std::u16string>{u"", u"A", u"AB", u"B", u"a", u"\U0001F600", u"\uE000"}));
    const std::vector<Variant> values = set.allValues();
    ASSERT_EQ(values.size(), 7u);
    EXPECT_EQ(values[4], Variant(2)) << "values pair with keys by index";
    EXPECT_EQ(set.value("a"), Variant(2));
    EXPECT_EQ(set.classType(), Str("View"));
}

TEST(PropertySet, InvalidValueIsStoredButReadsLikeAnAbsentKey)
{
    PropertySet set("");
    set.setValue("k", Variant());
    EXPECT_EQ(set.value("k").type(), Variant::INVALID);
    // Reading cannot tell a stored invalid value from a missing key; only the key list shows the
    // difference.
    EXPECT_EQ(set.value("absent").type(), Variant::INVALID);
    EXPECT_EQ(units(set.allKeys()), std::vector<std::u16string>{u"k"});
}

TEST(PropertySet, EqualityCopyAndAssignment)
{
    PropertySet first("t");
    first.setValue("x", Variant(1));
    first.setValue("y", Variant("s"));
    PropertySet second("t");
    second.setValue("y", Variant("s"));
    second.setValue("x", Variant(1));
    EXPECT_TRUE(first == second) << "insertion order plays no part";

    PropertySet otherType("T");
    // Assignment takes over the class type as well as the values, so "T" becomes "t".
    otherType = first;
    EXPECT_EQ(otherType, first);
    EXPECT_EQ(otherType.classType(), Str("t"));
    PropertySet upper("T");
    upper.setValue("x", Variant(1));
    upper.setValue("y", Variant("s"));
    // The values are the same, but the class type takes part in equality and is case-sensitive.
    EXPECT_NE(upper, first);

    PropertySet copy(first);
    EXPECT_EQ(copy.refCount(), 0);
    // The value type counts too: unsigned 1 does not equal int 1. The change must not reach the
    // set that was copied.
    copy.setValue("x", Variant(1u));
    EXPECT_NE(copy, first);
    EXPECT_EQ(first.value("x"), Variant(1));

    // Self-assignment must not clear the entries before reading them.
    first = first;
    EXPECT_EQ(first, second);
}

TEST(PropertyConvert, FrameworkSetRoundTripsWithNestedArrays)
{
    // An invalid element beside an array within the array makes the conversion recurse and keep
    // each position.
    const std::vector<rvk::Variant> inner = {rvk::Variant(), rvk::Variant(std::vector<rvk::Variant>{rvk::Variant(3.5f)})};
    rvk::ref<rvk::PropertySet> source = new rvk::PropertySet(rvk::String("Case"));
    source->setValue("i", rvk::Variant(-1));
    // As a 32-bit int this value would read as -1, the same as "i", so a mix-up of the two types
    // would show.
    source->setValue("u", rvk::Variant(4294967295u));
    // One third has no exact binary form, so a detour through float would change it and break the
    // equality below.
    source->setValue("d", rvk::Variant(1.0 / 3.0));
    source->setValue("f", rvk::Variant(0.1f));
    source->setValue("b", rvk::Variant(false));
    source->setValue("v", rvk::Variant(rvk::Vector3<double>(1, 2, 3)));
    // Red is 2.0 on purpose. The public colour's three-float constructor refuses components above
    // 1.0, but converting a framework colour must carry the value unchanged.
    source->setValue("c", rvk::Variant(rvk::Color3f(2.0f, 0.5f, 0.0f)));
    source->setValue("s", rvk::Variant(rvk::String(u"\u0436 x")));
    source->setValue("a", rvk::Variant(inner));
    source->setValue("n", rvk::Variant());

    PtrRef<PropertySet> publicSet = PropertyConvert::fromRvkPropertySet(*source);
    // The one reference belongs to the returned holder.
    EXPECT_EQ(publicSet->refCount(), 1);
    EXPECT_EQ(publicSet->classType(), Str("Case"));
    EXPECT_EQ(publicSet->value("c").getColor3f().r(), 2.0f);
    EXPECT_EQ(publicSet->value("n").type(), Variant::INVALID);
    const std::vector<Variant> array = publicSet->value("a").getArray();
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0].type(), Variant::INVALID);
    EXPECT_EQ(array[1].getArray()[0], Variant(3.5f));

    rvk::ref<rvk::PropertySet> back = PropertyConvert::toRvkPropertySet(*publicSet.get());
    EXPECT_EQ(back->refCount(), 1);
    EXPECT_TRUE(*back == *source);
    EXPECT_EQ(back->allKeys(), source->allKeys());

    // Braces are needed: with parentheses the line would declare a function instead of an object.
    const rvk::PropertySet empty{rvk::String()};
    // The temporary holder lives until the end of the full expression, so the set it owns is still
    // there during the conversion back.
    rvk::ref<rvk::PropertySet> emptyBack = PropertyConvert::toRvkPropertySet(*PropertyConvert::fromRvkPropertySet(empty).get());
    EXPECT_TRUE(*emptyBack == empty);
    EXPECT_TRUE(emptyBack->isEmpty());
}

TEST(PropertyConvert, InvalidVariantsStayInvalidBothWays)
{
    EXPECT_EQ(PropertyConvert::fromRvkVariant(rvk::Variant()).type(), Variant::INVALID);
    EXPECT_EQ(PropertyConvert::toRvkVariant(Variant()).type(), rvk::Variant::INVALID);

    const std::vector<Variant> withHole = {Variant(1), Variant(), Variant("z")};
    // The invalid element must keep its place; dropping it would shift "z" to index 1.
    const std::vector<rvk::Variant> converted = PropertyConvert::toRvkVariantArray(withHole);
    ASSERT_EQ(converted.size(), 3u);
    EXPECT_EQ(converted[1].type(), rvk::Variant::INVALID);
    EXPECT_EQ(PropertyConvert::fromRvkVariantArray(converted), withHole);
}

// Starts with the entries view, light, view. The repeated set lets tests distinguish an entry from
// the object it refers to.
class Collection : public ::testing::Test
{
protected:
    Collection() : view(new PropertySet("View")), light(new PropertySet("Light"))
    {
        view->setValue("zoom", Variant(2.0));
        collection.addPropertySet(view.get());
        collection.addPropertySet(light.get());
        collection.addPropertySet(view.get());
    }

    PtrRef<PropertySet> view;
    PtrRef<PropertySet> light;
    PropertySetCollection collection;
};

TEST_F(Collection, LookupsByIndexAndType)
{
    EXPECT_EQ(collection.count(), 3u);
    // One reference is the fixture's holder and two come from the two entries.
    EXPECT_EQ(view->refCount(), 3) << "each entry holds a reference";
    EXPECT_EQ(collection.propertySet(1), light.get());

    EXPECT_EQ(collection.countOfType("View"), 2u);
    EXPECT_EQ(collection.countOfType("view"), 0u);
    // The index counts matching entries only: "View" number 1 is entry 2 of the collection. Asking
    // past the last match gives null instead of failing.
    EXPECT_EQ(collection.propertySetOfType("View", 1), view.get());
    EXPECT_EQ(collection.propertySetOfType("View", 2), nullptr);
    EXPECT_EQ(collection.propertySetOfType("Other", 0), nullptr);

    // The const reference selects the const overloads of the lookups.
    const PropertySetCollection& constCollection = collection;
    EXPECT_EQ(constCollection.propertySetOfType("Light", 0), light.get());
    EXPECT_EQ(constCollection.propertySet(0), view.get());

    // Shared, not copied: a later change shows through the collection.
    view->setValue("zoom", Variant(3.0));
    EXPECT_EQ(collection.propertySet(2)->value("zoom"), Variant(3.0));
}

TEST_F(Collection, IndexBeyondCountFailsTheAssertion)
{
    const PropertySetCollection& constCollection = collection;
    EXPECT_NE(failureText([&] { collection.propertySet(3); }).find("Expression: index < m_propertySets.size()"), std::string::npos);
    // The largest size_t guards against a check written as index + 1 <= size, where the sum would
    // wrap to 0 and pass.
    EXPECT_NE(failureText([&] { constCollection.propertySet(static_cast<size_t>(-1)); }).find("Expression: index < m_propertySets.size()"),
              std::string::npos);
}

TEST_F(Collection, CopiesShareNoSet)
{
    PropertySetCollection copy(collection);
    ASSERT_EQ(copy.count(), 3u);
    EXPECT_NE(copy.propertySet(0), view.get());
    EXPECT_NE(copy.propertySet(0), copy.propertySet(2)) << "a set standing twice becomes two copies";
    EXPECT_EQ(*copy.propertySet(0), *view.get());
    EXPECT_EQ(copy.propertySet(1)->classType(), Str("Light"));
    // The count is unchanged because the copy refers to sets of its own.
    EXPECT_EQ(view->refCount(), 3);

    copy.propertySet(0)->setValue("zoom", Variant(9.0));
    EXPECT_EQ(view->value("zoom"), Variant(2.0));

    PropertySetCollection assigned;
    // This entry must vanish on assignment; appending would give 4 entries instead of 3.
    assigned.addPropertySet(new PropertySet("Old"));
    assigned = collection;
    EXPECT_EQ(assigned.count(), 3u);
    EXPECT_EQ(assigned.countOfType("Old"), 0u);
    EXPECT_NE(assigned.propertySet(1), light.get());

    // Self-assignment keeps the very same sets. Replacing them with copies would change the
    // pointer and lower the count of view.
    collection = collection;
    EXPECT_EQ(collection.count(), 3u);
    EXPECT_EQ(collection.propertySet(0), view.get());
    EXPECT_EQ(view->refCount(), 3);
}

TEST_F(Collection, EmptyEntriesArePassedOverAndKeptInCopies)
{
    // The entries are now view, light, view, null, view. "View" number 2 is therefore entry 4,
    // found by stepping over the null one.
    collection.addPropertySet(nullptr);
    collection.addPropertySet(view.get());

    EXPECT_EQ(collection.count(), 5u);
    EXPECT_EQ(collection.propertySet(3), nullptr);
    EXPECT_EQ(collection.countOfType("View"), 3u);
    // A null entry must not be taken for a set whose class type is empty.
    EXPECT_EQ(collection.countOfType(""), 0u);
    EXPECT_EQ(collection.propertySetOfType("View", 2), view.get());

    const PropertySetCollection copy(collection);
    ASSERT_EQ(copy.count(), 5u);
    EXPECT_EQ(copy.propertySet(3), nullptr);
    EXPECT_NE(copy.propertySet(4), nullptr);

    // The framework collection has no empty entries, so the conversion refuses one.
    EXPECT_NE(failureText([&] { PropertyConvert::toRvkPropertySetCollection(collection); }).find("Expression: gcPropSet\n"),
              std::string::npos);
}

TEST_F(Collection, ConvertsToANewFrameworkCollection)
{
    rvk::ref<rvk::PropertySetCollection> converted = PropertyConvert::toRvkPropertySetCollection(collection);
    EXPECT_EQ(converted->refCount(), 1);
    ASSERT_EQ(converted->count(), 3u);
    EXPECT_EQ(converted->propertySet(1)->classType(), rvk::String("Light"));
    EXPECT_EQ(converted->propertySet(2)->value("zoom"), rvk::Variant(2.0));
    // Each entry is converted separately, so the set that stands twice becomes two framework sets.
    EXPECT_NE(converted->propertySet(0), converted->propertySet(2));
    EXPECT_EQ(converted->countOfType("View"), 2u);

    const PropertySetCollection emptyCollection;
    EXPECT_EQ(PropertyConvert::toRvkPropertySetCollection(emptyCollection)->count(), 0u);
}

}  // namespace
