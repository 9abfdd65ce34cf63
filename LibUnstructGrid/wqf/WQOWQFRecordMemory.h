#pragma once

// What the records of a legacy block take in memory, for the charge against the decompression
// bound: the record itself, the heap blocks of its texts and arrays, and the allocator's own
// share of each block. The estimates follow the C library and standard library of this
// platform (a heap block is its size and 8 bytes of head rounded up to 16, at least 32).

#include <cstddef>
#include <deque>

// One heap block holding n bytes; none for n = 0.
constexpr long long WQFHeapBlock(long long n)
{
    return n <= 0 ? 0 : (n + 8 <= 32 ? 32 : (n + 8 + 15) / 16 * 16);
}

// A WQString of n units: its buffer is allocated even for the empty text.
constexpr long long WQFTextHeap(long long n)
{
    return WQFHeapBlock(2 * (n + 1));
}

// An array allocated to hold exactly n items of T.
template <class T>
constexpr long long WQFArrayHeap(long long n)
{
    return WQFHeapBlock(n * static_cast<long long>(sizeof(T)));
}

// A record made with new and held by a pointer in an array of them.
template <class T>
constexpr long long WQFPointedRecord()
{
    return WQFHeapBlock(sizeof(T)) + static_cast<long long>(sizeof(void*));
}

// The heap of a std::deque<T> of n items: its nodes of 512 bytes (one item for larger ones),
// one even when empty, and its map of at least 8 node pointers.
template <class T>
constexpr long long WQFDequeHeap(long long n)
{
    const long long llPerNode = sizeof(T) < 512 ? 512 / static_cast<long long>(sizeof(T)) : 1;
    const long long llNodes = n / llPerNode + 1;
    const long long llMap = llNodes + 2 > 8 ? llNodes + 2 : 8;
    return llNodes * WQFHeapBlock(llPerNode * static_cast<long long>(sizeof(T))) +
           WQFHeapBlock(llMap * static_cast<long long>(sizeof(void*)));
}

// Records whose texts and arrays come to light one at a time are charged again every so many
// of them, so that what a block holds never runs far past what was charged.
constexpr int WQF_RECORD_CHARGE_INTERVAL = 4096;
