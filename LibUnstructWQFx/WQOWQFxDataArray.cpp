/*
 * Writes arrays of ints, floats, vectors, tensors and bytes as entries of an archive and reads
 * them back, as binary or as text. A writer picks the format from the object's ASCII flag, while a
 * reader goes by the extension of the name it is given. Binary data is handed to the archive
 * access object. Text is made line by line through one shared chunked writer and split again by
 * one shared line reader. Each reader first compares the entry's declared size with the expected
 * item count, then reads, then compares the number of items found. The XML helpers store and fetch
 * the file name and count that a reader needs.
 */
#include "WQOWQFxDataArray.h"

#include <cerrno>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "WQOArray.h"
#include "WQOBaseTypes.h"
#include "WQOByteArray.h"
#include "WQOFloatArray.h"
#include "WQOLinAlgebra.h"
#include "WQOVectorArray.h"
#include "WQOWQFxAccess.h"
#include "rvkAssert.h"
#include "rvkNumberText.h"
#include "rvkNumericLocale.h"
#include "rvkXmlDocument.h"

// The message expression is evaluated only when a logger is set and error logging is enabled, so
// composing long texts costs nothing otherwise. The do/while wrapper makes the macro a single
// statement, and the location macros expand at the place of use. It needs m_logger, so it works in
// non-static members only.
#define WQFX_DATA_LOG_ERROR(message)                                  \
    do                                                                \
    {                                                                 \
        if (m_logger.notNull() && m_logger->isErrorEnabled())         \
            LogError((message), __FILE__, __PRETTY_FUNCTION__, __LINE__); \
    } while (false)

namespace {

// Stands for an "UNDEF" line when floats or tensors are read from text. Vectors use infinity
// instead, see ReadDataVector.
const float UNDEFINED_FLOAT = FLT_MAX;

// ASCII entries go out in chunks: one streamed write per line would be slow for large arrays.
class CAsciiEntryWriter
{
public:
    // Append adds a whole line before it tests the size, so the text can pass CHUNK by almost one
    // line. The longest line is 20 ints of up to 12 characters with their blanks plus the line
    // feed, 241 in all, which fits the extra 256 without reallocation.
    explicit CAsciiEntryWriter(WQFxAccess* pAccess) : m_pAccess(pAccess) { m_text.reserve(CHUNK + 256); }

    // False when a chunk could not be written.
    bool Append(const char* pszLine, int iLength)
    {
        // The step through unsigned char keeps a character above 127 from being sign-extended into
        // a wrong 16-bit code unit.
        for (int i = 0; i < iLength; i++) m_text.push_back(static_cast<char16_t>(static_cast<unsigned char>(pszLine[i])));
        // True mostly means "buffered", not "written": a write error shows up only at the line
        // that fills a chunk or at the final Flush.
        return m_text.size() < CHUNK || Flush();
    }
    // Has to be called once after the last Append, or the text below one chunk is lost. With
    // nothing pending it succeeds without touching the archive.
    bool Flush()
    {
        if (m_text.empty()) return true;
        const bool bWritten = m_pAccess->WriteNewFile(WQString(m_text.c_str()));
        // The buffer is emptied even after a failed write, so the same chunk is never sent twice.
        m_text.clear();
        return bWritten;
    }

private:
    static const size_t CHUNK = 64 * 1024;
    WQFxAccess* m_pAccess;
    std::u16string m_text;
};

// Error texts for one data type, filled by position: binary write, opening the text entry, writing
// its lines. The last also serves a failed final flush.
struct SWriteMessages
{
    const char* szBinary;
    const char* szOpen;
    const char* szLine;
};

const SWriteMessages INT_WRITE = {"CCould not write new file for binary int data.",
                                  "Could not open new file for ASCII int data.",
                                  "Could not write new file for ASCII int data."};
const SWriteMessages FLOAT_WRITE = {"Error writing binary float data.", "Could not open new file for ASCII float data.",
                                    "Error writing ASCII float value."};
const SWriteMessages VECTOR_WRITE = {"Error writing binary vector data.",
                                     "Could not open new file for ASCII vector data.",
                                     "Error writing ASCII vector value."};
const SWriteMessages TENSOR_WRITE = {"Error writing binary tensor data.",
                                     "Could not open new file for ASCII tensor data.",
                                     "Error writing ASCII tensor value."};
const SWriteMessages BYTE_WRITE = {"Error writing binary unsigned byte data.",
                                   "Could not open new file for ASCII unsigned byte data.",
                                   "Error writing ASCII unsigned byte value."};

// One line of ASCII floats, each in the shortest text that reads back as it (six significant
// digits where they do), separated by blanks; the line's length.
int FormatFloatLine(char* pszLine, int iSize, const float* pfValues, int iNumValues)
{
    // The result is not null-terminated; callers rely on the returned length, which includes the
    // line feed.
    char* p = pszLine;
    char* const pLast = pszLine + iSize - 1;  // room for the line feed
    // A null result from exactNumberChars ends the loop, and the assertion below then reports that
    // the buffer was too small for the line.
    for (int i = 0; i < iNumValues && p; i++)
    {
        if (i > 0) *p++ = ' ';
        p = rvk::exactNumberChars(p, pLast, pfValues[i], 'g', 6);
    }
    RVK_ASSERT(p);
    *p++ = '\n';
    return static_cast<int>(p - pszLine);
}

// The lines of an ASCII entry: split at each line feed; a final line feed starts no further line.
class CLineReader
{
public:
    CLineReader(const char* pData, size_t uiNumBytes) : m_pData(pData), m_uiNumBytes(uiNumBytes), m_uiPos(0) {}

    // Gives the half-open range [start, end) of the next line without its line feed. For "1\n2\n"
    // the ranges are [0,1) and [2,3), then false. An empty line in the middle comes back with
    // start equal to end, and the CR of a CR LF stays in the line.
    bool Next(size_t* puiStart, size_t* puiEnd)
    {
        if (m_uiPos >= m_uiNumBytes) return false;
        const void* pLF = std::memchr(m_pData + m_uiPos, '\n', m_uiNumBytes - m_uiPos);
        const size_t uiEnd = pLF ? static_cast<size_t>(static_cast<const char*>(pLF) - m_pData) : m_uiNumBytes;
        *puiStart = m_uiPos;
        *puiEnd = uiEnd;
        // Steps over the line feed. When the last line has none, the position ends one past the
        // size, which is why the test above uses >= and not equality.
        m_uiPos = uiEnd + 1;
        return true;
    }

private:
    const char* m_pData;
    size_t m_uiNumBytes;
    size_t m_uiPos;
};

// Reads up to iMaxValues floats separated by white space, as "%g %g ..." would; the number read.
int ParseFloats(const char* pszLine, float* pfValues, int iMaxValues)
{
    // The text must be null-terminated and hold one line only: strtof skips line feeds as white
    // space, so on the raw entry a short line would take its missing values from the next one.
    const char* p = pszLine;
    int iNumRead = 0;
    while (iNumRead < iMaxValues)
    {
        char* pEnd = nullptr;
        const float f = std::strtof(p, &pEnd);
        // No progress means that no number starts here. Values read so far are kept and the caller
        // compares the count. Text after the last wanted value is not looked at, so "1 2 3 4" read
        // with a maximum of 3 succeeds.
        if (pEnd == p) break;
        pfValues[iNumRead++] = f;
        p = pEnd;
    }
    return iNumRead;
}

// One decimal int as "%d" reads it; false when none starts here or it does not fit an int.
bool ParseInt(const char* p, const char** ppEnd, long* plValue)
{
    char* pEnd = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good value fail.
    errno = 0;
    const long lValue = std::strtol(p, &pEnd, 10);
    // Where long has 64 bits, 3000000000 parses without ERANGE and only the comparison with the
    // int limits rejects it; where long has 32 bits, ERANGE does. The outputs stay untouched on
    // failure.
    if (pEnd == p || errno == ERANGE || lValue < std::numeric_limits<int>::min() ||
        lValue > std::numeric_limits<int>::max())
        return false;
    *ppEnd = pEnd;
    *plValue = lValue;
    return true;
}

// Text for error messages, cut at the end of the data but not at the end of the line. With 100
// bytes, start 98 and a maximum of 15, it takes 2. uiStart must not exceed uiNumBytes, or the
// subtraction wraps; starts given by CLineReader meet this.
rvk::String DataExcerpt(const char* pData, size_t uiNumBytes, size_t uiStart, size_t uiMaxChars)
{
    const size_t uiCount = std::min(uiMaxChars, uiNumBytes - uiStart);
    return rvk::String::fromAscii(pData + uiStart, uiCount);
}

}  // namespace

WQFxDataArrayEntries::WQFxDataArrayEntries(WQFxAccess* pAccess, const WQString& sFolder, bool bAsciiData,
                                           rvk::Logger* pLogger)
    : m_pAccess(pAccess), m_sFolder(sFolder), m_bAsciiData(bAsciiData), m_logger(pLogger)
{
    // The logger, unlike the archive access, may be null: the logging macro tests it before each
    // use.
    RVK_ASSERT(pAccess);
}

void WQFxDataArrayEntries::LogError(const rvk::String& sMessage, const char* szFile, const char* szFunction,
                                    int iLine) const
{
    // Does not test the logger for null, so it should be reached through WQFX_DATA_LOG_ERROR. The
    // cast allows the call of error() from this const method.
    const_cast<rvk::Logger*>(m_logger.p())->error(sMessage, rvk::CodeLocation(szFile, szFunction, iLine));
}

WQString WQFxDataArrayEntries::GetDataFileName(const WQString& sName) const
{
    return sName + WQString(m_bAsciiData ? u".txt" : u".dat");
}

bool WQFxDataArrayEntries::IsAsciiDataFileName(const WQString& sFilename)
{
    // Finds the last dot of the last path component. A separator resets the position, so the dot
    // in "a.b/c" does not count and the name is treated as binary, while "a.b/c.Txt" gives ".Txt"
    // and is text.
    const char16_t* psz = sFilename.AsWideChar();
    int iDot = -1;
    for (int i = 0; psz[i]; i++)
    {
        if (psz[i] == u'.')
            iDot = i;
        else if (psz[i] == u'\\' || psz[i] == u'/')
            iDot = -1;
    }
    if (iDot < 0) return false;
    return WQString(psz + iDot).AsUpper() == WQString(u".TXT");
}

WQString WQFxDataArrayEntries::WriteEntryName(const WQString& sName) const
{
    // Uses the same extension rule as AddFileElement, so the "Filename" stored in a descriptor
    // matches the entry written here, provided both use the same ASCII flag.
    return m_sFolder + WQFxPathSeparator() + GetDataFileName(sName);
}

WQString WQFxDataArrayEntries::ReadEntryName(const WQString& sFilename) const
{
    // With no folder the name is passed on as it is, since a leading separator would make a
    // different entry name.
    if (m_sFolder.IsEmpty()) return sFilename;
    return m_sFolder + WQFxPathSeparator() + sFilename;
}

// ---- Writers ----

template <class Formatter>
bool WQFxDataArrayEntries::WriteAsciiEntry(const WQString& sEntryName, const char* szOpenMessage,
                                           const char* szLineMessage, int iNumLines, Formatter formatLine)
{
    // The entry must be open before the first chunk goes out. With no lines it is still opened and
    // closed, which leaves an empty entry that ReadAsciiBytes accepts for a count of 0.
    if (!m_pAccess->OpenNewFile(sEntryName))
    {
        WQFX_DATA_LOG_ERROR(rvk::String(szOpenMessage));
        return false;
    }
    // Number formatting takes its decimal character from the current C locale, so this scope has
    // to live until the last line is formatted.
    const rvk::CNumericLocaleScope numeric(true);
    CAsciiEntryWriter writer(m_pAccess);
    // Shared by all lines and overwritten by each; Append copies the characters out before the
    // next call. The longest line, 20 ints, takes 241 characters.
    char szLine[512];
    for (int i = 0; i < iNumLines; i++)
    {
        const int iLength = formatLine(i, szLine, static_cast<int>(sizeof(szLine)));
        if (!writer.Append(szLine, iLength))
        {
            WQFX_DATA_LOG_ERROR(rvk::String(szLineMessage));
            return false;
        }
    }
    // Sends the remainder that never filled a chunk. For small arrays this is the only write, and
    // it must come before CloseNewFile.
    if (!writer.Flush())
    {
        WQFX_DATA_LOG_ERROR(rvk::String(szLineMessage));
        return false;
    }
    // The result of closing counts as part of the write, so false here means failure even though
    // all lines were accepted.
    return m_pAccess->CloseNewFile();
}

bool WQFxDataArrayEntries::WriteDataInt(const WQString& sName, const WQIntArray& aiData,
                                        const unsigned int uiNumItemsPerLine)
{
    // The upper limit of 20 matches ReadDataInt, which takes at most 20 values from a line. Longer
    // lines would lose their tail on reading.
    RVK_ASSERT(uiNumItemsPerLine > 0 && uiNumItemsPerLine <= 20);
    const WQString sEntryName = WriteEntryName(sName);
    if (!m_bAsciiData)
    {
        if (m_pAccess->WriteDataInt(sEntryName, aiData)) return true;
        WQFX_DATA_LOG_ERROR(rvk::String(INT_WRITE.szBinary));
        return false;
    }

    // Full lines of uiNumItemsPerLine values (each followed by a blank), then the rest one per line.
    const int iNumValues = aiData.GetNumItems();
    const int iPerLine = static_cast<int>(uiNumItemsPerLine);
    // With one value per line there are no full lines, so all values take the plain "%d\n" form
    // without a trailing blank. With 7 values and 3 per line there are 2 full lines and 1 single,
    // 3 lines in all.
    const int iNumFullLines = iPerLine > 1 ? iNumValues / iPerLine : 0;
    const int iNumSingles = iNumValues - iNumFullLines * iPerLine;
    const int* piData = aiData.GetPtr();
    return WriteAsciiEntry(sEntryName, INT_WRITE.szOpen, INT_WRITE.szLine, iNumFullLines + iNumSingles,
                           [&](int iLine, char* pszLine, int iSize) {
                               if (iLine < iNumFullLines)
                               {
                                   // Each snprintf starts at the terminating null of the one
                                   // before and overwrites it; the line feed then replaces the
                                   // last null. The values 1, 2 and 3 become "1 2 3 " and a line
                                   // feed.
                                   int iLength = 0;
                                   for (int j = 0; j < iPerLine; j++)
                                       iLength += std::snprintf(pszLine + iLength, static_cast<size_t>(iSize - iLength),
                                                                "%d ", piData[iLine * iPerLine + j]);
                                   pszLine[iLength++] = '\n';
                                   return iLength;
                               }
                               const int iIndex = iNumFullLines * iPerLine + (iLine - iNumFullLines);
                               return std::snprintf(pszLine, static_cast<size_t>(iSize), "%d\n", piData[iIndex]);
                           });
}

bool WQFxDataArrayEntries::WriteDataFloat(const WQString& sName, const WQFloatArray& afData)
{
    const WQString sEntryName = WriteEntryName(sName);
    if (!m_bAsciiData)
    {
        if (m_pAccess->WriteDataFloat(sEntryName, afData)) return true;
        WQFX_DATA_LOG_ERROR(rvk::String(FLOAT_WRITE.szBinary));
        return false;
    }
    const float* pfData = afData.GetPtr();
    return WriteAsciiEntry(sEntryName, FLOAT_WRITE.szOpen, FLOAT_WRITE.szLine, afData.GetNumItems(),
                           [&](int i, char* pszLine, int iSize) {
                               // The reader recognizes this marker by its first letter alone, so
                               // the text must start with a capital "U".
                               if (WQIsUndefined(pfData[i])) return std::snprintf(pszLine, static_cast<size_t>(iSize), "UNDEF\n");
                               return FormatFloatLine(pszLine, iSize, pfData + i, 1);
                           });
}

bool WQFxDataArrayEntries::WriteDataVector(const WQString& sName, const WQVectorFloatArray& avData)
{
    const WQString sEntryName = WriteEntryName(sName);
    if (!m_bAsciiData)
    {
        if (m_pAccess->WriteDataVectorAsFloat(sEntryName, avData)) return true;
        WQFX_DATA_LOG_ERROR(rvk::String(VECTOR_WRITE.szBinary));
        return false;
    }
    const WQVectorFloat* pvData = avData.GetPtr();
    return WriteAsciiEntry(sEntryName, VECTOR_WRITE.szOpen, VECTOR_WRITE.szLine, avData.GetNumItems(),
                           [&](int i, char* pszLine, int iSize) {
                               const WQVectorFloat& v = pvData[i];
                               // One undefined component makes the whole vector undefined in text
                               // form. The values of the other two are not stored, and all three
                               // read back as infinity.
                               if (WQIsUndefined(v.x) || WQIsUndefined(v.y) || WQIsUndefined(v.z))
                                   return std::snprintf(pszLine, static_cast<size_t>(iSize), "UNDEF\n");
                               const float af[3] = {v.x, v.y, v.z};
                               return FormatFloatLine(pszLine, iSize, af, 3);
                           });
}

bool WQFxDataArrayEntries::WriteDataTensor(const WQString& sName, const WQFloatArray& afData)
{
    // The line count below is a division by 6, so in text form an incomplete last tensor would be
    // dropped without a message.
    RVK_ASSERT(afData.GetNumItems() % 6 == 0);
    const WQString sEntryName = WriteEntryName(sName);
    if (!m_bAsciiData)
    {
        if (m_pAccess->WriteDataFloat(sEntryName, afData)) return true;
        WQFX_DATA_LOG_ERROR(rvk::String(TENSOR_WRITE.szBinary));
        return false;
    }
    const float* pfData = afData.GetPtr();
    return WriteAsciiEntry(sEntryName, TENSOR_WRITE.szOpen, TENSOR_WRITE.szLine, afData.GetNumItems() / 6,
                           [&](int i, char* pszLine, int iSize) {
                               // Tensor i occupies the floats from 6 * i to 6 * i + 5; tensor 2,
                               // for example, is 12 to 17. As with vectors, a single undefined
                               // value turns the whole line into the marker.
                               const float* pf = pfData + 6 * i;
                               for (int j = 0; j < 6; j++)
                                   if (WQIsUndefined(pf[j]))
                                       return std::snprintf(pszLine, static_cast<size_t>(iSize), "UNDEF\n");
                               return FormatFloatLine(pszLine, iSize, pf, 6);
                           });
}

bool WQFxDataArrayEntries::WriteData(const WQString& sName, const WQUbyteArray& aubData)
{
    const WQString sEntryName = WriteEntryName(sName);
    if (!m_bAsciiData)
    {
        if (m_pAccess->WriteData(sEntryName, aubData)) return true;
        WQFX_DATA_LOG_ERROR(rvk::String(BYTE_WRITE.szBinary));
        return false;
    }
    const unsigned char* pubData = aubData.GetPtr();
    return WriteAsciiEntry(sEntryName, BYTE_WRITE.szOpen, BYTE_WRITE.szLine, aubData.GetNumItems(),
                           [&](int i, char* pszLine, int iSize) {
                               // Goes through int to print the byte as a decimal number, 255 as
                               // "255", and not as a character.
                               return std::snprintf(pszLine, static_cast<size_t>(iSize), "%d\n",
                                                    static_cast<int>(pubData[i]));
                           });
}

// ---- Readers ----

bool WQFxDataArrayEntries::ReadAsciiBytes(const WQString& sEntryName, const char* szMessage, int iNumItems,
                                          WQFxZipRawData* pRawData, bool* pbEmpty)
{
    *pbEmpty = false;
    // First step of the text readers. On success either pRawData holds at least one byte or
    // *pbEmpty is true and there is nothing to parse.
    if (!m_pAccess->ReadDataRaw(sEntryName, pRawData))
    {
        WQFX_DATA_LOG_ERROR(rvk::String(szMessage));
        return false;
    }
    // An empty entry is an error for a positive count and also for an unknown, negative one; only
    // an expected count of exactly 0 makes it valid.
    if (pRawData->GetNumBytes() == 0 || !pRawData->GetData())
    {
        // An empty array written as text is an empty entry: that is what it reads back as.
        if (iNumItems == 0)
        {
            *pbEmpty = true;
            return true;
        }
        WQFX_DATA_LOG_ERROR(rvk::String(szMessage));
        return false;
    }
    return true;
}

// The most text one number of an ASCII entry may take, spaces and line break included; the
// writers need at most 16. The rest allows hand-made files with extra spaces or CR LF line ends.
const unsigned long long MAX_TEXT_BYTES_PER_VALUE = 64;
// Added once per entry, so that entries with few or no expected items still have room for stray
// white space.
const unsigned long long TEXT_SLACK_BYTES = 4096;

bool WQFxDataArrayEntries::CheckDeclaredSize(const WQString& sEntryName, bool bAscii, int iNumItems,
                                             unsigned int uiItemBytes, unsigned int uiValuesPerItem, bool bTensors)
{
    unsigned long long uiNumBytes = 0;
    // A negative count passes here but cannot succeed later: the readers compare it with the
    // number found, which is not negative. A descriptor without "NumItems", which gives -1,
    // therefore ends in a mismatch.
    if (iNumItems < 0 || !m_pAccess->GetEntrySize(sEntryName, &uiNumBytes)) return true;  // the read reports it
    // Widened before the multiplication below, because the largest int times 6 values times 64
    // bytes does not fit 32 bits.
    const unsigned long long uiItems = static_cast<unsigned long long>(iNumItems);
    if (!bAscii)
    {
        // As the read counts them: whole items, a partial one at the end left aside.
        const unsigned long long uiFound = uiNumBytes / uiItemBytes;
        // With vectors of 12 bytes, 30 bytes count as 2 items, so the entry passes for an expected
        // count of 2 and fails for 3.
        if (uiFound == uiItems) return true;
        // CheckCount takes an int, so a larger quotient is limited to the highest int before the
        // cast.
        const int iFound = uiFound > static_cast<unsigned long long>(std::numeric_limits<int>::max())
                               ? std::numeric_limits<int>::max()
                               : static_cast<int>(uiFound);
        return CheckCount(iNumItems, iFound, sEntryName, bTensors);
    }
    // An upper limit only, as the length of a number in text varies. For 10 vectors it is 10 * 3 *
    // 64 + 4096 = 6016 bytes. Too few values are found later by CheckCount.
    const unsigned long long uiBound = uiItems * uiValuesPerItem * MAX_TEXT_BYTES_PER_VALUE + TEXT_SLACK_BYTES;
    if (uiNumBytes <= uiBound) return true;
    WQFX_DATA_LOG_ERROR(rvk::String::compose("Entry '%1' holds %2 bytes, more text than %3 items can take",
                                             {sEntryName.ToRvkString(), rvk::String::number(uiNumBytes),
                                              rvk::String::number(iNumItems)}));
    return false;
}

// The allocation for the expected count, bounded by what the entry can hold (one item takes at
// least one byte), so that a wrong count in a descriptor cannot demand unbounded memory.
static int BoundedCount(int iNumItems, unsigned int uiNumBytes, int iItemsPerCount)
{
    // Computed in 64 bits so that neither the added 1 nor the multiplication below can overflow. A
    // count of 1000000 tensors for an entry of 100 bytes gives min(1000000, 101) * 6 = 606 floats.
    const long long llBound = static_cast<long long>(uiNumBytes) + 1;
    long long llCount = std::min(static_cast<long long>(iNumItems), llBound) * iItemsPerCount;
    if (llCount > std::numeric_limits<int>::max()) llCount = std::numeric_limits<int>::max();
    return static_cast<int>(llCount);
}

bool WQFxDataArrayEntries::CheckCount(int iNumItems, int iNumFound, const WQString& sEntryName, bool bTensors)
{
    // The one place where expected and found counts are compared, used before the read for binary
    // entries and after it for both formats. For tensors both numbers count tensors, not floats,
    // and the message says so.
    if (iNumFound == iNumItems) return true;
    const char* szFormat = bTensors ? "Number of specified tensors (%1) does not match number of tensors (%2) in '%3'"
                                    : "Number of specified items (%1) does not match number of items (%2) in '%3'";
    WQFX_DATA_LOG_ERROR(rvk::String(szFormat).arg(iNumItems).arg(iNumFound).arg(sEntryName.ToRvkString()));
    return false;
}

template <class Append>
bool WQFxDataArrayEntries::ParseFloatLines(const WQFxZipRawData& rawData, const WQString& sEntryName, int iPerLine,
                                           float fUndefined, const char* szMessage, size_t uiExcerpt, Append append)
{
    const char* pData = static_cast<const char*>(rawData.GetData());
    const size_t uiNumBytes = rawData.GetNumBytes();
    // strtof expects the decimal character of the current C locale, so the scope has to cover the
    // whole loop.
    const rvk::CNumericLocaleScope numeric(true);
    CLineReader lines(pData, uiNumBytes);
    std::string sLine;
    // Six is the largest iPerLine in use, for tensors. A larger value would write past the end.
    float af[6];
    size_t uiStart = 0, uiEnd = 0;
    while (lines.Next(&uiStart, &uiEnd))
    {
        // Refilled for each line: a marker line skips the parsing and hands on exactly these
        // values. Without this it would repeat the numbers of the line before.
        for (int k = 0; k < iPerLine; k++) af[k] = fUndefined;
        // Only the first character is tested, so a marker after a leading blank is parsed as a
        // number and fails. An empty line also goes to the parser and fails, since it yields no
        // value.
        if (uiEnd == uiStart || pData[uiStart] != 'U')
        {
            // The copy supplies the terminating null and confines strtof to this line.
            sLine.assign(pData + uiStart, uiEnd - uiStart);
            if (ParseFloats(sLine.c_str(), af, iPerLine) != iPerLine)
            {
                WQFX_DATA_LOG_ERROR(rvk::String::compose(
                    szMessage, {sEntryName.ToRvkString(), DataExcerpt(pData, uiNumBytes, uiStart, uiExcerpt)}));
                // Lines before the bad one have already been appended, so after a failure the
                // caller's array holds partial data.
                return false;
            }
        }
        append(af);
    }
    return true;
}

bool WQFxDataArrayEntries::ReadDataInt(const WQString& sFilename, WQIntArray* paiData, const int iNumItems)
{
    RVK_ASSERT(paiData);
    const WQString sEntryName = ReadEntryName(sFilename);
    // Done before any data is read or memory reserved, so an entry whose size cannot match the
    // count is turned away early.
    if (!CheckDeclaredSize(sEntryName, IsAsciiDataFileName(sFilename), iNumItems, sizeof(int), 1, false)) return false;
    if (!IsAsciiDataFileName(sFilename))
    {
        if (!m_pAccess->ReadDataInt(sEntryName, paiData))
        {
            WQFX_DATA_LOG_ERROR(rvk::String("Could not read binary int data."));
            return false;
        }
        return CheckCount(iNumItems, paiData->GetNumItems(), sEntryName, false);
    }

    WQFxZipRawData rawData;
    bool bEmpty = false;
    if (!ReadAsciiBytes(sEntryName, "Could not read ASCII int data", iNumItems, &rawData, &bEmpty)) return false;
    // Cleared before the test for an empty entry, so that an empty entry replaces old contents
    // with an empty array.
    paiData->SetNumItems(0);
    if (bEmpty) return true;
    const char* pData = static_cast<const char*>(rawData.GetData());
    const size_t uiNumBytes = rawData.GetNumBytes();
    // Only a reservation, to save growing while appending; the array still has 0 items. With a
    // count of 0 or below nothing is reserved.
    if (iNumItems > 0) paiData->Allocate(BoundedCount(iNumItems, rawData.GetNumBytes(), 1), -1, false);

    const rvk::CNumericLocaleScope numeric(true);
    CLineReader lines(pData, uiNumBytes);
    std::string sLine;
    size_t uiStart = 0, uiEnd = 0;
    while (lines.Next(&uiStart, &uiEnd))
    {
        // strtol needs a terminating null and would run on over a line feed into the next line,
        // which would defeat the limit per line.
        sLine.assign(pData + uiStart, uiEnd - uiStart);
        // As "%d %d ..." with 20 conversions: the leading values that parse, at most 20.
        const char* p = sLine.c_str();
        int iNumRead = 0;
        long lValue = 0;
        // Stops at the first text that is not an int: "5 6 x" gives 5 and 6. Anything after that,
        // and any value beyond the twentieth, is skipped without its own message, but the values
        // then missing show up in CheckCount. The grouping need not match the one used for
        // writing.
        while (iNumRead < 20 && ParseInt(p, &p, &lValue))
        {
            paiData->Append(static_cast<int>(lValue));
            iNumRead++;
        }
        // A line without a leading int, including a blank one, fails the whole read.
        if (iNumRead == 0)
        {
            WQFX_DATA_LOG_ERROR(rvk::String::compose("Could not read integer values '%1' from file '%2'",
                                                     {rvk::String::fromAscii(sLine.data(), sLine.size()),
                                                      sEntryName.ToRvkString()}));
            return false;
        }
    }
    return CheckCount(iNumItems, paiData->GetNumItems(), sEntryName, false);
}

bool WQFxDataArrayEntries::ReadDataFloat(const WQString& sFilename, WQFloatArray* pafData, const int iNumItems)
{
    RVK_ASSERT(pafData);
    const WQString sEntryName = ReadEntryName(sFilename);
    if (!CheckDeclaredSize(sEntryName, IsAsciiDataFileName(sFilename), iNumItems, sizeof(float), 1, false)) return false;
    if (!IsAsciiDataFileName(sFilename))
    {
        if (!m_pAccess->ReadDataFloat(sEntryName, pafData))
        {
            WQFX_DATA_LOG_ERROR(rvk::String("Could not read binary float data."));
            return false;
        }
        return CheckCount(iNumItems, pafData->GetNumItems(), sEntryName, false);
    }

    WQFxZipRawData rawData;
    bool bEmpty = false;
    if (!ReadAsciiBytes(sEntryName, "Could not read ASCII float data", iNumItems, &rawData, &bEmpty)) return false;
    pafData->SetNumItems(0);
    if (bEmpty) return true;
    if (iNumItems > 0) pafData->Allocate(BoundedCount(iNumItems, rawData.GetNumBytes(), 1), -1, false);

    // One value per line: further text on the line is ignored, unlike in ReadDataInt, which takes
    // several.
    if (!ParseFloatLines(rawData, sEntryName, 1, UNDEFINED_FLOAT, "Could not read one float value in file '%1' (text: %2 ...)",
                         15, [&](const float* pf) { pafData->Append(pf[0]); }))
        return false;
    return CheckCount(iNumItems, pafData->GetNumItems(), sEntryName, false);
}

bool WQFxDataArrayEntries::ReadDataVector(const WQString& sFilename, WQVectorFloatArray* pavData,
                                          const int iNumItems)
{
    RVK_ASSERT(pavData);
    const WQString sEntryName = ReadEntryName(sFilename);
    if (!CheckDeclaredSize(sEntryName, IsAsciiDataFileName(sFilename), iNumItems, 3 * sizeof(float), 3, false)) return false;
    if (!IsAsciiDataFileName(sFilename))
    {
        if (!m_pAccess->ReadDataVectorAsFloat(sEntryName, pavData))
        {
            WQFX_DATA_LOG_ERROR(rvk::String("Could not read binary vector data."));
            return false;
        }
        return CheckCount(iNumItems, pavData->GetNumItems(), sEntryName, false);
    }

    WQFxZipRawData rawData;
    bool bEmpty = false;
    if (!ReadAsciiBytes(sEntryName, "Could not read ASCII vector data", iNumItems, &rawData, &bEmpty)) return false;
    pavData->SetNumItems(0);
    if (bEmpty) return true;
    // One array element per item, since the array stores whole vectors; ReadDataTensor reserves
    // six floats per item instead.
    if (iNumItems > 0) pavData->Allocate(BoundedCount(iNumItems, rawData.GetNumBytes(), 1), -1, false);

    // The undefined double marker converted to float: infinite in every component.
    if (!ParseFloatLines(rawData, sEntryName, 3, std::numeric_limits<float>::infinity(),
                         "Could not read three float values in file '%1' (text: %2 ...)", 45,
                         [&](const float* pf) { pavData->Append(WQVectorFloat(pf[0], pf[1], pf[2])); }))
        return false;
    return CheckCount(iNumItems, pavData->GetNumItems(), sEntryName, false);
}

bool WQFxDataArrayEntries::ReadDataTensor(const WQString& sFilename, WQFloatArray* pafData, const int iNumItems)
{
    RVK_ASSERT(pafData);
    const WQString sEntryName = ReadEntryName(sFilename);
    if (!CheckDeclaredSize(sEntryName, IsAsciiDataFileName(sFilename), iNumItems, 6 * sizeof(float), 6, true)) return false;
    if (!IsAsciiDataFileName(sFilename))
    {
        if (!m_pAccess->ReadDataFloat(sEntryName, pafData))
        {
            WQFX_DATA_LOG_ERROR(rvk::String("Could not read binary tensor data."));
            return false;
        }
        // The division leaves out an incomplete tensor at the end, in step with CheckDeclaredSize:
        // 13 floats, or 52 bytes, count as 2 tensors in both.
        return CheckCount(iNumItems, pafData->GetNumItems() / 6, sEntryName, true);
    }

    WQFxZipRawData rawData;
    bool bEmpty = false;
    if (!ReadAsciiBytes(sEntryName, "Could not read ASCII tensor data", iNumItems, &rawData, &bEmpty)) return false;
    pafData->SetNumItems(0);
    if (bEmpty) return true;
    if (iNumItems > 0) pafData->Allocate(BoundedCount(iNumItems, rawData.GetNumBytes(), 6), -1, false);

    if (!ParseFloatLines(rawData, sEntryName, 6, UNDEFINED_FLOAT, "Could not read six float values in file '%1' (text: %2 ...)",
                         45, [&](const float* pf) {
                             // The six floats go in one after another, so tensor i starts again at
                             // 6 * i as WriteDataTensor expects.
                             for (int k = 0; k < 6; k++) pafData->Append(pf[k]);
                         }))
        return false;
    return CheckCount(iNumItems, pafData->GetNumItems() / 6, sEntryName, true);
}

bool WQFxDataArrayEntries::ReadData(const WQString& sFilename, WQUbyteArray* paubData, const int iNumItems)
{
    RVK_ASSERT(paubData);
    const WQString sEntryName = ReadEntryName(sFilename);
    if (!CheckDeclaredSize(sEntryName, IsAsciiDataFileName(sFilename), iNumItems, 1, 1, false)) return false;
    if (!IsAsciiDataFileName(sFilename))
    {
        if (!m_pAccess->ReadData(sEntryName, paubData))
        {
            WQFX_DATA_LOG_ERROR(rvk::String("Could not read binary unsigned byte data."));
            return false;
        }
        return CheckCount(iNumItems, paubData->GetNumItems(), sEntryName, false);
    }

    WQFxZipRawData rawData;
    bool bEmpty = false;
    if (!ReadAsciiBytes(sEntryName, "Could not read ASCII unsigned byte data", iNumItems, &rawData, &bEmpty))
        return false;
    paubData->SetNumItems(0);
    if (bEmpty) return true;
    const char* pData = static_cast<const char*>(rawData.GetData());
    const size_t uiNumBytes = rawData.GetNumBytes();
    if (iNumItems > 0) paubData->Allocate(BoundedCount(iNumItems, rawData.GetNumBytes(), 1), -1, false);

    const rvk::CNumericLocaleScope numeric(true);
    CLineReader lines(pData, uiNumBytes);
    std::string sLine;
    size_t uiStart = 0, uiEnd = 0;
    while (lines.Next(&uiStart, &uiEnd))
    {
        sLine.assign(pData + uiStart, uiEnd - uiStart);
        const char* pEnd = nullptr;
        long lValue = 0;
        // Only the first number of a line is used, so "12 13" gives 12. A blank line or other text
        // fails the read.
        if (!ParseInt(sLine.c_str(), &pEnd, &lValue))
        {
            WQFX_DATA_LOG_ERROR(
                rvk::String::compose("Could not read one unsigned byte value in file '%1' (text: %2 ...)",
                                     {sEntryName.ToRvkString(), DataExcerpt(pData, uiNumBytes, uiStart, 4)}));
            return false;
        }
        // Tested before the cast, which would otherwise turn 256 into 0 without notice.
        if (lValue < 0 || lValue > 255)
        {
            // The number of items appended so far is the zero-based index of the rejected value.
            WQFX_DATA_LOG_ERROR(rvk::String("Found value %1 (index %2) outside unsigned byte range.")
                                    .arg(static_cast<int>(lValue))
                                    .arg(paubData->GetNumItems()));
            return false;
        }
        paubData->Append(static_cast<unsigned char>(lValue));
    }
    return CheckCount(iNumItems, paubData->GetNumItems(), sEntryName, false);
}

// ---- "File" elements ----

bool WQFxDataArrayEntries::AddFileElement(rvk::XmlElement* pRoot, const WQString& sName, int iNumItems,
                                          const WQString& sIDsName) const
{
    if (!pRoot) return false;
    rvk::XmlElement* pFile = pRoot->addChildElement("File", rvk::String());
    if (!pFile) return false;
    // Stored with the extension, since the readers choose between text and binary by it. The ASCII
    // flag must therefore be the same as when the entry was written.
    pFile->setAttributeString("Filename", GetDataFileName(sName).ToRvkString());
    pFile->setAttributeInt("NumItems", iNumItems);
    // Left out when blank; GetFileElement then returns an empty string for it.
    if (!sIDsName.IsBlank()) pFile->setAttributeString("IDs", GetDataFileName(sIDsName).ToRvkString());
    return true;
}

// For descriptors that name several entries under different element names; this form has no "IDs"
// attribute.
bool WQFxDataArrayEntries::AddFileElement(rvk::XmlElement* pRoot, const WQString& sElementName,
                                          const WQString& sName, int iNumItems) const
{
    if (!pRoot) return false;
    rvk::XmlElement* pFile = pRoot->addChildElement(sElementName.ToRvkString(), rvk::String());
    if (!pFile) return false;
    pFile->setAttributeString("Filename", GetDataFileName(sName).ToRvkString());
    pFile->setAttributeInt("NumItems", iNumItems);
    return true;
}

bool WQFxDataArrayEntries::GetFileElement(rvk::XmlElement* pRoot, WQString* psFilename, int* piNumItems,
                                          WQString* psIDs)
{
    RVK_ASSERT(psFilename);
    RVK_ASSERT(pRoot);
    const rvk::XmlElement* pFile = pRoot->firstChildElement("File");
    // Without the child element the outputs are left untouched.
    if (!pFile) return false;
    *psFilename = WQString(pFile->getAttributeString("Filename", rvk::String()));
    if (psIDs) *psIDs = WQString(pFile->getAttributeString("IDs", rvk::String()));
    if (piNumItems) *piNumItems = pFile->getAttributeInt("NumItems", -1);
    // A blank file name gives false, but the outputs have been set by then, so callers must go by
    // the result and not by the values.
    return !psFilename->IsBlank();
}

bool WQFxDataArrayEntries::GetFileElement(rvk::XmlElement* pRoot, const WQString& sElementName, WQString* psFilename,
                                          int* piNumItems)
{
    RVK_ASSERT(psFilename);
    RVK_ASSERT(pRoot);
    const rvk::XmlElement* pFile = pRoot->firstChildElement(sElementName.ToRvkString());
    if (!pFile) return false;
    *psFilename = WQString(pFile->getAttributeString("Filename", rvk::String()));
    // The -1 for a missing count makes a later read with it fail, so a caller that accepts such
    // descriptors has to supply a count itself.
    if (piNumItems) *piNumItems = pFile->getAttributeInt("NumItems", -1);
    return !psFilename->IsBlank();
}
