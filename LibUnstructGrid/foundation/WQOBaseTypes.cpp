/*
 * Does the arithmetic behind small value types: sizes, rectangles, min/max ranges, colours, and
 * the identifiers of parts, items and results. No function here keeps state between calls; each
 * works on its own object and its arguments. Ranges grow through Include, which pulls min down and
 * pushes max up, and count as empty while min lies above max. Part references and items match
 * through a key in which a negative ID can stand for any other, a looser relation than their
 * equality. The colour classes hand HSV and HSL work to the free functions at the end, which
 * signal a refused hue by their result.
 */
#include "WQOBaseTypes.h"

#include "WQOMath.h"
#include "rvkAssert.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// The largest finite double. WQRealRange::GetRelativePosition returns it when the range has no
// width, so a caller can recognise the case by comparing with this value.
const double kLargestDouble = 1.7976931348623157e308;

// The largest 32-bit int marks an undefined value. Where the check is switched on, that number
// therefore cannot be used as real data.
bool IsUndefinedInt(int iValue)
{
    return iValue == 2147483647;
}

// Float to byte: truncated toward zero and held to 0 .. 255, so a component slightly
// outside 0 .. 1 gives the nearest byte instead of wrapping around (1.01 would become 1).
unsigned char TruncateToByte(double dValue)
{
    // Written as a negated test so that NaN also ends here: it fails every comparison, and
    // converting it to an integer type would be undefined behaviour.
    if (!(dValue > 0.0)) return 0;
    if (dValue >= 255.0) return 255;
    return static_cast<unsigned char>(dValue);
}

// Wildcard rule shared by the keys, part references and items.
bool MatchID(int iA, int iB, bool bWildcard)
{
    // One negative side is enough. With wildcards on, -1 matches 7; with them off, -1 matches only
    // -1.
    if (bWildcard && (iA < 0 || iB < 0)) return true;
    return iA == iB;
}

}  // namespace

//==================================================================================================
// 2D sizes and rectangles
//==================================================================================================

// A size with a zero component has no aspect ratio to keep, so it is left as it is (this also
// keeps the divisions below away from zero). Products are formed in 64 bits.
void WQIntSize2D::ScaleToFit(const WQIntSize2D& maxSize)
{
    if (IsZero() || maxSize.IsZero()) return;
    if (x == 0 || y == 0) return;

    const int64_t w = x;
    const int64_t h = y;
    const int64_t W = maxSize.x;
    const int64_t H = maxSize.y;

    // wFit is the width the size would have at the full height of the box; if that is too wide,
    // the width decides instead. 400 x 100 in 200 x 200 gives wFit 800, so the result is 200 x 50;
    // 100 x 400 gives wFit 50 and the result 50 x 200. A smaller size is enlarged in the same way.
    // Both divisions truncate, so 1000 x 1 in 100 x 100 becomes 100 x 0.
    const int64_t wFit = H * w / h;
    if (wFit > W)
    {
        x = static_cast<int>(W);
        y = static_cast<int>(W * h / w);
    }
    else
    {
        x = static_cast<int>(wFit);
        y = static_cast<int>(H);
    }
}

bool WQFloatRect2D::operator==(const WQFloatRect2D& other) const
{
    return x1 == other.x1 && y1 == other.y1 && x2 == other.x2 && y2 == other.y2;
}

// Orders each axis by itself. Intersect and Contains rely on x1 <= x2 and y1 <= y2, so corners
// given in arbitrary order have to pass through here first.
void WQFloatRect2D::Normalize()
{
    if (y1 > y2) WQSwap(y1, y2);
    if (x1 > x2) WQSwap(x1, x2);
}

void WQFloatRect2D::Translate(float dx, float dy)
{
    x1 += dx;
    x2 += dx;
    y1 += dy;
    y2 += dy;
}

// Moves each edge outward, so the width grows by twice dx and the height by twice dy. Negative
// amounts shrink the rectangle and can make its edges cross, as nothing here normalises it again.
void WQFloatRect2D::Inflate(float dx, float dy)
{
    x1 -= dx;
    x2 += dx;
    y1 -= dy;
    y2 += dy;
}

// Both rectangles are taken as normalised. An axis without overlap is zeroed in the result,
// which is stored even when the answer is false.
bool WQFloatRect2D::Intersect(const WQFloatRect2D& other)
{
    // The overlap runs from the larger lower edge to the smaller upper edge: 0 .. 10 with 5 .. 20
    // gives 5 .. 10. Separate spans come out crossed, as 0 .. 3 with 5 .. 8 gives 5 .. 3, which
    // the length tests below detect.
    WQFloatRect2D result(x1 > other.x1 ? x1 : other.x1,
                         y1 > other.y1 ? y1 : other.y1,
                         x2 < other.x2 ? x2 : other.x2,
                         y2 < other.y2 ? y2 : other.y2);

    bool bIntersects = true;
    // A length of exactly zero counts as no overlap, so rectangles that merely touch along an edge
    // do not intersect.
    if (0 >= (result.x2 - result.x1))
    {
        result.x1 = 0;
        result.x2 = 0;
        bIntersects = false;
    }
    if (0 >= (result.y2 - result.y1))
    {
        result.y1 = 0;
        result.y2 = 0;
        bIntersects = false;
    }

    *this = result;
    return bIntersects;
}

// The lower edges belong to the rectangle and the upper ones do not. A point on the edge shared by
// two adjacent rectangles is thus found in just one of them, and a rectangle without width or
// height contains nothing.
bool WQFloatRect2D::Contains(float x, float y) const
{
    return x1 <= x && x < x2 && y1 <= y && y < y2;
}

bool WQFloatRect2D::IsUndefined() const
{
    return WQIsUndefined(x1) || WQIsUndefined(y1) || WQIsUndefined(x2) || WQIsUndefined(y2);
}

bool WQIntRect2D::operator==(const WQIntRect2D& other) const
{
    return x1 == other.x1 && y1 == other.y1 && x2 == other.x2 && y2 == other.y2;
}

void WQIntRect2D::Normalize()
{
    if (y1 > y2) WQSwap(y1, y2);
    if (x1 > x2) WQSwap(x1, x2);
}

//==================================================================================================
// Float range
//==================================================================================================

bool WQFloatRange::GetMinMax(float* pfMin, float* pfMax) const
{
    RVK_ASSERT(pfMin);
    RVK_ASSERT(pfMax);
    *pfMin = min;
    *pfMax = max;
    // The bounds have been stored even when the range is empty; false warns the caller that they
    // are crossed. Undefined bounds are not looked for here.
    return !IsEmpty(false);
}

// The bounds are inclusive. A value beyond one still counts when WQFeq takes it as equal to that
// bound, which absorbs rounding differences. NaN fails each comparison and reaches the final
// false.
bool WQFloatRange::IsInRange(float fValue) const
{
    if (min <= fValue && fValue <= max) return true;
    if (fValue < min) return WQFeq(fValue, min);
    if (fValue > max) return WQFeq(fValue, max);
    return false;
}

// True means the value was changed. The range must not be empty, since crossed bounds would leave
// no value to clamp to; this is asserted.
bool WQFloatRange::Clamp(float* pfValue) const
{
    RVK_ASSERT(pfValue);
    RVK_ASSERT(max >= min);
    if (*pfValue < min)
    {
        *pfValue = min;
        return true;
    }
    if (*pfValue > max)
    {
        *pfValue = max;
        return true;
    }
    return false;
}

// Gives 0 at min and 1 at max, without clamping: in 10 .. 20 the value 25 gives 1.5. A range whose
// width WQIsZero takes as zero has no scale to divide by and yields the undefined marker.
float WQFloatRange::GetRelativePosition(float fValue) const
{
    if (WQIsZero(max - min)) return WQ_UNDEFINED_FLOAT;
    return (fValue - min) / (max - min);
}

// A range of a single value, min equal to max, is valid. A NaN bound makes this test false and the
// one in IsEmpty false as well, so without the undefined check the two are not exact opposites.
bool WQFloatRange::IsValid(bool bCheckUndefined) const
{
    if (bCheckUndefined && (WQIsUndefined(min) || WQIsUndefined(max))) return false;
    return max >= min;
}

bool WQFloatRange::IsEmpty(bool bCheckUndefined) const
{
    if (bCheckUndefined && (WQIsUndefined(min) || WQIsUndefined(max))) return true;
    return min > max;
}

bool WQFloatRange::IsUnset() const
{
    if (WQIsUndefined(min) || WQIsUndefined(max)) return true;
    // This crossed pair is the starting state for collecting values: the first one strictly
    // between -1e30 and 1e30 passes both tests in Include and becomes min and max at once.
    return min == 1e30f && max == -1e30f;
}

bool WQFloatRange::Include(float fValue, bool bSkipUndefined)
{
    if (bSkipUndefined && WQIsUndefined(fValue)) return false;
    bool bChanged = false;
    if (min > fValue)
    {
        min = fValue;
        bChanged = true;
    }
    // Deliberately not an else branch: from crossed bounds one value has to set both ends.
    // Starting at 1e30 and -1e30, including 5 gives 5 .. 5.
    if (fValue > max)
    {
        max = fValue;
        bChanged = true;
    }
    return bChanged;
}

// True means at least one bound moved. Merging a range still at 1e30 and -1e30 into one whose
// bounds lie within those limits changes nothing, so empty partial results need no special
// handling by the caller. With bSkipUndefined, one undefined bound rejects the other range as a
// whole.
bool WQFloatRange::Include(const WQFloatRange& other, bool bSkipUndefined)
{
    if (bSkipUndefined && (WQIsUndefined(other.min) || WQIsUndefined(other.max))) return false;
    bool bChanged = false;
    if (min > other.min)
    {
        min = other.min;
        bChanged = true;
    }
    if (other.max > max)
    {
        max = other.max;
        bChanged = true;
    }
    return bChanged;
}

bool WQFloatRangeWithIndex::Include(const WQFloatRangeWithIndex& other, bool bSkipUndefined)
{
    if (bSkipUndefined && (WQIsUndefined(other.min) || WQIsUndefined(other.max))) return false;
    bool bChanged = false;
    // The comparison is strict, so on equal minima the index already held stays and the order of
    // merging decides which one is reported. The same holds for the maximum below.
    if (min > other.min)
    {
        SetMin(other.min, other.iMinIndex);
        bChanged = true;
    }
    if (other.max > max)
    {
        SetMax(other.max, other.iMaxIndex);
        bChanged = true;
    }
    return bChanged;
}

// The index accompanies the value to whichever bound it moves; the first value put into a crossed
// range supplies both indices. Later equal values do not replace them.
bool WQFloatRangeWithIndex::Include(float fValue, int iIndex, bool bSkipUndefined)
{
    if (bSkipUndefined && WQIsUndefined(fValue)) return false;
    bool bChanged = false;
    if (min > fValue)
    {
        SetMin(fValue, iIndex);
        bChanged = true;
    }
    if (fValue > max)
    {
        SetMax(fValue, iIndex);
        bChanged = true;
    }
    return bChanged;
}

//==================================================================================================
// Double range
//==================================================================================================

bool WQRealRange::GetMinMax(double* pfMin, double* pfMax) const
{
    RVK_ASSERT(pfMin);
    RVK_ASSERT(pfMax);
    *pfMin = min;
    *pfMax = max;
    return !IsEmpty(false);
}

// Same rule as the float range: inclusive bounds, widened by what WQFeq accepts as equal.
bool WQRealRange::IsInRange(double fValue) const
{
    if (min <= fValue && fValue <= max) return true;
    if (fValue < min) return WQFeq(fValue, min);
    if (fValue > max) return WQFeq(fValue, max);
    return false;
}

bool WQRealRange::Clamp(double* pfValue) const
{
    RVK_ASSERT(pfValue);
    RVK_ASSERT(max >= min);
    if (*pfValue < min)
    {
        *pfValue = min;
        return true;
    }
    if (*pfValue > max)
    {
        *pfValue = max;
        return true;
    }
    return false;
}

// Unclamped like the float form, but a range without width gives kLargestDouble, not the undefined
// float marker, so callers must test for a different value.
double WQRealRange::GetRelativePosition(double fValue) const
{
    if (WQIsZero(max - min)) return kLargestDouble;
    return (fValue - min) / (max - min);
}

bool WQRealRange::IsValid(bool bCheckUndefined) const
{
    if (bCheckUndefined && (WQIsUndefined(min) || WQIsUndefined(max))) return false;
    return max >= min;
}

bool WQRealRange::IsEmpty(bool bCheckUndefined) const
{
    if (bCheckUndefined && (WQIsUndefined(min) || WQIsUndefined(max))) return true;
    return min > max;
}

bool WQRealRange::IsUnset() const
{
    if (WQIsUndefined(min) || WQIsUndefined(max)) return true;
    // The double range has its own starting pair, wider than the float one. A pair of 1e30 and
    // -1e30 stored here would be empty but not unset.
    return min == 1e300 && max == -1e300;
}

bool WQRealRange::Include(double fValue, bool bSkipUndefined)
{
    if (bSkipUndefined && WQIsUndefined(fValue)) return false;
    bool bChanged = false;
    if (min > fValue)
    {
        min = fValue;
        bChanged = true;
    }
    // Tested independently of min for the same reason as in the float range: the first value has
    // to set both bounds.
    if (fValue > max)
    {
        max = fValue;
        bChanged = true;
    }
    return bChanged;
}

bool WQRealRange::Include(const WQRealRange& other, bool bSkipUndefined)
{
    if (bSkipUndefined && (WQIsUndefined(other.min) || WQIsUndefined(other.max))) return false;
    bool bChanged = false;
    if (min > other.min)
    {
        min = other.min;
        bChanged = true;
    }
    if (other.max > max)
    {
        max = other.max;
        bChanged = true;
    }
    return bChanged;
}

bool WQRealRangeWithIndex::Include(const WQRealRangeWithIndex& other, bool bSkipUndefined)
{
    if (bSkipUndefined && (WQIsUndefined(other.min) || WQIsUndefined(other.max))) return false;
    bool bChanged = false;
    if (min > other.min)
    {
        // Bound and index are handed over together, so the index continues to name the source of
        // the extreme value after partial ranges are merged.
        SetMin(other.min, other.iMinIndex);
        bChanged = true;
    }
    if (other.max > max)
    {
        SetMax(other.max, other.iMaxIndex);
        bChanged = true;
    }
    return bChanged;
}

bool WQRealRangeWithIndex::Include(double fValue, int iIndex, bool bSkipUndefined)
{
    if (bSkipUndefined && WQIsUndefined(fValue)) return false;
    bool bChanged = false;
    if (min > fValue)
    {
        SetMin(fValue, iIndex);
        bChanged = true;
    }
    if (fValue > max)
    {
        SetMax(fValue, iIndex);
        bChanged = true;
    }
    return bChanged;
}

//==================================================================================================
// Int range
//==================================================================================================

bool WQIntRange::GetMinMax(int* piMin, int* piMax) const
{
    RVK_ASSERT(piMin);
    RVK_ASSERT(piMax);
    *piMin = min;
    *piMax = max;
    return !IsEmpty(false);
}

bool WQIntRange::Clamp(int* piValue) const
{
    RVK_ASSERT(piValue);
    RVK_ASSERT(max >= min);
    if (*piValue < min)
    {
        *piValue = min;
        return true;
    }
    if (*piValue > max)
    {
        *piValue = max;
        return true;
    }
    return false;
}

// The undefined marker is itself an ordinary large int, so 0 .. 2147483647 passes the plain order
// test and is refused only with bCheckUndefined.
bool WQIntRange::IsValid(bool bCheckUndefined) const
{
    if (bCheckUndefined && (IsUndefinedInt(min) || IsUndefinedInt(max))) return false;
    return max >= min;
}

bool WQIntRange::IsEmpty(bool bCheckUndefined) const
{
    if (bCheckUndefined && (IsUndefinedInt(min) || IsUndefinedInt(max))) return true;
    return min > max;
}

bool WQIntRange::Include(int iValue, bool bSkipUndefined)
{
    // Without this skip the undefined marker would be taken as a number and, being the largest
    // int, would become max.
    if (bSkipUndefined && IsUndefinedInt(iValue)) return false;
    bool bChanged = false;
    if (min > iValue)
    {
        min = iValue;
        bChanged = true;
    }
    if (iValue > max)
    {
        max = iValue;
        bChanged = true;
    }
    return bChanged;
}

bool WQIntRange::Include(const WQIntRange& other, bool bSkipUndefined)
{
    if (bSkipUndefined && (IsUndefinedInt(other.min) || IsUndefinedInt(other.max))) return false;
    bool bChanged = false;
    if (min > other.min)
    {
        min = other.min;
        bChanged = true;
    }
    if (other.max > max)
    {
        max = other.max;
        bChanged = true;
    }
    return bChanged;
}

//==================================================================================================
// Colours
//==================================================================================================

// Multiplied in single precision, rounded to one decimal, then truncated: 0.999 gives 254.
WQByteColor::WQByteColor(const WQRGBColor& color)
{
    // The rounding lifts products that fall just short of a whole number: 127.98 becomes 128.0 and
    // gives 128, where truncation alone would give 127.
    r = TruncateToByte(WQRoundDecimals(color.r * 255.0f, 1));
    g = TruncateToByte(WQRoundDecimals(color.g * 255.0f, 1));
    b = TruncateToByte(WQRoundDecimals(color.b * 255.0f, 1));
}

// Reads three consecutive floats and truncates without the rounding step used for WQRGBColor, so
// the same component can give a byte one lower here. Set follows this rule too.
WQByteColor::WQByteColor(const float* pfRGB)
{
    RVK_ASSERT(pfRGB);
    r = TruncateToByte(pfRGB[0] * 255.0f);
    g = TruncateToByte(pfRGB[1] * 255.0f);
    b = TruncateToByte(pfRGB[2] * 255.0f);
}

void WQByteColor::Set(float fR, float fG, float fB)
{
    r = TruncateToByte(fR * 255.0f);
    g = TruncateToByte(fG * 255.0f);
    b = TruncateToByte(fB * 255.0f);
}

// The tolerance applies to each channel separately, not to a combined distance: with 2, a
// difference of 2 in all three channels passes but 3 in a single one fails. A negative tolerance
// matches nothing.
bool WQByteColor::IsEqual(const WQByteColor& other, int iTolerance) const
{
    if (iTolerance == 0) return *this == other;
    return std::abs(static_cast<int>(r) - static_cast<int>(other.r)) <= iTolerance &&
           std::abs(static_cast<int>(g) - static_cast<int>(other.g)) <= iTolerance &&
           std::abs(static_cast<int>(b) - static_cast<int>(other.b)) <= iTolerance;
}

void WQByteColor::Invert()
{
    r = static_cast<unsigned char>(255 - r);
    g = static_cast<unsigned char>(255 - g);
    b = static_cast<unsigned char>(255 - b);
}

// Results are held to 0 .. 255 per channel. Scaling (200, 100, 50) by 2 gives (255, 200, 100), so
// once a channel saturates the proportions, and with them the hue, change.
void WQByteColor::Scale(float fFactor)
{
    r = TruncateToByte(fFactor * static_cast<float>(r));
    g = TruncateToByte(fFactor * static_cast<float>(g));
    b = TruncateToByte(fFactor * static_cast<float>(b));
}

WQRGBColor::WQRGBColor(const WQByteColor& color)
    : r(static_cast<float>(color.r / 255.0)),
      g(static_cast<float>(color.g / 255.0)),
      b(static_cast<float>(color.b / 255.0))
{
}

bool WQRGBColor::IsValid() const
{
    return WQIsInRange(r, 0.0f, 1.0f) && WQIsInRange(g, 0.0f, 1.0f) && WQIsInRange(b, 0.0f, 1.0f);
}

void WQRGBColor::Invert()
{
    r = 1.0f - r;
    g = 1.0f - g;
    b = 1.0f - b;
}

// The weights add up to 1, so a grey gives back its own level and white gives 1.
float WQRGBColor::GetLuminance() const
{
    return 0.2125f * r + 0.7154f * g + 0.0721f * b;
}

// Picks black or white, whichever stands out from this colour: yellow has luminance 0.9279 and
// gets black, blue has 0.0721 and gets white. Exactly 0.5 gets white.
WQRGBColor WQRGBColor::GetContrastColor() const
{
    if (static_cast<double>(GetLuminance()) > 0.5) return WQRGBColor(WQByteColor(0, 0, 0));
    return WQRGBColor(WQByteColor(255, 255, 255));
}

bool WQRGBColor::SetFromHSV(float fH, float fS, float fV)
{
    // Filled with the present colour because WQHSVToRGB writes nothing when it refuses a hue; the
    // Set below then puts back the old components and the colour is unchanged.
    float afRGB[3] = {r, g, b};
    const bool bOk = WQHSVToRGB(fH, fS, fV, afRGB);
    Set(afRGB[0], afRGB[1], afRGB[2]);
    return bOk;
}

void WQRGBColor::GetHSV(float* pfH, float* pfS, float* pfV) const
{
    WQRGBToHSV(*this, pfH, pfS, pfV);
}

bool WQRGBColor::SetFromHSL(float fH, float fS, float fL)
{
    // Same arrangement as for HSV: a hue refused by WQHSLToRGB leaves the present colour in place.
    // The accepted hues differ, as HSL also takes negative ones down to -360.
    float afRGB[3] = {r, g, b};
    const bool bOk = WQHSLToRGB(fH, fS, fL, afRGB);
    Set(afRGB[0], afRGB[1], afRGB[2]);
    return bOk;
}

void WQRGBColor::GetHSL(float* pfH, float* pfS, float* pfL) const
{
    WQRGBToHSL(*this, pfH, pfS, pfL);
}

WQRGBAColor::WQRGBAColor(const WQByteColor& color)
    : r(static_cast<float>(color.r / 255.0)),
      g(static_cast<float>(color.g / 255.0)),
      b(static_cast<float>(color.b / 255.0)),
      a(1.0f)
{
}

bool WQRGBAColor::operator==(const WQRGBAColor& other) const
{
    return r == other.r && g == other.g && b == other.b && a == other.a;
}

bool WQRGBAColor::IsValid() const
{
    return WQIsInRange(r, 0.0f, 1.0f) && WQIsInRange(g, 0.0f, 1.0f) && WQIsInRange(b, 0.0f, 1.0f) &&
           WQIsInRange(a, 0.0f, 1.0f);
}

// Alpha is inverted along with the colour, so an opaque colour becomes fully transparent.
void WQRGBAColor::Invert()
{
    r = 1.0f - r;
    g = 1.0f - g;
    b = 1.0f - b;
    a = 1.0f - a;
}

//==================================================================================================
// Identifier pairs, keys, part references and items
//==================================================================================================

bool WQIntPair::IsValid(bool bBoth) const
{
    if (bBoth) return iFirst >= 0 && iSecond >= 0;
    return iFirst >= 0 || iSecond >= 0;
}

// Orders by first ID, then second. Negative IDs are compared as plain numbers and sort first;
// wildcards play no part, which keeps this a consistent order for sorted containers.
bool WQIntPairKey::operator<(const WQIntPairKey& other) const
{
    if (iFirst != other.iFirst) return iFirst < other.iFirst;
    return iSecond < other.iSecond;
}

// With wildcards this is not an equivalence: (1, -1) matches both (1, 2) and (1, 3), which do not
// match each other. It suits searches, not grouping or use as a container's equality.
bool WQIntPairKey::Matches(const WQIntPairKey& other, bool bWildcard) const
{
    return MatchID(iFirst, other.iFirst, bWildcard) && MatchID(iSecond, other.iSecond, bWildcard);
}

bool WQPartRef::operator==(const WQPartRef& other) const
{
    return key == other.key && iExtraID1 == other.iExtraID1 && iExtraID2 == other.iExtraID2;
}

// The extra IDs come before the geometry and part IDs here, but after the key in the other
// overload. Since all four are ints, swapped arguments would compile unnoticed.
void WQPartRef::Set(int iExtra1, int iExtra2, int iGeometryID, int iPartID)
{
    key.Set(iGeometryID, iPartID);
    iExtraID1 = iExtra1;
    iExtraID2 = iExtra2;
}

void WQPartRef::Set(const WQIntPairKey& partKey, int iExtra1, int iExtra2)
{
    key = partKey;
    iExtraID1 = iExtra1;
    iExtraID2 = iExtra2;
}

void WQPartRef::SetUndefined()
{
    key.SetUndefined();
    iExtraID1 = -1;
    iExtraID2 = -1;
}

// The key is required in each case; the extra IDs count only when the caller asks for them.
bool WQPartRef::IsDefined(bool bCheckExtraID1, bool bCheckExtraID2) const
{
    if (!key.IsDefined()) return false;
    if (bCheckExtraID1 && iExtraID1 < 0) return false;
    if (bCheckExtraID2 && iExtraID2 < 0) return false;
    return true;
}

// An extra ID whose check is off is ignored even if the two sides differ, so a match can be
// broader than operator== with wildcards off as well.
bool WQPartRef::Matches(const WQPartRef& other, bool bCheckExtraID1, bool bCheckExtraID2, bool bWildcard) const
{
    if (!key.Matches(other.key, bWildcard)) return false;
    if (bCheckExtraID1 && !MatchID(iExtraID1, other.iExtraID1, bWildcard)) return false;
    if (bCheckExtraID2 && !MatchID(iExtraID2, other.iExtraID2, bWildcard)) return false;
    return true;
}

bool WQPartItem::operator==(const WQPartItem& other) const
{
    return WQPartRef::operator==(other) && iItemIndex == other.iItemIndex && ubItemSubIndex == other.ubItemSubIndex;
}

void WQPartItem::Set(int iExtra1, int iExtra2, int iGeometryID, int iPartID, int iItem, unsigned char ubSubIndex)
{
    WQPartRef::Set(iExtra1, iExtra2, iGeometryID, iPartID);
    iItemIndex = iItem;
    ubItemSubIndex = ubSubIndex;
}

void WQPartItem::Set(const WQPartRef& ref, int iItem, unsigned char ubSubIndex)
{
    WQPartRef::Set(ref);
    iItemIndex = iItem;
    ubItemSubIndex = ubSubIndex;
}

void WQPartItem::SetUndefined()
{
    WQPartRef::SetUndefined();
    iItemIndex = -1;
    // 255 stands for no sub-index, as the unsigned byte cannot hold the -1 used for the other
    // fields. IsValid tests for this same value.
    ubItemSubIndex = 255;
}

bool WQPartItem::Matches(const WQPartItem& other, bool bCheckExtraID1, bool bCheckExtraID2, bool bWildcard) const
{
    if (!WQPartRef::Matches(other, bCheckExtraID1, bCheckExtraID2, bWildcard)) return false;
    if (!MatchID(iItemIndex, other.iItemIndex, bWildcard)) return false;
    // With wildcards on, the sub-index is not compared at all, so items that differ only there
    // match.
    if (!bWildcard && ubItemSubIndex != other.ubItemSubIndex) return false;
    return true;
}

// Item types of selections: 0 none; 1 node, 2 polygon, 3 polygon edge, 4 element; 5 element
// node, 6 element face, 7 element face node, 8 element edge; 9 part; 10 and above need nothing.
bool WQPartItem::IsValid(int iItemType) const
{
    if (iItemType == 0) return false;
    if (iItemType >= 1 && iItemType <= 4) return iItemIndex >= 0 && key.IsDefined();
    // These types name a place inside an item, so the item index alone is not enough and the
    // sub-index must be set too.
    if (iItemType >= 5 && iItemType <= 8) return ubItemSubIndex != 255 && iItemIndex >= 0 && key.IsDefined();
    if (iItemType == 9) return key.IsDefined();
    return true;
}

//==================================================================================================
// Result identifiers
//==================================================================================================

bool WQResultID::operator<(const WQResultID& other) const
{
    if (iResultID != other.iResultID) return iResultID < other.iResultID;
    return iSectionID < other.iSectionID;
}

//==================================================================================================
// Free helpers
//==================================================================================================

bool WQIsInRange(int iValue, int iMin, int iMax)
{
    return iMin <= iValue && iValue <= iMax;
}

bool WQIsInRange(unsigned int uiValue, unsigned int uiMin, unsigned int uiMax)
{
    return uiMin <= uiValue && uiValue <= uiMax;
}

// Inclusive at both ends and without tolerance, unlike the ranges' IsInRange. NaN fails, so a
// colour with such a component is not valid.
bool WQIsInRange(float fValue, float fMin, float fMax)
{
    return fValue >= fMin && fMax >= fValue;
}

// True means the value was moved to a bound. The limits must be in order; iMin equal to iMax is
// allowed and forces that one value.
bool WQClamp(int* piValue, int iMin, int iMax)
{
    RVK_ASSERT(piValue);
    RVK_ASSERT(iMax >= iMin);
    if (*piValue < iMin)
    {
        *piValue = iMin;
        return true;
    }
    if (*piValue > iMax)
    {
        *piValue = iMax;
        return true;
    }
    return false;
}

bool WQClamp(unsigned int* puiValue, unsigned int uiMin, unsigned int uiMax)
{
    RVK_ASSERT(puiValue);
    RVK_ASSERT(uiMax >= uiMin);
    if (*puiValue < uiMin)
    {
        *puiValue = uiMin;
        return true;
    }
    if (*puiValue > uiMax)
    {
        *puiValue = uiMax;
        return true;
    }
    return false;
}

bool WQHSVToRGB(float fH, float fS, float fV, float* pRGB)
{
    RVK_ASSERT(pRGB);
    WQClamp(&fS, 0.0f, 1.0f);
    WQClamp(&fV, 0.0f, 1.0f);

    // Greys are settled before the hue is examined, so the -1 that WQRGBToHSV gives for a colour
    // without hue is accepted on the way back.
    if (fS == 0.0f)
    {
        pRGB[0] = fV;
        pRGB[1] = fV;
        pRGB[2] = fV;
        return true;
    }
    // A negative hue is refused; so is one that is not finite, which has no sector.
    if (fH < 0.0f || !std::isfinite(fH)) return false;

    // The hue circle is split into six sectors of 60 degrees; i is the sector and f the position
    // in it, with 360 wrapping to 0. Hue 210 at full saturation and value gives h = 3.5, i = 3, f
    // = 0.5, p = 0 and q = 0.5, so the colour is (0, 0.5, 1). The default case serves sector 5.
    const float h = std::fmod(fH, 360.0f) / 60.0f;
    const int i = static_cast<int>(h);
    const float f = h - static_cast<float>(i);
    const float p = fV * (1.0f - fS);
    const float q = fV * (1.0f - fS * f);
    const float t = fV * (1.0f - fS * (1.0f - f));

    float fR = fV, fG = t, fB = p;
    switch (i)
    {
        case 0: fR = fV; fG = t;  fB = p;  break;
        case 1: fR = q;  fG = fV; fB = p;  break;
        case 2: fR = p;  fG = fV; fB = t;  break;
        case 3: fR = p;  fG = q;  fB = fV; break;
        case 4: fR = t;  fG = p;  fB = fV; break;
        default: fR = fV; fG = p; fB = q;  break;
    }
    pRGB[0] = fR;
    pRGB[1] = fG;
    pRGB[2] = fB;
    return true;
}

void WQRGBToHSV(const WQRGBColor& color, float* pfH, float* pfS, float* pfV)
{
    float fMax = color.r;
    if (color.g > fMax) fMax = color.g;
    if (color.b > fMax) fMax = color.b;
    float fMin = color.r;
    if (color.g < fMin) fMin = color.g;
    if (color.b < fMin) fMin = color.b;

    const float fV = fMax;
    const float fDelta = fMax - fMin;
    // Black has no maximum to divide by, so its saturation is set to 0, which also skips the hue
    // calculation below.
    const float fS = (fMax != 0.0f) ? fDelta / fMax : 0.0f;

    // Stays -1 for black and greys, which have no hue.
    float fH = -1.0f;
    if (fS != 0.0f)
    {
        RVK_ASSERT(fDelta > 0);
        if (color.r == fMax)
            fH = (color.g - color.b) / fDelta;
        else if (color.g == fMax)
            fH = 2.0f + (color.b - color.r) / fDelta;
        else if (color.b == fMax)
            fH = 4.0f + (color.r - color.g) / fDelta;
        fH *= 60.0f;
        // Only the red branch can go below zero, when blue exceeds green: (1, 0, 0.5) gives -0.5,
        // then -30, and finally 330.
        if (fH < 0.0f) fH += 360.0f;
    }

    // Each output pointer may be null, so a caller can ask for just the parts it needs.
    if (pfH) *pfH = fH;
    if (pfS) *pfS = fS;
    if (pfV) *pfV = fV;
}

// One colour channel as a function of hue: it rises from fN1 to fN2 over 0 .. 60, holds to 180,
// falls back by 240 and stays at fN1 for the rest of the circle. WQHSLToRGB reads this one curve
// three times, shifted by 120 degrees.
float WQHSLHueValue(float fN1, float fN2, float fHue)
{
    if (fHue > 360.0f)
        fHue -= 360.0f;
    else if (fHue < 0.0f)
        fHue += 360.0f;

    if (fHue < 60.0f) return fN1 + (fN2 - fN1) * fHue / 60.0f;
    if (fHue < 180.0f) return fN2;
    if (fHue < 240.0f) return fN1 + (fN2 - fN1) * (240.0f - fHue) / 60.0f;
    return fN1;
}

bool WQHSLToRGB(float fH, float fS, float fL, float* pRGB)
{
    RVK_ASSERT(pRGB);
    WQClamp(&fS, 0.0f, 1.0f);
    WQClamp(&fL, 0.0f, 1.0f);

    if (fS == 0.0f)
    {
        pRGB[0] = fL;
        pRGB[1] = fL;
        pRGB[2] = fL;
        return true;
    }

    // m2 is the highest and m1 the lowest channel level, placed so that their mean is the
    // lightness. For lightness 0.5 and saturation 1 they are 1 and 0; hue 210 then gives red 0,
    // green 0.5 and blue 1.
    const float m2 = (fL <= 0.5f) ? fL + fL * fS : fL + fS - fL * fS;
    const float m1 = 2.0f * fL - m2;

    // Refused before anything is written, so pRGB keeps its content. Greys have already returned
    // above, whatever their hue.
    if (fH < -360.0f || fH > 360.0f) return false;

    pRGB[0] = WQHSLHueValue(m1, m2, fH + 120.0f);
    pRGB[1] = WQHSLHueValue(m1, m2, fH);
    pRGB[2] = WQHSLHueValue(m1, m2, fH - 120.0f);
    return true;
}

void WQRGBToHSL(const WQRGBColor& color, float* pfH, float* pfS, float* pfL)
{
    float fMax = color.r;
    if (color.g > fMax) fMax = color.g;
    if (color.b > fMax) fMax = color.b;
    float fMin = color.r;
    if (color.g < fMin) fMin = color.g;
    if (color.b < fMin) fMin = color.b;

    const float fL = (fMax + fMin) / 2.0f;
    // A grey keeps hue 0 here, whereas WQRGBToHSV reports -1, so the hue alone does not reveal a
    // grey.
    float fH = 0.0f;
    float fS = 0.0f;

    if (fMax != fMin)
    {
        const float fDelta = fMax - fMin;
        // The divisor is the largest spread possible at this lightness, which brings saturation to
        // 0 .. 1. For (1, 0.5, 0.5) the lightness is 0.75 and the spread 0.5, so 0.5 / (2 - 1.5)
        // gives 1.
        fS = (fL <= 0.5f) ? fDelta / (fMax + fMin) : fDelta / (2.0f - fMax - fMin);

        const float rc = (fMax - color.r) / fDelta;
        const float gc = (fMax - color.g) / fDelta;
        const float bc = (fMax - color.b) / fDelta;
        // Each test on its own: a later match replaces an earlier one.
        if (color.r == fMax) fH = 60.0f * (6.0f + bc - gc);
        // Yellow (1, 1, 0) shows the replacement: the red test gives 60 * (6 + 1 - 0) = 420, then
        // this one gives 60 * (2 + 0 - 1) = 60.
        if (color.g == fMax) fH = 60.0f * (2.0f + rc - bc);
        if (color.b == fMax) fH = 60.0f * (4.0f + gc - rc);

        // The comparison is strict, so pure red stays at 360 and does not become 0; WQHSLToRGB
        // accepts both.
        if (fH > 360.0f)
            fH -= 360.0f;
        else if (fH < 0.0f)
            fH += 360.0f;
    }

    if (pfH) *pfH = fH;
    if (pfS) *pfS = fS;
    if (pfL) *pfL = fL;
}
