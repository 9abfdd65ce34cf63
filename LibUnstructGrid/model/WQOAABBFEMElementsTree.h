#pragma once

// Bounding-box trees over finite elements: one leaf per element, boxed by its nodes, grouped
// in ranges of fewer than 33 elements; they find the element that contains a point. The
// trees keep no copy of the nodes or the connectivity: after either changes, build again.

#include "WQOBBTree.h"

class WQDataFEMElements;
class WQDataFEMPart;
class WQNodes;

// What both element trees share.
class WQAABBFEMTreeBase : public WQAABBTree
{
protected:
    WQAABBFEMTreeBase();
    void CreateElementLeaves(const WQDataFEMElements* pElements, const WQNodes* pNodes, int iNumElements);
    // The build records of elements iFirst .. iFirst + iCount - 1 (slot and item: the element
    // index), each box as ComputeElementBoundingBox gives it on a reset box. With iVectorBytes
    // 32 or more (the processor must have such vectors, see GetVectorBytes), runs of 8-node
    // elements go through a vector kernel; any other element, and every element with 16,
    // through the element boxes.
    // True when each of those elements has 8 nodes starting at 8 times its index.
    static bool ComputeElementRecords(const WQDataFEMElements* pElements, const WQNodes* pNodes, int iFirst,
                                      int iCount, int iVectorBytes, WQAABBTreeBuildItems* pItems);
    // The first element, in query order (depth first, ascending within a group), that holds
    // the point.
    bool FindElementIn(const WQDataFEMElements* pElements, const WQNodes* pNodes, const WQVector& point,
                       int* piElementIndex) const;

    // 8 when the last build found every element's nodes at 8 times its index in the
    // connectivity, 0 otherwise: a query then reads them without the start array.
    int m_iNodesPerElement;
};

// The elements of one FEM part.
class WQAABBFEMPartElementsTree : public WQAABBFEMTreeBase
{
public:
    WQAABBFEMPartElementsTree();

    void SetPart(const WQDataFEMPart* pPart) { m_pPart = pPart; }
    const WQDataFEMPart* GetPart() const { return m_pPart; }
    void CreateLeaves() override;
    // *piElementIndex (may be null) is written only when an element is found.
    bool FindElement(const WQVector& point, int* piElementIndex) const;

private:
    const WQDataFEMPart* m_pPart;
};

// A bare connectivity with its nodes.
class WQAABBFEMElementsTree : public WQAABBFEMTreeBase
{
public:
    WQAABBFEMElementsTree(const WQDataFEMElements* pElements, const WQNodes* pNodes);

    void CreateLeaves() override;
    bool FindElement(const WQVector& point, int* piElementIndex) const;

private:
    const WQDataFEMElements* m_pElements;
    const WQNodes* m_pNodes;
};
