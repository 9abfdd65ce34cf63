// Planes and bounding boxes through the exported entry points.

#include "CoreValues.h"

#include <cfloat>

using namespace tovtest;

namespace {

// An array compares by element, so a test can check a whole vector exactly in one EXPECT_EQ.
typedef std::array<double, 3> V3;

// The plane holds the points where a*x + b*y + c*z + d is 0, with (a, b, c) as the normal: (0, 0,
// 1, -2) is the plane z = 2.
void* newPlane(double a, double b, double c, double d)
{
    return core().fn<void*(double, double, double, double)>("new_Plane__SWIG_2___")(a, b, c, d);
}

void deletePlane(void* p)
{
    core().fn<void(void*)>("delete_Plane___")(p);
}

// Reads the stored numbers one by one without scaling them, so it works for an invalid plane too.
std::array<double, 4> coefficients(void* p)
{
    return {core().fn<double(void*)>("Plane_A_get___")(p), core().fn<double(void*)>("Plane_B_get___")(p),
            core().fn<double(void*)>("Plane_C_get___")(p), core().fn<double(void*)>("Plane_D_get___")(p)};
}

// Serves both distance entry points. The result is 0.0 when the call raises, so a test expecting
// 0.0 must also check the exceptions.
double pointValue(const char* entry, void* plane, double x, double y, double z)
{
    void* p = newVec3d(x, y, z);
    const double value = core().fn<double(void*, void*)>(entry)(plane, p);
    deleteVec3d(p);
    return value;
}

// A ray from the origin along (dx, dy, dz).
void* newRay(double dx, double dy, double dz)
{
    void* ray = core().fn<void*()>("new_Ray__SWIG_0___")();
    void* d = newVec3d(dx, dy, dz);
    core().fn<void(void*, void*)>("Ray_Direction_set___")(ray, d);
    deleteVec3d(d);
    return ray;
}

void deleteRay(void* r)
{
    core().fn<void(void*)>("delete_Ray___")(r);
}

void* newBox()
{
    return core().fn<void*()>("new_BoundingBox__SWIG_0___")();
}

void deleteBox(void* b)
{
    core().fn<void(void*)>("delete_BoundingBox___")(b);
}

// Uses the overload of add that takes a point; the one that takes another box is __SWIG_1___.
void addPoint(void* box, double x, double y, double z)
{
    void* p = newVec3d(x, y, z);
    core().fn<void(void*, void*)>("BoundingBox_add__SWIG_0___")(box, p);
    deleteVec3d(p);
}

// The full entry name is passed in, so the same helper reads minimum, maximum, center and extent.
// It suits valid boxes only, since these getters return null for an invalid one.
V3 corner(void* box, const char* getter)
{
    return takeVec3d(core().fn<void*(void*)>(getter)(box));
}

unsigned boxValid(void* box)
{
    return core().fn<unsigned(void*)>("BoundingBox_IsValid_get___")(box);
}

using BindingPlane = CoreFixture;
using BindingBoundingBox = CoreFixture;

// The text raised for a null vector passed by const reference, whichever entry point refuses it.
const std::string kVecNull = "tov::Vec3d const & type is null";

}  // namespace

TEST_F(BindingPlane, CoefficientsAndDistances)
{
    void* p = newPlane(0, 0, 1, -2);
    EXPECT_EQ(pointValue("Plane_distance___", p, 0, 0, 5), 3.0);
    // Despite the entry's name the result is not a square: it is the plane expression itself, 1 *
    // 5 - 2 = 3, where a squared distance would be 9.
    EXPECT_EQ(pointValue("Plane_distanceSquared___", p, 0, 0, 5), 3.0);
    // The same plane z = 2 with its coefficients doubled. distance divides by the length of the
    // normal, (2 * 5 - 4) / 2 = 3, while distanceSquared leaves out the division and gives 6.
    void* q = newPlane(0, 0, 2, -4);
    EXPECT_EQ(pointValue("Plane_distance___", q, 0, 0, 5), 3.0);
    EXPECT_EQ(pointValue("Plane_distanceSquared___", q, 0, 0, 5), 6.0);
    // The normal comes back with its stored length of 2, not scaled to a unit vector.
    EXPECT_EQ(takeVec3d(core().fn<void*(void*)>("Plane_Normal_get___")(q)), (V3{0, 0, 2}));
    // The point is the normal times -d / (length squared), here 4 / 4 = 1, so it happens to equal
    // the normal.
    EXPECT_EQ(takeVec3d(core().fn<void*(void*)>("Plane_pointInPlane___")(q)), (V3{0, 0, 2}));

    // The constructor keeps an invalid plane's D; set drops it.
    void* r = newPlane(0, 0, 0, 7);
    EXPECT_EQ(coefficients(r), (std::array<double, 4>{0, 0, 0, 7}));
    // A zero normal makes the plane invalid, whatever D is.
    EXPECT_EQ(core().fn<unsigned(void*)>("Plane_IsValid_get___")(r), 0u);
    core().fn<void(void*, double, double, double, double)>("Plane_set___")(r, 0, 0, 0, 7);
    EXPECT_EQ(coefficients(r), (std::array<double, 4>{0, 0, 0, 0}));

    void* copy = core().fn<void*(void*)>("new_Plane__SWIG_1___")(p);
    // Changing the original after the copy shows that the copy has coefficients of its own.
    core().fn<void(void*, double, double, double, double)>("Plane_set___")(p, 1, 0, 0, 0);
    EXPECT_EQ(coefficients(copy), (std::array<double, 4>{0, 0, 1, -2}));

    // Moving the plane z = 2 by (0, 0, 1) gives z = 3.
    void* m = translation(0, 0, 1);
    core().fn<void(void*, void*)>("Plane_transform___")(copy, m);
    EXPECT_NEAR(pointValue("Plane_distance___", copy, 0, 0, 3), 0.0, 1e-12);
    deleteMat4d(m);
    for (void* h : {p, q, r, copy}) deletePlane(h);
    deletePlane(nullptr);
}

TEST_F(BindingPlane, SettingFromPointsAndNormals)
{
    void* o = newVec3d(0, 0, 1);
    void* n = newVec3d(0, 0, 3);
    void* zero = newVec3d(0, 0, 0);
    void* x = newVec3d(1, 0, 1);
    void* y = newVec3d(0, 1, 1);
    void* x2 = newVec3d(2, 0, 1);

    void* p = core().fn<void*()>("new_Plane__SWIG_0___")();
    auto fromPointAndNormal = core().fn<unsigned(void*, void*, void*)>("Plane_setFromPointAndNormal___");
    auto fromPoints = core().fn<unsigned(void*, void*, void*, void*)>("Plane_setFromPoints___");
    // The normal has length 3 and need not be a unit vector: the plane is z = 1, and (0, 0, 4)
    // lies 3 above it.
    EXPECT_EQ(fromPointAndNormal(p, o, n), 1u);
    EXPECT_NEAR(pointValue("Plane_distance___", p, 0, 0, 4), 3.0, 1e-12);
    // Refusals leave the plane as it was.
    const std::array<double, 4> before = coefficients(p);
    // A zero normal and three points on one line both fail to define a plane. The functions say so
    // by returning 0 and raise nothing.
    EXPECT_EQ(fromPointAndNormal(p, o, zero), 0u);
    EXPECT_EQ(fromPoints(p, o, x, x2), 0u);
    EXPECT_EQ(coefficients(p), before);
    // The three points all have z = 1 but do not lie on one line, so (5, 5, 1) is in the plane.
    EXPECT_EQ(fromPoints(p, o, x, y), 1u);
    EXPECT_NEAR(pointValue("Plane_distance___", p, 5, 5, 1), 0.0, 1e-12);

    void* made = core().fn<void*(void*, void*)>("Plane_createFromPointAndNormal___")(o, n);
    EXPECT_EQ(core().fn<unsigned(void*)>("Plane_IsValid_get___")(made), 1u);
    // Unlike the setters, the create functions have no success flag. Collinear points still give a
    // handle, which must be tested with IsValid and deleted like a good one.
    void* collinear = core().fn<void*(void*, void*, void*)>("Plane_createFromPoints___")(o, x, x2);
    EXPECT_EQ(core().fn<unsigned(void*)>("Plane_IsValid_get___")(collinear), 0u);
    EXPECT_NONE_RAISED();

    // A null argument also returns 0, as collinear points do, but raises an exception as well.
    EXPECT_EQ(fromPointAndNormal(p, nullptr, n), 0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kVecNull);
    EXPECT_EQ(fromPoints(p, o, x, nullptr), 0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kVecNull);
    // For the create functions null means that no plane was made, so there is nothing to delete.
    EXPECT_EQ(core().fn<void*(void*, void*)>("Plane_createFromPointAndNormal___")(o, nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kVecNull);
    EXPECT_EQ(core().fn<void*(void*, void*, void*)>("Plane_createFromPoints___")(nullptr, x, y), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kVecNull);

    for (void* h : {p, made, collinear}) deletePlane(h);
    for (void* v : {o, n, zero, x, y, x2}) deleteVec3d(v);
}

TEST_F(BindingPlane, RayIntersectionsAndProjections)
{
    void* plane = newPlane(0, 0, 1, -2);
    void* down = newRay(0, 0, -1);
    void* along = newRay(1, 0, 0);
    // The first overload writes the hit point, the second the distance along the ray. Both accept
    // a null result pointer when only the yes or no answer is wanted.
    auto atPoint = core().fn<unsigned(void*, void*, void*)>("Plane_rayIntersect__SWIG_0___");
    auto atDistance = core().fn<unsigned(void*, void*, double*)>("Plane_rayIntersect__SWIG_1___");

    double t = 0;
    EXPECT_EQ(atDistance(plane, down, &t), 1u);
    // The ray starts at the origin and points down, while the plane z = 2 lies above it. The hit
    // is behind the start, at -2 * (0, 0, -1) = (0, 0, 2), and still counts, so callers must look
    // at the sign.
    EXPECT_EQ(t, -2.0);
    EXPECT_EQ(atDistance(plane, down, nullptr), 1u);
    void* hit = newVec3d(9, 9, 9);
    EXPECT_EQ(atPoint(plane, down, hit), 1u);
    EXPECT_EQ(vec3dOf(hit), (V3{0, 0, 2}));
    EXPECT_EQ(atPoint(plane, down, nullptr), 1u);
    // A parallel ray misses: the distance is left as it was, while the point is overwritten with
    // the origin plus the largest double times the direction.
    t = 5;
    EXPECT_EQ(atDistance(plane, along, &t), 0u);
    EXPECT_EQ(t, 5.0);
    void* origin = newVec3d(1, 2, 3);
    core().fn<void(void*, void*)>("Ray_Origin_set___")(along, origin);
    EXPECT_EQ(atPoint(plane, along, hit), 0u);
    // The origin is (1, 2, 3) and the direction (1, 0, 0): 1 plus the largest double rounds back
    // to the largest double, while y and z add zero and stay 2 and 3.
    EXPECT_EQ(vec3dOf(hit), (V3{DBL_MAX, 2, 3}));
    EXPECT_EQ(atPoint(plane, along, nullptr), 0u);
    EXPECT_NONE_RAISED();
    deleteVec3d(origin);

    void* v = newVec3d(1, 0, 1);
    void* out = newVec3d(7, 7, 7);
    auto projectVector = core().fn<unsigned(void*, void*, void*)>("Plane_projectVector___");
    // Takes out the part along the normal: (1, 0, 1) loses (0, 0, 1) and leaves (1, 0, 0).
    EXPECT_EQ(projectVector(plane, v, out), 1u);
    EXPECT_EQ(vec3dOf(out), (V3{1, 0, 0}));
    void* normalDirection = newVec3d(0, 0, 2);
    // A vector along the normal has nothing left after projection. The call returns 0 and does not
    // write, so out still holds the earlier result.
    EXPECT_EQ(projectVector(plane, normalDirection, out), 0u);
    EXPECT_EQ(vec3dOf(out), (V3{1, 0, 0}));
    void* point = newVec3d(1, 2, 5);
    // The point lies 3 above the plane and moves down along the normal, from z = 5 to z = 2.
    EXPECT_EQ(takeVec3d(core().fn<void*(void*, void*)>("Plane_projectPoint___")(plane, point)), (V3{1, 2, 2}));
    EXPECT_NONE_RAISED();

    // The projection is always written through its result handle: a null one is refused.
    EXPECT_EQ(projectVector(plane, v, nullptr), 0u);
    // The type in the text has no const here, because this argument is the result and not an
    // input.
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Vec3d * type is null"));
    EXPECT_EQ(projectVector(plane, nullptr, out), 0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kVecNull);
    EXPECT_EQ(atDistance(plane, nullptr, &t), 0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Ray const & type is null"));
    EXPECT_EQ(atPoint(plane, nullptr, hit), 0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Ray const & type is null"));

    for (void* h : {hit, v, out, normalDirection, point}) deleteVec3d(h);
    for (void* r : {down, along}) deleteRay(r);
    deletePlane(plane);
}

TEST_F(BindingPlane, InvalidPlaneFailsWhereTheNormalIsNeeded)
{
    // A default plane has a zero normal, so whatever divides by the length of the normal or needs
    // its direction must raise.
    void* p = core().fn<void*()>("new_Plane__SWIG_0___")();
    void* ray = newRay(0, 0, -1);
    void* v = newVec3d(1, 2, 3);
    void* out = newVec3d(7, 7, 7);
    // t and out get values that the calls would not produce, so a write through either would be
    // noticed at the end.
    double t = 5;

    EXPECT_EQ(core().fn<unsigned(void*)>("Plane_IsValid_get___")(p), 0u);
    // distanceSquared does not divide by the length of the normal, so it works on this plane and
    // gives 0 without an exception.
    EXPECT_EQ(pointValue("Plane_distanceSquared___", p, 1, 1, 1), 0.0);
    EXPECT_NONE_RAISED();

    EXPECT_EQ(core().fn<void*(void*)>("Plane_Normal_get___")(p), nullptr);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "!normal.isZero()");
    EXPECT_EQ(core().fn<void*(void*)>("Plane_pointInPlane___")(p), nullptr);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "Expression: ");
    // The same 0.0 as above, but now it is only the value returned on failure; the exception makes
    // the difference.
    EXPECT_EQ(pointValue("Plane_distance___", p, 1, 1, 1), 0.0);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "factor > 0.0");
    EXPECT_EQ(core().fn<void*(void*, void*)>("Plane_projectPoint___")(p, v), nullptr);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "Expression: ");
    EXPECT_EQ(core().fn<unsigned(void*, void*, void*)>("Plane_projectVector___")(p, v, out), 0u);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "Expression: ");
    EXPECT_EQ(core().fn<unsigned(void*, void*, double*)>("Plane_rayIntersect__SWIG_1___")(p, ray, &t), 0u);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "Expression: ");
    // On a valid plane a miss overwrites the point. Here the call fails before it gets that far,
    // so out keeps its sevens.
    EXPECT_EQ(core().fn<unsigned(void*, void*, void*)>("Plane_rayIntersect__SWIG_0___")(p, ray, out), 0u);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "Expression: ");
    void* m = translation(1, 0, 0);
    // The call returns nothing, so the exception is the only sign that the transformation was
    // refused.
    core().fn<void(void*, void*)>("Plane_transform___")(p, m);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "Expression: ");
    // Nothing was written through the result pointers.
    EXPECT_EQ(t, 5.0);
    EXPECT_EQ(vec3dOf(out), (V3{7, 7, 7}));

    EXPECT_EQ(core().fn<void*(void*)>("new_Plane__SWIG_1___")(nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Plane const & type is null"));
    // The plane is still invalid, but the null matrix is reported: arguments are checked before
    // the plane is used. The null point given to distance below behaves the same way.
    core().fn<void(void*, void*)>("Plane_transform___")(p, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Mat4d const & type is null"));
    EXPECT_EQ(core().fn<double(void*, void*)>("Plane_distance___")(p, nullptr), 0.0);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kVecNull);
    // A null plane handle is an Application exception, unlike the null arguments above.
    EXPECT_EQ(core().fn<double(void*)>("Plane_A_get___")(nullptr), 0.0);
    EXPECT_ONE_RAISED(Kind::Application, std::string("Null object handle: tov::Plane"));

    deleteMat4d(m);
    deleteVec3d(v);
    deleteVec3d(out);
    deleteRay(ray);
    deletePlane(p);
}

TEST_F(BindingBoundingBox, CornersAndGrowth)
{
    void* box = newBox();
    EXPECT_EQ(boxValid(box), 0u);
    // The larger point goes in first, so the second one has to lower the minimum without
    // disturbing the maximum.
    addPoint(box, 3, 4, 0);
    addPoint(box, 0, 0, 0);
    EXPECT_EQ(boxValid(box), 1u);
    // The diagonal from (0, 0, 0) to (3, 4, 0) is 5 long, and the radius is half of it.
    EXPECT_EQ(core().fn<double(void*)>("BoundingBox_Radius_get___")(box), 2.5);
    EXPECT_EQ(corner(box, "BoundingBox_Minimum_get___"), (V3{0, 0, 0}));
    EXPECT_EQ(corner(box, "BoundingBox_Maximum_get___"), (V3{3, 4, 0}));
    EXPECT_EQ(corner(box, "BoundingBox_Center_get___"), (V3{1.5, 2, 0}));
    EXPECT_EQ(corner(box, "BoundingBox_Extent_get___"), (V3{3, 4, 0}));

    // Corners are stored as given: min above max makes an invalid box.
    void* lo = newVec3d(1, 1, 1);
    void* hi = newVec3d(0, 0, 0);
    // The constructor does not sort the corners, so callers have to pass the smaller one first.
    void* inverted = core().fn<void*(void*, void*)>("new_BoundingBox__SWIG_1___")(lo, hi);
    EXPECT_EQ(boxValid(inverted), 0u);

    auto addBox = core().fn<void(void*, void*)>("BoundingBox_add__SWIG_1___");
    void* reset = newBox();
    // Adding a box that has no points yet must change nothing.
    addBox(box, reset);
    EXPECT_EQ(corner(box, "BoundingBox_Maximum_get___"), (V3{3, 4, 0}));
    void* other = newBox();
    // A box with a single point has it as both corners. Merging goes by axis: the minimum takes
    // only x = -1, while the maximum keeps x = 3 and takes y = 5 and z = 2.
    addPoint(other, -1, 5, 2);
    addBox(box, other);
    EXPECT_EQ(corner(box, "BoundingBox_Minimum_get___"), (V3{-1, 0, 0}));
    EXPECT_EQ(corner(box, "BoundingBox_Maximum_get___"), (V3{3, 5, 2}));

    void* copy = core().fn<void*(void*)>("new_BoundingBox__SWIG_2___")(box);
    void* m = translation(1, 1, 1);
    core().fn<void(void*, void*)>("BoundingBox_transform___")(copy, m);
    // The minimum (-1, 0, 0) moves by (1, 1, 1) to (0, 1, 1); the box it was copied from stays
    // where it was.
    EXPECT_EQ(corner(copy, "BoundingBox_Minimum_get___"), (V3{0, 1, 1}));
    EXPECT_EQ(corner(box, "BoundingBox_Minimum_get___"), (V3{-1, 0, 0}));
    // A reset box is invalid again, like a new one, and needs a point before its corners can be
    // read.
    core().fn<void(void*)>("BoundingBox_reset___")(copy);
    EXPECT_EQ(boxValid(copy), 0u);

    deleteMat4d(m);
    deleteVec3d(lo);
    deleteVec3d(hi);
    for (void* b : {box, inverted, reset, other, copy}) deleteBox(b);
    deleteBox(nullptr);
}

TEST_F(BindingBoundingBox, InvalidBoxAndNullHandlesAreRefused)
{
    void* box = newBox();
    // 0.0 could also be the radius of a box with one point, so the exception is what marks the box
    // as invalid.
    EXPECT_EQ(core().fn<double(void*)>("BoundingBox_Radius_get___")(box), 0.0);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "isValid()");
    // The four getters return objects, so an invalid box gives null and no handle to free.
    for (const char* getter : {"BoundingBox_Minimum_get___", "BoundingBox_Maximum_get___", "BoundingBox_Center_get___",
                               "BoundingBox_Extent_get___"}) {
        EXPECT_EQ(core().fn<void*(void*)>(getter)(box), nullptr) << getter;
        EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "isValid()");
    }

    void* p = newVec3d(0, 0, 0);
    // One good corner is not enough: no box is created, and the caller keeps its vector.
    EXPECT_EQ(core().fn<void*(void*, void*)>("new_BoundingBox__SWIG_1___")(p, nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kVecNull);
    EXPECT_EQ(core().fn<void*(void*)>("new_BoundingBox__SWIG_2___")(nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::BoundingBox const & type is null"));
    core().fn<void(void*, void*)>("BoundingBox_add__SWIG_0___")(box, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, kVecNull);
    core().fn<void(void*, void*)>("BoundingBox_add__SWIG_1___")(box, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::BoundingBox const & type is null"));
    // The box is invalid as well, yet the null matrix is what gets reported.
    core().fn<void(void*, void*)>("BoundingBox_transform___")(box, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Mat4d const & type is null"));
    // The refused calls added nothing, so the box is still without points.
    EXPECT_EQ(boxValid(box), 0u);
    // Asking a null handle gives the same 0 as an invalid box, but raises an exception too.
    EXPECT_EQ(boxValid(nullptr), 0u);
    EXPECT_ONE_RAISED(Kind::Application, std::string("Null object handle: tov::BoundingBox"));

    deleteVec3d(p);
    deleteBox(box);
}
