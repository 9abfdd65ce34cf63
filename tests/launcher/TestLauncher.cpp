// Runs one GoogleTest test binary for CTest and reaches the test's verdict from outside its process.
//
//   tov_test_launcher --work FOLDER [--limit SECONDS] [--env NAME=VALUE]... -- BINARY ARGUMENTS...
//
// CTest puts it before every test command and before the listing of a binary's tests
// (CROSSCOMPILING_EMULATOR), so both see the same environment: no GTEST_ variable from outside
// (sharding or a filter would make a run select nothing), the variables given with --env, and a
// run folder of its own under FOLDER, empty at the start and removed at the end. The binary runs
// in its work/ subfolder; the sanitizers write their reports into the run folder (log_path), and
// the process records the end of its exit handlers there (ProcessEnd.cpp).
//
// Everything the test starts ends with it: the launcher is a child subreaper, so a process the
// test left behind, even one in a session of its own, becomes the launcher's child once its
// parent has ended. Such processes get kGraceSeconds after the test's process ended (a helper on
// its way out), never more than the limit; those still running then are stopped (SIGTERM, then
// SIGKILL), named, and fail the test, as does everything still running at the limit.
//
// A run passes (status 0) only when all of these hold: the test's process, as this parent sees it
// after every exit handler and LeakSanitizer, ended with status 0 within the limit; it recorded
// the end of its exit handlers (an exit or _exit before then, from a static destructor say, skips
// the leak check); no forked child of it ended through exit(); GoogleTest's XML result, which it
// writes only at the end of a whole run, lists exactly the one test asked for, started, run and
// passed, with no failure outside it; no process of the test wrote a sanitizer report, into the
// run folder or into the output in the sanitizers' own forms; and none of its processes was still
// running at the limit or after the grace. It is skipped (status kSkipped, and the line
// kSkipLine) only when the same holds with the test itself reporting skipped. Anything else fails
// (status 1), the last lines naming the test and every reason. The output is passed on as it
// comes and is never read for a verdict beyond those reports, so nothing a test prints (a missing
// line break, "runtime error:" in its own text, pass lines of its own) changes it.
//
// A listing (--gtest_list_tests) is judged the same way; one that fails is passed on to CTest as
// the single test kListingSuite.kListingTest of the binary, whose run fails with the listing's
// output, so the other binaries' tests still run.
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kSkipped = TOV_SKIP_RETURN_CODE;
constexpr const char* kPrefix = "test launcher: ";
// CTest's GoogleTest module gives every test the skip expression "[  SKIPPED ]"; CTest adds any
// later value of that property to it, never replacing it, and skips a test whose output matches
// whatever its exit status. So that only the launcher's status skips a test (not one that skipped
// and then leaked, say), GoogleTest's marker is passed on in lower case.
constexpr const char* kSkipLine = "test launcher: the test skipped";
constexpr const char* kSkipMarker = "[  SKIPPED ]";
constexpr const char* kSkipPassedOn = "[  skipped ]";
// The test a failed listing stands for; no GoogleTest test is named in capitals on both sides.
constexpr const char* kListingSuite = "LISTING";
constexpr const char* kListingTest = "FAILED";
// A listing runs no test: it gets a limit of its own, under CMake's discovery timeout.
constexpr int kListingSeconds = 90;
// How long processes the test's process left behind may go on after it ended, and how long
// processes being stopped have between SIGTERM and SIGKILL.
constexpr int kGraceSeconds = 5;
constexpr int kTermSeconds = 3;
// What the launcher shows of each sanitizer report file.
constexpr int kReportLinesShown = 12;
constexpr size_t kReportBytesRead = 64 * 1024;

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

// The sanitizers write their reports into files "<folder>/sanitizer.<pid>", and the test process
// records its end in "<folder>/process-end". The options are added to those the environment
// already carries; a later option wins. GCC's UndefinedBehaviorSanitizer, a runtime of its own
// beside AddressSanitizer's, writes to stderr whatever log_path says: its reports are found in the
// output.
void setRunEnvironment(const std::string& folder)
{
    const std::string path = folder + "/sanitizer";
    const char quote = path.find('\'') == std::string::npos ? '\'' : '"';
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const char* old = std::getenv(name);
        std::string value = old && *old ? std::string(old) + ":" : std::string();
        value += std::string("log_path=") + quote + path + quote;
        ::setenv(name, value.c_str(), 1);
    }
    ::setenv("TOV_TEST_PROCESS_END", (folder + "/process-end").c_str(), 1);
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
        if (c == '/' || c == ' ' || c == ':' || c == '\'' || c == '"') c = '_';
    ::mkdir(root.c_str(), 0777);
    std::string pattern = root + "/" + label.substr(0, 120) + ".XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::printf("%scannot create a working folder under %s: %s\n", kPrefix, root.c_str(), std::strerror(errno));
        std::exit(1);
    }
    return pattern;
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

// ---- Sanitizer reports in their own forms ----

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// "==<pid>==ERROR: <Name>Sanitizer" (AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer…).
bool hasErrorLine(const std::string& text)
{
    static const std::string lead = "==ERROR: ";
    for (size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
        size_t digits = at;
        while (digits > 0 && isDigit(text[digits - 1])) --digits;
        if (digits == at || digits < 2 || text.compare(digits - 2, 2, "==") != 0) continue;
        size_t p = at + lead.size();
        while (p < text.size() && std::isalpha(static_cast<unsigned char>(text[p]))) ++p;
        if (p >= 9 && text.compare(p - 9, 9, "Sanitizer") == 0) return true;
    }
    return false;
}

// "SUMMARY: <Name>Sanitizer: …", which closes every report.
bool hasSummaryLine(const std::string& text)
{
    static const std::string lead = "SUMMARY: ";
    for (size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
        size_t p = at + lead.size();
        while (p < text.size() && std::isalpha(static_cast<unsigned char>(text[p]))) ++p;
        if (p >= 9 && text.compare(p - 9, 9, "Sanitizer") == 0 && p < text.size() && text[p] == ':') return true;
    }
    return false;
}

// "<file>:<line>:<column>: runtime error: " (UndefinedBehaviorSanitizer), or "<unknown>: runtime
// error: " where it knows no place; a test's own "runtime error:" has neither before it.
bool hasRuntimeError(const std::string& text)
{
    static const std::string lead = ": runtime error: ";
    for (size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
        if (at >= 9 && text.compare(at - 9, 9, "<unknown>") == 0) return true;
        size_t p = at;
        for (int number = 0; number < 2; ++number) {
            const size_t end = p;
            while (p > 0 && isDigit(text[p - 1])) --p;
            if (p == end || p == 0 || text[p - 1] != ':') {
                p = std::string::npos;
                break;
            }
            --p;
        }
        if (p != std::string::npos && p > 0 && !std::isspace(static_cast<unsigned char>(text[p - 1]))) return true;
    }
    return false;
}

bool hasSanitizerReport(const std::string& text)
{
    return hasErrorLine(text) || hasSummaryLine(text) || hasRuntimeError(text);
}

// A report file: one the sanitizers wrote through log_path ("sanitizer.<pid>" in the run folder),
// or anywhere under the run folder one named "<name>.<pid>" that holds a report (a process that
// chose its own path with __sanitizer_set_report_path). Each is given with its first lines.
struct ReportFiles
{
    std::string root;
    std::vector<std::string> found;

    static std::string firstLines(const std::string& path, std::string& head)
    {
        std::string shown;
        int lines = 0;
        size_t start = 0;
        while (start < head.size() && lines < kReportLinesShown) {
            size_t end = head.find('\n', start);
            if (end == std::string::npos) end = head.size();
            shown += std::string(kPrefix) + "    " + head.substr(start, std::min<size_t>(end - start, 400)) + "\n";
            ++lines;
            start = end + 1;
        }
        return std::string(kPrefix) + "  a sanitizer report in " + path + ":\n" + shown;
    }

    void look(const std::string& path, const std::string& name)
    {
        const bool fromLogPath = name.rfind("sanitizer.", 0) == 0;
        const size_t dot = name.rfind('.');
        const bool pidSuffix = dot != std::string::npos && dot + 1 < name.size() &&
                               std::all_of(name.begin() + static_cast<long>(dot) + 1, name.end(), isDigit);
        if (!fromLogPath && !pidSuffix) return;
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) return;
        std::string head(kReportBytesRead, '\0');
        head.resize(std::fread(head.data(), 1, head.size(), file));
        std::fclose(file);
        if (head.empty() || (!fromLogPath && !hasSanitizerReport(head))) return;
        found.push_back(firstLines(path.substr(root.size() + 1), head));
    }

    void walk(const std::string& folder)
    {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return;
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string path = folder + "/" + name;
            struct stat info;
            if (::lstat(path.c_str(), &info) != 0) continue;
            if (S_ISDIR(info.st_mode))
                walk(path);
            else if (S_ISREG(info.st_mode))
                look(path, name);
        }
    }
};

std::vector<std::string> findReportFiles(const std::string& runFolder)
{
    ReportFiles files;
    files.root = runFolder;
    files.walk(runFolder);
    return files.found;
}

// What the process recorded at the end of its exit handlers (ProcessEnd.cpp).
struct EndRecord
{
    bool seen = false;
    int status = -1;
    std::vector<std::string> forkedChildren;  // "pid N ended through exit(S)"
};

EndRecord readEndRecord(const std::string& path, pid_t pid)
{
    EndRecord record;
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return record;
    char kind[32];
    long who = 0;
    int status = 0;
    while (std::fscanf(file, "%ld %31s %d", &who, kind, &status) == 3) {
        if (std::strcmp(kind, "exit") == 0 && who == pid) {
            record.seen = true;
            record.status = status;
        } else if (std::strcmp(kind, "forked-child-exit") == 0) {
            record.forkedChildren.push_back("a forked child (pid " + std::to_string(who) + ") ended through exit(" +
                                            std::to_string(status) + "), not _exit (see ForkedChild.h)");
        }
    }
    std::fclose(file);
    return record;
}

// ---- The test's processes ----

// Every process below the launcher, as /proc shows it now: the test's process and whatever it
// left, reparented to the launcher (a subreaper) once their parents ended.
std::vector<pid_t> descendants()
{
    std::map<pid_t, std::vector<pid_t>> children;
    DIR* proc = ::opendir("/proc");
    if (!proc) return {};
    while (const dirent* entry = ::readdir(proc)) {
        if (!isDigit(entry->d_name[0])) continue;
        const std::string path = std::string("/proc/") + entry->d_name + "/stat";
        FILE* file = std::fopen(path.c_str(), "r");
        if (!file) continue;
        char text[1024];
        const size_t size = std::fread(text, 1, sizeof text - 1, file);
        std::fclose(file);
        text[size] = '\0';
        // "pid (name) state ppid …": the name may hold anything, ")" included.
        const char* close = std::strrchr(text, ')');
        int parent = 0;
        char state = 0;
        // A zombie has ended already; it waits only to be reaped.
        if (close && std::sscanf(close + 1, " %c %d", &state, &parent) == 2 && state != 'Z')
            children[parent].push_back(static_cast<pid_t>(std::atoi(entry->d_name)));
    }
    ::closedir(proc);
    std::vector<pid_t> found;
    std::vector<pid_t> pending{::getpid()};
    while (!pending.empty()) {
        const pid_t parent = pending.back();
        pending.pop_back();
        for (const pid_t child : children[parent]) {
            found.push_back(child);
            pending.push_back(child);
        }
    }
    return found;
}

std::string describeProcess(pid_t pid)
{
    std::string name;
    if (FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "r")) {
        char text[64] = "";
        if (std::fgets(text, sizeof text, file)) name = text;
        std::fclose(file);
    }
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return (name.empty() ? "" : name + " ") + "(pid " + std::to_string(pid) + ")";
}

struct Ended
{
    pid_t pid = 0;               // the test's own process
    int status = 0;              // as waitpid gives it
    bool mainEnded = false;      // it ended within the limit
    bool stoppedAtLimit = false;  // else after the grace that followed the test's process
    std::vector<std::string> stopped;  // processes still running then
    std::string reportLine;      // the first sanitizer report in the output
};

// Starts the command in a process group of its own inside folder, with stdout and stderr going to
// outputFd; the child dies with the launcher.
pid_t start(const std::vector<std::string>& command, const std::string& folder, int outputFd)
{
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    std::fflush(nullptr);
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
    ::dup2(outputFd, STDOUT_FILENO);
    ::dup2(outputFd, STDERR_FILENO);
    ::close(outputFd);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, STDIN_FILENO);
    ::execv(argv[0], argv.data());
    std::fprintf(stderr, "%scannot run %s: %s\n", kPrefix, argv[0], std::strerror(errno));
    ::_exit(127);
}

// Runs the command in folder and hands its output, line by line, to sink until the command and
// every process it started have ended, or the limit or the grace after the command's end has
// passed (those still running are then stopped). A line is whatever ends with a line break, or the
// end of the output.
Ended watch(const std::vector<std::string>& command, const std::string& folder, int limitSeconds,
            const std::function<void(std::string&)>& sink)
{
    using Clock = std::chrono::steady_clock;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        std::printf("%scannot create a pipe: %s\n", kPrefix, std::strerror(errno));
        std::exit(1);
    }
    // The child's copy loses O_CLOEXEC through dup2.
    const pid_t pid = start(command, folder, pipeFds[1]);
    ::close(pipeFds[1]);
    const int readFd = pipeFds[0];

    const auto limit = Clock::now() + std::chrono::seconds(limitSeconds > 0 ? limitSeconds : 1 << 24);
    auto deadline = limit;
    Ended ended;
    ended.pid = pid;
    std::string pending;
    auto line = [&](std::string text) {
        if (ended.reportLine.empty() && hasSanitizerReport(text)) ended.reportLine = text;
        sink(text);
    };
    auto consume = [&](const char* data, size_t size) {
        pending.append(data, size);
        size_t from = 0;
        for (size_t nl; (nl = pending.find('\n', from)) != std::string::npos; from = nl + 1)
            line(pending.substr(from, nl - from));
        pending.erase(0, from);
    };
    char buffer[65536];
    bool open = true;
    // Reads what is there (waiting at most waitMs); false when nothing came.
    auto readSome = [&](int waitMs) {
        pollfd fd{readFd, POLLIN, 0};
        if (::poll(&fd, 1, waitMs) <= 0) return false;
        const ssize_t got = ::read(readFd, buffer, sizeof buffer);
        if (got > 0) {
            consume(buffer, static_cast<size_t>(got));
            return true;
        }
        if (got == 0 || errno != EINTR) open = false;  // every writer has closed it
        return false;
    };

    enum class Phase { Running, Terminating, Killing } phase = Phase::Running;
    Clock::time_point termAt;
    auto signalAll = [&](int signal) {
        for (const pid_t process : descendants()) ::kill(process, signal);
    };
    for (;;) {
        if (open)
            readSome(100);
        else
            ::usleep(10000);
        bool none = false;
        for (;;) {
            int status = 0;
            const pid_t reaped = ::waitpid(-1, &status, WNOHANG);
            if (reaped == pid) {
                ended.status = status;
                ended.mainEnded = phase == Phase::Running;
                deadline = std::min(limit, Clock::now() + std::chrono::seconds(kGraceSeconds));
            } else if (reaped <= 0) {
                none = reaped < 0 && errno == ECHILD;
                break;
            }
        }
        if (none) {
            // No process of the test is left, so no writer: what is in the pipe is all there is.
            while (open && readSome(0)) {
            }
            break;
        }
        const auto now = Clock::now();
        if (phase == Phase::Running && now >= deadline) {
            ended.stoppedAtLimit = now >= limit;
            for (const pid_t process : descendants()) ended.stopped.push_back(describeProcess(process));
            signalAll(SIGTERM);
            phase = Phase::Terminating;
            termAt = now;
        } else if (phase == Phase::Terminating && now >= termAt + std::chrono::seconds(kTermSeconds)) {
            phase = Phase::Killing;
        }
        if (phase == Phase::Killing) signalAll(SIGKILL);  // again each time: one may have forked meanwhile
    }
    ::close(readFd);
    if (!pending.empty()) line(pending);
    std::fflush(stdout);
    return ended;
}

// ---- GoogleTest's XML result ----

// The test named Suite.Name in GoogleTest's XML result: how many tests ran, and how that one ended.
struct XmlResult
{
    bool read = false;
    int ran = 0;
    bool found = false;
    bool started = false;
    bool skipped = false;
    bool failed = false;
    bool otherFailure = false;  // outside any test (an environment's set-up or tear-down)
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
            const char* name = testcase->Attribute("name");
            const char* classname = testcase->Attribute("classname");
            const bool failed = testcase->FirstChildElement("failure") || testcase->FirstChildElement("error");
            if (!name || !*name) {
                result.otherFailure = result.otherFailure || failed;
                continue;
            }
            if (!status || std::strcmp(status, "run") != 0) continue;
            ++result.ran;
            if (classname && std::string(classname) + "." + name == test) {
                result.found = true;
                result.skipped = (resultText && std::strcmp(resultText, "skipped") == 0) ||
                                 testcase->FirstChildElement("skipped");
                result.failed = failed;
                // A test its environment's set-up skipped is listed as run and passed, but it never
                // started: it has no start time of its own (the epoch, in local time).
                const char* timestamp = testcase->Attribute("timestamp");
                result.started = !timestamp || std::atoi(timestamp) > 1970;
            }
        }
    }
    return result;
}

// ---- Listing ----

struct Listing
{
    std::string output;
    std::vector<std::string> faults;
};

// What the processes did wrong, as the launcher saw them and as the run folder shows.
void addProcessFaults(const Ended& ended, const std::string& runFolder, int limitSeconds,
                      std::vector<std::string>& faults)
{
    const EndRecord record = readEndRecord(runFolder + "/process-end", ended.pid);
    const std::vector<std::string> reports = findReportFiles(runFolder);
    const std::string limit = std::to_string(limitSeconds) + " s";
    if (!ended.mainEnded) {
        faults.push_back("still running after its limit of " + limit + " (a hang?)");
    } else {
        if (!WIFEXITED(ended.status) || WEXITSTATUS(ended.status) != 0)
            faults.push_back("the process ended with " + describeStatus(ended.status));
        if (!record.seen)
            faults.push_back("the process ended before its exit handlers had run (an exit or _exit before the end, "
                             "which also skips the leak check)");
        else if (record.status != 0 && WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0)
            faults.push_back("the process said it was ending with exit status " + std::to_string(record.status));
    }
    const std::string when = ended.stoppedAtLimit ? "at the limit of " + limit
                                                  : std::to_string(kGraceSeconds) + " s after the test's process ended";
    for (const std::string& process : ended.stopped)
        faults.push_back("still running " + when + ", then stopped: " + process);
    faults.insert(faults.end(), record.forkedChildren.begin(), record.forkedChildren.end());
    if (!ended.reportLine.empty()) faults.push_back("a sanitizer reported in the output: " + ended.reportLine);
    faults.insert(faults.end(), reports.begin(), reports.end());
}

Listing runListing(const Options& options)
{
    const std::string folder = makeRunFolder(options.work, basename(options.command[0]) + ".list");
    const std::string work = folder + "/work";
    ::mkdir(work.c_str(), 0777);
    setRunEnvironment(folder);
    Listing listing;
    const Ended ended = watch(options.command, work, kListingSeconds, [&](std::string& text) {
        listing.output += text;
        listing.output += '\n';
    });
    addProcessFaults(ended, folder, kListingSeconds, listing.faults);
    removeTree(folder);
    return listing;
}

void printFaultLines(FILE* out, const std::vector<std::string>& faults)
{
    for (const std::string& fault : faults) {
        if (fault.rfind(kPrefix, 0) == 0)
            std::fputs(fault.c_str(), out);  // a report file's lines, already laid out
        else
            std::fprintf(out, "%s  %s\n", kPrefix, fault.c_str());
    }
}

void printFaults(const std::string& name, const std::vector<std::string>& faults)
{
    std::printf("%s%s: FAILED:\n", kPrefix, name.c_str());
    printFaultLines(stdout, faults);
    std::printf("%s%s: FAILED\n", kPrefix, name.c_str());
}

// Passes a good listing on; a failed one becomes the one failing test kListingSuite.kListingTest.
int listTests(const Options& options)
{
    const Listing listing = runListing(options);
    if (listing.faults.empty()) {
        std::fwrite(listing.output.data(), 1, listing.output.size(), stdout);
        return 0;
    }
    const std::string binary = basename(options.command[0]);
    std::fprintf(stderr, "%sthe listing of %s failed; it stands as the test %s.%s.%s:\n%s", kPrefix, binary.c_str(),
                 binary.c_str(), kListingSuite, kListingTest, listing.output.c_str());
    printFaultLines(stderr, listing.faults);
    std::printf("%s.\n  %s\n", kListingSuite, kListingTest);
    return 0;
}

// The run of the test a failed listing stands for: the listing again, with its output and faults.
int reportListing(const Options& options, const std::string& name)
{
    std::vector<std::string> command;
    for (const std::string& arg : options.command)
        if (arg.rfind("--gtest_filter=", 0) != 0 && arg != "--gtest_also_run_disabled_tests") command.push_back(arg);
    command.emplace_back("--gtest_list_tests");
    Options again = options;
    again.command = command;
    Listing listing = runListing(again);
    std::fwrite(listing.output.data(), 1, listing.output.size(), stdout);
    if (listing.faults.empty()) listing.faults.emplace_back("the listing failed when CTest read the binary's tests "
                                                            "(it passed when run again)");
    listing.faults.insert(listing.faults.begin(), "the binary's listing of its tests failed, so none of them ran");
    printFaults(name, listing.faults);
    return 1;
}

// ---- One test ----

int runTest(Options options)
{
    std::string test;
    for (const std::string& arg : options.command)
        if (arg.rfind("--gtest_filter=", 0) == 0) test = arg.substr(std::strlen("--gtest_filter="));
    const std::string name = basename(options.command[0]) + "." + test;
    if (test == std::string(kListingSuite) + "." + kListingTest) return reportListing(options, name);
    if (test.empty() || test.find_first_of("*?:-") != std::string::npos) usage("the run names no single test");

    const std::string runFolder = makeRunFolder(options.work, name);
    const std::string work = runFolder + "/work";
    const std::string xml = runFolder + "/result.xml";
    ::mkdir(work.c_str(), 0777);
    options.command.push_back("--gtest_output=xml:" + xml);
    setRunEnvironment(runFolder);

    const Ended ended = watch(options.command, work, options.limitSeconds, [](std::string& text) {
        for (size_t at = text.find(kSkipMarker); at != std::string::npos; at = text.find(kSkipMarker, at))
            text.replace(at, std::strlen(kSkipPassedOn), kSkipPassedOn);
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), stdout);
    });
    const XmlResult result = readXml(xml, test);
    std::vector<std::string> faults;
    addProcessFaults(ended, runFolder, options.limitSeconds, faults);
    removeTree(runFolder);
    if (!result.read)
        faults.push_back("GoogleTest wrote no result (it did not finish its run)");
    else if (!result.found)
        faults.push_back("the test did not run (" + std::to_string(result.ran) + " tests ran, none of them " + test + ")");
    else if (result.ran != 1)
        faults.push_back(std::to_string(result.ran) + " tests ran where one was asked for");
    else if (result.failed)
        faults.push_back("GoogleTest reports a failure");
    else if (!result.started)
        faults.push_back("the test never started (its environment's set-up skipped or stopped the run)");
    if (result.otherFailure) faults.push_back("GoogleTest reports a failure outside the test");

    if (!faults.empty()) {
        printFaults(name, faults);
        return 1;
    }
    if (result.skipped) {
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
    // What the test leaves behind becomes the launcher's child when its parent ends.
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::printf("%scannot become a child subreaper: %s\n", kPrefix, std::strerror(errno));
        return 1;
    }
    const bool listing =
        std::find(options.command.begin(), options.command.end(), "--gtest_list_tests") != options.command.end();
    const int status = listing ? listTests(options) : runTest(options);
    std::fflush(stdout);
    return status;
}
