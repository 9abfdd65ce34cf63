#pragma once
// Timing, peak memory and child processes shared by the benchmarks.

#include <chrono>
#include <type_traits>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

using Clock = std::chrono::steady_clock;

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
// it has touched. A result whose seconds are -3 never came back.
template <typename Result, typename Work>
Result RunInChild(Work work)
{
    static_assert(std::is_trivially_copyable<Result>::value, "the result crosses a pipe as bytes");
    int aiPipe[2];
    Result result;
    if (pipe(aiPipe) != 0) return result;
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(aiPipe[0]);
        const Result child = work();
        if (write(aiPipe[1], &child, sizeof(child)) != sizeof(child)) _exit(1);
        _exit(0);
    }
    close(aiPipe[1]);
    if (read(aiPipe[0], &result, sizeof(result)) != sizeof(result)) result.dSeconds = -3;
    close(aiPipe[0]);
    int iStatus = 0;
    waitpid(pid, &iStatus, 0);
    return result;
}

}  // namespace bench
