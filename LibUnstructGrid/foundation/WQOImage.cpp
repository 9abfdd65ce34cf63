/*
 * Holds an 8-bit raster image in one heap buffer and turns it into framework textures on demand.
 * The buffer and its size change through Allocate and Free, on which copying, resizing and loading
 * from a texture image are built. Operations that change pixels also move a modification count.
 * The texture getters compare that count with the stamp of their last call and rebuild from the
 * pixels when the two differ. The component count picks between plain RGB and RGBA, and copies
 * between the two kinds go through a converting path.
 */
#include "WQOImage.h"

#include <climits>
#include <cstring>
#include <new>

#include "rvkArray.h"
#include "rvkColor.h"
#include "rvkTexture.h"
#include "rvkTexture2D_FF.h"
#include "rvkTextureImage.h"

namespace {

// Bytes of a width x height image of c components, 0 when a dimension is not positive. Worked
// out in 64 bits so that no size wraps before it is checked.
int64_t ImageBytes(int64_t iWidth, int64_t iHeight, int64_t iNumComponents)
{
    // Both sides are tested before multiplying, because two negative sides would give a positive
    // product: -2 x -3 would pass as 6 pixels.
    if (iWidth <= 0 || iHeight <= 0) return 0;
    return iWidth * iHeight * iNumComponents;
}

}  // namespace

//--------------------------------------------------------------------------------------------------
// Construction, copying, identity
//--------------------------------------------------------------------------------------------------

WQRGBImage::WQRGBImage() : WQRGBImage(3) {}

// The texture stamp starts at -1 and the count at 0, so the first texture request sees a
// difference and takes the rebuild path.
WQRGBImage::WQRGBImage(int iNumComponents)
    : WQRefCountClass(),
      m_iID(-1),
      m_name(u""),
      m_size(0, 0),
      m_pubData(nullptr),
      m_iNumComponents(iNumComponents),
      m_iModificationCount(0),
      m_iTextureModificationCount(-1)
{
}

// Asks for three components whatever the source has, so copying an RGBA image through this
// constructor takes the converting path.
WQRGBImage::WQRGBImage(const WQRGBImage& other) : WQRGBImage(other, 3) {}

// The delegated constructor has already made this an empty image with its final component count,
// so the copy helpers can call Free on a null buffer.
WQRGBImage::WQRGBImage(const WQRGBImage& other, int iNumComponents) : WQRGBImage(iNumComponents)
{
    m_iID = other.m_iID;
    m_name = other.m_name;
    if (other.m_iNumComponents == m_iNumComponents)
        CopyFrom(&other, nullptr, nullptr);
    else
        ConvertFrom(other);
    // The copy helpers have moved the count; a new copy starts again at 0, as a newly constructed
    // image does.
    m_iModificationCount = 0;
}

WQRGBImage::~WQRGBImage()
{
    // The image is the sole owner of its buffer, which comes from new[] here and in FlipVertical
    // and so needs delete[].
    delete[] m_pubData;
    m_pubData = nullptr;
}

// The target keeps its own component count. Assigning an image to itself reaches CopyFrom, which
// refuses that case before freeing anything, so the pixels survive. An empty source leaves this
// image empty, since both paths free the old pixels first.
WQRGBImage& WQRGBImage::operator=(const WQRGBImage& other)
{
    m_iID = other.m_iID;
    m_name = other.m_name;
    if (other.m_iNumComponents == m_iNumComponents)
        CopyFrom(&other, nullptr, nullptr);
    else
        ConvertFrom(other);
    return *this;
}

// The pixels of an image with another component count: alpha is dropped, or set to 255.
void WQRGBImage::ConvertFrom(const WQRGBImage& other)
{
    IncrementModificationCount();
    Free();
    // The old pixels are already gone here, so an empty source gives an empty image with size (0,
    // 0).
    if (!other.m_pubData || other.m_size.x <= 0 || other.m_size.y <= 0) return;

    Allocate(other.m_size.x, other.m_size.y, false);
    const int64_t iNumPixels = int64_t(m_size.x) * m_size.y;
    const int iSourceComponents = other.m_iNumComponents;
    const unsigned char* pubSource = other.m_pubData;
    unsigned char* pubTarget = m_pubData;
    // The two pointers advance by different strides: from RGB to RGBA the source moves 3 bytes and
    // the target 4 per pixel.
    for (int64_t i = 0; i < iNumPixels; i++)
    {
        pubTarget[0] = pubSource[0];
        pubTarget[1] = pubSource[1];
        pubTarget[2] = pubSource[2];
        if (m_iNumComponents == 4) pubTarget[3] = iSourceComponents == 4 ? pubSource[3] : 255;
        pubSource += iSourceComponents;
        pubTarget += m_iNumComponents;
    }
}

void WQRGBImage::SetID(int iID)
{
    m_iID = iID;
}

int WQRGBImage::GetID() const
{
    return m_iID;
}

int WQRGBImage::GetID(const WQRGBImage* pImage)
{
    return pImage ? pImage->GetID() : -1;
}

void WQRGBImage::SetName(const WQString& name)
{
    m_name = name;
}

WQString WQRGBImage::GetName() const
{
    return m_name;
}

WQRGBAImage::WQRGBAImage() : WQRGBImage(4) {}

// Names the count of 4 explicitly; the public copy constructor of the base would build a
// three-component image and lose the alpha.
WQRGBAImage::WQRGBAImage(const WQRGBAImage& other) : WQRGBImage(other, 4) {}

//--------------------------------------------------------------------------------------------------
// Size and raw data
//--------------------------------------------------------------------------------------------------

bool WQRGBImage::Allocate(int iWidth, int iHeight, bool bClear)
{
    RVK_ASSERT(m_iNumComponents > 0);
    // GetDataSize reports the bytes as an int: refuse a size it could not report.
    const int64_t iNumBytes = ImageBytes(iWidth, iHeight, m_iNumComponents);
    // For example 30000 x 30000 RGB needs 2,700,000,000 bytes, above the int limit of
    // 2,147,483,647. The test comes before any change, so a refused call leaves pixels, size and
    // count as they were.
    if (iNumBytes > INT_MAX) return false;

    IncrementModificationCount();
    // With an unchanged size the buffer is reused and its contents stay unless bClear is set.
    // Otherwise Free has to run before the new size is stored, because it resets the size to (0,
    // 0); if the allocation throws, the image is then consistently empty.
    if (WQIntSize2D(iWidth, iHeight) != m_size)
    {
        Free();
        if (iNumBytes > 0) m_pubData = new unsigned char[static_cast<size_t>(iNumBytes)];
        m_size = WQIntSize2D(iWidth, iHeight);
    }
    // Without bClear a newly allocated buffer holds indeterminate bytes, and the caller must write
    // every pixel before reading.
    if (bClear && m_pubData) std::memset(m_pubData, 0, static_cast<size_t>(iNumBytes));
    return true;
}

// Releases the textures along with the pixels, so texture pointers handed out earlier must not be
// used after this unless the caller holds its own reference. Allocate, CopyFrom, ConvertFrom and
// Resize all come through here.
void WQRGBImage::Free()
{
    delete[] m_pubData;
    m_pubData = nullptr;
    m_size = WQIntSize2D(0, 0);
    m_texture = nullptr;
    m_textureFF = nullptr;
    IncrementModificationCount();
}

WQIntSize2D WQRGBImage::GetSize() const
{
    return m_size;
}

int WQRGBImage::GetNumComponents() const
{
    return m_iNumComponents;
}

int WQRGBImage::GetDataSize() const
{
    // The cast cannot lose bits, because Allocate stores no size whose byte count exceeds INT_MAX.
    return static_cast<int>(ImageBytes(m_size.x, m_size.y, m_iNumComponents));
}

// A caller that writes through this pointer should then call IncrementModificationCount, or the
// getters keep returning textures of the old pixels. The pointer ends with the buffer, which Free,
// FlipVertical and any change of size replace.
unsigned char* WQRGBImage::GetData()
{
    return m_pubData;
}

const unsigned char* WQRGBImage::GetData() const
{
    return m_pubData;
}

bool WQRGBImage::SetData(const unsigned char* pData, int iWidth, int iHeight)
{
    RVK_ASSERT(m_iNumComponents == 3);
    if (!Allocate(iWidth, iHeight, true)) return false;
    const int64_t iDataSize = ImageBytes(iWidth, iHeight, 1);
    RVK_ASSERT(iDataSize > 0);
    RVK_ASSERT(pData);
    // iDataSize was worked out with one component, so it counts pixels, and the factor 3 makes
    // bytes of it.
    std::memcpy(m_pubData, pData, static_cast<size_t>(iDataSize * 3));
    return true;
}

int WQRGBImage::GetModificationCount() const
{
    return m_iModificationCount;
}

// The texture caches test the count only for being different from their stamp, so setting it to
// the stamped value makes the cached textures count as current.
void WQRGBImage::SetModificationCount(int iCount)
{
    m_iModificationCount = iCount;
}

void WQRGBImage::IncrementModificationCount()
{
    // Every pixel write counts, so a long-lived image passes INT_MAX: wrap instead of overflowing.
    m_iModificationCount = static_cast<int>(static_cast<unsigned int>(m_iModificationCount) + 1u);
}

//--------------------------------------------------------------------------------------------------
// Pixels
//--------------------------------------------------------------------------------------------------

void WQRGBImage::SetPixel(int iX, int iY, const WQByteColor& color)
{
    RVK_ASSERT(iX >= 0 && iX < m_size.x);
    RVK_ASSERT(iY >= 0 && iY < m_size.y);
    // In an RGB image 10 pixels wide, pixel (4, 2) starts at byte (2 * 10 + 4) * 3 = 72. The
    // 64-bit row term keeps the multiplication from overflowing an int.
    unsigned char* pubPixel = m_pubData + (int64_t(iY) * m_size.x + iX) * m_iNumComponents;
    pubPixel[0] = color.r;
    pubPixel[1] = color.g;
    pubPixel[2] = color.b;
    IncrementModificationCount();
}

WQByteColor WQRGBImage::GetPixel(int iX, int iY) const
{
    RVK_ASSERT(iX >= 0 && iX < m_size.x);
    RVK_ASSERT(iY >= 0 && iY < m_size.y);
    const unsigned char* pubPixel = m_pubData + (int64_t(iY) * m_size.x + iX) * m_iNumComponents;
    return WQByteColor(pubPixel[0], pubPixel[1], pubPixel[2]);
}

void WQRGBImage::SetAlpha(int iX, int iY, unsigned char alpha)
{
    RVK_ASSERT(iX >= 0 && iX < m_size.x);
    RVK_ASSERT(iY >= 0 && iY < m_size.y);
    // Returns before the count moves, so a call on an RGB image does not cause the textures to be
    // rebuilt.
    if (m_iNumComponents < 4) return;
    m_pubData[(int64_t(iY) * m_size.x + iX) * m_iNumComponents + 3] = alpha;
    IncrementModificationCount();
}

unsigned char WQRGBImage::GetAlpha(int iX, int iY) const
{
    RVK_ASSERT(iX >= 0 && iX < m_size.x);
    RVK_ASSERT(iY >= 0 && iY < m_size.y);
    if (m_iNumComponents < 4) return 255;
    return m_pubData[(int64_t(iY) * m_size.x + iX) * m_iNumComponents + 3];
}

void WQRGBImage::Fill(const WQByteColor& color, unsigned char alpha)
{
    // A three-component image has nowhere to keep an alpha, so only the opaque value is accepted
    // for it.
    RVK_ASSERT(m_iNumComponents == 4 || alpha == 255);
    if (!m_pubData) return;

    const int64_t iNumPixels = int64_t(m_size.x) * m_size.y;
    unsigned char* pubPixel = m_pubData;
    for (int64_t i = 0; i < iNumPixels; i++)
    {
        pubPixel[0] = color.r;
        pubPixel[1] = color.g;
        pubPixel[2] = color.b;
        if (m_iNumComponents == 4) pubPixel[3] = alpha;
        pubPixel += m_iNumComponents;
    }
    // Counts the whole fill as one change, where SetPixel counts one for each pixel.
    IncrementModificationCount();
}

//--------------------------------------------------------------------------------------------------
// Whole-image operations
//--------------------------------------------------------------------------------------------------

bool WQRGBImage::CopyFrom(const WQRGBImage* pSourceImage, const WQIntCoord2D* pStart, const WQIntSize2D* pSize)
{
    RVK_ASSERT(m_iNumComponents > 0);
    // This test and the next must stay ahead of Free: copying from itself would destroy the
    // source, and a mismatch of components has to leave the image unchanged. Every refusal below
    // them leaves it empty instead.
    if (pSourceImage == this) return false;
    if (pSourceImage && pSourceImage->m_iNumComponents != m_iNumComponents) return false;

    IncrementModificationCount();
    Free();
    if (!pSourceImage || !pSourceImage->m_pubData) return false;
    const int iSourceWidth = pSourceImage->m_size.x;
    const int iSourceHeight = pSourceImage->m_size.y;
    if (iSourceWidth <= 0 || iSourceHeight <= 0) return false;

    WQIntCoord2D start(0, 0);
    int64_t iCopyWidth = iSourceWidth;
    int64_t iCopyHeight = iSourceHeight;
    if (pStart || pSize)
    {
        if (pStart) start = *pStart;
        if (pSize)
        {
            iCopyWidth = pSize->x;
            iCopyHeight = pSize->y;
        }
        // The start must lie inside the source, while the extent may run past it and is cut below.
        // With a source 100 wide, a start at 80 and a width of 50, the copy is 20 wide.
        if (start.x < 0 || start.x >= iSourceWidth) return false;
        if (start.y < 0 || start.y >= iSourceHeight) return false;
        if (iCopyWidth < 1 || iCopyHeight < 1) return false;
        // 64-bit sums: a huge requested size must clip, not wrap.
        if (start.x + iCopyWidth > iSourceWidth) iCopyWidth = iSourceWidth - start.x;
        if (start.y + iCopyHeight > iSourceHeight) iCopyHeight = iSourceHeight - start.y;
    }

    // This cannot be refused: the rectangle is no larger than the source, whose own size passed
    // the same limit with the same component count.
    Allocate(static_cast<int>(iCopyWidth), static_cast<int>(iCopyHeight), true);
    const size_t iRowBytes = static_cast<size_t>(iCopyWidth) * m_iNumComponents;
    for (int64_t y = 0; y < iCopyHeight; y++)
    {
        // Rows are found with the source width but copied with the rectangle's width. For an RGB
        // source 100 wide and a start of (80, 5), row y = 1 begins at byte (6 * 100 + 80) * 3 =
        // 2040.
        const unsigned char* pubSourceRow =
            pSourceImage->m_pubData + ((start.y + y) * iSourceWidth + start.x) * m_iNumComponents;
        std::memcpy(m_pubData + y * iRowBytes, pubSourceRow, iRowBytes);
    }
    return true;
}

bool WQRGBImage::Resize(int iWidth, int iHeight)
{
    if (m_size == WQIntSize2D(0, 0) || !m_pubData) return false;
    // A target without pixels would only throw the image away; one too large for an int
    // byte count could not be held.
    const int64_t iTargetValues = ImageBytes(iWidth, iHeight, m_iNumComponents);
    if (iTargetValues <= 0 || iTargetValues > INT_MAX) return false;

    const int w = m_size.x;
    const int h = m_size.y;
    const int c = m_iNumComponents;
    const int64_t iSourceValues = ImageBytes(w, h, c);
    // Both work arrays are obtained without throwing and before the image is touched, so a
    // shortage of memory returns false with the pixels intact. Deleting the one that may be null
    // does nothing.
    float* pfSource = new (std::nothrow) float[static_cast<size_t>(iSourceValues)];
    float* pfTarget = new (std::nothrow) float[static_cast<size_t>(iTargetValues)];
    if (!pfSource || !pfTarget)
    {
        delete[] pfSource;
        delete[] pfTarget;
        return false;
    }
    for (int64_t i = 0; i < iSourceValues; i++) pfSource[i] = m_pubData[i];

    // The step maps the first and last target pixels onto the first and last source pixels:
    // enlarging 3 columns to 5 gives 2 / 4 = 0.5. A target of one pixel uses only position 0, so
    // its step matters just for the choice of method below.
    const float sx = iWidth >= 2 ? float(w - 1) / float(iWidth - 1) : float(w - 1);
    const float sy = iHeight >= 2 ? float(h - 1) / float(iHeight - 1) : float(h - 1);
    // Both steps must be below 1 to interpolate. A side of two or more pixels that keeps its
    // length has a step of exactly 1, which selects averaging for the whole image.
    const bool bInterpolate = sx < 1.0 && sy < 1.0;

    auto p = [&](int x, int y, int k) { return pfSource[(int64_t(y) * w + x) * c + k]; };
    float* pfResult = pfTarget;
    for (int j = 0; j < iHeight; j++)
    {
        const float fy = j * sy;
        // Clamped so that single-precision rounding can never step outside the source.
        int y0 = static_cast<int>(fy);
        // y1 is the next row, held at the last one. On the bottom edge y0 and y1 are therefore the
        // same row, and nothing is read beyond the source.
        if (y0 > h - 1) y0 = h - 1;
        const int y1 = y0 + 1 < h - 1 ? y0 + 1 : h - 1;
        const float ty = fy - y0;
        for (int i = 0; i < iWidth; i++)
        {
            const float fx = i * sx;
            int x0 = static_cast<int>(fx);
            if (x0 > w - 1) x0 = w - 1;
            const int x1 = x0 + 1 < w - 1 ? x0 + 1 : w - 1;
            // Going from 3 columns to 5, target column 3 lies at 1.5, so x0 = 1, x1 = 2 and tx =
            // 0.5: an even mix of the two.
            const float tx = fx - x0;
            for (int k = 0; k < c; k++)
            {
                if (bInterpolate)
                {
                    const float top = p(x0, y0, k) * (1.0 - tx) + p(x1, y0, k) * tx;
                    const float bottom = p(x0, y1, k) * (1.0 - tx) + p(x1, y1, k) * tx;
                    *pfResult++ = top * (1.0 - ty) + bottom * ty;
                }
                else
                {
                    // Shrinking 5 columns to 3 has a step of 2, so target column 1 averages source
                    // columns 2 and 3, while column 2 lands on source column 4 alone. The divisor
                    // follows the clamped ranges, so edge pixels are not darkened.
                    float fSum = 0;
                    for (int y = y0; y <= y1; y++)
                        for (int x = x0; x <= x1; x++) fSum += p(x, y, k);
                    *pfResult++ = fSum / ((x1 - x0 + 1) * (y1 - y0 + 1));
                }
            }
        }
    }
    delete[] pfSource;

    // Free sets the size to (0, 0), so Allocate always makes a new buffer here; its size was
    // already checked at the top.
    Free();
    Allocate(iWidth, iHeight, true);
    for (int64_t i = 0; i < iTargetValues; i++)
    {
        // The conversion cuts off the fraction, so 127.9 becomes 127, and the clamp keeps the
        // result within a byte.
        int iValue = static_cast<int>(pfTarget[i]);
        if (iValue < 0) iValue = 0;
        if (iValue > 255) iValue = 255;
        m_pubData[i] = static_cast<unsigned char>(iValue);
    }
    delete[] pfTarget;
    IncrementModificationCount();
    return true;
}

bool WQRGBImage::FlipVertical()
{
    // An image without pixels counts as flipped, so this is a success and not an error.
    if (m_size == WQIntSize2D(0, 0) || !m_pubData) return true;

    const int64_t iNumBytes = ImageBytes(m_size.x, m_size.y, m_iNumComponents);
    const size_t iRowBytes = static_cast<size_t>(m_size.x) * m_iNumComponents;
    // The flipped rows go to a second buffer, and the old one is deleted only after it has been
    // read. If this allocation throws, the image is unchanged. With three rows, 0 and 2 trade
    // places and row 1 stays.
    unsigned char* pubFlipped = new unsigned char[static_cast<size_t>(iNumBytes)];
    for (int r = 0; r < m_size.y; r++)
        std::memcpy(pubFlipped + r * iRowBytes, m_pubData + (m_size.y - 1 - r) * iRowBytes, iRowBytes);
    delete[] m_pubData;
    m_pubData = pubFlipped;
    IncrementModificationCount();
    return true;
}

//--------------------------------------------------------------------------------------------------
// Framework textures
//--------------------------------------------------------------------------------------------------

rvk::ref<rvk::TextureImage> WQRGBImage::GetTextureImage() const
{
    // The colour array is handed to the texture image as raw bytes below, which works only if each
    // colour takes exactly four bytes.
    static_assert(sizeof(rvk::Color4ub) == 4, "colours are packed RGBA bytes");
    // Without pixels the texture image refuses the size.
    const uint32_t iWidth = m_pubData && m_size.x > 0 ? static_cast<uint32_t>(m_size.x) : 0;
    const uint32_t iHeight = m_pubData && m_size.y > 0 ? static_cast<uint32_t>(m_size.y) : 0;
    const size_t iNumPixels = size_t(iWidth) * iHeight;

    rvk::ref<rvk::TextureImage> textureImage = new rvk::TextureImage;
    rvk::ref<rvk::Array<rvk::Color4ub>> colors = new rvk::Array<rvk::Color4ub>;
    colors->reserve(iNumPixels);
    const unsigned char* pubPixel = m_pubData;
    for (size_t i = 0; i < iNumPixels; i++)
    {
        colors->add(rvk::Color4ub(pubPixel[0], pubPixel[1], pubPixel[2], m_iNumComponents == 4 ? pubPixel[3] : 255));
        pubPixel += m_iNumComponents;
    }
    textureImage->setData(reinterpret_cast<const unsigned char*>(colors->ptr()), iWidth, iHeight);
    return textureImage;
}

// Both caches share one stamp: a change seen by either getter drops both textures.
template <typename TextureType>
TextureType* WQRGBImage::CachedTexture(rvk::ref<TextureType>* pCache)
{
    if (m_iModificationCount != m_iTextureModificationCount)
    {
        m_texture = nullptr;
        m_textureFF = nullptr;
    }
    // The temporary reference returned by GetTextureImage lives until the end of this statement,
    // so the texture image exists throughout the constructor call. An image without pixels gets a
    // texture as well, from a 0 x 0 request.
    if (pCache->isNull()) *pCache = new TextureType(GetTextureImage().p());
    // Stamped on every call, after the stale textures are dropped. The second getter then finds
    // equal counts and keeps the texture that the first has just built.
    m_iTextureModificationCount = m_iModificationCount;
    return pCache->p();
}

rvk::Texture* WQRGBImage::GetTexture()
{
    return CachedTexture(&m_texture);
}

rvk::Texture2D_FF* WQRGBImage::GetFixedFunctionTexture()
{
    return CachedTexture(&m_textureFF);
}

void WQRGBImage::SetFromTextureImage(const rvk::TextureImage* pTextureImage)
{
    RVK_ASSERT(pTextureImage);
    const uint32_t iWidth = pTextureImage->width();
    const uint32_t iHeight = pTextureImage->height();
    if (iWidth == 0 || iHeight == 0) return;
    // A size this image cannot hold leaves it unchanged rather than writing past its buffer.
    if (iWidth > INT_MAX || iHeight > INT_MAX) return;
    // A successful Allocate already counts the change, so the loop below needs no count of its
    // own.
    if (!Allocate(static_cast<int>(iWidth), static_cast<int>(iHeight), true)) return;

    const size_t iNumPixels = size_t(iWidth) * iHeight;
    const unsigned char* pubSource = pTextureImage->ptr();
    unsigned char* pubTarget = m_pubData;
    for (size_t i = 0; i < iNumPixels; i++)
    {
        pubTarget[0] = pubSource[0];
        pubTarget[1] = pubSource[1];
        pubTarget[2] = pubSource[2];
        if (m_iNumComponents == 4) pubTarget[3] = pubSource[3];
        // The source is read as four bytes per pixel whatever this image holds; an RGB image skips
        // the fourth.
        pubSource += 4;
        pubTarget += m_iNumComponents;
    }
}
