// The *ELEMENTPROPERTIES block of the legacy result file.
#include "WQOWQFElementPropertiesBlock.h"

#include <climits>

#include "rvkAssert.h"

namespace {

// The integer the line starts with (after blanks); false when it starts with anything else.
bool LeadingInt(const WQString& sLine, int* piValue)
{
    // The argument of AsInt is the value returned when no integer is found, so asking twice with
    // different fallbacks exposes a failure: "abc" gives INT_MIN and then INT_MAX and is refused,
    // while "12" gives 12 both times. No integer has to be reserved as an error mark.
    const int iLow = sLine.AsInt(INT_MIN);
    if (iLow != sLine.AsInt(INT_MAX)) return false;
    *piValue = iLow;
    return true;
}

}  // namespace

WQFElementPropertiesBlock::WQFElementPropertiesBlock(WQFParser* pParser, int iID)
    : WQFBlock(pParser, iID), m_iNumPropertyIDs(0), m_sName(u""), m_iElementBlockID(-1)
{
    m_blockType = WQF_BLOCK_ELEMENTPROPERTIES;
}

// Drops only the values. The count, the name and the parsed state stay, so ReadBlock can load the
// IDs again from the stored position.
void WQFElementPropertiesBlock::FreeData()
{
    m_aiPropertyIDs.Free();
    m_bRead = false;
}

// Copies the list and sets the count with it, because VerifyBlock compares the count and not the
// array.
int WQFElementPropertiesBlock::SetPropertyIDs(const WQIntArray* paiPropertyIDs)
{
    RVK_ASSERT(paiPropertyIDs);
    m_aiPropertyIDs = *paiPropertyIDs;
    m_iNumPropertyIDs = m_aiPropertyIDs.GetNumItems();
    return m_iNumPropertyIDs;
}

bool WQFElementPropertiesBlock::VerifyBlock()
{
    if (!m_bParsed) return WQF_BLOCK_REPORT(WQString(u"Element propeties block not parsed"));
    if (m_iElementBlockID <= 0)
        return WQF_BLOCK_REPORT(WQString(u"No element block is specified in *ELEMENTPROPERTIES block."));
    WQFBlock* pElements = m_pParser->GetBlock(WQF_BLOCK_ELEMENTS, m_iElementBlockID);
    if (!pElements)
        return WQF_BLOCK_REPORT(WQString(u"Element block (*ELEMENTS) with ID = ") + WQString::FromInt(m_iElementBlockID) +
                                WQString(u" not found in file"));
    // The element block counts its elements when it is read.
    if (!pElements->IsRead() && !pElements->ReadBlock())
        return WQF_BLOCK_REPORT(WQString(u"Element block (*ELEMENTS) with ID = ") + WQString::FromInt(m_iElementBlockID) +
                                WQString(u" could not be read"));
    // Compares the count found by ParseBlock, so this block's own IDs need not be loaded for the
    // check.
    const int iNumElements = pElements->GetNumItems();
    if (iNumElements == m_iNumPropertyIDs) return true;
    return WQF_BLOCK_REPORT(WQString(u"Element block (*ELEMENTS) with ID = ") + WQString::FromInt(m_iElementBlockID) +
                            WQString(u" has got ") + WQString::FromInt(iNumElements) + WQString(u" elements ") +
                            WQString(u" while element properties block *ELEMENTPROPERTIES with ID = ") +
                            WQString::FromInt(m_iID) + WQString(u" has got ") + WQString::FromInt(m_iNumPropertyIDs) +
                            WQString(u" property IDs. These numbers must be equal."));
}

// One scan serves two passes: ParseBlock counts with bStore false, ReadBlock stores with bStore
// true. The caller zeroes the count before the first pass and empties the array before the second.
// Running out of lines before the block's end is a failure.
bool WQFElementPropertiesBlock::ReadAsciiLines(bool bStore)
{
    WQString sLine;
    for (;;)
    {
        if (!m_pParser->ReadLine(&sLine)) return false;
        if (EndsBlock(sLine)) return true;
        if (LineStartsWith(sLine, u'%'))
        {
            const WQString sWord = sLine.GetFirstWord();
            if (sWord == WQString(u"%NAME"))
                m_sName = GetQuotedText(sLine);
            else if (sWord == WQString(u"%ELEMENTS"))
                m_iElementBlockID = GetReferencedID(sLine);
            continue;
        }
        int iValue = 0;
        // Lines without a leading integer are skipped, and a line adds at most one ID.
        if (!LeadingInt(sLine, &iValue)) continue;
        if (!bStore)
        {
            // Tested before the increment, so the count never passes WQF_MAX_LIST_VALUES.
            if (m_iNumPropertyIDs >= WQF_MAX_LIST_VALUES)
                return WQF_BLOCK_REPORT(WQString(u"Too many property IDs in block."));
            ++m_iNumPropertyIDs;
        }
        else if (m_aiPropertyIDs.GetNumItems() < m_iNumPropertyIDs)
            m_aiPropertyIDs.Append(iValue);
        else
            return WQF_BLOCK_REPORT(WQString(u"The block differs from its first reading."));
    }
}

bool WQFElementPropertiesBlock::ParseBlock()
{
    if (!StoreDataPosition()) return false;
    // The counting pass only increments, so without this reset parsing a block of 5 IDs twice
    // would give 10.
    m_iNumPropertyIDs = 0;
    if (m_pParser->IsAsciiFile())
    {
        if (!ReadAsciiLines(false)) return false;
        m_bParsed = true;
        return true;
    }

    WQFElementPropertiesBlockHeader header;
    char szName[81];
    if (!m_pParser->ReadOneInt(&header.iHeaderSize) || !m_pParser->ReadOneInt(&header.iDataSize)) return false;
    // 96 bytes are four 4-byte integers plus the 80-byte name. A longer header is accepted by
    // skipping the rest: with a size of 104, 8 bytes are passed over.
    if (!ValidateHeaderSize(header.iHeaderSize, 96)) return false;
    if (!m_pParser->ReadOneInt(&header.iNumPropertyIDs) || !m_pParser->ReadOneInt(&header.iElementBlockID) ||
        !m_pParser->ReadC80(szName) || !m_pParser->SkipBytes(header.iHeaderSize - 96))
        return false;
    if (!CheckCount(header.iNumPropertyIDs, "number of property IDs")) return false;
    // A name that fills all 80 bytes carries no terminator, hence the 81st char.
    szName[80] = '\0';
    m_sName = m_pParser->DecodeText(szName);
    if (m_sName.IsNull()) m_sName = WQString(u"");
    m_sName.Trim();
    m_iNumPropertyIDs = header.iNumPropertyIDs;
    m_iElementBlockID = header.iElementBlockID;
    if (!SkipDataSection(header.iDataSize)) return false;
    m_bParsed = true;
    return true;
}

bool WQFElementPropertiesBlock::ReadBlock()
{
    if (m_bRead) return true;
    if (!SeekToDataPosition()) return false;
    // The storing pass appends up to the parsed count, so values left from an earlier attempt
    // would make it fail.
    m_aiPropertyIDs.Free();
    if (m_pParser->IsAsciiFile())
    {
        if (!ReadAsciiLines(true)) return false;
    }
    else if (m_iNumPropertyIDs > 0)
    {
        if (!SkipHeader() || !StartDataBlock()) return false;
        // The result is kept so that an open data block is finished before the error is reported.
        const bool bOK = ReadData(&m_aiPropertyIDs, 1, m_iNumPropertyIDs, nullptr);
        if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
        if (!bOK) return WQF_BLOCK_REPORT(WQString(u"Error reading data block from file"));
    }
    // Set only after success, so a failed read can be tried again.
    m_bRead = true;
    return true;
}

bool WQFElementPropertiesBlock::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    const int n = m_aiPropertyIDs.GetNumItems();
    // An empty data section could not be read back.
    if (n < 1) return WQF_BLOCK_REPORT(WQString(u"No property IDs in block"));
    // Checked before the header goes out, so a refused name leaves nothing of this block written.
    if (!CheckNameField(m_sName, u"%NAME")) return false;
    if (!WriteBlockHeader()) return WQF_BLOCK_REPORT(WQString(u"Error writing the header"));

    if (m_pParser->IsAsciiFile())
    {
        if (!m_sName.IsBlank()) m_pParser->WriteLine(WQString(u"%NAME \"") + m_sName + WQString(u"\""));
        if (m_iElementBlockID > 0) m_pParser->WriteLineFormatted("%%ELEMENTS #%d", m_iElementBlockID);
        for (int i = 0; i < n; ++i) m_pParser->WriteLineFormatted("%d", m_aiPropertyIDs[i]);
        return WriteBlockEnd();
    }
    // The byte count 4 * n must fit an int: 536870911 IDs give 2147483644 bytes, and one more
    // would overflow.
    if (n > 0x7FFFFFFF / 4) return WQF_BLOCK_REPORT(WQString(u"Too many property IDs for one block"));
    m_pParser->StartWriteDataBlock(4 * n);
    m_pParser->WriteInts(m_aiPropertyIDs.GetPtr(), n);
    WQFElementPropertiesBlockHeader header;
    header.iNumPropertyIDs = n;
    header.iElementBlockID = m_iElementBlockID;
    header.szName.Set(m_sName);
    return WriteRecordDataAndEnd(&header, sizeof(header));
}
