#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "WQOZipException.h"
#include "WQOZipMemFile.h"

// Raised by a change to a writing session that another process began: a child's copy of its
// parent's session. The session stays open, for reading.
class WQZipInheritedSession : public WQZipException
{
public:
    using WQZipException::WQZipException;
};

// What the archive reports about one entry.
class WQZipEntryInfo
{
public:
    WQZipEntryInfo();

    // The entry's path inside the archive, folders separated by a backslash.
    const std::string& GetFileName() const;
    uint64_t GetUncompressedSize() const;
    // Bytes stored for the entry, encryption overhead included.
    uint64_t GetCompressedSize() const;
    // Compressed size * 100 / uncompressed size; 0 for an empty entry.
    float GetCompressionRatio() const;
    bool IsEncrypted() const;

private:
    friend class WQZipArchive;

    std::string m_sFileName;
    uint64_t m_uiUncompressedSize;
    uint64_t m_uiCompressedSize;
    bool m_bEncrypted;
};

// Where an extracted entry goes: asked once, before anything is written, for room for the
// whole entry; the bytes are then inflated or copied straight into it.
class WQZipExtractTarget
{
public:
    virtual ~WQZipExtractTarget() = default;
    // Room for uiSize bytes; may be null for 0 bytes. May throw to refuse the entry.
    virtual void* Reserve(size_t uiSize) = 0;
    // The same, followed by uiSlack more bytes the archive may use as scratch while it fills the
    // first uiSize; null when the target cannot give that room (the default).
    virtual void* ReserveWithSlack(size_t /*uiSize*/, size_t /*uiSlack*/) { return nullptr; }
};

// One ZIP archive on disk or in memory. Entries written in a session are visible to every
// lookup and read at once and reach the archive when it is closed. Names are UTF-8; inside the
// archive folders are separated by "/", and the names given and reported here use "\" (both are
// accepted as input). Library, file-system and content errors raise WQZipException; after one,
// the caller ends the session with CloseAfterException.
class WQZipArchive
{
public:
    enum OpenMode
    {
        OPEN_READ_WRITE = 0,  // an existing archive, for reading and adding
        OPEN_READ_ONLY = 1,
        OPEN_CREATE = 2       // a new archive; an existing file of that name stays until Close replaces it
    };

    enum EncryptionMethod
    {
        ENCRYPTION_NONE = 0,
        ENCRYPTION_AES256 = 1
    };

    // Compression levels: 0 stores, 1..9 deflate at that level, DEFAULT_LEVEL the usual default.
    static const int DEFAULT_LEVEL = -1;

    WQZipArchive();
    // An archive still open is discarded, not committed: call Close to keep the session's work.
    ~WQZipArchive();

    WQZipArchive(const WQZipArchive&) = delete;
    WQZipArchive& operator=(const WQZipArchive&) = delete;

    // Throws when the archive cannot be opened or, in create mode, the file cannot be created;
    // the message names the path. Writing sessions replace only a regular file (or a name not
    // there yet), through symbolic links, and lock it for the session.
    void Open(const std::string& sPath, OpenMode eMode);
    // What the last Open that succeeded had to warn of (a writer the file system could not lock);
    // empty when nothing. Cleared by the call.
    std::string TakeOpenWarning();
    // The memory file must outlive the session; a committing Close writes the archive back into it.
    void Open(WQZipMemFile& memFile, OpenMode eMode);
    // Commits the session and closes. A file is replaced whole, by rename, once the new archive
    // is complete; when this throws the file is as it was. The archive is closed afterwards
    // even when this throws, except by WQZipInheritedSession. Does nothing when closed.
    void Close();
    // Closes and drops everything written since the open. Never throws.
    void CloseAfterException();
    bool IsClosed() const;

    // Entries in archive order; adding appends, removing shifts the later indices down.
    int GetCount() const;
    // Changes with every entry added or removed and every session ended: a listing made at one
    // revision holds while the revision does.
    uint64_t GetRevision() const;
    // False when closed or the index is out of range.
    bool GetFileInfo(int iIndex, WQZipEntryInfo& info) const;
    // Exact, case-sensitive whole-path match; -1 when absent or closed.
    int FindFile(const std::string& sName) const;
    // The folder part of an entry name, "\"-separated, without leading or trailing separator;
    // empty for a root entry.
    static std::string GetFolderPart(const std::string& sName);

    // Replaces the memory file's contents with the entry's uncompressed, decrypted bytes.
    // False when closed or the index is out of range; throws on a damaged entry or a wrong password.
    bool ExtractFile(int iIndex, WQZipMemFile& target);
    // The same into the caller's own storage.
    bool ExtractFile(int iIndex, WQZipExtractTarget& target);
    // Whether the password set opens the entry's encryption, as its stored password check says;
    // true for an entry that is not encrypted. Tells a wrong password from damaged data.
    bool PasswordFits(int iIndex);
    // The longest entry name a ZIP header can hold, in UTF-8 bytes.
    static const size_t MAX_NAME_BYTES = 65535;

    // Adds the bytes as a new last entry; an entry of the same name is removed first.
    // Encrypted when a password and an encryption method are set.
    // False when closed, read-only, the level is out of range or the name is too long.
    bool AddNewFile(const WQZipMemFile& source, const std::string& sName, int iLevel);
    // False when closed, read-only or the index is out of range.
    bool RemoveFile(int iIndex);

    // A streamed entry, added as AddNewFile does when it is closed. One at a time; one that is
    // still open when the archive closes is dropped.
    bool OpenNewFile(const std::string& sName, int iLevel);
    bool WriteNewFile(const void* pData, size_t uiLength);
    bool CloseNewFile();

    // Method and password stay set across Close and Open. The password decrypts entries read and
    // encrypts entries written from now on; an empty one clears it.
    bool SetEncryptionMethod(EncryptionMethod eMethod);
    bool SetPassword(const std::string& sPassword);
    std::string GetPassword() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
