#pragma once

#include <cstdint>
#include <map>

#include "rvkArray.h"

#include "tovImage.h"
#include "tovRefCountedObject.h"
#include "tovStr.h"

namespace tov {

class ImagePrivate
{
public:
    ImagePrivate() : m_width(0), m_height(0), m_version(0), m_hasTransparentPixels(false) {}

    // The RGBA bytes, null for an empty image.
    const unsigned char* rgbaData() const { return m_pixels.size() > 0 ? m_pixels.ptr() : nullptr; }

    // Takes width * height pixels of RGBA (none when data is null); width * 4 * height fits 32 bits.
    void assignRgba(const unsigned char* rgbaData, std::uint32_t width, std::uint32_t height);

    rvk::Array<unsigned char> m_pixels;
    std::uint32_t m_width;
    std::uint32_t m_height;
    std::uint32_t m_version;
    bool m_hasTransparentPixels;
};

class ImageResourcesPrivate
{
public:
    std::map<Str, PtrRef<Image>> m_images;
};

}  // namespace tov
