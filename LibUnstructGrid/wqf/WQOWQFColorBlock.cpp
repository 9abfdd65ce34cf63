// *COLORS, *MATERIALS and *DESCRIPTION blocks of the legacy result file.
#include "WQOWQFColorBlock.h"

#include <new>

#include "rvkAssert.h"

// Handles three blocks that exist as text: a table of colours, one material and a free
// description. ParseBlock stores the data position, checks the content up to the end of the block
// and marks the block parsed; ReadBlock seeks back to that position, and WriteBlockContent refuses
// a block that was not parsed. The colour parse merely counts lines, so its values need ReadBlock
// before they can be written. Material and description are complete after the parse, and their
// ReadBlock just moves the parser over the content again.
static_assert(sizeof(WQFloatColor) == 3 * sizeof(float), "colours are read as packed float triples");

namespace {

// Tested in the parse and again in the write, because SetParser can attach a block parsed from a
// text file to a parser of a binary one.
const char16_t* const kAsciiOnly = u"This block exists only in ASCII files.";

}  // namespace

//--------------------------------------------------------------------------------------------------
// Colours
//--------------------------------------------------------------------------------------------------

WQFColorBlock::WQFColorBlock(WQFParser* pParser, int iID)
    : WQFBlock(pParser, iID), m_bWithID(false), m_bByteColors(true), m_pColors(nullptr), m_piIDs(nullptr),
      m_iNumColors(0)
{
    // The type is a member of WQFBlock, so it is assigned here and cannot stand in the initialiser
    // list; GetKeyword derives the block's keyword from it.
    m_blockType = WQF_BLOCK_COLORS;
}

WQFColorBlock::~WQFColorBlock()
{
    ReleaseArrays();
}

// Nulling the pointers lets this run repeatedly: ReadBlock calls it before allocating and on its
// failure paths, and the destructor calls it again. The count stays, as it belongs to the parse.
void WQFColorBlock::ReleaseArrays()
{
    delete[] m_pColors;
    m_pColors = nullptr;
    delete[] m_piIDs;
    m_piIDs = nullptr;
}

// Clearing m_bRead makes the next ReadBlock load the values from the file again. The count and the
// directive flags of the parse are kept, so no new parse is needed for that.
void WQFColorBlock::FreeData()
{
    ReleaseArrays();
    m_bRead = false;
}

// Counts the value lines and takes over the directives without keeping a value. The position is
// stored before the first line is read, since ReadBlock has to come back to the start of the
// directives.
bool WQFColorBlock::ParseBlock()
{
    if (!StoreDataPosition()) return false;
    if (!m_pParser->IsAsciiFile()) return WQF_BLOCK_REPORT(WQString(kAsciiOnly));

    const bool bVerify = !m_pParser->GetSkipBlockVerification();
    WQString sLine;
    if (!m_pParser->ReadLine(&sLine)) return false;
    // Starts from zero so that a repeated parse does not add to the earlier count, which sizes the
    // arrays in ReadBlock.
    m_iNumColors = 0;
    while (!EndsBlock(sLine))
    {
        if (LineStartsWith(sLine, u'%'))
        {
            const WQString sWord = sLine.GetFirstWord();
            if (sWord == WQString(u"%NO_ID"))
                m_bWithID = false;
            else if (sWord == WQString(u"%WITH_ID"))
                m_bWithID = true;
            else if (sWord == WQString(u"%BYTE_COLORS"))
                m_bByteColors = true;
            else if (sWord == WQString(u"%FLOAT_COLORS"))
                m_bByteColors = false;
            else
                return WQF_BLOCK_REPORT(WQString(u"Unknown Identifier found in block."));
        }
        else
        {
            // The word count depends on the directive in force: "7 255 0 0" has the 4 words of
            // %WITH_ID, "255 0 0" the 3 of %NO_ID. With verification switched off the line is
            // still counted.
            if (bVerify)
            {
                const int iNumWords = sLine.GetNumWords();
                if (m_bWithID && iNumWords != 4)
                    return WQF_BLOCK_REPORT(
                        WQString(u"Error in normal values. \nEach line must contain 4 values when using %WITH_ID"));
                if (!m_bWithID && iNumWords != 3)
                    return WQF_BLOCK_REPORT(WQString(
                        u"Error in normal values. \nEach line must contain 3 values when using %NO_ID (default)"));
            }
            ++m_iNumColors;
        }
        if (!m_pParser->ReadLine(&sLine)) return false;
    }
    m_bParsed = true;
    return true;
}

// Loads the values counted by the parse. Each failure after the allocation frees both arrays and
// leaves m_bRead false, so no half-filled table remains.
bool WQFColorBlock::ReadBlock()
{
    if (m_bRead) return true;
    if (!SeekToDataPosition()) return false;
    ReleaseArrays();
    if (m_iNumColors > 0)
    {
        // The nothrow form returns null instead of throwing, so a lack of memory ends as a
        // reported refusal. Should just one of the two arrays be obtained, it is released as well.
        m_pColors = new (std::nothrow) WQFloatColor[m_iNumColors];
        if (m_bWithID) m_piIDs = new (std::nothrow) int[m_iNumColors];
        if (!m_pColors || (m_bWithID && !m_piIDs))
        {
            ReleaseArrays();
            return WQF_BLOCK_REPORT(WQString(u"Error allocating memory for normals"));
        }
    }
    // The seek led back to the directives, already evaluated in the parse; they must be passed
    // over before ReadData can take numbers.
    if (!SkipHeader())
    {
        ReleaseArrays();
        return WQF_BLOCK_REPORT(WQString(u"Error skipping directives"));
    }
    // Fills the colour array as a flat run of floats, three per colour, which is why the size of
    // WQFloatColor is asserted above. Without %WITH_ID m_piIDs is null, as there is no ID column
    // to store.
    if (!ReadData(reinterpret_cast<float*>(m_pColors), 3, m_iNumColors, m_piIDs))
    {
        ReleaseArrays();
        return WQF_BLOCK_REPORT(WQString(u"Error reading normals values"));
    }
    // Brings every component into 0 to 1, whichever directive the file used. As byte colours, 51
    // becomes 0.2, 300 becomes about 1.18 and is cut to 1, and -5 ends as 0.
    for (int i = 0; i < m_iNumColors; ++i)
    {
        float* pfRGB = &m_pColors[i].r;
        for (int c = 0; c < 3; ++c)
        {
            float f = m_bByteColors ? pfRGB[c] / 255.0f : pfRGB[c];
            // A value that is no number (NaN) ends up as 0, like any value below the range.
            if (f > 1.0f)
                f = 1.0f;
            else if (!(f >= 0.0f))
                f = 0.0f;
            pfRGB[c] = f;
        }
    }
    m_bRead = true;
    return true;
}

// Needs the arrays of ReadBlock: a block that was parsed but not read, was freed, or holds no
// colours has a null m_pColors and is refused before the header is written.
bool WQFColorBlock::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    if (!m_bParsed) return WQF_BLOCK_REPORT(WQString(u"Block not parsed"));
    if (!m_pColors) return WQF_BLOCK_REPORT(WQString(u"No normals in block"));
    if (!m_pParser->IsAsciiFile()) return WQF_BLOCK_REPORT(WQString(kAsciiOnly));

    bool bOK = WriteBlockHeader();
    // The result is not looked at because a failed write clears bOK, which then stops the lines
    // that follow.
    if (bOK && m_bWithID) WriteLineChecked(WQString(u"%WITH_ID"), &bOK);
    // The colours are held as 0 to 1, so they are written under the directive that reads them so.
    if (bOK) WriteLineChecked(WQString(u"%FLOAT_COLORS"), &bOK);
    for (int i = 0; i < m_iNumColors && bOK; ++i)
    {
        const WQFloatColor& c = m_pColors[i];
        if (m_bWithID)
            bOK = m_pParser->WriteLineFormatted("%d %g %g %g", m_piIDs[i], c.r, c.g, c.b);
        else
            bOK = m_pParser->WriteLineFormatted("%g %g %g", c.r, c.g, c.b);
    }
    return bOK;
}

//--------------------------------------------------------------------------------------------------
// Material
//--------------------------------------------------------------------------------------------------

WQFMaterialBlock::WQFMaterialBlock(WQFParser* pParser, int iID)
    : WQFBlock(pParser, iID), m_ambient(0.2f, 0.2f, 0.2f), m_diffuse(0.8f, 0.8f, 0.8f), m_specular(0.0f, 0.0f, 0.0f),
      m_emissive(0.0f, 0.0f, 0.0f), m_fShininess(0.0f), m_fAlpha(1.0f)
{
    m_blockType = WQF_BLOCK_MATERIALS;
}

// Directives may come in any order. One that is absent leaves its member as it was, which in a new
// block is the constructor's default; one that is repeated overwrites the earlier value.
bool WQFMaterialBlock::ParseBlock()
{
    if (!StoreDataPosition()) return false;
    if (!m_pParser->IsAsciiFile()) return WQF_BLOCK_REPORT(WQString(kAsciiOnly));

    struct ColorEntry
    {
        const char16_t* szKeyword;
        WQFloatColor* pColor;
    };
    // The tables point at the members themselves, so a matching line stores straight into the
    // block.
    const ColorEntry colors[] = {{u"%AMBIENT", &m_ambient},
                                 {u"%DIFFUSE", &m_diffuse},
                                 {u"%SPECULAR", &m_specular},
                                 {u"%EMISSIVE", &m_emissive}};
    struct ValueEntry
    {
        const char16_t* szKeyword;
        float* pfValue;
    };
    const ValueEntry values[] = {{u"%SHININESS", &m_fShininess}, {u"%ALPHA", &m_fAlpha}};

    WQString sLine;
    if (!m_pParser->ReadLine(&sLine)) return false;
    while (!EndsBlock(sLine))
    {
        const int iNumWords = sLine.GetNumWords();
        const WQString sWord = sLine.GetFirstWord();
        bool bKnown = false;
        for (const ColorEntry& e : colors)
        {
            if (sWord != WQString(e.szKeyword)) continue;
            // The count includes the directive: "%DIFFUSE 0.8 0.8 0.8" has 4 words.
            if (iNumWords != 4)
                return WQF_BLOCK_REPORT(WQString(u"Not 3 parameters to ") + sWord + WQString(u" section"));
            // GetNextWord continues after the word GetFirstWord took, so these three statements
            // must keep the order r, g, b.
            e.pColor->r = sLine.GetNextWord().AsFloat(0.0f);
            e.pColor->g = sLine.GetNextWord().AsFloat(0.0f);
            e.pColor->b = sLine.GetNextWord().AsFloat(0.0f);
            bKnown = true;
        }
        for (const ValueEntry& e : values)
        {
            if (sWord != WQString(e.szKeyword)) continue;
            if (iNumWords != 2)
                return WQF_BLOCK_REPORT(WQString(u"Not 3 parameters to ") + sWord + WQString(u" section"));
            *e.pfValue = sLine.GetNextWord().AsFloat(0.0f);
            bKnown = true;
        }
        if (!bKnown) return WQF_BLOCK_REPORT(WQString(u"Unknown Identifier found in block."));
        if (!m_pParser->ReadLine(&sLine)) return false;
    }
    m_bParsed = true;
    return true;
}

// There is nothing to load; the seek and the skip just take the parser past the directives.
bool WQFMaterialBlock::ReadBlock()
{
    if (m_bRead) return true;
    if (!SeekToDataPosition()) return false;
    SkipHeader();  // the values were taken in the parse
    m_bRead = true;
    return true;
}

bool WQFMaterialBlock::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    if (!m_bParsed) return WQF_BLOCK_REPORT(WQString(u"Block not parsed"));
    if (!m_pParser->IsAsciiFile()) return WQF_BLOCK_REPORT(WQString(kAsciiOnly));
    bool bOK = WriteBlockHeader();
    // These are format strings, so the leading percent sign is doubled to come out once. The two
    // lines after the loop go through WriteLine as plain text and carry a single one.
    const struct
    {
        const char* szFormat;
        const WQFloatColor& color;
    } colors[] = {{"%%AMBIENT %g %g %g", m_ambient},
                  {"%%DIFFUSE %g %g %g", m_diffuse},
                  {"%%SPECULAR %g %g %g", m_specular},
                  {"%%EMISSIVE %g %g %g", m_emissive}};
    for (const auto& e : colors)
        if (bOK) bOK = m_pParser->WriteLineFormatted(e.szFormat, e.color.r, e.color.g, e.color.b);
    if (bOK) bOK = m_pParser->WriteLine(WQString(u"%SHININESS ") + WQFFloatString(m_fShininess));
    if (bOK) bOK = m_pParser->WriteLine(WQString(u"%ALPHA ") + WQFFloatString(m_fAlpha));
    return bOK;
}

//--------------------------------------------------------------------------------------------------
// Description
//--------------------------------------------------------------------------------------------------

WQFDescriptionBlock::WQFDescriptionBlock(WQFParser* pParser, int iID) : WQFBlock(pParser, iID), m_sDescription(u"")
{
    m_blockType = WQF_BLOCK_DESCRIPTION;
}

// Collects the text between %BEGIN, which must be on the first line, and %END. The member is
// emptied first and filled after %END is found, so a block without its end leaves an empty
// description.
bool WQFDescriptionBlock::ParseBlock()
{
    if (!StoreDataPosition()) return false;
    if (!m_pParser->IsAsciiFile()) return WQF_BLOCK_REPORT(WQString(kAsciiOnly));

    WQString sLine;
    if (!m_pParser->ReadLine(&sLine)) return false;
    if (sLine.GetFirstWord() != WQString(u"%BEGIN"))
        return WQF_BLOCK_REPORT(WQString(u"%BEGIN not found in *DESCRIPTION block"));
    m_sDescription = WQString(u"");
    WQFText sDescription;
    if (!m_pParser->ReadLine(&sLine)) return false;
    for (;;)
    {
        // A blank line within the text still holds its line break, so an empty string means the
        // end of the input. Either case is an error here, so the line is not pushed back as
        // EndsBlock would do.
        if (sLine.IsEmpty() || LineStartsWith(sLine, u'*'))
            return WQF_BLOCK_REPORT(WQString(u"No end of description block found. Missing %END"));
        // The word is taken from a copy, so the scan does not touch the line that is added to the
        // text.
        WQString sWords = sLine;
        if (sWords.GetFirstWord() == WQString(u"%END")) break;
        // A line keeps the break it was read with; the last line of a file may lack one.
        sDescription += sLine;
        // Length() - 1 is a valid index because an empty line has already been refused above.
        if (sLine[sLine.Length() - 1] != u'\n') sDescription += WQString(u"\n");
        if (!m_pParser->ReadLine(&sLine)) return false;
    }
    m_sDescription = sDescription.Get();
    m_bParsed = true;
    return true;
}

// The text was kept by the parse, so this just reads on from the stored position, past %BEGIN and
// the text, until %END or the end of the block.
bool WQFDescriptionBlock::ReadBlock()
{
    if (m_bRead) return true;
    if (!SeekToDataPosition()) return false;
    WQString sLine;
    for (;;)
    {
        if (!m_pParser->ReadLine(&sLine)) return false;
        if (EndsBlock(sLine)) break;
        if (sLine.GetFirstWord() == WQString(u"%END")) break;
    }
    m_bRead = true;
    return true;
}

bool WQFDescriptionBlock::WriteBlockContent()
{
    RVK_ASSERT(m_pParser);
    if (!m_bParsed) return WQF_BLOCK_REPORT(WQString(u"Block not parsed"));
    if (!m_pParser->IsAsciiFile()) return WQF_BLOCK_REPORT(WQString(kAsciiOnly));
    // A text parsed from a file may hold a control character: written where the file's first
    // bytes are, it would make the file read as binary.
    for (int i = 0, iLine = 1; i < m_sDescription.Length(); ++i)
    {
        const char16_t c = m_sDescription[i];
        if (c == u'\n') ++iLine;
        else if (c < 0x20 && c != u'\t' && c != u'\r')
            return WQF_BLOCK_REPORT(WQString::Format("Line %d of the description holds the control character U+%04X, "
                                                     "which an ASCII file cannot hold.",
                                                     iLine, static_cast<unsigned>(c)));
    }
    bool bOK = WriteBlockHeader();
    if (bOK) WriteLineChecked(WQString(u"%BEGIN"), &bOK);
    // The text holds its own line breaks; the last one is the one the line write adds.
    WQString sText = m_sDescription;
    // "a\nb\n" is cut to "a\nb" and gets its last break back from the line write; without the cut,
    // each parse and write would add a blank line.
    if (!sText.IsEmpty() && sText[sText.Length() - 1] == u'\n') sText = sText.Left(sText.Length() - 1);
    // Tests the member and not the cut text: a description of one blank line is "\n", whose cut
    // text is empty but which must still be written as a line.
    if (bOK && !m_sDescription.IsEmpty()) WriteLineChecked(sText, &bOK);
    if (bOK) WriteLineChecked(WQString(u"%END"), &bOK);
    return bOK;
}

// Gives the number of text lines. The last character is left out of the search, so a final break
// opens no further line: "a\nb\n" and "a\nb" both give 2, and "\n" gives 1.
int WQFDescriptionBlock::GetNumItems()
{
    const int iLength = m_sDescription.Length();
    if (iLength == 0) return 0;
    int iNumBreaks = 0;
    for (int i = 0; i < iLength - 1; ++i)
        if (m_sDescription[i] == u'\n') ++iNumBreaks;
    return iNumBreaks + 1;
}
