#pragma once

// Scalar math of the grid library: tolerant comparison of reals, sign and rounding
// helpers, signed squares and powers of two. Stateless; no function asserts or logs.

#include <cmath>

typedef double WQreal;

// Tolerant comparison
inline bool WQIsZero(double d) { return std::fabs(d) < 1e-60; }
bool WQIsZero(float f);
// Relative equality: the smaller magnitude divided by the larger must lie in a narrow band
// around 1. A NaN is never equal to anything, and equal infinities are equal.
inline bool WQFeq(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) return false;
    if (a == b) return true;

    double dLarge = b;
    double dSmall = a;
    if (std::fabs(a) > std::fabs(b))
    {
        dLarge = a;
        dSmall = b;
    }

    if (!(std::fabs(dLarge) > 0.0)) return true;
    if (dSmall == 0.0) return WQIsZero(dLarge);

    const double dRatio = dSmall / dLarge;
    return dRatio >= 0.999999999999 && dRatio <= 1.000000000001;
}
bool WQFeq(float a, float b);
bool WQFlt(float a, float b);
bool WQFgt(float a, float b);
bool WQFle(float a, float b);
bool WQFge(float a, float b);

// Sign, rounding
int WQSign(float f);
int WQSign(double d);
float WQRound(float f);
double WQRound(double d);
float WQRoundDecimals(float f, int iNumDecimals);
double WQRoundDecimals(double d, int iNumDecimals);
double WQRoundSignificant(double d, int iNumDigits);
int WQDivToInt(float a, float b);

// Squares and powers
int WQSquare(int i, bool bKeepSign);
float WQSquare(float f, bool bKeepSign);
double WQSquare(double d, bool bKeepSign);
int WQPowerOfTwo(int n);
unsigned int WQNextPowerOfTwo(unsigned int n);
double WQLog2(double x);
