#pragma once

// Sorting and searching of plain arrays: ascending in-place sorts, index sorts (a
// permutation that orders keys which stay where they are), binary searches that report an
// insertion position, insertion into a sorted list of fixed capacity, distinct values and
// runs of equal values.
//
// The quicksorts are not stable; the order they give equal items is fixed by their exact
// steps (Hoare partition around the middle item, insertion sort for ranges below 33 items).

#include <cstdint>

class WQString;
class WQVector;
class WQIntCoord2D;

// Holds the arrays of one sort call; it never owns them. Instantiated for int, int64_t,
// float, double, WQString, WQVector and WQIntCoord2D. Ranges (iLow, iHigh) are inclusive.
template <typename T>
class WQSorterTemplate
{
public:
    WQSorterTemplate();
    virtual ~WQSorterTemplate();

    virtual bool IsGreater(const T& a, const T& b) const;
    virtual bool IsLess(const T& a, const T& b) const;
    // float and double: false when either is NaN.
    bool IsEqual(const T& a, const T& b) const;

    void Reset();
    void SetSortOrder(int i0, int i1, int i2);

    void Sort(T* pData, int iNumItems);
    void SortIndices(const T* pKeys, int* piIndices, int iNumItems);
    void SortInsertion(T* pData, int iNumItems);
    void SortBubble(T* pData, int iNumItems);

    void QuickSort(int iLow, int iHigh);
    int Partition(int iLow, int iHigh);
    void InsertionSort(int iLow, int iHigh);
    void InsertionSortIndices(int iLow, int iHigh);
    void BubbleSort(int iLow, int iHigh);
    void SwapData(int i, int j);
    void SwapIndices(int i, int j);

    int BinarySearch(const T* pData, const T* pValue, int iLow, int iHigh, int* piInsertPos) const;

private:
    const T& ItemAt(int iPos) const { return m_piIndices ? m_pKeys[m_piIndices[iPos]] : m_pData[iPos]; }

    T* m_pData;
    const T* m_pKeys;
    int* m_piIndices;
    int m_aiSortOrder[3];
};

// Sorts; a count of 0 or less sorts nothing.
void WQSort(int* piKeys, int iNumItems);
void WQSort(int64_t* piKeys, int iNumItems);
void WQSort(float* pfKeys, int iNumItems);
void WQSort(double* pdKeys, int iNumItems);
void WQSort(WQString* psKeys, int iNumItems);
void WQInsertionSort(int* piArray, int iNumItems);
void WQInsertionSort(float* pfArray, int iNumItems);
void WQBubbleSort(int* piArray, int iNumItems);
void WQBubbleSort(float* pfArray, int iNumItems);

// Index sorts: piIndices receives the permutation that lists the keys ascending.
void WQSortIndices(const int* piKeys, int* piIndices, int iNumItems);
void WQSortIndices(const float* pfKeys, int* piIndices, int iNumItems);
void WQSortIndices(const double* pdKeys, int* piIndices, int iNumItems);
void WQSortIndices(const WQString* psKeys, int* piIndices, int iNumItems);
// piSortOrder: the three component indices in comparison order.
void WQSortIndices(const WQVector* pKeys, int* piIndices, int iNumItems, const int* piSortOrder);
void WQSortIndices(const WQIntCoord2D* pKeys, int* piIndices, int iNumItems, bool bSortByXFirst);

void WQInitIndices(int* piArray, int iNumElmts);
void WQQuickSortInt(int* piKeys, int iLow, int iHigh);

// Binary searches over a sorted range: the index of an equal item or -1; *piInsertPos
// (when given) receives that index, or the position at which the value keeps the order.
int WQBinarySearch(const int* piArray, int iValue, int iLow, int iHigh, int* piInsertPos);
int WQBinarySearch(const float* pfData, float fValue, int iStartIndex, int iStopIndex, int* piInsertPos);
int WQBinarySearch(const double* pdData, double dValue, int iStartIndex, int iStopIndex, int* piInsertPos);
// The same over piKeys[piIndices[position]]; returns a position in the permutation.
int WQBinarySearchIndexed(const int* piKeys, const int* piIndices, int iValue, int iLow, int iHigh,
                          int* piInsertPos);

// Inserts into a sorted list with room for one more entry; false for a refused duplicate.
// The caller raises its count.
bool WQAddToSortedList(int* piList, int iValue, int iNumEntriesInList, int iMaxEntriesInList, bool bUnique);

bool WQIsSorted(const int* piArray, int iNumItems);
bool WQIsSortedIndexed(const int* piKeys, const int* piIndices, int iNumItems);

// Distinct values in ascending order; -1 when the working list cannot be allocated.
int WQGetUniqueValues(const int* piValues, int iNumValues, int* piUniqueValues);
int WQGetUniqueSorted(const int* piSorted, int iNumItems, int* piUniqueValues);
int WQGetUniqueSortedIndexed(const int* piKeys, const int* piIndices, int iNumItems, int* piUniqueValues);

// Runs of equal values as triples (value, first position, last position); returns the
// number of runs.
int WQGetValueRuns(const int* piSorted, int iNumItems, int* piRuns);
int WQGetValueRunsIndexed(const int* piKeys, const int* piIndices, int iNumItems, int* piRuns);

// The first ring edge (item i to item i + 1, the last wrapping to 0) joining the two nodes.
int WQFindPolygonEdge(int iNode1, int iNode2, const int* piNodes, int iNumNodes);
// Index of the iOccurrence-th (from 1) item equal to the value, or -1.
int WQFindNthValue(const int* piArray, int iNumItems, int iValue, int iOccurrence);
int WQFindNthValue(const unsigned char* piArray, int iNumItems, unsigned char iValue, int iOccurrence);
