/*
 * Keeps an RGBA image in one byte array and converts it to and from RGB. Sizes pass through
 * byteCount before the store is sized, and the size fields change together with the store, so
 * pixel offsets computed from them stay inside it. An image starts as 0 by 0 and gets its pixels
 * from allocate, setData, setFromRgb or assignment; setPixel and pixel need that first, while
 * fill, flipVertical and toRgb accept an empty image.
 */
#include "rvkTextureImage.h"

namespace rvk {

namespace {

// Byte counts and pixel offsets are 32-bit: a size whose byte count does not fit would wrap
// to a smaller image than the one described.
uint32_t byteCount(uint32_t width, uint32_t height, uint32_t bytesPerPixel)
{
    // The cast makes the whole product 64-bit. 32768 by 32768 at 4 bytes gives 4294967296, one
    // above the limit, where 32-bit arithmetic would give 0.
    const uint64_t numBytes = static_cast<uint64_t>(width) * bytesPerPixel * height;
    RVK_ASSERT(numBytes <= 0xFFFFFFFFu);
    return static_cast<uint32_t>(numBytes);
}

}  // namespace

TextureImage::TextureImage() : m_width(0), m_height(0)
{
}

// The base is default-constructed, so only pixels and size come from the other image.
TextureImage::TextureImage(const TextureImage& other)
    : Object(), m_dataRgba(other.m_dataRgba), m_width(other.m_width), m_height(other.m_height)
{
}

TextureImage::~TextureImage()
{
}

TextureImage& TextureImage::operator=(const TextureImage& other)
{
    // Copying first and swapping afterwards makes self-assignment work and leaves this image
    // unchanged if the copy throws.
    TextureImage copy(other);
    m_dataRgba.swap(copy.m_dataRgba);
    m_width = copy.m_width;
    m_height = copy.m_height;
    return *this;
}

bool TextureImage::operator==(const TextureImage& other) const
{
    // Equal byte counts are not enough: 2 by 8 and 4 by 4 both take 64 bytes.
    if (m_width != other.m_width || m_height != other.m_height) return false;
    const size_t numBytes = m_dataRgba.size();
    if (numBytes != other.m_dataRgba.size()) return false;
    for (size_t i = 0; i < numBytes; ++i)
    {
        if (m_dataRgba[i] != other.m_dataRgba[i]) return false;
    }
    return true;
}

uint32_t TextureImage::width() const
{
    return m_width;
}

uint32_t TextureImage::height() const
{
    return m_height;
}

void TextureImage::allocate(uint32_t width, uint32_t height)
{
    const uint32_t numBytes = byteCount(width, height, 4);
    // Rejects a zero width or height.
    RVK_ASSERT(numBytes > 0);
    // Kept bytes are not rearranged for a new width: going from 2 to 4 pixels wide, the old pixel
    // (0, 1) at byte 8 becomes (2, 0).
    m_dataRgba.resize(numBytes);
    m_width = width;
    m_height = height;
}

void TextureImage::setData(const unsigned char* rgbaData, uint32_t width, uint32_t height)
{
    RVK_ASSERT(width > 0 && height > 0);
    RVK_ASSERT(rgbaData);
    // The caller must provide width·height·4 readable bytes, 24 for a 2 by 3 image; a bare pointer
    // gives no way to check it.
    m_dataRgba.assign(rgbaData, byteCount(width, height, 4));
    m_width = width;
    m_height = height;
}

void TextureImage::setFromRgb(const Array<unsigned char>& rgbData, uint32_t width, uint32_t height)
{
    RVK_ASSERT(width > 0 && height > 0);
    RVK_ASSERT(rgbData.size() == width*height*3);
    setFromRgb(rgbData.ptr(), width, height);
}

void TextureImage::setFromRgb(const unsigned char* rgbData, uint32_t width, uint32_t height)
{
    RVK_ASSERT(rgbData);
    RVK_ASSERT(width > 0 && height > 0);

    const uint32_t numBytes = byteCount(width, height, 4);
    // Start from an empty store so that an image can be set more than once.
    m_dataRgba.setSizeZero();
    m_dataRgba.reserve(numBytes);
    m_width = width;
    m_height = height;

    // Cannot wrap, because byteCount has already accepted four times this number.
    const uint32_t numPixels = width * height;
    for (uint32_t i = 0; i < numPixels; ++i)
    {
        m_dataRgba.add(rgbData[i * 3]);
        m_dataRgba.add(rgbData[i * 3 + 1]);
        m_dataRgba.add(rgbData[i * 3 + 2]);
        m_dataRgba.add(255);
    }
}

// Drops alpha, so a round trip through setFromRgb loses transparency. An empty image yields an
// empty array, not null.
ref<Array<unsigned char>> TextureImage::toRgb() const
{
    ref<Array<unsigned char>> rgb = new Array<unsigned char>;
    if (m_width == 0 || m_height == 0) return rgb;

    rgb->reserve(byteCount(m_width, m_height, 3));
    const size_t numPixels = m_dataRgba.size() / 4;
    const unsigned char* rgba = m_dataRgba.ptr();
    for (size_t i = 0; i < numPixels; ++i)
    {
        rgb->add(rgba[i * 4]);
        rgb->add(rgba[i * 4 + 1]);
        rgb->add(rgba[i * 4 + 2]);
    }
    return rgb;
}

const unsigned char* TextureImage::ptr() const
{
    return m_dataRgba.ptr();
}

void TextureImage::setPixel(uint32_t x, uint32_t y, const Color4ub& color)
{
    // x needs its own check: an x past the width would otherwise land in the next row. At width 4,
    // pixel (1, 2) starts at byte (2·4 + 1)·4 = 36.
    RVK_ASSERT(x < m_width);
    RVK_ASSERT(y < m_height);
    const uint32_t i = (y * m_width + x) * 4;
    m_dataRgba[i] = color.r();
    m_dataRgba[i + 1] = color.g();
    m_dataRgba[i + 2] = color.b();
    m_dataRgba[i + 3] = color.a();
}

Color4ub TextureImage::pixel(uint32_t x, uint32_t y) const
{
    RVK_ASSERT(x < m_width);
    RVK_ASSERT(y < m_height);
    const uint32_t i = (y * m_width + x) * 4;
    return Color4ub(m_dataRgba[i], m_dataRgba[i + 1], m_dataRgba[i + 2], m_dataRgba[i + 3]);
}

void TextureImage::fill(const Color4ub& color)
{
    const size_t numBytes = m_dataRgba.size();
    // Adding 3 to i, rather than subtracting it from numBytes, avoids unsigned wrap-around on an
    // empty image.
    for (size_t i = 0; i + 3 < numBytes; i += 4)
    {
        m_dataRgba[i] = color.r();
        m_dataRgba[i + 1] = color.g();
        m_dataRgba[i + 2] = color.b();
        m_dataRgba[i + 3] = color.a();
    }
}

void TextureImage::flipVertical()
{
    if (m_dataRgba.size() == 0) return;

    unsigned char* data = m_dataRgba.ptr();
    // Swaps rows in place from the outside in. With height 5, rows 0 and 4 then 1 and 3 change
    // places and row 2 stays; going past the half would swap them back.
    for (uint32_t y = 0; y < m_height / 2; ++y)
    {
        unsigned char* top = data + static_cast<size_t>(y) * m_width * 4;
        unsigned char* bottom = data + static_cast<size_t>(m_height - 1 - y) * m_width * 4;
        for (uint32_t b = 0; b < m_width * 4; ++b)
        {
            const unsigned char t = top[b];
            top[b] = bottom[b];
            bottom[b] = t;
        }
    }
}

}  // namespace rvk
