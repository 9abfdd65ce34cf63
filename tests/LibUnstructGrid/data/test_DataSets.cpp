/*
 * Checks sets of model items and the manager that stores them for a database. A set keeps its
 * items sorted and free of duplicates when they go in through AddItem, and offers union,
 * intersection and difference in place. The manager holds references to its sets, keeps their IDs
 * unique, links them back to itself and answers questions across several of them. Its tests use a
 * database without an interface, so no set has a name.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AssertCapture.h"
#include "WQODataSets.h"
#include "WQODatabase.h"

namespace {

// The type is set before the items because changing it empties the set. The caller owns the
// returned reference.
WQDataSet* NewSet(int iID, std::initializer_list<WQDataSetItem> items, int iType = WQ_ITEM_ELEMENT)
{
    WQDataSet* pSet = new WQDataSet;
    pSet->AddRef();
    pSet->SetID(iID);
    pSet->SetType(iType);
    for (const WQDataSetItem& item : items)
        pSet->AddItem(item);
    return pSet;
}

std::vector<int> ElementIndices(const WQDataSet& set)
{
    std::vector<int> indices;
    for (const WQDataSetItem& item : set.GetItems())
        indices.push_back(item.GetElementIndex());
    return indices;
}

// A database without an interface, for its set manager.
class SetManagerTest : public ::testing::Test
{
protected:
    // The manager comes from the database and is not released separately, so it must not be used
    // after TearDown.
    void SetUp() override
    {
        m_pDatabase = new WQDatabase(nullptr);
        m_pDatabase->AddRef();
        m_pManager = m_pDatabase->GetSetManager();
    }
    void TearDown() override { m_pDatabase->Release(); }

    // Drops the test's reference after the hand-over, so an accepted set lives through the manager
    // alone. Returns the new index, or -1 when the set is refused.
    int Add(int iID, std::initializer_list<WQDataSetItem> items = {})
    {
        WQDataSet* pSet = NewSet(iID, items);
        const int iIndex = m_pManager->AddSet(pSet);
        pSet->Release();
        return iIndex;
    }

    WQDatabase* m_pDatabase = nullptr;
    WQDataSetManager* m_pManager = nullptr;
};

}  // namespace

TEST(DataSets, OrderedItems)
{
    WQDataSet set;
    EXPECT_EQ(-1, set.GetID());
    EXPECT_EQ(0, set.GetType());
    set.SetType(WQ_ITEM_ELEMENT);
    EXPECT_TRUE(set.AddItem(WQDataSetItem(1, 2, 5)));
    // Added second but sorted first, as 1 comes before 2 in the middle number.
    EXPECT_TRUE(set.AddItem(WQDataSetItem(1, 1, 9)));
    // A duplicate is refused and the set stays as it was.
    EXPECT_FALSE(set.AddItem(WQDataSetItem(1, 2, 5)));
    ASSERT_EQ(2, set.GetNumItems());
    EXPECT_EQ(WQDataSetItem(1, 1, 9), set.GetItem(0));
    EXPECT_EQ(1, set.FindItem(WQDataSetItem(1, 2, 5)));
    EXPECT_EQ(-1, set.FindItem(WQDataSetItem(1, 2, 6)));
    EXPECT_FALSE(set.RemoveItem(WQDataSetItem(2, 0, 0)));
    EXPECT_TRUE(set.RemoveItem(WQDataSetItem(1, 1, 9)));

    set.SetType(WQ_ITEM_ELEMENT);  // the same type keeps the items
    EXPECT_EQ(1, set.GetNumItems());
    EXPECT_RVK_ASSERT(set.SetType(WQ_ITEM_INTERSECTION), "type != WQ_ITEM_INTERSECTION");
    set.SetType(WQ_ITEM_NODE);
    EXPECT_EQ(0, set.GetNumItems());

    // Appended in the wrong order on purpose; SortItems has to bring geometry 1 to the front.
    set.AppendItem(WQDataSetItem(3, 0, 0));
    set.AppendItem(WQDataSetItem(1, 0, 0));
    set.SortItems();
    EXPECT_EQ(1, set.GetItem(0).GetGeometryID());

    WQDataSet copy(set);
    EXPECT_EQ(2, copy.GetNumItems());
    EXPECT_EQ(0, copy.GetType());  // assignment leaves the type
}

TEST(DataSets, SetAlgebra)
{
    struct Case
    {
        // A pointer to the member function under test, so one loop covers the three operations.
        void (WQDataSet::*operation)(const WQDataSet&);
        std::vector<int> expected;
    };
    const Case cases[] = {
        {&WQDataSet::Union, {1, 2, 3}},
        {&WQDataSet::Intersection, {3}},
        {&WQDataSet::Difference, {1}},
    };
    for (const Case& c : cases)
    {
        // Each operation changes its left operand, so every case needs fresh sets: {1, 3} on the
        // left and {2, 3} on the right.
        WQDataSet* pA = NewSet(1, {WQDataSetItem(1, 1, 1), WQDataSetItem(1, 1, 3)});
        WQDataSet* pB = NewSet(2, {WQDataSetItem(1, 1, 2), WQDataSetItem(1, 1, 3)});
        (pA->*c.operation)(*pB);
        EXPECT_EQ(c.expected, ElementIndices(*pA));
        pA->Release();
        pB->Release();
    }
}

TEST_F(SetManagerTest, IDsAndStorage)
{
    EXPECT_EQ(0, m_pManager->GetUnusedSetID());
    // A set with ID -1 is given the first unused ID, here 0.
    WQDataSet* pFirst = NewSet(-1, {});
    EXPECT_EQ(0, m_pManager->AddSet(pFirst));
    EXPECT_EQ(0, pFirst->GetID());
    EXPECT_EQ(m_pManager, pFirst->GetParent());
    // ID 0 is taken now, so the second set with it is refused.
    EXPECT_EQ(-1, Add(0));
    EXPECT_EQ(1, Add(2));
    // With 0 and 2 in use the gap at 1 is offered first; once 1 is added as well, the next free ID
    // is 3.
    EXPECT_EQ(1, m_pManager->GetUnusedSetID());
    EXPECT_EQ(2, Add(1));
    EXPECT_EQ(3, m_pManager->GetUnusedSetID());

    WQIntArray aiIDs;
    m_pManager->GetSetIDs(&aiIDs);
    // IDs come back in the order of adding and are not sorted.
    EXPECT_EQ(WQIntArray::FromValues(0, 2, 1), aiIDs);

    EXPECT_FALSE(m_pManager->RemoveSet(-1));
    EXPECT_TRUE(m_pManager->RemoveSetByID(0));
    EXPECT_EQ(nullptr, pFirst->GetParent());  // given up: no link back
    EXPECT_TRUE(pFirst->GetName().IsEmpty());
    // Removal closes the gap: the sets with IDs 2 and 1 move down to indices 0 and 1.
    EXPECT_EQ(1, m_pManager->GetSetIndex(1));

    // Replacing a slot gives up the old set; a set whose id is held is refused.
    WQDataSet* pOld = m_pManager->GetSet(0);
    // Without this reference the old set could vanish on replacement, and its parent could not be
    // checked.
    pOld->AddRef();
    WQDataSet* pReplacement = NewSet(7, {});
    m_pManager->SetSet(0, pReplacement);
    EXPECT_EQ(pReplacement, m_pManager->GetSet(0));
    EXPECT_EQ(nullptr, pOld->GetParent());
    WQDataSet* pDuplicate = NewSet(1, {});
    m_pManager->SetSet(0, pDuplicate);
    EXPECT_EQ(pReplacement, m_pManager->GetSet(0));

    // A null list means all sets.
    EXPECT_TRUE(m_pManager->RemoveSets(nullptr));
    EXPECT_EQ(0, m_pManager->GetNumSets());
    EXPECT_EQ(1, pReplacement->GetRefCount());
    for (WQDataSet* p : {pFirst, pOld, pReplacement, pDuplicate})
        p->Release();
}

TEST_F(SetManagerTest, QueriesAcrossSets)
{
    Add(3, {WQDataSetItem(1, 7, 0), WQDataSetItem(1, 7, 2), WQDataSetItem(1, 8, 1), WQDataSetItem(2, 7, 3)});
    Add(4, {WQDataSetItem(1, 7, 1), WQDataSetItem(1, 7, -1)});
    WQDataSet* pNodes = NewSet(5, {WQDataSetItem(1, 7, 3)}, WQ_ITEM_NODE);
    m_pManager->AddSet(pNodes);
    pNodes->Release();
    EXPECT_EQ(7, m_pManager->GetTotalNumItems());

    // Element 0 starts with 1 set. Both element sets add the same mark 4, so it ends at 1 + 4 = 5
    // and the earlier flag survives; the mark does not depend on the set's ID.
    unsigned char aubFlags[5] = {1, 0, 0, 0, 0};
    const WQIntArray aiSetIDs = WQIntArray::FromValues(5, 4, 3);
    m_pManager->MarkElementsInSets(WQIntPairKey(1, 7), &aiSetIDs, aubFlags, 5);
    // Only part (1, 7) of the element sets; the node set and the negative index leave no mark.
    const unsigned char expected[5] = {5, 4, 4, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i], aubFlags[i]) << i;
    // Set 3 holds element 2, which does not fit into an array of 2 elements, so this asserts.
    EXPECT_RVK_ASSERT_STATEMENT(m_pManager->MarkElementsInSets(WQIntPairKey(1, 7), &aiSetIDs, aubFlags, 2),
                                "it->GetElementIndex() < iNumElements");

    EXPECT_EQ(4, m_pManager->FindSetWithItem(WQDataSetItem(1, 7, 1), nullptr));
    EXPECT_EQ(3, m_pManager->FindSetWithItem(WQDataSetItem(1, 7, 0), nullptr));
    const WQIntArray aiOnlySecond = WQIntArray::FromValues(1);
    // The item is in a set, yet the list of sets to search leaves that set out.
    EXPECT_EQ(-1, m_pManager->FindSetWithItem(WQDataSetItem(1, 7, 0), &aiOnlySecond));
    // Without a record in the metadata a held set has no name.
    EXPECT_TRUE(m_pManager->GetSetByID(3)->GetName().IsEmpty());
}
