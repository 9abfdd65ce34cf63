#pragma once

// Element topology helpers outside the element set.

#include "WQOFEMElements.h"

// The z component of (b - a) x (c - a): positive when a, b, c turn counter-clockwise seen from
// +z, 0 when collinear.
inline double WQCrossProductXY(const WQVector& a, const WQVector& b, const WQVector& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}
