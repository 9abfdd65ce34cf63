/*
 * Tests the RGB and RGBA images: allocation and size limits, pixel access, copying, resizing,
 * flipping and the conversion to textures. Most tests fill an image with Pattern, whose colours
 * encode the pixel's own coordinates, so a misplaced pixel can be traced to where it came from,
 * and compare snapshots taken by Bytes. The modification count links the parts: changes through
 * the image's methods raise it, writes through GetData do not, and the cached textures are rebuilt
 * when it differs from the count they were built for.
 */
#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "WQOImage.h"
#include "rvkTexture.h"
#include "rvkTexture2D_FF.h"
#include "rvkTextureImage.h"

namespace {

// The asserted conditions as text, shared by the tests of all four pixel accessors. The column is
// checked before the row.
const char* kColumn = "iX >= 0 && iX < m_size.x";
const char* kRow = "iY >= 0 && iY < m_size.y";

// Pixel (x, y) holds (x, y, 10 x + y), and alpha 200 + x where there is one.
void Pattern(WQRGBImage* pImage, int iWidth, int iHeight)
{
    // In a helper, ASSERT_TRUE leaves only the helper; the calling test goes on with whatever the
    // image holds then.
    ASSERT_TRUE(pImage->Allocate(iWidth, iHeight, true));
    for (int y = 0; y < iHeight; y++)
        for (int x = 0; x < iWidth; x++)
        {
            // The values must fit in a byte, so 10 x + y limits the pattern to small images; the
            // largest used here is 10 x 10, with 99 at the last pixel.
            pImage->SetPixel(x, y, WQByteColor(x, y, 10 * x + y));
            // Has no effect on a three-component image, which lets one helper serve both classes.
            pImage->SetAlpha(x, y, static_cast<unsigned char>(200 + x));
        }
}

// Expects four bytes per pixel. The bytes are copied, so a texture image that lives only for the
// calling expression is enough, and int elements print as numbers when a comparison fails.
std::vector<int> TextureBytes(const rvk::TextureImage& image)
{
    return std::vector<int>(image.ptr(), image.ptr() + image.width() * image.height() * 4);
}

// An image without pixels gives an empty vector, so snapshots of empty images can be compared too.
std::vector<int> Bytes(const WQRGBImage& image)
{
    const unsigned char* pubData = image.GetData();
    return pubData ? std::vector<int>(pubData, pubData + image.GetDataSize()) : std::vector<int>();
}

void ExpectSize(const WQRGBImage& image, int iWidth, int iHeight)
{
    EXPECT_EQ(iWidth, image.GetSize().x);
    EXPECT_EQ(iHeight, image.GetSize().y);
}

// The coordinates in the message matter in loops, where each failure would otherwise point to the
// same line.
void ExpectPixel(const WQRGBImage& image, int iX, int iY, int r, int g, int b)
{
    const WQByteColor color = image.GetPixel(iX, iY);
    EXPECT_EQ(r, color.r) << "pixel " << iX << "," << iY;
    EXPECT_EQ(g, color.g) << "pixel " << iX << "," << iY;
    EXPECT_EQ(b, color.b) << "pixel " << iX << "," << iY;
}

}  // namespace

TEST(WQImage, NewImagesAreEmpty)
{
    const WQRGBImage image;
    const WQRGBAImage rgba;
    ExpectSize(image, 0, 0);
    EXPECT_EQ(0, image.GetDataSize());
    EXPECT_EQ(nullptr, image.GetData());
    EXPECT_EQ(-1, image.GetID());
    // The name starts as an empty string, which is different from the null string.
    EXPECT_TRUE(image.GetName().IsEmpty());
    EXPECT_FALSE(image.GetName().IsNull());
    EXPECT_EQ(0, image.GetModificationCount());
    EXPECT_EQ(0, image.GetRefCount());
    EXPECT_EQ(3, image.GetNumComponents());
    EXPECT_EQ(4, rgba.GetNumComponents());
    EXPECT_EQ(-1, rgba.GetID());

    // The static form takes a null pointer and answers like an image without an id.
    EXPECT_EQ(-1, WQRGBImage::GetID(nullptr));
    WQRGBImage named;
    named.SetID(17);
    named.SetName(WQString(u"snapshot"));
    EXPECT_EQ(17, WQRGBImage::GetID(&named));
    EXPECT_TRUE(named.GetName() == WQString(u"snapshot"));
}

TEST(WQImage, AllocateKeepsPixelsOnlyForAnUnchangedSize)
{
    WQRGBImage image;
    ASSERT_TRUE(image.Allocate(4, 2, true));
    ExpectSize(image, 4, 2);
    // 4 * 2 pixels of 3 bytes make 24, all cleared by the last argument.
    EXPECT_EQ(std::vector<int>(24, 0), Bytes(image));
    // Marks the last byte: allocating the same size again keeps it unless clearing is requested.
    image.GetData()[23] = 9;
    ASSERT_TRUE(image.Allocate(4, 2, false));
    EXPECT_EQ(9, image.GetData()[23]);
    ASSERT_TRUE(image.Allocate(4, 2, true));
    EXPECT_EQ(0, image.GetData()[23]);

    // An empty size is accepted and remembered, but has no buffer, so a non-zero height says
    // nothing about the data pointer.
    ASSERT_TRUE(image.Allocate(0, 5, true));
    ExpectSize(image, 0, 5);
    EXPECT_EQ(nullptr, image.GetData());
    EXPECT_EQ(0, image.GetDataSize());

    // Two negative dimensions have a positive product, but still no pixels.
    ASSERT_TRUE(image.Allocate(-2, -3, true));
    EXPECT_EQ(nullptr, image.GetData());
    EXPECT_EQ(0, image.GetDataSize());

    WQRGBAImage rgba;
    ASSERT_TRUE(rgba.Allocate(3, 2, true));
    EXPECT_EQ(24, rgba.GetDataSize());

    const int iCount = image.GetModificationCount();
    image.Free();
    ExpectSize(image, 0, 0);
    EXPECT_EQ(nullptr, image.GetData());
    // Free counts as a change, which is how users of the count learn that the pixels are gone.
    EXPECT_LT(iCount, image.GetModificationCount());
}

// Byte counts that do not fit in an int (3 x 65536 x 65536 wraps to 0 in 32 bits) are refused
// instead of leaving an image that claims a size it has no pixels for.
TEST(WQImage, AllocateRefusesSizesWhoseBytesOverflow)
{
    WQRGBImage image;
    Pattern(&image, 2, 2);
    const std::vector<int> aiBefore = Bytes(image);
    const int iCount = image.GetModificationCount();
    // 46341 is the smallest side whose square passes the int limit, with 2147488281 pixels.
    // 715827883 is the smallest width that fails because of the three components: times 3 it is
    // 2147483649, two above the limit.
    const WQIntSize2D kTooLarge[] = {{65536, 65536}, {46341, 46341}, {2147483647, 1}, {715827883, 1}};
    for (const WQIntSize2D& size : kTooLarge)
    {
        EXPECT_FALSE(image.Allocate(size.x, size.y, true)) << size.x << "x" << size.y;
        ExpectSize(image, 2, 2);
        EXPECT_EQ(aiBefore, Bytes(image));
    }
    // A refused allocation is no modification, so caches built on the count stay valid.
    EXPECT_EQ(iCount, image.GetModificationCount());
    // The source holds 12 bytes, so the size has to be refused before any copying starts.
    EXPECT_FALSE(image.SetData(image.GetData(), 65536, 65536));
    ExpectSize(image, 2, 2);

    // Four components reach 2^31 bytes one size earlier.
    WQRGBAImage rgba;
    // 536870912 * 4 is exactly 2^31, while three components would need 1610612736 bytes and still
    // fit.
    EXPECT_FALSE(rgba.Allocate(536870912, 1, false));
    ExpectSize(rgba, 0, 0);
}

TEST(WQImage, SetDataCopiesRgbBytes)
{
    const unsigned char kBytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    WQRGBImage image;
    ASSERT_TRUE(image.SetData(kBytes, 2, 2));
    ExpectSize(image, 2, 2);
    EXPECT_EQ(std::vector<int>(kBytes, kBytes + 12), Bytes(image));
    ExpectPixel(image, 1, 1, 10, 11, 12);

    EXPECT_RVK_ASSERT(image.SetData(kBytes, 2, 0), "iDataSize > 0");
    // The new size is already in place when the assertion fires, so the old pixels are gone.
    ExpectSize(image, 2, 0);
    // The product of two negative sides is positive, yet the data size is 0 and the same condition
    // catches it.
    EXPECT_RVK_ASSERT(image.SetData(kBytes, -2, -2), "iDataSize > 0");
    EXPECT_RVK_ASSERT(image.SetData(nullptr, 2, 2), "pData");
    WQRGBAImage rgba;
    EXPECT_RVK_ASSERT(rgba.SetData(kBytes, 2, 2), "m_iNumComponents == 3");
}

TEST(WQImage, PixelsAndAlpha)
{
    WQRGBImage image;
    ASSERT_TRUE(image.Allocate(3, 2, true));
    image.SetPixel(2, 1, WQByteColor(7, 8, 9));
    // Rows follow each other without padding: pixel (2, 1) of a 3 wide image begins at byte (1 * 3
    // + 2) * 3 = 15.
    EXPECT_EQ(7, image.GetData()[(1 * 3 + 2) * 3]);
    EXPECT_EQ(9, image.GetData()[(1 * 3 + 2) * 3 + 2]);
    ExpectPixel(image, 2, 1, 7, 8, 9);

    // Without alpha: reads 255, writes change nothing.
    const std::vector<int> aiBefore = Bytes(image);
    const int iCount = image.GetModificationCount();
    EXPECT_EQ(255, image.GetAlpha(2, 1));
    image.SetAlpha(2, 1, 5);
    EXPECT_EQ(aiBefore, Bytes(image));
    EXPECT_EQ(iCount, image.GetModificationCount());

    WQRGBAImage rgba;
    ASSERT_TRUE(rgba.Allocate(2, 2, true));
    rgba.SetAlpha(1, 0, 77);
    // Written after the alpha to show that SetPixel leaves the 77 alone.
    rgba.SetPixel(1, 0, WQByteColor(1, 2, 3));
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 1, 2, 3, 77}), std::vector<int>(rgba.GetData(), rgba.GetData() + 8));
    EXPECT_EQ(77, rgba.GetAlpha(1, 0));

    struct Case
    {
        int iX, iY;
        const char* pszCondition;
    };
    // The first invalid positions on each side of a 3 x 2 image. The alpha accessors check them
    // too, although this image stores no alpha.
    const Case kOutside[] = {{-1, 0, kColumn}, {3, 0, kColumn}, {0, -1, kRow}, {0, 2, kRow}};
    for (const Case& c : kOutside)
    {
        EXPECT_RVK_ASSERT(image.SetPixel(c.iX, c.iY, WQByteColor(1, 1, 1)), c.pszCondition);
        EXPECT_RVK_ASSERT(image.GetPixel(c.iX, c.iY), c.pszCondition);
        EXPECT_RVK_ASSERT(image.SetAlpha(c.iX, c.iY, 1), c.pszCondition);
        EXPECT_RVK_ASSERT(image.GetAlpha(c.iX, c.iY), c.pszCondition);
    }
    WQRGBImage empty;
    // With a width of 0 every column is outside, so the first check fires.
    EXPECT_RVK_ASSERT(empty.GetPixel(0, 0), kColumn);
}

TEST(WQImage, FillAndModificationCount)
{
    WQRGBImage image;
    // Not cleared, since Fill has to overwrite each byte anyway.
    ASSERT_TRUE(image.Allocate(2, 3, false));
    // Three components cannot store an alpha, so any value but 255 is refused instead of being
    // dropped silently.
    EXPECT_RVK_ASSERT(image.Fill(WQByteColor(1, 2, 3), 128), "m_iNumComponents == 4 || alpha == 255");
    image.Fill(WQByteColor(1, 2, 3), 255);
    std::vector<int> aiExpected;
    for (int i = 0; i < 6; i++) aiExpected.insert(aiExpected.end(), {1, 2, 3});
    EXPECT_EQ(aiExpected, Bytes(image));

    WQRGBAImage rgba;
    ASSERT_TRUE(rgba.Allocate(1, 2, false));
    rgba.Fill(WQByteColor(4, 5, 6), 128);
    EXPECT_EQ((std::vector<int>{4, 5, 6, 128, 4, 5, 6, 128}), Bytes(rgba));

    // Direct writes are not counted; the caller counts them.
    int iCount = image.GetModificationCount();
    image.GetData()[0] = 99;
    EXPECT_EQ(iCount, image.GetModificationCount());
    image.IncrementModificationCount();
    EXPECT_EQ(iCount + 1, image.GetModificationCount());
    // SetPixel counts by itself, one step per call.
    image.SetPixel(0, 0, WQByteColor(0, 0, 0));
    EXPECT_EQ(iCount + 2, image.GetModificationCount());
    // The count is a plain signed number; negative values are accepted.
    image.SetModificationCount(-4);
    EXPECT_EQ(-4, image.GetModificationCount());

    WQRGBImage empty;
    iCount = empty.GetModificationCount();
    // Without pixels there is nothing to change, so the count stays.
    empty.Fill(WQByteColor(1, 2, 3), 255);
    EXPECT_EQ(iCount, empty.GetModificationCount());
}

TEST(WQImage, CopyFromTakesAClippedRectangle)
{
    WQRGBImage source;
    Pattern(&source, 10, 10);
    source.SetID(3);

    // bStart and bSize choose between passing the value and passing null, which means the origin
    // or everything up to the far edges.
    struct Case
    {
        WQIntCoord2D start;
        bool bStart;
        WQIntSize2D size;
        bool bSize;
        int iWidth, iHeight, iFirstX, iFirstY;
    };
    // The source is 10 x 10, so a start of (8, 8) leaves 2 x 2 of the requested 5 x 5, and a start
    // of (3, 4) without a size gives 7 x 6.
    const Case kCases[] = {
        {{8, 8}, true, {5, 5}, true, 2, 2, 8, 8},
        {{0, 0}, false, {0, 0}, false, 10, 10, 0, 0},
        {{3, 4}, true, {0, 0}, false, 7, 6, 3, 4},
        {{0, 0}, false, {2, 3}, true, 2, 3, 0, 0},
        {{9, 0}, true, {1, 10}, true, 1, 10, 9, 0},
        // A requested size near the int limit clips instead of wrapping.
        {{5, 5}, true, {2147483647, 2147483647}, true, 5, 5, 5, 5},
    };
    for (const Case& c : kCases)
    {
        WQRGBImage image;
        // Only pixels are copied: the target must keep its 8 rather than take the source's 3.
        image.SetID(8);
        ASSERT_TRUE(image.CopyFrom(&source, c.bStart ? &c.start : nullptr, c.bSize ? &c.size : nullptr));
        EXPECT_EQ(8, image.GetID());
        ExpectSize(image, c.iWidth, c.iHeight);
        EXPECT_EQ(c.iWidth * c.iHeight * 3, image.GetDataSize());
        for (int y = 0; y < c.iHeight; y++)
            for (int x = 0; x < c.iWidth; x++)
            {
                // Maps the target pixel back to the source, whose pattern gives the expected
                // colour.
                const int sx = c.iFirstX + x, sy = c.iFirstY + y;
                ExpectPixel(image, x, y, sx, sy, 10 * sx + sy);
            }
    }
}

TEST(WQImage, CopyFromRefusals)
{
    WQRGBImage source;
    Pattern(&source, 10, 10);

    // Refused before anything changes.
    WQRGBImage image;
    Pattern(&image, 2, 2);
    const std::vector<int> aiBefore = Bytes(image);
    // Copying from itself or from an image with another component count is turned down first, so
    // the target keeps its pixels.
    EXPECT_FALSE(image.CopyFrom(&image, nullptr, nullptr));
    WQRGBAImage rgba;
    Pattern(&rgba, 3, 3);
    EXPECT_FALSE(image.CopyFrom(&rgba, nullptr, nullptr));
    EXPECT_EQ(aiBefore, Bytes(image));

    // Refused after the image was emptied.
    const WQIntCoord2D kStartOutside(10, 0), kStartNegative(0, -1), kOrigin(0, 0);
    const WQIntSize2D kNoWidth(0, 3), kNegative(3, -1);
    const WQRGBImage empty;
    struct Case
    {
        const WQRGBImage* pSource;
        const WQIntCoord2D* pStart;
        const WQIntSize2D* pSize;
    };
    // Start column 10 is the first one outside the source. A null or an empty source is refused
    // the same way, with the target already emptied.
    const Case kCases[] = {
        {&source, &kStartOutside, nullptr}, {&source, &kStartNegative, nullptr}, {&source, &kOrigin, &kNoWidth},
        {&source, nullptr, &kNegative},     {nullptr, nullptr, nullptr},         {&empty, nullptr, nullptr},
    };
    for (const Case& c : kCases)
    {
        // Each refused case empties the image, so it is filled again to prove that the next call
        // does the emptying.
        Pattern(&image, 2, 2);
        EXPECT_FALSE(image.CopyFrom(c.pSource, c.pStart, c.pSize));
        ExpectSize(image, 0, 0);
        EXPECT_EQ(nullptr, image.GetData());
    }
}

TEST(WQImage, CopiesKeepPixelsAcrossComponentCounts)
{
    WQRGBImage rgb;
    Pattern(&rgb, 3, 2);
    rgb.SetID(5);
    rgb.SetName(WQString(u"part"));

    const WQRGBImage copy(rgb);
    EXPECT_EQ(5, copy.GetID());
    EXPECT_TRUE(copy.GetName() == WQString(u"part"));
    EXPECT_EQ(Bytes(rgb), Bytes(copy));
    // A copy is a new object: it takes id, name and pixels, but starts its own modification and
    // reference counts.
    EXPECT_EQ(0, copy.GetModificationCount());
    EXPECT_EQ(0, copy.GetRefCount());

    WQRGBAImage rgba;
    Pattern(&rgba, 3, 2);
    rgba.SetID(6);

    // A three-component copy of an RGBA image keeps its colours (the alpha goes).
    const WQRGBImage fromRgba(rgba);
    EXPECT_EQ(3, fromRgba.GetNumComponents());
    EXPECT_EQ(6, fromRgba.GetID());
    EXPECT_EQ(Bytes(rgb), Bytes(fromRgba));

    // Copying between two RGBA images keeps the alpha too, as the full byte comparison shows.
    const WQRGBAImage rgbaCopy(rgba);
    EXPECT_EQ(4, rgbaCopy.GetNumComponents());
    EXPECT_EQ(Bytes(rgba), Bytes(rgbaCopy));

    WQRGBImage assigned;
    assigned = rgba;
    EXPECT_EQ(6, assigned.GetID());
    EXPECT_EQ(Bytes(rgb), Bytes(assigned));

    WQRGBAImage target;
    // Assigning through the base reference runs the RGB assignment on an RGBA object. The target
    // keeps its four components, and the alpha missing in the source becomes 255.
    WQRGBImage& targetAsRgb = target;
    targetAsRgb = rgb;
    EXPECT_EQ(4, target.GetNumComponents());
    ExpectPixel(target, 2, 1, 2, 1, 21);
    EXPECT_EQ(255, target.GetAlpha(2, 1));

    // Self-assignment keeps the pixels; assigning an empty image empties.
    assigned = assigned;
    EXPECT_EQ(Bytes(rgb), Bytes(assigned));
    // The id follows the source as well and returns to -1.
    assigned = WQRGBImage();
    EXPECT_EQ(nullptr, assigned.GetData());
    EXPECT_EQ(-1, assigned.GetID());
}

TEST(WQImage, ResizeInterpolatesWhenEnlarging)
{
    WQRGBImage image;
    ASSERT_TRUE(image.Allocate(2, 2, true));
    image.SetPixel(0, 0, WQByteColor(10, 100, 200));
    image.SetPixel(1, 0, WQByteColor(21, 101, 0));
    image.SetPixel(0, 1, WQByteColor(30, 102, 255));
    image.SetPixel(1, 1, WQByteColor(40, 104, 255));
    const int iCount = image.GetModificationCount();
    // Corners map to corners: the source step is (2 - 1) / (3 - 1) = 0.5, so target column 1 lies
    // halfway between source columns 0 and 1.
    ASSERT_TRUE(image.Resize(3, 3));
    EXPECT_LT(iCount, image.GetModificationCount());
    ExpectSize(image, 3, 3);
    // Means truncated: 25.25, 101.75, 177.5 in the centre; 15.5, 100.5, 100 between the top corners.
    ExpectPixel(image, 1, 1, 25, 101, 177);
    ExpectPixel(image, 1, 0, 15, 100, 100);
    ExpectPixel(image, 0, 0, 10, 100, 200);
    ExpectPixel(image, 2, 0, 21, 101, 0);
    ExpectPixel(image, 0, 2, 30, 102, 255);
    ExpectPixel(image, 2, 2, 40, 104, 255);
}

TEST(WQImage, ResizeAveragesWhenShrinking)
{
    WQRGBAImage image;
    Pattern(&image, 4, 4);
    // The step is (4 - 1) / (2 - 1) = 3. Blue of target (0, 0) is the mean of 0, 10, 1 and 11,
    // which is 5.5 and is truncated to 5.
    ASSERT_TRUE(image.Resize(2, 2));
    ExpectSize(image, 2, 2);
    EXPECT_EQ(16, image.GetDataSize());
    // Target (0, 0) averages source (0..1, 0..1); the step of 3 makes target 1 take source 3 alone.
    ExpectPixel(image, 0, 0, 0, 0, 5);
    // Alpha is averaged like the colours: 200, 201, 200 and 201 give 200.5, cut to 200.
    EXPECT_EQ(200, image.GetAlpha(0, 0));
    ExpectPixel(image, 1, 1, 3, 3, 33);
    EXPECT_EQ(203, image.GetAlpha(1, 1));
    ExpectPixel(image, 1, 0, 3, 0, 30);
}

TEST(WQImage, ResizeRefusesWithoutChange)
{
    WQRGBImage empty;
    EXPECT_FALSE(empty.Resize(3, 3));
    ExpectSize(empty, 0, 0);

    WQRGBImage image;
    Pattern(&image, 2, 2);
    const std::vector<int> aiBefore = Bytes(image);
    // Empty, negative and overflowing targets. Resize is stricter than Allocate, which accepts the
    // first three.
    const WQIntSize2D kTargets[] = {{0, 3}, {3, 0}, {-2, -3}, {65536, 65536}, {46341, 46341}};
    for (const WQIntSize2D& size : kTargets)
    {
        EXPECT_FALSE(image.Resize(size.x, size.y)) << size.x << "x" << size.y;
        ExpectSize(image, 2, 2);
        EXPECT_EQ(aiBefore, Bytes(image));
    }
}

TEST(WQImage, FlipVerticalReversesRows)
{
    WQRGBImage image;
    Pattern(&image, 3, 4);
    const std::vector<int> aiBefore = Bytes(image);
    // Row y takes row 3 - y while the columns stay, so red still shows x and green shows the
    // source row. A second flip restores the original bytes.
    ASSERT_TRUE(image.FlipVertical());
    ExpectSize(image, 3, 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 3; x++) ExpectPixel(image, x, y, x, 3 - y, 10 * x + 3 - y);
    ASSERT_TRUE(image.FlipVertical());
    EXPECT_EQ(aiBefore, Bytes(image));

    WQRGBImage empty;
    // Flipping an empty image succeeds without doing anything.
    EXPECT_TRUE(empty.FlipVertical());
    EXPECT_EQ(nullptr, empty.GetData());
}

TEST(WQImage, LastReleaseDeletesThroughTheBase)
{
    // An RGBA image held as an RGB one and released through the counting base, so the deletion
    // depends on virtual destructors. After the last Release neither pointer may be used.
    WQRGBImage* pImage = new WQRGBAImage;
    Pattern(pImage, 2, 2);
    const WQRefCountClass* pBase = pImage;
    EXPECT_EQ(1, WQRefCountClass::AddRef(pBase));
    EXPECT_EQ(0, WQRefCountClass::Release(pBase));  // the sanitizer reports a leak otherwise
}

TEST(WQImage, TextureImagesCarryThePixelsInOrder)
{
    WQRGBImage single;
    const unsigned char aubPixel[] = {10, 20, 30};
    ASSERT_TRUE(single.SetData(aubPixel, 1, 1));
    rvk::ref<rvk::TextureImage> singleImage = single.GetTextureImage();
    EXPECT_EQ((std::vector<int>{10, 20, 30, 255}), TextureBytes(*singleImage));

    // Rows in order, alpha 200 + x from the RGBA image, 255 from the RGB one.
    WQRGBAImage rgba;
    Pattern(&rgba, 2, 2);
    WQRGBImage rgb;
    Pattern(&rgb, 2, 2);
    // Four bytes per pixel in the order (0, 0), (1, 0), (0, 1), (1, 1): the second pixel is 1, 0,
    // 10 with alpha 201.
    const std::vector<int> aiRgba = {0, 0, 0, 200, 1, 0, 10, 201, 0, 1, 1, 200, 1, 1, 11, 201};
    std::vector<int> aiRgb = aiRgba;
    // The alpha is the fourth byte of each pixel, so the loop starts at 3 and steps by 4.
    for (size_t i = 3; i < aiRgb.size(); i += 4) aiRgb[i] = 255;
    EXPECT_EQ(aiRgba, TextureBytes(*rgba.GetTextureImage()));
    EXPECT_EQ(aiRgb, TextureBytes(*rgb.GetTextureImage()));
    EXPECT_EQ(2u, rgba.GetTextureImage()->width());
    // Each call builds a new texture image that only the returned reference holds; it is not
    // cached like the textures.
    EXPECT_EQ(1, rgba.GetTextureImage()->refCount());

    // Back again: an RGB image drops the alpha, an RGBA one keeps it.
    WQRGBImage rgbBack;
    WQRGBAImage rgbaBack;
    // The temporary reference lives until the end of the statement, long enough for the call to
    // use its raw pointer.
    rgbBack.SetFromTextureImage(rgba.GetTextureImage().p());
    rgbaBack.SetFromTextureImage(rgba.GetTextureImage().p());
    EXPECT_EQ(Bytes(rgb), Bytes(rgbBack));
    EXPECT_EQ(Bytes(rgba), Bytes(rgbaBack));
    EXPECT_EQ(2, rgbBack.GetModificationCount());  // Free and the allocation itself

    // An empty texture image leaves the image as it was.
    const rvk::TextureImage empty;
    rgbBack.SetFromTextureImage(&empty);
    EXPECT_EQ(Bytes(rgb), Bytes(rgbBack));
    EXPECT_EQ(2, rgbBack.GetModificationCount());
    EXPECT_RVK_ASSERT(rgbBack.SetFromTextureImage(nullptr), "pTextureImage");

    // Without pixels the texture image refuses the size.
    WQRGBImage none;
    // The condition comes from the texture image's own size check, and both texture getters run
    // into it as well.
    EXPECT_RVK_ASSERT(none.GetTextureImage(), "width > 0 && height > 0");
    EXPECT_RVK_ASSERT(none.GetTexture(), "width > 0 && height > 0");
    ASSERT_TRUE(none.Allocate(0, 5, true));
    EXPECT_RVK_ASSERT(none.GetFixedFunctionTexture(), "width > 0 && height > 0");
    ASSERT_TRUE(none.Allocate(-2, 5, true));
    EXPECT_RVK_ASSERT(none.GetTextureImage(), "width > 0 && height > 0");
}

TEST(WQImage, TextureCachesFollowTheModificationCount)
{
    WQRGBAImage image;
    Pattern(&image, 3, 2);
    // A raw pointer to a texture that the image keeps in its cache; use a counted reference to
    // hold it beyond the next change.
    rvk::Texture* pTexture = image.GetTexture();
    ASSERT_NE(nullptr, pTexture);
    EXPECT_EQ(rvk::Texture::TEXTURE_2D, pTexture->textureType());
    EXPECT_EQ(rvk::Texture::RGBA, pTexture->internalFormat());
    EXPECT_EQ(3u, pTexture->width());
    EXPECT_EQ(2u, pTexture->height());
    EXPECT_EQ(0u, pTexture->textureOglId());
    EXPECT_EQ(TextureBytes(*image.GetTextureImage()), TextureBytes(*pTexture->image()));
    EXPECT_EQ(pTexture, image.GetTexture());
    rvk::Texture2D_FF* pTextureFF = image.GetFixedFunctionTexture();
    EXPECT_EQ(TextureBytes(*image.GetTextureImage()), TextureBytes(*pTextureFF->image()));
    // Building the fixed-function texture must not displace the first one while the count is
    // unchanged.
    EXPECT_EQ(pTexture, image.GetTexture());
    EXPECT_EQ(pTextureFF, image.GetFixedFunctionTexture());

    // A change seen by one getter drops both textures: the next GetTexture is rebuilt with
    // the new pixels.
    rvk::ref<rvk::Texture> held = pTexture;
    // The references keep the old textures alive. Otherwise a new texture could be given the freed
    // address, and comparing pointers would prove nothing.
    rvk::ref<rvk::Texture2D_FF> heldFF = pTextureFF;
    image.SetPixel(1, 1, WQByteColor(7, 8, 9));
    rvk::Texture2D_FF* pNewFF = image.GetFixedFunctionTexture();
    EXPECT_NE(pTextureFF, pNewFF);
    // Only the test's reference is left, so the cache let go of this texture although the other
    // getter was called.
    EXPECT_EQ(1, held->refCount());
    rvk::Texture* pNew = image.GetTexture();
    EXPECT_NE(held.p(), pNew);
    // The alpha of 201 is the pattern's 200 + 1, which SetPixel left in place.
    EXPECT_EQ(rvk::Color4ub(7, 8, 9, 201), pNew->image()->pixel(1, 1));
    EXPECT_EQ(rvk::Color4ub(7, 8, 9, 201), pNewFF->image()->pixel(1, 1));

    // Writing through the data pointer counts only when the caller says so.
    held = pNew;
    // The cached texture still shows the old byte until the count is raised.
    image.GetData()[0] = 99;
    EXPECT_EQ(held.p(), image.GetTexture());
    image.IncrementModificationCount();
    EXPECT_NE(held.p(), image.GetTexture());
    EXPECT_EQ(99, image.GetTexture()->image()->pixel(0, 0).r());

    // Free lets go of both at once; so does the destructor.
    held = image.GetTexture();
    heldFF = image.GetFixedFunctionTexture();
    image.Free();
    EXPECT_EQ(1, held->refCount());
    EXPECT_EQ(1, heldFF->refCount());
    {
        WQRGBImage scoped;
        Pattern(&scoped, 1, 1);
        held = scoped.GetTexture();
        heldFF = scoped.GetFixedFunctionTexture();
        // One reference belongs to the image's cache, the other to held; the end of the block
        // takes the first away.
        EXPECT_EQ(2, held->refCount());
    }
    EXPECT_EQ(1, held->refCount());
    EXPECT_EQ(1, heldFF->refCount());
}

TEST(WQImage, ModificationCountWrapsWithoutOverflow)
{
    WQRGBImage image;
    Pattern(&image, 2, 1);
    // The texture is built at the highest count, so the next change wraps to INT_MIN. The cache
    // must test for a different count, since a test for a larger one would keep the old texture.
    image.SetModificationCount(INT_MAX);
    rvk::ref<rvk::Texture> held = image.GetTexture();
    image.SetPixel(0, 0, WQByteColor(1, 1, 1));
    EXPECT_EQ(INT_MIN, image.GetModificationCount());
    EXPECT_NE(held.p(), image.GetTexture());

    // Copies start with empty caches and a count of 0; assignment keeps the count going.
    WQRGBImage copy(image);
    EXPECT_EQ(0, copy.GetModificationCount());
    // The copy builds its own texture from the copied pixels.
    EXPECT_EQ(TextureBytes(*image.GetTexture()->image()), TextureBytes(*copy.GetTexture()->image()));
    held = copy.GetTexture();
    copy = image;
    // The texture built before the assignment may not be reused, even though both images hold the
    // same pixels.
    EXPECT_NE(held.p(), copy.GetTexture());
}
