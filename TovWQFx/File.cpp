/*
 * Forwards the public calls to one private object, which holds the open container, the registries
 * of databases and cases, and the settings. A session starts with create, open or openForAppend,
 * and only a successful close commits what was written. The destructor discards a session still
 * open.
 */
#include "File.h"

#include "File_p.h"
#include "WQOString.h"
#include "WQOWQFxAccess.h"
#include "Convert_p.h"

namespace tov {
namespace wqfx {

FileSettings::FileSettings()
    : binary(true),
      createDigitalSignature(false),
      compressionLevel(5),
      vendorName(),
      applicationName(),
      password()
{
}

File::File() : m_private(new FilePrivate(this)) {}

File::~File()
{
    // Never throws: a failed assertion on the way is reported and the teardown goes on.
    try
    {
        // Writes nothing: a file is complete only once close has succeeded.
        m_private->discardUnclosed();
    }
    catch (...)
    {
    }
    // Kept apart from the discard so that a throw there cannot skip it, and run second because the
    // discard detaches the databases through the registry this empties.
    try
    {
        // The databases and cases read from the file go with it.
        m_private->releaseAll();
    }
    catch (...)
    {
    }
    delete m_private;
    m_private = nullptr;
}

bool File::create(const Str& filename, const FileSettings& settings)
{
    return m_private->create(filename, settings);
}

bool File::open(const Str& fileName, const Str& password)
{
    return m_private->open(fileName, password);
}

bool File::openForAppend(const Str& filename, const Str& password)
{
    return m_private->openForAppend(filename, password);
}

bool File::close()
{
    return m_private->close();
}

size_t File::databaseCount() const
{
    return m_private->m_databases.size();
}

// Null also below the count: close empties the slots of objects read from the file but keeps the
// registry's size.
Database* File::database(size_t index) const
{
    return index < m_private->m_databases.size() ? m_private->m_databases[index] : nullptr;
}

// One above the largest registered id, so gaps stay unused: ids 0 and 4 give 5. Throws without an
// open container.
int File::unusedDatabaseId() const
{
    return m_private->unusedDatabaseId();
}

size_t File::fileCaseCount() const
{
    return m_private->m_cases.size();
}

Case* File::fileCase(size_t index) const
{
    return index < m_private->m_cases.size() ? m_private->m_cases[index] : nullptr;
}

int File::unusedFileCaseId() const
{
    return m_private->unusedFileCaseId();
}

size_t File::userTextFileCount() const
{
    return m_private->userTextFileCount();
}

Str File::userTextFileName(size_t index) const
{
    return m_private->userTextFileName(index);
}

Str File::userTextFileContent(size_t index) const
{
    return m_private->userTextFileContent(index);
}

bool File::addUserTextFile(const Str& name, const Str& content)
{
    return m_private->addUserTextFile(name, content);
}

// Holds what create was given, unclamped: a level of 12 reads back as 12 though the archive gets
// 9. Opening a file leaves it unchanged.
const FileSettings& File::settings() const
{
    return m_private->m_settings;
}

bool File::isWQFxFile(const Str& fileName)
{
    return WQFxAccess::IsWQFxFile(Convert::toWQString(fileName));
}

WQFxAccess* File::wqfxAccess() const
{
    return m_private->m_wqfxAccess;
}

}  // namespace wqfx
}  // namespace tov
