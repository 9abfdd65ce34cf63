/*
 * Holds mesh geometry in memory: a node set stored as parallel arrays, and elements and polygons
 * that refer to nodes. Coordinates, optional IDs and optional source indices share one index per
 * node, so edits that add, insert or remove nodes touch every array present. The node set caches a
 * bounding box behind a dirty flag: edits set the flag, and the next non-const query recomputes
 * the box. Elements and polygons hold either node indices or their own node records, and storing
 * one form frees the other. Elements filled with IDs are turned into index form by looking each ID
 * up in a node set.
 */
#include "WQOGeometry.h"

#include <new>

#include "WQOConvert.h"
#include "rvkAssert.h"

//==================================================================================================
// WQNodes
//==================================================================================================

WQNodes::WQNodes(bool bWithIDs, bool bWithSourceIndices)
    : m_paNodes(nullptr), m_paiIDs(nullptr), m_paiSourceIndices(nullptr)
{
    m_paNodes = new WQVectorArray;
    RVK_ASSERT(m_paNodes);
    // The optional arrays exist only on request. Later methods test the pointer to decide whether
    // nodes carry IDs or source indices, so a null pointer is a valid state and not an error.
    if (bWithIDs)
    {
        m_paiIDs = new WQIntArray;
        RVK_ASSERT(m_paiIDs);
    }
    if (bWithSourceIndices)
    {
        m_paiSourceIndices = new WQIntArray;
        RVK_ASSERT(m_paiSourceIndices);
    }
}

// Takes ownership of the three arrays: the destructor deletes them, so each must come from new and
// must not be deleted by the caller. The two index arrays may be null.
WQNodes::WQNodes(WQVectorArray* pNodeArray, WQIntArray* paiIDs, WQIntArray* paiSourceIndices)
    : m_paNodes(pNodeArray), m_paiIDs(paiIDs), m_paiSourceIndices(paiSourceIndices)
{
    RVK_ASSERT(pNodeArray);
}

// Wraps raw buffers in new array objects. One count serves all three buffers, so the IDs and
// source indices, when given, must hold iNumItems entries as well.
WQNodes::WQNodes(WQVector* pNodes, int iNumItems, int* piIDs, int* piSourceIndices)
    : m_paNodes(nullptr), m_paiIDs(nullptr), m_paiSourceIndices(nullptr)
{
    RVK_ASSERT(pNodes);
    RVK_ASSERT(iNumItems > 0);
    m_paNodes = new WQVectorArray;
    m_paNodes->AttachData(pNodes, iNumItems);
    if (piIDs)
    {
        m_paiIDs = new WQIntArray;
        m_paiIDs->AttachData(piIDs, iNumItems);
    }
    if (piSourceIndices)
    {
        m_paiSourceIndices = new WQIntArray;
        m_paiSourceIndices->AttachData(piSourceIndices, iNumItems);
    }
}

WQNodes::~WQNodes()
{
    delete m_paNodes;
    delete m_paiIDs;
    delete m_paiSourceIndices;
}

WQNodes& WQNodes::operator=(const WQNodes& other)
{
    if (this == &other)
        return *this;  // releasing first would free the source

    delete m_paNodes;
    delete m_paiIDs;
    delete m_paiSourceIndices;
    // Cleared before the allocations below, so that if one of them throws, the destructor does not
    // delete the old arrays a second time.
    m_paNodes = nullptr;
    m_paiIDs = nullptr;
    m_paiSourceIndices = nullptr;

    m_boundingBox = other.m_boundingBox;
    // The coordinate array is created even when the source has none, because most methods
    // dereference it unchecked. The optional arrays stay null when the source lacks them.
    m_paNodes = other.m_paNodes ? new WQVectorArray(*other.m_paNodes) : new WQVectorArray;
    if (other.m_paiIDs)
        m_paiIDs = new WQIntArray(*other.m_paiIDs);
    if (other.m_paiSourceIndices)
        m_paiSourceIndices = new WQIntArray(*other.m_paiSourceIndices);
    return *this;
}

void WQNodes::GetNode(int iIndex, WQNode* pNode) const
{
    RVK_ASSERT(pNode);
    RVK_ASSERT((iIndex >= 0) && (iIndex < GetNumNodes()));
    pNode->Set(m_paNodes->Get(iIndex), GetNodeID(iIndex), GetSourceIndex(iIndex));
}

// Linear search, so the cost grows with the node count on each call. With duplicate IDs the first
// match wins: for IDs 10, 20, 20 a search for 20 returns 1. Returns -1 when the set has no IDs or
// none matches.
int WQNodes::GetIndexFromID(int iID) const
{
    if (!m_paiIDs)
        return -1;
    const int iNumNodes = GetNumNodes();
    const int* piIDs = m_paiIDs->GetPtr();
    for (int i = 0; i < iNumNodes && i < m_paiIDs->GetNumItems(); i++)
        if (piIDs[i] == iID)
            return i;
    return -1;
}

int WQNodes::AddNode(const WQVector& coordinate, int iID, int iSourceIndex)
{
    // Checked before anything is appended, so that a refused node leaves the arrays in step.
    RVK_ASSERT(iID < 0 || m_paiIDs);
    RVK_ASSERT(iSourceIndex < 0 || m_paiSourceIndices);

    m_paNodes->Append(coordinate);
    // Once the array exists, every added node gets an entry, even a negative one for "no ID".
    // Skipping it would shift the IDs of all later nodes against their coordinates.
    if (m_paiIDs)
    {
        m_paiIDs->Append(iID);
        RVK_ASSERT(m_paiIDs->GetNumItems() == m_paNodes->GetNumItems());
    }
    if (m_paiSourceIndices)
    {
        m_paiSourceIndices->Append(iSourceIndex);
        RVK_ASSERT(m_paiSourceIndices->GetNumItems() == m_paNodes->GetNumItems());
    }
    m_boundingBox.Add(coordinate);
    // The flag is set even though the box was just extended, so the const GetBoundingBox cannot be
    // used until the box has been recomputed.
    m_boundingBox.SetDirty(true);
    return m_paNodes->GetNumItems() - 1;
}

void WQNodes::AddNodes(const WQNode* pNodes, int iNumNodes)
{
    RVK_ASSERT(pNodes);
    RVK_ASSERT(iNumNodes > 0);
    for (int i = 0; i < iNumNodes; i++)
        AddNode(pNodes[i].GetCoordinate(), pNodes[i].GetID(), pNodes[i].GetSourceIndex());
    m_boundingBox.SetDirty(true);
}

void WQNodes::SetNode(int iIndex, const WQNode& node)
{
    RVK_ASSERT((iIndex >= 0) && (iIndex < GetNumNodes()));
    // Checked before the coordinate is written, so that a refused node changes nothing.
    if (node.GetID() >= 0)
        RVK_ASSERT(m_paiIDs);
    if (node.GetSourceIndex() >= 0)
        RVK_ASSERT(m_paiSourceIndices);

    SetCoordinate(iIndex, node.GetCoordinate());
    // A negative ID or source index in the record means "not given": the stored value is kept, not
    // cleared.
    if (node.GetID() >= 0)
        SetNodeID(iIndex, node.GetID());
    if (node.GetSourceIndex() >= 0)
        SetSourceIndex(iIndex, node.GetSourceIndex());
    m_boundingBox.SetDirty(true);
}

bool WQNodes::InsertNode(int iIndex, const WQVector& coordinate, int iID, int iSourceIndex)
{
    RVK_ASSERT(m_paNodes);
    // The index must name an existing node, which the new one is placed before. Appending at the
    // end, or adding to an empty set, has to go through AddNode.
    RVK_ASSERT((iIndex >= 0) && (iIndex < GetNumNodes()));
    // Stricter than AddNode: an ID must be given exactly when the set has an ID array. With an ID
    // array present, an iID of -1 fails here, while AddNode would store it. The same holds for
    // source indices below.
    RVK_ASSERT(((iID < 0) && !m_paiIDs) || ((iID >= 0) && m_paiIDs));
    RVK_ASSERT(((iSourceIndex < 0) && !m_paiSourceIndices) || ((iSourceIndex >= 0) && m_paiSourceIndices));

    m_paNodes->Insert(iIndex, coordinate);
    if (m_paiIDs)
        m_paiIDs->Insert(iIndex, iID);
    if (m_paiSourceIndices)
        m_paiSourceIndices->Insert(iIndex, iSourceIndex);
    // A new node can only grow the box, so a clean box stays clean.
    m_boundingBox.Add(coordinate);
    return true;
}

bool WQNodes::InsertNode(int iIndex, const WQNode& node)
{
    return InsertNode(iIndex, node.GetCoordinate(), node.GetID(), node.GetSourceIndex());
}

bool WQNodes::RemoveNode(int iIndex)
{
    RVK_ASSERT(m_paNodes);
    RVK_ASSERT((iIndex >= 0) && (iIndex < GetNumNodes()));
    return RemoveNodes(iIndex, 1);
}

// Removes the same range from each array so that they stay in step. Later nodes move down, and
// elements or polygons holding node indices are not renumbered here: after removing node 2, the
// former node 3 is node 2.
bool WQNodes::RemoveNodes(int iStartIndex, int iNumNodes)
{
    m_paNodes->Remove(iStartIndex, iNumNodes);
    if (m_paiIDs)
        m_paiIDs->Remove(iStartIndex, iNumNodes);
    if (m_paiSourceIndices)
        m_paiSourceIndices->Remove(iStartIndex, iNumNodes);
    // A removed node may have defined an edge of the box. Adding points can only grow a box, so
    // shrinking it takes a full recomputation.
    m_boundingBox.SetDirty(true);
    return true;
}

bool WQNodes::SetNumNodes(int iNumNodes)
{
    RVK_ASSERT(m_paNodes);
    RVK_ASSERT(iNumNodes >= 0);

    // A changed count makes the cached box stale.
    if (iNumNodes != m_paNodes->GetNumItems())
        m_boundingBox.SetDirty(true);

    // Zero empties the arrays but keeps the array objects, so a set that carried IDs or source
    // indices still does when nodes are added again.
    if (iNumNodes == 0)
    {
        m_paNodes->Free();
        if (m_paiIDs)
            m_paiIDs->Free();
        if (m_paiSourceIndices)
            m_paiSourceIndices->Free();
        return true;
    }

    m_paNodes->Resize(iNumNodes, -1, true);
    if (m_paiIDs)
        m_paiIDs->Resize(iNumNodes, -1, true);
    if (m_paiSourceIndices)
        m_paiSourceIndices->Resize(iNumNodes, -1, true);
    return true;
}

// Takes ownership of the array and deletes the previous one. Handing back the array already held
// is allowed and only marks the box dirty, as its coordinates may have been changed from outside.
void WQNodes::SetNodeArray(WQVectorArray* pNodeArray)
{
    RVK_ASSERT(pNodeArray);
    if (pNodeArray != m_paNodes)
    {
        delete m_paNodes;
        m_paNodes = pNodeArray;
    }
    m_boundingBox.SetDirty(true);
}

bool WQNodes::SetNodes(const WQVectorArray& aNodes)
{
    if (!m_paNodes)
    {
        // Allocated without throwing, so that running out of memory here is reported through the
        // return value.
        m_paNodes = new (std::nothrow) WQVectorArray;
        if (!m_paNodes)
            return false;
    }
    if (aNodes.GetNumItems() > 0)
        m_paNodes->SetData(aNodes.GetPtr(), aNodes.GetNumItems(), 0);
    m_boundingBox.SetDirty(true);
    return true;
}

void WQNodes::AttachNodeData(WQVector* pData, int iNumItems)
{
    RVK_ASSERT(m_paNodes);
    m_paNodes->AttachData(pData, iNumItems);
    m_boundingBox.SetDirty(true);
}

void WQNodes::SetSharedNodeData(WQVector* pData, int iNumItems)
{
    RVK_ASSERT(m_paNodes);
    m_paNodes->SetSharedData(pData, iNumItems);
}

// Needs an ID array to be present already, unlike SetIDs, which creates one. The caller has to
// keep the count equal to the number of nodes.
void WQNodes::AttachIDData(int* piIDs, int iNumItems)
{
    RVK_ASSERT(m_paiIDs);
    m_paiIDs->AttachData(piIDs, iNumItems);
}

void WQNodes::SetSharedIDData(int* piIDs, int iNumItems)
{
    RVK_ASSERT(m_paiIDs);
    m_paiIDs->SetSharedData(piIDs, iNumItems);
}

// Takes ownership. Null is accepted and drops the IDs altogether, which Interpolate relies on to
// clear them.
void WQNodes::SetIDArray(WQIntArray* paiIDs)
{
    if (paiIDs == m_paiIDs)
        return;  // already adopted; releasing it would leave a dangling array
    delete m_paiIDs;
    m_paiIDs = paiIDs;
}

bool WQNodes::SetIDs(const WQIntArray& aiIDs)
{
    if (&aiIDs == m_paiIDs)
        return true;
    if (!m_paiIDs)
        m_paiIDs = new WQIntArray;
    *m_paiIDs = aiIDs;
    return true;
}

void WQNodes::AttachSourceIndexData(int* piIndexArray, int iNumItems)
{
    RVK_ASSERT(piIndexArray);
    RVK_ASSERT(m_paiSourceIndices);
    m_paiSourceIndices->AttachData(piIndexArray, iNumItems);
}

void WQNodes::SetSharedSourceIndexData(int* piIndexArray, int iNumItems)
{
    RVK_ASSERT(piIndexArray);
    RVK_ASSERT(m_paiSourceIndices);
    m_paiSourceIndices->SetSharedData(piIndexArray, iNumItems);
}

void WQNodes::SetSourceIndexArray(WQIntArray* paiSourceIndices)
{
    if (paiSourceIndices == m_paiSourceIndices)
        return;  // already adopted; releasing it would leave a dangling array
    delete m_paiSourceIndices;
    m_paiSourceIndices = paiSourceIndices;
}

bool WQNodes::SetSourceIndices(const WQIntArray& aiSourceIndices)
{
    if (&aiSourceIndices == m_paiSourceIndices)
        return true;
    if (!m_paiSourceIndices)
        m_paiSourceIndices = new WQIntArray;
    *m_paiSourceIndices = aiSourceIndices;
    return true;
}

void WQNodes::Translate(const WQVector& offset)
{
    if (!m_paNodes)
        return;
    m_paNodes->Offset(offset.x, offset.y, offset.z, false);
    m_boundingBox.SetDirty(true);
}

void WQNodes::Scale(double dFactor)
{
    if (!m_paNodes)
        return;
    m_paNodes->Scale(dFactor, false);
    // The box is recomputed rather than scaled along: a negative factor mirrors the points and
    // would swap the box's lower and upper corners.
    m_boundingBox.SetDirty(true);
}

void WQNodes::Scale(double dX, double dY, double dZ)
{
    if (!m_paNodes)
        return;
    m_paNodes->ScaleComponents(dX, dY, dZ, false);
    m_boundingBox.SetDirty(true);
}

// Fills this set from two sets of equal node count, pairing nodes by index. IDs and source indices
// can only come from nodes0; those of nodes1 are ignored.
bool WQNodes::Interpolate(const WQNodes& nodes0, const WQNodes& nodes1, double dT, bool bCopyIDs)
{
    RVK_ASSERT(nodes0.GetNumNodes() == nodes1.GetNumNodes());
    m_boundingBox.SetDirty(true);

    // Gives this set the same optional arrays as nodes0. If nodes0 has IDs but no source indices,
    // any source indices held here are dropped. This comes before SetNumNodes, so that the arrays
    // kept or created are resized with the coordinates.
    if (bCopyIDs)
    {
        if (!nodes0.m_paiIDs)
            SetIDArray(nullptr);
        else if (!m_paiIDs)
            m_paiIDs = new WQIntArray;
        if (!nodes0.m_paiSourceIndices)
            SetSourceIndexArray(nullptr);
        else if (!m_paiSourceIndices)
            m_paiSourceIndices = new WQIntArray;
    }
    else
    {
        SetIDArray(nullptr);
        SetSourceIndexArray(nullptr);
    }

    const int iNumNodes = nodes0.GetNumNodes();
    RVK_ASSERT(iNumNodes >= 0);
    SetNumNodes(iNumNodes);
    // The box stays dirty on this path, which does no harm: both GetBoundingBox versions return
    // null for an empty set before looking at the flag.
    if (iNumNodes == 0)
        return true;

    const WQVectorArray* paNodes0 = nodes0.m_paNodes;
    const WQVectorArray* paNodes1 = nodes1.m_paNodes;
    RVK_ASSERT(m_paNodes && paNodes0 && paNodes1);
    RVK_ASSERT(m_paNodes->GetNumItems() == paNodes0->GetNumItems());
    m_paNodes->Interpolate(*paNodes0, *paNodes1, dT, false, false);

    if (bCopyIDs)
    {
        if (nodes0.m_paiIDs)
        {
            RVK_ASSERT(m_paiIDs);
            // The pointers are equal when this set is nodes0 itself, and then there is nothing to
            // copy.
            if (m_paiIDs != nodes0.m_paiIDs)
                *m_paiIDs = *nodes0.m_paiIDs;
        }
        if (nodes0.m_paiSourceIndices)
        {
            RVK_ASSERT(m_paiSourceIndices);
            if (m_paiSourceIndices != nodes0.m_paiSourceIndices)
                *m_paiSourceIndices = *nodes0.m_paiSourceIndices;
        }
    }

    // Done at once so that the result can be queried through the const GetBoundingBox.
    UpdateBoundingBox();
    return true;
}

void WQNodes::UpdateBoundingBox()
{
    RVK_ASSERT(m_paNodes);
    // Add only extends the box, so without the reset the old extent would survive in the result.
    m_boundingBox.Reset();
    const int iNumNodes = m_paNodes->GetNumItems();
    const WQVector* pNodes = m_paNodes->GetPtr();
    for (int i = 0; i < iNumNodes; i++)
        m_boundingBox.Add(pNodes[i]);
    m_boundingBox.SetDirty(false);
}

// Returns null for an empty set. The returned pointer refers to the cached member and follows
// later changes; pass pBox to get a copy that does not.
const WQBoundingBox* WQNodes::GetBoundingBox(WQBoundingBox* pBox)
{
    RVK_ASSERT(m_paNodes);
    if (m_paNodes->GetNumItems() == 0)
        return nullptr;
    if (m_boundingBox.IsDirty())
        UpdateBoundingBox();
    if (pBox)
        *pBox = m_boundingBox;
    return &m_boundingBox;
}

const WQBoundingBox* WQNodes::GetBoundingBox(WQBoundingBox* pBox) const
{
    RVK_ASSERT(m_paNodes);
    if (m_paNodes->GetNumItems() == 0)
        return nullptr;
    // A const set cannot refresh its cache, so the box must be clean on entry. After AddNode, for
    // example, call UpdateBoundingBox or the non-const version first.
    RVK_ASSERT(!m_boundingBox.IsDirty());
    if (pBox)
        *pBox = m_boundingBox;
    return &m_boundingBox;
}

// Takes the given box as it is, without comparing it with the nodes. It stands until an edit marks
// it dirty and a recomputation replaces it.
void WQNodes::SetBoundingBox(const WQBoundingBox& box)
{
    m_boundingBox = box;
    m_boundingBox.SetDirty(false);
}

//==================================================================================================
// WQNodesValueArray
//==================================================================================================

rvk::Vector3<float> WQNodesValueArray::val(size_t index) const
{
    RVK_ASSERT(m_pNodes);
    return WQVectorToVec3f(m_pNodes->Get(static_cast<int>(index)));
}

// Reports 0 without a node set, so a loop bounded by size() does not reach the assertion in val().
size_t WQNodesValueArray::size() const
{
    return m_pNodes ? static_cast<size_t>(m_pNodes->GetNumNodes()) : 0;
}

//==================================================================================================
// WQElement
//==================================================================================================

WQElement::WQElement()
    : m_type(WQFEM_NULL_ELEMENT), m_iID(-1), m_iGlobalIndex(-1), m_aiUserProperties{-1, -1, -1},
      m_paiNodes(nullptr), m_pNodes(nullptr)
{
}

// Delegates to the default constructor first: the assignment frees or reuses whatever the pointers
// hold, so they must be null by then.
WQElement::WQElement(const WQElement& other) : WQElement()
{
    *this = other;
}

WQElement::~WQElement()
{
    FreeNodeIndices();
    FreeNodeRecords();
}

WQElement& WQElement::operator=(const WQElement& other)
{
    if (this == &other)
        return *this;
    // Copied here because none of the Set overloads touches the user properties.
    for (int i = 0; i < WQ_NUM_ELEMENT_USER_PROPERTIES; i++)
        m_aiUserProperties[i] = other.m_aiUserProperties[i];
    if (other.m_paiNodes)
    {
        // A polyhedron has no node count in the element table: copy its indices as they are.
        if (other.m_type == WQFEM_POLYHEDRONS)
            Set(other.m_type, other.m_paiNodes->GetPtr(), other.m_paiNodes->GetNumItems(), other.m_iID,
                other.m_iGlobalIndex);
        else
            Set(other.m_type, *other.m_paiNodes, other.m_iID, other.m_iGlobalIndex);
    }
    else if (other.m_pNodes)
    {
        Set(other.m_type, other.m_pNodes, other.m_iID, other.m_iGlobalIndex);
    }
    return *this;
}

bool WQElement::Set(WQFEMElementType type, const WQIntArray& aiNodes, int iID, int iGlobalIndex)
{
    // The count is checked before anything changes, so a false return leaves the element as it
    // was.
    if (aiNodes.GetNumItems() != WQFEMGetNumElementNodes(type))
        return false;
    FreeNodeRecords();
    if (&aiNodes != m_paiNodes)
    {
        if (!m_paiNodes)
            m_paiNodes = new WQIntArray;
        *m_paiNodes = aiNodes;
    }
    m_type = type;
    m_iID = iID;
    m_iGlobalIndex = iGlobalIndex;
    return true;
}

// Does not compare the count with the type, which lets it take polyhedrons, whose node count
// varies.
bool WQElement::Set(WQFEMElementType type, const int* piNodes, int iNumNodes, int iID, int iGlobalIndex)
{
    FreeNodeRecords();
    if (!m_paiNodes)
        m_paiNodes = new WQIntArray;
    // Exactly the given indices: an element of fewer nodes must not keep the previous tail.
    if (iNumNodes > 0)
    {
        // Replacing the array as a whole makes its length follow the input: going from 8 indices
        // to 4 leaves 4, where writing into the old array could leave entries 4 to 7 behind.
        WQIntArray aiNodes;
        aiNodes.SetData(piNodes, iNumNodes, 0);
        *m_paiNodes = aiNodes;
    }
    else
    {
        m_paiNodes->Free();
    }
    m_type = type;
    m_iID = iID;
    m_iGlobalIndex = iGlobalIndex;
    return true;
}

bool WQElement::Set(WQFEMElementType type, const WQNode* pNodes, int iID, int iGlobalIndex)
{
    // The number of records read from pNodes follows from the type alone, so the caller must
    // supply at least that many.
    const int iNumNodes = WQFEMGetNumElementNodes(type);
    if (iNumNodes > 0)
        RVK_ASSERT(pNodes);
    // Built before the old records go: pNodes may be this element's own records.
    WQNode* pNewNodes = nullptr;
    if (iNumNodes > 0)
    {
        pNewNodes = new WQNode[iNumNodes];
        for (int i = 0; i < iNumNodes; i++)
            pNewNodes[i] = pNodes[i];
    }
    FreeNodeIndices();
    FreeNodeRecords();
    m_pNodes = pNewNodes;
    m_type = type;
    m_iID = iID;
    m_iGlobalIndex = iGlobalIndex;
    return true;
}

// Changes the indices only: type, ID and global index stay, and the count is not compared with the
// type.
void WQElement::SetNodeIndices(const WQIntArray& aiNodes)
{
    FreeNodeRecords();
    if (&aiNodes == m_paiNodes)
        return;
    if (!m_paiNodes)
        m_paiNodes = new WQIntArray;
    *m_paiNodes = aiNodes;
}

// Takes ownership of an array that must come from new[], since it is released with delete[]. The
// type is not set here, so the array's length has to suit the type the element has.
void WQElement::AdoptNodes(WQNode* pNodes)
{
    FreeNodeIndices();
    if (pNodes != m_pNodes)
        FreeNodeRecords();
    m_pNodes = pNodes;
}

int WQElement::GetNumNodes() const
{
    RVK_ASSERT(!(m_paiNodes && m_pNodes));
    // Derived from the type and not from the stored array, so replacing the indices through
    // SetNodeIndices does not change the result.
    return WQFEMGetNumElementNodes(m_type);
}

int WQElement::GetUserProperty(int iProperty) const
{
    RVK_ASSERT((iProperty >= 0) && (iProperty < WQ_NUM_ELEMENT_USER_PROPERTIES));
    return m_aiUserProperties[iProperty];
}

void WQElement::SetUserProperty(int iProperty, int iValue)
{
    RVK_ASSERT((iProperty >= 0) && (iProperty < WQ_NUM_ELEMENT_USER_PROPERTIES));
    m_aiUserProperties[iProperty] = iValue;
}

// Replaces the stored IDs by positions in pNodes: with node IDs 10, 20, 30, an element holding 30,
// 10 ends up with 2, 0. Call it once per element, because a second call would look up the indices
// as if they were IDs. Returns false for an element without an index array.
bool WQElement::ConvertNodeIDsToIndices(const WQNodes* pNodes)
{
    RVK_ASSERT(pNodes);
    RVK_ASSERT(m_type != WQFEM_NULL_ELEMENT);
    if (!m_paiNodes)
        return false;
    const int iNumNodes = m_paiNodes->GetNumItems();
    // Results are collected apart and stored only when every ID was found. Stopping halfway
    // through the element's own array would leave IDs and indices mixed.
    WQIntArray aiIndices;
    if (iNumNodes > 0)
        aiIndices.Allocate(iNumNodes, -1, true);
    for (int i = 0; i < iNumNodes; i++)
    {
        const int iIndex = pNodes->GetIndexFromID(m_paiNodes->Get(i));
        if (iIndex == -1)
            return false;
        aiIndices.Set(i, iIndex);
    }
    SetNodeIndices(aiIndices);
    return true;
}

void WQElement::FreeNodeIndices()
{
    delete m_paiNodes;
    // Reset to null so that a repeated call is harmless and the setters can tell that a new array
    // is needed.
    m_paiNodes = nullptr;
}

void WQElement::FreeNodeRecords()
{
    delete[] m_pNodes;
    m_pNodes = nullptr;
}

//==================================================================================================
// WQPolygon
//==================================================================================================

WQPolygon::WQPolygon() : m_paiConnects(nullptr), m_pNodes(nullptr), m_ubNumNodes(0), m_iSourceIndex(-1) {}

WQPolygon::WQPolygon(const WQPolygon& other) : WQPolygon()
{
    *this = other;
}

WQPolygon::~WQPolygon()
{
    FreeConnects();
    FreeNodeRecords();
}

WQPolygon& WQPolygon::operator=(const WQPolygon& other)
{
    if (this == &other)
        return *this;  // releasing first would free the source
    FreeConnects();
    FreeNodeRecords();
    m_iSourceIndex = other.m_iSourceIndex;
    // Copies whichever form the source holds. A source with neither leaves this polygon empty, as
    // both forms were freed above.
    if (other.m_paiConnects)
        SetConnects(*other.m_paiConnects);
    else if (other.m_ubNumNodes > 0)
        SetNodes(other.m_pNodes, other.m_ubNumNodes);
    return *this;
}

void WQPolygon::SetConnects(const WQIntArray& connects)
{
    // GetNumNodes returns the count as an unsigned char, so 256 connects would be reported as 0.
    RVK_ASSERT(connects.GetNumItems() <= 255);
    FreeNodeRecords();
    if (&connects == m_paiConnects)
        return;
    if (!m_paiConnects)
        m_paiConnects = new WQIntArray;
    *m_paiConnects = connects;
}

void WQPolygon::SetConnects(const int* piConnects, unsigned char ubNumConnects)
{
    FreeNodeRecords();
    WQIntArray aiConnects;
    if (ubNumConnects > 0)
        aiConnects.SetData(piConnects, ubNumConnects, 0);
    if (!m_paiConnects)
        m_paiConnects = new WQIntArray;
    *m_paiConnects = aiConnects;
}

// Negative arguments after the first are skipped, not treated as an end mark: 4, 7, 9, -1, -1, -1
// gives three connects, and 4, -1, 9, -1, -1, -1 gives 4, 9. The first is stored unconditionally,
// so it must be a valid index.
void WQPolygon::SetConnects(int i0, int i1, int i2, int i3, int i4, int i5)
{
    int aiConnects[6];
    int iNum = 0;
    aiConnects[iNum++] = i0;
    for (int i : {i1, i2, i3, i4, i5})
        if (i >= 0)
            aiConnects[iNum++] = i;
    SetConnects(aiConnects, static_cast<unsigned char>(iNum));
}

void WQPolygon::SetNodes(const WQNode* pNodes, unsigned char ubNumNodes)
{
    if (ubNumNodes > 0)
        RVK_ASSERT(pNodes);
    // Built before the old records go: pNodes may be this polygon's own records.
    WQNode* pNewNodes = nullptr;
    if (ubNumNodes > 0)
    {
        pNewNodes = new WQNode[ubNumNodes];
        for (int i = 0; i < ubNumNodes; i++)
            pNewNodes[i] = pNodes[i];
    }
    FreeConnects();
    FreeNodeRecords();
    m_pNodes = pNewNodes;
    m_ubNumNodes = ubNumNodes;
}

// Takes ownership of an array allocated with new[]. The count is passed along because a polygon
// has no type to derive it from.
void WQPolygon::AdoptNodes(WQNode* pNodes, unsigned char ubNumNodes)
{
    FreeConnects();
    if (pNodes != m_pNodes)
        FreeNodeRecords();
    m_pNodes = pNodes;
    m_ubNumNodes = ubNumNodes;
}

unsigned char WQPolygon::GetNumNodes() const
{
    // m_ubNumNodes counts node records only; for connects the length of the array is the count.
    if (m_pNodes)
        return m_ubNumNodes;
    if (m_paiConnects)
        return static_cast<unsigned char>(m_paiConnects->GetNumItems());
    return 0;
}

void WQPolygon::FreeConnects()
{
    delete m_paiConnects;
    m_paiConnects = nullptr;
}

void WQPolygon::FreeNodeRecords()
{
    delete[] m_pNodes;
    m_pNodes = nullptr;
    // Reset together with the pointer, because the assignment operator reads a count above zero as
    // "has records".
    m_ubNumNodes = 0;
}
