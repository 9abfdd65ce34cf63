#pragma once

// The raw byte buffer of the array family: data block bytes, per-item flag and count bytes.
// Adds a block write at an index and bit operations over runs of bytes. Bytes compare
// exactly; there is no undefined byte.

#include "WQOArray.h"

class WQUbyteArray;

struct WQUbyteArrayTraits
{
    using Item = unsigned char;
    static constexpr const char* szData = "m_pubData";
    static constexpr const char* szDataAndSource = "m_pubData && pData";
    static constexpr const char* szAttachData = "pubData";
    static constexpr const char* szAddFits = "(m_iNumItems + aubValues.GetNumItems()) <= m_iNumAllocated";
    static constexpr bool bAssignTakesGrowStep = true;
    static constexpr bool bCombinedPtrCheck = false;
    static constexpr bool bSetAllNeedsBuffer = true;
    static bool IsEqual(unsigned char a, unsigned char b) { return a == b; }
};

class WQUbyteArray : public WQTypedArray<WQUbyteArray, WQUbyteArrayTraits>
{
public:
    WQUbyteArray() {}
    WQUbyteArray(const WQUbyteArray& other) = default;
    WQUbyteArray& operator=(const WQUbyteArray& other) = default;

    // Not part of the byte array.
    void CopyData(const WQUbyteArray&, int = -1, int = 0, int = 0) = delete;
    void SetZero() = delete;

    // Copies the bytes in at the destination, growing to exactly the written end; the count
    // rises to that end when it is larger. A null source is accepted only with a count of 0.
    void SetData(const unsigned char* pData, int iNumItems, int iStartDstIndex);
    // Overwrites from iIndex (at most the count, so the bytes stay contiguous); nothing happens
    // for a null source or a count below 1.
    void SetItems(int iIndex, const unsigned char* pData, int iNumItems);

    // Runs of used bytes; a negative count means to the end.
    void SetBits(unsigned char ubMask, int iStartIndex, int iNumItems);
    void ClearBits(unsigned char ubMask, int iStartIndex, int iNumItems);
    // The OR of the run's bytes; 0 for an empty array.
    unsigned char GetBits(int iStartIndex, int iNumItems) const;

private:
    // The run's item count after the range checks; -1 when there is nothing to do.
    int CheckBitRun(int iStartIndex, int iNumItems) const;
};
