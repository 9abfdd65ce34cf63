#pragma once

#include <cstddef>

#include "tovRefCountedObject.h"
#include "tovStr.h"

namespace tov {

class Image;
class PropertySetCollection;

namespace wqfx {

class CasePrivate;
class File;

// A view setup stored beside the databases of a result file: it belongs to one database (by
// id) and carries a description, a snapshot, a property-set collection and part textures.
// Part textures go into the archive at once; the rest is written when the file is closed.
// A case refused when it was made (by its checks or by its file) takes nothing afterwards: its
// id is -1, calls that answer answer false, null, 0 or empty, and its setters change nothing;
// each logs the first message of the refusal. A case cut off from its file (the file closed or
// gone) answers and logs the same way.
class Case : public RefCountedObject
{
public:
    // A new case of a file created or opened for appending; refused otherwise.
    Case(File* file, const Str& name, int caseId, int databaseId);
    // The case at that position of the file's case list, read by the file when it opens.
    Case(File* file, int caseIndex);
    ~Case() override;

    // -1 for a refused case.
    int id() const;
    int databaseId() const;

    Str name() const;
    // An empty name is written as "Case <id>".
    void setName(const Str& name);

    Str description() const;
    void setDescription(const Str& text);

    // Read from the archive at each call: a new image the caller takes over (count 0), or null.
    // The image given to setSnapshot is only stored at the file's close.
    const Image* snapshot() const;
    // Kept until the file's close; null clears the snapshot.
    void setSnapshot(Image* image);

    // The part textures of the case, in archive order.
    size_t imageCount() const;
    Str imageName(size_t index) const;
    // A new image the caller takes over (count 0), or null.
    const Image* image(size_t index) const;
    // Written into the archive at once; a texture of the same name is replaced.
    bool addImage(const Str& name, Image* image);

    // The collection held (no reference added), or null.
    PropertySetCollection* properties();
    // Kept whatever the case property schema says; false when the schema rejects it, and a
    // collection the schema rejects is not written at the file's close. Null is refused.
    bool setProperties(PropertySetCollection* properties);

private:
    Case(const Case&) = delete;
    Case& operator=(const Case&) = delete;

    friend class FilePrivate;

    CasePrivate* m_private;
};

}  // namespace wqfx
}  // namespace tov
