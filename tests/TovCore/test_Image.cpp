/*
 * Tests the image class, which stores pixels as RGBA bytes with a version counter, and the
 * registry that keeps images by name. Most image checks compare a snapshot of the whole visible
 * state, so an unintended change to the size, version or transparency flag shows up along with
 * wrong pixels. Refused input is tried in both parameter assertion modes and must leave the
 * snapshot as it was. The registry test follows reference counts to show who owns an image at each
 * step.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "tovAssertManager.h"
#include "tovImage.h"
#include "tovRefCountedObject.h"
#include "tovStr.h"

namespace {

using tov::Image;
using tov::ImageResources;
using tov::PtrRef;
using tov::Str;

using Bytes = std::vector<unsigned char>;

const Bytes kRgb2x1 = {10, 20, 30, 40, 50, 60};
// The same two pixels as above with an alpha of 255 added to each.
const Bytes kRgba2x1 = {10, 20, 30, 255, 40, 50, 60, 255};

Bytes rgbaOf(const Image& image)
{
    Bytes bytes(image.byteCount());
    image.getAsRgba(bytes.data(), bytes.size());
    return bytes;
}

// The field order matters, because the tests fill this with positional braces: width, height,
// version, byte count, transparency, pixels.
struct Snapshot
{
    unsigned width, height, version, byteCount;
    bool transparent;
    Bytes rgba;
    bool operator==(const Snapshot& o) const
    {
        return width == o.width && height == o.height && version == o.version && byteCount == o.byteCount &&
               transparent == o.transparent && rgba == o.rgba;
    }
};

Snapshot snapshot(const Image& image)
{
    return {image.width(), image.height(), image.version(), image.byteCount(), image.hasTransparentPixels(), rgbaOf(image)};
}

// Both modes of the parameter assertion throw; the text tells which route it took.
std::string failureText(bool paramAssertThrows, const std::function<void()>& f)
{
    // The mode is a global setting. It is switched back to false below, after the exception has
    // been caught, so the next call starts from the default.
    tov::AssertManager::setParamAssertThrowsException(paramAssertThrows);
    ConsoleCapture quiet;
    std::string text = "<no exception>";
    try
    {
        f();
    }
    catch (const std::logic_error& e)
    {
        text = e.what();
    }
    tov::AssertManager::setParamAssertThrowsException(false);
    return text;
}

TEST(Image, NewImageIsEmpty)
{
    const Image image;
    EXPECT_EQ(snapshot(image), (Snapshot{0, 0, 0, 0, false, {}}));
    // A new image starts with no references; a PtrRef adds the first one.
    EXPECT_EQ(image.refCount(), 0);
}

TEST(Image, RgbBecomesOpaqueRgba)
{
    Image image;
    image.setFromRgb(kRgb2x1.data(), 2, 1);
    // Two pixels at 4 bytes each give 8 bytes, and the first change gives version 1.
    EXPECT_EQ(snapshot(image), (Snapshot{2, 1, 1, 8, false, kRgba2x1}));

    Bytes rgb(6, 0);
    image.getAsRgb(rgb.data(), rgb.size());
    EXPECT_EQ(rgb, kRgb2x1);

    // Too small for RGB: nothing written. RGBA copies what fits.
    Bytes shortRgb(5, 0xEE);
    image.getAsRgb(shortRgb.data(), shortRgb.size());
    EXPECT_EQ(shortRgb, Bytes(5, 0xEE));
    Bytes partial(5, 0xEE);
    image.getAsRgba(partial.data(), partial.size());
    // The fifth byte is the red of the second pixel, so the copy may stop in the middle of a
    // pixel.
    EXPECT_EQ(partial, (Bytes{10, 20, 30, 255, 40}));
}

TEST(Image, TransparencyFlagFollowsTheAlphaBytes)
{
    Bytes rgba = kRgba2x1;
    // Byte 7 is the alpha of the second pixel, and one step below 255 is enough to count as
    // transparent.
    rgba[7] = 254;
    Image image;
    image.setFromRgba(rgba.data(), 2, 1);
    EXPECT_TRUE(image.hasTransparentPixels());
    EXPECT_EQ(rgbaOf(image), rgba);

    image.setFromRgb(kRgb2x1.data(), 2, 1);
    EXPECT_FALSE(image.hasTransparentPixels());

    image.setFromRgba(rgba.data(), 2, 1);
    image.clear();
    // Version 4 counts the three set calls and the clear, since clearing does not restart the
    // counter.
    EXPECT_EQ(snapshot(image), (Snapshot{0, 0, 4, 0, false, {}})) << "an empty image has no transparent pixels";
}

TEST(Image, EveryChangeCountsOneVersion)
{
    Image image;
    image.setFromRgb(kRgb2x1.data(), 5, 0);
    // A size without pixels is accepted and keeps its width of 5.
    EXPECT_EQ(snapshot(image), (Snapshot{5, 0, 1, 0, false, {}}));
    image.setFromRgba(kRgba2x1.data(), 0, 0);
    image.clear();
    image.clear();
    // Clearing an already empty image counts again, which makes four changes.
    EXPECT_EQ(image.version(), 4u);

    Image target;
    target.setFromRgb(kRgb2x1.data(), 1, 1);
    target = image;
    // Assignment counts as one change of the target, from 1 to 2, and does not take over the
    // source's version 4.
    EXPECT_EQ(snapshot(target), (Snapshot{0, 0, 2, 0, false, {}}));
    // Assigning an image to itself is no change and leaves the version alone.
    target = target;
    EXPECT_EQ(target.version(), 2u);

    Bytes rgba = kRgba2x1;
    rgba[3] = 0;
    image.setFromRgba(rgba.data(), 2, 1);
    const Image copy(image);
    EXPECT_EQ(snapshot(copy), (Snapshot{2, 1, 1, 8, true, rgba})) << "a copy starts at version 1";
    EXPECT_EQ(copy.refCount(), 0);

    image.setFromRgb(kRgb2x1.data(), 5, 0);
    const Image emptyCopy(image);
    EXPECT_EQ(snapshot(emptyCopy), (Snapshot{5, 0, 1, 0, false, {}}));
}

TEST(Image, NullDataIsRefusedInEitherModeAndChangesNothing)
{
    Image image;
    image.setFromRgb(kRgb2x1.data(), 2, 1);
    const Snapshot before = snapshot(image);

    for (bool throws : {false, true})
    {
        // Null is refused even for a size of 0 x 0, where no byte would be read.
        const std::string rgb = failureText(throws, [&] { image.setFromRgb(nullptr, 0, 0); });
        const std::string rgba = failureText(throws, [&] { image.setFromRgba(nullptr, 2, 1); });
        // Only the throwing mode puts the failed expression at the front of the text; the
        // explanation is present in both modes.
        if (throws)
        {
            EXPECT_EQ(rgb.rfind("Assertion failed: (rgbData), file ", 0), 0u) << rgb;
            EXPECT_EQ(rgba.rfind("Assertion failed: (rgbaData), file ", 0), 0u) << rgba;
        }
        EXPECT_NE(rgb.find("rgbData cannot be NULL"), std::string::npos) << rgb;
        EXPECT_NE(rgba.find("rgbaData cannot be NULL"), std::string::npos) << rgba;
        EXPECT_EQ(snapshot(image), before);
    }
}

// width * 4 * height must fit the 32-bit byte count; larger sizes once wrapped around and
// left the store smaller than the pixel loops.
TEST(Image, SizesBeyondTheByteCountAreRefused)
{
    Image image;
    image.setFromRgb(kRgb2x1.data(), 2, 1);
    const Snapshot before = snapshot(image);
    // Far smaller than the sizes tried below, so the refusal has to come before any pixel is read.
    const Bytes data(16, 1);

    struct Size
    {
        unsigned width, height;
    };
    // In 32 bits, 65536 * 16384 * 4 is exactly 2^32 and would wrap to 0, as would 1 * 0x40000000 *
    // 4. These two are just one past the largest byte count.
    for (const Size& size : {Size{65536, 65537}, Size{65536, 65536}, Size{65536, 16384}, Size{1, 0x40000000u},
                             Size{0xFFFFFFFFu, 0xFFFFFFFFu}})
    {
        for (bool throws : {false, true})
        {
            const std::string rgb = failureText(throws, [&] { image.setFromRgb(data.data(), size.width, size.height); });
            const std::string rgba = failureText(throws, [&] { image.setFromRgba(data.data(), size.width, size.height); });
            EXPECT_NE(rgb.find("must fit in 32 bits"), std::string::npos) << size.width << " x " << size.height << ": " << rgb;
            EXPECT_NE(rgba.find("must fit in 32 bits"), std::string::npos) << size.width << " x " << size.height << ": " << rgba;
        }
    }
    EXPECT_EQ(snapshot(image), before);

    // A product of zero is no overflow.
    image.setFromRgb(data.data(), 0xFFFFFFFFu, 0);
    // Version 2 comes straight after 1, so none of the twenty refused calls was counted.
    EXPECT_EQ(snapshot(image), (Snapshot{0xFFFFFFFFu, 0, 2, 0, false, {}}));
}

TEST(ImageResources, RegistryHoldsOneReferencePerName)
{
    PtrRef<ImageResources> registry = new ImageResources;
    PtrRef<Image> first = new Image;
    PtrRef<Image> second = new Image;

    registry->addImageResource("b", first.get());
    // One reference belongs to `first` and one to the registry.
    EXPECT_EQ(first->refCount(), 2);
    EXPECT_EQ(registry->imageResource("b"), first.get());
    EXPECT_EQ(first->refCount(), 2) << "a lookup adds no reference";

    registry->addImageResource("b", second.get());
    // Registering another image under the same name releases the one it replaces.
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(second->refCount(), 2);

    registry->addImageResource("a", nullptr);
    registry->addImageResource("c", second.get());
    // A name stored with null and an unknown name look the same here; only the full list below,
    // with its three entries, tells them apart.
    EXPECT_EQ(registry->imageResource("a"), nullptr);
    EXPECT_EQ(registry->imageResource("missing"), nullptr);

    const std::map<Str, const Image*> all = registry->allImageResources();
    ASSERT_EQ(all.size(), 3u);
    // The map is ordered by name, so "a" comes first although it was added after "b".
    auto it = all.begin();
    EXPECT_EQ(it->first, Str("a"));
    EXPECT_EQ(it->second, nullptr);
    EXPECT_EQ((++it)->first, Str("b"));
    EXPECT_EQ(it->second, second.get());
    EXPECT_EQ((++it)->first, Str("c"));

    registry = nullptr;
    // The registry held this image under both "b" and "c", and destroying it releases both
    // references. The list above holds plain pointers and keeps nothing alive.
    EXPECT_EQ(second->refCount(), 1);
}

}  // namespace
