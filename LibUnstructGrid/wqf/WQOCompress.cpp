// bzip2 buffer-to-buffer compression of the data sections of legacy result files.
#include "WQOCompress.h"

#include <bzlib.h>

#include <algorithm>
#include <cstring>

#include "rvkAssert.h"

namespace {

constexpr int BLOCK_SIZE_100K = 9;
constexpr int WORK_FACTOR = 30;

// First output capacity when the stream's real length is not known yet: the whole announced
// size up to this, then doubling as the stream really yields more.
constexpr int INITIAL_DECOMPRESS_CAPACITY = 64 << 20;

}  // namespace

bool WQCompressBuffer(unsigned char* pDst, unsigned* puiDstLen, const unsigned char* pSrc, unsigned uiSrcLen,
                      bool* pbOutputFull)
{
    if (pbOutputFull) *pbOutputFull = false;
    if (!pDst || !puiDstLen || !pSrc) return false;

    const int iResult = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(pDst), puiDstLen,
                                                 const_cast<char*>(reinterpret_cast<const char*>(pSrc)), uiSrcLen,
                                                 BLOCK_SIZE_100K, 0, WORK_FACTOR);
    if (iResult == BZ_OUTBUFF_FULL && pbOutputFull) *pbOutputFull = true;
    return iResult == BZ_OK;
}

bool WQDecompressBuffer(unsigned char* pDst, unsigned* puiDstLen, const unsigned char* pSrc, unsigned uiSrcLen)
{
    if (!pDst || !puiDstLen || !pSrc) return false;

    // The stream interface stops at the end of the first stream, so trailing bytes are ignored.
    bz_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return false;

    stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(pSrc));
    stream.avail_in = uiSrcLen;
    stream.next_out = reinterpret_cast<char*>(pDst);
    stream.avail_out = *puiDstLen;

    int iResult = BZ_OK;
    while (iResult == BZ_OK)
    {
        const unsigned uiInBefore = stream.avail_in;
        const unsigned uiOutBefore = stream.avail_out;
        iResult = BZ2_bzDecompress(&stream);
        // No progress: the input ended early or the output is full.
        if (iResult == BZ_OK && stream.avail_in == uiInBefore && stream.avail_out == uiOutBefore) break;
    }
    const unsigned uiWritten = *puiDstLen - stream.avail_out;
    BZ2_bzDecompressEnd(&stream);
    if (iResult != BZ_STREAM_END) return false;
    *puiDstLen = uiWritten;
    return true;
}

bool WQDecompressExact(const unsigned char* pSrc, unsigned uiSrcLen, int iExpectedSize, WQUbyteArray* paubOut)
{
    RVK_ASSERT(paubOut);
    // Storage already there is reused; the output never grows beyond what the stream yields.
    paubOut->SetNumItems(0);
    if (!pSrc || uiSrcLen == 0 || iExpectedSize < 1) return false;

    bz_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return false;

    // The stream's own state is released whatever ends the decompression.
    struct StreamEnd
    {
        bz_stream* pStream;
        ~StreamEnd() { BZ2_bzDecompressEnd(pStream); }
    } streamEnd{&stream};

    int iCapacity = std::min(iExpectedSize, std::max(INITIAL_DECOMPRESS_CAPACITY, paubOut->GetNumAllocated()));
    if (paubOut->GetNumAllocated() >= iCapacity)
        paubOut->SetNumItems(iCapacity);
    else
        paubOut->Allocate(iCapacity, -1, true);
    stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(pSrc));
    stream.avail_in = uiSrcLen;

    int iWritten = 0;
    int iResult = BZ_OK;
    bool bTooLong = false;
    for (;;)
    {
        if (iWritten == iCapacity)
        {
            if (iCapacity == iExpectedSize)
            {
                // Full: the stream must end here. One probe byte tells a longer stream apart.
                char cProbe;
                stream.next_out = &cProbe;
                stream.avail_out = 1;
                iResult = BZ2_bzDecompress(&stream);
                bTooLong = stream.avail_out == 0;
                break;
            }
            iCapacity = static_cast<int>(std::min<long long>(2LL * iCapacity, iExpectedSize));
            paubOut->Resize(iCapacity, -1, true);
        }
        stream.next_out = reinterpret_cast<char*>(paubOut->GetPtr() + iWritten);
        stream.avail_out = static_cast<unsigned>(iCapacity - iWritten);
        const unsigned uiInBefore = stream.avail_in;
        iResult = BZ2_bzDecompress(&stream);
        const int iProduced = (iCapacity - iWritten) - static_cast<int>(stream.avail_out);
        iWritten += iProduced;
        if (iResult != BZ_OK) break;
        if (iProduced == 0 && stream.avail_in == uiInBefore) break;  // stalled: the input ended early
    }

    if (iResult != BZ_STREAM_END || bTooLong || iWritten != iExpectedSize)
    {
        paubOut->SetNumItems(0);
        return false;
    }
    paubOut->SetNumItems(iWritten);
    return true;
}

bool WQCompressArray(const WQUbyteArray& aubIn, WQUbyteArray* paubOut)
{
    RVK_ASSERT(paubOut);
    const long long llCapacity = std::max<long long>(4LL * aubIn.GetNumItems(), 64);
    if (llCapacity > 0x7FFFFFFF) return false;
    paubOut->Allocate(static_cast<int>(llCapacity), -1, true);
    unsigned uiLen = static_cast<unsigned>(llCapacity);
    static const unsigned char ubEmpty = 0;
    const unsigned char* pSrc = aubIn.GetNumItems() > 0 ? aubIn.GetPtr() : &ubEmpty;
    if (!WQCompressBuffer(paubOut->GetPtr(), &uiLen, pSrc, static_cast<unsigned>(aubIn.GetNumItems())))
        return false;
    paubOut->SetNumItems(static_cast<int>(uiLen));
    return true;
}

bool WQDecompressArray(const WQUbyteArray& aubIn, WQUbyteArray* paubOut, int iOriginalSize)
{
    RVK_ASSERT(paubOut);
    if (iOriginalSize == 0 && aubIn.GetNumItems() == 0)
    {
        paubOut->Free();
        return true;
    }
    if (aubIn.GetNumItems() < 1) return false;
    return WQDecompressExact(aubIn.GetPtr(), static_cast<unsigned>(aubIn.GetNumItems()), iOriginalSize, paubOut);
}

bool WQDecompressArrayInPlace(WQUbyteArray* paubData, int iOriginalSize)
{
    RVK_ASSERT(paubData);
    const WQUbyteArray aubCopy(*paubData);
    return WQDecompressArray(aubCopy, paubData, iOriginalSize);
}
