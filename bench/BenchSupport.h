#pragma once
// Timing, peak memory and child processes shared by the benchmarks.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include <sys/resource.h>
#include <unistd.h>

#include "ChildProcess.h"

namespace bench {

using Clock = std::chrono::steady_clock;

// --help or -h anywhere among the arguments: prints the usage to stdout and returns true, so that
// the program ends before it takes the word for a folder or a count.
inline bool PrintedHelp(int argc, char** argv, const char* szUsage)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            std::fputs(szUsage, stdout);
            return true;
        }
    }
    return false;
}

inline double Seconds(Clock::time_point tStart)
{
    return std::chrono::duration<double>(Clock::now() - tStart).count();
}

// The largest resident size of this process so far.
inline double PeakMiB()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Runs work in a child process, so that its peak memory is its own, and returns what it gave
// back. The child's peak counts from what it had when it started: it includes the parent's pages
// it has touched. A result whose seconds are -3 never came back: no pipe or child could be made,
// or the child threw, failed to write or did not end with status 0 (said on stderr).
template <typename Result, typename Work>
Result RunInChild(Work work)
{
    static_assert(std::is_trivially_copyable<Result>::value, "the result crosses a pipe as bytes");
    Result result{};
    int aiPipe[2];
    if (pipe(aiPipe) != 0)
    {
        std::perror("bench: pipe");
        result.dSeconds = -3;
        return result;
    }
    const pid_t pid = forkChildProcess([&]() -> int {
        close(aiPipe[0]);
        const Result child = work();
        return write(aiPipe[1], &child, sizeof(child)) == static_cast<ssize_t>(sizeof(child)) ? 0 : 1;
    });
    close(aiPipe[1]);
    if (pid < 0)
    {
        std::perror("bench: fork");
        close(aiPipe[0]);
        result.dSeconds = -3;
        return result;
    }
    const bool bReceived = read(aiPipe[0], &result, sizeof(result)) == static_cast<ssize_t>(sizeof(result));
    close(aiPipe[0]);
    const int iStatus = waitForChild(pid);
    if (iStatus != 0) std::fprintf(stderr, "bench: the child process ended with status %d\n", iStatus);
    if (!bReceived || iStatus != 0)
    {
        result = Result{};
        result.dSeconds = -3;
    }
    return result;
}

}  // namespace bench
