#pragma once

#include <memory>
#include <set>
#include <vector>

#include "File.h"

class WQStringArray;

namespace tov {
namespace wqfx {

class CaseTextureIndex;

class FilePrivate
{
public:
    explicit FilePrivate(File* owner);
    virtual ~FilePrivate();

    // Registration by the constructors of Database and Case: refused for an id already
    // registered; an accepted object gains one reference, held by the file.
    bool addDatabase(Database* database);
    bool addCase(Case* fileCase);
    // The references a file holds on the object (0 or 1); the others are its callers'.
    static int heldReferences(const Database* database);
    static int heldReferences(const Case* fileCase);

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

    // Ends a session the client left open before the object begins another: a writing session
    // is committed when its close succeeds and discarded otherwise. True unless it was discarded.
    bool commitOrDiscard();
    // Ends a session the client left open without writing anything: the target stays as it was.
    void discardUnclosed();
    // Empties the registries before the object begins another session: the objects read from the
    // file are cut off, those the client made detached, and all are kept (see m_cutOffDatabases).
    void clearRegistries();
    // The file goes: everything it registered or kept is cut off, and its references go with it.
    void releaseAll();
    // A session begins: what earlier sessions kept that no caller holds a reference on goes.
    void releaseEarlierSessions();

    std::vector<Database*> m_databases;
    std::vector<Case*> m_cases;
    // Objects read from the file that a close (or a failed or new begin) cut off, and those the
    // client made for an earlier session. A caller may still hold what database() and fileCase()
    // lent, so they live until the file itself goes; each carries the file's one reference.
    std::vector<Database*> m_cutOffDatabases;
    std::vector<Case*> m_cutOffCases;
    // The ids of the non-null entries of m_cases.
    std::set<int> m_caseIds;
    WQFxAccess* m_wqfxAccess;
    FileSettings m_settings;
    bool m_readOnly;

    // Where the cases keep their listing of part textures (Case_p); emptied as a session begins or ends.
    std::unique_ptr<CaseTextureIndex>& caseTextures() const { return m_caseTextures; }

private:
    // The steps of a begin after the access object is made; the message of the step that
    // failed, null when all went well.
    const char* startCreate(const Str& filename);
    const char* startOpen(const Str& fileName, const Str& password, bool forAppend);
    // The databases and cases that the main document lists; false when a database fails.
    bool readDatabasesAndCases();
    // Sets the caller's password, or refuses an encrypted archive without one; the message of
    // the refusal, null when accepted.
    const char* applyPassword(const Str& password, bool forAppend);
    // After a begin failed: nothing stays open, and the objects read so far are dropped.
    void endFailedBegin(const char* failure, const Str& fileName, bool forAppend);
    // The final writes of the registered databases and cases; false at the first that fails.
    bool writeRegistered();
    // The entries of "UserData", listed at the first ask of a session and kept until an add.
    // The call named needs an open container: without one it throws, saying so.
    const WQStringArray& userTexts(const char* call) const;
    void forgetUserTexts();
    // A session begins or ends: what was listed of the container goes.
    void forgetListings();
    // Objects read from the file leave the registries (their entries stay, as nulls) and are cut
    // off, never freed: see m_cutOffDatabases.
    void cutOffReadObjects();
    // Ends the container without committing it and lets the access object go.
    void discardAccess();
    // The container is about to go: the registered databases let go of it.
    void detachContainers();

    File* m_owner;
    mutable std::unique_ptr<WQStringArray> m_userTexts;
    mutable std::unique_ptr<CaseTextureIndex> m_caseTextures;
    // The last begin failed: a close then says why it has nothing to close.
    bool m_beginFailed = false;
};

}  // namespace wqfx
}  // namespace tov
