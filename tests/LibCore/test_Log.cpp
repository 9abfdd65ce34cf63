/*
 * Drives the logging classes from logger lookup to the written line. A test fetches loggers by
 * dotted name, sets their level and destination, logs through them, and reads back either the
 * events a RecordingDestination kept or the text a ConsoleCapture caught. The fixture shuts the
 * manager singleton down around each test, so the first instance() call in a test builds a manager
 * with default settings. Reference counts on destinations tell how many loggers hold them.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ConsoleCapture.h"
#include "rvkLog.h"

namespace {

using rvk::CodeLocation;
using rvk::LogEvent;
using rvk::Logger;
using rvk::LogManager;
using rvk::String;

// Stores a copy of each event in arrival order. The vector has no lock, so it suits only tests
// that log from one thread. Tests keep it in an rvk::ref so that it can still be read after the
// loggers let go.
class RecordingDestination : public rvk::LogDestination
{
public:
    void log(const LogEvent& logEvent) override { events.push_back(logEvent); }
    String targetName() override { return String("Recorder"); }

    std::vector<LogEvent> events;
};

std::string text(const String& s)
{
    return s.toStdString();
}

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override { LogManager::shutdownInstance(); }
    void TearDown() override { LogManager::shutdownInstance(); }

    static LogManager* manager() { return LogManager::instance(); }
    // A lookup creates a missing logger, which then holds a reference on its destination, so even
    // a lookup inside an EXPECT can change the counts.
    static Logger* logger(const char* name) { return LogManager::instance()->logger(name); }
};

TEST_F(LogTest, FreshManagerHasOnlyRootWithConsole)
{
    Logger* root = manager()->rootLogger();
    ASSERT_NE(nullptr, root);
    // The empty name means the root itself and creates nothing, which is why the reference count
    // below can still be 1.
    EXPECT_EQ(root, logger(""));
    EXPECT_TRUE(root->name().isEmpty());
    EXPECT_EQ(Logger::LEVEL_WARNING, root->level());
    ASSERT_NE(nullptr, root->destination());
    EXPECT_EQ("Console", text(root->destination()->targetName()));
    EXPECT_NE(nullptr, dynamic_cast<rvk::LogDestinationConsole*>(root->destination()));
    // Every logger holds a reference on its destination: one holder means one logger.
    EXPECT_EQ(1, root->destination()->refCount());
}

TEST_F(LogTest, LookupCreatesOnlyTheNamedLogger)
{
    Logger* root = manager()->rootLogger();
    rvk::LogDestination* console = root->destination();

    Logger* abc = logger("a.b.c");
    EXPECT_EQ("a.b.c", text(abc->name()));
    EXPECT_EQ(Logger::LEVEL_WARNING, abc->level());
    EXPECT_EQ(console, abc->destination());
    EXPECT_EQ(2, console->refCount());  // root and a.b.c, no intermediate loggers
    EXPECT_EQ(abc, logger("a.b.c"));
    EXPECT_EQ(2, console->refCount());

    // a.b still does not exist, so it takes the root's current settings; a.b.c keeps its own.
    root->setLevel(Logger::LEVEL_DEBUG);
    Logger* ab = logger("a.b");
    EXPECT_EQ(Logger::LEVEL_DEBUG, ab->level());
    EXPECT_EQ(Logger::LEVEL_WARNING, abc->level());
    EXPECT_EQ(3, console->refCount());
}

TEST_F(LogTest, NewLoggerCopiesExistingParent)
{
    rvk::ref<RecordingDestination> recorder = new RecordingDestination;
    // Logger a must exist before a.b is looked up: a child copies its direct parent at creation,
    // and falls back to the root when that parent is missing, as x.y does below.
    logger("a");
    manager()->setLevelRecursive("a", Logger::LEVEL_DEBUG);
    manager()->setDestinationRecursive("a", recorder.p());

    Logger* ab = logger("a.b");
    EXPECT_EQ(Logger::LEVEL_DEBUG, ab->level());
    EXPECT_EQ(recorder.p(), ab->destination());

    Logger* xy = logger("x.y");
    EXPECT_EQ(Logger::LEVEL_WARNING, xy->level());
    EXPECT_EQ(manager()->rootLogger()->destination(), xy->destination());

    // The parent is the text before the last dot, taken literally.
    EXPECT_EQ(Logger::LEVEL_DEBUG, logger("a.")->level());
    // A level of its own tells "a." apart from "a": the text before the last dot of "a..b" is
    // "a.", so INFO is expected and not DEBUG.
    logger("a.")->setLevel(Logger::LEVEL_INFO);
    EXPECT_EQ(Logger::LEVEL_INFO, logger("a..b")->level());
    EXPECT_EQ(Logger::LEVEL_WARNING, logger("q..b")->level());  // "q." is missing: the root
    EXPECT_EQ(Logger::LEVEL_WARNING, logger(".a")->level());    // parent "" is the root

    // Later changes of a parent do not reach existing children.
    logger("a")->setLevel(Logger::LEVEL_ERROR);
    EXPECT_EQ(Logger::LEVEL_DEBUG, ab->level());
}

TEST_F(LogTest, RecursiveOperationsStopAtDotBoundary)
{
    // ab and abc.d share the first letter with base a but have no dot after it, and b.a has it
    // only at the end, so a plain prefix or substring match would wrongly catch them.
    const char* names[] = {"a", "a.b", "a.b.c", "ab", "abc.d", "b.a"};
    for (const char* name : names) logger(name);

    manager()->setLevelRecursive("a", Logger::LEVEL_OFF);
    EXPECT_EQ(Logger::LEVEL_OFF, logger("a")->level());
    EXPECT_EQ(Logger::LEVEL_OFF, logger("a.b")->level());
    EXPECT_EQ(Logger::LEVEL_OFF, logger("a.b.c")->level());
    EXPECT_EQ(Logger::LEVEL_WARNING, logger("ab")->level());
    EXPECT_EQ(Logger::LEVEL_WARNING, logger("abc.d")->level());
    EXPECT_EQ(Logger::LEVEL_WARNING, logger("b.a")->level());
    EXPECT_EQ(Logger::LEVEL_WARNING, manager()->rootLogger()->level());

    manager()->setLevelRecursive("a.b", Logger::LEVEL_INFO);
    EXPECT_EQ(Logger::LEVEL_OFF, logger("a")->level());
    EXPECT_EQ(Logger::LEVEL_INFO, logger("a.b")->level());
    EXPECT_EQ(Logger::LEVEL_INFO, logger("a.b.c")->level());

    // A base that names no logger still reaches its descendants.
    manager()->setLevelRecursive("abc", Logger::LEVEL_DEBUG);
    EXPECT_EQ(Logger::LEVEL_DEBUG, logger("abc.d")->level());
    EXPECT_EQ(Logger::LEVEL_WARNING, logger("ab")->level());

    // The empty base covers the root and all loggers, dotted or not.
    manager()->setLevelRecursive("", Logger::LEVEL_OFF);
    for (const char* name : names) EXPECT_EQ(Logger::LEVEL_OFF, logger(name)->level()) << name;
    EXPECT_EQ(Logger::LEVEL_OFF, manager()->rootLogger()->level());
}

TEST_F(LogTest, RecursiveDestinationIsSharedAndNullSilences)
{
    for (const char* name : {"a", "a.b", "a.b.c", "ab"}) logger(name);
    rvk::ref<RecordingDestination> recorder = new RecordingDestination;

    manager()->setDestinationRecursive("a", recorder.p());
    EXPECT_EQ(4, recorder->refCount());  // ours plus a, a.b, a.b.c
    EXPECT_EQ(recorder.p(), logger("a.b.c")->destination());
    EXPECT_NE(recorder.p(), logger("ab")->destination());

    logger("a.b")->warning("kept");
    manager()->setDestinationRecursive("a", nullptr);
    EXPECT_EQ(1, recorder->refCount());
    // An error would pass the WARNING level, so the missing destination alone keeps it out of the
    // recorder.
    logger("a.b")->error("dropped");
    ASSERT_EQ(1u, recorder->events.size());
    EXPECT_EQ("kept", text(recorder->events[0].message()));

    manager()->setDestinationRecursive("", recorder.p());
    EXPECT_EQ(recorder.p(), manager()->rootLogger()->destination());
    EXPECT_EQ(recorder.p(), logger("ab")->destination());
}

TEST_F(LogTest, LevelTestIsSignedAndNeedsDestination)
{
    struct Case
    {
        int level;
        const char* passed;  // one letter per passing operation, in order e w i d
    };
    // An operation passes when its own level, 1 for error up to 4 for debug, is not above the
    // logger's. Level -1 must pass nothing; compared as unsigned it would be huge and pass
    // everything. Level 7 lies beyond debug and passes all four.
    const Case cases[] = {{2, "ew"}, {-1, ""}, {0, ""}, {1, "e"}, {3, "ewi"}, {4, "ewid"}, {7, "ewid"}};
    const CodeLocation here("f.cpp", "void g()", 3);
    for (const Case& c : cases)
    {
        rvk::ref<RecordingDestination> recorder = new RecordingDestination;
        // Built directly, outside the manager, so the level can be given as a plain integer. Each
        // case has its own recorder and so starts with no events.
        rvk::ref<Logger> log = new Logger("t.x", c.level, recorder.p());
        log->error("e", here);
        log->warning("w", here);
        log->info("i", here);
        log->debug("d", here);
        std::string passed;
        for (const LogEvent& e : recorder->events) passed += text(e.message());
        EXPECT_EQ(c.passed, passed) << "level " << c.level;

        EXPECT_EQ(c.level >= 1, log->isErrorEnabled());
        EXPECT_EQ(c.level >= 2, log->isWarningEnabled());
        EXPECT_EQ(c.level >= 3, log->isInfoEnabled());
        EXPECT_EQ(c.level >= 4, log->isDebugEnabled());
    }

    // The enabled tests look at the level only; without a destination nothing is logged.
    rvk::ref<Logger> silent = new Logger("t.y", Logger::LEVEL_DEBUG, nullptr);
    EXPECT_TRUE(silent->isDebugEnabled());
    EXPECT_EQ(nullptr, silent->destination());
    // Nothing can be read back here; the check is that both calls return without using the null
    // destination.
    silent->error("nowhere");
    silent->log("nowhere", Logger::LEVEL_ERROR, here);
}

TEST_F(LogTest, EventCarriesLoggerNameMessageLevelAndLocation)
{
    rvk::ref<RecordingDestination> recorder = new RecordingDestination;
    Logger* log = logger("tov.comp");
    log->setDestination(recorder.p());
    log->setLevel(Logger::LEVEL_DEBUG);

    log->debug("%1 stays", CodeLocation("/d/m.cpp", "int h(char)", 42));
    log->info("no location");
    ASSERT_EQ(2u, recorder->events.size());

    // e and f refer into the recorder's vector, so nothing may be logged while they are in use:
    // another push_back could move the elements.
    const LogEvent& e = recorder->events[0];
    EXPECT_EQ("tov.comp", text(e.source()));
    EXPECT_EQ("%1 stays", text(e.message()));
    EXPECT_EQ(Logger::LEVEL_DEBUG, e.level());
    EXPECT_STREQ("/d/m.cpp", e.location().fileName());
    EXPECT_STREQ("int h(char)", e.location().functionName());
    EXPECT_EQ(42, e.location().lineNumber());

    const LogEvent& f = recorder->events[1];
    EXPECT_EQ(Logger::LEVEL_INFO, f.level());
    EXPECT_STREQ("", f.location().fileName());
    EXPECT_STREQ("", f.location().functionName());
    EXPECT_EQ(-1, f.location().lineNumber());

    LogEvent defaults;
    EXPECT_TRUE(defaults.source().isEmpty());
    EXPECT_TRUE(defaults.message().isEmpty());
    EXPECT_EQ(Logger::LEVEL_ERROR, defaults.level());
    EXPECT_EQ(-1, defaults.location().lineNumber());

    defaults.swap(recorder->events[0]);
    EXPECT_EQ("tov.comp", text(defaults.source()));
    EXPECT_EQ(42, defaults.location().lineNumber());
    EXPECT_TRUE(recorder->events[0].message().isEmpty());
    EXPECT_EQ(Logger::LEVEL_ERROR, recorder->events[0].level());
}

TEST_F(LogTest, CodeLocationTexts)
{
    CodeLocation nulls(nullptr, nullptr, 5);
    EXPECT_STREQ("", nulls.fileName());
    EXPECT_STREQ("", nulls.functionName());
    EXPECT_STREQ("", nulls.shortFileName());
    EXPECT_EQ(5, nulls.lineNumber());

    struct Case
    {
        const char* file;
        const char* shortName;
    };
    // The short name is what follows the last separator of either kind, even when a path mixes
    // both; a path that ends in a separator has an empty one.
    const Case cases[] = {
        {"a.cpp", "a.cpp"},       {"/x/y/a.cpp", "a.cpp"}, {"c:\\x\\a.cpp", "a.cpp"},
        {"x\\y/a.cpp", "a.cpp"},  {"x/y\\a.cpp", "a.cpp"}, {"dir/", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.shortName, CodeLocation(c.file, "", 1).shortFileName()) << c.file;

    CodeLocation a("a.cpp", "f", 1);
    CodeLocation b;
    a.swap(b);
    EXPECT_STREQ("", a.fileName());
    EXPECT_EQ(-1, a.lineNumber());
    EXPECT_STREQ("f", b.functionName());
    EXPECT_EQ(1, b.lineNumber());
}

TEST_F(LogTest, ConsoleLineFormat)
{
    struct Case
    {
        int level;
        String message;
        CodeLocation location;
        const char* expected;
    };
    const Case cases[] = {
        {2, "w %1", CodeLocation("a.cpp", "f", 1), "warn:  w %1\n"},
        {3, "i", CodeLocation(), "info:  i\n"},
        {4, "d", CodeLocation(), "debug: d\n"},
        {1, "e", CodeLocation(), "ERROR: e\n"},
        {1, "e %1", CodeLocation("src/x/a.cpp", "void f(int)", 12),
         "ERROR: e %1\n        -func: void f(int)\n        -file: a.cpp(12)\n"},
        {1, "e", CodeLocation("", "", 0), "ERROR: e\n        -file: (0)\n"},
        {1, "e", CodeLocation("", "", 12), "ERROR: e\n        -file: (12)\n"},
        {1, "e", CodeLocation("a.cpp", "", -1), "ERROR: e\n        -file: a.cpp(-1)\n"},
        {1, "e", CodeLocation(nullptr, "f", -1), "ERROR: e\n        -func: f\n"},
        {2, String(u"x\u0100y\u00e9"), CodeLocation(), "warn:  x?y\xe9\n"},
    };
    rvk::ref<rvk::LogDestinationConsole> console = new rvk::LogDestinationConsole;
    EXPECT_EQ("Console", text(console->targetName()));
    for (const Case& c : cases)
    {
        ConsoleCapture capture;
        console->log(LogEvent("src", c.message, c.level, c.location));
        EXPECT_EQ(c.expected, capture.text());
    }
}

TEST_F(LogTest, DefaultSettingsReachConsole)
{
    ConsoleCapture capture;
    Logger* log = logger("tov.x");
    log->error("E", CodeLocation("/p/q.cpp", "void k()", 9));
    log->warning("W");
    log->info("I");
    log->debug("D", CodeLocation());
    EXPECT_EQ("ERROR: E\n        -func: void k()\n        -file: q.cpp(9)\nwarn:  W\n", capture.text());
}

TEST_F(LogTest, ShutdownAndSetInstance)
{
    manager()->rootLogger()->setLevel(Logger::LEVEL_OFF);
    logger("q")->setLevel(Logger::LEVEL_DEBUG);
    LogManager::shutdownInstance();
    EXPECT_EQ(Logger::LEVEL_WARNING, manager()->rootLogger()->level());
    EXPECT_EQ(Logger::LEVEL_WARNING, logger("q")->level());

    rvk::ref<LogManager> own = new LogManager;
    LogManager::setInstance(own.p());
    EXPECT_EQ(own.p(), LogManager::instance());
    EXPECT_EQ(2, own->refCount());
    LogManager::setInstance(own.p());  // installing the installed manager keeps it
    EXPECT_EQ(2, own->refCount());
    LogManager::shutdownInstance();
    EXPECT_EQ(1, own->refCount());
    // own is still alive here, so a manager newly created by instance() cannot have the same
    // address.
    EXPECT_NE(own.p(), LogManager::instance());
}

TEST_F(LogTest, ConcurrentLookupsAndWrites)
{
    ConsoleCapture capture;
    const int threadCount = 4;
    const int perThread = 100;
    // Sized before the threads start, so each thread writes only its own slot and needs no lock.
    std::vector<Logger*> found(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
    {
        threads.emplace_back([t, &found] {
            for (int i = 0; i < perThread; ++i)
            {
                Logger* log = LogManager::instance()->logger("tov.shared");
                if (i == 0) found[t] = log;
                // Numbers the lines uniquely from 0 to 399: thread 2 at i = 5 writes 205.
                log->warning(String("line %1").arg(t * perThread + i));
            }
        });
    }
    for (std::thread& th : threads) th.join();

    for (Logger* log : found) EXPECT_EQ(found[0], log);
    std::vector<bool> seen(threadCount * perThread, false);
    size_t pos = 0;
    int lines = 0;
    const std::string& out = capture.text();
    while (pos < out.size())
    {
        size_t end = out.find('\n', pos);
        ASSERT_NE(std::string::npos, end);
        const std::string line = out.substr(pos, end - pos);
        ASSERT_EQ(0u, line.rfind("warn:  line ", 0)) << line;
        // The prefix is 12 characters long, so the number starts at index 12; at() throws when it
        // is outside 0 to 399.
        seen.at(std::stoi(line.substr(12))) = true;
        ++lines;
        pos = end + 1;
    }
    // 400 lines in total, with each number seen, mean that no line was lost or written twice.
    EXPECT_EQ(threadCount * perThread, lines);
    for (bool s : seen) EXPECT_TRUE(s);
}

}  // namespace
