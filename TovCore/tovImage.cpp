/*
 * Keeps images as RGBA bytes behind a private object, and a name-to-image table that shares them
 * by reference count. Data enters through setFromRgb, which adds an opaque alpha, or through
 * assignRgba, which setFromRgba, assignment and the copy constructor share. Both paths set the
 * pixels, the size and the transparency flag together and then raise the version, so a holder of
 * derived data can compare versions to see that an image has changed. The getters copy bytes out
 * and never expose the store.
 */
#include "tovImage.h"

#include <cstdint>
#include <cstring>

#include "tovAssertManager.h"
#include "tovImage_p.h"

namespace tov {

namespace {
// The setters refuse sizes whose byte count does not fit the 32-bit byte count, so the store and
// every pixel loop agree on the size.
std::uint64_t byteCountOf(unsigned int width, unsigned int height)
{
    // The width is widened before the multiplication: 40000 x 40000 pixels need 6,400,000,000
    // bytes, which would wrap in 32-bit arithmetic.
    return static_cast<std::uint64_t>(width) * 4u * height;
}
}  // namespace

void ImagePrivate::assignRgba(const unsigned char* rgbaData, std::uint32_t width, std::uint32_t height)
{
    m_hasTransparentPixels = false;

    // Null data counts as no bytes, but the given width and height are still recorded below.
    // Assigning from an image without pixels takes this path, since rgbaData() is then null.
    const std::uint64_t count = rgbaData ? byteCountOf(width, height) : 0;
    if (count > 0)
    {
        // assign copies before it lets the old store go, so the data may be this image's own.
        m_pixels.assign(rgbaData, static_cast<size_t>(count));
        const unsigned char* pixels = m_pixels.ptr();
        // Alpha is the last byte of each pixel, so a 2 x 1 image tests bytes 3 and 7. The first
        // value other than 255 settles the answer and ends the scan.
        for (std::uint64_t i = 3; i < count; i += 4)
        {
            if (pixels[i] != 255)
            {
                m_hasTransparentPixels = true;
                break;
            }
        }
    }
    else
    {
        m_pixels.clear();
    }

    m_width = width;
    m_height = height;
    ++m_version;
}

// ---------------------------------------------------------------------------------------------
// Image

Image::Image() : m_private(new ImagePrivate) {}

// The copy gets its own private object at version 0, and the assignment raises that to 1; the
// source's version is not taken over.
Image::Image(const Image& other) : RefCountedObject(other), m_private(new ImagePrivate)
{
    *this = other;
}

Image::~Image()
{
    delete m_private;
}

Image& Image::operator=(const Image& other)
{
    // Without this test, self-assignment would raise the version although no pixel changed.
    if (this == &other) return *this;

    m_private->assignRgba(other.m_private->rgbaData(), other.m_private->m_width, other.m_private->m_height);
    return *this;
}

unsigned int Image::width() const
{
    return m_private->m_width;
}

unsigned int Image::height() const
{
    return m_private->m_height;
}

unsigned int Image::version() const
{
    return m_private->m_version;
}

unsigned int Image::byteCount() const
{
    return static_cast<unsigned int>(byteCountOf(m_private->m_width, m_private->m_height));
}

bool Image::hasTransparentPixels() const
{
    return m_private->m_hasTransparentPixels;
}

void Image::setFromRgb(const unsigned char* rgbData, unsigned int width, unsigned int height)
{
    TOV_PARAM_ASSERT(rgbData, "rgbData cannot be NULL");
    TOV_PARAM_ASSERT(static_cast<std::uint64_t>(width) * 4u * height <= 0xFFFFFFFFu,
                     "Image size too large: width * 4 * height must fit in 32 bits");

    // No scan is needed on this path, because the loop below gives each pixel an alpha of 255.
    m_private->m_hasTransparentPixels = false;

    const size_t n = static_cast<size_t>(width) * height;
    if (n > 0)
    {
        // The new pixels are built aside and swapped in after the loop, so the old store stays
        // intact while rgbData is being read.
        rvk::Array<unsigned char> pixels(4 * n);
        unsigned char* out = pixels.ptr();
        for (size_t i = 0; i < n; ++i)
        {
            // Pixel i moves from offset 3 * i to 4 * i: pixel 2 is read from bytes 6 to 8 and
            // written to bytes 8 to 10, with its alpha in byte 11.
            out[4 * i] = rgbData[3 * i];
            out[4 * i + 1] = rgbData[3 * i + 1];
            out[4 * i + 2] = rgbData[3 * i + 2];
            out[4 * i + 3] = 255;
        }
        m_private->m_pixels.swap(pixels);
    }
    else
    {
        m_private->m_pixels.clear();
    }

    m_private->m_width = width;
    m_private->m_height = height;
    ++m_private->m_version;
}

void Image::setFromRgba(const unsigned char* rgbaData, unsigned int width, unsigned int height)
{
    TOV_PARAM_ASSERT(rgbaData, "rgbaData cannot be NULL");
    TOV_PARAM_ASSERT(static_cast<std::uint64_t>(width) * 4u * height <= 0xFFFFFFFFu,
                     "Image size too large: width * 4 * height must fit in 32 bits");

    m_private->assignRgba(rgbaData, width, height);
}

void Image::getAsRgb(unsigned char* buffer, size_t bufferSize) const
{
    const size_t n = static_cast<size_t>(m_private->m_width) * m_private->m_height;
    // It is all or nothing: a 2 x 2 image needs 12 bytes, and a buffer of 11 is left untouched.
    // The caller gets no sign of this and must size the buffer first.
    if (bufferSize < 3 * n || n == 0) return;

    const unsigned char* pixels = m_private->m_pixels.ptr();
    for (size_t i = 0; i < n; ++i)
    {
        buffer[3 * i] = pixels[4 * i];
        buffer[3 * i + 1] = pixels[4 * i + 1];
        buffer[3 * i + 2] = pixels[4 * i + 2];
    }
}

void Image::getAsRgba(unsigned char* buffer, size_t bufferSize) const
{
    const size_t count = m_private->m_pixels.size();
    // Unlike getAsRgb this may cut a pixel short: 16 stored bytes and a buffer of 10 give two
    // whole pixels and half of the third.
    const size_t k = count < bufferSize ? count : bufferSize;
    if (k > 0)
    {
        std::memcpy(buffer, m_private->m_pixels.ptr(), k);
    }
}

void Image::clear()
{
    m_private->m_pixels.clear();
    m_private->m_width = 0;
    m_private->m_height = 0;
    // An empty image has no transparent pixels.
    m_private->m_hasTransparentPixels = false;
    // The version goes on counting instead of returning to 0, so clearing also shows up as a
    // change.
    ++m_private->m_version;
}

// ---------------------------------------------------------------------------------------------
// ImageResources

ImageResources::ImageResources() : m_private(new ImageResourcesPrivate) {}

ImageResources::~ImageResources()
{
    delete m_private;
}

Image* ImageResources::imageResource(const Str& name) const
{
    auto it = m_private->m_images.find(name);
    // find is used because operator[] would register an empty entry for an unknown name.
    return it != m_private->m_images.end() ? it->second.get() : nullptr;
}

void ImageResources::addImageResource(const Str& name, Image* image)
{
    // The holder takes the new reference before it drops the old one.
    m_private->m_images[name] = image;
}

std::map<Str, const Image*> ImageResources::allImageResources() const
{
    std::map<Str, const Image*> result;
    for (const auto& entry : m_private->m_images)
    {
        // The returned map is a snapshot that holds no references: a pointer in it lasts only as
        // long as this table or another owner keeps the image.
        result.emplace(entry.first, entry.second.get());
    }
    return result;
}

}  // namespace tov
