// What the result-file library does with input a careless or hostile client may pass: names
// that would leave their archive folder, cases it refuses, failures with no callback registered.

#include "WQFxClient.h"

#include <cstdlib>

using namespace wqfxtest;
using tovtest::raised;

namespace {

// The tool's error output is merged into the result, so a failed listing shows up in the assertion
// text. If the pipe cannot be opened the result is empty, which would satisfy a test that a name
// is absent; callers should therefore also look for an entry that must be there.
std::string listing(const std::string& path)
{
    std::string out;
    if (FILE* pipe = popen(("unzip -Z1 '" + path + "' 2>&1").c_str(), "r")) {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Kept at namespace level because the callback is a plain function with no context argument. It
// outlives a test run, so the test that uses it clears it first.
std::vector<std::string> s_applicationMessages;

// A null message is stored as an empty string, so the call still counts; building a std::string
// from null would be undefined.
void countApplication(const char* message)
{
    s_applicationMessages.push_back(message ? message : "");
}

}  // namespace

TEST(WQFxFaults, NamesThatWouldLeaveTheirFolderAreRefused)
{
    raised().clear();
    TempFile path("names.wqfx");
    void* settings = fx<void*()>("new_FileSettings")();
    void* file = fx<void*()>("new_File")();
    // This is an ASSERT because everything below needs an open, writable file.
    ASSERT_EQ(fx<unsigned(void*, void*, void*)>("File_create")(file, Str(path.path16()), settings), 1u);
    auto addText = fx<unsigned(void*, void*, void*)>("File_addUserTextFile");
    // The list covers both separators, a colon, the empty name and a control character. The text
    // is valid each time, so only the name can cause the refusal.
    for (const char16_t* name : {u"..\\evil", u"../evil", u"a/b", u"a\\b", u"C:x", u"", u"tab\there"})
        EXPECT_EQ(addText(file, Str(name), Str(u"x")), 0u) << std::string(name, name + std::char_traits<char16_t>::length(name));
    // Here the name is good and the empty text is what gets refused. The next call reuses the name
    // and succeeds, so a refused call does not reserve it.
    EXPECT_EQ(addText(file, Str(u"fine"), Str(u"")), 0u);
    EXPECT_EQ(addText(file, Str(u"fine"), Str(u"x")), 1u);

    // A case the file refuses is raised with the first reason logged, and no handle of it is left.
    void* database = fx<void*(void*, void*, int)>("new_Database")(file, Str(u"db"), 0);
    void* viewCase = fx<void*(void*, void*, int, int)>("new_Case")(file, Str(u"view"), 0, 0);
    // The new name with id 0 shows that the id alone decides a clash, since "view" already holds
    // 0.
    EXPECT_EQ(fx<void*(void*, void*, int, int)>("new_Case")(file, Str(u"again"), 0, 0), nullptr);
    EXPECT_ONE_RAISED(Kind::Argument, "Case with id 0 already registered.", std::nullopt);
    EXPECT_EQ(fx<void*(void*, void*, int, int)>("new_Case")(file, Str(u""), 1, 0), nullptr);
    EXPECT_ONE_RAISED(Kind::Argument, "Given case name was empty. (case id 1).", std::nullopt);
    // Only "view" counts; the duplicate id and the empty name left nothing behind.
    EXPECT_EQ(fx<unsigned(void*)>("File_FileCaseCount_get")(file), 1u);
    EXPECT_EQ(fx<void*(void*, void*, int)>("new_Database")(file, Str(u""), 1), nullptr);
    EXPECT_ONE_RAISED(Kind::Argument, "Given database name was empty. (Database id 1).", std::nullopt);
    EXPECT_EQ(fx<unsigned(void*)>("File_DatabaseCount_get")(file), 1u);
    // Id 1 is still free after the refusal above, so the null name is the only thing to report.
    EXPECT_EQ(fx<void*(void*, void*, int, int)>("new_Case")(file, nullptr, 1, 0), nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "tov::Str const & type is null", std::nullopt);
    EXPECT_EQ(fx<unsigned(void*, void*, void*)>("Case_addImage")(viewCase, Str(u"..\\up"), nullptr), 0u);
    EXPECT_EQ(fx<unsigned(void*, void*)>("Case_setProperties")(viewCase, nullptr), 0u);
    EXPECT_EQ(fx<void*(void*)>("Case_properties")(viewCase), nullptr);
    fx<void(void*, void*)>("Case_Name_set")(viewCase, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "tov::Str const & type is null", std::nullopt);
    fx<void(void*, void*)>("Case_Description_set")(viewCase, nullptr);
    EXPECT_ONE_RAISED(Kind::ArgumentNull, "tov::Str const & type is null", std::nullopt);
    // Unlike the name and description setters, a null snapshot raises nothing, as the check below
    // confirms.
    fx<void(void*, void*)>("Case_Snapshot_set")(viewCase, nullptr);
    EXPECT_EQ(fx<unsigned(void*)>("Case_ImageCount_get")(viewCase), 0u);
    // With no images, index 0 is already out of range and gives null without raising.
    EXPECT_EQ(fx<void*(void*, unsigned)>("Case_image")(viewCase, 0), nullptr);
    EXPECT_NONE_RAISED();

    // A database without state info and geometry cannot be finished: the close says so and
    // leaves the file open, and a second close after the missing blocks finishes it.
    EXPECT_EQ(fx<unsigned(void*)>("File_close")(file), 0u);
    void* states = fx<void*()>("new_StateInfoBlock")();
    fx<unsigned(void*, int, void*, float, int)>("StateInfoBlock_addStateInfo")(states, 1, Str(u"s"), 0, 0);
    fx<unsigned(void*, void*)>("Database_writeBlock")(database, states);
    void* geometry = fx<void*(unsigned)>("new_GeometryBlock")(1);
    fx<unsigned(void*, unsigned, int, int)>("GeometryBlock_addElementBlock")(geometry, 0, 1, 1);
    fx<unsigned(void*, void*)>("Database_writeBlock")(database, geometry);
    // A null block answers 0 and does not spoil the database: the close below still succeeds.
    EXPECT_EQ(fx<unsigned(void*, void*)>("Database_writeBlock")(database, nullptr), 0u);
    EXPECT_ONE_RAISED_CONTAINING(Kind::Application, "block");
    EXPECT_EQ(fx<unsigned(void*)>("File_close")(file), 1u);
    EXPECT_NONE_RAISED();
    // The export name is built from the class name, for example "delete_Case". The file handle
    // goes after the handles that were created with it.
    for (auto [cls, handle] : {std::pair<const char*, void*>{"StateInfoBlock", states}, {"GeometryBlock", geometry},
                               {"Database", database}, {"Case", viewCase}, {"File", file}})
        fx<void(void*)>(std::string("delete_") + cls)(handle);
    fx<void(void*)>("delete_FileSettings")(settings);

    std::string entries = listing(path.path());
    // This entry proves that the archive was written and could be listed, which gives the two
    // absence checks below their meaning. It also shows that "fine" is stored under UserData with
    // .txt added.
    EXPECT_NE(entries.find("UserData/fine.txt"), std::string::npos) << entries;
    EXPECT_EQ(entries.find("evil"), std::string::npos) << entries;
    // This is a plain substring search, so an entry added to this test must not contain "up"
    // anywhere in its path.
    EXPECT_EQ(entries.find("up"), std::string::npos) << entries;
    EXPECT_NONE_RAISED();
}

TEST(WQFxFaults, FailuresWithoutARegisteredCallbackDoNotCrash)
{
    raised().clear();
    s_applicationMessages.clear();
    // Only the application callback is registered: an argument failure has nowhere to go.
    wqfx().registerOnly(countApplication);
    // Null in all three slots removes the argument callbacks. The cast must match the export's
    // real signature, because the symbol is looked up by name and the compiler cannot check it.
    reinterpret_cast<void (*)(void*, void*, void*)>(
        wqfx().symbol("SWIGRegisterExceptionArgumentCallbacks_TovWQFx_module"))(nullptr, nullptr, nullptr);
    void* file = fx<void*()>("new_File")();
    EXPECT_EQ(fx<unsigned(void*, void*)>("File_open")(file, nullptr), 0u);
    EXPECT_EQ(fx<unsigned(void*)>("File_close")(nullptr), 0u);
    // Two calls fail but one message is expected: the null handle reaches the application
    // callback, while the null name is dropped and not rerouted there.
    EXPECT_EQ(s_applicationMessages.size(), 1u);

    // The recorders again, for the tests that follow.
    wqfx().registerRecording();
    fx<void(void*)>("delete_File")(file);
    EXPECT_NONE_RAISED();
}
