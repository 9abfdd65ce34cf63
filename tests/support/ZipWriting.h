#pragma once
// Writing through the archive, for the tests and the benchmarks of its sessions: an entry added
// from text, and the sessions of a writer that nobody else's writes meet.

#include <string>

#include "WQOZipArchive.h"

inline bool AddText(WQZipArchive& zip, const std::string& sName, const std::string& sData, int iLevel = 5)
{
    WQZipMemFile source;
    source.Attach(const_cast<char*>(sData.data()), sData.size());
    bool bAdded = zip.AddNewFile(source, sName, iLevel);
    source.Detach();
    return bAdded;
}

// Session i of a lone writer's loop: most sessions end at once, so that begins come thick; every
// fourth commits, as a create or an append. Throws WQZipException when one is refused.
inline void WriteLoneSession(const std::string& sPath, int i, const std::string& sText)
{
    WQZipArchive zip;
    zip.Open(sPath, i % 8 < 4 ? WQZipArchive::OPEN_CREATE : WQZipArchive::OPEN_READ_WRITE);
    if (!AddText(zip, "A", sText)) throw WQZipException("not added");
    if (i % 4 == 0) zip.Close();
    else zip.CloseAfterException();
}
