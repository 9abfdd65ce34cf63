// Images and image resources through the exported entry points: shared objects, pixel buffers
// with explicit sizes, borrowed images from the registry.

#include "CoreValues.h"

#include <dlfcn.h>

#include <vector>

using namespace tovtest;

namespace {

typedef std::vector<unsigned char> Bytes;

// The new image carries one reference, owned by the caller and given up through deleteImage.
void* newImage()
{
    return core().fn<void*()>("new_Image__SWIG_0___")();
}

void deleteImage(void* image)
{
    core().fn<void(void*)>("delete_Image___")(image);
}

unsigned attribute(void* image, const char* name)
{
    return core().fn<unsigned(void*)>(std::string("Image_") + name + "_get___")(image);
}

// The entry name picks RGB or RGBA. No buffer length is passed, so an accepted call needs at least
// w * h * 3 or w * h * 4 readable bytes.
void setFrom(const char* entry, void* image, const unsigned char* data, unsigned w, unsigned h)
{
    core().fn<void(void*, const unsigned char*, unsigned, unsigned)>(entry)(image, data, w, h);
}

void getAs(const char* entry, void* image, unsigned char* buffer, unsigned size)
{
    core().fn<void(void*, unsigned char*, unsigned)>(entry)(image, buffer, size);
}

// ByteCount is the RGBA size, four bytes per pixel, so it fits this getter exactly: a 2x1 image
// gives an 8-byte buffer.
Bytes rgbaOf(void* image)
{
    Bytes out(attribute(image, "ByteCount"));
    getAs("Image_getAsRgba___", image, out.data(), static_cast<unsigned>(out.size()));
    return out;
}

void* newResources()
{
    return core().fn<void*()>("new_ImageResources___")();
}

// The name handle is freed straight after the call, so later lookups, which pass a new string,
// depend on the registry not needing this one.
void addResource(void* resources, const std::u16string& name, void* image)
{
    void* n = newStr(name);
    core().fn<void(void*, void*, void*)>("ImageResources_addImageResource___")(resources, n, image);
    deleteStr(n);
}

// The returned image is borrowed: the lookup adds no reference, so the caller must not delete it
// on the strength of this call.
void* resource(void* resources, const std::u16string& name)
{
    void* n = newStr(name);
    void* image = core().fn<void*(void*, void*)>("ImageResources_imageResource___")(resources, n);
    deleteStr(n);
    return image;
}

using BindingImage = CoreFixture;
using BindingImageResources = CoreFixture;

// Six bytes make two RGB pixels, used as 2x1 or 1x2.
const Bytes kRgb = {1, 2, 3, 4, 5, 6};

}  // namespace

TEST_F(BindingImage, RgbAndRgbaRoundTrips)
{
    void* image = newImage();
    EXPECT_EQ(refCount(image), 1);
    EXPECT_EQ(attribute(image, "Width"), 0u);
    // Later versions are compared with this one, so the test does not depend on where a new image
    // starts counting.
    const unsigned v0 = attribute(image, "Version");

    setFrom("Image_setFromRgb___", image, kRgb.data(), 2, 1);
    // Two pixels are kept as RGBA, 2 * 4 = 8 bytes, although only 6 were passed in; the missing
    // alpha is filled with 255.
    EXPECT_EQ(attribute(image, "ByteCount"), 8u);
    EXPECT_EQ(attribute(image, "HasTransparentPixels"), 0u);
    EXPECT_EQ(attribute(image, "Version"), v0 + 1);
    EXPECT_EQ(rgbaOf(image), (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));
    Bytes rgb(6, 0);
    getAs("Image_getAsRgb___", image, rgb.data(), 6);
    EXPECT_EQ(rgb, kRgb);

    // Too small: no RGB at all, as much RGBA as fits.
    Bytes small(5, 0xEE);
    // The 0xEE filler shows up stray writes. The RGB form needs 6 bytes and writes nothing into 5,
    // while the RGBA form copies 5 of its 8 and stops inside the second pixel.
    getAs("Image_getAsRgb___", image, small.data(), 5);
    EXPECT_EQ(small, Bytes(5, 0xEE));
    getAs("Image_getAsRgba___", image, small.data(), 5);
    EXPECT_EQ(small, (Bytes{1, 2, 3, 255, 4}));

    // An alpha of 254, one below opaque, is enough to set the transparency flag.
    const Bytes rgba = {1, 2, 3, 255, 4, 5, 6, 254};
    setFrom("Image_setFromRgba___", image, rgba.data(), 2, 1);
    EXPECT_EQ(attribute(image, "HasTransparentPixels"), 1u);
    EXPECT_EQ(rgbaOf(image), rgba);
    // RGB input has no alpha, so the flag left by the RGBA data must be cleared again.
    setFrom("Image_setFromRgb___", image, kRgb.data(), 2, 1);
    EXPECT_EQ(attribute(image, "HasTransparentPixels"), 0u);

    // An empty size with a valid address still counts as a change.
    const unsigned v = attribute(image, "Version");
    setFrom("Image_setFromRgb___", image, kRgb.data(), 3, 0);
    EXPECT_EQ(attribute(image, "Width"), 3u);
    EXPECT_EQ(attribute(image, "Height"), 0u);
    EXPECT_EQ(attribute(image, "ByteCount"), 0u);
    EXPECT_EQ(attribute(image, "Version"), v + 1);

    setFrom("Image_setFromRgb___", image, kRgb.data(), 1, 2);
    core().fn<void(void*)>("Image_clear___")(image);
    EXPECT_EQ(attribute(image, "Width"), 0u);
    EXPECT_EQ(attribute(image, "Height"), 0u);
    // From v, the empty size counted one, the 1x2 data two and the clear three.
    EXPECT_EQ(attribute(image, "Version"), v + 3);

    // The base class handle has the same address as the image, and null stays null.
    EXPECT_EQ(core().fn<void*(void*)>("Image_SWIGUpcast___")(image), image);
    EXPECT_EQ(core().fn<void*(void*)>("Image_SWIGUpcast___")(nullptr), nullptr);
    deleteImage(image);
    deleteImage(nullptr);
}

TEST_F(BindingImage, CopiesStartAtVersionOne)
{
    void* empty = newImage();
    void* emptyCopy = core().fn<void*(void*)>("new_Image__SWIG_1___")(empty);
    EXPECT_EQ(refCount(emptyCopy), 1);
    EXPECT_EQ(attribute(emptyCopy, "ByteCount"), 0u);
    // A copy does not take over the version of its source; it starts at 1 even when the source is
    // empty.
    EXPECT_EQ(attribute(emptyCopy, "Version"), 1u);

    void* image = newImage();
    setFrom("Image_setFromRgb___", image, kRgb.data(), 2, 1);
    void* copy = core().fn<void*(void*)>("new_Image__SWIG_1___")(image);
    EXPECT_EQ(attribute(copy, "Version"), 1u);
    EXPECT_EQ(rgbaOf(copy), rgbaOf(image));
    // Clearing the source must leave the copy its 8 bytes, which shows that the pixels are not
    // shared.
    core().fn<void(void*)>("Image_clear___")(image);
    EXPECT_EQ(attribute(copy, "ByteCount"), 8u);

    EXPECT_EQ(core().fn<void*(void*)>("new_Image__SWIG_1___")(nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Image const & type is null"));
    for (void* h : {empty, emptyCopy, image, copy}) deleteImage(h);
}

TEST_F(BindingImage, BadBuffersAndSizesAreRefused)
{
    void* image = newImage();
    // Gives the image a known 2x1 state, which each refused call below must leave untouched.
    setFrom("Image_setFromRgb___", image, kRgb.data(), 2, 1);
    const unsigned version = attribute(image, "Version");

    struct Case
    {
        const char* entry;
        const unsigned char* data;
        unsigned w, h;
        const char* text;
    };
    // The products are taken in 64 bits: 65536 * 65536 * 4 wraps to 0 in 32, and 40000 * 30000
    // fits 32 bits as RGB but not as RGBA. Neither may read past the 6-byte buffer.
    const Case cases[] = {
        {"Image_setFromRgb___", nullptr, 2, 1, "rgbData cannot be NULL"},
        {"Image_setFromRgb___", nullptr, 0, 0, "rgbData cannot be NULL"},
        {"Image_setFromRgba___", nullptr, 2, 1, "rgbaData cannot be NULL"},
        {"Image_setFromRgb___", kRgb.data(), 65536, 65536, "Image size too large"},
        {"Image_setFromRgb___", kRgb.data(), 40000, 30000, "Image size too large"},
        {"Image_setFromRgba___", kRgb.data(), 65536, 65536, "Image size too large"},
    };
    // 40000 * 30000 is 1.2 billion pixels: 3.6 billion bytes as RGB, below the 32-bit limit of
    // 4294967296, but 4.8 billion as RGBA. It is refused for RGB input too, because the pixels are
    // stored as RGBA. A null address is refused even for 0x0.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        setFrom(c.entry, image, c.data, c.w, c.h);
        EXPECT_ONE_RAISED_CONTAINING(Kind::Application, c.text);
        // Size and version together show that the refusal came before the image was changed.
        EXPECT_EQ(attribute(image, "Width"), 2u);
        EXPECT_EQ(attribute(image, "Height"), 1u);
        EXPECT_EQ(attribute(image, "Version"), version);
    }

    // A null destination that claims room is refused; one that claims none is no error.
    for (const char* entry : {"Image_getAsRgb___", "Image_getAsRgba___"}) {
        // The claimed 8 bytes would hold the whole 2x1 image in either format, so only the null
        // address can be the reason for the refusal.
        getAs(entry, image, nullptr, 8);
        EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("unsigned char * type is null")) << entry;
        getAs(entry, image, nullptr, 0);
        EXPECT_NONE_RAISED() << entry;
    }

    EXPECT_EQ(attribute(nullptr, "Width"), 0u);
    EXPECT_ONE_RAISED(Kind::Application, std::string("Null object handle: tov::Image"));
    deleteImage(image);
}

TEST_F(BindingImageResources, RegistryHoldsItsOwnReferences)
{
    void* resources = newResources();
    EXPECT_EQ(refCount(resources), 1);
    void* first = newImage();
    void* second = newImage();
    setFrom("Image_setFromRgb___", second, kRgb.data(), 2, 1);

    addResource(resources, u"logo", first);
    // One reference is the client's and one the registry's.
    EXPECT_EQ(refCount(first), 2);
    // Adding under a name already in use replaces the entry, and the registry drops its reference
    // to the old image, taking it from 2 back to 1.
    addResource(resources, u"logo", second);
    EXPECT_EQ(refCount(first), 1);
    EXPECT_EQ(resource(resources, u"logo"), second);
    EXPECT_EQ(resource(resources, u"other"), nullptr);

    // The client lets its image go; the registry keeps it alive and intact.
    deleteImage(second);
    // Only the registry's reference is left. A count of 1 also proves that the lookup did not add
    // one, so held is not deleted here.
    void* held = resource(resources, u"logo");
    EXPECT_EQ(refCount(held), 1);
    EXPECT_EQ(attribute(held, "ByteCount"), 8u);

    addResource(resources, u"blank", nullptr);
    // A name registered with a null image reads back like an unknown name; the lookup cannot tell
    // the two apart.
    EXPECT_EQ(resource(resources, u"blank"), nullptr);

    // Deleting the registry leaves the images the client still holds.
    addResource(resources, u"first", first);
    core().fn<void(void*)>("delete_ImageResources___")(resources);
    // Registering first again made its count 2; deleting the registry gives back just its own
    // reference.
    EXPECT_EQ(refCount(first), 1);
    deleteImage(first);
    core().fn<void(void*)>("delete_ImageResources___")(nullptr);
}

TEST_F(BindingImageResources, NullHandlesAreRefused)
{
    void* resources = newResources();
    void* image = newImage();
    EXPECT_EQ(core().fn<void*(void*, void*)>("ImageResources_imageResource___")(resources, nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Str const & type is null"));
    core().fn<void(void*, void*, void*)>("ImageResources_addImageResource___")(resources, nullptr, image);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, std::string("tov::Str const & type is null"));
    // The null name is refused before a reference to the image is taken; otherwise the count would
    // be 2 and the image would outlive its delete.
    EXPECT_EQ(refCount(image), 1);
    EXPECT_EQ(core().fn<void*(void*)>("ImageResources_allImageResources___")(nullptr), nullptr);
    EXPECT_ONE_RAISED(Kind::Application, std::string("Null object handle: tov::ImageResources"));
    EXPECT_EQ(core().fn<void*(void*)>("ImageResources_SWIGUpcast___")(resources), resources);
    deleteImage(image);
    core().fn<void(void*)>("delete_ImageResources___")(resources);
}

// The map crosses as the string-to-image map proxy, freed through its own entry point, which
// the container half of the library brings.
TEST_F(BindingImageResources, AllResourcesAreANewMap)
{
    // dlsym gives null for a missing symbol, and the test then skips before it has created objects
    // that would need freeing.
    void* freeMap = dlsym(core().handle(), "CSharp_TorvanefTorvaneModelKit_delete_StrImageMap___");
    if (!freeMap) GTEST_SKIP() << "no string-to-image map proxy in this build";
    void* resources = newResources();
    void* image = newImage();
    addResource(resources, u"a", image);
    // Repeating the name replaces the entry, so the map below must hold one element, not two.
    addResource(resources, u"a", image);
    void* map = core().fn<void*(void*)>("ImageResources_allImageResources___")(resources);
    EXPECT_NE(map, nullptr);
    EXPECT_EQ(core().fn<unsigned(void*)>("StrImageMap_size___")(map), 1u);
    // The map is the caller's own object and is freed separately from the registry. dlsym yields a
    // plain address, hence the cast to the function type.
    reinterpret_cast<void (*)(void*)>(freeMap)(map);
    deleteImage(image);
    core().fn<void(void*)>("delete_ImageResources___")(resources);
}
