// Stored text that is not UTF-8 (written by another tool, or damaged): the file still opens,
// each invalid sequence reads as U+FFFD, and one warning names the entry.

#include <gtest/gtest.h>

#include <zip.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Case.h"
#include "Database.h"
#include "File.h"
#include "WqfxTestSupport.h"
#include "rvkConsole.h"
#include "tovImage.h"

namespace {

using tov::Image;
using tov::PtrRef;
using tov::Str;
using tov::wqfx::Case;
using tov::wqfx::Database;
using tov::wqfx::File;
using tov::wqfx::FileSettings;

// Written where the damage goes.
const char* const kMark = "@@";

// Counts matches that do not overlap, as each search resumes behind the last match. The part must
// not be empty: an empty one matches again at the same place and the loop would not end.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Puts the bytes in place of every mark in the entry, through libzip alone; an entry of an
// encrypted archive is encrypted again.
::testing::AssertionResult damageEntry(const std::string& archive, const std::string& entry, const std::string& bytes,
                                       const std::string& password)
{
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), 0, &error);
    if (!zip) return ::testing::AssertionFailure() << "cannot open " << archive;
    // The default password lets libzip decrypt the entry when it is opened below. An empty
    // password means a plain archive, so none is set.
    if (!password.empty()) zip_set_default_password(zip, password.c_str());
    std::string text;
    const zip_int64_t index = zip_name_locate(zip, entry.c_str(), 0);
    zip_stat_t stat;
    // zip_name_locate gives -1 for a name it cannot find. The index is tested first, so it is cast
    // to unsigned and used only when the entry exists, and stat.size is read only after a
    // successful stat.
    zip_file_t* file = index >= 0 && zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0
                           ? zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0)
                           : nullptr;
    if (file)
    {
        text.resize(stat.size);
        // A short read empties the text, so no mark is found and the function ends in the failure
        // branch instead of storing half an entry.
        if (zip_fread(file, &text[0], stat.size) != static_cast<zip_int64_t>(stat.size)) text.clear();
        zip_fclose(file);
    }
    size_t replaced = 0;
    // The search goes on behind the inserted bytes, so these are not searched again. With the one
    // byte 0x85, "Wait@@then" shrinks from 10 bytes to 9.
    for (size_t at = text.find(kMark); at != std::string::npos; at = text.find(kMark, at + bytes.size()), ++replaced)
        text.replace(at, 2, bytes);
    // libzip reads the buffer at zip_close.
    zip_source_t* source = replaced > 0 ? zip_source_buffer(zip, text.data(), text.size(), 0) : nullptr;
    // A successful zip_file_replace takes over the source; after a failed one it still belongs to
    // the caller, hence the free that follows only in that case.
    bool done = source && zip_file_replace(zip, static_cast<zip_uint64_t>(index), source, 0) == 0;
    if (!done && source) zip_source_free(source);
    if (done && !password.empty())
        done = zip_file_set_encryption(zip, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, password.c_str()) == 0;
    if (!done)
    {
        // Discarding closes the archive without writing, so the file on disk stays as it was.
        zip_discard(zip);
        return ::testing::AssertionFailure() << "no mark replaced in " << entry;
    }
    if (zip_close(zip) != 0) return ::testing::AssertionFailure() << "cannot write " << archive;
    return ::testing::AssertionSuccess();
}

class TextNotUtf8Test : public WqfxTest
{
protected:
    // A case (id 3) with a snapshot and a user text, each text with a mark.
    void writeFile(const std::string& name, const std::string& password)
    {
        FileSettings settings;
        settings.password = Str(password);
        PtrRef<File> file(new File());
        ASSERT_TRUE(file->create(strPath(name), settings));
        // The id 3 shows up in the entry names the test damages, such as Case3/Description.html.
        // The name's mark ends up in two entries, WQF.xml and Case3/Case.xml.
        PtrRef<Case> view(new Case(file.get(), Str("View@@"), 3, 0));
        view->setDescription(Str("Wait@@then"));
        // 2 x 2 pixels with 3 bytes each make the 12 values.
        const unsigned char grey[3 * 4] = {90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90};
        PtrRef<Image> snapshot(new Image());
        snapshot->setFromRgb(grey, 2, 2);
        view->setSnapshot(snapshot.get());
        ASSERT_TRUE(file->addUserTextFile(Str("notes"), Str("Note@@end")));
        // The archive has to be finished here, because damageEntry opens the same path through
        // libzip next.
        ASSERT_TRUE(file->close());
    }
};

// A Windows-1252 ellipsis (0x85) where the mark was.
TEST_F(TextNotUtf8Test, AFileWithAByteThatIsNotUtf8OpensAndEveryGetterAnswers)
{
    struct Damage
    {
        const char* what;
        // As stored, and as the warning names them.
        std::vector<std::string> entries;
        std::vector<std::string> named;
    };
    // Entry names use a slash in the archive and a backslash in the warning. The case name is
    // stored twice, so both copies are damaged and two warnings are due, against one in the other
    // rows.
    const std::vector<Damage> damages = {
        {"case description", {"Case3/Description.html"}, {"Case3\\Description.html"}},
        {"user text", {"UserData/notes.txt"}, {"UserData\\notes.txt"}},
        {"case name", {"WQF.xml", "Case3/Case.xml"}, {"WQF.xml", "Case3\\Case.xml"}},
    };
    // Three kinds of damage, each plain and encrypted, give six runs.
    for (const std::string password : {"", "secret"})
    {
        for (const Damage& damage : damages)
        {
            SCOPED_TRACE(std::string(damage.what) + (password.empty() ? ", plain" : ", encrypted"));
            const std::string name = std::string("damaged") + (password.empty() ? "" : "-encrypted") + ".wqfx";
            writeFile(name, password);
            // The archive was just written anew, so it carries this row's damage alone. 0x85 is a
            // UTF-8 continuation byte, and with no lead byte before it the sequence is invalid.
            for (const std::string& entry : damage.entries) ASSERT_TRUE(damageEntry(path(name), entry, "\x85", password));

            // The row's first entry tells which text was hit. Exactly one of the three flags is
            // true, and the other two texts must come back with their marks untouched.
            const bool description = damage.entries[0] == "Case3/Description.html";
            const bool userText = damage.entries[0] == "UserData/notes.txt";
            const bool caseName = damage.entries[0] == "WQF.xml";

            // Messages from writing the archive must not enter the warning counts below.
            clearLog();
            PtrRef<File> file(new File());
            const std::string thrown = thrownText([&] { EXPECT_TRUE(file->open(strPath(name), Str(password))); });
            EXPECT_EQ(thrown, "");
            ASSERT_EQ(file->fileCaseCount(), 1u);
            const Case* view = file->fileCase(0);
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->id(), 3);
            EXPECT_EQ(view->databaseId(), 0);
            EXPECT_EQ(view->name().toStdWString(), caseName ? u"View\uFFFD" : u"View@@");
            EXPECT_EQ(view->description().toStdWString(), description ? u"Wait\uFFFDthen" : u"Wait@@then");
            PtrRef<Image> snapshot(const_cast<Image*>(view->snapshot()));
            ASSERT_NE(snapshot.get(), nullptr);
            EXPECT_EQ(snapshot->width(), 2u);
            EXPECT_EQ(view->imageCount(), 0u);
            ASSERT_EQ(file->userTextFileCount(), 1u);
            EXPECT_EQ(file->userTextFileName(0).toStdWString(), u"notes");
            EXPECT_EQ(file->userTextFileContent(0).toStdWString(), userText ? u"Note\uFFFDend" : u"Note@@end");
            // Read again, it warns no more.
            EXPECT_EQ(file->userTextFileContent(0).toStdWString(), userText ? u"Note\uFFFDend" : u"Note@@end");

            // Exactly one warning per damaged entry, although the user text has been read twice by
            // now.
            for (const std::string& entry : damage.named)
                EXPECT_EQ(occurrences(log(), "warn:  Entry '" + entry + "' holds text that is not valid UTF-8"), 1u)
                    << log();
            // The total rules out warnings about undamaged entries: 2 for the case name, 1 for the
            // description or the user text.
            EXPECT_EQ(occurrences(log(), "warn:  "), damage.named.size()) << log();
            EXPECT_EQ(log().find("ERROR"), std::string::npos) << log();
            EXPECT_TRUE(file->close());
        }
    }
}

// A constructor that fails part-way (here the console refuses the constructor's own message)
// leaves no object behind, which is no direct destruction of a reference-counted object.
TEST_F(TextNotUtf8Test, AConstructionThatThrowsIsNoDirectDestruction)
{
    // Each class is built both ways, as a new object and as one read from the file. The pointers
    // are dropped because every call is expected to throw before it yields an object.
    const std::vector<std::pair<const char*, std::function<void(File*)>>> constructions = {
        {"new case", [](File* file) { new Case(file, Str("View"), 1, 0); }},
        {"read case", [](File* file) { new Case(file, 0); }},
        {"new database", [](File* file) { new Database(file, Str("Model"), 1); }},
        {"read database", [](File* file) { new Database(file, 1); }},
    };
    for (const auto& construction : constructions)
    {
        SCOPED_TRACE(construction.first);
        PtrRef<File> file(new File());  // no container: each constructor says so first
        std::string console;
        // Throwing from the writer carries the exception out through the constructor. The language
        // then destroys the finished bases and members but does not run the object's own
        // destructor. Other text is collected, so a complaint made during that unwinding can be
        // found afterwards.
        const rvk::Console::Writer previous = rvk::Console::setWriter([&console](const char* data, size_t size) {
            const std::string text(data, size);
            if (text.find("Given file was in invalid state") != std::string::npos) throw std::runtime_error("refused");
            console += text;
        });
        EXPECT_THROW(construction.second(file.get()), std::runtime_error);
        // The writer refers to the local console string, so it must be replaced before this pass
        // of the loop ends. EXPECT_THROW does not leave the function, so this line is reached
        // whatever the constructor did.
        rvk::Console::setWriter(previous);
        EXPECT_EQ(console.find("Destructor being invoked directly"), std::string::npos) << console;
    }
}

}  // namespace
