/*
 * Checks a sorted key/value set and a collection that holds such sets by reference count. The set
 * tests fill a set through setValue and read it back through the matching allKeys and allValues
 * lists, which shows order, replacement and equality from outside. The collection tests share a
 * fixture that adds one set twice, so pointer identity and reference counts tell sharing from
 * copying. Calls that must fail are passed as lambdas to failureText, and the returned text is
 * searched for the violated condition or message.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "rvkPropertySet.h"

namespace {

using rvk::PropertySet;
using rvk::PropertySetCollection;
using rvk::String;
using rvk::Variant;

// Turns keys into standard UTF-16 strings so that a whole key order can be compared with a literal
// list in one check.
std::vector<std::u16string> unitsOf(const std::vector<String>& keys)
{
    std::vector<std::u16string> units;
    for (const String& key : keys) units.push_back(key.toStdWString());
    return units;
}

TEST(PropertySetTest, NewSetIsEmpty)
{
    PropertySet set(String(u"View"));
    EXPECT_TRUE(set.isEmpty());
    EXPECT_TRUE(set.allKeys().empty());
    EXPECT_TRUE(set.allValues().empty());
    EXPECT_FALSE(set.value(String(u"any")).isValid());
    // The empty string is a legal key, as the next test shows, so this is false because nothing
    // was stored and not because the key is refused.
    EXPECT_FALSE(set.contains(String()));
    EXPECT_EQ(String(u"View"), set.classType());
}

TEST(PropertySetTest, KeysSortByUnitsAndPairWithValues)
{
    PropertySet set(String(u"c"));
    // The array index becomes the stored value, so a value tells which insertion it came from: the
    // sorted keys "", A, AB, B, a must carry 3, 2, 4, 0, 1.
    const char16_t* const keys[] = {u"B", u"a", u"A", u"", u"AB"};
    for (int i = 0; i < 5; ++i)
    {
        set.setValue(String(keys[i]), Variant(i));
    }

    EXPECT_EQ(std::vector<std::u16string>({u"", u"A", u"AB", u"B", u"a"}), unitsOf(set.allKeys()));
    const std::vector<Variant> values = set.allValues();
    // Stops the test on a wrong size, since the element reads below would run past the end.
    ASSERT_EQ(5u, values.size());
    EXPECT_EQ(3, values[0].getInt());
    EXPECT_EQ(2, values[1].getInt());
    EXPECT_EQ(4, values[2].getInt());
    EXPECT_EQ(0, values[3].getInt());
    EXPECT_EQ(1, values[4].getInt());
}

TEST(PropertySetTest, SurrogatesSortBeforePrivateUseUnits)
{
    // U+1F600 is D83D DE00; U+E000 must sort after it, unlike by code point.
    PropertySet set(String(u"c"));
    set.setValue(String(u"\xE000"), Variant(1));
    set.setValue(String(u"\xD83D\xDE00"), Variant(2));
    set.setValue(String(u"\xFFFF"), Variant(3));
    set.setValue(String(u"z"), Variant(4));

    // The first units compare as 007A, D83D, E000, FFFF. By code point the pair would come last,
    // because 1F600 is greater than FFFF.
    EXPECT_EQ(std::vector<std::u16string>({u"z", u"\xD83D\xDE00", u"\xE000", u"\xFFFF"}), unitsOf(set.allKeys()));
}

TEST(PropertySetTest, SetValueReplacesInPlace)
{
    PropertySet set(String(u"c"));
    set.setValue(String(u"a"), Variant(1));
    set.setValue(String(u"b"), Variant(2));
    // The replacement may change the value's type, here from int to string, and must not add a
    // second entry for the key.
    set.setValue(String(u"a"), Variant("second"));

    EXPECT_EQ(std::vector<std::u16string>({u"a", u"b"}), unitsOf(set.allKeys()));
    EXPECT_EQ(String(u"second"), set.value(String(u"a")).getString());
    EXPECT_EQ(String(u"second"), set.allValues()[0].getString());

    // An invalid value is an entry of its own, yet reads like an absent key.
    set.setValue(String(u"none"), Variant());
    // contains tells a stored invalid value from an absent key, which value() alone cannot do.
    EXPECT_TRUE(set.contains(String(u"none")));
    EXPECT_EQ(3u, set.allKeys().size());
    EXPECT_FALSE(set.value(String(u"none")).isValid());
    EXPECT_FALSE(set.contains(String(u"None")));
}

TEST(PropertySetTest, EqualityIgnoresInsertionOrder)
{
    PropertySet a(String(u"a"));
    a.setValue(String(u"x"), Variant(1));
    a.setValue(String(u"y"), Variant(std::vector<Variant>{Variant(2.5), Variant("s")}));

    PropertySet b(String(u"a"));
    b.setValue(String(u"y"), Variant(std::vector<Variant>{Variant(2.5), Variant("s")}));
    b.setValue(String(u"x"), Variant(1));
    EXPECT_TRUE(a == b);

    // Assignment takes over the class type too: this set starts as "A" but equals a, whose type is
    // "a", afterwards. The same entries under type "A" compare unequal below.
    PropertySet upper(String(u"A"));
    upper = b;
    EXPECT_TRUE(a == upper);
    PropertySet otherType(String(u"A"));
    otherType.setValue(String(u"x"), Variant(1));
    otherType.setValue(String(u"y"), Variant(std::vector<Variant>{Variant(2.5), Variant("s")}));
    EXPECT_FALSE(a == otherType);

    // Equality looks at the value's type as well as its number, so unsigned 1 differs from int 1.
    b.setValue(String(u"x"), Variant(1u));
    EXPECT_FALSE(a == b);
    // Puts the int back so that the extra key alone can cause the next mismatch; an entry with an
    // invalid value still counts.
    b.setValue(String(u"x"), Variant(1));
    b.setValue(String(u"z"), Variant());
    EXPECT_FALSE(a == b);
}

TEST(PropertySetTest, CopiesAreIndependentObjects)
{
    rvk::ref<PropertySet> original = new PropertySet(String(u"t"));
    // Raises the original's count to 2, so a copy that took over the count would not show 1.
    rvk::ref<PropertySet> secondHolder = original;
    original->setValue(String(u"k"), Variant(1));

    rvk::ref<PropertySet> copy = new PropertySet(*original);
    EXPECT_EQ(1, copy->refCount());
    copy->setValue(String(u"k"), Variant(2));
    EXPECT_EQ(1, original->value(String(u"k")).getInt());

    *copy = *original;
    // Assigning contents leaves the target's own count alone: it still has one holder, although
    // the source has two.
    EXPECT_EQ(1, copy->refCount());
    EXPECT_TRUE(*copy == *original);
}

// Holds two sets in three entries, View, Camera and View again. The fixture keeps its own
// references, so tests can compare pointers and read the counts the collection causes.
class PropertySetCollectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_view = new PropertySet(String(u"View"));
        m_view->setValue(String(u"k"), Variant(1));
        m_camera = new PropertySet(String(u"Camera"));
        m_collection.addPropertySet(m_view.p());
        m_collection.addPropertySet(m_camera.p());
        m_collection.addPropertySet(m_view.p());
    }

    rvk::ref<PropertySet> m_view;
    rvk::ref<PropertySet> m_camera;
    PropertySetCollection m_collection;
};

TEST_F(PropertySetCollectionTest, SharesAddedSets)
{
    EXPECT_EQ(3u, m_collection.count());
    // One reference belongs to the fixture and one to each of the two entries that hold this set.
    EXPECT_EQ(3, m_view->refCount());
    EXPECT_EQ(m_view.p(), m_collection.propertySet(0));
    EXPECT_EQ(m_camera.p(), m_collection.propertySet(1));
    EXPECT_EQ(m_view.p(), m_collection.propertySet(2));

    m_view->setValue(String(u"k"), Variant(5));
    const PropertySetCollection& c = m_collection;
    EXPECT_EQ(5, c.propertySet(2)->value(String(u"k")).getInt());

    // Index 3 is the first one past the three entries. The newline in the searched text pins the
    // end of the condition, so a longer expression would not match.
    EXPECT_NE(std::string::npos, failureText([&] { m_collection.propertySet(3); })
                                     .find("Expression: index < m_propertySets.size()\n"));
    EXPECT_NE(std::string::npos, failureText([&] { c.propertySet(3); })
                                     .find("Expression: index < m_propertySets.size()\n"));
    EXPECT_NE(std::string::npos, failureText([&] { m_collection.addPropertySet(nullptr); })
                                     .find("Expression: propertySet\n"));
    EXPECT_EQ(3u, m_collection.count());
}

TEST_F(PropertySetCollectionTest, LookupByType)
{
    // Entries are counted, not distinct objects, so the set added twice gives 2. The type name
    // must match in case too.
    EXPECT_EQ(2u, m_collection.countOfType(String(u"View")));
    EXPECT_EQ(1u, m_collection.countOfType(String(u"Camera")));
    EXPECT_EQ(0u, m_collection.countOfType(String(u"view")));

    // The index counts within the type: View 1 is entry 2 of the collection, and Camera 0 is entry
    // 1.
    EXPECT_EQ(m_view.p(), m_collection.propertySetOfType(String(u"View"), 0));
    EXPECT_EQ(m_view.p(), m_collection.propertySetOfType(String(u"View"), 1));
    EXPECT_EQ(m_camera.p(), m_collection.propertySetOfType(String(u"Camera"), 0));
    EXPECT_EQ(m_camera.p(), m_collection.firstPropertySetOfType(String(u"Camera")));

    const PropertySetCollection& c = m_collection;
    EXPECT_EQ(m_view.p(), c.propertySetOfType(String(u"View"), 1));
    EXPECT_EQ(m_view.p(), c.firstPropertySetOfType(String(u"View")));
    // Asking for the first set of an absent type is a normal query answered with null, while
    // asking by index, as below, is a failure.
    EXPECT_EQ(nullptr, c.firstPropertySetOfType(String(u"Legend")));
    EXPECT_EQ(nullptr, m_collection.firstPropertySetOfType(String(u"Legend")));

    // Each index equals the number of sets of its type, which makes it the first one out of range.
    const struct
    {
        const char16_t* type;
        size_t index;
    } outOfRange[] = {{u"Legend", 0}, {u"View", 2}, {u"Camera", 1}};
    for (const auto& r : outOfRange)
    {
        const std::string text = failureText([&] { m_collection.propertySetOfType(String(r.type), r.index); });
        // Position 0 means that the message must open the text, word for word.
        EXPECT_EQ(0u, text.find("Specified index is of of range\n\nFile: ")) << text;
        EXPECT_EQ(0u, failureText([&] { c.propertySetOfType(String(r.type), r.index); })
                          .find("Specified index is of of range\n\nFile: "));
    }
}

TEST_F(PropertySetCollectionTest, CopyIsDeep)
{
    rvk::ref<PropertySetCollection> copy = new PropertySetCollection(m_collection);
    ASSERT_EQ(3u, copy->count());
    EXPECT_EQ(1, copy->refCount());
    EXPECT_EQ(3, m_view->refCount());

    // Every entry is a set of its own, the twice-added one included.
    EXPECT_NE(m_view.p(), copy->propertySet(0));
    // The source holds one object in entries 0 and 2; the copy makes two of it, so a change to one
    // no longer shows in the other.
    EXPECT_NE(copy->propertySet(0), copy->propertySet(2));
    EXPECT_TRUE(*copy->propertySet(0) == *m_view);
    EXPECT_TRUE(*copy->propertySet(1) == *m_camera);
    EXPECT_EQ(2u, copy->countOfType(String(u"View")));

    copy->propertySet(0)->setValue(String(u"k"), Variant(9));
    EXPECT_EQ(1, m_view->value(String(u"k")).getInt());
    EXPECT_EQ(1, copy->propertySet(2)->value(String(u"k")).getInt());

    // Dropping the copy releases only its own sets.
    rvk::ref<PropertySet> copied = copy->propertySet(1);
    copy = nullptr;
    // While the copy lived, this set had two holders. A count of 1 shows that the copy gave its
    // reference back and that the set outlives it.
    EXPECT_EQ(1, copied->refCount());
    EXPECT_EQ(3, m_view->refCount());
}

}  // namespace
