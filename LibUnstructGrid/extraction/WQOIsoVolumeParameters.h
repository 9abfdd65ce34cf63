#pragma once

// Settings of an iso-volume extraction: the region where the iso field lies between the
// minimum and the maximum. The extraction runs it as two iso surfaces, one per bound.

#include "WQOIsoSurfaceParameters.h"

class WQIsoVolumeParameters : public WQIsoParametersBase
{
public:
    WQIsoVolumeParameters();
    WQIsoVolumeParameters(const WQIsoVolumeParameters& other);
    WQIsoVolumeParameters& operator=(const WQIsoVolumeParameters& other);
    bool operator==(const WQIsoVolumeParameters& other) const;
    bool operator!=(const WQIsoVolumeParameters& other) const { return !(*this == other); }

    // An inverted range is stored as given.
    double GetMinimum() const { return m_fMinimum; }
    void SetMinimum(double fMinimum);
    double GetMaximum() const { return m_fMaximum; }
    void SetMaximum(double fMaximum);

    static int FindIndexByID(const WQOArray<WQIsoVolumeParameters*, WQIsoVolumeParameters*>& list, int iID);

private:
    double m_fMinimum;
    double m_fMaximum;
};
