/*
 * Tests a growable byte array: its capacity and growth, block copies into it, bit operations over
 * runs of bytes, and buffers that are shared or handed over. MakeBytes builds arrays that are
 * exactly full unless a larger capacity is asked for, which lets a test see whether an operation
 * grows the buffer or refuses. Bytes copies the used part out for comparison with a literal list.
 * Refused calls are matched by condition text, and several tests then check that the contents or
 * the count did not change.
 */
#include <algorithm>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "WQOByteArray.h"

namespace {

// At least one byte is allocated even for an empty list, and at least one per value, so the Add
// calls below have room.
WQUbyteArray MakeBytes(std::initializer_list<unsigned char> values, int iCapacity = 0)
{
    WQUbyteArray a;
    a.Allocate(std::max<int>(iCapacity, std::max<int>(1, static_cast<int>(values.size()))), -1, false);
    for (unsigned char v : values)
        a.Add(v);
    return a;
}

// Copies the used bytes and leaves out spare capacity, so growth has to be checked separately
// through GetNumAllocated.
std::vector<unsigned char> Bytes(const WQUbyteArray& a)
{
    return std::vector<unsigned char>(a.GetPtr(), a.GetPtr() + a.GetNumItems());
}

}  // namespace

TEST(WQUbyteArray, FamilyOperationsCarryTheByteArrayTexts)
{
    WQUbyteArray empty;
    EXPECT_RVK_ASSERT(empty.SetAll(1), "m_pubData");
    EXPECT_RVK_ASSERT(empty.AttachData(nullptr, 1), "pubData");

    WQUbyteArray a = MakeBytes({1, 2});
    EXPECT_RVK_ASSERT(a.GetPtr(2), "iIndex < m_iNumItems");
    EXPECT_RVK_ASSERT(a.GetPtr(-1), "iIndex >= 0");
    // Adding an array does not grow the buffer: 2 + 2 items exceed the 2 allocated.
    EXPECT_RVK_ASSERT(a.Add(a), "(m_iNumItems + aubValues.GetNumItems()) <= m_iNumAllocated");

    // Insert into a full array grows by the minimum step before shifting.
    WQUbyteArray full = MakeBytes({1, 2, 3, 4});
    full.Insert(0, 9);
    EXPECT_EQ(8, full.GetNumAllocated());
    EXPECT_EQ((std::vector<unsigned char>{9, 1, 2, 3, 4}), Bytes(full));

    // Assignment copies the whole allocation, spare bytes included, and the growth step.
    WQUbyteArray src;
    src.Allocate(4, 2, true);
    src.SetAll(0xAB);
    // Lowering the count leaves 0xAB in the three spare bytes, which is how the check on byte 3
    // below can see that they were copied.
    src.SetNumItems(1);
    WQUbyteArray dst = MakeBytes({5});
    dst = src;
    EXPECT_EQ(4, dst.GetNumAllocated());
    EXPECT_EQ(1, dst.GetNumItems());
    EXPECT_EQ(2, dst.GetGrowStep());
    EXPECT_EQ(0xAB, dst.GetPtr()[3]);
    EXPECT_TRUE(dst == src);
    // The copy has its own buffer, so this write makes the two arrays differ.
    dst[0] = 1;
    EXPECT_TRUE(dst != src);
}

TEST(WQUbyteArray, SetDataGrowsToExactlyTheWrittenEnd)
{
    const unsigned char aub[] = {1, 2, 3, 4};

    WQUbyteArray a;
    // Writing 4 bytes at index 2 ends at 6, and both the count and the allocation become 6. Bytes
    // 0 and 1 are not written by this call, so they are not checked.
    a.SetData(aub, 4, 2);
    EXPECT_EQ(6, a.GetNumAllocated());
    EXPECT_EQ(6, a.GetNumItems());
    EXPECT_EQ(4, a[5]);

    WQUbyteArray b = MakeBytes({9, 9, 9, 9, 9});
    b.SetData(aub, 2, 0);
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 9, 9, 9}), Bytes(b));

    // Nothing to copy: a null source is fine, the destination still counts.
    b.SetData(nullptr, 0, 0);
    EXPECT_EQ(5, b.GetNumItems());
    b.SetData(nullptr, 0, 7);
    EXPECT_EQ(7, b.GetNumItems());
    EXPECT_EQ(7, b.GetNumAllocated());

    // Arguments that would write out of bounds are refused before anything changes.
    EXPECT_RVK_ASSERT(b.SetData(nullptr, 3, 0), "pData");
    EXPECT_RVK_ASSERT(b.SetData(aub, 2, -1), "iStartDstIndex >= 0");
    EXPECT_RVK_ASSERT(b.SetData(aub, -1, 0), "iNumItems >= 0");
    EXPECT_EQ(7, b.GetNumItems());
}

TEST(WQUbyteArray, SetItemsOverwritesFromAnIndex)
{
    const unsigned char aub[] = {1, 2, 3};
    WQUbyteArray a = MakeBytes({9, 9});
    // Index 1 plus 3 bytes ends at 4: the second 9 is overwritten and two bytes are appended.
    a.SetItems(1, aub, 3);
    EXPECT_EQ((std::vector<unsigned char>{9, 1, 2, 3}), Bytes(a));
    EXPECT_EQ(4, a.GetNumAllocated());

    // A null source or a zero count does nothing here, whereas SetData asserts on a null source
    // with a positive count.
    a.SetItems(0, nullptr, 3);
    a.SetItems(0, aub, 0);
    EXPECT_EQ((std::vector<unsigned char>{9, 1, 2, 3}), Bytes(a));

    // From its own bytes, across a reallocation.
    a.SetItems(4, a.GetPtr(), 4);
    EXPECT_EQ((std::vector<unsigned char>{9, 1, 2, 3, 9, 1, 2, 3}), Bytes(a));

    // The item count itself, 8, is a permitted start because it appends; 9 would leave a gap.
    EXPECT_RVK_ASSERT(a.SetItems(9, aub, 1), "(iIndex >= 0) && (iIndex <= m_iNumItems)");
}

TEST(WQUbyteArray, BitOperationsOverRuns)
{
    WQUbyteArray a = MakeBytes({0x01, 0x10});
    // A count of -1 runs to the end. The mask is ORed in: 0x10 | 0x81 = 0x91.
    a.SetBits(0x81, 0, -1);
    EXPECT_EQ((std::vector<unsigned char>{0x81, 0x91}), Bytes(a));

    WQUbyteArray b = MakeBytes({0x01, 0x11});
    b.ClearBits(0x01, 1, 1);
    EXPECT_EQ((std::vector<unsigned char>{0x01, 0x10}), Bytes(b));
    // GetBits ORs the bytes of the run together: 0x01 | 0x10 = 0x11.
    EXPECT_EQ(0x11, b.GetBits(0, -1));
    EXPECT_EQ(0x10, b.GetBits(1, 1));

    WQUbyteArray empty;
    empty.SetBits(0xFF, 0, -1);
    empty.ClearBits(0xFF, 0, -1);
    EXPECT_EQ(0, empty.GetBits(0, 5));
    EXPECT_RVK_ASSERT(empty.SetBits(0xFF, 0, 1), "iStartIndex >= 0 && iStartIndex < m_iNumItems");

    // A run past the used bytes is refused, not carried past the buffer.
    for (int iStart : {0, 1})
    {
        // Both runs, 0 with 3 and 1 with 2, end at 3, one past the two used bytes.
        const int iCount = 3 - iStart;
        EXPECT_RVK_ASSERT(b.SetBits(0xFF, iStart, iCount), "iStartIndex + iNumItems <= m_iNumItems");
        EXPECT_RVK_ASSERT(b.ClearBits(0xFF, iStart, iCount), "iStartIndex + iNumItems <= m_iNumItems");
        EXPECT_RVK_ASSERT(b.GetBits(iStart, iCount), "iStartIndex + iNumItems <= m_iNumItems");
    }
    EXPECT_RVK_ASSERT(b.GetBits(2, 1), "iStartIndex >= 0 && iStartIndex < m_iNumItems");
    EXPECT_EQ((std::vector<unsigned char>{0x01, 0x10}), Bytes(b));
}

TEST(WQUbyteArray, SharedBytesAreWrittenInPlaceButNeverRegrown)
{
    unsigned char aub[3] = {0, 0, 0};
    {
        // The inner block destroys the array before aub is read, so the later checks also show
        // that the caller's bytes survive it.
        WQUbyteArray a;
        a.SetSharedData(aub, 3);
        a.SetBits(0x04, 0, -1);
        const unsigned char aubIn[] = {7};
        a.SetItems(2, aubIn, 1);
        EXPECT_RVK_ASSERT(a.Append(1), "!m_bSharedData");
        EXPECT_RVK_ASSERT(a.SetItems(3, aubIn, 1), "!m_bSharedData");
    }
    EXPECT_EQ(0x04, aub[0]);
    EXPECT_EQ(7, aub[2]);

    WQUbyteArray b = MakeBytes({1, 2});
    // Detaching empties the array and leaves the buffer to the caller; attaching it again hands it
    // back, so the test does not free it.
    unsigned char* pub = b.DetachData();
    EXPECT_EQ(0, b.GetNumItems());
    EXPECT_EQ(nullptr, b.GetPtr());
    b.AttachData(pub, 2);
    EXPECT_EQ(2, b[1]);
}
