// Entry points of the component start-up, the file settings, files and databases.

#include "tovWQFxBindingTypes.h"

using tov::Str;
using tov::wqfx::Block;
using tov::wqfx::Database;
using tov::wqfx::File;
using tov::wqfx::FileSettings;
using tov::wqfx::WQFxComponent;

// Exposes the component's static calls, the file settings, files and databases. A client fills a
// FileSettings through its field entries and passes it to File_create, or opens an existing file,
// with or without a password. A new Database takes the File as its first argument, and a negative
// id after construction, such as -1, counts as a refusal. Blocks go in through Database_writeBlock
// and come back by type plus index, or type plus id. The database, case and settings reached from
// a File use the lending form, unlike blocks fetched from a Database, which come back as a PtrRef.
TOVB_FUNC(WQFxComponent_isInitialized___, bool, WQFxComponent::isInitialized())
TOVB_FUNC(WQFxComponent_initialize___, bool, WQFxComponent::initialize(a0), tov::Instance*)
TOVB_FUNC(WQFxComponent_version___, int, WQFxComponent::version())
TOVB_FUNC(WQFxComponent_versionString___, Str, WQFxComponent::versionString())
TOVB_FUNC(WQFxComponent_internal_configureComponent___, void, WQFxComponent::internal_configureComponent(a0),
          const tov::PropertySet&)
TOVB_DELETE(delete_WQFxComponent___, WQFxComponent)

TOVB_NEW(new_FileSettings___, FileSettings, ())
TOVB_DELETE(delete_FileSettings___, FileSettings)

// The settings' fields are reached without a frame: nothing below can throw. A setter on a null
// settings handle does nothing; a getter reports the null handle.
#define TOVB_SETTINGS_FIELD(Attr, field, T) \
    extern "C" TOVB_API void TOVB_NAME(FileSettings_##Attr##_set___)(void* self, ::tovbind::ArgWire<T> value) \
    { \
        if (self && ::tovbind::checkSelf<FileSettings>(self)) \
            static_cast<FileSettings*>(self)->field = ::tovbind::Arg<T>::get(value); \
    } \
    extern "C" TOVB_API ::tovbind::RetWire<T> TOVB_NAME(FileSettings_##Attr##_get___)(void* self) \
    { \
        if (!::tovbind::checkSelf<FileSettings>(self)) return ::tovbind::emptyResult<T>(); \
        return ::tovbind::Ret<T>::wire(static_cast<FileSettings*>(self)->field); \
    }

// A string field is copied in; the getter lends the field itself, valid while its settings live.
#define TOVB_SETTINGS_STRING_FIELD(Attr, field) \
    extern "C" TOVB_API void TOVB_NAME(FileSettings_##Attr##_set___)(void* self, void* value) \
    { \
        if (!self || !::tovbind::checkSelf<FileSettings>(self) || \
            !::tovbind::Arg<const Str&>::check(value, ::tovbind::ArgSite{"FileSettings_" #Attr "_set", 1})) \
            return; \
        static_cast<FileSettings*>(self)->field = *static_cast<const Str*>(value); \
    } \
    extern "C" TOVB_API void* TOVB_NAME(FileSettings_##Attr##_get___)(void* self) \
    { \
        if (!::tovbind::checkSelf<FileSettings>(self)) return nullptr; \
        Str* lent = &static_cast<FileSettings*>(self)->field; \
        ::tovbind::lend<FileSettings>(lent, self); \
        return lent; \
    }

TOVB_SETTINGS_FIELD(Binary, binary, bool)
TOVB_SETTINGS_FIELD(CreateDigitalSignature, createDigitalSignature, bool)
TOVB_SETTINGS_FIELD(CompressionLevel, compressionLevel, int)
TOVB_SETTINGS_STRING_FIELD(VendorName, vendorName)
TOVB_SETTINGS_STRING_FIELD(ApplicationName, applicationName)
TOVB_SETTINGS_STRING_FIELD(Password, password)

TOVB_NEW(new_File___, File, ())
TOVB_DELETE(delete_File___, File)
TOVB_METHOD(File_open___, File, bool, self.open(a0), const Str&)
TOVB_METHOD(File_create___, File, bool, self.create(a0, a1), const Str&, const FileSettings&)
TOVB_METHOD(File_openForAppend___, File, bool, self.openForAppend(a0), const Str&)
// The same with the password of an encrypted file; an empty password opens an unencrypted one.
TOVB_METHOD(File_openWithPassword___, File, bool, self.open(a0, a1), const Str&, const Str&)
TOVB_METHOD(File_openForAppendWithPassword___, File, bool, self.openForAppend(a0, a1), const Str&, const Str&)
TOVB_METHOD(File_close___, File, bool, self.close())
TOVB_METHOD(File_userTextFileName___, File, Str, self.userTextFileName(a0), size_t)
TOVB_METHOD(File_userTextFileContent___, File, Str, self.userTextFileContent(a0), size_t)
TOVB_METHOD(File_addUserTextFile___, File, bool, self.addUserTextFile(a0, a1), const Str&, const Str&)
TOVB_METHOD(File_unusedDatabaseId___, File, int, self.unusedDatabaseId())
TOVB_LENDING_METHOD(File_database___, File, Database*, self.database(a0), size_t)
TOVB_METHOD(File_unusedFileCaseId___, File, int, self.unusedFileCaseId())
TOVB_LENDING_METHOD(File_fileCase___, File, tov::wqfx::Case*, self.fileCase(a0), size_t)
TOVB_LENDING_METHOD(File_settings___, File, const FileSettings&, self.settings())
TOVB_FUNC(File_isWQFxFile___, bool, File::isWQFxFile(a0), const Str&)
TOVB_METHOD(File_DatabaseCount_get___, File, size_t, self.databaseCount())
TOVB_METHOD(File_FileCaseCount_get___, File, size_t, self.fileCaseCount())
TOVB_METHOD(File_UserTextFileCount_get___, File, size_t, self.userTextFileCount())
TOVB_UPCAST(File_SWIGUpcast___, File, tov::RefCountedObject)

// A refused database claims no id.
TOVB_FUNC(new_Database___, Database*,
          ::tovbind::adoptUnlessRefused<Database>(
              "new_Database", [&] { return new Database(a0, a1, a2); }, [](const Database& made) { return made.id() < 0; }),
          File*, const Str&, int)
TOVB_DELETE(delete_Database___, Database)
TOVB_METHOD(Database_writeBlock___, Database, bool, self.writeBlock(a0), const Block*)
TOVB_METHOD(Database_blockCount___, Database, size_t, self.blockCount(a0), Block::BlockType)
TOVB_METHOD(Database_blockByIndex___, Database, tov::PtrRef<Block>, self.blockByIndex(a0, a1), Block::BlockType, size_t)
TOVB_METHOD(Database_blockById___, Database, tov::PtrRef<Block>, self.blockById(a0, a1), Block::BlockType, int)
TOVB_METHOD(Database_Id_get___, Database, int, self.id())
TOVB_METHOD(Database_Name_get___, Database, Str, self.name())
TOVB_UPCAST(Database_SWIGUpcast___, Database, tov::RefCountedObject)
