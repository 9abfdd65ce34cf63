#pragma once

// *COLORS, *MATERIALS and *DESCRIPTION: small blocks of the ASCII form of the legacy result file.
// Their content is taken from lines; they are written only after being parsed, so they copy
// blocks from file to file.

#include "WQOBaseTypes.h"
#include "WQOWQFBlocks.h"

// RGB colours (0 to 1 in memory), optionally each with an ID.
class WQFColorBlock : public WQFBlock
{
public:
    WQFColorBlock(WQFParser* pParser, int iID);
    ~WQFColorBlock() override;

    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override { return m_iNumColors; }
    void FreeData() override;

    bool HasIDs() const { return m_bWithID; }
    // Null until the block is read.
    const WQFloatColor* GetColors() const { return m_pColors; }
    const int* GetIDs() const { return m_piIDs; }

private:
    void ReleaseArrays();

    bool m_bWithID;
    bool m_bByteColors;
    WQFloatColor* m_pColors;
    int* m_piIDs;
    int m_iNumColors;
};

// One material; all of it is taken in the parse.
class WQFMaterialBlock : public WQFBlock
{
public:
    WQFMaterialBlock(WQFParser* pParser, int iID);

    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override { return 1; }
    void FreeData() override { m_bRead = false; }

    const WQFloatColor& GetAmbient() const { return m_ambient; }
    const WQFloatColor& GetDiffuse() const { return m_diffuse; }
    const WQFloatColor& GetSpecular() const { return m_specular; }
    const WQFloatColor& GetEmissive() const { return m_emissive; }
    float GetShininess() const { return m_fShininess; }
    float GetAlpha() const { return m_fAlpha; }

private:
    WQFloatColor m_ambient;
    WQFloatColor m_diffuse;
    WQFloatColor m_specular;
    WQFloatColor m_emissive;
    float m_fShininess;
    float m_fAlpha;
};

// Free text between "%BEGIN" and "%END"; taken in the parse.
class WQFDescriptionBlock : public WQFBlock
{
public:
    WQFDescriptionBlock(WQFParser* pParser, int iID);

    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    // Lines of the text; a line break at the very end does not start another line.
    int GetNumItems() override;
    void FreeData() override { m_bRead = false; }

    const WQString& GetDescriptionText() const { return m_sDescription; }

private:
    WQString m_sDescription;
};
