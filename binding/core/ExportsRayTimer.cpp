// Entry points of tov::Ray and tov::Timer.

#include "tovBindingTypes.h"

using tov::Ray;
using tov::Timer;
using tov::Vec3d;

// The origin and direction getters return a Vec3d by value, so changing the returned vector leaves
// the ray as it was; the client has to pass the changed vector to the matching setter. The size in
// pixels has the same kind of pair, but under the member names pointAndLineSizeInPixels and
// setPointAndLineSizeInPixels, without the _get and _set endings.
TOVB_NEW(new_Ray__SWIG_0___, Ray, ())
TOVB_NEW(new_Ray__SWIG_1___, Ray, (a0), const Ray&)
TOVB_DELETE(delete_Ray___, Ray)
TOVB_METHOD(Ray_Origin_get___, Ray, Vec3d, self.origin())
// The setters read the vector at once, so a null handle is refused like a null reference.
TOVB_METHOD(Ray_Origin_set___, Ray, void, self.setOrigin(a0), const Vec3d&)
TOVB_METHOD(Ray_Direction_get___, Ray, Vec3d, self.direction())
TOVB_METHOD(Ray_Direction_set___, Ray, void, self.setDirection(a0), const Vec3d&)
TOVB_METHOD(Ray_MinimumDistance_get___, Ray, double, self.minimumDistance())
TOVB_METHOD(Ray_MinimumDistance_set___, Ray, void, self.setMinimumDistance(a0), double)
TOVB_METHOD(Ray_MaximumDistance_get___, Ray, double, self.maximumDistance())
TOVB_METHOD(Ray_MaximumDistance_set___, Ray, void, self.setMaximumDistance(a0), double)
TOVB_METHOD(Ray_pointAndLineSizeInPixels___, Ray, double, self.pointAndLineSizeInPixels())
TOVB_METHOD(Ray_setPointAndLineSizeInPixels___, Ray, void, self.setPointAndLineSizeInPixels(a0), double)

TOVB_NEW(new_Timer___, Timer, ())
TOVB_DELETE(delete_Timer___, Timer)
TOVB_METHOD(Timer_restart___, Timer, void, self.restart())
TOVB_METHOD(Timer_Time_get___, Timer, double, self.time())
TOVB_METHOD(Timer_LapTime_get___, Timer, double, self.lapTime())
