// The *OSTRIXVISIBILITY block of the legacy result file.
#include "WQOWQFOstrixVisibilityBlock.h"

namespace {

// Handles a block that lists block IDs per step and carries one default visibility. ParseBlock
// stores the data position, takes the header values and passes over the data; ReadBlock later
// returns to that position and loads the steps through the base class. ASCII files go through the
// base class in both passes, which hands unknown directives to ParseOwnDirective.
constexpr int HEADER_SIZE = 96;
constexpr int STEP_RECORD_BYTES = 92;

}  // namespace

WQFOstrixVisibilityBlock::WQFOstrixVisibilityBlock(WQFParser* pParser, int iID)
    : WQFStepIDListBlock<WQFBlock>(pParser, iID), m_bDefaultVisible(true)
{
    m_blockType = WQF_BLOCK_OSTRIXVISIBILITY;
}

WQFStepIDListBlock<WQFBlock>::DirectiveResult WQFOstrixVisibilityBlock::ParseOwnDirective(const WQString& sWord, const WQString&)
{
    // The two words exclude each other; if both occur, the last one read wins.
    if (sWord == u"%DEFAULTVISIBLE")
        m_bDefaultVisible = true;
    else if (sWord == u"%DEFAULTINVISIBLE")
        m_bDefaultVisible = false;
    else
        return DIRECTIVE_UNKNOWN;
    return DIRECTIVE_HANDLED;
}

bool WQFOstrixVisibilityBlock::RejectDirective()
{
    return WQF_BLOCK_REPORT(WQString(u"Illegal directive found."));
}

bool WQFOstrixVisibilityBlock::ParseBlock()
{
    if (!StoreDataPosition()) return false;
    if (m_pParser->IsAsciiFile()) return ParseAsciiSteps();

    int iSize = 0;
    int iDataSize = 0;
    int iVisible = 0;
    int iNumSteps = 0;
    WQString sName;
    if (!m_pParser->ReadOneInt(&iSize) || !m_pParser->ReadOneInt(&iDataSize)) return false;
    if (!ValidateHeaderSize(iSize, HEADER_SIZE)) return false;
    if (!m_pParser->ReadC80AsString(&sName) || !m_pParser->ReadOneInt(&iVisible) || !m_pParser->ReadOneInt(&iNumSteps))
        return false;
    // Two sizes, the 80-byte name and two ints make 96 bytes. A longer header, say 104, has its
    // last 8 bytes passed over.
    if (!m_pParser->SkipBytes(iSize - HEADER_SIZE)) return false;
    // The count is checked against the data size before any member takes a header value.
    if (!CheckHeaderCount(iNumSteps, "number of steps", STEP_RECORD_BYTES, iDataSize)) return false;
    sName.Trim();
    m_sName = sName;
    m_bDefaultVisible = iVisible != 0;
    m_iNumSteps = iNumSteps;
    if (!SkipDataSection(iDataSize)) return false;
    m_bParsed = true;
    return true;
}

bool WQFOstrixVisibilityBlock::ReadBlock()
{
    // A second call keeps the steps already loaded.
    if (m_bRead) return true;
    if (!SeekToDataPosition()) return false;
    if (m_pParser->IsAsciiFile()) return ReadAsciiSteps();
    // The stored position lies before the header, so binary input must pass it again to reach the
    // steps.
    if (!SkipHeader()) return false;
    return ReadBinarySteps();
}

bool WQFOstrixVisibilityBlock::WriteBlockContent()
{
    return WQF_BLOCK_REPORT(WQString(u"WQFOstrixVisibilityBlock::WriteBlock, not implemented yet"));
}
