#pragma once

// The in-memory result database: opened through a data interface (owned), it holds the
// metadata of its source, the loaded states (one reference each; a state's models hold their
// geometries and results), the data sets in its set manager (owned), displacement scale
// factors, and the bookkeeping that decides what a later load reads again (reload marks) and
// what may be dropped (the results each referrer still uses).
//
// A state or set that outlives the database has its back link cleared when the database or
// its set manager gives it up.

#include <cstdint>
#include <map>
#include <set>

#include "WQOArray.h"
#include "WQOBaseAPI.h"
#include "WQOBaseTypes.h"
#include "WQODataMetaData.h"
#include "WQODataQuerySpecs.h"
#include "WQODoubleArray.h"
#include "WQOIDArray.h"
#include "WQOStringArray.h"
#include "WQOTemplateArray.h"
#include "rvkLog.h"

class WQBoundingBox;
class WQDataFEMGeometry;
class WQDataFEMModel;
class WQDataInterface;
class WQDataSetManager;
class WQDataState;
class WQError;
class WQProgress;

// What one AddState asks for; each list is optional and not owned.
struct WQStateSpec
{
    WQIntArray* m_paiFEMModelIDs = nullptr;  // null: every FEM model of the metadata
    WQResultIDArray* m_paScalarResultIDs = nullptr;
    WQResultIDArray* m_paVectorResultIDs = nullptr;
    WQResultIDArray* m_paTensorResultIDs = nullptr;
    WQResultIDArray* m_paElementResultIDs = nullptr;
    WQIntArray* m_paiDisplacementIDs = nullptr;
    WQIntArray* m_paiTransformationIDs = nullptr;
    WQIntArray* m_paiVisibilityIDs = nullptr;
    WQIntArray* m_paiSetIDs = nullptr;
};

using WQDataFEMModelPtrArray = WQOArray<WQDataFEMModel*, WQDataFEMModel*>;

class WQDatabase : public WQRefCountClass
{
public:
    // Takes ownership of the interface (null allowed).
    explicit WQDatabase(WQDataInterface* pInterface);
    ~WQDatabase() override;
    WQDatabase(const WQDatabase&) = delete;
    WQDatabase& operator=(const WQDatabase&) = delete;

    // The id must be set before Open.
    int GetID() const { return m_iID; }
    void SetID(int iID) { m_iID = iID; }

    virtual bool IsOpen() const;
    virtual bool Open(WQProgress* pProgress, WQError* pError);
    virtual void Close();
    virtual bool Reload(WQProgress* pProgress, WQError* pError);
    virtual bool UpdateMetaData(WQProgress* pProgress, WQError* pError);
    virtual bool AddState(int iStateID, const WQStateSpec& spec, bool bForceReload, WQProgress* pProgress,
                          WQError* pError);
    virtual bool AddStates(const WQIntArray& aiStateIDs, const WQStateSpec& spec, bool bForceReload,
                           WQProgress* pProgress);
    virtual bool DeleteUnreferencedItems();
    virtual bool AddSets(const WQIntArray* paiSetIDs, WQError* pError);
    virtual void Clear();

    WQDataInterface* GetInterface() { return m_pInterface; }
    WQDatabaseMetaData* GetMetaData() { return m_pMetaData; }
    const WQDatabaseMetaData* GetMetaData() const { return m_pMetaData; }
    WQDataSetManager* GetSetManager() { return m_pSetManager; }
    const WQDataSetManager* GetSetManager() const { return m_pSetManager; }
    int GetNumStates() const { return m_apStates.GetSize(); }
    WQDataState* GetState(int iIndex) { return m_apStates.GetAt(iIndex); }
    const WQDataState* GetState(int iIndex) const { return m_apStates.GetAt(iIndex); }
    WQDataState* GetStateByID(int iStateID);
    const WQDataState* GetStateByID(int iStateID) const;
    void SetFileNames(const WQStringArray& asFileNames);
    void SetFileName(const WQString& sFileName);
    const WQStringArray& GetFileNames() const { return m_asFileNames; }

    // Displacement scale factors
    void ComputeDisplacedNodes(double dScale, int iDisplacementID, const WQResultID& vectorResultID);
    // The undefined double for an id never scaled.
    double GetDisplacementScaleFactor(int iDisplacementID) const;
    void ClearDisplacementScaleFactors();
    void ApplyDisplacementScaleFactors();

    bool CreateVectorResult(int iDisplacementID, bool bKeepDisplacements, bool bReplaceExisting);

    // Lookups over the loaded states. The geometry collection treats an empty filter as none;
    // the model collection walks any given list, an empty one selecting nothing.
    void GetFEMGeometries(WQDataFEMGeometryPtrArray* papFEMGeometries, const WQIntArray* paiStateIDs,
                          const WQIntArray* paiFEMModelIDs) const;
    WQDataFEMGeometry* GetFEMGeometry(int iGeometryID) const;
    int GetUnusedGeometryID() const;
    bool HasUniqueGeometryIDs() const;
    WQDataFEMModel* GetFEMModel(int iStateID, int iFEMModelID);
    const WQDataFEMModel* GetFEMModel(int iStateID, int iFEMModelID) const;
    void GetFEMModels(int iGeometryID, WQDataFEMModelPtrArray* papFEMModels, const WQIntArray* paiStateIDs,
                      const WQIntArray* paiFEMModelIDs) const;
    int GetMaxNumParts(const WQIntArray* paiStateIDs, const WQIntArray* paiFEMModelIDs, WQDataState** ppState) const;
    WQPartRef GetPartKey(int iIndex, const WQIntArray* paiStateIDs, const WQIntArray* paiFEMModelIDs) const;
    // The item is a part key (geometry id, part id) and an item index.
    int GetItemID(int iItemType, const WQPartItem& item) const;
    bool GetBoundingBox(WQBoundingBox* pBox, int iDisplacementID, int iTransformationID) const;

    // Referrers: the scalar and vector results each still uses.
    void SetReferencedResults(std::uintptr_t key, const WQResultIDArray& scalars, const WQResultIDArray& vectors);
    void RemoveReferencedResults(std::uintptr_t key);
    void GetReferencedResults(WQResultIDArray* pScalars, WQResultIDArray* pVectors) const;

    // Reload marks: a marked geometry or result is read again by the next AddState meeting it.
    void ClearReloadMarks();
    void MarkResultForReload(WQFEMResultType type, const WQResultID& resultID);
    void MarkTransformationsForReload(int iTransformationID);
    void MarkGeometriesForReload(int iFEMModelID);
    bool IsMarkedForReload(const WQRefCountClass* pObject) const;

private:
    void MarkForReload(const WQRefCountClass* pObject);
    void UnmarkForReload(const WQRefCountClass* pObject);
    // Gives up the states from iFirst on: clears their back links and releases them.
    void RemoveStates(int iFirst, int iCount);
    bool AddModelState(int iStateID, WQDataState* pState, const WQDataStateInfo* pStateInfo, int iFEMModelID,
                       const WQStateSpec& spec, bool bForceReload, WQProgress* pProgress, WQError* pError);

    void LogError(const rvk::String& message, const char* szFunction, int iLine) const;
    void LogInfo(const rvk::String& message, const char* szFunction, int iLine) const;

    int m_iID;
    WQStringArray m_asFileNames;
    WQDataInterface* m_pInterface;
    WQDatabaseMetaData* m_pMetaData;
    WQDataSetManager* m_pSetManager;
    WQDataStateIPArray m_apStates;
    WQIntArray m_aiDisplacementIDs;
    WQRealArray m_afDisplacementScaleFactors;
    int m_iLastStateInfoIndex;
    std::map<std::uintptr_t, WQResultIDArray> m_mapReferencedScalars;
    std::map<std::uintptr_t, WQResultIDArray> m_mapReferencedVectors;
    rvk::ref<rvk::Logger> m_pLogger;
    std::set<const WQRefCountClass*> m_setReloadMarks;  // one reference per mark
    WQString m_sReserved;
};
