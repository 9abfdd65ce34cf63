/*
 * Tests the containers for per-element results at three levels: items in a 1D or 3D holder,
 * holders in the slots of a part object, and part objects in a result. NewPart gives each holder a
 * size and value that depend on its slot, so after a removal or insertion the tests can tell which
 * holder ended up where. Part objects are reference counted, and the counts are checked as slots
 * are added, cut and refilled.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "AssertCapture.h"
#include "WQODataElementResults.h"

namespace {

// A part object with n 1D and m 3D holders; holder k holds k + 1 items valued 10 * k.
WQDataPartElementResult* NewPart(int n1D, int n3D)
{
    WQDataPartElementResult* pPart = new WQDataPartElementResult;
    // The caller receives one reference and has to release it at the end of the test.
    pPart->AddRef();
    for (int k = 0; k < n1D; ++k)
    {
        WQDataElement1DResult* p = new WQDataElement1DResult;
        for (int i = 0; i <= k; ++i)
            p->Append(WQVector(k, i, 0), static_cast<float>(10 * k));
        pPart->Add1DResult(p);
    }
    for (int k = 0; k < n3D; ++k)
    {
        WQDataElement3DResult* p = new WQDataElement3DResult;
        // The value vector is (10 * k, 0, 0), so its length is 10 * k as well, which the length
        // range test relies on.
        for (int i = 0; i <= k; ++i)
            p->Append(WQVector(k, i, 0), WQVector(10 * k, 0, 0), 7);
        pPart->Add3DResult(p);
    }
    return pPart;
}

}  // namespace

TEST(DataElementResults, Holders)
{
    WQDataElement1DResult one;
    EXPECT_TRUE(one.GetFlag1());
    one.Append(WQVector(1, 2, 3), 0.1f);
    ASSERT_EQ(1, one.GetNumItems());
    // The expected number is 0.1f widened to double; the float rounding stays visible, so
    // comparing with 0.1 would fail.
    EXPECT_EQ(0.10000000149011612, one.GetValue(0));
    one.Append(WQVector(0, 0, 0), 2.0f);
    // DBL_MAX marks an undefined value. The scaling by 2 below must leave it as it is while item 0
    // doubles.
    one.SetValue(1, DBL_MAX);
    const double dBefore = one.GetValue(0);
    one.Scale(1.0, false);
    EXPECT_EQ(dBefore, one.GetValue(0));
    one.Scale(2.0, true);
    EXPECT_EQ(2 * dBefore, one.GetValue(0));
    EXPECT_EQ(DBL_MAX, one.GetValue(1));

    WQDataElement1DResult copy;
    // Flag 1 is true by default, so it is cleared first; otherwise the copy could pass without
    // having taken it over.
    one.SetFlag1(false);
    copy.Copy(one);
    EXPECT_FALSE(copy.GetFlag1());
    EXPECT_FALSE(copy.GetFlag2());
    EXPECT_EQ(2, copy.GetNumItems());
    EXPECT_EQ(WQVector(1, 2, 3), copy.GetPosition(0));

    WQDataElement3DResult three;
    three.SetNumItems(4);
    ASSERT_EQ(4, three.GetNumItems());
    // Items made by SetNumItems start with item code 1.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(1, three.GetItemCode(i));
    three.SetItemCode(2, 9);
    three.SetFlag2(true);
    WQDataElement3DResult threeCopy;
    threeCopy.Copy(three);
    EXPECT_TRUE(threeCopy.GetFlag2());
    EXPECT_EQ(9, threeCopy.GetItemCode(2));
    // The item codes are a parallel list and have to shrink with the items.
    three.SetNumItems(0);
    EXPECT_EQ(0, three.GetNumItems());
    EXPECT_EQ(0, three.GetNumItemCodes());
}

TEST(DataElementResults, SlotsMoveTogether)
{
    WQDataPartElementResult* pPart = NewPart(5, 5);
    // The indices refer to the slots before the removal. Removing 1 and then 3 one after the other
    // would drop the old slot 4 and leave 0, 2, 3 instead of 0, 2, 4.
    WQIntArray aiRemove;
    aiRemove.Append(1);
    aiRemove.Append(3);
    ASSERT_TRUE(pPart->RemoveItems(aiRemove));
    ASSERT_EQ(3, pPart->GetNum1DResults());
    ASSERT_EQ(3, pPart->GetNum3DResults());
    const int aiKept[] = {0, 2, 4};
    for (int i = 0; i < 3; ++i)
    {
        // Holder k has k + 1 items, so sizes 1, 3 and 5 prove that slots 0, 2 and 4 remain.
        EXPECT_EQ(aiKept[i] + 1, pPart->Get1DResult(i)->GetNumItems());
        EXPECT_EQ(aiKept[i] + 1, pPart->Get3DResult(i)->GetNumItems());
    }
    pPart->Release();

    WQDataPartElementResult* pOnly3D = NewPart(0, 2);
    WQIntArray aiFirst;
    aiFirst.Append(0);
    // Removal also has to work when one of the two lists is empty.
    pOnly3D->RemoveItems(aiFirst);
    EXPECT_EQ(0, pOnly3D->GetNum1DResults());
    EXPECT_EQ(1, pOnly3D->GetNum3DResults());
    pOnly3D->Release();

    WQDataPartElementResult* pInsert = NewPart(4, 0);
    // Three empty slots go in before old slot 2: slots 2 to 4 are null, old slot 2 moves to 5 and
    // the total is 4 + 3 = 7. The empty 3D list does not grow.
    pInsert->InsertItems(2, 3);
    ASSERT_EQ(7, pInsert->GetNum1DResults());
    EXPECT_EQ(nullptr, pInsert->Get1DResult(2));
    EXPECT_EQ(nullptr, pInsert->Get1DResult(4));
    EXPECT_EQ(3, pInsert->Get1DResult(5)->GetNumItems());
    EXPECT_EQ(0, pInsert->GetNum3DResults());
    EXPECT_EQ(nullptr, pInsert->Get1DResult(7));
    EXPECT_RVK_ASSERT(pInsert->Get1DResult(-1), "nIndex >= 0 && nIndex < m_nSize");

    // Copy reproduces empty slots; totals skip them.
    WQDataPartElementResult copy;
    copy.Copy(*pInsert);
    EXPECT_EQ(7, copy.GetNum1DResults());
    EXPECT_EQ(nullptr, copy.Get1DResult(3));
    // The copy owns holders of its own instead of sharing the source's.
    EXPECT_NE(pInsert->Get1DResult(0), copy.Get1DResult(0));
    // The four real holders have 1 + 2 + 3 + 4 = 10 items.
    EXPECT_EQ(10, copy.GetTotalNum1DItems());
    EXPECT_RVK_ASSERT(copy.SetNum1DResults(-1), "iNumResults >= 0 && iNumResults < m_ap1DResults.GetSize()");
    pInsert->Release();
}

TEST(DataElementResults, RangesAndPerModelParts)
{
    // Gives 1D values 0, 10 and 20, and 3D lengths 0 and 10.
    WQDataPartElementResult* pPart = NewPart(3, 2);
    WQRealRange range;
    range.Reset();
    EXPECT_TRUE(pPart->Get1DValueRange(&range));
    EXPECT_EQ(0.0, range.min);
    EXPECT_EQ(20.0, range.max);
    range.Reset();
    EXPECT_TRUE(pPart->Get3DLengthRange(&range));
    EXPECT_EQ(10.0, range.max);

    WQDataPartElementResult empty;
    WQRealRange unset;
    unset.Reset();
    EXPECT_FALSE(empty.Get1DValueRange(&unset));
    EXPECT_EQ(1e300, unset.min);
    // A part without values leaves the range alone. The return value tells whether the range is
    // valid afterwards, not whether the part added to it, hence true here and false for the reset
    // range.
    WQRealRange held(1, 2);
    EXPECT_TRUE(empty.Get1DValueRange(&held));
    EXPECT_EQ(WQRealRange(1, 2), held);
    EXPECT_EQ(WQByteColor(255, 255, 255), empty.GetColor());
    EXPECT_EQ(-static_cast<double>(1e30f), empty.GetRange(0).min);

    WQDataElementResult result;
    for (int i = 0; i < 5; ++i)
        result.AddPart(pPart);
    // One reference from NewPart plus one for each of the five slots.
    EXPECT_EQ(6, pPart->GetRefCount());
    result.SetNumParts(2);
    // Cutting to two parts gives back three references: 6 - 3 = 3.
    EXPECT_EQ(3, pPart->GetRefCount());
    result.SetNumParts(7);
    EXPECT_EQ(7, result.GetNumParts());
    EXPECT_EQ(nullptr, result.GetPart(6));
    result.SetPart(6, pPart);
    EXPECT_EQ(4, pPart->GetRefCount());
    // Returns the reference from NewPart; the other three belong to slots 0, 1 and 6 of the
    // result.
    pPart->Release();
}
