// *NODES block of the legacy result file.
#include "WQOWQFNodeBlock.h"

#include <algorithm>

#include "WQOLinAlgebra.h"
#include "rvkAssert.h"

// Reads, holds and writes node coordinates with optional node IDs, and finds a node's index by its
// ID. ParseBlock determines only the number of nodes and whether they have IDs, and ReadBlock then
// loads the values and builds the search index over the IDs. The accessors expect a parsed block
// to have been read, while HasIDs also answers before that. Blocks built in memory are filled
// through AllocateNodes and AddNode or through SetNodes, and WriteBlockContent writes whatever the
// arrays hold.
WQFNodeBlock::WQFNodeBlock(WQFParser* pParser, int iID)
    : WQFBlock(pParser, iID), m_bWithID(false), m_iNumNodes(0), m_paiSortedIDs(nullptr)
{
    m_blockType = WQF_BLOCK_NODES;
}

WQFNodeBlock::~WQFNodeBlock()
{
    delete m_paiSortedIDs;
}

WQString WQFNodeBlock::GetDescription()
{
    return WQFBlock::GetDescription() +
           WQString::Format("\nNum nodes: %d\nWith ID: %d", m_aNodes.GetNumItems(), HasIDs() ? 1 : 0);
}

// First pass: a binary header states the number of nodes, while in an ASCII block every line that
// is no directive counts as one node.
bool WQFNodeBlock::ParseBlock()
{
    if (!StoreDataPosition()) return false;
    if (!m_pParser->IsAsciiFile())
    {
        int iSize = 0;
        int iDataSize = 0;
        int iWithIDs = 0;
        int iNumNodes = 0;
        if (!m_pParser->ReadOneInt(&iSize) || !m_pParser->ReadOneInt(&iDataSize)) return false;
        // The 16 bytes are the four ints read here: header size, data size, ID flag and node
        // count. Anything beyond them is skipped.
        if (!ValidateHeaderSize(iSize, 16)) return false;
        if (!m_pParser->ReadOneInt(&iWithIDs) || !m_pParser->ReadOneInt(&iNumNodes)) return false;
        if (!m_pParser->SkipBytes(iSize - 16)) return false;
        if (!CheckCount(iNumNodes, "number of nodes")) return false;
        m_bWithID = iWithIDs == 1;
        m_iNumNodes = iNumNodes;
        if (!SkipDataSection(iDataSize)) return false;
        m_bParsed = true;
        return true;
    }

    const bool bVerify = !m_pParser->GetSkipBlockVerification();
    WQString sLine;
    if (!m_pParser->ReadLine(&sLine)) return false;
    m_iNumNodes = 0;
    for (;;)
    {
        if (EndsBlock(sLine)) break;
        if (LineStartsWith(sLine, u'%'))
        {
            const WQString sWord = sLine.GetFirstWord();
            if (sWord == WQString(u"%NO_ID"))
                m_bWithID = false;
            else if (sWord == WQString(u"%WITH_ID"))
                m_bWithID = true;
            else
                return WQF_BLOCK_REPORT(WQString(u"Unknown Identifier found in block."));
        }
        else
        {
            // A node line holds x, y and z, with the ID in front under %WITH_ID, hence four words
            // or three. When verification is switched off, lines are counted without looking at
            // their words.
            if (bVerify)
            {
                const int iNumWords = sLine.GetNumWords();
                if (m_bWithID && iNumWords != 4)
                    return WQF_BLOCK_REPORT(
                        WQString(u"Error in node values. \nEach line must contain 4 values when using %WITH_ID"));
                if (!m_bWithID && iNumWords != 3)
                    return WQF_BLOCK_REPORT(WQString(
                        u"Error in node values. \nEach line must contain 3 values when using %NO_ID (default)"));
            }
            ++m_iNumNodes;
        }
        if (!m_pParser->ReadLine(&sLine)) return false;
    }
    m_bParsed = true;
    return true;
}

bool WQFNodeBlock::ReadBlock()
{
    if (m_bRead) return true;
    if (!SeekToDataPosition()) return false;
    if (!SkipHeader()) return WQF_BLOCK_REPORT(WQString(u"Error skipping header"));
    // An empty block has no values to load and simply counts as read.
    if (m_iNumNodes > 0)
    {
        if (!StartDataBlock()) return false;
        const bool bOK = ReadData(&m_aNodes, m_iNumNodes, m_bWithID ? &m_aiIDs : nullptr);
        // The data block is finished before the result is tested, so a failed read does not leave
        // it open.
        if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
        if (!bOK) return WQF_BLOCK_REPORT(WQString(u"Error reading node values"));
        if (m_bWithID)
        {
            delete m_paiSortedIDs;
            // The finder works on m_aiIDs itself, so it can be built only after the IDs are
            // loaded.
            m_paiSortedIDs = new WQIntArrayFinder(&m_aiIDs);
            m_paiSortedIDs->BuildIndex();
        }
    }
    m_bRead = true;
    return true;
}

bool WQFNodeBlock::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    if (!WriteBlockHeader()) return WQF_BLOCK_REPORT(WQString(u"Error writing the header"));
    const int n = m_aNodes.GetNumItems();
    const bool bWithIDs = m_aiIDs.GetNumItems() > 0;
    if (bWithIDs && m_aiIDs.GetNumItems() != n) return WQF_BLOCK_REPORT(WQString(u"Num IDs differs from num. nodes"));

    if (!m_pParser->IsAsciiFile())
    {
        WQFNodeBlockHeader header;
        header.iWithIDs = bWithIDs ? 1 : 0;
        header.iNumNodes = n;
        // A node takes 12 bytes for three floats and 4 more for an ID, so 1000 nodes with IDs need
        // 16000. The cast comes before the multiplication to keep it from overflowing an int; the
        // limit is 134217727 nodes with IDs and 178956970 without.
        const long long llExpected = static_cast<long long>(n) * (bWithIDs ? 16 : 12);
        if (llExpected > 0x7FFFFFFF) return WQF_BLOCK_REPORT(WQString(u"Too many nodes for one block"));
        m_pParser->StartWriteDataBlock(static_cast<int>(llExpected));
        const WQVector* pNodes = m_aNodes.GetPtr();
        if (bWithIDs)
        {
            for (int i = 0; i < n; ++i)
            {
                m_pParser->Write(m_aiIDs[i]);
                m_pParser->Write(pNodes[i]);
            }
        }
        else
        {
            m_pParser->WriteVectors(pNodes, n);
        }
        return WriteRecordDataAndEnd(&header, sizeof(header));
    }

    bool bOK = true;
    // No directive is needed without IDs, because ParseBlock assumes %NO_ID until told otherwise.
    if (bWithIDs) WriteLineChecked(WQString(u"%WITH_ID"), &bOK);
    for (int i = 0; i < n && bOK; ++i)
    {
        const WQVector& v = m_aNodes[i];
        WQFText sLine;
        // The ID comes first on the line, giving the four words that ParseBlock expects under
        // %WITH_ID.
        if (bWithIDs) sLine.AppendInt(m_aiIDs[i], " ");
        bOK = m_pParser->WriteLine(sLine.AppendVector(v.x, v.y, v.z).Get());
    }
    // A failed line write (a full disk) fails the block instead of passing unnoticed.
    if (!bOK) return false;
    return WriteBlockEnd();
}

int WQFNodeBlock::GetNumItems()
{
    RVK_ASSERT(!m_bParsed || m_bRead);
    return m_aNodes.GetNumItems();
}

// The finder was built over m_aiIDs and has to go with them. The parsed count and ID flag stay, so
// ReadBlock can load the nodes again.
void WQFNodeBlock::FreeData()
{
    m_aNodes.Free();
    m_aiIDs.Free();
    delete m_paiSortedIDs;
    m_paiSortedIDs = nullptr;
    m_bRead = false;
}

// Between parsing and reading, the flag from the file decides; otherwise the ID array does.
// Reserved but still empty ID storage counts as well, so a block prepared with AllocateNodes
// answers true before its first node is added.
bool WQFNodeBlock::HasIDs() const
{
    if (m_bParsed && !m_bRead) return m_bWithID;
    return m_aiIDs.GetNumItems() > 0 || m_aiIDs.GetNumAllocated() > 0;
}

// Without IDs a node's ID is its position: in a block of five nodes 4 gives 4, and 5 gives -1.
// Negative IDs must not be passed.
int WQFNodeBlock::GetNodeIndex(int iNodeID)
{
    RVK_ASSERT(iNodeID >= 0);
    RVK_ASSERT(!m_bParsed || m_bRead);
    if (HasIDs()) return WQFFindIndexByID(m_aiIDs, &m_paiSortedIDs, iNodeID);
    return iNodeID < GetNumItems() ? iNodeID : -1;
}

const WQVectorArray& WQFNodeBlock::GetNodes() const
{
    RVK_ASSERT(!m_bParsed || m_bRead);
    return m_aNodes;
}

WQVectorArray& WQFNodeBlock::GetNodes()
{
    RVK_ASSERT(!m_bParsed || m_bRead);
    return m_aNodes;
}

const WQIntArray& WQFNodeBlock::GetIDs() const
{
    RVK_ASSERT(!m_bParsed || m_bRead);
    return m_aiIDs;
}

WQIntArray& WQFNodeBlock::GetIDs()
{
    RVK_ASSERT(!m_bParsed || m_bRead);
    return m_aiIDs;
}

// Sets the capacity that AddNode fills; a count below 1 reserves nothing, and AddNode then refuses
// nodes if no earlier room is left.
void WQFNodeBlock::AllocateNodes(int iNumNodes, bool bWithIDs)
{
    if (iNumNodes < 1) return;
    m_aNodes.Allocate(iNumNodes, -1, false);
    if (bWithIDs) m_aiIDs.Allocate(iNumNodes, -1, false);
}

// The arrays are never extended here. A negative iID adds the node without an ID; as
// WriteBlockContent wants one ID per node, give IDs to all nodes or to none.
bool WQFNodeBlock::AddNode(const WQVector& node, int iID)
{
    if (m_aNodes.GetNumItems() >= m_aNodes.GetNumAllocated()) return false;
    m_aNodes.Add(node);
    if (iID >= 0)
    {
        if (m_aiIDs.GetNumItems() >= m_aiIDs.GetNumAllocated()) return false;
        m_aiIDs.Add(iID);
    }
    return true;
}

void WQFNodeBlock::SetNodes(const float* pfNodes, int iNumNodes, const int* piIDs)
{
    RVK_ASSERT_MSG(pfNodes && (iNumNodes >= 0), "pfNodes && (iNumNodes >= 0)");
    // A count of 0 leaves the nodes already held in place; it does not clear them.
    if (iNumNodes == 0) return;
    m_aNodes.SetFloatData(pfNodes, iNumNodes, 0);
    if (piIDs) m_aiIDs.SetData(piIDs, iNumNodes, 0);
}

// Without new IDs the old ones are dropped, since they belonged to the replaced nodes and HasIDs
// would still report them.
bool WQFNodeBlock::SetNodes(const WQVectorArray& aNodes, const WQIntArray* paiIDs)
{
    m_aNodes = aNodes;
    if (paiIDs)
        m_aiIDs = *paiIDs;
    else
        m_aiIDs.Free();
    return true;
}
