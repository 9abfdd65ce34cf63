// A FEM part in space: its element box tree, results carried onto cut surfaces, and the
// elements a spatial partitioner accepts.

#include <algorithm>
#include <memory>

#include "WQOAABBFEMElementsTree.h"
#include "WQODataFEMGeometry.h"
#include "WQODataMetaData.h"
#include "WQODataResults.h"
#include "WQODataSets.h"
#include "WQODoubleArray.h"
#include "WQOFEMElements.h"
#include "WQOGeometry.h"
#include "WQOLinAlgebraUtils.h"
#include "WQOPartitioner.h"
#include "WQOSelection.h"
#include "WQOVectorArray.h"
#include "rvkAssert.h"

// The tree is rebuilt unless one exists, no rebuild is forced, and both the node and element
// versions recorded at the last build still match the part. Either path returns true.
bool WQDataFEMPart::UpdateElementTree(bool bForce)
{
    if (m_pElementTree && !bForce && m_iTreeNodesVersion == GetNodesVersion() &&
        m_iTreeElementsVersion == GetElementsVersion())
        return true;
    // Deleting a null pointer does nothing, so the first build and a rebuild share this path.
    delete m_pElementTree;
    m_pElementTree = new WQAABBFEMPartElementsTree;
    m_pElementTree->SetPart(this);
    m_pElementTree->SetUseLeafGroups(true);
    m_pElementTree->BuildTree();
    // ComputeCutSurface compares this same pair before it uses the tree, so an edit to either
    // nodes or elements makes the tree stale for it until the next call here.
    m_iTreeNodesVersion = GetNodesVersion();
    m_iTreeElementsVersion = GetElementsVersion();
    return true;
}

namespace {

// Whether every node of the element indexes a value of an array of iNumValues.
bool NodesIndexValues(const int* piNodes, int iNumNodes, int iNumValues)
{
    // An element with no nodes passes. With 8 values, index 7 passes, while 8 and -1 fail.
    for (int k = 0; k < iNumNodes; k++)
        if (piNodes[k] < 0 || piNodes[k] >= iNumValues)
            return false;
    return true;
}

}  // namespace

// Works in two passes: first find the element around each surface node, then read the results from
// that element at the node's position. Surface nodes are taken through pMatrix, when given, to
// reach the space of the element coordinates. False is returned only for a part without elements;
// a node found in no element is skipped and does not make the call fail.
bool WQDataFEMPart::ComputeCutSurface(WQCutSurface* pCutSurface, const WQMatrix4* pMatrix,
                                      const WQDataPartScalarResult* pScalarResult,
                                      const WQDataPartVectorResult* pVectorResult, const WQNodes* pFEMPartNodes) const
{
    RVK_ASSERT(pCutSurface);
    RVK_ASSERT(pCutSurface->pNodes);
    RVK_ASSERT(pCutSurface->pIFS);
    const int N = pCutSurface->pNodes->GetNumNodes();
    if (!m_pElements)
        return false;

    const WQRealArray* pafValues = nullptr;
    int iScalarMapping = WQFEM_RESMAPPING_UNDEFINED;
    if (pScalarResult)
    {
        // The array is resized only when its count differs from N. Nodes outside the elements are
        // not written below, so their entries keep whatever the array holds after this step.
        RVK_ASSERT(pCutSurface->pFringes);
        if (pCutSurface->pFringes->GetNumResults() != N)
            pCutSurface->pFringes->SetNumResults(N);
        pafValues = pScalarResult->GetResults();
        iScalarMapping = pScalarResult->GetResultMapping();
    }
    const WQVectorArray* paVectors = nullptr;
    if (pVectorResult)
    {
        RVK_ASSERT(pCutSurface->pVectors);
        if (pCutSurface->pVectors->GetNumVectors() != N)
            pCutSurface->pVectors->SetNumVectors(N);
        paVectors = pVectorResult->GetVectors();
    }

    const WQDataFEMElements* pElements = m_pElements;
    // Nodes given by the caller replace the part's own in both the search and the interpolation,
    // so the two agree on where an element lies.
    const WQNodes* pEltNodes = pFEMPartNodes ? pFEMPartNodes : m_pNodes;
    RVK_ASSERT(pElements && pEltNodes);
    const WQVectorArray* pEltNodesVec = pEltNodes->GetNodeArray();
    RVK_ASSERT(pEltNodesVec);
    // Tested after the result arrays are sized, so an empty surface also ends with matching, empty
    // results.
    if (N < 1)
        return true;

    // The tree answers for the part's own nodes only, and only while it matches them: a tree
    // built before the last edit could name elements that no longer exist.
    const WQVectorArray* paSurfaceNodes = pCutSurface->pNodes->GetNodeArray();
    const bool bUseTree = m_pElementTree && pEltNodes == m_pNodes && m_iTreeNodesVersion == GetNodesVersion() &&
                          m_iTreeElementsVersion == GetElementsVersion();
    WQIntArray aiElements;
    if (bUseTree)
    {
        aiElements.Allocate(N, -1, true);
        for (int i = 0; i < N; i++)
        {
            WQVector point = paSurfaceNodes->Get(i);
            if (pMatrix)
                point.Transform(*pMatrix);
            // Starting at -1 means that a search which sets nothing marks the node as outside, and
            // the second pass skips it.
            int e = -1;
            m_pElementTree->FindElement(point, &e);
            aiElements[i] = e;
        }
    }
    else
        pElements->FindElementsContainingPoints(paSurfaceNodes, pMatrix, pEltNodes, &aiElements);

    const WQVector* pCoords = pEltNodesVec->GetPtr();
    // The bound on the item count matters for FindElementsContainingPoints, which fills the list
    // itself: a list shorter than N ends the loop early.
    for (int i = 0; i < N && i < aiElements.GetNumItems(); i++)
    {
        const int e = aiElements[i];
        if (e < 0)
            continue;
        // Transforms a local copy again, since the first pass kept only element indices; the
        // surface's own nodes stay untouched.
        WQVector point = paSurfaceNodes->Get(i);
        if (pMatrix)
            point.Transform(*pMatrix);
        const int* piNodes = pElements->GetElementNodes(e);
        // At most 16 nodes take part. For a 20-node element the last four are neither checked
        // against the values nor weighed in the interpolation.
        const int iNumNodes = std::min(pElements->GetNumElementNodes(e), 16);

        if (pScalarResult)
        {
            // The undefined value stays when the mapping is neither by node nor by element, or
            // when a node has no value. It is still written, so a located node does not keep an
            // old fringe value.
            double dValue = WQ_UNDEFINED_DOUBLE;
            if (iScalarMapping == WQFEM_RESMAPPING_NODES)
            {
                if (NodesIndexValues(piNodes, iNumNodes, pafValues->GetNumItems()))
                    WQInterpolateInverseDistance(pCoords, piNodes, iNumNodes, pafValues->GetPtr(), nullptr, 1, &point,
                                                 &dValue, nullptr);
            }
            else if (iScalarMapping == WQFEM_RESMAPPING_ELEMENTS)
                dValue = pScalarResult->GetResult(e);
            pCutSurface->pFringes->SetResult(i, dValue);
        }
        // Node vectors are interpolated and element vectors taken whole; other layouts cannot
        // be read by node and leave the surface vector as it was.
        if (paVectors)
        {
            const int iVectorMapping = pVectorResult->GetResultMapping();
            // A node index beyond the vectors also leaves the surface vector unchanged, unlike the
            // scalar case, which writes the undefined value.
            if (iVectorMapping == WQFEM_RESMAPPING_NODES && NodesIndexValues(piNodes, iNumNodes, paVectors->GetNumItems()))
            {
                WQVector vector(0.0, 0.0, 0.0);
                WQInterpolateInverseDistance(pCoords, piNodes, iNumNodes, nullptr, paVectors->GetPtr(), 1, &point,
                                             nullptr, &vector);
                pCutSurface->pVectors->SetVector(i, vector);
            }
            else if (iVectorMapping == WQFEM_RESMAPPING_ELEMENTS && e < paVectors->GetNumItems())
                pCutSurface->pVectors->SetVector(i, paVectors->Get(e));
        }
    }
    return true;
}

// Adds to pSet each visible element that the partitioner accepts. Plane partitioners first try to
// reject the whole part by its box, then pick a test per element. A part without elements or
// coordinates adds nothing and still counts as success.
bool WQDataFEMPart::PartitionElements(WQPartitioner* pPartitioner, WQDataSet* pSet, const unsigned char* pubFlags,
                                      unsigned char ubMask, unsigned char ubValue, const WQNodes* pNodes) const
{
    RVK_ASSERT(pPartitioner && pSet);
    const WQNodes* pUsed = pNodes ? pNodes : m_pNodes;
    if (!m_pElements || !pUsed || !pUsed->GetNodeArray())
        return true;
    RVK_ASSERT(pSet->GetType() == WQ_ITEM_ELEMENT);
    // One item serves the whole loop: the part ID stays fixed and only the element index changes.
    WQDataSetItem item(GetGeometryPartID(), 0);
    const WQVectorArray& aCoords = *pUsed->GetNodeArray();

    const WQPartitionerPlanes* pPlanes = dynamic_cast<const WQPartitionerPlanes*>(pPartitioner);
    bool bFastTest = false;
    if (pPlanes && aCoords.GetNumItems() > 0)
    {
        // The box of the coordinates themselves: a cached box may be out of date.
        WQBoundingBox box;
        box.Reset();
        box.Add(aCoords);
        // With every plane also accepting the on-plane side, a rejected box rejects every
        // element inside it.
        std::unique_ptr<WQPartitioner> pClone(pPlanes->Clone());
        // The masks are widened on a clone because the element tests below still need the caller's
        // own masks. The cast relies on Clone giving back the same class as pPlanes.
        WQPartitionerPlanes* pWidened = static_cast<WQPartitionerPlanes*>(pClone.get());
        for (int i = 0; i < pWidened->GetNumPlanes(); i++)
            pWidened->GetPlane(i)->SetPositionMask(pWidened->GetPlane(i)->GetPositionMask() | WQPartitionPlane::ON);
        if (!pWidened->TestBox(box))
            return true;
        // One plane that accepts the on-plane side is enough to turn TestIndexedCoords off for the
        // whole part; elements with two or more surfaces then go to TestElement.
        bFastTest = true;
        for (int i = 0; i < pPlanes->GetNumPlanes(); i++)
            if (pPlanes->GetPlane(i)->GetPositionMask() & WQPartitionPlane::ON)
                bFastTest = false;
    }

    WQIntArray aiSurface;
    const int iNumElements = m_pElements->GetNumElements();
    for (int e = 0; e < iNumElements; e++)
    {
        if (!m_pElements->IsElementVisible(e, pubFlags, ubMask, ubValue))
            continue;
        const int* piNodes = m_pElements->GetElementNodes(e);
        const int iNumNodes = m_pElements->GetNumElementNodes(e);
        const int iNumSurfaces = m_pElements->GetNumElementSurfaces(e);
        bool bAccepted = false;
        // An element with fewer than two surfaces is tested as a single polygon over its own node
        // list, whatever the kind of partitioner.
        if (iNumSurfaces < 2)
            bAccepted = pPartitioner->TestPolygon(aCoords, piNodes, iNumNodes);
        else if (bFastTest)
            bAccepted = pPartitioner->TestIndexedCoords(aCoords, piNodes, iNumNodes);
        else if (pPlanes)
            bAccepted = pPlanes->TestElement(m_pElements, e, aCoords);
        else
        {
            // One accepted surface accepts the element, so a hexahedron whose third surface passes
            // has three of its six tested.
            for (int s = 0; s < iNumSurfaces && !bAccepted; s++)
            {
                m_pElements->GetSurfaceConnects(e, static_cast<unsigned char>(s), &aiSurface);
                bAccepted = pPartitioner->TestPolygon(aCoords, aiSurface.GetPtr(), aiSurface.GetNumItems());
            }
        }
        if (bAccepted)
        {
            item.SetElementIndex(e);
            pSet->AddItem(item);
        }
    }
    return true;
}

// Runs the parts with their own nodes and no flags, collecting into one shared set where the part
// ID in each item tells them apart. Null parts are skipped. A failing part stops the loop, and
// items added before it remain in the set.
bool WQDataFEMGeometry::PartitionElements(WQPartitioner* pPartitioner, WQDataSet* pSet) const
{
    RVK_ASSERT(pPartitioner && pSet);
    for (int i = 0; i < m_apParts.GetSize(); i++)
    {
        const WQDataFEMPart* pPart = m_apParts[i];
        if (pPart && !pPart->PartitionElements(pPartitioner, pSet, nullptr, 0, 0, nullptr))
            return false;
    }
    return true;
}
