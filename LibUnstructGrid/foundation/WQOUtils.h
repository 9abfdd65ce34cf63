#pragma once

// Stateless helpers shared by the result-file layers, the legacy formats and the FEM model:
// text-to-value parsers, text hashing, byte-buffer encodings of WQString for archive
// entries, time stamps, index conversions and the machine's byte order.

#include <cstddef>

class WQString;
class WQVector;
class WQByteColor;
class WQIntArray;

// Parsers: a blank text gives false and leaves the output alone; text after the last item
// read is ignored ("12abc" reads as 12).
bool WQStringToInt(const WQString& sValue, int* pInt);
bool WQStringToFloat(const WQString& sValue, float* pFloat);
bool WQStringToDouble(const WQString& sValue, double* pDouble);
// Components read before a failure stay stored.
bool WQStringToVector(const WQString& sValue, WQVector* pVec, bool bCommaSeparated);
bool WQStringToColor(const WQString& sValue, WQByteColor* pColor, bool bCommaSeparated, bool bAcceptClamped);
// A comma-separated list of non-negative values and ranges ("1,3-5"); each value kept once,
// in the order of its first occurrence. The output is unchanged on false.
bool WQStringToIntArray(const WQString& sValue, WQIntArray* paiValues);

// RS hash over 16-bit units, unsigned 32-bit wrap-around.
unsigned int WQHashText(const char16_t* pszValue, int iLength);
unsigned int WQHashText(const WQString& sValue);

// Text entry bytes: plain ASCII (32..126) one byte per character, anything else UTF-8; both
// with a terminating zero that *piNumBytes counts. Null and -1 when the text cannot be
// encoded (a lone surrogate). The caller releases the buffer with delete[].
char* WQStringToUtf8Buffer(const WQString& sValue, int* piNumBytes);
// Reads at most iNumBytes bytes, up to the first zero among them. The bytes come from a file:
// each invalid UTF-8 subpart becomes U+FFFD, and *piNumReplaced (when given) counts them.
WQString WQStringFromUtf8Buffer(const char* pcData, int iNumBytes, int* piNumReplaced = nullptr);
// UTF-16LE bytes, 2 per unit, no terminator; null and -1 for a null or empty text. The
// caller releases the buffer with delete[].
unsigned char* WQStringToWideBytes(const WQString& sValue, int* piNumBytes);
WQString WQStringFromWideBytes(const unsigned char* pData, int iNumChars);

// Small text helpers
char16_t* WQConcatText(char16_t* pszDest, const char16_t* pszFirst, const char16_t* pszSecond, size_t iDestSize,
                       bool bReplace);
int WQZeroLineFeeds(char16_t* pszText);
int WQGetNumDigits(unsigned int uiValue);
float WQRoundUpToNiceNumber(float f);
bool WQIsSameBool(int a, int b);

// Time stamps: 7 ints, year, month 1..12, day 1..31, hour, minute, second, millisecond.
void WQGetTime(int* piTime, bool bLocal);
int WQCompareTime(const int* piTime1, const int* piTime2);
// "YYYY-MM-DDThh:mm:ss", without the milliseconds.
WQString WQGetTimeString(const int* piTime);

// Index helpers
bool WQArrayOneToZeroBased(int* piIndices, int iNumItems);
bool WQGetSortedIndices(const int* piKeys, int* piIndices, int iNumItems);
// piIDSortOrder lists piIDs ascending (as WQGetSortedIndices makes it); each value, an ID,
// becomes the index of that ID in piIDs.
bool WQConvertIDsToIndices(const int* piIDs, const int* piIDSortOrder, int iNumIDs, int* piValues, int iNumValues);

bool WQIsBigEndian();
