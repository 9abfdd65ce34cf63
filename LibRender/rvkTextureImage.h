#pragma once

#include "rvkArray.h"
#include "rvkColor.h"
#include "rvkObject.h"

#include <cstdint>

namespace rvk {

// RGBA byte image behind the textures: four bytes per pixel, rows back to back with no gap,
// the layout OpenGL takes as GL_RGBA / GL_UNSIGNED_BYTE. Pixel (x, y) starts at byte
// (y·width + x)·4.
class TextureImage : public Object
{
public:
    TextureImage();
    TextureImage(const TextureImage& other);
    ~TextureImage() override;

    TextureImage& operator=(const TextureImage& other);
    bool operator==(const TextureImage& other) const;

    uint32_t width() const;
    uint32_t height() const;

    // Bytes already held stay, up to the new count; the rest are undefined.
    void allocate(uint32_t width, uint32_t height);
    void setData(const unsigned char* rgbaData, uint32_t width, uint32_t height);
    // Alpha becomes 255. Replaces whatever the image held.
    void setFromRgb(const Array<unsigned char>& rgbData, uint32_t width, uint32_t height);
    void setFromRgb(const unsigned char* rgbData, uint32_t width, uint32_t height);
    ref<Array<unsigned char>> toRgb() const;

    const unsigned char* ptr() const;

    void setPixel(uint32_t x, uint32_t y, const Color4ub& color);
    Color4ub pixel(uint32_t x, uint32_t y) const;
    void fill(const Color4ub& color);
    void flipVertical();

private:
    Array<unsigned char> m_dataRgba;
    uint32_t m_width;
    uint32_t m_height;
};

}  // namespace rvk
