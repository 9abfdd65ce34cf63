// Symmetric tensors, shared-memory tensors and 4x4 matrices through the exported entry points.

#include "CoreValues.h"

#include <cmath>

using namespace tovtest;

namespace {

typedef std::array<double, 3> V3;

// Arguments go diagonal first, then xy, yz, zx, so newTensor(1, 2, 3, 0, 0, 0) is the diagonal
// tensor with 1, 2 and 3. The result is a raw handle that the test must pass to deleteTensor.
void* newTensor(double xx, double yy, double zz, double xy, double yz, double zx)
{
    return core().fn<void*(double, double, double, double, double, double)>("new_SymmetricTensor__SWIG_2___")(
        xx, yy, zz, xy, yz, zx);
}

void deleteTensor(void* t)
{
    core().fn<void(void*)>("delete_SymmetricTensor___")(t);
}

// Builds the entry name from the member, so "trace" becomes "SymmetricTensor_trace___". It fits
// members that take no argument and return a double. The name is a run-time string, so the
// compiler cannot notice a member with another signature. On a null handle the result is 0.0 and
// an exception is left for the test to check.
double tensorValue(void* t, const char* member)
{
    return core().fn<double(void*)>(std::string("SymmetricTensor_") + member + "___")(t);
}

// Component properties return a float although the tensor computes in double, so expected values
// must be floats too. Reading one through tensorValue would use the wrong return type.
float component(void* t, const char* name)
{
    return core().fn<float(void*)>(std::string("SymmetricTensor_") + name + "_get___")(t);
}

// The parameter is a reference to an array of exactly 16 doubles, so a shorter array does not
// compile. Elements are passed row by row: row r, column c comes from m[4 * r + c], so m[4] lands
// in row 1, column 0.
void* newMatrix(const double (&m)[16])
{
    return core().fn<void*(double, double, double, double, double, double, double, double, double, double, double,
                           double, double, double, double, double)>("new_Mat4d__SWIG_2___")(
        m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13], m[14], m[15]);
}

// An index outside 0 to 3 or a null handle gives 0.0 and raises an exception, so a 0.0 by itself
// does not show that the read succeeded.
double rowCol(void* m, int row, int col)
{
    return core().fn<double(void*, int, int)>("Mat4d_rowCol___")(m, row, col);
}

// The vector is deleted before the matrix is returned, so the matrix must hold its own numbers and
// must not refer to the vector. The name has to be an entry that takes a single vector handle; the
// caller owns the matrix.
void* fromVector(const char* name, double x, double y, double z)
{
    void* v = newVec3d(x, y, z);
    void* m = core().fn<void*(void*)>(name)(v);
    deleteVec3d(v);
    return m;
}

using BindingSymmetricTensor = CoreFixture;
using BindingMat4d = CoreFixture;

}  // namespace

TEST_F(BindingSymmetricTensor, ComponentsCrossAsFloats)
{
    void* t = core().fn<void*()>("new_SymmetricTensor__SWIG_0___")();
    EXPECT_EQ(tensorValue(t, "trace"), 0.0);
    // The other diagonal components are still zero, so the trace equals XX alone and exposes the
    // stored double.
    core().fn<void(void*, float)>("SymmetricTensor_XX_set___")(t, 0.1f);
    EXPECT_EQ(component(t, "XX"), 0.1f);
    // The stored double is the widened float, not 0.1.
    EXPECT_EQ(tensorValue(t, "trace"), static_cast<double>(0.1f));

    // Six different values make a swapped pair visible: the names below are listed in the argument
    // order of set, so component i must read i + 1.
    core().fn<void(void*, double, double, double, double, double, double)>("SymmetricTensor_set___")(t, 1, 2, 3, 4, 5,
                                                                                                     6);
    const char* names[] = {"XX", "YY", "ZZ", "XY", "YZ", "ZX"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(component(t, names[i]), float(i + 1)) << names[i];
    // Multiples of 0.5 from 0 to 2.5 are exact in float, which permits exact comparison. Checking
    // after the last setter also shows that no setter disturbed another component, and reading the
    // copy covers the copy constructor at once.
    for (int i = 0; i < 6; ++i) core().fn<void(void*, float)>(std::string("SymmetricTensor_") + names[i] + "_set___")(t, 0.5f * i);
    void* copy = core().fn<void*(void*)>("new_SymmetricTensor__SWIG_1___")(t);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(component(copy, names[i]), 0.5f * i) << names[i];
    deleteTensor(copy);
    deleteTensor(t);
}

TEST_F(BindingSymmetricTensor, DerivedValuesAndNewResults)
{
    void* t = newTensor(1, 2, 3, 0, 0, 0);
    // Principal values come out largest first, whatever their place on the diagonal: here ZZ holds
    // the first and XX the third.
    EXPECT_NEAR(tensorValue(t, "firstPrincipalValue"), 3.0, 1e-12);
    EXPECT_NEAR(tensorValue(t, "secondPrincipalValue"), 2.0, 1e-12);
    EXPECT_NEAR(tensorValue(t, "thirdPrincipalValue"), 1.0, 1e-12);
    // With principal values 1, 2, 3 the squared differences are 1, 1 and 4; half their sum is 3,
    // hence the square root of 3.
    EXPECT_NEAR(tensorValue(t, "vonMises"), std::sqrt(3.0), 1e-12);
    // Scaled by the principal value, not a unit vector.
    const V3 first = takeVec3d(core().fn<void*(void*)>("SymmetricTensor_firstPrincipalVector___")(t));
    // The sign of a principal direction is arbitrary, so the magnitude is compared. The first
    // direction is the z axis scaled by 3, the third the x axis scaled by 1.
    EXPECT_NEAR(std::fabs(first[2]), 3.0, 1e-9);
    EXPECT_NEAR(first[0], 0.0, 1e-9);
    const V3 third = takeVec3d(core().fn<void*(void*)>("SymmetricTensor_thirdPrincipalVector___")(t));
    EXPECT_NEAR(std::fabs(third[0]), 1.0, 1e-9);
    takeVec3d(core().fn<void*(void*)>("SymmetricTensor_secondPrincipalVector___")(t));

    // The mean of the diagonal, (1 + 2 + 3) / 3 = 2, is subtracted from it, leaving -1, 0, 1 and a
    // zero trace. The deviator is a separate object and needs its own delete.
    void* deviator = core().fn<void*(void*)>("SymmetricTensor_deviator___")(t);
    EXPECT_EQ(component(deviator, "XX"), -1.0f);
    EXPECT_EQ(tensorValue(deviator, "trace"), 0.0);
    void* identity = core().fn<void*()>("SymmetricTensor_identity___")();
    EXPECT_EQ(tensorValue(identity, "trace"), 3.0);
    EXPECT_EQ(component(identity, "XY"), 0.0f);
    deleteTensor(identity);
    deleteTensor(deviator);
    deleteTensor(t);

    // A null passed where a reference is expected raises ArgumentNull, while a null object on
    // which a member is called raises Application. Both calls still return an empty result.
    EXPECT_EQ(core().fn<void*(void*)>("new_SymmetricTensor__SWIG_1___")(nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::SymmetricTensor const & type is null"));
    EXPECT_EQ(tensorValue(nullptr, "trace"), 0.0);
    EXPECT_ONE_RAISED(Kind::Application, std::string("Null object handle: tov::SymmetricTensor"));
}

TEST_F(BindingSymmetricTensor, SharedMemoryReadsTheCallersArray)
{
    // The tensor works directly on these six doubles, in the order XX, YY, ZZ, XY, YZ, ZX, so both
    // arrays must stay alive as long as a tensor uses them.
    double data[6] = {1, 2, 3, 0, 0, 0};
    double other[6] = {5, 5, 5, 0, 0, 0};
    void* shared = core().fn<void*(double*)>("new_SharedMemorySymmetricTensor___")(data);
    ASSERT_NE(shared, nullptr);
    // The base-class entry points need the upcast handle. It names the same object, so t is not
    // deleted separately; the object goes through the deleter of the derived class below.
    void* t = core().fn<void*(void*)>("SharedMemorySymmetricTensor_SWIGUpcast___")(shared);
    EXPECT_EQ(t, shared);
    EXPECT_EQ(component(t, "ZZ"), 3.0f);
    data[0] = 7;
    EXPECT_EQ(component(t, "XX"), 7.0f);
    core().fn<void(void*, float)>("SymmetricTensor_YY_set___")(t, 4.0f);
    EXPECT_EQ(data[1], 4.0);

    // From here the tensor reads the second array, so the trace is 5 + 5 + 5 = 15, where the first
    // array would give 7 + 4 + 3 = 14.
    core().fn<void(void*, double*)>("SharedMemorySymmetricTensor_setSharedData___")(shared, other);
    EXPECT_EQ(tensorValue(t, "trace"), 15.0);

    // A null address would be read at once: refused before the call, the tensor unchanged.
    EXPECT_EQ(core().fn<void*(double*)>("new_SharedMemorySymmetricTensor___")(nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("double * type is null"));
    core().fn<void(void*, double*)>("SharedMemorySymmetricTensor_setSharedData___")(shared, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("double * type is null"));
    EXPECT_EQ(tensorValue(t, "trace"), 15.0);
    EXPECT_EQ(core().fn<void*(void*)>("SharedMemorySymmetricTensor_SWIGUpcast___")(nullptr), nullptr);

    core().fn<void(void*)>("delete_SharedMemorySymmetricTensor___")(shared);
    core().fn<void(void*)>("delete_SharedMemorySymmetricTensor___")(nullptr);
    // The arrays are locals of this test and must survive the delete. The first one still holds
    // the 7 written before the switch, so redirecting the tensor did not copy the new values over
    // it.
    EXPECT_EQ(data[0], 7.0);
    EXPECT_EQ(other[0], 5.0);
}

TEST_F(BindingMat4d, ElementsRowByRowAndRangeChecks)
{
    const double values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    void* m = newMatrix(values);
    // The pair (0, 1) and (1, 0) tells row order from column order: a transposed matrix would give
    // 5 and 2 instead of 2 and 5.
    EXPECT_EQ(rowCol(m, 0, 1), 2.0);
    EXPECT_EQ(rowCol(m, 1, 0), 5.0);
    EXPECT_EQ(rowCol(m, 3, 3), 16.0);
    core().fn<void(void*, int, int, double)>("Mat4d_setRowCol___")(m, 2, 1, -1.5);
    EXPECT_EQ(rowCol(m, 2, 1), -1.5);

    // Row 4 is the first one out of range. The raised text contains the condition that failed,
    // which shows whether the row or the column was refused.
    EXPECT_EQ(rowCol(m, 4, 0), 0.0);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "row >= 0 && row < 4");
    core().fn<void(void*, int, int, double)>("Mat4d_setRowCol___")(m, 0, -1, 9.0);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "col >= 0 && col < 4");
    // Column -1 in row 0 would lie just before the first element; the neighbour is read to show
    // that the refused write changed nothing there.
    EXPECT_EQ(rowCol(m, 0, 0), 1.0);

    // The copy is taken before the original becomes the identity, so finding 2 at (0, 1)
    // afterwards proves that the two share no storage.
    void* copy = core().fn<void*(void*)>("new_Mat4d__SWIG_1___")(m);
    core().fn<void(void*)>("Mat4d_setIdentity___")(m);
    EXPECT_EQ(core().fn<unsigned(void*)>("Mat4d_IsIdentity_get___")(m), 1u);
    EXPECT_EQ(rowCol(copy, 0, 1), 2.0);
    core().fn<void(void*)>("Mat4d_setZero___")(copy);
    EXPECT_EQ(core().fn<unsigned(void*)>("Mat4d_IsZero_get___")(copy), 1u);
    EXPECT_EQ(core().fn<unsigned(void*)>("Mat4d_IsIdentity_get___")(copy), 0u);
    // A singular matrix stays as it was.
    EXPECT_EQ(core().fn<unsigned(void*)>("Mat4d_invert___")(copy), 0u);
    EXPECT_EQ(core().fn<unsigned(void*)>("Mat4d_IsZero_get___")(copy), 1u);
    deleteMat4d(copy);

    // A default matrix is the identity, unlike a default tensor, whose trace is zero.
    void* fresh = core().fn<void*()>("new_Mat4d__SWIG_0___")();
    EXPECT_EQ(core().fn<unsigned(void*)>("Mat4d_IsIdentity_get___")(fresh), 1u);
    deleteMat4d(fresh);
    deleteMat4d(m);
    deleteMat4d(nullptr);
}

TEST_F(BindingMat4d, StaticConstructorsAndInPlaceProduct)
{
    void* m = fromVector("Mat4d_fromScaling___", 2, 2, 2);
    void* t = translation(1, 0, 0);
    // The object is the left factor: the translation is scaled.
    core().fn<void(void*, void*)>("Mat4d_multiply___")(m, t);
    // Scaling times translation puts 2 * 1 = 2 in the last column; the opposite order would leave
    // 1 there. The right factor must stay unchanged, which the next line checks.
    EXPECT_EQ(rowCol(m, 0, 3), 2.0);
    EXPECT_EQ(rowCol(t, 0, 3), 1.0);
    // Through the same handle the matrix is squared.
    core().fn<void(void*, void*)>("Mat4d_multiply___")(m, m);
    EXPECT_EQ(rowCol(m, 0, 0), 4.0);
    // Row 0 is (2, 0, 0, 2), so the square has 2 * 2 + 2 * 1 = 6 here. A product that overwrote
    // its input while still reading it could give another number.
    EXPECT_EQ(rowCol(m, 0, 3), 6.0);

    EXPECT_EQ(core().fn<unsigned(void*)>("Mat4d_invert___")(m), 1u);
    EXPECT_EQ(rowCol(m, 1, 1), 0.25);

    // The axis is normalized first.
    void* axis = newVec3d(0, 0, 2);
    // The angle is in radians. A quarter turn about z takes the x axis to the y axis; the length 2
    // of the axis must not affect the result.
    void* r = core().fn<void*(void*, double)>("Mat4d_fromRotation___")(axis, M_PI / 2);
    void* v = newVec3d(1, 0, 0);
    core().fn<void(void*, void*)>("Vec3d_transformVector___")(v, r);
    const V3 turned = vec3dOf(v);
    // A tolerance is needed because the double nearest to half of pi has a tiny nonzero cosine.
    EXPECT_NEAR(turned[0], 0.0, 1e-12);
    EXPECT_NEAR(turned[1], 1.0, 1e-12);
    EXPECT_NEAR(turned[2], 0.0, 1e-12);
    EXPECT_NONE_RAISED();

    EXPECT_EQ(core().fn<void*(void*)>("Mat4d_fromTranslation___")(nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Vec3d const & type is null"));
    EXPECT_EQ(core().fn<void*(void*)>("Mat4d_fromScaling___")(nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Vec3d const & type is null"));
    EXPECT_EQ(core().fn<void*(void*, double)>("Mat4d_fromRotation___")(nullptr, 1.0), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Vec3d const & type is null"));
    EXPECT_EQ(core().fn<void*(void*)>("new_Mat4d__SWIG_1___")(nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Mat4d const & type is null"));
    // The refused product must leave t as it was, so its translation is read again below.
    core().fn<void(void*, void*)>("Mat4d_multiply___")(t, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Mat4d const & type is null"));
    EXPECT_EQ(rowCol(t, 0, 3), 1.0);
    EXPECT_EQ(rowCol(nullptr, 0, 0), 0.0);
    EXPECT_ONE_RAISED(Kind::Application, std::string("Null object handle: tov::Mat4d"));

    deleteVec3d(v);
    deleteVec3d(axis);
    for (void* h : {m, t, r}) deleteMat4d(h);
}
