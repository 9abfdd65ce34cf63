#pragma once

#include "rvkVector3.h"

namespace rvk {

// Static helpers of the geometry library.
class GeometryUtils
{
public:
    // Closest points of the line through p1 and p2 and the line through p3 with direction p43:
    // pa = p1 + mua·(p2 − p1) and pb = p3 + mub·p43. False, with nothing written, when either
    // direction is (nearly) zero or the lines are (nearly) parallel. mua and mub may be null.
    static bool closestPointsOfTwoLines(const Vector3<double>& p1, const Vector3<double>& p2,
                                        const Vector3<double>& p3, const Vector3<double>& p43,
                                        Vector3<double>& pa, Vector3<double>& pb,
                                        double* mua, double* mub);
};

}  // namespace rvk
