#pragma once

// The data-array entries of one database folder: binary ".dat" (little-endian, no header) or
// ASCII ".txt" (one item per line, LF), and the "File" elements of the block descriptors that
// name them. WQFxDatabase's data-array members forward here with its archive, folder, ASCII
// flag and logger, e.g.
//   bool WQFxDatabase::WriteDataInt(const WQString& sName, const WQIntArray& aiData, const unsigned int n)
//   { return DataArrays().WriteDataInt(sName, aiData, n); }
// where DataArrays() is WQFxDataArrayEntries(m_pAccess, m_sFolder, m_bAsciiData, m_logger.p()).

#include "WQOString.h"
#include "rvkLog.h"
#include "rvkObject.h"

namespace rvk {
class XmlElement;
}  // namespace rvk

class WQFxAccess;
class WQFxZipRawData;
class WQIntArray;
class WQFloatArray;
class WQUbyteArray;
class WQVectorFloatArray;

class WQFxDataArrayEntries
{
public:
    // Borrows the archive; sFolder has no trailing separator (Database001).
    WQFxDataArrayEntries(WQFxAccess* pAccess, const WQString& sFolder, bool bAsciiData, rvk::Logger* pLogger);

    // sName with ".txt" (ASCII) or ".dat" appended.
    WQString GetDataFileName(const WQString& sName) const;
    // Whether a stored entry name is read as ASCII: its extension is ".txt" in any case.
    static bool IsAsciiDataFileName(const WQString& sFilename);

    // Writers take the name relative to the folder, without extension. uiNumItemsPerLine
    // (1..20) groups ASCII int lines.
    bool WriteDataInt(const WQString& sName, const WQIntArray& aiData, const unsigned int uiNumItemsPerLine);
    bool WriteDataFloat(const WQString& sName, const WQFloatArray& afData);
    bool WriteDataVector(const WQString& sName, const WQVectorFloatArray& avData);
    // Six floats per tensor.
    bool WriteDataTensor(const WQString& sName, const WQFloatArray& afData);
    bool WriteData(const WQString& sName, const WQUbyteArray& aubData);

    // Readers take the name relative to the folder with its extension, as the descriptor
    // stores it, replace the array's contents and require exactly iNumItems items.
    bool ReadDataInt(const WQString& sFilename, WQIntArray* paiData, const int iNumItems);
    bool ReadDataFloat(const WQString& sFilename, WQFloatArray* pafData, const int iNumItems);
    bool ReadDataVector(const WQString& sFilename, WQVectorFloatArray* pavData, const int iNumItems);
    // iNumItems counts tensors; the array receives six floats per tensor.
    bool ReadDataTensor(const WQString& sFilename, WQFloatArray* pafData, const int iNumItems);
    bool ReadData(const WQString& sFilename, WQUbyteArray* paubData, const int iNumItems);

    // A "File" child with "Filename", "NumItems" and, when sIDsName is not blank, "IDs"; names
    // without extension.
    bool AddFileElement(rvk::XmlElement* pRoot, const WQString& sName, int iNumItems, const WQString& sIDsName) const;
    // A child named sElementName with "Filename" and "NumItems".
    bool AddFileElement(rvk::XmlElement* pRoot, const WQString& sElementName, const WQString& sName,
                        int iNumItems) const;
    // Reads the first "File" child; a missing "NumItems" gives -1. False without a child or
    // without a file name. piNumItems and psIDs may be null.
    static bool GetFileElement(rvk::XmlElement* pRoot, WQString* psFilename, int* piNumItems, WQString* psIDs);
    static bool GetFileElement(rvk::XmlElement* pRoot, const WQString& sElementName, WQString* psFilename,
                               int* piNumItems);

private:
    WQString WriteEntryName(const WQString& sName) const;
    WQString ReadEntryName(const WQString& sFilename) const;
    // Streams iNumLines lines made by formatLine(index, buffer, size) -> length.
    template <class Formatter>
    bool WriteAsciiEntry(const WQString& sEntryName, const char* szOpenMessage, const char* szLineMessage,
                         int iNumLines, Formatter formatLine);
    // The bytes of an ASCII entry; *pbEmpty when the entry is empty and no item is expected.
    bool ReadAsciiBytes(const WQString& sEntryName, const char* szMessage, int iNumItems, WQFxZipRawData* pRawData,
                        bool* pbEmpty);
    bool CheckCount(int iNumItems, int iNumFound, const WQString& sEntryName, bool bTensors);
    // Compares the size an entry declares with the expected item count before the entry is
    // inflated: a binary entry holds uiItemBytes per item (a partial one at the end aside), an ASCII one at most
    // uiValuesPerItem bounded numbers per item. An unknown count (negative) is not checked.
    bool CheckDeclaredSize(const WQString& sEntryName, bool bAscii, int iNumItems, unsigned int uiItemBytes,
                           unsigned int uiValuesPerItem, bool bTensors);
    // Parses iPerLine floats from each line of an ASCII entry and hands them to append(values);
    // a line starting with 'U' is the undefined marker, given as fUndefined. False, logged with
    // szMessage and an excerpt of iExcerpt characters, at the first line that does not parse.
    template <class Append>
    bool ParseFloatLines(const WQFxZipRawData& rawData, const WQString& sEntryName, int iPerLine, float fUndefined,
                         const char* szMessage, size_t uiExcerpt, Append append);
    void LogError(const rvk::String& sMessage, const char* szFile, const char* szFunction, int iLine) const;

    WQFxAccess* m_pAccess;
    WQString m_sFolder;
    bool m_bAsciiData;
    rvk::ref<rvk::Logger> m_logger;
};
