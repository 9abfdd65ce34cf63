#pragma once

// Settings of a cutting-plane extraction. Every setter that really changes a value counts
// one change; copies carry the counter over and equality compares it, so an owner can tell
// from the counter whether the extraction must be computed again.

#include "WQOBaseAPI.h"
#include "WQOBaseTypes.h"
#include "WQOLinAlgebra.h"
#include "WQOMatrixArray.h"
#include "WQOString.h"
#include "WQOTemplateArray.h"

class WQCutPlaneParameters : public WQRefCountClass
{
public:
    WQCutPlaneParameters();
    WQCutPlaneParameters(const WQCutPlaneParameters& other);
    WQCutPlaneParameters& operator=(const WQCutPlaneParameters& other);
    // Planes compare as planes: other points on the same plane and flipped normals match.
    bool operator==(const WQCutPlaneParameters& other) const;
    bool operator!=(const WQCutPlaneParameters& other) const { return !(*this == other); }

    int GetID() const { return m_iID; }
    void SetID(int iID);
    const WQString& GetName() const { return m_name; }
    void SetName(const WQString& name);
    const WQVector& GetPoint() const { return m_point; }
    void SetPoint(const WQVector& point);
    const WQVector& GetNormal() const { return m_normal; }
    void SetNormal(const WQVector& normal);
    WQResultID GetScalarResultID() const { return m_scalarResultID; }
    void SetScalarResultID(const WQResultID& id);
    WQResultID GetVectorResultID() const { return m_vectorResultID; }
    void SetVectorResultID(const WQResultID& id);

    bool GetOption1() const { return m_bOption1; }
    void SetOption1(bool bOption);
    bool GetOption2() const { return m_bOption2; }
    void SetOption2(bool bOption);
    bool GetOption3() const { return m_bOption3; }
    void SetOption3(bool bOption);
    bool GetOption4() const { return m_bOption4; }
    void SetOption4(bool bOption);
    bool GetOption5() const { return m_bOption5; }
    void SetOption5(bool bOption);
    bool GetOption6() const { return m_bOption6; }
    void SetOption6(bool bOption);

    double GetSpacing() const { return m_fSpacing; }
    bool GetSpacingOption() const { return m_bSpacingOption; }
    void SetSpacing(double fSpacing, bool bOption);
    double GetValue1() const { return m_fValue1; }
    void SetValue1(double fValue);
    double GetValue2() const { return m_fValue2; }
    void SetValue2(double fValue);
    double GetValue3() const { return m_fValue3; }
    void SetValue3(double fValue);

    // Elements take part when (visibility & mask) == criterion.
    void GetElementVisibility(unsigned char* pubElementVisibleMask, unsigned char* pubElementVisibleCriterion) const;
    void SetElementVisibility(unsigned char ubElementVisibleMask, unsigned char ubElementVisibleCriterion);

    // The plane intersector's distance tolerance.
    double GetTolerance() const { return m_fTolerance; }
    void SetTolerance(double fTolerance);

    // Stored, copied and compared, but never counted as a change.
    bool GetUncountedFlag() const { return m_bUncountedFlag; }
    void SetUncountedFlag(bool bFlag) { m_bUncountedFlag = bFlag; }

    // Always counts a change, even for an equal array.
    const WQMatrix4Array& GetTransformations() const { return m_transformations; }
    void SetTransformations(const WQMatrix4Array& transformations);

    int GetChangeCount() const { return m_iChangeCount; }
    void MarkChanged() { m_iChangeCount++; }

    // The index of the first record with the id, or -1.
    static int FindIndexByID(const WQOArray<WQCutPlaneParameters*, WQCutPlaneParameters*>& list, int iID);

private:
    int m_iID;
    WQString m_name;
    WQVector m_point;
    WQVector m_normal;
    WQResultID m_scalarResultID;
    bool m_bOption1;
    bool m_bOption2;
    WQResultID m_vectorResultID;
    bool m_bOption3;
    double m_fSpacing;
    bool m_bSpacingOption;
    double m_fValue1;
    double m_fValue2;
    double m_fValue3;
    bool m_bOption4;
    bool m_bOption5;
    unsigned char m_ubElementVisibleMask;
    unsigned char m_ubElementVisibleCriterion;
    double m_fTolerance;
    bool m_bOption6;
    bool m_bUncountedFlag;
    WQMatrix4Array m_transformations;
    int m_iChangeCount;
};

// Stores the value and returns true when it differs from the stored one; the extraction
// settings records count a change on true.
template <class T>
inline bool WQStoreChanged(T* pField, const T& value)
{
    if (*pField == value)
        return false;
    *pField = value;
    return true;
}

// The index of the first record in the list whose id is iID, or -1.
template <class T>
inline int WQFindParametersIndexByID(const WQOArray<T*, T*>& list, int iID)
{
    for (int i = 0; i < list.GetSize(); i++)
        if (list[i] && list[i]->GetID() == iID)
            return i;
    return -1;
}
