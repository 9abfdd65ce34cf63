#pragma once

// Value objects of the core library as a test client makes and reads them: vectors, matrices and
// variants through their exported entry points, and a fixture that checks every test leaves no
// exception pending.

#include "BindingClient.h"

#include <array>
#include <string>

namespace tovtest {

inline Library& core()
{
    return coreLibrary();
}

inline void* newVec3d(double x, double y, double z)
{
    return core().fn<void*(double, double, double)>("new_Vec3d__SWIG_2___")(x, y, z);
}

inline std::array<double, 3> vec3dOf(void* v)
{
    return {core().fn<double(void*)>("Vec3d_X_get___")(v), core().fn<double(void*)>("Vec3d_Y_get___")(v),
            core().fn<double(void*)>("Vec3d_Z_get___")(v)};
}

inline void deleteVec3d(void* v)
{
    core().fn<void(void*)>("delete_Vec3d___")(v);
}

// Reads a new vector result and frees it.
inline std::array<double, 3> takeVec3d(void* v)
{
    EXPECT_NE(v, nullptr);
    if (!v) return {0, 0, 0};
    std::array<double, 3> c = vec3dOf(v);
    deleteVec3d(v);
    return c;
}

inline void deleteMat4d(void* m)
{
    core().fn<void(void*)>("delete_Mat4d___")(m);
}

inline void* translation(double x, double y, double z)
{
    void* t = newVec3d(x, y, z);
    void* m = core().fn<void*(void*)>("Mat4d_fromTranslation___")(t);
    deleteVec3d(t);
    return m;
}

inline int variantType(void* v)
{
    return core().fn<int(void*)>("Variant_Type_get___")(v);
}

inline void deleteVariant(void* v)
{
    core().fn<void(void*)>("delete_Variant___")(v);
}

inline int refCount(void* object)
{
    return core().fn<int(void*)>("RefCountedObject_refCount___")(object);
}

struct CoreFixture : ::testing::Test
{
    void SetUp() override { raised().clear(); }
    void TearDown() override { EXPECT_NONE_RAISED(); }
};

}  // namespace tovtest
