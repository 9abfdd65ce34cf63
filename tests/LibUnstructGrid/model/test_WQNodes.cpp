/*
 * Checks the node container, which keeps coordinates with optional parallel arrays of IDs and
 * source indices, plus a cached bounding box. The constructor flags decide which optional arrays
 * exist, and edits must keep those arrays in step with the coordinates. The non-const box getter
 * recomputes a dirty box, while the const one asserts, and the tests use that difference to see
 * the dirty flag. Further tests cover deep assignment, interpolation, adopted and shared buffers,
 * and a float view of the coordinates. Many of them start from a fixture of five nodes with both
 * optional arrays.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AssertCapture.h"
#include "WQOArray.h"
#include "WQOGeometry.h"
#include "WQOVectorArray.h"
#include "rvkVector3.h"

namespace {

// Nodes a..e at x = 0..4 with IDs 10, 11, ... and source indices 100, 101, ...
class WQNodesFive : public ::testing::Test
{
protected:
    WQNodesFive() : nodes(true, true)
    {
        // The three axes get different values, node 4 being (4, 8, -4), so a swapped axis or a
        // wrong sign shows up in the box checks.
        for (int i = 0; i < 5; i++)
            nodes.AddNode(WQVector(i, 2 * i, -i), 10 + i, 100 + i);
    }

    // Node x values equal their original indices in the fixture, so this list shows at once which
    // nodes remain and in what order.
    std::vector<double> Xs() const
    {
        std::vector<double> x;
        for (int i = 0; i < nodes.GetNumNodes(); i++)
            x.push_back(nodes.Get(i).x);
        return x;
    }

    WQNodes nodes;
};

// Compares corners exactly, without tolerance, which works because the tests use small whole
// numbers that double holds exactly.
void ExpectBox(const WQBoundingBox& box, const WQVector& vMin, const WQVector& vMax)
{
    EXPECT_TRUE(box.GetMin() == vMin);
    EXPECT_TRUE(box.GetMax() == vMax);
}

TEST(WQNode, RecordDefaultsAndSetters)
{
    WQNode n;
    EXPECT_EQ(-1, n.GetID());
    EXPECT_EQ(-1, n.GetSourceIndex());
    EXPECT_TRUE(n.GetCoordinate() == WQVector(0, 0, 0));

    WQNode m(1, 2, 3, 7, 8);
    m.Translate(WQVector(1, 1, 1));
    EXPECT_TRUE(m.GetCoordinate() == WQVector(2, 3, 4));
    // Assignment must carry the ID and source index along with the coordinate; the setters
    // afterwards change the two numbers without moving the node.
    n = m;
    EXPECT_EQ(7, n.GetID());
    EXPECT_EQ(8, n.GetSourceIndex());
    n.Set(WQVector(5, 5, 5), 1, 2);
    n.SetID(3);
    n.SetSourceIndex(4);
    EXPECT_TRUE(n.GetCoordinate() == WQVector(5, 5, 5));
    EXPECT_EQ(3, n.GetID());
    EXPECT_EQ(4, n.GetSourceIndex());
}

TEST(WQNodes, AddNodeAppendsOptionalValues)
{
    WQNodes plain(false, false);
    // AddNode returns the index of the new node, 0 for the first. Minus one means that no ID or
    // source index is given, which is required when the set has no array for it.
    EXPECT_EQ(0, plain.AddNode(WQVector(1, 2, 3), -1, -1));
    EXPECT_EQ(1, plain.GetNumNodes());
    EXPECT_FALSE(plain.HasIDs());
    EXPECT_EQ(-1, plain.GetNodeID(0));
    EXPECT_EQ(-1, plain.GetSourceIndex(0));
    EXPECT_EQ(-1, plain.GetIndexFromID(-1));

    // A value that has nowhere to be stored is refused, not silently dropped.
    EXPECT_RVK_ASSERT(plain.AddNode(WQVector(0, 0, 0), 5, -1), "iID < 0 || m_paiIDs");
    EXPECT_RVK_ASSERT(plain.AddNode(WQVector(0, 0, 0), -1, 5), "iSourceIndex < 0 || m_paiSourceIndices");
    EXPECT_EQ(1, plain.GetNumNodes());  // a refused node is not half added

    WQNodes withIDs(true, false);
    withIDs.AddNode(WQVector(0, 0, 0), -1, -1);
    withIDs.AddNode(WQVector(1, 0, 0), 7, -1);
    withIDs.AddNode(WQVector(2, 0, 0), 7, -1);
    EXPECT_TRUE(withIDs.HasIDs());
    EXPECT_FALSE(withIDs.HasSourceIndices());
    EXPECT_EQ(-1, withIDs.GetNodeID(0));
    EXPECT_EQ(1, withIDs.GetIndexFromID(7));  // the first of equal IDs
    // Minus one is looked up like any other ID and finds node 0, which was added without one. The
    // plain set above returned -1 for the same call because it has no ID array, so a result of -1
    // means not found.
    EXPECT_EQ(0, withIDs.GetIndexFromID(-1));
    EXPECT_EQ(-1, withIDs.GetIndexFromID(8));

    WQNode record;
    // The record is filled from all arrays; the source index comes back as -1 because this set
    // does not store any.
    withIDs.GetNode(2, &record);
    EXPECT_TRUE(record.GetCoordinate() == WQVector(2, 0, 0));
    EXPECT_EQ(7, record.GetID());
    EXPECT_EQ(-1, record.GetSourceIndex());
    EXPECT_RVK_ASSERT(withIDs.GetNode(0, nullptr), "pNode");
    EXPECT_RVK_ASSERT(withIDs.GetNode(3, &record), "(iIndex >= 0) && (iIndex < GetNumNodes())");
}

TEST(WQNodes, AddNodesFromRecords)
{
    WQNodes nodes(true, true);
    const WQNode records[] = {WQNode(1, 1, 1, 5, 50), WQNode(-1, 2, 0, 6, 60)};
    nodes.AddNodes(records, 2);
    ASSERT_EQ(2, nodes.GetNumNodes());
    EXPECT_EQ(6, nodes.GetNodeID(1));
    EXPECT_EQ(60, nodes.GetSourceIndex(1));
    // The box takes each axis separately: the minimum x and z come from the second node, the
    // minimum y from the first.
    ExpectBox(*nodes.GetBoundingBox(nullptr), WQVector(-1, 1, 0), WQVector(1, 2, 1));
    EXPECT_RVK_ASSERT(nodes.AddNodes(nullptr, 1), "pNodes");
    EXPECT_RVK_ASSERT(nodes.AddNodes(records, 0), "iNumNodes > 0");
}

TEST_F(WQNodesFive, BoxCacheFollowsTheDirtyRules)
{
    // The const reference selects the const overload, which cannot recompute and therefore asserts
    // while the box is dirty.
    const WQNodes& constNodes = nodes;
    EXPECT_RVK_ASSERT(constNodes.GetBoundingBox(nullptr), "!m_boundingBox.IsDirty()");

    WQBoundingBox copy;
    // The non-const call computes the box, fills the optional copy and returns a pointer to the
    // cached one, so the const call below must give the same address.
    const WQBoundingBox* pBox = nodes.GetBoundingBox(&copy);
    ASSERT_NE(nullptr, pBox);
    ExpectBox(*pBox, WQVector(0, 0, -4), WQVector(4, 8, 0));
    ExpectBox(copy, WQVector(0, 0, -4), WQVector(4, 8, 0));
    EXPECT_FALSE(pBox->IsDirty());
    EXPECT_EQ(pBox, constNodes.GetBoundingBox(nullptr));

    // Every coordinate edit makes the box dirty again.
    struct Edit { const char* name; void (*apply)(WQNodes&); };
    const Edit edits[] = {
        {"SetCoordinate", [](WQNodes& n) { n.SetCoordinate(0, WQVector(9, 9, 9)); }},
        {"SetNode", [](WQNodes& n) { n.SetNode(0, WQNode(9, 9, 9, -1, -1)); }},
        {"RemoveNode", [](WQNodes& n) { n.RemoveNode(0); }},
        {"Translate", [](WQNodes& n) { n.Translate(WQVector(1, 0, 0)); }},
        {"Scale", [](WQNodes& n) { n.Scale(2.0); }},
        {"ScaleAxes", [](WQNodes& n) { n.Scale(1.0, 2.0, 3.0); }},
        {"SetNumNodes", [](WQNodes& n) { n.SetNumNodes(3); }},
        {"Invalidate", [](WQNodes& n) { n.InvalidateBoundingBox(); }},
    };
    for (const Edit& e : edits)
    {
        WQNodes n(false, false);
        // Each edit works on its own copy of the fixture, so one edit cannot leave the box dirty
        // for the next.
        n = nodes;
        // The box has to be clean before the edit; otherwise the assertion below would pass even
        // if the edit forgot to mark it.
        n.UpdateBoundingBox();
        e.apply(n);
        // Reading through the non-const set would recompute the box and hide the dirty flag.
        const WQNodes& cn = n;
        EXPECT_RVK_ASSERT(cn.GetBoundingBox(nullptr), "!m_boundingBox.IsDirty()") << e.name;
    }

    // The ID setters and an insertion leave a clean box clean; the insertion still grows it.
    nodes.SetNodeID(0, 99);
    nodes.SetSourceIndex(0, 98);
    // The new node at x = -5 lies outside the old box, so the minimum x moves from 0 to -5 while
    // the other limits stay.
    nodes.InsertNode(0, WQVector(-5, 0, 0), 1, 2);
    pBox = constNodes.GetBoundingBox(nullptr);
    ASSERT_NE(nullptr, pBox);
    ExpectBox(*pBox, WQVector(-5, 0, -4), WQVector(4, 8, 0));

    // A box set from outside is taken as it is, even though these nodes reach from x = -5 to 4, so
    // the caller is responsible for its fit.
    WQBoundingBox given(0, 0, 0, 1, 1, 1);
    nodes.SetBoundingBox(given);
    EXPECT_TRUE(*constNodes.GetBoundingBox(nullptr) == given);
}

TEST(WQNodes, EmptySetHasNoBox)
{
    WQNodes nodes(false, false);
    WQBoundingBox untouched(1, 2, 3, 4, 5, 6);
    // With no nodes both overloads return null, and the caller's box is left unwritten, so the
    // pointer must be tested before the copy is used.
    EXPECT_EQ(nullptr, nodes.GetBoundingBox(&untouched));
    const WQNodes& constNodes = nodes;
    EXPECT_EQ(nullptr, constNodes.GetBoundingBox(&untouched));
    ExpectBox(untouched, WQVector(1, 2, 3), WQVector(4, 5, 6));
}

TEST_F(WQNodesFive, InsertAndRemoveKeepTheArraysInStep)
{
    nodes.InsertNode(0, WQNode(WQVector(-1, 0, 0), 9, 99));
    EXPECT_EQ((std::vector<double>{-1, 0, 1, 2, 3, 4}), Xs());
    EXPECT_EQ(9, nodes.GetNodeID(0));
    EXPECT_EQ(99, nodes.GetSourceIndex(0));
    EXPECT_EQ(10, nodes.GetNodeID(1));
    // Takes the inserted node out again so that the indices below are those of the fixture.
    nodes.RemoveNode(0);

    // Removing b and c leaves a d e, with IDs and source indices following their nodes.
    nodes.RemoveNodes(1, 2);
    // Old node 3 moves to index 1 with ID 13, and old node 4 to index 2 with source index 104.
    EXPECT_EQ((std::vector<double>{0, 3, 4}), Xs());
    EXPECT_EQ(13, nodes.GetNodeID(1));
    EXPECT_EQ(104, nodes.GetSourceIndex(2));
    EXPECT_EQ(1, nodes.GetIndexFromID(13));

    // Three nodes are left, so index 3 is one past the end. InsertNode does not append there;
    // AddNode is the call for that.
    EXPECT_RVK_ASSERT(nodes.InsertNode(3, WQVector(0, 0, 0), 1, 1), "(iIndex >= 0) && (iIndex < GetNumNodes())");
    // Insertion is stricter than AddNode: a set with an ID array demands an ID, and one without
    // must not be given any. The same holds for source indices.
    EXPECT_RVK_ASSERT(nodes.InsertNode(0, WQVector(0, 0, 0), -1, 1),
                      "((iID < 0) && !m_paiIDs) || ((iID >= 0) && m_paiIDs)");
    EXPECT_RVK_ASSERT(nodes.InsertNode(0, WQVector(0, 0, 0), 1, -1),
                      "((iSourceIndex < 0) && !m_paiSourceIndices) || ((iSourceIndex >= 0) && m_paiSourceIndices)");
    EXPECT_RVK_ASSERT(nodes.RemoveNode(3), "(iIndex >= 0) && (iIndex < GetNumNodes())");

    WQNodes one(false, false);
    one.AddNode(WQVector(1, 0, 0), -1, -1);
    // Without optional arrays, -1 for both values is the only accepted form.
    EXPECT_TRUE(one.InsertNode(0, WQVector(2, 0, 0), -1, -1));
    ASSERT_EQ(2, one.GetNumNodes());
    EXPECT_EQ(2.0, one.Get(0).x);
    EXPECT_RVK_ASSERT(one.InsertNode(0, WQVector(0, 0, 0), 3, -1),
                      "((iID < 0) && !m_paiIDs) || ((iID >= 0) && m_paiIDs)");
}

TEST_F(WQNodesFive, SetNodeWritesOnlyGivenValues)
{
    // The record's ID of -1 means keep the stored one, so 11 survives, while 55 replaces the
    // source index 101.
    nodes.SetNode(1, WQNode(7, 7, 7, -1, 55));
    EXPECT_TRUE(nodes.Get(1) == WQVector(7, 7, 7));
    EXPECT_EQ(11, nodes.GetNodeID(1));
    EXPECT_EQ(55, nodes.GetSourceIndex(1));

    WQNodes plain(false, false);
    plain.AddNode(WQVector(1, 1, 1), -1, -1);
    // The check for a missing array has to come before the coordinate is written, or a refused
    // call would leave the node half changed.
    EXPECT_RVK_ASSERT(plain.SetNode(0, WQNode(2, 2, 2, 4, -1)), "m_paiIDs");
    EXPECT_TRUE(plain.Get(0) == WQVector(1, 1, 1));  // nothing written by a refused call
    EXPECT_RVK_ASSERT(plain.SetNode(0, WQNode(2, 2, 2, -1, 4)), "m_paiSourceIndices");
    EXPECT_RVK_ASSERT(plain.SetNode(1, WQNode()), "(iIndex >= 0) && (iIndex < GetNumNodes())");
    EXPECT_RVK_ASSERT(plain.SetNodeID(0, 1), "m_paiIDs");
    EXPECT_RVK_ASSERT(plain.SetSourceIndex(0, 1), "m_paiSourceIndices");
}

TEST_F(WQNodesFive, SetNumNodesResizesEveryArray)
{
    // Makes the cached box clean first, so that a resize which failed to mark it dirty would
    // return the old limits.
    nodes.UpdateBoundingBox();
    EXPECT_TRUE(nodes.SetNumNodes(3));
    EXPECT_EQ(3, nodes.GetNumNodes());
    EXPECT_EQ(12, nodes.GetNodeID(2));
    EXPECT_EQ(102, nodes.GetSourceIndex(2));
    // The cached box no longer describes the nodes.
    ExpectBox(*nodes.GetBoundingBox(nullptr), WQVector(0, 0, -2), WQVector(2, 4, 0));

    // Growing is checked only for the count and the valid index range; nothing here relies on the
    // contents of the added node.
    EXPECT_TRUE(nodes.SetNumNodes(6));
    EXPECT_EQ(6, nodes.GetNumNodes());
    EXPECT_TRUE(nodes.IsValidIndex(5));
    EXPECT_FALSE(nodes.IsValidIndex(6));

    // Shrinking to zero must empty the ID array too, so that ID 10 is no longer found.
    EXPECT_TRUE(nodes.SetNumNodes(0));
    EXPECT_EQ(0, nodes.GetNumNodes());
    EXPECT_EQ(-1, nodes.GetIndexFromID(10));
    EXPECT_EQ(nullptr, nodes.GetBoundingBox(nullptr));
    EXPECT_RVK_ASSERT(nodes.SetNumNodes(-1), "iNumNodes >= 0");
}

TEST_F(WQNodesFive, AssignmentIsDeep)
{
    nodes.UpdateBoundingBox();
    // The target starts with the opposite of what it needs, source indices but no IDs, so
    // assignment has to create the missing array and replace old contents.
    WQNodes copy(false, true);
    copy.AddNode(WQVector(9, 9, 9), -1, 1);
    copy = nodes;
    ASSERT_EQ(5, copy.GetNumNodes());
    EXPECT_EQ(14, copy.GetNodeID(4));
    const WQNodes& constCopy = copy;
    ASSERT_NE(nullptr, constCopy.GetBoundingBox(nullptr));  // clean box copied with its flag

    // Edits to the copy's coordinate and ID must not reach the source, which would happen if the
    // arrays were shared.
    copy.SetCoordinate(0, WQVector(-9, 0, 0));
    copy.SetNodeID(0, -5);
    EXPECT_EQ(0.0, nodes.Get(0).x);
    EXPECT_EQ(10, nodes.GetNodeID(0));

    // A source without source indices leaves the target without them.
    WQNodes noSources(true, false);
    noSources.AddNode(WQVector(1, 1, 1), 3, -1);
    copy = noSources;
    EXPECT_FALSE(copy.HasSourceIndices());
    EXPECT_TRUE(copy.HasIDs());
    EXPECT_EQ(1, copy.GetNumNodes());

    copy = copy;  // self-assignment keeps the data
    EXPECT_EQ(1, copy.GetNumNodes());
    EXPECT_EQ(3, copy.GetNodeID(0));
}

TEST_F(WQNodesFive, InterpolateBetweenTwoSets)
{
    // Node i lies at x = i in the first set and i + 10 in the second, so node 2 goes from 2 to 12
    // and is at 7 for t = 0.5.
    WQNodes other(false, false);
    for (int i = 0; i < 5; i++)
        other.AddNode(WQVector(i + 10, 0, 0), -1, -1);

    struct Case { double t; double x2; };
    for (const Case c : {Case{0.0, 2.0}, Case{1.0, 12.0}, Case{0.5, 7.0}})
    {
        // The result starts with a node and both optional arrays, to show that Interpolate
        // replaces old contents and, with false as the last argument, drops the arrays.
        WQNodes result(true, true);
        result.AddNode(WQVector(0, 0, 0), 1, 1);
        EXPECT_TRUE(result.Interpolate(nodes, other, c.t, false));
        ASSERT_EQ(5, result.GetNumNodes());
        EXPECT_DOUBLE_EQ(c.x2, result.Get(2).x);
        EXPECT_FALSE(result.HasIDs());
        EXPECT_FALSE(result.HasSourceIndices());
        const WQNodes& cr = result;
        EXPECT_NE(nullptr, cr.GetBoundingBox(nullptr));  // ends clean
    }

    WQNodes result(false, false);
    // With true, IDs and source indices come from the first set; the second has none. Node 3
    // therefore gets 13 and 103.
    EXPECT_TRUE(result.Interpolate(nodes, other, 0.25, true));
    EXPECT_EQ(13, result.GetNodeID(3));
    EXPECT_EQ(103, result.GetSourceIndex(3));

    WQNodes three(false, false);
    for (int i = 0; i < 3; i++)
        three.AddNode(WQVector(0, 0, 0), -1, -1);
    // Nodes are paired by index, so sets of five and three nodes cannot be combined.
    EXPECT_RVK_ASSERT(result.Interpolate(nodes, three, 0.5, false), "nodes0.GetNumNodes() == nodes1.GetNumNodes()");
}

TEST(WQNodes, AdoptingAndSharingBuffers)
{
    WQVector* pCoords = new WQVector[2]{WQVector(1, 0, 0), WQVector(2, 0, 0)};
    int* piIDs = new int[2]{5, 6};
    // The set takes over both new[] buffers without copying, as the equal pointer below shows, so
    // the test must not delete them.
    WQNodes adopted(pCoords, 2, piIDs, nullptr);
    EXPECT_EQ(2, adopted.GetNumNodes());
    EXPECT_EQ(pCoords, adopted.GetCoordinatePtr());
    EXPECT_EQ(1, adopted.GetIndexFromID(6));
    EXPECT_FALSE(adopted.HasSourceIndices());
    EXPECT_RVK_ASSERT(WQNodes(nullptr, 1, nullptr, nullptr), "pNodes");
    WQVector v;
    EXPECT_RVK_ASSERT(WQNodes(&v, 0, nullptr, nullptr), "iNumItems > 0");
    EXPECT_RVK_ASSERT(WQNodes(nullptr, nullptr, nullptr), "pNodeArray");

    // Shared storage stays the caller's.
    WQVector shared[3] = {WQVector(0, 0, 0), WQVector(1, 1, 1), WQVector(2, 2, 2)};
    int sharedIDs[3] = {7, 8, 9};
    {
        // The inner scope destroys the set while the buffers live on. They are stack arrays, so a
        // set that tried to free them would fail here.
        WQNodes nodes(true, false);
        nodes.SetSharedNodeData(shared, 3);
        nodes.SetSharedIDData(sharedIDs, 3);
        EXPECT_EQ(2, nodes.GetIndexFromID(9));
        ExpectBox(*nodes.GetBoundingBox(nullptr), WQVector(0, 0, 0), WQVector(2, 2, 2));
    }
    EXPECT_EQ(8, sharedIDs[1]);

    WQNodes nodes(false, false);
    // Shared IDs and source indices can be attached only if the constructor created the matching
    // array.
    EXPECT_RVK_ASSERT(nodes.SetSharedIDData(sharedIDs, 3), "m_paiIDs");
    EXPECT_RVK_ASSERT(nodes.AttachSourceIndexData(nullptr, 3), "piIndexArray");
    EXPECT_RVK_ASSERT(nodes.SetSharedSourceIndexData(sharedIDs, 3), "m_paiSourceIndices");

    WQVectorArray* pArray = new WQVectorArray;
    pArray->Append(WQVector(3, 3, 3));
    // Ownership passes to the set, so the test does not delete the array, and the later changes go
    // through the set.
    nodes.SetNodeArray(pArray);
    nodes.SetNodeArray(pArray);  // the same array is kept, not released
    EXPECT_EQ(pArray, nodes.GetNodeArray());
    EXPECT_EQ(3.0, nodes.Get(0).x);
    EXPECT_RVK_ASSERT(nodes.SetNodeArray(nullptr), "pNodeArray");

    WQIntArray* paiIDs = new WQIntArray;
    paiIDs->Append(4);
    nodes.SetIDArray(paiIDs);
    nodes.SetIDArray(paiIDs);
    EXPECT_EQ(4, nodes.GetNodeID(0));
    // Null is a valid way to remove the IDs, whereas the coordinate array is mandatory and null is
    // refused for it above.
    nodes.SetIDArray(nullptr);
    EXPECT_FALSE(nodes.HasIDs());
}

TEST(WQNodes, BulkSettersCopy)
{
    WQNodes nodes(false, false);
    WQVectorArray coords;
    coords.Append(WQVector(1, 2, 3));
    coords.Append(WQVector(4, 5, 6));
    EXPECT_TRUE(nodes.SetNodes(coords));
    ASSERT_EQ(2, nodes.GetNumNodes());
    // Changing the caller's array after the call shows that the set keeps its own values.
    coords.Set(0, WQVector(0, 0, 0));
    EXPECT_EQ(1.0, nodes.Get(0).x);
    // An empty array is accepted with true but changes nothing: the two nodes stay.
    EXPECT_TRUE(nodes.SetNodes(WQVectorArray()));
    EXPECT_EQ(2, nodes.GetNumNodes());

    WQIntArray ids;
    ids.Append(20);
    ids.Append(21);
    EXPECT_TRUE(nodes.SetIDs(ids));
    EXPECT_TRUE(nodes.SetSourceIndices(ids));
    // One array served for both setters, so this single change tests the ID copy and the source
    // index copy together.
    ids.Set(1, 0);
    EXPECT_EQ(21, nodes.GetNodeID(1));
    EXPECT_EQ(21, nodes.GetSourceIndex(1));

    // Node 1 goes from (4, 5, 6) to (5, 6, 7), doubles to (10, 12, 14), and the factors per axis
    // then give (10, 6, -14).
    nodes.Translate(WQVector(1, 1, 1));
    EXPECT_TRUE(nodes.Get(1) == WQVector(5, 6, 7));
    nodes.Scale(2.0);
    EXPECT_TRUE(nodes.Get(1) == WQVector(10, 12, 14));
    nodes.Scale(1.0, 0.5, -1.0);
    EXPECT_TRUE(nodes.Get(1) == WQVector(10, 6, -14));
}

TEST_F(WQNodesFive, ValueArrayNarrowsToFloat)
{
    // The three values cover different cases: 0.1 is rounded to the nearest float, 1e40 lies above
    // the largest float of about 3.4e38 and becomes infinite, and -2.5 is exact in both types.
    nodes.SetCoordinate(1, WQVector(0.1, 1e40, -2.5));
    WQNodesValueArray view(&nodes);
    EXPECT_EQ(5u, view.size());
    const rvk::Vector3<float> v = view.val(1);
    EXPECT_EQ(0.1f, v.x());
    EXPECT_TRUE(std::isinf(v.y()));
    EXPECT_EQ(-2.5f, v.z());
    // A view on a null set reports size zero, so a loop over its size does nothing.
    EXPECT_EQ(0u, WQNodesValueArray(nullptr).size());
}

}  // namespace
