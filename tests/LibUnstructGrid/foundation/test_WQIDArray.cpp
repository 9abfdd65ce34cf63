#include <gtest/gtest.h>

#include <initializer_list>

#include "AssertCapture.h"
#include "WQOArray.h"
#include "WQOBaseAPI.h"
#include "WQOString.h"
#include "WQOTemplateIDArray.h"
#include "WQOTemplateIDNameArray.h"

namespace {

// Named record with one identifier; counts the live records.
class Rec
{
public:
    static int s_iLive;
    Rec(int iID, const char16_t* szName = nullptr) : m_iID(iID), m_sName(szName) { ++s_iLive; }
    ~Rec() { --s_iLive; }
    bool HasID(int iID) const { return m_iID == iID; }
    WQString GetName() const { return m_sName; }

private:
    int m_iID;
    WQString m_sName;
};
int Rec::s_iLive = 0;

// Reference-counted record answering to a list of identifiers.
class MultiRec : public WQRefCountClass
{
public:
    static int s_iLive;
    MultiRec(int iFirst, int iSecond) : m_iFirst(iFirst), m_iSecond(iSecond) { ++s_iLive; }
    ~MultiRec() override { --s_iLive; }
    bool HasID(int iID) const { return iID == m_iFirst || iID == m_iSecond; }

private:
    int m_iFirst;
    int m_iSecond;
};
int MultiRec::s_iLive = 0;

using RecArray = WQTemplateINPArray_NRP<Rec*>;
using MultiRecArray = WQTemplateIPArray_NP<MultiRec*, WQARC<MultiRec*>>;

WQIntArray List(std::initializer_list<int> values)
{
    WQIntArray a;
    for (int v : values)
        a.Append(v);
    return a;
}

class WQAIPFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ids [3, 7, 7] behind a null element
        m_a.Add(nullptr);
        m_a.Add(new Rec(3, u"A"));
        m_a.Add(new Rec(7, u"B"));
        m_a.Add(new Rec(7, u"A"));
    }
    void TearDown() override
    {
        m_a.RemoveAll();
        EXPECT_EQ(Rec::s_iLive, 0);
    }

    RecArray m_a;
};

TEST_F(WQAIPFixture, UndefinedIdentifierIsRefused)
{
    Rec* pUndefined = new Rec(-1);
    EXPECT_FALSE(m_a.CheckID(pUndefined));
    EXPECT_TRUE(m_a.CheckID(nullptr));
    EXPECT_RVK_ASSERT(m_a.Add(pUndefined), "CheckID(pObj)");
    EXPECT_RVK_ASSERT(m_a.SetAt(1, pUndefined, true), "CheckID(pObj)");
    EXPECT_RVK_ASSERT(m_a.SetAtGrow(9, pUndefined, true), "CheckID(pObj)");
    EXPECT_EQ(m_a.GetSize(), 4);
    EXPECT_EQ(Rec::s_iLive, 4);  // nothing stored, nothing released
    delete pUndefined;

    // The stored forms go on through the policy array.
    m_a.SetAt(0, new Rec(5), true);
    EXPECT_TRUE(m_a.SetAtGrow(5, new Rec(6), true));
    EXPECT_EQ(m_a.GetSize(), 6);
    EXPECT_EQ(m_a.Find(6), 5);
}

TEST_F(WQAIPFixture, FindByIdentifier)
{
    struct Case
    {
        int iID;
        bool bList;
        std::initializer_list<int> list;
        int iExpected;
    };
    const Case aCases[] = {
        {7, false, {}, 2},      // the first match
        {3, false, {}, 1},      // the null element is skipped
        {9, false, {}, -1},
        {7, true, {3, 2}, 3},   // the list's order decides
        {7, true, {1}, -1},     // only listed elements are looked at
        {7, true, {0, 2}, 2},   // a listed null element is skipped
        {7, true, {}, -1},
    };
    for (const Case& c : aCases)
    {
        const WQIntArray aiList = List(c.list);
        EXPECT_EQ(m_a.Find(c.iID, c.bList ? &aiList : nullptr), c.iExpected) << c.iID;
    }

    const WQIntArray aiOutside = List({4});
    EXPECT_RVK_ASSERT(m_a.Find(7, &aiOutside), "iIdx >= 0 && iIdx < this->GetSize()");
    const WQIntArray aiNegative = List({-1});
    EXPECT_RVK_ASSERT(m_a.GetByID(7, &aiNegative), "iIdx >= 0 && iIdx < this->GetSize()");

    EXPECT_EQ(m_a.GetByID(7), m_a.GetAt(2));
    EXPECT_EQ(m_a.GetByID(9), nullptr);
}

TEST_F(WQAIPFixture, RemoveByIdentifierDeletesOwnedRecord)
{
    EXPECT_FALSE(m_a.RemoveByID(9));
    EXPECT_EQ(m_a.GetSize(), 4);
    EXPECT_TRUE(m_a.RemoveByID(7));
    EXPECT_EQ(Rec::s_iLive, 2);
    EXPECT_EQ(m_a.GetSize(), 3);
    EXPECT_EQ(m_a.Find(7), 2);  // the second record with 7 remains
}

TEST_F(WQAIPFixture, FindByName)
{
    // names [null element, A, B, A]
    struct Case
    {
        const char16_t* szName;
        int iStart;
        bool bList;
        std::initializer_list<int> list;
        int iExpected;
    };
    const Case aCases[] = {
        {u"A", 0, false, {}, 1},
        {u"A", 2, false, {}, 3},
        {u"B", 3, false, {}, -1},
        {u"a", 0, false, {}, -1},     // names compare exactly
        {u"A", 2, true, {1, 3}, 3},   // listed indices below the start are skipped
        {u"A", 0, true, {0, 2}, -1},
        {u"A", 0, true, {}, -1},
    };
    for (const Case& c : aCases)
    {
        const WQIntArray aiList = List(c.list);
        EXPECT_EQ(m_a.FindByName(WQString(c.szName), c.iStart, c.bList ? &aiList : nullptr), c.iExpected)
            << c.iStart;
    }

    const WQIntArray aiUnsorted = List({3, 1});
    EXPECT_RVK_ASSERT(m_a.FindByName(WQString(u"A"), 0, &aiUnsorted), "paiInclIdx->IsSorted()");
    const WQIntArray aiOutside = List({1, 4});
    EXPECT_RVK_ASSERT(m_a.FindByName(WQString(u"Z"), 0, &aiOutside), "iIdx >= 0 && iIdx < this->GetSize()");

    // A record without a name matches the null string, not the empty one.
    m_a.Add(new Rec(11));
    EXPECT_EQ(m_a.FindByName(WQString(), 0, nullptr), 4);
    EXPECT_EQ(m_a.FindByName(WQString(u""), 0, nullptr), -1);
}

TEST(WQAIP, ReferenceArrayOfRecordsWithSeveralIdentifiers)
{
    MultiRec* pShared = new MultiRec(1, 2);
    MultiRec* pRefused = new MultiRec(4, -1);
    pShared->AddRef();
    {
        MultiRecArray a;
        a.Add(new MultiRec(5, 6));
        a.Add(pShared);
        EXPECT_EQ(pShared->GetRefCount(), 2);
        EXPECT_EQ(a.Find(2), 1);
        EXPECT_EQ(a.Find(6), 0);
        EXPECT_RVK_ASSERT(a.Add(pRefused), "CheckID(pObj)");
        EXPECT_EQ(pRefused->GetRefCount(), 0);
        EXPECT_EQ(MultiRec::s_iLive, 3);

        EXPECT_TRUE(a.RemoveByID(1));  // drops the array's reference only
        EXPECT_EQ(pShared->GetRefCount(), 1);
        EXPECT_TRUE(a.RemoveByID(5));  // its last reference: deleted
        EXPECT_EQ(MultiRec::s_iLive, 2);
        a.Add(pShared);
    }
    EXPECT_EQ(pShared->GetRefCount(), 1);
    WQRefCountClass::Release(pShared);
    EXPECT_EQ(MultiRec::s_iLive, 1);  // the refused record stayed the caller's
    delete pRefused;
}

}  // namespace
