// A stand-in for a GoogleTest binary, which the test launcher's own tests (CMakeLists.txt here) run
// through the launcher: it speaks GoogleTest's side of the protocol (the listing, the usual lines,
// the XML result at the end of the run) and behaves, in each case Fake.<Case>, as a test binary
// that the launcher must pass, skip or fail. It needs no GoogleTest, so every case is fully in hand.
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FakeCases.h"

namespace {

std::string g_test;  // Suite.Name
std::string g_xml;   // where GoogleTest would write its result

enum class Outcome { Passed, Failed, Skipped, NeverStarted, NoneRan };

// The XML result as GoogleTest 1.12 writes it; a test that never started has the epoch as its time.
void writeXml(Outcome outcome)
{
    FILE* file = std::fopen(g_xml.c_str(), "w");
    if (!file) return;
    const bool failed = outcome == Outcome::Failed;
    const char* stamp = outcome == Outcome::NeverStarted ? "1970-01-01T00:00:00.000" : "2026-01-01T12:00:00.000";
    std::fprintf(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<testsuites tests=\"%d\" failures=\"%d\" disabled=\"0\" errors=\"0\" time=\"0\" "
                       "timestamp=\"2026-01-01T12:00:00.000\" name=\"AllTests\">\n",
                 outcome == Outcome::NoneRan ? 0 : 1, failed ? 1 : 0);
    if (outcome != Outcome::NoneRan) {
        const std::string name = g_test.substr(g_test.find('.') + 1);
        std::fprintf(file, "  <testsuite name=\"Fake\" tests=\"1\" failures=\"%d\" disabled=\"0\" skipped=\"%d\" "
                           "errors=\"0\" time=\"0\" timestamp=\"%s\">\n"
                           "    <testcase name=\"%s\" file=\"FakeGoogleTest.cpp\" line=\"1\" status=\"run\" "
                           "result=\"%s\" time=\"0\" timestamp=\"%s\" classname=\"Fake\"",
                     failed ? 1 : 0, outcome == Outcome::Skipped ? 1 : 0, stamp, name.c_str(),
                     outcome == Outcome::Skipped ? "skipped" : "completed", stamp);
        if (failed)
            std::fprintf(file, ">\n      <failure message=\"FakeGoogleTest.cpp:1&#x0A;Failed\" type=\"\">"
                               "<![CDATA[FakeGoogleTest.cpp:1\nFailed]]></failure>\n    </testcase>\n");
        else if (outcome == Outcome::Skipped)
            std::fprintf(file, ">\n      <skipped message=\"FakeGoogleTest.cpp:1\"><![CDATA[FakeGoogleTest.cpp:1]]>"
                               "</skipped>\n    </testcase>\n");
        else
            std::fprintf(file, " />\n");
        std::fprintf(file, "  </testsuite>\n");
    }
    std::fprintf(file, "</testsuites>\n");
    std::fclose(file);
}

void printStart()
{
    std::printf("[==========] Running 1 test from 1 test suite.\n[ RUN      ] %s\n", g_test.c_str());
    std::fflush(stdout);
}

void printPass()
{
    std::printf("[       OK ] %s (0 ms)\n[==========] 1 test from 1 test suite ran. (0 ms total)\n"
                "[  PASSED  ] 1 test.\n", g_test.c_str());
}

// A whole run as GoogleTest ends it: the lines, then the result file.
int finish(Outcome outcome)
{
    if (outcome == Outcome::Passed) printPass();
    if (outcome == Outcome::Skipped)
        std::printf("[  SKIPPED ] %s (0 ms)\n[==========] 1 test from 1 test suite ran. (0 ms total)\n"
                    "[  PASSED  ] 0 tests.\n[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] %s\n",
                    g_test.c_str(), g_test.c_str());
    if (outcome == Outcome::Failed)
        std::printf("FakeGoogleTest.cpp:1: Failure\n[  FAILED  ] %s (0 ms)\n[  FAILED  ] 1 test, listed below:\n",
                    g_test.c_str());
    std::fflush(stdout);
    writeXml(outcome);
    return outcome == Outcome::Failed ? 1 : 0;
}

// The path a sanitizer writes its reports under: the last log_path in ASAN_OPTIONS.
std::string logPath()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    if (!options) return "";
    const std::string text = options;
    const size_t at = text.rfind("log_path=");
    if (at == std::string::npos) return "";
    size_t from = at + std::strlen("log_path=");
    std::string end = ":";
    if (from < text.size() && (text[from] == '\'' || text[from] == '"')) end = std::string(1, text[from++]);
    return text.substr(from, text.find(end, from) - from);
}

std::string reportText()
{
    const std::string pid = std::to_string(::getpid());
    return "==" + pid + "==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010\n"
           "READ of size 4 at 0x602000000010 thread T0\n"
           "SUMMARY: AddressSanitizer: heap-use-after-free FakeGoogleTest.cpp:1 in main\n==" + pid + "==ABORTING\n";
}

// A report written as a sanitizer writes it: into "<path>.<pid>".
void writeReport(const std::string& path)
{
    const std::string name = path + "." + std::to_string(::getpid());
    FILE* file = std::fopen(name.c_str(), "w");
    if (!file) return;
    std::fputs(reportText().c_str(), file);
    std::fclose(file);
}

template <typename Work>
pid_t forkChild(Work work)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) ::_exit(work());
    return child;
}

void waitIgnoringStatus(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
}

// A helper in a session of its own, the child of a child that ends at once, so that neither the
// test's process group nor its parent holds it; it runs work after the test has ended.
template <typename Work>
void startDetachedHelper(Work work)
{
    waitIgnoringStatus(forkChild([work]() {
        ::setsid();
        forkChild(work);
        return 0;
    }));
}

struct ExitsInItsDestructor
{
    ~ExitsInItsDestructor()
    {
        if (g_test == "Fake.ExitInDestructor") ::_exit(0);
    }
} g_exitsInItsDestructor;

void exitLate() { ::_exit(0); }

#if defined(__SANITIZE_ADDRESS__)
int useAfterFree()
{
    int* volatile value = new int(1);
    delete value;
    return *value;
}

int overflow()
{
    volatile int big = INT_MAX;
    volatile int sum = big + 1;
    return sum < 0 ? 3 : 0;
}
#endif

// One function per case, named after the case; the table in CMakeLists.txt lists them
// (FakeCases.h), so a case without its function, or a function without its case, does not build.
#define TOV_DECLARE_CASE(name) int case##name();
TOV_FAKE_CASES(TOV_DECLARE_CASE)
#undef TOV_DECLARE_CASE

int casePass() { return finish(Outcome::Passed); }
int caseFail() { return finish(Outcome::Failed); }
int caseSkip() { return finish(Outcome::Skipped); }
// The environment's set-up skipped: every test is listed as passed, none started.
int caseGlobalSkip() { return finish(Outcome::NeverStarted); }

// A data-driven suite whose data were gone at run time: the filter selects nothing.
int caseEmptyAtRunTime()
{
    std::printf("[==========] 0 tests from 0 test suites ran. (0 ms total)\n[  PASSED  ] 0 tests.\n");
    writeXml(Outcome::NoneRan);
    return 0;
}

// An own main that prints pass lines and returns 0 whatever RUN_ALL_TESTS said.
int caseOwnMainIgnoresResult()
{
    finish(Outcome::Failed);
    printPass();
    return 0;
}

int caseExitMidTest()
{
    printPass();
    std::exit(0);
}

int caseLateExit()
{
    std::atexit(exitLate);
    return finish(Outcome::Failed);
}

int caseExitInDestructor()
{
    int* leaked = new int[4];
    leaked[0] = 1;
    leaked = nullptr;
    return finish(Outcome::Passed);
}

int caseForkedChildExit()
{
    waitIgnoringStatus(forkChild([]() -> int { std::exit(0); }));
    return finish(Outcome::Passed);
}

int caseChildReportToFile()
{
    waitIgnoringStatus(forkChild([]() {
        writeReport(logPath());
        return 1;
    }));
    return finish(Outcome::Passed);
}

// As a child would after __sanitizer_set_report_path("child-report").
int caseChildReportToItsOwnPath()
{
    waitIgnoringStatus(forkChild([]() {
        writeReport("child-report");
        return 1;
    }));
    return finish(Outcome::Passed);
}

#if defined(__SANITIZE_ADDRESS__)
int caseRealChildAddressError()
{
    waitIgnoringStatus(forkChild(useAfterFree));
    return finish(Outcome::Passed);
}

int caseRealChildUndefinedBehaviour()
{
    waitIgnoringStatus(forkChild(overflow));
    return finish(Outcome::Passed);
}
#endif

int caseSkipAfterChildReport()
{
    waitIgnoringStatus(forkChild([]() {
        writeReport(logPath());
        return 1;
    }));
    return finish(Outcome::Skipped);
}

int caseDetachedHelperReports()
{
    startDetachedHelper([]() {
        ::sleep(1);
        std::fputs(reportText().c_str(), stderr);
        return 1;
    });
    return finish(Outcome::Passed);
}

int caseDetachedHelperSleeps()
{
    startDetachedHelper([]() {
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::close(fd);
        ::prctl(PR_SET_NAME, "left-helper");
        ::sleep(600);
        return 0;
    });
    return finish(Outcome::Passed);
}

int caseDetachedHelperEndsQuietly()
{
    startDetachedHelper([]() {
        ::sleep(1);
        return 0;
    });
    return finish(Outcome::Passed);
}

// The test's own text on stderr, glued to GoogleTest's lines, and no line break at the end.
int caseNoLineBreak()
{
    std::fprintf(stderr, "a message without a line break");
    std::fflush(stderr);
    printPass();
    std::fflush(stdout);
    writeXml(Outcome::Passed);
    std::fprintf(stderr, "the last words, without a line break");
    return 0;
}

int caseRuntimeErrorText()
{
    std::printf("caught std::runtime_error: runtime error: the input ended early\n");
    return finish(Outcome::Passed);
}

int caseRuntimeErrorReport()
{
    std::fprintf(stderr, "text first");
    std::fprintf(stderr, "src/Widget.cpp:12:7: runtime error: signed integer overflow\n");
    return finish(Outcome::Passed);
}

int caseHang()
{
    std::fflush(nullptr);
    for (;;) ::pause();
}

struct Case
{
    const char* name;
    int (*run)();
};

constexpr Case kCases[] = {
#define TOV_CASE_ENTRY(name) {#name, case##name},
    TOV_FAKE_CASES(TOV_CASE_ENTRY)
#undef TOV_CASE_ENTRY
};

int runCase(const std::string& name)
{
    printStart();
    for (const Case& entry : kCases)
        if (name == entry.name) return entry.run();
    std::printf("no such case: %s\n", name.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--gtest_list_tests") listing = true;
        if (arg.rfind("--gtest_filter=", 0) == 0) g_test = arg.substr(std::strlen("--gtest_filter="));
        if (arg.rfind("--gtest_output=xml:", 0) == 0) g_xml = arg.substr(std::strlen("--gtest_output=xml:"));
    }
    if (listing) {
        std::printf("Running main() from a fake\n");
        // A listing that fails the way a data-driven suite's does when its data are missing.
        if (const char* fault = std::getenv("TOV_FAKE_LISTING"); fault && std::strcmp(fault, "abort") == 0) {
            std::printf("the data folder of the cases is missing\n");
            std::fflush(stdout);
            std::abort();
        }
        std::printf("Fake.\n");
        for (const Case& entry : kCases) std::printf("  %s\n", entry.name);
        return 0;
    }
    if (g_test.rfind("Fake.", 0) != 0) {
        std::printf("no case asked for\n");
        return 2;
    }
    return runCase(g_test.substr(std::strlen("Fake.")));
}
