// The *CROSSECTIONS block of the legacy result file.
#include "WQOWQFCrossections.h"

#include <cmath>

#include "WQOWQFRecordMemory.h"
#include "rvkAssert.h"

namespace {

// Turns beam cross sections between the records in memory and the ASCII or binary form of the
// block. ParseBlock runs first and notes where the data lies. It takes the section count from a
// binary header, or makes one record per %TYPE line in an ASCII block. ReadBlock later returns to
// that position and fills in parameters, eccentricities and offsets. The shape table serves the
// keyword lookup in both directions and the check of parameter lines. The setters and
// WriteBlockContent work on the same records, so a block built in memory is sized with
// SetNumCrossections before its sections are set.
struct ShapeRow
{
    int iType;
    const char16_t* szKeyword;
    int iNumValues;  // values on the parameter line; -1: not checked
};

// NONE has a row of its own, so the keyword "NONE" is accepted on reading, and its -1 turns the
// value check off. For the other shapes the number must match exactly: a BOX line with 5 words is
// refused because its row asks for 6.
const ShapeRow s_aShapes[] = {
    {0, u"IORH", 7},     {1, u"PIPE", 2}, {2, u"BOX", 6},           {3, u"CYLINDER", 5},
    {4, u"L", 6},        {5, u"CHANNEL", 6}, {6, u"BAR", 4},        {7, u"UNSYMMETRIC_I", 9},
    {8, u"CONE", 2},     {WQF_CROSSECTION_NONE, u"NONE", -1},
};

const ShapeRow* FindShape(int iType)
{
    // A linear search is enough for ten rows. The result points into the static table, so it stays
    // valid and must not be deleted.
    for (const ShapeRow& row : s_aShapes)
        if (row.iType == iType) return &row;
    // Callers have to expect null: GetTypeKeyword then answers NONE, and CheckParameterLine lets
    // the line pass.
    return nullptr;
}

// Texts for the assertion messages below. Both describe the range from 0 to size - 1 and differ
// just in wording.
const char* const szGetterIndex = "(iCSIndex >= 0) && (static_cast<size_t>(iCSIndex) < m_aCrossections.size())";
const char* const szSetterIndex = "(iCSIndex >= 0) && (iCSIndex < static_cast<WQint>(m_aCrossections.size()))";

// Binary bytes a section needs at least: the short record.
constexpr int MIN_SECTION_BYTES = 12;

}  // namespace

//==================================================================================================
// WQFCrossectionData
//==================================================================================================

int WQFCrossectionData::GetNumEccentricities() const
{
    // Searching from the back keeps a zero vector that lies before a used one. With (1,0,0), zero
    // and (0,0,2) the result is 3; with the first vector alone it is 1.
    for (int i = 2; i >= 0; --i)
        if (!aEccentricities[i].IsZero(true)) return i + 1;
    return 0;
}

bool WQFCrossectionData::HasOffsets() const
{
    // One offset that counts is enough. Where both are smaller than 1e-30 in magnitude, the writer
    // leaves the offsets out and the section reads back with 0.
    return std::fabs(fOffsetY) >= 1e-30f || std::fabs(fOffsetZ) >= 1e-30f;
}

//==================================================================================================
// WQFCrossections
//==================================================================================================

WQFCrossections::WQFCrossections(WQFParser* pParser, int iID) : WQFBlock(pParser, iID), m_iNumCrossections(0)
{
    // m_iNumCrossections holds what ParseBlock counted and is what GetNumItems returns. After the
    // parse of a binary block it is already set while the list of records still waits for
    // ReadBlock.
    m_blockType = WQF_BLOCK_CROSSECTIONS;
}

WQString WQFCrossections::GetTypeKeyword(int iType)
{
    // The type passes through the same code map that the binary writer uses, so a type is named
    // alike in both forms.
    const ShapeRow* pRow = FindShape(WQFCrossSectionTypeToCode(iType));
    return WQString(pRow ? pRow->szKeyword : u"NONE");
}

bool WQFCrossections::GetTypeFromKeyword(const WQString& sKeyword, int* piType)
{
    RVK_ASSERT(piType);
    WQString sUpper = sKeyword;
    // Blanks around the word and its case do not matter: " Box" finds BOX.
    sUpper.Trim();
    sUpper.MakeUpper();
    for (const ShapeRow& row : s_aShapes)
    {
        if (sUpper != WQString(row.szKeyword)) continue;
        *piType = row.iType;
        return true;
    }
    // *piType is left untouched here, so a value the caller put there beforehand survives an
    // unknown keyword.
    return false;
}

WQFCrossectionData* WQFCrossections::CheckedSection(int iCSIndex)
{
    // The pointer handed out stays valid while sections are added at the end of the deque.
    // Clearing or shortening the list ends it.
    RVK_ASSERT_MSG((iCSIndex >= 0) && (iCSIndex < static_cast<int>(m_aCrossections.size())), szSetterIndex);
    return &m_aCrossections[static_cast<size_t>(iCSIndex)];
}

const WQFCrossectionData* WQFCrossections::CheckedSection(int iCSIndex) const
{
    RVK_ASSERT_MSG((iCSIndex >= 0) && (static_cast<size_t>(iCSIndex) < m_aCrossections.size()), szGetterIndex);
    return &m_aCrossections[static_cast<size_t>(iCSIndex)];
}

void WQFCrossections::SetNumCrossections(int iNum)
{
    RVK_ASSERT(iNum >= 0);
    // Sections already present keep their values when the list grows. New ones start with type
    // NONE, no parameters, zero eccentricities and zero offsets.
    m_aCrossections.resize(static_cast<size_t>(iNum));
}

const WQFCrossectionData& WQFCrossections::GetCrossection(int iCSIndex) const
{
    return *CheckedSection(iCSIndex);
}

void WQFCrossections::SetType(int iType, int iCSIndex)
{
    RVK_ASSERT_MSG((iCSIndex >= 0) && (static_cast<size_t>(iCSIndex) < m_aCrossections.size()), szGetterIndex);
    // The type is stored as given, without a look at the shape table. One that has no row there is
    // written as NONE in an ASCII block.
    m_aCrossections[static_cast<size_t>(iCSIndex)].iType = iType;
}

void WQFCrossections::SetParameters(const WQFloatArray& afParameters, int iCSIndex)
{
    // The number of values is not compared with the shape here. That comparison is made by the
    // ASCII parse, where a PIPE, for example, must have 2.
    CheckedSection(iCSIndex)->afParameters = afParameters;
}

void WQFCrossections::SetEccentricities(const WQVector& v1, const WQVector& v2, const WQVector& v3, int iCSIndex)
{
    // The three slots are replaced together, so unused ones must be passed as zero vectors. Zero
    // vectors at the end are not counted by GetNumEccentricities.
    WQFCrossectionData* pSection = CheckedSection(iCSIndex);
    pSection->aEccentricities[0] = v1;
    pSection->aEccentricities[1] = v2;
    pSection->aEccentricities[2] = v3;
}

void WQFCrossections::SetOffsets(float fY, float fZ, int iCSIndex)
{
    WQFCrossectionData* pSection = CheckedSection(iCSIndex);
    pSection->fOffsetY = fY;
    pSection->fOffsetZ = fZ;
}

WQVector WQFCrossections::GetEccentricity(int iIndex, int iCSIndex) const
{
    const WQFCrossectionData* pSection = CheckedSection(iCSIndex);
    // The limit is the array size and not the number of vectors in use: asking for a slot that was
    // not filled gives the zero vector.
    RVK_ASSERT_MSG(iIndex >= 0 && iIndex <= 2, "iIndex >= 0 && iIndex <= 2");
    return pSection->aEccentricities[iIndex];
}

float WQFCrossections::GetOffsetY(int iCSIndex) const
{
    return CheckedSection(iCSIndex)->fOffsetY;
}

float WQFCrossections::GetOffsetZ(int iCSIndex) const
{
    return CheckedSection(iCSIndex)->fOffsetZ;
}

//--------------------------------------------------------------------------------------------------
// Reading

bool WQFCrossections::CheckParameterLine(const WQString& sLine)
{
    // This test comes before the verification switch because back() on an empty list is undefined.
    // A value line ahead of the first %TYPE therefore fails even when verification is skipped.
    if (m_iNumCrossections < 1) return WQF_BLOCK_REPORT(WQString(u"No %TYPE identifier in block"));
    if (m_pParser->GetSkipBlockVerification()) return true;
    const ShapeRow* pRow = FindShape(m_aCrossections.back().iType);
    // The line is judged by the shape of the latest %TYPE. A CHANNEL followed by 5 words fails,
    // with the required 6 named in the message.
    if (!pRow || pRow->iNumValues < 0 || sLine.GetNumWords() == pRow->iNumValues) return true;
    return WQF_BLOCK_REPORT(WQString(u"Error in ") + WQString(pRow->szKeyword) + WQString(u" cross section. \n") +
                            WQString::FromInt(pRow->iNumValues) +
                            WQString(u" values must be provided on the first line."));
}

bool WQFCrossections::ReadValueLine(WQString* psLine, const int* piCounts, int iNumCounts, const char16_t* szDirective)
{
    if (!m_pParser->ReadLine(psLine)) return false;
    // A line that is empty or starts a block or directive counts as having no values. Neither
    // count list used by ReadBlock contains 0, so such a line ends in the error below.
    const bool bEnds = psLine->IsEmpty() || LineStartsWith(*psLine, u'*') || LineStartsWith(*psLine, u'%');
    const int iNumWords = bEnds ? 0 : psLine->GetNumWords();
    for (int i = 0; i < iNumCounts; ++i)
        if (iNumWords == piCounts[i]) return true;
    // A keyword line found where values should be goes back to the parser before the error is
    // reported; an empty one does not.
    if (bEnds && !psLine->IsEmpty()) m_pParser->UnreadLine();
    return WQF_BLOCK_REPORT(WQString(u"Wrong number of values after ") + WQString(szDirective) + WQString(u"."));
}

bool WQFCrossections::ParseBlock()
{
    // This must happen before anything is read, since ReadBlock comes back to the stored position.
    if (!StoreDataPosition()) return false;
    m_iNumCrossections = 0;
    if (!m_pParser->IsAsciiFile())
    {
        int iCount = 0;
        // Just the count is taken here. The records are made in ReadBlock, after the data section
        // has been shown to be large enough for them.
        if (!ParseCountHeader(&iCount, "number of cross sections")) return false;
        m_iNumCrossections = iCount;
        m_bParsed = true;
        return true;
    }

    // The records are made during this pass, so a repeated parse has to start with an empty list
    // to agree with the counter reset above.
    m_aCrossections.clear();
    WQString sLine;
    for (;;)
    {
        if (!m_pParser->ReadLine(&sLine)) return false;
        if (EndsBlock(sLine)) break;
        if (!LineStartsWith(sLine, u'%'))
        {
            if (!CheckParameterLine(sLine)) return false;
            continue;
        }
        const WQString sWord = sLine.GetFirstWord();
        if (sWord == WQString(u"%TYPE"))
        {
            // The shape is the second word of the line, as in "%TYPE BOX". GetNextWord goes on
            // from the GetFirstWord call above, so the two must stay in this order.
            const WQString sShape = sLine.GetNextWord();
            int iType = WQF_CROSSECTION_NONE;
            if (!GetTypeFromKeyword(sShape, &iType))
                return WQF_BLOCK_REPORT(WQString(u"Unknown cross section type: '") + sShape + WQString(u"'"));
            // Counter and list grow together so that back() is the new section: the third %TYPE
            // makes the count 3 and fills index 2.
            ++m_iNumCrossections;
            m_aCrossections.resize(static_cast<size_t>(m_iNumCrossections));
            m_aCrossections.back().iType = iType;
        }
        else if (sWord == WQString(u"%ECCENTRICITIES") || sWord == WQString(u"%CENTER_YZ") ||
                 sWord == WQString(u"%OFFSETS_YZ"))
        {
            // The value line is swallowed here so that it does not reach CheckParameterLine. The 3
            // numbers of one eccentricity under a BOX would otherwise be held against its 6
            // parameters. ReadBlock checks these values through ReadValueLine.
            if (!m_pParser->ReadLine(&sLine)) return false;
            if (EndsBlock(sLine)) break;
        }
        else
            WQF_LOG_WARNING(m_logger, rvk::String("Unknown identifier found in cross section result block."));
    }
    m_bParsed = true;
    return true;
}

bool WQFCrossections::ReadBinarySection(WQFCrossectionData* pSection)
{
    WQFCrossectionHeader header;
    // The short record of 12 bytes ends before these two fields, so they must already say "none".
    header.iNumEccentricities = 0;
    header.iWithYZOffsets = 0;
    if (!m_pParser->ReadOneInt(&header.iHeaderSize) || !m_pParser->ReadOneInt(&header.iType) ||
        !m_pParser->ReadOneInt(&header.iNumParameters))
        return false;
    // A size of 12 is the short record, and from 20 on both extra fields are present. A size of 16
    // would hold the eccentricity count without the offset flag and is refused.
    if (header.iHeaderSize != 12 && (header.iHeaderSize < 20 || header.iHeaderSize >= WQF_MAX_HEADER_SIZE))
        return WQF_BLOCK_REPORT(WQString(u"Illegal header size found."));
    if (header.iHeaderSize > 12)
    {
        // Five integers make 20 bytes. Whatever a longer header adds is passed over: with a size
        // of 28, 8 bytes are skipped.
        if (!m_pParser->ReadOneInt(&header.iNumEccentricities) || !m_pParser->ReadOneInt(&header.iWithYZOffsets) ||
            !m_pParser->SkipBytes(header.iHeaderSize - 20))
            return false;
    }
    if (header.iNumEccentricities < 0 || header.iNumEccentricities > 3)
        return WQF_BLOCK_REPORT(WQString(u"Illegal number of eccentricities: ") +
                                WQString::FromInt(header.iNumEccentricities));
    if (header.iWithYZOffsets < 0 || header.iWithYZOffsets > 1)
        return WQF_BLOCK_REPORT(WQString(u"Illegal offset flag: ") + WQString::FromInt(header.iWithYZOffsets));
    // Both checks stand before the allocation, so a count that the data cannot back does not claim
    // memory. 1000 parameters need 4000 bytes, and 4LL keeps the product from overflowing.
    if (!CheckCount(header.iNumParameters, "number of parameters") ||
        !CheckDataBlockHolds(4LL * header.iNumParameters))
        return false;

    // Codes outside the table read as NONE, as the code map has it.
    pSection->iType = WQFCrossSectionTypeFromCode(header.iType);
    // The allocation below is left out for zero parameters, so values from an earlier read have to
    // go first.
    pSection->afParameters.Free();
    bool bOK = true;
    if (header.iNumParameters > 0)
    {
        pSection->afParameters.Allocate(header.iNumParameters, -1, true);
        bOK = m_pParser->ReadFloats(pSection->afParameters.GetPtr(), header.iNumParameters);
    }
    // If the count is above zero, three vectors follow whatever the count is: with a count of 1
    // the reader still takes all three, as the writer stores them.
    for (WQVector& v : pSection->aEccentricities) v.Set(0.0, 0.0, 0.0);
    if (header.iNumEccentricities > 0)
        for (WQVector& v : pSection->aEccentricities) bOK = bOK && m_pParser->ReadOneVector(&v);
    pSection->fOffsetY = 0.0f;
    pSection->fOffsetZ = 0.0f;
    if (header.iWithYZOffsets == 1)
        bOK = bOK && m_pParser->ReadOneFloat(&pSection->fOffsetY) && m_pParser->ReadOneFloat(&pSection->fOffsetZ);
    // Reads from the loaded data section report nothing of their own.
    if (!bOK) return WQF_BLOCK_REPORT(WQString(u"Error reading cross section data."));
    return true;
}

bool WQFCrossections::ReadBlock()
{
    // FreeData merely clears this flag, so the next call loads the data again into the existing
    // records.
    if (m_bRead) return true;
    if (!SeekToDataPosition()) return false;

    if (!m_pParser->IsAsciiFile())
    {
        if (!SkipHeader()) return false;
        if (m_iNumCrossections == 0)
        {
            m_aCrossections.clear();
            m_bRead = true;
            return true;
        }
        if (!StartDataBlock()) return false;
        // The sections as made; their parameters are added as they are read.
        long long llMemory = static_cast<long long>(m_iNumCrossections) * static_cast<long long>(sizeof(WQFCrossectionData));
        // The sections are made after both tests: 1000 sections need at least 12000 bytes of data,
        // and their records must fit the memory limit.
        bool bOK = CheckDataBlockHolds(static_cast<long long>(m_iNumCrossections) * MIN_SECTION_BYTES) && CheckRecordMemory(llMemory);
        if (bOK) m_aCrossections.resize(static_cast<size_t>(m_iNumCrossections));
        for (size_t i = 0; bOK && i < m_aCrossections.size(); ++i)
        {
            bOK = ReadBinarySection(&m_aCrossections[i]);
            llMemory += WQFArrayHeap<float>(m_aCrossections[i].afParameters.GetNumAllocated());
            // llMemory is a running total. It is tested at intervals and once more at the last
            // section, so a list shorter than one interval is tested too.
            if (bOK && ((i + 1) % WQF_RECORD_CHARGE_INTERVAL == 0 || i + 1 == m_aCrossections.size())) bOK = CheckRecordMemory(llMemory);
        }
        // The data block is closed before the result is looked at, so a failed section does not
        // leave it open.
        if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
        if (!bOK) return false;
        m_bRead = true;
        return true;
    }

    // One, two or three whole vectors of three components.
    static const int aiEccentricityCounts[] = {3, 6, 9};
    static const int aiOffsetCounts[] = {2};
    // -1 means that no %TYPE has been met yet. From then on the index follows the order in which
    // ParseBlock made the records.
    int iSection = -1;
    WQString sLine;
    for (;;)
    {
        if (!m_pParser->ReadLine(&sLine)) return false;
        if (EndsBlock(sLine)) break;
        const WQString sWord = sLine.GetFirstWord();
        const bool bDirective = LineStartsWith(sLine, u'%');
        if (sWord == WQString(u"%TYPE"))
        {
            if (++iSection >= static_cast<int>(m_aCrossections.size()))
                return WQF_BLOCK_REPORT(WQString(u"The block differs from its first reading."));
            // Parameters are appended further down, so a second read after FreeData would
            // otherwise give a PIPE 4 values instead of 2.
            m_aCrossections[static_cast<size_t>(iSection)].afParameters.Free();
            continue;
        }
        // Unknown directives are passed over here as in the parse, which has already logged a
        // warning for them.
        if (bDirective && sWord != WQString(u"%ECCENTRICITIES") && sWord != WQString(u"%CENTER_YZ") &&
            sWord != WQString(u"%OFFSETS_YZ"))
            continue;
        if (iSection < 0) return WQF_BLOCK_REPORT(WQString(u"No %TYPE identifier in block"));
        WQFCrossectionData& section = m_aCrossections[static_cast<size_t>(iSection)];
        if (sWord == WQString(u"%ECCENTRICITIES"))
        {
            if (!ReadValueLine(&sLine, aiEccentricityCounts, 3, u"%ECCENTRICITIES")) return false;
            float af[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
            WQString sWordValue = sLine.GetFirstWord();
            for (int k = 0; k < 9 && !sWordValue.IsEmpty(); ++k, sWordValue = sLine.GetNextWord())
                af[k] = sWordValue.AsFloat(0.0f);
            // Values missing from the line stay zero. With 6 numbers the second vector takes af[3]
            // to af[5], and the third is set to zero.
            for (int k = 0; k < 3; ++k) section.aEccentricities[k].Set(af[3 * k], af[3 * k + 1], af[3 * k + 2]);
        }
        else if (bDirective)
        {
            // This branch serves %OFFSETS_YZ as well as %CENTER_YZ; the message names the latter
            // for both.
            if (!ReadValueLine(&sLine, aiOffsetCounts, 1, u"%CENTER_YZ")) return false;
            section.fOffsetY = sLine.GetFirstWord().AsFloat(0.0f);
            section.fOffsetZ = sLine.GetNextWord().AsFloat(0.0f);
        }
        else
        {
            for (WQString sValue = sLine.GetFirstWord(); !sValue.IsEmpty(); sValue = sLine.GetNextWord())
            {
                // Values from several lines join one list, so the limit is tested before each
                // append and not per line.
                if (section.afParameters.GetNumItems() >= WQF_MAX_LIST_VALUES)
                    return WQF_BLOCK_REPORT(WQString(u"Too many cross section parameters."));
                section.afParameters.Append(sValue.AsFloat(0.0f));
            }
        }
    }
    m_bRead = true;
    return true;
}

//--------------------------------------------------------------------------------------------------
// Writing

bool WQFCrossections::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    if (!WriteBlockHeader()) return WQF_BLOCK_REPORT(WQString(u"Error writing the header"));

    if (m_pParser->IsAsciiFile())
    {
        for (const WQFCrossectionData& section : m_aCrossections)
        {
            // The type line has to lead, because the reader attaches the following lines to the
            // latest %TYPE.
            m_pParser->WriteLine(WQString(u"%TYPE ") + GetTypeKeyword(section.iType));
            const int iNumParameters = section.afParameters.GetNumItems();
            if (iNumParameters > 0)
            {
                // The parameters go on one line, since the parse compares the word count of a line
                // with the full number for the shape.
                WQFText sLine;
                for (int k = 0; k < iNumParameters; ++k)
                    sLine.AppendFloat(section.afParameters[k], " ", true);
                m_pParser->WriteLine(sLine.Get());
            }
            // Vectors up to the last non-zero one share a line, which gives the 3, 6 or 9 values
            // that ReadValueLine accepts.
            const int iNumEccentricities = section.GetNumEccentricities();
            if (iNumEccentricities > 0)
            {
                m_pParser->WriteLine(WQString(u"%ECCENTRICITIES"));
                WQFText sLine;
                for (int k = 0; k < iNumEccentricities; ++k)
                {
                    const WQVector& v = section.aEccentricities[k];
                    if (k > 0) sLine += WQString(u" ");
                    sLine.AppendVector(v.x, v.y, v.z);
                }
                m_pParser->WriteLine(sLine.Get());
            }
            if (section.HasOffsets())
            {
                m_pParser->WriteLine(WQString(u"%CENTER_YZ"));
                m_pParser->WriteLine(WQFText().AppendFloat(section.fOffsetY, " ").AppendFloat(section.fOffsetZ).Get());
            }
        }
        return WriteBlockEnd();
    }

    // The size has to be known before the data block starts. A BOX with 6 parameters, one
    // eccentricity and no offset takes 20 + 24 + 36 = 80 bytes. The sum is 64 bits wide so that
    // exceeding the int range can be noticed.
    long long llDataSize = 0;
    for (const WQFCrossectionData& section : m_aCrossections)
        llDataSize += 20 + 4LL * section.afParameters.GetNumItems() + (section.HasEccentricities() ? 36 : 0) +
                      (section.HasOffsets() ? 8 : 0);
    if (llDataSize > 0x7FFFFFFF) return WQF_BLOCK_REPORT(WQString(u"Too many cross sections for one block"));
    WQFCrossectionsBlockHeader header;
    header.iNumCrossections = static_cast<int>(m_aCrossections.size());
    m_pParser->StartWriteDataBlock(static_cast<int>(llDataSize));
    for (const WQFCrossectionData& section : m_aCrossections)
    {
        WQFCrossectionHeader record;
        record.iType = WQFCrossSectionTypeToCode(section.iType);
        record.iNumParameters = section.afParameters.GetNumItems();
        record.iNumEccentricities = section.GetNumEccentricities();
        record.iWithYZOffsets = section.HasOffsets() ? 1 : 0;
        // The record goes out as it lies in memory, so it has to be the 20 bytes counted above, in
        // the field order that ReadBinarySection expects.
        m_pParser->Write(reinterpret_cast<const unsigned char*>(&record), sizeof(record));
        m_pParser->WriteFloats(section.afParameters.GetPtr(), record.iNumParameters);
        // Three vectors are written even for a count of 1, which matches the 36 bytes in the size
        // and what the reader takes.
        if (record.iNumEccentricities > 0) m_pParser->WriteVectors(section.aEccentricities, 3);
        if (record.iWithYZOffsets)
        {
            m_pParser->Write(section.fOffsetY);
            m_pParser->Write(section.fOffsetZ);
        }
    }
    return WriteRecordDataAndEnd(&header, sizeof(header));
}
