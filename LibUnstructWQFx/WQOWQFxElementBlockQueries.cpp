/*
 * Looks up element IDs across the groups and merges the groups into one WQDataFEMElements. The
 * conversion first has GroupsAreConsistent check counts, indices and IDs, then works out where
 * each element's nodes start, and finally copies group by group; the copy indexes the arrays
 * directly and depends on that check. The ID queries work in group order and ignore element
 * indices. The groups must be in memory beforehand, because GetNumElements may otherwise report
 * the descriptor's count while there is nothing to walk through.
 */
#include <vector>

#include "WQOFEMElements.h"
#include "WQOWQFxElementBlock.h"
#include "rvkAssert.h"

namespace {

// The number of values by which a group advances the running offset in the merged connectivity.
// For fixed-size types surplus values in the array are not counted, matching what the copy loop
// consumes.
int GroupConnectLength(const WQFxElementBlockGroup* pGroup)
{
    if (pGroup->elementType == WQFEM_POLYHEDRONS)
        return pGroup->aiElementNodes.GetNumItems();
    return WQFEMGetNumElementNodes(pGroup->elementType) * pGroup->iNumElements;
}

// The groups come from a file or from callers: the conversion indexes with their counts,
// element indices and IDs, so they must agree before anything is copied.
bool GroupsAreConsistent(WQFxElementBlock* pBlock, int iNumElements)
{
    const int iNumGroups = pBlock->GetNumElementGroups();
    // One flag per element of the merged list. The negative case is mapped to 0 before the cast,
    // which would otherwise turn it into a huge size.
    std::vector<char> abPlaced(static_cast<size_t>(iNumElements > 0 ? iNumElements : 0), 0);
    int iRunning = 0;
    int iPlaced = 0;
    for (int g = 0; g < iNumGroups; g++)
    {
        const WQFxElementBlockGroup* pGroup = pBlock->GetElementGroup(g);
        RVK_ASSERT(pGroup);
        const int n = pGroup->iNumElements;
        if (n < 0)
            return false;
        if (pGroup->elementType == WQFEM_POLYHEDRONS)
        {
            // The count array may be longer than n; only its first n values are used here and in
            // the conversion.
            if (pGroup->aiPolyhedronElementNodeCounts.GetNumItems() < n)
                return false;
            // Widened so that large counts cannot overflow while being added.
            long long iSum = 0;
            for (int k = 0; k < n; k++)
            {
                const int iCount = pGroup->aiPolyhedronElementNodeCounts[k];
                if (iCount < 0)
                    return false;
                iSum += iCount;
            }
            // Must match exactly: counts 8, 6 and 10 need 24 stored values. The conversion
            // advances by these counts within a group but by the array's size between groups, and
            // the two have to agree.
            if (iSum != pGroup->aiElementNodes.GetNumItems())
                return false;
        }
        else if (pGroup->aiElementNodes.GetNumItems() <
                 static_cast<long long>(WQFEMGetNumElementNodes(pGroup->elementType)) * n)
            return false;

        const bool bIndices = pGroup->aiElementIndices.GetNumItems() > 0;
        // Indices are optional, but a group that has them must supply one for each of its
        // elements.
        if (bIndices && pGroup->aiElementIndices.GetNumItems() < n)
            return false;
        // When the block carries IDs, each element needs a non-negative one, as the conversion
        // copies the first n without looking further.
        if (pBlock->HasIDs())
        {
            if (pGroup->aiElementIDs.GetNumItems() < n)
                return false;
            for (int k = 0; k < n; k++)
                if (pGroup->aiElementIDs[k] < 0)
                    return false;
        }
        // Every element lands on its own place among the n, the running index continuing after
        // the last index of an indexed group as the conversion's does.
        for (int k = 0; k < n; k++, iRunning++, iPlaced++)
        {
            if (bIndices)
                iRunning = pGroup->aiElementIndices[k];
            // The range test has to come before the flag is read, since an index from the file
            // could lie outside the vector. A place already taken means a duplicate.
            if (iRunning < 0 || iRunning >= iNumElements || abPlaced[static_cast<size_t>(iRunning)])
                return false;
            abPlaced[static_cast<size_t>(iRunning)] = 1;
        }
    }
    // The places were distinct and in range, so equal numbers mean that none was left empty. A
    // block whose groups were never loaded fails here when its descriptor states elements.
    return iPlaced == iNumElements;
}

}  // namespace

int WQFxElementBlock::GetElementIndex(int iElementID)
{
    // Elements in the groups already searched. With groups of 10 and 5 elements, an ID found at
    // position 2 of the second group gives 12.
    int iPassed = 0;
    for (int g = 0; g < m_apElementGroups.GetSize(); g++)
    {
        const WQFxElementBlockGroup* pGroup = m_apElementGroups[g];
        RVK_ASSERT(pGroup);
        const int iPos = pGroup->aiElementIDs.Find(iElementID, 0, true);
        // The first group containing the ID wins; later groups are not searched for duplicates.
        if (iPos >= 0)
            return iPassed + iPos;
        iPassed += pGroup->iNumElements;
    }
    return -1;
}

bool WQFxElementBlock::GetElementIDs(WQIntArray* paiElementIDs)
{
    RVK_ASSERT(paiElementIDs);
    const int iNumElements = GetNumElements();
    if (iNumElements > 0)
        paiElementIDs->Allocate(iNumElements, -1, false);
    else
        paiElementIDs->SetNumItems(0);  // the array refuses a size of 0
    for (int g = 0; g < m_apElementGroups.GetSize(); g++)
    {
        const WQFxElementBlockGroup* pGroup = m_apElementGroups[g];
        RVK_ASSERT(pGroup);
        // A group without IDs contributes nothing, which the assertion on the total below then
        // catches if the group has elements.
        if (pGroup->aiElementIDs.GetNumItems() > 0)
            paiElementIDs->Add(pGroup->aiElementIDs);
    }
    RVK_ASSERT(paiElementIDs->GetNumItems() == iNumElements);
    return true;
}

WQDataFEMElements* WQFxElementBlock::CreateDataFEMElements()
{
    // Both totals are taken before the check because the first is its input and both size the
    // allocation afterwards.
    const int iNumElements = GetNumElements();
    const int iNumConnects = GetNumConnects();
    const int iNumGroups = m_apElementGroups.GetSize();
    // Done before anything is allocated, so a refusal has nothing to clean up and the loops below
    // can index freely.
    if (!GroupsAreConsistent(this, iNumElements))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Inconsistent element group data (Element block ID %1)").arg(m_iID));
        return nullptr;
    }

    // Elements placed by index: their starts follow the index order, not the group order.
    std::vector<int> aiStarts;
    // With a single group, or when the first one has no indices, aiStarts stays empty and the copy
    // loop uses the running offset instead.
    if (iNumGroups >= 2 && m_apElementGroups[0]->aiElementIndices.GetNumItems() > 0)
    {
        // Collects each element's node count at its final position, with -1 marking places that no
        // indexed group fills.
        std::vector<int> aiCounts(static_cast<size_t>(iNumElements), -1);
        for (int g = 0; g < iNumGroups; g++)
        {
            const WQFxElementBlockGroup* pGroup = m_apElementGroups[g];
            if (pGroup->aiElementIndices.GetNumItems() == 0)
                continue;
            for (int k = 0; k < pGroup->iNumElements; k++)
                aiCounts[static_cast<size_t>(pGroup->aiElementIndices[k])] =
                    pGroup->elementType == WQFEM_POLYHEDRONS ? pGroup->aiPolyhedronElementNodeCounts[k]
                                                             : WQFEMGetNumElementNodes(pGroup->elementType);
        }
        // An element of a group without indices keeps -1, which would shift every start after it.
        for (int iCount : aiCounts)
            if (iCount < 0)
            {
                WQFX_BLOCK_LOG_ERROR(
                    rvk::String("Inconsistent element group data (Element block ID %1)").arg(m_iID));
                return nullptr;
            }
        // Each start is the sum of the counts before it: counts 4, 8, 4 give starts 0, 4, 12.
        aiStarts.assign(static_cast<size_t>(iNumElements), 0);
        for (size_t i = 1; i < aiStarts.size(); i++)
            aiStarts[i] = aiStarts[i - 1] + aiCounts[i - 1];
    }

    WQDataFEMElements* pElements = new WQDataFEMElements();
    // Counts set at once: starts, types and IDs are stored by element index.
    pElements->Allocate(iNumElements, iNumConnects, iNumGroups >= 2, HasIDs(), false, 0, true);
    // With one group there is a single type, so it is set once; with two or more the types are
    // stored per element in the loop below.
    if (iNumGroups == 1)
        pElements->SetCommonElementType(m_apElementGroups[0]->elementType);

    // Declared outside the loops so that a group without indices continues after the last element
    // of the group before it.
    int iElement = 0;
    int iOffset = 0;
    for (int g = 0; g < iNumGroups; g++)
    {
        const WQFxElementBlockGroup* pGroup = m_apElementGroups[g];
        RVK_ASSERT(pGroup);
        const bool bPolyhedron = pGroup->elementType == WQFEM_POLYHEDRONS;
        const int iTypeNodes = bPolyhedron ? 0 : WQFEMGetNumElementNodes(pGroup->elementType);
        const bool bIndices = pGroup->aiElementIndices.GetNumItems() > 0;
        int iGroupPos = 0;  // position of the element's first value in the group's connectivity
        for (int k = 0; k < pGroup->iNumElements; k++)
        {
            if (bIndices)
                iElement = pGroup->aiElementIndices[k];
            const int iNumValues = bPolyhedron ? pGroup->aiPolyhedronElementNodeCounts[k] : iTypeNodes;
            // In group order, if earlier groups hold 40 values, an element whose nodes begin at
            // position 8 of its group starts at 48.
            pElements->SetElementStartNode(
                iElement, aiStarts.empty() ? iOffset + iGroupPos : aiStarts[static_cast<size_t>(iElement)]);
            if (iNumGroups >= 2)
                pElements->SetElementType(iElement, pGroup->elementType);
            // A polyhedron may have a count of 0; it still gets a start, type and ID, but there
            // are no nodes to copy.
            if (iNumValues > 0)
                pElements->SetElementNodes(iElement, iNumValues, pGroup->aiElementNodes.GetPtr() + iGroupPos);
            if (HasIDs())
                pElements->SetElementID(iElement, pGroup->aiElementIDs[k]);
            iGroupPos += iNumValues;
            iElement++;
        }
        // Equals what iGroupPos reached, because the consistency check tied the counts to the
        // connectivity length.
        iOffset += GroupConnectLength(pGroup);
    }

    pElements->SetNumElements(iNumElements);
    return pElements;
}
