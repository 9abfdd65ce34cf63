// Entry points of the component start-up and of the undefined-value constants.

#include "tovAssertManager.h"
#include "tovBindingTypes.h"
#include "tovCoreComponent.h"
#include "tovLogManager.h"
#include "tovVectors.h"

using tov::CoreComponent;
using tov::Globals;

namespace tovbind {
// Gives the two types their names inside the tovbind namespace, ahead of the entry points below
// that use these types. Keep this block above them.
TOVB_TYPE_NAME(tov::CoreComponent, "tov::CoreComponent")
TOVB_TYPE_NAME(tov::Globals, "tov::Globals")
}  // namespace tovbind
using tov::Instance;

// These entry points call static functions and need no object handle, whereas the Instance ones
// below work on a handle. The instance comes back in a PtrRef, while the log and assertion
// managers are returned as raw pointers. Among the constants, UNDEFINED_VECTOR is the one exposed
// by reference; the others are plain numbers.
TOVB_FUNC(CoreComponent_initialize__SWIG_2___, tov::PtrRef<Instance>, CoreComponent::initialize())
TOVB_FUNC(CoreComponent_version___, int, CoreComponent::version())
TOVB_FUNC(CoreComponent_versionString___, tov::Str, CoreComponent::versionString())
TOVB_FUNC(CoreComponent_logVersionInfo___, void, CoreComponent::logVersionInfo())
TOVB_FUNC(CoreComponent_logManager___, tov::LogManager*, CoreComponent::logManager())
TOVB_FUNC(CoreComponent_assertManager___, tov::AssertManager*, CoreComponent::assertManager())
TOVB_DELETE(delete_CoreComponent___, CoreComponent)

TOVB_DELETE(delete_Instance___, Instance)
TOVB_METHOD(Instance_Version_get___, Instance, int, self.version())
TOVB_METHOD(Instance_VersionString_get___, Instance, tov::Str, self.versionString())
TOVB_UPCAST(Instance_SWIGUpcast___, Instance, tov::RefCountedObject)

TOVB_CONST(UNDEFINED_INT_get___, int, tov::UNDEFINED_INT)
TOVB_CONST(UNDEFINED_FLOAT_THRESHOLD_get___, double, tov::UNDEFINED_FLOAT_THRESHOLD)
TOVB_CONST(UNDEFINED_VECTOR_get___, const tov::Vec3d&, tov::UNDEFINED_VECTOR)
TOVB_CONST(Globals_UNDEFINED_UINT_get___, size_t, Globals::UNDEFINED_UINT)
TOVB_CONST(Globals_UNDEFINED_DOUBLE_get___, double, Globals::UNDEFINED_DOUBLE)
TOVB_CONST(Globals_UNDEFINED_DOUBLE_THRESHOLD_get___, double, Globals::UNDEFINED_DOUBLE_THRESHOLD)
TOVB_CONST(Globals_UNDEFINED_FLOAT_get___, float, Globals::UNDEFINED_FLOAT)
TOVB_NEW(new_Globals___, Globals, ())
TOVB_DELETE(delete_Globals___, Globals)
