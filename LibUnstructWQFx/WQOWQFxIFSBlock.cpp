/*
 * Stores polygons as one flat list of node references, with a start offset per polygon and an
 * optional ID per polygon, and converts them to and from the database's integer entries. In memory
 * the references are zero-based and the starts mark the polygons; in storage the references are
 * one-based and a negative value ends each polygon. ReadBlock decodes that form and WriteBlock
 * encodes it. A block can also be filled by whole arrays, or by Allocate followed by AddPolygon,
 * which only uses room already reserved.
 */
#include "WQOWQFxIFSBlock.h"

#include <algorithm>
#include <climits>

#include "WQOIFSGeometry.h"
#include "WQOWQFxDatabase.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"

// A null ID array means that the polygons carry no IDs; WriteBlock and AddPolygon both decide by
// that pointer.
WQFxIndexedFaceSetBlock::WQFxIndexedFaceSetBlock(WQFxDatabase* pDatabase, int iID)
    : WQFxBlock(pDatabase, iID), m_iNodeBlockID(-1), m_paiIDs(nullptr), m_bMapToNodeIDs(false)
{
    m_blockType = WQFX_BLOCK_INDEXED_FACE_SET;
}

WQFxIndexedFaceSetBlock::~WQFxIndexedFaceSetBlock()
{
    Clear();
}

// The node block ID and the mapping flag stay as they are; the next ReadBlock that reaches the
// descriptor overwrites them.
void WQFxIndexedFaceSetBlock::Clear()
{
    m_aiConnects.Free();
    m_aiPolygonStarts.Free();
    delete m_paiIDs;
    m_paiIDs = nullptr;
    m_bRead = false;
}

// Looks only at the descriptor when the block is not loaded, which spares reading the connects.
// The block stays unread, and -1 stands for both an unreadable descriptor and a missing attribute.
int WQFxIndexedFaceSetBlock::ReadNodeBlockID()
{
    if (m_bRead)
        return m_iNodeBlockID;
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = GetRootElement(doc.p());
    if (!pRoot)
        return -1;
    return pRoot->getAttributeInt("NodeBlock", -1);
}

bool WQFxIndexedFaceSetBlock::GetMapToNodeIDs() const
{
    // The flag comes from the descriptor, so ReadBlock must have succeeded first.
    RVK_ASSERT(m_bRead);
    return m_bMapToNodeIDs;
}

void WQFxIndexedFaceSetBlock::SetConnects(const WQIntArray& aiConnects)
{
    if (&aiConnects != &m_aiConnects)
        m_aiConnects = aiConnects;
}

void WQFxIndexedFaceSetBlock::SetPolygonStarts(const WQIntArray& aiPolygonStarts)
{
    if (&aiPolygonStarts != &m_aiPolygonStarts)
        m_aiPolygonStarts = aiPolygonStarts;
}

void WQFxIndexedFaceSetBlock::SetConnects(const int* paiConnects, int iNumConnects)
{
    RVK_ASSERT(paiConnects);
    RVK_ASSERT(iNumConnects >= 0);
    // Replaces: a longer earlier array must not leave its tail behind.
    m_aiConnects.SetNumItems(0);
    m_aiConnects.SetData(paiConnects, iNumConnects, 0);
}

// Each start is a zero-based offset into the connects: a triangle followed by a quad has the
// starts 0 and 3.
void WQFxIndexedFaceSetBlock::SetPolygonStarts(const int* paiPolygonStart, int iNumPolys)
{
    RVK_ASSERT(paiPolygonStart);
    RVK_ASSERT(iNumPolys >= 0);
    m_aiPolygonStarts.SetNumItems(0);
    m_aiPolygonStarts.SetData(paiPolygonStart, iNumPolys, 0);
}

// Even an empty array creates the ID array, and the block then counts as having IDs. Passing the
// block's own array is recognised before the reset to 0 items, which would otherwise wipe the
// source.
bool WQFxIndexedFaceSetBlock::SetIDs(const WQIntArray& aiIDs)
{
    if (!m_paiIDs)
        m_paiIDs = new WQIntArray;
    if (&aiIDs == m_paiIDs)
        return true;
    m_paiIDs->SetNumItems(0);
    m_paiIDs->CopyData(aiIDs);
    return true;
}

// Sets the limits for AddPolygon, which refuses whatever goes beyond them. Two triangles need 2
// polygons and 6 connects.
bool WQFxIndexedFaceSetBlock::Allocate(int iNumPolygons, int iNumConnects, bool bWithIDs)
{
    // The arrays refuse a size of 0: no room is then what is reserved.
    const auto Reserve = [](WQIntArray& ai, int iNumItems) {
        if (iNumItems == 0)
            ai.Free();
        else
            ai.Allocate(iNumItems, -1, false);
    };
    Reserve(m_aiPolygonStarts, iNumPolygons);
    Reserve(m_aiConnects, iNumConnects);
    if (bWithIDs)
    {
        if (!m_paiIDs)
            m_paiIDs = new WQIntArray;
        Reserve(*m_paiIDs, iNumPolygons);
    }
    return true;
}

// All checks come before the first change, so a refused polygon leaves the arrays untouched. A
// block with an ID array needs an ID of 0 or more for each polygon and one without needs a
// negative ID, which keeps IDs and starts the same length.
bool WQFxIndexedFaceSetBlock::AddPolygon(const int* piNodes, int iNumNodes, int iID)
{
    RVK_ASSERT(piNodes);
    if (m_aiPolygonStarts.GetNumItems() >= m_aiPolygonStarts.GetNumAllocated())
        return false;
    // Added in 64 bits, so a large node count cannot overflow and slip past the limit.
    if (static_cast<long long>(m_aiConnects.GetNumItems()) + iNumNodes > m_aiConnects.GetNumAllocated())
        return false;
    if (iID >= 0 && !m_paiIDs)
        return false;
    if (iID < 0 && m_paiIDs)
        return false;
    // IDs set whole after Allocate may have used the reserved room.
    if (iID >= 0 && m_paiIDs->GetNumItems() >= m_paiIDs->GetNumAllocated())
        return false;

    // Must precede the loop that adds the nodes: the number of connects so far is where this
    // polygon begins.
    m_aiPolygonStarts.Add(m_aiConnects.GetNumItems());
    if (iID >= 0)
    {
        RVK_ASSERT(m_paiIDs);
        m_paiIDs->Add(iID);
    }
    for (int i = 0; i < iNumNodes; i++)
        m_aiConnects.Add(piNodes[i]);
    return true;
}

// Loads the block if needed and returns null when that fails. The caller owns the new object.
WQIFS* WQFxIndexedFaceSetBlock::CreateIFS()
{
    if (!ReadBlock())
        return nullptr;
    WQIFS* pIFS = new WQIFS;
    pIFS->SetConnects(m_aiConnects);
    // A separate heap copy, so the face set does not share the block's own array.
    pIFS->SetPolygonStart(new WQIntArray(m_aiPolygonStarts));
    // Comes last because the vertex counts follow from the connects and starts set above.
    pIFS->ComputeNumVerticesInPolygon();
    return pIFS;
}
bool WQFxIndexedFaceSetBlock::ReadBlock()
{
    if (m_bRead)
        return true;
    if (!CheckDatabaseForRead())
        return false;

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = GetRootElement(doc.p());
    if (!pRoot)
        return false;

    m_iNodeBlockID = pRoot->getAttributeInt("NodeBlock", -1);
    m_bMapToNodeIDs = pRoot->getAttributeBool("MapToNodeIDs", false);
    const bool bWithID = pRoot->getAttributeBool("WithID", false);
    const int iNumPolygons = pRoot->getAttributeInt("NumPolygons", 0);

    WQString sFilename;
    WQString sIDsFilename;
    int iNumItems = -1;
    // No file element means a block without polygons, which is a valid result; WriteBlock likewise
    // adds the element only when there are connects.
    if (!m_pDatabase->GetFileElement(pRoot, &sFilename, &iNumItems, &sIDsFilename))
    {
        m_bRead = true;
        return true;
    }

    if (!m_pDatabase->ReadDataInt(sFilename, &m_aiConnects, iNumItems))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading IFS connects (IFS block ID %1)").arg(m_iID));
        return false;
    }

    if (iNumItems >= 1 && iNumPolygons >= 1)
    {
        // Each polygon ends in a negative value, so there are never more starts than connects:
        // the reservation stays bounded whatever "NumPolygons" claims.
        const int iNumConnects = m_aiConnects.GetNumItems();
        // An announced million polygons with 6 connects reserves only 6 starts.
        m_aiPolygonStarts.Allocate(std::min(iNumPolygons, iNumConnects), -1, false);
        // Decodes in place. Stored 1 2 -3 4 5 -6 becomes the connects 0 1 2 3 4 5 with the starts
        // 0 and 3.
        int iStart = 0;
        for (int i = 0; i < iNumConnects; i++)
        {
            int& iValue = m_aiConnects[i];
            if (iValue < 0)
            {
                // More polygon ends than announced: the descriptor and its entry disagree.
                // INT_MIN has no positive counterpart.
                if (m_aiPolygonStarts.GetNumItems() >= m_aiPolygonStarts.GetNumAllocated() || iValue == INT_MIN)
                {
                    m_aiConnects.Free();
                    m_aiPolygonStarts.Free();
                    WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading IFS connects (IFS block ID %1)").arg(m_iID));
                    return false;
                }
                iValue = -iValue;
                m_aiPolygonStarts.Add(iStart);
                // The next polygon begins right after the value that closed this one.
                iStart = i + 1;
            }
            // Applies to closing values too, which is why their sign is removed first: -3 becomes
            // 3 and then 2.
            iValue -= 1;
        }
    }

    // IDs are read only if the descriptor announces them and also names their entry.
    if (bWithID && !sIDsFilename.IsBlank())
    {
        if (!m_paiIDs)
            m_paiIDs = new WQIntArray;
        if (!m_pDatabase->ReadDataInt(sIDsFilename, m_paiIDs, iNumPolygons))
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading IFS IDs"));
            return false;
        }
    }

    m_bRead = true;
    return true;
}

bool WQFxIndexedFaceSetBlock::WriteBlock()
{
    RVK_ASSERT(m_pDatabase);
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = CreateRootElement(doc.p());
    pRoot->setAttributeInt("NodeBlock", m_iNodeBlockID);
    pRoot->setAttributeBool("MapToNodeIDs", m_bMapToNodeIDs);
    pRoot->setAttributeBool("WithID", m_paiIDs != nullptr);
    const int iNumPolygons = m_aiPolygonStarts.GetNumItems();
    pRoot->setAttributeInt("NumPolygons", iNumPolygons);

    const WQString sName = GetDescriptorName();
    const int iNumConnects = m_aiConnects.GetNumItems();
    if (iNumConnects > 0)
    {
        // Encoded into a separate array, so the block's own connects stay zero-based and usable
        // after writing.
        WQIntArray aiStored;
        aiStored.Allocate(iNumConnects, -1, false);
        for (int iPoly = 0; iPoly < iNumPolygons; iPoly++)
        {
            // Each polygon from its own start: starts set whole may leave gaps between polygons,
            // or disagree with the connects, so never read outside them.
            const long long llStart = std::max(0, std::min(m_aiPolygonStarts[iPoly], iNumConnects));
            // The last polygon has no following start and runs to the end of the connects. Starts
            // 0 and 3 with 5 connects give the ranges 0 to 2 and 3 to 4.
            const long long llEnd = (iPoly + 1 < iNumPolygons) ? m_aiPolygonStarts[iPoly + 1] : iNumConnects;
            const int iStart = static_cast<int>(llStart);
            // A start behind its successor or past the end gives a count of 0 instead of a
            // negative one. With 5 connects, a last start of 7 is clamped to 5 and nothing is
            // stored for it.
            const int iCount = static_cast<int>(std::max(0LL, std::min(llEnd, static_cast<long long>(iNumConnects)) - llStart));
            for (int i = 0; i < iCount; i++)
            {
                const int iConnect = m_aiConnects[iStart + i];
                // Stored one-based and signed: a negative or the largest reference has no stored form.
                if (iConnect < 0 || iConnect == INT_MAX)
                {
                    WQFX_BLOCK_LOG_ERROR(rvk::String("Invalid node reference %1 in indexed face set (block ID %2)")
                                             .arg(iConnect)
                                             .arg(m_iID));
                    return false;
                }
                const int iValue = iConnect + 1;
                // The sign can mark the end because one-based values are never 0. Connects 0 1 2 3
                // 4 with starts 0 and 3 are stored as 1 2 -3 4 -5.
                aiStored.Add(i == iCount - 1 ? -iValue : iValue);
            }
        }

        if (!m_pDatabase->WriteDataInt(sName, aiStored, 1))
            return false;
        const WQString sIDsName = sName + u"-IDs";
        if (m_paiIDs && !m_pDatabase->WriteDataInt(sIDsName, *m_paiIDs, 1))
            return false;
        // Runs after the data entries are written and before the descriptor, so the descriptor
        // refers only to entries whose writing succeeded. The blank ID name tells ReadBlock that
        // there are no IDs.
        if (!m_pDatabase->AddFileElement(pRoot, sName, aiStored.GetNumItems(),
                                         m_paiIDs ? sIDsName : WQString(u"")))
            return false;
    }

    if (!WriteDescriptor(*doc))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("File write error"));
        return false;
    }
    return true;
}
