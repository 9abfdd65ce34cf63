// Colours through the exported entry points: range-checked component constructors, unchecked
// setters.

#include "CoreValues.h"

#include <limits>

using namespace tovtest;

namespace {

// A refused component gives a null handle and one raised exception; a handle that is not null
// belongs to the caller, who frees it with delete_Color3f___.
void* newColor3f(float r, float g, float b)
{
    return core().fn<void*(float, float, float)>("new_Color3f__SWIG_2___")(r, g, b);
}

void* newColor4f(float r, float g, float b, float a)
{
    return core().fn<void*(float, float, float, float)>("new_Color4f__SWIG_2___")(r, g, b, a);
}

// Builds the entry name from class and channel, so one helper reads both colour classes: "Color4f"
// with "A" calls Color4f_A_get___.
float channel(const std::string& klass, void* c, const char* name)
{
    return core().fn<float(void*)>(klass + "_" + name + "_get___")(c);
}

unsigned isValid(const std::string& klass, void* c)
{
    return core().fn<unsigned(void*)>(klass + "_IsValid_get___")(c);
}

using BindingColors = CoreFixture;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

TEST_F(BindingColors, ComponentConstructorsAcceptTheClosedRange)
{
    // Both ends of the range are inclusive, so exactly 0 and exactly 1 must be accepted and stored
    // unchanged.
    for (float v : {0.0f, 1.0f}) {
        void* c3 = newColor3f(v, v, v);
        void* c4 = newColor4f(v, v, v, v);
        EXPECT_NONE_RAISED();
        ASSERT_NE(c3, nullptr);
        ASSERT_NE(c4, nullptr);
        EXPECT_EQ(channel("Color3f", c3, "G"), v);
        EXPECT_EQ(channel("Color4f", c4, "A"), v);
        EXPECT_EQ(isValid("Color3f", c3), 1u);
        core().fn<void(void*)>("delete_Color3f___")(c3);
        core().fn<void(void*)>("delete_Color4f___")(c4);
    }
}

TEST_F(BindingColors, OutOfRangeComponentIsRefusedOneAtATime)
{
    struct Case
    {
        float r, g, b, a;
        const char* message;
    };
    // The second row has two bad components, green 1.5 and blue -1.0, yet only green is reported:
    // the check runs in order and stops at the first failure. Alpha stays at 1.0 so that Color4f
    // fails on the same component as Color3f.
    const Case cases[] = {
        {-0.1f, 0.5f, 0.5f, 1.0f, "Red component must be in the 0.0 -> 1.0 range"},
        {0.5f, 1.5f, -1.0f, 1.0f, "Green component must be in the 0.0 -> 1.0 range"},
        {0.5f, 0.5f, 2.0f, 1.0f, "Blue component must be in the 0.0 -> 1.0 range"},
        {kNaN, 0.5f, 0.5f, 1.0f, "Red component must be in the 0.0 -> 1.0 range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(newColor3f(c.r, c.g, c.b), nullptr);
        EXPECT_ONE_RAISED_CONTAINING(Kind::Application, c.message);
        EXPECT_EQ(newColor4f(c.r, c.g, c.b, c.a), nullptr);
        EXPECT_ONE_RAISED_CONTAINING(Kind::Application, c.message);
    }
    // Alpha needs its own check, since Color3f has no such component to share a table row with.
    EXPECT_EQ(newColor4f(0.5f, 0.5f, 0.5f, 1.0001f), nullptr);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "Alpha component must be in the 0.0 -> 1.0 range");
}

TEST_F(BindingColors, SettersStoreAnyValue)
{
    // A default Color4f starts with red at 0 and alpha at 1.
    void* c4 = core().fn<void*()>("new_Color4f__SWIG_0___")();
    EXPECT_EQ(channel("Color4f", c4, "R"), 0.0f);
    EXPECT_EQ(channel("Color4f", c4, "A"), 1.0f);
    const char* names[] = {"R", "G", "B", "A"};
    // The constructor refuses 1.0001 for alpha, but the setter stores it; IsValid is then the only
    // sign that the colour is out of range.
    const float values[] = {0.25f, 0.5f, 0.75f, 1.0001f};
    for (int i = 0; i < 4; ++i) core().fn<void(void*, float)>(std::string("Color4f_") + names[i] + "_set___")(c4, values[i]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(channel("Color4f", c4, names[i]), values[i]) << names[i];
    EXPECT_EQ(isValid("Color4f", c4), 0u);

    void* copy = core().fn<void*(void*)>("new_Color4f__SWIG_1___")(c4);
    // Changing the source after the copy shows that the two share no storage. The copy also keeps
    // the 1.0001, so copying applies no range check.
    core().fn<void(void*, float)>("Color4f_A_set___")(c4, 0.5f);
    EXPECT_EQ(channel("Color4f", copy, "A"), 1.0001f);

    // NaN is out of the constructor's range but not below 0 or above 1.
    void* c3 = core().fn<void*()>("new_Color3f__SWIG_0___")();
    core().fn<void(void*, float)>("Color3f_B_set___")(c3, kNaN);
    EXPECT_EQ(isValid("Color3f", c3), 1u);
    core().fn<void(void*, float)>("Color3f_R_set___")(c3, 0.25f);
    // Red is compared because blue holds NaN, which does not equal itself and would fail
    // EXPECT_EQ.
    void* copy3 = core().fn<void*(void*)>("new_Color3f__SWIG_1___")(c3);
    EXPECT_EQ(channel("Color3f", copy3, "R"), 0.25f);

    core().fn<void(void*)>("delete_Color3f___")(copy3);
    core().fn<void(void*)>("delete_Color3f___")(c3);
    core().fn<void(void*)>("delete_Color4f___")(copy);
    core().fn<void(void*)>("delete_Color4f___")(c4);
    core().fn<void(void*)>("delete_Color4f___")(nullptr);
}

TEST_F(BindingColors, NullHandlesAreRefused)
{
    // A null reference argument raises ArgumentNull with the C++ type, while a null object handle
    // raises Application.
    EXPECT_EQ(core().fn<void*(void*)>("new_Color3f__SWIG_1___")(nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Color3f const & type is null"));
    EXPECT_EQ(core().fn<void*(void*)>("new_Color4f__SWIG_1___")(nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Color4f const & type is null"));
    // The 0 returned here is also what an invalid colour gives, so only the raised exception tells
    // them apart.
    EXPECT_EQ(isValid("Color3f", nullptr), 0u);
    EXPECT_ONE_RAISED(Kind::Application, std::string("Null object handle: tov::Color3f"));
    core().fn<void(void*, float)>("Color4f_G_set___")(nullptr, 0.5f);
    EXPECT_ONE_RAISED(Kind::Application, std::string("Null object handle: tov::Color4f"));
}
