#pragma once

// bzip2 buffer-to-buffer compression of the data sections of legacy result files.

#include "WQOByteArray.h"

// Block size 9, work factor 30. *puiDstLen: capacity on entry, compressed length on success.
// *pbOutputFull tells whether a failure came from a too small output.
bool WQCompressBuffer(unsigned char* pDst, unsigned* puiDstLen, const unsigned char* pSrc, unsigned uiSrcLen,
                      bool* pbOutputFull = nullptr);
// One bzip2 stream; bytes after its end are ignored. False for a corrupt or early-ending stream
// and for an output that is too small.
bool WQDecompressBuffer(unsigned char* pDst, unsigned* puiDstLen, const unsigned char* pSrc, unsigned uiSrcLen);

// Decompresses one stream that must yield exactly iExpectedSize bytes into *paubOut. The output
// grows with what the stream really yields, so a false size in a file never allocates more than
// the stream produces. False, with *paubOut empty, for a corrupt stream, one that yields more or
// fewer bytes, or a size below 1. A failed allocation (std::bad_alloc) reaches the caller, the
// stream's own memory released.
bool WQDecompressExact(const unsigned char* pSrc, unsigned uiSrcLen, int iExpectedSize, WQUbyteArray* paubOut);

// Output sized to 4 x input (at least 64 bytes); its item count is the compressed length.
bool WQCompressArray(const WQUbyteArray& aubIn, WQUbyteArray* paubOut);
// iOriginalSize 0 with an empty input: empty output, true. Otherwise the stream must yield
// exactly iOriginalSize bytes.
bool WQDecompressArray(const WQUbyteArray& aubIn, WQUbyteArray* paubOut, int iOriginalSize);
bool WQDecompressArrayInPlace(WQUbyteArray* paubData, int iOriginalSize);
