/*
 * Implements the work on a whole FEM model: holding its geometry, querying and pruning its result
 * lists, and converting between displacements and vector results. Results are looked up by key in
 * the lists, then matched to the geometry by part index, so slot i of a result belongs to part i
 * of the geometry. Operations that need nodes or elements stop early when no geometry is set.
 * Objects built here are held by a temporary reference until a list or a part slot has taken its
 * own. In the ID filters, -1 stands for no restriction.
 */
#include "WQODataFEMModel.h"

#include <algorithm>

#include "WQOBoundingBox.h"
#include "WQODataFEMGeometry.h"
#include "WQODataSets.h"
#include "WQOFEMElements.h"
#include "WQOGeometry.h"

// With no ID set the model reports -1, the same key WQGetResultKey gives for a null model.
WQDataFEMModel::WQDataFEMModel() : m_iID(-1), m_pGeometry(nullptr) {}

WQDataFEMModel::~WQDataFEMModel()
{
    // The lists would also release their contents in their own destructors; doing it here lets go
    // of the results before the geometry.
    m_apDisplacements.ReleaseAll();
    m_apScalarResults.ReleaseAll();
    m_apVectorResults.ReleaseAll();
    m_apElementResults.ReleaseAll();
    m_apTransformations.ReleaseAll();
    m_apVisibilityResults.ReleaseAll();
    m_apTensorResults.ReleaseAll();
    WQRefCountClass::Release(m_pGeometry);
    m_pGeometry = nullptr;
}

void WQDataFEMModel::SetGeometry(WQDataFEMGeometry* pGeometry)
{
    if (pGeometry == m_pGeometry)
        return;
    // The new reference is taken before the old one is given up, so the new geometry survives even
    // if the old one was what kept it alive.
    WQRefCountClass::AddRef(pGeometry);
    WQDataFEMGeometry* pOld = m_pGeometry;
    m_pGeometry = pGeometry;
    WQRefCountClass::Release(pOld);
}

int WQDataFEMModel::GetPartIndex(int iPartID) const
{
    // Also -1 without a geometry, so callers must test the index before using it.
    return m_pGeometry ? m_pGeometry->GetPartIndex(iPartID) : -1;
}

//--------------------------------------------------------------------------------------------------
// Bulk removal
//--------------------------------------------------------------------------------------------------

namespace {

// Each listed ID removes at most one result, the first with that key; IDs that are not found are
// ignored.
template <class List>
void RemoveListed(List& list, const WQResultIDArray& aIDs)
{
    for (int i = 0; i < aIDs.GetNumItems(); ++i)
        list.RemoveByID(aIDs.Get(i));
}

}  // namespace

bool WQDataFEMModel::RemoveListedDisplacements(const WQIntArray* paiIDs)
{
    // A null pointer and an empty list differ: null clears everything, an empty list removes
    // nothing.
    if (!paiIDs)
        return m_apDisplacements.ReleaseAll();
    for (int i = 0; i < paiIDs->GetNumItems(); ++i)
        m_apDisplacements.RemoveByID((*paiIDs)[i]);
    return true;
}

bool WQDataFEMModel::RemoveListedScalarResults(const WQResultIDArray& aIDs)
{
    RemoveListed(m_apScalarResults, aIDs);
    return true;
}

bool WQDataFEMModel::RemoveListedVectorResults(const WQResultIDArray& aIDs)
{
    RemoveListed(m_apVectorResults, aIDs);
    return true;
}

bool WQDataFEMModel::RemoveListedElementResults(const WQResultIDArray& aIDs)
{
    RemoveListed(m_apElementResults, aIDs);
    return true;
}

//--------------------------------------------------------------------------------------------------
// Minimum and maximum
//--------------------------------------------------------------------------------------------------

namespace {

// A result id of -1 takes every result; otherwise both ints must match.
bool PassesFilter(const WQResultID& filter, const WQResultID& id)
{
    // The second int is no wildcard: a filter of (7, -1) takes only (7, -1) and not (7, 2), while
    // (-1, 5) takes all.
    return filter.iResultID == -1 || filter == id;
}

}  // namespace

// Merges the ranges stored in the matching results for one mapping; the single values are not
// visited here.
bool WQDataFEMModel::GetScalarMinMax(const WQResultID& resultID, WQRealRangeWithIndex* pMinMax,
                                     int iResultMapping) const
{
    RVK_ASSERT(pMinMax);
    // Earlier contents of the caller's range are dropped, unlike in the range functions of the
    // part element results, which widen what they are given.
    pMinMax->Reset();
    for (int i = 0; i < m_apScalarResults.GetSize(); ++i)
    {
        const WQDataScalarResult* p = m_apScalarResults.Get(i);
        if (p && PassesFilter(resultID, p->GetResultID()))
            pMinMax->Include(p->GetRange(iResultMapping), false);
    }
    return pMinMax->IsValid(false);
}

// Works like GetScalarMinMax, but a vector result has one range and needs no mapping.
bool WQDataFEMModel::GetVectorMinMax(const WQResultID& resultID, WQRealRangeWithIndex* pMinMax) const
{
    RVK_ASSERT(pMinMax);
    pMinMax->Reset();
    for (int i = 0; i < m_apVectorResults.GetSize(); ++i)
    {
        const WQDataVectorResult* p = m_apVectorResults.Get(i);
        if (p && PassesFilter(resultID, p->GetResultID()))
            pMinMax->Include(p->GetResultRange(), true);
    }
    return pMinMax->IsValid(false);
}

bool WQDataFEMModel::GetDisplacementsMinMax(int iID, WQRealRangeWithIndex* pMinMax) const
{
    RVK_ASSERT(pMinMax);
    pMinMax->Reset();
    for (int i = 0; i < m_apDisplacements.GetSize(); ++i)
    {
        const WQDataDisplacements* p = m_apDisplacements.Get(i);
        // Displacements are keyed by a plain int, so the -1 test is written out here instead of
        // using PassesFilter.
        if (p && (iID == -1 || p->GetID() == iID))
            pMinMax->Include(p->GetDisplacementRange(), true);
    }
    return pMinMax->IsValid(false);
}

//--------------------------------------------------------------------------------------------------
// Pruning
//--------------------------------------------------------------------------------------------------

namespace {

// The largest reference count among the result's per-part objects; 0 without any.
template <class T>
int LargestPartRefCount(const T* pResult)
{
    // Counts of 1, 1 and 2 give 2, so a single part object that is also held elsewhere is enough
    // to keep the whole result.
    int iLargest = 0;
    for (int i = 0; i < pResult->GetNumParts(); ++i)
    {
        const int iCount = WQRefCountClass::GetRefCount(pResult->GetPart(i));
        if (iCount > iLargest)
            iLargest = iCount;
    }
    return iLargest;
}

}  // namespace

// Scalar and vector results are kept by ID, element results and displacements by the reference
// counts of their parts. Tensor results, transformations and visibility results are not touched.
int WQDataFEMModel::DeleteUnreferencedResults(const WQResultIDArray& scalarIDs, const WQResultIDArray& vectorIDs)
{
    int iCount = 0;
    // Going backwards is needed because Remove moves later results down by one: after index 2 is
    // removed, the old index 3 sits at 2 and has already been checked.
    for (int i = m_apScalarResults.GetSize() - 1; i >= 0; --i)
    {
        const WQDataScalarResult* p = m_apScalarResults.Get(i);
        // An empty ID list matches nothing, so every scalar result is removed.
        if (p && scalarIDs.Find(p->GetResultID(), 0) < 0)
        {
            m_apScalarResults.Remove(i);
            ++iCount;
        }
    }
    for (int i = m_apVectorResults.GetSize() - 1; i >= 0; --i)
    {
        const WQDataVectorResult* p = m_apVectorResults.Get(i);
        if (p && vectorIDs.Find(p->GetResultID(), 0) < 0)
        {
            m_apVectorResults.Remove(i);
            ++iCount;
        }
    }
    for (int i = m_apElementResults.GetSize() - 1; i >= 0; --i)
    {
        const WQDataElementResult* p = m_apElementResults.Get(i);
        // Exactly 1 means that no part object is held more than once. A result without parts gives
        // 0 and therefore stays.
        if (p && LargestPartRefCount(p) == 1)
        {
            m_apElementResults.Remove(i);
            ++iCount;
        }
    }
    for (int i = m_apDisplacements.GetSize() - 1; i >= 0; --i)
    {
        const WQDataDisplacements* p = m_apDisplacements.Get(i);
        if (p && LargestPartRefCount(p) == 1)
        {
            m_apDisplacements.Remove(i);
            ++iCount;
        }
    }
    return iCount;
}

//--------------------------------------------------------------------------------------------------
// Displacements and their conversions
//--------------------------------------------------------------------------------------------------

void WQDataFEMModel::ComputeDisplacedNodes(double dScale, int iDisplacementID, const WQResultID& vectorResultID)
{
    WQDataDisplacements* pDisplacements = m_apDisplacements.GetByID(iDisplacementID);
    if (!pDisplacements || !m_pGeometry)
        return;
    // A negative result ID asks for displaced nodes without a vector result; an ID that is not in
    // the list ends up the same way, with null.
    const WQDataVectorResult* pVectors =
        vectorResultID.iResultID >= 0 ? m_apVectorResults.GetByID(vectorResultID) : nullptr;
    pDisplacements->ComputeDisplacedNodes(dScale, m_pGeometry, pVectors);
}

bool WQDataFEMModel::CreateDisplacementsFromVectorResult(const WQResultID& vectorResultID, bool bKeepVectorResult,
                                                         bool bReplaceExisting)
{
    const WQDataVectorResult* pVectorResult = m_apVectorResults.GetByID(vectorResultID);
    if (!pVectorResult || !m_pGeometry)
        return false;
    // Only the first int of the vector key becomes the displacement ID, so vector results (7, 0)
    // and (7, 1) both lead to displacement 7.
    WQDataDisplacements* pDisplacements = m_apDisplacements.GetByID(vectorResultID.iResultID);
    // An existing result counts as success. This return comes before the removal at the end, so
    // the vector result stays whatever bKeepVectorResult says.
    if (pDisplacements && !bReplaceExisting)
        return true;
    const bool bCreated = !pDisplacements;
    if (bCreated)
        pDisplacements = new WQDataDisplacements;
    // Held while it is filled, so an assertion below cannot leak it.
    pDisplacements->AddRef();
    pDisplacements->SetID(vectorResultID.iResultID);
    // One slot per geometry part, so that part indices agree with the geometry even where a part
    // has no vectors.
    pDisplacements->SetNumParts(m_pGeometry->GetNumParts());

    for (int i = 0; i < m_pGeometry->GetNumParts(); ++i)
    {
        // The vector result may have fewer parts than the geometry; those beyond its end are
        // treated as having no vectors.
        const WQDataPartVectorResult* pPartVectors =
            i < pVectorResult->GetNumParts() ? pVectorResult->GetPart(i) : nullptr;
        if (!pPartVectors)
            continue;
        const WQDataFEMPart* pFEMPart = m_pGeometry->GetPart(i);
        RVK_ASSERT(pFEMPart);
        WQDataPartDisplacements* pPart = new WQDataPartDisplacements;
        pPart->AddRef();
        WQNodes* pNodes = new WQNodes(false, false);
        pPart->SetDisplacedNodes(pNodes);
        // The node count comes from the FEM part, so the vectors must be given per node and in the
        // same order.
        const int iNumNodes = pFEMPart->GetNumNodes();
        pNodes->SetNumNodes(iNumNodes);
        for (int n = 0; n < iNumNodes; ++n)
        {
            WQNode node;
            pFEMPart->GetNode(n, &node);
            // Displaced nodes are stored as absolute positions, not offsets: a node at (1, 2, 3)
            // with vector (0.5, 0, 0) is stored as (1.5, 2, 3).
            WQVector coordinate = node.GetCoordinate() + pPartVectors->GetVector(n);
            node.Set(coordinate, -1, -1);
            pNodes->SetNode(n, node);
        }
        // Must follow the node loop, as GetPartBoundingBox later reads the box from these nodes.
        pNodes->UpdateBoundingBox();
        pDisplacements->SetPart(i, pPart);
        // Gives back the local reference; the slot in the displacement result keeps the part
        // alive.
        pPart->Release();
    }

    // A reused result is already in the list, and adding it again would create a second entry with
    // the same key.
    if (bCreated)
        m_apDisplacements.Add(pDisplacements);
    pDisplacements->Release();
    // Comes last because the loop above reads from this result, and removing it may destroy it.
    if (!bKeepVectorResult)
        m_apVectorResults.RemoveByID(vectorResultID);
    return true;
}

// The reverse of CreateDisplacementsFromVectorResult: it subtracts the original node positions
// from the displaced ones, part by part.
bool WQDataFEMModel::CreateVectorResultFromDisplacements(int iDisplacementID, bool bKeepDisplacements,
                                                         bool bReplaceExisting)
{
    const WQDataDisplacements* pDisplacements = m_apDisplacements.GetByID(iDisplacementID);
    if (!pDisplacements || !m_pGeometry)
        return false;
    // The second int is set to -1, so a vector result (7, 2) turned into displacements and back
    // returns as (7, -1).
    const WQResultID vectorID(iDisplacementID, -1);
    WQDataVectorResult* pVectorResult = m_apVectorResults.GetByID(vectorID);
    if (pVectorResult && !bReplaceExisting)
        return true;
    const bool bCreated = !pVectorResult;
    if (bCreated)
        pVectorResult = new WQDataVectorResult;
    pVectorResult->AddRef();
    pVectorResult->SetResultID(vectorID);
    pVectorResult->SetNumParts(m_pGeometry->GetNumParts());

    for (int i = 0; i < m_pGeometry->GetNumParts(); ++i)
    {
        const WQDataPartDisplacements* pPart = i < pDisplacements->GetNumParts() ? pDisplacements->GetPart(i) : nullptr;
        const WQNodes* pDisplaced = pPart ? pPart->GetDisplacedNodes() : nullptr;
        const WQDataFEMPart* pFEMPart = m_pGeometry->GetPart(i);
        const WQNodes* pNodes = pFEMPart ? pFEMPart->GetNodes() : nullptr;
        // Both node lists are needed for the difference; a part that lacks either gets no new
        // vectors.
        if (!pDisplaced || !pNodes)
            continue;
        WQDataPartVectorResult* pVectors = new WQDataPartVectorResult;
        pVectors->AddRef();
        const int iNumNodes = pNodes->GetNumNodes();
        pVectors->SetNumVectors(iNumNodes);
        // A displaced node (1.5, 2, 3) and its original (1, 2, 3) give back (0.5, 0, 0). Both
        // lists must use the same node order.
        for (int n = 0; n < iNumNodes; ++n)
            pVectors->SetVector(n, pDisplaced->Get(n) - pNodes->Get(n));
        pVectorResult->SetPart(i, pVectors);
        pVectors->Release();
    }

    if (bCreated)
        m_apVectorResults.Add(pVectorResult);
    pVectorResult->Release();
    // The displacements are read until the loop ends, so they can only be removed here.
    if (!bKeepDisplacements)
        m_apDisplacements.RemoveByID(iDisplacementID);
    return true;
}

//--------------------------------------------------------------------------------------------------
// Bounding boxes
//--------------------------------------------------------------------------------------------------

bool WQDataFEMModel::GetPartBoundingBox(WQBoundingBox* pBox, int iPartIndex, int iDisplacementID,
                                        int iTransformationID) const
{
    RVK_ASSERT(pBox);
    if (!m_pGeometry)
        return false;
    RVK_ASSERT((iPartIndex >= 0) && (iPartIndex < m_pGeometry->GetNumParts()));

    const WQNodes* pNodes = nullptr;
    // Once the displacement result exists there is no return to the undisplaced nodes: a part
    // without displaced nodes gives false. The geometry's own nodes are used only when the ID is
    // not found.
    if (const WQDataDisplacements* pDisplacements = m_apDisplacements.GetByID(iDisplacementID))
    {
        const WQDataPartDisplacements* pPart =
            iPartIndex < pDisplacements->GetNumParts() ? pDisplacements->GetPart(iPartIndex) : nullptr;
        pNodes = pPart ? pPart->GetDisplacedNodes() : nullptr;
    }
    else
    {
        const WQDataFEMPart* pFEMPart = m_pGeometry->GetPart(iPartIndex);
        pNodes = pFEMPart ? pFEMPart->GetNodes() : nullptr;
    }
    if (!pNodes || !pNodes->GetBoundingBox(pBox))
        return false;

    // Applied to the finished box, so the nodes stay unchanged; an unknown transformation ID
    // leaves the box as it is.
    if (const WQDataTransformations* pTransformations = m_apTransformations.GetByID(iTransformationID))
        pBox->Transform(pTransformations->GetTransformation(iPartIndex));
    return true;
}

bool WQDataFEMModel::GetBoundingBox(WQBoundingBox* pBox, int iDisplacementID, int iTransformationID) const
{
    RVK_ASSERT(pBox);
    if (!m_pGeometry)
        return false;
    pBox->Reset();
    for (int i = 0; i < m_pGeometry->GetNumParts(); ++i)
    {
        WQBoundingBox partBox;
        // Parts without a box are skipped. The function still returns true, so with no usable part
        // the caller gets the box as Reset left it.
        if (GetPartBoundingBox(&partBox, i, iDisplacementID, iTransformationID))
            pBox->Add(partBox);
    }
    return true;
}

//--------------------------------------------------------------------------------------------------
// Selecting elements into a set
//--------------------------------------------------------------------------------------------------

bool WQDataFEMModel::AddElementsByScalarRange(WQDataSet* pSet, const WQResultID& scalarResultID, int iPartID,
                                              const WQRealRange& range) const
{
    RVK_ASSERT(pSet);
    const WQDataScalarResult* pResult = m_apScalarResults.GetByID(scalarResultID);
    if (!pResult || !m_pGeometry)
        return false;
    // A set of another item type is left alone and still counts as success;
    // AddElementsByUserProperty returns false in that case.
    if (pSet->GetType() != WQ_ITEM_ELEMENT)
        return true;
    // Geometry and result may differ in part count: with 4 and 3, only parts 0 to 2 are compared.
    const int iNumSlots = std::min(m_pGeometry->GetNumParts(), pResult->GetNumParts());
    for (int i = 0; i < iNumSlots; ++i)
    {
        const WQDataFEMPart* pFEMPart = m_pGeometry->GetPart(i);
        const WQDataPartScalarResult* pPartResult = pResult->GetPart(i);
        // iPartID is compared with the part's ID, not its index; -1 accepts every part.
        if (!pFEMPart || !pPartResult || (iPartID != -1 && pFEMPart->GetID() != iPartID))
            continue;
        const WQDataFEMElements* pElements = pFEMPart->GetElements();
        if (!pElements)
            continue;
        const WQIntPairKey key = pFEMPart->GetGeometryPartID();
        for (int e = 0; e < pElements->GetNumElements(); ++e)
        {
            // An item is the part's key plus the element's index within that part, so equal
            // indices in different parts stay distinct.
            if (range.IsInRange(pPartResult->GetElementResult(e, pElements, nullptr)))
                pSet->AddItem(WQDataSetItem(key, e));
        }
    }
    return true;
}

bool WQDataFEMModel::AddElementsByUserProperty(WQDataSet* pSet, int iUserProperty, int iPartID,
                                               const WQIntArray& aiValues) const
{
    RVK_ASSERT(pSet);
    if (pSet->GetType() != WQ_ITEM_ELEMENT || !m_pGeometry)
        return false;
    for (int i = 0; i < m_pGeometry->GetNumParts(); ++i)
    {
        const WQDataFEMPart* pFEMPart = m_pGeometry->GetPart(i);
        const WQDataFEMElements* pElements = pFEMPart ? pFEMPart->GetElements() : nullptr;
        if (!pElements || (iPartID != -1 && pFEMPart->GetID() != iPartID))
            continue;
        // A part without this property has no value array and is passed over without making the
        // call fail.
        const int* piValues = pElements->GetUserPropertyValues(iUserProperty);
        if (!piValues)
            continue;
        const WQIntPairKey key = pFEMPart->GetGeometryPartID();
        for (int e = 0; e < pElements->GetNumElements(); ++e)
        {
            // An element is taken when its value occurs anywhere in the list: with {2, 5} wanted
            // and element values 5, 1, 2, elements 0 and 2 are added.
            if (aiValues.Find(piValues[e], 0, true) >= 0)
                pSet->AddItem(WQDataSetItem(key, e));
        }
    }
    return true;
}
