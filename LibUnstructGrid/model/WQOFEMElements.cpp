/*
 * Holds the elements of an unstructured grid in flat arrays: m_aiConnects keeps the node indices
 * of the elements one after another, and m_aiStartNodes says where each element begins. Types,
 * ids, global indices and user properties are optional parallel arrays indexed by element; a null
 * pointer means the set has no such data, and without a type array m_commonElementType holds for
 * the whole set. A set is either sized by Allocate and then filled through setters, or grown
 * element by element. An element's start has to be in place before its nodes are written through
 * SetElementNodes.
 */
#include "WQOFEMElements.h"

#include <algorithm>

#include "WQOGeometry.h"

#include "WQOElementExpansion.h"

// The methods below index the slots by WQ_NUM_ELEMENT_USER_PROPERTIES, so users of the class
// constant must see the same number.
static_assert(WQDataFEMElements::NUM_USER_PROPERTIES == WQ_NUM_ELEMENT_USER_PROPERTIES,
              "user-property slot count");

//--------------------------------------------------------------------------------------------------
// Construction, copy and release
//--------------------------------------------------------------------------------------------------

WQDataFEMElements::WQDataFEMElements()
    : m_paiIDs(nullptr),
      m_paiGlobalIndices(nullptr),
      m_pElementTypes(nullptr),
      m_commonElementType(WQFEM_NULL_ELEMENT),
      m_paiNeighbours(nullptr),
      m_paiNeighbourStarts(nullptr),
      m_paiUserProperties{nullptr, nullptr, nullptr},
      m_pElementExpansions(nullptr)
{
}

// The delegated constructor first sets every pointer to null. This one then creates the wanted
// arrays without elements, and their mere presence makes later additions fill them.
WQDataFEMElements::WQDataFEMElements(bool bWithElementTypes, bool bWithElementIDs, bool bWithGlobalIndices,
                                     int iNumUserProperties)
    : WQDataFEMElements()
{
    if (bWithElementTypes)
    {
        m_pElementTypes = new WQFEMElementType[1];
        m_pElementTypes[0] = WQFEM_NULL_ELEMENT;
    }
    if (bWithElementIDs)
        m_paiIDs = new WQIntArray();
    if (bWithGlobalIndices)
        m_paiGlobalIndices = new WQIntArray();
    for (int i = 0; i < iNumUserProperties && i < WQ_NUM_ELEMENT_USER_PROPERTIES; i++)
        m_paiUserProperties[i] = new WQIntArray();
}

WQDataFEMElements::~WQDataFEMElements()
{
    // Deleting null is allowed, so absent arrays need no test. Unlike FreeAll, the destructor also
    // deletes the expansion store.
    delete m_paiIDs;
    delete[] m_pElementTypes;
    delete m_paiGlobalIndices;
    delete m_paiNeighbours;
    delete m_paiNeighbourStarts;
    for (WQIntArray*& paiValues : m_paiUserProperties)
        delete paiValues;
    delete m_pElementExpansions;
}

void WQDataFEMElements::Clear()
{
    FreeAll();
}

// Type reads fall back to m_commonElementType afterwards. Adding or replacing an element while a
// type array exists sets that member to WQFEM_NULL_ELEMENT, so the common type has to be set anew
// if the elements are kept.
void WQDataFEMElements::DeleteTypeArray()
{
    delete[] m_pElementTypes;
    m_pElementTypes = nullptr;
}

void WQDataFEMElements::DeleteUserProperties()
{
    // The loop variable is a reference so that the slot itself becomes null; a copy would leave
    // dangling pointers in the member.
    for (WQIntArray*& paiValues : m_paiUserProperties)
    {
        delete paiValues;
        paiValues = nullptr;
    }
}

// Returns the set to its empty state for Clear, Allocate and CopyFrom. Pointers are nulled as well
// as deleted because the object lives on and they tell which arrays exist. The expansion store is
// left alone.
void WQDataFEMElements::FreeAll()
{
    m_aiConnects.Free();
    m_aiStartNodes.Free();
    delete m_paiIDs;
    m_paiIDs = nullptr;
    delete m_paiGlobalIndices;
    m_paiGlobalIndices = nullptr;
    DeleteTypeArray();
    ClearNeighbours();
    DeleteUserProperties();
    m_commonElementType = WQFEM_NULL_ELEMENT;
    m_elementPolyhedronIndexArray.clear();
    m_polyhedronFaceCounts.clear();
    m_polyhedronFaceLocalNodes.clear();
    m_polyhedronFaceLocalNodesStart.clear();
    m_polyhedronFaceNodeCounts.clear();
    m_polyhedronFaceNodeCountsStart.clear();
    m_polyhedronEdgeCounts.clear();
    m_polyhedronEdgeLocalNodes.clear();
    m_polyhedronEdgeLocalNodesStart.clear();
}

// The caller owns the copy. When CopyFrom reports failure, the half-made copy is deleted and null
// is returned.
WQDataFEMElements* WQDataFEMElements::Clone() const
{
    WQDataFEMElements* pCopy = new WQDataFEMElements();
    if (!pCopy->CopyFrom(*this))
    {
        delete pCopy;
        return nullptr;
    }
    return pCopy;
}

bool WQDataFEMElements::CopyFrom(const WQDataFEMElements& other)
{
    // Without this test FreeAll would wipe the source before it is read.
    if (&other == this)
        return true;
    FreeAll();

    if (other.m_paiIDs)
        m_paiIDs = new WQIntArray();
    if (other.m_paiGlobalIndices)
        m_paiGlobalIndices = new WQIntArray();
    if (other.m_paiNeighbours)
        m_paiNeighbours = new WQIntArray();
    if (other.m_paiNeighbourStarts)
        m_paiNeighbourStarts = new WQIntArray();
    for (int i = 0; i < WQ_NUM_ELEMENT_USER_PROPERTIES; i++)
        if (other.m_paiUserProperties[i])
            m_paiUserProperties[i] = new WQIntArray();
    // A source without element capacity still gets its (empty) type array, so that such a set
    // copies as it is instead of failing.
    const int iNumTypeSlots = std::max(1, other.GetNumAllocatedElements());
    if (other.m_pElementTypes)
    {
        m_pElementTypes = new WQFEMElementType[iNumTypeSlots];
        std::fill(m_pElementTypes, m_pElementTypes + iNumTypeSlots, WQFEM_NULL_ELEMENT);
    }

    bool bMissing = (other.m_paiIDs && !m_paiIDs) || (other.m_paiGlobalIndices && !m_paiGlobalIndices) ||
                    (other.m_paiNeighbours && !m_paiNeighbours) ||
                    (other.m_paiNeighbourStarts && !m_paiNeighbourStarts) ||
                    (other.m_pElementTypes && !m_pElementTypes);
    for (int i = 0; i < WQ_NUM_ELEMENT_USER_PROPERTIES; i++)
        bMissing = bMissing || (other.m_paiUserProperties[i] && !m_paiUserProperties[i]);
    if (bMissing)
    {
        FreeAll();
        return false;
    }

    m_aiConnects = other.m_aiConnects;
    m_aiStartNodes = other.m_aiStartNodes;
    m_commonElementType = other.m_commonElementType;
    if (m_paiIDs)
        *m_paiIDs = *other.m_paiIDs;
    if (m_paiGlobalIndices)
        *m_paiGlobalIndices = *other.m_paiGlobalIndices;
    if (m_paiNeighbours)
        *m_paiNeighbours = *other.m_paiNeighbours;
    if (m_paiNeighbourStarts)
        *m_paiNeighbourStarts = *other.m_paiNeighbourStarts;
    if (m_pElementTypes)
    {
        // Only the types of elements in use are copied. With 3 elements in 8 slots, 3 types are
        // copied and the other 5 slots keep WQFEM_NULL_ELEMENT.
        const int iNumTypes = std::min(other.GetNumElements(), iNumTypeSlots);
        std::copy(other.m_pElementTypes, other.m_pElementTypes + iNumTypes, m_pElementTypes);
    }
    for (int i = 0; i < WQ_NUM_ELEMENT_USER_PROPERTIES; i++)
        if (m_paiUserProperties[i])
            *m_paiUserProperties[i] = *other.m_paiUserProperties[i];
    m_elementPolyhedronIndexArray = other.m_elementPolyhedronIndexArray;
    m_polyhedronFaceCounts = other.m_polyhedronFaceCounts;
    m_polyhedronFaceLocalNodes = other.m_polyhedronFaceLocalNodes;
    m_polyhedronFaceLocalNodesStart = other.m_polyhedronFaceLocalNodesStart;
    m_polyhedronFaceNodeCounts = other.m_polyhedronFaceNodeCounts;
    m_polyhedronFaceNodeCountsStart = other.m_polyhedronFaceNodeCountsStart;
    m_polyhedronEdgeCounts = other.m_polyhedronEdgeCounts;
    m_polyhedronEdgeLocalNodes = other.m_polyhedronEdgeLocalNodes;
    m_polyhedronEdgeLocalNodesStart = other.m_polyhedronEdgeLocalNodesStart;
    return true;
}

//--------------------------------------------------------------------------------------------------
// Sizing
//--------------------------------------------------------------------------------------------------

void WQDataFEMElements::Allocate(int iNumElements, int iNumElementNodes, bool bWithElementTypes,
                                 bool bWithElementIDs, bool bWithGlobalIndices, int iNumUserProperties,
                                 bool bSetNumItems)
{
    // iNumElementNodes is the total number of connectivity entries, not the nodes per element: 10
    // four-node elements need 40. Any former content is dropped.
    RVK_ASSERT(iNumElements >= 0);
    RVK_ASSERT(iNumElementNodes >= 0);
    RVK_ASSERT((iNumUserProperties >= 0) && (iNumUserProperties <= WQ_NUM_ELEMENT_USER_PROPERTIES));
    FreeAll();
    // An empty set stops here without optional arrays, whatever the flags ask for.
    if (iNumElements == 0)
    {
        RVK_ASSERT(iNumElementNodes == 0);
        return;
    }
    // bSetNumItems goes to every WQIntArray alike, so their item counts start out in step. The
    // type array is a plain array without a count of its own.
    if (iNumElementNodes > 0)
        m_aiConnects.Allocate(iNumElementNodes, -1, bSetNumItems);
    m_aiStartNodes.Allocate(iNumElements, -1, bSetNumItems);
    if (bWithElementTypes)
    {
        // Defined until SetElementType fills them, so early reads see "no type".
        m_pElementTypes = new WQFEMElementType[iNumElements];
        std::fill(m_pElementTypes, m_pElementTypes + iNumElements, WQFEM_NULL_ELEMENT);
    }
    if (bWithElementIDs)
    {
        m_paiIDs = new WQIntArray();
        m_paiIDs->Allocate(iNumElements, -1, bSetNumItems);
    }
    if (bWithGlobalIndices)
    {
        m_paiGlobalIndices = new WQIntArray();
        m_paiGlobalIndices->Allocate(iNumElements, -1, bSetNumItems);
    }
    for (int i = 0; i < iNumUserProperties; i++)
    {
        m_paiUserProperties[i] = new WQIntArray();
        m_paiUserProperties[i]->Allocate(iNumElements, -1, bSetNumItems);
    }
}

void WQDataFEMElements::Reserve(int iNumElements, int iNumElementNodes)
{
    // The element arrays grow together through ResizeElementArrays. The connectivity is resized
    // only when the request exceeds the entries in use, so no used entry is cut.
    if (iNumElements > GetNumAllocatedElements())
        ResizeElementArrays(iNumElements);
    if (iNumElementNodes > GetNumConnects())
        m_aiConnects.Resize(iNumElementNodes, -1, false);
}

void WQDataFEMElements::ResizeElementArrays(int iNumElements)
{
    RVK_ASSERT(iNumElements > 0);
    if (iNumElements == GetNumAllocatedElements())
        return;
    // Read before any array changes. A shrink below the element count keeps only the first
    // elements: 60 elements resized to 50 slots keep 50 types.
    const int iNumKept = std::min(GetNumElements(), iNumElements);
    if (m_pElementTypes)
    {
        WQFEMElementType* pNewTypes = new WQFEMElementType[iNumElements];
        std::copy(m_pElementTypes, m_pElementTypes + iNumKept, pNewTypes);
        std::fill(pNewTypes + iNumKept, pNewTypes + iNumElements, WQFEM_NULL_ELEMENT);
        delete[] m_pElementTypes;
        m_pElementTypes = pNewTypes;
    }
    if (m_paiIDs)
        m_paiIDs->Resize(iNumElements, -1, false);
    if (m_paiGlobalIndices)
        m_paiGlobalIndices->Resize(iNumElements, -1, false);
    for (WQIntArray* paiValues : m_paiUserProperties)
        if (paiValues)
            paiValues->Resize(iNumElements, -1, false);
    m_aiStartNodes.Resize(iNumElements, -1, false);
    // The polyhedron index list follows the element count, not the capacity: only a shrink
    // below the count cuts it.
    if (!m_elementPolyhedronIndexArray.empty() &&
        m_elementPolyhedronIndexArray.size() > static_cast<size_t>(GetNumElements()))
        m_elementPolyhedronIndexArray.resize(static_cast<size_t>(GetNumElements()));
}

void WQDataFEMElements::SetNumElements(int iNumElements)
{
    if (iNumElements != GetNumElements())
    {
        // Zero or less empties the whole set, connectivity and optional arrays included.
        if (iNumElements < 1)
            FreeAll();
        else
            ResizeElementArrays(iNumElements);
    }
    m_aiStartNodes.SetNumItems(iNumElements);
    // Elements gained have no polyhedron yet, so their entries are -1. After FreeAll the list is
    // empty and this step is skipped.
    if (!m_elementPolyhedronIndexArray.empty())
        m_elementPolyhedronIndexArray.resize(static_cast<size_t>(iNumElements), -1);
}

//--------------------------------------------------------------------------------------------------
// Connectivity
//--------------------------------------------------------------------------------------------------

void WQDataFEMElements::SetElementNodes(int iElementIndex, int iNumValues, const int* piValues)
{
    // The element's start has to be set beforehand. iNumValues has to match the room up to the
    // next start, for the values are written straight into the connectivity from there.
    if (iNumValues == 0)
        return;
    RVK_ASSERT(iNumValues > 0);
    RVK_ASSERT(piValues);
    RVK_ASSERT(m_aiStartNodes[iElementIndex] >= 0);
    m_aiConnects.SetData(piValues, iNumValues, m_aiStartNodes[iElementIndex]);
}

const int* WQDataFEMElements::GetElementNodes(int iIndex) const
{
    RVK_ASSERT((iIndex >= 0) && (iIndex < GetNumElements()));
    // The result points into m_aiConnects itself, so it should not be kept across an edit of the
    // connectivity. It is null when there is no connectivity.
    const int* piConnects = m_aiConnects.GetPtr();
    return piConnects ? piConnects + m_aiStartNodes[iIndex] : nullptr;
}

int WQDataFEMElements::GetNumElementNodes(int iElementIndex) const
{
    // A negative index asks for the size of the whole connectivity.
    if (iElementIndex < 0)
        return GetNumConnects();
    // No count per element is stored: it is the distance to the next start, or for the last
    // element to the end of the connectivity. Starts 0, 4, 7 with 10 entries give 4, 3 and 3.
    if (iElementIndex == GetNumElements() - 1)
        return GetNumConnects() - m_aiStartNodes[iElementIndex];
    return m_aiStartNodes[iElementIndex + 1] - m_aiStartNodes[iElementIndex];
}

int WQDataFEMElements::GetNumNodesOfElementRange(int iFirst, int iLast) const
{
    // Both ends are inclusive, and a negative one means the first or the last element. With starts
    // 0, 4, 7 and 10 entries, the range 0 to 1 gives 7 - 0 = 7.
    if (iFirst < 0)
        iFirst = 0;
    if (iLast < 0)
        iLast = GetNumElements() - 1;
    if (iLast == GetNumElements() - 1)
        return GetNumConnects() - m_aiStartNodes[iFirst];
    return m_aiStartNodes[iLast + 1] - m_aiStartNodes[iFirst];
}

int WQDataFEMElements::GetElementNodePosition(int iElementIndex, int iNodeIndex) const
{
    // The result is a position in the whole connectivity, not the local number within the element:
    // a hit at local 2 of an element starting at 4 gives 6. A repeated node yields its first
    // position.
    const int iStart = m_aiStartNodes[iElementIndex];
    const int iNumNodes = GetNumElementNodes(iElementIndex);
    for (int i = 0; i < iNumNodes; i++)
        if (m_aiConnects[iStart + i] == iNodeIndex)
            return iStart + i;
    return -1;
}

bool WQDataFEMElements::GetElementsWithNode(int iNodeIndex, WQIntArray* paiElementIndices) const
{
    RVK_ASSERT(paiElementIndices);
    const int* piConnects = m_aiConnects.GetPtr();
    const int iNumElements = GetNumElements();
    // iPos runs on across elements instead of reading the starts, which works because elements lie
    // one after another from entry 0. Hits are appended to whatever the array holds, and an
    // element naming the node twice is listed twice.
    int iPos = 0;
    for (int e = 0; e < iNumElements; e++)
    {
        const int iNumNodes = GetNumElementNodes(e);
        for (int k = 0; k < iNumNodes; k++, iPos++)
            if (piConnects[iPos] == iNodeIndex)
                paiElementIndices->Append(e);
    }
    return true;
}

void WQDataFEMElements::SetSharedConnects(int* piConnects, int iNumConnects)
{
    // The starts are not changed, so they have to fit the array handed in.
    m_aiConnects.SetSharedData(piConnects, iNumConnects);
}

//--------------------------------------------------------------------------------------------------
// Element types
//--------------------------------------------------------------------------------------------------

void WQDataFEMElements::SetCommonElementType(WQFEMElementType type)
{
    m_commonElementType = type;
}

WQFEMElementType WQDataFEMElements::GetCommonElementType() const
{
    return m_commonElementType;
}

WQFEMElementType WQDataFEMElements::GetElementType(int iIndex) const
{
    // Without a type array the index is not looked at, and the common type is the answer for any
    // element.
    if (!m_pElementTypes)
        return m_commonElementType;
    // The type array has room for the capacity; reading past it would be out of bounds.
    RVK_ASSERT((iIndex >= 0) && (iIndex < GetNumElements()));
    return m_pElementTypes[iIndex];
}

void WQDataFEMElements::SetElementType(int iIndex, WQFEMElementType type)
{
    RVK_ASSERT(m_pElementTypes);
    RVK_ASSERT((iIndex >= 0) && (iIndex < GetNumElements()));
    m_pElementTypes[iIndex] = type;
}

WQFEMElementType* WQDataFEMElements::GetElementTypes()
{
    return m_pElementTypes;
}

const WQFEMElementType* WQDataFEMElements::GetElementTypes() const
{
    return m_pElementTypes;
}

// Takes ownership: the array must come from new[] and have a slot for each allocated element,
// since AddElement writes into spare slots without a resize. Null removes the per-element types
// and brings the common type back into use.
void WQDataFEMElements::SetElementTypes(WQFEMElementType* pTypes)
{
    if (pTypes == m_pElementTypes)
        return;  // handing back the held array must not free it
    delete[] m_pElementTypes;
    m_pElementTypes = pTypes;
}

bool WQDataFEMElements::HasElementType(WQFEMElementType type) const
{
    if (!m_pElementTypes)
        return type == m_commonElementType;
    // The search ends at the element count, because spare slots can hold WQFEM_NULL_ELEMENT and
    // would give a false hit for that type.
    const int iNumElements = GetNumElements();
    return std::find(m_pElementTypes, m_pElementTypes + iNumElements, type) != m_pElementTypes + iNumElements;
}

//--------------------------------------------------------------------------------------------------
// Ids and global indices
//--------------------------------------------------------------------------------------------------

int WQDataFEMElements::GetElementIndexFromID(int iID) const
{
    // Linear search, so each lookup by id may cost a pass over the array. Of duplicate ids the
    // first wins, and searching for -1 finds the first element stored without an id.
    if (!m_paiIDs)
        return -1;
    const int iNumIDs = m_paiIDs->GetNumItems();
    const int* piIDs = m_paiIDs->GetPtr();
    for (int i = 0; i < iNumIDs; i++)
        if (piIDs[i] == iID)
            return i;
    return -1;
}

void WQDataFEMElements::SetGlobalIndex(int iElementIndex, int iGlobalIndex)
{
    // The array has to exist already; SetElement creates it on demand, this setter does not.
    RVK_ASSERT(m_paiGlobalIndices);
    RVK_ASSERT((iElementIndex >= 0) && (iElementIndex < GetNumElements()));
    m_paiGlobalIndices->Set(iElementIndex, iGlobalIndex);
}

//--------------------------------------------------------------------------------------------------
// User properties
//--------------------------------------------------------------------------------------------------

void WQDataFEMElements::SetNumUserProperties(int iNumProperties)
{
    RVK_ASSERT((iNumProperties >= 0) && (iNumProperties <= WQ_NUM_ELEMENT_USER_PROPERTIES));
    const int iNumElements = GetNumElements();
    // Slots from iNumProperties up are deleted, so the used ones run from 0 without gaps. Kept
    // slots are refilled with 0 and lose their former values.
    for (int i = 0; i < WQ_NUM_ELEMENT_USER_PROPERTIES; i++)
    {
        if (i >= iNumProperties)
        {
            delete m_paiUserProperties[i];
            m_paiUserProperties[i] = nullptr;
            continue;
        }
        if (!m_paiUserProperties[i])
            m_paiUserProperties[i] = new WQIntArray();
        if (iNumElements > 0)
        {
            m_paiUserProperties[i]->Allocate(iNumElements, -1, true);
            m_paiUserProperties[i]->SetAll(0);
        }
        else
        {
            m_paiUserProperties[i]->Free();
        }
    }
}

int WQDataFEMElements::GetNumUserProperties() const
{
    int iNum = 0;
    for (const WQIntArray* paiValues : m_paiUserProperties)
        if (paiValues)
            iNum++;
    return iNum;
}

bool WQDataFEMElements::AddUserProperty(const WQIntArray& aiValues)
{
    if (aiValues.GetNumItems() != GetNumElements())
        return false;
    // The number of used slots serves as the index of the next free one, which holds only while
    // slots are filled from 0 without gaps. The values are copied, so the caller keeps its array.
    const int iSlot = GetNumUserProperties();
    if (iSlot >= WQ_NUM_ELEMENT_USER_PROPERTIES)
        return false;
    m_paiUserProperties[iSlot] = new WQIntArray(aiValues);
    return m_paiUserProperties[iSlot] != nullptr;
}

WQIntArray* WQDataFEMElements::GetUserPropertyArray(int iProperty)
{
    RVK_ASSERT((iProperty >= 0) && (iProperty < WQ_NUM_ELEMENT_USER_PROPERTIES));
    return m_paiUserProperties[iProperty];
}

const int* WQDataFEMElements::GetUserPropertyValues(int iProperty) const
{
    RVK_ASSERT((iProperty >= 0) && (iProperty < WQ_NUM_ELEMENT_USER_PROPERTIES));
    return m_paiUserProperties[iProperty] ? m_paiUserProperties[iProperty]->GetPtr() : nullptr;
}

int WQDataFEMElements::GetUserProperty(int iProperty, int iElementIndex) const
{
    RVK_ASSERT((iProperty >= 0) && (iProperty < WQ_NUM_ELEMENT_USER_PROPERTIES));
    RVK_ASSERT((iElementIndex >= 0) && (iElementIndex < GetNumElements()));
    RVK_ASSERT(m_paiUserProperties[iProperty]);
    return m_paiUserProperties[iProperty]->Get(iElementIndex);
}

void WQDataFEMElements::SetUserProperty(int iProperty, int iElementIndex, int iValue)
{
    RVK_ASSERT((iProperty >= 0) && (iProperty < WQ_NUM_ELEMENT_USER_PROPERTIES));
    RVK_ASSERT((iElementIndex >= 0) && (iElementIndex < GetNumElements()));
    // Checked here: the array's own check would run on a null object.
    RVK_ASSERT(m_paiUserProperties[iProperty]);
    m_paiUserProperties[iProperty]->Set(iElementIndex, iValue);
}

bool WQDataFEMElements::GetUserPropertyByID(int iProperty, int iElementID, int* pValue) const
{
    RVK_ASSERT((iProperty >= 0) && (iProperty < WQ_NUM_ELEMENT_USER_PROPERTIES));
    RVK_ASSERT(iElementID >= 0);
    RVK_ASSERT(pValue);
    RVK_ASSERT(m_paiUserProperties[iProperty]);
    // The index found by id is used directly in the property array, as both are ordered by
    // element. An unknown id leaves *pValue unchanged.
    const int iIndex = GetElementIndexFromID(iElementID);
    if (iIndex < 0)
        return false;
    *pValue = m_paiUserProperties[iProperty]->Get(iIndex);
    return true;
}

bool WQDataFEMElements::SetUserPropertyByID(int iProperty, int iElementID, int iValue)
{
    RVK_ASSERT((iProperty >= 0) && (iProperty < WQ_NUM_ELEMENT_USER_PROPERTIES));
    RVK_ASSERT(iElementID >= 0);
    const int iIndex = GetElementIndexFromID(iElementID);
    if (iIndex < 0)
        return false;
    SetUserProperty(iProperty, iIndex, iValue);
    return true;
}

//--------------------------------------------------------------------------------------------------
// Other per-element data
//--------------------------------------------------------------------------------------------------

bool WQDataFEMElements::IsElementVisible(int iIndex, const unsigned char* pubFlags, unsigned char ubMask,
                                         unsigned char ubValue) const
{
    RVK_ASSERT((iIndex >= 0) && (iIndex < GetNumElements()));
    // Without flags every element counts as visible. Otherwise the masked bits have to equal
    // ubValue exactly: flag 5 with mask 3 gives 1, which is visible for ubValue 1 but not for 3.
    if (!pubFlags)
        return true;
    return (pubFlags[iIndex] & ubMask) == ubValue;
}

int WQDataFEMElements::GetElementNeighbourStart(int iElementIndex) const
{
    if (!m_paiNeighbourStarts)
        return -1;
    return (*m_paiNeighbourStarts)[iElementIndex];
}

// Takes ownership of the new store and deletes the former one; passing null just deletes it.
void WQDataFEMElements::SetElementExpansions(WQElementExpansions* pExpansions)
{
    if (pExpansions == m_pElementExpansions)
        return;  // the held store must not be deleted and kept
    delete m_pElementExpansions;
    m_pElementExpansions = pExpansions;
}

WQElementExpansions* WQDataFEMElements::ReleaseElementExpansions()
{
    WQElementExpansions* pExpansions = m_pElementExpansions;
    // Nulling the member hands the store over to the caller; otherwise the destructor would delete
    // it as well.
    m_pElementExpansions = nullptr;
    return pExpansions;
}
