#include "rvkFile.h"

#include "rvkAssert.h"
#include "rvkString.h"

#include <cstdlib>
#include <string>

namespace rvk {

namespace {
// A file of this process is no program's it starts: closed on exec ("e").
std::string CloseOnExec(const String& mode)
{
    return mode.toSystemBytes() + "e";
}
}  // namespace

FILE* File::fopen(const String& fileName, const String& mode)
{
    return std::fopen(fileName.toSystemBytes().c_str(), CloseOnExec(mode).c_str());
}

FILE* File::fopenShared(const String& fileName, const String& mode, int shareMode)
{
    RVK_ASSERT(shareMode == DENY_WRITE || shareMode == DENY_READ || shareMode == DENY_NONE);
    return std::fopen(fileName.toSystemBytes().c_str(), CloseOnExec(mode).c_str());
}

bool File::remove(const String& fileName)
{
    return std::remove(fileName.toSystemBytes().c_str()) == 0;
}

String File::tempDirectory()
{
    static const char* const VARIABLES[] = {"TMP", "TEMP", "USERPROFILE", "WINDIR", "TMPDIR"};
    for (const char* name : VARIABLES)
    {
        // Set counts, even when empty. The value is the system's bytes, whatever they are.
        const char* value = std::getenv(name);
        if (value) return String::fromSystemBytes(value);
    }
    return String("/tmp");
}

}  // namespace rvk
