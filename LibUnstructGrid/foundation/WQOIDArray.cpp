/*
 * Keeps lists of id records as parallel integer arrays, one array for each field, where the same
 * index in all of them makes up one record. Every change is therefore passed to all the arrays
 * with the same arguments, and a change to one alone would pair ids of different records. The
 * result list holds pairs that can be searched, kept unique and sorted by result id and then
 * section id. The part list holds four values per record and is searched by rebuilding each record
 * and asking it to match.
 */
#include "WQOIDArray.h"

#include <memory>

//==================================================================================================
// WQResultIDArray
//==================================================================================================

WQResultIDArray& WQResultIDArray::operator=(const WQResultIDArray& other)
{
    // Assigning a list to itself is ruled out by contract, so callers that may hold the same list
    // twice must test first.
    RVK_ASSERT(this != &other);
    m_aiResultIDs = other.m_aiResultIDs;
    m_aiSectionIDs = other.m_aiSectionIDs;
    return *this;
}

bool WQResultIDArray::operator==(const WQResultIDArray& other) const
{
    return m_aiResultIDs == other.m_aiResultIDs && m_aiSectionIDs == other.m_aiSectionIDs;
}

int WQResultIDArray::GetNumItems() const
{
    // Checked on each count query, so arrays that have drifted apart show up at the next access.
    RVK_ASSERT(m_aiResultIDs.GetNumItems() == m_aiSectionIDs.GetNumItems());
    return m_aiResultIDs.GetNumItems();
}

void WQResultIDArray::SetNumItems(int iNumItems)
{
    m_aiResultIDs.SetNumItems(iNumItems);
    m_aiSectionIDs.SetNumItems(iNumItems);
}

int WQResultIDArray::GetNumAllocated() const
{
    RVK_ASSERT(m_aiResultIDs.GetNumAllocated() == m_aiSectionIDs.GetNumAllocated());
    return m_aiResultIDs.GetNumAllocated();
}

// Both arrays get the same size and growth step, because GetNumAllocated asserts that their
// capacities are equal.
void WQResultIDArray::Allocate(int iNumItems, int iGrowBy, bool bSetNumItems)
{
    m_aiResultIDs.Allocate(iNumItems, iGrowBy, bSetNumItems);
    m_aiSectionIDs.Allocate(iNumItems, iGrowBy, bSetNumItems);
}

void WQResultIDArray::Resize(int iNewSize, int iGrowBy, bool bSetNumItems)
{
    m_aiResultIDs.Resize(iNewSize, iGrowBy, bSetNumItems);
    m_aiSectionIDs.Resize(iNewSize, iGrowBy, bSetNumItems);
}

void WQResultIDArray::Free()
{
    m_aiResultIDs.Free();
    m_aiSectionIDs.Free();
}

WQResultID WQResultIDArray::Get(int iIndex) const
{
    RVK_ASSERT(iIndex >= 0);
    RVK_ASSERT(iIndex < GetNumItems());
    return WQResultID(m_aiResultIDs[iIndex], m_aiSectionIDs[iIndex]);
}

void WQResultIDArray::Set(int iIndex, const WQResultID& id)
{
    RVK_ASSERT(iIndex >= 0);
    RVK_ASSERT(iIndex < GetNumItems());
    m_aiResultIDs.Set(iIndex, id.iResultID);
    m_aiSectionIDs.Set(iIndex, id.iSectionID);
}

// Needs room reserved by an earlier Allocate or Resize; Append is the variant for a full list.
void WQResultIDArray::Add(const WQResultID& id)
{
    RVK_ASSERT(GetNumItems() < GetNumAllocated());
    m_aiResultIDs.Add(id.iResultID);
    m_aiSectionIDs.Add(id.iSectionID);
}

void WQResultIDArray::Append(const WQResultID& id)
{
    // The pair may be one of this array's own items, which the growth would move.
    const WQResultID pair(id.iResultID, id.iSectionID);
    m_aiResultIDs.Append(pair.iResultID);
    m_aiSectionIDs.Append(pair.iSectionID);
}

// Linear search for the full pair from iStartIndex on. A start index at or past the end gives -1,
// so a caller can go on from the last hit plus one.
int WQResultIDArray::Find(const WQResultID& id, int iStartIndex) const
{
    const int iNumItems = GetNumItems();
    if (iNumItems == 0)
        return -1;
    for (int i = iStartIndex; i < iNumItems; i++)
    {
        if (m_aiResultIDs[i] == id.iResultID && m_aiSectionIDs[i] == id.iSectionID)
            return i;
    }
    return -1;
}

// Adds the pair unless it is present, and reports either outcome through pbAdded. Free capacity is
// needed only when the pair is new. The search runs through the whole list on each call, so
// filling a long list this way takes quadratic time.
void WQResultIDArray::AddUnique(const WQResultID& id, bool* pbAdded)
{
    const bool bAdd = Find(id, 0) == -1;
    if (bAdd)
        Add(id);
    if (pbAdded)
        *pbAdded = bAdd;
}

void WQResultIDArray::AppendUnique(const WQResultID& id, bool* pbAdded)
{
    const bool bAdd = Find(id, 0) == -1;
    if (bAdd)
        Append(id);
    if (pbAdded)
        *pbAdded = bAdd;
}

// The flag is only ever raised, never cleared: the caller sets it to false beforehand and can then
// collect the outcome of several calls in it. Each pair is checked against the list as it has
// grown so far, so duplicates within the other list are added once.
void WQResultIDArray::AddUnique(const WQResultIDArray& other, bool* pbAnyAdded)
{
    for (int i = 0; i < other.GetNumItems(); i++)
    {
        bool bAdded = false;
        AddUnique(other.Get(i), &bAdded);
        if (bAdded && pbAnyAdded)
            *pbAnyAdded = true;
    }
}

// As the adding variant above, with the same handling of the flag, but the list grows when it is
// full.
void WQResultIDArray::AppendUnique(const WQResultIDArray& other, bool* pbAnyAdded)
{
    for (int i = 0; i < other.GetNumItems(); i++)
    {
        bool bAdded = false;
        AppendUnique(other.Get(i), &bAdded);
        if (bAdded && pbAnyAdded)
            *pbAnyAdded = true;
    }
}

// A count of -1 removes everything from iStartIndex on: with 5 items and start 2 the last 3 go.
void WQResultIDArray::Remove(int iStartIndex, int iNumItems)
{
    RVK_ASSERT(iStartIndex >= 0);
    if (iNumItems == -1)
        iNumItems = GetNumItems() - iStartIndex;
    RVK_ASSERT(iNumItems >= 0);
    // Evaluated without overflow; the text is the sum's.
    WQ_ASSERT_TEXT(iNumItems <= GetNumItems() - iStartIndex, "iStartIndex + iNumItems <= GetNumItems()");
    m_aiResultIDs.Remove(iStartIndex, iNumItems);
    m_aiSectionIDs.Remove(iStartIndex, iNumItems);
}

// A pair counts as undefined when its result id is negative; the section id plays no part.
void WQResultIDArray::RemoveUndefined()
{
    // Runs backwards, because a removal moves the later items down and those have been tested
    // already. For the result ids {4, -1, -1, 7} index 2 goes first and then index 1, leaving {4,
    // 7}; a forward loop would step over the second -1.
    for (int i = GetNumItems() - 1; i >= 0; i--)
    {
        if (m_aiResultIDs[i] < 0)
            Remove(i, 1);
    }
}

// Ascending by result id and, where those are equal, by section id. Equal pairs are in order:
// (3,5), (3,5), (4,1) is sorted, (3,5), (3,2) is not.
bool WQResultIDArray::IsSorted() const
{
    const int iNumItems = GetNumItems();
    for (int i = 1; i < iNumItems; i++)
    {
        const int iPrevResult = m_aiResultIDs[i - 1];
        const int iResult = m_aiResultIDs[i];
        if (iPrevResult < iResult)
            continue;
        if (iPrevResult == iResult && m_aiSectionIDs[i - 1] <= m_aiSectionIDs[i])
            continue;
        return false;
    }
    return true;
}

// Works in two stages: the pairs are put in order of result id through an index list, then the
// section ids are ordered within each run of equal result ids.
void WQResultIDArray::Sort(bool bCheckFirst)
{
    const int iNumItems = GetNumItems();
    if (iNumItems == 0)
        return;
    if (bCheckFirst && IsSorted())
        return;

    // Order by result id first.
    std::unique_ptr<int[]> piOrder(m_aiResultIDs.CreateSortedIndices(true));
    // Without an index list the array stays as it was.
    if (!piOrder)
        return;
    // The reordered ids go to temporary arrays, since writing them in place would overwrite ids
    // that later steps still have to read.
    WQIntArray aiResultIDs;
    WQIntArray aiSectionIDs;
    aiResultIDs.Allocate(iNumItems, -1, true);
    aiSectionIDs.Allocate(iNumItems, -1, true);
    for (int i = 0; i < iNumItems; i++)
    {
        const int iIndex = piOrder[i];
        RVK_ASSERT((iIndex >= 0) && (iIndex < iNumItems));
        aiResultIDs.Set(i, m_aiResultIDs[iIndex]);
        aiSectionIDs.Set(i, m_aiSectionIDs[iIndex]);
    }
    piOrder.reset();
    m_aiResultIDs = aiResultIDs;
    m_aiSectionIDs = aiSectionIDs;

    // Then the section ids within each run of equal result ids, by neighbour exchanges.
    if (iNumItems < 2)
        return;
    int iLast = iNumItems - 1;
    for (;;)
    {
        bool bExchanged = false;
        for (int i = 0; i < iLast; i++)
        {
            // Only section ids change places, which is enough because the result ids on both sides
            // are equal. The comparison must stay strict: exchanging equal section ids would count
            // as a change in every full pass and the loop would not end.
            if (m_aiResultIDs[i] == m_aiResultIDs[i + 1] && m_aiSectionIDs[i] > m_aiSectionIDs[i + 1])
            {
                const int iSection = m_aiSectionIDs[i];
                m_aiSectionIDs.Set(i, m_aiSectionIDs[i + 1]);
                m_aiSectionIDs.Set(i + 1, iSection);
                bExchanged = true;
            }
        }
        if (!bExchanged)
            break;
        // Each pass brings the item at its upper end into its final place, so the next can stop
        // one earlier. When the bound reaches 0 it returns to the full length and the loop ends
        // only after a pass without an exchange. Section ids {3, 2, 1} of one run become {2, 1,
        // 3}, then {1, 2, 3}, and a third pass confirms the order.
        iLast--;
        if (iLast == 0)
            iLast = iNumItems - 1;
    }
}

//==================================================================================================
// WQPartRefArray
//==================================================================================================

WQPartRefArray& WQPartRefArray::operator=(const WQPartRefArray& other)
{
    RVK_ASSERT(this != &other);
    m_aiFirstValues = other.m_aiFirstValues;
    m_aiSecondValues = other.m_aiSecondValues;
    m_aiGeometryIDs = other.m_aiGeometryIDs;
    m_aiPartIDs = other.m_aiPartIDs;
    return *this;
}

// The geometry ids stand for all four arrays, which holds as long as they are changed together.
int WQPartRefArray::GetNumItems() const
{
    return m_aiGeometryIDs.GetNumItems();
}

void WQPartRefArray::SetNumItems(int iNumItems)
{
    RVK_ASSERT(iNumItems >= 0);
    m_aiFirstValues.SetNumItems(iNumItems);
    m_aiSecondValues.SetNumItems(iNumItems);
    m_aiGeometryIDs.SetNumItems(iNumItems);
    m_aiPartIDs.SetNumItems(iNumItems);
}

int WQPartRefArray::GetNumAllocated() const
{
    RVK_ASSERT(m_aiGeometryIDs.GetNumAllocated() == m_aiPartIDs.GetNumAllocated());
    return m_aiGeometryIDs.GetNumAllocated();
}

void WQPartRefArray::Allocate(int iNumItems, int iGrowBy, bool bSetNumItems)
{
    // An empty list is made with Free, not by allocating 0 items.
    RVK_ASSERT(iNumItems > 0);
    m_aiFirstValues.Allocate(iNumItems, iGrowBy, bSetNumItems);
    m_aiSecondValues.Allocate(iNumItems, iGrowBy, bSetNumItems);
    m_aiGeometryIDs.Allocate(iNumItems, iGrowBy, bSetNumItems);
    m_aiPartIDs.Allocate(iNumItems, iGrowBy, bSetNumItems);
}

void WQPartRefArray::Resize(int iNewSize, int iGrowBy, bool bSetNumItems)
{
    RVK_ASSERT((iNewSize > 0) || (iNewSize == -1));
    m_aiFirstValues.Resize(iNewSize, iGrowBy, bSetNumItems);
    m_aiSecondValues.Resize(iNewSize, iGrowBy, bSetNumItems);
    m_aiGeometryIDs.Resize(iNewSize, iGrowBy, bSetNumItems);
    m_aiPartIDs.Resize(iNewSize, iGrowBy, bSetNumItems);
}

void WQPartRefArray::Free()
{
    m_aiFirstValues.Free();
    m_aiSecondValues.Free();
    m_aiGeometryIDs.Free();
    m_aiPartIDs.Free();
}

// All four arrays grow by one, so the new record has the same index in each.
void WQPartRefArray::Append(const WQPartRef& ref)
{
    m_aiFirstValues.Append(ref.iExtraID1);
    m_aiSecondValues.Append(ref.iExtraID2);
    m_aiGeometryIDs.Append(ref.key.iFirst);
    m_aiPartIDs.Append(ref.key.iSecond);
}

// Returns the first record that matches, or -1, also for an empty list. The flags go unchanged to
// the record's own test; when they let several records match, the one stored earliest wins.
int WQPartRefArray::Find(const WQPartRef& ref, bool bMatchFirst, bool bMatchSecond, bool bWildcard) const
{
    const int iNumItems = GetNumItems();
    for (int i = 0; i < iNumItems; i++)
    {
        const WQPartRef record(m_aiFirstValues[i], m_aiSecondValues[i], m_aiGeometryIDs[i], m_aiPartIDs[i]);
        if (record.Matches(ref, bMatchFirst, bMatchSecond, bWildcard))
            return i;
    }
    return -1;
}
