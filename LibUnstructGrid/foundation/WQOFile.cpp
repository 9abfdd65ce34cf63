/*
 * Wraps a C stdio stream in a file class and adds helpers for stream positions, access tests and
 * path text. A mode bit mask becomes an fopen mode string in BuildOpenMode, OpenFile turns that
 * into a stream, and the WQFile object holds it in m_pFile from Open until Close. Reading, writing
 * and seeking therefore need a successful Open first, which they assert. The binary subclass
 * shares that stream and reverses the bytes of its items when m_bSwapBytes is set. The path
 * helpers work on text alone and mostly split at backslashes, while the access tests ask the file
 * system and handle "/" themselves.
 */
#include "WQOFile.h"

#include <algorithm>
#include <cstddef>
#include <cwctype>
#include <stdio_ext.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "rvkAssert.h"
#include "rvkFile.h"
#include "rvkString.h"
#include "WQOConvert.h"

namespace {

std::u16string ToU16(const WQString& s)
{
    return std::u16string(s.AsWideChar(), static_cast<size_t>(s.Length()));
}

// Always a string with a buffer: an empty result is the empty string, not the null one.
WQString ToWQ(const std::u16string& s)
{
    return WQString(s.c_str());
}

bool IsSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

// Drops every quote in the text, not only a surrounding pair.
void RemoveQuotes(std::u16string* ps)
{
    std::u16string r;
    r.reserve(ps->size());
    for (char16_t c : *ps)
    {
        if (c != u'"') r.push_back(c);
    }
    ps->swap(r);
}

// Follows the character rules of the current C locale and sees one UTF-16 unit at a time, so
// letters stored as surrogate pairs are compared without case folding.
char16_t ToUpper(char16_t c)
{
    return static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
}

// The later of the last backslash and the last "/", or npos.
size_t LastSeparator(const std::u16string& s)
{
    return s.find_last_of(u"\\/");
}

std::string ToUtf8Path(const char16_t* szFileName)
{
    return rvk::String(szFileName).toSystemBytes();
}

}  // namespace

//==================================================================================================
// WQFile
//==================================================================================================

WQFile::WQFile(const WQString& sFileName, unsigned int uiMode)
    : m_pFile(NULL), m_sFileName(sFileName), m_uiMode(uiMode)
{
    // Only the mode is checked here; the file is not touched until Open.
    RVK_ASSERT(IsValidAccessMode(uiMode));
}

WQFile::~WQFile()
{
    WQFile::Close();
}

// Closing first lets an object be opened again without leaking the earlier stream. An empty name
// is an ordinary failure and returns false before OpenFile can assert on it.
bool WQFile::Open()
{
    Close();
    RVK_ASSERT(m_pFile == NULL);
    RVK_ASSERT(IsValidAccessMode(m_uiMode));
    if (m_sFileName.IsEmpty()) return false;
    m_pFile = OpenFile(WQString(m_sFileName), m_uiMode);
    return m_pFile != NULL;
}

// Clearing the pointer makes a second call do nothing, which matters because both Open and the
// destructor call this.
void WQFile::Close()
{
    if (m_pFile)
    {
        std::fclose(m_pFile);
        m_pFile = NULL;
    }
}

// Returns the number of whole items read, not bytes: with iSize 4 and iNum 10, 18 remaining bytes
// give 4. A result below iNum means the end of the file or an error.
int WQFile::Read(void* pBuf, int iSize, int iNum)
{
    RVK_ASSERT(pBuf);
    RVK_ASSERT(iNum > 0);
    RVK_ASSERT(iSize > 0);
    RVK_ASSERT(m_pFile);
    return static_cast<int>(std::fread(pBuf, static_cast<size_t>(iSize), static_cast<size_t>(iNum), m_pFile));
}

// Counts items like Read. The data may still sit in the stream's buffer afterwards, until Flush, a
// seek or Close passes it on.
int WQFile::Write(const void* pBuf, int iSize, int iNum)
{
    RVK_ASSERT(pBuf);
    RVK_ASSERT(iNum > 0);
    RVK_ASSERT(iSize > 0);
    RVK_ASSERT(m_pFile);
    return static_cast<int>(std::fwrite(pBuf, static_cast<size_t>(iSize), static_cast<size_t>(iNum), m_pFile));
}

bool WQFile::Flush()
{
    RVK_ASSERT(m_pFile);
    return std::fflush(m_pFile) == 0;
}

// The offset is relative to the current position, so a negative value moves back.
bool WQFile::Seek(std::int64_t iOffset)
{
    RVK_ASSERT(m_pFile);
    return WQSeekFile(m_pFile, iOffset);
}

bool WQFile::SeekToStart()
{
    RVK_ASSERT(m_pFile);
    return WQRewindFile(m_pFile);
}

bool WQFile::SeekToEnd()
{
    RVK_ASSERT(m_pFile);
    return WQSeekFileEnd(m_pFile);
}

// Turns true only after a read has tried to go past the end. Having read exactly the last byte
// still gives false, and a successful seek clears the state again.
bool WQFile::IsEndOfFile()
{
    RVK_ASSERT(m_pFile);
    return std::feof(m_pFile) != 0;
}

// At least one of the bits 1, 2 and 4 must be set, since the others only refine an access, and no
// bit above 64 may be. So 16 alone is invalid, while 18 (2 + 16) is valid.
bool WQFile::IsValidAccessMode(unsigned int uiMode)
{
    return (uiMode & 7u) != 0 && uiMode < 128u;
}

// Bit 4 wins over bits 1 and 2, and bit 32 asks to keep existing content but still create a
// missing file. No single fopen mode does that without appending, so the result is "r+" plus a
// retry flag for OpenFile. Example: 51 (1 + 2 + 16 + 32) gives "r+b" with the flag set, while 3 (1
// + 2) gives "r+b" without it, so a missing file then stays an error.
WQString WQFile::BuildOpenMode(unsigned int uiMode, bool* pbRetryAsCreate)
{
    const bool bRead = (uiMode & 1u) != 0;
    const bool bWrite = (uiMode & 2u) != 0;
    const bool bCreate = (uiMode & 16u) != 0;
    const bool bUpdateOrCreate = (uiMode & 32u) != 0;

    std::u16string sMode;
    bool bRetry = false;
    if (uiMode & 4u)
    {
        // In the append modes the C library puts each write at the end of the file, whatever seek
        // came before.
        sMode = bRead ? u"a+" : u"a";
    }
    else if (bRead && bWrite)
    {
        if (bCreate)
        {
            // Bit 32 counts here only together with bit 16. Without it "w+" empties an existing
            // file.
            sMode = bUpdateOrCreate ? u"r+" : u"w+";
            bRetry = bUpdateOrCreate;
        }
        else
        {
            sMode = u"r+";
        }
    }
    else if (bWrite)
    {
        // Write-only access also uses "r+" here, because "w" would empty the file and "a" would
        // force writes to the end.
        sMode = bUpdateOrCreate ? u"r+" : u"w";
        bRetry = bUpdateOrCreate;
    }
    else if (bRead)
    {
        sMode = u"r";
    }

    sMode += (uiMode & 8u) ? u"t" : u"b";
    if (uiMode & 64u) sMode += u",ccs=UNICODE";

    if (pbRetryAsCreate) *pbRetryAsCreate = bRetry;
    return ToWQ(sMode);
}

// Returns null when the file can't be opened; otherwise the caller owns the stream and must close
// it.
FILE* WQFile::OpenFile(const WQString& sFileName, unsigned int uiMode)
{
    RVK_ASSERT(!sFileName.IsBlank());
    RVK_ASSERT(IsValidAccessMode(uiMode));

    bool bRetry = false;
    const WQString sMode = BuildOpenMode(uiMode, &bRetry);
    RVK_ASSERT(!sMode.IsBlank());

    // The C library here makes a ",ccs=" stream wide-oriented: the byte reads and writes of
    // this class would then transfer nothing (and each such open leaks its converter). Text
    // needs no translation on this platform, so the stream is opened as plain bytes.
    std::u16string sPlatformMode = ToU16(sMode);
    const size_t iCcs = sPlatformMode.find(u",ccs=");
    if (iCcs != std::u16string::npos) sPlatformMode.resize(iCcs);

    const rvk::String sName = WQStringToRvkString(sFileName);
    FILE* pFile = rvk::File::fopen(sName, rvk::String(sPlatformMode));
    // An "r+" open fails on a missing file, so the second attempt turns "r+b" into "w+b", which
    // creates it.
    if (!pFile && bRetry)
    {
        for (char16_t& c : sPlatformMode)
        {
            if (c == u'r') c = u'w';
        }
        pFile = rvk::File::fopen(sName, rvk::String(sPlatformMode));
    }
    return pFile;
}

//==================================================================================================
// WQBinaryFile
//==================================================================================================

WQBinaryFile::WQBinaryFile(const WQString& sFileName, unsigned int uiMode, bool bSwapBytes)
    : WQFile(sFileName, uiMode), m_bSwapBytes(bSwapBytes)
{
}

// Only whole items are swapped: if 18 bytes arrive for ten 4-byte items, 4 items are reversed and
// the 2 bytes left over are not usable. iSize must be the size of a single value, because a struct
// read as one item would be reversed as a whole and its fields would change places.
int WQBinaryFile::Read(void* pBuf, int iSize, int iNum)
{
    RVK_ASSERT(pBuf);
    RVK_ASSERT(iNum > 0);
    RVK_ASSERT(iSize > 0);
    RVK_ASSERT(m_pFile);
    const int iNumRead =
        static_cast<int>(std::fread(pBuf, static_cast<size_t>(iSize), static_cast<size_t>(iNum), m_pFile));
    // The items that did arrive are in the file's byte order even when the read then failed.
    if (m_bSwapBytes && iNumRead > 0) SwapBytes(pBuf, iSize, iNumRead);
    return iNumRead;
}

void WQBinaryFile::SetSwapBytes(bool bSwapBytes)
{
    m_bSwapBytes = bSwapBytes;
}

bool WQBinaryFile::GetSwapBytes()
{
    return m_bSwapBytes;
}

// Reads into a local first, so *piVal keeps its old value when fewer than 4 bytes are left.
bool WQBinaryFile::ReadInt(int* piVal)
{
    RVK_ASSERT(piVal);
    RVK_ASSERT(m_pFile);
    int iVal = 0;
    if (std::fread(&iVal, 4, 1, m_pFile) != 1) return false;
    if (m_bSwapBytes) SwapBytes(&iVal, 4, 1);
    *piVal = iVal;
    return true;
}

bool WQBinaryFile::ReadFloat(float* pfVal)
{
    RVK_ASSERT(pfVal);
    RVK_ASSERT(m_pFile);
    float fVal = 0.0f;
    if (std::fread(&fVal, 4, 1, m_pFile) != 1) return false;
    if (m_bSwapBytes) SwapBytes(&fVal, 4, 1);
    *pfVal = fVal;
    return true;
}

// The swap works on the by-value parameter, so the caller's number stays as it was.
bool WQBinaryFile::WriteInt(int iVal)
{
    RVK_ASSERT(m_pFile);
    if (m_bSwapBytes) SwapBytes(&iVal, 4, 1);
    return std::fwrite(&iVal, 4, 1, m_pFile) == 1;
}

bool WQBinaryFile::WriteFloat(float fVal)
{
    RVK_ASSERT(m_pFile);
    if (m_bSwapBytes) SwapBytes(&fVal, 4, 1);
    return std::fwrite(&fVal, 4, 1, m_pFile) == 1;
}

// Reverses each item in place, so 01 02 03 04 becomes 04 03 02 01, and a second call restores it.
// Items of one byte have nothing to swap, and items above 32 bytes, the size of the scratch
// buffer, are left unchanged without any report.
void WQBinaryFile::SwapBytes(void* pData, int iItemSize, int iNumItems)
{
    if (!pData || iItemSize < 2 || iItemSize > 32 || iNumItems <= 0) return;

    unsigned char* pub = static_cast<unsigned char*>(pData);
    unsigned char aubScratch[32];
    for (int i = 0; i < iNumItems; ++i, pub += iItemSize)
    {
        for (int k = 0; k < iItemSize; ++k) aubScratch[k] = pub[k];
        for (int k = 0; k < iItemSize; ++k) pub[k] = aubScratch[iItemSize - 1 - k];
    }
}

// Judges the byte order by the first 4 bytes, which must hold an integer known to lie in
// iMin..iMax. Example on a little-endian machine with the range 1..100: the bytes 00 00 00 05 read
// as 83886080, reversed as 5, so the result is true. After a full read the stream stands at its
// start, not at the caller's old position.
bool WQBinaryFile::DetectByteSwap(FILE* pFile, int iMin, int iMax)
{
    if (!pFile) return false;

    WQRewindFile(pFile);
    int iStored = 0;
    if (std::fread(&iStored, 4, 1, pFile) != 1) return false;
    WQRewindFile(pFile);

    int iReversed = iStored;
    SwapBytes(&iReversed, 4, 1);

    const bool bStoredInRange = iStored >= iMin && iStored <= iMax;
    const bool bReversedInRange = iReversed >= iMin && iReversed <= iMax;
    if (!bStoredInRange && !bReversedInRange) return false;
    return bReversedInRange;
}

// Looks at no more than the first 1024 bytes. A control character other than tab, line feed or
// carriage return, or a byte 255, makes the file binary. UTF-8 text passes, since it never
// contains 255, but UTF-16 text with a byte order mark counts as binary. An empty file counts as
// text.
bool WQBinaryFile::IsBinaryFile(FILE* pFile)
{
    if (!pFile) return false;

    unsigned char aubBuffer[1024];
    WQRewindFile(pFile);
    const size_t iNumRead = std::fread(aubBuffer, 1, sizeof(aubBuffer), pFile);
    WQRewindFile(pFile);

    for (size_t i = 0; i < iNumRead; ++i)
    {
        const unsigned char c = aubBuffer[i];
        if (c == 9 || c == 10 || c == 13) continue;
        if (c < 32 || c == 255) return true;
    }
    return false;
}

//==================================================================================================
// Stream positions
//==================================================================================================

std::int64_t WQGetFileLength(FILE* pFile)
{
    // A result of 0 can mean an empty file, a null stream, a stream without a descriptor or a
    // failed fstat.
    if (!pFile) return 0;
    const int fd = fileno(pFile);
    if (fd < 0) return 0;
    struct stat st;
    if (fstat(fd, &st) != 0) return 0;

    std::int64_t iLength = static_cast<std::int64_t>(st.st_size);
    // Bytes still in the stream's buffer belong to the file too; they end at the position.
    if (__fpending(pFile) > 0)
    {
        // With 100 bytes on disk and 20 more pending at the end, the position is 120 and becomes
        // the length. When the pending bytes overwrite the middle, the position is below 100 and
        // the size on disk stands. A failed ftello gives -1 and changes nothing.
        const off_t iPosition = ftello(pFile);
        if (iPosition > iLength) iLength = static_cast<std::int64_t>(iPosition);
    }
    return iLength;
}

// *pPosition is written only on success.
bool WQGetFilePosition(FILE* pFile, std::int64_t* pPosition)
{
    RVK_ASSERT(pPosition);
    if (!pFile) return false;
    const off_t iPosition = ftello(pFile);
    if (iPosition < 0) return false;
    *pPosition = static_cast<std::int64_t>(iPosition);
    return true;
}

// A negative position fails. One beyond the end is accepted for an ordinary file, and the file
// grows only when something is written there.
bool WQSetFilePosition(FILE* pFile, std::int64_t iPosition)
{
    if (!pFile) return false;
    return fseeko(pFile, static_cast<off_t>(iPosition), SEEK_SET) == 0;
}

// Adds the offset to the current position and seeks to the sum, so a move to before the start
// fails and leaves the position alone.
bool WQSeekFile(FILE* pFile, std::int64_t iOffset)
{
    if (!pFile) return false;
    std::int64_t iPosition = 0;
    if (!WQGetFilePosition(pFile, &iPosition)) return false;
    return WQSetFilePosition(pFile, iPosition + iOffset);
}

bool WQRewindFile(FILE* pFile)
{
    return WQSetFilePosition(pFile, 0);
}

// Goes through WQGetFileLength so that bytes still in the write buffer count towards the end.
bool WQSeekFileEnd(FILE* pFile)
{
    return WQSetFilePosition(pFile, WQGetFileLength(pFile));
}

//==================================================================================================
// Access tests
//==================================================================================================

bool WQCheckFileAccess(const char16_t* szFileName, int iMode)
{
    RVK_ASSERT(szFileName);
    int iAccess = 0;
    // Mode 0 tests reading, 1 writing, 2 both and 3 mere existence. Any other value is refused.
    switch (iMode)
    {
        case 0: iAccess = R_OK; break;
        case 1: iAccess = W_OK; break;
        case 2: iAccess = R_OK | W_OK; break;
        case 3: iAccess = F_OK; break;
        default: return false;
    }
    return access(ToUtf8Path(szFileName).c_str(), iAccess) == 0;
}

// An existing file is tested directly. A missing one can pass only for mode 1, where the question
// becomes whether its folder would let it be created.
bool WQCanAccessFile(const char16_t* szFileName, int iMode)
{
    RVK_ASSERT(szFileName);
    if (WQCheckFileAccess(szFileName, 3)) return iMode == 3 ? true : WQCheckFileAccess(szFileName, iMode);
    if (iMode != 1) return false;

    // The folder decides whether a missing file can be created. Paths of this file system
    // use "/", which the Windows-style folder helper does not split at.
    const std::u16string sName(szFileName);
    const size_t iSep = LastSeparator(sName);
    std::u16string sFolder;
    if (iSep != std::u16string::npos && sName[iSep] == u'\\')
    {
        sFolder = ToU16(WQGetFolder(WQString(szFileName), true));
    }
    else if (iSep != std::u16string::npos)
    {
        // Keeping the separator makes "/name" yield "/" rather than an empty text, which would be
        // taken for the current folder below.
        sFolder = sName.substr(0, iSep + 1);
        RemoveQuotes(&sFolder);
    }
    // A bare file name has no folder part, so the current folder is tested.
    if (ToWQ(sFolder).IsBlank()) sFolder = u".";

    // For a folder that starts with two backslashes existence is enough; others must be writable.
    const bool bNetwork = sFolder.size() >= 2 && sFolder[0] == u'\\' && sFolder[1] == u'\\';
    return WQCheckFileAccess(sFolder.c_str(), bNetwork ? 3 : 1);
}

//==================================================================================================
// Path strings
//==================================================================================================

WQString WQGetFolder(const WQString& sPath, bool bWithTrailingBackslash)
{
    const std::u16string sText = ToU16(sPath);
    // Only backslashes separate here, so a path written purely with "/" has an empty folder.
    const size_t iSep = sText.rfind(u'\\');
    // "\\server" alone names no folder.
    if (iSep == 1 && sText[0] == u'\\') return WQString(u"");

    std::u16string sFolder;
    if (iSep != std::u16string::npos)
    {
        // Without the trailing backslash "C:\a\b.txt" gives "C:\a", but for "\b.txt" the lone
        // backslash is kept, because it is the root itself.
        const size_t iCount = bWithTrailingBackslash ? iSep + 1 : (iSep == 0 ? 1 : iSep);
        sFolder = sText.substr(0, iCount);
        RemoveQuotes(&sFolder);
    }
    return ToWQ(sFolder);
}

WQString WQGetFileName(const WQString& sPath, bool bWithExtension)
{
    std::u16string sName = ToU16(sPath);
    const size_t iSep = sName.rfind(u'\\');
    if (iSep == 1 && sName[0] == u'\\') return WQString(u"");

    if (iSep != std::u16string::npos)
    {
        sName = sName.substr(iSep + 1);
        // In a quoted full path the opening quote leaves with the folder, and the closing one
        // would otherwise stay at the end of the name.
        RemoveQuotes(&sName);
    }
    if (!bWithExtension)
    {
        const size_t iDot = sName.rfind(u'.');
        // A dot in first place does not start an extension, so ".cfg" stays whole, while "a.b.c"
        // becomes "a.b".
        if (iDot != std::u16string::npos && iDot >= 1) sName.resize(iDot);
    }
    return ToWQ(sName);
}

// The result includes the dot, and only the last one counts: "a.b.c" gives ".c". Without a dot the
// result is empty.
WQString WQGetFileExtension(const WQString& sPath)
{
    if (sPath.IsEmpty()) return WQString(u"");
    const std::u16string sName = ToU16(WQGetFileName(sPath, true));
    const size_t iDot = sName.rfind(u'.');
    if (iDot == std::u16string::npos) return WQString(u"");
    return ToWQ(sName.substr(iDot));
}

// A name without an extension simply gains one. Otherwise bReplace decides: "a.txt" with "dat"
// becomes "a.dat" when it is set and "a.txt.dat" when it is not. The dot in sExtension is
// optional, and a blank extension changes nothing.
void WQSetFileExtension(WQString* psFileName, WQString sExtension, bool bReplace)
{
    RVK_ASSERT(psFileName);
    if (sExtension.IsBlank()) return;
    if (sExtension[0] != u'.') sExtension = WQString(u".") + sExtension;

    const WQString sCurrent = WQGetFileExtension(*psFileName);
    if (sCurrent.IsBlank())
    {
        *psFileName += sExtension;
    }
    else if (bReplace || sCurrent.CompareNoCase(sExtension) == 0)
    {
        // An equal extension is replaced, so the new text's case wins.
        WQReplaceFileExtension(psFileName, sExtension);
    }
    else
    {
        *psFileName += sExtension;
    }
}

// Unlike WQSetFileExtension, this leaves a name that has no extension as it is.
void WQReplaceFileExtension(WQString* psFileName, WQString sExtension)
{
    RVK_ASSERT(psFileName);
    if (sExtension.IsBlank()) return;
    if (WQRemoveFileExtension(psFileName))
    {
        if (sExtension[0] != u'.') sExtension = WQString(u".") + sExtension;
        *psFileName += sExtension;
    }
}

bool WQRemoveFileExtension(WQString* psFileName)
{
    RVK_ASSERT(psFileName);
    std::u16string sName = ToU16(*psFileName);
    const size_t iDot = sName.rfind(u'.');
    if (iDot == std::u16string::npos || iDot < 1) return false;

    // The last dot may belong to a folder, as in "C:\dir.d\name", and cutting there would destroy
    // the path. A "/" is considered only when the path has no backslash.
    size_t iSep = sName.rfind(u'\\');
    if (iSep == std::u16string::npos) iSep = sName.rfind(u'/');
    if (iSep != std::u16string::npos && iSep >= iDot) return false;

    sName.resize(iDot);
    *psFileName = ToWQ(sName);
    return true;
}

// Absolute means a backslash at the start or right after a drive letter and colon. So "C:\x" and
// "\\server\x" are absolute, while "C:x", "/x" and the empty path count as relative.
bool WQIsRelativePath(const WQString& sPathName)
{
    if (sPathName.IsEmpty()) return true;
    RVK_ASSERT(sPathName.Length() > 0);

    const std::u16string sText = ToU16(sPathName);
    size_t iPos = 0;
    const char16_t c0 = sText[0];
    const bool bLetter = (c0 >= u'A' && c0 <= u'Z') || (c0 >= u'a' && c0 <= u'z');
    if (sText.size() >= 2 && bLetter && sText[1] == u':') iPos = 2;
    return !(iPos < sText.size() && sText[iPos] == u'\\');
}

// Text after the last separator of sBasePath is treated as a file name, so a base folder must end
// in a separator. Example: "C:\a\c\x.txt" against "C:\a\b\" shares "C:\a\", one separator remains
// in the base, and the result is "..\c\x.txt". Paths that can't be related come back unchanged.
WQString WQGetRelativePath(const WQString& sPath, const WQString& sBasePath)
{
    if (WQIsRelativePath(sPath) || WQIsRelativePath(sBasePath)) return WQString(sPath);

    const std::u16string sText = ToU16(sPath);
    const std::u16string sBase = ToU16(sBasePath);
    // Both paths are absolute here and so contain a backslash, which means neither search returns
    // npos. The bound keeps file names out of the comparison.
    const size_t iBound = std::min(LastSeparator(sText), LastSeparator(sBase));

    size_t iCommon = 0;
    while (iCommon < iBound && ToUpper(sText[iCommon]) == ToUpper(sBase[iCommon])) ++iCommon;
    // Fewer than two shared characters means, for instance, different drives, between which no
    // relative path exists.
    if (iCommon < 2) return WQString(sPath);

    if (IsSeparator(sText[iCommon]) && IsSeparator(sBase[iCommon]))
    {
        ++iCommon;
    }
    else
    {
        // The paths part inside a folder name ("ab" against "ac", or "a" against "ab"): the
        // shared folders end at the last separator before that point.
        size_t iSep = iCommon;
        while (iSep > 0 && !IsSeparator(sText[iSep - 1])) --iSep;
        iCommon = iSep;
        if (iCommon < 2) return WQString(sPath);
    }
    // When sPath is itself the shared folder, nothing is left to write after the steps, so it is
    // returned as it came.
    if (iCommon >= sText.size()) return WQString(sPath);

    std::u16string sResult;
    // Each separator left in the base is one folder to climb out of.
    for (size_t i = iCommon; i < sBase.size(); ++i)
    {
        if (IsSeparator(sBase[i])) sResult += u"..\\";
    }
    sResult += sText.substr(iCommon);
    return ToWQ(sResult);
}

// Undoes WQGetRelativePath: "..\c\x.txt" with the base "C:\a\b\" climbs one folder from "C:\a\b"
// to "C:\a" and gives "C:\a\c\x.txt". The base needs its trailing separator here too.
WQString WQGetAbsolutePath(const WQString& sRelPath, const WQString& sBasePath)
{
    if (!WQIsRelativePath(sRelPath) || WQIsRelativePath(sBasePath)) return WQString(sRelPath);

    const std::u16string sRel = ToU16(sRelPath);
    size_t iNumSteps = 0;
    for (const char16_t* szStep : {u"..\\", u"../"})
    {
        for (size_t iPos = sRel.find(szStep); iPos != std::u16string::npos; iPos = sRel.find(szStep, iPos + 3))
        {
            ++iNumSteps;
        }
    }

    // Each step is three characters long and all are cut from the front, so the steps must stand
    // together at the start of sRelPath.
    const size_t iRestStart = std::min(3 * iNumSteps, sRel.size());
    const std::u16string sRest = sRel.substr(iRestStart);

    std::u16string sFolder = ToU16(WQGetFolder(sBasePath, false));
    for (size_t i = 0; i < iNumSteps; ++i)
    {
        const size_t iSep = LastSeparator(sFolder);
        // Surplus steps stop at the drive: once "C:" is reached there is no separator left to cut
        // at.
        if (iSep != std::u16string::npos) sFolder.resize(iSep);
    }
    return ToWQ(sFolder + ToU16(WQGetPathSeparator()) + sRest);
}

// Shortens a path for a length limit by replacing middle folders with "...". The limit is a goal,
// not a guarantee: the bare name, or the head plus name, is returned even when longer. A path
// directly in sRefFolder is reduced to its name whatever the limit.
WQString WQGetCompactPath(const WQString& sPath, const WQString& sRefFolder, int iMaxLength)
{
    if (sPath.IsBlank()) return WQString(u"");

    const std::u16string sText = ToU16(sPath);
    const std::u16string sRef = ToU16(sRefFolder);
    std::u16string sFolder = ToU16(WQGetFolder(sPath, true));
    const std::u16string sName = ToU16(WQGetFileName(sPath, true));
    // The folder text ends in a backslash, so it is dropped when the reference has none; otherwise
    // equal folders would differ. The comparison is case-sensitive.
    if (!sRef.empty() && !sFolder.empty() && sRef.back() != u'\\') sFolder.pop_back();
    if (sFolder == sRef) return ToWQ(sName);

    // A zero or negative limit becomes 0, which leads to the bare name below.
    const size_t iMax = iMaxLength > 0 ? static_cast<size_t>(iMaxLength) : 0;
    if (sText.size() < iMax) return WQString(sPath);
    if (sName.size() >= iMax) return ToWQ(sName);

    std::vector<std::u16string> asWords;
    for (size_t iStart = 0;;)
    {
        const size_t iSep = sText.find(u'\\', iStart);
        asWords.push_back(sText.substr(iStart, iSep == std::u16string::npos ? std::u16string::npos : iSep - iStart));
        if (iSep == std::u16string::npos) break;
        iStart = iSep + 1;
    }
    // Gives an empty word past the end, so short paths need no separate bounds checks.
    auto word = [&asWords](size_t i) { return i < asWords.size() ? asWords[i] : std::u16string(); };

    const bool bNetwork = sText.size() >= 2 && sText[0] == u'\\' && sText[1] == u'\\';
    // "\\srv\share\d" splits into two empty words, "srv", "share" and "d", so a network head takes
    // four words; a drive head such as "C:\a" takes two.
    const size_t iNumHeadWords = bNetwork ? 4 : 2;
    const std::u16string sHead =
        bNetwork ? u"\\\\" + word(2) + u"\\" + word(3) : word(0) + u"\\" + word(1);
    if (word(iNumHeadWords).empty()) return ToWQ(sName);

    const std::u16string sEllipsis = u"\\...\\";
    const std::u16string sMinimal = sHead + sEllipsis + sName;
    if (sMinimal.size() >= iMax) return ToWQ(sMinimal);

    // Keep the folders nearest the name while they fit.
    const size_t iResultLength = sHead.size() + sEllipsis.size();
    std::u16string sKept;
    // Walks back from the folder next to the name and stops before the head. Example with limit
    // 18: "C:\a\long1\cc\f.txt" has 19 characters; "cc" fits (9 + 0 + 5 + 2 = 16), "long1" does
    // not (9 + 3 + 5 + 5 = 22), giving "C:\a\...\cc\f.txt". The sum omits the backslash added
    // after sDir, so a result can reach the limit exactly.
    for (size_t i = asWords.size() - 1; i-- > iNumHeadWords;)
    {
        const std::u16string& sDir = asWords[i];
        if (sDir.empty() || iResultLength + sKept.size() + sName.size() + sDir.size() >= iMax) break;
        sKept = sDir + u"\\" + sKept;
    }
    return ToWQ(sHead + sEllipsis + sKept + sName);
}

WQString WQJoinPath(const WQString& sFolder, const WQString& sName)
{
    if (sFolder.IsEmpty()) return WQString(sName);
    const std::u16string sText = ToU16(sFolder);
    // The empty case has already returned, so back() has a character to look at.
    if (sText.back() == u'\\') return sFolder + sName;
    return sFolder + WQGetPathSeparator() + sName;
}

WQString WQToBackslashes(const WQString& sPath)
{
    WQString sResult(sPath);
    sResult.ReplaceChar(u'/', u'\\');
    return sResult;
}

// Compares text only, ignoring case, outer blanks and the kind of slash: "C:/A/x" equals "c:\a\X".
// Nothing is resolved, so a ".." step or an extra trailing separator makes two paths differ.
bool WQIsSamePath(WQString sPath1, WQString sPath2)
{
    sPath1.Trim();
    sPath2.Trim();
    std::u16string s1 = ToU16(sPath1);
    std::u16string s2 = ToU16(sPath2);
    if (s1.size() != s2.size()) return false;
    for (size_t i = 0; i < s1.size(); ++i)
    {
        const char16_t c1 = s1[i] == u'/' ? u'\\' : s1[i];
        const char16_t c2 = s2[i] == u'/' ? u'\\' : s2[i];
        if (ToUpper(c1) != ToUpper(c2)) return false;
    }
    return true;
}

WQString WQQuotePath(WQString sPath)
{
    std::u16string sText = ToU16(sPath);
    // Old quotes go first, so quoting a quoted path does not double them, and blanks that stood
    // inside them can then be trimmed.
    RemoveQuotes(&sText);
    WQString sResult = ToWQ(sText);
    sResult.Trim();
    return WQString(u"\"") + sResult + WQString(u"\"");
}

WQString WQGetPathSeparator()
{
    return WQString(u"\\");
}
