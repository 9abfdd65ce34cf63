/*
 * Defines the records that the grid code passes by value for geometry, ranges, colours and
 * identifiers, along with the small tests and helpers that work on them. The families differ in
 * how they mark "nothing here": coordinates and sizes hold a large marker value, ranges an
 * inverted pair of bounds, and identifiers -1. Initial states differ too: coordinates, sizes and
 * colours declared without an initialiser are left unset, while rectangles and the plain ranges
 * start at zero. To gather a range, call Reset and then Include for the values. The derived types
 * hide base methods instead of overriding them, so the static type of a reference decides which
 * version runs.
 */
#pragma once

// Small value types of the grid library: 2D coordinates, sizes and rectangles, value
// ranges, colours, identifier pairs and keys, part references and result identifiers.
// All are plain copyable records; several are stored as raw bytes by the legacy property
// values, so no field may be added or reordered.

#include "rvkAssert.h"

// The value stored to mark a float undefined (the largest float).
constexpr float WQ_UNDEFINED_FLOAT = 3.4028235e38f;

// Floats above 2.99e38 and doubles above 1e308 count as undefined; NaN never does.
inline bool WQIsUndefined(float f) { return f > 2.99e38f; }
// The two overloads have separate limits, so the type at the call matters: a float marker widened
// to double is about 3.4e38, far below 1e308, and counts as defined. Test a float before widening
// it.
inline bool WQIsUndefined(double d) { return d > 1e308; }

//==================================================================================================
// 2D coordinates and sizes
//==================================================================================================

class WQFloatCoord2D
{
public:
    // Leaves x and y unset for a plain declaration; empty braces zero them.
    WQFloatCoord2D() = default;

    // Exact comparison without tolerance. A NaN component makes a point unequal even to itself.
    bool operator==(const WQFloatCoord2D& other) const { return x == other.x && y == other.y; }
    bool operator!=(const WQFloatCoord2D& other) const { return !(*this == other); }

    // Marks both components, while one marker is enough for IsUndefined. A point therefore stays
    // undefined until both x and y have been overwritten.
    void SetUndefined() { x = WQ_UNDEFINED_FLOAT; y = WQ_UNDEFINED_FLOAT; }
    // Exact marker test, not the threshold of WQIsUndefined.
    bool IsUndefined() const { return x == WQ_UNDEFINED_FLOAT || y == WQ_UNDEFINED_FLOAT; }

    float x;
    float y;
};

class WQFloatSize2D
{
public:
    WQFloatSize2D() = default;
    // Stores the values as given; a negative width or height is kept.
    constexpr WQFloatSize2D(float fX, float fY) : x(fX), y(fY) {}

    bool operator==(const WQFloatSize2D& other) const { return x == other.x && y == other.y; }
    bool operator!=(const WQFloatSize2D& other) const { return !(*this == other); }

    void SetUndefined() { x = WQ_UNDEFINED_FLOAT; y = WQ_UNDEFINED_FLOAT; }
    // Looks for the marker itself: a width of 3.0e38 passes as defined here, although
    // WQIsUndefined, with its limit of 2.99e38, would call it undefined.
    bool IsUndefined() const { return x == WQ_UNDEFINED_FLOAT || y == WQ_UNDEFINED_FLOAT; }

    float x;  // width
    float y;  // height
};

class WQIntCoord2D
{
public:
    WQIntCoord2D() = default;
    constexpr WQIntCoord2D(int iX, int iY) : x(iX), y(iY) {}

    bool operator==(const WQIntCoord2D& other) const { return x == other.x && y == other.y; }
    bool operator!=(const WQIntCoord2D& other) const { return !(*this == other); }

    // The marker is the largest int, so that value cannot serve as a real coordinate. Adding to it
    // would overflow, so check IsUndefined before computing with the point.
    void SetUndefined() { x = 2147483647; y = 2147483647; }
    bool IsUndefined() const { return x == 2147483647 || y == 2147483647; }
    bool IsZero() const { return x == 0 && y == 0; }

    int x;
    int y;
};

class WQIntSize2D
{
public:
    WQIntSize2D() = default;
    constexpr WQIntSize2D(int iX, int iY) : x(iX), y(iY) {}

    bool operator==(const WQIntSize2D& other) const { return x == other.x && y == other.y; }
    bool operator!=(const WQIntSize2D& other) const { return !(*this == other); }

    // Same marker as WQIntCoord2D. An undefined size is not zero, so IsZero does not detect it.
    void SetUndefined() { x = 2147483647; y = 2147483647; }
    bool IsUndefined() const { return x == 2147483647 || y == 2147483647; }
    bool IsZero() const { return x == 0 && y == 0; }

    // The largest size with this aspect ratio that fits in maxSize.
    void ScaleToFit(const WQIntSize2D& maxSize);

    int x;  // width
    int y;  // height
};

//==================================================================================================
// Rectangles
//==================================================================================================

class WQFloatRect2D
{
public:
    constexpr WQFloatRect2D() : x1(0), y1(0), x2(0), y2(0) {}
    // The corners are stored in the order given. A rectangle built from (5, 0) to (2, 4) keeps x1
    // = 5 and x2 = 2, and its width is 2 - 5 = -3.
    constexpr WQFloatRect2D(float fX1, float fY1, float fX2, float fY2) : x1(fX1), y1(fY1), x2(fX2), y2(fY2) {}

    bool operator==(const WQFloatRect2D& other) const;
    bool operator!=(const WQFloatRect2D& other) const { return !(*this == other); }

    void Set(float fX1, float fY1, float fX2, float fY2) { x1 = fX1; y1 = fY1; x2 = fX2; y2 = fY2; }
    void SetZero() { Set(0, 0, 0, 0); }
    void Normalize();

    // Signed: negative when the corners are reversed, so the sign must be considered before the
    // result is used as an extent.
    float GetWidth() const { return x2 - x1; }
    float GetHeight() const { return y2 - y1; }
    WQFloatSize2D GetSize() const { return WQFloatSize2D(GetWidth(), GetHeight()); }

    void Translate(float dx, float dy);
    void Inflate(float dx, float dy);
    bool Intersect(const WQFloatRect2D& other);
    // Low edges are inside, high edges outside.
    bool Contains(float x, float y) const;

    // All four edges get the same value, so the width and height of an undefined rectangle come
    // out as 0 and GetSize returns a size that does not report itself undefined. Ask the
    // rectangle, not its size.
    void SetUndefined() { Set(WQ_UNDEFINED_FLOAT, WQ_UNDEFINED_FLOAT, WQ_UNDEFINED_FLOAT, WQ_UNDEFINED_FLOAT); }
    bool IsUndefined() const;

    float x1;
    float y1;
    float x2;
    float y2;
};

class WQIntRect2D
{
public:
    constexpr WQIntRect2D() : x1(0), y1(0), x2(0), y2(0) {}
    constexpr WQIntRect2D(int iX1, int iY1, int iX2, int iY2) : x1(iX1), y1(iY1), x2(iX2), y2(iY2) {}

    bool operator==(const WQIntRect2D& other) const;
    bool operator!=(const WQIntRect2D& other) const { return !(*this == other); }

    void Set(int iX1, int iY1, int iX2, int iY2) { x1 = iX1; y1 = iY1; x2 = iX2; y2 = iY2; }
    void SetZero() { Set(0, 0, 0, 0); }
    void Normalize();

    // The plain difference of the edges, with no extra 1: edges 0 and 9 give 9. The result must
    // fit in an int, so edges such as -2000000000 and 2000000000 are out of range.
    int GetWidth() const { return x2 - x1; }
    int GetHeight() const { return y2 - y1; }
    WQIntSize2D GetSize() const { return WQIntSize2D(GetWidth(), GetHeight()); }

    // Stricter than IsEmpty: a rectangle with all edges at 3 is empty but not zero.
    bool IsZero() const { return x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0; }
    // A negative width or height is not empty.
    bool IsEmpty() const { return GetWidth() == 0 || GetHeight() == 0; }

    int x1;
    int y1;
    int x2;
    int y2;
};

//==================================================================================================
// Ranges
//==================================================================================================

class WQFloatRange
{
public:
    // The default is the single point 0 .. 0, not the empty state. Call Reset before gathering
    // values, or 0 takes part as if it had been one of them.
    constexpr WQFloatRange() : min(0), max(0) {}
    constexpr WQFloatRange(float fMin, float fMax) : min(fMin), max(fMax) {}

    bool operator==(const WQFloatRange& other) const { return min == other.min && max == other.max; }
    bool operator!=(const WQFloatRange& other) const { return !(*this == other); }

    // Does not order the bounds; passing the larger one first stores an inverted range.
    void Set(float fMin, float fMax) { min = fMin; max = fMax; }
    void SetZero() { min = 0; max = 0; }
    // The empty state: the first Include sets both bounds.
    void Reset() { min = 1e30f; max = -1e30f; }

    bool GetMinMax(float* pfMin, float* pfMax) const;
    // Negative for an inverted range. After Reset it is -1e30 - 1e30 = -2e30, and for a range
    // holding one value it is 0, so check both cases before dividing by it.
    float GetWidth() const { return max - min; }
    bool IsInRange(float fValue) const;
    bool Clamp(float* pfValue) const;
    float GetRelativePosition(float fValue) const;
    bool IsValid(bool bCheckUndefined) const;
    bool IsEmpty(bool bCheckUndefined) const;
    bool IsUnset() const;

    bool Include(float fValue, bool bSkipUndefined);
    bool Include(const WQFloatRange& other, bool bSkipUndefined);

    float min;
    float max;
};

class WQFloatRangeWithIndex : public WQFloatRange
{
public:
    // Starts in the empty state, unlike the base class with its 0 .. 0, so values can be included
    // straight away.
    WQFloatRangeWithIndex() { Reset(); }

    // Hides the base Reset, which is not virtual. Called through a WQFloatRange reference, the
    // base version runs and the two indices keep their old values.
    void Reset() { WQFloatRange::Reset(); iMinIndex = -1; iMaxIndex = -1; }

    using WQFloatRange::Include;
    // The base overloads brought in by the using line move only the bounds. A bound changed
    // through them keeps the index of an earlier value, so use the indexed forms wherever the
    // index is read later.
    bool Include(const WQFloatRangeWithIndex& other, bool bSkipUndefined);
    bool Include(float fValue, int iIndex, bool bSkipUndefined);
    // Guards against an index passed where the skip flag belongs.
    bool Include(float fValue, int iIndex) = delete;

    // Stores the bound and its index together without comparing against the present bound, so a
    // call can also raise the minimum.
    void SetMin(float fValue, int iIndex) { min = fValue; iMinIndex = iIndex; }
    void SetMax(float fValue, int iIndex) { max = fValue; iMaxIndex = iIndex; }

    int iMinIndex;
    int iMaxIndex;
};

class WQRealRange
{
public:
    // As with WQFloatRange, this is the point 0 .. 0 and needs a Reset before values are gathered.
    constexpr WQRealRange() : min(0), max(0) {}
    constexpr WQRealRange(double fMin, double fMax) : min(fMin), max(fMax) {}

    bool operator==(const WQRealRange& other) const { return min == other.min && max == other.max; }
    bool operator!=(const WQRealRange& other) const { return !(*this == other); }

    void Set(double fMin, double fMax) { min = fMin; max = fMax; }
    void SetZero() { min = 0; max = 0; }
    // The empty state: the first Include sets both bounds.
    void Reset() { min = 1e300; max = -1e300; }

    bool GetMinMax(double* pfMin, double* pfMax) const;
    // After Reset this is -2e300, still a finite double. Starting from the largest double and its
    // negative, the difference would overflow to minus infinity.
    double GetWidth() const { return max - min; }
    bool IsInRange(double fValue) const;
    bool Clamp(double* pfValue) const;
    double GetRelativePosition(double fValue) const;
    bool IsValid(bool bCheckUndefined) const;
    bool IsEmpty(bool bCheckUndefined) const;
    bool IsUnset() const;

    bool Include(double fValue, bool bSkipUndefined);
    bool Include(const WQRealRange& other, bool bSkipUndefined);

    double min;
    double max;
};

class WQRealRangeWithIndex : public WQRealRange
{
public:
    // Replaces the base state 0 .. 0 with the empty one and sets both indices to -1.
    WQRealRangeWithIndex() { Reset(); }

    // Not virtual either: a reset through a WQRealRange reference leaves the indices behind.
    void Reset() { WQRealRange::Reset(); iMinIndex = -1; iMaxIndex = -1; }

    using WQRealRange::Include;
    bool Include(const WQRealRangeWithIndex& other, bool bSkipUndefined);
    // The index comes before the flag. Without the deleted two-argument form, Include(2.5, 7)
    // would pick the inherited overload, turn 7 into true and lose the index.
    bool Include(double fValue, int iIndex, bool bSkipUndefined);
    // Guards against an index passed where the skip flag belongs.
    bool Include(double fValue, int iIndex) = delete;

    // Overwrites unconditionally; the caller has already decided that this value is the minimum.
    void SetMin(double fValue, int iIndex) { min = fValue; iMinIndex = iIndex; }
    void SetMax(double fValue, int iIndex) { max = fValue; iMaxIndex = iIndex; }

    int iMinIndex;
    int iMaxIndex;
};

class WQIntRange
{
public:
    constexpr WQIntRange() : min(0), max(0) {}
    constexpr WQIntRange(int iMin, int iMax) : min(iMin), max(iMax) {}

    bool operator==(const WQIntRange& other) const { return min == other.min && max == other.max; }
    bool operator!=(const WQIntRange& other) const { return !(*this == other); }

    // Accepts the bounds in either order and keeps them that way; IsInRange is then false for
    // every value if iMin exceeds iMax.
    void Set(int iMin, int iMax) { min = iMin; max = iMax; }
    void SetZero() { min = 0; max = 0; }
    // The empty state; the maximum is -2147483647, not the smallest int.
    void Reset() { min = 2147483647; max = -2147483647; }

    bool GetMinMax(int* piMin, int* piMax) const;
    // The difference, not the number of integers: 3 .. 7 gives 4 although it holds five values. Do
    // not call it right after Reset, where -2147483647 - 2147483647 does not fit in an int.
    int GetWidth() const { return max - min; }
    // Exact: no tolerance at the bounds.
    bool IsInRange(int iValue) const { return min <= iValue && iValue <= max; }
    bool Clamp(int* piValue) const;
    bool IsValid(bool bCheckUndefined) const;
    bool IsEmpty(bool bCheckUndefined) const;

    bool Include(int iValue, bool bSkipUndefined);
    bool Include(const WQIntRange& other, bool bSkipUndefined);

    int min;
    int max;
};

//==================================================================================================
// Colours
//==================================================================================================

class WQRGBColor;

class WQByteColor
{
public:
    WQByteColor() = default;
    constexpr WQByteColor(unsigned char ubR, unsigned char ubG, unsigned char ubB) : r(ubR), g(ubG), b(ubB) {}
    // Not explicit, and neither is the opposite constructor in WQRGBColor, so each type converts
    // silently to the other. A trip through bytes leaves at most 256 levels per component.
    WQByteColor(const WQRGBColor& color);
    // Also implicit: a float pointer is accepted wherever a byte colour is expected, and the
    // signature carries no length to check.
    WQByteColor(const float* pfRGB);

    void Set(unsigned char ubR, unsigned char ubG, unsigned char ubB) { r = ubR; g = ubG; b = ubB; }
    // Plain int arguments convert equally well to both overloads, so Set(255, 0, 0) is ambiguous
    // and does not compile. Pass unsigned char or float values to choose the scale.
    void Set(float fR, float fG, float fB);

    unsigned char GetRed() const { return r; }
    unsigned char GetGreen() const { return g; }
    unsigned char GetBlue() const { return b; }

    bool operator==(const WQByteColor& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const WQByteColor& other) const { return !(*this == other); }
    bool IsEqual(const WQByteColor& other, int iTolerance) const;

    void Invert();
    void Scale(float fFactor);

    unsigned char r;
    unsigned char g;
    unsigned char b;
};

class WQRGBColor
{
public:
    WQRGBColor() = default;
    // Stores the components without limiting them; 1.5 stays 1.5.
    constexpr WQRGBColor(float fR, float fG, float fB) : r(fR), g(fG), b(fB) {}
    WQRGBColor(const WQByteColor& color);

    void Set(float fR, float fG, float fB) { r = fR; g = fG; b = fB; }

    bool operator==(const WQRGBColor& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const WQRGBColor& other) const { return !(*this == other); }

    bool IsValid() const;
    void Invert();
    float GetLuminance() const;
    WQRGBColor GetContrastColor() const;

    bool SetFromHSV(float fH, float fS, float fV);
    void GetHSV(float* pfH, float* pfS, float* pfV) const;
    bool SetFromHSL(float fH, float fS, float fL);
    void GetHSL(float* pfH, float* pfS, float* pfL) const;

    float r;
    float g;
    float b;
};

class WQRGBAColor
{
public:
    // Leaves all four components unset in a plain declaration, alpha included.
    WQRGBAColor() = default;
    WQRGBAColor(const WQByteColor& color);

    bool operator==(const WQRGBAColor& other) const;
    bool operator!=(const WQRGBAColor& other) const { return !(*this == other); }

    bool IsValid() const;
    void Invert();

    float r;
    float g;
    float b;
    float a;
};

//==================================================================================================
// Identifier pairs, keys, part references and items
//==================================================================================================

class WQIntPair
{
public:
    // Uses -1 rather than 0 for "no value", because 0 counts as valid in IsValid.
    constexpr WQIntPair() : iFirst(-1), iSecond(-1) {}
    constexpr WQIntPair(int iFirstValue, int iSecondValue) : iFirst(iFirstValue), iSecond(iSecondValue) {}

    void Set(int iFirstValue, int iSecondValue) { iFirst = iFirstValue; iSecond = iSecondValue; }

    bool operator==(const WQIntPair& other) const { return iFirst == other.iFirst && iSecond == other.iSecond; }
    bool operator!=(const WQIntPair& other) const { return !(*this == other); }

    // With bBoth both values must be >= 0, otherwise either.
    bool IsValid(bool bBoth) const;

    int iFirst;
    int iSecond;
};

class WQIntPairKey
{
public:
    constexpr WQIntPairKey() : iFirst(-1), iSecond(-1) {}
    // Same fields as WQIntPair but an unrelated type, with no conversion between the two. Only
    // this one has operator<, which ordered containers such as std::map use by default.
    constexpr WQIntPairKey(int iFirstValue, int iSecondValue) : iFirst(iFirstValue), iSecond(iSecondValue) {}

    void Set(int iFirstValue, int iSecondValue) { iFirst = iFirstValue; iSecond = iSecondValue; }

    bool operator==(const WQIntPairKey& other) const { return iFirst == other.iFirst && iSecond == other.iSecond; }
    bool operator!=(const WQIntPairKey& other) const { return !(*this == other); }
    bool operator<(const WQIntPairKey& other) const;

    void SetUndefined() { iFirst = -1; iSecond = -1; }
    // Needs both values, so (5, -1) is not defined, yet it also differs from the pair that
    // SetUndefined writes. Use this test rather than a comparison with a default key.
    bool IsDefined() const { return iFirst >= 0 && iSecond >= 0; }
    // With bWildcard a negative value on either side matches anything.
    bool Matches(const WQIntPairKey& other, bool bWildcard) const;

    int iFirst;
    int iSecond;
};

class WQPartRef
{
public:
    constexpr WQPartRef() : key(), iExtraID1(-1), iExtraID2(-1) {}
    // The extra IDs come first here, but last in the constructor that takes a key. WQPartRef(7, 8,
    // 1, 2) gives geometry 1, part 2 and extra IDs 7 and 8. All four are ints, so the compiler
    // cannot notice a swapped order.
    constexpr WQPartRef(int iExtra1, int iExtra2, int iGeometryID, int iPartID)
        : key(iGeometryID, iPartID), iExtraID1(iExtra1), iExtraID2(iExtra2) {}
    constexpr WQPartRef(const WQIntPairKey& partKey, int iExtra1, int iExtra2)
        : key(partKey), iExtraID1(iExtra1), iExtraID2(iExtra2) {}

    bool operator==(const WQPartRef& other) const;
    bool operator!=(const WQPartRef& other) const { return !(*this == other); }

    // Takes its arguments in the order of the four-int constructor, extra IDs first; the overload
    // with a key takes them last.
    void Set(int iExtra1, int iExtra2, int iGeometryID, int iPartID);
    void Set(const WQIntPairKey& partKey, int iExtra1, int iExtra2);
    void Set(const WQPartRef& other) { *this = other; }
    // Replaces the geometry and part only. The extra IDs stay, as does the item index when called
    // on a WQPartItem.
    void SetKey(const WQIntPairKey& partKey) { key = partKey; }
    void SetUndefined();

    bool IsDefined(bool bCheckExtraID1, bool bCheckExtraID2) const;
    bool Matches(const WQPartRef& other, bool bCheckExtraID1, bool bCheckExtraID2, bool bWildcard) const;

    WQIntPairKey key;  // iFirst: geometry ID, iSecond: part ID
    int iExtraID1;
    int iExtraID2;
};

class WQPartItem : public WQPartRef
{
public:
    // The sub-index is unsigned and has no -1, so its highest value, 255, marks it undefined and
    // real sub-indices are limited to 0 .. 254.
    constexpr WQPartItem() : WQPartRef(), iItemIndex(-1), ubItemSubIndex(255) {}
    constexpr WQPartItem(int iExtra1, int iExtra2, int iGeometryID, int iPartID, int iItem, unsigned char ubSubIndex)
        : WQPartRef(iExtra1, iExtra2, iGeometryID, iPartID), iItemIndex(iItem), ubItemSubIndex(ubSubIndex) {}
    constexpr WQPartItem(const WQPartRef& ref, int iItem, unsigned char ubSubIndex)
        : WQPartRef(ref), iItemIndex(iItem), ubItemSubIndex(ubSubIndex) {}

    bool operator==(const WQPartItem& other) const;
    bool operator!=(const WQPartItem& other) const { return !(*this == other); }

    // Declaring Set here hides all the Set overloads of WQPartRef, so an item cannot be given a
    // bare reference without also naming its item index and sub-index.
    void Set(int iExtra1, int iExtra2, int iGeometryID, int iPartID, int iItem, unsigned char ubSubIndex);
    void Set(const WQPartRef& ref, int iItem, unsigned char ubSubIndex);
    // Hides the base version rather than overriding it. Through a WQPartRef reference the base one
    // runs, and that has no knowledge of the item fields.
    void SetUndefined();

    bool Matches(const WQPartItem& other, bool bCheckExtraID1, bool bCheckExtraID2, bool bWildcard) const;
    bool IsValid(int iItemType) const;

    int iItemIndex;
    unsigned char ubItemSubIndex;  // 255: undefined
};

//==================================================================================================
// Result identifiers
//==================================================================================================

class WQResultID
{
public:
    WQResultID() { SetUndefined(); }
    // WQ_UNDEFINED_RESULT_ID must be built with this constructor. The default one calls
    // SetUndefined, which copies that constant, so the constant would be initialised from itself.
    constexpr WQResultID(int iResult, int iSection) : iResultID(iResult), iSectionID(iSection) {}

    // Only declared here: the body copies a constant of this class, and such a constant can be
    // defined only once the class is complete.
    inline void SetUndefined();

    bool operator==(const WQResultID& other) const { return iResultID == other.iResultID && iSectionID == other.iSectionID; }
    bool operator!=(const WQResultID& other) const { return !(*this == other); }
    bool operator<(const WQResultID& other) const;

    int iResultID;
    int iSectionID;
};

// A compile-time constant, so no unit can read it before it is built.
inline constexpr WQResultID WQ_UNDEFINED_RESULT_ID(-1, -1);

// Sets both fields to -1. An ID such as (5, -1) therefore does not compare equal to the undefined
// one.
inline void WQResultID::SetUndefined() { *this = WQ_UNDEFINED_RESULT_ID; }

//==================================================================================================
// Free helpers
//==================================================================================================

bool WQIsInRange(int iValue, int iMin, int iMax);
// Covers values above 2147483647, which the int overload cannot represent.
bool WQIsInRange(unsigned int uiValue, unsigned int uiMin, unsigned int uiMax);
// No overload takes doubles. Three double arguments convert equally well to int, unsigned int and
// float, which makes the call ambiguous, so cast them first.
bool WQIsInRange(float fValue, float fMin, float fMax);

bool WQClamp(int* piValue, int iMin, int iMax);
bool WQClamp(unsigned int* puiValue, unsigned int uiMin, unsigned int uiMax);
// The float and double clamps (inline: the extraction clamps in its inner loops).
template <class T>
inline bool WQClampReal(T* pfValue, T fMin, T fMax)
{
    RVK_ASSERT(pfValue);
    // The bounds must be in order because the lower one is tested first: with 5 and 2 as bounds, 3
    // would be raised to 5 and returned above the upper bound. A NaN bound also fails this check.
    RVK_ASSERT(fMax >= fMin);
    if (*pfValue < fMin)
    {
        *pfValue = fMin;
        return true;
    }
    // With bounds 0 .. 10, a value of 12 gets past the first test, is set to 10 here, and the
    // result true reports the change.
    if (*pfValue > fMax)
    {
        *pfValue = fMax;
        return true;
    }
    // Reached by values inside the bounds or exactly on one, and by NaN, for which both
    // comparisons are false; NaN stays as it is.
    return false;
}
// Fixes T, so bounds of another arithmetic type convert. A direct WQClampReal call with a float
// pointer and int bounds could not deduce a single T.
inline bool WQClamp(float* pfValue, float fMin, float fMax) { return WQClampReal(pfValue, fMin, fMax); }
inline bool WQClamp(double* pfValue, double fMin, double fMax) { return WQClampReal(pfValue, fMin, fMax); }

// Passing the same variable twice is harmless: it ends with its old value.
inline void WQSwap(int& a, int& b) { int t = a; a = b; b = t; }
inline void WQSwap(unsigned int& a, unsigned int& b) { unsigned int t = a; a = b; b = t; }
inline void WQSwap(float& a, float& b) { float t = a; a = b; b = t; }
inline void WQSwap(double& a, double& b) { double t = a; a = b; b = t; }

// Hue in degrees, the other components in 0 .. 1.
bool WQHSVToRGB(float fH, float fS, float fV, float* pRGB);
void WQRGBToHSV(const WQRGBColor& color, float* pfH, float* pfS, float* pfV);
bool WQHSLToRGB(float fH, float fS, float fL, float* pRGB);
void WQRGBToHSL(const WQRGBColor& color, float* pfH, float* pfS, float* pfL);
float WQHSLHueValue(float fN1, float fN2, float fHue);

//==================================================================================================
// WQFloatColor: red, green, blue as floats
//==================================================================================================

class WQFloatColor
{
public:
    WQFloatColor() = default;  // components left unset
    // A bare triple with no comparison or conversion to WQRGBColor; copy the components one by one
    // to change type.
    constexpr WQFloatColor(float fR, float fG, float fB) : r(fR), g(fG), b(fB) {}

    float r, g, b;
};
