/*
 * Serves a small in-memory result source through the WQDataInterface calls, so code that loads
 * results can be tested without a file. A test sets the script fields first; ReadMetaData then
 * announces ids, and the other readers build objects for the id and geometry named in the spec
 * they receive. The fields are read at call time, so a change between two calls shows in the next
 * answer. Readers share Enter, which does the counting, and tests query the counts through Calls.
 */
#pragma once

// A scripted data interface for the database tests. It describes a small source and serves it:
//   states 1 and 2 ("State 1", "State 2"): FEM model 10 on geometry 100;
//   geometry 100: one two-quad part per id of partIDs (default {1});
//   scalar results 7 (per element, values 2 and 4), 8, 9, 11 (per node, node index + id);
//   scalar result 12 "Stress" with sections 0 and 1; section infos 0, 1 and 2 ("Top");
//   vector 30, tensor 40, displacement 20, transformation 50, visibility 60, element result 70;
//   set 5 "Set five" / "second".
// Every reader counts its calls and reports 0 and 100 percent while it runs.

#include <map>
#include <string>
#include <vector>

#include "DataModelSupport.h"
#include "WQODataElementResults.h"
#include "WQODataInterface.h"
#include "WQODataMetaData.h"
#include "WQODataQuerySpecs.h"
#include "WQODataResults.h"
#include "WQODataSets.h"
#include "WQOProgress.h"

class FakeDataInterface : public WQDataInterface
{
public:
    explicit FakeDataInterface(int iType = 7) : WQDataInterface(iType) {}

    // The script
    bool bSourceExists = true;
    // Used by ReadMetaData and by ReadFEMGeometry, so announced and delivered parts agree only
    // while this stays unchanged between the two calls.
    std::vector<int> partIDs = {1};
    // Must hold at least one entry, because ReadMetaData takes element 0 as the id of the only
    // geometry it announces. With {100, 200}, state 2 would refer to geometry 200 without any
    // geometry info for it.
    std::vector<int> stateGeometryIDs = {100, 100};  // one state per entry, ids 1, 2, ...
    // Goes only into the announced displacement info; the nodes from ReadDisplacementResult move
    // by 1 in z whatever the value.
    float fDisplacementScale = 1.0f;
    // Shifts the state ids but not the names: an offset of 10 gives ids 11 and 12, still called
    // "State 1" and "State 2".
    int iStateIDOffset = 0;
    // Announces a second tensor result with id 41. ReadTensorResult ignores the id, so it serves
    // both.
    bool bExtraTensorInfo = false;
    // Marks node 3 of each displaced part as undefined.
    bool bUndefinedDisplacement = false;
    // Makes ReadScalarResult return false before it adds a part.
    bool bFailScalarRead = false;

    // What was asked
    std::map<std::string, int> calls;
    // The name must be the exact text given to Enter, such as "ReadScalarResult". Using find keeps
    // the method const and adds no entry for a reader that was not called, which counts as 0.
    int Calls(const std::string& sReader) const
    {
        auto it = calls.find(sReader);
        return it == calls.end() ? 0 : it->second;
    }

    WQDataInterfaceInfo GetInfo() const override { return WQDataInterfaceInfo(u"FAKE", u"Fake results", u"*.fake"); }
    bool CanHandle(const WQStringArray&) const override { return true; }
    // Only the type is passed on. The new object starts with default script fields and no counted
    // calls, so settings made on this one do not reach it.
    WQDataInterface* CreateInterface() const override { return new FakeDataInterface(GetType()); }

    bool Open(const WQStringArray&, WQProgress*, WQError*) override
    {
        // Counted before the existence check, so failed attempts are included. Open does not go
        // through Enter and reports no progress.
        ++calls["Open"];
        if (!bSourceExists)
            return false;
        return SetOpen();
    }

    bool ReadMetaData(WQDatabaseMetaData* pMetaData, WQProgress* pProgress, WQError*) override
    {
        Enter("ReadMetaData", pProgress);
        // The info objects built in this method are handed to the lists in pMetaData and no
        // pointer to them is kept here afterwards.
        WQDataFEMModelInfo* pModel = new WQDataFEMModelInfo;
        pModel->SetID(10);
        pModel->SetName(u"Model");
        pModel->SetEnabled(true);
        pMetaData->GetFEMModelInfos()->Add(pModel);

        for (size_t i = 0; i < stateGeometryIDs.size(); ++i)
        {
            // State ids start at 1: entry 0 becomes state 1 before the offset is added.
            const int iState = static_cast<int>(i) + 1;
            WQDataStateInfo* pState = new WQDataStateInfo;
            pState->SetID(iState + iStateIDOffset);
            pState->SetName(WQString::Format("State %d", iState));
            // The model list and the geometry list each hold one entry, pairing model 10 with this
            // state's geometry.
            pState->SetFEMModelIDs(WQIntArray::FromValues(10));
            pState->SetFEMGeometryIDs(WQIntArray::FromValues(stateGeometryIDs[i]));
            pMetaData->GetStateInfos()->Add(pState);
        }

        WQDataFEMGeometryInfo* pGeometry = new WQDataFEMGeometryInfo;
        // One geometry info is enough for the default script, since both states share geometry
        // 100.
        pGeometry->SetID(stateGeometryIDs[0]);
        for (int iPartID : partIDs)
        {
            WQDataFEMPartInfo* pPart = new WQDataFEMPartInfo;
            pPart->SetID(iPartID);
            pGeometry->GetPartInfos()->Add(pPart);
        }
        pMetaData->GetFEMGeometryInfos()->Add(pGeometry);

        for (int iID : {7, 8, 9, 11})
            AddResultInfo(pMetaData->GetScalarResultInfos(), iID, WQString::Format("Scalar %d", iID));
        WQDataResultInfo* pStress = AddResultInfo(pMetaData->GetScalarResultInfos(), 12, u"Stress");
        // Only sections 0 and 1 are linked to the stress result, although three section infos
        // follow. Section 2 is therefore known by name without belonging to a result.
        pStress->GetSectionIDs()->Append(0);
        pStress->GetSectionIDs()->Append(1);
        const char16_t* const aszSections[] = {u"Bottom", u"Middle", u"Top"};
        for (int i = 0; i < 3; ++i)
        {
            WQDataResultSectionInfo* pSection = new WQDataResultSectionInfo;
            pSection->SetID(i);
            pSection->SetName(aszSections[i]);
            pMetaData->GetResultSectionInfos()->Add(pSection);
        }
        AddResultInfo(pMetaData->GetVectorResultInfos(), 30, u"Velocity");
        AddResultInfo(pMetaData->GetTensorResultInfos(), 40, u"Strain");
        if (bExtraTensorInfo)
            AddResultInfo(pMetaData->GetTensorResultInfos(), 41, u"Strain 2");
        // AddResultInfo returns the info it has just added, which lets the scale factor be set in
        // the same statement.
        AddResultInfo(pMetaData->GetDisplacementResultInfos(), 20, u"Displacement")->SetScaleFactor(fDisplacementScale);
        AddResultInfo(pMetaData->GetVisibilityResultInfos(), 60, u"Visible");
        AddResultInfo(pMetaData->GetElementResultInfos(), 70, u"Beam forces");
        WQDataTransformationInfo* pTransformation = new WQDataTransformationInfo;
        pTransformation->SetID(50);
        pTransformation->SetName(u"Rigid");
        pMetaData->GetTransformationInfos()->Add(pTransformation);
        WQDataSetInfo* pSet = new WQDataSetInfo;
        pSet->SetID(5);
        pSet->SetName(u"Set five");
        pSet->SetText(u"second");
        pMetaData->GetSetInfos()->Add(pSet);
        return true;
    }

    bool ReadFEMGeometry(const WQFEMGeometrySpec& spec, WQDataFEMGeometry* pGeometry, WQProgress* pProgress,
                         WQError*) override
    {
        Enter("ReadFEMGeometry", pProgress);
        // The id comes from the spec and is not checked against stateGeometryIDs, so a geometry is
        // built for whatever id is asked for.
        FillTwoQuadGeometry(pGeometry, spec.GetGeometryID(), partIDs);
        return true;
    }

    bool ReadScalarResult(const WQFEMResultSpec& spec, WQDataScalarResult* pResult, WQProgress* pProgress,
                          WQError*) override
    {
        // Runs before the failure switch, so a failing read is still counted and still reports its
        // progress.
        Enter("ReadScalarResult", pProgress);
        if (bFailScalarRead)
            return false;
        // One result part per geometry part, in the same order, so index i means the same part in
        // both. The spec must carry a geometry, as it is dereferenced without a check.
        for (int i = 0; i < spec.GetFEMGeometry()->GetNumParts(); ++i)
        {
            WQDataPartScalarResult* pPart = new WQDataPartScalarResult;
            WQRealArray afValues;
            // Result 7 is the only one given per element: two values for the two quads of a part.
            if (spec.GetResultID() == 7)
            {
                afValues.Append(2);
                afValues.Append(4);
                pPart->SetResultMapping(WQFEM_RESMAPPING_ELEMENTS);
            }
            else
            {
                // Six values, one for each node of a two-quad part. Result 8 yields 8, 9, 10, 11,
                // 12, 13, so a value tells both the node and the result it came from.
                for (int n = 0; n < 6; ++n)
                    afValues.Append(n + spec.GetResultID());
                pPart->SetResultMapping(WQFEM_RESMAPPING_NODES);
            }
            pPart->SetResults(afValues);
            pResult->AddPart(pPart);
        }
        return true;
    }

    bool ReadVectorResult(const WQFEMResultSpec& spec, WQDataVectorResult* pResult, WQProgress* pProgress,
                          WQError*) override
    {
        Enter("ReadVectorResult", pProgress);
        for (int i = 0; i < spec.GetFEMGeometry()->GetNumParts(); ++i)
        {
            WQDataPartVectorResult* pPart = new WQDataPartVectorResult;
            WQVectorArray aVectors;
            // Node n gets (n, 0, 0), so the vector lengths run from 0 to 5.
            for (int n = 0; n < 6; ++n)
                aVectors.Append(WQVector(n, 0, 0));
            pPart->SetVectors(aVectors);
            pResult->AddPart(pPart);
        }
        return true;
    }

    bool ReadTensorResult(const WQFEMResultSpec&, WQDataTensorResult* pResult, WQProgress* pProgress, WQError*) override
    {
        Enter("ReadTensorResult", pProgress);
        // A single part without values, whatever the geometry holds; the spec is not looked at.
        pResult->AddPart(new WQDataPartTensorResult);
        return true;
    }

    bool ReadElementResult(const WQFEMResultSpec&, WQDataElementResult* pResult, WQProgress* pProgress,
                           WQError*) override
    {
        Enter("ReadElementResult", pProgress);
        pResult->AddPart(new WQDataPartElementResult);
        return true;
    }

    bool ReadDisplacementResult(const WQFEMResultSpec& spec, WQDataDisplacements* pDisplacements,
                                WQProgress* pProgress, WQError*) override
    {
        Enter("ReadDisplacementResult", pProgress);
        // Displacements, transformations, visibility results and sets get the requested id here in
        // their readers. The scalar, vector, tensor and element readers do not set one.
        pDisplacements->SetID(spec.GetResultID());
        WQDataFEMGeometry* pGeometry = spec.GetFEMGeometry();
        for (int i = 0; i < pGeometry->GetNumParts(); ++i)
        {
            // The translation is applied to a new node object that takes its contents from the
            // base nodes by assignment, not to the geometry's own node object.
            WQNodes* pNodes = new WQNodes(false, false);
            *pNodes = *pGeometry->GetPart(i)->GetNodes();
            pNodes->Translate(WQVector(0, 0, 1));
            // Has to come after Translate; otherwise the marker would be shifted by 1 in z and no
            // longer equal WQ_UNDEFINED_VECTOR.
            if (bUndefinedDisplacement)
                pNodes->SetCoordinate(3, WQ_UNDEFINED_VECTOR);
            // Comes last so that the box is computed from the final coordinates.
            pNodes->UpdateBoundingBox();
            WQDataPartDisplacements* pPart = new WQDataPartDisplacements;
            pPart->SetDisplacedNodes(pNodes);
            pDisplacements->AddPart(pPart);
        }
        return true;
    }

    bool ReadTransformations(const WQFEMResultSpec& spec, WQDataTransformations* pTransformations,
                             WQProgress* pProgress, WQError*) override
    {
        Enter("ReadTransformations", pProgress);
        pTransformations->SetID(spec.GetResultID());
        WQMatrix4 identity;
        identity.SetIdentity();
        // One identity matrix per geometry part, so part i finds its matrix at index i.
        for (int i = 0; i < spec.GetFEMGeometry()->GetNumParts(); ++i)
            pTransformations->AddTransformation(identity);
        return true;
    }

    bool ReadVisibilityResult(const WQFEMResultSpec& spec, WQDataVisibilityResult* pVisibility,
                              WQProgress* pProgress, WQError*) override
    {
        Enter("ReadVisibilityResult", pProgress);
        pVisibility->SetID(spec.GetResultID());
        // One part only, independent of the number of geometry parts.
        pVisibility->AddPart(new WQDataPartVisibilityResult);
        return true;
    }

    bool ReadSet(const WQFEMSetSpec& spec, WQDataSet* pSet, WQProgress* pProgress, WQError*) override
    {
        Enter("ReadSet", pProgress);
        pSet->SetID(spec.GetSetID());
        pSet->SetType(WQ_ITEM_ELEMENT);
        // The item is fixed: geometry 100, part id 1, element index 1. It does not follow partIDs
        // or stateGeometryIDs, so a test that changes those gets a set pointing at the default
        // script.
        pSet->AddItem(WQDataSetItem(100, 1, 1));
        return true;
    }

private:
    void Enter(const char* szReader, WQProgress* pProgress)
    {
        // The subscript creates a missing entry with 0 first, so the first call gives 1.
        ++calls[szReader];
        WQProgress::SetPercent(pProgress, 0);
        WQProgress::SetPercent(pProgress, 100);
    }

    // Puts a new info with id and name into the list and returns it, so the caller can add details
    // such as sections or a scale factor.
    static WQDataResultInfo* AddResultInfo(WQDataResultInfoINPArray* pInfos, int iID, const WQString& sName)
    {
        WQDataResultInfo* pInfo = new WQDataResultInfo;
        pInfo->SetID(iID);
        pInfo->SetName(sName);
        pInfos->Add(pInfo);
        return pInfo;
    }
};
