#pragma once

// Lists of identifier tuples kept as parallel integer lists: every list has the same count
// and capacity, and item i is made of item i of each list.

#include "WQOArray.h"
#include "WQOBaseTypes.h"

// Pairs of result id and section id.
class WQResultIDArray
{
public:
    WQResultIDArray() {}
    WQResultIDArray(const WQResultIDArray& other) { *this = other; }
    WQResultIDArray& operator=(const WQResultIDArray& other);

    bool operator==(const WQResultIDArray& other) const;
    bool operator!=(const WQResultIDArray& other) const { return !(*this == other); }

    int GetNumItems() const;
    void SetNumItems(int iNumItems);
    int GetNumAllocated() const;

    void Allocate(int iNumItems, int iGrowBy, bool bSetNumItems);
    void Resize(int iNewSize, int iGrowBy, bool bSetNumItems);
    void Free();

    const WQIntArray& GetResultIDs() const { return m_aiResultIDs; }
    const WQIntArray& GetSectionIDs() const { return m_aiSectionIDs; }

    WQResultID Get(int iIndex) const;
    void Set(int iIndex, const WQResultID& id);
    void Add(const WQResultID& id);  // into spare capacity
    void Append(const WQResultID& id);

    // The first index from iStartIndex on holding the pair, or -1.
    int Find(const WQResultID& id, int iStartIndex) const;
    void AddUnique(const WQResultID& id, bool* pbAdded = nullptr);
    void AppendUnique(const WQResultID& id, bool* pbAdded = nullptr);
    // *pbAnyAdded is raised by every added pair and never lowered.
    void AddUnique(const WQResultIDArray& other, bool* pbAnyAdded = nullptr);
    void AppendUnique(const WQResultIDArray& other, bool* pbAnyAdded = nullptr);

    void Remove(int iStartIndex, int iNumItems = -1);
    // Removes every pair whose result id is negative.
    void RemoveUndefined();

    // Ascending by result id, then by section id.
    bool IsSorted() const;
    void Sort(bool bCheckFirst);

private:
    WQIntArray m_aiResultIDs;
    WQIntArray m_aiSectionIDs;
};

// WQPartRef records: the key (geometry id, part id) and two further values.
class WQPartRefArray
{
public:
    WQPartRefArray() {}
    WQPartRefArray(const WQPartRefArray& other) { *this = other; }
    WQPartRefArray& operator=(const WQPartRefArray& other);

    int GetNumItems() const;
    void SetNumItems(int iNumItems);
    int GetNumAllocated() const;

    void Allocate(int iNumItems, int iGrowBy, bool bSetNumItems);
    void Resize(int iNewSize, int iGrowBy, bool bSetNumItems);
    void Free();

    void Append(const WQPartRef& ref);

    // The first record that matches ref by WQPartRef::Matches with the flags, or -1.
    int Find(const WQPartRef& ref, bool bMatchFirst, bool bMatchSecond, bool bWildcard) const;

private:
    WQIntArray m_aiFirstValues;
    WQIntArray m_aiSecondValues;
    WQIntArray m_aiGeometryIDs;
    WQIntArray m_aiPartIDs;
};
