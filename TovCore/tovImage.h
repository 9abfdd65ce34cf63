#pragma once

#include <cstddef>
#include <map>

#include "tovRefCountedObject.h"
#include "tovStr.h"

namespace tov {

class ImagePrivate;
class ImageResourcesPrivate;

// Byte image stored as RGBA, four bytes a pixel, with conversions from and to RGB. The
// version grows with every change of the pixels; the byte count always fits 32 bits.
class Image : public RefCountedObject
{
public:
    Image();
    Image(const Image& other);
    ~Image() override;

    Image& operator=(const Image& other);

    unsigned int width() const;
    unsigned int height() const;
    unsigned int version() const;
    unsigned int byteCount() const;  // width * 4 * height
    bool hasTransparentPixels() const;

    // The data holds width * height pixels; a size whose byte count exceeds 32 bits is refused.
    void setFromRgb(const unsigned char* rgbData, unsigned int width, unsigned int height);
    void setFromRgba(const unsigned char* rgbaData, unsigned int width, unsigned int height);

    // Writes nothing unless the buffer holds width * height * 3 bytes.
    void getAsRgb(unsigned char* buffer, size_t bufferSize) const;
    // Copies as many RGBA bytes as fit.
    void getAsRgba(unsigned char* buffer, size_t bufferSize) const;

    void clear();

private:
    ImagePrivate* m_private;
};

// Shared images registered by name.
class ImageResources : public RefCountedObject
{
public:
    ImageResources();
    ~ImageResources() override;

    // Null when the name is not registered; the caller gets no reference.
    Image* imageResource(const Str& name) const;
    // Takes a reference on the image and releases one registered before under the name.
    void addImageResource(const Str& name, Image* image);
    // Every name in name order, with a borrowed pointer to its image.
    std::map<Str, const Image*> allImageResources() const;

private:
    ImageResources(const ImageResources&) = delete;
    ImageResources& operator=(const ImageResources&) = delete;

    ImageResourcesPrivate* m_private;
};

}  // namespace tov
