#pragma once

#include <cstddef>

#include "tovRefCountedObject.h"
#include "tovStr.h"

class WQFxAccess;

namespace tov {
namespace wqfx {

class Case;
class CasePrivate;
class Database;
class DatabasePrivate;
class FilePrivate;

// The settings of a new result file.
class FileSettings
{
public:
    FileSettings();

    bool binary;                  // data arrays as binary entries; false writes text entries
    bool createDigitalSignature;  // store a digest of the database and case entries at close
    int compressionLevel;         // deflate level, clamped to 0..9 by File::create
    Str vendorName;
    Str applicationName;
    Str password;                 // when not empty, the entries are encrypted with it
};

// One result file. While a container is open the file owns the access object through which
// its databases and cases reach the archive; it holds one reference on each database and case
// registered with it. The databases and cases read from the file belong to it: close cuts them
// off (they answer false, null, 0 or empty and log that the file is closed) and frees none of
// them. The next create, open or openForAppend frees what earlier sessions read or registered
// and no caller holds a reference on; the file's end frees the rest of its own. What database()
// and fileCase() lend stays a valid object until the file's next session or its end, whichever
// comes first (longer while the caller holds a reference it added).
class File : public RefCountedObject
{
public:
    File();
    // A container still open is discarded, never committed: a file being written stays as it
    // was before create or openForAppend, and the log says so.
    ~File() override;

    bool create(const Str& filename, const FileSettings& settings);
    // The password a file whose entries are encrypted was created with. An append encrypts the
    // entries it adds with it, and refuses one given for a file that is not encrypted.
    bool open(const Str& fileName, const Str& password = Str());
    bool openForAppend(const Str& filename, const Str& password = Str());
    bool close();

    size_t databaseCount() const;
    Database* database(size_t index) const;
    int unusedDatabaseId() const;

    size_t fileCaseCount() const;
    Case* fileCase(size_t index) const;
    int unusedFileCaseId() const;

    size_t userTextFileCount() const;
    Str userTextFileName(size_t index) const;
    Str userTextFileContent(size_t index) const;
    bool addUserTextFile(const Str& name, const Str& content);

    const FileSettings& settings() const;

    static bool isWQFxFile(const Str& fileName);

    // For the component's own classes: the open container, or null.
    WQFxAccess* wqfxAccess() const;

private:
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    friend class Database;
    friend class DatabasePrivate;
    friend class Case;
    friend class CasePrivate;
    friend class FilePrivate;

    FilePrivate* m_private;
};

}  // namespace wqfx
}  // namespace tov
