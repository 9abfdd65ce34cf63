#pragma once

#include "WQOBaseAPI.h"
#include "WQOBaseTypes.h"
#include "WQOString.h"
#include "rvkObject.h"

namespace rvk {
class Texture;
class Texture2D_FF;
class TextureImage;
}  // namespace rvk

// A raster image of 8-bit pixels with three (red, green, blue) or four (plus alpha)
// components, stored row after row without gaps; pixel (x, y) starts at byte
// (y * width + x) * components. The class does not interpret the row order.
class WQRGBImage : public WQRefCountClass
{
public:
    WQRGBImage();
    // The copy has three components; a four-component source loses its alpha.
    WQRGBImage(const WQRGBImage& other);
    ~WQRGBImage() override;
    // Copies ID, name and pixels; pixels of another component count are converted (alpha
    // dropped, or set to 255).
    WQRGBImage& operator=(const WQRGBImage& other);

    void SetID(int iID);
    int GetID() const;
    // -1 for no image.
    static int GetID(const WQRGBImage* pImage);
    void SetName(const WQString& name);
    WQString GetName() const;

    // Gives the image the size; the pixels are kept only when the size does not change.
    // A dimension of 0 or below gives no buffer. False (image unchanged) when the pixel bytes
    // would not fit in an int.
    bool Allocate(int iWidth, int iHeight, bool bClear);
    void Free();
    WQIntSize2D GetSize() const;
    int GetNumComponents() const;
    int GetDataSize() const;  // bytes
    // Writing through the data pointer does not count a change.
    unsigned char* GetData();
    const unsigned char* GetData() const;
    // Three-component images only; pData holds iWidth * iHeight * 3 bytes.
    bool SetData(const unsigned char* pData, int iWidth, int iHeight);

    int GetModificationCount() const;
    void SetModificationCount(int iCount);
    void IncrementModificationCount();

    void SetPixel(int iX, int iY, const WQByteColor& color);
    WQByteColor GetPixel(int iX, int iY) const;
    // Ignored by an image without alpha.
    void SetAlpha(int iX, int iY, unsigned char alpha);
    // 255 for an image without alpha.
    unsigned char GetAlpha(int iX, int iY) const;
    void Fill(const WQByteColor& color, unsigned char alpha);

    // Makes this image a copy of the source, or of the rectangle at *pStart of *pSize (each
    // optional; the rectangle is clipped to the source). ID and name are not touched. False
    // and unchanged for this image itself or a source of another component count; false and
    // empty for a missing or empty source or a rectangle that starts outside it.
    bool CopyFrom(const WQRGBImage* pSourceImage, const WQIntCoord2D* pStart, const WQIntSize2D* pSize);
    // Resamples to the new size: bilinear when enlarging both ways, else an average of up to
    // 2 x 2 source pixels. False (image unchanged) without pixels or for an empty target.
    bool Resize(int iWidth, int iHeight);
    bool FlipVertical();

    // A new RGBA texture image of the pixels (alpha 255 without an alpha channel).
    rvk::ref<rvk::TextureImage> GetTextureImage() const;
    // Framework textures of the pixels, kept until the pixels change (the modification count
    // moves) or the image is freed. The pointers stay valid while the image keeps the texture.
    rvk::Texture* GetTexture();
    rvk::Texture2D_FF* GetFixedFunctionTexture();
    // Takes size and pixels from the texture image; alpha only where this image has one. An
    // empty texture image changes nothing.
    void SetFromTextureImage(const rvk::TextureImage* pTextureImage);

protected:
    explicit WQRGBImage(int iNumComponents);
    WQRGBImage(const WQRGBImage& other, int iNumComponents);

private:
    void ConvertFrom(const WQRGBImage& other);
    template <typename TextureType>
    TextureType* CachedTexture(rvk::ref<TextureType>* pCache);

    int m_iID;
    WQString m_name;
    WQIntSize2D m_size;
    unsigned char* m_pubData;
    int m_iNumComponents;  // 3 or 4, fixed at construction
    int m_iModificationCount;
    rvk::ref<rvk::Texture> m_texture;
    int m_iTextureModificationCount;  // m_iModificationCount when the caches were last looked at; -1 never
    rvk::ref<rvk::Texture2D_FF> m_textureFF;
};

class WQRGBAImage : public WQRGBImage
{
public:
    WQRGBAImage();
    WQRGBAImage(const WQRGBAImage& other);
    WQRGBAImage& operator=(const WQRGBAImage& other) = default;
};
