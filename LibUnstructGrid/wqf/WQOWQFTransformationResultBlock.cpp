// The *TRANSFORMATIONRESULT block of the legacy result file.
#include "WQOWQFTransformationResultBlock.h"

#include <new>

#include "WQOWQFStepCursor.h"
#include "WQOWQFTransformationBlock.h"
#include "rvkAssert.h"

namespace {

constexpr int HEADER_SIZE = 16;
// Twelve floats, written outside the data-block buffer, so never compressed.
constexpr int MATRIX_BYTES = 48;

}  // namespace

// Both IDs start at -1, which stands for no target. WriteBlockContent leaves out the ASCII
// directive of a negative ID, so block 0 is still a valid target.
WQFTransformationResultBlock::WQFTransformationResultBlock(WQFParser* pParser, int iID)
    : WQFBlock(pParser, iID), m_iIFSBlockID(-1), m_iElementBlockID(-1)
{
    m_blockType = WQF_BLOCK_TRANSFORMATIONRESULT;
}

// Copies the matrix and allocates only the first time. If that allocation fails, GetMatrix stays
// null and WriteBlockContent reports it. m_bRead is not set here, so a ReadBlock on a block not
// yet read puts the file's matrix in its place.
void WQFTransformationResultBlock::SetMatrix(const WQMatrix4& matrix)
{
    if (!m_pMatrix) m_pMatrix.reset(new (std::nothrow) WQMatrix4(0.0));
    if (m_pMatrix) m_pMatrix->Set(matrix);
}

// The IDs come from ParseBlock and stay. With m_bRead false the next ReadBlock goes back to the
// file.
void WQFTransformationResultBlock::FreeData()
{
    m_pMatrix.reset();
    m_bRead = false;
}

WQString WQFTransformationResultBlock::GetDescription()
{
    WQString s = WQFBlock::GetDescription() + WQString::Format("\nIFS block ID: %d", m_iIFSBlockID) +
                 WQString::Format("\nElement block ID: %d", m_iElementBlockID);
    if (!m_pMatrix) return s;
    // Shown transposed: the translation is the last column.
    const WQMatrix4& m = *m_pMatrix;
    // Line k prints column k of the stored matrix, so the first line ends with m[3][0], the x part
    // of the translation.
    for (int k = 0; k < 4; ++k)
        s += WQString::Format(k == 0 ? "\n %8.6f  %8.6f  %8.6f  %8.6f\n" : (k == 3 ? " %8.6f  %8.6f  %8.6f  %8.6f" : " %8.6f  %8.6f  %8.6f  %8.6f\n"),
                              m[0][k], m[1][k], m[2][k], m[3][k]);
    return s;
}

// First pass: checks the block, takes the two IDs and remembers where the data is. The matrix
// values themselves are left for ReadBlock.
bool WQFTransformationResultBlock::ParseBlock()
{
    // Stored before the header or the first line is taken, so ReadBlock starts at the same place
    // and has to pass the header and the directives again.
    if (!StoreDataPosition()) return false;
    if (!m_pParser->IsAsciiFile())
    {
        int iSize = 0;
        int iDataSize = 0;
        int iIFSBlockID = -1;
        int iElementBlockID = -1;
        if (!m_pParser->ReadOneInt(&iSize) || !m_pParser->ReadOneInt(&iDataSize)) return false;
        if (!ValidateHeaderSize(iSize, HEADER_SIZE)) return false;
        if (!m_pParser->ReadOneInt(&iIFSBlockID) || !m_pParser->ReadOneInt(&iElementBlockID)) return false;
        // A header longer than the four ints is accepted: with a size of 24 the 8 surplus bytes
        // are skipped here.
        if (!m_pParser->SkipBytes(iSize - HEADER_SIZE)) return false;
        // The matrix is read value by value from the file, so the section must hold it.
        if (iDataSize < MATRIX_BYTES) return WQF_BLOCK_REPORT(WQString(u"The data section is smaller than the matrix."));
        // The members change only after the header checks, so a refused header leaves the IDs as
        // they were.
        m_iIFSBlockID = iIFSBlockID;
        m_iElementBlockID = iElementBlockID;
        if (!SkipDataSection(iDataSize)) return false;
        m_bParsed = true;
        return true;
    }

    // Switching verification off drops only the check for three values a line; the count of four
    // rows below is tested either way.
    const bool bVerify = !m_pParser->GetSkipBlockVerification();
    int iNumRows = 0;
    WQString sLine;
    if (!m_pParser->ReadLine(&sLine)) return false;
    while (!EndsBlock(sLine))
    {
        if (LineStartsWith(sLine, u'%'))
        {
            const WQString sWord = sLine.GetFirstWord();
            if (sWord == u"%IFS_BLOCK_ID")
                m_iIFSBlockID = GetReferencedID(sLine);
            else if (sWord == u"%ELEMENT_BLOCK_ID")
                m_iElementBlockID = GetReferencedID(sLine);
            else
                WQF_LOG_WARNING(m_logger, rvk::String("Unknown Identifier found in transformation result block."));
        }
        else
        {
            if (bVerify && sLine.GetNumWords() != 3)
                return WQF_BLOCK_REPORT(WQString(u"Error in matrix. \nEach line must contain 3 values."));
            ++iNumRows;
        }
        if (!m_pParser->ReadLine(&sLine)) return false;
    }
    // The read takes four rows: fewer would take the next block's lines.
    if (iNumRows != 4) return WQF_BLOCK_REPORT(WQString(u"Error in matrix. \nThe matrix must be given on 4 lines."));
    m_bParsed = true;
    return true;
}

bool WQFTransformationResultBlock::ReadBlock()
{
    if (m_bRead) return true;
    if (!SeekToDataPosition()) return false;
    // Row r takes the three floats from index 3 * r, so the translation is at 9 to 11.
    float afRows[12];
    if (m_pParser->IsAsciiFile())
    {
        // Directives may stand among the rows.
        int iRow = 0;
        WQString sLine;
        while (iRow < 4)
        {
            if (!m_pParser->ReadLine(&sLine)) return false;
            if (EndsBlock(sLine)) return WQF_BLOCK_REPORT(WQString(u"Error in matrix. \nThe matrix must be given on 4 lines."));
            if (LineStartsWith(sLine, u'%')) continue;
            // WQFReadRowLines takes the row from the parser itself, so the line looked at here has
            // to go back first.
            m_pParser->UnreadLine();
            bool bStructure = false;
            if (!WQFReadRowLines(m_pParser, afRows + 3 * iRow, 1, &bStructure)) return false;
            ++iRow;
        }
    }
    else
    {
        if (!SkipHeader()) return false;
        if (!m_pParser->ReadFloats(afRows, 12)) return false;
    }
    // A matrix set earlier keeps its object and only its values are replaced. The twelve floats
    // cover columns 0 to 2; the call below fills column 3.
    if (!m_pMatrix) m_pMatrix.reset(new WQMatrix4(0.0));
    WQFSetMatrixFromRows(m_pMatrix.get(), afRows);
    m_bRead = true;
    return true;
}

bool WQFTransformationResultBlock::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    // Both targets are written as both readers take them: what was read writes again.
    if (!m_pMatrix) return WQF_BLOCK_REPORT(WQString(u"The block has no matrix to write."));
    if (!WriteBlockHeader()) return WQF_BLOCK_REPORT(WQString(u"Error writing the header"));
    const WQMatrix4& m = *m_pMatrix;
    if (m_pParser->IsAsciiFile())
    {
        bool bOK = true;
        // The doubled percent sign prints as one, so ID 7 gives "%IFS_BLOCK_ID #7", the word
        // ParseBlock looks for.
        if (m_iIFSBlockID >= 0) WriteLineChecked(WQString::Format("%%IFS_BLOCK_ID #%d", m_iIFSBlockID), &bOK);
        if (bOK && m_iElementBlockID >= 0)
            WriteLineChecked(WQString::Format("%%ELEMENT_BLOCK_ID #%d", m_iElementBlockID), &bOK);
        // Column 3 is not written, as the readers put (0, 0, 0, 1) there. The loop ends at the
        // first line that fails.
        for (int r = 0; r < 4 && bOK; ++r) bOK = m_pParser->WriteLine(WQFText().AppendVector(m[r][0], m[r][1], m[r][2]).Get());
        return bOK && WriteBlockEnd();
    }
    WQFTransformationResultBlockHeader header;
    header.iDataSize = MATRIX_BYTES;
    header.iIFSBlockID = m_iIFSBlockID;
    header.iElementBlockID = m_iElementBlockID;
    float afRows[12];
    // The same layout as in ReadBlock: m[3][1] goes to index 10.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) afRows[3 * r + c] = static_cast<float>(m[r][c]);
    return m_pParser->Write(reinterpret_cast<const unsigned char*>(&header), sizeof(header)) &&
           m_pParser->WriteFloats(afRows, 12) && WriteBlockEnd();
}
