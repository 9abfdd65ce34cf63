/*
 * Forwards the trigonometric, root and rounding calls to the standard library, float overloads
 * staying in single precision, and adds a power-of-two and a tolerance helper. Arguments are not
 * checked: sqrt of a negative or acos beyond 1 gives not-a-number.
 */
#include "rvkMath.h"

#include <cmath>

namespace rvk {

double Math::cos(double v) { return std::cos(v); }
float Math::cos(float v) { return std::cos(v); }
double Math::acos(double v) { return std::acos(v); }
float Math::acos(float v) { return std::acos(v); }
double Math::sin(double v) { return std::sin(v); }
float Math::sin(float v) { return std::sin(v); }
double Math::asin(double v) { return std::asin(v); }
float Math::asin(float v) { return std::asin(v); }
double Math::tan(double v) { return std::tan(v); }
float Math::tan(float v) { return std::tan(v); }
double Math::atan(double v) { return std::atan(v); }
float Math::atan(float v) { return std::atan(v); }
double Math::sqrt(double v) { return std::sqrt(v); }
float Math::sqrt(float v) { return std::sqrt(v); }
double Math::floor(double v) { return std::floor(v); }
float Math::floor(float v) { return std::floor(v); }
double Math::ceil(double v) { return std::ceil(v); }
float Math::ceil(float v) { return std::ceil(v); }
double Math::log10(double v) { return std::log10(v); }
float Math::log10(float v) { return std::log10(v); }
double Math::fmod(double x, double y) { return std::fmod(x, y); }
float Math::fmod(float x, float y) { return std::fmod(x, y); }

// Copies the highest set bit of v - 1 into all lower bits, then adds one: 5 becomes 4, then 7,
// then 8. The decrement keeps powers of two, so 8 stays 8. Above 2^31 no result fits and 0 comes
// back.
unsigned int Math::roundUpPow2(unsigned int v)
{
    if (v == 0) return 1;
    if (v > 0x80000000u) return 0;
    v--;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

bool Math::nearlyEqual(double a, double b)
{
    const double absA = abs(a);
    const double absB = abs(b);
    if (absA <= 1e-12 && absB <= 1e-12) return true;

    // Dividing by the larger magnitude keeps the ratio within -1 to 1; opposite signs make it
    // negative and so unequal.
    const double big = (absA > absB) ? a : b;
    const double other = (absA > absB) ? b : a;
    const double absBig = abs(big);
    if (!(absBig > 0.0)) return true;
    if (other == 0.0) return absBig < 1e-12;

    const double ratio = other / big;
    return ratio >= 0.999999999999 && ratio <= 1.000000000001;
}

}  // namespace rvk
