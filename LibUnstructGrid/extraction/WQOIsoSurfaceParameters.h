#pragma once

// Settings of iso-surface and iso-volume extractions. The two share everything but the iso
// value (a surface) or range (a volume); see WQCutPlaneParameters for the change counter.

#include "WQOCutPlaneParameters.h"

// What iso surfaces and iso volumes share.
class WQIsoParametersBase : public WQRefCountClass
{
public:
    int GetID() const { return m_iID; }
    void SetID(int iID);
    const WQString& GetName() const { return m_name; }
    void SetName(const WQString& name);
    // The field whose level defines the surface.
    WQResultID GetIsoResultID() const { return m_isoResultID; }
    void SetIsoResultID(const WQResultID& id);
    WQResultID GetScalarResultID() const { return m_scalarResultID; }
    void SetScalarResultID(const WQResultID& id);
    WQResultID GetVectorResultID() const { return m_vectorResultID; }
    void SetVectorResultID(const WQResultID& id);
    bool GetOption1() const { return m_bOption1; }
    void SetOption1(bool bOption);
    void GetElementVisibility(unsigned char* pubElementVisibleMask, unsigned char* pubElementVisibleCriterion) const;
    void SetElementVisibility(unsigned char ubElementVisibleMask, unsigned char ubElementVisibleCriterion);
    bool GetUncountedFlag() const { return m_bUncountedFlag; }
    void SetUncountedFlag(bool bFlag) { m_bUncountedFlag = bFlag; }

    int GetChangeCount() const { return m_iChangeCount; }
    void MarkChanged() { m_iChangeCount++; }

protected:
    explicit WQIsoParametersBase(const char* szName);
    void CopyShared(const WQIsoParametersBase& other);
    // Counters and ids first, then names, then the rest.
    bool SharedHeadEqual(const WQIsoParametersBase& other) const;
    bool SharedTailEqual(const WQIsoParametersBase& other) const;

private:
    int m_iID;
    WQString m_name;
    WQResultID m_isoResultID;
    WQResultID m_scalarResultID;
    WQResultID m_vectorResultID;
    bool m_bOption1;
    unsigned char m_ubElementVisibleMask;
    unsigned char m_ubElementVisibleCriterion;
    int m_iChangeCount;
    bool m_bUncountedFlag;
};

class WQIsoSurfaceParameters : public WQIsoParametersBase
{
public:
    WQIsoSurfaceParameters();
    WQIsoSurfaceParameters(const WQIsoSurfaceParameters& other);
    WQIsoSurfaceParameters& operator=(const WQIsoSurfaceParameters& other);
    bool operator==(const WQIsoSurfaceParameters& other) const;
    bool operator!=(const WQIsoSurfaceParameters& other) const { return !(*this == other); }

    double GetIsoValue() const { return m_fIsoValue; }
    void SetIsoValue(double fIsoValue);

    static int FindIndexByID(const WQOArray<WQIsoSurfaceParameters*, WQIsoSurfaceParameters*>& list, int iID);

private:
    double m_fIsoValue;
};
