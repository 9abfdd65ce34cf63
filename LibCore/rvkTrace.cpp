#include "rvkTrace.h"

#include "rvkConsole.h"
#include "rvkString.h"
#include "rvkSystem.h"

#include <cstdio>
#include <string>

namespace rvk {

namespace {

bool s_multiCoreEnabled = false;

}  // namespace

void Trace::show(const String& message)
{
    // Units of 255 and above become '?'; the text ends at a NUL unit.
    std::string line(message.toAscii().ptr());
    line.push_back('\n');
    Console::write(line.data(), line.size());
}

void Trace::show(const char* format, ...)
{
    char buffer[MAX_FORMATTED_LENGTH + 1];
    va_list args;
    va_start(args, format);
    formatInto(buffer, sizeof(buffer), format, args);
    va_end(args);
    show(String(buffer));
}

void Trace::showFileLineNumber(const String& file, int line, const String& message)
{
    String text = file + String("(") + String::number(line) + String(")");
    if (!message.isEmpty()) text += String(": msg: ") + message;
    show(text);
}

void Trace::formatInto(char* buffer, size_t bufferSize, const char* format, va_list args)
{
    if (!buffer || bufferSize == 0) return;
    buffer[0] = '\0';
    if (!format) return;
    // A cut output (-1) still leaves the first bufferSize - 1 characters in place.
    System::vsprintf(buffer, bufferSize, format, args);
}

bool isMultiCoreEnabled()
{
    return s_multiCoreEnabled;
}

void setMultiCoreEnabled(bool /*enable*/)
{
    // Without multi-core support every caller keeps its sequential path.
}

const char* multiCoreSupportText()
{
    return "Version built without multi-core support (Intel TBB)";
}

}  // namespace rvk
