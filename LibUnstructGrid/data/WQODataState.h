#pragma once

// One state of a result database: the FEM models loaded for it, one reference each, and
// queries over all of them. Parts are numbered across the models by a running index.
//
// Part keys are WQPartRef records: key (geometry id, part id), iExtraID1 the state id and
// iExtraID2 the FEM model id.

#include "WQOArray.h"
#include "WQOBaseAPI.h"
#include "WQOBaseTypes.h"
#include "WQODataFEMModel.h"

class WQBoundingBox;
class WQDatabase;
class WQDataDisplacements;
class WQDataFEMGeometry;
class WQDataFEMModel;
class WQDataFEMPart;
class WQDataPartDisplacements;
class WQDataPartElementResult;
class WQDataPartScalarResult;
class WQDataPartTensorResult;
class WQDataPartVectorResult;
class WQDataPartVisibilityResult;
class WQDataStateInfo;
class WQMatrix4;
class WQResultIDArray;

class WQDataState : public WQRefCountClass
{
public:
    WQDataState();
    ~WQDataState() override;
    WQDataState(const WQDataState&) = delete;
    WQDataState& operator=(const WQDataState&) = delete;

    int GetID() const { return m_iID; }
    void SetID(int iID) { m_iID = iID; }
    bool HasID(int iID) const { return m_iID == iID; }
    // The id of a state that may be missing: -1 for none.
    static int GetID(const WQDataState* pState) { return pState ? pState->GetID() : -1; }

    // Set by the database's state array; cleared when the database gives the state up.
    WQDatabase* GetParent() const { return m_pParent; }
    void SetParent(WQDatabase* pParent) { m_pParent = pParent; }
    const WQDataStateInfo* GetStateInfo() const;
    WQDataStateInfo* GetStateInfo();

    // Models
    int GetNumFEMModels() const { return m_apFEMModels.GetSize(); }
    bool SetNumFEMModels(int iNumModels)
    {
        return m_apFEMModels.SetSize(iNumModels, "iNumModels >= 0 && iNumModels < m_apFEMModels.GetSize()");
    }
    WQDataFEMModel* GetFEMModel(int iIndex) { return m_apFEMModels.Get(iIndex); }
    const WQDataFEMModel* GetFEMModel(int iIndex) const { return m_apFEMModels.Get(iIndex); }
    int GetFEMModelIndex(int iID) const { return m_apFEMModels.Find(iID); }
    WQDataFEMModel* GetFEMModelByID(int iID) { return m_apFEMModels.GetByID(iID); }
    const WQDataFEMModel* GetFEMModelByID(int iID) const { return m_apFEMModels.GetByID(iID); }
    void SetFEMModel(int iIndex, WQDataFEMModel* pModel) { m_apFEMModels.Set(iIndex, pModel); }
    void AddFEMModel(WQDataFEMModel* pModel) { m_apFEMModels.Add(pModel); }
    // False for an empty entry, which then stays.
    bool RemoveFEMModel(int iIndex) { return m_apFEMModels.Remove(iIndex); }
    void GetFEMModelIDs(WQIntArray* paiModelIDs) const;

    // Geometries
    WQDataFEMGeometry* GetFEMGeometryByID(int iGeometryID);
    int GetFEMModelIndexByGeometryID(int iGeometryID) const;
    void GetFEMGeometryIDs(WQIntArray* paiGeometryIDs, const WQIntArray* paiModelIDs) const;
    int GetTotalNumNodes() const;
    int GetTotalNumElements() const;
    int GetTotalNumElementNodes() const;

    // Parts by running index over the models (all, or those listed, in the list's order)
    int GetNumParts(const WQIntArray* paiModelIDs) const;
    bool GetLocalPartIndex(int iGlobalIndex, int* piLocalIndex, WQDataFEMModel** ppModel,
                           const WQIntArray* paiModelIDs);
    WQDataFEMModel* GetFEMModelByGlobalPartIndex(int iGlobalIndex, const WQIntArray* paiModelIDs);
    WQDataFEMPart* GetPartByGlobalIndex(int iGlobalIndex, const WQIntArray* paiModelIDs);
    WQPartRef GetPartKey(int iGlobalIndex, const WQIntArray* paiModelIDs);

    // Per-part results by part key (its FEM model id and part id)
    WQDataPartScalarResult* GetPartScalarResult(const WQPartRef& key, const WQResultID& id);
    const WQDataPartScalarResult* GetPartScalarResult(const WQPartRef& key, const WQResultID& id) const;
    WQDataPartVectorResult* GetPartVectorResult(const WQPartRef& key, const WQResultID& id);
    const WQDataPartVectorResult* GetPartVectorResult(const WQPartRef& key, const WQResultID& id) const;
    WQDataPartTensorResult* GetPartTensorResult(const WQPartRef& key, const WQResultID& id);
    const WQDataPartTensorResult* GetPartTensorResult(const WQPartRef& key, const WQResultID& id) const;
    WQDataPartElementResult* GetPartElementResult(const WQPartRef& key, const WQResultID& id);
    const WQDataPartElementResult* GetPartElementResult(const WQPartRef& key, const WQResultID& id) const;
    WQDataPartDisplacements* GetPartDisplacements(const WQPartRef& key, int iID);
    const WQDataPartDisplacements* GetPartDisplacements(const WQPartRef& key, int iID) const;
    WQDataPartVisibilityResult* GetPartVisibilityResult(const WQPartRef& key, int iID);
    const WQDataPartVisibilityResult* GetPartVisibilityResult(const WQPartRef& key, int iID) const;
    WQMatrix4* GetPartTransformation(const WQPartRef& key, int iID);

    // Over the models
    int DeleteUnreferencedResults(const WQResultIDArray& scalarIDs, const WQResultIDArray& vectorIDs);
    void ComputeDisplacedNodes(double dScale, int iDisplacementID, const WQResultID& vectorResultID);
    bool GetScalarMinMax(int iFEMModelID, const WQResultID& resultID, WQRealRangeWithIndex* pMinMax,
                         int iResultMapping) const;
    bool GetVectorMinMax(int iFEMModelID, const WQResultID& resultID, WQRealRangeWithIndex* pMinMax) const;
    bool GetDisplacementsMinMax(int iFEMModelID, int iDisplacementID, WQRealRangeWithIndex* pMinMax) const;
    bool GetBoundingBox(WQBoundingBox* pBox, int iDisplacementID, int iTransformationID);

private:
    // Calls fn(model) for the models of the running index, in its order; stops when fn
    // returns true.
    template <class Fn>
    void ForRunningModels(const WQIntArray* paiModelIDs, Fn fn) const;

    int m_iID;
    WQDataResultList<WQDataFEMModel, int> m_apFEMModels;
    WQDatabase* m_pParent;
};
