#pragma once

// Element topology helpers outside the element set.

#include "WQOFEMElements.h"

// The z component of (b - a) x (c - a): positive when a, b, c turn counter-clockwise seen from
// +z, 0 when collinear.
inline double WQCrossProductXY(double ax, double ay, double bx, double by, double cx, double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}
inline double WQCrossProductXY(const WQVector& a, const WQVector& b, const WQVector& c)
{
    return WQCrossProductXY(a.x, a.y, b.x, b.y, c.x, c.y);
}
