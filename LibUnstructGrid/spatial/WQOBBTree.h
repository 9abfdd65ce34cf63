#pragma once

// Axis-aligned bounding-box tree over the items a derived class supplies (one leaf per item).
// Built top down, splitting each range at the centre of its box along its longest axis;
// ranges of fewer than the leaf-group limit may be folded into leaf groups, which keep the
// item indices and drop the leaves. Answers point queries (which leaves or groups contain a
// point) and placed-tree queries (which leaves of two trees, each placed by a matrix,
// overlap).
//
// Leaves and groups are the tree's terminal nodes. A point query returns groups as they are:
// the caller tests their items. The placed-tree queries treat a group as a terminal node as
// well, reporting it (paired by box overlap) in place of its items.

#include <cstddef>
#include <new>

#include "WQOArray.h"
#include "WQOLinAlgebra.h"
#include "WQOString.h"
#include "WQOTemplateArray.h"

class WQBoundingBox;
class WQVectorArray;

// Centre and half extents; empty when the x half extent is negative. A box made from corners
// is rounded outward: its min and max as the tree reads them (centre minus and plus half
// extent) enclose those corners, so a point on a corner's face is never missed.
class WQAABBTreeBox
{
public:
    WQAABBTreeBox() { Reset(); }

    void SetFromBoundingBox(const WQBoundingBox& box);
    void SetFromCorners(const WQVector& vMin, const WQVector& vMax)
    {
        m_halfExtent = (vMax - vMin) / 2.0;
        m_center = vMin + m_halfExtent;
        for (int a = 0; a < 3; a++)
        {
            if (MissesCorners(vMin[a], vMax[a], m_center[a], m_halfExtent[a]))
                m_halfExtent[a] = EnclosingHalfExtent(vMin[a], vMax[a], m_center[a], m_halfExtent[a]);
        }
    }
    // Whether the bounds of centre c and half extent h, rounded, miss a corner (false for NaN).
    static bool MissesCorners(double dMin, double dMax, double c, double h) { return c - h > dMin || c + h < dMax; }
    // The least half extent not below h whose bounds about c enclose dMin and dMax; an empty or
    // inverted box (h negative) keeps h.
    static double EnclosingHalfExtent(double dMin, double dMax, double c, double h);
    void GetBoundingBox(WQBoundingBox* pBox) const;
    // Touching boxes overlap.
    bool Overlaps(const WQAABBTreeBox& other) const;
    // b2a carries b's coordinates into this box's frame, scaling or shearing ones included.
    // Tests six axes only (this box's three and b's three), so it may report overlap for
    // disjoint boxes, never the reverse.
    bool OverlapsTransformed(const WQAABBTreeBox& b, const WQMatrix4& b2a) const;
    void Add(const WQAABBTreeBox& other);
    void Reset();
    bool IsEmpty() const { return m_halfExtent.x < 0.0; }
    double GetMaxExtent() const { return m_halfExtent.GetMaxComponent(); }
    // x wins a tie with y when both exceed z; z wins every other tie.
    int GetLongestAxis() const;
    // Bounds included. A point with a NaN coordinate lies in no box; a NaN bound (from an
    // infinite corner) keeps no number out.
    bool PointInBox(const WQVector& point) const
    {
        for (int i = 0; i < 3; i++)
            if (point[i] != point[i] || point[i] < GetMin(i) || point[i] > GetMax(i))
                return false;
        return true;
    }
    double GetMin(int iAxis) const { return m_center[iAxis] - m_halfExtent[iAxis]; }
    double GetMax(int iAxis) const { return m_center[iAxis] + m_halfExtent[iAxis]; }

    WQVector m_center;
    WQVector m_halfExtent;
};

enum
{
    WQ_AB_UNDEFINED = 0,
    WQ_AB_LEAF = 1,
    WQ_AB_INTERNAL = 2,
    WQ_AB_LEAFGROUP = 3,
};

class WQAABBTreeNode
{
public:
    WQAABBTreeNode() : m_cNodeType(WQ_AB_UNDEFINED), m_ubGroupChildren(0) {}
    virtual ~WQAABBTreeNode() {}

    bool IsTerminal() const { return m_cNodeType == WQ_AB_LEAF || m_cNodeType == WQ_AB_LEAFGROUP; }

    short m_cNodeType;
    // See WQAABBTreeNodeInternal::GetGroupChildren; kept here, where it takes no room.
    unsigned char m_ubGroupChildren;
    WQAABBTreeBox m_boundingBox;
};

class WQAABBTreeNodeInternal : public WQAABBTreeNode
{
public:
    WQAABBTreeNodeInternal() : m_pLeft(nullptr), m_pRight(nullptr) { m_cNodeType = WQ_AB_INTERNAL; }
    // Bit 0 set when the left child is a group a build made, bit 1 the right: its item boxes then
    // follow it in memory. Bit 2 set when the next levels below lie together from the left child
    // on, within kBlockBytes, bit 3 when they do from the right child on.
    unsigned char GetGroupChildren() const { return m_ubGroupChildren; }
    enum { kBlockBytes = 1280 };

    WQAABBTreeNode* m_pLeft;
    WQAABBTreeNode* m_pRight;
};

class WQAABBTreeNodeLeaf : public WQAABBTreeNode
{
public:
    WQAABBTreeNodeLeaf() : m_iIndex(-1) { m_cNodeType = WQ_AB_LEAF; }

    int m_iIndex;
};

// A point placed on a group's grid of kept item boxes: per axis the grid steps at or below it
// and at or above it, within 0 .. 65535. A point with a NaN coordinate is placed with its steps
// below above its steps above, as no number is.
struct WQAABBTreeGridPoint
{
    unsigned short auiBelow[3];
    unsigned short auiAbove[3];
};

class WQAABBTreeNodeLeafGroup : public WQAABBTreeNode
{
public:
    WQAABBTreeNodeLeafGroup() : m_pdItemGrid(nullptr), m_puiItemBoxes(nullptr) { m_cNodeType = WQ_AB_LEAFGROUP; }

    // Lanes of kept item boxes: the item count rounded up to whole blocks of eight.
    int GetItemBoxStride() const { return (m_aiIndices.GetNumItems() + 7) & ~7; }
    // The point on this group's grid (no matter which for a group that keeps no boxes, unless
    // the point has a NaN coordinate).
    WQAABBTreeGridPoint GetGridPoint(const WQVector& point) const;
    // Bit k set when item iFirst + k (k < 8, iFirst a multiple of 8) exists and its kept box
    // may hold the point: always so for a group that keeps no boxes, never for a point with a
    // NaN coordinate.
    unsigned ItemsMayHold(const WQAABBTreeGridPoint& point, int iFirst) const;

    // Item indices, ascending.
    WQIntArray m_aiIndices;
    // Bound iBound (min x, y, z, max x, y, z) of item k's kept box, in grid steps.
    unsigned short GetItemBound(int iBound, int k) const
    {
        return m_puiItemBoxes[6 * (k & ~7) + 8 * iBound + (k & 7)];
    }
    // Null, or (see WQAABBTree::m_bKeepItemBoxes) the grid of the kept boxes: per axis its
    // origin, the group box's min, then per axis its steps per unit, 65000 over the box's
    // extent (0 for a flat or unbounded extent, whose one step spans all). A coordinate lies
    // (x - origin) * steps per unit steps in, taken in doubles.
    const double* m_pdItemGrid;
    // Null, or the items' boxes in the order of the indices, each bound rounded outward from
    // the leaf's to whole grid steps, in blocks of eight items, each block six rows of eight
    // (min x, y, z, max x, y, z), so that a block's test reads 96 bytes; the lanes past the
    // items are empty (min 65535, max 0).
    const unsigned short* m_puiItemBoxes;
};

typedef WQOArray<WQAABBTreeNode*, WQAABBTreeNode*> WQAABBTreeNodeList;

// The leaves' boxes and items while a tree is built, one array per component: the split test
// streams through one tight array of centres, the union of a range through six.
struct WQAABBTreeBuildItems
{
    double* apdCenter[3];
    double* apdHalfExtent[3];
    int* piIndex;

    void Set(int iSlot, const WQAABBTreeBox& box, int iIndex)
    {
        for (int a = 0; a < 3; a++)
        {
            apdCenter[a][iSlot] = box.m_center[a];
            apdHalfExtent[a][iSlot] = box.m_halfExtent[a];
        }
        piIndex[iSlot] = iIndex;
    }
};

class WQAABBTree
{
public:
    WQAABBTree();
    virtual ~WQAABBTree();
    WQAABBTree(const WQAABBTree&) = delete;
    WQAABBTree& operator=(const WQAABBTree&) = delete;

    // Deletes every node and the leaf array; the settings and counters stay.
    virtual void Clear();
    // Must allocate m_ppLeaves, set m_iNumLeaves and create one leaf per item.
    virtual void CreateLeaves() = 0;
    virtual int NodeSizeInBytes(const WQAABBTreeNode* pNode) const;
    // The exact test of two leaves; may append intersection lines to paLines (may be null).
    virtual bool IntersectLeaves(const WQAABBTreeNodeLeaf* pA, const WQAABBTreeNodeLeaf* pB, const WQMatrix4& b2a,
                                 WQVectorArray* paLines);
    virtual bool IntersectBoxLeaf(const WQAABBTreeBox& box, const WQAABBTreeNodeLeaf* pLeaf,
                                  const WQMatrix4& transform);
    // Folds the leaves iStartIdx .. iEndIdx (inclusive) into a new group; null when it cannot
    // be allocated.
    virtual WQAABBTreeNodeLeafGroup* CreateLeafGroup(int iStartIdx, int iEndIdx);

    bool BuildTree();
    // The builds run their loops over whole ranges in vectors of the widest size (16, 32 or 64
    // bytes) the processor has, or at most iMaxBytes: narrower loops can then be checked on a
    // wide processor. Returns the width now in use.
    static int LimitVectorBytes(int iMaxBytes);
    // The width in use (see LimitVectorBytes).
    static int GetVectorBytes();
    bool Intersect(const WQAABBTreeBox& a, const WQAABBTreeBox& b, const WQMatrix4& b2a);

    bool GetUseLeafGroups() const { return m_bUseLeafGroups; }
    void SetUseLeafGroups(bool bUse) { m_bUseLeafGroups = bUse; }
    int GetLeafGroupLimit() const { return m_iLeafGroupLimit; }
    void SetLeafGroupLimit(int iLimit) { m_iLeafGroupLimit = iLimit; }
    int GetNumLeaves() const { return m_iNumLeaves; }
    const WQAABBTreeNode* GetRoot() const { return m_pRoot; }

    int GetNumLeafLeafTests() const { return m_iNumLeafLeafTests; }
    int GetNumBoxBoxTests() const { return m_iNumBoxBoxTests; }
    int GetNumBoxLeafTests() const { return m_iNumBoxLeafTests; }
    void ResetTestCounters();

    bool GetBoundingBox(WQBoundingBox* pBox) const;
    // The nodes of the hierarchy; the leaf-pointer array is not counted.
    int GetTreeSizeInBytes() const;
    WQString GetStatistics() const;

    // Appends the leaves and groups whose box holds the point, depth first, left before
    // right (none for a point with a NaN coordinate); true when pNodes then holds any entry.
    bool FindLeaves(const WQVector& point, WQAABBTreeNodeList* pNodes) const;
    // Pairs of terminal nodes (this tree's, the other's) that pass the tests, appended at
    // matching positions.
    bool IntersectTree(const WQAABBTree& other, const WQMatrix4& thisMatrix, const WQMatrix4& otherMatrix,
                       WQAABBTreeNodeList* pThisLeaves, WQAABBTreeNodeList* pOtherLeaves);
    bool IntersectTreeAny(const WQAABBTree& other, const WQMatrix4& thisMatrix, const WQMatrix4& otherMatrix);
    bool IntersectLeafLines(const WQAABBTreeNodeLeaf* pA, const WQAABBTreeNodeLeaf* pB, const WQMatrix4& matrixA,
                            const WQMatrix4& matrixB, WQVectorArray* paLines);
    // Leaf pairs at matching positions; groups in the lists are skipped.
    bool IntersectLeafPairs(const WQAABBTreeNodeList& leavesA, const WQAABBTreeNodeList& leavesB,
                            const WQMatrix4& matrixA, const WQMatrix4& matrixB, WQVectorArray* paLines);
    // Every terminal node of this tree against every one of the other, ignoring the
    // hierarchies; pairs whose boxes overlap are tested exactly.
    bool IntersectAllLeaves(const WQAABBTree& other, const WQMatrix4& thisMatrix, const WQMatrix4& otherMatrix,
                            WQAABBTreeNodeList* pThisLeaves, WQAABBTreeNodeList* pOtherLeaves);

protected:
    // For CreateLeaves of a tree over many items: allocates the leaf array with empty slots
    // and returns the records to fill with each slot's box and item. The build then creates
    // leaf objects only for the items that do not end up in a leaf group.
    WQAABBTreeBuildItems* AllocateLeafItems(int iNumLeaves);

    // During a build, the range refers to the build's current order of the leaves.
    void ComputeLeavesBoundingBox(WQAABBTreeBox* pBox, int iStartIdx, int iEndIdx) const;
    bool BuildTreeRecursive(WQAABBTreeNodeInternal* pNode, int iStartIdx, int iEndIdx);
    void DeleteNode(WQAABBTreeNode* pNode);
    // During a build: moves the leaves whose centre on the axis lies below the split to the
    // front of the range, in the slots the plain swap loop gives them, and returns the last
    // slot of the front.
    int PartitionLeaves(int iStartIdx, int iEndIdx, int iAxis, double dSplit);
    void FindLeavesRecursive(const WQVector& point, const WQAABBTreeNode* pNode, WQAABBTreeNodeList* pNodes) const;
    bool IntersectNodes(const WQAABBTreeNode* pA, const WQAABBTreeNode* pB, const WQMatrix4& b2a,
                        const WQMatrix4& a2b, WQAABBTreeNodeList* pThisLeaves, WQAABBTreeNodeList* pOtherLeaves);
    bool IntersectNodesAny(const WQAABBTreeNode* pA, const WQAABBTreeNode* pB, const WQMatrix4& b2a,
                           const WQMatrix4& a2b);
    // The box-against-leaf steps of the placed-tree descents.
    bool PassesBoxLeafTests(const WQAABBTreeNode* pA, const WQAABBTreeNode* pB, const WQMatrix4& b2a,
                            const WQMatrix4& a2b);
    int ComputeHeights(const WQAABBTreeNode* pNode, int iDepth, int* piMin, int* piMax) const;
    int ComputeSizeRecursive(const WQAABBTreeNode* pNode) const;
    // The terminal nodes in hierarchy order.
    void CollectTerminals(const WQAABBTreeNode* pNode, WQAABBTreeNodeList* pNodes) const;

    WQAABBTreeNodeLeaf** m_ppLeaves;
    int m_iNumLeaves;
    WQAABBTreeNode* m_pRoot;
    bool m_bUseLeafGroups;
    int m_iLeafGroupLimit;
    // Whether the groups a build makes keep their items' boxes, on a grid, so that a query can
    // pass over items whose box misses the point without their own data; false by default.
    bool m_bKeepItemBoxes;
    int m_iNumLeafLeafTests;
    int m_iNumBoxBoxTests;
    int m_iNumBoxLeafTests;

private:
    void AllocateBuildMemory(int iNumLeaves, bool bWithIndices);
    void FreeBuildItems();
    // The build's leaf for the slot: the given leaf object, or one made from the slot's record.
    WQAABBTreeNodeLeaf* TakeLeaf(int iSlot);
    // The union of the range's records; bDescending gives the order in which the boxes are
    // added where that order can matter (see the .cpp).
    void ComputeRecordsBoundingBox(WQAABBTreeBox* pBox, int iStartIdx, int iEndIdx, bool bDescending) const;

    // The child over the range: its single leaf, a group, or a new internal node with its box,
    // which is returned, to be built further.
    WQAABBTreeNodeInternal* MakeChild(WQAABBTreeNode** ppChild, int iStartIdx, int iEndIdx, bool bDescending);
    // Whether the child over the range is a leaf or a group.
    bool IsTerminalRange(int iStartIdx, int iEndIdx) const;
    static void MarkGroupChildren(WQAABBTreeNodeInternal* pNode);

    // A range of at most kSmallRangeSlots records is built from a copy of them that keeps each
    // slot's box and item together in one cache line: a move then takes one copy, not seven.
    struct SlotRecord;
    enum { kSmallRangeSlots = 2048 };
    bool BuildSmallRange(WQAABBTreeNodeInternal* pNode, int iStartIdx, int iEndIdx);
    int PartitionSmallRange(int iStartIdx, int iEndIdx, int iAxis, double dSplit);
    // Partitions the range at the centre of the node's box on its longest axis and returns the
    // last slot of the left child: the middle slot when the split leaves a side empty, as
    // *pbSplitHolds then says.
    int SplitRange(WQAABBTreeNodeInternal* pNode, int iStartIdx, int iEndIdx, bool* pbSplitHolds);
    // The slot's record in the copy; null outside the small range being built.
    const SlotRecord* SmallRecord(int iSlot) const;
    // During a build: the boxes of the slots' leaves into a group's item boxes, and the group's
    // indices (in slot order) into ascending order with them.
    void KeepItemBoxes(int iStartIdx, int iEndIdx, const WQAABBTreeBox& groupBox, int* piIndices, double* pdGrid,
                       unsigned short* puiBoxes) const;
    // The item boxes of KeepItemBoxes on its grid, each in the lanes of the rank of its slot, one
    // bound of every slot at a time.
    void KeepSlotBoxes(int iStartIdx, int iEndIdx, const double* pdGrid, const int* piRanks,
                       unsigned short* puiBoxes) const;
    void ComputeSmallBoundingBox(WQAABBTreeBox* pBox, int iStartIdx, int iEndIdx) const;

    // The nodes a build makes come from large blocks that Clear frees at once, after running
    // each node's destructor: one allocation per block, not one or two per node.
    struct NodeBlock;
    struct BlockStore
    {
        void* Allocate(size_t uiBytes);
        bool Holds(const void* p) const;
        void Free();

        NodeBlock* pBlocks = nullptr;  // the newest first
        char* pNext = nullptr;
        char* pEnd = nullptr;
    };
    void* AllocateNodeMemory(size_t uiBytes) { return m_nodeStore.Allocate(uiBytes); }
    template <class TNode>
    TNode* NewStoredNode()
    {
        return new (AllocateNodeMemory(sizeof(TNode))) TNode;
    }
    bool IsStoredNode(const WQAABBTreeNode* pNode) const { return m_nodeStore.Holds(pNode); }
    // Runs the destructor of a stored node, deletes any other.
    void DestroyNode(WQAABBTreeNode* pNode);
    void FreeNodeBlocks();
    // The nodes, and after each group a build makes its grid, item boxes and indices, so that a
    // query can ask for a group's boxes together with the group.
    BlockStore m_nodeStore;
    // Whether the leaves were made by the build (from records), and so are stored.
    bool m_bLeavesStored;

    // The leaves' records while a tree is built (all pointers null otherwise), in one block
    // of memory together with one word of split flags per 64 slots.
    WQAABBTreeBuildItems m_buildItems;
    unsigned long long* m_puiSplitFlags;
    // The copy of the small range being built (m_iSmallStart its first slot, -1 when none).
    SlotRecord* m_pSmallRecords;
    // Room for the records a split of the copy moves last.
    SlotRecord* m_pSavedRecords;
    int m_iSmallStart;
    void* m_pBuildMemory;
    // Whether CreateLeaves made leaf objects (then permuted with the records, which then hold
    // no item indices) or only records.
    bool m_bBuildWithLeafObjects;
    // Whether some leaf centre is -0, so that a union can depend on the order of its boxes.
    bool m_bBuildWithSignedZeros;
};
