/*
 * Builds and queries a bounding box tree over finite elements, so that the element around a point
 * is found without testing them all. BuildTree() calls CreateLeaves(), which writes one record per
 * element through CreateElementLeaves(). FindElement() then lets FindLeaves() pick the terminal
 * nodes whose boxes hold the point and runs the exact element test on their elements. The boxes
 * are those of build time, so moved nodes call for a new build.
 */
#include "WQOAABBFEMElementsTree.h"

#include <algorithm>

#include "WQOBoundingBox.h"
#include "WQODataFEMGeometry.h"
#include "WQOFEMElements.h"
#include "rvkAssert.h"

//--------------------------------------------------------------------------------------------------
// WQAABBFEMTreeBase
//--------------------------------------------------------------------------------------------------

WQAABBFEMTreeBase::WQAABBFEMTreeBase()
{
    m_bUseLeafGroups = true;
    // The build compares with a strict less-than, so a group holds at most 32 elements.
    m_iLeafGroupLimit = 33;
}

void WQAABBFEMTreeBase::CreateElementLeaves(const WQDataFEMElements* pElements, const WQNodes* pNodes,
                                            int iNumElements)
{
    // Records only: the build makes leaf objects for the few elements left outside groups.
    WQAABBTreeBuildItems* pItems = AllocateLeafItems(iNumElements);
    // Corners are computed in batches into fixed stack arrays: 600 elements take rounds of 256,
    // 256 and 88.
    const int iChunk = 256;
    WQVector avMin[iChunk], avMax[iChunk];
    WQAABBTreeBox box;
    for (int iFirst = 0; iFirst < iNumElements; iFirst += iChunk)
    {
        const int iCount = std::min(iChunk, iNumElements - iFirst);
        pElements->ComputeElementBoxCorners(iFirst, iCount, pNodes, avMin, avMax);
        for (int k = 0; k < iCount; k++)
        {
            box.SetFromCorners(avMin[k], avMax[k]);
            // Slot and index start out equal, but the build swaps records between slots. The
            // stored index is what still names the element afterwards.
            pItems->Set(iFirst + k, box, iFirst + k);
        }
    }
}

// The first element that passes the exact test wins, so a point on a face shared by two elements
// yields whichever is met first. On failure the output index is left as it was; it may be null
// when only the answer matters.
bool WQAABBFEMTreeBase::FindElementIn(const WQDataFEMElements* pElements, const WQNodes* pNodes,
                                      const WQVector& point, int* piElementIndex) const
{
    WQAABBTreeNodeList nodes;
    if (!FindLeaves(point, &nodes))
        return false;
    auto found = [&](int iElement) {
        int iSurfaceIndex = -1;
        if (!pElements->IsPointInElement(iElement, point, pNodes, &iSurfaceIndex))
            return false;
        if (piElementIndex)
            *piElementIndex = iElement;
        return true;
    };
    for (int i = 0; i < nodes.GetSize(); i++)
    {
        const WQAABBTreeNode* pNode = nodes[i];
        if (pNode->m_cNodeType == WQ_AB_LEAF)
        {
            if (found(static_cast<const WQAABBTreeNodeLeaf*>(pNode)->m_iIndex))
                return true;
        }
        else
        {
            RVK_ASSERT(pNode->m_cNodeType == WQ_AB_LEAFGROUP);
            // A group has one box around all its elements, so a point in that box may lie in any
            // or none of them, and each index needs the exact test.
            const WQIntArray& aiIndices = static_cast<const WQAABBTreeNodeLeafGroup*>(pNode)->m_aiIndices;
            for (int k = 0; k < aiIndices.GetNumItems(); k++)
                if (found(aiIndices[k]))
                    return true;
        }
    }
    return false;
}

//--------------------------------------------------------------------------------------------------
// WQAABBFEMPartElementsTree
//--------------------------------------------------------------------------------------------------

WQAABBFEMPartElementsTree::WQAABBFEMPartElementsTree() : m_pPart(nullptr) {}

void WQAABBFEMPartElementsTree::CreateLeaves()
{
    RVK_ASSERT(m_pPart);
    const int iNumElements = m_pPart->GetNumElements();
    const WQDataFEMElements* pElements = m_pPart->GetElements();
    // With no leaves made, BuildTree() ends with an empty tree and still reports success.
    if (!pElements || iNumElements <= 0)
        return;
    CreateElementLeaves(pElements, m_pPart->GetNodes(), iNumElements);
}

bool WQAABBFEMPartElementsTree::FindElement(const WQVector& point, int* piElementIndex) const
{
    // A query without a part or elements is a plain miss, while CreateLeaves() asserts that the
    // part is set.
    if (!m_pPart || !m_pPart->GetElements())
        return false;
    return FindElementIn(m_pPart->GetElements(), m_pPart->GetNodes(), point, piElementIndex);
}

//--------------------------------------------------------------------------------------------------
// WQAABBFEMElementsTree
//--------------------------------------------------------------------------------------------------

WQAABBFEMElementsTree::WQAABBFEMElementsTree(const WQDataFEMElements* pElements, const WQNodes* pNodes)
    : m_pElements(pElements), m_pNodes(pNodes)
{
}

void WQAABBFEMElementsTree::CreateLeaves()
{
    RVK_ASSERT(m_pElements && m_pNodes);
    const int iNumElements = m_pElements->GetNumElements();
    if (iNumElements < 1)
        return;
    CreateElementLeaves(m_pElements, m_pNodes, iNumElements);
}

bool WQAABBFEMElementsTree::FindElement(const WQVector& point, int* piElementIndex) const
{
    if (!m_pElements || !m_pNodes)
        return false;
    return FindElementIn(m_pElements, m_pNodes, point, piElementIndex);
}
