// Property sets and property-set collections through the exported entry points.

#include "CoreValues.h"

using namespace tovtest;

namespace {

// Shared by the null checks below: a class type and a key are both passed as a Str, so either one
// being null gives this same text.
const std::string kStrNull = "tov::Str const & type is null";

// Builds a set from a temporary Str that is freed before the set is returned, so the set cannot
// depend on that handle. The caller owns the result and gives it up with deleteSet.
void* newSet(const std::u16string& classType)
{
    void* type = newStr(classType);
    void* set = core().fn<void*(void*)>("new_PropertySet__SWIG_0___")(type);
    deleteStr(type);
    return set;
}

void deleteSet(void* set)
{
    core().fn<void(void*)>("delete_PropertySet___")(set);
}

std::u16string classTypeOf(void* set)
{
    return takeStr(core().fn<void*(void*)>("PropertySet_ClassType_get___")(set));
}

// Stores an INT under the key and replaces a value already there. The key and variant handles are
// freed right after the call, so what valueOf reads later must be held by the set itself.
void setInt(void* set, const std::u16string& key, int value)
{
    void* k = newStr(key);
    void* v = core().fn<void*(int)>("new_Variant__SWIG_2___")(value);
    core().fn<void(void*, void*, void*)>("PropertySet_setValue___")(set, k, v);
    deleteVariant(v);
    deleteStr(k);
}

// The variant under the key: its type and, for an INT, its value.
std::pair<int, int> valueOf(void* set, const std::u16string& key)
{
    void* k = newStr(key);
    void* v = core().fn<void*(void*, void*)>("PropertySet_value___")(set, k);
    deleteStr(k);
    EXPECT_NE(v, nullptr);
    // EXPECT_NE records a failure but lets the test go on, so this return keeps a null out of
    // variantType. The pair {-1, 0} equals none of the pairs the tests expect.
    if (!v) return {-1, 0};
    const int type = variantType(v);
    // Type 1 is the INT that setInt stores. The value is read for that type only, so an invalid
    // variant comes back as {0, 0}.
    const int value = type == 1 ? core().fn<int(void*)>("Variant_getInt___")(v) : 0;
    // The variant belongs to the caller even when the key is absent, so it is freed on that path
    // too.
    deleteVariant(v);
    return {type, value};
}

void* newCollection()
{
    return core().fn<void*()>("new_PropertySetCollection__SWIG_0___")();
}

void deleteCollection(void* c)
{
    core().fn<void(void*)>("delete_PropertySetCollection___")(c);
}

// The collection takes a reference of its own: a set with a count of 1 has 2 afterwards. The
// caller still owns its handle and must delete it.
void add(void* c, void* set)
{
    core().fn<void(void*, void*)>("PropertySetCollection_addPropertySet___")(c, set);
}

unsigned countOf(void* c)
{
    return core().fn<unsigned(void*)>("PropertySetCollection_Count_get___")(c);
}

// Returns the stored set itself and adds no reference, so the result must not go to deleteSet and
// is good only while something else keeps the set alive.
void* setAt(void* c, unsigned index)
{
    return core().fn<void*(void*, unsigned)>("PropertySetCollection_propertySet___")(c, index);
}

// The index counts matches of the class type, not places in the whole list. With A, B, A stored,
// index 1 of type A is the set at place 2.
void* setOfType(void* c, const std::u16string& type, unsigned index)
{
    void* t = newStr(type);
    void* set = core().fn<void*(void*, void*, unsigned)>("PropertySetCollection_propertySetOfType___")(c, t, index);
    deleteStr(t);
    return set;
}

using BindingPropertySet = CoreFixture;
using BindingPropertySetCollection = CoreFixture;

}  // namespace

TEST_F(BindingPropertySet, ValuesByKeyAndCopies)
{
    void* set = newSet(u"View");
    EXPECT_EQ(refCount(set), 1);
    EXPECT_EQ(classTypeOf(set), u"View");

    // An absent key gives a new invalid variant, not null.
    EXPECT_EQ(valueOf(set, u"missing"), std::make_pair(0, 0));
    setInt(set, u"b", 1);
    // The second write under the same key wins: the read gives {1, 2}, an INT of value 2.
    setInt(set, u"b", 2);
    EXPECT_EQ(valueOf(set, u"b"), std::make_pair(1, 2));

    // The copy is made while b is 2. The source then gets 3, and the copy must still read 2, so
    // the two cannot share their values.
    void* copy = core().fn<void*(void*)>("new_PropertySet__SWIG_1___")(set);
    EXPECT_EQ(refCount(copy), 1);
    setInt(set, u"b", 3);
    EXPECT_EQ(classTypeOf(copy), u"View");
    EXPECT_EQ(valueOf(copy, u"b"), std::make_pair(1, 2));

    // The upcast returns the same address, so base is a second name for set and is not deleted on
    // its own. A null handle passes through as null.
    void* base = core().fn<void*(void*)>("PropertySet_SWIGUpcast___")(set);
    EXPECT_EQ(base, set);
    EXPECT_EQ(core().fn<void*(void*)>("PropertySet_SWIGUpcast___")(nullptr), nullptr);
    deleteSet(copy);
    deleteSet(set);
    deleteSet(nullptr);
}

TEST_F(BindingPropertySet, NullArgumentsRaiseArgumentNullAndChangeNothing)
{
    void* set = newSet(u"View");
    setInt(set, u"k", 7);
    // Valid arguments for the call on a null set further down, so that the set handle is the only
    // null there.
    void* key = newStr(u"k");
    void* value = core().fn<void*(int)>("new_Variant__SWIG_2___")(9);

    EXPECT_EQ(core().fn<void*(void*)>("new_PropertySet__SWIG_0___")(nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kStrNull);
    EXPECT_EQ(core().fn<void*(void*)>("new_PropertySet__SWIG_1___")(nullptr), nullptr);
    // The text names the C++ type of the parameter, so a null copy source reads differently from a
    // null Str.
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::PropertySet const & type is null"));
    EXPECT_EQ(core().fn<void*(void*, void*)>("PropertySet_value___")(set, nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kStrNull);
    // The key is checked before the value.
    auto setValue = core().fn<void(void*, void*, void*)>("PropertySet_setValue___");
    setValue(set, nullptr, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kStrNull);
    setValue(set, key, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("Attempt to dereference null tov::Variant"));
    // Both refused writes aimed at this set; the entry is still the INT 7 stored at the start.
    EXPECT_EQ(valueOf(set, u"k"), std::make_pair(1, 7));

    // A null object handle is refused rather than dereferenced.
    setValue(nullptr, key, value);
    EXPECT_ONE_RAISED(Kind::Application, std::string("Null object handle: tov::PropertySet"));
    // A null object raises an Application exception, while a null argument raises ArgumentNull.
    // The getter still returns, with null as its result.
    EXPECT_EQ(core().fn<void*(void*)>("PropertySet_ClassType_get___")(nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::Application, std::string("Null object handle: tov::PropertySet"));

    deleteVariant(value);
    deleteStr(key);
    deleteSet(set);
}

TEST_F(BindingPropertySetCollection, LookupsByIndexAndClassType)
{
    void* c = newCollection();
    EXPECT_EQ(refCount(c), 1);
    void* a1 = newSet(u"A");
    void* b = newSet(u"B");
    void* a2 = newSet(u"A");
    for (void* s : {a1, b, a2}) add(c, s);
    // One reference is the client's and one is the collection's.
    EXPECT_EQ(refCount(a1), 2);
    EXPECT_EQ(countOf(c), 3u);
    EXPECT_EQ(setAt(c, 0), a1);
    EXPECT_EQ(setAt(c, 2), a2);

    void* typeA = newStr(u"A");
    EXPECT_EQ(core().fn<unsigned(void*, void*)>("PropertySetCollection_countOfType___")(c, typeA), 2u);
    deleteStr(typeA);
    EXPECT_EQ(setOfType(c, u"A", 0), a1);
    EXPECT_EQ(setOfType(c, u"A", 1), a2);
    // Type A has matches 0 and 1, so 2 lies past them, and type C has none. Both cases answer
    // null.
    EXPECT_EQ(setOfType(c, u"A", 2), nullptr);
    EXPECT_EQ(setOfType(c, u"C", 0), nullptr);

    // The collection keeps a set alive after the client lets it go.
    setInt(a1, u"x", 5);
    // The client's references end here and the count falls from 2 to 1. From now on the sets live
    // only as long as the collection does, which is why they are reached through setAt.
    for (void* s : {a1, b, a2}) deleteSet(s);
    EXPECT_EQ(refCount(setAt(c, 0)), 1);
    EXPECT_EQ(classTypeOf(setAt(c, 0)), u"A");
    EXPECT_EQ(valueOf(setAt(c, 0), u"x"), std::make_pair(1, 5));

    EXPECT_EQ(core().fn<void*(void*)>("PropertySetCollection_SWIGUpcast___")(c), c);
    deleteCollection(c);
    deleteCollection(nullptr);
}

TEST_F(BindingPropertySetCollection, CopyHoldsSetsOfItsOwn)
{
    void* c = newCollection();
    void* set = newSet(u"A");
    setInt(set, u"x", 1);
    add(c, set);

    void* copy = core().fn<void*(void*)>("new_PropertySetCollection__SWIG_1___")(c);
    EXPECT_EQ(refCount(copy), 1);
    // An ASSERT, because the lines below use entry 0 and would work on a null set if the copy were
    // empty.
    ASSERT_EQ(countOf(copy), 1u);
    // The copy holds another set at this place, not a second reference to the same one. So the
    // source's x can go from 1 to 2 while the copy's stays 1.
    EXPECT_NE(setAt(copy, 0), set);
    setInt(set, u"x", 2);
    EXPECT_EQ(valueOf(setAt(copy, 0), u"x"), std::make_pair(1, 1));

    deleteSet(set);
    deleteCollection(copy);
    deleteCollection(c);
}

TEST_F(BindingPropertySetCollection, BadIndexAndNullArgumentsAreRefused)
{
    void* c = newCollection();
    void* set = newSet(u"A");
    add(c, set);

    // Past the end: the container's out-of-range shape, no read beyond the list.
    EXPECT_EQ(setAt(c, 1), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentOutOfRange, std::nullopt, std::string("index"));
    // The largest unsigned index must be refused just like 1, the first index past the end, and
    // not wrap round to a stored entry.
    EXPECT_EQ(setAt(c, 0xFFFFFFFFu), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentOutOfRange, std::nullopt, std::string("index"));

    // A null set would become an empty entry that the result-file library cannot write.
    add(c, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::PropertySet * type is null"));
    // The refused add left the list at its one entry.
    EXPECT_EQ(countOf(c), 1u);

    EXPECT_EQ(core().fn<void*(void*)>("new_PropertySetCollection__SWIG_1___")(nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::PropertySetCollection const & type is null"));
    // A refused call still returns something, here 0. Only the exception tells it from a true
    // count of no matches.
    EXPECT_EQ(core().fn<unsigned(void*, void*)>("PropertySetCollection_countOfType___")(c, nullptr), 0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kStrNull);
    EXPECT_EQ(core().fn<void*(void*, void*, unsigned)>("PropertySetCollection_propertySetOfType___")(c, nullptr, 0),
              nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kStrNull);
    EXPECT_EQ(countOf(nullptr), 0u);
    EXPECT_ONE_RAISED(Kind::Application, std::string("Null object handle: tov::PropertySetCollection"));

    deleteSet(set);
    deleteCollection(c);
}
