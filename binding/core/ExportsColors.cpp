// Entry points of tov::Color3f and tov::Color4f. The component constructors check the range;
// the setters store any value.

#include "tovBindingTypes.h"

using tov::Color3f;
using tov::Color4f;

// Each use produces a getter and a setter for one component: (Color3f, R, r) gives
// Color3f_R_get___ and Color3f_R_set___. The setter assigns to what the accessor returns, so the
// accessor has to yield something writable. The cast to void drops the assignment's value, as the
// entry point returns nothing.
#define TOVB_COLOR_COMPONENT(C, Name, accessor) \
    TOVB_METHOD(C##_##Name##_get___, tov::C, float, self.accessor()) \
    TOVB_METHOD(C##_##Name##_set___, tov::C, void, (void)(self.accessor() = a0), float)

// Holds what both colour classes share. Suffix 0 builds a default colour and suffix 1 a copy;
// suffix 2 is left to the component constructor, whose argument count differs per class.
#define TOVB_COLOR_COMMON(C) \
    TOVB_NEW(new_##C##__SWIG_0___, tov::C, ()) \
    TOVB_NEW(new_##C##__SWIG_1___, tov::C, (a0), const tov::C&) \
    TOVB_DELETE(delete_##C##___, tov::C) \
    TOVB_COLOR_COMPONENT(C, R, r) \
    TOVB_COLOR_COMPONENT(C, G, g) \
    TOVB_COLOR_COMPONENT(C, B, b) \
    TOVB_METHOD(C##_IsValid_get___, tov::C, bool, self.isValid())

// Color4f goes through the same list and then adds a fourth constructor argument and the A
// component, which Color3f lacks.
TOVB_COLOR_COMMON(Color3f)
TOVB_NEW(new_Color3f__SWIG_2___, Color3f, (a0, a1, a2), float, float, float)

TOVB_COLOR_COMMON(Color4f)
TOVB_NEW(new_Color4f__SWIG_2___, Color4f, (a0, a1, a2, a3), float, float, float, float)
TOVB_COLOR_COMPONENT(Color4f, A, a)
