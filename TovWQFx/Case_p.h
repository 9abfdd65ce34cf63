#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rvkObject.h"
#include "rvkString.h"
#include "tovImage.h"
#include "tovPropertySet.h"
#include "tovRefCountedObject.h"
#include "tovStr.h"

#include "WQOString.h"

class WQFxAccess;
class WQStringArray;

namespace rvk {
class XmlDocument;
}

namespace tov {
namespace wqfx {

class File;

// The part textures of every case of an open container, by texture folder, in archive order:
// listed by one walk of the entries at the first ask and kept as cases add textures, so a
// listing costs what its case holds rather than what the archive holds.
class CaseTextureIndex
{
public:
    // The listing of the container's entries as they are now, made once and kept while the
    // container's revision stays what it was listed at.
    static const CaseTextureIndex& of(std::unique_ptr<CaseTextureIndex>& kept, WQFxAccess* access);
    // The entries directly inside the folder, full names; empty when there are none.
    const std::vector<WQString>& textures(const WQString& folder) const;
    // The container has written an entry, taking its revision from before to after: a listing
    // made at before takes it in (one of the same name moves to the end); any other is dropped.
    static void written(std::unique_ptr<CaseTextureIndex>& kept, uint64_t before, uint64_t after,
                        const WQString& folder, const WQString& entry);
    // The folder the container's listing puts an entry in, with backslashes.
    static WQString folderOf(const WQString& entry);

    explicit CaseTextureIndex(WQFxAccess* access);

private:
    struct FolderHash
    {
        size_t operator()(const WQString& folder) const
        {
            // Up to the first zero, as the string's equality compares.
            return std::hash<std::u16string_view>()(std::u16string_view(folder.AsWideChar()));
        }
    };
    // Hashed: a sorted map of tens of thousands of folders made each lookup a chain of cache misses.
    std::unordered_map<WQString, std::vector<WQString>, FolderHash> m_byFolder;
    uint64_t m_revision;
};

class CasePrivate
{
public:
    // A file holds one reference on the case, from its registration until the file goes.
    bool m_heldByFile = false;

    CasePrivate(File* file, const Str& name, int caseId, int databaseId);
    CasePrivate(File* file, int caseIndex);
    ~CasePrivate();

    // A refused case is no case of any file: it claims no id.
    int id() const { return isRefused() || answersNothing("id") ? -1 : m_caseId; }
    int databaseId() const { return answersNothing("databaseId") ? -1 : m_databaseId; }
    Str name() const { return answersNothing("name") ? Str() : m_name; }
    void setName(const Str& name);
    Str description() const { return answersNothing("description") ? Str() : m_description; }
    void setDescription(const Str& text);

    const Image* snapshot() const;
    void setSnapshot(Image* image);

    size_t imageCount() const;
    Str imageName(size_t index) const;
    const Image* image(size_t index) const;
    bool addImage(const Str& name, Image* image);

    PropertySetCollection* properties() const { return answersNothing("properties") ? nullptr : m_properties.get(); }
    bool setProperties(PropertySetCollection* properties);

    // Run by the file's close for a file created or opened for appending.
    bool doFinalWrite();
    bool isExisting() const { return m_isExisting; }
    // The file goes away or forgets this case: the container is out of reach from now on.
    void detachFile();
    // The file closed or went: from now on every public call answers false, null, 0 or empty
    // and logs why (the sentence given, which names what the caller did).
    void cutOff(const char* why);
    // True, and logged naming the operation, once the case is cut off.
    bool answersNothing(const char* operation) const;
    // The constructor's checks passed (and, for a read case, its id was read): the file may
    // register the case.
    bool isAccepted() const { return m_file != nullptr && m_caseId >= 0; }
    // The constructor or the file refused the case: every later change is refused, naming the
    // first message of that refusal.
    void refuse(const rvk::String& reason);
    bool isRefused() const { return !m_refusal.isEmpty(); }

    // The case documents.
    bool createCaseDocument();
    bool writeToFile();
    bool readFromFile(int caseIndex);

private:
    // The file's open container; null once the case is cut off or the file closed.
    WQFxAccess* access() const;
    // The same, logging why an archive operation cannot run when there is none.
    WQFxAccess* accessOrLog() const;
    // A change can reach the file at its close; otherwise logs why the change named is refused.
    bool takesChanges(const char* change) const;
    // The same for a change that rewrites the case document of a case already in the file.
    bool takesDocumentChange(const char* change) const;
    // The case's document and main-document entry are in the archive (read from the file, or
    // written by an earlier close): what changes since is written over them.
    bool isEntered() const { return m_isExisting || m_caseDocumentWritten; }
    // The changes of an entered case, written where the next open reads them.
    bool writeEnteredCase();
    // The properties entry, when the case holds a collection the schema accepts.
    bool writeProperties(WQFxAccess* access);
    // The name written: the case's own, or "Case <id>" for an empty one.
    rvk::String storedName() const;
    // "Case<id>" and entries inside it.
    WQString folderName() const;
    WQString entryName(const char16_t* fileName) const;
    // The part texture entries, full names in archive order.
    const std::vector<WQString>& textures(WQFxAccess* access) const;
    WQString textureFolder() const;

    File* m_file;
    int m_caseId;
    int m_databaseId;
    Str m_name;
    Str m_description;
    bool m_isExisting;
    bool m_descriptionChanged;
    bool m_snapshotChanged;
    bool m_propertiesChanged;
    bool m_nameChanged;
    PtrRef<PropertySetCollection> m_properties;
    PtrRef<Image> m_snapshot;
    rvk::ref<rvk::XmlDocument> m_caseDocument;
    // A new case whose case document and main-document entry are in the archive: a later
    // close (after one that failed) must not enter it a second time.
    bool m_caseDocumentWritten;
    // Of an entered case: its position in the main document's case list, and the folder of its
    // entries as the main document gives it.
    int m_caseIndex;
    Str m_folder;
    // Why the case was refused; empty for a case of its file.
    rvk::String m_refusal;
    // Why the case answers nothing; null while it belongs to its file.
    const char* m_cutOff = nullptr;
};

}  // namespace wqfx
}  // namespace tov
