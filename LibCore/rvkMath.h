/*
 * Declares static scalar functions in double and float pairs; the small ones are defined here and
 * call the library wrappers such as floor. An int argument fits both overloads equally well, so
 * callers must pass a double or float explicitly.
 */
#pragma once

#include "rvkAssert.h"

namespace rvk {

// Scalar helpers and constants of the framework.
class Math
{
public:
    static constexpr double PI = 3.141592653589793;
    static constexpr float PI_F = 3.1415927f;

    static double toRadians(double degrees) { return degrees * PI / 180.0; }
    static float toRadians(float degrees) { return degrees * PI_F / 180.0f; }
    static double toDegrees(double radians) { return radians * 180.0 / PI; }
    static float toDegrees(float radians) { return radians * 180.0f / PI_F; }

    static double cos(double v);
    static float cos(float v);
    static double acos(double v);
    static float acos(float v);
    static double sin(double v);
    static float sin(float v);
    static double asin(double v);
    static float asin(float v);
    static double tan(double v);
    static float tan(float v);
    static double atan(double v);
    static float atan(float v);
    static double sqrt(double v);
    static float sqrt(float v);
    static double floor(double v);
    static float floor(float v);
    static double ceil(double v);
    static float ceil(float v);
    static double log10(double v);
    static float log10(float v);

    // Halves round up: -2.5 gives -2.
    static double round(double v) { return floor(v + 0.5); }
    static float round(float v) { return floor(v + 0.5f); }

    static double fmod(double x, double y);
    static float fmod(float x, float y);

    // Needs only a comparison and a negation from T. The smallest value of a signed integer type
    // must not be passed, since its negation overflows.
    template<typename T>
    static T abs(const T& value) { return value >= 0 ? value : -value; }

    // v & (v - 1) clears the lowest set bit: 8 & 7 is 0, but 12 & 11 leaves 8. Zero needs its own
    // test.
    static bool isPow2(unsigned int v) { return v != 0 && (v & (v - 1)) == 0; }
    static unsigned int roundUpPow2(unsigned int v);

    // Not-a-number counts as undefined.
    static bool isUndefined(double v) { return !(v < 1e308); }
    // The limit lies below the largest float, about 3.4e38, so 3e38 already counts as undefined.
    static bool isUndefined(float v) { return !(v < 2.99e38f); }

    static bool nearlyEqual(double a, double b);

    // Both ends belong to the range. A not-a-number value is in no range.
    template<typename T>
    static bool valueInRange(const T& value, const T& minVal, const T& maxVal)
    {
        RVK_ASSERT(minVal <= maxVal);
        return minVal <= value && value <= maxVal;
    }
};

}  // namespace rvk
