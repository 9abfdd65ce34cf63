#pragma once
// A forked child must never return into the code that forked it: a child that did would go on
// with its parent's work (a test run, a benchmark) a second time. forkChildProcess runs the
// child's work and ends the child with _exit whatever happens in that work. The tests and the
// benchmarks share it, so it needs nothing of GoogleTest.

#include <cerrno>
#include <cstdio>
#include <exception>
#include <type_traits>
#include <sys/wait.h>
#include <unistd.h>

// Exit status of a child whose work threw.
constexpr int kChildThrew = 124;

// Forks; the child runs work, which returns the child's exit status (or nothing, for 0), and ends
// with _exit. Returns the child's id in the parent, -1 when the fork failed (no child then).
template <typename Work>
pid_t forkChildProcess(Work&& work)
{
    // Output still buffered now would be written twice, once by each process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child != 0) return child;
    int status = 0;
    try
    {
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>)
            work();
        else
            status = work();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "forked child: %s\n", e.what());
        status = kChildThrew;
    }
    catch (...)
    {
        std::fprintf(stderr, "forked child: an exception\n");
        status = kChildThrew;
    }
    std::fflush(nullptr);
    ::_exit(status);
}

// Waits for that one child (never for any other) and returns its exit status; -1 when child is
// not a child of this process (a failed fork's -1 among them) or a signal ended it.
inline int waitForChild(pid_t child)
{
    if (child <= 0) return -1;
    int status = 0;
    pid_t waited;
    do
        waited = ::waitpid(child, &status, 0);
    while (waited == -1 && errno == EINTR);
    if (waited != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
