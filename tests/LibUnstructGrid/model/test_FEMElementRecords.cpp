/*
 * Checks how WQDataFEMElements takes in, replaces, returns and removes whole elements. Each edit
 * has to keep several parallel arrays in step: types, start positions, connectivity, IDs, global
 * indices and user properties. Optional arrays appear when an element first needs them, with
 * neutral values filled in for the earlier elements. ExpectContiguous recomputes the starts from
 * the element types after an edit, and WithNeighbours prepares neighbour tables so that a test can
 * see the edit discard them.
 */
#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "WQOFEMElements.h"
#include "WQOGeometry.h"

namespace {

// Serves as a plain source of node numbers; tests pass a smaller count to use its first one or
// four entries for other types.
const int kHex[8] = {0, 1, 2, 3, 4, 5, 6, 7};

// Nodes are numbered consecutively from firstNode, so a test can tell from a node number which
// record it came from. The local array ends with this function, so the record has to keep its own
// list. An id or global index of -1 means none.
WQElement MakeRecord(WQFEMElementType type, int firstNode, int id, int globalIndex)
{
    WQIntArray nodes;
    nodes.SetSequence(WQFEMGetNumElementNodes(type), firstNode);
    WQElement element;
    element.Set(type, nodes, id, globalIndex);
    return element;
}

// The starts must run over the connectivity without gaps, as each element's type says.
void ExpectContiguous(const WQDataFEMElements& elements)
{
    int expected = 0;
    for (int e = 0; e < elements.GetNumElements(); e++)
    {
        EXPECT_EQ(expected, elements.GetElementStartNode(e)) << e;
        expected += WQFEMGetNumElementNodes(elements.GetElementType(e));
    }
    EXPECT_EQ(expected, elements.GetNumConnects());
}

// Neighbour tables computed, so that each edit has something to drop.
void WithNeighbours(WQDataFEMElements& elements)
{
    elements.ComputeNeighbours();
    ASSERT_TRUE(elements.HasNeighbours());
}

}  // namespace

TEST(FEMElementRecords, CapacityGrowsByAnEighth)
{
    WQDataFEMElements elements;
    EXPECT_TRUE(elements.AddElement(WQFEM_HEXAHEDRONS, kHex, 8, -1, -1));
    EXPECT_EQ(5, elements.GetNumAllocatedElements());
    EXPECT_EQ(WQFEM_HEXAHEDRONS, elements.GetCommonElementType());
    // As long as all elements share one type, it is kept once as the common type and no type array
    // exists.
    EXPECT_EQ(nullptr, elements.GetElementTypes());
    EXPECT_FALSE(elements.HasElementIDs());

    WQDataFEMElements big;
    big.Allocate(100, 0, false, false, false, 0, false);
    for (int e = 0; e < 99; e++)
        big.AddElement(WQFEM_HEXAHEDRONS, kHex, 8, -1, -1);
    EXPECT_EQ(100, big.GetNumAllocatedElements());
    // This 100th element would fill the last slot, and the set grows already at that point, by 100
    // / 8 = 12 to 112. One slot beyond the last element thus remains free.
    big.AddElement(WQFEM_HEXAHEDRONS, kHex, 8, -1, -1);
    EXPECT_EQ(112, big.GetNumAllocatedElements());
    EXPECT_EQ(100, big.GetNumElements());
    ExpectContiguous(big);

    // Large sets grow by at most 1024 slots at a time.
    WQDataFEMElements huge;
    huge.Allocate(20000, 0, false, false, false, 0, false);
    // Sets the count directly to reach the edge without 19999 additions. An eighth would be 2500
    // slots, so the limit of 1024 applies.
    huge.SetNumElements(19999);
    huge.AddElement(WQFEM_POINTS, kHex, 1, -1, -1);
    EXPECT_EQ(20000 + 1024, huge.GetNumAllocatedElements());
}

TEST(FEMElementRecords, MixedTypesCreateTheTypeArray)
{
    WQDataFEMElements elements;
    for (int e = 0; e < 3; e++)
        elements.AddElement(WQFEM_HEXAHEDRONS, kHex, 8, -1, -1);
    WithNeighbours(elements);
    const int tet[4] = {0, 1, 2, 4};
    // The first differing type forces a type array. The three earlier hexahedrons must be written
    // into it, and the common type turns into WQFEM_NULL_ELEMENT to say that there is no single
    // one.
    elements.AddElement(WQFEM_TETRAHEDRONS, tet, 4, -1, -1);
    EXPECT_FALSE(elements.HasNeighbours());
    ASSERT_NE(nullptr, elements.GetElementTypes());
    EXPECT_EQ(WQFEM_NULL_ELEMENT, elements.GetCommonElementType());
    for (int e = 0; e < 3; e++)
        EXPECT_EQ(WQFEM_HEXAHEDRONS, elements.GetElementType(e));
    EXPECT_EQ(WQFEM_TETRAHEDRONS, elements.GetElementType(3));
    ExpectContiguous(elements);

    EXPECT_RVK_ASSERT(elements.AddElement(WQFEM_POLYHEDRONS, kHex, 8, -1, -1), "elementType != WQFEM_POLYHEDRONS");
    EXPECT_RVK_ASSERT(elements.AddElement(WQFEM_HEXAHEDRONS, kHex, 4, -1, -1),
                      "iNumElementNodes == WQFEMGetNumElementNodes(elementType)");
    EXPECT_EQ(4, elements.GetNumElements());
}

TEST(FEMElementRecords, IdsAppearWithTheFirstRealId)
{
    WQDataFEMElements elements;
    for (int e = 0; e < 3; e++)
        elements.AddElement(WQFEM_HEXAHEDRONS, kHex, 8, -1, -1);
    EXPECT_FALSE(elements.HasElementIDs());
    // The ID array is created here, and the three elements added before it get -1. Global indices
    // are handled on their own, so that array is still absent.
    elements.AddElement(WQFEM_HEXAHEDRONS, kHex, 8, 7, -1);
    ASSERT_TRUE(elements.HasElementIDs());
    const int expected[4] = {-1, -1, -1, 7};
    for (int e = 0; e < 4; e++)
        EXPECT_EQ(expected[e], elements.GetElementID(e));
    EXPECT_EQ(nullptr, elements.GetGlobalIndices());

    // A null node list records the start and adds no nodes.
    elements.AddElement(WQFEM_HEXAHEDRONS, nullptr, 8, -1, 3);
    EXPECT_EQ(5, elements.GetNumElements());
    EXPECT_EQ(32, elements.GetNumConnects());
    EXPECT_EQ(32, elements.GetElementStartNode(4));
    EXPECT_EQ(-1, elements.GetElementID(4));
    EXPECT_EQ(-1, elements.GetGlobalIndex(0));
    EXPECT_EQ(3, elements.GetGlobalIndex(4));
}

TEST(FEMElementRecords, AddRecordsAndReadThemBack)
{
    WQDataFEMElements elements;
    // The property arrays have to exist before the records are added, so that the values 5 and 6
    // have a place to go.
    elements.SetNumUserProperties(2);
    WQElement records[3] = {MakeRecord(WQFEM_QUADS, 0, -1, -1), MakeRecord(WQFEM_QUADS, 4, 12, -1),
                            MakeRecord(WQFEM_TRIANGLES, 8, -1, 40)};
    records[1].SetUserProperty(0, 5);
    records[2].SetUserProperty(1, 6);
    EXPECT_TRUE(elements.AddElements(records, 3));
    EXPECT_EQ(3, elements.GetNumElements());
    EXPECT_EQ(WQFEM_TRIANGLES, elements.GetElementType(2));
    EXPECT_EQ(12, elements.GetElementID(1));
    EXPECT_EQ(40, elements.GetGlobalIndex(2));
    EXPECT_EQ(5, elements.GetUserProperty(0, 1));
    EXPECT_EQ(6, elements.GetUserProperty(1, 2));
    ExpectContiguous(elements);

    WQElement back;
    elements.GetElement(2, &back);
    EXPECT_EQ(WQFEM_TRIANGLES, back.GetType());
    EXPECT_EQ(-1, back.GetID());
    EXPECT_EQ(40, back.GetGlobalIndex());
    ASSERT_NE(nullptr, back.GetConnects());
    EXPECT_EQ(3, back.GetConnects()->GetNumItems());
    // The triangle's nodes run 8, 9, 10, so its second node is 9.
    EXPECT_EQ(9, (*back.GetConnects())[1]);
    EXPECT_EQ(6, back.GetUserProperty(1));
    EXPECT_EQ(0, back.GetUserProperty(2));  // no such property array

    WQDataFEMElements plain;
    plain.AddElement(records[0]);
    // The record still holds global index 40 from the previous read. Getting -1 shows that
    // GetElement overwrites fields for which the set has no array.
    plain.GetElement(0, &back);
    EXPECT_EQ(-1, back.GetID());
    EXPECT_EQ(-1, back.GetGlobalIndex());
    EXPECT_EQ(0, back.GetUserProperty(0));
    EXPECT_RVK_ASSERT(plain.GetElement(1, &back), "(iIndex >= 0) && (iIndex < GetNumElements())");
    EXPECT_RVK_ASSERT(plain.AddElements(nullptr, 1), "pElements && (iNumElements > 0)");
}

TEST(FEMElementRecords, RefusedRecordLeavesTheSetAlone)
{
    WQDataFEMElements elements;
    elements.AddElement(WQFEM_QUADS, kHex, 4, -1, -1);
    WQElement records[2] = {MakeRecord(WQFEM_QUADS, 0, -1, -1), WQElement()};
    WQNode* pNodes = new WQNode[4];
    records[1].Set(WQFEM_QUADS, pNodes, -1, -1);
    delete[] pNodes;
    // The first record is valid and the second carries node objects instead of a node list. The
    // records must all be checked before one is stored, or the count would end at 2 with half the
    // call applied.
    EXPECT_RVK_ASSERT(elements.AddElements(records, 2), "!pElmt->GetNodes()");
    EXPECT_EQ(1, elements.GetNumElements());
    EXPECT_EQ(4, elements.GetNumConnects());
}

TEST(FEMElementRecords, SetElementShiftsLaterStarts)
{
    WQDataFEMElements elements;
    elements.AddElement(WQFEM_QUADS, kHex, 4, 3, -1);
    elements.AddElement(WQFEM_QUADS, kHex, 4, 4, -1);
    elements.AddElement(WQFEM_QUADS, kHex, 4, 5, -1);
    WithNeighbours(elements);

    // Going from 4 to 8 nodes opens a gap of 4 in the connectivity: the start of element 2 moves
    // from 8 to 12 and the total from 12 to 16, while its own nodes stay the same.
    elements.SetElement(1, MakeRecord(WQFEM_QUADS_8, 100, -1, -1));
    EXPECT_FALSE(elements.HasNeighbours());
    EXPECT_EQ(4, elements.GetElementStartNode(1));
    EXPECT_EQ(12, elements.GetElementStartNode(2));
    EXPECT_EQ(16, elements.GetNumConnects());
    EXPECT_EQ(100, elements.GetElementNode(1, 0));
    EXPECT_EQ(107, elements.GetElementNode(1, 7));
    EXPECT_EQ(0, elements.GetElementNode(2, 0));
    EXPECT_EQ(4, elements.GetElementID(1));  // a record id of -1 keeps the old one
    EXPECT_EQ(WQFEM_QUADS_8, elements.GetElementType(1));
    EXPECT_EQ(WQFEM_QUADS, elements.GetElementType(2));
    ExpectContiguous(elements);

    // The way back closes the gap again. This time the record has a real id and global index, so
    // both are stored, and the new index array gives -1 to element 0.
    elements.SetElement(1, MakeRecord(WQFEM_QUADS, 50, 9, 2));
    EXPECT_EQ(9, elements.GetElementID(1));
    EXPECT_EQ(2, elements.GetGlobalIndex(1));
    EXPECT_EQ(-1, elements.GetGlobalIndex(0));
    EXPECT_EQ(WQFEM_QUADS, elements.GetElementType(1));
    ExpectContiguous(elements);

    EXPECT_RVK_ASSERT(elements.SetElement(0, WQElement()), "element.GetType() != WQFEM_NULL_ELEMENT");
    EXPECT_RVK_ASSERT(elements.SetElement(3, MakeRecord(WQFEM_QUADS, 0, -1, -1)),
                      "(iIndex >= 0) && (iIndex < GetNumElements())");
}

TEST(FEMElementRecords, RemoveElementsKeepsEverythingInStep)
{
    WQDataFEMElements elements;
    elements.SetNumUserProperties(1);
    // Node counts are 4, 3, 8, 4, 3 and 4, so a removal that assumed one fixed size would cut the
    // connectivity in the wrong place.
    const WQFEMElementType types[6] = {WQFEM_QUADS, WQFEM_TRIANGLES, WQFEM_QUADS_8,
                                       WQFEM_QUADS, WQFEM_TRIANGLES, WQFEM_QUADS};
    for (int e = 0; e < 6; e++)
    {
        // First node, ID and property are all derived from e, so each surviving element can be
        // identified in every array.
        WQElement record = MakeRecord(types[e], 10 * e, 100 + e, -1);
        record.SetUserProperty(0, e);
        elements.AddElement(record);
    }
    WithNeighbours(elements);
    // Takes out elements 2 to 4 with 8 + 4 + 3 = 15 nodes. The former element 5 moves to index 2
    // and must start at 4 + 3 = 7.
    EXPECT_TRUE(elements.RemoveElements(2, 3));
    EXPECT_FALSE(elements.HasNeighbours());
    ASSERT_EQ(3, elements.GetNumElements());
    ExpectContiguous(elements);
    const int ids[3] = {100, 101, 105};
    const WQFEMElementType kept[3] = {WQFEM_QUADS, WQFEM_TRIANGLES, WQFEM_QUADS};
    for (int e = 0; e < 3; e++)
    {
        EXPECT_EQ(ids[e], elements.GetElementID(e));
        EXPECT_EQ(kept[e], elements.GetElementType(e));
        EXPECT_EQ(ids[e] - 100, elements.GetUserProperty(0, e));
    }
    EXPECT_EQ(50, elements.GetElementNode(2, 0));

    // Removing the first element moves all the others, and the triangle with first node 10 now
    // starts at 0.
    EXPECT_TRUE(elements.RemoveElement(0));
    EXPECT_EQ(0, elements.GetElementStartNode(0));
    EXPECT_EQ(10, elements.GetElementNode(0, 0));
    ExpectContiguous(elements);
    EXPECT_RVK_ASSERT(elements.RemoveElement(2), "(iIndex >= 0) && (iIndex < GetNumElements())");
}
