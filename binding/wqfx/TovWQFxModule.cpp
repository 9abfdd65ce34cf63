// The callback tables and registration entry points of the result-file library.

#include "tovBindingRuntime.h"

TOVB_DEFINE_MODULE(TovWQFx_module)
