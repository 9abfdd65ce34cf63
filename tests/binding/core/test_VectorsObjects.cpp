// Vector proxies of core value objects through the exported entry points, and the checks that
// every vector proxy shares.

#include "BindingClient.h"
#include "VectorClient.h"

using namespace tovtest;

namespace {

// The tests drive the proxies through raw handles, so ownership is theirs to keep. A vector from
// make, withCapacity, repeat or getRange is a separate object that the test destroys, while an
// element from getitem stays inside its vector and must not be deleted. A refused call does not
// throw here: it records a failure and returns null where it has a result. EXPECT_ONE_RAISED after
// such a call has to account for that failure before the next one is provoked.
const VectorApi<void*> strs("StrArr");

// Emptying the record first keeps one test's leftovers out of the next. The check at the end
// catches a failure raised by a call that has no assertion of its own, such as an add or a
// destroy.
struct VectorsFixture : ::testing::Test
{
    void SetUp() override { raised().clear(); }
    void TearDown() override { EXPECT_NONE_RAISED(); }
};

using BindingVectorsObjects = VectorsFixture;

std::vector<std::u16string> texts(void* v)
{
    std::vector<std::u16string> out;
    // The handles stay owned by the vector, so they are read and not freed.
    for (void* s : strs.items(v)) out.push_back(strText(s));
    return out;
}

// A new StrArr of these strings; the element objects are freed again.
void* strArr(const std::vector<std::u16string>& elements)
{
    void* v = strs.make();
    for (const std::u16string& text : elements) {
        void* s = newStr(text);
        strs.add(v, s);
        // Deleting the source right after the append works only because add stores a copy. The
        // caller owns the returned vector.
        deleteStr(s);
    }
    return v;
}

}  // namespace

TEST_F(BindingVectorsObjects, StrArrHoldsCopiesAndHandsOutItsOwnElements)
{
    void* v = strArr({u"a", u"b", u"c"});
    void* x = newStr(u"x");
    // With x at 1 and then inserted at 0, the vector goes from a, b, c to x, a, x, c. One handle
    // can serve both calls because each stores its own copy.
    strs.setitem(v, 1, x);
    strs.insert(v, 0, x);
    void* ref = strs.getitem(v, 0);
    void* copy = strs.getitemcopy(v, 0);
    EXPECT_NE(ref, copy);
    void* y = newStr(u"y");
    strs.setitem(v, 0, y);
    // The reference sees the new value at the same address; the copy keeps the old one.
    EXPECT_EQ(strs.getitem(v, 0), ref);
    EXPECT_EQ(strText(ref), u"y");
    // No deleteStr follows for copy, unlike for x and y, because takeStr also releases the string.
    EXPECT_EQ(takeStr(copy), u"x");
    EXPECT_EQ(texts(v), (std::vector<std::u16string>{u"y", u"a", u"x", u"c"}));

    void* repeated = strs.repeat(x, 2);
    // The two x elements overwrite positions 2 and 3, giving y, a, x, x. The next call inserts at
    // 4, which equals the size, so it appends. That may move the storage, so ref is not used from
    // here on.
    strs.setRange(v, 2, repeated);
    strs.insertRange(v, 4, repeated);
    EXPECT_EQ(texts(v), (std::vector<std::u16string>{u"y", u"a", u"x", u"x", u"x", u"x"}));
    // The arguments are an index and a count: this copies y, a, and the removal below drops four
    // elements from position 1, leaving y, x. Reversing part does not touch v, since it is a
    // separate vector.
    void* part = strs.getRange(v, 0, 2);
    strs.removeRange(v, 1, 4);
    strs.reverse(part);
    EXPECT_EQ(texts(part), (std::vector<std::u16string>{u"a", u"y"}));
    EXPECT_EQ(texts(v), (std::vector<std::u16string>{u"y", u"x"}));
    for (void* h : {v, repeated, part}) strs.destroy(h);
    deleteStr(x);
    deleteStr(y);
}

TEST_F(BindingVectorsObjects, AnElementOfTheSameVectorIsReadBeforeTheVectorChanges)
{
    void* v = strArr({u"first", u"second"});
    // The loop removes the spare room, so the next append cannot be done in place.
    while (strs.size(v) < strs.capacity(v)) {
        void* s = newStr(u"more");
        strs.add(v, s);
        deleteStr(s);
    }
    // Full: this append moves the storage away from the element it copies.
    strs.add(v, strs.getitem(v, 0));
    EXPECT_EQ(strText(strs.getitem(v, strs.size(v) - 1)), u"first");
    // Inserting at the front shifts "first" into position 1, where the source was. A source read
    // after the shift would therefore give "first" instead of "second".
    strs.insert(v, 0, strs.getitem(v, 1));
    EXPECT_EQ(strText(strs.getitem(v, 0)), u"second");
    // Here an element is assigned to itself and has to keep its text.
    strs.setitem(v, 1, strs.getitem(v, 1));
    EXPECT_EQ(strText(strs.getitem(v, 1)), u"first");
    strs.destroy(v);
}

TEST_F(BindingVectorsObjects, TheVectorAsItsOwnSource)
{
    void* v = strArr({u"a", u"b"});
    // This gives a, b, a, b. Inserting those four at position 1 then puts them between the leading
    // a and the remaining b, a, b.
    strs.addRange(v, v);
    strs.insertRange(v, 1, v);
    EXPECT_EQ(texts(v), (std::vector<std::u16string>{u"a", u"a", u"b", u"a", u"b", u"b", u"a", u"b"}));
    // Eight elements over eight positions fit exactly and change nothing. Starting at 1 would need
    // nine, and setRange refuses that instead of growing the vector.
    strs.setRange(v, 0, v);
    strs.setRange(v, 1, v);
    EXPECT_ONE_RAISED(Kind::ArgumentOutOfRange, std::nullopt, std::string("index"));
    EXPECT_EQ(strs.size(v), 8u);
    strs.destroy(v);
}

TEST_F(BindingVectorsObjects, ReservedRoomKeepsElementAddresses)
{
    void* v = strArr({u"a"});
    // Room must be reserved before ref is taken, as reserving can itself move the element. One
    // element plus the three appended ones just fill the four places, so no append needs new
    // storage.
    strs.reserve(v, 4);
    void* ref = strs.getitem(v, 0);
    void* s = newStr(u"b");
    for (int i = 0; i < 3; ++i) strs.add(v, s);
    deleteStr(s);
    EXPECT_EQ(strs.getitem(v, 0), ref);
    EXPECT_EQ(strText(ref), u"a");
    strs.destroy(v);
}

TEST_F(BindingVectorsObjects, SplitGivesAStrArr)
{
    void* s = newStr(u"two words");
    void* parts = coreLibrary().fn<void*(void*)>("Str_split__SWIG_1___")(s);
    // A null result stops the test here, before texts would read through it.
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(texts(parts), (std::vector<std::u16string>{u"two", u"words"}));
    // The result is a vector of its own that the caller frees, separately from the string it was
    // split from.
    coreLibrary().fn<void(void*)>("delete_StrArr___")(parts);
    deleteStr(s);
}

// Every element proxy checks its element handle before anything else, with its own text.
TEST_F(BindingVectorsObjects, NullElementsRaiseTheirTypeText)
{
    struct Proxy
    {
        const char* name;
        const char* element;
    };
    const Proxy proxies[] = {
        {"StrArr", "tov::Str"},          {"Vec3dArr", "tov::Vec3d"},     {"Vec3fArr", "tov::Vec3f"},
        {"Vec2fArr", "tov::Vec2f"},      {"SymmetricTensorArr", "tov::SymmetricTensor"},
        {"Mat4dArr", "tov::Mat4d"},      {"Color3fArr", "tov::Color3f"}, {"Color4fArr", "tov::Color4f"},
        {"VariantArr", "tov::Variant"},  {"PlaneArr", "tov::Plane"},
    };
    for (const Proxy& p : proxies) {
        const VectorApi<void*> api(p.name);
        const std::string text = std::string(p.element) + " const & type is null";
        void* v = api.make();
        api.add(v, nullptr);
        EXPECT_ONE_RAISED(Kind::ArgumentNull, text) << p.name;
        // The vector is empty, so index 5 is wrong too, as are -1 for insert and a count of -1 for
        // repeat below. Expecting the null text shows which check comes first.
        api.setitem(v, 5, nullptr);
        EXPECT_ONE_RAISED(Kind::ArgumentNull, text) << p.name;
        api.insert(v, -1, nullptr);
        EXPECT_ONE_RAISED(Kind::ArgumentNull, text) << p.name;
        EXPECT_EQ(api.repeat(nullptr, -1), nullptr);
        EXPECT_ONE_RAISED(Kind::ArgumentNull, text) << p.name;
        EXPECT_EQ(api.getitem(v, 0), nullptr);
        EXPECT_ONE_RAISED(Kind::ArgumentOutOfRange, std::nullopt, std::string("index")) << p.name;
        EXPECT_EQ(api.getitemcopy(v, 0), nullptr);
        EXPECT_ONE_RAISED(Kind::ArgumentOutOfRange, std::nullopt, std::string("index")) << p.name;
        // None of the refused calls may have left an element behind.
        EXPECT_EQ(api.size(v), 0u) << p.name;
        api.destroy(v);
    }
}

// The checks of every vector proxy, over the entry points whose signature all of them share.
TEST_F(BindingVectorsObjects, EveryProxyChecksItsVectorsAndRanges)
{
    struct Proxy
    {
        const char* name;
        const char* vector;
    };
    // The vector texts are compared as part of the whole message, so their inner spaces matter.
    const Proxy proxies[] = {
        {"IntArr", "std::vector< int >"},
        {"UIntArr", "std::vector< unsigned int >"},
        {"UCharArr", "std::vector< unsigned char >"},
        {"SizeTArr", "std::vector< size_t >"},
        {"BoolArr", "std::vector< bool >"},
        {"FloatArr", "std::vector< float >"},
        {"DoubleArr", "std::vector< double >"},
        {"ArrUIntArr", "std::vector< std::vector< unsigned int > >"},
        {"ArrDoubleArr", "std::vector< std::vector< double > >"},
        {"StrArr", "std::vector< tov::Str >"},
        {"Vec2fArr", "std::vector< tov::Vec2f >"},
        {"Vec3dArr", "std::vector< tov::Vec3d >"},
        {"Vec3fArr", "std::vector< tov::Vec3f >"},
        {"SymmetricTensorArr", "std::vector< tov::SymmetricTensor >"},
        {"Mat4dArr", "std::vector< tov::Mat4d >"},
        {"Color3fArr", "std::vector< tov::Color3f >"},
        {"Color4fArr", "std::vector< tov::Color4f >"},
        {"VariantArr", "std::vector< tov::Variant >"},
        {"PlaneArr", "std::vector< tov::Plane >"},
    };
    for (const Proxy& p : proxies) {
        // The element type void* does not fit proxies such as IntArr or BoolArr. Calls that pass
        // or return an element must therefore stay out of this loop.
        const VectorApi<void*> api(p.name);
        const std::string text = std::string(p.vector) + " const & type is null";
        EXPECT_EQ(api.copy(nullptr), nullptr);
        EXPECT_ONE_RAISED(Kind::ArgumentNull, text) << p.name;
        EXPECT_EQ(api.withCapacity(-1), nullptr);
        EXPECT_ONE_RAISED(Kind::ArgumentOutOfRange, std::nullopt, std::string("capacity")) << p.name;
        // The capacity may exceed the request, but the size is still 0, so index 0 is already out
        // of range for removeAt below.
        void* v = api.withCapacity(10);
        EXPECT_GE(api.capacity(v), 10u) << p.name;
        api.addRange(v, nullptr);
        EXPECT_ONE_RAISED(Kind::ArgumentNull, text) << p.name;
        api.insertRange(v, 0, nullptr);
        EXPECT_ONE_RAISED(Kind::ArgumentNull, text) << p.name;
        api.setRange(v, 0, nullptr);
        EXPECT_ONE_RAISED(Kind::ArgumentNull, text) << p.name;
        api.removeAt(v, 0);
        EXPECT_ONE_RAISED(Kind::ArgumentOutOfRange, std::nullopt, std::string("index")) << p.name;
        // Neither number is negative, but 1 + 0 goes past size 0, so the pair is refused as a
        // range and no single parameter is named.
        EXPECT_EQ(api.getRange(v, 1, 0), nullptr);
        EXPECT_ONE_RAISED(Kind::Argument, std::string("invalid range"), std::string("")) << p.name;
        api.reverse(v, 0, -1);
        EXPECT_ONE_RAISED(Kind::ArgumentOutOfRange, std::nullopt, std::string("count")) << p.name;
        // A null handle for the vector being operated on is an Application failure, unlike a null
        // vector passed as an argument.
        api.clear(nullptr);
        EXPECT_ONE_RAISED(Kind::Application, "Null object handle: " + std::string(p.vector)) << p.name;
        // Index 0 with count 0 is valid even on an empty vector and yields a new vector to
        // destroy.
        void* empty = api.getRange(v, 0, 0);
        EXPECT_EQ(api.size(empty), 0u) << p.name;
        api.destroy(empty);
        api.destroy(v);
        api.destroy(nullptr);
    }
}
