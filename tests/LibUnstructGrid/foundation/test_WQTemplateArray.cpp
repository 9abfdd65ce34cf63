#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "AssertCapture.h"
#include "WQOBaseAPI.h"
#include "WQOTemplateArray.h"
#include "WQOTemplateArrayEx.h"

namespace {

// Exposes the storage bookkeeping that the growth rules are about.
template <class TYPE, class ARG_TYPE>
class Probe : public WQOArray<TYPE, ARG_TYPE>
{
public:
    int Capacity() const { return this->m_nMaxSize; }
    int GrowBy() const { return this->m_nGrowBy; }
    bool HasStorage() const { return this->m_pData != nullptr; }
};

using PtrProbe = Probe<int*, int*>;

int g_aTargets[16];
int* P(int i) { return &g_aTargets[i]; }

std::string Contents(const PtrProbe& a)
{
    std::string s;
    for (int i = 0; i < a.GetSize(); ++i)
    {
        int* p = a.GetAt(i);
        s += p ? std::to_string(p - g_aTargets) : std::string("0");
        s += ' ';
    }
    return s;
}

TEST(WQOArray, NewArrayAndFirstGrowths)
{
    PtrProbe a;
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_FALSE(a.HasStorage());
    EXPECT_RVK_ASSERT(a.GetAt(0), "nIndex >= 0 && nIndex < m_nSize");

    // Exactly one element first, then one plus the minimum step of 4.
    EXPECT_EQ(a.Add(P(1)), 0);
    EXPECT_EQ(a.Capacity(), 1);
    EXPECT_EQ(a.Add(P(2)), 1);
    EXPECT_EQ(a.Capacity(), 5);
    EXPECT_EQ(Contents(a), "1 2 ");

    // Losing the storage starts over with an exact allocation.
    a.RemoveAll();
    EXPECT_FALSE(a.HasStorage());
    EXPECT_EQ(a.Capacity(), 0);
    EXPECT_EQ(a.Add(P(3)), 0);
    EXPECT_EQ(a.Capacity(), 1);
}

// Reserving keeps the size and the elements; an empty array gets exactly the room asked for
// (the old trick of growing and shrinking the size lost it, since a size of 0 frees), a growing
// one at least doubles, and additions within the room reallocate nothing.
TEST(WQOArray, ReserveMakesRoomWithoutChangingTheSize)
{
    PtrProbe a;
    ASSERT_TRUE(a.Reserve(100000));
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.Capacity(), 100000);
    for (int i = 0; i < 100000; ++i) a.Add(P(i % 16));
    EXPECT_EQ(a.Capacity(), 100000);
    EXPECT_EQ(a.GetAt(99999), P(99999 % 16));

    PtrProbe b;
    b.Add(P(1));
    b.Add(P(2));
    ASSERT_EQ(b.Capacity(), 5);
    EXPECT_TRUE(b.Reserve(3));
    EXPECT_EQ(b.Capacity(), 5);
    EXPECT_TRUE(b.Reserve(6));
    EXPECT_EQ(b.Capacity(), 10);
    EXPECT_TRUE(b.Reserve(40));
    EXPECT_EQ(b.Capacity(), 40);
    EXPECT_EQ(Contents(b), "1 2 ");
    EXPECT_EQ(b.GrowBy(), 0);
    // The reserved slots become elements as growing within the storage makes them: null.
    b.SetSize(4);
    EXPECT_EQ(Contents(b), "1 2 0 0 ");
    EXPECT_EQ(b.Capacity(), 40);
}

TEST(WQOArray, AutomaticStepFollowsTheElementCount)
{
    struct Case
    {
        int iFull;
        int iExpectedCapacity;
    };
    // size / 8, at least 4, and no cap on large arrays
    const Case aCases[] = {{16, 20}, {40, 45}, {100, 112}, {8192, 9216}, {10000, 11250}, {1 << 20, 9 << 17}};
    for (const Case& c : aCases)
    {
        PtrProbe a;
        a.SetSize(c.iFull);
        ASSERT_EQ(a.Capacity(), c.iFull);  // the first storage is exact
        EXPECT_EQ(a.Add(P(1)), c.iFull);
        EXPECT_EQ(a.Capacity(), c.iExpectedCapacity) << c.iFull;
        EXPECT_EQ(a.GetAt(c.iFull), P(1));
        EXPECT_EQ(a.GetAt(0), nullptr);
    }
}

TEST(WQOArray, ExplicitGrowthStepAndShrinking)
{
    PtrProbe a;
    a.SetSize(3, 50);
    EXPECT_EQ(a.GrowBy(), 50);
    EXPECT_EQ(a.Capacity(), 3);
    a.SetSize(4, -1);  // -1 keeps the stored step
    EXPECT_EQ(a.GrowBy(), 50);
    EXPECT_EQ(a.Capacity(), 53);

    // Shrinking to a non-zero size keeps the capacity; growing back within it zero-fills.
    a[1] = P(7);
    a.SetSize(1);
    EXPECT_EQ(a.Capacity(), 53);
    a.SetSize(3);
    EXPECT_EQ(Contents(a), "0 0 0 ");

    EXPECT_RVK_ASSERT(a.SetSize(-1), "nNewSize >= 0");
    EXPECT_EQ(a.GetSize(), 3);
}

TEST(WQOArray, SetAtGrowAndAccessors)
{
    PtrProbe a;
    a.Add(P(1));
    a.Add(P(2));
    EXPECT_TRUE(a.SetAtGrow(7, P(9)));
    EXPECT_EQ(a.GetSize(), 8);
    EXPECT_EQ(Contents(a), "1 2 0 0 0 0 0 9 ");
    EXPECT_RVK_ASSERT(a.SetAtGrow(-1, P(3)), "nIndex >= 0");

    a.SetAt(2, P(4));
    *a.GetPtr(3) = P(5);
    a.ElementAt(4) = P(6);
    const PtrProbe& ca = a;
    EXPECT_EQ(ca[2], P(4));
    EXPECT_EQ(*ca.GetPtr(3), P(5));
    EXPECT_EQ(ca[4], P(6));
    EXPECT_RVK_ASSERT(a.SetAt(8, P(1)), "nIndex >= 0 && nIndex < m_nSize");
    EXPECT_RVK_ASSERT(a.ElementAt(-1), "nIndex >= 0 && nIndex < m_nSize");
    EXPECT_RVK_ASSERT(ca.GetPtr(8), "iIndex >= 0 && iIndex < m_nSize");
}

TEST(WQOArray, InsertAndRemove)
{
    PtrProbe a;
    a.Add(P(1));
    a.Add(P(2));
    EXPECT_TRUE(a.InsertAt(0, P(9)));
    EXPECT_EQ(Contents(a), "9 1 2 ");
    EXPECT_TRUE(a.InsertAt(2, P(8), 3));
    EXPECT_EQ(Contents(a), "9 1 8 8 8 2 ");
    EXPECT_RVK_ASSERT(a.InsertAt(1, P(7), 0), "nCount > 0");
    EXPECT_RVK_ASSERT(a.InsertAt(-1, P(7)), "nIndex >= 0");

    PtrProbe b;
    b.Add(P(1));
    b.Add(P(2));
    EXPECT_TRUE(b.InsertAt(5, P(9)));  // beyond the end: the gap is zero-filled
    EXPECT_EQ(Contents(b), "1 2 0 0 0 9 ");

    const int iCapacity = a.Capacity();
    a.RemoveAt(1);
    EXPECT_EQ(Contents(a), "9 8 8 8 2 ");
    a.RemoveAt(1, 3);
    EXPECT_EQ(Contents(a), "9 2 ");
    a.RemoveAt(2, 0);
    EXPECT_EQ(a.Capacity(), iCapacity);

    EXPECT_RVK_ASSERT(a.RemoveAt(1, 2), "nIndex + nCount <= m_nSize");
    EXPECT_RVK_ASSERT(a.RemoveAt(-1), "nIndex >= 0");
    EXPECT_RVK_ASSERT(a.RemoveAt(0, -1), "nCount >= 0");
    // A count that overflows the sum must not slip past the range check.
    EXPECT_RVK_ASSERT(a.RemoveAt(1, INT_MAX), "nIndex + nCount <= m_nSize");
    EXPECT_EQ(Contents(a), "9 2 ");
}

TEST(WQOArray, AssertionsNameTheHeader)
{
    PtrProbe a;
    EXPECT_NE(failureText([&] { a.GetAt(0); }).find("WQOTemplateArray"), std::string::npos);
}

// A record held by value: its constructor leaves one field unset and it owns a string, so
// construction, relocation and destruction must all stay balanced.
struct Record
{
    static int s_iLive;
    int iUnset;
    std::string sText;
    Record() { ++s_iLive; }
    Record(const Record& o) : iUnset(o.iUnset), sText(o.sText) { ++s_iLive; }
    Record(Record&& o) noexcept : iUnset(o.iUnset), sText(std::move(o.sText)) { ++s_iLive; }
    Record& operator=(const Record&) = default;
    ~Record() { --s_iLive; }
};
int Record::s_iLive = 0;

Record MakeRecord(int i)
{
    Record r;
    r.iUnset = i;
    r.sText = "record number " + std::to_string(i) + " with a text too long for small storage";
    return r;
}

TEST(WQOArray, RecordsByValueStayBalanced)
{
    {
        WQOArray<Record, const Record&> a;
        a.SetSize(2);
        EXPECT_EQ(a[0].iUnset, 0);  // zero-filled before construction
        EXPECT_EQ(a[1].iUnset, 0);
        for (int i = 0; i < 30; ++i)
            a.Add(MakeRecord(i));
        a.InsertAt(3, MakeRecord(100), 4);
        a.RemoveAt(0, 5);
        a.InsertAt(40, MakeRecord(200));
        // Adding an element of the array itself while the storage grows.
        while (a.GetSize() < 60)
            a.Add(a[a.GetSize() - 1]);
        a.InsertAt(0, a[5]);
        EXPECT_EQ(Record::s_iLive, a.GetSize());

        ASSERT_EQ(a.GetSize(), 61);
        EXPECT_EQ(a[0].iUnset, 4);
        EXPECT_EQ(a[0].sText, MakeRecord(4).sText);
        EXPECT_EQ(a[1].iUnset, 100);
        EXPECT_EQ(a[2].iUnset, 100);
        EXPECT_EQ(a[3].iUnset, 1);
        EXPECT_EQ(a[3].sText, MakeRecord(1).sText);
        EXPECT_EQ(a[31].iUnset, 29);
        for (int i = 32; i <= 40; ++i)  // gap before the insertion beyond the end
        {
            EXPECT_EQ(a[i].iUnset, 0);
            EXPECT_EQ(a[i].sText, "");
        }
        EXPECT_EQ(a[41].iUnset, 200);
        EXPECT_EQ(a[60].iUnset, 200);
        EXPECT_EQ(a[60].sText, MakeRecord(200).sText);
        a.SetSize(10);
        EXPECT_EQ(Record::s_iLive, 10);
    }
    EXPECT_EQ(Record::s_iLive, 0);
}

// ----- policy arrays -----

// Owned record that counts its deletions.
class Owned
{
public:
    explicit Owned(int* piDeleted) : m_piDeleted(piDeleted) {}
    virtual ~Owned() { ++*m_piDeleted; }

private:
    int* m_piDeleted;
};

using OwningArray = WQAEX<Owned*, WQANRC<Owned*>, WQADP*, WQANP<Owned*, WQADP*>>;

TEST(WQAEX, OwningArrayDeletesWhatItReleases)
{
    int iDeleted = 0;
    Owned* pKeep = new Owned(&iDeleted);
    Owned* pDropped = nullptr;
    {
        OwningArray a;
        for (int i = 0; i < 4; ++i)
            a.Add(new Owned(&iDeleted));
        a.Add(nullptr);
        EXPECT_EQ(a.GetSize(), 5);

        a.SetAt(0, a[0], true);  // the same pointer again changes nothing
        EXPECT_EQ(iDeleted, 0);
        a.SetAt(0, new Owned(&iDeleted), true);
        EXPECT_EQ(iDeleted, 1);

        Owned* pOld = a[1];
        a.SetAt(1, pKeep, false);  // without release the old record is the caller's again
        EXPECT_EQ(iDeleted, 1);
        delete pOld;
        EXPECT_EQ(iDeleted, 2);

        a.RemoveAt(2, 1, true);
        EXPECT_EQ(iDeleted, 3);
        pDropped = a[0];
        a.RemoveAt(0, 1, false);
        EXPECT_EQ(iDeleted, 3);
        EXPECT_EQ(a.GetAt(0), pKeep);
        EXPECT_EQ(a.GetSize(), 3);

        a.SetSize(8, -1);  // growing adds null slots and releases nothing
        EXPECT_TRUE(a.SetAtGrow(9, new Owned(&iDeleted), true));
        EXPECT_EQ(a.GetSize(), 10);
        EXPECT_EQ(a.GetAt(8), nullptr);
        EXPECT_EQ(iDeleted, 3);

        a.SetAt(0, nullptr, false);  // pKeep leaves the array unreleased
    }
    EXPECT_EQ(iDeleted, 5);  // the two records still listed, each once
    delete pKeep;
    delete pDropped;
    EXPECT_EQ(iDeleted, 7);
}

TEST(WQAEX, BadRemovalRunReleasesNothing)
{
    int iDeleted = 0;
    {
        OwningArray a;
        for (int i = 0; i < 3; ++i)
            a.Add(new Owned(&iDeleted));
        EXPECT_RVK_ASSERT(a.RemoveAt(1, 5, true), "nIndex + nCount <= m_nSize");
        EXPECT_RVK_ASSERT(a.RemoveAt(-1, 1, true), "nIndex >= 0");
        EXPECT_RVK_ASSERT(a.RemoveAt(0, -1, true), "nCount >= 0");
        EXPECT_EQ(iDeleted, 0);
        EXPECT_EQ(a.GetSize(), 3);

        a.SetSize(1, -1);  // truncation deletes without a flag
        EXPECT_EQ(iDeleted, 2);
        EXPECT_RVK_ASSERT(a.SetSize(-1, -1), "nNewSize >= 0");
        EXPECT_EQ(iDeleted, 2);
    }
    EXPECT_EQ(iDeleted, 3);  // the destructor deletes each remaining record once
}

class Counted : public WQRefCountClass
{
public:
    static int s_iLive;
    Counted() { ++s_iLive; }
    ~Counted() override { --s_iLive; }
    void SetParent(int* pParent) { m_pParent = pParent; }
    int* m_pParent = nullptr;
};
int Counted::s_iLive = 0;

using RefArray = WQAEX<Counted*, WQARC<Counted*>, WQADP*, WQANP<Counted*, WQADP*>>;
using ParentRefArray = WQAEX<Counted*, WQARC<Counted*>, int*, WQAP<Counted*, int*>>;

TEST(WQAEX, ReferenceArrayHoldsOneReferencePerElement)
{
    Counted* pOutside = new Counted;
    pOutside->AddRef();  // the test's own reference keeps it alive
    {
        RefArray a;
        a.Add(pOutside);
        EXPECT_EQ(pOutside->GetRefCount(), 2);
        a.Add(new Counted);
        a.Add(nullptr);
        a.Add(new Counted);
        a.Add(pOutside);
        EXPECT_EQ(pOutside->GetRefCount(), 3);
        EXPECT_EQ(Counted::s_iLive, 3);

        a.RemoveAt(4, 1, true);
        EXPECT_EQ(pOutside->GetRefCount(), 2);
        a.RemoveAt(1, 1, true);  // its only reference: deleted
        EXPECT_EQ(Counted::s_iLive, 2);

        EXPECT_TRUE(a.SetAtGrow(0, pOutside, true));  // same pointer: nothing changes
        EXPECT_EQ(pOutside->GetRefCount(), 2);
        a.SetAt(1, pOutside, true);  // replaces the null slot
        EXPECT_EQ(pOutside->GetRefCount(), 3);
        EXPECT_TRUE(a.SetAtGrow(5, pOutside, true));  // beyond the end grows
        EXPECT_EQ(a.GetSize(), 6);
        EXPECT_EQ(pOutside->GetRefCount(), 4);

        a.SetSize(2, -1);  // drops the references of index 2 .. 5
        EXPECT_EQ(Counted::s_iLive, 1);
        EXPECT_EQ(pOutside->GetRefCount(), 3);
    }
    EXPECT_EQ(pOutside->GetRefCount(), 1);
    EXPECT_EQ(WQRefCountClass::Release(pOutside), 0);
    EXPECT_EQ(Counted::s_iLive, 0);
}

TEST(WQAEX, ParentPolicies)
{
    int iOwner = 0;
    Counted* p = new Counted;

    ParentRefArray withParent;
    EXPECT_RVK_ASSERT(withParent.Add(nullptr), "pParent");
    EXPECT_RVK_ASSERT(withParent.Add(p), "pParent");
    EXPECT_EQ(withParent.GetSize(), 0);
    EXPECT_EQ(p->GetRefCount(), 0);  // a refused element gains no reference

    withParent.SetParent(&iOwner);
    EXPECT_EQ(withParent.Add(p), 0);
    EXPECT_EQ(withParent.Add(nullptr), 1);
    EXPECT_EQ(p->m_pParent, &iOwner);
    EXPECT_EQ(p->GetRefCount(), 1);

    // Replacing a slot does not hand over the parent.
    Counted* q = new Counted;
    withParent.SetAt(1, q, true);
    EXPECT_EQ(q->m_pParent, nullptr);

    RefArray noParent;
    WQADP owner;
    noParent.SetParent(&owner);
    EXPECT_RVK_ASSERT(noParent.Add(nullptr), "!pParent");
    EXPECT_EQ(noParent.GetSize(), 0);
}

}  // namespace
