#pragma once

// *2DPLOTSERIES and *2DPLOTDATA: data of two-dimensional plots rather than of the model. Both are
// parsed, read and written in the ASCII and the binary form.

#include <vector>

#include "WQOBaseTypes.h"
#include "WQOFloatArray.h"
#include "WQOStringArray.h"
#include "WQOWQFBlocks.h"

// The six axis values of a plot, in file order.
enum WQF2DPlotAxisValue : int
{
    WQF_XAXIS_MIN = 0,
    WQF_XAXIS_MAX = 1,
    WQF_XAXIS_UNIT = 2,
    WQF_YAXIS_MIN = 3,
    WQF_YAXIS_MAX = 4,
    WQF_YAXIS_UNIT = 5,
};

// A plot of series of (x, y) points, each with a name, a unit and a colour ((-1, -1, -1): none).
class WQF2DPlotSeriesBlock : public WQFBlock
{
public:
    WQF2DPlotSeriesBlock(WQFParser* pParser, int iID);

    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override { return m_iNumSeries; }
    // Releases the points and colours; names, units and axis fields stay.
    void FreeData() override;

    void SetName(const WQString& sName) { m_sName = sName; }
    void SetXAxisName(const WQString& sName) { m_sXAxisName = sName; }
    void SetYAxisName(const WQString& sName) { m_sYAxisName = sName; }
    const WQString& GetName() const { return m_sName; }
    const WQString& GetXAxisName() const { return m_sXAxisName; }
    const WQString& GetYAxisName() const { return m_sYAxisName; }
    // A value that is set is no longer chosen automatically.
    void SetAxisValue(WQF2DPlotAxisValue which, float fValue);
    float GetAxisValue(WQF2DPlotAxisValue which) const { return m_afAxis[which]; }
    bool IsAutoAxisValue(WQF2DPlotAxisValue which) const { return m_abAutoAxis[which]; }

    bool SetNumSeries(int iNumSeries);
    void SetSeriesName(int iSeriesIndex, const WQString& sName);
    void SetSeriesUnit(int iSeriesIndex, const WQString& sUnit);
    void SetSeriesColor(int iSeriesIndex, const WQFloatColor& color);
    const WQStringArray& GetSeriesNames() const { return m_aSeriesNames; }
    const WQStringArray& GetSeriesUnits() const { return m_aSeriesUnits; }
    void AddPoint(int iSeriesIndex, float fX, float fY);
    // False, and nothing copied, when the two arrays differ in length.
    bool SetSeriesValues(int iSeriesIndex, const WQFloatArray& afXValues, const WQFloatArray& afYValues);
    int GetNumPoints(int iSeries) const;
    bool GetSeriesValues(int iSeries, WQFloatArray* pfXValues, WQFloatArray* pfYValues) const;
    const WQFloatArray* GetXValues(int iSeries) const;
    const WQFloatArray* GetYValues(int iSeries) const;
    // White for an index outside the block or a block without colours.
    WQFloatColor GetSeriesColor(int iSeries) const;

private:
    void CreateSeries();
    bool WriteAscii();
    bool WriteBinary();

    WQString m_sName;
    int m_iNumSeries;
    // Empty until the series are created (read, or SetNumSeries).
    std::vector<WQFloatArray> m_aXValues;
    std::vector<WQFloatArray> m_aYValues;
    WQStringArray m_aSeriesNames;
    WQStringArray m_aSeriesUnits;
    std::vector<WQFloatColor> m_aSeriesColors;
    WQString m_sXAxisName;
    WQString m_sYAxisName;
    float m_afAxis[6];
    bool m_abAutoAxis[6];
};

// A table of named variables (columns) with units and kinds (0 none, 1 time, 2 step) and rows of
// values; the ASCII form separates fields by a chosen character.
class WQF2DPlotDataBlock : public WQFBlock
{
public:
    WQF2DPlotDataBlock(WQFParser* pParser, int iID);

    bool ParseBlock() override;
    bool ReadBlock() override;
    bool WriteBlockContent() override;
    int GetNumItems() override { return m_iNumVariables; }
    void FreeData() override;

    WQString GetName() const { return m_sName; }
    void SetName(const WQString& sName) { m_sName = sName; }
    char16_t GetSeparator() const { return m_cSeparator; }
    void SetSeparator(char16_t cSeparator) { m_cSeparator = cSeparator; }
    int GetNumVariables() const { return m_iNumVariables; }
    // The values of the first variable; 0 without value arrays.
    int GetNumValues() const;
    const WQStringArray* GetVariableNames() const { return &m_aVariableNames; }
    const WQStringArray* GetVariableUnits() const { return &m_aVariableUnits; }
    const WQIntArray* GetVariableTypes() const { return &m_aiVariableTypes; }
    void GetVariableValues(int iVariableIndex, WQFloatArray* pafValues) const;
    const WQFloatArray* GetVariableValues(int iVariableIndex) const;

    bool SetNumVariables(int iNumVariables);
    bool SetVariableName(int iVariableIndex, const WQString& sName);
    bool SetVariableUnit(int iVariableIndex, const WQString& sUnit);
    bool SetVariableType(int iVariableIndex, int iType);
    // A new row: every variable gets the undefined value.
    bool AddRow();
    // The value of the row added last.
    bool SetVariableValue(int iVariableIndex, float fValue);
    bool SetNumValues(int iNumValues);
    bool SetAllVariableValues(int iVariableIndex, const WQFloatArray& afValues);

private:
    enum Section
    {
        SECTION_NONE,
        SECTION_NAMES,
        SECTION_TYPES,
        SECTION_UNITS,
        SECTION_DATA
    };

    // The section a directive starts, or the current one for any other word.
    static Section SectionOf(const WQString& sWord, Section current);
    bool ParseSeparator(WQString sLine);
    bool ReadAscii();
    bool ReadBinary();
    // False (reported) when the variables hold different numbers of values.
    bool CheckRows();
    bool WriteAscii();
    bool WriteBinary();
    // Writes fields joined by the separator, starting a new line before a field that would make
    // the line longer than the reader's line buffer holds.
    bool WriteFields(const WQStringArray& asFields);
    WQString FieldText(const WQString& sText) const;

    WQString m_sName;
    char16_t m_cSeparator;
    int m_iNumVariables;
    int m_iNumValues;
    // Empty until the variables are created (read, or SetNumVariables).
    std::vector<WQFloatArray> m_aValues;
    WQStringArray m_aVariableNames;
    WQStringArray m_aVariableUnits;
    WQIntArray m_aiVariableTypes;
};
