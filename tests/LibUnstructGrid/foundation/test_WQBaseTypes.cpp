/*
 * Pins down the exact behaviour of small value types (coordinates, rectangles, ranges, colours,
 * identifier pairs) and of the free functions that clamp, swap and convert between colour models.
 * The tests share no mutable state, only two constants and ExpectAssert, which turns a failed
 * framework assertion into a checked result. Within a test, though, one object is often changed
 * step by step, so a later expectation rests on the calls before it and lines cannot be reordered
 * freely. Much of the checking concerns limits: undefined markers, unset ranges, wildcards, NaN,
 * and what stays untouched when a call returns false.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "ConsoleCapture.h"
#include "WQOBaseTypes.h"

namespace {

// Doubles as the undefined marker for double values: the range tests pass it to Include to see
// whether it is skipped or taken as a number.
const double kLargestDouble = std::numeric_limits<double>::max();
const float kLargestFloat = std::numeric_limits<float>::max();

// Runs fn, expects the framework assertion with the given condition text.
template<typename Fn>
void ExpectAssert(Fn fn, const std::string& condition)
{
    // fn has to throw std::logic_error; returning normally is recorded as a failure, and an
    // exception of another type leaves this helper and fails the calling test.
    try
    {
        fn();
        ADD_FAILURE() << "no assertion for " << condition;
    }
    catch (const std::logic_error& e)
    {
        // The prefix and the closing line break tie both ends of the condition, so "pfMin" cannot
        // be satisfied by a longer expression that merely contains it.
        EXPECT_NE(std::string(e.what()).find("Expression: " + condition + "\n"), std::string::npos) << e.what();
    }
}

//--------------------------------------------------------------------------------------------------
// Record layouts: the legacy property values store these records as raw bytes.
//--------------------------------------------------------------------------------------------------

TEST(WQBaseTypes, RecordSizesMatchStoredBytes)
{
    // A virtual function, an extra member or different padding would change these sizes. The
    // indexed ranges show the sum: two doubles and two 4-byte indices make 24 bytes, two floats
    // and two indices make 16.
    EXPECT_EQ(sizeof(WQByteColor), 3u);
    EXPECT_EQ(sizeof(WQRGBColor), 12u);
    EXPECT_EQ(sizeof(WQRGBAColor), 16u);
    EXPECT_EQ(sizeof(WQResultID), 8u);
    EXPECT_EQ(sizeof(WQPartRef), 16u);
    EXPECT_EQ(sizeof(WQPartItem), 24u);
    EXPECT_EQ(sizeof(WQRealRangeWithIndex), 24u);
    EXPECT_EQ(sizeof(WQFloatRangeWithIndex), 16u);
}

//--------------------------------------------------------------------------------------------------
// Undefined values, coordinates, sizes, rectangles
//--------------------------------------------------------------------------------------------------

TEST(WQBaseTypes, UndefinedMarkersAndThresholds)
{
    EXPECT_EQ(WQ_UNDEFINED_FLOAT, kLargestFloat);
    // Undefined is a threshold, not one value: for float it lies between 2.98e38 and 3.0e38, for
    // double between 1e308 and 1.1e308. NaN counts as defined, so this check does not filter it
    // out.
    EXPECT_TRUE(WQIsUndefined(3.0e38f));
    EXPECT_FALSE(WQIsUndefined(2.98e38f));
    EXPECT_TRUE(WQIsUndefined(1.1e308));
    EXPECT_FALSE(WQIsUndefined(1e308));
    EXPECT_FALSE(WQIsUndefined(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(WQIsUndefined(std::numeric_limits<double>::quiet_NaN()));

    // Coordinates need the exact marker; rectangles use the threshold.
    WQFloatCoord2D coord;
    coord.x = 3.0e38f;
    coord.y = 0;
    EXPECT_FALSE(coord.IsUndefined());
    coord.SetUndefined();
    EXPECT_TRUE(coord.IsUndefined());

    // One component beyond the threshold is enough to make the whole rectangle undefined; the
    // other three are ordinary numbers here.
    WQFloatRect2D rect(0, 0, 3.0e38f, 1);
    EXPECT_TRUE(rect.IsUndefined());
    rect.Set(0, 0, 1, 1);
    EXPECT_FALSE(rect.IsUndefined());
    rect.SetUndefined();
    EXPECT_EQ(rect.x1, kLargestFloat);

    // For the integer size the marker is 2147483647, and a single component holding it suffices,
    // even though the other is 5.
    WQIntSize2D size(5, 2147483647);
    EXPECT_TRUE(size.IsUndefined());
    WQIntCoord2D ic(0, 0);
    EXPECT_TRUE(ic.IsZero());
    ic.SetUndefined();
    EXPECT_EQ(ic, WQIntCoord2D(2147483647, 2147483647));
}

TEST(WQBaseTypes, EqualityOperatorsAreNegations)
{
    // The unequal pairs differ only in their last component, so a comparison that forgot that
    // component would be caught.
    EXPECT_TRUE(WQFloatSize2D(1, 2) != WQFloatSize2D(1, 3));
    EXPECT_FALSE(WQFloatSize2D(1, 2) == WQFloatSize2D(1, 3));
    EXPECT_TRUE(WQIntSize2D(1, 2) == WQIntSize2D(1, 2));
    EXPECT_TRUE(WQIntRect2D(0, 0, 1, 2) != WQIntRect2D(0, 0, 1, 3));
    EXPECT_TRUE(WQFloatRect2D(0, 0, 1, 2) == WQFloatRect2D(0, 0, 1, 2));
    EXPECT_TRUE(WQIntRange(1, 2) != WQIntRange(1, 3));
    EXPECT_FALSE(WQRealRange(1, 2) != WQRealRange(1, 2));
}

TEST(WQBaseTypes, FloatRectIntersectAndContains)
{
    WQFloatRect2D a(0, 0, 2, 2);
    // Intersect works in place: the larger of the lower corners (1, 1) and the smaller of the
    // upper corners (2, 2) replace the old contents of a.
    EXPECT_TRUE(a.Intersect(WQFloatRect2D(1, 1, 3, 3)));
    EXPECT_EQ(a, WQFloatRect2D(1, 1, 2, 2));

    // Only touching on x: that axis is zeroed, y keeps its overlap, and the result is stored.
    WQFloatRect2D b(0, 0, 2, 2);
    EXPECT_FALSE(b.Intersect(WQFloatRect2D(2, 0, 3, 1)));
    EXPECT_EQ(b, WQFloatRect2D(0, 0, 0, 1));

    const WQFloatRect2D c(0, 0, 2, 2);
    // Lower edges belong to the rectangle and upper edges do not, so two rectangles that share an
    // edge never both claim a point on it.
    EXPECT_TRUE(c.Contains(0, 0));
    EXPECT_FALSE(c.Contains(2, 1));
    EXPECT_FALSE(c.Contains(1, 2));
    EXPECT_TRUE(c.Contains(1.999f, 1.999f));

    // Normalize swaps each reversed axis, giving (1, 2, 3, 4). Translate(1, -1) makes that (2, 1,
    // 4, 3), and Inflate moves x outwards by 0.5 to 1.5 .. 4.5 and y inwards by 0.5 to 1.5 .. 2.5.
    // All these values are exact in binary, so plain equality is enough.
    WQFloatRect2D d(3, 4, 1, 2);
    d.Normalize();
    EXPECT_EQ(d, WQFloatRect2D(1, 2, 3, 4));
    d.Translate(1, -1);
    d.Inflate(0.5f, -0.5f);
    EXPECT_EQ(d, WQFloatRect2D(1.5f, 1.5f, 4.5f, 2.5f));
    EXPECT_EQ(d.GetSize(), WQFloatSize2D(3, 1));
}

TEST(WQBaseTypes, IntRectEmptyAndZero)
{
    EXPECT_TRUE(WQIntRect2D().IsZero());
    // Zero extent on one axis makes the rectangle empty, although its height is still 4.
    EXPECT_TRUE(WQIntRect2D(1, 1, 1, 5).IsEmpty());
    EXPECT_FALSE(WQIntRect2D(5, 5, 1, 1).IsEmpty());  // negative extent is not empty
    WQIntRect2D r(5, 6, 1, 2);
    r.Normalize();
    EXPECT_EQ(r, WQIntRect2D(1, 2, 5, 6));
    EXPECT_EQ(r.GetSize(), WQIntSize2D(4, 4));
}

TEST(WQBaseTypes, ScaleToFit)
{
    struct Case
    {
        WQIntSize2D size;
        WQIntSize2D maxSize;
        WQIntSize2D expected;
    };
    // The tighter axis decides and the aspect ratio is kept: 400x200 into 100x100 must shrink its
    // width by 4, so the height becomes 200 * 100 / 400 = 50. Small sizes are enlarged too, as
    // 10x10 into 100x50 gives 50x50. In the last row 50000 * 60000 = 3,000,000,000 no longer fits
    // a signed 32-bit integer.
    const Case cases[] = {
        {{400, 200}, {100, 100}, {100, 50}},
        {{200, 400}, {100, 100}, {50, 100}},
        {{10, 10}, {100, 50}, {50, 50}},
        {{300, 200}, {0, 0}, {300, 200}},    // zero limit: unchanged
        {{0, 0}, {100, 100}, {0, 0}},
        // One zero component has no aspect ratio (and would divide by zero): unchanged.
        {{5, 0}, {100, 100}, {5, 0}},
        {{0, 5}, {100, 100}, {0, 5}},
        // Products beyond 32 bits are formed in 64.
        {{100000, 50000}, {60000, 60000}, {60000, 30000}},
    };
    for (const Case& c : cases)
    {
        WQIntSize2D s = c.size;
        s.ScaleToFit(c.maxSize);
        EXPECT_EQ(s, c.expected) << c.size.x << "x" << c.size.y << " into " << c.maxSize.x << "x" << c.maxSize.y
                                 << " gave " << s.x << "x" << s.y;
    }
}

//--------------------------------------------------------------------------------------------------
// Ranges
//--------------------------------------------------------------------------------------------------

TEST(WQBaseTypes, RealRangeResetAndInclude)
{
    WQRealRange range;
    EXPECT_EQ(range, WQRealRange(0, 0));  // default is (0, 0), not the empty state

    // Reset stores inverted bounds, min 1e300 and max -1e300, so the first included value is below
    // one and above the other and replaces both.
    range.Reset();
    EXPECT_TRUE(range.IsEmpty(false));
    EXPECT_TRUE(range.IsUnset());
    EXPECT_FALSE(range.IsValid(false));
    double dMin = 0, dMax = 0;
    // The bounds are written even though the result is false, so a caller has to test the result
    // before using them.
    EXPECT_FALSE(range.GetMinMax(&dMin, &dMax));
    EXPECT_EQ(dMin, 1e300);
    EXPECT_EQ(dMax, -1e300);

    // Include reports whether a bound moved, not whether the value was accepted: 4 lies inside 3
    // .. 7 and gives false.
    EXPECT_TRUE(range.Include(5.0, false));
    EXPECT_EQ(range, WQRealRange(5, 5));
    EXPECT_FALSE(range.IsUnset());
    EXPECT_TRUE(range.Include(3.0, false));
    EXPECT_TRUE(range.Include(7.0, false));
    EXPECT_FALSE(range.Include(4.0, false));
    EXPECT_EQ(range, WQRealRange(3, 7));
    EXPECT_TRUE(range.GetMinMax(&dMin, &dMax));
    EXPECT_EQ(dMin, 3);
    EXPECT_EQ(dMax, 7);

    // With true as the second argument the undefined marker is ignored. With false it is taken
    // like any number and becomes the maximum, after which the range is valid or empty depending
    // on the flag passed to those checks.
    EXPECT_FALSE(range.Include(kLargestDouble, true));
    EXPECT_EQ(range, WQRealRange(3, 7));
    EXPECT_TRUE(range.Include(kLargestDouble, false));
    EXPECT_EQ(range.max, kLargestDouble);
    EXPECT_FALSE(range.IsValid(true));
    EXPECT_TRUE(range.IsEmpty(true));
    EXPECT_TRUE(range.IsValid(false));
    // IsUnset takes no flag and also answers true for an undefined bound, so it does not prove
    // that the range was just reset.
    EXPECT_TRUE(range.IsUnset());
}

TEST(WQBaseTypes, RangeIncludeRange)
{
    WQRealRange range(2, 4);
    // One undefined bound discards the whole argument: min stays 2 although the other range starts
    // at 1.
    EXPECT_FALSE(range.Include(WQRealRange(1, kLargestDouble), true));  // undefined bound skipped
    EXPECT_EQ(range, WQRealRange(2, 4));
    EXPECT_TRUE(range.Include(WQRealRange(1, 3), true));
    EXPECT_EQ(range, WQRealRange(1, 4));
    EXPECT_FALSE(range.Include(WQRealRange(2, 3), false));

    WQFloatRange fr;
    fr.Reset();
    EXPECT_TRUE(fr.IsUnset());
    // The float range resets to 1e30 because 1e300 does not fit in a float. This value is below
    // the undefined threshold, so an unset range and an undefined value remain different states.
    EXPECT_EQ(fr.min, 1e30f);
    EXPECT_TRUE(fr.Include(WQFloatRange(-1, 1), false));
    EXPECT_FALSE(fr.Include(3.0e38f, true));
    EXPECT_EQ(fr, WQFloatRange(-1, 1));

    WQIntRange ir;
    ir.Reset();
    // Here the reset minimum equals the undefined marker 2147483647, so including that marker with
    // the flag set has to leave the reset state as it was.
    EXPECT_EQ(ir, WQIntRange(2147483647, -2147483647));
    EXPECT_FALSE(ir.Include(2147483647, true));
    EXPECT_EQ(ir, WQIntRange(2147483647, -2147483647));
    EXPECT_TRUE(ir.Include(4, true));
    EXPECT_TRUE(ir.Include(WQIntRange(-2, 3), true));
    EXPECT_EQ(ir, WQIntRange(-2, 4));
    EXPECT_FALSE(ir.Include(WQIntRange(0, 2147483647), true));
}

TEST(WQBaseTypes, RangeRelativePositionAndTolerantBounds)
{
    // A range of zero width would mean dividing by zero, so the undefined marker comes back
    // instead; a caller has to check for it before using the position.
    EXPECT_EQ(WQRealRange(2, 2).GetRelativePosition(3), kLargestDouble);
    EXPECT_EQ(WQFloatRange(2, 2).GetRelativePosition(3), kLargestFloat);
    EXPECT_DOUBLE_EQ(WQRealRange(0, 10).GetRelativePosition(2.5), 0.25);
    EXPECT_FLOAT_EQ(WQFloatRange(0, 10).GetRelativePosition(2.5f), 0.25f);

    // Real and float ranges accept a value slightly outside either bound: 1e-13 passes for double
    // and 5e-6 for float, while 1e-4 is too far for float. Integer ranges compare exactly.
    EXPECT_TRUE(WQRealRange(0, 1).IsInRange(1.0000000000001));
    EXPECT_FALSE(WQRealRange(0, 1).IsInRange(1.1));
    EXPECT_TRUE(WQRealRange(1, 2).IsInRange(0.9999999999999));
    EXPECT_TRUE(WQFloatRange(0, 1).IsInRange(1.000005f));
    EXPECT_FALSE(WQFloatRange(0, 1).IsInRange(1.0001f));
    EXPECT_TRUE(WQIntRange(0, 1).IsInRange(1));
    EXPECT_FALSE(WQIntRange(0, 1).IsInRange(2));
    // The width is max - min, so 3 .. 10 gives 7 although it holds eight integers.
    EXPECT_EQ(WQIntRange(3, 10).GetWidth(), 7);
}

TEST(WQBaseTypes, RangeClamp)
{
    double d = -1;
    // True means the value was changed; one already inside the range is left alone and gives
    // false.
    EXPECT_TRUE(WQRealRange(0, 1).Clamp(&d));
    EXPECT_EQ(d, 0);
    d = 0.5;
    EXPECT_FALSE(WQRealRange(0, 1).Clamp(&d));
    EXPECT_EQ(d, 0.5);
    float f = 5;
    EXPECT_TRUE(WQFloatRange(0, 1).Clamp(&f));
    EXPECT_EQ(f, 1);
    int i = 9;
    EXPECT_TRUE(WQIntRange(0, 4).Clamp(&i));
    EXPECT_EQ(i, 4);
}

TEST(WQBaseTypes, RangePreconditions)
{
    double d = 0;
    float f = 0;
    int i = 0;
    // Clamp demands ordered bounds, so a range that has only been Reset cannot be used for
    // clamping. The expected strings contain parameter names such as pfMin and piValue, so
    // renaming one of those means changing its string here.
    ExpectAssert([&] { WQRealRange(2, 1).Clamp(&d); }, "max >= min");
    ExpectAssert([&] { WQRealRange(0, 1).Clamp(nullptr); }, "pfValue");
    ExpectAssert([&] { WQRealRange(0, 1).GetMinMax(nullptr, &d); }, "pfMin");
    ExpectAssert([&] { WQRealRange(0, 1).GetMinMax(&d, nullptr); }, "pfMax");
    ExpectAssert([&] { WQFloatRange(2, 1).Clamp(&f); }, "max >= min");
    ExpectAssert([&] { WQFloatRange(0, 1).GetMinMax(&f, nullptr); }, "pfMax");
    ExpectAssert([&] { WQIntRange(2, 1).Clamp(&i); }, "max >= min");
    ExpectAssert([&] { WQIntRange(0, 1).Clamp(nullptr); }, "piValue");
    ExpectAssert([&] { WQIntRange(0, 1).GetMinMax(nullptr, &i); }, "piMin");
    ExpectAssert([&] { WQIntRange(0, 1).GetMinMax(&i, nullptr); }, "piMax");

    // The framework logs the failed condition before throwing.
    ConsoleCapture capture;
    ExpectAssert([&] { WQRealRange(2, 1).Clamp(&d); }, "max >= min");
    EXPECT_NE(capture.text().find("ASSERT: "), std::string::npos);
}

TEST(WQBaseTypes, RangeWithIndexKeepsFirstIndexOfEqualExtremes)
{
    WQRealRangeWithIndex range;
    // Unlike the plain real range, which starts as (0, 0), the indexed one starts unset with both
    // indices at -1, so no Reset is needed before the first Include.
    EXPECT_TRUE(range.IsUnset());
    EXPECT_EQ(range.iMinIndex, -1);
    EXPECT_EQ(range.iMaxIndex, -1);

    // 4 at index 0 sets both bounds, 2 at index 1 becomes the minimum and 9 at index 2 the
    // maximum. The repeats at 3 and 4 are not strictly beyond a bound and leave the indices alone;
    // the marker and infinity at 5 and 6 are skipped as undefined.
    const double values[] = {4, 2, 9, 2, 9, kLargestDouble, std::numeric_limits<double>::infinity()};
    for (int k = 0; k < 7; ++k) range.Include(values[k], k, true);
    EXPECT_EQ(range, WQRealRange(2, 9));
    EXPECT_EQ(range.iMinIndex, 1);
    EXPECT_EQ(range.iMaxIndex, 2);

    WQRealRangeWithIndex other;
    other.SetMin(-5, 40);
    other.SetMax(3, 41);
    EXPECT_TRUE(range.Include(other, true));
    EXPECT_EQ(range.min, -5);
    EXPECT_EQ(range.iMinIndex, 40);
    EXPECT_EQ(range.iMaxIndex, 2);  // maximum not taken, index kept

    // The plain range operations apply as well.
    EXPECT_TRUE(range.Include(20.0, false));
    // Include without an index moves only the bound: max is 20 now, while iMaxIndex still holds
    // the position of the former maximum 9.
    EXPECT_EQ(range.max, 20);
    EXPECT_EQ(range.iMaxIndex, 2);

    range.Reset();
    EXPECT_EQ(range.min, 1e300);
    EXPECT_EQ(range.iMinIndex, -1);

    WQFloatRangeWithIndex fr;
    EXPECT_EQ(fr.min, 1e30f);
    EXPECT_EQ(fr.max, -1e30f);
    EXPECT_TRUE(fr.Include(1.5f, 7, false));
    EXPECT_EQ(fr.iMinIndex, 7);
    EXPECT_EQ(fr.iMaxIndex, 7);
    const WQFloatRangeWithIndex copy = fr;
    EXPECT_EQ(copy.iMaxIndex, 7);
    EXPECT_EQ(copy.max, 1.5f);
}

//--------------------------------------------------------------------------------------------------
// Colours
//--------------------------------------------------------------------------------------------------

TEST(WQBaseTypes, ByteFloatColourConversion)
{
    const WQByteColor rounded(WQRGBColor(0.999f, 0, 0));
    EXPECT_EQ(rounded.GetRed(), 254);  // 254.745 rounds to 254.7, then truncates

    WQByteColor c;
    c.Set(0.999f, 0.0f, 0.5f);
    // 0.5 * 255 = 127.5 gives 127, not 128: the fraction is cut off.
    EXPECT_EQ(c, WQByteColor(254, 0, 127));

    const float afRGB[3] = {1.0f, 0.5f, 0.2f};
    EXPECT_EQ(WQByteColor(afRGB), WQByteColor(255, 127, 51));

    const WQRGBColor f(WQByteColor(255, 0, 51));
    EXPECT_EQ(f, WQRGBColor(1, 0, 0.2f));
    const WQRGBAColor fa(WQByteColor(255, 0, 51));
    EXPECT_EQ(fa.r, 1.0f);
    EXPECT_EQ(fa.b, 0.2f);
    // A byte colour carries no alpha, so the conversion supplies full opacity.
    EXPECT_EQ(fa.a, 1.0f);

    // Components a little outside 0 .. 1 give the nearest byte rather than wrapping around.
    EXPECT_EQ(WQByteColor(WQRGBColor(1.01f, -0.5f, 2.0f)), WQByteColor(255, 0, 255));
    c.Set(1.01f, -0.01f, 300.0f);
    EXPECT_EQ(c, WQByteColor(255, 0, 255));
    // NaN has no nearest byte, and converting it to an integer directly is undefined in C++, so it
    // needs a result of its own, 0.
    const float afOut[3] = {-1.0f, 1.5f, std::numeric_limits<float>::quiet_NaN()};
    EXPECT_EQ(WQByteColor(afOut), WQByteColor(0, 255, 0));
}

TEST(WQBaseTypes, ByteColourOperations)
{
    // The tolerance applies to each channel separately and includes its limit: differences of 2, 2
    // and 0 pass with 2, a single difference of 3 does not.
    EXPECT_TRUE(WQByteColor(10, 20, 30).IsEqual(WQByteColor(12, 18, 30), 2));
    EXPECT_FALSE(WQByteColor(10, 20, 30).IsEqual(WQByteColor(13, 20, 30), 2));
    EXPECT_FALSE(WQByteColor(10, 20, 30).IsEqual(WQByteColor(11, 20, 30), 0));

    WQByteColor c(100, 200, 0);
    // Results saturate instead of wrapping: 200 * 2 = 400 becomes 255, and a negative factor takes
    // every channel to 0.
    c.Scale(2);
    EXPECT_EQ(c, WQByteColor(200, 255, 0));
    c.Scale(-1);
    EXPECT_EQ(c, WQByteColor(0, 0, 0));
    c.Invert();
    EXPECT_EQ(c, WQByteColor(255, 255, 255));
}

TEST(WQBaseTypes, FloatColourOperations)
{
    WQRGBColor c(0.25f, 1.0f, 0.0f);
    EXPECT_TRUE(c.IsValid());
    c.Invert();
    EXPECT_EQ(c, WQRGBColor(0.75f, 0.0f, 1.0f));
    EXPECT_FALSE(WQRGBColor(1.01f, 0, 0).IsValid());

    WQRGBAColor a(WQByteColor(0, 255, 0));
    EXPECT_TRUE(a.IsValid());
    // Invert includes alpha, so an opaque colour becomes fully transparent.
    a.Invert();
    EXPECT_EQ(a.a, 0.0f);
    EXPECT_EQ(a.g, 0.0f);
    EXPECT_EQ(a.r, 1.0f);
    a.a = 1.5f;
    EXPECT_FALSE(a.IsValid());
}

// The contrast colour is white up to a luminance of exactly 0.5, black above it.
TEST(WQBaseTypes, ContrastColourBoundary)
{
    // With red and blue at zero the luminance depends on green alone, so dividing by its weight
    // lands close to 0.5. Rounding may miss it by a few units, so the loop moves green to the
    // neighbouring float until the luminance is exactly 0.5; the assertion after it stops the test
    // if 64 steps were not enough.
    WQRGBColor c(0, 0.5f / 0.7154f, 0);
    for (int k = 0; k < 64 && c.GetLuminance() != 0.5f; ++k)
        c.g = std::nextafter(c.g, c.GetLuminance() < 0.5f ? 2.0f : 0.0f);
    ASSERT_EQ(c.GetLuminance(), 0.5f);
    EXPECT_EQ(c.GetContrastColor(), WQRGBColor(1, 1, 1));

    while (!(c.GetLuminance() > 0.5f)) c.g = std::nextafter(c.g, 2.0f);
    EXPECT_EQ(c.GetContrastColor(), WQRGBColor(0, 0, 0));
}

TEST(WQBaseTypes, HSVConversion)
{
    // The starting value -1 is outside the colour range, so a component the function failed to
    // write would show up.
    float rgb[3] = {-1, -1, -1};
    EXPECT_TRUE(WQHSVToRGB(120, 1, 1, rgb));
    EXPECT_FLOAT_EQ(rgb[0], 0);
    EXPECT_FLOAT_EQ(rgb[1], 1);
    EXPECT_FLOAT_EQ(rgb[2], 0);

    float wrapped[3], direct[3];
    EXPECT_TRUE(WQHSVToRGB(400, 1, 1, wrapped));
    EXPECT_TRUE(WQHSVToRGB(40, 1, 1, direct));
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(wrapped[k], direct[k]);

    float untouched[3] = {7, 7, 7};
    // A hue that is negative, NaN or infinite is refused when there is saturation, and the output
    // array keeps its old contents. Too large a hue is wrapped instead, as 400 to 40 above.
    EXPECT_FALSE(WQHSVToRGB(-10, 1, 1, untouched));
    EXPECT_FALSE(WQHSVToRGB(std::numeric_limits<float>::quiet_NaN(), 1, 1, untouched));
    EXPECT_FALSE(WQHSVToRGB(std::numeric_limits<float>::infinity(), 1, 1, untouched));
    EXPECT_EQ(untouched[0], 7);

    // Saturation 0 is grey whatever the hue; saturation and value are clamped first.
    EXPECT_TRUE(WQHSVToRGB(-10, 0, 2, rgb));
    EXPECT_EQ(rgb[0], 1);
    EXPECT_EQ(rgb[2], 1);

    float h, s, v;
    WQRGBToHSV(WQRGBColor(0, 0, 0), &h, &s, &v);
    // Black has no hue, which is reported as -1. Its saturation is 0, and the conversion back
    // ignores the hue in that case, so the -1 does no harm there.
    EXPECT_EQ(h, -1);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(v, 0);
    WQRGBToHSV(WQRGBColor(1, 0, 0), &h, &s, &v);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(v, 1);
    // Outputs that are not wanted may be null.
    WQRGBToHSV(WQRGBColor(0, 0, 1), &h, nullptr, nullptr);
    EXPECT_FLOAT_EQ(h, 240);
    // Red is the largest component, so the hue is 60 * (0 - 0.5) / 1 = -30, and adding 360 gives
    // 330.
    WQRGBToHSV(WQRGBColor(1, 0, 0.5f), &h, nullptr, nullptr);
    EXPECT_FLOAT_EQ(h, 330);  // negative hue wrapped

    WQRGBColor color(0, 0, 0);
    EXPECT_TRUE(color.SetFromHSV(240, 1, 0.5f));
    EXPECT_EQ(color, WQRGBColor(0, 0, 0.5f));
    // A refused hue leaves the colour as the previous call set it.
    EXPECT_FALSE(color.SetFromHSV(-1, 1, 1));
    EXPECT_EQ(color, WQRGBColor(0, 0, 0.5f));
    color.GetHSV(&h, &s, &v);
    EXPECT_FLOAT_EQ(h, 240);
    EXPECT_FLOAT_EQ(v, 0.5f);

    ExpectAssert([] { WQHSVToRGB(0, 1, 1, nullptr); }, "pRGB");
}

TEST(WQBaseTypes, HSLConversion)
{
    float h, s, l;
    WQRGBToHSL(WQRGBColor(1, 0, 0), &h, &s, &l);
    EXPECT_EQ(h, 360);  // pure red lands on 360, not 0
    EXPECT_EQ(s, 1);
    EXPECT_EQ(l, 0.5f);
    // Lightness is (0.25 + 0.75) / 2 = 0.5. Blue is the largest component, so the hue is 60 * (4 +
    // (0.25 - 0.5) / 0.5) = 210.
    WQRGBToHSL(WQRGBColor(0.25f, 0.5f, 0.75f), &h, &s, &l);
    EXPECT_FLOAT_EQ(h, 210);
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(l, 0.5f);
    WQRGBToHSL(WQRGBColor(0.3f, 0.3f, 0.3f), &h, &s, &l);
    // Grey reports hue 0 here, whereas the HSV conversion gives -1 for black.
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);
    EXPECT_FLOAT_EQ(l, 0.3f);

    float rgb[3];
    EXPECT_TRUE(WQHSLToRGB(210, 0.5f, 0.5f, rgb));
    EXPECT_FLOAT_EQ(rgb[0], 0.25f);
    EXPECT_FLOAT_EQ(rgb[1], 0.5f);
    EXPECT_FLOAT_EQ(rgb[2], 0.75f);
    EXPECT_TRUE(WQHSLToRGB(-120, 1, 0.5f, rgb));  // hue wraps once
    EXPECT_FLOAT_EQ(rgb[2], 1);

    float untouched[3] = {7, 7, 7};
    // More than one turn in either direction is refused, unlike the HSV conversion, which accepts
    // 400 but no negative hue.
    EXPECT_FALSE(WQHSLToRGB(361, 1, 0.5f, untouched));
    EXPECT_FALSE(WQHSLToRGB(-361, 1, 0.5f, untouched));
    EXPECT_EQ(untouched[1], 7);
    EXPECT_TRUE(WQHSLToRGB(500, 0, 0.25f, untouched));  // grey ignores the hue
    EXPECT_EQ(untouched[1], 0.25f);

    // The first two arguments are the low and high levels. The curve climbs from 0 to 60 degrees
    // (30 / 60 = 0.5), stays high up to 180, falls until 240 ((240 - 210) / 60 = 0.5) and is low
    // beyond. 390 and -240 are first wrapped to 30 and 120.
    EXPECT_FLOAT_EQ(WQHSLHueValue(0, 1, 30), 0.5f);
    EXPECT_FLOAT_EQ(WQHSLHueValue(0, 1, 390), 0.5f);
    EXPECT_FLOAT_EQ(WQHSLHueValue(0, 1, -240), 1.0f);
    EXPECT_FLOAT_EQ(WQHSLHueValue(0, 1, 210), 0.5f);
    EXPECT_FLOAT_EQ(WQHSLHueValue(0, 1, 300), 0.0f);

    WQRGBColor color(0, 0, 0);
    EXPECT_TRUE(color.SetFromHSL(120, 1, 0.5f));
    EXPECT_EQ(color, WQRGBColor(0, 1, 0));
    color.GetHSL(&h, &s, &l);
    EXPECT_FLOAT_EQ(h, 120);

    ExpectAssert([] { WQHSLToRGB(0, 1, 1, nullptr); }, "pRGB");
}

//--------------------------------------------------------------------------------------------------
// Identifier pairs, keys, part references, part items, result identifiers
//--------------------------------------------------------------------------------------------------

TEST(WQBaseTypes, PairsAndKeys)
{
    EXPECT_EQ(WQIntPair(), WQIntPair(-1, -1));
    // With false one non-negative value is enough; with true both are required.
    EXPECT_TRUE(WQIntPair(-1, 2).IsValid(false));
    EXPECT_FALSE(WQIntPair(-1, 2).IsValid(true));
    EXPECT_FALSE(WQIntPair().IsValid(false));

    EXPECT_FALSE(WQIntPairKey().IsDefined());
    EXPECT_TRUE(WQIntPairKey(0, 0).IsDefined());
    // The first value decides and the second only breaks ties, so 9 against 0 is irrelevant here.
    // A key is not less than itself, as ordered containers require.
    EXPECT_TRUE(WQIntPairKey(1, 9) < WQIntPairKey(2, 0));
    EXPECT_TRUE(WQIntPairKey(2, 0) < WQIntPairKey(2, 1));
    EXPECT_FALSE(WQIntPairKey(2, 1) < WQIntPairKey(2, 1));

    // With the flag set a negative value matches anything, on either side of the comparison and
    // not only when it is -1, as -7 shows.
    EXPECT_TRUE(WQIntPairKey(-1, 5).Matches(WQIntPairKey(3, 5), true));
    EXPECT_FALSE(WQIntPairKey(-1, 5).Matches(WQIntPairKey(3, 5), false));
    EXPECT_TRUE(WQIntPairKey(3, 5).Matches(WQIntPairKey(3, -7), true));
    EXPECT_FALSE(WQIntPairKey(-1, 5).Matches(WQIntPairKey(3, 6), true));  // each value judged alone
}

TEST(WQBaseTypes, PartRefMatching)
{
    const WQPartRef ref(1, 2, 3, -1);  // extra IDs first, then geometry and part
    EXPECT_EQ(ref.key, WQIntPairKey(3, -1));
    EXPECT_EQ(ref.iExtraID1, 1);

    const WQPartRef other(1, 9, 3, 7);
    // The last flag lets -1 match part 7, and the second brings in the extra IDs 2 and 9, which
    // differ. That is why only this combination of the three succeeds.
    EXPECT_TRUE(ref.Matches(other, true, false, true));
    EXPECT_FALSE(ref.Matches(other, true, true, true));
    EXPECT_FALSE(ref.Matches(other, false, false, false));
    EXPECT_TRUE(WQPartRef(-1, 9, 3, 7).Matches(other, true, true, true));
    EXPECT_TRUE(other.Matches(other, true, true, false));

    WQPartRef r;
    EXPECT_FALSE(r.IsDefined(false, false));
    r.Set(WQIntPairKey(4, 5), -1, 6);
    // The flags choose which extra ID must be defined as well: the second one is 6, the first is
    // -1.
    EXPECT_TRUE(r.IsDefined(false, true));
    EXPECT_FALSE(r.IsDefined(true, false));
    r.SetKey(WQIntPairKey(8, 9));
    // SetKey replaces geometry and part only; both extra IDs survive.
    EXPECT_EQ(r, WQPartRef(-1, 6, 8, 9));
    EXPECT_NE(r, WQPartRef(-1, 7, 8, 9));
    r.SetUndefined();
    EXPECT_EQ(r, WQPartRef());
}

TEST(WQBaseTypes, PartItemMatchingAndValidity)
{
    const WQPartItem item(0, 0, 1, 2, 10, 255);
    EXPECT_FALSE(item.IsValid(5));
    EXPECT_TRUE(item.IsValid(4));
    EXPECT_FALSE(item.IsValid(0));
    EXPECT_TRUE(item.IsValid(9));
    EXPECT_TRUE(item.IsValid(13));
    EXPECT_TRUE(item.IsValid(-3));

    const WQPartItem undefined;
    EXPECT_EQ(undefined.iItemIndex, -1);
    EXPECT_EQ(undefined.ubItemSubIndex, 255);
    EXPECT_FALSE(undefined.IsValid(1));
    EXPECT_FALSE(undefined.IsValid(9));
    EXPECT_TRUE(undefined.IsValid(10));

    // Sub index compared only without the wildcard; the item index follows the wildcard rule.
    const WQPartItem sub3(WQPartRef(0, 0, 1, 2), 10, 3);
    // The same item with sub index 255 was refused for this argument above, so here the sub index
    // alone makes the difference.
    EXPECT_TRUE(sub3.IsValid(5));
    EXPECT_FALSE(item.Matches(sub3, true, true, false));
    EXPECT_TRUE(item.Matches(sub3, true, true, true));
    // With wildcards on, item index -1 matches 10 and the sub indices 0 and 3 are not compared.
    // The next case fails on 11 against 10 even though its sub indices agree.
    EXPECT_TRUE(WQPartItem(0, 0, 1, 2, -1, 0).Matches(sub3, true, true, true));
    EXPECT_FALSE(WQPartItem(0, 0, 1, 2, 11, 3).Matches(sub3, true, true, true));

    WQPartItem p;
    p.Set(WQPartRef(0, 0, 1, 2), 10, 3);
    EXPECT_EQ(p, sub3);
    p.Set(0, 0, 1, 2, 10, 4);
    // Equality does compare the sub index, so two items can match with wildcards and still be
    // unequal.
    EXPECT_NE(p, sub3);
    p.SetUndefined();
    EXPECT_EQ(p, undefined);
}

TEST(WQBaseTypes, ResultIDs)
{
    EXPECT_EQ(WQResultID(), WQResultID(-1, -1));
    EXPECT_EQ(WQResultID(), WQ_UNDEFINED_RESULT_ID);
    EXPECT_TRUE(WQResultID(1, 9) < WQResultID(2, 0));
    EXPECT_TRUE(WQResultID(2, 0) < WQResultID(2, 1));
    EXPECT_FALSE(WQResultID(2, 1) < WQResultID(2, 0));
    EXPECT_NE(WQResultID(2, 1), WQResultID(2, 0));

    WQResultID id(5, 6);
    id.SetUndefined();
    EXPECT_EQ(id, WQ_UNDEFINED_RESULT_ID);
    // Checked while compiling, so the build breaks if the constant ever needs initialising at run
    // time.
    static_assert(WQ_UNDEFINED_RESULT_ID.iResultID == -1 && WQ_UNDEFINED_RESULT_ID.iSectionID == -1,
                  "the undefined result identifier is a compile-time constant");
}

//--------------------------------------------------------------------------------------------------
// Free helpers
//--------------------------------------------------------------------------------------------------

TEST(WQBaseTypes, FreeRangeClampAndSwap)
{
    EXPECT_TRUE(WQIsInRange(-1, -1, 3));
    EXPECT_FALSE(WQIsInRange(4, -1, 3));
    EXPECT_FALSE(WQIsInRange(4u, 5u, 9u));
    EXPECT_TRUE(WQIsInRange(0.5f, 0.0f, 1.0f));
    // A comparison with NaN is false, so NaN is outside any range.
    EXPECT_FALSE(WQIsInRange(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f));

    int i = -5;
    EXPECT_TRUE(WQClamp(&i, 0, 10));
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(WQClamp(&i, 0, 10));
    unsigned int u = 50;
    EXPECT_TRUE(WQClamp(&u, 1u, 9u));
    EXPECT_EQ(u, 9u);
    float f = 2;
    EXPECT_TRUE(WQClamp(&f, 0.0f, 1.0f));
    EXPECT_EQ(f, 1);
    double d = -2;
    EXPECT_TRUE(WQClamp(&d, -1.0, 1.0));
    EXPECT_EQ(d, -1);

    // The bounds are given in the wrong order on purpose.
    ExpectAssert([&] { WQClamp(&i, 10, 0); }, "iMax >= iMin");
    ExpectAssert([&] { WQClamp(&u, 9u, 1u); }, "uiMax >= uiMin");
    ExpectAssert([&] { WQClamp(&f, 1.0f, 0.0f); }, "fMax >= fMin");
    ExpectAssert([&] { WQClamp(&d, 1.0, 0.0); }, "fMax >= fMin");
    // Still 0: the assertion came before any write, since clamping to a lower bound of 10 would
    // have changed it.
    EXPECT_EQ(i, 0);

    int a = 1, b = 2;
    WQSwap(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    double da = 1.5, db = -2.5;
    WQSwap(da, db);
    EXPECT_EQ(da, -2.5);
}

}  // namespace
