/*
 * Keeps FEM parts and the geometries that hold them in slots: reference counts, owner pointers,
 * version counters, totals, bounding boxes and lookups by id. The setters of a part swap a shared
 * object and raise the matching counter, so whoever caches derived data compares counters to see
 * that it is stale. A geometry puts parts in through SetPart or AddPart, which take a reference
 * and set the owner, and gives them up through ReleaseSlotPart or its destructor, which undo both.
 * Lookups by id walk the slots in order and pass over empty ones.
 */
#include "WQODataFEMGeometry.h"

#include <new>

#include "WQOAABBFEMElementsTree.h"
#include "WQOBoundingBox.h"
#include "WQOFEMElements.h"
#include "WQOGeometry.h"
#include "WQOIFSGeometry.h"
#include "rvkAssert.h"
#include "rvkLog.h"

//==================================================================================================
// WQDataFEMPart
//==================================================================================================

WQDataFEMPart::WQDataFEMPart()
    : m_iID(-1),
      m_pParentGeometry(nullptr),
      m_pTransformation(nullptr),
      m_pElements(nullptr),
      m_pNodes(nullptr),
      m_pIFS(nullptr),
      m_iNodesVersion(0),
      m_iElementsVersion(0),
      m_iIFSVersion(0),
      m_pElementTree(nullptr),
      m_iTreeNodesVersion(-1),
      m_iTreeElementsVersion(-1)
{
}

// Each release has its own try block, so one failed check does not keep the other references, the
// tree or the matrix from being given up.
WQDataFEMPart::~WQDataFEMPart()
{
    // A destructor must not throw: a failed release check is reported and the teardown goes on.
    try
    {
        WQRefCountClass::Release(m_pElements);
    }
    catch (...)
    {
    }
    try
    {
        WQRefCountClass::Release(m_pNodes);
    }
    catch (...)
    {
    }
    try
    {
        WQRefCountClass::Release(m_pIFS);
    }
    catch (...)
    {
    }
    DeleteElementTree();
    delete m_pTransformation;
}

// Ids start at 0 because -1 marks a part whose id was not set yet.
void WQDataFEMPart::SetID(int iID)
{
    RVK_ASSERT(iID >= 0);
    m_iID = iID;
}

int WQDataFEMPart::GetGeometryID() const
{
    RVK_ASSERT(m_pParentGeometry);
    return m_pParentGeometry->GetID();
}

// Searches the owner by id, not by pointer, so the slot is this part's own only while ids are
// unique within the geometry. SetPart and AddPart check that on entry; SetID does not look at the
// other parts.
int WQDataFEMPart::GetPartIndex() const
{
    RVK_ASSERT(m_pParentGeometry);
    const int iIndex = m_pParentGeometry->GetPartIndex(m_iID);
    RVK_ASSERT((iIndex >= 0) && (iIndex < m_pParentGeometry->GetNumParts()));
    return iIndex;
}

// Unlike GetGeometryID this works without an owner: a loose part with id 7 gives (-1, 7).
WQIntPairKey WQDataFEMPart::GetGeometryPartID() const
{
    return WQIntPairKey(m_pParentGeometry ? m_pParentGeometry->GetID() : -1, m_iID);
}

void WQDataFEMPart::SetElements(WQDataFEMElements* pElements)
{
    // Setting the object already held must not release it first: that could drop the last
    // reference and destroy it.
    if (pElements != m_pElements)
    {
        WQRefCountClass::Release(m_pElements);
        m_pElements = pElements;
        WQRefCountClass::AddRef(m_pElements);
    }
    // Outside the test on purpose of the counter: setting the same pointer again after changing
    // the connectivity in place still marks derived data as stale.
    m_iElementsVersion++;
}

int WQDataFEMPart::GetNumElements() const
{
    return m_pElements ? m_pElements->GetNumElements() : 0;
}

void WQDataFEMPart::SetNodes(WQNodes* pNodes)
{
    if (pNodes != m_pNodes)
    {
        WQRefCountClass::Release(m_pNodes);
        m_pNodes = pNodes;
        WQRefCountClass::AddRef(m_pNodes);
    }
    // Counts up for an unchanged pointer too, as in SetElements.
    m_iNodesVersion++;
}

int WQDataFEMPart::GetNumNodes() const
{
    return m_pNodes ? m_pNodes->GetNumNodes() : 0;
}

void WQDataFEMPart::SetIFS(WQIFS* pIFS)
{
    if (pIFS != m_pIFS)
    {
        WQRefCountClass::Release(m_pIFS);
        m_pIFS = pIFS;
        WQRefCountClass::AddRef(m_pIFS);
    }
    // The element tree records a node and an element version but none for the face set, so a new
    // face set alone does not make it stale.
    m_iIFSVersion++;
}

// Copies the matrix, so the caller keeps its own. Passing the part's own matrix, as
// GetTransformation returns it, changes nothing. No version counter moves, since the node
// coordinates stay as they are.
void WQDataFEMPart::SetTransformation(const WQMatrix4& transformation)
{
    if (!m_pTransformation)
        m_pTransformation = new (std::nothrow) WQMatrix4(transformation);
    else if (m_pTransformation != &transformation)
        *m_pTransformation = transformation;
}

void WQDataFEMPart::DeleteElementTree()
{
    // Deleting runs the tree's destructor, which needs the full class and therefore the include of
    // its header; the forward declaration in this class's header is not enough.
    delete m_pElementTree;
    m_pElementTree = nullptr;
    // The part's own counters start at 0 and count up, so -1 stands for no tree built.
    m_iTreeNodesVersion = -1;
    m_iTreeElementsVersion = -1;
}

bool WQDataFEMPart::GetNode(int iIndex, WQNode* pNode) const
{
    RVK_ASSERT(pNode);
    // Also covers a part without a node set: its count is 0, so no index is in range and the
    // pointer below is not meant to be reached.
    RVK_ASSERT((iIndex >= 0) && (iIndex < GetNumNodes()));
    m_pNodes->GetNode(iIndex, pNode);
    return true;
}

bool WQDataFEMPart::GetElement(int iIndex, WQElement* pElement, bool bNodeIDs, bool bNodeCoordinates) const
{
    RVK_ASSERT(pElement);
    RVK_ASSERT((iIndex >= 0) && (iIndex < GetNumElements()));
    if (!m_pElements || !m_pNodes)
    {
        rvk::Logger* pLogger = rvk::LogManager::instance()->logger(rvk::String("tov.rvk.unstruct"));
        if (pLogger && pLogger->isDebugEnabled())
            pLogger->debug(rvk::String("No elements or nodes available"),
                           rvk::CodeLocation(__FILE__, __func__, __LINE__));
        return false;
    }
    // Fills the record with node indices into the part's node set; the branches below replace or
    // supplement them. When both flags are set, the ids win and no coordinates are fetched.
    m_pElements->GetElement(iIndex, pElement);
    const WQIntArray* paiConnIdx = pElement->GetConnects();
    if (bNodeIDs)
    {
        RVK_ASSERT(paiConnIdx);
        // Works on a copy because the record gives its list out as const. If nodes 0, 2 and 5 have
        // the ids 10, 12 and 15, the list (0, 2, 5) becomes (10, 12, 15), and its values can no
        // longer be used as indices.
        WQIntArray aiIDs(*paiConnIdx);
        for (int k = 0; k < aiIDs.GetNumItems(); k++)
            aiIDs.Set(k, m_pNodes->GetNodeID(aiIDs[k]));
        pElement->SetNodeIndices(aiIDs);
        return true;
    }
    if (bNodeCoordinates)
    {
        RVK_ASSERT(paiConnIdx);
        const int iNum = paiConnIdx->GetNumItems();
        if (iNum > 0)
        {
            // The array is handed over to the record below and is not deleted here. Entry k
            // belongs to position k of the element's node list, so the order of the connectivity
            // is kept.
            WQNode* pNodes = new WQNode[iNum];
            for (int k = 0; k < iNum; k++)
                m_pNodes->GetNode(paiConnIdx->Get(k), &pNodes[k]);
            pElement->AdoptNodes(pNodes);
        }
        return true;
    }
    return true;
}

//==================================================================================================
// WQDataFEMGeometry
//==================================================================================================

WQDataFEMGeometry::WQDataFEMGeometry() : m_iID(-1) {}

// Parts that someone else still holds live on, so their owner pointer is cleared before the
// geometry's reference goes.
WQDataFEMGeometry::~WQDataFEMGeometry()
{
    for (int i = 0; i < m_apParts.GetSize(); i++)
    {
        WQDataFEMPart* pPart = m_apParts[i];
        if (!pPart)
            continue;
        // A destructor must not throw: a failed check is reported and the teardown goes on.
        try
        {
            if (pPart->GetOwnerGeometry())
            {
                RVK_ASSERT(pPart->GetOwnerGeometry() == this);
                pPart->SetOwnerGeometry(nullptr);
            }
        }
        catch (...)
        {
        }
        // Separate from the owner check above, so the reference is given up even when that check
        // fails.
        try
        {
            WQRefCountClass::Release(pPart);
        }
        catch (...)
        {
        }
        m_apParts[i] = nullptr;
    }
    m_apParts.RemoveAll();
}

void WQDataFEMGeometry::SetID(int iID)
{
    RVK_ASSERT(iID >= 0);
    m_iID = iID;
}

void WQDataFEMGeometry::ReleaseSlotPart(int iIndex)
{
    WQDataFEMPart* pPart = m_apParts[iIndex];
    if (!pPart)
        return;
    // The slot is emptied first and the owner cleared before the release: the release may destroy
    // the part, after which neither the slot nor this method may touch it.
    m_apParts[iIndex] = nullptr;
    // Held elsewhere, the part must not point at a geometry it has left.
    if (pPart->GetOwnerGeometry() == this)
        pPart->SetOwnerGeometry(nullptr);
    WQRefCountClass::Release(pPart);
}

void WQDataFEMGeometry::SetNumParts(int iNumParts)
{
    if (iNumParts < m_apParts.GetSize())
    {
        // A negative count is smaller than any size, so it lands in this branch and is caught
        // here.
        RVK_ASSERT(iNumParts >= 0 && iNumParts < m_apParts.GetSize());
        // The array holds plain pointers and knows nothing of references, so the parts must be
        // given up before it shrinks. Going from 5 slots to 3 releases slots 3 and 4.
        for (int i = iNumParts; i < m_apParts.GetSize(); i++)
            ReleaseSlotPart(i);
    }
    m_apParts.SetSize(iNumParts);
}

// A linear search over the slots, so calling it once per part costs quadratic time in large
// geometries.
int WQDataFEMGeometry::GetPartIndex(int iPartID) const
{
    for (int i = 0; i < m_apParts.GetSize(); i++)
    {
        const WQDataFEMPart* pPart = m_apParts[i];
        if (pPart && pPart->GetID() == iPartID)
            return i;
    }
    return -1;
}

WQDataFEMPart* WQDataFEMGeometry::GetPartByID(int iPartID)
{
    const int iIndex = GetPartIndex(iPartID);
    return iIndex == -1 ? nullptr : m_apParts[iIndex];
}

const WQDataFEMPart* WQDataFEMGeometry::GetPartByID(int iPartID) const
{
    const int iIndex = GetPartIndex(iPartID);
    return iIndex == -1 ? nullptr : m_apParts[iIndex];
}

// A null part empties the slot but keeps it, so the other slots' indices stay; RemovePart takes
// the slot away as well.
void WQDataFEMGeometry::SetPart(int iIndex, WQDataFEMPart* pPart)
{
    if (pPart)
    {
        RVK_ASSERT(pPart->GetID() >= 0);
        RVK_ASSERT(GetPartIndex(pPart->GetID()) == -1);
        // A part belongs to one geometry at a time.
        RVK_ASSERT(pPart->GetOwnerGeometry() == nullptr || pPart->GetOwnerGeometry() == this);
    }
    RVK_ASSERT(iIndex >= 0 && iIndex < m_apParts.GetSize());
    if (m_apParts[iIndex] != pPart)
    {
        ReleaseSlotPart(iIndex);
        m_apParts[iIndex] = pPart;
        WQRefCountClass::AddRef(pPart);
    }
    if (m_apParts[iIndex])
        m_apParts[iIndex]->SetOwnerGeometry(this);
}

int WQDataFEMGeometry::AddPart(WQDataFEMPart* pPart)
{
    if (pPart)
    {
        RVK_ASSERT(pPart->GetID() >= 0);
        // A duplicate id is an ordinary refusal here, where SetPart treats it as a failed check.
        // With ids 3 and 7 present, adding another part with id 7 returns -1 and leaves both the
        // part and the geometry unchanged. A null part skips these tests and adds an empty slot.
        if (GetPartIndex(pPart->GetID()) != -1)
            return -1;
        // A part belongs to one geometry at a time.
        RVK_ASSERT(pPart->GetOwnerGeometry() == nullptr);
    }
    const int iIndex = m_apParts.Add(pPart);
    if (iIndex == -1)
        return -1;
    // Reference and owner are set only once the array has taken the part, so a failed Add leaves
    // nothing to undo.
    if (pPart)
    {
        WQRefCountClass::AddRef(pPart);
        pPart->SetOwnerGeometry(this);
    }
    return iIndex;
}

bool WQDataFEMGeometry::RemovePart(int iIndex)
{
    RVK_ASSERT(iIndex >= 0 && iIndex < m_apParts.GetSize());
    // An empty slot is left in place and reported as false.
    if (!m_apParts[iIndex])
        return false;
    ReleaseSlotPart(iIndex);
    m_apParts.RemoveAt(iIndex);
    return true;
}

namespace {

// The box of the eight transformed corners.
WQBoundingBox TransformBox(const WQBoundingBox& box, const WQMatrix4& m)
{
    // All eight corners are needed because a rotation changes which ones are extreme. Turning the
    // unit square by 45 degrees takes (0, 0) and (1, 1) to points with x = 0; only the other two
    // corners give the width from about -0.71 to 0.71.
    WQBoundingBox result;
    result.Reset();
    const WQVector& vMin = box.GetMin();
    const WQVector& vMax = box.GetMax();
    for (int i = 0; i < 8; i++)
    {
        // Bits 0, 1 and 2 of i choose maximum or minimum for x, y and z: i = 5 (binary 101) gives
        // maximum x, minimum y, maximum z.
        WQVector corner((i & 1) ? vMax.x : vMin.x, (i & 2) ? vMax.y : vMin.y, (i & 4) ? vMax.z : vMin.z);
        corner.Transform(m);
        result.Add(corner);
    }
    return result;
}

}  // namespace

bool WQDataFEMGeometry::GetBoundingBox(WQBoundingBox* pBox) const
{
    RVK_ASSERT(pBox);
    pBox->Reset();
    bool bAny = false;
    for (int i = 0; i < m_apParts.GetSize(); i++)
    {
        const WQDataFEMPart* pPart = m_apParts[i];
        RVK_ASSERT(pPart);
        // The node set's box is a cache: recomputing it does not change the nodes.
        WQNodes* pNodes = const_cast<WQNodes*>(pPart->GetNodes());
        if (!pNodes || pNodes->GetNumNodes() < 1)
            continue;
        WQBoundingBox box;
        if (!pNodes->GetBoundingBox(&box))
            continue;
        // Transforms the part's box, not its nodes. That is cheap, but under a rotation the result
        // can be larger than the tightest box around the transformed nodes.
        if (pPart->GetTransformation())
            box = TransformBox(box, *pPart->GetTransformation());
        pBox->Add(box);
        bAny = true;
    }
    return bAny;
}

// Moves the stored coordinates, in each part's own frame; a part's transformation is left alone
// and still applies on top.
void WQDataFEMGeometry::TranslateNodes(const WQVector& offset)
{
    for (int i = 0; i < m_apParts.GetSize(); i++)
    {
        WQDataFEMPart* pPart = m_apParts[i];
        if (!pPart || !pPart->GetNodes())
            continue;
        pPart->GetNodes()->Translate(offset);
        // The element tree boxes the old coordinates, so the node version must rise with every
        // move. The element version stays, since the connectivity refers to nodes by index.
        pPart->SetNodesVersion(pPart->GetNodesVersion() + 1);
    }
}

void WQDataFEMGeometry::ScaleNodes(double dFactor)
{
    for (int i = 0; i < m_apParts.GetSize(); i++)
    {
        WQDataFEMPart* pPart = m_apParts[i];
        if (!pPart)
            continue;
        if (pPart->GetNodes())
            pPart->GetNodes()->Scale(dFactor);
        pPart->SetNodesVersion(pPart->GetNodesVersion() + 1);
    }
}

void WQDataFEMGeometry::ScaleNodes(double dX, double dY, double dZ)
{
    for (int i = 0; i < m_apParts.GetSize(); i++)
    {
        WQDataFEMPart* pPart = m_apParts[i];
        if (!pPart)
            continue;
        if (pPart->GetNodes())
            pPart->GetNodes()->Scale(dX, dY, dZ);
        pPart->SetNodesVersion(pPart->GetNodesVersion() + 1);
    }
}

int WQDataFEMGeometry::GetTotalNumNodes() const
{
    int iTotal = 0;
    for (int i = 0; i < m_apParts.GetSize(); i++)
        if (m_apParts[i])
            iTotal += m_apParts[i]->GetNumNodes();
    return iTotal;
}

int WQDataFEMGeometry::GetTotalNumElements() const
{
    int iTotal = 0;
    for (int i = 0; i < m_apParts.GetSize(); i++)
        if (m_apParts[i])
            iTotal += m_apParts[i]->GetNumElements();
    return iTotal;
}

// Sums connectivity entries, not distinct nodes: two 8-node elements sharing a face of 4 nodes
// count 16, though they have only 12 nodes between them.
int WQDataFEMGeometry::GetTotalNumElementNodes() const
{
    int iTotal = 0;
    for (int i = 0; i < m_apParts.GetSize(); i++)
        if (m_apParts[i] && m_apParts[i]->GetElements())
            iTotal += m_apParts[i]->GetElements()->GetNumConnects();
    return iTotal;
}

int WQDataFEMGeometry::GetTotalNumIFSPolygons() const
{
    int iTotal = 0;
    for (int i = 0; i < m_apParts.GetSize(); i++)
        if (m_apParts[i] && m_apParts[i]->GetIFS())
            iTotal += m_apParts[i]->GetIFS()->GetNumPolygons();
    return iTotal;
}

int WQDataFEMGeometry::GetTotalNumIFSConnects() const
{
    int iTotal = 0;
    for (int i = 0; i < m_apParts.GetSize(); i++)
        if (m_apParts[i] && m_apParts[i]->GetIFS())
            iTotal += m_apParts[i]->GetIFS()->GetNumConnects();
    return iTotal;
}

// The node index counts within its part, so it means little without the part index. If slot 0
// lacks the id, slot 1 is empty and slot 2 has it at index 5, the outputs are 5 and 2. Either
// output pointer may be null.
bool WQDataFEMGeometry::FindNodeByID(int iNodeID, int* piNodeIndex, int* piPartIndex) const
{
    for (int i = 0; i < m_apParts.GetSize(); i++)
    {
        const WQDataFEMPart* pPart = m_apParts[i];
        if (!pPart || !pPart->GetNodes())
            continue;
        const int iIndex = pPart->GetNodes()->GetIndexFromID(iNodeID);
        if (iIndex >= 0)
        {
            if (piNodeIndex)
                *piNodeIndex = iIndex;
            if (piPartIndex)
                *piPartIndex = i;
            return true;
        }
    }
    return false;
}

// Works like FindNodeByID, but on the connectivity: a part that has nodes and no elements is
// passed over.
bool WQDataFEMGeometry::FindElementByID(int iElementID, int* piElementIndex, int* piPartIndex) const
{
    for (int i = 0; i < m_apParts.GetSize(); i++)
    {
        const WQDataFEMPart* pPart = m_apParts[i];
        if (!pPart || !pPart->GetElements())
            continue;
        const int iIndex = pPart->GetElements()->GetElementIndexFromID(iElementID);
        if (iIndex >= 0)
        {
            if (piElementIndex)
                *piElementIndex = iIndex;
            if (piPartIndex)
                *piPartIndex = i;
            return true;
        }
    }
    return false;
}
