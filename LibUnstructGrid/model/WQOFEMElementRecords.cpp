// Element-by-element editing of a connectivity through element records. Every edit keeps the
// per-element arrays in step and drops the neighbour tables, which no longer fit.

#include <algorithm>

#include "WQOFEMElements.h"
#include "WQOGeometry.h"

//--------------------------------------------------------------------------------------------------
// Helpers
//--------------------------------------------------------------------------------------------------

void WQDataFEMElements::GrowElementCapacity(int iNumToAdd)
{
    const int iNumElements = GetNumElements();
    const int iCapacity = GetNumAllocatedElements();
    // The comparison is strict, so a set that would become exactly full grows as well: with 79
    // elements in 80 slots, adding one gives 79 + 1 + 10 = 90 slots.
    if (iNumElements + iNumToAdd < iCapacity)
        return;
    // Geometric growth by an eighth keeps one-by-one appending cheap.
    const int iStep = std::min(1024, std::max(4, iCapacity / 8));
    // The step lies between 4 and 1024, so from 8192 slots on the growth is by a fixed amount. An
    // existing type array is resized too, and the add methods rely on that when they write types
    // past the old count.
    ResizeElementArrays(iNumElements + iNumToAdd + iStep);
}

// Builds an optional array late, when the first element needs it: the iNumExisting earlier
// elements read -1, and the next Append lands at index iNumExisting. The caller owns the result.
WQIntArray* WQDataFEMElements::CreatePerElementArray(int iNumExisting) const
{
    WQIntArray* paiValues = new WQIntArray();
    paiValues->Allocate(std::max(1, GetNumAllocatedElements()), -1, true);
    paiValues->SetAll(-1);
    paiValues->SetNumItems(iNumExisting);
    return paiValues;
}

// Switches from one common type to a type per element. It reads m_commonElementType, so callers
// reset that member only after this call. Slots beyond iNumToFill stay WQFEM_NULL_ELEMENT.
void WQDataFEMElements::CreateTypeArray(int iNumToFill)
{
    const int iNumSlots = std::max(1, GetNumAllocatedElements());
    m_pElementTypes = new WQFEMElementType[iNumSlots];
    std::fill(m_pElementTypes, m_pElementTypes + iNumSlots, WQFEM_NULL_ELEMENT);
    std::fill(m_pElementTypes, m_pElementTypes + std::min(iNumToFill, iNumSlots), m_commonElementType);
}

//--------------------------------------------------------------------------------------------------
// Adding
//--------------------------------------------------------------------------------------------------

bool WQDataFEMElements::AddElement(WQFEMElementType elementType, const int* piNodes, int iNumElementNodes,
                                   int iElementID, int iGlobalIndex)
{
    RVK_ASSERT(elementType != WQFEM_POLYHEDRONS);
    RVK_ASSERT(iNumElementNodes == WQFEMGetNumElementNodes(elementType));
    // The old count is kept because it is the new element's index and also the number of entries a
    // late-created array must already hold.
    const int n = GetNumElements();
    GrowElementCapacity(1);
    // The first element fixes the common type, and no type array is needed until an element of
    // another type arrives.
    if (!m_pElementTypes && n < 1)
        m_commonElementType = elementType;

    // The start is noted before the nodes go in. With null piNodes nothing is appended, so the
    // element owns no entries and the next one gets the same start.
    m_aiStartNodes.Add(m_aiConnects.GetNumItems());
    if (piNodes)
        for (int i = 0; i < iNumElementNodes; i++)
            m_aiConnects.Append(piNodes[i]);

    // Once the array exists, an element without an id must append to it too, or later ids would
    // sit at the wrong index.
    if (iElementID >= 0 || m_paiIDs)
    {
        if (!m_paiIDs)
            m_paiIDs = CreatePerElementArray(n);
        m_paiIDs->Append(iElementID);
    }
    if (iGlobalIndex >= 0 || m_paiGlobalIndices)
    {
        if (!m_paiGlobalIndices)
            m_paiGlobalIndices = CreatePerElementArray(n);
        m_paiGlobalIndices->Append(iGlobalIndex);
    }
    if (m_pElementTypes || elementType != m_commonElementType)
    {
        if (!m_pElementTypes)
            CreateTypeArray(n);
        m_pElementTypes[n] = elementType;
        m_commonElementType = WQFEM_NULL_ELEMENT;
    }
    for (WQIntArray* paiValues : m_paiUserProperties)
        if (paiValues)
            paiValues->Append(-1);
    // Polyhedrons are ruled out above, so the new entry is -1.
    if (!m_elementPolyhedronIndexArray.empty())
        m_elementPolyhedronIndexArray.push_back(-1);
    ClearNeighbours();
    return true;
}

// Adds a batch with one capacity step. The first pass appends the connectivity and notes whether
// ids, global indices or a differing type occur; the later passes fill just the optional arrays
// concerned.
bool WQDataFEMElements::AddElements(const WQElement* pElements, int iNumElements)
{
    RVK_ASSERT(pElements && (iNumElements > 0));
    // Every record is checked before anything changes, so a refused record leaves the set intact.
    for (int i = 0; i < iNumElements; i++)
    {
        const WQElement* pElmt = &pElements[i];
        RVK_ASSERT(pElmt->GetType() != WQFEM_POLYHEDRONS);
        RVK_ASSERT(pElmt->GetNumNodes() == WQFEMGetNumElementNodes(pElmt->GetType()));
        RVK_ASSERT(!pElmt->GetNodes());
    }
    const int n = GetNumElements();
    const int k = iNumElements;
    GrowElementCapacity(k);
    if (!m_pElementTypes && n < 1)
        m_commonElementType = pElements[0].GetType();

    bool bAnyID = false;
    bool bAnyGlobalIndex = false;
    bool bAnyOtherType = false;
    for (int i = 0; i < k; i++)
    {
        const WQElement* pElmt = &pElements[i];
        m_aiStartNodes.Add(m_aiConnects.GetNumItems());
        if (const WQIntArray* paiNodes = pElmt->GetConnects())
            if (paiNodes->GetNumItems() > 0)
                m_aiConnects.Append(*paiNodes);
        bAnyID = bAnyID || pElmt->GetID() >= 0;
        bAnyGlobalIndex = bAnyGlobalIndex || pElmt->GetGlobalIndex() >= 0;
        // For an empty set without a type array the comparison is with the first record's type, so
        // a batch of one type needs no type array.
        bAnyOtherType = bAnyOtherType || pElmt->GetType() != m_commonElementType;
    }
    if (bAnyID || m_paiIDs)
    {
        if (!m_paiIDs)
            m_paiIDs = CreatePerElementArray(n);
        for (int i = 0; i < k; i++)
            m_paiIDs->Append(pElements[i].GetID());
    }
    if (bAnyGlobalIndex || m_paiGlobalIndices)
    {
        if (!m_paiGlobalIndices)
            m_paiGlobalIndices = CreatePerElementArray(n);
        for (int i = 0; i < k; i++)
            m_paiGlobalIndices->Append(pElements[i].GetGlobalIndex());
    }
    if (m_pElementTypes || bAnyOtherType)
    {
        if (!m_pElementTypes)
            CreateTypeArray(n);
        for (int i = 0; i < k; i++)
            m_pElementTypes[n + i] = pElements[i].GetType();
        m_commonElementType = WQFEM_NULL_ELEMENT;
    }
    // Unlike AddElement, which writes -1, this takes the records' own property values, but only
    // for slots that already have an array.
    for (int j = 0; j < WQ_NUM_ELEMENT_USER_PROPERTIES; j++)
        if (m_paiUserProperties[j])
            for (int i = 0; i < k; i++)
                m_paiUserProperties[j]->Append(pElements[i].GetUserProperty(j));
    if (!m_elementPolyhedronIndexArray.empty())
        m_elementPolyhedronIndexArray.insert(m_elementPolyhedronIndexArray.end(), static_cast<size_t>(k), -1);
    ClearNeighbours();
    return true;
}

bool WQDataFEMElements::AddElement(const WQElement& element)
{
    return AddElements(&element, 1);
}

//--------------------------------------------------------------------------------------------------
// Reading and replacing
//--------------------------------------------------------------------------------------------------

void WQDataFEMElements::GetElement(int iIndex, WQElement* pElement) const
{
    RVK_ASSERT((iIndex >= 0) && (iIndex < GetNumElements()));
    RVK_ASSERT(GetElementType(iIndex) != WQFEM_POLYHEDRONS);
    RVK_ASSERT(pElement);
    const WQFEMElementType type = GetElementType(iIndex);
    const int iStart = GetElementStartNode(iIndex);
    // An element added without nodes may own fewer entries than its type has; never read past
    // the connectivity.
    const int iNumNodes = std::max(0, std::min(WQFEMGetNumElementNodes(type), GetNumConnects() - iStart));
    const int* piConnects = m_aiConnects.GetPtr();
    pElement->Set(type, piConnects ? piConnects + iStart : nullptr, iNumNodes, GetElementID(iIndex),
                  GetGlobalIndex(iIndex));
    // A property slot without an array reads as 0.
    for (int j = 0; j < WQ_NUM_ELEMENT_USER_PROPERTIES; j++)
        pElement->SetUserProperty(j, m_paiUserProperties[j] ? m_paiUserProperties[j]->Get(iIndex) : 0);
}

void WQDataFEMElements::SetElement(int iIndex, const WQElement& element)
{
    RVK_ASSERT((iIndex >= 0) && (iIndex < GetNumElements()));
    RVK_ASSERT(element.GetType() != WQFEM_POLYHEDRONS);
    RVK_ASSERT(element.GetType() != WQFEM_NULL_ELEMENT);
    RVK_ASSERT(element.GetNumNodes() == WQFEMGetNumElementNodes(element.GetType()));
    RVK_ASSERT(element.GetConnects());
    const WQFEMElementType type = element.GetType();
    const int iStart = GetElementStartNode(iIndex);
    // The entries the element really owns: equal to its type's count unless it was added
    // without nodes.
    const int a = GetNumElementNodes(iIndex);
    const int b = element.GetConnects()->GetNumItems();

    // Both counts are taken beforehand, since removing entries changes what GetNumElementNodes
    // returns. Later starts move by b - a: a three-node element in place of a four-node one lowers
    // each of them by 1.
    m_aiConnects.Remove(iStart, a);
    m_aiConnects.Insert(iStart, *element.GetConnects());
    if (b != a)
    {
        const int iNumElements = GetNumElements();
        int* piStarts = m_aiStartNodes.GetPtr();
        for (int e = iIndex + 1; e < iNumElements; e++)
            piStarts[e] += b - a;
    }
    const int n = GetNumElements();
    // A negative id or global index in the record leaves the present one as it is, so replacing an
    // element cannot clear them.
    if (element.GetID() >= 0)
    {
        if (!m_paiIDs)
            m_paiIDs = CreatePerElementArray(n);
        m_paiIDs->Set(iIndex, element.GetID());
    }
    if (element.GetGlobalIndex() >= 0)
    {
        if (!m_paiGlobalIndices)
            m_paiGlobalIndices = CreatePerElementArray(n);
        m_paiGlobalIndices->Set(iIndex, element.GetGlobalIndex());
    }
    // With a type array the entry is always written, whatever the common type says.
    if (m_pElementTypes || type != m_commonElementType)
    {
        // The whole capacity is filled with the old common type, so the other elements keep theirs
        // when one entry changes.
        if (!m_pElementTypes)
            CreateTypeArray(GetNumAllocatedElements());
        m_pElementTypes[iIndex] = type;
        m_commonElementType = WQFEM_NULL_ELEMENT;
    }
    for (int j = 0; j < WQ_NUM_ELEMENT_USER_PROPERTIES; j++)
        if (m_paiUserProperties[j])
            m_paiUserProperties[j]->Set(iIndex, element.GetUserProperty(j));
    ClearNeighbours();
}

//--------------------------------------------------------------------------------------------------
// Removing
//--------------------------------------------------------------------------------------------------

bool WQDataFEMElements::RemoveElement(int iIndex)
{
    RVK_ASSERT((iIndex >= 0) && (iIndex < GetNumElements()));
    RVK_ASSERT(GetElementType(iIndex) != WQFEM_POLYHEDRONS);
    const int iNumElements = GetNumElements();
    const int iStart = GetElementStartNode(iIndex);
    const int a = GetNumElementNodes(iIndex);

    m_aiConnects.Remove(iStart, a);
    m_aiStartNodes.Remove(iIndex, 1);
    int* piStarts = m_aiStartNodes.GetPtr();
    // After the removal slot iIndex holds the following element, so the shift begins there. With
    // starts 0, 4, 7 and element 1 removed, a is 3 and the last start goes from 7 to 4.
    for (int e = iIndex; e < iNumElements - 1; e++)
        piStarts[e] -= a;
    // The optional arrays lose the same index as the start nodes, which keeps the entries of later
    // elements aligned.
    if (m_paiIDs && iIndex < m_paiIDs->GetNumItems())
        m_paiIDs->Remove(iIndex, 1);
    if (m_paiGlobalIndices && iIndex < m_paiGlobalIndices->GetNumItems())
        m_paiGlobalIndices->Remove(iIndex, 1);
    for (WQIntArray* paiValues : m_paiUserProperties)
        if (paiValues && iIndex < paiValues->GetNumItems())
            paiValues->Remove(iIndex, 1);
    if (!m_elementPolyhedronIndexArray.empty() &&
        static_cast<size_t>(iIndex) < m_elementPolyhedronIndexArray.size())
        m_elementPolyhedronIndexArray.erase(m_elementPolyhedronIndexArray.begin() + iIndex);
    // Moves the later types down by one. std::copy allows this overlap because the target lies
    // before the source. The last old slot keeps its value but is outside the new count.
    if (m_pElementTypes)
        std::copy(m_pElementTypes + iIndex + 1, m_pElementTypes + iNumElements, m_pElementTypes + iIndex);
    ClearNeighbours();
    return true;
}

bool WQDataFEMElements::RemoveElements(int iStartIndex, int iNumElements)
{
    // Goes from the last element down, so that a removal never shifts one still to be removed:
    // start 2 and count 3 remove 4, 3, 2. A count of zero removes nothing.
    for (int i = iStartIndex + iNumElements - 1; i >= iStartIndex; i--)
        RemoveElement(i);
    return true;
}
