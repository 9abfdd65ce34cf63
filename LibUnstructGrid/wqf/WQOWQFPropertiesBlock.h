#pragma once

// *PROPERTIES and *PROPERTIES_NEW: one legacy property group (class type, context integers and
// typed values) in a binary legacy result file.

#include "WQOWQFBlocks.h"

class WQLegacyPropertyGroupAPI;

class WQFPropertiesBlock : public WQFBlock
{
public:
    WQFPropertiesBlock(WQFParser* pParser, int iID, WQFBlockType type = WQF_BLOCK_PROPERTIES);
    ~WQFPropertiesBlock() override;

    WQString GetDescription() override;
    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override { return m_iNumValues; }
    // Drops the values; the class type of the parse stays, so the block can be read again.
    void FreeData() override;

    // Writes a whole block for the group under this block's ID; the class type chooses the
    // keyword (*PROPERTIES up to 124, *PROPERTIES_NEW above).
    bool WritePropertiesBlock(const WQLegacyPropertyGroupAPI* pPropertyGroup);

    // Never null; no reference for the caller.
    WQLegacyPropertyGroupAPI* GetPropertyGroup() { return m_pProperties; }
    const WQLegacyPropertyGroupAPI* GetPropertyGroup() const { return m_pProperties; }

    // A class type a group can take: a built-in class or a user class.
    static bool IsKnownClassType(int iClassType);

private:
    void InstallEmptyGroup();
    bool ReadContexts();
    bool ReadValue();

    int m_iNumValues;
    int m_iClassType;
    int m_iContextSize;
    WQLegacyPropertyGroupAPI* m_pProperties;
};
