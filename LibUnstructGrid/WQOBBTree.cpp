/*
 * Builds a binary tree of axis-aligned boxes over leaves and uses it to find the leaves around a
 * point or the leaf pairs that overlap between two placed trees. BuildTree() clears the old tree,
 * has CreateLeaves() supply leaf objects or compact records, then splits the slot range
 * recursively until single leaves or leaf groups remain. The leaf array owns the leaf objects, and
 * the nodes merely point to them. The build records live only while the build runs. Queries walk
 * down from the root and drop a branch once its box fails; the pair tests also update the test
 * counters.
 */
#include "WQOBBTree.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "WQOBoundingBox.h"
#include "WQOVectorArray.h"
#include "rvkAssert.h"
#include "rvkSystem.h"

//--------------------------------------------------------------------------------------------------
// WQAABBTreeBox
//--------------------------------------------------------------------------------------------------

void WQAABBTreeBox::SetFromBoundingBox(const WQBoundingBox& box)
{
    // The centre is derived from the half extent: corners 2 and 6 give half extent 2 and centre 4.
    m_halfExtent = (box.GetMax() - box.GetMin()) / 2.0;
    m_center = box.GetMin() + m_halfExtent;
}

void WQAABBTreeBox::GetBoundingBox(WQBoundingBox* pBox) const
{
    RVK_ASSERT(pBox);
    *pBox = WQBoundingBox(m_center - m_halfExtent, m_center + m_halfExtent);
}

bool WQAABBTreeBox::Overlaps(const WQAABBTreeBox& other) const
{
    // Boxes that just touch count as overlapping. A box from Reset() has hugely negative half
    // extents, so the sums go negative and it overlaps no box of ordinary size.
    return std::fabs(m_center.x - other.m_center.x) <= m_halfExtent.x + other.m_halfExtent.x &&
           std::fabs(m_center.y - other.m_center.y) <= m_halfExtent.y + other.m_halfExtent.y &&
           std::fabs(m_center.z - other.m_center.z) <= m_halfExtent.z + other.m_halfExtent.z;
}

// Looks for a separating direction among the three axes of this box and the three of b. Directions
// formed from pairs of edges are not tried, so true can also be returned for rotated boxes that
// narrowly miss each other; it means "may overlap". The matrix is taken to be a rotation with a
// translation, as the second loop uses b's half extents unscaled.
bool WQAABBTreeBox::OverlapsTransformed(const WQAABBTreeBox& b, const WQMatrix4& b2a) const
{
    WQVector centreB = b.m_center;
    centreB.Transform(b2a);
    const WQVector t = centreB - m_center;
    // u[j]: the direction of b's axis j in this box's frame
    const WQVector u[3] = {WQVector(b2a.v[0], b2a.v[1], b2a.v[2]), WQVector(b2a.v[4], b2a.v[5], b2a.v[6]),
                           WQVector(b2a.v[8], b2a.v[9], b2a.v[10])};
    const WQVector& hA = m_halfExtent;
    const WQVector& hB = b.m_halfExtent;
    for (int i = 0; i < 3; i++)
    {
        const double rA = std::fabs(hA[i]);
        // The reach of b along this box's axis i: each half extent counts by how far its axis
        // leans that way. A box with half extents 2, 1, 1 turned 90 degrees about z reaches 1
        // along x and 2 along y.
        const double rB =
            std::fabs(hB[0] * u[0][i]) + std::fabs(hB[1] * u[1][i]) + std::fabs(hB[2] * u[2][i]);
        if (std::fabs(t[i]) > rA + rB)
            return false;
    }
    for (int j = 0; j < 3; j++)
    {
        const double rA =
            std::fabs(hA[0] * u[j][0]) + std::fabs(hA[1] * u[j][1]) + std::fabs(hA[2] * u[j][2]);
        const double rB = std::fabs(hB[j]);
        // The dot product projects the centre distance onto b's axis j, which compares directly
        // with the half extent because the axis has unit length.
        if (std::fabs(t * u[j]) > rA + rB)
            return false;
    }
    return true;
}

void WQAABBTreeBox::Add(const WQAABBTreeBox& other)
{
    // An empty box takes over the other one unchanged, without the rounding of a trip through the
    // corners.
    if (IsEmpty())
    {
        *this = other;
        return;
    }
    WQVector vMin, vMax;
    for (int i = 0; i < 3; i++)
    {
        vMin[i] = std::min(GetMin(i), other.GetMin(i));
        vMax[i] = std::max(GetMax(i), other.GetMax(i));
    }
    m_halfExtent = (vMax - vMin) / 2.0;
    m_center = vMin + m_halfExtent;
}

void WQAABBTreeBox::Reset()
{
    // Negative half extents put the minimum above the maximum, which marks the box as empty.
    const double dEmpty = -static_cast<double>(1e30f);
    m_center.Set(0.0, 0.0, 0.0);
    m_halfExtent.Set(dEmpty, dEmpty, dEmpty);
}

int WQAABBTreeBox::GetLongestAxis() const
{
    const double hx = m_halfExtent.x;
    const double hy = m_halfExtent.y;
    const double hz = m_halfExtent.z;
    if (hx > hy && hx > hz)
        return 0;
    if (hy > hx && hy > hz)
        return 1;
    // Reached on ties for the longest. Half extents 3, 3, 1 give axis 0; 1, 3, 3 and three equal
    // values give axis 2.
    return hx > hz ? 0 : 2;
}

bool WQAABBTreeBox::PointInBox(const WQVector& point) const
{
    // Points on a face count as inside, so a point on the plane between two boxes is found in
    // both.
    for (int i = 0; i < 3; i++)
        if (point[i] < GetMin(i) || point[i] > GetMax(i))
            return false;
    return true;
}

//--------------------------------------------------------------------------------------------------
// WQAABBTree: building
//--------------------------------------------------------------------------------------------------

void WQAABBTreeBuildItem::SetBox(const WQAABBTreeBox& box)
{
    // Only the box part of the record is written; the caller sets iIndex itself. The arrays let
    // the partition pick a coordinate by axis number.
    adCenter[0] = box.m_center.x;
    adCenter[1] = box.m_center.y;
    adCenter[2] = box.m_center.z;
    adHalfExtent[0] = box.m_halfExtent.x;
    adHalfExtent[1] = box.m_halfExtent.y;
    adHalfExtent[2] = box.m_halfExtent.z;
}

namespace {

// The records of a large build go into memory advised for huge pages: fresh memory is mapped
// page by page on first use, and with small pages that costs more than the build itself.
WQAABBTreeBuildItem* AllocateBuildItems(int iNumItems)
{
    // Builds under two huge pages (4 MB) use plain malloc. Larger ones are rounded up to whole
    // pages, as aligned_alloc wants a multiple of the alignment: 5,000,000 bytes become 6,291,456,
    // three pages. No constructor runs, so a record must be written before it is read.
    const size_t uiHugePage = size_t(2) << 20;
    const size_t uiBytes = static_cast<size_t>(iNumItems) * sizeof(WQAABBTreeBuildItem);
    void* pMemory = nullptr;
    if (uiBytes >= 2 * uiHugePage)
    {
        // Aligned, so that every page of the records can be a huge one.
        const size_t uiRounded = (uiBytes + uiHugePage - 1) / uiHugePage * uiHugePage;
        pMemory = std::aligned_alloc(uiHugePage, uiRounded);
        rvk::System::adviseHugePages(pMemory, uiRounded);
    }
    else
    {
        pMemory = std::malloc(uiBytes);
    }
    if (!pMemory)
        throw std::bad_alloc();
    return static_cast<WQAABBTreeBuildItem*>(pMemory);
}

// Two doubles in one register: the x and y bounds of a union are gathered side by side.
typedef double DoublePair __attribute__((vector_size(16)));

// The corners of a union of leaf boxes. The box is formed from them once, so the union does
// not depend on the order in which the leaves are added.
class LeafBounds
{
public:
    void Reset()
    {
        // Infinite bounds the wrong way round, so the first leaf added replaces them all. At least
        // one leaf must be added before GetBox(), or the infinities cancel into an invalid centre.
        m_minXY = DoublePair{HUGE_VAL, HUGE_VAL};
        m_maxXY = -m_minXY;
        m_dMinZ = HUGE_VAL;
        m_dMaxZ = -HUGE_VAL;
    }
    void Add(const WQAABBTreeBuildItem& item)
    {
        DoublePair centerXY, halfXY;
        // memcpy loads x and y together without demanding 16-byte alignment of the record. The
        // comparisons below work per lane, so x can take a new bound while y keeps its old one.
        std::memcpy(&centerXY, item.adCenter, sizeof(DoublePair));
        std::memcpy(&halfXY, item.adHalfExtent, sizeof(DoublePair));
        const DoublePair loXY = centerXY - halfXY;
        const DoublePair hiXY = centerXY + halfXY;
        // As std::min and std::max do, the bound kept so far wins a tie.
        m_minXY = loXY < m_minXY ? loXY : m_minXY;
        m_maxXY = m_maxXY < hiXY ? hiXY : m_maxXY;
        m_dMinZ = std::min(m_dMinZ, item.adCenter[2] - item.adHalfExtent[2]);
        m_dMaxZ = std::max(m_dMaxZ, item.adCenter[2] + item.adHalfExtent[2]);
    }
    void GetBox(WQAABBTreeBox* pBox) const
    {
        const WQVector vMin(m_minXY[0], m_minXY[1], m_dMinZ);
        pBox->m_halfExtent = (WQVector(m_maxXY[0], m_maxXY[1], m_dMaxZ) - vMin) / 2.0;
        pBox->m_center = vMin + pBox->m_halfExtent;
    }

private:
    DoublePair m_minXY;
    DoublePair m_maxXY;
    double m_dMinZ;
    double m_dMaxZ;
};

// Leaves whose centre lies below the split move to the front, by swaps within the range; the
// slot where the two ends meet is not tested and joins the front. Returns that slot. The
// bounds of both sides are gathered on the way.
template <bool kWithLeafObjects>
int PartitionLeaves(WQAABBTreeBuildItem* pItems, WQAABBTreeNodeLeaf** ppLeaves, int iStartIdx, int iEndIdx,
                    int iAxis, double dSplit, LeafBounds* pFront, LeafBounds* pBack)
{
    // Centres 5, 1, 7, 2 with split 4: 5 swaps with 2, then 2 and 1 stay in front, and the ends
    // meet at slot 2. That slot holds 7, which joins the front untested, so the result is 2 with
    // the front 2, 1, 7 and the back 5.
    LeafBounds front, back;
    front.Reset();
    back.Reset();
    int i = iStartIdx;
    int j = iEndIdx;
    while (i < j)
    {
        if (pItems[i].adCenter[iAxis] < dSplit)
        {
            front.Add(pItems[i]);
            i++;
        }
        else
        {
            back.Add(pItems[i]);
            // i stays put after the swap, because the record just brought in from the far end has
            // not been tested yet.
            std::swap(pItems[i], pItems[j]);
            // Leaf objects must move with their records, or a slot would pair one leaf's box with
            // another's index. In a build from records alone the slots of this range are still
            // null and need no swap.
            if (kWithLeafObjects)
                std::swap(ppLeaves[i], ppLeaves[j]);
            j--;
        }
    }
    // The meeting slot was never added in the loop. Adding it here gives the front at least one
    // leaf, whereas the back may have none.
    front.Add(pItems[i]);
    *pFront = front;
    *pBack = back;
    return j;
}

}  // namespace

WQAABBTree::WQAABBTree()
    : m_ppLeaves(nullptr),
      m_iNumLeaves(0),
      m_pRoot(nullptr),
      m_bUseLeafGroups(false),
      m_iLeafGroupLimit(33),
      m_pBuildItems(nullptr),
      m_bBuildWithLeafObjects(false)
{
    ResetTestCounters();
}

WQAABBTree::~WQAABBTree()
{
    WQAABBTree::Clear();
}

void WQAABBTree::ResetTestCounters()
{
    m_iNumLeafLeafTests = 0;
    m_iNumBoxBoxTests = 0;
    m_iNumBoxLeafTests = 0;
}

// Frees internal nodes and leaf groups from the bottom up. It reads the type of each child, so the
// leaf objects must still exist when it runs.
void WQAABBTree::DeleteNode(WQAABBTreeNode* pNode)
{
    if (!pNode)
        return;
    // Leaves belong to the leaf array and are deleted through it.
    if (pNode->m_cNodeType == WQ_AB_INTERNAL)
    {
        WQAABBTreeNodeInternal* pInternal = static_cast<WQAABBTreeNodeInternal*>(pNode);
        DeleteNode(pInternal->m_pLeft);
        DeleteNode(pInternal->m_pRight);
        delete pInternal;
    }
    else if (pNode->m_cNodeType == WQ_AB_LEAFGROUP)
    {
        delete pNode;
    }
}

void WQAABBTree::Clear()
{
    // The nodes go before the leaf array: the walk looks at leaves to see that they are leaves,
    // which would read freed memory the other way round.
    DeleteNode(m_pRoot);
    m_pRoot = nullptr;
    if (m_ppLeaves)
    {
        // Slots are null where a leaf was absorbed by a group or never made; delete ignores those.
        for (int i = 0; i < m_iNumLeaves; i++)
            delete m_ppLeaves[i];
        delete[] m_ppLeaves;
    }
    m_ppLeaves = nullptr;
    m_iNumLeaves = 0;
    FreeBuildItems();
}

void WQAABBTree::FreeBuildItems()
{
    // free() suits both ways the records are allocated, and null as well. The null pointer set
    // next tells ComputeLeavesBoundingBox() to read leaf objects instead.
    std::free(m_pBuildItems);
    m_pBuildItems = nullptr;
}

// Called from CreateLeaves() to supply records in place of leaf objects. The caller must fill
// every returned record, since the memory is raw. The former leaf array must already be gone, as
// it is after Clear().
WQAABBTreeBuildItem* WQAABBTree::AllocateLeafItems(int iNumLeaves)
{
    RVK_ASSERT(iNumLeaves > 0);
    FreeBuildItems();
    // The trailing parentheses zero the array; a null slot means that no leaf object exists there
    // yet.
    m_ppLeaves = new WQAABBTreeNodeLeaf*[iNumLeaves]();
    m_iNumLeaves = iNumLeaves;
    m_pBuildItems = AllocateBuildItems(iNumLeaves);
    return m_pBuildItems;
}

// Returns the leaf object of a slot, making it from the record on first demand. The leaf array
// keeps ownership, so the node that receives the pointer must not delete it. Making a leaf needs
// the records, so that only works during a build.
WQAABBTreeNodeLeaf* WQAABBTree::TakeLeaf(int iSlot)
{
    if (!m_ppLeaves[iSlot])
    {
        const WQAABBTreeBuildItem& item = m_pBuildItems[iSlot];
        WQAABBTreeNodeLeaf* pLeaf = new WQAABBTreeNodeLeaf;
        pLeaf->m_boundingBox.m_center.Set(item.adCenter[0], item.adCenter[1], item.adCenter[2]);
        pLeaf->m_boundingBox.m_halfExtent.Set(item.adHalfExtent[0], item.adHalfExtent[1], item.adHalfExtent[2]);
        pLeaf->m_iIndex = item.iIndex;
        m_ppLeaves[iSlot] = pLeaf;
    }
    return m_ppLeaves[iSlot];
}

int WQAABBTree::NodeSizeInBytes(const WQAABBTreeNode* pNode) const
{
    RVK_ASSERT(pNode);
    switch (pNode->m_cNodeType)
    {
    case WQ_AB_INTERNAL:
        return static_cast<int>(sizeof(WQAABBTreeNodeInternal));
    case WQ_AB_LEAF:
        return static_cast<int>(sizeof(WQAABBTreeNodeLeaf));
    case WQ_AB_LEAFGROUP:
        // The indices of a group lie outside the object and are added at 4 bytes each: 10 of them
        // add 40.
        return static_cast<int>(sizeof(WQAABBTreeNodeLeafGroup)) +
               4 * static_cast<const WQAABBTreeNodeLeafGroup*>(pNode)->m_aiIndices.GetNumItems();
    default:
        RVK_ASSERT(0);
        return 0;
    }
}

// Both ends of the range are included. Records are preferred when present, because in a build from
// records the leaf slots can be null.
void WQAABBTree::ComputeLeavesBoundingBox(WQAABBTreeBox* pBox, int iStartIdx, int iEndIdx) const
{
    RVK_ASSERT(pBox);
    RVK_ASSERT(iStartIdx <= iEndIdx);
    LeafBounds bounds;
    bounds.Reset();
    if (m_pBuildItems)
    {
        for (int i = iStartIdx; i <= iEndIdx; i++)
            bounds.Add(m_pBuildItems[i]);
    }
    else
    {
        for (int i = iStartIdx; i <= iEndIdx; i++)
        {
            RVK_ASSERT(m_ppLeaves[i]);
            // iIndex stays unset in this temporary record; the bounds read the box alone.
            WQAABBTreeBuildItem item;
            item.SetBox(m_ppLeaves[i]->m_boundingBox);
            bounds.Add(item);
        }
    }
    bounds.GetBox(pBox);
}

// CreateLeaves() picks the mode: if it called AllocateLeafItems(), records exist and leaf objects
// are made on demand; if it filled the leaf array itself, records are copied from the objects.
// From there on both modes run the same build.
bool WQAABBTree::BuildTree()
{
    Clear();
    CreateLeaves();
    // No leaves is a valid outcome: the root stays null, the queries find nothing, and the build
    // counts as successful.
    if (m_iNumLeaves == 0)
    {
        FreeBuildItems();
        return true;
    }

    // Must be decided before records are allocated below, as their absence is the sign that leaf
    // objects were supplied.
    m_bBuildWithLeafObjects = !m_pBuildItems;
    if (m_bBuildWithLeafObjects)
    {
        m_pBuildItems = AllocateBuildItems(m_iNumLeaves);
        for (int i = 0; i < m_iNumLeaves; i++)
        {
            RVK_ASSERT(m_ppLeaves[i]);
            m_pBuildItems[i].SetBox(m_ppLeaves[i]->m_boundingBox);
            m_pBuildItems[i].iIndex = m_ppLeaves[i]->m_iIndex;
        }
    }

    bool bResult = true;
    if (m_iNumLeaves == 1)
    {
        // The root is then a leaf itself, owned by the leaf array, so code that walks the tree
        // cannot assume an internal root.
        m_pRoot = TakeLeaf(0);
    }
    else
    {
        WQAABBTreeNodeInternal* pRoot = new WQAABBTreeNodeInternal;
        // The recursion takes its split axis and position from the node's box, so the box has to
        // be set first.
        ComputeLeavesBoundingBox(&pRoot->m_boundingBox, 0, m_iNumLeaves - 1);
        m_pRoot = pRoot;
        bResult = BuildTreeRecursive(pRoot, 0, m_iNumLeaves - 1);
    }
    FreeBuildItems();
    return bResult;
}

// Splits the inclusive slot range of a node at the centre of its box, across the longest axis. The
// left child gets iStartIdx to iMid, the right one iMid + 1 to iEndIdx. The node's box must
// already be set and the range must hold at least two slots.
bool WQAABBTree::BuildTreeRecursive(WQAABBTreeNodeInternal* pNode, int iStartIdx, int iEndIdx)
{
    const int iAxis = pNode->m_boundingBox.GetLongestAxis();
    const double dSplit = pNode->m_boundingBox.m_center[iAxis];

    LeafBounds front, back;
    int iMid = m_bBuildWithLeafObjects
                   ? PartitionLeaves<true>(m_pBuildItems, m_ppLeaves, iStartIdx, iEndIdx, iAxis, dSplit, &front, &back)
                   : PartitionLeaves<false>(m_pBuildItems, m_ppLeaves, iStartIdx, iEndIdx, iAxis, dSplit, &front, &back);
    // The gathered bounds hold unless the split falls back to the middle.
    const bool bBoundsHold = iMid != iStartIdx && iMid != iEndIdx;
    if (!bBoundsHold)
        iMid = (iStartIdx + iEndIdx) / 2;

    if (iMid == iStartIdx)
    {
        pNode->m_pLeft = TakeLeaf(iStartIdx);
    }
    else if (m_bUseLeafGroups && iMid - iStartIdx + 1 < m_iLeafGroupLimit)
    {
        // Groups take 2 up to one less than m_iLeafGroupLimit leaves; a larger range is split
        // further.
        pNode->m_pLeft = CreateLeafGroup(iStartIdx, iMid);
    }
    else
    {
        WQAABBTreeNodeInternal* pLeft = new WQAABBTreeNodeInternal;
        // The bounds gathered by the partition save a second pass over the range. After a fallback
        // they describe other ranges and have to be computed anew.
        if (bBoundsHold)
            front.GetBox(&pLeft->m_boundingBox);
        else
            ComputeLeavesBoundingBox(&pLeft->m_boundingBox, iStartIdx, iMid);
        // Linked to the parent before the recursion, so that Clear() can reach the child whatever
        // happens further down.
        pNode->m_pLeft = pLeft;
        if (!BuildTreeRecursive(pLeft, iStartIdx, iMid))
            return false;
    }

    // One slot is left for the right side, since after the fallback iMid stays below iEndIdx. In a
    // range of slots 4 and 5, iMid is 4 and slot 5 becomes the right leaf.
    if (iMid >= iEndIdx - 1)
    {
        pNode->m_pRight = TakeLeaf(iEndIdx);
    }
    else if (m_bUseLeafGroups && iEndIdx - iMid < m_iLeafGroupLimit)
    {
        pNode->m_pRight = CreateLeafGroup(iMid + 1, iEndIdx);
    }
    else
    {
        WQAABBTreeNodeInternal* pRight = new WQAABBTreeNodeInternal;
        if (bBoundsHold)
            back.GetBox(&pRight->m_boundingBox);
        else
            ComputeLeavesBoundingBox(&pRight->m_boundingBox, iMid + 1, iEndIdx);
        pNode->m_pRight = pRight;
        if (!BuildTreeRecursive(pRight, iMid + 1, iEndIdx))
            return false;
    }
    return true;
}

WQAABBTreeNodeLeafGroup* WQAABBTree::CreateLeafGroup(int iStartIdx, int iEndIdx)
{
    const int iNumItems = iEndIdx - iStartIdx + 1;
    RVK_ASSERT(iNumItems > 1);
    WQAABBTreeNodeLeafGroup* pGroup = new (std::nothrow) WQAABBTreeNodeLeafGroup;
    if (!pGroup)
        return nullptr;
    // Has to come before the loop, which deletes the leaf objects this may read.
    ComputeLeavesBoundingBox(&pGroup->m_boundingBox, iStartIdx, iEndIdx);
    pGroup->m_aiIndices.Allocate(iNumItems, -1, false);
    for (int i = iStartIdx; i <= iEndIdx; i++)
    {
        // Only the index survives in the group. The boxes of its members are gone afterwards, so
        // later tests on a group can use just the common box.
        pGroup->m_aiIndices.Add(m_pBuildItems ? m_pBuildItems[i].iIndex : m_ppLeaves[i]->m_iIndex);
        delete m_ppLeaves[i];
        // A null slot keeps Clear() from deleting the leaf again and keeps IntersectAllLeaves()
        // from listing it beside its group.
        m_ppLeaves[i] = nullptr;
    }
    // The partition has shuffled the slots, so the indices arrive in no useful order.
    pGroup->m_aiIndices.Sort(true);
    return pGroup;
}

//--------------------------------------------------------------------------------------------------
// WQAABBTree: measures
//--------------------------------------------------------------------------------------------------

bool WQAABBTree::GetBoundingBox(WQBoundingBox* pBox) const
{
    RVK_ASSERT(pBox);
    // An empty tree has no box: the result is false and the caller's box keeps its value.
    if (!m_pRoot)
        return false;
    m_pRoot->m_boundingBox.GetBoundingBox(pBox);
    return true;
}

// Adds up the nodes reachable from pNode. The array of leaf pointers is not included.
int WQAABBTree::ComputeSizeRecursive(const WQAABBTreeNode* pNode) const
{
    int iSize = NodeSizeInBytes(pNode);
    if (pNode->m_cNodeType == WQ_AB_INTERNAL)
    {
        const WQAABBTreeNodeInternal* pInternal = static_cast<const WQAABBTreeNodeInternal*>(pNode);
        iSize += ComputeSizeRecursive(pInternal->m_pLeft) + ComputeSizeRecursive(pInternal->m_pRight);
    }
    return iSize;
}

int WQAABBTree::GetTreeSizeInBytes() const
{
    return m_pRoot ? ComputeSizeRecursive(m_pRoot) : 0;
}

// Returns the sum of the depths of the terminal nodes and widens the minimum and maximum on the
// way. A root with a leaf on one side and a node with two leaves on the other has depths 2, 3 and
// 3: sum 8, minimum 2, maximum 3. A group counts as one terminal.
int WQAABBTree::ComputeHeights(const WQAABBTreeNode* pNode, int iDepth, int* piMin, int* piMax) const
{
    RVK_ASSERT(pNode);
    if (pNode->m_cNodeType == WQ_AB_INTERNAL)
    {
        const WQAABBTreeNodeInternal* pInternal = static_cast<const WQAABBTreeNodeInternal*>(pNode);
        return ComputeHeights(pInternal->m_pLeft, iDepth + 1, piMin, piMax) +
               ComputeHeights(pInternal->m_pRight, iDepth + 1, piMin, piMax);
    }
    if (iDepth < *piMin)
        *piMin = iDepth;
    if (iDepth > *piMax)
        *piMax = iDepth;
    return iDepth;
}

WQString WQAABBTree::GetStatistics() const
{
    WQString text = WQString::Format("Tree size: %d\n", GetTreeSizeInBytes());
    // Leaves absorbed into groups are still included, since the count is the number of slots.
    text += WQString::Format("Num leaves: %d\n", m_iNumLeaves);

    int iMin = 2147483647;
    int iMax = -1;
    const int iSum = ComputeHeights(m_pRoot, 1, &iMin, &iMax);
    const int iAvg = m_iNumLeaves > 0 ? iSum / m_iNumLeaves : 0;
    // The number of halvings that bring the leaves down to one: 1000 leaves give 9.97, rounded up
    // to 10.
    const int iIdeal = static_cast<int>(std::ceil(std::log(static_cast<float>(m_iNumLeaves)) / std::log(2.0f)));
    text += WQString::Format("Tree height: Min: %d - Max: %d - Avg: %d - Ideal: %d\n", iMin, iMax, iAvg, iIdeal);

    WQBoundingBox box;
    GetBoundingBox(&box);
    text += WQString::Format("Bounding box: %g %g %g -> %g %g %g", box.GetMin().x, box.GetMin().y, box.GetMin().z,
                             box.GetMax().x, box.GetMax().y, box.GetMax().z);
    return text;
}

//--------------------------------------------------------------------------------------------------
// WQAABBTree: queries
//--------------------------------------------------------------------------------------------------

bool WQAABBTree::Intersect(const WQAABBTreeBox& a, const WQAABBTreeBox& b, const WQMatrix4& b2a)
{
    m_iNumBoxBoxTests++;
    return a.OverlapsTransformed(b, b2a);
}

bool WQAABBTree::IntersectLeaves(const WQAABBTreeNodeLeaf* pA, const WQAABBTreeNodeLeaf* pB, const WQMatrix4& b2a,
                                 WQVectorArray* /*paLines*/)
{
    // This version takes any pair whose boxes overlap as a hit and supplies no lines. Callers must
    // have passed the box test first.
    RVK_ASSERT(Intersect(pA->m_boundingBox, pB->m_boundingBox, b2a));
    return true;
}

bool WQAABBTree::IntersectBoxLeaf(const WQAABBTreeBox& box, const WQAABBTreeNodeLeaf* pLeaf,
                                  const WQMatrix4& transform)
{
    // The transform must lead from the leaf's frame to the frame of the box, so callers choose b2a
    // or a2b by the side the leaf is on.
    return Intersect(box, pLeaf->m_boundingBox, transform);
}

// The caller has already checked this node's box. Sibling boxes can overlap, so both children are
// tried and several terminals may be collected for one point.
void WQAABBTree::FindLeavesRecursive(const WQVector& point, const WQAABBTreeNode* pNode,
                                     WQAABBTreeNodeList* pNodes) const
{
    RVK_ASSERT(pNode->m_boundingBox.PointInBox(point));
    RVK_ASSERT(pNode->m_cNodeType != WQ_AB_UNDEFINED);
    if (pNode->IsTerminal())
    {
        pNodes->Add(const_cast<WQAABBTreeNode*>(pNode));
        return;
    }
    RVK_ASSERT(pNode->m_cNodeType == WQ_AB_INTERNAL);
    const WQAABBTreeNodeInternal* pIntNode = static_cast<const WQAABBTreeNodeInternal*>(pNode);
    RVK_ASSERT(pIntNode->m_pLeft && pIntNode->m_pRight);
    if (pIntNode->m_pLeft->m_boundingBox.PointInBox(point))
        FindLeavesRecursive(point, pIntNode->m_pLeft, pNodes);
    if (pIntNode->m_pRight->m_boundingBox.PointInBox(point))
        FindLeavesRecursive(point, pIntNode->m_pRight, pNodes);
}

bool WQAABBTree::FindLeaves(const WQVector& point, WQAABBTreeNodeList* pNodes) const
{
    RVK_ASSERT(pNodes);
    if (!m_pRoot)
        return false;
    if (m_pRoot->m_boundingBox.PointInBox(point))
        FindLeavesRecursive(point, m_pRoot, pNodes);
    // Nodes are appended and the result looks at the whole list, so pass an empty list for a
    // meaningful answer.
    return pNodes->GetSize() > 0;
}

namespace {

bool IsLeaf(const WQAABBTreeNode* pNode)
{
    return pNode->m_cNodeType == WQ_AB_LEAF;
}

const WQAABBTreeNodeLeaf* AsLeaf(const WQAABBTreeNode* pNode)
{
    return static_cast<const WQAABBTreeNodeLeaf*>(pNode);
}

const WQAABBTreeNodeInternal* AsInternal(const WQAABBTreeNode* pNode)
{
    // The cast is unchecked; the node type has to be known before this or AsLeaf() is used.
    return static_cast<const WQAABBTreeNodeInternal*>(pNode);
}

// b2a carries the other tree's coordinates into this tree's frame (the other's matrix first,
// then the inverse of this one's), a2b the reverse. False when a matrix cannot be inverted.
bool PlacementMatrices(const WQMatrix4& thisMatrix, const WQMatrix4& otherMatrix, WQMatrix4* pB2A, WQMatrix4* pA2B)
{
    WQMatrix4 thisInverse, otherInverse;
    if (!thisMatrix.Invert(&thisInverse) || !otherMatrix.Invert(&otherInverse))
        return false;
    *pB2A = thisInverse * otherMatrix;
    *pA2B = otherInverse * thisMatrix;
    return true;
}

// Into A unless it is terminal, or B is internal and larger.
bool DescendIntoA(const WQAABBTreeNode* pA, const WQAABBTreeNode* pB)
{
    // Equal sizes descend into A. With A at extent 4 and B at 6, both internal, B is split; if B
    // is terminal, A is split despite its size. Callers deal with two terminals beforehand,
    // because false makes them treat B as internal.
    return !pA->IsTerminal() &&
           (pB->IsTerminal() || !(pB->m_boundingBox.GetMaxExtent() > pA->m_boundingBox.GetMaxExtent()));
}

}  // namespace

// An extra filter for a single leaf against the box of an inner node or group. Pairs without a
// leaf pass at once.
bool WQAABBTree::PassesBoxLeafTests(const WQAABBTreeNode* pA, const WQAABBTreeNode* pB, const WQMatrix4& b2a,
                                    const WQMatrix4& a2b)
{
    if (IsLeaf(pB))
    {
        m_iNumBoxLeafTests++;
        if (!IntersectBoxLeaf(pA->m_boundingBox, AsLeaf(pB), b2a))
            return false;
    }
    if (IsLeaf(pA))
    {
        m_iNumBoxLeafTests++;
        if (!IntersectBoxLeaf(pB->m_boundingBox, AsLeaf(pA), a2b))
            return false;
    }
    return true;
}

// Both descents stop at terminal nodes; a pair of leaves gets the exact test, a pair with a
// group only the box test (the group's own leaves no longer exist).
bool WQAABBTree::IntersectNodes(const WQAABBTreeNode* pA, const WQAABBTreeNode* pB, const WQMatrix4& b2a,
                                const WQMatrix4& a2b, WQAABBTreeNodeList* pThisLeaves,
                                WQAABBTreeNodeList* pOtherLeaves)
{
    // Discards the whole pair of subtrees here, which is what saves testing every leaf against
    // every other.
    if (!Intersect(pA->m_boundingBox, pB->m_boundingBox, b2a))
        return false;
    if (pA->IsTerminal() && pB->IsTerminal())
    {
        m_iNumLeafLeafTests++;
        if (IsLeaf(pA) && IsLeaf(pB) && !IntersectLeaves(AsLeaf(pA), AsLeaf(pB), b2a, nullptr))
            return false;
        // The two lists grow in step: entry i of one belongs with entry i of the other. A node
        // that meets several partners is listed once for each.
        pThisLeaves->Add(const_cast<WQAABBTreeNode*>(pA));
        pOtherLeaves->Add(const_cast<WQAABBTreeNode*>(pB));
        return true;
    }
    if (!PassesBoxLeafTests(pA, pB, b2a, a2b))
        return false;
    if (DescendIntoA(pA, pB))
    {
        const bool bLeft = IntersectNodes(AsInternal(pA)->m_pLeft, pB, b2a, a2b, pThisLeaves, pOtherLeaves);
        // Both halves are evaluated before they are combined; putting the calls into the || itself
        // would skip the right half after a hit on the left and lose pairs.
        const bool bRight = IntersectNodes(AsInternal(pA)->m_pRight, pB, b2a, a2b, pThisLeaves, pOtherLeaves);
        return bLeft || bRight;
    }
    const bool bLeft = IntersectNodes(pA, AsInternal(pB)->m_pLeft, b2a, a2b, pThisLeaves, pOtherLeaves);
    const bool bRight = IntersectNodes(pA, AsInternal(pB)->m_pRight, b2a, a2b, pThisLeaves, pOtherLeaves);
    return bLeft || bRight;
}

// The same descent as IntersectNodes(), but it stops at the first hit and records no nodes.
bool WQAABBTree::IntersectNodesAny(const WQAABBTreeNode* pA, const WQAABBTreeNode* pB, const WQMatrix4& b2a,
                                   const WQMatrix4& a2b)
{
    if (!Intersect(pA->m_boundingBox, pB->m_boundingBox, b2a))
        return false;
    if (pA->IsTerminal() && pB->IsTerminal())
    {
        m_iNumLeafLeafTests++;
        // When either side is a group, the overlap of the boxes is enough for a hit; only two
        // leaves go on to IntersectLeaves().
        return !(IsLeaf(pA) && IsLeaf(pB)) || IntersectLeaves(AsLeaf(pA), AsLeaf(pB), b2a, nullptr);
    }
    if (!PassesBoxLeafTests(pA, pB, b2a, a2b))
        return false;
    if (DescendIntoA(pA, pB))
        return IntersectNodesAny(AsInternal(pA)->m_pLeft, pB, b2a, a2b) ||
               IntersectNodesAny(AsInternal(pA)->m_pRight, pB, b2a, a2b);
    return IntersectNodesAny(pA, AsInternal(pB)->m_pLeft, b2a, a2b) ||
           IntersectNodesAny(pA, AsInternal(pB)->m_pRight, b2a, a2b);
}

bool WQAABBTree::IntersectTree(const WQAABBTree& other, const WQMatrix4& thisMatrix, const WQMatrix4& otherMatrix,
                               WQAABBTreeNodeList* pThisLeaves, WQAABBTreeNodeList* pOtherLeaves)
{
    RVK_ASSERT(pThisLeaves && pOtherLeaves);
    WQMatrix4 b2a, a2b;
    // False covers a matrix without an inverse and an empty tree as well as trees that do not
    // meet.
    if (!PlacementMatrices(thisMatrix, otherMatrix, &b2a, &a2b) || !m_pRoot || !other.m_pRoot)
        return false;
    return IntersectNodes(m_pRoot, other.m_pRoot, b2a, a2b, pThisLeaves, pOtherLeaves);
}

bool WQAABBTree::IntersectTreeAny(const WQAABBTree& other, const WQMatrix4& thisMatrix, const WQMatrix4& otherMatrix)
{
    WQMatrix4 b2a, a2b;
    if (!PlacementMatrices(thisMatrix, otherMatrix, &b2a, &a2b) || !m_pRoot || !other.m_pRoot)
        return false;
    return IntersectNodesAny(m_pRoot, other.m_pRoot, b2a, a2b);
}

// Intersects in the frame of A and then moves the lines out through matrixA, so they end in the
// common frame that both matrices lead to.
bool WQAABBTree::IntersectLeafLines(const WQAABBTreeNodeLeaf* pA, const WQAABBTreeNodeLeaf* pB,
                                    const WQMatrix4& matrixA, const WQMatrix4& matrixB, WQVectorArray* paLines)
{
    RVK_ASSERT(paLines);
    WQMatrix4 inverseA;
    if (!matrixA.Invert(&inverseA))
        return false;
    if (!IntersectLeaves(pA, pB, inverseA * matrixB, paLines))
        return false;
    if (paLines->GetNumItems() > 0)
        paLines->Transform(matrixA, 0, 0);
    return true;
}

bool WQAABBTree::IntersectLeafPairs(const WQAABBTreeNodeList& leavesA, const WQAABBTreeNodeList& leavesB,
                                    const WQMatrix4& matrixA, const WQMatrix4& matrixB, WQVectorArray* paLines)
{
    RVK_ASSERT(paLines);
    // The lists are read as pairs by position, as IntersectTree() fills them, so unequal lengths
    // cannot be matched up.
    if (leavesA.GetSize() != leavesB.GetSize())
        return false;
    for (int i = 0; i < leavesA.GetSize(); i++)
    {
        // A group has no leaf objects left to intersect, so pairs with one contribute no lines.
        if (!IsLeaf(leavesA[i]) || !IsLeaf(leavesB[i]))
            continue;
        // A fresh array for each pair keeps lines already in the common frame from being
        // transformed a second time.
        WQVectorArray lines;
        if (IntersectLeafLines(AsLeaf(leavesA[i]), AsLeaf(leavesB[i]), matrixA, matrixB, &lines) &&
            lines.GetNumItems() > 0)
            paLines->Append(lines);
    }
    return paLines->GetNumItems() > 0;
}

void WQAABBTree::CollectTerminals(const WQAABBTreeNode* pNode, WQAABBTreeNodeList* pNodes) const
{
    // Accepts the null root of an empty tree.
    if (!pNode)
        return;
    if (pNode->IsTerminal())
    {
        pNodes->Add(const_cast<WQAABBTreeNode*>(pNode));
        return;
    }
    CollectTerminals(AsInternal(pNode)->m_pLeft, pNodes);
    CollectTerminals(AsInternal(pNode)->m_pRight, pNodes);
}

// Tests every terminal of one tree against every terminal of the other without descending: 100 and
// 50 terminals mean 5000 pairs. The result lists are paired by position as in IntersectNodes(),
// though the order of the pairs can differ.
bool WQAABBTree::IntersectAllLeaves(const WQAABBTree& other, const WQMatrix4& thisMatrix,
                                    const WQMatrix4& otherMatrix, WQAABBTreeNodeList* pThisLeaves,
                                    WQAABBTreeNodeList* pOtherLeaves)
{
    RVK_ASSERT(pThisLeaves && pOtherLeaves);
    WQMatrix4 thisInverse;
    if (!thisMatrix.Invert(&thisInverse))
        return false;
    const WQMatrix4 b2a = thisInverse * otherMatrix;

    // The leaves left in the leaf arrays (slot order), then the groups that replaced the others.
    auto terminals = [](const WQAABBTree& tree, WQAABBTreeNodeList* pList) {
        for (int i = 0; i < tree.m_iNumLeaves; i++)
            if (tree.m_ppLeaves[i])
                pList->Add(tree.m_ppLeaves[i]);
        WQAABBTreeNodeList all;
        tree.CollectTerminals(tree.m_pRoot, &all);
        // Leaves were already taken from the array above, so only groups are picked here;
        // otherwise each leaf would appear twice.
        for (int i = 0; i < all.GetSize(); i++)
            if (all[i]->m_cNodeType == WQ_AB_LEAFGROUP)
                pList->Add(all[i]);
    };
    WQAABBTreeNodeList thisNodes, otherNodes;
    terminals(*this, &thisNodes);
    terminals(other, &otherNodes);

    bool bFound = false;
    for (int i = 0; i < thisNodes.GetSize(); i++)
    {
        for (int j = 0; j < otherNodes.GetSize(); j++)
        {
            // Counted before the box test, so each pair adds one even if its boxes are apart;
            // IntersectNodes() counts only pairs that passed it.
            m_iNumLeafLeafTests++;
            const WQAABBTreeNode* pA = thisNodes[i];
            const WQAABBTreeNode* pB = otherNodes[j];
            // The exact test presumes overlapping boxes.
            if (!Intersect(pA->m_boundingBox, pB->m_boundingBox, b2a))
                continue;
            if (IsLeaf(pA) && IsLeaf(pB) && !IntersectLeaves(AsLeaf(pA), AsLeaf(pB), b2a, nullptr))
                continue;
            pThisLeaves->Add(const_cast<WQAABBTreeNode*>(pA));
            pOtherLeaves->Add(const_cast<WQAABBTreeNode*>(pB));
            bFound = true;
        }
    }
    return bFound;
}
