// Word tokenizer, number conversions and printf-style formatting of WQString.
#include "WQOString.h"

#include <cfloat>
#include <cwchar>
#include <cwctype>
#include <string>

#include "rvkNumericLocale.h"
#include "rvkSystem.h"

namespace {

// Skipped in front of a word. Commas and line ends are left out, so GetNextWord can return a word
// that starts with either.
bool IsSpaceOrTab(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Ends a word. Line ends are not separators, so "a\nb" stays one word and a line end stays
// attached to the word before it.
bool IsWordSeparator(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u',';
}

bool IsBlankChar(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool IsLineEnd(char16_t c)
{
    return c == u'\n' || c == u'\r';
}

bool IsDigit16(char16_t c)
{
    return std::iswdigit(static_cast<wint_t>(c)) != 0;
}

// The platform's wide scan and text-to-double work on its own wide characters; one unit each
// is enough, since only digits, signs, points and white space matter to them.
std::wstring ToScanText(const char16_t* sz, int n)
{
    std::wstring w(static_cast<size_t>(n), L'\0');
    for (int i = 0; i < n; ++i) w[static_cast<size_t>(i)] = static_cast<wchar_t>(sz[i]);
    return w;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tokenizer

WQString WQString::GetFirstWord()
{
    // m_iSearchPos is the one cursor for all the GetFirstWord and GetNextWord overloads, so a text
    // may be started with one separator and continued with another. Each GetFirstWord restarts it.
    m_iSearchPos = 0;
    return GetNextWord();
}

// Skips spaces and tabs, then takes characters up to the next space, tab or comma. The cursor ends
// up just behind that one separator: in "a, b" the first call leaves it at 2, and the second skips
// the space and returns "b". When nothing is left the word is empty, which is what the loops in
// GetWord and the number counters stop on.
WQString WQString::GetNextWord()
{
    const int n = SyncLength();
    while (m_iSearchPos < n && IsSpaceOrTab(m_pdata[m_iSearchPos])) ++m_iSearchPos;

    // The first character of a word is never a separator, so a comma may start a word.
    int iEnd = m_iSearchPos + 1;
    while (iEnd < n && !IsWordSeparator(m_pdata[iEnd])) ++iEnd;

    WQString sWord(u"");
    if (m_iSearchPos < n)
    {
        sWord.Set(m_pdata + m_iSearchPos, iEnd - m_iSearchPos);
        // May become n + 1 when the word reaches the end of the text, so the cursor has to be
        // compared with < or >= and never tested for equality with the length.
        m_iSearchPos = iEnd + 1;
    }

    int iLength = sWord.Length();
    if (iLength > 0 && IsLineEnd(sWord.m_pdata[iLength - 1]))
    {
        sWord.Truncate(--iLength);
        // iLength has already dropped by one here: "12\r\n" shrinks from 4 to 3 to 2 characters,
        // while a bare "\r\n" keeps its "\r" because only one character remains.
        if (iLength >= 2 && IsLineEnd(sWord.m_pdata[iLength - 1])) sWord.Truncate(iLength - 1);
    }
    return sWord;
}

WQString WQString::GetFirstWord(char16_t cSeparator, bool* pbFound)
{
    m_iSearchPos = 0;
    return GetNextWord(cSeparator, pbFound);
}

// Returns the text up to the next separator without trimming, so adjacent separators give an empty
// token. *pbFound tells whether a separator ended the token, not whether there was a token: "a;b"
// gives "a" with true, then "b" with false, then a null string with false. A separator at the very
// end adds no empty token, since the cursor then equals the length.
WQString WQString::GetNextWord(char16_t cSeparator, bool* pbFound)
{
    if (pbFound) *pbFound = true;
    const int n = SyncLength();
    if (m_iSearchPos >= n)
    {
        if (pbFound) *pbFound = false;
        return WQString();
    }

    int iTokenPos = FindChar(cSeparator, m_iSearchPos, true, true);
    if (iTokenPos == -1)
    {
        iTokenPos = n;
        if (pbFound) *pbFound = false;
    }
    RVK_ASSERT(iTokenPos >= m_iSearchPos);

    // Starts from u"" so that an empty token stays distinct from the null string that marks the
    // end of the text.
    WQString sStr(u"");
    sStr.Set(m_pdata + m_iSearchPos, iTokenPos - m_iSearchPos);
    RVK_ASSERT(!sStr.IsNull());
    m_iSearchPos = iTokenPos + 1;
    return sStr;
}

WQString WQString::GetFirstWord(const WQString& sSeparator, bool* pbFound)
{
    m_iSearchPos = 0;
    return GetNextWord(sSeparator, pbFound);
}

// Works like the single-character overload, but steps over the whole separator. The separator must
// not be empty, because its length is what carries the cursor past the match.
WQString WQString::GetNextWord(const WQString& sSeparator, bool* pbFound)
{
    const int iNumCharsInSeparator = sSeparator.Length();
    RVK_ASSERT(iNumCharsInSeparator > 0);
    if (pbFound) *pbFound = true;
    const int n = SyncLength();
    if (m_iSearchPos >= n)
    {
        if (pbFound) *pbFound = false;
        return WQString();
    }

    int iTokenPos = Find(sSeparator, m_iSearchPos, true, true);
    if (iTokenPos == -1)
    {
        iTokenPos = n;
        if (pbFound) *pbFound = false;
    }
    RVK_ASSERT(iTokenPos >= m_iSearchPos);

    WQString sStr(u"");
    sStr.Set(m_pdata + m_iSearchPos, iTokenPos - m_iSearchPos);
    RVK_ASSERT(!sStr.IsNull());
    m_iSearchPos = iTokenPos + iNumCharsInSeparator;
    return sStr;
}

WQString WQString::GetFirstWord(char16_t cSeparator, char16_t cStartEscape, char16_t cEndEscape, bool* pbFound)
{
    m_iSearchPos = 0;
    return GetNextWord(cSeparator, cStartEscape, cEndEscape, pbFound);
}

// Separators between the start and end escape characters do not split. The escape characters stay
// in the token: with ';' and double quotes, "a;b";c in which a;b is quoted splits at index 5, and
// the first token still has its quotes. An escape that is never closed takes the rest of the text
// as one token.
WQString WQString::GetNextWord(char16_t cSeparator, char16_t cStartEscape, char16_t cEndEscape, bool* pbFound)
{
    RVK_ASSERT(cSeparator != cStartEscape);
    RVK_ASSERT(cSeparator != cEndEscape);
    if (pbFound) *pbFound = true;
    const int n = SyncLength();
    if (m_iSearchPos >= n)
    {
        if (pbFound) *pbFound = false;
        return WQString();
    }

    int iTokenPos = -1;
    bool bEscaped = false;
    for (int i = m_iSearchPos; i < n; ++i)
    {
        const char16_t c = m_pdata[i];
        // The two tests must exclude each other: the start and end characters may be the same, and
        // two independent tests would open and close the escape on a single quote.
        if (!bEscaped && c == cStartEscape)
            bEscaped = true;
        else if (bEscaped && c == cEndEscape)
            bEscaped = false;
        if (!bEscaped && c == cSeparator)
        {
            RVK_ASSERT(iTokenPos == -1);
            iTokenPos = i;
            break;
        }
    }
    if (iTokenPos == -1)
    {
        iTokenPos = n;
        if (pbFound) *pbFound = false;
    }
    RVK_ASSERT(iTokenPos >= m_iSearchPos);

    WQString sStr(u"");
    sStr.Set(m_pdata + m_iSearchPos, iTokenPos - m_iSearchPos);
    RVK_ASSERT(!sStr.IsNull());
    m_iSearchPos = iTokenPos + 1;
    return sStr;
}

// Reads from the cursor without moving it: after GetFirstWord on "name 1 2" the cursor is 5 and
// this returns "1 2". Past the end it returns the u"" it started with.
WQString WQString::GetRemainder() const
{
    WQString sResult(u"");
    const int n = Length();
    if (m_iSearchPos < n) sResult.Set(m_pdata + m_iSearchPos, n - m_iSearchPos);
    return sResult;
}

// The index counts from 0. The walk restarts the cursor and leaves it behind the returned word, so
// GetRemainder afterwards gives what follows that word. An index past the last word gives an empty
// string.
WQString WQString::GetWord(int iWordIndex)
{
    WQString sWord = GetFirstWord();
    for (int i = 0; i < iWordIndex && !sWord.IsEmpty(); ++i) sWord = GetNextWord();
    return sWord;
}

int WQString::GetNumWords() const
{
    if (!m_pdata) return 0;
    const int n = Length();
    int iCount = 0;
    char16_t cPrev = u' ';
    for (int i = 0; i < n; ++i)
    {
        const char16_t c = m_pdata[i];
        // A word is counted at its first character, recognised by the separator before it; cPrev
        // starts as a space so that a word at index 0 counts too. "a,b c" gives 3, "a\nb" gives 1.
        if (!IsBlankChar(c) && IsWordSeparator(cPrev)) ++iCount;
        cPrev = c;
    }
    return iCount;
}

// Counts fields rather than the tokens GetNextWord would return: a run of separators counts once,
// so "a;;b" gives 2 although the tokenizer also returns the empty token between them. An empty
// text gives 1.
int WQString::GetNumWords(char16_t cSeparator, char16_t cStartEscape, char16_t cEndEscape) const
{
    RVK_ASSERT(cSeparator != cStartEscape);
    RVK_ASSERT(cSeparator != cEndEscape);

    int iCount = 1;
    char16_t cPrev = 0;
    int iLastSeparator = -1;
    int iLastContent = -1;
    bool bEscaped = false;
    const int n = Length();
    for (int i = 0; i < n; ++i)
    {
        const char16_t c = m_pdata[i];
        if (!bEscaped && c == cStartEscape)
            bEscaped = true;
        else if (bEscaped && c == cEndEscape)
            bEscaped = false;

        if (bEscaped)
        {
            // Escaped characters count as content, even separators and control characters. cPrev
            // is left alone here; the closing escape character updates it.
            iLastContent = i;
            continue;
        }
        if (c == cSeparator)
        {
            if (cPrev != cSeparator) ++iCount;
            iLastSeparator = i;
        }
        else if (!std::iswcntrl(static_cast<wint_t>(c)))
        {
            iLastContent = i;
        }
        cPrev = c;
    }
    // A separator with no content behind it opens no field. "a;b;" reaches a count of 3 and
    // returns 2, and so does "a;b;\n", because control characters are not content.
    return iLastSeparator > iLastContent ? iCount - 1 : iCount;
}

int WQString::GetNumLines() const
{
    const int n = Length();
    if (n == 0) return 0;
    int iLines = 1;
    for (int i = 0; i < n; ++i) iLines += m_pdata[i] == u'\n' ? 1 : 0;
    // A final newline ends the last line instead of starting another: "a\nb" and "a\nb\n" both
    // give 2. Only '\n' is counted, so "\r\n" is one line end.
    if (m_pdata[n - 1] == u'\n') --iLines;
    return iLines;
}

// Walks with the shared cursor, so a word walk in progress on this string is lost. The decimal
// point alone separates this count from GetNumFloatWords: "1e5" is counted here, "1.0" there.
int WQString::GetNumIntWords()
{
    int iCount = 0;
    for (WQString sWord = GetFirstWord(); !sWord.IsEmpty(); sWord = GetNextWord())
    {
        // A word left of a line end ("\r") is blank, which IsNumber lets through; it holds no number.
        if (!sWord.IsBlank() && sWord.IsNumber(false) && sWord.FindChar(u'.') < 0) ++iCount;
    }
    return iCount;
}

int WQString::GetNumFloatWords()
{
    int iCount = 0;
    for (WQString sWord = GetFirstWord(); !sWord.IsEmpty(); sWord = GetNextWord())
    {
        if (!sWord.IsBlank() && sWord.IsNumber(false) && sWord.FindChar(u'.') >= 0) ++iCount;
    }
    return iCount;
}

// ---------------------------------------------------------------------------------------------
// Text to number

int WQString::AsInt(int iDefault) const
{
    if (IsEmpty()) return iDefault;
    const std::wstring w = ToScanText(m_pdata, Length());
    int iValue = 0;
    // The scan stops behind the leading number, so "12abc" gives 12 and "3.7" gives 3. Text
    // without a number at its start gives the default.
    return std::swscanf(w.c_str(), L" %d ", &iValue) == 1 ? iValue : iDefault;
}

std::int64_t WQString::AsInt64(std::int64_t iDefault) const
{
    if (IsEmpty()) return iDefault;
    const std::wstring w = ToScanText(m_pdata, Length());
    long long iValue = 0;
    return std::swscanf(w.c_str(), L" %lld ", &iValue) == 1 ? static_cast<std::int64_t>(iValue) : iDefault;
}

// Stricter than AsInt: anything but white space behind the number gives the default, so "1.5 " is
// 1.5 but "1.5x" is dDefault.
double WQString::AsDouble(double dDefault) const
{
    if (IsEmpty()) return dDefault;
    const std::wstring w = ToScanText(m_pdata, Length());
    wchar_t* pEnd = nullptr;
    // The locale is passed explicitly, so the decimal point does not depend on the locale the
    // process has set.
    const double dValue = wcstod_l(w.c_str(), &pEnd, rvk::cLocale());
    for (const wchar_t* p = pEnd; *p; ++p)
    {
        if (!std::iswspace(static_cast<wint_t>(*p))) return dDefault;
    }
    return dValue;
}

float WQString::AsFloat(float fDefault) const
{
    if (IsEmpty()) return fDefault;
    const std::wstring w = ToScanText(m_pdata, Length());
    wchar_t* pEnd = nullptr;
    const double dValue = wcstod_l(w.c_str(), &pEnd, rvk::cLocale());
    for (const wchar_t* p = pEnd; *p; ++p)
    {
        if (!std::iswspace(static_cast<wint_t>(*p))) return fDefault;
    }
    return static_cast<float>(dValue);
}

// Only the first character decides: "no" is false, "10" is true, and "2" or a text with a leading
// space gives the default.
bool WQString::AsBool(bool bDefault) const
{
    if (IsBlank()) return bDefault;
    switch (m_pdata[0])
    {
    case u'0': case u'F': case u'N': case u'f': case u'n':
        return false;
    case u'1': case u'T': case u'Y': case u't': case u'y':
        return true;
    default:
        return bDefault;
    }
}

// Character classes only, not a parse. A text of blanks only passes; callers that need a value
// present check IsBlank too.
bool WQString::IsNumber(bool bAllowD) const
{
    if (IsEmpty()) return false;
    const int n = Length();
    int iFirstNonBlank = -1;
    int iLastNonBlank = -1;
    int iBlank = -1;
    for (int i = 0; i < n; ++i)
    {
        const char16_t c = m_pdata[i];
        if (IsBlankChar(c))
        {
            // Remembers the first blank behind the number. A non-blank character after it means
            // two pieces: " 12 " passes, while "1 2" has its blank at 1 and its last non-blank at
            // 2 and fails.
            if (iFirstNonBlank >= 0 && iBlank < 0) iBlank = i;
            continue;
        }
        iLastNonBlank = i;
        if (iFirstNonBlank < 0) iFirstNonBlank = i;
        const bool bAllowed = IsDigit16(c) || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-' ||
                              (bAllowD && (c == u'd' || c == u'D'));
        if (!bAllowed) return false;
    }
    // A text of blanks only passes: no blank follows a non-blank character.
    return iBlank < 0 || iLastNonBlank < iBlank;
}

// Finds the first digit and includes a sign directly before it: "ab-12" gives 2. Without a digit
// the result is -1.
int WQString::FindNumberStart() const
{
    const int n = Length();
    for (int i = 0; i < n; ++i)
    {
        if (!IsDigit16(m_pdata[i])) continue;
        if (i > 0 && (m_pdata[i - 1] == u'-' || m_pdata[i - 1] == u'+')) return i - 1;
        return i;
    }
    return -1;
}

// Cuts out the first number at or after iStartPos and lets AsFloat convert it; FLT_MAX means that
// none was found or converted. In "T=-1.5e-3K" the range runs from 2 to 8, both included, and
// gives -0.0015.
float WQString::ExtractFloat(int iStartPos) const
{
    const int n = Length();
    int iStart = -1;
    int iEnd = -1;
    for (int i = iStartPos < 0 ? 0 : iStartPos; i < n; ++i)
    {
        const char16_t c = m_pdata[i];
        if (iStart < 0)
        {
            // The look back for a sign may reach one character before iStartPos.
            if (IsDigit16(c)) iStart = (i > 0 && (m_pdata[i - 1] == u'-' || m_pdata[i - 1] == u'+')) ? i - 1 : i;
            continue;
        }
        if (IsDigit16(c) || c == u'.' || c == u'e' || c == u'E') continue;
        // A sign continues the number only directly behind an exponent letter, so "1-2" ends after
        // the 1.
        if ((c == u'-' || c == u'+') && (m_pdata[i - 1] == u'e' || m_pdata[i - 1] == u'E')) continue;
        iEnd = i - 1;
        break;
    }
    // iEnd is still -1 when no character ended the number, which then runs to the end of the text.
    if (iStart >= 0 && iEnd < 0) iEnd = n - 1;
    if (iStart >= 0 && iEnd >= iStart) return SubString(iStart, iEnd).AsFloat(FLT_MAX);
    return FLT_MAX;
}

// ---------------------------------------------------------------------------------------------
// Number to text

WQString WQString::FromInt(int iValue)
{
    char16_t szBuffer[64];
    rvk::System::swprintf(szBuffer, 64, u"%d", iValue);
    return WQString(szBuffer);
}

WQString WQString::FromUInt(unsigned int uValue)
{
    char16_t szBuffer[64];
    rvk::System::swprintf(szBuffer, 64, u"%u", uValue);
    return WQString(szBuffer);
}

WQString WQString::FromFloat(float fValue)
{
    char16_t szBuffer[64];
    // "%g" keeps six significant digits, so 1234567 becomes "1.23457e+06" and reading the text
    // back need not restore the value. FromDouble has the same limit.
    rvk::System::swprintf(szBuffer, 64, u"%g", static_cast<double>(fValue));
    return WQString(szBuffer);
}

WQString WQString::FromDouble(double dValue)
{
    char16_t szBuffer[64];
    rvk::System::swprintf(szBuffer, 64, u"%g", dValue);
    return WQString(szBuffer);
}

// ---------------------------------------------------------------------------------------------
// Formatting

WQString WQString::Format(const char* szFormat, ...)
{
    // A narrow format must not contain "%ls", and the char16_t overload must not contain "%s". The
    // check comes before va_start, so a failure here leaves no argument list open.
    RVK_ASSERT(WQString(szFormat).Find("%ls") == -1);
    va_list args;
    va_start(args, szFormat);
    WQString sResult;
    try
    {
        sResult.AssignFormatV(szFormat, args);
    }
    catch (...)
    {
        // va_end has to run in the function that called va_start, also when AssignFormatV throws;
        // the exception is then passed on.
        va_end(args);
        throw;
    }
    va_end(args);
    return sResult;
}

WQString WQString::Format(const char16_t* szFormat, ...)
{
    RVK_ASSERT(WQString(szFormat).Find("%s") == -1);
    va_list args;
    va_start(args, szFormat);
    WQString sResult;
    try
    {
        sResult.AssignFormatV(szFormat, args);
    }
    catch (...)
    {
        va_end(args);
        throw;
    }
    va_end(args);
    return sResult;
}

// The caller keeps ownership of args and calls va_end. The list is used up by the formatting, so a
// second pass needs its own va_copy.
WQString WQString::FormatV(const char* szFormat, va_list args)
{
    WQString sResult;
    sResult.AssignFormatV(szFormat, args);
    return sResult;
}

WQString WQString::FormatV(const char16_t* szFormat, va_list args)
{
    WQString sResult;
    sResult.AssignFormatV(szFormat, args);
    return sResult;
}

void WQString::AssignFormatV(const char* szFormat, va_list args)
{
    // Nothing to format: the text becomes null rather than reading a missing format.
    if (!szFormat)
    {
        *this = static_cast<const char16_t*>(nullptr);
        return;
    }
    // The text is built in a local buffer and assigned only afterwards, so an argument may point
    // into this string's own characters.
    char szBuffer[WQ_MAX_FORMAT_LENGTH];
    int iNumWritten = rvk::System::vsprintf(szBuffer, WQ_MAX_FORMAT_LENGTH, szFormat, args);
    // Output cut off by the buffer counts as too long.
    if (iNumWritten < 0) iNumWritten = WQ_MAX_FORMAT_LENGTH;
    RVK_ASSERT(iNumWritten < (WQ_MAX_FORMAT_LENGTH - 10));
    *this = WQString(szBuffer);
}

void WQString::AssignFormatV(const char16_t* szFormat, va_list args)
{
    if (!szFormat)
    {
        Set(nullptr, -1);
        return;
    }
    char16_t szBuffer[WQ_MAX_FORMAT_LENGTH];
    int iNumWritten = rvk::System::vswprintf(szBuffer, WQ_MAX_FORMAT_LENGTH, szFormat, args);
    if (iNumWritten < 0) iNumWritten = WQ_MAX_FORMAT_LENGTH;
    // A negative result was raised to the full buffer length above, so it fails this check too.
    // Accepted output stays more than 10 units below the buffer size.
    RVK_ASSERT(iNumWritten < (WQ_MAX_FORMAT_LENGTH - 10));
    Set(szBuffer, -1);
}
