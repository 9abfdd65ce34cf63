// *2DPLOTSERIES and *2DPLOTDATA: written in every form and read back through the parser, with
// the exact ASCII texts and binary sizes, and refused where a file is malformed or hostile.
#include "WQFBlockTestSupport.h"
#include "WQOWQF2DPlotBlock.h"

namespace {

using wqftest::BinaryWriter;
using wqftest::Form;

class WQF2DPlotBlockTest : public wqftest::WQFBlockTest
{
protected:
    // Fills a parser with one block of each kind and leaves some fields unset, so that defaults
    // are covered too. It returns void because the ASSERT macros need that; a failed one leaves
    // only this function.
    static void AddPlots(WQFParser* pParser)
    {
        auto* pSeries = new WQF2DPlotSeriesBlock(pParser, 1);
        pSeries->SetName(W("Plot"));
        pSeries->SetXAxisName(W("time"));
        pSeries->SetYAxisName(W("force"));
        pSeries->SetAxisValue(WQF_XAXIS_MIN, -5.0f);
        ASSERT_TRUE(pSeries->SetNumSeries(2));
        // Series 0 gets a name and unit but no colour, series 1 a colour but no name or unit. In
        // the ASCII text the missing colour appears as -1 -1 -1, while the missing name and unit
        // have no line.
        pSeries->SetSeriesName(0, W("first"));
        pSeries->SetSeriesUnit(0, W("N"));
        pSeries->SetSeriesColor(1, WQFloatColor(0.25f, 0.5f, 1.0f));
        for (int i = 0; i < 3; ++i) pSeries->AddPoint(0, 0.5f * i, 1.25f - i);
        // For i = 0 the y value is negative zero, which the ASCII form prints as -0.000000.
        for (int i = 0; i < 4; ++i) pSeries->AddPoint(1, 10.0f + i, -2.0f * i);
        ASSERT_TRUE(pParser->AddBlock(pSeries));

        auto* pData = new WQF2DPlotDataBlock(pParser, 2);
        pData->SetName(W("Table"));
        pData->SetSeparator(u';');
        ASSERT_TRUE(pData->SetNumVariables(3));
        // The second name contains the separator and the third is empty, so the writer has to put
        // both in quotes for the line to split into three names again.
        const char* aszNames[] = {"t", "x;y", ""};
        for (int v = 0; v < 3; ++v) pData->SetVariableName(v, W(aszNames[v]));
        // Type 1 is written as TIME and 2 as STEP; variable 1 keeps 0, which is written as NONE.
        pData->SetVariableType(0, 1);
        pData->SetVariableType(2, 2);
        pData->SetVariableUnit(0, W("s"));
        for (int r = 0; r < 2; ++r)
        {
            // SetVariableValue fills the row added last, so the row must come first. Row 1 of
            // variable 2 gets 0.25 * 1 + 2 = 2.25.
            ASSERT_TRUE(pData->AddRow());
            for (int v = 0; v < 3; ++v) ASSERT_TRUE(pData->SetVariableValue(v, 0.25f * r + v));
        }
        ASSERT_TRUE(pParser->AddBlock(pData));
    }
};

TEST_F(WQF2DPlotBlockTest, EveryFormReadsBack)
{
    for (Form form : wqftest::kAllForms)
    {
        SCOPED_TRACE(wqftest::FormName(form));
        const std::string sPath = WriteFile(form, "plots", AddPlots);
        WQFParser parser(W(sPath));
        ASSERT_TRUE(ParseReadVerify(&parser)) << AllMessages();
        const bool bAscii = form == Form::Ascii;

        auto* pSeries = static_cast<WQF2DPlotSeriesBlock*>(parser.GetBlock(WQF_BLOCK_2DPLOTSERIES, 1));
        ASSERT_NE(nullptr, pSeries);
        EXPECT_EQ(W("Plot"), pSeries->GetName());
        EXPECT_EQ(W("time"), pSeries->GetXAxisName());
        EXPECT_EQ(W("force"), pSeries->GetYAxisName());
        EXPECT_EQ(-5.0f, pSeries->GetAxisValue(WQF_XAXIS_MIN));
        // The binary form does not record which values were given.
        EXPECT_EQ(!bAscii, pSeries->IsAutoAxisValue(WQF_XAXIS_MIN));
        EXPECT_TRUE(pSeries->IsAutoAxisValue(WQF_YAXIS_UNIT));
        ASSERT_EQ(2, pSeries->GetNumItems());
        ASSERT_EQ(3, pSeries->GetNumPoints(0));
        ASSERT_EQ(4, pSeries->GetNumPoints(1));
        EXPECT_EQ(1.0f, (*pSeries->GetXValues(0))[2]);
        EXPECT_EQ(-0.75f, (*pSeries->GetYValues(0))[2]);
        EXPECT_EQ(13.0f, (*pSeries->GetXValues(1))[3]);
        EXPECT_EQ(-6.0f, (*pSeries->GetYValues(1))[3]);
        EXPECT_EQ(W("first"), pSeries->GetSeriesNames()[0]);
        // Units survive in the ASCII form only; the other forms give back an empty string.
        EXPECT_EQ(bAscii ? W("N") : W(""), pSeries->GetSeriesUnits()[0]);
        EXPECT_EQ(-1.0f, pSeries->GetSeriesColor(0).r);
        EXPECT_EQ(0.5f, pSeries->GetSeriesColor(1).g);
        EXPECT_EQ(1.0f, pSeries->GetSeriesColor(5).b);

        auto* pData = static_cast<WQF2DPlotDataBlock*>(parser.GetBlock(WQF_BLOCK_2DPLOTDATA, 2));
        ASSERT_NE(nullptr, pData);
        EXPECT_EQ(W("Table"), pData->GetName());
        ASSERT_EQ(3, pData->GetNumVariables());
        ASSERT_EQ(2, pData->GetNumValues());
        EXPECT_EQ(W("x;y"), (*pData->GetVariableNames())[1]);
        EXPECT_EQ(W(""), (*pData->GetVariableNames())[2]);
        EXPECT_EQ(bAscii ? W("s") : W(""), (*pData->GetVariableUnits())[0]);
        const int aiTypes[] = {1, 0, 2};
        for (int v = 0; v < 3; ++v) EXPECT_EQ(aiTypes[v], (*pData->GetVariableTypes())[v]);
        EXPECT_EQ(2.25f, (*pData->GetVariableValues(2))[1]);
        if (bAscii) { EXPECT_EQ(u';', pData->GetSeparator()); }
        if (form == Form::Binary)
        {
            // Each series takes an 80-byte name, three colour floats and a point count, 96 bytes,
            // plus 8 bytes for each point: 3 points make 24 and 4 make 32, 248 in all.
            EXPECT_EQ(96 + 24 + 96 + 32, pSeries->GetDataSize());
            // Each variable takes an 80-byte name and a 4-byte type, and each value 4 bytes: 252 +
            // 24 = 276.
            EXPECT_EQ(3 * 84 + 2 * 3 * 4, pData->GetDataSize());
        }
    }
}

TEST_F(WQF2DPlotBlockTest, ExactAsciiText)
{
    const std::string sText = ReadText(WriteFile(Form::Ascii, "plots", AddPlots));
    // Starting at the first block keyword leaves the file header out of the comparison. The series
    // are numbered from 1 here although the setters count from 0, and unset units in the data
    // block are written as empty quotes to keep their places in the row.
    EXPECT_EQ("*2DPLOTSERIES 1\n%NAME \"Plot\"\n%XAXIS_NAME \"time\"\n%YAXIS_NAME \"force\"\n%XAXIS_MIN -5.000000\n"
              "%SERIES 1\n%SERIES_NAME \"first\"\n%SERIES_UNIT \"N\"\n%SERIES_COLOR -1.000000 -1.000000 -1.000000\n"
              "0.000000 1.250000\n0.500000 0.250000\n1.000000 -0.750000\n"
              "%SERIES 2\n%SERIES_COLOR 0.250000 0.500000 1.000000\n"
              "10.000000 -0.000000\n11.000000 -2.000000\n12.000000 -4.000000\n13.000000 -6.000000\n\n"
              "*2DPLOTDATA 2\n%NAME \"Table\"\n%SEPARATOR ;\n%VARIABLE_NAMES\nt;\"x;y\";\"\"\n"
              "%VARIABLE_TYPES\nTIME;NONE;STEP\n%VARIABLE_UNITS\ns;\"\";\"\"\n%DATA\n"
              "0.000000;1.000000;2.000000\n0.250000;1.250000;2.250000\n\n",
              sText.substr(sText.find("*2DPLOTSERIES")));
}

TEST_F(WQF2DPlotBlockTest, SeparatorsKindsAndLongRows)
{
    WQFParser parser(W(""));
    // Three variations in one file: a separator given by the word TAB with type names in mixed
    // case, a line of six values for three variables, which makes two rows, and a %SERIES line
    // without a number.
    ASSERT_TRUE(ParseText(&parser, Path("d.wqf"),
                          "*2DPLOTDATA 1\n%SEPARATOR \"TAB\"\n%VARIABLE_NAMES\na\tb\n%VARIABLE_TYPES\ntime\tStep\n%DATA\n1\t2\n"
                          "*2DPLOTDATA 2\n%SEPARATOR ,\n%VARIABLE_NAMES\na,b,c\n%DATA\n1,2,3,4,5,6\n"
                          "*2DPLOTSERIES 3\n%SERIES\n1 2\n3 4\n5 6\n"))
        << AllMessages();
    for (int i = 0; i < parser.GetTotalNumBlocks(); ++i) ASSERT_TRUE(parser.GetBlock(i)->ReadBlock()) << AllMessages();
    auto* pTab = static_cast<WQF2DPlotDataBlock*>(parser.GetBlock(WQF_BLOCK_2DPLOTDATA, 1));
    EXPECT_EQ(u'\t', pTab->GetSeparator());
    EXPECT_EQ(1, (*pTab->GetVariableTypes())[0]);
    EXPECT_EQ(2, (*pTab->GetVariableTypes())[1]);
    auto* pComma = static_cast<WQF2DPlotDataBlock*>(parser.GetBlock(WQF_BLOCK_2DPLOTDATA, 2));
    EXPECT_EQ(3, pComma->GetNumVariables());
    EXPECT_EQ(2, pComma->GetNumValues());
    EXPECT_EQ(6.0f, (*pComma->GetVariableValues(2))[1]);
    auto* pSeries = static_cast<WQF2DPlotSeriesBlock*>(parser.GetBlock(WQF_BLOCK_2DPLOTSERIES, 3));
    EXPECT_EQ(1, pSeries->GetNumItems());
    EXPECT_EQ(3, pSeries->GetNumPoints(0));

    // 2000 variables: names and rows are split into lines the reader's buffer holds, and a row
    // that goes on over lines reads as one row.
    const std::string sPath = WriteFile(Form::Ascii, "wide", [](WQFParser* pWriter) {
        // Each name is 10 characters, so with a one-character separator 2000 of them need about
        // 22000, more than two lines of 8191 can hold but less than three.
        auto* pWide = new WQF2DPlotDataBlock(pWriter, 4);
        pWide->SetNumVariables(2000);
        pWide->AddRow();
        for (int v = 0; v < 2000; ++v)
        {
            char szName[16];
            std::snprintf(szName, sizeof(szName), "var_%06d", v);
            pWide->SetVariableName(v, WQString(szName));
            pWide->SetVariableValue(v, static_cast<float>(v));
        }
        pWriter->AddBlock(pWide);
    });
    const std::string sText = ReadText(sPath);
    size_t uiLongest = 0;
    for (size_t uiStart = 0, uiEnd; (uiEnd = sText.find('\n', uiStart)) != std::string::npos; uiStart = uiEnd + 1)
        uiLongest = std::max(uiLongest, uiEnd - uiStart);
    EXPECT_LE(uiLongest, 8191u);
    // The 16 is the length of the directive with its newline, so counting starts at the first line
    // of names. Three newlines before the next directive mean three lines of names.
    const size_t uiNames = sText.find("%VARIABLE_NAMES\n") + 16;
    EXPECT_EQ(3, std::count(sText.begin() + static_cast<long>(uiNames), sText.begin() + static_cast<long>(sText.find("%VARIABLE_TYPES")), '\n'));
    WQFParser wide(W(sPath));
    ASSERT_TRUE(ParseReadVerify(&wide)) << AllMessages();
    auto* pWide = static_cast<WQF2DPlotDataBlock*>(wide.GetBlock(WQF_BLOCK_2DPLOTDATA, 4));
    ASSERT_EQ(2000, pWide->GetNumVariables());
    ASSERT_EQ(1, pWide->GetNumValues());
    EXPECT_EQ(W("var_001999"), (*pWide->GetVariableNames())[1999]);
    EXPECT_EQ(1999.0f, (*pWide->GetVariableValues(1999))[0]);
}

TEST_F(WQF2DPlotBlockTest, SettersRefuseInconsistentData)
{
    WQF2DPlotDataBlock data(nullptr, 1);
    data.SetNumVariables(2);
    ClearMessages();
    // There are variables but no row yet, so the value has nowhere to go.
    EXPECT_FALSE(data.SetVariableValue(0, 1.0f));
    EXPECT_TRUE(Logged("Inconsistent data"));
    ASSERT_TRUE(data.AddRow());
    EXPECT_TRUE(data.SetVariableValue(1, 4.0f));
    EXPECT_EQ(4.0f, (*data.GetVariableValues(1))[0]);
    // The new row starts out undefined, and only variable 1 was set.
    EXPECT_TRUE(WQIsUndefined((*data.GetVariableValues(0))[0]));
    WQFloatArray afTwo;
    afTwo.Append(1.0f);
    afTwo.Append(2.0f);
    // Two values don't fit the single row; once SetNumValues has made two rows, the same call
    // succeeds.
    EXPECT_FALSE(data.SetAllVariableValues(0, afTwo));
    data.SetNumValues(2);
    EXPECT_TRUE(data.SetAllVariableValues(0, afTwo));

    WQF2DPlotSeriesBlock series(nullptr, 1);
    series.SetNumSeries(1);
    WQFloatArray afOne;
    afOne.Append(1.0f);
    EXPECT_FALSE(series.SetSeriesValues(0, afTwo, afOne));
    EXPECT_TRUE(series.SetSeriesValues(0, afTwo, afTwo));
    EXPECT_EQ(2, series.GetNumPoints(0));
    series.SetNumSeries(0);
    // With no series left, index 0 is out of range and counts as having no points.
    EXPECT_EQ(0, series.GetNumPoints(0));
}

TEST_F(WQF2DPlotBlockTest, MalformedAndHostileFiles)
{
    // Expected where a count needs more bytes than the block's data size gives. One variable takes
    // 84 bytes, so 50000000 of them would need 4200000000, more than a signed 32-bit int holds,
    // while the header gives 84.
    const char* szTooSmall = "The data section is smaller than the items its header announces.";
    // Each row has a label, the ASCII text or a function that writes a binary block, the expected
    // message and, for the compressed form, a final true. A binary block opens with its type code
    // (1016 for series, 1034 for data), its ID, the header size and the data size.
    ExpectFailures({
        {"three values", "*2DPLOTSERIES 1\n1 2 3\n", nullptr, "2 values (x y) must be specified on each line."},
        {"unknown series directive", "*2DPLOTSERIES 1\n%LEGEND\n", nullptr, "Illegal directive found."},
        {"two-letter separator", "*2DPLOTDATA 1\n%SEPARATOR ;;\n", nullptr, "Illegal separator specified"},
        {"five values for three variables", "*2DPLOTDATA 1\n%VARIABLE_NAMES\na b c\n%DATA\n1 2 3 4 5\n", nullptr,
         "Illegal 2D plot line:\n'1 2 3 4 5'%"},
        {"more kinds than variables", "*2DPLOTDATA 1\n%VARIABLE_NAMES\na\n%VARIABLE_TYPES\nTIME STEP\n", nullptr,
         "More names, kinds or units than variables in block."},
        {"no variables", "*2DPLOTDATA 1\n%DATA\n1 2\n", nullptr, "No data"},
        {"no series", "", [](BinaryWriter& w) { w.Int(1016).Int(1).Int(276).Int(0).C80("").C80("").C80("");
                                                 for (int i = 0; i < 6; ++i) w.Float(0);
                                                 w.Int(0).Int(-999); },
         "Error allocating memory"},
        {"huge series count", "", [](BinaryWriter& w) { w.Int(1016).Int(1).Int(276).Int(96).C80("").C80("").C80("");
                                                         for (int i = 0; i < 6; ++i) w.Float(0);
                                                         // The 96 bytes hold exactly one series without
                                                         // points; 100000000 series would need 9600000000, a
                                                         // product that doesn't fit in 32 bits.
                                                         w.Int(100000000).C80("s").Float(0).Float(0).Float(0).Int(0).Int(-999); },
         szTooSmall},
        {"huge point count", "", [](BinaryWriter& w) { w.Int(1016).Int(1).Int(276).Int(104).C80("").C80("").C80("");
                                                        for (int i = 0; i < 6; ++i) w.Float(0);
                                                        // The data size is 96 + 8, room for one point, while
                                                        // the count asks for 1000000000. The message numbers
                                                        // series from 1.
                                                        w.Int(1).C80("s").Float(0).Float(0).Float(0).Int(1000000000).Float(1).Float(2).Int(-999); },
         "Illegal point count in series 1"},
        {"negative point count, compressed", "",
         [](BinaryWriter& w) { w.Int(1016).Int(1).Int(276).Int(100).C80("").C80("").C80("");
                               for (int i = 0; i < 6; ++i) w.Float(0);
                               // The int -1 in front of the series counts as part of the
                               // compressed form's data, so the size is 4 + 96 = 100. The point
                               // count of -3 must be refused as well as one that is too large.
                               w.Int(1).Int(-1).C80("s").Float(0).Float(0).Float(0).Int(-3).Int(-999); },
         "Illegal point count in series 1", true},
        {"huge variable count", "", [](BinaryWriter& w) { w.Int(1034).Int(1).Int(96).Int(84).C80("").Int(50000000).Int(0).C80("v").Int(0).Int(-999); },
         szTooSmall},
        {"huge row count, compressed", "",
         [](BinaryWriter& w) { w.Int(1034).Int(1).Int(96).Int(88).C80("").Int(1).Int(500000000).Int(-1).C80("v").Int(0).Int(-999); },
         szTooSmall, true},
    });

    // The word count of a series line is checked whatever the verification setting.
    WQFParser parser(W(""));
    parser.SetSkipBlockVerification(true);
    // A single word where a pair is needed must still stop the parse.
    EXPECT_FALSE(ParseText(&parser, Path("s.wqf"), "*2DPLOTSERIES 1\n1\n"));
}

}  // namespace
