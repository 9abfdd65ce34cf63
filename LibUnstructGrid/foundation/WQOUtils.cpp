/*
 * Converts between WQString text and other forms, and adds helpers for time stamps and index
 * arrays. The parsers turn text into a wide string through ToScanText and let swscanf read the
 * items, and the list parser builds on WQStringToInt for each number. The encoders come in pairs,
 * one writing a new[] buffer and one reading such bytes back into a WQString. For indices,
 * WQGetSortedIndices makes the sort order that WQConvertIDsToIndices later searches, so it has to
 * run first. No state is kept between calls; results go to the caller's buffers or return values.
 */
#include "WQOUtils.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "rvkAssert.h"
#include "rvkLog.h"
#include "rvkNumericLocale.h"
#include "rvkString.h"
#include "WQOArray.h"
#include "WQOBaseTypes.h"
#include "WQOConvert.h"
#include "WQOLinAlgebra.h"
#include "WQOMath.h"
#include "WQOSort.h"
#include "WQOString.h"

namespace {

// The platform's wide scan reads its own wide characters; digits, signs, points and white
// space are all the parsers care about, so one unit per character is enough.
std::wstring ToScanText(const WQString& sValue)
{
    // wchar_t can be wider than char16_t, so the units are copied one by one instead of casting
    // the pointer.
    const int n = sValue.Length();
    const char16_t* psz = sValue.AsWideChar();
    std::wstring w(static_cast<size_t>(n), L'\0');
    for (int i = 0; i < n; ++i) w[static_cast<size_t>(i)] = static_cast<wchar_t>(psz[i]);
    return w;
}

// Upper bound on the values one list may expand to: "1-2000000000" must not exhaust memory.
constexpr std::int64_t WQ_MAX_INT_LIST_VALUES = 16 * 1024 * 1024;

rvk::Logger* UnstructLogger()
{
    return rvk::LogManager::instance()->logger(rvk::String("tov.rvk.unstruct"));
}

}  // namespace

//--------------------------------------------------------------------------------------------------
// Parsers
//--------------------------------------------------------------------------------------------------

bool WQStringToInt(const WQString& sValue, int* pInt)
{
    RVK_ASSERT(pInt);
    if (sValue.IsBlank()) return false;
    // %d skips leading white space and takes an optional sign. The result is 1 only when a number
    // was stored, so "abc" gives false and leaves *pInt alone.
    return std::swscanf(ToScanText(sValue).c_str(), L"%d", pInt) == 1;
}

bool WQStringToFloat(const WQString& sValue, float* pFloat)
{
    RVK_ASSERT(pFloat);
    if (sValue.IsBlank()) return false;
    // Floating conversions of swscanf take their decimal character from the active locale, so the
    // scope object must stay alive until the scan is done. The integer parsers need no such scope.
    const rvk::CNumericLocaleScope numeric;
    return std::swscanf(ToScanText(sValue).c_str(), L"%f", pFloat) == 1;
}

bool WQStringToDouble(const WQString& sValue, double* pDouble)
{
    RVK_ASSERT(pDouble);
    if (sValue.IsBlank()) return false;
    const rvk::CNumericLocaleScope numeric;
    return std::swscanf(ToScanText(sValue).c_str(), L"%lf", pDouble) == 1;
}

bool WQStringToVector(const WQString& sValue, WQVector* pVec, bool bCommaSeparated)
{
    RVK_ASSERT(pVec);
    if (sValue.IsBlank()) return false;
    // A blank in the pattern matches any run of white space, even none, so "1,2,3" and "1 , 2 , 3"
    // both pass the comma form. "1 2 3" in that form stops after x has been stored and gives
    // false.
    const wchar_t* szPattern = bCommaSeparated ? L" %lf , %lf , %lf " : L" %lf %lf %lf ";
    const rvk::CNumericLocaleScope numeric;
    return std::swscanf(ToScanText(sValue).c_str(), szPattern, &pVec->x, &pVec->y, &pVec->z) == 3;
}

// Reads into local integers first, so pColor is written only after all three components were found
// and the range check has passed.
bool WQStringToColor(const WQString& sValue, WQByteColor* pColor, bool bCommaSeparated, bool bAcceptClamped)
{
    RVK_ASSERT(pColor);
    if (sValue.IsBlank()) return false;

    int aiRGB[3] = {0, 0, 0};
    const wchar_t* szPattern = bCommaSeparated ? L" %d , %d , %d " : L" %d %d %d ";
    if (std::swscanf(ToScanText(sValue).c_str(), szPattern, &aiRGB[0], &aiRGB[1], &aiRGB[2]) != 3) return false;

    bool bClamped = false;
    for (int& iComponent : aiRGB)
    {
        // With "300 0 0" the first component becomes 255 and bClamped is set; the text is then
        // refused unless bAcceptClamped allows the clamped color.
        if (WQClamp(&iComponent, 0, 255)) bClamped = true;
    }
    if (bClamped && !bAcceptClamped) return false;

    pColor->Set(static_cast<unsigned char>(aiRGB[0]), static_cast<unsigned char>(aiRGB[1]),
                static_cast<unsigned char>(aiRGB[2]));
    return true;
}

// Works in three passes: expand values and ranges into aiCollected, drop repeats, then replace the
// output. The output is touched only at the end, so each failure before that leaves it as it was.
bool WQStringToIntArray(const WQString& sValue, WQIntArray* paiValues)
{
    RVK_ASSERT(paiValues);
    if (sValue.IsBlank()) return false;

    // Our own copy: the caller's search position stays where it was.
    WQString sList(sValue);
    std::vector<int> aiCollected;

    WQString sToken = sList.GetFirstWord(u',');
    if (sToken.IsBlank()) return false;

    // Each token is one entry, a value or a range. The token itself is split at the dash, so sList
    // keeps its own search position for the next comma.
    while (!sToken.IsBlank())
    {
        bool bFoundDash = false;
        const WQString sFirst = sToken.GetFirstWord(u'-', &bFoundDash);
        int iFirst = 0;
        if (!WQStringToInt(sFirst, &iFirst)) return false;

        if (!bFoundDash)
        {
            // The limit counts values before repeats are dropped, because it guards the memory
            // used by aiCollected.
            if (static_cast<std::int64_t>(aiCollected.size()) >= WQ_MAX_INT_LIST_VALUES) return false;
            aiCollected.push_back(iFirst);
        }
        else
        {
            int iLast = 0;
            if (!WQStringToInt(sToken.GetRemainder(), &iLast)) return false;
            // 64-bit bounds: a range ending at the largest int must still end.
            const std::int64_t iSpan = static_cast<std::int64_t>(iLast) - iFirst + 1;
            // "3-5" gives a span of 3 and adds 3, 4 and 5; "5-3" gives -1 and adds nothing without
            // failing the list.
            if (iSpan > 0)
            {
                // Checked before the first value is pushed, so an oversized range is refused
                // without allocating for it.
                if (static_cast<std::int64_t>(aiCollected.size()) + iSpan > WQ_MAX_INT_LIST_VALUES) return false;
                for (std::int64_t v = iFirst; v <= iLast; ++v) aiCollected.push_back(static_cast<int>(v));
            }
        }
        sToken = sList.GetNextWord(u',');
    }

    // A list that names nothing (only inverted ranges such as "5-3") is outside input, not a
    // broken precondition: report it as a parse failure.
    if (aiCollected.empty()) return false;

    // Each value once, in the order of its first occurrence.
    std::vector<int> aiUnique;
    aiUnique.reserve(aiCollected.size());
    std::unordered_set<int> seen;
    seen.reserve(aiCollected.size());
    for (int iValue : aiCollected)
    {
        // insert reports true only for a value not seen yet: "3,1-4" is collected as 3, 1, 2, 3, 4
        // and kept as 3, 1, 2, 4.
        if (seen.insert(iValue).second) aiUnique.push_back(iValue);
    }

    paiValues->Free();
    paiValues->SetData(aiUnique.data(), static_cast<int>(aiUnique.size()), 0);
    return true;
}

//--------------------------------------------------------------------------------------------------
// Hashing
//--------------------------------------------------------------------------------------------------

unsigned int WQHashText(const char16_t* pszValue, int iLength)
{
    RVK_ASSERT(pszValue);
    RVK_ASSERT(iLength >= 0);
    std::uint32_t hash = 0;
    std::uint32_t a = 63689;
    for (int i = 0; i < iLength; ++i)
    {
        // The multiplier changes after each unit, so the same unit counts differently at each
        // position. The arithmetic has to stay unsigned 32-bit, since the wrap-around is part of
        // the result. "a" hashes to 97, an empty text to 0.
        hash = hash * a + pszValue[i];
        a = a * 378551u;
    }
    return hash;
}

unsigned int WQHashText(const WQString& sValue)
{
    return WQHashText(sValue.AsWideChar(), sValue.Length());
}

//--------------------------------------------------------------------------------------------------
// Byte-buffer encodings
//--------------------------------------------------------------------------------------------------

namespace {

bool IsPlainAsciiByte(unsigned char c)
{
    return c >= 32 && c <= 126;
}

}  // namespace

// Plain text is copied unit by unit, other text goes through the UTF-8 conversion. An empty text
// counts as plain and gives a buffer holding just the zero, with a count of 1, not null.
char* WQStringToUtf8Buffer(const WQString& sValue, int* piNumBytes)
{
    const int n = sValue.Length();
    const char16_t* psz = sValue.AsWideChar();

    bool bPlain = true;
    for (int i = 0; i < n && bPlain; ++i)
    {
        if (psz[i] < 32 || psz[i] > 126) bPlain = false;
    }

    if (bPlain)
    {
        char* pcData = new char[static_cast<size_t>(n) + 1];
        RVK_ASSERT(NULL != pcData);
        for (int i = 0; i < n; ++i) pcData[i] = static_cast<char>(psz[i]);
        pcData[n] = 0;
        if (piNumBytes) *piNumBytes = n + 1;
        return pcData;
    }

    // The one conversion of text to bytes: a pair as one sequence, as other programs read it; a
    // surrogate standing alone on its own, so that it comes back as it was read.
    const std::string utf8 = sValue.ToRvkString().toStandardUtf8();
    // The reported count includes the terminator, so the byte length must stay below the largest
    // int for length + 1 to fit.
    if (utf8.size() >= static_cast<size_t>(std::numeric_limits<int>::max()))
    {
        if (piNumBytes) *piNumBytes = -1;
        return nullptr;
    }

    // UTF-8 needs at most 3 bytes for one unit and 4 for a surrogate pair, so 4 per unit plus one
    // is enough. The trailing () zeroes the buffer, which supplies the terminator that the memcpy
    // does not write. U+00E9 gets 5 bytes, uses 2 and reports 3.
    const size_t iBufferSize = static_cast<size_t>(n) * 4 + 1;
    char* pcData = new char[iBufferSize]();
    RVK_ASSERT(pcData != NULL);
    std::memcpy(pcData, utf8.data(), utf8.size());
    if (piNumBytes) *piNumBytes = static_cast<int>(utf8.size()) + 1;
    return pcData;
}

WQString WQStringFromUtf8Buffer(const char* pcData, int iNumBytes, int* piNumReplaced)
{
    if (piNumReplaced) *piNumReplaced = 0;
    if (!pcData || iNumBytes <= 0) return WQString(u"");

    // Never past iNumBytes: the bytes come from outside and need not hold a terminator.
    const unsigned char* pub = reinterpret_cast<const unsigned char*>(pcData);
    bool bPlain = true;
    int iTextLength = -1;
    // Runs over all the bytes, also those behind the first zero, so a non-plain byte there selects
    // the lenient decoder too. The text taken ends at the first zero on both paths.
    for (int i = 0; i < iNumBytes; ++i)
    {
        if (pub[i] == 0)
        {
            if (iTextLength < 0) iTextLength = i;
        }
        else if (!IsPlainAsciiByte(pub[i]))
        {
            bPlain = false;
        }
    }
    if (iTextLength < 0) iTextLength = iNumBytes;

    // The std::string copy adds the terminator that the input may lack.
    if (bPlain) return WQString(std::string(pcData, static_cast<size_t>(iTextLength)).c_str());
    size_t uiReplaced = 0;
    const std::u16string text = rvk::String::decodeUtf8Lenient(pcData, static_cast<size_t>(iTextLength), &uiReplaced);
    if (piNumReplaced) *piNumReplaced = static_cast<int>(uiReplaced);
    return WQString(text.c_str());
}

unsigned char* WQStringToWideBytes(const WQString& sValue, int* piNumBytes)
{
    const int n = sValue.Length();
    if (n == 0)
    {
        if (piNumBytes) *piNumBytes = -1;
        return nullptr;
    }

    // Low byte, then high byte: the reader takes both, so every unit survives a round trip.
    const char16_t* psz = sValue.AsWideChar();
    unsigned char* pData = new unsigned char[static_cast<size_t>(n) * 2];
    for (int i = 0; i < n; ++i)
    {
        // Shifts and masks make the layout independent of the machine's byte order: U+20AC is
        // stored as AC 20.
        pData[2 * i] = static_cast<unsigned char>(psz[i] & 0xFF);
        pData[2 * i + 1] = static_cast<unsigned char>(psz[i] >> 8);
    }
    if (piNumBytes) *piNumBytes = 2 * n;
    return pData;
}

// iNumChars counts 16-bit units, not bytes: pass half of the count that WQStringToWideBytes
// reported. pData must hold twice iNumChars bytes.
WQString WQStringFromWideBytes(const unsigned char* pData, int iNumChars)
{
    if (!pData || iNumChars <= 0) return WQString(u"");
    std::u16string text(static_cast<size_t>(iNumChars), u'\0');
    for (int i = 0; i < iNumChars; ++i)
    {
        text[static_cast<size_t>(i)] = static_cast<char16_t>(pData[2 * i] | (pData[2 * i + 1] << 8));
    }
    return WQString(text.c_str());
}

//--------------------------------------------------------------------------------------------------
// Small text helpers
//--------------------------------------------------------------------------------------------------

char16_t* WQConcatText(char16_t* pszDest, const char16_t* pszFirst, const char16_t* pszSecond, size_t iDestSize,
                       bool bReplace)
{
    if (!pszDest) return nullptr;
    if (iDestSize == 0) return pszDest;

    // One slot is reserved for the terminator, and text that does not fit is cut. With a size of
    // 6, "ab" followed by "cd" and "ef" becomes "abcde".
    const size_t iMaxChars = iDestSize - 1;
    size_t iLength = 0;
    if (!bReplace)
    {
        // Bounded: the destination need not be terminated within its size.
        while (iLength < iMaxChars && pszDest[iLength] != 0) ++iLength;
    }

    for (const char16_t* pszPart : {pszFirst, pszSecond})
    {
        if (!pszPart) continue;
        for (size_t i = 0; pszPart[i] != 0 && iLength < iMaxChars; ++i) pszDest[iLength++] = pszPart[i];
    }
    pszDest[iLength] = 0;
    pszDest[iMaxChars] = 0;
    return pszDest;
}

// Cuts the text into lines in place and returns the original length. "a\nb" gives 3, and the
// caller needs that number to reach "b", since the first zero now ends "a".
int WQZeroLineFeeds(char16_t* pszText)
{
    if (!pszText) return 0;
    int iLength = 0;
    while (pszText[iLength] != 0) ++iLength;
    for (int i = 0; i < iLength; ++i)
    {
        if (pszText[i] == u'\n') pszText[i] = 0;
    }
    return iLength;
}

// Counts decimal digits by dividing by ten: 1205 gives 4, and 0 gives 0 because the loop never
// starts.
int WQGetNumDigits(unsigned int uiValue)
{
    int iNumDigits = 0;
    while (uiValue > 0)
    {
        ++iNumDigits;
        uiValue /= 10;
    }
    return iNumDigits;
}

// Rounds up to 1, 2, 5 or 10 times a power of ten: 37 is 3.7 * 10 and becomes 50, 70 becomes 100.
// Zero and negative input return 0 before the logarithm, which needs a positive value.
float WQRoundUpToNiceNumber(float f)
{
    if (WQIsZero(f) || f < 0.0f) return 0.0f;

    // floor, not a plain cast, keeps q at 1 or above for values below one: log10(0.03) is about
    // -1.5, and the cast would give -1 instead of -2.
    const int e = static_cast<int>(std::floor(std::log10(static_cast<double>(f))));
    const double dScale = std::pow(10.0, e);
    const double q = static_cast<double>(f) / dScale;

    double dNice = 10.0;
    if (q <= 1.0) dNice = 1.0;
    else if (q <= 2.0) dNice = 2.0;
    else if (q <= 5.0) dNice = 5.0;
    return static_cast<float>(dNice * dScale);
}

bool WQIsSameBool(int a, int b)
{
    // Compares truth, not value: 2 and 1 are the same, 0 and 1 are not.
    return (a == 0) == (b == 0);
}

//--------------------------------------------------------------------------------------------------
// Time stamps
//--------------------------------------------------------------------------------------------------

void WQGetTime(int* piTime, bool bLocal)
{
    RVK_ASSERT(piTime);
    using namespace std::chrono;
    // Seconds and milliseconds both come from this one reading; a second call to now() could fall
    // into the next second.
    const system_clock::time_point now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    const auto iMillis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;

    std::tm tmNow {};
    // The _r variants fill the caller's struct instead of a static buffer shared between threads.
    if (bLocal) localtime_r(&t, &tmNow);
    else gmtime_r(&t, &tmNow);

    piTime[0] = tmNow.tm_year + 1900;
    piTime[1] = tmNow.tm_mon + 1;
    piTime[2] = tmNow.tm_mday;
    piTime[3] = tmNow.tm_hour;
    piTime[4] = tmNow.tm_min;
    piTime[5] = tmNow.tm_sec;
    // The remainder keeps the sign of a time before the epoch, so -250 becomes 750 and the field
    // stays in 0..999.
    piTime[6] = static_cast<int>(iMillis < 0 ? iMillis + 1000 : iMillis);
}

int WQCompareTime(const int* piTime1, const int* piTime2)
{
    RVK_ASSERT(piTime1);
    RVK_ASSERT(piTime2);
    // The fields run from year down to millisecond, so the first difference decides. Both stamps
    // should be of the same kind, local or UTC, since the zone is not stored.
    for (int i = 0; i < 7; ++i)
    {
        if (piTime1[i] < piTime2[i]) return -1;
        if (piTime1[i] > piTime2[i]) return 1;
    }
    return 0;
}

WQString WQGetTimeString(const int* piTime)
{
    RVK_ASSERT(piTime);
    // Fixed widths with leading zeros make four-digit years sort as text in time order. Nothing in
    // the text tells local time from UTC.
    return WQString::Format(u"%04d-%02d-%02dT%02d:%02d:%02d", piTime[0], piTime[1], piTime[2], piTime[3],
                            piTime[4], piTime[5]);
}

//--------------------------------------------------------------------------------------------------
// Index helpers
//--------------------------------------------------------------------------------------------------

bool WQArrayOneToZeroBased(int* piIndices, int iNumItems)
{
    if (!piIndices || iNumItems < 0) return false;

    for (int i = 0; i < iNumItems; ++i)
    {
        // In 64 bits: INT_MIN has no zero-based counterpart and stays as it is.
        const long long llIndex = static_cast<long long>(piIndices[i]) - 1;
        // Converts in place and stops at the first index below zero, so after false the array is
        // mixed: {3, 1, 0, 7} is left as {2, 0, -1, 7}.
        piIndices[i] = static_cast<int>(std::max<long long>(llIndex, std::numeric_limits<int>::min()));
        if (llIndex < 0)
        {
            rvk::Logger* pLogger = UnstructLogger();
            if (pLogger->isDebugEnabled())
            {
                pLogger->debug(rvk::String(u"Index below zero : %1. Node : %2").arg(llIndex, 0, u' ').arg(i, 0, u' '),
                               rvk::CodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__));
            }
            return false;
        }
    }
    return true;
}

// The keys stay where they are; only piIndices, which needs iNumItems slots, is written. Keys {30,
// 10, 20} give {1, 2, 0}, and keys already in order give 0, 1, 2 and so on without a sort.
bool WQGetSortedIndices(const int* piKeys, int* piIndices, int iNumItems)
{
    if (!piKeys || !piIndices || iNumItems < 1) return false;

    if (WQIsSorted(piKeys, iNumItems))
    {
        for (int i = 0; i < iNumItems; ++i) piIndices[i] = i;
    }
    else
    {
        WQSortIndices(piKeys, piIndices, iNumItems);
    }
    return true;
}

bool WQConvertIDsToIndices(const int* piIDs, const int* piIDSortOrder, int iNumIDs, int* piValues, int iNumValues)
{
    if (!piIDs || !piIDSortOrder || !piValues || iNumIDs < 1 || iNumValues < 1) return false;

    for (int i = 0; i < iNumValues; ++i)
    {
        // k is a position in the sort order, not in piIDs, hence the second lookup below. With IDs
        // {30, 10, 20} and order {1, 2, 0}, the value 20 is found at k = 1 and becomes index 2.
        const int k = WQBinarySearchIndexed(piIDs, piIDSortOrder, piValues[i], 0, iNumIDs - 1, nullptr);
        if (k < 0)
        {
            rvk::Logger* pLogger = UnstructLogger();
            if (pLogger->isDebugEnabled())
            {
                pLogger->debug(rvk::String(u"Refers to node with user defined ID = %1. No such ID exists.")
                                   .arg(piValues[i], 0, u' '),
                               rvk::CodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__));
            }
            // Values before this one are indices by now and the rest are still IDs, so the array
            // cannot simply be converted again.
            return false;
        }
        piValues[i] = piIDSortOrder[k];
    }
    return true;
}

bool WQIsBigEndian()
{
    const std::uint16_t uiOne = 1;
    unsigned char ubFirst = 0;
    // Reads the byte at the lowest address of a 16-bit 1: it is 1 when the low byte comes first
    // and 0 on a big-endian machine.
    std::memcpy(&ubFirst, &uiOne, 1);
    return ubFirst != 1;
}
