// Runs one GoogleTest test binary for CTest and reaches the test's verdict from outside its process.
//
//   tov_test_launcher --work FOLDER [--limit SECONDS] [--env NAME=VALUE]... -- BINARY ARGUMENTS...
//
// CTest puts it before every test command and before the listing of a binary's tests
// (CROSSCOMPILING_EMULATOR), so both see the same environment: no GTEST_ variable from outside
// (sharding or a filter would make a run select nothing), the variables given with --env, and a
// working folder of its own under FOLDER, empty at the start and removed at the end.
//
// A run passes (status 0) only when all of these hold: the process, as this parent sees it after
// every exit handler and LeakSanitizer, ended with status 0; it reached the end of its exit
// handlers (ProcessEnd.cpp says so, so an _exit from a static destructor, which skips the leak
// check, fails); GoogleTest's XML result lists exactly the one test asked for, run and passed;
// its output holds that test's own "[       OK ]" line once, "[  PASSED  ] 1 test." once and no
// "[  FAILED  ]" line; and no sanitizer report or forked child's exit appears in the output. It is
// skipped (status 77, and the line kSkipLine) only when the same holds with the test itself
// reporting skipped; GoogleTest's own skip lines are passed on as "[  skipped ]". Anything else
// fails (status 1), the last line naming the test and why. A test still running at its limit is
// stopped with every process it started.
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kSkipped = 77;
constexpr const char* kPrefix = "test launcher: ";
// CTest's GoogleTest module gives every test the skip expression "[  SKIPPED ]", which CTest
// checks before anything else, and adds to rather than replaces: so that only the launcher's
// verdict can skip a test, that marker in what the test prints is passed on in lower case, and
// the launcher prints it in this line only.
constexpr const char* kSkipLine = "test launcher: [  SKIPPED ] the test skipped";
constexpr const char* kSkipMarker = "[  SKIPPED ]";
constexpr const char* kSkipPassedOn = "[  skipped ]";

struct Options
{
    std::string work;
    int limitSeconds = 0;
    std::vector<std::string> environment;
    std::vector<std::string> command;
};

[[noreturn]] void usage(const char* why)
{
    std::fprintf(stderr, "%susage error: %s\n"
                 "usage: tov_test_launcher --work FOLDER [--limit SECONDS] [--env NAME=VALUE]... -- BINARY ARGS...\n",
                 kPrefix, why);
    std::exit(2);
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) usage(("no value after " + arg).c_str());
        const std::string value = argv[++i];
        if (arg == "--work")
            options.work = value;
        else if (arg == "--limit")
            options.limitSeconds = std::atoi(value.c_str());
        else if (arg == "--env" && value.find('=') != std::string::npos)
            options.environment.push_back(value);
        else
            usage(("unknown option " + arg).c_str());
    }
    for (; i < argc; ++i) options.command.emplace_back(argv[i]);
    // A test given a longer limit of its own (tests/CMakeLists.txt) has it in its environment.
    if (const char* own = std::getenv("TOV_TEST_SECONDS")) options.limitSeconds = std::atoi(own);
    if (options.work.empty()) usage("no --work folder");
    if (options.command.empty()) usage("no test binary");
    // The binary runs in a folder of its own.
    if (char* absolute = ::realpath(options.command[0].c_str(), nullptr)) {
        options.command[0] = absolute;
        std::free(absolute);
    }
    return options;
}

void setEnvironment(const Options& options)
{
    std::vector<std::string> names;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (text.rfind("GTEST_", 0) == 0) names.push_back(text.substr(0, text.find('=')));
    }
    for (const std::string& name : names) ::unsetenv(name.c_str());
    for (const std::string& pair : options.environment) {
        const size_t equals = pair.find('=');
        ::setenv(pair.substr(0, equals).c_str(), pair.substr(equals + 1).c_str(), 1);
    }
}

std::string basename(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

void removeTree(const std::string& path)
{
    ::nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// A folder of its own under the work folder: "<label>.XXXXXX".
std::string makeRunFolder(const std::string& root, std::string label)
{
    for (char& c : label)
        if (c == '/' || c == ' ') c = '_';
    ::mkdir(root.c_str(), 0777);
    std::string pattern = root + "/" + label.substr(0, 120) + ".XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::printf("%scannot create a working folder under %s: %s\n", kPrefix, root.c_str(), std::strerror(errno));
        std::exit(1);
    }
    return pattern;
}

// What the test printed, judged line by line as it is passed on.
struct OutputScan
{
    std::string test;  // Suite.Name
    int okLines = 0;
    int skippedLines = 0;
    int failedLines = 0;
    int passedOne = 0;
    int passedOther = 0;
    bool endSeen = false;
    int endStatus = -1;
    std::string sanitizerLine;
    std::string forkedChildLine;

    static bool hasSanitizerReport(const std::string& line)
    {
        if (line.find("runtime error:") != std::string::npos) return true;
        for (const char* lead : {"ERROR: ", "SUMMARY: "}) {
            for (size_t at = line.find(lead); at != std::string::npos; at = line.find(lead, at + 1)) {
                size_t p = at + std::strlen(lead);
                while (p < line.size() && std::isalpha(static_cast<unsigned char>(line[p]))) ++p;
                if (p >= 9 && line.compare(p - 9, 9, "Sanitizer") == 0) return true;
            }
        }
        return false;
    }

    void take(const std::string& line)
    {
        if (line.rfind("[       OK ] " + test + " (", 0) == 0) ++okLines;
        if (line.rfind("[  SKIPPED ] " + test + " (", 0) == 0) ++skippedLines;
        if (line.rfind("[  FAILED  ] ", 0) == 0) ++failedLines;
        if (line == "[  PASSED  ] 1 test.")
            ++passedOne;
        else if (line.rfind("[  PASSED  ] ", 0) == 0)
            ++passedOther;
        static const std::string end = "test process: exit status ";
        if (line.rfind(end, 0) == 0) {
            endSeen = true;
            endStatus = std::atoi(line.c_str() + end.size());
        }
        if (line.rfind("test process: a forked child", 0) == 0 && forkedChildLine.empty()) forkedChildLine = line;
        if (sanitizerLine.empty() && hasSanitizerReport(line)) sanitizerLine = line;
    }
};

struct Ended
{
    int status = 0;  // as waitpid gives it
    bool overLimit = false;
};

// Starts the command in a process group of its own inside folder, with stdout and stderr (when
// outputFd >= 0) going to outputFd; the child dies with the launcher.
pid_t start(const std::vector<std::string>& command, const std::string& folder, int outputFd)
{
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::printf("%scannot start %s: %s\n", kPrefix, command[0].c_str(), std::strerror(errno));
        std::exit(1);
    }
    if (pid > 0) {
        ::setpgid(pid, pid);
        return pid;
    }
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    if (outputFd >= 0) {
        ::dup2(outputFd, STDOUT_FILENO);
        ::dup2(outputFd, STDERR_FILENO);
        ::close(outputFd);
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, STDIN_FILENO);
    }
    ::execv(argv[0], argv.data());
    std::fprintf(stderr, "%scannot run %s: %s\n", kPrefix, argv[0], std::strerror(errno));
    ::_exit(127);
}

// Passes the child's output on line by line through scan until the child has ended (a process it
// left behind may hold the pipe open), stopping it at the limit.
Ended relay(pid_t pid, int readFd, int limitSeconds, OutputScan& scan)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(limitSeconds > 0 ? limitSeconds : 1 << 24);
    Ended ended;
    bool reaped = false;
    bool open = true;
    std::string pending;
    char buffer[65536];
    auto flushLine = [&](std::string line) {
        scan.take(line);
        for (size_t at = line.find(kSkipMarker); at != std::string::npos; at = line.find(kSkipMarker, at))
            line.replace(at, std::strlen(kSkipPassedOn), kSkipPassedOn);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    };
    auto consume = [&](const char* data, size_t size) {
        pending.append(data, size);
        size_t start = 0;
        for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1)
            flushLine(pending.substr(start, nl - start));
        pending.erase(0, start);
        std::fflush(stdout);
    };
    while (open) {
        pollfd fd{readFd, POLLIN, 0};
        const int ready = ::poll(&fd, 1, reaped ? 0 : 200);
        if (ready > 0) {
            const ssize_t got = ::read(readFd, buffer, sizeof buffer);
            if (got > 0)
                consume(buffer, static_cast<size_t>(got));
            else if (got == 0 || errno != EINTR)
                open = false;
        } else if (ready == 0 && reaped) {
            open = false;  // drained what the ended child left in the pipe
        }
        if (!reaped && ::waitpid(pid, &ended.status, WNOHANG) == pid) reaped = true;
        if (!reaped && Clock::now() >= deadline) {
            ended.overLimit = true;
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &ended.status, 0);
            reaped = true;
        }
    }
    if (!pending.empty()) flushLine(pending);
    while (!reaped) {
        if (::waitpid(pid, &ended.status, WNOHANG) == pid) {
            reaped = true;
        } else if (Clock::now() >= deadline) {
            ended.overLimit = true;
            ::kill(-pid, SIGKILL);
        } else {
            ::usleep(10000);
        }
    }
    ::kill(-pid, SIGKILL);  // what the test left running
    std::fflush(stdout);
    return ended;
}

// The test named Suite.Name in GoogleTest's XML result: how many tests ran, and how that one ended.
struct XmlResult
{
    bool read = false;
    int ran = 0;
    bool found = false;
    bool skipped = false;
    bool failed = false;
};

XmlResult readXml(const std::string& path, const std::string& test)
{
    XmlResult result;
    TiXmlDocument document;
    if (!document.LoadFile(path.c_str())) return result;
    const TiXmlElement* root = document.RootElement();
    if (!root || std::strcmp(root->Value(), "testsuites") != 0) return result;
    result.read = true;
    for (const TiXmlElement* suite = root->FirstChildElement("testsuite"); suite;
         suite = suite->NextSiblingElement("testsuite")) {
        for (const TiXmlElement* testcase = suite->FirstChildElement("testcase"); testcase;
             testcase = testcase->NextSiblingElement("testcase")) {
            const char* status = testcase->Attribute("status");
            const char* resultText = testcase->Attribute("result");
            if (!status || std::strcmp(status, "run") != 0) continue;
            const bool skipped = (resultText && std::strcmp(resultText, "skipped") == 0) ||
                                 testcase->FirstChildElement("skipped");
            const bool failed = testcase->FirstChildElement("failure") || testcase->FirstChildElement("error");
            // A test skipped by its environment's SetUp is listed as run; it ran nothing.
            ++result.ran;
            const char* name = testcase->Attribute("name");
            const char* classname = testcase->Attribute("classname");
            if (name && classname && std::string(classname) + "." + name == test) {
                result.found = true;
                result.skipped = skipped;
                result.failed = failed;
            }
        }
    }
    return result;
}

std::string describeStatus(int status)
{
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const char* name = ::strsignal(WTERMSIG(status));
        return "signal " + std::to_string(WTERMSIG(status)) + (name ? std::string(" (") + name + ")" : "");
    }
    return "status " + std::to_string(status);
}

int listTests(const Options& options)
{
    const std::string folder = makeRunFolder(options.work, basename(options.command[0]) + ".list");
    const pid_t pid = start(options.command, folder, -1);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::kill(-pid, SIGKILL);
    removeTree(folder);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    std::fprintf(stderr, "%s%s ended by %s while listing its tests\n", kPrefix, options.command[0].c_str(),
                 describeStatus(status).c_str());
    return 1;
}

int runTest(Options options)
{
    std::string test;
    for (const std::string& arg : options.command)
        if (arg.rfind("--gtest_filter=", 0) == 0) test = arg.substr(std::strlen("--gtest_filter="));
    if (test.empty() || test.find_first_of("*?:-") != std::string::npos) usage("the run names no single test");
    const std::string name = basename(options.command[0]) + "." + test;

    const std::string runFolder = makeRunFolder(options.work, name);
    const std::string work = runFolder + "/work";
    const std::string xml = runFolder + "/result.xml";
    ::mkdir(work.c_str(), 0777);
    options.command.push_back("--gtest_output=xml:" + xml);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        std::printf("%s%s: FAILED: cannot create a pipe: %s\n", kPrefix, name.c_str(), std::strerror(errno));
        return 1;
    }
    // The child's copy loses O_CLOEXEC through dup2.
    const pid_t pid = start(options.command, work, pipeFds[1]);
    ::close(pipeFds[1]);
    OutputScan scan;
    scan.test = test;
    const Ended ended = relay(pid, pipeFds[0], options.limitSeconds, scan);
    ::close(pipeFds[0]);
    const XmlResult result = readXml(xml, test);
    removeTree(runFolder);

    std::vector<std::string> faults;
    if (ended.overLimit)
        faults.push_back("still running after its limit of " + std::to_string(options.limitSeconds) +
                         " s (a hang?); stopped");
    else if (!WIFEXITED(ended.status) || WEXITSTATUS(ended.status) != 0)
        faults.push_back("the process ended with " + describeStatus(ended.status));
    if (!ended.overLimit && !scan.endSeen)
        faults.push_back("the process ended before its exit handlers had run (an exit or _exit before the end, "
                         "which also skips the leak check)");
    else if (scan.endSeen && scan.endStatus != 0)
        faults.push_back("the process said it was ending with exit status " + std::to_string(scan.endStatus));
    if (!scan.sanitizerLine.empty()) faults.push_back("a sanitizer reported: " + scan.sanitizerLine);
    if (!scan.forkedChildLine.empty()) faults.push_back(scan.forkedChildLine);
    if (!result.read)
        faults.push_back("GoogleTest wrote no result (it did not finish its run)");
    else if (!result.found)
        faults.push_back("the test did not run (" + std::to_string(result.ran) + " tests ran, none of them " + test + ")");
    else if (result.ran != 1)
        faults.push_back(std::to_string(result.ran) + " tests ran where one was asked for");
    else if (result.failed)
        faults.push_back("GoogleTest reports a failure");
    if (scan.failedLines > 0) faults.push_back("GoogleTest printed a [  FAILED  ] line");

    const bool skipped = result.found && result.skipped;
    if (skipped) {
        if (scan.skippedLines != 1 || scan.okLines != 0)
            faults.push_back("its output does not show the test skipped exactly once");
    } else if (scan.okLines != 1 || scan.passedOne != 1 || scan.passedOther != 0) {
        faults.push_back("its output does not show exactly one pass of this test (" + std::to_string(scan.okLines) +
                         " OK lines for it, " + std::to_string(scan.passedOne + scan.passedOther) + " PASSED lines)");
    }

    if (!faults.empty()) {
        std::printf("%s%s: FAILED:\n", kPrefix, name.c_str());
        for (const std::string& fault : faults) std::printf("%s  %s\n", kPrefix, fault.c_str());
        std::printf("%s%s: FAILED\n", kPrefix, name.c_str());
        return 1;
    }
    if (skipped) {
        std::printf("%s\n", kSkipLine);
        return kSkipped;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    Options options = parseOptions(argc, argv);
    setEnvironment(options);
    const bool listing =
        std::find(options.command.begin(), options.command.end(), "--gtest_list_tests") != options.command.end();
    const int status = listing ? listTests(options) : runTest(options);
    std::fflush(stdout);
    return status;
}
