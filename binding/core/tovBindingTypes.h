#pragma once

// Type names of the core classes as the null-argument texts spell them.

#include <vector>

#include "tovAssertManager.h"
#include "tovBindingRuntime.h"
#include "tovCoreComponent.h"
#include "tovLogManager.h"
#include "tovLogDestination.h"
#include "tovStr.h"

namespace tovbind {

TOVB_TYPE_NAME(tov::Str, "tov::Str")
TOVB_TYPE_NAME(tov::LogEvent, "tov::LogEvent")
TOVB_TYPE_NAME(tov::RefCountedObject, "tov::RefCountedObject")
TOVB_TYPE_NAME(tov::LogDestination, "tov::LogDestination")
TOVB_TYPE_NAME(tov::LogDestinationFile, "tov::LogDestinationFile")
TOVB_TYPE_NAME(tov::LogDestinationConsole, "tov::LogDestinationConsole")
TOVB_TYPE_NAME(tov::LogManager, "tov::LogManager")
TOVB_TYPE_NAME(tov::AssertManager, "tov::AssertManager")
TOVB_TYPE_NAME(tov::Instance, "tov::Instance")
TOVB_TYPE_NAME(std::vector<tov::Str>, "std::vector< tov::Str >")

}  // namespace tovbind
