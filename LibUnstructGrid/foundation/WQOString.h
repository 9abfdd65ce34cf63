#pragma once

#include <cstdarg>
#include <cstdint>

#include "rvkAssert.h"

namespace rvk {
class String;
}

// Size of the buffer a printf-style format writes into; a result must stay below
// WQ_MAX_FORMAT_LENGTH - 10 characters.
constexpr int WQ_MAX_FORMAT_LENGTH = 4000;

// The grid library's text: 16-bit units (UTF-16, surrogates never paired by the string
// operations), a cached length, optional spare capacity and a narrow copy made on request.
// The null string (no buffer) and the empty string (a buffer holding only the terminator)
// are different states.
class WQString
{
public:
    WQString();
    WQString(const char16_t* szText);
    WQString(const char* szText);  // converted with the current locale's multibyte conversion
    WQString(const WQString& sOther);
    // Takes the other's buffer; the other is left the null string.
    WQString(WQString&& sOther) noexcept;
    WQString(char16_t cChr);
    WQString(int iValue);
    WQString(float fValue);
    WQString(double dValue);
    WQString(const rvk::String& sText);
    ~WQString();

    WQString& operator=(const WQString& sOther);
    WQString& operator=(WQString&& sOther) noexcept;
    WQString& operator=(const char16_t* szText);

    WQString& operator+=(const WQString& sOther);
    WQString& operator+=(const char16_t* szText);
    WQString operator+(const WQString& sOther) const;
    WQString operator+(const char16_t* szText) const;

    // Length and state
    int Length() const;
    int SyncLength();
    bool IsEmpty() const;
    bool IsBlank() const;
    bool IsNull() const;
    int GetBufferLength() const { return m_iBufferLength; }

    // Character access; the terminator at index Length() may be read.
    char16_t operator[](int iPos) const
    {
        RVK_ASSERT(iPos >= 0);
        RVK_ASSERT(iPos < m_iBufferLength);
        RVK_ASSERT(iPos <= Length());
        return m_pdata[iPos];
    }
    char16_t GetAt(int iPos) const
    {
        RVK_ASSERT(iPos >= 0);
        RVK_ASSERT(iPos < m_iBufferLength);
        RVK_ASSERT(iPos <= Length());
        return m_pdata[iPos];
    }
    void SetAt(int iPos, char16_t cChr);
    char16_t* GetBuffer();
    const char16_t* AsWideChar() const;

    // Comparison
    bool operator==(const WQString& sOther) const;
    bool operator==(const char16_t* szText) const;
    bool operator!=(const WQString& sOther) const;
    bool operator!=(const char16_t* szText) const;
    bool operator<(const WQString& sOther) const;
    bool operator>(const WQString& sOther) const;
    int Compare(const WQString& sOther, int iCharCount = -1) const;
    int CompareNoCase(const WQString& sOther, int iCharCount = -1) const;
    bool StartsWith(const WQString& sOther) const;
    bool StartsWithNoCase(const WQString& sOther) const;
    bool Contains(const WQString& sOther) const;
    bool ContainsNoCase(const WQString& sOther) const;

    // Searching; a start of -1 means from the end
    int Find(const WQString& sSub, int iStartPos = 0, bool bForward = true, bool bCaseSensitive = true) const;
    int FindChar(char16_t cChr, int iStartPos = 0, bool bForward = true, bool bCaseSensitive = true) const;
    int CountChar(char16_t cChr, int iStartPos = 0, bool bForward = true) const;

    // Editing
    void MakeLower();
    void MakeUpper();
    WQString AsLower() const;
    WQString AsUpper() const;
    void Capitalize();
    void CapitalizeWords();
    void Trim(bool bAlsoControlChars = false);
    void TrimLeft(bool bAlsoControlChars = false);
    void TrimRight(bool bAlsoControlChars = false);
    WQString AsTrimmed() const;
    void Simplify();
    int RemoveChar(char16_t cChr);
    int Replace(const WQString& sFind, const WQString& sReplace, int iMaxCount = 0, bool bCaseSensitive = true);
    int ReplaceChar(char16_t cFind, char16_t cReplace, int iMaxCount = 0, bool bCaseSensitive = true);
    bool Pad(int iLength, char16_t cPadChar = u' ', bool bPadAtEnd = true, bool bTruncate = false);
    bool AddQuotes(char16_t cQuote = u'"');
    bool RemoveQuotes(char16_t cQuote = u'"', bool bRequireClosing = false);
    WQString SubString(int iFirst, int iLast = -1) const;
    WQString Mid(int iFirst, int iCount = -1) const;
    WQString Left(int iCount) const;
    WQString Right(int iCount) const;

    // Truncation and buffer management
    void Truncate(int iNewLength);
    bool TruncateAtChar(char16_t cChr, int iStartPos = 0, bool bForward = true);
    bool TruncateAtChar(char cChr, int iStartPos = 0, bool bForward = true);
    bool TruncateAtString(const WQString& sSub, int iStartPos = 0, bool bForward = true);
    bool SetBufferLength(int iLength);
    void FreeExtra();
    int EnsureTerminated();

    // Conversions
    const char* AsMultiByte();  // valid until the next AsMultiByte or the destruction
    bool ToMultiByte(char* pszString, int iMaxLength) const;  // pszString holds iMaxLength + 1 bytes
    rvk::String ToRvkString() const;
    operator rvk::String() const;

    // Word tokenizer over the string's own search position
    WQString GetFirstWord();
    WQString GetNextWord();
    WQString GetFirstWord(char16_t cSeparator, bool* pbFound = nullptr);
    WQString GetNextWord(char16_t cSeparator, bool* pbFound = nullptr);
    WQString GetFirstWord(const WQString& sSeparator, bool* pbFound = nullptr);
    WQString GetNextWord(const WQString& sSeparator, bool* pbFound = nullptr);
    WQString GetFirstWord(char16_t cSeparator, char16_t cStartEscape, char16_t cEndEscape, bool* pbFound = nullptr);
    WQString GetNextWord(char16_t cSeparator, char16_t cStartEscape, char16_t cEndEscape, bool* pbFound = nullptr);
    WQString GetRemainder() const;
    WQString GetWord(int iWordIndex);
    int GetNumWords() const;
    int GetNumWords(char16_t cSeparator, char16_t cStartEscape, char16_t cEndEscape) const;
    int GetNumLines() const;
    int GetNumIntWords();
    int GetNumFloatWords();

    // Text to number
    int AsInt(int iDefault = 0) const;
    std::int64_t AsInt64(std::int64_t iDefault = 0) const;
    float AsFloat(float fDefault = 0.0f) const;
    double AsDouble(double dDefault = 0.0) const;
    bool AsBool(bool bDefault = false) const;
    bool IsNumber(bool bAllowD = false) const;
    int FindNumberStart() const;
    float ExtractFloat(int iStartPos = 0) const;

    // Number to text
    static WQString FromInt(int iValue);
    static WQString FromUInt(unsigned int uValue);
    static WQString FromFloat(float fValue);
    static WQString FromDouble(double dValue);

    // printf-style formatting: a narrow format takes narrow text with "%s" (never "%ls"),
    // a wide format takes wide (16-bit) text with "%ls" (never "%s").
    static WQString Format(const char* szFormat, ...);
    static WQString Format(const char16_t* szFormat, ...);
    static WQString FormatV(const char* szFormat, va_list args);
    static WQString FormatV(const char16_t* szFormat, va_list args);
    void AssignFormatV(const char* szFormat, va_list args);
    void AssignFormatV(const char16_t* szFormat, va_list args);

private:
    void Init();
    void Set(const char16_t* szText, int iCount);
    void UpdateLength();

    char16_t* m_pdata;
    int m_iStringLength;
    int m_iBufferLength;
    int m_iSearchPos;
    char* m_pszMultiByte;
};

WQString operator+(const char16_t* szText, const WQString& sString);
