// Handles as the result-file library judges them: every handle an entry point takes, the object
// of the call and its arguments, and the ends the objects tell, whichever library frees them.

#include "WQFxClient.h"

#include <functional>

using namespace wqfxtest;
using tovtest::raised;

namespace {

void* newFile() { return fx<void*()>("new_File")(); }
void deleteFile(void* file) { fx<void(void*)>("delete_File")(file); }

void releaseInCore(void* object) { cx<void(void*)>("RefCountedObject_release")(object); }

// A file writing `temp`, with a database the client let go of, so that the file lends it.
struct WritingFile
{
    explicit WritingFile(const TempFile& temp)
    {
        void* settings = fx<void*()>("new_FileSettings")();
        file = newFile();
        EXPECT_EQ(fx<unsigned(void*, void*, void*)>("File_create")(file, Str(temp.path16()), settings), 1u);
        fx<void(void*)>("delete_FileSettings")(settings);
        void* made = fx<void*(void*, void*, int)>("new_Database")(file, Str(u"model"), 0);
        fx<void(void*)>("delete_Database")(made);
        database = fx<void*(void*, unsigned)>("File_database")(file, 0);
        EXPECT_EQ(database, made);
    }
    void* file;
    void* database;
};

}  // namespace

// Each argument of a tracked class, deleted, of another class and never handed out: refused with
// the argument, its class and what happened, before the call runs.
TEST(WQFxHandles, EveryArgumentIsJudged)
{
    raised().clear();
    TempFile temp("arguments.wqfx");
    WritingFile writing(temp);
    void* settings = fx<void*()>("new_FileSettings")();
    fx<void(void*)>("delete_FileSettings")(settings);
    void* block = fx<void*(int, unsigned)>("new_NodeBlock")(1, 0);
    fx<void(void*)>("delete_Block")(block);
    void* types = fx<void*()>("new_ElementTypeArr__SWIG_0")();
    fx<void(void*)>("delete_ElementTypeArr")(types);
    void* goneFile = newFile();
    deleteFile(goneFile);
    void* viewCase = fx<void*(void*, void*, int, int)>("new_Case")(writing.file, Str(u"view"), 0, 0);
    void* liveSettings = fx<void*()>("new_FileSettings")();
    void* elements = fx<void*(int, unsigned, unsigned)>("new_ElementBlock")(2, 0, 0);
    int foreign = 0;
    Str name(u"x.wqfx");
    raised().clear();

    void* idle = newFile();
    const auto create = [&](void* s) { return fx<unsigned(void*, void*, void*)>("File_create")(idle, name, s); };
    const auto write = [&](void* b) { return fx<unsigned(void*, void*)>("Database_writeBlock")(writing.database, b); };
    const auto newDatabase = [&](void* f) { return fx<void*(void*, void*, int)>("new_Database")(f, Str(u"d"), 5) != nullptr; };
    const auto newCase = [&](void* f) { return fx<void*(void*, void*, int, int)>("new_Case")(f, Str(u"c"), 5, 0) != nullptr; };
    const auto setElements = [&](void* t) {
        void* nodes = newIntArr();
        fx<void(void*, void*, void*)>("ElementBlock_setElements__SWIG_1")(elements, t, nodes);
        deleteIntArr(nodes);
        return false;
    };
    const struct
    {
        const char* what;
        std::function<bool(void*)> call;
        void* handle;
        std::string refusal;
    } cases[] = {
        {"deleted settings", create, settings, "Argument 2 of File_create: The FileSettings handle is no longer valid: it was deleted."},
        {"a case as settings", create, viewCase, "Argument 2 of File_create: The handle passed as a FileSettings is a Case handle."},
        {"foreign settings", create, &foreign, "Argument 2 of File_create: The FileSettings handle is not valid: this library never handed it out."},
        {"deleted block", write, block, "Argument 1 of Database_writeBlock: The NodeBlock handle is no longer valid: it was deleted."},
        {"a case as a block", write, viewCase, "Argument 1 of Database_writeBlock: The handle passed as a Block is a Case handle."},
        {"foreign block", write, &foreign, "Argument 1 of Database_writeBlock: The Block handle is not valid: this library never handed it out."},
        {"deleted file", newDatabase, goneFile, "Argument 1 of new_Database: The File handle is no longer valid: it was deleted."},
        {"settings as a file", newCase, liveSettings, "Argument 1 of new_Case: The handle passed as a File is a FileSettings handle."},
        {"an element block as a file", newDatabase, elements, "Argument 1 of new_Database: The handle passed as a File is an ElementBlock handle."},
        {"deleted element types", setElements, types,
         "Argument 1 of ElementBlock_setElements__SWIG_1: The vector< tov::wqfx::ElementBlock::ElementType > handle is no longer valid: it was deleted."},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(c.call(c.handle)) << c.what;
        EXPECT_ONE_RAISED(Kind::Application, c.refusal) << c.what;
    }
    // Nothing was touched: the database took no block, the file no database or case.
    EXPECT_EQ(fx<unsigned(void*, int)>("Database_blockCount")(writing.database, NODES), 0u);
    EXPECT_EQ(fx<unsigned(void*)>("File_DatabaseCount_get")(writing.file), 1u);
    EXPECT_EQ(fx<unsigned(void*)>("File_FileCaseCount_get")(writing.file), 1u);

    fx<void(void*)>("delete_FileSettings")(liveSettings);
    fx<void(void*)>("delete_Block")(elements);
    fx<void(void*)>("delete_Case")(viewCase);
    deleteFile(idle);
    deleteFile(writing.file);
    EXPECT_NONE_RAISED();
}

// The object tells its end: the core library's release of a file frees its databases and its
// settings, and what they lent is refused from then on, never read.
TEST(WQFxHandles, WhatAFileLentGoesWithItWhicheverLibraryFreesIt)
{
    raised().clear();
    TempFile temp("released.wqfx");
    WritingFile writing(temp);
    void* settings = fx<void*(void*)>("File_settings")(writing.file);
    void* vendor = fx<void*(void*)>("FileSettings_VendorName_get")(settings);
    EXPECT_EQ(fx<int(void*)>("Database_Id_get")(writing.database), 0);
    EXPECT_NONE_RAISED();

    releaseInCore(writing.file);
    EXPECT_EQ(fx<int(void*)>("Database_Id_get")(writing.database), 0);
    EXPECT_ONE_RAISED(Kind::Application, "The Database handle is no longer valid: its file was deleted.");
    EXPECT_EQ(fx<int(void*)>("File_DatabaseCount_get")(writing.file), 0);
    EXPECT_ONE_RAISED(Kind::Application, "The File handle is no longer valid: it was deleted.");
    EXPECT_EQ(fx<int(void*)>("FileSettings_CompressionLevel_get")(settings), 0);
    EXPECT_ONE_RAISED(Kind::Application, "The FileSettings handle is no longer valid: its file was deleted.");
    // A string the settings lent, taken back as an argument.
    void* other = fx<void*()>("new_FileSettings")();
    fx<void(void*, void*)>("FileSettings_VendorName_set")(other, vendor);
    EXPECT_ONE_RAISED(Kind::Application,
                      "Argument 1 of FileSettings_VendorName_set: The Str handle is no longer valid: its file was deleted.");

    // Settings the client made and deleted: their strings go with them.
    void* ownStrings = fx<void*()>("new_FileSettings")();
    void* password = fx<void*(void*)>("FileSettings_Password_get")(ownStrings);
    fx<void(void*)>("delete_FileSettings")(ownStrings);
    fx<void(void*, void*)>("FileSettings_ApplicationName_set")(other, password);
    EXPECT_ONE_RAISED(Kind::Application, "Argument 1 of FileSettings_ApplicationName_set: The Str handle is no longer "
                                         "valid: the settings that hold it were deleted.");
    // A string the core library made passes.
    fx<void(void*, void*)>("FileSettings_ApplicationName_set")(other, Str(u"viewer"));
    EXPECT_EQ(tovtest::strText(fx<void*(void*)>("FileSettings_ApplicationName_get")(other)), u"viewer");
    fx<void(void*)>("delete_FileSettings")(other);
    EXPECT_NONE_RAISED();
}

// A reused file holds only what its current session and its callers hold: what an earlier session
// lent and nobody holds goes at the next one, and its handle says so.
TEST(WQFxHandles, AnEarlierSessionsLentHandleIsRefused)
{
    raised().clear();
    TempFile first("first.wqfx"), second("second.wqfx");
    WritingFile writing(first);
    void* kept = fx<void*(void*, void*, int)>("new_Database")(writing.file, Str(u"kept"), 1);
    fx<unsigned(void*)>("File_close")(writing.file);
    raised().clear();
    void* settings = fx<void*()>("new_FileSettings")();
    EXPECT_EQ(fx<unsigned(void*, void*, void*)>("File_create")(writing.file, Str(second.path16()), settings), 1u);
    EXPECT_EQ(fx<int(void*)>("Database_Id_get")(writing.database), 0);
    EXPECT_ONE_RAISED(Kind::Application, "The Database handle is no longer valid: its file began another session.");
    // The one the caller holds outlives the session, cut off from it.
    EXPECT_EQ(fx<int(void*)>("Database_Id_get")(kept), 1);
    fx<void(void*)>("delete_Database")(kept);
    fx<void(void*)>("delete_FileSettings")(settings);
    deleteFile(writing.file);
    EXPECT_NONE_RAISED();
}

// delete_ lets go of the caller's reference only: a handle the caller holds another reference on
// stays valid until its last.
TEST(WQFxHandles, DeleteReleasesOneOfTheCallersReferences)
{
    raised().clear();
    void* block = fx<void*(int, unsigned)>("new_NodeBlock")(1, 0);
    addRef(block);
    fx<void(void*)>("delete_Block")(block);
    EXPECT_NONE_RAISED();
    EXPECT_EQ(fx<int(void*)>("Block_blockId")(block), 1);
    fx<void(void*)>("delete_Block")(block);
    EXPECT_NONE_RAISED();
    fx<void(void*)>("delete_Block")(block);
    EXPECT_ONE_RAISED(Kind::Application, "The NodeBlock handle is no longer valid: it was deleted.");

    // A lent database the caller added a reference to: its delete gives that one back.
    TempFile temp("lent.wqfx");
    WritingFile writing(temp);
    addRef(writing.database);
    fx<void(void*)>("delete_Database")(writing.database);
    EXPECT_NONE_RAISED();
    EXPECT_EQ(refCount(writing.database), 1);
    fx<void(void*)>("delete_Database")(writing.database);
    EXPECT_ONE_RAISED(Kind::Application, "The Database handle cannot be deleted: its file lent it and frees it. It "
                                         "stays valid until its file is deleted.");
    EXPECT_EQ(fx<int(void*)>("Database_Id_get")(writing.database), 0);
    deleteFile(writing.file);
    EXPECT_NONE_RAISED();
}
