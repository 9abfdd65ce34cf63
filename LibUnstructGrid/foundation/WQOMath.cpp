#include "WQOMath.h"

#include <cmath>
#include <cstdint>

namespace {

const float kFloatZeroLimit = 1e-30f;
const float kFloatRatioLow = 0.99999f;
const float kFloatRatioHigh = 1.00001f;
const double kSquareCutOff = 1e-18;
const double kLn2 = 0.6931471805599453;

}  // namespace

//--------------------------------------------------------------------------------------------------
// Tolerant comparison
//--------------------------------------------------------------------------------------------------

bool WQIsZero(float f)
{
    return std::fabs(f) < kFloatZeroLimit;
}

// WQFeq(float, float): relative equality as for doubles, in single precision.
bool WQFeq(float a, float b)
{
    if (std::isnan(a) || std::isnan(b)) return false;
    if (a == b) return true;

    float fLarge = b;
    float fSmall = a;
    if (std::fabs(static_cast<double>(a)) > std::fabs(static_cast<double>(b)))
    {
        fLarge = a;
        fSmall = b;
    }

    if (!(std::fabs(static_cast<double>(fLarge)) > 0.0)) return true;
    if (fSmall == 0.0f) return WQIsZero(fLarge);

    const float fRatio = fSmall / fLarge;
    return fRatio >= kFloatRatioLow && fRatio <= kFloatRatioHigh;
}

bool WQFlt(float a, float b)
{
    return !WQFeq(a, b) && a < b;
}

bool WQFgt(float a, float b)
{
    return !WQFeq(a, b) && a > b;
}

bool WQFle(float a, float b)
{
    return !WQFgt(a, b);
}

bool WQFge(float a, float b)
{
    return !WQFlt(a, b);
}

//--------------------------------------------------------------------------------------------------
// Sign and rounding
//--------------------------------------------------------------------------------------------------

int WQSign(float f)
{
    return f < 0.0f ? -1 : 1;
}

int WQSign(double d)
{
    return d < 0.0 ? -1 : 1;
}

double WQRound(double d)
{
    return d < 0.0 ? std::ceil(d - 0.5) : std::floor(d + 0.5);
}

float WQRound(float f)
{
    return static_cast<float>(WQRound(static_cast<double>(f)));
}

// Half away from zero: one extra decimal is kept, 5 is added in that decimal, and the rest
// is cut off. The integer part is taken in floating point so huge values stay defined.
double WQRoundDecimals(double d, int iNumDecimals)
{
    const double dScale = std::pow(10.0, iNumDecimals + 1);
    double v = d * dScale;
    v = (d < 0.0) ? v - 5.0 : v + 5.0;
    v = v / 10.0;
    v = std::trunc(v);
    return v / std::pow(10.0, iNumDecimals);
}

float WQRoundDecimals(float f, int iNumDecimals)
{
    const float fScale = std::pow(10.0f, static_cast<float>(iNumDecimals + 1));
    float v = f * fScale;
    v = (f < 0.0f) ? v - 5.0f : v + 5.0f;
    v = v / 10.0f;
    v = std::trunc(v);
    return v / std::pow(10.0f, static_cast<float>(iNumDecimals));
}

double WQRoundSignificant(double d, int iNumDigits)
{
    if (WQIsZero(d)) return 0.0;
    // The scaling loops below would never end on an infinity.
    if (!std::isfinite(d)) return d;

    double a = std::fabs(d);
    int iExponent = 0;
    if (a > 1.0)
    {
        while (a > 1.0)
        {
            a /= 10.0;
            iExponent++;
        }
    }
    else
    {
        while (a < 0.1)
        {
            a *= 10.0;
            iExponent--;
        }
    }

    const double dDigits = std::pow(10.0, iNumDigits);
    a = std::floor(a * dDigits + 0.5) / dDigits;
    const double r = a * std::pow(10.0, iExponent);
    return d < 0.0 ? -r : r;
}

int WQDivToInt(float a, float b)
{
    if (WQIsZero(b)) return 2147483647;
    const float fQuotient = a / b;
    // A quotient that no int can hold is answered like a zero divisor.
    if (!(fQuotient > -2147483648.0f && fQuotient < 2147483648.0f)) return 2147483647;
    return static_cast<int>(fQuotient);
}

//--------------------------------------------------------------------------------------------------
// Squares and powers
//--------------------------------------------------------------------------------------------------

// 32-bit wrap-around arithmetic, done unsigned so an overflow stays defined.
int WQSquare(int i, bool bKeepSign)
{
    const uint32_t u = static_cast<uint32_t>(i);
    uint32_t uSquare = u * u;
    if (bKeepSign && i < 0) uSquare = 0u - uSquare;
    return static_cast<int32_t>(uSquare);
}

float WQSquare(float f, bool bKeepSign)
{
    if (std::fabs(static_cast<double>(f)) < kSquareCutOff) return 0.0f;
    const float fSquare = f * f;
    return (bKeepSign && f < 0.0f) ? -fSquare : fSquare;
}

double WQSquare(double d, bool bKeepSign)
{
    if (std::fabs(d) < kSquareCutOff) return 0.0;
    const double dSquare = d * d;
    return (bKeepSign && d < 0.0) ? -dSquare : dSquare;
}

// Defined for n from 0 to 30; any other exponent has no 32-bit signed power and gives 0.
int WQPowerOfTwo(int n)
{
    if (n < 0 || n > 30) return 0;
    return 1 << n;
}

// Bit-based, so exact powers map to themselves and 0 gives 1 (2^0). Above 2^31 no 32-bit
// power of two is large enough; 0 tells the caller so.
unsigned int WQNextPowerOfTwo(unsigned int n)
{
    if (n <= 1u) return 1u;
    if (n > 0x80000000u) return 0u;
    unsigned int uPower = 1u;
    while (uPower < n) uPower <<= 1;
    return uPower;
}

double WQLog2(double x)
{
    return std::log(x) / kLn2;
}
