/*
 * Drives the log manager from a source name and level through to the text that a destination
 * finally writes. The fixture gives each of its tests a manager and a temporary directory; the
 * test installs a destination, logs through the manager, and compares the complete file or
 * captured console text. Levels run from 1 for errors to 4 for debug, and an event passes when its
 * level is not above the one set for its source. The last test skips the manager and calls the
 * framework's file destination directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleCapture.h"
#include "rvkLog.h"
#include "rvkLogDestinationFile.h"
#include "tovLogDestination.h"
#include "tovLogManager.h"
#include "tovRefCountedObject.h"
#include "tovStr.h"

namespace {

namespace fs = std::filesystem;
using rvk::CodeLocation;
using tov::LogDestinationConsole;
using tov::LogDestinationFile;
using tov::PtrRef;
using tov::Str;

// A fresh directory per test, removed afterwards.
class TempDir
{
public:
    TempDir()
    {
        // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
        // buffer. If it fails, m_path stays empty, which the fixture's constructor reports.
        std::string pattern = (fs::temp_directory_path() / "tov-log-XXXXXX").string();
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempDir()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor. The
        // empty check covers a directory that was never created.
        std::error_code ec;
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }
    // The name as the library takes it: UTF-16.
    Str file(const std::u16string& name) const { return Str((m_path / fs::path(name)).u16string()); }

private:
    fs::path m_path;
};

std::string readFile(const fs::path& path)
{
    // Binary mode keeps line ends exactly as written. A file that cannot be opened reads as an
    // empty string, so a comparison with expected text fails instead of throwing.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string readFile(const Str& path)
{
    return readFile(fs::path(path.toStdWString()));
}

// Each test works on a log manager of its own over a fresh framework tree (root level 2,
// console destination), exactly as the library's single manager starts.
class LogServices : public ::testing::Test
{
protected:
    // m_dir is declared before m_manager, so the directory exists first and goes last: the manager
    // drops its reference before the directory is removed.
    LogServices() : m_manager(new tov::LogManager(new rvk::LogManager)) { EXPECT_FALSE(m_dir.path().empty()); }

    tov::LogManager* manager() { return m_manager.get(); }
    rvk::Logger* frameworkLogger(const char* name) { return m_manager->frameworkLogManager()->logger(name); }

    TempDir m_dir;
    PtrRef<tov::LogManager> m_manager;
};

TEST_F(LogServices, FileDestinationLineLayout)
{
    const Str path = m_dir.file(u"journal.log");
    ConsoleCapture console;

    // The new destination starts with no references, and the manager's side takes the first one,
    // so the test has nothing to delete.
    manager()->setDestination(new LogDestinationFile(path));
    // The empty name addresses the root. Level 4 is needed here because the default of 2 would
    // drop the info and debug lines below.
    manager()->setLevel("", 4);
    manager()->logError("tov.x", "M", CodeLocation("d/a.cpp", "void f()", 12));
    EXPECT_EQ(readFile(path), "tov.x**ERROR**: M\n        -func: void f()\n        -file: a.cpp(12)\n");

    // A source first used after the destination was set writes to the file too.
    manager()->logError("tov.late", "plain");
    manager()->logWarning("tov.version", "W");
    manager()->logInfo("tov.x", "I");
    manager()->logDebug("tov.x.y", "D");
    // A location with an empty function and file still differs from no location at all: the
    // function line is left out, but the file line appears as "(0)".
    manager()->logError("tov.x", "L", CodeLocation("", "", 0));
    EXPECT_EQ(readFile(path),
              "tov.x**ERROR**: M\n        -func: void f()\n        -file: a.cpp(12)\n"
              "tov.late**ERROR**: plain\n"
              "tov.version(warn):  W\n"
              "tov.x(i): I\n"
              "tov.x.y(d): D\n"
              "tov.x**ERROR**: L\n        -file: (0)\n");
    EXPECT_EQ(console.text(), "");
}

TEST_F(LogServices, FileIsEmptiedByEachDestinationsFirstEvent)
{
    const Str path = m_dir.file(u"journal.log");
    // The holder keeps this object alive while another destination replaces it, so that it can be
    // installed again at the end.
    PtrRef<LogDestinationFile> first = new LogDestinationFile(path);
    EXPECT_FALSE(fs::exists(path.toStdWString())) << "nothing is opened at construction";

    // The temporary stream closes at the end of the statement, so the old text is on disk before
    // the first event has to clear it.
    std::ofstream(fs::path(path.toStdWString())) << "old content\n";
    manager()->setDestination(first.get());
    manager()->logWarning("a", "1");
    manager()->logWarning("a", "2");
    EXPECT_EQ(readFile(path), "a(warn):  1\na(warn):  2\n");

    // A second object on the same path has its own first event still to come, so it discards the
    // two lines already there.
    manager()->setDestination(new LogDestinationFile(path));
    manager()->logWarning("b", "3");
    EXPECT_EQ(readFile(path), "b(warn):  3\n");

    // The first object appends from now on, whoever emptied the file.
    manager()->setDestination(first.get());
    manager()->logWarning("a", "4");
    EXPECT_EQ(readFile(path), "b(warn):  3\na(warn):  4\n");
}

TEST_F(LogServices, UnwritableFileLosesEventsUntilItCanBeOpened)
{
    // The directory "later" does not exist yet, so opening the file fails. The event is dropped,
    // and no directory is made for it.
    const Str path = m_dir.file(u"later/journal.log");
    manager()->setDestination(new LogDestinationFile(path));

    manager()->logError("a", "lost");
    EXPECT_FALSE(fs::exists(m_dir.path() / "later"));

    fs::create_directory(m_dir.path() / "later");
    // The failed attempt must not count as the first event. The next one still empties the file,
    // so "stale" goes and only "kept" remains.
    std::ofstream(m_dir.path() / "later" / "journal.log") << "stale\n";
    manager()->logError("a", "kept");
    EXPECT_EQ(readFile(path), "a**ERROR**: kept\n");
}

TEST_F(LogServices, PathIsUtf16AndReachesTheFileSystemAsUtf8)
{
    const Str path = m_dir.file(u"journ\u00e9\u0436.log");
    PtrRef<LogDestinationFile> destination = new LogDestinationFile(path);
    EXPECT_EQ(destination->targetName(), path);

    manager()->setDestination(destination.get());
    manager()->logWarning("a", "x");
    // The expected name is spelled in bytes: U+00E9 is C3 A9 in UTF-8 and U+0436 is D0 B6.
    EXPECT_EQ(readFile(m_dir.path() / "journ\xc3\xa9\xd0\xb6.log"), "a(warn):  x\n");
}

TEST_F(LogServices, NullDestinationSilencesEverything)
{
    const Str path = m_dir.file(u"journal.log");
    ConsoleCapture console;

    manager()->setDestination(nullptr);
    manager()->logError("a", "E");
    manager()->logError("", "root");
    EXPECT_EQ(console.text(), "");

    manager()->setDestination(new LogDestinationFile(path));
    // The file destination is replaced before it receives an event, so its file is never created.
    manager()->setDestination(nullptr);
    manager()->logError("a.b", "E");
    EXPECT_FALSE(fs::exists(path.toStdWString()));
}

TEST_F(LogServices, LevelsPerSourceAndBelow)
{
    ConsoleCapture console;

    // Default level 2: errors and warnings pass, info and debug do not.
    manager()->logError("other", "e");
    manager()->logWarning("other", "w");
    manager()->logInfo("other", "i");
    manager()->logDebug("other", "d");
    EXPECT_EQ(console.text(), "ERROR: e\nwarn:  w\n");
    console.clear();

    // A level reaches names below it, split at dots: "tov.version.x" gets 4, while "tov.versionX"
    // is a sibling and stays at 2, so "i3" is dropped.
    manager()->setLevel("tov.version", 4);
    manager()->logInfo("tov.version", "i1");
    manager()->logDebug("tov.version.x", "d1");
    manager()->logInfo("other", "i2");
    manager()->logInfo("tov.versionX", "i3");
    EXPECT_EQ(console.text(), "info:  i1\ndebug: d1\n");
    console.clear();

    // Setting a parent later overrides what was set below it: "tov.version" had 4, but now even
    // errors from it and from "tov.version.x" are silenced.
    manager()->setLevel("tov", 0);
    manager()->logError("tov.version", "e1");
    manager()->logError("tov.version.x", "e2");
    manager()->logError("other", "e3");
    EXPECT_EQ(console.text(), "ERROR: e3\n");
}

TEST_F(LogServices, NonAsciiSourceLogsThroughTheLoggerItsLevelWasSetOn)
{
    const Str path = m_dir.file(u"journal.log");
    manager()->setDestination(new LogDestinationFile(path));

    const Str source(u"tov.\u0436");
    // Setting a level and logging must convert the name in the same way. Otherwise the info event
    // would meet a logger still at level 2 and be lost.
    manager()->setLevel(source, 4);
    manager()->logInfo(source, "reached");
    manager()->setLevel(source, 0);
    manager()->logError(source, "silenced");
    // Only the line that passed the level set above; the file holds ASCII, so the unit the
    // conversion cannot keep shows as '?'.
    EXPECT_EQ(readFile(path), "tov.?(i): reached\n");
}

// Stores each event as "source|level|message" and reports its own deletion through a flag owned by
// the test, which must outlive it.
class RecordingDestination : public tov::LogDestination
{
public:
    explicit RecordingDestination(bool* destroyed) : m_destroyed(destroyed) {}
    ~RecordingDestination() override { *m_destroyed = true; }

    Str targetName() const override { return "Recorder"; }
    void log(const tov::LogEvent& logEvent) override
    {
        lines.push_back(logEvent.source().toStdString() + "|" + std::to_string(logEvent.level()) + "|" +
                        logEvent.message().toStdString());
    }

    std::vector<std::string> lines;

private:
    bool* m_destroyed;
};

TEST_F(LogServices, ClientDestinationGetsPublicEventsThroughOneAdapter)
{
    bool destroyed = false;
    // A plain pointer, so that the test adds no reference of its own and the count shows just what
    // the manager's side holds.
    RecordingDestination* recorder = new RecordingDestination(&destroyed);
    ASSERT_EQ(recorder->refCount(), 0);

    // Creates this logger before the destination is set, whereas "new.one" first appears
    // afterwards. Both must end up with the same adapter.
    frameworkLogger("existing");
    manager()->setDestination(recorder);
    EXPECT_EQ(recorder->refCount(), 1) << "the one adapter holds the destination";

    manager()->logError("existing", "E", CodeLocation("a.cpp", "f", 3));
    manager()->logWarning("new.one", "W");
    manager()->logInfo("new.one", "dropped");
    EXPECT_EQ(recorder->lines, (std::vector<std::string>{"existing|1|E", "new.one|2|W"}));

    rvk::LogDestination* adapter = frameworkLogger("")->destination();
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(frameworkLogger("existing")->destination(), adapter);
    EXPECT_EQ(frameworkLogger("new.one")->destination(), adapter);
    EXPECT_EQ(adapter->targetName(), rvk::String("Recorder"));

    // Replacing the destination drops the adapter, and with it the last reference.
    manager()->setDestination(new LogDestinationConsole);
    // Only the flag on the stack may be read now; recorder and adapter both point to deleted
    // objects.
    EXPECT_TRUE(destroyed);
}

TEST_F(LogServices, ConsoleDestinationWritesTheConsoleLine)
{
    PtrRef<LogDestinationConsole> destination = new LogDestinationConsole;
    EXPECT_EQ(destination->targetName(), Str("Console"));

    ConsoleCapture console;
    manager()->setDestination(destination.get());
    manager()->logError("a", "M", CodeLocation("d/a.cpp", "void f()", 12));
    manager()->logWarning("a", "W");
    // Unlike the file layout, the console line does not carry the source name "a".
    EXPECT_EQ(console.text(), "ERROR: M\n        -func: void f()\n        -file: a.cpp(12)\nwarn:  W\n");
}

TEST_F(LogServices, ConcurrentWritersKeepWholeLines)
{
    const Str path = m_dir.file(u"journal.log");
    manager()->setDestination(new LogDestinationFile(path));

    const int threads = 4;
    const int linesPerThread = 50;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        // t is captured by value because the loop goes on changing it while the workers run.
        workers.emplace_back([this, t] {
            for (int i = 0; i < linesPerThread; ++i) manager()->logWarning("w", Str::number(t) + "-line");
        });
    }
    // Every writer must be finished before the file is read back and counted.
    for (std::thread& worker : workers) worker.join();

    std::ifstream in(fs::path(path.toStdWString()));
    std::string line;
    int count = 0;
    while (std::getline(in, line))
    {
        ++count;
        // The prefix takes 10 characters, the thread digit stands at index 10, and "-line" fills
        // 11 to 15, which makes 16. Interleaved writes would break this shape.
        EXPECT_TRUE(line.size() == 16 && line.rfind("w(warn):  ", 0) == 0 && line.substr(11) == "-line") << line;
    }
    EXPECT_EQ(count, threads * linesPerThread);
}

TEST(FrameworkFileDestination, UnknownLevelWritesAnEmptyLine)
{
    TempDir dir;
    const std::u16string path = (dir.path() / "journal.log").u16string();
    rvk::ref<rvk::LogDestinationFile> destination = new rvk::LogDestinationFile(rvk::String(path));
    EXPECT_EQ(destination->targetName(), rvk::String(path));

    // Calling the destination directly avoids the loggers' level filter, so levels 0 and 5 arrive.
    // Each yields a bare line end, while level 3 gives the normal info line.
    destination->log(rvk::LogEvent("src", "M", 0, CodeLocation()));
    destination->log(rvk::LogEvent("src", "M", 5, CodeLocation()));
    destination->log(rvk::LogEvent("src", "M", 3, CodeLocation()));
    EXPECT_EQ(readFile(dir.path() / "journal.log"), "\n\nsrc(i): M\n");
}

}  // namespace
