#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AssertCapture.h"
#include "FEMHexBlock.h"
#include "WQOAABBFEMElementsTree.h"
#include "WQOBBTree.h"
#include "WQOBoundingBox.h"
#include "WQODataFEMGeometry.h"

namespace {

// A tree over given boxes.
class BoxTree : public WQAABBTree
{
public:
    explicit BoxTree(std::vector<WQBoundingBox> boxes, bool bGroups = false) : m_boxes(std::move(boxes))
    {
        SetUseLeafGroups(bGroups);
    }
    void CreateLeaves() override
    {
        if (m_boxes.empty())
            return;
        m_iNumLeaves = static_cast<int>(m_boxes.size());
        m_ppLeaves = new WQAABBTreeNodeLeaf*[m_boxes.size()];
        for (int i = 0; i < m_iNumLeaves; i++)
        {
            m_ppLeaves[i] = new WQAABBTreeNodeLeaf;
            m_ppLeaves[i]->m_boundingBox.SetFromBoundingBox(m_boxes[i]);
            m_ppLeaves[i]->m_iIndex = i;
        }
    }
    std::vector<WQBoundingBox> m_boxes;
};

// The same tree from item records only, with no leaf objects made up front.
class RecordTree : public WQAABBTree
{
public:
    // With iRepeat > 0, item i is i % iRepeat.
    RecordTree(std::vector<WQBoundingBox> boxes, bool bGroups, int iLimit, int iRepeat = 0)
        : m_boxes(std::move(boxes)), m_iRepeat(iRepeat)
    {
        SetUseLeafGroups(bGroups);
        SetLeafGroupLimit(iLimit);
    }
    void CreateLeaves() override
    {
        if (m_boxes.empty())
            return;
        WQAABBTreeBuildItems* pItems = AllocateLeafItems(static_cast<int>(m_boxes.size()));
        for (size_t i = 0; i < m_boxes.size(); i++)
        {
            WQAABBTreeBox box;
            box.SetFromBoundingBox(m_boxes[i]);
            const int iItem = static_cast<int>(i);
            pItems->Set(iItem, box, m_iRepeat > 0 ? iItem % m_iRepeat : iItem);
        }
    }
    const WQAABBTreeNodeLeaf* Slot(int i) const { return m_ppLeaves[i]; }
    std::vector<WQBoundingBox> m_boxes;
    int m_iRepeat;
};

class SlotBoxTree : public BoxTree
{
public:
    SlotBoxTree(std::vector<WQBoundingBox> boxes, bool bGroups, int iLimit) : BoxTree(std::move(boxes), bGroups)
    {
        SetLeafGroupLimit(iLimit);
    }
    const WQAABBTreeNodeLeaf* Slot(int i) const { return m_ppLeaves[i]; }
};

// The split loop as the building rules state it, over the items in the slots start .. end:
// a leaf below the split stays, any other swaps with slot j, and j steps back. Returns j.
template <class Below>
int PlainPartition(std::vector<int>* pSlots, int iStart, int iEnd, Below below)
{
    std::vector<int>& slots = *pSlots;
    int i = iStart;
    int j = iEnd;
    while (i < j)
    {
        if (below(slots[i]))
            i++;
        else
            std::swap(slots[i], slots[j--]);
    }
    return j;
}

// The tree built step by step as the building rules state it: leaf objects swapped in one
// array, each range's box grown leaf by leaf in slot order.
struct PlainTree
{
    struct Node
    {
        Node(short t, const WQAABBTreeBox& b, int i = -1) : type(t), box(b), iIndex(i) {}

        short type;
        WQAABBTreeBox box;
        int iIndex;
        std::vector<int> items;
        int iLeft = -1;
        int iRight = -1;
    };

    PlainTree(const std::vector<WQBoundingBox>& boxes, bool bGroups, int iLimit) : m_bGroups(bGroups), m_iLimit(iLimit)
    {
        for (size_t i = 0; i < boxes.size(); i++)
        {
            m_leafBoxes.emplace_back();
            m_leafBoxes.back().SetFromBoundingBox(boxes[i]);
            slots.push_back(static_cast<int>(i));
        }
        const int n = static_cast<int>(slots.size());
        if (n == 1)
            iRoot = Leaf(0);
        else if (n > 1)
        {
            iRoot = Internal(0, n - 1);
            Split(iRoot, 0, n - 1);
        }
    }
    WQAABBTreeBox Union(int iStart, int iEnd) const
    {
        WQAABBTreeBox box;
        for (int i = iStart; i <= iEnd; i++)
            box.Add(m_leafBoxes[slots[i]]);
        return box;
    }
    int Leaf(int iSlot)
    {
        nodes.emplace_back(WQ_AB_LEAF, m_leafBoxes[slots[iSlot]], slots[iSlot]);
        return static_cast<int>(nodes.size()) - 1;
    }
    int Internal(int iStart, int iEnd)
    {
        nodes.emplace_back(WQ_AB_INTERNAL, Union(iStart, iEnd));
        return static_cast<int>(nodes.size()) - 1;
    }
    int Group(int iStart, int iEnd)
    {
        Node group(WQ_AB_LEAFGROUP, Union(iStart, iEnd));
        for (int i = iStart; i <= iEnd; i++)
        {
            group.items.push_back(slots[i]);
            slots[i] = -1;
        }
        std::sort(group.items.begin(), group.items.end());
        nodes.push_back(group);
        return static_cast<int>(nodes.size()) - 1;
    }
    int Child(int iStart, int iEnd)
    {
        if (iStart == iEnd)
            return Leaf(iStart);
        if (m_bGroups && iEnd - iStart + 1 < m_iLimit)
            return Group(iStart, iEnd);
        const int iNode = Internal(iStart, iEnd);
        Split(iNode, iStart, iEnd);
        return iNode;
    }
    void Split(int iNode, int iStart, int iEnd)
    {
        const int iAxis = nodes[iNode].box.GetLongestAxis();
        const double dSplit = nodes[iNode].box.m_center[iAxis];
        int iMid = PlainPartition(&slots, iStart, iEnd,
                                  [&](int iItem) { return m_leafBoxes[iItem].m_center[iAxis] < dSplit; });
        if (iMid == iStart || iMid == iEnd)
            iMid = (iStart + iEnd) / 2;
        const int iLeft = Child(iStart, iMid);
        const int iRight = Child(iMid + 1, iEnd);
        nodes[iNode].iLeft = iLeft;
        nodes[iNode].iRight = iRight;
    }

    std::vector<Node> nodes;
    std::vector<int> slots;  // item per slot after the build, -1 where grouped
    int iRoot = -1;

private:
    bool m_bGroups;
    int m_iLimit;
    std::vector<WQAABBTreeBox> m_leafBoxes;
};

void ExpectSameShape(const PlainTree& plain, int iNode, const WQAABBTreeNode* pNode, const std::string& path)
{
    const PlainTree::Node& expected = plain.nodes[static_cast<size_t>(iNode)];
    ASSERT_NE(nullptr, pNode) << path;
    ASSERT_EQ(expected.type, pNode->m_cNodeType) << path;
    ASSERT_EQ(expected.box.m_center, pNode->m_boundingBox.m_center) << path;
    ASSERT_EQ(expected.box.m_halfExtent, pNode->m_boundingBox.m_halfExtent) << path;
    if (expected.type == WQ_AB_LEAF)
    {
        ASSERT_EQ(expected.iIndex, static_cast<const WQAABBTreeNodeLeaf*>(pNode)->m_iIndex) << path;
    }
    else if (expected.type == WQ_AB_LEAFGROUP)
    {
        const WQIntArray& a = static_cast<const WQAABBTreeNodeLeafGroup*>(pNode)->m_aiIndices;
        ASSERT_EQ(std::vector<int>(a.GetPtr(), a.GetPtr() + a.GetNumItems()), expected.items) << path;
    }
    else
    {
        const WQAABBTreeNodeInternal* pInternal = static_cast<const WQAABBTreeNodeInternal*>(pNode);
        ExpectSameShape(plain, expected.iLeft, pInternal->m_pLeft, path + "L");
        ExpectSameShape(plain, expected.iRight, pInternal->m_pRight, path + "R");
    }
}

template <class Tree>
void ExpectBuiltAsPlain(const std::vector<WQBoundingBox>& boxes, bool bGroups, int iLimit, const std::string& name)
{
    SCOPED_TRACE(name);
    Tree tree(boxes, bGroups, iLimit);
    tree.BuildTree();
    const PlainTree plain(boxes, bGroups, iLimit);
    if (plain.iRoot < 0)
    {
        EXPECT_EQ(nullptr, tree.GetRoot());
        return;
    }
    ExpectSameShape(plain, plain.iRoot, tree.GetRoot(), "root ");
    ASSERT_EQ(static_cast<int>(boxes.size()), tree.GetNumLeaves());
    for (int i = 0; i < tree.GetNumLeaves(); i++)
    {
        const int iExpected = plain.slots[static_cast<size_t>(i)];
        if (iExpected < 0)
            ASSERT_EQ(nullptr, tree.Slot(i)) << "slot " << i;
        else
            ASSERT_TRUE(tree.Slot(i) && tree.Slot(i)->m_iIndex == iExpected) << "slot " << i;
    }
}

WQAABBTreeBox TreeBox(double x0, double y0, double z0, double x1, double y1, double z1)
{
    WQAABBTreeBox box;
    box.SetFromBoundingBox(WQBoundingBox(x0, y0, z0, x1, y1, z1));
    return box;
}

std::vector<WQBoundingBox> RandomBoxes(std::mt19937& rng, int n)
{
    std::uniform_real_distribution<double> pos(0.0, 10.0);
    std::uniform_real_distribution<double> size(0.1, 1.5);
    std::vector<WQBoundingBox> boxes;
    for (int i = 0; i < n; i++)
    {
        const WQVector lo(pos(rng), pos(rng), pos(rng));
        boxes.emplace_back(lo, lo + WQVector(size(rng), size(rng), size(rng)));
    }
    return boxes;
}

// The items of the terminal nodes in the list.
std::set<int> Items(const WQAABBTreeNodeList& nodes)
{
    std::set<int> items;
    for (int i = 0; i < nodes.GetSize(); i++)
    {
        if (nodes[i]->m_cNodeType == WQ_AB_LEAF)
        {
            items.insert(static_cast<const WQAABBTreeNodeLeaf*>(nodes[i])->m_iIndex);
        }
        else
        {
            const WQIntArray& a = static_cast<const WQAABBTreeNodeLeafGroup*>(nodes[i])->m_aiIndices;
            for (int k = 0; k < a.GetNumItems(); k++)
                items.insert(a[k]);
        }
    }
    return items;
}

std::string Text(WQString s)
{
    return std::string(s.AsMultiByte());
}

WQMatrix4 Identity()
{
    WQMatrix4 m;
    m.SetIdentity();
    return m;
}

TEST(WQAABBTree, Boxes)
{
    const WQAABBTreeBox empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(-1.0000000150474662e30, empty.m_halfExtent.y);

    WQAABBTreeBox box = TreeBox(0, 0, 0, 2, 4, 6);
    EXPECT_EQ(WQVector(1, 2, 3), box.m_center);
    EXPECT_EQ(WQVector(1, 2, 3), box.m_halfExtent);
    WQAABBTreeBox grown = box;
    grown.Add(empty);
    EXPECT_EQ(box.m_center, grown.m_center);
    grown.Add(TreeBox(-2, 0, 0, 0, 1, 1));
    EXPECT_EQ(-2.0, grown.GetMin(0));
    EXPECT_EQ(6.0, grown.GetMax(2));
    WQAABBTreeBox fromEmpty;
    fromEmpty.Add(box);
    EXPECT_EQ(box.m_halfExtent, fromEmpty.m_halfExtent);
    WQBoundingBox out;
    box.GetBoundingBox(&out);
    EXPECT_EQ(WQVector(2, 4, 6), out.GetMax());
    EXPECT_RVK_ASSERT(box.GetBoundingBox(nullptr), "pBox");

    EXPECT_EQ(0, TreeBox(0, 0, 0, 2, 2, 1).GetLongestAxis());  // x beats y when both exceed z
    EXPECT_EQ(2, TreeBox(0, 0, 0, 2, 1, 2).GetLongestAxis());  // x ties z: z
    EXPECT_EQ(2, TreeBox(0, 0, 0, 1, 1, 1).GetLongestAxis());
    EXPECT_EQ(1, TreeBox(0, 0, 0, 1, 3, 1).GetLongestAxis());
    EXPECT_EQ(2, TreeBox(0, 0, 0, 1, 2, 2).GetLongestAxis());

    // Touching boxes overlap; a point on a face is inside.
    EXPECT_TRUE(TreeBox(0, 0, 0, 1, 1, 1).Overlaps(TreeBox(1, 0, 0, 2, 1, 1)));
    EXPECT_FALSE(TreeBox(0, 0, 0, 1, 1, 1).Overlaps(TreeBox(1.01, 0, 0, 2, 1, 1)));
    EXPECT_TRUE(TreeBox(0, 0, 0, 1, 1, 1).PointInBox(WQVector(1, 0.5, 0)));
    EXPECT_FALSE(TreeBox(0, 0, 0, 1, 1, 1).PointInBox(WQVector(1, 0.5, -1e-9)));

    // A unit box turned 45 degrees about z and moved 1.2 along x reaches down to x = 0.49.
    WQMatrix4 turn;
    turn.SetIdentity();
    turn.Rotate(0, 0, 1, 3.14159265358979 / 4);
    turn.Translate(1.2, 0, 0);
    const WQAABBTreeBox unit = TreeBox(-0.5, -0.5, -0.5, 0.5, 0.5, 0.5);
    EXPECT_TRUE(unit.OverlapsTransformed(unit, turn));
    WQMatrix4 far = turn;
    far.Translate(0.1, 0, 0);
    EXPECT_FALSE(unit.OverlapsTransformed(unit, far));
}

TEST(WQAABBTree, BoxesEncloseTheCornersTheyAreMadeFrom)
{
    // Corners whose centre and half extent, rounded to nearest, give back a min above the
    // lower corner or a max below the upper one, among them a large centre with a tiny extent.
    struct Case
    {
        double dMin, dMax;
    };
    const Case cases[] = {{0.5, 0.65}, {0.65, 0.8}, {0.95, 1.0}, {0.1, 0.7}, {1e6, 1e6 + 3e-10},
                          {-1e6 - 3e-10, -1e6}, {-0.3, 0.7}, {2.0, 2.0}, {0.0, 0.0}};
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> pos(-3.0, 3.0);
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (int i = 0; i < 2000; i++)
    {
        const double a = pos(rng), b = pos(rng) * std::pow(10.0, pos(rng));
        all.push_back({std::min(a, a + b), std::max(a, a + b)});
    }
    int iRaised = 0;
    for (const Case& c : all)
    {
        const WQAABBTreeBox box = TreeBox(c.dMin, 0, 0, c.dMax, 0, 0);
        ASSERT_LE(box.GetMin(0), c.dMin) << c.dMin << " " << c.dMax;
        ASSERT_GE(box.GetMax(0), c.dMax) << c.dMin << " " << c.dMax;
        // The centre stays, so that splits stay; the half extent grows only where it must.
        const double h = (c.dMax - c.dMin) / 2.0;
        ASSERT_EQ(c.dMin + h, box.m_center.x);
        ASSERT_GE(box.m_halfExtent.x, h);
        if (box.m_halfExtent.x != h)
        {
            iRaised++;
            ASSERT_FALSE(box.m_center.x - h <= c.dMin && box.m_center.x + h >= c.dMax);
        }
        // A union encloses both boxes as the tree reads them.
        WQAABBTreeBox grown = TreeBox(c.dMin * 0.5 - 1.0, 0, 0, c.dMin * 0.5 + 0.1, 0, 0);
        const WQAABBTreeBox before = grown;
        grown.Add(box);
        ASSERT_LE(grown.GetMin(0), std::min(before.GetMin(0), box.GetMin(0)));
        ASSERT_GE(grown.GetMax(0), std::max(before.GetMax(0), box.GetMax(0)));
    }
    EXPECT_GT(iRaised, 100);

    // Empty, inverted and infinite boxes are left as they were made.
    const WQAABBTreeBox empty = TreeBox(1e30, 1e30, 1e30, -1e30, -1e30, -1e30);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(-1e30, empty.m_halfExtent.x);
    const WQAABBTreeBox wide = TreeBox(-HUGE_VAL, 0, 0, 1.0, 0, 0);
    EXPECT_EQ(HUGE_VAL, wide.m_halfExtent.x);
}

TEST(WQAABBTree, SmallTrees)
{
    BoxTree none({});
    none.BuildTree();
    WQAABBTreeNodeList nodes;
    WQBoundingBox box;
    EXPECT_EQ(nullptr, none.GetRoot());
    EXPECT_FALSE(none.FindLeaves(WQVector(0, 0, 0), &nodes));
    EXPECT_FALSE(none.GetBoundingBox(&box));
    EXPECT_FALSE(none.IntersectTreeAny(none, Identity(), Identity()));
    EXPECT_EQ(0, none.GetTreeSizeInBytes());
    EXPECT_RVK_ASSERT(none.GetStatistics(), "pNode");

    BoxTree one({WQBoundingBox(0, 0, 0, 1, 1, 1)}, true);
    one.BuildTree();
    ASSERT_NE(nullptr, one.GetRoot());
    EXPECT_EQ(WQ_AB_LEAF, one.GetRoot()->m_cNodeType);
    EXPECT_TRUE(one.FindLeaves(WQVector(0.5, 0.5, 0.5), &nodes));
    EXPECT_EQ(1, nodes.GetSize());

    BoxTree two({WQBoundingBox(0, 0, 0, 1, 1, 1), WQBoundingBox(1, 0, 0, 2, 1, 1)}, true);
    two.BuildTree();
    ASSERT_EQ(WQ_AB_INTERNAL, two.GetRoot()->m_cNodeType);
    const WQAABBTreeNodeInternal* pRoot = static_cast<const WQAABBTreeNodeInternal*>(two.GetRoot());
    EXPECT_EQ(WQ_AB_LEAF, pRoot->m_pLeft->m_cNodeType);
    EXPECT_EQ(WQ_AB_LEAF, pRoot->m_pRight->m_cNodeType);
    EXPECT_EQ(std::string("Tree size: ") + std::to_string(sizeof(WQAABBTreeNodeInternal) + 2 * sizeof(WQAABBTreeNodeLeaf)) +
                  "\nNum leaves: 2\nTree height: Min: 2 - Max: 2 - Avg: 2 - Ideal: 1\nBounding box: 0 0 0 -> 2 1 1",
              Text(two.GetStatistics()));
}

TEST(WQAABBTree, LeafGroups)
{
    // 40 equal boxes: no split value separates them, so ranges split in the middle.
    std::vector<WQBoundingBox> same(40, WQBoundingBox(0, 0, 0, 1, 1, 1));
    BoxTree tree(same, true);
    tree.BuildTree();
    const WQAABBTreeNodeInternal* pRoot = static_cast<const WQAABBTreeNodeInternal*>(tree.GetRoot());
    // 0..19 and 20..39: groups of 20
    ASSERT_EQ(WQ_AB_LEAFGROUP, pRoot->m_pLeft->m_cNodeType);
    ASSERT_EQ(WQ_AB_LEAFGROUP, pRoot->m_pRight->m_cNodeType);
    const WQIntArray& left = static_cast<const WQAABBTreeNodeLeafGroup*>(pRoot->m_pLeft)->m_aiIndices;
    EXPECT_EQ(20, left.GetNumItems());
    EXPECT_TRUE(left.IsSorted());
    WQAABBTreeNodeList nodes;
    EXPECT_TRUE(tree.FindLeaves(WQVector(0.5, 0.5, 0.5), &nodes));
    EXPECT_EQ(2, nodes.GetSize());  // the groups, not their items
    EXPECT_EQ(40u, Items(nodes).size());

    // 70 boxes: a child range of 35 is split further.
    BoxTree big(std::vector<WQBoundingBox>(70, WQBoundingBox(0, 0, 0, 1, 1, 1)), true);
    big.BuildTree();
    EXPECT_EQ(WQ_AB_INTERNAL, static_cast<const WQAABBTreeNodeInternal*>(big.GetRoot())->m_pLeft->m_cNodeType);
}

// Boxes on a grid of eighths: every centre, half extent and union is exact, so the tree must
// equal the step-by-step build bit for bit.
std::vector<WQBoundingBox> EighthBoxes(std::mt19937& rng, int n, int iPositions, int iMaxSize)
{
    std::uniform_int_distribution<int> pos(0, iPositions);
    std::uniform_int_distribution<int> size(0, iMaxSize);
    std::vector<WQBoundingBox> boxes;
    for (int i = 0; i < n; i++)
    {
        const WQVector lo(pos(rng) / 8.0, pos(rng) / 8.0, pos(rng) / 8.0);
        boxes.emplace_back(lo, lo + WQVector(size(rng) / 8.0, size(rng) / 8.0, size(rng) / 8.0));
    }
    return boxes;
}

// Runs check once for every vector width the processor has, from the widest down.
void ForEachVectorWidth(const std::function<void(const std::string&)>& check)
{
    for (int iBytes : {64, 32, 16})
    {
        if (WQAABBTree::LimitVectorBytes(iBytes) == iBytes)
            check(", " + std::to_string(iBytes) + "-byte vectors");
    }
    WQAABBTree::LimitVectorBytes(64);
}

TEST(WQAABBTree, BuildFollowsTheSplittingRules)
{
    struct Case
    {
        const char* name;
        int n, iPositions, iMaxSize;
        bool bGroups;
        int iLimit;
    };
    const Case cases[] = {
        {"two", 2, 64, 8, true, 33},
        {"three", 3, 64, 8, false, 33},
        {"scattered", 500, 128, 16, false, 33},
        {"scattered, larger than one copied range", 5000, 256, 16, false, 33},
        {"scattered in groups", 3000, 128, 16, true, 33},
        {"small groups", 700, 128, 16, true, 4},
        {"few positions: ties with the split", 900, 3, 2, true, 33},
        {"one position: middle splits", 150, 0, 0, true, 5},
        {"points", 400, 40, 0, false, 33},
    };
    std::mt19937 rng(3);
    for (const Case& c : cases)
    {
        const std::vector<WQBoundingBox> boxes = EighthBoxes(rng, c.n, c.iPositions, c.iMaxSize);
        ForEachVectorWidth([&](const std::string& width) {
            ExpectBuiltAsPlain<SlotBoxTree>(boxes, c.bGroups, c.iLimit, c.name + (", leaf objects" + width));
            ExpectBuiltAsPlain<RecordTree>(boxes, c.bGroups, c.iLimit, c.name + (", records" + width));
        });
    }
    // Blocks of cells numbered row by row, as meshes often are: every split meets runs of
    // leaves on either side, in rows and layers.
    const std::array<int, 3> blocks[] = {{13, 11, 9}, {24, 20, 10}};
    for (const std::array<int, 3>& piCells : blocks)
    {
        std::vector<WQBoundingBox> boxes;
        for (int k = 0; k < piCells[2]; k++)
            for (int j = 0; j < piCells[1]; j++)
                for (int i = 0; i < piCells[0]; i++)
                    boxes.emplace_back(WQVector(i, j, k) / 8.0, WQVector(i + 1, j + 1, k + 1) / 8.0);
        const std::string name = "block of " + std::to_string(boxes.size()) + " cells";
        for (bool bGroups : {false, true})
            ForEachVectorWidth([&](const std::string& width) {
                ExpectBuiltAsPlain<RecordTree>(boxes, bGroups, 33, name + (bGroups ? ", groups" : "") + width);
            });
    }
}

TEST(WQAABBTree, GroupsSortRepeatedItems)
{
    std::mt19937 rng(29);
    const std::vector<WQBoundingBox> boxes = RandomBoxes(rng, 1500);
    std::multiset<int> expected;
    for (int i = 0; i < static_cast<int>(boxes.size()); i++)
        expected.insert(i % 7);
    ForEachVectorWidth([&](const std::string& width) {
        RecordTree tree(boxes, true, 33, 7);
        tree.BuildTree();
        std::multiset<int> items;
        int iGroups = 0;
        std::function<void(const WQAABBTreeNode*)> collect = [&](const WQAABBTreeNode* pNode) {
            if (pNode->m_cNodeType == WQ_AB_INTERNAL)
            {
                collect(static_cast<const WQAABBTreeNodeInternal*>(pNode)->m_pLeft);
                collect(static_cast<const WQAABBTreeNodeInternal*>(pNode)->m_pRight);
            }
            else if (pNode->m_cNodeType == WQ_AB_LEAF)
            {
                items.insert(static_cast<const WQAABBTreeNodeLeaf*>(pNode)->m_iIndex);
            }
            else
            {
                const WQIntArray& a = static_cast<const WQAABBTreeNodeLeafGroup*>(pNode)->m_aiIndices;
                EXPECT_TRUE(std::is_sorted(a.GetPtr(), a.GetPtr() + a.GetNumItems())) << width;
                items.insert(a.GetPtr(), a.GetPtr() + a.GetNumItems());
                iGroups++;
            }
        };
        collect(tree.GetRoot());
        EXPECT_GT(iGroups, 20) << width;
        EXPECT_EQ(expected, items) << width;
    });
}

// Groups made by an override, each its own allocation, among the nodes the build makes.
class OwnGroupsTree : public BoxTree
{
public:
    explicit OwnGroupsTree(std::vector<WQBoundingBox> boxes) : BoxTree(std::move(boxes), true) {}
    WQAABBTreeNodeLeafGroup* CreateLeafGroup(int iStartIdx, int iEndIdx) override
    {
        WQAABBTreeNodeLeafGroup* pGroup = new WQAABBTreeNodeLeafGroup;
        ComputeLeavesBoundingBox(&pGroup->m_boundingBox, iStartIdx, iEndIdx);
        pGroup->m_aiIndices.Allocate(iEndIdx - iStartIdx + 1, -1, true);
        for (int i = iStartIdx; i <= iEndIdx; i++)
        {
            pGroup->m_aiIndices[i - iStartIdx] = m_ppLeaves[i]->m_iIndex;
            delete m_ppLeaves[i];
            m_ppLeaves[i] = nullptr;
        }
        pGroup->m_aiIndices.Sort(true);
        return pGroup;
    }
};

TEST(WQAABBTree, GroupsOfAnOverrideAreDeletedWithTheTree)
{
    std::mt19937 rng(31);
    const std::vector<WQBoundingBox> boxes = RandomBoxes(rng, 800);
    OwnGroupsTree tree(boxes);
    for (int iBuild = 0; iBuild < 2; iBuild++)
    {
        tree.BuildTree();
        for (int q = 0; q < 20; q++)
        {
            const WQVector point = boxes[static_cast<size_t>(q * 37)].GetCentre();
            WQAABBTreeNodeList nodes;
            ASSERT_TRUE(tree.FindLeaves(point, &nodes));
            EXPECT_EQ(1u, Items(nodes).count(q * 37));
        }
    }
    // Clear and the destructor delete these groups and release the build's own nodes.
}

// Records with the given centres on y, for driving one split directly.
class SplitTree : public WQAABBTree
{
public:
    void CreateLeaves() override {}
    // Splits the slots iStart .. iEnd at 0.5 along y; *pSlots gets the item of every slot.
    int Split(const std::vector<double>& centres, int iStart, int iEnd, std::vector<int>* pSlots)
    {
        const int n = static_cast<int>(centres.size());
        WQAABBTreeBuildItems* pItems = AllocateLeafItems(n);
        for (int i = 0; i < n; i++)
        {
            WQAABBTreeBox box;
            box.m_center.Set(-i, centres[i], 2 * i);
            box.m_halfExtent.Set(i, 3 * i, 0.25);
            pItems->Set(i, box, i);
        }
        const int iMid = PartitionLeaves(iStart, iEnd, 1, 0.5);
        pSlots->assign(pItems->piIndex, pItems->piIndex + n);
        // Every component moved with its item.
        for (int i = 0; i < n; i++)
        {
            const int iItem = (*pSlots)[i];
            EXPECT_TRUE(pItems->apdCenter[0][i] == -iItem && pItems->apdHalfExtent[1][i] == 3 * iItem &&
                        pItems->apdCenter[2][i] == 2 * iItem && pItems->apdHalfExtent[0][i] == iItem &&
                        pItems->apdHalfExtent[2][i] == 0.25)
                << "slot " << i;
        }
        return iMid;
    }
};

TEST(WQAABBTree, SplitMovesLeavesAsTheSwapLoopDoes)
{
    const double dNaN = std::nan("");
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> pick(0, 3);
    // Below the split (0.5) or not; a centre equal to it or NaN is not below.
    struct Pattern
    {
        const char* name;
        std::function<double(int)> centre;
    };
    const Pattern patterns[] = {
        {"all below", [](int) { return 0.0; }},
        {"none below", [](int) { return 1.0; }},
        {"alternating", [](int k) { return k % 2 ? 1.0 : 0.0; }},
        {"runs of 3 and 5", [](int k) { return k % 8 < 3 ? 0.0 : 1.0; }},
        {"rows of 50, halves", [](int k) { return k % 100 < 50 ? 0.0 : 1.0; }},
        {"first half below", [](int k) { return k < 400 ? 0.0 : 0.5; }},
        {"random with ties and NaN",
         [&](int) {
             const double adValues[4] = {0.0, 0.5, 1.0, dNaN};
             return adValues[pick(rng)];
         }},
    };
    for (const Pattern& pattern : patterns)
    {
        for (int n : {2, 3, 4, 5, 63, 64, 65, 129, 800})
        {
            std::vector<double> centres;
            for (int k = 0; k < n + 70; k++)
                centres.push_back(pattern.centre(k));
            // The whole array, and a range inside a larger one that starts inside a flag word.
            for (int iStart : {0, 67})
            {
                const int iEnd = iStart + n - 1;
                const std::vector<double> used(centres.begin(), centres.begin() + (iStart ? n + 70 : n));
                std::vector<int> expected(used.size());
                for (size_t i = 0; i < expected.size(); i++)
                    expected[i] = static_cast<int>(i);
                const int iExpectedMid =
                    PlainPartition(&expected, iStart, iEnd, [&](int iItem) { return used[iItem] < 0.5; });
                ForEachVectorWidth([&](const std::string& width) {
                    SplitTree tree;
                    std::vector<int> slots;
                    const int iMid = tree.Split(used, iStart, iEnd, &slots);
                    EXPECT_EQ(iExpectedMid, iMid) << pattern.name << ", " << n << " from " << iStart << width;
                    EXPECT_EQ(expected, slots) << pattern.name << ", " << n << " from " << iStart << width;
                });
            }
        }
    }
}

// A tree over given centres and half extents, signed zeros included.
class SignedBoxTree : public WQAABBTree
{
public:
    explicit SignedBoxTree(std::vector<WQAABBTreeBox> boxes) : m_boxes(std::move(boxes)) {}
    void CreateLeaves() override
    {
        WQAABBTreeBuildItems* pItems = AllocateLeafItems(static_cast<int>(m_boxes.size()));
        for (size_t i = 0; i < m_boxes.size(); i++)
            pItems->Set(static_cast<int>(i), m_boxes[i], static_cast<int>(i));
    }
    std::vector<WQAABBTreeBox> m_boxes;
};

TEST(WQAABBTree, SplitUnionsTheBackInTheOrderItWasTested)
{
    // Three leaves below the split along x and three beyond it. The swap loop tests the back
    // as items 3, 5 (leaving them in slots 5, 4) and item 4 untested in the front: the back's
    // union meets the z maximum of item 3 (-0, from -0 + -0) before the equal one of item 5
    // (+0), keeps -0, and its half extent shows it.
    auto box = [](double cx, double hx, double cz, double hz) {
        WQAABBTreeBox b;
        b.m_center.Set(cx, 0.0, cz);
        b.m_halfExtent.Set(hx, 1.0, hz);
        return b;
    };
    SignedBoxTree tree({box(0, 1, 0, 1), box(1, 1, 0, 1), box(2, 1, 0, 1), box(9, 0.5, -0.0, -0.0),
                        box(10, 0.5, 0.0, 0.0), box(11, 0.5, 0.0, 0.0)});
    tree.BuildTree();
    const WQAABBTreeNodeInternal* pRoot = static_cast<const WQAABBTreeNodeInternal*>(tree.GetRoot());
    ASSERT_EQ(WQ_AB_INTERNAL, pRoot->m_pRight->m_cNodeType);
    const WQAABBTreeBox& back = pRoot->m_pRight->m_boundingBox;
    EXPECT_EQ(10.0, back.m_center.x);
    EXPECT_EQ(0.0, back.m_halfExtent.z);
    EXPECT_TRUE(std::signbit(back.m_halfExtent.z));
    const WQAABBTreeNodeInternal* pBack = static_cast<const WQAABBTreeNodeInternal*>(pRoot->m_pRight);
    EXPECT_EQ(3, static_cast<const WQAABBTreeNodeLeaf*>(pBack->m_pLeft)->m_iIndex);
    EXPECT_EQ(5, static_cast<const WQAABBTreeNodeLeaf*>(pBack->m_pRight)->m_iIndex);
}

TEST(WQAABBTree, PointQueriesMatchBruteForce)
{
    std::mt19937 rng(7);
    const std::vector<WQBoundingBox> boxes = RandomBoxes(rng, 500);
    std::uniform_real_distribution<double> pos(-0.5, 11.0);
    for (bool bGroups : {false, true})
    {
        BoxTree tree(boxes, bGroups);
        tree.BuildTree();
        for (int q = 0; q < 1000; q++)
        {
            const WQVector p(pos(rng), pos(rng), pos(rng));
            std::set<int> expected;
            for (int i = 0; i < static_cast<int>(boxes.size()); i++)
                if (boxes[i].PointInBox(p))
                    expected.insert(i);
            WQAABBTreeNodeList nodes;
            const bool bFound = tree.FindLeaves(p, &nodes);
            std::set<int> found = Items(nodes);
            if (bGroups)
            {
                // Groups bring along items whose own box misses the point.
                std::set<int> filtered;
                for (int i : found)
                    if (boxes[i].PointInBox(p))
                        filtered.insert(i);
                found = filtered;
            }
            ASSERT_EQ(expected, found) << "query " << q;
            ASSERT_EQ(!nodes.GetSize() == 0, bFound);
        }
    }
}

TEST(WQAABBTree, PlacedTreesMatchBruteForce)
{
    std::mt19937 rng(11);
    BoxTree a(RandomBoxes(rng, 120));
    BoxTree b(RandomBoxes(rng, 90));
    a.BuildTree();
    b.BuildTree();
    WQMatrix4 placeA;
    placeA.SetIdentity();
    placeA.Rotate(1, 2, 3, 0.7);
    placeA.Translate(1, -2, 0.5);
    WQMatrix4 placeB;
    placeB.SetIdentity();
    placeB.Rotate(-2, 1, 0.5, 1.1);
    placeB.Translate(2, 0, -1);

    WQAABBTreeNodeList la, lb;
    const bool bAny = a.IntersectTree(b, placeA, placeB, &la, &lb);
    ASSERT_EQ(la.GetSize(), lb.GetSize());
    std::set<std::pair<int, int>> pairs;
    for (int i = 0; i < la.GetSize(); i++)
        pairs.insert({static_cast<const WQAABBTreeNodeLeaf*>(la[i])->m_iIndex,
                      static_cast<const WQAABBTreeNodeLeaf*>(lb[i])->m_iIndex});
    EXPECT_EQ(static_cast<size_t>(la.GetSize()), pairs.size());  // each pair once

    const WQMatrix4 b2a = placeA.GetInverse() * placeB;
    std::set<std::pair<int, int>> expected;
    for (size_t i = 0; i < a.m_boxes.size(); i++)
        for (size_t j = 0; j < b.m_boxes.size(); j++)
        {
            WQAABBTreeBox ba, bb;
            ba.SetFromBoundingBox(a.m_boxes[i]);
            bb.SetFromBoundingBox(b.m_boxes[j]);
            if (ba.OverlapsTransformed(bb, b2a))
                expected.insert({static_cast<int>(i), static_cast<int>(j)});
        }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected, pairs);
    EXPECT_TRUE(bAny);
    EXPECT_TRUE(a.IntersectTreeAny(b, placeA, placeB));
    EXPECT_GT(a.GetNumBoxBoxTests(), 0);

    WQAABBTreeNodeList all1, all2;
    EXPECT_TRUE(a.IntersectAllLeaves(b, placeA, placeB, &all1, &all2));  // disjoint pairs are no failure
    EXPECT_EQ(static_cast<int>(expected.size()), all1.GetSize());

    WQMatrix4 singular;
    singular.SetZero();
    EXPECT_FALSE(a.IntersectTree(b, singular, placeB, &la, &lb));
    EXPECT_FALSE(a.IntersectTreeAny(b, placeA, singular));
    WQMatrix4 away = placeB;
    away.Translate(100, 0, 0);
    EXPECT_FALSE(a.IntersectTreeAny(b, placeA, away));
}

namespace {

// Whether box a and box b placed by b2a share a point, by the separating-axis test over every
// axis that can part them (each box's three face normals and the nine edge cross products):
// exact for any invertible placement. A pair that shares no more than a sliver of the size of
// rounding counts as apart.
bool PlacedBoxesShareAPoint(const WQAABBTreeBox& a, const WQAABBTreeBox& b, const WQMatrix4& b2a)
{
    WQVector centre = b.m_center;
    centre.Transform(b2a);
    const WQVector t = centre - a.m_center;
    const WQVector r[3] = {WQVector(b2a.v[0], b2a.v[1], b2a.v[2]), WQVector(b2a.v[4], b2a.v[5], b2a.v[6]),
                           WQVector(b2a.v[8], b2a.v[9], b2a.v[10])};
    const WQVector e[3] = {WQVector(1, 0, 0), WQVector(0, 1, 0), WQVector(0, 0, 1)};
    std::vector<WQVector> axes(e, e + 3);
    for (int j = 0; j < 3; j++)
        axes.push_back(WQVector::Cross(r[(j + 1) % 3], r[(j + 2) % 3]));
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            axes.push_back(WQVector::Cross(e[i], r[j]));
    for (WQVector d : axes)
    {
        const double dLength = d.L2Norm();
        if (dLength < 1e-12 * (1.0 + r[0].L2Norm() + r[1].L2Norm() + r[2].L2Norm()))
            continue;  // parallel edges span no axis
        d /= dLength;
        double rA = 0.0, rB = 0.0;
        for (int k = 0; k < 3; k++)
        {
            rA += std::fabs(a.m_halfExtent[k] * d[k]);
            rB += std::fabs(b.m_halfExtent[k] * (r[k] * d));
        }
        if (std::fabs(t * d) > (rA + rB) * (1.0 - 1e-9))
            return false;
    }
    return true;
}

WQMatrix4 Placement(const std::function<void(WQMatrix4&)>& steps)
{
    WQMatrix4 m;
    m.SetIdentity();
    steps(m);
    return m;
}

struct NamedPlacement
{
    const char* name;
    WQMatrix4 matrix;
};

// Rigid, scaling, mirroring and shearing placements (a rotation followed by an uneven scale
// leaves the axes no longer at right angles).
std::vector<NamedPlacement> Placements()
{
    return {
        {"rigid", Placement([](WQMatrix4& m) { m.Rotate(1, 2, 3, 0.7); m.Translate(1, -2, 0.5); })},
        {"scale 2,1,1", Placement([](WQMatrix4& m) { m.Scale(2, 1, 1); })},
        {"metres to millimetres", Placement([](WQMatrix4& m) { m.Scale(1000, 1000, 1000); m.Translate(3, 0, -4); })},
        {"millimetres to metres", Placement([](WQMatrix4& m) { m.Scale(1e-3, 1e-3, 1e-3); })},
        {"uneven scale, then turned", Placement([](WQMatrix4& m) { m.Scale(0.01, 5, 1); m.Rotate(-2, 1, 0.5, 1.1); })},
        {"turned, then uneven scale", Placement([](WQMatrix4& m) {
             m.Rotate(1, 1, 0, 0.6);
             m.Scale(3, 0.2, 1);
             m.Translate(2, 0, 0);
         })},
        {"mirrored", Placement([](WQMatrix4& m) { m.Scale(-1, 2, 1); m.Rotate(0, 0, 1, 0.4); })},
    };
}

// A box of b's frame whose placed image lies near world point p, its size in the world about s.
WQAABBTreeBox BoxPlacedNear(const WQMatrix4& b2a, const WQVector& p, std::mt19937& rng, double s)
{
    std::uniform_real_distribution<double> unit(0.05, 1.0);
    WQVector centre = p;
    centre.Transform(b2a.GetInverse());
    WQAABBTreeBox box;
    box.m_center = centre;
    for (int j = 0; j < 3; j++)
    {
        const WQVector axis(b2a.v[4 * j], b2a.v[4 * j + 1], b2a.v[4 * j + 2]);
        box.m_halfExtent[j] = s * unit(rng) / axis.L2Norm();
    }
    return box;
}

}  // namespace

TEST(WQAABBTree, PlacedBoxTestNeverMissesAnOverlap)
{
    // A box over x 1.5 .. 3.5 and a unit box stretched to x -2 .. 2: they share x 1.5 .. 2.
    const WQAABBTreeBox over = TreeBox(1.5, -1, -1, 3.5, 1, 1);
    const WQAABBTreeBox unit = TreeBox(-1, -1, -1, 1, 1, 1);
    const WQMatrix4 stretch = Placement([](WQMatrix4& m) { m.Scale(2, 1, 1); });
    EXPECT_TRUE(over.OverlapsTransformed(unit, stretch));
    EXPECT_TRUE(unit.OverlapsTransformed(over, stretch.GetInverse()));
    const WQMatrix4 apart = Placement([](WQMatrix4& m) { m.Scale(2, 1, 1); m.Translate(-1.6, 0, 0); });
    EXPECT_FALSE(over.OverlapsTransformed(unit, apart));  // x -3.6 .. 0.4

    std::mt19937 rng(23);
    std::uniform_real_distribution<double> pos(0.0, 10.0);
    std::uniform_real_distribution<double> offset(-2.0, 2.0);
    for (const NamedPlacement& placement : Placements())
    {
        const WQMatrix4& b2a = placement.matrix;
        int iShared = 0, iApart = 0;
        for (int k = 0; k < 4000; k++)
        {
            const WQVector lo(pos(rng), pos(rng), pos(rng));
            const WQAABBTreeBox a = TreeBox(lo.x, lo.y, lo.z, lo.x + 0.1 + pos(rng) / 5, lo.y + 0.1 + pos(rng) / 5,
                                            lo.z + 0.1 + pos(rng) / 5);
            const WQVector near = a.m_center + WQVector(offset(rng), offset(rng), offset(rng));
            const WQAABBTreeBox b = BoxPlacedNear(b2a, near, rng, 1.5);
            const bool bShared = PlacedBoxesShareAPoint(a, b, b2a);
            (bShared ? iShared : iApart)++;
            if (!bShared)
                continue;
            ASSERT_TRUE(a.OverlapsTransformed(b, b2a)) << placement.name << " pair " << k;
            // Seen from b, the same pair through the inverse placement.
            ASSERT_TRUE(b.OverlapsTransformed(a, b2a.GetInverse())) << placement.name << " pair " << k;
        }
        EXPECT_GT(iShared, 200) << placement.name;
        EXPECT_GT(iApart, 200) << placement.name;
    }
}

TEST(WQAABBTree, PlacedTreesFindEveryOverlapUnderAnyPlacement)
{
    // The stretched unit box against the box over x 1.5 .. 3.5, from either tree; a model in
    // metres placed among one in millimetres, from either tree.
    struct Pair
    {
        const char* name;
        std::vector<WQBoundingBox> a, b;
        WQMatrix4 placeA, placeB;
    };
    const Pair pairs[] = {
        {"stretched unit box", {WQBoundingBox(1.5, -1, -1, 3.5, 1, 1)}, {WQBoundingBox(-1, -1, -1, 1, 1, 1)}, Identity(),
         Placement([](WQMatrix4& m) { m.Scale(2, 1, 1); })},
        {"metres among millimetres", {WQBoundingBox(0, 0, 0, 1, 0.5, 0.25), WQBoundingBox(2, 0, 0, 3, 0.5, 0.25)},
         {WQBoundingBox(900, 100, 100, 1100, 200, 200)}, Placement([](WQMatrix4& m) { m.Scale(1000, 1000, 1000); }),
         Identity()},
    };
    for (const Pair& pair : pairs)
    {
        BoxTree a(pair.a);
        BoxTree b(pair.b);
        a.BuildTree();
        b.BuildTree();
        WQAABBTreeNodeList la, lb;
        EXPECT_TRUE(a.IntersectTree(b, pair.placeA, pair.placeB, &la, &lb)) << pair.name;
        EXPECT_TRUE(b.IntersectTree(a, pair.placeB, pair.placeA, &lb, &la)) << pair.name;
        EXPECT_TRUE(a.IntersectTreeAny(b, pair.placeA, pair.placeB)) << pair.name;
        EXPECT_TRUE(b.IntersectTreeAny(a, pair.placeB, pair.placeA)) << pair.name;
    }

    // Random trees: every pair that shares a point is among those found, from either tree.
    std::mt19937 rng(31);
    for (const NamedPlacement& placement : Placements())
    {
        const WQMatrix4 placeA = Placement([](WQMatrix4& m) { m.Rotate(0, 1, 0, 0.3); });
        const WQMatrix4& placeB = placement.matrix;
        // b's boxes are made in the world near a's, then taken into b's frame.
        std::vector<WQBoundingBox> boxesA = RandomBoxes(rng, 80);
        std::vector<WQBoundingBox> boxesB;
        std::uniform_real_distribution<double> pos(0.0, 10.0);
        for (int k = 0; k < 60; k++)
        {
            WQVector p(pos(rng), pos(rng), pos(rng));
            p.Transform(placeA);
            const WQAABBTreeBox box = BoxPlacedNear(placeB, p, rng, 1.0);
            WQBoundingBox corners;
            box.GetBoundingBox(&corners);
            boxesB.push_back(corners);
        }
        BoxTree a(boxesA);
        BoxTree b(boxesB);
        a.BuildTree();
        b.BuildTree();

        const WQMatrix4 b2a = placeA.GetInverse() * placeB;
        std::set<std::pair<int, int>> shared;
        for (size_t i = 0; i < boxesA.size(); i++)
            for (size_t j = 0; j < boxesB.size(); j++)
            {
                WQAABBTreeBox ba, bb;
                ba.SetFromBoundingBox(boxesA[i]);
                bb.SetFromBoundingBox(boxesB[j]);
                if (PlacedBoxesShareAPoint(ba, bb, b2a))
                    shared.insert({static_cast<int>(i), static_cast<int>(j)});
            }
        ASSERT_FALSE(shared.empty()) << placement.name;

        const auto found = [](const WQAABBTreeNodeList& first, const WQAABBTreeNodeList& second, bool bSwap) {
            std::set<std::pair<int, int>> pairsFound;
            for (int i = 0; i < first.GetSize(); i++)
            {
                const int x = static_cast<const WQAABBTreeNodeLeaf*>(first[i])->m_iIndex;
                const int y = static_cast<const WQAABBTreeNodeLeaf*>(second[i])->m_iIndex;
                pairsFound.insert(bSwap ? std::make_pair(y, x) : std::make_pair(x, y));
            }
            return pairsFound;
        };
        WQAABBTreeNodeList la, lb;
        EXPECT_TRUE(a.IntersectTree(b, placeA, placeB, &la, &lb)) << placement.name;
        const std::set<std::pair<int, int>> fromA = found(la, lb, false);
        WQAABBTreeNodeList ra, rb;
        EXPECT_TRUE(b.IntersectTree(a, placeB, placeA, &rb, &ra)) << placement.name;
        const std::set<std::pair<int, int>> fromB = found(rb, ra, true);
        for (const auto& p : shared)
        {
            EXPECT_TRUE(fromA.count(p)) << placement.name << ": " << p.first << ", " << p.second << " missed from a";
            EXPECT_TRUE(fromB.count(p)) << placement.name << ": " << p.first << ", " << p.second << " missed from b";
        }
        EXPECT_TRUE(a.IntersectTreeAny(b, placeA, placeB)) << placement.name;
        EXPECT_TRUE(b.IntersectTreeAny(a, placeB, placeA)) << placement.name;
    }
}

TEST(WQAABBTree, PlacedTreesWithGroups)
{
    std::mt19937 rng(5);
    BoxTree a(RandomBoxes(rng, 100), true);
    BoxTree b(RandomBoxes(rng, 100), true);
    a.BuildTree();
    b.BuildTree();
    WQAABBTreeNodeList la, lb;
    ASSERT_TRUE(a.IntersectTree(b, Identity(), Identity(), &la, &lb));
    // Every overlapping item pair lies in one of the reported node pairs.
    std::set<std::pair<int, int>> covered;
    for (int i = 0; i < la.GetSize(); i++)
    {
        WQAABBTreeNodeList one, other;
        one.Add(la[i]);
        other.Add(lb[i]);
        for (int x : Items(one))
            for (int y : Items(other))
                covered.insert({x, y});
    }
    for (size_t i = 0; i < a.m_boxes.size(); i++)
        for (size_t j = 0; j < b.m_boxes.size(); j++)
        {
            if (a.m_boxes[i].Intersects(b.m_boxes[j]))
            {
                EXPECT_TRUE(covered.count({static_cast<int>(i), static_cast<int>(j)})) << i << " " << j;
            }
        }
    EXPECT_TRUE(a.IntersectTreeAny(b, Identity(), Identity()));
    WQAABBTreeNodeList all1, all2;
    EXPECT_TRUE(a.IntersectAllLeaves(b, Identity(), Identity(), &all1, &all2));
}

TEST(WQAABBTree, ElementTreeFindsEveryElement)
{
    FEMHexBlock block(10, 10, 10);
    WQDataFEMPart* pPart = new WQDataFEMPart;
    pPart->AddRef();
    pPart->SetNodes(block.pNodes);
    pPart->SetElements(&block.elements);

    WQAABBFEMPartElementsTree tree;
    tree.SetPart(pPart);
    tree.BuildTree();
    EXPECT_EQ(1000, tree.GetNumLeaves());
    for (int e = 0; e < 1000; e++)
    {
        WQVector centre;
        block.elements.ComputeElementCentroid(e, block.pNodes, &centre);
        int iFound = -1;
        ASSERT_TRUE(tree.FindElement(centre, &iFound)) << e;
        ASSERT_EQ(e, iFound);
    }
    int iIndex = 42;
    EXPECT_FALSE(tree.FindElement(WQVector(11, 5, 5), &iIndex));
    EXPECT_EQ(42, iIndex);
    EXPECT_TRUE(tree.FindElement(WQVector(0.5, 0.5, 0.5), nullptr));
    // A point on a shared face: the first element in query order that accepts it.
    EXPECT_TRUE(tree.FindElement(WQVector(1, 0.5, 0.5), &iIndex));
    EXPECT_TRUE(iIndex == 0 || iIndex == 1);

    const std::string stats = Text(tree.GetStatistics());
    EXPECT_EQ(0u, stats.find("Tree size: " + std::to_string(tree.GetTreeSizeInBytes()) + "\nNum leaves: 1000\n"));
    EXPECT_NE(std::string::npos, stats.find(" - Ideal: 10\nBounding box: 0 0 0 -> 10 10 10"));

    // The bare-connectivity form answers the same.
    WQAABBFEMElementsTree bare(&block.elements, block.pNodes);
    bare.BuildTree();
    int iBare = -1;
    EXPECT_TRUE(bare.FindElement(WQVector(9.5, 9.5, 9.5), &iBare));
    EXPECT_EQ(999, iBare);

    pPart->Release();
}

// Below a node that says so, the nodes of the next three levels that split further lie within
// the bytes that a query asks for at once, from the child it names.
TEST(WQAABBTree, NodesSayWhereTheLevelsBelowThemLie)
{
    FEMHexBlock block(24, 20, 12);
    WQAABBFEMElementsTree tree(&block.elements, block.pNodes);
    tree.BuildTree();
    int iBlocks = 0;
    int iUncovered = 0;
    // Internal nodes below the first block: every one is in a block or starts one.
    std::function<void(const WQAABBTreeNode*, const char*, bool)> walk = [&](const WQAABBTreeNode* pNode,
                                                                            const char* pBlock, bool bBelow) {
        if (pNode->m_cNodeType != WQ_AB_INTERNAL)
            return;
        const WQAABBTreeNodeInternal* pInternal = static_cast<const WQAABBTreeNodeInternal*>(pNode);
        const unsigned uiBits = pInternal->GetGroupChildren();
        const char* p = reinterpret_cast<const char*>(pNode);
        const bool bInBlock = pBlock && p >= pBlock &&
                              p + sizeof(WQAABBTreeNodeInternal) <= pBlock + WQAABBTreeNodeInternal::kBlockBytes;
        if (bBelow && !bInBlock && !(uiBits & 12))
            iUncovered++;
        if (!bInBlock)
            pBlock = nullptr;
        if (uiBits & 12)
        {
            iBlocks++;
            EXPECT_NE(12u, uiBits & 12);
            const WQAABBTreeNode* pStart = uiBits & 4 ? pInternal->m_pLeft : pInternal->m_pRight;
            EXPECT_EQ(WQ_AB_INTERNAL, pStart->m_cNodeType);
            // The levels below a node met inside a block are in it too, unless it starts its own.
            std::function<void(const WQAABBTreeNode*, int)> inside = [&](const WQAABBTreeNode* pChild, int iLevel) {
                if (pChild->m_cNodeType != WQ_AB_INTERNAL || iLevel > 3)
                    return;
                const char* q = reinterpret_cast<const char*>(pChild);
                const char* pStartBytes = reinterpret_cast<const char*>(pStart);
                EXPECT_TRUE(q >= pStartBytes && q + sizeof(WQAABBTreeNodeInternal) <=
                                                    pStartBytes + WQAABBTreeNodeInternal::kBlockBytes)
                    << "level " << iLevel;
                const WQAABBTreeNodeInternal* pChildInternal = static_cast<const WQAABBTreeNodeInternal*>(pChild);
                inside(pChildInternal->m_pLeft, iLevel + 1);
                inside(pChildInternal->m_pRight, iLevel + 1);
            };
            inside(pInternal->m_pLeft, 1);
            inside(pInternal->m_pRight, 1);
            pBlock = reinterpret_cast<const char*>(pStart);
            bBelow = true;
        }
        walk(pInternal->m_pLeft, pBlock, bBelow);
        walk(pInternal->m_pRight, pBlock, bBelow);
    };
    walk(tree.GetRoot(), nullptr, false);
    EXPECT_GT(iBlocks, 5);
    EXPECT_EQ(0, iUncovered);
}

TEST(WQAABBTree, ElementTreeEdgeCases)
{
    WQDataFEMPart* pPart = new WQDataFEMPart;
    pPart->AddRef();
    WQAABBFEMPartElementsTree tree;
    EXPECT_RVK_ASSERT(tree.BuildTree(), "m_pPart");
    tree.SetPart(pPart);
    tree.BuildTree();  // no elements: an empty tree
    EXPECT_EQ(nullptr, tree.GetRoot());
    EXPECT_FALSE(tree.FindElement(WQVector(0, 0, 0), nullptr));
    pPart->Release();

    // Shells are boxed but never contain a point.
    FEMHexBlock block(1, 1, 1);
    WQDataFEMElements shells;
    const int aiQuad[4] = {0, 1, 2, 3};
    shells.AddElement(WQFEM_SHELL, aiQuad, 4, -1, -1);
    WQAABBFEMElementsTree shellTree(&shells, block.pNodes);
    shellTree.BuildTree();
    EXPECT_EQ(1, shellTree.GetNumLeaves());
    EXPECT_FALSE(shellTree.FindElement(WQVector(0.5, 0.5, 0), nullptr));

    WQAABBFEMElementsTree missing(nullptr, block.pNodes);
    EXPECT_RVK_ASSERT(missing.BuildTree(), "m_pElements && m_pNodes");
}

// A block of n^3 cubes of side 1/n (an inexact size) whose interior nodes, with dJitter > 0, move
// by up to that fraction of a cube along each axis.
struct JitteredBlock
{
    JitteredBlock(int iCells, double dCell, double dJitter, unsigned uiSeed) : n(iCells), block(n, n, n, dCell)
    {
        std::mt19937 rng(uiSeed);
        std::uniform_real_distribution<double> move(-dJitter * dCell, dJitter * dCell);
        for (int k = 1; k < n; k++)
            for (int j = 1; j < n; j++)
                for (int i = 1; i < n && dJitter > 0; i++)
                {
                    const int iNode = i + (n + 1) * (j + (n + 1) * k);
                    block.pNodes->SetCoordinate(iNode, block.pNodes->Get(iNode) + WQVector(move(rng), move(rng), move(rng)));
                }
        block.pNodes->UpdateBoundingBox();
        part.SetNodes(block.pNodes);
        part.SetElements(block.pElements);
    }
    WQVector Node(int e, int c) const { return block.pNodes->Get(block.elements.GetElementNodes(e)[c]); }
    // The elements next to element e (e among them).
    std::vector<int> Around(int e) const
    {
        const int i = e % n, j = (e / n) % n, k = e / (n * n);
        std::vector<int> elements;
        for (int dk = -1; dk <= 1; dk++)
            for (int dj = -1; dj <= 1; dj++)
                for (int di = -1; di <= 1; di++)
                    if (i + di >= 0 && i + di < n && j + dj >= 0 && j + dj < n && k + dk >= 0 && k + dk < n)
                        elements.push_back(i + di + n * (j + dj + n * (k + dk)));
        return elements;
    }
    // Corners, edge middles, face centres and random points on the faces of element e.
    std::vector<WQVector> PointsOn(int e, std::mt19937& rng) const
    {
        static const int aaiEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                            {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        static const int aaiFaces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                           {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        std::uniform_real_distribution<double> t(0.0, 1.0);
        std::vector<WQVector> points;
        for (int c = 0; c < 8; c++)
            points.push_back(Node(e, c));
        for (const auto& edge : aaiEdges)
            points.push_back((Node(e, edge[0]) + Node(e, edge[1])) * 0.5);
        for (const auto& face : aaiFaces)
        {
            const WQVector a = Node(e, face[0]), b = Node(e, face[1]), c = Node(e, face[2]), d = Node(e, face[3]);
            points.push_back((a + b + c + d) * 0.25);
            const double u = t(rng), v = t(rng);
            points.push_back((a * (1 - u) + b * u) * (1 - v) + (d * (1 - u) + c * u) * v);
        }
        return points;
    }

    int n;
    FEMHexBlock block;
    WQDataFEMPart part;
};

TEST(WQAABBTree, ElementTreesFindPointsOnFacesEdgesAndCorners)
{
    // The face shared by elements 7812 and 7813 of the regular block: the leaf groups' boxes
    // on either side once stopped an ulp short of it.
    {
        JitteredBlock regular(20, 0.05, 0.0, 1);
        const WQVector onFace(0.65, 0.51740662784174307, 0.9726822567558393);
        int iSurface = -1;
        ASSERT_TRUE(regular.block.elements.IsPointInElement(7812, onFace, regular.block.pNodes, &iSurface));
        ASSERT_TRUE(regular.block.elements.IsPointInElement(7813, onFace, regular.block.pNodes, &iSurface));
        WQAABBFEMElementsTree bare(regular.block.pElements, regular.block.pNodes);
        bare.BuildTree();
        WQAABBFEMPartElementsTree tree;
        tree.SetPart(&regular.part);
        tree.BuildTree();
        int iBare = -1, iPart = -1;
        EXPECT_TRUE(bare.FindElement(onFace, &iBare));
        EXPECT_TRUE(tree.FindElement(onFace, &iPart));
        EXPECT_TRUE(iBare == 7812 || iBare == 7813) << iBare;
        EXPECT_EQ(iBare, iPart);
    }

    struct Case
    {
        const char* name;
        int n;
        double dCell, dJitter;
        int iEvery;  // every so many elements are probed
    };
    const Case cases[] = {{"regular", 20, 0.05, 0.0, 37}, {"jittered", 14, 1.0 / 14, 0.2, 13}};
    for (const Case& c : cases)
    {
        JitteredBlock mesh(c.n, c.dCell, c.dJitter, 17);
        const WQDataFEMElements& elements = mesh.block.elements;
        const int iNumElements = elements.GetNumElements();
        std::vector<WQBoundingBox> boxes(static_cast<size_t>(iNumElements));
        for (int e = 0; e < iNumElements; e++)
        {
            boxes[e].Reset();
            elements.ComputeElementBoundingBox(e, mesh.block.pNodes, &boxes[e]);
        }
        ForEachVectorWidth([&](const std::string& width) {
            SCOPED_TRACE(c.name + width);
            WQAABBFEMElementsTree bare(mesh.block.pElements, mesh.block.pNodes);
            bare.BuildTree();
            WQAABBFEMPartElementsTree tree;
            tree.SetPart(&mesh.part);
            tree.BuildTree();
            std::mt19937 rng(23);
            int iPoints = 0, iHeld = 0;
            for (int e = 0; e < iNumElements; e += c.iEvery)
            {
                const std::vector<int> around = mesh.Around(e);
                for (const WQVector& p : mesh.PointsOn(e, rng))
                {
                    iPoints++;
                    const std::string where = "element " + std::to_string(e) + " point " + std::to_string(iPoints);
                    // Every element whose box holds the point is listed, in a leaf or a group.
                    WQAABBTreeNodeList nodes;
                    bare.FindLeaves(p, &nodes);
                    const std::set<int> listed = Items(nodes);
                    bool bHeld = false;
                    for (int a : around)
                    {
                        if (boxes[a].PointInBox(p))
                        {
                            ASSERT_EQ(1u, listed.count(a)) << where << ": box of " << a;
                        }
                        int iSurface = -1;
                        bHeld |= elements.IsPointInElement(a, p, mesh.block.pNodes, &iSurface);
                    }
                    // Found when some element holds it, and then by an element that holds it.
                    int iBare = -1, iPart = -1;
                    const bool bBare = bare.FindElement(p, &iBare);
                    ASSERT_EQ(bHeld, bBare) << where;
                    ASSERT_EQ(bHeld, tree.FindElement(p, &iPart)) << where;
                    ASSERT_EQ(iBare, iPart) << where;
                    if (bBare)
                    {
                        int iSurface = -1;
                        ASSERT_TRUE(elements.IsPointInElement(iBare, p, mesh.block.pNodes, &iSurface)) << where;
                    }
                    iHeld += bHeld;
                }
            }
            EXPECT_GT(iHeld, iPoints * 9 / 10);
        });
    }
}

// Calls f(group) for every group in the tree under pNode.
void ForEachGroup(const WQAABBTreeNode* pNode, const std::function<void(const WQAABBTreeNodeLeafGroup&)>& f)
{
    if (pNode->m_cNodeType == WQ_AB_INTERNAL)
    {
        const WQAABBTreeNodeInternal* pInternal = static_cast<const WQAABBTreeNodeInternal*>(pNode);
        ForEachGroup(pInternal->m_pLeft, f);
        ForEachGroup(pInternal->m_pRight, f);
    }
    else if (pNode->m_cNodeType == WQ_AB_LEAFGROUP)
        f(*static_cast<const WQAABBTreeNodeLeafGroup*>(pNode));
}

// Whether the group's kept box of item k may hold the point.
bool ItemMayHold(const WQAABBTreeNodeLeafGroup& group, int k, const WQVector& point)
{
    return (group.ItemsMayHold(group.GetGridPoint(point), k & ~7) >> (k & 7)) & 1u;
}

// The corners and the centre of a box.
std::vector<WQVector> BoxPoints(const WQBoundingBox& box)
{
    std::vector<WQVector> points;
    for (int c = 0; c < 8; c++)
        points.emplace_back((c & 1 ? box.GetMax() : box.GetMin()).x, (c & 2 ? box.GetMax() : box.GetMin()).y,
                            (c & 4 ? box.GetMax() : box.GetMin()).z);
    points.push_back((box.GetMin() + box.GetMax()) * 0.5);
    return points;
}

// Every group keeps its items' boxes, which hold every corner of the item's box; empty lanes
// hold nothing. With bTight, each bound also lies within about one grid step of the box (the
// leaf box it was rounded from lies a few units of the last place outside).
void ExpectItemBoxesEnclose(const WQAABBTree& tree, const std::vector<WQBoundingBox>& boxes, bool bTight,
                            int* piGroups)
{
    ForEachGroup(tree.GetRoot(), [&](const WQAABBTreeNodeLeafGroup& group) {
        ASSERT_NE(nullptr, group.m_puiItemBoxes);
        ASSERT_NE(nullptr, group.m_pdItemGrid);
        (*piGroups)++;
        const int iNumItems = group.m_aiIndices.GetNumItems();
        for (int k = iNumItems; k < group.GetItemBoxStride(); k++)
            for (int a = 0; a < 3; a++)
                ASSERT_TRUE(group.GetItemBound(a, k) == 65535 && group.GetItemBound(3 + a, k) == 0) << "lane " << k;
        for (int k = 0; k < iNumItems; k++)
        {
            const WQBoundingBox& box = boxes[static_cast<size_t>(group.m_aiIndices[k])];
            for (const WQVector& p : BoxPoints(box))
                ASSERT_TRUE(ItemMayHold(group, k, p)) << "item " << k << " at " << p.x << " " << p.y << " " << p.z;
            if (!bTight)
                continue;
            for (int a = 0; a < 3; a++)
            {
                const double dScale = group.m_pdItemGrid[3 + a];
                ASSERT_GT(dScale, 0.0);
                const double tMin = (box.GetMin()[a] - group.m_pdItemGrid[a]) * dScale;
                const double tMax = (box.GetMax()[a] - group.m_pdItemGrid[a]) * dScale;
                EXPECT_LE(group.GetItemBound(a, k), tMin);
                EXPECT_GE(group.GetItemBound(a, k), tMin - 1.001);
                EXPECT_GE(group.GetItemBound(3 + a, k), tMax);
                EXPECT_LE(group.GetItemBound(3 + a, k), tMax + 1.001);
            }
        }
    });
}

// A record tree whose groups keep their items' boxes.
class KeptBoxTree : public RecordTree
{
public:
    explicit KeptBoxTree(std::vector<WQBoundingBox> boxes) : RecordTree(std::move(boxes), true, 33)
    {
        m_bKeepItemBoxes = true;
    }
};

TEST(WQAABBTree, GroupsKeepTheirItemsBoxesRoundedOutward)
{
    // Coordinates that floats cannot hold, on both sides of zero.
    JitteredBlock mesh(9, 1.0 / 3.0, 0.3, 5);
    mesh.block.pNodes->Translate(WQVector(-1.3, -0.2, -2.9));
    const int iNumElements = mesh.block.elements.GetNumElements();
    std::vector<WQBoundingBox> boxes(static_cast<size_t>(iNumElements));
    for (int e = 0; e < iNumElements; e++)
    {
        boxes[e].Reset();
        mesh.block.elements.ComputeElementBoundingBox(e, mesh.block.pNodes, &boxes[e]);
    }
    ForEachVectorWidth([&](const std::string& width) {
        SCOPED_TRACE(width);
        WQAABBFEMElementsTree tree(mesh.block.pElements, mesh.block.pNodes);
        tree.BuildTree();
        int iGroups = 0;
        ExpectItemBoxesEnclose(tree, boxes, true, &iGroups);
        EXPECT_GT(iGroups, 20);
    });
    // A tree that keeps no boxes visits every item of its groups.
    BoxTree plain(std::vector<WQBoundingBox>(5, WQBoundingBox(0, 0, 0, 1, 1, 1)), true);
    plain.BuildTree();
    const WQAABBTreeNodeInternal* pRoot = static_cast<const WQAABBTreeNodeInternal*>(plain.GetRoot());
    const WQAABBTreeNodeLeafGroup* pGroup = static_cast<const WQAABBTreeNodeLeafGroup*>(pRoot->m_pRight);
    ASSERT_EQ(WQ_AB_LEAFGROUP, pGroup->m_cNodeType);
    EXPECT_EQ(nullptr, pGroup->m_puiItemBoxes);
    EXPECT_EQ(3u, pGroup->ItemsMayHold(pGroup->GetGridPoint(WQVector(9, 9, 9)), 0));
}

TEST(WQAABBTree, KeptItemBoxesHoldTheirCornersOnAnyGrid)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Boxes of n random sizes about random centres, scaled; an axis of scale 0 is flat.
    auto randomBoxes = [&](int n, const WQVector& scale, const WQVector& offset) {
        std::vector<WQBoundingBox> boxes;
        for (int i = 0; i < n; i++)
        {
            WQVector lo, hi;
            for (int a = 0; a < 3; a++)
            {
                const double c = unit(rng), h = 0.1 * unit(rng);
                lo[a] = offset[a] + scale[a] * (c - h);
                hi[a] = offset[a] + scale[a] * (c + h);
            }
            boxes.emplace_back(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
        }
        return boxes;
    };
    const struct
    {
        const char* pszName;
        WQVector scale;
        WQVector offset;
    } cases[] = {
        {"unit", WQVector(1, 1, 1), WQVector(0, 0, 0)},
        {"flat in z", WQVector(1, 1, 0), WQVector(0, 0, 2)},
        {"far from the origin", WQVector(1e-3, 1e-3, 1e-3), WQVector(1e9, -1e9, 3e9)},
        {"extent beyond the largest double", WQVector(1.7e308, 1, 1), WQVector(-0.85e308, 0, 0)},
        {"subnormal extents", WQVector(1e-310, 1e-310, 1), WQVector(0, 0, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        std::vector<WQBoundingBox> boxes = randomBoxes(300, c.scale, c.offset);
        // A box whose x bounds are not numbers takes the widest kept box, which holds what the
        // box checked in its place holds.
        std::vector<WQBoundingBox> built = boxes;
        built[17] = WQBoundingBox(std::nan(""), 0.5, 0.5, std::nan(""), 0.5, 0.5);
        boxes[17] = WQBoundingBox(0, 0.5, 0.5, 1, 0.5, 0.5);
        // Every width keeps the same steps.
        std::vector<unsigned short> firstSteps;
        ForEachVectorWidth([&](const std::string& width) {
            SCOPED_TRACE(width);
            KeptBoxTree tree(built);
            ASSERT_TRUE(tree.BuildTree());
            int iGroups = 0;
            ExpectItemBoxesEnclose(tree, boxes, false, &iGroups);
            EXPECT_GT(iGroups, 5);
            std::vector<unsigned short> steps;
            ForEachGroup(tree.GetRoot(), [&](const WQAABBTreeNodeLeafGroup& group) {
                steps.insert(steps.end(), group.m_puiItemBoxes, group.m_puiItemBoxes + 6 * group.GetItemBoxStride());
            });
            if (firstSteps.empty())
                firstSteps = steps;
            EXPECT_TRUE(steps == firstSteps);
        });
    }
}

// A point with a NaN coordinate lies in no box: no leaf or group, no item of a group, no element,
// whatever the vector width of the build. The same point with 0.5 in place of each NaN is found.
TEST(WQAABBTree, APointWithANaNCoordinateLiesInNoBox)
{
    const double dNaN = std::nan("");
    const WQVector aPoints[] = {WQVector(dNaN, 0.5, 0.5), WQVector(0.5, dNaN, 0.5), WQVector(0.5, 0.5, dNaN),
                                WQVector(dNaN, dNaN, dNaN)};
    const WQVector number(0.5, 0.5, 0.5);
    // Every group's items that may hold the point.
    auto groupItems = [](const WQAABBTree& tree, const WQVector& p) {
        int iItems = 0;
        ForEachGroup(tree.GetRoot(), [&](const WQAABBTreeNodeLeafGroup& group) {
            const WQAABBTreeGridPoint grid = group.GetGridPoint(p);
            for (int iFirst = 0; iFirst < group.m_aiIndices.GetNumItems(); iFirst += 8)
                iItems += __builtin_popcount(group.ItemsMayHold(grid, iFirst));
        });
        return iItems;
    };

    JitteredBlock mesh(8, 1.0 / 8, 0.0, 1);
    ForEachVectorWidth([&](const std::string& width) {
        WQAABBFEMElementsTree bare(mesh.block.pElements, mesh.block.pNodes);
        ASSERT_TRUE(bare.BuildTree());
        WQAABBFEMPartElementsTree tree;
        tree.SetPart(&mesh.part);
        ASSERT_TRUE(tree.BuildTree());
        WQAABBTreeNodeList control;
        ASSERT_TRUE(bare.FindLeaves(number, &control)) << width;
        ASSERT_GT(groupItems(bare, number), 0) << width;
        ASSERT_TRUE(bare.FindElement(number, nullptr)) << width;
        for (const WQVector& p : aPoints)
        {
            const std::string where =
                std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + width;
            for (const WQAABBFEMTreeBase* pTree : {static_cast<const WQAABBFEMTreeBase*>(&bare),
                                                   static_cast<const WQAABBFEMTreeBase*>(&tree)})
            {
                WQAABBTreeNodeList nodes;
                EXPECT_FALSE(pTree->FindLeaves(p, &nodes)) << where;
                EXPECT_EQ(0, nodes.GetSize()) << where;
                EXPECT_FALSE(pTree->GetRoot()->m_boundingBox.PointInBox(p)) << where;
                EXPECT_EQ(0, groupItems(*pTree, p)) << where;
            }
            int iBare = -7, iPart = -7;
            EXPECT_FALSE(bare.FindElement(p, &iBare)) << where;
            EXPECT_FALSE(tree.FindElement(p, &iPart)) << where;
            EXPECT_EQ(-7, iBare);
            EXPECT_EQ(-7, iPart);
        }
    });

    // A box whose x bounds are NaN still holds a number, as a leaf and as a group's item, but no
    // point with a NaN coordinate.
    std::vector<WQBoundingBox> boxes(40, WQBoundingBox(0, 0, 0, 1, 1, 1));
    boxes[3] = WQBoundingBox(dNaN, 0, 0, dNaN, 1, 1);
    BoxTree leaves(boxes);
    ASSERT_TRUE(leaves.BuildTree());
    KeptBoxTree groups(boxes);
    ASSERT_TRUE(groups.BuildTree());
    WQAABBTreeNodeList found;
    ASSERT_TRUE(leaves.FindLeaves(number, &found));
    EXPECT_EQ(1u, Items(found).count(3));
    EXPECT_EQ(40, groupItems(groups, number));
    for (const WQVector& p : aPoints)
    {
        WQAABBTreeNodeList nodes;
        EXPECT_FALSE(leaves.FindLeaves(p, &nodes));
        EXPECT_FALSE(groups.FindLeaves(p, &nodes));
        EXPECT_EQ(0, groupItems(groups, p));
        EXPECT_FALSE(WQBoundingBox(0, 0, 0, 1, 1, 1).PointInBox(p));
    }
}

// The element records a tree's leaves are built from, open to a test.
struct ElementRecords : WQAABBFEMElementsTree
{
    using WQAABBFEMTreeBase::ComputeElementRecords;
};

// Room for the records of n elements, every slot marked unwritten.
struct RecordArrays
{
    explicit RecordArrays(int n) : adValues(6 * static_cast<size_t>(n), 7.0), aiIndex(static_cast<size_t>(n), -1)
    {
        for (int a = 0; a < 3; a++)
        {
            items.apdCenter[a] = &adValues[a * static_cast<size_t>(n)];
            items.apdHalfExtent[a] = &adValues[(3 + a) * static_cast<size_t>(n)];
        }
        items.piIndex = aiIndex.data();
    }
    std::vector<double> adValues;
    std::vector<int> aiIndex;
    WQAABBTreeBuildItems items;
};

uint64_t Bits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof(u));
    return u;
}

TEST(WQAABBTree, ElementRecordsMatchTheElementBoxes)
{
    // Nodes 0 .. 99 take zeros of either sign, NaN and one, so that which node moves a bound
    // first shows in the sign of a zero; the others also take values beyond the empty box and
    // infinities.
    FEMHexBlock block(9, 9, 2);
    const int iNumNodes = block.pNodes->GetNumNodes();
    std::mt19937 rng(29);
    const double adZeros[] = {0.0, -0.0, std::nan(""), 1.0};
    const double adWide[] = {0.0, -0.0, std::nan(""), 1.5, -2.25, 1e31, -1e31, HUGE_VAL, -HUGE_VAL,
                             static_cast<double>(1e30f), -static_cast<double>(1e30f)};
    std::uniform_int_distribution<int> zero(0, 3), wide(0, 10);
    for (int i = 0; i < iNumNodes; i++)
    {
        auto value = [&]() { return i < 100 ? adZeros[zero(rng)] : adWide[wide(rng)]; };
        const double x = value(), y = value(), z = value();
        block.pNodes->SetCoordinate(i, WQVector(x, y, z));
    }
    // After the block's hexahedra, 8-node elements on random nodes (on the first 100 alone in
    // every other one), all but the last node of the set, which the one element at 600 holds;
    // a shell at 300 breaks the run of 8-node elements.
    std::uniform_int_distribution<int> anyNode(0, iNumNodes - 2), zeroNode(0, 99);
    for (int e = block.elements.GetNumElements(); e < 1101; e++)
    {
        int aiNodes[8];
        for (int c = 0; c < 8; c++)
            aiNodes[c] = e % 2 ? zeroNode(rng) : anyNode(rng);
        if (e == 600)
            aiNodes[5] = iNumNodes - 1;
        block.elements.AddElement(e == 300 ? WQFEM_SHELL : WQFEM_HEXAHEDRONS, aiNodes, e == 300 ? 4 : 8, -1, -1);
    }
    const int n = block.elements.GetNumElements();

    const int iMaxBytes = WQAABBTree::LimitVectorBytes(64);
    for (int iBytes : {32, 16})
    {
        if (iBytes > iMaxBytes)
            continue;
        // The whole set, and a range that starts off a vector boundary and ends in another
        // remainder.
        for (const std::pair<int, int>& range : {std::make_pair(0, n), std::make_pair(3, n - 6)})
        {
            RecordArrays records(n);
            ElementRecords::ComputeElementRecords(&block.elements, block.pNodes, range.first, range.second, iBytes,
                                                  &records.items);
            for (int e = 0; e < n; e++)
            {
                const std::string where = "element " + std::to_string(e) + ", " + std::to_string(iBytes) + " bytes";
                if (e < range.first || e >= range.first + range.second)
                {
                    ASSERT_EQ(-1, records.aiIndex[e]) << where;
                    continue;
                }
                WQBoundingBox box;
                box.Reset();
                block.elements.ComputeElementBoundingBox(e, block.pNodes, &box);
                WQAABBTreeBox expected;
                expected.SetFromBoundingBox(box);
                ASSERT_EQ(e, records.aiIndex[e]) << where;
                for (int a = 0; a < 3; a++)
                {
                    ASSERT_EQ(Bits(expected.m_center[a]), Bits(records.items.apdCenter[a][e])) << where;
                    ASSERT_EQ(Bits(expected.m_halfExtent[a]), Bits(records.items.apdHalfExtent[a][e])) << where;
                }
            }
        }
    }

    // The shell at 300 puts every later element off 8 times its index.
    for (int iBytes : {32, 16})
    {
        RecordArrays records(n);
        if (iBytes <= iMaxBytes)
        {
            EXPECT_FALSE(ElementRecords::ComputeElementRecords(&block.elements, block.pNodes, 0, n, iBytes,
                                                               &records.items));
        }
    }

    // Missing nodes, and a node index outside the node set or negative, are caught at every
    // width.
    for (int iBytes : {32, 16})
    {
        RecordArrays records(n);
        if (iBytes <= iMaxBytes)
        {
            EXPECT_RVK_ASSERT(
                ElementRecords::ComputeElementRecords(&block.elements, nullptr, 0, n, iBytes, &records.items),
                "pNodes && pMin && pMax");
        }
    }
    for (bool bNegative : {false, true})
    {
        FEMHexBlock bad(4, 1, 1);
        int aiNodes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        aiNodes[6] = bNegative ? -1 : bad.pNodes->GetNumNodes();
        bad.elements.AddElement(WQFEM_HEXAHEDRONS, aiNodes, 8, -1, -1);
        RecordArrays records(bad.elements.GetNumElements());
        for (int iBytes : {32, 16})
        {
            if (iBytes <= iMaxBytes)
            {
                EXPECT_RVK_ASSERT(ElementRecords::ComputeElementRecords(&bad.elements, bad.pNodes, 0, 5, iBytes,
                                                                        &records.items),
                                  "uiNode < uiNumNodes");
            }
        }
    }
}

// Queries read an element's nodes at 8 times its index only when the build found every element
// so; the last element of a block holds the last node, which the vector kernel leaves out.
TEST(WQAABBTree, ElementRecordsTellWhetherEveryElementHasEightNodesAtEightTimesItsIndex)
{
    const int iMaxBytes = WQAABBTree::LimitVectorBytes(64);
    FEMHexBlock block(5, 4, 3);
    const int n = block.elements.GetNumElements();
    FEMHexBlock shellFirst(0, 0, 0);
    for (int i = 0; i < 9; i++)
        shellFirst.pNodes->AddNode(WQVector(i, i % 2, i % 3), -1, -1);
    const int aiShell[4] = {0, 1, 2, 3};
    shellFirst.elements.AddElement(WQFEM_SHELL, aiShell, 4, -1, -1);
    const int aiHexahedron[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    shellFirst.elements.AddElement(WQFEM_HEXAHEDRONS, aiHexahedron, 8, -1, -1);
    FEMHexBlock shellLast(2, 2, 2);
    shellLast.elements.AddElement(WQFEM_SHELL, aiShell, 4, -1, -1);
    struct Case
    {
        FEMHexBlock* pBlock;
        int iFirst;
        int iCount;
        bool bSteps;
    };
    const Case aCases[] = {{&block, 0, n, true},         {&block, 7, n - 9, true},
                           {&shellFirst, 0, 2, false},   {&shellFirst, 1, 1, false},
                           {&shellLast, 0, 9, false},    {&shellLast, 0, 8, true}};
    for (int iBytes : {32, 16})
    {
        if (iBytes > iMaxBytes)
            continue;
        for (const Case& c : aCases)
        {
            RecordArrays records(c.pBlock->elements.GetNumElements());
            EXPECT_EQ(c.bSteps, ElementRecords::ComputeElementRecords(&c.pBlock->elements, c.pBlock->pNodes, c.iFirst,
                                                                      c.iCount, iBytes, &records.items))
                << iBytes << " bytes, elements " << c.iFirst << " .. " << c.iFirst + c.iCount - 1;
        }
    }
}

}  // namespace
