// Entry points of tov::Variant.

#include "tovBindingTypes.h"

using tov::Color3f;
using tov::Str;
using tov::Variant;
using tov::Vec3d;

// Exports construction, deletion and typed reading of a Variant as C functions. In the
// constructors the listed argument type selects the overload: a0 has exactly that type, so a bool,
// which crosses as an unsigned int, still reaches the bool constructor. Vec3d, Color3f, Str and
// array results are new heap copies that the client must delete. A null object handle raises a
// pending exception and yields zero or null, while a null const char* is passed on unchecked.
TOVB_NEW(new_Variant__SWIG_0___, Variant, ())
TOVB_NEW(new_Variant__SWIG_1___, Variant, (a0), const Variant&)
TOVB_NEW(new_Variant__SWIG_2___, Variant, (a0), int)
TOVB_NEW(new_Variant__SWIG_3___, Variant, (a0), unsigned int)
TOVB_NEW(new_Variant__SWIG_4___, Variant, (a0), double)
TOVB_NEW(new_Variant__SWIG_5___, Variant, (a0), float)
TOVB_NEW(new_Variant__SWIG_6___, Variant, (a0), bool)
TOVB_NEW(new_Variant__SWIG_7___, Variant, (a0), const Vec3d&)
TOVB_NEW(new_Variant__SWIG_8___, Variant, (a0), const Color3f&)
TOVB_NEW(new_Variant__SWIG_9___, Variant, (a0), const Str&)
TOVB_NEW(new_Variant__SWIG_10___, Variant, (a0), const char*)
TOVB_NEW(new_Variant__SWIG_11___, Variant, (a0), const std::vector<Variant>&)
TOVB_DELETE(delete_Variant___, Variant)

TOVB_METHOD(Variant_getInt___, Variant, int, self.getInt())
TOVB_METHOD(Variant_getUInt___, Variant, unsigned int, self.getUInt())
TOVB_METHOD(Variant_getDouble___, Variant, double, self.getDouble())
TOVB_METHOD(Variant_getFloat___, Variant, float, self.getFloat())
TOVB_METHOD(Variant_getBool___, Variant, bool, self.getBool())
TOVB_METHOD(Variant_getVec3d___, Variant, Vec3d, self.getVec3d())
TOVB_METHOD(Variant_getColor3f___, Variant, Color3f, self.getColor3f())
TOVB_METHOD(Variant_getString___, Variant, Str, self.getString())
TOVB_METHOD(Variant_getArray___, Variant, std::vector<Variant>, self.getArray())
TOVB_METHOD(Variant_Type_get___, Variant, int, static_cast<int>(self.type()))
TOVB_METHOD(Variant_IsValid_get___, Variant, bool, self.isValid())
