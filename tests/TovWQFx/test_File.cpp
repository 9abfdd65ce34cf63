// The result file: creating, opening and appending, closing, settings, user text files,
// encryption, and the lifetime of what the file holds.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AssertCapture.h"
#include "Case.h"
#include "Database.h"
#include "ElementBlock.h"
#include "File.h"
#include "ForkedChild.h"
#include "GeometryBlock.h"
#include "NodeBlock.h"
#include "StateInfoBlock.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxDatabase.h"
#include "WqfxTestSupport.h"
#include "rvkXmlDocument.h"
#include "tovRefCountedObject.h"

using tov::PtrRef;
using tov::Str;
using tov::wqfx::Case;
using tov::wqfx::Database;
using tov::wqfx::File;
using tov::wqfx::FileSettings;

namespace {

// Gives a std::string, so that EXPECT_EQ compares with a narrow literal by content and prints both
// sides readably on a failure.
std::string utf8(const Str& s)
{
    return s.toUtf8();
}

// The process's peak resident memory in bytes, -1 when it cannot be read.
long long highWaterBytes()
{
    // Linux lists a process's counters here as text, one to a line, so no library is needed to
    // read the peak.
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    // Stays -1 when the loop finds no VmHWM line, which the return statement passes on as "cannot
    // be read" instead of scaling it to -1024.
    long long kib = -1;
    // The wanted line looks like "VmHWM:   12345 kB". Adding 6 skips the label, and atoll skips
    // the blanks and stops before the unit, so this one gives 12345 and the function returns 12345
    // * 1024 = 12641280 bytes.
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atoll(line + 6);
    std::fclose(status);
    return kib < 0 ? -1 : kib * 1024;
}

// Lowers the peak to what is resident now; false where the kernel does not allow it.
bool resetHighWater()
{
    // Writing 5 to clear_refs sets the peak that highWaterBytes reads back to the current resident
    // size. Without that, the peak would still include whatever the process did before the
    // measured step.
    FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (!clear) return false;
    const bool written = std::fputs("5", clear) >= 0;
    // fputs may only fill the stdio buffer, so a refusal by the kernel can first show in fclose:
    // both results count. fclose stands on the left so that the stream is closed even when fputs
    // failed.
    return std::fclose(clear) == 0 && written;
}

// The tests share this fixture's ready-made archive but no File object: each makes its own, so
// that no open session or registered database carries over from one test to the next.
class FileTest : public WqfxTest
{
protected:
    // A created file holding one user text file, closed.
    std::string makeFile(const std::string& name, const FileSettings& settings = FileSettings())
    {
        // The checks below are EXPECT because ASSERT can only be used in a function returning
        // void. After a failed step the path is still returned, and the calling test goes on with
        // whatever is there.
        const std::string archive = path(name);
        PtrRef<File> file(new File);
        EXPECT_TRUE(file->create(Str(archive), settings));
        EXPECT_TRUE(file->addUserTextFile(Str("notes"), Str("abc")));
        EXPECT_TRUE(file->close());
        return archive;
    }
};

TEST_F(FileTest, SettingsDefaults)
{
    // Other tests lean on these values: makeFile without settings must give an unsigned,
    // unencrypted file, and the compression test compares the default with level 5.
    const FileSettings settings;
    EXPECT_TRUE(settings.binary);
    EXPECT_FALSE(settings.createDigitalSignature);
    EXPECT_EQ(5, settings.compressionLevel);
    EXPECT_TRUE(settings.vendorName.isEmpty());
    EXPECT_TRUE(settings.applicationName.isEmpty());
    EXPECT_TRUE(settings.password.isEmpty());
}

TEST_F(FileTest, CreateWritesTheMainDocumentAndCloseFinishesTheArchive)
{
    const std::string archive = path("new.wqfx");
    PtrRef<File> file(new File);
    const char* const nothingToClose = "Nothing to close: no file is open. It was closed already, or never created or opened.";
    // Closing without a session is an ordinary failure, false and a log line, not a broken
    // precondition that throws like those of the calls in UserTextFiles.
    EXPECT_FALSE(file->close());
    EXPECT_TRUE(logged(nothingToClose)) << log();

    FileSettings settings;
    settings.vendorName = Str("Vendor");
    settings.applicationName = Str("Exporter");
    ASSERT_TRUE(file->create(Str(archive), settings));
    EXPECT_NE(file->wqfxAccess(), nullptr);
    EXPECT_EQ(utf8(file->settings().vendorName), "Vendor");
    // In a file without databases or cases the proposed ids start at 0. Once there are some, the
    // next id lies above the highest, as CaseRegistry shows.
    EXPECT_EQ(0, file->unusedDatabaseId());
    EXPECT_EQ(0, file->unusedFileCaseId());
    EXPECT_EQ(0u, file->databaseCount());
    // An index past the end gives null, so a caller can probe without asking for the count first.
    EXPECT_EQ(nullptr, file->database(0));
    EXPECT_EQ(nullptr, file->fileCase(0));
    EXPECT_TRUE(file->close());
    EXPECT_EQ(file->wqfxAccess(), nullptr);
    // The log gathers messages until it is cleared. Without this the line from the first refused
    // close would satisfy the check after the second one.
    clearLog();
    EXPECT_FALSE(file->close());
    EXPECT_TRUE(logged(nothingToClose)) << log();
    clearLog();

    EXPECT_EQ(0, runCommand("unzip -t " + quote(archive)).status);
    // The status of a pipeline is that of its last command, so this tells whether xmllint found
    // the XML well-formed. A missing entry would reach it as empty input, which is not well-formed
    // either.
    const WqfxCommandResult xml = runCommand("unzip -p " + quote(archive) + " WQF.xml | xmllint --noout -");
    EXPECT_EQ(0, xml.status) << xml.output;
    const std::string main = entryText(archive, "WQF.xml");
    EXPECT_NE(std::string::npos, main.find("Exporter")) << main;
    EXPECT_NE(std::string::npos, main.find("Vendor")) << main;
    EXPECT_TRUE(File::isWQFxFile(Str(archive)));
    EXPECT_FALSE(File::isWQFxFile(Str(path("missing.wqfx"))));
    // Asking about a missing file is a plain question: isWQFxFile answers false and logs nothing.
    // The log was cleared after the second close, so a message from either of its calls would show
    // here.
    EXPECT_TRUE(log().empty()) << log();
}

TEST_F(FileTest, EmptyFileNames)
{
    PtrRef<File> file(new File);
    // create and openForAppend treat an empty name as a broken precondition and throw with the
    // failed expression in the text, after logging their own message. open, further down, logs and
    // returns false instead.
    EXPECT_NE(std::string::npos,
              thrownText([&] { file->create(Str(), FileSettings()); }).find("Expression: !filename.isEmpty()\n"));
    EXPECT_TRUE(logged("File name string is NULL.")) << log();
    clearLog();
    EXPECT_NE(std::string::npos,
              thrownText([&] { file->openForAppend(Str()); }).find("Expression: !filename.isEmpty()\n"));
    EXPECT_TRUE(logged("File name string is empty.")) << log();
    clearLog();
    EXPECT_FALSE(file->open(Str()));
    EXPECT_TRUE(logged("File name string is empty.")) << log();
}

TEST_F(FileTest, MissingFilesAreNotOpened)
{
    PtrRef<File> file(new File);
    EXPECT_FALSE(file->open(strPath("missing.wqfx")));
    EXPECT_TRUE(logged("Error opening file.")) << log();
    clearLog();
    // A failed open leaves the object without a session, so there is nothing for close to finish.
    EXPECT_FALSE(file->close());
    EXPECT_TRUE(logged(kNothingToClose)) << log();
    clearLog();
    // The cause first, then the line that names the file, as for a refused create.
    EXPECT_FALSE(file->openForAppend(strPath("missing.wqfx")));
    const std::string text = log();
    const size_t cause = text.find("File not found. '" + path("missing.wqfx") + "'");
    const size_t refused = text.find("Error creating file. File: '" + path("missing.wqfx") + "'");
    // npos is the largest size_t. If the second message were missing, the order check below would
    // still pass, so both positions are checked first.
    EXPECT_NE(std::string::npos, cause) << text;
    EXPECT_NE(std::string::npos, refused) << text;
    EXPECT_LT(cause, refused) << text;
    EXPECT_FALSE(file->close());
}

// A begin that fails says which file it was, and what kept it from opening.
TEST_F(FileTest, FailedBeginsNameTheFile)
{
    {
        std::ofstream junk(path("junk.wqfx"), std::ios::binary);
        junk << "not an archive at all";
    }
    // Nothing holds the other end of this FIFO, so a plain blocking open of it would hang the
    // test. The begin has to recognise the file type beforehand.
    ASSERT_EQ(0, ::mkfifo(path("pipe.wqfx").c_str(), 0666));
    // The two links point at each other, so resolving either one runs in a circle and never
    // reaches a file.
    ASSERT_EQ(0, ::symlink(path("loop-b.wqfx").c_str(), path("loop.wqfx").c_str()));
    ASSERT_EQ(0, ::symlink(path("loop.wqfx").c_str(), path("loop-b.wqfx").c_str()));
    enum Begin
    {
        CREATE,
        OPEN,
        APPEND
    };
    // A cause need not be the whole message: create and append on the link loop give just its end.
    // That the path is named as well is checked separately in the loop.
    const struct
    {
        Begin begin;
        std::string name;
        std::string cause;
    } cases[] = {
        {CREATE, "no-such-folder/a.wqfx", "Cannot create a file in the folder of '" + path("no-such-folder/a.wqfx") + "'"},
        {OPEN, "junk.wqfx", "Not a zip archive: '" + path("junk.wqfx") + "'"},
        {APPEND, "junk.wqfx", "Not a zip archive: '" + path("junk.wqfx") + "'"},
        {CREATE, "pipe.wqfx", "Cannot write '" + path("pipe.wqfx") + "': it is a FIFO, and only a regular file is replaced."},
        {APPEND, "pipe.wqfx", "Cannot write '" + path("pipe.wqfx") + "': it is a FIFO, and only a regular file is replaced."},
        {CREATE, "loop.wqfx", "a loop of symbolic links, and only a regular file is replaced."},
        {APPEND, "loop.wqfx", "a loop of symbolic links, and only a regular file is replaced."},
        {OPEN, "loop.wqfx", "Cannot read '" + path("loop.wqfx") + "': it is a loop of symbolic links."},
    };
    // A refused begin must leave no temporary file and remove nothing. The names are taken once,
    // before the first case, and compared after each, so leftovers cannot go unnoticed.
    const std::set<std::string> before = folderNames(m_dir);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name + " " + std::to_string(c.begin));
        clearLog();
        PtrRef<File> file(new File);
        const Str name = strPath(c.name);
        // A second File object would hide state left behind by a failure, so begin and close are
        // asked of the same one; the conditional picks the begin that the row names.
        EXPECT_FALSE(c.begin == CREATE ? file->create(name, FileSettings())
                                       : c.begin == OPEN ? file->open(name) : file->openForAppend(name));
        // create and openForAppend share the words "Error creating file.", while open has its own,
        // so the expected line depends on the begin and not on the cause.
        EXPECT_TRUE(logged(std::string(c.begin == OPEN ? "Error opening file." : "Error creating file.") + " File: '" +
                           path(c.name) + "'"))
            << log();
        EXPECT_TRUE(logged(c.cause)) << log();
        EXPECT_TRUE(logged(path(c.name))) << log();
        // Each of these paths fails for another reason than a missing file, and the user must not
        // be told to look for one.
        EXPECT_FALSE(logged("File not found.")) << log();
        EXPECT_FALSE(file->close());
        EXPECT_EQ(before, folderNames(m_dir));
    }
}

TEST_F(FileTest, CompressionLevelIsClamped)
{
    // Text that compresses differently at each level.
    std::string text;
    // A fixed seed and the wrapping arithmetic of unsigned int give the same text in each run, so
    // sizes can be compared between archives.
    unsigned int seed = 7;
    for (int i = 0; i < 20000; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        // The upper bits are taken because the low bits of such a generator repeat after few
        // steps. The first step turns 7 into 3429651764, whose upper part 52332 leaves 0 when
        // divided by 6, so the text starts with 'a'. Six letters in random order can be
        // compressed, but not to almost nothing.
        text += static_cast<char>('a' + (seed >> 16) % 6);
    }
    // Method and stored size of the text entry, as "unzip -v" gives them.
    auto storedAs = [&](int level) {
        FileSettings settings;
        settings.compressionLevel = level;
        // The level is part of the name, so different levels do not overwrite each other. The two
        // calls with level 5 do write the same file, one after the other, and the first result has
        // been taken by then.
        const std::string archive = path("level" + std::to_string(level) + ".wqfx");
        PtrRef<File> file(new File);
        EXPECT_TRUE(file->create(Str(archive), settings));
        EXPECT_TRUE(file->addUserTextFile(Str("notes"), Str(text)));
        EXPECT_TRUE(file->close());
        std::istringstream lines(runCommand("unzip -v " + quote(archive)).output);
        std::string line;
        while (std::getline(lines, line))
        {
            if (line.find("UserData/notes.txt") == std::string::npos) continue;
            std::istringstream fields(line);
            std::string length, method, size;
            // A row of "unzip -v" starts with length, method and compressed size, so three reads
            // are enough. The length is dropped, being that of the same text at all levels.
            fields >> length >> method >> size;
            return method + " " + size;
        }
        return std::string("missing");
    };
    // Level 0 stores without compressing, and -3 must come out the same, clamped up to 0. At the
    // other end 12 is clamped down to 9. find returning 0 means that the method stands at the
    // start.
    const std::string level0 = storedAs(0);
    EXPECT_EQ(0u, level0.find("Stored")) << level0;
    EXPECT_EQ(level0, storedAs(-3));
    const std::string level9 = storedAs(9);
    EXPECT_EQ(0u, level9.find("Defl")) << level9;
    EXPECT_EQ(level9, storedAs(12));
    // Guards the comparison of 9 with 12: if the level were ignored altogether, those two would be
    // equal as well.
    EXPECT_NE(level9, storedAs(1));
    EXPECT_EQ(storedAs(5), storedAs(FileSettings().compressionLevel));
}

TEST_F(FileTest, UserTextFiles)
{
    const std::string archive = path("user.wqfx");
    PtrRef<File> file(new File);
    EXPECT_FALSE(file->addUserTextFile(Str("notes"), Str("abc")));
    EXPECT_TRUE(logged(kNoFileForUserText)) << log();

    ASSERT_TRUE(file->create(Str(archive), FileSettings()));
    EXPECT_EQ(0u, file->userTextFileCount());
    ASSERT_TRUE(file->addUserTextFile(Str("notes"), Str("abc")));
    EXPECT_EQ(1u, file->userTextFileCount());
    EXPECT_EQ("notes", utf8(file->userTextFileName(0)));
    EXPECT_EQ("abc", utf8(file->userTextFileContent(0)));

    // One file is held, so index 1 is the first one past the end. The answer is an empty Str and a
    // log line, without an exception.
    EXPECT_TRUE(file->userTextFileName(1).isEmpty());
    EXPECT_TRUE(logged("No user text file was found at index 1")) << log();
    clearLog();
    EXPECT_TRUE(file->userTextFileContent(1).isEmpty());
    EXPECT_TRUE(logged("No user text file was found at index 1")) << log();

    clearLog();
    // Neither part may be empty. For a text added through this method an empty result from
    // userTextFileContent therefore means a failure, not an empty text.
    EXPECT_FALSE(file->addUserTextFile(Str(), Str("abc")));
    EXPECT_TRUE(logged("Given file name string was empty."));
    EXPECT_FALSE(file->addUserTextFile(Str("empty"), Str()));
    EXPECT_TRUE(logged("Given file content string was empty."));

    // A second file of one name replaces the first: an archive never holds a name twice.
    ASSERT_TRUE(file->addUserTextFile(Str("notes"), Str(u"h\u00e9llo")));
    ASSERT_TRUE(file->addUserTextFile(Str("other"), Str("xyz")));
    // The replaced text keeps its place: "notes" stays at index 0 and "other" follows at 1, so the
    // three calls that succeeded leave two files.
    EXPECT_EQ(2u, file->userTextFileCount());
    EXPECT_EQ("notes", utf8(file->userTextFileName(0)));
    EXPECT_EQ(u"h\u00e9llo", file->userTextFileContent(0).toStdWString());
    EXPECT_EQ("other", utf8(file->userTextFileName(1)));
    ASSERT_TRUE(file->close());

    EXPECT_EQ(0, runCommand("unzip -t " + quote(archive)).status);
    // "-Z1" prints one entry name to a line in the order of the archive. The replaced text must
    // leave no second notes.txt there, which the count taken from the File object alone would not
    // prove.
    EXPECT_EQ("WQF.xml\nUserData/notes.txt\nUserData/other.txt\n", runCommand("unzip -Z1 " + quote(archive)).output);

    // Read back from the reopened file; a read-only file refuses new entries.
    clearLog();
    ASSERT_TRUE(file->open(Str(archive)));
    EXPECT_EQ(2u, file->userTextFileCount());
    EXPECT_EQ(u"h\u00e9llo", file->userTextFileContent(0).toStdWString());
    // The file is open but read-only here, so the failure is reported as one of writing. After the
    // close below, the same call fails earlier, for want of an open file.
    EXPECT_FALSE(file->addUserTextFile(Str("late"), Str("abc")));
    EXPECT_TRUE(logged("Error writing the user file to the WQFx file.")) << log();
    EXPECT_TRUE(file->close());
    clearLog();
    EXPECT_FALSE(file->addUserTextFile(Str("late"), Str("abc")));
    EXPECT_TRUE(logged(kNoFileForUserText)) << log();
    // Refused as a broken precondition, told without the internals of an assertion.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"userTextFileCount", [&] { file->userTextFileCount(); }},
        {"userTextFileName", [&] { file->userTextFileName(0); }},
        {"userTextFileContent", [&] { file->userTextFileContent(0); }},
        {"unusedDatabaseId", [&] { file->unusedDatabaseId(); }},
        {"unusedFileCaseId", [&] { file->unusedFileCaseId(); }},
    };
    for (const auto& call : calls)
    {
        clearLog();
        const std::string expected =
            std::string("The file is closed.\n") + call.first + " needs an open file: create the file or open it first.";
        // Stays empty when the call throws nothing, so the comparison below fails and shows the
        // message that was due. An exception that is not a logic_error passes the handler, and the
        // test framework reports it.
        std::string thrown;
        try
        {
            call.second();
        }
        catch (const std::logic_error& e)
        {
            thrown = e.what();
        }
        // The whole text is compared, not a part of it, so that a source path or an expression
        // added to the message would be noticed.
        EXPECT_EQ(thrown, expected);
        EXPECT_TRUE(logged(expected)) << log();
    }
}

// A large user text is held at most once as its UTF-8 bytes and once as its 16-bit units while
// it is read: measured as the peak of a child process that only reads it.
TEST_F(FileTest, LargeUserTextIsReadWithoutFurtherCopies)
{
    std::u16string line = u"a line of the user's notes: \u00e9t\u00e9 ";  // two letters beyond ASCII
    // The text has 32 units and dots fill it up to 46. Two of the letters take two bytes in UTF-8,
    // so a line is 48 bytes, and 48 * 2^19 = 25165824 bytes is 24 MiB.
    line.resize(46, u'.');
    std::u16string expected;
    // The final size is known, 46 * 2^19 = 24117248 units, so the string is allocated once instead
    // of being copied as it grows.
    expected.reserve(line.size() << 19);
    for (int i = 0; i < (1 << 19); i++) expected += line;
    const size_t bytes = Str(expected).toUtf8().size();  // 24 MiB

    const std::string archive = path("large-text.wqfx");
    {
        // The scope releases the File before the fork, so the child starts without a copy of it
        // and opens the archive for itself.
        PtrRef<File> file(new File);
        ASSERT_TRUE(file->create(Str(archive), FileSettings()));
        ASSERT_TRUE(file->addUserTextFile(Str("notes"), Str(expected)));
        ASSERT_TRUE(file->close());
    }

    int result[2];
    // The two results are too large for an exit status, so the child sends them through a pipe and
    // its status just tells whether it ended properly.
    ASSERT_EQ(::pipe(result), 0);
    const pid_t child = forkChild([&] {
        ::close(result[0]);
        // Peak while reading (-1: cannot be measured here), units read (-3: the file did not open).
        long long report[2] = {-1, -1};
        PtrRef<File> file(new File);
        // Opening and counting happen before the peak is reset, so what they need for themselves
        // is not charged to the reading of the text.
        if (!file->open(Str(archive)) || file->userTextFileCount() != 1)
            report[1] = -3;
        else if (resetHighWater())
        {
            // Right after the reset the peak equals what is resident, including the expected text
            // inherited from the parent. Subtracting it leaves the growth caused by the read.
            const long long before = highWaterBytes();
            const Str content = file->userTextFileContent(0);
            // The peak is taken before the contents are compared, so that memory needed by
            // toStdWString does not count as a copy made while reading.
            report[0] = highWaterBytes() - before;
            // The length is reported for equal contents, and -2 for different ones. Real lengths
            // are not negative, so the codes cannot be mistaken for one.
            report[1] = content.toStdWString() == expected ? static_cast<long long>(content.size()) : -2;
        }
        file->close();
        (void)!::write(result[1], report, sizeof report);
    });
    ASSERT_NE(child, -1);
    ::close(result[1]);
    // The parent has closed its own write end by now. Otherwise a child that died without writing
    // would leave the read below waiting for an end of the pipe that never comes.
    long long report[2] = {-1, -1};
    // The report is far smaller than what a pipe takes in one piece, so it arrives whole in a
    // single read or not at all. A short count means that the child ended early.
    const bool received = ::read(result[0], report, sizeof report) == static_cast<ssize_t>(sizeof report);
    ::close(result[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(received && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    // Both values still at -1 mean that the reset was refused, which says nothing about the
    // reading, so the test is skipped. A file that did not open has -3 in the second value and
    // fails below.
    if (report[0] == -1 && report[1] == -1) GTEST_SKIP() << "the peak resident memory cannot be reset here";
    EXPECT_EQ(static_cast<long long>(expected.size()), report[1]);
    // Bytes and units are three times the text; a sanitizer's shadow adds an eighth. One more
    // copy of the units would pass five times.
    EXPECT_LT(report[0], static_cast<long long>(4 * bytes)) << "peak " << report[0] / 1048576 << " MiB for a text of "
                                                             << bytes / 1048576 << " MiB";
}

// A ZIP header holds at most 65535 name bytes: a longer name is refused, not cut. The longest
// that fits is kept whole ("UserData/" and ".txt" take 13 bytes).
TEST_F(FileTest, UserTextFileNamesTooLongForTheArchiveAreRefused)
{
    const std::string archive = path("long.wqfx");
    PtrRef<File> file(new File);
    ASSERT_TRUE(file->create(Str(archive), FileSettings()));
    EXPECT_FALSE(file->addUserTextFile(Str(std::string(100000, 'n')), Str("abc")));
    EXPECT_TRUE(logged("Given file name is too long: its entry name takes 100013 bytes, at most 65535 fit.")) << log();
    // One byte too many: 65523 + 13 = 65536. The name of 65522 further down makes exactly 65535
    // and is accepted, so the two calls pin the limit from both sides.
    EXPECT_FALSE(file->addUserTextFile(Str(std::string(65523, 'n')), Str("abc")));
    EXPECT_EQ(0u, file->userTextFileCount());
    const std::string longest(65522, 'l');
    ASSERT_TRUE(file->addUserTextFile(Str(longest), Str("abc")));
    ASSERT_TRUE(file->close());

    // The reopened file takes the name from the archive instead of from memory, so a name cut
    // while it was written would show here.
    ASSERT_TRUE(file->open(Str(archive)));
    ASSERT_EQ(1u, file->userTextFileCount());
    EXPECT_EQ(longest, utf8(file->userTextFileName(0)));
    EXPECT_TRUE(file->close());
}

TEST_F(FileTest, UserTextFileNamesStayInsideTheirFolder)
{
    const std::string archive = path("names.wqfx");
    PtrRef<File> file(new File);
    ASSERT_TRUE(file->create(Str(archive), FileSettings()));
    // Refused are both kinds of slash, a colon, control characters including DEL, and two dots in
    // a row. The last holds even inside a name: "a..b" leads to no other folder but is turned down
    // as well.
    const std::u16string refused[] = {u"..",          u"../escape", u"a\\b",  u"a/b",     u"/abs",
                                      u"c:evil",      u"a..b",      u"line\n", u"tab\tname", u"del\x7f"};
    for (const std::u16string& name : refused)
    {
        clearLog();
        EXPECT_FALSE(file->addUserTextFile(Str(name), Str("abc")));
        EXPECT_TRUE(logged("Given file name is not allowed.")) << log();
    }
    EXPECT_EQ(0u, file->userTextFileCount());
    // Blanks and single dots are allowed. The dot does not count as an extension: ".txt" is still
    // added, and the entry is called "plain name.v2.txt".
    EXPECT_TRUE(file->addUserTextFile(Str("plain name.v2"), Str("abc")));
    EXPECT_EQ("plain name.v2", utf8(file->userTextFileName(0)));
    ASSERT_TRUE(file->close());
    EXPECT_EQ("WQF.xml\nUserData/plain name.v2.txt\n", runCommand("unzip -Z1 " + quote(archive)).output);
}

TEST_F(FileTest, EncryptedFilesNeedTheirPassword)
{
    FileSettings settings;
    settings.password = Str("s3cret pw");
    const std::string archive = makeFile("secret.wqfx", settings);
    // A tool independent of the library checks the encryption: it must read the archive with the
    // right password and fail with another one, or the entries would not depend on it.
    EXPECT_EQ(0, runCommand("7z t -p's3cret pw' " + quote(archive)).status);
    EXPECT_NE(0, runCommand("7z t -pwrong " + quote(archive)).status);

    PtrRef<File> file(new File);
    clearLog();
    // The three refusals carry different messages: no password for reading, a wrong one, and no
    // password for appending. The same object is used throughout, so a failed begin must not
    // disturb the next.
    EXPECT_FALSE(file->open(Str(archive)));
    EXPECT_TRUE(logged("The file is encrypted. A password is needed to open it.")) << log();
    EXPECT_EQ(nullptr, file->wqfxAccess());
    EXPECT_FALSE(file->open(Str(archive), Str("wrong")));
    EXPECT_TRUE(logged("Could not read the file with the given password.")) << log();
    EXPECT_FALSE(file->openForAppend(Str(archive)));
    EXPECT_TRUE(logged("The file is encrypted. A password is needed to append to it.")) << log();
    EXPECT_FALSE(file->close());

    ASSERT_TRUE(file->open(Str(archive), Str("s3cret pw")));
    EXPECT_EQ("abc", utf8(file->userTextFileContent(0)));
    ASSERT_TRUE(file->close());

    ASSERT_TRUE(file->openForAppend(Str(archive), Str("s3cret pw")));
    ASSERT_TRUE(file->addUserTextFile(Str("more"), Str("def")));
    ASSERT_TRUE(file->close());

    const WqfxCommandResult slt = runCommand("7z l -slt -p's3cret pw' " + quote(archive));
    EXPECT_NE(std::string::npos, slt.output.find("UserData/more.txt")) << slt.output;
    // With -slt, 7z prints a line "Encrypted = +" or "Encrypted = -" for an entry. Finding no
    // minus means that the entry added by the append is encrypted like the older ones.
    EXPECT_EQ(std::string::npos, slt.output.find("Encrypted = -")) << slt.output;
    EXPECT_EQ(0, runCommand("7z t -p's3cret pw' " + quote(archive)).status);
    // The log was last cleared before the first refused open, so this covers the failed attempts
    // as well as the successful reading and appending.
    EXPECT_EQ(std::string::npos, log().find("s3cret")) << "a password reached the log";
}

// A password set on an append would encrypt the entries added, and only those.
TEST_F(FileTest, APasswordIsRefusedForAppendingToAPlainFile)
{
    const std::string archive = makeFile("plain.wqfx");
    // The whole archive is kept for comparison, because a refused append must not touch it. Equal
    // contents read through the API would not show that.
    const std::string before = fileBytes(archive);

    PtrRef<File> file(new File);
    clearLog();
    EXPECT_FALSE(file->openForAppend(Str(archive), Str("extra")));
    const std::string text = log();
    const size_t cause = text.find("The file is not encrypted. A password is only taken to append to a file whose "
                                   "entries are encrypted");
    const size_t refused = text.find("Error creating file. File: '" + archive + "'");
    EXPECT_NE(std::string::npos, cause) << text;
    EXPECT_NE(std::string::npos, refused) << text;
    EXPECT_LT(cause, refused) << text;
    EXPECT_EQ(nullptr, file->wqfxAccess());
    // After the refusal the object is not left half open: adding a text fails, as does the close
    // that follows.
    EXPECT_FALSE(file->addUserTextFile(Str("more"), Str("def")));
    EXPECT_FALSE(file->close());
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print two binary archives on a failure.
    EXPECT_TRUE(fileBytes(archive) == before);

    // Reading takes a password it does not need; appending without one works as before.
    ASSERT_TRUE(file->open(Str(archive), Str("extra")));
    EXPECT_EQ("abc", utf8(file->userTextFileContent(0)));
    ASSERT_TRUE(file->close());
    ASSERT_TRUE(file->openForAppend(Str(archive)));
    ASSERT_TRUE(file->addUserTextFile(Str("more"), Str("def")));
    ASSERT_TRUE(file->close());
    EXPECT_EQ(std::string::npos, runCommand("7z l -slt " + quote(archive)).output.find("Encrypted = +"));
    EXPECT_EQ(0, runCommand("7z t " + quote(archive)).status);
}

// A main document whose authentication code fails is damaged: the password, which its check
// accepts, is not what the user is sent after.
TEST_F(FileTest, ADamagedEncryptedMainDocumentIsCalledDamaged)
{
    FileSettings settings;
    settings.password = Str("s3cret pw");
    const std::string archive = makeFile("secret.wqfx", settings);
    std::string bytes = fileBytes(archive);
    // ZIP stores numbers with the low byte first, so the bytes 34 12 (hex) read as 1234. Going
    // through unsigned char matters: a plain char from 80 (hex) up may be negative and would spoil
    // the upper bits.
    auto get16 = [&](size_t at) { return static_cast<size_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8); };
    size_t cipher = std::string::npos;
    // Walks from one local header signature to the next. A local header takes 30 bytes, with the
    // length of the name at 26 and of the extra field at 28; both parts follow it. For the 7 bytes
    // of WQF.xml and, say, an extra field of 11, the result is at + 30 + 7 + 11 + 18 = at + 66.
    for (size_t at = bytes.find("PK\x03\x04"); at != std::string::npos; at = bytes.find("PK\x03\x04", at + 4))
        if (bytes.compare(at + 30, get16(at + 26), "WQF.xml") == 0) cipher = at + 30 + get16(at + 26) + get16(at + 28) + 18;
    ASSERT_NE(std::string::npos, cipher);
    // Changes a single bit of the encrypted data. What stands before it stays intact, so the right
    // password is still accepted and the damage comes to light later, in the authentication code.
    bytes[cipher + 2] = static_cast<char>(bytes[cipher + 2] ^ 1);
    const std::string damaged = (std::filesystem::path(archive).parent_path() / "damaged.wqfx").string();
    // The stream is a temporary and is destroyed at the end of this statement, which flushes and
    // closes the file before it is opened below.
    std::ofstream(damaged, std::ios::binary) << bytes;

    PtrRef<File> file(new File);
    clearLog();
    EXPECT_FALSE(file->open(Str(damaged), Str("s3cret pw")));
    EXPECT_TRUE(logged("The file is damaged: its main document cannot be read.")) << log();
    EXPECT_FALSE(logged("Could not read the file with the given password.")) << log();
    clearLog();
    // On the damaged file a wrong password is still reported as such: the damage is not blamed as
    // long as the password itself is not accepted.
    EXPECT_FALSE(file->open(Str(damaged), Str("wrong")));
    EXPECT_TRUE(logged("Could not read the file with the given password.")) << log();
}

TEST_F(FileTest, AppendingToAnUnsignedFileStoresNoSignature)
{
    FileSettings signedSettings;
    signedSettings.createDigitalSignature = true;
    const std::string signedFile = makeFile("signed.wqfx", signedSettings);
    const std::string unsignedFile = makeFile("unsigned.wqfx");
    // The signed file is the control: it shows that storedSignature finds a signature where there
    // is one, so the empty results for the unsigned file mean something.
    EXPECT_FALSE(storedSignature(signedFile).empty());
    EXPECT_TRUE(storedSignature(unsignedFile).empty());

    PtrRef<File> file(new File);
    // Creating the scratch file serves to leave settings that ask for a signature in the object,
    // which is then used again for the append.
    ASSERT_TRUE(file->create(strPath("scratch.wqfx"), signedSettings));
    ASSERT_TRUE(file->close());

    // The object's settings ask for a signature; the file carries none.
    ASSERT_TRUE(file->openForAppend(Str(unsignedFile)));
    ASSERT_TRUE(file->addUserTextFile(Str("notes"), Str("changed")));
    ASSERT_TRUE(file->close());
    EXPECT_TRUE(storedSignature(unsignedFile).empty());

    // In an appended file a second text of one name replaces the first.
    ASSERT_TRUE(file->open(Str(unsignedFile)));
    // Both the original text and the added one are called "notes". The count of 1 shows that the
    // append replaced the entry instead of adding a second.
    EXPECT_EQ(1u, file->userTextFileCount());
    EXPECT_EQ("changed", utf8(file->userTextFileContent(0)));
    EXPECT_TRUE(file->close());
}

TEST_F(FileTest, AContainerLeftOpenIsEnded)
{
    // Destroyed while writing: nothing of the session is stored.
    const std::string destroyed = path("destroyed.wqfx");
    {
        PtrRef<File> file(new File);
        ASSERT_TRUE(file->create(Str(destroyed), FileSettings()));
        ASSERT_TRUE(file->addUserTextFile(Str("notes"), Str("dropped")));
    }
    EXPECT_TRUE(logged("File was not closed. What was written to it is discarded")) << log();
    // The target does not appear under its name until a session is committed, so a discarded one
    // leaves no empty or partial file.
    EXPECT_FALSE(std::filesystem::exists(destroyed));

    // Opened again while writing: the first archive is committed by a close before the second is read.
    const std::string first = path("first.wqfx");
    const std::string second = makeFile("second.wqfx");
    PtrRef<File> file(new File);
    ASSERT_TRUE(file->create(Str(first), FileSettings()));
    ASSERT_TRUE(file->addUserTextFile(Str("first"), Str("one")));
    clearLog();
    ASSERT_TRUE(file->open(Str(second)));
    EXPECT_TRUE(logged("File was not closed. It is closed now.")) << log();
    // The test itself has not closed this archive: if it is complete, the open of the second file
    // has committed it. A destructor discards in the same situation.
    EXPECT_EQ(0, runCommand("unzip -t " + quote(first)).status);
    EXPECT_EQ("notes", utf8(file->userTextFileName(0)));

    // Created again while reading, and destroyed while reading.
    ASSERT_TRUE(file->create(Str(first), FileSettings()));
    ASSERT_TRUE(file->close());
    ASSERT_TRUE(file->open(Str(second)));
    // Drops the sole reference, so the File is destroyed while it still has the archive open for
    // reading. Nothing was to be written, and the archive must remain intact.
    file = nullptr;
    EXPECT_EQ(0, runCommand("unzip -t " + quote(second)).status);
}

}  // namespace

namespace {

// A file whose one database (id 5) has its folder and database document, and no table of
// contents: the database was never finished. The API commits no such file: written below it.
std::string makeUnfinishedDatabaseFile(const std::string& archive)
{
    // The lower layer is used directly because File::close refuses to commit a database that lacks
    // its blocks. The callers get an archive whose form is valid but whose database is incomplete.
    WQFxAccess access;
    EXPECT_TRUE(access.Open(WQString(archive.c_str()), WQ_ZIP_CREATE));
    EXPECT_TRUE(access.WriteMainDocument(*access.CreateMainDocument(WQString(u"App"), WQString(u"Vendor"), nullptr)));
    {
        // The database works on the access object through a pointer, so this scope ends its life
        // before the archive is closed.
        WQFxDatabase database(&access);
        EXPECT_TRUE(database.Create(WQString(u"model"), 5, WQString(u"")));
    }
    EXPECT_TRUE(access.Close());
    return archive;
}

TEST_F(FileTest, RejectedDatabasesAreNotRegistered)
{
    const std::string archive = path("rejected.wqfx");
    PtrRef<File> file(new File);
    // A constructor cannot return a failure, so it logs one and leaves an object that belongs to
    // no file. This one is kept alive over the create below, which must not adopt it.
    PtrRef<Database> early(new Database(file.get(), Str("early"), 1));
    EXPECT_TRUE(logged("Given file was in invalid state. File must be created or opened for append before adding a "
                       "database."))
        << log();
    ASSERT_TRUE(file->create(Str(archive), FileSettings()));

    struct Rejected
    {
        File* file;
        const char* name;
        int id;
        const char* message;
    };
    // Each row breaks one rule and keeps the others, so the message can be tied to its cause. The
    // id is part of the text and tells the client which database was turned down.
    const Rejected rejected[] = {
        {nullptr, "model", 2, "Given file pointer name was NULL. (Database id 2)."},
        {file.get(), "", 3, "Given database name was empty. (Database id 3)."},
        {file.get(), "model", -4, "Given database id was negative. (Database id -4)."},
    };
    for (const Rejected& r : rejected)
    {
        clearLog();
        PtrRef<Database> database(new Database(r.file, Str(r.name), r.id));
        EXPECT_TRUE(logged(r.message)) << log();
        // A rejected database can still be asked: it answers with zero blocks and null instead of
        // reaching for a file it does not have.
        EXPECT_EQ(0u, database->blockCount(tov::wqfx::Block::NODES));
        EXPECT_EQ(nullptr, database->blockById(tov::wqfx::Block::NODES, 1).get());
    }
    // Covers the early database along with the three of the loop. A registered one without blocks
    // would make the close fail.
    EXPECT_EQ(0u, file->databaseCount());
    // Nothing of them reached the archive, and nothing blocks the close.
    EXPECT_TRUE(file->close());
    EXPECT_EQ("WQF.xml\n", runCommand("unzip -Z1 " + quote(archive)).output);
}

TEST_F(FileTest, ACloseAfterAnOpenThatFailedPartWayWritesNothing)
{
    const std::string archive = makeUnfinishedDatabaseFile(path("broken.wqfx"));
    // The unfinished file by itself can be opened, as DatabasesOutliveTheirFileSafely shows.
    // Without the database's document the open gets as far as counting the database and then fails
    // on reading it.
    ASSERT_EQ(0, runCommand("7z d " + quote(archive) + " 'Database005/Database.xml'").status);

    PtrRef<File> file(new File);
    clearLog();
    EXPECT_FALSE(file->open(Str(archive)));
    EXPECT_TRUE(logged("Could not parse database in file.")) << log();
    EXPECT_TRUE(logged("Error reading database (index 0) from file.")) << log();
    // The failed open leaves its count behind: one database is listed, yet database(0) gives null
    // after the close. A count above zero is therefore no sign that a file is open.
    EXPECT_EQ(1u, file->databaseCount());
    clearLog();
    EXPECT_FALSE(file->close());
    EXPECT_TRUE(logged(kNothingToClose)) << log();
    EXPECT_EQ(1u, file->databaseCount());
    EXPECT_EQ(nullptr, file->database(0));
}

TEST_F(FileTest, DatabasesOutliveTheirFileSafely)
{
    const std::string archive = makeUnfinishedDatabaseFile(path("unfinished.wqfx"));

    // A database read from the file, kept by the client beyond the file's close and reuse.
    PtrRef<File> file(new File);
    ASSERT_TRUE(file->open(Str(archive)));
    ASSERT_EQ(1u, file->databaseCount());
    // Holding a reference keeps the object in memory after the file has let go of it at the close.
    // What it can answer from then on is checked below.
    PtrRef<Database> read(file->database(0));
    ASSERT_NE(nullptr, read.get());
    EXPECT_EQ(5, read->id());
    EXPECT_EQ("model", utf8(read->name()));
    EXPECT_TRUE(file->close());
    EXPECT_EQ(nullptr, file->database(0));
    ASSERT_TRUE(file->create(strPath("reused.wqfx"), FileSettings()));
    // A new session starts with an empty list, whatever the last one had registered.
    EXPECT_EQ(0u, file->databaseCount());
    EXPECT_EQ(0u, read->blockCount(tov::wqfx::Block::NODES));
    EXPECT_EQ(nullptr, read->blockById(tov::wqfx::Block::NODES, 1).get());
    // Cut off by the close: it answers nothing, not even its id.
    EXPECT_EQ(-1, read->id());
    EXPECT_EQ("", utf8(read->name()));

    // A created database kept beyond its file's destruction.
    PtrRef<Database> created(new Database(file.get(), Str("model"), 1));
    // The constructor enters the database in the file's list by itself; no separate call is
    // needed.
    EXPECT_EQ(1u, file->databaseCount());
    file = nullptr;
    // A database made by the client keeps its id when the file goes, unlike the one read from a
    // file, which answers -1 after the close.
    EXPECT_EQ(1, created->id());
    EXPECT_EQ(0u, created->blockCount(tov::wqfx::Block::STATE_INFO));
    // Released unclosed: the file was never written.
    EXPECT_FALSE(std::filesystem::exists(path("reused.wqfx")));
}

}  // namespace

namespace {

TEST_F(FileTest, CaseRegistry)
{
    const std::string archive = path("cases.wqfx");
    PtrRef<File> file(new File);
    ASSERT_TRUE(file->create(Str(archive), FileSettings()));
    // Cases register themselves with the file in the order in which they are made, so the index
    // follows that order and not the id: 3 is at index 0 and 7 at index 1.
    PtrRef<Case> three(new Case(file.get(), Str("three"), 3, 0));
    PtrRef<Case> seven(new Case(file.get(), Str("seven"), 7, 0));
    EXPECT_EQ(2u, file->fileCaseCount());
    // One more than the highest id in use, 7 + 1, although lower numbers such as 0 or 4 are free.
    EXPECT_EQ(8, file->unusedFileCaseId());
    EXPECT_EQ(seven.get(), file->fileCase(1));
    EXPECT_EQ(nullptr, file->fileCase(2));
    ASSERT_TRUE(file->close()) << log();
    // Cases the client made stay listed.
    EXPECT_EQ(three.get(), file->fileCase(0));

    ASSERT_TRUE(file->open(Str(archive)));
    ASSERT_EQ(2u, file->fileCaseCount());
    PtrRef<Case> read(file->fileCase(1));
    ASSERT_NE(nullptr, read.get());
    EXPECT_EQ(7, read->id());
    EXPECT_TRUE(file->close());
    // The close empties the entries but not the list: the count stays 2 while both give null. A
    // loop up to the count has to test what it gets. Cases made by the client, above, are still
    // returned after a close.
    EXPECT_EQ(2u, file->fileCaseCount());
    EXPECT_EQ(nullptr, file->fileCase(0));
    EXPECT_EQ(nullptr, file->fileCase(1));

    // The read case outlives the file's close and its reuse without reaching either container.
    ASSERT_TRUE(file->create(strPath("other.wqfx"), FileSettings()));
    EXPECT_EQ(0u, file->fileCaseCount());
    // The case was cut off when its file closed, so it answers with nothing of its own and does
    // not look into the new archive, although the same File object now serves that one.
    EXPECT_EQ(0u, read->imageCount());
    EXPECT_EQ("", utf8(read->name()));
    EXPECT_EQ(-1, read->id());
    EXPECT_TRUE(file->close());
}

}  // namespace

namespace {

using tov::wqfx::Block;
using tov::wqfx::ElementBlock;
using tov::wqfx::GeometryBlock;
using tov::wqfx::NodeBlock;
using tov::wqfx::StateInfoBlock;

// Names the block that writeModel leaves out. Without either of the two a close fails, which is
// how the sessions below are made to go wrong.
enum class Missing
{
    NOTHING,
    STATE_INFO,
    GEOMETRY
};

// Nodes and elements, then the state-info and geometry blocks but for the one left out.
void writeModel(Database* database, Missing missing)
{
    // A failed ASSERT inside a helper just ends that helper. The wrapper makes this function
    // return as well, so that no further blocks are written onto a broken model.
    ASSERT_NO_FATAL_FAILURE(writeNodesAndElements(database));
    if (missing != Missing::STATE_INFO)
    {
        ASSERT_NO_FATAL_FAILURE(writeStateInfo(database));
    }
    if (missing != Missing::GEOMETRY)
    {
        ASSERT_NO_FATAL_FAILURE(writeGeometry(database));
    }
}

void writeCompleteFile(const std::string& archive)
{
    PtrRef<File> file(new File);
    ASSERT_TRUE(file->create(Str(archive), FileSettings()));
    // This file serves as the starting point for appends. Its database has id 1 and the name "A",
    // so an appending session adds its own "B" under id 2.
    PtrRef<Database> database(new Database(file.get(), Str("A"), 1));
    ASSERT_NO_FATAL_FAILURE(writeModel(database.get(), Missing::NOTHING));
    ASSERT_TRUE(file->close());
}

// How a session that has not committed its file ends.
enum class Ending
{
    RELEASED,      // the file object goes, never closed
    CLOSE_FAILED,  // close fails, then the file object goes
    CREATE_AGAIN,  // close fails, then the object creates another file
    APPEND_AGAIN,  // close fails, then the object opens another file for appending
    OPEN_AGAIN,    // close fails, then the object opens another file for reading
    RETRIED        // close fails, the missing block is written, and close is called again
};

// A session that fails or is abandoned leaves its target as it was, existing or not, and nothing
// else in its folder; one whose close is retried once the missing block is written commits.
TEST_F(FileTest, AFileThatIsNotClosedCompletelyStaysAsItWas)
{
    // An append to a target that does not exist is not among the sessions, as such a file cannot
    // be opened for appending at all.
    struct Session
    {
        bool existing;
        bool append;
        Missing missing;
    };
    const Session sessions[] = {
        {true, false, Missing::STATE_INFO}, {true, false, Missing::GEOMETRY}, {false, false, Missing::STATE_INFO},
        {false, false, Missing::GEOMETRY},  {true, true, Missing::STATE_INFO}, {true, true, Missing::GEOMETRY},
        {true, false, Missing::NOTHING},    {false, false, Missing::NOTHING},  {true, true, Missing::NOTHING},
    };
    const Ending endings[] = {Ending::RELEASED,     Ending::CLOSE_FAILED, Ending::CREATE_AGAIN,
                              Ending::APPEND_AGAIN, Ending::OPEN_AGAIN,   Ending::RETRIED};
    // The target gets a folder of its own, so that a listing shows what the session left there and
    // not the other archives of the test.
    const std::filesystem::path folder = m_dir / "out";
    const std::string target = (folder / "r.wqfx").string();
    const std::string other = path("other.wqfx");
    const std::string good = path("good.wqfx");
    ASSERT_NO_FATAL_FAILURE(writeCompleteFile(good));
    // Targets that exist beforehand are copies of this file, so one set of bytes serves for
    // comparison in all runs.
    const std::string previous = fileBytes(good);

    for (const Session& session : sessions)
    {
        for (Ending ending : endings)
        {
            // With a complete model the close would succeed, and the endings that begin with a
            // failed close do not apply. Six incomplete sessions with six endings and three
            // complete ones with a single ending make 39 runs.
            if (session.missing == Missing::NOTHING && ending != Ending::RELEASED) continue;
            SCOPED_TRACE(testing::Message() << (session.append ? "append" : "create")
                                            << (session.existing ? " over a file" : " over no file") << ", missing "
                                            << static_cast<int>(session.missing) << ", ending "
                                            << static_cast<int>(ending));
            std::filesystem::remove_all(folder);
            std::filesystem::create_directory(folder);
            if (session.existing) std::filesystem::copy_file(good, target);
            std::filesystem::remove(other);
            // Appending and reading need a second file that is already there, while creating must
            // be able to start without one.
            if (ending == Ending::APPEND_AGAIN || ending == Ending::OPEN_AGAIN) std::filesystem::copy_file(good, other);

            PtrRef<File> file(new File);
            ASSERT_TRUE(session.append ? file->openForAppend(Str(target)) : file->create(Str(target), FileSettings()));
            PtrRef<Database> database(new Database(file.get(), Str("B"), session.append ? 2 : 1));
            ASSERT_NO_FATAL_FAILURE(writeModel(database.get(), session.missing));
            clearLog();
            if (ending != Ending::RELEASED)
            {
                // The failed close keeps the session and its database alive: the database still
                // answers with its id here, and a missing block can be added to it later.
                EXPECT_FALSE(file->close());
                EXPECT_TRUE(logged("Could not write database (id " + std::to_string(database->id()) + ") to file."))
                    << log();
            }
            switch (ending)
            {
            case Ending::RELEASED:
            // The reference held in database remains, so the File goes first and its database
            // afterwards, the order in which a careless client might release them.
            case Ending::CLOSE_FAILED: file = nullptr; break;
            case Ending::CREATE_AGAIN:
                // A close has just failed for the first session, so unlike in
                // AContainerLeftOpenIsEnded it cannot be committed on the way. It is discarded,
                // and the object is free for the other file.
                ASSERT_TRUE(file->create(Str(other), FileSettings()));
                EXPECT_TRUE(file->close());
                break;
            case Ending::APPEND_AGAIN:
                ASSERT_TRUE(file->openForAppend(Str(other)));
                EXPECT_TRUE(file->close());
                break;
            case Ending::OPEN_AGAIN:
                ASSERT_TRUE(file->open(Str(other)));
                EXPECT_TRUE(file->close());
                break;
            case Ending::RETRIED:
                // The block goes into the same database, within the same session. What was written
                // before the failed close must still be usable by the second one.
                ASSERT_NO_FATAL_FAILURE(session.missing == Missing::STATE_INFO ? writeStateInfo(database.get())
                                                                               : writeGeometry(database.get()));
                EXPECT_TRUE(file->close()) << log();
                break;
            }
            // Both are released before the folder is inspected, so that anything the destructors
            // leave behind or remove is included.
            database = nullptr;
            file = nullptr;

            if (ending == Ending::RETRIED)
            {
                EXPECT_EQ(std::set<std::string>{"r.wqfx"}, folderNames(folder));
                PtrRef<File> reopened(new File);
                ASSERT_TRUE(reopened->open(Str(target))) << log();
                ASSERT_EQ(session.append ? 2u : 1u, reopened->databaseCount());
                // The new database comes last: after an append "A" is at index 0 and "B" at index
                // 1, after a create "B" stands alone at 0.
                Database* written = reopened->database(reopened->databaseCount() - 1);
                EXPECT_EQ("B", utf8(written->name()));
                // Exactly one block of each type: the first, failed close must not lead to nodes
                // or elements being stored twice.
                for (Block::BlockType type : {Block::NODES, Block::ELEMENTS, Block::STATE_INFO, Block::GEOMETRY})
                    EXPECT_EQ(1u, written->blockCount(type)) << type;
                EXPECT_TRUE(reopened->close());
                continue;
            }
            EXPECT_TRUE(logged("File was not closed. What was written to it is discarded")) << log();
            if (session.existing)
            {
                EXPECT_EQ(std::set<std::string>{"r.wqfx"}, folderNames(folder));
                EXPECT_TRUE(fileBytes(target) == previous) << "the target was changed";
            }
            else
            {
                // Not even a temporary file may remain where there was none before.
                EXPECT_EQ(std::set<std::string>{}, folderNames(folder));
            }
            if (ending == Ending::CREATE_AGAIN || ending == Ending::APPEND_AGAIN)
            {
                // The new session must have been committed in spite of the discarded one. A file
                // that was merely opened for reading has nothing to prove here.
                EXPECT_TRUE(File::isWQFxFile(Str(other)));
            }
        }
    }
}

}  // namespace

namespace {

// Flips one byte of an entry's deflate stream in place, found after its local header.
void damageEntry(const std::string& archive, const std::string& name)
{
    std::string bytes = fileBytes(archive);
    // The name also stands in the central directory, but that lies at the end of the archive, so
    // the first hit belongs to the local header.
    const size_t nameAt = bytes.find(name);
    ASSERT_NE(std::string::npos, nameAt) << name;
    // The fixed part of a local header takes 30 bytes before the name. With an earlier hit the
    // unsigned subtraction below would wrap round to a huge position.
    ASSERT_GE(nameAt, 30u);
    const size_t header = nameAt - 30;
    const size_t extra = static_cast<unsigned char>(bytes[header + 28]) | static_cast<unsigned char>(bytes[header + 29]) << 8;
    // The stream starts after the name and the extra field. For a name of 18 bytes found at 100,
    // with no extra field, that is 118, and the byte changed is the one at 126, past the first few
    // bytes of the stream.
    const size_t data = nameAt + name.size() + extra;
    ASSERT_LT(data + 8, bytes.size());
    // Opened for reading as well as writing, because a file stream opened for output alone would
    // empty the archive first.
    std::fstream out(archive, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(data + 8));
    // An exclusive or with a value other than zero changes the byte whatever it was, so the damage
    // cannot fail to happen.
    out.put(static_cast<char>(bytes[data + 8] ^ 0x5a));
    ASSERT_TRUE(out.good());
}

// An archive error ends a writable session without committing it: its close says so.
TEST_F(FileTest, ASessionEndedByAnArchiveErrorDoesNotCloseAsWritten)
{
    std::string text;
    // Gives "0", then "919 838 757" and so on, with a line break after each multiple of 3. That is
    // varied enough to leave a compressed stream well beyond the damaged byte.
    for (int i = 0; i < 400; i++) text += std::to_string(i * 7919 % 1000) + (i % 3 ? " " : "\n");
    const std::string archive = path("damaged.wqfx");
    {
        PtrRef<File> file(new File);
        ASSERT_TRUE(file->create(Str(archive), FileSettings()));
        ASSERT_TRUE(file->addUserTextFile(Str("notes"), Str(text)));
        ASSERT_TRUE(file->close());
    }
    ASSERT_NO_FATAL_FAILURE(damageEntry(archive, "UserData/notes.txt"));
    // Taken after the damage, so that the comparison at the end shows what the session did and not
    // what damageEntry did.
    const std::string previous = fileBytes(archive);

    PtrRef<File> file(new File);
    ASSERT_TRUE(file->openForAppend(Str(archive)));
    // Opening for append succeeds, as the damage is first met when the entry is read. That error
    // yields an empty text and ends the session, which is why the valid text added next is refused
    // too.
    EXPECT_TRUE(file->userTextFileContent(0).isEmpty());
    EXPECT_TRUE(logged("Not able to read user text file")) << log();
    EXPECT_FALSE(file->addUserTextFile(Str("more"), Str("lost")));
    clearLog();
    EXPECT_FALSE(file->close());
    // The message differs from that for closing twice: there was a session to write, and the
    // client has to learn that it was lost.
    EXPECT_TRUE(logged("Error writing file.")) << log();
    // Although it reports a failure, the close lets go of the archive. This is unlike a close
    // refused over a missing block, which can be tried again.
    EXPECT_EQ(nullptr, file->wqfxAccess());
    EXPECT_TRUE(fileBytes(archive) == previous);
}

}  // namespace
