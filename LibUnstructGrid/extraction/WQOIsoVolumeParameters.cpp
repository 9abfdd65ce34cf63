/*
 * Keeps the two bounds of an iso volume beside the shared settings of the base class, where the
 * change counter lives. The setters pass a changed bound on to that counter, while copying and
 * comparing take in the shared part and both bounds.
 */
#include "WQOIsoVolumeParameters.h"

#include "WQOMath.h"

WQIsoVolumeParameters::WQIsoVolumeParameters()
    : WQIsoParametersBase("Iso volume"), m_fMinimum(0.0), m_fMaximum(0.0)
{
}

// Starts from the defaults so that each member holds a value before the assignment overwrites it.
WQIsoVolumeParameters::WQIsoVolumeParameters(const WQIsoVolumeParameters& other) : WQIsoVolumeParameters()
{
    *this = other;
}

WQIsoVolumeParameters& WQIsoVolumeParameters::operator=(const WQIsoVolumeParameters& other)
{
    if (this != &other)
    {
        CopyShared(other);
        m_fMinimum = other.m_fMinimum;
        m_fMaximum = other.m_fMaximum;
    }
    return *this;
}

bool WQIsoVolumeParameters::operator==(const WQIsoVolumeParameters& other) const
{
    return SharedHeadEqual(other) && WQFeq(m_fMinimum, other.m_fMinimum) && WQFeq(m_fMaximum, other.m_fMaximum) &&
           SharedTailEqual(other);
}

void WQIsoVolumeParameters::SetMinimum(double fMinimum)
{
    if (WQStoreChanged(&m_fMinimum, fMinimum))
        MarkChanged();
}

void WQIsoVolumeParameters::SetMaximum(double fMaximum)
{
    if (WQStoreChanged(&m_fMaximum, fMaximum))
        MarkChanged();
}

int WQIsoVolumeParameters::FindIndexByID(const WQOArray<WQIsoVolumeParameters*, WQIsoVolumeParameters*>& list,
                                         int iID)
{
    return WQFindParametersIndexByID(list, iID);
}
