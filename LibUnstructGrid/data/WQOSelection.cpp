/*
 * Describes one picked or selected thing of a finite-element model and gathers picks into an
 * owning list. An item carries indices and ids for several kinds of thing at once, so the item
 * type passed in chooses which fields are read, written, validated, compared or turned into text.
 * WQPickResult stores its own heap copies of the picks it is given, either appended or filtered by
 * distance. Its setters then write geometry, model, part and frame data into the picks held at
 * that moment, so they have to run after the picks were added.
 */
#include "WQOSelection.h"

#include <vector>

#include "WQODoubleArray.h"

//==================================================================================================
// WQSelectItem
//==================================================================================================

WQSelectItem::WQSelectItem()
    : m_partType(0),
      m_iPartItemVersion(-1),
      m_iGeometryID(-1),
      m_iFEMModelID(-1),
      m_iPolygonIndex(-1),
      m_iPolygonEdgeIndex(-1),
      m_elementNode(255),
      m_elementFace(255),
      m_elementFaceNode(255),
      m_intersectionPoint(WQ_UNDEFINED_VECTOR),
      m_intersectionNormal(WQ_UNDEFINED_VECTOR)
{
}

WQString WQSelectItem::GetItemTypeText(int iItemType)
{
    static const char* const kTexts[] = {"None",          "Node",           "Polygon",
                                         "Polygon Edge",  "Element",        "Element Node",
                                         "Element Face",  "Element Face Node", "Element Edge",
                                         "Part",          "Intersection",   "3D coordinate",
                                         "A 2D coordinate"};
    // The upper limit is the enum's last value, 12, which is also the last index of the label
    // table. A type added after it needs a label in enum order and a new limit here.
    if (iItemType < 0 || iItemType > WQ_ITEM_2D_COORDINATE)
        return WQString("Unknown");
    return WQString(kTexts[iItemType]);
}

// The fields added by WQPickItem take no part, so picks at distances 2.0 and 5.0 with the same
// item fields are equal.
bool WQSelectItem::operator==(const WQSelectItem& other) const
{
    return m_partType == other.m_partType && m_partTypeItem == other.m_partTypeItem &&
           m_iPartItemVersion == other.m_iPartItemVersion && m_iGeometryID == other.m_iGeometryID &&
           m_iFEMModelID == other.m_iFEMModelID && m_part == other.m_part && m_frame == other.m_frame &&
           m_element == other.m_element && m_node == other.m_node && m_iPolygonIndex == other.m_iPolygonIndex &&
           m_iPolygonEdgeIndex == other.m_iPolygonEdgeIndex && m_elementNode == other.m_elementNode &&
           m_elementFace == other.m_elementFace && m_elementFaceNode == other.m_elementFaceNode &&
           m_intersectionPoint.Equals(other.m_intersectionPoint) &&
           m_intersectionNormal.Equals(other.m_intersectionNormal);
}

// For an element's nodes, faces and face nodes this is the index of the element; the local number
// comes from GetSubIndex.
int WQSelectItem::GetIndex(int iItemType) const
{
    switch (iItemType)
    {
        case WQ_ITEM_NODE: return m_node.iFirst;
        case WQ_ITEM_POLYGON: return m_iPolygonIndex;
        case WQ_ITEM_POLYGON_EDGE: return m_iPolygonEdgeIndex;
        case WQ_ITEM_ELEMENT:
        case WQ_ITEM_ELEMENT_NODE:
        case WQ_ITEM_ELEMENT_FACE:
        case WQ_ITEM_ELEMENT_FACE_NODE: return m_element.iFirst;
        case WQ_ITEM_PART: return m_part.iFirst;
        default: return -1;
    }
}

// Writes the index half alone. To move an item to another node, SetID has to be called as well, or
// index and id describe two different nodes.
bool WQSelectItem::SetIndex(int iIndex, int iItemType)
{
    switch (iItemType)
    {
        case WQ_ITEM_NODE: m_node.iFirst = iIndex; return true;
        case WQ_ITEM_POLYGON: m_iPolygonIndex = iIndex; return true;
        case WQ_ITEM_POLYGON_EDGE: m_iPolygonEdgeIndex = iIndex; return true;
        case WQ_ITEM_ELEMENT:
        case WQ_ITEM_ELEMENT_NODE:
        case WQ_ITEM_ELEMENT_FACE:
        case WQ_ITEM_ELEMENT_FACE_NODE: m_element.iFirst = iIndex; return true;
        case WQ_ITEM_PART: m_part.iFirst = iIndex; return true;
        default: return false;
    }
}

// An unset local number comes back as 255, while -1 is for types that have no local number. A
// check for -1 therefore misses the unset case; IsValid covers both.
int WQSelectItem::GetSubIndex(int iItemType) const
{
    switch (iItemType)
    {
        case WQ_ITEM_ELEMENT_NODE: return m_elementNode;
        case WQ_ITEM_ELEMENT_FACE: return m_elementFace;
        case WQ_ITEM_ELEMENT_FACE_NODE: return m_elementFaceNode;
        default: return -1;
    }
}

int WQSelectItem::GetID(int iItemType) const
{
    switch (iItemType)
    {
        case WQ_ITEM_NODE: return m_node.iSecond;
        case WQ_ITEM_ELEMENT:
        case WQ_ITEM_ELEMENT_NODE:
        case WQ_ITEM_ELEMENT_FACE:
        case WQ_ITEM_ELEMENT_FACE_NODE: return m_element.iSecond;
        case WQ_ITEM_PART: return m_part.iSecond;
        default: return -1;
    }
}

bool WQSelectItem::SetID(int iID, int iItemType)
{
    switch (iItemType)
    {
        case WQ_ITEM_NODE: m_node.iSecond = iID; return true;
        case WQ_ITEM_ELEMENT:
        case WQ_ITEM_ELEMENT_NODE:
        case WQ_ITEM_ELEMENT_FACE:
        case WQ_ITEM_ELEMENT_FACE_NODE: m_element.iSecond = iID; return true;
        case WQ_ITEM_PART: m_part.iSecond = iID; return true;
        default: return false;
    }
}

// Validity rests on the index, not the id: a node with id 1007 and index -1 is invalid. Element
// edges, intersections, 2D coordinates and WQ_ITEM_NONE have no rule here and are never valid.
bool WQSelectItem::IsValid(int iItemType) const
{
    switch (iItemType)
    {
        case WQ_ITEM_NODE: return m_node.iFirst != -1;
        case WQ_ITEM_POLYGON: return m_iPolygonIndex != -1;
        case WQ_ITEM_POLYGON_EDGE: return m_iPolygonEdgeIndex != -1;
        case WQ_ITEM_ELEMENT: return m_element.iFirst != -1;
        case WQ_ITEM_ELEMENT_NODE: return m_element.iFirst != -1 && m_elementNode != 255;
        case WQ_ITEM_ELEMENT_FACE: return m_element.iFirst != -1 && m_elementFace != 255;
        case WQ_ITEM_ELEMENT_FACE_NODE: return m_element.iFirst != -1 && m_elementFaceNode != 255;
        case WQ_ITEM_PART: return m_part.iFirst != -1;
        case WQ_ITEM_3D_COORDINATE: return !m_intersectionPoint.IsUndefined();
        default: return false;
    }
}

namespace {

// A pattern's -1 (or 255 for a sub-index) matches anything.
bool Matches(int iPattern, int iValue)
{
    return iPattern == -1 || iPattern == iValue;
}

// Sub-indices need their own test because an unsigned char cannot hold -1; 255 widened to int
// stays 255 and would not count as a wildcard in Matches.
bool MatchesByte(unsigned char ubPattern, unsigned char ubValue)
{
    return ubPattern == 255 || ubPattern == ubValue;
}

}  // namespace

// The pattern form is one-sided, as wildcards count in other alone. Geometry id 7 here matches -1
// in other, but with the two swapped it does not, so a.IsSameItem(b) and b.IsSameItem(a) can
// differ.
bool WQSelectItem::IsSameItem(const WQSelectItem& other, int iItemType, bool bExact) const
{
    // Without a kind the whole items are compared and bExact has no effect. This must precede the
    // validity test, which would reject WQ_ITEM_NONE.
    if (iItemType == WQ_ITEM_NONE)
        return *this == other;
    // Both sides need a valid index of the requested kind, patterns included. A node pattern can
    // leave its id, part or geometry open, but not the node index.
    if (!IsValid(iItemType) || !other.IsValid(iItemType))
        return false;

    // In exact mode -1 is an ordinary value: an unset geometry id equals another unset one and
    // differs from 7.
    if (bExact)
    {
        if (m_partType != other.m_partType || m_iPartItemVersion != other.m_iPartItemVersion ||
            m_partTypeItem != other.m_partTypeItem || m_iGeometryID != other.m_iGeometryID ||
            m_iFEMModelID != other.m_iFEMModelID || m_part.iSecond != other.m_part.iSecond ||
            m_part.iFirst != other.m_part.iFirst)
            return false;
        switch (iItemType)
        {
            case WQ_ITEM_NODE: return m_node == other.m_node;
            case WQ_ITEM_POLYGON: return m_iPolygonIndex == other.m_iPolygonIndex;
            case WQ_ITEM_POLYGON_EDGE: return m_iPolygonEdgeIndex == other.m_iPolygonEdgeIndex;
            case WQ_ITEM_ELEMENT: return m_element == other.m_element;
            case WQ_ITEM_ELEMENT_NODE: return m_element == other.m_element && m_elementNode == other.m_elementNode;
            case WQ_ITEM_ELEMENT_FACE: return m_element == other.m_element && m_elementFace == other.m_elementFace;
            case WQ_ITEM_ELEMENT_FACE_NODE:
                return m_element == other.m_element && m_elementFaceNode == other.m_elementFaceNode;
            case WQ_ITEM_PART: return true;
            case WQ_ITEM_3D_COORDINATE: return m_intersectionPoint.Equals(other.m_intersectionPoint);
            // Reached only if IsValid accepts a type that this switch does not handle, so a new
            // kind has to be added to IsValid and to both switches.
            default: RVK_ASSERT(0); return false;
        }
    }

    if (m_partType != other.m_partType)
        return false;
    if (!Matches(other.m_partTypeItem.iSecond, m_partTypeItem.iSecond) ||
        !Matches(other.m_partTypeItem.iFirst, m_partTypeItem.iFirst) ||
        !Matches(other.m_iPartItemVersion, m_iPartItemVersion) || !Matches(other.m_iGeometryID, m_iGeometryID) ||
        !Matches(other.m_part.iSecond, m_part.iSecond) || !Matches(other.m_part.iFirst, m_part.iFirst))
        return false;
    // Pattern (12, -1) accepts element (12, 530), while pattern (12, 531) rejects it.
    const bool bElement =
        Matches(other.m_element.iFirst, m_element.iFirst) && Matches(other.m_element.iSecond, m_element.iSecond);
    switch (iItemType)
    {
        case WQ_ITEM_NODE:
            return Matches(other.m_node.iFirst, m_node.iFirst) && Matches(other.m_node.iSecond, m_node.iSecond);
        case WQ_ITEM_POLYGON: return Matches(other.m_iPolygonIndex, m_iPolygonIndex);
        case WQ_ITEM_POLYGON_EDGE: return Matches(other.m_iPolygonEdgeIndex, m_iPolygonEdgeIndex);
        case WQ_ITEM_ELEMENT: return bElement;
        case WQ_ITEM_ELEMENT_NODE: return bElement && MatchesByte(other.m_elementNode, m_elementNode);
        case WQ_ITEM_ELEMENT_FACE: return bElement && MatchesByte(other.m_elementFace, m_elementFace);
        case WQ_ITEM_ELEMENT_FACE_NODE: return bElement && MatchesByte(other.m_elementFaceNode, m_elementFaceNode);
        case WQ_ITEM_PART: return true;
        // Coordinates have no wildcard form: IsValid has already turned away an undefined point,
        // so both modes compare alike.
        case WQ_ITEM_3D_COORDINATE: return m_intersectionPoint.Equals(other.m_intersectionPoint);
        default: RVK_ASSERT(0); return false;
    }
}

// Ids are shown unchanged, indices shifted by one. A node with id 1007 gives 1007; without an id,
// part index 2 and node index 41 give 3:#42.
WQString WQSelectItem::GetItemText(int iItemType) const
{
    // "id", or "part:#index" with 1-based numbers.
    auto idOrIndex = [this](const WQIntPair& item) {
        if (item.iSecond >= 0)
            return WQString::FromInt(item.iSecond);
        return WQString::FromInt(m_part.iFirst + 1) + WQString(":#") + WQString::FromInt(item.iFirst + 1);
    };
    switch (iItemType)
    {
        case WQ_ITEM_NODE: return idOrIndex(m_node);
        case WQ_ITEM_ELEMENT: return idOrIndex(m_element);
        case WQ_ITEM_ELEMENT_NODE:
        case WQ_ITEM_ELEMENT_FACE:
        case WQ_ITEM_ELEMENT_FACE_NODE:
            return idOrIndex(m_element) + WQString(".") + WQString::FromInt(GetSubIndex(iItemType) + 1);
        case WQ_ITEM_POLYGON:
        case WQ_ITEM_POLYGON_EDGE:
        {
            const int iIndex = iItemType == WQ_ITEM_POLYGON ? m_iPolygonIndex : m_iPolygonEdgeIndex;
            // Polygons have no id to prefer. The # leads the text here: part index 2 and polygon
            // index 41 give #3:42.
            return WQString("#") + WQString::FromInt(m_part.iFirst + 1) + WQString(":") + WQString::FromInt(iIndex + 1);
        }
        case WQ_ITEM_PART: return WQString::FromInt(m_part.iSecond >= 0 ? m_part.iSecond : m_part.iFirst + 1);
        default: return WQString("");
    }
}

WQString WQSelectItem::GetText(int iItemType) const
{
    return GetItemTypeText(iItemType) + WQString(" ") + GetItemText(iItemType);
}

// Prints the stored values unshifted, so indices are one lower than in GetItemText and unset
// fields show as -1 or 255.
WQString WQSelectItem::GetDebugText() const
{
    WQString s(">>>>WQSelectItem\n");
    s += WQString::Format("  Part type:         %d\n", static_cast<int>(m_partType));
    s += WQString::Format("  partTypeItem:      %d,%d\n", m_partTypeItem.iFirst, m_partTypeItem.iSecond);
    s += WQString::Format("  part item version: %d\n", m_iPartItemVersion);
    s += WQString::Format("  frame (idx,ID):    %d,%d\n", m_frame.iFirst, m_frame.iSecond);
    s += WQString::Format("  part (idx,ID):     %d,%d\n", m_part.iFirst, m_part.iSecond);
    s += WQString::Format("  geometry ID:       %d\n", m_iGeometryID);
    s += WQString::Format("  FEMModel ID:       %d\n", m_iFEMModelID);
    s += WQString::Format("  element (idx,ID):  %d,%d\n", m_element.iFirst, m_element.iSecond);
    s += WQString::Format("  element node:      %d\n", static_cast<int>(m_elementNode));
    s += WQString::Format("  element face:      %d\n", static_cast<int>(m_elementFace));
    s += WQString::Format("  element face node: %d\n", static_cast<int>(m_elementFaceNode));
    s += WQString::Format("  node (idx,ID):     %d,%d\n", m_node.iFirst, m_node.iSecond);
    s += WQString::Format("  polygon idx:       %d\n", m_iPolygonIndex);
    s += WQString::Format("  intersect.point:   <%g,%g,%g>\n", m_intersectionPoint.x, m_intersectionPoint.y,
                          m_intersectionPoint.z);
    s += WQString::Format("  intersect.normal:  <%g,%g,%g>\n", m_intersectionNormal.x, m_intersectionNormal.y,
                          m_intersectionNormal.z);
    return s;
}

//==================================================================================================
// WQPickItem, WQPickResult
//==================================================================================================

WQPickItem::WQPickItem()
    : m_dDistance(static_cast<double>(1e30f)), m_bExtraFlag(true), m_iExtraValue(0), m_pExtraData(nullptr)
{
}

WQPickResult::~WQPickResult()
{
    RemoveAllItems();
}

const WQPickItem* WQPickResult::GetItem(int iIndex) const
{
    if (iIndex < 0 || iIndex >= m_apItems.GetSize())
        RVK_ASSERT(0);
    return m_apItems.GetAt(iIndex);
}

WQPickItem* WQPickResult::GetItem(int iIndex)
{
    if (iIndex < 0 || iIndex >= m_apItems.GetSize())
        RVK_ASSERT(0);
    return m_apItems.GetAt(iIndex);
}

bool WQPickResult::AddItem(const WQPickItem& item)
{
    if (!m_bMultipleItems && m_apItems.GetSize() > 0)
    {
        *m_apItems.GetAt(0) = item;
        return true;
    }
    WQPickItem* pItem = new WQPickItem;
    *pItem = item;
    // A negative result means the array did not take the pointer, so the copy is freed here, as
    // nothing else would own it.
    if (m_apItems.Add(pItem) < 0)
    {
        delete pItem;
        return false;
    }
    return true;
}

// If an AddItem fails midway, the picks copied before it stay in the list.
bool WQPickResult::AddItems(const WQPickResult& other)
{
    // Without this test, adding a non-empty list to itself would not end: the size is read again
    // on each pass and grows with each copy.
    if (&other == this)
        return true;
    for (int i = 0; i < other.m_apItems.GetSize(); ++i)
    {
        const WQPickItem* pItem = other.m_apItems.GetAt(i);
        if (!pItem)
            continue;
        if (!AddItem(*pItem))
            return false;
        if (!m_bMultipleItems)
            return true;
    }
    return true;
}

// The first pick's distance stands for the whole list, which holds as long as the list is filled
// through the nearest variants. With 5.0 stored, a pick at 3.0 clears the list and takes its
// place, another at exactly 3.0 joins it, and one at 4.0 is dropped while the result is still
// true.
bool WQPickResult::AddItemIfNearest(const WQPickItem& item)
{
    const WQPickItem* pFirst = GetFirstItem();
    if (!pFirst)
        return AddItem(item);
    const double d0 = pFirst->m_dDistance;
    if (item.m_dDistance == d0)
        return AddItem(item);
    if (d0 > item.m_dDistance)
    {
        RemoveAllItems();
        return AddItem(item);
    }
    return true;
}

// Compares just the first picks of both lists, then takes over the other list whole. If other
// holds 3.0 and 7.0, both arrive, so it should itself hold a single distance.
bool WQPickResult::AddItemsIfNearest(const WQPickResult& other)
{
    const WQPickItem* pOtherFirst = other.GetFirstItem();
    if (!pOtherFirst || &other == this)
        return true;
    const WQPickItem* pFirst = GetFirstItem();
    if (!pFirst)
        return AddItems(other);
    const double d0 = pFirst->m_dDistance;
    if (pOtherFirst->m_dDistance == d0)
        return AddItems(other);
    if (d0 > pOtherFirst->m_dDistance)
    {
        RemoveAllItems();
        return AddItems(other);
    }
    return true;
}

void WQPickResult::KeepFirstItemOnly()
{
    if (m_apItems.GetSize() == 0)
        return;
    // The extra picks are deleted before SetSize drops their pointers, the last way to reach them.
    for (int i = 1; i < m_apItems.GetSize(); ++i)
        delete m_apItems.GetAt(i);
    m_apItems.SetSize(1);
}

// Pointers obtained earlier from GetItem or GetFirstItem dangle after this call, which the nearest
// variants also make when a closer pick arrives.
void WQPickResult::RemoveAllItems()
{
    for (int i = 0; i < m_apItems.GetSize(); ++i)
        delete m_apItems.GetAt(i);
    m_apItems.RemoveAll();
}

void WQPickResult::SortByDistance()
{
    const int n = m_apItems.GetSize();
    if (n < 2)
        return;
    WQRealArray afDistances;
    afDistances.Allocate(n, -1, true);
    for (int i = 0; i < n; ++i)
        afDistances.Set(i, m_apItems.GetAt(i)->m_dDistance);
    // piOrder[i] is the old position of the pick that goes to place i. This method has to free the
    // array once it is applied.
    int* piOrder = afDistances.CreateSortedIndices(false);
    // Writing in place would overwrite pointers not yet moved: with order 2, 0, 1, place 0 would
    // lose its pick before place 1 could read it.
    std::vector<WQPickItem*> apSorted(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        apSorted[static_cast<size_t>(i)] = m_apItems.GetAt(piOrder[i]);
    delete[] piOrder;
    for (int i = 0; i < n; ++i)
        m_apItems.SetAt(i, apSorted[static_cast<size_t>(i)]);
}

// Like the setters below, this overwrites the field in the picks held now; picks added later keep
// their own value.
void WQPickResult::SetPartTypeItem(const WQIntPair& partTypeItem)
{
    for (int i = 0; i < m_apItems.GetSize(); ++i)
        m_apItems.GetAt(i)->m_partTypeItem = partTypeItem;
}

void WQPickResult::SetPartItemVersion(int iVersion)
{
    for (int i = 0; i < m_apItems.GetSize(); ++i)
        m_apItems.GetAt(i)->m_iPartItemVersion = iVersion;
}

void WQPickResult::SetGeometryID(int iGeometryID)
{
    for (int i = 0; i < m_apItems.GetSize(); ++i)
        m_apItems.GetAt(i)->m_iGeometryID = iGeometryID;
}

void WQPickResult::SetFEMModelID(int iFEMModelID)
{
    for (int i = 0; i < m_apItems.GetSize(); ++i)
        m_apItems.GetAt(i)->m_iFEMModelID = iFEMModelID;
}

void WQPickResult::SetPart(const WQIntPair& part)
{
    for (int i = 0; i < m_apItems.GetSize(); ++i)
        m_apItems.GetAt(i)->m_part = part;
}

void WQPickResult::SetFrameIndex(int iFrameIndex)
{
    for (int i = 0; i < m_apItems.GetSize(); ++i)
        m_apItems.GetAt(i)->m_frame.iFirst = iFrameIndex;
}

void WQPickResult::SetFrameID(int iFrameID)
{
    for (int i = 0; i < m_apItems.GetSize(); ++i)
        m_apItems.GetAt(i)->m_frame.iSecond = iFrameID;
}
