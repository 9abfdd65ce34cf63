/*
 * Exercises the process-wide services of the core component: its single start-up, the shared log
 * and assert managers, the version report and the choice of assertion handler. Because start-up
 * works once per process, every call to initialize sits in one test. The other tests change global
 * logging or assertion state, and their fixtures restore it in TearDown so that test order does
 * not matter. Results are read back from captured console text, from a log file or from the rvk
 * globals that the tov calls act on.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleCapture.h"
#include "rvkAssert.h"
#include "rvkLog.h"
#include "tovAssertManager.h"
#include "tovCoreComponent.h"
#include "tovLogDestination.h"
#include "tovLogManager.h"
#include "tovPropertySet.h"
#include "tovStr.h"
#include "tovVariant.h"

namespace {

namespace fs = std::filesystem;
using tov::CoreComponent;
using tov::Str;

// The whole start-up story in one test: a process may start the component only once.
TEST(CoreComponent, InitializeOnlyOncePerProcess)
{
    // The version packs one byte each for minor and patch: 2 * 65536 + 4 * 256 + 0 = 132096, which
    // is 0x20400.
    EXPECT_EQ(CoreComponent::version(), 0x20400);
    EXPECT_EQ(CoreComponent::version(), 132096);
    EXPECT_EQ(CoreComponent::versionString(), Str("2.4.0"));

    tov::PtrRef<tov::Instance> first = CoreComponent::initialize();
    ASSERT_NE(first.get(), nullptr);
    // The one reference is the one held by `first`.
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(first->version(), 132096);
    EXPECT_EQ(first->versionString(), Str("2.4.0"));

    ConsoleCapture console;
    try
    {
        CoreComponent::initialize();
        FAIL() << "a second start-up must be refused";
    }
    catch (const std::logic_error& e)
    {
        // rfind with position 0 matches only at the start, so this is a prefix test that lets
        // further text follow the message.
        EXPECT_EQ(std::string(e.what()).rfind("Core Component cannot be initialized more than once per process.", 0), 0u)
            << e.what();
    }
    EXPECT_NE(console.text().find("ERROR: ASSERT:  'Core Component cannot be initialized more than once per process.'"),
              std::string::npos)
        << console.text();

    // The refused second start leaves the first instance usable.
    EXPECT_EQ(first->version(), 132096);
}

TEST(CoreComponent, ManagersAreSingletonsOfTheLibrary)
{
    std::vector<std::thread> threads;
    std::vector<tov::LogManager*> logManagers(8);
    std::vector<tov::AssertManager*> assertManagers(8);
    for (size_t i = 0; i < logManagers.size(); ++i)
    {
        // Each thread writes only its own slot of vectors that were sized beforehand, so no lock
        // is needed. The index is captured by value because the loop goes on changing it.
        threads.emplace_back([&, i] {
            logManagers[i] = CoreComponent::logManager();
            assertManagers[i] = CoreComponent::assertManager();
        });
    }
    for (std::thread& t : threads) t.join();

    // A set drops duplicates, so a size of 1 means that all eight threads received the same
    // pointer.
    EXPECT_EQ(std::set<tov::LogManager*>(logManagers.begin(), logManagers.end()).size(), 1u);
    EXPECT_EQ(std::set<tov::AssertManager*>(assertManagers.begin(), assertManagers.end()).size(), 1u);
    EXPECT_EQ(logManagers[0], CoreComponent::logManager());
    EXPECT_NE(assertManagers[0], nullptr);

    tov::LogManager* manager = CoreComponent::logManager();
    EXPECT_EQ(manager->frameworkLogManager(), rvk::LogManager::instance());
    EXPECT_EQ(manager->rvkLogManager(), rvk::LogManager::instance());
    EXPECT_EQ(manager->refCount(), 1) << "the caller gets no reference";
}

// The version report goes to the library's own manager; each test puts the defaults back.
class VersionReport : public ::testing::Test
{
protected:
    // The empty name addresses the root logger, and the recursive calls reach the loggers below
    // it, including those that a test redirected or opened up.
    void TearDown() override
    {
        rvk::LogManager* manager = rvk::LogManager::instance();
        manager->setDestinationRecursive("", rvk::ref<rvk::LogDestination>(new rvk::LogDestinationConsole).p());
        manager->setLevelRecursive("", rvk::Logger::LEVEL_WARNING);
    }
};

TEST_F(VersionReport, WritesTwoInfoLinesAndOpensTheSourceToDebug)
{
    ConsoleCapture console;
    CoreComponent::logVersionInfo();
    // Info lines appear here although the restored default level is warning, so the report itself
    // must open its source.
    EXPECT_EQ(console.text(), "info:  Torvane Model Kit version: 2.4.0\ninfo:  Not using Intel TBB\n");

    console.clear();
    CoreComponent::logManager()->logInfo("tov.version.x", "sub");
    CoreComponent::logManager()->logDebug("tov.version", "dbg");
    CoreComponent::logManager()->logInfo("tov.other", "dropped");
    // The child source tov.version.x passes at info and tov.version passes at debug, while
    // tov.other keeps its level and its info line is dropped.
    EXPECT_EQ(console.text(), "info:  sub\ndebug: dbg\n");
}

TEST_F(VersionReport, FileLines)
{
    // mkdtemp replaces the trailing X characters in place, so it needs a writable buffer, and
    // afterwards the string holds the real directory name.
    std::string dirPattern = (fs::temp_directory_path() / "tov-version-XXXXXX").string();
    ASSERT_NE(mkdtemp(dirPattern.data()), nullptr);
    const fs::path file = fs::path(dirPattern) / "version.log";

    CoreComponent::logManager()->setDestination(new tov::LogDestinationFile(Str(file.u16string())));
    CoreComponent::logManager()->logWarning("tov.x", "before");
    CoreComponent::logVersionInfo();

    // The file is read while the destination is still installed, so each line must already have
    // been written out by the time its log call returns. The line logged beforehand shows that the
    // report adds to the file rather than restarting it.
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text,
              "tov.x(warn):  before\n"
              "tov.version(i): Torvane Model Kit version: 2.4.0\n"
              "tov.version(i): Not using Intel TBB\n");

    // The error_code overload does not throw, so a failed clean-up does not fail the test.
    std::error_code ec;
    fs::remove_all(dirPattern, ec);
}

class ConfigureComponent : public ::testing::Test
{
protected:
    void TearDown() override { rvk::Assert::setReportMode(1); }
};

TEST_F(ConfigureComponent, AssertReportModeChoosesTheHandler)
{
    rvk::Assert::setReportMode(1);
    rvk::AssertHandler* before = rvk::Assert::currentHandler();

    CoreComponent::internal_configureComponent(tov::PropertySet("settings"));
    EXPECT_EQ(rvk::Assert::currentHandler(), before) << "a set without the key changes nothing";

    tov::PropertySet settings("settings");
    settings.setValue("assertReportMode", 0);
    CoreComponent::internal_configureComponent(settings);
    EXPECT_NE(dynamic_cast<rvk::AssertHandlerConsole*>(rvk::Assert::currentHandler()), nullptr);

    // Mode 7 leaves no handler installed at all, while mode 0 above installed the console one.
    settings.setValue("assertReportMode", 7);
    CoreComponent::internal_configureComponent(settings);
    EXPECT_EQ(rvk::Assert::currentHandler(), nullptr);
}

TEST_F(ConfigureComponent, NonIntegerModeFailsAndChangesNothing)
{
    rvk::Assert::setReportMode(0);
    rvk::AssertHandler* before = rvk::Assert::currentHandler();

    tov::PropertySet settings("settings");
    // The check is on the type stored in the variant, so 1.0 is refused even though its value is a
    // whole number.
    settings.setValue("assertReportMode", 1.0);
    ConsoleCapture console;
    try
    {
        CoreComponent::internal_configureComponent(settings);
        FAIL() << "a double mode must fail";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_NE(std::string(e.what()).find("Expression: !var.isValid() || var.type() == Variant::INT"), std::string::npos)
            << e.what();
    }
    // The type check fails before the report mode is touched, so the same handler object is still
    // current.
    EXPECT_EQ(rvk::Assert::currentHandler(), before);
}

}  // namespace
