#pragma once

#include <cstdarg>
#include <cstddef>

namespace rvk {

// Bounded, null-tolerant forms of the run-time library's memory, text and formatting
// functions. Bad arguments give false or -1; nothing is thrown.
class System
{
public:
    // count 0 succeeds without touching anything; a null pointer or count above
    // destinationSize copies nothing and clears the destination (when there is one).
    static bool memcpy(void* destination, size_t destinationSize, const void* source, size_t count);
    static bool strcpy(char* destination, size_t destinationSize, const char* source);
    static bool strcat(char* destination, size_t destinationSize, const char* source);

    // At most bufferSize - 1 characters and always a terminator; the count written, or -1
    // when the output was cut or the buffer, the size or the format is missing.
    static int sprintf(char* buffer, size_t bufferSize, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;
    static int vsprintf(char* buffer, size_t bufferSize, const char* format, va_list args);

    // The same over 16-bit units with a 16-bit format: "%ls" takes const char16_t* text
    // (and "%lc" a char16_t), "%s" narrow text widened byte by byte with sign extension.
    static int swprintf(char16_t* buffer, size_t bufferSize, const char16_t* format, ...);
    static int vswprintf(char16_t* buffer, size_t bufferSize, const char16_t* format, va_list args);

    static size_t strlen(const char* str);
    static int strcmp(const char* a, const char* b);

    static bool isBigEndian();

    // Asks for a large buffer that is about to be filled to be backed by huge pages, where the
    // system offers them on request: its first writes then fault far less often. Small
    // buffers and systems without the request are left alone.
    static void adviseHugePages(void* data, size_t size);
    // Maps in at once the whole pages of a large buffer that is about to be written in full,
    // which costs far less than a fault on each page as it is first written. The contents stay
    // as they are; small buffers and systems without the request are left alone.
    static void populatePages(void* data, size_t size);
    // Gives the whole pages inside a buffer whose contents are no longer wanted back to the
    // system at once, before the buffer itself is freed; reading them afterwards gives zeros.
    static void releasePages(void* data, size_t size);
};

}  // namespace rvk
