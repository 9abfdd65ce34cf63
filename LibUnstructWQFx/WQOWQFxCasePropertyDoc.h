#pragma once

#include <cstdio>

#include "WQOWQFxCaseProperties.h"

namespace rvk {
class String;
}

// Writes the case property schema as one HTML page. True when the file was opened and the whole
// page reached it.
bool WQFxWritePropertyDocumentation(rvk::String fileName);

// Writes the page into one file; the file is closed when the writer goes.
class WQFxPropertyDocWriter
{
public:
    WQFxPropertyDocWriter();
    ~WQFxPropertyDocWriter();

    WQFxPropertyDocWriter(const WQFxPropertyDocWriter&) = delete;
    WQFxPropertyDocWriter& operator=(const WQFxPropertyDocWriter&) = delete;

    bool WriteDocument(const rvk::String& fileName);

    // The text as 8-bit characters, then a line end; flushed at once.
    void WriteLine(const rvk::String& text);
    void WriteStyleSheet();
    void WriteGroup(const char* pszGroupName, const char* pszGroupDescription, const WQFxPropDefList& definitions);

private:
    FILE* m_pFile;
};
