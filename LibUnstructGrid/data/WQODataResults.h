#pragma once

// Per-part and per-model results of one FEM model in one state: scalar, vector and tensor
// results, displacements, visibility results and transformations.
//
// A per-model result keeps one per-part object for each part slot of the model's geometry
// (slot i belongs to geometry part i and may be empty); every non-null slot holds one
// reference. Scalar and vector parts share one implementation (WQDataPartFieldResult), which
// the two traits below parameterise: the vector family differs from the scalar one only in
// its item type, its undefined test, what its range measures and whether the value array may
// be absent.

#include <cfloat>
#include <cmath>

#include "WQOArray.h"
#include "WQOBaseAPI.h"
#include "WQOBaseTypes.h"
#include "WQOByteArray.h"
#include "WQODataMetaData.h"
#include "WQODoubleArray.h"
#include "WQOLinAlgebra.h"
#include "WQOMatrixArray.h"
#include "WQOTemplateArray.h"
#include "WQOVectorArray.h"

class WQBoundingBox;
class WQDataFEMElements;
class WQDataFEMGeometry;
class WQDataFEMPart;
class WQFloatArray;
class WQNodes;

// The double stored for "undefined".
inline constexpr double WQ_UNDEFINED_DOUBLE = DBL_MAX;
// 2.99e38 in single precision, widened: the float "undefined" threshold seen from a double.
inline constexpr double WQ_UNDEFINED_FLOAT_THRESHOLD = static_cast<double>(2.99e38f);

//==================================================================================================
// Part list shared by the per-model results
//==================================================================================================

template <class TPart>
class WQDataPartListResult : public WQRefCountClass
{
public:
    WQDataPartListResult() {}
    ~WQDataPartListResult() override { SetNumParts(0); }
    WQDataPartListResult(const WQDataPartListResult&) = delete;
    WQDataPartListResult& operator=(const WQDataPartListResult&) = delete;

    int GetNumParts() const { return m_apParts.GetSize(); }
    TPart* GetPart(int iIndex) { return m_apParts.GetAt(iIndex); }
    const TPart* GetPart(int iIndex) const { return m_apParts.GetAt(iIndex); }

    // Shrinking releases the dropped parts; growing adds empty slots.
    void SetNumParts(int iNumParts)
    {
        if (iNumParts < m_apParts.GetSize())
        {
            RVK_ASSERT(iNumParts >= 0 && iNumParts < m_apParts.GetSize());
            for (int i = iNumParts; i < m_apParts.GetSize(); ++i)
            {
                TPart* pPart = m_apParts.GetAt(i);
                m_apParts.SetAt(i, nullptr);
                WQRefCountClass::Release(pPart);
            }
        }
        m_apParts.SetSize(iNumParts);
    }

    void SetPart(int iIndex, TPart* pPart)
    {
        TPart* pOld = m_apParts.GetAt(iIndex);
        if (pOld == pPart)
            return;
        WQRefCountClass::AddRef(pPart);
        m_apParts.SetAt(iIndex, pPart);
        WQRefCountClass::Release(pOld);
    }

    int AddPart(TPart* pPart)
    {
        const int iIndex = m_apParts.Add(pPart);
        if (iIndex >= 0)
            WQRefCountClass::AddRef(pPart);
        return iIndex;
    }

protected:
    WQOArray<TPart*, TPart*> m_apParts;
};

//==================================================================================================
// Scalar and vector parts: one implementation over two traits
//==================================================================================================

struct WQScalarResultTraits
{
    using Item = double;
    using Array = WQRealArray;
    static constexpr const char* szData = "m_pafData";
    static constexpr bool bArrayMayBeAbsent = false;
    static constexpr int iInitialMapping = 99;
    static bool IsUndefined(double d) { return WQIsUndefined(d); }
    static double Undefined() { return WQ_UNDEFINED_DOUBLE; }
    static double Zero() { return 0.0; }
    // What the range holds for one item; ComputeMinMax compares RangeKey and turns the found
    // bounds into measures with FinishRange.
    static double Measure(double d) { return d; }
    static double RangeKey(double d) { return d; }
    static void FinishRange(WQRealRangeWithIndex*) {}
    static bool HasUndefinedFloat(double d) { return d > WQ_UNDEFINED_FLOAT_THRESHOLD; }
};

struct WQVectorResultTraits
{
    using Item = WQVector;
    using Array = WQVectorArray;
    static constexpr const char* szData = "m_paData";
    static constexpr bool bArrayMayBeAbsent = true;
    static constexpr int iInitialMapping = 1;
    static bool IsUndefined(const WQVector& v) { return WQIsUndefined(v.x) || WQIsUndefined(v.y) || WQIsUndefined(v.z); }
    static WQVector Undefined() { return WQ_UNDEFINED_VECTOR; }
    static WQVector Zero() { return WQVector(0.0, 0.0, 0.0); }
    static double Measure(const WQVector& v) { return v.IsUndefined() ? WQ_UNDEFINED_DOUBLE : v.L2Norm(); }
    // Squared lengths are compared; only the two bounds need a square root.
    static double RangeKey(const WQVector& v) { return v.L2NormSquared(); }
    static void FinishRange(WQRealRangeWithIndex* pRange)
    {
        if (!pRange->IsEmpty(false) && pRange->min >= 0.0)
        {
            pRange->min = std::sqrt(pRange->min);
            pRange->max = std::sqrt(pRange->max);
        }
    }
    static bool HasUndefinedFloat(const WQVector& v)
    {
        return v.x > WQ_UNDEFINED_FLOAT_THRESHOLD || v.y > WQ_UNDEFINED_FLOAT_THRESHOLD ||
               v.z > WQ_UNDEFINED_FLOAT_THRESHOLD;
    }
};

template <class Traits>
class WQDataPartFieldResult : public WQRefCountClass
{
public:
    using Item = typename Traits::Item;
    using Array = typename Traits::Array;

    WQDataPartFieldResult();
    ~WQDataPartFieldResult() override;
    WQDataPartFieldResult(const WQDataPartFieldResult&) = delete;
    WQDataPartFieldResult& operator=(const WQDataPartFieldResult&) = delete;

    int GetResultMapping() const { return m_resultMapping; }
    // Changes no value and no range.
    void SetResultMapping(int iMapping) { m_resultMapping = iMapping; }

    const WQRealRangeWithIndex& GetResultRange() const { return m_range; }
    const WQRealRangeWithIndex& GetNodeAverageRange() const { return m_nodeAverageRange; }

    void DeleteNodeAverageData();
    void ComputeMinMax();
    void ComputeNodeAverageMinMax();
    void ConvertUndefinedFloats();
    // Node averages of element, element-node or element-face values over the part's
    // connectivity; connectivity entries outside the part's nodes contribute nothing.
    bool AverageToNodes(const WQDataFEMPart* pDataPart);

protected:
    // The value array as GetResultsByMapping and GetVectorsByMapping hand it out.
    Array* ItemsByMapping(int iMapping);
    const Array* ItemsByMapping(int iMapping) const;
    WQRealRangeWithIndex RangeByMapping(int iMapping) const;
    // Stores one item at an index below the count and keeps the range exact.
    void StoreItem(int iIndex, const Item& value);
    // Sizes the values (new items undefined); 0 frees them.
    void SetNumItems(int iNumItems);
    void ReplaceArray(Array* paData);

    static void ComputeRange(const Array* paValues, WQRealRangeWithIndex* pRange);

    Array* m_paValues;
    WQRealRangeWithIndex m_range;
    int m_resultMapping;
    Array* m_paNodeAverages;
    WQRealRangeWithIndex m_nodeAverageRange;
};

extern template class WQDataPartFieldResult<WQScalarResultTraits>;
extern template class WQDataPartFieldResult<WQVectorResultTraits>;

class WQDataPartScalarResult : public WQDataPartFieldResult<WQScalarResultTraits>
{
public:
    WQDataPartScalarResult() {}
    ~WQDataPartScalarResult() override {}

    WQRealArray* GetResults();
    const WQRealArray* GetResults() const;
    int GetNumResults() const { return m_paValues->GetNumItems(); }
    double GetResult(int iIndex) const;
    void SetResult(int iIndex, double dValue);
    // Takes ownership; null empties the held array (its storage stays).
    void SetResults(WQRealArray* pafData);
    void SetResults(const WQRealArray& afData);
    void SetResults(const WQFloatArray& afData);
    bool SetNumResults(int iNumResults);
    void SetAllResults(double dValue);

    WQRealRangeWithIndex GetRange(int iMapping) const { return RangeByMapping(iMapping); }
    WQRealArray* GetResultsByMapping(int iMapping) { return ItemsByMapping(iMapping); }
    const WQRealArray* GetResultsByMapping(int iMapping) const { return ItemsByMapping(iMapping); }

    WQRealArray* GetNodeAverageResults() { return m_paNodeAverages; }
    const WQRealArray* GetNodeAverageResults() const { return m_paNodeAverages; }
    int GetNumNodeAverageResults() const { return m_paNodeAverages ? m_paNodeAverages->GetNumItems() : 0; }
    double GetNodeAverageResult(int iIndex) const;

    double GetNodeResult(int iNode, bool* pbAveraged) const;
    // Without a per-surface table, face values of an element give the undefined value.
    double GetElementResult(int iElement, const WQDataFEMElements* pElements, bool* pbAveraged) const;
    double GetElementNodeResult(int iElement, unsigned char ubLocalNode, const WQDataFEMElements* pElements,
                                bool* pbAveraged) const;

    // The mapping is not copied.
    void CopyFrom(const WQDataPartScalarResult& other);
    void Interpolate(const WQDataPartScalarResult& res0, const WQDataPartScalarResult& res1, double dT);
};

class WQDataPartVectorResult : public WQDataPartFieldResult<WQVectorResultTraits>
{
public:
    WQDataPartVectorResult() {}
    ~WQDataPartVectorResult() override {}

    // Null until set.
    WQVectorArray* GetVectors() { return m_paValues; }
    const WQVectorArray* GetVectors() const { return m_paValues; }
    int GetNumVectors() const { return m_paValues ? m_paValues->GetNumItems() : 0; }
    WQVector GetVector(int iIndex) const;
    void SetVector(int iIndex, const WQVector& vector);
    // Takes ownership; null deletes the held array.
    void SetVectors(WQVectorArray* paData);
    void SetVectors(const WQVectorArray& aData);
    void SetVectors(const WQDataPartVectorResult& other, int iStartSrcIndex, int iStartDstIndex, int iNumItems);
    bool SetNumVectors(int iNumVectors);

    WQRealRangeWithIndex GetRange(int iMapping) const { return RangeByMapping(iMapping); }
    WQVectorArray* GetVectorsByMapping(int iMapping) { return ItemsByMapping(iMapping); }
    const WQVectorArray* GetVectorsByMapping(int iMapping) const { return ItemsByMapping(iMapping); }

    WQVectorArray* GetNodeAverageVectors() { return m_paNodeAverages; }
    const WQVectorArray* GetNodeAverageVectors() const { return m_paNodeAverages; }
    int GetNumNodeAverageVectors() const { return m_paNodeAverages ? m_paNodeAverages->GetNumItems() : 0; }

    // Mapping and both ranges are copied.
    void CopyFrom(const WQDataPartVectorResult& other);
    // Only the vectors; mapping and node averages stay.
    void Interpolate(const WQDataPartVectorResult& res0, const WQDataPartVectorResult& res1, double dT);
};

class WQDataPartTensorResult : public WQRefCountClass
{
public:
    WQDataPartTensorResult();
    ~WQDataPartTensorResult() override;
    WQDataPartTensorResult(const WQDataPartTensorResult&) = delete;
    WQDataPartTensorResult& operator=(const WQDataPartTensorResult&) = delete;

    int GetResultMapping() const { return m_resultMapping; }
    void SetResultMapping(int iMapping) { m_resultMapping = iMapping; }
    // Six doubles per tensor.
    WQRealArray* GetResults();
    const WQRealArray* GetResults() const;
    void SetResults(WQRealArray* pafData);
    int GetNumTensors() const;
    void SetNumTensors(int iNumResults);

private:
    WQRealArray* m_pafData;
    int m_resultMapping;
};

//==================================================================================================
// Per-model scalar, vector and tensor results
//==================================================================================================

template <class TPart>
class WQDataFieldResult : public WQDataPartListResult<TPart>
{
public:
    WQDataFieldResult() {}

    WQResultID GetResultID() const { return m_resultID; }
    void SetResultID(const WQResultID& resultID) { m_resultID = resultID; }
    // The first held part's mapping; 99 when every slot is empty.
    int GetResultMapping() const;
    // Slots beyond the geometry's parts are skipped.
    bool AverageToNodes(const WQDataFEMGeometry* pGeometry);
    WQRealRangeWithIndex GetResultRange() const;

protected:
    WQRealRangeWithIndex MergedRange(bool bNodeAverages) const;

    WQResultID m_resultID;
};

extern template class WQDataFieldResult<WQDataPartScalarResult>;
extern template class WQDataFieldResult<WQDataPartVectorResult>;

class WQDataScalarResult : public WQDataFieldResult<WQDataPartScalarResult>
{
public:
    WQDataScalarResult() {}
    ~WQDataScalarResult() override {}

    WQRealRangeWithIndex GetNodeAverageRange() const { return MergedRange(true); }
    WQRealRangeWithIndex GetRange(int iMapping) const;
};

class WQDataVectorResult : public WQDataFieldResult<WQDataPartVectorResult>
{
public:
    WQDataVectorResult() {}
    ~WQDataVectorResult() override {}
};

class WQDataTensorResult : public WQDataPartListResult<WQDataPartTensorResult>
{
public:
    WQDataTensorResult() {}
    ~WQDataTensorResult() override {}

    WQResultID GetResultID() const { return m_resultID; }
    void SetResultID(const WQResultID& resultID) { m_resultID = resultID; }
    int GetResultMapping() const;

private:
    WQResultID m_resultID;
    // Component and principal-value ranges; nothing fills them yet.
    WQRealRangeWithIndex m_aComponentRanges[6];
    WQRealRangeWithIndex m_aPrincipalRanges[3];
};

//==================================================================================================
// Displacements
//==================================================================================================

class WQDataPartDisplacements : public WQRefCountClass
{
public:
    WQDataPartDisplacements();
    ~WQDataPartDisplacements() override;
    WQDataPartDisplacements(const WQDataPartDisplacements&) = delete;
    WQDataPartDisplacements& operator=(const WQDataPartDisplacements&) = delete;

    WQNodes* GetDisplacedNodes() { return m_pDisplacedNodes; }
    const WQNodes* GetDisplacedNodes() const { return m_pDisplacedNodes; }
    void SetDisplacedNodes(WQNodes* pNodes);
    double GetScaleFactor() const { return m_dScaleFactor; }
    void SetScaleFactor(double dScaleFactor) { m_dScaleFactor = dScaleFactor; }
    const WQRealRangeWithIndex& GetDisplacementRange() const { return m_displacementRange; }

    void UpdateDisplacementRange(const WQNodes* pUndisplacedNodes);
    void ComputeDisplacedNodes(double dScale, const WQNodes* pNodes, const WQDataPartVectorResult* pVectors);
    bool CopyFrom(const WQDataPartDisplacements& other);

private:
    double m_dScaleFactor;
    WQNodes* m_pDisplacedNodes;
    WQRealRangeWithIndex m_displacementRange;
};

class WQDataDisplacements : public WQDataPartListResult<WQDataPartDisplacements>
{
public:
    WQDataDisplacements() : m_iID(-1) {}
    ~WQDataDisplacements() override {}

    int GetID() const { return m_iID; }
    void SetID(int iID) { m_iID = iID; }
    const WQRealRangeWithIndex& GetDisplacementRange() const { return m_displacementRange; }

    void UpdateDisplacementRange(const WQDataFEMGeometry* pGeometry, bool bRecomputeParts);
    void ComputeDisplacedNodes(double dScale, const WQDataFEMGeometry* pGeometry,
                               const WQDataVectorResult* pVectorResult);
    bool GetBoundingBox(WQBoundingBox* pBox) const;

private:
    int m_iID;
    WQRealRangeWithIndex m_displacementRange;
};

//==================================================================================================
// Visibility results and transformations
//==================================================================================================

class WQDataPartVisibilityResult : public WQRefCountClass
{
public:
    WQDataPartVisibilityResult();
    ~WQDataPartVisibilityResult() override;
    WQDataPartVisibilityResult(const WQDataPartVisibilityResult&) = delete;
    WQDataPartVisibilityResult& operator=(const WQDataPartVisibilityResult&) = delete;

    // Never null on an object.
    WQUbyteArray* GetVisibility() { return m_paubVisibility; }
    const WQUbyteArray* GetVisibility() const { return m_paubVisibility; }
    // Takes ownership; null empties the held array (its storage stays).
    void SetVisibility(WQUbyteArray* paubVisibility);

    // The forms for a part slot that may be empty: null for a missing part.
    static WQUbyteArray* GetVisibility(WQDataPartVisibilityResult* pPart)
    {
        return pPart ? pPart->GetVisibility() : nullptr;
    }

private:
    WQUbyteArray* m_paubVisibility;
};

class WQDataVisibilityResult : public WQDataPartListResult<WQDataPartVisibilityResult>
{
public:
    WQDataVisibilityResult() : m_iID(-1) {}
    ~WQDataVisibilityResult() override {}

    int GetID() const { return m_iID; }
    void SetID(int iID) { m_iID = iID; }

private:
    int m_iID;
};

class WQDataTransformations : public WQRefCountClass
{
public:
    WQDataTransformations() : m_iID(-1) {}
    ~WQDataTransformations() override {}
    WQDataTransformations(const WQDataTransformations&) = delete;
    WQDataTransformations& operator=(const WQDataTransformations&) = delete;

    int GetID() const { return m_iID; }
    void SetID(int iID) { m_iID = iID; }

    int GetNumTransformations() const { return m_aTransformations.GetNumItems(); }
    // Exactly that many matrices; 0 frees the storage.
    void SetNumTransformations(int iNumTransformations);
    void AddTransformation(const WQMatrix4& matrix);
    WQMatrix4& GetTransformation(int iIndex) { return m_aTransformations[iIndex]; }
    const WQMatrix4& GetTransformation(int iIndex) const { return m_aTransformations[iIndex]; }
    void SetTransformation(int iIndex, const WQMatrix4& matrix) { m_aTransformations[iIndex] = matrix; }

private:
    int m_iID;
    WQMatrix4Array m_aTransformations;
};

//==================================================================================================
// Keys of the result kinds; a missing object has the undefined key.
//==================================================================================================

inline int WQGetResultKey(const WQDataDisplacements* p) { return p ? p->GetID() : -1; }
inline int WQGetResultKey(const WQDataTransformations* p) { return p ? p->GetID() : -1; }
inline int WQGetResultKey(const WQDataVisibilityResult* p) { return p ? p->GetID() : -1; }
inline WQResultID WQGetResultKey(const WQDataScalarResult* p) { return p ? p->GetResultID() : WQ_UNDEFINED_RESULT_ID; }
inline WQResultID WQGetResultKey(const WQDataVectorResult* p) { return p ? p->GetResultID() : WQ_UNDEFINED_RESULT_ID; }
inline WQResultID WQGetResultKey(const WQDataTensorResult* p) { return p ? p->GetResultID() : WQ_UNDEFINED_RESULT_ID; }
