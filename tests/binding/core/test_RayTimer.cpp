// Rays and timers through the exported entry points.

#include "CoreValues.h"

#include <chrono>
#include <thread>

using namespace tovtest;

namespace {

// Arrays compare with == and no tolerance, so the tests use vectors whose results are exact in a
// double.
typedef std::array<double, 3> V3;

void* newRay()
{
    return core().fn<void*()>("new_Ray__SWIG_0___")();
}

void deleteRay(void* r)
{
    core().fn<void(void*)>("delete_Ray___")(r);
}

V3 originOf(void* ray)
{
    return takeVec3d(core().fn<void*(void*)>("Ray_Origin_get___")(ray));
}

V3 directionOf(void* ray)
{
    return takeVec3d(core().fn<void*(void*)>("Ray_Direction_get___")(ray));
}

// Serves both vector setters, chosen by entry name. The temporary vector is freed right after the
// call, so the ray has to keep the numbers and not the handle.
void setVector(const char* setter, void* ray, double x, double y, double z)
{
    void* v = newVec3d(x, y, z);
    core().fn<void(void*, void*)>(setter)(ray, v);
    deleteVec3d(v);
}

using BindingRay = CoreFixture;
using BindingTimer = CoreFixture;

}  // namespace

TEST_F(BindingRay, AttributesAndIndependentCopies)
{
    void* ray = newRay();
    EXPECT_EQ(originOf(ray), (V3{0, 0, 0}));
    // A new ray starts at the zero point and looks along the negative z axis.
    EXPECT_EQ(directionOf(ray), (V3{0, 0, -1}));

    // Each read is a new vector of the client's; changing it leaves the ray alone.
    void* o1 = core().fn<void*(void*)>("Ray_Origin_get___")(ray);
    void* o2 = core().fn<void*(void*)>("Ray_Origin_get___")(ray);
    EXPECT_NE(o1, o2);
    // If the getter gave out the ray's own vector, this write would make the origin's x read 9.
    core().fn<void(void*, double)>("Vec3d_X_set___")(o1, 9.0);
    EXPECT_EQ(originOf(ray), (V3{0, 0, 0}));
    deleteVec3d(o1);
    deleteVec3d(o2);

    setVector("Ray_Origin_set___", ray, 1, 2, 3);
    // The direction is stored at unit length, so (0, 2, 0) reads back as (0, 1, 0), while the
    // origin is kept as given.
    setVector("Ray_Direction_set___", ray, 0, 2, 0);
    EXPECT_EQ(originOf(ray), (V3{1, 2, 3}));
    EXPECT_EQ(directionOf(ray), (V3{0, 1, 0}));
    core().fn<void(void*, double)>("Ray_MinimumDistance_set___")(ray, 0.5);
    core().fn<void(void*, double)>("Ray_MaximumDistance_set___")(ray, 10.0);
    core().fn<void(void*, double)>("Ray_setPointAndLineSizeInPixels___")(ray, 4.0);
    EXPECT_EQ(core().fn<double(void*)>("Ray_MinimumDistance_get___")(ray), 0.5);
    EXPECT_EQ(core().fn<double(void*)>("Ray_MaximumDistance_get___")(ray), 10.0);
    EXPECT_EQ(core().fn<double(void*)>("Ray_pointAndLineSizeInPixels___")(ray), 4.0);

    // Copied while the origin is (1, 2, 3). Moving the source to (7, 7, 7) must not move the copy.
    void* copy = core().fn<void*(void*)>("new_Ray__SWIG_1___")(ray);
    setVector("Ray_Origin_set___", ray, 7, 7, 7);
    EXPECT_EQ(originOf(copy), (V3{1, 2, 3}));
    EXPECT_EQ(core().fn<double(void*)>("Ray_MaximumDistance_get___")(copy), 10.0);
    deleteRay(copy);
    deleteRay(ray);
    deleteRay(nullptr);
}

TEST_F(BindingRay, NullHandlesAreRefused)
{
    void* ray = newRay();
    // Differs from the default origin, so a refused setter that reset it would be noticed.
    setVector("Ray_Origin_set___", ray, 1, 2, 3);

    EXPECT_EQ(core().fn<void*(void*)>("new_Ray__SWIG_1___")(nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Ray const & type is null"));
    // The setters would read through the vector handle: refused, the ray unchanged.
    for (const char* setter : {"Ray_Origin_set___", "Ray_Direction_set___"}) {
        core().fn<void(void*, void*)>(setter)(ray, nullptr);
        EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Vec3d const & type is null")) << setter;
    }
    EXPECT_EQ(originOf(ray), (V3{1, 2, 3}));
    EXPECT_EQ(directionOf(ray), (V3{0, 0, -1}));

    EXPECT_EQ(core().fn<void*(void*)>("Ray_Origin_get___")(nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::Application, std::string("Null object handle: tov::Ray"));
    // The 0.0 comes with the exception and is no distance of a ray.
    EXPECT_EQ(core().fn<double(void*)>("Ray_MinimumDistance_get___")(nullptr), 0.0);
    EXPECT_ONE_RAISED(Kind::Application, std::string("Null object handle: tov::Ray"));
    deleteRay(ray);
}

TEST_F(BindingTimer, TimeAndLaps)
{
    void* timer = core().fn<void*()>("new_Timer___")();
    auto time = core().fn<double(void*)>("Timer_Time_get___");
    auto lap = core().fn<double(void*)>("Timer_LapTime_get___");

    // The sleep lasts at least 50 ms but may last longer on a busy machine, so the checks set a
    // lower bound of 0.05 seconds and no upper one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double t1 = time(timer);
    EXPECT_GE(t1, 0.05);
    // The first lap spans the sleep; the second spans only the gap between these two calls. Other
    // work put between them would lengthen the second lap.
    const double lap1 = lap(timer);
    const double lap2 = lap(timer);
    EXPECT_GE(lap1, 0.05);
    // The second lap starts at the first reading.
    EXPECT_LT(lap2, lap1);
    EXPECT_GE(lap2, 0.0);
    // Laps leave the running time alone.
    EXPECT_GE(time(timer), t1);

    core().fn<void(void*)>("Timer_restart___")(timer);
    // The restart sets back both the running time and the lap. t1 and lap1 each include the sleep,
    // and the new readings do not.
    EXPECT_LT(time(timer), t1);
    EXPECT_LT(lap(timer), lap1);

    EXPECT_EQ(time(nullptr), 0.0);
    EXPECT_ONE_RAISED(Kind::Application, std::string("Null object handle: tov::Timer"));
    core().fn<void(void*)>("delete_Timer___")(timer);
    core().fn<void(void*)>("delete_Timer___")(nullptr);
}
