// *INDEXEDFACESET block of the legacy result file.
#include "WQOWQFIndexedFaceSetBlock.h"

#include <algorithm>
#include <climits>

#include "WQOIFSGeometry.h"
#include "WQOWQFNodeBlock.h"
#include "rvkAssert.h"

// Reads, holds and writes surface polygons that share one flat list of node references. ParseBlock
// takes settings and counts, ReadBlock later returns to the stored position and fills the arrays,
// and WriteBlockContent writes them after checking that they can be read back. Polygon p runs from
// its entry in m_aiPolygonStarts to the next polygon's start, the last one to the end of
// m_aiConnects. In memory, references are node IDs or zero-based positions; in the file, positions
// count from one and a polygon's last reference is negated. Blocks can also be built with
// AllocatePolygons followed by AddPolygon, or with SetData.
WQFIndexedFaceSetBlock::WQFIndexedFaceSetBlock(WQFParser* pParser, int iID)
    : WQFBlock(pParser, iID),
      m_sName(u""),
      m_sDescription(u""),
      m_iPartID(-1),
      m_iNodeBlockID(0),
      m_pColor(nullptr),
      m_bWithID(false),
      m_iNumPolygons(0),
      m_iNumConnects(0),
      m_iNodeMapping(0)
{
    m_blockType = WQF_BLOCK_INDEXEDFACESET;
}

// The block owns its color; the pointer stays null until SetColor is called, and deleting null
// does nothing.
WQFIndexedFaceSetBlock::~WQFIndexedFaceSetBlock()
{
    delete m_pColor;
}

WQString WQFIndexedFaceSetBlock::GetDescription()
{
    // The name is joined, not formatted: one read from an ASCII file may outgrow the formatter.
    return WQFBlock::GetDescription() + WQString(u"\nName: ") + m_sName + WQString::Format("\nPart ID: %d", m_iPartID);
}

// The color object is created on first use and overwritten afterwards. A null m_pColor means that
// no color was set, and the ASCII writer then leaves out %COLORS.
void WQFIndexedFaceSetBlock::SetColor(const WQFloatColor& color)
{
    if (!m_pColor) m_pColor = new WQFloatColor;
    *m_pColor = color;
}

// The binary parse stores its single text as the description and leaves m_sName alone, so the
// description stands in when there is no name.
WQString WQFIndexedFaceSetBlock::GetName() const
{
    return m_sName.IsEmpty() ? m_sDescription : m_sName;
}

// First pass: stores the position ReadBlock will return to, then gathers the settings and the
// exact counts by which ReadBlock sizes its arrays. The binary form announces the counts in its
// header; for the ASCII form they are found by walking over all polygon lines.
bool WQFIndexedFaceSetBlock::ParseBlock()
{
    // 255 leaves the meaning of the references open, so that ReferencesAreIDs asks the node block.
    // An ASCII block without a %MAP_ directive keeps this value, whereas a block built in memory
    // starts with 0, positions.
    m_iNodeMapping = 255;
    if (!StoreDataPosition()) return false;

    if (!m_pParser->IsAsciiFile())
    {
        WQFIndexedFaceSetBlockHeader header;
        m_pParser->ResetByteCounter();
        if (!m_pParser->ReadOneInt(&header.iHeaderSize) || !m_pParser->ReadOneInt(&header.iDataSize)) return false;
        // 116 bytes cover the fields up to the connect count: two sizes (8), node block ID (4),
        // text (80), color (12), ID flag and two counts (12).
        if (!ValidateHeaderSize(header.iHeaderSize, 116)) return false;
        WQString sText;
        if (!m_pParser->ReadOneInt(&header.iNodeBlockID) || !m_pParser->ReadC80AsString(&sText) ||
            !m_pParser->ReadFloats(header.afColor, 3) || !m_pParser->ReadOneInt(&header.iWithIDs) ||
            !m_pParser->ReadOneInt(&header.iNumPolygons) || !m_pParser->ReadOneInt(&header.iNumConnects))
            return false;
        // Part ID and node mapping are optional trailing fields, read only as far as the header
        // reaches. With a header of 120 bytes the counter stands at 116, so the part ID is read;
        // it then stands at 120 and the mapping is not read.
        const int iKnown = std::min(header.iHeaderSize, 124);
        if (m_pParser->GetByteCounter() < iKnown && !m_pParser->ReadOneInt(&header.iPartID)) return false;
        if (m_pParser->GetByteCounter() < iKnown && !m_pParser->ReadOneInt(&header.iNodeMapping)) return false;
        if (!m_pParser->SkipBytes(header.iHeaderSize - 124)) return false;
        if (!CheckCount(header.iNumPolygons, "number of polygons") ||
            !CheckCount(header.iNumConnects, "number of polygon node references") ||
            !CheckDataSectionInFile(header.iDataSize))
            return false;
        // Every reference and every polygon ID takes four bytes: two triangles with IDs need 4 * 6
        // + 4 * 2 = 32. A compressed section may be shorter than its unpacked content, so this
        // comparison is left out there, and ReadBlock checks the opened data block instead.
        if (!m_pParser->IsCompressed() &&
            4LL * header.iNumConnects + (header.iWithIDs == 1 ? 4LL * header.iNumPolygons : 0) > header.iDataSize)
            return WQF_BLOCK_REPORT(WQString(u"The data section is smaller than the items its header announces."));
        if (!CountsFit(header.iNumPolygons, header.iNumConnects, header.iWithIDs == 1)) return false;
        // The members take over the header's values only after all count checks have passed,
        // because ReadBlock allocates by these counts.
        m_iNodeBlockID = header.iNodeBlockID;
        m_sDescription = sText;
        m_iPartID = header.iPartID;
        m_iNodeMapping = header.iNodeMapping;
        // A negative red component means that the header carries no color.
        if (header.afColor[0] >= 0.0f) SetColor(WQFloatColor(header.afColor[0], header.afColor[1], header.afColor[2]));
        // Only the value 1 announces IDs; any other value is read as a block without them.
        m_bWithID = header.iWithIDs == 1;
        m_iNumPolygons = header.iNumPolygons;
        m_iNumConnects = header.iNumConnects;
        if (!SkipDataSection(header.iDataSize)) return false;
    }
    else
    {
        WQString sLine;
        if (!m_pParser->ReadLine(&sLine)) return false;
        // Directives come before the polygons. The loop stops at the first line that is no
        // directive and leaves it in sLine, so the counting loop below has to start with that line
        // instead of reading a new one.
        for (;;)
        {
            if (sLine.IsEmpty() || LineStartsWith(sLine, u'*') || !LineStartsWith(sLine, u'%')) break;
            const WQString sWord = sLine.GetFirstWord();
            if (sWord == WQString(u"%NO_ID"))
                m_bWithID = false;
            else if (sWord == WQString(u"%WITH_ID"))
                m_bWithID = true;
            else if (sWord == WQString(u"%NAME"))
                m_sName = GetQuotedText(sLine);
            else if (sWord == WQString(u"%DESCRIPTION"))
                m_sDescription = GetQuotedText(sLine);
            else if (sWord == WQString(u"%NODES"))
            {
                if (sLine.FindChar(u'#') < 0)
                    return WQF_BLOCK_REPORT(WQString(u"No node block ID specified in %NODES. Missing #ID."));
                m_iNodeBlockID = GetReferencedID(sLine);
            }
            else if (sWord == WQString(u"%COLORS"))
            {
                // GetNextWord carries on behind the word that GetFirstWord returned above, so the
                // three calls must stay in the order red, green, blue.
                const float r = sLine.GetNextWord().AsFloat(0.0f);
                const float g = sLine.GetNextWord().AsFloat(0.0f);
                const float b = sLine.GetNextWord().AsFloat(0.0f);
                SetColor(WQFloatColor(r, g, b));
            }
            else if (sWord == WQString(u"%PART_ID"))
                m_iPartID = sLine.GetRemainder().AsInt(0);
            else if (sWord == WQString(u"%MAP_NODE_IDS"))
                m_iNodeMapping = 1;
            else if (sWord == WQString(u"%MAP_NODE_INDICES"))
                m_iNodeMapping = 0;
            else
                return WQF_BLOCK_REPORT(WQString(u"Illegal token found"));
            if (!m_pParser->ReadLine(&sLine)) return false;
        }
        // A block without polygons ends at the next block as at the end of the input: the writer
        // writes an empty face set so.
        m_iNumPolygons = 0;
        m_iNumConnects = 0;
        for (;;)
        {
            if (EndsBlock(sLine)) break;
            if (LineStartsWith(sLine, u'%'))
                return WQF_BLOCK_REPORT(WQString(u"A directive (%XX) was found in the data section."));
            // With %WITH_ID the first word of a line is the polygon's ID, not a reference: "7 1 2
            // -3" has four words and counts as three references. This is why %WITH_ID must be
            // known before the first polygon line.
            const int iNumReferences = sLine.GetNumWords() - (m_bWithID ? 1 : 0);
            // A binary file cannot hold a polygon without references: neither form reads one.
            if (iNumReferences < 1)
                return WQF_BLOCK_REPORT(WQString(u"Polygon ") + WQString::FromInt(m_iNumPolygons) +
                                        WQString(u" has no node references."));
            m_iNumConnects += iNumReferences;
            ++m_iNumPolygons;
            if (!m_pParser->ReadLine(&sLine)) return false;
        }
    }
    if (m_iNodeBlockID < 0)
        return WQF_BLOCK_REPORT(WQString(u"No valid node block is referenced in the header of *INDEXEDFACESET."));
    m_bParsed = true;
    return true;
}

// Checks only how the two counts relate and their sum; their individual ranges are checked by
// CheckCount before this call.
bool WQFIndexedFaceSetBlock::CountsFit(int iNumPolygons, int iNumConnects, bool bWithIDs)
{
    // Every polygon holds at least one reference.
    if (iNumPolygons > iNumConnects)
        return WQF_BLOCK_REPORT(WQString(u"More polygons than polygon node references in the header."));
    // The cast makes the sum 64-bit, so two large counts cannot overflow before they are compared.
    // Two triangles with IDs count as 6 + 2 = 8 values.
    if (iNumConnects + (bWithIDs ? static_cast<long long>(iNumPolygons) : 0) > WQF_MAX_BLOCK_VALUES)
        return WQF_BLOCK_REPORT(WQString(u"Too many values in block (at most ") + WQString::FromInt(WQF_MAX_BLOCK_VALUES) +
                                WQString(u")."));
    return true;
}

// Mapping 1 means IDs and 255 takes the answer from the node block; any other value means
// positions. With 255 and no such node block the answer is positions. Reading and writing both ask
// here, and setting another mapping does not convert the stored numbers, so a change between the
// two gives the same numbers another meaning.
bool WQFIndexedFaceSetBlock::ReferencesAreIDs()
{
    if (m_iNodeMapping == 1) return true;
    if (m_iNodeMapping != 255) return false;
    // The node block need not have been read for this: HasIDs answers from the parsed flag until
    // then.
    WQFNodeBlock* pNodes = static_cast<WQFNodeBlock*>(m_pParser->GetBlock(WQF_BLOCK_NODES, m_iNodeBlockID));
    return pNodes && pNodes->HasIDs();
}

// Second pass: returns to the position stored by ParseBlock and fills the arrays, turning the
// file's form into the one kept in memory. The binary values 1 2 -3 3 2 -4 become the starts 0 and
// 3 and the references 1 2 3 3 2 4; if they are positions, the last step makes them 0 1 2 2 1 3. A
// second call returns at once until FreeData clears m_bRead.
bool WQFIndexedFaceSetBlock::ReadBlock()
{
    if (m_bRead) return true;
    if (!SeekToDataPosition()) return false;
    const WQString sDiffers(u"The face set differs from its first reading.");

    if (!m_pParser->IsAsciiFile())
    {
        if (!SkipHeader()) return false;
        if (!StartDataBlock()) return false;
        // From here on failures are kept in bOK instead of returning, so that the opened data
        // block is finished on every path below.
        bool bOK = CheckDataBlockHolds(4LL * m_iNumConnects + (m_bWithID ? 4LL * m_iNumPolygons : 0));
        if (bOK)
        {
            // Allocation comes after the size check, so the announced counts have been compared
            // with the data block before memory is reserved for them.
            if (m_iNumConnects > 0) m_aiConnects.Allocate(m_iNumConnects, -1, false);
            if (m_iNumPolygons > 0) m_aiPolygonStarts.Allocate(m_iNumPolygons, -1, false);
            if (m_bWithID && m_iNumPolygons > 0) m_aiPolygonIDs.Allocate(m_iNumPolygons, -1, false);
        }
        for (int p = 0; bOK && p < m_iNumPolygons; ++p)
        {
            if (m_bWithID)
            {
                int iID = 0;
                if (!(bOK = m_pParser->ReadOneInt(&iID))) break;
                m_aiPolygonIDs.Add(iID);
            }
            // The start is the number of references stored so far, so it has to be recorded before
            // the first reference of this polygon is added.
            m_aiPolygonStarts.Add(m_aiConnects.GetNumItems());
            // The breaks in this loop leave only the current polygon; after a failure the outer
            // loop ends because it tests bOK.
            for (;;)
            {
                int iValue = 0;
                // A polygon's length is not stored, only its end is marked, so without this check
                // a polygon lacking its mark would read on past the end of the section.
                if (m_pParser->GetDataBlockRemaining() < 4)
                {
                    bOK = WQF_BLOCK_REPORT(WQString(u"Polygon ") + WQString::FromInt(p) +
                                           WQString(u" has no end marker (a negative node reference) in the data section."));
                    break;
                }
                if (!(bOK = m_pParser->ReadOneInt(&iValue))) break;
                // Never more references than the header announced.
                if (m_aiConnects.GetNumItems() >= m_iNumConnects)
                {
                    bOK = WQF_BLOCK_REPORT(WQString(u"More polygon node references than the header announces."));
                    break;
                }
                // The sign marks a polygon's last reference: the one int without a negation is none.
                if (iValue == INT_MIN)
                {
                    bOK = WQF_BLOCK_REPORT(WQString(u"Illegal polygon node reference: ") + WQString::FromInt(iValue));
                    break;
                }
                // Zero is not negative and therefore never ends a polygon. That is why
                // CheckPolygonsWritable refuses a last reference of 0 for binary files.
                if (iValue < 0)
                {
                    m_aiConnects.Add(-iValue);
                    break;
                }
                m_aiConnects.Add(iValue);
            }
        }
        if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
        if (!bOK) return false;
    }
    else
    {
        if (m_iNumConnects > 0) m_aiConnects.Allocate(m_iNumConnects, -1, false);
        if (m_iNumPolygons > 0) m_aiPolygonStarts.Allocate(m_iNumPolygons, -1, false);
        if (m_bWithID && m_iNumPolygons > 0) m_aiPolygonIDs.Allocate(m_iNumPolygons, -1, false);
        WQString sLine;
        for (;;)
        {
            if (!m_pParser->ReadLine(&sLine)) return false;
            if (EndsBlock(sLine)) break;
            // The stored position lies before the directives, so they pass by again here.
            // ParseBlock has already evaluated them and has refused any that stand among the
            // polygons.
            if (LineStartsWith(sLine, u'%')) continue;
            // The arrays were allocated for the counts of the first pass, so a line or reference
            // beyond them is refused before it is added.
            if (m_aiPolygonStarts.GetNumItems() >= m_iNumPolygons) return WQF_BLOCK_REPORT(sDiffers);
            m_aiPolygonStarts.Add(m_aiConnects.GetNumItems());
            bool bFirst = true;
            bool bAny = false;
            for (WQString sWord = sLine.GetFirstWord(); !sWord.IsEmpty(); sWord = sLine.GetNextWord())
            {
                if (bFirst && m_bWithID)
                {
                    m_aiPolygonIDs.Add(sWord.AsInt(0));
                    bFirst = false;
                    continue;
                }
                bFirst = false;
                if (m_aiConnects.GetNumItems() >= m_iNumConnects) return WQF_BLOCK_REPORT(sDiffers);
                const int iValue = sWord.AsInt(0);
                if (iValue == INT_MIN)
                    return WQF_BLOCK_REPORT(WQString(u"Illegal polygon node reference: ") + WQString::FromInt(iValue));
                m_aiConnects.Add(iValue);
                bAny = true;
            }
            if (bAny)
            {
                // The file marks the last reference of a polygon by its sign.
                int& iLast = m_aiConnects[m_aiConnects.GetNumItems() - 1];
                // The line "1 2 -3" is stored as 1 2 3. A line "1 2 3" without the mark ends up as
                // 1 2 -3, and for positions the conversion below then reports it, as -3 becomes
                // -4.
                iLast = -iLast;
            }
        }
        // More items than counted were refused in the loop; these comparisons catch a second
        // reading that yields fewer.
        if (m_aiPolygonStarts.GetNumItems() != m_iNumPolygons)
            return WQF_BLOCK_REPORT(WQString(u"Internal error. Wrong number of polygons."));
        if (m_aiConnects.GetNumItems() != m_iNumConnects)
            return WQF_BLOCK_REPORT(WQString(u"Internal error. Wrong number of connectivities."));
    }

    if (!m_pParser->GetBlock(WQF_BLOCK_NODES, m_iNodeBlockID))
        return WQF_BLOCK_REPORT(WQString(u"IFS block #") + WQString::FromInt(m_iID) + WQString(u" refers to node block #") +
                                WQString::FromInt(m_iNodeBlockID) + WQString(u". The node block is not found."));
    // Positions go from one-based to zero-based: 1 becomes 0, while 0 would become -1 and is
    // reported. IDs stay as the file gives them.
    if (!ReferencesAreIDs())
    {
        int* p = m_aiConnects.GetPtr();
        for (int i = 0; i < m_aiConnects.GetNumItems(); ++i)
        {
            if (--p[i] < 0)
            {
                WQF_BLOCK_LOG_ERROR(rvk::String("Inconsistent data. Illegal one based indices"));
                return false;
            }
        }
    }
    // Set only after the conversion, so that the early return above never hands out references
    // that are still one-based.
    m_bRead = true;
    return true;
}

// Counts are taken from the arrays, not from the parsed members, so this serves blocks built in
// memory too; a parsed block must have been read first, or it would be written as empty.
bool WQFIndexedFaceSetBlock::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    // A binary file has one text field: a block read from one keeps its text as the description.
    const WQString sName = m_pParser->IsAsciiFile() ? m_sName : GetName();
    if (!CheckNameField(sName, u"%NAME") || !CheckNameField(m_sDescription, u"%DESCRIPTION", WQString(), false))
        return false;
    // IDs are written when the ID array holds any, whatever m_bWithID says, and then there must be
    // exactly one for each polygon.
    const int iNumPolygons = m_aiPolygonStarts.GetNumItems();
    const int iNumConnects = m_aiConnects.GetNumItems();
    const bool bWithIDs = m_aiPolygonIDs.GetNumItems() > 0;
    if (bWithIDs && m_aiPolygonIDs.GetNumItems() != iNumPolygons)
        return WQF_BLOCK_REPORT(WQString(u"Num IDs differs from num. polygons"));
    // Node IDs are written as they are; only positions are written one-based.
    const bool bIDs = ReferencesAreIDs();
    const int iOffset = bIDs ? 0 : 1;
    // A polygon ends where the next one starts. With starts 0 and 3 and seven references, polygon
    // 0 covers entries 0 to 2 and polygon 1 entries 3 to 6.
    auto polygonEnd = [&](int p) { return p + 1 < iNumPolygons ? m_aiPolygonStarts[p + 1] : iNumConnects; };
    // This comes before the block header is written, so a refused face set leaves no half-written
    // block behind.
    if (!CheckPolygonsWritable(iOffset)) return false;
    if (!WriteBlockHeader()) return WQF_BLOCK_REPORT(WQString(u"Error writing the header"));

    if (!m_pParser->IsAsciiFile())
    {
        WQFIndexedFaceSetBlockHeader header;
        header.iNodeBlockID = m_iNodeBlockID;
        header.szName.Set(sName);
        header.iWithIDs = bWithIDs ? 1 : 0;
        header.iNumPolygons = iNumPolygons;
        header.iNumConnects = iNumConnects;
        header.iPartID = m_iPartID;
        header.iNodeMapping = m_iNodeMapping;
        const long long llExpected = 4LL * iNumConnects + (bWithIDs ? 4LL * iNumPolygons : 0);
        // The size is passed on as an int, which limits a block to 536870911 values of four bytes,
        // references and IDs together.
        if (llExpected > 0x7FFFFFFF) return WQF_BLOCK_REPORT(WQString(u"Too many polygons for one block"));
        m_pParser->StartWriteDataBlock(static_cast<int>(llExpected));
        for (int p = 0; p < iNumPolygons; ++p)
        {
            // ReadBlock expects the ID directly before the references of its polygon, so this
            // order must match it.
            if (bWithIDs) m_pParser->Write(m_aiPolygonIDs[p]);
            const int iEnd = polygonEnd(p);
            for (int i = m_aiPolygonStarts[p]; i < iEnd; ++i)
            {
                const int iValue = m_aiConnects[i] + iOffset;
                // Only the last reference is negated. The zero-based triangle 0 1 2 is written as
                // 1 2 -3.
                m_pParser->Write(i == iEnd - 1 ? -iValue : iValue);
            }
        }
        return WriteRecordDataAndEnd(&header, sizeof(header));
    }

    bool bOK = true;
    // All directives must precede the polygon lines, since ParseBlock refuses a directive among
    // them. Line failures collect in bOK, which is tested once at the end.
    WriteLineChecked(WQString::Format("%%NODES #%d", m_iNodeBlockID), &bOK);
    WriteLineChecked(WQString(u"%NAME \"") + m_sName + WQString(u"\""), &bOK);
    if (!m_sDescription.IsBlank())
        WriteLineChecked(WQString(u"%DESCRIPTION \"") + m_sDescription + WQString(u"\""), &bOK);
    if (m_pColor)
        WriteLineChecked(WQString::Format("%%COLORS %g %g %g", m_pColor->r, m_pColor->g, m_pColor->b), &bOK);
    WriteLineChecked(WQString(bWithIDs ? u"%WITH_ID" : u"%NO_ID"), &bOK);
    // The mapping is written as resolved, so a block that was read with 255 gets an explicit
    // directive and no longer depends on its node block when read again.
    WriteLineChecked(WQString(bIDs ? u"%MAP_NODE_IDS" : u"%MAP_NODE_INDICES"), &bOK);
    // A negative part ID, such as the initial -1, means none and gets no line.
    if (m_iPartID >= 0) WriteLineChecked(WQString::Format("%%PART_ID %d", m_iPartID), &bOK);
    for (int p = 0; p < iNumPolygons && bOK; ++p)
    {
        WQFText sLine;
        if (bWithIDs) sLine += WQString::Format("%d ", m_aiPolygonIDs[p]);
        const int iEnd = polygonEnd(p);
        for (int i = m_aiPolygonStarts[p]; i < iEnd; ++i)
        {
            const int iValue = m_aiConnects[i] + iOffset;
            sLine += WQString::Format("%d ", i == iEnd - 1 ? -iValue : iValue);
        }
        WriteLineChecked(sLine.Get(), &bOK);
    }
    if (!bOK) return false;
    return WriteBlockEnd();
}

// Works on the values as they will stand in the file, with iOffset added. Requiring the first
// start to be 0 and every end to lie between its start and the number of references also ensures
// that each reference belongs to exactly one polygon.
bool WQFIndexedFaceSetBlock::CheckPolygonsWritable(int iOffset)
{
    const int iNumPolygons = m_aiPolygonStarts.GetNumItems();
    const int iNumConnects = m_aiConnects.GetNumItems();
    const bool bBinary = !m_pParser->IsAsciiFile();
    const WQString sPolygon(u"Polygon ");
    if (iNumPolygons == 0 && iNumConnects > 0)
        return WQF_BLOCK_REPORT(WQString(u"The face set holds node references but no polygons."));
    // References before the first start would belong to no polygon and would be dropped, although
    // the header counts them.
    if (iNumPolygons > 0 && m_aiPolygonStarts[0] != 0)
        return WQF_BLOCK_REPORT(WQString(u"The first polygon does not start at the first node reference."));
    for (int p = 0; p < iNumPolygons; ++p)
    {
        const int iStart = m_aiPolygonStarts[p];
        const int iEnd = p + 1 < iNumPolygons ? m_aiPolygonStarts[p + 1] : iNumConnects;
        if (iEnd > iNumConnects || iEnd < iStart)
            return WQF_BLOCK_REPORT(sPolygon + WQString::FromInt(p) + WQString(u" has a start outside the node references."));
        // Neither form reads a polygon without references.
        if (iEnd == iStart) return WQF_BLOCK_REPORT(sPolygon + WQString::FromInt(p) + WQString(u" has no node references."));
        for (int i = iStart; i < iEnd; ++i)
        {
            // 64-bit arithmetic keeps INT_MAX + 1 from overflowing. INT_MIN is refused below
            // because the last reference is negated and INT_MIN has no positive counterpart.
            const long long llValue = static_cast<long long>(m_aiConnects[i]) + iOffset;
            const WQString sWhich = sPolygon + WQString::FromInt(p) + WQString(u": node reference ") +
                                    WQString(std::to_string(llValue).c_str());
            // Positions are written one-based, and the reader takes nothing below 1.
            if (iOffset > 0 && llValue < 1)
                return WQF_BLOCK_REPORT(sWhich + WQString(u" is no one-based node position."));
            if (llValue > INT_MAX || llValue <= INT_MIN)
                return WQF_BLOCK_REPORT(sWhich + WQString(u" cannot be written as a signed 32-bit value."));
            // The ASCII reader finds a polygon's end by the line, not by the sign, so the two
            // rules below matter only for binary files.
            if (!bBinary) continue;
            // A binary polygon ends at its first negative value: its last reference is negated.
            if (i + 1 < iEnd && llValue < 0)
                return WQF_BLOCK_REPORT(sWhich + WQString(u" is negative, which would end the polygon in a binary file."));
            // With IDs, 5 0 8 can be written as 5 0 -8, but 5 8 0 cannot, because the negation of
            // 0 is still 0.
            if (i + 1 == iEnd && llValue < 1)
                return WQF_BLOCK_REPORT(sWhich + WQString(u" is the polygon's last and not positive, so a binary file "
                                                          u"cannot mark it as its last."));
        }
    }
    return true;
}

// A parsed block must be read before it is asked; until then the arrays are empty and the result
// would be 0.
int WQFIndexedFaceSetBlock::GetNumItems()
{
    RVK_ASSERT(!m_bParsed || m_bRead);
    return m_aiPolygonStarts.GetNumItems();
}

// The parsed settings, counts and data position stay, so ReadBlock can load the arrays again.
void WQFIndexedFaceSetBlock::FreeData()
{
    m_aiConnects.Free();
    m_aiPolygonStarts.Free();
    m_aiPolygonIDs.Free();
    m_bRead = false;
}

// Reserves the room that AddPolygon fills and never extends. iNumConnects is the total over all
// polygons: a triangle and a quad need 2 and 7. bWithIDs also decides whether AddPolygon demands
// an ID or refuses one.
void WQFIndexedFaceSetBlock::AllocatePolygons(int iNumPolygons, int iNumConnects, bool bWithIDs)
{
    if (iNumPolygons > 0) m_aiPolygonStarts.Allocate(iNumPolygons, -1, false);
    if (iNumConnects > 0) m_aiConnects.Allocate(iNumConnects, -1, false);
    if (bWithIDs && iNumPolygons > 0) m_aiPolygonIDs.Allocate(iNumPolygons, -1, false);
}

// Nodes are passed as kept in memory: zero-based if they are positions, and without a negated last
// one. All checks come before the first Add, so a refused polygon leaves the arrays unchanged.
bool WQFIndexedFaceSetBlock::AddPolygon(const int* piNodes, int iNumNodes, int iID)
{
    RVK_ASSERT(piNodes);
    if (m_aiPolygonStarts.GetNumItems() >= m_aiPolygonStarts.GetNumAllocated()) return false;
    if (iNumNodes < 0 || m_aiConnects.GetNumItems() + iNumNodes > m_aiConnects.GetNumAllocated()) return false;
    const bool bIDStorage = m_aiPolygonIDs.GetNumAllocated() > 0;
    // Either all polygons have an ID or none has: a negative iID is accepted only without ID
    // storage, and an iID of 0 or more only with it.
    if ((iID >= 0) != bIDStorage) return false;
    if (iID >= 0 && m_aiPolygonIDs.GetNumItems() >= m_aiPolygonIDs.GetNumAllocated()) return false;
    m_aiPolygonStarts.Add(m_aiConnects.GetNumItems());
    if (iID >= 0) m_aiPolygonIDs.Add(iID);
    m_aiConnects.Add(piNodes, iNumNodes);
    return true;
}

// Replaces all polygons and drops their IDs, which belonged to the old ones; new IDs therefore
// have to be set after this call. A count of 0 leaves the array in question empty.
void WQFIndexedFaceSetBlock::SetData(const int* piConnects, int iNumConnects, const int* piPolygonStarts, int iNumPolygons)
{
    m_aiConnects.Free();
    m_aiPolygonStarts.Free();
    if (iNumConnects > 0) m_aiConnects.SetData(piConnects, iNumConnects, 0);
    if (iNumPolygons > 0) m_aiPolygonStarts.SetData(piPolygonStarts, iNumPolygons, 0);
    m_aiPolygonIDs.Free();
}

// Reads the block if needed and returns null when that fails. References are passed on as stored,
// so if they are node IDs the new object receives IDs, not positions. The caller receives the new
// object and the block keeps no pointer to it.
WQIFS* WQFIndexedFaceSetBlock::CreateIFS()
{
    if (!ReadBlock()) return nullptr;
    WQIFS* pIFS = new WQIFS;
    pIFS->SetConnects(m_aiConnects);
    pIFS->SetPolygonStart(new WQIntArray(m_aiPolygonStarts));
    // Called once references and starts are both in place, since a polygon's vertex count follows
    // from the two together.
    pIFS->ComputeNumVerticesInPolygon();
    WQIntArray* paiSource = new WQIntArray;
    paiSource->SetSequence(m_aiPolygonStarts.GetNumItems(), 0);
    pIFS->SetSourceIndices(paiSource);
    return pIFS;
}
