/*
 * Checks the storage side of WQDataFEMElements: allocation, lookup by node or ID, user properties,
 * resizing, copying and release. FillThree builds the common fixture by reserving exact sizes and
 * then writing types, starts and nodes element by element. An element's node count is not stored
 * but follows from the distance between starts, so the fixture's starts and counts must agree.
 * Failures come in two kinds, which the tests keep apart: broken preconditions raise an assertion,
 * while lookups that find nothing and refused additions return -1 or false.
 */
#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "WQOFEMElements.h"
#include "WQOGeometry.h"

namespace {

// Three elements filled the sized way: a Quad and two Quad_8, starts 0, 4 and 12.
void FillThree(WQDataFEMElements& elements, bool bWithIDs)
{
    // The final true sets the count to 3 at once. SetElementType accepts an index below the count,
    // so the loop could not run without it.
    elements.Allocate(3, 20, true, bWithIDs, false, 0, true);
    const WQFEMElementType types[3] = {WQFEM_QUADS, WQFEM_QUADS_8, WQFEM_QUADS_8};
    const int starts[3] = {0, 4, 12};
    const int counts[3] = {4, 8, 8};
    // Nodes are numbered through all elements, so a node's number equals its position in the
    // connectivity, 0 to 19.
    int node = 0;
    for (int e = 0; e < 3; e++)
    {
        elements.SetElementType(e, types[e]);
        // The start goes in before the nodes, because SetElementNodes is given no position of its
        // own.
        elements.SetElementStartNode(e, starts[e]);
        int nodes[8];
        for (int k = 0; k < counts[e]; k++)
            nodes[k] = node++;
        elements.SetElementNodes(e, counts[e], nodes);
    }
    elements.SetNumElements(3);
}

}  // namespace

TEST(FEMElements, EmptySet)
{
    WQDataFEMElements elements;
    EXPECT_EQ(0, elements.GetNumElements());
    EXPECT_EQ(0, elements.GetNumElementNodes(-1));
    EXPECT_EQ(WQFEM_NULL_ELEMENT, elements.GetCommonElementType());
    // With no elements the query falls back on the common type, which is the null type here.
    EXPECT_TRUE(elements.HasElementType(WQFEM_NULL_ELEMENT));
    EXPECT_FALSE(elements.HasElementType(WQFEM_HEXAHEDRONS));
    WQIntArray found;
    // Finding nothing still counts as success; the result array simply stays empty.
    EXPECT_TRUE(elements.GetElementsWithNode(0, &found));
    EXPECT_EQ(0, found.GetNumItems());
    EXPECT_EQ(-1, elements.GetElementIndexFromID(3));
    EXPECT_EQ(-1, elements.GetElementNeighbourStart(0));
}

TEST(FEMElements, AllocateChecksAndClears)
{
    WQDataFEMElements elements;
    FillThree(elements, true);
    // Zero elements overrides the request for types, IDs, global indices and properties: the old
    // content goes and none of these arrays is created.
    elements.Allocate(0, 0, true, true, true, 2, true);
    EXPECT_EQ(0, elements.GetNumElements());
    EXPECT_EQ(nullptr, elements.GetElementTypes());
    EXPECT_FALSE(elements.HasElementIDs());
    EXPECT_EQ(0, elements.GetNumUserProperties());

    FillThree(elements, true);
    // The old content is dropped before the node count is checked, so after this failure the set
    // is empty and not in its former state.
    EXPECT_RVK_ASSERT(elements.Allocate(0, 5, false, false, false, 0, false), "iNumElementNodes == 0");
    EXPECT_EQ(0, elements.GetNumElements());
    EXPECT_FALSE(elements.HasElementIDs());
    EXPECT_RVK_ASSERT(elements.Allocate(2, 8, false, false, false, 4, false),
                      "(iNumUserProperties >= 0) && (iNumUserProperties <= WQ_NUM_ELEMENT_USER_PROPERTIES)");
    EXPECT_RVK_ASSERT(elements.Allocate(-1, 0, false, false, false, 0, false), "iNumElements >= 0");
}

TEST(FEMElements, AllocatedTypesReadAsNullUntilSet)
{
    WQDataFEMElements elements;
    // The slots count as elements at once, though no type has been written. They must read as the
    // null type, not as some real one.
    elements.Allocate(4, 0, true, false, false, 0, true);
    for (int e = 0; e < 4; e++)
        EXPECT_EQ(WQFEM_NULL_ELEMENT, elements.GetElementType(e));
    EXPECT_FALSE(elements.HasElementType(WQFEM_HEXAHEDRONS));
}

TEST(FEMElements, NodeCountsFollowFromStarts)
{
    WQDataFEMElements elements;
    FillThree(elements, false);
    EXPECT_EQ(3, elements.GetNumElements());
    EXPECT_EQ(4, elements.GetNumElementNodes(0));
    EXPECT_EQ(8, elements.GetNumElementNodes(1));
    EXPECT_EQ(8, elements.GetNumElementNodes(2));
    EXPECT_EQ(20, elements.GetNumElementNodes(-1));
    // An end of -1 runs to the last element, 20 - 4 = 16 nodes, and a start of -1 begins at the
    // first. The end index is included: elements 0 and 1 have 4 + 8 = 12.
    EXPECT_EQ(16, elements.GetNumNodesOfElementRange(1, -1));
    EXPECT_EQ(12, elements.GetNumNodesOfElementRange(-1, 1));
    EXPECT_EQ(12, elements.GetElementNodes(2)[0]);
    EXPECT_EQ(13, elements.GetElementNode(2, 1));
    // The result is a position in the whole connectivity, not within the element: node 6 is the
    // third node of element 1, yet the answer is 6. Node 3 belongs to element 0, which gives -1.
    EXPECT_EQ(6, elements.GetElementNodePosition(1, 6));
    EXPECT_EQ(-1, elements.GetElementNodePosition(1, 3));
    EXPECT_RVK_ASSERT(elements.GetElementNodes(3), "(iIndex >= 0) && (iIndex < GetNumElements())");

    // Nothing to copy leaves the connectivity alone.
    elements.SetElementNodes(1, 0, nullptr);
    EXPECT_EQ(20, elements.GetNumConnects());
    EXPECT_RVK_ASSERT(elements.SetElementNodes(1, 2, nullptr), "piValues");

    // A node listed twice by one element is reported twice; the array is not cleared.
    elements.SetElementNode(2, 3, 5);
    WQIntArray found;
    found.Append(99);
    elements.GetElementsWithNode(5, &found);
    ASSERT_EQ(3, found.GetNumItems());
    EXPECT_EQ(99, found[0]);
    EXPECT_EQ(1, found[1]);
    EXPECT_EQ(2, found[2]);

    // A final SetNumElements with the same count changes nothing.
    elements.SetNumElements(3);
    EXPECT_EQ(20, elements.GetNumConnects());
    EXPECT_EQ(WQFEM_QUADS_8, elements.GetElementType(2));
}

TEST(FEMElements, IdsAndGlobalIndices)
{
    WQDataFEMElements plain;
    FillThree(plain, false);
    EXPECT_EQ(-1, plain.GetElementIndexFromID(0));
    EXPECT_EQ(-1, plain.GetElementID(1));
    // The ID is checked before the array, so a negative ID is reported as such even though this
    // set has no ID array.
    EXPECT_RVK_ASSERT(plain.SetElementID(2, -1), "iID >= 0");
    EXPECT_RVK_ASSERT(plain.SetElementID(2, 7), "m_paiIDs");
    EXPECT_RVK_ASSERT(plain.SetGlobalIndex(0, 1), "m_paiGlobalIndices");

    WQDataFEMElements elements;
    FillThree(elements, true);
    elements.SetElementID(0, 5);
    elements.SetElementID(1, 9);
    // Two elements share ID 9 on purpose: the lookup returns the first match, index 1.
    elements.SetElementID(2, 9);
    EXPECT_EQ(1, elements.GetElementIndexFromID(9));
    EXPECT_EQ(0, elements.GetElementIndexFromID(5));
    EXPECT_EQ(-1, elements.GetElementIndexFromID(4));
    EXPECT_EQ(9, elements.GetElementID(2));
    EXPECT_RVK_ASSERT(elements.SetElementID(-1, 7), "(iElementIndex >= 0) && (iElementIndex < GetNumElements())");
    EXPECT_RVK_ASSERT(elements.SetElementID(3, 7), "(iElementIndex >= 0) && (iElementIndex < GetNumElements())");
}

TEST(FEMElements, UserProperties)
{
    WQDataFEMElements elements;
    FillThree(elements, true);
    for (int e = 0; e < 3; e++)
        elements.SetElementID(e, 10 + e);

    WQIntArray values;
    values.SetSequence(3, 100);
    EXPECT_TRUE(elements.AddUserProperty(values));
    EXPECT_TRUE(elements.AddUserProperty(values));
    EXPECT_TRUE(elements.AddUserProperty(values));
    EXPECT_EQ(3, elements.GetNumUserProperties());
    // The set has room for three properties. One more is refused with false instead of an
    // assertion.
    EXPECT_FALSE(elements.AddUserProperty(values));  // a fourth

    EXPECT_EQ(101, elements.GetUserProperty(2, 1));
    // The -5 shows whether the output was touched: a found ID writes the value, an unknown one
    // leaves it alone.
    int value = -5;
    // ID 12 belongs to element 2, whose value is 100 + 2.
    EXPECT_TRUE(elements.GetUserPropertyByID(1, 12, &value));
    EXPECT_EQ(102, value);
    value = -5;
    EXPECT_FALSE(elements.GetUserPropertyByID(1, 13, &value));
    EXPECT_EQ(-5, value);
    EXPECT_TRUE(elements.SetUserPropertyByID(0, 11, 7));
    EXPECT_EQ(7, elements.GetUserPropertyValues(0)[1]);
    EXPECT_FALSE(elements.SetUserPropertyByID(0, 99, 7));

    // Resetting to two properties zeroes both and drops the third.
    elements.SetNumUserProperties(2);
    EXPECT_EQ(2, elements.GetNumUserProperties());
    EXPECT_EQ(nullptr, elements.GetUserPropertyArray(2));
    EXPECT_EQ(nullptr, elements.GetUserPropertyValues(2));
    for (int j = 0; j < 2; j++)
        for (int e = 0; e < 3; e++)
            EXPECT_EQ(0, elements.GetUserProperty(j, e));

    WQIntArray tooFew;
    // Two values cannot cover three elements, so the array is refused and the property count stays
    // at 2.
    tooFew.SetSequence(2, 0);
    EXPECT_FALSE(elements.AddUserProperty(tooFew));
    EXPECT_EQ(2, elements.GetNumUserProperties());

    // Property 2 is a valid index whose array was dropped above, while index 3 is out of range, so
    // the two fail on different conditions.
    EXPECT_RVK_ASSERT(elements.GetUserProperty(2, 0), "m_paiUserProperties[iProperty]");
    EXPECT_RVK_ASSERT(elements.SetUserProperty(2, 0, 1), "m_paiUserProperties[iProperty]");
    EXPECT_RVK_ASSERT(elements.GetUserPropertyArray(3), "(iProperty >= 0) && (iProperty < WQ_NUM_ELEMENT_USER_PROPERTIES)");
    EXPECT_RVK_ASSERT(elements.GetUserPropertyByID(0, -1, &value), "iElementID >= 0");
    EXPECT_RVK_ASSERT(elements.SetNumUserProperties(4),
                      "(iNumProperties >= 0) && (iNumProperties <= WQ_NUM_ELEMENT_USER_PROPERTIES)");
}

TEST(FEMElements, ResizeElementArraysKeepsTypes)
{
    WQDataFEMElements elements;
    FillThree(elements, true);
    // Enlarging changes the capacity but not the count. The new type slots must be set to the null
    // type so that they do not pass for real elements.
    elements.ResizeElementArrays(8);
    EXPECT_EQ(8, elements.GetNumAllocatedElements());
    EXPECT_EQ(3, elements.GetNumElements());
    EXPECT_EQ(WQFEM_QUADS_8, elements.GetElementTypes()[2]);
    for (int e = 3; e < 8; e++)
        EXPECT_EQ(WQFEM_NULL_ELEMENT, elements.GetElementTypes()[e]);

    // Going below the count cuts off elements, and the ID array has to shrink along with it.
    elements.ResizeElementArrays(2);
    EXPECT_EQ(2, elements.GetNumElements());
    EXPECT_EQ(2, elements.GetElementIDs()->GetNumItems());
    EXPECT_EQ(WQFEM_QUADS, elements.GetElementType(0));
    EXPECT_EQ(WQFEM_QUADS_8, elements.GetElementType(1));
    EXPECT_RVK_ASSERT(elements.ResizeElementArrays(0), "iNumElements > 0");
}

TEST(FEMElements, TypesAndVisibility)
{
    WQDataFEMElements elements;
    FillThree(elements, false);
    EXPECT_TRUE(elements.HasElementType(WQFEM_QUADS));
    EXPECT_FALSE(elements.HasElementType(WQFEM_NULL_ELEMENT));  // the spare slots belong to no element
    EXPECT_RVK_ASSERT(elements.SetElementType(3, WQFEM_QUADS), "(iIndex >= 0) && (iIndex < GetNumElements())");

    // Without a type array the common type applies to each element. Setting the type of a single
    // element then has nowhere to write and asserts.
    elements.SetElementTypes(nullptr);
    elements.SetCommonElementType(WQFEM_SHELL);
    EXPECT_EQ(WQFEM_SHELL, elements.GetElementType(2));
    EXPECT_RVK_ASSERT(elements.SetElementType(0, WQFEM_QUADS), "m_pElementTypes");

    const unsigned char flags[3] = {0x03, 0x01, 0x02};
    struct Case { int e; unsigned char mask, value; bool expected; };
    // An element is visible when its flags, masked, equal the value: 0x03 & 0x01 gives 0x01 for
    // the first case, while 0x03 & 0x02 gives 0x02, not 0x00, for the last. A zero mask with a
    // zero value accepts any flags.
    const Case cases[] = {{0, 0x01, 0x01, true}, {2, 0x01, 0x01, false}, {1, 0x03, 0x01, true},
                          {0, 0x00, 0x00, true}, {0, 0x02, 0x00, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, elements.IsElementVisible(c.e, flags, c.mask, c.value)) << c.e;
    // With no flag array the element counts as visible, whatever the mask and value, but the index
    // is still checked.
    EXPECT_TRUE(elements.IsElementVisible(2, nullptr, 0xFF, 0x10));
    EXPECT_RVK_ASSERT(elements.IsElementVisible(3, nullptr, 0, 0), "(iIndex >= 0) && (iIndex < GetNumElements())");
}

TEST(FEMElements, CloneCopiesEverythingButExpansions)
{
    WQDataFEMElements elements;
    FillThree(elements, true);
    for (int e = 0; e < 3; e++)
        elements.SetElementID(e, 20 - e);
    elements.SetNumUserProperties(1);
    elements.SetUserProperty(0, 2, 42);

    WQDataFEMElements* pCopy = elements.Clone();
    ASSERT_NE(nullptr, pCopy);
    // The copy starts without an owner. The AddRef and Release pair below takes its count to one
    // and back to zero, which is how the test disposes of it.
    EXPECT_EQ(0, pCopy->GetRefCount());
    EXPECT_EQ(elements.GetNumAllocatedElements(), pCopy->GetNumAllocatedElements());
    EXPECT_TRUE(elements.GetConnects() == pCopy->GetConnects());
    EXPECT_TRUE(elements.GetStartNodes() == pCopy->GetStartNodes());
    for (int e = 0; e < 3; e++)
    {
        EXPECT_EQ(elements.GetElementType(e), pCopy->GetElementType(e));
        EXPECT_EQ(20 - e, pCopy->GetElementID(e));
    }
    EXPECT_EQ(42, pCopy->GetUserProperty(0, 2));
    EXPECT_EQ(nullptr, pCopy->GetElementExpansions());
    pCopy->AddRef();
    pCopy->Release();

    // A set made with a type array but no elements copies as it is.
    WQDataFEMElements fresh(true, true, false, 1);
    WQDataFEMElements target;
    EXPECT_TRUE(target.CopyFrom(fresh));
    EXPECT_NE(nullptr, target.GetElementTypes());
    EXPECT_TRUE(target.HasElementIDs());
    EXPECT_EQ(1, target.GetNumUserProperties());

    target.Clear();
    EXPECT_EQ(nullptr, target.GetElementTypes());
    EXPECT_FALSE(target.HasElementIDs());
    EXPECT_EQ(WQFEM_NULL_ELEMENT, target.GetCommonElementType());
}

TEST(FEMElements, ConstructorCreatesAskedArrays)
{
    // Asking for five properties is cut down to three here, whereas Allocate and
    // SetNumUserProperties assert on a number above the limit.
    WQDataFEMElements elements(true, false, true, 5);
    ASSERT_NE(nullptr, elements.GetElementTypes());
    EXPECT_EQ(WQFEM_NULL_ELEMENT, elements.GetElementTypes()[0]);
    EXPECT_FALSE(elements.HasElementIDs());
    EXPECT_NE(nullptr, elements.GetGlobalIndices());
    EXPECT_EQ(3, elements.GetNumUserProperties());
}

TEST(FEMElements, SharedConnectsAreNeverFreed)
{
    // The array lives on the stack, so an attempt to free it would be an error in itself. Clear
    // covers one way of letting go of it, and the second SetSharedConnects leaves it attached for
    // the destructor to cover the other.
    int shared[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    {
        WQDataFEMElements elements;
        elements.SetSharedConnects(shared, 8);
        EXPECT_EQ(8, elements.GetNumConnects());
        EXPECT_EQ(5, elements.GetConnect(5));
        elements.Clear();
        EXPECT_EQ(0, elements.GetNumConnects());
        elements.SetSharedConnects(shared, 8);
    }
    EXPECT_EQ(7, shared[7]);
}

TEST(FEMElements, SetNumElementsZeroEmpties)
{
    WQDataFEMElements elements;
    FillThree(elements, true);
    // A count of zero empties the set like Clear: connectivity, IDs and types go too, not just the
    // number of elements.
    elements.SetNumElements(0);
    EXPECT_EQ(0, elements.GetNumElements());
    EXPECT_EQ(0, elements.GetNumConnects());
    EXPECT_FALSE(elements.HasElementIDs());
    EXPECT_EQ(nullptr, elements.GetElementTypes());
}
