#pragma once

// *TEXTURES, *USER and *INTERNALSTRING: small blocks that are no part of the model. A texture
// is an RGB image (binary files only); a user block's content belongs to the application and is
// passed over; an internal string block holds one text.

#include <memory>

#include "WQOWQFBlocks.h"

class WQFTextureBlock : public WQFBlock
{
public:
    WQFTextureBlock(WQFParser* pParser, int iID);

    WQString GetDescription() override;
    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    // Pixels; 0 for a negative size, and capped where a size set in memory would overflow.
    int GetNumItems() override;
    void FreeData() override;

    // Takes a buffer of width x height x 3 bytes made with new[]; the block owns it from then on.
    void SetPixels(unsigned char* pubPixels) { m_pubPixels.reset(pubPixels); }
    const unsigned char* GetPixels() const { return m_pubPixels.get(); }
    void SetName(const WQString& sName) { m_sName = sName; }
    void SetSize(int iWidth, int iHeight);
    // 0 texture, 1 snapshot.
    void SetCategory(int iCategory) { m_iCategory = iCategory; }
    const WQString& GetName() const { return m_sName; }
    int GetWidth() const { return m_iWidth; }
    int GetHeight() const { return m_iHeight; }
    int GetCategory() const { return m_iCategory; }

private:
    // Bytes of the pixels, or -1 when the size is negative or too large.
    long long GetPixelBytes() const;

    WQString m_sName;
    int m_iWidth;
    int m_iHeight;
    int m_iCategory;
    std::unique_ptr<unsigned char[]> m_pubPixels;
};

// Kept as the unknown block keeps a block: nothing of its content is held.
class WQFUserBlock : public WQFUnknownBlock
{
public:
    WQFUserBlock(WQFParser* pParser, int iID);

    bool WriteBlockContent() override { return true; }
    int GetNumItems() override { return 0; }
};

class WQFInternalStringBlock : public WQFBlock
{
public:
    WQFInternalStringBlock(WQFParser* pParser, int iID);

    WQString GetDescription() override;
    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override { return m_sText.Length(); }
    void FreeData() override {}

    void SetText(const WQString& sText) { m_sText = sText; }
    const WQString& GetText() const { return m_sText; }

private:
    WQString m_sText;
};
