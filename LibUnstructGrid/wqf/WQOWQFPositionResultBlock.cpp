// The *POSITIONRESULTS and *OSTRIXPOSITIONRESULT blocks of the legacy result file.
#include "WQOWQFPositionResultBlock.h"

#include "WQOWQFStepCursor.h"
#include "rvkAssert.h"

namespace {

// Reads and writes two kinds of result block, each in a binary and an ASCII form. ParseBlock
// records where the data starts, checks the header or the directives and counts the items without
// storing them; ReadBlock later seeks back to that place and fills the arrays or steps. The parse
// therefore has to come first. In the position block the dimension and the mapping type decide
// which arrays exist and how long an item is, so both must be settled before the arrays are
// allocated. Writing compares the arrays with the item count and then puts out header and items in
// the layout the reader expects. The step block leaves its steps to its base class and adds a
// result ID.
struct ArrowStyleRow
{
    int iStyle;
    // Upper case, because the lookup raises the word to upper case before it compares.
    const char16_t* szKeyword;
};

// The spelling of 101 is the one files carry.
const ArrowStyleRow s_aArrowStyles[] = {
    {1, u"NORMAL_ARROW"},           {2, u"REVERSE_ARROW"},          {3, u"DOUBLE_ARROW"},
    {4, u"NORMAL_ARROW_OUTLINE"},   {101, u"SYMMERRIC_ARROW"},      {102, u"SYMMETRICREVERSE_ARROW"},
    {103, u"SYMMETRIC_DOUBLE_ARROW"}, {104, u"SYMMETRIC_LINE"},     {105, u"SYMMETRIC_BARRED_LINE"},
};

// A word that holds a number. A blank word (what is left of a line end) passes IsNumber but is a
// missing value here.
bool IsNumberWord(const WQString& sWord)
{
    return !sWord.IsBlank() && sWord.IsNumber();
}

// Thirteen fields of 4 bytes: the two sizes, ten ints and the scaling factor.
constexpr int POSITION_HEADER_SIZE = 52;
// Four ints take 16 bytes and the fixed name field the other 80.
constexpr int STEP_HEADER_SIZE = 96;
// Handed to CheckHeaderCount as the size of one step, to weigh the step count of a header against
// its data size.
constexpr int STEP_RECORD_BYTES = 92;

}  // namespace

// No row uses 999, so a caller can tell an unknown keyword from a real style; ScanLine depends on
// this.
int WQFGetArrowStyleFromKeyword(const WQString& sKeyword)
{
    const WQString sUpper = sKeyword.AsUpper();
    for (const ArrowStyleRow& row : s_aArrowStyles)
        if (sUpper == row.szKeyword) return row.iStyle;
    return 999;
}

bool WQFIsArrowStyle(int iStyle)
{
    for (const ArrowStyleRow& row : s_aArrowStyles)
        if (row.iStyle == iStyle) return true;
    return false;
}

WQString WQFGetKeywordFromArrowStyle(int iStyle)
{
    for (const ArrowStyleRow& row : s_aArrowStyles)
        if (row.iStyle == iStyle) return WQString(row.szKeyword);
    // Reached only for a style outside the table. WriteAscii asks WQFIsArrowStyle first and writes
    // such a style as a plain number.
    RVK_ASSERT_MSG(false, "Unknown arrow style");
    return WQString(u"");
}

//==================================================================================================
// WQFPositionResultBlock
//==================================================================================================

WQFPositionResultBlock::WQFPositionResultBlock(WQFParser* pParser, int iID)
    : WQFBlock(pParser, iID),
      m_iDimension(1),
      m_iNumResults(0),
      m_iMapToType(-1),
      m_iMapToBlockID(-1),
      m_iMappingType(WQF_ITEMREFERENCE_NONE),
      m_bGlobalPositions(true),
      m_bGlobalResults(true),
      m_vectorColor(255, 255, 255),
      m_fScalingFactor(1.0f)
{
    // The defaults describe a scalar block that refers to no element block. WriteBlockContent
    // refuses it until it has at least one result and a block ID of 0 or more.
    m_blockType = WQF_BLOCK_POSITIONRESULTS;
}

int WQFPositionResultBlock::GetItemBytes() const
{
    // The position takes 12 bytes; a scalar adds 4, a vector with its style 12 + 4. That gives 16
    // or 28, and an ID adds 4, so a vector with an ID takes 32. The loops in ReadBlock and
    // WriteBinary must move exactly these bytes, or the size checks no longer fit the data.
    return (m_iDimension == 1 ? 16 : 28) + (HasIDs() ? 4 : 0);
}

// Creates only the arrays that the current dimension needs, so SetDimension has to come before
// this call. The ID array follows bWithIDs and not the mapping type; the two must agree, because
// reading and writing go by the mapping type.
void WQFPositionResultBlock::AllocateResults(int iNumResults, bool bWithIDs, bool bSetNumItems)
{
    RVK_ASSERT_MSG(iNumResults > 0, "iNumResults > 0");
    if (m_iDimension != 1)
    {
        m_aVectorResults.Allocate(iNumResults, -1, bSetNumItems);
        m_aiVectorTypes.Allocate(iNumResults, -1, bSetNumItems);
    }
    else
        m_afScalarResults.Allocate(iNumResults, -1, bSetNumItems);
    if (bWithIDs) m_aiIDs.Allocate(iNumResults, -1, bSetNumItems);
    m_aPositions.Allocate(iNumResults, -1, bSetNumItems);
    // This is the number GetNumItems reports, set whatever bSetNumItems says. WriteBlockContent
    // compares it with the item counts of the arrays before it writes.
    m_iNumResults = iNumResults;
}

// This setter and the ones below index the arrays directly, so AllocateResults must have run and
// iIndex must lie within the allocated results. They return true in every case, so the return
// value tells nothing about the index.
bool WQFPositionResultBlock::SetItemID(int iIndex, int iID)
{
    m_aiIDs[iIndex] = iID;
    return true;
}

bool WQFPositionResultBlock::SetPosition(int iIndex, const WQVector& position)
{
    m_aPositions[iIndex] = position;
    return true;
}

bool WQFPositionResultBlock::SetScalarResult(int iIndex, float fValue, int iID)
{
    m_afScalarResults[iIndex] = fValue;
    // A negative ID means that none is given. A block allocated without IDs must pass one, as it
    // has no ID array to write to.
    if (iID >= 0) m_aiIDs[iIndex] = iID;
    return true;
}

// The arrow style is not touched here. It has its own array, which SetVectorType fills and which
// the writer needs for each vector.
bool WQFPositionResultBlock::SetVectorResult(int iIndex, const WQVector& vector, int iID)
{
    m_aVectorResults[iIndex] = vector;
    if (iID >= 0) m_aiIDs[iIndex] = iID;
    return true;
}

bool WQFPositionResultBlock::SetVectorType(int iIndex, int iArrowStyle)
{
    m_aiVectorTypes[iIndex] = iArrowStyle;
    return true;
}

// Drops the arrays but keeps the counted results, the header values and the parsed state. With
// m_bRead cleared, the next ReadBlock gets past its early return and loads the same data again.
void WQFPositionResultBlock::FreeData()
{
    m_aiIDs.Free();
    m_aPositions.Free();
    m_afScalarResults.Free();
    m_aVectorResults.Free();
    m_aiVectorTypes.Free();
    m_bRead = false;
}

// Handles one % line of the ASCII form. The caller took sWord from the same line object with
// GetFirstWord, so the GetNextWord calls here go on with the word behind the directive.
bool WQFPositionResultBlock::ParseDirective(const WQString& sWord, WQString& sLine)
{
    if (sWord == u"%DIMENSION")
    {
        // The fallback 0 is itself an illegal dimension, so it ends in the same error as a wrong
        // number.
        const int iDimension = sLine.GetNextWord().AsInt(0);
        if (iDimension != 1 && iDimension != 3)
            return WQF_BLOCK_REPORT(WQString(u"Wrong number of dimensions. Only 1 and 3 accepted"));
        m_iDimension = iDimension;
    }
    else if (sWord == u"%MAPTO_ELEMENTS")
    {
        if (sLine.FindChar(u'#') < 0)
            return WQF_BLOCK_REPORT(WQString(u"No element block ID specified in %MAPTO_ELEMENTS. Missing #ID."));
        m_iMapToBlockID = GetReferencedID(sLine);
        // The ASCII form has no separate entry for this type: the directive itself implies 1,
        // while a binary header carries the value.
        m_iMapToType = 1;
    }
    else if (sWord == u"%MAP_NONE")
        m_iMappingType = WQF_ITEMREFERENCE_NONE;
    else if (sWord == u"%MAP_ID")
        m_iMappingType = WQF_ITEMREFERENCE_ID;
    else if (sWord == u"%MAP_INDEX")
        m_iMappingType = WQF_ITEMREFERENCE_INDEX;
    else if (sWord == u"%GLOBAL_POSITIONS" || sWord == u"%LOCAL_POSITIONS")
        m_bGlobalPositions = sWord == u"%GLOBAL_POSITIONS";
    else if (sWord == u"%GLOBAL_RESULTS" || sWord == u"%LOCAL_RESULTS")
        m_bGlobalResults = sWord == u"%GLOBAL_RESULTS";
    else if (sWord == u"%SCALINGFACTOR")
        m_fScalingFactor = sLine.Mid(sLine.Find(sWord) + sWord.Length()).AsFloat(0.0f);
    else if (sWord == u"%VECTORCOLOR")
    {
        // As a scan of three ints: the values after the first that is none keep 255.
        int aiRGB[3] = {255, 255, 255};
        // "%VECTORCOLOR 10 20" gives 10, 20, 255, and "%VECTORCOLOR 10 x 30" gives 10, 255, 255.
        for (int& iValue : aiRGB)
        {
            const WQString sValue = sLine.GetNextWord();
            if (!IsNumberWord(sValue)) break;
            iValue = sValue.AsInt(255);
        }
        // Only the low byte of each value is kept: 256 becomes 0 and -1 becomes 255.
        m_vectorColor.Set(static_cast<unsigned char>(aiRGB[0] & 0xFF), static_cast<unsigned char>(aiRGB[1] & 0xFF),
                          static_cast<unsigned char>(aiRGB[2] & 0xFF));
    }
    else
        WQF_LOG_WARNING(m_logger, rvk::String("Unknown identifier found in block."));
    // An unknown directive ends here too. It is logged and passed over, so it does not stop the
    // parse.
    return true;
}

// A binary block is described entirely by its header. An ASCII block has no count of its own, so
// its lines are walked to the end and those that are no directive are counted.
bool WQFPositionResultBlock::ParseBlock()
{
    // Must come before the first read, because ReadBlock returns to exactly this place.
    if (!StoreDataPosition()) return false;
    if (!m_pParser->IsAsciiFile())
    {
        WQFPositionResultBlockHeader header;
        if (!m_pParser->ReadOneInt(&header.iHeaderSize) || !m_pParser->ReadOneInt(&header.iDataSize)) return false;
        if (!ValidateHeaderSize(header.iHeaderSize, POSITION_HEADER_SIZE)) return false;
        // The order of this list is the order of the fields in the file, right behind the two
        // sizes.
        int* const apiFields[] = {&header.iDimension,       &header.iMapsToElements, &header.iElementBlockID,
                                  &header.iMappingType,     &header.iGlobalPositions, &header.iGlobalResults,
                                  &header.iNumResults,      &header.aiColor[0],      &header.aiColor[1],
                                  &header.aiColor[2]};
        for (int* piField : apiFields)
            if (!m_pParser->ReadOneInt(piField)) return false;
        if (!m_pParser->ReadOneFloat(&header.fScalingFactor)) return false;
        // A longer header is accepted and its unknown tail skipped: 60 bytes mean a skip of 8, the
        // exact size a skip of 0.
        if (!m_pParser->SkipBytes(header.iHeaderSize - POSITION_HEADER_SIZE)) return false;
        if (header.iDimension != 1 && header.iDimension != 3)
            return WQF_BLOCK_REPORT(WQString(u"Wrong number of dimensions. Only 1 and 3 accepted"));
        m_iDimension = header.iDimension;
        m_iMapToType = header.iMapsToElements;
        m_iMapToBlockID = header.iElementBlockID;
        m_iMappingType = header.iMappingType;
        // Only 1 means global; any other number is taken as local. The same holds for the results.
        m_bGlobalPositions = header.iGlobalPositions == 1;
        m_bGlobalResults = header.iGlobalResults == 1;
        m_vectorColor.Set(static_cast<unsigned char>(header.aiColor[0] & 0xFF), static_cast<unsigned char>(header.aiColor[1] & 0xFF),
                          static_cast<unsigned char>(header.aiColor[2] & 0xFF));
        m_fScalingFactor = header.fScalingFactor;
        // GetItemBytes works from m_iDimension and m_iMappingType, so both members have to be set
        // from the header before this check.
        if (!CheckHeaderCount(header.iNumResults, "number of results", GetItemBytes(), header.iDataSize)) return false;
        m_iNumResults = header.iNumResults;
        if (!SkipDataSection(header.iDataSize)) return false;
        m_bParsed = true;
        return true;
    }

    // Without verification the data lines are counted unseen. A malformed one then shows only in
    // ReadBlock, where ScanLine refuses it and the two counts differ.
    const bool bVerify = !m_pParser->GetSkipBlockVerification();
    // Starts from zero so that parsing the block again does not add to an earlier count.
    m_iNumResults = 0;
    WQString sLine;
    if (!m_pParser->ReadLine(&sLine)) return false;
    while (!EndsBlock(sLine))
    {
        if (LineStartsWith(sLine, u'%'))
        {
            if (!ParseDirective(sLine.GetFirstWord(), sLine)) return false;
        }
        else
        {
            if (bVerify)
            {
                // A vector may be followed by its arrow style.
                const int iNumWords = sLine.GetNumWords();
                // Three coordinates, the result values and perhaps an ID: a scalar without ID
                // needs 1 + 3 = 4 words, a vector with ID 3 + 4 = 7, or 8 with its style. The
                // dimension and mapping known at this line are used, so their directives must
                // stand before the data they describe.
                const int iNeeded = m_iDimension + (m_iMappingType != WQF_ITEMREFERENCE_NONE ? 4 : 3);
                if (iNumWords != iNeeded && !(m_iDimension == 3 && iNumWords == iNeeded + 1))
                    return WQF_BLOCK_REPORT(
                        WQString(m_iMappingType != WQF_ITEMREFERENCE_NONE
                                     ? u"Error in results values. \nEach line must contain #dim + 4 values when using %WITH_ID"
                                     : u"Error in results values. \nEach line must contain #dim + 3 values when using %NO_ID (default)"));
            }
            ++m_iNumResults;
        }
        if (!m_pParser->ReadLine(&sLine)) return false;
    }
    m_bParsed = true;
    return true;
}

// All numbers are read into locals before any array is touched. A refused line thus leaves the
// item as it was, and ReadBlock can give the same index to the next line.
bool WQFPositionResultBlock::ScanLine(WQString sLine, int iIndex)
{
    const bool bIDs = HasIDs();
    // Three coordinates plus one scalar or three vector components.
    const int iNumFloats = m_iDimension == 1 ? 4 : 6;
    WQString sWord = sLine.GetFirstWord();
    int iID = 0;
    if (bIDs)
    {
        if (!IsNumberWord(sWord)) return false;
        iID = sWord.AsInt(0);
        sWord = sLine.GetNextWord();
    }
    float afValues[6];
    for (int i = 0; i < iNumFloats; ++i)
    {
        if (!IsNumberWord(sWord)) return false;
        afValues[i] = sWord.AsFloat(0.0f);
        // After the last number this leaves the word behind it in sWord, which the vector case
        // below takes as the arrow style.
        sWord = sLine.GetNextWord();
    }
    if (bIDs) m_aiIDs[iIndex] = iID;
    m_aPositions[iIndex].Set(afValues[0], afValues[1], afValues[2]);
    if (m_iDimension == 1)
    {
        m_afScalarResults[iIndex] = afValues[3];
        return true;
    }
    m_aVectorResults[iIndex].Set(afValues[3], afValues[4], afValues[5]);
    // The style as a number or, as the writer puts it, as its keyword.
    int iStyle = 1;
    // A number is taken as it stands, even one outside the table. SYMMERRIC_ARROW gives 101, and a
    // missing or unknown word leaves 1, the style that WriteAscii leaves out.
    if (IsNumberWord(sWord))
        iStyle = sWord.AsInt(1);
    else if (!sWord.IsEmpty() && WQFGetArrowStyleFromKeyword(sWord) != 999)
        iStyle = WQFGetArrowStyleFromKeyword(sWord);
    m_aiVectorTypes[iIndex] = iStyle;
    return true;
}

bool WQFPositionResultBlock::ReadBlock()
{
    if (m_bRead) return true;
    RVK_ASSERT(m_bParsed);
    if (!SeekToDataPosition()) return false;
    // An empty block counts as read without any allocation, since AllocateResults asserts a count
    // above zero.
    if (m_iNumResults < 1)
    {
        m_bRead = true;
        return true;
    }
    // The stored position lies before the binary header, which has to be passed again to reach the
    // data.
    if (!SkipHeader()) return false;

    if (!m_pParser->IsAsciiFile())
    {
        if (!StartDataBlock()) return false;
        // Worked out in 64 bits, because 100 million results of 32 bytes exceed an int. The check
        // stands before the allocation, so that a count the data cannot hold does not claim
        // memory.
        bool bOK = CheckDataBlockHolds(static_cast<long long>(GetItemBytes()) * m_iNumResults);
        if (bOK) AllocateResults(m_iNumResults, HasIDs(), true);
        for (int i = 0; bOK && i < m_iNumResults; ++i)
        {
            if (HasIDs()) bOK = m_pParser->ReadOneInt(&m_aiIDs[i]);
            bOK = bOK && m_pParser->ReadOneVector(&m_aPositions[i]);
            if (m_iDimension == 1)
                bOK = bOK && m_pParser->ReadOneFloat(&m_afScalarResults[i]);
            else
                bOK = bOK && m_pParser->ReadOneVector(&m_aVectorResults[i]) && m_pParser->ReadOneInt(&m_aiVectorTypes[i]);
        }
        // The data block is closed after a failure as well. This is why the loop above stops
        // through bOK and does not return from inside.
        if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
        if (!bOK) return false;
        m_bRead = true;
        return true;
    }

    AllocateResults(m_iNumResults, HasIDs(), true);
    // Counts the accepted lines and is also the index of the next item, so a refused line leaves
    // no gap in the arrays.
    int iNumRead = 0;
    WQString sLine;
    for (;;)
    {
        if (!m_pParser->ReadLine(&sLine)) return false;
        if (EndsBlock(sLine)) break;
        // The parse lets directives and data lines interleave.
        if (LineStartsWith(sLine, u'%')) continue;
        // Tested before ScanLine stores anything: a line beyond the first count would land behind
        // the end of the arrays.
        if (iNumRead >= m_iNumResults) return WQF_BLOCK_REPORT(WQFDiffersFromFirstReading());
        if (ScanLine(sLine, iNumRead)) ++iNumRead;
    }
    // The parse counted refused lines too. With five data lines, one of them malformed, this
    // reports 4 of 5 and the block stays unread.
    if (iNumRead != m_iNumResults)
        return WQF_BLOCK_REPORT(WQString::Format("Only %d of the %d result lines could be read.", iNumRead, m_iNumResults));
    m_bRead = true;
    return true;
}

// The parser is asked for the element block, so that block must be known to it by now. A negative
// ID means there is no reference and passes here, although WriteBlockContent insists on one.
bool WQFPositionResultBlock::VerifyBlock()
{
    if (!m_bParsed) return WQF_BLOCK_REPORT(WQString(u"Results block not parsed."));
    // The results map to an element block, whatever the mapping kind.
    if (m_iMapToBlockID >= 0 && !m_pParser->GetBlock(WQF_BLOCK_ELEMENTS, m_iMapToBlockID))
        return WQF_BLOCK_REPORT(WQString(u"Element block (*ELEMENTS) with id = ") + WQString::FromInt(m_iMapToBlockID) +
                                WQString(u" not found in file"));
    return true;
}

bool WQFPositionResultBlock::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    if (GetNumItems() < 1) return WQF_BLOCK_REPORT(WQString(u"No results in block"));
    if (m_iDimension != 1 && m_iDimension != 3) return WQF_BLOCK_REPORT(WQString(u"Result has illegal dimension."));
    if (m_iMapToBlockID < 0) return WQF_BLOCK_REPORT(WQString(u"No map to block ID (element) specified."));
    // WriteAscii uses the mapping type as an index into its keyword table, so the range has to be
    // settled here.
    if (m_iMappingType < WQF_ITEMREFERENCE_NONE || m_iMappingType > WQF_ITEMREFERENCE_INDEX)
        return WQF_BLOCK_REPORT(WQString(u"Illegal mapping type: ") + WQString::FromInt(m_iMappingType));
    const int n = m_iNumResults;
    // Only the arrays of the current dimension count. They may hold more items than the block has
    // results, but not fewer.
    const bool bValues = m_iDimension == 1 ? m_afScalarResults.GetNumItems() >= n
                                           : m_aVectorResults.GetNumItems() >= n && m_aiVectorTypes.GetNumItems() >= n;
    if (m_aPositions.GetNumItems() < n || !bValues)
        return WQF_BLOCK_REPORT(WQString(u"The result arrays hold fewer items than the block's results."));
    if (!WriteBlockHeader()) return WQF_BLOCK_REPORT(WQString(u"Error writing the header"));
    // The ID array must match the count exactly, where the other arrays may be larger.
    if (HasIDs() && m_aiIDs.GetNumItems() != n) return WQF_BLOCK_REPORT(WQString(u"Num IDs differs from num. results"));
    return m_pParser->IsAsciiFile() ? WriteAscii() : WriteBinary();
}

bool WQFPositionResultBlock::WriteBinary()
{
    // StartWriteDataBlock takes an int, so the total is formed in 64 bits and refused above
    // 2147483647. At 28 bytes an item, 76,695,844 results still fit.
    const long long llExpected = static_cast<long long>(GetItemBytes()) * m_iNumResults;
    if (llExpected > 0x7FFFFFFF) return WQF_BLOCK_REPORT(WQString(u"Too many results for one block"));
    m_pParser->StartWriteDataBlock(static_cast<int>(llExpected));
    for (int i = 0; i < m_iNumResults; ++i)
    {
        if (HasIDs()) m_pParser->Write(m_aiIDs[i]);
        m_pParser->Write(m_aPositions[i]);
        if (m_iDimension == 1)
            m_pParser->Write(m_afScalarResults[i]);
        else
        {
            m_pParser->Write(m_aVectorResults[i]);
            m_pParser->Write(m_aiVectorTypes[i]);
        }
    }
    // The items go into the started data block first. The header is filled afterwards and handed
    // over by the call that ends the record.
    WQFPositionResultBlockHeader header;
    header.iDimension = m_iDimension;
    header.iMapsToElements = m_iMapToType;
    header.iElementBlockID = m_iMapToBlockID;
    header.iMappingType = m_iMappingType;
    // True must be written as exactly 1, since ParseBlock takes every other number as local.
    header.iGlobalPositions = m_bGlobalPositions ? 1 : 0;
    header.iGlobalResults = m_bGlobalResults ? 1 : 0;
    header.iNumResults = m_iNumResults;
    header.aiColor[0] = m_vectorColor.r;
    header.aiColor[1] = m_vectorColor.g;
    header.aiColor[2] = m_vectorColor.b;
    header.fScalingFactor = m_fScalingFactor;
    return WriteRecordDataAndEnd(&header, sizeof(header));
}

bool WQFPositionResultBlock::WriteAscii()
{
    // Indexed by the mapping type, so the order has to follow the values 0, 1 and 2 of
    // WQFItemReference.
    static const char16_t* const kMappings[] = {u"%MAP_NONE", u"%MAP_ID", u"%MAP_INDEX"};
    bool bOK = true;
    // The directives go out ahead of the data because ParseBlock checks each data line against the
    // dimension and mapping it has met so far.
    WriteLineChecked(WQString::Format("%%DIMENSION %d", m_iDimension), &bOK);
    WriteLineChecked(WQString::Format("%%MAPTO_ELEMENTS #%d", m_iMapToBlockID), &bOK);
    WriteLineChecked(WQString(kMappings[m_iMappingType]), &bOK);
    WriteLineChecked(WQString(m_bGlobalPositions ? u"%GLOBAL_POSITIONS" : u"%LOCAL_POSITIONS"), &bOK);
    WriteLineChecked(WQString(m_bGlobalResults ? u"%GLOBAL_RESULTS" : u"%LOCAL_RESULTS"), &bOK);
    // A scalar block writes neither colour nor scaling factor, so it reads back into a new block
    // with the defaults 255, 255, 255 and 1.
    if (m_iDimension == 3)
    {
        WriteLineChecked(WQString::Format("%%VECTORCOLOR %d %d %d", m_vectorColor.r, m_vectorColor.g, m_vectorColor.b), &bOK);
        if (m_fScalingFactor != 1.0f)
            WriteLineChecked(WQString(u"%SCALINGFACTOR ") + WQFFloatString(m_fScalingFactor), &bOK);
    }
    for (int i = 0; i < m_iNumResults && bOK; ++i)
    {
        WQFText sLine;
        if (HasIDs()) sLine.AppendInt(m_aiIDs[i], " ");
        const WQVector& p = m_aPositions[i];
        sLine.AppendVector(p.x, p.y, p.z);
        if (m_iDimension == 1)
            sLine += WQString(u" ") + WQFFloatString(m_afScalarResults[i]);
        else
        {
            const WQVector& v = m_aVectorResults[i];
            sLine += WQString(u" ");
            sLine.AppendVector(v.x, v.y, v.z);
            const int iStyle = m_aiVectorTypes[i];
            // Style 1 is left out because ScanLine assumes it when no word follows. Style 3 goes
            // out as DOUBLE_ARROW, while a style outside the table, such as 7, goes out as its
            // number; the reader accepts both.
            if (iStyle != 1)
                sLine += WQString(u" ") + (WQFIsArrowStyle(iStyle) ? WQFGetKeywordFromArrowStyle(iStyle) : WQString::FromInt(iStyle));
        }
        bOK = m_pParser->WriteLine(sLine.Get());
    }
    return bOK && WriteBlockEnd();
}

//==================================================================================================
// WQFOstrixPositionResultBlock
//==================================================================================================

WQFOstrixPositionResultBlock::WQFOstrixPositionResultBlock(WQFParser* pParser, int iID)
    : WQFStepIDListBlock<WQFResultStepListBlock>(pParser, iID), m_iResultID(-1)
{
    m_blockType = WQF_BLOCK_OSTRIXPOSITIONRESULT;
}

WQFStepIDListBlock<WQFResultStepListBlock>::DirectiveResult WQFOstrixPositionResultBlock::ParseOwnDirective(const WQString& sWord,
                                                                                                     const WQString& sLine)
{
    // Written for the ID the binary header carries, so that the ASCII form keeps it too.
    if (sWord != u"%RESULT_ID") return DIRECTIVE_UNKNOWN;
    m_iResultID = GetReferencedID(sLine);
    return DIRECTIVE_HANDLED;
}

// Stricter than the position block, which only logs a warning for a directive it does not know.
bool WQFOstrixPositionResultBlock::RejectDirective()
{
    return WQF_BLOCK_REPORT(WQString(u"Illegal directive found."));
}

// Must choose the same set of steps as GetStepToWrite, or the indices would run over the wrong
// list; both therefore ask WritesFileSteps. A block that was parsed but not read, with no steps
// added, counts 0 here.
int WQFOstrixPositionResultBlock::GetNumStepsToWrite() const
{
    return WritesFileSteps() ? static_cast<int>(m_aSteps.size()) : GetNumSteps();
}

const WQFResultStepInfo* WQFOstrixPositionResultBlock::GetStepToWrite(int iStepIndex) const
{
    return WritesFileSteps() ? GetFileStep(iStepIndex) : GetResultStep(iStepIndex);
}

bool WQFOstrixPositionResultBlock::ParseBlock()
{
    if (!StoreDataPosition()) return false;
    if (m_pParser->IsAsciiFile()) return ParseAsciiSteps();

    int iSize = 0;
    int iDataSize = 0;
    int iResultID = -1;
    int iNumSteps = 0;
    WQString sName;
    if (!m_pParser->ReadOneInt(&iSize) || !m_pParser->ReadOneInt(&iDataSize)) return false;
    if (!ValidateHeaderSize(iSize, STEP_HEADER_SIZE)) return false;
    if (!m_pParser->ReadOneInt(&iResultID) || !m_pParser->ReadC80AsString(&sName) || !m_pParser->ReadOneInt(&iNumSteps))
        return false;
    if (!m_pParser->SkipBytes(iSize - STEP_HEADER_SIZE)) return false;
    if (!CheckHeaderCount(iNumSteps, "number of steps", STEP_RECORD_BYTES, iDataSize)) return false;
    // The name comes from a fixed-width field, so padding around the text is removed before it is
    // kept.
    sName.Trim();
    // The members are set only after the header has passed its checks, so a refused header leaves
    // the earlier values in place.
    m_sName = sName;
    m_iResultID = iResultID;
    m_iNumSteps = iNumSteps;
    if (!SkipDataSection(iDataSize)) return false;
    m_bParsed = true;
    return true;
}

bool WQFOstrixPositionResultBlock::ReadBlock()
{
    if (m_bRead) return true;
    if (!SeekToDataPosition()) return false;
    if (m_pParser->IsAsciiFile()) return ReadAsciiSteps();
    // Needed for the binary form alone; ReadAsciiSteps starts right at the stored position.
    if (!SkipHeader()) return false;
    return ReadBinarySteps();
}

bool WQFOstrixPositionResultBlock::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    // A binary file holds a block without steps; an ASCII reader starts with a first step.
    if (m_pParser->IsAsciiFile() && GetNumStepsToWrite() == 0)
        return WQF_BLOCK_REPORT(WQString(u"A block without steps reads back as one step from an ASCII file."));
    // The block's texts and the step names below are checked ahead of WriteBlockHeader, so a
    // refused text leaves nothing of the block in the file.
    if (!CheckNameField(m_sName, u"%NAME") || !CheckNameField(m_sDescription, u"%DESCRIPTION", WQString(), false))
        return false;
    for (int i = 0; i < GetNumStepsToWrite(); ++i)
    {
        const WQFResultStepInfo* pStep = GetStepToWrite(i);
        if (!CheckNameField(pStep->sStepName, u"%STEPNAME", WQString(u" of step ") + WQString::FromInt(pStep->iStepNumber)))
            return false;
    }
    if (!WriteBlockHeader()) return WQF_BLOCK_REPORT(WQString(u"Error writing the header"));
    if (!m_pParser->IsAsciiFile())
    {
        // The step records carry no state ID.
        if (!WriteBinarySteps(false)) return false;
        WQFOstrixPositionResultBlockHeader header;
        header.iResultID = m_iResultID;
        header.szName.Set(m_sName);
        // Taken from the steps actually written. m_iNumSteps may differ, as it does not follow
        // steps added through AddStep.
        header.iNumSteps = GetNumStepsToWrite();
        return WriteRecordDataAndEnd(&header, sizeof(header));
    }
    bool bOK = true;
    // The description goes into the ASCII form only; the binary header filled above takes just the
    // result ID, the name and the step count.
    WriteAsciiHeaderLines(m_sName, m_sDescription, m_iDescriptionBlockID, m_iResultID, &bOK);
    return bOK && WriteAsciiSteps() && WriteBlockEnd();
}
