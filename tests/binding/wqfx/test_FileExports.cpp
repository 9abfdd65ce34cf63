// The component, file settings, file and database entry points of the result-file library.

#include "WQFxClient.h"

using namespace wqfxtest;
using tovtest::raised;
using tovtest::takeStr;

namespace {

typedef unsigned (*BoolOf)(void*);

void* newFile()
{
    return fx<void*()>("new_File")();
}

void deleteFile(void* file)
{
    fx<void(void*)>("delete_File")(file);
}

}  // namespace

TEST(WQFxFileExports, ComponentVersionAndConfiguration)
{
    raised().clear();
    EXPECT_EQ(fx<unsigned()>("WQFxComponent_isInitialized")(), 1u);
    // The number packs the same version as the string below, one byte per part: 2 * 65536 + 4 *
    // 256 + 0 = 132096. Both expectations have to change together.
    EXPECT_EQ(fx<int()>("WQFxComponent_version")(), 132096);
    EXPECT_EQ(takeStr(fx<void*()>("WQFxComponent_versionString")()), u"2.4.0");
    fx<void(void*)>("WQFxComponent_internal_configureComponent")(nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "tov::PropertySet const & type is null", std::nullopt);
    fx<void(void*)>("delete_WQFxComponent")(nullptr);
    EXPECT_NONE_RAISED();
}

TEST(WQFxFileExports, SettingsFieldsKeepWhatIsStored)
{
    raised().clear();
    void* settings = fx<void*()>("new_FileSettings")();
    // These are the values of a fresh settings object, read before any setter runs: binary on,
    // signature off, compression level 5 and empty strings.
    EXPECT_EQ(fx<unsigned(void*)>("FileSettings_Binary_get")(settings), 1u);
    EXPECT_EQ(fx<unsigned(void*)>("FileSettings_CreateDigitalSignature_get")(settings), 0u);
    EXPECT_EQ(fx<int(void*)>("FileSettings_CompressionLevel_get")(settings), 5);
    for (const char* field : {"VendorName", "ApplicationName", "Password"})
        EXPECT_EQ(tovtest::strText(fx<void*(void*)>(std::string("FileSettings_") + field + "_get")(settings)), u"");

    fx<void(void*, unsigned)>("FileSettings_Binary_set")(settings, 0);
    // Any non-zero value counts as true: the 7 stored here is read back as 1.
    fx<void(void*, unsigned)>("FileSettings_CreateDigitalSignature_set")(settings, 7);
    // The level is stored as given, without clamping, so 12 comes back as 12.
    fx<void(void*, int)>("FileSettings_CompressionLevel_set")(settings, 12);
    EXPECT_EQ(fx<unsigned(void*)>("FileSettings_Binary_get")(settings), 0u);
    EXPECT_EQ(fx<unsigned(void*)>("FileSettings_CreateDigitalSignature_get")(settings), 1u);
    EXPECT_EQ(fx<int(void*)>("FileSettings_CompressionLevel_get")(settings), 12);

    // The getter lends the field itself: it shows a later change.
    void* vendor = fx<void*(void*)>("FileSettings_VendorName_get")(settings);
    fx<void(void*, void*)>("FileSettings_VendorName_set")(settings, Str(u"Acme"));
    EXPECT_EQ(tovtest::strText(vendor), u"Acme");
    EXPECT_NONE_RAISED();

    // A null settings handle is ignored by the setters; a null string is refused.
    fx<void(void*, unsigned)>("FileSettings_Binary_set")(nullptr, 1);
    // Both arguments are null and nothing is raised, so the handle is tested before the string.
    // With a valid handle, the same null string is reported below.
    fx<void(void*, void*)>("FileSettings_Password_set")(nullptr, nullptr);
    EXPECT_NONE_RAISED();
    fx<void(void*, void*)>("FileSettings_Password_set")(settings, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "tov::Str const & type is null", std::nullopt);
    // Getters differ from setters here: a null handle is raised as an application failure, and 0
    // is returned as a placeholder.
    EXPECT_EQ(fx<int(void*)>("FileSettings_CompressionLevel_get")(nullptr), 0);
    EXPECT_ONE_RAISED(Kind::Application, "Null object handle: tov::wqfx::FileSettings");

    fx<void(void*)>("delete_FileSettings")(settings);
    fx<void(void*)>("delete_FileSettings")(nullptr);
    EXPECT_NONE_RAISED();
}

TEST(WQFxFileExports, NullArgumentsAreReportedBeforeAnythingRuns)
{
    raised().clear();
    void* file = newFile();
    Str name(u"x.wqfx");
    auto create = fx<unsigned(void*, void*, void*)>("File_create");
    // Name and settings are both null, yet only the name is reported: arguments are checked in
    // order and the first bad one ends the call. The next call passes a valid name to reach the
    // settings check.
    EXPECT_EQ(create(file, nullptr, nullptr), 0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "tov::Str const & type is null", std::nullopt);
    EXPECT_EQ(create(file, name, nullptr), 0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "tov::wqfx::FileSettings const & type is null", std::nullopt);
    for (const char* open : {"File_open", "File_openForAppend", "File_isWQFxFile"}) {
        // File_isWQFxFile takes only the name and no file handle, so it needs its own signature.
        // The exports are called through the type given to fx, and a wrong parameter list would
        // not be caught at compile time.
        EXPECT_EQ(std::string(open) == "File_isWQFxFile" ? fx<unsigned(void*)>(open)(nullptr)
                                                          : fx<unsigned(void*, void*)>(open)(file, nullptr),
                  0u);
        EXPECT_ONE_RAISED(Kind::ArgumentNull, "tov::Str const & type is null", std::nullopt);
    }
    // The name is valid here, so the message comes from the null password.
    EXPECT_EQ(fx<unsigned(void*, void*, void*)>("File_openWithPassword")(file, name, nullptr), 0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "tov::Str const & type is null", std::nullopt);
    EXPECT_EQ(fx<unsigned(void*, void*, void*)>("File_addUserTextFile")(file, nullptr, name), 0u);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "tov::Str const & type is null", std::nullopt);

    // The object itself is checked too.
    EXPECT_EQ(fx<unsigned(void*)>("File_close")(nullptr), 0u);
    EXPECT_ONE_RAISED(Kind::Application, "Null object handle: tov::wqfx::File");
    // The block is null as well, but only the handle is reported, so the object check comes first.
    EXPECT_EQ(fx<unsigned(void*, void*)>("Database_writeBlock")(nullptr, nullptr), 0u);
    EXPECT_ONE_RAISED(Kind::Application, "Null object handle: tov::wqfx::Database");

    // Nothing was opened: closing answers false, the counts are 0.
    EXPECT_EQ(fx<unsigned(void*)>("File_close")(file), 0u);
    EXPECT_EQ(fx<unsigned(void*)>("File_DatabaseCount_get")(file), 0u);
    EXPECT_EQ(fx<void*(void*, unsigned)>("File_database")(file, 0), nullptr);
    EXPECT_EQ(fx<void*(void*, unsigned)>("File_fileCase")(file, 0), nullptr);
    EXPECT_NONE_RAISED();
    // Operations that need an open file are refused as a broken precondition, saying what to do.
    EXPECT_EQ(fx<unsigned(void*)>("File_UserTextFileCount_get")(file), 0u);
    EXPECT_ONE_RAISED(Kind::Application,
                      "The file is closed.\nuserTextFileCount needs an open file: create the file or open it first.",
                      std::nullopt);
    deleteFile(file);
    deleteFile(nullptr);
    EXPECT_NONE_RAISED();
}

// Each upcast must return the pointer unchanged, which holds only while the base part sits at
// offset 0. A layout change that moved it would make handles passed as the base type point to the
// wrong place.
TEST(WQFxFileExports, UpcastsKeepTheAddress)
{
    // The address of a plain int is enough, because an upcast may only convert the pointer and
    // must not read through it.
    int object = 0;
    for (const char* upcast : {"File_SWIGUpcast", "Database_SWIGUpcast", "Case_SWIGUpcast", "Block_SWIGUpcast",
                               "ElementBlock_SWIGUpcast", "NodeBlock_SWIGUpcast", "GeometryBlock_SWIGUpcast",
                               "GeometryInfoBlock_SWIGUpcast", "ResultBlock_SWIGUpcast",
                               "ResultValuesBlock_SWIGUpcast", "StateInfoBlock_SWIGUpcast",
                               "TransformationResultBlock_SWIGUpcast", "TransformationResultValuesBlock_SWIGUpcast"}) {
        auto cast = fx<void*(void*)>(upcast);
        EXPECT_EQ(cast(&object), &object) << upcast;
        EXPECT_EQ(cast(nullptr), nullptr) << upcast;
    }
}

TEST(WQFxFileExports, DatabaseOfAFileThatIsNotWritableIsRaisedAndNotReturned)
{
    raised().clear();
    void* file = newFile();
    Str name(u"db");
    // The file is not writable either, but the null name is reported first. Only the next call,
    // with a valid name, gets as far as the check on the file's state.
    EXPECT_EQ(fx<void*(void*, void*, int)>("new_Database")(file, nullptr, 0), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "tov::Str const & type is null", std::nullopt);
    EXPECT_EQ(fx<void*(void*, void*, int)>("new_Database")(file, name, 0), nullptr);
    EXPECT_ONE_RAISED(Kind::Argument,
                      "Given file was in invalid state. File must be created or opened for append before adding a "
                      "database.",
                      std::nullopt);
    // Refused objects stay out of the file: its close has nothing to finish.
    EXPECT_EQ(fx<unsigned(void*)>("File_DatabaseCount_get")(file), 0u);
    EXPECT_NONE_RAISED();
    deleteFile(file);
    EXPECT_NONE_RAISED();
}
