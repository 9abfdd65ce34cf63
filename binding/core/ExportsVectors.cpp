// Entry points of tov::Vec2d, tov::Vec2f, tov::Vec3d and tov::Vec3f. The four classes share
// their forms; T is the component type.

#include "tovBindingTypes.h"

using tov::Mat4d;

// Components are read and written in place through the writable accessors.
#define TOVB_VECTOR_COMPONENT(V, T, Name, accessor) \
    TOVB_METHOD(V##_##Name##_get___, tov::V, T, self.accessor()) \
    TOVB_METHOD(V##_##Name##_set___, tov::V, void, (void)(self.accessor() = a0), T)

// V must be a bare class name, because it is pasted into the entry names and also qualified as
// tov::V: Vec3d gives new_Vec3d__SWIG_0___. dot is static, so both vectors are arguments and a
// null one raises ArgumentNull.
#define TOVB_VECTOR_COMMON(V, T) \
    TOVB_NEW(new_##V##__SWIG_0___, tov::V, ()) \
    TOVB_NEW(new_##V##__SWIG_1___, tov::V, (a0), const tov::V&) \
    TOVB_DELETE(delete_##V##___, tov::V) \
    TOVB_FUNC(V##_dot___, T, tov::V::dot(a0, a1), const tov::V&, const tov::V&) \
    TOVB_METHOD(V##_normalize___, tov::V, bool, self.normalize()) \
    TOVB_VECTOR_COMPONENT(V, T, X, x) \
    TOVB_VECTOR_COMPONENT(V, T, Y, y) \
    TOVB_METHOD(V##_Length_get___, tov::V, T, self.length())

// The component constructor takes suffix 2, since the common form already uses 0 and 1.
#define TOVB_VECTOR2(V, T) \
    TOVB_VECTOR_COMMON(V, T) \
    TOVB_NEW(new_##V##__SWIG_2___, tov::V, (a0, a1), T, T) \
    TOVB_METHOD(V##_set___, tov::V, void, self.set(a0, a1), T, T)

// cross returns a new heap vector that the client must delete, whereas the two transform entries
// return nothing and act on self.
#define TOVB_VECTOR3(V, T) \
    TOVB_VECTOR_COMMON(V, T) \
    TOVB_NEW(new_##V##__SWIG_2___, tov::V, (a0, a1, a2), T, T, T) \
    TOVB_FUNC(V##_cross___, tov::V, tov::V::cross(a0, a1), const tov::V&, const tov::V&) \
    TOVB_METHOD(V##_set___, tov::V, void, self.set(a0, a1, a2), T, T, T) \
    TOVB_METHOD(V##_transformPoint___, tov::V, void, self.transformPoint(a0), const Mat4d&) \
    TOVB_METHOD(V##_transformVector___, tov::V, void, self.transformVector(a0), const Mat4d&) \
    TOVB_METHOD(V##_angle___, tov::V, T, self.angle(a0), const tov::V&) \
    TOVB_VECTOR_COMPONENT(V, T, Z, z)

// lengthSquared is exported for Vec3d alone, so it stays outside the form shared with Vec3f.
TOVB_VECTOR3(Vec3d, double)
TOVB_METHOD(Vec3d_lengthSquared___, tov::Vec3d, double, self.lengthSquared())
TOVB_VECTOR3(Vec3f, float)
TOVB_VECTOR2(Vec2d, double)
TOVB_VECTOR2(Vec2f, float)
