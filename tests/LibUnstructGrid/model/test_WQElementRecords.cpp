/*
 * Checks how element and polygon records hold their connectivity, which is either an array of node
 * indices or an array of node records, with one form replacing the other. The tests set one form,
 * switch to the other and read back through the getters, also writing public fields directly where
 * a setter would not reach the wanted state. Copies must own separate arrays. Two small helpers
 * turn index arrays into vectors and back, so that contents and order can be compared in one step.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AssertCapture.h"
#include "WQOArray.h"
#include "WQOGeometry.h"

namespace {

// Null gives an empty vector, so an absent array and an empty one look alike here; tests that need
// the difference check the pointer itself.
std::vector<int> Items(const WQIntArray* pArray)
{
    if (!pArray)
        return {};
    return std::vector<int>(pArray->GetPtr(), pArray->GetPtr() + pArray->GetNumItems());
}

WQIntArray Ints(const std::vector<int>& values)
{
    WQIntArray a;
    for (int v : values)
        a.Append(v);
    return a;
}

// Minus one marks every unset number, and both connectivity pointers start null, so a fresh record
// holds neither form.
TEST(WQElement, DefaultRecord)
{
    const WQElement e;
    EXPECT_EQ(WQFEM_NULL_ELEMENT, e.GetType());
    EXPECT_EQ(-1, e.GetID());
    EXPECT_EQ(-1, e.GetGlobalIndex());
    for (int i = 0; i < WQ_NUM_ELEMENT_USER_PROPERTIES; i++)
        EXPECT_EQ(-1, e.GetUserProperty(i));
    EXPECT_EQ(nullptr, e.GetConnects());
    EXPECT_EQ(nullptr, e.GetNodes());
}

TEST(WQElement, SetFormsAndNodeForms)
{
    WQElement e;
    const WQIntArray quad = Ints({1, 2, 3, 4});
    // This overload compares the number of indices with the type and returns false on a mismatch,
    // before touching the record.
    EXPECT_TRUE(e.Set(WQFEM_QUADS, quad, 7, 70));
    EXPECT_EQ(WQFEM_QUADS, e.GetType());
    EXPECT_EQ(7, e.GetID());
    EXPECT_EQ(70, e.GetGlobalIndex());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Items(e.GetConnects()));
    EXPECT_EQ(4, e.GetNumNodes());

    // A hexahedron needs eight nodes: the record stays as it was.
    const WQIntArray seven = Ints({0, 1, 2, 3, 4, 5, 6});
    EXPECT_FALSE(e.Set(WQFEM_HEXAHEDRONS, seven, 9, 90));
    EXPECT_EQ(WQFEM_QUADS, e.GetType());
    EXPECT_EQ(7, e.GetID());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Items(e.GetConnects()));

    // The unchecked form holds exactly the indices given.
    const int aiTri[3] = {8, 9, 10};
    EXPECT_TRUE(e.Set(WQFEM_TRIANGLES, aiTri, 3, 1, 2));
    EXPECT_EQ((std::vector<int>{8, 9, 10}), Items(e.GetConnects()));
    // A count of zero still creates an index array: the next line reads its size through the
    // pointer, so it must be empty and not null.
    EXPECT_TRUE(e.Set(WQFEM_POINTS, aiTri, 0, 1, 2));
    EXPECT_EQ(0, e.GetConnects()->GetNumItems());

    const WQNode records[3] = {WQNode(0, 0, 0, 5, -1), WQNode(1, 0, 0, 6, -1), WQNode(0, 1, 0, 7, -1)};
    // No count is passed with node records, so the type has to supply it, three for a triangle.
    // Storing the records drops the index array.
    EXPECT_TRUE(e.Set(WQFEM_TRIANGLES, records, 3, 4));
    EXPECT_EQ(nullptr, e.GetConnects());
    ASSERT_NE(nullptr, e.GetNodes());
    EXPECT_EQ(6, e.GetNodes()[1].GetID());

    e.SetNodeIndices(Ints({3, 2, 1}));
    EXPECT_EQ(nullptr, e.GetNodes());
    EXPECT_EQ((std::vector<int>{3, 2, 1}), Items(e.GetConnects()));

    // The element takes over the new[] array, so the test does not delete it. The expected count
    // of 3 again matches the triangle type, since the call gives none.
    e.AdoptNodes(new WQNode[3]);
    EXPECT_EQ(nullptr, e.GetConnects());
    EXPECT_NE(nullptr, e.GetNodes());
    EXPECT_EQ(3, e.GetNumNodes());

    // Both forms at once break the record's rule.
    e.m_paiNodes = new WQIntArray;
    EXPECT_RVK_ASSERT(e.GetNumNodes(), "!(m_paiNodes && m_pNodes)");
}

TEST(WQElement, UserProperties)
{
    WQElement e;
    // Index 2 is the last valid slot: 3 and -1 both trip the range check, on writing as well as on
    // reading.
    e.SetUserProperty(2, 42);
    EXPECT_EQ(42, e.GetUserProperty(2));
    const char* szRange = "(iProperty >= 0) && (iProperty < WQ_NUM_ELEMENT_USER_PROPERTIES)";
    EXPECT_RVK_ASSERT(e.SetUserProperty(3, 1), szRange);
    EXPECT_RVK_ASSERT(e.GetUserProperty(-1), szRange);
}

TEST(WQElement, CopiesAreDeep)
{
    WQElement source;
    source.Set(WQFEM_QUADS, Ints({1, 2, 3, 4}), 7, 70);
    source.SetUserProperty(0, 11);

    WQElement copy(source);
    EXPECT_EQ(WQFEM_QUADS, copy.GetType());
    EXPECT_EQ(7, copy.GetID());
    EXPECT_EQ(70, copy.GetGlobalIndex());
    EXPECT_EQ(11, copy.GetUserProperty(0));
    // Different pointers alone would not prove independence, so the copy's array is then changed
    // and the source read again.
    EXPECT_NE(source.GetConnects(), copy.GetConnects());
    copy.m_paiNodes->Set(0, 99);
    copy.SetUserProperty(0, 12);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Items(source.GetConnects()));
    EXPECT_EQ(11, source.GetUserProperty(0));

    const WQNode records[2] = {WQNode(0, 0, 0, 5, -1), WQNode(1, 0, 0, 6, -1)};
    WQElement beam;
    beam.Set(WQFEM_BEAMS, records, 1, 2);
    // The target held indices and the source holds records, so assignment must switch the form as
    // well as copy the two nodes.
    copy = beam;
    EXPECT_EQ(WQFEM_BEAMS, copy.GetType());
    EXPECT_EQ(nullptr, copy.GetConnects());
    ASSERT_NE(nullptr, copy.GetNodes());
    EXPECT_NE(beam.GetNodes(), copy.GetNodes());
    EXPECT_EQ(6, copy.GetNodes()[1].GetID());

    // A source without nodes passes on its user properties only.
    WQElement bare;
    bare.SetUserProperty(1, 5);
    copy = bare;
    // Type and node records are still those of the beam assigned before; assigning from an element
    // without nodes does not clear the target.
    EXPECT_EQ(WQFEM_BEAMS, copy.GetType());
    EXPECT_EQ(5, copy.GetUserProperty(1));
    EXPECT_NE(nullptr, copy.GetNodes());

    // Indices that do not fit the type are not copied.
    WQElement odd;
    const int aiFive[5] = {1, 2, 3, 4, 5};
    // The unchecked overload accepts five indices for a quad, which makes a record that assignment
    // then refuses, leaving the target at its default type.
    odd.Set(WQFEM_QUADS, aiFive, 5, 3, 3);
    WQElement target;
    target = odd;
    EXPECT_EQ(WQFEM_NULL_ELEMENT, target.GetType());
    EXPECT_EQ(nullptr, target.GetConnects());

    // A polyhedron has no fixed node count; its indices are copied as they are.
    WQElement poly;
    poly.Set(WQFEM_POLYHEDRONS, aiFive, 5, 8, 8);
    target = poly;
    EXPECT_EQ(WQFEM_POLYHEDRONS, target.GetType());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), Items(target.GetConnects()));

    // Self-assignment must not release the index array before reading from it.
    target = target;
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), Items(target.GetConnects()));
}

TEST(WQElement, ConvertNodeIDsToIndices)
{
    WQNodes nodes(true, false);
    nodes.AddNode(WQVector(0, 0, 0), 100, -1);
    nodes.AddNode(WQVector(1, 0, 0), 200, -1);
    // ID 100 occurs twice, at index 0 and index 2, to show which one the lookup picks.
    nodes.AddNode(WQVector(2, 0, 0), 100, -1);
    nodes.AddNode(WQVector(3, 0, 0), 300, -1);

    WQElement e;
    e.Set(WQFEM_TRIANGLES, Ints({300, 100, 200}), 1, 1);
    EXPECT_TRUE(e.ConvertNodeIDsToIndices(&nodes));
    // ID 300 is at index 3, 100 is first found at 0 and 200 at 1, giving 3, 0, 1.
    EXPECT_EQ((std::vector<int>{3, 0, 1}), Items(e.GetConnects()));

    // No node has ID 400. Conversion is all or nothing: 300 could be resolved, yet it stays an ID,
    // so a failed call never leaves IDs and indices mixed.
    e.Set(WQFEM_TRIANGLES, Ints({300, 400, 200}), 1, 1);
    EXPECT_FALSE(e.ConvertNodeIDsToIndices(&nodes));
    EXPECT_EQ((std::vector<int>{300, 400, 200}), Items(e.GetConnects()));

    // An element that holds records has no index array to convert, which is a plain false and not
    // an assertion.
    const WQNode records[3];
    e.Set(WQFEM_TRIANGLES, records, 1, 1);
    EXPECT_FALSE(e.ConvertNodeIDsToIndices(&nodes));
    EXPECT_RVK_ASSERT(e.ConvertNodeIDsToIndices(nullptr), "pNodes");
    WQElement none;
    EXPECT_RVK_ASSERT(none.ConvertNodeIDsToIndices(&nodes), "m_type != WQFEM_NULL_ELEMENT");
}

TEST(WQPolygon, ConnectForms)
{
    WQPolygon p;
    EXPECT_EQ(0, p.GetNumNodes());
    EXPECT_EQ(-1, p.GetSourceIndex());

    // Minus one means an unused slot and is skipped, not taken as the end of the list: the 2
    // behind it is kept, so four indices remain.
    p.SetConnects(4, 7, 9, -1, 2, -1);
    EXPECT_EQ((std::vector<int>{4, 7, 9, 2}), Items(p.GetConnects()));
    EXPECT_EQ(4, p.GetNumNodes());
    p.SetConnects(4, -1, -1, -1, -1, -1);
    EXPECT_EQ((std::vector<int>{4}), Items(p.GetConnects()));

    const int aiConnects[3] = {5, 6, 7};
    p.SetConnects(aiConnects, 3);
    EXPECT_EQ((std::vector<int>{5, 6, 7}), Items(p.GetConnects()));
    p.SetConnects(Ints({1, 2}));
    EXPECT_EQ((std::vector<int>{1, 2}), Items(p.GetConnects()));

    WQIntArray tooMany;
    // 256 indices are one more than the limit of 255 that the assertion names.
    for (int i = 0; i < 256; i++)
        tooMany.Append(i);
    EXPECT_RVK_ASSERT(p.SetConnects(tooMany), "connects.GetNumItems() <= 255");
}

TEST(WQPolygon, NodesAndConnectsExcludeEachOther)
{
    const WQNode records[3] = {WQNode(0, 0, 0, 1, -1), WQNode(1, 0, 0, 2, -1), WQNode(0, 1, 0, 3, -1)};
    WQPolygon p;
    p.SetNodes(records, 3);
    EXPECT_EQ(3, p.GetNumNodes());
    p.SetConnects(4, 5, 6, 7, -1, -1);
    EXPECT_EQ(nullptr, p.m_pNodes);
    EXPECT_EQ(4, p.GetNumNodes());
    p.SetNodes(records, 2);
    EXPECT_EQ(nullptr, p.GetConnects());
    EXPECT_EQ(2, p.GetNumNodes());
    p.AdoptNodes(new WQNode[5], 5);
    EXPECT_EQ(5, p.GetNumNodes());
    // A count of zero clears the polygon, even though the pointer passed is valid.
    p.SetNodes(records, 0);
    EXPECT_EQ(nullptr, p.m_pNodes);
    EXPECT_EQ(0, p.GetNumNodes());
}

TEST(WQPolygon, CopiesAreDeep)
{
    WQPolygon source;
    source.SetConnects(1, 2, 3, -1, -1, -1);
    source.SetSourceIndex(12);
    WQPolygon copy(source);
    EXPECT_EQ(12, copy.GetSourceIndex());
    EXPECT_NE(source.GetConnects(), copy.GetConnects());
    copy.m_paiConnects->Set(0, 99);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Items(source.GetConnects()));

    const WQNode records[2] = {WQNode(0, 0, 0, 1, -1), WQNode(1, 0, 0, 2, -1)};
    WQPolygon nodes;
    nodes.SetNodes(records, 2);
    copy = nodes;
    // The source index is copied even when unset, so -1 replaces the earlier 12.
    EXPECT_EQ(-1, copy.GetSourceIndex());
    EXPECT_EQ(nullptr, copy.GetConnects());
    ASSERT_EQ(2, copy.GetNumNodes());
    EXPECT_NE(nodes.m_pNodes, copy.m_pNodes);
    EXPECT_EQ(2, copy.m_pNodes[1].GetID());

    // Assigning an empty polygon empties the target, unlike WQElement, whose assignment keeps the
    // target's nodes when the source has none.
    copy = WQPolygon();
    EXPECT_EQ(0, copy.GetNumNodes());
    copy = source;
    copy = copy;
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Items(copy.GetConnects()));
}

}  // namespace
