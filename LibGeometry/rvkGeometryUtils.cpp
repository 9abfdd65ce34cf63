#include "rvkGeometryUtils.h"

#include <cmath>

namespace rvk {

namespace {

// The single-precision 1e-30 widened, as the line test has always used it.
const double EPS = static_cast<double>(1e-30f);

bool allComponentsBelowEps(const Vector3<double>& v)
{
    return std::fabs(v.x()) < EPS && std::fabs(v.y()) < EPS && std::fabs(v.z()) < EPS;
}

}  // namespace

bool GeometryUtils::closestPointsOfTwoLines(const Vector3<double>& p1, const Vector3<double>& p2,
                                            const Vector3<double>& p3, const Vector3<double>& p43,
                                            Vector3<double>& pa, Vector3<double>& pb,
                                            double* mua, double* mub)
{
    if (allComponentsBelowEps(p43)) return false;

    const Vector3<double> p21 = p2 - p1;
    if (allComponentsBelowEps(p21)) return false;

    const Vector3<double> p13 = p1 - p3;

    const double d1343 = p13.dot(p43);
    const double d4321 = p43.dot(p21);
    const double d1321 = p13.dot(p21);
    const double d4343 = p43.dot(p43);
    const double d2121 = p21.dot(p21);

    const double denom = d2121 * d4343 - d4321 * d4321;
    if (std::fabs(denom) < EPS) return false;

    const double numer = d1343 * d4321 - d1321 * d4343;
    const double ua = numer / denom;
    const double ub = (d1343 + d4321 * ua) / d4343;

    pa = p1 + p21 * ua;
    pb = p3 + p43 * ub;
    if (mua) *mua = ua;
    if (mub) *mub = ub;
    return true;
}

}  // namespace rvk
