/*
 * Checks an RGBA image that stores four bytes per pixel, row after row: RGB input gains an alpha
 * of 255, flipping swaps whole rows, and copies own separate bytes. The two helpers turn images
 * and arrays into vectors, so one expectation compares a whole buffer. Rejected calls are
 * recognised by the text of the failed condition, and a later width check shows that the image
 * kept its earlier state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AssertCapture.h"
#include "rvkArray.h"
#include "rvkTextureImage.h"

namespace {

using rvk::Array;
using rvk::Color4ub;
using rvk::TextureImage;

using Bytes = std::vector<unsigned char>;

// The range is derived from the dimensions: a 2x1 image gives 2*1*4 = 8 bytes.
Bytes bytesOf(const TextureImage& image)
{
    return Bytes(image.ptr(), image.ptr() + image.width() * image.height() * 4);
}

Bytes toBytes(const Array<unsigned char>& a)
{
    return Bytes(a.ptr(), a.ptr() + a.size());
}

TEST(TextureImageTest, RgbRoundTrip)
{
    TextureImage image;
    const unsigned char rgb[] = {1, 2, 3, 4, 5, 6};
    image.setFromRgb(rgb, 2, 1);
    EXPECT_EQ(2u, image.width());
    EXPECT_EQ(1u, image.height());
    EXPECT_EQ((Bytes{1, 2, 3, 255, 4, 5, 6, 255}), bytesOf(image));
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6}), toBytes(*image.toRgb()));

    // Setting it again replaces the bytes.
    Array<unsigned char> other(3);
    other[0] = 7;
    other[1] = 8;
    other[2] = 9;
    image.setFromRgb(other, 1, 1);
    EXPECT_EQ((Bytes{7, 8, 9, 255}), bytesOf(image));
    const unsigned char larger[] = {1, 1, 1, 2, 2, 2, 3, 3, 3};
    // Growing from one pixel to three needs 12 bytes instead of 4, so a buffer kept at its old
    // size would show here.
    image.setFromRgb(larger, 3, 1);
    EXPECT_EQ((Bytes{1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255}), bytesOf(image));

    // The array still holds 3 bytes, but 2x1 pixels need 2*1*3 = 6.
    EXPECT_RVK_ASSERT(image.setFromRgb(other, 2, 1), "rgbData.size() == width*height*3");
    EXPECT_RVK_ASSERT(image.setFromRgb(other, 0, 1), "width > 0 && height > 0");
    EXPECT_RVK_ASSERT(image.setFromRgb(nullptr, 1, 1), "rgbData");
    EXPECT_EQ(3u, image.width());

    EXPECT_EQ(0u, TextureImage().toRgb()->size());
}

TEST(TextureImageTest, PixelsFillAndFlip)
{
    TextureImage image;
    const Color4ub colours[] = {Color4ub(10, 20, 30, 40)};
    image.setData(colours[0].ptr(), 1, 1);
    EXPECT_EQ(Color4ub(10, 20, 30, 40), image.pixel(0, 0));
    EXPECT_RVK_ASSERT(image.setPixel(1, 0, Color4ub(0, 0, 0, 0)), "x < m_width");
    EXPECT_RVK_ASSERT(image.pixel(0, 1), "y < m_height");
    image.flipVertical();
    EXPECT_EQ(Color4ub(10, 20, 30, 40), image.pixel(0, 0));

    TextureImage column;
    column.allocate(1, 3);
    column.fill(Color4ub(9, 9, 9, 9));
    column.setPixel(0, 0, Color4ub(1, 1, 1, 1));
    column.setPixel(0, 2, Color4ub(3, 3, 3, 3));
    column.flipVertical();
    EXPECT_EQ((Bytes{3, 3, 3, 3, 9, 9, 9, 9, 1, 1, 1, 1}), bytesOf(column));

    TextureImage grid;
    const unsigned char rgba[] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
    grid.setData(rgba, 2, 2);
    // Rows move as blocks and keep their order from left to right: pixels 1 2 / 3 4 become 3 4 / 1
    // 2.
    grid.flipVertical();
    EXPECT_EQ((Bytes{3, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}), bytesOf(grid));
    EXPECT_EQ(Color4ub(2, 0, 0, 0), grid.pixel(1, 1));

    EXPECT_RVK_ASSERT(grid.allocate(0, 5), "numBytes > 0");
    // 65536*16384*4 is 2^32, one more than the limit. In 32-bit arithmetic the product would wrap
    // to 0 and fail the other condition instead.
    EXPECT_RVK_ASSERT(grid.allocate(65536, 16384), "numBytes <= 0xFFFFFFFFu");
    EXPECT_RVK_ASSERT(grid.setData(nullptr, 1, 1), "rgbaData");
    EXPECT_RVK_ASSERT(grid.setData(rgba, 1, 0), "width > 0 && height > 0");
    EXPECT_EQ(2u, grid.width());

    TextureImage empty;
    empty.flipVertical();
    empty.fill(Color4ub(1, 2, 3, 4));
    EXPECT_EQ(0u, empty.width());
}

TEST(TextureImageTest, CopiesAndComparison)
{
    const unsigned char rgba[] = {1, 2, 3, 4, 5, 6, 7, 8};
    TextureImage wide;
    wide.setData(rgba, 2, 1);
    TextureImage tall;
    tall.setData(rgba, 1, 2);
    // Both images hold the same eight bytes, so only the dimensions can tell them apart.
    EXPECT_FALSE(wide == tall);

    TextureImage copy(wide);
    EXPECT_TRUE(copy == wide);
    EXPECT_EQ(0, copy.refCount());
    copy.setPixel(1, 0, Color4ub(0, 0, 0, 0));
    EXPECT_FALSE(copy == wide);
    EXPECT_EQ(Color4ub(5, 6, 7, 8), wide.pixel(1, 0));

    TextureImage assigned;
    assigned = tall;
    EXPECT_TRUE(assigned == tall);
    assigned.fill(Color4ub(0, 0, 0, 0));
    EXPECT_EQ(Color4ub(1, 2, 3, 4), tall.pixel(0, 0));
    assigned = static_cast<const TextureImage&>(assigned);  // self-assignment keeps the image
    EXPECT_EQ(Color4ub(0, 0, 0, 0), assigned.pixel(0, 1));

    // Allocation keeps the bytes already there.
    TextureImage grown(wide);
    // The width stays 2, so the old row remains row 0. The contents of the added row are left
    // unchecked.
    grown.allocate(2, 2);
    EXPECT_EQ(Color4ub(1, 2, 3, 4), grown.pixel(0, 0));
    EXPECT_EQ(Color4ub(5, 6, 7, 8), grown.pixel(1, 0));
}

}  // namespace
