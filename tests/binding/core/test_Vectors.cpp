// The four vector classes through the exported entry points. The 2- and 3-component classes of
// both precisions share their forms, so one body checks each.

#include "CoreValues.h"

#include <cmath>
#include <vector>

using namespace tovtest;

namespace {

// A vector class as the client sees it: its name, component type and dimension.
template <typename T>
struct VectorApi
{
    // Goes unchanged into entry names and error texts, so it must be the exact class name, and T
    // must be the component type of that class.
    std::string name;
    int dims;

    // For Vec3d, "dot" gives "Vec3d_dot___"; property accessors add their suffix first, so "X_get"
    // gives "Vec3d_X_get___".
    std::string entry(const char* member) const { return name + "_" + member + "___"; }
    std::string nullText() const { return "tov::" + name + " const & type is null"; }

    // Overload 2 takes the components in either dimension but with a different number of
    // arguments, so dims selects the signature. For a 2-component class z is dropped.
    void* make(T x, T y, T z = 0) const
    {
        if (dims == 2) return core().fn<void*(T, T)>("new_" + name + "__SWIG_2___")(x, y);
        return core().fn<void*(T, T, T)>("new_" + name + "__SWIG_2___")(x, y, z);
    }
    void* copy(void* v) const { return core().fn<void*(void*)>("new_" + name + "__SWIG_1___")(v); }
    void destroy(void* v) const { core().fn<void(void*)>("delete_" + name + "___")(v); }
    T get(void* v, const char* c) const { return core().fn<T(void*)>(entry((std::string(c) + "_get").c_str()))(v); }
    void put(void* v, const char* c, T value) const
    {
        core().fn<void(void*, T)>(entry((std::string(c) + "_set").c_str()))(v, value);
    }
    std::vector<T> components(void* v) const
    {
        std::vector<T> c = {get(v, "X"), get(v, "Y")};
        if (dims == 3) c.push_back(get(v, "Z"));
        return c;
    }
    // Reads the components before destroying the handle, for results the test owns. Use components
    // instead for a vector that is needed again.
    std::vector<T> take(void* v) const
    {
        std::vector<T> c = components(v);
        destroy(v);
        return c;
    }
};

template <typename T>
void checkCommonForms(const VectorApi<T>& api)
{
    SCOPED_TRACE(api.name);
    const std::vector<T> zero(api.dims, T(0));
    void* origin = core().fn<void*()>("new_" + api.name + "__SWIG_0___")();
    EXPECT_EQ(api.components(origin), zero);

    // In two dimensions this is (3, 0), as the 4 is dropped. After X of the original becomes 6,
    // the product with the copy is 6 * 3 + 4 * 4 = 34, or 18 without the third component.
    void* v = api.make(3, 0, 4);
    void* w = api.copy(v);
    api.put(v, "X", 6);
    EXPECT_EQ(api.get(w, "X"), T(3));
    EXPECT_EQ(core().fn<T(void*, void*)>(api.entry("dot"))(v, w), api.dims == 3 ? T(34) : T(18));

    // Setters store the number as given, bit for bit.
    const T odd = T(0.1) + T(0.2);
    api.put(w, "Y", odd);
    EXPECT_EQ(api.get(w, "Y"), odd);

    // Both forms describe a 3-4-5 triangle, which makes the length exactly 5 in either dimension.
    if (api.dims == 3) core().fn<void(void*, T, T, T)>(api.entry("set"))(v, 3, 0, 4);
    else core().fn<void(void*, T, T)>(api.entry("set"))(v, 3, 4);
    EXPECT_EQ(api.get(v, "Length"), T(5));
    // Normalizing multiplies by the reciprocal of the length.
    EXPECT_EQ(core().fn<unsigned(void*)>(api.entry("normalize"))(v), 1u);
    // The expected value repeats the same two roundings. In double, 3 * (1 / 5) is
    // 0.6000000000000001 while 3 / 5 is 0.6, so comparing with a plain division would fail.
    EXPECT_EQ(api.get(v, "X"), T(3) * (T(1) / T(5)));
    // A zero vector has no direction: normalize reports 0 and leaves it at zero instead of
    // dividing by its length.
    EXPECT_EQ(core().fn<unsigned(void*)>(api.entry("normalize"))(origin), 0u);
    EXPECT_EQ(api.components(origin), zero);
    EXPECT_NONE_RAISED();

    // Null references: the member is not called and the result is empty.
    EXPECT_EQ(core().fn<void*(void*)>("new_" + api.name + "__SWIG_1___")(nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, api.nullText());
    // Both operands of dot are checked as references, so a null on the left raises ArgumentNull
    // too. The property accessors below report a null handle as Application instead.
    EXPECT_EQ(core().fn<T(void*, void*)>(api.entry("dot"))(nullptr, w), T(0));
    EXPECT_ONE_RAISED(Kind::ArgumentNull, api.nullText());
    EXPECT_EQ(core().fn<T(void*, void*)>(api.entry("dot"))(v, nullptr), T(0));
    EXPECT_ONE_RAISED(Kind::ArgumentNull, api.nullText());
    EXPECT_EQ(api.get(nullptr, "X"), T(0));
    EXPECT_ONE_RAISED(Kind::Application, "Null object handle: tov::" + api.name);
    api.put(nullptr, "Y", 1);
    EXPECT_ONE_RAISED(Kind::Application, "Null object handle: tov::" + api.name);

    for (void* h : {origin, v, w}) api.destroy(h);
    api.destroy(nullptr);
}

template <typename T>
void checkThreeComponentForms(const VectorApi<T>& api)
{
    SCOPED_TRACE(api.name);
    void* x = api.make(1, 0, 0);
    void* y = api.make(0, 1, 0);
    EXPECT_EQ(api.take(core().fn<void*(void*, void*)>(api.entry("cross"))(x, y)), (std::vector<T>{0, 0, 1}));
    EXPECT_EQ(api.components(x), (std::vector<T>{1, 0, 0}));

    auto angle = core().fn<T(void*, void*)>(api.entry("angle"));
    // The length of 2 checks that angle accounts for the lengths: -2 / (1 * 2) = -1, which is a
    // half turn.
    void* minusX = api.make(-2, 0, 0);
    void* zero = api.make(0, 0, 0);
    EXPECT_EQ(angle(x, x), T(0));
    EXPECT_EQ(angle(x, minusX), T(3.141592653589793));
    // With a zero vector the angle is undefined, and 0 is returned. This must run before
    // transformPoint, which overwrites the zero vector in place.
    EXPECT_EQ(angle(zero, x), T(0));

    // A point moves with the translation; a direction does not.
    void* m = translation(1, 2, 3);
    core().fn<void(void*, void*)>(api.entry("transformPoint"))(zero, m);
    EXPECT_EQ(api.components(zero), (std::vector<T>{1, 2, 3}));
    core().fn<void(void*, void*)>(api.entry("transformVector"))(x, m);
    EXPECT_EQ(api.components(x), (std::vector<T>{1, 0, 0}));
    EXPECT_NONE_RAISED();

    EXPECT_EQ(core().fn<void*(void*, void*)>(api.entry("cross"))(x, nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, api.nullText());
    EXPECT_EQ(angle(x, nullptr), T(0));
    EXPECT_ONE_RAISED(Kind::ArgumentNull, api.nullText());
    for (const char* member : {"transformPoint", "transformVector"}) {
        // The vector is valid and the matrix is null, so the error names the matrix type; x is
        // read afterwards to show that it was not touched.
        core().fn<void(void*, void*)>(api.entry(member))(x, nullptr);
        EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Mat4d const & type is null")) << member;
    }
    EXPECT_EQ(api.components(x), (std::vector<T>{1, 0, 0}));

    deleteMat4d(m);
    for (void* h : {x, y, minusX, zero}) api.destroy(h);
}

using BindingVectors = CoreFixture;

}  // namespace

TEST_F(BindingVectors, CommonForms)
{
    // The template argument must match the precision of the named class. A wrong pair would
    // compile, since the entries are found by name at run time.
    checkCommonForms(VectorApi<double>{"Vec3d", 3});
    checkCommonForms(VectorApi<float>{"Vec3f", 3});
    checkCommonForms(VectorApi<double>{"Vec2d", 2});
    checkCommonForms(VectorApi<float>{"Vec2f", 2});
}

TEST_F(BindingVectors, ThreeComponentForms)
{
    // The float vector takes the double matrix as well.
    checkThreeComponentForms(VectorApi<double>{"Vec3d", 3});
    checkThreeComponentForms(VectorApi<float>{"Vec3f", 3});
}

TEST_F(BindingVectors, LengthSquaredOfVec3d)
{
    void* v = newVec3d(1, 2, 2);
    EXPECT_EQ(core().fn<double(void*)>("Vec3d_lengthSquared___")(v), 9.0);
    deleteVec3d(v);
}
