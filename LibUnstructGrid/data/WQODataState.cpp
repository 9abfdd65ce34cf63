/*
 * Answers questions about one state by walking its FEM models and combining what the models or
 * their geometries report. Empty model slots are skipped throughout, and models without a geometry
 * add no parts, nodes or elements. Parts are reached in two ways. A running index counts through
 * the models in the order ForRunningModels visits them, so a count and a lookup agree only when
 * both get the same model list. A part key names the model and the part by id, and the part's slot
 * in the model then selects the entry in the wanted result. Lookups return plain pointers without
 * adding a reference.
 */
#include "WQODataState.h"

#include "WQOBoundingBox.h"
#include "WQODataFEMGeometry.h"
#include "WQODataFEMModel.h"
#include "WQODataMetaData.h"
#include "WQODatabase.h"

// A new state has no id and no parent. GetStateInfo asserts on the parent, so it may be called
// only once the state belongs to a database.
WQDataState::WQDataState() : m_iID(-1), m_pParent(nullptr) {}

WQDataState::~WQDataState() {}

// Searches the parent's meta data by id on each call. Fetch the info again after the database has
// reread its meta data instead of keeping the pointer, and be ready for null.
const WQDataStateInfo* WQDataState::GetStateInfo() const
{
    RVK_ASSERT(m_pParent);
    const WQDatabaseMetaData* pMetaData = m_pParent->GetMetaData();
    if (!pMetaData)
        return nullptr;
    return pMetaData->GetStateInfos()->GetByID(m_iID);
}

// The cast to const selects the other overload; without it this method would call itself without
// end.
WQDataStateInfo* WQDataState::GetStateInfo()
{
    return const_cast<WQDataStateInfo*>(static_cast<const WQDataState*>(this)->GetStateInfo());
}

//--------------------------------------------------------------------------------------------------
// Models
//--------------------------------------------------------------------------------------------------

void WQDataState::GetFEMModelIDs(WQIntArray* paiModelIDs) const
{
    // Ids are appended in slot order, and what the caller's array already holds stays in front of
    // them.
    RVK_ASSERT(paiModelIDs);
    for (int i = 0; i < m_apFEMModels.GetSize(); ++i)
        if (const WQDataFEMModel* pModel = m_apFEMModels.Get(i))
            paiModelIDs->Append(pModel->GetID());
}

//--------------------------------------------------------------------------------------------------
// Geometries
//--------------------------------------------------------------------------------------------------

int WQDataState::GetFEMModelIndexByGeometryID(int iGeometryID) const
{
    // The first match wins, so if several models use the same geometry id, the lowest slot is
    // returned.
    for (int i = 0; i < m_apFEMModels.GetSize(); ++i)
    {
        const WQDataFEMModel* pModel = m_apFEMModels.Get(i);
        if (pModel && pModel->GetGeometry() && pModel->GetGeometry()->GetID() == iGeometryID)
            return i;
    }
    return -1;
}

// An index that is found belongs to a model with a geometry, so the access needs no further null
// tests.
WQDataFEMGeometry* WQDataState::GetFEMGeometryByID(int iGeometryID)
{
    const int i = GetFEMModelIndexByGeometryID(iGeometryID);
    return i < 0 ? nullptr : m_apFEMModels.Get(i)->GetGeometry();
}

// Models 1, 2 and 3 with geometries 7, 7 and 9 give 7 and 9. A null model list means no filter,
// while an empty list lets nothing through because no id can be found in it.
void WQDataState::GetFEMGeometryIDs(WQIntArray* paiGeometryIDs, const WQIntArray* paiModelIDs) const
{
    RVK_ASSERT(paiGeometryIDs);
    for (int i = 0; i < m_apFEMModels.GetSize(); ++i)
    {
        const WQDataFEMModel* pModel = m_apFEMModels.Get(i);
        if (!pModel || !pModel->GetGeometry())
            continue;
        if (paiModelIDs && paiModelIDs->Find(pModel->GetID(), 0, true) < 0)
            continue;
        paiGeometryIDs->AppendUnique(pModel->GetGeometry()->GetID());
    }
}

namespace {

// The sum of a geometry total over the models that have a geometry.
template <class Models>
int SumOverGeometries(const Models& apModels, int (WQDataFEMGeometry::*total)() const)
{
    // The sum runs over models, not over distinct geometries: two models that share a geometry of
    // 100 nodes give 200.
    int iTotal = 0;
    for (int i = 0; i < apModels.GetSize(); ++i)
    {
        const WQDataFEMModel* pModel = apModels.Get(i);
        if (pModel && pModel->GetGeometry())
            iTotal += (pModel->GetGeometry()->*total)();
    }
    return iTotal;
}

}  // namespace

int WQDataState::GetTotalNumNodes() const
{
    return SumOverGeometries(m_apFEMModels, &WQDataFEMGeometry::GetTotalNumNodes);
}

int WQDataState::GetTotalNumElements() const
{
    return SumOverGeometries(m_apFEMModels, &WQDataFEMGeometry::GetTotalNumElements);
}

int WQDataState::GetTotalNumElementNodes() const
{
    return SumOverGeometries(m_apFEMModels, &WQDataFEMGeometry::GetTotalNumElementNodes);
}

//--------------------------------------------------------------------------------------------------
// Running part index
//--------------------------------------------------------------------------------------------------

template <class Fn>
void WQDataState::ForRunningModels(const WQIntArray* paiModelIDs, Fn fn) const
{
    // With a list, an id that occurs twice is visited twice and its parts take two stretches of
    // the running index. Unknown ids and models without a geometry take no index at all, and an
    // empty list visits nothing.
    const int n = paiModelIDs ? paiModelIDs->GetNumItems() : m_apFEMModels.GetSize();
    for (int k = 0; k < n; ++k)
    {
        const WQDataFEMModel* pModel = paiModelIDs ? GetFEMModelByID((*paiModelIDs)[k]) : m_apFEMModels.Get(k);
        if (!pModel || !pModel->GetGeometry())
            continue;
        // The cast lets this const walk serve GetLocalPartIndex as well, which hands the model out
        // as non-const.
        if (fn(const_cast<WQDataFEMModel*>(pModel)))
            return;
    }
}

// For the same list, the valid running indices are 0 up to this count minus 1.
int WQDataState::GetNumParts(const WQIntArray* paiModelIDs) const
{
    int iNumParts = 0;
    ForRunningModels(paiModelIDs, [&](WQDataFEMModel* pModel) {
        iNumParts += pModel->GetGeometry()->GetNumParts();
        return false;
    });
    return iNumParts;
}

// Subtracts the part counts of the models passed on the way. With models of 3, 0 and 4 parts,
// index 4 fails 0 + 3 > 4, then 3 + 0 > 4, and is found by 3 + 4 > 4 as local index 1 of the third
// model. If the index lies past the last part, the result is false and the outputs are left as
// they were, so callers preset them.
bool WQDataState::GetLocalPartIndex(int iGlobalIndex, int* piLocalIndex, WQDataFEMModel** ppModel,
                                    const WQIntArray* paiModelIDs)
{
    RVK_ASSERT(iGlobalIndex >= 0);
    RVK_ASSERT(piLocalIndex);
    bool bFound = false;
    int iBefore = 0;
    ForRunningModels(paiModelIDs, [&](WQDataFEMModel* pModel) {
        const int iNumParts = pModel->GetGeometry()->GetNumParts();
        if (iBefore + iNumParts > iGlobalIndex)
        {
            *piLocalIndex = iGlobalIndex - iBefore;
            if (ppModel)
                *ppModel = pModel;
            bFound = true;
            return true;
        }
        iBefore += iNumParts;
        return false;
    });
    return bFound;
}

WQDataFEMModel* WQDataState::GetFEMModelByGlobalPartIndex(int iGlobalIndex, const WQIntArray* paiModelIDs)
{
    int iLocal = -1;
    WQDataFEMModel* pModel = nullptr;
    return GetLocalPartIndex(iGlobalIndex, &iLocal, &pModel, paiModelIDs) ? pModel : nullptr;
}

WQDataFEMPart* WQDataState::GetPartByGlobalIndex(int iGlobalIndex, const WQIntArray* paiModelIDs)
{
    int iLocal = -1;
    WQDataFEMModel* pModel = nullptr;
    // A successful lookup has set pModel, and the order of the tests keeps it from being read
    // after a failed one.
    if (!GetLocalPartIndex(iGlobalIndex, &iLocal, &pModel, paiModelIDs) || !pModel->GetGeometry())
        return nullptr;
    return pModel->GetGeometry()->GetPart(iLocal);
}

// The key holds the ids as they are now. WQDatabase::Reload can renumber states and geometries, so
// a key should not be kept across it. An index past the end or an empty part slot gives a
// default-constructed key.
WQPartRef WQDataState::GetPartKey(int iGlobalIndex, const WQIntArray* paiModelIDs)
{
    int iLocal = -1;
    WQDataFEMModel* pModel = nullptr;
    if (!GetLocalPartIndex(iGlobalIndex, &iLocal, &pModel, paiModelIDs) || !pModel->GetGeometry())
        return WQPartRef();
    const WQDataFEMPart* pPart = pModel->GetGeometry()->GetPart(iLocal);
    if (!pPart)
        return WQPartRef();
    return WQPartRef(pPart->GetGeometryPartID(), m_iID, pModel->GetID());
}

//--------------------------------------------------------------------------------------------------
// Per-part results by part key
//--------------------------------------------------------------------------------------------------

namespace {

// The per-part object of the model's result at the key's part slot, or null.
template <class Result>
auto PartOf(Result* pResult, const WQDataFEMModel* pModel, const WQPartRef& key) -> decltype(pResult->GetPart(0))
{
    if (!pResult)
        return nullptr;
    // The model turns the key's part id into a slot and the result is indexed with that same slot,
    // so a result has to keep its parts in the model's part order.
    const int iSlot = pModel->GetPartIndex(key.key.iSecond);
    // The slot comes from the model, so it is checked against the result's own part count before
    // use.
    if (iSlot < 0 || iSlot >= pResult->GetNumParts())
        return nullptr;
    return pResult->GetPart(iSlot);
}

}  // namespace

// Defines the non-const and the const lookup for one kind of result; ModelLookup is the model's
// getter for that kind. Of the key, only the model id and the part id are used. The state id is
// not compared, so a key made for another state finds the matching part of this one.
#define WQ_DATA_STATE_PART_LOOKUP(Name, PartT, KeyT, ModelLookup)                            \
    PartT* WQDataState::Name(const WQPartRef& key, KeyT id)                                   \
    {                                                                                         \
        WQDataFEMModel* pModel = GetFEMModelByID(key.iExtraID2);                              \
        return pModel ? PartOf(pModel->ModelLookup(id), pModel, key) : nullptr;               \
    }                                                                                         \
    const PartT* WQDataState::Name(const WQPartRef& key, KeyT id) const                       \
    {                                                                                         \
        const WQDataFEMModel* pModel = GetFEMModelByID(key.iExtraID2);                        \
        return pModel ? PartOf(pModel->ModelLookup(id), pModel, key) : nullptr;               \
    }

WQ_DATA_STATE_PART_LOOKUP(GetPartScalarResult, WQDataPartScalarResult, const WQResultID&, GetScalarResultByID)
WQ_DATA_STATE_PART_LOOKUP(GetPartVectorResult, WQDataPartVectorResult, const WQResultID&, GetVectorResultByID)
WQ_DATA_STATE_PART_LOOKUP(GetPartTensorResult, WQDataPartTensorResult, const WQResultID&, GetTensorResultByID)
WQ_DATA_STATE_PART_LOOKUP(GetPartElementResult, WQDataPartElementResult, const WQResultID&, GetElementResultByID)
WQ_DATA_STATE_PART_LOOKUP(GetPartDisplacements, WQDataPartDisplacements, int, GetDisplacementsByID)
WQ_DATA_STATE_PART_LOOKUP(GetPartVisibilityResult, WQDataPartVisibilityResult, int, GetVisibilityResultByID)

#undef WQ_DATA_STATE_PART_LOOKUP

WQMatrix4* WQDataState::GetPartTransformation(const WQPartRef& key, int iID)
{
    // Takes the same steps as PartOf, with the transformations' own count and getter. The address
    // returned is that of the matrix the getter refers to, not of a copy made here.
    WQDataFEMModel* pModel = GetFEMModelByID(key.iExtraID2);
    WQDataTransformations* pTransformations = pModel ? pModel->GetTransformationsByID(iID) : nullptr;
    if (!pTransformations)
        return nullptr;
    const int iSlot = pModel->GetPartIndex(key.key.iSecond);
    if (iSlot < 0 || iSlot >= pTransformations->GetNumTransformations())
        return nullptr;
    return &pTransformations->GetTransformation(iSlot);
}

//--------------------------------------------------------------------------------------------------
// Over the models
//--------------------------------------------------------------------------------------------------

int WQDataState::DeleteUnreferencedResults(const WQResultIDArray& scalarIDs, const WQResultIDArray& vectorIDs)
{
    // The lists name the results that referrers still use, as gathered by
    // WQDatabase::DeleteUnreferencedItems; the return value is the sum of the models' counts.
    int iCount = 0;
    for (int i = 0; i < m_apFEMModels.GetSize(); ++i)
        if (WQDataFEMModel* pModel = m_apFEMModels.Get(i))
            iCount += pModel->DeleteUnreferencedResults(scalarIDs, vectorIDs);
    return iCount;
}

// Reaches only the models present now. The database remembers the factor and applies it to
// displacements loaded later.
void WQDataState::ComputeDisplacedNodes(double dScale, int iDisplacementID, const WQResultID& vectorResultID)
{
    for (int i = 0; i < m_apFEMModels.GetSize(); ++i)
        if (WQDataFEMModel* pModel = m_apFEMModels.Get(i))
            pModel->ComputeDisplacedNodes(dScale, iDisplacementID, vectorResultID);
}

namespace {

// Joins the ranges that the query delivers model by model; a model id of -1 takes all models. The
// output is reset first, so nothing of the caller's earlier range enters the result. A model whose
// query returns false adds nothing, and the return value tells whether the joined range is valid.
template <class Models, class Query>
bool MergeModelRanges(const Models& apModels, int iFEMModelID, WQRealRangeWithIndex* pMinMax, Query query)
{
    RVK_ASSERT(pMinMax);
    pMinMax->Reset();
    for (int i = 0; i < apModels.GetSize(); ++i)
    {
        const WQDataFEMModel* pModel = apModels.Get(i);
        if (!pModel || (iFEMModelID != -1 && pModel->GetID() != iFEMModelID))
            continue;
        WQRealRangeWithIndex range;
        if (query(pModel, &range))
            pMinMax->Include(range, true);
    }
    return pMinMax->IsValid(false);
}

}  // namespace

bool WQDataState::GetScalarMinMax(int iFEMModelID, const WQResultID& resultID, WQRealRangeWithIndex* pMinMax,
                                  int iResultMapping) const
{
    return MergeModelRanges(m_apFEMModels, iFEMModelID, pMinMax, [&](const WQDataFEMModel* p, WQRealRangeWithIndex* r) {
        return p->GetScalarMinMax(resultID, r, iResultMapping);
    });
}

bool WQDataState::GetVectorMinMax(int iFEMModelID, const WQResultID& resultID, WQRealRangeWithIndex* pMinMax) const
{
    return MergeModelRanges(m_apFEMModels, iFEMModelID, pMinMax, [&](const WQDataFEMModel* p, WQRealRangeWithIndex* r) {
        return p->GetVectorMinMax(resultID, r);
    });
}

bool WQDataState::GetDisplacementsMinMax(int iFEMModelID, int iDisplacementID, WQRealRangeWithIndex* pMinMax) const
{
    return MergeModelRanges(m_apFEMModels, iFEMModelID, pMinMax, [&](const WQDataFEMModel* p, WQRealRangeWithIndex* r) {
        return p->GetDisplacementsMinMax(iDisplacementID, r);
    });
}

// The return value says only that the state has a model. It is set before the model is asked for
// its box, so it does not tell whether the box has an extent.
bool WQDataState::GetBoundingBox(WQBoundingBox* pBox, int iDisplacementID, int iTransformationID)
{
    RVK_ASSERT(pBox);
    pBox->Reset();
    bool bAny = false;
    for (int i = 0; i < m_apFEMModels.GetSize(); ++i)
    {
        const WQDataFEMModel* pModel = m_apFEMModels.Get(i);
        if (!pModel)
            continue;
        bAny = true;
        WQBoundingBox box;
        box.Reset();
        pModel->GetBoundingBox(&box, iDisplacementID, iTransformationID);
        pBox->Add(box);
    }
    return bAny;
}
