/*
 * Encodes and decodes JPEG images with libjpeg through a table of stream functions, so one codec
 * serves both C files and memory, and stores images in archive entries on top of it. A handle and
 * its table go into a source or destination manager; libjpeg calls that manager back for buffers
 * of bytes while EncodeRows and DecodeRows move one pixel row at a time. The callers of these two
 * flip the image, because its rows and the stream's lines run in opposite order. A libjpeg error
 * jumps back to the setjmp of the function that owns the codec object, which destroys the object
 * and returns false.
 */
#include "WQOWQFxImageJpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <jpeglib.h>
#include <jerror.h>

#include "WQOFile.h"
#include "WQOImage.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxMainDocument.h"
#include "rvkAssert.h"
#include "rvkFile.h"
#include "rvkString.h"
#include "rvkXmlDocument.h"

// The message is composed only when the logger would write it.
#define WQFX_LOG_ERROR(message)                                                       \
    do                                                                                \
    {                                                                                 \
        if (m_logger->isErrorEnabled())                                               \
            LogError((message), __FILE__, __PRETTY_FUNCTION__, __LINE__);             \
    } while (false)

namespace {

// Size of the codec's input and output buffers, and also the first capacity of a growing memory
// stream.
const size_t STREAM_BUFFER_SIZE = 4096;
const uint32_t MAX_MEMORY_CAPACITY = 2147483647u;
// From this capacity on, doubling would reach 2147483648, one past the maximum, so growth goes
// straight to MAX_MEMORY_CAPACITY.
const uint32_t CAPACITY_LAST_DOUBLING = 1073741824u;

// ---- Error handling: libjpeg's errors jump back to the encode or decode call ----

struct ErrorManager
{
    // Must stay the first member: libjpeg keeps only a pointer to it, and ErrorExit casts that
    // pointer back to the whole ErrorManager.
    jpeg_error_mgr pub;
    // Must be filled by setjmp before the first libjpeg call that can fail, and is valid only
    // while the function that called setjmp is still running.
    std::jmp_buf jump;
};

// The codec never prints: messages, warnings included, are formatted and dropped.
void OutputMessage(j_common_ptr pInfo)
{
    char szBuffer[JMSG_LENGTH_MAX];
    (*pInfo->err->format_message)(pInfo, szBuffer);
}

// libjpeg relies on this function not returning. The jump makes the waiting setjmp return 1, which
// leads into its cleanup branch.
void ErrorExit(j_common_ptr pInfo)
{
    (*pInfo->err->output_message)(pInfo);
    std::longjmp(reinterpret_cast<ErrorManager*>(pInfo->err)->jump, 1);
}

void InitErrorManager(ErrorManager* pError)
{
    // Fills the whole table with the library's defaults, so the two replacements below have to
    // come after it.
    jpeg_std_error(&pError->pub);
    pError->pub.error_exit = ErrorExit;
    pError->pub.output_message = OutputMessage;
}

// ---- File stream ----

size_t FileRead(void* pBuffer, size_t uiItemSize, size_t uiItemCount, void* pHandle)
{
    if (!pHandle) return 0;
    return std::fread(pBuffer, uiItemSize, uiItemCount, static_cast<FILE*>(pHandle));
}

size_t FileWrite(const void* pBuffer, size_t uiItemSize, size_t uiItemCount, void* pHandle)
{
    if (!pHandle) return 0;
    return std::fwrite(pBuffer, uiItemSize, uiItemCount, static_cast<FILE*>(pHandle));
}

// Origins are 0 for the start, 1 for the current position and 2 for the end; another value counts
// as the start.
int FileSeek(void* pHandle, long iOffset, int iOrigin)
{
    if (!pHandle) return -1;
    const int iWhence = iOrigin == 1 ? SEEK_CUR : (iOrigin == 2 ? SEEK_END : SEEK_SET);
    return std::fseek(static_cast<FILE*>(pHandle), iOffset, iWhence) == 0 ? 0 : -1;
}

long FileTell(void* pHandle)
{
    if (!pHandle) return -1;
    return std::ftell(static_cast<FILE*>(pHandle));
}

// ---- Memory stream ----

WQFxJpegMemoryBuffer* MemoryRecord(void* pHandle)
{
    // Gives null for a null handle too, so callers need to test only the record.
    return pHandle ? *static_cast<WQFxJpegMemoryBuffer**>(pHandle) : nullptr;
}

// Moves the position without touching the data. With a length of 100, origin 2 and offset -20 lead
// to position 80. A target past the end is accepted: reads there return nothing, and a write first
// fills the gap.
int MemorySeek(void* pHandle, long iOffset, int iOrigin)
{
    WQFxJpegMemoryBuffer* pRecord = MemoryRecord(pHandle);
    if (!pRecord) return -1;
    long long iBase = 0;
    if (iOrigin == 1)
        iBase = pRecord->uiPosition;
    else if (iOrigin == 2)
        iBase = pRecord->uiLength;
    // Computed in a signed 64-bit type, so that a negative target or one beyond 32 bits is seen
    // before the value is narrowed.
    const long long iTarget = iBase + iOffset;
    if (iTarget < 0 || iTarget > static_cast<long long>(std::numeric_limits<uint32_t>::max())) return -1;
    pRecord->uiPosition = static_cast<uint32_t>(iTarget);
    return 0;
}

long MemoryTell(void* pHandle)
{
    const WQFxJpegMemoryBuffer* pRecord = MemoryRecord(pHandle);
    return pRecord ? static_cast<long>(pRecord->uiPosition) : -1;
}

// ---- Source managers ----

struct StreamSource
{
    // Must stay first, as the callbacks cast libjpeg's pointer to this member back to the
    // StreamSource.
    jpeg_source_mgr pub;
    void* pHandle;
    WQFxJpegStreamFunctions functions;
    JOCTET* pBuffer;
    // TRUE until the first bytes arrive; it tells an empty stream from one that ends early.
    boolean bStartOfFile;
};

struct MemorySource
{
    jpeg_source_mgr pub;
    // Room for a made-up end marker, since the caller's buffer is read-only. It lives as long as
    // the source, so libjpeg can still read it after the callback has returned.
    JOCTET aEndOfImage[2];
};

void StreamInitSource(j_decompress_ptr pInfo)
{
    reinterpret_cast<StreamSource*>(pInfo->src)->bStartOfFile = TRUE;
}

// Called by libjpeg when its input is used up. Each refill overwrites the buffer from its start;
// TRUE promises at least one new byte, FALSE suspends the codec.
boolean StreamFillInputBuffer(j_decompress_ptr pInfo)
{
    StreamSource* pSource = reinterpret_cast<StreamSource*>(pInfo->src);
    // With an item size of 1 the result is a byte count, so a short last read still delivers all
    // its bytes. A table without a read function acts as an empty stream.
    size_t uiRead = pSource->functions.read
                        ? pSource->functions.read(pSource->pBuffer, 1, STREAM_BUFFER_SIZE, pSource->pHandle)
                        : 0;
    // Keeps bytes_in_buffer within the buffer even if a stream function reports more than it was
    // asked for.
    if (uiRead > STREAM_BUFFER_SIZE) uiRead = STREAM_BUFFER_SIZE;
    if (uiRead == 0)
    {
        // Suspends the codec, so jpeg_read_header does not return JPEG_HEADER_OK and DecodeRows
        // gives up.
        if (pSource->bStartOfFile) return FALSE;
        // Data that ends early reads as if an end-of-image marker followed.
        WARNMS(pInfo, JWRN_JPEG_EOF);
        pSource->pBuffer[0] = 0xFF;
        pSource->pBuffer[1] = JPEG_EOI;
        uiRead = 2;
    }
    pSource->pub.next_input_byte = pSource->pBuffer;
    pSource->pub.bytes_in_buffer = uiRead;
    pSource->bStartOfFile = FALSE;
    return TRUE;
}

// Shared by both source managers, as it refills through the function pointer. To skip 5000 bytes
// with 1000 buffered, it drops the 1000, refills with 4096 and steps over 4000, which leaves 96.
// The stream is read through rather than seeked.
void SkipInputData(j_decompress_ptr pInfo, long iNumBytes)
{
    jpeg_source_mgr* pSource = pInfo->src;
    if (iNumBytes < 1) return;
    while (iNumBytes > static_cast<long>(pSource->bytes_in_buffer))
    {
        iNumBytes -= static_cast<long>(pSource->bytes_in_buffer);
        if (!(*pSource->fill_input_buffer)(pInfo))
        {
            pSource->bytes_in_buffer = 0;
            return;
        }
    }
    pSource->next_input_byte += iNumBytes;
    pSource->bytes_in_buffer -= static_cast<size_t>(iNumBytes);
}

// Nothing to release: the buffer belongs to libjpeg's memory pool and the handle to the caller.
void TermSource(j_decompress_ptr) {}

// The data pointers are already set by WQFxJpegSetMemorySource, so there is nothing to prepare.
void MemoryInitSource(j_decompress_ptr) {}

// All the data is available from the start, so a request for more means that it has run out. The
// decoder then gets an end-of-image marker and finishes with what it has.
boolean MemoryFillInputBuffer(j_decompress_ptr pInfo)
{
    MemorySource* pSource = reinterpret_cast<MemorySource*>(pInfo->src);
    WARNMS(pInfo, JWRN_JPEG_EOF);
    pSource->aEndOfImage[0] = 0xFF;
    pSource->aEndOfImage[1] = JPEG_EOI;
    pSource->pub.next_input_byte = pSource->aEndOfImage;
    pSource->pub.bytes_in_buffer = 2;
    return TRUE;
}

// ---- Destination manager ----

struct StreamDestination
{
    // Must stay first, for the same cast as in StreamSource.
    jpeg_destination_mgr pub;
    void* pHandle;
    WQFxJpegStreamFunctions functions;
    // Allocated anew for each image by InitDestination; null before that.
    JOCTET* pBuffer;
};

// Returns the number of bytes written. Without a write function that is 0, which both callers take
// as a failure.
size_t DestinationWrite(StreamDestination* pDestination, size_t uiNumBytes)
{
    if (!pDestination->functions.write) return 0;
    return pDestination->functions.write(pDestination->pBuffer, 1, uiNumBytes, pDestination->pHandle);
}

// Run by jpeg_start_compress. The buffer comes from the image pool, which libjpeg empties when the
// image is finished or the object destroyed, so nobody frees it by hand.
void InitDestination(j_compress_ptr pInfo)
{
    StreamDestination* pDestination = reinterpret_cast<StreamDestination*>(pInfo->dest);
    pDestination->pBuffer = static_cast<JOCTET*>(
        (*pInfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(pInfo), JPOOL_IMAGE, STREAM_BUFFER_SIZE));
    pDestination->pub.next_output_byte = pDestination->pBuffer;
    pDestination->pub.free_in_buffer = STREAM_BUFFER_SIZE;
}

// libjpeg calls this when the buffer is full, and expects the whole buffer to be written whatever
// free_in_buffer says at that moment. FALSE suspends the codec; jpeg_write_scanlines then takes no
// line and EncodeRows stops.
boolean EmptyOutputBuffer(j_compress_ptr pInfo)
{
    StreamDestination* pDestination = reinterpret_cast<StreamDestination*>(pInfo->dest);
    if (DestinationWrite(pDestination, STREAM_BUFFER_SIZE) < STREAM_BUFFER_SIZE) return FALSE;
    pDestination->pub.next_output_byte = pDestination->pBuffer;
    pDestination->pub.free_in_buffer = STREAM_BUFFER_SIZE;
    return TRUE;
}

// Run by jpeg_finish_compress to write the part-filled last buffer: with 96 bytes free, 4000 are
// written. ERREXIT jumps back into EncodeRows, which returns false.
void TermDestination(j_compress_ptr pInfo)
{
    StreamDestination* pDestination = reinterpret_cast<StreamDestination*>(pInfo->dest);
    const size_t uiNumBytes = STREAM_BUFFER_SIZE - pDestination->pub.free_in_buffer;
    // A lost tail would leave a cut-off stream behind a successful encode.
    if (uiNumBytes > 0 && DestinationWrite(pDestination, uiNumBytes) < uiNumBytes) ERREXIT(pInfo, JERR_FILE_WRITE);
}

// ---- Codec (no objects with destructors may live here: libjpeg errors leave by longjmp) ----

bool EncodeRows(const WQFxJpegStreamFunctions& functions, const unsigned char* pubPixels, int iWidth, int iHeight,
                void* pHandle)
{
    jpeg_compress_struct info;
    // With the memory manager pointer zeroed, jpeg_destroy_compress does nothing harmful if
    // creation itself fails and jumps back.
    std::memset(&info, 0, sizeof(info));
    ErrorManager error;
    InitErrorManager(&error);
    // Has to be set before jpeg_create_compress, which can already report errors through it.
    info.err = &error.pub;
    if (setjmp(error.jump))
    {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // Comes after creation, because the manager is allocated from the codec's own memory pool.
    WQFxJpegSetStreamDestination(&info, pHandle, functions);

    info.image_width = static_cast<JDIMENSION>(iWidth);
    info.image_height = static_cast<JDIMENSION>(iHeight);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs the input colour space set above, and resets the quality, so jpeg_set_quality must
    // follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);

    const size_t uiRowBytes = static_cast<size_t>(iWidth) * 3;
    // jpeg_write_scanlines takes rows that are not const, so each row is copied here first. The
    // row is pool memory and goes away with the codec object.
    JSAMPARRAY apRow = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                  static_cast<JDIMENSION>(uiRowBytes), 1);
    while (info.next_scanline < info.image_height)
    {
        std::memcpy(apRow[0], pubPixels + static_cast<size_t>(info.next_scanline) * uiRowBytes, uiRowBytes);
        // No line taken means the stream refused the data; retrying would never end.
        if (jpeg_write_scanlines(&info, apRow, 1) != 1)
        {
            jpeg_destroy_compress(&info);
            return false;
        }
    }
    // Writes the tail through TermDestination, so an error can still jump back here and turn the
    // result into false.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

bool DecodeRows(const WQFxJpegStreamFunctions& functions, void* pHandle, WQRGBImage* pImage)
{
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof(info));
    ErrorManager error;
    InitErrorManager(&error);
    info.err = &error.pub;
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    WQFxJpegSetStreamSource(&info, pHandle, functions);

    // Asks for comment and application markers to be kept at up to 65535 bytes each; this has to
    // precede jpeg_read_header, which reads them.
    jpeg_save_markers(&info, JPEG_COM, 0xFFFF);
    for (int i = 0; i < 16; i++) jpeg_save_markers(&info, JPEG_APP0 + i, 0xFFFF);

    // An empty stream suspends instead of failing.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.scale_denom = 1;
    // Tested before jpeg_start_decompress, which already allocates working memory according to the
    // image size.
    if (info.image_width > static_cast<JDIMENSION>(WQFX_MAX_IMAGE_SIDE) ||
        info.image_height > static_cast<JDIMENSION>(WQFX_MAX_IMAGE_SIDE))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Greyscale streams with one component and CMYK streams with four are refused here, because
    // the target holds exactly three bytes per pixel.
    if (!jpeg_start_decompress(&info) || info.num_components != 3 || info.output_components != 3)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Up to this point a failure leaves pImage untouched. After it, a failed decode can leave the
    // image with its new size and only some of its rows.
    if (!pImage->Allocate(static_cast<int>(info.output_width), static_cast<int>(info.output_height), true) ||
        !pImage->GetData())
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    unsigned char* pubPixels = pImage->GetData();
    const size_t uiRowBytes = static_cast<size_t>(info.output_width) * info.output_components;
    while (info.output_scanline < info.output_height)
    {
        // libjpeg writes straight into the image. Rows are packed without padding: at the largest
        // width of 8192 pixels a row takes 24576 bytes.
        JSAMPROW pRow = pubPixels + static_cast<size_t>(info.output_scanline) * uiRowBytes;
        if (jpeg_read_scanlines(&info, &pRow, 1) != 1)
        {
            jpeg_destroy_decompress(&info);
            return false;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The name alone chooses the format, on writing and on reading alike, so both must keep using this
// test. Case is ignored.
bool IsRawImageName(const WQString& sFilename)
{
    return WQGetFileExtension(sFilename).CompareNoCase(WQString(u".raw")) == 0;
}

// Shifts instead of copying memory, so the stored order does not depend on the processor: 640
// becomes the bytes 128, 2, 0, 0.
void PutInt32LE(unsigned char* pubTarget, int iValue)
{
    const uint32_t uiValue = static_cast<uint32_t>(iValue);
    for (int i = 0; i < 4; i++) pubTarget[i] = static_cast<unsigned char>(uiValue >> (8 * i));
}

// The inverse of PutInt32LE. Four bytes of 255 give -1, so callers must check the sign.
int GetInt32LE(const unsigned char* pubSource)
{
    uint32_t uiValue = 0;
    for (int i = 0; i < 4; i++) uiValue |= static_cast<uint32_t>(pubSource[i]) << (8 * i);
    return static_cast<int>(uiValue);
}

}  // namespace

// ---- Streams ----

void WQFxJpegInitFileFunctions(WQFxJpegStreamFunctions* pFunctions)
{
    RVK_ASSERT(pFunctions);
    pFunctions->read = FileRead;
    pFunctions->write = FileWrite;
    pFunctions->seek = FileSeek;
    pFunctions->tell = FileTell;
}

void WQFxJpegInitMemoryFunctions(WQFxJpegStreamFunctions* pFunctions)
{
    // The table and the handle must match: these functions treat the handle as a cell that points
    // to a record, so a FILE* must not be passed to them.
    RVK_ASSERT(pFunctions);
    pFunctions->read = WQFxJpegReadMemoryStream;
    pFunctions->write = WQFxJpegWriteMemoryStream;
    pFunctions->seek = MemorySeek;
    pFunctions->tell = MemoryTell;
}

void* WQFxJpegCreateMemoryStream(const unsigned char* pData, unsigned int uiSize)
{
    WQFxJpegMemoryBuffer** ppCell = static_cast<WQFxJpegMemoryBuffer**>(std::malloc(sizeof(WQFxJpegMemoryBuffer*)));
    if (!ppCell) return nullptr;
    WQFxJpegMemoryBuffer* pRecord = static_cast<WQFxJpegMemoryBuffer*>(std::malloc(sizeof(WQFxJpegMemoryBuffer)));
    if (!pRecord)
    {
        std::free(ppCell);
        return nullptr;
    }
    // Borrowed bytes are not copied, so the caller must keep them alive until the stream is
    // released. A null pointer or a size of 0 gives an owned, empty stream instead.
    if (pData && uiSize > 0)
    {
        pRecord->iOwned = 0;
        pRecord->uiLength = uiSize;
        pRecord->uiCapacity = uiSize;
        pRecord->uiPosition = 0;
        pRecord->pData = const_cast<unsigned char*>(pData);  // never written: borrowed streams refuse writes
    }
    else
    {
        pRecord->iOwned = 1;
        pRecord->uiLength = 0;
        pRecord->uiCapacity = 0;
        pRecord->uiPosition = 0;
        // The first write allocates the buffer; until then the data pointer is null and the length
        // 0.
        pRecord->pData = nullptr;
    }
    *ppCell = pRecord;
    return ppCell;
}

void WQFxJpegReleaseMemoryStream(void* pHandle)
{
    WQFxJpegMemoryBuffer* pRecord = MemoryRecord(pHandle);
    if (!pRecord)
    {
        std::free(pHandle);
        return;
    }
    // Borrowed bytes stay with the caller; the record and the cell are freed in both cases.
    if (pRecord->iOwned) std::free(pRecord->pData);
    std::free(pRecord);
    std::free(pHandle);
}

// Hands out the stream's own buffer, not a copy. The pointer holds until the stream is released or
// a later write enlarges the buffer. Either output may be null.
int WQFxJpegGetMemoryStreamData(void* pHandle, unsigned char** ppData, unsigned int* puiLength)
{
    const WQFxJpegMemoryBuffer* pRecord = MemoryRecord(pHandle);
    if (!pRecord) return 0;
    if (ppData) *ppData = pRecord->pData;
    if (puiLength) *puiLength = pRecord->uiLength;
    return 1;
}

// Works like fread and delivers whole items only. With 6 bytes left, 3 items of 4 bytes asked for
// give 1 item; the 2 bytes left over are skipped, as the position moves to the end.
size_t WQFxJpegReadMemoryStream(void* pBuffer, size_t uiItemSize, size_t uiItemCount, void* pHandle)
{
    WQFxJpegMemoryBuffer* pRecord = MemoryRecord(pHandle);
    if (!pRecord || !pBuffer || uiItemSize == 0 || uiItemCount == 0) return 0;
    // After a seek past the end the unsigned difference would wrap to a huge number, hence the
    // comparison first.
    const size_t uiRemaining =
        pRecord->uiPosition < pRecord->uiLength ? pRecord->uiLength - pRecord->uiPosition : 0;
    const size_t uiWholeItems = uiRemaining / uiItemSize;
    const size_t uiNumItems = uiWholeItems < uiItemCount ? uiWholeItems : uiItemCount;
    if (uiNumItems > 0)
    {
        std::memcpy(pBuffer, pRecord->pData + pRecord->uiPosition, uiNumItems * uiItemSize);
        pRecord->uiPosition += static_cast<uint32_t>(uiNumItems * uiItemSize);
    }
    if (uiNumItems < uiItemCount) pRecord->uiPosition = pRecord->uiLength;
    return uiNumItems;
}

// Writes all the items or none: the result is uiItemCount or 0, and a refused write leaves the
// data, length and position as they were.
size_t WQFxJpegWriteMemoryStream(const void* pBuffer, size_t uiItemSize, size_t uiItemCount, void* pHandle)
{
    WQFxJpegMemoryBuffer* pRecord = MemoryRecord(pHandle);
    if (!pRecord || !pRecord->iOwned || !pBuffer || uiItemSize == 0 || uiItemCount == 0) return 0;
    // Dividing avoids overflow in the product; after this test the byte count is at most
    // 2147483647.
    if (uiItemCount > MAX_MEMORY_CAPACITY / uiItemSize) return 0;
    const uint64_t uiNumBytes = static_cast<uint64_t>(uiItemSize) * uiItemCount;
    const uint64_t uiNeeded = pRecord->uiPosition + uiNumBytes;

    uint64_t uiCapacity = pRecord->uiCapacity;
    // Capacity stays strictly above the end of the data. From 4096 bytes, a write ending at 4200
    // grows the buffer to 8192, and so does one ending at exactly 4096.
    while (uiCapacity <= uiNeeded)
    {
        if (uiCapacity == MAX_MEMORY_CAPACITY) return 0;
        if (uiCapacity == 0)
            uiCapacity = STREAM_BUFFER_SIZE;
        else if (uiCapacity >= CAPACITY_LAST_DOUBLING)
            uiCapacity = MAX_MEMORY_CAPACITY;
        else
            uiCapacity *= 2;
    }
    if (uiCapacity != pRecord->uiCapacity)
    {
        // For the first write the old pointer is null and realloc acts as malloc. On failure the
        // old block remains valid, so the record is changed only after the check.
        unsigned char* pNewData = static_cast<unsigned char*>(std::realloc(pRecord->pData, uiCapacity));
        if (!pNewData) return 0;
        pRecord->pData = pNewData;
        pRecord->uiCapacity = static_cast<uint32_t>(uiCapacity);
    }
    // A write after a seek past the end leaves zeros in the gap, not stale heap bytes.
    if (pRecord->uiPosition > pRecord->uiLength)
        std::memset(pRecord->pData + pRecord->uiLength, 0, pRecord->uiPosition - pRecord->uiLength);
    std::memcpy(pRecord->pData + pRecord->uiPosition, pBuffer, static_cast<size_t>(uiNumBytes));
    pRecord->uiPosition = static_cast<uint32_t>(uiNeeded);
    // Overwriting bytes inside the data leaves the length alone; only a write past the old end
    // extends it.
    if (pRecord->uiPosition > pRecord->uiLength) pRecord->uiLength = pRecord->uiPosition;
    return uiItemCount;
}

// ---- libjpeg managers ----

void WQFxJpegSetStreamSource(jpeg_decompress_struct* pInfo, void* pHandle, const WQFxJpegStreamFunctions& functions)
{
    RVK_ASSERT(pInfo);
    // The fill function identifies the kind of source. One of this kind is reused with its buffer;
    // another kind has a different layout and is replaced. Permanent pool memory lasts until the
    // codec object is destroyed, so a reused object does not allocate again.
    if (!pInfo->src || pInfo->src->fill_input_buffer != StreamFillInputBuffer)
    {
        j_common_ptr pCommon = reinterpret_cast<j_common_ptr>(pInfo);
        StreamSource* pNew =
            static_cast<StreamSource*>((*pInfo->mem->alloc_small)(pCommon, JPOOL_PERMANENT, sizeof(StreamSource)));
        pNew->pBuffer = static_cast<JOCTET*>((*pInfo->mem->alloc_small)(pCommon, JPOOL_PERMANENT, STREAM_BUFFER_SIZE));
        pInfo->src = &pNew->pub;
    }
    StreamSource* pSource = reinterpret_cast<StreamSource*>(pInfo->src);
    pSource->pHandle = pHandle;
    pSource->functions = functions;
    pSource->bStartOfFile = TRUE;
    pSource->pub.init_source = StreamInitSource;
    pSource->pub.fill_input_buffer = StreamFillInputBuffer;
    pSource->pub.skip_input_data = SkipInputData;
    pSource->pub.resync_to_restart = jpeg_resync_to_restart;
    pSource->pub.term_source = TermSource;
    pSource->pub.next_input_byte = nullptr;
    // Zero bytes make libjpeg call the fill function at its first request.
    pSource->pub.bytes_in_buffer = 0;
}

void WQFxJpegSetMemorySource(jpeg_decompress_struct* pInfo, const unsigned char* pBuffer, size_t uiNumBytes)
{
    RVK_ASSERT(pInfo);
    // The check protects the cast in MemoryFillInputBuffer, which needs the larger MemorySource
    // with its marker bytes.
    if (!pInfo->src || pInfo->src->fill_input_buffer != MemoryFillInputBuffer)
    {
        pInfo->src = static_cast<jpeg_source_mgr*>((*pInfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(pInfo), JPOOL_PERMANENT, sizeof(MemorySource)));
    }
    jpeg_source_mgr* pSource = pInfo->src;
    pSource->init_source = MemoryInitSource;
    pSource->fill_input_buffer = MemoryFillInputBuffer;
    pSource->skip_input_data = SkipInputData;
    pSource->resync_to_restart = jpeg_resync_to_restart;
    pSource->term_source = TermSource;
    // The bytes are used in place and must stay valid for as long as the codec object reads from
    // them.
    pSource->next_input_byte = pBuffer;
    pSource->bytes_in_buffer = pBuffer ? uiNumBytes : 0;
}

void WQFxJpegSetStreamDestination(jpeg_compress_struct* pInfo, void* pHandle, const WQFxJpegStreamFunctions& functions)
{
    RVK_ASSERT(pInfo);
    // Reuses a destination of this kind, as WQFxJpegSetStreamSource does for sources; another kind
    // may be too small for the StreamDestination fields.
    if (!pInfo->dest || pInfo->dest->empty_output_buffer != EmptyOutputBuffer)
    {
        pInfo->dest = static_cast<jpeg_destination_mgr*>((*pInfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(pInfo), JPOOL_PERMANENT, sizeof(StreamDestination)));
    }
    StreamDestination* pDestination = reinterpret_cast<StreamDestination*>(pInfo->dest);
    pDestination->pHandle = pHandle;
    pDestination->functions = functions;
    pDestination->pBuffer = nullptr;
    pDestination->pub.init_destination = InitDestination;
    pDestination->pub.empty_output_buffer = EmptyOutputBuffer;
    pDestination->pub.term_destination = TermDestination;
}

// ---- Codec ----

bool WQFxJpegEncode(const WQFxJpegStreamFunctions& functions, const WQRGBImage* pImage, void* pHandle)
{
    if (!pImage || !pHandle) return false;
    // The copy has three components; flipped, its first row is the image's last.
    WQRGBImage flipped(*pImage);
    flipped.FlipVertical();
    const WQIntSize2D size = flipped.GetSize();
    // The copy lives here and not in EncodeRows, because a longjmp out of libjpeg would pass over
    // its destructor.
    return EncodeRows(functions, flipped.GetData(), size.x, size.y, pHandle);
}

bool WQFxJpegDecode(const WQFxJpegStreamFunctions& functions, void* pHandle, WQRGBImage* pImage)
{
    if (!pHandle || !pImage) return false;
    if (!DecodeRows(functions, pHandle, pImage)) return false;
    // Undoes the flip made by WQFxJpegEncode, so an encoded and decoded image has its rows in the
    // original order.
    pImage->FlipVertical();
    return true;
}

bool WQFxJpegEncodeToMemory(const WQRGBImage& image, std::vector<unsigned char>* buffer)
{
    RVK_ASSERT(buffer);
    void* pHandle = WQFxJpegCreateMemoryStream(nullptr, 0);
    if (!pHandle) return false;
    WQFxJpegStreamFunctions functions;
    WQFxJpegInitMemoryFunctions(&functions);
    if (!WQFxJpegEncode(functions, &image, pHandle))
    {
        WQFxJpegReleaseMemoryStream(pHandle);
        return false;
    }
    unsigned char* pubData = nullptr;
    unsigned int uiLength = 0;
    WQFxJpegGetMemoryStreamData(pHandle, &pubData, &uiLength);
    // The bytes are copied because the stream's buffer is freed below. On an earlier failure the
    // caller's vector keeps its old contents.
    buffer->resize(uiLength);
    if (uiLength > 0) std::memcpy(buffer->data(), pubData, uiLength);
    WQFxJpegReleaseMemoryStream(pHandle);
    return true;
}

bool WQFxJpegReadSize(const unsigned char* pubData, size_t uiNumBytes, int* piWidth, int* piHeight)
{
    RVK_ASSERT(piWidth && piHeight);
    *piWidth = *piHeight = 0;
    // Both outputs are already 0 here and stay so on failure.
    if (!pubData || uiNumBytes == 0) return false;
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof(info));
    ErrorManager error;
    InitErrorManager(&error);
    info.err = &error.pub;
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    WQFxJpegSetMemorySource(&info, pubData, uiNumBytes);
    // Parses the header only; no pixels are decoded and no image memory is allocated.
    const bool bRead = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    if (bRead)
    {
        // JPEG dimensions are 16-bit, so they fit.
        *piWidth = static_cast<int>(info.image_width);
        *piHeight = static_cast<int>(info.image_height);
    }
    jpeg_destroy_decompress(&info);
    return bRead;
}

bool WQFxJpegDecodeFromMemory(WQRGBImage* image, const std::vector<unsigned char>& buffer)
{
    // The memory stream counts in 32 bits, so a larger size would be cut off by the cast below.
    if (buffer.size() > std::numeric_limits<unsigned int>::max()) return false;
    void* pHandle = WQFxJpegCreateMemoryStream(buffer.data(), static_cast<unsigned int>(buffer.size()));
    if (!pHandle) return false;
    WQFxJpegStreamFunctions functions;
    WQFxJpegInitMemoryFunctions(&functions);
    const bool bDecoded = WQFxJpegDecode(functions, pHandle, image);
    WQFxJpegReleaseMemoryStream(pHandle);
    return bDecoded;
}

bool WQFxJpegReadFile(WQRGBImage* image, const rvk::String& fileName)
{
    // Binary mode matters on Windows, where text mode would alter bytes that look like line ends.
    FILE* pFile = rvk::File::fopen(fileName, rvk::String("rb"));
    if (!pFile) return false;
    WQFxJpegStreamFunctions functions;
    WQFxJpegInitFileFunctions(&functions);
    const bool bDecoded = WQFxJpegDecode(functions, pFile, image);
    // Closed whether or not the decode worked, as the codec leaves the handle open.
    std::fclose(pFile);
    return bDecoded;
}

// ---- Image entries of the archive ----


bool WQFxAccess::WriteImage(const WQString& sFilename, const WQRGBImage& image)
{
    std::vector<unsigned char> aubBytes;
    // A raw entry is the width and the height, four bytes each, followed by the pixels in memory
    // order. Unlike the JPEG path, it does not flip the rows.
    if (IsRawImageName(sFilename))
    {
        const WQIntSize2D size = image.GetSize();
        const size_t uiPixelBytes = image.GetData() ? static_cast<size_t>(image.GetDataSize()) : 0;
        aubBytes.resize(8 + uiPixelBytes);
        PutInt32LE(&aubBytes[0], size.x);
        PutInt32LE(&aubBytes[4], size.y);
        if (uiPixelBytes > 0) std::memcpy(&aubBytes[8], image.GetData(), uiPixelBytes);
    }
    else if (!WQFxJpegEncodeToMemory(image, &aubBytes))
    {
        WQFX_LOG_ERROR(rvk::String("Error encoding JPEG image"));
        return false;
    }

    if (!WriteDataRaw(sFilename, aubBytes.data(), static_cast<unsigned int>(aubBytes.size()), true))
    {
        WQFX_LOG_ERROR(rvk::String("Error writing snapshot image to WQFx"));
        return false;
    }
    return true;
}

bool WQFxAccess::ReadImage(const WQString& sFilename, WQRGBImage* pImage)
{
    RVK_ASSERT(pImage);
    WQFxZipRawData rawData;
    if (!ReadDataRaw(sFilename, &rawData)) return false;
    const unsigned int uiNumBytesRead = rawData.GetNumBytes();
    const unsigned char* pubBytes = static_cast<const unsigned char*>(rawData.GetData());
    if (uiNumBytesRead == 0 || !pubBytes)
    {
        WQFX_LOG_ERROR(rvk::String("Error reading JPEG image from archive"));
        return false;
    }

    if (!IsRawImageName(sFilename))
    {
        int iWidth = 0, iHeight = 0;
        // DecodeRows would refuse such an image too, but without saying why; testing first gives
        // the log the size. If the header cannot be read, the decoder below reports the failure.
        if (WQFxJpegReadSize(pubBytes, uiNumBytesRead, &iWidth, &iHeight) &&
            (iWidth > WQFX_MAX_IMAGE_SIDE || iHeight > WQFX_MAX_IMAGE_SIDE))
        {
            WQFX_LOG_ERROR(rvk::String::compose("JPEG image '%1' of %2 x %3 pixels is larger than %4 x %4 pixels",
                                                {sFilename.ToRvkString(), rvk::String::number(iWidth),
                                                 rvk::String::number(iHeight), rvk::String::number(WQFX_MAX_IMAGE_SIDE)}));
            return false;
        }
        const std::vector<unsigned char> aubBytes(pubBytes, pubBytes + uiNumBytesRead);
        if (!WQFxJpegDecodeFromMemory(pImage, aubBytes))
        {
            WQFX_LOG_ERROR(rvk::String("Error decoding JPEG image '%1'").arg(sFilename.ToRvkString()));
            return false;
        }
        return true;
    }

    // The header's size must be backed by pixel bytes before any of them is copied.
    const int iWidth = uiNumBytesRead >= 8 ? GetInt32LE(pubBytes) : 0;
    // An entry shorter than its 8-byte header gives 0 for both sides, which the next test refuses.
    const int iHeight = uiNumBytesRead >= 8 ? GetInt32LE(pubBytes + 4) : 0;
    // The signs are tested before the casts, and the product is formed in 64 bits. An image of 640
    // x 480 needs 8 + 921600 = 921608 bytes; a longer entry is accepted and its extra bytes
    // ignored.
    const bool bValid = iWidth > 0 && iHeight > 0 && iWidth <= WQFX_MAX_IMAGE_SIDE && iHeight <= WQFX_MAX_IMAGE_SIDE &&
                        8 + static_cast<uint64_t>(iWidth) * static_cast<uint64_t>(iHeight) * 3 <= uiNumBytesRead;
    if (!bValid || !pImage->SetData(pubBytes + 8, iWidth, iHeight))
    {
        WQFX_LOG_ERROR(rvk::String::compose("Invalid raw image '%1': %2 bytes do not hold its header and pixels",
                                            {sFilename.ToRvkString(), rvk::String::number(uiNumBytesRead)}));
        return false;
    }
    return true;
}

// True does not promise a picture: a case without a snapshot also returns true, with the image
// just freed. False means that the case, its XML file or the snapshot entry could not be read.
bool WQFxAccess::GetCaseSnapshot(int iCaseID, WQRGBImage* pImage)
{
    RVK_ASSERT(pImage);
    pImage->Free();
    WQFxInfoCase caseInfo;
    if (!GetCaseByID(iCaseID, &caseInfo)) return false;
    // The lookup can succeed and still leave the ID at -1, which counts as a missing case.
    if (caseInfo.iID == -1)
    {
        WQFX_LOG_ERROR(rvk::String("The specified case does not exist (case ID %1)").arg(iCaseID));
        return false;
    }
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    if (!ReadXmlFile(caseInfo.sXmlFile, doc.p()))
    {
        WQFX_LOG_ERROR(rvk::String("Cannot read Case.xml (case ID %1)").arg(iCaseID));
        return false;
    }
    const rvk::XmlElement* pRoot = doc->rootElement("Case");
    if (!pRoot)
    {
        WQFX_LOG_ERROR(rvk::String("Invalid Case.xml file (case ID %1)").arg(iCaseID));
        return false;
    }
    const rvk::XmlElement* pSnapshot = pRoot->firstChildElement("Snapshot");
    if (!pSnapshot) return true;
    const WQString sEntry(pSnapshot->valueText());
    if (sEntry.IsEmpty()) return true;

    // The element's text is relative to the case's folder, and its extension later decides how
    // ReadImage reads the entry.
    const WQString sName = caseInfo.sFolder + WQFxPathSeparator() + sEntry;
    // Looked up separately, with logging off, so that a missing entry gets its own message instead
    // of a read error.
    if (InternalFindFile(sName, LOG_OFF) < 0)
    {
        WQFX_LOG_ERROR(rvk::String("Cannot find snapshot (case ID %1)").arg(iCaseID));
        return false;
    }
    if (!ReadImage(sName, pImage))
    {
        WQFX_LOG_ERROR(rvk::String("Error reading snapshot (case ID %1)").arg(iCaseID));
        return false;
    }
    return true;
}

