#pragma once

#include <cstdio>

namespace rvk {

class String;

// Static helpers for files named by UTF-16 paths; the file system sees them as UTF-8.
class File
{
public:
    enum ShareMode
    {
        DENY_WRITE = 1,
        DENY_READ = 2,
        DENY_NONE = 3
    };

    // The opened stream (closed by the caller with fclose), or null.
    static FILE* fopen(const String& fileName, const String& mode);
    // Sharing modes have no effect on this platform; an unknown one fails the assertion.
    static FILE* fopenShared(const String& fileName, const String& mode, int shareMode);
    static bool remove(const String& fileName);

    // TMP, TEMP, USERPROFILE, WINDIR, TMPDIR: the first one set, unchanged; else "/tmp".
    static String tempDirectory();
};

}  // namespace rvk
