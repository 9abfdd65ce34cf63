// Entry points of the vector proxies of core value objects. An element crosses as the handle of
// an element object (null-checked); getitem hands out the element inside the vector.

#include "tovBindingTypes.h"
#include "tovVectorProxyExports.h"

#define TOVB_OBJECT_VECTOR_PROXY(P, T) TOVB_VECTOR_PROXY(P, T, const T&, const T&)

TOVB_OBJECT_VECTOR_PROXY(StrArr, tov::Str)
TOVB_OBJECT_VECTOR_PROXY(Vec3dArr, tov::Vec3d)
TOVB_OBJECT_VECTOR_PROXY(Vec3fArr, tov::Vec3f)
TOVB_OBJECT_VECTOR_PROXY(Vec2fArr, tov::Vec2f)
TOVB_OBJECT_VECTOR_PROXY(SymmetricTensorArr, tov::SymmetricTensor)
TOVB_OBJECT_VECTOR_PROXY(Mat4dArr, tov::Mat4d)
TOVB_OBJECT_VECTOR_PROXY(Color3fArr, tov::Color3f)
TOVB_OBJECT_VECTOR_PROXY(Color4fArr, tov::Color4f)
TOVB_OBJECT_VECTOR_PROXY(VariantArr, tov::Variant)
TOVB_OBJECT_VECTOR_PROXY(PlaneArr, tov::Plane)
