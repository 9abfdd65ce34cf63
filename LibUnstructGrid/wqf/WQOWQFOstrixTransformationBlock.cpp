// The *OSTRIXTRANSFORMATION block of the legacy result file.
#include "WQOWQFOstrixTransformationBlock.h"

#include <algorithm>

#include "rvkAssert.h"

// Supplies what sets this block apart from the other result step blocks: its type, its optional
// header fields, its binary header record and a readable description. The step list, name and
// counts come from WQFResultStepBlock, whose hooks these methods override.
WQFOstrixTransformationBlock::WQFOstrixTransformationBlock(WQFParser* pParser, int iID)
    : WQFResultStepBlock(pParser, iID)
{
    m_blockType = WQF_BLOCK_OSTRIXTRANSFORMATION;
}

bool WQFOstrixTransformationBlock::ReadOptionalHeaderFields(int iKnown, int* piStateFlag)
{
    *piStateFlag = 0;
    // File order matters: the result ID comes before the state flag, and a failed read of the
    // first leaves the second unread, with the flag at the 0 set above.
    return ReadOptionalInt(iKnown, &m_iResultID) && ReadOptionalInt(iKnown, piStateFlag);
}

std::vector<unsigned char> WQFOstrixTransformationBlock::MakeHeaderRecord() const
{
    WQFOstrixTransformationBlockHeader header;
    header.szName.Set(m_sName);
    header.iNumSteps = GetNumSteps();
    header.iResultID = m_iResultID;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&header);
    // The record is the raw memory of the header struct, so its field layout is the file layout.
    return std::vector<unsigned char>(p, p + sizeof(header));
}

WQString WQFOstrixTransformationBlock::GetDescription()
{
    // Names are joined, not formatted: one read from an ASCII file may outgrow the formatter.
    WQFText s(WQFBlock::GetDescription() + WQString(u"\nName: ") + m_sName);
    s += WQString::Format("\nNum Steps: %d", GetNumSteps());
    s += WQString::Format("\nResult ID: %d", m_iResultID);
    // Step details are listed only once ReadBlock has filled them in.
    if (!m_bRead) return s.Get();
    // With 10 steps, those at index 0 to 2 are shown, numbered from 1.
    for (int i = 0; i < std::min(GetNumSteps(), 3); ++i)
    {
        const WQFResultStepInfo* pStep = m_apSteps[i];
        RVK_ASSERT(pStep);
        s += WQString::Format("\nSTEP Idx:%d, State:%d, StepNum:%d, Name:", i + 1, pStep->iStateID, pStep->iStepNumber) +
             pStep->sStepName + WQString(u"\n");
        for (int k = 0; k < pStep->aiResultBlockIDs.GetNumItems(); ++k)
            s.AppendInt(pStep->aiResultBlockIDs[k], ", ");
    }
    return s.Get();
}
