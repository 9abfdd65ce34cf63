// Entry points of tov::SymmetricTensor, tov::SharedMemorySymmetricTensor and tov::Mat4d.

#include "tovBindingPointers.h"
#include "tovBindingTypes.h"

using tov::Mat4d;
using tov::SharedMemorySymmetricTensor;
using tov::SymmetricTensor;
using tov::Vec3d;
using tovbind::NonNull;

namespace {

// The product is formed before the assignment, so the other matrix may be the object itself.
void multiplyInPlace(Mat4d& self, const Mat4d& other)
{
    // The object is the left operand: with A as self and B as other, the result is A * B. Matrix
    // products depend on the order, so swapping the operands would change the result.
    self = self * other;
}

}  // namespace

// The components cross as floats, through the writable accessors, which also mark the cached
// principal values stale.
#define TOVB_TENSOR_COMPONENT(Name, accessor) \
    TOVB_METHOD(SymmetricTensor_##Name##_get___, SymmetricTensor, float, static_cast<float>(self.accessor())) \
    TOVB_METHOD(SymmetricTensor_##Name##_set___, SymmetricTensor, void, \
                (void)(self.accessor() = static_cast<double>(a0)), float)

// The constructor and set take doubles, while the component entry points narrow to float. A
// component stored as the double 0.1 is read back as the nearest float, and writing that float
// back stores about 0.1000000015, so a get followed by a set can change the tensor slightly.
// SharedMemorySymmetricTensor has no component entry points of its own; a client reaches them
// through its upcast to SymmetricTensor, and must keep the six doubles alive while the tensor uses
// them. For Mat4d, invert and multiply change the object itself, while the from functions return a
// new matrix.
TOVB_NEW(new_SymmetricTensor__SWIG_0___, SymmetricTensor, ())
TOVB_NEW(new_SymmetricTensor__SWIG_1___, SymmetricTensor, (a0), const SymmetricTensor&)
TOVB_NEW(new_SymmetricTensor__SWIG_2___, SymmetricTensor, (a0, a1, a2, a3, a4, a5), double, double, double, double,
         double, double)
TOVB_DELETE(delete_SymmetricTensor___, SymmetricTensor)
TOVB_METHOD(SymmetricTensor_set___, SymmetricTensor, void, self.set(a0, a1, a2, a3, a4, a5), double, double, double,
            double, double, double)
TOVB_METHOD(SymmetricTensor_trace___, SymmetricTensor, double, self.trace())
TOVB_METHOD(SymmetricTensor_deviator___, SymmetricTensor, SymmetricTensor, self.deviator())
TOVB_FUNC(SymmetricTensor_identity___, SymmetricTensor, SymmetricTensor::identity())
TOVB_METHOD(SymmetricTensor_vonMises___, SymmetricTensor, double, self.vonMises())
TOVB_METHOD(SymmetricTensor_firstPrincipalValue___, SymmetricTensor, double, self.firstPrincipalValue())
TOVB_METHOD(SymmetricTensor_secondPrincipalValue___, SymmetricTensor, double, self.secondPrincipalValue())
TOVB_METHOD(SymmetricTensor_thirdPrincipalValue___, SymmetricTensor, double, self.thirdPrincipalValue())
TOVB_METHOD(SymmetricTensor_firstPrincipalVector___, SymmetricTensor, Vec3d, self.firstPrincipalVector())
TOVB_METHOD(SymmetricTensor_secondPrincipalVector___, SymmetricTensor, Vec3d, self.secondPrincipalVector())
TOVB_METHOD(SymmetricTensor_thirdPrincipalVector___, SymmetricTensor, Vec3d, self.thirdPrincipalVector())
TOVB_TENSOR_COMPONENT(XX, xx)
TOVB_TENSOR_COMPONENT(YY, yy)
TOVB_TENSOR_COMPONENT(ZZ, zz)
TOVB_TENSOR_COMPONENT(XY, xy)
TOVB_TENSOR_COMPONENT(YZ, yz)
TOVB_TENSOR_COMPONENT(ZX, zx)

// The tensor works on the caller's six doubles at once; a null address is refused before the call.
TOVB_NEW(new_SharedMemorySymmetricTensor___, SharedMemorySymmetricTensor, (a0), NonNull<double*>)
TOVB_METHOD(SharedMemorySymmetricTensor_setSharedData___, SharedMemorySymmetricTensor, void, self.setSharedData(a0),
            NonNull<double*>)
TOVB_DELETE(delete_SharedMemorySymmetricTensor___, SharedMemorySymmetricTensor)
TOVB_UPCAST(SharedMemorySymmetricTensor_SWIGUpcast___, SharedMemorySymmetricTensor, SymmetricTensor)

TOVB_NEW(new_Mat4d__SWIG_0___, Mat4d, ())
TOVB_NEW(new_Mat4d__SWIG_1___, Mat4d, (a0), const Mat4d&)
TOVB_NEW(new_Mat4d__SWIG_2___, Mat4d, (a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15), double,
         double, double, double, double, double, double, double, double, double, double, double, double, double,
         double, double)
TOVB_DELETE(delete_Mat4d___, Mat4d)
TOVB_METHOD(Mat4d_setIdentity___, Mat4d, void, self.setIdentity())
TOVB_METHOD(Mat4d_setZero___, Mat4d, void, self.setZero())
TOVB_METHOD(Mat4d_invert___, Mat4d, bool, self.invert())
TOVB_METHOD(Mat4d_rowCol___, Mat4d, double, self.rowCol(a0, a1), int, int)
TOVB_METHOD(Mat4d_setRowCol___, Mat4d, void, self.setRowCol(a0, a1, a2), int, int, double)
TOVB_FUNC(Mat4d_fromTranslation___, Mat4d, Mat4d::fromTranslation(a0), const Vec3d&)
TOVB_FUNC(Mat4d_fromScaling___, Mat4d, Mat4d::fromScaling(a0), const Vec3d&)
TOVB_FUNC(Mat4d_fromRotation___, Mat4d, Mat4d::fromRotation(a0, a1), const Vec3d&, double)
TOVB_METHOD(Mat4d_multiply___, Mat4d, void, multiplyInPlace(self, a0), const Mat4d&)
TOVB_METHOD(Mat4d_IsIdentity_get___, Mat4d, bool, self.isIdentity())
TOVB_METHOD(Mat4d_IsZero_get___, Mat4d, bool, self.isZero())
