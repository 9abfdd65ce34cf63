#pragma once

#include <vector>

#include "File.h"

namespace tov {
namespace wqfx {

class FilePrivate
{
public:
    explicit FilePrivate(File* owner);
    virtual ~FilePrivate();

    // Registration by the constructors of Database and Case: refused for an id already
    // registered; an accepted object gains one reference, held by the file.
    bool addDatabase(Database* database);
    bool addCase(Case* fileCase);

    bool create(const Str& filename, const FileSettings& settings);
    bool open(const Str& fileName, const Str& password);
    bool openForAppend(const Str& filename, const Str& password);
    bool close();

    int unusedDatabaseId() const;
    int unusedFileCaseId() const;

    size_t userTextFileCount() const;
    Str userTextFileName(size_t index) const;
    Str userTextFileContent(size_t index) const;
    bool addUserTextFile(const Str& name, const Str& content);

    // Ends a container the client left open. With commitFirst a writable session is closed and
    // kept when that succeeds; otherwise, or when it fails, nothing it wrote reaches the file.
    void endLeftOpenContainer(bool commitFirst, bool logNotClosed);
    // Cuts every registered object off this file and drops the file's references.
    void clearRegistries();

    std::vector<Database*> m_databases;
    std::vector<Case*> m_cases;
    WQFxAccess* m_wqfxAccess;
    FileSettings m_settings;
    bool m_readOnly;

private:
    // The databases and cases that the main document lists; false when a database fails.
    bool readDatabasesAndCases();
    // Sets the caller's password, or refuses an encrypted archive without one.
    bool applyPassword(const Str& password, bool forAppend);
    // Ends the container without committing it and lets the access object go.
    void discardAccess();
    // The container is about to go: the registered databases let go of it.
    void detachContainers();

    File* m_owner;
};

}  // namespace wqfx
}  // namespace tov
