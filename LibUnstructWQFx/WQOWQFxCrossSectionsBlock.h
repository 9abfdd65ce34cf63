#pragma once

// Beam cross sections: a type code and a list of named float parameters each, stored as the
// attributes of one element per cross section; no data entries.

#include "WQOFloatArray.h"
#include "WQOStringArray.h"
#include "WQOTemplateArray.h"
#include "WQOWQFxBlock.h"

// The codes of the grid library's beam cross-section types.
const int WQFX_CROSS_SECTION_IORH = 0;
const int WQFX_CROSS_SECTION_PIPE = 1;
const int WQFX_CROSS_SECTION_BOX = 2;
const int WQFX_CROSS_SECTION_CYLINDER = 3;
const int WQFX_CROSS_SECTION_L = 4;
const int WQFX_CROSS_SECTION_CHANNEL = 5;
const int WQFX_CROSS_SECTION_BAR = 6;
const int WQFX_CROSS_SECTION_UNSYMMETRIC_I = 7;
const int WQFX_CROSS_SECTION_CONE = 8;
const int WQFX_CROSS_SECTION_UNKNOWN = -999;

// A code without a keyword fails an assertion.
WQString WQFxCrossSectionTypeToString(int iType);
// Trimmed and upper-cased before the comparison; a text that is no keyword fails an assertion.
int WQFxCrossSectionTypeFromString(const WQString& sType);

class WQFxCrossSectionData
{
public:
    int m_iType = 0;
    // Parallel lists: one name per value.
    WQFloatArray m_afParameters;
    WQStringArray m_asParameterNames;
};

typedef WQOArray<WQFxCrossSectionData*, WQFxCrossSectionData*> WQFxCrossSectionDataArray;

class WQFxCrossSectionsBlock : public WQFxBlock
{
public:
    WQFxCrossSectionsBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFxCrossSectionsBlock() override;

    bool ReadBlock() override;
    bool WriteBlock() override;
    using WQFxBlock::WriteBlock;
    void Clear() override;

    // The block takes ownership.
    bool AddCrossSection(WQFxCrossSectionData* pCrossSection);
    int GetNumCrossSections() const { return m_apCrossSections.GetSize(); }
    WQFxCrossSectionData* GetCrossSection(int iIndex) { return m_apCrossSections.GetAt(iIndex); }
    const WQFxCrossSectionData* GetCrossSection(int iIndex) const { return m_apCrossSections.GetAt(iIndex); }

private:
    WQFxCrossSectionDataArray m_apCrossSections;
};
