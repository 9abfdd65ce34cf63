/*
 * Keeps the states loaded through one data interface and brings them in line with what callers
 * request. Open fills the meta data; AddState finds the state in it and has AddModelState load the
 * geometry, sets and results for each model, reusing loaded objects unless a reload is forced or
 * they are marked. Reload opens the source again and keeps states by name if the id lists of the
 * meta data are unchanged. The database owns the interface and the set manager, and holds a
 * reference on the meta data and on each marked object. Displacement scale factors are remembered
 * by id for later loads.
 */
#include "WQODatabase.h"

#include <cfloat>
#include <type_traits>
#include <vector>

#include "WQOBoundingBox.h"
#include "WQODataFEMGeometry.h"
#include "WQODataFEMModel.h"
#include "WQODataInterface.h"
#include "WQODataQuerySpecs.h"
#include "WQODataSets.h"
#include "WQODataState.h"
#include "WQOFEMElements.h"
#include "WQOGeometry.h"
#include "WQOMath.h"
#include "WQOProgress.h"
#include "rvkTimer.h"

// Messages are composed only when their level is enabled.
#define WQDB_LOG_ERROR(message)                                          \
    do                                                                   \
    {                                                                    \
        if (m_pLogger->isErrorEnabled())                                 \
            LogError((message), __PRETTY_FUNCTION__, __LINE__);          \
    } while (false)
// The message is not evaluated while the level is off, so nothing the program depends on may
// happen inside it; the lapTime() calls found there only feed the text. The do/while makes the
// macro a single statement, which lets it stand between if and else without braces, as in the
// section check of AddModelState.
#define WQDB_LOG_INFO(message)                                           \
    do                                                                   \
    {                                                                    \
        if (m_pLogger->isInfoEnabled())                                  \
            LogInfo((message), __PRETTY_FUNCTION__, __LINE__);           \
    } while (false)

//==================================================================================================
// WQDataStateIPArray
//==================================================================================================

WQDataStateIPArray::WQDataStateIPArray() {}

WQDataStateIPArray::~WQDataStateIPArray() {}

//==================================================================================================
// Construction, logging
//==================================================================================================

WQDatabase::WQDatabase(WQDataInterface* pInterface)
    : m_iID(-1),
      m_pInterface(pInterface),
      m_pMetaData(new WQDatabaseMetaData),
      m_pSetManager(nullptr),
      m_iLastStateInfoIndex(-2),
      m_pLogger(rvk::LogManager::instance()->logger(rvk::String("tov.rvk.unstruct")))
{
    // This reference is given back in the destructor. The set manager and the interface are not
    // counted but deleted there.
    m_pMetaData->AddRef();
    m_pSetManager = new WQDataSetManager(this);
    // The array passes this database on as the parent of the states it takes in.
    m_apStates.SetParent(this);
    RVK_ASSERT(m_pMetaData && m_pSetManager);
}

// The states go first, and RemoveStates clears their parent, so a state that someone else still
// holds does not point to a destroyed database. The interface given to the constructor is deleted
// here, so the caller must not delete it. The last call releases the references held by the reload
// marks.
WQDatabase::~WQDatabase()
{
    RemoveStates(0, m_apStates.GetSize());
    WQRefCountClass::Release(m_pMetaData);
    m_pMetaData = nullptr;
    delete m_pSetManager;
    m_pSetManager = nullptr;
    delete m_pInterface;
    m_pInterface = nullptr;
    ClearReloadMarks();
}

// The cast allows logging from const methods. The file name is filled in here, while function and
// line come from the macros.
void WQDatabase::LogError(const rvk::String& message, const char* szFunction, int iLine) const
{
    const_cast<rvk::Logger*>(m_pLogger.p())->error(message, rvk::CodeLocation(__FILE__, szFunction, iLine));
}

void WQDatabase::LogInfo(const rvk::String& message, const char* szFunction, int iLine) const
{
    const_cast<rvk::Logger*>(m_pLogger.p())->info(message, rvk::CodeLocation(__FILE__, szFunction, iLine));
}

// The range must lie within the array. The array drops its references last, after the parents have
// been cleared, because a state may be destroyed by that.
void WQDatabase::RemoveStates(int iFirst, int iCount)
{
    for (int i = iFirst; i < iFirst + iCount; ++i)
    {
        WQDataState* pState = m_apStates.GetAt(i);
        // A state that has meanwhile been given to another database keeps its new parent.
        if (pState && pState->GetParent() == this)
            pState->SetParent(nullptr);
    }
    m_apStates.RemoveAt(iFirst, iCount, true);
}

WQDataState* WQDatabase::GetStateByID(int iStateID)
{
    return m_apStates.GetByID(iStateID);
}

const WQDataState* WQDatabase::GetStateByID(int iStateID) const
{
    return m_apStates.GetByID(iStateID);
}

// The test lets a caller hand back this object's own list without the list being assigned to
// itself.
void WQDatabase::SetFileNames(const WQStringArray& asFileNames)
{
    if (&asFileNames != &m_asFileNames)
        m_asFileNames = asFileNames;
}

void WQDatabase::SetFileName(const WQString& sFileName)
{
    const WQString sCopy(sFileName);  // the name may be one of ours
    m_asFileNames.Free();
    m_asFileNames.Append(sCopy);
}

//==================================================================================================
// Opening, reloading, clearing
//==================================================================================================

bool WQDatabase::IsOpen() const
{
    return m_pInterface && m_pInterface->IsOpen();
}

// The database needs an id, and the interface must be present and closed. Loaded states are not
// removed here; Reload relies on that when it matches them to the new meta data.
bool WQDatabase::Open(WQProgress* pProgress, WQError* pError)
{
    RVK_ASSERT(m_iID != -1);
    WQ_ASSERT_TEXT(m_pInterface != nullptr, "m_pInterface != NULL");
    RVK_ASSERT(!m_pInterface->IsOpen());
    rvk::Timer timer;
    WQDB_LOG_INFO(rvk::String("WQDatabase::Open() called. Database ID: %1").arg(m_iID));

    if (!m_pInterface->Open(m_asFileNames, pProgress, pError))
    {
        WQDB_LOG_ERROR(rvk::String("Error opening database via interface."));
        return false;
    }
    // Entries of an earlier opening would otherwise mix with those read now.
    m_pMetaData->Clear();
    if (!m_pInterface->ReadMetaData(m_pMetaData, pProgress, pError))
    {
        WQDB_LOG_ERROR(rvk::String("Error getting meta data from interface."));
        return false;
    }
    // Has to follow the reading, since the factors come from the displacement infos just read.
    ApplyDisplacementScaleFactors();
    WQDB_LOG_INFO(rvk::String("Interface created. Type: %1").arg(m_pInterface->GetType()));
    WQDB_LOG_INFO(rvk::String("Database opened. Time used: %1").arg(timer.time()));
    return true;
}

void WQDatabase::Close()
{
    if (m_pInterface)
        m_pInterface->Close();
}

// Rereads the meta data from the interface as it stands. Apart from the displacement scaling, the
// loaded states are not matched to the new contents; that is done by Reload.
bool WQDatabase::UpdateMetaData(WQProgress* pProgress, WQError* pError)
{
    if (!m_pInterface)
        return false;
    m_pMetaData->Clear();
    if (!m_pInterface->ReadMetaData(m_pMetaData, pProgress, pError))
    {
        WQDB_LOG_ERROR(rvk::String("Error getting meta data from interface."));
        return false;
    }
    ApplyDisplacementScaleFactors();
    return true;
}

namespace {

// The id lists whose change makes a reload drop the loaded states.
struct WQMetaDataFingerprint
{
    // Copies the ids out, so a snapshot taken before Open outlasts the clearing of the meta data
    // there.
    explicit WQMetaDataFingerprint(const WQDatabaseMetaData& metaData)
    {
        metaData.GetFEMModelIDs(&aiFEMModelIDs);
        metaData.GetPartIDs(&aiPartIDs);
        metaData.GetElementResultInfoIDs(&aiElementResultIDs);
        metaData.GetSetIDs(&aiSetIDs);
        metaData.GetScalarResultIDs(&aScalarResultIDs);
        metaData.GetVectorResultIDs(&aVectorResultIDs);
        metaData.GetDisplacementInfoIDs(&aiDisplacementIDs);
        metaData.GetTransformationIDs(&aiTransformationIDs);
    }

    // Names, state ids and geometry ids are not compared. Reload deals with those state by state.
    bool operator!=(const WQMetaDataFingerprint& o) const
    {
        return aiFEMModelIDs != o.aiFEMModelIDs || aiPartIDs != o.aiPartIDs ||
               aiElementResultIDs != o.aiElementResultIDs || aiSetIDs != o.aiSetIDs ||
               aScalarResultIDs != o.aScalarResultIDs || aVectorResultIDs != o.aVectorResultIDs ||
               aiDisplacementIDs != o.aiDisplacementIDs || aiTransformationIDs != o.aiTransformationIDs;
    }

    WQIntArray aiFEMModelIDs;
    WQIntArray aiPartIDs;
    WQIntArray aiElementResultIDs;
    WQIntArray aiSetIDs;
    WQResultIDArray aScalarResultIDs;
    WQResultIDArray aVectorResultIDs;
    WQIntArray aiDisplacementIDs;
    WQIntArray aiTransformationIDs;
};

}  // namespace

// States are matched by name because their ids may differ after the source has been opened again.
// A loaded state with id 5 whose name now belongs to id 6 is kept and renumbered to 6; a state
// whose name is gone is removed.
bool WQDatabase::Reload(WQProgress* pProgress, WQError* pError)
{
    // The names have to be collected before Open, because GetStateInfo reads the meta data that
    // Open clears. An entry is pushed even for a state without info, so that index i means the
    // same state in both loops.
    std::vector<WQString> stateNames;
    for (int i = 0; i < GetNumStates(); ++i)
    {
        const WQDataState* pState = GetState(i);
        const WQDataStateInfo* pInfo = pState ? pState->GetStateInfo() : nullptr;
        stateNames.push_back(pInfo ? pInfo->GetName() : WQString(""));
    }
    const WQMetaDataFingerprint before(*m_pMetaData);

    Close();
    if (!Open(pProgress, pError))
    {
        // After a failed opening there is nothing to match the old states against, so states, meta
        // data and sets are all dropped.
        Clear();
        WQDB_LOG_ERROR(rvk::String("Error reloading database, file not found."));
        return false;
    }

    // If one of the compared lists differs, the loaded models and results may no longer fit the
    // source. All states are then removed, even those whose name is still found.
    const bool bChanged = before != WQMetaDataFingerprint(*m_pMetaData);
    const WQDataStateInfoINPArray* pStateInfos = m_pMetaData->GetStateInfos();
    // Runs backwards because removing a state moves the later ones down; a forward loop would skip
    // states and lose step with stateNames.
    for (int i = GetNumStates() - 1; i >= 0; --i)
    {
        const int iInfoIndex = pStateInfos->FindByName(stateNames[static_cast<size_t>(i)], 0, nullptr);
        if (iInfoIndex < 0 || bChanged)
        {
            RemoveStates(i, 1);
            continue;
        }
        WQDataState* pState = GetState(i);
        const WQDataStateInfo* pStateInfo = pStateInfos->GetAt(iInfoIndex);
        RVK_ASSERT(pState);
        RVK_ASSERT(pStateInfo);
        pState->SetID(pStateInfo->GetID());
        const WQIntArray* paiGeometryIDs = pStateInfo->GetGeometryIDs();
        // Without geometry ids in the info, the models stay with the ids they have.
        if (paiGeometryIDs->GetNumItems() < 1)
            continue;
        const WQIntArray* paiModelIDs = pStateInfo->GetFEMModelIDs();
        // Backwards again, since models may be removed on the way.
        for (int m = pState->GetNumFEMModels() - 1; m >= 0; --m)
        {
            WQDataFEMModel* pModel = pState->GetFEMModel(m);
            if (!pModel || !pModel->GetGeometry())
                continue;
            // The model ids and geometry ids of a state info are parallel lists. With models 1, 2
            // and geometries 10, 11, model 2 is found at p = 1 and its geometry is renumbered to
            // 11. A model that is not listed, or has no geometry id at its position, is removed
            // from the state.
            const int p = paiModelIDs->Find(pModel->GetID(), 0, true);
            if (p >= 0 && p < paiGeometryIDs->GetNumItems())
                pModel->GetGeometry()->SetID((*paiGeometryIDs)[p]);
            else
                pState->RemoveFEMModel(m);
        }
    }
    return true;
}

// The interface, the file names, the displacement scale factors and the reload marks are kept.
void WQDatabase::Clear()
{
    RemoveStates(0, m_apStates.GetSize());
    m_pMetaData->Clear();
    m_pSetManager->SetNumSets(0);
}

//==================================================================================================
// Displacement scale factors, conversion
//==================================================================================================

void WQDatabase::ComputeDisplacedNodes(double dScale, int iDisplacementID, const WQResultID& vectorResultID)
{
    // Loaded states are recomputed at once. Only the factor is remembered, not the vector result
    // id, so displacements loaded later are scaled with WQ_UNDEFINED_RESULT_ID in its place.
    for (int i = 0; i < GetNumStates(); ++i)
        if (WQDataState* pState = GetState(i))
            pState->ComputeDisplacedNodes(dScale, iDisplacementID, vectorResultID);
    // The two arrays are parallel. A known id has its factor replaced in place and a new id is
    // appended to both, so an id occurs once and both arrays keep the same length, which
    // GetDisplacementScaleFactor asserts.
    const int iIndex = m_aiDisplacementIDs.Find(iDisplacementID, 0, true);
    if (iIndex >= 0)
    {
        m_afDisplacementScaleFactors.Set(iIndex, dScale);
        return;
    }
    m_aiDisplacementIDs.Append(iDisplacementID);
    m_afDisplacementScaleFactors.Append(dScale);
}

// DBL_MAX means that no factor is stored. Test for it before using the value, as AddModelState
// does with WQIsUndefined.
double WQDatabase::GetDisplacementScaleFactor(int iDisplacementID) const
{
    RVK_ASSERT(m_aiDisplacementIDs.GetNumItems() == m_afDisplacementScaleFactors.GetNumItems());
    const int iIndex = m_aiDisplacementIDs.Find(iDisplacementID, 0, true);
    return iIndex < 0 ? DBL_MAX : m_afDisplacementScaleFactors.Get(iIndex);
}

// Affects later loads only; displaced nodes already computed stay as they are.
void WQDatabase::ClearDisplacementScaleFactors()
{
    m_aiDisplacementIDs.Free();
    m_afDisplacementScaleFactors.Free();
}

void WQDatabase::ApplyDisplacementScaleFactors()
{
    RVK_ASSERT(m_pMetaData);
    const WQDataResultInfoINPArray* pDisplacementArray = m_pMetaData->GetDisplacementResultInfos();
    RVK_ASSERT(pDisplacementArray);
    for (int i = 0; i < pDisplacementArray->GetSize(); ++i)
    {
        const WQDataResultInfo* pDispInfo = pDisplacementArray->GetAt(i);
        RVK_ASSERT(pDispInfo);
        const float fFactor = pDispInfo->GetScaleFactor();
        // A factor of 1 is passed over, so it neither recomputes nodes nor replaces a factor
        // stored earlier for the same id. A different factor replaces the stored one.
        if (!WQFeq(fFactor, 1.0f))
            ComputeDisplacedNodes(fFactor, pDispInfo->GetID(), WQ_UNDEFINED_RESULT_ID);
    }
}

// The models are converted first and the meta data is changed only when all of them have
// succeeded. A failure ends the call at once; models converted before it stay converted.
bool WQDatabase::CreateVectorResult(int iDisplacementID, bool bKeepDisplacements, bool bReplaceExisting)
{
    for (int s = 0; s < GetNumStates(); ++s)
    {
        WQDataState* pState = GetState(s);
        // Testing pState in the loop condition makes an empty state slot pass without a model
        // being visited.
        for (int m = 0; pState && m < pState->GetNumFEMModels(); ++m)
        {
            WQDataFEMModel* pModel = pState->GetFEMModel(m);
            if (pModel && !pModel->CreateVectorResultFromDisplacements(iDisplacementID, bKeepDisplacements,
                                                                       bReplaceExisting))
            {
                WQDB_LOG_ERROR(rvk::String("Error creating vector result."));
                return false;
            }
        }
    }
    WQDataResultInfoINPArray* pDisplacementInfos = m_pMetaData->GetDisplacementResultInfos();
    if (const WQDataResultInfo* pDispInfo = pDisplacementInfos->GetByID(iDisplacementID))
    {
        // The new info starts as a copy of the displacement info, and only its result type is
        // changed.
        WQDataResultInfo* pVectorInfo = new WQDataResultInfo(*pDispInfo);
        pVectorInfo->SetResultType(WQFEM_RESULT_VECTOR);
        // A negative return means that the array did not take the info, so it still belongs to
        // this method and has to be deleted.
        if (m_pMetaData->GetVectorResultInfos()->Add(pVectorInfo) < 0)
            delete pVectorInfo;
        // Must come after the copy above, because pDispInfo points into this array.
        if (!bKeepDisplacements)
            pDisplacementInfos->RemoveByID(iDisplacementID);
    }
    return true;
}

//==================================================================================================
// Lookups over the loaded states
//==================================================================================================

namespace {

bool Lists(const WQIntArray* paiIDs, int iID)
{
    return paiIDs->Find(iID, 0, true) >= 0;
}

// Compares addresses, not ids, so two objects with the same id count as different.
template <class Array, class T>
bool Holds(const Array& ap, const T* p)
{
    for (int i = 0; i < ap.GetSize(); ++i)
        if (ap.GetAt(i) == p)
            return true;
    return false;
}

}  // namespace

// Appends to the caller's array. A null list and an empty list both mean no filter, unlike in
// WQDataState::GetFEMGeometryIDs, where an empty list selects nothing.
void WQDatabase::GetFEMGeometries(WQDataFEMGeometryPtrArray* papFEMGeometries, const WQIntArray* paiStateIDs,
                                  const WQIntArray* paiFEMModelIDs) const
{
    RVK_ASSERT(papFEMGeometries);
    const bool bAllStates = !paiStateIDs || paiStateIDs->GetNumItems() == 0;
    const bool bAllModels = !paiFEMModelIDs || paiFEMModelIDs->GetNumItems() == 0;
    for (int s = 0; s < GetNumStates(); ++s)
    {
        const WQDataState* pState = GetState(s);
        if (!pState || (!bAllStates && !Lists(paiStateIDs, pState->GetID())))
            continue;
        for (int m = 0; m < pState->GetNumFEMModels(); ++m)
        {
            const WQDataFEMModel* pModel = pState->GetFEMModel(m);
            if (!pModel || (!bAllModels && !Lists(paiFEMModelIDs, pModel->GetID())))
                continue;
            WQDataFEMGeometry* pGeometry = const_cast<WQDataFEMGeometry*>(pModel->GetGeometry());
            // A geometry shared by several models is listed once, while two objects with equal ids
            // are both listed; HasUniqueGeometryIDs depends on that.
            if (pGeometry && !Holds(*papFEMGeometries, pGeometry))
                papFEMGeometries->Add(pGeometry);
        }
    }
}

// The first match in state and model order is returned, without a reference for the caller.
// AddModelState uses this to find a geometry that can be shared.
WQDataFEMGeometry* WQDatabase::GetFEMGeometry(int iGeometryID) const
{
    WQDataFEMGeometryPtrArray apGeometries;
    GetFEMGeometries(&apGeometries, nullptr, nullptr);
    for (int i = 0; i < apGeometries.GetSize(); ++i)
        if (apGeometries.GetAt(i)->GetID() == iGeometryID)
            return apGeometries.GetAt(i);
    return nullptr;
}

// Of the n + 1 ids from 0 to n, n geometries can take at most n, so one is free. Ids 0, 1 and 3
// give 2; ids 0, 1 and 2 run through the loop and give n = 3. Only loaded geometries are
// considered, not ids that occur in the meta data alone.
int WQDatabase::GetUnusedGeometryID() const
{
    WQDataFEMGeometryPtrArray apGeometries;
    GetFEMGeometries(&apGeometries, nullptr, nullptr);
    const int n = apGeometries.GetSize();
    for (int iID = 0; iID < n; ++iID)
    {
        bool bTaken = false;
        for (int i = 0; i < n && !bTaken; ++i)
            bTaken = apGeometries.GetAt(i)->GetID() == iID;
        if (!bTaken)
            return iID;
    }
    return n;
}

// Each pair of objects is compared once. A geometry shared between models appears once in the
// list, so it is not taken for a duplicate.
bool WQDatabase::HasUniqueGeometryIDs() const
{
    WQDataFEMGeometryPtrArray apGeometries;
    GetFEMGeometries(&apGeometries, nullptr, nullptr);
    for (int i = 0; i < apGeometries.GetSize(); ++i)
        for (int k = i + 1; k < apGeometries.GetSize(); ++k)
            if (apGeometries.GetAt(i)->GetID() == apGeometries.GetAt(k)->GetID())
                return false;
    return true;
}

WQDataFEMModel* WQDatabase::GetFEMModel(int iStateID, int iFEMModelID)
{
    WQDataState* pState = GetStateByID(iStateID);
    return pState ? pState->GetFEMModelByID(iFEMModelID) : nullptr;
}

const WQDataFEMModel* WQDatabase::GetFEMModel(int iStateID, int iFEMModelID) const
{
    const WQDataState* pState = GetStateByID(iStateID);
    return pState ? pState->GetFEMModelByID(iFEMModelID) : nullptr;
}

namespace {

// The states a list selects by id (null: all by index), in order.
std::vector<WQDataState*> SelectStates(const WQDatabase& database, const WQIntArray* paiStateIDs)
{
    // Only null selects all states; an empty list selects none. Unknown ids are left out, and an
    // id listed twice gives its state twice. The const_cast lets the const queries below work with
    // non-const states.
    std::vector<WQDataState*> states;
    WQDatabase& db = const_cast<WQDatabase&>(database);
    if (!paiStateIDs)
    {
        for (int i = 0; i < db.GetNumStates(); ++i)
            if (WQDataState* pState = db.GetState(i))
                states.push_back(pState);
        return states;
    }
    for (int k = 0; k < paiStateIDs->GetNumItems(); ++k)
        if (WQDataState* pState = db.GetStateByID((*paiStateIDs)[k]))
            states.push_back(pState);
    return states;
}

}  // namespace

// Appends in state order and, within a state, in the order of the model list if there is one. A
// model found more than once is added once.
void WQDatabase::GetFEMModels(int iGeometryID, WQDataFEMModelPtrArray* papFEMModels, const WQIntArray* paiStateIDs,
                              const WQIntArray* paiFEMModelIDs) const
{
    RVK_ASSERT(papFEMModels);
    for (WQDataState* pState : SelectStates(*this, paiStateIDs))
    {
        const int n = paiFEMModelIDs ? paiFEMModelIDs->GetNumItems() : pState->GetNumFEMModels();
        for (int k = 0; k < n; ++k)
        {
            WQDataFEMModel* pModel =
                paiFEMModelIDs ? pState->GetFEMModelByID((*paiFEMModelIDs)[k]) : pState->GetFEMModel(k);
            if (!pModel)
                continue;
            // A negative geometry id switches this filter off, and models without a geometry are
            // then returned too.
            if (iGeometryID >= 0 && (!pModel->GetGeometry() || pModel->GetGeometry()->GetID() != iGeometryID))
                continue;
            if (!Holds(*papFEMModels, pModel))
                papFEMModels->Add(pModel);
        }
    }
}

// Only a larger count replaces the maximum, so with counts 5, 8 and 8 the second state is
// reported. If no state has parts, the result is 0 and *ppState is not written, so the caller must
// preset it.
int WQDatabase::GetMaxNumParts(const WQIntArray* paiStateIDs, const WQIntArray* paiFEMModelIDs,
                               WQDataState** ppState) const
{
    int iMax = 0;
    for (WQDataState* pState : SelectStates(*this, paiStateIDs))
    {
        const int iNumParts = pState->GetNumParts(paiFEMModelIDs);
        if (iNumParts > iMax)
        {
            iMax = iNumParts;
            if (ppState)
                *ppState = pState;
        }
    }
    return iMax;
}

// The index is resolved in the state with the most parts, so with the same lists the whole range
// below GetMaxNumParts lies within that state. The key carries that state's id.
WQPartRef WQDatabase::GetPartKey(int iIndex, const WQIntArray* paiStateIDs, const WQIntArray* paiFEMModelIDs) const
{
    RVK_ASSERT(iIndex >= 0);
    WQDataState* pState = nullptr;
    GetMaxNumParts(paiStateIDs, paiFEMModelIDs, &pState);
    return pState ? pState->GetPartKey(iIndex, paiFEMModelIDs) : WQPartRef();
}

// The geometry is searched by the key's first id and the part by its second. An unknown geometry,
// part or item type and an index out of range all give -1.
int WQDatabase::GetItemID(int iItemType, const WQPartItem& item) const
{
    const WQDataFEMGeometry* pGeometry = GetFEMGeometry(item.key.iFirst);
    const WQDataFEMPart* pPart = pGeometry ? pGeometry->GetPartByID(item.key.iSecond) : nullptr;
    if (!pPart)
        return -1;
    const int iIndex = item.iItemIndex;
    switch (iItemType)
    {
        case WQ_ITEM_NODE:
        {
            const WQNodes* pNodes = pPart->GetNodes();
            return pNodes && pNodes->IsValidIndex(iIndex) ? pNodes->GetNodeID(iIndex) : -1;
        }
        // For these four item types alike, iItemIndex is taken as an element index and the
        // element's id is returned, for a face or an element node too.
        case WQ_ITEM_ELEMENT:
        case WQ_ITEM_ELEMENT_NODE:
        case WQ_ITEM_ELEMENT_FACE:
        case WQ_ITEM_ELEMENT_FACE_NODE:
        {
            const WQDataFEMElements* pElements = pPart->GetElements();
            if (!pElements || iIndex < 0 || iIndex >= pElements->GetNumElements())
                return -1;
            return pElements->GetElementID(iIndex);
        }
        default: return -1;
    }
}

// True means that there are state slots, not that the box has been filled.
bool WQDatabase::GetBoundingBox(WQBoundingBox* pBox, int iDisplacementID, int iTransformationID) const
{
    RVK_ASSERT(pBox);
    pBox->Reset();
    for (WQDataState* pState : SelectStates(*this, nullptr))
    {
        // Needs no reset here, since the state resets the box before it adds its models.
        WQBoundingBox box;
        pState->GetBoundingBox(&box, iDisplacementID, iTransformationID);
        pBox->Add(box);
    }
    return GetNumStates() > 0;
}

//==================================================================================================
// Referrers and reload marks
//==================================================================================================

void WQDatabase::SetReferencedResults(std::uintptr_t key, const WQResultIDArray& scalars,
                                      const WQResultIDArray& vectors)
{
    // The new lists replace those stored under the key, so a referrer has to pass everything it
    // uses each time and not just what it has added.
    m_mapReferencedScalars[key] = scalars;
    m_mapReferencedVectors[key] = vectors;
}

// Has to be called when a referrer goes away; until then its results still count as referenced in
// DeleteUnreferencedItems.
void WQDatabase::RemoveReferencedResults(std::uintptr_t key)
{
    m_mapReferencedScalars.erase(key);
    m_mapReferencedVectors.erase(key);
}

// Forms the union over all referrers and adds it to what the arrays already hold.
void WQDatabase::GetReferencedResults(WQResultIDArray* pScalars, WQResultIDArray* pVectors) const
{
    RVK_ASSERT(pScalars && pVectors);
    for (const auto& entry : m_mapReferencedScalars)
        pScalars->AppendUnique(entry.second);
    for (const auto& entry : m_mapReferencedVectors)
        pVectors->AppendUnique(entry.second);
}

// The mark holds a reference, so a marked object cannot be destroyed and its address taken by a
// new object that would then seem marked. Marking twice takes just one reference, because the
// insertion reports an existing entry. Null is ignored, which lets callers pass the result of a
// lookup directly.
void WQDatabase::MarkForReload(const WQRefCountClass* pObject)
{
    if (pObject && m_setReloadMarks.insert(pObject).second)
        pObject->AddRef();
}

// Null and unmarked objects are ignored. The mark may hold the last reference, so a caller that
// goes on using the object needs one of its own or a holder such as the model.
void WQDatabase::UnmarkForReload(const WQRefCountClass* pObject)
{
    auto it = m_setReloadMarks.find(pObject);
    if (it == m_setReloadMarks.end())
        return;
    // Erased before the release, which may destroy the object; the set must not keep its address
    // beyond that.
    m_setReloadMarks.erase(it);
    WQRefCountClass::Release(pObject);
}

bool WQDatabase::IsMarkedForReload(const WQRefCountClass* pObject) const
{
    return m_setReloadMarks.count(pObject) > 0;
}

// The marks are moved to a local set first, so the member is already empty if a release leads back
// into this class.
void WQDatabase::ClearReloadMarks()
{
    std::set<const WQRefCountClass*> marks;
    marks.swap(m_setReloadMarks);
    for (const WQRefCountClass* pObject : marks)
        WQRefCountClass::Release(pObject);
}

// Nothing is read here; the marked results are read again when a later AddState asks for them.
// Models that lack the result are passed over, because MarkForReload ignores null. State and model
// slots must not be empty.
void WQDatabase::MarkResultForReload(WQFEMResultType type, const WQResultID& resultID)
{
    for (int s = 0; s < GetNumStates(); ++s)
    {
        WQDataState* state = GetState(s);
        RVK_ASSERT(state);
        for (int m = 0; m < state->GetNumFEMModels(); ++m)
        {
            WQDataFEMModel* model = state->GetFEMModel(m);
            RVK_ASSERT(model);
            switch (type)
            {
                case WQFEM_RESULT_SCALAR: MarkForReload(model->GetScalarResultByID(resultID)); break;
                case WQFEM_RESULT_VECTOR: MarkForReload(model->GetVectorResultByID(resultID)); break;
                case WQFEM_RESULT_TENSOR: MarkForReload(model->GetTensorResultByID(resultID)); break;
                // Displacements are known by the result id alone, so the section of the pair is
                // not used.
                case WQFEM_RESULT_DISPLACEMENT: MarkForReload(model->GetDisplacementsByID(resultID.iResultID)); break;
                // Transformations have their own method below. Visibility and element results have
                // no case, in keeping with bUsesMarks being off for them in the loading tables.
                default: WQ_ASSERT_TEXT(false, "Result type not handled!");
            }
        }
    }
}

// Transformations are looked up by a plain id, and models without them are passed over.
void WQDatabase::MarkTransformationsForReload(int iTransformationID)
{
    for (int s = 0; s < GetNumStates(); ++s)
    {
        WQDataState* state = GetState(s);
        RVK_ASSERT(state);
        for (int m = 0; m < state->GetNumFEMModels(); ++m)
        {
            WQDataFEMModel* model = state->GetFEMModel(m);
            RVK_ASSERT(model);
            MarkForReload(model->GetTransformationsByID(iTransformationID));
        }
    }
}

// Collects the geometries of this model over all states. One that is shared between states is
// listed once.
void WQDatabase::MarkGeometriesForReload(int iFEMModelID)
{
    WQIntArray aiModelIDs;
    aiModelIDs.Append(iFEMModelID);
    WQDataFEMGeometryPtrArray apGeometries;
    GetFEMGeometries(&apGeometries, nullptr, &aiModelIDs);
    for (int i = 0; i < apGeometries.GetSize(); ++i)
        MarkForReload(apGeometries.GetAt(i));
}

//==================================================================================================
// Loading
//==================================================================================================

bool WQDatabase::AddStates(const WQIntArray& aiStateIDs, const WQStateSpec& spec, bool bForceReload,
                           WQProgress* pProgress)
{
    // Stops at the first state that fails and keeps the states added before it. No error object is
    // passed on, so the details of a failure go to the log.
    for (int i = 0; i < aiStateIDs.GetNumItems(); ++i)
        if (!AddState(aiStateIDs[i], spec, bForceReload, pProgress, nullptr))
            return false;
    return true;
}

// Works on a new state as well as on one already loaded, which is then extended by what the spec
// asks for beyond its present contents. The state must be listed in the meta data, so Open or
// UpdateMetaData has to come first.
bool WQDatabase::AddState(int iStateID, const WQStateSpec& spec, bool bForceReload, WQProgress* pProgress,
                          WQError* pError)
{
    RVK_ASSERT(m_pMetaData);
    rvk::Timer timer;
    WQDB_LOG_INFO(rvk::String("WQDatabase::AddState() called. Database ID: %1").arg(m_iID));
    // Without an interface there is nothing to read from, and the call counts as done, not as
    // failed.
    if (!m_pInterface)
        return true;

    const WQDataStateInfoINPArray* pStateInfos = m_pMetaData->GetStateInfos();
    // States are often requested one after another, so the info behind the last one used is tried
    // before searching. The index starts at -2, which makes iNext -1 on the first call; that fails
    // the range test and leads to the search.
    const int iNext = m_iLastStateInfoIndex + 1;
    int iInfoIndex = -1;
    if (iNext >= 0 && iNext < pStateInfos->GetSize() && pStateInfos->GetAt(iNext) &&
        pStateInfos->GetAt(iNext)->GetID() == iStateID)
        iInfoIndex = iNext;
    else
        iInfoIndex = pStateInfos->Find(iStateID);
    if (iInfoIndex < 0)
    {
        WQDB_LOG_ERROR(rvk::String("No state found or specified"));
        return false;
    }
    // Stored only after the info has been found, so a failed request does not disturb the guess
    // for the next call.
    m_iLastStateInfoIndex = iInfoIndex;
    const WQDataStateInfo* pStateInfo = pStateInfos->GetAt(iInfoIndex);

    WQDataState* pState = nullptr;
    // Slot and info index agree when the states were added in the order of the meta data. The id
    // test sends all other cases to the search by id.
    if (iInfoIndex < GetNumStates() && GetState(iInfoIndex) && GetState(iInfoIndex)->GetID() == iStateID)
        pState = GetState(iInfoIndex);
    else
        pState = GetStateByID(iStateID);
    if (!pState)
    {
        pState = new WQDataState;
        pState->SetID(iStateID);
        // Must come before the models are loaded: AddSets collects the geometries through the
        // state list and would miss those of this state. If a model fails later, the state stays
        // with what has been loaded so far.
        m_apStates.Add(pState);
        WQDB_LOG_INFO(rvk::String("Adding a new state with id: %1").arg(iStateID));
    }

    // Without a model list in the spec, all models of the meta data are tried. AddModelState
    // passes over those that this state does not have or that are disabled.
    WQIntArray aiModelIDs;
    if (spec.m_paiFEMModelIDs)
        aiModelIDs = *spec.m_paiFEMModelIDs;
    else
        m_pMetaData->GetFEMModelIDs(&aiModelIDs);

    for (int i = 0; i < aiModelIDs.GetNumItems(); ++i)
    {
        timer.lapTime();
        if (!AddModelState(iStateID, pState, pStateInfo, aiModelIDs[i], spec, bForceReload, pProgress, pError))
            return false;
    }
    WQProgress::SetPercent(pProgress, 100);
    WQDB_LOG_INFO(rvk::String("AddState() done. Time used: %1").arg(timer.time()));
    return true;
}

namespace {

// One reference on a newly created object while it is filled; released unless kept.
template <class T>
class WQNewObject
{
public:
    WQNewObject() : m_p(new T) { m_p->AddRef(); }
    // The object survives this only if a model or the set manager has taken a reference of its
    // own. After a failed read nobody has, and the object is destroyed.
    ~WQNewObject() { WQRefCountClass::Release(m_p); }
    // A copy would release the same reference a second time.
    WQNewObject(const WQNewObject&) = delete;
    WQNewObject& operator=(const WQNewObject&) = delete;
    T* operator->() const { return m_p; }
    T* get() const { return m_p; }

private:
    T* m_p;
};

// The texts and rules by which the result kinds differ.
struct WQResultKind
{
    const char* szMissingInfo;  // %1 result id, %2 state id where the text has it
    const char* szReadError;    // %1 state id where the text has it
    const char* szLoaded;       // %1 the info's name
    // The section of an entry is checked against the info and passed on to the reader.
    bool bSectioned;
    // The info may list the models it applies to; for other models the entry is skipped.
    bool bModelFilter;
    // A reload mark on the loaded object makes it be read again.
    bool bUsesMarks;
    // Has to agree with the text: set only where szMissingInfo contains %2 for the state id.
    bool bMissingHasState;
    // Likewise, set only where szReadError contains a placeholder for the state id.
    bool bReadErrorHasState;
};

// The flags are given by position, in the order sectioned, model filter, marks, state in the
// missing text, state in the read error. A field added to WQResultKind has to be considered in all
// of these tables.
const WQResultKind kScalarKind = {"Could not find meta data for scalar result with ID: %1",
                                  "Error getting scalar result", "Scalar result %1", true, true, true, false, false};
const WQResultKind kVectorKind = {"Could not find meta data for vector result with ID: %1",
                                  "Error getting vector result", "Vector result %1", true, true, true, false, false};
const WQResultKind kTensorKind = {"Could not find meta data for tensor result with ID: %1",
                                  "Error getting tensor result", "Tensor result %1", true, true, true, false, false};
const WQResultKind kDisplacementKind = {"Could not find meta data for displacement result with ID: %1",
                                        "Error getting displacement result", "Displacement result %1",
                                        false, true, true, false, false};
const WQResultKind kTransformationKind = {"Could not find meta data for transformation result with ID: %1",
                                          "Error reading transformations from state with ID: %1.",
                                          "Tranformation result %1", false, true, true, false, true};
// With model filter and marks both off, a loaded visibility result is read again only when a
// reload is forced.
const WQResultKind kVisibilityKind = {"Could not find meta data for visibility result with ID: %1",
                                      "Error reading visibility result from state with ID: %1.",
                                      "Visibility result %1", false, false, false, false, true};
const WQResultKind kElementKind = {"Could not find meta data for element result with ID: %1 in state ID: %2",
                                   "Error getting element result", "Element result %1", true, true, false, true,
                                   false};

void AppendEntries(std::vector<WQResultID>* pEntries, const WQResultIDArray* paIDs)
{
    for (int i = 0; paIDs && i < paIDs->GetNumItems(); ++i)
        pEntries->push_back(paIDs->Get(i));
}

void AppendEntries(std::vector<WQResultID>* pEntries, const WQIntArray* paiIDs)
{
    // Plain ids become pairs with section -1, for example 7 becomes (7, -1), so that all kinds can
    // go through the same loading steps. A null list adds nothing.
    for (int i = 0; paiIDs && i < paiIDs->GetNumItems(); ++i)
        pEntries->push_back(WQResultID((*paiIDs)[i], -1));
}

template <class Info>
const WQIntArray* SectionIDs(const Info* pInfo)
{
    // Other info types count as having no sections, so for them loadKind accepts section -1 and
    // nothing else. The branch is chosen at compile time, which keeps the call from being compiled
    // for a type without GetSectionIDs.
    if constexpr (std::is_same<Info, WQDataResultInfo>::value)
        return pInfo->GetSectionIDs();
    else
        return nullptr;
}

}  // namespace

// The loading of one FEM model of a state; see AddState. Each kind's entries go through the
// same steps, the kind's texts and rules taken from its WQResultKind.
bool WQDatabase::AddModelState(int iStateID, WQDataState* pState, const WQDataStateInfo* pStateInfo, int iFEMModelID,
                               const WQStateSpec& spec, bool bForceReload, WQProgress* pProgress, WQError* pError)
{
    // The order of the steps matters. The geometry is settled first because the result readers and
    // the set reader are given it, then come the sets, then the results. A failure in geometry or
    // results returns at once and leaves in place what was loaded before it.
    rvk::Timer lapTimer;

    // Geometry id of the model in this state.
    int iGeometryID = -1;
    const WQIntArray* paiStateModelIDs = pStateInfo->GetFEMModelIDs();
    // A state info without model ids takes the first id of the first geometry info, whichever
    // model is being loaded.
    if (paiStateModelIDs->GetNumItems() == 0)
    {
        const WQDataFEMGeometryInfoINPArray* pGeometryInfos = m_pMetaData->GetFEMGeometryInfos();
        const WQDataFEMGeometryInfo* pGeometryInfo = pGeometryInfos->GetSize() > 0 ? pGeometryInfos->GetAt(0) : nullptr;
        if (pGeometryInfo && pGeometryInfo->GetIDs().GetNumItems() > 0)
            iGeometryID = pGeometryInfo->GetIDs()[0];
    }
    else
    {
        // A state that lists its models but not this one has nothing to load for it. That is no
        // error, because AddState may try all models of the meta data.
        const int p = paiStateModelIDs->Find(iFEMModelID, 0, true);
        if (p < 0)
            return true;
        const WQIntArray* paiGeometryIDs = pStateInfo->GetGeometryIDs();
        // Model ids and geometry ids are parallel. With models 1, 2 and the single geometry 10,
        // model 2 has p = 1, which is past the end, so the id stays -1 and the load fails below.
        iGeometryID = p < paiGeometryIDs->GetNumItems() ? (*paiGeometryIDs)[p] : -1;
    }
    if (iGeometryID < 0)
    {
        WQDB_LOG_ERROR(rvk::String("No geometry found or specified."));
        return false;
    }

    const WQDataFEMModelInfo* pModelInfo = m_pMetaData->GetFEMModelInfos()->GetByID(iFEMModelID);
    // A model that is unknown or disabled is skipped with success, before an object is created for
    // it.
    if (!pModelInfo || !pModelInfo->IsEnabled())
        return true;

    WQDataFEMModel* pModel = pState->GetFEMModelByID(iFEMModelID);
    if (!pModel)
    {
        WQNewObject<WQDataFEMModel> newModel;
        newModel->SetID(iFEMModelID);
        // The state has to take its own reference, because newModel releases its one at the end of
        // this block while pModel is used further on.
        pState->AddFEMModel(newModel.get());
        pModel = newModel.get();
    }

    std::vector<WQResultID> scalarEntries, vectorEntries, tensorEntries, displacementEntries, transformationEntries,
        visibilityEntries, elementEntries;
    AppendEntries(&scalarEntries, spec.m_paScalarResultIDs);
    AppendEntries(&vectorEntries, spec.m_paVectorResultIDs);
    AppendEntries(&tensorEntries, spec.m_paTensorResultIDs);
    AppendEntries(&displacementEntries, spec.m_paiDisplacementIDs);
    AppendEntries(&transformationEntries, spec.m_paiTransformationIDs);
    AppendEntries(&visibilityEntries, spec.m_paiVisibilityIDs);
    AppendEntries(&elementEntries, spec.m_paElementResultIDs);
    // Entries that are skipped later are counted as well, so the progress may stop short of 100
    // until AddState sets it at the end.
    const int iNumRequested = static_cast<int>(scalarEntries.size() + vectorEntries.size() + tensorEntries.size() +
                                               displacementEntries.size() + transformationEntries.size() +
                                               visibilityEntries.size() + elementEntries.size());

    WQProgress::SetPercent(pProgress, 5);
    int iPercent = 5;

    // Geometry: the model's own when its id matches, else one of another state, else read.
    if (pModel->GetGeometry() && pModel->GetGeometry()->GetID() != iGeometryID)
        pModel->SetGeometry(nullptr);
    if (!pModel->GetGeometry())
    {
        // The model has no geometry at this point, so one that is found belongs to another model
        // and is then shared, not copied.
        if (WQDataFEMGeometry* pShared = GetFEMGeometry(iGeometryID))
        {
            pModel->SetGeometry(pShared);
            WQDB_LOG_INFO(rvk::String("Geometry reused from another state. GeoID: %1").arg(iGeometryID));
        }
    }
    // A geometry that has just been shared is not exempt: a forced reload or a mark causes a read
    // for it too.
    if (!pModel->GetGeometry() || bForceReload || IsMarkedForReload(pModel->GetGeometry()))
    {
        // Accepts null, which covers a model without a geometry. The old geometry outlives the
        // release of its mark, since the model still refers to it.
        UnmarkForReload(pModel->GetGeometry());
        WQNewObject<WQDataFEMGeometry> geometry;
        WQFEMGeometrySpec geometrySpec;
        geometrySpec.SetGeometryID(iGeometryID);
        geometrySpec.SetStateID(iStateID);
        geometrySpec.SetFEMModelID(iFEMModelID);
        // With results to follow, the geometry takes the progress from 5 to 50; without them it
        // runs to 100.
        iPercent = iNumRequested > 0 ? 50 : 100;
        // The reader's own progress is mapped into this stretch. The range has to be restored on
        // failure too, so it is popped before bRead is tested.
        const WQIntRange previous = WQProgress::PushRange(pProgress, 5, iPercent);
        lapTimer.lapTime();
        const bool bRead = m_pInterface->ReadFEMGeometry(geometrySpec, geometry.get(), pProgress, pError);
        WQProgress::PopRange(pProgress, previous);
        if (!bRead)
        {
            WQDB_LOG_ERROR(rvk::String("Error getting geometry from interface"));
            return false;
        }
        WQDB_LOG_INFO(rvk::String("Geometry loaded from current interface. GeoID: %1 Time used: %2")
                          .arg(iGeometryID)
                          .arg(lapTimer.lapTime()));
        // Reached only after a successful read, so a failed one leaves the model's previous
        // geometry in place.
        pModel->SetGeometry(geometry.get());
    }

    // Integer division. With 4 entries the step is (100 - 50) / 4 = 12 after a geometry read,
    // ending at 98, and (100 - 5) / 4 = 23 without one, ending at 97. With more entries than
    // percent left, the step is 0.
    const int iStep = iNumRequested > 0 ? (100 - iPercent) / iNumRequested : 0;

    if (spec.m_paiSetIDs && spec.m_paiSetIDs->GetNumItems() > 0)
    {
        // Sets belong to the database, not to the model, so those loaded for an earlier model or
        // state are found there and not read again.
        AddSets(spec.m_paiSetIDs, pError);
        WQDB_LOG_INFO(rvk::String("Adding new sets"));
    }

    // The steps every entry of every kind goes through. Returns false after logging an error.
    auto loadKind = [&](const WQResultKind& kind, const std::vector<WQResultID>& entries, const auto* pInfos,
                        auto findExisting, auto readNew, auto complete, auto replace) -> bool {
        using ResultT = std::remove_pointer_t<decltype(findExisting(WQResultID()))>;
        // findExisting returns what the model already has, readNew calls the interface, complete
        // finishes or rejects the new object, and replace puts it into the model. Within the loop,
        // continue means that the entry needs nothing, while return false ends the loading of the
        // model.
        for (const WQResultID& entry : entries)
        {
            // Negative ids are passed over without an error, so the lists may contain them.
            if (entry.iResultID < 0)
                continue;
            const auto* pInfo = pInfos->GetByID(entry.iResultID);
            if (!pInfo)
            {
                rvk::String message(kind.szMissingInfo);
                message = message.arg(entry.iResultID);
                if (kind.bMissingHasState)
                    message = message.arg(iStateID);
                WQDB_LOG_ERROR(message);
                return false;
            }
            const WQString sResultName = pInfo->GetName();
            if (kind.bSectioned)
            {
                // If the info lists sections, the entry must name one of them; otherwise its
                // section must be -1. With sections 1 and 2, entry (7, 2) passes and (7, 3) fails;
                // with no sections, (7, -1) passes and (7, 2) fails.
                const WQIntArray* paiSections = SectionIDs(pInfo);
                const int iSection = entry.iSectionID;
                if (paiSections && paiSections->GetNumItems() > 0)
                {
                    if (paiSections->Find(iSection, 0, true) < 0)
                    {
                        // Needed only for the wording: a section known to the meta data is
                        // reported by name, another one by its number.
                        const WQDataResultSectionInfo* pSectionInfo =
                            m_pMetaData->GetResultSectionInfos()->GetByID(iSection);
                        if (pSectionInfo)
                            WQDB_LOG_ERROR(rvk::String::compose("Section \"%1\" not available for result \"%2\"",
                                                                {pSectionInfo->GetName().ToRvkString(),
                                                                 sResultName.ToRvkString()}));
                        else
                            WQDB_LOG_ERROR(rvk::String("Illegal result section specified: %1").arg(iSection));
                        return false;
                    }
                }
                else if (iSection != -1)
                {
                    WQDB_LOG_ERROR(rvk::String("Section %1 specified for results with no section information: \"%2\"")
                                       .arg(iSection)
                                       .arg(sResultName.ToRvkString()));
                    return false;
                }
            }
            if (kind.bModelFilter)
            {
                const WQIntArray* paiModels = pInfo->GetFEMModelIDs();
                // An empty list means that the result applies to all models. A result meant for
                // other models is skipped without an error, because the same spec is used for each
                // model of the state.
                if (paiModels->GetNumItems() > 0 && paiModels->Find(iFEMModelID, 0, true) < 0)
                    continue;
            }
            ResultT* pExisting = findExisting(entry);
            // Scalar results whose info has loading switched off are skipped, even when a reload
            // is forced; one already in the model stays. The compile-time test keeps GetLoad out
            // of the other kinds.
            if constexpr (std::is_same<ResultT, WQDataScalarResult>::value)
            {
                if (!pInfo->GetLoad())
                    continue;
            }
            // A loaded result is kept unless a reload is forced or, for the kinds that use marks,
            // it is marked.
            if (pExisting && !bForceReload && (!kind.bUsesMarks || !IsMarkedForReload(pExisting)))
                continue;
            // The model still holds the old result, so releasing the mark does not destroy it. It
            // stays in place until replace runs.
            if (kind.bUsesMarks)
                UnmarkForReload(pExisting);

            WQNewObject<ResultT> result;
            WQFEMResultSpec resultSpec;
            resultSpec.SetFEMGeometry(pModel->GetGeometry());
            resultSpec.SetResultID(entry.iResultID);
            // For the other kinds the spec keeps its default section.
            if (kind.bSectioned)
                resultSpec.SetSectionID(entry.iSectionID);
            resultSpec.SetStateID(iStateID);
            resultSpec.SetFEMModelID(iFEMModelID);

            const WQIntRange previous = WQProgress::PushRange(pProgress, iPercent, iPercent + iStep);
            iPercent += iStep;
            lapTimer.lapTime();
            const bool bRead = readNew(resultSpec, result.get());
            WQProgress::PopRange(pProgress, previous);
            if (!bRead)
            {
                rvk::String message(kind.szReadError);
                if (kind.bReadErrorHasState)
                    message = message.arg(iStateID);
                WQDB_LOG_ERROR(message);
                return false;
            }
            WQDB_LOG_INFO(rvk::String(kind.szLoaded).arg(sResultName.ToRvkString()));
            WQDB_LOG_INFO(rvk::String("Load time %2").arg(lapTimer.lapTime()));
            // The old result is still in the model here, so a new one that is rejected changes
            // nothing there.
            if (!complete(resultSpec, result.get(), entry))
                return false;
            replace(result.get());
        }
        return true;
    };

    const bool bAverage = m_pInterface->GetComputeNodeAverages();
    WQDataInterface* pInterface = m_pInterface;
    WQDatabaseMetaData* pMeta = m_pMetaData;
    // Completion of the sectioned kinds: the entry's pair becomes the result's identifier,
    // after the node averages where the interface asks for them.
    auto nameResult = [](const WQFEMResultSpec&, auto* pResult, const WQResultID& id) {
        // The id has to be set before replace runs, which uses it to find and remove the old
        // result.
        pResult->SetResultID(id);
        return true;
    };
    auto averageAndNameResult = [&](const WQFEMResultSpec& s, auto* pResult, const WQResultID& id) {
        // Applies to scalar and vector results. Tensor and element results use nameResult directly
        // and are never averaged here.
        if (bAverage)
            pResult->AverageToNodes(pModel->GetGeometry());
        return nameResult(s, pResult, id);
    };

    if (!loadKind(
            kScalarKind, scalarEntries, pMeta->GetScalarResultInfos(),
            [&](const WQResultID& id) { return pModel->GetScalarResultByID(id); },
            [&](const WQFEMResultSpec& s, WQDataScalarResult* p) { return pInterface->ReadScalarResult(s, p, pProgress, pError); },
            averageAndNameResult,
            [&](WQDataScalarResult* p) {
                // The old result shares its id with the new one, so it has to be removed before
                // the add; in the reverse order the removal by id could hit the new one. The other
                // kinds follow the same order.
                pModel->RemoveScalarResultByID(p->GetResultID());
                pModel->AddScalarResult(p);
            }))
        return false;

    if (!loadKind(
            kVectorKind, vectorEntries, pMeta->GetVectorResultInfos(),
            [&](const WQResultID& id) { return pModel->GetVectorResultByID(id); },
            [&](const WQFEMResultSpec& s, WQDataVectorResult* p) { return pInterface->ReadVectorResult(s, p, pProgress, pError); },
            averageAndNameResult,
            [&](WQDataVectorResult* p) {
                pModel->RemoveVectorResultByID(p->GetResultID());
                pModel->AddVectorResult(p);
            }))
        return false;

    if (!loadKind(
            kTensorKind, tensorEntries, pMeta->GetTensorResultInfos(),
            [&](const WQResultID& id) { return pModel->GetTensorResultByID(id); },
            [&](const WQFEMResultSpec& s, WQDataTensorResult* p) { return pInterface->ReadTensorResult(s, p, pProgress, pError); },
            nameResult,
            [&](WQDataTensorResult* p) {
                pModel->RemoveTensorResultByID(p->GetResultID());
                pModel->AddTensorResult(p);
            }))
        return false;

    if (!loadKind(
            kDisplacementKind, displacementEntries, pMeta->GetDisplacementResultInfos(),
            [&](const WQResultID& id) { return pModel->GetDisplacementsByID(id.iResultID); },
            [&](const WQFEMResultSpec& s, WQDataDisplacements* p) {
                return pInterface->ReadDisplacementResult(s, p, pProgress, pError);
            },
            [&](const WQFEMResultSpec& resultSpec, WQDataDisplacements* pDisplacements, const WQResultID&) {
                // Displacements are not given their id here. The reader must have set it to the
                // one requested, because replace and the scale factor lookup rely on it.
                RVK_ASSERT(pDisplacements->GetID() == resultSpec.GetResultID());
                for (int i = 0; i < pDisplacements->GetNumParts(); ++i)
                {
                    const WQDataPartDisplacements* pPart = pDisplacements->GetPart(i);
                    const WQNodes* pNodes = pPart ? pPart->GetDisplacedNodes() : nullptr;
                    // A single undefined node rejects the whole displacement result and fails the
                    // load. Parts without displaced nodes are accepted.
                    if (pNodes && pNodes->GetNodeArray() && pNodes->GetNodeArray()->FindUndefined(0) >= 0)
                    {
                        WQDB_LOG_ERROR(rvk::String("Undefined displacement results are not allowed."));
                        return false;
                    }
                }
                return true;
            },
            [&](WQDataDisplacements* p) {
                pModel->RemoveDisplacementsByID(p->GetID());
                pModel->AddDisplacements(p);
                // Applies the factor remembered for this displacement id, so displacements loaded
                // late match those already scaled. It follows the add because the model is told
                // which displacements to scale by their id.
                const double dFactor = GetDisplacementScaleFactor(p->GetID());
                if (!WQIsUndefined(dFactor))
                    pModel->ComputeDisplacedNodes(dFactor, p->GetID(), WQ_UNDEFINED_RESULT_ID);
            }))
        return false;

    if (!loadKind(
            kTransformationKind, transformationEntries, pMeta->GetTransformationInfos(),
            [&](const WQResultID& id) { return pModel->GetTransformationsByID(id.iResultID); },
            [&](const WQFEMResultSpec& s, WQDataTransformations* p) {
                return pInterface->ReadTransformations(s, p, pProgress, pError);
            },
            [&](const WQFEMResultSpec& resultSpec, WQDataTransformations* pTransformations, const WQResultID&) {
                // As with displacements, the reader has to set the id that replace uses.
                RVK_ASSERT(pTransformations->GetID() == resultSpec.GetResultID());
                return true;
            },
            [&](WQDataTransformations* p) {
                pModel->RemoveTransformationsByID(p->GetID());
                pModel->AddTransformations(p);
            }))
        return false;

    if (!loadKind(
            kVisibilityKind, visibilityEntries, pMeta->GetVisibilityResultInfos(),
            [&](const WQResultID& id) { return pModel->GetVisibilityResultByID(id.iResultID); },
            [&](const WQFEMResultSpec& s, WQDataVisibilityResult* p) {
                return pInterface->ReadVisibilityResult(s, p, pProgress, pError);
            },
            [&](const WQFEMResultSpec& resultSpec, WQDataVisibilityResult* pVisibility, const WQResultID&) {
                RVK_ASSERT(pVisibility->GetID() == resultSpec.GetResultID());
                return true;
            },
            [&](WQDataVisibilityResult* p) {
                pModel->RemoveVisibilityResultByID(p->GetID());
                pModel->AddVisibilityResult(p);
            }))
        return false;

    // The last kind, so its outcome is that of the whole load.
    return loadKind(
        kElementKind, elementEntries, pMeta->GetElementResultInfos(),
        [&](const WQResultID& id) { return pModel->GetElementResultByID(id); },
        [&](const WQFEMResultSpec& s, WQDataElementResult* p) { return pInterface->ReadElementResult(s, p, pProgress, pError); },
        nameResult,
        [&](WQDataElementResult* p) {
            pModel->RemoveElementResultByID(p->GetResultID());
            pModel->AddElementResult(p);
        });
}

// Stops at the first unknown or unreadable set and keeps those added before it. Without an
// interface it succeeds and does nothing.
bool WQDatabase::AddSets(const WQIntArray* paiSetIDs, WQError* pError)
{
    RVK_ASSERT(paiSetIDs);
    if (!m_pInterface)
        return true;
    for (int i = 0; i < paiSetIDs->GetNumItems(); ++i)
    {
        const int iSetID = (*paiSetIDs)[i];
        // A set already in the manager is never read again here, not even when the state is loaded
        // with a forced reload.
        if (iSetID < 0 || m_pSetManager->GetSetByID(iSetID))
            continue;
        if (!m_pMetaData->GetSetInfos()->GetByID(iSetID))
        {
            WQDB_LOG_ERROR(rvk::String("Illegal set ID specified"));
            return false;
        }
        WQDataFEMGeometryPtrArray apGeometries;
        // Collects the geometries of all states as loaded up to now, which is why AddModelState
        // settles the geometry before it asks for sets.
        GetFEMGeometries(&apGeometries, nullptr, nullptr);
        WQNewObject<WQDataSet> set;
        WQDataSet* pSet = set.get();
        WQFEMSetSpec setSpec;
        setSpec.SetSetID(iSetID);
        setSpec.SetFEMGeometries(apGeometries);
        // No progress object is passed, since sets have no share in the percentages worked out in
        // AddModelState.
        if (!m_pInterface->ReadSet(setSpec, pSet, nullptr, pError))
        {
            WQDB_LOG_ERROR(rvk::String("Error reading set. ID: %1.").arg(iSetID));
            return false;
        }
        WQDB_LOG_INFO(rvk::String("Set loaded from current interface. ID: %1").arg(iSetID));
        RVK_ASSERT(pSet->GetID() == setSpec.GetSetID());
        // The manager must take its own reference, because the local one is released at the end of
        // this pass.
        m_pSetManager->AddSet(pSet);
    }
    return true;
}

bool WQDatabase::DeleteUnreferencedItems()
{
    WQResultIDArray aScalars;
    WQResultIDArray aVectors;
    GetReferencedResults(&aScalars, &aVectors);
    // Without an interface, deleted items could not be read back, so everything is kept.
    if (!m_pInterface)
        return true;
    // Runs backwards because a removal moves the later states down.
    for (int i = GetNumStates() - 1; i >= 0; --i)
    {
        WQDataState* pState = GetState(i);
        if (!pState)
            continue;
        // A count of 1 means that the state array holds the only reference. Such a state goes as a
        // whole, even if its results are on the referenced lists.
        if (pState->GetRefCount() == 1)
        {
            WQDB_LOG_INFO(rvk::String("State %1, ID: %2  deleted").arg(i).arg(pState->GetID()));
            RemoveStates(i, 1);
            continue;
        }
        // A state that is still held elsewhere is kept, and only its models are asked to drop
        // results, with the referenced ids as guide.
        const int iCount = pState->DeleteUnreferencedResults(aScalars, aVectors);
        if (iCount > 0)
            WQDB_LOG_INFO(rvk::String("State %1, ID %2:  %3 results deleted").arg(i).arg(pState->GetID()).arg(iCount));
    }
    return true;
}
