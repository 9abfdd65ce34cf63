// Code maps, records and the text forms of the legacy result-file format.
#include "WQOWQFCommon.h"

#include <algorithm>

#include "rvkString.h"

std::string WQFEncodeText(const WQString& sText)
{
    if (sText.IsEmpty()) return std::string();
    WQString sCopy(sText);
    // A null result is taken to mean that the locale cannot convert the text, which leads to the
    // UTF-8 form below.
    if (const char* sz = sCopy.AsMultiByte()) return std::string(sz);
    return rvk::String(sText.AsWideChar()).toStandardUtf8();
}

WQString WQFFloatString(float fValue, bool bFixed)
{
    return WQString(rvk::exactPrintfNumberText(fValue, bFixed ? 'f' : 'g').c_str());
}

void WQFC80::Set(const WQString& sText)
{
    // Clears what an earlier, longer text left behind, since records are written as raw bytes, and
    // supplies the terminating zero.
    std::memset(sz, 0, sizeof(sz));
    const std::string sBytes = WQFEncodeText(sText);
    // Cut by bytes, not characters: of 100 bytes the first 79 are kept and the last byte of the
    // field stays zero.
    std::memcpy(sz, sBytes.data(), std::min<size_t>(sBytes.size(), sizeof(sz) - 1));
}

WQFEMElementType WQFElementTypeFromCode(int iCode)
{
    switch (iCode)
    {
    case 1:
    // Codes 1 and 17 both become beams, which are written back as 1, so a 17 does not survive a
    // round trip.
    case 17: return WQFEM_BEAMS;
    case 2: return WQFEM_BEAMS_3;
    case 3: return WQFEM_TRIANGLES;
    case 4: return WQFEM_TRIANGLES_6;
    case 5: return WQFEM_QUADS;
    case 6: return WQFEM_QUADS_8;
    case 19: return WQFEM_QUADS_9;
    case 18: return WQFEM_POINTS;
    case 20: return WQFEM_PYRAMIDS;
    case 21: return WQFEM_PYRAMIDS_13;
    case 22: return WQFEM_POLYHEDRONS;
    default: break;
    }
    // Relies on the enumerators 7 to 16 having the same numbers as the file codes; renumbering
    // them would change how files are read.
    if (iCode >= 7 && iCode <= 16) return static_cast<WQFEMElementType>(iCode);
    return WQFEM_UNKNOWN;
}

int WQFElementTypeToCode(WQFEMElementType type)
{
    switch (type)
    {
    case WQFEM_BEAMS: return 1;
    case WQFEM_BEAMS_3: return 2;
    case WQFEM_TRIANGLES: return 3;
    case WQFEM_TRIANGLES_6: return 4;
    case WQFEM_QUADS: return 5;
    case WQFEM_QUADS_8: return 6;
    case WQFEM_QUADS_9: return 19;
    case WQFEM_POINTS: return 18;
    case WQFEM_PYRAMIDS: return 20;
    case WQFEM_PYRAMIDS_13: return 21;
    case WQFEM_POLYHEDRONS: return 22;
    default: break;
    }
    if (type >= WQFEM_TETRAHEDRONS && type <= WQFEM_RIGIDSHELL) return static_cast<int>(type);
    // The reader has no case for 999, so it comes back as WQFEM_UNKNOWN.
    return 999;
}

int WQFCrossSectionTypeFromCode(int iCode)
{
    return (iCode >= 0 && iCode <= 8) ? iCode : -999;
}

int WQFCrossSectionTypeToCode(int iType)
{
    return (iType >= 0 && iType <= 8) ? iType : -999;
}

int WQFFindRangeIndex(int iIndex, const int* piRangeStarts, int iNumRanges)
{
    if (!piRangeStarts || iIndex < 0 || iNumRanges < 1) return -1;
    // Starts are compared with the one-based index; the wider type keeps the addition from
    // overflowing at the largest int.
    const long long v = static_cast<long long>(iIndex) + 1;

    // Equal neighbours still count as ascending.
    bool bAscending = true;
    for (int i = 1; i < iNumRanges && bAscending; ++i)
        bAscending = piRangeStarts[i - 1] <= piRangeStarts[i];

    if (bAscending)
    {
        if (v < piRangeStarts[0]) return -1;
        // With starts 1, 4, 9, index 4 gives v = 5 and range 1. Of equal starts the last one wins,
        // as the earlier range is empty.
        for (int i = 0; i < iNumRanges - 1; ++i)
            if (piRangeStarts[i] <= v && v < piRangeStarts[i + 1]) return i;
        // The last range has no upper end.
        return iNumRanges - 1;
    }
    // Unordered starts span no ranges, so only an exact match counts: with 5, 2, 9, index 1 gives
    // range 1 and index 2 gives -1.
    for (int i = 0; i < iNumRanges; ++i)
        if (piRangeStarts[i] == v) return i;
    return -1;
}
