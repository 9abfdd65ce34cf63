#pragma once

// *OSTRIXVISIBILITY: a visibility result over the states; each step lists the *RESULTS blocks
// holding its values. Parsed, read and verified; never written.

#include "WQOWQFStepIDListBlock.h"

class WQFOstrixVisibilityBlock : public WQFStepIDListBlock<WQFBlock>
{
public:
    WQFOstrixVisibilityBlock(WQFParser* pParser, int iID);

    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override { return m_iNumSteps; }

    bool IsDefaultVisible() const { return m_bDefaultVisible; }

protected:
    DirectiveResult ParseOwnDirective(const WQString& sWord, const WQString& sLine) override;
    bool RejectDirective() override;

private:
    bool m_bDefaultVisible;
};
