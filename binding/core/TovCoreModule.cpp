// The callback tables and registration entry points of the core library.

#include "tovBindingRuntime.h"

TOVB_DEFINE_MODULE(TovCore_module)
