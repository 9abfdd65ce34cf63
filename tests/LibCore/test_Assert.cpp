/*
 * Checks what a failed assertion leaves behind: a log entry on the console and a std::logic_error,
 * whose texts are laid out differently. Reports are made both directly and through the macros,
 * while a ConsoleCapture in scope collects the output. The fixture shuts the log manager down
 * around each test, because one test changes a logger's level and destination. The current assert
 * handler is shared state as well; the test that switches it puts it back at the end.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <typeinfo>

#include "ConsoleCapture.h"
#include "rvkAssert.h"
#include "rvkLog.h"

namespace {

class AssertTest : public ::testing::Test
{
protected:
    void SetUp() override { rvk::LogManager::shutdownInstance(); }
    void TearDown() override { rvk::LogManager::shutdownInstance(); }

    // Runs a report and returns the exception text; fails the test when nothing is thrown.
    static std::string reportText(const char* file, int line, const char* expr, const char* msg)
    {
        try
        {
            rvk::Assert::reportFailedAssert(file, line, expr, msg);
        }
        catch (const std::logic_error& e)
        {
            return e.what();
        }
        // ADD_FAILURE is used because FAIL returns without a value, which does not compile in a
        // function returning a string.
        ADD_FAILURE() << "no std::logic_error thrown";
        return std::string();
    }
};

TEST_F(AssertTest, ReportLogsAndThrowsExactText)
{
    ConsoleCapture console;
    EXPECT_THROW(rvk::Assert::reportFailedAssert("/x/y/a.cpp", 12, "0", nullptr), std::logic_error);
    // The log entry shortens the path to a.cpp, while the exception text below keeps it whole and
    // starts with two line breaks when there is no message.
    EXPECT_EQ("ERROR: ASSERT:  (0)\n        -file: a.cpp(12)\n", console.text());

    EXPECT_EQ("\n\nExpression: 0\n\nFile: /x/y/a.cpp\nLine: 12", reportText("/x/y/a.cpp", 12, "0", nullptr));
}

TEST_F(AssertTest, ReportTextsForEachCombination)
{
    struct Case
    {
        const char* file;
        int line;
        const char* expr;
        const char* msg;
        const char* logged;
        const char* thrown;
    };
    const Case cases[] = {
        {"/src/b.cpp", 5, nullptr, "bad input",
         "ERROR: ASSERT:  'bad input'\n        -file: b.cpp(5)\n",
         "bad input\n\nFile: /src/b.cpp\nLine: 5"},
        {"b.cpp", 3, "i < n", "out of range",
         "ERROR: ASSERT:  (i < n) 'out of range'\n        -file: b.cpp(3)\n",
         "out of range\n\nExpression: i < n\n\nFile: b.cpp\nLine: 3"},
        {nullptr, -1, "p", nullptr,
         "ERROR: ASSERT:  (p)\n",
         "\n\nExpression: p\n\nFile: \nLine: "},
        {nullptr, 7, "p", nullptr,
         "ERROR: ASSERT:  (p)\n        -file: (7)\n",
         "\n\nExpression: p\n\nFile: \nLine: 7"},
        {"c:\\src\\w.cpp", 0, nullptr, nullptr,
         "ERROR: ASSERT: \n        -file: w.cpp(0)\n",
         "\n\nFile: c:\\src\\w.cpp\nLine: 0"},
        {"d/e.cpp", -3, "q", "m",
         "ERROR: ASSERT:  (q) 'm'\n        -file: e.cpp(-3)\n",
         "m\n\nExpression: q\n\nFile: d/e.cpp\nLine: "},
    };
    for (const Case& c : cases)
    {
        // A new capture for each row keeps earlier output out of the comparison. The report has to
        // run before the text is read.
        ConsoleCapture console;
        EXPECT_EQ(c.thrown, reportText(c.file, c.line, c.expr, c.msg));
        EXPECT_EQ(c.logged, console.text()) << c.thrown;
    }
}

TEST_F(AssertTest, SilencedLoggerStillThrows)
{
    const std::string expected = "\n\nExpression: 0\n\nFile: /x/y/a.cpp\nLine: 12";
    {
        rvk::LogManager::instance()->logger("tov.rvk")->setLevel(rvk::Logger::LEVEL_OFF);
        ConsoleCapture console;
        EXPECT_EQ(expected, reportText("/x/y/a.cpp", 12, "0", nullptr));
        EXPECT_EQ("", console.text());
    }
    // Resets the level, so that in the next block the null destination alone does the silencing.
    rvk::LogManager::shutdownInstance();
    {
        rvk::LogManager::instance()->logger("tov.rvk")->setDestination(nullptr);
        ConsoleCapture console;
        EXPECT_EQ(expected, reportText("/x/y/a.cpp", 12, "0", nullptr));
        EXPECT_EQ("", console.text());
    }
}

TEST_F(AssertTest, MacrosPassSourceTextFileAndLine)
{
    ConsoleCapture console;
    const std::string file = __FILE__;

    int line = 0;
    try
    {
        // Both statements must share one source line, or __LINE__ would differ from the line the
        // macro reports.
        line = __LINE__; RVK_ASSERT(0);
        FAIL();
    }
    catch (const std::logic_error& e)
    {
        EXPECT_EQ("\n\nExpression: 0\n\nFile: " + file + "\nLine: " + std::to_string(line), e.what());
    }

    const int one = 1;
    try
    {
        // The expected expression is the source spelling, "one == 2", not the value of the
        // variable.
        line = __LINE__; RVK_ASSERT_MSG(one == 2, "one is not two");
        FAIL();
    }
    catch (const std::logic_error& e)
    {
        EXPECT_EQ("one is not two\n\nExpression: one == 2\n\nFile: " + file + "\nLine: " + std::to_string(line),
                  e.what());
    }

    try
    {
        // There is no condition to quote, so the text goes from the message straight to the file.
        line = __LINE__; RVK_FAIL_MSG("unreachable");
        FAIL();
    }
    catch (const std::logic_error& e)
    {
        EXPECT_EQ("unreachable\n\nFile: " + file + "\nLine: " + std::to_string(line), e.what());
    }

    // A holding condition reports nothing and is evaluated once.
    console.clear();
    // Counts from 0 to 2. If the first macro evaluated its condition twice, the second would
    // compare 3 with 2 and throw.
    int evaluations = 0;
    RVK_ASSERT(++evaluations == 1);
    RVK_ASSERT_MSG(++evaluations == 2, "never shown");
    EXPECT_EQ(2, evaluations);
    EXPECT_EQ("", console.text());
}

TEST_F(AssertTest, ReportModeChoosesHandlerOnly)
{
    // Installed at load.
    EXPECT_NE(nullptr, dynamic_cast<rvk::AssertHandlerWinDialog*>(rvk::Assert::currentHandler()));

    rvk::Assert::setReportMode(0);
    EXPECT_NE(nullptr, dynamic_cast<rvk::AssertHandlerConsole*>(rvk::Assert::currentHandler()));
    rvk::Assert::setReportMode(0);
    EXPECT_NE(nullptr, dynamic_cast<rvk::AssertHandlerConsole*>(rvk::Assert::currentHandler()));

    // Modes 2 and -1 leave no handler, yet the report is still logged and thrown with the same
    // texts.
    rvk::Assert::setReportMode(2);
    EXPECT_EQ(nullptr, rvk::Assert::currentHandler());
    {
        ConsoleCapture console;
        EXPECT_EQ("\n\nExpression: 0\n\nFile: /x/y/a.cpp\nLine: 12", reportText("/x/y/a.cpp", 12, "0", nullptr));
        EXPECT_EQ("ERROR: ASSERT:  (0)\n        -file: a.cpp(12)\n", console.text());
    }
    rvk::Assert::setReportMode(-1);
    EXPECT_EQ(nullptr, rvk::Assert::currentHandler());

    // Brings back the handler that the first check of this test expects, so the test can be
    // repeated in one process.
    rvk::Assert::setReportMode(1);
    EXPECT_NE(nullptr, dynamic_cast<rvk::AssertHandlerWinDialog*>(rvk::Assert::currentHandler()));
}

TEST_F(AssertTest, HandlersReportToConsoleWithoutThrowing)
{
    rvk::AssertHandlerConsole consoleHandler;
    rvk::AssertHandlerWinDialog dialogHandler;
    // The casts give both entries one pointer type, which the braced list needs for its element
    // type to be deduced.
    for (rvk::AssertHandler* handler : {static_cast<rvk::AssertHandler*>(&consoleHandler),
                                        static_cast<rvk::AssertHandler*>(&dialogHandler)})
    {
        ConsoleCapture console;
        // Called directly, a handler returns 0 and prints without the "ERROR: " prefix that the
        // log entry carries.
        EXPECT_EQ(0, handler->handleAssert("/x/a.cpp", 4, "p", "m"));
        EXPECT_EQ("ASSERT:  (p) 'm'\n        -file: a.cpp(4)\n", console.text());
    }
}

}  // namespace
