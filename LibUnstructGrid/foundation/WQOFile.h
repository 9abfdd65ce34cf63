#pragma once

// Stream files opened from access-mode bits, binary files with byte swapping, 64-bit stream
// position helpers and string helpers for Windows-style paths (backslash separators, drive
// letters, "\\server\share").

#include <cstdint>
#include <cstdio>

#include "WQOString.h"

// Access-mode bits:
//   1 read, 2 write, 4 append (wins over read/write), 8 text (else binary),
//  16 with read and write: create or truncate ("w+") instead of opening an existing file,
//  32 with write (alone, or read and write with 16): open for update without truncating and
//     create the file when it is missing,
//  64 text encoded as Unicode.
class WQFile
{
public:
    WQFile(const WQString& sFileName, unsigned int uiMode);
    virtual ~WQFile();

    // Closes a stream that is open, then opens the file again.
    virtual bool Open();
    virtual void Close();
    // Whole items read or written.
    virtual int Read(void* pBuf, int iSize, int iNum);
    virtual int Write(const void* pBuf, int iSize, int iNum);

    bool Flush();
    bool Seek(std::int64_t iOffset);  // relative to the current position
    bool SeekToStart();
    bool SeekToEnd();
    bool IsEndOfFile();

    static bool IsValidAccessMode(unsigned int uiMode);
    // The stream, or null when the file cannot be opened.
    static FILE* OpenFile(const WQString& sFileName, unsigned int uiMode);

protected:
    // The platform open mode of a valid access mode; *pbRetryAsCreate tells whether a failed
    // open is tried again with every "r" turned into "w".
    static WQString BuildOpenMode(unsigned int uiMode, bool* pbRetryAsCreate);

    FILE* m_pFile;
    WQString m_sFileName;
    unsigned int m_uiMode;
};

// A file whose numbers may be stored in the other byte order.
class WQBinaryFile : public WQFile
{
public:
    WQBinaryFile(const WQString& sFileName, unsigned int uiMode, bool bSwapBytes);

    // Reverses the bytes of each item read when swapping is on.
    int Read(void* pBuf, int iSize, int iNum) override;
    virtual void SetSwapBytes(bool bSwapBytes);
    virtual bool GetSwapBytes();

    bool ReadInt(int* piVal);
    bool ReadFloat(float* pfVal);
    bool WriteInt(int iVal);
    bool WriteFloat(float fVal);

    // Reverses in place the bytes of each item; item sizes 2 to 32, others leave the data
    // unchanged.
    static void SwapBytes(void* pData, int iItemSize, int iNumItems);
    // Whether the file's first int lies in [iMin, iMax] only after reversing its bytes (or in
    // both forms). The stream is rewound.
    static bool DetectByteSwap(FILE* pFile, int iMin, int iMax);
    // Binary when the first 1024 bytes hold a control character other than tab, line feed and
    // carriage return, or the byte 255. The stream is rewound.
    static bool IsBinaryFile(FILE* pFile);

protected:
    bool m_bSwapBytes;
};

// Stream positions: 64-bit byte offsets from the start. A null stream gives false or 0.
std::int64_t WQGetFileLength(FILE* pFile);
bool WQGetFilePosition(FILE* pFile, std::int64_t* pPosition);
bool WQSetFilePosition(FILE* pFile, std::int64_t iPosition);
bool WQSeekFile(FILE* pFile, std::int64_t iOffset);
bool WQRewindFile(FILE* pFile);
bool WQSeekFileEnd(FILE* pFile);

// Access tests; iMode 0 read, 1 write, 2 read and write, 3 existence.
bool WQCheckFileAccess(const char16_t* szFileName, int iMode);
// As WQCheckFileAccess, but write access to a missing file asks its folder.
bool WQCanAccessFile(const char16_t* szFileName, int iMode);

// Path strings; the separator is the backslash ("/" only where noted).
WQString WQGetFolder(const WQString& sPath, bool bWithTrailingBackslash);
WQString WQGetFileName(const WQString& sPath, bool bWithExtension);
WQString WQGetFileExtension(const WQString& sPath);  // dot included
// Appends the extension, or replaces an equal one (case-insensitive) or, with bReplace, any.
void WQSetFileExtension(WQString* psFileName, WQString sExtension, bool bReplace = false);
void WQReplaceFileExtension(WQString* psFileName, WQString sExtension);
bool WQRemoveFileExtension(WQString* psFileName);  // "/" counts when there is no backslash
bool WQIsRelativePath(const WQString& sPathName);
// Both take "\" and "/" as separators.
WQString WQGetRelativePath(const WQString& sPath, const WQString& sBasePath);
WQString WQGetAbsolutePath(const WQString& sRelPath, const WQString& sBasePath);
// Folders next to the head replaced by "\...\" until the path fits.
WQString WQGetCompactPath(const WQString& sPath, const WQString& sRefFolder, int iMaxLength);
WQString WQJoinPath(const WQString& sFolder, const WQString& sName);
WQString WQToBackslashes(const WQString& sPath);
bool WQIsSamePath(WQString sPath1, WQString sPath2);  // trimmed, "/" as "\", case-insensitive
WQString WQQuotePath(WQString sPath);
WQString WQGetPathSeparator();
