/*
 * Implements a UTF-16 string that owns its buffer, with comparison, search, editing and conversion
 * to and from the locale's multibyte text. A null string has no buffer and stays distinct from an
 * empty one, whose buffer starts with the terminator. Operations that lengthen the text mostly
 * build it apart and hand it to Set, which reallocates to fit. The cached length turns to -1 once
 * the buffer may have been changed from outside or by a single write; Length then counts up to the
 * terminator until UpdateLength stores the count again.
 */
#include "WQOString.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <utility>

#include "rvkString.h"
#include "rvkSystem.h"
#include "rvkUtf16.h"

namespace {

// Lets AsWideChar return a terminated text for a null string without allocating.
const char16_t s_szEmpty[1] = {0};

int StrLen16(const char16_t* sz)
{
    int n = 0;
    while (sz[n]) ++n;
    return n;
}

// Case mapping and classes per 16-bit unit, as the locale's wide classification gives them.
char16_t ToUpper16(char16_t c)
{
    // A result that does not fit 16 bits is dropped in favour of the original unit. One unit maps
    // to one unit, so a case change never alters the length, and the halves of a surrogate pair
    // are mapped separately.
    const wint_t m = std::towupper(static_cast<wint_t>(c));
    return m <= 0xFFFF ? static_cast<char16_t>(m) : c;
}

char16_t ToLower16(char16_t c)
{
    const wint_t m = std::towlower(static_cast<wint_t>(c));
    return m <= 0xFFFF ? static_cast<char16_t>(m) : c;
}

bool IsSpace16(char16_t c)
{
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

bool IsCntrl16(char16_t c)
{
    return std::iswcntrl(static_cast<wint_t>(c)) != 0;
}

// Four fixed characters, whatever the locale. The trim methods use the wider IsSpace16, so a lone
// vertical tab is not blank here although trimming removes it.
bool IsBlankChar(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// UTF-16 to the platform's wide characters for the locale's multibyte conversion. A valid
// surrogate pair becomes its code point; a lone surrogate stays as it is (and the locale's
// conversion then refuses it).
std::wstring ToPlatformWide(const char16_t* sz, int n)
{
    std::wstring w;
    w.reserve(static_cast<size_t>(n));
    const size_t count = static_cast<size_t>(n);
    for (size_t i = 0, taken = 0; i < count; i += taken)
    {
        w.push_back(static_cast<wchar_t>(rvk::utf16::decodeAt(sz, i, count, &taken)));
    }
    return w;
}

// The locale's multibyte-to-wide conversion into UTF-16 units; false for an invalid sequence.
bool NarrowToUtf16(const char* sz, std::u16string& out)
{
    std::mbstate_t state{};
    const char* src = sz;
    // With a null target the call only counts, leaving out the terminator; the second call fills a
    // string of just that size. State and source pointer are set anew so that it starts from the
    // beginning.
    const size_t count = std::mbsrtowcs(nullptr, &src, 0, &state);
    if (count == static_cast<size_t>(-1)) return false;

    std::wstring w(count, L'\0');
    state = std::mbstate_t{};
    src = sz;
    std::mbsrtowcs(&w[0], &src, count, &state);

    out.clear();
    out.reserve(count);
    for (wchar_t wc : w)
    {
        const unsigned long cp = static_cast<unsigned long>(wc);
        if (cp <= 0x10FFFF)
            rvk::utf16::append(out, static_cast<std::uint32_t>(cp));
        else
            out.push_back(static_cast<char16_t>(cp));
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Building blocks

void WQString::Init()
{
    // Overwrites the pointers without freeing them, so it suits only a fresh object or one whose
    // buffers have been handed over; on an owning string it would leak both.
    m_pdata = nullptr;
    m_iStringLength = 0;
    m_iBufferLength = 0;
    m_iSearchPos = 0;
    m_pszMultiByte = nullptr;
}

// Replaces the text by a copy in a buffer of its own. A negative count measures the terminated
// text; otherwise at most iCount units are read, which need no terminator. Null text makes the
// string null. The old buffer must be valid or null on entry, so constructors call Init first.
void WQString::Set(const char16_t* szText, int iCount)
{
    if (!szText)
    {
        delete[] m_pdata;
        m_pdata = nullptr;
        m_iBufferLength = 0;
        m_iStringLength = 0;
        return;
    }

    const int iNewCount = iCount < 0 ? StrLen16(szText) : iCount;
    char16_t* pOld = m_pdata;
    char16_t* pNew = new char16_t[static_cast<size_t>(iNewCount) + 1];
    int i = 0;
    // Copying ends at a terminator before the count is reached, and the rest is zeroed. "abc" with
    // a count of 5 gives a buffer of 6 units and a length of 3.
    for (; i < iNewCount && szText[i]; ++i) pNew[i] = szText[i];
    for (; i <= iNewCount; ++i) pNew[i] = 0;

    // The old buffer goes only now: the text may have come from it.
    m_pdata = pNew;
    RVK_ASSERT(m_pdata);
    m_iBufferLength = iNewCount + 1;
    delete[] pOld;
    UpdateLength();
}

// Stops at the end of the buffer if no terminator turns up; the assertion then fails, as a
// terminated text is shorter than its buffer.
void WQString::UpdateLength()
{
    if (!m_pdata)
    {
        m_iStringLength = 0;
        return;
    }
    int n = 0;
    while (n < m_iBufferLength && m_pdata[n]) ++n;
    m_iStringLength = n;
    RVK_ASSERT(m_iStringLength == 0 || m_iStringLength < m_iBufferLength);
}

// ---------------------------------------------------------------------------------------------
// Construction, assignment, destruction

WQString::WQString()
{
    Init();
}

WQString::WQString(const char16_t* szText)
{
    Init();
    Set(szText, -1);
}

WQString::WQString(const char* szText)
{
    Init();
    if (!szText) return;

    std::u16string text;
    // An invalid sequence leaves the string null, just as a null argument does.
    if (!NarrowToUtf16(szText, text)) return;

    const int iCount = static_cast<int>(text.size());
    m_pdata = new char16_t[static_cast<size_t>(iCount) + 1];
    m_iStringLength = iCount;
    m_iBufferLength = iCount + 1;
    if (iCount > 0) std::memcpy(m_pdata, text.data(), static_cast<size_t>(iCount) * sizeof(char16_t));
    m_pdata[iCount] = 0;
}

WQString::WQString(const WQString& sOther)
{
    Init();
    // Copies up to the terminator into a buffer of exact size: spare room and the multibyte buffer
    // stay with the source, and a null source gives a null copy.
    Set(sOther.m_pdata, -1);
}

WQString::WQString(WQString&& sOther) noexcept
{
    // Must come first, because the move assignment deletes whatever pointers it finds in this
    // object.
    Init();
    *this = std::move(sOther);
}

WQString::WQString(char16_t cChr)
{
    Init();
    const char16_t szText[2] = {cChr, 0};
    // A zero character gives an empty string with a buffer, not a null one.
    Set(szText, cChr ? 1 : 0);
}

WQString::WQString(int iValue)
{
    Init();
    char16_t szBuffer[64];
    rvk::System::swprintf(szBuffer, 64, u"%d", iValue);
    Set(szBuffer, -1);
}

WQString::WQString(float fValue)
{
    Init();
    char16_t szBuffer[64];
    rvk::System::swprintf(szBuffer, 64, u"%g", static_cast<double>(fValue));
    Set(szBuffer, -1);
}

WQString::WQString(double dValue)
{
    Init();
    char16_t szBuffer[64];
    rvk::System::swprintf(szBuffer, 64, u"%g", dValue);
    Set(szBuffer, -1);
}

WQString::WQString(const rvk::String& sText)
{
    Init();
    *this = sText.c_str();
}

WQString::~WQString()
{
    delete[] m_pdata;
    delete[] m_pszMultiByte;
}

WQString& WQString::operator=(const WQString& sOther)
{
    // Assigning a string to itself works because Set copies the text before it frees the old
    // buffer.
    Set(sOther.m_pdata, -1);
    m_iSearchPos = 0;
    return *this;
}

WQString& WQString::operator=(WQString&& sOther) noexcept
{
    // Without this test a move onto itself would free the buffer and then keep the dangling
    // pointer.
    if (this == &sOther) return *this;
    delete[] m_pdata;
    delete[] m_pszMultiByte;
    m_pdata = sOther.m_pdata;
    m_iStringLength = sOther.m_iStringLength;
    m_iBufferLength = sOther.m_iBufferLength;
    m_pszMultiByte = sOther.m_pszMultiByte;
    m_iSearchPos = 0;
    // Both buffers now belong to this object; the source becomes null so that its destructor does
    // not free them again.
    sOther.Init();
    return *this;
}

WQString& WQString::operator=(const char16_t* szText)
{
    Set(szText, -1);
    m_iSearchPos = 0;
    return *this;
}

WQString& WQString::operator+=(const WQString& sOther)
{
    // With a known length the text is appended in place if it fits, terminator included: 3 + 4
    // units fit a buffer of 8, but not one of 7. A null string has buffer length 0 and so takes
    // the slow way below, except that appending an empty text leaves it null.
    if (m_iStringLength >= 0)
    {
        const int iOtherLength = sOther.Length();
        if (iOtherLength == 0) return *this;
        if (m_iStringLength + iOtherLength < m_iBufferLength)
        {
            // The source range never overlaps the target, even for s += s.
            std::memcpy(m_pdata + m_iStringLength, sOther.m_pdata, static_cast<size_t>(iOtherLength) * sizeof(char16_t));
            m_iStringLength += iOtherLength;
            m_pdata[m_iStringLength] = 0;
            return *this;
        }
    }
    const WQString sSum = *this + sOther;
    Set(sSum.m_pdata, -1);
    return *this;
}

WQString& WQString::operator+=(const char16_t* szText)
{
    const WQString sSum = *this + szText;
    Set(sSum.m_pdata, -1);
    return *this;
}

WQString WQString::operator+(const WQString& sOther) const
{
    // A null operand yields a copy of the other one, so the sum is null only when both are.
    if (!sOther.m_pdata) return WQString(*this);
    if (!m_pdata) return WQString(sOther);

    const int iLength = Length();
    const int iOtherLength = sOther.Length();
    char16_t* tmpstr = new char16_t[static_cast<size_t>(iLength) + iOtherLength + 1];
    RVK_ASSERT(tmpstr);
    std::memcpy(tmpstr, m_pdata, static_cast<size_t>(iLength) * sizeof(char16_t));
    std::memcpy(tmpstr + iLength, sOther.m_pdata, static_cast<size_t>(iOtherLength) * sizeof(char16_t));
    tmpstr[iLength + iOtherLength] = 0;

    WQString sResult;
    sResult.m_pdata = tmpstr;
    sResult.m_iBufferLength = iLength + iOtherLength + 1;
    sResult.m_iStringLength = iLength + iOtherLength;
    return sResult;
}

WQString WQString::operator+(const char16_t* szText) const
{
    return *this + WQString(szText);
}

WQString operator+(const char16_t* szText, const WQString& sString)
{
    return WQString(szText) + sString;
}

// ---------------------------------------------------------------------------------------------
// Length and state

int WQString::Length() const
{
    // When the length is unknown, each call counts again, since a const method does not store the
    // result; SyncLength does. That is why the loops in this class read the length once
    // beforehand.
    if (!m_pdata) return 0;
    if (m_iStringLength >= 0) return m_iStringLength;
    int n = 0;
    while (n < m_iBufferLength && m_pdata[n]) ++n;
    return n;
}

int WQString::SyncLength()
{
    if (m_iStringLength < 0) UpdateLength();
    return Length();
}

bool WQString::IsEmpty() const
{
    return !m_pdata || Length() == 0;
}

bool WQString::IsBlank() const
{
    if (IsEmpty()) return true;
    const int n = Length();
    for (int i = 0; i < n; ++i)
    {
        if (!IsBlankChar(m_pdata[i])) return false;
    }
    return true;
}

// Also asserts the rules that tie the members together: a buffer goes with a positive buffer
// length, no buffer with zero. A length of -1 is legal in both cases, as GetBuffer sets it even on
// a null string.
bool WQString::IsNull() const
{
    if (m_pdata)
    {
        RVK_ASSERT(m_iBufferLength > 0);
        RVK_ASSERT(m_iStringLength >= -1);
        return false;
    }
    RVK_ASSERT(m_iBufferLength == 0);
    RVK_ASSERT(m_iStringLength == 0 || m_iStringLength == -1);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Character access

void WQString::SetAt(int iPos, char16_t cChr)
{
    RVK_ASSERT(iPos >= 0);
    RVK_ASSERT(iPos < m_iBufferLength);
    // The position is checked against the real length, so this has to happen before the length is
    // marked unknown. In "abc" position 3 accepts only the terminator, since another character
    // there would leave the text unterminated.
    SyncLength();
    RVK_ASSERT(iPos < Length() || (cChr == '\0' && iPos == Length()));
    // Writing a zero inside the text shortens it, so the length is counted anew on the next use.
    m_iStringLength = -1;
    m_pdata[iPos] = cChr;
}

// The caller may write through the pointer, so the length counts as unknown from here on. It must
// leave a terminator within the buffer and finish writing before a call that stores the length
// again; reallocation invalidates the pointer.
char16_t* WQString::GetBuffer()
{
    m_iStringLength = -1;
    return m_pdata;
}

const char16_t* WQString::AsWideChar() const
{
    return m_pdata ? m_pdata : s_szEmpty;
}

// ---------------------------------------------------------------------------------------------
// Comparison

namespace {

// Ordinal comparison of two terminated texts over at most iCount units (-1: no limit).
int CompareOrdinal(const char16_t* a, const char16_t* b, int iCount)
{
    // Compares plain unit values, without locale or surrogate rules. The terminator takes part, so
    // a shorter text ranks below a longer one that begins with it, and a count of 0 gives
    // equality.
    for (int i = 0; iCount < 0 || i < iCount; ++i)
    {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0) return 0;
    }
    return 0;
}

}  // namespace

// Null equals only null here, so a null and an empty string differ, although operator< and
// operator> treat the two as equal in rank.
bool WQString::operator==(const WQString& sOther) const
{
    if (m_pdata && sOther.m_pdata) return CompareOrdinal(m_pdata, sOther.m_pdata, -1) == 0;
    return !m_pdata && !sOther.m_pdata;
}

bool WQString::operator==(const char16_t* szText) const
{
    if (m_pdata && szText) return CompareOrdinal(m_pdata, szText, -1) == 0;
    return !m_pdata && !szText;
}

bool WQString::operator!=(const WQString& sOther) const
{
    return !(*this == sOther);
}

bool WQString::operator!=(const char16_t* szText) const
{
    return !(*this == szText);
}

bool WQString::operator<(const WQString& sOther) const
{
    const bool bThisEmpty = IsEmpty();
    const bool bOtherEmpty = sOther.IsEmpty();
    if (bThisEmpty && bOtherEmpty) return false;
    if (bThisEmpty) return true;
    if (bOtherEmpty) return false;
    return CompareOrdinal(m_pdata, sOther.m_pdata, -1) < 0;
}

bool WQString::operator>(const WQString& sOther) const
{
    const bool bThisEmpty = IsEmpty();
    const bool bOtherEmpty = sOther.IsEmpty();
    if (bThisEmpty && bOtherEmpty) return false;
    if (bThisEmpty) return false;
    if (bOtherEmpty) return true;
    return CompareOrdinal(m_pdata, sOther.m_pdata, -1) > 0;
}

// Unlike operator<, this ranks null below empty: a null string against an empty one gives -1.
int WQString::Compare(const WQString& sOther, int iCharCount) const
{
    RVK_ASSERT(iCharCount >= -1);
    if (m_pdata && sOther.m_pdata) return CompareOrdinal(m_pdata, sOther.m_pdata, iCharCount);
    if (!m_pdata && !sOther.m_pdata) return 0;
    return m_pdata ? 1 : -1;
}

// Units are compared after mapping to upper case, which also affects the order: "_" (0x5F) ranks
// above "a", mapped to 0x41, whereas Compare puts it below 0x61.
int WQString::CompareNoCase(const WQString& sOther, int iCharCount) const
{
    RVK_ASSERT(iCharCount >= -1);
    if (m_pdata && sOther.m_pdata)
    {
        for (int i = 0; iCharCount < 0 || i < iCharCount; ++i)
        {
            const char16_t a = ToUpper16(m_pdata[i]);
            const char16_t b = ToUpper16(sOther.m_pdata[i]);
            if (a == 0 || b == 0)
            {
                if (a == 0 && b == 0) return 0;
                return a ? 1 : -1;
            }
            if (a != b) return a < b ? -1 : 1;
        }
        return 0;
    }
    if (!m_pdata && !sOther.m_pdata) return 0;
    return m_pdata ? 1 : -1;
}

// A text shorter than sOther fails at its terminator. An empty sOther compares zero units and
// matches any non-null string, while a null one matches only a null string.
bool WQString::StartsWith(const WQString& sOther) const
{
    return Compare(sOther, sOther.Length()) == 0;
}

bool WQString::StartsWithNoCase(const WQString& sOther) const
{
    return CompareNoCase(sOther, sOther.Length()) == 0;
}

// Find rejects an empty search text, so no string contains the empty string, even though
// StartsWith accepts it.
bool WQString::Contains(const WQString& sOther) const
{
    return Find(sOther, 0, true, true) >= 0;
}

bool WQString::ContainsNoCase(const WQString& sOther) const
{
    return Find(sOther, 0, true, false) >= 0;
}

// ---------------------------------------------------------------------------------------------
// Searching

int WQString::Find(const WQString& sSub, int iStartPos, bool bForward, bool bCaseSensitive) const
{
    const int n = Length();
    const int m = sSub.Length();
    // -1 stands for the last place where sSub still fits: in "abcabc" a search for "bc" begins at
    // 6 - 2 = 4. It is meant for backward searches; a forward one tests just that place.
    const int iStart = iStartPos == -1 ? n - m : iStartPos;
    // Also ensures that sSub fits at iStart, so the backward loop, which only moves left, cannot
    // read past the text.
    if (iStart < 0 || iStart >= n || n == 0 || m < 1 || iStart + m > n) return -1;

    const char16_t* pSub = sSub.m_pdata;
    auto matchesAt = [&](int i) {
        for (int k = 0; k < m; ++k)
        {
            const char16_t a = m_pdata[i + k];
            const char16_t b = pSub[k];
            if (a == b) continue;
            if (bCaseSensitive || ToUpper16(a) != ToUpper16(b)) return false;
        }
        return true;
    };

    if (bForward)
    {
        for (int i = iStart; i <= n - m; ++i)
        {
            if (matchesAt(i)) return i;
        }
    }
    else
    {
        for (int i = iStart; i >= 0; --i)
        {
            if (matchesAt(i)) return i;
        }
    }
    return -1;
}

// -1 starts at the last character; a backward search runs down to position 0. The result is a
// position in the whole text, not relative to the start.
int WQString::FindChar(char16_t cChr, int iStartPos, bool bForward, bool bCaseSensitive) const
{
    const int n = Length();
    const int iStart = iStartPos == -1 ? n - 1 : iStartPos;
    if (iStart < 0 || iStart >= n) return -1;

    const char16_t cFind = bCaseSensitive ? cChr : ToLower16(cChr);
    auto matches = [&](char16_t c) { return (bCaseSensitive ? c : ToLower16(c)) == cFind; };
    if (bForward)
    {
        for (int i = iStart; i < n; ++i)
        {
            if (matches(m_pdata[i])) return i;
        }
    }
    else
    {
        for (int i = iStart; i >= 0; --i)
        {
            if (matches(m_pdata[i])) return i;
        }
    }
    return -1;
}

// Counts from the start position to one end of the text, start included. In "a,b,c" from position
// 1, the comma occurs twice forward and once backward. The comparison is case-sensitive.
int WQString::CountChar(char16_t cChr, int iStartPos, bool bForward) const
{
    const int n = Length();
    const int iStart = iStartPos == -1 ? n - 1 : iStartPos;
    if (iStart < 0 || iStart >= n) return 0;

    int iCount = 0;
    if (bForward)
    {
        for (int i = iStart; i < n; ++i) iCount += m_pdata[i] == cChr ? 1 : 0;
    }
    else
    {
        for (int i = iStart; i >= 0; --i) iCount += m_pdata[i] == cChr ? 1 : 0;
    }
    return iCount;
}

// ---------------------------------------------------------------------------------------------
// Editing

void WQString::MakeLower()
{
    const int n = Length();
    for (int i = 0; i < n; ++i) m_pdata[i] = ToLower16(m_pdata[i]);
}

void WQString::MakeUpper()
{
    const int n = Length();
    for (int i = 0; i < n; ++i) m_pdata[i] = ToUpper16(m_pdata[i]);
}

WQString WQString::AsLower() const
{
    WQString sCopy(*this);
    sCopy.MakeLower();
    return sCopy;
}

WQString WQString::AsUpper() const
{
    WQString sCopy(*this);
    sCopy.MakeUpper();
    return sCopy;
}

void WQString::Capitalize()
{
    const int n = Length();
    for (int i = 0; i < n; ++i) m_pdata[i] = i == 0 ? ToUpper16(m_pdata[i]) : ToLower16(m_pdata[i]);
}

void WQString::CapitalizeWords()
{
    const int n = Length();
    // Starting with a space makes the first character count as the start of a word. Only a space
    // opens a new word, so "new york-city" becomes "New York-city".
    char16_t cPrev = u' ';
    for (int i = 0; i < n; ++i)
    {
        const char16_t c = m_pdata[i];
        m_pdata[i] = cPrev == u' ' ? ToUpper16(c) : ToLower16(c);
        cPrev = c;
    }
}

void WQString::Trim(bool bAlsoControlChars)
{
    TrimLeft(bAlsoControlChars);
    TrimRight(bAlsoControlChars);
}

void WQString::TrimLeft(bool bAlsoControlChars)
{
    if (!m_pdata) return;
    const int n = Length();
    int iFirst = 0;
    while (iFirst < n && (IsSpace16(m_pdata[iFirst]) || (bAlsoControlChars && IsCntrl16(m_pdata[iFirst])))) ++iFirst;
    // Source and target overlap, hence memmove. The + 1 takes the terminator along: in "  ab"
    // three units move, and in a text of spaces just the terminator does, which leaves it empty.
    if (iFirst > 0) std::memmove(m_pdata, m_pdata + iFirst, static_cast<size_t>(n - iFirst + 1) * sizeof(char16_t));
    UpdateLength();
}

void WQString::TrimRight(bool bAlsoControlChars)
{
    if (!m_pdata) return;
    int iLast = Length() - 1;
    while (iLast >= 0 && (IsSpace16(m_pdata[iLast]) || (bAlsoControlChars && IsCntrl16(m_pdata[iLast])))) --iLast;
    // iLast + 1 is at most the length, which SetAt accepts for a zero; for an empty text it is
    // position 0. SetAt leaves the length unknown, so it is counted again afterwards.
    SetAt(iLast + 1, 0);
    UpdateLength();
}

WQString WQString::AsTrimmed() const
{
    WQString sCopy(*this);
    sCopy.Trim(false);
    return sCopy;
}

void WQString::Simplify()
{
    Trim(false);
    // Tabs turn into spaces first so that mixed runs collapse together: "a \t b" ends as "a b".
    // Line breaks inside the text are kept.
    Replace(u"\t", u" ");
    if (IsEmpty()) return;

    const int n = Length();
    std::u16string sResult;
    sResult.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        if (m_pdata[i] == u' ' && !sResult.empty() && sResult.back() == u' ') continue;
        sResult.push_back(m_pdata[i]);
    }
    if (static_cast<int>(sResult.size()) != n) Set(sResult.c_str(), -1);
}

// Moves the kept characters down in place and returns how many were removed: "a-b-" becomes "ab"
// with a result of 2. The character must not be zero, since zero ends the scan.
int WQString::RemoveChar(char16_t cChr)
{
    RVK_ASSERT(cChr != '\0');
    if (!m_pdata) return 0;

    int iSrc = 0;
    int iDst = 0;
    for (;;)
    {
        RVK_ASSERT(iSrc < m_iBufferLength);
        const char16_t c = m_pdata[iSrc];
        if (c == 0) break;
        if (c != cChr)
        {
            if (iDst != iSrc) m_pdata[iDst] = c;
            ++iDst;
        }
        ++iSrc;
    }
    if (iDst == iSrc) return 0;

    RVK_ASSERT(iDst < iSrc);
    m_pdata[iDst] = 0;
    // The source is the string's own buffer, which works because Set frees it only after copying.
    // The new buffer has no spare room.
    Set(m_pdata, iDst);
    return iSrc - iDst;
}

// Builds the result apart and sets it at the end, so sFind and sReplace may refer to this very
// string. An iMaxCount of 0 replaces every match.
int WQString::Replace(const WQString& sFind, const WQString& sReplace, int iMaxCount, bool bCaseSensitive)
{
    int iPos = Find(sFind, 0, true, bCaseSensitive);
    if (iPos == -1) return 0;

    const int iFindLength = sFind.Length();
    WQString sResult(u"");
    int iStart = 0;
    int iCount = 0;
    while (iPos >= 0)
    {
        if (iMaxCount == 0 || iCount < iMaxCount)
        {
            ++iCount;
            // A match at position 0 has nothing before it, and the last position of -1 would make
            // SubString return the text up to its end.
            if (iPos > 0) sResult += SubString(iStart, iPos - 1);
            sResult += sReplace;
            // The search resumes after the match in the original text, so inserted text is not
            // searched again and replacing "a" by "aa" comes to an end.
            iStart = iPos + iFindLength;
            iPos = Find(sFind, iStart, true, bCaseSensitive);
        }
        else
        {
            break;
        }
    }
    sResult += SubString(iStart, Length() - 1);
    Set(sResult.m_pdata, -1);
    return iCount;
}

// Works in place, one character for one. A limit of 0 or less replaces all matches; without case
// sensitivity both sides are compared in lower case, but cReplace is written as given.
int WQString::ReplaceChar(char16_t cFind, char16_t cReplace, int iMaxCount, bool bCaseSensitive)
{
    if (IsEmpty()) return 0;
    const int n = Length();
    const char16_t cMatch = bCaseSensitive ? cFind : ToLower16(cFind);
    int iCount = 0;
    for (int i = 0; i < n; ++i)
    {
        const char16_t c = bCaseSensitive ? m_pdata[i] : ToLower16(m_pdata[i]);
        if (c != cMatch) continue;
        m_pdata[i] = cReplace;
        ++iCount;
        if (iMaxCount > 0 && iCount >= iMaxCount) break;
    }
    return iCount;
}

// Padding "7" to length 3 with '0' at the front adds 3 - 1 = 2 characters and gives "007". A text
// that is too long is cut only with bTruncate; otherwise it stays as it is and the call still
// returns true.
bool WQString::Pad(int iLength, char16_t cPadChar, bool bPadAtEnd, bool bTruncate)
{
    RVK_ASSERT(iLength >= 0);
    const int iCurrLength = SyncLength();
    if (iCurrLength == iLength) return true;
    if (iCurrLength > iLength)
    {
        if (bTruncate) Truncate(iLength);
        return true;
    }

    RVK_ASSERT(iCurrLength < iLength);
    const int iNumPadChars = iLength - iCurrLength;
    RVK_ASSERT(iNumPadChars > 0);

    WQString sPadString;
    // The new buffer is zeroed, so filling all but its last unit leaves the terminator in place.
    if (!sPadString.SetBufferLength(iNumPadChars + 1)) return false;
    char16_t* pBuffer = sPadString.GetBuffer();
    for (int i = 0; i < iNumPadChars; ++i) pBuffer[i] = cPadChar;
    RVK_ASSERT(sPadString.Length() + iCurrLength == iLength);

    const WQString sResult = bPadAtEnd ? *this + sPadString : sPadString + *this;
    Set(sResult.m_pdata, -1);
    return true;
}

// A quote already present at either end is not doubled: "ab with an opening quote only gets the
// closing one. Null and empty strings become a pair of quotes.
bool WQString::AddQuotes(char16_t cQuote)
{
    const char16_t szQuote[2] = {cQuote, 0};
    if (IsEmpty())
    {
        const char16_t szTwo[3] = {cQuote, cQuote, 0};
        Set(szTwo, 2);
        return true;
    }

    const int n = Length();
    WQString sResult(m_pdata[0] == cQuote ? u"" : szQuote);
    sResult += *this;
    if (m_pdata[n - 1] != cQuote) sResult += szQuote;
    Set(sResult.m_pdata, -1);
    return true;
}

// Works on a trimmed copy, so when there is no opening quote the string itself stays as it was,
// surrounding spaces included. An opening quote is removed even if the closing one is missing;
// with bRequireClosing the call then returns false although the text has changed.
bool WQString::RemoveQuotes(char16_t cQuote, bool bRequireClosing)
{
    if (!m_pdata) return false;
    WQString sCopy(*this);
    sCopy.Trim(true);
    if (sCopy.IsBlank()) return false;
    if (sCopy.m_pdata[0] != cQuote) return false;

    const int iLength = sCopy.Length();
    bool bClosing = false;
    if (iLength > 1)
    {
        RVK_ASSERT(iLength > 1);
        if (sCopy.m_pdata[iLength - 1] == cQuote)
        {
            sCopy.Truncate(iLength - 1);
            bClosing = true;
        }
        Set(sCopy.m_pdata + 1, -1);
    }
    else
    {
        RVK_ASSERT(iLength > 0);
        Set(s_szEmpty, 0);
    }
    return bRequireClosing ? bClosing : true;
}

// Both ends are inclusive and -1 as iLast means the last character: positions 1 to 3 of "abcdef"
// are "bcd". A range that reaches outside the text gives an empty string, never a null one.
WQString WQString::SubString(int iFirst, int iLast) const
{
    const int n = Length();
    const int iEnd = iLast == -1 ? n - 1 : iLast;
    WQString sResult(u"");
    if (iFirst >= 0 && iFirst < n && iFirst <= iEnd && iEnd < n) sResult.Set(m_pdata + iFirst, iEnd - iFirst + 1);
    return sResult;
}

// Clips where SubString refuses: Mid(1, 9) of "abcdef" is "bcdef". A negative count takes
// everything from iFirst on.
WQString WQString::Mid(int iFirst, int iCount) const
{
    const int n = Length();
    WQString sResult(u"");
    if (iFirst >= 0 && iFirst < n)
    {
        const int iAvailable = n - iFirst;
        const int iTake = (iCount < 0 || iCount > iAvailable) ? iAvailable : iCount;
        sResult.Set(m_pdata + iFirst, iTake);
    }
    return sResult;
}

WQString WQString::Left(int iCount) const
{
    return Mid(0, iCount);
}

WQString WQString::Right(int iCount) const
{
    const int n = Length();
    // A count above the length starts at 0 and so returns the whole text.
    return Mid(n - iCount > 0 ? n - iCount : 0, iCount);
}

// ---------------------------------------------------------------------------------------------
// Truncation and buffer management

void WQString::Truncate(int iNewLength)
{
    // Writes a terminator and keeps the buffer, so iNewLength must not exceed the current length
    // and the string must not be null.
    SetAt(iNewLength, 0);
}

bool WQString::TruncateAtChar(char16_t cChr, int iStartPos, bool bForward)
{
    const int iPos = FindChar(cChr, iStartPos, bForward, true);
    if (iPos < 0) return false;
    Truncate(iPos);
    return true;
}

bool WQString::TruncateAtChar(char cChr, int iStartPos, bool bForward)
{
    std::mbstate_t state{};
    wchar_t wc = 0;
    const size_t r = std::mbrtowc(&wc, &cChr, 1, &state);
    // A byte that is invalid or only begins a multibyte character in the current locale cannot be
    // searched for, and the text stays unchanged.
    if (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) return false;
    if (static_cast<unsigned long>(wc) > 0xFFFF) return false;
    return TruncateAtChar(static_cast<char16_t>(wc), iStartPos, bForward);
}

bool WQString::TruncateAtString(const WQString& sSub, int iStartPos, bool bForward)
{
    const int iPos = Find(sSub, iStartPos, bForward, true);
    if (iPos < 0) return false;
    Truncate(iPos);
    return true;
}

// iLength counts the terminator too, so shrinking "abcdef" to 4 leaves "abc". A null string
// becomes an empty one with the given room.
bool WQString::SetBufferLength(int iLength)
{
    RVK_ASSERT(iLength > 0);
    if (iLength == m_iBufferLength) return true;

    const bool bWasNull = m_pdata == nullptr;
    const int iTextLength = Length();
    char16_t* pNew = new char16_t[static_cast<size_t>(iLength)];
    const int iKeep = iTextLength < iLength ? iTextLength : iLength;
    if (iKeep > 0) std::memcpy(pNew, m_pdata, static_cast<size_t>(iKeep) * sizeof(char16_t));
    for (int i = iKeep; i < iLength; ++i) pNew[i] = 0;
    pNew[iLength - 1] = 0;

    delete[] m_pdata;
    m_pdata = pNew;
    m_iBufferLength = iLength;
    // Otherwise the whole text was kept and the cached length still holds, even if it is -1.
    if (bWasNull || iTextLength >= iLength) UpdateLength();
    return true;
}

void WQString::FreeExtra()
{
    Set(m_pdata, -1);
}

// For use after writing through GetBuffer: returns the position of the first terminator, or forces
// one into the last unit, which drops the character there. A null string gives -1.
int WQString::EnsureTerminated()
{
    if (!m_pdata || m_iBufferLength < 1) return -1;
    for (int i = 0; i < m_iBufferLength; ++i)
    {
        if (m_pdata[i] == 0) return i;
    }
    m_pdata[m_iBufferLength - 1] = 0;
    return m_iBufferLength - 1;
}

// ---------------------------------------------------------------------------------------------
// Conversions

const char* WQString::AsMultiByte()
{
    // The result belongs to the string: it lasts until the next conversion of a non-null text, a
    // move assignment or destruction, and it does not follow later edits. Null comes back for a
    // null string and for text the locale cannot express.
    if (!m_pdata) return nullptr;

    const std::wstring w = ToPlatformWide(m_pdata, Length());
    std::mbstate_t state{};
    const wchar_t* src = w.c_str();
    const size_t count = std::wcsrtombs(nullptr, &src, 0, &state);

    delete[] m_pszMultiByte;
    m_pszMultiByte = nullptr;
    if (count == static_cast<size_t>(-1)) return nullptr;

    m_pszMultiByte = new char[count + 1];
    state = std::mbstate_t{};
    src = w.c_str();
    std::wcsrtombs(m_pszMultiByte, &src, count, &state);
    // The conversion was limited to count bytes, which leaves no room for its own terminator.
    m_pszMultiByte[count] = 0;
    return m_pszMultiByte;
}

// Writes a terminator at pszString[iMaxLength], so the caller's buffer needs iMaxLength + 1 bytes.
// Longer text is cut after the last character that fits whole; zeroing the buffer first terminates
// shorter text.
bool WQString::ToMultiByte(char* pszString, int iMaxLength) const
{
    RVK_ASSERT(pszString);
    // A negative size would write before the caller's buffer.
    RVK_ASSERT(iMaxLength >= 0);
    if (m_pdata)
    {
        std::memset(pszString, 0, static_cast<size_t>(iMaxLength));
        const std::wstring w = ToPlatformWide(m_pdata, Length());
        std::mbstate_t state{};
        const wchar_t* src = w.c_str();
        std::wcsrtombs(pszString, &src, static_cast<size_t>(iMaxLength), &state);
    }
    else if (iMaxLength > 0)
    {
        pszString[0] = 0;
    }
    pszString[iMaxLength] = 0;
    return true;
}

rvk::String WQString::ToRvkString() const
{
    // AsWideChar gives a null string an empty text, so the difference between null and empty is
    // lost in this conversion.
    return rvk::String(AsWideChar());
}

WQString::operator rvk::String() const
{
    return rvk::String(AsWideChar());
}
