#pragma once

// Bucket table of int values for bulk use: sized once, filled, read and dropped. The caller
// chooses each value's bucket; a bucket is a chain of its values, newest first. Entries come
// from pooled buffers of 10000 and are never freed one by one.

#include "WQOTemplateArray.h"

class WQIntArray;

struct WQIntHashEntry
{
    int m_iValue = 0;
    WQIntHashEntry* m_pNext = nullptr;
};

class WQIntHashTable
{
public:
    WQIntHashTable();
    ~WQIntHashTable();

    WQIntHashTable(const WQIntHashTable&) = delete;
    WQIntHashTable& operator=(const WQIntHashTable&) = delete;

    // iMaxElements -1: no limit, buffers are taken as needed; otherwise all buffers are
    // allocated here and Add never allocates.
    void Init(int iMaxElements, int iHashSize);
    void Clear();

    void Add(int iHashIndex, int iValue);
    // Bucket = iValue modulo the number of buckets; a negative value gives a bad bucket.
    void AddValue(int iValue);

    // Head of the bucket's chain (null when empty); valid until Clear, Init or destruction.
    WQIntHashEntry* GetFirst(int iHashIndex);
    // The bucket's values, newest first; the array's count is reset first.
    bool GetValues(int iHashIndex, WQIntArray* paiValues);

private:
    WQIntHashEntry** m_ppTable;
    WQOArray<WQIntHashEntry*, WQIntHashEntry*> m_apBuffers;
    int m_iHashBufferSize;
    int m_iNewHashIndex;
    int m_iHashSize;
    int m_iMaxElements;
};

// Distinct values of a list of non-negative values, grouped by bucket (value modulo the number
// of buckets, the count or iHashSize when 0 < iHashSize < count) and ascending within a bucket;
// the whole is not sorted. With a null output they are only counted. Returns their number.
int WQGetUniqueValuesHashed(const int* piValues, int iNumValues, int iHashSize, int* piUniqueValues);
