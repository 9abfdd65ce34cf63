// Entry points of tov::Plane and tov::BoundingBox.

#include "tovBindingPointers.h"
#include "tovBindingTypes.h"

using tov::BoundingBox;
using tov::Mat4d;
using tov::Plane;
using tov::Ray;
using tov::Vec3d;
using tovbind::NonNull;

// The numeric suffix tells overloads apart, and its meaning differs per class: suffix 1 copies a
// Plane but builds a BoundingBox from two vectors, while suffix 2 builds a Plane from four doubles
// but copies a BoundingBox. The setFrom entry points change an existing plane and return a bool;
// the createFrom ones need no object and return a new Plane, so a client checks that result
// through IsValid. The two rayIntersect forms differ only in the type of the result pointer, Vec3d
// or double, and mixing up the suffixes would make the member write the wrong type through it.
TOVB_NEW(new_Plane__SWIG_0___, Plane, ())
TOVB_NEW(new_Plane__SWIG_1___, Plane, (a0), const Plane&)
TOVB_NEW(new_Plane__SWIG_2___, Plane, (a0, a1, a2, a3), double, double, double, double)
TOVB_DELETE(delete_Plane___, Plane)
TOVB_METHOD(Plane_distance___, Plane, double, self.distance(a0), const Vec3d&)
TOVB_METHOD(Plane_distanceSquared___, Plane, double, self.distanceSquared(a0), const Vec3d&)
TOVB_METHOD(Plane_pointInPlane___, Plane, Vec3d, self.pointInPlane())
TOVB_METHOD(Plane_set___, Plane, void, self.set(a0, a1, a2, a3), double, double, double, double)
TOVB_METHOD(Plane_setFromPointAndNormal___, Plane, bool, self.setFromPointAndNormal(a0, a1), const Vec3d&,
            const Vec3d&)
TOVB_METHOD(Plane_setFromPoints___, Plane, bool, self.setFromPoints(a0, a1, a2), const Vec3d&, const Vec3d&,
            const Vec3d&)
TOVB_METHOD(Plane_transform___, Plane, void, self.transform(a0), const Mat4d&)
// The result pointers of the intersections may be null: the member then writes nothing.
TOVB_METHOD(Plane_rayIntersect__SWIG_0___, Plane, bool, self.rayIntersect(a0, a1), const Ray&, Vec3d*)
TOVB_METHOD(Plane_rayIntersect__SWIG_1___, Plane, bool, self.rayIntersect(a0, a1), const Ray&, double*)
// The projection is written through its result pointer whenever it exists, so null is refused.
TOVB_METHOD(Plane_projectVector___, Plane, bool, self.projectVector(a0, a1), const Vec3d&, NonNull<Vec3d*>)
TOVB_METHOD(Plane_projectPoint___, Plane, Vec3d, self.projectPoint(a0), const Vec3d&)
TOVB_FUNC(Plane_createFromPointAndNormal___, Plane, Plane::createFromPointAndNormal(a0, a1), const Vec3d&,
          const Vec3d&)
TOVB_FUNC(Plane_createFromPoints___, Plane, Plane::createFromPoints(a0, a1, a2), const Vec3d&, const Vec3d&,
          const Vec3d&)
TOVB_METHOD(Plane_A_get___, Plane, double, self.A())
TOVB_METHOD(Plane_B_get___, Plane, double, self.B())
TOVB_METHOD(Plane_C_get___, Plane, double, self.C())
TOVB_METHOD(Plane_D_get___, Plane, double, self.D())
TOVB_METHOD(Plane_IsValid_get___, Plane, bool, self.isValid())
TOVB_METHOD(Plane_Normal_get___, Plane, Vec3d, self.normal())

TOVB_NEW(new_BoundingBox__SWIG_0___, BoundingBox, ())
TOVB_NEW(new_BoundingBox__SWIG_1___, BoundingBox, (a0, a1), const Vec3d&, const Vec3d&)
TOVB_NEW(new_BoundingBox__SWIG_2___, BoundingBox, (a0), const BoundingBox&)
TOVB_DELETE(delete_BoundingBox___, BoundingBox)
TOVB_METHOD(BoundingBox_reset___, BoundingBox, void, self.reset())
TOVB_METHOD(BoundingBox_add__SWIG_0___, BoundingBox, void, self.add(a0), const Vec3d&)
TOVB_METHOD(BoundingBox_add__SWIG_1___, BoundingBox, void, self.add(a0), const BoundingBox&)
TOVB_METHOD(BoundingBox_transform___, BoundingBox, void, self.transform(a0), const Mat4d&)
TOVB_METHOD(BoundingBox_IsValid_get___, BoundingBox, bool, self.isValid())
TOVB_METHOD(BoundingBox_Minimum_get___, BoundingBox, Vec3d, self.minimum())
TOVB_METHOD(BoundingBox_Maximum_get___, BoundingBox, Vec3d, self.maximum())
TOVB_METHOD(BoundingBox_Center_get___, BoundingBox, Vec3d, self.center())
TOVB_METHOD(BoundingBox_Extent_get___, BoundingBox, Vec3d, self.extent())
TOVB_METHOD(BoundingBox_Radius_get___, BoundingBox, double, self.radius())
