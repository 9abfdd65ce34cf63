/*
 * Checks how an element block answers questions about element IDs and how it turns its groups into
 * one flat set of elements. Each test builds groups, adds them to a block kept by a small holder,
 * and compares the queries or the conversion with plain vectors. The conversion joins the node
 * lists of the groups, either in group order or in the order given by element indices. Groups
 * whose arrays do not fit together must give a null result and a console message instead of a
 * partial conversion.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOArray.h"
#include "WQOFEMElements.h"
#include "WQOWQFxElementBlock.h"

namespace {

std::vector<int> Ints(const WQIntArray& ai)
{
    // An empty array is handled apart, so that no range is built from its pointer.
    return ai.GetNumItems() ? std::vector<int>(ai.GetPtr(), ai.GetPtr() + ai.GetNumItems()) : std::vector<int>();
}

WQIntArray IntArray(const std::vector<int>& ai)
{
    WQIntArray a;
    for (int i : ai) a.Append(i);
    return a;
}

// Empty IDs or indices mean that the group has none. The group is allocated with new and is meant
// to be passed to a block through Held::Add; the tests do not delete it themselves.
WQFxElementBlockGroup* Group(WQFEMElementType type, int iNumElements, const std::vector<int>& aiNodes,
                             const std::vector<int>& aiIDs = {}, const std::vector<int>& aiIndices = {})
{
    WQFxElementBlockGroup* pGroup = new WQFxElementBlockGroup;
    pGroup->elementType = type;
    pGroup->iNumElements = iNumElements;
    pGroup->aiElementNodes = IntArray(aiNodes);
    pGroup->aiElementIDs = IntArray(aiIDs);
    pGroup->aiElementIndices = IntArray(aiIndices);
    return pGroup;
}

// A block and the conversion it gave, released at the end of the test.
struct Held
{
    // The block ID 1 given here is the one that the inconsistency message is expected to name.
    Held() : ptr(new WQFxElementBlock(nullptr, 1)) { ptr->AddRef(); }
    // A copy would release the same block a second time.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        if (pElements)
        {
            // The tests take no reference to the conversion, so one is added and given back here
            // to let reference counting free it.
            pElements->AddRef();
            pElements->Release();
        }
        ptr->Release();
    }
    WQFxElementBlock* operator->() const { return ptr; }
    // A failed assertion returns from this function only, and the calling test goes on.
    void Add(WQFxElementBlockGroup* pGroup) { ASSERT_TRUE(ptr->AddElementGroup(pGroup)); }
    WQDataFEMElements* Convert()
    {
        // Call this once for each holder: a second call would overwrite the pointer, and the first
        // result would not be released.
        pElements = ptr->CreateDataFEMElements();
        return pElements;
    }
    WQFxElementBlock* ptr;
    WQDataFEMElements* pElements = nullptr;
};

// Collects the offset of the first node of each element within the joined node list.
std::vector<int> Starts(const WQDataFEMElements* p)
{
    std::vector<int> ai;
    for (int i = 0; i < p->GetNumElements(); i++) ai.push_back(p->GetElementStartNode(i));
    return ai;
}

std::vector<int> Types(const WQDataFEMElements* p)
{
    std::vector<int> ai;
    for (int i = 0; i < p->GetNumElements(); i++) ai.push_back(p->GetElementType(i));
    return ai;
}

std::vector<int> NodesOf(const WQDataFEMElements* p, int iElement)
{
    const int* pi = p->GetElementNodes(iElement);
    return std::vector<int>(pi, pi + p->GetNumElementNodes(iElement));
}

}  // namespace

TEST(WQFxElementBlockQueries, OneTriangleGroupWithIDs)
{
    Held b;
    b.Add(Group(WQFEM_TRIANGLES, 2, {0, 1, 2, 2, 3, 0}, {5, 9}));
    EXPECT_EQ(1, b->GetElementIndex(9));
    EXPECT_EQ(0, b->GetElementIndex(5));
    EXPECT_EQ(-1, b->GetElementIndex(7));
    // Filled beforehand to show that GetElementIDs replaces the contents and does not append to
    // them.
    WQIntArray aiIDs = IntArray({1, 2, 3, 4});
    EXPECT_TRUE(b->GetElementIDs(&aiIDs));
    EXPECT_EQ((std::vector<int>{5, 9}), Ints(aiIDs));

    WQDataFEMElements* p = b.Convert();
    ASSERT_NE(nullptr, p);
    ASSERT_EQ(2, p->GetNumElements());
    // With a single element type no array of types is kept, and the common type stands for all
    // elements.
    EXPECT_EQ(nullptr, p->GetElementTypes());
    EXPECT_EQ(WQFEM_TRIANGLES, p->GetCommonElementType());
    EXPECT_EQ((std::vector<int>{0, 3}), Starts(p));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 2, 3, 0}), Ints(p->GetConnects()));
    EXPECT_EQ(5, p->GetElementID(0));
    EXPECT_EQ(9, p->GetElementID(1));
}

TEST(WQFxElementBlockQueries, ElementIndicesLayTheElementsOutInIndexOrder)
{
    Held b;
    // The quads claim places 0 and 2 and the triangle place 1, so the conversion interleaves the
    // groups. The nodes take 4, 3 and 4 entries, which gives the starts 0, 4 and 7.
    b.Add(Group(WQFEM_QUADS, 2, {0, 1, 2, 3, 10, 11, 12, 13}, {100, 300}, {0, 2}));
    b.Add(Group(WQFEM_TRIANGLES, 1, {20, 21, 22}, {200}, {1}));
    // Positions are in group order: the element indices are not consulted.
    EXPECT_EQ(2, b->GetElementIndex(200));
    // ID 300 is second in group order but lands at place 2 in the conversion, so a position from
    // GetElementIndex cannot be used as an element number there.
    EXPECT_EQ(1, b->GetElementIndex(300));
    WQIntArray aiIDs;
    EXPECT_TRUE(b->GetElementIDs(&aiIDs));
    EXPECT_EQ((std::vector<int>{100, 300, 200}), Ints(aiIDs));

    WQDataFEMElements* p = b.Convert();
    ASSERT_NE(nullptr, p);
    ASSERT_EQ(3, p->GetNumElements());
    EXPECT_EQ((std::vector<int>{0, 4, 7}), Starts(p));
    EXPECT_EQ((std::vector<int>{WQFEM_QUADS, WQFEM_TRIANGLES, WQFEM_QUADS}), Types(p));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), NodesOf(p, 0));
    EXPECT_EQ((std::vector<int>{20, 21, 22}), NodesOf(p, 1));
    EXPECT_EQ((std::vector<int>{10, 11, 12, 13}), NodesOf(p, 2));
    EXPECT_EQ(100, p->GetElementID(0));
    EXPECT_EQ(200, p->GetElementID(1));
    EXPECT_EQ(300, p->GetElementID(2));
}

TEST(WQFxElementBlockQueries, GroupsWithoutIndicesFollowEachOther)
{
    Held b;
    b.Add(Group(WQFEM_TRIANGLES, 1, {0, 1, 2}));
    b.Add(Group(WQFEM_QUADS, 2, {3, 4, 5, 6, 7, 8, 9, 10}));
    // Without IDs no lookup can match, not even for 0.
    EXPECT_EQ(-1, b->GetElementIndex(0));
    WQDataFEMElements* p = b.Convert();
    ASSERT_NE(nullptr, p);
    ASSERT_EQ(3, p->GetNumElements());
    EXPECT_FALSE(p->HasElementIDs());
    // The triangle takes 3 nodes and the first quad 4, so the elements start at 0, 3 and 7.
    EXPECT_EQ((std::vector<int>{0, 3, 7}), Starts(p));
    EXPECT_EQ((std::vector<int>{WQFEM_TRIANGLES, WQFEM_QUADS, WQFEM_QUADS}), Types(p));
    EXPECT_EQ((std::vector<int>{7, 8, 9, 10}), NodesOf(p, 2));
}

TEST(WQFxElementBlockQueries, PolyhedronsTakeTheirNodeCountsAndNoFaceData)
{
    Held b;
    WQFxElementBlockGroup* pPoly = Group(WQFEM_POLYHEDRONS, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {}, {1, 2});
    // Polyhedrons have no fixed number of nodes. The counts 4 and 5 split the nine nodes into 0 to
    // 3 and 4 to 8.
    pPoly->aiPolyhedronElementNodeCounts = IntArray({4, 5});
    pPoly->aiPolyhedronFaceCounts = IntArray({4, 5});
    b.Add(Group(WQFEM_BEAMS, 1, {20, 21}, {}, {0}));
    b.Add(pPoly);
    WQDataFEMElements* p = b.Convert();
    ASSERT_NE(nullptr, p);
    ASSERT_EQ(3, p->GetNumElements());
    // The beam has index 0 and comes first with 2 nodes, so the polyhedrons start at 2 and 2 + 4 =
    // 6. All nodes together make 2 + 4 + 5 = 11.
    EXPECT_EQ((std::vector<int>{0, 2, 6}), Starts(p));
    EXPECT_EQ((std::vector<int>{WQFEM_BEAMS, WQFEM_POLYHEDRONS, WQFEM_POLYHEDRONS}), Types(p));
    EXPECT_EQ((std::vector<int>{4, 5, 6, 7, 8}), NodesOf(p, 2));
    EXPECT_EQ(11, p->GetNumConnects());
}

TEST(WQFxElementBlockQueries, GroupsThatDisagreeWithThemselvesGiveNoConversion)
{
    struct Case
    {
        const char* szWhat;
        // Takes the holder by reference because it cannot be copied.
        std::function<void(Held&)> fill;
    };
    const std::vector<Case> aCases = {
        {"element index out of range",
         [](Held& b) {
             // Two elements leave only the indices 0 and 1, so 5 is out of range.
             b.Add(Group(WQFEM_QUADS, 1, {0, 1, 2, 3}, {}, {0}));
             b.Add(Group(WQFEM_TRIANGLES, 1, {0, 1, 2}, {}, {5}));
         }},
        {"element index used twice",
         [](Held& b) {
             // Two elements claim place 0, and place 1 would stay empty.
             b.Add(Group(WQFEM_QUADS, 1, {0, 1, 2, 3}, {}, {0}));
             b.Add(Group(WQFEM_TRIANGLES, 1, {0, 1, 2}, {}, {0}));
         }},
        {"later group without element indices",
         [](Held& b) {
             // Once the first group has indices, a later group without them cannot be placed.
             b.Add(Group(WQFEM_QUADS, 1, {0, 1, 2, 3}, {}, {1}));
             b.Add(Group(WQFEM_TRIANGLES, 1, {0, 1, 2}));
         }},
        {"fewer element indices than elements",
         [](Held& b) { b.Add(Group(WQFEM_QUADS, 2, {0, 1, 2, 3, 4, 5, 6, 7}, {}, {1})); }},
        {"connectivity shorter than the elements",
         [](Held& b) { b.Add(Group(WQFEM_QUADS, 2, {0, 1, 2, 3})); }},
        {"polyhedron counts beyond the connectivity",
         [](Held& b) {
             // The counts ask for 4 + 4 = 8 nodes, but the group has only 4.
             WQFxElementBlockGroup* pGroup = Group(WQFEM_POLYHEDRONS, 2, {0, 1, 2, 3});
             pGroup->aiPolyhedronElementNodeCounts = IntArray({4, 4});
             b.Add(pGroup);
         }},
        {"polyhedron counts missing",
         [](Held& b) { b.Add(Group(WQFEM_POLYHEDRONS, 1, {0, 1, 2, 3})); }},
        {"negative element ID",
         [](Held& b) { b.Add(Group(WQFEM_BEAMS, 1, {0, 1}, {-4})); }},
        {"fewer IDs than elements",
         [](Held& b) { b.Add(Group(WQFEM_BEAMS, 2, {0, 1, 1, 2}, {4})); }},
    };
    for (const Case& c : aCases)
    {
        // A new block for each case keeps the groups of one case out of the next.
        Held b;
        c.fill(b);
        // Capturing starts after the groups are added, so the message found must come from the
        // conversion.
        ConsoleCapture console;
        EXPECT_EQ(nullptr, b.Convert()) << c.szWhat;
        EXPECT_NE(std::string::npos, console.text().find("Inconsistent element group data (Element block ID 1)"))
            << c.szWhat << ": " << console.text();
    }
}

TEST(WQFxElementBlockQueries, ElementIDsNeedIDsInEveryGroup)
{
    Held b;
    b.Add(Group(WQFEM_BEAMS, 1, {0, 1}));
    WQIntArray aiIDs;
    // One element with no ID leaves 0 IDs against 1 element, which the assertion on the counts
    // catches.
    EXPECT_RVK_ASSERT(b->GetElementIDs(&aiIDs), "paiElementIDs->GetNumItems() == iNumElements");
    EXPECT_RVK_ASSERT(b->GetElementIDs(nullptr), "paiElementIDs");

    // A block without groups is valid: it gives no IDs and a conversion with 0 elements, not the
    // null that marks inconsistent groups.
    Held e;
    EXPECT_TRUE(e->GetElementIDs(&aiIDs));
    EXPECT_EQ(0, aiIDs.GetNumItems());
    WQDataFEMElements* p = e.Convert();
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0, p->GetNumElements());
}
