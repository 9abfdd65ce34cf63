/*
 * Holds a block's node positions and optional IDs and moves them between memory and the database's
 * data files. An XML descriptor states the node count, the data file names and whether there are
 * IDs; ReadBlock follows it to fill the arrays, and WriteBlock stores the data before the
 * descriptor. Whether m_paiNodeIDs is null decides if the nodes have IDs. m_paiSortedIDs is a
 * lookup built on that array, so it is freed before the array and rebuilt when the IDs change.
 */
#include "WQOWQFxNodeBlock.h"

#include "WQOLinAlgebra.h"
#include "WQOWQFxDatabase.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"

WQFxNodeBlock::WQFxNodeBlock(WQFxDatabase* pDatabase, int iID)
    : WQFxBlock(pDatabase, iID), m_paiNodeIDs(nullptr), m_paiSortedIDs(nullptr)
{
    m_blockType = WQFX_BLOCK_NODES;
}

WQFxNodeBlock::~WQFxNodeBlock()
{
    delete m_paiSortedIDs;
    m_paiSortedIDs = nullptr;
    delete m_paiNodeIDs;
    m_paiNodeIDs = nullptr;
    m_avNodes.Free();
}

void WQFxNodeBlock::Clear()
{
    m_avNodes.Free();
    delete m_paiSortedIDs;
    m_paiSortedIDs = nullptr;
    delete m_paiNodeIDs;
    m_paiNodeIDs = nullptr;
    // Makes the next ReadBlock load the data again instead of returning early.
    m_bRead = false;
}

// Until the block is read, each call opens the descriptor anew, so a loop should keep the result.
// A missing descriptor or File element counts as 0 nodes.
int WQFxNodeBlock::GetNumNodes()
{
    if (m_bRead)
        return m_avNodes.GetNumItems();

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = GetRootElement(doc.p());
    if (!pRoot)
        return 0;
    rvk::XmlElement* pFile = pRoot->firstChildElement("File");
    if (!pFile)
        return 0;
    // The descriptor comes from a file: a missing count is no broken precondition.
    bool bFound = false;
    const int iNumItems = pFile->getAttributeInt("NumItems", 0, &bFound);
    return bFound ? iNumItems : 0;
}

// With IDs this needs the finder, which ReadBlock creates; SetNodeIDs and AllocateNodes only
// refresh one that exists. Without IDs, a block of 5 nodes gives 4 for ID 4 and -1 for ID 5.
int WQFxNodeBlock::GetNodeIndex(int iNodeID)
{
    if (m_paiNodeIDs)
    {
        RVK_ASSERT(m_paiSortedIDs);
        return m_paiSortedIDs->Find(iNodeID);
    }
    return iNodeID < m_avNodes.GetNumItems() ? iNodeID : -1;
}

void WQFxNodeBlock::SetNodeIDs(const WQIntArray* paiNodeIDs)
{
    if (!paiNodeIDs)
    {
        // The lookup searches the ID array in place: it must not outlive it.
        delete m_paiSortedIDs;
        m_paiSortedIDs = nullptr;
        delete m_paiNodeIDs;
        m_paiNodeIDs = nullptr;
        return;
    }
    // An existing array object is refilled rather than replaced, because the finder was
    // constructed with a pointer to it. Its index still reflects the old IDs and is rebuilt below.
    if (!m_paiNodeIDs)
        m_paiNodeIDs = new WQIntArray;
    *m_paiNodeIDs = *paiNodeIDs;
    if (m_paiSortedIDs)
        m_paiSortedIDs->BuildIndex();
}

bool WQFxNodeBlock::SetNodes(const float* pfNodes, int iNumNodes, const int* piNodeIDs)
{
    RVK_ASSERT(pfNodes && (iNumNodes >= 0));
    if (iNumNodes > 0)
        m_avNodes.SetFloatData(pfNodes, iNumNodes, 0);
    // Also reached with zero nodes, where the copy above is skipped: setting the count to 0 then
    // hides the nodes held before.
    if (m_avNodes.GetNumAllocated() > 0)
        m_avNodes.SetNumItems(iNumNodes);

    if (piNodeIDs)
    {
        WQIntArray aiIDs;
        if (iNumNodes > 0)
            aiIDs.SetData(piNodeIDs, iNumNodes, 0);
        SetNodeIDs(&aiIDs);
    }
    else
        SetNodeIDs(nullptr);
    return true;
}

// Replaces positions and IDs together; a null paiNodeIDs removes earlier IDs, which would
// otherwise be matched to the new nodes.
bool WQFxNodeBlock::SetNodes(const WQVectorFloatArray& avNodes, const WQIntArray* paiNodeIDs)
{
    m_avNodes.CopyData(avNodes);
    m_avNodes.SetNumItems(avNodes.GetNumItems());
    SetNodeIDs(paiNodeIDs);
    return true;
}

bool WQFxNodeBlock::SetNodes(const WQVectorArray& avNodes, const WQIntArray* paiNodeIDs)
{
    m_avNodes.CopyData(avNodes);
    m_avNodes.SetNumItems(avNodes.GetNumItems());
    SetNodeIDs(paiNodeIDs);
    return true;
}

// Fewer than one node is refused and leaves the block as it was. The ID array gets the same room
// as the nodes, so AddNode can fill both in step.
bool WQFxNodeBlock::AllocateNodes(int iNumNodes, bool bWithIDs)
{
    if (iNumNodes < 1)
        return false;
    m_avNodes.Allocate(iNumNodes, -1, false);
    if (bWithIDs)
    {
        if (!m_paiNodeIDs)
            m_paiNodeIDs = new WQIntArray;
        m_paiNodeIDs->Allocate(iNumNodes, -1, false);
        if (m_paiSortedIDs)
            m_paiSortedIDs->BuildIndex();
    }
    else
        SetNodeIDs(nullptr);
    return true;
}

// After room was made for 2 nodes, a third call returns false. An ID's position in its array is
// taken as the node's index, so give IDs to all nodes or, with a negative iNodeID, to none.
bool WQFxNodeBlock::AddNode(const WQVectorFloat& node, int iNodeID)
{
    if (m_avNodes.GetNumItems() >= m_avNodes.GetNumAllocated())
        return false;
    m_avNodes.Add(node);
    if (iNodeID < 0)
        return true;
    if (!m_paiNodeIDs || m_paiNodeIDs->GetNumItems() >= m_paiNodeIDs->GetNumAllocated())
        return false;
    m_paiNodeIDs->Add(iNodeID);
    return true;
}

// Converts the nodes in memory one by one into the caller's array and does not trigger a read;
// without nodes the target is freed.
void WQFxNodeBlock::GetNodes(WQVectorArray* pNodeVectorArray)
{
    RVK_ASSERT(pNodeVectorArray);
    const int iNumNodes = m_avNodes.GetNumItems();
    if (iNumNodes < 1)
    {
        pNodeVectorArray->Free();
        return;
    }
    pNodeVectorArray->Allocate(iNumNodes, -1, true);
    for (int i = 0; i < iNumNodes; i++)
        (*pNodeVectorArray)[i] = WQVector(m_avNodes[i]);
}

void WQFxNodeBlock::FillNodes(const WQVectorFloat& node)
{
    const int iNumNodes = m_avNodes.GetNumItems();
    for (int i = 0; i < iNumNodes; i++)
        m_avNodes[i] = node;
}

// m_bRead is set last, so after a failure a later call tries again. A descriptor without file
// details is no error: nothing is loaded and the block counts as read.
bool WQFxNodeBlock::ReadBlock()
{
    if (m_bRead)
        return true;
    if (!CheckDatabaseForRead())
        return false;

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = GetRootElement(doc.p());
    if (!pRoot)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Invalid XML"));
        return false;
    }

    const bool bWithID = pRoot->getAttributeBool("WithID", false);

    WQString sFilename;
    WQString sIDsFilename;
    int iNumItems = -1;
    bool bIDsRead = false;
    if (m_pDatabase->GetFileElement(pRoot, &sFilename, &iNumItems, &sIDsFilename))
    {
        if (!m_pDatabase->ReadDataVector(sFilename, &m_avNodes, iNumItems))
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading node data"));
            return false;
        }
        if (bWithID && !sIDsFilename.IsBlank())
        {
            // The array is about to be refilled, so the old finder goes first; if the read fails,
            // no lookup over outdated IDs remains.
            delete m_paiSortedIDs;
            m_paiSortedIDs = nullptr;
            if (!m_paiNodeIDs)
                m_paiNodeIDs = new WQIntArray;
            if (!m_pDatabase->ReadDataInt(sIDsFilename, m_paiNodeIDs, iNumItems))
            {
                WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading node IDs"));
                return false;
            }
            bIDsRead = true;
        }
    }

    if (bIDsRead)
    {
        delete m_paiSortedIDs;
        m_paiSortedIDs = new WQIntArrayFinder(m_paiNodeIDs);
        m_paiSortedIDs->BuildIndex();
    }

    m_bRead = true;
    return true;
}

// Data files come first: if one cannot be written, the method returns before storing a descriptor
// that names it. An empty block gets a descriptor without a File element, which GetNumNodes reads
// as 0.
bool WQFxNodeBlock::WriteBlock()
{
    RVK_ASSERT(m_pDatabase);
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = CreateRootElement(doc.p());
    pRoot->setAttributeBool("WithID", m_paiNodeIDs != nullptr);

    const WQString sName = GetDescriptorName();
    const int iNumNodes = m_avNodes.GetNumItems();
    if (iNumNodes > 0)
    {
        const WQString sIDsName = sName + u"-IDs";
        if (!m_pDatabase->WriteDataVector(sName, m_avNodes))
            return false;
        if (m_paiNodeIDs && !m_pDatabase->WriteDataInt(sIDsName, *m_paiNodeIDs, 1))
            return false;
        m_pDatabase->AddFileElement(pRoot, sName, iNumNodes, m_paiNodeIDs ? sIDsName : WQString(u""));
    }

    if (!WriteDescriptor(*doc))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("File write error"));
        return false;
    }
    return true;
}

