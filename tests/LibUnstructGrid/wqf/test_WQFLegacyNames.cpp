// What the legacy writer writes as text: names its form cannot hold are refused before any byte
// of the block, names read back as written in any locale, and floats written as text read back
// to the same bits.
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstring>

#include "WQFBlockRoundTrip.h"

namespace {

using wqftest::Form;

// A block holding one name field set to the text.
struct NameField
{
    // The field as the refusal message names it, with its place in the block. An empty text means
    // that the message names no field, and WriteBetweenSets then skips that check.
    const char* szField;
    const char* szKeyword;
    std::function<WQFBlock*(WQFParser*, int, const WQString&)> make;
    // Reads the same field back. It casts without a check, so it must get a block of the type that
    // make builds.
    std::function<WQString(WQFBlock*)> name;
};

// Makes a step with one result block ID, which is only a reference here: the tests that use this
// helper never follow it to a result block.
WQFResultStepInfo* NewStep(int iNumber, const WQString& sName, float fTime = WQ_UNDEFINED_FLOAT)
{
    auto* pStep = new WQFResultStepInfo;
    pStep->iStepNumber = iNumber;
    pStep->sStepName = sName;
    pStep->fStepTime = fTime;
    pStep->aiResultBlockIDs.Append(1);
    return pStep;
}

WQFBlock* NewSet(WQFParser* pParser, int iID, const WQString& sName)
{
    auto* pSet = new WQFSetBlock(pParser, iID);
    pSet->SetName(sName);
    // The item value equals the block's ID, so WriteBetweenSets can tell from the value read back,
    // 1 or 3, that the neighbouring blocks have not been mixed up.
    pSet->AddItem(iID, 10);
    return pSet;
}

// The name fields that the tests run through. The *SET entry has to stay first, as two tests take
// it by position as the plain %NAME case.
const std::vector<NameField>& NameFields()
{
    static const std::vector<NameField> s_fields = {
        {"%NAME", "*SET", NewSet, [](WQFBlock* p) { return static_cast<WQFSetBlock*>(p)->GetName(); }},
        {"%NAME", "*OSTRIXSCALAR",
         [](WQFParser* pParser, int iID, const WQString& sName) -> WQFBlock* {
             auto* pBlock = new WQFOstrixScalarBlock(pParser, iID);
             pBlock->SetName(sName);
             pBlock->AddStep(NewStep(1, WQString(u"first")));
             return pBlock;
         },
         [](WQFBlock* p) { return static_cast<WQFOstrixScalarBlock*>(p)->GetName(); }},
        {"%STEPNAME of step 2", "*OSTRIXVECTOR",
         [](WQFParser* pParser, int iID, const WQString& sName) -> WQFBlock* {
             // The name sits in the second step, so that a refusal has to report the right step
             // and not just the first one. GetStep below counts from zero.
             auto* pBlock = new WQFOstrixVectorBlock(pParser, iID);
             pBlock->SetName(WQString(u"Velocity"));
             pBlock->AddStep(NewStep(1, WQString(u"first")));
             pBlock->AddStep(NewStep(2, sName));
             return pBlock;
         },
         [](WQFBlock* p) { return static_cast<WQFOstrixVectorBlock*>(p)->GetStep(1)->sStepName; }},
        {"%STATE_NAME of state 4", "*OSTRIXSTATEINFO",
         [](WQFParser* pParser, int iID, const WQString& sName) -> WQFBlock* {
             auto* pBlock = new WQFOstrixStateInfoBlock(pParser, iID);
             auto* pInfo = new WQFOstrixStateInfo;
             // State ID 4 differs from block ID 2 and from step 1, so "state 4" in the message can
             // only come from the state ID.
             pInfo->iStateID = 4;
             pInfo->iStep = 1;
             pInfo->sName = sName;
             pBlock->AddStateInfo(pInfo);
             return pBlock;
         },
         [](WQFBlock* p) { return static_cast<WQFOstrixStateInfoBlock*>(p)->GetStateInfo(0)->sName; }},
    };
    return s_fields;
}

class WQFLegacyNamesTest : public wqftest::WQFBlockTest
{
protected:
    void TearDown() override
    {
        // setlocale changes the whole process, so a test that switched to "C" would otherwise pass
        // that on to the tests after it.
        std::setlocale(LC_ALL, "C.UTF-8");
        WQFBlockTest::TearDown();
    }

    // A file of a set block, the field's block holding the name and a last set block; the
    // field's block is refused when szRefusal is given, the text its message holds.
    void WriteBetweenSets(Form form, const NameField& field, const WQString& sName, const char* szRefusal)
    {
        // There is one file name per form, and a later call overwrites it.
        // NonAsciiNamesReadBackUnderTheCLocale builds the same name to look at the bytes.
        const std::string sPath = Path(std::string("names_") + wqftest::FormName(form) + ".wqf");
        ClearMessages();
        {
            WQFParser writer(W(""));
            writer.SetOutputFileName(W(sPath));
            ASSERT_TRUE(writer.CreateOutputFile(form != Form::Ascii, form == Form::Compressed));
            WQFBlock* apBlocks[] = {NewSet(&writer, 1, WQString(u"first")), field.make(&writer, 2, sName),
                                    NewSet(&writer, 3, WQString(u"last"))};
            for (WQFBlock* pBlock : apBlocks) ASSERT_TRUE(writer.AddBlock(pBlock));
            EXPECT_TRUE(apBlocks[0]->WriteBlock()) << AllMessages();
            // The comparison expects success exactly when no refusal is given. A refused block
            // must not stop the last set from being written or the file from being closed.
            EXPECT_EQ(szRefusal == nullptr, apBlocks[1]->WriteBlock()) << AllMessages();
            EXPECT_TRUE(apBlocks[2]->WriteBlock()) << AllMessages();
            EXPECT_TRUE(writer.CloseOutputFile());
        }
        if (szRefusal)
        {
            const std::string sBlockLine = std::string("Block Type: ") + field.szKeyword + ". ID: 2";
            if (*field.szField)
            {
                // The blank at the end keeps "step 2" from also matching a longer number such as
                // "step 20".
                EXPECT_TRUE(Logged(std::string("The text of ") + field.szField + " ")) << AllMessages();
            }
            EXPECT_TRUE(Logged(szRefusal)) << AllMessages();
            EXPECT_TRUE(Logged(sBlockLine)) << AllMessages();
        }

        std::unique_ptr<WQFParser> pParser = ParsedFile(sPath);
        ASSERT_TRUE(pParser) << AllMessages();
        // A refused block leaves nothing in the file. The count would also give away a name that
        // was written and then read as a block, as one with *SET 77 on its own line would be.
        EXPECT_EQ(szRefusal ? 2 : 3, pParser->GetTotalNumBlocks());
        auto* pFirst = ReadBack<WQFSetBlock>(pParser.get(), WQF_BLOCK_SET, 1);
        auto* pLast = ReadBack<WQFSetBlock>(pParser.get(), WQF_BLOCK_SET, 3);
        ASSERT_TRUE(pFirst && pLast);
        EXPECT_EQ(WQString(u"first"), pFirst->GetName());
        EXPECT_EQ(WQString(u"last"), pLast->GetName());
        EXPECT_EQ(1, pFirst->GetItemBlock(0)->aiValues[0]);
        EXPECT_EQ(3, pLast->GetItemBlock(0)->aiValues[0]);
        if (szRefusal) return;
        WQFBlock* pBlock = nullptr;
        // A NameField holds no block type, so the block is searched by its ID, which is unique in
        // this file.
        for (int i = 0; i < pParser->GetTotalNumBlocks(); ++i)
            if (pParser->GetBlock(i)->GetID() == 2) pBlock = pParser->GetBlock(i);
        ASSERT_NE(nullptr, pBlock);
        ASSERT_TRUE(pBlock->ReadBlock()) << AllMessages();
        EXPECT_EQ(sName, field.name(pBlock));
    }
};

WQString Repeated(char16_t c, int n)
{
    return WQString(std::u16string(static_cast<size_t>(n), c).c_str());
}

// Tries the names against the four fields. It covers characters that an ASCII line cannot carry
// and lengths beyond the ASCII line or the binary name field.
TEST_F(WQFLegacyNamesTest, NamesTheFormCannotHoldAreRefusedAndTheFileStillParses)
{
    const struct
    {
        Form form;
        const char* szCase;
        WQString sName;
        // Part of the expected message. The limit of 79 counts UTF-8 bytes and not characters: 40
        // times U+00E9 takes 80 bytes. A length of 65536 would become 0 if it were cut to 16 bits,
        // and would then look acceptable.
        const char* szRefusal;
    } cases[] = {
        {Form::Ascii, "LF", WQString(u"a\n*SET 77\n"), "holds a line break (U+000A)"},
        {Form::Ascii, "CR LF", WQString(u"a\r\nb"), "holds a line break (U+000D)"},
        {Form::Ascii, "U+0001", WQString(u"a\u0001b"), "holds the control character U+0001"},
        {Form::Ascii, "U+001F", WQString(u"\u001F"), "holds the control character U+001F"},
        {Form::Ascii, "quote", WQString(u"a\"b"), "holds a double quote"},
        {Form::Ascii, "65536 characters", Repeated(u'x', 65536), "bytes, more than the 8191 a line of an ASCII file holds."},
        {Form::Binary, "80 characters", Repeated(u'x', 80), "takes 80 bytes, more than the 79 a name field"},
        {Form::Compressed, "80 characters", Repeated(u'x', 80), "takes 80 bytes, more than the 79 a name field"},
        {Form::Binary, "40 two-byte characters", Repeated(u'\u00e9', 40), "takes 80 bytes, more than the 79"},
        {Form::Compressed, "65536 characters", Repeated(u'x', 65536), "takes 65536 bytes, more than the 79"},
    };
    for (const NameField& field : NameFields())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(field.szKeyword) + " " + field.szField + ", " + wqftest::FormName(c.form) + ": " +
                         c.szCase);
            WriteBetweenSets(c.form, field, c.sName, c.szRefusal);
        }
}

// A binary reader trims a name field (files written before may rely on it) and an ASCII writer
// leaves a blank name out: a name either would change is refused, in every locale, and the rest
// read back as written.
TEST_F(WQFLegacyNamesTest, NamesTheReaderWouldChangeAreRefusedInEveryLocale)
{
    // Names of nothing but white space have their own message, in ASCII files too. A single line
    // feed gets this text and not the one about line breaks, so this check has to come before the
    // others.
    const char* const kOnlyWhiteSpace = "is only white space, which the file reads as no name.";
    // For " a " this is the expected text although both ends are blank, so the start is tested
    // before the end.
    const char* const kStarts = "starts with white space (U+0020), which the name field of a binary file does not keep.";
    const struct
    {
        const char* szCase;
        WQString sName;
        // The refusal in a binary (and compressed) file and in an ASCII one; null: read back as written.
        const char* szBinary;
        // An ASCII name stands between quotes, so white space at its ends survives there and only
        // line breaks are refused. U+2028 counts as white space for the binary field but not as a
        // line break; U+00A0 counts as neither.
        const char* szAscii;
    } cases[] = {
        {"blanks", WQString(u"   "), kOnlyWhiteSpace, kOnlyWhiteSpace},
        {"a tab", WQString(u"\t"), kOnlyWhiteSpace, kOnlyWhiteSpace},
        {"a line feed", WQString(u"\n"), kOnlyWhiteSpace, kOnlyWhiteSpace},
        {"an ideographic space", WQString(u"\u3000"), kOnlyWhiteSpace, kOnlyWhiteSpace},
        {"a leading blank", WQString(u" a"), kStarts, nullptr},
        {"blanks around", WQString(u" a "), kStarts, nullptr},
        {"a trailing blank", WQString(u"a b "), "ends with white space (U+0020)", nullptr},
        {"a leading tab", WQString(u"\ta"), "starts with white space (U+0009)", nullptr},
        {"a trailing line feed", WQString(u"a\n"), "ends with white space (U+000A)", "holds a line break (U+000A)"},
        {"a trailing carriage return", WQString(u"a\r"), "ends with white space (U+000D)", "holds a line break (U+000D)"},
        {"a trailing line separator", WQString(u"a\u2028"), "ends with white space (U+2028)", nullptr},
        {"a leading ideographic space", WQString(u"\u3000a"), "starts with white space (U+3000)", nullptr},
        {"white space inside", WQString(u"a \t\u3000b"), nullptr, nullptr},
        {"a no-break space at the end", WQString(u"a\u00A0"), nullptr, nullptr},
    };
    // White space must be recognised in the same way in both locales, while a locale-dependent
    // function such as iswspace need not know U+3000 under "C".
    for (const char* szLocale : {"C.UTF-8", "C"})
    {
        // setlocale returns null when the locale is not installed, and the checks would then run
        // under the previous one.
        ASSERT_NE(nullptr, std::setlocale(LC_ALL, szLocale));
        for (Form form : wqftest::kAllForms)
            for (const NameField& field : NameFields())
                for (const auto& c : cases)
                {
                    SCOPED_TRACE(std::string(szLocale) + ", " + field.szKeyword + " " + field.szField + ", " +
                                 wqftest::FormName(form) + ": " + c.szCase);
                    WriteBetweenSets(form, field, c.sName, form == Form::Ascii ? c.szAscii : c.szBinary);
                }
    }
}

TEST_F(WQFLegacyNamesTest, NamesAtTheLimitsOfTheFormReadBackAsWritten)
{
    // "%NAME", a blank and two quotes around the name make a line of exactly 8191 bytes.
    const NameField& set = NameFields()[0];
    // 8183 characters plus 8 give the 8191 bytes allowed; the next call has one character more and
    // is refused with 8192.
    WriteBetweenSets(Form::Ascii, set, Repeated(u'x', 8191 - 8), nullptr);
    WriteBetweenSets(Form::Ascii, set, Repeated(u'x', 8191 - 7), "makes a line of 8192 bytes");
    // A tab, U+007F, U+0085 and single quotes are allowed in an ASCII name, unlike U+0001 and
    // U+001F, which have to be refused.
    WriteBetweenSets(Form::Ascii, set, WQString(u"tab\there \u007F \u0085 'quoted'"), nullptr);
    for (Form form : wqftest::kBinaryForms)
    {
        SCOPED_TRACE(wqftest::FormName(form));
        // Line breaks and quotes are bytes like any other in a binary name field.
        WriteBetweenSets(form, set, WQString(u"a\"b\nc"), nullptr);
        WriteBetweenSets(form, set, Repeated(u'x', 79), nullptr);
        // 39 characters of two bytes and one of a single byte make 79 bytes, the exact limit, from
        // only 40 characters.
        WriteBetweenSets(form, set, Repeated(u'\u00e9', 39) + WQString(u"x"), nullptr);
    }
}

// The writer writes names up to a line's length into an ASCII file; the description of a block
// read back holds them whole, as every other text it formats.
TEST_F(WQFLegacyNamesTest, BlocksOfNamesAsLongAsALineAreDescribedWhole)
{
    // 8000 characters still fit the 8191-byte line, with the 12 bytes that %STEPNAME, the blank
    // and the quotes add.
    const std::string sName(8000, 'n');
    const std::string sNamed = "%NAME \"" + sName + "\"\n";
    const std::string sStep = "%STEP 1\n%STEPNAME \"" + sName + "\"\n";
    const std::string sNodes = "*NODES 1\n0 0 0\n1 0 0\n0 1 0\n";
    const struct
    {
        const char* szName;
        std::string sBody;
        int iNames;  // how often the description holds the name
    } cases[] = {
        {"element block", sNodes + "*ELEMENTS 2\n%NODES #1\n" + sNamed + "%BEAMS\n1 2\n", 1},
        {"face set", sNodes + "*INDEXEDFACESET 2\n%NODES #1\n" + sNamed + "1 2 -3\n", 1},
        {"geometry", "*OSTRIXGEOMETRY 2\n" + sNamed + sStep + "%ELEMENTS\n1\n", 2},
        {"scalar result", "*OSTRIXSCALAR 2\n" + sNamed + sStep + "1\n", 2},
        {"transformation", "*OSTRIXTRANSFORMATION 2\n" + sNamed + "%RESULT_ID #7\n" + sStep + "3\n", 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        WriteText(Path("long.wqf"), "*WQF-1.00\n" + c.sBody);
        WQFParser parser(W(Path("long.wqf")));
        ASSERT_TRUE(parser.ParseFile(nullptr)) << AllMessages();
        // The block under test is the last one, after the node block where there is one. The ID
        // check makes sure of it.
        WQFBlock* pBlock = parser.GetBlock(parser.GetTotalNumBlocks() - 1);
        ASSERT_EQ(2, pBlock->GetID());
        ASSERT_TRUE(pBlock->ReadBlock()) << AllMessages();
        const std::string sDescription = pBlock->GetDescription().AsMultiByte();
        int iFound = 0;
        // A cut name gives no hit, and a run of 8001 letters would give two, since the search goes
        // on just one character further.
        for (size_t uiAt = sDescription.find(sName); uiAt != std::string::npos; uiAt = sDescription.find(sName, uiAt + 1))
            ++iFound;
        EXPECT_EQ(c.iNames, iFound) << sDescription.size();
    }
}

// The name mixes two-byte and three-byte characters with U+1F600, which is a surrogate pair in
// UTF-16. It takes 31 bytes in UTF-8, well below the 79 of a binary name field.
TEST_F(WQFLegacyNamesTest, NonAsciiNamesReadBackUnderTheCLocale)
{
    const WQString sName(u"Kraft \u00fcber Fl\u00e4che \u65e5\u672c \U0001F600");
    // Under "C" the library's multibyte conversions cannot be relied on for these characters, so
    // the name has to survive without help from the locale.
    ASSERT_NE(nullptr, std::setlocale(LC_ALL, "C"));
    for (Form form : wqftest::kAllForms)
        for (const NameField& field : NameFields())
        {
            SCOPED_TRACE(std::string(field.szKeyword) + " " + field.szField + ", " + wqftest::FormName(form));
            WriteBetweenSets(form, field, sName, nullptr);
        }
    // Other programs read the file's bytes: a pair is one four-byte sequence there.
    WriteBetweenSets(Form::Ascii, NameFields().front(), sName, nullptr);
    // The loop above left the ASCII file with the last field's block in it, so the set is written
    // again before the bytes are read from this path.
    const std::string sAsciiPath = Path(std::string("names_") + wqftest::FormName(Form::Ascii) + ".wqf");
    // Encoding the two halves of the pair separately would give six other bytes, and the search
    // would fail.
    EXPECT_NE(std::string::npos, ReadText(sAsciiPath).find("\xF0\x9F\x98\x80"));
    // The texts of internal string blocks too (an ASCII file ends them with a line break).
    for (Form form : wqftest::kAllForms)
    {
        SCOPED_TRACE(wqftest::FormName(form));
        const std::string sPath = WriteBlocks(form, [&sName](WQFParser* pParser) {
            auto* pText = new WQFInternalStringBlock(pParser, 5);
            pText->SetText(sName + WQString(u"\n"));
            ASSERT_TRUE(pParser->AddBlock(pText));
        });
        std::unique_ptr<WQFParser> pParser = ParsedFile(sPath);
        ASSERT_TRUE(pParser) << AllMessages();
        auto* pText = ReadBack<WQFInternalStringBlock>(pParser.get(), WQF_BLOCK_INTERNALSTRING, 5);
        ASSERT_NE(nullptr, pText);
        EXPECT_EQ(sName + WQString(u"\n"), pText->GetText());
    }
}

// A line that would not come back as text from an ASCII file has to be refused, and the message
// gives its number. Binary files hold the same texts unchanged.
TEST_F(WQFLegacyNamesTest, InternalTextsTheAsciiFormCannotHoldAreRefused)
{
    // The empty field name turns off the "The text of" check in WriteBetweenSets; the messages
    // here name a line instead.
    const NameField text = {"", "*INTERNALSTRING",
                            [](WQFParser* pParser, int iID, const WQString& sText) -> WQFBlock* {
                                auto* pBlock = new WQFInternalStringBlock(pParser, iID);
                                pBlock->SetText(sText);
                                return pBlock;
                            },
                            [](WQFBlock* p) { return static_cast<WQFInternalStringBlock*>(p)->GetText(); }};
    const struct
    {
        const char16_t* szText;
        const char* szRefusal;
    } cases[] = {
        {u"a\n*SET 77\n", "Line 2 of the text starts with '*', which an ASCII file reads as the next block."},
        {u"a\n\nb\n", "Line 2 of the text is blank"},
        {u"a\n  \t\n", "Line 2 of the text is blank"},
        {u"; c\n", "Line 1 of the text starts with ';'"},
        {u"a\u0001\n", "Line 1 of the text holds the control character U+0001"},
        {u"a\r\nb\n", "Line 1 of the text holds the control character U+000D"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szRefusal);
        WriteBetweenSets(Form::Ascii, text, WQString(c.szText), c.szRefusal);
        for (Form form : wqftest::kBinaryForms) WriteBetweenSets(form, text, WQString(c.szText), nullptr);
    }
    WriteBetweenSets(Form::Ascii, text, WQString(u"first line \n%second, line,\n"), nullptr);
}

//--------------------------------------------------------------------------------------------------
// Floats written as text

bool SameBits(float a, float b)
{
    // Compares the bytes because == treats -0.0f and 0.0f as equal, and the sign of zero has to
    // survive too.
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// The order matters to AsciiDataValuesReadBackBitForBit, which expects 1.5, 1e6 and 100000 next to
// each other in one direction. The list also holds both zeros, the extremes and values below
// FLT_MIN, 1.4e-45 being the smallest positive float.
const float kFloats[] = {1.0000001f, 123456.789f, 0.33333334f, 1e-7f, 0.1f, 1.5f, 1e6f, 100000.0f, -0.0f, 0.0f,
                         FLT_MIN, 1.4e-45f, FLT_MAX, -FLT_MAX, 3.14159274f, -2.71828175f, 16777215.0f, 7.0e-39f,
                         // Its shortest text, taken as a double and narrowed, gives the next float up.
                         -7.03853069e-26f};

// Puts the same floats into three kinds of field: times of result steps, reference values of
// states and times of geometry steps.
TEST_F(WQFLegacyNamesTest, StepTimesAndReferenceValuesReadBackBitForBit)
{
    const int n = static_cast<int>(sizeof(kFloats) / sizeof(kFloats[0]));
    for (Form form : wqftest::kAllForms)
    {
        SCOPED_TRACE(wqftest::FormName(form));
        const std::string sPath = WriteBlocks(form, [n](WQFParser* pParser) {
            auto* pSteps = new WQFOstrixScalarBlock(pParser, 2);
            auto* pStates = new WQFOstrixStateInfoBlock(pParser, 3);
            auto* pGeometry = new WQFOstrixGeometryBlock(pParser, 1);
            for (int i = 0; i < n; ++i)
            {
                pSteps->AddStep(NewStep(i + 1, WQString(u""), kFloats[i]));
                auto* pInfo = new WQFOstrixStateInfo;
                pInfo->iStateID = i + 1;
                pInfo->iStep = i + 1;
                pInfo->fReferenceValue = kFloats[i];
                pStates->AddStateInfo(pInfo);
                auto* pStep = new WQFOstrixGeometryStep;
                pStep->iStepNumber = i + 1;
                pStep->fStepTime = kFloats[i];
                pStep->aiElementBlockIDs.Append(4);
                pGeometry->AddStep(pStep);
            }
            // The list type is spelled out because three different pointer types in braces give no
            // common type to deduce.
            for (WQFBlock* pBlock : std::initializer_list<WQFBlock*>{pSteps, pStates, pGeometry})
                ASSERT_TRUE(pParser->AddBlock(pBlock));
        });
        if (form == Form::Ascii)
        {
            // Values whose six-digit form is exact keep it.
            const std::string sText = ReadText(sPath);
            // The line break at the end of a text is part of the check: "0.1" followed by more
            // digits would not match. FLT_MAX needs eight digits, 3.4028235, where six would give
            // 3.40282 and another float.
            for (const char* szLine : {"%STEPTIME 0.1\n", "%STEPTIME 1.5\n", "%STEPTIME 1e+06\n", "%STEPTIME 100000\n",
                                       "%STEPTIME -0\n", "%REF_VALUE 0.1\n", "%STEPTIME 1.0000001\n",
                                       "%STEPTIME 123456.79\n", "%REF_VALUE -3.4028235e+38\n"})
                EXPECT_NE(std::string::npos, sText.find(szLine)) << szLine;
        }
        std::unique_ptr<WQFParser> pParser = ParsedFile(sPath);
        ASSERT_TRUE(pParser) << AllMessages();
        auto* pSteps = ReadBack<WQFOstrixScalarBlock>(pParser.get(), WQF_BLOCK_OSTRIXSCALAR, 2);
        auto* pStates = ReadBack<WQFOstrixStateInfoBlock>(pParser.get(), WQF_BLOCK_OSTRIXSTATEINFO, 3);
        auto* pGeometry = ReadBack<WQFOstrixGeometryBlock>(pParser.get(), WQF_BLOCK_OSTRIXGEOMETRY, 1);
        ASSERT_TRUE(pSteps && pStates && pGeometry);
        ASSERT_EQ(n, pSteps->GetNumSteps());
        ASSERT_EQ(n, pStates->GetNumStateInfos());
        ASSERT_EQ(n, pGeometry->GetNumSteps());
        for (int i = 0; i < n; ++i)
        {
            SCOPED_TRACE(kFloats[i]);
            EXPECT_TRUE(SameBits(kFloats[i], pSteps->GetStep(i)->fStepTime)) << pSteps->GetStep(i)->fStepTime;
            EXPECT_TRUE(SameBits(kFloats[i], pStates->GetStateInfo(i)->fReferenceValue))
                << pStates->GetStateInfo(i)->fReferenceValue;
            EXPECT_TRUE(SameBits(kFloats[i], pGeometry->GetStep(i)->fStepTime)) << pGeometry->GetStep(i)->fStepTime;
        }
    }
}

// Writes nodes, results, directions, a plot series and a table in ASCII only, the form in which
// the numbers turn into text and back.
TEST_F(WQFLegacyNamesTest, AsciiDataValuesReadBackBitForBit)
{
    const int n = static_cast<int>(sizeof(kFloats) / sizeof(kFloats[0]));
    const std::string sPath = WriteBlocks(Form::Ascii, [n](WQFParser* pParser) {
        auto* pNodes = new WQFNodeBlock(pParser, 1);
        auto* pResults = new WQFResultBlock(pParser, 2);
        auto* pDirections = new WQFDirections(pParser, 3);
        auto* pSeries = new WQF2DPlotSeriesBlock(pParser, 4);
        auto* pTable = new WQF2DPlotDataBlock(pParser, 5);
        pSeries->SetNumSeries(1);
        pSeries->SetAxisValue(WQF_XAXIS_MIN, kFloats[0]);
        pTable->SetNumVariables(2);
        pNodes->AllocateNodes(n, true);
        pResults->SetMapping(WQF_RESULTS_PER_NODE);
        pResults->SetMapToBlockID(1);
        pResults->AllocateResults(n, false, false);
        pDirections->SetNumDirections(n);
        for (int i = 0; i < n; ++i)
        {
            // The indices wrap round, so the last vector (i = 18) takes items 18, 0 and 1, and a
            // value passes through x, y and z in turn.
            const WQVector v(kFloats[i], kFloats[(i + 1) % n], kFloats[(i + 2) % n]);
            pNodes->AddNode(v, i + 1);
            pResults->AddResult(kFloats[i], -1);
            pDirections->SetDirection(i, v);
            pSeries->AddPoint(0, kFloats[i], kFloats[(i + 1) % n]);
            // SetVariableValue takes no row, so the values go into the row just added; calling it
            // before AddRow would miss that row.
            pTable->AddRow();
            pTable->SetVariableValue(0, kFloats[i]);
            pTable->SetVariableValue(1, kFloats[(i + 1) % n]);
        }
        for (WQFBlock* pBlock : std::initializer_list<WQFBlock*>{pNodes, pResults, pDirections, pSeries, pTable})
            ASSERT_TRUE(pParser->AddBlock(pBlock));
    });
    // Directions keep "%f" where it is exact.
    EXPECT_NE(std::string::npos, ReadText(sPath).find("\n1.500000 1000000.000000 100000.000000\n"));
    std::unique_ptr<WQFParser> pParser = ParsedFile(sPath);
    ASSERT_TRUE(pParser) << AllMessages();
    auto* pNodes = ReadBack<WQFNodeBlock>(pParser.get(), WQF_BLOCK_NODES, 1);
    auto* pResults = ReadBack<WQFResultBlock>(pParser.get(), WQF_BLOCK_RESULTS, 2);
    auto* pDirections = ReadBack<WQFDirections>(pParser.get(), WQF_BLOCK_DIRECTIONS, 3);
    auto* pSeries = ReadBack<WQF2DPlotSeriesBlock>(pParser.get(), WQF_BLOCK_2DPLOTSERIES, 4);
    auto* pTable = ReadBack<WQF2DPlotDataBlock>(pParser.get(), WQF_BLOCK_2DPLOTDATA, 5);
    ASSERT_TRUE(pNodes && pResults && pDirections && pSeries && pTable);
    ASSERT_EQ(n, pSeries->GetNumPoints(0));
    ASSERT_EQ(n, pTable->GetVariableValues(0)->GetNumItems());
    EXPECT_TRUE(SameBits(kFloats[0], pSeries->GetAxisValue(WQF_XAXIS_MIN)));
    for (int i = 0; i < n; ++i)
    {
        SCOPED_TRACE(kFloats[i]);
        // Built by the same wrapping rule as the written vectors. The plot series and the table
        // reuse the first two entries, for x and y and for the two variables.
        const float afExpected[3] = {kFloats[i], kFloats[(i + 1) % n], kFloats[(i + 2) % n]};
        const WQVector& node = pNodes->GetNodes()[i];
        const WQVector& direction = pDirections->GetDirections()[i];
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_TRUE(SameBits(afExpected[k], static_cast<float>(node[k]))) << node[k];
            EXPECT_TRUE(SameBits(afExpected[k], static_cast<float>(direction[k]))) << direction[k];
        }
        EXPECT_TRUE(SameBits(kFloats[i], pResults->GetResults()[i])) << pResults->GetResults()[i];
        EXPECT_TRUE(SameBits(afExpected[0], (*pSeries->GetXValues(0))[i])) << (*pSeries->GetXValues(0))[i];
        EXPECT_TRUE(SameBits(afExpected[1], (*pSeries->GetYValues(0))[i])) << (*pSeries->GetYValues(0))[i];
        EXPECT_TRUE(SameBits(afExpected[0], (*pTable->GetVariableValues(0))[i])) << (*pTable->GetVariableValues(0))[i];
        EXPECT_TRUE(SameBits(afExpected[1], (*pTable->GetVariableValues(1))[i])) << (*pTable->GetVariableValues(1))[i];
    }
}

}  // namespace
