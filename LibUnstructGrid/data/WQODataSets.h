#pragma once

// Data sets of a result database and the set manager that holds them. A set is a sorted list
// of items (geometry id, part id, element index). A set held by a manager knows the manager
// (no reference); the manager clears that link whenever it gives the set up, so a set that
// outlives its manager or database answers as a set without one.

#include <vector>

#include "WQOArray.h"
#include "WQOBaseAPI.h"
#include "WQOBaseTypes.h"
#include "WQODataMetaData.h"
#include "WQOSelection.h"
#include "WQOString.h"

class WQDatabase;
class WQDataSetManager;

class WQDataSetItem
{
public:
    WQDataSetItem() = default;
    WQDataSetItem(int iGeometryID, int iPartID, int iElementIndex)
        : m_iGeometryID(iGeometryID), m_iPartID(iPartID), m_iElementIndex(iElementIndex) {}
    WQDataSetItem(const WQIntPairKey& partKey, int iElementIndex)
        : m_iGeometryID(partKey.iFirst), m_iPartID(partKey.iSecond), m_iElementIndex(iElementIndex) {}

    void Set(const WQIntPairKey& partKey, int iElementIndex)
    {
        m_iGeometryID = partKey.iFirst;
        m_iPartID = partKey.iSecond;
        m_iElementIndex = iElementIndex;
    }
    void SetElementIndex(int iElementIndex) { m_iElementIndex = iElementIndex; }
    WQIntPairKey GetKey() const { return WQIntPairKey(m_iGeometryID, m_iPartID); }
    int GetGeometryID() const { return m_iGeometryID; }
    int GetPartID() const { return m_iPartID; }
    int GetElementIndex() const { return m_iElementIndex; }

    bool operator==(const WQDataSetItem& o) const
    {
        return m_iGeometryID == o.m_iGeometryID && m_iPartID == o.m_iPartID && m_iElementIndex == o.m_iElementIndex;
    }
    bool operator!=(const WQDataSetItem& o) const { return !(*this == o); }
    bool operator<(const WQDataSetItem& o) const
    {
        if (m_iGeometryID != o.m_iGeometryID)
            return m_iGeometryID < o.m_iGeometryID;
        if (m_iPartID != o.m_iPartID)
            return m_iPartID < o.m_iPartID;
        return m_iElementIndex < o.m_iElementIndex;
    }
    bool operator>(const WQDataSetItem& o) const { return o < *this; }

private:
    int m_iGeometryID;
    int m_iPartID;
    int m_iElementIndex;
};

class WQDataSet : public WQRefCountClass
{
public:
    WQDataSet();
    // A new set with the other's id and items.
    WQDataSet(const WQDataSet& other);
    // Takes the id and items; parent and type stay.
    WQDataSet& operator=(const WQDataSet& other);
    ~WQDataSet() override {}

    int GetID() const { return m_iID; }
    void SetID(int iID) { m_iID = iID; }
    bool HasID(int iID) const { return m_iID == iID; }
    int GetType() const { return m_type; }
    // A new type empties the set.
    void SetType(int type);

    WQDataSetManager* GetParent() const { return m_pParent; }
    void SetParent(WQDataSetManager* pParent) { m_pParent = pParent; }

    int GetNumItems() const { return static_cast<int>(m_items.size()); }
    const WQDataSetItem& GetItem(int i) const;
    const std::vector<WQDataSetItem>& GetItems() const { return m_items; }
    void ClearItems() { m_items.clear(); }

    // The ordered operations keep the items ascending and unique.
    bool AddItem(const WQDataSetItem& item);
    int FindItem(const WQDataSetItem& item) const;
    bool RemoveItem(const WQDataSetItem& item);
    void AddItems(const WQDataSet& other);
    void RemoveItems(const WQDataSet& other);
    void Union(const WQDataSet& other);
    void Intersection(const WQDataSet& other);
    void Difference(const WQDataSet& other);
    // For callers that append in ascending order; SortItems restores the order.
    void AppendItem(const WQDataSetItem& item) { m_items.push_back(item); }
    void SortItems();

    // The texts of the set's record in the database metadata; empty without a manager,
    // database or record.
    WQString GetName() const;
    WQString GetSecondName() const;

    // Selections over the models of the listed states and FEM models of the database.
    bool AddElementsByScalarRange(const WQResultID& scalarResultID, const WQIntArray& aiStateIDs,
                                  const WQIntArray& aiFEMModelIDs, int iPartID, const WQRealRange& range);
    bool AddElementsByUserProperty(int iUserProperty, const WQIntArray& aiStateIDs, const WQIntArray& aiFEMModelIDs,
                                   int iPartID, const WQIntArray& aiValues);

private:
    const WQDataSetInfo* FindInfo() const;

    WQDataSetManager* m_pParent;
    std::vector<WQDataSetItem> m_items;
    int m_iID;
    int m_type;
    // Reserved: 0 from construction on, read by nothing.
    [[maybe_unused]] int m_iReserved;
};

class WQDataSetManager
{
public:
    explicit WQDataSetManager(WQDatabase* pParent);
    virtual ~WQDataSetManager();
    WQDataSetManager(const WQDataSetManager&) = delete;
    WQDataSetManager& operator=(const WQDataSetManager&) = delete;

    WQDatabase* GetParent() const { return m_pParent; }

    int GetNumSets() const { return m_apSets.GetSize(); }
    void SetNumSets(int iNumSets);
    WQDataSet* GetSet(int iIndex) { return m_apSets.GetAt(iIndex); }
    const WQDataSet* GetSet(int iIndex) const { return m_apSets.GetAt(iIndex); }
    WQDataSet* GetSetByID(int iSetID) { return m_apSets.GetByID(iSetID); }
    const WQDataSet* GetSetByID(int iSetID) const { return m_apSets.GetByID(iSetID); }
    int GetSetIndex(int iSetID) const { return m_apSets.Find(iSetID); }

    void SetSet(int iIndex, WQDataSet* pSet);
    // The set's index; -1 when a set of its id is held already.
    int AddSet(WQDataSet* pSet);
    bool RemoveSet(int iIndex);
    bool RemoveSetByID(int iSetID) { return RemoveSet(GetSetIndex(iSetID)); }
    // Null removes every set.
    bool RemoveSets(const WQIntArray* paiSetIDs);
    void GetSetIDs(WQIntArray* paiSetIDs) const;
    int GetUnusedSetID() const;
    int GetTotalNumItems() const;
    // Sets bit 4 of the flag of each element of the part that a listed element set holds.
    void MarkElementsInSets(const WQIntPairKey& partKey, const WQIntArray* paiSetIDs, unsigned char* pubElementFlags,
                            int iNumElements) const;
    // The id of the first listed set (all when null) holding the item, or -1.
    int FindSetWithItem(const WQDataSetItem& item, const WQIntArray* paiSetIndices) const;

private:
    // Clears the back link of a set this manager is about to give up.
    void Disown(WQDataSet* pSet);

    WQDataSetIPArray m_apSets;
    // Reserved: 0 from construction on, read by nothing.
    [[maybe_unused]] int m_iReserved;
    WQDatabase* m_pParent;
};
