#pragma once

// Selected and picked items of a finite-element model. An item records where a thing lives
// (geometry, FEM model, part, frame) by index and id, but not what kind of thing it is: every
// kind-dependent operation takes the item type.

#include "WQOBaseTypes.h"
#include "WQOLinAlgebra.h"
#include "WQOString.h"
#include "WQOTemplateArray.h"

enum WQItemType : int
{
    WQ_ITEM_NONE = 0,
    WQ_ITEM_NODE = 1,
    WQ_ITEM_POLYGON = 2,
    WQ_ITEM_POLYGON_EDGE = 3,
    WQ_ITEM_ELEMENT = 4,
    WQ_ITEM_ELEMENT_NODE = 5,
    WQ_ITEM_ELEMENT_FACE = 6,
    WQ_ITEM_ELEMENT_FACE_NODE = 7,
    WQ_ITEM_ELEMENT_EDGE = 8,
    WQ_ITEM_PART = 9,
    WQ_ITEM_INTERSECTION = 10,
    WQ_ITEM_3D_COORDINATE = 11,
    WQ_ITEM_2D_COORDINATE = 12
};

class WQSelectItem
{
public:
    WQSelectItem();
    WQSelectItem(const WQSelectItem& other) = default;
    WQSelectItem& operator=(const WQSelectItem& other) = default;
    virtual ~WQSelectItem() {}

    static WQString GetItemTypeText(int iItemType);

    // Every field; the two vectors compare with the vector tolerance.
    bool operator==(const WQSelectItem& other) const;
    bool operator!=(const WQSelectItem& other) const { return !(*this == other); }

    int GetIndex(int iItemType) const;
    bool SetIndex(int iIndex, int iItemType);
    int GetSubIndex(int iItemType) const;
    int GetID(int iItemType) const;
    bool SetID(int iID, int iItemType);
    WQIntPairKey GetGeometryPartKey() const { return WQIntPairKey(m_iGeometryID, m_part.iSecond); }
    bool IsValid(int iItemType) const;
    // Exact: the fields of the type must be equal. Otherwise other is a pattern whose unset
    // fields (-1, or 255 for the sub-indices) match anything.
    bool IsSameItem(const WQSelectItem& other, int iItemType, bool bExact) const;

    WQString GetItemText(int iItemType) const;
    WQString GetText(int iItemType) const;
    WQString GetDebugText() const;

    unsigned char m_partType;
    WQIntPair m_partTypeItem;
    int m_iPartItemVersion;
    int m_iGeometryID;
    int m_iFEMModelID;
    WQIntPair m_part;     // index, id
    WQIntPair m_frame;    // index, id
    WQIntPair m_element;  // index, id
    WQIntPair m_node;     // index, id
    int m_iPolygonIndex;
    int m_iPolygonEdgeIndex;
    unsigned char m_elementNode;
    unsigned char m_elementFace;
    unsigned char m_elementFaceNode;
    WQVector m_intersectionPoint;
    WQVector m_intersectionNormal;
};

class WQPickItem : public WQSelectItem
{
public:
    WQPickItem();
    WQPickItem(const WQPickItem& other) = default;
    WQPickItem& operator=(const WQPickItem& other) = default;
    ~WQPickItem() override {}

    double m_dDistance;
    bool m_bExtraFlag;
    int m_iExtraValue;
    void* m_pExtraData;  // not owned
};

// Owning list of pick items.
class WQPickResult
{
public:
    WQPickResult() : m_bMultipleItems(true) {}
    ~WQPickResult();
    WQPickResult(const WQPickResult&) = delete;
    WQPickResult& operator=(const WQPickResult&) = delete;

    int GetNumItems() const { return m_apItems.GetSize(); }
    WQPickItem* GetFirstItem() const { return m_apItems.GetSize() > 0 ? m_apItems.GetAt(0) : nullptr; }
    const WQPickItem* GetItem(int iIndex) const;
    WQPickItem* GetItem(int iIndex);

    bool AddItem(const WQPickItem& item);
    bool AddItems(const WQPickResult& other);
    // Keeps only the nearest distance: a nearer item replaces the list, an equal one joins it.
    bool AddItemIfNearest(const WQPickItem& item);
    bool AddItemsIfNearest(const WQPickResult& other);
    void KeepFirstItemOnly();
    void RemoveAllItems();
    void SortByDistance();

    void SetPartTypeItem(const WQIntPair& partTypeItem);
    void SetPartItemVersion(int iVersion);
    void SetGeometryID(int iGeometryID);
    void SetFEMModelID(int iFEMModelID);
    void SetPart(const WQIntPair& part);
    void SetFrameIndex(int iFrameIndex);
    void SetFrameID(int iFrameID);

private:
    WQOArray<WQPickItem*, WQPickItem*> m_apItems;
    bool m_bMultipleItems;
};
