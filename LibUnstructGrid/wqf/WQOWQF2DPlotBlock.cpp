// The *2DPLOTSERIES and *2DPLOTDATA blocks of the legacy result file.
#include "WQOWQF2DPlotBlock.h"

#include <algorithm>
#include <functional>
#include <string>

#include "WQOWQFRecordMemory.h"
#include "rvkAssert.h"

namespace {

// Both header sizes count the two leading size ints: 8 + 3 * 80 for the names + 6 * 4 for the axis
// values + 4 for the count = 276, and 8 + 80 + 2 * 4 = 96 for the data block.
constexpr int SERIES_HEADER_SIZE = 276;
constexpr int DATA_HEADER_SIZE = 96;
// A series in the binary data section without its points: name, colour and count.
constexpr int SERIES_RECORD_BYTES = 96;
// One variable in the binary data section without its values: name and kind.
constexpr int VARIABLE_RECORD_BYTES = 84;

// A series as made: its two point arrays, colour, and name and unit empty.
constexpr long long SERIES_MEMORY = 2 * static_cast<long long>(sizeof(WQFloatArray)) + static_cast<long long>(sizeof(WQFloatColor)) +
                                    2 * (static_cast<long long>(sizeof(WQString)) + WQFTextHeap(0));
// A variable as made: its value array, kind, and name and unit empty.
constexpr long long VARIABLE_MEMORY = static_cast<long long>(sizeof(WQFloatArray)) + static_cast<long long>(sizeof(int)) +
                                      2 * (static_cast<long long>(sizeof(WQString)) + WQFTextHeap(0));

// What an array of n values takes beyond the n values the data section held.
constexpr long long ValuesOverhead(long long n)
{
    return WQFArrayHeap<float>(n) - 4 * n;
}

// A directive's position here is also its index in m_afAxis and m_abAutoAxis, for the parse as
// well as for WriteAscii. Changing the order would assign the values of existing files to other
// axis settings.
const char16_t* const kAxisDirectives[6] = {u"%XAXIS_MIN", u"%XAXIS_MAX", u"%XAXIS_UNIT",
                                            u"%YAXIS_MIN", u"%YAXIS_MAX", u"%YAXIS_UNIT"};
// Indexed by the stored kind of a variable. ReadAscii maps the words back to the same numbers,
// TIME to 1, STEP to 2 and other words to 0, so the two places must change together.
const char16_t* const kTypeNames[3] = {u"NONE", u"TIME", u"STEP"};

int AxisDirective(const WQString& sWord)
{
    for (int i = 0; i < 6; ++i)
        if (sWord == kAxisDirectives[i]) return i;
    return -1;
}

// Strings of n empty texts.
void SizeTexts(WQStringArray* pasTexts, int n)
{
    // Freed before the count is tested, so that a count below 1 leaves an empty list and no old
    // texts.
    pasTexts->Free();
    if (n < 1) return;
    pasTexts->Allocate(n, -1, true);
    for (int i = 0; i < n; ++i) (*pasTexts)[i] = WQString(u"");
}

// The fields of a line up to the separator outside double quotes; the first blank field ends the
// line. Each field is trimmed and loses its quotes.
void SplitFields(const WQString& sLine, char16_t cSeparator, WQStringArray* pasFields)
{
    pasFields->Free();
    const int n = sLine.Length();
    bool bQuoted = false;
    int iStart = 0;
    // The loop runs one step past the last character, so the last field is closed by the same code
    // as the others, even when a quote is still open there. With a space as separator, the line a
    // "b c" d gives the three fields a, b c and d.
    for (int i = 0; i <= n; ++i)
    {
        const char16_t c = i < n ? sLine[i] : u'\0';
        if (c == u'"') bQuoted = !bQuoted;
        if (i < n && (bQuoted || c != cSeparator)) continue;
        WQString sField = sLine.Mid(iStart, i - iStart);
        // Tested while the quotes are still in place: a quoted empty text is kept as an empty
        // field, whereas two separators in a row end the line. FieldText quotes blank texts for
        // this reason.
        if (sField.IsBlank()) return;
        sField.Trim(true);
        sField.RemoveChar(u'"');
        pasFields->Append(sField);
        iStart = i + 1;
    }
}

// One more than the runs of separators outside double quotes; a run at the end is not counted.
int CountFields(WQString sLine, char16_t cSeparator)
{
    sLine.TrimRight(true);
    const int n = sLine.Length();
    if (n == 0) return 0;
    int iCount = 1;
    bool bQuoted = false;
    for (int i = 0; i < n; ++i)
    {
        const char16_t c = sLine[i];
        if (c == u'"') bQuoted = !bQuoted;
        // Only the first separator of a run counts. With a comma, a,,b gives 2: the first comma
        // raises the count, the second follows a comma and does not.
        if (!bQuoted && c == cSeparator && (i == 0 || sLine[i - 1] != cSeparator)) ++iCount;
    }
    return iCount;
}

}  // namespace

//==================================================================================================
// WQF2DPlotSeriesBlock
//==================================================================================================

WQF2DPlotSeriesBlock::WQF2DPlotSeriesBlock(WQFParser* pParser, int iID)
    : WQFBlock(pParser, iID), m_sName(u""), m_iNumSeries(0), m_sXAxisName(u""), m_sYAxisName(u"")
{
    m_blockType = WQF_BLOCK_2DPLOTSERIES;
    std::fill(m_afAxis, m_afAxis + 6, 0.0f);
    // An axis value counts as automatic until it is set or its directive is read. WriteAscii
    // leaves automatic values out, while WriteBinary stores all six.
    std::fill(m_abAutoAxis, m_abAutoAxis + 6, true);
}

void WQF2DPlotSeriesBlock::SetAxisValue(WQF2DPlotAxisValue which, float fValue)
{
    m_afAxis[which] = fValue;
    m_abAutoAxis[which] = false;
}

// Brings all lists to m_iNumSeries entries and drops the points, names and units held so far. A
// negative count is taken as 0. The colour -1, -1, -1 stays on a series until one is set or read.
void WQF2DPlotSeriesBlock::CreateSeries()
{
    const size_t n = static_cast<size_t>(std::max(0, m_iNumSeries));
    m_aXValues.assign(n, WQFloatArray());
    m_aYValues.assign(n, WQFloatArray());
    m_aSeriesColors.assign(n, WQFloatColor(-1.0f, -1.0f, -1.0f));
    SizeTexts(&m_aSeriesNames, m_iNumSeries);
    SizeTexts(&m_aSeriesUnits, m_iNumSeries);
}

bool WQF2DPlotSeriesBlock::SetNumSeries(int iNumSeries)
{
    m_iNumSeries = iNumSeries;
    // Without series only the points and colours go; the lists of names and units keep their
    // entries. The setters by index need a count of at least 1 set here, or a block that has been
    // read.
    if (iNumSeries < 1)
    {
        FreeData();
        return true;
    }
    CreateSeries();
    return true;
}

void WQF2DPlotSeriesBlock::SetSeriesName(int iSeriesIndex, const WQString& sName)
{
    RVK_ASSERT_MSG((iSeriesIndex >= 0) && (iSeriesIndex < m_aSeriesNames.GetNumItems()),
                   "(iSeriesIndex >= 0) && (iSeriesIndex < m_aSeriesNames.GetNumItems())");
    m_aSeriesNames[iSeriesIndex] = sName;
}

void WQF2DPlotSeriesBlock::SetSeriesUnit(int iSeriesIndex, const WQString& sUnit)
{
    RVK_ASSERT_MSG((iSeriesIndex >= 0) && (iSeriesIndex < m_aSeriesUnits.GetNumItems()),
                   "(iSeriesIndex >= 0) && (iSeriesIndex < m_aSeriesUnits.GetNumItems())");
    m_aSeriesUnits[iSeriesIndex] = sUnit;
}

void WQF2DPlotSeriesBlock::SetSeriesColor(int iSeriesIndex, const WQFloatColor& color)
{
    RVK_ASSERT_MSG((iSeriesIndex >= 0) && (iSeriesIndex < static_cast<int>(m_aSeriesColors.size())),
                   "(iSeriesIndex >= 0) && (iSeriesIndex < m_iNumSeries)");
    m_aSeriesColors[static_cast<size_t>(iSeriesIndex)] = color;
}

// Appends to both arrays together, which keeps them equally long. GetNumPoints looks at the x
// values alone and the writers index both arrays with that count.
void WQF2DPlotSeriesBlock::AddPoint(int iSeriesIndex, float fX, float fY)
{
    RVK_ASSERT_MSG((iSeriesIndex >= 0) && (iSeriesIndex < static_cast<int>(m_aXValues.size())),
                   "(iSeriesIndex >= 0) && (iSeriesIndex < m_iNumSeries)");
    m_aXValues[static_cast<size_t>(iSeriesIndex)].Append(fX);
    m_aYValues[static_cast<size_t>(iSeriesIndex)].Append(fY);
}

bool WQF2DPlotSeriesBlock::SetSeriesValues(int iSeriesIndex, const WQFloatArray& afXValues, const WQFloatArray& afYValues)
{
    RVK_ASSERT_MSG((iSeriesIndex >= 0) && (iSeriesIndex < static_cast<int>(m_aXValues.size())),
                   "(iSeriesIndex >= 0) && (iSeriesIndex < m_iNumSeries)");
    // The writers take both values of a point from the two arrays.
    if (afXValues.GetNumItems() != afYValues.GetNumItems()) return false;
    m_aXValues[static_cast<size_t>(iSeriesIndex)] = afXValues;
    m_aYValues[static_cast<size_t>(iSeriesIndex)] = afYValues;
    return true;
}

int WQF2DPlotSeriesBlock::GetNumPoints(int iSeries) const
{
    // No series loaded, as before ReadBlock or after FreeData, counts as no points for any index.
    // Once there are series, the index must be in range.
    if (m_aXValues.empty()) return 0;
    RVK_ASSERT_MSG((iSeries >= 0) && (iSeries < static_cast<int>(m_aXValues.size())), "(iSeries >= 0) && (iSeries < m_iNumSeries)");
    return m_aXValues[static_cast<size_t>(iSeries)].GetNumItems();
}

bool WQF2DPlotSeriesBlock::GetSeriesValues(int iSeries, WQFloatArray* pfXValues, WQFloatArray* pfYValues) const
{
    RVK_ASSERT_MSG(pfXValues && pfYValues, "pfXValues && pfYValues");
    // Returns before the outputs are touched, so the caller's arrays keep their contents when no
    // data is loaded.
    if (m_aXValues.empty()) return false;
    *pfXValues = *GetXValues(iSeries);
    *pfYValues = *GetYValues(iSeries);
    return true;
}

const WQFloatArray* WQF2DPlotSeriesBlock::GetXValues(int iSeries) const
{
    RVK_ASSERT_MSG((iSeries >= 0) && (iSeries < static_cast<int>(m_aXValues.size())), "(iSeries >= 0) && (iSeries < m_iNumSeries)");
    return &m_aXValues[static_cast<size_t>(iSeries)];
}

const WQFloatArray* WQF2DPlotSeriesBlock::GetYValues(int iSeries) const
{
    RVK_ASSERT_MSG((iSeries >= 0) && (iSeries < static_cast<int>(m_aYValues.size())), "(iSeries >= 0) && (iSeries < m_iNumSeries)");
    return &m_aYValues[static_cast<size_t>(iSeries)];
}

WQFloatColor WQF2DPlotSeriesBlock::GetSeriesColor(int iSeries) const
{
    // An index out of range gives white and no assertion, unlike the other getters by index.
    if (iSeries < 0 || iSeries >= static_cast<int>(m_aSeriesColors.size())) return WQFloatColor(1.0f, 1.0f, 1.0f);
    return m_aSeriesColors[static_cast<size_t>(iSeries)];
}

// Drops the points and colours but keeps the series count, names and units. With m_bRead cleared,
// ReadBlock goes back to the stored position and loads the points again. A count above 0 therefore
// does not mean that points are present.
void WQF2DPlotSeriesBlock::FreeData()
{
    m_aXValues.clear();
    m_aYValues.clear();
    m_aSeriesColors.clear();
    m_bRead = false;
}

// First pass over the block: it remembers where the data starts, takes the names, axis values and
// number of series, and moves past the rest. The points are left to ReadBlock, which relies on the
// count found here to size its lists.
bool WQF2DPlotSeriesBlock::ParseBlock()
{
    if (!StoreDataPosition()) return false;
    if (!m_pParser->IsAsciiFile())
    {
        int iSize = 0;
        int iDataSize = 0;
        int iNumSeries = 0;
        WQString asNames[3];
        float afAxis[6];
        if (!m_pParser->ReadOneInt(&iSize) || !m_pParser->ReadOneInt(&iDataSize)) return false;
        if (!ValidateHeaderSize(iSize, SERIES_HEADER_SIZE)) return false;
        for (WQString& sName : asNames)
            if (!m_pParser->ReadC80AsString(&sName)) return false;
        if (!m_pParser->ReadFloats(afAxis, 6) || !m_pParser->ReadOneInt(&iNumSeries)) return false;
        // A header may be longer than the fields known here. The surplus is skipped, so that the
        // data section is met at its real start.
        if (!m_pParser->SkipBytes(iSize - SERIES_HEADER_SIZE)) return false;
        // The count is checked against the data size before any member is assigned, so a refused
        // header leaves the names, axis values and count as they were.
        if (!CheckHeaderCount(iNumSeries, "number of series", SERIES_RECORD_BYTES, iDataSize)) return false;
        for (WQString& sName : asNames) sName.Trim();
        m_sName = asNames[0];
        m_sXAxisName = asNames[1];
        m_sYAxisName = asNames[2];
        std::copy(afAxis, afAxis + 6, m_afAxis);
        m_iNumSeries = iNumSeries;
        if (!SkipDataSection(iDataSize)) return false;
        m_bParsed = true;
        return true;
    }

    // A block may give its points without any series directive, so there is one series from the
    // start.
    m_iNumSeries = 1;
    bool bDataSeen = false;
    WQString sLine;
    if (!m_pParser->ReadLine(&sLine)) return false;
    while (!EndsBlock(sLine))
    {
        if (LineStartsWith(sLine, u'%'))
        {
            const WQString sWord = sLine.GetFirstWord();
            const int iAxis = AxisDirective(sWord);
            if (iAxis >= 0)
            {
                // GetNextWord goes on from the directive taken by GetFirstWord above, so that call
                // has to come first. A value that is not a number becomes 0, and the axis still
                // stops being automatic.
                m_afAxis[iAxis] = sLine.GetNextWord().AsFloat(0.0f);
                m_abAutoAxis[iAxis] = false;
            }
            else if (sWord == u"%NAME")
                m_sName = GetQuotedText(sLine);
            else if (sWord == u"%XAXIS_NAME")
                m_sXAxisName = GetQuotedText(sLine);
            else if (sWord == u"%YAXIS_NAME")
                m_sYAxisName = GetQuotedText(sLine);
            else if (sWord == u"%SERIES")
            {
                // The directive before the first point belongs to the series already counted. With
                // directive, points, directive, points, the first leaves the count at 1 and the
                // second raises it to 2. ReadBlock advances its index by the same rule, and the
                // two must stay alike.
                if (bDataSeen) ++m_iNumSeries;
            }
            else if (sWord != u"%SERIES_NAME" && sWord != u"%SERIES_UNIT" && sWord != u"%SERIES_COLOR")
                return WQF_BLOCK_REPORT(WQString(u"Illegal directive found."));
        }
        else
        {
            // Checks the number of words but not whether they are numbers. ReadBlock counts on
            // this when it takes the first and the next word of a line as x and y.
            if (sLine.GetNumWords() != 2) return WQF_BLOCK_REPORT(WQString(u"2 values (x y) must be specified on each line."));
            bDataSeen = true;
        }
        if (!m_pParser->ReadLine(&sLine)) return false;
    }
    m_bParsed = true;
    return true;
}

bool WQF2DPlotSeriesBlock::ReadBlock()
{
    // Data already loaded is kept, and the parser is not moved. Call FreeData first to force
    // another reading.
    if (m_bRead) return true;
    if (!SeekToDataPosition()) return false;
    if (m_iNumSeries < 1) return WQF_BLOCK_REPORT(WQString(u"Error allocating memory"));

    if (!m_pParser->IsAsciiFile())
    {
        if (!SkipHeader()) return false;
        if (!StartDataBlock()) return false;
        // Starts with the cost of the empty series and grows by each name and point array as its
        // size becomes known.
        long long llMemory = SERIES_MEMORY * m_iNumSeries;
        // Both checks come before CreateSeries, so a false count in the file is refused before it
        // can size the lists.
        bool bOK = CheckDataBlockHolds(static_cast<long long>(SERIES_RECORD_BYTES) * m_iNumSeries) && CheckRecordMemory(llMemory);
        if (bOK) CreateSeries();
        std::vector<float> afPoints;
        for (int s = 0; bOK && s < m_iNumSeries; ++s)
        {
            WQFloatColor& color = m_aSeriesColors[static_cast<size_t>(s)];
            int n = 0;
            bOK = m_pParser->ReadC80AsString(&m_aSeriesNames[s]) && m_pParser->ReadOneFloat(&color.r) &&
                  m_pParser->ReadOneFloat(&color.g) && m_pParser->ReadOneFloat(&color.b) && m_pParser->ReadOneInt(&n);
            if (!bOK) break;
            // A point takes two floats, 8 bytes. The product is formed in long long because n
            // comes straight from the file and 8 * n may exceed an int. The test also stands
            // before the buffer is resized to 2 * n.
            if (n < 0 || !CheckDataBlockHolds(8LL * n))
            {
                bOK = WQF_BLOCK_REPORT(WQString(u"Illegal point count in series ") + WQString::FromInt(s + 1));
                break;
            }
            // SERIES_MEMORY already contains an empty name, so only the difference to the real
            // name is added. The overhead is doubled because x and y are separate arrays.
            llMemory += WQFTextHeap(m_aSeriesNames[s].Length()) - WQFTextHeap(0) + 2 * ValuesOverhead(n);
            // The sum is checked at intervals and not for each small series. The last series is
            // checked in any case, and a large one at once, before its points are allocated.
            if ((s + 1) % WQF_RECORD_CHARGE_INTERVAL == 0 || s + 1 == m_iNumSeries || n > WQF_RECORD_CHARGE_INTERVAL)
            {
                bOK = CheckRecordMemory(llMemory);
                if (!bOK) break;
            }
            afPoints.resize(2 * static_cast<size_t>(n));
            bOK = m_pParser->ReadFloats(afPoints.data(), 2 * n);
            WQFloatArray& afX = m_aXValues[static_cast<size_t>(s)];
            WQFloatArray& afY = m_aYValues[static_cast<size_t>(s)];
            if (bOK && n > 0)
            {
                afX.Allocate(n, -1, true);
                afY.Allocate(n, -1, true);
                for (int i = 0; i < n; ++i)
                {
                    // The file holds the points as x, y pairs, so point 1 comes from elements 2
                    // and 3 of the buffer. The buffer is kept from one series to the next.
                    afX[i] = afPoints[2 * static_cast<size_t>(i)];
                    afY[i] = afPoints[2 * static_cast<size_t>(i) + 1];
                }
            }
        }
        // Reached after a failure too, so the parser does not stay inside the data section.
        // m_bRead then remains false, and the next call starts again with fresh lists.
        if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
        if (!bOK) return false;
        m_bRead = true;
        return true;
    }

    // Sized by the count from ParseBlock. It also throws away whatever an earlier, failed reading
    // appended.
    CreateSeries();
    int iSeries = 0;
    bool bDataSeen = false;
    WQString sLine;
    for (;;)
    {
        if (!m_pParser->ReadLine(&sLine)) return false;
        if (EndsBlock(sLine)) break;
        if (LineStartsWith(sLine, u'%'))
        {
            const WQString sWord = sLine.GetFirstWord();
            // The index advances only if a point has been seen, because the conditions are
            // evaluated from left to right. With a count of 2, the second series gets index 1, and
            // a further directive would give 2, which is refused before it can index past the
            // lists.
            if (sWord == u"%SERIES" && bDataSeen && ++iSeries >= m_iNumSeries)
                return WQF_BLOCK_REPORT(WQString(u"The block differs from its first reading."));
            if (sWord == u"%SERIES_NAME")
                m_aSeriesNames[iSeries] = GetQuotedText(sLine);
            else if (sWord == u"%SERIES_UNIT")
                m_aSeriesUnits[iSeries] = GetQuotedText(sLine);
            else if (sWord == u"%SERIES_COLOR")
            {
                WQFloatColor& color = m_aSeriesColors[static_cast<size_t>(iSeries)];
                // The three calls take the words after the directive in order, so they cannot be
                // exchanged. A missing or unreadable component becomes 0.
                color.r = sLine.GetNextWord().AsFloat(0.0f);
                color.g = sLine.GetNextWord().AsFloat(0.0f);
                color.b = sLine.GetNextWord().AsFloat(0.0f);
            }
            continue;
        }
        bDataSeen = true;
        // An unreadable number becomes the undefined value and not 0, so the point stays in place
        // and can be told from a real zero. GetNextWord depends on GetFirstWord having been called
        // just before it.
        const float fX = sLine.GetFirstWord().AsFloat(WQ_UNDEFINED_FLOAT);
        const float fY = sLine.GetNextWord().AsFloat(WQ_UNDEFINED_FLOAT);
        AddPoint(iSeries, fX, fY);
    }
    m_bRead = true;
    return true;
}

bool WQF2DPlotSeriesBlock::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    // A parsed block whose points are not (or no longer) read has none to write.
    if (m_iNumSeries < 1 || m_aXValues.empty()) return WQF_BLOCK_REPORT(WQString(u"No series in block"));
    // All texts are checked before WriteBlockHeader, so a name that cannot be stored stops the
    // block before any of it is written.
    if (!CheckNameField(m_sName, u"%NAME") || !CheckNameField(m_sXAxisName, u"%XAXIS_NAME") ||
        !CheckNameField(m_sYAxisName, u"%YAXIS_NAME"))
        return false;
    for (int s = 0; s < m_iNumSeries; ++s)
    {
        const WQString sOf = WQString(u" of series ") + WQString::FromInt(s + 1);
        if ((s < m_aSeriesNames.GetNumItems() && !CheckNameField(m_aSeriesNames[s], u"%SERIES_NAME", sOf)) ||
            (s < m_aSeriesUnits.GetNumItems() && !CheckNameField(m_aSeriesUnits[s], u"%SERIES_UNIT", sOf, false)))
            return false;
    }
    if (!WriteBlockHeader()) return WQF_BLOCK_REPORT(WQString(u"Error writing the header"));
    return m_pParser->IsAsciiFile() ? WriteAscii() : WriteBinary();
}

bool WQF2DPlotSeriesBlock::WriteAscii()
{
    bool bOK = true;
    // The entries refer to the members' own texts. Each directive already includes the opening
    // quote, and the closing one is added when the line is put together.
    const struct
    {
        const char16_t* szDirective;
        const WQString& sText;
    } names[] = {{u"%NAME \"", m_sName}, {u"%XAXIS_NAME \"", m_sXAxisName}, {u"%YAXIS_NAME \"", m_sYAxisName}};
    for (const auto& name : names)
        if (!name.sText.IsBlank()) WriteLineChecked(WQString(name.szDirective) + name.sText + WQString(u"\""), &bOK);
    for (int i = 0; i < 6; ++i)
        if (!m_abAutoAxis[i])
            WriteLineChecked(WQString(kAxisDirectives[i]) + WQString(u" ") + WQFFloatString(m_afAxis[i], true), &bOK);
    for (int s = 0; s < m_iNumSeries && bOK; ++s)
    {
        // Written for every series, the first included, which is harmless because the reader
        // ignores this directive until it has seen a point. The number starts at 1 and is not
        // evaluated on reading.
        WriteLineChecked(WQString::Format("%%SERIES %d", s + 1), &bOK);
        if (s < m_aSeriesNames.GetNumItems() && !m_aSeriesNames[s].IsBlank())
            WriteLineChecked(WQString(u"%SERIES_NAME \"") + m_aSeriesNames[s] + WQString(u"\""), &bOK);
        if (s < m_aSeriesUnits.GetNumItems() && !m_aSeriesUnits[s].IsBlank())
            WriteLineChecked(WQString(u"%SERIES_UNIT \"") + m_aSeriesUnits[s] + WQString(u"\""), &bOK);
        if (!m_aSeriesColors.empty())
        {
            const WQFloatColor& c = m_aSeriesColors[static_cast<size_t>(s)];
            WriteLineChecked(WQString::Format("%%SERIES_COLOR %f %f %f", static_cast<double>(c.r),
                                              static_cast<double>(c.g), static_cast<double>(c.b)),
                             &bOK);
        }
        const int n = GetNumPoints(s);
        for (int i = 0; i < n && bOK; ++i)
            bOK = m_pParser->WriteLine(WQFText()
                                           .AppendFloat(m_aXValues[static_cast<size_t>(s)][i], " ", true)
                                           .AppendFloat(m_aYValues[static_cast<size_t>(s)][i], "", true)
                                           .Get());
    }
    // The end of the block is written only if the lines before it succeeded.
    return bOK && WriteBlockEnd();
}

bool WQF2DPlotSeriesBlock::WriteBinary()
{
    long long llExpected = 0;
    // The size has to be known before the section is started. Two series with 10 and 5 points need
    // 96 + 80 + 96 + 40 = 312 bytes. The sum is a long long, so that the limit of the int size can
    // be tested before the cast.
    for (int s = 0; s < m_iNumSeries; ++s) llExpected += SERIES_RECORD_BYTES + 8LL * GetNumPoints(s);
    if (llExpected > 0x7FFFFFFF) return WQF_BLOCK_REPORT(WQString(u"Too many points for one block"));
    m_pParser->StartWriteDataBlock(static_cast<int>(llExpected));
    std::vector<float> afPoints;
    for (int s = 0; s < m_iNumSeries; ++s)
    {
        const WQFloatColor color = s < static_cast<int>(m_aSeriesColors.size()) ? m_aSeriesColors[static_cast<size_t>(s)]
                                                                                 : WQFloatColor(-1.0f, -1.0f, -1.0f);
        const int n = GetNumPoints(s);
        afPoints.resize(2 * static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
        {
            afPoints[2 * static_cast<size_t>(i)] = m_aXValues[static_cast<size_t>(s)][i];
            afPoints[2 * static_cast<size_t>(i) + 1] = m_aYValues[static_cast<size_t>(s)][i];
        }
        // Name, colour, point count and x, y pairs, in the order in which ReadBlock takes them.
        // This must agree with SERIES_RECORD_BYTES, from which the announced size was computed.
        m_pParser->WriteC80(s < m_aSeriesNames.GetNumItems() ? m_aSeriesNames[s] : WQString(u""));
        // Writes three floats from the address of r, so r, g and b must lie next to each other in
        // this order in WQFloatColor.
        m_pParser->WriteFloats(&color.r, 3);
        m_pParser->Write(n);
        m_pParser->WriteFloats(afPoints.data(), 2 * n);
    }
    WQF2DPlotSeriesBlockHeader header;
    header.szPlotName.Set(m_sName);
    header.szXAxisName.Set(m_sXAxisName);
    header.szYAxisName.Set(m_sYAxisName);
    std::copy(m_afAxis, m_afAxis + 6, header.afAxis);
    header.iNumSeries = m_iNumSeries;
    return WriteRecordDataAndEnd(&header, sizeof(header));
}

//==================================================================================================
// WQF2DPlotDataBlock
//==================================================================================================

WQF2DPlotDataBlock::WQF2DPlotDataBlock(WQFParser* pParser, int iID)
    : WQFBlock(pParser, iID), m_sName(u""), m_cSeparator(u' '), m_iNumVariables(0), m_iNumValues(0)
{
    m_blockType = WQF_BLOCK_2DPLOTDATA;
}

// Counts the rows loaded, taken from the first variable, and is 0 while no data is held.
// m_iNumValues is instead the count found by ParseBlock, which AddRow and SetNumValues do not
// update.
int WQF2DPlotDataBlock::GetNumValues() const
{
    return m_aValues.empty() ? 0 : m_aValues[0].GetNumItems();
}

void WQF2DPlotDataBlock::GetVariableValues(int iVariableIndex, WQFloatArray* pafValues) const
{
    RVK_ASSERT(pafValues);
    *pafValues = *GetVariableValues(iVariableIndex);
}

const WQFloatArray* WQF2DPlotDataBlock::GetVariableValues(int iVariableIndex) const
{
    RVK_ASSERT_MSG((iVariableIndex >= 0) && (iVariableIndex < static_cast<int>(m_aValues.size())),
                   "(iVariableIndex >= 0) && (iVariableIndex < m_iNumVariables)");
    return &m_aValues[static_cast<size_t>(iVariableIndex)];
}

// Starts the table afresh: values, names, units and kinds are all dropped and sized anew, with
// every kind 0. A negative count gives empty lists.
bool WQF2DPlotDataBlock::SetNumVariables(int iNumVariables)
{
    m_iNumVariables = iNumVariables;
    const int n = std::max(0, iNumVariables);
    m_aValues.assign(static_cast<size_t>(n), WQFloatArray());
    SizeTexts(&m_aVariableNames, n);
    SizeTexts(&m_aVariableUnits, n);
    m_aiVariableTypes.Free();
    if (n > 0)
    {
        m_aiVariableTypes.Allocate(n, -1, true);
        m_aiVariableTypes.SetAll(0);
    }
    return true;
}

// The count alone is not enough: FreeData empties m_aValues but leaves m_iNumVariables, so the
// index is tested against both.
#define WQF_ASSERT_VARIABLE(i)                                                          \
    RVK_ASSERT_MSG(((i) >= 0) && ((i) < m_iNumVariables && (i) < static_cast<int>(m_aValues.size())), \
                   "(iVariableIndex >= 0) && (iVariableIndex < m_iNumVariables)")

bool WQF2DPlotDataBlock::SetVariableName(int iVariableIndex, const WQString& sName)
{
    WQF_ASSERT_VARIABLE(iVariableIndex);
    m_aVariableNames[iVariableIndex] = sName;
    return true;
}

bool WQF2DPlotDataBlock::SetVariableUnit(int iVariableIndex, const WQString& sUnit)
{
    WQF_ASSERT_VARIABLE(iVariableIndex);
    m_aVariableUnits[iVariableIndex] = sUnit;
    return true;
}

bool WQF2DPlotDataBlock::SetVariableType(int iVariableIndex, int iType)
{
    WQF_ASSERT_VARIABLE(iVariableIndex);
    m_aiVariableTypes[iVariableIndex] = iType;
    return true;
}

// Starts a row by giving each variable one undefined value. SetVariableValue then fills in this
// last row, so a variable that is not set keeps the undefined value and all columns stay equally
// long.
bool WQF2DPlotDataBlock::AddRow()
{
    for (WQFloatArray& afValues : m_aValues) afValues.Append(WQ_UNDEFINED_FLOAT);
    return true;
}

bool WQF2DPlotDataBlock::SetVariableValue(int iVariableIndex, float fValue)
{
    WQF_ASSERT_VARIABLE(iVariableIndex);
    WQFloatArray& afValues = m_aValues[static_cast<size_t>(iVariableIndex)];
    // Without a row there is nothing to set; AddRow or SetNumValues has to come first.
    if (afValues.GetNumItems() == 0)
    {
        WQF_BLOCK_LOG_ERROR(rvk::String("Inconsistent data"));
        return false;
    }
    afValues[afValues.GetNumItems() - 1] = fValue;
    return true;
}

// Gives every variable the same number of rows. SetAllVariableValues needs this beforehand, since
// it refuses a list whose length differs from that of the variable.
bool WQF2DPlotDataBlock::SetNumValues(int iNumValues)
{
    for (WQFloatArray& afValues : m_aValues)
    {
        if (iNumValues < 1)
            afValues.Free();
        else
            afValues.Allocate(iNumValues, -1, true);
    }
    return true;
}

bool WQF2DPlotDataBlock::SetAllVariableValues(int iVariableIndex, const WQFloatArray& afValues)
{
    WQF_ASSERT_VARIABLE(iVariableIndex);
    WQFloatArray& afOwn = m_aValues[static_cast<size_t>(iVariableIndex)];
    if (afOwn.GetNumItems() != afValues.GetNumItems())
    {
        WQF_BLOCK_LOG_ERROR(rvk::String("Inconsistent data"));
        return false;
    }
    afOwn = afValues;
    return true;
}

// The number of variables and their names, units and kinds stay; only the values go. ReadBlock can
// load them again.
void WQF2DPlotDataBlock::FreeData()
{
    m_aValues.clear();
    m_bRead = false;
}

// A word that is no section directive leaves the section as it is. Called with SECTION_NONE, the
// function therefore also tells whether a word opens a section, and ParseBlock uses it that way.
WQF2DPlotDataBlock::Section WQF2DPlotDataBlock::SectionOf(const WQString& sWord, Section current)
{
    if (sWord == u"%VARIABLE_NAMES") return SECTION_NAMES;
    if (sWord == u"%VARIABLE_TYPES") return SECTION_TYPES;
    if (sWord == u"%VARIABLE_UNITS") return SECTION_UNITS;
    if (sWord == u"%DATA") return SECTION_DATA;
    return current;
}

bool WQF2DPlotDataBlock::ParseSeparator(WQString sLine)
{
    sLine.GetFirstWord();
    // The directive is 10 characters long, so the rest starts right behind it: %SEPARATOR ; leaves
    // the semicolon after trimming.
    WQString sRest = sLine.Mid(sLine.Find(WQString(u"%SEPARATOR")) + 10);
    sRest.Trim(true);
    // Files of older writers quote the separator.
    if (sRest.Length() >= 2 && sRest[0] == u'"' && sRest[sRest.Length() - 1] == u'"')
        sRest = sRest.Mid(1, sRest.Length() - 2);
    // Trimming would remove a tab or a space given as itself, so these two are spelled as words.
    // Anything else must be a single character.
    if (sRest == u"TAB")
        m_cSeparator = u'\t';
    else if (sRest == u"SPACE")
        m_cSeparator = u' ';
    else if (sRest.Length() == 1)
        m_cSeparator = sRest[0];
    else
        return WQF_BLOCK_REPORT(WQString(u"Illegal separator specified"));
    return true;
}

// First pass: takes the name and separator and finds the number of variables and rows. ReadAscii
// does not parse the separator again but uses the one left here, and both readers size their lists
// by these counts.
bool WQF2DPlotDataBlock::ParseBlock()
{
    if (!StoreDataPosition()) return false;
    // Set to zero at once, so that after a failed parse ReadBlock finds no variables and refuses
    // to read.
    m_iNumVariables = 0;
    if (!m_pParser->IsAsciiFile())
    {
        int iSize = 0;
        int iDataSize = 0;
        int iNumVariables = 0;
        int iNumRows = 0;
        WQString sName;
        if (!m_pParser->ReadOneInt(&iSize) || !m_pParser->ReadOneInt(&iDataSize)) return false;
        if (!ValidateHeaderSize(iSize, DATA_HEADER_SIZE)) return false;
        if (!m_pParser->ReadC80AsString(&sName) || !m_pParser->ReadOneInt(&iNumVariables) ||
            !m_pParser->ReadOneInt(&iNumRows))
            return false;
        if (!m_pParser->SkipBytes(iSize - DATA_HEADER_SIZE)) return false;
        // The variables are checked first because their number sets the size of a row, 4 bytes for
        // each. The members are assigned only after both counts have passed.
        if (!CheckHeaderCount(iNumVariables, "number of variables", VARIABLE_RECORD_BYTES, iDataSize) ||
            !CheckHeaderCount(iNumRows, "number of rows", 4LL * iNumVariables, iDataSize))
            return false;
        m_sName = sName;
        m_iNumVariables = iNumVariables;
        m_iNumValues = iNumRows;
        if (!SkipDataSection(iDataSize)) return false;
        m_bParsed = true;
        return true;
    }

    Section section = SECTION_NONE;
    long long llNumValues = 0;
    long long llNumVariables = 0;
    WQString sLine;
    if (!m_pParser->ReadLine(&sLine)) return false;
    while (!EndsBlock(sLine))
    {
        WQString sWords = sLine;
        const WQString sWord = sWords.GetFirstWord();
        if (sWord == u"%NAME")
            m_sName = GetQuotedText(sLine);
        else if (sWord == u"%SEPARATOR")
        {
            // Fields are counted with the separator known at that moment, so in the file this
            // directive has to stand before the names and the data.
            if (!ParseSeparator(sLine)) return false;
        }
        else if (SectionOf(sWord, SECTION_NONE) != SECTION_NONE)
            section = SectionOf(sWord, section);
        else if (LineStartsWith(sLine, u'%'))
            WQF_LOG_WARNING(m_logger, rvk::String("Unknown directive found."));
        else if (section == SECTION_NAMES)
            llNumVariables += CountFields(sLine, m_cSeparator);
        else if (section == SECTION_DATA)
            llNumValues += sLine.CountChar(m_cSeparator) + 1;
        if (!m_pParser->ReadLine(&sLine)) return false;
    }
    // Checked while the sum is still a long long, so the cast below cannot lose anything.
    if (llNumVariables > WQF_MAX_LIST_VALUES) return WQF_BLOCK_REPORT(WQString(u"Too many variables in block."));
    m_iNumVariables = static_cast<int>(llNumVariables);
    // Whole rows only: 12 or 13 values for 3 variables both give 4. For ASCII files this is an
    // estimate, as repeated or trailing separators are counted as values too; ReadAscii uses it to
    // reserve room and then appends what is really there.
    m_iNumValues = m_iNumVariables > 0 ? static_cast<int>(std::min<long long>(llNumValues / m_iNumVariables, 0x7FFFFFFF)) : 0;
    m_bParsed = true;
    return true;
}

bool WQF2DPlotDataBlock::ReadBlock()
{
    if (m_bRead) return true;
    if (!SeekToDataPosition())
    {
        WQF_BLOCK_LOG_ERROR(rvk::String("Error finding block start"));
        return false;
    }
    if (m_iNumVariables < 1)
    {
        WQF_BLOCK_LOG_ERROR(rvk::String("No data"));
        return false;
    }
    return m_pParser->IsAsciiFile() ? ReadAscii() : ReadBinary();
}

bool WQF2DPlotDataBlock::ReadBinary()
{
    if (!SkipHeader()) return false;
    if (!StartDataBlock()) return false;
    // Multiplied as long long, since both counts may be valid ints whose product is not.
    const long long llValues = static_cast<long long>(m_iNumVariables) * m_iNumValues;
    // More values than an int counts cannot be in a data section; 4 times as many could overflow.
    bool bOK = CheckDataBlockHolds(llValues > 0x7FFFFFFF ? -1 : VARIABLE_RECORD_BYTES * static_cast<long long>(m_iNumVariables) + 4 * llValues);
    // Each variable costs its fixed part and the overhead of one value array. The names are
    // charged later, when their lengths are known.
    long long llMemory = (VARIABLE_MEMORY + ValuesOverhead(m_iNumValues)) * m_iNumVariables;
    bOK = bOK && CheckRecordMemory(llMemory);
    if (bOK)
    {
        // The lists are filled only after both checks have passed. The value arrays get their full
        // length here, because the rows below are stored by index. The units are not part of the
        // binary data and stay empty.
        m_aValues.assign(static_cast<size_t>(m_iNumVariables), WQFloatArray());
        SizeTexts(&m_aVariableNames, m_iNumVariables);
        SizeTexts(&m_aVariableUnits, m_iNumVariables);
        m_aiVariableTypes.Allocate(m_iNumVariables, -1, true);
        for (WQFloatArray& afValues : m_aValues)
            if (m_iNumValues > 0) afValues.Allocate(m_iNumValues, -1, true);
    }
    for (int v = 0; bOK && v < m_iNumVariables; ++v)
    {
        bOK = m_pParser->ReadC80AsString(&m_aVariableNames[v]);
        // An empty name is already included in VARIABLE_MEMORY, so only the additional length is
        // charged. The sum is checked at intervals and after the last name.
        llMemory += WQFTextHeap(m_aVariableNames[v].Length()) - WQFTextHeap(0);
        if (bOK && ((v + 1) % WQF_RECORD_CHARGE_INTERVAL == 0 || v + 1 == m_iNumVariables)) bOK = CheckRecordMemory(llMemory);
    }
    if (bOK) bOK = m_pParser->ReadInts(m_aiVariableTypes.GetPtr(), m_iNumVariables);
    // Only once the data section is known to hold the rows.
    std::vector<float> afRow(bOK ? static_cast<size_t>(m_iNumVariables) : 0);
    // The file goes row by row and the memory variable by variable. With 3 variables, the floats 3
    // to 5 are row 1 and become element 1 of the three arrays.
    for (int r = 0; bOK && r < m_iNumValues; ++r)
    {
        bOK = m_pParser->ReadFloats(afRow.data(), m_iNumVariables);
        for (int v = 0; bOK && v < m_iNumVariables; ++v) m_aValues[static_cast<size_t>(v)][r] = afRow[static_cast<size_t>(v)];
    }
    // Also done after a failure, so that the parser leaves the data section. The values read so
    // far remain, but m_bRead stays false.
    if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
    if (!bOK) return false;
    m_bRead = true;
    return true;
}

bool WQF2DPlotDataBlock::ReadAscii()
{
    // Everything below is appended, so the values, names, units and kinds of an earlier attempt
    // have to go first.
    m_aValues.assign(static_cast<size_t>(m_iNumVariables), WQFloatArray());
    // The first pass counted the rows: room for them at once.
    if (m_iNumValues > 0)
        for (WQFloatArray& afValues : m_aValues) afValues.Allocate(m_iNumValues, -1, false);
    m_aVariableNames.Free();
    m_aVariableUnits.Free();
    m_aiVariableTypes.Free();

    Section section = SECTION_NONE;
    int iVariable = 0;
    // The line that began a row not yet complete. A row may go on over the next lines, since
    // the writer splits long lines (and the reader's line buffer would split them anyway).
    WQString sOpenRowLine;
    const auto rowsComplete = [&]() {
        if (iVariable == 0) return true;
        if (m_logger.notNull() && m_logger->isErrorEnabled())
        {
            // Trimmed in a copy, as the message puts the line between quotes.
            WQString sShown = sOpenRowLine;
            sShown.TrimRight(true);
            m_logger->error((WQString(u"Illegal 2D plot line:\n'") + sShown + WQString(u"'%") + BlockLine()).ToRvkString(),
                            ::rvk::CodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__));
        }
        return false;
    };
    WQStringArray asFields;
    WQString sLine;
    for (;;)
    {
        if (!m_pParser->ReadLine(&sLine)) return false;
        if (EndsBlock(sLine)) break;
        WQString sWords = sLine;
        const WQString sWord = sWords.GetFirstWord();
        // Kept because the next line may already switch the section, while the check below
        // concerns the one that is ending.
        const Section previous = section;
        section = SectionOf(sWord, section);
        if (LineStartsWith(sWord, u'%'))
        {
            // A directive may not interrupt a row. Otherwise the values after it would continue
            // the open row and shift every later column.
            if (previous == SECTION_DATA && !rowsComplete()) return false;
            continue;
        }
        SplitFields(sLine, m_cSeparator, &asFields);
        for (int i = 0; i < asFields.GetNumItems(); ++i)
        {
            const WQString& sField = asFields[i];
            if (section == SECTION_NAMES)
                m_aVariableNames.Append(sField);
            else if (section == SECTION_UNITS)
                m_aVariableUnits.Append(sField);
            else if (section == SECTION_TYPES)
            {
                const WQString sUpper = sField.AsUpper();
                // Upper and lower case are treated alike. NONE and unknown words both give 0.
                m_aiVariableTypes.Append(sUpper == u"TIME" ? 1 : (sUpper == u"STEP" ? 2 : 0));
            }
            else if (section == SECTION_DATA)
            {
                if (iVariable == 0) sOpenRowLine = sLine;
                // Here an unreadable value becomes 0, unlike in the plot series, where it becomes
                // the undefined value.
                m_aValues[static_cast<size_t>(iVariable)].Append(sField.AsFloat(0.0f));
                // Wraps to 0 after the last variable, which completes the row. ReadBlock has made
                // sure that the count is at least 1, so the division is valid.
                iVariable = (iVariable + 1) % m_iNumVariables;
            }
        }
    }
    // The end of the block closes the data as well. With 3 variables and 7 values, one value is
    // left over, iVariable is 1, and the reading fails.
    if (section == SECTION_DATA && !rowsComplete()) return false;
    // The later code indexes these lists by variable, so they may be shorter than the count and
    // are then filled up, but extra entries would belong to no variable.
    if (m_aVariableNames.GetNumItems() > m_iNumVariables || m_aVariableUnits.GetNumItems() > m_iNumVariables ||
        m_aiVariableTypes.GetNumItems() > m_iNumVariables)
        return WQF_BLOCK_REPORT(WQString(u"More names, kinds or units than variables in block."));
    // Lists the file leaves short get their defaults, so that every variable has all three.
    if (m_aVariableNames.GetNumItems() < m_iNumVariables) m_aVariableNames.Resize(m_iNumVariables, -1, false);
    if (m_aVariableUnits.GetNumItems() < m_iNumVariables) m_aVariableUnits.Resize(m_iNumVariables, -1, false);
    if (m_aiVariableTypes.GetNumItems() < m_iNumVariables) m_aiVariableTypes.Resize(m_iNumVariables, -1, false);
    while (m_aVariableNames.GetNumItems() < m_iNumVariables) m_aVariableNames.Append(WQString(u""));
    while (m_aVariableUnits.GetNumItems() < m_iNumVariables) m_aVariableUnits.Append(WQString(u""));
    while (m_aiVariableTypes.GetNumItems() < m_iNumVariables) m_aiVariableTypes.Append(0);
    m_bRead = true;
    return true;
}

// The writers take the row count from the first variable and index all others with it, so every
// variable must have as many values.
bool WQF2DPlotDataBlock::CheckRows()
{
    const int iNumRows = GetNumValues();
    for (const WQFloatArray& afValues : m_aValues)
        if (afValues.GetNumItems() != iNumRows)
            return WQF_BLOCK_REPORT(WQString(u"Inconsistent data: the variables hold different numbers of values."));
    // Needed as well because the loop above passes when no values are loaded, for instance after
    // FreeData. The units are not demanded, since the ASCII writer replaces missing ones by empty
    // texts.
    if (static_cast<int>(m_aValues.size()) < m_iNumVariables || m_aVariableNames.GetNumItems() < m_iNumVariables ||
        m_aiVariableTypes.GetNumItems() < m_iNumVariables)
        return WQF_BLOCK_REPORT(WQString(u"No data"));
    return true;
}

bool WQF2DPlotDataBlock::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    if (m_iNumVariables < 1) return WQF_BLOCK_REPORT(WQString(u"No series in block"));
    // The rows and texts are checked before the header is written, so a refused block leaves no
    // partial output. CheckRows also makes the name access in the loop below valid.
    if (!CheckRows()) return false;
    if (!CheckNameField(m_sName, u"%NAME")) return false;
    for (int v = 0; v < m_iNumVariables; ++v)
    {
        const WQString sOf = WQString(u" of variable ") + WQString::FromInt(v + 1);
        if (!CheckNameField(m_aVariableNames[v], u"%VARIABLE_NAMES", sOf) ||
            (v < m_aVariableUnits.GetNumItems() && !CheckNameField(m_aVariableUnits[v], u"%VARIABLE_UNITS", sOf, false)))
            return false;
    }
    if (!WriteBlockHeader()) return WQF_BLOCK_REPORT(WQString(u"Error writing the header"));
    return m_pParser->IsAsciiFile() ? WriteAscii() : WriteBinary();
}

bool WQF2DPlotDataBlock::WriteBinary()
{
    const int iNumRows = GetNumValues();
    // Three variables with 100 rows need 3 * 84 + 4 * 300 = 1452 bytes. The total is tested as
    // long long because the section size is passed as an int.
    const long long llExpected = static_cast<long long>(m_iNumVariables) * VARIABLE_RECORD_BYTES +
                                 4LL * iNumRows * m_iNumVariables;
    if (llExpected > 0x7FFFFFFF) return WQF_BLOCK_REPORT(WQString(u"Too many values for one block"));
    m_pParser->StartWriteDataBlock(static_cast<int>(llExpected));
    // All names, then all kinds, then the rows, as ReadBinary expects them. Units have no place in
    // this layout and are not stored.
    for (int v = 0; v < m_iNumVariables; ++v) m_pParser->WriteC80(m_aVariableNames[v]);
    m_pParser->WriteInts(m_aiVariableTypes.GetPtr(), m_iNumVariables);
    std::vector<float> afRow(static_cast<size_t>(m_iNumVariables));
    for (int r = 0; r < iNumRows; ++r)
    {
        // Gathers one value from each variable, since the file holds rows and the memory holds
        // columns.
        for (int v = 0; v < m_iNumVariables; ++v) afRow[static_cast<size_t>(v)] = m_aValues[static_cast<size_t>(v)][r];
        m_pParser->WriteFloats(afRow.data(), m_iNumVariables);
    }
    WQF2DPlotDataBlockHeader header;
    header.szName.Set(m_sName);
    header.iNumVariables = m_iNumVariables;
    // The rows actually written and not m_iNumValues, which still has the count of the last parse
    // if rows were added since.
    header.iNumValuesPerVariable = iNumRows;
    return WriteRecordDataAndEnd(&header, sizeof(header));
}

WQString WQF2DPlotDataBlock::FieldText(const WQString& sText) const
{
    // Quoted where the plain text would end the line early, split it, or read as a directive.
    const bool bQuote = sText.IsBlank() || sText.FindChar(m_cSeparator) >= 0 || sText.FindChar(u'"') >= 0 ||
                        sText[0] == u'%' || sText[0] == u'*' || sText[0] == u'#' || sText[0] == u'!' || sText[0] == u';';
    if (!bQuote) return sText;
    WQString sPlain = sText;
    // Quotes inside the text are dropped, because SplitFields switches its quoted state at each
    // one and could not restore them.
    sPlain.RemoveChar(u'"');
    return WQString(u"\"") + sPlain + WQString(u"\"");
}

// Writes the fields as one line or, if they are too long, as several. At such a break no separator
// is written, and ReadAscii carries the open row on to the next line.
bool WQF2DPlotDataBlock::WriteFields(const WQStringArray& asFields)
{
    // Built in a growing buffer: a line may hold thousands of fields.
    // Lines are measured in the bytes they are written as, which the line reader counts.
    std::u16string sLine;
    size_t uiLineBytes = 0;
    // The separator need not be ASCII and may take more than one byte once encoded.
    const size_t uiSeparatorBytes = WQFEncodeText(WQString(m_cSeparator)).size();
    for (int i = 0; i < asFields.GetNumItems(); ++i)
    {
        const WQString& sField = asFields[i];
        const char16_t* szField = sField.IsEmpty() ? u"" : sField.AsWideChar();
        const size_t uiFieldBytes = WQFEncodeText(sField).size();
        // Tested before the field is added, with its separator included. A field is moved to the
        // next line whole and is never cut.
        if (i > 0 && uiLineBytes + uiSeparatorBytes + uiFieldBytes > static_cast<size_t>(WQF_MAX_LINE_BYTES))
        {
            if (!m_pParser->WriteLine(WQString(sLine.c_str()))) return false;
            sLine = szField;
            uiLineBytes = uiFieldBytes;
            continue;
        }
        if (i > 0) sLine += m_cSeparator;
        if (i > 0) uiLineBytes += uiSeparatorBytes;
        sLine += szField;
        uiLineBytes += uiFieldBytes;
    }
    // Writes the last line, which the loop leaves pending. An empty list writes no line and counts
    // as success.
    return asFields.GetNumItems() == 0 || m_pParser->WriteLine(WQString(sLine.c_str()));
}

bool WQF2DPlotDataBlock::WriteAscii()
{
    bool bOK = true;
    if (!m_sName.IsBlank()) WriteLineChecked(WQString(u"%NAME \"") + m_sName + WQString(u"\""), &bOK);
    // Unquoted, as the parse reads it.
    if (m_cSeparator == u'\t')
        WriteLineChecked(WQString(u"%SEPARATOR TAB"), &bOK);
    else if (m_cSeparator == u' ')
        WriteLineChecked(WQString(u"%SEPARATOR SPACE"), &bOK);
    else
        WriteLineChecked(WQString(u"%SEPARATOR ") + WQString(m_cSeparator), &bOK);

    WQStringArray asFields;
    // Writes the directive and then one field for each variable, obtained from the given function.
    // After an earlier failure it does nothing, so the calls below need no tests of their own.
    const auto writeSection = [&](const char16_t* szDirective, const std::function<WQString(int)>& field) {
        if (!bOK) return;
        WriteLineChecked(WQString(szDirective), &bOK);
        asFields.Free();
        for (int v = 0; v < m_iNumVariables; ++v) asFields.Append(field(v));
        if (bOK) bOK = WriteFields(asFields);
    };
    writeSection(u"%VARIABLE_NAMES", [&](int v) { return FieldText(m_aVariableNames[v]); });
    writeSection(u"%VARIABLE_TYPES", [&](int v) {
        // A kind other than 1 or 2 is written as NONE, which also keeps the index within the table
        // of three names.
        const int iType = m_aiVariableTypes[v];
        return WQString(kTypeNames[(iType == 1 || iType == 2) ? iType : 0]);
    });
    // The units are left out if all of them are blank. ReadAscii fills the missing list with empty
    // texts, so nothing is lost.
    bool bUnits = false;
    for (int v = 0; v < m_aVariableUnits.GetNumItems(); ++v) bUnits = bUnits || !m_aVariableUnits[v].IsBlank();
    if (bUnits) writeSection(u"%VARIABLE_UNITS", [&](int v) { return FieldText(v < m_aVariableUnits.GetNumItems() ? m_aVariableUnits[v] : WQString(u"")); });
    // The data comes last, since each following line up to the end of the block is read as values.
    if (bOK) WriteLineChecked(WQString(u"%DATA"), &bOK);
    const int iNumRows = GetNumValues();
    for (int r = 0; r < iNumRows && bOK; ++r)
    {
        asFields.Free();
        for (int v = 0; v < m_iNumVariables; ++v)
            asFields.Append(WQFFloatString(m_aValues[static_cast<size_t>(v)][r], true));
        bOK = WriteFields(asFields);
    }
    return bOK && WriteBlockEnd();
}
