/*
 * Tests the conversions between the grid's own types and the rvk framework's types, for strings,
 * vectors, matrices, boxes, planes, colours and arrays. The inputs are picked to expose loss:
 * values such as 0.1 and 1/3 show whether a path stays in double or passes through float, and 1e40
 * or 1e300 show what happens beyond the float range. Where a conversion should keep a value, the
 * comparison is exact. Arrays returned to the framework are also checked for a reference count of
 * one.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rvkArray.h"
#include "rvkBoundingBox.h"
#include "rvkColor.h"
#include "rvkMatrix4.h"
#include "rvkObject.h"
#include "rvkPlane.h"
#include "rvkString.h"
#include "rvkVector3.h"
#include "WQOArray.h"
#include "WQOBaseTypes.h"
#include "WQOBoundingBox.h"
#include "WQOConvert.h"
#include "WQODoubleArray.h"
#include "WQOLinAlgebra.h"
#include "WQOString.h"
#include "WQOVectorArray.h"

TEST(WQConvertTest, StringsBothWays)
{
    // A null string and an empty one both convert to an empty framework string, so the difference
    // is lost. The way back yields an empty string that is not null.
    EXPECT_TRUE(WQStringToRvkString(WQString()).isEmpty());
    EXPECT_TRUE(WQStringToRvkString(WQString(u"")).isEmpty());
    // The last character lies outside the 16-bit range and takes a surrogate pair, so both units
    // must pass through unchanged.
    EXPECT_EQ(rvk::String(u"a\u00e9\U0001F600"), WQStringToRvkString(WQString(u"a\u00e9\U0001F600")));

    const WQString sEmpty = RvkStringToWQString(rvk::String());
    EXPECT_FALSE(sEmpty.IsNull());
    EXPECT_TRUE(sEmpty.IsEmpty());
    EXPECT_EQ(WQString(u"x\u20acy"), RvkStringToWQString(rvk::String(u"x\u20acy")));

    // The member forms agree with the free ones.
    const rvk::String s(u"Database001");
    EXPECT_EQ(RvkStringToWQString(s), WQString(s));
    EXPECT_EQ(WQStringToRvkString(WQString(u"abc")), WQString(u"abc").ToRvkString());
}

TEST(WQConvertTest, NarrowToWideSignExtendsEachByte)
{
    // The byte 0xE9 is negative as a signed char, so widening fills the upper byte with ones and
    // gives 0xFFE9, not 0x00E9. Bytes up to 0x7F keep their value.
    EXPECT_EQ(std::u16string({0x0041, 0xFFE9}), NarrowToWideString(std::string("\x41\xE9")));
    EXPECT_EQ(std::u16string({0x007F, 0xFF80, 0xFFFF}), NarrowToWideString(std::string("\x7F\x80\xFF")));
    EXPECT_EQ(std::u16string(), NarrowToWideString(std::string()));
    // As the framework's own narrow constructor does.
    EXPECT_EQ(std::u16string(rvk::String("\x41\xE9").c_str()), NarrowToWideString("\x41\xE9"));
}

TEST(WQConvertTest, VectorsKeepComponentOrder)
{
    const rvk::Vec3d d = WQVectorToVec3d(WQVector(1.25, -2, 1e300));
    EXPECT_EQ(1.25, d.x());
    EXPECT_EQ(-2.0, d.y());
    EXPECT_EQ(1e300, d.z());

    const rvk::Vec3f f = WQVectorToVec3f(WQVector(0.1, 1e40, -1e-50));
    EXPECT_EQ(0.1f, f.x());
    // 1e40 is above the largest float, about 3.4e38, and becomes infinity.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), f.y());
    EXPECT_EQ(0.0f, f.z());
    // -1e-50 underflows to negative zero. The equality above also accepts positive zero, so the
    // sign is tested separately.
    EXPECT_TRUE(std::signbit(f.z()));

    const rvk::Vec3d wide = WQVectorFloatToVec3d(WQVectorFloat(0.1f, 2, 3));
    // Widening adds no precision, so the expected value is 0.1f as a double and not 0.1.
    EXPECT_EQ(static_cast<double>(0.1f), wide.x());
    const rvk::Vec3f same = WQVectorFloatToVec3f(WQVectorFloat(4, 5, 6));
    EXPECT_EQ(6.0f, same.z());

    EXPECT_EQ(WQVector(0.1, 2, 3), Vec3dToWQVector(rvk::Vec3d(0.1, 2, 3)));
    EXPECT_EQ(WQVector(static_cast<double>(0.1f), 2, 3), Vec3fToWQVector(rvk::Vec3f(0.1f, 2, 3)));
}

TEST(WQConvertTest, MatricesTransposeAndRoundTripExactly)
{
    // An affine grid matrix: rows 0-2 the linear part, row 3 the translation.
    const double v[16] = {1, 1.0 / 3.0, 3, 0, 4, 5, 6, 0, 7, 8, 9.5, 0, 5, 6, 7, 1};
    WQMatrix4 m;
    m.SetFromArray(v);

    const rvk::Matrix4<double> f = WQMatrix4ToMat4d(m);
    // The translation moves from the last row to the last column: v[12] = 5 ends up at row 0,
    // column 3.
    EXPECT_EQ(5.0, f.rowCol(0, 3));
    EXPECT_EQ(6.0, f.rowCol(1, 3));
    EXPECT_EQ(7.0, f.rowCol(2, 3));
    EXPECT_EQ(1.0, f.rowCol(3, 3));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(v[4 * c + r], f.rowCol(r, c)) << r << "," << c;

    // Both describe the same transformation: row vector times W, F times column vector.
    WQVector p(1, -2, 3);
    p.Transform(m);
    // The fourth component 1 brings in the translation column. For x the sum is 1 - 8 + 21 + 5 =
    // 19.
    const double q[4] = {1, -2, 3, 1};
    for (int r = 0; r < 3; ++r)
    {
        double sum = 0;
        for (int k = 0; k < 4; ++k) sum += f.rowCol(r, k) * q[k];
        // The additions may be done in a different order on the two sides, so a few units of
        // rounding are allowed here.
        EXPECT_DOUBLE_EQ(p[r], sum) << r;
    }

    // Kept in double both ways: 1/3 survives the round trip.
    const WQMatrix4 back = Mat4dToWQMatrix4(f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(v[i], back.v[i]) << i;
}

TEST(WQConvertTest, BoundingBoxes)
{
    WQBoundingBox reset;
    reset.Reset();
    EXPECT_FALSE(WQBoundingBoxToRvkBoundingBox(reset).isValid());

    const rvk::BoundingBox b = WQBoundingBoxToRvkBoundingBox(WQBoundingBox(0.1, 0, 0, 1, 1, 1));
    ASSERT_TRUE(b.isValid());
    EXPECT_EQ(0.1, b.min().x());
    EXPECT_EQ(1.0, b.max().z());

    const WQBoundingBox fromInvalid = RvkBoundingBoxToWQBoundingBox(rvk::BoundingBox());
    // An invalid framework box becomes the same inverted box that Reset produces, so points can be
    // added to it afterwards.
    EXPECT_FALSE(fromInvalid.IsValid());
    EXPECT_EQ(1.0000000150474662e30, fromInvalid.GetMin().x);
    EXPECT_EQ(-1.0000000150474662e30, fromInvalid.GetMax().z);
    EXPECT_TRUE(fromInvalid.IsDirty());

    const WQBoundingBox g = RvkBoundingBoxToWQBoundingBox(rvk::BoundingBox(rvk::Vec3d(-1, 0.1, 2), rvk::Vec3d(3, 4, 5)));
    EXPECT_EQ(WQVector(-1, 0.1, 2), g.GetMin());
    EXPECT_EQ(WQVector(3, 4, 5), g.GetMax());
}

TEST(WQConvertTest, Planes)
{
    // The normal (1, 2, 3) does not have unit length, so getting it back unchanged shows that the
    // coefficients are not normalized.
    const rvk::Plane plane = WQVector4ToPlane(WQVector4(1, 2, 3, -4));
    EXPECT_EQ(1.0, plane.A());
    EXPECT_EQ(2.0, plane.B());
    EXPECT_EQ(3.0, plane.C());
    EXPECT_EQ(-4.0, plane.D());
    EXPECT_EQ(WQVector4(0, 0, 1, 0.5), PlaneToWQVector4(rvk::Plane(0, 0, 1, 0.5)));
}

TEST(WQConvertTest, Colours)
{
    const rvk::Color3ub ub = WQByteColorToColor3ub(WQByteColor(1, 128, 255));
    EXPECT_EQ(1, ub.r());
    EXPECT_EQ(128, ub.g());
    EXPECT_EQ(255, ub.b());

    const rvk::Color3f f = WQByteColorToColor3f(WQByteColor(255, 0, 51));
    EXPECT_FLOAT_EQ(1.0f, f.r());
    EXPECT_FLOAT_EQ(0.0f, f.g());
    // 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(0.2f, f.b());

    const rvk::Color3f exact = WQRGBColorToColor3f(WQRGBColor(0.1f, 0.5f, 2.0f));
    EXPECT_EQ(0.1f, exact.r());
    // A component above 1 is passed on without clamping.
    EXPECT_EQ(2.0f, exact.b());

    // Times 255, rounded to one decimal, truncated.
    EXPECT_EQ(WQByteColor(255, 127, 0), Color3fToWQByteColor(rvk::Color3f(1.0f, 0.5f, 0.0f)));
    EXPECT_EQ(254, Color3fToWQByteColor(rvk::Color3f(0.999f, 0, 0)).r);
    EXPECT_EQ(255, Color3fToWQByteColor(rvk::Color3f(0.99999f, 0, 0)).r);
}

TEST(WQConvertTest, ArraysToFramework)
{
    WQVectorArray av;
    rvk::ref<rvk::Array<rvk::Vec3f>> empty = WQVectorArrayToVec3fArray(av);
    ASSERT_TRUE(empty.notNull());
    EXPECT_EQ(0u, empty->size());
    // The returned reference must be the sole holder; a higher count would keep the array alive
    // after the caller lets go.
    EXPECT_EQ(1, empty->refCount());

    av.Append(WQVector(1, 2, 3));
    av.Append(WQVector(0.1, -5, 1e300));
    rvk::ref<rvk::Array<rvk::Vec3f>> vf = WQVectorArrayToVec3fArray(av);
    ASSERT_EQ(2u, vf->size());
    EXPECT_EQ(3.0f, vf->get(0).z());
    EXPECT_EQ(0.1f, vf->get(1).x());
    EXPECT_EQ(std::numeric_limits<float>::infinity(), vf->get(1).z());
    EXPECT_EQ(1, vf->refCount());

    WQRealArray ad;
    EXPECT_EQ(0u, WQRealArrayToFloatArray(ad)->size());
    ad.Append(0.1);
    ad.Append(-2.5);
    rvk::ref<rvk::Array<float>> af = WQRealArrayToFloatArray(ad);
    ASSERT_EQ(2u, af->size());
    EXPECT_EQ(0.1f, af->get(0));
    EXPECT_EQ(-2.5f, af->get(1));
    EXPECT_EQ(1, af->refCount());
}

TEST(WQConvertTest, IntVectorToGridArray)
{
    const WQIntArray ai = IntVectorToWQIntArray({3, 1, 2});
    ASSERT_EQ(3, ai.GetNumItems());
    // The allocation matches the vector's size exactly, and an empty vector allocates nothing.
    EXPECT_EQ(3, ai.GetNumAllocated());
    EXPECT_EQ(3, ai[0]);
    EXPECT_EQ(1, ai[1]);
    EXPECT_EQ(2, ai[2]);

    const WQIntArray none = IntVectorToWQIntArray({});
    EXPECT_EQ(0, none.GetNumItems());
    EXPECT_EQ(0, none.GetNumAllocated());
}
