#pragma once

// Element results given as item lists: per part, slots of 1D holders (position and number per
// item) and 3D holders (position, vector and code per item). The part object owns its holders;
// the per-model result holds one reference per part object.

#include "WQOArray.h"
#include "WQOBaseAPI.h"
#include "WQOBaseTypes.h"
#include "WQODataResults.h"
#include "WQODoubleArray.h"
#include "WQOLinAlgebra.h"
#include "WQOTemplateArray.h"
#include "WQOVectorArray.h"

class WQDataElement1DResult
{
public:
    WQDataElement1DResult() : m_bFlag1(true), m_bFlag2(false) {}

    // Positions, values and the first flag.
    bool Copy(const WQDataElement1DResult& other);
    int GetNumItems() const { return m_afValues.GetNumItems(); }
    double GetValue(int iIndex) const { return m_afValues.Get(iIndex); }
    void SetValue(int iIndex, double dValue) { m_afValues.Set(iIndex, dValue); }
    WQVector GetPosition(int iIndex) const { return m_aPositions.Get(iIndex); }
    void SetPosition(int iIndex, const WQVector& position) { m_aPositions.Set(iIndex, position); }
    bool GetFlag1() const { return m_bFlag1; }
    void SetFlag1(bool bFlag) { m_bFlag1 = bFlag; }
    bool GetFlag2() const { return m_bFlag2; }
    // New items are not initialised; 0 or less frees both arrays.
    void SetNumItems(int iNumItems);
    void Append(const WQVector& position, const float& fValue);
    void Scale(double dFactor, bool bSkipUndefined) { m_afValues.Scale(dFactor, bSkipUndefined); }

private:
    WQVectorArray m_aPositions;
    WQRealArray m_afValues;
    bool m_bFlag1;
    bool m_bFlag2;
};

class WQDataElement3DResult
{
public:
    WQDataElement3DResult() : m_bFlag1(true), m_bFlag2(false), m_bFlag3(false) {}

    // Positions, values, flags and codes.
    bool Copy(const WQDataElement3DResult& other);
    int GetNumItems() const { return m_aValues.GetNumItems(); }
    WQVector GetValue(int iIndex) const { return m_aValues.Get(iIndex); }
    void SetValue(int iIndex, const WQVector& value) { m_aValues.Set(iIndex, value); }
    WQVector GetPosition(int iIndex) const { return m_aPositions.Get(iIndex); }
    void SetPosition(int iIndex, const WQVector& position) { m_aPositions.Set(iIndex, position); }
    bool GetFlag1() const { return m_bFlag1; }
    void SetFlag1(bool bFlag) { m_bFlag1 = bFlag; }
    bool GetFlag2() const { return m_bFlag2; }
    void SetFlag2(bool bFlag) { m_bFlag2 = bFlag; }
    bool GetFlag3() const { return m_bFlag3; }
    int GetItemCode(int iIndex) const { return m_aiItemCodes.GetAt(iIndex); }
    void SetItemCode(int iIndex, int iCode) { m_aiItemCodes.SetAt(iIndex, iCode); }
    int GetNumItemCodes() const { return m_aiItemCodes.GetSize(); }
    // Every code becomes 1; 0 or less frees the vectors and empties the codes.
    void SetNumItems(int iNumItems);
    void Append(const WQVector& position, const WQVector& value, int iCode);
    void Scale(float fFactor, bool bSkipUndefined) { m_aValues.Scale(static_cast<double>(fFactor), bSkipUndefined); }

private:
    WQVectorArray m_aPositions;
    WQVectorArray m_aValues;
    bool m_bFlag1;
    bool m_bFlag2;
    bool m_bFlag3;
    WQOArray<int, int> m_aiItemCodes;
};

class WQDataPartElementResult : public WQRefCountClass
{
public:
    WQDataPartElementResult();
    ~WQDataPartElementResult() override;
    WQDataPartElementResult(const WQDataPartElementResult&) = delete;
    WQDataPartElementResult& operator=(const WQDataPartElementResult&) = delete;

    // Only the holder slots; flags, ranges, colour and factor stay.
    void Copy(const WQDataPartElementResult& other);

    int GetNum1DResults() const { return m_ap1DResults.GetSize(); }
    int GetNum3DResults() const { return m_ap3DResults.GetSize(); }
    int GetTotalNum1DItems() const;
    int GetTotalNum3DItems() const;
    bool SetNum1DResults(int iNumResults);
    bool SetNum3DResults(int iNumResults);
    // Null at or beyond the slot count.
    WQDataElement1DResult* Get1DResult(int iIndex);
    const WQDataElement1DResult* Get1DResult(int iIndex) const;
    WQDataElement3DResult* Get3DResult(int iIndex);
    const WQDataElement3DResult* Get3DResult(int iIndex) const;
    // Takes ownership; the replaced holder is deleted.
    void Set1DResult(int iIndex, WQDataElement1DResult* pResult);
    void Set3DResult(int iIndex, WQDataElement3DResult* pResult);
    bool Add1DResult(WQDataElement1DResult* pResult);
    bool Add3DResult(WQDataElement3DResult* pResult);

    // Both act on each non-empty holder array at the same indices; the removal list is walked
    // from its end.
    bool RemoveItems(const WQIntArray& aiIndices);
    bool InsertItems(int iIndex, int iCount);

    // The range is widened, not reset; true when it is valid afterwards.
    bool Get1DValueRange(WQRealRange* pRange) const;
    bool Get3DLengthRange(WQRealRange* pRange) const;

    void SetColor(const WQByteColor& color) { m_color = color; }
    const WQByteColor& GetColor() const { return m_color; }
    bool GetFlag() const { return m_bFlag; }
    float GetFactor() const { return m_fFactor; }
    const WQRealRange& GetRange(int i) const { return m_aRanges[i]; }

private:
    WQOArray<WQDataElement1DResult*, WQDataElement1DResult*> m_ap1DResults;
    WQOArray<WQDataElement3DResult*, WQDataElement3DResult*> m_ap3DResults;
    bool m_bFlag;
    WQRealRange m_aRanges[3];
    WQByteColor m_color;
    float m_fFactor;
};

class WQDataElementResult : public WQDataPartListResult<WQDataPartElementResult>
{
    using Base = WQDataPartListResult<WQDataPartElementResult>;

public:
    WQDataElementResult() {}
    ~WQDataElementResult() override {}

    WQResultID GetResultID() const { return m_resultID; }
    void SetResultID(const WQResultID& resultID) { m_resultID = resultID; }
    const WQRealRangeWithIndex& GetMinMax() const { return m_minMax; }

    bool SetNumParts(int iNumParts)
    {
        Base::SetNumParts(iNumParts);
        return true;
    }
    bool AddPart(WQDataPartElementResult* pPart) { return Base::AddPart(pPart) >= 0; }

private:
    WQResultID m_resultID;
    WQRealRangeWithIndex m_minMax;
};

inline WQResultID WQGetResultKey(const WQDataElementResult* p) { return p ? p->GetResultID() : WQ_UNDEFINED_RESULT_ID; }
