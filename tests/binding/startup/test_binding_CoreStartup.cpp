// Core start-up through the exported entry points, in a process of its own (it runs once per
// process), with the version, the managers and the undefined-value constants.

#include "BindingClient.h"

#include <cfloat>
#include <climits>

using namespace tovtest;

namespace {
// Short name for the core library, which is loaded on the first call in the process and reused
// afterwards.
Library& lib()
{
    return coreLibrary();
}
}  // namespace

// The steps depend on their order: the first initialize must succeed before the second can be
// refused, and the instance from the first serves the version checks in between.
TEST(BindingCoreStartup, InitializeOnceAndHandOverTheInstance)
{
    raised().clear();
    void* instance = lib().fn<void*()>("CoreComponent_initialize__SWIG_2___")();
    EXPECT_NONE_RAISED();
    ASSERT_NE(instance, nullptr);
    auto refCount = lib().fn<int(void*)>("RefCountedObject_refCount___");
    // Entry points take untyped pointers, so the upcast export turns the instance into the base
    // pointer that the reference-count calls expect.
    void* base = lib().fn<void*(void*)>("Instance_SWIGUpcast___")(instance);
    // The instance arrives with a count of 0: the client owns nothing until it adds its own
    // reference, which takes the count to 1.
    EXPECT_EQ(refCount(base), 0);
    lib().fn<void(void*)>("RefCountedObject_addRef___")(base);
    EXPECT_EQ(refCount(base), 1);

    // The number packs the version one byte per part: 2 * 65536 + 4 * 256 + 0 = 132096, matching
    // the text 2.4.0.
    EXPECT_EQ(lib().fn<int(void*)>("Instance_Version_get___")(instance), 132096);
    EXPECT_EQ(lib().fn<int()>("CoreComponent_version___")(), 132096);
    EXPECT_EQ(takeStr(lib().fn<void*(void*)>("Instance_VersionString_get___")(instance)), u"2.4.0");
    EXPECT_EQ(takeStr(lib().fn<void*()>("CoreComponent_versionString___")()), u"2.4.0");

    // A repeated call hands back null and raises one exception; it does not return the first
    // instance again.
    EXPECT_EQ(lib().fn<void*()>("CoreComponent_initialize__SWIG_2___")(), nullptr);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "Core Component cannot be initialized more than once per process.");

    lib().fn<void(void*)>("delete_Instance___")(instance);  // the client's reference was the last (LSan)
    lib().fn<void(void*)>("delete_Instance___")(nullptr);
    lib().fn<void()>("CoreComponent_logVersionInfo___")();
    EXPECT_NONE_RAISED();
}

TEST(BindingCoreStartup, ManagersAndConstants)
{
    raised().clear();
    auto logManager = lib().fn<void*()>("CoreComponent_logManager___");
    auto assertManager = lib().fn<void*()>("CoreComponent_assertManager___");
    EXPECT_NE(logManager(), nullptr);
    // A second call must give the same address, so a client may ask again at any time without
    // creating another manager.
    EXPECT_EQ(logManager(), logManager());
    EXPECT_NE(assertManager(), nullptr);
    EXPECT_EQ(assertManager(), assertManager());

    EXPECT_EQ(lib().fn<int()>("UNDEFINED_INT_get___")(), INT_MAX);
    // The expected digits are those of a float near 2.99e38 widened to double; a plain 2.99e38
    // would fail this exact comparison.
    EXPECT_EQ(lib().fn<double()>("UNDEFINED_FLOAT_THRESHOLD_get___")(), 2.9899999662667713e38);
    EXPECT_EQ(lib().fn<unsigned()>("Globals_UNDEFINED_UINT_get___")(), 4294967295u);
    EXPECT_EQ(lib().fn<double()>("Globals_UNDEFINED_DOUBLE_get___")(), DBL_MAX);
    EXPECT_EQ(lib().fn<double()>("Globals_UNDEFINED_DOUBLE_THRESHOLD_get___")(), 1e308);
    EXPECT_EQ(lib().fn<float()>("Globals_UNDEFINED_FLOAT_get___")(), FLT_MAX);

    auto vector = lib().fn<void*()>("UNDEFINED_VECTOR_get___");
    ASSERT_NE(vector(), nullptr);
    // The same address comes back on both calls, so the test reads the vector in place and does
    // not delete it.
    EXPECT_EQ(vector(), vector());
    const double* xyz = static_cast<const double*>(vector());  // three doubles, as laid out
    EXPECT_EQ(xyz[0], DBL_MAX);
    EXPECT_EQ(xyz[2], DBL_MAX);

    void* globals = lib().fn<void*()>("new_Globals___")();
    EXPECT_NE(globals, nullptr);
    lib().fn<void(void*)>("delete_Globals___")(globals);
    lib().fn<void(void*)>("delete_CoreComponent___")(nullptr);
    EXPECT_NONE_RAISED();
}
