// *ELEMENTS block of the legacy result file.
#include "WQOWQFElementBlock.h"

#include <algorithm>

#include "WQOFEMElements.h"
#include "WQOUtils.h"
#include "WQOWQFNodeBlock.h"
#include "WQOWQFRecordMemory.h"
#include "rvkAssert.h"

namespace {

// Nodes per element of a group type; -1 for the polyhedron, which has no fixed count.
int GroupNodeCount(WQFEMElementType type)
{
    // The special types are sorted out before the node table is asked. The polyhedron gives -1,
    // while unknown, null and out-of-range types give 0. Callers that multiply by the result turn
    // -1 into 0 or refuse the type beforehand.
    if (type == WQFEM_POLYHEDRONS) return -1;
    if (type < 0 || type > WQFEM_NULL_ELEMENT) return 0;
    if (type == WQFEM_UNKNOWN || type == WQFEM_NULL_ELEMENT) return 0;
    return WQFEMGetNumElementNodes(type);
}

WQString DoublePercent(const WQString& sWord)
{
    WQString s(sWord);
    // In printf-style text a doubled percent sign stands for a single one, so the keyword %FOO is
    // passed on as %%FOO.
    s.Replace(WQString(u"%"), WQString(u"%%"));
    return s;
}

// The element count of the groups, at most the largest int.
int SumElements(const WQOArray<WQFElementBlockGroup*, WQFElementBlockGroup*>& apGroups)
{
    // The sum is 64 bits wide. Two groups of 1500000000 elements give 2147483647 instead of
    // wrapping to a negative count.
    long long n = 0;
    for (int i = 0; i < apGroups.GetSize(); ++i) n += apGroups[i]->iNumElements;
    return static_cast<int>(std::min<long long>(n, 0x7FFFFFFF));
}

// Bytes each element group needs at least in a binary data section (the short form).
constexpr int MIN_GROUP_BYTES = 8;

}  // namespace

// A block built in memory starts with mapping 0, so its node values are zero-based positions. -1
// stands for no node block and no part, and 0 for no description block. ParseBlock replaces the
// mapping before it reads the file.
WQFElementBlock::WQFElementBlock(WQFParser* pParser, int iID)
    : WQFBlock(pParser, iID),
      m_sName(u""),
      m_sDescription(u""),
      m_iDescriptionBlockID(0),
      m_iNodeBlockID(-1),
      m_pColor(nullptr),
      m_bGroupRecords(false),
      m_bWithID(false),
      m_iPartID(-1),
      m_iNodeMapping(0)
{
    m_blockType = WQF_BLOCK_ELEMENTS;
}

WQFElementBlock::~WQFElementBlock()
{
    // The block owns its groups, including those handed over through AddElementGroup, and its
    // colour. The arrays are released first, then the groups that hold them.
    FreeData();
    for (int i = 0; i < m_apElementGroups.GetSize(); ++i) delete m_apElementGroups[i];
    delete m_pColor;
}

bool WQFElementBlock::IsGroupType(WQFEMElementType type)
{
    // This relies on the order of the enumeration: whatever lies between beams and 13-node
    // pyramids is accepted, so a type inserted there is let in as well.
    return type >= WQFEM_BEAMS && type <= WQFEM_PYRAMIDS_13;
}

WQString WQFElementBlock::GetDescription()
{
    WQString s = WQFBlock::GetDescription();
    // Names are joined, not formatted: one read from an ASCII file may outgrow the formatter.
    s += WQString(u"\nName: ") + m_sName + WQString::Format("\nPart ID: %d", m_iPartID);
    s += WQString::Format("\nNode Block ID: #%d", m_iNodeBlockID);
    // The two counts assert that a parsed block has also been read, so they are left out until
    // then.
    if (m_bRead)
    {
        s += WQString::Format("\nNum Elements: %d", GetNumElements());
        s += WQString::Format("\nNum Element Nodes: %d", GetNumElementNodes());
    }
    s += WQString::Format("\nNum Element Groups: %d", GetNumElementGroups());
    return s;
}

bool WQFElementBlock::ParseBlock()
{
    // ReadBlock returns to this position, so it is stored before the first read.
    if (!StoreDataPosition()) return false;
    // 255 means that the file has not said whether node values are IDs or positions.
    // NodeValuesAreIDs then decides by the node block.
    m_iNodeMapping = 255;

    if (!m_pParser->IsAsciiFile())
    {
        WQFElementBlockHeader header;
        // The counter has to start with the first header field, because it is compared with the
        // header size further down.
        m_pParser->ResetByteCounter();
        if (!m_pParser->ReadOneInt(&header.iHeaderSize) || !m_pParser->ReadOneInt(&header.iDataSize)) return false;
        // The fields that must be present add up to 112 bytes: three integers (12), the text (80),
        // the colour (12) and two more integers (8).
        if (!ValidateHeaderSize(header.iHeaderSize, 112)) return false;
        WQString sText;
        if (!m_pParser->ReadOneInt(&header.iNodeBlockID) || !m_pParser->ReadC80AsString(&sText) ||
            !m_pParser->ReadFloats(header.afColor, 3) || !m_pParser->ReadOneInt(&header.iWithIDs) ||
            !m_pParser->ReadOneInt(&header.iNumElementGroups))
            return false;
        // Three optional integers may follow and take the header to 116, 120 and 124 bytes. With a
        // size of 116, iGroupRecords is read, and the part ID and the node mapping keep the
        // defaults of the header struct.
        const int iKnown = std::min(header.iHeaderSize, 124);
        if (m_pParser->GetByteCounter() < iKnown && !m_pParser->ReadOneInt(&header.iGroupRecords)) return false;
        if (m_pParser->GetByteCounter() < iKnown && !m_pParser->ReadOneInt(&header.iPartID)) return false;
        if (m_pParser->GetByteCounter() < iKnown && !m_pParser->ReadOneInt(&header.iNodeMapping)) return false;
        if (!m_pParser->SkipBytes(header.iHeaderSize - 124)) return false;
        if (!CheckCount(header.iNumElementGroups, "number of element groups") ||
            !CheckDataSectionInFile(header.iDataSize))
            return false;
        // A group takes at least 8 bytes, so 100 groups need 800. For a compressed file the size
        // in the header says nothing about the unpacked data, and ReadBlock makes this test
        // instead.
        if (!m_pParser->IsCompressed() &&
            static_cast<long long>(header.iNumElementGroups) * MIN_GROUP_BYTES > header.iDataSize)
            return WQF_BLOCK_REPORT(WQString(u"The data section is smaller than the element groups its header announces."));

        m_iNodeBlockID = header.iNodeBlockID;
        m_sDescription = sText;
        m_iPartID = header.iPartID;
        m_iNodeMapping = header.iNodeMapping;
        m_bGroupRecords = header.iGroupRecords != 0;
        // A negative red component means that the block has no colour. A colour from an earlier
        // parse is deleted before the new one takes its place.
        if (header.afColor[0] >= 0.0f)
        {
            delete m_pColor;
            m_pColor = new WQFloatColor(header.afColor[0], header.afColor[1], header.afColor[2]);
        }
        m_bWithID = header.iWithIDs == 1;
        // In a compressed file the groups are made once the data shows they exist.
        m_iNumHeaderGroups = header.iNumElementGroups;
        if (!m_pParser->IsCompressed()) AddEmptyGroups(header.iNumElementGroups);
        // The elements are left for ReadBlock; parsing goes on behind them.
        if (!SkipDataSection(header.iDataSize)) return false;
        if (m_iNodeBlockID < 0)
            return WQF_BLOCK_REPORT(WQString(u"No valid node block is referenced in the header of *ELEMENTS."));
        m_bParsed = true;
        return true;
    }

    // Header directives
    WQString sLine;
    if (!m_pParser->ReadLine(&sLine)) return false;
    for (;;)
    {
        // The loop ends at the first line that is not a header directive. That line stays in sLine
        // and becomes the first line of the data loop, so it must not be read again.
        if (sLine.IsEmpty() || LineStartsWith(sLine, u'*')) break;
        const WQString sWord = sLine.GetFirstWord();
        if (sWord == WQString(u"%NO_ID"))
            m_bWithID = false;
        else if (sWord == WQString(u"%WITH_ID"))
            m_bWithID = true;
        else if (sWord == WQString(u"%NAME"))
            m_sName = GetQuotedText(sLine);
        else if (sWord == WQString(u"%DESCRIPTION"))
        {
            // A # marks a reference to a description block; otherwise the quoted text itself is
            // the description.
            if (sLine.FindChar(u'#') >= 0)
                m_iDescriptionBlockID = GetReferencedID(sLine);
            else
                m_sDescription = GetQuotedText(sLine);
        }
        else if (sWord == WQString(u"%NODES"))
        {
            // A node block can be given just by reference, so a line without # is an error.
            if (sLine.FindChar(u'#') < 0)
                return WQF_BLOCK_REPORT(WQString(u"No node block ID specified in %NODES. Missing #"));
            m_iNodeBlockID = GetReferencedID(sLine);
        }
        else if (sWord == WQString(u"%COLORS"))
        {
            delete m_pColor;
            // The components are taken in separate statements, because each GetNextWord call moves
            // on by one word.
            const float r = sLine.GetNextWord().AsFloat(0.0f);
            const float g = sLine.GetNextWord().AsFloat(0.0f);
            const float b = sLine.GetNextWord().AsFloat(0.0f);
            m_pColor = new WQFloatColor(r, g, b);
        }
        else if (sWord == WQString(u"%PART_ID"))
            m_iPartID = sLine.GetRemainder().AsInt(0);
        else if (sWord == WQString(u"%MAP_NODE_IDS"))
            m_iNodeMapping = 1;
        else if (sWord == WQString(u"%MAP_NODE_INDICES"))
            m_iNodeMapping = 0;
        else
            break;
        if (!m_pParser->ReadLine(&sLine)) return false;
    }
    // Data section. A block without elements ends at the next block as at the end of the input:
    // the writer writes an empty element block so.
    WQFElementBlockGroup* pGroup = new WQFElementBlockGroup;
    // Element lines may come without a type keyword. They then belong to this first group of
    // hexahedra, which is why 8 nodes are expected at the start.
    pGroup->elementType = WQFEM_HEXAHEDRONS;
    m_apElementGroups.Add(pGroup);
    int iExpectedNodes = 8;
    const bool bVerify = !m_pParser->GetSkipBlockVerification();
    // The flag has two uses: a type keyword on the first data line renames the group made above
    // instead of adding one, and a flag still set after the loop shows that there was no data at
    // all.
    bool bFirstLine = true;
    for (;;)
    {
        if (EndsBlock(sLine)) break;
        if (LineStartsWith(sLine, u'%'))
        {
            const WQString sWord = sLine.GetFirstWord();
            const WQFEMElementType type = WQFEMGetElementTypeFromKeyword(sWord);
            // These lines refer to other blocks and are taken up by ReadBlock. They are recognised
            // before the type tests so that they are not reported as unknown element types.
            if (sWord == WQString(u"%CROSSECTIONS") || sWord == WQString(u"%DIRECTIONS"))
            {
            }
            else if (type == WQFEM_NULL_ELEMENT)
            {
                return WQF_BLOCK_REPORT(WQString(u"Unknown element type identifier found in block: ") +
                                        DoublePercent(sWord));
            }
            else if (!IsGroupType(type))
            {
                // No fixed node count (polyhedron) or no nodes at all (unknown).
                return WQF_BLOCK_REPORT(WQString(u"Element type not supported in *ELEMENTS: ") + DoublePercent(sWord));
            }
            else
            {
                // After the first data line a type keyword opens a new group, even if the type is
                // the same as before.
                if (!bFirstLine)
                {
                    // One directive per group: room grows by doubling, not 1024 at a time.
                    m_apElementGroups.Reserve(m_apElementGroups.GetSize() + 1);
                    pGroup = new WQFElementBlockGroup;
                    m_apElementGroups.Add(pGroup);
                }
                pGroup->elementType = type;
                pGroup->iNumElements = 0;
                iExpectedNodes = GroupNodeCount(type);
            }
        }
        else
        {
            if (bVerify)
            {
                // With IDs the first word is not a node: a hexahedron line of 9 words has 8 nodes.
                const int iFound = sLine.GetNumWords() - (m_bWithID ? 1 : 0);
                if (iFound != iExpectedNodes)
                    return WQF_BLOCK_REPORT(WQString::Format("Wrong number of nodes for element: %d found, %d required",
                                                             iFound, iExpectedNodes));
            }
            ++pGroup->iNumElements;
        }
        bFirstLine = false;
        if (!m_pParser->ReadLine(&sLine)) return false;
    }
    // No data section: no group, as the block was written.
    if (bFirstLine)
    {
        // The group made in advance is taken back, deleted first and then dropped from the list,
        // so the destructor does not meet it again.
        delete pGroup;
        m_apElementGroups.SetSize(m_apElementGroups.GetSize() - 1);
    }
    if (m_iNodeBlockID < 0)
        return WQF_BLOCK_REPORT(WQString(u"No valid node block is referenced in the header of *ELEMENTS."));
    m_iNumHeaderGroups = m_apElementGroups.GetSize();
    m_bParsed = true;
    return true;
}

void WQFElementBlock::AddEmptyGroups(int iNumGroups)
{
    // New groups are added behind those already present. The enlarged list has slots without a
    // group until the loop below has filled them.
    if (iNumGroups <= 0) return;
    const int iFirst = m_apElementGroups.GetSize();
    if (!m_apElementGroups.SetSize(iFirst + iNumGroups)) return;
    for (int i = 0; i < iNumGroups; ++i) m_apElementGroups[iFirst + i] = new WQFElementBlockGroup;
}

bool WQFElementBlock::ReadElements(WQFElementBlockGroup* pGroup)
{
    // Both file forms end up here. The type and the element count of the group must be set, and
    // the parser must stand at the first element of the group.
    RVK_ASSERT(pGroup);
    const int n = GroupNodeCount(pGroup->elementType);
    if (n < 0) return WQF_BLOCK_REPORT(WQString(u"Polyhedron elements cannot be stored in *ELEMENTS"));
    if (pGroup->iNumElements < 0) return WQF_BLOCK_REPORT(WQString(u"Negative element count in element group"));
    // The products are 64 bits wide and are tested before anything is allocated. 1000 hexahedra
    // with IDs make 8000 node values and 4 * (8000 + 1000) = 36000 bytes.
    const long long llValues = static_cast<long long>(n) * pGroup->iNumElements;
    const long long llBytes = 4 * (llValues + (m_bWithID ? pGroup->iNumElements : 0));
    if (llValues > 0x7FFFFFFF) return WQF_BLOCK_REPORT(WQString(u"Too many element node values in element group"));
    if (!CheckDataBlockHolds(llBytes)) return false;

    if (llValues > 0) pGroup->aiNodes.Allocate(static_cast<int>(llValues), -1, true);
    if (m_bWithID && pGroup->iNumElements > 0) pGroup->aiElementIDs.Allocate(pGroup->iNumElements, -1, true);
    if (pGroup->iNumElements > 0)
    {
        // Elements without nodes and blocks without IDs have no array to fill, so null is passed
        // for the one that is missing.
        if (!ReadData(llValues > 0 ? pGroup->aiNodes.GetPtr() : nullptr, n, pGroup->iNumElements,
                      m_bWithID ? pGroup->aiElementIDs.GetPtr() : nullptr))
            return WQF_BLOCK_REPORT(WQString(u"Error reading element data"));
    }

    // The file counts node positions from 1 and memory from 0, so 1 to 8 become 0 to 7. IDs are
    // names and not positions, so they stay as they are.
    if (!NodeValuesAreIDs() && llValues > 0 && !WQArrayOneToZeroBased(pGroup->aiNodes.GetPtr(), static_cast<int>(llValues)))
    {
        WQF_BLOCK_LOG_ERROR(rvk::String("Inconsistent data. Illegal one based indices"));
        return false;
    }
    return true;
}

bool WQFElementBlock::ReadBlock()
{
    // FreeData clears the flag, after which the block can be loaded again from the stored
    // position.
    if (m_bRead) return true;
    if (!SeekToDataPosition()) return false;

    if (!m_pParser->IsAsciiFile())
    {
        if (!SkipHeader()) return false;
        // With no groups announced, the data section is not opened at all.
        if (m_iNumHeaderGroups == 0)
        {
            m_bRead = true;
            return true;
        }
        if (!StartDataBlock()) return false;
        bool bOK = true;
        // The groups as made; what their arrays take beyond the values of the section is added
        // as they are read.
        long long llMemory = static_cast<long long>(m_iNumHeaderGroups) * WQFPointedRecord<WQFElementBlockGroup>();
        // This is the case for a compressed file, where the parse made no groups. On a later read
        // after FreeData the groups still exist and are reused, so they are not added twice.
        if (m_apElementGroups.GetSize() == 0)
        {
            // The announced number of groups is tested against the data and against the memory
            // limit before the groups are made.
            if (!CheckDataBlockHolds(static_cast<long long>(m_iNumHeaderGroups) * MIN_GROUP_BYTES) || !CheckRecordMemory(llMemory))
                bOK = false;
            else
                AddEmptyGroups(m_iNumHeaderGroups);
        }
        for (int i = 0; bOK && i < m_apElementGroups.GetSize(); ++i)
        {
            WQFElementBlockGroup* pGroup = m_apElementGroups[i];
            RVK_ASSERT(pGroup);
            int iCode = 0;
            int iCount = 0;
            if (m_bGroupRecords)
            {
                // The long form starts with its own size, at least 20 bytes, and carries the two
                // block references; bytes beyond 20 are skipped. The short form below has just the
                // type code and the element count.
                WQFElementGroupHeader record;
                bOK = m_pParser->ReadOneInt(&record.iHeaderSize) && ValidateHeaderSize(record.iHeaderSize, 20) &&
                      m_pParser->ReadOneInt(&iCode) && m_pParser->ReadOneInt(&iCount) &&
                      m_pParser->ReadOneInt(&pGroup->iCrossSectionsID) && m_pParser->ReadOneInt(&pGroup->iDirectionsID) &&
                      m_pParser->SkipBytes(record.iHeaderSize - 20);
            }
            else
            {
                bOK = m_pParser->ReadOneInt(&iCode) && m_pParser->ReadOneInt(&iCount);
            }
            // Leaving the loop, instead of returning, still closes the data block below.
            if (!bOK) break;
            pGroup->elementType = WQFElementTypeFromCode(iCode);
            pGroup->iNumElements = iCount;
            bOK = ReadElements(pGroup);
            for (const WQIntArray* paiValues : {&pGroup->aiNodes, &pGroup->aiElementIDs})
                llMemory += WQFArrayHeap<int>(paiValues->GetNumAllocated()) - 4LL * paiValues->GetNumItems();
            // The running total is tested at intervals and at the last group, so a short list is
            // tested as well.
            if (bOK && ((i + 1) % WQF_RECORD_CHARGE_INTERVAL == 0 || i + 1 == m_apElementGroups.GetSize()))
                bOK = CheckRecordMemory(llMemory);
        }
        // The block is closed whether or not the groups could be read.
        if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
        if (!bOK) return false;
        m_bRead = true;
        return true;
    }

    // The parse found no data line, so there is nothing to load.
    if (m_apElementGroups.GetSize() == 0)
    {
        m_bRead = true;
        return true;
    }
    // Pass over the header directives, as the parse took them.
    WQString sLine;
    if (!m_pParser->ReadLine(&sLine)) return false;
    for (;;)
    {
        // This list must name the same directives as the header loop in ParseBlock. One added
        // there alone would end the header early here and be taken for a data line.
        if (sLine.IsEmpty() || LineStartsWith(sLine, u'*')) break;
        const WQString sWord = sLine.GetFirstWord();
        if (sWord != WQString(u"%NO_ID") && sWord != WQString(u"%WITH_ID") && sWord != WQString(u"%NAME") &&
            sWord != WQString(u"%DESCRIPTION") && sWord != WQString(u"%NODES") && sWord != WQString(u"%COLORS") &&
            sWord != WQString(u"%PART_ID") && sWord != WQString(u"%MAP_NODE_IDS") &&
            sWord != WQString(u"%MAP_NODE_INDICES"))
            break;
        if (!m_pParser->ReadLine(&sLine)) return false;
    }
    // Index and flag repeat the steps of the parse: a type keyword on the first data line belongs
    // to group 0, and a later one moves to the next group.
    int iGroup = 0;
    bool bFirstLine = true;
    for (;;)
    {
        if (EndsBlock(sLine)) break;
        WQFElementBlockGroup* pGroup = m_apElementGroups[iGroup];
        if (LineStartsWith(sLine, u'%'))
        {
            const WQString sWord = sLine.GetFirstWord();
            if (sWord == WQString(u"%CROSSECTIONS"))
                pGroup->iCrossSectionsID = GetReferencedID(sLine);
            else if (sWord == WQString(u"%DIRECTIONS"))
                pGroup->iDirectionsID = GetReferencedID(sLine);
            else if (!bFirstLine)
            {
                // The type itself is not evaluated again, since the parse has stored it. More
                // keywords than groups mean that the text has changed.
                if (++iGroup >= m_apElementGroups.GetSize())
                    return WQF_BLOCK_REPORT(WQString(u"The element block differs from its first reading."));
            }
        }
        else
        {
            // A node line now stands in a group for which the parse counted none.
            if (pGroup->iNumElements < 1)
                return WQF_BLOCK_REPORT(WQString(u"The element block differs from its first reading."));
            // The line goes back because ReadElements takes the elements of the whole group in one
            // go, including this first one.
            m_pParser->UnreadLine();
            if (!ReadElements(pGroup)) return false;
        }
        bFirstLine = false;
        if (!m_pParser->ReadLine(&sLine)) return false;
    }
    m_bRead = true;
    return true;
}

bool WQFElementBlock::CheckGroupWritable(int iGroup, int iOffset)
{
    // This runs before the block header is written, so a group that is refused here leaves no
    // half-written block behind.
    const WQFElementBlockGroup* pGroup = m_apElementGroups[iGroup];
    RVK_ASSERT(pGroup);
    const WQFEMElementType type = pGroup->elementType;
    const WQString sGroup = WQString(u"Element group ") + WQString::FromInt(iGroup) + WQString(u" (") +
                            WQFEMGetElementTypeKeyword(type) + WQString(u")");
    // The type must come back as the reader of the form names it.
    const bool bAscii = m_pParser->IsAsciiFile();
    // The type is turned into its keyword or code and back again. If the result is another type,
    // the reader would not recover the group, so it is refused.
    const bool bNamed = bAscii ? IsGroupType(type) && WQFEMGetElementTypeFromKeyword(WQFEMGetElementTypeKeyword(type)) == type
                               : WQFElementTypeFromCode(WQFElementTypeToCode(type)) == type;
    if (!bNamed || GroupNodeCount(type) < 0)
        return WQF_BLOCK_REPORT(sGroup + WQString(bAscii ? u" is of a type an ASCII *ELEMENTS block cannot name."
                                                         : u" is of a type a binary *ELEMENTS block cannot hold."));
    if (pGroup->iNumElements < 0)
        return WQF_BLOCK_REPORT(sGroup + WQString(u" has a negative element count."));
    const long long llValues = static_cast<long long>(GroupNodeCount(type)) * pGroup->iNumElements;
    // 3 hexahedra must come with 24 node values. The binary size and both write loops rely on
    // this.
    if (pGroup->aiNodes.GetNumItems() != llValues)
        return WQF_BLOCK_REPORT(sGroup + WQString(u" holds ") + WQString::FromInt(pGroup->aiNodes.GetNumItems()) +
                                WQString(u" node values where its elements take ") +
                                WQString(std::to_string(llValues).c_str()) + WQString(u"."));
    const int* piNodes = pGroup->aiNodes.GetPtr();
    for (int i = 0; i < pGroup->aiNodes.GetNumItems(); ++i)
    {
        // With an offset of 1, position 0 is written as 1, while -1 would give 0 and is refused.
        // With an offset of 0 the values have no lower limit here. The sum is 64 bits wide so that
        // the largest int plus 1 can be recognised.
        const long long llValue = static_cast<long long>(piNodes[i]) + iOffset;
        // Positions are written one-based, and the reader takes nothing below 1.
        if ((iOffset > 0 && llValue < 1) || llValue > 0x7FFFFFFF)
            return WQF_BLOCK_REPORT(sGroup + WQString(u": the node position ") + WQString(std::to_string(llValue).c_str()) +
                                    WQString(u" cannot be written one-based."));
    }
    return true;
}

bool WQFElementBlock::NodeValuesAreIDs()
{
    // Mapping 1 means IDs. 255 leaves it to the node block, where the values are IDs if that block
    // has IDs. Other values mean positions, as does 255 when the node block cannot be found.
    if (m_iNodeMapping == 1) return true;
    if (m_iNodeMapping != 255) return false;
    // The cast holds because the block is looked up by the type WQF_BLOCK_NODES. With mapping 255
    // the answer thus depends on the node block being known to the parser.
    WQFNodeBlock* pNodes = static_cast<WQFNodeBlock*>(m_pParser->GetBlock(WQF_BLOCK_NODES, m_iNodeBlockID));
    return pNodes && pNodes->HasIDs();
}

bool WQFElementBlock::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    if (m_iNodeBlockID < 0) return WQF_BLOCK_REPORT(WQString(u"No node block defined"));
    // A binary file has one text field: a block read from one keeps its text as the description.
    const WQString sName = m_pParser->IsAsciiFile() ? m_sName : GetName();
    // Both texts are checked up front, before any output.
    if (!CheckNameField(sName, u"%NAME") || !CheckNameField(m_sDescription, u"%DESCRIPTION", WQString(), false))
        return false;
    // One answer holds for the whole block, so with IDs each group must have one per element,
    // which the loop below checks.
    const bool bWithIDs = HasElementIDs();
    const int iOffset = GetWriteOffset();
    const int iNumGroups = m_apElementGroups.GetSize();
    for (int g = 0; g < iNumGroups; ++g)
    {
        const WQFElementBlockGroup* pGroup = m_apElementGroups[g];
        if (bWithIDs && pGroup->aiElementIDs.GetNumItems() != pGroup->iNumElements)
            return WQF_BLOCK_REPORT(WQString(u"Number of IDs does not match number of elements"));
        if (!CheckGroupWritable(g, iOffset)) return false;
    }
    if (!WriteBlockHeader()) return WQF_BLOCK_REPORT(WQString(u"Error writing the header"));

    if (!m_pParser->IsAsciiFile())
    {
        long long llExpected = 0;
        for (int g = 0; g < iNumGroups; ++g)
        {
            const WQFElementBlockGroup* pGroup = m_apElementGroups[g];
            // A group takes 20 bytes of header, 4 per node value and 4 per ID: 2 hexahedra with
            // IDs give 20 + 64 + 8 = 92.
            llExpected += 20 + 4LL * pGroup->aiNodes.GetNumItems() + (bWithIDs ? 4LL * pGroup->aiElementIDs.GetNumItems() : 0);
        }
        if (llExpected > 0x7FFFFFFF) return WQF_BLOCK_REPORT(WQString(u"Too many elements for one block"));
        WQFElementBlockHeader header;
        header.iNodeBlockID = m_iNodeBlockID;
        header.szName.Set(sName);
        header.iWithIDs = bWithIDs ? 1 : 0;
        header.iNumElementGroups = iNumGroups;
        // The writer uses the long group form throughout; the 20 bytes per group in the size above
        // depend on it.
        header.iGroupRecords = 1;
        header.iPartID = m_iPartID;
        header.iNodeMapping = m_iNodeMapping;
        m_pParser->StartWriteDataBlock(static_cast<int>(llExpected));
        std::vector<int> aiChunk;
        for (int g = 0; g < iNumGroups; ++g)
        {
            const WQFElementBlockGroup* pGroup = m_apElementGroups[g];
            RVK_ASSERT(pGroup);
            WQFElementGroupHeader record;
            record.iElementCode = WQFElementTypeToCode(pGroup->elementType);
            record.iNumElements = pGroup->iNumElements;
            record.iCrossSectionsID = pGroup->iCrossSectionsID;
            record.iDirectionsID = pGroup->iDirectionsID;
            m_pParser->Write(reinterpret_cast<const unsigned char*>(&record), sizeof(record));
            const int n = std::max(0, GroupNodeCount(pGroup->elementType));
            const int* piNodes = pGroup->aiNodes.GetPtr();
            // Without IDs and without an offset the array already has the layout of the file and
            // goes out in one call.
            if (!bWithIDs && iOffset == 0)
            {
                m_pParser->WriteInts(piNodes, pGroup->aiNodes.GetNumItems());
                continue;
            }
            // One place more than the nodes, for the ID that may stand in front.
            aiChunk.resize(static_cast<size_t>(n) + 1);
            for (int e = 0; e < pGroup->iNumElements; ++e)
            {
                int k = 0;
                if (bWithIDs) aiChunk[static_cast<size_t>(k++)] = pGroup->aiElementIDs[e];
                // The ID comes first and then the nodes, so a hexahedron with an ID writes 9
                // integers. Element e starts at e * n, so element 2 begins at value 16; the
                // product is formed in 64 bits.
                for (int v = 0; v < n; ++v) aiChunk[static_cast<size_t>(k++)] = piNodes[static_cast<long long>(e) * n + v] + iOffset;
                m_pParser->WriteInts(aiChunk.data(), k);
            }
        }
        return WriteRecordDataAndEnd(&header, sizeof(header));
    }

    // Failures are collected in this flag. It stops both loops early and is tested before the
    // block end is written.
    bool bOK = true;
    WriteLineChecked(WQString::Format("%%NODES #%d", m_iNodeBlockID), &bOK);
    if (!m_sName.IsBlank()) WriteLineChecked(WQString(u"%NAME \"") + m_sName + WQString(u"\""), &bOK);
    // A text of its own takes precedence over a reference to a description block; at most one of
    // the two lines is written.
    if (!m_sDescription.IsBlank())
        WriteLineChecked(WQString(u"%DESCRIPTION \"") + m_sDescription + WQString(u"\""), &bOK);
    else if (m_iDescriptionBlockID > 0)
        WriteLineChecked(WQString::Format("%%DESCRIPTION #%d", m_iDescriptionBlockID), &bOK);
    if (m_pColor)
        WriteLineChecked(WQString::Format("%%COLORS %g %g %g", m_pColor->r, m_pColor->g, m_pColor->b), &bOK);
    WriteLineChecked(WQString(bWithIDs ? u"%WITH_ID" : u"%NO_ID"), &bOK);
    // The mapping is stated in so many words, so that a reader of this block need not ask the node
    // block what the values mean.
    WriteLineChecked(WQString(iOffset == 1 ? u"%MAP_NODE_INDICES" : u"%MAP_NODE_IDS"), &bOK);
    // A negative part ID stands for none and is left out, as are negative references of a group
    // below.
    if (m_iPartID >= 0) WriteLineChecked(WQString::Format("%%PART_ID %d", m_iPartID), &bOK);
    for (int g = 0; g < iNumGroups && bOK; ++g)
    {
        const WQFElementBlockGroup* pGroup = m_apElementGroups[g];
        // The keyword opens the group, so it has to come before the references and the elements;
        // the reader applies those to the current group.
        WriteLineChecked(WQFEMGetElementTypeKeyword(pGroup->elementType), &bOK);
        if (pGroup->iCrossSectionsID >= 0)
            WriteLineChecked(WQString::Format("%%CROSSECTIONS #%d", pGroup->iCrossSectionsID), &bOK);
        if (pGroup->iDirectionsID >= 0)
            WriteLineChecked(WQString::Format("%%DIRECTIONS #%d", pGroup->iDirectionsID), &bOK);
        const int n = std::max(0, GroupNodeCount(pGroup->elementType));
        for (int e = 0; e < pGroup->iNumElements && bOK; ++e)
        {
            WQString sLine(u"");
            // The ID leads the line, where the parse expects it under %WITH_ID.
            if (bWithIDs) sLine += WQString::Format("%d ", pGroup->aiElementIDs[e]);
            for (int v = 0; v < n; ++v)
                sLine += WQString::Format("%d ", pGroup->aiNodes[static_cast<int>(static_cast<long long>(e) * n + v)] + iOffset);
            WriteLineChecked(sLine, &bOK);
        }
    }
    if (!bOK) return false;
    return WriteBlockEnd();
}

bool WQFElementBlock::VerifyBlock()
{
    if (!m_bParsed) return WQF_BLOCK_REPORT(WQString(u"Element Block not parsed"));
    // This is stricter than the parse, which turns away just negative IDs. The lookup below needs
    // the node block to be known to the parser already.
    if (m_iNodeBlockID <= 0) return WQF_BLOCK_REPORT(WQString(u"No node block is specified in *ELEMENTS block."));
    if (!m_pParser->GetBlock(WQF_BLOCK_NODES, m_iNodeBlockID))
        return WQF_BLOCK_REPORT(WQString(u"Node block (*NODES) with id = ") + WQString::FromInt(m_iNodeBlockID) +
                                WQString(u" not found in file"));
    // The description block is optional: 0 means that none was referenced, and then nothing is
    // looked up.
    if (m_iDescriptionBlockID > 0 && !m_pParser->GetBlock(WQF_BLOCK_DESCRIPTION, m_iDescriptionBlockID))
        return WQF_BLOCK_REPORT(WQString(u"Description block (*DESCRIPTION) with id = ") +
                                WQString::FromInt(m_iDescriptionBlockID) + WQString(u" not found in file"));
    return true;
}

int WQFElementBlock::GetNumItems()
{
    // Unlike GetNumElements, also before the elements are read: the counts come with the header.
    return SumElements(m_apElementGroups);
}

void WQFElementBlock::FreeData()
{
    for (int i = 0; i < m_apElementGroups.GetSize(); ++i)
    {
        // Just the values are released. The groups stay with their types, counts and references,
        // so GetNumItems still answers and ReadBlock can fill them again.
        m_apElementGroups[i]->aiNodes.Free();
        m_apElementGroups[i]->aiElementIDs.Free();
    }
    m_bRead = false;
}

int WQFElementBlock::GetNumElements() const
{
    // A block from a file has to be read before this is asked. One built in memory is not parsed
    // and passes.
    RVK_ASSERT(!m_bParsed || m_bRead);
    return SumElements(m_apElementGroups);
}

int WQFElementBlock::GetNumElementNodes() const
{
    RVK_ASSERT(!m_bParsed || m_bRead);
    long long n = 0;
    // Mixed groups add up by their own node counts: 2 hexahedra and 3 elements of 4 nodes give 16
    // + 12 = 28. The result is capped at the largest int.
    for (int i = 0; i < m_apElementGroups.GetSize(); ++i)
        n += static_cast<long long>(m_apElementGroups[i]->iNumElements) *
             std::max(0, GroupNodeCount(m_apElementGroups[i]->elementType));
    return static_cast<int>(std::min<long long>(n, 0x7FFFFFFF));
}

WQFElementBlockGroup* WQFElementBlock::GetElementGroup(int iEltGroupIdx)
{
    // A wrong index is a programming error here, whereas GetNumElementsInGroup answers it with 0.
    // The group remains the property of the block.
    RVK_ASSERT_MSG((iEltGroupIdx >= 0) && (iEltGroupIdx < m_apElementGroups.GetSize()),
                   "(iEltGroupIdx >= 0) && (iEltGroupIdx < m_apElementGroups.GetSize())");
    return m_apElementGroups[iEltGroupIdx];
}

int WQFElementBlock::GetNumElementsInGroup(int iGroupIdx) const
{
    if (iGroupIdx < 0 || iGroupIdx >= m_apElementGroups.GetSize()) return 0;
    return m_apElementGroups[iGroupIdx]->iNumElements;
}

int WQFElementBlock::GetElementID(int iElementIndex) const
{
    RVK_ASSERT(!m_bParsed || m_bRead);
    // iStart is the block-wide index of the first element of the current group. With groups of 10
    // and 5 elements, index 12 passes the first group and becomes local index 2 in the second.
    int iStart = 0;
    for (int i = 0; i < m_apElementGroups.GetSize(); ++i)
    {
        const WQFElementBlockGroup* pGroup = m_apElementGroups[i];
        if (iElementIndex < iStart + pGroup->iNumElements)
        {
            const int iLocal = iElementIndex - iStart;
            // -1 is the answer for a negative index and for a group that has no ID at this place.
            if (iLocal < 0 || iLocal >= pGroup->aiElementIDs.GetNumItems()) return -1;
            return pGroup->aiElementIDs[iLocal];
        }
        iStart += pGroup->iNumElements;
    }
    return -1;
}

int WQFElementBlock::FindElementIndex(int iElementID) const
{
    RVK_ASSERT(!m_bParsed || m_bRead);
    int iStart = 0;
    for (int i = 0; i < m_apElementGroups.GetSize(); ++i)
    {
        const WQFElementBlockGroup* pGroup = m_apElementGroups[i];
        const int iLocal = pGroup->aiElementIDs.Find(iElementID, 0, true);
        // The position in the group is turned back into a block-wide index: position 3 in a second
        // group behind 10 elements gives 13. If groups share an ID, the first group that has it
        // decides.
        if (iLocal >= 0) return iStart + iLocal;
        iStart += pGroup->iNumElements;
    }
    return -1;
}

int WQFElementBlock::GetElementIDs(WQIntArray* paiElementIDs) const
{
    RVK_ASSERT(paiElementIDs);
    RVK_ASSERT(!m_bParsed || m_bRead);
    const int iNumElements = GetNumElements();
    // Room for the whole list is made once, without setting items, and the groups are then
    // appended in order. Position i in the result thus belongs to element i.
    paiElementIDs->Allocate(iNumElements, -1, false);
    for (int i = 0; i < m_apElementGroups.GetSize(); ++i) paiElementIDs->Add(m_apElementGroups[i]->aiElementIDs);
    // This can be called just for a block in which each element has an ID; one without IDs fails
    // here unless it is empty.
    RVK_ASSERT(paiElementIDs->GetNumItems() == iNumElements);
    return iNumElements;
}

bool WQFElementBlock::HasElementIDs() const
{
    // For a parsed block the file has given the answer, which also holds before the elements are
    // loaded. Otherwise the first group with nodes decides for the whole block.
    if (m_bParsed) return m_bWithID;
    for (int i = 0; i < m_apElementGroups.GetSize(); ++i)
        if (m_apElementGroups[i]->aiNodes.GetNumItems() > 0) return m_apElementGroups[i]->aiElementIDs.GetNumItems() > 0;
    return false;
}

WQString WQFElementBlock::GetName() const
{
    return m_sName.IsEmpty() ? m_sDescription : m_sName;
}

bool WQFElementBlock::AddElementGroup(WQFElementBlockGroup* pGroup)
{
    // On success the block takes over the group and deletes it later, so it must come from new and
    // must not be added twice.
    if (!pGroup) return false;
    return m_apElementGroups.Add(pGroup) >= 0;
}

bool WQFElementBlock::AddElements(WQFEMElementType type, const int* piNodes, int iNumElements, const int* piIDs,
                                  int iCrossSectionsID, int iDirectionsID)
{
    if (!IsGroupType(type))
    {
        WQF_BLOCK_LOG_ERROR(rvk::String("Illegal element type"));
        return false;
    }
    // Zero elements are allowed, even without a node array; an empty group may result.
    if (iNumElements < 0 || (iNumElements > 0 && !piNodes)) return false;
    WQFElementBlockGroup* pGroup = nullptr;
    const int iLast = m_apElementGroups.GetSize() - 1;
    // Elements join the last group if type and both references agree. Earlier groups are not
    // searched, because filling them would change the order of the elements.
    if (iLast >= 0 && m_apElementGroups[iLast]->elementType == type &&
        m_apElementGroups[iLast]->iCrossSectionsID == iCrossSectionsID &&
        m_apElementGroups[iLast]->iDirectionsID == iDirectionsID)
        pGroup = m_apElementGroups[iLast];
    else
    {
        pGroup = new WQFElementBlockGroup;
        RVK_ASSERT(pGroup);
        pGroup->elementType = type;
        pGroup->iCrossSectionsID = iCrossSectionsID;
        pGroup->iDirectionsID = iDirectionsID;
        m_apElementGroups.Add(pGroup);
    }
    // This is tested before the count grows. A group that already has elements without IDs cannot
    // take some with IDs, since IDs and elements would no longer line up. A new group passes with
    // 0 and 0.
    if (piIDs && pGroup->aiElementIDs.GetNumItems() != pGroup->iNumElements)
    {
        WQF_BLOCK_LOG_ERROR(rvk::String("Number of IDs does not match number of elements"));
        return false;
    }
    const int n = GroupNodeCount(type);
    pGroup->iNumElements += iNumElements;
    if (iNumElements > 0)
    {
        // The values go behind those already there: after 2 hexahedra the next one starts at value
        // 16.
        pGroup->aiNodes.SetData(piNodes, iNumElements * n, pGroup->aiNodes.GetNumItems());
        if (piIDs) pGroup->aiElementIDs.SetData(piIDs, iNumElements, pGroup->aiElementIDs.GetNumItems());
    }
    return true;
}

WQDataFEMElements* WQFElementBlock::CreateFEMElements()
{
    // A block from a file must have been read, since the nodes are copied from the groups. Each
    // call makes a new object for the caller.
    RVK_ASSERT(!m_bParsed || m_bRead);
    const int e = GetNumElements();
    const int v = GetNumElementNodes();
    const int g = m_apElementGroups.GetSize();
    const bool bIDs = HasElementIDs();
    WQDataFEMElements* pElements = new WQDataFEMElements;
    // Types per element are asked for from two groups on. A single group sets one common type
    // below instead.
    pElements->Allocate(e, v, g >= 2, bIDs, false, 0, true);
    if (g == 1) pElements->SetCommonElementType(m_apElementGroups[0]->elementType);
    int i = 0;
    int iStart = 0;
    for (int k = 0; k < g; ++k)
    {
        const WQFElementBlockGroup* pGroup = m_apElementGroups[k];
        const int n = std::max(0, GroupNodeCount(pGroup->elementType));
        for (int j = 0; j < pGroup->iNumElements; ++j, ++i)
        {
            // The start node is a running sum of the node counts: an element of 8 nodes, one of 4
            // and a third start at 0, 8 and 12.
            pElements->SetElementStartNode(i, iStart);
            if (g > 1) pElements->SetElementType(i, pGroup->elementType);
            if (n > 0) pElements->SetElementNodes(i, n, pGroup->aiNodes.GetPtr() + static_cast<long long>(j) * n);
            // Negative IDs are not passed on, and neither are IDs missing from a group that has
            // fewer of them than elements.
            if (bIDs && j < pGroup->aiElementIDs.GetNumItems() && pGroup->aiElementIDs[j] >= 0)
                pElements->SetElementID(i, pGroup->aiElementIDs[j]);
            iStart += n;
        }
    }
    pElements->SetNumElements(e);
    return pElements;
}
