/*
 * Declares the model together with the reference-counting list template that stores its results.
 * The macro gives each result kind the same set of accessors, which pass straight through to the
 * matching list. Adding or setting a result takes a reference, and removing, replacing or
 * shrinking gives it back, so callers keep responsibility only for references of their own.
 * Lookups go through an overload of WQGetResultKey chosen by the object's type, so a new kind of
 * result needs such an overload. The template's longer methods are defined at the end of the
 * header, where each instantiation can see them.
 */
#pragma once

// The FEM model of one state: one geometry (possibly shared with other states' models) and
// seven lists of results, one per result kind. Every non-null slot of a list holds one
// reference on its result; a list keeps the order in which results were added and may hold
// two results with one key, of which lookups find the first.

#include "WQOArray.h"
#include "WQOBaseAPI.h"
#include "WQOBaseTypes.h"
#include "WQODataElementResults.h"
#include "WQODataResults.h"
#include "WQOIDArray.h"
#include "WQOTemplateArray.h"

// Only pointers to these types appear below, so their full definitions are left to the source
// file.
class WQBoundingBox;
class WQDataFEMGeometry;
class WQDataSet;

// One result list of a model (also the model list of a state). Key is the key type of the kind
// (WQResultID or int), read from the object through WQGetResultKey; null slots never match a key.
template <class T, class Key>
class WQDataResultList
{
public:
    WQDataResultList() {}
    ~WQDataResultList() { ReleaseAll(); }
    // A memberwise copy would hold the same pointers without references of its own, and both lists
    // would then release them.
    WQDataResultList(const WQDataResultList&) = delete;
    WQDataResultList& operator=(const WQDataResultList&) = delete;

    int GetSize() const { return m_apResults.GetSize(); }
    // The condition text is only used for the assertion report when shrinking.
    bool SetSize(int iSize, const char* szShrinkCondition);
    T* Get(int iIndex) { return m_apResults.GetAt(iIndex); }
    const T* Get(int iIndex) const { return m_apResults.GetAt(iIndex); }
    // Returns the index of the first match, or -1.
    int Find(const Key& key) const;
    T* GetByID(const Key& key)
    {
        const int i = Find(key);
        return i < 0 ? nullptr : m_apResults.GetAt(i);
    }
    // The cast lets both versions share one lookup; the called version only reads, and the result
    // becomes const again on return.
    const T* GetByID(const Key& key) const { return const_cast<WQDataResultList*>(this)->GetByID(key); }
    void Set(int iIndex, T* pResult);
    void Add(T* pResult);
    bool Remove(int iIndex);
    // Removes one result per call. If a second one has the same key, it stays and is what the next
    // lookup finds.
    bool RemoveByID(const Key& key)
    {
        const int i = Find(key);
        return i >= 0 && Remove(i);
    }
    // Releases every result and empties the list.
    bool ReleaseAll();

private:
    // The array holds plain pointers and does no counting, so each method that stores or drops one
    // must pair it with AddRef or Release.
    WQOArray<T*, T*> m_apResults;
};

// The family of list operations of one result kind: GetNumXs, SetNumXs, GetX, GetXByID,
// GetXIndex, SetX, AddX, RemoveX, RemoveXByID.
#define WQ_DATA_FEM_MODEL_RESULT_LIST(X, Xs, T, Key, list)                                                   \
    int GetNum##Xs() const { return list.GetSize(); }                                                         \
    bool SetNum##Xs(int iSize) { return list.SetSize(iSize, "iSize >= 0 && iSize < " #list ".GetSize()"); }  \
    T* Get##X(int iIndex) { return list.Get(iIndex); }                                                        \
    const T* Get##X(int iIndex) const { return list.Get(iIndex); }                                            \
    T* Get##X##ByID(Key id) { return list.GetByID(id); }                                                      \
    const T* Get##X##ByID(Key id) const { return list.GetByID(id); }                                          \
    int Get##X##Index(Key id) const { return list.Find(id); }                                                 \
    void Set##X(int iIndex, T* p) { list.Set(iIndex, p); }                                                    \
    void Add##X(T* p) { list.Add(p); }                                                                        \
    bool Remove##X(int iIndex) { return list.Remove(iIndex); }                                                \
    bool Remove##X##ByID(Key id) { return list.RemoveByID(id); }

// Shares ownership of its geometry and results through reference counts, so a result can outlive
// the model if something else still holds it.
class WQDataFEMModel : public WQRefCountClass
{
public:
    WQDataFEMModel();
    ~WQDataFEMModel() override;
    WQDataFEMModel(const WQDataFEMModel&) = delete;
    WQDataFEMModel& operator=(const WQDataFEMModel&) = delete;

    int GetID() const { return m_iID; }
    void SetID(int iID) { m_iID = iID; }
    WQDataFEMGeometry* GetGeometry() { return m_pGeometry; }
    const WQDataFEMGeometry* GetGeometry() const { return m_pGeometry; }
    // Takes a reference on the new geometry and releases the one held before.
    void SetGeometry(WQDataFEMGeometry* pGeometry);
    int GetPartIndex(int iPartID) const;

    // The Key argument is the parameter type of the accessors: int by value, WQResultID by const
    // reference. The list members below use the plain key type.
    WQ_DATA_FEM_MODEL_RESULT_LIST(Displacements, Displacements, WQDataDisplacements, int, m_apDisplacements)
    WQ_DATA_FEM_MODEL_RESULT_LIST(ScalarResult, ScalarResults, WQDataScalarResult, const WQResultID&, m_apScalarResults)
    WQ_DATA_FEM_MODEL_RESULT_LIST(VectorResult, VectorResults, WQDataVectorResult, const WQResultID&, m_apVectorResults)
    WQ_DATA_FEM_MODEL_RESULT_LIST(TensorResult, TensorResults, WQDataTensorResult, const WQResultID&, m_apTensorResults)
    WQ_DATA_FEM_MODEL_RESULT_LIST(ElementResult, ElementResults, WQDataElementResult, const WQResultID&,
                                  m_apElementResults)
    WQ_DATA_FEM_MODEL_RESULT_LIST(Transformations, Transformations, WQDataTransformations, int, m_apTransformations)
    WQ_DATA_FEM_MODEL_RESULT_LIST(VisibilityResult, VisibilityResults, WQDataVisibilityResult, int,
                                  m_apVisibilityResults)

    // Null removes every displacement result.
    bool RemoveListedDisplacements(const WQIntArray* paiIDs);
    // These three remove the first match for each listed ID and return true whether or not
    // something was found.
    bool RemoveListedScalarResults(const WQResultIDArray& aIDs);
    bool RemoveListedVectorResults(const WQResultIDArray& aIDs);
    bool RemoveListedElementResults(const WQResultIDArray& aIDs);
    bool RemoveAllTransformations() { return m_apTransformations.ReleaseAll(); }
    bool RemoveAllVisibilityResults() { return m_apVisibilityResults.ReleaseAll(); }

    // A result id of -1 takes every result.
    bool GetScalarMinMax(const WQResultID& resultID, WQRealRangeWithIndex* pMinMax, int iResultMapping) const;
    // Both reset the caller's range first and return whether it is valid afterwards.
    bool GetVectorMinMax(const WQResultID& resultID, WQRealRangeWithIndex* pMinMax) const;
    bool GetDisplacementsMinMax(int iID, WQRealRangeWithIndex* pMinMax) const;

    // Removes scalar and vector results not listed, and element and displacement results
    // whose per-part objects nothing else holds; returns how many went.
    int DeleteUnreferencedResults(const WQResultIDArray& scalarIDs, const WQResultIDArray& vectorIDs);

    void ComputeDisplacedNodes(double dScale, int iDisplacementID, const WQResultID& vectorResultID);
    // The two conversions return false when the source or the geometry is missing. If the target
    // exists and bReplaceExisting is false, they return true and change nothing.
    bool CreateDisplacementsFromVectorResult(const WQResultID& vectorResultID, bool bKeepVectorResult,
                                             bool bReplaceExisting);
    bool CreateVectorResultFromDisplacements(int iDisplacementID, bool bKeepDisplacements, bool bReplaceExisting);

    // The part version returns false when the part has no box; this one skips such parts and fails
    // only without a geometry.
    bool GetBoundingBox(WQBoundingBox* pBox, int iDisplacementID, int iTransformationID) const;
    bool GetPartBoundingBox(WQBoundingBox* pBox, int iPartIndex, int iDisplacementID, int iTransformationID) const;

    bool AddElementsByScalarRange(WQDataSet* pSet, const WQResultID& scalarResultID, int iPartID,
                                  const WQRealRange& range) const;
    bool AddElementsByUserProperty(WQDataSet* pSet, int iUserProperty, int iPartID, const WQIntArray& aiValues) const;

private:
    int m_iID;
    // Null until SetGeometry; while set, the model holds one reference on it.
    WQDataFEMGeometry* m_pGeometry;
    WQDataResultList<WQDataDisplacements, int> m_apDisplacements;
    WQDataResultList<WQDataScalarResult, WQResultID> m_apScalarResults;
    WQDataResultList<WQDataVectorResult, WQResultID> m_apVectorResults;
    WQDataResultList<WQDataTensorResult, WQResultID> m_apTensorResults;
    WQDataResultList<WQDataElementResult, WQResultID> m_apElementResults;
    WQDataResultList<WQDataTransformations, int> m_apTransformations;
    WQDataResultList<WQDataVisibilityResult, int> m_apVisibilityResults;
};

// Lets a WQDataResultList of models look them up by model ID.
inline int WQGetResultKey(const WQDataFEMModel* p) { return p ? p->GetID() : -1; }

//--------------------------------------------------------------------------------------------------

template <class T, class Key>
bool WQDataResultList<T, Key>::SetSize(int iSize, const char* szShrinkCondition)
{
    if (iSize < m_apResults.GetSize() && m_apResults.GetSize() > 0)
    {
        // Reported directly instead of through an assertion macro, so that the message names the
        // list of the calling accessor, such as m_apDisplacements, and not this template's own
        // member.
        if (!(iSize >= 0 && iSize < m_apResults.GetSize()))
            ::rvk::Assert::reportFailedAssert(__FILE__, __LINE__, szShrinkCondition, nullptr);
        for (int i = iSize; i < m_apResults.GetSize(); ++i)
        {
            T* p = m_apResults.GetAt(i);
            // The slot is cleared before the release, since the release may destroy the object and
            // the array should not still point at it.
            m_apResults.SetAt(i, nullptr);
            WQRefCountClass::Release(p);
        }
    }
    // Shrinking only cuts off slots that were emptied above: from 5 to 3, slots 3 and 4 are
    // released first.
    return m_apResults.SetSize(iSize);
}

template <class T, class Key>
int WQDataResultList<T, Key>::Find(const Key& key) const
{
    for (int i = 0; i < m_apResults.GetSize(); ++i)
    {
        const T* p = m_apResults.GetAt(i);
        // The pointer test matters because WQGetResultKey gives an undefined key for null; a
        // search for -1 would otherwise stop at an empty slot.
        if (p && WQGetResultKey(p) == key)
            return i;
    }
    return -1;
}

template <class T, class Key>
void WQDataResultList<T, Key>::Set(int iIndex, T* pResult)
{
    T* pOld = m_apResults.GetAt(iIndex);
    // Setting the same object again leaves its count unchanged.
    if (pOld == pResult)
        return;
    // The new reference comes before the old release, in case the old result holds the last
    // reference to the new one.
    WQRefCountClass::AddRef(pResult);
    m_apResults.SetAt(iIndex, pResult);
    WQRefCountClass::Release(pOld);
}

template <class T, class Key>
void WQDataResultList<T, Key>::Add(T* pResult)
{
    // The reference is taken only if the array stored the pointer, so a failed add leaves the
    // count as it was.
    if (m_apResults.Add(pResult) >= 0)
        WQRefCountClass::AddRef(pResult);
}

template <class T, class Key>
bool WQDataResultList<T, Key>::Remove(int iIndex)
{
    T* p = m_apResults.GetAt(iIndex);
    // A null slot is not removed and gives false; the list keeps its size.
    if (!p)
        return false;
    // Later results move down by one index, so a loop that removes while it runs should go from
    // the end.
    m_apResults.RemoveAt(iIndex, 1);
    WQRefCountClass::Release(p);
    return true;
}

template <class T, class Key>
bool WQDataResultList<T, Key>::ReleaseAll()
{
    for (int i = 0; i < m_apResults.GetSize(); ++i)
    {
        // Same order as in SetSize: read the pointer, clear the slot, then release. The list is
        // already empty of pointers when it is cut to size 0, so calling this again does no harm.
        T* p = m_apResults.GetAt(i);
        m_apResults.SetAt(i, nullptr);
        WQRefCountClass::Release(p);
    }
    return m_apResults.SetSize(0);
}
