#pragma once

#include <stdexcept>

#include "rvkAssert.h"

// Destructors never throw: a failed check there is logged as any assertion is, and the
// teardown goes on.
#define RVK_ASSERT_IN_DESTRUCTOR(condition) \
    do { try { RVK_ASSERT(condition); } catch (const std::logic_error&) {} } while (false)
