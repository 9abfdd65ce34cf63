/*
 * Implements the sorted item sets of a result database and the manager that holds them by ID.
 * Membership tests, merges and marking rely on binary or linear passes over ascending items, so
 * anything that appends unsorted must call SortItems before they run. Names and selections start
 * from the set's manager link: the set climbs to the database, then reads its metadata or lets
 * matching FEM models add elements back into the set. The manager hands out IDs, refuses one it
 * already holds, and cuts a set's link before letting go of it.
 */
#include "WQODataSets.h"

#include <algorithm>
#include <iterator>

#include "WQODataFEMModel.h"
#include "WQODataState.h"
#include "WQODatabase.h"

//==================================================================================================
// WQDataSet
//==================================================================================================

WQDataSet::WQDataSet() : m_pParent(nullptr), m_iID(-1), m_type(0), m_iReserved(0) {}

// The assignment leaves parent and type alone, so both must be initialised here first. The copy
// therefore starts without a manager and with type 0, whatever the source has.
WQDataSet::WQDataSet(const WQDataSet& other) : WQRefCountClass(), m_pParent(nullptr), m_iID(-1), m_type(0), m_iReserved(0)
{
    *this = other;
}

WQDataSet& WQDataSet::operator=(const WQDataSet& other)
{
    if (&other != this)
    {
        m_iID = other.m_iID;
        m_items = other.m_items;
    }
    return *this;
}

void WQDataSet::SetType(int type)
{
    RVK_ASSERT(type != WQ_ITEM_INTERSECTION);
    // Setting the current type again keeps the items; only a real change drops them.
    if (type != m_type)
        m_items.clear();
    m_type = type;
}

// The reference points into the item vector, so adding, removing or merging items can invalidate
// it.
const WQDataSetItem& WQDataSet::GetItem(int i) const
{
    RVK_ASSERT(i >= 0 && i < GetNumItems());
    return m_items[static_cast<size_t>(i)];
}

bool WQDataSet::AddItem(const WQDataSetItem& item)
{
    // One search serves both the duplicate test and the insert position. With elements 2, 5, 9 of
    // one part, adding 7 stops at 9 and inserts before it, while adding 5 finds an equal item and
    // returns false.
    auto it = std::lower_bound(m_items.begin(), m_items.end(), item);
    if (it != m_items.end() && *it == item)
        return false;
    m_items.insert(it, item);
    return true;
}

int WQDataSet::FindItem(const WQDataSetItem& item) const
{
    auto it = std::lower_bound(m_items.begin(), m_items.end(), item);
    // The end test has to come first, because lower_bound returns end when every item is smaller
    // and end must not be dereferenced.
    if (it == m_items.end() || *it != item)
        return -1;
    return static_cast<int>(it - m_items.begin());
}

bool WQDataSet::RemoveItem(const WQDataSetItem& item)
{
    auto it = std::lower_bound(m_items.begin(), m_items.end(), item);
    if (it == m_items.end() || *it != item)
        return false;
    m_items.erase(it);
    return true;
}

void WQDataSet::AddItems(const WQDataSet& other)
{
    const std::vector<WQDataSetItem> items = other.m_items;  // other may be this set
    for (const WQDataSetItem& item : items)
        AddItem(item);
}

void WQDataSet::RemoveItems(const WQDataSet& other)
{
    // The copy keeps the loop valid when other is this set, as erasing would disturb the vector
    // being walked; in that case the set ends up empty.
    const std::vector<WQDataSetItem> items = other.m_items;
    for (const WQDataSetItem& item : items)
        RemoveItem(item);
}

void WQDataSet::Union(const WQDataSet& other)
{
    // The merge needs both inputs ascending and writes to a separate vector, because set_union may
    // not write over its inputs. That also makes passing the set itself harmless.
    std::vector<WQDataSetItem> result;
    std::set_union(m_items.begin(), m_items.end(), other.m_items.begin(), other.m_items.end(),
                   std::back_inserter(result));
    m_items.swap(result);
}

void WQDataSet::Intersection(const WQDataSet& other)
{
    std::vector<WQDataSetItem> result;
    std::set_intersection(m_items.begin(), m_items.end(), other.m_items.begin(), other.m_items.end(),
                          std::back_inserter(result));
    m_items.swap(result);
}

void WQDataSet::Difference(const WQDataSet& other)
{
    std::vector<WQDataSetItem> result;
    std::set_difference(m_items.begin(), m_items.end(), other.m_items.begin(), other.m_items.end(),
                        std::back_inserter(result));
    m_items.swap(result);
}

void WQDataSet::SortItems()
{
    // Equal items stay side by side, so a caller of AppendItem has to avoid duplicates itself.
    std::sort(m_items.begin(), m_items.end());
}

// The record is looked up by the current ID on each call, so changing the ID also changes the
// names the set reports.
const WQDataSetInfo* WQDataSet::FindInfo() const
{
    if (!m_pParent)
        return nullptr;
    const WQDatabase* pDatabase = m_pParent->GetParent();
    RVK_ASSERT(m_pParent->GetParent());
    const WQDatabaseMetaData* pMetaData = pDatabase->GetMetaData();
    if (!pMetaData)
        return nullptr;
    return pMetaData->GetSetInfos()->GetByID(m_iID);
}

WQString WQDataSet::GetName() const
{
    const WQDataSetInfo* pInfo = FindInfo();
    return pInfo ? pInfo->GetName() : WQString("");
}

WQString WQDataSet::GetSecondName() const
{
    const WQDataSetInfo* pInfo = FindInfo();
    return pInfo ? pInfo->GetText() : WQString("");
}

namespace {

// Calls fn on every model of the listed states and FEM models of the database, in index order.
template <class Fn>
void ForListedModels(WQDatabase* pDatabase, const WQIntArray& aiStateIDs, const WQIntArray& aiFEMModelIDs, Fn fn)
{
    // Walking the database rather than the ID lists means a repeated ID is visited once and an
    // unknown one is ignored. An empty list selects nothing.
    for (int s = 0; s < pDatabase->GetNumStates(); ++s)
    {
        WQDataState* pState = pDatabase->GetState(s);
        if (!pState || aiStateIDs.Find(pState->GetID(), 0, true) < 0)
            continue;
        for (int m = 0; m < pState->GetNumFEMModels(); ++m)
        {
            const WQDataFEMModel* pModel = pState->GetFEMModel(m);
            if (pModel && aiFEMModelIDs.Find(pModel->GetID(), 0, true) >= 0)
                fn(pModel);
        }
    }
}

}  // namespace

bool WQDataSet::AddElementsByScalarRange(const WQResultID& scalarResultID, const WQIntArray& aiStateIDs,
                                         const WQIntArray& aiFEMModelIDs, int iPartID, const WQRealRange& range)
{
    RVK_ASSERT(m_pParent);
    WQDatabase* pDatabase = m_pParent->GetParent();
    RVK_ASSERT(pDatabase);
    ForListedModels(pDatabase, aiStateIDs, aiFEMModelIDs, [&](const WQDataFEMModel* pModel) {
        pModel->AddElementsByScalarRange(this, scalarResultID, iPartID, range);
    });
    // True does not mean that elements were added; it is also returned when no listed model
    // matched.
    return true;
}

bool WQDataSet::AddElementsByUserProperty(int iUserProperty, const WQIntArray& aiStateIDs,
                                          const WQIntArray& aiFEMModelIDs, int iPartID, const WQIntArray& aiValues)
{
    // This test precedes the manager checks, so a set of another type gets false even without a
    // manager.
    if (m_type != WQ_ITEM_ELEMENT)
        return false;
    RVK_ASSERT(m_pParent);
    WQDatabase* pDatabase = m_pParent->GetParent();
    RVK_ASSERT(pDatabase);
    ForListedModels(pDatabase, aiStateIDs, aiFEMModelIDs, [&](const WQDataFEMModel* pModel) {
        pModel->AddElementsByUserProperty(this, iUserProperty, iPartID, aiValues);
    });
    return true;
}

//==================================================================================================
// WQDataSetIPArray
//==================================================================================================

WQDataSetIPArray::WQDataSetIPArray() {}

WQDataSetIPArray::~WQDataSetIPArray() {}

//==================================================================================================
// WQDataSetManager
//==================================================================================================

WQDataSetManager::WQDataSetManager(WQDatabase* pParent) : m_iReserved(0), m_pParent(pParent)
{
    RVK_ASSERT(m_pParent);
    m_apSets.SetParent(this);
}

WQDataSetManager::~WQDataSetManager()
{
    // The links are cleared while the array can still reach the sets; a set referenced elsewhere
    // would otherwise keep a pointer to a destroyed manager.
    for (int i = 0; i < m_apSets.GetSize(); ++i)
        Disown(m_apSets.GetAt(i));
    m_apSets.RemoveAll();
}

void WQDataSetManager::Disown(WQDataSet* pSet)
{
    // A set whose link already names another manager keeps it. Null covers empty slots.
    if (pSet && pSet->GetParent() == this)
        pSet->SetParent(nullptr);
}

void WQDataSetManager::SetNumSets(int iNumSets)
{
    // Runs only when shrinking: going from 5 slots to 3 disowns indices 3 and 4.
    for (int i = iNumSets; i < m_apSets.GetSize(); ++i)
        Disown(m_apSets.GetAt(i));
    m_apSets.SetSize(iNumSets, -1);
}

int WQDataSetManager::AddSet(WQDataSet* pSet)
{
    RVK_ASSERT(pSet);
    // A negative ID means none assigned yet, so the set gets the lowest free one before the
    // duplicate test.
    if (pSet->GetID() < 0)
        pSet->SetID(GetUnusedSetID());
    if (m_apSets.Find(pSet->GetID()) >= 0)
        return -1;
    return m_apSets.Add(pSet);
}

void WQDataSetManager::SetSet(int iIndex, WQDataSet* pSet)
{
    RVK_ASSERT(pSet);
    // A set already in this slot is left untouched, even if its ID is negative.
    if (iIndex >= 0 && iIndex < m_apSets.GetSize() && m_apSets.GetAt(iIndex) == pSet)
        return;
    if (pSet->GetID() < 0)
        pSet->SetID(GetUnusedSetID());
    // The search includes the slot to be replaced, so a different set with the same ID as the old
    // one is also turned away, without a result to tell the caller.
    if (m_apSets.Find(pSet->GetID()) >= 0)
        return;
    WQDataSet* pOld = m_apSets.GetAt(iIndex);
    if (pOld != pSet)
        Disown(pOld);
    m_apSets.SetAt(iIndex, pSet, true);
}

bool WQDataSetManager::RemoveSet(int iIndex)
{
    // This also catches the negative index RemoveSetByID passes on for an unknown ID.
    if (iIndex < 0 || iIndex >= m_apSets.GetSize())
        return false;
    Disown(m_apSets.GetAt(iIndex));
    m_apSets.RemoveAt(iIndex, 1, true);
    return true;
}

bool WQDataSetManager::RemoveSets(const WQIntArray* paiSetIDs)
{
    if (!paiSetIDs)
    {
        SetNumSets(0);
        return true;
    }
    // Going by ID keeps the list valid while removals change the slots. IDs not held are skipped
    // and the result is still true.
    for (int i = 0; i < paiSetIDs->GetNumItems(); ++i)
        RemoveSetByID((*paiSetIDs)[i]);
    return true;
}

void WQDataSetManager::GetSetIDs(WQIntArray* paiSetIDs) const
{
    RVK_ASSERT(paiSetIDs);
    // IDs are appended after whatever the array already contains, and empty slots add nothing.
    for (int i = 0; i < m_apSets.GetSize(); ++i)
        if (const WQDataSet* pSet = m_apSets.GetAt(i))
            paiSetIDs->Append(pSet->GetID());
}

int WQDataSetManager::GetUnusedSetID() const
{
    // At most n IDs are in use, so if 0 to n-1 are all taken, n must be free. IDs 0, 1, 3 give 2;
    // IDs 0, 1, 2 give 3.
    const int n = m_apSets.GetSize();
    for (int i = 0; i < n; ++i)
        if (m_apSets.Find(i) < 0)
            return i;
    return n;
}

int WQDataSetManager::GetTotalNumItems() const
{
    int iTotal = 0;
    // An item held by two sets counts twice.
    for (int i = 0; i < m_apSets.GetSize(); ++i)
        if (const WQDataSet* pSet = m_apSets.GetAt(i))
            iTotal += pSet->GetNumItems();
    return iTotal;
}

void WQDataSetManager::MarkElementsInSets(const WQIntPairKey& partKey, const WQIntArray* paiSetIDs,
                                          unsigned char* pubElementFlags, int iNumElements) const
{
    RVK_ASSERT(m_pParent);
    // A null ID list marks nothing here, whereas RemoveSets and FindSetWithItem take null as all
    // sets.
    if (!paiSetIDs || !pubElementFlags)
        return;
    std::vector<int> aiSorted(paiSetIDs->GetPtr(), paiSetIDs->GetPtr() + paiSetIDs->GetNumItems());
    std::sort(aiSorted.begin(), aiSorted.end());
    const WQDataSetItem first(partKey, 0);
    for (int i = 0; i < m_apSets.GetSize(); ++i)
    {
        const WQDataSet* pSet = m_apSets.GetAt(i);
        if (!pSet || pSet->GetType() != WQ_ITEM_ELEMENT ||
            !std::binary_search(aiSorted.begin(), aiSorted.end(), pSet->GetID()))
            continue;
        const std::vector<WQDataSetItem>& items = pSet->GetItems();
        // Items of one part form a single run, so the loop starts at its first non-negative
        // element and stops at the next key. For geometry 1, part 3 and items (1,2,5), (1,3,0),
        // (1,3,7), (2,1,4), it marks elements 0 and 7.
        for (auto it = std::lower_bound(items.begin(), items.end(), first);
             it != items.end() && it->GetPartID() == partKey.iSecond && it->GetGeometryID() == partKey.iFirst; ++it)
        {
            // A negative index would write before the flags.
            RVK_ASSERT(it->GetElementIndex() >= 0);
            RVK_ASSERT(it->GetElementIndex() < iNumElements);
            // The OR preserves the caller's other bits, so a flag of 1 becomes 5, and a second set
            // with the same element changes nothing.
            pubElementFlags[it->GetElementIndex()] |= 4;
        }
    }
}

int WQDataSetManager::FindSetWithItem(const WQDataSetItem& item, const WQIntArray* paiSetIndices) const
{
    const int n = paiSetIndices ? paiSetIndices->GetNumItems() : m_apSets.GetSize();
    for (int k = 0; k < n; ++k)
    {
        // The list holds slot indices, although the result is an ID. Its order decides: with
        // indices 2, 0 and the item in both sets, the ID of the set in slot 2 is returned.
        const int iIndex = paiSetIndices ? (*paiSetIndices)[k] : k;
        if (iIndex < 0 || iIndex >= m_apSets.GetSize())
            continue;
        const WQDataSet* pSet = m_apSets.GetAt(iIndex);
        if (pSet && pSet->FindItem(item) >= 0)
            return pSet->GetID();
    }
    return -1;
}
