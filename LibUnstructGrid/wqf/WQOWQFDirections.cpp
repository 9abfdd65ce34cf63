// The *DIRECTIONS block of the legacy result file.
#include "WQOWQFDirections.h"

#include "WQOLinAlgebra.h"
#include "WQOWQFRecordMemory.h"
#include "rvkAssert.h"

// Keeps a list of direction vectors and moves it between memory and the two file forms. ParseBlock
// stores the data position and finds the number of directions, from the header in a binary file or
// by counting lines in an ASCII one. ReadBlock relies on both: it seeks back, makes room for that
// many vectors and fills them. WriteBlockContent writes whatever the array holds, whether it was
// read or set through SetNumDirections and SetDirection.
WQFDirections::WQFDirections(WQFParser* pParser, int iID) : WQFBlock(pParser, iID), m_iNumDirections(0)
{
    m_blockType = WQF_BLOCK_DIRECTIONS;
}

void WQFDirections::SetNumDirections(int iNum)
{
    // Zero or a negative number empties the list.
    if (iNum > 0)
        m_aDirections.Allocate(iNum, -1, true);
    else
        m_aDirections.Free();
}

void WQFDirections::SetDirection(int iDirIndex, const WQVector& vDirection)
{
    // The index must lie below the number given to SetNumDirections; setting a direction does not
    // extend the list.
    RVK_ASSERT_MSG((iDirIndex >= 0) && (iDirIndex < m_aDirections.GetNumItems()),
                   "(iDirIndex >= 0) && (iDirIndex < m_aDirections.GetNumItems())");
    m_aDirections[iDirIndex] = vDirection;
}

bool WQFDirections::ParseBlock()
{
    if (!StoreDataPosition()) return false;
    m_iNumDirections = 0;
    if (!m_pParser->IsAsciiFile())
    {
        int iCount = 0;
        if (!ParseCountHeader(&iCount, "number of directions")) return false;
        m_iNumDirections = iCount;
        m_bParsed = true;
        return true;
    }

    const bool bVerify = !m_pParser->GetSkipBlockVerification();
    WQString sLine;
    for (;;)
    {
        if (!m_pParser->ReadLine(&sLine)) return false;
        if (EndsBlock(sLine)) break;
        if (LineStartsWith(sLine, u'%'))
        {
            WQF_LOG_WARNING(m_logger, rvk::String("Unknown Identifier found in directions block."));
            continue;
        }
        // Exactly three words are asked for, so a line with a leading ID and x, y, z is refused.
        // Without verification the line is counted whatever it holds.
        if (bVerify && sLine.GetNumWords() != 3)
            return WQF_BLOCK_REPORT(WQString(u"Error in Direction. \n3 values (x,y,z) must be provided on the first line."));
        ++m_iNumDirections;
    }
    m_bParsed = true;
    return true;
}

bool WQFDirections::ReadBlock()
{
    if (m_bRead) return true;
    if (!SeekToDataPosition()) return false;
    m_aDirections.Free();

    if (!m_pParser->IsAsciiFile())
    {
        if (!SkipHeader()) return false;
        // An empty data section holds nothing to load (a compressed one could not be loaded).
        if (m_iNumDirections > 0)
        {
            if (!StartDataBlock()) return false;
            // A direction of 12 bytes in the section becomes a vector of 24: the array is a
            // record of its own, charged whole.
            const long long llDirections = m_iNumDirections;
            // The order matters: the section must hold 12 bytes per direction and the memory must
            // be granted before ReadData fills the array.
            const bool bOK = CheckDataBlockHolds(12 * llDirections) && CheckRecordMemory(WQFArrayHeap<WQVector>(llDirections)) &&
                             ReadData(&m_aDirections, m_iNumDirections, nullptr);
            // Closed on failure as well, before the result is looked at.
            if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
            if (!bOK) return false;
        }
        m_bRead = true;
        return true;
    }

    // Room is made without setting any items, because the loop below adds them one by one and
    // compares their number with the room.
    if (m_iNumDirections > 0) m_aDirections.Allocate(m_iNumDirections, -1, false);
    WQString sLine;
    for (;;)
    {
        if (!m_pParser->ReadLine(&sLine)) return false;
        if (EndsBlock(sLine)) break;
        if (LineStartsWith(sLine, u'%')) continue;
        // The room equals the count from the parse. If that found 5 directions, a sixth line means
        // the text is no longer the same.
        if (m_aDirections.GetNumItems() >= m_aDirections.GetNumAllocated())
            return WQF_BLOCK_REPORT(WQString(u"The block differs from its first reading."));
        // The words are taken in separate statements because GetNextWord continues from the
        // previous call; this fixes the order x, y, z.
        const double x = sLine.GetFirstWord().AsFloat(0.0f);
        const double y = sLine.GetNextWord().AsFloat(0.0f);
        const double z = sLine.GetNextWord().AsFloat(0.0f);
        m_aDirections.Add(WQVector(x, y, z));
    }
    m_bRead = true;
    return true;
}

bool WQFDirections::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    if (!WriteBlockHeader()) return WQF_BLOCK_REPORT(WQString(u"Error writing the header"));
    const int n = m_aDirections.GetNumItems();
    if (m_pParser->IsAsciiFile())
    {
        for (int i = 0; i < n; ++i)
            m_pParser->WriteLine(WQFText().AppendVector(m_aDirections[i].x, m_aDirections[i].y, m_aDirections[i].z, true).Get());
        return WriteBlockEnd();
    }
    // The data size n * 12 must fit an int, which allows at most 178956970 directions.
    if (n > 0x7FFFFFFF / 12) return WQF_BLOCK_REPORT(WQString(u"Too many directions for one block"));
    WQFDirectionsBlockHeader header;
    header.iNumDirections = n;
    m_pParser->StartWriteDataBlock(n * 12);
    m_pParser->WriteVectors(m_aDirections.GetPtr(), n);
    return WriteRecordDataAndEnd(&header, sizeof(header));
}
