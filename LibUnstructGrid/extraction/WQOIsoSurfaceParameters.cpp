/*
 * Holds the settings of an iso surface: a base part with ID, name, result IDs and element
 * visibility, and a derived part that adds the iso value. Setters store a value and call
 * MarkChanged only if it differs from the old one, so setting the same value again does not count
 * as a change. Assignment copies the change count along with the values, and comparison includes
 * it, so a fresh copy equals its source.
 */
#include "WQOIsoSurfaceParameters.h"

#include "WQOMath.h"
#include "rvkAssert.h"

//--------------------------------------------------------------------------------------------------
// WQIsoParametersBase
//--------------------------------------------------------------------------------------------------

WQIsoParametersBase::WQIsoParametersBase(const char* szName)
    : m_iID(-1),
      m_name(szName),
      m_bOption1(false),
      m_ubElementVisibleMask(0),
      m_ubElementVisibleCriterion(0),
      m_iChangeCount(0),
      m_bUncountedFlag(false)
{
}

// Copies the count as it is instead of marking a change, since otherwise the copy would differ
// from its source at once. A field added to the base has to be added here and in one of the two
// comparisons below.
void WQIsoParametersBase::CopyShared(const WQIsoParametersBase& other)
{
    m_iID = other.m_iID;
    m_name = other.m_name;
    m_isoResultID = other.m_isoResultID;
    m_scalarResultID = other.m_scalarResultID;
    m_vectorResultID = other.m_vectorResultID;
    m_bOption1 = other.m_bOption1;
    m_ubElementVisibleMask = other.m_ubElementVisibleMask;
    m_ubElementVisibleCriterion = other.m_ubElementVisibleCriterion;
    m_iChangeCount = other.m_iChangeCount;
    m_bUncountedFlag = other.m_bUncountedFlag;
}

bool WQIsoParametersBase::SharedHeadEqual(const WQIsoParametersBase& other) const
{
    // The integers come first so that most differences are found before the strings are compared.
    // Objects with equal values but different change counts are unequal.
    return m_iChangeCount == other.m_iChangeCount && m_iID == other.m_iID && m_name == other.m_name;
}

bool WQIsoParametersBase::SharedTailEqual(const WQIsoParametersBase& other) const
{
    return m_isoResultID == other.m_isoResultID && m_scalarResultID == other.m_scalarResultID &&
           m_vectorResultID == other.m_vectorResultID && m_bOption1 == other.m_bOption1 &&
           m_ubElementVisibleMask == other.m_ubElementVisibleMask &&
           m_ubElementVisibleCriterion == other.m_ubElementVisibleCriterion &&
           m_bUncountedFlag == other.m_bUncountedFlag;
}

void WQIsoParametersBase::SetID(int iID)
{
    // The -1 from the constructor stands for no ID yet and cannot be set again here, though
    // assignment from an object without an ID brings it back.
    RVK_ASSERT(iID >= 0);
    if (WQStoreChanged(&m_iID, iID))
        MarkChanged();
}

void WQIsoParametersBase::SetName(const WQString& name)
{
    if (m_name != name)
    {
        m_name = name;
        MarkChanged();
    }
}

void WQIsoParametersBase::SetIsoResultID(const WQResultID& id)
{
    if (WQStoreChanged(&m_isoResultID, id))
        MarkChanged();
}

void WQIsoParametersBase::SetScalarResultID(const WQResultID& id)
{
    if (WQStoreChanged(&m_scalarResultID, id))
        MarkChanged();
}

void WQIsoParametersBase::SetVectorResultID(const WQResultID& id)
{
    if (WQStoreChanged(&m_vectorResultID, id))
        MarkChanged();
}

void WQIsoParametersBase::SetOption1(bool bOption)
{
    if (WQStoreChanged(&m_bOption1, bOption))
        MarkChanged();
}

void WQIsoParametersBase::GetElementVisibility(unsigned char* pubElementVisibleMask,
                                               unsigned char* pubElementVisibleCriterion) const
{
    RVK_ASSERT(pubElementVisibleMask);
    RVK_ASSERT(pubElementVisibleCriterion);
    *pubElementVisibleMask = m_ubElementVisibleMask;
    *pubElementVisibleCriterion = m_ubElementVisibleCriterion;
}

void WQIsoParametersBase::SetElementVisibility(unsigned char ubElementVisibleMask,
                                               unsigned char ubElementVisibleCriterion)
{
    // Both stores run before the test. Joined directly with ||, a changed mask would keep the new
    // criterion from being stored. Changing both values marks one change.
    const bool bMask = WQStoreChanged(&m_ubElementVisibleMask, ubElementVisibleMask);
    const bool bCriterion = WQStoreChanged(&m_ubElementVisibleCriterion, ubElementVisibleCriterion);
    if (bMask || bCriterion)
        MarkChanged();
}

//--------------------------------------------------------------------------------------------------
// WQIsoSurfaceParameters
//--------------------------------------------------------------------------------------------------

WQIsoSurfaceParameters::WQIsoSurfaceParameters() : WQIsoParametersBase("Iso surface"), m_fIsoValue(0.0) {}

// Delegates to the default constructor so that the base is fully set up before the assignment
// overwrites it.
WQIsoSurfaceParameters::WQIsoSurfaceParameters(const WQIsoSurfaceParameters& other) : WQIsoSurfaceParameters()
{
    *this = other;
}

WQIsoSurfaceParameters& WQIsoSurfaceParameters::operator=(const WQIsoSurfaceParameters& other)
{
    if (this != &other)
    {
        CopyShared(other);
        m_fIsoValue = other.m_fIsoValue;
    }
    return *this;
}

bool WQIsoSurfaceParameters::operator==(const WQIsoSurfaceParameters& other) const
{
    // The iso value is compared within the tolerance of WQFeq, the shared fields exactly as their
    // own operators do. The derived value sits between the two halves, so a differing value spares
    // the comparison of the result IDs.
    return SharedHeadEqual(other) && WQFeq(m_fIsoValue, other.m_fIsoValue) && SharedTailEqual(other);
}

void WQIsoSurfaceParameters::SetIsoValue(double fIsoValue)
{
    if (WQStoreChanged(&m_fIsoValue, fIsoValue))
        MarkChanged();
}

int WQIsoSurfaceParameters::FindIndexByID(const WQOArray<WQIsoSurfaceParameters*, WQIsoSurfaceParameters*>& list,
                                          int iID)
{
    return WQFindParametersIndexByID(list, iID);
}
