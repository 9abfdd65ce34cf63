#pragma once

#include <cstdarg>
#include <cstddef>

namespace rvk {

class String;

// Debug output: each text goes to the framework console followed by a line break. There is
// no debugger channel on this platform.
class Trace
{
public:
    static constexpr size_t MAX_FORMATTED_LENGTH = 4000;

    static void show(const String& message);
    static void show(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;
    static void showFileLineNumber(const String& file, int line, const String& message);

    // printf-style into buffer, cut at bufferSize - 1 characters; always terminated.
    static void formatInto(char* buffer, size_t bufferSize, const char* format, va_list args);
};

// The library is built without multi-core support: the switch stays false.
bool isMultiCoreEnabled();
void setMultiCoreEnabled(bool enable);
const char* multiCoreSupportText();

}  // namespace rvk
