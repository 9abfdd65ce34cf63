/*
 * Holds the settings of one cutting plane together with a change count, so that a difference in
 * state can be noticed. The setters store a value and call MarkChanged when it differed from the
 * old one; SetTransformations calls it regardless. Copying carries the count along with the
 * settings, and equality compares both, so a fresh copy matches its source until one of them is
 * changed.
 */
#include "WQOCutPlaneParameters.h"

#include "WQOGeometryMath.h"
#include "WQOMath.h"
#include "rvkAssert.h"

WQCutPlaneParameters::WQCutPlaneParameters()
    : m_iID(-1),
      m_name("Cutting plane"),
      m_point(0.0, 0.0, 0.0),
      m_normal(0.0, 0.0, 1.0),
      m_bOption1(true),
      m_bOption2(false),
      m_bOption3(false),
      m_fSpacing(static_cast<double>(0.1f)),
      m_bSpacingOption(true),
      m_fValue1(0.5),
      m_fValue2(0.5),
      m_fValue3(0.0),
      m_bOption4(false),
      m_bOption5(false),
      m_ubElementVisibleMask(0),
      m_ubElementVisibleCriterion(0),
      m_fTolerance(1e-10),
      m_bOption6(false),
      m_bUncountedFlag(false),
      m_iChangeCount(0)
{
}

// Delegates to the default constructor so that the members start with defined values, then leaves
// the copying to operator=, which keeps the field list in one place.
WQCutPlaneParameters::WQCutPlaneParameters(const WQCutPlaneParameters& other) : WQCutPlaneParameters()
{
    *this = other;
}

// The fields are listed by hand: a new member has to be added here and in operator==, or copies
// lose it and comparisons overlook it.
WQCutPlaneParameters& WQCutPlaneParameters::operator=(const WQCutPlaneParameters& other)
{
    if (this == &other)
        return *this;
    m_iID = other.m_iID;
    m_name = other.m_name;
    m_point = other.m_point;
    m_normal = other.m_normal;
    m_scalarResultID = other.m_scalarResultID;
    m_bOption1 = other.m_bOption1;
    m_bOption2 = other.m_bOption2;
    m_vectorResultID = other.m_vectorResultID;
    m_bOption3 = other.m_bOption3;
    m_fSpacing = other.m_fSpacing;
    m_bSpacingOption = other.m_bSpacingOption;
    m_fValue1 = other.m_fValue1;
    m_fValue2 = other.m_fValue2;
    m_fValue3 = other.m_fValue3;
    m_bOption4 = other.m_bOption4;
    m_bOption5 = other.m_bOption5;
    m_ubElementVisibleMask = other.m_ubElementVisibleMask;
    m_ubElementVisibleCriterion = other.m_ubElementVisibleCriterion;
    m_fTolerance = other.m_fTolerance;
    m_bOption6 = other.m_bOption6;
    m_bUncountedFlag = other.m_bUncountedFlag;
    m_transformations = other.m_transformations;
    // The count is taken over, not advanced. A target at 7 assigned from a source at 3 ends at 3,
    // so a remembered count should be tested for being different, not for being smaller.
    m_iChangeCount = other.m_iChangeCount;
    return *this;
}

// Equal settings are not enough: objects whose change counts differ are unequal even if the
// remaining fields agree. Point and normal are judged together as a plane, and the floating-point
// settings go through WQFeq instead of ==.
bool WQCutPlaneParameters::operator==(const WQCutPlaneParameters& other) const
{
    return m_iChangeCount == other.m_iChangeCount && m_iID == other.m_iID && m_name == other.m_name &&
           WQIsSamePlane(m_point, m_normal, other.m_point, other.m_normal) &&
           m_scalarResultID == other.m_scalarResultID && m_bOption1 == other.m_bOption1 &&
           m_bOption2 == other.m_bOption2 && m_vectorResultID == other.m_vectorResultID &&
           m_bOption3 == other.m_bOption3 && WQFeq(m_fSpacing, other.m_fSpacing) &&
           m_bSpacingOption == other.m_bSpacingOption && WQFeq(m_fValue1, other.m_fValue1) &&
           WQFeq(m_fValue2, other.m_fValue2) && WQFeq(m_fValue3, other.m_fValue3) &&
           WQFeq(m_fTolerance, other.m_fTolerance) && m_bOption5 == other.m_bOption5 &&
           m_bOption4 == other.m_bOption4 && m_ubElementVisibleMask == other.m_ubElementVisibleMask &&
           m_ubElementVisibleCriterion == other.m_ubElementVisibleCriterion && m_bOption6 == other.m_bOption6 &&
           m_bUncountedFlag == other.m_bUncountedFlag && m_transformations == other.m_transformations;
}

// The constructor leaves the id at -1, which the assertion does not accept as an argument, so this
// setter is not meant for returning to the unset state.
void WQCutPlaneParameters::SetID(int iID)
{
    RVK_ASSERT(iID >= 0);
    if (WQStoreChanged(&m_iID, iID))
        MarkChanged();
}

void WQCutPlaneParameters::SetName(const WQString& name)
{
    if (m_name != name)
    {
        m_name = name;
        MarkChanged();
    }
}

void WQCutPlaneParameters::SetPoint(const WQVector& point)
{
    if (WQStoreChanged(&m_point, point))
        MarkChanged();
}

// The vector is stored as passed; its length is not normalised here.
void WQCutPlaneParameters::SetNormal(const WQVector& normal)
{
    if (WQStoreChanged(&m_normal, normal))
        MarkChanged();
}

void WQCutPlaneParameters::SetScalarResultID(const WQResultID& id)
{
    if (WQStoreChanged(&m_scalarResultID, id))
        MarkChanged();
}

void WQCutPlaneParameters::SetVectorResultID(const WQResultID& id)
{
    if (WQStoreChanged(&m_vectorResultID, id))
        MarkChanged();
}

void WQCutPlaneParameters::SetOption1(bool bOption)
{
    if (WQStoreChanged(&m_bOption1, bOption))
        MarkChanged();
}

void WQCutPlaneParameters::SetOption2(bool bOption)
{
    if (WQStoreChanged(&m_bOption2, bOption))
        MarkChanged();
}

void WQCutPlaneParameters::SetOption3(bool bOption)
{
    if (WQStoreChanged(&m_bOption3, bOption))
        MarkChanged();
}

void WQCutPlaneParameters::SetOption4(bool bOption)
{
    if (WQStoreChanged(&m_bOption4, bOption))
        MarkChanged();
}

void WQCutPlaneParameters::SetOption5(bool bOption)
{
    if (WQStoreChanged(&m_bOption5, bOption))
        MarkChanged();
}

void WQCutPlaneParameters::SetOption6(bool bOption)
{
    if (WQStoreChanged(&m_bOption6, bOption))
        MarkChanged();
}

void WQCutPlaneParameters::SetSpacing(double fSpacing, bool bOption)
{
    // Zero and NaN fail this comparison as well as negative values.
    RVK_ASSERT(fSpacing > 0.0f);
    // Both results are stored before they are combined. With the calls written directly into the
    // ||, a changed spacing would short-circuit the test and the new option would never be stored.
    // One call that changes both values also marks a single change.
    const bool bSpacing = WQStoreChanged(&m_fSpacing, fSpacing);
    const bool bOpt = WQStoreChanged(&m_bSpacingOption, bOption);
    if (bSpacing || bOpt)
        MarkChanged();
}

void WQCutPlaneParameters::SetValue1(double fValue)
{
    if (WQStoreChanged(&m_fValue1, fValue))
        MarkChanged();
}

void WQCutPlaneParameters::SetValue2(double fValue)
{
    if (WQStoreChanged(&m_fValue2, fValue))
        MarkChanged();
}

void WQCutPlaneParameters::SetValue3(double fValue)
{
    if (WQStoreChanged(&m_fValue3, fValue))
        MarkChanged();
}

void WQCutPlaneParameters::GetElementVisibility(unsigned char* pubElementVisibleMask,
                                                unsigned char* pubElementVisibleCriterion) const
{
    RVK_ASSERT(pubElementVisibleMask);
    RVK_ASSERT(pubElementVisibleCriterion);
    *pubElementVisibleMask = m_ubElementVisibleMask;
    *pubElementVisibleCriterion = m_ubElementVisibleCriterion;
}

void WQCutPlaneParameters::SetElementVisibility(unsigned char ubElementVisibleMask,
                                                unsigned char ubElementVisibleCriterion)
{
    // Stored separately for the same reason as in SetSpacing: a changed mask must not keep the
    // criterion from being written.
    const bool bMask = WQStoreChanged(&m_ubElementVisibleMask, ubElementVisibleMask);
    const bool bCriterion = WQStoreChanged(&m_ubElementVisibleCriterion, ubElementVisibleCriterion);
    if (bMask || bCriterion)
        MarkChanged();
}

void WQCutPlaneParameters::SetTolerance(double fTolerance)
{
    if (WQStoreChanged(&m_fTolerance, fTolerance))
        MarkChanged();
}

// The matrices are not compared with the old ones, so passing an identical array still marks a
// change. Passing the object's own array skips the copy but is marked too.
void WQCutPlaneParameters::SetTransformations(const WQMatrix4Array& transformations)
{
    if (&transformations != &m_transformations)
        m_transformations = transformations;
    MarkChanged();
}

// The result is a position in list as it stands, so it should be looked up again after entries are
// inserted, removed or reordered.
int WQCutPlaneParameters::FindIndexByID(const WQOArray<WQCutPlaneParameters*, WQCutPlaneParameters*>& list,
                                        int iID)
{
    return WQFindParametersIndexByID(list, iID);
}
