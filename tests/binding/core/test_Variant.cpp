// Variants through the exported entry points: one constructor per value type, getters that do
// not convert.

#include "CoreValues.h"

#include <dlfcn.h>

using namespace tovtest;

namespace {

// The values must equal the numbers returned by variantType. The order matters as well:
// expectOtherGettersFail tests type <= BOOL to separate the number types from those returned as
// handles.
enum { INVALID = 0, INT = 1, UINT = 2, DOUBLE = 3, FLOAT = 4, BOOL = 5, VEC3D = 6, COLOR3F = 7, STRING = 8, ARRAY = 9 };

// Each value getter with the condition it asserts; the handle-returning ones give a new object.
struct Getter
{
    int type;
    const char* entry;
    // Searched for inside the raised message, so it has to match the text of the asserted
    // condition character for character.
    const char* condition;
    const char* deleter;  // null for numbers
};

const Getter kGetters[] = {
    {INT, "Variant_getInt___", "type() == INT", nullptr},
    {UINT, "Variant_getUInt___", "type() == UINT", nullptr},
    {DOUBLE, "Variant_getDouble___", "type() == DOUBLE", nullptr},
    {FLOAT, "Variant_getFloat___", "type() == FLOAT", nullptr},
    {BOOL, "Variant_getBool___", "type() == BOOL", nullptr},
    {VEC3D, "Variant_getVec3d___", "type() == VEC3D", "delete_Vec3d___"},
    {COLOR3F, "Variant_getColor3f___", "type() == COLOR3F", "delete_Color3f___"},
    {STRING, "Variant_getString___", "type() == STRING", "delete_Str___"},
    {ARRAY, "Variant_getArray___", "type() == ARRAY", nullptr},
};

// Calls every getter but the one of the variant's own type: each fails its assertion and
// returns the empty result.
void expectOtherGettersFail(void* v, int ownType)
{
    // Passing INVALID as ownType matches no entry of the table, so all nine getters are tried.
    for (const Getter& g : kGetters) {
        if (g.type == ownType) continue;
        SCOPED_TRACE(g.entry);
        // The call must use the getter's real return type. DOUBLE and FLOAT are 3 and 4, below
        // BOOL, so they have to be handled before the range test; what reaches that test is INT,
        // UINT and BOOL, for which an unsigned zero serves.
        if (g.type == DOUBLE) EXPECT_EQ(core().fn<double(void*)>(g.entry)(v), 0.0);
        else if (g.type == FLOAT) EXPECT_EQ(core().fn<float(void*)>(g.entry)(v), 0.0f);
        else if (g.type <= BOOL) EXPECT_EQ(core().fn<unsigned(void*)>(g.entry)(v), 0u);
        else EXPECT_EQ(core().fn<void*(void*)>(g.entry)(v), nullptr);
        // Checked inside the loop so that one exception is tied to one getter; a getter that
        // raised nothing could not hide behind another.
        EXPECT_ONE_RAISED_CONTAINING(Kind::Application, g.condition);
    }
}

using BindingVariant = CoreFixture;

}  // namespace

TEST_F(BindingVariant, NumberConstructorsAndGetters)
{
    void* invalid = core().fn<void*()>("new_Variant__SWIG_0___")();
    EXPECT_EQ(variantType(invalid), INVALID);
    EXPECT_EQ(core().fn<unsigned(void*)>("Variant_IsValid_get___")(invalid), 0u);
    expectOtherGettersFail(invalid, INVALID);

    void* i = core().fn<void*(int)>("new_Variant__SWIG_2___")(-7);
    // The largest 32-bit unsigned value would read as -1 through a signed type, so it reveals a
    // mix-up of INT and UINT.
    void* u = core().fn<void*(unsigned)>("new_Variant__SWIG_3___")(4294967295u);
    void* d = core().fn<void*(double)>("new_Variant__SWIG_4___")(0.1);
    // 0.1f and 0.1 are different numbers once widened, so this pair shows that neither value
    // passes through the other precision.
    void* f = core().fn<void*(float)>("new_Variant__SWIG_5___")(0.1f);
    // Truth values cross as integers. Any nonzero input counts as true, and the getter gives back
    // 1 rather than the 2 passed in.
    void* b = core().fn<void*(unsigned)>("new_Variant__SWIG_6___")(2);
    EXPECT_EQ(core().fn<int(void*)>("Variant_getInt___")(i), -7);
    EXPECT_EQ(core().fn<unsigned(void*)>("Variant_getUInt___")(u), 4294967295u);
    EXPECT_EQ(core().fn<double(void*)>("Variant_getDouble___")(d), 0.1);
    EXPECT_EQ(core().fn<float(void*)>("Variant_getFloat___")(f), 0.1f);
    EXPECT_EQ(core().fn<unsigned(void*)>("Variant_getBool___")(b), 1u);
    EXPECT_EQ(core().fn<unsigned(void*)>("Variant_IsValid_get___")(b), 1u);
    const std::pair<void*, int> made[] = {{i, INT}, {u, UINT}, {d, DOUBLE}, {f, FLOAT}, {b, BOOL}};
    for (const auto& m : made) {
        EXPECT_EQ(variantType(m.first), m.second);
        expectOtherGettersFail(m.first, m.second);
    }

    void* copy = core().fn<void*(void*)>("new_Variant__SWIG_1___")(u);
    // The source is deleted before the copy is read, so the copy must hold the value itself. That
    // is also why u is absent from the cleanup list below.
    deleteVariant(u);
    EXPECT_EQ(core().fn<unsigned(void*)>("Variant_getUInt___")(copy), 4294967295u);
    for (void* v : {invalid, i, d, f, b, copy}) deleteVariant(v);
    deleteVariant(nullptr);
}

TEST_F(BindingVariant, ObjectValuesComeBackAsNewCopies)
{
    void* vec = newVec3d(1, 2, 3);
    // These components are exact in binary, so the float read back can be compared without a
    // tolerance.
    void* color = core().fn<void*(float, float, float)>("new_Color3f__SWIG_2___")(0.25f, 0.5f, 1.0f);
    void* str = newStr(u"text");
    void* v = core().fn<void*(void*)>("new_Variant__SWIG_7___")(vec);
    void* c = core().fn<void*(void*)>("new_Variant__SWIG_8___")(color);
    void* s = core().fn<void*(void*)>("new_Variant__SWIG_9___")(str);
    // The variant keeps its own copy.
    core().fn<void(void*, double)>("Vec3d_X_set___")(vec, 9);
    // The vector is changed and the string deleted before any getter runs. A variant that only
    // referred to them would return 9 for X or read freed text.
    deleteStr(str);

    EXPECT_EQ(variantType(v), VEC3D);
    EXPECT_EQ(takeVec3d(core().fn<void*(void*)>("Variant_getVec3d___")(v)), (std::array<double, 3>{1, 2, 3}));
    EXPECT_EQ(variantType(c), COLOR3F);
    void* back = core().fn<void*(void*)>("Variant_getColor3f___")(c);
    EXPECT_EQ(core().fn<float(void*)>("Color3f_G_get___")(back), 0.5f);
    // The getter handed out a new object, so it is deleted here independently of the variant it
    // came from.
    core().fn<void(void*)>("delete_Color3f___")(back);
    EXPECT_EQ(variantType(s), STRING);
    EXPECT_EQ(takeStr(core().fn<void*(void*)>("Variant_getString___")(s)), u"text");
    expectOtherGettersFail(s, STRING);

    // 8-bit text: one unit per byte, widened as a signed value; null gives the empty string.
    void* bytes = core().fn<void*(const char*)>("new_Variant__SWIG_10___")("ab\xe9");
    // Unlike the constructors that take an object reference, this one accepts null and still makes
    // a variant of type STRING.
    void* none = core().fn<void*(const char*)>("new_Variant__SWIG_10___")(nullptr);
    EXPECT_EQ(takeStr(core().fn<void*(void*)>("Variant_getString___")(bytes)), u"ab\uFFE9");
    EXPECT_EQ(variantType(none), STRING);
    EXPECT_EQ(takeStr(core().fn<void*(void*)>("Variant_getString___")(none)), u"");

    for (void* h : {v, c, s, bytes, none}) deleteVariant(h);
    deleteVec3d(vec);
    core().fn<void(void*)>("delete_Color3f___")(color);
}

TEST_F(BindingVariant, NullReferencesAreRefused)
{
    // Pairs a constructor overload with the type named in its error. Overload 10 is left out
    // because its null text is a valid input.
    const std::pair<const char*, const char*> cases[] = {
        {"new_Variant__SWIG_1___", "tov::Variant const & type is null"},
        {"new_Variant__SWIG_7___", "tov::Vec3d const & type is null"},
        {"new_Variant__SWIG_8___", "tov::Color3f const & type is null"},
        {"new_Variant__SWIG_9___", "tov::Str const & type is null"},
        {"new_Variant__SWIG_11___", "std::vector< tov::Variant > const & type is null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core().fn<void*(void*)>(c.first)(nullptr), nullptr) << c.first;
        EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string(c.second)) << c.first;
    }
    // The returned 0 is also the number of INVALID, so the exception is what distinguishes a null
    // handle from an empty variant.
    EXPECT_EQ(variantType(nullptr), 0);
    EXPECT_ONE_RAISED(Kind::Application, std::string("Null object handle: tov::Variant"));
}

// Arrays cross as the vector proxy of variants, whose entry points the container half of the
// library brings; without them there is nothing to build an array from.
TEST_F(BindingVariant, ArraysAreCopiedInAndOut)
{
    // Looked up directly under its full exported name, because dlsym answers null for a missing
    // symbol and the test can then skip.
    void* add = dlsym(core().handle(), "CSharp_TorvanefTorvaneModelKit_VariantArr_Add___");
    if (!add) GTEST_SKIP() << "no variant vector proxy in this build";
    void* arr = core().fn<void*()>("new_VariantArr__SWIG_0___")();
    void* one = core().fn<void*(int)>("new_Variant__SWIG_2___")(1);
    reinterpret_cast<void (*)(void*, void*)>(add)(arr, one);
    void* v = core().fn<void*(void*)>("new_Variant__SWIG_11___")(arr);
    // The array grows to two elements after the variant was built from it. The size of 1 found
    // below shows that the variant copied the array on the way in.
    reinterpret_cast<void (*)(void*, void*)>(add)(arr, one);
    EXPECT_EQ(variantType(v), ARRAY);
    void* back = core().fn<void*(void*)>("Variant_getArray___")(v);
    // A different handle means that the getter made its own vector, so back, arr and v are deleted
    // one by one.
    EXPECT_NE(back, arr);
    EXPECT_EQ(core().fn<unsigned(void*)>("VariantArr_size___")(back), 1u);
    core().fn<void(void*)>("delete_VariantArr___")(back);
    core().fn<void(void*)>("delete_VariantArr___")(arr);
    deleteVariant(v);
    deleteVariant(one);
}
