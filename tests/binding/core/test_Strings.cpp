// Strings and reference counting through the exported entry points.

#include "BindingClient.h"

#include <cstring>

using namespace tovtest;

namespace {

Library& lib()
{
    return coreLibrary();
}

const std::string kStrNull = "tov::Str const & type is null";

// Starts each test with an empty record of exceptions and fails it if one is left at the end. Each
// test frees the strings it makes.
struct StrFixture : ::testing::Test
{
    void SetUp() override { raised().clear(); }
    void TearDown() override { EXPECT_NONE_RAISED(); }
};

using BindingStr = StrFixture;

}  // namespace

TEST_F(BindingStr, ConstructionAndAttributes)
{
    void* empty = lib().fn<void*()>("new_Str__SWIG_0___")();
    // A null text pointer makes an empty string and raises nothing. A null Str handle given to the
    // copy constructor is refused instead.
    void* fromNull = lib().fn<void*(const char16_t*)>("new_Str__SWIG_2___")(nullptr);
    void* one = lib().fn<void*(char)>("new_Str__SWIG_3___")('x');
    void* text = newStr(u"abc");
    void* copy = lib().fn<void*(void*)>("new_Str__SWIG_1___")(text);
    // Checked here, so that an exception from a constructor is not put down to the attribute calls
    // below.
    EXPECT_NONE_RAISED();

    auto isEmpty = lib().fn<unsigned(void*)>("Str_IsEmpty_get___");
    auto size = lib().fn<unsigned(void*)>("Str_Size_get___");
    EXPECT_EQ(isEmpty(empty), 1u);
    EXPECT_EQ(isEmpty(fromNull), 1u);
    EXPECT_EQ(size(fromNull), 0u);
    EXPECT_EQ(strText(one), u"x");
    EXPECT_EQ(size(copy), 3u);
    EXPECT_EQ(isEmpty(copy), 0u);
    // The copy is an object of its own, so both handles have to be deleted.
    EXPECT_NE(copy, text);
    for (void* s : {empty, fromNull, one, text, copy}) deleteStr(s);
    deleteStr(nullptr);
}

TEST_F(BindingStr, OutsideTheBasicPlaneRoundTrips)
{
    // U+1F600 is two UTF-16 units; both cross and come back, and UTF-8 goes through the callback.
    const std::u16string face = u"a\U0001F600b";
    void* s = newStr(face);
    EXPECT_EQ(strText(s), face);
    // The size counts UTF-16 units, not characters: 1 for a, 2 for the surrogate pair and 1 for b
    // make 4.
    EXPECT_EQ(lib().fn<unsigned(void*)>("Str_Size_get___")(s), 4u);
    // The result is a managed string made by the callback, not a Str, so it is released with
    // freeManagedString and not with deleteStr.
    void* managed = lib().fn<void*(void*)>("Str_toUtf8___")(s);
    ASSERT_NE(managed, nullptr);
    freeManagedString(managed);
    deleteStr(s);
}

TEST_F(BindingStr, NullStringArgumentsRaiseArgumentNullAndChangeNothing)
{
    void* s = newStr(u"hello");
    // This text occurs in "hello", so a replacement that began before all arguments were checked
    // would show in the string.
    void* other = newStr(u"l");

    EXPECT_EQ(lib().fn<void*(void*)>("new_Str__SWIG_1___")(nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kStrNull);
    EXPECT_EQ(lib().fn<void*(void*, void*)>("Str_split__SWIG_0___")(s, nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kStrNull);
    // The 0 returned here is also the position of a match at the start. Only the exception tells
    // the two apart.
    EXPECT_EQ(lib().fn<unsigned(void*, void*)>("Str_find__SWIG_1___")(s, nullptr), 0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kStrNull);
    // The replacement is checked even when the text to replace is valid; the string stays as it was.
    lib().fn<void(void*, void*, void*)>("Str_replace___")(s, other, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kStrNull);
    EXPECT_EQ(strText(s), u"hello");
    lib().fn<void(void*, void*)>("Str_swap___")(s, nullptr);
    // The swap changes both strings and takes its argument by non-const reference, so this message
    // has no "const".
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Str & type is null"));
    EXPECT_EQ(lib().fn<void*(void*, void*, int, char)>("Str_arg__SWIG_0___")(s, nullptr, 0, ' '), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kStrNull);

    // A null object handle is refused, not dereferenced.
    EXPECT_EQ(lib().fn<unsigned(void*)>("Str_Size_get___")(nullptr), 0u);
    EXPECT_ONE_RAISED(Kind::Application, std::string("Null object handle: tov::Str"));
    deleteStr(s);
    deleteStr(other);
}

TEST_F(BindingStr, SearchAndPositions)
{
    void* s = newStr(u"abcd");
    void* zz = newStr(u"zz");
    void* c = newStr(u"c");
    const unsigned npos = lib().fn<unsigned()>("Str_npos_get___")();
    // The answer for "not found" is the largest 32-bit unsigned value. It must be compared with
    // npos before being used as a position, and it comes without an exception.
    EXPECT_EQ(npos, 4294967295u);
    EXPECT_EQ(lib().fn<unsigned(void*, void*)>("Str_find__SWIG_1___")(s, zz), npos);
    EXPECT_EQ(lib().fn<unsigned(void*, void*)>("Str_find__SWIG_1___")(s, c), 2u);
    // The search starts at 3, behind the only c at 2, so nothing is found.
    EXPECT_EQ(lib().fn<unsigned(void*, void*, unsigned)>("Str_find__SWIG_0___")(s, c, 3), npos);
    EXPECT_EQ(takeStr(lib().fn<void*(void*, unsigned)>("Str_subStr__SWIG_1___")(s, 2)), u"cd");
    // The second number is a length, not an end: from 1, two units give "bc". The form without it
    // above runs to the end of the text.
    EXPECT_EQ(takeStr(lib().fn<void*(void*, unsigned, unsigned)>("Str_subStr__SWIG_0___")(s, 1, 2)), u"bc");
    EXPECT_NONE_RAISED();

    // A start beyond the text fails the string's assertion: one Application exception, null result.
    EXPECT_EQ(lib().fn<void*(void*, unsigned)>("Str_subStr__SWIG_1___")(s, 4), nullptr);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "pos < size()");
    EXPECT_EQ(lib().fn<void*(void*, unsigned, unsigned)>("Str_subStr__SWIG_0___")(s, 10, 1), nullptr);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "pos < size()");
    for (void* p : {s, zz, c}) deleteStr(p);
}

TEST_F(BindingStr, TextOperations)
{
    // One operation that takes a string and returns a new one. The entry name also labels the case
    // in a failure.
    struct Case
    {
        const char* entry;
        std::u16string input;
        std::u16string expected;
    };
    // The one-sided trims keep the space at the other end. The simplified case also shrinks the
    // three spaces between a and b to one.
    const Case cases[] = {
        {"Str_toLower___", u"AbC", u"abc"},       {"Str_toUpper___", u"AbC", u"ABC"},
        {"Str_trimmedRight___", u" a ", u" a"},   {"Str_trimmedLeft___", u" a ", u"a "},
        {"Str_trimmed___", u"  a b  ", u"a b"},   {"Str_simplified___", u"  a   b ", u"a b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        void* s = newStr(c.input);
        EXPECT_EQ(takeStr(lib().fn<void*(void*)>(c.entry)(s)), c.expected);
        // The input must read as before, since the result is a separate string.
        EXPECT_EQ(strText(s), c.input);
        deleteStr(s);
    }
}

TEST_F(BindingStr, ComparisonAppendSwapAndMatch)
{
    void* a = newStr(u"abc");
    void* same = newStr(u"abc");
    void* longer = newStr(u"abcd");
    auto less = lib().fn<unsigned(void*, void*)>("Str_lessThan___");
    auto more = lib().fn<unsigned(void*, void*)>("Str_moreThan___");
    // Equal texts are neither less nor more, so both answers are 0. A text that is the start of a
    // longer one comes before it, as "abc" before "abcd".
    EXPECT_EQ(less(a, same), 0u);
    EXPECT_EQ(more(a, same), 0u);
    EXPECT_EQ(less(a, longer), 1u);
    EXPECT_EQ(more(a, longer), 0u);
    EXPECT_EQ(more(longer, a), 1u);

    // Appends in place: the handle stays the same and its text grows to "abcabcd".
    lib().fn<void(void*, void*)>("Str_add___")(a, longer);
    EXPECT_EQ(strText(a), u"abcabcd");
    // The texts change places while the handles stay. Afterwards a is "abc" again, which the
    // pattern and prefix checks below rely on.
    lib().fn<void(void*, void*)>("Str_swap___")(a, same);
    EXPECT_EQ(strText(a), u"abc");
    EXPECT_EQ(strText(same), u"abcabcd");

    // "*?" keeps both wildcards: any non-empty text matches.
    void* pattern = newStr(u"*?");
    void* empty = newStr(u"");
    auto matches = lib().fn<unsigned(void*, void*)>("Str_matches___");
    EXPECT_EQ(matches(a, pattern), 1u);
    // The question mark needs one unit to match, and the empty string has none.
    EXPECT_EQ(matches(empty, pattern), 0u);
    void* prefix = newStr(u"ab");
    EXPECT_EQ(lib().fn<unsigned(void*, void*)>("Str_startsWith___")(a, prefix), 1u);
    for (void* p : {a, same, longer, pattern, empty, prefix}) deleteStr(p);
}

TEST_F(BindingStr, NumbersAndArguments)
{
    void* marker = newStr(u"n=%1");
    // The filled-in text is a new string and the marker keeps its %1, so the same marker serves
    // the calls that follow.
    EXPECT_EQ(takeStr(lib().fn<void*(void*, int)>("Str_arg__SWIG_8___")(marker, 5)), u"n=5");
    EXPECT_EQ(strText(marker), u"n=%1");
    // The 3 is the width and '0' the fill, so 5 is padded to "005".
    EXPECT_EQ(takeStr(lib().fn<void*(void*, int, int, char)>("Str_arg__SWIG_6___")(marker, 5, 3, '0')), u"n=005");
    // Width 0 adds no padding, and 'f' with precision 2 gives two decimals.
    EXPECT_EQ(takeStr(lib().fn<void*(void*, double, int, char, int)>("Str_arg__SWIG_18___")(marker, 0.25, 0, 'f', 2)),
              u"n=0.25");
    EXPECT_EQ(takeStr(lib().fn<void*(double)>("Str_number__SWIG_7___")(0.5)), u"0.5");
    EXPECT_EQ(takeStr(lib().fn<void*(double, char, int)>("Str_number__SWIG_5___")(1.0, 'f', 3)), u"1.000");
    // The largest unsigned value: taken as a signed number on the way, it would come out as -1.
    EXPECT_EQ(takeStr(lib().fn<void*(unsigned)>("Str_number__SWIG_1___")(4294967295u)), u"4294967295");
    deleteStr(marker);

    void* number = newStr(u"42");
    void* bad = newStr(u"x");
    EXPECT_EQ(lib().fn<int(void*)>("Str_toInt__SWIG_0___")(number), 42);
    EXPECT_EQ(lib().fn<int(void*, int)>("Str_toInt__SWIG_1___")(bad, -7), -7);
    EXPECT_EQ(lib().fn<double(void*)>("Str_toDouble__SWIG_0___")(bad), 0.0);
    EXPECT_EQ(lib().fn<float(void*, float)>("Str_toFloat__SWIG_1___")(bad, 1.5f), 1.5f);
    EXPECT_EQ(lib().fn<unsigned(void*)>("Str_toUInt__SWIG_0___")(number), 42u);
    deleteStr(number);
    deleteStr(bad);
}

TEST_F(BindingStr, ReferenceCountedObjects)
{
    void* object = lib().fn<void*()>("new_RefCountedObject___")();
    auto refCount = lib().fn<int(void*)>("RefCountedObject_refCount___");
    EXPECT_EQ(refCount(object), 1);
    lib().fn<void(void*)>("RefCountedObject_addRef___")(object);
    EXPECT_EQ(refCount(object), 2);
    // Brings the count from 2 back to 1, so the object lives on.
    lib().fn<void(void*)>("RefCountedObject_release___")(object);
    // Sets the count to 0 without deleting the object, which can still be read. The addRef below
    // makes it 1 again, so that the delete call has a last reference to drop.
    lib().fn<void(void*)>("RefCountedObject_setRefCountZero___")(object);
    EXPECT_EQ(refCount(object), 0);
    lib().fn<void(void*)>("RefCountedObject_addRef___")(object);
    lib().fn<void(void*)>("delete_RefCountedObject___")(object);  // the last reference: deleted (LSan)
    lib().fn<void(void*)>("delete_RefCountedObject___")(nullptr);
    // Deleting and releasing null are accepted quietly. Adding a reference to null or reading its
    // count, further down, raises an exception.
    lib().fn<void(void*)>("RefCountedObject_release___")(nullptr);
    EXPECT_NONE_RAISED();

    lib().fn<void(void*)>("RefCountedObject_addRef___")(nullptr);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "this");
    // This 0 comes with an exception; the 0 read after setRefCountZero came without one.
    EXPECT_EQ(refCount(nullptr), 0);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "this");
}
