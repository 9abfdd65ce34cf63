// The map from names to images through the exported entry points. The map only stores image
// addresses and never touches the images, so stand-in addresses serve as images here.

#include "BindingClient.h"

#include <functional>

using namespace tovtest;

namespace {

Library& lib()
{
    return coreLibrary();
}

// These texts spell out the C++ type of the refused argument, which tells a null key from a null
// map to copy.
const std::string kKeyNull = "std::map< tov::Str,tov::Image const * >::key_type const & type is null";
const std::string kMapNull = "std::map< tov::Str,tov::Image const *,std::less< tov::Str > > const & type is null";

// Only the addresses count; the numbers are never read. Elements of one array have different
// addresses, so a mixed-up entry shows.
int g_images[3];
void* const kImageA = &g_images[0];
void* const kImageB = &g_images[1];

// Gives each test a new, empty map and fails the test if an exception is left at its end. A test
// that provokes one has to check it itself.
struct MapFixture : ::testing::Test
{
    void SetUp() override
    {
        // Cleared before the map is made: an exception from an earlier test is dropped, while one
        // from this constructor still counts.
        raised().clear();
        map = lib().fn<void*()>("new_StrImageMap__SWIG_0___")();
    }
    void TearDown() override
    {
        // The map is deleted before the check, so an exception raised by the deletion fails the
        // test too.
        lib().fn<void(void*)>("delete_StrImageMap___")(map);
        EXPECT_NONE_RAISED();
    }

    unsigned size() const { return lib().fn<unsigned(void*)>("StrImageMap_size___")(map); }
    // The entry chooses between setitem, which replaces a present key, and Add, which refuses it;
    // both take the same arguments. The key string is freed after the call, so the map cannot rely
    // on it.
    void set(const std::u16string& key, void* image, const char* entry = "StrImageMap_setitem___")
    {
        void* k = newStr(key);
        lib().fn<void(void*, void*, void*)>(entry)(map, k, image);
        deleteStr(k);
    }
    // key -> getitem, ContainsKey, Remove with a string of that text
    template <typename R>
    R withKey(const char* entry, const std::u16string& key)
    {
        void* k = newStr(key);
        // R must be the return type of the entry, since the name alone does not fix it: a pointer
        // for getitem, unsigned for ContainsKey and Remove.
        R result = lib().fn<R(void*, void*)>(entry)(map, k);
        deleteStr(k);
        return result;
    }
    // Null has two meanings here. A missing key gives null and an exception, a key stored with a
    // null image gives null alone.
    void* image(const std::u16string& key) { return withKey<void*>("StrImageMap_getitem___", key); }
    unsigned contains(const std::u16string& key) { return withKey<unsigned>("StrImageMap_ContainsKey___", key); }

    // The keys as the iterator hands them out, one call per entry.
    std::vector<std::u16string> keys(void* m)
    {
        std::vector<std::u16string> out;
        void* it = lib().fn<void*(void*)>("StrImageMap_create_iterator_begin___")(m);
        auto next = lib().fn<void*(void*, void*)>("StrImageMap_get_next_key___");
        // The size is read once and bounds the loop, because a step past the last entry raises an
        // exception. The keys belong to the map, so they are read with strText and not deleted.
        for (unsigned i = 0, n = lib().fn<unsigned(void*)>("StrImageMap_size___")(m); i < n; ++i)
            out.push_back(strText(next(m, it)));
        lib().fn<void(void*, void*)>("StrImageMap_destroy_iterator___")(m, it);
        return out;
    }

    // Made in SetUp and deleted in TearDown. A test must not delete it, but has to delete copies
    // it makes.
    void* map = nullptr;
};

using BindingStrImageMap = MapFixture;

}  // namespace

TEST_F(BindingStrImageMap, StoresBorrowedImagesUnderCopiedKeys)
{
    EXPECT_EQ(size(), 0u);
    EXPECT_EQ(lib().fn<unsigned(void*)>("StrImageMap_empty___")(map), 1u);
    set(u"a", kImageA);
    set(u"b", kImageB, "StrImageMap_Add___");
    set(u"none", nullptr);
    EXPECT_EQ(size(), 3u);
    EXPECT_EQ(lib().fn<unsigned(void*)>("StrImageMap_empty___")(map), 0u);
    EXPECT_EQ(image(u"a"), kImageA);
    EXPECT_EQ(image(u"b"), kImageB);
    // A null image is a valid value: the key counts as present and in the size.
    EXPECT_EQ(contains(u"none"), 1u);
    EXPECT_EQ(image(u"none"), nullptr);
    EXPECT_EQ(contains(u"c"), 0u);
    set(u"a", kImageB);  // setitem replaces
    EXPECT_EQ(image(u"a"), kImageB);

    // The map keeps its own copy of a key.
    void* key = newStr(u"k");
    lib().fn<void(void*, void*, void*)>("StrImageMap_setitem___")(map, key, kImageA);
    void* more = newStr(u"x");
    // Turns the client's string into "kx" in place. A map that shared that string would now hold a
    // changed key and no longer find "k".
    lib().fn<void(void*, void*)>("Str_add___")(key, more);
    EXPECT_EQ(contains(u"k"), 1u);
    EXPECT_EQ(contains(u"kx"), 0u);
    deleteStr(key);
    deleteStr(more);

    // Copied while the map holds a, b, k and none. The removal from the source must not reach the
    // copy, which still lists all four.
    void* copy = lib().fn<void*(void*)>("new_StrImageMap__SWIG_1___")(map);
    // Remove tells whether the key was there: 1 the first time, 0 the second. A missing key is no
    // error here, unlike in getitem.
    EXPECT_EQ(withKey<unsigned>("StrImageMap_Remove___", u"a"), 1u);
    EXPECT_EQ(withKey<unsigned>("StrImageMap_Remove___", u"a"), 0u);
    EXPECT_EQ(size(), 3u);
    EXPECT_EQ(keys(copy), (std::vector<std::u16string>{u"a", u"b", u"k", u"none"}));
    lib().fn<void(void*)>("StrImageMap_Clear___")(map);
    EXPECT_EQ(size(), 0u);
    lib().fn<void(void*)>("delete_StrImageMap___")(copy);
    lib().fn<void(void*)>("delete_StrImageMap___")(nullptr);
}

TEST_F(BindingStrImageMap, KeysComeInTheOrderOfTheirUnits)
{
    // Inserted out of order, so insertion order cannot pass for the sorted one. Sorting by code
    // point would put U+FF21 before U+1F600, the reverse of what is expected.
    for (const char16_t* key : {u"b", u"B", u"\uFF21", u"a", u"\U0001F600", u"ab"}) set(key, kImageA);
    // Upper case before lower case, a prefix first, and units compare unsigned: the surrogate
    // pair of U+1F600 (0xD83D ...) comes before U+FF21.
    EXPECT_EQ(keys(map), (std::vector<std::u16string>{u"B", u"a", u"ab", u"b", u"\U0001F600", u"\uFF21"}));
}

TEST_F(BindingStrImageMap, FailuresRaiseTheirExceptionAndChangeNothing)
{
    set(u"a", kImageA);
    // One refused call and the exception it must raise. The call checks its own return value where
    // it has one, and the label names the case in a failure.
    struct Case
    {
        const char* what;
        std::function<void()> call;
        Raised expected;
    };
    // The cases run one after another on the same map, so each depends on the ones before having
    // changed nothing. For a missing or present key the text stands in the parameter slot; for
    // null arguments it is the message.
    const Case cases[] = {
        {"getitem of a missing key", [&] { EXPECT_EQ(image(u"missing"), nullptr); },
         {Kind::ArgumentOutOfRange, std::nullopt, std::string("key not found")}},
        {"Add of a present key", [&] { set(u"a", kImageB, "StrImageMap_Add___"); },
         {Kind::ArgumentOutOfRange, std::nullopt, std::string("key already exists")}},
        {"getitem of a null key",
         [&] { EXPECT_EQ(lib().fn<void*(void*, void*)>("StrImageMap_getitem___")(map, nullptr), nullptr); },
         {Kind::ArgumentNull, kKeyNull, std::nullopt}},
        {"ContainsKey of a null key",
         [&] { EXPECT_EQ(lib().fn<unsigned(void*, void*)>("StrImageMap_ContainsKey___")(map, nullptr), 0u); },
         {Kind::ArgumentNull, kKeyNull, std::nullopt}},
        {"setitem of a null key",
         [&] { lib().fn<void(void*, void*, void*)>("StrImageMap_setitem___")(map, nullptr, kImageB); },
         {Kind::ArgumentNull, kKeyNull, std::nullopt}},
        {"Add of a null key", [&] { lib().fn<void(void*, void*, void*)>("StrImageMap_Add___")(map, nullptr, kImageB); },
         {Kind::ArgumentNull, kKeyNull, std::nullopt}},
        {"Remove of a null key",
         [&] { EXPECT_EQ(lib().fn<unsigned(void*, void*)>("StrImageMap_Remove___")(map, nullptr), 0u); },
         {Kind::ArgumentNull, kKeyNull, std::nullopt}},
        {"copy of a null map", [&] { EXPECT_EQ(lib().fn<void*(void*)>("new_StrImageMap__SWIG_1___")(nullptr), nullptr); },
         {Kind::ArgumentNull, kMapNull, std::nullopt}},
        {"size of a null map", [&] { EXPECT_EQ(lib().fn<unsigned(void*)>("StrImageMap_size___")(nullptr), 0u); },
         {Kind::Application,
          std::string("Null object handle: std::map< tov::Str,tov::Image const *,std::less< tov::Str > >"),
          std::nullopt}},
    };
    for (const Case& c : cases) {
        c.call();
        // Checked before the next call, so each exception is matched with the case that raised it.
        EXPECT_TRUE(oneRaised(c.expected.kind, c.expected.message, c.expected.param)) << c.what;
        EXPECT_EQ(size(), 1u) << c.what;
        // The refused Add offered kImageB for this key, so kImageA shows that it replaced nothing.
        EXPECT_EQ(image(u"a"), kImageA) << c.what;
    }
}

TEST_F(BindingStrImageMap, TheIteratorStopsAtTheEnd)
{
    auto begin = lib().fn<void*(void*)>("StrImageMap_create_iterator_begin___");
    auto next = lib().fn<void*(void*, void*)>("StrImageMap_get_next_key___");
    auto destroy = lib().fn<void(void*, void*)>("StrImageMap_destroy_iterator___");

    // An empty map still gives an iterator. That there is nothing to hand out shows only at the
    // first step, as an exception.
    void* onEmpty = begin(map);
    // With a null iterator the next step would raise a different exception, so the test ends here
    // in that case.
    ASSERT_NE(onEmpty, nullptr);
    EXPECT_EQ(next(map, onEmpty), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentOutOfRange, std::nullopt, std::string("iterator"));
    destroy(map, onEmpty);

    set(u"b", kImageA);
    // The position is b, the only entry. Adding to the map leaves the iterator valid, as in a
    // std::map, so the walk gives b, then c, then the end.
    void* it = begin(map);
    set(u"c", kImageB);  // added behind the position: handed out later
    set(u"a", kImageB);  // added before it: not handed out
    void* key = next(map, it);
    EXPECT_EQ(strText(key), u"b");
    EXPECT_EQ(strText(next(nullptr, it)), u"c");  // the map handle is not used
    EXPECT_EQ(next(map, it), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentOutOfRange, std::nullopt, std::string("iterator"));
    destroy(map, it);
    // A handed-out key is the map's own: setitem on it keeps it and changes only the image.
    lib().fn<void(void*, void*, void*)>("StrImageMap_setitem___")(map, key, nullptr);
    // The key is still good after its iterator is destroyed, because it lies in the map's entry.
    // It must not be deleted, nor used once that entry is removed.
    EXPECT_EQ(strText(key), u"b");
    EXPECT_EQ(image(u"b"), nullptr);

    EXPECT_EQ(next(map, nullptr), nullptr);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "Null object handle");
    // Destroying a null iterator is accepted quietly, while stepping one raises; TearDown would
    // report an exception from here.
    destroy(map, nullptr);
}
