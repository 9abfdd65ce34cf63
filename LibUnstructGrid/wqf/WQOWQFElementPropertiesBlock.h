#pragma once

// *ELEMENTPROPERTIES: one property ID per element of one *ELEMENTS block, in that block's
// element order.

#include "WQOWQFBlocks.h"

class WQFElementPropertiesBlock : public WQFBlock
{
public:
    WQFElementPropertiesBlock(WQFParser* pParser, int iID);

    // The element block must exist and have one element per property ID.
    bool VerifyBlock() override;
    bool ParseBlock() override;
    bool ReadBlock() override;
    // Refuses a block without property IDs.
    bool WriteBlockContent() override;
    int GetNumItems() override { return m_iNumPropertyIDs; }
    void FreeData() override;

    int SetPropertyIDs(const WQIntArray* paiPropertyIDs);
    const WQIntArray& GetPropertyIDs() const { return m_aiPropertyIDs; }
    void SetElementBlockID(int iElementBlockID) { m_iElementBlockID = iElementBlockID; }
    int GetElementBlockID() const { return m_iElementBlockID; }
    void SetName(const WQString& sName) { m_sName = sName; }
    const WQString& GetName() const { return m_sName; }

private:
    // ASCII lines of either pass: directives set name and element block; each line that starts
    // with an integer is one property ID, appended when bStore.
    bool ReadAsciiLines(bool bStore);

    WQIntArray m_aiPropertyIDs;
    int m_iNumPropertyIDs;
    WQString m_sName;
    int m_iElementBlockID;
};
