#pragma once

// The data of one 2D plot: a name and a list of named float variables.

#include "WQOFloatArray.h"
#include "WQOTemplateArray.h"
#include "WQOWQFxBlock.h"

class WQFx2DPlotVariable
{
public:
    int m_iID = -1;
    WQString m_sName;
    WQFloatArray m_afValues;
};

typedef WQOArray<WQFx2DPlotVariable*, WQFx2DPlotVariable*> WQFx2DPlotVariableArray;

class WQFx2DPlotDataBlock : public WQFxBlock
{
public:
    WQFx2DPlotDataBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFx2DPlotDataBlock() override;

    bool ReadBlock() override;
    bool WriteBlock() override;
    using WQFxBlock::WriteBlock;
    void Clear() override;

    WQString GetName() const { return m_sName; }
    void SetName(const WQString& sName) { m_sName = sName; }

    int GetNumVariables() const { return m_apVariables.GetSize(); }
    // Null for a position outside the list.
    WQFx2DPlotVariable* GetVariable(int iIndex);
    const WQFx2DPlotVariable* GetVariable(int iIndex) const;
    // The block takes ownership.
    bool AddVariable(WQFx2DPlotVariable* pVariable);
    // Replaces every variable by iNumVariables new empty ones.
    bool SetNumVariables(int iNumVariables);

private:
    void DeleteVariables();

    WQString m_sName;
    WQFx2DPlotVariableArray m_apVariables;
};
