#include "File_p.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <set>
#include <string>
#include <utility>

#include "Case.h"
#include "Case_p.h"
#include "Convert_p.h"
#include "Database.h"
#include "Database_p.h"
#include "Log_p.h"
#include "WQFxComponent.h"
#include "WQOFile.h"
#include "WQOStringArray.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxMainDocument.h"
#include "WQOZipArchive.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"

namespace tov {
namespace wqfx {

namespace {

const char16_t* const MAIN_DOCUMENT = u"WQF.xml";
const char16_t* const USER_DATA_FOLDER = u"UserData";
const char16_t* const USER_TEXT_SUFFIX = u".txt";

void assertInitialized()
{
    if (!WQFxComponent::isInitialized()) RVK_FAIL_MSG("WQFx Component has not been properly initialized.");
}

// A user text file name becomes part of an entry path: it must not leave "UserData" nor
// produce a path that escapes a folder the archive is extracted into.
bool isSafeEntryName(const Str& name)
{
    const std::u16string units = name.toStdWString();
    if (units.find(u"..") != std::u16string::npos) return false;
    for (char16_t c : units)
    {
        if (c == u'\\' || c == u'/' || c == u':' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// The file system would see the name only up to a NUL: another file than the caller's. A created
// file's name must also become stored text, which a surrogate without its pair cannot.
bool refusesFileName(const Str& fileName, bool created)
{
    const char* held = nullptr;
    if (Convert::holdsNul(fileName))
        held = "a NUL character";
    else if (created && Convert::holdsLoneSurrogate(fileName))
        held = "a surrogate without its pair";
    if (!held) return false;
    // The name goes last: a log line ends at its NUL.
    TOV_WQFX_LOG_ERROR(
        rvk::String("File name cannot be used, it holds %1: '%2'").arg(rvk::String(held)).arg(fileName.toStdWString()));
    return true;
}

// What a caller is told that asks a file without an open container.
const char* const FILE_CLOSED = "The file is closed.";

// A call that needs an open container, made on a file without one: a broken precondition, so
// it throws, but told as the caller can act on it, without the condition and code location an
// assertion adds. The first line is the one the file's cut-off objects log.
[[noreturn]] void refuseWithoutContainer(const char* call)
{
    const rvk::String text = rvk::String::compose(
        "%1\n%2 needs an open file: create the file or open it first.", {rvk::String(FILE_CLOSED), rvk::String(call)});
    TOV_WQFX_LOG_ERROR(text);
    throw std::logic_error(text.toStdString());
}

// A failure whose message was logged where it happened.
const char* const ALREADY_REPORTED = "";
// Cut at a NUL, the password would be another one.
const char* const PASSWORD_WITH_NUL = "The password cannot be used: it holds a NUL character.";

void logClosedNow()
{
    TOV_WQFX_LOG_ERROR(rvk::String("File was not closed. It is closed now."));
}

void logDiscarded()
{
    // Only a close that succeeds may give the target what a session wrote.
    TOV_WQFX_LOG_ERROR(rvk::String("File was not closed. What was written to it is discarded: the file stays as it "
                                   "was before it was created or opened for appending."));
}

int clampedLevel(int level)
{
    if (level < 0) return 0;
    if (level > 9) return 9;
    return level;
}

}  // namespace

FilePrivate::FilePrivate(File* owner)
    : m_databases(), m_cases(), m_wqfxAccess(nullptr), m_settings(), m_readOnly(false), m_owner(owner)
{
}

FilePrivate::~FilePrivate()
{
    // The owner ends the container before; one left here goes without committing anything.
    delete m_wqfxAccess;
    m_wqfxAccess = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Registries

bool FilePrivate::addDatabase(Database* database)
{
    const int id = database->id();
    for (const Database* entry : m_databases)
    {
        if (entry && entry->id() == id)
        {
            TOV_WQFX_LOG_ERROR(rvk::String("Database with id %1 already registered.").arg(id));
            return false;
        }
    }
    m_databases.push_back(database);
    database->addRef();
    database->m_private->m_heldByFile = true;
    return true;
}

bool FilePrivate::addCase(Case* fileCase)
{
    // Looked up, not compared with every entry: a file read may register thousands.
    const int id = fileCase->id();
    if (!m_caseIds.insert(id).second)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Case with id %1 already registered.").arg(id));
        return false;
    }
    m_cases.push_back(fileCase);
    fileCase->addRef();
    fileCase->m_private->m_heldByFile = true;
    return true;
}

int FilePrivate::heldReferences(const Database* database)
{
    return database->m_private->m_heldByFile ? 1 : 0;
}

int FilePrivate::heldReferences(const Case* fileCase)
{
    return fileCase->m_private->m_heldByFile ? 1 : 0;
}

void FilePrivate::clearRegistries()
{
    cutOffReadObjects();
    // What the client made is detached; the file keeps its reference too, since database() and
    // fileCase() may have lent it to a caller that holds no reference of its own.
    for (Database* database : m_databases)
    {
        if (!database) continue;
        database->m_private->detachFile();
        m_cutOffDatabases.push_back(database);
    }
    for (Case* fileCase : m_cases)
    {
        if (!fileCase) continue;
        fileCase->m_private->detachFile();
        m_cutOffCases.push_back(fileCase);
    }
    m_databases.clear();
    m_cases.clear();
    m_caseIds.clear();
}

void FilePrivate::releaseAll()
{
    // What the client made outlives the file on the client's reference, detached from it.
    clearRegistries();
    std::vector<Database*> databases;
    std::vector<Case*> cases;
    databases.swap(m_cutOffDatabases);
    cases.swap(m_cutOffCases);
    for (Database* database : databases)
    {
        database->m_private->m_heldByFile = false;
        RefCountedObject::release(database);
    }
    for (Case* fileCase : cases)
    {
        fileCase->m_private->m_heldByFile = false;
        RefCountedObject::release(fileCase);
    }
}

void FilePrivate::releaseEarlierSessions()
{
    // Only the file's own reference left: nobody but the file can reach it any more.
    const auto release = [](auto& kept) {
        std::vector<typename std::decay<decltype(kept)>::type::value_type> going;
        auto end = kept.begin();
        for (auto object : kept)
        {
            if (object->refCount() == 1) going.push_back(object);
            else *end++ = object;
        }
        kept.erase(end, kept.end());
        kept.shrink_to_fit();
        for (auto object : going)
        {
            object->m_private->m_heldByFile = false;
            RefCountedObject::release(object);
        }
    };
    RefCountedObject::EndCause cause("its file began another session");
    release(m_cutOffDatabases);
    release(m_cutOffCases);
}

int FilePrivate::unusedDatabaseId() const
{
    if (!m_wqfxAccess) refuseWithoutContainer("unusedDatabaseId");
    int largest = -1;
    for (const Database* entry : m_databases)
    {
        if (entry && entry->id() > largest) largest = entry->id();
    }
    return largest + 1;
}

int FilePrivate::unusedFileCaseId() const
{
    if (!m_wqfxAccess) refuseWithoutContainer("unusedFileCaseId");
    int largest = -1;
    for (const Case* entry : m_cases)
    {
        if (entry && entry->id() > largest) largest = entry->id();
    }
    return largest + 1;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void FilePrivate::detachContainers()
{
    // Databases the client still holds, and the blocks they read, must not reach it any more.
    for (Database* database : m_databases)
    {
        if (database) database->m_private->detachContainer();
    }
}

void FilePrivate::discardAccess()
{
    if (!m_wqfxAccess) return;
    // Detached while the archive is still open: blocks the client holds read back what they
    // handed out before the archive goes.
    detachContainers();
    delete m_wqfxAccess;
    m_wqfxAccess = nullptr;
}

void FilePrivate::discardUnclosed()
{
    if (!m_wqfxAccess) return;
    if (m_readOnly) logClosedNow();
    else logDiscarded();
    discardAccess();
}

bool FilePrivate::commitOrDiscard()
{
    if (!m_wqfxAccess) return true;
    if (!m_readOnly)
    {
        try
        {
            if (close()) return true;
        }
        catch (...)
        {
        }
        logDiscarded();
    }
    const bool kept = m_readOnly;
    discardAccess();
    return kept;
}

const char* FilePrivate::applyPassword(const Str& password, bool forAppend)
{
    const char* const failed = forAppend ? "Error creating file." : "Error opening file.";
    if (Convert::holdsNul(password)) return PASSWORD_WITH_NUL;
    // The archive would encrypt every entry added from now on, and only those: a file half
    // encrypted that its readers could no longer open without the password.
    if (forAppend && !password.isEmpty() && !m_wqfxAccess->IsEncrypted())
        return "The file is not encrypted. A password is only taken to append to a file whose entries are "
               "encrypted; append to this one without a password.";
    if (!password.isEmpty())
    {
        if (!m_wqfxAccess->SetReadingPassword(Convert::toWQString(password))) return failed;
        if (m_wqfxAccess->IsEncrypted() && m_wqfxAccess->FileExists(WQString(MAIN_DOCUMENT)))
        {
            // Asked first: a failed read closes the archive.
            const bool passwordFits = m_wqfxAccess->PasswordFitsMainDocument();
            if (!m_wqfxAccess->HasMainDocument())
                return passwordFits ? "The file is damaged: its main document cannot be read."
                                    : "Could not read the file with the given password.";
        }
        return nullptr;
    }
    // Entries added in the clear would leak the data of an encrypted file.
    if (m_wqfxAccess->IsEncrypted())
        return forAppend ? "The file is encrypted. A password is needed to append to it."
                         : "The file is encrypted. A password is needed to open it.";
    return nullptr;
}

bool FilePrivate::readDatabasesAndCases()
{
    int numDatabases = 0;
    if (!m_wqfxAccess->GetNumDatabases(&numDatabases)) numDatabases = 0;
    for (int i = 0; i < numDatabases; ++i)
    {
        WQFxInfoDatabase info;
        if (!m_wqfxAccess->GetDatabaseByIndex(i, &info))
        {
            TOV_WQFX_LOG_ERROR(rvk::String("Error reading database (index %1) from file.").arg(i));
            return false;
        }
        Database* tmp = new Database(m_owner, info.iID);
        RVK_ASSERT(tmp);
        // The registry holds its own reference; one that was not registered goes with this.
        PtrRef<Database> held(tmp);
        if (!tmp->parse())
        {
            TOV_WQFX_LOG_ERROR(rvk::String("Error reading database (index %1) from file.").arg(i));
            return false;
        }
    }

    int numCases = 0;
    if (!m_wqfxAccess->GetNumCases(&numCases)) numCases = 0;
    for (int j = 0; j < numCases; ++j)
    {
        Case* tmp = new Case(m_owner, j);
        RVK_ASSERT(tmp);
        PtrRef<Case> held(tmp);
    }
    return true;
}

const char* FilePrivate::startCreate(const Str& filename)
{
    // The names go into the main document.
    if (Convert::holdsNul(m_settings.password)) return PASSWORD_WITH_NUL;
    WQString stored;
    if (!Convert::toStoredText(m_settings.applicationName, rvk::String("application name"), stored) ||
        !Convert::toStoredText(m_settings.vendorName, rvk::String("vendor name"), stored))
        return ALREADY_REPORTED;
    if (!m_wqfxAccess->Open(Convert::toWQString(filename), WQ_ZIP_CREATE)) return "Error creating file.";
    if (m_wqfxAccess->IsClosed()) return "Unknown error while creating the WQFx file.";

    m_wqfxAccess->SetZipOptions(clampedLevel(m_settings.compressionLevel), 7, 65536, 65536);
    if (!m_settings.password.isEmpty() && !m_wqfxAccess->SetPassword(Convert::toWQString(m_settings.password)))
        return "Error creating file.";
    m_wqfxAccess->SetCreateDigitalSignature(m_settings.createDigitalSignature);

    rvk::ref<rvk::XmlDocument> mainDocument = m_wqfxAccess->CreateMainDocument(
        Convert::toWQString(m_settings.applicationName), Convert::toWQString(m_settings.vendorName), nullptr);
    if (mainDocument.isNull() || !m_wqfxAccess->WriteXmlFile(WQString(MAIN_DOCUMENT), *mainDocument, false))
        return "Error creating file.";
    return nullptr;
}

bool FilePrivate::create(const Str& filename, const FileSettings& settings)
{
    assertInitialized();
    forgetListings();
    m_beginFailed = false;
    commitOrDiscard();
    clearRegistries();
    releaseEarlierSessions();

    if (filename.isEmpty())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("File name string is NULL."));
        RVK_ASSERT(!filename.isEmpty());
    }
    if (refusesFileName(filename, true)) return false;

    m_settings = settings;
    m_readOnly = false;

    m_wqfxAccess = new WQFxAccess();
    RVK_ASSERT(m_wqfxAccess);
    const char* failure = startCreate(filename);
    if (!failure) return true;
    endFailedBegin(failure, filename, false);
    return false;
}

const char* FilePrivate::startOpen(const Str& fileName, const Str& password, bool forAppend)
{
    const char* const failed = forAppend ? "Error creating file." : "Error opening file.";
    // The container named the file and why it refused it.
    if (!m_wqfxAccess->Open(Convert::toWQString(fileName), forAppend ? WQ_ZIP_READ_WRITE : WQ_ZIP_READ_ONLY))
        return failed;
    if (m_wqfxAccess->IsClosed()) return "Unknown error while opening the WQFx file.";
    if (const char* refused = applyPassword(password, forAppend)) return refused;

    // A file without its main document holds nothing this object could show or add to.
    if (!m_wqfxAccess->GetMainDocument()) return failed;

    if (forAppend)
    {
        m_wqfxAccess->SetOverwriteExisting();
        // A file that carries a digital signature gets a new one at close.
        bool isSigned = false;
        if (!m_wqfxAccess->GetFileDetails(nullptr, &isSigned, nullptr, nullptr)) isSigned = false;
        m_wqfxAccess->SetCreateDigitalSignature(isSigned);
    }
    // The failing database has said which it was.
    try
    {
        if (!readDatabasesAndCases()) return ALREADY_REPORTED;
    }
    catch (const std::bad_alloc&)
    {
        return "Not enough memory to read the file.";
    }
    return nullptr;
}

bool FilePrivate::open(const Str& fileName, const Str& password)
{
    assertInitialized();
    forgetListings();
    m_beginFailed = false;
    if (fileName.isEmpty())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("File name string is empty."));
        return false;
    }

    if (m_wqfxAccess && commitOrDiscard()) logClosedNow();
    clearRegistries();
    releaseEarlierSessions();
    if (refusesFileName(fileName, false)) return false;

    m_wqfxAccess = new WQFxAccess();
    RVK_ASSERT(m_wqfxAccess);
    // Read-only from the start: nothing of a failed open is ever written.
    m_readOnly = true;
    const char* failure = startOpen(fileName, password, false);
    if (!failure) return true;
    endFailedBegin(failure, fileName, false);
    return false;
}

bool FilePrivate::openForAppend(const Str& filename, const Str& password)
{
    assertInitialized();
    forgetListings();
    m_beginFailed = false;
    commitOrDiscard();
    clearRegistries();
    releaseEarlierSessions();

    if (filename.isEmpty())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("File name string is empty."));
        RVK_ASSERT(!filename.isEmpty());
    }
    if (refusesFileName(filename, false)) return false;

    m_readOnly = false;

    m_wqfxAccess = new WQFxAccess();
    RVK_ASSERT(m_wqfxAccess);
    const char* failure = startOpen(filename, password, true);
    if (!failure) return true;
    endFailedBegin(failure, filename, true);
    return false;
}

void FilePrivate::endFailedBegin(const char* failure, const Str& fileName, bool forAppend)
{
    // Nothing stays open and nothing reaches the target: the objects read so far leave the
    // registries and the session goes without writing anything.
    cutOffReadObjects();
    discardAccess();
    m_beginFailed = true;
    // A refused append ends, as a refused create does, in the line that names the file, after
    // the cause.
    const char* const generic = "Error creating file.";
    if (forAppend && failure != ALREADY_REPORTED && std::string(failure) != generic)
        TOV_WQFX_LOG_ERROR(rvk::String(failure));
    if (forAppend) failure = generic;
    // The name goes last: a log line ends at its NUL.
    if (failure != ALREADY_REPORTED)
        TOV_WQFX_LOG_ERROR(
            rvk::String::compose("%1 File: '%2'", {rvk::String(failure), rvk::String(fileName.toStdWString())}));
}

void FilePrivate::cutOffReadObjects()
{
    const char* const closed = "The file is closed.";
    const auto cutOff = [closed](auto& registry, auto& kept, std::set<int>* ids) {
        for (auto& entry : registry)
        {
            if (entry && entry->m_private->isExisting())
            {
                if (ids) ids->erase(entry->id());
                entry->m_private->cutOff(closed);
                kept.push_back(entry);
                entry = nullptr;
            }
        }
    };
    cutOff(m_databases, m_cutOffDatabases, nullptr);
    cutOff(m_cases, m_cutOffCases, &m_caseIds);
}

bool FilePrivate::writeRegistered()
{
    for (size_t i = 0; i < m_databases.size(); ++i)
    {
        Database* database = m_databases.at(i);
        if (!database) continue;  // read from the file and dropped by an earlier close
        if (!database->m_private->doFinalWrite())
        {
            TOV_WQFX_LOG_ERROR(rvk::String("Could not write database (id %1) to file.").arg(database->id()));
            return false;
        }
    }
    for (size_t i = 0; i < m_cases.size(); ++i)
    {
        Case* fileCase = m_cases.at(i);
        if (!fileCase) continue;
        if (!fileCase->m_private->doFinalWrite())
        {
            TOV_WQFX_LOG_ERROR(rvk::String("Could not write case (id %1) to file.").arg(fileCase->id()));
            return false;
        }
    }
    return true;
}

bool FilePrivate::close()
{
    if (!m_wqfxAccess)
    {
        if (m_beginFailed)
            TOV_WQFX_LOG_ERROR(rvk::String("Nothing to close: the last create, open or openForAppend of this file "
                                           "object failed, and it left no file open."));
        else
            TOV_WQFX_LOG_ERROR(rvk::String("Nothing to close: no file is open. It was closed already, or never "
                                           "created or opened."));
        return false;
    }
    forgetListings();

    if (!m_readOnly)
    {
        // The main document is written once, after every database and case is entered in it,
        // also when one of them failed: those entered before stay entered.
        m_wqfxAccess->HoldMainDocument();
        const bool written = writeRegistered();
        const bool entered = m_wqfxAccess->WriteHeldMainDocument();
        if (!written || !entered) return false;
    }

    cutOffReadObjects();

    // The container is closed afterwards even when committing it failed: a second close has
    // nothing left to write and must not report success. A writing session that an archive
    // error ended committed nothing.
    const bool lost = !m_readOnly && m_wqfxAccess->IsSessionDropped();
    const bool closed = !lost && m_wqfxAccess->Close();
    if (!closed) TOV_WQFX_LOG_ERROR(rvk::String("Error writing file."));
    detachContainers();
    delete m_wqfxAccess;
    m_wqfxAccess = nullptr;
    return closed;
}

// ---------------------------------------------------------------------------------------------
// User text files

const WQStringArray& FilePrivate::userTexts(const char* call) const
{
    if (!m_wqfxAccess) refuseWithoutContainer(call);
    // Listing walks every entry of the archive: done once, until an add changes the list.
    if (!m_userTexts)
    {
        auto names = std::make_unique<WQStringArray>();
        m_wqfxAccess->FindFiles(WQString(USER_DATA_FOLDER), false, names.get());
        m_userTexts = std::move(names);
    }
    return *m_userTexts;
}

void FilePrivate::forgetUserTexts()
{
    m_userTexts.reset();
}

void FilePrivate::forgetListings()
{
    forgetUserTexts();
    m_caseTextures.reset();
}

size_t FilePrivate::userTextFileCount() const
{
    return static_cast<size_t>(userTexts("userTextFileCount").GetNumItems());
}

Str FilePrivate::userTextFileName(size_t index) const
{
    const WQStringArray& names = userTexts("userTextFileName");
    if (index < static_cast<size_t>(names.GetNumItems()))
        return Convert::entryLeafName(names[index], u"", USER_TEXT_SUFFIX);
    TOV_WQFX_LOG_ERROR(rvk::String("No user text file was found at index %1").arg(static_cast<unsigned long long>(index)));
    return Str();
}

Str FilePrivate::userTextFileContent(size_t index) const
{
    const WQStringArray& names = userTexts("userTextFileContent");
    if (index >= static_cast<size_t>(names.GetNumItems()))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("No user text file was found at index %1").arg(static_cast<unsigned long long>(index)));
        return Str();
    }
    // Straight into the string handed out: a large text is held once as bytes and once as units.
    std::u16string text;
    if (!m_wqfxAccess->ReadDataText(names[index], &text))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Not able to read user text file : %1").arg(names[index].ToRvkString()));
        return Str();
    }
    return Str(std::move(text));
}

bool FilePrivate::addUserTextFile(const Str& name, const Str& content)
{
    if (!m_wqfxAccess)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Cannot add the user text file: no file is open. Create the file or open it "
                                       "for appending first."));
        return false;
    }
    if (name.isEmpty())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given file name string was empty."));
        return false;
    }
    if (!isSafeEntryName(name))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given file name is not allowed. It must not contain '\\', '/', '..', ':' "
                                       "or control characters."));
        return false;
    }
    if (Convert::holdsLoneSurrogate(name))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given file name '%1' cannot be stored: it holds a surrogate without its pair.")
                               .arg(name.toStdWString()));
        return false;
    }
    if (content.isEmpty())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given file content string was empty."));
        return false;
    }
    WQString storedContent;
    if (!Convert::toStoredData(content, rvk::String("content of user text '%1'").arg(name.toStdWString()),
                               storedContent))
        return false;

    // The archive replaces an entry of the same name, so a name is never held twice.
    const WQString entryName =
        WQString(USER_DATA_FOLDER) + WQFxPathSeparator() + Convert::toWQString(name) + USER_TEXT_SUFFIX;
    const size_t entryNameBytes = entryName.ToRvkString().toStandardUtf8().size();
    if (entryNameBytes > WQZipArchive::MAX_NAME_BYTES)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given file name is too long: its entry name takes %1 bytes, at most %2 fit.")
                               .arg(static_cast<unsigned long long>(entryNameBytes))
                               .arg(static_cast<unsigned long long>(WQZipArchive::MAX_NAME_BYTES)));
        return false;
    }
    forgetUserTexts();
    if (!m_wqfxAccess->WriteDataString(entryName, storedContent))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Error writing the user file to the WQFx file."));
        return false;
    }
    return true;
}

}  // namespace wqfx
}  // namespace tov
