#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class WQRGBImage;
namespace rvk {
class String;
}
struct jpeg_compress_struct;
struct jpeg_decompress_struct;

// The stream the JPEG codec reads and writes through, called with an opaque handle.
typedef size_t (*WQFxJpegReadFunction)(void* pBuffer, size_t uiItemSize, size_t uiItemCount, void* pHandle);
typedef size_t (*WQFxJpegWriteFunction)(const void* pBuffer, size_t uiItemSize, size_t uiItemCount, void* pHandle);
typedef int (*WQFxJpegSeekFunction)(void* pHandle, long iOffset, int iOrigin);  // 0 or -1
typedef long (*WQFxJpegTellFunction)(void* pHandle);

struct WQFxJpegStreamFunctions
{
    WQFxJpegReadFunction read;    // whole items read
    WQFxJpegWriteFunction write;  // items written
    WQFxJpegSeekFunction seek;
    WQFxJpegTellFunction tell;
};

// Over a C FILE (the handle is the FILE*).
void WQFxJpegInitFileFunctions(WQFxJpegStreamFunctions* pFunctions);
// Over a memory stream of WQFxJpegCreateMemoryStream.
void WQFxJpegInitMemoryFunctions(WQFxJpegStreamFunctions* pFunctions);

// The record behind a memory handle; the handle is a cell holding a pointer to it.
struct WQFxJpegMemoryBuffer
{
    int32_t iOwned;  // 1: grows on writing and is freed with the stream; 0: borrowed, read only
    uint32_t uiLength;
    uint32_t uiCapacity;
    uint32_t uiPosition;
    unsigned char* pData;
};

// Borrows the bytes when given data and a size, else an empty growable stream; null when out of memory.
void* WQFxJpegCreateMemoryStream(const unsigned char* pData, unsigned int uiSize);
void WQFxJpegReleaseMemoryStream(void* pHandle);
// 0 for a null handle, else 1.
int WQFxJpegGetMemoryStreamData(void* pHandle, unsigned char** ppData, unsigned int* puiLength);
size_t WQFxJpegReadMemoryStream(void* pBuffer, size_t uiItemSize, size_t uiItemCount, void* pHandle);
size_t WQFxJpegWriteMemoryStream(const void* pBuffer, size_t uiItemSize, size_t uiItemCount, void* pHandle);

// libjpeg source and destination managers over a stream, and a source over a fixed buffer.
void WQFxJpegSetStreamSource(jpeg_decompress_struct* pInfo, void* pHandle, const WQFxJpegStreamFunctions& functions);
void WQFxJpegSetStreamDestination(jpeg_compress_struct* pInfo, void* pHandle, const WQFxJpegStreamFunctions& functions);
void WQFxJpegSetMemorySource(jpeg_decompress_struct* pInfo, const unsigned char* pBuffer, size_t uiNumBytes);

// Baseline JPEG at quality 100; the image's last row in memory is the stream's first line.
bool WQFxJpegEncode(const WQFxJpegStreamFunctions& functions, const WQRGBImage* pImage, void* pHandle);
// Three-component streams only, decoded to RGB; the stream's first line becomes the last row.
bool WQFxJpegDecode(const WQFxJpegStreamFunctions& functions, void* pHandle, WQRGBImage* pImage);

// Images wider or higher than this are refused before their pixels are allocated: a small
// stream can declare a huge image.
const int WQFX_MAX_IMAGE_SIDE = 8192;

// The width and height a JPEG stream declares; false when its header cannot be read.
bool WQFxJpegReadSize(const unsigned char* pubData, size_t uiNumBytes, int* piWidth, int* piHeight);

// Replaces the buffer's contents with the JPEG bytes of the image.
bool WQFxJpegEncodeToMemory(const WQRGBImage& image, std::vector<unsigned char>* buffer);
bool WQFxJpegDecodeFromMemory(WQRGBImage* image, const std::vector<unsigned char>& buffer);
bool WQFxJpegReadFile(WQRGBImage* image, const rvk::String& fileName);
