#pragma once

// Element topology helpers outside the element set.

#include "WQOFEMElements.h"

// The z component of (b - a) x (c - a): positive when a, b, c turn counter-clockwise seen from
// +z, 0 when collinear.
double WQCrossProductXY(const WQVector& a, const WQVector& b, const WQVector& c);
